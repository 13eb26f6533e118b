#pragma once
// Private window messages: a number from WM_APP on (meaningful only to its receiver) with two integer
// arguments, carried by one QEvent type. Posting queues the message behind those already posted to the
// receiver (from any thread); sending delivers it at once on the receiver's own thread and returns the
// handler's result. A message posted to a receiver that is destroyed before delivery is dropped.
//
// Pointers never travel in a queued message: a text or record goes by value or by shared_ptr in the
// payload, so a late delivery cannot reach freed memory.

#include "win/Types.h"

#include <QEvent>

#include <any>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <unordered_map>

class QObject;

namespace mfcx
{
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

inline constexpr UINT WM_APP = 0x8000;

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

// The message map of a window base: its event() hands every event to Dispatch first.
class CMessageTable
{
public:
    using Handler = std::function<LRESULT(const CMessageEvent& message)>;

    // A later handler for the same message replaces the earlier one.
    void OnMessage(UINT message, Handler handler) { m_handlers[message] = std::move(handler); }

    // True when the event is a message with a handler here. The handler runs inside the exception
    // boundary; its result goes into the event (0 after a reported failure).
    bool Dispatch(QEvent* event);

private:
    std::unordered_map<UINT, Handler> m_handlers;
};
} // namespace mfcx
