/*
 * Streams a window placement to and from a settings record, and turns its stored normal rectangle
 * into one that fits the present screens. WritePlacement and ReadPlacement must keep the same
 * field order, because the record holds bare numbers without names. ReadPlacement passes on what
 * the entry says; UsableNormalRect decides whether the rectangle can be applied.
 */
#include "mfcx/WndPlacement.h"

#include <algorithm>
#include <cstdint>

namespace mfcx
{
void WritePlacement(pmx::CProfileString& record, const SWindowPlacement& p)
{
    record << p.showCmd << p.minPosition << p.maxPosition << p.normal;
}

SWindowPlacement ReadPlacement(pmx::CProfileString& record)
{
    SWindowPlacement p;
    record >> p.showCmd >> p.minPosition >> p.maxPosition >> p.normal;
    return p;
}

std::optional<QRect> UsableNormalRect(const SWindowPlacement& placement, std::span<const QRect> screens)
{
    QRect virtualScreen;
    for (const QRect& screen : screens)
        virtualScreen |= screen;
    // Widened first: the stored edges may be anywhere in the int range.
    const std::int64_t left = placement.normal.left;
    const std::int64_t top = placement.normal.top;
    const std::int64_t right = placement.normal.right;
    const std::int64_t bottom = placement.normal.bottom;
    const std::int64_t vLeft = virtualScreen.left();
    const std::int64_t vTop = virtualScreen.top();
    // Left plus width gives an exclusive edge like the stored ones; QRect::right() would be one
    // less.
    const std::int64_t vRight = vLeft + virtualScreen.width();
    const std::int64_t vBottom = vTop + virtualScreen.height();
    if (right <= left || bottom <= top || virtualScreen.isEmpty())
        return std::nullopt;
    if (right <= vLeft || left >= vRight || bottom <= vTop || top >= vBottom)
        return std::nullopt;
    // Cutting the size first keeps vRight - width at or above vLeft, as std::clamp requires. On
    // screens spanning 0 to 2304, stored edges -100 and 300 give width 400 and x = clamp(-100, 0,
    // 1904) = 0.
    const std::int64_t width = std::min(right - left, vRight - vLeft);
    const std::int64_t height = std::min(bottom - top, vBottom - vTop);
    const std::int64_t x = std::clamp(left, vLeft, vRight - width);
    const std::int64_t y = std::clamp(top, vTop, vBottom - height);
    const QRect result{int(x), int(y), int(width), int(height)};
    if (std::none_of(screens.begin(), screens.end(), [&](const QRect& s) { return s.intersects(result); }))
        return std::nullopt;
    return result;
}
} // namespace mfcx
