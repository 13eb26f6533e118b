#pragma once
// Antialiased polygon fills written straight into a painter's image, for the many small outlines of a
// chart's wide lines where the painter's own set-up per call costs far more than the pixels. The pixels
// are the painter's: points are rounded to 1/64 pixel and refined to 1/256, every edge is cut at the
// row and column lines of the pixel grid with the crossings rounded down as the painter's coverage
// scan converter rounds them, each pixel sums the signed area its pieces leave right of them, and the
// coverage blends as the painter blends a solid brush. Only states it reproduces exactly are taken on:
// IsUsable() and the fill's answer say so, and the caller paints through the painter otherwise.

#include <QPointF>
#include <Qt>

#include <array>
#include <cstdint>
#include <vector>

class QPainter;
class QPainterPath;

namespace vc
{
class CCoverageCanvas
{
public:
    // Unusable unless the painter paints antialiased into a premultiplied 32-bit image (or one without
    // alpha), without clipping, a transform beyond a translation, another composition mode or an opacity.
    // A ring whose box holds at most gridCells pixels sums its cells in a grid, a larger one lists and
    // sorts them.
    explicit CCoverageCanvas(QPainter& painter, std::size_t gridCells = 1 << 18);
    bool IsUsable() const noexcept { return m_bits != nullptr; }

    // One ring, closed back to its first point, as the painter fills it with a solid brush and no pen.
    // False when it is not taken on (points too far out, too many of them, a ring the painter fills by
    // another way); nothing is painted then.
    bool FillPolygon(const QPointF* points, int count, std::uint32_t argb, Qt::FillRule rule);
    // Rings one after another, counts[i] points each and each closed back to its first point, moved by
    // offset: as the painter fills a path of them (moves and lines only) with a solid brush and no pen.
    // False when they are not taken on; nothing is painted then.
    bool FillRings(const QPointF* points, const int* counts, int rings, QPointF offset, std::uint32_t argb,
                   Qt::FillRule rule);

private:
    struct SCell
    {
        std::int32_t y;
        std::int32_t x; // -1 holds every cell left of the image
        std::int32_t cover;
        std::int32_t area;
    };

    bool Fill(const QPointF* points, const int* counts, int rings, double dx, double dy, std::uint32_t argb,
              Qt::FillRule rule);
    // An edge between two points in 1/256 pixel.
    // Dense: the cells are summed in the grid, else listed.
    template <bool Dense> void AddLine(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2);
    // The piece of an edge within one row, its heights within the row.
    template <bool Dense>
    void AddRowPiece(std::int32_t row, std::int64_t x1, std::int32_t y1, std::int64_t x2, std::int32_t y2);
    template <bool Dense> void AddCell(std::int64_t x, std::int32_t y, std::int32_t cover, std::int64_t area);
    // As AddLine for the edges of a ring inside the image summed in the grid, their points moved by
    // whole pixels to the box's first cell.
    void AddLinesInside(const std::int32_t* at, int edges, std::int32_t ox, std::int32_t oy);
    struct SSum
    {
        std::int32_t cover = 0;
        std::int32_t area = 0;
    };
    struct SRow;
    static std::int32_t Coverage(std::int64_t area, bool winding);
    template <bool Winding> void SweepGrid(std::int32_t firstRow, std::int32_t lastRow, std::uint32_t pixel);
    void Sweep(std::int32_t firstRow, std::int32_t lastRow, bool winding, std::uint32_t pixel);
    void Blend(std::int32_t y, std::int32_t x, std::int32_t count, std::int32_t coverage,
               std::uint32_t pixel);

    // What a pixel at a coverage blends in with: BlendSpan's source, and the share of the pixel below that
    // stays. At coverage 255 an opaque colour's source is the colour and none stays.
    struct SBlend
    {
        std::uint32_t source;
        std::uint32_t rest;
    };
    // Indexed by coverage.
    const SBlend* Blends(std::uint32_t pixel);

    // The work space of every canvas on a thread: its grid is all zeros between fills.
    struct SWork
    {
        std::vector<std::int32_t> points; // 1/256 pairs of the ring, closed
        // The box's rows of cells, column -1 first where the box reaches left of the image.
        std::vector<SSum> grid;
        // A bit per cell of the box, row by row: set over every cell a row piece may have written.
        std::vector<std::uint64_t> marks;
        std::vector<SCell> cells;
        std::vector<SCell> sorted; // by row, then by column
        std::vector<std::int32_t> rowStarts;
        std::array<SBlend, 256> blends;
        std::uint32_t blendsPixel = 0;
        bool blendsFilled = false;
    };
    static SWork& Work();
    void Mark(std::int32_t row, std::int64_t column1, std::int64_t column2);
    static void MarkWords(std::uint64_t* words, std::uint32_t first, std::uint32_t last);

    unsigned char* m_bits = nullptr;
    qsizetype m_stride = 0;
    int m_width = 0;
    int m_height = 0;
    double m_dx = 0;
    double m_dy = 0;
    std::size_t m_gridCells;
    bool m_dense = false;
    SWork& m_work;
    std::int64_t m_gridOrigin = 0; // where cell (0, 0) would lie
    std::int32_t m_gridPitch = 0;
    std::int32_t m_gridFirstRow = 0;
    std::int32_t m_gridFirstColumn = 0;
    std::int32_t m_markPitch = 0; // words a row
    // For a ring inside the image: the pixel of the box's first cell.
    unsigned char* m_pixels = nullptr;
};

// The rings of a path of moves and lines, for FillRings; false for a path with curves.
bool PathRings(const QPainterPath& path, std::vector<QPointF>& points, std::vector<int>& counts);
} // namespace vc
