/*
 * Answers COM calls about a tidal stream: the velocity at a moment, the times of strongest ebb and
 * flood, slack water, and two properties. Load has to come first to give the other methods a
 * predictor in m_predictor; without one, the velocity call answers Result_NotInitialised, the
 * searches find nothing and the properties give 0. The search methods check the caller's VARIANTs,
 * collect results from the predictor, convert them to plain doubles and store every output in one
 * call.
 */
#include "module/StreamHarmonic.h"

#include "module/KespApp.h"
#include "module/ObjectMechanics.h"
#include "module/ResultArrays.h"
#include "module/StreamResults.h"

#include <array>
#include <cmath>

namespace tide
{
namespace
{
// The span of a search; nothing for a negative, endless or not-a-number duration.
bool Searchable(double durationDays)
{
    // Zero is refused as well, unlike in PackEventArrays, where a zero duration still reaches the
    // source.
    return std::isfinite(durationDays) && durationDays > 0;
}

const char16_t kTimesMessage[] = u"Times parameter should be an array of DATE.";
} // namespace

CStreamHarmonic::CStreamHarmonic() = default;
CStreamHarmonic::~CStreamHarmonic() = default;

HRESULT CStreamHarmonic::Load(short nDAV, short nArea, BSTR bstrEncryptedStreamData,
                              BSTR bstrStreamNumber) noexcept
{
    // The loading steps are in LoadStation; what is particular to this class is the callback,
    // which builds the predictor from the station text and the application's harmonics.
    return LoadStation(m_predictor, CLSID_StreamHarmonic, IStreamHarmonic::iid, u"stream", nDAV, nArea,
                       bstrEncryptedStreamData, bstrStreamNumber,
                       [](const char* text)
                       { return std::make_unique<CStreamHarmonicPredictor>(text, App().GetHarmonics()); });
}

HRESULT CStreamHarmonic::PredictedVelocity(DATE dateUTC, double* rate_mps, double* bearing_degrees,
                                           ::tagResultCode* result) noexcept
{
    // The lambda below dereferences m_predictor without a test and relies on this return.
    if (!m_predictor)
        return AnswerVelocity(pvc::CVelocity(), Result_NotInitialised, rate_mps, bearing_degrees, result);
    return Guarded(
        [&]
        {
            pvc::CVelocity velocity;
            // The predictor's own result code is passed on with the velocity, so a failed
            // prediction reaches the caller through result.
            const tagResultCode code = m_predictor->GetVelocityAt(FromDateUtc(dateUTC), velocity);
            return AnswerVelocity(velocity, code, rate_mps, bearing_degrees, result);
        });
}

HRESULT CStreamHarmonic::PredictedMaxEbbFlood(DATE dateUTC, double duration_days, VARIANT* times_days,
                                              VARIANT* rates_mps, VARIANT* bearings_degrees) noexcept
{
    // A refused argument ends the call before any search is run.
    const HRESULT hr =
        CheckArrayArguments(CLSID_StreamHarmonic,
                            {{times_days, com::VT_DATE, kTimesMessage},
                             {rates_mps, com::VT_R8, u"Rates parameter should be an array of REAL."},
                             {bearings_degrees, com::VT_R8, u"Brgs parameter should be an array of REAL."}});
    if (FAILED(hr))
        return hr;
    return Guarded(
        [&]
        {
            std::vector<SVelocityEvent> events;
            // With no predictor or an unusable duration the list stays empty and goes on to the
            // store step, just like a search that found nothing.
            if (m_predictor && Searchable(duration_days))
                m_predictor->FindMaxEbbFlood(events, FromDateUtc(dateUTC),
                                             pvc::CDateTimeSpan::FromDays(duration_days));
            // The loop below fills these by position, so the order of times, rates and bearings
            // must match its indexes.
            std::array<SOutputArray, 3> outputs{{{times_days, com::VT_DATE, {}},
                                                 {rates_mps, com::VT_R8, {}},
                                                 {bearings_degrees, com::VT_R8, {}}}};
            for (const SVelocityEvent& e : events)
            {
                // Each event adds one value to every list, which keeps them equally long: element
                // i of all three belongs to the same event. DATE is a double, so times fit the
                // same kind of list.
                outputs[0].values.push_back(ToDateUtc(e.time));
                outputs[1].values.push_back(e.velocity.GetSpeed().GetValue(pvc::CSpeed::MetresPerSecond));
                outputs[2].values.push_back(e.velocity.GetDirection().GetValue(pvc::CAngle::Degrees));
            }
            return StoreOutputArrays(outputs);
        });
}

HRESULT CStreamHarmonic::PredictedSlackWater(DATE dateUTC, double duration_days, VARIANT* times_days) noexcept
{
    // The same times text serves here as in PredictedMaxEbbFlood, so both refuse a bad times
    // argument in the same words.
    const HRESULT hr = CheckArrayArguments(CLSID_StreamHarmonic, {{times_days, com::VT_DATE, kTimesMessage}});
    if (FAILED(hr))
        return hr;
    return Guarded(
        [&]
        {
            std::vector<pvc::CDateTime> times;
            // Slack water has only a time to report, so the predictor fills a list of plain
            // date-times and a single output is stored.
            if (m_predictor && Searchable(duration_days))
                m_predictor->FindSlackWater(times, FromDateUtc(dateUTC),
                                            pvc::CDateTimeSpan::FromDays(duration_days));
            std::array<SOutputArray, 1> outputs{{{times_days, com::VT_DATE, {}}}};
            for (const pvc::CDateTime& t : times)
                outputs[0].values.push_back(ToDateUtc(t));
            return StoreOutputArrays(outputs);
        });
}

// The bias is that of the standard period, so daylight saving does not show in it. A result of 0
// can mean a zone without bias or that no station is loaded.
HRESULT CStreamHarmonic::get_ZoneTime(double* offset_days) noexcept
{
    if (!offset_days)
        return E_POINTER;
    *offset_days =
        m_predictor ? m_predictor->GetTimeZone().GetBias(pvc::CTimeZone::StandardPeriod).GetValue() : 0.0;
    return S_OK;
}

// Returns S_OK with 0 when there is no predictor, so the value alone does not tell a caller
// whether a station is loaded.
HRESULT CStreamHarmonic::get_DaysToSprings(double* pNumDays) noexcept
{
    if (!pNumDays)
        return E_POINTER;
    *pNumDays = m_predictor ? double(m_predictor->GetDaysToSprings()) : 0.0;
    return S_OK;
}
} // namespace tide
