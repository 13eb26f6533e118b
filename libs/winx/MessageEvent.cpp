/*
 * Carries window messages over Qt's event system: both functions wrap their arguments in a
 * CMessageEvent, and a null receiver is ignored.
 */
#include "winx/MessageEvent.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <stdexcept>

namespace winx
{
QEvent::Type CMessageEvent::EventType()
{
    // The static keeps one registered number for the whole run; registering again would yield a
    // different type.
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
    // sendEvent does not take ownership, so the event can live on the stack and m_result can be
    // read afterwards.
    CMessageEvent event(message, wParam, lParam, std::move(payload));
    QCoreApplication::sendEvent(receiver, &event);
    return event.m_result;
}
} // namespace winx
