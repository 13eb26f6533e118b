#pragma once
// What the angle, bearing and velocity formatters share: rounding a direction to a whole number of steps,
// and reading degrees, minutes and seconds of arc back from their text.

#include "pvcui/TextReader.h"

#include <QString>

#include <cmath>

namespace pvcui::detail
{
inline constexpr int SecondsPerCircle = 1296000;

// A count of steps rounded half away from zero, kept as a whole double so that no value (a NaN, a
// direction of many turns) makes a conversion to int undefined; a NaN stays NaN.
inline double RoundHalfAway(double steps) noexcept
{
    return steps >= 0 ? std::trunc(steps + 0.5) : -std::trunc(0.5 - steps);
}

// count units of unitSeconds each, in seconds of arc: 1 when that is not positive, and no more than the
// int range (a step wider than a circle rounds everything to 0 either way).
int ResolutionSeconds(int count, int unitSeconds) noexcept;

// Reads a direction as the formatters write it: whole degrees, either with a decimal fraction after "."
// ("045.5°") or followed by whole minutes and seconds of arc ("123° 27' 05\""). Without its symbol a
// number is the next field in that order; the degree sign may be required. On failure returns false with
// the reader where reading stopped and what was expected there.
bool ReadDirection(CTextReader& reader, bool requireDegreeSign, double& degrees, QString& expected);

// A reference letter ("T", "M" or "C", any letter case) when one follows; otherwise 3 (none).
int ReadReference(CTextReader& reader);
} // namespace pvcui::detail
