#include "module/PortHarmonicZv.h"

#include "module/KespApp.h"

namespace tide
{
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

HRESULT CPortHarmonicZv::get_TideType(int* TideType) noexcept
{
    if (!TideType)
        return E_POINTER;
    // The program reads 1 as a harmonic port's own tides; the record's tide type is not asked.
    *TideType = m_predictor ? 1 : 0;
    return S_OK;
}

HRESULT CPortHarmonicZv::ReferenceInformation(ReferenceInformationStruct*) noexcept
{
    // The stored tables carry no mean high and low water levels to refer a secondary port to.
    return E_NOTIMPL;
}
} // namespace tide
