#pragma once
// Projected lines: float pixel points of all parts one after the other, and the point count of each
// part. The projections empty both before use.
#include "geo/GeoPix.h"

#include <cstdint>
#include <cmath>
#include <vector>

namespace vc
{
// (left, top, width, height); the bounds below have width = max x - min x, with no + 1.
struct SRect
{
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    friend bool operator==(const SRect&, const SRect&) = default;
};

struct SRectF
{
    float left = 0;
    float top = 0;
    float width = 0;
    float height = 0;
    friend bool operator==(const SRectF&, const SRectF&) = default;
};

// Whether the segment a-b meets the closed rectangle [x0, x1] x [y0, y1].
bool SegmentMeetsRect(double ax, double ay, double bx, double by, double x0, double y0, double x1,
                      double y1) noexcept;

class CPixelPolylines
{
public:
    std::vector<geo::SPixelF> points;
    std::vector<std::int32_t> counts;

    void Clear() noexcept
    {
        points.clear();
        counts.clear();
    }
    bool IsEmpty() const noexcept { return points.empty(); }
    // Joins p0-p1 to the last part when the last point lies within 0.3 pixel (in x and y) of p0, leaving
    // out a p1 that adds nothing; otherwise starts a new part, overwriting a last part that is only two
    // points within 0.3 pixel of each other.
    void AddSegment(geo::SPixelF p0, geo::SPixelF p1);
    // AddSegment(p0, p1) right after an AddSegment that ended at p0, whose end is then within 0.3 pixel
    // of the last point: p1 joins the last part. For callers adding a polyline point by point.
    [[gnu::always_inline]] void AddNextSegment(geo::SPixelF p1);
    // Points only: the caller drops or corrects the last part count.
    void RemoveLastPoints(std::size_t count) noexcept;
    // All zero without points.
    SRectF GetBounds() const noexcept;
    // Whether a segment of any part meets r grown by the tolerance on every side (edges included).
    bool IsNear(double tolerance, const SRectF& r) const noexcept;
};

// Within 0.3 pixel in both x and y: closer than anything a pixel line can show.
inline bool IsNearPixel(const geo::SPixelF& a, const geo::SPixelF& b) noexcept
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return dx <= 0.3f && dx >= -0.3f && dy <= 0.3f && dy >= -0.3f;
}

inline void CPixelPolylines::AddNextSegment(geo::SPixelF p1)
{
    // Whether p1 adds anything only sets the sizes: along a line wandering a fraction of a pixel per
    // point it is a coin toss, which a branch would keep mispredicting.
    const geo::SPixelF last = points.back();
    // IsNearPixel's test without its short circuit, so the compiler can keep it free of branches.
    const bool adds = !((std::abs(p1.x - last.x) <= 0.3f) & (std::abs(p1.y - last.y) <= 0.3f));
    points.push_back(p1);
    if (!adds)
        points.pop_back();
    counts.back() += adds;
}
} // namespace vc
