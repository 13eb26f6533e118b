/*
 * Writes and removes the registry keys that describe COM classes and type libraries. The public
 * methods build paths relative to the classes root and pass them to small helpers, which reach the
 * registry through TopKey. TopKey cuts off the first path element, opens it once and keeps that
 * handle in m_tops; keys below it are opened from it and closed again as soon as a step is done.
 * The helpers return registry codes, and the public methods turn these into HRESULTs. Even const
 * methods change the mutable handle cache, so calls on one object must not overlap.
 */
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
    // Copying is off because two owners of one handle would close it twice.
    CKey(const CKey&) = delete;
    CKey& operator=(const CKey&) = delete;
    ~CKey()
    {
        if (m_key)
            reg::RegCloseKey(m_key);
    }
    // Gives an open or create call the place for its handle. Use it once per object, since a
    // second handle would overwrite the first without closing it.
    reg::HKEY* Out() { return &m_key; }
    operator reg::HKEY() const { return m_key; }

private:
    reg::HKEY m_key = nullptr;
};

// Drops the registry code: type-library methods report the same HRESULT whatever the cause.
HRESULT TypeLibFailure(DWORD)
{
    return TYPE_E_REGISTRYACCESS;
}

// Both numbers are written in hexadecimal without leading zeros, so version 1.10 becomes "1.a".
// LoadRegTypeLib builds its path the same way, and the two must stay alike for a library to be
// found.
QString VersionText(const STypeLibRegistration& library)
{
    return QString::number(library.majorVersion, 16) + u'.' + QString::number(library.minorVersion, 16);
}
} // namespace

CRegistrar::~CRegistrar()
{
    for (const auto& [name, key] : m_tops)
        reg::RegCloseKey(key);
    // Null for an all-users registrar, and for a per-user one that has not opened a key yet.
    if (m_base)
        reg::RegCloseKey(m_base);
}

HRESULT CRegistrar::Flush() const
{
    // A flush writes its handle's group only: per user the one of "Software\Classes", for all users each
    // first-level key's own.
    DWORD result = ERROR_SUCCESS;
    if (m_base)
        result = reg::RegFlushKey(m_base);
    for (const auto& [name, key] : m_tops)
    {
        const DWORD flushed = reg::RegFlushKey(key);
        // A failure does not end the loop, so the remaining keys still get their flush; the first
        // error is the one reported.
        if (result == ERROR_SUCCESS)
            result = flushed;
    }
    return HRESULT_FROM_WIN32(result);
}

// Splits subKey into its first-level key, held open from then on (created when create is set), and the
// path below it.
DWORD CRegistrar::TopKey(const QString& subKey, bool create, reg::HKEY* top, QString* below) const
{
    // "CLSID\{x}\InprocServer32" gives the name "CLSID" and the rest "{x}\InprocServer32". Without
    // a backslash the whole text is the name and nothing is left below.
    const qsizetype split = subKey.indexOf(u'\\');
    const QString name = split < 0 ? subKey : subKey.left(split);
    *below = split < 0 ? QString() : subKey.mid(split + 1);
    // Registry key names ignore case, so the upper-cased map key lets "clsid" and "CLSID" share
    // one handle.
    if (const auto it = m_tops.find(name.toUpper()); it != m_tops.end())
    {
        *top = it->second;
        return ERROR_SUCCESS;
    }
    reg::HKEY root = reg::HKEY_CLASSES_ROOT;
    if (m_perUser)
    {
        // Every class key of the user's is opened from one handle of "Software\Classes", so that they
        // are one write group: the registration reaches the hive whole, in one replacement.
        if (!m_base)
        {
            const QString classes = QStringLiteral("Software\\Classes");
            const DWORD opened =
                create ? reg::RegCreateKeyEx(reg::HKEY_CURRENT_USER, classes, reg::KEY_ALL_ACCESS, &m_base)
                       : reg::RegOpenKeyEx(reg::HKEY_CURRENT_USER, classes, reg::KEY_ALL_ACCESS, &m_base);
            if (opened != ERROR_SUCCESS)
                return opened;
        }
        root = m_base;
    }
    // Full access is asked for even when only opening, because the cached handle also serves later
    // writes and deletes.
    const DWORD result = create ? reg::RegCreateKeyEx(root, name, reg::KEY_ALL_ACCESS, top)
                                : reg::RegOpenKeyEx(root, name, reg::KEY_ALL_ACCESS, top);
    // Only a key that was opened is remembered. A first-level key that is missing now is looked
    // for again next time, and a later create can still make it.
    if (result == ERROR_SUCCESS)
        m_tops.emplace(name.toUpper(), *top);
    return result;
}

// Makes the first-level key as well when it is missing. The caller closes *key, while top stays
// with the cache.
DWORD CRegistrar::CreateKey(const QString& subKey, reg::HKEY* key) const
{
    reg::HKEY top = nullptr;
    QString below;
    const DWORD result = TopKey(subKey, true, &top, &below);
    return result == ERROR_SUCCESS ? reg::RegCreateKeyEx(top, below, reg::KEY_ALL_ACCESS, key) : result;
}

// The access mask applies to the final key only. Nothing is created on the way, so a missing
// first-level key comes back as an error.
DWORD CRegistrar::OpenKey(const QString& subKey, DWORD access, reg::HKEY* key) const
{
    reg::HKEY top = nullptr;
    QString below;
    const DWORD result = TopKey(subKey, false, &top, &below);
    return result == ERROR_SUCCESS ? reg::RegOpenKeyEx(top, below, access, key) : result;
}

DWORD CRegistrar::SetDefault(const QString& subKey, const QString& value) const
{
    CKey key;
    DWORD result = CreateKey(subKey, key.Out());
    if (result == ERROR_SUCCESS)
        result = reg::SetString(key, QString(), value);
    return result;
}

// Removes subKey with everything below it; a key that is not there is no failure.
DWORD CRegistrar::DeleteTree(const QString& subKey) const
{
    reg::HKEY top = nullptr;
    QString below;
    DWORD result = TopKey(subKey, false, &top, &below);
    if (result == ERROR_SUCCESS)
        result = reg::RegDeleteTree(top, below);
    // Covers both ways of being absent: the first-level key that TopKey did not find, and the key
    // below it.
    return result == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : result;
}

// Passes "not found" on to the caller, which DeleteTree does not.
DWORD CRegistrar::DeleteKey(const QString& subKey) const
{
    reg::HKEY top = nullptr;
    QString below;
    const DWORD result = TopKey(subKey, false, &top, &below);
    return result == ERROR_SUCCESS ? reg::RegDeleteKey(top, below) : result;
}

HRESULT CRegistrar::RegisterClass(REFCLSID clsid, const QString& modulePath,
                                  const QString& threadingModel) const
{
    const QString clsidKey = QStringLiteral("CLSID\\") + FormatGuid(clsid);
    // The class key is replaced whole, so nothing of an older registration survives.
    DWORD result = DeleteTree(clsidKey);
    CKey server;
    // A failed delete ends the registration, as writing on would mix new values with the remains
    // of the old key.
    if (result == ERROR_SUCCESS)
        result = CreateKey(clsidKey + QStringLiteral("\\InprocServer32"), server.Out());
    if (result == ERROR_SUCCESS)
        result = reg::SetString(server, QString(), modulePath);
    if (result == ERROR_SUCCESS)
        result = reg::SetString(server, QStringLiteral("ThreadingModel"), threadingModel);
    return HRESULT_FROM_WIN32(result);
}

HRESULT CRegistrar::UnregisterClass(REFCLSID clsid) const
{
    return HRESULT_FROM_WIN32(DeleteTree(QStringLiteral("CLSID\\") + FormatGuid(clsid)));
}

// Writes the version key and its subkeys, then the interfaces; the first failure skips whatever
// follows. Nothing is deleted beforehand, so other versions and languages of the library keep
// their keys.
HRESULT CRegistrar::RegisterTypeLib(const STypeLibRegistration& library, const QString& modulePath) const
{
    const QString libid = FormatGuid(library.libid);
    const QString versionKey = QStringLiteral("TypeLib\\") + libid + u'\\' + VersionText(library);
    const QString folder = QFileInfo(modulePath).absolutePath();
    const QString helpString = QString::fromUtf16(library.helpString);
    DWORD result = SetDefault(versionKey, helpString);
    if (result == ERROR_SUCCESS)
        result = SetDefault(versionKey + QStringLiteral("\\FLAGS"), QStringLiteral("0"));
    // An lcid of 0x409 gives the subkey "409\win32".
    if (result == ERROR_SUCCESS)
        result = SetDefault(
            versionKey + u'\\' + QString::number(library.lcid, 16) + QStringLiteral("\\win32"), modulePath);
    if (result == ERROR_SUCCESS)
        result = SetDefault(versionKey + QStringLiteral("\\HELPDIR"), folder);
    for (const STypeLibInterface& itf : library.interfaces)
    {
        if (result != ERROR_SUCCESS)
            break;
        const QString key = QStringLiteral("Interface\\") + FormatGuid(itf.iid);
        result = SetDefault(key, QString::fromUtf16(itf.name));
        if (result == ERROR_SUCCESS)
            result = SetDefault(key + QStringLiteral("\\ProxyStubClsid"), FormatGuid(kAutomationMarshaller));
        if (result == ERROR_SUCCESS)
            result =
                SetDefault(key + QStringLiteral("\\ProxyStubClsid32"), FormatGuid(kAutomationMarshaller));
        if (result == ERROR_SUCCESS)
            result = SetDefault(key + QStringLiteral("\\TypeLib"), libid);
        if (result == ERROR_SUCCESS)
        {
            CKey typeLib;
            // SetDefault has closed its handle by now, so the key is opened again to add its
            // second value.
            result = CreateKey(key + QStringLiteral("\\TypeLib"), typeLib.Out());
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
        // An interface whose TypeLib key can't be read is not known to be this library's and is
        // left alone.
        if (OpenKey(key + QStringLiteral("\\TypeLib"), reg::KEY_QUERY_VALUE, typeLib.Out()) != ERROR_SUCCESS)
            continue;
        QString owner;
        if (reg::QueryString(typeLib, QString(), &owner) != ERROR_SUCCESS ||
            owner.compare(libid, Qt::CaseInsensitive) != 0)
            continue;
        const DWORD result = DeleteTree(key);
        if (result != ERROR_SUCCESS)
            return TypeLibFailure(result);
    }
    const QString libKey = QStringLiteral("TypeLib\\") + libid;
    DWORD result = DeleteTree(libKey + u'\\' + VersionText(library));
    if (result != ERROR_SUCCESS)
        return TypeLibFailure(result);
    // The library's key goes too once no other version is registered under it.
    CKey lib;
    if (OpenKey(libKey, reg::KEY_READ, lib.Out()) == ERROR_SUCCESS)
    {
        DWORD subKeys = 0;
        // Counted after the version was removed: with 1.0 and 2.0 registered, removing 1.0 leaves
        // one subkey and the library's key stays.
        if (reg::RegQueryInfoKey(lib, &subKeys, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
            subKeys == 0)
        {
            result = DeleteKey(libKey);
            // DeleteKey reports a key that is already gone, so that code is let through here.
            if (result != ERROR_SUCCESS && result != ERROR_FILE_NOT_FOUND)
                return TypeLibFailure(result);
        }
    }
    return S_OK;
}
} // namespace com
