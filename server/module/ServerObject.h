#pragma once
// What every COM object of the server shares: its reference count, the module lock it holds for its
// lifetime (so DllCanUnloadNow says no while it lives), ISupportErrorInfo, and the dispatch side of its
// dual interfaces, which all its interfaces share.

#include "com/Automation.h"
#include "com/ComPtr.h"
#include "com/ObjectRoot.h"
#include "module/DispatchInfo.h"
#include "module/KespModule.h"

#include <tuple>

namespace tide
{
template <class... Interfaces>
class CServerObject : public com::CComObjectRoot, public com::ISupportErrorInfo, public Interfaces...
{
public:
    CServerObject() { Module().Lock(); }
    CServerObject(const CServerObject&) = delete;
    CServerObject& operator=(const CServerObject&) = delete;
    ~CServerObject() { Module().Unlock(); }

    // Late binding through the type information of the newest interface, which every generation's
    // IDispatch shares: the older generations' methods are a prefix of it.
    HRESULT GetTypeInfoCount(UINT* pctinfo) noexcept override
    {
        if (!pctinfo)
            return E_POINTER;
        *pctinfo = 1;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT index, LCID, com::ITypeInfo** ppTInfo) noexcept override
    {
        if (!ppTInfo)
            return E_POINTER;
        *ppTInfo = nullptr;
        return index == 0 ? GetDualTypeInfo(Newest::iid, ppTInfo) : DISP_E_BADINDEX;
    }
    HRESULT GetIDsOfNames(com::REFIID riid, com::LPOLESTR* names, UINT count, LCID,
                          com::DISPID* ids) noexcept override
    {
        if (riid != com::GUID_NULL)
            return DISP_E_UNKNOWNINTERFACE;
        com::CComPtr<com::ITypeInfo> info;
        const HRESULT hr = GetDualTypeInfo(Newest::iid, &info);
        return FAILED(hr) ? hr : com::DispGetIDsOfNames(info, names, count, ids);
    }
    HRESULT Invoke(com::DISPID member, com::REFIID riid, LCID, WORD flags, com::DISPPARAMS* params,
                   com::VARIANT* result, com::EXCEPINFO* excepInfo, UINT* argErr) noexcept override
    {
        if (riid != com::GUID_NULL)
            return DISP_E_UNKNOWNINTERFACE;
        com::CComPtr<com::ITypeInfo> info;
        const HRESULT hr = GetDualTypeInfo(Newest::iid, &info);
        return FAILED(hr) ? hr
                          : com::DispInvoke(static_cast<Newest*>(this), info, member, flags, params, result,
                                            excepInfo, argErr);
    }

private:
    using Newest = std::tuple_element_t<0, std::tuple<Interfaces...>>;
};
} // namespace tide
