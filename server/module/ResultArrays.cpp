/*
 * Converts between COM DATE values and pvc date-times, and hands a list of high and low waters
 * back to a caller as three parallel arrays. PackEventArrays runs the whole path: it checks the
 * caller's VARIANTs, asks the source for events and stores them. The checks have to come before
 * the store step, which clears whatever the VARIANTs hold without looking at its type. All new
 * arrays are built before a VARIANT is changed, so a failed allocation leaves the caller's data as
 * it was.
 */
#include "module/ResultArrays.h"

#include "pvc/Distance.h"
#include "pvc/TimeZone.h"

#include <cmath>
#include <limits>
#include <new>

using namespace Qt::StringLiterals;

namespace tide
{
namespace
{
// FromDateUtc and ToDateUtc must pass the same mode and zone, or a time read from the caller could
// come back shifted.
constexpr int kUtcMode = pvc::CDateTime::AutomaticDst;

// A new vector, or null; n beyond what an array can count is as good as no memory.
com::SAFEARRAY* NewVector(com::VARTYPE type, std::size_t n) noexcept
{
    // Without this test the cast could wrap on a 64-bit build: 2^32 + 1 events would give a
    // one-element vector, and the caller's loop would write far past it.
    if (n > std::numeric_limits<ULONG>::max())
        return nullptr;
    return com::SafeArrayCreateVector(type, 0, static_cast<ULONG>(n));
}

void Store(VARIANT* target, com::VARTYPE elementType, com::SAFEARRAY* array) noexcept
{
    // Frees the old content, which would leak if it were simply overwritten. Afterwards the
    // VARIANT owns the array.
    com::VariantClear(target);
    target->vt = static_cast<com::VARTYPE>(com::VT_ARRAY | elementType);
    target->parray = array;
}
} // namespace

pvc::CDateTime FromDateUtc(DATE date) noexcept
{
    return pvc::CDateTime::FromOleDate(date, pvc::CTimeZone::GetDefault(), kUtcMode);
}

DATE ToDateUtc(const pvc::CDateTime& time) noexcept
{
    return time.ToOleDate(pvc::CTimeZone::GetDefault(), kUtcMode);
}

std::int16_t EventFlagWord(const SEvent& event) noexcept
{
    // The two quality bits give 2 + 8 = 10. High water adds 1 and approximate adds 32, so an
    // approximate high water is 43.
    constexpr std::int16_t kHarmonicQuality = (1 << 1) | (1 << 3);
    return static_cast<std::int16_t>(kHarmonicQuality | (event.highWater ? kFlagHighWater : 0) |
                                     (event.approximate ? kFlagApproximate : 0));
}

bool IsArrayArgument(const VARIANT& argument, com::VARTYPE elementType) noexcept
{
    // The comparison is exact: an added VT_BYREF bit is refused, and so is an array of VT_R8 where
    // VT_DATE is wanted, although both elements are doubles.
    return argument.vt == com::VT_EMPTY || argument.vt == (com::VT_ARRAY | elementType);
}

HRESULT CheckArrayArgument(const com::CLSID& clsid, const VARIANT* argument, com::VARTYPE elementType,
                           const QString& message) noexcept
{
    if (!argument)
        return E_POINTER;
    if (IsArrayArgument(*argument, elementType))
        return S_OK;
    return com::ReportError(clsid, message, com::GUID_NULL, E_INVALIDARG);
}

HRESULT CheckEventArrayArguments(const com::CLSID& clsid, const VARIANT* times, const VARIANT* heights,
                                 const VARIANT* flags) noexcept
{
    try
    {
        HRESULT hr =
            CheckArrayArgument(clsid, times, com::VT_DATE, u"Times parameter should be an array of DATE."_s);
        // Each check runs only if the one before passed, so the error information describes the
        // first bad argument.
        if (SUCCEEDED(hr))
            hr = CheckArrayArgument(clsid, heights, com::VT_R8,
                                    u"Heights parameter should be an array of REAL."_s);
        if (SUCCEEDED(hr))
            hr = CheckArrayArgument(clsid, flags, com::VT_I2,
                                    u"Flags parameter should be an array of short integers."_s);
        return hr;
    }
    catch (...)
    {
        return E_OUTOFMEMORY; // only the message texts can fail to be made
    }
}

HRESULT StoreEventArrays(std::span<const SEvent> events, VARIANT* times, VARIANT* heights, VARIANT* flags,
                         std::span<const std::int16_t> flagWords) noexcept
{
    if (!times || !heights || !flags)
        return E_POINTER;
    // The loop below indexes flagWords by event, so a shorter list would be read past its end.
    if (!flagWords.empty() && flagWords.size() != events.size())
        return E_INVALIDARG;
    const std::size_t n = events.size();
    com::SAFEARRAY* timeArray = NewVector(com::VT_DATE, n);
    com::SAFEARRAY* heightArray = NewVector(com::VT_R8, n);
    com::SAFEARRAY* flagArray = NewVector(com::VT_I2, n);
    if (!timeArray || !heightArray || !flagArray)
    {
        // Some of the three may have been made before another failed; no VARIANT owns them yet, so
        // they are freed here.
        for (com::SAFEARRAY* array : {timeArray, heightArray, flagArray})
            if (array)
                com::SafeArrayDestroy(array);
        return E_OUTOFMEMORY;
    }
    if (n > 0)
    {
        auto* t = static_cast<DATE*>(timeArray->pvData);
        auto* h = static_cast<double*>(heightArray->pvData);
        auto* f = static_cast<std::int16_t*>(flagArray->pvData);
        for (std::size_t i = 0; i < n; ++i)
        {
            t[i] = ToDateUtc(events[i].time);
            h[i] = events[i].height.GetValue(pvc::CDistance::Metres);
            f[i] = flagWords.empty() ? EventFlagWord(events[i]) : flagWords[i];
        }
    }

    // No step from here on reports an error, so the caller gets all three new arrays or none.
    Store(times, com::VT_DATE, timeArray);
    Store(heights, com::VT_R8, heightArray);
    Store(flags, com::VT_I2, flagArray);
    return S_OK;
}

HRESULT PackEventArrays(const com::CLSID& clsid, DATE start, double durationDays, VARIANT* times,
                        VARIANT* heights, VARIANT* flags, const EventSource& source) noexcept
{
    const HRESULT hr = CheckEventArrayArguments(clsid, times, heights, flags);
    if (FAILED(hr))
        return hr;
    try
    {
        std::vector<SEvent> events;
        // When the source is not asked, the list stays empty and is still stored, with S_OK. A
        // duration of zero does reach the source.
        if (source && std::isfinite(durationDays) && durationDays >= 0)
            source(events, FromDateUtc(start), pvc::CDateTimeSpan::FromDays(durationDays));
        return StoreEventArrays(events, times, heights, flags);
    }
    catch (const std::bad_alloc&)
    {
        // An exception leaving a noexcept function would end the process, so failures become
        // result codes here.
        return E_OUTOFMEMORY;
    }
    catch (...)
    {
        return E_UNEXPECTED;
    }
}
} // namespace tide
