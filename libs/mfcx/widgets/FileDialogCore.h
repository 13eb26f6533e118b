#pragma once
// The rules of the program's file dialogs that need no window: filter texts ("desc|pat;pat|...||"),
// the extension a typed name gets from the selected filter, typed multi-file lists, the default folders
// offered per kind or per extension, and the checks of a chosen file.

#include "win/Types.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace file
{
class CDirectoryMap;
}

namespace mfcx
{
// Dialog flags the callers set; the dialogs run their own checks for the first three.
inline constexpr DWORD OFN_READONLY = 0x00000001;
inline constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
inline constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
inline constexpr DWORD OFN_NOTESTFILECREATE = 0x00010000;
inline constexpr DWORD OFN_NOREADONLYRETURN = 0x00008000;
inline constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;
inline constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
inline constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
inline constexpr DWORD OFN_ENABLESIZING = 0x00800000;
inline constexpr DWORD OFN_DONTADDTORECENT = 0x02000000;

// One row of a filter text. Extensions are kept without "*." ("xml"), or as "*.*" for all files.
struct SFileFilter
{
    QString description;
    QStringList extensions;

    SFileFilter() = default;
    SFileFilter(const QString& description, const QString& patterns);
    // One leading "*" and then one "." of the extension are dropped; letter case does not count.
    bool Matches(QString extension) const;
    // The extension a name typed without one gets: empty for an all-files pattern.
    QString DefaultExtension() const;
    // The row as the toolkit's dialog shows it: the description, the patterns hidden behind it.
    QString NameFilter() const;
};

// Pairs of description and pattern list, each closed by "|"; a pair without its closing "|" is ignored.
std::vector<SFileFilter> ParseFileFilters(const QString& text);

// The names of a typed multi-file list: white space between names is skipped, a quote opens or
// closes a name, an unquoted name loses its trailing white space; empty names are dropped.
QStringList SplitTypedNames(const QString& text);

// The path a typed name stands for in the shown folder: a name starting with "/" or "~" starts a new
// path. A name without extension but with a title gets defaultExtension (one dot between).
QString ComposeTypedPath(const QString& folder, const QString& typed, const QString& defaultExtension);

// A folder offered in the "Other Folders:" list.
struct SDefaultDir
{
    QString label;
    QString folder;
    QStringList extensions;

    friend bool operator==(const SDefaultDir&, const SDefaultDir&) = default;
};

// Folder kinds beyond the map's own: no default folders, or folders per filter extension.
inline constexpr int kNoDefaultDirs = -2;
inline constexpr int kFoldersPerExtension = -1;

std::vector<SDefaultDir> BuildDefaultDirs(int folderKind, const std::vector<SFileFilter>& filters,
                                          const file::CDirectoryMap& map);
// Whether the filter shows the folder's files; with firstOnly only the folder's first extension counts.
bool FilterFitsDefaultDir(const SFileFilter& filter, const SDefaultDir& dir, bool firstOnly);

// What a chosen path names: a file (regular, after links), nothing, or something else (a folder, a
// FIFO, a socket, a device, a link loop) that no file dialog hands out.
enum class EPathKind
{
    Missing,
    File,
    NotAFile,
};
EPathKind GetPathKind(const QString& path);
// An existing file the user may not write.
bool IsReadOnlyFile(const QString& path);
// Whether a file can be made at the path: created exclusively and removed again, so nothing that
// appeared meanwhile is truncated or deleted.
bool CanCreateFile(const QString& path);

// The per-file checks of the open dialog; the message shown on a refusal goes through the interaction
// service. False: the dialog stays open.
bool ValidateChosenFile(const QString& path, DWORD flags);

// Stores the folders of the chosen paths in the map by the open dialog's kind.
void RememberChosenFolders(const QStringList& paths, int folderKind, file::CDirectoryMap& map);
} // namespace mfcx
