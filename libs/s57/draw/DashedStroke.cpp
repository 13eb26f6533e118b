// The painter's wide dashed stroke builds the outline of every dash and rasterises it as one path;
// along a long line of short segments that is most of a complex line's drawing. The same dashes,
// segment rectangles and mitred joins are filled here as small polygons, each pixel by its centre.
#include "s57/draw/DashedStroke.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace s57
{
namespace
{
struct SPoint
{
    double x;
    double y;
};

// The smallest whole number not below v, for |v| well inside the int range (a library call otherwise).
int Ceil(double v)
{
    const int i = int(v);
    return i + (v > i);
}

// Polygons of a few points filled by the non-zero rule, each pixel whose centre lies inside.
class CFiller
{
public:
    CFiller(QImage& image, std::uint32_t colour)
        : m_bits(const_cast<uchar*>(image.constBits())), m_stride(image.bytesPerLine()), m_width(image.width()),
          m_height(image.height()), m_colour(colour)
    {
    }

    void Fill(const SPoint* p, int n)
    {
        // Each edge once: where it starts, how x moves per row, which rows it crosses.
        struct SEdge
        {
            double x;     // at the first row's centre
            double slope; // x per row
            int first;
            int last; // one past
            int winding;
        };
        std::array<SEdge, 8> edges;
        int count = 0;
        int top = m_height;
        int bottom = 0;
        for (int i = 0; i < n && count < int(edges.size()); ++i)
        {
            const SPoint& a = p[i];
            const SPoint& b = p[i + 1 == n ? 0 : i + 1];
            if (a.y == b.y)
                continue;
            const bool down = b.y > a.y;
            const SPoint& upper = down ? a : b;
            const SPoint& lower = down ? b : a;
            // Rows whose centre y + 0.5 lies in [upper.y, lower.y).
            const int first = std::max(0, Ceil(upper.y - 0.5));
            const int last = std::min(m_height, Ceil(lower.y - 0.5));
            if (first >= last)
                continue;
            const double slope = (lower.x - upper.x) / (lower.y - upper.y);
            edges[std::size_t(count++)] = {upper.x + (first + 0.5 - upper.y) * slope, slope, first, last, down ? 1 : -1};
            top = std::min(top, first);
            bottom = std::max(bottom, last);
        }
        for (int y = top; y < bottom; ++y)
        {
            struct SCrossing
            {
                double x;
                int winding;
            };
            std::array<SCrossing, 8> crossings;
            int k = 0;
            for (int i = 0; i < count; ++i)
            {
                const SEdge& e = edges[std::size_t(i)];
                if (y < e.first || y >= e.last)
                    continue;
                SCrossing c{e.x + (y - e.first) * e.slope, e.winding};
                int j = k++;
                for (; j > 0 && c.x < crossings[std::size_t(j - 1)].x; --j)
                    crossings[std::size_t(j)] = crossings[std::size_t(j - 1)];
                crossings[std::size_t(j)] = c;
            }
            auto* row = reinterpret_cast<std::uint32_t*>(m_bits + y * m_stride);
            int winding = 0;
            for (int i = 0; i + 1 < k; ++i)
            {
                winding += crossings[std::size_t(i)].winding;
                if (winding == 0)
                    continue;
                const int x0 = std::max(Ceil(crossings[std::size_t(i)].x - 0.5), 0);
                const int x1 = std::min(Ceil(crossings[std::size_t(i + 1)].x - 0.5), m_width);
                if (x0 < x1)
                    std::fill(row + x0, row + x1, m_colour);
            }
        }
    }

private:
    uchar* m_bits;
    qsizetype m_stride;
    int m_width;
    int m_height;
    std::uint32_t m_colour;
};

// One dash: its rectangles, and at each turn the join on the outer side, as the painter's stroker
// makes them (a miter longer than width × limit is cut square to both lines at that length).
void FillDash(CFiller& filler, const std::vector<SPoint>& dash, double width, double miterLimit)
{
    std::vector<SPoint> points;
    points.reserve(dash.size());
    for (const SPoint& p : dash)
        if (points.empty() || p.x != points.back().x || p.y != points.back().y)
            points.push_back(p);
    if (points.size() < 2)
        return;
    const double half = width / 2;
    const double limit = width * miterLimit;
    SPoint previousNormal{0, 0};
    SPoint previousUnit{0, 0};
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
    {
        const SPoint& a = points[i];
        const SPoint& b = points[i + 1];
        const double dx = b.x - a.x;
        const double dy = b.y - a.y;
        const double length = std::sqrt(dx * dx + dy * dy);
        const SPoint unit{dx / length, dy / length};
        const SPoint normal{unit.y * half, -unit.x * half};
        const SPoint rectangle[4] = {{a.x + normal.x, a.y + normal.y},
                                     {b.x + normal.x, b.y + normal.y},
                                     {b.x - normal.x, b.y - normal.y},
                                     {a.x - normal.x, a.y - normal.y}};
        filler.Fill(rectangle, 4);
        if (i > 0)
        {
            const SPoint& focal = a;
            const SPoint& before = points[i - 1];
            for (const bool forward : {true, false})
            {
                // The offset line into the turn p1 → p2 and the one out of it q1 → q2, on this side as
                // the outline runs along it: forward on one side, backward on the other.
                const SPoint& inN = forward ? previousNormal : normal;
                const SPoint& outN = forward ? normal : previousNormal;
                const SPoint& inFrom = forward ? before : b;
                const SPoint& outTo = forward ? b : before;
                const double sign = forward ? 1 : -1;
                const SPoint inUnit{sign * (forward ? previousUnit : unit).x, sign * (forward ? previousUnit : unit).y};
                const SPoint outUnit{sign * (forward ? unit : previousUnit).x, sign * (forward ? unit : previousUnit).y};
                const SPoint p1{inFrom.x + sign * inN.x, inFrom.y + sign * inN.y};
                const SPoint p2{focal.x + sign * inN.x, focal.y + sign * inN.y};
                const SPoint q1{focal.x + sign * outN.x, focal.y + sign * outN.y};
                const SPoint q2{outTo.x + sign * outN.x, outTo.y + sign * outN.y};
                if (p2.x == q1.x && p2.y == q1.y)
                    continue;
                const double ax = p2.x - p1.x;
                const double ay = p2.y - p1.y;
                const double bx = q1.x - q2.x;
                const double by = q1.y - q2.y;
                const double cx = p1.x - q1.x;
                const double cy = p1.y - q1.y;
                const double denominator = ay * bx - ax * by;
                bool parallel = denominator == 0 || !std::isfinite(denominator);
                bool bounded = false;
                SPoint crossing{0, 0};
                if (!parallel)
                {
                    const double na = (by * cx - bx * cy) / denominator;
                    const double nb = (ax * cy - ay * cx) / denominator;
                    crossing = {p1.x + ax * na, p1.y + ay * na};
                    bounded = na >= 0 && na <= 1 && nb >= 0 && nb <= 1;
                }
                // The inner side of the turn: the rectangles cover it.
                const double sx = q1.x - p2.x;
                const double sy = q1.y - p2.y;
                const bool outer = sx * ax + sy * ay >= 0 && sx * ay - sy * ax <= 0;
                if (bounded || !outer)
                    continue;
                if (parallel || (crossing.x - p2.x) * (crossing.x - p2.x) + (crossing.y - p2.y) * (crossing.y - p2.y) > limit * limit)
                {
                    const SPoint cut[5] = {focal,
                                           p2,
                                           {p2.x + inUnit.x * limit, p2.y + inUnit.y * limit},
                                           {q1.x - outUnit.x * limit, q1.y - outUnit.y * limit},
                                           q1};
                    filler.Fill(cut, 5);
                }
                else
                {
                    const SPoint miter[4] = {focal, p2, crossing, q1};
                    filler.Fill(miter, 4);
                }
            }
        }
        previousNormal = normal;
        previousUnit = unit;
    }
}

bool Handled(const QPainter& painter, const QPen& pen)
{
    const QPaintEngine* engine = painter.paintEngine();
    const QPaintDevice* device = painter.device();
    if (!engine || engine->type() != QPaintEngine::Raster || !device || device->devType() != QInternal::Image)
        return false;
    const QImage::Format format = static_cast<const QImage*>(device)->format();
    if (format != QImage::Format_ARGB32_Premultiplied && format != QImage::Format_RGB32)
        return false;
    if (painter.deviceTransform().type() != QTransform::TxNone || painter.testRenderHint(QPainter::Antialiasing) ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver || painter.opacity() != 1.0 ||
        painter.hasClipping())
        return false;
    // Pens of a pixel or less are drawn by the painter's thin-line stepper, with other dashes.
    return pen.style() == Qt::CustomDashLine && pen.capStyle() == Qt::FlatCap && pen.joinStyle() == Qt::MiterJoin &&
           !pen.isCosmetic() && pen.widthF() > 1 && pen.widthF() < 1000 && pen.brush().style() == Qt::SolidPattern &&
           pen.color().alpha() == 255 && std::isfinite(pen.miterLimit()) && pen.miterLimit() >= 0 &&
           std::isfinite(pen.dashOffset());
}
} // namespace

bool FillDashedPolyline(QPainter& painter, const QPen& pen, const QPointF* points, int count)
{
    if (!Handled(painter, pen) || count < 2)
        return false;
    const double width = pen.widthF();
    const QList<qreal> pattern = pen.dashPattern();
    const int dashCount = std::min(int(pattern.size()), 32) & -2;
    if (dashCount < 2)
        return false;
    std::array<double, 32> dashes{};
    double sum = 0;
    for (int i = 0; i < dashCount; ++i)
    {
        if (!std::isfinite(pattern[i]))
            return false;
        dashes[std::size_t(i)] = std::max(pattern[i], 0.0) * width;
        sum += dashes[std::size_t(i)];
    }
    QImage& image = *static_cast<QImage*>(painter.device());
    // Lines far off the image, segments of no length and dashes so short that the painter draws them
    // as a faint solid line are left to the painter.
    double left = points[0].x();
    double right = left;
    double top = points[0].y();
    double bottom = top;
    for (int i = 0; i < count; ++i)
    {
        const double x = points[i].x();
        const double y = points[i].y();
        if (!std::isfinite(x) || !std::isfinite(y) || std::abs(x) > 1e6 || std::abs(y) > 1e6 ||
            (i > 0 && points[i] == points[i - 1]))
            return false;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    const QRectF shown = QRectF(left, top, right - left, bottom - top) & QRectF(image.rect());
    if (!(sum > 1e-9) || std::max(shown.width(), shown.height()) / sum > 10000)
        return false;

    CFiller filler(image, qPremultiply(pen.color().rgba()));
    // The dash pattern walked along the whole line, its phase carried from segment to segment.
    int index = 0;
    double offset = pen.dashOffset() * width;
    offset -= std::floor(offset / sum) * sum;
    while (offset >= dashes[std::size_t(index)])
    {
        offset -= dashes[std::size_t(index)];
        if (++index >= dashCount)
            index = 0;
    }
    std::vector<SPoint> dash;
    bool inDash = false;
    double pos = 0;
    double start = 0;
    SPoint from{points[0].x(), points[0].y()};
    SPoint moveTo = from;
    const double miterLimit = pen.miterLimit();
    for (int i = 1; i < count; ++i)
    {
        const SPoint to{points[i].x(), points[i].y()};
        const double length = std::sqrt((to.x - from.x) * (to.x - from.x) + (to.y - from.y) * (to.y - from.y));
        const double stop = start + length;
        bool done = pos >= stop;
        while (!done)
        {
            const bool continued = offset > 0;
            const bool even = (index & 1) == 0;
            const double at = pos + dashes[std::size_t(index)] - offset - start;
            SPoint reached = to;
            if (at > length)
            {
                offset = dashes[std::size_t(index)] - (at - length);
                pos = stop;
                done = true;
            }
            else
            {
                const double t = at / length;
                reached = {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t};
                pos = at + start;
                done = pos >= stop;
                if (++index >= dashCount)
                    index = 0;
                offset = 0;
            }
            if (even)
            {
                if (!continued || !inDash)
                {
                    if (inDash)
                        FillDash(filler, dash, width, miterLimit);
                    dash.assign(1, moveTo);
                    inDash = true;
                }
                dash.push_back(reached);
            }
            moveTo = reached;
        }
        start = stop;
        from = to;
    }
    if (inDash)
        FillDash(filler, dash, width, miterLimit);
    return true;
}
} // namespace s57
