#include "vc/draw/SpanFill.h"

#include "vc/draw/PixelBlend.h"
#include "vc/draw/StrokeOutline.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QRgba64>

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vc
{
namespace
{
// Far beyond any image, well inside what the 26.6 and 16.16 arithmetic holds.
constexpr double kSpanCoordinateLimit = 1 << 20;

// The scan converter's products as the painter's compiled arithmetic gives them, wrapping included.
std::int64_t Mul(std::int64_t a, std::int64_t b)
{
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(b));
}

// Whether both coordinates of a point lie in range.
#ifdef __SSE2__
[[gnu::always_inline]] inline bool InRange(__m128d p)
{
    return _mm_movemask_pd(
               _mm_cmplt_pd(_mm_andnot_pd(_mm_set1_pd(-0.0), p), _mm_set1_pd(kSpanCoordinateLimit))) == 3;
}
#else
bool InRange(double x, double y)
{
    return std::abs(x) < kSpanCoordinateLimit && std::abs(y) < kSpanCoordinateLimit;
}
#endif

// Whether a point moved by the offset lies in range, both coordinates at once where the vector unit has the
// same steps.
[[gnu::always_inline]] inline bool InRangeMoved(double x, double y, double dx, double dy)
{
#ifdef __SSE2__
    return InRange(_mm_add_pd(_mm_set_pd(y, x), _mm_set_pd(dy, dx)));
#else
    return InRange(x + dx, y + dy);
#endif
}

// A point moved by the offset and rounded to 1/64 pixel as qRound rounds; false, with nothing written,
// when it lies out of range. Both coordinates go at once where the vector unit has the same steps.
bool To26Dot6(double x, double y, double dx, double dy, std::int32_t* xy)
{
#ifdef __SSE2__
    // qRound here is a truncation after adding a half with the value's sign.
    const __m128d p = _mm_add_pd(_mm_set_pd(y, x), _mm_set_pd(dy, dx));
    if (!InRange(p))
        return false;
    const __m128d sign = _mm_set1_pd(-0.0);
    const __m128d scaled = _mm_mul_pd(p, _mm_set1_pd(64));
    const __m128d half = _mm_or_pd(_mm_and_pd(scaled, sign), _mm_set1_pd(0.5));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(xy), _mm_cvttpd_epi32(_mm_add_pd(scaled, half)));
#else
    x += dx;
    y += dy;
    if (!InRange(x, y))
        return false;
    xy[0] = qRound(x * 64);
    xy[1] = qRound(y * 64);
#endif
    return true;
}

// Whether four points go round a box, one side along a row or a column and the next across it.
bool IsBox(const QPoint* p)
{
    return (p[0].x() == p[1].x() && p[1].y() == p[2].y() && p[2].x() == p[3].x() && p[3].y() == p[0].y()) ||
           (p[0].y() == p[1].y() && p[1].x() == p[2].x() && p[2].y() == p[3].y() && p[3].x() == p[0].x());
}

// Paints a run of pixels with a premultiplied pixel.
[[gnu::always_inline]] inline void Run(std::uint32_t* p, int count, std::uint32_t pixel, bool opaque)
{
    if (opaque)
    {
#ifdef __SSE2__
        // The compiler stores a pixel at a time: four at a time here, the last four overlapping the ones
        // before (an opaque pixel is a plain store).
        // A wide line's rows are a few pixels long, written by two stores that may overlap.
        const __m128i quad = _mm_set1_epi32(static_cast<int>(pixel));
        if (count >= 4)
        {
            std::uint32_t* const last = p + count - 4;
            for (; p < last; p += 4)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(p), quad);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(last), quad);
            return;
        }
        if (count >= 2)
        {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(p), quad);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(p + count - 2), quad);
            return;
        }
#endif
        std::fill_n(p, count, pixel);
        return;
    }
    const std::uint32_t rest = 255 - qAlpha(pixel);
    for (std::uint32_t* end = p + count; p != end; ++p)
        *p = pixel + ByteMul(*p, rest);
}

} // namespace

struct CSpanCanvas::SBuffers
{
    std::vector<SEdge> edges;
    std::vector<std::int32_t> rowFirst;
    std::vector<SEdge*> active;
    std::vector<std::int32_t> points;
    std::vector<QPointF> outline;
    std::vector<QPointF> line;
};

CSpanCanvas::SBuffers& CSpanCanvas::Spare()
{
    thread_local SBuffers spare;
    return spare;
}

void CSpanCanvas::Swap(SBuffers& buffers) noexcept
{
    m_edges.swap(buffers.edges);
    m_rowFirst.swap(buffers.rowFirst);
    m_active.swap(buffers.active);
    m_points.swap(buffers.points);
    m_outline.swap(buffers.outline);
    m_line.swap(buffers.line);
}

CSpanCanvas::~CSpanCanvas()
{
    // A canvas opened while this one was open found the spare storage taken, and may have left its own.
    SBuffers& spare = Spare();
    if (spare.edges.capacity() <= m_edges.capacity())
        Swap(spare);
}

CSpanCanvas::CSpanCanvas(QPainter& painter, EHint hint)
{
    // The spare storage holds no shape: only its room is taken over.
    Swap(Spare());
    if (!painter.isActive() || !painter.paintEngine() || painter.paintEngine()->type() != QPaintEngine::Raster)
        return;
    QPaintDevice* device = painter.device();
    if (!device || device->devType() != QInternal::Image)
        return;
    if ((hint != eAliased && painter.testRenderHint(QPainter::Antialiasing)) || painter.hasClipping() ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver || painter.opacity() != 1.0)
        return;
    const QTransform transform = painter.deviceTransform();
    if (transform.type() > QTransform::TxTranslate)
        return;
    auto* image = static_cast<QImage*>(device);
    const QImage::Format format = image->format();
    if (format != QImage::Format_ARGB32_Premultiplied && format != QImage::Format_RGB32 &&
        format != QImage::Format_ARGB32)
        return;
    if (image->width() <= 0 || image->height() <= 0 || image->devicePixelRatio() != 1.0)
        return;
    m_premultiplied = format != QImage::Format_ARGB32;
    m_width = image->width();
    m_height = image->height();
    m_stride = image->bytesPerLine();
    m_dx = transform.dx();
    m_dy = transform.dy();
    m_bits = image->bits();
}

void CSpanCanvas::Begin()
{
    m_edgeCount = 0;
}

bool CSpanCanvas::FillPolygon(const QPoint* points, int count, std::uint32_t argb)
{
    if (!CanPaint(argb))
        return false;
    if (count < 3 || qAlpha(argb) == 0)
        return true;
    if ((count == 4 || (count == 5 && points[4] == points[0])) && IsBox(points))
    {
        // The two corners hold every coordinate of the ring.
        return FillBox(points[0], points[2], argb);
    }
    // Written in place like a stroke's outline.
    const bool close = points[count - 1] != points[0];
    m_points.resize(2 * std::size_t(count + (close ? 1 : 0)));
    std::int32_t* xy = m_points.data();
    for (int i = 0; i < count; ++i, xy += 2)
        if (!To26Dot6(points[i].x(), points[i].y(), m_dx, m_dy, xy))
            return false;
    if (close)
    {
        xy[0] = m_points[0];
        xy[1] = m_points[1];
    }
    Begin();
    AddContour(m_points.data(), static_cast<int>(m_points.size() / 2));
    Fill(false, argb);
    return true;
}

template <class Point>
bool CSpanCanvas::TakesStroke(const Point* points, int count, double width, double miterLimit,
                              std::uint32_t argb) const
{
    if (!CanPaint(argb) || !(width > 1) || !(width < kSpanCoordinateLimit) || !(miterLimit >= 0))
        return false;
    for (int i = 0; i < count; ++i)
        if (!InRangeMoved(XOf(points[i]), YOf(points[i]), m_dx, m_dy))
            return false;
    return true;
}

bool CSpanCanvas::StrokePolyline(const geo::SPixelF* points, int count, double width, double miterLimit,
                                 std::uint32_t argb)
{
    QPointF corner;
    QPointF opposite;
    if (count >= 2 && qAlpha(argb) != 0 && TakesStroke(points, count, width, miterLimit, argb) &&
        StrokeOutlineBox(points, count, width, corner, opposite))
        return FillBox(corner, opposite, argb);
    // Everything else, as doubles, with the same checks again.
    m_line.resize(static_cast<std::size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i)
        m_line[static_cast<std::size_t>(i)] = QPointF(points[i].x, points[i].y);
    return StrokePolyline(m_line.data(), count, width, miterLimit, argb);
}

bool CSpanCanvas::StrokePolyline(const QPointF* points, int count, double width, double miterLimit,
                                 std::uint32_t argb)
{
    if (!TakesStroke(points, count, width, miterLimit, argb))
        return false;
    if (count < 2 || qAlpha(argb) == 0)
        return true;
    QPointF corner;
    QPointF opposite;
    if (StrokeOutlineBox(points, count, width, corner, opposite))
    {
        // The two corners hold every coordinate of the outline that is not one of the line's points.
        return FillBox(corner, opposite, argb);
    }
    // Sized once and written in place: a stroke is a handful of points, so per-point growth checks cost
    // as much as the rounding.
    const auto capacity = static_cast<std::size_t>(StrokeOutlineCapacity(count));
    if (m_outline.size() < capacity)
        m_outline.resize(capacity);
    const int size = StrokeOutline(points, count, width, miterLimit, m_outline.data());
    if (size == 0)
        return true;
    m_points.resize(2 * static_cast<std::size_t>(size));
    std::int32_t* xy = m_points.data();
    for (const QPointF& p : std::span(m_outline.data(), static_cast<std::size_t>(size)))
    {
        if (!To26Dot6(p.x(), p.y(), m_dx, m_dy, xy))
            return false;
        xy += 2;
    }
    Begin();
    AddContour(m_points.data(), static_cast<int>(m_points.size() / 2));
    Fill(true, argb);
    return true;
}

[[gnu::always_inline]] inline void CSpanCanvas::AddEdge(std::int32_t ax, std::int32_t ay, std::int32_t bx,
                                                        std::int32_t by)
{
    std::int32_t winding = 1;
    if (ay > by)
    {
        std::swap(ax, bx);
        std::swap(ay, by);
        winding = -1;
    }
    // Rows whose centre lies in [ay, by).
    std::int32_t top = std::max(0, (ay + 32) >> 6);
    std::int32_t bottom = std::min(m_height - 1, (by - 32) >> 6);
    if (top > bottom)
        return;
    const std::int64_t left = 0;
    const std::int64_t right = std::int64_t(m_width) << 16;
    const std::int64_t start = 32768 + std::int64_t(ax) * 1024;
    if (ax == bx)
    {
        m_edges[m_edgeCount++] = {std::clamp(start, left, right), 0, top, bottom, winding};
        return;
    }
    const double slope = (bx - ax) / double(by - ay);
    const auto step = static_cast<std::int64_t>(slope * 65536.);
    std::int64_t x = start + (Mul(step, (std::int64_t(top) << 16) + 32768 - std::int64_t(ay) * 1024) >> 16);
    // An edge strictly between the image's sides in its first and last rows leaves the clips nothing to do.
    const std::int64_t last = x + Mul(step, bottom - top);
    if (!(left < std::min(x, last) && std::max(x, last) < right) &&
        (ClipEdge(x, top, bottom, step, left, winding) || ClipEdge(x, top, bottom, step, right, winding)))
        return;
    m_edges[m_edgeCount++] = {x, step, top, bottom, winding};
}

// Keeps the part of an edge beyond a side of the image on that side, as a vertical edge, so that its
// winding still counts; true when nothing of the edge is left to add.
bool CSpanCanvas::ClipEdge(std::int64_t& x, std::int32_t& top, std::int32_t& bottom, std::int64_t step,
                           std::int64_t side, std::int32_t winding)
{
    const bool right = side != 0;
    if (x == side)
    {
        if ((step > 0) != right)
            return false;
        m_edges[m_edgeCount++] = {side, 0, top, bottom, winding};
        return true;
    }
    const std::int64_t last = x + Mul(step, bottom - top);
    if (last == side)
    {
        if ((step < 0) != right)
            return false;
        m_edges[m_edgeCount++] = {side, 0, top, bottom, winding};
        return true;
    }
    if ((last < side) != (x < side))
    {
        const auto rows = static_cast<std::int64_t>(double(side - x) / (double(step) * (1. / 65536.)));
        if ((x < side) != right)
        {
            const auto height = static_cast<std::int32_t>((rows + 1) >> 16);
            const std::int32_t middle = top + height;
            m_edges[m_edgeCount++] = {side, 0, top, middle, winding};
            if (middle == bottom)
                return true;
            x += Mul(step, height + 1);
            top = middle + 1;
        }
        else
        {
            const auto height = static_cast<std::int32_t>(rows >> 16);
            const std::int32_t middle = top + height;
            if (middle != bottom)
            {
                m_edges[m_edgeCount++] = {side, 0, middle + 1, bottom, winding};
                bottom = middle;
            }
        }
        return false;
    }
    if ((x < side) != right)
    {
        m_edges[m_edgeCount++] = {side, 0, top, bottom, winding};
        return true;
    }
    return false;
}

void CSpanCanvas::AddContour(const std::int32_t* xy, int count)
{
    // An edge leaves at most three behind (its part on the left side, on the right side, inside), so
    // the room is made once and edges are written without growth checks.
    const std::size_t room = m_edgeCount + 3 * static_cast<std::size_t>(std::max(count - 1, 0));
    if (m_edges.size() < room)
        m_edges.resize(std::max(room, 2 * m_edges.size()));
    for (int i = 0; i + 1 < count; ++i)
    {
        // Most edges of a thin outline cross no row centre (the caps, the sides along a row).
        const std::int32_t ay = xy[2 * i + 1];
        const std::int32_t by = xy[2 * i + 3];
        if (((std::min(ay, by) + 32) >> 6) > ((std::max(ay, by) - 32) >> 6))
            continue;
        AddEdge(xy[2 * i], ay, xy[2 * i + 2], by);
    }
}

[[gnu::always_inline]] inline void CSpanCanvas::Span(int y, int x0, int x1, std::uint32_t pixel, bool opaque)
{
    x0 = std::max(x0, 0);
    x1 = std::min(x1, m_width);
    if (y < 0 || y >= m_height || x0 >= x1)
        return;
    Run(reinterpret_cast<std::uint32_t*>(m_bits + m_stride * y) + x0, x1 - x0, pixel, opaque);
}

bool CSpanCanvas::FillBox(const QPointF& from, const QPointF& to, std::uint32_t argb)
{
    std::int32_t corner[2];
    std::int32_t opposite[2];
    if (!To26Dot6(from.x(), from.y(), m_dx, m_dy, corner) || !To26Dot6(to.x(), to.y(), m_dx, m_dy, opposite))
        return false;
    // The rows and crossings AddEdge gives a side across the rows.
    const std::int32_t top = std::max(0, (std::min(corner[1], opposite[1]) + 32) >> 6);
    const std::int32_t bottom = std::min(m_height - 1, (std::max(corner[1], opposite[1]) - 32) >> 6);
    const auto crossing = [this](std::int32_t x) {
        return static_cast<std::int32_t>(
            std::clamp(32768 + std::int64_t(x) * 1024, std::int64_t(0), std::int64_t(m_width) << 16) >> 16);
    };
    const std::int32_t left = crossing(std::min(corner[0], opposite[0]));
    const std::int32_t right = crossing(std::max(corner[0], opposite[0]));
    if (top > bottom || left >= right)
        return true;
    // Rows and columns lie in the image already: the pixels are written without Span's checks.
    const std::uint32_t pixel = Premultiplied(argb);
    const bool opaque = qAlpha(argb) == 255;
    unsigned char* row = m_bits + m_stride * top;
#ifdef __SSE2__
    if (opaque)
    {
        // A box is a few pixels wide: a call per row costs more than its pixels, so each row is written by
        // vector stores from both ends, which overlap in the middle (an opaque pixel is a plain store).
        row += 4 * std::ptrdiff_t(left);
        const int width = right - left;
        const __m128i quad = _mm_set1_epi32(static_cast<int>(pixel));
        const auto rows = [&](auto store) {
            for (std::int32_t y = top; y <= bottom; ++y, row += m_stride)
                store(reinterpret_cast<std::uint32_t*>(row));
        };
        if (width == 1)
            rows([&](std::uint32_t* p) { *p = pixel; });
        else if (width < 4)
            rows([&](std::uint32_t* p) {
                _mm_storel_epi64(reinterpret_cast<__m128i*>(p), quad);
                _mm_storel_epi64(reinterpret_cast<__m128i*>(p + width - 2), quad);
            });
        else if (width < 8)
            rows([&](std::uint32_t* p) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(p), quad);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(p + width - 4), quad);
            });
        else
            rows([&](std::uint32_t* p) {
                for (int x = 0; x < width - 4; x += 4)
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + x), quad);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(p + width - 4), quad);
            });
        return true;
    }
#endif
    for (std::int32_t y = top; y <= bottom; ++y, row += m_stride)
        Run(reinterpret_cast<std::uint32_t*>(row) + left, right - left, pixel, opaque);
    return true;
}

void CSpanCanvas::Fill(bool winding, std::uint32_t argb)
{
    if (m_edgeCount == 0)
        return;
    const std::span<SEdge> edges(m_edges.data(), m_edgeCount);
    const bool opaque = qAlpha(argb) == 255;
    const std::uint32_t pixel = Premultiplied(argb);
    const std::int32_t mask = winding ? ~0 : 1;
    const auto spans = [&](std::int32_t y, SCrossing* crossings, std::size_t count) __attribute__((always_inline)) {
        // Few crossings per row, mostly in order already.
        for (std::size_t i = 1; i < count; ++i)
            for (std::size_t j = i; j > 0 && crossings[j].x < crossings[j - 1].x; --j)
                std::swap(crossings[j], crossings[j - 1]);
        std::int32_t x = 0;
        std::int32_t sum = 0;
        for (const SCrossing& c : std::span(crossings, count))
        {
            if ((sum & mask) != 0 && c.x > x)
                Span(y, x, c.x, pixel, opaque);
            x = c.x;
            sum += c.winding;
        }
    };
    if (edges.size() <= 16)
    {
        // A small shape: every edge is asked in every row, its crossing stepped there at once (the same
        // sum as stepping row by row).
        std::int32_t top = edges.front().top;
        std::int32_t bottom = edges.front().bottom;
        for (const SEdge& edge : edges)
        {
            top = std::min(top, edge.top);
            bottom = std::max(bottom, edge.bottom);
        }
        std::array<SCrossing, 16> crossings;
        for (std::int32_t y = top; y <= bottom; ++y)
        {
            std::size_t count = 0;
            for (const SEdge& edge : edges)
                if (edge.top <= y && y <= edge.bottom)
                    crossings[count++] = {static_cast<std::int32_t>((edge.x + Mul(edge.step, y - edge.top)) >> 16),
                                          edge.winding};
            spans(y, crossings.data(), count);
        }
        return;
    }
    // A shape has a few edges per row: the edges are chained by their first row instead of sorted, and the
    // active ones kept in the order of their crossings, which rows rarely change, so that a row's crossings
    // come out sorted. Crossings at the same place may come in any order: only their sum counts there.
    std::int32_t top = edges.front().top;
    std::int32_t bottom = edges.front().bottom;
    for (const SEdge& edge : edges)
    {
        top = std::min(top, edge.top);
        bottom = std::max(bottom, edge.bottom);
    }
    m_rowFirst.assign(static_cast<std::size_t>(bottom - top) + 1, -1);
    for (std::size_t i = 0; i < edges.size(); ++i)
    {
        std::int32_t& first = m_rowFirst[static_cast<std::size_t>(edges[i].top - top)];
        edges[i].next = first;
        first = static_cast<std::int32_t>(i);
    }
    m_active.clear();
    for (std::int32_t y = top; y <= bottom; ++y)
    {
        for (std::int32_t i = m_rowFirst[static_cast<std::size_t>(y - top)]; i >= 0; i = edges[std::size_t(i)].next)
            m_active.push_back(&edges[std::size_t(i)]);
        if (m_active.empty())
            continue;
        SEdge** active = m_active.data();
        const std::size_t count = m_active.size();
        // Stepping moves few edges past another; the new ones go to their places once.
        for (std::size_t i = 1; i < count; ++i)
        {
            SEdge* edge = active[i];
            const std::int64_t x = edge->x;
            if (!(x < active[i - 1]->x))
                continue;
            std::size_t j = i;
            for (; j > 0 && x < active[j - 1]->x; --j)
                active[j] = active[j - 1];
            active[j] = edge;
        }
        std::int32_t x = 0;
        std::int32_t sum = 0;
        std::size_t kept = 0;
        for (std::size_t i = 0; i < count; ++i)
        {
            SEdge* edge = active[i];
            const auto crossing = static_cast<std::int32_t>(edge->x >> 16);
            if ((sum & mask) != 0 && crossing > x)
                Span(y, x, crossing, pixel, opaque);
            x = crossing;
            sum += edge->winding;
            if (edge->bottom == y)
                continue;
            edge->x += edge->step;
            active[kept++] = edge;
        }
        m_active.resize(kept);
    }
}

} // namespace vc
