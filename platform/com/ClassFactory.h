#pragma once
// The class object of one coclass, as a server hands it out from DllGetClassObject. The server keeps one
// cached reference; every further reference (a client holding the factory) and every LockServer(TRUE)
// holds a lock on the server library, so DllCanUnloadNow says no while they last.

#include "com/Interfaces.h"

#include <atomic>

namespace com
{
// The lock count of a server library.
class IModuleLock
{
public:
    virtual LONG Lock() = 0;
    virtual LONG Unlock() = 0;

protected:
    ~IModuleLock() = default;
};

using CreatorFn = HRESULT (*)(IUnknown* outer, REFIID iid, void** ppv);

class CClassFactory final : public IClassFactory
{
public:
    CClassFactory(CreatorFn create, IModuleLock& module) : m_create(create), m_module(module) {}

    HRESULT QueryInterface(REFIID iid, void** ppv) noexcept override;
    ULONG AddRef() noexcept override;
    ULONG Release() noexcept override;
    // E_POINTER for a null ppv; CLASS_E_NOAGGREGATION for an outer object asking for anything but
    // IUnknown; otherwise the creator's result.
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** ppv) noexcept override;
    HRESULT LockServer(BOOL lock) noexcept override;

private:
    CreatorFn m_create;
    IModuleLock& m_module;
    std::atomic<ULONG> m_refs{0};
};
} // namespace com
