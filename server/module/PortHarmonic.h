#pragma once
// The coclass PortHarmonic: one harmonic tide station behind the port interfaces and, for the secondary
// ports and tidal diamonds of the server, behind IReferencePort. Load builds the station's harmonic
// predictor; every other method converts between COM types and the predictor's, and answers neutral
// values (Result_NotInitialised, 0, VARIANT_FALSE, S_FALSE) until a station is loaded.

#include "engine/PortHarmonicPredictor.h"
#include "module/PortObjects.h"

#include <memory>

namespace tide
{
class CPortHarmonic : public CPortObject<IPortHarmonic3, IPortHarmonic2, IPortHarmonic, IReferencePort>
{
public:
    CPortHarmonic();
    ~CPortHarmonic();

    HRESULT Load(short nDAV, short nArea, BSTR bstrEncryptedPortData, BSTR bstrPortNumber) noexcept override;

    HRESULT PredictedHeight(DATE dateUTC, double* height_metres, ::tagResultCode* result) noexcept override;
    HRESULT PredictedHWLW(DATE dateUTC, double duration_days, VARIANT* times_days, VARIANT* heights_metres,
                          VARIANT* flags) noexcept override;
    HRESULT get_ZoneTime(double* offset_days) noexcept override;
    HRESULT HighestHW(double* height_metres, ::tagResultCode* result) noexcept override;
    HRESULT LowestHW(double* height_metres, ::tagResultCode* result) noexcept override;
    HRESULT HighestLW(double* height_metres, ::tagResultCode* result) noexcept override;
    HRESULT LowestLW(double* height_metres, ::tagResultCode* result) noexcept override;
    HRESULT get_TideType(int* TideType) noexcept override;
    HRESULT get_HeightAvailable(VARIANT_BOOL* HeightAvailable) noexcept override;
    HRESULT get_HWLWAvailable(VARIANT_BOOL* HWLWAvailable) noexcept override;
    HRESULT get_LevelsAvailable(VARIANT_BOOL* LevelsAvailable) noexcept override;
    HRESULT MeanSeaLevel(double* height_metres, ::tagResultCode* result) noexcept override;
    HRESULT get_DaysToSprings(double* pNumDays) noexcept override;
    HRESULT get_HWLWApproximate(VARIANT_BOOL* approxHWLW) noexcept override;
    HRESULT HighestAstronomicalTide(double* height_metres, ::tagResultCode* result) noexcept override;
    HRESULT LowestAstronomicalTide(double* height_metres, ::tagResultCode* result) noexcept override;

    HRESULT ApproxTimeOfNearestSpringAndNeap(DATE date, DATE* dateSpring, DATE* dateNeap) noexcept override;
    HRESULT ReferenceInformation(ReferenceInformationStruct* pData) noexcept override;
    HRESULT ReferenceHeight(DATE dateUTC, double* pHeightInMetres) noexcept override;
    HRESULT ReferenceHWLW(DATE dateUTC, double duration_days, VARIANT* times, VARIANT* heights,
                          VARIANT* flags) noexcept override;
    HRESULT ApproxTimeOfNearestSpringAndNeap2(DATE date, DATE* dateSpring, double* dRangeSpringMetres,
                                              DATE* dateNeap, double* dRangeNeapMetres) noexcept override;

    // Null until a Load succeeds.
    const CPortHarmonicPredictor* GetPredictor() const noexcept { return m_predictor.get(); }

private:
    // A distance of the predictor with its result code; 0 unless the code is Result_Success.
    template <class Getter>
    HRESULT Level(Getter getter, double* height_metres, ::tagResultCode* result) noexcept;
    HRESULT Events(DATE dateUTC, double duration_days, VARIANT* times, VARIANT* heights,
                   VARIANT* flags) noexcept;

    std::unique_ptr<CPortHarmonicPredictor> m_predictor;
};
} // namespace tide
