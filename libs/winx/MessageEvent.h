#pragma once
// Window messages: a message number with two integer arguments, carried by one QEvent type for the whole
// program (the toolkit's private messages, subclassed windows, control-colour requests). Posting queues
// the message behind those already posted to the receiver (from any thread); sending delivers it at once
// on the receiver's own thread and returns the handler's result. A message posted to a receiver that is
// destroyed before delivery is dropped.
//
// Pointers never travel in a queued message: a text or record goes by value or by shared_ptr in the
// payload, so a late delivery cannot reach freed memory. A sent message may carry pointers in its
// arguments, since the sender waits for the answer.

#include "win/Types.h"

#include <QEvent>

#include <any>
#include <cstdint>
#include <type_traits>

class QObject;

namespace winx
{
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

class CMessageEvent : public QEvent
{
public:
    static QEvent::Type EventType();

    CMessageEvent(UINT message, WPARAM wParam, LPARAM lParam, std::any payload = {})
        : QEvent(EventType()), m_message(message), m_wParam(wParam), m_lParam(lParam),
          m_payload(std::move(payload))
    {
    }

    UINT m_message;
    WPARAM m_wParam;
    LPARAM m_lParam;
    std::any m_payload;
    LRESULT m_result = 0; // what the handler answered; 0 when nobody handled it
};

void PostMessageEvent(QObject* receiver, UINT message, WPARAM wParam, LPARAM lParam, std::any payload);

// Queues the message; callable from any thread.
template <class Payload = std::any>
void PostMessage(QObject* receiver, UINT message, WPARAM wParam = 0, LPARAM lParam = 0, Payload payload = {})
{
    static_assert(!std::is_pointer_v<Payload>,
                  "a queued message carries values or shared_ptr, never a raw pointer");
    PostMessageEvent(receiver, message, wParam, lParam, std::any(std::move(payload)));
}

// Delivers the message now; only on the receiver's thread (anything else is a logic error, thrown).
LRESULT SendMessage(QObject* receiver, UINT message, WPARAM wParam = 0, LPARAM lParam = 0,
                    std::any payload = {});
} // namespace winx
