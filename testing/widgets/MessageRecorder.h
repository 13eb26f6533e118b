#pragma once
// A window that records the private messages posted or sent to it, as (message, wParam as int) pairs.
// Parent of the controls under test, or their target.

#include "winx/MessageEvent.h"

#include <QCoreApplication>
#include <QWidget>

#include <utility>
#include <vector>

namespace zvtest
{
using Messages = std::vector<std::pair<UINT, int>>;

class CMessageRecorder : public QWidget
{
public:
    using QWidget::QWidget;

    bool event(QEvent* event) override
    {
        if (event->type() != winx::CMessageEvent::EventType())
            return QWidget::event(event);
        const auto* message = static_cast<winx::CMessageEvent*>(event);
        messages.emplace_back(message->m_message, int(message->m_wParam));
        return true;
    }
    // Delivers what is queued, then hands over everything recorded so far.
    Messages Take()
    {
        QCoreApplication::processEvents();
        return std::exchange(messages, {});
    }

    Messages messages;
};
} // namespace zvtest
