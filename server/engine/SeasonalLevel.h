#pragma once
// The seasonal change of mean level at a time, from a station's twelve monthly levels.

#include "pvc/DateTime.h"
#include "pvc/Distance.h"
#include "pvc/TimeZone.h"

#include <span>

namespace tide
{
// levels[k] is the level at the start of month k + 1 in the zone (automatic daylight saving); between two
// month starts the level runs linearly, December back to January. 0 m for an uninitialised time.
pvc::CDistance InterpolateSeasonalLevel(std::span<const pvc::CDistance, 12> levels,
                                        const pvc::CDateTime& time, const pvc::CTimeZone& zone);
} // namespace tide
