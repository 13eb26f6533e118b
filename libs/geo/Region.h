#pragma once
// A clip region as a list of disjoint rectangles, which the drawing layer turns into its own region
// type. A region may be detached (nothing set yet) or attached and possibly empty; the projections tell
// the two apart ("attaches nothing" versus "attaches an empty region").
#include "geo/PixelRect.h"

#include <vector>

namespace geo
{
class CRgn
{
public:
    bool IsAttached() const noexcept { return m_attached; }
    bool IsEmpty() const noexcept { return m_rects.empty(); }
    // Disjoint, non-empty rectangles.
    const std::vector<RECT>& GetRects() const noexcept { return m_rects; }

    // Attaches the rectangle (an empty one gives an attached empty region).
    void CreateRectRgn(const RECT& r);
    void Detach() noexcept;
    void Intersect(const RECT& r);
    void Subtract(const RECT& r);
    bool Contains(const POINT& p) const noexcept;
    // Sum of the rectangles' areas (exact, as they are disjoint).
    std::int64_t GetArea() const noexcept;

private:
    bool m_attached = false;
    std::vector<RECT> m_rects;
};

// The affine map from logical to device units that the drawing layer reads off its painter:
// device x = m11 x + m21 y + dx, device y = m12 x + m22 y + dy.
struct SDeviceMapping
{
    double m11 = 1;
    double m12 = 0;
    double m21 = 0;
    double m22 = 1;
    double dx = 0;
    double dy = 0;
};

// The rectangle spanned by the mapped corners (left, top) and (right, bottom), rounded half away from
// zero and saturated at the int32 limits, normalised so that left <= right and top <= bottom.
RECT MapRect(const SDeviceMapping& mapping, const RECT& r) noexcept;
} // namespace geo
