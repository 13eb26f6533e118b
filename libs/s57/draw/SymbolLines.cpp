// Line styles along pixel polylines and area patterns tiled over pixel areas.
#include "s57/draw/DashedStroke.h"
#include "s57/draw/DrawContext.h"
#include "s57/draw/OddEvenRows.h"
#include "s57/draw/PatternArea.h"
#include "s57/draw/SymbolDraw.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace s57
{
namespace
{
QPointF ToQ(const geo::SPixelF& p)
{
    return {p.x, p.y};
}

struct SSegment
{
    QPointF a;
    QPointF b;
    double dx;
    double dy;
    double length;
};

SSegment SegmentAt(const geo::SPixelF* points, int i)
{
    SSegment segment{ToQ(points[i]), ToQ(points[i + 1]), 0, 0, 0};
    segment.dx = segment.b.x() - segment.a.x();
    segment.dy = segment.b.y() - segment.a.y();
    segment.length = std::hypot(segment.dx, segment.dy);
    return segment;
}

// How far outside the drawable area a style's symbols may still reach into it.
double SymbolReach(const CSymbol::SBox& box, int length, double scale)
{
    return std::max({std::abs(box.left), std::abs(box.right), std::abs(box.top), std::abs(box.bottom), length}) *
               scale +
           2;
}

// The part of the segment a + t·(b − a), t in [0, 1], that lies in the rectangle: false when none.
bool ClipSegment(const QPointF& a, const QPointF& b, const QRectF& r, double& t0, double& t1)
{
    t0 = 0;
    t1 = 1;
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - r.left(), r.right() - a.x(), a.y() - r.top(), r.bottom() - a.y()};
    for (int i = 0; i < 4; ++i)
    {
        if (p[i] == 0)
        {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
    }
    return t0 <= t1;
}

// A pattern whose symbols take little of their cell draws only the symbols that lie wholly inside the area.
bool IsSparse(const geo::RECT& extent, long long width, long long rowStep)
{
    const long long ew = (long long)extent.right - extent.left + 1;
    const long long eh = (long long)extent.bottom - extent.top + 1;
    return ew < 2 * (width - ew) && eh < 2 * (rowStep - eh);
}

// Where drawing can show: the device, or the painter's clip when one is set.
QRectF DrawableRect(const QPainter& painter)
{
    QRectF r;
    if (const QPaintDevice* device = painter.device())
        r = QRectF(0, 0, device->width(), device->height());
    if (painter.hasClipping())
        r = r.isEmpty() ? painter.clipBoundingRect() : r.intersected(painter.clipBoundingRect());
    return painter.transform().inverted().mapRect(r);
}

// Qt wants an even number of positive dash lengths.
QVector<qreal> DashPattern(const std::vector<float>& dashes, float factor)
{
    QVector<qreal> pattern;
    pattern.reserve(qsizetype(dashes.size() + 1));
    for (const float d : dashes)
        pattern.push_back(std::max(qreal(d) * factor, qreal(1e-3)));
    if (pattern.size() % 2 != 0)
        pattern.push_back(1e-3);
    return pattern;
}
} // namespace

bool CSymbol::DrawAlongPolylines(CDrawContext& dc, const vc::CPixelPolylines& polylines, double resolution) const
{
    CDrawState state(0, resolution);
    bool drawn = false;
    std::size_t first = 0;
    for (const std::int32_t count : polylines.counts)
    {
        if (count < 0 || first + std::size_t(count) > polylines.points.size())
            break;
        if (count >= 2)
        {
            if (m_isDashPattern)
                DrawDashed(dc, state, polylines.points.data() + first, count);
            else
                DrawRepeated(dc, state, polylines.points.data() + first, count);
            drawn = true;
        }
        first += std::size_t(count);
    }
    return drawn;
}

void CSymbol::DrawDashed(CDrawContext& dc, CDrawState& state, const geo::SPixelF* points, int count) const
{
    QPainter& painter = dc.Painter();
    const double s = state.GetScale();
    if (!m_dashes.empty())
    {
        const double w = m_penWidth * s;
        QPen pen(dc.GetQColor(255, m_colour), w);
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
        pen.setMiterLimit(3);
        pen.setDashPattern(DashPattern(m_dashes, w < 1 ? float(w) : 1.0f));
        pen.setDashOffset(-m_dashOffset);
        QPolygonF line(count);
        for (int i = 0; i < count; ++i)
            line[i] = ToQ(points[i]);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(line);
    }
    if (m_commands.empty())
        return;
    // The called symbols and texts, repeat after repeat; each on the segment where its distance falls.
    // Repeats closer than half a pixel are drawn half a pixel apart.
    const double repeat = m_length > 0 ? std::max(m_length * s, 0.5) : 0.0;
    const QRectF visible = DrawableRect(painter);
    const double margin = SymbolReach(m_box, m_length, s);
    const QRectF near = visible.adjusted(-margin, -margin, margin, margin);
    state.pen.setCapStyle(m_colourCount < 2 ? Qt::SquareCap : Qt::FlatCap);
    state.pen.setJoinStyle(Qt::MiterJoin);
    state.pen.setMiterLimit(3);
    double travelled = 0;   // along the part to the start of the current segment
    double repeatStart = 0; // along the part to the start of the current repeat
    std::size_t next = 0;
    for (int i = 0; i + 1 < count; ++i)
    {
        const auto [a, b, dx, dy, t] = SegmentAt(points, i);
        if (!(t > 0) || !std::isfinite(t))
            continue;
        double t0 = 0;
        double t1 = 0;
        double shownFrom = t + 2 * margin; // nothing of the segment shows unless the clip says so
        double shownTo = -2 * margin;
        if (ClipSegment(a, b, near, t0, t1))
        {
            shownFrom = t0 * t;
            shownTo = t1 * t;
        }
        const double ux = dx / t;
        const double uy = dy / t;
        state.Set(std::atan2(dy, dx) * 180.0 / std::numbers::pi, state.GetResolution());
        for (;;)
        {
            // Whole repeats before the part that shows are stepped over.
            if (next == 0 && repeat > 0)
            {
                const double gap = shownFrom - margin - (repeatStart - travelled) - repeat;
                if (gap > 0)
                    repeatStart += std::ceil(gap / repeat) * repeat;
            }
            const SCommand& command = m_commands[next];
            const int at = command.b;
            const double x = at >= 0 && std::size_t(at) < m_points.size() ? m_points[std::size_t(at)].x * s : 0.0;
            const double d = repeatStart + x - travelled;
            if (d > t)
                break;
            if (d >= shownFrom - margin && d <= shownTo + margin)
            {
                // The repeat's start put on this segment's line.
                const double along = repeatStart - travelled;
                state.SetTranslation({float(a.x() + ux * along), float(a.y() + uy * along)});
                state.Transform(m_points);
                ExecuteCommand(dc, state, command);
            }
            if (++next == m_commands.size())
            {
                next = 0;
                const double previous = repeatStart;
                repeatStart += repeat;
                // No repeat, or one too small to move so far along the line: nothing more to lay.
                if (!(repeatStart > previous))
                    return;
            }
        }
        travelled += t;
    }
}

void CSymbol::SetJoinPen(CDrawContext& dc, CDrawState& state) const
{
    state.pen = QPen(dc.GetQColor(255, m_colour), m_penWidth * state.GetScale());
    state.pen.setCapStyle(Qt::FlatCap);
    state.pen.setJoinStyle(Qt::MiterJoin);
    state.pen.setMiterLimit(3);
    state.pen.setDashPattern({12, 6});
    state.pen.setDashOffset(-3);
}

void CSymbol::DrawRepeated(CDrawContext& dc, CDrawState& state, const geo::SPixelF* points, int count) const
{
    QPainter& painter = dc.Painter();
    const double m = m_length * state.GetScale();
    const QRectF visible = DrawableRect(painter);
    const double margin = SymbolReach(m_box, m_length, state.GetScale());
    const QRectF near = visible.adjusted(-margin, -margin, margin, margin);
    // The join line gains up to two points per segment: a reserved vector, not a list that checks for
    // sharing on every append.
    std::vector<QPointF> running;
    if (m_joinLines)
        running.reserve(std::size_t(std::max(count, 0)) * 2);
    const auto drawRunning = [&]
    {
        if (running.size() >= 2)
        {
            CDrawState join(0, state.GetResolution());
            SetJoinPen(dc, join);
            painter.setPen(join.pen);
            painter.setBrush(Qt::NoBrush);
            if (!FillDashedPolyline(painter, join.pen, running.data(), int(running.size())))
                painter.drawPolyline(running.data(), int(running.size()));
        }
        running.clear();
    };
    // Most appends repeat the last point exactly (a segment's start is the previous one's end): that
    // is told apart before the painter's fuzzy point compare, which would say the same.
    const auto append = [&](const QPointF& p)
    {
        if (running.empty())
        {
            running.push_back(p);
            return;
        }
        const QPointF& last = running.back();
        if ((last.x() != p.x() || last.y() != p.y()) && last != p)
            running.push_back(p);
    };
    for (int i = 0; i + 1 < count; ++i)
    {
        const auto [a, b, dx, dy, t] = SegmentAt(points, i);
        if (!std::isfinite(t))
            continue;
        // Symbols shorter than half a pixel, or a segment shorter than one symbol, join only.
        if (!(m >= 0.5) || !(t + 0.1 >= m))
        {
            if (m_joinLines)
            {
                append(a);
                append(b);
            }
            continue;
        }
        const double k = std::floor((t + 0.1) / m);
        const double lead = (t - k * m) / 2;
        const double ux = dx / t;
        const double uy = dy / t;
        if (m_joinLines)
        {
            append(a);
            append(QPointF(a.x() + ux * lead, a.y() + uy * lead));
            drawRunning();
            const double end = lead + k * m;
            append(QPointF(a.x() + ux * end, a.y() + uy * end));
            append(b);
        }
        // Only the symbols near the drawable area are drawn.
        double t0 = 0;
        double t1 = 0;
        if (!ClipSegment(a, b, near, t0, t1))
            continue;
        const double firstIndex = std::max(0.0, std::floor((t0 * t - lead) / m) - 1);
        const double lastIndex = std::min(k - 1, std::ceil((t1 * t - lead) / m) + 1);
        state.Set(std::atan2(dy, dx) * 180.0 / std::numbers::pi, state.GetResolution());
        // Counted from the first, so that far along a line a step is never lost to rounding.
        const double shown = lastIndex - firstIndex;
        for (double n = 0; n <= shown; ++n)
        {
            const double along = lead + (firstIndex + n) * m;
            state.SetTranslation({float(a.x() + ux * along), float(a.y() + uy * along)});
            Draw(dc, state);
        }
    }
    drawRunning();
}

void CSymbol::GetPatternPhase(geo::SPixelF& phase, double resolution, const geo::SPixelF& offset) const
{
    const double s = resolution * kSymbolInchesPer100thMm;
    if (!(s > 0))
        return;
    const auto move = [s](float& value, double period, double pixels)
    {
        if (!(period > 0))
            return;
        double r = std::fmod(value + pixels / s, period);
        if (r < 0)
            r += period;
        value = float(r);
    };
    move(phase.x, double(m_spacing) + std::max(m_box.right, 0) - std::min(m_box.left, 0), offset.x);
    move(phase.y, double(m_spacing) + std::max(m_box.bottom, 0) - std::min(m_box.top, 0), offset.y);
}

geo::SIZE CSymbol::GetPatternCell(const CDrawState& state) const
{
    const double s = state.GetScale();
    const auto w = std::int32_t(std::lround(s * (double(m_spacing) + std::max(m_box.right, 0) - std::min(m_box.left, 0))));
    const auto h = std::int32_t(std::lround(s * (double(m_spacing) + std::max(m_box.bottom, 0) - std::min(m_box.top, 0))));
    return {w, m_staggered ? 2 * h : h};
}

bool CSymbol::FillPattern(CDrawContext& dc, const vc::CPixelPolygons& area, const geo::POINT& phase, double resolution,
                          const geo::POINT& centre) const
{
    if (area.points.empty())
        return false;
    // An area narrower or lower than a symbol of a sparse pattern holds none: it is left before its path
    // is built, as most areas of a detailed chart are.
    {
        const CDrawContext::SPatternGeometry* geometry = dc.FindPatternGeometry(this, resolution);
        if (!geometry)
            geometry = &dc.KeepPatternGeometry(
                this, resolution,
                {GetExtent({0, 0}, 0, resolution), GetPatternCell(CDrawState(0, resolution))});
        const geo::RECT e = geometry->extent;
        const geo::SIZE cell = geometry->cell;
        const std::int32_t rowStep = m_staggered ? cell.cy / 2 : cell.cy;
        if (cell.cx <= 0 || rowStep <= 0)
            return true;
        if (IsSparse(e, cell.cx, rowStep))
        {
            const auto [xMin, xMax] = std::minmax_element(area.points.begin(), area.points.end(),
                                                          [](const auto& a, const auto& b) { return a.x < b.x; });
            const auto [yMin, yMax] = std::minmax_element(area.points.begin(), area.points.end(),
                                                          [](const auto& a, const auto& b) { return a.y < b.y; });
            if ((long long)e.right - e.left > (long long)xMax->x - xMin->x ||
                (long long)e.bottom - e.top > (long long)yMax->y - yMin->y)
                return true;
        }
    }
    CPatternArea rings(area);
    return TilePattern(dc, rings, phase, resolution, centre);
}

bool CSymbol::FillPattern(CDrawContext& dc, const geo::POINT* points, int count, const geo::POINT& phase,
                          double resolution, const geo::POINT& centre) const
{
    if (!points || count < 3)
        return false;
    QPolygonF ring(count);
    for (int i = 0; i < count; ++i)
        ring[i] = QPointF(points[i].x, points[i].y);
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    path.addPolygon(ring);
    path.closeSubpath();
    CPatternArea given(path);
    return TilePattern(dc, given, phase, resolution, centre);
}

bool CSymbol::TilePattern(CDrawContext& dc, CPatternArea& area, const geo::POINT& phase, double resolution,
                          const geo::POINT& centre) const
{
    QPainter& painter = dc.Painter();
    const QRectF bounds = area.Bounds().intersected(DrawableRect(painter));
    if (bounds.isEmpty())
        return true;
    CDrawState state(0, resolution);
    const double s = state.GetScale();
    const geo::RECT e = GetExtent({0, 0}, 0, resolution);
    const geo::SIZE cell = GetPatternCell(state);
    const std::int32_t width = cell.cx;
    const std::int32_t rowStep = m_staggered ? cell.cy / 2 : cell.cy;
    if (width <= 0 || rowStep <= 0)
        return true;
    // Setting a clip path costs a device-high clip buffer, so it is set only once a symbol is to be drawn:
    // a small area often holds no whole symbol of a sparse pattern.
    bool clipped = false;
    const auto clip = [&] {
        if (clipped)
            return;
        painter.save();
        painter.setClipPath(area.Path(), Qt::IntersectClip);
        clipped = true;
    };
    const long long gx = centre.x - std::lround(s * phase.x);
    const long long gy = centre.y - std::lround(s * phase.y);
    const auto left = (long long)std::floor(bounds.left());
    const auto top = (long long)std::floor(bounds.top());
    const double right = bounds.right();
    const double bottom = bounds.bottom();
    const auto floorDiv = [](long long a, long long b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    const long long firstColumn = floorDiv(left - gx, width);
    const long long firstRow = floorDiv(top - gy, rowStep);
    const long long startX = gx + firstColumn * width;
    const long long ew = (long long)e.right - e.left + 1;
    const long long eh = (long long)e.bottom - e.top + 1;
    const bool sparse = IsSparse(e, width, rowStep);
    // Every pivot is a whole pixel, so on an image without a transform the symbol is drawn once into a
    // tile and the tile copied to each pivot: the same pixels for a fraction of the stroking.
    const QImage* tile = nullptr;
    constexpr int kPad = 4;
    const QPaintEngine* engine = painter.paintEngine();
    if (engine && engine->type() == QPaintEngine::Raster && painter.transform().type() == QTransform::TxNone &&
        painter.compositionMode() == QPainter::CompositionMode_SourceOver && ew + 2 * kPad <= 4096 &&
        eh + 2 * kPad <= 4096)
    {
        const int hints = int(painter.renderHints());
        tile = dc.FindPatternTile(this, resolution, hints);
        if (!tile)
        {
            QImage image(int(ew) + 2 * kPad, int(eh) + 2 * kPad, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            {
                QPainter tilePainter(&image);
                tilePainter.setRenderHints(painter.renderHints());
                CDrawContext tileDc(tilePainter, dc);
                CDrawState tileState(0, resolution, {float(kPad - e.left), float(kPad - e.top)});
                Draw(tileDc, tileState);
            }
            tile = &dc.KeepPatternTile(this, resolution, hints, std::move(image));
        }
    }
    // A symbol of a sparse pattern is drawn only where its four corners are inside: asked of the path a
    // row of corners at a time, as a long coastline would otherwise be walked once per corner.
    COddEvenRows rows;
    const bool byRows = sparse && area.AssignRows(rows);
    std::vector<char> topInside;
    for (long long row = firstRow;; ++row)
    {
        const double pivotY = double(gy + row * rowStep - e.top);
        if (!(pivotY < bottom + cell.cy - e.bottom))
            break;
        // The corners of the row's top line, then those of its bottom line.
        topInside.clear();
        if (byRows)
            rows.SetRow(pivotY + e.top);
        long long x = startX;
        // Staggered rows alternate by their place in the shared grid, so neighbouring areas agree.
        if (m_staggered && row % 2 == 0)
        {
            x -= width / 2;
            if (x < left - width)
                x += width;
        }
        if (byRows)
        {
            for (long long column = x;; column += width)
            {
                const double pivotX = double(column - e.left);
                if (!(pivotX < right + width - e.right))
                    break;
                topInside.push_back(char(rows.Contains(pivotX + e.left) && rows.Contains(pivotX + e.right)));
            }
            rows.SetRow(pivotY + e.bottom);
        }
        for (std::size_t column = 0;; x += width, ++column)
        {
            const double pivotX = double(x - e.left);
            if (!(pivotX < right + width - e.right))
                break;
            if (byRows)
            {
                if (!topInside[column] || !rows.Contains(pivotX + e.right) || !rows.Contains(pivotX + e.left))
                    continue;
            }
            else if (sparse)
            {
                const double x0 = pivotX + e.left;
                const double y0 = pivotY + e.top;
                const double x1 = pivotX + e.right;
                const double y1 = pivotY + e.bottom;
                const QPainterPath& path = area.Path();
                if (!path.contains(QPointF(x0, y0)) || !path.contains(QPointF(x1, y0)) ||
                    !path.contains(QPointF(x1, y1)) || !path.contains(QPointF(x0, y1)))
                    continue;
            }
            clip();
            if (tile)
                painter.drawImage(QPoint(int(pivotX) + e.left - kPad, int(pivotY) + e.top - kPad), *tile);
            else
            {
                state.SetTranslation({float(pivotX), float(pivotY)});
                Draw(dc, state);
            }
        }
    }
    if (clipped)
        painter.restore();
    return true;
}
} // namespace s57
