/*
 * Cuts a segment to a half-open rectangle and hands the remainder to the polyline; separately
 * decides which halves of a span are worth subdividing further. AddClippedPixelSegment computes
 * both outside codes, rejects a shared side and calls ClipPixelSegment only when an endpoint lies
 * outside. ClipPixelSegment relies on that order: given two equal non-zero codes it changes
 * nothing and returns true. DecideSpanHalves works without the codes.
 */
#include "vc/PixelSegmentClip.h"

#include "vc/PixelPolylines.h"

#include <algorithm>
#include <cmath>

namespace vc
{
int PixelClipCode(const geo::SPixelF& p, const SPixelClipRect& r) noexcept
{
    // Summed in double, since left + width can exceed the int32 range. With left 10 and width 20,
    // x = 10 is inside and x = 30 gets bit 2.
    const double right = static_cast<double>(r.left) + r.width;
    const double bottom = static_cast<double>(r.top) + r.height;
    int code = 0;
    if (p.x < r.left)
        code |= 1;
    else if (p.x >= right)
        code |= 2;
    if (p.y < r.top)
        code |= 4;
    else if (p.y >= bottom)
        code |= 8;
    return code;
}

bool ClipPixelSegment(geo::SPixelF& p0, geo::SPixelF& p1, const SPixelClipRect& r) noexcept
{
    int c0 = PixelClipCode(p0, r);
    int c1 = PixelClipCode(p1, r);
    const double edges[4] = {static_cast<double>(r.left), static_cast<double>(r.left) + r.width,
                             static_cast<double>(r.top), static_cast<double>(r.top) + r.height};
    for (int i = 0; i < 4; ++i)
    {
        const int bit = 1 << i;
        // Codes that differ in this bit put the endpoints on opposite sides of the edge, so the
        // divisor below cannot be zero.
        if (((c0 ^ c1) & bit) == 0)
            continue;
        geo::SPixelF& q = (c0 & bit) ? p0 : p1;
        const geo::SPixelF& o = (c0 & bit) ? p1 : p0;
        const double e = edges[i];
        if (i < 2)
        {
            const double t = (e - q.x) / (static_cast<double>(o.x) - q.x);
            q = {static_cast<float>(e), static_cast<float>(q.y + t * (static_cast<double>(o.y) - q.y))};
        }
        else
        {
            const double t = (e - q.y) / (static_cast<double>(o.y) - q.y);
            q = {static_cast<float>(q.x + t * (static_cast<double>(o.x) - q.x)), static_cast<float>(e)};
        }
        // An endpoint moved to the right or bottom edge can keep its bit, as those edges count as
        // outside; each edge is visited once, so it is not cut again. From (50, 50) to (150, 50)
        // with right = 100, t is 0.5 and p1 becomes (100, 50).
        c0 = PixelClipCode(p0, r);
        c1 = PixelClipCode(p1, r);
        if (c0 & c1)
            return false;
    }
    return true;
}

void AddClippedPixelSegment(CPixelPolylines& out, const SPixelClipRect& r, geo::SPixelF p0, geo::SPixelF p1)
{
    // A NaN fails every comparison and would get code 0, as if inside.
    if (!std::isfinite(p0.x) || !std::isfinite(p0.y) || !std::isfinite(p1.x) || !std::isfinite(p1.y))
        return;
    const int c0 = PixelClipCode(p0, r);
    const int c1 = PixelClipCode(p1, r);
    if (c0 & c1)
        return;
    if ((c0 | c1) != 0 && !ClipPixelSegment(p0, p1, r))
        return;
    out.AddSegment(p0, p1);
}

SSpanHalves DecideSpanHalves(const geo::SPixelF& p, const geo::SPixelF& m, const geo::SPixelF& q,
                             const geo::RECT& z, std::int32_t budget, double previousDeviation) noexcept
{
    SSpanHalves h;
    const double cx = (static_cast<double>(p.x) + q.x) / 2;
    const double cy = (static_cast<double>(p.y) + q.y) / 2;
    const double vx = m.x - cx;
    const double vy = m.y - cy;
    auto side = [&](double x, double y) {
        const double s = (x - cx) * vy - (y - cy) * vx;
        return s < -0.01 ? -1 : (s > 0.01 ? 1 : 0);
    };
    if (vx != 0 || vy != 0)
    {
        const double l = z.left, t = z.top, r = z.right, b = z.bottom;
        const int s1 = side(l, t), s2 = side(r, t), s3 = side(l, b), s4 = side(r, b);
        // P and Q mirror each other about the chord middle, so P's side alone tells the halves
        // apart.
        const int s0 = side(p.x, p.y);
        // The whole rectangle on one side of the line through the chord middle and M: only the half on
        // that side can be seen.
        if (s1 != 0 && s1 == s2 && s1 == s3 && s1 == s4 && s0 != 0)
        {
            if (s0 == s1)
                h.keepSecond = false;
            else
                h.keepFirst = false;
        }
    }
    const double dx = static_cast<double>(p.x) - q.x;
    const double dy = static_cast<double>(p.y) - q.y;
    const double cross = vx * dy - vy * dx;
    // The floor of 0.1 avoids dividing by zero when P and Q coincide. For P (0, 0), Q (10, 0) and
    // M (5, 2), cross is 20 and the result 400 / 100 = 4.
    h.deviation2 = cross * cross / std::max(dx * dx + dy * dy, 0.1);
    if (budget <= 999 && previousDeviation > h.deviation2)
    {
        // The margin is twice M's distance from the chord, leaving room for a curve that bulges
        // past its straight halves: deviation2 = 4 widens the rectangle by 4 pixels each way.
        const double e = 2 * std::sqrt(h.deviation2);
        auto beyond = [&](const geo::SPixelF& a, const geo::SPixelF& b) {
            return (a.x < z.left - e && b.x < z.left - e) || (a.x > z.right + e && b.x > z.right + e) ||
                   (a.y < z.top - e && b.y < z.top - e) || (a.y > z.bottom + e && b.y > z.bottom + e);
        };
        if (beyond(p, m))
            h.keepFirst = false;
        if (beyond(m, q))
            h.keepSecond = false;
    }
    return h;
}
} // namespace vc
