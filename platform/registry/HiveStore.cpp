#include "registry/HiveStore.h"

#include "registry/Registry.h"

#include "win/AtomicFile.h"
#include "win/LastError.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtGlobal>

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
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
// A group that keeps growing (a key held open and written without end) is written out at this size.
constexpr std::size_t kMaxGroupChanges = 1024;

std::mutex g_problemMutex;
QString g_problem;

// An exclusive flock on <hive>.lock for as long as the object lives; it serialises the writers of all
// processes. The lock file stays in place: removing it would let two writers lock different files. A
// lock taken on a file that is no longer the one of that name (someone removed it meanwhile) excludes
// nobody, so it is taken again on the file the name now gives.
class CLockFile
{
public:
    explicit CLockFile(const QString& path)
    {
        const QByteArray native = QFile::encodeName(path);
        for (int attempt = 0; attempt < kMaxAttempts; ++attempt)
        {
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
            struct stat held
            {
            };
            struct stat named
            {
            };
            if (::fstat(m_fd, &held) == 0 && ::stat(native.constData(), &named) == 0 &&
                held.st_dev == named.st_dev && held.st_ino == named.st_ino)
                return;
            ::close(m_fd);
            m_fd = -1;
        }
        m_error = EAGAIN;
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

// This process's id, asked of the system once per process (the stores look at it on every call) and
// again in a child that fork makes.
std::atomic<pid_t> g_process{0};

void AfterFork()
{
    g_process.store(::getpid(), std::memory_order_relaxed);
}

pid_t CurrentProcess()
{
    static const bool watched = ::pthread_atfork(nullptr, nullptr, &AfterFork) == 0;
    if (!watched)
        return ::getpid();
    pid_t self = g_process.load(std::memory_order_relaxed);
    if (self == 0)
    {
        self = ::getpid();
        g_process.store(self, std::memory_order_relaxed);
    }
    return self;
}

// The system's own code for a failed write where there is one (a full disk is ERROR_DISK_FULL).
DWORD WriteFailure(int error)
{
    const DWORD code = error == EIO ? ERROR_WRITE_FAULT : win::Win32ErrorFromErrno(error);
    return code == ERROR_INVALID_FUNCTION ? ERROR_CANTWRITE : code;
}

bool LaterThan(const timespec& a, const timespec& b)
{
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

timespec Next(timespec time)
{
    if (++time.tv_nsec == 1'000'000'000)
    {
        time.tv_nsec = 0;
        ++time.tv_sec;
    }
    return time;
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

CHiveStore::~CHiveStore()
{
    // At exit (or when the library holding this store is unloaded) the open group is written as a
    // close would write it; a thread that still holds the store is not waited for.
    std::unique_lock lock(m_mutex, std::try_to_lock);
    if (lock.owns_lock())
        Flush();
}

QString CHiveStore::RootName() const
{
    // No static objects: the store's destructor runs when those may be gone.
    return m_hive == EHive::User ? u"HKEY_CURRENT_USER"_s : u"HKEY_LOCAL_MACHINE"_s;
}

void CHiveStore::AdoptGroup()
{
    const pid_t self = CurrentProcess();
    if (m_owner == self)
        return;
    // A child made by fork inherits its parent's group; the parent writes it, the child forgets it.
    if (m_groupFile)
        m_groupFile->Release();
    m_groupFile.reset();
    if (!m_pending.empty())
        m_valid = false;
    m_pending.clear();
    m_groupBytes.clear();
    m_unflushed = false;
    m_owner = self;
}

void CHiveStore::DropGroup()
{
    m_groupFile.reset();
    m_groupBytes.clear();
    if (!m_pending.empty())
        m_valid = false;
    m_pending.clear();
}

void CHiveStore::Replay()
{
    m_groupCurrent = false;
    // Changes that no longer fit (their key was deleted meanwhile) are dropped, as they would have been
    // had the other writer come first.
    for (const Change& change : m_pending)
    {
        bool changed = false;
        change(m_root, changed);
    }
}

void CHiveStore::Reset()
{
    AdoptGroup();
    DropGroup();
    m_unflushed = false;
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
    // The setting is read at every access, but the path is made again only when the setting changed.
    QByteArray variable = qgetenv(kFolderVariable);
    if (!m_path.isEmpty() && variable == m_folderVariable)
        return;
    QString folder = QString::fromLocal8Bit(variable);
    m_folderVariable = std::move(variable);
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
        // A group belongs to the hive it was written for.
        if (!m_path.isEmpty())
            EndGroup();
        m_unflushed = false;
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

namespace
{
std::atomic<std::uint64_t> g_nextReadBatch{1};
thread_local std::uint64_t t_readBatch = 0;
thread_local int t_readBatchDepth = 0;
} // namespace

CReadBatch::CReadBatch() noexcept
{
    if (t_readBatchDepth++ == 0)
        t_readBatch = g_nextReadBatch.fetch_add(1, std::memory_order_relaxed);
}

CReadBatch::~CReadBatch()
{
    if (--t_readBatchDepth == 0)
        t_readBatch = 0;
}

std::uint64_t CurrentReadBatch() noexcept
{
    return t_readBatch;
}

DWORD CHiveStore::Refresh(bool forRead)
{
    SyncPath();
    AdoptGroup();
    const std::uint64_t batch = forRead ? CurrentReadBatch() : 0;
    if (batch != 0 && batch == m_lookedIn && m_valid && !m_damaged)
        return ERROR_SUCCESS;
    const DWORD result = Load(false, false);
    m_lookedIn = result == ERROR_SUCCESS ? batch : 0;
    return result;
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
        Replay();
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
        Replay();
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
                    // The open group was made against the damaged hive's contents; it goes with them.
                    DropGroup();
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
    // The open group's replacement is made already; a right taken away since fails its end.
    if (m_groupFile)
        return true;
    const QByteArray file = QFile::encodeName(m_path);
    if (::access(file.constData(), F_OK) == 0 && ::access(file.constData(), W_OK) != 0)
        return false;
    // The replacement and the lock file are made in the hive's folder.
    return CanWriteFolderOrNearestExisting(QFileInfo(m_path).absolutePath());
}

DWORD CHiveStore::Modify(Change change)
{
    SyncPath();
    AdoptGroup();
    if (!Writable())
        return ERROR_ACCESS_DENIED;
    // The callers have just brought the tree up to date.
    if (!m_valid)
    {
        if (const DWORD result = Load(false, false); result != ERROR_SUCCESS)
            return result;
    }

    bool changed = false;
    const DWORD result = change(m_root, changed);
    if (!changed)
        return result;
    if (result != ERROR_SUCCESS)
    {
        m_valid = false;
        return result;
    }
    m_pending.push_back(std::move(change));
    m_groupCurrent = false;
    if (!m_groupFile)
    {
        if (const DWORD written = WriteGroupFile(SerializeHive(m_root, RootName())); written != ERROR_SUCCESS)
        {
            DropGroup();
            return written;
        }
    }
    return m_pending.size() < kMaxGroupChanges ? ERROR_SUCCESS : EndGroup();
}

std::unique_ptr<win::CAtomicFile> CHiveStore::NewGroupFile() const
{
    // A new user hive is private to its user, as the user's part of the registry is; a replaced hive
    // keeps the permissions it had.
    return std::make_unique<win::CAtomicFile>(m_path, m_hive == EHive::User ? 0600 : 0666);
}

DWORD CHiveStore::WriteGroupFile(const QByteArray& bytes)
{
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QDir().mkpath(folder))
    {
        SetHiveProblem(u"Cannot create the registry folder %1"_s.arg(folder));
        return ERROR_CANTWRITE;
    }
    std::unique_ptr<win::CAtomicFile> file = NewGroupFile();
    if (!file->Open() || !file->Write(bytes))
    {
        SetHiveProblem(u"Cannot write the registry hive %1: %2"_s.arg(m_path, file->ErrorText()));
        return WriteFailure(file->Error());
    }
    m_groupFile = std::move(file);
    m_groupBytes = bytes;
    m_groupCurrent = true;
    return ERROR_SUCCESS;
}

DWORD CHiveStore::EndGroup(win::EFlush flush)
{
    AdoptGroup();
    if (m_pending.empty())
        return ERROR_SUCCESS;
    DWORD result = ERROR_SUCCESS;
    {
        CLockFile lock(m_path + u".lock"_s);
        if (!lock.Locked())
        {
            SetHiveProblem(
                u"Cannot lock the registry hive %1: %2"_s.arg(m_path, qt_error_string(lock.Error())));
            result = win::Win32ErrorFromErrno(lock.Error());
        }
        // Another process may have written since we last looked, and a file of the same size written
        // within the same clock tick can look unchanged: compare the bytes. A newer file gets the group's
        // changes applied again.
        else if (result = Load(true, true); result == ERROR_SUCCESS && !m_pending.empty())
        {
            const QByteArray bytes = m_groupCurrent ? m_groupBytes : SerializeHive(m_root, RootName());
            result = Save(bytes, flush);
        }
    }
    if (result != ERROR_SUCCESS)
        DropGroup();
    return result;
}

DWORD CHiveStore::Flush()
{
    AdoptGroup();
    if (!m_pending.empty())
        return EndGroup(win::EFlush::Now);
    if (!m_unflushed)
        return ERROR_SUCCESS;
    m_unflushed = false;
    const int error = win::FlushToDisk(m_path);
    // A hive that another process replaced or removed since is that process's to flush.
    if (error == 0 || error == ENOENT)
        return ERROR_SUCCESS;
    SetHiveProblem(u"Cannot flush the registry hive %1: %2"_s.arg(m_path, qt_error_string(error)));
    return WriteFailure(error);
}

DWORD CHiveStore::Save(const QByteArray& bytes, win::EFlush flush)
{
    // Readers know a new hive by its identity, and a file system may give two replacements within one
    // clock tick the same times, the same inode (the one the rename freed) and the same size: each
    // replacement is stamped later than the hive it replaces, which the lock has just shown us.
    timespec stamp{};
    ::clock_gettime(CLOCK_REALTIME, &stamp);
    if (m_identity.exists && !LaterThan(stamp, m_identity.modified))
        stamp = Next(m_identity.modified);
    const auto commit = [&](win::CAtomicFile& file)
    {
        file.SetModificationTime(stamp);
        return file.Commit(flush);
    };
    bool saved = (bytes == m_groupBytes || (m_groupFile->Rewind() && m_groupFile->Write(bytes))) &&
                 commit(*m_groupFile);
    // The group's file was made at its first change and may have lived long since; whoever removed it
    // meanwhile (a cleaner that took it for a killed writer's) leaves the group to be written afresh.
    if (!saved && m_groupFile->Error() == ENOENT)
    {
        m_groupFile = NewGroupFile();
        saved = m_groupFile->Open() && m_groupFile->Write(bytes) && commit(*m_groupFile);
    }
    if (!saved)
    {
        SetHiveProblem(u"Cannot write the registry hive %1: %2"_s.arg(m_path, m_groupFile->ErrorText()));
        return WriteFailure(m_groupFile->Error());
    }
    m_groupFile.reset();
    m_groupBytes.clear();
    m_pending.clear();
    m_unflushed = flush == win::EFlush::Later;
    SIdentity identity;
    StatFile(&identity);
    m_identity = identity;
    m_bytes = bytes;
    m_valid = true;
    m_damaged = false;
    return ERROR_SUCCESS;
}
} // namespace reg
