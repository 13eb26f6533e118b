#pragma once
// Aliased polygon fills and wide solid polylines written straight into a painter's image, for the many
// small shapes of a chart where the painter's own set-up per call costs more than the pixels. The pixels
// are the painter's: the outline of a stroke is built by the same steps as the painter's stroker, its
// points rounded to 1/64 pixel, and rows are sampled at pixel centres with the same fixed-point steps as
// its aliased scan converter. Only states it reproduces exactly are taken on; Open() says so, and the
// caller paints through the painter otherwise.

#include "geo/GeoPix.h"

#include <QPointF>

#include <cstdint>
#include <vector>

class QPainter;

namespace vc
{
class CSpanCanvas
{
public:
    enum EHint
    {
        ePainterHints,
        eAliased // the caller paints aliased whatever the painter's hint says, as colour fills do
    };
    // Unusable unless the painter paints into a 32-bit RGB image without antialiasing, clipping, a
    // transform beyond a translation, another composition mode or an opacity.
    explicit CSpanCanvas(QPainter& painter, EHint hint = ePainterHints);
    ~CSpanCanvas();
    CSpanCanvas(const CSpanCanvas&) = delete;
    CSpanCanvas& operator=(const CSpanCanvas&) = delete;
    bool IsUsable() const noexcept { return m_bits != nullptr; }
    // Whether a colour (0xAARRGGBB) blends exactly as the painter would blend it.
    bool CanPaint(std::uint32_t argb) const noexcept { return m_bits && ((argb >> 24) == 255 || m_premultiplied); }

    // One ring of integer points, even-odd, as a polygon fill without a pen. False when the points
    // lie too far out to be taken on; nothing is painted then.
    bool FillPolygon(const QPoint* points, int count, std::uint32_t argb);
    // One open polyline with a solid pen of the width (over 1 pixel), flat caps and miter joins of the
    // limit. False when it is not taken on; nothing is painted then.
    bool StrokePolyline(const QPointF* points, int count, double width, double miterLimit, std::uint32_t argb);
    // The same for float points: a line along an axis, the common case, is filled from them without a copy.
    bool StrokePolyline(const geo::SPixelF* points, int count, double width, double miterLimit, std::uint32_t argb);

private:
    struct SEdge
    {
        std::int64_t x; // 16.16, the crossing of the current row
        std::int64_t step;
        std::int32_t top;
        std::int32_t bottom;
        std::int32_t winding;
        std::int32_t next = -1; // the next edge of the same first row, or -1
    };
    struct SCrossing
    {
        std::int32_t x;
        std::int32_t winding;
    };

    // The working storage of a canvas, kept for the thread's next canvas when this one ends: a chart's
    // buckets and lines open many, and growing it afresh each time cost more than some of their fills.
    struct SBuffers;
    static SBuffers& Spare();
    void Swap(SBuffers& buffers) noexcept;

    // Whether a stroke can be taken on: the pen and every point.
    template <class Point>
    bool TakesStroke(const Point* points, int count, double width, double miterLimit, std::uint32_t argb) const;
    void Begin();
    // The edges of a closed run of 26.6 points.
    void AddContour(const std::int32_t* xy, int count);
    void AddEdge(std::int32_t ax, std::int32_t ay, std::int32_t bx, std::int32_t by);
    bool ClipEdge(std::int64_t& x, std::int32_t& top, std::int32_t& bottom, std::int64_t step, std::int64_t side,
                  std::int32_t winding);
    void Fill(bool winding, std::uint32_t argb);
    // The fill of a box between two opposite corners, placed and rounded to 26.6 as any point: what Fill
    // gives its two sides across the rows (the sides along the rows cross no row centre), with either
    // rule. False, drawing nothing, when a corner lies beyond the coordinates the canvas holds.
    bool FillBox(const QPointF& from, const QPointF& to, std::uint32_t argb);
    void Span(int y, int x0, int x1, std::uint32_t pixel, bool opaque);

    unsigned char* m_bits = nullptr;
    qsizetype m_stride = 0;
    int m_width = 0;
    int m_height = 0;
    bool m_premultiplied = false;
    double m_dx = 0;
    double m_dy = 0;
    std::vector<SEdge> m_edges; // the first m_edgeCount are the shape's
    std::size_t m_edgeCount = 0;
    std::vector<std::int32_t> m_rowFirst; // the last edge of each row's chain
    std::vector<SEdge*> m_active;
    std::vector<std::int32_t> m_points; // 26.6 pairs of the contour being built
    std::vector<QPointF> m_outline;
    std::vector<QPointF> m_line; // a float polyline that is not a box, as doubles
};
} // namespace vc
