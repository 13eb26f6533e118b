#pragma once
// Mean longitudes of the sun and moon and the day count they are taken at. Every harmonic argument of
// the server goes through these, so the predictions agree with the published tables.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace pvc
{
class CDateTime;
class CTimeZone;
} // namespace pvc

namespace tide
{
// Degrees to radians as the published tables' arguments were computed: this value, not pi/180 to full
// precision. Arctangents are divided by it on the way back.
inline constexpr double kRadiansPerDegree = 0.017453293;

// The day count x of the arguments: standard-time days (1 January of year 0 is day 1) plus 62, so that
// day 730548 is 1 January 2000.
inline constexpr double kArgumentDayOffset = 62.0;

// The argument days the caches work with (about the years -5.4 million to 5.4 million): a nodal block's
// last day, up to a year past its time's, must still be a 32-bit day.
inline constexpr double kLargestArgumentDay = 2.0e9;

// x for a time: its day count in the zone's standard time (bias plus standard bias; daylight saving never
// applies), plus the offset. Held within kLargestArgumentDay either way, so that the caches can take any
// time.
double ArgumentDayCount(const pvc::CDateTime& time, const pvc::CTimeZone& zone);
// Whether the time's count lies within kLargestArgumentDay as it is. A time beyond it has no arguments of
// its own; the predictors answer it with heights and rates that are not a number.
bool HasArgumentDay(const pvc::CDateTime& time, const pvc::CTimeZone& zone);
// The same two from the time's value and the zone's standard bias (bias plus standard bias, in days), for
// loops over many times of one zone.
inline double ArgumentDayCount(double time, double standardBias)
{
    return std::clamp(time - standardBias + kArgumentDayOffset, -kLargestArgumentDay, kLargestArgumentDay);
}
inline bool HasArgumentDay(double time, double standardBias)
{
    return std::fabs(time - standardBias + kArgumentDayOffset) <= kLargestArgumentDay;
}
// The standard bias of the zone in days.
double StandardBias(const pvc::CTimeZone& zone);
// The day d = floor(x) of a count from ArgumentDayCount.
std::int32_t ArgumentDay(double x);

// Mean longitudes in degrees at 00:00 of an argument day, not reduced modulo 360.
struct SMeanLongitudes
{
    double h = 0.0;  // mean sun
    double s = 0.0;  // mean moon
    double p = 0.0;  // lunar perigee
    double N = 0.0;  // moon's ascending node
    double p1 = 0.0; // solar perigee
};

SMeanLongitudes MeanLongitudes(std::int32_t day);

// The argument vector in the order of the Doodson code positions: h - s, s, h, p, N, p1, 90 degrees.
std::array<double, 7> ArgumentVector(const SMeanLongitudes& l);
} // namespace tide
