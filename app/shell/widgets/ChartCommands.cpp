// The chart view's own commands: zooming along the scale ladder, the scale and region pop-ups, the view
// history, centring, marking a position, the two status panes and the print texts.

#include "shell/widgets/ViewChart.h"

#include "core/AccessValueFormats.h"
#include "core/ApplicationValueFormats.h"
#include "doc/Feature_Point.h"
#include "doc/Interests.h"
#include "doc/Selection.h"
#include "doc/ShellHooks.h"
#include "mfcx/CommandIds.h"
#include "mfcx/widgets/CmdTarget.h"
#include "mfcx/widgets/CommandManager.h"
#include "mfcx/widgets/DlgPositioner.h"
#include "mfcx/widgets/Interaction.h"
#include "mfcx/widgets/PrintFile.h"
#include "mfcx/widgets/PrintPageInfo.h"
#include "mfcx/widgets/PrintPreview.h"
#include "mfcx/widgets/PrinterSettings.h"
#include "pmx/DisplayPalette.h"
#include "pvcui/DateTimeFormatter.h"
#include "winx/draw/DIBSection.h"
#include "mfcx/widgets/XStatusBar.h"
#include "pmx/NumberText.h"
#include "pvcui/DateTimeFormatterDB.h"
#include "pvcui/LatLonFormatter.h"
#include "pvcui/LatLonFormatterDB.h"
#include "shell/Regions.h"
#include "shell/widgets/MainFrameBase.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QCursor>
#include <QMenu>
#include <QToolBar>

#include <cmath>

using namespace Qt::StringLiterals;

namespace hv
{
namespace
{
// A zoom command's ladder steps, fallback steps and whether it zooms about the click point.
struct SZoomStep
{
    // Negative steps zoom in and positive ones zoom out; fallback has the same sign. Both are
    // handed to the scale ladder's Step together.
    int steps;
    int fallback;
    bool atClickPoint;
};

// Translates a command id into its step and returns false, with step untouched, for an id that is
// no zoom command. OnZoomStep and GetZoomCandidate both rely on it, so the scale a menu shows and
// the scale a command sets come from one table.
bool GetZoomStep(int id, SZoomStep& step)
{
    switch (id)
    {
    case CViewChart::ID_ZOOM_IN_2:
        step = {-3, -2, false};
        return true;
    case CViewChart::ID_ZOOM_IN:
        step = {-1, -1, false};
        return true;
    case CViewChart::ID_ZOOM_OUT:
        step = {1, 1, false};
        return true;
    case CViewChart::ID_ZOOM_OUT_2:
        step = {3, 2, false};
        return true;
    case CViewChart::ID_HERE_ZOOM_OUT_2:
        step = {3, 2, true};
        return true;
    case CViewChart::ID_HERE_ZOOM_OUT:
        step = {1, 1, true};
        return true;
    case CViewChart::ID_HERE_ZOOM_IN:
        step = {-1, -1, true};
        return true;
    case CViewChart::ID_HERE_ZOOM_IN_2:
        step = {-3, -2, true};
        return true;
    default:
        break;
    }
    // Ten consecutive ids stand for one to ten steps: ID_SCALE_DOWN_FIRST + 4 gives n = 5, so the
    // step is {5, 5, false}. The bound has to match the ranges registered in RegisterCommands and
    // the ten items built by GetScaleMenu.
    if (id >= CViewChart::ID_SCALE_DOWN_FIRST && id < CViewChart::ID_SCALE_DOWN_FIRST + 10)
    {
        const int n = id - CViewChart::ID_SCALE_DOWN_FIRST + 1;
        step = {n, n, false};
        return true;
    }
    if (id >= CViewChart::ID_SCALE_UP_FIRST && id < CViewChart::ID_SCALE_UP_FIRST + 10)
    {
        const int n = id - CViewChart::ID_SCALE_UP_FIRST + 1;
        // The same count as above with the sign turned, since these items go towards closer
        // scales.
        step = {-n, -n, false};
        return true;
    }
    return false;
}

// Null when there is no main window or when it is of another class; callers check for that.
tide::CMainFrameBase* MainFrame()
{
    return dynamic_cast<tide::CMainFrameBase*>(mfcx::CDlgMonitor::GetMainWindow());
}

// Null unless exactly one object is selected and that object is a CFeature_Point. Zoom anchoring
// and scrolling to the selection use it, so with several objects selected neither picks one of
// them.
CFeature_Point* SingleSelectedStation()
{
    CSelection& selection = CSelection::GetGlobal();
    if (selection.GetCount() != 1)
        return nullptr;
    CSelection::CIterator it(selection);
    return it.Next() ? dynamic_cast<CFeature_Point*>(it.GetCurrent()) : nullptr;
}

// A status pane as the element of an update: a non-empty text first widens the pane to fit.
class CPaneCmdUI : public mfcx::CCmdUI
{
public:
    // Keeps a reference to the bar, so it must not outlive it; UpdateStatusPanes creates one on
    // the stack for each pane.
    CPaneCmdUI(int id, mfcx::CXStatusBar& bar) : CCmdUI(id), m_bar(bar) {}
    bool HasElement() const override { return true; }
    void SetText(const QString& text) override
    {
        // Fitting comes before the text is set, so the text goes into a pane that already has room
        // for it. An empty text skips the fitting, as when the pointer leaves the chart.
        if (!text.isEmpty())
            m_bar.FitPaneToText(UINT(m_nID), text);
        m_bar.SetPaneText(m_bar.CommandToIndex(UINT(m_nID)), text);
    }

private:
    mfcx::CXStatusBar& m_bar;
};

// Goes through the virtual SetText, so with a CPaneCmdUI the text lands in the status bar.
void SetPaneText(mfcx::CCmdUI& ui, const QString& text)
{
    ui.SetText(text);
    ui.Enable(true);
}

// An update whose target has no action has nothing to show or hide and is passed over.
void ShowItem(mfcx::CCmdUI& ui, bool visible)
{
    if (ui.m_pAction)
        ui.m_pAction->setVisible(visible);
}
} // namespace

mfcx::CCommandManager* CViewChart::GetMainCommands()
{
    QWidget* main = mfcx::CDlgMonitor::GetMainWindow();
    if (!main)
        return nullptr;
    // Looks through the direct children of the main window and takes the first command manager;
    // one nested deeper is not found.
    for (QObject* child : main->children())
        if (auto* commands = dynamic_cast<mfcx::CCommandManager*>(child))
            return commands;
    return nullptr;
}

namespace
{
// A menu item of the command: the main window's action, so that its updates and its command take the
// main window's routing; a bare action carrying the id without one.
QAction* CommandAction(QMenu& menu, int id, const QString& text)
{
    if (mfcx::CCommandManager* commands = CViewChart::GetMainCommands())
    {
        QAction* action = commands->Action(id);
        // The action is shared with the rest of the main window, so a text already set, by an
        // update for instance, is kept. The given text is a first label for an action that has
        // none.
        if (action->text().isEmpty())
            action->setText(text);
        menu.addAction(action);
        return action;
    }
    QAction* action = menu.addAction(text);
    mfcx::CCommandManager::SetCommandId(action, id);
    return action;
}

// Rebuilt for each use: the actions belong to whichever main window exists now.
std::unique_ptr<QMenu>& MenuSlot(int index)
{
    // Slots 0 to 2 hold the scale menus by their index and slot 3 the chart menu. The menus are
    // owned here, and callers get plain pointers.
    static std::unique_ptr<QMenu> menus[4];
    return menus[index];
}
} // namespace

QMenu* CViewChart::GetChartMenu()
{
    auto& menu = MenuSlot(3);
    // Assigning through the reference destroys the menu built by the previous call, so a pointer
    // from an earlier GetChartMenu must not be used any more.
    menu = std::make_unique<QMenu>(u"Chart"_s);
    QAction* properties = CommandAction(*menu, ID_PROPERTIES, u"&Properties"_s);
    menu->setDefaultAction(properties);
    menu->addSeparator();
    CommandAction(*menu, ID_HERE_TO_CENTRE, u"Here to Centre"_s);
    menu->addSeparator();
    CommandAction(*menu, 32798, u"Scroll List"_s);
    CommandAction(*menu, 32797, u"Scroll Filter"_s);
    menu->addSeparator();
    CommandAction(*menu, ID_HERE_ZOOM_IN_2, u"++"_s);
    CommandAction(*menu, ID_HERE_ZOOM_IN, u"+"_s);
    CommandAction(*menu, ID_ZOOM_CURRENT, u"Current"_s);
    menu->addSeparator();
    CommandAction(*menu, ID_HERE_ZOOM_OUT_2, u"--"_s);
    menu->addSeparator();
    CommandAction(*menu, 32983, u"Export..."_s);
    return menu.get();
}

// Index 0 lists the scales further out, 1 the closer ones and 2 the regions; another index gives
// null. As with the chart menu, a new call for the same index destroys the menu returned before.
QMenu* CViewChart::GetScaleMenu(int index)
{
    if (index < 0 || index > 2)
        return nullptr;
    auto& menu = MenuSlot(index);
    static const QString titles[] = {u"Scale Down"_s, u"Scale Up"_s, u"Scale World"_s};
    menu = std::make_unique<QMenu>(titles[index]);
    if (index < 2)
    {
        const int first = index == 0 ? ID_SCALE_DOWN_FIRST : ID_SCALE_UP_FIRST;
        // The items start with the menu's title as their text; OnUpdateScaleList replaces it with
        // the scale once the menu is updated.
        for (int k = 0; k < 10; ++k)
            CommandAction(*menu, first + k, titles[index]);
    }
    else
    {
        // The same placeholder text for each item, replaced by the region's name in
        // OnUpdateRegionList.
        for (int id = ID_REGION_FIRST; id <= ID_REGION_LAST; ++id)
            CommandAction(*menu, id, u"Region"_s);
        menu->addSeparator();
        CommandAction(*menu, ID_REGIONS, u"Regions..."_s);
    }
    return menu.get();
}

// Opens the menu under the toolbar button that carries buttonCommand. Without a frame, a command
// manager or a visible button of that command nothing opens.
void CViewChart::ShowScaleMenu(int buttonCommand, int index)
{
    tide::CMainFrameBase* frame = MainFrame();
    mfcx::CCommandManager* commands = GetMainCommands();
    QMenu* menu = GetScaleMenu(index);
    if (!frame || !commands || !menu)
        return;
    QAction* action = commands->FindAction(buttonCommand);
    if (!action)
        return;
    // The same action may sit on several toolbars; the first visible button is used and the search
    // ends there.
    for (QToolBar* bar : frame->findChildren<QToolBar*>())
        if (QWidget* button = bar->widgetForAction(action); button && button->isVisible())
        {
            // Updates run before the menu opens, because they supply the texts and hide the unused
            // items. Without them the placeholders would be shown.
            commands->UpdateMenu(menu);
            // The point is the button's lower left corner in screen coordinates. exec returns when
            // the menu is closed.
            menu->exec(button->mapToGlobal(QPoint(0, button->height())));
            return;
        }
}

QString CViewChart::FormatScale(unsigned scale)
{
    return u"1:"_s + pmx::FormatNumberWhole(double(scale), LOCALE_USER_DEFAULT);
}

void CViewChart::RegisterCommands()
{
    OnCommand(ID_PROPERTIES, [this](int) { OnMarkPosition(); });
    OnCommand(ID_SCROLL_CHART, [this](int) { OnScrollChart(); });
    OnUpdateCommandUI(ID_SCROLL_CHART,
                      [](mfcx::CCmdUI& ui) { ui.Enable(CSelection::GetGlobal().GetCount() == 1); });
    OnCommandRange(ID_REGION_FIRST, ID_REGION_LAST, [this](int id) { OnRegion(id); });
    OnUpdateCommandUIRange(ID_REGION_FIRST, ID_REGION_LAST,
                           [this](mfcx::CCmdUI& ui) { OnUpdateRegionList(ui); });
    // Walks the ids from ID_ZOOM_IN_2 to ID_HERE_ZOOM_IN_2 as one run, so these constants have to
    // stay consecutive. ID_ZOOM_CURRENT lies within the run but only displays the scale, hence its
    // empty handler.
    for (int id = ID_ZOOM_IN_2; id <= ID_HERE_ZOOM_IN_2; ++id)
    {
        if (id != ID_ZOOM_CURRENT)
            OnCommand(id, [this](int command) { OnZoomStep(command); });
        else
            OnCommand(id, [](int) {});
        OnUpdateCommandUI(id, [this](mfcx::CCmdUI& ui) { OnUpdateZoomStep(ui); });
    }
    // The ranges include their last id: first + 9 is the tenth item, the same ten ids that
    // GetZoomStep accepts.
    OnCommandRange(ID_SCALE_DOWN_FIRST, ID_SCALE_DOWN_FIRST + 9, [this](int id) { OnZoomStep(id); });
    OnCommandRange(ID_SCALE_UP_FIRST, ID_SCALE_UP_FIRST + 9, [this](int id) { OnZoomStep(id); });
    // The last argument is the direction of one ladder step, with the sign GetZoomStep uses for
    // the same ids.
    OnUpdateCommandUIRange(ID_SCALE_DOWN_FIRST, ID_SCALE_DOWN_FIRST + 9,
                           [this](mfcx::CCmdUI& ui) { OnUpdateScaleList(ui, ID_SCALE_DOWN_FIRST, 1); });
    OnUpdateCommandUIRange(ID_SCALE_UP_FIRST, ID_SCALE_UP_FIRST + 9,
                           [this](mfcx::CCmdUI& ui) { OnUpdateScaleList(ui, ID_SCALE_UP_FIRST, -1); });
    OnCommand(ID_HERE_TO_CENTRE, [this](int) { OnHereToCentre(); });
    OnCommand(ID_REGIONS, [](int) { ShowOptionsPage(kRegionsPageKey); });
    // The first argument names the button under which the menu drops, not a command that is run.
    OnCommand(ID_SCALE_DOWN_MENU, [this](int) { ShowScaleMenu(ID_ZOOM_OUT, 0); });
    OnCommand(ID_SCALE_UP_MENU, [this](int) { ShowScaleMenu(ID_ZOOM_IN, 1); });
    OnCommand(ID_SCALE_WORLD_MENU, [this](int) { ShowScaleMenu(ID_REGIONS, 2); });
    OnCommand(ID_BACK, [this](int) { OnBack(); });
    OnUpdateCommandUI(ID_BACK, [this](mfcx::CCmdUI& ui) { ui.Enable(m_history.CanGoBack()); });
    OnCommand(ID_FORWARD, [this](int) { OnForward(); });
    OnUpdateCommandUI(ID_FORWARD, [this](mfcx::CCmdUI& ui) { ui.Enable(m_history.CanGoForward()); });
    OnUpdateCommandUI(tide::ID_STATUS_POSITION,
                      [this](mfcx::CCmdUI& ui) { SetPaneText(ui, GetCursorPositionText()); });
    OnUpdateCommandUI(tide::ID_STATUS_SCALE,
                      [this](mfcx::CCmdUI& ui) { SetPaneText(ui, GetDisplayScaleText()); });
    OnCommand(mfcx::ID_FILE_PRINT, [this](int) { OnFilePrint(false); });
    OnCommand(mfcx::ID_FILE_PRINT_DIRECT, [this](int) { OnFilePrint(true); });
    OnCommand(mfcx::ID_FILE_PRINT_PREVIEW,
              [this](int)
              {
                  if (mfcx::CPrintPageInfo::CheckPrinterInstalled())
                      OpenPrintPreview();
              });
    OnUpdateCommandUI(mfcx::ID_FILE_PRINT,
                      [](mfcx::CCmdUI& ui)
                      {
                          ui.SetText(u"&Print Chart..."_s);
                          ui.Enable(true);
                      });
    OnUpdateCommandUI(mfcx::ID_FILE_PRINT_PREVIEW,
                      [](mfcx::CCmdUI& ui)
                      {
                          ui.SetText(u"Print Chart Pre&view"_s);
                          ui.Enable(true);
                      });
}

bool CViewChart::OnCmdMsg(int id, mfcx::ECmdCode code, mfcx::CCmdUI* ui)
{
    // With something selected the view declines this command, for running and for updating alike,
    // so that it can be handled elsewhere along the route. With an empty selection it reaches
    // OnMarkPosition through the base class.
    if (id == ID_PROPERTIES && !CSelection::GetGlobal().IsEmpty())
        return false;
    return mfcx::CView::OnCmdMsg(id, code, ui);
}

// Finds the scale a zoom command would lead to without changing the view. The result in scale
// counts only when true is returned; without a chart or with a foreign id it is not written at
// all.
bool CViewChart::GetZoomCandidate(int id, unsigned& scale) const
{
    SZoomStep step;
    if (!IsCreated() || !GetZoomStep(id, step))
        return false;
    bool found = false;
    GetScaleLadder().Step(found, scale, GetScale(), step.steps, step.fallback);
    return found;
}

// The pixel of the single selected station, so that zooming holds it in place. Without such a
// station, or when it cannot be projected, the result is (-1, -1), the value that stands for no
// particular point.
QPoint CViewChart::GetZoomAnchor() const
{
    const CFeature_Point* station = SingleSelectedStation();
    geo::SPixelF pixel;
    // Rounds to the nearest pixel: x = 10.6 becomes 11, where a plain cast would give 10.
    if (station && IsCreated() && GetProjection()->GeoPointToPixel(pixel, station->GetPosition(), 1))
        return QPoint(int(std::lround(pixel.x)), int(std::lround(pixel.y)));
    return QPoint(-1, -1);
}

void CViewChart::OnZoomStep(int id)
{
    SZoomStep step;
    unsigned scale = 0;
    // The step is fetched here for its atClickPoint flag, while GetZoomCandidate resolves the id
    // again for the scale. When the ladder has no scale to offer, the view stays as it is.
    if (!GetZoomStep(id, step) || !GetZoomCandidate(id, scale))
        return;
    // ID_HERE_ZOOM_IN zooms about the last click point, ID_ZOOM_IN about the selected station.
    const QPoint anchor = step.atClickPoint ? m_clickPoint : GetZoomAnchor();
    SetScaleAt(scale, {anchor.x(), anchor.y()});
}

void CViewChart::OnUpdateZoomStep(mfcx::CCmdUI& ui)
{
    if (!IsCreated())
    {
        ui.Enable(false);
        return;
    }
    // This item is a caption between the zoom commands: it shows the present scale and stays
    // disabled.
    if (ui.m_nID == ID_ZOOM_CURRENT)
    {
        ui.SetText(FormatScale(GetScale()) + u" (Current)"_s);
        ui.Enable(false);
        return;
    }
    unsigned scale = 0;
    const bool found = GetZoomCandidate(ui.m_nID, scale);
    ui.SetText(FormatScale(scale));
    // Also disabled when the ladder leads back to the present scale, since the command would
    // change nothing.
    ui.Enable(found && scale != GetScale());
}

void CViewChart::OnUpdateScaleList(mfcx::CCmdUI& ui, int first, int step)
{
    // Item first + k shows the scale k + 1 single steps away; the first step off the ladder ends the list.
    const int k = ui.m_nID - first;
    // Without a chart one disabled item is left, so the menu still has something to show.
    if (!IsCreated())
    {
        ShowItem(ui, k == 0);
        ui.Enable(false);
        return;
    }
    unsigned scale = GetScale();
    bool found = true;
    // For k = 2 the loop makes three single steps, each starting from the scale the last one
    // reached. Step reports through found, and a failed step ends the loop.
    for (int i = 0; i <= k && found; ++i)
    {
        unsigned next = 0;
        GetScaleLadder().Step(found, next, scale, step, step);
        if (found)
            scale = next;
    }
    // Items beyond the end of the ladder are hidden. The first one stays even when no step is
    // possible, and is then disabled.
    ShowItem(ui, found || k == 0);
    if (found)
        ui.SetText(FormatScale(scale));
    unsigned candidate = 0;
    // Choosing the item makes one jump of k + 1 steps, not k + 1 single steps, so that jump has to
    // succeed as well before the item is enabled.
    ui.Enable(found && GetZoomCandidate(ui.m_nID, candidate));
}

void CViewChart::OnUpdateRegionList(mfcx::CCmdUI& ui)
{
    const std::size_t k = std::size_t(ui.m_nID - ID_REGION_FIRST);
    const CRegionList recent = GetRecentRegions(10);
    // Items without a recent region are hidden, except the first, which keeps the menu from being
    // empty.
    ShowItem(ui, k < recent.size() || k == 0);
    if (k < recent.size())
        ui.SetText(recent[k].name);
    ui.Enable(k < GetRegions().size());
}

void CViewChart::OnRegion(int id)
{
    const std::size_t k = std::size_t(id - ID_REGION_FIRST);
    if (k >= GetRegions().size())
        return;
    // The index counts in the recent regions, the same list OnUpdateRegionList names the items
    // from, and not in the full list.
    const CRegionList recent = GetRecentRegions(10);
    if (k >= recent.size())
        return;
    // A copy, so the rectangle used for zooming does not depend on what UseRegion does to the
    // stored regions.
    const SRegion region = recent[k];
    // The region is marked as used even when there is no chart to zoom.
    UseRegion(region);
    if (IsCreated())
        ZoomToRect(region.rectangle);
}

void CViewChart::OnHereToCentre()
{
    pvc::CGeoPoint position;
    // The conditions depend on their order: the projection is asked only when a chart exists, and
    // position is examined only after the conversion succeeded. A click outside the projected area
    // therefore leaves the view alone.
    if (IsCreated() &&
        GetProjection()->PixelToGeoPoint(position, {float(m_clickPoint.x()), float(m_clickPoint.y())}) &&
        position.IsValid())
        SetGeoPointAtPixel(position, {-1, -1});
}

void CViewChart::OnScrollChart()
{
    CFeature_Point* station = SingleSelectedStation();
    if (!station || !IsCreated())
        return;
    int scamin = 0;
    // Zooms in only when the present scale is too far out: with scamin 50000 a view at 1:200000
    // goes to 1:50000, while one at 1:20000 keeps its scale. The test for a positive value comes
    // first because 0 would pass the comparison and be set as the scale.
    if (station->GetAttributes().GetInt(scamin, 133) && scamin > 0 && unsigned(scamin) < GetScale())
        SetScaleAt(unsigned(scamin), {-1, -1});
    // Done after the scale change, so the station is placed at the scale that finally applies.
    SetGeoPointAtPixel(station->GetPosition(), {-1, -1});
}

// An empty text means that there is no position to show, whether for lack of a chart, of the
// pointer, of a valid position or of a formatter. The pane is then cleared.
QString CViewChart::GetCursorPositionText() const
{
    if (!IsCreated())
        return QString();
    // The widget under the pointer, not the last enter event: a pointer resting over the chart since
    // start-up has sent none.
    const QPoint global = QCursor::pos();
    const QPoint cursor = viewport()->mapFromGlobal(global);
    // Both tests are needed: the rectangle alone would accept a pointer over another window that
    // covers the chart.
    if (!viewport()->rect().contains(cursor) || QApplication::widgetAt(global) != viewport())
        return QString();
    pvc::CGeoPoint position;
    SValueFormats* formats = GetApplicationValueFormats();
    if (!formats || !GetProjection()->PixelToGeoPoint(position, {float(cursor.x()), float(cursor.y())}) ||
        !position.IsValid())
        return QString();
    const auto db = CAccess_ValueFormats(*formats).GetStreamLatLonFormatterDB();
    const auto formatter = db ? db->GetCurrent() : nullptr;
    return formatter ? pvcui::FormatLatLon(position, *formatter, true, true) : QString();
}

// Printing ---------------------------------------------------------------------------------------------

QString CViewChart::GetPrintHeaderText()
{
    const auto registry = GetApplicationDateTimes();
    // Without the registry or the formatter the heading is still printed, just without its time.
    const auto formatter =
        registry ? registry->Get(1, 1, registry->GetTimeZone(), registry->GetLocale(), registry->GetDstMode())
                 : nullptr;
    return u"Zelvane - Predictions for "_s +
           (formatter ? pvcui::FormatDateTime(GetPredictionTime(), *formatter) : QString());
}

QString CViewChart::GetPrintFooterText(const pvc::CDateTime& now)
{
    const auto registry = GetApplicationDateTimes();
    if (!registry)
        return u"Printed on "_s;
    // Date and time are formatted separately but from the same now, so a change of day between two
    // clock readings cannot make them disagree.
    const auto date =
        registry->Get(1, 0, registry->GetTimeZone(), registry->GetLocale(), registry->GetDstMode());
    const auto time =
        registry->Get(0, 2, registry->GetTimeZone(), registry->GetLocale(), registry->GetDstMode());
    return u"Printed on "_s + (date ? pvcui::FormatDateTime(now, *date) : QString()) + u" at"_s +
           (time ? pvcui::FormatDateTime(now, *time) : QString());
}

void CViewChart::PrintHeaderAndFooter(QPainter& painter, const QRect& page)
{
    // The printer's resolution, from which the point sizes below are turned into pixels.
    const int dpi = painter.device()->logicalDpiY();
    // Colour 0 of the display palette: black, dimmed as the palette dims it.
    const COLORREF colour = pmx::GetDisplayPaletteSubject().AdjustColour(0);
    painter.save();
    painter.setBackgroundMode(Qt::TransparentMode);
    // A COLORREF keeps red in its lowest byte, then green, then blue.
    painter.setPen(QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF)));
    QFont heading(u"Microsoft Sans Serif"_s);
    // 12 points in pixels, with half the divisor added to round to nearest: at 96 dpi (1152 + 36)
    // / 72 gives 16. The lower bound of 1 matters because Qt does not accept a pixel size of 0.
    heading.setPixelSize(std::max(1, (12 * dpi + 36) / 72));
    heading.setWeight(QFont::Black);
    painter.setFont(heading);
    const QString header = GetPrintHeaderText();
    const int headerHeight = QFontMetrics(heading, painter.device()).height();
    painter.drawText(QRect(page.left(), page.top(), page.width(), headerHeight + 10),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, header);
    QFont footing(u"Microsoft Sans Serif"_s);
    footing.setPixelSize(std::max(1, (8 * dpi + 36) / 72));
    footing.setWeight(QFont::Normal);
    painter.setFont(footing);
    const int footerHeight = QFontMetrics(footing, painter.device()).height();
    // QRect::bottom() is the last row inside the rectangle, so 1 is added to get the edge: for
    // rows 0 to 999 and a footer of 20 pixels the text starts at 980.
    painter.drawText(QRect(page.left(), page.bottom() + 1 - footerHeight, page.width(), footerHeight),
                     Qt::AlignRight | Qt::AlignTop | Qt::TextWordWrap,
                     GetPrintFooterText(pvc::CDateTime::Now()));
    painter.restore();
}

// Common preparation for counting and printing, so the preview's page count and the printed pages
// come from the same calculation. On false, info and metrics must not be used.
bool CViewChart::PreparePrintJob(QPrinter& printer, mfcx::SPrintInfo& info, mfcx::SPrinterMetrics& metrics)
{
    // Serves this first call alone; the page range the callers use comes from PreparePrinting
    // below, which works with the metrics of the actual printer.
    mfcx::SPrintInfo prepared;
    if (!IsCreated() ||
        !PreparePrint(prepared, GetVisibleCylRect(), {0, kPrintMargin, 0, kPrintMargin}, true))
        return false;
    // The page count follows this printer's paper, as the base's own printing does.
    metrics = mfcx::SPrinterMetrics::Of(printer);
    // A local copy, which is why its ownerValues can be moved away in the call below.
    mfcx::CDoubleBufferParams params = GetPrintParams();
    if (!PreparePrinting(info, params.scale, params.area, params.marginLeft, params.marginTop,
                         params.marginRight, params.marginBottom, params.metricMargins,
                         std::move(params.ownerValues), &metrics))
        return false;
    // The printer's whole drawing area in device pixels; PrintHeaderAndFooter places its texts
    // along the edges of this rectangle.
    info.drawRect = QRect(0, 0, metrics.horzRes, metrics.vertRes);
    return true;
}

int CViewChart::CountPrintPages(QPrinter& printer)
{
    mfcx::SPrintInfo info;
    mfcx::SPrinterMetrics metrics;
    // Both ends of the range count: pages 1 to 3 give 3. A job that cannot be prepared has 0
    // pages.
    return PreparePrintJob(printer, info, metrics) ? info.maxPage - info.minPage + 1 : 0;
}

mfcx::CPrintPreviewWnd* CViewChart::OpenPrintPreview()
{
    // The preview holds its page source, made before and dropped after the window's own parts.
    struct SSource : mfcx::CPrintPageSource
    {
        explicit SSource(CViewChart& view) : view(view) {}
        int CountPages(QPrinter& printer) override { return view.CountPrintPages(printer); }
        bool PrintPages(QPrinter& printer, bool) override { return view.PrintChart(printer); }
        QString GetPrintError() const override { return view.GetPrintError(); }
        CViewChart& view;
    };
    struct SHolder
    {
        explicit SHolder(CViewChart& view) : source(view) {}
        SSource source;
    };
    // Base classes are constructed in the order listed and destroyed in reverse. SHolder therefore
    // has to stay first: the window takes a reference to source in its constructor.
    class CPreview : private SHolder, public mfcx::CPrintPreviewWnd
    {
    public:
        explicit CPreview(CViewChart& view) : SHolder(view), mfcx::CPrintPreviewWnd(source, nullptr, &view) {}
    };
    if (!IsCreated())
        return nullptr;
    auto* preview = new CPreview(*this);
    preview->setWindowFlag(Qt::Window);
    // The window deletes itself on closing, so the returned pointer is good only until then and
    // must not be deleted by the caller.
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->show();
    return preview;
}

// Prints the pages of the prepared range one after the other, each with its frame, header and
// footer, and commits the file at the end. Each earlier return leaves the job uncommitted.
bool CViewChart::PrintChart(QPrinter& printer)
{
    mfcx::SPrintInfo info;
    mfcx::SPrinterMetrics metrics;
    if (!PreparePrintJob(printer, info, metrics))
        return false;
    winx::CDIBSection* band = GetSharedScreenBitmap(QSize(1, 1));
    winx::CDIBSection own;
    // Falls back to a bitmap of its own when there is no shared one. It is declared outside this
    // condition because band points to it until the last page is done.
    if (band == nullptr && own.Create(QSize(1024, 1024), 32))
        band = &own;
    // Declared before the painter, which ends an unfinished job first.
    mfcx::CPrintFile file(printer);
    if (!file.Begin())
        return Refuse(file.GetError());
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    for (int number = info.minPage; number <= info.maxPage; ++number)
    {
        // The painter already starts on the first page, so a new page is requested only from the
        // second one on.
        if (number > info.minPage)
            printer.newPage();
        // Set before the layout is asked for, as GetPageLayout receives the page number through
        // info.
        info.currentPage = number;
        mfcx::CDoubleBufferInfo page;
        if (!GetPageLayout(page, metrics, info) ||
            !PrintPage(viewport(), band, painter, page.destination, page.source, false))
        {
            // PrintPage may have left the painter inactive, and ending it twice would draw a
            // warning from Qt.
            if (painter.isActive())
                painter.end();
            return false;
        }
        painter.save();
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(Qt::NoBrush);
        // A thin black frame around the chart part of the page. Saving and restoring the painter
        // keeps pen and brush from carrying over into the texts.
        painter.drawRect(page.destination);
        painter.restore();
        PrintHeaderAndFooter(painter, info.drawRect);
    }
    // Ending the painter completes the output, so it has to come before Commit.
    painter.end();
    if (!file.Commit())
        return Refuse(file.GetError());
    return true;
}

void CViewChart::OnFilePrint(bool direct)
{
    if (!mfcx::CPrintPageInfo::CheckPrinterInstalled())
        return;
    std::unique_ptr<QPrinter> printer = mfcx::CPrinterSettings::Get().CreatePrinter();
    if (!printer)
        return;
    // Direct printing skips the dialog unless the printer settings ask for a file. The dialog
    // works on the same printer object that is printed to afterwards, and cancelling it prints
    // nothing.
    if (!direct || mfcx::CPrinterSettings::Get().AsksForFile())
    {
        QPrintDialog dialog(printer.get(), this);
        if (dialog.exec() != QDialog::Accepted)
            return;
    }
    // A failure that left no error text ends without a message.
    if (!PrintChart(*printer) && !GetPrintError().isEmpty())
        mfcx::AfxMessageBox(GetPrintError(), mfcx::MB_ICONERROR);
}

QString CViewChart::GetDisplayScaleText() const
{
    return IsCreated() ? FormatScale(GetScale()) : QString();
}

void CViewChart::UpdateStatusPanes()
{
    // Does nothing without a main frame or before its status bar exists.
    if (tide::CMainFrameBase* frame = MainFrame(); frame && frame->GetStatusBar())
        UpdateStatusPanes(*frame->GetStatusBar());
}

// Tells whether scale, centre, rotation or viewport size have changed since the panes were last
// updated. Without a chart there is nothing to compare and the answer is false.
bool CViewChart::PanesBehindView() const
{
    if (!IsCreated())
        return false;
    const SChartViewEntry view = CurrentView();
    return view.scale != m_panesView.scale || view.centre != m_panesView.centre ||
           view.rotation != m_panesView.rotation || viewport()->size() != m_panesSize;
}

void CViewChart::UpdateStatusPanes(mfcx::CXStatusBar& bar)
{
    if (IsCreated())
    {
        // Records what the panes are about to show, so PanesBehindView stays false until the view
        // changes again.
        m_panesView = CurrentView();
        m_panesSize = viewport()->size();
    }
    // A pane this bar does not have is skipped. For the others the update takes the normal command
    // route: OnCmdMsg finds the handler from RegisterCommands, which writes its text through
    // CPaneCmdUI.
    for (const int id : {tide::ID_STATUS_POSITION, tide::ID_STATUS_SCALE})
        if (bar.CommandToIndex(UINT(id)) >= 0)
        {
            CPaneCmdUI ui(id, bar);
            OnCmdMsg(id, mfcx::ECmdCode::update, &ui);
        }
}
} // namespace hv
