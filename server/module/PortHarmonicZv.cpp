#include "module/PortHarmonicZv.h"

#include "module/KespApp.h"
#include "module/ObjectMechanics.h"
#include "module/ResultArrays.h"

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

CPortHarmonicZv::CPortHarmonicZv() = default;
CPortHarmonicZv::~CPortHarmonicZv() = default;

HRESULT CPortHarmonicZv::Load(short nDAV, short nArea, BSTR bstrEncryptedPortData,
                              BSTR bstrPortNumber) noexcept
{
    return LoadStation(m_predictor, CLSID_PortHarmonicZv, IPortHarmonic::iid, u"port", nDAV, nArea,
                       bstrEncryptedPortData, bstrPortNumber,
                       [](const char* text)
                       { return std::make_unique<CPortHarmonicZvPredictor>(text, App().GetHarmonicsZv()); });
}

template <class Getter>
HRESULT CPortHarmonicZv::Level(Getter getter, double* height_metres, ::tagResultCode* result) noexcept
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

HRESULT CPortHarmonicZv::PredictedHeight(DATE dateUTC, double* height_metres,
                                         ::tagResultCode* result) noexcept
{
    return Level([dateUTC](const CPortHarmonicZvPredictor& predictor, pvc::CDistance& height)
                 { return predictor.GetHeight(FromDateUtc(dateUTC), height); },
                 height_metres, result);
}

HRESULT CPortHarmonicZv::Events(DATE dateUTC, double duration_days, VARIANT* times, VARIANT* heights,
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
            return PackEventArrays(CLSID_PortHarmonicZv, dateUTC, duration_days, times, heights, flags,
                                   source);
        });
}

HRESULT CPortHarmonicZv::PredictedHWLW(DATE dateUTC, double duration_days, VARIANT* times_days,
                                       VARIANT* heights_metres, VARIANT* flags) noexcept
{
    return Events(dateUTC, duration_days, times_days, heights_metres, flags);
}

HRESULT CPortHarmonicZv::get_ZoneTime(double* offset_days) noexcept
{
    if (!offset_days)
        return E_POINTER;
    *offset_days =
        m_predictor ? m_predictor->GetTimeZone().GetBias(pvc::CTimeZone::StandardPeriod).GetValue() : 0.0;
    return S_OK;
}

HRESULT CPortHarmonicZv::HighestHW(double* height_metres, ::tagResultCode* result) noexcept
{
    return Level(&CPortHarmonicZvPredictor::GetHighestHW, height_metres, result);
}

HRESULT CPortHarmonicZv::LowestHW(double* height_metres, ::tagResultCode* result) noexcept
{
    return Level(&CPortHarmonicZvPredictor::GetLowestHW, height_metres, result);
}

HRESULT CPortHarmonicZv::HighestLW(double* height_metres, ::tagResultCode* result) noexcept
{
    return Level(&CPortHarmonicZvPredictor::GetHighestLW, height_metres, result);
}

HRESULT CPortHarmonicZv::LowestLW(double* height_metres, ::tagResultCode* result) noexcept
{
    return Level(&CPortHarmonicZvPredictor::GetLowestLW, height_metres, result);
}

HRESULT CPortHarmonicZv::HighestAstronomicalTide(double* height_metres, ::tagResultCode* result) noexcept
{
    return Level(&CPortHarmonicZvPredictor::GetHighestAstronomicalTide, height_metres, result);
}

HRESULT CPortHarmonicZv::LowestAstronomicalTide(double* height_metres, ::tagResultCode* result) noexcept
{
    return Level(&CPortHarmonicZvPredictor::GetLowestAstronomicalTide, height_metres, result);
}

HRESULT CPortHarmonicZv::MeanSeaLevel(double* height_metres, ::tagResultCode* result) noexcept
{
    return Level(&CPortHarmonicZvPredictor::GetMeanSeaLevel, height_metres, result);
}

HRESULT CPortHarmonicZv::get_TideType(int* TideType) noexcept
{
    if (!TideType)
        return E_POINTER;
    // The program reads 1 as a harmonic port's own tides; the record's tide type is not asked.
    *TideType = m_predictor ? 1 : 0;
    return S_OK;
}

HRESULT CPortHarmonicZv::get_HeightAvailable(VARIANT_BOOL* HeightAvailable) noexcept
{
    return Answer(HeightAvailable, m_predictor != nullptr);
}

HRESULT CPortHarmonicZv::get_HWLWAvailable(VARIANT_BOOL* HWLWAvailable) noexcept
{
    return Answer(HWLWAvailable, m_predictor != nullptr);
}

HRESULT CPortHarmonicZv::get_LevelsAvailable(VARIANT_BOOL* LevelsAvailable) noexcept
{
    return Answer(LevelsAvailable, m_predictor != nullptr);
}

HRESULT CPortHarmonicZv::get_DaysToSprings(double* pNumDays) noexcept
{
    if (!pNumDays)
        return E_POINTER;
    *pNumDays = m_predictor ? double(m_predictor->GetDaysToSprings()) : 0.0;
    return S_OK;
}

HRESULT CPortHarmonicZv::get_HWLWApproximate(VARIANT_BOOL* approxHWLW) noexcept
{
    return Answer(approxHWLW, false);
}

HRESULT CPortHarmonicZv::ApproxTimeOfNearestSpringAndNeap(DATE date, DATE* dateSpring,
                                                          DATE* dateNeap) noexcept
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

HRESULT CPortHarmonicZv::ApproxTimeOfNearestSpringAndNeap2(DATE date, DATE* dateSpring,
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

HRESULT CPortHarmonicZv::ReferenceInformation(ReferenceInformationStruct*) noexcept
{
    // The stored tables carry no mean high and low water levels to refer a secondary port to.
    return E_NOTIMPL;
}

HRESULT CPortHarmonicZv::ReferenceHeight(DATE dateUTC, double* pHeightInMetres) noexcept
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

HRESULT CPortHarmonicZv::ReferenceHWLW(DATE dateUTC, double duration_days, VARIANT* times, VARIANT* heights,
                                       VARIANT* flags) noexcept
{
    return Events(dateUTC, duration_days, times, heights, flags);
}
} // namespace tide
