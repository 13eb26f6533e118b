/*
 * Computes the instant of a lunar phase by adding periodic corrections, in days, to a mean instant
 * that is a polynomial in the lunation number. GetPhaseJulianEphemerisDay derives SPhaseArguments
 * from the same k, picks the correction for the phase type, and then adds planetary terms shared
 * by the four types. The correction functions only read the arguments and keep no state. The
 * result stays in ephemeris time; GetPhaseTime converts it afterwards.
 */
#include "astro/MoonPhaseSeries.h"

#include "astro/AstroMath.h"

#include <cmath>
#include <cstddef>
#include <iterator>

namespace astro
{

SPhaseArguments::SPhaseArguments(double k)
{
    // Julian centuries from k = 0, at 1236.85 lunations each; k = -283 gives T of about -0.2288.
    const double T = k / 1236.85;
    const double T2 = T * T;
    const double T3 = T2 * T;
    const double T4 = T3 * T;
    // Multiplies the terms that involve m, squared in some that involve 2m; terms below 0.0001 day
    // go without it.
    e = 1.0 - 0.002516 * T - 0.0000074 * T2;
    // Reducing to one turn before converting keeps the sines' arguments small. For k = -283 the
    // polynomial gives about -8234.26 degrees, which reduces to 45.74.
    m = ReduceDegrees(2.5534 + 29.10535669 * k - 0.0000218 * T2 - 0.00000011 * T3) * kDegToRad;
    mp = ReduceDegrees(201.5643 + 385.81693528 * k + 0.0107438 * T2 + 0.00001239 * T3 - 0.000000058 * T4) *
         kDegToRad;
    f = ReduceDegrees(160.7108 + 390.67050274 * k - 0.0016341 * T2 - 0.00000227 * T3 + 0.000000011 * T4) *
        kDegToRad;
    om = ReduceDegrees(124.7746 - 1.5637558 * k + 0.0020691 * T2 + 0.00000215 * T3) * kDegToRad;
}

// The result is in days. The leading term alone can move the phase by 0.4072 day, nearly 10 hours,
// either way.
double GetNewMoonCorrection(const SPhaseArguments& a)
{
    const double e = a.e, m = a.m, mp = a.mp, f = a.f;
    return -0.40720 * std::sin(mp) + 0.17241 * e * std::sin(m) + 0.01608 * std::sin(2 * mp) +
           0.01039 * std::sin(2 * f) + 0.00739 * e * std::sin(mp - m) - 0.00514 * e * std::sin(mp + m) +
           0.00208 * e * e * std::sin(2 * m) - 0.00111 * std::sin(mp - 2 * f) -
           0.00057 * std::sin(mp + 2 * f) + 0.00056 * e * std::sin(2 * mp + m) - 0.00042 * std::sin(3 * mp) +
           0.00042 * e * std::sin(m + 2 * f) + 0.00038 * e * std::sin(m - 2 * f) -
           0.00024 * e * std::sin(2 * mp - m) - 0.00017 * std::sin(a.om) - 0.00007 * std::sin(mp + 2 * m) +
           0.00004 * std::sin(2 * mp - 2 * f) + 0.00004 * std::sin(3 * m) +
           0.00003 * std::sin(mp + m - 2 * f) + 0.00003 * std::sin(2 * mp + 2 * f) -
           0.00003 * std::sin(mp + m + 2 * f) + 0.00003 * std::sin(mp - m + 2 * f) -
           0.00002 * std::sin(mp - m - 2 * f) - 0.00002 * std::sin(3 * mp + m) + 0.00002 * std::sin(4 * mp);
}

// Uses the same sine arguments in the same order as GetNewMoonCorrection; only the first seven
// coefficients differ, so a change to a later term there belongs here as well.
double GetFullMoonCorrection(const SPhaseArguments& a)
{
    const double e = a.e, m = a.m, mp = a.mp, f = a.f;
    return -0.40614 * std::sin(mp) + 0.17302 * e * std::sin(m) + 0.01614 * std::sin(2 * mp) +
           0.01043 * std::sin(2 * f) + 0.00734 * e * std::sin(mp - m) - 0.00515 * e * std::sin(mp + m) +
           0.00209 * e * e * std::sin(2 * m) - 0.00111 * std::sin(mp - 2 * f) -
           0.00057 * std::sin(mp + 2 * f) + 0.00056 * e * std::sin(2 * mp + m) - 0.00042 * std::sin(3 * mp) +
           0.00042 * e * std::sin(m + 2 * f) + 0.00038 * e * std::sin(m - 2 * f) -
           0.00024 * e * std::sin(2 * mp - m) - 0.00017 * std::sin(a.om) - 0.00007 * std::sin(mp + 2 * m) +
           0.00004 * std::sin(2 * mp - 2 * f) + 0.00004 * std::sin(3 * m) +
           0.00003 * std::sin(mp + m - 2 * f) + 0.00003 * std::sin(2 * mp + 2 * f) -
           0.00003 * std::sin(mp + m + 2 * f) + 0.00003 * std::sin(mp - m + 2 * f) -
           0.00002 * std::sin(mp - m - 2 * f) - 0.00002 * std::sin(3 * mp + m) + 0.00002 * std::sin(4 * mp);
}

// Serves both quarters; what sets the first apart from the last is the sign with which the caller
// applies GetQuarterW. The terms have their own order and coefficients, so they do not line up
// with the other two functions.
double GetQuarterCorrection(const SPhaseArguments& a)
{
    const double e = a.e, m = a.m, mp = a.mp, f = a.f;
    return -0.62801 * std::sin(mp) + 0.17172 * e * std::sin(m) - 0.01183 * e * std::sin(mp + m) +
           0.00862 * std::sin(2 * mp) + 0.00804 * std::sin(2 * f) + 0.00454 * e * std::sin(mp - m) +
           0.00204 * e * e * std::sin(2 * m) - 0.00180 * std::sin(mp - 2 * f) -
           0.00070 * std::sin(mp + 2 * f) - 0.00040 * std::sin(3 * mp) - 0.00034 * e * std::sin(2 * mp - m) +
           0.00032 * e * std::sin(m + 2 * f) + 0.00032 * e * std::sin(m - 2 * f) -
           0.00028 * e * e * std::sin(mp + 2 * m) + 0.00027 * e * std::sin(2 * mp + m) -
           0.00017 * std::sin(a.om) - 0.00005 * std::sin(mp - m - 2 * f) +
           0.00004 * std::sin(2 * mp + 2 * f) - 0.00004 * std::sin(mp + m + 2 * f) +
           0.00004 * std::sin(mp - 2 * m) + 0.00003 * std::sin(mp + m - 2 * f) + 0.00003 * std::sin(3 * m) +
           0.00002 * std::sin(2 * mp - 2 * f) + 0.00002 * std::sin(mp - m + 2 * f) -
           0.00002 * std::sin(3 * mp + m);
}

namespace
{

// The quarters' extra correction W: added for the first quarter, subtracted for the last.
double GetQuarterW(const SPhaseArguments& a)
{
    // The constant dominates: 0.00306 day is about 264 seconds, by which the first quarter moves
    // later and the last quarter earlier.
    return 0.00306 - 0.00038 * a.e * std::cos(a.m) + 0.00026 * std::cos(a.mp) -
           0.00002 * std::cos(a.mp - a.m) + 0.00002 * std::cos(a.mp + a.m) + 0.00002 * std::cos(2 * a.f);
}

// Planetary arguments A1..A14 (degrees: constant, rate per lunation) and their coefficients in days.
struct SPlanetaryTerm
{
    double constant, rate, coefficient;
};

// The first row must stay first, because the summing loop gives index 0 an extra quadratic term.
// The other rows may stand in any order, apart from rounding.
constexpr SPlanetaryTerm kPlanetaryTerms[] = {
    {299.77, 0.107408, 0.000325},  {251.88, 0.016321, 0.000165}, {251.83, 26.651886, 0.000164},
    {349.42, 36.412478, 0.000126}, {84.66, 18.206239, 0.000110}, {141.74, 53.303771, 0.000062},
    {207.14, 2.453732, 0.000060},  {154.84, 7.306860, 0.000056}, {34.52, 27.261239, 0.000047},
    {207.19, 0.121824, 0.000042},  {291.34, 1.844379, 0.000040}, {161.72, 24.198154, 0.000037},
    {239.56, 25.513099, 0.000035}, {331.55, 3.592518, 0.000023},
};

} // namespace

// The fraction of k must match the type (.0, .25, .5 and .75 for 0 to 3); a mismatch is not
// detected and applies the wrong correction. For k = 544.75 and type 3 the mean instant is about
// 2467636.886, and the corrections bring it to 2467636.492, some 9.5 hours earlier.
double GetPhaseJulianEphemerisDay(double k, int type)
{
    const double T = k / 1236.85;
    const double T2 = T * T;
    double jde =
        2451550.09765 + 29.530588853 * k + 0.0001337 * T2 - 0.000000150 * T2 * T + 0.00000000073 * T2 * T2;

    const SPhaseArguments a(k);
    switch (type)
    {
    case 0:
        jde += GetNewMoonCorrection(a);
        break;
    case 2:
        jde += GetFullMoonCorrection(a);
        break;
    case 1:
        jde += GetQuarterCorrection(a) + GetQuarterW(a);
        break;
    // Takes type 3 and also every value outside 0 to 2, so an invalid type is computed as a last
    // quarter.
    default:
        jde += GetQuarterCorrection(a) - GetQuarterW(a);
        break;
    }

    for (std::size_t i = 0; i < std::size(kPlanetaryTerms); ++i)
    {
        const SPlanetaryTerm& t = kPlanetaryTerms[i];
        double arg = t.constant + t.rate * k;
        if (i == 0)
            arg -= 0.009173 * T2;
        // The coefficients add up to 0.001292 day, so these terms together shift the phase by less
        // than two minutes.
        jde += t.coefficient * SinDeg(ReduceDegrees(arg));
    }
    return jde;
}

} // namespace astro
