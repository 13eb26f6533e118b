#pragma once
// The port coclasses: harmonic (PortHarmonic), Zv harmonic (PortHarmonicZv) and secondary
// (PortNonHarmonic). They share one shape: three interface generations served by one set of method
// bodies, IDispatch from the newest, ISupportErrorInfo for the first generation, and a hidden reference
// interface. The port methods stay pure here so that each port class must implement every one.

#include "api/ZvkespLib.h"
#include "module/ServerObject.h"

namespace tide
{
template <class I3, class I2, class I1, class IRef> class CPortObject : public CServerObject<I3, I2, I1, IRef>
{
public:
    com::IUnknown* FindInterface(com::REFIID iid) noexcept
    {
        if (iid == com::IUnknown::iid || iid == I3::iid || iid == IPort3::iid || iid == com::IDispatch::iid)
            return static_cast<I3*>(this);
        if (iid == I2::iid || iid == IPort2::iid)
            return static_cast<I2*>(this);
        if (iid == I1::iid || iid == IPort::iid)
            return static_cast<I1*>(this);
        if (iid == com::ISupportErrorInfo::iid)
            return static_cast<com::ISupportErrorInfo*>(this);
        if (iid == IRef::iid)
            return static_cast<IRef*>(this);
        return nullptr;
    }

    HRESULT InterfaceSupportsErrorInfo(com::REFIID iid) noexcept override
    {
        return iid == I1::iid || iid == IPort::iid ? S_OK : S_FALSE;
    }
};
} // namespace tide
