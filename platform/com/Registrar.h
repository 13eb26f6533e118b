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

#include "com/Guid.h"
#include "win/Types.h"

#include <QString>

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

    HRESULT RegisterClass(REFCLSID clsid, const QString& modulePath, const QString& threadingModel) const;
    HRESULT UnregisterClass(REFCLSID clsid) const;
    HRESULT RegisterTypeLib(const STypeLibRegistration& library, const QString& modulePath) const;
    HRESULT UnregisterTypeLib(const STypeLibRegistration& library) const;

private:
    bool m_perUser;
};
} // namespace com
