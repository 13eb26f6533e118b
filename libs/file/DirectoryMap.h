#pragma once
// The file locations of the application (filters, ports and regions, export, import and analysis data,
// notices), registered at start-up by kind index. Each location is remembered in the registry under
// SOFTWARE\<maker>\<product>\Directories (HKEY_CURRENT_USER for a per-user location, HKEY_LOCAL_MACHINE
// otherwise) and read back from there, else from alternative value names, else from its default path.
// Registering a kind stores its resolved location at once, so the registry shows every location.
//
// A bad index never fails: reads give empty texts (GetFolder the current directory), stores do nothing.
// Used on the user-interface thread; there is one map in the process (GetDirectoryMap).

#include "file/FolderName.h"

#include <QString>
#include <QStringList>

#include <map>
#include <vector>

namespace file
{
class CDirectoryMap
{
public:
    // Registers kind index. With an empty extension the kind is a folder location; otherwise a file
    // location whose extension (one leading "." dropped; "FILE": the default path's extension) finds the
    // kind in FindExtension. alternativeValueNames are further registry values to try, separated by "|".
    // perUser 1: the user's registry, 0: the machine's.
    void Register(int index, const QString& extension, const QString& name, const QString& valueName,
                  const QString& alternativeValueNames, const QString& defaultPath, int perUser);
    // A file location with the default path's extension.
    void RegisterFile(int index, const QString& name, const QString& valueName, const QString& defaultPath,
                      int perUser);

    // The location as a folder (a stored file path gives its folder); the current directory when empty.
    CFolderName GetFolder(int index) const;
    QString GetFolderFor(int index) const;
    // The location as a file (a stored folder gets the default path's file name).
    QString GetFile(int index) const;

    // Remembers the location: for a folder kind the folder of a file path; for a file kind a folder path
    // gets the default path's file name. Nothing for a bad index or a kind without value name.
    void SetFolder(int index, const QString& path);
    void SetFolderOfFile(int index, const QString& path);

    // The kind registered for the extension (one leading "." dropped; letter case counts), or -1.
    int FindExtension(QString extension) const;
    CFolderName GetFolderByExtension(const QString& extension) const;
    void SetFolderByExtension(const QString& extension, const QString& path);

    // The name shown to the user; empty for a bad index.
    QString GetName(int index) const;

    // The first of prefix1.ext ... prefix999.ext in the kind's folder (the fallback folder when that does
    // not exist and a fallback is given) that names no existing file; empty when all do or for a bad index.
    QString GetNewFileName(const QString& prefix, int index, const QString& fallbackFolder) const;

private:
    enum EKind
    {
        kFolder = 1,
        kFile = 2,
    };
    struct SEntry
    {
        QString name;
        QString valueName;
        QString defaultPath;
        QStringList alternativeValueNames;
        int perUser = 0;
        int kind = 0;
    };

    const SEntry* Find(int index) const;
    // The stored text, an alternative, or the default path.
    QString Resolve(const SEntry& entry) const;
    QString ResolveFolder(int index) const;
    void Store(int index, const QString& path);

    std::map<QString, int> m_extensions;
    std::vector<SEntry> m_entries;
};

// The process's one directory map, made on first use.
CDirectoryMap& GetDirectoryMap();
} // namespace file
