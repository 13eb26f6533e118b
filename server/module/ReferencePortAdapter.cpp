/*
 * Reads a reference port through one of two COM interfaces and keeps what it learns: zone, levels
 * and a list of high and low waters in time order. Attaching drops the old events, swaps the held
 * interface and reads zone and levels at once. GetEvents trims the kept window, has Fetch merge in
 * what is lacking, and then copies the requested part through the kind filter. Reference calls go
 * through Invoke, which turns a result other than S_OK into an exception; apart from GetTideType,
 * the public operations catch it and answer with false, cleared levels or fewer events.
 */
#include "module/ReferencePortAdapter.h"

#include "engine/SeasonalLevel.h"
#include "module/ResultArrays.h"

#include "com/ComVariant.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <type_traits>

namespace tide
{
namespace
{
constexpr double kNoLevel = -1000.0;
// ReferenceHWLW takes whole days as a 16-bit count.
constexpr double kLongestFetchDays = 32767.0;

pvc::CDistance Metres(double value)
{
    return pvc::CDistance(value, pvc::CDistance::Metres);
}

// The elements of a one-dimensional array of T, or none when it is anything else.
template <class T> std::span<const T> Elements(const VARIANT& v, com::VARTYPE elementType)
{
    // The element size is compared as well as the type, because the data is read in place as an
    // array of T.
    if (v.vt != (com::VT_ARRAY | elementType) || !v.parray || com::SafeArrayGetDim(v.parray) != 1 ||
        com::SafeArrayGetElemsize(v.parray) != sizeof(T))
        return {};
    // An array without elements has its upper bound one below its lower, such as 0 and -1, which
    // is also what these variables start with.
    LONG lower = 0, upper = -1;
    if (FAILED(com::SafeArrayGetLBound(v.parray, 1, &lower)) ||
        FAILED(com::SafeArrayGetUBound(v.parray, 1, &upper)) || upper < lower || !v.parray->pvData)
        return {};
    // Widened before the subtraction, since the distance between two LONG bounds need not fit a
    // LONG. Bounds 0 and 3 give 4 elements.
    const auto count = static_cast<std::size_t>(static_cast<long long>(upper) - lower + 1);
    return {static_cast<const T*>(v.parray->pvData), count};
}
} // namespace

CReferencePortAdapter::CReferencePortAdapter(const pvc::CDateTimeSpan& maximumWindow, int seasonalCorrection)
    : m_maximumWindow(maximumWindow), m_seasonalCorrection(seasonalCorrection)
{
    ClearLevels();
}

// The callable is a generic lambda taking auto*, so its body must compile for both interfaces even
// though one is used at run time. S_FALSE throws too, although COM counts it as a success code.
template <class Call> void CReferencePortAdapter::Invoke(Call call)
{
    // Our own reference for the call, whatever the reference does meanwhile.
    if (m_harmonic)
    {
        const com::CComPtr<IReferencePort> port(m_harmonic);
        const HRESULT hr = call(port.p);
        if (hr != S_OK)
            throw com::ErrorFrom(hr, port, IReferencePort::iid);
    }
    else if (m_nonHarmonic)
    {
        const com::CComPtr<IReferencePort_NonHarmonic> port(m_nonHarmonic);
        const HRESULT hr = call(port.p);
        if (hr != S_OK)
            throw com::ErrorFrom(hr, port, IReferencePort_NonHarmonic::iid);
    }
    else
    {
        throw com::CComError(E_POINTER);
    }
}

void CReferencePortAdapter::AttachHarmonic(com::IUnknown* reference)
{
    Attach<IReferencePort>(reference);
}

void CReferencePortAdapter::AttachNonHarmonic(com::IUnknown* reference)
{
    Attach<IReferencePort_NonHarmonic>(reference);
}

template <class Interface> void CReferencePortAdapter::Attach(com::IUnknown* reference)
{
    // These events came from the previous reference, with its seasonal correction already in their
    // heights. The window bounds may stay, because GetEvents ignores them while the list is empty.
    m_events.clear();
    try
    {
        com::CComPtr<Interface> port;
        if (reference)
        {
            const HRESULT hr = reference->QueryInterface(Interface::iid, reinterpret_cast<void**>(&port));
            if (FAILED(hr) && hr != E_NOINTERFACE)
                throw com::CComError(hr);
        }
        m_harmonic.Release();
        m_nonHarmonic.Release();
        if constexpr (std::is_same_v<Interface, IReferencePort>)
            m_harmonic = port;
        else
            m_nonHarmonic = port;
        // Has to follow the assignment, since it calls through the held pointer. With a null
        // reference or a missing interface both pointers are empty, so this throws E_POINTER and
        // the handler below clears the levels.
        ReadReference();
    }
    catch (const com::CComError&)
    {
        ClearLevels();
    }
    // The flag is not reset by a later attach, so a zone once told outlives a reference that
    // cannot tell one.
    if (!m_zoneTold)
        m_zone = pvc::CTimeZone();
}

// The zone is read and marked as told before the levels, so a port that fails only at
// ReferenceInformation still supplies its zone. The levels are stored after that call has
// succeeded, which keeps them from being half replaced.
void CReferencePortAdapter::ReadReference()
{
    double bias = 0.0;
    Invoke([&bias](auto* port) { return port->get_ZoneTime(&bias); });
    // The bias is a fraction of a day: 300 minutes arrive as 300 / 1440.
    m_zone = pvc::CTimeZone::FromBias(pvc::CDateTimeSpan::FromDays(bias));
    m_zoneTold = true;

    ReferenceInformationStruct info{};
    Invoke([&info](auto* port) { return port->ReferenceInformation(&info); });
    for (std::size_t i = 0; i < m_seasonal.size(); ++i)
        m_seasonal[i] = Metres(info.adSeasonalML[i]);
    m_highestHigh = Metres(info.dHighestHigh);
    m_lowestHigh = Metres(info.dLowestHigh);
    m_highestLow = Metres(info.dHighestLow);
    m_lowestLow = Metres(info.dLowestLow);
    m_meanSeaLevel = Metres(info.dMeanSeaLevel);
    m_informationValid = true;
}

void CReferencePortAdapter::ClearLevels() noexcept
{
    m_informationValid = false;
    m_seasonal.fill(Metres(0.0));
    m_highestHigh = m_lowestHigh = m_highestLow = m_lowestLow = m_meanSeaLevel = Metres(0.0);
}

// The month levels are interpolated in the reference's zone, not in UTC.
pvc::CDistance CReferencePortAdapter::Corrected(double metres, const pvc::CDateTime& time) const
{
    if (m_seasonalCorrection)
        metres += InterpolateSeasonalLevel(m_seasonal, time, m_zone).GetValue(pvc::CDistance::Metres);
    return Metres(metres);
}

// Merges by time and relies on the reference answering in rising order, as the held list is. It
// returns true for an answer without events and false for a failed call or wrong array types.
bool CReferencePortAdapter::Fetch(const pvc::CDateTime& from, const pvc::CDateTime& to)
{
    // The variants own the arrays that the spans below point into, so they must outlive the merge.
    com::CComVariant times, heights, flags;
    // Rounded up to whole days, so half a day asks for 1 and the answer may run past the end of
    // the range.
    const double days = std::clamp(std::ceil((to - from).GetValue()), 0.0, kLongestFetchDays);
    try
    {
        Invoke([&](auto* port)
               { return port->ReferenceHWLW(ToDateUtc(from), days, &times, &heights, &flags); });
    }
    catch (const com::CComError&)
    {
        return false;
    }
    // Arrays of other types are no answer.
    if (times.vt != (com::VT_ARRAY | com::VT_DATE) || heights.vt != (com::VT_ARRAY | com::VT_R8) ||
        flags.vt != (com::VT_ARRAY | com::VT_I2))
        return false;
    const auto t = Elements<DATE>(times, com::VT_DATE);
    const auto h = Elements<double>(heights, com::VT_R8);
    const auto f = Elements<std::int16_t>(flags, com::VT_I2);
    // A reference whose arrays disagree in length gives no more events than its shortest array.
    const std::size_t count = std::min({t.size(), h.size(), f.size()});
    // The time is set before the height, because the seasonal correction depends on it.
    auto make = [&](std::size_t i)
    {
        SEvent e;
        e.time = FromDateUtc(t[i]);
        e.height = Corrected(h[i], e.time);
        e.highWater = (f[i] & kFlagHighWater) ? 1 : 0;
        e.approximate = (f[i] & kFlagApproximate) ? 1 : 0;
        return e;
    };

    if (m_events.empty())
    {
        m_events.reserve(count);
        for (std::size_t i = 0; i < count; ++i)
            m_events.push_back(make(i));
        return true;
    }
    // Only what lies outside the events already held goes in.
    const pvc::CDateTime first = m_events.front().time;
    // Both limits are copies, so they stay valid while the vector grows. Example: with 100 to
    // 100.75 held, a fetch from 99.5 returns 99.5, 99.75, 100 and 100.25; the first two go in
    // front and the others are skipped as already held.
    const pvc::CDateTime last = m_events.back().time;
    std::vector<SEvent> before;
    std::size_t i = 0;
    for (; i < count; ++i)
    {
        const pvc::CDateTime time = FromDateUtc(t[i]);
        if (time > last)
            break;
        if (time < first)
            before.push_back(make(i));
    }
    // The loop above stopped at the first event later than the last one held, so the rest can be
    // appended without comparing.
    for (; i < count; ++i)
        m_events.push_back(make(i));
    m_events.insert(m_events.begin(), before.begin(), before.end());
    return true;
}

// The window is trimmed first, then completed, then read. Trimming never cuts into the request, so
// a request longer than the maximum window is still served whole.
void CReferencePortAdapter::GetEvents(std::vector<SEvent>& out, const pvc::CDateTime& start,
                                      const pvc::CDateTimeSpan& duration, int filter)
{
    out.clear();
    const double s = start.GetValue();
    const double span = duration.GetValue();
    // Written as a negated comparison so that NaN is turned away together with negative spans.
    if (!(span >= 0) || !std::isfinite(span) || !std::isfinite(s))
        return;
    const double e = s + span;
    const double maximum = m_maximumWindow.GetValue();
    double ws = m_windowStart.GetValue();
    double we = m_windowEnd.GetValue();

    // Trim the window towards this request when together they would span more than the maximum.
    if (!m_events.empty())
    {
        double whole = std::max(we, e) - std::min(ws, s);
        if (whole > maximum)
        {
            // Request and window do not touch, so keeping the events would mean fetching the gap
            // between them as well.
            if (s > we || ws > e)
            {
                m_events.clear();
            }
            else
            {
                if (s > ws)
                {
                    // Gives up the oldest part, but no further than the request's start. With a
                    // maximum of 10, a window from 100 to 110 and a request for 110 to 111 are 11
                    // days together, so the window start moves to 101.
                    ws += std::min(s - ws, whole - maximum);
                    whole = std::max(we, e) - ws;
                    std::erase_if(m_events, [ws](const SEvent& ev) { return ev.time.GetValue() < ws; });
                }
                if (whole > maximum && we > e)
                {
                    // The same at the newest end: a window from 105 to 115 and a request for 104.5
                    // to 105.5 span 10.5 days, so the window end moves back to 114.5.
                    we -= std::min(we - e, whole - maximum);
                    std::erase_if(m_events, [we](const SEvent& ev) { return ev.time.GetValue() > we; });
                }
            }
        }
    }
    // Also reached when trimming removed the last held event. The window then starts again at the
    // request.
    if (m_events.empty())
        ws = we = s;

    // Fetch what the window lacks. A fetch that fails leaves its side of the window where it was, so
    // that a later request asks again.
    const double oldEnd = we;
    const bool wasEmpty = m_events.empty();
    bool reachedStart = true;
    bool reachedEnd = true;
    if (wasEmpty)
        reachedStart = reachedEnd = Fetch(start, pvc::CDateTime(e));
    else if (s < ws)
        reachedStart = Fetch(start, pvc::CDateTime(ws));
    // After a first fill oldEnd is still the request's start, so the range is asked for once more.
    // That second result does not count for reachedEnd, because the first fetch has already
    // settled both ends.
    if (!m_events.empty() && e > oldEnd)
    {
        const bool fetched = Fetch(pvc::CDateTime(oldEnd), pvc::CDateTime(e));
        if (!wasEmpty)
            reachedEnd = fetched;
    }

    if (!m_events.empty())
    {
        // Events beyond the request widen the window too, since Fetch asks for whole days. A
        // half-day request at 200 can bring an event at 200.75, and the window then ends there
        // instead of at 200.5.
        ws = std::min(reachedStart ? std::min(s, ws) : ws, m_events.front().time.GetValue());
        we = std::max(reachedEnd ? std::max(e, we) : we, m_events.back().time.GetValue());
    }
    else
    {
        ws = s;
        we = e;
    }
    m_windowStart = pvc::CDateTime(ws);
    m_windowEnd = pvc::CDateTime(we);

    // Copy the range, of the kinds asked for.
    const bool highOnly = filter == HighWaters || filter == AlternateHighWaters;
    const bool lowOnly = filter == LowWaters || filter == AlternateLowWaters;
    const bool alternate = filter == AlternateHighWaters || filter == AlternateLowWaters;
    out.reserve(m_events.size());
    std::uint8_t previousKind = 0;
    for (const SEvent& ev : m_events)
    {
        if ((highOnly && !ev.highWater) || (lowOnly && ev.highWater))
        {
            // Events of the unwanted kind are still remembered, because one lying between two
            // wanted events ends the run. High, high, low, high under AlternateHighWaters passes
            // the first and the last high water.
            previousKind = ev.highWater;
            continue;
        }
        const double t = ev.time.GetValue();
        if (t < s)
            continue;
        // The list is in time order, so nothing later can match. An event exactly at the end
        // belongs to the next range.
        if (t >= e)
            break;
        // previousKind starts at 0, which equals the low water kind; the test for an empty result
        // keeps the first low water from being dropped as a repeat.
        if (alternate && ev.highWater == previousKind && !out.empty())
        {
            previousKind = ev.highWater;
            continue;
        }
        out.push_back(ev);
        previousKind = ev.highWater;
    }
}

bool CReferencePortAdapter::GetHeight(pvc::CDistance& out, const pvc::CDateTime& time)
{
    double metres = 0.0;
    try
    {
        Invoke([&](auto* port) { return port->ReferenceHeight(ToDateUtc(time), &metres); });
    }
    catch (const com::CComError&)
    {
        out = Metres(kNoLevel);
        return false;
    }
    out = Corrected(metres, time);
    return true;
}

// The results are written after the call has succeeded, so a failure leaves the caller's variables
// alone. Ranges are differences of heights and get no seasonal correction.
bool CReferencePortAdapter::GetSpringAndNeap(pvc::CDateTime& springTime, pvc::CDistance& springRange,
                                             pvc::CDateTime& neapTime, pvc::CDistance& neapRange,
                                             const pvc::CDateTime& time)
{
    DATE spring = 0, neap = 0;
    double springMetres = 0, neapMetres = 0;
    try
    {
        Invoke(
            [&](auto* port)
            {
                return port->ApproxTimeOfNearestSpringAndNeap2(ToDateUtc(time), &spring, &springMetres, &neap,
                                                               &neapMetres);
            });
    }
    catch (const com::CComError&)
    {
        return false;
    }
    springTime = FromDateUtc(spring);
    springRange = Metres(springMetres);
    neapTime = FromDateUtc(neap);
    neapRange = Metres(neapMetres);
    return true;
}

bool CReferencePortAdapter::GetLevel(pvc::CDistance& out, int index) const noexcept
{
    if (!m_informationValid || index < 0 || index > 15)
        return false;
    switch (index)
    {
    case 0:
        out = m_highestHigh;
        break;
    case 1:
        out = m_lowestHigh;
        break;
    case 2:
        out = m_highestLow;
        break;
    case 3:
        out = m_lowestLow;
        break;
    default:
        // Index 4 is element 0, January, and index 15 is element 11, December.
        out = m_seasonal[static_cast<std::size_t>(index - 4)];
        break;
    }
    return true;
}

bool CReferencePortAdapter::GetSpringRange(double& out) const noexcept
{
    if (!m_informationValid)
        return false;
    out = std::fabs(
        (m_highestHigh.GetValue(pvc::CDistance::Metres) - m_lowestLow.GetValue(pvc::CDistance::Metres)));
    return true;
}

bool CReferencePortAdapter::GetNeapRange(double& out) const noexcept
{
    if (!m_informationValid)
        return false;
    out = std::fabs(m_lowestHigh.GetValue(pvc::CDistance::Metres) -
                    m_highestLow.GetValue(pvc::CDistance::Metres));
    return true;
}

// Lets the exception from Invoke through, so callers must be ready for com::CComError here.
int CReferencePortAdapter::GetTideType()
{
    int type = 0;
    Invoke([&type](auto* port) { return port->get_TideType(&type); });
    return type;
}
} // namespace tide
