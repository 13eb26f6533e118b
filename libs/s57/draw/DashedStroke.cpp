// The painter's wide dashed stroke builds the outline of every dash and rasterises it as one path;
// along a long line of short segments that is most of a complex line's drawing. The same dashes,
// with their segment rectangles and mitred joins, are filled here straight into the image, one
// outline per dash, each pixel by its centre.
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

// Closed outlines filled by the non-zero rule, each pixel whose centre lies inside: edges taken on
// the rows whose centre they cross, each row's crossings sorted and spanned while the winding is not 0.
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
        m_edges.clear();
        int top = m_height;
        int bottom = 0;
        double left = p[0].x;
        double right = p[0].x;
        for (int i = 0; i < n; ++i)
        {
            const SPoint& a = p[i];
            left = std::min(left, a.x);
            right = std::max(right, a.x);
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
            m_edges.push_back({upper.x + (first + 0.5 - upper.y) * slope, slope, first, last, down ? 1 : -1});
            top = std::min(top, first);
            bottom = std::max(bottom, last);
        }
        if (top >= bottom)
            return;
        // A small outline: each crossing adds its winding at its first pixel, and a running sum
        // along the row says which pixels are inside, with no sorting. (A pixel is set when the
        // windings of the crossings at or left of it add up to non-zero: the span rule below.)
        // One pixel of margin takes in a crossing rounded past the points.
        const int low = std::max(0, Ceil(left - 0.5) - 1);
        const int high = std::min(m_width, Ceil(right - 0.5) + 1);
        if (high <= low)
            return;
        // A cell per pixel and one past the right, where crossings beyond the image land.
        if (std::int64_t(high - low + 1) * (bottom - top) <= kMaxCells)
        {
            FillSmall(top, bottom, low, high);
            return;
        }
        // By first row (a counting sort over the few rows), so that each row takes on the edges
        // starting there.
        m_starts.assign(std::size_t(std::max(bottom - top, 0) + 1), 0);
        for (const SEdge& e : m_edges)
            ++m_starts[std::size_t(e.first - top + 1)];
        for (std::size_t r = 1; r < m_starts.size(); ++r)
            m_starts[r] += m_starts[r - 1];
        m_sorted.resize(m_edges.size());
        for (const SEdge& e : m_edges)
            m_sorted[std::size_t(m_starts[std::size_t(e.first - top)]++)] = e;
        // The active edges stay in the order of their crossings from row to row, where it seldom
        // changes, so that sorting them again costs little.
        m_active.clear();
        std::size_t next = 0;
        for (int y = top; y < bottom; ++y)
        {
            std::size_t kept = 0;
            for (SCrossing& c : m_active)
            {
                const SEdge& e = *c.edge;
                if (e.last <= y)
                    continue;
                c.x = e.x + (y - e.first) * e.slope;
                m_active[kept++] = c;
            }
            m_active.resize(kept);
            for (; next < m_sorted.size() && m_sorted[next].first == y; ++next)
                m_active.push_back({m_sorted[next].x, &m_sorted[next]});
            for (std::size_t i = 1; i < m_active.size(); ++i)
            {
                const SCrossing c = m_active[i];
                std::size_t j = i;
                for (; j > 0 && c.x < m_active[j - 1].x; --j)
                    m_active[j] = m_active[j - 1];
                m_active[j] = c;
            }
            auto* row = reinterpret_cast<std::uint32_t*>(m_bits + y * m_stride);
            int winding = 0;
            for (std::size_t i = 0; i + 1 < m_active.size(); ++i)
            {
                winding += m_active[i].edge->winding;
                if (winding == 0)
                    continue;
                const int x0 = std::max(Ceil(m_active[i].x - 0.5), 0);
                const int x1 = std::min(Ceil(m_active[i + 1].x - 0.5), m_width);
                if (x0 < x1)
                    std::fill(row + x0, row + x1, m_colour);
            }
        }
    }

private:
    static constexpr std::int64_t kMaxCells = 1 << 14;

    void FillSmall(int top, int bottom, int low, int high)
    {
        const std::size_t columns = std::size_t(high - low + 1);
        const std::size_t rows = std::size_t(bottom - top);
        // Grown to what this outline needs, not cleared: most outlines are a few small dashes, where
        // zeroing the largest table first would be the most of the work. The cells kept are 0 already,
        // from one filler to the next too.
        if (m_windings.size() < rows * columns)
            m_windings.resize(rows * columns, 0);
        m_rowFrom.assign(rows, high);
        m_rowTo.assign(rows, low);
        for (const SEdge& e : m_edges)
            for (int y = e.first; y < e.last; ++y)
            {
                const double x = e.x + (y - e.first) * e.slope;
                const int at = std::clamp(Ceil(x - 0.5), low, high);
                const std::size_t r = std::size_t(y - top);
                m_windings[r * columns + std::size_t(at - low)] += e.winding;
                m_rowFrom[r] = std::min(m_rowFrom[r], at);
                m_rowTo[r] = std::max(m_rowTo[r], at);
            }
        for (std::size_t r = 0; r < rows; ++r)
        {
            int* windings = m_windings.data() + r * columns;
            auto* row = reinterpret_cast<std::uint32_t*>(m_bits + (top + int(r)) * m_stride);
            int winding = 0;
            // The last crossing brings the sum back to 0; its cell is cleared with the rest.
            for (int x = m_rowFrom[r]; x <= m_rowTo[r]; ++x)
            {
                winding += windings[x - low];
                windings[x - low] = 0;
                // Stores only: reading the pixels outside would bring their lines in for nothing.
                if (winding != 0 && x < high)
                    row[x] = m_colour;
            }
        }
    }

    struct SEdge
    {
        double x;     // at the first row's centre
        double slope; // x per row
        int first;
        int last; // one past
        int winding;
    };
    struct SCrossing
    {
        double x; // on the current row
        const SEdge* edge;
    };

    uchar* m_bits;
    qsizetype m_stride;
    int m_width;
    int m_height;
    std::uint32_t m_colour;
    // The working storage, the thread's from one filler to the next: a line of a few dashes would
    // otherwise take fresh memory, a table of cells among it, for every polyline.
    struct SBuffers
    {
        std::vector<SEdge> edges;
        std::vector<SEdge> sorted;
        std::vector<int> starts;
        std::vector<SCrossing> active;
        std::vector<int> windings;
        std::vector<int> rowFrom;
        std::vector<int> rowTo;
    };
    static SBuffers& Buffers()
    {
        thread_local SBuffers buffers;
        return buffers;
    }
    SBuffers& m_buffers = Buffers();
    std::vector<SEdge>& m_edges = m_buffers.edges;
    std::vector<SEdge>& m_sorted = m_buffers.sorted;
    std::vector<int>& m_starts = m_buffers.starts; // per row from the top, where its edges start in m_sorted
    std::vector<SCrossing>& m_active = m_buffers.active;
    std::vector<int>& m_windings = m_buffers.windings; // per row and column of a small outline, 0 between fills
    std::vector<int>& m_rowFrom = m_buffers.rowFrom;
    std::vector<int>& m_rowTo = m_buffers.rowTo;
};

// One dash as a single outline, as the painter's stroker makes it: the offset line on one side with
// the outer joins (a miter longer than width × limit cut square to both lines at that length), a flat
// cap, the other side backwards, and on the inner side of a turn a path through the centre point.
// That outline covers exactly the segments' rectangles and the joins together.
class CDashOutline
{
public:
    void Fill(CFiller& filler, const std::vector<SPoint>& dash, double width, double miterLimit)
    {
        m_points.clear();
        for (const SPoint& p : dash)
            if (m_points.empty() || p.x != m_points.back().x || p.y != m_points.back().y)
                m_points.push_back(p);
        if (m_points.size() < 2)
            return;
        const double half = width / 2;
        const double limit = width * miterLimit;
        const std::size_t segments = m_points.size() - 1;
        m_normals.resize(segments);
        m_units.resize(segments);
        for (std::size_t i = 0; i < segments; ++i)
        {
            const SPoint& a = m_points[i];
            const SPoint& b = m_points[i + 1];
            const double dx = b.x - a.x;
            const double dy = b.y - a.y;
            const double length = std::sqrt(dx * dx + dy * dy);
            m_units[i] = {dx / length, dy / length};
            m_normals[i] = {m_units[i].y * half, -m_units[i].x * half};
        }
        // Two offset points per segment and side, at most two join points per turn and side.
        m_outline.resize(8 * segments);
        SPoint* out = m_outline.data();
        const auto offset = [](const SPoint& p, const SPoint& n, double sign) -> SPoint
        { return {p.x + sign * n.x, p.y + sign * n.y}; };
        for (std::size_t i = 0; i < segments; ++i)
        {
            if (i > 0)
                out = Join<true>(i, limit, out);
            *out++ = offset(m_points[i], m_normals[i], 1);
            *out++ = offset(m_points[i + 1], m_normals[i], 1);
        }
        for (std::size_t i = segments; i-- > 0;)
        {
            if (i + 1 < segments)
                out = Join<false>(i + 1, limit, out);
            *out++ = offset(m_points[i + 1], m_normals[i], -1);
            *out++ = offset(m_points[i], m_normals[i], -1);
        }
        filler.Fill(m_outline.data(), int(out - m_outline.data()));
    }

private:
    // The points between the offset line into the vertex and the one out of it: the miter, the cut
    // miter's two corners, or the vertex itself where this side is the inner one; written at out,
    // returning the end. The side is a template argument so that its sign folds away.
    template <bool forward>
    SPoint* Join(std::size_t vertex, double limit, SPoint* out) const
    {
        const SPoint& focal = m_points[vertex];
        const SPoint& before = m_points[vertex - 1];
        const SPoint& after = m_points[vertex + 1];
        const SPoint& previousNormal = m_normals[vertex - 1];
        const SPoint& normal = m_normals[vertex];
        const SPoint& previousUnit = m_units[vertex - 1];
        const SPoint& unit = m_units[vertex];
        // The offset line into the turn p1 → p2 and the one out of it q1 → q2, on this side as the
        // outline runs along it: forward on one side, backward on the other.
        const SPoint& inN = forward ? previousNormal : normal;
        const SPoint& outN = forward ? normal : previousNormal;
        const SPoint& inFrom = forward ? before : after;
        const SPoint& outTo = forward ? after : before;
        constexpr double sign = forward ? 1 : -1;
        const SPoint inUnit{sign * (forward ? previousUnit : unit).x, sign * (forward ? previousUnit : unit).y};
        const SPoint outUnit{sign * (forward ? unit : previousUnit).x, sign * (forward ? unit : previousUnit).y};
        const SPoint p1{inFrom.x + sign * inN.x, inFrom.y + sign * inN.y};
        const SPoint p2{focal.x + sign * inN.x, focal.y + sign * inN.y};
        const SPoint q1{focal.x + sign * outN.x, focal.y + sign * outN.y};
        const SPoint q2{outTo.x + sign * outN.x, outTo.y + sign * outN.y};
        if (p2.x == q1.x && p2.y == q1.y)
            return out;
        const double ax = p2.x - p1.x;
        const double ay = p2.y - p1.y;
        const double sx = q1.x - p2.x;
        const double sy = q1.y - p2.y;
        // The inner side of the turn: the rectangles cover it.
        const bool outer = sx * ax + sy * ay >= 0 && sx * ay - sy * ax <= 0;
        if (!outer)
        {
            *out = focal;
            return out + 1;
        }
        const double bx = q1.x - q2.x;
        const double by = q1.y - q2.y;
        const double cx = p1.x - q1.x;
        const double cy = p1.y - q1.y;
        const double denominator = ay * bx - ax * by;
        const bool parallel = denominator == 0 || !std::isfinite(denominator);
        SPoint crossing{0, 0};
        if (!parallel)
        {
            const double na = (by * cx - bx * cy) / denominator;
            const double nb = (ax * cy - ay * cx) / denominator;
            crossing = {p1.x + ax * na, p1.y + ay * na};
            if (na >= 0 && na <= 1 && nb >= 0 && nb <= 1)
            {
                *out = focal;
                return out + 1;
            }
        }
        if (parallel || (crossing.x - p2.x) * (crossing.x - p2.x) + (crossing.y - p2.y) * (crossing.y - p2.y) > limit * limit)
        {
            out[0] = {p2.x + inUnit.x * limit, p2.y + inUnit.y * limit};
            out[1] = {q1.x - outUnit.x * limit, q1.y - outUnit.y * limit};
            return out + 2;
        }
        *out = crossing;
        return out + 1;
    }

    std::vector<SPoint> m_points;
    std::vector<SPoint> m_normals;
    std::vector<SPoint> m_units;
    std::vector<SPoint> m_outline;
};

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
    // Only working storage, kept for the thread's next line.
    thread_local CDashOutline outline;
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
                        outline.Fill(filler, dash, width, miterLimit);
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
        outline.Fill(filler, dash, width, miterLimit);
    return true;
}
} // namespace s57
