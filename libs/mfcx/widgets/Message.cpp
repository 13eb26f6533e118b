/*
 * Runs the handler registered for a window message inside the exception boundary and stores its
 * answer in the event; other events and message numbers without a handler return false.
 */
#include "mfcx/widgets/Message.h"

#include "env/Boundary.h"

namespace mfcx
{
bool CMessageTable::Dispatch(QEvent* event)
{
    if (event->type() != CMessageEvent::EventType())
        return false;
    auto* message = static_cast<CMessageEvent*>(event);
    const auto it = m_handlers.find(message->m_message);
    if (it == m_handlers.end())
        return false;
    // Stays 0 when the handler throws, because the assignment in the lambda is then skipped.
    LRESULT result = 0;
    env::RunAtBoundary(__FILE__, __LINE__, [&] { result = it->second(*message); });
    message->m_result = result;
    return true;
}
} // namespace mfcx
