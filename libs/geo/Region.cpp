/*
 * Keeps a region as a list of non-empty rectangles that do not overlap, starting from one
 * rectangle and then clipped or cut by others. Intersect and Subtract rebuild the list and
 * preserve both properties, which GetArea needs to add up areas without counting a pixel twice.
 * MapRect separately carries a rectangle through a device mapping.
 */
#include "geo/Region.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace geo
{
void CRgn::CreateRectRgn(const RECT& r)
{
    // Set even for an empty rectangle, so an attached region without pixels differs from a
    // detached one.
    m_attached = true;
    m_rects.clear();
    if (!IsRectEmpty(r))
        m_rects.push_back(r);
}

void CRgn::Detach() noexcept
{
    m_attached = false;
    m_rects.clear();
}

void CRgn::Intersect(const RECT& r)
{
    std::vector<RECT> kept;
    for (const RECT& a : m_rects)
    {
        RECT c;
        if (IntersectRect(c, a, r))
            kept.push_back(c);
    }
    m_rects = std::move(kept);
}

void CRgn::Subtract(const RECT& r)
{
    std::vector<RECT> kept;
    for (const RECT& a : m_rects)
    {
        RECT c;
        if (!IntersectRect(c, a, r))
        {
            kept.push_back(a);
            // Nothing of this rectangle is cut away, so it stays whole.
            continue;
        }
        // Up to four bands: above, below, then left and right of the cut within its rows.
        const RECT pieces[] = {{a.left, a.top, a.right, c.top},
                               {a.left, c.bottom, a.right, a.bottom},
                               {a.left, c.top, c.left, c.bottom},
                               {c.right, c.top, a.right, c.bottom}};
        // Cutting (3, 4, 6, 8) out of (0, 0, 10, 10) leaves (0, 0, 10, 4), (0, 8, 10, 10), (0, 4,
        // 3, 8) and (6, 4, 10, 8): 40 + 20 + 12 + 16 = 88 pixels. A cut touching a side makes that
        // band empty, and it is dropped.
        for (const RECT& p : pieces)
            if (!IsRectEmpty(p))
                kept.push_back(p);
    }
    m_rects = std::move(kept);
}

bool CRgn::Contains(const POINT& p) const noexcept
{
    return std::any_of(m_rects.begin(), m_rects.end(), [&p](const RECT& r) { return PtInRect(r, p); });
}

std::int64_t CRgn::GetArea() const noexcept
{
    std::int64_t area = 0;
    // Widened before subtracting, as a width can exceed int32.
    for (const RECT& r : m_rects)
        area += (std::int64_t{r.right} - r.left) * (std::int64_t{r.bottom} - r.top);
    return area;
}

RECT MapRect(const SDeviceMapping& m, const RECT& r) noexcept
{
    const auto toInt = [](double v) {
        constexpr double lo = std::numeric_limits<std::int32_t>::min();
        constexpr double hi = std::numeric_limits<std::int32_t>::max();
        // Written as a negation so that NaN is caught here too; converting it or an out-of-range
        // double to an integer is undefined.
        if (!(v >= lo))
            return std::numeric_limits<std::int32_t>::min();
        if (!(v <= hi))
            return std::numeric_limits<std::int32_t>::max();
        return static_cast<std::int32_t>(std::round(v));
    };
    const double x0 = m.m11 * r.left + m.m21 * r.top + m.dx;
    const double y0 = m.m12 * r.left + m.m22 * r.top + m.dy;
    const double x1 = m.m11 * r.right + m.m21 * r.bottom + m.dx;
    const double y1 = m.m12 * r.right + m.m22 * r.bottom + m.dy;
    const std::int32_t a = toInt(x0), b = toInt(x1), c = toInt(y0), d = toInt(y1);
    // A mapping with negative scale swaps the corners, so the edges are sorted again.
    return RECT{std::min(a, b), std::min(c, d), std::max(a, b), std::max(c, d)};
}
} // namespace geo
