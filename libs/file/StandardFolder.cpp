/*
 * Maps a numeric folder kind to a path by asking Qt, the proc file system, the dynamic linker and
 * sysfs. The switch at the end picks a helper for each kind; the helpers work on plain strings,
 * where an empty one means that there is no such folder, and the switch wraps the result as a
 * CFolderName. No state is kept here, so a later call follows changes in the environment, the
 * folders and the mounts. Kind 12 is more than a lookup: it may create a folder on disk or change
 * its mode.
 */
#include "file/StandardFolder.h"

#include "file/FileName.h"
#include "pmx/ProfileKeys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace file
{
namespace
{
bool IsFolder(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

QString ExecutablePath()
{
    return QFile::symLinkTarget(u"/proc/self/exe"_s);
}

QString ModulePath()
{
    // The address of GetStandardFolder lies in whichever program or library this code is linked
    // into, so the lookup names that module. Only an absolute name is accepted, because a relative
    // one would be resolved against the current directory of the moment.
    Dl_info info = {};
    if (dladdr(reinterpret_cast<void*>(&GetStandardFolder), &info) != 0 && info.dli_fname &&
        info.dli_fname[0] == '/')
        return QFileInfo(QFile::decodeName(info.dli_fname)).canonicalFilePath();
    // The program itself is reported by the name it was started with: take the executable.
    return ExecutablePath();
}

QString UserDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QStringList SystemDataFolders()
{
    // Qt lists the user's writable folder among the standard locations. It has to come out, or an
    // existing user folder could be taken for a system one by the searches below.
    QStringList folders = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    folders.removeAll(UserDataFolder());
    return folders;
}

// The shared data folder for the relative path below it (see the header).
QString SharedDataFolder(const QString& below)
{
    // Two passes, because a folder that holds the data wins over an earlier one that merely
    // exists. With /usr/local/share and /usr/share both present and the data only in the second,
    // the first pass returns /usr/share; the second pass alone would return /usr/local/share.
    const QStringList folders = SystemDataFolders();
    if (!below.isEmpty())
        for (const QString& folder : folders)
            if (IsFolder(folder + u'/' + below))
                return folder;
    for (const QString& folder : folders)
        if (IsFolder(folder))
            return folder;
    return UserDataFolder();
}

QString MakerAndProduct()
{
    // The backslashes of the key path become slashes, so that each of its parts is a folder level
    // of its own.
    QString path = pmx::GetProfileKeyPath();
    return path.replace(u'\\', u'/');
}

QString DocumentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return IsFolder(documents) ? documents : QDir::homePath();
}

// The user's temporary folder: made for the user alone, and used only while it is still theirs (a folder
// of that name made by someone else, or a link, is never used).
QString UserTemporaryFolder()
{
    const QString folder = QDir::tempPath() + u"/pellmark-"_s + QString::number(::getuid());
    // The result of mkdir is not looked at, since the folder normally exists from an earlier call;
    // the lstat below decides. It has to be lstat and not stat, so that a link is seen as a link
    // and fails the S_ISDIR test.
    const QByteArray name = QFile::encodeName(folder);
    ::mkdir(name.constData(), 0700);
    struct stat info = {};
    if (::lstat(name.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid())
    {
        // The mask 077 picks the bits of group and others. A mode of 0755 leaves 055, so chmod
        // must succeed before the folder is used; 0700 leaves 0 and needs no change.
        if ((info.st_mode & 077) == 0 || ::chmod(name.constData(), 0700) == 0)
            return folder;
    }
    // Taken: the user's cache folder is private too.
    const QString fallback =
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + u"/pellmark/tmp"_s;
    return QDir().mkpath(fallback) ? fallback : QString();
}

bool IsOpticalDisc(const QStorageInfo& volume)
{
    const QByteArray type = volume.fileSystemType();
    return type == "iso9660" || type == "udf";
}

// The kernel says whether a block device (or the disk holding a partition) is removable.
bool IsRemovable(const QStorageInfo& volume)
{
    const QByteArray device = volume.device();
    if (!device.startsWith("/dev/") || IsOpticalDisc(volume))
        return false;
    // Sysfs lists devices by kernel name, so links under /dev are resolved before the last part of
    // the path is taken.
    const QString name = QFileInfo(QFile::decodeName(device)).canonicalFilePath().section(u'/', -1);
    if (name.isEmpty() || name.startsWith(u"sr"_s))
        return false;
    const QString sys = QFileInfo(u"/sys/class/block/"_s + name).canonicalFilePath();
    if (sys.isEmpty())
        return false;
    // A whole disk has the flag in its own sysfs folder. A partition such as sdb1 has none, and
    // its folder lies inside that of the disk, so the parent is tried next. The first flag that
    // opens decides.
    for (const QString& flag : {sys + u"/removable"_s, sys + u"/../removable"_s})
    {
        QFile file(flag);
        if (file.open(QIODevice::ReadOnly))
            return file.readAll().trimmed() == "1";
    }
    return false;
}

template <class Test> QString FirstMountPoint(Test test)
{
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && volume.isReady() && test(volume))
            return volume.rootPath();
    return QString();
}

QString ApplicationsFolder(bool shared)
{
    if (!shared)
    {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
        return IsFolder(folder) ? folder : QString();
    }
    // SharedDataFolder does not serve here: it falls back to a folder without the entry, while
    // this kind must be empty when no system folder has applications.
    for (const QString& folder : SystemDataFolders())
        if (IsFolder(folder + u"/applications"_s))
            return folder + u"/applications"_s;
    return QString();
}
} // namespace

CFolderName GetStandardFolder(int kind)
{
    switch (kind)
    {
    case 0:
        return CFolderName(QDir::currentPath());
    case 1:
    case 2:
        return CFolderName();
    case 3:
        return CFileName(ModulePath()).FolderName();
    case 4:
        return CFileName(ExecutablePath()).FolderName();
    case 5:
        return CFolderName(DocumentsFolder());
    case 6:
        return CFolderName(UserDataFolder() + u'/' + MakerAndProduct());
    case 7:
        // The same relative path is used for the search and for the result, so a folder that was
        // found for holding it is the one returned. The path is appended even when nothing was
        // found, so it may not exist yet.
        return CFolderName(SharedDataFolder(MakerAndProduct()) + u'/' + MakerAndProduct());
    case 8:
    {
        const QString below = pmx::GetProfileCompanyName() + u"/Common/"_s;
        return CFolderName(SharedDataFolder(below) + u'/' + below);
    }
    case 9:
        return CFolderName(u"/opt/"_s + pmx::GetProfileCompanyName());
    case 10:
        return CFolderName(FirstMountPoint(IsOpticalDisc));
    case 11:
        return CFolderName(FirstMountPoint(IsRemovable));
    case 12:
        return CFolderName(UserTemporaryFolder());
    case 13:
        return CFolderName(ApplicationsFolder(false));
    case 14:
        return CFolderName(ApplicationsFolder(true));
    case 15:
        return CFolderName(SharedDataFolder(QString()));
    default:
        return CFolderName();
    }
}
} // namespace file
