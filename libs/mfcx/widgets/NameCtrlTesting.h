#pragma once
// What the name-control tests share: timers driven by hand on a fake clock, and a dialog that records
// the posted messages with their texts.

#include "mfcx/widgets/PathCheck.h"
#include "testing/ManualTickerDriver.h"
#include "winx/MessageEvent.h"
#include "winx/Ticker.h"

#include <QCoreApplication>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <any>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace zvtest::namectrl
{
constexpr UINT kStatus = 0x80C8;
constexpr UINT kChanged = 0x8064;

using CManualDriver = zvtest::CManualTickerDriver;

inline std::int64_t g_now = 0;
inline std::int64_t FakeClock()
{
    return g_now;
}

struct SMessage
{
    UINT message;
    int wParam;
    QString text;
};

// The dialog: records the posted messages with their texts.
class CDialog : public QWidget
{
public:
    bool event(QEvent* event) override
    {
        if (event->type() != winx::CMessageEvent::EventType())
            return QWidget::event(event);
        const auto* m = static_cast<winx::CMessageEvent*>(event);
        const auto* text = std::any_cast<QString>(&m->m_payload);
        messages.push_back({m->m_message, int(m->m_wParam), text ? *text : QString()});
        return true;
    }
    std::vector<SMessage> Take()
    {
        QCoreApplication::processEvents();
        // A worker's report handled just now posts its status message only then.
        QCoreApplication::processEvents();
        return std::exchange(messages, {});
    }
    std::vector<SMessage> messages;
};

inline int Count(const std::vector<SMessage>& messages, UINT message, int wParam = -1)
{
    return static_cast<int>(std::count_if(messages.begin(), messages.end(), [&](const SMessage& m) {
        return m.message == message && (wParam < 0 || m.wParam == wParam);
    }));
}

// A file system that stops answering (a hung network mount) until released or destroyed; the
// destructor waits until every stuck probe has finished.
class CHangingFileSystem
{
public:
    CHangingFileSystem()
    {
        mfcx::SetProbeGateForTesting([this] {
            std::unique_lock lock(m_mutex);
            m_released.wait(lock, [this] { return m_open; });
        });
    }
    ~CHangingFileSystem()
    {
        Release();
        while (mfcx::GetOutstandingProbes() > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void Release()
    {
        mfcx::SetProbeGateForTesting({});
        {
            const std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_released.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_open = false;
};
} // namespace zvtest::namectrl
