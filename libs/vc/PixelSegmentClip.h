#pragma once
// Clipping one float pixel segment to a rectangle before it joins a polyline; shared by the projections'
// geographic-line subdivision.
#include "geo/GeoPix.h"

namespace vc
{
class CPixelPolylines;

struct SPixelClipRect
{
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// Bit 1 left of the rectangle, 2 at or right of left + width, 4 above, 8 at or below top + height.
int PixelClipCode(const geo::SPixelF& p, const SPixelClipRect& r) noexcept;
// Cohen-Sutherland on floats; false when nothing of the segment is inside.
bool ClipPixelSegment(geo::SPixelF& p0, geo::SPixelF& p1, const SPixelClipRect& r) noexcept;
// Appends the visible piece; a pixel that is not finite drops the segment.
void AddClippedPixelSegment(CPixelPolylines& out, const SPixelClipRect& r, geo::SPixelF p0, geo::SPixelF p1);

// The visibility step of geographic-line subdivision: of the halves P -> M and M -> Q, which can still
// reach the rectangle, and the squared pixel distance of M from the chord.
struct SSpanHalves
{
    bool keepFirst = true;
    bool keepSecond = true;
    double deviation2 = 0;
};
SSpanHalves DecideSpanHalves(const geo::SPixelF& p, const geo::SPixelF& m, const geo::SPixelF& q,
                             const geo::RECT& rect, std::int32_t budget, double previousDeviation) noexcept;
} // namespace vc
