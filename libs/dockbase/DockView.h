#pragma once
// What makes a view dockable: a view shown in a panel takes document updates that reach it while its
// panel floats, records its panel's id, and tells its panel when the person clicks into it or the focus
// leaves it, so the panel can follow the activation.

#include "dockbase/DockMainFrameBase.h"
#include "dockbase/DockMessages.h"
#include "dockbase/DockPanel.h"
#include "mfcx/widgets/Document.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QWidget>

#include <type_traits>
#include <utility>

namespace dockbase
{
namespace detail
{
struct CNoFurtherView
{
};
// A widget that is a view already (a list or tree view) stays one view.
template <class TWidget>
using DockViewBase = std::conditional_t<std::is_base_of_v<mfcx::CView, TWidget>, CNoFurtherView, mfcx::CView>;
} // namespace detail

template <class TWidget> class CDockViewT : public TWidget, public detail::DockViewBase<TWidget>
{
public:
    template <class... Args> explicit CDockViewT(Args&&... args) : TWidget(std::forward<Args>(args)...)
    {
        // A list or tree is clicked in its viewport, which the view's own events never see.
        if constexpr (std::is_base_of_v<QAbstractScrollArea, TWidget>)
            this->viewport()->installEventFilter(this);
    }

    QWidget* GetViewWidget() override { return this; }
    unsigned GetPanelId() const { return m_panelId; }
    CDockPanel* GetPanel() const { return dynamic_cast<CDockPanel*>(this->parentWidget()); }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == mfcx::CMessageEvent::EventType())
        {
            auto* message = static_cast<mfcx::CMessageEvent*>(event);
            if (message->m_message == WM_DOCK_UPDATE)
            {
                this->OnUpdate(nullptr, LPARAM(message->m_wParam), message->m_payload);
                return true;
            }
            if (message->m_message == WM_DOCK_SETPANELID)
            {
                m_panelId = unsigned(message->m_wParam);
                return true;
            }
        }
        else if (CDockPanel* panel = GetPanel())
        {
            switch (event->type())
            {
            case QEvent::MouseButtonPress:
                OnMouseActivate(panel);
                break;
            case QEvent::FocusOut:
                mfcx::SendMessage(panel, WM_DOCK_ACTIVATE, 0, LPARAM(QApplication::focusWidget()));
                break;
            case QEvent::FocusIn:
                if (panel->IsActivePanel() && panel->GetFrame())
                    panel->GetFrame()->OnViewActivated(this, true);
                break;
            default:
                break;
            }
        }
        return TWidget::event(event);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != this && event->type() == QEvent::MouseButtonPress)
            if (CDockPanel* panel = GetPanel())
                OnMouseActivate(panel);
        return TWidget::eventFilter(watched, event);
    }

private:
    static void OnMouseActivate(CDockPanel* panel)
    {
        mfcx::SendMessage(panel, WM_DOCK_ACTIVATE, 1, 0);
        if (panel->isFloating())
            panel->update();
    }

    unsigned m_panelId = 0;
};
} // namespace dockbase
