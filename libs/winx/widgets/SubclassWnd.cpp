#include "winx/widgets/SubclassWnd.h"

#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace winx
{
// The subclasses of one widget, oldest first. A child of the widget, so the widget's destruction ends it
// and with it every attachment; it filters the widget's messages to the newest subclass.
class CSubclassChain : public QObject
{
public:
    explicit CSubclassChain(QWidget* window) : QObject(window), m_window(window)
    {
        window->installEventFilter(this);
    }

    ~CSubclassChain() override
    {
        for (CSubclassWnd* subclass : m_subclasses)
        {
            subclass->m_window = nullptr;
            subclass->m_chain = nullptr;
        }
    }

    static CSubclassChain* Of(QWidget* window)
    {
        if (auto* chain = window->findChild<CSubclassChain*>(QString(), Qt::FindDirectChildrenOnly))
            return chain;
        return new CSubclassChain(window); // the widget owns it
    }

    void Add(CSubclassWnd* subclass) { m_subclasses.push_back(subclass); }

    void Remove(CSubclassWnd* subclass)
    {
        std::erase(m_subclasses, subclass);
        if (m_subclasses.empty() && m_current.empty())
        {
            m_window->removeEventFilter(this);
            delete this;
        }
    }

    LRESULT PassOn(const CSubclassWnd* from, UINT message, WPARAM wParam, LPARAM lParam)
    {
        const auto it = std::find(m_subclasses.begin(), m_subclasses.end(), from);
        if (it != m_subclasses.begin() && it != m_subclasses.end())
            return (*std::prev(it))->WindowProc(message, wParam, lParam);
        // The widget's own handling. QObject::event is public, QWidget's override is not.
        QObject* window = m_window;
        CMessageEvent* current = m_current.empty() ? nullptr : m_current.back();
        if (current && current->m_message == message && current->m_wParam == wParam &&
            current->m_lParam == lParam)
        {
            current->m_result = 0;
            window->event(current);
            return current->m_result;
        }
        CMessageEvent changed(message, wParam, lParam, current ? current->m_payload : std::any());
        window->event(&changed);
        return changed.m_result;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_window || event->type() != CMessageEvent::EventType() || m_subclasses.empty())
            return false;
        auto* message = static_cast<CMessageEvent*>(event);
        const QPointer<CSubclassChain> alive(this);
        m_current.push_back(message);
        const LRESULT result =
            m_subclasses.back()->WindowProc(message->m_message, message->m_wParam, message->m_lParam);
        // A chain emptied while it dispatched stays (filtering nothing) until the widget ends it.
        if (alive)
            m_current.pop_back();
        message->m_result = result;
        return true;
    }

private:
    QWidget* m_window;
    std::vector<CSubclassWnd*> m_subclasses;
    std::vector<CMessageEvent*> m_current; // the messages being handled, innermost last
};

CSubclassWnd::~CSubclassWnd()
{
    Attach(nullptr);
}

bool CSubclassWnd::Attach(QWidget* window)
{
    if (window == m_window)
        return true;
    // A second widget replaces the first: the first must not keep calling an object that may be gone.
    if (m_chain)
    {
        CSubclassChain* chain = std::exchange(m_chain, nullptr);
        m_window = nullptr;
        chain->Remove(this);
    }
    if (window)
    {
        m_chain = CSubclassChain::Of(window);
        m_chain->Add(this);
        m_window = window;
    }
    return true;
}

LRESULT CSubclassWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(message, wParam, lParam);
}

LRESULT CSubclassWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return m_chain ? m_chain->PassOn(this, message, wParam, lParam) : 0;
}
} // namespace winx
