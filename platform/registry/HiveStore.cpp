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
#include <set>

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
// Changes that later ones took the place of are cleared out once they are this many and half the list.
constexpr std::size_t kMinReplacedToClear = 64;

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

QStringList FoldedPath(const QStringList& path)
{
    QStringList folded;
    folded.reserve(path.size());
    for (const QString& part : path)
        folded.append(FoldName(part));
    return folded;
}

// Whether path (folded) is at or below key (folded); strictly below when strict.
bool Inside(const QStringList& path, const QStringList& key, bool strict)
{
    return path.size() >= key.size() + (strict ? 1 : 0) && std::equal(key.begin(), key.end(), path.begin());
}

// Gives tree the key at path when view has it, spelt as there; the keys on the way hold nothing more.
void AddKeyFromView(SHiveKey& tree, const SHiveKey& view, const QStringList& path)
{
    if (path.isEmpty() || tree.Find(path) || !view.Find(path))
        return;
    SHiveKey* node = &tree;
    const SHiveKey* seen = &view;
    for (const QString& part : path)
    {
        seen = seen->Subkey(part);
        node = &node->AddSubkey(seen->name);
    }
}

// Adds a set-aside hive to the note that a program reads to tell its user. The machine hive has no note:
// it is shared, and no one user's program could mark it told.
void NoteSetAside(const QString& hive, const QString& aside)
{
    const QByteArray line = QFile::encodeName(QFileInfo(aside).absoluteFilePath()) + '\n';
    const int fd = ::open(QFile::encodeName(SetAsideNote(hive)).constData(),
                          O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600);
    if (fd < 0)
        return;
    // Without the note the program does not tell of it; the set-aside itself is reported all the same.
    [[maybe_unused]] const ssize_t written = ::write(fd, line.constData(), std::size_t(line.size()));
    ::close(fd);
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

QString SetAsideNote(const QString& hive)
{
    return hive + u".set-aside"_s;
}

QStringList CHiveStore::TakeSetAside()
{
    // Under the writers' lock, which the noting holds too: no line is written to a note being taken.
    const QString& hive = Path();
    const CLockFile lock(hive + u".lock"_s);
    if (!lock.Locked())
        return {};
    const QByteArray note = QFile::encodeName(SetAsideNote(hive));
    const int fd = ::open(note.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return {};
    struct stat info
    {
    };
    QByteArray bytes;
    const int read = ReadHiveFile(fd, info, bytes);
    ::close(fd);
    // Whatever stands at the note's name, read or not, is taken: it would be met again at every start.
    ::unlink(note.constData());
    QStringList asides;
    if (read == 0)
        for (const QByteArray& line : bytes.split('\n'))
            if (!line.isEmpty())
                asides.append(QFile::decodeName(line));
    return asides;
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
    // At exit (or when the library holding this store is unloaded) the open groups are written as
    // closes would write them; a thread that still holds the store is not waited for.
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
    // A child made by fork inherits its parent's groups; the parent writes them, the child forgets them.
    for (auto& [id, group] : m_groups)
        group.file->Release();
    m_groups.clear();
    if (!m_pending.empty())
        m_valid = false;
    m_pending.clear();
    m_replaced = 0;
    m_serialized = 0;
    m_unflushed = false;
    m_owner = self;
}

void CHiveStore::RemovePending(const std::function<bool(const SPending&)>& remove)
{
    std::erase_if(m_pending, remove);
    m_replaced = 0;
    for (auto& [id, group] : m_groups)
        group.values.clear();
    for (std::size_t i = 0; i < m_pending.size(); ++i)
    {
        const SPending& pending = m_pending[i];
        if (!pending.change)
            ++m_replaced;
        else if (!pending.slot.isEmpty() && pending.group != kWritten)
            m_groups[pending.group].values[pending.slot] = i;
    }
}

bool CHiveStore::Takes(const SPending& removal, const SPending& pending)
{
    return Inside(pending.folded, removal.folded, removal.keepsKey) ||
           (removal.keepsKey && pending.folded == removal.folded && !pending.slot.isEmpty());
}

void CHiveStore::ForgetWritten(GroupId group)
{
    // What the group's deletes took from the file (changes made before them inside their keys) no other
    // group writes again.
    std::vector<const SPending*> removals; // the group's deletes later than the change looked at
    bool took = false;
    for (auto it = m_pending.rbegin(); it != m_pending.rend(); ++it)
    {
        SPending& pending = *it;
        if (pending.group == group)
        {
            if (pending.removes)
                removals.push_back(&pending);
            continue;
        }
        if (pending.change &&
            std::any_of(removals.begin(), removals.end(),
                        [&pending](const SPending* removal) { return Takes(*removal, pending); }))
        {
            pending.change = nullptr;
            took = true;
        }
    }
    for (SPending& pending : m_pending)
    {
        if (pending.group == group)
            pending.group = kWritten;
    }
    m_groups.erase(group);
    ForgetSettled();
    if (took)
    {
        // A group left with no change writes nothing.
        std::set<GroupId> changing;
        for (const SPending& pending : m_pending)
            changing.insert(pending.group);
        std::erase_if(m_groups, [&changing](const auto& entry) { return !changing.contains(entry.first); });
    }
}

void CHiveStore::ForgetSettled()
{
    // A written change stays while an open group's earlier delete would take it from the file: that
    // group writes it again after the delete, where it was made.
    std::vector<const SPending*> removals; // the open groups' deletes earlier than the change looked at
    for (SPending& pending : m_pending)
    {
        if (!pending.change)
            continue;
        if (pending.group != kWritten)
        {
            if (pending.removes)
                removals.push_back(&pending);
        }
        else if (std::none_of(removals.begin(), removals.end(),
                              [&pending](const SPending* removal) { return Takes(*removal, pending); }))
        {
            pending.change = nullptr;
        }
    }
    RemovePending([](const SPending& pending) { return !pending.change; });
}

void CHiveStore::ClearDeletedSubkeys(SHiveKey& tree, std::size_t index) const
{
    // A key is deleted a level at a time, its subkeys perhaps by another group: the delete saw the key
    // without them. When every subkey the file holds went so, before the delete, they go first and the
    // delete takes the key, which takes them in any case; one this process never deleted keeps the key.
    const SPending& removal = m_pending[index];
    SHiveKey* node = tree.Find(removal.folded);
    if (!node || node->subkeys.empty())
        return;
    const auto deleted = [this, &removal, index](const QString& folded)
    {
        const QStringList path = removal.folded + QStringList{folded};
        return std::any_of(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(index),
                           [&](const SPending& other)
                           {
                               return other.change && other.group != removal.group && other.removes &&
                                      !other.keepsKey && Inside(path, other.folded, false);
                           });
    };
    for (const auto& [folded, subkey] : node->subkeys)
    {
        if (!deleted(folded))
            return;
    }
    node->subkeys.clear();
}

void CHiveStore::DropGroup(GroupId group)
{
    const auto it = m_groups.find(group);
    if (it == m_groups.end())
        return;
    m_groups.erase(it);
    if (m_serialized == group)
        m_serialized = 0;
    // The tree is made again from the file and the other groups' changes.
    m_valid = false;
    for (SPending& pending : m_pending)
    {
        if (pending.group == group)
            pending.change = nullptr;
    }
    ForgetSettled();
}

void CHiveStore::DropGroups()
{
    m_groups.clear();
    m_serialized = 0;
    if (!m_pending.empty())
        m_valid = false;
    m_pending.clear();
    m_replaced = 0;
}

void CHiveStore::Replay()
{
    m_serialized = 0;
    // Changes that no longer fit (their key was deleted meanwhile) are dropped, as they would have been
    // had the other writer come first.
    for (const SPending& pending : m_pending)
    {
        bool changed = false;
        if (pending.change)
            pending.change(m_root, changed);
    }
}

void CHiveStore::Reset()
{
    AdoptGroup();
    DropGroups();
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
            EndGroups(win::EFlush::Now);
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
                    // The open groups were made against the damaged hive's contents; they go with them.
                    DropGroups();
                    if (m_hive == EHive::User)
                        NoteSetAside(m_path, aside);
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
    // The open groups' replacements are made already; a right taken away since fails their end.
    if (!m_groups.empty())
        return true;
    const QByteArray file = QFile::encodeName(m_path);
    if (::access(file.constData(), F_OK) == 0 && ::access(file.constData(), W_OK) != 0)
        return false;
    // The replacement and the lock file are made in the hive's folder.
    return CanWriteFolderOrNearestExisting(QFileInfo(m_path).absolutePath());
}

DWORD CHiveStore::Modify(GroupId group, Change change, SScope scope)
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
    // A delete leaves the other groups' changes inside its key with them until the delete is in the file:
    // should it fail, or the process end first, those groups still write what their ends answer for.
    QStringList folded = FoldedPath(scope.key);
    SGroup& state = m_groups[group];
    QString slot = scope.value ? folded.join(u'\\') + u'\n' + FoldName(*scope.value) : QString();
    if (!slot.isEmpty())
    {
        const auto [it, added] = state.values.try_emplace(slot, m_pending.size());
        if (!added)
        {
            m_pending[it->second].change = nullptr;
            ++m_replaced;
            it->second = m_pending.size();
        }
    }
    m_pending.push_back({group, std::move(change), std::move(folded), std::move(scope.needs), std::move(slot),
                         scope.removes, scope.keepsKey});
    m_serialized = 0;
    if (!state.file)
    {
        if (const DWORD written = WriteGroupFile(state, SerializeHive(m_root, RootName()));
            written != ERROR_SUCCESS)
        {
            DropGroup(group);
            return written;
        }
        // With no other group open, that file holds what the group will put in place.
        if (m_groups.size() == 1)
            m_serialized = group;
    }
    if (m_replaced >= kMinReplacedToClear && 2 * m_replaced >= m_pending.size())
        RemovePending([](const SPending& pending) { return !pending.change; });
    return ERROR_SUCCESS;
}

std::unique_ptr<win::CAtomicFile> CHiveStore::NewGroupFile() const
{
    // A new user hive is private to its user, as the user's part of the registry is; a replaced hive
    // keeps the permissions it had.
    return std::make_unique<win::CAtomicFile>(m_path, m_hive == EHive::User ? 0600 : 0666);
}

DWORD CHiveStore::WriteGroupFile(SGroup& state, const QByteArray& bytes)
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
    state.file = std::move(file);
    state.bytes = bytes;
    return ERROR_SUCCESS;
}

DWORD CHiveStore::EndGroup(GroupId group, win::EFlush flush)
{
    AdoptGroup();
    if (!m_groups.contains(group))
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
        // within the same clock tick can look unchanged: compare the bytes. A newer file gets the groups'
        // changes applied again (a damaged one takes them all with it).
        else if (result = Load(true, true); result == ERROR_SUCCESS)
        {
            if (const auto it = m_groups.find(group); it != m_groups.end())
                result = WriteGroup(group, it->second, flush);
        }
    }
    if (result != ERROR_SUCCESS)
        DropGroup(group);
    return result;
}

// With the lock held and the tree current: puts the file with the group's changes in place.
DWORD CHiveStore::WriteGroup(GroupId group, SGroup& state, win::EFlush flush)
{
    if (m_groups.size() == 1)
    {
        // The tree is the file with this group's changes, as it will be.
        const QByteArray bytes = m_serialized == group ? state.bytes : SerializeHive(m_root, RootName());
        if (const DWORD result = Save(state, bytes, flush); result != ERROR_SUCCESS)
            return result;
        m_groups.clear();
        m_pending.clear();
        m_replaced = 0;
        m_serialized = 0;
        return ERROR_SUCCESS;
    }

    // Other groups are open: the file as it stands with this group's changes only.
    SHiveKey written;
    QString reason;
    if (!ParseHive(m_bytes, RootName(), written, &reason))
    {
        SetHiveProblem(u"Cannot read the registry hive %1 again: %2"_s.arg(m_path, reason));
        return ERROR_BADDB;
    }
    // The tree without the other groups' deletes, which are not in the file yet and may never be: made
    // when one of them hides a key that this group wrote into.
    std::unique_ptr<SHiveKey> undeleted;
    std::vector<const SPending*> removals; // the group's deletes so far
    for (std::size_t i = 0; i < m_pending.size(); ++i)
    {
        const SPending& pending = m_pending[i];
        if (!pending.change)
            continue;
        if (pending.group == group)
        {
            if (pending.removes)
            {
                removals.push_back(&pending);
                if (!pending.keepsKey)
                    ClearDeletedSubkeys(written, i);
            }
        }
        // Another group's write that is in the file already goes again after a delete of this group made
        // before it.
        else if (pending.group != kWritten ||
                 std::none_of(removals.begin(), removals.end(),
                              [&pending](const SPending* removal) { return Takes(*removal, pending); }))
        {
            continue;
        }
        // A key that only another open group made is written with the value put in it.
        AddKeyFromView(written, m_root, pending.needs);
        if (!pending.needs.isEmpty() && !written.Find(pending.needs) && !undeleted &&
            std::any_of(m_pending.begin(), m_pending.end(),
                        [group](const SPending& other)
                        { return other.group != group && other.group != kWritten && other.removes; }))
        {
            undeleted = std::make_unique<SHiveKey>();
            ParseHive(m_bytes, RootName(), *undeleted, nullptr);
            for (const SPending& other : m_pending)
            {
                bool changed = false;
                if (other.change && (other.group == group || other.group == kWritten || !other.removes))
                    other.change(*undeleted, changed);
            }
        }
        if (undeleted)
            AddKeyFromView(written, *undeleted, pending.needs);
        bool changed = false;
        pending.change(written, changed);
    }
    if (const DWORD result = Save(state, SerializeHive(written, RootName()), flush); result != ERROR_SUCCESS)
        return result;
    ForgetWritten(group);
    // The tree is now the new file with the other groups' changes.
    std::swap(m_root.values, written.values);
    std::swap(m_root.subkeys, written.subkeys);
    Replay();
    return ERROR_SUCCESS;
}

DWORD CHiveStore::EndGroups(win::EFlush flush)
{
    AdoptGroup();
    DWORD result = ERROR_SUCCESS;
    // Oldest first; a group that fails (or a damaged hive) takes its changes out of m_groups.
    while (!m_groups.empty())
    {
        const DWORD ended = EndGroup(m_groups.begin()->first, flush);
        if (result == ERROR_SUCCESS)
            result = ended;
    }
    return result;
}

DWORD CHiveStore::FlushGroup(GroupId group)
{
    AdoptGroup();
    return FlushFile(group != 0 ? EndGroup(group, win::EFlush::Later) : ERROR_SUCCESS);
}

DWORD CHiveStore::Flush()
{
    return FlushFile(EndGroups(win::EFlush::Later));
}

// Puts on the disk what this process put in place unflushed; result is the answer so far.
DWORD CHiveStore::FlushFile(DWORD result)
{
    if (!m_unflushed)
        return result;
    m_unflushed = false;
    const int error = win::FlushToDisk(m_path);
    // A hive that another process replaced or removed since is that process's to flush.
    if (error == 0 || error == ENOENT)
        return result;
    SetHiveProblem(u"Cannot flush the registry hive %1: %2"_s.arg(m_path, qt_error_string(error)));
    return result == ERROR_SUCCESS ? WriteFailure(error) : result;
}

DWORD CHiveStore::Save(SGroup& state, const QByteArray& bytes, win::EFlush flush)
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
    bool saved =
        (bytes == state.bytes || (state.file->Rewind() && state.file->Write(bytes))) && commit(*state.file);
    // The group's file was made at its first change and may have lived long since; whoever removed it
    // meanwhile (a cleaner that took it for a killed writer's) leaves the group to be written afresh.
    if (!saved && state.file->Error() == ENOENT)
    {
        state.file = NewGroupFile();
        saved = state.file->Open() && state.file->Write(bytes) && commit(*state.file);
    }
    if (!saved)
    {
        SetHiveProblem(u"Cannot write the registry hive %1: %2"_s.arg(m_path, state.file->ErrorText()));
        return WriteFailure(state.file->Error());
    }
    state.file.reset();
    state.bytes.clear();
    // A replacement flushed now leaves nothing unflushed, whoever wrote before it.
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
