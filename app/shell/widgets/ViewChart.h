#pragma once
// The chart of the stations: the sea background drawn by the draw thread and one S-57 layer (shoreline
// cells and stations) drawn on the user-interface thread when the view takes the finished buffer, so
// that every predictor call stays on that thread. Holds a predictor use for each station in sight,
// selects stations by clicking, shows a prediction tooltip, carries a draggable position marker, keeps a
// back/forward history of views and saves the last view. The frame reaches it through hooks only.

#include "doc/StationDrawingList.h"
#include "mfcx/widgets/Document.h"
#include "mfcx/widgets/ToolTipWnd.h"
#include "pvc/GeoPoint.h"
#include "s57/Senc.h"
#include "vcx/widgets/ChartView.h"
#include "winx/Ticker.h"

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class CNotices;
class QMenu;
class QPrinter;

namespace s57
{
class CDrawingLayer_Background;
class CPresentationLibrary;
} // namespace s57

namespace mfcx
{
class CCmdUI;
class CCommandManager;
class CXStatusBar;
class CPrintPreviewWnd;
struct SPrintInfo;
struct SPrinterMetrics;
} // namespace mfcx

namespace hv
{
class CFeature_Point;
class CGrabScroll_NoDragger;
class CChartGrabView;

// One view of the chart as the history keeps it.
struct SChartViewEntry
{
    unsigned scale = 0;
    pvc::CGeoPoint centre;
    double rotation = 0; // degrees
};

// The back/forward history of views: a view is recorded only when it differs from the current entry
// by scale, by a centre shift of more than 0.01 inch at that scale, or by more than 0.1 degree of
// rotation; a new view drops the entries after the current one.
class CChartHistory
{
public:
    static constexpr std::size_t kTrimAt = 64;
    static constexpr std::size_t kTrimCount = 32;

    static bool IsSameView(const SChartViewEntry& a, const SChartViewEntry& b);
    // True when the entry was recorded.
    bool Record(const SChartViewEntry& entry);
    bool CanGoBack() const { return !m_entries.empty() && m_current > 0; }
    bool CanGoForward() const { return m_current + 1 < m_entries.size(); }
    // The entry moved to, or null when the move is not allowed.
    const SChartViewEntry* Back();
    const SChartViewEntry* Forward();
    std::size_t GetCount() const { return m_entries.size(); }
    std::size_t GetCurrentIndex() const { return m_current; }
    const std::vector<SChartViewEntry>& GetEntries() const { return m_entries; }

private:
    void Trim();

    std::vector<SChartViewEntry> m_entries;
    std::size_t m_current = 0;
};

class CViewChart : public vcx::CChartView, public mfcx::CView, public s57::CSencAreaInterest
{
public:
    static constexpr int ID_PROPERTIES = 32772;
    static constexpr int ID_SCROLL_CHART = 32786;
    static constexpr int ID_REGION_FIRST = 32900;
    static constexpr int ID_REGION_LAST = 32909;
    static constexpr int ID_ZOOM_IN_2 = 32910;
    static constexpr int ID_ZOOM_IN = 32911;
    static constexpr int ID_ZOOM_CURRENT = 32912;
    static constexpr int ID_ZOOM_OUT = 32913;
    static constexpr int ID_ZOOM_OUT_2 = 32914;
    static constexpr int ID_HERE_ZOOM_OUT_2 = 32915;
    static constexpr int ID_HERE_ZOOM_OUT = 32916;
    static constexpr int ID_HERE_ZOOM_IN = 32917;
    static constexpr int ID_HERE_ZOOM_IN_2 = 32918;
    static constexpr int ID_SCALE_DOWN_FIRST = 32920;
    static constexpr int ID_SCALE_UP_FIRST = 32930;
    static constexpr int ID_HERE_TO_CENTRE = 32942;
    static constexpr int ID_SCALE_DOWN_MENU = 32961;
    static constexpr int ID_SCALE_UP_MENU = 32962;
    static constexpr int ID_SCALE_WORLD_MENU = 32964;
    static constexpr int ID_REGIONS = 32965;
    static constexpr int ID_BACK = 32971;
    static constexpr int ID_FORWARD = 32972;
    static constexpr int kRegionsPageKey = 4;
    static constexpr int kCautionsHelpTopic = 1045;

    static constexpr unsigned kMinScale = 20000;
    static constexpr unsigned kMaxScale = 2500000;
    static constexpr unsigned kDefaultScale = 1500000;
    static constexpr double kDefaultLatitude = 52.3333;
    static constexpr double kDefaultLongitude = 4.92;

    // What the view asks of the frame; the frame installs them, an empty hook does nothing.
    using PointPropertiesHook = std::function<void(const pvc::CGeoPoint& position)>;
    static void SetPointPropertiesHook(PointPropertiesHook hook);
    using HelpHook = std::function<void(int topic)>;
    static void SetHelpHook(HelpHook hook);
    // The application's notices, whose publications repaint the stations; may be null.
    static void SetNotices(CNotices* notices);

    explicit CViewChart(QWidget* parent = nullptr);
    ~CViewChart() override;

    QWidget* GetViewWidget() override { return this; }
    void OnInitialUpdate() override;
    void OnUpdate(mfcx::CView* sender, mfcx::LPARAM hint, const std::any& object) override;
    // "&Properties" reaches the view's own handler only while nothing is selected.
    bool OnCmdMsg(int id, mfcx::ECmdCode code, mfcx::CCmdUI* ui) override;

    void BeginChange() override {}
    void EndChange() override {}
    void OnDrawFailure(const std::shared_ptr<env::CInformationAboutException>& failure) override;
    // The shoreline store replaced its state (its watcher installs the first one a moment after the store
    // opens): the chart drawn from the old one is drawn again.
    void OnSencChanged(int) override;

    // Redraws the chart and runs the hook once, after the first paint that shows a complete frame drawn
    // from now on: the sea, the shoreline cells and the station symbols. Printing does not count.
    void NotifyCompleteFrame(std::function<void()> hook);
    // How many paints showed a newly drawn complete frame.
    unsigned GetCompleteFramesShown() const { return m_completeFramesShown; }

    // The window goes: settings written, subscriptions and predictor uses given back. Runs once; the
    // destructor calls it when nobody did.
    void OnDestroy();

    // "Chart View"/"Initial": the scale and centre to start with, clamped and defaulted.
    static void ReadInitialView(unsigned& scale, pvc::CGeoPoint& centre);
    static void WriteInitialView(unsigned scale, const pvc::CGeoPoint& centre);

    // Each presentation library the document builds.
    void FindBackgroundLayer(const std::shared_ptr<s57::CPresentationLibrary>& library);
    // The point-properties window closed: the marker goes.
    void ClearPointMarker();

    // The live-station map: refreshed at most once a second, when a drawing met a station not in it.
    void OnTik(winx::TickerNumber<0>);
    void RefreshLiveStations();
    void ReleaseLivePredictors();
    const StationMap& GetLiveStations() const { return m_liveStations; }
    bool IsLiveMapCurrent() const { return m_liveMapCurrent; }
    // Every station that the query list meets over the client area.
    std::vector<const CFeature_Point*> CollectStations();

    // The station drawn at the client pixel, or null.
    CFeature_Point* HitTestStation(QPoint pixel);
    QString GetTooltipText(const QPoint& pixel);
    CFeature_Point* GetHoveredStation() const { return m_hovered; }

    // The history, sampled ten times a second.
    void SampleHistory();
    CChartHistory& GetHistory() { return m_history; }
    void OnBack();
    void OnForward();

    // The desktop's theme changed: a palette that follows it turns to night (4) while dark, else to
    // daylight (0).
    void OnThemeChanged();
    // Touch panning from one point to the next; a from point of (-1, -1) only stops the edge scrolling.
    void OnGesturePan(QPoint from, QPoint to, bool begins, bool ends, bool ctrl);

    // The marker.
    bool IsMarkerShown() const { return m_markerShown; }
    bool IsMarkerDragging() const { return m_markerDrag; }
    const pvc::CGeoPoint& GetMarkerPosition() const { return m_markerPosition; }
    void OnMarkPosition();

    // The stream-cautions link at the bottom right of the client area.
    static QString GetCautionsLinkText() { return QStringLiteral("view stream cautions"); }
    QRect GetCautionsLinkRect() const;
    bool IsOverCautionsLink() const { return m_linkHover; }
    bool IsSwallowingClick() const;

    // The chart's context menu (default item "&Properties") and the scale menu's three pop-ups ("Scale
    // Down", "Scale Up", "Scale World"), their items being the main frame's command actions.
    static QMenu* GetChartMenu();
    static QMenu* GetScaleMenu(int index);
    // The main window's command manager, through which menus run commands; null without one.
    static mfcx::CCommandManager* GetMainCommands();
    // Drops pop-up index of the scale menu under the toolbar button of the command.
    void ShowScaleMenu(int buttonCommand, int index);

    // Commands of the chart.
    void SetClickPoint(QPoint point) { m_clickPoint = point; }
    QPoint GetClickPoint() const { return m_clickPoint; }
    // The candidate scale of a zoom command; false when it leaves the ladder.
    bool GetZoomCandidate(int id, unsigned& scale) const;
    void OnZoomStep(int id);
    QPoint GetZoomAnchor() const;
    void OnHereToCentre();
    void OnScrollChart();
    void OnRegion(int id);
    QString GetCursorPositionText() const;
    QString GetDisplayScaleText() const;
    // The cursor-position and scale panes of the main frame's status bar, brought up to date once the
    // chart is set up, on every mouse move, entry and leave, and within a tenth of a second of a change
    // of scale, centre, rotation or size under a resting pointer.
    void UpdateStatusPanes();
    void UpdateStatusPanes(mfcx::CXStatusBar& bar);
    static QString FormatScale(unsigned scale);

    // Printing the visible area between a heading and a footer; false when the job could not run.
    bool PrintChart(QPrinter& printer);
    // The pages PrintChart gives on that printer; 0 when it cannot lay them out.
    int CountPrintPages(QPrinter& printer);
    // The preview of PrintChart's pages, heading and footer included; null before the chart is set up.
    mfcx::CPrintPreviewWnd* OpenPrintPreview();
    void OnFilePrint(bool direct);
    static QString GetPrintHeaderText();
    static QString GetPrintFooterText(const pvc::CDateTime& now);

protected:
    void OnDraw(QPainter& painter) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    class CChartDrawImpl;
    class CListeners;

    void RegisterCommands();
    void ApplyPalette();
    void OnUpdateZoomStep(mfcx::CCmdUI& ui);
    void OnUpdateScaleList(mfcx::CCmdUI& ui, int first, int step);
    void OnUpdateRegionList(mfcx::CCmdUI& ui);
    void ApplyEntry(const SChartViewEntry& entry);
    // The view as the history and the status panes keep it.
    SChartViewEntry CurrentView() const;
    // Whether the view differs from the one the status panes were last brought up to date for.
    bool PanesBehindView() const;
    void InvalidateStations();
    void InvalidateStation(const CFeature_Point* station);
    void OnLButtonDownAt(QPoint point, bool ctrl);
    void OnLButtonUpAt(QPoint point);
    bool MarkerPixel(QPoint& pixel) const;
    void DrawMarker(QPainter& painter);
    void SetHovered(CFeature_Point* station);
    void DrawCautionsLink(QPainter& painter);
    void PrintHeaderAndFooter(QPainter& painter, const QRect& page);
    bool PreparePrintJob(QPrinter& printer, mfcx::SPrintInfo& info, mfcx::SPrinterMetrics& metrics);
    QFont GetLinkFont() const;

    std::shared_ptr<CChartDrawImpl> m_drawer;
    std::unique_ptr<s57::CDrawingLayer_Background> m_background;
    std::unique_ptr<vc::CDrawingLayer> m_s57Layer;
    std::vector<vc::CDrawingLayer*> m_layers;
    std::unique_ptr<CListeners> m_listeners;

    StationMap m_liveStations;
    bool m_liveMapCurrent = true;
    bool m_subscribed = false;
    bool m_destroyed = false;
    bool m_completeFrameTaken = false;
    unsigned m_completeFramesShown = 0;
    std::function<void()> m_completeFrameHook;

    CFeature_Point* m_hovered = nullptr;
    QPoint m_clickPoint{-1, -1};

    CChartHistory m_history;
    // The view the status panes were last brought up to date for. An idle view's tick leaves them be:
    // the position pane asks the display server where the pointer is, a round trip each time.
    SChartViewEntry m_panesView;
    QSize m_panesSize;
    bool m_markerDrag = false;
    bool m_markerShown = false;
    pvc::CGeoPoint m_markerPosition;
    QPoint m_dragPoint;

    bool m_linkHover = false;
    std::unique_ptr<mfcx::CToolTipWnd<QWidget, CViewChart>> m_tooltip;

    std::unique_ptr<CChartGrabView> m_grabView;
    std::unique_ptr<CGrabScroll_NoDragger> m_grab;

    winx::CTicker<0, CViewChart> m_ticker{this};
    winx::CTickerBoostFunction m_historyTicker{[this]
                                               {
                                                   SampleHistory();
                                                   if (PanesBehindView())
                                                       UpdateStatusPanes();
                                               }};
};
} // namespace hv
