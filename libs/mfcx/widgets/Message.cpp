#include "mfcx/widgets/Message.h"

#include "env/Boundary.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <stdexcept>

namespace mfcx
{
QEvent::Type CMessageEvent::EventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void PostMessageEvent(QObject* receiver, UINT message, WPARAM wParam, LPARAM lParam, std::any payload)
{
    if (!receiver)
        return;
    // Qt keeps posted events of one receiver and priority in posting order and discards them with it.
    QCoreApplication::postEvent(receiver, new CMessageEvent(message, wParam, lParam, std::move(payload)));
}

LRESULT SendMessage(QObject* receiver, UINT message, WPARAM wParam, LPARAM lParam, std::any payload)
{
    if (!receiver)
        return 0;
    if (receiver->thread() != QThread::currentThread())
        throw std::logic_error("a message is sent on its receiver's thread only");
    CMessageEvent event(message, wParam, lParam, std::move(payload));
    QCoreApplication::sendEvent(receiver, &event);
    return event.m_result;
}

bool CMessageTable::Dispatch(QEvent* event)
{
    if (event->type() != CMessageEvent::EventType())
        return false;
    auto* message = static_cast<CMessageEvent*>(event);
    const auto it = m_handlers.find(message->m_message);
    if (it == m_handlers.end())
        return false;
    LRESULT result = 0;
    env::RunAtBoundary(__FILE__, __LINE__, [&] { result = it->second(*message); });
    message->m_result = result;
    return true;
}
} // namespace mfcx
