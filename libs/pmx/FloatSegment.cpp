/*
 * Clips a float segment to a rectangle, crosses it with another segment and tests it against a
 * rectangle. ClipToRect passes one working copy through four edge steps, each seeing the ends the
 * earlier ones moved. IntersectsRect settles the plain cases by comparison and falls back on that
 * clipping.
 */
#include "pmx/FloatSegment.h"

#include <algorithm>
#include <cmath>

namespace pmx
{
namespace
{
// Moves the outside end of the segment onto the edge line; false when both ends are outside.
// inside(x, y) says whether a point is on the inner side of the edge.
template <class Inside, class Cross> bool ClipEdge(CFloatSegment& s, Inside inside, Cross cross)
{
    const bool in1 = inside(s.x1, s.y1);
    const bool in2 = inside(s.x2, s.y2);
    if (!in1 && !in2)
        return false;
    if (!in1)
        cross(s.x1, s.y1, s.x2, s.y2);
    else if (!in2)
        cross(s.x2, s.y2, s.x1, s.y1);
    return true;
}
} // namespace

CFloatSegment CFloatSegment::ClipToRect(float left, float top, float width, float height) const
{
    const float right = left + width;
    const float bottom = top + height;
    const auto inClosed = [&](float x, float y)
    { return left <= x && x <= right && top <= y && y <= bottom; };
    // More than a shortcut: the left and top steps below are strict, so a segment lying on the
    // left edge, such as (0, 5)-(0, 15), would come out empty without it.
    if (inClosed(x1, y1) && inClosed(x2, y2))
        return *this;

    // Moves (x, y) to where the line through it and (ox, oy) meets x = edge, or y = edge.
    const auto toVertical = [](float edge)
    {
        return [edge](float& x, float& y, float ox, float oy)
        {
            // ClipEdge calls this only with the ends on different sides, so ox - x is not zero. y
            // comes first because it needs the old x.
            y = float(double(y) + (double(oy) - y) * (double(edge) - x) / (double(ox) - x));
            x = edge;
        };
    };
    const auto toHorizontal = [](float edge)
    {
        return [edge](float& x, float& y, float ox, float oy)
        {
            x = float(double(x) + (double(ox) - x) * (double(edge) - y) / (double(oy) - y));
            y = edge;
        };
    };

    CFloatSegment s = *this;
    // A segment touching the left or top edge from outside is dropped; one touching the right or
    // bottom edge shrinks to a point.
    if (!ClipEdge(
            s, [&](float x, float) { return x > left; }, toVertical(left)) ||
        !ClipEdge(
            s, [&](float x, float) { return x <= right; }, toVertical(right)) ||
        !ClipEdge(
            s, [&](float, float y) { return y > top; }, toHorizontal(top)) ||
        !ClipEdge(
            s, [&](float, float y) { return y <= bottom; }, toHorizontal(bottom)))
        return CFloatSegment();
    return s;
}

CFloatSegment CFloatSegment::ClipToRect(const QRect& rect) const
{
    return ClipToRect(float(rect.left()), float(rect.top()), float(rect.width()), float(rect.height()));
}

bool CFloatSegment::Intersect(float a, float b, float c, float d, float* point) const
{
    if (std::max(y1, y2) < std::min(b, d) || std::max(b, d) < std::min(y1, y2) ||
        std::max(x1, x2) < std::min(a, c) || std::max(a, c) < std::min(x1, x2))
        return false;

    const double dx = double(x2) - x1;
    const double dy = double(y2) - y1;
    const double ex = double(c) - a;
    const double ey = double(d) - b;
    const double den = ey * dx - ex * dy;
    // Zero for parallel or zero-length segments; the negated comparison also turns NaN away.
    if (!(std::fabs(den) >= 1e-7))
        return false;
    // s is the position along the given segment, t along this one. (0, 0)-(10, 10) with (0,
    // 10)-(10, 0) has den -200, s and t 0.5, crossing (5, 5).
    const double s = ((double(a) - x1) * dy - (double(b) - y1) * dx) / den;
    const double t = ((double(a) - x1) * ey - (double(b) - y1) * ex) / den;
    if (!(s >= 0 && s <= 1 && t >= 0 && t <= 1))
        return false;
    if (point != nullptr)
    {
        point[0] = float(x1 + t * dx);
        point[1] = float(y1 + t * dy);
    }
    return true;
}

bool CFloatSegment::IntersectsRect(float left, float top, float width, float height) const
{
    const float right = left + width;
    const float bottom = top + height;
    if ((y1 < top && y2 < top) || (x1 < left && x2 < left) || (x1 > right && x2 > right) ||
        (y1 > bottom && y2 > bottom))
        return false;
    const auto inHalfOpen = [&](float x, float y)
    { return left <= x && x < right && top <= y && y < bottom; };
    if (inHalfOpen(x1, y1) || inHalfOpen(x2, y2))
        return true;
    // Clipping to nothing or to a single point gives length 0, so a mere touch at a corner does
    // not count.
    return ClipToRect(left, top, width, height).GetLength() != 0;
}

double CFloatSegment::GetLength() const
{
    const double dx = double(x1) - x2;
    const double dy = double(y1) - y2;
    return std::sqrt(dx * dx + dy * dy);
}
} // namespace pmx
