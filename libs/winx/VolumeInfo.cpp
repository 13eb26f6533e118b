#include "winx/VolumeInfo.h"

#include "winx/SystemRoot.h"

#include <QDir>
#include <QFileInfo>

#include <sys/statvfs.h>

using namespace Qt::StringLiterals;

namespace winx
{
namespace
{
// Mount tables write blanks, tabs, newlines and backslashes as octal escapes ("\040").
QString Unescape(const QByteArray& field)
{
    QByteArray out;
    for (qsizetype i = 0; i < field.size(); ++i)
    {
        if (field[i] == '\\' && i + 3 < field.size())
        {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok && code < 256)
            {
                out += char(code);
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return QString::fromUtf8(out);
}

struct SMount
{
    QString mountPoint;
    QString type;
    QString source;
    QString device; // "8:17"
};

bool IsInside(const QString& path, const QString& mountPoint)
{
    return mountPoint == u"/"_s || path == mountPoint || path.startsWith(mountPoint + u'/');
}

// The mount whose point is the longest prefix of the path; later mounts over the same point win.
bool FindMount(const QString& path, SMount& found)
{
    bool any = false;
    for (const QByteArray& line : ReadSystemFile(u"/proc/self/mountinfo"_s, 16 << 20).split('\n'))
    {
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype dash = fields.indexOf("-");
        if (fields.size() < 5 || dash < 6 || dash + 2 >= fields.size())
            continue;
        SMount mount{Unescape(fields[4]), Unescape(fields[dash + 1]), Unescape(fields[dash + 2]),
                     QString::fromLatin1(fields[2])};
        if (!IsInside(path, mount.mountPoint))
            continue;
        if (!any || mount.mountPoint.size() >= found.mountPoint.size())
        {
            found = mount;
            any = true;
        }
    }
    return any;
}

bool IsRemovable(const QString& device)
{
    // A partition's flag is on its disk, one folder up.
    const QString folder = u"/sys/dev/block/"_s + device;
    for (const QString& file : {folder + u"/removable"_s, folder + u"/../removable"_s})
    {
        const QByteArray flag = ReadSystemFile(file, 16).trimmed();
        if (!flag.isEmpty())
            return flag == "1";
    }
    return false;
}

UINT DriveTypeOf(const SMount& mount)
{
    static const QStringList network = {u"nfs"_s,       u"nfs4"_s,       u"cifs"_s,  u"smb3"_s,
                                        u"smbfs"_s,     u"9p"_s,         u"afs"_s,   u"ceph"_s,
                                        u"glusterfs"_s, u"fuse.sshfs"_s, u"sshfs"_s, u"davfs"_s};
    if (mount.type == u"iso9660"_s || mount.type == u"udf"_s)
        return CVolumeInfo::kDriveCdRom;
    if (mount.type == u"tmpfs"_s || mount.type == u"ramfs"_s)
        return CVolumeInfo::kDriveRamDisk;
    if (network.contains(mount.type))
        return CVolumeInfo::kDriveRemote;
    if (IsRemovable(mount.device))
        return CVolumeInfo::kDriveRemovable;
    return CVolumeInfo::kDriveFixed;
}

// The label whose link in /dev/disk/by-label names the source device.
QString LabelOf(const QString& source)
{
    if (!source.startsWith(u"/dev/"_s))
        return {};
    const QDir labels(SystemPath(u"/dev/disk/by-label"_s));
    const QString device = QFileInfo(SystemPath(source)).canonicalFilePath();
    if (device.isEmpty())
        return {};
    for (const QFileInfo& link : labels.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        if (link.canonicalFilePath() == device)
            return Unescape(link.fileName().replace(u"\\x20"_s, u"\\040"_s).toUtf8());
    return {};
}
} // namespace

CVolumeInfo::CVolumeInfo(const QString& path)
{
    const QString absolute =
        QDir::cleanPath(QDir::current().absoluteFilePath(path.isEmpty() ? u"."_s : path));
    const QString canonical = QFileInfo(absolute).canonicalFilePath();
    SMount mount;
    if (!FindMount(canonical.isEmpty() ? absolute : canonical, mount))
        return;
    m_root = mount.mountPoint;
    m_fileSystemName = mount.type;
    m_driveType = DriveTypeOf(mount);
    m_volumeName = LabelOf(mount.source);
    if (m_volumeName.isEmpty())
        m_volumeName = mount.source;
    struct statvfs facts
    {
    };
    if (statvfs(QFile::encodeName(SystemPath(m_root)).constData(), &facts) != 0)
        return;
    m_serialNumber = DWORD(facts.f_fsid & 0xFFFFFFFFu);
    m_maximumComponentLength = DWORD(facts.f_namemax);
    m_fileSystemFlags = DWORD(facts.f_flag);
    m_readable = true;
}

QString CVolumeInfo::GetDescription() const
{
    QString type;
    switch (m_driveType)
    {
    case kDriveRemovable:
        type = u"FDD"_s;
        break;
    case kDriveFixed:
        type = u"HDD"_s;
        break;
    case kDriveRemote:
        type = u"NET"_s;
        break;
    case kDriveCdRom:
        type = u"CD"_s;
        break;
    case kDriveRamDisk:
        type = u"RAM"_s;
        break;
    default:
        type = u"???"_s;
        break;
    }
    if (m_readable)
        return u"%1 [%2,%3] %4"_s.arg(m_root, type, m_fileSystemName, m_volumeName);
    return u"%1 [%2] Drive not ready"_s.arg(m_root, type);
}
} // namespace winx
