#pragma once
// What the name-control tests share: timers driven by hand on a fake clock, and a dialog that records
// the posted messages with their texts.

#include "winx/MessageEvent.h"
#include "winx/Ticker.h"

#include <QCoreApplication>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <any>
#include <cstdint>
#include <utility>
#include <vector>

namespace zvtest::namectrl
{
constexpr UINT kStatus = 0x80C8;
constexpr UINT kChanged = 0x8064;

class CManualDriver : public winx::ITickerTimerDriver
{
public:
    winx::TickerTimerId SetTimer(int) override
    {
        live.push_back(++lastId);
        return lastId;
    }
    void KillTimer(winx::TickerTimerId id) override { std::erase(live, id); }
    void Fire() const
    {
        for (const winx::TickerTimerId id : std::vector<winx::TickerTimerId>(live))
            winx::TickerTimerProc(id);
    }
    std::vector<winx::TickerTimerId> live;
    winx::TickerTimerId lastId = 0;
};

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

} // namespace zvtest::namectrl
