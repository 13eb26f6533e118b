#pragma once
// The station list: one row per station that the tree's include filter lets through, sorted by any
// column, found by words, its row selection mirrored both ways with the global selection, and a live
// Value column whose predictions are held only for the rows on view (a prediction server object each).

#include "core/AccessValueFormats.h"
#include "doc/Interests.h"
#include "mfcx/widgets/ImageList.h"
#include "pmx/DisplayPalette.h"
#include "pmx/Publisher.h"
#include "pmx/SearchWords.h"
#include "pmxui/ReportListView.h"
#include "pvc/DateTime.h"
#include "winx/Ticker.h"

#include <QFont>
#include <QFontMetrics>
#include <QStaticText>
#include <QString>

#include <any>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class CNotices;
class QAction;
class QMenu;

namespace hv
{
class CFeature_Point;

// The image of a station's Value cell: for a port the tide-state image (states 0-3 give images 0, 3, 1,
// 2; 4 none), for a stream the arrow of its octant (0 north, clockwise), the fast set (0-7) from 3.5
// knots, the slow set (8-15) from 0.05 knot; -1 for none. Velocity in metres per second east and north.
int GetValueImage(bool stream, int tideState, double east, double north);

class CViewList : public pmxui::CReportListView,
                  public pmx::CInterestObserver<pmx::CInterestSubject_DisplayPaletteInterface>,
                  public pmx::CSubscriber<CAccess_ValueFormats_Publisher>,
                  public pmx::CSubscriber<CNotices>
{
public:
    enum EColumn : UINT
    {
        ColumnNumber = 0,
        ColumnName = 1,
        ColumnRegion = 3,
        ColumnLatitude = 4,
        ColumnLongitude = 5,
        ColumnValue = 6,
        ColumnType = 7
    };
    static constexpr int ID_SCROLL_LIST = 32798;
    static constexpr int ID_PROPERTIES = 32772;
    static constexpr int ID_SCROLL_CHART = 32786;
    static constexpr int ID_SCROLL_FILTER = 32797;
    static constexpr int ID_COPY = 57634;
    static constexpr int ID_EXPORT = 32983;

    explicit CViewList(QWidget* parent = nullptr);
    ~CViewList() override;

    static CFeature_Point* Station(ItemData item) { return reinterpret_cast<CFeature_Point*>(item); }
    static ItemData Item(CFeature_Point* station) { return reinterpret_cast<ItemData>(station); }
    CFeature_Point* GetStation(int row) const { return Station(GetItemData(row)); }

    int CompareItems(ItemData item1, ItemData item2, UINT column) override;
    QString GetItemText(ItemData item, UINT column) override;
    bool MatchesFind(ItemData item, const QString& pattern, bool restart) override;
    bool ShowSortMark(UINT column) override { return column != ColumnValue; }
    void DrawSubItem(QPainter& painter, const QRect& rect, int item, int subItem, int format) override;
    // At twilight and night the rows take the display palette's background and text, and a dimmed
    // selection; otherwise the system colours.
    COLORREF GetItemBkColor(int colorIndex) override;
    COLORREF GetItemTextColor(int colorIndex) override;
    // The station's own symbol, one pixel below the top of the icon square.
    void DrawItemIcon(QPainter& painter, QPoint point, int item, UINT style) override;

    // Printing: the heading names the prediction time; the uses taken for the printed values go at the end.
    void PrintReport(mfcx::CReportPrintDC* dc) override;
    QString GetPrintHeading() const;
    QString GetPrintJobTitle() override { return QStringLiteral("Zelvane 2025"); }
    void OnEndPrinting() override;
    int GetPrintUseCount() const { return int(m_printUses.size()); }

    // The context menu ("Area" of the list's menu): its commands, "&Properties" the default.
    static const std::vector<int>& GetContextMenuCommands();
    // Set when a context menu closed without a command: the click that closed it is swallowed.
    bool IsMenuDismissed() const { return m_menuDismissed; }
    // Set when the last drag ended without a drop: the right-button release after it opens no menu.
    bool IsDragNotDropped() const { return m_dragNotDropped; }

    // The notices whose changes repaint the values (the application's); set before OnInitialUpdate.
    void SetNotices(CNotices* notices) { m_notices = notices; }
    bool IsSubscribed() const { return m_subscribed; }

    void OnInitialUpdate() override;
    void OnUpdate(mfcx::CView* sender, mfcx::LPARAM hint, const std::any& object) override;

    void Rebuild();

    // The Value column's predictor uses: one per station on view after a refresh step.
    void OnTik(winx::TickerNumber<0>);
    void RefreshValues();
    bool HoldsUse(CFeature_Point* station) const { return m_uses.contains(station); }
    // How often a Value cell's summary was worked out (a cell repainted with nothing changed reuses it).
    int GetSummaryCount() const { return m_summaryCount; }
    // The station's Value text as last worked out; empty while it holds no use or was not drawn.
    QString GetValueText(CFeature_Point* station) const
    {
        const auto use = m_uses.find(station);
        return use != m_uses.end() && use->second.valid ? use->second.text : QString();
    }
    int GetUseCount() const { return int(m_uses.size()); }
    bool AreValuesCurrent() const { return m_valuesCurrent; }
    void ReleaseAllUses();

    // Find commands (ID_FIND ... ID_FIND_PREVIOUS) and their enabling.
    void OnFindCommand(int id);
    bool IsFindEnabled(int id) const;
    const QString& GetSearchPattern() const { return m_pattern; }
    bool IsNewSearch() const { return m_newSearch; }
    int GetMatchCount() const { return m_matchCount; }
    // 1-based; -1 while a new search is pending.
    int GetMatchNumber() const { return m_newSearch ? -1 : m_matchNumber; }

    // Centres the single selected station's row; an excluded one is shown where it would stand.
    void ScrollToSelection();

protected:
    // Shows the menu at the point and returns the action chosen, null when none (tests answer it).
    virtual QAction* TrackMenu(QMenu& menu, QPoint screenPoint);
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void focusInEvent(QFocusEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // A Value cell as last worked out, with what it depends on.
    struct SValueCell
    {
        bool valid = false;
        pvc::CDateTime time;
        int mode = 0;
        unsigned generation = 0;
        QString text;
        int image = -1;
        // The text's width in the font it was last drawn in (-1: not measured), and its layout there once
        // drawn whole.
        QFont font;
        int advance = -1;
        bool laidOut = false;
        QStaticText layout;
        // Too wide for its cell: the abbreviated text and the room it was made for (-1: not made).
        int abbreviatedFor = -1;
        QString abbreviated;
    };
    class CTimeListener : public CInterest_PredictionTime
    {
    public:
        explicit CTimeListener(CViewList* view) : m_view(view) {}
        void OnChanged(void*) override { m_view->OnValuesChanged(false); }

    private:
        CViewList* m_view;
    };
    class CZoneListener : public CInterest_TimeZone
    {
    public:
        explicit CZoneListener(CViewList* view) : m_view(view) {}
        void OnChanged(void*) override { m_view->OnValuesChanged(true); }

    private:
        CViewList* m_view;
    };

    void OnInterestChanged(void* hint) override;
    void OnPublished(CAccess_ValueFormats_Publisher& publisher) override;
    void OnPublished(CNotices& notices) override;
    // A new prediction time, zone mode or value formats: repaints the values while they are current;
    // reformat: what the cells show may differ even at the same time.
    void OnValuesChanged(bool reformat);
    void Unsubscribe();
    // The cell of a station with a use, worked out again when the time, zone mode or formats changed.
    const SValueCell& GetValueCell(CFeature_Point* station, SValueCell& cell);
    void DrawValueText(QPainter& painter, const QRect& rect, SValueCell& cell, int format);
    // The Value column's part of the viewport; empty when it is not shown.
    QRect GetValueColumnRect() const;
    void LoadValueImages();

    void OnSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void StartSearch(bool forward);
    void StepSearch(bool forward);
    void ShowMatch();
    void CentreStation(CFeature_Point* station);
    void ReleaseUse(CFeature_Point* station);
    void UpdateFoundCount();
    // The visible rows plus one above: the rows whose values are on view.
    std::pair<int, int> GetRowsOnView() const;

    bool m_subscribed = false;
    bool m_valuesCurrent = false;
    bool m_menuDismissed = false;
    bool m_dragNotDropped = false;
    CNotices* m_notices = nullptr;
    std::shared_ptr<CAccess_ValueFormats_Publisher> m_formatsPublisher;
    CTimeListener m_timeListener{this};
    CZoneListener m_zoneListener{this};
    // Bumped when the zone mode or the formats change, so that every cached cell is worked out again.
    unsigned m_valueGeneration = 0;
    int m_summaryCount = 0;
    mfcx::CImageList m_tideImages;   // bitmap 336
    mfcx::CImageList m_streamImages; // bitmap 216
    // Set while the view changes rows itself, so that row changes are not mirrored back.
    int m_changingRows = 0;
    std::unordered_map<CFeature_Point*, SValueCell> m_uses;
    std::unordered_set<CFeature_Point*> m_printUses;

    QString m_pattern;
    bool m_newSearch = true;
    int m_matchRow = -1;
    int m_matchCount = 0;
    int m_matchNumber = 0;
    QString m_wordsPattern;
    pmx::CSearchWords m_words;

    winx::CTicker<0, CViewList> m_ticker{this};
};
} // namespace hv
