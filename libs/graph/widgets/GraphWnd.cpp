/*
 * Lays out and paints a graph of data series into an off-screen picture, a print or a rectangle of
 * another painter. Rescale reads the data range through the virtual getters and fixes minimum,
 * range and scale. The next DrawGraph builds ticks and labels, sizes the plot by the label lengths
 * and maps values to pixels, each step needing the one before. While m_valid says that this layout
 * holds, a repaint only copies m_buffer to the window. Print and DrawInRect lay out in the same
 * members, then hand m_area back to the window and clear m_valid.
 */
#include "graph/widgets/GraphWnd.h"

#include "mfcx/CommandIds.h"
#include "mfcx/widgets/LogFont.h"
#include "winx/widgets/Clipboard.h"

#include <QFontInfo>
#include <QGuiApplication>
#include <QFontMetrics>
#include <QPaintDevice>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace graph
{
namespace
{
QColor ToQColor(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

constexpr float kLargestFloat = std::numeric_limits<float>::max();
} // namespace

QFont CGraphWnd::GraphFont(const LOGFONTW& logFont)
{
    QFont font = mfcx::MakeQFont(logFont);
    // No face is the desktop's default face, as GDI's default is its own; fontconfig alone would pick a
    // serif face for an empty name.
    if (mfcx::GetFaceName(logFont).isEmpty())
        font.setFamily(QGuiApplication::font().family());
    return font;
}

STextMetrics STextMetrics::Of(const QPainter& dc)
{
    // Measured for the painter's device, since a font set in points takes more pixels on a printer
    // than on a screen.
    const QFontMetrics fm(dc.font(), dc.device());
    STextMetrics tm;
    tm.ascent = fm.ascent();
    tm.descent = fm.descent();
    tm.height = fm.height();
    tm.externalLeading = std::max(0, fm.leading());
    // pixelSize() is -1 for a font set in points; QFontInfo then tells the size in use. A height
    // of 15 with an em of 11 leaves an internal leading of 4.
    const int em = dc.font().pixelSize() > 0 ? dc.font().pixelSize() : QFontInfo(dc.font()).pixelSize();
    tm.internalLeading = std::max(0, tm.height - em);
    tm.aveCharWidth = fm.averageCharWidth();
    return tm;
}

int CGraphWnd::Round(double v)
{
    // Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
    return v >= 0 ? int(std::trunc(v + 0.5)) : -int(std::trunc(0.5 - v));
}

// --- Point marker ---

bool CGraphWnd::CPointMarker::Create(QPainter& dc, int cx, int cy)
{
    // One marker serves one painter: once created, a second call fails and leaves the image as it
    // is.
    if (m_created)
        return false;
    // Only the address is kept, so the painter has to outlive the marker.
    m_target = &dc;
    // Sizes come in hundredths of an inch: 2 at 96 dpi is 1 pixel, raised to 2, and 4 at 600 dpi
    // is 24.
    m_width = std::max(2, cx * dc.device()->logicalDpiX() / 100);
    m_height = std::max(2, cy * dc.device()->logicalDpiY() / 100);
    m_image = QImage(m_width, m_height, QImage::Format_ARGB32_Premultiplied);
    m_created = !m_image.isNull();
    return m_created;
}

// Repaints the whole image, so one marker can be reshaped for each series in turn. A shape outside
// 0 to 5 leaves it transparent, and Draw then shows nothing.
void CGraphWnd::CPointMarker::SetShape(COLORREF colour, int shape)
{
    if (!m_created)
        return;
    const QColor c = ToQColor(colour);
    const int w = m_width;
    const int h = m_height;
    // The white of the marker's image leaves the target as it is: here it is transparent.
    m_image.fill(shape == 5 ? c : QColor(Qt::transparent));
    if (shape == 5)
        return;
    QPainter p(&m_image);
    // Below a width of 8 the shift gives 0, which Qt draws as a line one pixel wide.
    p.setPen(QPen(c, w >> 3));
    p.setBrush(Qt::NoBrush);
    // Insets the triangles' corners by a sixteenth of the width, at least 1 pixel, because the pen
    // is centred on their edges.
    const int d = std::max(1, w >> 4);
    switch (shape)
    {
    case 0:
    {
        const QPoint pts[] = {{w / 2, d}, {d, h - d}, {w - d, h - d}, {w / 2, d}};
        p.drawPolyline(pts, 4);
        break;
    }
    case 1:
    {
        const QPoint pts[] = {{w / 2, h - d}, {d, d}, {w - d, d}, {w / 2, h - d}};
        p.drawPolyline(pts, 4);
        break;
    }
    case 2:
        p.drawEllipse(QRect(1, 1, w - 2, h - 2).adjusted(0, 0, -1, -1));
        break;
    case 3:
        p.drawRect(QRect(0, 0, w - 1, h - 1));
        break;
    case 4:
        p.drawLine(0, h / 2, w, h / 2);
        p.drawLine(w / 2, 0, w / 2, h);
        break;
    default:
        break;
    }
}

void CGraphWnd::CPointMarker::Draw(const QPoint& point)
{
    if (!m_created)
        return;
    m_target->drawImage(QPoint(point.x() - m_width / 2, point.y() - m_height / 2), m_image);
}

// --- Graph window ---

CGraphWnd::CGraphWnd(QWidget* parent) : mfcx::CXWnd(parent)
{
    // paintEvent covers the window with the finished picture, so Qt need not erase it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    OnCommand(mfcx::ID_EDIT_COPY, [this](int) { OnEditCopy(); });
}

CGraphWnd::~CGraphWnd() = default;

int CGraphWnd::GetXLabelChars()
{
    // Room for one x label in average character widths; BuildTickMarks divides the area's width by
    // it to limit the number of marks.
    return 8;
}

int CGraphWnd::GetSeriesCount()
{
    return 1;
}

int CGraphWnd::GetPointCount(int)
{
    return 100;
}

// Asked by GetDataRange and again by MapToPixels at each layout, so an override that answers
// differently in between can put points outside the scaled range.
double CGraphWnd::GetValue(int series, int index, int axis)
{
    if (axis == 0)
        return index;
    if (axis == 1)
        return double(std::rand()) * (series + 1);
    return 0;
}

void CGraphWnd::GetDataRange(float& min, float& max, int axis)
{
    // The ends start crossed, so the first finite value sets both, and ends still crossed after
    // the loops mean that there was none.
    min = kLargestFloat;
    max = -kLargestFloat;
    const int series = GetSeriesCount();
    for (int s = 0; s < series; ++s)
    {
        const int points = GetPointCount(s);
        for (int i = 0; i < points; ++i)
        {
            const float v = float(GetValue(s, i, axis));
            if (!std::isfinite(v))
                continue;
            min = std::min(min, v);
            max = std::max(max, v);
        }
    }
    if (min > max)
    {
        min = 0;
        max = 1;
    }
    // A range of no width; 1e-50 is below double precision of any float but 0, so equal ends count too.
    if (double(min) + 1e-50 >= double(max))
    {
        // Values that are all 5 give 4.5 to 5.5; values all within 1e-10 of zero give 0 to 1.
        if (min > 1e-10f || max < -1e-10f)
        {
            min -= 0.5f;
            max += 0.5f;
        }
        else
        {
            min = 0;
            max = 1;
        }
    }
}

SRect CGraphWnd::AdjustAreaRect(SRect area, QPainter&)
{
    return area;
}

QString CGraphWnd::GetBottomCaption(int)
{
    return {};
}

QString CGraphWnd::GetTopCaption()
{
    return {};
}

UINT CGraphWnd::GetTopCaptionAlign()
{
    return TA_CENTER;
}

CSideSet CGraphWnd::GetAxisLines()
{
    return 0x39;
}

int CGraphWnd::GetMaxTickCount(int axis)
{
    // BuildTickMarks fills this table from the area and the font before it asks for the count.
    return m_maxTickCount[std::size_t(axis & 1)];
}

double CGraphWnd::GetMinTickStep(int)
{
    // 0 sets no lower bound. An override returning 1 keeps the marks of whole-numbered data off
    // fractions.
    return 0;
}

CSideSet CGraphWnd::GetTickSides()
{
    return 0x39;
}

CSideSet CGraphWnd::GetLabelSides()
{
    return 0x09;
}

bool CGraphWnd::ShowGrid(int, bool)
{
    return false;
}

int CGraphWnd::GetLabelDigits(int)
{
    // Marks hold floats, so many more digits would show their rounding: with nine, 0.1 reads
    // 0.100000001.
    return 6;
}

int CGraphWnd::GetSideLabelDigits(int side)
{
    return GetLabelDigits(AxisOfSide(side));
}

void CGraphWnd::FormatTickLabels(int axis, CTickMarkList& list)
{
    list.FormatLabels(CFormatRealSimple(MakeLabelFormat(GetLabelDigits(axis))));
}

void CGraphWnd::FormatSideLabels(int side, CTickMarkList& list)
{
    // BuildTickMarks calls this hook for each side in use. Override it to label two sides of one
    // axis differently, or FormatTickLabels to change an axis on all its sides.
    FormatTickLabels(AxisOfSide(side), list);
}

const LOGFONTW* CGraphWnd::GetFont(QPainter& dc)
{
    // One description shared by every graph, rewritten on each call.
    static LOGFONTW logFont;
    // Clearing also drops what an override wrote into the shared description through the returned
    // pointer.
    std::memset(&logFont, 0, sizeof logFont);
    // A negative height means the em size in pixels: 8 points at 96 dpi give -11.
    logFont.lfHeight = -Round(8.0 * dc.device()->logicalDpiY() / 72);
    logFont.lfQuality = 6; // CLEARTYPE_NATURAL_QUALITY
    return &logFont;
}

QSize CGraphWnd::GetMarkerSize(bool printing)
{
    return printing ? QSize(4, 4) : QSize(2, 2);
}

int CGraphWnd::GetMarkerShape(bool printing, int series)
{
    // In print six shapes take turns, so series 6 has the shape of series 0 again.
    return printing ? series % 6 : 5;
}

COLORREF CGraphWnd::GetSeriesColour(int series)
{
    static constexpr COLORREF kColours[] = {RGB(255, 0, 255), RGB(128, 0, 255), RGB(0, 255, 0)};
    // abs keeps a negative series number inside the table; series 3 has the colour of series 0
    // again.
    return kColours[std::abs(series) % 3];
}

// Called at the end of DrawGraph with the clip to the plot lifted. What it draws becomes part of
// the picture, so it is printed and copied too.
void CGraphWnd::DrawOverlay(QPainter&) {}

// Called at each paint event on the window itself, over the copied picture: for things that change
// without a new layout. They do not reach the clipboard or a print.
void CGraphWnd::DrawOnPaint(QPainter&) {}

void CGraphWnd::DrawBackground(QPainter& dc, const SRect& area)
{
    dc.fillRect(QRect(0, 0, area.Width(), area.Height()), ToQColor(GetBackgroundColour()));
}

COLORREF CGraphWnd::GetBackgroundColour()
{
    return RGB(255, 255, 255);
}

COLORREF CGraphWnd::GetAxisColour()
{
    return RGB(0, 0, 0);
}

COLORREF CGraphWnd::GetGridColour()
{
    return RGB(153, 153, 153);
}

// Draws on the clipboard's copy alone; the window's picture stays unchanged.
void CGraphWnd::DrawOnCopy(QPainter&, int, int) {}

bool CGraphWnd::IsPrinting(const QPainter& dc)
{
    const int type = dc.device()->devType();
    // A recorded QPicture counts as a print, so it gets the print's marker sizes and shapes.
    return type == QInternal::Printer || type == QInternal::Picture;
}

void CGraphWnd::TextOut(QPainter& dc, int x, int y, UINT align, const QString& text)
{
    const QFontMetrics fm(dc.font(), dc.device());
    const UINT horizontal = align & 6;
    const int width = fm.horizontalAdvance(text);
    // TA_CENTER contains the bit of TA_RIGHT, so the horizontal bits are compared as a whole
    // instead of tested one by one.
    const int left = horizontal == TA_CENTER ? x - width / 2 : horizontal == TA_RIGHT ? x - width : x;
    // y is the top or bottom edge of the text, while drawText wants its baseline.
    const int baseline = (align & TA_BOTTOM) != 0 ? y - fm.descent() : y + fm.ascent();
    dc.drawText(QPoint(left, baseline), text);
}

// --- Layout ---

void CGraphWnd::Rescale()
{
    for (int axis = 0; axis < 2; ++axis)
    {
        float min = 0;
        float max = 1;
        GetDataRange(min, max, axis);
        if (!(min <= max) || !std::isfinite(min) || !std::isfinite(max))
        {
            min = 0;
            max = 1;
        }
        // Zero always joins the range, which keeps the zero lines inside the plot: data from 3 to
        // 7 gives minimum 0 and range 7, data from -2 to 3 gives minimum -2, range 5 and scale
        // 0.2.
        m_minimum[axis] = std::min(min, 0.0f);
        const double range = double(std::max(max, 0.0f)) - m_minimum[axis];
        m_range[axis] = float(range);
        // A range beyond float (an overridden data range from -max to max) keeps the last scale.
        if (range != 0 && std::isfinite(m_range[axis]))
            m_scale[axis] = float(1 / range);
        m_valid = false;
    }
    UpdateBuffer();
    m_valid = false;
    update();
}

// Lays out again with the minimum, range and scale of the last Rescale: changed values, fonts or
// sides show up, but values beyond the old range need a Rescale.
void CGraphWnd::Refresh()
{
    m_valid = false;
    update();
}

void CGraphWnd::BuildTickMarks(QPainter& dc)
{
    const STextMetrics tm = STextMetrics::Of(dc);
    const int xChars = GetXLabelChars() * tm.aveCharWidth;
    const int line2 = 2 * (tm.height + tm.externalLeading);
    // The limits come from the whole area because the plot rectangle is known only after the
    // labels are. With 8 characters of 6 pixels a width of 480 allows 10 marks; the y axis allows
    // one mark per two text lines.
    m_maxTickCount[0] = xChars > 0 ? m_area.Width() / xChars : 0;
    m_maxTickCount[1] = line2 > 0 ? m_area.Height() / line2 : 0;
    // A side with labels but no ticks still gets its list, and an unused one is emptied, so no
    // marks of an earlier layout remain for the grid or the margins.
    const CSideSet used = GetTickSides().Flags() | GetLabelSides().Flags();
    static constexpr int kOrder[] = {SideTop, SideBottom, SideXZero, SideLeft, SideRight, SideYZero};
    for (int side : kOrder)
    {
        CTickMarkList& list = m_ticks[std::size_t(side)];
        if (!used.Has(side))
        {
            list.RemoveAll();
            continue;
        }
        const int axis = AxisOfSide(side);
        list.Build(m_minimum[axis], m_range[axis], GetMaxTickCount(axis), GetMinTickStep(axis));
    }
    // A second pass, so that a FormatSideLabels override finds the marks of all sides already
    // built.
    for (int side : kOrder)
        if (used.Has(side))
            FormatSideLabels(side, m_ticks[std::size_t(side)]);
}

// Shrinks the area by margins for ticks, labels and the bottom caption. It reads the label
// lengths, so BuildTickMarks has to run first; widths are estimated in average characters, not
// measured.
SRect CGraphWnd::CalcPlotRect(SRect area, QPainter& dc)
{
    const SRect r = AdjustAreaRect(area, dc);
    const STextMetrics tm = STextMetrics::Of(dc);
    const int line = tm.height + tm.internalLeading + tm.externalLeading;
    const int cw = tm.aveCharWidth;
    const int hw = cw / 2;
    const int hl = line / 2;
    auto len = [this](int side) { return m_ticks[std::size_t(side)].GetMaxLabelLength(); };
    const CSideSet t = GetTickSides();
    const CSideSet l = GetLabelSides();
    bool leftSettled = false;
    bool rightSettled = false;
    SRect p;

    p.left = r.left + hw;
    if (t.Any(0x21))
    {
        p.left += hw;
        if (l.Any(0x21))
        {
            // Longest label plus one character of gap: for 4 characters of width 6 this adds 30 to
            // the 3 + 3 pixels above, so the plot starts 36 pixels in.
            p.left += (len(SideLeft) + 1) * cw;
            leftSettled = true;
        }
    }
    p.right = r.right - hw;
    if (t.Any(0x02))
    {
        p.right -= hw;
        if (l.Any(0x02))
        {
            p.right -= (len(SideRight) + 1) * cw;
            rightSettled = true;
        }
    }
    p.bottom = r.bottom - hl;
    if (!GetBottomCaption(0).isEmpty())
        p.bottom -= line;
    if (t.Any(0x18))
    {
        p.bottom -= hl;
        if (l.Any(0x18))
        {
            p.bottom -= line;
            // The outermost x labels are centred on their ticks and can stick out by half their
            // width. Where y labels have already made room on that side, nothing is added.
            if (!leftSettled)
            {
                p.left += (len(SideBottom) / 2) * cw;
                leftSettled = true;
            }
            if (!rightSettled)
            {
                p.right -= (len(SideBottom) / 2) * cw;
                rightSettled = true;
            }
        }
    }
    p.top = r.top + hl;
    if (t.Any(0x04))
    {
        p.top += hl;
        if (l.Any(0x04))
        {
            p.top += line;
            // Reached with a side unsettled only when the sides below the plot carry no labels.
            if (!leftSettled)
                p.left += (len(SideTop) / 2) * cw;
            if (!rightSettled)
                p.right -= (len(SideTop) / 2) * cw;
        }
    }
    return p;
}

void CGraphWnd::MapToPixels()
{
    const float pl = float(m_plot.left);
    const float pw = float(m_plot.right - m_plot.left);
    const float pb = float(m_plot.bottom);
    const float ph = float(m_plot.bottom - m_plot.top);
    // With minimum -2, scale 0.2 and a plot 500 wide from pixel 40, the value 0 falls on 2 * 0.2 *
    // 500 + 40 = 240. Y subtracts from the bottom because pixel rows count downwards.
    auto X = [&](float v) { return (v - m_minimum[0]) * m_scale[0] * pw + pl; };
    auto Y = [&](float v) { return pb - (v - m_minimum[1]) * m_scale[1] * ph; };

    // Index 0 is the horizontal line at y = 0, index 1 the vertical line at x = 0, each spanning
    // the full range of its axis.
    m_zeroStart[0] = QPointF(X(m_minimum[0]), Y(0));
    m_zeroEnd[0] = QPointF(X(m_minimum[0] + m_range[0]), Y(0));
    m_zeroStart[1] = QPointF(X(0), Y(m_minimum[1]));
    m_zeroEnd[1] = QPointF(X(0), Y(m_minimum[1] + m_range[1]));
    for (int side = 0; side < SideCount; ++side)
        for (CTickMark& mark : m_ticks[std::size_t(side)])
            mark.position = AxisOfSide(side) == 0 ? X(mark.value) : Y(mark.value);

    const int series = std::max(0, GetSeriesCount());
    // resize keeps old entries, so a point whose value stops being finite stays where an earlier
    // layout put it; only new entries start as not placed.
    m_points.resize(std::size_t(series));
    m_placed.resize(std::size_t(series));
    for (int s = 0; s < series; ++s)
    {
        auto& points = m_points[std::size_t(s)];
        auto& placed = m_placed[std::size_t(s)];
        const int count = std::max(0, GetPointCount(s));
        points.resize(std::size_t(count), QPointF(0, 0));
        placed.resize(std::size_t(count), false);
        for (int i = 0; i < count; ++i)
        {
            const float x = float(GetValue(s, i, 0));
            const float y = float(GetValue(s, i, 1));
            if (!std::isfinite(x) || !std::isfinite(y))
                continue;
            points[std::size_t(i)] = QPointF(X(x), Y(y));
            placed[std::size_t(i)] = true;
        }
        // A point that never had a finite value would sit at the window's corner and pull the line there:
        // it takes the position of the nearest placed point before it, or else after it.
        int lastPlaced = -1;
        for (int i = 0; i < count; ++i)
        {
            // The flag of a filled-in point stays false, so its position is derived afresh at each
            // layout. If only the middle one of three points is placed, all three end up on it.
            if (placed[std::size_t(i)])
                lastPlaced = i;
            else if (lastPlaced >= 0)
                points[std::size_t(i)] = points[std::size_t(lastPlaced)];
        }
        const auto first = std::find(placed.begin(), placed.end(), true);
        if (first != placed.end())
            std::fill(points.begin(), points.begin() + (first - placed.begin()),
                      points[std::size_t(first - placed.begin())]);
    }
}

// Repeats the mapping of MapToPixels and has to change with it. It answers for the last layout
// made, and treats an axis other than 0 as y.
float CGraphWnd::ValueToPixel(float value, int axis) const
{
    const float pl = float(m_plot.left);
    const float pw = float(m_plot.right - m_plot.left);
    const float pb = float(m_plot.bottom);
    const float ph = float(m_plot.bottom - m_plot.top);
    if (axis == 0)
        return (value - m_minimum[0]) * m_scale[0] * pw + pl;
    return pb - (value - m_minimum[1]) * m_scale[1] * ph;
}

// The inverse of ValueToPixel: in a plot 500 wide from pixel 40 with minimum -2 and range 5, pixel
// 240 gives 200 / 500 * 5 - 2 = 0. A plot of no width or height gives the minimum instead of
// dividing by zero, and another axis returns the pixel itself.
float CGraphWnd::PixelToValue(int pixel, int axis) const
{
    if (axis == 0)
    {
        const float width = float(m_plot.right - m_plot.left);
        return width != 0 ? float(pixel - m_plot.left) / width * m_range[0] + m_minimum[0] : m_minimum[0];
    }
    if (axis == 1)
    {
        const float height = float(m_plot.bottom - m_plot.top);
        return height != 0 ? m_minimum[1] - float(pixel - m_plot.bottom) / height * m_range[1] : m_minimum[1];
    }
    return float(pixel);
}

// --- Drawing ---

void CGraphWnd::Draw(QPainter& dc)
{
    DrawGraph(dc, EOrder::AxesFirst);
}

void CGraphWnd::DrawGraph(QPainter& dc, EOrder order)
{
    dc.save();
    // Set before anything is measured: the metrics, the tick limits and the margins all read the
    // painter's font.
    dc.setFont(GraphFont(*GetFont(dc)));
    const STextMetrics tm = STextMetrics::Of(dc);
    QPen axisPen(ToQColor(GetAxisColour()), std::max(1, tm.height / 10));
    axisPen.setCapStyle(Qt::FlatCap);
    dc.setPen(axisPen);
    // The three steps keep this order: label lengths decide the plot rectangle, and the rectangle
    // decides the pixel positions.
    if (!m_valid)
    {
        BuildTickMarks(dc);
        m_plot = CalcPlotRect(m_area, dc);
        MapToPixels();
        m_valid = true;
    }
    DrawBackground(dc, m_area);
    dc.setBackgroundMode(Qt::TransparentMode);
    // What is drawn later lies on top: the grid and ticks over the axis lines, or the axis lines
    // over the grid.
    if (order == EOrder::AxesFirst)
    {
        DrawAxisLines(dc);
        DrawTickMarks(dc);
    }
    else
    {
        DrawTickMarks(dc);
        DrawAxisLines(dc);
    }
    DrawCaptions(dc);

    // The inner save limits the clip to DrawData, and IntersectClip keeps a clip the caller had
    // set on the painter.
    dc.save();
    dc.setClipRect(m_plot.ToQRect(), Qt::IntersectClip);
    DrawData(dc);
    dc.restore();
    DrawOverlay(dc);
    dc.restore();
}

void CGraphWnd::DrawInRect(QPainter& dc, const QRect& rect, int)
{
    // Ticks, plot and points depend on the area and the device's font, so the window's layout
    // cannot be used here, nor this one for the window afterwards. The scale stays that of the
    // last Rescale.
    m_valid = false;
    m_area = SRect::FromQRect(rect);
    DrawGraph(dc, EOrder::TicksFirst);
    m_area = SRect::FromQRect(QRect(QPoint(0, 0), size()));
    m_valid = false;
}

void CGraphWnd::Print(QPainter& dc, const mfcx::SPrintInfo* info)
{
    // Without print information the graph keeps the area it has.
    if (info != nullptr)
        m_area = SRect::FromQRect(info->drawRect);
    m_valid = false;
    Draw(dc);
    m_area = SRect::FromQRect(QRect(QPoint(0, 0), size()));
    m_valid = false;
}

void CGraphWnd::DrawAxisLines(QPainter& dc)
{
    const CSideSet lines = GetAxisLines();
    const SRect& p = m_plot;
    auto line = [&](QPointF a, QPointF b)
    { dc.drawLine(QPoint(Round(a.x()), Round(a.y())), QPoint(Round(b.x()), Round(b.y()))); };
    if (lines.Has(SideXZero))
        line(m_zeroStart[0], m_zeroEnd[0]);
    if (lines.Has(SideYZero))
        line(m_zeroStart[1], m_zeroEnd[1]);
    if (lines.Has(SideLeft))
        dc.drawLine(p.left, p.top, p.left, p.bottom);
    if (lines.Has(SideRight))
        dc.drawLine(p.right, p.bottom, p.right, p.top);
    if (lines.Has(SideTop))
        dc.drawLine(p.left, p.top, p.right, p.top);
    if (lines.Has(SideBottom))
        dc.drawLine(p.right, p.bottom, p.left, p.bottom);
}

void CGraphWnd::DrawTickMarks(QPainter& dc)
{
    const bool printing = IsPrinting(dc);
    const SRect& p = m_plot;
    if (ShowGrid(0, printing) || ShowGrid(1, printing))
    {
        dc.save();
        dc.setPen(QPen(ToQColor(GetGridColour()), 0, Qt::DotLine));
        // Grid lines follow the marks of the bottom and left sides, so they appear only if those
        // sides have ticks or labels. Pen width 0 is one pixel on any device.
        if (ShowGrid(0, printing))
            for (const CTickMark& mark : m_ticks[SideBottom])
                dc.drawLine(Round(mark.position), p.top, Round(mark.position), p.bottom);
        if (ShowGrid(1, printing))
            for (const CTickMark& mark : m_ticks[SideLeft])
                dc.drawLine(p.left, Round(mark.position), p.right, Round(mark.position));
        dc.restore();
    }
    const CSideSet t = GetTickSides();
    if (t.Flags() == 0)
        return;
    const CSideSet l = GetLabelSides();
    const struct
    {
        int side;
        int position;
    } sides[] = {{SideXZero, Round(m_zeroStart[0].y())},
                 {SideYZero, Round(m_zeroStart[1].x())},
                 {SideLeft, p.left},
                 {SideRight, p.right},
                 {SideTop, p.top},
                 {SideBottom, p.bottom}};
    // Labels are drawn along with the ticks, so a side in the label set alone shows none.
    for (const auto& s : sides)
        if (t.Has(s.side))
            DrawTickList(dc, s.position, s.side, l.Has(s.side));
}

void CGraphWnd::DrawTickList(QPainter& dc, int position, int side, bool labels)
{
    const STextMetrics tm = STextMetrics::Of(dc);
    const QFontMetrics fm(dc.font(), dc.device());
    const bool yAxis = AxisOfSide(side) == 1;
    const int len = yAxis ? tm.aveCharWidth : tm.height + tm.externalLeading;
    // The tick straddles its line and the label starts a full tick length away: with the line at
    // 100 and a length of 15, the tick runs from 93 to 108 and a label below it has its top at
    // 115.
    const int a = position - len / 2;
    const int b = a + len;
    // The leftmost pixel the next x label may use. It moves right with each label drawn, which
    // relies on the marks being in ascending order.
    int limit = m_area.left;
    for (const CTickMark& mark : m_ticks[std::size_t(side)])
    {
        const int p = Round(mark.position);
        if (yAxis)
        {
            dc.drawLine(a, p, b, p);
            if (labels)
            {
                // Vertically centred on the tick: the text's top half a text height above it.
                if (side == SideRight)
                    TextOut(dc, position + len, p - tm.height / 2, TA_LEFT | TA_TOP, mark.label);
                else
                    TextOut(dc, position - len, p - tm.height / 2, TA_RIGHT | TA_TOP, mark.label);
            }
            continue;
        }
        dc.drawLine(p, a, p, b);
        if (!labels)
            continue;
        const int y = side == SideTop ? position - len : position + len;
        const UINT align = side == SideTop ? (TA_BOTTOM | TA_LEFT) : (TA_TOP | TA_LEFT);
        const int w = fm.horizontalAdvance(mark.label);
        const int x = p - w / 2;
        int start = x;
        int end = x + w;
        // A label too far left is tried at pixel 0, which passes the test below only while the
        // limit is not above 0. With limit 0, width 20 and the tick at 5, it moves from -5 to 0; a
        // later label that would overlap its neighbour is dropped.
        if (x < limit)
        {
            start = 0;
            end = limit + w;
        }
        // Slides the last label back inside: with the right edge at 400, a label 30 wide on a tick
        // at 395 starts at 370 instead of 380, unless the label before it reaches that far.
        if (end > m_area.right)
        {
            start = m_area.right - w;
            end = m_area.right;
        }
        if (start < limit)
            continue;
        TextOut(dc, start, y, align, mark.label);
        limit = end + tm.aveCharWidth;
    }
}

void CGraphWnd::DrawCaptions(QPainter& dc)
{
    const STextMetrics tm = STextMetrics::Of(dc);
    const QFontMetrics fm(dc.font(), dc.device());
    const SRect& p = m_plot;
    const QString bottom = GetBottomCaption(0);
    if (!bottom.isEmpty())
        TextOut(dc, p.left + (p.right - p.left) / 2, m_area.bottom - tm.externalLeading - tm.height,
                TA_CENTER | TA_TOP, bottom);
    // The top caption lies inside the plot and is drawn before the data, which may cover it.
    const QString top = GetTopCaption();
    if (top.isEmpty())
        return;
    const int w = fm.horizontalAdvance(top);
    const UINT align = GetTopCaptionAlign();
    int x = 0;
    int end = 0;
    switch (align & 6)
    {
    case TA_RIGHT:
        x = p.right - (GetTickSides().Has(SideRight) ? tm.aveCharWidth : 0);
        end = x;
        break;
    case TA_CENTER:
        x = p.left + (p.right - p.left) / 2;
        end = x + w / 2;
        break;
    default:
        // Ticks on the left edge reach half a character into the plot; starting a whole one in
        // keeps the text off them.
        x = p.left + (GetTickSides().Has(SideLeft) ? tm.aveCharWidth : 0);
        end = x + w;
        break;
    }
    // A caption that would reach the plot's right edge is left out, not cut: centred in a plot
    // from 0 to 180, a text 200 wide ends at 190 and is not drawn.
    if (end < p.right)
        TextOut(dc, x, p.top + (tm.height + tm.externalLeading) / 2, align, top);
}

void CGraphWnd::DrawData(QPainter& dc)
{
    const bool printing = IsPrinting(dc);
    const QSize size = GetMarkerSize(printing);
    CPointMarker marker;
    if (!marker.Create(dc, size.width(), size.height()))
        return;
    // Uses the arrays of the last layout instead of asking for the counts again, so the loop
    // cannot run past the mapped points.
    for (std::size_t s = 0; s < m_points.size(); ++s)
    {
        marker.SetShape(GetSeriesColour(int(s)), GetMarkerShape(printing, int(s)));
        for (const QPointF& point : m_points[s])
            marker.Draw(QPoint(Round(point.x()), Round(point.y())));
    }
}

// --- Off-screen picture ---

bool CGraphWnd::UpdateBuffer()
{
    // Sets the area even if the size is unchanged, and reports whether there is a picture to draw
    // on; a window without width or height has none.
    m_area = SRect::FromQRect(QRect(QPoint(0, 0), size()));
    if (m_buffer.size() != size())
    {
        m_buffer = size().isEmpty() ? QImage() : QImage(size(), QImage::Format_RGB32);
        // The picture's fonts are sized for the window's screen.
        if (!m_buffer.isNull())
        {
            // QImage stores its resolution in dots per metre: 96 dpi becomes 3780.
            m_buffer.setDotsPerMeterX(Round(logicalDpiX() / 0.0254));
            m_buffer.setDotsPerMeterY(Round(logicalDpiY() / 0.0254));
            m_buffer.fill(Qt::white);
        }
        m_valid = false;
    }
    return !m_buffer.isNull();
}

void CGraphWnd::paintEvent(QPaintEvent*)
{
    QPainter window(this);
    // UpdateBuffer goes first because a change of size replaces the picture and clears m_valid.
    if (UpdateBuffer() && !m_valid)
    {
        // The block ends this painter before the picture is copied to the window.
        QPainter buffer(&m_buffer);
        Draw(buffer);
    }
    if (!m_buffer.isNull())
        window.drawImage(QPoint(0, 0), m_buffer);
    DrawOnPaint(window);
}

void CGraphWnd::changeEvent(QEvent* event)
{
    mfcx::CXWnd::changeEvent(event);
    // The picture follows the colours the window inherits.
    if (event->type() == QEvent::PaletteChange)
    {
        m_valid = false;
        update();
    }
}

void CGraphWnd::resizeEvent(QResizeEvent* event)
{
    mfcx::CXWnd::resizeEvent(event);
    // Makes the area and the picture fit the new size at once; the drawing waits for the paint
    // event.
    UpdateBuffer();
}

void CGraphWnd::OnEditCopy()
{
    if (m_buffer.isNull())
        return;
    // Takes the picture as last painted, so a Refresh still waiting for its paint event is not in
    // it.
    QImage copy = m_buffer.copy(0, 0, m_area.Width(), m_area.Height());
    if (copy.isNull())
        return;
    {
        // The painter has to end before the image is handed to the clipboard.
        QPainter dc(&copy);
        DrawOnCopy(dc, copy.width(), copy.height());
    }
    winx::CClipboard clipboard;
    clipboard.SetBitmap(copy);
}
} // namespace graph
