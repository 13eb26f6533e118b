#pragma once
// The device a report list prints into: a line-by-line layout of the page body with automatic page
// breaks, a footer on every page (the page number, a footer text and the date and time of printing),
// table cells whose texts are cut to fit with "...", and counters of the cells printed and cut.
//
// Every page is produced by laying the whole report out from its first line; only what falls on the page
// being printed is drawn, the rest is measured and counted. With current page 0 (a dry pass, or no
// painter at all) nothing is drawn, but the page, cell and cut counts come out complete.
//
// Alignments are the GDI text-alignment values the report columns carry: horizontal TA_LEFT 0,
// TA_RIGHT 2, TA_CENTER 6; vertical TA_TOP 0, TA_BOTTOM 8, TA_BASELINE 24.

#include "mfcx/widgets/DoubleBuffer.h"
#include "mfcx/widgets/TextAlign.h"
#include "win/Types.h"

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QRect>
#include <QString>

#include <memory>

class QPaintDevice;
class QPainter;

namespace pvcui
{
class CDateTimeFormatterDB;
}

namespace mfcx
{
inline constexpr UINT ETO_CLIPPED = 4;

// What the print loop tells the layout, and what it learns back (the print dialog's page range).
struct SReportPrintInfo
{
    int currentPage = 1; // 0: a dry pass
    int minPage = 1;
    int maxPage = 0xFFFF; // the print dialog's last page; the layout sets it once it knows
    int fromPage = 1;     // the range the user chose
    int toPage = 0xFFFF;
    bool selectionAllowed = false; // the print dialog offers "Selection"
    QRect drawRect;                // the printable page in device units
    bool printSelection = false;
    bool preview = false;
    bool direct = false;
};

// A rectangle with GDI's edges: right and bottom just outside.
struct SPrintRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    QRect ToQRect() const { return QRect(left, top, right - left, bottom - top); }
    friend bool operator==(const SPrintRect&, const SPrintRect&) = default;
};

// A font's text metrics as the layout uses them (device units).
struct STextMetrics
{
    int height = 0;
    int ascent = 0;
    int descent = 0;
    int externalLeading = 0;
};

// Text widths measured once for all the passes of one print: every page lays the report out from the
// start, so each cell's text is measured on every page. Keyed by the font and the device's resolution.
class CTextWidthCache
{
public:
    int Width(const QFontMetrics& metrics, const QString& fontKey, const QString& text);

private:
    QHash<QString, QHash<QString, int>> m_widths;
};

class CReportPrintDC
{
public:
    // dc may be null (nothing is drawn); device gives the resolution and measures the texts; info is
    // borrowed. Margins in hundredths of a millimetre when metric, else thousandths of an inch, from the
    // edges of the info's drawing rectangle.
    CReportPrintDC(QPainter* dc, const QPaintDevice& device, SReportPrintInfo* info, const SMargins& margins,
                   bool metric, std::shared_ptr<pvcui::CDateTimeFormatterDB> formats);

    // Draws one cell's text; true when drawn or when the cell is not on the page being printed.
    bool DrawCellText(UINT align, UINT options, const SPrintRect& cell, QString text);
    // Makes room for a line of that height (a new page when it does not fit) and returns its top.
    int Advance(int height);
    // One full-width line in the font (null: the font selected); a blank line at the top of a page is
    // dropped.
    void PrintLine(const QString& text, UINT align, const QFont* font);
    void SetY(int y) { m_y = y; }
    int GetY() const { return m_y; }
    bool IsAtTopOfPage() const { return m_body.top >= m_y; }
    const SPrintRect& GetBodyRect() const { return m_body; }
    const SPrintRect& GetFooterRect() const { return m_footer; }

    const QFont& GetNormalFont() const { return m_normalFont; }
    const QFont& GetUnderlinedFont() const { return m_underlinedFont; }
    const QFont& GetTitleFont() const { return m_titleFont; }
    const QFont& GetSmallFont() const { return m_smallFont; }
    // The font that measures and draws the cells, and its metrics.
    void SelectFont(const QFont& font);
    const QFont& GetSelectedFont() const { return m_font; }
    STextMetrics GetTextMetrics() const;

    void SetFooterText(const QString& text) { m_footerText = text; }
    // Borrowed; null measures every text anew.
    void SetWidthCache(CTextWidthCache* cache) { m_widthCache = cache; }
    int GetPageCount() const { return m_page; }
    bool IsCurrentPage() const { return m_page == m_info->currentPage; }
    void SetMaxPage() { m_info->maxPage = m_page; }
    bool IsPrintSelection() const { return m_info->printSelection; }
    int GetCellCount() const { return m_cellCount; }
    int GetCutCount() const { return m_cutCount; }

    // Where the cell's text is cut: the longest prefix (at least one character) that fits the room
    // together with the ellipsis' width, found by halving the length; the texts of a cell only grow wider
    // with length, so this is the prefix that dropping one character at a time ends on.
    static qsizetype FitPrefix(const QFontMetrics& metrics, const QString& text, int room);

private:
    void DrawFooter();
    // ExtTextOut: the reference point by the alignment, clipped to the rectangle.
    void TextOut(int x, int y, UINT align, const SPrintRect& clip, const QString& text);
    int TextWidth(const QString& text);

    QPainter* m_dc;
    const QPaintDevice& m_device;
    SReportPrintInfo* m_info;
    SPrintRect m_body;
    SPrintRect m_footer;
    QFont m_normalFont;
    QFont m_underlinedFont;
    QFont m_smallFont;
    QFont m_titleFont;
    QFont m_font;
    QFontMetrics m_metrics;
    int m_y = 0;
    int m_page = 0;
    QString m_footerText;
    int m_cellCount = 0;
    int m_cutCount = 0;
    std::shared_ptr<pvcui::CDateTimeFormatterDB> m_formats;
    CTextWidthCache* m_widthCache = nullptr;
    QString m_fontKey;
};
} // namespace mfcx
