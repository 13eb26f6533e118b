#pragma once
// The plumbing of a server's COM objects. An implementation class derives from CComObjectRoot and its
// interfaces and provides
//     IUnknown* FindInterface(REFIID iid) noexcept;
// which answers the interface pointer for iid (the same IUnknown identity for IUnknown::iid) or null,
// without adding a reference. CComObject<T> is the plain object, CComAggObject<T> the form that lives
// inside an outer object (aggregation): its own IUnknown is the inner, non-delegating one, and every
// other interface delegates its IUnknown methods to the outer object. CreateObject<T> makes either form.
//
// Reference counts change atomically. No exception leaves these functions: running out of memory gives
// E_OUTOFMEMORY.

#include "com/Interfaces.h"

#include <atomic>
#include <new>

namespace com
{
class CComObjectRoot
{
public:
    // Runs once the object has its first (temporary) reference; a failure destroys the object.
    HRESULT FinalConstruct() { return S_OK; }

protected:
    ULONG InternalAddRef() noexcept { return ++m_refs; }
    ULONG InternalRelease() noexcept { return --m_refs; }

private:
    std::atomic<ULONG> m_refs{0};

    template <class T> friend class CComObject;
    template <class T> friend class CComAggObject;
};

template <class T> class CComObject final : public T
{
public:
    HRESULT QueryInterface(REFIID iid, void** ppv) noexcept override
    {
        if (!ppv)
            return E_POINTER;
        IUnknown* p = this->FindInterface(iid);
        *ppv = p;
        if (!p)
            return E_NOINTERFACE;
        p->AddRef();
        return S_OK;
    }
    ULONG AddRef() noexcept override { return this->InternalAddRef(); }
    ULONG Release() noexcept override
    {
        const ULONG n = this->InternalRelease();
        if (n == 0)
            delete this;
        return n;
    }

    // A new object with one reference, FinalConstruct done; null with the failure in *hr.
    static CComObject* Create(HRESULT* hr) noexcept
    {
        CComObject* object = nullptr;
        try
        {
            object = new (std::nothrow) CComObject();
        }
        catch (const std::bad_alloc&)
        {
            object = nullptr;
        }
        catch (...)
        {
            *hr = E_UNEXPECTED;
            return nullptr;
        }
        if (!object)
        {
            *hr = E_OUTOFMEMORY;
            return nullptr;
        }
        object->AddRef();
        *hr = object->FinalConstruct();
        if (FAILED(*hr))
        {
            object->Release();
            return nullptr;
        }
        return object;
    }
};

template <class T> class CComAggObject final : public IUnknown
{
public:
    explicit CComAggObject(IUnknown* outer) : m_contained(outer) {}

    HRESULT QueryInterface(REFIID iid, void** ppv) noexcept override
    {
        if (!ppv)
            return E_POINTER;
        if (iid == IUnknown::iid)
        {
            *ppv = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        IUnknown* p = m_contained.FindInterface(iid);
        *ppv = p;
        if (!p)
            return E_NOINTERFACE;
        p->AddRef(); // the outer object's count
        return S_OK;
    }
    ULONG AddRef() noexcept override { return ++m_refs; }
    ULONG Release() noexcept override
    {
        const ULONG n = --m_refs;
        if (n == 0)
            delete this;
        return n;
    }

    HRESULT FinalConstruct() { return m_contained.FinalConstruct(); }

private:
    class CContained final : public T
    {
    public:
        explicit CContained(IUnknown* outer) : m_outer(outer) {}
        HRESULT QueryInterface(REFIID iid, void** ppv) noexcept override
        {
            return m_outer->QueryInterface(iid, ppv);
        }
        ULONG AddRef() noexcept override { return m_outer->AddRef(); }
        ULONG Release() noexcept override { return m_outer->Release(); }

    private:
        IUnknown* m_outer; // not counted: the outer object owns us
    };

    CContained m_contained;
    std::atomic<ULONG> m_refs{0};
};

// A class object's creator: the plain object without an outer object, the aggregatable form (asked for
// IUnknown only) with one. The new object is handed out with the one reference of its query.
template <class T> HRESULT CreateObject(IUnknown* outer, REFIID iid, void** ppv) noexcept
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (outer && iid != IUnknown::iid)
        return CLASS_E_NOAGGREGATION;
    if (!outer)
    {
        HRESULT hr = S_OK;
        CComObject<T>* object = CComObject<T>::Create(&hr);
        if (!object)
            return hr;
        hr = object->QueryInterface(iid, ppv);
        object->Release();
        return hr;
    }
    CComAggObject<T>* object = nullptr;
    try
    {
        object = new (std::nothrow) CComAggObject<T>(outer);
    }
    catch (const std::bad_alloc&)
    {
        object = nullptr;
    }
    catch (...)
    {
        return E_UNEXPECTED;
    }
    if (!object)
        return E_OUTOFMEMORY;
    object->AddRef();
    HRESULT hr = object->FinalConstruct();
    if (SUCCEEDED(hr))
        hr = object->QueryInterface(iid, ppv);
    object->Release();
    return hr;
}
} // namespace com
