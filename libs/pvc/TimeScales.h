#pragma once
// The astronomical time scales of an instant: Delta T (terrestrial minus universal time), Julian centuries
// of terrestrial time since J2000.0, the Greenwich mean sidereal angle, and the way back from a Julian
// ephemeris day to a UTC instant. The Julian Date of a date-time is its value plus 1721058.5.

#include "pvc/DateTime.h"

namespace pvc
{
// Delta T in seconds for the UTC calendar year of the instant (year 0 when uninitialised).
double GetDeltaT(const CDateTime& time) noexcept;
// Delta T in seconds for a calendar year.
double GetDeltaTForYear(int year) noexcept;
// Julian centuries of terrestrial time since J2000.0.
double GetJulianCenturiesTT(const CDateTime& time) noexcept;
// Greenwich mean sidereal angle in degrees, [0, 360).
double GetSiderealAngle(const CDateTime& time) noexcept;
// The UTC instant of a Julian ephemeris day (Delta T subtracted); uninitialised for NaN.
CDateTime FromJulianEphemerisDay(double jde) noexcept;
} // namespace pvc
