#pragma once
// Private window messages: a number from WM_APP on (meaningful only to its receiver), carried by the
// program's one message event (winx::CMessageEvent: posting, sending and payload rules there), and the
// message tables of the window bases.

#include "winx/MessageEvent.h"

#include <functional>
#include <unordered_map>

namespace mfcx
{
using winx::CMessageEvent;
using winx::LPARAM;
using winx::LRESULT;
using winx::PostMessage;
using winx::PostMessageEvent;
using winx::SendMessage;
using winx::WPARAM;

inline constexpr UINT WM_APP = 0x8000;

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
