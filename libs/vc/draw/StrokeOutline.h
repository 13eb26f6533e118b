#pragma once
// The outline the painter's stroker gives an open polyline with a solid pen, flat caps and miter joins:
// each side offset by half the width, joined by miters cut at width x limit, inner corners taken through
// the vertex. Worked out in plain doubles with the very operations of the painter's line arithmetic, so
// every point is the painter's to the last bit. A polyline is open even when it ends where it starts.

#include "geo/GeoPix.h"

#include <QPointF>

namespace vc
{
// Room StrokeOutline needs for a polyline of count points, the closing point included.
constexpr int StrokeOutlineCapacity(int count)
{
    return 8 * count + 8;
}

// Writes the closed outline (its last point repeats the first) and returns the number of points; 0 when
// every point of the polyline is the same. Points and width must be finite.
int StrokeOutline(const QPointF* points, int count, double width, double miterLimit, QPointF* outline);

// A polyline straight along a row or a column that keeps its way has a box for an outline (its other
// points lie on the box's sides): writes two opposite corners, as StrokeOutline would work them out, and
// answers true. False for any other polyline, which needs StrokeOutline.
bool StrokeOutlineBox(const QPointF* points, int count, double width, QPointF& corner, QPointF& opposite);
// The same for float points, taken as the doubles they convert to.
bool StrokeOutlineBox(const geo::SPixelF* points, int count, double width, QPointF& corner, QPointF& opposite);

// Either kind of point's coordinates, as doubles.
[[gnu::always_inline]] inline double XOf(const QPointF& p)
{
    return p.x();
}
[[gnu::always_inline]] inline double YOf(const QPointF& p)
{
    return p.y();
}
[[gnu::always_inline]] inline double XOf(const geo::SPixelF& p)
{
    return p.x;
}
[[gnu::always_inline]] inline double YOf(const geo::SPixelF& p)
{
    return p.y;
}
} // namespace vc
