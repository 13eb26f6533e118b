#pragma once
// The main window minus what the concrete frame decides (its view classes, options pages and help): the
// menus, the five toolbars with their hosted controls, the status bar, the failure boundary around
// command routing and the routing order through the docked views, the list, the tree and the chart, the
// prediction-time commands with their settling delay and the following of the clock, the geographic find,
// the find commands when no list takes them, the close question and the order of shutdown, and the
// reactions to the desktop's colour changes.

#include "dockbase/DockMainFrameBase.h"
#include "dockbase/DockPanel.h"
#include "doc/Interests.h"
#include "doc/SystemZoneWatcher.h"
#include "geo/CylRect.h"
#include "mfcx/widgets/CommandManager.h"
#include "mfcx/widgets/Message.h"
#include "mfcx/widgets/SizedIcon.h"
#include "pmx/DisplayPalette.h"
#include "pvc/DateTime.h"
#include "winx/Ticker.h"

#include <QPixmap>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class QMenu;
class QTimer;

class CSelection;

namespace mfcx
{
class CXPropPage;
class CXPropSheet;
class CXStatusBar;
} // namespace mfcx

namespace tide
{
// Command ids of the frame.
inline constexpr int ID_OPTIONS = 32773;
inline constexpr int ID_STATUS_COUNT = 32774;
inline constexpr int ID_STATUS_POSITION = 32775;
inline constexpr int ID_STATUS_SCALE = 32776;
inline constexpr int ID_STATUS_TIME = 32793;
inline constexpr int ID_PREDICT_NOW = 32791;
inline constexpr int ID_SIX_HOURS_EARLIER = 32852;
inline constexpr int ID_ONE_HOUR_EARLIER = 32853;
inline constexpr int ID_ONE_HOUR_LATER = 32854;
inline constexpr int ID_SIX_HOURS_LATER = 32855;
inline constexpr int ID_VIEW_CHART_BAR = 32857;
inline constexpr int ID_VIEW_TEXT_SEARCH_BAR = 32859;
inline constexpr int ID_VIEW_PREDICTION_TIME_BAR = 32860;
inline constexpr int ID_VIEW_GEOFIND_BAR = 32869;
inline constexpr int ID_CHANGE_PALETTE = 32861;
inline constexpr int ID_FIND = 32862;
inline constexpr int ID_FIND_LAST = 32863;
inline constexpr int ID_FIND_NEXT = 32864;
inline constexpr int ID_FIND_PREVIOUS = 32865;
inline constexpr int ID_GEOGRAPHIC_FIND = 32868;
inline constexpr int ID_CUSTOMISE = 32947;
inline constexpr int ID_NEW_FILTER = 32948;
inline constexpr int ID_NEW_LIST = 32949;
inline constexpr int ID_COLUMNS = 47600;
inline constexpr int ID_VIEW_STANDARD_BAR = 59392;
inline constexpr int ID_VIEW_STATUS_BAR = 59393;

// Help commands: the contents (and the default help), the help of the current prompt, context help.
inline constexpr int ID_HELP_FINDER = 57667;
inline constexpr int ID_CONTEXT_HELP = 57669;
inline constexpr int ID_HELP = 57670;
inline constexpr int ID_DEFAULT_HELP = 57671;

// What the help is asked for: the contents, or the topic of a context number.
inline constexpr unsigned HH_DISPLAY_TOPIC = 0;
inline constexpr unsigned HH_HELP_CONTEXT = 15;
// Context numbers: a window's resource, a message's prompt, a control.
inline constexpr std::uint32_t kHelpResourceBase = 0x20000;
inline constexpr std::uint32_t kHelpPromptBase = 0x30000;
inline constexpr std::uint32_t kHelpControlBase = 0x50000;
// The frame's own context, asked for when nothing more precise is at hand.
inline constexpr std::uint32_t kFrameHelpContext = kHelpResourceBase + 100;

// Toolbar ids.
inline constexpr int ID_BAR_STANDARD = 59392;
inline constexpr int ID_BAR_CHART = 59398;
inline constexpr int ID_BAR_TEXT_SEARCH = 59399;
inline constexpr int ID_BAR_GEOFIND = 59400;
inline constexpr int ID_BAR_PREDICTION_TIME = 59401;

// Private messages of the main window.
inline constexpr UINT WM_FIND_TO_LIST = 0x80BF;
// A search ran: the pattern joins the find history and shows in the find box (the same number as the
// document's "show find text", 32951).
inline constexpr UINT WM_ADD_FIND_PATTERN = 0x80B7;
inline constexpr UINT WM_SHOW_FIND_TEXT = WM_ADD_FIND_PATTERN;
static_assert(WM_SHOW_FIND_TEXT == 32951);

// Panel kinds.
inline constexpr int kFilterPanel = 1;
inline constexpr int kListPanel = 2;

// What the concrete frame says of a view class: how to make one in a panel, and whether a view is of it.
struct SViewClass
{
    dockbase::CDockPanel::ViewFactory create;
    std::function<bool(mfcx::CView* view)> isKindOf;
};

class CMainFrameBase : public dockbase::CDockMainFrameBase
{
public:
    explicit CMainFrameBase(QWidget* parent = nullptr);
    ~CMainFrameBase() override;

    // The window's creation: bars, menus, listeners, settings and the clock; false when the docking base
    // could not make its bars.
    virtual bool OnCreate();
    bool IsCreated() const { return m_created; }

    // The docking base's hooks.
    bool CreateToolBars() override;
    dockbase::CDockPanel* RestorePanel(int kind, unsigned id, bool persistent) override;
    void CreateDefaultPanels() override;
    bool RouteCommandToViews(int id, mfcx::ECmdCode code, mfcx::CCmdUI* ui) override;
    bool QueryClose() override;
    // Routing inside the failure boundary: a failure of a handler is reported and the command counts as
    // handled. A command routed while another is being routed passes without the boundary.
    bool OnCmdMsg(int id, mfcx::ECmdCode code, mfcx::CCmdUI* ui) override;

    // The concrete frame's part.
    virtual void CreateOptionsWindows() = 0;
    virtual SViewClass GetTreeDockClass() const = 0;
    virtual SViewClass GetListDockClass() const = 0;
    virtual SViewClass GetChartViewClass() const = 0;
    virtual void SetSearchPattern(const QString& pattern) = 0;
    virtual void ShowGeographicArea(const geo::SCylRect& area) = 0;

    // The first view of the first open document that is of the chart view class; null when none.
    mfcx::CView* GetChartView() const;
    // Shows the options window (placing it when hidden or covered) at the page of the key; false without
    // an options window or such a page.
    bool ShowOptionsPage(int key);
    static QString GetFindPattern();

    mfcx::CCommandManager& GetCommands() { return *m_commands; }
    mfcx::CXStatusBar* GetStatusBar() const { return m_statusBar; }
    QToolBar* GetToolBar(int id) const;

    // The closing work: without the close handling's agreement it closes the documents instead; with it,
    // the palette colours are saved and then the layout.
    bool DestroyFrame();

    // Prediction time: a step (Ctrl held: the short step), "Now", and a typed time.
    void StepPredictionTime(int commandId, bool ctrlHeld);
    void PredictNow();
    // Applied a second after the last entry, or at once (Enter, Escape).
    void OnPredictionTimeEntered(const pvc::CDateTime& time, bool atOnce = false);
    const pvc::CDateTime& GetPendingTime() const { return m_pendingTime; }
    bool IsFollowingClock() const { return m_clockTicker.IsActive(); }
    bool IsSettling() const { return m_settlingTicker.IsActive(); }
    // The tickers: apply the pending time; follow the clock.
    void OnTik(winx::TickerNumber<0>);
    void OnTik(winx::TickerNumber<1>);

    // The clock text of the time pane for now.
    static QString FormatTimePane(const pvc::CDateTime& now);
    // The clock pane, and the panes that the views update (the list's count); twice a second.
    void UpdateStatusPanes();

    // Which of the twelve images of bitmap 250 the "&Properties" menu item shows for the selection.
    static int GetPropertiesImageIndex(const CSelection& selection);

    // The rectangle the geographic find shows: the centre widened by the radius along the four bearings.
    static geo::SCylRect MakeGeographicFindArea(const pvc::CGeoPoint& centre, const pvc::CDistance& radius);

    // Shows help: the contents (HH_DISPLAY_TOPIC) or the topic of a context (HH_HELP_CONTEXT). The concrete
    // frame knows the help; here it does nothing.
    virtual void HtmlHelp(std::uint32_t /*data*/, unsigned /*command*/) {}
    // The context of help on the current prompt: the one a message or the error dialog set while it is
    // up, else that of the widget with the focus.
    std::uint32_t GetHelpPromptContext() const;
    // The context of a widget: the first of it and the widgets holding it that has one of its own (a
    // hosted toolbar control its id, a window the concrete frame knows its context), else the frame's.
    std::uint32_t GetHelpContextOf(const QWidget* widget) const;
    // A window's own context; 0 when it has none.
    virtual std::uint32_t GetWindowHelpContext(const QWidget* /*window*/) const { return 0; }
    // Context help: the next click names the widget whose help is shown; Escape leaves.
    void EnterContextHelp();
    bool IsInContextHelp() const { return m_contextHelp; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // F1 that no child took: help on the current prompt; Shift+F1 starts context help.
    void keyPressEvent(QKeyEvent* event) override;

    std::map<int, std::shared_ptr<mfcx::CXPropPage>> m_pages;
    mfcx::CXPropSheet* m_options = nullptr;

private:
    class CPredictionTimeListener : public hv::CInterest_PredictionTime
    {
    public:
        explicit CPredictionTimeListener(CMainFrameBase* frame) : m_frame(frame) {}
        // Another part of the application changed the time: the clock is no longer followed.
        void OnChanged(void*) override { m_frame->m_clockTicker.Stop(); }

    private:
        CMainFrameBase* m_frame;
    };
    class CTimeZoneListener : public hv::CInterest_TimeZone
    {
    public:
        // The time pane follows through its update.
        void OnChanged(void*) override {}
    };
    class CPaletteObserver : public pmx::CInterestObserver<pmx::CInterestSubject_DisplayPaletteInterface>
    {
    public:
        explicit CPaletteObserver(CMainFrameBase* frame) : m_frame(frame) {}
        void OnInterestChanged(void*) override;

    private:
        CMainFrameBase* m_frame;
    };

    void RegisterCommands();
    void BuildMenus();
    QToolBar* AddToolBar(int id, const QString& title, std::initializer_list<int> buttons);
    void StartSettling(double seconds);
    void OnFindWithoutList(int commandId);
    void OnFindToList(int wParam);
    void OnGeographicFind();
    void OnChangePalette();
    void OnCustomise();
    void OnColourChange();
    void ToggleBar(int barId);
    void OnUpdateProperties(mfcx::CCmdUI& ui);
    void LeaveContextHelp();

    // First: the docking base filters the application's events, so the filter runs while the members
    // below are still being made.
    bool m_contextHelp = false;
    std::unique_ptr<mfcx::CCommandManager> m_commands;
    mfcx::CMessageTable m_frameMessages;
    mfcx::CXStatusBar* m_statusBar = nullptr;
    mfcx::CSizedIcon m_smallIcon;
    QTimer* m_paneTimer = nullptr;
    QMenu* m_sortByMenu = nullptr;
    QPixmap m_propertiesImages;
    int m_propertiesImageIndex = -1;
    bool m_created = false;
    bool m_closing = false;
    pvc::CDateTime m_pendingTime;
    pvc::CDateTime m_lastApplied;
    winx::CTicker<0, CMainFrameBase> m_settlingTicker{this};
    winx::CTicker<1, CMainFrameBase> m_clockTicker{this};
    CPredictionTimeListener m_predictionTime{this};
    CTimeZoneListener m_timeZone;
    std::unique_ptr<CPaletteObserver> m_palette;
    // Nothing announces a change of the computer's zone here: it is looked at every second.
    hv::CSystemZoneWatcher m_zoneWatcher;
};
} // namespace tide
