/*
 * Keeps slow or hanging file-system work away from the calling thread. RunPathCheck fills a job's
 * fields in turn, and Report queues each result to the application object's thread, where the
 * client is called if it still exists. RunBoundedProbe makes its caller wait, but only for a
 * limited time, and counts unfinished probes in one shared counter. Folder stamps and the mounts
 * fingerprint are read directly on the calling thread, for comparison with earlier ones.
 */
#include "mfcx/widgets/PathCheck.h"

#include "winx/VolumeInfo.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

#include <condition_variable>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace mfcx
{
namespace
{
enum class EReport
{
    Volume,
    Details,
    Finished,
};

// The queued lambda holds its own share of the job, so the job outlives the worker. The client is
// tested inside the lambda, because the control may go away after the result was queued.
void Report(const std::shared_ptr<SPathCheckJob>& job, EReport what)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return;
    QMetaObject::invokeMethod(
        application,
        [job, what] {
            if (!job->client || !job->clientInterface)
                return;
            switch (what)
            {
            case EReport::Volume:
                job->clientInterface->OnVolumeText(job);
                break;
            case EReport::Details:
                job->clientInterface->OnDetailsText(job);
                break;
            case EReport::Finished:
                job->clientInterface->OnJobFinished(job);
                break;
            }
        },
        Qt::QueuedConnection);
}

// More stuck probes than this and the file system counts as not answering without another try.
constexpr int kMostOutstandingProbes = 8;
std::atomic<int> g_outstandingProbes{0};
std::mutex g_gateMutex;
std::function<void()> g_probeGate;

// The birth time where the file system keeps one, else 0: unlike the change time it stays when a
// file's contents change.
std::int64_t CreationTime(int dirFd, const char* name)
{
    struct statx facts{};
    // The mask is tested as well, because statx can succeed without supplying a birth time. A link
    // is not followed, so the time is the link's own.
    if (::statx(dirFd, name, AT_SYMLINK_NOFOLLOW, STATX_BTIME, &facts) != 0 || !(facts.stx_mask & STATX_BTIME))
        return 0;
    return static_cast<std::int64_t>(facts.stx_btime.tv_sec) * 1000000000 + facts.stx_btime.tv_nsec;
}
} // namespace

// Cancellation is looked at only between the steps, so a job cancelled during one still reports
// that step's text. Finished is reported after a cancellation or an exception too.
void RunPathCheck(const std::shared_ptr<SPathCheckJob>& job)
{
    try
    {
        if (!job->cancelled && !job->path.isEmpty())
        {
            job->volumeText = winx::CVolumeInfo(job->path).GetDescription();
            Report(job, EReport::Volume);
        }
        const QFileInfo info(job->path);
        const bool exists = job->wantFolder ? info.isDir() : info.isFile();
        if (!job->cancelled && exists && job->detailsProvider)
        {
            job->detailsText = job->detailsProvider(job->path, job->cancelled);
            Report(job, EReport::Details);
        }
        job->exitCode = job->cancelled ? 1 : 0;
    }
    catch (...)
    {
        job->exitCode = 2;
    }
    Report(job, EReport::Finished);
}

void StartPathCheck(const std::shared_ptr<SPathCheckJob>& job)
{
    std::thread([job] { RunPathCheck(job); }).detach();
}

bool RunBoundedProbe(std::function<void()> work, std::chrono::milliseconds timeout)
{
    if (g_outstandingProbes.load() >= kMostOutstandingProbes)
        return false;
    struct SState
    {
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
        bool succeeded = false;
    };
    // Shared, because after a timeout the caller returns while the worker still has to write here.
    auto state = std::make_shared<SState>();
    std::function<void()> gate;
    {
        const std::lock_guard lock(g_gateMutex);
        // Run from a copy, so a gate that blocks does not hold the mutex SetProbeGateForTesting
        // needs to replace it.
        gate = g_probeGate;
    }
    ++g_outstandingProbes;
    try
    {
        std::thread([state, work = std::move(work), gate = std::move(gate)] {
            bool succeeded = false;
            try
            {
                if (gate)
                    gate();
                work();
                succeeded = true;
            }
            catch (...)
            {
            }
            {
                const std::lock_guard lock(state->mutex);
                state->done = true;
                state->succeeded = succeeded;
            }
            state->finished.notify_all();
            --g_outstandingProbes;
        }).detach();
    }
    catch (const std::system_error&)
    {
        --g_outstandingProbes;
        return false;
    }
    std::unique_lock lock(state->mutex);
    // The predicate also covers a worker that finished before the wait began. A timeout and an
    // exception in the work both give false.
    return state->finished.wait_for(lock, timeout, [&] { return state->done; }) && state->succeeded;
}

int GetOutstandingProbes()
{
    return g_outstandingProbes.load();
}

void SetProbeGateForTesting(std::function<void()> gate)
{
    const std::lock_guard lock(g_gateMutex);
    g_probeGate = std::move(gate);
}

SFolderStamp TakeFolderStamp(const QString& folder)
{
    // taken stays false until the last step, so an early return may leave some fields filled in a
    // stamp that does not count.
    SFolderStamp stamp;
    const QByteArray name = QFile::encodeName(folder);
    struct stat facts{};
    if (::stat(name.constData(), &facts) != 0 || !S_ISDIR(facts.st_mode))
        return stamp;
    stamp.folderCreated = CreationTime(AT_FDCWD, name.constData());
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return stamp;
    // On success the directory stream owns the descriptor and closedir closes it; only after a
    // failure is it closed here.
    DIR* dir = ::fdopendir(fd);
    if (!dir)
    {
        ::close(fd);
        return stamp;
    }
    while (stamp.entryCount < kStampEntries)
    {
        const dirent* entry = ::readdir(dir);
        if (!entry)
            break;
        const std::int64_t created = CreationTime(::dirfd(dir), entry->d_name);
        // The first entry's time is taken as it is, so a time before 1970, which is negative, does
        // not lose to the initial 0.
        stamp.newestEntryCreated = stamp.entryCount == 0 ? created : std::max(stamp.newestEntryCreated, created);
        ++stamp.entryCount;
    }
    ::closedir(dir);
    if (stamp.entryCount == 0)
        return stamp;
    struct statvfs volume{};
    if (::statvfs(name.constData(), &volume) != 0)
        return stamp;
    stamp.volumeSerial = volume.f_fsid;
    stamp.taken = true;
    return stamp;
}

bool StampsDiffer(const SFolderStamp& a, const SFolderStamp& b)
{
    // A stamp that was not taken differs from any other, even from another such stamp, so an
    // unreadable folder counts as changed at each comparison.
    return !a.taken || !b.taken || a.newestEntryCreated != b.newestEntryCreated ||
           a.folderCreated != b.folderCreated || a.volumeSerial != b.volumeSerial || a.entryCount != b.entryCount;
}

std::uint64_t GetMountsFingerprint()
{
    QFile mounts(QStringLiteral("/proc/self/mountinfo"));
    if (!mounts.open(QIODevice::ReadOnly))
        return 0;
    // The whole mount table is hashed, so changed mount options alter the number too; 0 stands for
    // a table that could not be opened.
    return qHash(mounts.readAll());
}
} // namespace mfcx
