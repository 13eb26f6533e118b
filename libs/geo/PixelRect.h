#pragma once
// Integer pixel rectangles, points and sizes for the projections and their clip regions. A rectangle
// holds left and top but not right and bottom (PtInRect), as the window system's rectangles do; one with
// right <= left or bottom <= top is empty.
#include <cstdint>

namespace geo
{
struct POINT
{
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const POINT&, const POINT&) = default;
};

struct SIZE
{
    std::int32_t cx = 0;
    std::int32_t cy = 0;
    friend bool operator==(const SIZE&, const SIZE&) = default;
};

struct RECT
{
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    friend bool operator==(const RECT&, const RECT&) = default;
};

inline bool IsRectEmpty(const RECT& r) noexcept
{
    return r.right <= r.left || r.bottom <= r.top;
}

inline bool PtInRect(const RECT& r, const POINT& p) noexcept
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// The same test for a pixel already rounded but kept in a double, so that a pixel far outside the
// window never has to become an integer.
inline bool PtInRect(const RECT& r, double x, double y) noexcept
{
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// Empty results are (0, 0, 0, 0); returns false for them.
bool IntersectRect(RECT& out, const RECT& a, const RECT& b) noexcept;
// Grows every side; sums saturate at the int32 limits.
void InflateRect(RECT& r, std::int32_t dx, std::int32_t dy) noexcept;
void OffsetRect(RECT& r, std::int32_t dx, std::int32_t dy) noexcept;

// Two empty rectangles are not equal unless their fields are (as EqualRect compares fields).
inline bool EqualRect(const RECT& a, const RECT& b) noexcept
{
    return a == b;
}
} // namespace geo
