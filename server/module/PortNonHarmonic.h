#pragma once
// The coclass PortNonHarmonic: one secondary tide station, loaded with its record and its reference port's
// harmonic object, behind the port interfaces and, for tidal diamonds, behind IReferencePort_NonHarmonic.
// Load builds the predictor that the record type asks for (constant differences for type 18, varying
// differences otherwise); every other method converts between COM types and the predictor's and answers
// neutral values (Result_NotInitialised, 0, VARIANT_FALSE, S_FALSE) until a station is loaded.

#include "engine/SecondaryPortPredictor.h"
#include "module/PortObjects.h"

#include <cstdint>
#include <memory>

namespace tide
{
class CPortNonHarmonic
    : public CPortObject<IPortNonHarmonic3, IPortNonHarmonic2, IPortNonHarmonic, IReferencePort_NonHarmonic>
{
public:
    CPortNonHarmonic();
    ~CPortNonHarmonic();

    HRESULT Load(short nDAV, short nArea, BSTR bstrEncryptedPortData, BSTR bstrPortNumber,
                 IPortHarmonic* pReferencePort) noexcept override;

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

    // How far the station's high and low waters rest on given data, for the object's own users (not
    // reachable through QueryInterface): time qualities 1 both differences given, 2 one, 0 none; height
    // qualities 1, 2, 3, 0 for both, only springs, only neaps, none. 0 without differences or station, 1
    // for constant differences.
    HRESULT HighWaterTimeQuality(std::int32_t* quality) noexcept;
    HRESULT LowWaterTimeQuality(std::int32_t* quality) noexcept;
    HRESULT HighWaterHeightQuality(std::int32_t* quality) noexcept;
    HRESULT LowWaterHeightQuality(std::int32_t* quality) noexcept;

private:
    // Exactly one of the two once a Load succeeded.
    struct SStation
    {
        std::unique_ptr<CPortNonHarmonicPredictor> main;
        std::unique_ptr<CPortConstantDifferencePredictor> constant;
    };
    using LevelGetter = tide::tagResultCode (CPortNonHarmonicPredictor::*)(pvc::CDistance&) const;

    HRESULT Level(LevelGetter getter, double* height_metres, ::tagResultCode* result) noexcept;
    HRESULT Quality(std::int32_t* quality, int state) noexcept;

    std::unique_ptr<SStation> m_station;
};
} // namespace tide
