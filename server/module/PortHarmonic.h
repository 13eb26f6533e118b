#pragma once
// The coclass PortHarmonic: one harmonic tide station behind the port interfaces and, for the secondary
// ports and tidal diamonds of the server, behind IReferencePort. Load builds the station's harmonic
// predictor; the other methods are the shared ones of CPortHarmonicBase, but for the tide type and the
// reference levels, which come from the record.

#include "engine/PortHarmonicPredictor.h"
#include "module/PortHarmonicBase.h"

namespace tide
{
class CPortHarmonic : public CPortHarmonicBase<CPortHarmonicPredictor, CLSID_PortHarmonic>
{
public:
    CPortHarmonic();
    ~CPortHarmonic();

    HRESULT Load(short nDAV, short nArea, BSTR bstrEncryptedPortData, BSTR bstrPortNumber) noexcept override;

    // The record's tide type once loaded.
    HRESULT get_TideType(int* TideType) noexcept override;
    // S_FALSE until loaded or when the record gives no complete set of levels.
    HRESULT ReferenceInformation(ReferenceInformationStruct* pData) noexcept override;
};
} // namespace tide
