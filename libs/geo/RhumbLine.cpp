#include "geo/RhumbLine.h"

#include "geo/LatLonDegrees.h"

#include <cmath>
#include <numbers>

namespace geo
{
namespace
{
using namespace degrees;
constexpr double SemiMajor = pvc::CGeoPoint::SemiMajorAxis;
constexpr double SemiMinor = pvc::CGeoPoint::SemiMinorAxis;
constexpr double E2 = (SemiMajor - SemiMinor) * (SemiMajor + SemiMinor) / (SemiMajor * SemiMajor);

double Phi(const pvc::CGeoPoint& p)
{
    return p.GetLatitude(pvc::CGeoPoint::Geodetic, Rad);
}

double PsiRadians(const pvc::CGeoPoint& p)
{
    return p.GetLatitude(pvc::CGeoPoint::Isometric, Rad);
}

double ParallelRadiusAt(double phi)
{
    pvc::CGeoPoint p;
    p.SetLatLon(phi, 0, pvc::CGeoPoint::Geodetic, Rad, false);
    return p.GetParallelRadius(Rad);
}

double MeridianDistance(const pvc::CGeoPoint& p)
{
    return p.GetMeridianDistance().GetValue(pvc::CDistance::Metres);
}

// Newton's step in latitude for a meridian distance h metres short at phi.
double NewtonStep(double phi, double h)
{
    const double s = std::sin(phi);
    const double t = 1 - E2 * s * s;
    return h * std::sqrt(t) * t * SemiMajor / (SemiMinor * SemiMinor);
}

// The latitude whose meridian distance is the target, by Newton's method from a nearby latitude whose
// meridian distance is known (the general inversion starts far off and needs three or four arcs). The
// error after a step is about e² sin 2φ/(2ρ) times the miss squared: from a miss under 10 cm it is under
// 1e-11 m, far inside the general inversion's 5e-9 m, so that step needs no check.
// Falls back to the general inversion near a pole or when slow to converge.
double LatitudeFromMeridianDistanceNear(double target, double phi, double metres)
{
    double h = target - metres;
    for (int step = 0; step < 4; ++step)
    {
        if (std::abs(h) < 5e-9)
            return phi;
        const bool last = std::abs(h) < 0.1;
        // The first step takes the curvature halfway along it, which leaves a miss of third order in the
        // step: under 10 cm for steps of well over 10 km.
        phi += step == 0 ? NewtonStep(phi + NewtonStep(phi, h) / 2, h) : NewtonStep(phi, h);
        if (!(std::abs(phi) < Pi / 2))
            break;
        if (last)
            return phi;
        h = target - pvc::CGeoPoint::GetMeridianArc(phi);
    }
    return pvc::LatitudeFromMeridianDistance(Rad, target);
}

double ReducedLongitudeDifference(const pvc::CGeoPoint& a, const pvc::CGeoPoint& b)
{
    double d = b.GetLongitude(Rad) - a.GetLongitude(Rad);
    if (d > Pi)
        d -= 2 * Pi;
    else if (d < -Pi)
        d += 2 * Pi;
    return d;
}
} // namespace

pvc::CDistance CGeoLine_Rhumb_Impl::RhumbDistance(const pvc::CGeoPoint& a, const pvc::CGeoPoint& b) noexcept
{
    const double dM = MeridianDistance(b) - MeridianDistance(a);
    const double dLambda = ReducedLongitudeDifference(a, b);
    const double phiA = Phi(a);
    const double phiB = Phi(b);
    double departure = 0;
    if (std::abs(phiB - phiA) > 1e-4)
    {
        const double dPsi = PsiRadians(b) - PsiRadians(a);
        departure = dPsi == 0 ? dM * dLambda : dM * dLambda / dPsi;
    }
    else
    {
        // Nearly east-west: dM/dPsi loses its digits, the parallel radius does not.
        departure = dLambda * ParallelRadiusAt((phiA + phiB) / 2);
    }
    return pvc::CDistance(std::hypot(dM, departure), pvc::CDistance::Metres);
}

pvc::CBrg CGeoLine_Rhumb_Impl::RhumbBearing(const pvc::CGeoPoint& a, const pvc::CGeoPoint& b) noexcept
{
    return pvc::CBrg(std::atan2(ReducedLongitudeDifference(a, b), PsiRadians(b) - PsiRadians(a)), Rad);
}

CRhumbFan::CRhumbFan(const pvc::CGeoPoint& start) noexcept
{
    if (!start.IsValid())
        return;
    pvc::CGeoPoint p = start;
    m_phi = Phi(p);
    m_psi = PsiRadians(p);
    m_lambda = p.GetLongitude(Rad);
    m_meridian = MeridianDistance(p);
    m_valid = true;
}

pvc::CGeoPoint CRhumbFan::EndAt(const pvc::CBrg& bearing, double metres) const noexcept
{
    return EndAt(bearing.GetCos(), bearing.GetSin(), metres);
}

pvc::CGeoPoint CRhumbFan::EndAt(double cosBearing, double sinBearing, double metres) const noexcept
{
    pvc::CGeoPoint end;
    if (!m_valid)
        return end;
    const double dNorth = cosBearing * metres;
    const double dEast = sinBearing * metres;
    const double phi1 = LatitudeFromMeridianDistanceNear(m_meridian + dNorth, m_phi, m_meridian);
    double dLambda = 0;
    if (std::abs(dNorth) > 1)
        dLambda = dEast * (pvc::CGeoPoint::GetIsometricLatitude(phi1) - m_psi) / dNorth;
    else
    {
        const double r = ParallelRadiusAt((phi1 + m_phi) / 2);
        dLambda = r == 0 ? 0 : dEast / r;
    }
    // More than half a turn (or no number at all) has no sensible end.
    if (!(std::abs(dLambda) <= Pi))
        return end;
    end.SetLatLon(phi1, m_lambda + dLambda, pvc::CGeoPoint::Geodetic, Rad, true);
    return end;
}

pvc::CGeoPoint CGeoLine_Rhumb_Impl::InitandCalculateEnd(const pvc::CGeoPoint& start, const pvc::CBrg& bearing,
                                                        const pvc::CDistance& distance) const
{
    return CRhumbFan(start).EndAt(bearing, distance.GetValue(pvc::CDistance::Metres));
}

int CGeoLine_Rhumb_Impl::OwnPair(const pvc::CGeoPoint& a, const pvc::CGeoPoint& b) const
{
    const pvc::CGeoPoint start = GetStart();
    const pvc::CGeoPoint end = GetEnd();
    if (a == start && b == end)
        return 1;
    if (a == end && b == start)
        return -1;
    return 0;
}

void CGeoLine_Rhumb_Impl::EnsureDistance() const
{
    if (m_distanceKnown)
        return;
    m_distance = RhumbDistance(GetStart(), GetEnd());
    m_distanceKnown = true;
}

void CGeoLine_Rhumb_Impl::EnsureBearing() const
{
    if (m_bearingKnown)
        return;
    m_bearing = RhumbBearing(GetStart(), GetEnd());
    m_bearingKnown = true;
}

pvc::CDistance CGeoLine_Rhumb_Impl::CalculateDistance(const pvc::CGeoPoint& a, const pvc::CGeoPoint& b) const
{
    if (OwnPair(a, b) == 0)
        return RhumbDistance(a, b);
    EnsureDistance();
    return m_distance;
}

pvc::CBrg CGeoLine_Rhumb_Impl::CalculateBearing(const pvc::CGeoPoint& a, const pvc::CGeoPoint& b) const
{
    const int pair = OwnPair(a, b);
    if (pair == 0)
        return RhumbBearing(a, b);
    EnsureBearing();
    return pair > 0 ? m_bearing : detail::Reversed(m_bearing);
}

pvc::CGeoPoint CGeoLine_Rhumb_Impl::GetMidPoint(const pvc::CGeoPoint& a, const pvc::CGeoPoint& b) const
{
    if (!a.IsValid() || !b.IsValid())
        return {};
    const SCylRect span(a, b);
    const double h = (span.north - span.south) / 1e7;
    const double w = span.GetWidth(Deg);
    const double centreLat = span.GetCentre().lat / 1e7;
    // Nearly east-west or nearly north-south: the rectangle's centre is the midpoint to within drawing
    // accuracy, without isometric latitudes.
    if ((h < 0.01 && 2e-6 < w && w < 179.999998 && centreLat < 60) || (w < 2e-7 && h > 2e-6))
        return span.GetCentreGeoPoint();
    const bool own = OwnPair(a, b) > 0;
    if (own && m_midPointKnown)
        return m_midPoint;
    const double lambdaA = a.GetLongitude(Rad);
    const double lambdaB = b.GetLongitude(Rad);
    double lambdaMid = (lambdaA + lambdaB) / 2;
    if (std::abs(lambdaA - lambdaB) > Pi)
        lambdaMid += lambdaMid < 0 ? Pi : -Pi;
    pvc::CGeoPoint mid;
    mid.SetLatLon((PsiRadians(a) + PsiRadians(b)) / 2, lambdaMid, pvc::CGeoPoint::Isometric, Rad, true);
    if (own)
    {
        m_midPoint = mid;
        m_midPointKnown = true;
    }
    return mid;
}

SCylRect CGeoLine_Rhumb_Impl::GetBoundingCylRect() const
{
    if (m_bounds.IsEmpty())
        m_bounds = SCylRect(GetStart(), GetEnd());
    return m_bounds;
}

CGeoLine_Rhumb::CGeoLine_Rhumb(const pvc::CGeoPoint& start, const pvc::CGeoPoint& end)
    : m_start(start), m_end(end)
{
    m_valid = start.IsValid() && end.IsValid();
}

CGeoLine_Rhumb::CGeoLine_Rhumb(const pvc::CGeoPoint& start, const pvc::CBrg& bearing,
                               const pvc::CDistance& distance)
    : m_start(start)
{
    m_valid = start.IsValid();
    m_bearing = bearing;
    m_distance = distance;
    m_bearingKnown = true;
    m_distanceKnown = true;
    m_end = InitandCalculateEnd(m_start, m_bearing, m_distance);
}

std::unique_ptr<CGeoLine> CGeoLine_Rhumb::Create(const pvc::CGeoPoint& start, const pvc::CGeoPoint& end) const
{
    return std::make_unique<CGeoLine_Rhumb>(start, end);
}

std::unique_ptr<CGeoLine> CGeoLine_Rhumb::Clone() const
{
    return std::make_unique<CGeoLine_Rhumb>(*this);
}
} // namespace geo
