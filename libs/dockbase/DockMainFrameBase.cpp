#include "dockbase/DockMainFrameBase.h"

#include "dockbase/BarActivity.h"
#include "dockbase/DockPanel.h"
#include "dockbase/DockState.h"
#include "dockbase/MenuBar.h"
#include "dockbase/MiniDockFrame.h"
#include "dockbase/PanelRegistry.h"
#include "mfcx/widgets/CommandManager.h"
#include "mfcx/widgets/DlgPositioner.h"
#include "mfcx/widgets/Document.h"
#include "mfcx/widgets/XStatusBar.h"
#include "otx/ToolBarState.h"
#include "pmx/ProfilePrivate.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QStatusBar>
#include <QThread>

namespace dockbase
{
namespace
{
// Once per process: the first show restores, the first close saves.
bool s_restored = false;
bool s_saved = false;
int s_toolBarDockStyle = CBRS_ALIGN_ANY;
} // namespace

int GetToolBarDockStyle()
{
    return s_toolBarDockStyle;
}

void SetToolBarDockStyle(int style)
{
    s_toolBarDockStyle = style;
}

void CXXToolBar::mousePressEvent(QMouseEvent* event)
{
    NotifyBarActivity(kToolBarClick);
    QToolBar::mousePressEvent(event);
}

CDockMainFrameBase::CDockMainFrameBase(QWidget* parent) : QMainWindow(parent)
{
    setDockOptions(AnimatedDocks | AllowNestedDocks | AllowTabbedDocks);
    m_messages.OnMessage(WM_DOCK_RESTOREPANEL, [this](const mfcx::CMessageEvent& m) -> LRESULT {
        if (m.m_wParam != 0)
            RestorePanel(int(m.m_wParam), unsigned(m.m_lParam), true);
        else
            CreateDefaultPanels();
        return 0;
    });
    // Progress reporters post to the main window; the status bar shows it.
    m_messages.OnMessage(mfcx::WM_PROGRESSREQUEST, [this](const mfcx::CMessageEvent& m) -> LRESULT {
        auto* bar = dynamic_cast<mfcx::CXStatusBar*>(findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly));
        return bar && bar->HandleProgress(m) ? 1 : 0;
    });
    qApp->installEventFilter(this);
}

CDockMainFrameBase::~CDockMainFrameBase()
{
    qApp->removeEventFilter(this);
    // Panels are children: they go with the frame, and must not reach it while it is half destroyed.
    for (CDockPanel* panel : findChildren<CDockPanel*>(QString(), Qt::FindDirectChildrenOnly))
        delete panel;
}

void CDockMainFrameBase::ResetOnceFlags()
{
    s_restored = false;
    s_saved = false;
}

void CDockMainFrameBase::SetMenuBitmaps(int radioThemed, int radioClassic, int checkMark)
{
    m_radioThemed = radioThemed;
    m_radioClassic = radioClassic;
    m_checkMark = checkMark;
}

bool CDockMainFrameBase::Create()
{
    if (!m_menuFeature)
    {
        m_menuFeature = new CXMenuBarFeature(this, m_radioThemed, m_radioClassic);
        if (m_checkMark != 0)
            m_menuFeature->SetCheckMarkBitmap(m_checkMark);
    }
    return CreateToolBars();
}

unsigned CDockMainFrameBase::RestorePlacement()
{
    m_showCmd = m_place.Restore(this);
    return m_showCmd;
}

void CDockMainFrameBase::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!event->spontaneous() && !s_restored)
    {
        s_restored = true;
        OnShowWindow();
    }
}

void CDockMainFrameBase::OnShowWindow()
{
    CPanelRegistry& registry = GetPanelRegistry();
    if (m_reset)
    {
        CreateDefaultPanels();
        m_reset = false;
        // Saved now, the layout is all a run that never closes its window leaves: it must hold the panels
        // as they are about to show, not as the frame holds them this moment.
        ShowNewPanels();
        SaveBarState();
        registry.SerializeLayout(this, kMainFrameSection, true);
        return;
    }
    {
        pmx::CProfilePrivate record(kMainFrameSection);
        record.SetEntry(kRestoreBarsEntry);
        record >> m_reset;
    }
    if (m_reset)
    {
        // The saved bar positions are not loaded: the bars stay where CreateToolBars put them.
        CreateDefaultPanels();
        m_reset = false;
        return;
    }
    registry.SerializeLayout(this, kMainFrameSection, false);
    LoadBarState();
}

// Panels made while the frame shows would be shown, and placed, only a moment later.
void CDockMainFrameBase::ShowNewPanels()
{
    for (CDockPanel* panel : GetPanelRegistry().GetPanels())
        if (panel->GetFrame() == this && panel->isHidden() &&
            !panel->testAttribute(Qt::WA_WState_ExplicitShowHide))
            panel->show(); // which also lays the frame out, so their places are the ones they will have
}

void CDockMainFrameBase::SaveBarState()
{
    otx::SaveBarState(*this, kMainFrameSection);
    pmx::CProfilePrivate record(kMainFrameSection);
    record.SetEntry(kDockStateEntry);
    WriteDockState(record, GetDockState(*this));
}

// Both records are read by our own checked readers, never by the frame's binary state reader, which can
// hang on a damaged count. Each falls back on its own: a bad one leaves its bars or panels as made.
void CDockMainFrameBase::LoadBarState()
{
    otx::LoadBarState(*this, kMainFrameSection);
    pmx::CProfilePrivate record(kMainFrameSection);
    record.SetEntry(kDockStateEntry);
    if (const auto state = ReadDockState(record))
        SetDockState(*this, *state);
}

bool CDockMainFrameBase::DestroyWindow()
{
    if (s_saved)
        return true;
    s_saved = true;
    CPanelRegistry& registry = GetPanelRegistry();
    if (!ShouldSaveLayout())
    {
        registry.DestroyTransientPanels();
        return true;
    }
    m_place.Save(this);
    registry.DestroyTransientPanels();
    registry.SerializeLayout(this, kMainFrameSection, true);
    SaveBarState();
    pmx::CProfilePrivate record(kMainFrameSection);
    record.SetEntry(kRestoreBarsEntry);
    record << m_reset;
    return true;
}

void CDockMainFrameBase::closeEvent(QCloseEvent* event)
{
    if (!QueryClose())
    {
        event->ignore();
        return;
    }
    DestroyWindow();
    QMainWindow::closeEvent(event);
    // The program ends with its main window, as its shutdown expects. Left to Qt, the loop would end only
    // once no other window is left: a sheet that hides rather than closes, or stands alone while
    // minimised, would keep the program running without a window.
    if (mfcx::CDlgMonitor::GetMainWindow() == this && QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(0);
}

mfcx::CView* CDockMainFrameBase::GetActiveView() const
{
    return m_activeWidget ? m_activeView : nullptr;
}

void CDockMainFrameBase::SetActiveView(mfcx::CView* view)
{
    mfcx::CView* previous = GetActiveView();
    m_activeView = view;
    m_activeWidget = view ? view->GetViewWidget() : nullptr;
    if (previous == view)
        return;
    if (previous)
        previous->OnActivateView(false, view, previous);
    if (view)
        view->OnActivateView(true, view, previous);
}

mfcx::CDocument* CDockMainFrameBase::GetActiveDocument() const
{
    const CDockPanel* active = GetPanelRegistry().GetActivePanel();
    if (active && active->isFloating() && active->GetView())
        return active->GetView()->GetDocument();
    if (mfcx::CView* view = GetActiveView())
        return view->GetDocument();
    return nullptr;
}

void CDockMainFrameBase::OnViewMouseActivate(mfcx::CView* view)
{
    GetPanelRegistry().SetActivePanel(nullptr);
    OnViewActivated(view, true);
}

bool CDockMainFrameBase::OnCmdMsg(int id, mfcx::ECmdCode code, mfcx::CCmdUI* ui)
{
    if (RouteCommandToViews(id, code, ui))
        return true;
    if (DispatchOwn(id, code, ui))
        return true;
    return m_application && m_application->OnCmdMsg(id, code, ui);
}

bool CDockMainFrameBase::RouteCommandToViews(int id, mfcx::ECmdCode code, mfcx::CCmdUI* ui)
{
    const CDockPanel* active = GetPanelRegistry().GetActivePanel();
    if (active && active->isFloating() && active->GetView())
        return active->GetView()->OnCmdMsg(id, code, ui);
    mfcx::CView* view = GetActiveView();
    return view && view->OnCmdMsg(id, code, ui);
}

bool CDockMainFrameBase::GetToolButtonMenuPoint(QPoint& point, int commandId) const
{
    const QPoint cursor = QCursor::pos();
    for (const QToolBar* bar : findChildren<QToolBar*>())
        for (QAction* action : bar->actions())
        {
            if (mfcx::CCommandManager::GetCommandId(action) != commandId)
                continue;
            const QWidget* button = bar->widgetForAction(action);
            if (!button || !button->isVisible())
                continue;
            const QRect screen(button->mapToGlobal(QPoint(0, 0)), button->size());
            if (screen.contains(cursor))
            {
                point = QPoint(screen.left(), screen.top() + screen.height());
                return true;
            }
        }
    point = QPoint(0, 0);
    return false;
}

unsigned CDockMainFrameBase::FindFreeBarId() const
{
    unsigned id = 100;
    for (;;)
    {
        bool taken = false;
        for (const CDockPanel* panel : GetPanelRegistry().GetPanels())
            if (panel->GetFrame() == this && panel->GetId() == id)
                taken = true;
        if (!taken)
            return id;
        ++id;
    }
}

void CDockMainFrameBase::FloatControlBar(CDockPanel* panel, const QPoint& topLeft)
{
    if (!panel)
        return;
    if (!panel->isFloating())
        panel->setFloating(true);
    panel->move(topLeft);
    panel->SaveFloatingPosition();
}

void CDockMainFrameBase::OnViewActivated(mfcx::CView*, bool)
{
}

bool CDockMainFrameBase::ShouldSaveLayout()
{
    return true;
}

bool CDockMainFrameBase::CreateToolBars()
{
    return false;
}

CDockPanel* CDockMainFrameBase::RestorePanel(int, unsigned, bool)
{
    return nullptr;
}

void CDockMainFrameBase::CreateDefaultPanels()
{
}

bool CDockMainFrameBase::QueryClose()
{
    return true;
}

bool CDockMainFrameBase::event(QEvent* event)
{
    if (m_messages.Dispatch(event))
        return true;
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate)
        if (CDockPanel* active = GetPanelRegistry().GetActivePanel())
            active->RefreshCaption();
    return QMainWindow::event(event);
}

bool CDockMainFrameBase::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress)
    {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool plus = key->key() == Qt::Key_Plus, minus = key->key() == Qt::Key_Minus;
        if ((plus || minus) && key->modifiers().testFlag(Qt::KeypadModifier) &&
            key->modifiers().testFlag(Qt::ShiftModifier))
        {
            const CDockPanel* active = GetPanelRegistry().GetActivePanel();
            if (active && active->GetFrame() == this)
                if (CXMiniDockFrameWnd* frame = active->GetMiniFrame())
                {
                    frame->OnSysCommand(plus ? SC_MAXIMIZE : SC_RESTORE);
                    return true;
                }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
} // namespace dockbase
