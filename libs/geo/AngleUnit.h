#pragma once
// Angle units of the geometry code: the codes of pvc::CAngle::Units (0 degrees, 1 minutes of arc,
// 2 seconds of arc, 3 radians, 4 mils, 6400 to the circle). The conversions are the value types' own, so
// a geographic point and the geometry code convert to the same last bit.

namespace geo
{
using AngleUnit = int;

// Degrees from a value in the unit; NaN for an unknown unit.
double ConvertToDegrees(AngleUnit unit, double value) noexcept;
// A value in the unit from degrees; NaN for an unknown unit.
double ConvertDegreesTo(AngleUnit unit, double degrees) noexcept;
} // namespace geo
