#pragma once
// Owning interface pointers. CComPtr never throws and is what server code and careful clients use;
// CComSmartPtr is the client's pointer that throws CComError when creation, a query or a call through a
// null pointer fails.

#include "com/Activation.h"
#include "com/ErrorInfo.h"
#include "com/Interfaces.h"

#include <cstddef>
#include <utility>

namespace com
{
template <class T> class CComPtr
{
public:
    CComPtr() noexcept = default;
    CComPtr(std::nullptr_t) noexcept {}
    CComPtr(T* p) noexcept : p(p)
    {
        if (p)
            p->AddRef();
    }
    CComPtr(const CComPtr& other) noexcept : CComPtr(other.p) {}
    CComPtr(CComPtr&& other) noexcept : p(std::exchange(other.p, nullptr)) {}
    ~CComPtr() { Release(); }

    CComPtr& operator=(const CComPtr& other) noexcept
    {
        CComPtr(other).Swap(*this);
        return *this;
    }
    CComPtr& operator=(CComPtr&& other) noexcept
    {
        CComPtr(std::move(other)).Swap(*this);
        return *this;
    }
    CComPtr& operator=(T* other) noexcept
    {
        CComPtr(other).Swap(*this);
        return *this;
    }

    T* operator->() const noexcept { return p; }
    operator T*() const noexcept { return p; }
    // For out-parameters: whatever was held is released first.
    T** operator&() noexcept
    {
        Release();
        return &p;
    }

    void Release() noexcept
    {
        if (T* old = std::exchange(p, nullptr))
            old->Release();
    }
    // Takes over a reference the caller owns.
    void Attach(T* other) noexcept
    {
        Release();
        p = other;
    }
    // Hands the reference to the caller.
    T* Detach() noexcept { return std::exchange(p, nullptr); }
    void Swap(CComPtr& other) noexcept { std::swap(p, other.p); }

    template <class Q> HRESULT QueryInterface(Q** pp) const noexcept
    {
        if (!pp)
            return E_POINTER;
        *pp = nullptr;
        if (!p)
            return E_POINTER;
        return p->QueryInterface(IidOf<Q>(), reinterpret_cast<void**>(pp));
    }

    HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer = nullptr, DWORD context = CLSCTX_ALL) noexcept
    {
        Release();
        return com::CoCreateInstance(clsid, outer, context, IidOf<T>(), reinterpret_cast<void**>(&p));
    }

    T* p = nullptr;
};

template <class T> class CComSmartPtr
{
public:
    CComSmartPtr() noexcept = default;
    CComSmartPtr(std::nullptr_t) noexcept {}
    // addRef false takes over the caller's reference.
    CComSmartPtr(T* p, bool addRef = true) noexcept : m_p(p)
    {
        if (m_p && addRef)
            m_p->AddRef();
    }
    CComSmartPtr(const CComSmartPtr& other) noexcept : CComSmartPtr(other.m_p) {}
    CComSmartPtr(CComSmartPtr&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    // Queries another pointer for T: null when the object lacks T, CComError for any other failure.
    template <class Q> CComSmartPtr(const CComSmartPtr<Q>& other) { QueryFrom(other.GetInterfacePtr()); }
    template <class Q> CComSmartPtr(const CComPtr<Q>& other) { QueryFrom(other.p); }
    // Creates an object of the class and asks it for T; throws unless that worked or the object only
    // lacks T (then the pointer stays null).
    explicit CComSmartPtr(REFCLSID clsid, IUnknown* outer = nullptr, DWORD context = CLSCTX_ALL)
    {
        const HRESULT hr = CreateInstance(clsid, outer, context);
        if (FAILED(hr) && hr != E_NOINTERFACE)
            IssueError(hr);
    }
    ~CComSmartPtr() { Reset(); }

    CComSmartPtr& operator=(const CComSmartPtr& other) noexcept
    {
        CComSmartPtr(other).Swap(*this);
        return *this;
    }
    CComSmartPtr& operator=(CComSmartPtr&& other) noexcept
    {
        CComSmartPtr(std::move(other)).Swap(*this);
        return *this;
    }
    CComSmartPtr& operator=(T* other) noexcept
    {
        CComSmartPtr(other).Swap(*this);
        return *this;
    }

    HRESULT CreateInstance(REFCLSID clsid, IUnknown* outer = nullptr, DWORD context = CLSCTX_ALL) noexcept
    {
        Reset();
        return com::CoCreateInstance(clsid, outer, context, IidOf<T>(), reinterpret_cast<void**>(&m_p));
    }

    template <class Q> HRESULT QueryInterface(REFIID iid, Q** pp) const noexcept
    {
        if (!pp)
            return E_POINTER;
        *pp = nullptr;
        if (!m_p)
            return E_POINTER;
        return m_p->QueryInterface(iid, reinterpret_cast<void**>(pp));
    }

    // A call through a null pointer throws CComError(E_POINTER).
    T* operator->() const
    {
        if (!m_p)
            IssueError(E_POINTER);
        return m_p;
    }
    T& operator*() const { return *operator->(); }
    T* GetInterfacePtr() const noexcept { return m_p; }
    explicit operator bool() const noexcept { return m_p != nullptr; }
    operator T*() const noexcept { return m_p; }
    T** operator&() noexcept
    {
        Reset();
        return &m_p;
    }

    // Releases the reference; throws CComError(E_POINTER) when there is none.
    void Release()
    {
        if (!m_p)
            IssueError(E_POINTER);
        Reset();
    }
    void Attach(T* p, bool addRef = false) noexcept { CComSmartPtr(p, addRef).Swap(*this); }
    T* Detach() noexcept { return std::exchange(m_p, nullptr); }
    void Swap(CComSmartPtr& other) noexcept { std::swap(m_p, other.m_p); }

private:
    void Reset() noexcept
    {
        if (T* old = std::exchange(m_p, nullptr))
            old->Release();
    }
    void QueryFrom(IUnknown* source)
    {
        if (!source)
            return;
        const HRESULT hr = source->QueryInterface(IidOf<T>(), reinterpret_cast<void**>(&m_p));
        if (FAILED(hr))
        {
            m_p = nullptr;
            if (hr != E_NOINTERFACE)
                IssueError(hr);
        }
    }

    T* m_p = nullptr;
};
} // namespace com
