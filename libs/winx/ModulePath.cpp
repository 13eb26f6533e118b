/*
 * Resolves module names, code addresses and driver names to files. FindModulePath runs a chain of
 * lookups and stops at the first hit; an empty string means not found, and each step relies on
 * that to pass on to the next. The two LookUp functions work on bytes handed to them and open no
 * files themselves, so they can be run on made-up input.
 */
#include "winx/ModulePath.h"

#include "file/FileName.h"
#include "file/StandardFolder.h"
#include "winx/ElfImage.h"
#include "winx/SystemRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>
#include <link.h>
#include <sys/utsname.h>

using namespace Qt::StringLiterals;

namespace winx
{
namespace
{
// Little-endian whatever the host; the caller must have made sure that four bytes exist at that
// offset. Reading unsigned bytes keeps values of 0x80 and above from being sign-extended.
std::uint32_t Read32(const QByteArray& b, qsizetype at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData() + at);
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

// The cache's flags for libraries of this build's kind (type ELF libc6 plus the architecture).
constexpr std::int32_t ExpectedCacheFlags()
{
#if defined(__x86_64__)
    return 0x0303;
#elif defined(__aarch64__)
    return 0x0a03;
#elif defined(__i386__)
    return 0x0003;
#else
    // A negative value tells LookUpLoaderCache to accept entries of every kind.
    return -1;
#endif
}

// Debian's folder name for this build's libraries.
#if defined(__x86_64__)
constexpr char kMultiarchTriplet[] = "x86_64-linux-gnu";
#elif defined(__aarch64__)
constexpr char kMultiarchTriplet[] = "aarch64-linux-gnu";
#elif defined(__i386__)
constexpr char kMultiarchTriplet[] = "i386-linux-gnu";
#else
constexpr char kMultiarchTriplet[] = "";
#endif

bool IsFile(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() && info.isFile();
}

struct SLoadedSearch
{
    QString name;
    QString found;
    // The first pass compares the names the loader used; only the second resolves links, which costs a
    // system call per module and made a search through every library of a program slow.
    bool resolveLinks = false;
};

// Callback of dl_iterate_phdr: returning 1 ends the walk, 0 goes on to the next module. The main
// program is reported with an empty name and skipped here, so FindLoaded checks for it beforehand.
int MatchLoaded(dl_phdr_info* info, size_t, void* data)
{
    auto* search = static_cast<SLoadedSearch*>(data);
    if (!info->dlpi_name || !*info->dlpi_name)
        return 0;
    const QString path = QFile::decodeName(info->dlpi_name);
    const QFileInfo file(path);
    if (search->resolveLinks ? QFileInfo(file.canonicalFilePath()).fileName() == search->name
                             : file.fileName() == search->name)
    {
        search->found = file.absoluteFilePath();
        return 1;
    }
    return 0;
}

// Runs up to two passes: a library loaded as libx.so.1, a link to libx.so.1.2, is found under the
// first name in pass one and under the second in pass two.
QString FindLoaded(const QString& name)
{
    if (QFileInfo(GetProgramFilePath()).fileName() == name)
        return GetProgramFilePath();
    SLoadedSearch search{name, {}};
    dl_iterate_phdr(MatchLoaded, &search);
    if (search.found.isEmpty())
    {
        search.resolveLinks = true;
        dl_iterate_phdr(MatchLoaded, &search);
    }
    return search.found;
}

QString FindInFolders(const QStringList& folders, const QString& name)
{
    for (const QString& folder : folders)
    {
        // An empty folder would make the name relative to the current directory.
        if (folder.isEmpty())
            continue;
        const QString path = QDir(folder).filePath(name);
        if (IsFile(path))
            return QFileInfo(path).absoluteFilePath();
    }
    return {};
}

// With origin /opt/app, "$ORIGIN/../lib:/opt/x" gives /opt/app/../lib and /opt/x.
QStringList SplitPathList(const QString& list, const QString& origin)
{
    QStringList folders = list.split(u':', Qt::SkipEmptyParts);
    for (QString& folder : folders)
    {
        folder.replace(u"${ORIGIN}"_s, origin);
        folder.replace(u"$ORIGIN"_s, origin);
    }
    return folders;
}

QString FindByLoaderOrder(const QString& name)
{
    const QString program = GetProgramFilePath();
    const QString origin = QFileInfo(program).absolutePath();
    QString rpath, runpath;
    {
        // The mapping lasts only as long as file, so elf is used just inside this block. A program
        // that cannot be opened, mapped or parsed merely leaves both paths empty.
        QFile file(program);
        if (file.open(QIODevice::ReadOnly))
        {
            const uchar* view = file.map(0, file.size());
            CElfImage elf;
            if (view && elf.Parse({view, std::size_t(file.size())}))
            {
                rpath = elf.GetRpath();
                runpath = elf.GetRunpath();
            }
        }
    }
    const QStringList libraryPath = SplitPathList(qEnvironmentVariable("LD_LIBRARY_PATH"), origin);
    QStringList folders;
    // RPATH goes ahead of LD_LIBRARY_PATH and counts only when there is no RUNPATH; RUNPATH comes
    // after LD_LIBRARY_PATH.
    if (runpath.isEmpty())
        folders << SplitPathList(rpath, origin);
    folders << libraryPath;
    folders << SplitPathList(runpath, origin);
    QString found = FindInFolders(folders, name);
    if (!found.isEmpty())
        return found;

    // The cache can name a file removed since it was built, hence the check that the file exists.
    found = LookUpLoaderCache(ReadSystemFile(u"/etc/ld.so.cache"_s, 64 << 20), name);
    if (!found.isEmpty() && IsFile(found))
        return found;

    const QString triplet = QString::fromLatin1(kMultiarchTriplet);
    const QStringList defaults = {
        u"/lib/"_s + triplet, u"/usr/lib/"_s + triplet, u"/lib64"_s, u"/usr/lib64"_s, u"/lib"_s,
        u"/usr/lib"_s};
    found = FindInFolders(defaults, name);
    if (!found.isEmpty())
        return found;
    return FindInFolders(qEnvironmentVariable("PATH").split(u':', Qt::SkipEmptyParts), name);
}

QString KernelRelease()
{
    utsname names{};
    return uname(&names) == 0 ? QString::fromUtf8(names.release) : QString();
}
} // namespace

QString GetProgramFilePath()
{
    return QFileInfo(u"/proc/self/exe"_s).symLinkTarget();
}

QString GetModuleFilePath(const void* address)
{
    if (!address)
        return GetProgramFilePath();
    Dl_info info{};
    // dladdr returns 0 when the address lies in no loaded object.
    if (dladdr(address, &info) == 0 || !info.dli_fname)
        return {};
    const QString path = QFile::decodeName(info.dli_fname);
    // The program itself may be named by argv[0]; its link under /proc is exact.
    if (QFileInfo(path).canonicalFilePath() == QFileInfo(GetProgramFilePath()).canonicalFilePath())
        return GetProgramFilePath();
    return QFileInfo(path).absoluteFilePath();
}

QString LookUpLoaderCache(const QByteArray& cache, const QString& name)
{
    static constexpr char kMagic[] = "glibc-ld.so.cache1.1";
    constexpr qsizetype kHeader = 48;
    constexpr qsizetype kEntry = 24;
    if (cache.size() < kHeader || !cache.startsWith(kMagic))
        return {};
    const std::uint32_t count = Read32(cache, 20);
    // Entries sit behind a 48-byte header, 24 bytes apiece: 100 bytes have room for (100 - 48) /
    // 24 = 2, and a larger count is refused. This check is what bounds the Read32 calls in the
    // loop.
    if (count > std::uint32_t((cache.size() - kHeader) / kEntry))
        return {};
    const QByteArray wanted = QFile::encodeName(name);
    // String offsets count from the start of the cache. An offset past the end, or a text without
    // a closing zero byte, gives an empty result, which cannot match a non-empty name and is
    // rejected as a value.
    const auto text = [&cache](std::uint32_t at) -> QByteArray
    {
        if (at >= std::uint32_t(cache.size()))
            return {};
        const qsizetype end = cache.indexOf('\0', at);
        return end < 0 ? QByteArray() : cache.mid(at, end - at);
    };
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const qsizetype entry = kHeader + qsizetype(i) * kEntry;
        const auto flags = static_cast<std::int32_t>(Read32(cache, entry));
        if (ExpectedCacheFlags() >= 0 && flags != ExpectedCacheFlags())
            continue;
        if (text(Read32(cache, entry + 4)) == wanted)
        {
            const QByteArray value = text(Read32(cache, entry + 8));
            if (!value.isEmpty())
                return QFile::decodeName(value);
        }
    }
    return {};
}

QString LookUpKernelModule(const QByteArray& modulesDep, const QString& folder, const QString& title)
{
    if (title.isEmpty())
        return {};
    for (const QByteArray& line : modulesDep.split('\n'))
    {
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        // For "kernel/fs/ext4/ext4.ko.zst: ..." the path is the part before the colon, file is
        // ext4.ko.zst, and its part up to the first dot, ext4, must equal the title exactly.
        const QString path = QString::fromUtf8(line.left(colon));
        const QString file = path.section(u'/', -1);
        // "xyz.ko", "xyz.ko.xz", "xyz.ko.zst"
        if (file.section(u'.', 0, 0) == title && file.contains(u".ko"_s))
            return QDir(folder).filePath(path);
    }
    return {};
}

QString FindModulePath(const QString& name)
{
    if (name.isEmpty())
        return {};
    // A loaded module comes first, so the answer is the file in use even if another of that name
    // lies elsewhere.
    QString found = FindLoaded(name);
    if (!found.isEmpty())
        return found;
    if (IsFile(name))
        return QFileInfo(name).absoluteFilePath();
    const file::CFolderName sharedFolder = file::GetStandardFolder(9);
    const file::CFileName shared(sharedFolder, name);
    if (!sharedFolder.IsEmpty() && shared.Exists())
        return shared.AsString();
    // A name with a slash is a path, which the dynamic loader does not look for in its folders
    // either.
    if (!name.contains(u'/'))
    {
        found = FindByLoaderOrder(name);
        if (!found.isEmpty())
            return found;
    }
    if (name.endsWith(u".sys"_s, Qt::CaseInsensitive))
    {
        const QString folder = SystemPath(u"/lib/modules/"_s + KernelRelease());
        found = LookUpKernelModule(
            ReadSystemFile(u"/lib/modules/"_s + KernelRelease() + u"/modules.dep"_s, 64 << 20), folder,
            file::CFileName(name).GetTitle());
        if (!found.isEmpty())
            return found;
    }
    return {};
}
} // namespace winx
