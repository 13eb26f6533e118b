/*
 * Builds projected lines out of single segments and answers bounds and hit questions about them.
 * AddSegment keeps points and counts in step; IsNear later adds up the counts to find where each
 * part begins, so a wrong count shifts the parts after it. The geometry is left to
 * SegmentMeetsRect, which takes two corners and not a width and height.
 */
#include "vc/PixelPolylines.h"

#include <algorithm>

namespace vc
{
void CPixelPolylines::AddSegment(geo::SPixelF p0, geo::SPixelF p1)
{
    if (!points.empty() && !counts.empty() && IsNearPixel(points.back(), p0))
    {
        // Nearness is measured from the stored point, not from p0, so tiny steps add up: after 0,
        // a step to 0.2 is dropped and the next to 0.4 is stored.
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
    // The min keeps the unsigned subtraction from wrapping when count exceeds the size.
    points.resize(points.size() - std::min(count, points.size()));
}
} // namespace vc

namespace vc
{
bool SegmentMeetsRect(double ax, double ay, double bx, double by, double x0, double y0, double x1,
                      double y1) noexcept
{
    if (!(x0 <= x1 && y0 <= y1))
        return false;
    if (std::max(ax, bx) < x0 || std::min(ax, bx) > x1 || std::max(ay, by) < y0 || std::min(ay, by) > y1)
        return false;
    // The boxes overlap; the segment misses only when its line passes with all corners on one side.
    const double dx = bx - ax;
    const double dy = by - ay;
    int below = 0;
    int above = 0;
    for (const double cx : {x0, x1})
        for (const double cy : {y0, y1})
        {
            // The sign tells on which side of the line the corner lies. (0, 0)-(10, 10) against
            // [6, 9] x [0, 3] gives -60, -30, -90 and -60, so below is 4 and it misses. Zero
            // counts for neither side, so a touched corner meets.
            const double side = dx * (cy - ay) - dy * (cx - ax);
            below += side < 0;
            above += side > 0;
        }
    return below != 4 && above != 4;
}

SRectF CPixelPolylines::GetBounds() const noexcept
{
    if (points.empty())
        return {};
    float x0 = points.front().x;
    float y0 = points.front().y;
    float x1 = x0;
    float y1 = y0;
    for (const geo::SPixelF& p : points)
    {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

bool CPixelPolylines::IsNear(double tolerance, const SRectF& r) const noexcept
{
    const double x0 = r.left - tolerance;
    const double y0 = r.top - tolerance;
    const double x1 = x0 + r.width + 2 * tolerance;
    const double y1 = y0 + r.height + 2 * tolerance;
    std::size_t start = 0;
    for (const std::int32_t count : counts)
    {
        // Counts the caller has not yet corrected after RemoveLastPoints end the walk.
        if (count < 0 || static_cast<std::size_t>(count) > points.size() - start)
            break;
        // Starting at the second point leaves parts of zero or one point without a segment.
        for (std::size_t i = start + 1; i < start + static_cast<std::size_t>(count); ++i)
        {
            const geo::SPixelF& a = points[i - 1];
            const geo::SPixelF& b = points[i];
            if (SegmentMeetsRect(a.x, a.y, b.x, b.y, x0, y0, x1, y1))
                return true;
        }
        start += static_cast<std::size_t>(count);
    }
    return false;
}
} // namespace vc
