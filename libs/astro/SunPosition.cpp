/*
 * Computes the sun's place and distance from a mean longitude, a mean anomaly and the equation of
 * centre. Longitude and obliquity go through ToEquatorial, which serves both the apparent and the
 * geometric place. The object holds nothing but T, so every getter recomputes its result and
 * SetTime has nothing to clear.
 */
#include "astro/SunPosition.h"

#include "astro/AstroMath.h"
#include "astro/Nutation.h"
#include "pvc/TimeScales.h"

#include <cmath>

namespace astro
{

namespace
{
constexpr double kAstronomicalUnitKm = 149597869.4;
}

CSunPosition::CSunPosition(const pvc::CDateTime& time) : m_T(pvc::GetJulianCenturiesTT(time)) {}

double CSunPosition::GetMeanAnomaly() const
{
    return CFundamentalArguments(m_T).GetSunMeanAnomaly();
}

double CSunPosition::GetEquationOfCentre() const
{
    const double m = GetMeanAnomaly();
    return (1.914600 - 0.004817 * m_T - 0.000014 * m_T * m_T) * SinDeg(m) +
           (0.019993 - 0.000101 * m_T) * SinDeg(2.0 * m) + 0.000290 * SinDeg(3.0 * m);
}

double CSunPosition::GetTrueLongitude() const
{
    const double l0 = ReduceDegrees(280.46645 + 36000.76983 * m_T + 0.0003032 * m_T * m_T);
    // The sum can leave [0, 360) slightly, as 359.5 + 1.9 does; it is used only inside sines and
    // cosines, where that has no effect.
    return l0 + GetEquationOfCentre();
}

double CSunPosition::GetDistanceKilometres() const
{
    const double e = 0.016708617 - 0.000042037 * m_T - 0.0000001236 * m_T * m_T;
    const double nu = GetMeanAnomaly() + GetEquationOfCentre();
    // Ellipse equation with nu as the true anomaly. At nu = 0 and T = 0 it gives about 0.98329, or
    // 147.1 million km; at nu = 180 about 152.1 million.
    const double r = 1.000001018 * (1.0 - e * e) / (1.0 + e * CosDeg(nu));
    return r * kAstronomicalUnitKm;
}

pvc::CDistance CSunPosition::GetDistance() const
{
    return pvc::CDistance(GetDistanceKilometres(), pvc::CDistance::Kilometres);
}

void CSunPosition::ToEquatorial(double longitude, double obliquity, double& ra, double& dec) const
{
    const double lambda = longitude * kDegToRad;
    const double eps = obliquity * kDegToRad;
    // The sun's ecliptic latitude is taken as zero, which removes the latitude terms from both
    // formulas.
    ra = ReduceDegrees(std::atan2(std::cos(eps) * std::sin(lambda), std::cos(lambda)) * kRadToDeg);
    dec = ReduceDegrees(std::asin(std::sin(eps) * std::sin(lambda)) * kRadToDeg);
}

void CSunPosition::GetEquatorial(double& ra, double& dec) const
{
    const double omega = CFundamentalArguments(m_T).GetNodeLongitude();
    const double lambda = GetTrueLongitude() - 0.00569 - 0.00478 * SinDeg(omega);
    const double eps = CNutation(m_T).GetTrueObliquity() + 0.00256 * CosDeg(omega);
    ToEquatorial(lambda, eps, ra, dec);
}

void CSunPosition::GetGeometricEquatorial(double& ra, double& dec) const
{
    ToEquatorial(GetTrueLongitude(), CNutation(m_T).GetTrueObliquity(), ra, dec);
}

void CSunPosition::Compute(SHorizontal& horizontal, const pvc::CGeoPoint& place) const
{
    double ra = 0.0;
    double dec = 0.0;
    GetEquatorial(ra, dec);
    horizontal = GetHorizontal(ra, dec, GetUtcInstant(m_T), place);
}

} // namespace astro
