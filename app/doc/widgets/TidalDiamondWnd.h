#pragma once
// The "Diamond" page's table: the stream's direction and its spring and neap rates at the hours (or half
// hours) before and after high (or low) water, read once from the prediction server. It depends on neither the
// prediction time nor the zone. One framed table, printed on one page, copied as a picture,
// comma-separated text and fixed-width text.

#include "core/AccessValueFormats.h"
#include "doc/PredictorStream.h"
#include "mfcx/widgets/SimplePrintProcessor.h"
#include "mfcx/widgets/XWnd.h"
#include "pvc/DateTimeSpan.h"

#include <QString>

#include <memory>
#include <vector>

namespace hv
{
// The rows of an hourly diamond, six hours either side of high (or low) water: the size of the empty frame
// drawn before a diamond is read. Half-hourly diamonds have 25.
inline constexpr std::size_t kDiamondRows = 13;

// "+01h30", "-06h  " (two blanks for whole hours).
QString FormatDiamondTime(const pvc::CDateTimeSpan& span);
// The span in hours: "1.5" with minutes, "-6" without.
QString FormatDiamondHours(const pvc::CDateTimeSpan& span);

class CTidalDiamondWnd : public mfcx::CXWnd,
                         public pmx::CSubscriber<CAccess_ValueFormats_Publisher>,
                         public mfcx::CSimplePrinter
{
public:
    static constexpr int kCopyId = 57634;
    static constexpr int kPrintId = 32812;
    static constexpr int kScrollListAndChartId = 32866;

    explicit CTidalDiamondWnd(CPredictorStream* predictor);
    ~CTidalDiamondWnd() override;

    // Takes the place and id of the page's item (which goes) and joins the value-format publisher;
    // false when the page has no such item.
    bool Attach(int id, QWidget* page);

    // Reads the diamond unless it has been read, taking the rows the server gives; a failed read, or
    // one without rows, leaves no rows and is tried again next time.
    bool Load();
    bool IsLoaded() const { return m_loaded; }
    bool IsCentredOnLowWater() const { return m_centredOnLowWater; }
    const std::vector<SDiamondRow>& GetRows() const { return m_rows; }
    // The row drawn as the high- or low-water row.
    static std::size_t MiddleRow(std::size_t rows) { return rows / 2; }

    // Units changed: repainted.
    void OnPublished(CAccess_ValueFormats_Publisher&) override { update(); }

    // The framed table in the area, from its top-left corner.
    bool DrawPage(QPainter& dc, const QRect& area, bool printing) override;
    const LOGFONTW* GetFont(QPainter& dc) override;
    void EndPrinting() override { update(); }

    // The copied texts, for the current time: header, column line, rows, footer.
    QString GetCsvText();
    QString GetFixedText();
    // The picture (the table drawn afresh) when one can be made, and both texts.
    void OnCopy();
    void OnPrint();
    void OnScrollListAndChart();
    void OnCommand(int id);

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QString Heading(const pvc::CDateTime& now) const;
    QString Footer() const;
    QString HwText() const { return m_centredOnLowWater ? QStringLiteral("LW") : QStringLiteral("HW"); }

    CPredictorStream* m_predictor;
    bool m_loaded = false;
    bool m_centredOnLowWater = false;
    std::vector<SDiamondRow> m_rows;
    std::shared_ptr<CAccess_ValueFormats_Publisher> m_formats;
    LOGFONTW m_font{};
};
} // namespace hv
