/*
 * Runs a dockable panel that hosts one view and keeps the document, the main frame and the panel
 * registry agreed about it. OnCreateView puts the view in place, at once or from a posted message;
 * until then GetView gives null. Floating detaches the view from the document and docking attaches
 * it again, with m_viewFloating recording which state the document was last told. Clicks,
 * messages, showing and dock changes meet in OnActivatePanel, which tells the old and new views.
 * Closing hands a floating view back before the panel is deleted, and the destructor then leaves
 * the registry.
 */
#include "dockbase/DockPanel.h"

#include "dockbase/DockDocBase.h"
#include "dockbase/DockMainFrameBase.h"
#include "dockbase/MiniDockFrame.h"
#include "dockbase/PanelCaption.h"
#include "dockbase/PanelRegistry.h"
#include "mfcx/widgets/Document.h"
#include "pmx/ProfilePrivate.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <utility>

namespace dockbase
{
namespace
{
const QString kFloatingPositionEntry = QStringLiteral("Floating Frame Position");

// Each side bit is tested on its own: 0x9000 gives the left and bottom areas, and 0 gives none, so
// the panel can dock nowhere.
Qt::DockWidgetAreas AreasOf(int dockStyle)
{
    Qt::DockWidgetAreas areas;
    if (dockStyle & CBRS_ALIGN_LEFT)
        areas |= Qt::LeftDockWidgetArea;
    if (dockStyle & CBRS_ALIGN_TOP)
        areas |= Qt::TopDockWidgetArea;
    if (dockStyle & CBRS_ALIGN_RIGHT)
        areas |= Qt::RightDockWidgetArea;
    if (dockStyle & CBRS_ALIGN_BOTTOM)
        areas |= Qt::BottomDockWidgetArea;
    return areas;
}

// The panel whose view the widget is, or that the widget lies in.
bool IsInRegisteredPanel(const QWidget* widget)
{
    // Climbs the parents until one is a registered panel. The panel itself does not count, just
    // what lies inside it; a null widget gives false.
    for (; widget; widget = widget->parentWidget())
        for (const CDockPanel* panel : GetPanelRegistry().GetPanels())
            if (widget->parentWidget() == panel)
                return true;
    return false;
}
} // namespace

// Paints at most maxBands solid bands, starting with the first colour at the left, or at the
// bottom when vertical. The last band also takes the remainder of the division: a length of 10 in
// 4 bands gives widths 2, 2, 2 and 4.
void FillGradient(QPainter& painter, const QRect& rect, int maxBands, const QColor& from, const QColor& to,
                  bool horizontal)
{
    const int length = horizontal ? rect.width() : rect.height();
    const int count = std::min(length, maxBands);
    // An empty rectangle or a band limit of 0 stops here, before the divisions by count.
    if (count <= 0)
        return;
    const int band = length / count;
    // 8-bit fixed point, so small differences still step.
    int r = from.red() << 8, g = from.green() << 8, b = from.blue() << 8;
    // Multiplied, not shifted, because the difference can be negative. Red from 0 to 10 in 4 bands
    // steps by 640, or 2.5, and paints 0, 2, 5 and 7: the end colour is approached but not
    // reached.
    const int dr = ((to.red() - from.red()) * 256) / count;
    const int dg = ((to.green() - from.green()) * 256) / count;
    const int db = ((to.blue() - from.blue()) * 256) / count;
    for (int i = 0; i < count; ++i)
    {
        const QColor colour(r >> 8, g >> 8, b >> 8);
        const bool last = i == count - 1;
        if (horizontal)
        {
            const int left = rect.left() + i * band;
            const int right = last ? rect.left() + rect.width() : left + band;
            painter.fillRect(QRect(left, rect.top(), right - left, rect.height()), colour);
        }
        else
        {
            const int bottom = rect.top() + rect.height() - i * band;
            const int top = last ? rect.top() : bottom - band;
            painter.fillRect(QRect(rect.left(), top, rect.width(), bottom - top), colour);
        }
        r += dr;
        g += dg;
        b += db;
    }
}

CDockPanel::CDockPanel(CDockMainFrameBase* frame, CPanelRegistry* registry, const QString& title, unsigned id,
                       bool persistent)
    : QDockWidget(title, frame), m_frame(frame), m_registry(registry), m_id(id), m_persistent(persistent)
{
    // The frame's saved state finds the panel again by this name.
    setObjectName(QStringLiteral("Panel%1").arg(id));
    setFeatures(DockWidgetClosable | DockWidgetMovable | DockWidgetFloatable);
    m_miniFrame = new CXMiniDockFrameWnd(this);
    m_caption = new CPanelCaption(this);
    setTitleBarWidget(m_caption);
    connect(this, &QDockWidget::topLevelChanged, this, [this](bool floating) { OnTopLevelChanged(floating); });
    connect(this, &QDockWidget::dockLocationChanged, this, [this] { UpdateCaptionOrientation(); });
    connect(this, &QDockWidget::windowTitleChanged, this, [this] { RefreshCaption(); });
    // Qt emits triggered for a user's choice but not for setChecked, so hiding or showing the
    // panel from code does not run DelayShow.
    connect(toggleViewAction(), &QAction::triggered, this, [this](bool shown) { DelayShow(shown); });
    // The application going to the background or coming back: a floating panel follows, and comes back
    // active only when nothing else has the focus.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (isFloating())
        {
            const bool active = state == Qt::ApplicationActive;
            mfcx::SendMessage(this, WM_DOCK_ACTIVATE, active ? 1 : 0, active ? 1 : 0);
        }
    });

    m_messages.OnMessage(WM_DOCK_CREATEVIEW, [this](const mfcx::CMessageEvent& m) {
        // The pointer form of any_cast gives null for a payload of another type, so such a message
        // is answered with 0 instead of throwing.
        const auto* factory = std::any_cast<ViewFactory>(&m.m_payload);
        return factory ? OnCreateView(*factory) : 0;
    });
    m_messages.OnMessage(WM_DOCK_CLOSEPANEL, [this](const mfcx::CMessageEvent&) { return OnClosePanel(); });
    m_messages.OnMessage(WM_DOCK_ACTIVATE,
                         [this](const mfcx::CMessageEvent& m) { return OnActivatePanel(m.m_wParam, m.m_lParam); });
}

CDockPanel::~CDockPanel()
{
    // The registry's list holds plain pointers that others follow, such as the frame's
    // FindFreeBarId, so a dying panel must leave it.
    if (m_registry)
        m_registry->RemovePanel(this);
}

// With post set, the view does not exist yet when this returns; callers must be ready for GetView
// to give null until the message arrives.
void CDockPanel::CreateView(ViewFactory factory, int kind, bool post)
{
    m_kind = kind;
    if (post)
        mfcx::PostMessage(this, WM_DOCK_CREATEVIEW, 0, 0, std::move(factory));
    else
        OnCreateView(factory);
}

mfcx::CView* CDockPanel::GetView() const
{
    // m_view is handed out just while its widget pointer is set, so code here asks GetView before
    // it uses m_view.
    return m_viewWidget ? m_view : nullptr;
}

CXMiniDockFrameWnd* CDockPanel::GetMiniFrame() const
{
    // Null while docked, which is why the main frame's keypad shortcut passes a docked panel by.
    return isFloating() ? m_miniFrame : nullptr;
}

bool CDockPanel::IsActivePanel() const
{
    return m_registry && m_registry->GetActivePanel() == this;
}

// Changes where the panel may dock but does not move it; ToggleDocking does the moving.
void CDockPanel::EnableDocking(int dockStyle)
{
    m_dockStyle = dockStyle;
    setAllowedAreas(AreasOf(dockStyle));
}

void CDockPanel::ToggleDocking()
{
    // One allowed side is enough to count as dockable: 0x1000 becomes 0, and the next toggle gives
    // 0xF000. A maximised floating panel stays floating when docking is allowed again.
    EnableDocking((m_dockStyle & CBRS_ALIGN_ANY) ? 0 : CBRS_ALIGN_ANY);
    // A panel that may not dock floats; allowed again, a floating one docks.
    if (!(m_dockStyle & CBRS_ALIGN_ANY))
        setFloating(true);
    else if (isFloating() && !m_miniFrame->IsMaximised())
        setFloating(false);
}

void CDockPanel::RefreshCaption()
{
    m_caption->update();
}

LRESULT CDockPanel::OnCreateView(const ViewFactory& factory)
{
    if (!m_document)
        m_document = GetFirstDocument();
    mfcx::CView* view = factory ? factory(this) : nullptr;
    // Without a view and its widget nothing is recorded, and the panel stays empty.
    if (!view || !view->GetViewWidget())
        return 0;
    m_view = view;
    m_viewWidget = view->GetViewWidget();
    if (m_document)
        m_document->AddView(view);
    // The view is in the document and in the panel, and has been sent its panel id, before
    // OnInitialUpdate runs.
    setWidget(m_viewWidget);
    mfcx::SendMessage(m_viewWidget, WM_DOCK_SETPANELID, m_id, 0);
    view->OnInitialUpdate();
    update();
    // A panel floated before it had a view got no handover, because OnFloated returns early
    // without one. It is made up for here.
    if (isFloating() && m_document)
    {
        m_document->DetachView(view);
        m_document->SetFloatingView(view, true);
        m_viewFloating = true;
    }
    OnActivatePanel(1, 0);
    return 0;
}

// Mode 1 activates and mode 0 deactivates; either way the caption is redrawn once the request is
// taken up. Without a view or frame, during print preview, or while another request for this panel
// is running, nothing happens.
LRESULT CDockPanel::OnActivatePanel(WPARAM mode, LPARAM argument)
{
    if (!GetView() || !m_frame || m_frame->IsPreviewActive() || m_activating)
        return 0;
    m_activating = true;
    // Clears the flag on each of the early returns below; left set, it would block later
    // activations of this panel.
    struct SGuard
    {
        bool& flag;
        ~SGuard() { flag = false; }
    } guard{m_activating};

    CDockPanel* active = m_registry->GetActivePanel();
    // The view active so far belongs to the active floating panel, or else is the frame's active
    // view. Both are read now, because SetActivePanel below replaces the active panel.
    mfcx::CView* previous = active && active->isFloating() ? active->GetView() : m_frame->GetActiveView();
    const bool previousFloats = active && active->isFloating() && previous == active->GetView();

    // The previous view loses its activation: a floating one by its own notice, a docked one as the
    // frame's active view.
    auto deactivatePrevious = [&] {
        if (!previous || previous == m_view)
            return;
        if (previousFloats)
        {
            previous->OnActivateView(false, m_view, previous);
            active->RefreshCaption();
        }
        else if (isFloating())
            m_frame->SetActiveView(nullptr);
    };

    if (mode == 1)
    {
        // A request with bit 0 set yields to an existing active view or focus, so returning to the
        // application does not steal either.
        if ((argument & 1) && (previous || QApplication::focusWidget()))
        {
            RefreshCaption();
            return 0;
        }
        // Already active in the same state, docked or floating: the focus is brought back, and no
        // view is notified again.
        if (previous == m_view && previousFloats == isFloating())
        {
            if (!m_viewWidget->hasFocus())
                m_viewWidget->setFocus(Qt::OtherFocusReason);
            RefreshCaption();
            return 0;
        }
        m_registry->SetActivePanel(this);
        if (isFloating())
        {
            deactivatePrevious();
            activateWindow();
            raise();
            m_view->OnActivateView(true, m_view, previous);
        }
        else
        {
            // The frame's SetActiveView notifies the view it replaces, but a floating view is not
            // the one it holds, so that must be told separately.
            if (previousFloats)
                deactivatePrevious();
            m_frame->SetActiveView(m_view);
        }
    }
    else if (mode == 0)
    {
        // Values 0 and 1 are not addresses: 0 means no widget and 1 is the flag used with
        // activation. Anything larger is taken as a pointer, so senders must pass a live widget.
        const auto* gaining = argument > 1 ? reinterpret_cast<const QWidget*>(argument) : nullptr;
        const auto* gainingPanel = gaining ? dynamic_cast<const CDockPanel*>(gaining->window()) : nullptr;
        // Focus moving within a floating panel's frame or into any panel keeps this one active.
        if (gaining && ((gainingPanel && gainingPanel->isFloating()) || IsInRegisteredPanel(gaining)))
        {
            RefreshCaption();
            return 0;
        }
        // A floating view is told directly. A docked one is cleared through the frame, and just
        // while it is still the frame's active view, so that a successor is not switched off.
        if (isFloating())
            m_view->OnActivateView(false, m_view, m_view);
        else if (m_frame->GetActiveView() == m_view)
            m_frame->SetActiveView(nullptr);
        if (IsActivePanel())
            m_registry->SetActivePanel(nullptr);
    }
    RefreshCaption();
    return 0;
}

// Takes a floating view back and then removes it from the document. The flag is cleared at the
// end, so the second call, made from closeEvent after OnClosePanel or OnCloseCommand, does
// nothing.
void CDockPanel::ReturnViewToDocument()
{
    if (!m_viewFloating || !m_document || !GetView())
        return;
    m_document->AttachView(m_view);
    m_document->SetFloatingView(m_view, false);
    m_document->RemoveView(m_view);
    m_viewFloating = false;
}

LRESULT CDockPanel::OnClosePanel()
{
    ReturnViewToDocument();
    // Queued so that the close, which leads to the panel's deletion, starts after this handler and
    // its caller have returned. Qt drops the call if the panel is destroyed first.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    return 0;
}

void CDockPanel::OnCloseCommand()
{
    // A docked panel disappears at once; the actual close follows from the event loop.
    if (!isFloating())
        hide();
    ReturnViewToDocument();
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

bool CDockPanel::OnPanelCommand(int id)
{
    if (id == ID_ALLOW_DOCKING)
    {
        ToggleDocking();
        return true;
    }
    if (id == ID_HIDE_PANEL)
    {
        OnCloseCommand();
        return true;
    }
    return GetView() && m_view->OnCmdMsg(id, mfcx::ECmdCode::command, nullptr);
}

void CDockPanel::DelayShow(bool show)
{
    if (!show)
    {
        if (m_frame)
        {
            const auto* views = m_document ? &m_document->GetViews() : nullptr;
            // Hiding the panel passes activation to the document's first view, or to none when
            // there is no document or its list is empty.
            m_frame->SetActiveView(views && !views->empty() ? views->front() : nullptr);
            m_frame->activateWindow();
        }
        if (IsActivePanel())
            m_registry->SetActivePanel(nullptr);
        return;
    }
    // A panel still waiting for its view has nothing to activate; OnCreateView does that when the
    // view arrives.
    if (!GetView())
        return;
    update();
    OnActivatePanel(1, 0);
    // Needed besides the activation, which moves the focus to the view just when it was active
    // already.
    m_viewWidget->setFocus(Qt::OtherFocusReason);
}

void CDockPanel::OnTopLevelChanged(bool floating)
{
    UpdateCaptionOrientation();
    if (floating)
        OnFloated();
    else
        OnDocked();
}

// Unlike ReturnViewToDocument, this leaves the view in the document, since the panel goes on
// showing it.
void CDockPanel::OnDocked()
{
    if (!GetView() || !m_viewFloating || !m_document)
        return;
    m_document->AttachView(m_view);
    m_document->SetFloatingView(m_view, false);
    m_viewFloating = false;
    OnActivatePanel(1, 0);
}

void CDockPanel::OnFloated()
{
    if (!GetView() || m_viewFloating || !m_document)
        return;
    // Mirrors OnDocked. The flag changes along with the document calls, so a repeated signal for
    // the same state returns above.
    m_document->DetachView(m_view);
    m_document->SetFloatingView(m_view, true);
    m_viewFloating = true;
    // The frame's active view must be one it still routes to.
    const auto& views = m_document->GetViews();
    m_frame->SetActiveView(views.empty() ? nullptr : views.front());
    OnActivatePanel(1, 0);
}

void CDockPanel::UpdateCaptionOrientation()
{
    const Qt::DockWidgetArea area = m_frame ? m_frame->dockWidgetArea(this) : Qt::NoDockWidgetArea;
    // Docked at the top or bottom, the panel carries its caption along the side; floating or
    // docked left or right, it has it on top. The other feature bits are kept.
    const bool vertical = !isFloating() && (area == Qt::TopDockWidgetArea || area == Qt::BottomDockWidgetArea);
    setFeatures(vertical ? features() | DockWidgetVerticalTitleBar : features() & ~DockWidgetVerticalTitleBar);
    m_caption->updateGeometry();
    m_caption->update();
}

// Remembers a floating panel's state, then docks and hides it. A docked panel is left alone, and
// m_restorePending stays unset for it, so RestoreAfterPreview skips it too.
void CDockPanel::PrepareForPreview()
{
    if (!isFloating())
        return;
    m_wasMaximised = m_miniFrame->IsMaximised();
    // For a maximised panel the normal rectangle is kept, not the maximised one, because
    // RestoreAfterPreview applies this before maximising again.
    m_previewRect = m_wasMaximised ? m_miniFrame->GetRestoreRect() : geometry();
    m_dockingWasDisabled = !(m_dockStyle & CBRS_ALIGN_ANY);
    if (auto* scroll = qobject_cast<QAbstractScrollArea*>(m_viewWidget.data()))
        m_savedScroll = {scroll->horizontalScrollBar()->value(), scroll->verticalScrollBar()->value()};
    if (m_wasMaximised)
        m_miniFrame->OnSysCommand(SC_RESTORE);
    // A panel barred from docking must be allowed to for the time of the preview;
    // RestoreAfterPreview bars it again.
    if (m_dockingWasDisabled)
        EnableDocking(CBRS_ALIGN_ANY);
    setFloating(false);
    hide();
    m_restorePending = true;
}

void CDockPanel::RestoreAfterPreview()
{
    if (!m_restorePending)
        return;
    // The re-float must not record a position.
    const QString section = std::exchange(m_section, QString());
    setFloating(true);
    setGeometry(m_previewRect);
    m_section = section;
    show();
    if (m_wasMaximised)
        m_miniFrame->OnSysCommand(SC_MAXIMIZE);
    if (m_dockingWasDisabled)
        EnableDocking(0);
    // Scroll positions come last, once the panel has its size back: a scroll bar clamps its value
    // to its current range, which depends on that size.
    if (auto* scroll = qobject_cast<QAbstractScrollArea*>(m_viewWidget.data()))
    {
        scroll->horizontalScrollBar()->setValue(m_savedScroll.x());
        scroll->verticalScrollBar()->setValue(m_savedScroll.y());
    }
    m_restorePending = false;
}

void CDockPanel::SaveFloatingPosition()
{
    // A hidden panel, or one without a settings section, records nothing.
    if (!isVisible() || m_section.isEmpty())
        return;
    pmx::CProfilePrivate record(m_section);
    record.SetEntry(kFloatingPositionEntry);
    pmx::CRect rect = pmx::CRect::FromQRect(frameGeometry());
    bool maximised = false;
    if (m_miniFrame->IsMaximised())
    {
        // Maximised: the rectangle to come back to stays the recorded one.
        bool ignored = false;
        // Reads in the order written below, flag then rectangle. A stored false with some
        // rectangle thus becomes true with that same rectangle, not the maximised one.
        record >> ignored >> rect;
        maximised = true;
        record.Flush();
    }
    record << maximised << rect;
}

QRect CDockPanel::GetCaptionRect() const
{
    return m_caption->geometry();
}

bool CDockPanel::event(QEvent* event)
{
    // The framework's own messages end here once handled and do not reach QDockWidget.
    if (m_messages.Dispatch(event))
        return true;
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate)
        RefreshCaption();
    return QDockWidget::event(event);
}

void CDockPanel::closeEvent(QCloseEvent* event)
{
    // Covers closes that did not come through OnClosePanel or OnCloseCommand, while the panel and
    // its view still exist.
    ReturnViewToDocument();
    event->accept();
    // Closing ends the panel for good, unlike hide(). Deletion waits for the event loop, as Qt is
    // still delivering this event.
    deleteLater();
}

void CDockPanel::mousePressEvent(QMouseEvent* event)
{
    // Passes argument 0, so a click activates the panel even when something else has the focus.
    if (GetView())
        OnActivatePanel(1, 0);
    QDockWidget::mousePressEvent(event);
    update();
}
} // namespace dockbase
