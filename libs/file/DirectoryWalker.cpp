/*
 * Collects everything up front: the constructor splits the pattern path into a folder and a name
 * pattern, then walks recursively, filling one list of results and one of folders. A result refers
 * to its folder by index, and the full path is put together only when asked for. Next moves a
 * position over the finished results and the getters read what Current finds there, so changes on
 * disk after construction are not seen.
 */
#include "file/DirectoryWalker.h"

#include "file/FileName.h"
#include "file/FileNameMatcher.h"
#include "file/StandardFolder.h"

#include <QFile>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

namespace file
{
namespace
{
struct SEntry
{
    QString name;
    struct stat info;
    std::uint32_t flags;
};

std::uint32_t FlagsOf(const QString& name, const QByteArray& path, const struct stat& info)
{
    std::uint32_t flags = 0;
    const mode_t mode = info.st_mode;
    if (S_ISLNK(mode))
    {
        flags |= CDirectoryWalker::kReparsePoint;
        // A link to a folder shows as a folder (it is still not entered).
        struct stat target = {};
        // stat follows the link where the caller's lstat did not. For a dangling link it fails and
        // only the link flag is set.
        if (::stat(path.constData(), &target) == 0 && S_ISDIR(target.st_mode))
            flags |= CDirectoryWalker::kDirectory;
    }
    if (S_ISDIR(mode))
        flags |= CDirectoryWalker::kDirectory;
    if (S_ISCHR(mode) || S_ISBLK(mode) || S_ISFIFO(mode) || S_ISSOCK(mode))
        flags |= CDirectoryWalker::kDevice;
    // A link's own permission bits say nothing about its target, so links are left out of the
    // read-only test.
    if (!S_ISLNK(mode) && (mode & S_IWUSR) == 0)
        flags |= CDirectoryWalker::kReadOnly;
    if (name.startsWith(u'.'))
        flags |= CDirectoryWalker::kHidden;
    return flags;
}

struct SCloseDir
{
    void operator()(DIR* dir) const { ::closedir(dir); }
};

FILETIME FileTimeOf(const struct stat& info)
{
    // 100-nanosecond steps from 1601 to 1970.
    constexpr std::int64_t kEpochDifference = 116444736000000000;
    const std::int64_t ticks = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 10000000 +
                               info.st_mtim.tv_nsec / 100 + kEpochDifference;
    // Times before 1601 would be negative and are held at 0. The start of 1970 gives
    // 0x019DB1DED53E8000, returned as low part 0xD53E8000 and high part 0x019DB1DE.
    const auto value = static_cast<std::uint64_t>(std::max<std::int64_t>(ticks, 0));
    return {static_cast<DWORD>(value & 0xFFFFFFFFu), static_cast<DWORD>(value >> 32)};
}
} // namespace

CDirectoryWalker::CDirectoryWalker(const QString& patternPath, const CFilter& filter, bool recurse)
    : m_filter(filter)
{
    const CFileName pattern(patternPath);
    CFolderName folder = pattern.FolderName();
    if (folder.IsEmpty())
        folder = GetStandardFolder(0);
    std::set<SFolderId> visited;
    Walk(folder, pattern.GetName(), recurse, visited);
}

void CDirectoryWalker::Walk(const CFolderName& folder, const QString& pattern, bool recurse,
                            std::set<SFolderId>& visited)
{
    const QByteArray folderPath = QFile::encodeName(folder.AsString());
    struct stat self = {};
    if (::stat(folderPath.constData(), &self) != 0)
        return;
    const SFolderId id{static_cast<std::uint64_t>(self.st_dev), static_cast<std::uint64_t>(self.st_ino)};
    // Recorded before the folder is listed, so that meeting the same device and inode again
    // further down ends there.
    if (!visited.insert(id).second)
        return;

    const std::unique_ptr<DIR, SCloseDir> dir(::opendir(folderPath.constData()));
    if (!dir)
        return;
    std::vector<SEntry> entries;
    while (const dirent* entry = ::readdir(dir.get()))
    {
        const QString name = QFile::decodeName(entry->d_name);
        if (name == u"." || name == u"..")
            continue;
        // The folder's text has to end in its separator, as the name is added directly. The raw
        // bytes of d_name are used, so the path stays right even where decoding the name loses
        // something.
        const QByteArray path = folderPath + entry->d_name;
        SEntry found{name, {}, 0};
        if (::lstat(path.constData(), &found.info) != 0)
            continue; // gone meanwhile
        found.flags = FlagsOf(name, path, found.info);
        entries.push_back(std::move(found));
    }
    // readdir promises no order. Names that differ only in case, such as a.dat and A.dat, fall
    // back to the exact comparison, which keeps the order repeatable.
    std::sort(entries.begin(), entries.end(),
              [](const SEntry& a, const SEntry& b)
              {
                  const int folded = a.name.compare(b.name, Qt::CaseInsensitive);
                  return folded != 0 ? folded < 0 : a.name < b.name;
              });

    m_folders.push_back(folder);
    const int index = static_cast<int>(m_folders.size() - 1);
    for (const SEntry& entry : entries)
    {
        if (!CFileNameMatcher::Match(entry.name, pattern))
            continue;
        // With the default filter 0x63 a pipe (0x20) is dropped, while a read-only file (0x04)
        // passes.
        if ((entry.flags & m_filter.required) != m_filter.required || (entry.flags & m_filter.excluded) != 0)
            continue;
        m_results.push_back({entry.name, index, FileTimeOf(entry.info)});
    }
    if (!recurse)
        return;
    // Goes over the unfiltered entries: a sub-folder is entered even when its own name fails the
    // pattern, as it usually does with *.dat.
    for (const SEntry& entry : entries)
    {
        // lstat: a link to a folder is not a folder here, so links never lead the walk in a circle.
        if (S_ISDIR(entry.info.st_mode) && !entry.name.startsWith(u'.'))
            Walk(CFolderName(folder.GetSubFolder(entry.name)), pattern, recurse, visited);
    }
}

bool CDirectoryWalker::Next()
{
    // m_current is 0 both before the first call and on the first result; m_first tells the two
    // apart.
    if (m_first)
    {
        m_first = false;
        m_current = 0;
    }
    else if (m_current < m_results.size())
        ++m_current;
    return m_current < m_results.size();
}

const CDirectoryWalker::SResult* CDirectoryWalker::Current() const
{
    return !m_first && m_current < m_results.size() ? &m_results[m_current] : nullptr;
}

QString CDirectoryWalker::GetName() const
{
    const SResult* result = Current();
    return result ? result->name : QString();
}

QString CDirectoryWalker::GetPath() const
{
    const SResult* result = Current();
    return result ? m_folders[static_cast<std::size_t>(result->folder)].AsString() + result->name : QString();
}

FILETIME CDirectoryWalker::GetLastWriteTime() const
{
    const SResult* result = Current();
    return result ? result->lastWrite : FILETIME{};
}
} // namespace file
