/*
 * Shows the stations of a document as a sortable report list and keeps their predicted values up
 * to date without computing more than the screen needs. Rows carry station pointers; document
 * hints insert, remove and select them, while row selection is mirrored back to the global
 * selection unless the view itself is changing rows. Drawing a Value cell whose station has no
 * predictor use marks the values stale, and the one-second ticker then takes uses for the rows on
 * view, releases the others and repaints that column. Cached cells are recomputed when the time,
 * zone mode or formats change. Find commands step through the rows, and printing takes predictor
 * uses of its own.
 */
#include "shell/widgets/ViewList.h"

#include "core/AccessValueFormats.h"
#include "core/ApplicationValueFormats.h"
#include "doc/Doc.h"
#include "doc/Feature_Point.h"
#include "doc/Interests.h"
#include "doc/Notices.h"
#include "doc/StationText.h"
#include "mfcx/CommandIds.h"
#include "mfcx/widgets/CommandManager.h"
#include "mfcx/widgets/DlgPositioner.h"
#include "mfcx/widgets/Resources.h"
#include "mfcx/widgets/SystemMetrics.h"
#include "mfcx/widgets/XListCtrl.h"
#include "mfcx/widgets/XStatusBar.h"
#include "pmx/NaturalSort.h"
#include "pmx/ProfilePrivate.h"
#include "pvc/Angle.h"
#include "pvc/SystemTimeZone.h"
#include "registry/Registry.h"
#include "shell/widgets/DarkMode.h"
#include "shell/widgets/MainFrameBase.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QCursor>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStaticText>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

namespace hv
{
namespace
{
constexpr double kSlowestArrow = 0.025722222222222226; // 0.05 knot in m/s
constexpr double kFastArrow = 1.8005555555555557;      // 3.5 knots in m/s
constexpr int kTideStateBitmap = 336;
constexpr int kStreamArrowBitmap = 216;
constexpr int kValueImageSize = 16;

// Returned by reference from a function-local static, so the text is built once and outlives its
// callers.
const QString& Unknown()
{
    static const QString text = QStringLiteral("<<Unknown>>");
    return text;
}

// The position text's latitude or longitude part.
QString PositionPart(const CFeature_Point& station, bool latitude)
{
    // One half of the position is requested at a time: the two flags are opposites, so latitude
    // true gives the latitude text alone.
    const QString text = station.GetPositionText(latitude, !latitude).trimmed();
    return text.isEmpty() ? Unknown() : text;
}

// Ports of every kind together before streams, the unknown kind last.
int KindOrder(int kind)
{
    // The results are ranks used only for their difference: kinds 0 to 4 tie at 0, kind 5 follows
    // at 1, and any other value, negatives included, ranks last at 4.
    if (kind >= 0 && kind <= 4)
        return 0;
    return kind == 5 ? 1 : 4;
}

// Signed order of two doubles.
int Order(double a, double b)
{
    // A NaN on either side fails both tests and so compares as equal.
    return a < b ? -1 : a > b ? 1 : 0;
}

// Number, name and region are searched as one string, whichever columns are visible, so a row can
// match on a station number that the list does not show.
QString SearchText(const CFeature_Point& station)
{
    return station.GetStationNumber() + u' ' + station.GetStationName() + u' ' +
           station.GetRegionName().trimmed();
}

// The main window's command manager, through which commands are posted as the menus would.
mfcx::CCommandManager* MainCommands()
{
    // Only direct children of the main window are examined. Null comes back when there is no main
    // window or none of its children is a command manager, and callers must test for it.
    QWidget* main = mfcx::CDlgMonitor::GetMainWindow();
    if (!main)
        return nullptr;
    for (QObject* child : main->children())
        if (auto* commands = dynamic_cast<mfcx::CCommandManager*>(child))
            return commands;
    return nullptr;
}

// Queues the command instead of running it, so it executes from the event loop after the current
// mouse or menu handler has returned. The manager is also the context object: if it is destroyed
// first, Qt drops the queued call. Without a manager nothing happens.
void PostCommand(int id)
{
    if (mfcx::CCommandManager* commands = MainCommands())
        QMetaObject::invokeMethod(
            commands, [commands, id] { commands->Execute(id); }, Qt::QueuedConnection);
}

void MakeOnlySelectedInList(CFeature_Point* station)
{
    // Deselecting the others does not by itself select this station, so the second call is needed
    // when it was not selected before.
    CSelection::GetGlobal().DeselectAllExcept(station);
    CSelection::GetGlobal().SelectObject(station, true);
}
} // namespace

// Picks the index into the tide or the stream image list, or -1 for no image. Ports use only the
// tide state and streams only the two velocity components, in m/s.
int GetValueImage(bool stream, int tideState, double east, double north)
{
    if (!stream)
    {
        // The bitmap's order differs from that of the states: state 1 shows image 3, state 2 image
        // 1 and state 3 image 2. A state outside 0 to 3 has no image.
        static constexpr int kStateImages[] = {0, 3, 1, 2};
        return tideState >= 0 && tideState <= 3 ? kStateImages[tideState] : -1;
    }
    const double speed = std::hypot(east, north);
    // Written as a negated comparison so that a NaN speed also ends here, before it can reach the
    // conversion to int.
    if (!(speed >= kSlowestArrow))
        return -1;
    // East comes first in atan2, which makes the angle a compass bearing, clockwise from north:
    // east 1, north 0 gives 90 degrees. Negative results are moved into 0 to 360.
    double degrees = std::atan2(east, north) * 180.0 / std::numbers::pi;
    if (degrees < 0)
        degrees += 360.0;
    // Half a sector is added so that each arrow covers 22.5 degrees either side of its direction.
    // Bearing 90 gives 112.5 / 45 = 2.5, octant 2; bearing 350 gives 372.5 / 45 = 8.27, so 8,
    // which the modulo wraps to 0, north.
    const int octant = int((degrees + 22.5) / 45.0) % 8;
    // Images 0 to 7 are the fast arrows and 8 to 15 the slower ones: an eastward stream of 1 m/s
    // shows image 10, one of 2 m/s image 2.
    return speed >= kFastArrow ? octant : octant + 8;
}

CViewList::CViewList(QWidget* parent) : pmxui::CReportListView(parent)
{
    // The number column is added only when the profile setting asks for it. Column positions
    // therefore vary, and the drawing code finds Value by its id through GetVisibleColumns, not by
    // a fixed position.
    const bool numbers =
        pmx::CProfilePrivateDebug().GetBool(QStringLiteral("Show Station Number"), false, true);
    if (numbers)
        AddColumn(ColumnNumber, QStringLiteral("Name"), 60, true, int(mfcx::TA_LEFT));
    AddColumn(ColumnName, QStringLiteral("Name"), 110, true, int(mfcx::TA_LEFT));
    AddColumn(ColumnValue, QStringLiteral("Value"), 280, true, int(mfcx::TA_CENTER));
    AddColumn(ColumnRegion, QStringLiteral("Region"), 90, true, int(mfcx::TA_LEFT));
    AddColumn(ColumnLatitude, QStringLiteral("Latitude"), 65, true, int(mfcx::TA_CENTER));
    AddColumn(ColumnLongitude, QStringLiteral("Longitude"), 65, true, int(mfcx::TA_CENTER));
    AddColumn(ColumnType, QStringLiteral("Type"), 90, true, int(mfcx::TA_LEFT));
    SetShowSortMark(true);

    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    // Moves with no button down end the swallowing of clicks after a dismissed menu.
    viewport()->setMouseTracking(true);
    // Row selection made by the user reaches the global selection through this signal. The view's
    // own changes raise the same signal, and OnSelectionChanged filters them out by
    // m_changingRows.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection& deselected)
            { OnSelectionChanged(selected, deselected); });

    for (const int id : {tide::ID_FIND, tide::ID_FIND_LAST, tide::ID_FIND_NEXT, tide::ID_FIND_PREVIOUS})
    {
        OnCommand(id, [this](int command) { OnFindCommand(command); });
        OnUpdateCommandUI(id, [this](mfcx::CCmdUI& ui) { ui.Enable(IsFindEnabled(ui.m_nID)); });
    }
    // The update handler doubles as the refresh of the count pane: each time the command's state
    // is asked for, the current match number and count are pushed to the status bar.
    OnUpdateCommandUI(tide::ID_STATUS_COUNT,
                      [this](mfcx::CCmdUI& ui)
                      {
                          UpdateFoundCount();
                          ui.Enable(true);
                      });
    OnCommand(ID_SCROLL_LIST, [this](int) { ScrollToSelection(); });
    // Enabled on the same condition that ScrollToSelection checks: exactly one selected object.
    OnUpdateCommandUI(ID_SCROLL_LIST,
                      [](mfcx::CCmdUI& ui) { ui.Enable(CSelection::GetGlobal().GetCount() == 1); });
    OnUpdateCommandUI(mfcx::ID_FILE_PRINT,
                      [](mfcx::CCmdUI& ui)
                      {
                          ui.SetText(QStringLiteral("&Print List..."));
                          ui.Enable(true);
                      });
    OnUpdateCommandUI(mfcx::ID_FILE_PRINT_PREVIEW,
                      [](mfcx::CCmdUI& ui)
                      {
                          ui.SetText(QStringLiteral("Print List Pre&view"));
                          ui.Enable(true);
                      });
    if (GetDarkMode().IsSupported())
        SubclassDarkListView(this, header());
}

CViewList::~CViewList()
{
    // Another list may have taken over as the document's list view when it got the focus, so the
    // pointer is cleared only if it still refers to this one.
    if (auto* doc = dynamic_cast<CDoc*>(GetDocument()); doc && doc->GetListView() == this)
    {
        doc->SetListView(nullptr);
        // The count pane shows no search of a list that is gone.
        if (auto* frame = dynamic_cast<tide::CMainFrameBase*>(mfcx::CDlgMonitor::GetMainWindow()))
            if (mfcx::CXStatusBar* bar = frame->GetStatusBar())
                bar->SetFoundCount(-1, 0);
    }
    // The subscriptions hold the address of this view or of its listeners, so they end before the
    // members are destroyed. Every predictor use still held is then given back, since no later
    // tick will do it.
    Unsubscribe();
    m_ticker.Stop();
    ReleaseAllUses();
}

// Undoes the subscriptions made in OnInitialUpdate. The flag makes a second call harmless, and a
// view that was never initialised has nothing to undo. A subscription added there needs its
// counterpart here.
void CViewList::Unsubscribe()
{
    if (!m_subscribed)
        return;
    m_subscribed = false;
    if (auto* subject = pmx::CInterestSubject_DisplayPaletteInterface::GetCurrentSubject())
        subject->Unsubscribe(this);
    // The publisher kept from the time of subscribing is used, not the one the application's
    // formats hold now, so the call goes to the object that knows this view.
    if (m_formatsPublisher)
        m_formatsPublisher->Unsubscribe(this);
    m_formatsPublisher.reset();
    CInterest_PredictionTime::GetMonitor().RemoveListener(&m_timeListener);
    CInterest_TimeZone::GetMonitor().RemoveListener(&m_zoneListener);
    if (m_notices)
        m_notices->Unsubscribe(this);
}

void CViewList::OnInterestChanged(void*)
{
    // Bitmaps, view colours and rows all follow the display palette, so the images are reloaded
    // and the whole viewport is repainted, not just the Value column.
    LoadValueImages();
    DressItemsView(this, header());
    viewport()->update();
}

void CViewList::OnPublished(CAccess_ValueFormats_Publisher&)
{
    // New formats change the text even at the same time and zone, which the cells cannot detect
    // from those two alone; hence the reformat.
    OnValuesChanged(true);
}

void CViewList::OnPublished(CNotices&)
{
    // The station symbols show whether a port has a notice; the values stay as they are.
    if (m_valuesCurrent)
        viewport()->update();
}

// Cells compare their own time and zone mode when drawn, so a change of either needs only a
// repaint. Other causes of a new text must pass reformat as true.
void CViewList::OnValuesChanged(bool reformat)
{
    // Raising the generation outdates every cached cell at once without visiting them; each is
    // computed again when it is next drawn.
    if (reformat)
        ++m_valueGeneration;
    // While the values are stale no repaint is asked for here, because RefreshValues will request
    // one at the next tick.
    if (m_valuesCurrent)
        viewport()->update(GetValueColumnRect());
}

void CViewList::LoadValueImages()
{
    // Each bitmap is a strip of square images side by side: 4 tide states make 64 by 16 pixels and
    // 16 arrows 256 by 16. The old list is deleted first because a palette change loads them
    // again. Pixels of the mask colour, magenta, become transparent.
    const auto load = [](mfcx::CImageList& images, int id, int count)
    {
        images.DeleteImageList();
        images.Create(QSize(kValueImageSize, kValueImageSize));
        const QPixmap bitmap = mfcx::CResourceRegistry::Instance().LoadBitmap(
            id, QSize(kValueImageSize * count, kValueImageSize));
        images.AddMasked(bitmap.toImage(), 0xFF00FF);
    };
    load(m_tideImages, kTideStateBitmap, 4);
    load(m_streamImages, kStreamArrowBitmap, 16);
}

// Rows and columns --------------------------------------------------------------------------------

int CViewList::CompareItems(ItemData item1, ItemData item2, UINT column)
{
    const CFeature_Point& a = *Station(item1);
    const CFeature_Point& b = *Station(item2);
    switch (column)
    {
    case ColumnNumber:
    {
        const QString na = a.GetStationNumber();
        const QString nb = b.GetStationNumber();
        // A station without a number goes after those that have one: "" against "123" gives 3 - 0
        // = 3, so the first item sorts later. Two empty numbers tie.
        if (na.isEmpty() || nb.isEmpty())
            return int(nb.size() - na.size());
        return pmx::CompareNatural(na, nb);
    }
    case ColumnName:
        return pmx::CompareNatural(a.GetStationName(), b.GetStationName());
    case ColumnRegion:
        return pmx::CompareNatural(a.GetRegionName().trimmed(), b.GetRegionName().trimmed());
    case ColumnLatitude:
        return Order(a.GetPosition().GetLatitude(pvc::CGeoPoint::Geodetic, pvc::CAngle::Degrees),
                     b.GetPosition().GetLatitude(pvc::CGeoPoint::Geodetic, pvc::CAngle::Degrees));
    case ColumnLongitude:
        return Order(a.GetPosition().GetLongitude(pvc::CAngle::Degrees),
                     b.GetPosition().GetLongitude(pvc::CAngle::Degrees));
    case ColumnType:
        // Kinds 2 and 4 both rank 0 and tie; kind 5 against kind 2 gives 1 and sorts after it.
        return KindOrder(a.GetKind()) - KindOrder(b.GetKind());
    // The Value column ends here too: its rows tie, whatever their predictions.
    default:
        return 0;
    }
}

// Supplies the text of every column but Value on screen, and of Value only while printing.
QString CViewList::GetItemText(ItemData item, UINT column)
{
    CFeature_Point& station = *Station(item);
    switch (column)
    {
    case ColumnNumber:
        return station.GetStationNumber();
    case ColumnName:
        return station.GetStationName();
    case ColumnRegion:
    {
        const QString region = station.GetRegionName().trimmed();
        return region.isEmpty() ? QStringLiteral("<<Unspecified>>") : region;
    }
    case ColumnLatitude:
        return PositionPart(station, true);
    case ColumnLongitude:
        return PositionPart(station, false);
    case ColumnType:
        return GetFeatureKindName(station.GetKind(), false);
    case ColumnValue:
    {
        // On screen DrawSubItem paints this column from its cached cells, so the list gets an
        // empty text.
        if (!IsPrinting())
            return QString();
        // When the print run does not need the real text, a fixed sample stands in for it, and no
        // predictor is taken.
        if (!IsPrintTextNeeded())
            return QStringLiteral("0.0m 00:00");
        // Printed rows need not be on view, so the station may have no use yet. One is taken and
        // recorded in m_printUses, which keeps it until OnEndPrinting; a station already in either
        // container is not taken twice.
        if (!m_uses.contains(&station) && !m_printUses.contains(&station))
        {
            CDoc::UseFeaturePredictor(&station, true);
            m_printUses.insert(&station);
        }
        SValueFormats* formats = GetApplicationValueFormats();
        if (!formats)
            return QString();
        const CAccess_ValueFormats access(*formats);
        const auto heights = access.GetHeightFormatterDB();
        const auto velocities = access.GetStreamVelocityFormatterDB();
        // A height formatter is required, and without one the text stays empty. The velocity
        // formatter may be missing, in which case a null pointer is handed on.
        const auto height = heights ? heights->Get(heights->unit) : nullptr;
        if (!height)
            return QString();
        const auto velocity = velocities ? velocities->Get(*velocities) : nullptr;
        int state = 4;
        QString text;
        const int mode = GetTimeZoneMode();
        station.GetPredictionSummary(state, text, GetPredictionTime(), kSummaryAtTime,
                                     CPredictorTimeZone(station.GetPredictor(), mode), *height,
                                     velocity.get());
        return text;
    }
    default:
        return QString();
    }
}

bool CViewList::MatchesFind(ItemData item, const QString& pattern, bool restart)
{
    // The pattern is split into words once and reused for the following rows. It is split again
    // when a search restarts or the pattern differs from the last one.
    if (restart || pattern != m_wordsPattern)
    {
        m_wordsPattern = pattern;
        m_words = pmx::CSearchWords(pattern);
    }
    return m_words.MatchesAll(SearchText(*Station(item)));
}

COLORREF CViewList::GetItemBkColor(int colorIndex)
{
    COLORREF fill = 0;
    COLORREF text = 0;
    // Outside the night colours the base class decides. At night the window background is the
    // night fill itself, while other backgrounds are the usual colours passed through the display
    // palette.
    if (!GetNightItemsViewColors(fill, text))
        return CXListView::GetItemBkColor(colorIndex);
    if (colorIndex == mfcx::COLOR_WINDOW)
        return fill;
    return pmx::GetDisplayPaletteSubject().AdjustColour(CXListView::GetItemBkColor(colorIndex));
}

COLORREF CViewList::GetItemTextColor(int colorIndex)
{
    COLORREF fill = 0;
    COLORREF text = 0;
    return GetNightItemsViewColors(fill, text) ? text : CXListView::GetItemTextColor(colorIndex);
}

// Draws the Value column from the cached cells and leaves the others to the base class. A selected
// row keeps the pen it came with; others get the text colour of the current dark or light mode.
void CViewList::DrawSubItem(QPainter& painter, const QRect& rect, int item, int subItem, int format)
{
    const std::vector<UINT>& visible = GetVisibleColumns();
    const bool selected = IsRowSelected(item);
    if (!selected)
    {
        const COLORREF text = GetDarkSysColor(mfcx::COLOR_WINDOWTEXT);
        painter.setPen(QColor(GetRValue(text), GetGValue(text), GetBValue(text)));
    }
    // subItem is a position among the visible columns, so it is range checked and translated to a
    // column id before the comparison with ColumnValue.
    if (subItem < 0 || size_t(subItem) >= visible.size() || visible[size_t(subItem)] != ColumnValue)
    {
        CXListView::DrawSubItem(painter, rect, item, subItem, format);
        return;
    }
    CFeature_Point* station = GetStation(item);
    // A row that has just scrolled into view has no predictor use yet. Its cell stays blank, and
    // clearing the flag makes the next tick take the use and repaint, so painting itself never
    // creates predictors.
    const auto use = m_uses.find(station);
    if (use == m_uses.end())
    {
        m_valuesCurrent = false;
        return;
    }
    const SValueCell& cell = GetValueCell(station, use->second);
    if (!cell.valid)
        return;
    const QRect square(rect.left(), rect.top(), kValueImageSize, std::min(rect.height(), kValueImageSize));
    const mfcx::CImageList& images = station->IsStream() ? m_streamImages : m_tideImages;
    // The image is centred vertically: in a row 20 pixels high it starts 2 pixels down. The text
    // starts 16 pixels in even when there is no image, which keeps the texts of all rows aligned.
    if (cell.image >= 0 && cell.image < images.GetImageCount())
        images.Draw(painter, cell.image,
                    QPoint(square.left(), rect.top() + (rect.height() - kValueImageSize) / 2));
    DrawValueText(painter, rect.adjusted(kValueImageSize, 0, 0, 0), use->second, format);
}

void CViewList::DrawValueText(QPainter& painter, const QRect& rect, SValueCell& cell, int format)
{
    // Measured once per text and font, and laid out once when drawn whole: a repaint only draws the glyphs.
    // A text too wide is never laid out whole: its abbreviation, as the list makes it, is kept instead.
    const QFontMetrics metrics(painter.font());
    // GetValueCell sets the advance to -1 whenever it clears the text, so a new text is measured
    // here even if the font is the same. Both the layout and the abbreviation depend on text and
    // font, so both are discarded.
    if (cell.advance < 0 || cell.font != painter.font())
    {
        cell.font = painter.font();
        cell.advance = metrics.horizontalAdvance(cell.text);
        cell.laidOut = false;
        cell.abbreviatedFor = -1;
    }
    const int available = mfcx::GetCellTextRoom(rect, format);
    // With a text 120 pixels wide, a room of 90 takes the abbreviated branch and a room of 150
    // draws the whole text.
    const bool abbreviated = cell.advance > available;
    const int left = mfcx::GetCellTextLeft(metrics, rect, format, cell.advance, abbreviated);
    painter.save();
    painter.setClipRect(rect);
    if (abbreviated)
    {
        // The abbreviation depends on the room as well, so resizing the column makes it again;
        // repaints at the same width reuse it.
        if (cell.abbreviatedFor != available)
        {
            cell.abbreviated = cell.text;
            mfcx::AbbreviateToWidth(metrics, cell.abbreviated, available, cell.advance);
            cell.abbreviatedFor = available;
        }
        // drawText expects the baseline, so the ascent is added; drawStaticText below expects the
        // top edge. Both put the text one pixel below the top of the cell.
        painter.drawText(left, rect.top() + 1 + metrics.ascent(), cell.abbreviated);
    }
    else
    {
        if (!cell.laidOut)
        {
            cell.layout.setText(cell.text);
            cell.layout.setTextFormat(Qt::PlainText);
            cell.layout.prepare(QTransform(), painter.font());
            cell.laidOut = true;
        }
        painter.drawStaticText(QPoint(left, rect.top() + 1), cell.layout);
    }
    painter.restore();
}

// Returns the cell after bringing it up to date. Time, zone mode and generation form the cache
// key, and a repaint in which none has changed costs no prediction. The caller must check valid,
// since a cell that could not be computed comes back invalid.
const CViewList::SValueCell& CViewList::GetValueCell(CFeature_Point* station, SValueCell& cell)
{
    const int mode = GetTimeZoneMode();
    const pvc::CDateTime time = GetPredictionTime();
    if (cell.valid && cell.time == time && cell.mode == mode && cell.generation == m_valueGeneration)
        return cell;
    // The cell stays invalid until the last step, so an early return for missing formats leaves
    // nothing outdated to draw and the next paint tries again.
    cell.valid = false;
    cell.advance = -1;
    cell.laidOut = false;
    cell.text.clear();
    cell.image = -1;
    SValueFormats* formats = GetApplicationValueFormats();
    if (!formats)
        return cell;
    const CAccess_ValueFormats access(*formats);
    const auto heights = access.GetHeightFormatterDB();
    const auto velocities = access.GetStreamVelocityFormatterDB();
    const auto height = heights ? heights->Get(heights->unit) : nullptr;
    if (!height)
        return cell;
    const auto velocity = velocities ? velocities->Get(*velocities) : nullptr;
    // 4 lies outside the range GetValueImage accepts, so a port whose state is not set by the
    // summary shows no image.
    int state = 4;
    ++m_summaryCount;
    station->GetPredictionSummary(state, cell.text, time, kSummaryAtTime,
                                  CPredictorTimeZone(station->GetPredictor(), mode), *height, velocity.get());
    if (station->IsStream())
    {
        const pvc::CVelocity flow = station->GetStreamVelocityAt(time);
        cell.image = GetValueImage(true, state, flow.GetEast(), flow.GetNorth());
    }
    else
    {
        cell.image = GetValueImage(false, state, 0, 0);
    }
    // The key holds the values read at the start of this call, the same ones the summary was
    // computed with.
    cell.time = time;
    cell.mode = mode;
    cell.generation = m_valueGeneration;
    cell.valid = true;
    return cell;
}

// The strip of the viewport that a change of values affects. If the column is absent or hidden the
// rectangle is empty, and an update of it repaints nothing.
QRect CViewList::GetValueColumnRect() const
{
    const std::vector<UINT>& visible = GetVisibleColumns();
    for (size_t i = 0; i < visible.size(); ++i)
        if (visible[i] == ColumnValue && !header()->isSectionHidden(int(i)))
            return QRect(header()->sectionViewportPosition(int(i)), 0, header()->sectionSize(int(i)),
                         viewport()->height());
    return QRect();
}

void CViewList::DrawItemIcon(QPainter& painter, QPoint point, int item, UINT /*style*/)
{
    // At least one pixel, so that neither the icon nor the drawing gets an empty size when the
    // list's image height is 0.
    const int size = std::max(ImagesHeight(), 1);
    mfcx::CSizedIcon icon = GetStation(item)->GetIcon(QSize(size, size));
    if (const mfcx::HICON handle = icon.GetHIcon())
        painter.drawPixmap(point.x(), point.y() + 1, size, size, handle->Pixmap());
}

// Printing -------------------------------------------------------------------------------------------

QString CViewList::GetPrintHeading() const
{
    QString time;
    // Without the date and time formats, or a formatter among them, the time stays empty and the
    // heading is printed without it.
    if (const auto db = GetApplicationDateTimes())
        if (const auto formatter = db->Get(1, 2, db->GetTimeZone(), db->GetLocale(), db->GetDstMode()))
            formatter->Format(time, GetPredictionTime());
    return QStringLiteral("Zelvane - Predictions for ") + time;
}

void CViewList::PrintReport(mfcx::CReportPrintDC* dc)
{
    dc->PrintLine(GetPrintHeading(), mfcx::TA_CENTER, &dc->GetTitleFont());
    dc->PrintLine(QString(), mfcx::TA_LEFT, nullptr);
    PrintRows(dc);
}

void CViewList::OnEndPrinting()
{
    // Uses taken for printing are held apart from those for the screen, so giving them back leaves
    // the visible rows' predictors alone. Clearing the flag has the next tick check the rows on
    // view again.
    CReportListView::OnEndPrinting();
    for (CFeature_Point* station : m_printUses)
        CDoc::UseFeaturePredictor(station, false);
    m_printUses.clear();
    m_valuesCurrent = false;
}

// Document updates -----------------------------------------------------------------------------------

void CViewList::OnInitialUpdate()
{
    Initialise(true, GetApplicationDateTimes());
    // The list may be initialised more than once, but must subscribe only once, or each change
    // would be handled repeatedly. The rows below are rebuilt each time.
    if (!m_subscribed)
    {
        m_subscribed = true;
        if (auto* subject = pmx::CInterestSubject_DisplayPaletteInterface::GetCurrentSubject())
            subject->Subscribe(this);
        // The program may start at night.
        DressItemsView(this, header());
        if (SValueFormats* formats = GetApplicationValueFormats())
        {
            m_formatsPublisher = formats->publisher;
            m_formatsPublisher->Subscribe(this);
        }
        CInterest_PredictionTime::GetMonitor().AddListener(&m_timeListener);
        CInterest_TimeZone::GetMonitor().AddListener(&m_zoneListener);
        if (m_notices)
            m_notices->Subscribe(this);
        LoadValueImages();
    }
    // The first list to be initialised becomes the document's list view; later ones take that
    // place only when they get the focus.
    if (auto* doc = dynamic_cast<CDoc*>(GetDocument()); doc && !doc->GetListView())
        doc->SetListView(this);
    Rebuild();
    // Rebuild leaves the values marked stale, so the first tick takes the predictors; until then
    // the Value cells stay blank.
    m_ticker.StartSeconds(1.0);
}

void CViewList::Rebuild()
{
    // While this counter is above zero OnSelectionChanged ignores the rows, so deleting them does
    // not deselect their stations globally. It is a counter because such sections can nest.
    ++m_changingRows;
    // The scroll position is remembered as a row number, not as a station, so after the refill the
    // same row, possibly with another station, returns to the top.
    const int top = indexAt(QPoint(0, 0)).row();
    DeleteAllItems();
    m_valuesCurrent = false;
    ReleaseAllUses();
    if (auto* doc = dynamic_cast<tide::CDocBase*>(GetDocument()))
    {
        // Selected stations are collected while the rows go in and selected once the sort is done,
        // by station and not by row number.
        std::vector<CFeature_Point*> selected;
        const auto it = doc->CreateFeatureIterator(0);
        while (it->Next())
        {
            CFeature_Point* station = it->GetFeature();
            InsertItem(-1, Item(station));
            if (station->IsSelected())
                selected.push_back(station);
        }
        SortItems();
        for (CFeature_Point* station : selected)
            SelectItem(Item(station));
    }
    if (top >= 0 && top < GetItemCount())
        scrollTo(model()->index(top, 0), QAbstractItemView::PositionAtTop);
    --m_changingRows;
    // Row numbers of an earlier search no longer fit the new rows, so the next find command starts
    // afresh.
    m_newSearch = true;
}

void CViewList::OnUpdate(mfcx::CView* /*sender*/, mfcx::LPARAM hint, const std::any& object)
{
    // The hint's object may be absent or something other than a station. The pointer is then null,
    // and the cases that need a station do nothing.
    arch::CObject* cobject = nullptr;
    if (object.has_value())
        if (auto* p = std::any_cast<arch::CObject*>(&object))
            cobject = *p;
    CFeature_Point* station = dynamic_cast<CFeature_Point*>(cobject);
    ++m_changingRows;
    switch (hint)
    {
    case tide::kHintEverything:
    case tide::kHintIncludedSetChanged:
        // Rebuild keeps its own count, and this path returns before the common decrement at the
        // end. Any other case that returns early must also lower the counter, or the selection
        // would stop being mirrored for good.
        --m_changingRows;
        Rebuild();
        return;
    case tide::kHintStationNotSelected:
        if (station)
            DeselectItem(Item(station));
        break;
    case tide::kHintStationSelected:
        if (station)
            SelectItem(Item(station));
        break;
    case tide::kHintStationExcluding:
        if (station)
        {
            DeleteItem(Item(station));
            m_newSearch = true;
        }
        break;
    case tide::kHintStationIncluded:
        // A station that already has a row is left as it is, so a repeated hint does not list it
        // twice.
        if (station && FindItem(Item(station)) < 0)
        {
            InsertItemSorted(Item(station));
            if (station->IsSelected())
                SelectItem(Item(station));
            m_newSearch = true;
        }
        break;
    case tide::kHintStationDestroying:
        // Both containers are keyed by the station's address, so its entries must go, and its
        // predictor uses be returned, while the object can still be reached.
        if (station && (m_uses.contains(station) || m_printUses.contains(station)))
        {
            ReleaseUse(station);
            m_newSearch = true;
        }
        break;
    case tide::kHintShowStation:
        if (station)
            CentreStation(station);
        break;
    case tide::kHintSearchText:
        // The same text sent again is ignored, so a search in progress keeps its place. A
        // different one drops the find state and makes the next command start a new search.
        if (auto* text = dynamic_cast<tide::CViewUpdateHint_CObject<QString>*>(cobject);
            text && *text != m_pattern)
        {
            m_pattern = *text;
            ClearFind();
            m_newSearch = true;
        }
        break;
    case 11:
        // The list is emptied without a refill; the uses are returned before the rows go.
        ReleaseAllUses();
        DeleteAllItems();
        break;
    default:
        break;
    }
    --m_changingRows;
}

void CViewList::CentreStation(CFeature_Point* station)
{
    // A station that is not listed is inserted for a moment, so that the list scrolls to where it
    // would stand in the current order, and is then removed. Callers must hold m_changingRows, or
    // the temporary row could disturb the global selection.
    const bool present = FindItem(Item(station)) >= 0;
    if (!present)
        InsertItemSorted(Item(station));
    EnsureVisible(Item(station), true);
    if (!present)
        DeleteItem(Item(station));
}

// Acts only on a single selected object, and only if it is a station; other kinds of object in the
// global selection are passed over.
void CViewList::ScrollToSelection()
{
    CSelection& selection = CSelection::GetGlobal();
    if (selection.GetCount() != 1)
        return;
    CSelection::CIterator it(selection);
    if (!it.Next())
        return;
    if (auto* station = dynamic_cast<CFeature_Point*>(it.GetCurrent()))
    {
        ++m_changingRows;
        CentreStation(station);
        --m_changingRows;
    }
}

// Selection ------------------------------------------------------------------------------------------

void CViewList::OnSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    if (m_changingRows)
        return;
    const auto mirror = [this](const QItemSelection& rows, bool select)
    {
        // Stations are gathered before any is changed, so the walk over the indexes is finished
        // before selection notices can alter the list. The selection holds one index per cell;
        // taking column 0 alone yields each row once.
        std::vector<CFeature_Point*> stations;
        for (const QModelIndex& index : rows.indexes())
            if (index.column() == 0 && index.isValid() && index.row() < GetItemCount())
                stations.push_back(GetStation(index.row()));
        for (CFeature_Point* station : stations)
            CSelection::GetGlobal().SelectObject(station, select);
    };
    mirror(deselected, false);
    mirror(selected, true);
}

// The ids in menu order. Each needs a text in the map in contextMenuEvent, where at() throws for
// an id it does not find.
const std::vector<int>& CViewList::GetContextMenuCommands()
{
    static const std::vector<int> commands{ID_PROPERTIES, ID_SCROLL_CHART, ID_SCROLL_FILTER, ID_COPY,
                                           ID_EXPORT};
    return commands;
}

QAction* CViewList::TrackMenu(QMenu& menu, QPoint screenPoint)
{
    // Blocks until the menu closes, and returns null if it was dismissed without a choice.
    return menu.exec(screenPoint);
}

void CViewList::contextMenuEvent(QContextMenuEvent* event)
{
    // A drag that ended without a drop must not open the menu; the flag stays set until the next
    // mouse press or a drag that does drop.
    if (m_dragNotDropped)
        return;
    static const std::map<int, QString> texts{{ID_PROPERTIES, QStringLiteral("&Properties")},
                                              {ID_SCROLL_CHART, QStringLiteral("Scroll Chart")},
                                              {ID_SCROLL_FILTER, QStringLiteral("Scroll Filter")},
                                              {ID_COPY, QStringLiteral("&Copy\tCtrl+C")},
                                              {ID_EXPORT, QStringLiteral("Export...")}};
    QMenu menu(this);
    for (const int id : GetContextMenuCommands())
    {
        QAction* action = menu.addAction(texts.at(id));
        mfcx::CCommandManager::SetCommandId(action, id);
        if (id == ID_PROPERTIES)
        {
            // Bold marks the default item, the command that a double click posts.
            QFont font = action->font();
            font.setBold(true);
            action->setFont(font);
        }
    }
    // The main frame's update handlers enable the items, as for its own menus.
    if (mfcx::CCommandManager* commands = MainCommands())
        commands->UpdateMenu(&menu);
    const QPoint at = event->reason() == QContextMenuEvent::Keyboard ? mfcx::GetListContextMenuPoint(this)
                                                                     : event->globalPos();
    const QAction* chosen = TrackMenu(menu, at);
    // The command is posted, not executed, so it runs after this local menu is gone. A dismissed
    // menu sets the flag that makes the press and release handlers swallow clicks, so the click
    // that closed it does not change the selection.
    if (chosen && chosen->isEnabled())
        PostCommand(mfcx::CCommandManager::GetCommandId(chosen));
    else
        m_menuDismissed = true;
}

void CViewList::mousePressEvent(QMouseEvent* event)
{
    // Cleared before the test below, so that even a swallowed press ends the suppression of the
    // context menu.
    m_dragNotDropped = false;
    if (m_menuDismissed)
        return;
    CXListView::mousePressEvent(event);
}

void CViewList::mouseReleaseEvent(QMouseEvent* event)
{
    // The release that belongs to a swallowed press is swallowed as well, so the base class does
    // not see half a click.
    if (m_menuDismissed)
        return;
    CXListView::mouseReleaseEvent(event);
}

void CViewList::mouseMoveEvent(QMouseEvent* event)
{
    // A move with no button held shows that the dismissing click is over, so clicks count again.
    // This relies on the mouse tracking turned on in the constructor.
    if (event->buttons() == Qt::NoButton)
        m_menuDismissed = false;
    CXListView::mouseMoveEvent(event);
}

void CViewList::startDrag(Qt::DropActions /*supportedActions*/)
{
    const QModelIndex index = currentIndex();
    // If several objects are selected globally but the highlighted row under the drag is not among
    // them, the drag takes that station alone. Ctrl or Shift leaves the selection as it is.
    if (index.isValid() && IsRowSelected(index.row()) &&
        !(QApplication::keyboardModifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) &&
        CSelection::GetGlobal().GetCount() > 1 && !GetStation(index.row())->IsSelected())
        MakeOnlySelectedInList(GetStation(index.row()));
    m_dragNotDropped = !CSelection::GetGlobal().DoDragDrop(this);
}

void CViewList::mouseDoubleClickEvent(QMouseEvent* event)
{
    CXListView::mouseDoubleClickEvent(event);
    // The context menu's default item, as its update handlers leave it.
    if (CSelection::GetGlobal().IsCommandSupported(ID_PROPERTIES))
        PostCommand(ID_PROPERTIES);
}

void CViewList::paintEvent(QPaintEvent* event)
{
    // Every Value cell asks for the computer's zone: one look at it for the whole paint.
    const pvc::CSystemZoneBatch zones;
    CXListView::paintEvent(event);
}

void CViewList::focusInEvent(QFocusEvent* event)
{
    CXListView::focusInEvent(event);
    // The focused list becomes the document's list view, and with that the one whose count
    // UpdateFoundCount shows.
    if (auto* doc = dynamic_cast<CDoc*>(GetDocument()))
        doc->SetListView(this);
    viewport()->update();
}

// Values ---------------------------------------------------------------------------------------------

std::pair<int, int> CViewList::GetRowsOnView() const
{
    // First and last row to hold predictors for, with one row to spare above the top. In a
    // viewport of 400 pixels with rows of 20, top row 50 of 200 gives 49 to 70. An empty list
    // gives 0 to -1, for which a loop from first to last does not run. Rows are taken to be as
    // high as row 0.
    const int count = GetItemCount();
    if (count == 0)
        return {0, -1};
    int top = indexAt(QPoint(1, 1)).row();
    if (top < 0)
        top = 0;
    const int rowHeight = std::max(1, sizeHintForRow(0));
    const int perPage = viewport()->height() / rowHeight;
    return {std::max(0, top - 1), std::min(top + perPage, count - 1)};
}

void CViewList::OnTik(winx::TickerNumber<0>)
{
    RefreshValues();
}

void CViewList::RefreshValues()
{
    // Most ticks may end here: work is done only after something has cleared the flag.
    if (m_valuesCurrent)
        return;
    std::unordered_set<CFeature_Point*> keep;
    std::vector<CFeature_Point*> acquire;
    // If the Value column is absent or has no width, no row is wanted, so both keep and acquire
    // stay empty and every use held is released below.
    bool shown = false;
    const std::vector<UINT>& visible = GetVisibleColumns();
    for (size_t i = 0; i < visible.size(); ++i)
        if (visible[i] == ColumnValue && GetDisplayedWidth(int(i)) > 0)
            shown = true;
    if (shown)
    {
        const auto [first, last] = GetRowsOnView();
        for (int row = first; row <= last; ++row)
        {
            CFeature_Point* station = GetStation(row);
            if (m_uses.contains(station))
                keep.insert(station);
            else
                acquire.push_back(station);
        }
    }
    // The stations to release are listed first, because erasing from m_uses while walking it would
    // invalidate the iterator.
    std::vector<CFeature_Point*> release;
    for (const auto& [station, cell] : m_uses)
        if (!keep.contains(station))
            release.push_back(station);
    // A page of new predictors reads the same settings for each: one look at the registry's files.
    const reg::CReadBatch batch;
    for (CFeature_Point* station : acquire)
        if (m_uses.try_emplace(station).second)
            CDoc::UseFeaturePredictor(station, true);
    for (CFeature_Point* station : release)
    {
        m_uses.erase(station);
        CDoc::UseFeaturePredictor(station, false);
    }
    m_valuesCurrent = true;
    // Only the values change: the other columns stay as drawn.
    viewport()->update(GetValueColumnRect());
}

void CViewList::ReleaseUse(CFeature_Point* station)
{
    // A station may be held for the screen and for printing at once; these are two separate uses,
    // and each is returned on its own.
    if (m_uses.erase(station))
        CDoc::UseFeaturePredictor(station, false);
    if (m_printUses.erase(station))
        CDoc::UseFeaturePredictor(station, false);
}

void CViewList::ReleaseAllUses()
{
    // The containers are walked unchanged and cleared afterwards, so each recorded use is returned
    // exactly once. Clearing the flag lets the next tick take new ones.
    for (const auto& [station, cell] : m_uses)
        CDoc::UseFeaturePredictor(station, false);
    for (CFeature_Point* station : m_printUses)
        CDoc::UseFeaturePredictor(station, false);
    m_uses.clear();
    m_printUses.clear();
    m_valuesCurrent = false;
}

// Find -----------------------------------------------------------------------------------------------

bool CViewList::IsFindEnabled(int id) const
{
    if (m_pattern.isEmpty())
        return false;
    if (id == tide::ID_FIND || id == tide::ID_FIND_LAST)
        return true;
    const bool forward = id == tide::ID_FIND_NEXT;
    // The match counts as current only while its row exists and its station is still selected.
    const bool matchSelected =
        m_matchRow >= 0 && m_matchRow < GetItemCount() && GetStation(m_matchRow)->IsSelected();
    // The match number tells whether a further match exists; the base's step state may point past the end.
    const bool further = forward ? m_matchNumber < m_matchCount : m_matchNumber > 1;
    // At match 5 of 5 Next is disabled while that match stays selected. Once the user selects
    // something else it is enabled again, because StepSearch then goes back to the match.
    return m_newSearch || further || !matchSelected;
}

void CViewList::OnFindCommand(int id)
{
    if (m_pattern.isEmpty())
        return;
    switch (id)
    {
    case tide::ID_FIND:
        StartSearch(true);
        break;
    case tide::ID_FIND_LAST:
        StartSearch(false);
        break;
    case tide::ID_FIND_NEXT:
    case tide::ID_FIND_PREVIOUS:
        // With no valid search to continue, Next starts from the first match and Previous from the
        // last.
        if (m_newSearch)
            StartSearch(id == tide::ID_FIND_NEXT);
        else
            StepSearch(id == tide::ID_FIND_NEXT);
        break;
    default:
        break;
    }
    UpdateFoundCount();
}

// Begins a search at one end of the list, shows the match found there and numbers it among all
// matches. Without a match it clears the global selection and beeps.
void CViewList::StartSearch(bool forward)
{
    m_newSearch = false;
    StartFind(m_pattern, forward, -1);
    m_matchRow = StepFind(forward);
    if (m_matchRow < 0)
    {
        m_matchCount = 0;
        m_matchNumber = 0;
        CSelection::GetGlobal().DeselectAllExcept(nullptr);
        QApplication::beep();
    }
    else
    {
        m_matchCount = 0;
        const int count = GetItemCount();
        // All rows are tested to learn the total. Passing true for row 0 has the pattern split
        // anew once, and the remaining rows reuse the words.
        for (int row = 0; row < count; ++row)
            m_matchCount += MatchesFind(GetItemData(row), m_pattern, row == 0) ? 1 : 0;
        // With 7 matches a forward search starts at number 1 and a backward one at 7; StepSearch
        // then counts up or down from there.
        m_matchNumber = forward ? 1 : m_matchCount;
        ShowMatch();
    }
    CDoc::ShowFindText(m_pattern);
}

void CViewList::StepSearch(bool forward)
{
    const bool matchSelected =
        m_matchRow >= 0 && m_matchRow < GetItemCount() && GetStation(m_matchRow)->IsSelected();
    // If the user has selected something else meanwhile, the search does not advance: this step
    // only returns to the last match and selects it again.
    if (matchSelected)
    {
        const int row = StepFind(forward);
        // No further match in this direction: the row and number stay as they are, so the opposite
        // step still continues from here.
        if (row < 0)
            return;
        m_matchRow = row;
        m_matchNumber += forward ? 1 : -1;
    }
    if (m_matchRow >= 0 && m_matchRow < GetItemCount())
        ShowMatch();
}

void CViewList::ShowMatch()
{
    // Needs a valid m_matchRow; both callers make sure of it first.
    CFeature_Point* station = GetStation(m_matchRow);
    EnsureVisible(Item(station), true);
    MakeOnlySelectedInList(station);
}

void CViewList::UpdateFoundCount()
{
    auto* doc = dynamic_cast<CDoc*>(GetDocument());
    // Several lists may share the document, but only its current list view writes to the status
    // bar, so they do not overwrite each other's counts.
    if (!doc || doc->GetListView() != this)
        return;
    if (auto* frame = dynamic_cast<tide::CMainFrameBase*>(mfcx::CDlgMonitor::GetMainWindow()))
        if (mfcx::CXStatusBar* bar = frame->GetStatusBar())
            bar->SetFoundCount(GetMatchNumber(), m_matchCount);
}
} // namespace hv
