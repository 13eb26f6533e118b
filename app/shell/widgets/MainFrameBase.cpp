/*
 * Builds the main window's bars, menus and status panes, decides where each command goes, and
 * holds the pending prediction time until it is applied. The constructor registers strings,
 * images, commands and private messages; OnCreate then makes the bars and menus, joins the
 * listeners and starts the timers, and the destructor undoes the listening. Commands enter through
 * OnCmdMsg, which runs them inside a boundary, and can reach the views through RouteCommandToViews
 * or the handlers set in RegisterCommands. A new prediction time is shown at once but kept in
 * m_pendingTime until the settling ticker applies it, while a second ticker applies the current
 * time as long as the clock is followed. Closing takes two steps tied by m_closing: QueryClose
 * asks and saves, DestroyFrame hides or destroys.
 */
#include "shell/widgets/MainFrameBase.h"

#include "dockbase/DockDocBase.h"
#include "dockbase/PanelRegistry.h"
#include "doc/Doc.h"
#include "doc/Feature_Point.h"
#include "doc/Selection.h"
#include "env/Boundary.h"
#include "geo/RhumbLine.h"
#include "mfcx/widgets/DlgPositioner.h"
#include "mfcx/widgets/Resources.h"
#include "mfcx/widgets/WindowFacts.h"
#include "mfcx/widgets/XPropSheet.h"
#include "mfcx/widgets/XStatusBar.h"
#include "otx/CustomizeDialog.h"
#include "otx/ToolBarState.h"
#include "otx/WndBtnBase.h"
#include "pmx/ProfilePrivate.h"
#include "pmxui/ExceptionDlg.h"
#include "pvc/Brg.h"
#include "pvc/DateTimeSpan.h"
#include "pvc/SystemTimeZone.h"
#include "pvc/TimeZone.h"
#include "pvcui/DateTimeFormatter.h"
#include "shell/widgets/CloseDlg.h"
#include "shell/widgets/DarkMode.h"
#include "shell/widgets/ShellImages.h"
#include "shell/widgets/ToolbarControls.h"
#include "core/ApplicationValueFormats.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolBar>

namespace tide
{
namespace
{
// Process-wide: a command routed while another is being routed (from a modal loop in a handler) goes
// without the boundary.
bool s_routing = false;

constexpr int kStatusBarId = 0xE801;
constexpr int kApplicationIcon = 100;
constexpr int kCountPaneIcon = 234;
constexpr int kTimePaneIcon = 235;
constexpr int kPositionPaneIcon = 350;
constexpr int kScalePaneIcon = 349;
// Has to equal PagePalette in CMainFrame::EOptionsPage, because OnChangePalette opens the options
// page by this key.
constexpr int kPalettePageKey = 1;
const QString kStartupSection = QStringLiteral("Startup");
// The same number as "&Properties" in the Edit menu; the update handler that changes the icon is
// registered under it.
constexpr int kPropertiesCommand = 32772;
// Twelve 16 x 16 images of "&Properties", one per kind of selection.
constexpr int kPropertiesImages = 250;
// Gives the width at which the strip is loaded, 12 x 16 = 192 pixels. The indexes from
// GetPropertiesImageIndex have to stay below it, or the copy would fall outside the strip.
constexpr int kPropertiesImageCount = 12;

void SetStringOnce(int id, const QString& text)
{
    // A text already registered under the id wins, so these defaults only fill gaps. An empty text
    // counts as a gap.
    mfcx::CResourceRegistry& resources = mfcx::CResourceRegistry::Instance();
    if (resources.LoadString(id).isEmpty())
        resources.SetString(id, text);
}

// The prompts of the buttons that have no menu item to name them.
void RegisterStrings()
{
    // Each two-part text holds a longer prompt, a line feed and a short name, the form MFC uses
    // for the status-bar prompt and the tooltip of a command.
    SetStringOnce(hv::ID_FIND_BOX, QStringLiteral("Set search pattern\nSearch pattern"));
    SetStringOnce(hv::ID_PREDICTION_TIME, QStringLiteral("Set the prediction date time\nPrediction time"));
    SetStringOnce(hv::ID_PREDICTION_ZONE, QStringLiteral("The time zone of the prediction time\nTime zone"));
    SetStringOnce(hv::ID_GEOFIND_CENTRE, QStringLiteral("Set the centre position\nCentre position"));
    SetStringOnce(hv::ID_GEOFIND_RADIUS, QStringLiteral("Set the radius of the search\nRadius"));
    SetStringOnce(ID_PREDICT_NOW, QStringLiteral("Predict for now\nNow"));
    SetStringOnce(ID_GEOGRAPHIC_FIND,
                  QStringLiteral("Scroll and zoom the chart to cover this area\nGeographic find"));
    SetStringOnce(ID_STATUS_COUNT, QStringLiteral("Search Results"));
    SetStringOnce(ID_STATUS_SCALE, QStringLiteral("Display Scale"));
    SetStringOnce(ID_STATUS_TIME, QStringLiteral("Time"));
}

pvc::CTimeZone SystemZone()
{
    TIME_ZONE_INFORMATION info{};
    pvc::GetSystemTimeZoneInformation(info);
    return pvc::CTimeZone(&info);
}

// The update of a status-bar pane: an element, though not an action.
class CStatusPaneUI : public mfcx::CCmdUI
{
public:
    explicit CStatusPaneUI(int id) : mfcx::CCmdUI(id) {}
    bool HasElement() const override { return true; }
};

struct SMenuItem
{
    // A top-level entry of the menu table also has -1. The items are read only for a negative id,
    // and the text is taken as UTF-8.
    int id; // 0: separator; -1: a sub-menu
    const char* text;
    std::vector<SMenuItem> items = {};
};

// Calls itself for a sub-menu, so the table may nest to any depth. A command's action is fetched
// by its id and given its text here, which is why BuildMenus can later reach the same entry by
// number.
void FillMenu(QMenu* menu, const std::vector<SMenuItem>& items, mfcx::CCommandManager& commands)
{
    for (const SMenuItem& item : items)
    {
        if (item.id == 0)
            menu->addSeparator();
        else if (item.id < 0)
            FillMenu(menu->addMenu(QString::fromUtf8(item.text)), item.items, commands);
        else
        {
            QAction* action = commands.Action(item.id);
            action->setText(QString::fromUtf8(item.text));
            menu->addAction(action);
        }
    }
}
} // namespace

// Runs on each notice from the palette subject and loads the icon again, so the window does not
// keep the one fetched under the earlier palette.
void CMainFrameBase::CPaletteObserver::OnInterestChanged(void*)
{
    m_frame->setWindowIcon(mfcx::CResourceRegistry::Instance().LoadIcon(kApplicationIcon));
}

CMainFrameBase::CMainFrameBase(QWidget* parent)
    : dockbase::CDockMainFrameBase(parent), m_commands(std::make_unique<mfcx::CCommandManager>(this, this)),
      m_palette(std::make_unique<CPaletteObserver>(this))
{
    // Toolbars dock only at the top.
    dockbase::SetToolBarDockStyle(dockbase::CBRS_ALIGN_TOP);
    RegisterStrings();
    RegisterShellImages();
    RegisterCommands();

    // Sent by the find box, once OnCreate has made this window its target. A zero wParam takes
    // over the pattern without searching; any other value runs Find Next through the normal
    // command route.
    m_frameMessages.OnMessage(hv::WM_FINDBOX_NOTIFY,
                              [this](const mfcx::CMessageEvent& m) -> mfcx::LRESULT
                              {
                                  if (m.m_wParam == 0)
                                      SetSearchPattern(GetFindPattern());
                                  else
                                      OnCmdMsg(ID_FIND_NEXT, mfcx::ECmdCode::command, nullptr);
                                  return 0;
                              });
    m_frameMessages.OnMessage(hv::WM_PREDICTION_TIME_ENTERED,
                              [this](const mfcx::CMessageEvent& m) -> mfcx::LRESULT
                              {
                                  // The pointer form of any_cast gives null for a payload of
                                  // another type, so such a message is dropped rather than
                                  // throwing. A nonzero wParam asks for the time to be applied
                                  // without the usual one-second wait.
                                  if (const auto* time = std::any_cast<pvc::CDateTime>(&m.m_payload))
                                      OnPredictionTimeEntered(*time, m.m_wParam != 0);
                                  return 0;
                              });
    // A search ran with this pattern: it joins the history and shows in the find box. The document's two
    // senders (history and find text) share this one number, 0x80B7 being 32951, with a pointer to the
    // text that lives while the message is handled.
    m_frameMessages.OnMessage(WM_ADD_FIND_PATTERN,
                              [](const mfcx::CMessageEvent& m) -> mfcx::LRESULT
                              {
                                  // The pointer is borrowed for the length of this call, so the
                                  // text must not be kept by address. The box is written only when
                                  // its text differs from the pattern.
                                  const auto* pattern = reinterpret_cast<const QString*>(m.m_wParam);
                                  if (!pattern)
                                      return 0;
                                  hv::AddToFindHistory(*pattern);
                                  if (hv::GetFindBoxPattern() != *pattern)
                                      hv::SetFindBoxPattern(*pattern);
                                  return 0;
                              });
    // Posted by OnFindWithoutList after it has asked for a new list; wParam 1 searches from the
    // start, any other value from the end.
    m_frameMessages.OnMessage(WM_FIND_TO_LIST,
                              [this](const mfcx::CMessageEvent& m) -> mfcx::LRESULT
                              {
                                  OnFindToList(int(m.m_wParam));
                                  return 0;
                              });
}

// The listeners are members of this object, so they have to leave their subjects before the
// members are destroyed, or a later notice would reach freed memory. LeaveContextHelp takes back
// the application-wide event filter and the cursor if the window goes while the help mode is on.
CMainFrameBase::~CMainFrameBase()
{
    LeaveContextHelp();
    hv::CInterest_TimeZone::GetMonitor().RemoveListener(&m_timeZone);
    hv::CInterest_PredictionTime::GetMonitor().RemoveListener(&m_predictionTime);
    if (auto* subject = pmx::CInterestSubject_DisplayPaletteInterface::GetCurrentSubject())
        subject->Unsubscribe(m_palette.get());
    m_settlingTicker.Stop();
    m_clockTicker.Stop();
}

// The notify targets are set before Create, so the controls made there already have somewhere to
// report. Create must have led to CreateToolBars by the time it returns true, because the pane
// set-up below uses m_statusBar without a test. m_created is set last: until then QueryClose
// neither asks for confirmation nor writes the colours.
bool CMainFrameBase::OnCreate()
{
    hv::SetFindNotifyTarget(this, hv::WM_FINDBOX_NOTIFY);
    hv::SetPredictionTimeNotifyTarget(this, hv::WM_PREDICTION_TIME_ENTERED);
    if (!Create())
        return false;
    BuildMenus();
    hv::AllowDarkModeForWindow(this, true);
    hv::ApplyDarkModeToWindow(this);
    setWindowIcon(mfcx::CResourceRegistry::Instance().LoadIcon(kApplicationIcon));
    {
        // QueryClose writes to the same section and entry with the flag true. The two places have
        // to agree, or the saved colours would not be found at the next start.
        pmx::CProfilePrivate record(kStartupSection);
        record.SetEntry(QStringLiteral("Colours"));
        LoadDisplayPaletteColours(record, false);
    }
    hv::CInterest_TimeZone::GetMonitor().AddListener(&m_timeZone);
    if (auto* subject = pmx::CInterestSubject_DisplayPaletteInterface::GetCurrentSubject())
        subject->Subscribe(m_palette.get());
    hv::CInterest_PredictionTime::GetMonitor().AddListener(&m_predictionTime);
    hv::LoadGeographicFind();

    m_statusBar->SetCountPane(ID_STATUS_COUNT, kCountPaneIcon);
    m_statusBar->SetPaneIcon(ID_STATUS_POSITION, kPositionPaneIcon);
    m_statusBar->SetPaneIcon(ID_STATUS_SCALE, kScalePaneIcon);
    m_statusBar->SetPaneIcon(ID_STATUS_TIME, kTimePaneIcon);
    m_paneTimer = new QTimer(this);
    m_paneTimer->setObjectName(QStringLiteral("timePaneTimer"));
    connect(m_paneTimer, &QTimer::timeout, this, [this] { UpdateStatusPanes(); });
    // Twice a second keeps the displayed time close to the clock. The direct call that follows
    // fills the panes without waiting for the first timeout.
    m_paneTimer->start(500);
    UpdateStatusPanes();

    // The application starts out following the clock.
    m_clockTicker.StartSeconds(0.5);
    m_zoneWatcher.Start();
    // Gives the step buttons a starting point, so the first step counts from the prediction time
    // in force and not from an unset value.
    m_pendingTime = hv::GetPredictionTime();
    m_created = true;
    return true;
}

// Makes one bar from a list of command ids, where 0 stands for a separator. Each id is tried as a
// hosted control first, then as a check button, then as a two-part or plain button. The title
// doubles as the object name, by which Qt tells toolbars apart when it saves and restores a
// window's state, while the id is what GetToolBar searches for.
QToolBar* CMainFrameBase::AddToolBar(int id, const QString& title, std::initializer_list<int> buttons)
{
    auto* bar = new dockbase::CXXToolBar(title, this);
    bar->setObjectName(title);
    mfcx::SetDlgCtrlID(bar, id);
    bar->setAllowedAreas(Qt::TopToolBarArea);
    if (hv::GetScreenClass() == 0)
        bar->setIconSize(QSize(32, 32));
    mfcx::CResourceRegistry& resources = mfcx::CResourceRegistry::Instance();
    for (const int button : buttons)
    {
        if (button == 0)
        {
            bar->addSeparator();
            continue;
        }
        const hv::SButtonMapEntry* entry = hv::FindButtonMapEntry(button);
        // A null result means the id has no control of its own, and the button becomes an ordinary
        // one below. The command id is tied to the action that addWidget returns, since the
        // control itself did not come from the command manager.
        if (hv::CHostedBtn* hosted = hv::CreateHostedButton(button))
        {
            mfcx::CCommandManager::SetCommandId(bar->addWidget(hosted), button);
            continue;
        }
        if (entry && entry->kind == hv::SButtonMapEntry::checkButton)
        {
            otx::AddCheckButton(bar, *m_commands, button)->setIcon(QIcon(resources.LoadBitmap(button)));
            continue;
        }
        // The icon is loaded only for an action that has none, so one that was set earlier stays.
        QAction* action = m_commands->Action(button);
        if (action->icon().isNull())
            action->setIcon(QIcon(resources.LoadBitmap(button)));
        // The arrow half sends its own command, whose handler (the chart's) drops the pop-up.
        if (entry && entry->kind == hv::SButtonMapEntry::twoPartButton)
            otx::AddTwoPartButton(bar, *m_commands, button, int(entry->values[1]));
        else
            bar->addAction(action);
    }
    addToolBar(Qt::TopToolBarArea, bar);
    return bar;
}

bool CMainFrameBase::CreateToolBars()
{
    m_statusBar = new mfcx::CXStatusBar(this);
    mfcx::SetDlgCtrlID(m_statusBar, kStatusBarId);
    setStatusBar(m_statusBar);
    // The first entry, 0, is the plain text pane; the other ids can be turned into positions with
    // CommandToIndex, so code that writes a pane need not know its place.
    m_statusBar->SetIndicators(
        {0, UINT(ID_STATUS_COUNT), UINT(ID_STATUS_POSITION), UINT(ID_STATUS_SCALE), UINT(ID_STATUS_TIME)});
    for (const int id : {ID_STATUS_COUNT, ID_STATUS_SCALE, ID_STATUS_TIME})
        m_statusBar->SetPaneText(m_statusBar->CommandToIndex(UINT(id)), mfcx::GetStatusText(id));
    // The sample stands for a full position, so the pane gets its width before there is a real
    // position to show.
    m_statusBar->FitPaneToText(ID_STATUS_POSITION, QStringLiteral("00  00' 00.00 N 000  00' 00.00' W WGS84"));

    AddToolBar(ID_BAR_STANDARD, QStringLiteral("Standard"), {57634, 0, 57607, 0, 57664});
    AddToolBar(ID_BAR_TEXT_SEARCH, QStringLiteral("Text Search"),
               {hv::ID_FIND_BOX, ID_FIND_NEXT, ID_FIND_PREVIOUS});
    AddToolBar(ID_BAR_PREDICTION_TIME, QStringLiteral("Prediction Time"),
               {ID_SIX_HOURS_EARLIER, ID_ONE_HOUR_EARLIER, 0, ID_PREDICT_NOW, 0, ID_ONE_HOUR_LATER,
                ID_SIX_HOURS_LATER, 0, hv::ID_PREDICTION_TIME});
    // Starts a second row, so the Geographic Find and Chart bars sit under the first three.
    addToolBarBreak(Qt::TopToolBarArea);
    AddToolBar(ID_BAR_GEOFIND, QStringLiteral("Geographic Find"),
               {hv::ID_GEOFIND_CENTRE, 0, hv::ID_GEOFIND_RADIUS, 0, ID_GEOGRAPHIC_FIND});
    AddToolBar(ID_BAR_CHART, QStringLiteral("Chart"), {32971, 32972, 0, 32911, 32913, 0, 32965});
    return true;
}

void CMainFrameBase::BuildMenus()
{
    // The part of a text after the tab is only displayed as a shortcut. The keys themselves are
    // bound by SetAccelerators at the end of this method, so changing F2 for the options, for
    // example, means changing both places.
    const std::vector<SMenuItem> menus = {
        {-1,
         "&File",
         {{32814, "&Load Filter..."},
          {32815, "&Save Filter..."},
          {0, ""},
          {32981, "&Notices..."},
          {32783, "&Update Notices..."},
          {0, ""},
          {32983, "&Export..."},
          {0, ""},
          {57607, "&Print...\tCtrl+P"},
          {57609, "Print Pre&view"},
          {57606, "P&rint Setup..."},
          {0, ""},
          {57616, "Recent File"},
          {0, ""},
          {57665, "E&xit"}}},
        {-1, "&Edit", {{32772, "&Properties"}, {57634, "&Copy\tCtrl+C"}}},
        {-1,
         "&View",
         {{-1,
           "&Toolbars",
           {{ID_VIEW_STANDARD_BAR, "&Standard"},
            {ID_VIEW_TEXT_SEARCH_BAR, "&Text Search"},
            {ID_VIEW_PREDICTION_TIME_BAR, "&Prediction Time"},
            {ID_VIEW_GEOFIND_BAR, "&Geographic Find"},
            {ID_VIEW_CHART_BAR, "&Chart"},
            {ID_VIEW_STATUS_BAR, "Status &Bar"},
            {0, ""},
            {ID_CUSTOMISE, "C&ustomise..."}}},
          {ID_OPTIONS, "&Options\tF2"},
          {0, ""},
          {ID_COLUMNS, "&Columns..."},
          {-1, "&Sort By", {{47602, "dummy"}, {0, ""}, {47601, "&Ascending"}}},
          {-1, "Scal&e", {{32910, "++"}, {32911, "+"}, {32912, "Current"}, {32913, "- "}, {32914, "--"}}},
          {-1,
           "P&rediction Time",
           {{ID_SIX_HOURS_LATER, "6 Hours Later"},
            {ID_ONE_HOUR_LATER, "1 Hour Later"},
            {ID_ONE_HOUR_EARLIER, "1 Hour Earlier"},
            {ID_SIX_HOURS_EARLIER, "6 Hours Earlier"},
            {0, ""},
            {ID_PREDICT_NOW, "Now"}}},
          {0, ""},
          {ID_FIND, "&Find"},
          {ID_FIND_LAST, "Find &Last"},
          {ID_FIND_NEXT, "Find &Next\tF3"},
          {ID_FIND_PREVIOUS, "Find &Previous\tCtrl+F3"}}},
        {-1,
         "&Windows",
         {{ID_NEW_FILTER, "New &Filter"},
          {ID_NEW_LIST, "New &List"},
          {32801, "Close &All"},
          {32820, "Show prop wnd"}}},
        {-1, "&Help", {{57667, "&Contents"}, {0, ""}, {57664, "&About Zelvane..."}}},
    };
    QMenuBar* bar = menuBar();
    for (const SMenuItem& top : menus)
    {
        QMenu* menu = bar->addMenu(QString::fromUtf8(top.text));
        FillMenu(menu, top.items, *m_commands);
        m_commands->WatchMenu(menu);
    }
    // The menu is recognised by its title, ampersand included, so the text in the table and the
    // one here have to change together. Otherwise m_sortByMenu is not set and Sort By no longer
    // follows the Columns command.
    for (QMenu* menu : bar->findChildren<QMenu*>())
        if (menu->title() == QStringLiteral("&Sort By"))
            m_sortByMenu = menu;
    m_commands->Action(57616)->setEnabled(false);
    m_commands->SetAccelerators({
        {QKeySequence(Qt::Key_Back), 32971},
        {QKeySequence(Qt::ALT | Qt::Key_Left), 32971},
        {QKeySequence(Qt::Key_Forward), 32972},
        {QKeySequence(Qt::ALT | Qt::Key_Right), 32972},
        {QKeySequence(Qt::CTRL | Qt::Key_C), 57634},
        {QKeySequence(Qt::CTRL | Qt::Key_Insert), 57634},
        {QKeySequence(Qt::CTRL | Qt::Key_P), 57607},
        {QKeySequence(Qt::Key_F6), 57680},
        {QKeySequence(Qt::SHIFT | Qt::Key_F6), 57681},
        {QKeySequence(Qt::Key_F7), ID_CHANGE_PALETTE},
        {QKeySequence(Qt::Key_F3), ID_FIND_NEXT},
        {QKeySequence(Qt::CTRL | Qt::Key_F3), ID_FIND_PREVIOUS},
        {QKeySequence(Qt::Key_F2), ID_OPTIONS},
    });
}

void CMainFrameBase::RegisterCommands()
{
    // The options window is made separately by CreateOptionsWindows, so the command does nothing
    // while the pointer is null.
    OnCommand(ID_OPTIONS,
              [this](int)
              {
                  if (m_options)
                      mfcx::CDlgPositioner(1).PositionWindow(m_options, this, true);
              });
    OnUpdateCommandUI(
        ID_OPTIONS,
        [this](mfcx::CCmdUI& ui)
        {
            ui.Enable(true);
            // A window hidden behind others counts as not shown: the item stays unchecked, in line
            // with ShowOptionsPage, which places such a window again.
            ui.SetCheck(m_options && m_options->isVisible() && !mfcx::IsWindowObscured(m_options) ? 1 : 0);
        });
    // The handler receives only the command id, so the state of Ctrl is asked from the system at
    // the moment the command runs.
    OnCommandRange(
        ID_SIX_HOURS_EARLIER, ID_SIX_HOURS_LATER,
        [this](int id)
        { StepPredictionTime(id, QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier)); });
    OnCommand(ID_PREDICT_NOW, [this](int) { PredictNow(); });
    OnUpdateCommandUI(ID_PREDICT_NOW,
                      [this](mfcx::CCmdUI& ui)
                      {
                          ui.Enable(true);
                          otx::UpdateToolbarCheck(ui, IsFollowingClock());
                      });

    const std::pair<int, int> toggles[] = {{ID_VIEW_STANDARD_BAR, ID_BAR_STANDARD},
                                           {ID_VIEW_CHART_BAR, ID_BAR_CHART},
                                           {ID_VIEW_TEXT_SEARCH_BAR, ID_BAR_TEXT_SEARCH},
                                           {ID_VIEW_PREDICTION_TIME_BAR, ID_BAR_PREDICTION_TIME},
                                           {ID_VIEW_GEOFIND_BAR, ID_BAR_GEOFIND}};
    for (const auto& toggle : toggles)
    {
        // Named, not bound: clang 14 cannot capture a structured binding in a lambda.
        const int command = toggle.first;
        const int bar = toggle.second;
        OnCommand(command, [this, bar](int) { ToggleBar(bar); });
        OnUpdateCommandUI(command,
                          [this, bar](mfcx::CCmdUI& ui)
                          {
                              // The lambdas capture the bar's id and look the bar up at each
                              // update, so a bar that does not exist gives a disabled item and not
                              // a stale pointer.
                              const QToolBar* toolbar = GetToolBar(bar);
                              ui.Enable(toolbar != nullptr);
                              ui.SetCheck(toolbar && toolbar->isVisible() ? 1 : 0);
                          });
    }
    OnCommand(ID_VIEW_STATUS_BAR,
              [this](int)
              {
                  if (m_statusBar)
                      m_statusBar->setVisible(!m_statusBar->isVisible());
              });
    OnUpdateCommandUI(ID_VIEW_STATUS_BAR, [this](mfcx::CCmdUI& ui)
                      { ui.SetCheck(m_statusBar && m_statusBar->isVisible() ? 1 : 0); });

    OnCommand(ID_GEOGRAPHIC_FIND, [this](int) { OnGeographicFind(); });
    OnUpdateCommandUI(ID_GEOGRAPHIC_FIND, [](mfcx::CCmdUI& ui)
                      { ui.Enable(hv::IsGeoFindCentreValid() && hv::IsGeoFindRadiusValid()); });
    OnCommand(ID_CHANGE_PALETTE, [this](int) { OnChangePalette(); });
    OnUpdateCommandUI(ID_COLUMNS,
                      [this](mfcx::CCmdUI& ui)
                      {
                          const dockbase::CDockPanel* active = dockbase::GetPanelRegistry().GetActivePanel();
                          const SViewClass list = GetListDockClass();
                          // The class test is an object that may be empty, so it is checked before
                          // it is called. Columns is available only while the active panel holds a
                          // list view.
                          const bool enable = active && active->GetView() && list.isKindOf &&
                                              list.isKindOf(active->GetView());
                          ui.Enable(enable);
                          // The menu's next item, "Sort By", goes with it.
                          if (ui.m_pAction && m_sortByMenu)
                              m_sortByMenu->menuAction()->setEnabled(enable);
                      });
    OnCommand(ID_NEW_FILTER, [this](int) { RestorePanel(kFilterPanel, 0, true); });
    OnCommand(ID_NEW_LIST, [this](int) { RestorePanel(kListPanel, 0, true); });
    OnCommand(ID_CUSTOMISE, [this](int) { OnCustomise(); });
    OnUpdateCommandUI(kPropertiesCommand, [this](mfcx::CCmdUI& ui) { OnUpdateProperties(ui); });
    // A view that can scroll to the station takes these first.
    for (const int id : {32797, 32798})
        OnUpdateCommandUI(id, [](mfcx::CCmdUI& ui) { ui.Enable(false); });
    // These are the fallbacks for the find commands when no list has taken them; see
    // OnFindWithoutList.
    OnCommandRange(ID_FIND, ID_FIND_PREVIOUS, [this](int id) { OnFindWithoutList(id); });
    OnUpdateCommandUIRange(ID_FIND, ID_FIND_PREVIOUS,
                           [](mfcx::CCmdUI& ui) { ui.Enable(!GetFindPattern().isEmpty()); });
    for (const int id : {hv::ID_FIND_BOX, 16})
        OnUpdateCommandUI(id, [](mfcx::CCmdUI& ui) { ui.Enable(true); });
    // Region and area commands do nothing when no view took them.
    for (const int id : {32966, 32967, 32968, 32799, 32800})
        OnCommand(id, [](int) {});
    for (const int id : {32799, 32800})
        OnUpdateCommandUI(id, [](mfcx::CCmdUI&) {});

    for (const int id : {ID_HELP_FINDER, ID_DEFAULT_HELP})
        OnCommand(id, [this](int) { HtmlHelp(0, HH_DISPLAY_TOPIC); });
    OnCommand(ID_HELP, [this](int) { HtmlHelp(GetHelpPromptContext(), HH_HELP_CONTEXT); });
    OnCommand(ID_CONTEXT_HELP, [this](int) { EnterContextHelp(); });
}

// Picks the image by these rules: 1 for an empty selection, 0 for several items, for something
// that is not a CFeature_Point or for an unlisted kind, 3 for kinds 0 to 3, 2 for kind 4 and 7 for
// kind 5. The empty case has to come first, because the code below relies on there being exactly
// one item.
int CMainFrameBase::GetPropertiesImageIndex(const CSelection& selection)
{
    if (selection.IsEmpty())
        return 1;
    if (selection.GetCount() > 1)
        return 0;
    CSelection::CIterator it(selection);
    // The iterator starts before the first item, so it has to advance once before GetCurrent names
    // the single selected one.
    it.Next();
    const auto* station = dynamic_cast<const hv::CFeature_Point*>(it.GetCurrent());
    if (!station)
        return 0;
    switch (station->GetKind())
    {
    case 0:
    case 1:
    case 2:
    case 3:
        return 3;
    case 4:
        return 2;
    case 5:
        return 7;
    default:
        return 0;
    }
}

void CMainFrameBase::OnUpdateProperties(mfcx::CCmdUI& ui)
{
    if (ui.m_pAction)
    {
        // The strip is loaded at the first update that has an action and then kept, as updates run
        // often.
        if (m_propertiesImages.isNull())
            m_propertiesImages = mfcx::CResourceRegistry::Instance().LoadBitmap(
                kPropertiesImages, QSize(16 * kPropertiesImageCount, 16));
        const int index = GetPropertiesImageIndex(CSelection::GetGlobal());
        // The icon is rebuilt only when the index changes. Index 3 with a strip 16 pixels high,
        // for example, cuts the square that starts at x = 48.
        if (index != m_propertiesImageIndex)
        {
            m_propertiesImageIndex = index;
            const int size = m_propertiesImages.height();
            ui.m_pAction->setIcon(QIcon(m_propertiesImages.copy(index * size, 0, size, size)));
        }
    }
    // The selection decides whether properties can be shown.
    ui.ContinueRouting();
}

// Looks among the frame's direct children, so toolbars inside panels or dialogs are not found even
// with the same id. Gives null when there is no match, which the callers test.
QToolBar* CMainFrameBase::GetToolBar(int id) const
{
    for (QToolBar* bar : findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly))
        if (mfcx::GetDlgCtrlID(bar) == id)
            return bar;
    return nullptr;
}

void CMainFrameBase::ToggleBar(int barId)
{
    if (QToolBar* bar = GetToolBar(barId))
        bar->setVisible(!bar->isVisible());
}

// Runs the outermost command inside the boundary and lets nested ones straight through. If a
// handler opens a modal dialog, for example, the updates routed by its loop arrive while s_routing
// is still true and take the first branch. Clearing the flag after the run matters: left set, it
// would keep later commands out of the boundary.
bool CMainFrameBase::OnCmdMsg(int id, mfcx::ECmdCode code, mfcx::CCmdUI* ui)
{
    if (s_routing)
        return dockbase::CDockMainFrameBase::OnCmdMsg(id, code, ui);
    s_routing = true;
    bool handled = false;
    const env::EBoundaryResult outcome = env::RunAtBoundary(
        __FILE__, __LINE__, [&] { handled = dockbase::CDockMainFrameBase::OnCmdMsg(id, code, ui); });
    s_routing = false;
    // When the run did not complete, handled says nothing useful. Reporting true keeps the caller
    // from offering the failed command to another handler.
    return outcome == env::EBoundaryResult::completed ? handled : true;
}

// The docking base goes first, then the current document's list, its tree and finally the chart;
// the first to take the command ends the search. So a command that both the list and the chart
// understand goes to the list unless the base has already placed it.
bool CMainFrameBase::RouteCommandToViews(int id, mfcx::ECmdCode code, mfcx::CCmdUI* ui)
{
    if (dockbase::CDockMainFrameBase::RouteCommandToViews(id, code, ui))
        return true;
    if (const hv::CDoc* doc = hv::CDoc::GetCurrent())
        for (mfcx::CView* view : {doc->GetListView(), doc->GetTreeView()})
            if (view && view->OnCmdMsg(id, code, ui))
                return true;
    mfcx::CView* chart = GetChartView();
    return chart && chart->OnCmdMsg(id, code, ui);
}

// Searches the first document's views at each call and keeps no pointer, so a closed chart is not
// left behind. Null means no document, no class test or no matching view.
mfcx::CView* CMainFrameBase::GetChartView() const
{
    const dockbase::CDockDocBase* document = dockbase::GetFirstDocument();
    const SViewClass chart = GetChartViewClass();
    if (!document || !chart.isKindOf)
        return nullptr;
    for (mfcx::CView* view : document->GetViews())
        if (chart.isKindOf(view))
            return view;
    return nullptr;
}

// Makes a filter or list panel, gives it the first document and then creates its view; any other
// kind gives null. The document is set before the view is created, so the view can find it from
// the start. A class without a create function leaves the panel empty but still returns it.
dockbase::CDockPanel* CMainFrameBase::RestorePanel(int kind, unsigned id, bool persistent)
{
    if (kind != kFilterPanel && kind != kListPanel)
        return nullptr;
    const bool filter = kind == kFilterPanel;
    // A quarter of the frame each side leaves the chart the middle half.
    const int panelWidth = std::max(width() / 4, 200);
    dockbase::CDockPanel* panel = dockbase::GetPanelRegistry().CreatePanel(
        this, filter ? QStringLiteral("Filter") : QStringLiteral("List"), dockbase::CBRS_ALIGN_ANY, id,
        persistent, panelWidth, 250);
    if (!panel)
        return nullptr;
    if (!filter)
    {
        addDockWidget(Qt::RightDockWidgetArea, panel);
        // The list is resized after it has been docked, because resizeDocks works on docks already
        // in the layout.
        resizeDocks({panel}, {panelWidth}, Qt::Horizontal);
    }
    panel->SetDocument(dockbase::GetFirstDocument());
    const SViewClass viewClass = filter ? GetTreeDockClass() : GetListDockClass();
    if (viewClass.create)
        panel->CreateView(viewClass.create, kind, false);
    return panel;
}

void CMainFrameBase::CreateDefaultPanels()
{
    RestorePanel(kFilterPanel, 0, true);
    RestorePanel(kListPanel, 0, true);
}

// Returning false leaves everything as it was, because the question comes before any change. A
// frame that never finished OnCreate closes without asking and leaves the stored colours alone.
bool CMainFrameBase::QueryClose()
{
    if (m_created)
    {
        hv::CCloseAppDlg dialog(this);
        if (!dialog.ConfirmClose())
            return false;
    }
    m_closing = true;
    // The colours go before the docking base saves the layout.
    if (m_created)
    {
        pmx::CProfilePrivate record(kStartupSection);
        record.SetEntry(QStringLiteral("Colours"));
        LoadDisplayPaletteColours(record, true);
    }
    // The windows it owns (the options, the station sheets) go with the frame at once, not only when the
    // shutdown destroys them.
    for (QDialog* owned : findChildren<QDialog*>())
        if (owned->isWindow() && owned->isVisible())
            owned->hide();
    return true;
}

bool CMainFrameBase::DestroyFrame()
{
    // QueryClose sets m_closing, and then the window is destroyed here straight away. Without it
    // the first call only sets the flag and hides the frame, and the next call destroys it.
    if (!m_closing)
    {
        // Not started by the close handling: the documents' closing destroys the frame.
        m_closing = true;
        hide();
        return true;
    }
    return DestroyWindow();
}

bool CMainFrameBase::ShowOptionsPage(int key)
{
    const auto page = m_pages.find(key);
    if (!m_options || page == m_pages.end())
        return false;
    // A window already in full sight keeps its place and merely changes page. False means the
    // window does not exist or has no page with this key.
    if (!m_options->isVisible() || mfcx::IsWindowObscured(m_options))
        mfcx::CDlgPositioner(1).PositionWindow(m_options, this, true);
    m_options->SetActivePage(page->second);
    return true;
}

QString CMainFrameBase::GetFindPattern()
{
    return hv::GetFindBoxPattern();
}

// ---- Prediction time

void CMainFrameBase::StartSettling(double seconds)
{
    // Starting it again while it runs restarts it: quick clicks add up before anything recomputes.
    m_settlingTicker.StartSeconds(seconds);
}

// Moves the pending time by 60 or 360 minutes, or by 10 or 120 with Ctrl, and applies it a quarter
// of a second after the last click. Two quick clicks on one hour later at 10:00 show 11:00 and
// then 12:00, and only 12:00 is applied.
void CMainFrameBase::StepPredictionTime(int commandId, bool ctrlHeld)
{
    int minutes = 0;
    switch (commandId)
    {
    case ID_SIX_HOURS_EARLIER:
        minutes = ctrlHeld ? -120 : -360;
        break;
    case ID_ONE_HOUR_EARLIER:
        minutes = ctrlHeld ? -10 : -60;
        break;
    case ID_ONE_HOUR_LATER:
        minutes = ctrlHeld ? 10 : 60;
        break;
    case ID_SIX_HOURS_LATER:
        minutes = ctrlHeld ? 120 : 360;
        break;
    default:
        return;
    }
    if (m_pendingTime.IsUninitialised())
        m_pendingTime = pvc::CDateTime::Now();
    // A step past either end of the range stops there; at the end a further step changes nothing.
    const pvc::CSupportedYears range = hv::GetPredictionTimeRange();
    // Clamping before the step brings a pending time outside the range to its nearest end;
    // clamping after it stops the step there. At the upper end, one hour later gives the same time
    // again, and the method returns without stopping the clock.
    const pvc::CDateTime from = range.Clamp(m_pendingTime);
    const pvc::CDateTime stepped = range.Clamp(from.AddSpan(pvc::CDateTimeSpan(0, 0, minutes)));
    if (stepped == m_pendingTime)
        return;
    m_pendingTime = stepped;
    StartSettling(0.25);
    // Following the clock has to end here, or its next tick could replace the chosen time with the
    // current one.
    m_clockTicker.Stop();
    hv::ShowPredictionTime(m_pendingTime);
}

void CMainFrameBase::OnPredictionTimeEntered(const pvc::CDateTime& time, bool atOnce)
{
    // A time that holds nothing, or one beyond the years predictions are made for, is not applied: the last
    // one stays.
    if (!hv::IsSupportedPredictionTime(time))
        return;
    m_pendingTime = time;
    // An entry that may still be edited waits a full second, and each further one starts the wait
    // again. One meant at once still goes through the ticker, so both kinds are applied in the
    // same place.
    StartSettling(atOnce ? 0.01 : 1.0);
    m_clockTicker.Stop();
    hv::ShowPredictionTime(m_pendingTime);
}

// Moves to the current time in either case and switches following the clock on or off. While the
// clock is followed, a press stops it and leaves the prediction at that moment; the next press
// catches up and follows again.
void CMainFrameBase::PredictNow()
{
    m_pendingTime = pvc::CDateTime::Now();
    StartSettling(0.01);
    if (m_clockTicker.IsActive())
        m_clockTicker.Stop();
    else
        m_clockTicker.StartSeconds(0.5);
    hv::ShowPredictionTime(m_pendingTime);
}

void CMainFrameBase::OnTik(winx::TickerNumber<0>)
{
    // The ticker would go on firing, so it is stopped first to apply each settled time once.
    m_settlingTicker.Stop();
    hv::SetPredictionTime(m_pendingTime, &m_predictionTime);
    // Read back from the store, so the clock tick compares with the time actually held and not
    // with the one asked for.
    m_lastApplied = hv::GetPredictionTime();
}

void CMainFrameBase::OnTik(winx::TickerNumber<1>)
{
    const pvc::CDateTime now = pvc::CDateTime::Now();
    // No time applied yet, or the clock moved a whole minute either way.
    if (m_lastApplied.IsUninitialised() ||
        pvc::CDateTime::CountSteps(m_lastApplied, now, pvc::CDateTimeSpan(0, 0, 1)) != 0)
    {
        hv::SetPredictionTime(now, &m_predictionTime);
        m_lastApplied = hv::GetPredictionTime();
    }
}

QString CMainFrameBase::FormatTimePane(const pvc::CDateTime& now)
{
    // Mode 1 shows the system's zone, any other mode the default zone, and the name at the end
    // follows the same choice. Without a formatter only a space and the zone's name remain.
    const bool system = hv::GetTimeZoneMode() == 1;
    const pvc::CTimeZone zone = system ? SystemZone() : pvc::CTimeZone::GetDefault();
    const auto registry = hv::GetApplicationDateTimes();
    const auto formatter = registry->Get(1, 2, zone, registry->GetLocale(), registry->GetDstMode());
    const QString text = formatter ? pvcui::FormatDateTime(now, *formatter) : QString();
    return text + QLatin1Char(' ') + (system ? hv::GetSystemTimeZoneName(now) : hv::GetUtcTimeZoneName());
}

void CMainFrameBase::UpdateStatusPanes()
{
    if (!m_statusBar)
        return;
    // The count pane belongs to whichever view takes its update: the document's list.
    CStatusPaneUI count(ID_STATUS_COUNT);
    OnCmdMsg(ID_STATUS_COUNT, mfcx::ECmdCode::update, &count);
    const QString text = FormatTimePane(pvc::CDateTime::Now());
    // The pane is fitted before the text is written, since its length can change with the format
    // and the zone.
    m_statusBar->FitPaneToText(ID_STATUS_TIME, text);
    m_statusBar->SetPaneText(m_statusBar->CommandToIndex(ID_STATUS_TIME), text);
}

// ---- Find, geographic find, palette, customise

void CMainFrameBase::OnFindWithoutList(int commandId)
{
    // No list view took the command: open one, then hand it the Find once it exists.
    OnCmdMsg(ID_NEW_LIST, mfcx::ECmdCode::command, nullptr);
    // A new list has no current row to continue from, so Find and Find Next both become a search
    // from the start (1), and Find Last and Find Previous one from the end (2).
    const bool fromStart = commandId == ID_FIND || commandId == ID_FIND_NEXT;
    // Posted rather than called, so the search runs after the present command has returned and the
    // list has had time to appear.
    mfcx::PostMessage(this, WM_FIND_TO_LIST, fromStart ? 1 : 2);
}

void CMainFrameBase::OnFindToList(int wParam)
{
    const hv::CDoc* doc = hv::CDoc::GetCurrent();
    // The command goes to the list itself and not through the frame. If the list did not take it,
    // the frame's route would end in OnFindWithoutList again and open yet another list.
    if (mfcx::CView* list = doc ? doc->GetListView() : nullptr)
        list->OnCmdMsg(wParam == 1 ? ID_FIND : ID_FIND_LAST, mfcx::ECmdCode::command, nullptr);
}

geo::SCylRect CMainFrameBase::MakeGeographicFindArea(const pvc::CGeoPoint& centre,
                                                     const pvc::CDistance& radius)
{
    geo::SCylRect area;
    for (const double bearing : {0.0, 90.0, 180.0, 270.0})
        area = area.Union(
            geo::CGeoLine_Rhumb(centre, pvc::CBrg(bearing, pvc::CAngle::Degrees), radius).GetEnd());
    return area;
}

void CMainFrameBase::OnGeographicFind()
{
    // Centre and radius are not checked here: the command's update handler enables it only when
    // both are valid.
    const geo::SCylRect area = MakeGeographicFindArea(hv::GetGeoFindCentre(), hv::GetGeoFindRadius());
    hv::StoreGeographicFind();
    ShowGeographicArea(area);
}

void CMainFrameBase::OnChangePalette()
{
    pmx::CInterestSubject_DisplayPaletteInterface& subject = pmx::GetDisplayPaletteSubject();
    // While the palette follows the Windows theme, choosing a type here would work against it, so
    // the palette page is opened instead.
    if (hv::GetDarkMode().IsSupported() && subject.UseWindowsTheme())
    {
        ShowOptionsPage(kPalettePageKey);
        return;
    }
    pmx::SDisplayPaletteSettings settings = subject.GetPaletteSettingsFolded();
    // Types go round as 0, 3, 4 and back to 0; any other type also goes to 0. The rest of the
    // settings is passed back as it was read.
    settings.type = settings.type == 0 ? 3 : settings.type == 3 ? 4 : 0;
    subject.SetPaletteSettings(settings, false);
}

void CMainFrameBase::OnCustomise()
{
    otx::CCustomizeDialog dialog(this, this);
    dialog.setWindowTitle(QStringLiteral("Customize"));
    dialog.GetRestoreAllCheck()->setChecked(GetResetFlag());
    // Cancelling leaves the stored reset flag as it was, although the box was filled from it.
    if (dialog.exec() == QDialog::Accepted)
        SetResetFlag(dialog.GetRestoreAll());
}

// ---- Help

std::uint32_t CMainFrameBase::GetHelpPromptContext() const
{
    // A property that was never set reads as 0, and then the widget with the focus decides. With
    // no focus widget either, GetHelpContextOf ends at the frame's own context.
    const uint prompt = property(pmxui::CExceptionDlg::kHelpPromptProperty).toUInt();
    return prompt != 0 ? prompt : GetHelpContextOf(QApplication::focusWidget());
}

std::uint32_t CMainFrameBase::GetHelpContextOf(const QWidget* widget) const
{
    // Climbs from the widget to its parents until one has a help context, so a part inside a
    // hosted toolbar control finds the control's topic, kHelpControlBase plus its id. Zero means
    // no context and lets the climb go on.
    for (; widget; widget = widget->parentWidget())
    {
        if (const auto* hosted = dynamic_cast<const hv::CHostedBtn*>(widget))
            return kHelpControlBase + std::uint32_t(hosted->GetId());
        if (const std::uint32_t context = GetWindowHelpContext(widget))
            return context;
    }
    return kFrameHelpContext;
}

void CMainFrameBase::EnterContextHelp()
{
    // Qt stacks override cursors, so entering twice would need two restores. The flag keeps it to
    // one cursor and one filter, and lets LeaveContextHelp be called at any time.
    if (m_contextHelp)
        return;
    m_contextHelp = true;
    QApplication::setOverrideCursor(Qt::WhatsThisCursor);
    qApp->installEventFilter(this);
}

void CMainFrameBase::LeaveContextHelp()
{
    if (!m_contextHelp)
        return;
    m_contextHelp = false;
    qApp->removeEventFilter(this);
    QApplication::restoreOverrideCursor();
}

bool CMainFrameBase::eventFilter(QObject* watched, QEvent* event)
{
    if (m_contextHelp)
        switch (event->type())
        {
        case QEvent::MouseButtonPress:
            // The platform window sees the press first; the widget under the cursor is named next.
            if (auto* widget = qobject_cast<QWidget*>(watched))
            {
                // The mode ends before the help opens, so clicks in the help window are not caught
                // in turn. A press in another window of the program ends the mode without showing
                // help, and in both cases the widget does not get the press.
                LeaveContextHelp();
                if (widget->window() == this)
                    HtmlHelp(GetHelpContextOf(widget), HH_HELP_CONTEXT);
                return true;
            }
            break;
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            if (qobject_cast<QWidget*>(watched))
                return true;
            break;
        case QEvent::KeyPress:
            // Escape is the only key used up here; others go on to their widgets and the mode
            // stays on.
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            {
                LeaveContextHelp();
                return true;
            }
            break;
        default:
            break;
        }
    return dockbase::CDockMainFrameBase::eventFilter(watched, event);
}

void CMainFrameBase::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_F1)
    {
        dockbase::CDockMainFrameBase::keyPressEvent(event);
        return;
    }
    // The comparison is exact: Shift alone starts the context help, while F1 with no modifier or
    // with any other combination asks for the ordinary help. Qt passes a key up to the frame when
    // the focused child ignores it.
    OnCmdMsg(event->modifiers() == Qt::ShiftModifier ? ID_CONTEXT_HELP : ID_HELP, mfcx::ECmdCode::command,
             nullptr);
    event->accept();
}

// ---- Colour changes

void CMainFrameBase::OnColourChange()
{
    // Palette and theme events both lead here, so one change can call this more than once; a false
    // result ends the call before any view is told.
    if (!hv::OnColorSetChange())
        return;
    hv::ApplyDarkModeToWindow(this);
    std::vector<QWidget*> views;
    for (const dockbase::CDockPanel* panel : dockbase::GetPanelRegistry().GetPanels())
        if (panel->GetFrame() == this && panel->GetView())
            views.push_back(panel->GetView()->GetViewWidget());
    if (mfcx::CView* chart = GetChartView())
        views.push_back(chart->GetViewWidget());
    for (QWidget* view : views)
    {
        QEvent theme(QEvent::ThemeChange);
        // sendEvent returns only after the view has handled the event, so an event on the stack is
        // enough.
        QCoreApplication::sendEvent(view, &theme);
    }
}

bool CMainFrameBase::event(QEvent* event)
{
    // The private messages registered in the constructor are taken first, and one that is handled
    // does not reach the docking base.
    if (m_frameMessages.Dispatch(event))
        return true;
    const bool handled = dockbase::CDockMainFrameBase::event(event);
    // The base handles the change first, so the views are told after the frame itself has taken it
    // in. The base's result is returned whatever happens here.
    if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::ThemeChange)
        OnColourChange();
    return handled;
}
} // namespace tide
