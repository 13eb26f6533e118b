/*
 * Sums tabled sine and cosine series to get the moon's ecliptic longitude, latitude and distance,
 * and derives its equatorial and horizontal place, standard altitude and illumination from them.
 * Control runs as a chain: SMoonArguments supplies the angles, the angles feed the three sums, the
 * sums feed the ecliptic getters, and those feed the rest. The sums live in mutable members where
 * NaN marks one not yet computed, so const getters write to the object on first use and threads
 * sharing one need a lock. A change of T has to go through SetTime, which clears the sums.
 */
#include "astro/MoonPosition.h"

#include "astro/AstroMath.h"
#include "astro/Nutation.h"
#include "astro/SunPosition.h"
#include "pvc/TimeScales.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace astro
{

namespace
{

// Periodic terms for the moon's longitude (sine, 0.000001 degree) and distance (cosine, 0.001 km):
// multiples of D, M, M' and F, then the two coefficients.
struct SLongitudeDistanceTerm
{
    signed char d, m, mp, f;
    int longitude, distance;
};

constexpr SLongitudeDistanceTerm kLongitudeDistanceTerms[] = {
    {0, 0, 1, 0, 6288774, -20905355},
    {2, 0, -1, 0, 1274027, -3699111},
    {2, 0, 0, 0, 658314, -2955968},
    {0, 0, 2, 0, 213618, -569925},
    {0, 1, 0, 0, -185116, 48888},
    {0, 0, 0, 2, -114332, -3149},
    {2, 0, -2, 0, 58793, 246158},
    {2, -1, -1, 0, 57066, -152138},
    {2, 0, 1, 0, 53322, -170733},
    {2, -1, 0, 0, 45758, -204586},
    {0, 1, -1, 0, -40923, -129620},
    {1, 0, 0, 0, -34720, 108743},
    {0, 1, 1, 0, -30383, 104755},
    {2, 0, 0, -2, 15327, 10321},
    {0, 0, 1, 2, -12528, 0},
    {0, 0, 1, -2, 10980, 79661},
    {4, 0, -1, 0, 10675, -34782},
    {0, 0, 3, 0, 10034, -23210},
    {4, 0, -2, 0, 8548, -21636},
    {2, 1, -1, 0, -7888, 24208},
    {2, 1, 0, 0, -6766, 30824},
    {1, 0, -1, 0, -5163, -8379},
    {1, 1, 0, 0, 4987, -16675},
    {2, -1, 1, 0, 4036, -12831},
    {2, 0, 2, 0, 3994, -10445},
    {4, 0, 0, 0, 3861, -11650},
    {2, 0, -3, 0, 3665, 14403},
    {0, 1, -2, 0, -2689, -7003},
    {2, 0, -1, 2, -2602, 0},
    {2, -1, -2, 0, 2390, 10056},
    {1, 0, 1, 0, -2348, 6322},
    {2, -2, 0, 0, 2236, -9884},
    {0, 1, 2, 0, -2120, 5751},
    {0, 2, 0, 0, -2069, 0},
    {2, -2, -1, 0, 2048, -4950},
    {2, 0, 1, -2, -1773, 4130},
    {2, 0, 0, 2, -1595, 0},
    {4, -1, -1, 0, 1215, -3958},
    {0, 0, 2, 2, -1110, 0},
    {3, 0, -1, 0, -892, 3258},
    {2, 1, 1, 0, -810, 2616},
    {4, -1, -2, 0, 759, -1897},
    {0, 2, -1, 0, -713, -2117},
    {2, 2, -1, 0, -700, 2354},
    {2, 1, -2, 0, 691, 0},
    {2, -1, 0, -2, 596, 0},
    {4, 0, 1, 0, 549, -1423},
    {0, 0, 4, 0, 537, -1117},
    {4, -1, 0, 0, 520, -1571},
    {1, 0, -2, 0, -487, -1739},
    {2, 1, 0, -2, -399, 0},
    {0, 0, 2, -2, -381, -4421},
    {1, 1, 1, 0, 351, 0},
    {3, 0, -2, 0, -340, 0},
    {4, 0, -3, 0, 330, 0},
    {2, -1, 2, 0, 327, 0},
    {0, 2, 1, 0, -323, 1165},
    {1, 1, -1, 0, 299, 0},
    {2, 0, 3, 0, 294, 0},
    {2, 0, -1, -2, 0, 8752},
};
// The count catches a lost or doubled row when the table is edited; a mistyped coefficient still
// compiles and only shows in computed positions.
static_assert(std::size(kLongitudeDistanceTerms) == 60);

// Periodic terms for the moon's latitude (sine, 0.000001 degree).
struct SLatitudeTerm
{
    signed char d, m, mp, f;
    int latitude;
};

constexpr SLatitudeTerm kLatitudeTerms[] = {
    {0, 0, 0, 1, 5128122}, {0, 0, 1, 1, 280602},  {0, 0, 1, -1, 277693}, {2, 0, 0, -1, 173237},
    {2, 0, -1, 1, 55413},  {2, 0, -1, -1, 46271}, {2, 0, 0, 1, 32573},   {0, 0, 2, 1, 17198},
    {2, 0, 1, -1, 9266},   {0, 0, 2, -1, 8822},   {2, -1, 0, -1, 8216},  {2, 0, -2, -1, 4324},
    {2, 0, 1, 1, 4200},    {2, 1, 0, -1, -3359},  {2, -1, -1, 1, 2463},  {2, -1, 0, 1, 2211},
    {2, -1, -1, -1, 2065}, {0, 1, -1, -1, -1870}, {4, 0, -1, -1, 1828},  {0, 1, 0, 1, -1794},
    {0, 0, 0, 3, -1749},   {0, 1, -1, 1, -1565},  {1, 0, 0, 1, -1491},   {0, 1, 1, 1, -1475},
    {0, 1, 1, -1, -1410},  {0, 1, 0, -1, -1344},  {1, 0, 0, -1, -1335},  {0, 0, 3, 1, 1107},
    {4, 0, 0, -1, 1021},   {4, 0, -1, 1, 833},    {0, 0, 1, -3, 777},    {4, 0, -2, 1, 671},
    {2, 0, 0, -3, 607},    {2, 0, 2, -1, 596},    {2, -1, 1, -1, 491},   {2, 0, -2, 1, -451},
    {0, 0, 3, -1, 439},    {2, 0, 2, 1, 422},     {2, 0, -3, -1, 421},   {2, 1, -1, 1, -366},
    {2, 1, 0, 1, -351},    {4, 0, 0, 1, 331},     {2, -1, 1, 1, 315},    {2, -2, 0, -1, 302},
    {0, 0, 1, 3, -283},    {2, 1, 1, -1, -229},   {1, 1, 0, -1, 223},    {1, 1, 0, 1, 223},
    {0, 1, -2, -1, -220},  {2, 1, -1, -1, -220},  {1, 0, 1, 1, -185},    {2, -1, -2, -1, 181},
    {0, 1, 2, 1, -177},    {4, 0, -2, -1, 176},   {4, -1, -1, -1, 166},  {1, 0, 1, -1, -164},
    {4, 0, 1, -1, 132},    {1, 0, -1, -1, -119},  {4, -1, 0, -1, 115},   {2, -2, 0, 1, 107},
};
static_assert(std::size(kLatitudeTerms) == 60);

// The eccentricity of the earth's orbit shrinks the terms in the sun's mean anomaly M: by E for M, by E^2
// for 2M.
double EccentricityFactor(int m, double e)
{
    // The factor depends on the size of the multiple, not its sign. At T = 1, e is 0.9974766, so a
    // row with m = -2 is scaled by about 0.99496. Neither table goes beyond 2; a larger multiple
    // would fall to the default and stay unscaled.
    switch (m < 0 ? -m : m)
    {
    case 1:
        return e;
    case 2:
        return e * e;
    default:
        return 1.0;
    }
}

// Angles of one instant in degrees, plus the factor e for the terms in M. The longitude and
// latitude passes each build their own from the same T, so their sums agree in time.
struct SMoonArguments
{
    double lp, d, m, mp, f, e;

    explicit SMoonArguments(double T)
    {
        const CFundamentalArguments args(T);
        lp = args.GetMoonMeanLongitude();
        d = args.GetMeanElongation();
        m = CFundamentalArguments(T).GetSunMeanAnomaly();
        mp = args.GetMoonMeanAnomaly();
        f = args.GetArgumentOfLatitude();
        e = 1.0 - 0.002516 * T - 0.0000074 * T * T;
    }

    double Argument(int cd, int cm, int cmp, int cf) const
    {
        // The multiples are whole numbers, so angles already reduced by full turns give the same
        // sine and cosine. The row {2, 0, -1, 0} yields 2D - M', in radians for the standard
        // functions.
        return (cd * d + cm * m + cmp * mp + cf * f) * kDegToRad;
    }
};

// Arguments in degrees of the few extra terms added after the table loops. They are left
// unreduced, since they are used only inside SinDeg.
double A1(double T)
{
    return 119.75 + 131.849 * T;
}
double A2(double T)
{
    return 53.09 + 479264.290 * T;
}
double A3(double T)
{
    return 313.45 + 481266.484 * T;
}

} // namespace

CMoonPosition::CMoonPosition(const pvc::CDateTime& time) : m_T(pvc::GetJulianCenturiesTT(time)) {}

void CMoonPosition::SetTime(double T)
{
    m_T = T;
    // NaN rather than 0 marks a sum as missing, because 0 is a possible result. All three must be
    // cleared together, or a getter would combine the new T with a sum of the old one.
    m_distanceSum = m_latitudeSum = m_longitudeSum = std::numeric_limits<double>::quiet_NaN();
}

// Longitude and distance share their arguments and factors, so one pass fills both members and
// whichever getter comes first pays for the two.
void CMoonPosition::ComputeLongitudeAndDistance() const
{
    const SMoonArguments a(m_T);
    double sumL = 0.0;
    double sumR = 0.0;
    for (const SLongitudeDistanceTerm& t : kLongitudeDistanceTerms)
    {
        const double arg = a.Argument(t.d, t.m, t.mp, t.f);
        const double factor = EccentricityFactor(t.m, a.e);
        // A zero coefficient marks a term absent from that series; skipping it saves a sine or
        // cosine without changing the sum. The last row, for instance, adds to the distance only.
        if (t.longitude != 0)
            sumL += t.longitude * factor * std::sin(arg);
        if (t.distance != 0)
            sumR += t.distance * factor * std::cos(arg);
    }
    // These extra terms belong to the longitude alone and take no eccentricity factor, so they
    // stay outside the loop.
    sumL += 3958.0 * SinDeg(A1(m_T)) + 1962.0 * SinDeg(a.lp - a.f) + 318.0 * SinDeg(A2(m_T));
    m_longitudeSum = sumL;
    m_distanceSum = sumR;
}

double CMoonPosition::GetLongitudeSum() const
{
    if (std::isnan(m_longitudeSum))
        ComputeLongitudeAndDistance();
    return m_longitudeSum;
}

double CMoonPosition::GetDistanceSum() const
{
    if (std::isnan(m_distanceSum))
        ComputeLongitudeAndDistance();
    return m_distanceSum;
}

double CMoonPosition::GetLatitudeSum() const
{
    // The latitude has its own table and its own kept sum, so asking for it does not trigger the
    // longitude and distance pass.
    if (std::isnan(m_latitudeSum))
    {
        const SMoonArguments a(m_T);
        double sumB = 0.0;
        for (const SLatitudeTerm& t : kLatitudeTerms)
            sumB += t.latitude * EccentricityFactor(t.m, a.e) * std::sin(a.Argument(t.d, t.m, t.mp, t.f));
        const double a1 = A1(m_T);
        sumB += -2235.0 * SinDeg(a.lp) + 382.0 * SinDeg(A3(m_T)) + 175.0 * SinDeg(a1 - a.f) +
                175.0 * SinDeg(a1 + a.f) + 127.0 * SinDeg(a.lp - a.mp) - 115.0 * SinDeg(a.lp + a.mp);
        m_latitudeSum = sumB;
    }
    return m_latitudeSum;
}

double CMoonPosition::GetLongitude() const
{
    // The sum is in millionths of a degree: -1127527 shifts a mean longitude of 134.290186 to
    // 133.162659. The reduction is needed because the shift can cross 0 or 360.
    return ReduceDegrees(CFundamentalArguments(m_T).GetMoonMeanLongitude() + GetLongitudeSum() / 1000000.0);
}

double CMoonPosition::GetLatitude() const
{
    return GetLatitudeSum() / 1000000.0;
}

double CMoonPosition::GetDistanceKilometres() const
{
    // The sum is in metres: -16590875 gives 385000.56 - 16590.875, about 368409.7 km.
    return 385000.56 + GetDistanceSum() / 1000.0;
}

namespace
{

// Rotates ecliptic coordinates about the equinox by the obliquity. The right ascension formula is
// divided through by cos(beta), which keeps the quadrant as long as beta lies strictly between -90
// and 90 degrees.
void EclipticToEquatorial(double lambdaDeg, double betaDeg, double epsDeg, double& ra, double& dec)
{
    const double lambda = lambdaDeg * kDegToRad;
    const double beta = betaDeg * kDegToRad;
    const double eps = epsDeg * kDegToRad;
    ra = ReduceDegrees(
        std::atan2(std::sin(lambda) * std::cos(eps) - std::tan(beta) * std::sin(eps), std::cos(lambda)) *
        kRadToDeg);
    // Southern declinations wrap too: -10 comes back as 350. Callers that need a signed value must
    // fold it; sines and cosines are unaffected.
    dec = ReduceDegrees(
        std::asin(std::sin(beta) * std::cos(eps) + std::cos(beta) * std::sin(eps) * std::sin(lambda)) *
        kRadToDeg);
}

} // namespace

void CMoonPosition::GetEquatorial(double& ra, double& dec) const
{
    const CNutation nutation(m_T);
    // Nutation shifts the longitude and leaves the latitude alone. The same object then supplies
    // the true obliquity, so its series is summed once for both.
    const double lambda = ReduceDegrees(GetLongitude() + nutation.GetNutationInLongitude());
    EclipticToEquatorial(lambda, GetLatitude(), nutation.GetTrueObliquity(), ra, dec);
}

void CMoonPosition::GetHorizontal(SHorizontal& horizontal, const pvc::CGeoPoint& place) const
{
    double ra = 0.0;
    double dec = 0.0;
    GetEquatorial(ra, dec);
    // The astro:: prefix is required: inside the class the plain name finds the member and hides
    // the free function.
    horizontal = astro::GetHorizontal(ra, dec, GetUtcInstant(m_T), place);
}

double CMoonPosition::GetParallacticAngle(const pvc::CGeoPoint& place) const
{
    double ra = 0.0;
    double dec = 0.0;
    GetEquatorial(ra, dec);
    return astro::GetParallacticAngle(ra, dec, GetUtcInstant(m_T), place);
}

pvc::CAngle CMoonPosition::GetStandardAltitude() const
{
    return pvc::CAngle(GetStandardAltitudeDegrees(), 0);
}

double CMoonPosition::GetStandardAltitudeDegrees() const
{
    // The horizontal parallax grows as the moon comes nearer, so the result must follow T. At
    // 385000.56 km the parallax is about 0.949 degrees and the standard altitude about 0.124.
    const double parallax = std::asin(6378.14 / GetDistanceKilometres()) * kRadToDeg;
    return 0.7275 * parallax - 0.5666667;
}

// Finds the angle between sun and moon as seen from the earth, then the phase angle at the moon,
// and from that the lit fraction. The position angle of the limb comes from the same right
// ascensions and declinations.
void CMoonPosition::Compute(SIllumination& illumination) const
{
    CSunPosition sun;
    sun.SetTime(m_T);
    double ra0 = 0.0;
    double dec0 = 0.0;
    sun.GetGeometricEquatorial(ra0, dec0);
    const double sunDistance = sun.GetDistanceKilometres();

    double ra = 0.0;
    double dec = 0.0;
    // Nutation in longitude is left out here because the sun's geometric place omits it as well;
    // adding it to one body alone would falsify their separation.
    EclipticToEquatorial(GetLongitude(), GetLatitude(), CNutation(m_T).GetTrueObliquity(), ra, dec);

    const double sd0 = SinDeg(dec0), cd0 = CosDeg(dec0);
    const double sd = SinDeg(dec), cd = CosDeg(dec);
    const double dra = (ra0 - ra) * kDegToRad;
    const double cosPsi = sd0 * sd + cd0 * cd * std::cos(dra);
    // Rounding can push the cosine just past 1 when the bodies are aligned, and std::acos would
    // then return NaN.
    const double psi = std::acos(std::clamp(cosPsi, -1.0, 1.0));
    const double delta = GetDistanceKilometres();
    // atan2 keeps the angle between 0 and pi although the second argument changes sign. With psi =
    // 0 it is negative, giving pi and a fraction of 0; with psi = pi it is positive, giving 0 and
    // a fraction of 1.
    const double phaseAngle = std::atan2(sunDistance * std::sin(psi), delta - sunDistance * cosPsi);
    illumination.fraction = (1.0 + std::cos(phaseAngle)) / 2.0;
    // The difference is sun minus moon, so a sun to the east gives an angle between 0 and 180
    // degrees. Swapping the two would mirror the limb.
    illumination.brightLimbAngle =
        ReduceDegrees(std::atan2(cd0 * std::sin(dra), sd0 * cd - cd0 * sd * std::cos(dra)) * kRadToDeg);
}

} // namespace astro
