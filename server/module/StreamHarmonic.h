#pragma once
// The coclass StreamHarmonic: one harmonic tidal-stream station behind the stream interfaces. Load builds
// the station's stream predictor; the other methods convert between COM types and the predictor's, and
// answer Result_NotInitialised, 0 or empty arrays until a station is loaded.

#include "engine/StreamHarmonicPredictor.h"
#include "module/StreamObjects.h"

#include <memory>

namespace tide
{
class CStreamHarmonic : public CStreamObject<IStreamHarmonic2, IStreamHarmonic>
{
public:
    CStreamHarmonic();
    ~CStreamHarmonic();

    // One body serves both generations of each method.
    HRESULT Load(short nDAV, short nArea, BSTR bstrEncryptedStreamData,
                 BSTR bstrStreamNumber) noexcept override;
    HRESULT PredictedVelocity(DATE dateUTC, double* rate_mps, double* bearing_degrees,
                              ::tagResultCode* result) noexcept override;
    HRESULT PredictedMaxEbbFlood(DATE dateUTC, double duration_days, VARIANT* times_days, VARIANT* rates_mps,
                                 VARIANT* bearings_degrees) noexcept override;
    HRESULT PredictedSlackWater(DATE dateUTC, double duration_days, VARIANT* times_days) noexcept override;
    HRESULT get_ZoneTime(double* offset_days) noexcept override;
    HRESULT get_DaysToSprings(double* pNumDays) noexcept override;

    // Null until a Load succeeds.
    const CStreamHarmonicPredictor* GetPredictor() const noexcept { return m_predictor.get(); }

private:
    std::unique_ptr<CStreamHarmonicPredictor> m_predictor;
};
} // namespace tide
