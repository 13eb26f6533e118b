/*
 * Loads a harmonic port and answers the two questions that its shared base leaves open, the tide
 * type and the reference levels. Load gives LoadStation the inherited m_predictor together with a
 * factory that joins the record text to the application's harmonics. The other two methods read
 * that predictor and give neutral answers while it is null.
 */
#include "module/PortHarmonic.h"

#include "module/KespApp.h"

#include <array>

namespace tide
{
CPortHarmonic::CPortHarmonic() = default;
CPortHarmonic::~CPortHarmonic() = default;

HRESULT CPortHarmonic::Load(short nDAV, short nArea, BSTR bstrEncryptedPortData, BSTR bstrPortNumber) noexcept
{
    return LoadStation(m_predictor, CLSID_PortHarmonic, IPortHarmonic::iid, u"port", nDAV, nArea,
                       bstrEncryptedPortData, bstrPortNumber,
                       [](const char* text)
                       { return std::make_unique<CPortHarmonicPredictor>(text, App().GetHarmonics()); });
}

HRESULT CPortHarmonic::get_TideType(int* TideType) noexcept
{
    if (!TideType)
        return E_POINTER;
    *TideType = m_predictor ? m_predictor->GetTideType() : 0;
    return S_OK;
}

HRESULT CPortHarmonic::ReferenceInformation(ReferenceInformationStruct* pData) noexcept
{
    if (!pData)
        return E_POINTER;
    if (!m_predictor)
        return S_FALSE;
    // The levels go into locals first, so a record without a full set returns S_FALSE and leaves
    // pData exactly as the caller passed it.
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
} // namespace tide
