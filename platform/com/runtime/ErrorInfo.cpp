// The per-thread error object, which a server library sets and its client reads.
#include "com/runtime/RuntimeShared.h"

#include <atomic>
#include <new>
#include <string>

namespace com
{
namespace
{
using namespace runtime;

// One object behind two interfaces: the creator fills it through ICreateErrorInfo, the reader
// queries IErrorInfo. The count starts at 0, so whoever creates it must call AddRef before handing
// it out.
class CErrorInfo final : public IErrorInfo, public ICreateErrorInfo
{
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        // IUnknown is answered with the IErrorInfo pointer whichever interface is asked, because
        // COM identifies an object by that pointer.
        if (riid == IUnknown::iid || riid == IErrorInfo::iid)
            *ppv = static_cast<IErrorInfo*>(this);
        else if (riid == ICreateErrorInfo::iid)
            *ppv = static_cast<ICreateErrorInfo*>(this);
        else
        {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        // The count is kept in a local because m_refs is gone after the delete.
        const ULONG n = --m_refs;
        if (n == 0)
            delete this;
        return n;
    }

    HRESULT GetGUID(GUID* pGUID) override
    {
        if (!pGUID)
            return E_INVALIDARG;
        *pGUID = m_guid;
        return S_OK;
    }
    HRESULT GetSource(BSTR* out) override { return Give(m_source, out); }
    HRESULT GetDescription(BSTR* out) override { return Give(m_description, out); }
    HRESULT GetHelpFile(BSTR* out) override { return Give(m_helpFile, out); }
    HRESULT GetHelpContext(DWORD* out) override
    {
        if (!out)
            return E_INVALIDARG;
        *out = m_helpContext;
        return S_OK;
    }

    HRESULT SetGUID(REFGUID guid) override
    {
        m_guid = guid;
        return S_OK;
    }
    HRESULT SetSource(LPOLESTR text) override { return Take(text, m_source); }
    HRESULT SetDescription(LPOLESTR text) override { return Take(text, m_description); }
    HRESULT SetHelpFile(LPOLESTR text) override { return Take(text, m_helpFile); }
    HRESULT SetHelpContext(DWORD context) override
    {
        m_helpContext = context;
        return S_OK;
    }

private:
    // Hands out a new string that the caller frees. An empty field still gives a non-null BSTR, so
    // null means that memory ran out.
    static HRESULT Give(const std::u16string& text, BSTR* out)
    {
        if (!out)
            return E_INVALIDARG;
        *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        return *out ? S_OK : E_OUTOFMEMORY;
    }
    // Null clears the field. The exception is turned into a result code here so that it does not
    // cross the interface.
    static HRESULT Take(LPOLESTR text, std::u16string& field)
    {
        try
        {
            field = text ? std::u16string(text) : std::u16string();
            return S_OK;
        }
        catch (const std::bad_alloc&)
        {
            return E_OUTOFMEMORY;
        }
    }

    std::atomic<ULONG> m_refs{0};
    GUID m_guid;
    std::u16string m_source;
    std::u16string m_description;
    std::u16string m_helpFile;
    DWORD m_helpContext = 0;
};

// Owns one reference to the thread's pending error and drops it when the thread ends.
struct SErrorSlot
{
    IErrorInfo* info = nullptr;
    ~SErrorSlot()
    {
        if (info)
            info->Release();
    }
};
thread_local SErrorSlot t_error;
} // namespace

HRESULT SetErrorInfo(ULONG, IErrorInfo* perrinfo)
{
    // AddRef comes before the old object's Release, so setting the object already stored cannot
    // destroy it. Null just clears the slot.
    if (perrinfo)
        perrinfo->AddRef();
    IErrorInfo* old = t_error.info;
    t_error.info = perrinfo;
    if (old)
        old->Release();
    return S_OK;
}

HRESULT GetErrorInfo(ULONG, IErrorInfo** pperrinfo)
{
    if (!pperrinfo)
        return E_INVALIDARG;
    *pperrinfo = t_error.info;
    // The slot's reference passes to the caller, so neither AddRef nor Release is called. A second
    // call in a row gets null and S_FALSE.
    t_error.info = nullptr;
    return *pperrinfo ? S_OK : S_FALSE;
}

HRESULT CreateErrorInfo(ICreateErrorInfo** pperrinfo)
{
    if (!pperrinfo)
        return E_INVALIDARG;
    auto* info = new (std::nothrow) CErrorInfo();
    *pperrinfo = info;
    if (!info)
        return E_OUTOFMEMORY;
    // Raises the count from 0 to 1, the reference the caller must release.
    info->AddRef();
    return S_OK;
}
} // namespace com
