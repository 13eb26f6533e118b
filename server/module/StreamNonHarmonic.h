#pragma once
// The coclass StreamNonHarmonic: one tidal diamond behind the stream interfaces, loaded with its table and
// the port object of its reference port, harmonic (Load) or secondary (Load_NonHarmonic). The predictor
// reads the reference through a reference-port adapter, which holds the port object for the predictor's
// life. The diamond gives velocities and its table; it has no maxima or slack waters of its own.

#include "engine/TidalDiamondPredictor.h"
#include "module/StreamObjects.h"

#include <memory>

namespace tide
{
class CStreamNonHarmonic : public CStreamObject<IStreamNonHarmonic2, IStreamNonHarmonic>
{
public:
    CStreamNonHarmonic();
    ~CStreamNonHarmonic();

    // One body serves both generations of each method.
    HRESULT Load(short nDAV, short nArea, BSTR bstrEncryptedStreamData, BSTR bstrStreamNumber,
                 IPortHarmonic* pReferencePort) noexcept override;
    HRESULT Load_NonHarmonic(short nDAV, short nArea, BSTR bstrEncryptedStreamData, BSTR bstrStreamNumber,
                             IPortNonHarmonic* pReferencePort) noexcept override;
    HRESULT PredictedVelocity(DATE dateUTC, double* rate_mps, double* bearing_degrees,
                              ::tagResultCode* result) noexcept override;
    HRESULT PredictedMaxEbbFlood(DATE dateUTC, double duration_days, VARIANT* times_days, VARIANT* rates_mps,
                                 VARIANT* bearings_degrees) noexcept override;
    HRESULT PredictedSlackWater(DATE dateUTC, double duration_days, VARIANT* times_days) noexcept override;
    HRESULT get_ZoneTime(double* offset_days) noexcept override;
    HRESULT get_DaysToSprings(double* pNumDays) noexcept override;
    HRESULT TidalDiamondData(VARIANT* timesDifferences_days, VARIANT* bearings_degrees,
                             VARIANT* springRates_mps, VARIANT* neapRates_mps,
                             VARIANT_BOOL* centredAroundLW) noexcept override;

    // Null until a Load succeeds.
    const CTidalDiamondPredictor* GetPredictor() const noexcept { return m_predictor.get(); }

private:
    HRESULT LoadDiamond(short nDAV, short nArea, BSTR data, BSTR number, com::IUnknown* reference,
                        bool secondary) noexcept;

    std::unique_ptr<CTidalDiamondPredictor> m_predictor;
};
} // namespace tide
