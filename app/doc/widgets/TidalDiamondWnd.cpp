/*
 * Shows, prints and copies one table of stream direction and rates around high or low water. Load
 * reads the rows once, and DrawPage and both text builders call it first, so whichever runs first
 * does the reading. DrawPage serves the window, the copied picture and the printed page. In each
 * output the middle row stands for high or low water itself and the others for offsets from it.
 */
#include "doc/widgets/TidalDiamondWnd.h"

#include "core/ApplicationValueFormats.h"
#include "doc/Doc.h"
#include "doc/widgets/SimplePrintText.h"
#include "doc/widgets/SimplePrintTides.h"
#include "doc/widgets/StreamFormats.h"
#include "doc/widgets/TableWnd.h"
#include "mfcx/widgets/CommandManager.h"
#include "mfcx/widgets/MenuTools.h"
#include "mfcx/widgets/WindowFacts.h"
#include "winx/widgets/Clipboard.h"
#include "winx/widgets/ParentBackground.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace hv
{
namespace
{
const QString kDiamondLineEnd = u"\r\n"_s;

pvc::CDateTimeSpan OffsetSpan(const SDiamondRow& row)
{
    // Spans count in days: 90 minutes are 90 / 1440 = 0.0625.
    return pvc::CDateTimeSpan::FromDays(row.minutes / 1440.0);
}

// A text whose top is at y, its left, centre or right at x.
void TopText(QPainter& dc, int x, int top, ETextAlign align, const QString& text)
{
    const QFontMetrics fm(dc.font(), dc.device());
    // DrawTextAt places a text by its bottom, so the font's full height is added to the top.
    DrawTextAt(dc, x, top + fm.height(), align, text);
}

QString Fixed(const QString& a, const QString& b, const QString& c, const QString& d)
{
    // Each field is padded on the left to at least 10 characters; longer texts are not cut.
    return u"%1 %2 %3 %4"_s.arg(a, 10).arg(b, 10).arg(c, 10).arg(d, 10) + kDiamondLineEnd;
}
} // namespace

QString FormatDiamondTime(const pvc::CDateTimeSpan& span)
{
    const QString sign = span.IsNonNegative() ? u"+"_s : u"-"_s;
    const int minutes = span.GetMinutes();
    // The two blanks stand in for the minutes, so "+06h  " is as wide as "+01h30" and the hours
    // stay in line.
    if (minutes == 0)
        return sign + QString::asprintf("%02dh  ", span.GetHours());
    return sign + QString::asprintf("%02dh%02d", span.GetHours(), minutes);
}

QString FormatDiamondHours(const pvc::CDateTimeSpan& span)
{
    // A span of 0.0625 days gives 0.0625 * 24 = 1.5 hours, written "1.5". A whole number of hours,
    // such as -0.25 days, is written without decimals as "-6".
    const double hours = span.GetValue() * 24;
    if (span.GetMinutes() != 0)
        return QString::asprintf("%.1f", hours);
    return QString::number(int(std::trunc(hours)));
}

CTidalDiamondWnd::CTidalDiamondWnd(CPredictorStream* predictor) : m_predictor(predictor) {}

CTidalDiamondWnd::~CTidalDiamondWnd()
{
    if (m_formats)
        m_formats->Unsubscribe(this);
}

bool CTidalDiamondWnd::Attach(int id, QWidget* page)
{
    if (!mfcx::TakeDlgItemPlace(this, page, id))
        return false;
    // The test prevents a second subscription, and lets a later Attach try again if there was no
    // publisher the first time.
    if (!m_formats)
        if (SValueFormats* formats = GetApplicationValueFormats(); formats && formats->publisher)
        {
            m_formats = formats->publisher;
            m_formats->Subscribe(this);
        }
    return true;
}

bool CTidalDiamondWnd::Load()
{
    if (m_loaded)
        return true;
    // Read into a local, so that m_centredOnLowWater changes only together with a successful read.
    bool centred = false;
    // As many rows as the server gives: hourly tables have 13, half-hourly ones 25. An unloaded server
    // answers with no rows, which is no diamond yet.
    m_loaded = m_predictor && m_predictor->GetDiamondRows(m_rows, centred) && !m_rows.empty();
    if (m_loaded)
        m_centredOnLowWater = centred;
    else
        m_rows.clear();
    return m_loaded;
}

const LOGFONTW* CTidalDiamondWnd::GetFont(QPainter& dc)
{
    CTableWnd::FillTableFont(dc, m_font);
    return &m_font;
}

bool CTidalDiamondWnd::DrawPage(QPainter& dc, const QRect& area, bool printing)
{
    // Until a read succeeds, each drawing tries again and shows only the empty frame with its
    // headings.
    Load();
    // Saved so that the clip, font and pens set below do not reach the caller's painter.
    dc.save();
    dc.setClipRect(area);
    if (!printing)
        winx::DrawParentBackground(dc, this, area.left(), area.top(), area.right() + 1, area.bottom() + 1);
    const CTableWnd::SMeasures m = CTableWnd::SelectTableFont(dc, *GetFont(dc));
    const int w = m.w, L = m.L, P = m.P, avg = m.avg;
    const QColor text = printing ? QColor(Qt::black) : palette().color(QPalette::WindowText);
    // Square caps and mitred joins keep the corners of the frame sharp at this pen width.
    const QPen thick(Qt::black, 2 * w, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    const QPen thin(Qt::black, w);

    const QString sampleRate = FormatStreamRate(51.4393, true);
    // Each column is as wide as the wider of a sample value and its heading, with one average
    // character on both sides. The samples are fixed, so the widths change with font and units but
    // not with the rows read.
    const int T = std::max(TextWidth(dc, u"+00h00"_s), TextWidth(dc, u"Time"_s)) + 2 * avg;
    const int D =
        std::max(TextWidth(dc, FormatStreamBearing(pvc::CBrg(359.9, pvc::CAngle::Degrees), 3, true)),
                 TextWidth(dc, u"Direction"_s)) +
        2 * avg;
    const int S = std::max(TextWidth(dc, sampleRate), TextWidth(dc, u"Spring Rate"_s)) + 2 * avg;
    const int N = std::max(TextWidth(dc, sampleRate), TextWidth(dc, u"Neap Rate"_s)) + 2 * avg;

    // The frame's pen is 2w wide and centred on its line, so an inset of w keeps its outer half
    // inside the clip.
    const int x0 = area.left() + w, y0 = area.top() + w;
    const int n = m_rows.empty() ? int(kDiamondRows) : int(m_rows.size());
    const int right = x0 + T + D + S + N + 7 * w;
    dc.setBrush(Qt::NoBrush);
    dc.setPen(thick);
    // The heading takes P, the gap below it 2w, the rows n * L and the space around the middle row
    // P. With L = 17, w = 1 and 13 rows that is 18 + 2 + 221 + 18 = 259, and one more w closes it
    // at 15 * 17 + 5 = 260.
    dc.drawRect(QRect(QPoint(x0, y0), QPoint(right, y0 + (n + 2) * L + 5 * w)));
    dc.setPen(thin);
    const int bottom = y0 + (n + 2) * L + 5 * w;
    for (const int x : {x0 + T, x0 + T + D + 3 * w, x0 + T + D + S + 4 * w})
        dc.drawLine(x, y0, x, bottom);

    dc.setPen(text);
    TopText(dc, x0 + T / 2 + 2 * w, y0 + 2 * w, kAlignCenter, u"Time"_s);
    TopText(dc, x0 + T + D / 2 + 3 * w, y0 + 2 * w, kAlignCenter, u"Direction"_s);
    TopText(dc, x0 + T + D + S / 2 + 4 * w, y0 + 2 * w, kAlignCenter, u"Spring Rate"_s);
    TopText(dc, x0 + T + D + S + N / 2 + 5 * w, y0 + 2 * w, kAlignCenter, u"Neap Rate"_s);
    dc.setPen(thin);
    dc.drawLine(x0, y0 + P, right, y0 + P);

    dc.setPen(text);
    const std::size_t middle = MiddleRow(m_rows.size());
    // The right edge of the direction texts. The two rate columns below are placed from it by
    // adding their widths, so a change here moves all three.
    const int xr = x0 + 2 * w + T + D - avg;
    for (std::size_t i = 0; i < m_rows.size(); ++i)
    {
        const SDiamondRow& row = m_rows[i];
        int y = y0 + P + 2 * w + int(i) * L;
        // Sets the middle row apart by half a pitch above and below. With L = 17 and P = 18, rows
        // 5, 6 and 7 of 13 start at 85, 111 and 137 from the first row's place, 26 apart instead
        // of 17.
        if (i == middle)
            y += P / 2;
        else if (i > middle)
            y += P;
        TopText(dc, x0 + 2 * w + avg, y, kAlignLeft,
                i == middle ? u"  "_s + HwText() : FormatDiamondTime(OffsetSpan(row)));
        // The direction cell stays empty when the two rates do not call for one. The copied texts
        // apply the same test, so all outputs agree.
        if (IsDiamondDirectionShown(row.springRate, row.neapRate))
            TopText(dc, xr, y, kAlignRight, FormatStreamBearing(row.bearing, 3, true));
        TopText(dc, xr + S + w, y, kAlignRight, FormatStreamRate(row.springRate, true));
        TopText(dc, xr + S + w + N + w, y, kAlignRight, FormatStreamRate(row.neapRate, true));
    }
    dc.restore();
    return true;
}

void CTidalDiamondWnd::paintEvent(QPaintEvent*)
{
    QPainter dc(this);
    DrawPage(dc, rect(), false);
}

QString CTidalDiamondWnd::Heading(const pvc::CDateTime& now) const
{
    // The diamond itself has no time, so the header is built for the moment of copying.
    const CSimplePrintText text(m_predictor, &now);
    return text.GetHeaderText() + kDiamondLineEnd + kDiamondLineEnd;
}

QString CTidalDiamondWnd::Footer() const
{
    return CSimplePrintText::GetStreamFooter(m_predictor) + kDiamondLineEnd;
}

QString CTidalDiamondWnd::GetCsvText()
{
    Load();
    const QString unit = GetStreamRateUnitName();
    QString text = Heading(pvc::CDateTime::Now());
    text +=
        u"Time (hrs from %1),Direction(\u00b0),Spring rate (%2),Neap Rate (%3)"_s.arg(HwText(), unit, unit) +
        kDiamondLineEnd;
    const std::size_t middle = MiddleRow(m_rows.size());
    for (std::size_t i = 0; i < m_rows.size(); ++i)
    {
        const SDiamondRow& row = m_rows[i];
        const QString direction = IsDiamondDirectionShown(row.springRate, row.neapRate)
                                      ? FormatStreamBearing(row.bearing, 3, false)
                                      : QString();
        // The middle row is written as the number 0, so the time column stays numeric; the column
        // line says whether it means HW or LW.
        text += (i == middle ? u"0"_s : FormatDiamondHours(OffsetSpan(row))) + u',' + direction + u',' +
                FormatStreamRate(row.springRate, false) + u',' + FormatStreamRate(row.neapRate, false) +
                kDiamondLineEnd;
    }
    return text + Footer();
}

QString CTidalDiamondWnd::GetFixedText()
{
    Load();
    QString text = Heading(pvc::CDateTime::Now());
    text += Fixed(u"Time"_s, u"Direction"_s, u"Spring rate"_s, u"Neap Rate"_s);
    const std::size_t middle = MiddleRow(m_rows.size());
    for (std::size_t i = 0; i < m_rows.size(); ++i)
    {
        const SDiamondRow& row = m_rows[i];
        const QString direction = IsDiamondDirectionShown(row.springRate, row.neapRate)
                                      ? FormatStreamBearing(row.bearing, 3, true)
                                      : QString();
        // The two blanks after HW or LW match those of a whole hour, so the letters end where the
        // "h" of the other rows does.
        text += Fixed(i == middle ? HwText() + u"  "_s : FormatDiamondTime(OffsetSpan(row)), direction,
                      FormatStreamRate(row.springRate, true), FormatStreamRate(row.neapRate, true));
    }
    return text + Footer();
}

void CTidalDiamondWnd::OnCopy()
{
    QImage picture;
    // An empty window or a failed allocation leaves the picture null. The two texts are copied all
    // the same.
    if (width() > 0 && height() > 0)
        picture = QImage(size(), QImage::Format_RGB32);
    if (!picture.isNull())
    {
        // A new QImage holds undefined pixels, so it is filled before anything is drawn on it. The
        // painter ends with this block, before the picture is handed on.
        picture.fill(palette().color(QPalette::Window));
        QPainter dc(&picture);
        DrawPage(dc, QRect(QPoint(0, 0), size()), false);
    }
    // Both texts are finished before the clipboard object is made, so a read started by Load does
    // not fall within its lifetime.
    const QString csv = GetCsvText();
    const QString fixed = GetFixedText();
    winx::CClipboard clipboard;
    if (!picture.isNull())
        clipboard.SetBitmap(picture);
    clipboard.SetCsv(csv);
    clipboard.SetText(fixed);
}

void CTidalDiamondWnd::OnPrint()
{
    CSimplePrintTides job(this, u"Zelvane Table"_s, true);
    const pvc::CDateTime now = pvc::CDateTime::Now();
    const CSimplePrintText text(m_predictor, &now);
    job.SetHeader(text.GetHeaderText());
    job.SetFooter(CSimplePrintText::GetStreamFooter(m_predictor));
    job.Print();
}

void CTidalDiamondWnd::OnScrollListAndChart()
{
    // Without a predictor there is no feature to select, so the command does nothing.
    if (!m_predictor)
        return;
    CDoc::SelectAndScrollChart(m_predictor->GetFeature());
    CDoc::SelectFeature(m_predictor->GetFeature());
}

void CTidalDiamondWnd::OnCommand(int id)
{
    // The ids come from the menu that CTableWnd builds, so this class's constants must keep the
    // same values as CTableWnd's.
    switch (id)
    {
    case kCopyId:
        OnCopy();
        break;
    case kPrintId:
        OnPrint();
        break;
    case kScrollListAndChartId:
        OnScrollListAndChart();
        break;
    default:
        break;
    }
}

void CTidalDiamondWnd::contextMenuEvent(QContextMenuEvent* event)
{
    // The menu is shared with the other tables; the chosen id is carried out by this window
    // because it opened the menu.
    QMenu* menu = CTableWnd::GetContextMenu();
    const QPoint at = event->reason() == QContextMenuEvent::Keyboard ? QCursor::pos() : event->globalPos();
    if (QAction* chosen = menu->exec(at))
        OnCommand(mfcx::CCommandManager::GetCommandId(chosen));
}

void CTidalDiamondWnd::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Queued, so the command starts after this handler has returned, and is dropped if the window
    // goes first.
    if (const int id = mfcx::GetMenuDefaultItem(CTableWnd::GetContextMenu()); id != -1)
        QMetaObject::invokeMethod(
            this, [this, id] { OnCommand(id); }, Qt::QueuedConnection);
    mfcx::CXWnd::mouseDoubleClickEvent(event);
}
} // namespace hv
