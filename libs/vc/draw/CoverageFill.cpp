#include "vc/draw/CoverageFill.h"

#include "vc/draw/PixelBlend.h"

#include <QColor>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QRgba64>

#include <algorithm>
#include <cmath>
#include <limits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vc
{
namespace
{
// Well inside the coordinates the painter fills without cutting the ring first.
constexpr double kCoordinateLimit = 1 << 14;
// The painter fills larger rings by another way.
constexpr int kMaxPoints = 0xffff;
constexpr std::int32_t kOne = 256; // a pixel in the converter's units

// Rounded towards minus infinity, the divisor positive.
[[gnu::always_inline]] inline std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
{
    const std::int64_t q = a / b;
    return q - ((a % b) < 0 ? 1 : 0);
}

// Steps floor(p / d) by floor(step / d) with the rest carried, as a row or column line after another is
// crossed: the same values as dividing at each line, at one division for the whole run.
struct SStepper
{
    std::int64_t value = 0;
    std::int64_t rest = 0; // p - value d, in [0, d)
    std::int64_t divisor = 1;
    std::int64_t lift = 0;
    std::int64_t carry = 0;

    void Begin(std::int64_t p, std::int64_t d)
    {
        divisor = d;
        value = FloorDiv(p, d);
        rest = p - value * d;
    }
    void SetStep(std::int64_t step)
    {
        lift = FloorDiv(step, divisor);
        carry = step - lift * divisor;
    }
    void Next()
    {
        value += lift;
        rest += carry;
        if (rest >= divisor)
        {
            rest -= divisor;
            ++value;
        }
    }
};

// A ring of four corners along the rows and columns: the painter fills such a ring as a rectangle.
bool IsRectangle(const QPointF* p, int count)
{
    if (count == 5 && p[4] == p[0])
        count = 4;
    if (count != 4)
        return false;
    return (p[0].x() == p[1].x() && p[1].y() == p[2].y() && p[2].x() == p[3].x() && p[3].y() == p[0].y()) ||
           (p[0].y() == p[1].y() && p[1].x() == p[2].x() && p[2].y() == p[3].y() && p[3].x() == p[0].x());
}
} // namespace

CCoverageCanvas::SWork& CCoverageCanvas::Work()
{
    thread_local SWork work;
    return work;
}

CCoverageCanvas::CCoverageCanvas(QPainter& painter, std::size_t gridCells)
    : m_gridCells(gridCells), m_work(Work())
{
    if (!painter.isActive() || !painter.paintEngine() ||
        painter.paintEngine()->type() != QPaintEngine::Raster)
        return;
    QPaintDevice* device = painter.device();
    if (!device || device->devType() != QInternal::Image)
        return;
    if (!painter.testRenderHint(QPainter::Antialiasing) || painter.hasClipping() ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver || painter.opacity() != 1.0)
        return;
    const QTransform transform = painter.deviceTransform();
    if (transform.type() > QTransform::TxTranslate)
        return;
    auto* image = static_cast<QImage*>(device);
    // A partly covered pixel of a straight (not premultiplied) image is blended through conversions.
    const QImage::Format format = image->format();
    if (format != QImage::Format_ARGB32_Premultiplied && format != QImage::Format_RGB32)
        return;
    if (image->width() <= 0 || image->height() <= 0 || image->devicePixelRatio() != 1.0)
        return;
    m_width = image->width();
    m_height = image->height();
    m_stride = image->bytesPerLine();
    m_dx = transform.dx();
    m_dy = transform.dy();
    m_bits = image->bits();
}

bool CCoverageCanvas::FillPolygon(const QPointF* points, int count, std::uint32_t argb, Qt::FillRule rule)
{
    if (!m_bits || count > kMaxPoints || IsRectangle(points, count))
        return false;
    if (count < 2 || qAlpha(argb) == 0)
        return true;
    return Fill(points, &count, 1, 0, 0, argb, rule);
}

bool CCoverageCanvas::FillRings(const QPointF* points, const int* counts, int rings, QPointF offset,
                                std::uint32_t argb, Qt::FillRule rule)
{
    if (!m_bits || rings < 0)
        return false;
    // Each ring is closed by one more point in the painter's outline.
    std::int64_t total = rings;
    for (int i = 0; i < rings; ++i)
    {
        if (counts[i] < 0)
            return false;
        total += counts[i];
    }
    if (total > kMaxPoints)
        return false;
    if (total == rings || qAlpha(argb) == 0)
        return true;
    return Fill(points, counts, rings, offset.x(), offset.y(), argb, rule);
}

bool CCoverageCanvas::Fill(const QPointF* points, const int* counts, int rings, double dx, double dy,
                           std::uint32_t argb, Qt::FillRule rule)
{
    std::size_t total = 0;
    for (int i = 0; i < rings; ++i)
        total += static_cast<std::size_t>(counts[i]) + 1;
    std::vector<std::int32_t>& ring = m_work.points;
    ring.resize(2 * total);
    std::int32_t* xy = ring.data();
    std::int64_t left;
    std::int64_t right;
    std::int64_t top;
    std::int64_t bottom;
#ifdef __SSE2__
    {
        // Both coordinates at once, rounded as qRound rounds on this unit (a truncation after adding a half
        // with the value's sign). The box is kept before the rounding, which keeps the order of values.
        const __m128d offset = _mm_set_pd(dy, dx);
        const __m128d translation = _mm_set_pd(m_dy, m_dx);
        const __m128d sign = _mm_set1_pd(-0.0);
        const __m128d half = _mm_set1_pd(0.5);
        const __m128d limit = _mm_set1_pd(kCoordinateLimit);
        const __m128d scale = _mm_set1_pd(64);
        __m128d low = _mm_set1_pd(std::numeric_limits<double>::infinity());
        __m128d high = _mm_set1_pd(-std::numeric_limits<double>::infinity());
        for (int k = 0; k < rings; ++k)
        {
            const int count = counts[k];
            if (count == 0)
                continue;
            std::int32_t* const first = xy;
            for (int i = 0; i < count; ++i, xy += 2)
            {
                // The painter moves the points of a path first, then by its own translation.
                const __m128d p =
                    _mm_add_pd(_mm_add_pd(_mm_set_pd(points[i].y(), points[i].x()), offset), translation);
                if (_mm_movemask_pd(_mm_cmplt_pd(_mm_andnot_pd(sign, p), limit)) != 3)
                    return false;
                // To 1/64 pixel as the painter rounds, then to the converter's 1/256.
                const __m128d scaled = _mm_mul_pd(p, scale);
                low = _mm_min_pd(low, scaled);
                high = _mm_max_pd(high, scaled);
                const __m128i rounded =
                    _mm_cvttpd_epi32(_mm_add_pd(scaled, _mm_or_pd(_mm_and_pd(scaled, sign), half)));
                _mm_storel_epi64(reinterpret_cast<__m128i*>(xy), _mm_slli_epi32(rounded, 2));
            }
            xy[0] = first[0];
            xy[1] = first[1];
            xy += 2;
            points += count;
        }
        double box[4];
        _mm_storeu_pd(box, low);
        _mm_storeu_pd(box + 2, high);
        left = std::int64_t(qRound(box[0])) * 4;
        top = std::int64_t(qRound(box[1])) * 4;
        right = std::int64_t(qRound(box[2])) * 4;
        bottom = std::int64_t(qRound(box[3])) * 4;
    }
#else
    left = std::numeric_limits<std::int64_t>::max();
    right = std::numeric_limits<std::int64_t>::min();
    top = left;
    bottom = right;
    for (int k = 0; k < rings; ++k)
    {
        const int count = counts[k];
        if (count == 0)
            continue;
        std::int32_t* const first = xy;
        for (int i = 0; i < count; ++i, xy += 2)
        {
            // The painter moves the points of a path first, then by its own translation.
            const double x = (points[i].x() + dx) + m_dx;
            const double y = (points[i].y() + dy) + m_dy;
            if (!(std::abs(x) < kCoordinateLimit && std::abs(y) < kCoordinateLimit))
                return false;
            // To 1/64 pixel as the painter rounds, then to the converter's 1/256.
            const std::int32_t px = qRound(x * 64) * 4;
            const std::int32_t py = qRound(y * 64) * 4;
            xy[0] = px;
            xy[1] = py;
            // By value: std::min's references kept the box in memory.
            left = px < left ? px : left;
            right = px > right ? px : right;
            top = py < top ? py : top;
            bottom = py > bottom ? py : bottom;
        }
        xy[0] = first[0];
        xy[1] = first[1];
        xy += 2;
        points += count;
    }
#endif
    // Nothing of rings wholly beside the image shows.
    if (right < 0 || bottom < 0 || left >= std::int64_t(m_width) * kOne ||
        top >= std::int64_t(m_height) * kOne)
        return true;
    const auto firstRow = static_cast<std::int32_t>(std::max<std::int64_t>(top >> 8, 0));
    const auto lastRow = static_cast<std::int32_t>(std::min<std::int64_t>(bottom >> 8, m_height - 1));
    const auto firstColumn = static_cast<std::int32_t>(std::max<std::int64_t>(left >> 8, -1));
    const auto lastColumn = static_cast<std::int32_t>(std::min<std::int64_t>(right >> 8, m_width - 1));
    const auto rows = static_cast<std::size_t>(lastRow - firstRow + 1);
    const auto columns = static_cast<std::size_t>(lastColumn - firstColumn + 1);
    // A small ring's cells are summed in a grid over its box, a large one's listed and sorted.
    m_dense = rows * columns <= m_gridCells;
    if (m_dense)
    {
        m_gridOrigin = -(std::int64_t(firstRow) * std::int64_t(columns) + firstColumn);
        m_gridPitch = static_cast<std::int32_t>(columns);
        m_gridFirstRow = firstRow;
        m_gridFirstColumn = firstColumn;
        m_markPitch = static_cast<std::int32_t>((columns + 63) / 64);
        // The grid and its marks are all zeros between fills: each sweep clears what it read.
        if (m_work.grid.size() < rows * columns)
            m_work.grid.resize(rows * columns);
        if (m_work.marks.size() < rows * static_cast<std::size_t>(m_markPitch))
            m_work.marks.resize(rows * static_cast<std::size_t>(m_markPitch));
    }
    else
        m_work.cells.clear();
    const std::int32_t* at = ring.data();
    // Most rings lie wholly inside the image: their edges are walked with nothing to cut away, measured
    // from the box's first cell (whole pixels, so every crossing rounds as before).
    const bool inside = m_dense && left >= 0 && top >= 0 && right < std::int64_t(m_width) * kOne &&
                        bottom < std::int64_t(m_height) * kOne;
    if (inside)
        m_pixels = m_bits + m_stride * firstRow + 4 * std::int64_t(firstColumn);
    for (int k = 0; k < rings; ++k)
    {
        if (counts[k] == 0)
            continue;
        if (inside)
        {
            AddLinesInside(at, counts[k], firstColumn * kOne, firstRow * kOne);
            at += 2 * (counts[k] + 1);
            continue;
        }
        for (int i = 0; i < counts[k]; ++i, at += 2)
            if (m_dense)
                AddLine<true>(at[0], at[1], at[2], at[3]);
            else
                AddLine<false>(at[0], at[1], at[2], at[3]);
        at += 2; // past the ring's closing point
    }
    const bool winding = rule == Qt::WindingFill;
    const std::uint32_t pixel = Premultiplied(argb);
    if (m_dense)
    {
        if (winding)
            SweepGrid<true>(firstRow, lastRow, pixel);
        else
            SweepGrid<false>(firstRow, lastRow, pixel);
    }
    else
        Sweep(firstRow, lastRow, winding, pixel);
    return true;
}

bool PathRings(const QPainterPath& path, std::vector<QPointF>& points, std::vector<int>& counts)
{
    points.clear();
    counts.clear();
    for (int i = 0; i < path.elementCount(); ++i)
    {
        const QPainterPath::Element& element = path.elementAt(i);
        if (element.isMoveTo())
            counts.push_back(0);
        else if (!element.isLineTo() || counts.empty())
            return false;
        points.emplace_back(element.x, element.y);
        ++counts.back();
    }
    return true;
}

template <bool Dense>
void CCoverageCanvas::AddLine(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2)
{
    if (y1 == y2)
        return;
    const auto row1 = static_cast<std::int32_t>(y1 >> 8);
    const auto row2 = static_cast<std::int32_t>(y2 >> 8);
    if (row1 == row2)
    {
        if (row1 >= 0 && row1 < m_height)
            AddRowPiece<Dense>(row1, x1, static_cast<std::int32_t>(y1 & 255), x2,
                               static_cast<std::int32_t>(y2 & 255));
        return;
    }
    // Rows are walked the edge's way, each piece from where the edge enters the row to where it leaves;
    // the crossings of the row lines are rounded down, measured from the edge's first point.
    const bool down = y2 > y1;
    if (down ? row2 < 0 || row1 >= m_height : row1 < 0 || row2 >= m_height)
        return;
    const std::int64_t dx = x2 - x1;
    const std::int64_t height = down ? y2 - y1 : y1 - y2;
    const std::int32_t step = down ? 1 : -1;
    const std::int32_t exitY = down ? kOne : 0;
    const auto distance = [&](std::int64_t line) { return down ? line - y1 : y1 - line; };
    std::int32_t row = row1;
    std::int64_t x = x1;
    auto y = static_cast<std::int32_t>(y1 & 255);
    // Rows above or below the image are passed at once.
    if (down && row < 0)
    {
        row = 0;
        x = x1 + FloorDiv(distance(0) * dx, height);
        y = 0;
    }
    else if (!down && row >= m_height)
    {
        row = m_height - 1;
        x = x1 + FloorDiv(distance(std::int64_t(m_height) * kOne) * dx, height);
        y = kOne;
    }
    SStepper crossing;
    crossing.Begin(distance(std::int64_t(row + (down ? 1 : 0)) * kOne) * dx, height);
    bool stepping = false;
    for (;;)
    {
        if (row == row2)
        {
            AddRowPiece<Dense>(row, x, y, x2, static_cast<std::int32_t>(y2 & 255));
            return;
        }
        const std::int64_t next = x1 + crossing.value;
        AddRowPiece<Dense>(row, x, y, next, exitY);
        x = next;
        y = kOne - exitY;
        row += step;
        if (row < 0 || row >= m_height)
            return;
        if (row != row2)
        {
            if (!stepping)
                crossing.SetStep(std::int64_t(kOne) * dx);
            stepping = true;
            crossing.Next();
        }
    }
}

template <bool Dense>
[[gnu::always_inline]] inline void CCoverageCanvas::AddRowPiece(std::int32_t row, std::int64_t x1,
                                                                std::int32_t y1, std::int64_t x2,
                                                                std::int32_t y2)
{
    if (y1 == y2)
        return;
    const std::int64_t column1 = x1 >> 8;
    const std::int64_t column2 = x2 >> 8;
    const auto fx1 = static_cast<std::int32_t>(x1 & 255);
    const auto fx2 = static_cast<std::int32_t>(x2 & 255);
    {
        const std::int64_t low = std::min(column1, column2);
        if (low >= m_width)
            return;
        const std::int64_t high =
            std::max<std::int64_t>(std::min<std::int64_t>(std::max(column1, column2), m_width - 1), -1);
        if constexpr (Dense)
            Mark(row, std::max<std::int64_t>(low, -1), high);
        // The piece's pixels are fetched now, to be blended when the ring is swept: a thin outline's rows
        // each lie on a page of their own, and a piece seldom reaches past its first cache line.
        const unsigned char* line = m_bits + m_stride * row;
        __builtin_prefetch(line + 4 * std::max<std::int64_t>(low, 0), 1);
    }
    if (column1 == column2)
    {
        AddCell<Dense>(column1, row, y2 - y1, std::int64_t(fx1 + fx2) * (y2 - y1));
        return;
    }
    // Cells left of the image count only by their cover, those right of it not at all.
    if (std::max(column1, column2) < 0)
    {
        AddCell<Dense>(-1, row, y2 - y1, 0);
        return;
    }
    if (std::min(column1, column2) >= m_width)
        return;
    // The crossings of the column lines, rounded down, measured from the piece's first point.
    const std::int64_t dy = y2 - y1;
    const bool right = x2 > x1;
    const std::int64_t width = right ? x2 - x1 : x1 - x2;
    const std::int64_t step = right ? 1 : -1;
    const auto distance = [&](std::int64_t line) { return right ? line - x1 : x1 - line; };
    // The line a column is left by.
    const auto leave = [right](std::int64_t column) { return right ? (column + 1) * kOne : column * kOne; };
    SStepper crossing;
    crossing.Begin(distance(leave(column1)) * dy, width);
    auto y = static_cast<std::int32_t>(y1 + crossing.value);
    AddCell<Dense>(column1, row, y - y1, std::int64_t(fx1 + (right ? kOne : 0)) * (y - y1));
    std::int64_t column = column1 + step;
    if (column != column2)
    {
        crossing.SetStep(kOne * dy);
        // A run beside the image is passed at once.
        if (right && column < 0)
        {
            const auto at = static_cast<std::int32_t>(y1 + FloorDiv(distance(0) * dy, width));
            AddCell<Dense>(-1, row, at - y, 0);
            y = at;
            column = 0;
            crossing.Begin(distance(leave(column)) * dy, width);
        }
        else if (!right && column >= m_width)
        {
            y = static_cast<std::int32_t>(y1 + FloorDiv(distance(std::int64_t(m_width) * kOne) * dy, width));
            column = m_width - 1;
            crossing.Begin(distance(leave(column)) * dy, width);
        }
        else
            crossing.Next();
        for (; column != column2; column += step)
        {
            if (right && column >= m_width)
                return;
            if (!right && column < 0)
            {
                AddCell<Dense>(-1, row, y2 - y, 0);
                return;
            }
            const auto next = static_cast<std::int32_t>(y1 + crossing.value);
            AddCell<Dense>(column, row, next - y, std::int64_t(kOne) * (next - y));
            y = next;
            crossing.Next();
        }
    }
    AddCell<Dense>(column2, row, y2 - y, std::int64_t(fx2 + (right ? 0 : kOne)) * (y2 - y));
}

// Floor division of an int32 numerator by a positive divisor, with its rest, stepped line by line as
// SStepper does: pieces within a row, and the edges of a ring inside the image (whose coordinates lie
// below 2^22), stay inside 32 bits.
struct SStepper32
{
    std::int32_t value = 0;
    std::int32_t rest = 0;
    std::int32_t divisor = 1;
    std::int32_t lift = 0;
    std::int32_t carry = 0;

    SStepper32() = default;
    [[gnu::always_inline]] SStepper32(std::int32_t p, std::int32_t d) { Begin(p, d); }
    [[gnu::always_inline]] void Begin(std::int32_t p, std::int32_t d)
    {
        // The signs follow the edge's way: no branch on them either.
        divisor = d;
        value = p / d;
        rest = p % d;
        const std::int32_t below = rest >> 31;
        value += below;
        rest += d & below;
    }
    [[gnu::always_inline]] void SetStep(std::int32_t step)
    {
        lift = step / divisor;
        carry = step % divisor;
        const std::int32_t below = carry >> 31;
        lift += below;
        carry += divisor & below;
    }
    // Without a branch: whether the rest wraps is as good as random.
    [[gnu::always_inline]] void Next()
    {
        rest += carry - divisor;
        const std::int32_t kept = rest >> 31; // all ones unless the rest wrapped
        rest += divisor & kept;
        value += lift + 1 + kept;
    }
};

// As AddLine, for the edges of a ring wholly inside the image summed in the grid, in units from the box's
// first cell: the same pieces and crossings without the checks for rows and columns outside. The walk
// keeps its grid, marks and pixels in locals, which the sums written cannot alias.
void CCoverageCanvas::AddLinesInside(const std::int32_t* at, int edges, std::int32_t ox, std::int32_t oy)
{
    SSum* const grid = m_work.grid.data();
    std::uint64_t* const marks = m_work.marks.data();
    const unsigned char* const pixels = m_pixels;
    const std::ptrdiff_t stride = m_stride;
    const auto pitch = static_cast<std::size_t>(m_gridPitch);
    const auto markPitch = static_cast<std::size_t>(m_markPitch);
    // The piece of an edge within one row, its heights within the row, as AddRowPiece.
    const auto piece = [&](std::int32_t row, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                           std::int32_t y2) __attribute__((always_inline))
    {
        if (y1 == y2)
            return;
        const std::int32_t column1 = x1 >> 8;
        const std::int32_t column2 = x2 >> 8;
        const std::int32_t fx1 = x1 & 255;
        const std::int32_t fx2 = x2 & 255;
        const std::int32_t dy = y2 - y1;
        SSum* const cells = grid + std::size_t(row) * pitch;
        std::uint64_t* const words = marks + std::size_t(row) * markPitch;
        const auto add = [cells](std::int32_t column, std::int32_t cover, std::int32_t area)
        {
            cells[column].cover += cover;
            cells[column].area += area;
        };
        if (column1 == column2)
        {
            // See AddRowPiece for the fetch.
            __builtin_prefetch(pixels + stride * row + 4 * column1, 1);
            words[column1 >> 6] |= std::uint64_t(1) << (column1 & 63);
            add(column1, dy, (fx1 + fx2) * dy);
            return;
        }
        // Either way along the row, without a branch on it: the first crossing's distance, the edge of the
        // first cell the piece leaves by and the step between columns.
        const bool right = x2 > x1;
        const std::int32_t low = right ? column1 : column2;
        __builtin_prefetch(pixels + stride * row + 4 * low, 1);
        MarkWords(words, static_cast<std::uint32_t>(low),
                  static_cast<std::uint32_t>(right ? column2 : column1));
        const std::int32_t exit = right ? kOne : 0;
        const std::int32_t step = right ? 1 : -1;
        SStepper32 crossing((right ? kOne - fx1 : fx1) * dy, right ? x2 - x1 : x1 - x2);
        std::int32_t y = y1 + crossing.value;
        add(column1, y - y1, (fx1 + exit) * (y - y1));
        std::int32_t column = column1 + step;
        if (column != column2)
        {
            crossing.SetStep(kOne * dy);
            do
            {
                crossing.Next();
                const std::int32_t next = y1 + crossing.value;
                add(column, next - y, kOne * (next - y));
                y = next;
            } while ((column += step) != column2);
        }
        add(column2, y2 - y, (fx2 + kOne - exit) * (y2 - y));
    };
    for (int i = 0; i < edges; ++i, at += 2)
    {
        const std::int32_t x1 = at[0] - ox;
        const std::int32_t y1 = at[1] - oy;
        const std::int32_t x2 = at[2] - ox;
        const std::int32_t y2 = at[3] - oy;
        if (y1 == y2)
            continue;
        const std::int32_t row1 = y1 >> 8;
        const std::int32_t row2 = y2 >> 8;
        if (row1 == row2)
        {
            piece(row1, x1, y1 & 255, x2, y2 & 255);
            continue;
        }
        const std::int32_t dx = x2 - x1;
        SStepper32 crossing;
        if (y2 > y1)
        {
            crossing.Begin((kOne - (y1 & 255)) * dx, y2 - y1);
            std::int32_t x = x1 + crossing.value;
            piece(row1, x1, y1 & 255, x, kOne);
            std::int32_t row = row1 + 1;
            if (row != row2)
            {
                crossing.SetStep(kOne * dx);
                do
                {
                    crossing.Next();
                    const std::int32_t next = x1 + crossing.value;
                    piece(row, x, 0, next, kOne);
                    x = next;
                } while (++row != row2);
            }
            piece(row2, x, 0, x2, y2 & 255);
            continue;
        }
        crossing.Begin((y1 & 255) * dx, y1 - y2);
        std::int32_t x = x1 + crossing.value;
        piece(row1, x1, y1 & 255, x, 0);
        std::int32_t row = row1 - 1;
        if (row != row2)
        {
            crossing.SetStep(kOne * dx);
            do
            {
                crossing.Next();
                const std::int32_t next = x1 + crossing.value;
                piece(row, x, kOne, next, 0);
                x = next;
            } while (--row != row2);
        }
        piece(row2, x, kOne, x2, y2 & 255);
    }
}

template <bool Dense>
[[gnu::always_inline]] inline void CCoverageCanvas::AddCell(std::int64_t x, std::int32_t y,
                                                            std::int32_t cover, std::int64_t area)
{
    if (x >= m_width)
        return;
    const auto column = static_cast<std::int32_t>(std::max<std::int64_t>(x, -1));
    if constexpr (Dense)
    {
        SSum& sum =
            m_work.grid[static_cast<std::size_t>(m_gridOrigin + std::int64_t(y) * m_gridPitch + column)];
        sum.cover += cover;
        sum.area += static_cast<std::int32_t>(area);
        return;
    }
    if (cover == 0 && area == 0)
        return;
    std::vector<SCell>& cells = m_work.cells;
    if (!cells.empty())
    {
        SCell& back = cells.back();
        if (back.x == column && back.y == y)
        {
            back.cover += cover;
            back.area += static_cast<std::int32_t>(area);
            return;
        }
    }
    cells.push_back({y, column, cover, static_cast<std::int32_t>(area)});
}

// Twice the signed area right of the pieces, in 1/256 pixel squared, to a coverage of 0 to 255.
[[gnu::always_inline]] inline std::int32_t CCoverageCanvas::Coverage(std::int64_t area, bool winding)
{
    auto c = static_cast<std::int32_t>(area >> 9);
    if (c < 0)
        c = -c;
    if (winding)
        return std::min(c, 255);
    c &= 511;
    return c > 256 ? 512 - c : c == 256 ? 255 : c;
}

// One row's cells in column order: each cell's pixel, and the run up to the next cell by the cover so far.
struct CCoverageCanvas::SRow
{
    CCoverageCanvas& canvas;
    std::int32_t y;
    bool winding;
    std::uint32_t pixel;
    std::int64_t cover = 0;
    std::int32_t x = 0; // the first pixel after the last cell

    [[gnu::always_inline]] void Cell(std::int32_t column, std::int64_t cellCover, std::int64_t area)
    {
        if (cover != 0 && column > x)
            if (const std::int32_t c = Coverage(cover * 2 * kOne, winding))
                canvas.Blend(y, x, column - x, c, pixel);
        cover += cellCover;
        if (column >= 0)
            if (const std::int32_t c = Coverage(cover * 2 * kOne - area, winding))
                canvas.Blend(y, column, 1, c, pixel);
        x = column + 1;
    }
    [[gnu::always_inline]] void End()
    {
        if (cover != 0 && x < canvas.m_width)
            if (const std::int32_t c = Coverage(cover * 2 * kOne, winding))
                canvas.Blend(y, x, canvas.m_width - x, c, pixel);
    }
};

// Columns column1 to column2 of a row (either way round), of the box.
[[gnu::always_inline]] inline void CCoverageCanvas::Mark(std::int32_t row, std::int64_t column1,
                                                         std::int64_t column2)
{
    MarkWords(m_work.marks.data() +
                  static_cast<std::size_t>(row - m_gridFirstRow) * static_cast<std::size_t>(m_markPitch),
              static_cast<std::uint32_t>(column1 - m_gridFirstColumn),
              static_cast<std::uint32_t>(column2 - m_gridFirstColumn));
}

// Bits first to last of a row's marks, first no greater than last.
[[gnu::always_inline]] inline void CCoverageCanvas::MarkWords(std::uint64_t* words, std::uint32_t first,
                                                              std::uint32_t last)
{
    const std::uint64_t from = ~std::uint64_t(0) << (first & 63);
    const std::uint64_t to = ~std::uint64_t(0) >> (63 - (last & 63));
    const std::uint32_t a = first >> 6;
    const std::uint32_t b = last >> 6;
    if (a == b)
    {
        words[a] |= from & to;
        return;
    }
    words[a] |= from;
    for (std::uint32_t w = a + 1; w < b; ++w)
        words[w] = ~std::uint64_t(0);
    words[b] |= to;
}

// Kept for the colour of the last fill: a chart's lines fill ring after ring in one colour.
const CCoverageCanvas::SBlend* CCoverageCanvas::Blends(std::uint32_t pixel)
{
    if (!m_work.blendsFilled || m_work.blendsPixel != pixel)
    {
        for (std::uint32_t c = 0; c < m_work.blends.size(); ++c)
        {
            const std::uint32_t source = ByteMul(pixel, c);
            m_work.blends[c] = {source, 255u - qAlpha(source)};
        }
        m_work.blendsPixel = pixel;
        m_work.blendsFilled = true;
    }
    return m_work.blends.data();
}

// As SRow and Blend over each row's marked cells, with the image, grid and marks in locals that the
// pixels and sums written cannot alias. A marked cell left at zero is taken as any other: its pixel gets
// the coverage of the run it lies in, as the run would have given it.
template <bool Winding>
void CCoverageCanvas::SweepGrid(std::int32_t firstRow, std::int32_t lastRow, std::uint32_t pixel)
{
    const auto rows = static_cast<std::size_t>(lastRow - firstRow + 1);
    const auto pitch = static_cast<std::size_t>(m_markPitch);
    const auto gridPitch = static_cast<std::size_t>(m_gridPitch);
    const std::int32_t firstColumn = m_gridFirstColumn;
    const std::int32_t width = m_width;
    const qsizetype stride = m_stride;
    SSum* grid = m_work.grid.data();
    std::uint64_t* words = m_work.marks.data();
    auto* line = reinterpret_cast<std::uint32_t*>(m_bits + stride * firstRow);
    const bool opaque = qAlpha(pixel) == 255;
    const SBlend* const blends = Blends(pixel);
    for (std::size_t r = 0; r < rows; ++r, words += pitch, grid += gridPitch,
                     line = reinterpret_cast<std::uint32_t*>(reinterpret_cast<unsigned char*>(line) + stride))
    {
        std::int64_t cover = 0;
        std::int32_t x = 0; // the first pixel after the last cell
        for (std::size_t w = 0; w < pitch; ++w)
        {
            std::uint64_t marks = words[w];
            if (marks == 0)
                continue;
            words[w] = 0;
            SSum* const sums = grid + 64 * w;
            const std::int32_t base = firstColumn + static_cast<std::int32_t>(64 * w);
            do
            {
                const auto at = static_cast<std::int32_t>(__builtin_ctzll(marks));
                marks &= marks - 1;
                const SSum cell = sums[at];
                sums[at] = {};
                const std::int32_t column = base + at;
                if (cover != 0 && column > x) [[unlikely]]
                    if (const std::int32_t c = Coverage(cover * 2 * kOne, Winding))
                        BlendSpan(line + x, column - x, c, pixel, opaque);
                cover += cell.cover;
                x = column + 1;
                if (column < 0) [[unlikely]]
                    continue;
                if (const std::int32_t c = Coverage(cover * 2 * kOne - cell.area, Winding))
                {
                    // BlendSpan over one pixel, its products of the colour looked up.
                    const SBlend blend = blends[c];
                    line[column] = blend.source + ByteMulLanes(line[column], blend.rest);
                }
            } while (marks != 0);
        }
        if (cover != 0 && x < width)
            if (const std::int32_t c = Coverage(cover * 2 * kOne, Winding))
                BlendSpan(line + x, width - x, c, pixel, opaque);
    }
}

void CCoverageCanvas::Sweep(std::int32_t firstRow, std::int32_t lastRow, bool winding, std::uint32_t pixel)
{
    if (m_work.cells.empty())
        return;
    // Cells to their rows by counting, then each row's few cells by column.
    const auto rows = static_cast<std::size_t>(lastRow - firstRow + 1);
    m_work.rowStarts.assign(rows + 1, 0);
    for (const SCell& cell : m_work.cells)
        ++m_work.rowStarts[static_cast<std::size_t>(cell.y - firstRow) + 1];
    for (std::size_t r = 1; r <= rows; ++r)
        m_work.rowStarts[r] += m_work.rowStarts[r - 1];
    m_work.sorted.resize(m_work.cells.size());
    for (const SCell& cell : m_work.cells)
        m_work.sorted[static_cast<std::size_t>(
            m_work.rowStarts[static_cast<std::size_t>(cell.y - firstRow)]++)] = cell;
    const auto byColumn = [](const SCell& a, const SCell& b) { return a.x < b.x; };
    SCell* begin = m_work.sorted.data();
    for (std::size_t r = 0; r < rows; ++r)
    {
        // Counting moved each start to the next row's.
        SCell* const end = m_work.sorted.data() + m_work.rowStarts[r];
        // A few rows ahead, the pixels of a row's first cell are fetched while this row is blended.
        constexpr std::size_t kAhead = 4;
        if (r + kAhead < rows)
            if (const std::int32_t start = m_work.rowStarts[r + kAhead - 1];
                start != m_work.rowStarts[r + kAhead])
            {
                const SCell& ahead = m_work.sorted[static_cast<std::size_t>(start)];
                __builtin_prefetch(m_bits + m_stride * ahead.y + 4 * std::max(ahead.x, 0), 1);
            }
        if (begin == end)
            continue;
        if (end - begin <= 16)
        {
            for (SCell* i = begin + 1; i < end; ++i)
                for (SCell* j = i; j > begin && j->x < (j - 1)->x; --j)
                    std::swap(*j, *(j - 1));
        }
        else
            std::sort(begin, end, byColumn);
        SRow row{*this, begin->y, winding, pixel};
        for (const SCell* cell = begin; cell != end;)
        {
            const std::int32_t column = cell->x;
            std::int64_t area = 0;
            std::int64_t cover = 0;
            for (; cell != end && cell->x == column; ++cell)
            {
                cover += cell->cover;
                area += cell->area;
            }
            row.Cell(column, cover, area);
        }
        row.End();
        begin = end;
    }
}

[[gnu::always_inline]] inline void CCoverageCanvas::Blend(std::int32_t y, std::int32_t x, std::int32_t count,
                                                          std::int32_t coverage, std::uint32_t pixel)
{
    BlendSpan(reinterpret_cast<std::uint32_t*>(m_bits + m_stride * y) + x, count, coverage, pixel,
              qAlpha(pixel) == 255);
}
} // namespace vc
