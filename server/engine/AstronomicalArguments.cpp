/*
 * Turns a time and its zone into a day count, the count into a whole day, and that day into the
 * mean longitudes and vector behind the harmonic arguments.
 */
#include "engine/AstronomicalArguments.h"

#include "pvc/DateTime.h"
#include "pvc/TimeZone.h"

#include <algorithm>
#include <cmath>

namespace tide
{
double StandardBias(const pvc::CTimeZone& zone)
{
    return zone.GetBias(pvc::CTimeZone::StandardPeriod).GetValue();
}

double ArgumentDayCount(const pvc::CDateTime& time, const pvc::CTimeZone& zone)
{
    return ArgumentDayCount(time.GetValue(), StandardBias(zone));
}

bool HasArgumentDay(const pvc::CDateTime& time, const pvc::CTimeZone& zone)
{
    return HasArgumentDay(time.GetValue(), StandardBias(zone));
}

std::int32_t ArgumentDay(double x)
{
    // A plain cast would round toward zero; floor puts -0.25 in day -1, leaving a day fraction of
    // 0.75. The cast needs a count that fits 32 bits, hence the clamp in ArgumentDayCount.
    return static_cast<std::int32_t>(std::floor(x));
}

SMeanLongitudes MeanLongitudes(std::int32_t day)
{
    const double d = day;
    SMeanLongitudes l;
    l.h = 217.266 + 0.985647359343 * d;
    l.s = 261.635 + 13.1763964736 * d;
    l.p = 57.6743 + 0.111403526352 * d;
    // The node moves backwards, hence the minus: a full circle takes 360 / 0.05295 days, about
    // 6798.
    l.N = 290.338 - 0.05295365914 * d;
    l.p1 = 248.546 + 0.00004707734 * d;
    return l;
}

std::array<double, 7> ArgumentVector(const SMeanLongitudes& l)
{
    // Unreduced, so h - s may be negative: -44.369 at day 0.
    return {l.h - l.s, l.s, l.h, l.p, l.N, l.p1, 90.0};
}
} // namespace tide
