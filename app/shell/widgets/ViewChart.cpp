/*
 * Runs a chart window that draws shoreline and stations and turns mouse, gesture, menu and
 * document events into selection, panning, a position marker and a history of views.
 * OnInitialUpdate builds the drawer and its two layers and then subscribes to outside changes;
 * OnDestroy undoes this once. Painting and hit tests go through the same drawer but use separate
 * feature lists, both of which hold the addresses of the view's map of live stations and its flag.
 * Stations found in the view and the station under the pointer hold predictor uses, which must be
 * taken and given back in pairs. Hooks, notices and the swallowed-click flag are file-level state
 * shared by all chart views.
 */
#include "shell/widgets/ViewChart.h"

#include "core/AccessValueFormats.h"
#include "core/ApplicationValueFormats.h"
#include "doc/Doc.h"
#include "doc/Feature_Point.h"
#include "doc/Interests.h"
#include "doc/Notices.h"
#include "doc/Selection.h"
#include "doc/widgets/PointPropertiesSheet.h"
#include "dockbase/DockMainFrameBase.h"
#include "env/Boundary.h"
#include "mfcx/widgets/CommandManager.h"
#include "mfcx/widgets/DlgPositioner.h"
#include "pmx/DisplayPalette.h"
#include "pmx/ProfilePrivate.h"
#include "pvc/Distance.h"
#include "pvcui/DistanceFormatter.h"
#include "pvcui/FormatterDB.h"
#include "pvcui/LatLonFormatter.h"
#include "pvcui/LatLonFormatterDB.h"
#include "pvcui/VelocityFormatter.h"
#include "s57/PresentationLibrary.h"
#include "s57/ProductUsage.h"
#include "s57/SpatialFilter.h"
#include "s57/draw/ChartDraw.h"
#include "s57/draw/DrawingLayer.h"
#include "shell/widgets/DarkMode.h"
#include "shell/widgets/FailureReporting.h"
#include "shell/widgets/GrabScroller.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QFontMetrics>
#include <QGestureEvent>
#include <QPanGesture>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <cmath>

using namespace Qt::StringLiterals;

namespace hv
{
namespace
{
// ReadInitialView and WriteInitialView must use the same section and entry, or the stored view is
// not found again.
const QString kChartViewSection = u"Chart View"_s;
const QString kInitialEntry = u"Initial"_s;
// The ground length of 0.01 inch at scale 1:1, in metres.
constexpr double kHistoryToleranceMetres = 0.000254;
// In degrees, compared with the shorter way round between two rotations.
constexpr double kHistoryRotationTolerance = 0.1;
// Reach on each axis, so the marker is picked up inside a square of 9 by 9 pixels around its
// position.
constexpr int kMarkerPickPixels = 4;

// The static lives inside the function so that it is constructed on first use, whatever the order
// in which other static objects start. The reference lets the setter assign the hook and the
// callers test it for being empty.
CViewChart::PointPropertiesHook& PointPropertiesSlot()
{
    static CViewChart::PointPropertiesHook hook;
    return hook;
}

CViewChart::HelpHook& HelpSlot()
{
    static CViewChart::HelpHook hook;
    return hook;
}

// A context menu closed without a command: the click that closed it must not act on the chart.
bool g_swallowClick = false;

// The pointer is not owned. It is read once, when a view builds its listeners, so a pointer set
// later does not reach a view that has already subscribed.
CNotices*& NoticesSlot()
{
    static CNotices* notices = nullptr;
    return notices;
}

pvc::CGeoPoint GeoPoint(double latitude, double longitude)
{
    pvc::CGeoPoint point;
    point.SetLatLon(latitude, longitude, pvc::CGeoPoint::Geodetic, pvc::CAngle::Degrees, false);
    return point;
}

pvc::CGeoPoint DefaultCentre()
{
    return GeoPoint(CViewChart::kDefaultLatitude, CViewChart::kDefaultLongitude);
}

// Treats the words as one long bit set, 64 groups to a word: group 70 is bit 6 of word 1. A group
// past the end of the vector is ignored, so callers may loop over a wider range than the settings
// hold.
void SetGroup(std::vector<std::uint64_t>& words, std::size_t group, bool on)
{
    const std::size_t word = group / 64;
    if (word >= words.size())
        return;
    const std::uint64_t bit = std::uint64_t{1} << (group % 64);
    words[word] = on ? words[word] | bit : words[word] & ~bit;
}

// The settings the chart of the stations draws with: only the shoreline and the stations' groups.
s57::SChartDrawSettings StationChartSettings(s57::SChartDrawSettings settings)
{
    settings.depthShadeMode = 0;
    settings.symbolizedBoundaries = false;
    settings.simplifiedPoints = true;
    // Everything is switched off first and the wanted groups are switched on afterwards. The order
    // matters, because the clearing loop covers the listed groups too.
    for (std::size_t group = 2; group <= 99999; ++group)
        SetGroup(settings.viewingGroups, group, false);
    for (const std::size_t group : {12010, 22010, 32050, 33050, 13010, 13030, 15010, 12410, 33020})
        SetGroup(settings.viewingGroups, group, true);
    // After both loops text groups 2 to 39 are on and 40 to 99 are off. Groups 0 and 1 keep the
    // value they came with.
    for (std::size_t group = 2; group <= 99; ++group)
        SetGroup(settings.textGroups, group, false);
    for (std::size_t group = 2; group <= 39; ++group)
        SetGroup(settings.textGroups, group, true);
    settings.level = 10;
    // The list is rebuilt from nothing, so usages of other products are absent from it rather than
    // present and switched off.
    settings.usagesShown.clear();
    for (const s57::SUsage usage : s57::GetChartUsages())
        if (usage.product == 1 || usage.product == 25)
            settings.usagesShown.emplace_back(usage, true);
    return settings;
}

// The layer of shoreline and stations: drawn only on the user-interface thread.
class CS57Layer : public s57::CDrawingLayer
{
public:
    CS57Layer(std::shared_ptr<s57::CChartDraw> chart, std::function<void(bool complete)> taken)
        : s57::CDrawingLayer(std::move(chart)), m_taken(std::move(taken))
    {
    }
    bool CanDrawOnWorkerThread() const override { return false; }
    void OnBufferTaken(bool complete) override
    {
        // The base handles the buffer before the view is told, and the view hears of incomplete
        // buffers as well, so the callback has to test the argument.
        s57::CDrawingLayer::OnBufferTaken(complete);
        m_taken(complete);
    }

private:
    std::function<void(bool complete)> m_taken;
};

// The rounded pixel of a position, when it projects into the view.
bool ProjectPoint(const geo::CGeoPix& projection, const pvc::CGeoPoint& position, QPoint& pixel)
{
    // On failure the caller's pixel is left as it was. Rounding goes to the nearest pixel with
    // halves away from zero, so 10.5 becomes 11 and -0.5 becomes -1, where a plain cast would give
    // 10 and 0.
    geo::SPixelF p;
    if (!position.IsValid() || !projection.GeoPointToPixel(p, position, 1))
        return false;
    pixel = QPoint(int(std::lround(p.x)), int(std::lround(p.y)));
    return true;
}

void MakeOnlySelected(CFeature_Point* station)
{
    CSelection::GetGlobal().DeselectAllExcept(station);
    CSelection::GetGlobal().SelectObject(station, true);
}

const s57::CPresentationLibrary* CurrentLibrary(const mfcx::CDocument* document)
{
    // The cast gives null for a missing document and for one of another type, so both count as
    // having no library. Callers in this file use the result only as a test for null.
    const auto* doc = dynamic_cast<const tide::CDocBase*>(document);
    return doc ? doc->GetPresentationLibrary().get() : nullptr;
}
} // namespace

// History --------------------------------------------------------------------------------------------

bool CChartHistory::IsSameView(const SChartViewEntry& a, const SChartViewEntry& b)
{
    // Scales must match exactly; only the centre and the rotation have a tolerance.
    if (a.scale != b.scale)
        return false;
    // The tolerance grows with the scale number: at 1:50000 it is 50000 * 0.000254 = 12.7 metres
    // on the ground.
    const pvc::CDistance tolerance(double(a.scale) * kHistoryToleranceMetres, pvc::CDistance::Metres);
    if (a.centre.DiffersFrom(b.centre, tolerance))
        return false;
    // Rotations are compared round the circle. For 359.95 and 0.02 the difference is 359.93, which
    // becomes 0.07 after the step below and counts as the same view.
    double rotation = std::fmod(std::abs(a.rotation - b.rotation), 360.0);
    if (rotation > 180.0)
        rotation = 360.0 - rotation;
    return rotation <= kHistoryRotationTolerance;
}

// Adds a view after the current one and returns whether it was added. While the list is not empty,
// m_current is a valid index into it; Back and Forward rely on this.
bool CChartHistory::Record(const SChartViewEntry& entry)
{
    if (m_entries.empty())
    {
        m_entries.push_back(entry);
        m_current = 0;
        return true;
    }
    // The comparison is with the current entry, not the last one. After a step back the view
    // equals the current entry, so sampling it again adds nothing and the entries ahead stay
    // available to Forward.
    if (IsSameView(entry, m_entries[m_current]))
        return false;
    // A new view ends the way forward: with A, B, C and B current, recording D leaves A, B, D with
    // D current.
    m_entries.erase(m_entries.begin() + std::ptrdiff_t(m_current) + 1, m_entries.end());
    m_entries.push_back(entry);
    m_current = m_entries.size() - 1;
    Trim();
    return true;
}

void CChartHistory::Trim()
{
    // Trims only while the newest entry is current, so the entry the user stands on is not among
    // those removed. kTrimCount has to be smaller than kTrimAt, or the list could become empty and
    // the index below would wrap round.
    if (m_entries.size() >= kTrimAt && m_current + 1 == m_entries.size())
    {
        m_entries.erase(m_entries.begin(), m_entries.begin() + kTrimCount);
        m_current = m_entries.size() - 1;
    }
}

// Steps to the older entry and returns it, or returns null and stays put at the oldest. The
// pointer refers into the list and must not be kept across a Record, which may erase or move
// entries.
const SChartViewEntry* CChartHistory::Back()
{
    if (!CanGoBack())
        return nullptr;
    return &m_entries[--m_current];
}

const SChartViewEntry* CChartHistory::Forward()
{
    if (!CanGoForward())
        return nullptr;
    return &m_entries[++m_current];
}

// The drawer and the listeners ---------------------------------------------------------------------

class CViewChart::CChartDrawImpl : public s57::CChartDraw
{
public:
    // Both lists receive the addresses of the view's station map and its flag, so they see changes
    // without being told, and the view has to outlive the drawer's use of them.
    static std::shared_ptr<CChartDrawImpl> Make(CViewChart* view)
    {
        auto query = std::make_unique<CDrawingList>(&view->m_liveStations, &view->m_liveMapCurrent);
        auto drawing = std::make_unique<CDrawingList>(&view->m_liveStations, &view->m_liveMapCurrent);
        // The plain pointers are taken before the moves below, since the unique pointers are empty
        // once the base class owns the lists.
        CDrawingList* queryList = query.get();
        CDrawingList* drawingList = drawing.get();
        return std::shared_ptr<CChartDrawImpl>(
            new CChartDrawImpl(view, std::move(query), std::move(drawing), queryList, drawingList));
    }

    // Refreshes the prediction context of both lists before handing out the iterator, so features
    // from it meet the current time, zone and formatters. Without a suitable document it returns
    // null and leaves the lists as they were.
    std::unique_ptr<s57::CSpatialIterator_Usages>
    CreateSpatialIterator(const s57::CSpatialFilter& context) override
    {
        auto* doc = dynamic_cast<tide::CDocBase*>(m_view->GetDocument());
        if (!doc)
            return nullptr;
        // Both stay null when the application has no value formats or the matching database is
        // absent, and the lists are then given null formatters.
        std::shared_ptr<const pvcui::CDistanceFormatter> heights;
        std::shared_ptr<const pvcui::CVelocityFormatter> velocities;
        if (SValueFormats* formats = GetApplicationValueFormats())
        {
            const CAccess_ValueFormats access(*formats);
            if (const auto db = access.GetHeightFormatterDB())
                heights = db->Get(db->unit);
            if (const auto db = access.GetStreamVelocityFormatterDB())
                velocities = db->Get(*db);
        }
        const pvc::CDateTime time = GetPredictionTime();
        const int mode = GetTimeZoneMode();
        // Query and drawing lists get identical values, so a hit test works from the same time and
        // units as the picture.
        m_query->SetPredictionContext(time, mode, heights, velocities);
        m_drawing->SetPredictionContext(time, mode, heights, velocities);
        return doc->CreateFeatureIteratorForChartView(context);
    }
    s57::CSencAreaInterest* GetDrawTarget() override { return m_view; }

    CDrawingList& GetQueryList() { return *m_query; }
    CDrawingList& GetStationDrawingList() { return *m_drawing; }

private:
    CChartDrawImpl(CViewChart* view, std::unique_ptr<CDrawingList> query,
                   std::unique_ptr<CDrawingList> drawing, CDrawingList* queryList, CDrawingList* drawingList)
        : s57::CChartDraw(std::move(query), std::move(drawing)), m_view(view), m_query(queryList),
          m_drawing(drawingList)
    {
        // CurrentLibrary has already shown by dynamic_cast that the document is of this type,
        // which is what permits the static_cast inside.
        if (CurrentLibrary(view->GetDocument()))
            SetPresentationLibraries(
                static_cast<const tide::CDocBase*>(view->GetDocument())->GetPresentationLibrary());
        SetQueryValues(0.0, 400.0);
        SetSettings(StationChartSettings(GetSettings()));
    }

    CViewChart* m_view;
    // These two point at lists owned by the base class and must not be deleted here.
    CDrawingList* m_query;
    CDrawingList* m_drawing;
};

// Holds the view's subscriptions to outside changes as one object. Creating it subscribes and
// resetting it drops the formats, notices and palette subscriptions through their destructors, so
// it has to go while the view can still take a call.
class CViewChart::CListeners
{
public:
    // One template serves the prediction time and the time zone: it overrides the OnChanged of
    // whichever interest is its base, and both do nothing more than repaint the stations.
    template <class Base> struct CRepaint : Base
    {
        explicit CRepaint(CViewChart* view) : view(view) {}
        void OnChanged(void*) override { view->InvalidateStations(); }
        CViewChart* view;
    };
    // Keeps a shared pointer to the publisher, so the publisher still exists when the destructor
    // unsubscribes.
    struct CFormats : pmx::CSubscriber<CAccess_ValueFormats_Publisher>
    {
        CFormats(CViewChart* view, std::shared_ptr<CAccess_ValueFormats_Publisher> publisher)
            : view(view), publisher(std::move(publisher))
        {
            this->publisher->Subscribe(this);
        }
        ~CFormats() override { publisher->Unsubscribe(this); }
        void OnPublished(CAccess_ValueFormats_Publisher&) override { view->InvalidateStations(); }
        CViewChart* view;
        std::shared_ptr<CAccess_ValueFormats_Publisher> publisher;
    };
    // Holds the notices by plain pointer, so they must outlive this listener; its destructor still
    // calls them.
    struct CNoticesListener : pmx::CSubscriber<CNotices>
    {
        CNoticesListener(CViewChart* view, CNotices* notices) : view(view), notices(notices)
        {
            notices->Subscribe(this);
        }
        ~CNoticesListener() override { notices->Unsubscribe(this); }
        void OnPublished(CNotices&) override { view->InvalidateStations(); }
        CViewChart* view;
        CNotices* notices;
    };
    struct CPalette : pmx::CInterestObserver<pmx::CInterestSubject_DisplayPaletteInterface>
    {
        explicit CPalette(CViewChart* view) : view(view) { pmx::GetDisplayPaletteSubject().Subscribe(this); }
        ~CPalette() override { pmx::GetDisplayPaletteSubject().Unsubscribe(this); }
        void OnInterestChanged(void*) override { view->ApplyPalette(); }
        CViewChart* view;
    };

    explicit CListeners(CViewChart* view) : time(view), zone(view)
    {
        // Formats and notices are optional: when either is missing at this moment its listener
        // stays null and no subscription is made.
        if (SValueFormats* values = GetApplicationValueFormats(); values && values->publisher)
            formats = std::make_unique<CFormats>(view, values->publisher);
        CInterest_PredictionTime::GetMonitor().AddListener(&time);
        CInterest_TimeZone::GetMonitor().AddListener(&zone);
        palette = std::make_unique<CPalette>(view);
        if (CNotices* published = NoticesSlot())
            notices = std::make_unique<CNoticesListener>(view, published);
    }

    CRepaint<CInterest_PredictionTime> time;
    CRepaint<CInterest_TimeZone> zone;
    std::unique_ptr<CFormats> formats;
    std::unique_ptr<CPalette> palette;
    std::unique_ptr<CNoticesListener> notices;
};

// Construction and settings ----------------------------------------------------------------------------

void CViewChart::SetPointPropertiesHook(PointPropertiesHook hook)
{
    PointPropertiesSlot() = std::move(hook);
}

void CViewChart::SetHelpHook(HelpHook hook)
{
    HelpSlot() = std::move(hook);
}

void CViewChart::SetNotices(CNotices* notices)
{
    NoticesSlot() = notices;
}

CViewChart::CViewChart(QWidget* parent) : vcx::CChartView(parent)
{
    // Without tracking, Qt sends move events only while a button is down, and the link's cursor
    // and the status panes would not follow a free pointer.
    viewport()->setMouseTracking(true);
    RegisterCommands();
    m_tooltip = std::make_unique<mfcx::CToolTipWnd<QWidget, CViewChart>>(1, 2, false, false);
    m_tooltip->Create(viewport(), this);
    if (GetDarkMode().IsSupported())
    {
        AllowDarkModeForWindow(this, true);
        SubclassDarkWindow(this);
    }
    // Qt delivers gesture events only for types that have been grabbed; the pan branch in event()
    // depends on this.
    viewport()->grabGesture(Qt::PanGesture);
}

// OnDestroy returns at once if it has already run, so calling it here covers a view that is
// deleted without it. The hovered station's predictor use is separate from those of the live map
// and is given back here.
CViewChart::~CViewChart()
{
    OnDestroy();
    m_ticker.Stop();
    SetHovered(nullptr);
    m_tooltip.reset();
}

void CViewChart::ReadInitialView(unsigned& scale, pvc::CGeoPoint& centre)
{
    pmx::CProfilePrivate profile(kChartViewSection);
    profile.SetEntry(kInitialEntry);
    unsigned stored = 0;
    pvc::CGeoPoint point;
    profile >> stored >> point;
    // A scale out of range, including the 0 left by a missing entry, discards the stored centre as
    // well. With a good scale, only an invalid centre is replaced by the default.
    if (stored < kMinScale || stored > kMaxScale)
    {
        scale = kDefaultScale;
        centre = DefaultCentre();
        return;
    }
    scale = stored;
    centre = point.IsValid() ? point : DefaultCentre();
}

void CViewChart::WriteInitialView(unsigned scale, const pvc::CGeoPoint& centre)
{
    pmx::CProfilePrivate profile(kChartViewSection);
    profile.SetEntry(kInitialEntry);
    // The scale goes first and the centre second, the order in which ReadInitialView takes them.
    // Clamping keeps the written scale within the range that reading accepts.
    profile.WriteInt(int(std::clamp(scale, kMinScale, kMaxScale)));
    profile << centre;
    profile.Flush();
}

void CViewChart::OnInitialUpdate()
{
    unsigned scale = kDefaultScale;
    pvc::CGeoPoint centre;
    ReadInitialView(scale, centre);

    // The drawer has to exist before the chart layer, which takes a share of it.
    m_drawer = CChartDrawImpl::Make(this);
    std::shared_ptr<const s57::CPresentationLibraries> libraries;
    if (auto* doc = dynamic_cast<tide::CDocBase*>(GetDocument()); doc && doc->GetPresentationLibrary())
        libraries = std::make_shared<const s57::CPresentationLibraries>(doc->GetPresentationLibrary());
    // The libraries may still be null here; FindBackgroundLayer supplies them to the background
    // and the drawer when the document finds them.
    m_background = std::make_unique<s57::CDrawingLayer_Background>(libraries, 20);
    m_s57Layer = std::make_unique<CS57Layer>(m_drawer,
                                             [this](bool complete)
                                             {
                                                 // A full buffer has the stations drawn into it; the
                                                 // next paint shows it.
                                                 if (complete)
                                                     m_completeFrameTaken = true;
                                             });
    // The list holds plain pointers, so the two owning members must live as long as the view draws
    // with it.
    m_layers = {m_background.get(), m_s57Layer.get()};

    // No limits: the projection's limits would keep the view inside them, and the stations and the
    // shoreline span the world.
    Create(scale, centre, geo::SCylRect(), pvc::CBrg(0, pvc::CAngle::Degrees), kMinScale, kMaxScale, m_layers,
           10);

    // The flag keeps a second initial update from registering the view twice, and tells OnDestroy
    // that there is something to undo.
    if (!m_subscribed)
    {
        m_listeners = std::make_unique<CListeners>(this);
        if (auto* doc = dynamic_cast<tide::CDocBase*>(GetDocument()))
            doc->GetSenc().AddAreaInterest(this);
        // This hook and the next capture this, so OnDestroy has to replace them with empty ones
        // before the view goes.
        tide::CDocBase::SetLibraryHook([this](const auto& library) { FindBackgroundLayer(library); });
        CPointPropertiesSheet::SetClearPointMarkerHook([this] { ClearPointMarker(); });
        m_subscribed = true;
    }
    ApplyPalette();
    m_ticker.StartSeconds(1.0);
    m_historyTicker.Start(0.1);
    UpdateStatusPanes();
}

// Calls the hook once, after the next paint that shows a complete buffer. Clearing the flag
// discards a buffer taken before the request. A second request replaces one still waiting, and
// before the view is created the hook simply waits for the first frame.
void CViewChart::NotifyCompleteFrame(std::function<void()> hook)
{
    m_completeFrameHook = std::move(hook);
    m_completeFrameTaken = false;
    if (IsCreated())
        Redraw();
}

void CViewChart::ApplyPalette()
{
    const pmx::SDisplayPaletteSettings settings = pmx::GetDisplayPaletteSubject().GetPaletteSettings();
    SetDrawParameters({settings.type, settings.saturation, settings.luminance});
}

// Safe to call repeatedly: the first call does the work and later ones return. Drawing and both
// tickers stop before the subscriptions and predictor uses are given up, so nothing below competes
// with a running pass or a tick.
void CViewChart::OnDestroy()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    StopDrawing();
    m_ticker.Stop();
    m_historyTicker.Stop();
    if (m_subscribed)
    {
        // The scale and centre can be read only from a created view, and only a view that
        // subscribed stores them for the next start.
        if (IsCreated())
            WriteInitialView(GetScale(), GetCentreGeoPoint());
        m_listeners.reset();
        if (GetStore())
            GetStore()->RemoveAreaInterest(this);
        tide::CDocBase::SetLibraryHook({});
        CPointPropertiesSheet::SetClearPointMarkerHook({});
        m_subscribed = false;
    }
    ReleaseLivePredictors();
    m_grab.reset();
    if (m_tooltip)
        m_tooltip->Attach(nullptr);
}

void CViewChart::FindBackgroundLayer(const std::shared_ptr<s57::CPresentationLibrary>& library)
{
    // Before OnInitialUpdate there is no drawer to inform; that method picks up the document's
    // library itself.
    if (!m_drawer)
        return;
    if (m_background)
        m_background->SetLibraries(std::make_shared<const s57::CPresentationLibraries>(library));
    m_drawer->SetPresentationLibraries(library);
    // A buffer drawn without the library shows no land and no symbols.
    m_completeFrameTaken = false;
    Redraw();
}

void CViewChart::OnSencChanged(int)
{
    // Called under the old state's interest lock, which a drawing pass still walking that state takes
    // at its end: the redraw waits for the event loop. Nothing else redraws a chart without stations in
    // sight, so without it the land stays away until the user moves the chart.
    QMetaObject::invokeMethod(
        this,
        [this]
        {
            // The call was queued, so the view may have been taken down in between. Passing this
            // as the context also makes Qt drop the call once the object is deleted.
            if (m_destroyed || !IsCreated())
                return;
            // A buffer drawn from the old state is not the complete frame a waiter asked for.
            m_completeFrameTaken = false;
            Redraw();
        },
        Qt::QueuedConnection);
}

void CViewChart::OnDrawFailure(const std::shared_ptr<env::CInformationAboutException>& failure)
{
    if (failure)
        ReportInformationAboutException(failure);
}

// Painting -------------------------------------------------------------------------------------------

void CViewChart::OnDraw(QPainter& painter)
{
    // Without a projection or a library there is nothing to draw with, so only the background is
    // filled and a waiting frame hook keeps waiting.
    if (!IsCreated() || !CurrentLibrary(GetDocument()))
    {
        FillClipBox(painter);
        return;
    }
    // Icons are used only on devices with more than 8 bits per pixel.
    m_drawer->GetStationDrawingList().SetUseIcons(painter.device()->depth() > 8);
    m_background->SetColourIndex(54);
    vcx::CChartView::OnDraw(painter);
    // A printout gets neither marker nor link, and does not count as a frame shown on the screen.
    if (IsPrinting())
        return;
    if (m_completeFrameTaken)
    {
        m_completeFrameTaken = false;
        ++m_completeFramesShown;
        // After this paint is on the screen.
        if (m_completeFrameHook)
            QTimer::singleShot(0, viewport(), [hook = std::move(m_completeFrameHook)] { hook(); });
        // A moved-from std::function has an unspecified value, so it is emptied explicitly;
        // otherwise a later frame might call it again.
        m_completeFrameHook = nullptr;
    }
    DrawMarker(painter);
    DrawCautionsLink(painter);
}

QFont CViewChart::GetLinkFont() const
{
    QFont font(u"Arial"_s);
    // Converts 12 points to pixels, rounding to nearest by adding half of 72: at 100 dpi it is
    // (1200 + 36) / 72 = 17, where plain division would give 16.
    font.setPixelSize(std::max(1, (12 * logicalDpiY() + 36) / 72));
    font.setWeight(QFont::Normal);
    font.setUnderline(true);
    return font;
}

// Drawing, pressing, releasing and hovering all use this rectangle, so the active area follows the
// text as the window is resized.
QRect CViewChart::GetCautionsLinkRect() const
{
    const QFontMetrics metrics(GetLinkFont());
    const QSize size = metrics.size(Qt::TextSingleLine, GetCautionsLinkText());
    const QRect client = viewport()->rect();
    // QRect::right() is the last pixel inside, hence the + 1. In a client 800 wide, a text of 100
    // starts at 799 + 1 - 10 - 100 = 690 and ends at 789, leaving ten pixels clear.
    return QRect(client.right() + 1 - 10 - size.width(), client.bottom() + 1 - 10 - size.height(),
                 size.width(), size.height());
}

void CViewChart::DrawCautionsLink(QPainter& painter)
{
    painter.save();
    painter.setFont(GetLinkFont());
    // Only palette type 0 gets black text; the other types get grey.
    const bool daylight = pmx::GetDisplayPaletteSubject().GetPaletteSettings().type == 0;
    painter.setPen(daylight ? QColor(Qt::black) : QColor(128, 128, 128));
    painter.drawText(GetCautionsLinkRect(), Qt::AlignRight | Qt::TextSingleLine, GetCautionsLinkText());
    painter.restore();
}

bool CViewChart::IsSwallowingClick() const
{
    return g_swallowClick;
}

// True only for a marker that is shown and projects into the view. The tests run left to right, so
// the projection is not touched before the view is created.
bool CViewChart::MarkerPixel(QPoint& pixel) const
{
    return m_markerShown && IsCreated() && ProjectPoint(*GetProjection(), m_markerPosition, pixel);
}

void CViewChart::DrawMarker(QPainter& painter)
{
    QPoint pixel;
    if (!MarkerPixel(pixel))
        return;
    // A red ring with a cross, 16 pixels, its centre on the position.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(220, 0, 0), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPoint(pixel.x() + 1, pixel.y() + 1), 6, 6);
    // For a pixel of 100 the bar runs from 93 to 108, both ends included, which makes the 16
    // pixels.
    painter.drawLine(pixel.x() - 7, pixel.y() + 1, pixel.x() + 8, pixel.y() + 1);
    painter.drawLine(pixel.x() + 1, pixel.y() - 7, pixel.x() + 1, pixel.y() + 8);
    painter.restore();
}

// The live-station map -------------------------------------------------------------------------------

std::vector<const CFeature_Point*> CViewChart::CollectStations()
{
    if (!m_drawer || !IsCreated())
        return {};
    CDrawingList& query = m_drawer->GetQueryList();
    // In this mode the query list gathers the stations it meets during a hit test over the whole
    // client area. The hit records themselves are not used; the result comes from the list.
    query.SetCollectMode(true);
    const geo::RECT& client = GetClientRectangle();
    std::vector<s57::CChartDraw::SHitRecord> hits;
    m_drawer->HitTestRect(hits, client, *GetProjection(), this, false, false);
    // The stations are copied out before the mode is switched off, so that ordinary hit tests find
    // the list back in its normal mode.
    std::vector<const CFeature_Point*> collected = query.GetCollectedStations();
    query.SetCollectMode(false);
    return collected;
}

void CViewChart::OnTik(winx::TickerNumber<0>)
{
    // The flag makes most ticks cheap: stations are collected again only after something has
    // cleared it, as OnUpdate does for the wide document changes.
    if (m_liveMapCurrent)
        return;
    RefreshLiveStations();
}

// Brings the live map in line with what is in the view. With A and B live and B and C collected, C
// gets a predictor use, A gives its use back and B is left alone. Each key in the map stands for
// exactly one use.
void CViewChart::RefreshLiveStations()
{
    const std::vector<const CFeature_Point*> collected = CollectStations();
    StationMap seen;
    for (const CFeature_Point* station : collected)
        seen.emplace(station, true);
    // The stations to drop are listed first, because erasing from the map inside the loop over it
    // would invalidate the iteration.
    std::vector<const CFeature_Point*> gone;
    for (const auto& [station, flag] : m_liveStations)
        if (!seen.contains(station))
            gone.push_back(station);
    for (const CFeature_Point* station : collected)
        if (!m_liveStations.contains(station))
        {
            CDoc::UseFeaturePredictor(const_cast<CFeature_Point*>(station), true);
            m_liveStations.emplace(station, true);
        }
    for (const CFeature_Point* station : gone)
    {
        CDoc::UseFeaturePredictor(const_cast<CFeature_Point*>(station), false);
        m_liveStations.erase(station);
    }
    m_liveMapCurrent = true;
    if (!m_liveStations.empty())
        InvalidateStations();
}

// Gives back the use of each live station. The map is copied and emptied first, so a call that
// comes back into the view meanwhile finds no station whose use is already being returned.
void CViewChart::ReleaseLivePredictors()
{
    std::vector<const CFeature_Point*> stations;
    for (const auto& [station, flag] : m_liveStations)
        stations.push_back(station);
    m_liveStations.clear();
    for (const CFeature_Point* station : stations)
        CDoc::UseFeaturePredictor(const_cast<CFeature_Point*>(station), false);
}

void CViewChart::InvalidateStations()
{
    // The listeners call this for time, zone, format and notice changes; with no live stations
    // those changes cost no redraw.
    if (m_liveStations.empty() || !m_drawer)
        return;
    m_drawer->Invalidate();
    viewport()->update();
}

void CViewChart::InvalidateStation(const CFeature_Point* station)
{
    if (!m_drawer || !IsCreated() || !station)
        return;
    const geo::RECT r = m_drawer->GetFeatureExtent(station, *GetProjection());
    m_drawer->Invalidate();
    // Only the station's own rectangle is repainted when it has an extent. An empty one gives no
    // area to go by, so the whole viewport is repainted.
    if (r.right > r.left && r.bottom > r.top)
        viewport()->update(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top));
    else
        viewport()->update();
}

// Document updates -----------------------------------------------------------------------------------

void CViewChart::OnUpdate(mfcx::CView* /*sender*/, mfcx::LPARAM hint, const std::any& object)
{
    // The pointer form of any_cast gives null for a different type instead of throwing, so hints
    // that carry something else, or nothing, leave both cobject and station null.
    arch::CObject* cobject = nullptr;
    if (object.has_value())
        if (auto* p = std::any_cast<arch::CObject*>(&object))
            cobject = *p;
    auto* station = dynamic_cast<CFeature_Point*>(cobject);
    switch (hint)
    {
    case tide::kHintEverything:
    case tide::kHintIncludedSetChanged:
    case 6:
    case 11:
        if (m_hovered && hint == 11)
            SetHovered(nullptr);
        // The uses are returned at once and the cleared flag makes the next tick collect the
        // stations anew.
        ReleaseLivePredictors();
        m_liveMapCurrent = false;
        if (m_drawer)
            m_drawer->Invalidate();
        viewport()->update();
        break;
    case tide::kHintStationNotSelected:
    case tide::kHintStationSelected:
    case tide::kHintStationExcluding:
    case tide::kHintStationIncluded:
        InvalidateStation(station);
        break;
    case tide::kHintStationDestroying:
        // The erase reports whether the station was in the map, so its use is returned only if one
        // was held. Leaving the entry would keep a dangling key once the station is gone.
        if (station && m_liveStations.erase(station))
            CDoc::UseFeaturePredictor(station, false);
        // Hovering holds a use of its own, so a station both live and hovered gives back two.
        if (station && station == m_hovered)
            SetHovered(nullptr);
        break;
    case tide::kHintShowRect:
        if (auto* rect = dynamic_cast<tide::CViewUpdateHint_CObject<geo::SCylRect>*>(cobject);
            rect && IsCreated())
            ZoomToRect(*rect);
        break;
    case tide::kHintCentreOnPoint:
        if (auto* point = dynamic_cast<tide::CViewUpdateHint_CObject<pvc::CGeoPoint>*>(cobject);
            point && IsCreated())
            SetGeoPointAtPixel(*point, {-1, -1});
        break;
    default:
        break;
    }
}

// Hit test, selection and tooltips ---------------------------------------------------------------------

CFeature_Point* CViewChart::HitTestStation(QPoint pixel)
{
    // The projection and the library are checked first because the hit test needs them; a view
    // that cannot draw finds no stations.
    if (!m_drawer || !IsCreated() || !CurrentLibrary(GetDocument()))
        return nullptr;
    const s57::CFeature* feature =
        m_drawer->HitTest(geo::POINT{pixel.x(), pixel.y()}, *GetProjection(), this, false);
    // A hit on a feature that is not a station, such as shoreline, fails the cast and counts as
    // empty chart.
    return const_cast<CFeature_Point*>(dynamic_cast<const CFeature_Point*>(feature));
}

// Keeps one predictor use for the station under the pointer. The same station again returns early,
// so moving within it does not pile up uses; null gives the last one back.
void CViewChart::SetHovered(CFeature_Point* station)
{
    if (station == m_hovered)
        return;
    if (station)
        CDoc::UseFeaturePredictor(station, true);
    if (m_hovered)
        CDoc::UseFeaturePredictor(m_hovered, false);
    m_hovered = station;
}

// Besides building the text this moves the hovered use to the station at the pixel, or drops it
// over empty chart. The text describes the station if there is one, otherwise the position, and is
// empty when neither can be given.
QString CViewChart::GetTooltipText(const QPoint& pixel)
{
    CFeature_Point* station = HitTestStation(pixel);
    SetHovered(station);
    SValueFormats* formats = GetApplicationValueFormats();
    if (station)
    {
        QString text = station->GetDisplayName(u", "_s);
        const QString position = station->GetPositionText(true, true);
        // The position line is left out when it would only repeat the station's name, ignoring
        // case.
        if (position.compare(station->GetStationName(), Qt::CaseInsensitive) != 0 && !position.isEmpty())
            text += u'\n' + position;
        if (formats)
        {
            const CAccess_ValueFormats access(*formats);
            const auto heights = access.GetHeightFormatterDB();
            const auto velocities = access.GetStreamVelocityFormatterDB();
            const auto height = heights ? heights->Get(heights->unit) : nullptr;
            const auto velocity = velocities ? velocities->Get(*velocities) : nullptr;
            const int mode = GetTimeZoneMode();
            int state = 4;
            QString summary;
            // A height formatter is required because it is passed by reference; the velocity
            // formatter goes as a pointer and may be null. The summary is added only when the call
            // reports success.
            if (height && station->GetPredictionSummary(state, summary, GetPredictionTime(), kSummaryAtTime,
                                                        CPredictorTimeZone(station->GetPredictor(), mode),
                                                        *height, velocity.get()))
                text += u'\n' + summary;
        }
        return text;
    }
    pvc::CGeoPoint position;
    if (!IsCreated() || !GetProjection()->PixelToGeoPoint(position, {float(pixel.x()), float(pixel.y())}) ||
        !position.IsValid() || !formats)
        return QString();
    const auto db = CAccess_ValueFormats(*formats).GetStreamLatLonFormatterDB();
    const auto formatter = db ? db->GetCurrent() : nullptr;
    return formatter ? pvcui::FormatLatLon(position, *formatter, true, true) : QString();
}

// The checks run by priority: link, marker, swallowed click, station, then empty chart. A press on
// the link does nothing yet, since the link acts on release.
void CViewChart::OnLButtonDownAt(QPoint point, bool ctrl)
{
    if (GetCautionsLinkRect().contains(point))
        return;
    QPoint marker;
    if (MarkerPixel(marker) && std::abs(point.x() - marker.x()) <= kMarkerPickPixels &&
        std::abs(point.y() - marker.y()) <= kMarkerPickPixels)
    {
        // The marker is hidden while it is dragged; the release sets it down at its new position
        // and shows it again.
        m_markerShown = false;
        m_markerDrag = true;
        m_dragPoint = point;
        viewport()->update();
        return;
    }
    if (g_swallowClick)
    {
        // A plain press clears the flag here, so its release runs normally. With Ctrl the flag
        // stays set, and the release clears it and skips OnLButtonUp.
        if (!ctrl)
            g_swallowClick = false;
        return;
    }
    if (CFeature_Point* station = HitTestStation(point))
    {
        m_clickPoint = point;
        OnLButtonDown(point.x(), point.y());
        // Ctrl toggles this station and keeps the rest of the selection; a plain press makes it
        // the only one.
        if (ctrl)
            CSelection::GetGlobal().SelectObject(station, !station->IsSelected());
        else
            MakeOnlySelected(station);
        return;
    }
    // A press on empty chart starts a pan. The grab works through m_grabView by plain pointer, so
    // that object is made once and kept beyond each single grab.
    if (!m_grab)
    {
        if (!m_grabView)
            m_grabView = std::make_unique<CChartGrabView>(viewport(), this);
        m_grab = std::make_unique<CGrabScroll_NoDragger>(m_grabView.get(), point, ctrl);
    }
}

void CViewChart::OnLButtonUpAt(QPoint point)
{
    // The end of a pan is not a click, so nothing below runs for it, even if it ends over the
    // link.
    if (m_grab)
    {
        m_grab->OnLButtonUp();
        m_grab.reset();
        return;
    }
    if (GetCautionsLinkRect().contains(point))
    {
        m_linkHover = false;
        if (const HelpHook& hook = HelpSlot())
            hook(kCautionsHelpTopic);
        return;
    }
    if (m_markerDrag)
    {
        m_markerDrag = false;
        pvc::CGeoPoint position;
        // If the pixel has no valid position, the marker stays hidden, as the press left it, and
        // the hook is not called.
        if (IsCreated() && GetProjection()->PixelToGeoPoint(position, {float(point.x()), float(point.y())}) &&
            position.IsValid())
        {
            m_markerPosition = position;
            m_markerShown = true;
            viewport()->update();
            if (const PointPropertiesHook& hook = PointPropertiesSlot())
                hook(position);
        }
    }
    if (g_swallowClick)
        g_swallowClick = false;
    else
        OnLButtonUp();
}

void CViewChart::mousePressEvent(QMouseEvent* event)
{
    // The chart becomes the frame's active view, as a mouse activation makes it.
    if (auto* frame = dynamic_cast<dockbase::CDockMainFrameBase*>(mfcx::CDlgMonitor::GetMainWindow()))
        frame->SetActiveView(this);
    // While the flag is set, the right press is ignored and the matching release clears the flag,
    // so one whole click is used up.
    if (event->button() == Qt::RightButton && g_swallowClick)
        return;
    if (event->button() != Qt::LeftButton || !IsCreated())
    {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    env::RunAtBoundary(
        __FILE__, __LINE__,
        [&]
        { OnLButtonDownAt(event->position().toPoint(), event->modifiers().testFlag(Qt::ControlModifier)); });
}

void CViewChart::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton && g_swallowClick)
    {
        g_swallowClick = false;
        return;
    }
    if (event->button() != Qt::LeftButton || !IsCreated())
    {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    env::RunAtBoundary(__FILE__, __LINE__, [&] { OnLButtonUpAt(event->position().toPoint()); });
}

void CViewChart::mouseMoveEvent(QMouseEvent* event)
{
    // During a pan, moves go only to the scroller; link, status panes and base class do not see
    // them.
    if (m_grab)
    {
        m_grab->OnMouseMove(event->position().toPoint());
        return;
    }
    if (m_markerDrag)
    {
        m_dragPoint = event->position().toPoint();
        viewport()->update();
    }
    // A move with no button held means that the click which closed the menu is over, so the next
    // press must count again.
    if (!(event->buttons() & (Qt::LeftButton | Qt::RightButton)))
        g_swallowClick = false;
    // A station under the pointer takes precedence over the link where they overlap. The cursor is
    // changed only when the state flips, not on each move.
    const bool overLink = !m_hovered && GetCautionsLinkRect().contains(event->position().toPoint());
    if (overLink != m_linkHover)
    {
        m_linkHover = overLink;
        if (overLink)
            viewport()->setCursor(Qt::PointingHandCursor);
        else
            viewport()->unsetCursor();
    }
    UpdateStatusPanes();
    QAbstractScrollArea::mouseMoveEvent(event);
}

void CViewChart::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ThemeChange)
        OnThemeChanged();
    vcx::CChartView::changeEvent(event);
}

void CViewChart::OnThemeChanged()
{
    pmx::CInterestSubject_DisplayPaletteInterface& subject = pmx::GetDisplayPaletteSubject();
    // A palette the user chose is left alone; only one that follows the system theme changes with
    // it.
    if (!subject.UseWindowsTheme())
        return;
    pmx::SDisplayPaletteSettings settings = subject.GetPaletteSettings();
    // The && binds tighter than the ?, so type 4 needs both support and a dark theme, and all else
    // gives 0.
    settings.type = GetDarkMode().IsSupported() && GetDarkMode().IsDark() ? 4 : 0;
    subject.SetPaletteSettings(settings, true);
}

bool CViewChart::event(QEvent* event)
{
    if (event->type() == QEvent::Gesture)
        if (auto* pan =
                static_cast<QPanGesture*>(static_cast<QGestureEvent*>(event)->gesture(Qt::PanGesture)))
        {
            // Qt gives the hot spot in screen coordinates. The start is worked back from it: a hot
            // spot at (300, 200) with a delta of (10, -5) gives a start of (290, 205).
            const QPoint to = viewport()->mapFromGlobal(pan->hotSpot().toPoint());
            const QPoint from = to - pan->delta().toPoint();
            env::RunAtBoundary(
                __FILE__, __LINE__,
                [&]
                {
                    OnGesturePan(from, to, pan->state() == Qt::GestureStarted,
                                 pan->state() == Qt::GestureFinished || pan->state() == Qt::GestureCanceled,
                                 QApplication::keyboardModifiers().testFlag(Qt::ControlModifier));
                });
            return true;
        }
    return vcx::CChartView::event(event);
}

void CViewChart::OnGesturePan(QPoint from, QPoint to, bool begins, bool ends, bool ctrl)
{
    StopAutoScroll();
    if (from == QPoint(-1, -1) || !IsCreated())
        return;
    // A pan begins like a mouse press, so it may pick up the marker or select a station instead of
    // grabbing the chart. In those cases m_grab stays null and the step below moves nothing.
    if (begins && !m_grab)
        OnLButtonDownAt(from, ctrl);
    if (m_grab)
        m_grab->OnGesturePan(from, to);
    // A cancelled gesture ends here like a finished one, so a grab does not outlast its pan.
    if (ends)
        OnLButtonUpAt(to);
}

void CViewChart::enterEvent(QEnterEvent* event)
{
    // A window that opens or goes away under a resting pointer moves no mouse.
    UpdateStatusPanes();
    QAbstractScrollArea::enterEvent(event);
}

void CViewChart::leaveEvent(QEvent* event)
{
    // No more moves arrive once the pointer is outside, so the hand cursor has to be taken back
    // here.
    if (m_linkHover)
    {
        m_linkHover = false;
        viewport()->unsetCursor();
    }
    UpdateStatusPanes();
    QAbstractScrollArea::leaveEvent(event);
}

void CViewChart::wheelEvent(QWheelEvent* event)
{
    // Clamped before the cast to short: a delta of 40000 would otherwise wrap to -25536 and
    // reverse the direction.
    const int delta = std::clamp(event->angleDelta().y(), -32768, 32767);
    if (delta != 0 && IsCreated())
        HandleMouseWheel(0, short(delta), event->globalPosition().toPoint());
    event->accept();
}

void CViewChart::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The press before it selected the station: "&Properties" opens its sheet through the selection, and
    // on empty chart marks the position.
    if (event->button() != Qt::LeftButton || !IsCreated())
        return;
    // OnMarkPosition takes its position from this point, so it must be set before the command
    // runs.
    m_clickPoint = event->position().toPoint();
    if (mfcx::CCommandManager* commands = GetMainCommands())
    {
        // Queued, so the command runs after this handler has returned to the event loop. Without a
        // command manager, the view is asked first and the selection second.
        QMetaObject::invokeMethod(
            commands, [commands] { commands->Execute(ID_PROPERTIES); }, Qt::QueuedConnection);
        return;
    }
    env::RunAtBoundary(__FILE__, __LINE__,
                       [this]
                       {
                           if (!OnCmdMsg(ID_PROPERTIES, mfcx::ECmdCode::command, nullptr))
                               CSelection::GetGlobal().RunCommand(ID_PROPERTIES);
                       });
}

void CViewChart::contextMenuEvent(QContextMenuEvent* event)
{
    // No menu opens in the middle of a drag or pan, whose release is still to come.
    if (m_markerDrag || m_grab)
        return;
    const QPoint screen =
        event->reason() == QContextMenuEvent::Keyboard ? QCursor::pos() : event->globalPos();
    // Kept for commands chosen from the menu, which run after the pointer has moved away from the
    // spot.
    m_clickPoint = viewport()->mapFromGlobal(screen);
    const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
    CFeature_Point* station = HitTestStation(m_clickPoint);
    // An unselected station becomes the only selection, while one already selected keeps the
    // others, so the menu can act on several. Empty chart clears the selection, and Ctrl leaves it
    // untouched in all cases.
    if (station && !station->IsSelected() && !ctrl)
        MakeOnlySelected(station);
    else if (!station && !ctrl)
        CSelection::GetGlobal().DeselectAllExcept(nullptr);
    QMenu* menu = GetChartMenu();
    if (!menu)
        return;
    if (mfcx::CCommandManager* commands = GetMainCommands())
        commands->UpdateMenu(menu);
    // exec blocks until the menu closes and returns null if no item was chosen.
    if (!menu->exec(screen))
        g_swallowClick = true;
}

// The marker -----------------------------------------------------------------------------------------

void CViewChart::ClearPointMarker()
{
    QPoint pixel;
    // The test comes before the flag is cleared, because MarkerPixel reports a hidden marker as
    // having no pixel and the old drawing would stay on the screen.
    if (MarkerPixel(pixel))
        viewport()->update();
    m_markerShown = false;
}

void CViewChart::OnMarkPosition()
{
    QPoint pixel;
    // A visible marker is taken down first, so a click point without a valid position leaves none
    // rather than the old one.
    if (MarkerPixel(pixel))
    {
        viewport()->update();
        m_markerShown = false;
    }
    pvc::CGeoPoint position;
    if (!IsCreated() ||
        !GetProjection()->PixelToGeoPoint(position, {float(m_clickPoint.x()), float(m_clickPoint.y())}) ||
        !position.IsValid())
        return;
    m_markerPosition = position;
    m_markerShown = true;
    viewport()->update();
    if (const PointPropertiesHook& hook = PointPropertiesSlot())
        hook(position);
}

// History --------------------------------------------------------------------------------------------

void CViewChart::SampleHistory()
{
    // Nothing is sampled while a button is down, so a drag leaves its end in the history and not
    // the places passed on the way.
    if (!IsCreated() || QApplication::mouseButtons() & (Qt::LeftButton | Qt::RightButton))
        return;
    m_history.Record(CurrentView());
}

SChartViewEntry CViewChart::CurrentView() const
{
    return {GetScale(), GetCentreGeoPoint(), GetRotation().GetValue(pvc::CAngle::Degrees)};
}

void CViewChart::ApplyEntry(const SChartViewEntry& entry)
{
    // Scale 0 marks an entry that holds no view.
    if (entry.scale == 0)
        return;
    // The scale is set before the centre, so any shift that rescaling gives the view is
    // overwritten by the stored centre.
    SetScaleAt(entry.scale, {-1, -1});
    SetGeoPointAtPixel(entry.centre, {-1, -1});
    SetRotationAt(pvc::CBrg(entry.rotation, pvc::CAngle::Degrees), {-1, -1});
}

void CViewChart::OnBack()
{
    // The history has already moved when the entry is applied, so the next sample compares equal
    // to the current entry and Forward keeps its entries. At the oldest entry nothing happens.
    if (const SChartViewEntry* entry = m_history.Back())
        ApplyEntry(*entry);
}

void CViewChart::OnForward()
{
    if (const SChartViewEntry* entry = m_history.Forward())
        ApplyEntry(*entry);
}
} // namespace hv
