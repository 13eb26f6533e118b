#pragma once
// For tests only: the time and speed units the tests write their values in (days, metres per second).

namespace tide::testunits
{
inline constexpr double kMinute = 1.0 / 1440.0;
inline constexpr double kHour = 1.0 / 24.0;
inline constexpr double kKnot = 0.5144444444444445;
} // namespace tide::testunits
