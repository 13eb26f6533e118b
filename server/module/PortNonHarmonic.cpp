/*
 * Predicts the tides of a secondary station by working from a reference port reached through its
 * COM interface. Load chooses one of two predictors by record type and gives it a factory that
 * wraps the reference port in CAdaptedReference. Later calls choose between m_station->main and
 * m_station->constant; just one is set, so a null main means that constant can be used. The
 * constant kind answers less: it has no spring and neap times, reference height or reference
 * levels, and of the single levels only the mean sea level. Until Load succeeds m_station is null
 * and the methods give neutral answers.
 */
#include "module/PortNonHarmonic.h"

#include "engine/RecordReader.h"
#include "module/ObjectMechanics.h"
#include "module/ReferencePortAdapter.h"
#include "module/ResultArrays.h"

#include "com/ComError.h"

#include <array>
#include <cmath>

namespace tide
{
namespace
{
// The reference port as the secondary predictors see it: the adapter over its IReferencePort.
class CAdaptedReference final : public IReferenceSource
{
public:
    // The adapter takes the seasonal choice as a number, hence 1 or 0. The reference is attached
    // in the constructor, so the factory in Load hands out a source that has already been given
    // its port.
    CAdaptedReference(const pvc::CDateTimeSpan& window, bool seasonalCorrection, com::IUnknown* reference)
        : m_adapter(window, seasonalCorrection ? 1 : 0)
    {
        m_adapter.AttachHarmonic(reference);
    }

    void GetEvents(std::vector<SEvent>& events, const pvc::CDateTime& start,
                   const pvc::CDateTimeSpan& duration) override
    {
        m_adapter.GetEvents(events, start, duration, CReferencePortAdapter::AllEvents);
    }
    bool GetHeight(pvc::CDistance& height, const pvc::CDateTime& time) override
    {
        return m_adapter.GetHeight(height, time);
    }
    bool GetLevel(pvc::CDistance& level, int index) const override
    {
        return m_adapter.GetLevel(level, index);
    }
    const pvc::CTimeZone& GetTimeZone() const override { return m_adapter.GetTimeZone(); }
    int GetTideType() override
    {
        // A reference that was never attached, or that fails, has no tide type to give.
        try
        {
            return m_adapter.GetTideType();
        }
        catch (const com::CComError&)
        {
            // Only com::CComError is turned into 0; any other exception goes on to the caller.
            return 0;
        }
    }

private:
    // The only state of this class; the methods above forward to it.
    CReferencePortAdapter m_adapter;
};

// Flag word of a secondary port's own event: high water, height quality, time quality, approximate.
std::int16_t SecondaryFlagWord(const SSecondaryEvent& event)
{
    // Bit 0 is high water, bits 1 and 2 the height quality, bits 3 and 4 the time quality, bit 5
    // approximate. The masks keep each quality to 0 to 3, so it cannot spill into its neighbour. A
    // high water with height quality 2, time quality 1 and approximate set gives 1 + 4 + 8 + 32 =
    // 45.
    return static_cast<std::int16_t>((event.highWater ? 1 : 0) | (event.heightQuality & 3) << 1 |
                                     (event.timeQuality & 3) << 3 | (event.approximate ? 1 : 0) << 5);
}

// Refuses NaN, both infinities and negative spans. Zero passes. PredictedHWLW treats a refused
// duration as a request with no events, not as an error.
bool UsableDuration(double days)
{
    return std::isfinite(days) && days >= 0;
}
} // namespace

CPortNonHarmonic::CPortNonHarmonic() = default;
CPortNonHarmonic::~CPortNonHarmonic() = default;

HRESULT CPortNonHarmonic::Load(short nDAV, short nArea, BSTR bstrEncryptedPortData, BSTR bstrPortNumber,
                               IPortHarmonic* pReferencePort) noexcept
{
    // A plain pointer: the lambda below adds no reference count of its own, so it may be called
    // only while the caller's reference port is alive.
    com::IUnknown* reference = pReferencePort;
    const ReferenceSourceFactory attach = [reference](const pvc::CDateTimeSpan& window, bool seasonal)
    { return std::make_unique<CAdaptedReference>(window, seasonal, reference); };
    return LoadStation(m_station, CLSID_PortNonHarmonic, IPortNonHarmonic::iid, u"port", nDAV, nArea,
                       bstrEncryptedPortData, bstrPortNumber,
                       [&](const char* text)
                       {
                           // Held by a local owner while it is being filled, so a predictor
                           // constructor that throws frees it and no half-built station is
                           // returned.
                           auto station = std::make_unique<SStation>();
                           // The type decides which class to build, so it is read first, by a
                           // reader of its own. Each branch sets one pointer and leaves the other
                           // null; the other methods rely on this when they use constant without a
                           // test after finding main null.
                           if (CRecordReader(text).GetType() == 18)
                               station->constant =
                                   std::make_unique<CPortConstantDifferencePredictor>(text, attach, nDAV);
                           else
                               station->main =
                                   std::make_unique<CPortNonHarmonicPredictor>(text, attach, nDAV);
                           return station;
                       });
}

HRESULT CPortNonHarmonic::PredictedHeight(DATE dateUTC, double* height_metres,
                                          ::tagResultCode* result) noexcept
{
    if (!height_metres || !result)
        return E_POINTER;
    *height_metres = 0;
    *result = ::Result_NotInitialised;
    // Not a COM failure: the call succeeds and the code set above, Result_NotInitialised, tells
    // the caller that there is no station.
    if (!m_station)
        return S_OK;
    return Guarded(
        [&]
        {
            pvc::CDistance height;
            const pvc::CDateTime time = FromDateUtc(dateUTC);
            const tide::tagResultCode code = m_station->main ? m_station->main->GetHeight(time, height)
                                                             : m_station->constant->GetHeight(time, height);
            *result = static_cast<::tagResultCode>(code);
            // For any other code the height stays 0. As 0 is also a possible height, the caller
            // has to go by the code.
            if (code == tide::Result_Success)
                *height_metres = Metres(height);
            return S_OK;
        });
}

HRESULT CPortNonHarmonic::PredictedHWLW(DATE dateUTC, double duration_days, VARIANT* times_days,
                                        VARIANT* heights_metres, VARIANT* flags) noexcept
{
    // The three output arguments are checked before any prediction is made, and errors are
    // reported under this object's class.
    const HRESULT hr = CheckEventArrayArguments(CLSID_PortNonHarmonic, times_days, heights_metres, flags);
    if (FAILED(hr))
        return hr;
    return Guarded(
        [&]
        {
            std::vector<SSecondaryEvent> secondary;
            // No station or an unusable duration leaves the list empty and the call carries on to
            // StoreEventArrays. Testing first also keeps a NaN or negative number from reaching
            // FromDays.
            if (m_station && UsableDuration(duration_days))
            {
                const pvc::CDateTime start = FromDateUtc(dateUTC);
                const auto duration = pvc::CDateTimeSpan::FromDays(duration_days);
                if (m_station->main)
                    m_station->main->GetEvents(secondary, start, duration);
                else
                    m_station->constant->GetEvents(secondary, start, duration);
            }
            std::vector<SEvent> events;
            std::vector<std::int16_t> words;
            events.reserve(secondary.size());
            words.reserve(secondary.size());
            for (const SSecondaryEvent& e : secondary)
            {
                // The two qualities of a secondary event are not put into the SEvent, so they
                // travel in the flag word instead. Both vectors must grow together, as the word at
                // index i belongs to the event at index i.
                events.push_back({e.time, e.height, e.highWater, e.approximate});
                words.push_back(SecondaryFlagWord(e));
            }
            return StoreEventArrays(events, times_days, heights_metres, flags, words);
        });
}

HRESULT CPortNonHarmonic::get_ZoneTime(double* offset_days) noexcept
{
    if (!offset_days)
        return E_POINTER;
    *offset_days = 0;
    // Without a station the 0 set above stands and the call still succeeds.
    if (m_station)
    {
        const pvc::CTimeZone& zone =
            m_station->main ? m_station->main->GetTimeZone() : m_station->constant->GetTimeZone();
        *offset_days = zone.GetBias(pvc::CTimeZone::StandardPeriod).GetValue();
    }
    return S_OK;
}

// A level of the main kind's predictor; a constant-difference station has only its mean sea level.
HRESULT CPortNonHarmonic::Level(LevelGetter getter, double* height_metres, ::tagResultCode* result) noexcept
{
    if (!height_metres || !result)
        return E_POINTER;
    *height_metres = 0;
    *result = ::Result_NotInitialised;
    if (!m_station)
        return S_OK;
    return Guarded(
        [&]
        {
            pvc::CDistance level;
            // The answer for what a constant-difference station lacks: asked for its highest high
            // water, for instance, it returns S_OK with Result_NotAvailable and a height of 0.
            tide::tagResultCode code = tide::Result_NotAvailable;
            // The getter is a member pointer of main's class and cannot be called on the constant
            // predictor. For that kind it is only compared, to recognise a request for the mean
            // sea level, which is then fetched by the constant predictor's own method.
            if (const CPortNonHarmonicPredictor* p = m_station->main.get())
                code = (p->*getter)(level);
            else if (getter == &CPortNonHarmonicPredictor::GetMeanSeaLevel)
                code = m_station->constant->GetMeanSeaLevel(level);
            *result = static_cast<::tagResultCode>(code);
            if (code == tide::Result_Success)
                *height_metres = Metres(level);
            return S_OK;
        });
}

HRESULT CPortNonHarmonic::HighestHW(double* height_metres, ::tagResultCode* result) noexcept
{
    return Level(&CPortNonHarmonicPredictor::GetHighestHW, height_metres, result);
}

HRESULT CPortNonHarmonic::LowestHW(double* height_metres, ::tagResultCode* result) noexcept
{
    return Level(&CPortNonHarmonicPredictor::GetLowestHW, height_metres, result);
}

HRESULT CPortNonHarmonic::HighestLW(double* height_metres, ::tagResultCode* result) noexcept
{
    return Level(&CPortNonHarmonicPredictor::GetHighestLW, height_metres, result);
}

HRESULT CPortNonHarmonic::LowestLW(double* height_metres, ::tagResultCode* result) noexcept
{
    return Level(&CPortNonHarmonicPredictor::GetLowestLW, height_metres, result);
}

HRESULT CPortNonHarmonic::HighestAstronomicalTide(double* height_metres, ::tagResultCode* result) noexcept
{
    return Level(&CPortNonHarmonicPredictor::GetHighestAstronomicalTide, height_metres, result);
}

HRESULT CPortNonHarmonic::LowestAstronomicalTide(double* height_metres, ::tagResultCode* result) noexcept
{
    return Level(&CPortNonHarmonicPredictor::GetLowestAstronomicalTide, height_metres, result);
}

HRESULT CPortNonHarmonic::MeanSeaLevel(double* height_metres, ::tagResultCode* result) noexcept
{
    // The one getter that Level also recognises for a constant-difference station; passing another
    // function here would make that kind answer Result_NotAvailable.
    return Level(&CPortNonHarmonicPredictor::GetMeanSeaLevel, height_metres, result);
}

HRESULT CPortNonHarmonic::get_TideType(int* TideType) noexcept
{
    if (!TideType)
        return E_POINTER;
    *TideType = 0;
    if (!m_station)
        return S_OK;
    return Guarded(
        [&]
        {
            *TideType = m_station->main ? m_station->main->GetTideType() : m_station->constant->GetTideType();
            return S_OK;
        });
}

HRESULT CPortNonHarmonic::get_HeightAvailable(VARIANT_BOOL* HeightAvailable) noexcept
{
    // The order of the tests matters: main is dereferenced only when constant is null, and then it
    // must be set. A constant-difference station answers true without further questions.
    return AnswerFlag(HeightAvailable, m_station && (m_station->constant || m_station->main->IsComplete()));
}

HRESULT CPortNonHarmonic::get_HWLWAvailable(VARIANT_BOOL* HWLWAvailable) noexcept
{
    // A main station answers by HasDifferences, the same test that Quality makes before it reads
    // the difference states.
    return AnswerFlag(HWLWAvailable, m_station && (m_station->constant || m_station->main->HasDifferences()));
}

HRESULT CPortNonHarmonic::get_LevelsAvailable(VARIANT_BOOL* LevelsAvailable) noexcept
{
    // Follows what Level can deliver: a constant-difference station has levels available as soon
    // as it has a mean sea level, even though the other levels stay Result_NotAvailable.
    return AnswerFlag(LevelsAvailable,
                      m_station && (m_station->main ? m_station->main->HasLevels()
                                                    : m_station->constant->HasMeanSeaLevel()));
}

HRESULT CPortNonHarmonic::get_DaysToSprings(double* pNumDays) noexcept
{
    if (!pNumDays)
        return E_POINTER;
    *pNumDays = 0;
    if (m_station)
        *pNumDays =
            m_station->main ? m_station->main->GetDaysToSprings() : m_station->constant->GetDaysToSprings();
    return S_OK;
}

HRESULT CPortNonHarmonic::get_HWLWApproximate(VARIANT_BOOL* approxHWLW) noexcept
{
    // False for a constant-difference station, since only the main predictor is asked.
    return AnswerFlag(approxHWLW, m_station && m_station->main && m_station->main->IsApproximate());
}

HRESULT CPortNonHarmonic::ApproxTimeOfNearestSpringAndNeap(DATE date, DATE* dateSpring,
                                                           DATE* dateNeap) noexcept
{
    if (!dateSpring || !dateNeap)
        return E_POINTER;
    *dateSpring = 0;
    *dateNeap = 0;
    // A loaded constant-difference station also ends here. The dates are already 0, so the caller
    // gets no stale values with S_FALSE.
    if (!m_station || !m_station->main)
        return S_FALSE;
    return Guarded(
        [&]
        {
            pvc::CDateTime spring, neap;
            if (!m_station->main->GetNearestSpringAndNeap(FromDateUtc(date), spring, neap))
                return S_FALSE;
            *dateSpring = ToDateUtc(spring);
            *dateNeap = ToDateUtc(neap);
            return S_OK;
        });
}

HRESULT CPortNonHarmonic::ApproxTimeOfNearestSpringAndNeap2(DATE date, DATE* dateSpring,
                                                            double* dRangeSpringMetres, DATE* dateNeap,
                                                            double* dRangeNeapMetres) noexcept
{
    // All four pointers are tested before the first write, so E_POINTER leaves every output as it
    // was.
    if (!dateSpring || !dRangeSpringMetres || !dateNeap || !dRangeNeapMetres)
        return E_POINTER;
    *dateSpring = 0;
    *dRangeSpringMetres = 0;
    *dateNeap = 0;
    *dRangeNeapMetres = 0;
    if (!m_station || !m_station->main)
        return S_FALSE;
    return Guarded(
        [&]
        {
            pvc::CDateTime spring, neap;
            pvc::CDistance springRange, neapRange;
            // The search gives both tides with their ranges or nothing: on failure the four
            // outputs keep the zeros set above, even if some locals were filled.
            if (!m_station->main->GetNearestSpringAndNeapWithRanges(FromDateUtc(date), spring, springRange,
                                                                    neap, neapRange))
                return S_FALSE;
            *dateSpring = ToDateUtc(spring);
            *dRangeSpringMetres = Metres(springRange);
            *dateNeap = ToDateUtc(neap);
            *dRangeNeapMetres = Metres(neapRange);
            return S_OK;
        });
}

HRESULT CPortNonHarmonic::ReferenceInformation(ReferenceInformationStruct* pData) noexcept
{
    if (!pData)
        return E_POINTER;
    if (!m_station || !m_station->main)
        return S_FALSE;
    // Read into locals first, so that pData is filled as a whole or, with S_FALSE, left untouched.
    std::array<pvc::CDistance, 12> seasonal;
    pvc::CDistance highestHigh, lowestHigh, highestLow, lowestLow, meanSeaLevel;
    if (!m_station->main->GetReferenceInformation(seasonal, highestHigh, lowestHigh, highestLow, lowestLow,
                                                  meanSeaLevel))
        return S_FALSE;
    // Copies indices 0 to 11 in the predictor's order, so adSeasonalML must have room for twelve
    // values.
    for (std::size_t i = 0; i < seasonal.size(); ++i)
        pData->adSeasonalML[i] = Metres(seasonal[i]);
    pData->dHighestHigh = Metres(highestHigh);
    pData->dLowestHigh = Metres(lowestHigh);
    pData->dHighestLow = Metres(highestLow);
    pData->dLowestLow = Metres(lowestLow);
    pData->dMeanSeaLevel = Metres(meanSeaLevel);
    return S_OK;
}

HRESULT CPortNonHarmonic::ReferenceHeight(DATE dateUTC, double* pHeightInMetres) noexcept
{
    if (!pHeightInMetres)
        return E_POINTER;
    if (!m_station || !m_station->main)
        return S_FALSE;
    return Guarded(
        [&]
        {
            pvc::CDistance height;
            // With no result code to pass on, every code but Result_Success becomes S_FALSE. The
            // output is not zeroed beforehand, so it holds a height only after S_OK.
            if (m_station->main->GetHeight(FromDateUtc(dateUTC), height) != tide::Result_Success)
                return S_FALSE;
            *pHeightInMetres = Metres(height);
            return S_OK;
        });
}

HRESULT CPortNonHarmonic::ReferenceHWLW(DATE dateUTC, double duration_days, VARIANT* times, VARIANT* heights,
                                        VARIANT* flags) noexcept
{
    // Stays empty for a constant-difference station or none, and PackEventArrays is called all the
    // same. The main predictor's GetCachedEvents fills SEvent directly, where PredictedHWLW goes
    // through SSecondaryEvent, so SecondaryFlagWord has no part in these flags.
    EventSource source;
    if (m_station && m_station->main)
        source = [predictor = m_station->main.get()](std::vector<SEvent>& events, const pvc::CDateTime& start,
                                                     const pvc::CDateTimeSpan& duration)
        { predictor->GetCachedEvents(events, start, duration); };
    return PackEventArrays(CLSID_PortNonHarmonic, dateUTC, duration_days, times, heights, flags, source);
}

// The common body of the four quality methods. The state argument is an index into the table
// below: 0 and 1 for the times of high and low water, 2 and 3 for their heights. It is not
// range-checked, so callers must keep to 0 to 3.
HRESULT CPortNonHarmonic::Quality(std::int32_t* quality, int state) noexcept
{
    if (!quality)
        return E_POINTER;
    *quality = 0;
    if (!m_station)
        return S_OK;
    // Constant differences count as fully given, so all four qualities are 1.
    if (m_station->constant)
    {
        *quality = 1;
        return S_OK;
    }
    const CPortNonHarmonicPredictor& p = *m_station->main;
    // The states are read only when there are differences; otherwise the 0 set above is the
    // answer.
    if (!p.HasDifferences())
        return S_OK;
    // The order is fixed by the indices that the four methods below pass, and the times must come
    // before the heights because of the state < 2 test.
    const DifferenceState states[4] = {p.GetHighWaterTimeState(), p.GetLowWaterTimeState(),
                                       p.GetHighWaterHeightState(), p.GetLowWaterHeightState()};
    const DifferenceState s = states[state];
    // Times do not tell which single difference is given: any state but State_Both and State_None
    // becomes 2. Heights do, through s + 1, which gives the 1, 2 and 3 listed in the header only
    // while the enum numbers both, only springs and only neaps as 0, 1 and 2. Renumbering
    // DifferenceState would change what callers receive.
    if (state < 2)
        *quality = s == State_Both ? 1 : s == State_None ? 0 : 2;
    else
        *quality = s == State_None ? 0 : s + 1;
    return S_OK;
}

HRESULT CPortNonHarmonic::HighWaterTimeQuality(std::int32_t* quality) noexcept
{
    return Quality(quality, 0);
}

HRESULT CPortNonHarmonic::LowWaterTimeQuality(std::int32_t* quality) noexcept
{
    return Quality(quality, 1);
}

HRESULT CPortNonHarmonic::HighWaterHeightQuality(std::int32_t* quality) noexcept
{
    // From index 2 on, Quality uses the height scale, which tells only springs from only neaps.
    return Quality(quality, 2);
}

HRESULT CPortNonHarmonic::LowWaterHeightQuality(std::int32_t* quality) noexcept
{
    return Quality(quality, 3);
}
} // namespace tide
