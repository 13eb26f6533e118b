#pragma once
// A line segment in float coordinates, for drag scrolling and the hit tests of drawing lists.

#include <QRect>

#include <utility>

namespace pmx
{
class CFloatSegment
{
public:
    // The empty segment.
    CFloatSegment() = default;
    CFloatSegment(int x1, int y1, int x2, int y2) : x1(float(x1)), y1(float(y1)), x2(float(x2)), y2(float(y2))
    {
    }
    CFloatSegment(float x1, float y1, float x2, float y2) : x1(x1), y1(y1), x2(x2), y2(y2) {}

    void SetEmpty() { *this = CFloatSegment(); }

    // The part of the segment within the rectangle (right = left + width, bottom = top + height); the
    // empty segment when none is. A segment with both ends in the closed rectangle comes back as it is.
    CFloatSegment ClipToRect(float left, float top, float width, float height) const;
    // For a rectangle in pixels: left, top, width and height as QRect gives them.
    CFloatSegment ClipToRect(const QRect& rect) const;

    std::pair<float, float> GetEnd() const { return {x2, y2}; }

    // Whether the segment crosses the segment (x1, y1)-(x2, y2); parallel and degenerate ones never
    // do. When it does and point is given, point[0] and point[1] receive the crossing.
    bool Intersect(float x1, float y1, float x2, float y2, float* point) const;

    bool IntersectsRect(float left, float top, float width, float height) const;

    double GetLength() const;

    bool operator==(const CFloatSegment&) const = default;

    float x1 = 0;
    float y1 = 0;
    float x2 = 0;
    float y2 = 0;
};
} // namespace pmx
