#pragma once
// The texts every stream display shares: rates and directions by the application's tidal-stream
// formatters, the rate unit's name for column lines, and the one rule of all of them, that a direction
// is shown only for a rate of at least 0.05 knot.

#include "pvc/Brg.h"

#include <QString>

namespace hv
{
// 0.05 knot in metres per second.
inline constexpr double kDirectionMinSpeed = 0.025722222222222226;

// The rate (m/s, its magnitude) is at least 0.05 knot; false for no number.
bool IsDirectionShown(double metresPerSecond);
// Either rate reaches 0.05 knot in magnitude; a rate that is no number counts as reaching it.
bool IsDiamondDirectionShown(double springRate, double neapRate);

// The speed by the tidal-stream speed formatter of the chosen unit, with or without the unit.
QString FormatStreamRate(double metresPerSecond, bool withUnits);
// The bearing by the tidal-stream bearing formatter, with or without units, for the reference (3: no
// letter).
QString FormatStreamBearing(const pvc::CBrg& bearing, int reference, bool withUnits);
// "m/s" when rates are shown in metres per second, else "kn".
QString GetStreamRateUnitName();
} // namespace hv
