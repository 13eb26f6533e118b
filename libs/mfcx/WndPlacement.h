#pragma once
// A top-level window's placement as the settings entry "Position" keeps it: nine numbers, the show
// command, the minimised and maximised positions and the normal rectangle (frame included, right and
// bottom just outside). The entry is outside text: reading never fails, and what it gives is only used
// when it lands on the screens at a sane size.

#include "pmx/ProfileString.h"

#include <QRect>

#include <optional>
#include <span>

namespace mfcx
{
inline constexpr unsigned SW_SHOWNORMAL = 1;
inline constexpr unsigned SW_SHOWMINIMIZED = 2;
inline constexpr unsigned SW_SHOWMAXIMIZED = 3;

struct SWindowPlacement
{
    unsigned showCmd = SW_SHOWNORMAL;
    pmx::CPoint minPosition{-1, -1};
    pmx::CPoint maxPosition{-1, -1};
    pmx::CRect normal;
    friend bool operator==(const SWindowPlacement&, const SWindowPlacement&) = default;
};

void WritePlacement(pmx::CProfileString& record, const SWindowPlacement& placement);
// A missing or unreadable number reads as 0.
SWindowPlacement ReadPlacement(pmx::CProfileString& record);

// The normal frame rectangle to apply, or none when it is empty or lies off the virtual screen (the
// bounding rectangle of the screens). One larger than the virtual screen is cut to its size and one
// partly outside is moved onto it; one that then touches no screen at all (a gap between screens of
// different sizes) is refused too. So a damaged entry never opens a window at an absurd size or out of
// reach.
std::optional<QRect> UsableNormalRect(const SWindowPlacement& placement, std::span<const QRect> screens);
} // namespace mfcx
