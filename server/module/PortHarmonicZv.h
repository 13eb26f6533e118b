#pragma once
// The coclass PortHarmonicZv: one station of the Zv harmonic method (record type 17) behind the port
// interfaces and IReferencePort. Its heights come from the Zv constituent table and its high and low
// waters from the table stored in the record; otherwise it answers as the harmonic port does. It gives no
// reference levels, so a secondary port cannot be worked from it by the levels.

#include "engine/PortHarmonicZvPredictor.h"
#include "module/PortObjects.h"

#include <memory>

namespace tide
{
class CPortHarmonicZv : public CPortObject<IPortHarmonic3, IPortHarmonic2, IPortHarmonic, IReferencePort>
{
public:
    CPortHarmonicZv();
    ~CPortHarmonicZv();

    HRESULT Load(short nDAV, short nArea, BSTR bstrEncryptedPortData, BSTR bstrPortNumber) noexcept override;

    HRESULT PredictedHeight(DATE dateUTC, double* height_metres, ::tagResultCode* result) noexcept override;
    HRESULT PredictedHWLW(DATE dateUTC, double duration_days, VARIANT* times_days, VARIANT* heights_metres,
                          VARIANT* flags) noexcept override;
    HRESULT get_ZoneTime(double* offset_days) noexcept override;
    HRESULT HighestHW(double* height_metres, ::tagResultCode* result) noexcept override;
    HRESULT LowestHW(double* height_metres, ::tagResultCode* result) noexcept override;
    HRESULT HighestLW(double* height_metres, ::tagResultCode* result) noexcept override;
    HRESULT LowestLW(double* height_metres, ::tagResultCode* result) noexcept override;
    // 1 once a station is loaded, whatever its record says.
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
    // E_NOTIMPL always: a Zv station has no set of reference levels.
    HRESULT ReferenceInformation(ReferenceInformationStruct* pData) noexcept override;
    HRESULT ReferenceHeight(DATE dateUTC, double* pHeightInMetres) noexcept override;
    HRESULT ReferenceHWLW(DATE dateUTC, double duration_days, VARIANT* times, VARIANT* heights,
                          VARIANT* flags) noexcept override;
    HRESULT ApproxTimeOfNearestSpringAndNeap2(DATE date, DATE* dateSpring, double* dRangeSpringMetres,
                                              DATE* dateNeap, double* dRangeNeapMetres) noexcept override;

    // Null until a Load succeeds.
    const CPortHarmonicZvPredictor* GetPredictor() const noexcept { return m_predictor.get(); }

private:
    // A distance of the predictor with its result code; 0 unless the code is Result_Success.
    template <class Getter>
    HRESULT Level(Getter getter, double* height_metres, ::tagResultCode* result) noexcept;
    HRESULT Events(DATE dateUTC, double duration_days, VARIANT* times, VARIANT* heights,
                   VARIANT* flags) noexcept;

    std::unique_ptr<CPortHarmonicZvPredictor> m_predictor;
};
} // namespace tide
