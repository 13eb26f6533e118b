#pragma once

// The phase series of the moon: the instant of a principal phase of lunation number k as a Julian
// ephemeris day. k = 0 is the new moon of 6 January 2000; k + 0.25, k + 0.5 and k + 0.75 are the first
// quarter, full moon and last quarter of lunation k.

namespace astro
{

// The arguments of the series at lunation k: the eccentricity factor E and, in radians, the sun's mean
// anomaly M, the moon's mean anomaly M', its argument of latitude F and the longitude of the node.
struct SPhaseArguments
{
    explicit SPhaseArguments(double k);

    double e, m, mp, f, om;
};

double GetNewMoonCorrection(const SPhaseArguments& a);
double GetFullMoonCorrection(const SPhaseArguments& a);
double GetQuarterCorrection(const SPhaseArguments& a);

// type: 0 new moon, 1 first quarter, 2 full moon, 3 last quarter.
double GetPhaseJulianEphemerisDay(double k, int type);

} // namespace astro
