#include "vc/PixelSegmentClip.h"

#include "vc/PixelPolylines.h"

#include <cmath>

namespace vc
{
int PixelClipCode(const geo::SPixelF& p, const SPixelClipRect& r) noexcept
{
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
        c0 = PixelClipCode(p0, r);
        c1 = PixelClipCode(p1, r);
        if (c0 & c1)
            return false;
    }
    return true;
}

void AddClippedPixelSegment(CPixelPolylines& out, const SPixelClipRect& r, geo::SPixelF p0, geo::SPixelF p1)
{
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
} // namespace vc
