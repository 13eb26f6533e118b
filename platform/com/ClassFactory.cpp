/*
 * Counts references to a class factory and turns them into a lock on its module: the first
 * reference is free, and the module stays locked while a second or further one exists. LockServer
 * adds locks independent of that count.
 */
#include "com/ClassFactory.h"

namespace com
{
HRESULT CClassFactory::QueryInterface(REFIID iid, void** ppv) noexcept
{
    if (!ppv)
        return E_POINTER;
    if (iid == IUnknown::iid || iid == IClassFactory::iid)
    {
        *ppv = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG CClassFactory::AddRef() noexcept
{
    const ULONG n = ++m_refs;
    // Only the step from 1 to 2 locks; a third reference adds nothing.
    if (n == 2)
        m_module.Lock();
    return n;
}

ULONG CClassFactory::Release() noexcept
{
    // Mirrors AddRef: 2 to 1 unlocks, 1 to 0 deletes.
    const ULONG n = --m_refs;
    if (n == 0)
        delete this;
    else if (n == 1)
        m_module.Unlock();
    return n;
}

HRESULT CClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** ppv) noexcept
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (outer && iid != IUnknown::iid)
        return CLASS_E_NOAGGREGATION;
    return m_create(outer, iid, ppv);
}

HRESULT CClassFactory::LockServer(BOOL lock) noexcept
{
    if (lock)
        m_module.Lock();
    else
        m_module.Unlock();
    return S_OK;
}
} // namespace com
