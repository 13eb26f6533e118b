#include "file/SingleFileObserver.h"

#include "pmx/ScopedFlag.h"
#include "pvc/DateTime.h"

#include <QFile>

#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

namespace file
{
namespace
{
// Seconds from 1601-01-01 to 1970-01-01.
constexpr std::int64_t kEpochDifference = 11644473600LL;
} // namespace

CSingleFileObserver::CSingleFileObserver(QString path, Callback callback, bool reportInitialState,
                                         std::chrono::milliseconds pollInterval)
    : m_path(std::move(path)), m_nativePath(QFile::encodeName(m_path)), m_pollInterval(pollInterval),
      m_reportInitialState(reportInitialState), m_callback(std::move(callback))
{
    try
    {
        m_watcher = std::thread([this] { Watch(); });
    }
    catch (const std::system_error&)
    {
        // Without a watcher nothing is ever reported.
    }
    m_ticker.StartSeconds(0.2);
}

CSingleFileObserver::~CSingleFileObserver()
{
    m_ticker.Stop();
    m_callback = nullptr;
    {
        std::lock_guard lock(m_lock);
        m_run = false;
    }
    m_wake.notify_all();
    if (m_watcher.joinable())
        m_watcher.join();
}

std::int64_t CSingleFileObserver::ReadLastWriteTime() const
{
    struct stat status
    {
    };
    if (::stat(m_nativePath.constData(), &status) != 0)
        return 0;
    const std::int64_t time =
        (std::int64_t(status.st_mtim.tv_sec) + kEpochDifference) * 10'000'000 + status.st_mtim.tv_nsec / 100;
    // A file dated before 1601 still exists.
    return time > 0 ? time : 1;
}

void CSingleFileObserver::Watch()
{
    pthread_setname_np(pthread_self(), "zv-file-watch");
    // Polling is background work.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 5);

    std::unique_lock lock(m_lock);
    while (m_run)
    {
        lock.unlock();
        const std::int64_t time = ReadLastWriteTime();
        lock.lock();
        if (time != m_lastWrite)
        {
            m_wake.wait(lock, [this] { return m_acknowledged || !m_run; });
            if (!m_run)
                break;
            m_lastWrite = time;
            if (!m_firstLook || m_reportInitialState)
                m_acknowledged = false; // a change is pending
        }
        // Only the first look may go unreported, whether or not it found the file: a file that appears
        // later is always a change.
        m_firstLook = false;
        m_wake.wait_for(lock, m_pollInterval, [this] { return !m_run; });
    }
}

void CSingleFileObserver::OnTik(winx::TickerNumber<1>)
{
    const std::shared_ptr<bool> inTick = m_inTick;
    if (*inTick)
        return;
    pmx::CScopedFlag guard(*inTick);
    Change change;
    {
        std::lock_guard lock(m_lock);
        if (m_acknowledged)
            return;
        const FILETIME time{static_cast<DWORD>(static_cast<std::uint64_t>(m_lastWrite) & 0xFFFFFFFFu),
                            static_cast<DWORD>(static_cast<std::uint64_t>(m_lastWrite) >> 32)};
        change = pvc::CDateTime(time).IsUninitialised() ? eNoTime : eFileChanged;
        m_acknowledged = true;
    }
    m_wake.notify_all();
    // A copy, and last: the callback may destroy the observer.
    const Callback callback = m_callback;
    callback(change);
}
} // namespace file
