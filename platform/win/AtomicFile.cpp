#include "win/AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

using namespace Qt::StringLiterals;

namespace win
{
namespace
{
constexpr char16_t kInfix[] = u".zvtmp-";
constexpr int kRandomLength = 6;
constexpr char kRandomCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::atomic<AtomicWriteFaultHook> g_hook{nullptr};
std::atomic<SyncFunction> g_sync{nullptr};

int Fault(EAtomicWriteStep step, const QString& temporary)
{
    const AtomicWriteFaultHook hook = g_hook.load();
    return hook ? hook(step, temporary) : 0;
}

int Sync(int fd)
{
    const SyncFunction sync = g_sync.load();
    return sync ? sync(fd) : ::fsync(fd);
}

QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

QString Resolve(const QString& path)
{
    struct stat info
    {
    };
    if (::lstat(Native(path).constData(), &info) != 0 || !S_ISLNK(info.st_mode))
        return path;
    const QFileInfo link(path);
    const QString canonical = link.canonicalFilePath();
    return canonical.isEmpty() ? link.symLinkTarget() : canonical;
}

// Flushes the folder holding path; some file systems refuse to.
void SyncFolder(const QString& path)
{
    const int folder =
        ::open(Native(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0)
    {
        Sync(folder);
        ::close(folder);
    }
}
} // namespace

void SetAtomicWriteFaultHook(AtomicWriteFaultHook hook)
{
    g_hook.store(hook);
}

void SetSyncFunction(SyncFunction sync)
{
    g_sync.store(sync);
}

int FlushToDisk(const QString& path)
{
    const int fd = ::open(Native(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return errno;
    const int error = Sync(fd) == 0 ? 0 : errno;
    ::close(fd);
    if (error == 0)
        SyncFolder(Resolve(path));
    return error;
}

bool IsTemporaryFileName(const QString& fileName, const QString& targetName)
{
    const QString prefix = targetName + QString::fromUtf16(kInfix);
    if (fileName.size() != prefix.size() + kRandomLength || !fileName.startsWith(prefix))
        return false;
    for (qsizetype i = prefix.size(); i < fileName.size(); ++i)
    {
        const char16_t c = fileName.at(i).unicode();
        if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')))
            return false;
    }
    return true;
}

int RemoveStaleTemporaryFiles(const QString& target)
{
    const QFileInfo info(Resolve(target));
    const QString name = info.fileName();
    const QByteArray folder = Native(info.absolutePath());
    // Listed with the system's own calls: a name filter would build a pattern matcher on every write.
    const QByteArray prefix = Native(name + QString::fromUtf16(kInfix));
    std::vector<QByteArray> candidates;
    if (DIR* listing = ::opendir(folder.constData()))
    {
        while (const dirent* entry = ::readdir(listing))
        {
            if (std::strncmp(entry->d_name, prefix.constData(), static_cast<std::size_t>(prefix.size())) == 0)
                candidates.emplace_back(entry->d_name);
        }
        ::closedir(listing);
    }
    int removed = 0;
    for (const QByteArray& candidate : candidates)
    {
        if (!IsTemporaryFileName(QFile::decodeName(candidate), name))
            continue;
        const QByteArray path = folder + '/' + candidate;
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        // A writer that is alive holds its lock; the file of one that was killed is free.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        {
            struct stat held
            {
            };
            struct stat named
            {
            };
            // Only the file we locked, not one that took its name meanwhile.
            if (::fstat(fd, &held) == 0 && ::lstat(path.constData(), &named) == 0 && S_ISREG(named.st_mode) &&
                held.st_dev == named.st_dev && held.st_ino == named.st_ino && ::unlink(path.constData()) == 0)
                ++removed;
        }
        ::close(fd);
    }
    return removed;
}

CAtomicFile::CAtomicFile(const QString& path, mode_t newMode) : m_path(path), m_newMode(newMode) {}

CAtomicFile::~CAtomicFile()
{
    if (!m_committed)
        Discard();
}

bool CAtomicFile::Fail(int error)
{
    if (m_error == 0)
        m_error = error != 0 ? error : EIO;
    return false;
}

bool CAtomicFile::Open()
{
    if (m_fd >= 0 || m_committed)
        return Fail(EBUSY);
    m_target = Resolve(m_path);
    RemoveStaleTemporaryFiles(m_target);

    struct stat old
    {
    };
    const bool replacing = ::stat(Native(m_target).constData(), &old) == 0;
    if (replacing && !S_ISREG(old.st_mode))
        return Fail(S_ISDIR(old.st_mode) ? EISDIR : EINVAL);
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        QString name = m_target + QString::fromUtf16(kInfix);
        for (int i = 0; i < kRandomLength; ++i)
            name += QLatin1Char(
                kRandomCharacters[QRandomGenerator::system()->bounded(int(sizeof(kRandomCharacters) - 1))]);
        const QByteArray native = Native(name);
        const int fd =
            ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, replacing ? 0600 : m_newMode);
        if (fd < 0)
        {
            if (errno == EEXIST)
                continue;
            return Fail(errno);
        }
        // Taken before anything is written, so that no other writer mistakes the file for a stale one.
        Fault(EAtomicWriteStep::Opened, name);
        if (::flock(fd, LOCK_EX) != 0)
        {
            const int error = errno;
            ::unlink(native.constData());
            ::close(fd);
            return Fail(error);
        }
        // Another writer's cleaning may have come between the creation and the lock and removed the
        // file as stale: then this writer makes another.
        struct stat held
        {
        };
        struct stat named
        {
        };
        if (::fstat(fd, &held) != 0 || ::lstat(native.constData(), &named) != 0 ||
            held.st_dev != named.st_dev || held.st_ino != named.st_ino)
        {
            ::close(fd);
            continue;
        }
        m_fd = fd;
        m_temporary = name;
        break;
    }
    if (m_fd < 0)
        return Fail(EEXIST);
    if (replacing && ::fchmod(m_fd, old.st_mode & 07777) != 0)
    {
        const int error = errno;
        Discard();
        return Fail(error);
    }
    if (const int error = Fault(EAtomicWriteStep::Created, m_temporary); error != 0)
    {
        Discard();
        return Fail(error);
    }
    return true;
}

bool CAtomicFile::Write(const char* data, std::size_t size)
{
    if (m_fd < 0 || m_error != 0)
        return Fail(EBADF);
    // A file that missed a write is never put in place: it goes at once.
    const auto failed = [this](int error)
    {
        Discard();
        return Fail(error);
    };
    if (const int error = Fault(EAtomicWriteStep::Written, m_temporary); error != 0)
        return failed(error);
    while (size > 0)
    {
        const ssize_t n = ::write(m_fd, data, size);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return failed(errno);
        }
        if (n == 0)
            return failed(ENOSPC);
        data += n;
        size -= static_cast<std::size_t>(n);
        m_size += n;
    }
    return true;
}

bool CAtomicFile::Rewind()
{
    if (m_fd < 0 || m_error != 0)
        return Fail(EBADF);
    if (::ftruncate(m_fd, 0) != 0 || ::lseek(m_fd, 0, SEEK_SET) != 0)
    {
        const int error = errno;
        Discard();
        return Fail(error);
    }
    m_size = 0;
    return true;
}

bool CAtomicFile::SetModificationTime(const timespec& time)
{
    if (m_fd < 0 || m_error != 0)
        return false;
    const timespec times[2] = {{0, UTIME_OMIT}, time};
    return ::futimens(m_fd, times) == 0;
}

bool CAtomicFile::Commit(EFlush flush)
{
    if (m_fd < 0 || m_error != 0)
    {
        Discard();
        return Fail(EBADF);
    }
    // Space the file system only claims when the data is flushed is found missing here, not later.
    if (flush == EFlush::Now && Sync(m_fd) != 0)
    {
        const int error = errno;
        Discard();
        return Fail(error);
    }
    if (const int error = Fault(EAtomicWriteStep::BeforeRename, m_temporary); error != 0)
    {
        Discard();
        return Fail(error);
    }
    // Renamed while still locked: a cleaner never takes the file of a writer that is about to commit.
    if (::rename(Native(m_temporary).constData(), Native(m_target).constData()) != 0)
    {
        const int error = errno;
        Discard();
        return Fail(error);
    }
    ::close(m_fd);
    m_fd = -1;
    m_temporary.clear();
    m_committed = true;
    // The rename is durable only once the folder is. The new file is in place by now, so a folder that
    // cannot be flushed is no failure of the write.
    if (flush == EFlush::Now)
        SyncFolder(m_target);
    return true;
}

void CAtomicFile::Discard()
{
    if (!m_temporary.isEmpty())
        ::unlink(Native(m_temporary).constData());
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_temporary.clear();
}

void CAtomicFile::Release()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_temporary.clear();
}

QString CAtomicFile::ErrorText() const
{
    return m_error == 0 ? QString() : qt_error_string(m_error);
}

bool WriteFileAtomically(const QString& path, const QByteArray& bytes, int* error, mode_t newMode)
{
    CAtomicFile file(path, newMode);
    const bool ok = file.Open() && file.Write(bytes) && file.Commit();
    if (error)
        *error = file.Error();
    return ok;
}
} // namespace win
