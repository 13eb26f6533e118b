// Small pixel operations of the drawing list: clamped centroids and moving label points out of the clip.
#include "s57/draw/DrawingList.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace s57
{
// Works on pixel geometry in two independent steps: averaging a ring into one centroid with a
// signed area, and pushing a point that lies inside the clip rectangle out of it. The centroid
// clamps each vertex to the rectangle on the fly and sums cross products edge by edge, starting
// from the last vertex so that the closing edge counts. If that sum is zero, the centre of the
// unclamped bounding box stands in and the area is 0. The push follows the ray from the clip's
// centre through the rounded point.
void ComputeClampedCentroid(geo::SPixelF& centroid, double& area, const geo::POINT* points, int count,
                            const geo::RECT& r)
{
    if (count < 1 || !points)
    {
        centroid = {0, 0};
        area = 0;
        return;
    }
    const auto clamped = [&](int i) {
        const geo::POINT& p = points[i];
        return std::pair{static_cast<double>(std::clamp(p.x, r.left, std::max(r.left, r.right))),
                         static_cast<double>(std::clamp(p.y, r.top, std::max(r.top, r.bottom)))};
    };
    double s = 0;
    double sx = 0;
    double sy = 0;
    auto [px, py] = clamped(count - 1);
    for (int i = 0; i < count; ++i)
    {
        const auto [x, y] = clamped(i);
        const double t = px * y - x * py;
        s += t;
        sx += (x + px) * t;
        sy += (y + py) * t;
        px = x;
        py = y;
    }
    if (s != 0)
    {
        centroid = {static_cast<float>(sx / (3 * s)), static_cast<float>(sy / (3 * s))};
        area = s / 2;
        return;
    }
    std::int32_t minX = points[0].x, maxX = points[0].x, minY = points[0].y, maxY = points[0].y;
    for (int i = 1; i < count; ++i)
    {
        minX = std::min(minX, points[i].x);
        maxX = std::max(maxX, points[i].x);
        minY = std::min(minY, points[i].y);
        maxY = std::max(maxY, points[i].y);
    }
    centroid = {static_cast<float>((static_cast<double>(maxX) - minX) * 0.5 + minX),
                static_cast<float>((static_cast<double>(maxY) - minY) * 0.5 + minY)};
    area = 0;
}

geo::SPixelF CDrawingList::MovePointOutOfClipRect(const geo::SPixelF& p) const
{
    const geo::RECT& r = m_ClipRect;
    // An empty clip has no inside, and rounding a NaN or infinity gives no usable direction, so
    // both return the point as it came.
    if (r.right <= r.left || r.bottom <= r.top || !std::isfinite(p.x) || !std::isfinite(p.y))
        return p;
    const double qx = std::round(static_cast<double>(p.x));
    const double qy = std::round(static_cast<double>(p.y));
    if (qx < r.left || qx >= r.right || qy < r.top || qy >= r.bottom)
        return p;
    // Integer division, so the centre is a whole pixel: edges 0 and 99 give 49.
    const double cx = (r.left + r.right) / 2;
    const double cy = (r.top + r.bottom) / 2;
    double dx = qx - cx;
    double dy = qy - cy;
    // The centre itself has no direction; it goes straight up, which also keeps t finite below.
    if (dx == 0 && dy == 0)
        dy = -1;
    // The first step along the ray that leaves the rectangle: the right and bottom edges are outside,
    // the left and top ones inside.
    const double inf = std::numeric_limits<double>::infinity();
    const double tx = dx > 0 ? (r.right - cx) / dx : dx < 0 ? (r.left - 1 - cx) / dx : inf;
    const double ty = dy > 0 ? (r.bottom - cy) / dy : dy < 0 ? (r.top - 1 - cy) / dy : inf;
    // The nearer edge wins. With clip {0, 0, 100, 80} and point (60, 50), tx is 50/10 = 5 and ty
    // is 40/10 = 4, so the point lands on (90, 80).
    const double t = std::min(tx, ty);
    return {static_cast<float>(cx + t * dx), static_cast<float>(cy + t * dy)};
}
} // namespace s57
