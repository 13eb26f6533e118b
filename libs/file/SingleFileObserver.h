#pragma once
// Watches one file on a thread of its own and tells its owner, on the user-interface thread, when the
// file's last-write time changed: the watcher polls about once a second, and a 200 ms ticker hands a
// change over. At most one change is pending; a further change waits until the tick has taken it.

#include "winx/Ticker.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace file
{
class CSingleFileObserver
{
public:
    // A missing file reads as the zero time, which converts to 1 January 1601, a valid date: so a file
    // that disappears is reported as a change (1) like one that appears or is rewritten. 0 is passed only
    // for a recorded time that converts to no date. Its one user reloads on either.
    enum Change
    {
        eNoTime = 0,     // the recorded last-write time converts to no date-time
        eFileChanged = 1 // the file's last-write time changed, it appeared or it disappeared
    };
    using Callback = std::function<void(Change)>;

    // With reportInitialState false, what the first look at the file finds is not reported. The poll
    // interval is open for tests.
    CSingleFileObserver(QString path, Callback callback, bool reportInitialState,
                        std::chrono::milliseconds pollInterval = std::chrono::seconds(1));
    // Stops the ticker, drops the callback (it is not called afterwards) and ends the watcher.
    ~CSingleFileObserver();
    CSingleFileObserver(const CSingleFileObserver&) = delete;
    CSingleFileObserver& operator=(const CSingleFileObserver&) = delete;

    const QString& GetPath() const { return m_path; }

    // Every 200 ms on the user-interface thread: passes a pending change to the callback.
    void OnTik(winx::TickerNumber<1>);

private:
    void Watch();
    // The last-write time in 100 ns units since 1601; 0 while the file is missing.
    std::int64_t ReadLastWriteTime() const;

    QString m_path;
    QByteArray m_nativePath;
    std::chrono::milliseconds m_pollInterval;

    // Shared with the watcher, under m_lock.
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_run = true;
    // Set while no change is pending; the watcher clears it when it records one, the tick sets it again.
    bool m_acknowledged = true;
    std::int64_t m_lastWrite = 0;
    bool m_firstLook = true;
    bool m_reportInitialState;

    // Guards the tick against re-entry; shared so that a callback may destroy the observer.
    std::shared_ptr<bool> m_inTick = std::make_shared<bool>(false);
    winx::CTicker<1, CSingleFileObserver> m_ticker{this};
    Callback m_callback;
    std::thread m_watcher;
};
} // namespace file
