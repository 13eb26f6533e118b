#pragma once
// Free helpers of the polygon cutting operations (CPolygon::Split, CPolygon::SplitAtSelfIntersections).
#include "geo/CylRect.h"

#include <span>
#include <vector>

namespace vc
{
// The crossing of segments AB and CD (ends included) on unwrapped positions, truncated to units; for
// parallel segments that overlap or touch, C.
bool IntersectionPoint(geo::SCylPoint& x, const geo::SCylPoint& a, const geo::SCylPoint& b,
                       const geo::SCylPoint& c, const geo::SCylPoint& d) noexcept;

// For the closed ring of unwrapped positions p: false only when SplitAtSelfIntersections would find no
// crossing, which then skips building its edge index.
bool MayCrossItself(std::span<const geo::SCylPoint> p);
// The same with every edge's rectangle worked out first, as for rings whose edges are not all plain
// short steps; tooManyRuns is not read (runs of any number are paired alike).
bool MayCrossItselfByRects(std::span<const geo::SCylPoint> p, bool tooManyRuns = false);

// Cut spacings (1e-7 degree) for a cell of the chart scale denominator and data extent: 4 cm at chart
// scale, raised to a tenth of the cell's mean size (then true).
bool GetSplitSpacing(int& lonSpacing, int& latSpacing, unsigned scale, const geo::SCylRect& extent);

// Turn of p, q, r on the map (north up, east right): +1 clockwise, -1 counter-clockwise, 0 straight.
// The cone and angular-order tests are written in this sense: a clockwise perimeter turns +1 at its
// convex corners.
int ClockwiseTurn(const geo::SCylPoint& p, const geo::SCylPoint& q, const geo::SCylPoint& r) noexcept;
} // namespace vc
