#pragma once
// Subclassing a widget: every window message (winx::CMessageEvent) sent or posted to the widget reaches
// the newest attached object's WindowProc first; DefWindowProc passes it to the object attached before,
// and from the oldest to the widget's own handling. The widget's destruction detaches every object, which
// then stays alive and detached.

#include "winx/MessageEvent.h"

class QWidget;

namespace winx
{
class CSubclassChain;

class CSubclassWnd
{
public:
    CSubclassWnd() = default;
    virtual ~CSubclassWnd();
    CSubclassWnd(const CSubclassWnd&) = delete;
    CSubclassWnd& operator=(const CSubclassWnd&) = delete;

    // A widget: subclasses it, leaving any other widget this object was attached to. Null: detaches.
    // Always true.
    bool Attach(QWidget* window);
    QWidget* GetAttached() const { return m_window; }

    // The default passes the message on (DefWindowProc).
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The answer of the next handler down the chain; 0 when detached.
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);

private:
    friend class CSubclassChain;
    QWidget* m_window = nullptr;
    CSubclassChain* m_chain = nullptr;
};
} // namespace winx
