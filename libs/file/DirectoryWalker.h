#pragma once
// Lists the files of a folder that match a name pattern and an attribute filter, optionally through all
// sub-folders, and then steps through them. The whole walk is done by the constructor.
//
// Order: folder by folder, depth first; a folder's own matches (in name order, letter case ignored) come
// before those of its sub-folders. Sub-folders whose names begin with "." are not entered, nor are links
// to folders, and no folder is walked twice (a folder mounted inside itself), so a walk always ends. A
// folder that cannot be listed adds nothing.

#include "file/FolderName.h"
#include "win/Types.h"

#include <QString>

#include <cstdint>
#include <set>
#include <vector>

namespace file
{
class CDirectoryWalker
{
public:
    // Attributes a file may have, as filter flags. The Windows attributes without a meaning here (archive,
    // compressed, temporary, offline, encrypted, not indexed, sparse) are never set.
    enum EFlags : std::uint32_t
    {
        kDirectory = 0x0001,
        kUnused = 0x0002,
        kReadOnly = 0x0004, // the owner may not write it
        kArchive = 0x0008,
        kCompressed = 0x0010,
        kDevice = 0x0020, // device, pipe or socket
        kHidden = 0x0040, // the name begins with "."
        kTemporary = 0x0080,
        kOffline = 0x0100,
        kEncrypted = 0x0200,
        kNotContentIndexed = 0x0400,
        kReparsePoint = 0x0800, // a symbolic link
        kSparseFile = 0x1000,
    };

    // A file passes when it has every required flag and none of the excluded ones.
    struct CFilter
    {
        std::uint32_t required = 0;
        std::uint32_t excluded = 0;
    };

    // Nothing required; folders, devices and hidden files excluded.
    static CFilter DefaultFilter() { return {0, 0x63}; }

    // patternPath: a folder followed by a name pattern (file::CFileNameMatcher), e.g. /data/????_*.dat;
    // a pattern without a folder lists the current directory.
    CDirectoryWalker(const QString& patternPath, const CFilter& filter, bool recurse);

    // The first call moves to the first result, later calls to the next; false once past the last.
    bool Next();
    // The current result's name, and its folder followed by its name; empty before the first or past the
    // last result.
    QString GetName() const;
    QString GetPath() const;
    // When the current result was last written.
    FILETIME GetLastWriteTime() const;

private:
    struct SResult
    {
        QString name;
        int folder = 0;
        FILETIME lastWrite = {};
    };
    struct SFolderId
    {
        std::uint64_t device;
        std::uint64_t inode;
        friend auto operator<=>(const SFolderId&, const SFolderId&) = default;
    };

    void Walk(const CFolderName& folder, const QString& pattern, bool recurse, std::set<SFolderId>& visited);
    const SResult* Current() const;

    std::vector<SResult> m_results;
    std::size_t m_current = 0;
    std::vector<CFolderName> m_folders;
    bool m_first = true;
    CFilter m_filter;
};
} // namespace file
