#pragma once
// The server module: the lock count that DllCanUnloadNow reads, the object map with its cached class
// objects, and self-registration of the classes and the type library.

#include "com/ClassFactory.h"
#include "com/Guid.h"
#include "com/Registrar.h"

#include <QString>

#include <array>
#include <atomic>
#include <mutex>
#include <span>

namespace tide
{
// One creatable class of the server.
struct SObjectMapEntry
{
    const com::CLSID* clsid;
    com::CreatorFn create;
    const char16_t* threadingModel;
};

class CKespModule final : public com::IModuleLock
{
public:
    CKespModule() = default;
    CKespModule(const CKespModule&) = delete;
    CKespModule& operator=(const CKespModule&) = delete;
    // Lets the cached class objects go.
    ~CKespModule();

    LONG Lock() noexcept override;
    LONG Unlock() noexcept override;
    LONG GetLockCount() const noexcept;

    // S_OK when no object, locked class object or held class object keeps the library in use.
    HRESULT CanUnloadNow() const noexcept;
    // The class object of the map entry for clsid, made on the first request and cached.
    HRESULT GetClassObject(com::REFCLSID clsid, com::REFIID iid, void** ppv) noexcept;

    // Registration for the rest of the process goes to the current user's classes.
    void SetPerUserRegistration(bool perUser) noexcept { m_perUser = perUser; }
    bool IsPerUserRegistration() const noexcept { return m_perUser; }
    // Every class of the map in order, then the type library; stops at the first failure. All of it
    // reaches the hive in one replacement, flushed to the disk before the call returns.
    HRESULT RegisterServer() noexcept;
    // Every class of the map in order, then the type library; stops at the first failure. Written as
    // registering is.
    HRESULT UnregisterServer() noexcept;

    static std::span<const SObjectMapEntry> ObjectMap();
    static const com::STypeLibRegistration& TypeLibrary();

private:
    static constexpr std::size_t kMaxClasses = 8;

    std::atomic<LONG> m_locks{0};
    std::mutex m_classObjectMutex;
    std::array<std::atomic<com::IClassFactory*>, kMaxClasses> m_classObjects{};
    std::atomic<bool> m_perUser{false};
};

// The one module object of the library.
CKespModule& Module();
} // namespace tide
