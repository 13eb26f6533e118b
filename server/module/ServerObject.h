#pragma once
// What every COM object of the server shares: its reference count, the module lock it holds for its
// lifetime (so DllCanUnloadNow says no while it lives), ISupportErrorInfo, and the dispatch side of its
// dual interfaces, which all its interfaces share.

#include "com/Automation.h"
#include "com/ObjectRoot.h"
#include "module/KespModule.h"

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

    // Late binding is not offered: no type information is served and calls go through the interfaces'
    // tables, which is how the program calls.
    HRESULT GetTypeInfoCount(UINT* pctinfo) noexcept override
    {
        if (!pctinfo)
            return E_POINTER;
        *pctinfo = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, com::ITypeInfo** ppTInfo) noexcept override
    {
        if (ppTInfo)
            *ppTInfo = nullptr;
        return DISP_E_BADINDEX;
    }
    HRESULT GetIDsOfNames(com::REFIID, com::LPOLESTR*, UINT, LCID, com::DISPID*) noexcept override
    {
        return E_NOTIMPL;
    }
    HRESULT Invoke(com::DISPID, com::REFIID, LCID, WORD, com::DISPPARAMS*, com::VARIANT*, com::EXCEPINFO*,
                   UINT*) noexcept override
    {
        return E_NOTIMPL;
    }
};
} // namespace tide
