/*
 * Maps COM calls onto m_predictor along two main paths: Level for a single distance with its
 * result code, and Events for lists of high and low waters. The remaining methods read the
 * predictor themselves or answer from its mere presence. A derived class fills m_predictor in its
 * Load, and everything here depends on that one pointer. Level, Events, ReferenceHeight and the
 * spring and neap methods run the predictor inside Guarded, because an exception leaving a
 * noexcept method would end the process.
 */
#pragma once
// What the harmonic and Zv harmonic port objects share: every method of the port interfaces and of
// IReferencePort that only converts between COM types and the predictor's, over any predictor with the
// harmonic predictor's heights, levels, events and springs and neaps. Each object keeps its own Load, its
// tide type and its reference levels, which differ. Until a station is loaded the methods answer neutral
// values (Result_NotInitialised, 0, VARIANT_FALSE, S_FALSE).

#include "module/ObjectMechanics.h"
#include "module/PortObjects.h"
#include "module/ResultArrays.h"

#include "pvc/DateTime.h"
#include "pvc/DateTimeSpan.h"
#include "pvc/Distance.h"
#include "pvc/TimeZone.h"

#include <functional>
#include <memory>
#include <vector>

namespace tide
{
// Clsid: the object's class, under which its argument errors are reported.
template <class Predictor, const com::CLSID& Clsid>
class CPortHarmonicBase : public CPortObject<IPortHarmonic3, IPortHarmonic2, IPortHarmonic, IReferencePort>
{
public:
    HRESULT PredictedHeight(DATE dateUTC, double* height_metres, ::tagResultCode* result) noexcept override
    {
        // The lambda binds the time, which leaves the single output argument that Level expects of
        // a getter. A code other than Result_Success reaches the caller with the height still 0.
        return Level([dateUTC](const Predictor& predictor, pvc::CDistance& height)
                     { return predictor.GetHeight(FromDateUtc(dateUTC), height); },
                     height_metres, result);
    }

    HRESULT PredictedHWLW(DATE dateUTC, double duration_days, VARIANT* times_days, VARIANT* heights_metres,
                          VARIANT* flags) noexcept override
    {
        return Events(dateUTC, duration_days, times_days, heights_metres, flags);
    }

    // Takes the bias of the standard period, so daylight saving plays no part. An unloaded object
    // also answers S_OK with 0, so the value alone does not tell it from a station with no offset.
    HRESULT get_ZoneTime(double* offset_days) noexcept override
    {
        if (!offset_days)
            return E_POINTER;
        *offset_days =
            m_predictor ? m_predictor->GetTimeZone().GetBias(pvc::CTimeZone::StandardPeriod).GetValue() : 0.0;
        return S_OK;
    }

    HRESULT HighestHW(double* height_metres, ::tagResultCode* result) noexcept override
    {
        // Level deduces the type of its getter, so Predictor must not overload this name, nor
        // those of the level methods below: an overloaded member pointer would not compile here.
        return Level(&Predictor::GetHighestHW, height_metres, result);
    }

    HRESULT LowestHW(double* height_metres, ::tagResultCode* result) noexcept override
    {
        return Level(&Predictor::GetLowestHW, height_metres, result);
    }

    HRESULT HighestLW(double* height_metres, ::tagResultCode* result) noexcept override
    {
        return Level(&Predictor::GetHighestLW, height_metres, result);
    }

    HRESULT LowestLW(double* height_metres, ::tagResultCode* result) noexcept override
    {
        return Level(&Predictor::GetLowestLW, height_metres, result);
    }

    HRESULT HighestAstronomicalTide(double* height_metres, ::tagResultCode* result) noexcept override
    {
        return Level(&Predictor::GetHighestAstronomicalTide, height_metres, result);
    }

    HRESULT LowestAstronomicalTide(double* height_metres, ::tagResultCode* result) noexcept override
    {
        return Level(&Predictor::GetLowestAstronomicalTide, height_metres, result);
    }

    HRESULT MeanSeaLevel(double* height_metres, ::tagResultCode* result) noexcept override
    {
        return Level(&Predictor::GetMeanSeaLevel, height_metres, result);
    }

    // This and the two flags below only tell whether a station is loaded. True therefore does not
    // promise Result_Success, and a caller must still look at the code that comes with a height or
    // level.
    HRESULT get_HeightAvailable(VARIANT_BOOL* HeightAvailable) noexcept override
    {
        return AnswerFlag(HeightAvailable, m_predictor != nullptr);
    }

    HRESULT get_HWLWAvailable(VARIANT_BOOL* HWLWAvailable) noexcept override
    {
        return AnswerFlag(HWLWAvailable, m_predictor != nullptr);
    }

    HRESULT get_LevelsAvailable(VARIANT_BOOL* LevelsAvailable) noexcept override
    {
        return AnswerFlag(LevelsAvailable, m_predictor != nullptr);
    }

    HRESULT get_DaysToSprings(double* pNumDays) noexcept override
    {
        if (!pNumDays)
            return E_POINTER;
        *pNumDays = m_predictor ? double(m_predictor->GetDaysToSprings()) : 0.0;
        return S_OK;
    }

    HRESULT get_HWLWApproximate(VARIANT_BOOL* approxHWLW) noexcept override
    {
        // Fixed at false, with or without a station.
        return AnswerFlag(approxHWLW, false);
    }

    HRESULT ApproxTimeOfNearestSpringAndNeap(DATE date, DATE* dateSpring, DATE* dateNeap) noexcept override
    {
        if (!dateSpring || !dateNeap)
            return E_POINTER;
        *dateSpring = 0;
        *dateNeap = 0;
        // The dates were zeroed before this test, so an S_FALSE from here or from the search below
        // comes with 0 in both and not with the caller's old values.
        if (!m_predictor)
            return S_FALSE;
        return Guarded(
            [&]
            {
                pvc::CDateTime spring, neap;
                if (!m_predictor->GetNearestSpringAndNeap(FromDateUtc(date), spring, neap))
                    return S_FALSE;
                *dateSpring = ToDateUtc(spring);
                *dateNeap = ToDateUtc(neap);
                return S_OK;
            });
    }

    HRESULT ApproxTimeOfNearestSpringAndNeap2(DATE date, DATE* dateSpring, double* dRangeSpringMetres,
                                              DATE* dateNeap, double* dRangeNeapMetres) noexcept override
    {
        // All four pointers are tested before the first write, so E_POINTER leaves every output as
        // it was.
        if (!dateSpring || !dRangeSpringMetres || !dateNeap || !dRangeNeapMetres)
            return E_POINTER;
        *dateSpring = 0;
        *dRangeSpringMetres = 0;
        *dateNeap = 0;
        *dRangeNeapMetres = 0;
        if (!m_predictor)
            return S_FALSE;
        return Guarded(
            [&]
            {
                pvc::CDateTime spring, neap;
                // The ranges are distances of the predictor and are turned into metres only after
                // the search has succeeded.
                pvc::CDistance springRange, neapRange;
                if (!m_predictor->GetNearestSpringAndNeapWithRanges(FromDateUtc(date), spring, springRange,
                                                                    neap, neapRange))
                    return S_FALSE;
                *dateSpring = ToDateUtc(spring);
                *dRangeSpringMetres = Metres(springRange);
                *dateNeap = ToDateUtc(neap);
                *dRangeNeapMetres = Metres(neapRange);
                return S_OK;
            });
    }

    // There is no result code here, so every code but Result_Success becomes S_FALSE. The output
    // is then not written at all, unlike in PredictedHeight, and a caller must see S_OK before
    // reading it.
    HRESULT ReferenceHeight(DATE dateUTC, double* pHeightInMetres) noexcept override
    {
        if (!pHeightInMetres)
            return E_POINTER;
        if (!m_predictor)
            return S_FALSE;
        return Guarded(
            [&]
            {
                pvc::CDistance height;
                if (m_predictor->GetHeight(FromDateUtc(dateUTC), height) != tide::Result_Success)
                    return S_FALSE;
                *pHeightInMetres = Metres(height);
                return S_OK;
            });
    }

    HRESULT ReferenceHWLW(DATE dateUTC, double duration_days, VARIANT* times, VARIANT* heights,
                          VARIANT* flags) noexcept override
    {
        // Same path as PredictedHWLW, so both interfaces give the same events for the same
        // arguments.
        return Events(dateUTC, duration_days, times, heights, flags);
    }

    // Null until a Load succeeds.
    const Predictor* GetPredictor() const noexcept { return m_predictor.get(); }

protected:
    // Owned by this object and set through the derived class's Load. Null means that no station is
    // loaded.
    std::unique_ptr<Predictor> m_predictor;

private:
    // A distance of the predictor with its result code; 0 unless the code is Result_Success.
    template <class Getter>
    HRESULT Level(Getter getter, double* height_metres, ::tagResultCode* result) noexcept
    {
        if (!height_metres || !result)
            return E_POINTER;
        *height_metres = 0;
        *result = ::Result_NotInitialised;
        // An unloaded object is not a COM failure: the call succeeds, and the caller learns of it
        // from Result_NotInitialised, set above with a height of 0.
        if (!m_predictor)
            return S_OK;
        return Guarded(
            [&]
            {
                pvc::CDistance level;
                // std::invoke lets one body serve both the lambda of PredictedHeight and plain
                // member pointers. The cast goes from the enum in tide to the global one of the
                // same name, so the numbers of the two must agree.
                const tide::tagResultCode code = std::invoke(getter, *m_predictor, level);
                *result = static_cast<::tagResultCode>(code);
                if (code == tide::Result_Success)
                    *height_metres = Metres(level);
                return S_OK;
            });
    }

    // Common body of PredictedHWLW and ReferenceHWLW; PackEventArrays calls for the events through
    // the source built here.
    HRESULT Events(DATE dateUTC, double duration_days, VARIANT* times, VARIANT* heights,
                   VARIANT* flags) noexcept
    {
        return Guarded(
            [&]
            {
                EventSource source;
                // Without a station the source stays an empty function and PackEventArrays is
                // still called, so the arguments take the same route in both cases. The lambda
                // only borrows the predictor, so no copy of it may outlive m_predictor.
                if (m_predictor)
                    source = [predictor = m_predictor.get()](std::vector<SEvent>& events,
                                                             const pvc::CDateTime& start,
                                                             const pvc::CDateTimeSpan& duration)
                    { predictor->GetEvents(events, start, duration); };
                return PackEventArrays(Clsid, dateUTC, duration_days, times, heights, flags, source);
            });
    }
};
} // namespace tide
