/*
 * Evaluates the mean arguments as polynomials in T and sums the nutation series over them.
 * CFundamentalArguments keeps only T and recomputes an angle on each call; the moon and sun
 * classes use it directly, while CNutation draws five angles from it for its table. CNutation
 * fills both of its sums in a single pass on first request and keeps them in mutable members, with
 * NaN meaning not yet computed. It has no way to change T, so the kept sums never go stale, but
 * its const getters do write to the object.
 */
#include "astro/Nutation.h"

#include "astro/AstroMath.h"

#include <cmath>
#include <iterator>

namespace astro
{

// The first edition's polynomials of the moon's mean arguments; the node's comes from the nutation
// theory. The second edition changed several constants; these are the ones this library has always used.
double CFundamentalArguments::GetMoonMeanLongitude() const
{
    // Coefficients run from the constant term upwards. At T = -0.07722108 the polynomial gives
    // about -36945.71 degrees, which the reduction brings to 134.29 by adding 103 full turns.
    return ReduceDegrees(
        Polynomial(m_T, {218.3164591, 481267.88134236, -0.0013268, 1.0 / 538841.0, -1.0 / 65194000.0}));
}

double CFundamentalArguments::GetMeanElongation() const
{
    return ReduceDegrees(
        Polynomial(m_T, {297.8502042, 445267.1115168, -0.0016300, 1.0 / 545868.0, -1.0 / 113065000.0}));
}

double CFundamentalArguments::GetSunMeanAnomaly() const
{
    // CSunPosition takes its mean anomaly from here as well, so a change to these constants moves
    // the sun, the moon and the nutation together.
    return ReduceDegrees(Polynomial(m_T, {357.5291092, 35999.0502909, -0.0001536, 1.0 / 24490000.0}));
}

double CFundamentalArguments::GetMoonMeanAnomaly() const
{
    return ReduceDegrees(
        Polynomial(m_T, {134.9634114, 477198.8676313, 0.0089970, 1.0 / 69699.0, -1.0 / 14712000.0}));
}

double CFundamentalArguments::GetArgumentOfLatitude() const
{
    return ReduceDegrees(
        Polynomial(m_T, {93.2720993, 483202.0175273, -0.0034029, -1.0 / 3526000.0, 1.0 / 863310000.0}));
}

double CFundamentalArguments::GetNodeLongitude() const
{
    // The node moves backwards, so the raw value soon turns negative: at T = 1 it is about
    // -1809.09, reduced to 350.91.
    return ReduceDegrees(Polynomial(m_T, {125.04452, -1934.136261, 0.0020708, 1.0 / 450000.0}));
}

namespace
{

// Periodic terms of the nutation (IAU 1980 theory as tabled by Meeus): multiples of D, M, M', F and
// Omega, then the sine coefficient and its rate per century for the longitude and the cosine
// coefficient and its rate for the obliquity, in units of 0.0001 arc second.
struct SNutationTerm
{
    // Signed multiples, since many rows subtract an argument; plain char may be unsigned on some
    // platforms.
    signed char d, m, mp, f, om;
    double sinCoef, sinRate, cosCoef, cosRate;
};

constexpr SNutationTerm kNutationTerms[] = {
    {0, 0, 0, 0, 1, -171996, -174.2, 92025, 8.9},
    {-2, 0, 0, 2, 2, -13187, -1.6, 5736, -3.1},
    {0, 0, 0, 2, 2, -2274, -0.2, 977, -0.5},
    {0, 0, 0, 0, 2, 2062, 0.2, -895, 0.5},
    {0, 1, 0, 0, 0, 1426, -3.4, 54, -0.1},
    {0, 0, 1, 0, 0, 712, 0.1, -7, 0},
    {-2, 1, 0, 2, 2, -517, 1.2, 224, -0.6},
    {0, 0, 0, 2, 1, -386, -0.4, 200, 0},
    {0, 0, 1, 2, 2, -301, 0, 129, -0.1},
    {-2, -1, 0, 2, 2, 217, -0.5, -95, 0.3},
    {-2, 0, 1, 0, 0, -158, 0, 0, 0},
    {-2, 0, 0, 2, 1, 129, 0.1, -70, 0},
    {0, 0, -1, 2, 2, 123, 0, -53, 0},
    {2, 0, 0, 0, 0, 63, 0, 0, 0},
    {0, 0, 1, 0, 1, 63, 0.1, -33, 0},
    {2, 0, -1, 2, 2, -59, 0, 26, 0},
    {0, 0, -1, 0, 1, -58, -0.1, 32, 0},
    {0, 0, 1, 2, 1, -51, 0, 27, 0},
    {-2, 0, 2, 0, 0, 48, 0, 0, 0},
    {0, 0, -2, 2, 1, 46, 0, -24, 0},
    {2, 0, 0, 2, 2, -38, 0, 16, 0},
    {0, 0, 2, 2, 2, -31, 0, 13, 0},
    {0, 0, 2, 0, 0, 29, 0, 0, 0},
    {-2, 0, 1, 2, 2, 29, 0, -12, 0},
    {0, 0, 0, 2, 0, 26, 0, 0, 0},
    {-2, 0, 0, 2, 0, -22, 0, 0, 0},
    {0, 0, -1, 2, 1, 21, 0, -10, 0},
    {0, 2, 0, 0, 0, 17, -0.1, 0, 0},
    {2, 0, -1, 0, 1, 16, 0, -8, 0},
    {-2, 2, 0, 2, 2, -16, 0.1, 7, 0},
    {0, 1, 0, 0, 1, -15, 0, 9, 0},
    {-2, 0, 1, 0, 1, -13, 0, 7, 0},
    {0, -1, 0, 0, 1, -12, 0, 6, 0},
    {0, 0, 2, -2, 0, 11, 0, 0, 0},
    {2, 0, -1, 2, 1, -10, 0, 5, 0},
    {2, 0, 1, 2, 2, -8, 0, 3, 0},
    {0, 1, 0, 2, 2, 7, 0, -3, 0},
    {-2, 1, 1, 0, 0, -7, 0, 0, 0},
    {0, -1, 0, 2, 2, -7, 0, 3, 0},
    {2, 0, 0, 2, 1, -7, 0, 3, 0},
    {2, 0, 1, 0, 0, 6, 0, 0, 0},
    {-2, 0, 2, 2, 2, 6, 0, -3, 0},
    {-2, 0, 1, 2, 1, 6, 0, -3, 0},
    {2, 0, -2, 0, 1, -6, 0, 3, 0},
    {2, 0, 0, 0, 1, -6, 0, 3, 0},
    {0, -1, 1, 0, 0, 5, 0, 0, 0},
    {-2, -1, 0, 2, 1, -5, 0, 3, 0},
    {-2, 0, 0, 0, 1, -5, 0, 3, 0},
    {0, 0, 2, 2, 1, -5, 0, 3, 0},
    {-2, 0, 2, 0, 1, 4, 0, 0, 0},
    {-2, 1, 0, 2, 1, 4, 0, 0, 0},
    {0, 0, 1, -2, 0, 4, 0, 0, 0},
    {-1, 0, 1, 0, 0, -4, 0, 0, 0},
    {-2, 1, 0, 0, 0, -4, 0, 0, 0},
    {1, 0, 0, 0, 0, -4, 0, 0, 0},
    {0, 0, 1, 2, 0, 3, 0, 0, 0},
    {0, 0, -2, 2, 2, -3, 0, 0, 0},
    {-1, -1, 1, 0, 0, -3, 0, 0, 0},
    {0, 1, 1, 0, 0, -3, 0, 0, 0},
    {0, -1, 1, 2, 2, -3, 0, 0, 0},
    {2, -1, -1, 2, 2, -3, 0, 0, 0},
    {0, 0, 3, 2, 2, -3, 0, 0, 0},
    {2, -1, 0, 2, 2, -3, 0, 0, 0},
};
// Guards the number of rows against a slip in editing, not the values in them.
static_assert(std::size(kNutationTerms) == 63);

// One degree holds 3600 * 10000 of the table's units. The first row's -171996 is thus -17.1996 arc
// seconds, or about -0.00478 degrees.
constexpr double kTenThousandthArcsecToDeg = 1.0 / 36000000.0;

} // namespace

// Both series use the same arguments, so they are summed together and either getter fills both
// members.
void CNutation::ComputeSums() const
{
    const CFundamentalArguments args(m_T);
    const double d = args.GetMeanElongation();
    const double m = args.GetSunMeanAnomaly();
    const double mp = args.GetMoonMeanAnomaly();
    const double f = args.GetArgumentOfLatitude();
    const double om = args.GetNodeLongitude();

    double sumLongitude = 0.0;
    double sumObliquity = 0.0;
    for (const SNutationTerm& t : kNutationTerms)
    {
        const double arg = (t.d * d + t.m * m + t.mp * mp + t.f * f + t.om * om) * kDegToRad;
        // The amplitude itself drifts with time: for the first row it is -171996 at T = 0 and
        // -172170.2 at T = 1.
        sumLongitude += (t.sinCoef + t.sinRate * m_T) * std::sin(arg);
        // Each row with a zero cosCoef has a zero cosRate too, so skipping it drops nothing from
        // the obliquity.
        if (t.cosCoef != 0.0)
            sumObliquity += (t.cosCoef + t.cosRate * m_T) * std::cos(arg);
    }
    m_longitude = sumLongitude * kTenThousandthArcsecToDeg;
    m_obliquity = sumObliquity * kTenThousandthArcsecToDeg;
}

double CNutation::GetNutationInLongitude() const
{
    // std::isnan is needed for this test, as NaN compares unequal even to itself.
    if (std::isnan(m_longitude))
        ComputeSums();
    return m_longitude;
}

double CNutation::GetNutationInObliquity() const
{
    if (std::isnan(m_obliquity))
        ComputeSums();
    return m_obliquity;
}

double CNutation::GetTrueObliquity() const
{
    // Laskar's mean obliquity in arc seconds, U in units of 10000 years.
    const double u = m_T / 100.0;
    // One century is u = 0.01, which lowers the mean obliquity by about 46.8 arc seconds from its
    // 84381.448 at T = 0. The polynomial is of tenth degree, so its high terms swell quickly once
    // u passes 1 in size and the result loses its meaning there.
    const double meanArcsec = Polynomial(
        u, {84381.448, -4680.93, -1.55, 1999.25, -51.38, -249.67, -39.05, 7.12, 27.87, 5.79, 2.45});
    // The polynomial part is in arc seconds and the nutation already in degrees, hence the
    // division of the first alone.
    return meanArcsec / 3600.0 + GetNutationInObliquity();
}

} // namespace astro
