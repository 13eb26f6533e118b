#include "vc/PixelPolylines.h"

#include <algorithm>

namespace vc
{
void CPixelPolylines::AddSegment(geo::SPixelF p0, geo::SPixelF p1)
{
    if (!points.empty() && !counts.empty() && IsNearPixel(points.back(), p0))
    {
        if (!IsNearPixel(p1, points.back()))
        {
            points.push_back(p1);
            ++counts.back();
        }
        return;
    }
    // A last part of two points that are one spot on the screen is worth nothing: reuse it.
    if (!counts.empty() && counts.back() == 2 && points.size() >= 2 &&
        IsNearPixel(points[points.size() - 1], points[points.size() - 2]))
    {
        points[points.size() - 2] = p0;
        points.back() = p1;
        return;
    }
    points.push_back(p0);
    points.push_back(p1);
    counts.push_back(2);
}

void CPixelPolylines::RemoveLastPoints(std::size_t count) noexcept
{
    points.resize(points.size() - std::min(count, points.size()));
}
} // namespace vc
