#pragma once
// The stream coclasses (StreamHarmonic, StreamNonHarmonic); the area collection (Areas) is in
// module/Areas.h. Their engines are not part of this build yet: every method answers E_NOTIMPL.

#include "api/ZvkespLib.h"
#include "module/Areas.h"
#include "module/ServerObject.h"

namespace tide
{
template <class I2, class I1> class CStreamObject : public CServerObject<I2, I1>
{
public:
    com::IUnknown* FindInterface(com::REFIID iid) noexcept
    {
        if (iid == com::IUnknown::iid || iid == I2::iid || iid == ITidalStream2::iid ||
            iid == com::IDispatch::iid)
            return static_cast<I2*>(this);
        if (iid == I1::iid || iid == ITidalStream::iid)
            return static_cast<I1*>(this);
        if (iid == com::ISupportErrorInfo::iid)
            return static_cast<com::ISupportErrorInfo*>(this);
        return nullptr;
    }

    HRESULT InterfaceSupportsErrorInfo(com::REFIID iid) noexcept override
    {
        return iid == I1::iid || iid == ITidalStream::iid ? S_OK : S_FALSE;
    }

    HRESULT PredictedVelocity(DATE, double*, double*, ::tagResultCode*) noexcept override { return E_NOTIMPL; }
    HRESULT PredictedMaxEbbFlood(DATE, double, VARIANT*, VARIANT*, VARIANT*) noexcept override
    {
        return E_NOTIMPL;
    }
    HRESULT PredictedSlackWater(DATE, double, VARIANT*) noexcept override { return E_NOTIMPL; }
    HRESULT get_ZoneTime(double*) noexcept override { return E_NOTIMPL; }
    HRESULT get_DaysToSprings(double*) noexcept override { return E_NOTIMPL; }
};

class CStreamHarmonic : public CStreamObject<IStreamHarmonic2, IStreamHarmonic>
{
public:
    HRESULT Load(short, short, BSTR, BSTR) noexcept override { return E_NOTIMPL; }
};

class CStreamNonHarmonic : public CStreamObject<IStreamNonHarmonic2, IStreamNonHarmonic>
{
public:
    HRESULT TidalDiamondData(VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT_BOOL*) noexcept override
    {
        return E_NOTIMPL;
    }
    HRESULT Load(short, short, BSTR, BSTR, IPortHarmonic*) noexcept override { return E_NOTIMPL; }
    HRESULT Load_NonHarmonic(short, short, BSTR, BSTR, IPortNonHarmonic*) noexcept override
    {
        return E_NOTIMPL;
    }
};
} // namespace tide
