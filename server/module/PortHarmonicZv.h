#pragma once
// The coclass PortHarmonicZv: one station of the Zv harmonic method (record type 17) behind the port
// interfaces and IReferencePort. Its heights come from the Zv constituent table and its high and low
// waters from the table stored in the record; otherwise it answers as the harmonic port does, through the
// shared methods of CPortHarmonicBase. It gives no reference levels, so a secondary port cannot be worked
// from it by the levels.

#include "engine/PortHarmonicZvPredictor.h"
#include "module/PortHarmonicBase.h"

namespace tide
{
class CPortHarmonicZv : public CPortHarmonicBase<CPortHarmonicZvPredictor, CLSID_PortHarmonicZv>
{
public:
    CPortHarmonicZv();
    ~CPortHarmonicZv();

    HRESULT Load(short nDAV, short nArea, BSTR bstrEncryptedPortData, BSTR bstrPortNumber) noexcept override;

    // 1 once a station is loaded, whatever its record says.
    HRESULT get_TideType(int* TideType) noexcept override;
    // E_NOTIMPL always: a Zv station has no set of reference levels.
    HRESULT ReferenceInformation(ReferenceInformationStruct* pData) noexcept override;
};
} // namespace tide
