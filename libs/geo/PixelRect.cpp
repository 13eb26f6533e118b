/*
 * Cuts, grows and shifts pixel rectangles, with all edge arithmetic saturating so that coordinates
 * near the int32 limits stay pinned there instead of wrapping around.
 */
#include "geo/PixelRect.h"

#include <algorithm>
#include <limits>

namespace geo
{
namespace
{
std::int32_t SaturatedAdd(std::int32_t a, std::int32_t b) noexcept
{
    const std::int64_t sum = std::int64_t{a} + b;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}
} // namespace

bool IntersectRect(RECT& out, const RECT& a, const RECT& b) noexcept
{
    // Built in a local before out is written, so out may be the same object as a or b.
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    if (IsRectEmpty(r))
    {
        out = RECT{};
        return false;
    }
    out = r;
    return true;
}

void InflateRect(RECT& r, std::int32_t dx, std::int32_t dy) noexcept
{
    // The clamp keeps the negation in range: for a dx of -2147483648, whose negative does not fit
    // in int32, left moves by 2147483647.
    r.left = SaturatedAdd(r.left, -std::max(dx, -std::numeric_limits<std::int32_t>::max()));
    r.top = SaturatedAdd(r.top, -std::max(dy, -std::numeric_limits<std::int32_t>::max()));
    r.right = SaturatedAdd(r.right, dx);
    r.bottom = SaturatedAdd(r.bottom, dy);
}

void OffsetRect(RECT& r, std::int32_t dx, std::int32_t dy) noexcept
{
    r.left = SaturatedAdd(r.left, dx);
    r.right = SaturatedAdd(r.right, dx);
    r.top = SaturatedAdd(r.top, dy);
    r.bottom = SaturatedAdd(r.bottom, dy);
}
} // namespace geo
