#include "registry/HiveStore.h"

#include "win/AtomicFile.h"
#include "win/LastError.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtGlobal>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>

using namespace Qt::StringLiterals;

namespace reg
{
namespace
{
constexpr char kFolderVariable[] = "PELLMARK_REGISTRY_DIR";
constexpr char kMachineReadOnlyVariable[] = "PELLMARK_REGISTRY_MACHINE_READONLY";
constexpr char16_t kMachineFolder[] = u"/var/lib/pellmark-registry";
// A hive that changes while we read or set it aside is looked at again, but not for ever.
constexpr int kMaxAttempts = 3;

std::mutex g_problemMutex;
QString g_problem;

// An exclusive flock on <hive>.lock for as long as the object lives; it serialises the writers of all
// processes. The lock file stays in place: removing it would let two writers lock different files.
class CLockFile
{
public:
    explicit CLockFile(const QString& path)
    {
        const QByteArray native = QFile::encodeName(path);
        m_fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (m_fd < 0)
        {
            m_error = errno;
            return;
        }
        while (::flock(m_fd, LOCK_EX) != 0)
        {
            if (errno == EINTR)
                continue;
            m_error = errno;
            ::close(m_fd);
            m_fd = -1;
            return;
        }
    }
    ~CLockFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    CLockFile(const CLockFile&) = delete;
    CLockFile& operator=(const CLockFile&) = delete;

    bool Locked() const { return m_fd >= 0; }
    int Error() const { return m_error; }

private:
    int m_fd = -1;
    int m_error = 0;
};

// ReadHiveFile's answers beside errno values.
constexpr int kNotRegular = -1;
constexpr int kTooLarge = -2;

// Reads an open hive file whole, with info telling exactly the file that is read (not the one looked at
// before): 0, kNotRegular, kTooLarge or the errno of the failure. The size is checked both before and
// while reading, since a file can grow in between.
int ReadHiveFile(int fd, struct stat& info, QByteArray& bytes)
{
    if (::fstat(fd, &info) != 0)
        return errno;
    if (!S_ISREG(info.st_mode))
        return kNotRegular;
    if (info.st_size > kMaxHiveBytes)
        return kTooLarge;
    bytes.resize(static_cast<qsizetype>(info.st_size) + 1);
    qsizetype used = 0;
    for (;;)
    {
        if (used == bytes.size())
        {
            if (used > kMaxHiveBytes)
                return kTooLarge;
            bytes.resize(std::min<qsizetype>(used * 2 + 4096, kMaxHiveBytes + 1));
        }
        const ssize_t n = ::read(fd, bytes.data() + used, static_cast<std::size_t>(bytes.size() - used));
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            break;
        used += n;
    }
    if (used > kMaxHiveBytes)
        return kTooLarge;
    bytes.truncate(used);
    return 0;
}

bool CanWriteFolderOrNearestExisting(QString folder)
{
    while (!QFileInfo::exists(folder))
    {
        const QString parent = QFileInfo(folder).absolutePath();
        if (parent == folder)
            return false;
        folder = parent;
    }
    return ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}
} // namespace

void SetHiveProblem(const QString& problem)
{
    // Straight to stderr: a Qt message handler might itself use the registry, whose hive lock we hold.
    std::fprintf(stderr, "%s\n", problem.toLocal8Bit().constData());
    std::lock_guard lock(g_problemMutex);
    g_problem = problem;
}

QString HiveProblem()
{
    std::lock_guard lock(g_problemMutex);
    return g_problem;
}

void ClearHiveProblem()
{
    std::lock_guard lock(g_problemMutex);
    g_problem.clear();
}

bool CHiveStore::SIdentity::operator==(const SIdentity& other) const
{
    if (exists != other.exists)
        return false;
    return !exists ||
           (device == other.device && inode == other.inode && size == other.size &&
            modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
            changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec);
}

CHiveStore& CHiveStore::Get(EHive hive)
{
    static CHiveStore user(EHive::User);
    static CHiveStore machine(EHive::Machine);
    return hive == EHive::User ? user : machine;
}

const QString& CHiveStore::RootName() const
{
    static const QString user = u"HKEY_CURRENT_USER"_s;
    static const QString machine = u"HKEY_LOCAL_MACHINE"_s;
    return m_hive == EHive::User ? user : machine;
}

void CHiveStore::Reset()
{
    m_defaultFolder.clear();
    m_path.clear();
    m_root.Clear();
    m_valid = false;
    m_damaged = false;
    m_identity = {};
    m_bytes.clear();
}

void CHiveStore::SyncPath()
{
    QString folder = qEnvironmentVariable(kFolderVariable);
    if (folder.isEmpty())
    {
        if (m_defaultFolder.isEmpty())
        {
            if (m_hive == EHive::Machine)
            {
                m_defaultFolder = QString::fromUtf16(kMachineFolder);
            }
            else
            {
                QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
                if (config.isEmpty())
                    config = QDir::homePath() + u"/.config"_s;
                m_defaultFolder = config + u"/pellmark-registry"_s;
            }
        }
        folder = m_defaultFolder;
    }
    const QString path = folder + u'/' + RootName() + u".reg"_s;
    if (path != m_path)
    {
        m_path = path;
        m_root.Clear();
        m_valid = false;
        m_damaged = false;
        m_bytes.clear();
    }
}

DWORD CHiveStore::StatFile(SIdentity* identity)
{
    *identity = {};
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(m_path).constData(), &info) != 0)
    {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            return ERROR_SUCCESS;
        SetHiveProblem(u"Cannot reach the registry hive %1: %2"_s.arg(m_path, qt_error_string(error)));
        return win::Win32ErrorFromErrno(error);
    }
    identity->exists = true;
    identity->device = info.st_dev;
    identity->inode = info.st_ino;
    identity->size = info.st_size;
    identity->modified = info.st_mtim;
    identity->changed = info.st_ctim;
    return ERROR_SUCCESS;
}

DWORD CHiveStore::Refresh()
{
    SyncPath();
    return Load(false, false);
}

DWORD CHiveStore::Load(bool lockHeld, bool compareBytes, int attempt)
{
    SIdentity identity;
    if (const DWORD result = StatFile(&identity); result != ERROR_SUCCESS)
    {
        m_valid = false;
        return result;
    }
    if (!compareBytes && m_valid && identity == m_identity)
    {
        // A damaged hive left in place for want of rights is set aside once we have them.
        if (m_damaged && Writable())
            return SetAside(identity, QString(m_damage), lockHeld, attempt);
        return m_damaged ? ERROR_BADDB : ERROR_SUCCESS;
    }
    if (!identity.exists)
    {
        m_root.Clear();
        m_bytes.clear();
        m_identity = identity;
        m_valid = true;
        m_damaged = false;
        return ERROR_SUCCESS;
    }

    // Without blocking: a FIFO put in the hive's place must not hang the reader until someone writes.
    const int fd =
        ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
    {
        const int error = errno;
        // Renamed away between the look and the open: look again.
        if ((error == ENOENT || error == ENOTDIR) && attempt + 1 < kMaxAttempts)
            return Load(lockHeld, compareBytes, attempt + 1);
        m_valid = false;
        SetHiveProblem(u"Cannot read the registry hive %1: %2"_s.arg(m_path, qt_error_string(error)));
        return error == EACCES || error == EPERM ? ERROR_ACCESS_DENIED : ERROR_CANTREAD;
    }
    QByteArray bytes;
    struct stat info
    {
    };
    const int readError = ReadHiveFile(fd, info, bytes);
    ::close(fd);
    if (readError == 0 || readError == kNotRegular || readError == kTooLarge)
    {
        identity.device = info.st_dev;
        identity.inode = info.st_ino;
        identity.size = info.st_size;
        identity.modified = info.st_mtim;
        identity.changed = info.st_ctim;
    }
    if (readError == kNotRegular)
        return SetAside(identity, u"it is not a regular file"_s, lockHeld, attempt);
    if (readError == kTooLarge)
        return SetAside(identity, u"it is larger than %1 MiB"_s.arg(kMaxHiveBytes >> 20), lockHeld, attempt);
    if (readError != 0)
    {
        m_valid = false;
        SetHiveProblem(u"Cannot read the registry hive %1: %2"_s.arg(m_path, qt_error_string(readError)));
        return ERROR_CANTREAD;
    }

    if (m_valid && !m_damaged && bytes == m_bytes)
    {
        m_identity = identity;
        return ERROR_SUCCESS;
    }
    QString reason;
    if (ParseHive(bytes, RootName(), m_root, &reason))
    {
        m_identity = identity;
        m_bytes = bytes;
        m_valid = true;
        m_damaged = false;
        return ERROR_SUCCESS;
    }
    return SetAside(identity, reason, lockHeld, attempt);
}

DWORD CHiveStore::SetAside(const SIdentity& identity, const QString& reason, bool lockHeld, int attempt)
{
    m_root.Clear();
    m_bytes.clear();
    if (Writable())
    {
        std::optional<CLockFile> lock;
        if (!lockHeld)
            lock.emplace(m_path + u".lock"_s);
        if (lockHeld || lock->Locked())
        {
            SIdentity now;
            StatFile(&now);
            if (!(now == identity))
            {
                // Another writer replaced the file since we read it; that one may be sound.
                if (attempt + 1 < kMaxAttempts)
                    return Load(true, false, attempt + 1);
            }
            else
            {
                const QString stem =
                    m_path + u".corrupt-"_s + QDateTime::currentDateTime().toString(u"yyyyMMdd-HHmmss"_s);
                QString aside = stem;
                for (int n = 2; QFileInfo::exists(aside); ++n)
                    aside = stem + u'-' + QString::number(n);
                if (::rename(QFile::encodeName(m_path).constData(), QFile::encodeName(aside).constData()) ==
                    0)
                {
                    SetHiveProblem(
                        u"The registry hive %1 is damaged (%2); it was kept as %3 and a new hive begun."_s
                            .arg(m_path, reason, aside));
                    m_identity = {};
                    m_valid = true;
                    m_damaged = false;
                    return ERROR_BADDB;
                }
            }
        }
    }
    SetHiveProblem(u"The registry hive %1 is damaged (%2) and could not be set aside."_s.arg(m_path, reason));
    m_identity = identity;
    m_valid = true;
    m_damaged = true;
    m_damage = reason;
    return ERROR_BADDB;
}

bool CHiveStore::Writable()
{
    if (m_hive == EHive::Machine)
    {
        const QByteArray readOnly = qgetenv(kMachineReadOnlyVariable);
        if (!readOnly.isEmpty() && readOnly != "0")
            return false;
    }
    SyncPath();
    const QByteArray file = QFile::encodeName(m_path);
    if (::access(file.constData(), F_OK) == 0 && ::access(file.constData(), W_OK) != 0)
        return false;
    // The replacement and the lock file are made in the hive's folder.
    return CanWriteFolderOrNearestExisting(QFileInfo(m_path).absolutePath());
}

DWORD CHiveStore::Modify(const std::function<DWORD(SHiveKey& root, bool& changed)>& change)
{
    SyncPath();
    if (!Writable())
        return ERROR_ACCESS_DENIED;
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QDir().mkpath(folder))
    {
        SetHiveProblem(u"Cannot create the registry folder %1"_s.arg(folder));
        return ERROR_CANTWRITE;
    }
    CLockFile lock(m_path + u".lock"_s);
    if (!lock.Locked())
    {
        SetHiveProblem(u"Cannot lock the registry hive %1: %2"_s.arg(m_path, qt_error_string(lock.Error())));
        return win::Win32ErrorFromErrno(lock.Error());
    }
    // Another process may have written since we last looked, and a file of the same size written within
    // the same clock tick can look unchanged: compare the bytes.
    if (const DWORD result = Load(true, true); result != ERROR_SUCCESS)
        return result;

    bool changed = false;
    const DWORD result = change(m_root, changed);
    if (!changed)
        return result;
    if (result != ERROR_SUCCESS)
    {
        m_valid = false;
        return result;
    }
    return Save();
}

DWORD CHiveStore::Save()
{
    const QByteArray bytes = SerializeHive(m_root, RootName());
    // A new user hive is private to its user, as the user's part of the registry is; a replaced hive
    // keeps the permissions it had.
    int error = 0;
    if (!win::WriteFileAtomically(m_path, bytes, &error, m_hive == EHive::User ? 0600 : 0666))
    {
        SetHiveProblem(u"Cannot write the registry hive %1: %2"_s.arg(m_path, qt_error_string(error)));
        m_valid = false;
        // The system's own code where there is one (a full disk is ERROR_DISK_FULL), else a failed write.
        const DWORD code = error == EIO ? ERROR_WRITE_FAULT : win::Win32ErrorFromErrno(error);
        return code == ERROR_INVALID_FUNCTION ? ERROR_CANTWRITE : code;
    }
    SIdentity identity;
    StatFile(&identity);
    m_identity = identity;
    m_bytes = bytes;
    m_valid = true;
    m_damaged = false;
    return ERROR_SUCCESS;
}
} // namespace reg
