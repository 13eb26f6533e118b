#include "module/PortHarmonic.h"

#include "module/KespApp.h"
#include "module/ObjectMechanics.h"
#include "module/ResultArrays.h"

#include <array>
#include <functional>

namespace tide
{
namespace
{
double Metres(const pvc::CDistance& distance)
{
    return distance.GetValue(pvc::CDistance::Metres);
}

HRESULT Answer(VARIANT_BOOL* out, bool value) noexcept
{
    if (!out)
        return E_POINTER;
    *out = value ? com::VARIANT_TRUE : com::VARIANT_FALSE;
    return S_OK;
}
} // namespace

CPortHarmonic::CPortHarmonic() = default;
CPortHarmonic::~CPortHarmonic() = default;

HRESULT CPortHarmonic::Load(short nDAV, short nArea, BSTR bstrEncryptedPortData, BSTR bstrPortNumber) noexcept
{
    return LoadStation(m_predictor, CLSID_PortHarmonic, IPortHarmonic::iid, u"port", nDAV, nArea,
                       bstrEncryptedPortData, bstrPortNumber,
                       [](const char* text)
                       { return std::make_unique<CPortHarmonicPredictor>(text, App().GetHarmonics()); });
}

template <class Getter>
HRESULT CPortHarmonic::Level(Getter getter, double* height_metres, ::tagResultCode* result) noexcept
{
    if (!height_metres || !result)
        return E_POINTER;
    *height_metres = 0;
    *result = ::Result_NotInitialised;
    if (!m_predictor)
        return S_OK;
    return Guarded(
        [&]
        {
            pvc::CDistance level;
            const tide::tagResultCode code = std::invoke(getter, *m_predictor, level);
            *result = static_cast<::tagResultCode>(code);
            if (code == tide::Result_Success)
                *height_metres = Metres(level);
            return S_OK;
        });
}

HRESULT CPortHarmonic::PredictedHeight(DATE dateUTC, double* height_metres, ::tagResultCode* result) noexcept
{
    return Level([dateUTC](const CPortHarmonicPredictor& predictor, pvc::CDistance& height)
                 { return predictor.GetHeight(FromDateUtc(dateUTC), height); },
                 height_metres, result);
}

HRESULT CPortHarmonic::Events(DATE dateUTC, double duration_days, VARIANT* times, VARIANT* heights,
                              VARIANT* flags) noexcept
{
    return Guarded(
        [&]
        {
            EventSource source;
            if (m_predictor)
                source = [predictor = m_predictor.get()](std::vector<SEvent>& events,
                                                         const pvc::CDateTime& start,
                                                         const pvc::CDateTimeSpan& duration)
                { predictor->GetEvents(events, start, duration); };
            return PackEventArrays(CLSID_PortHarmonic, dateUTC, duration_days, times, heights, flags, source);
        });
}

HRESULT CPortHarmonic::PredictedHWLW(DATE dateUTC, double duration_days, VARIANT* times_days,
                                     VARIANT* heights_metres, VARIANT* flags) noexcept
{
    return Events(dateUTC, duration_days, times_days, heights_metres, flags);
}

HRESULT CPortHarmonic::get_ZoneTime(double* offset_days) noexcept
{
    if (!offset_days)
        return E_POINTER;
    *offset_days =
        m_predictor ? m_predictor->GetTimeZone().GetBias(pvc::CTimeZone::StandardPeriod).GetValue() : 0.0;
    return S_OK;
}

HRESULT CPortHarmonic::HighestHW(double* height_metres, ::tagResultCode* result) noexcept
{
    return Level(&CPortHarmonicPredictor::GetHighestHW, height_metres, result);
}

HRESULT CPortHarmonic::LowestHW(double* height_metres, ::tagResultCode* result) noexcept
{
    return Level(&CPortHarmonicPredictor::GetLowestHW, height_metres, result);
}

HRESULT CPortHarmonic::HighestLW(double* height_metres, ::tagResultCode* result) noexcept
{
    return Level(&CPortHarmonicPredictor::GetHighestLW, height_metres, result);
}

HRESULT CPortHarmonic::LowestLW(double* height_metres, ::tagResultCode* result) noexcept
{
    return Level(&CPortHarmonicPredictor::GetLowestLW, height_metres, result);
}

HRESULT CPortHarmonic::HighestAstronomicalTide(double* height_metres, ::tagResultCode* result) noexcept
{
    return Level(&CPortHarmonicPredictor::GetHighestAstronomicalTide, height_metres, result);
}

HRESULT CPortHarmonic::LowestAstronomicalTide(double* height_metres, ::tagResultCode* result) noexcept
{
    return Level(&CPortHarmonicPredictor::GetLowestAstronomicalTide, height_metres, result);
}

HRESULT CPortHarmonic::MeanSeaLevel(double* height_metres, ::tagResultCode* result) noexcept
{
    return Level(&CPortHarmonicPredictor::GetMeanSeaLevel, height_metres, result);
}

HRESULT CPortHarmonic::get_TideType(int* TideType) noexcept
{
    if (!TideType)
        return E_POINTER;
    *TideType = m_predictor ? m_predictor->GetTideType() : 0;
    return S_OK;
}

HRESULT CPortHarmonic::get_HeightAvailable(VARIANT_BOOL* HeightAvailable) noexcept
{
    return Answer(HeightAvailable, m_predictor != nullptr);
}

HRESULT CPortHarmonic::get_HWLWAvailable(VARIANT_BOOL* HWLWAvailable) noexcept
{
    return Answer(HWLWAvailable, m_predictor != nullptr);
}

HRESULT CPortHarmonic::get_LevelsAvailable(VARIANT_BOOL* LevelsAvailable) noexcept
{
    return Answer(LevelsAvailable, m_predictor != nullptr);
}

HRESULT CPortHarmonic::get_DaysToSprings(double* pNumDays) noexcept
{
    if (!pNumDays)
        return E_POINTER;
    *pNumDays = m_predictor ? double(m_predictor->GetDaysToSprings()) : 0.0;
    return S_OK;
}

HRESULT CPortHarmonic::get_HWLWApproximate(VARIANT_BOOL* approxHWLW) noexcept
{
    return Answer(approxHWLW, false);
}

HRESULT CPortHarmonic::ApproxTimeOfNearestSpringAndNeap(DATE date, DATE* dateSpring, DATE* dateNeap) noexcept
{
    if (!dateSpring || !dateNeap)
        return E_POINTER;
    *dateSpring = 0;
    *dateNeap = 0;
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

HRESULT CPortHarmonic::ApproxTimeOfNearestSpringAndNeap2(DATE date, DATE* dateSpring,
                                                         double* dRangeSpringMetres, DATE* dateNeap,
                                                         double* dRangeNeapMetres) noexcept
{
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
            pvc::CDistance springRange, neapRange;
            if (!m_predictor->GetNearestSpringAndNeapWithRanges(FromDateUtc(date), spring, springRange, neap,
                                                                neapRange))
                return S_FALSE;
            *dateSpring = ToDateUtc(spring);
            *dRangeSpringMetres = Metres(springRange);
            *dateNeap = ToDateUtc(neap);
            *dRangeNeapMetres = Metres(neapRange);
            return S_OK;
        });
}

HRESULT CPortHarmonic::ReferenceInformation(ReferenceInformationStruct* pData) noexcept
{
    if (!pData)
        return E_POINTER;
    if (!m_predictor)
        return S_FALSE;
    std::array<pvc::CDistance, 12> seasonal;
    pvc::CDistance highestHigh, lowestHigh, highestLow, lowestLow, meanSeaLevel;
    if (!m_predictor->GetReferenceInformation(seasonal, highestHigh, lowestHigh, highestLow, lowestLow,
                                              meanSeaLevel))
        return S_FALSE;
    for (std::size_t i = 0; i < seasonal.size(); ++i)
        pData->adSeasonalML[i] = Metres(seasonal[i]);
    pData->dHighestHigh = Metres(highestHigh);
    pData->dLowestHigh = Metres(lowestHigh);
    pData->dHighestLow = Metres(highestLow);
    pData->dLowestLow = Metres(lowestLow);
    pData->dMeanSeaLevel = Metres(meanSeaLevel);
    return S_OK;
}

HRESULT CPortHarmonic::ReferenceHeight(DATE dateUTC, double* pHeightInMetres) noexcept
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

HRESULT CPortHarmonic::ReferenceHWLW(DATE dateUTC, double duration_days, VARIANT* times, VARIANT* heights,
                                     VARIANT* flags) noexcept
{
    return Events(dateUTC, duration_days, times, heights, flags);
}
} // namespace tide
