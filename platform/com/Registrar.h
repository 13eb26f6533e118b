#pragma once
// Self-registration of an in-process server: class keys and type-library keys, written for all users
// (through HKEY_CLASSES_ROOT) or for the current user (HKEY_CURRENT_USER\Software\Classes).
//
// A class key is written as
//     CLSID                       kept on removal
//       {clsid}                   replaced whole on registration, removed whole on unregistration
//         InprocServer32          (default) = the module path, ThreadingModel = the model
// and a type library as
//     TypeLib\{libid}\<major>.<minor>      (default) = the library's help string
//         FLAGS = "0"; <lcid in hex>\win32 = the module path; HELPDIR = the module's folder
//     Interface\{iid}                      (default) = the interface name, for each interface given
//         ProxyStubClsid and ProxyStubClsid32 = the automation marshaller; TypeLib = {libid}, Version
// Registry failures come back as HRESULT_FROM_WIN32 of the registry's code for class keys (so a denied
// write is E_ACCESSDENIED) and as TYPE_E_REGISTRYACCESS for type-library keys. Keys that are already
// gone are no failure when removing.
//
// A registrar writes through keys it holds open until Flush or its end, so that everything it writes
// reaches the hive file in one replacement.

#include "com/Guid.h"
#include "registry/Registry.h"
#include "win/Types.h"

#include <QString>

#include <map>
#include <span>

namespace com
{
struct STypeLibInterface
{
    IID iid;
    const char16_t* name;
};

struct STypeLibRegistration
{
    GUID libid;
    WORD majorVersion;
    WORD minorVersion;
    LCID lcid;
    const char16_t* helpString;
    std::span<const STypeLibInterface> interfaces;
};

class CRegistrar
{
public:
    explicit CRegistrar(bool perUser) : m_perUser(perUser) {}
    // Closes the keys, which writes what is still open to the file (unflushed).
    ~CRegistrar();
    CRegistrar(const CRegistrar&) = delete;
    CRegistrar& operator=(const CRegistrar&) = delete;

    HRESULT RegisterClass(REFCLSID clsid, const QString& modulePath, const QString& threadingModel) const;
    HRESULT UnregisterClass(REFCLSID clsid) const;
    HRESULT RegisterTypeLib(const STypeLibRegistration& library, const QString& modulePath) const;
    HRESULT UnregisterTypeLib(const STypeLibRegistration& library) const;

    // Puts everything written so far into the hive file and on the disk; HRESULT_FROM_WIN32 of the
    // registry's code when that fails.
    HRESULT Flush() const;

private:
    DWORD TopKey(const QString& subKey, bool create, reg::HKEY* top, QString* below) const;
    DWORD CreateKey(const QString& subKey, reg::HKEY* key) const;
    DWORD OpenKey(const QString& subKey, DWORD access, reg::HKEY* key) const;
    DWORD SetDefault(const QString& subKey, const QString& value) const;
    DWORD DeleteTree(const QString& subKey) const;
    DWORD DeleteKey(const QString& subKey) const;

    bool m_perUser;
    // Per user, the open "Software\Classes" key the class keys are opened from; null until the first.
    mutable reg::HKEY m_base = nullptr;
    // The open class keys of the first level ("CLSID", "TypeLib", "Interface") by name.
    mutable std::map<QString, reg::HKEY> m_tops;
};
} // namespace com
