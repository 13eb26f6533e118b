/*
 * Lays out a report as lines and cells of text on pages, with a footer on each page drawn.
 * PrintLine asks Advance for a position, which starts a new page when the line does not fit, and
 * DrawCellText shortens the text and hands it to TextOut. The whole report is laid out and counted
 * whichever page is wanted, but only pages that IsCurrentPage accepts are drawn. Font, metrics and
 * cache key belong together and change only through SelectFont.
 */
#include "mfcx/widgets/ReportPrintDC.h"

#include "env/ErrorText.h"
#include "env/ContextScope.h"
#include "mfcx/widgets/LogFont.h"
#include "pmx/NumberText.h"
#include "pvcui/Clock.h"
#include "pvcui/DateTimeFormatterDB.h"

#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <climits>
#include <cmath>

using namespace Qt::StringLiterals;

namespace mfcx
{
namespace
{
const QString kEllipsis = u"..."_s;

QString Tr(const char16_t* text, int line)
{
    return QString::fromUtf16(env::TranslateText(text, __FILE__, line));
}

// HIMETRICtoLP on a device whose logical units are its pixels: MulDiv's rounding.
int HimetricToDevice(int himetric, int dpi)
{
    // An inch is 2540 HIMETRIC units: 1000 units (10 mm) at 600 dpi are 236.2, so 236 pixels.
    return int(std::lround(double(himetric) * dpi / 2540.0));
}

// GDI's MulDiv for the small positive values of a font height.
int MulDiv(int a, int b, int c)
{
    return int(std::lround(double(a) * b / c));
}

// Points into the string's own buffer, so it is valid only while the string lives unchanged. A
// temporary passed within a call lasts until that call's full expression ends.
const char16_t* Utf16(const QString& text)
{
    return reinterpret_cast<const char16_t*>(text.utf16());
}
} // namespace

CReportPrintDC::CReportPrintDC(QPainter* dc, const QPaintDevice& device, SReportPrintInfo* info,
                               const SMargins& margins, bool metric,
                               std::shared_ptr<pvcui::CDateTimeFormatterDB> formats)
    : m_dc(dc), m_device(device), m_info(info), m_metrics(QFont(), &device), m_formats(std::move(formats))
{
    const QRect& draw = m_info->drawRect;
    // Right and bottom lie just past the last pixel, so they are computed from the width and
    // height; QRect::right() would be one less.
    m_body = {draw.left(), draw.top(), draw.left() + draw.width(), draw.top() + draw.height()};
    // Margins that are not metric count in thousandths of an inch: 1000 becomes 2540 HIMETRIC
    // units, one inch.
    auto himetric = [metric](int value) { return metric ? value : int(value * 2.54); };
    const int dpiX = device.logicalDpiX();
    const int dpiY = device.logicalDpiY();
    m_body.right -= HimetricToDevice(himetric(margins.right), dpiX);
    m_body.bottom -= HimetricToDevice(himetric(margins.bottom), dpiY);
    m_body.left += HimetricToDevice(himetric(margins.left), dpiX);
    m_body.top += HimetricToDevice(himetric(margins.top), dpiY);

    // Copied before the body shrinks, so the footer keeps the bottom margin's edge and takes the
    // two lines given up by the body.
    m_footer = m_body;
    const int line = MulDiv(10, dpiY, 72); // 10 points in device units
    m_body.bottom -= 2 * line;
    m_footer.top = m_body.bottom;

    LOGFONTW logFont{};
    // A negative height asks for the character height without internal leading, as GDI defines it.
    logFont.lfHeight = -line;
    SetFaceName(logFont, u"Times Roman"_s);
    logFont.lfCharSet = ANSI_CHARSET;
    logFont.lfWeight = FW_NORMAL;
    logFont.lfPitchAndFamily = FF_ROMAN | VARIABLE_PITCH;
    m_normalFont = MakeQFont(logFont);
    logFont.lfUnderline = 1;
    m_underlinedFont = MakeQFont(logFont);
    logFont.lfUnderline = 0;
    logFont.lfWeight = FW_BOLD;
    // At 600 dpi a line is 83 pixels, so the title gets -249 / 2 = -124. The small font below
    // halves that to -62, about three quarters of the normal size.
    logFont.lfHeight = (-line * 3) / 2;
    m_titleFont = MakeQFont(logFont);
    logFont.lfWeight = FW_NORMAL;
    logFont.lfHeight = logFont.lfHeight / 2;
    m_smallFont = MakeQFont(logFont);

    SelectFont(m_normalFont);
    m_y = m_body.bottom + 100; // beyond the body, so the first line starts page 1
}

// Widths are kept per font key and then per text. The metrics must belong to the font of that key,
// or a wrong width is stored and returned from then on.
int CTextWidthCache::Width(const QFontMetrics& metrics, const QString& fontKey, const QString& text)
{
    QHash<QString, int>& widths = m_widths[fontKey];
    const auto it = widths.constFind(text);
    if (it != widths.constEnd())
        return *it;
    const int width = metrics.horizontalAdvance(text);
    widths.insert(text, width);
    return width;
}

// The resolution is part of the key because the same font has other pixel widths on another
// device, and a cache may serve both.
void CReportPrintDC::SelectFont(const QFont& font)
{
    m_font = font;
    m_metrics = QFontMetrics(font, &m_device);
    m_fontKey = font.key() + u'@' + QString::number(m_device.logicalDpiX());
}

int CReportPrintDC::TextWidth(const QString& text)
{
    return m_widthCache ? m_widthCache->Width(m_metrics, m_fontKey, text) : m_metrics.horizontalAdvance(text);
}

STextMetrics CReportPrintDC::GetTextMetrics() const
{
    // Qt may report a negative leading, which would pull the next line into this one.
    return {m_metrics.height(), m_metrics.ascent(), m_metrics.descent(), std::max(0, m_metrics.leading())};
}

// Returns the top for something of this height, but does not move past it: the caller sets m_y
// afterwards. An exact fit stays on the page. Something taller than the body still gets the top of
// one new page.
int CReportPrintDC::Advance(int height)
{
    if (m_body.bottom >= m_y + height)
        return m_y;
    ++m_page;
    // The footer has a band of its own below the body, so it can be drawn before the page's lines.
    if (IsCurrentPage())
        DrawFooter();
    m_y = m_body.top;
    return m_y;
}

void CReportPrintDC::DrawFooter()
{
    // The caller may be in the middle of a line with its own font, so that font is put back at the
    // end.
    const QFont previous = m_font;
    SelectFont(m_normalFont);
    QString page;
    env::FormatString1(page, Utf16(Tr(u"Page %1", __LINE__)),
                       Utf16(pmx::FormatNumberWhole(m_page, LOCALE_USER_DEFAULT)));
    TextOut((m_footer.left + m_footer.right) / 2, m_footer.bottom, TA_BOTTOM | TA_CENTER, m_footer, page);

    SelectFont(m_smallFont);
    TextOut(m_footer.left, m_footer.bottom, TA_BOTTOM | TA_LEFT, m_footer, m_footerText);

    if (!m_formats)
        m_formats = std::make_shared<pvcui::CDateTimeFormatterDB>();
    // Read once, so the date and the time belong to the same moment.
    const pvc::CDateTime now = pvcui::GetNow();
    auto format = [&](int dateStyle, int timeStyle)
    {
        QString out;
        m_formats
            ->Get(dateStyle, timeStyle, m_formats->GetTimeZone(), m_formats->GetLocale(),
                  m_formats->GetDstMode())
            ->Format(out, now);
        return out;
    };
    const QString date = format(1, 0);
    const QString time = format(0, 2);
    QString printed;
    env::FormatString2(printed, Utf16(Tr(u"Printed on %1 at %2", __LINE__)), Utf16(date), Utf16(time));
    TextOut(m_footer.right, m_footer.bottom, TA_BOTTOM | TA_RIGHT, m_footer, printed);
    SelectFont(previous);
}

// Turns GDI's alignment, where x and y may name an edge or the centre of the text, into the left
// end of the baseline that drawText expects.
void CReportPrintDC::TextOut(int x, int y, UINT align, const SPrintRect& clip, const QString& text)
{
    if (m_dc == nullptr || text.isEmpty())
        return;
    const int width = m_metrics.horizontalAdvance(text);
    switch (align & TA_HORIZONTAL_MASK)
    {
    case TA_RIGHT:
        x -= width;
        break;
    case TA_CENTER:
        x -= width / 2;
        break;
    default:
        break;
    }
    switch (align & TA_VERTICAL_MASK)
    {
    case TA_BOTTOM:
        y -= m_metrics.descent();
        break;
    case TA_BASELINE:
        break;
    default:
        y += m_metrics.ascent();
        break;
    }
    // Saving and restoring keeps the font, pen and clip from reaching whatever is painted next.
    m_dc->save();
    m_dc->setFont(m_font);
    m_dc->setPen(Qt::black);
    m_dc->setClipRect(clip.ToQRect());
    m_dc->drawText(QPoint(x, y), text);
    m_dc->restore();
}

qsizetype CReportPrintDC::FitPrefix(const QFontMetrics& metrics, const QString& text, int room)
{
    // The whole text does not fit; the answer lies in 1 .. length - 1 (1 when nothing fits).
    qsizetype lo = 1;
    qsizetype hi = text.size() - 1;
    while (lo < hi)
    {
        // Rounds up so that the search always moves: with lo 1 and hi 2, rounding down would give
        // 1 again and never end.
        const qsizetype mid = lo + (hi - lo + 1) / 2;
        if (metrics.horizontalAdvance(text.left(mid)) <= room)
            lo = mid;
        else
            hi = mid - 1;
    }
    // Never half a surrogate pair.
    if (lo > 1 && text.at(lo - 1).isHighSurrogate())
        --lo;
    return std::max<qsizetype>(lo, 1);
}

// Counts the cell and whether it was cut before looking at the page, so the counts cover the whole
// report and not just the page drawn.
bool CReportPrintDC::DrawCellText(UINT align, UINT options, const SPrintRect& cell, QString text)
{
    ++m_cellCount;
    const int textWidth = TextWidth(text);
    const int width = cell.Width();
    // Two pixels are kept free on each side.
    int room = width - 4;
    UINT horizontal = align & TA_HORIZONTAL_MASK;
    if (horizontal == TA_RIGHT)
        room -= std::min(width / 10, 10);
    const bool tooWide = textWidth > room;
    if (tooWide)
        ++m_cutCount;
    if (!IsCurrentPage())
        return true;

    if (tooWide)
    {
        // A shortened text fills the cell, so it starts at the left edge.
        if (horizontal == TA_CENTER)
            horizontal = TA_LEFT;
        // In a very narrow cell this may go below zero; FitPrefix then still keeps one character.
        room -= m_metrics.horizontalAdvance(kEllipsis);
        if (text.size() > 1)
            text.truncate(FitPrefix(m_metrics, text, room));
        text += kEllipsis;
    }
    int x = cell.left + 2;
    if (horizontal == TA_RIGHT)
        x = cell.right - width / 10;
    else if (horizontal == TA_CENTER)
        x = (cell.left + cell.right) / 2;
    // For the baseline case, a cell from 100 to 140 with ascent 20 and descent 6 gives (240 + 14)
    // / 2 = 127: the text reaches from 107 to 133, with 7 free above and below.
    int y = cell.top;
    const UINT vertical = align & TA_VERTICAL_MASK;
    if (vertical == TA_BOTTOM)
        y = cell.bottom;
    else if (vertical == TA_BASELINE)
        y = (cell.top + cell.bottom + m_metrics.ascent() - m_metrics.descent()) / 2;
    if (m_dc == nullptr)
        return true;
    // Unclipped text gets a huge rectangle instead of none. A quarter of the int range at each end
    // keeps its width and height from overflowing.
    if (options & ETO_CLIPPED)
        TextOut(x, y, horizontal | vertical, cell, text);
    else
        TextOut(x, y, horizontal | vertical, {INT_MIN / 4, INT_MIN / 4, INT_MAX / 4, INT_MAX / 4}, text);
    return true;
}

void CReportPrintDC::PrintLine(const QString& text, UINT align, const QFont* font)
{
    // A blank line at the top of a page is dropped, so a gap between blocks does not push the next
    // page's text down.
    if (m_y <= m_body.top && text.isEmpty())
        return;
    const QFont previous = m_font;
    if (font != nullptr)
        SelectFont(*font);
    // Measured after the font is selected, as the page break depends on this font's height. Only
    // the height has to fit; the leading may run past the body's bottom.
    const STextMetrics tm = GetTextMetrics();
    SPrintRect cell = m_body;
    cell.top = Advance(tm.height);
    cell.bottom = cell.top + tm.height + tm.externalLeading;
    DrawCellText(align, ETO_CLIPPED, cell, text);
    SelectFont(previous);
    m_y = cell.bottom;
}
} // namespace mfcx
