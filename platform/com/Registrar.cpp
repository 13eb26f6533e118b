#include "com/Registrar.h"

#include "registry/Registry.h"

#include <QFileInfo>

namespace com
{
namespace
{
constexpr GUID kAutomationMarshaller = MakeGuid("{00020424-0000-0000-c000-000000000046}");

// A key below the classes root of the chosen scope, closed when done.
class CKey
{
public:
    CKey() = default;
    CKey(const CKey&) = delete;
    CKey& operator=(const CKey&) = delete;
    ~CKey()
    {
        if (m_key)
            reg::RegCloseKey(m_key);
    }
    reg::HKEY* Out() { return &m_key; }
    operator reg::HKEY() const { return m_key; }

private:
    reg::HKEY m_key = nullptr;
};

reg::HKEY RootOf(bool perUser)
{
    return perUser ? reg::HKEY_CURRENT_USER : reg::HKEY_CLASSES_ROOT;
}

QString PathOf(bool perUser, const QString& subKey)
{
    return perUser ? QStringLiteral("Software\\Classes\\") + subKey : subKey;
}

DWORD CreateKey(bool perUser, const QString& subKey, CKey& key)
{
    return reg::RegCreateKeyEx(RootOf(perUser), PathOf(perUser, subKey), reg::KEY_ALL_ACCESS, key.Out());
}

DWORD SetDefault(bool perUser, const QString& subKey, const QString& value)
{
    CKey key;
    DWORD result = CreateKey(perUser, subKey, key);
    if (result == ERROR_SUCCESS)
        result = reg::SetString(key, QString(), value);
    return result;
}

// Removes subKey with everything below it; a key that is not there is no failure.
DWORD DeleteTree(bool perUser, const QString& subKey)
{
    const DWORD result = reg::RegDeleteTree(RootOf(perUser), PathOf(perUser, subKey));
    return result == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : result;
}

HRESULT TypeLibFailure(DWORD)
{
    return TYPE_E_REGISTRYACCESS;
}

QString VersionText(const STypeLibRegistration& library)
{
    return QString::number(library.majorVersion, 16) + u'.' + QString::number(library.minorVersion, 16);
}
} // namespace

HRESULT CRegistrar::RegisterClass(REFCLSID clsid, const QString& modulePath,
                                  const QString& threadingModel) const
{
    const QString clsidKey = QStringLiteral("CLSID\\") + FormatGuid(clsid);
    // The class key is replaced whole, so nothing of an older registration survives.
    DWORD result = DeleteTree(m_perUser, clsidKey);
    CKey server;
    if (result == ERROR_SUCCESS)
        result = CreateKey(m_perUser, clsidKey + QStringLiteral("\\InprocServer32"), server);
    if (result == ERROR_SUCCESS)
        result = reg::SetString(server, QString(), modulePath);
    if (result == ERROR_SUCCESS)
        result = reg::SetString(server, QStringLiteral("ThreadingModel"), threadingModel);
    return HRESULT_FROM_WIN32(result);
}

HRESULT CRegistrar::UnregisterClass(REFCLSID clsid) const
{
    return HRESULT_FROM_WIN32(DeleteTree(m_perUser, QStringLiteral("CLSID\\") + FormatGuid(clsid)));
}

HRESULT CRegistrar::RegisterTypeLib(const STypeLibRegistration& library, const QString& modulePath) const
{
    const QString libid = FormatGuid(library.libid);
    const QString versionKey = QStringLiteral("TypeLib\\") + libid + u'\\' + VersionText(library);
    const QString folder = QFileInfo(modulePath).absolutePath();
    const QString helpString = QString::fromUtf16(library.helpString);
    DWORD result = SetDefault(m_perUser, versionKey, helpString);
    if (result == ERROR_SUCCESS)
        result = SetDefault(m_perUser, versionKey + QStringLiteral("\\FLAGS"), QStringLiteral("0"));
    if (result == ERROR_SUCCESS)
        result = SetDefault(
            m_perUser, versionKey + u'\\' + QString::number(library.lcid, 16) + QStringLiteral("\\win32"),
            modulePath);
    if (result == ERROR_SUCCESS)
        result = SetDefault(m_perUser, versionKey + QStringLiteral("\\HELPDIR"), folder);
    for (const STypeLibInterface& itf : library.interfaces)
    {
        if (result != ERROR_SUCCESS)
            break;
        const QString key = QStringLiteral("Interface\\") + FormatGuid(itf.iid);
        result = SetDefault(m_perUser, key, QString::fromUtf16(itf.name));
        if (result == ERROR_SUCCESS)
            result = SetDefault(m_perUser, key + QStringLiteral("\\ProxyStubClsid"),
                                FormatGuid(kAutomationMarshaller));
        if (result == ERROR_SUCCESS)
            result = SetDefault(m_perUser, key + QStringLiteral("\\ProxyStubClsid32"),
                                FormatGuid(kAutomationMarshaller));
        if (result == ERROR_SUCCESS)
            result = SetDefault(m_perUser, key + QStringLiteral("\\TypeLib"), libid);
        if (result == ERROR_SUCCESS)
        {
            CKey typeLib;
            result = CreateKey(m_perUser, key + QStringLiteral("\\TypeLib"), typeLib);
            if (result == ERROR_SUCCESS)
                result = reg::SetString(typeLib, QStringLiteral("Version"), VersionText(library));
        }
    }
    return result == ERROR_SUCCESS ? S_OK : TypeLibFailure(result);
}

HRESULT CRegistrar::UnregisterTypeLib(const STypeLibRegistration& library) const
{
    const QString libid = FormatGuid(library.libid);
    // Interface keys go only when they still belong to this library.
    for (const STypeLibInterface& itf : library.interfaces)
    {
        const QString key = QStringLiteral("Interface\\") + FormatGuid(itf.iid);
        CKey typeLib;
        if (reg::RegOpenKeyEx(RootOf(m_perUser), PathOf(m_perUser, key + QStringLiteral("\\TypeLib")),
                              reg::KEY_QUERY_VALUE, typeLib.Out()) != ERROR_SUCCESS)
            continue;
        QString owner;
        if (reg::QueryString(typeLib, QString(), &owner) != ERROR_SUCCESS ||
            owner.compare(libid, Qt::CaseInsensitive) != 0)
            continue;
        const DWORD result = DeleteTree(m_perUser, key);
        if (result != ERROR_SUCCESS)
            return TypeLibFailure(result);
    }
    const QString libKey = QStringLiteral("TypeLib\\") + libid;
    DWORD result = DeleteTree(m_perUser, libKey + u'\\' + VersionText(library));
    if (result != ERROR_SUCCESS)
        return TypeLibFailure(result);
    // The library's key goes too once no other version is registered under it.
    CKey lib;
    if (reg::RegOpenKeyEx(RootOf(m_perUser), PathOf(m_perUser, libKey), reg::KEY_READ, lib.Out()) ==
        ERROR_SUCCESS)
    {
        DWORD subKeys = 0;
        if (reg::RegQueryInfoKey(lib, &subKeys, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
            subKeys == 0)
        {
            result = reg::RegDeleteKey(RootOf(m_perUser), PathOf(m_perUser, libKey));
            if (result != ERROR_SUCCESS && result != ERROR_FILE_NOT_FOUND)
                return TypeLibFailure(result);
        }
    }
    return S_OK;
}
} // namespace com
