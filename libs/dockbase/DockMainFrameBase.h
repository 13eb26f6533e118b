#pragma once
// The main frame of a program with docking panels. It restores, at its first show, the panels ("Views"),
// the toolbars' places ("Bar State"), the panels' places ("Dock State") and, before that, its placement
// ("Position"), all from the settings section "Main frame", and saves them when it closes, once per
// process. Commands go first to the view of the active
// floating panel (else the frame's active view), then to the frame's own handlers, then to the
// application's target. Shift with the keypad's + or - maximises or restores the active floating panel.
// The application's main window (mfcx::CDlgMonitor's) ends the running event loop with 0 once it has
// agreed to close, whatever other windows are still open.

#include "dockbase/DockMessages.h"
#include "mfcx/widgets/CmdTarget.h"
#include "mfcx/widgets/WndPlace.h"

#include <QMainWindow>
#include <QPointer>
#include <QToolBar>

namespace mfcx
{
class CDocument;
class CView;
} // namespace mfcx

namespace dockbase
{
class CDockPanel;
class CXMenuBarFeature;

inline const QString kMainFrameSection = QStringLiteral("Main frame");
inline const QString kRestoreBarsEntry = QStringLiteral("Restore bars");
inline const QString kDockStateEntry = QStringLiteral("Dock State");

// How the application's toolbars dock (CBRS_ALIGN_ bits); CBRS_ALIGN_ANY at start.
int GetToolBarDockStyle();
void SetToolBarDockStyle(int style);

// A toolbar of the frame: a click reports bar activity first.
class CXXToolBar : public QToolBar
{
public:
    using QToolBar::QToolBar;

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

class CDockMainFrameBase : public QMainWindow, public mfcx::CCmdTarget
{
public:
    explicit CDockMainFrameBase(QWidget* parent = nullptr);
    ~CDockMainFrameBase() override;

    // The frame's furniture: the menu bar feature, the toolbars (CreateToolBars) and docking on every
    // side. False when the toolbars could not be made: the frame is unusable.
    bool Create();

    // The menus' radio mark (themed, classic) and check mark resources; set before Create.
    void SetMenuBitmaps(int radioThemed, int radioClassic, int checkMark);
    CXMenuBarFeature* GetMenuBarFeature() const { return m_menuFeature; }

    // Applies the saved placement; the show command to show the frame with.
    unsigned RestorePlacement();
    unsigned GetPlacementShowCommand() const { return m_showCmd; }

    // Set: the next first show (or, from the Customise dialog, the next start) uses the default panels and
    // bar positions.
    void SetResetFlag(bool reset) { m_reset = reset; }
    bool GetResetFlag() const { return m_reset; }

    // The closing work: saves placement, panels, bar positions and the reset flag once per process (when
    // ShouldSaveLayout agrees), and closes the transient panels.
    bool DestroyWindow();

    // A new start within the same process: the restoring and saving run again.
    static void ResetOnceFlags();

    // The view that the frame's commands and activation follow.
    mfcx::CView* GetActiveView() const;
    void SetActiveView(mfcx::CView* view);
    mfcx::CDocument* GetActiveDocument() const;
    // A click into a view of the frame itself: no panel is active any more.
    void OnViewMouseActivate(mfcx::CView* view);

    // Print preview shows: panels then ignore activation.
    void SetPreviewActive(bool active) { m_previewActive = active; }
    bool IsPreviewActive() const { return m_previewActive; }

    // Where routing goes after the frame's own handlers.
    void SetApplicationTarget(mfcx::CCmdTarget* target) { m_application = target; }

    bool OnCmdMsg(int id, mfcx::ECmdCode code, mfcx::CCmdUI* ui) override;

    // The bottom-left corner (screen) of the toolbar button of the command under the cursor.
    bool GetToolButtonMenuPoint(QPoint& point, int commandId) const;

    // The first panel id from 100 on that no panel of this frame has.
    unsigned FindFreeBarId() const;

    // Records a floating panel's position (when it has a settings section).
    void FloatControlBar(CDockPanel* panel, const QPoint& topLeft);

    virtual void OnViewActivated(mfcx::CView* view, bool active);
    virtual bool ShouldSaveLayout();
    // The toolbars (and the status bar); false makes Create fail. Each toolbar needs an object name of its
    // own for its place to be kept, and the standard toolbar the control id otx::AFX_IDW_TOOLBAR.
    virtual bool CreateToolBars();
    virtual CDockPanel* RestorePanel(int kind, unsigned id, bool persistent);
    virtual void CreateDefaultPanels();
    virtual bool RouteCommandToViews(int id, mfcx::ECmdCode code, mfcx::CCmdUI* ui);
    virtual bool QueryClose();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void OnShowWindow();
    void ShowNewPanels();
    void SaveBarState();
    void LoadBarState();

    bool m_reset = false;
    mfcx::CWndPlace m_place{kMainFrameSection};
    unsigned m_showCmd = 1;
    int m_radioThemed = 0;
    int m_radioClassic = 0;
    int m_checkMark = 0;
    bool m_previewActive = false;
    CXMenuBarFeature* m_menuFeature = nullptr;
    mfcx::CView* m_activeView = nullptr;
    QPointer<QWidget> m_activeWidget;
    mfcx::CCmdTarget* m_application = nullptr;
    mfcx::CMessageTable m_messages;
};
} // namespace dockbase
