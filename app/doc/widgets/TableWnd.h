#pragma once
// What the table windows of a station's sheet share: the off-screen scrolling base, the listening to the
// time-zone mode and the units, the table font and its measures, the colours, the context menu and its
// double click, the three-format copy and the print job. One drawing routine (DrawPage) serves the
// screen, through the off-screen image, and the printed page.

#include "core/AccessValueFormats.h"
#include "doc/Interests.h"
#include "mfcx/widgets/SimplePrintProcessor.h"
#include "mfcx/widgets/VirtualWnd.h"
#include "pvc/DateTime.h"
#include "pvc/TimeZone.h"

#include <QColor>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

class QMenu;
class QPainter;

namespace hv
{
class CPredictor;

class CTableWnd : public mfcx::CVirtualWnd,
                  public CInterest_TimeZone,
                  public pmx::CSubscriber<CAccess_ValueFormats_Publisher>,
                  public mfcx::CSimplePrinter
{
public:
    static constexpr int kCopyId = 57634;
    static constexpr int kPrintId = 32812;
    static constexpr int kScrollListAndChartId = 32866;

    explicit CTableWnd(CPredictor* predictor);
    ~CTableWnd() override;

    // Takes the place and the id of the page's item (which goes) and joins the time-zone interest and
    // the value-format publisher; false when the page has no such item.
    bool Attach(int id, QWidget* page);

    void OnChanged(void*) override { OnTimeZoneChanged(); }
    // Units changed: the same data, formatted again.
    void OnPublished(CAccess_ValueFormats_Publisher&) override { InvalidateContent(); }

    // 10 points on the painter's device, variable-pitch sans serif, no face name.
    const LOGFONTW* GetFont(QPainter& dc) override;

    const pvc::CTimeZone& GetZone() const { return m_zone; }
    const pvc::CDateTime& GetStartTime() const { return m_start; }

    // The copied texts: header, body, footer, lines ending in CR LF.
    virtual QString GetCsvText() const = 0;
    virtual QString GetFixedText() const = 0;

    // Commands of the context menu.
    void OnCommand(int id);
    void OnCopy();
    virtual void OnPrint() = 0;
    void OnScrollListAndChart();

    // The menu of every table: Copy, Print (greyed without a printer), Scroll List && Chart (default).
    static QMenu* GetContextMenu();

    // Line height L, gap and pen unit w, row pitch P = L + w, average character width.
    struct SMeasures
    {
        int L = 0, w = 1, P = 0, avg = 0;
    };
    // Selects the table font into the painter and measures it there.
    SMeasures SelectTableFont(QPainter& dc);
    // The same for windows that are no scrolling tables: the font is filled into the LOGFONT given.
    static void FillTableFont(QPainter& dc, LOGFONTW& font);
    static SMeasures SelectTableFont(QPainter& dc, const LOGFONTW& font);

    // The lines the window showed when last drawn, top to bottom, one text each: what screen readers
    // (and the window's accessible interface) read.
    const QStringList& GetVisibleLines() const { return m_visibleLines; }

    // A text drawn on screen: its left end on the baseline's bottom, in window coordinates.
    struct SDrawnText
    {
        QPoint at;
        QString text;
    };

protected:
    virtual void OnTimeZoneChanged() = 0;
    // UTC in time-zone mode 0, else (and without a predictor) the system's zone.
    void ComputeZone();

    void DrawContent(QPainter& painter) override;
    // The visible lines from the texts the screen drawing drew, in drawing order: by default each run
    // of texts on one baseline is a line, its texts left to right.
    virtual QStringList MakeVisibleLines(const std::vector<SDrawnText>& drawn) const;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

    // Paints the area like the page behind (nothing on paper).
    void PaintBackground(QPainter& dc, const QRect& area, bool printing);
    QColor TextColour(bool printing) const;
    QColor GreyColour(bool printing) const;

    // Runs the print job on the default printer with the station's header and footer.
    void PrintTable(bool singlePage);
    // The station's header and two line ends; the footer.
    QString TextHeader() const;
    QString TextFooter() const;

    CPredictor* m_predictor;
    pvc::CTimeZone m_zone;
    pvc::CDateTime m_start;

private:
    std::shared_ptr<CAccess_ValueFormats_Publisher> m_formats;
    bool m_joined = false;
    LOGFONTW m_font{};
    QStringList m_visibleLines;
};

// Text drawing by GDI's alignment: the point is the text's bottom and its left, centre or right.
enum ETextAlign
{
    kAlignLeft,
    kAlignCenter,
    kAlignRight
};
void DrawTextAt(QPainter& dc, int x, int bottom, ETextAlign align, const QString& text);
int TextWidth(QPainter& dc, const QString& text);

// Where each column of a newspaper table of days starts, as (day, row), in a window `height` high: a day's heading
// takes L + 2w, a row P and a day's last row 2P; a column ends where the next row no longer fits.
std::vector<std::pair<int, int>> FlowDayColumns(const std::vector<std::size_t>& rowsPerDay, int height, int w, int L,
                                                int P);

// The sample instant that measures the time and date columns: 2000-11-22 12:00 local.
pvc::CDateTime GetSampleInstant(const pvc::CTimeZone& zone);
// The height text cut before its first blank (the number without its unit).
QString WithoutUnit(const QString& height);
// "ft" for feet, else "m".
QString GetHeightUnitName();
} // namespace hv
