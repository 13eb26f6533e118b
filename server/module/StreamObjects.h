#pragma once
// What the stream coclasses share: two interface generations served by one set of method bodies, IDispatch
// from the newer, ISupportErrorInfo for the first generation. The coclasses are in module/StreamHarmonic.h
// and module/StreamNonHarmonic.h; the area collection (Areas) is in module/Areas.h.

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
};
} // namespace tide
