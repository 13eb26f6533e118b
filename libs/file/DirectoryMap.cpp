/*
 * Maps kind indexes and file extensions to folder or file locations, with the registry as the
 * lasting store. An entry holds value names and a default but no current path, so each read goes
 * through Resolve to the registry and each write goes through Store. Register fills the entry
 * first and then writes back what it resolves to. Whether a path is trimmed to its folder or
 * completed with a file name depends on the entry's kind when storing, and on the getter when
 * reading.
 */
#include "file/DirectoryMap.h"

#include "file/FileName.h"
#include "file/StandardFolder.h"
#include "pmx/ProfileKeys.h"
#include "registry/Registry.h"
#include "winx/RegistryUtil.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace file
{
namespace
{
reg::HKEY Hive(int perUser)
{
    return perUser != 0 ? reg::HKEY_CURRENT_USER : reg::HKEY_LOCAL_MACHINE;
}

// Reading and storing must combine the same hive and key path, otherwise a stored location would
// not be found again.
QString KeyPath(int perUser)
{
    return (perUser == 1 ? pmx::GetSoftwareKeyPathOfApp() : pmx::GetSoftwareKeyPath()) + u"\\Directories"_s;
}

// An empty result stands for a missing key, a missing value and an empty value alike; Resolve then
// tries the next source.
QString ReadValue(int perUser, const QString& valueName)
{
    QString text;
    if (reg::HKEY key = winx::OpenKeyForReading(Hive(perUser), KeyPath(perUser)))
    {
        if (!winx::ReadRegistryString(text, key, valueName))
            text.clear();
        reg::RegCloseKey(key);
    }
    return text;
}

bool IsExistingFolder(const QString& path)
{
    return QFileInfo(path).isDir();
}
} // namespace

void CDirectoryMap::Register(int index, const QString& extension, const QString& name,
                             const QString& valueName, const QString& alternativeValueNames,
                             const QString& defaultPath, int perUser)
{
    if (index < 0)
        return;
    SEntry entry{name, valueName, defaultPath, {}, perUser, kFolder};
    if (!extension.isEmpty())
    {
        entry.kind = kFile;
        // "FILE" takes the extension from the default path: "docs/Table1.zlvTable" registers
        // "zlvTable". Keys are kept without the leading dot, because FindExtension drops it from
        // what it looks up.
        QString key = extension.compare(u"FILE"_s, Qt::CaseInsensitive) == 0
                          ? CFileName(defaultPath).GetExtension()
                          : extension;
        if (key.startsWith(u'.'))
            key.remove(0, 1);
        if (!key.isEmpty())
            m_extensions[key] = index;
    }
    // Empty parts are skipped, so "|Missing||OldPorts" gives the two names Missing and OldPorts.
    for (const QString& alternative : alternativeValueNames.split(u'|', Qt::SkipEmptyParts))
        entry.alternativeValueNames.append(alternative);
    // Indexes may come in any order. Registering 3 in an empty map makes four slots, and slots 0
    // to 2 stay blank: they have an empty name and, without a value name, Store ignores them.
    // Growing can move the entries, so a pointer from Find must not be kept across a Register.
    if (m_entries.size() < static_cast<std::size_t>(index) + 1)
        m_entries.resize(static_cast<std::size_t>(index) + 1);
    // The entry must be in the table before the location is stored, since the getters and Store
    // look it up by index.
    m_entries[static_cast<std::size_t>(index)] = entry;

    // Whatever the location came from, the registry shows it from now on.
    if (entry.kind == kFolder)
        SetFolder(index, GetFolder(index).AsString());
    else
        SetFolder(index, GetFile(index));
}

void CDirectoryMap::RegisterFile(int index, const QString& name, const QString& valueName,
                                 const QString& defaultPath, int perUser)
{
    Register(index, u"FILE"_s, name, valueName, QString(), defaultPath, perUser);
}

const CDirectoryMap::SEntry* CDirectoryMap::Find(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_entries.size())
        return nullptr;
    return &m_entries[static_cast<std::size_t>(index)];
}

QString CDirectoryMap::Resolve(const SEntry& entry) const
{
    QString text;
    if (!entry.valueName.isEmpty())
        text = ReadValue(entry.perUser, entry.valueName);
    // Stops at the first alternative that gives a non-empty text; the loop is not entered when the
    // main value was found.
    for (qsizetype i = 0; text.isEmpty() && i < entry.alternativeValueNames.size(); ++i)
        text = ReadValue(entry.perUser, entry.alternativeValueNames[i]);
    return text.isEmpty() ? entry.defaultPath : text;
}

QString CDirectoryMap::ResolveFolder(int index) const
{
    const SEntry* entry = Find(index);
    if (!entry)
        return QString();
    QString text = Resolve(*entry);
    // A file's path stands for its folder; a folder whose name merely has a dot in it stays.
    const CFileName file(text);
    // "docs/result.txt" gives "docs/", while an existing folder "data.v2" stays whole. A path with
    // an extension that is not an existing folder is taken for a file.
    if (!file.GetExtension().isEmpty() && !IsExistingFolder(text))
        text = file.FolderName().AsString();
    return text;
}

CFolderName CDirectoryMap::GetFolder(int index) const
{
    const QString text = ResolveFolder(index);
    return text.isEmpty() ? GetStandardFolder(0) : CFolderName(text);
}

QString CDirectoryMap::GetFolderFor(int index) const
{
    return GetFolder(index).AsString();
}

QString CDirectoryMap::GetFile(int index) const
{
    const SEntry* entry = Find(index);
    if (!entry)
        return QString();
    QString text = Resolve(*entry);
    // A location ending in "/" has no file name: "docs/" with the default "x/Notices.xml" gives
    // "docs/Notices.xml".
    if (CFileName(text).GetName().isEmpty())
        text += CFileName(entry->defaultPath).GetName();
    return text;
}

void CDirectoryMap::SetFolder(int index, const QString& path)
{
    Store(index, path);
}

// Does the same as SetFolder: the kind of the entry decides how the path is treated, not the
// method called.
void CDirectoryMap::SetFolderOfFile(int index, const QString& path)
{
    Store(index, path);
}

void CDirectoryMap::Store(int index, const QString& path)
{
    const SEntry* entry = Find(index);
    if (!entry || entry->valueName.isEmpty())
        return;
    QString text = CFileName(path).AsString();
    // For a folder kind, "out/report.txt" is stored as "out/" unless it is itself an existing
    // folder. For a file kind, "other/" with the default "docs/Filter1.abc" is stored as
    // "other/Filter1.abc".
    if (entry->kind == kFolder)
    {
        // A file's path stands for its folder; a folder given without its trailing "/" stays whole.
        if (!CFileName(text).GetName().isEmpty())
            text = IsExistingFolder(text) ? CFolderName(text).AsString()
                                          : CFileName(text).FolderName().AsString();
    }
    else if (CFileName(text).GetName().isEmpty())
        text = CFolderName(text).AsString() + CFileName(entry->defaultPath).GetName();

    // No key means the location is not remembered; later reads still work from an alternative or
    // the default.
    reg::HKEY key = winx::CreateOrOpenKey(Hive(entry->perUser), KeyPath(entry->perUser));
    if (!key)
        return;
    reg::SetString(key, entry->valueName, text); // a refused write is skipped like a missing key
    reg::RegCloseKey(key);
}

int CDirectoryMap::FindExtension(QString extension) const
{
    if (extension.startsWith(u'.'))
        extension.remove(0, 1);
    const auto it = m_extensions.find(extension);
    return it == m_extensions.end() ? -1 : it->second;
}

CFolderName CDirectoryMap::GetFolderByExtension(const QString& extension) const
{
    // An unknown extension passes -1 on, for which GetFolder gives the current directory.
    return GetFolder(FindExtension(extension));
}

void CDirectoryMap::SetFolderByExtension(const QString& extension, const QString& path)
{
    const int index = FindExtension(extension);
    if (index >= 0)
        Store(index, path);
}

QString CDirectoryMap::GetName(int index) const
{
    const SEntry* entry = Find(index);
    return entry ? entry->name : QString();
}

QString CDirectoryMap::GetNewFileName(const QString& prefix, int index, const QString& fallbackFolder) const
{
    if (!Find(index))
        return QString();
    QString extension;
    // The map is searched by value. If a kind has several extensions, the first in key order is
    // used.
    for (const auto& [key, kind] : m_extensions)
        if (kind == index)
        {
            extension = key;
            break;
        }
    CFolderName folder = GetFolder(index);
    // Without a fallback a missing folder is kept, and the result is then its number 1 name, as no
    // file can exist there.
    if (!folder.Exists() && !fallbackFolder.isEmpty())
        folder = CFolderName(fallbackFolder);
    // A kind without an extension gets names without one.
    const QString suffix = extension.isEmpty() ? QString() : u'.' + extension;
    // The name is checked but not reserved: until the caller creates the file, a second call
    // returns the same name.
    for (int n = 1; n <= 999; ++n)
    {
        const CFileName file(folder, prefix + QString::number(n) + suffix);
        if (!file.Exists())
            return file.AsString();
    }
    return QString();
}

CDirectoryMap& GetDirectoryMap()
{
    static CDirectoryMap map;
    return map;
}
} // namespace file
