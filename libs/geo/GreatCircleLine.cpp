/*
 * Solves lines on the ellipsoid: length and bearings between two points, the end reached by a
 * bearing and distance, the midpoint, and a latitude-longitude rectangle around the line. Points
 * become parametric unit vectors, and both iterative methods share one set of series; the inverse
 * adds the longitude correction that the direct method subtracts. A query about the line's own two
 * ends, in either order, is answered from mutable caches filled on first use, while other pairs
 * are computed afresh and not stored. Long midpoints, and rectangles that the ends alone don't
 * settle, build on these results.
 */
#include "geo/GreatCircleLine.h"

#include "geo/LatLonDegrees.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace geo
{
namespace
{
using namespace degrees;
constexpr double A = pvc::CGeoPoint::SemiMajorAxis;
constexpr double B = pvc::CGeoPoint::SemiMinorAxis;
constexpr double F = (A - B) / A;
constexpr int MaxRounds = 100;
// Largest change of an angle, in radians, that counts as settled. Times an earth radius of about
// 6.4e6 m it is roughly 3e-7 m on the ground.
constexpr double Settled = 5e-14;
// Square of the chord (on the unit sphere) above which the midpoint comes from the inverse and direct
// methods: about 1.07 degrees.
constexpr double LongChordSquared = 3.46577e-4;
// The golden section, (3 - sqrt 5) / 2. The midpoint search probes this fraction into the wider
// side of its bracket; dividing by it makes an outward step about 2.618 times as long.
constexpr double Golden = 0.38197;

// Second eccentricity squared, (A^2 - B^2) / B^2, since 1 - F equals B / A.
constexpr double Ep2 = 1 / ((1 - F) * (1 - F)) - 1;

// A and B of the series in u^2 (Vincenty's, in the form with k1).
void SeriesAB(double cos2Alpha, double& a, double& b) noexcept
{
    // Here u^2 is cos2Alpha * Ep2. On the equator cos2Alpha is 0, so k1 is 0, a is 1 and b is 0,
    // and arc length is simply B * sigma.
    const double root = std::sqrt(1 + cos2Alpha * Ep2);
    const double k1 = (root - 1) / (root + 1);
    a = (1 + k1 * k1 / 4) / (1 - k1);
    b = k1 * (1 - 3 * k1 * k1 / 8);
}

// Difference between the arc on the auxiliary sphere and the plain quotient of length by B * a.
// LengthOf subtracts it from a known arc; the direct method adds it repeatedly to find the arc.
double DeltaSigma(double b, double sinSigma, double cosSigma, double cos2SigmaM) noexcept
{
    const double c2 = cos2SigmaM * cos2SigmaM;
    return b * sinSigma *
           (cos2SigmaM + b / 4 *
                             (cosSigma * (2 * c2 - 1) -
                              b / 6 * cos2SigmaM * (4 * sinSigma * sinSigma - 3) * (4 * c2 - 3)));
}

// How far the longitude difference on the auxiliary sphere exceeds the one on the ellipsoid. It is
// 0 along a meridian, where sinAlpha is 0, and F * sigma along the equator, where c is 0.
double LambdaCorrection(double cos2Alpha, double sinAlpha, double sigma, double sinSigma, double cosSigma,
                        double cos2SigmaM) noexcept
{
    const double c = F / 16 * cos2Alpha * (4 + F * (4 - 3 * cos2Alpha));
    return (1 - c) * F * sinAlpha *
           (sigma + c * sinSigma * (cos2SigmaM + c * cosSigma * (2 * cos2SigmaM * cos2SigmaM - 1)));
}

// One round of the inverse iteration: everything the length needs.
struct SRound
{
    double sinSigma = 0;
    double cosSigma = 1;
    double sigma = 0;
    double sinAlpha = 0;
    double cos2Alpha = 1;
    double cos2SigmaM = 1;
};

double LengthOf(const SRound& r) noexcept
{
    double a = 0, b = 0;
    SeriesAB(r.cos2Alpha, a, b);
    return B * a * (r.sigma - DeltaSigma(b, r.sinSigma, r.cosSigma, r.cos2SigmaM));
}

// Meridian length from pole to pole.
double PoleToPole() noexcept
{
    // The series in n gives half the perimeter of the meridian ellipse and is cut after n^6. For a
    // sphere n is 0 and Pi * A remains.
    const double n = (A - B) / (A + B);
    const double n2 = n * n;
    return Pi * (A + B) / 2 * (1 + n2 / 4 + n2 * n2 / 64 + n2 * n2 * n2 / 256);
}

// Callers also pass sums of vectors whose length is not 1, so the conversion has to depend on
// direction alone.
pvc::CGeoPoint PointOf(const CVector3& v) noexcept
{
    return GeoPointFromVector(v, pvc::CGeoPoint::Parametric);
}

// t q(g) with its z scaled by b/a, t the positive root of |m + t q(g)|^2 = 1.
CVector3 StepToSurface(const CVector3& m, const CVector3& n, double g) noexcept
{
    CVector3 q = m;
    q.Scale(1 - g * g);
    CVector3 ng = n;
    ng.Scale(g);
    q = q.Sum(ng);
    const double qq = q.Dot(q);
    const double qm2 = 2 * q.Dot(m);
    // m lies inside the unit sphere, so the roots have opposite signs and this is the positive
    // one. With g = 0 and m of length 0.8, t is 0.25 and the step is 0.2 long before z is scaled.
    // The max keeps rounding from putting a negative number under the root.
    const double t = (-qm2 + std::sqrt(std::max(0.0, qm2 * qm2 - 4 * qq * (m.Dot(m) - 1)))) / (2 * qq);
    q.Scale(t);
    q.z *= B / A;
    return q;
}
} // namespace

CGeoLine_GreatCircle_Impl::SLengthAndBearings
CGeoLine_GreatCircle_Impl::CalculateLengthAndBearings(const pvc::CGeoPoint& a,
                                                      const pvc::CGeoPoint& b) noexcept
{
    const CVector3 p1 = VectorFromGeoPoint(a, pvc::CGeoPoint::Parametric);
    const CVector3 p2 = VectorFromGeoPoint(b, pvc::CGeoPoint::Parametric);
    const double cosU1 = std::hypot(p1.x, p1.y), sinU1 = p1.z;
    const double cosU2 = std::hypot(p2.x, p2.y), sinU2 = p2.z;
    // Not wrapped to half a turn: 170 E to 170 W gives -340 degrees. That is harmless because
    // lambda is used only through its sine and cosine and through differences between rounds.
    const double l = std::atan2(p2.y, p2.x) - std::atan2(p1.y, p1.x);

    // The first term is cosU1 * cosU2 * sin(l), near 0 on one meridian or on opposite ones; the
    // negative dot product picks the opposite ones.
    if (std::abs(p1.x * p2.y - p2.x * p1.y) < 1e-16 && p1.x * p2.x + p1.y * p2.y < 0)
    {
        // Opposite meridians: over the nearer pole, arriving heading away from it.
        const double m1 = a.GetMeridianDistance().GetValue(pvc::CDistance::Metres);
        const double m2 = b.GetMeridianDistance().GetValue(pvc::CDistance::Metres);
        const bool overNorth = p1.z + p2.z >= 0;
        // Meridian distances are signed, negative in the south. Each end is half of PoleToPole
        // minus its distance from the north pole, or plus its distance from the south pole, and
        // the two parts add up.
        const double length = overNorth ? PoleToPole() - m1 - m2 : PoleToPole() + m1 + m2;
        return {pvc::CDistance(length, pvc::CDistance::Metres), pvc::CBrg(overNorth ? 0 : 180, Deg),
                pvc::CBrg(overNorth ? 180 : 0, Deg)};
    }

    // Before the first round: the angle between the two vectors, as if along a meridian. Kept only when
    // no round gives finite values.
    SRound fallback;
    fallback.sinSigma = p1.Cross(p2).Length();
    fallback.cosSigma = p1.Dot(p2);
    fallback.sigma = std::atan2(fallback.sinSigma, fallback.cosSigma);
    fallback.cos2SigmaM = fallback.cosSigma - 2 * sinU1 * sinU2;

    SRound last = fallback;
    double lambda = l;
    for (int round = 0; round < MaxRounds; ++round)
    {
        const double sinLambda = std::sin(lambda);
        const double cosLambda = std::cos(lambda);
        SRound r;
        const double across = cosU1 * sinU2 - sinU1 * cosU2 * cosLambda;
        r.sinSigma = std::sqrt(cosU2 * sinLambda * cosU2 * sinLambda + across * across);
        r.cosSigma = sinU1 * sinU2 + cosU1 * cosU2 * cosLambda;
        r.sigma = std::atan2(r.sinSigma, r.cosSigma);
        // On a meridian sinLambda is 0, and for coinciding points sinSigma is 0 as well; the test
        // avoids 0 / 0 there.
        r.sinAlpha = sinLambda == 0 ? 0 : cosU1 * cosU2 * sinLambda / r.sinSigma;
        r.cos2Alpha = 1 - r.sinAlpha * r.sinAlpha;
        // Along the equator cos2Alpha is 0 and the quotient would be undefined. Any finite value
        // serves, because the series terms it enters vanish there.
        r.cos2SigmaM = r.cos2Alpha > 0 ? r.cosSigma - 2 * sinU1 * sinU2 / r.cos2Alpha : r.cosSigma;
        // From 0 E to 90 E on the equator this is l + F * lambda, which settles at l * A / B. The
        // length is then B * l * A / B, or A * Pi / 2.
        const double next =
            l + LambdaCorrection(r.cos2Alpha, r.sinAlpha, r.sigma, r.sinSigma, r.cosSigma, r.cos2SigmaM);
        // Near the antipode sinSigma approaches 0 and a round can divide by it: keep the last good one.
        if (!std::isfinite(next) || !(std::abs(r.sinAlpha) <= 1) || !std::isfinite(r.cos2SigmaM))
            break;
        // Stored only after the checks above, so last and lambda both stay finite when a later
        // round breaks off.
        last = r;
        const bool settled = std::abs(next - lambda) <= Settled;
        lambda = next;
        if (settled)
            break;
    }
    double length = LengthOf(last);
    if (!std::isfinite(length))
        length = LengthOf(fallback);
    const double sinLambda = std::sin(lambda);
    const double cosLambda = std::cos(lambda);
    // Both bearings point in the direction of travel, the second one as it is on arrival at b.
    // Along the equator eastwards both are 90 degrees.
    const double initial = std::atan2(cosU2 * sinLambda, cosU1 * sinU2 - sinU1 * cosU2 * cosLambda);
    const double final = std::atan2(cosU1 * sinLambda, cosU1 * sinU2 * cosLambda - sinU1 * cosU2);
    return {pvc::CDistance(length, pvc::CDistance::Metres), pvc::CBrg(initial, Rad), pvc::CBrg(final, Rad)};
}

pvc::CGeoPoint CGeoLine_GreatCircle_Impl::InitandCalculateEnd(const pvc::CGeoPoint& start,
                                                              const pvc::CBrg& bearing,
                                                              const pvc::CDistance& distance) const
{
    if (!start.IsValid())
        return {};
    double s = distance.GetValue(pvc::CDistance::Metres);
    // Returning the start itself keeps it exactly equal, with no rounding from the trip through
    // vectors.
    if (s == 0)
        return start;
    pvc::CBrg heading = bearing;
    if (s < 0)
    {
        s = -s;
        heading = detail::Reversed(bearing);
    }
    const double alpha1 = heading.GetValue(Rad);
    const double sinAlpha1 = std::sin(alpha1);
    const double cosAlpha1 = std::cos(alpha1);
    const CVector3 p = VectorFromGeoPoint(start, pvc::CGeoPoint::Parametric);
    const double lambda1 = std::atan2(p.y, p.x);
    const double cosU1 = std::hypot(p.x, p.y);
    const double sinU1 = p.z;
    // Arc from the point where the line crosses the equator to the start.
    const double sigma1 = cosAlpha1 != 0 ? std::atan2(sinU1 / cosU1, cosAlpha1) : 0;
    const double sinAlpha = sinAlpha1 * cosU1;
    const double cos2Alpha = 1 - sinAlpha * sinAlpha;
    double seriesA = 0, seriesB = 0;
    SeriesAB(cos2Alpha, seriesA, seriesB);

    // The arc without its periodic part. Each round adds DeltaSigma, evaluated at the latest
    // sigma, to this fixed value, not to the previous result.
    const double first = s / (B * seriesA);
    double sigma = first;
    for (int round = 0; round < MaxRounds; ++round)
    {
        // sigma1 + sigma / 2 is the arc from the equator to the line's middle; the series needs
        // the cosine of twice that.
        const double cos2SigmaM = std::cos(2 * sigma1 + sigma);
        const double next = first + DeltaSigma(seriesB, std::sin(sigma), std::cos(sigma), cos2SigmaM);
        const bool settled = std::abs(next - sigma) <= Settled;
        sigma = next;
        if (settled)
            break;
    }
    const double sinSigma = std::sin(sigma);
    const double cosSigma = std::cos(sigma);
    const double cos2SigmaM = std::cos(2 * sigma1 + sigma);
    const double sinU2 = sinU1 * cosSigma + cosU1 * sinSigma * cosAlpha1;
    const double across = sinU1 * sinSigma - cosU1 * cosSigma * cosAlpha1;
    const double u2 = std::atan2(sinU2, std::sqrt(sinAlpha * sinAlpha + across * across));
    // atan2 drops whole turns on very long distances, but lambda2 is only put through sine and
    // cosine, so they make no difference.
    const double lambdaS = std::atan2(sinSigma * sinAlpha1, cosU1 * cosSigma - sinU1 * sinSigma * cosAlpha1);
    const double lambda2 =
        lambda1 + lambdaS - LambdaCorrection(cos2Alpha, sinAlpha, sigma, sinSigma, cosSigma, cos2SigmaM);
    const double cosU2 = std::cos(u2);
    return PointOf({std::cos(lambda2) * cosU2, std::sin(lambda2) * cosU2, std::sin(u2)});
}

double CGeoLine_GreatCircle_Impl::DistanceTo(const CVector3& m, const CVector3& n, double g) noexcept
{
    return StepToSurface(m, n, g).Length();
}

pvc::CGeoPoint CGeoLine_GreatCircle_Impl::FindMidPoint(const pvc::CGeoPoint& a, const pvc::CGeoPoint& b) const
{
    const CVector3 p1 = VectorFromGeoPoint(a, pvc::CGeoPoint::Parametric);
    const CVector3 p2 = VectorFromGeoPoint(b, pvc::CGeoPoint::Parametric);
    const CVector3 chord = p1.Difference(p2);
    if (chord.Dot(chord) > LongChordSquared)
    {
        // A local line, because a and b need not be this line's ends. The distance call fills its
        // cache, so the bearing comes from the same inverse solution.
        const CGeoLine_GreatCircle line(a, b);
        const double half = line.CalculateDistance(a, b).GetValue(pvc::CDistance::Metres) / 2;
        return InitandCalculateEnd(a, line.CalculateBearing(a, b),
                                   pvc::CDistance(half, pvc::CDistance::Metres));
    }
    CVector3 m = p1.Sum(p2);
    m.Scale(0.5);
    // Without a chord n would be the zero vector, and at g = 1 or -1 the step would divide by
    // zero.
    if (p1 == p2)
        return PointOf(m);
    // n is perpendicular to the chord and to m, so g tilts the step sideways from straight
    // outwards at g = 0.
    const CVector3 n = p2.Difference(p1).Cross(m);
    const auto f = [&](double g) { return DistanceTo(m, n, g); };

    // Bracket the minimum, then narrow it by golden sections.
    double g0 = -1, g1 = -0.236, g2 = 1;
    double f0 = f(g0), f1 = f(g1), f2 = f(g2);
    // While the values still fall towards g2, shift the bracket that way: -1, -0.236, 1 becomes
    // -0.236, 1, 3. The next loop does the same towards g0.
    for (int step = 0; step < 50 && f0 > f1 && f1 > f2; ++step)
    {
        const double next = g1 + (g2 - g1) / Golden;
        g0 = g1;
        f0 = f1;
        g1 = g2;
        f1 = f2;
        g2 = next;
        f2 = f(g2);
    }
    for (int step = 0; step < 50 && f0 < f1 && f1 < f2; ++step)
    {
        const double next = g1 + (g0 - g1) / Golden;
        g2 = g1;
        f2 = f1;
        g1 = g0;
        f1 = f0;
        g0 = next;
        f0 = f(g0);
    }
    for (int step = 0; step < 200 && g2 - g0 > 0.001; ++step)
    {
        // Probe the wider side. From -1, -0.236, 1 the probe is at about 0.236, and whichever
        // point is dropped, the bracket shrinks from 2 to 1.236.
        const bool right = g2 - g1 > g1 - g0;
        const double x = right ? g1 + Golden * (g2 - g1) : g1 - Golden * (g1 - g0);
        const double fx = f(x);
        // A lower probe becomes the middle and the old middle becomes an edge; otherwise the probe
        // becomes the edge on its own side. Each f value must move with its g.
        if (fx < f1)
        {
            if (right)
            {
                g0 = g1;
                f0 = f1;
            }
            else
            {
                g2 = g1;
                f2 = f1;
            }
            g1 = x;
            f1 = fx;
        }
        else if (right)
        {
            g2 = x;
            f2 = fx;
        }
        else
        {
            g0 = x;
            f0 = fx;
        }
    }
    // One parabolic step through the bracket.
    double g = g1;
    // Vertex of the parabola through the three points. For g of -1, 0, 1 and f of 2, 1, 4, left is
    // -3, rightTerm is 1, and g becomes -0.25. A zero denominator means no vertex, and g1 stands.
    const double left = (g1 - g0) * (f1 - f2);
    const double rightTerm = (g1 - g2) * (f1 - f0);
    const double denominator = left - rightTerm;
    if (denominator != 0)
        g = g1 - 0.5 * ((g1 - g0) * left - (g1 - g2) * rightTerm) / denominator;

    return PointOf(m.Sum(StepToSurface(m, n, g)));
}

// 1 for the line's own ends in order, -1 for them reversed, 0 for another pair. When both ends
// coincide the first test wins.
int CGeoLine_GreatCircle_Impl::OwnPair(const pvc::CGeoPoint& a, const pvc::CGeoPoint& b) const
{
    const pvc::CGeoPoint start = GetStart();
    const pvc::CGeoPoint end = GetEnd();
    if (a == start && b == end)
        return 1;
    if (a == end && b == start)
        return -1;
    return 0;
}

// Sets all three values and flags from one solution, replacing any that the bearing-and-distance
// constructor had stored.
void CGeoLine_GreatCircle_Impl::FillFromOwnPoints() const
{
    const SLengthAndBearings r = CalculateLengthAndBearings(GetStart(), GetEnd());
    m_length = r.length;
    m_initialBearing = r.initial;
    m_finalBearing = r.final;
    m_lengthKnown = m_initialBearingKnown = m_finalBearingKnown = true;
}

pvc::CDistance CGeoLine_GreatCircle_Impl::CalculateDistance(const pvc::CGeoPoint& a,
                                                            const pvc::CGeoPoint& b) const
{
    if (OwnPair(a, b) == 0)
        return CalculateLengthAndBearings(a, b).length;
    if (!m_lengthKnown)
        FillFromOwnPoints();
    return m_length;
}

pvc::CBrg CGeoLine_GreatCircle_Impl::CalculateBearing(const pvc::CGeoPoint& a, const pvc::CGeoPoint& b) const
{
    const int pair = OwnPair(a, b);
    if (pair > 0)
    {
        if (!m_initialBearingKnown)
            FillFromOwnPoints();
        return m_initialBearing;
    }
    if (pair < 0)
    {
        if (!m_finalBearingKnown)
            FillFromOwnPoints();
        // The cached bearing is the direction of travel on arrival, so the way back leaves the
        // opposite way: 90 on arrival gives 270.
        return detail::Reversed(m_finalBearing);
    }
    return CalculateLengthAndBearings(a, b).initial;
}

pvc::CGeoPoint CGeoLine_GreatCircle_Impl::GetMidPoint(const pvc::CGeoPoint& a, const pvc::CGeoPoint& b) const
{
    if (OwnPair(a, b) == 0)
        return FindMidPoint(a, b);
    if (!m_midPointKnown)
    {
        // Computed from start to end whichever order was asked for, so both directions return the
        // identical point.
        m_midPoint = FindMidPoint(GetStart(), GetEnd());
        m_midPointKnown = true;
    }
    return m_midPoint;
}

SCylRect CGeoLine_GreatCircle_Impl::GetBoundingCylRect() const
{
    if (!m_bounds.IsEmpty())
        return m_bounds;
    const pvc::CGeoPoint start = GetStart();
    const pvc::CGeoPoint end = GetEnd();
    const double lat1 = start.GetLatitude(pvc::CGeoPoint::Geodetic, Deg);
    const double lon1 = start.GetLongitude(Deg);
    const double lat2 = end.GetLatitude(pvc::CGeoPoint::Geodetic, Deg);
    const double lon2 = end.GetLongitude(Deg);
    double dLon = std::abs(lon1 - lon2);
    // Take the shorter way round: 170 E and 170 W differ by 340, hence by 20 degrees.
    if (dLon > 180)
        dLon = 360 - dLon;
    const double dLat = std::abs(lat1 - lat2);
    const SCylRect spanned(start, end);
    // A line that runs more north-south than east-west can still peak between its ends; it does
    // exactly when it leaves heading one way (north or south) and arrives heading the other.
    const auto peaksBetween = [&]
    {
        // The way-back bearing is opposite to the arrival direction, hence the minus sign. Leaving
        // at 30 and arriving at 150, the way back is 330 and the cosines are 0.87 and -0.87, so
        // the line peaks between.
        const double leaving = CalculateBearing(start, end).GetCos();
        const double arriving = -CalculateBearing(end, start).GetCos();
        return (leaving > 0 && arriving < 0) || (leaving < 0 && arriving > 0);
    };
    if (dLon < 1e-6 || (dLat > dLon && !peaksBetween()))
        m_bounds = spanned;
    else if (dLat <= dLon && dLat < 120 && dLon < 120)
    {
        // The latitude the line reaches between its ends, estimated from the chord between the higher
        // end and the point at its latitude on the other end's meridian, with 1 % margin.
        const auto bulge = [](const pvc::CGeoPoint& higher, const pvc::CGeoPoint& other, double limit)
        {
            const CVector3 w = VectorFromGeoPoint(higher, pvc::CGeoPoint::Parametric);
            const CVector3 v = VectorFromGeoPoint(other, pvc::CGeoPoint::Parametric);
            // Scales v's horizontal part to the radius of w's parallel, which puts the point at
            // w's latitude on v's meridian.
            const double k = std::sqrt((1 - w.z * w.z) / (v.x * v.x + v.y * v.y));
            const double m =
                PointOf(w.Sum({k * v.x, k * v.y, w.z})).GetLatitude(pvc::CGeoPoint::Geodetic, Deg);
            // With a limit of 50 and an estimate of 60 this gives 60.1; with -50 and -60 it gives
            // -60.1, so the margin widens in both hemispheres.
            return limit + 1.01 * (m - limit);
        };
        double north = std::max(lat1, lat2);
        double south = std::min(lat1, lat2);
        // A great circle bows towards the pole of its hemisphere, so a side is pushed out only if
        // an end lies in that hemisphere.
        if (north > 0)
        {
            north = north > 89.9
                        ? 90
                        : std::min(90.0, lat1 >= lat2 ? bulge(start, end, north) : bulge(end, start, north));
        }
        if (south < 0)
        {
            south = south < -89.9
                        ? -90
                        : std::max(-90.0, lat1 <= lat2 ? bulge(start, end, south) : bulge(end, start, south));
        }
        pvc::CGeoPoint northPoint, southPoint;
        northPoint.SetLatLon(north, lon1, pvc::CGeoPoint::Geodetic, Deg, false);
        southPoint.SetLatLon(south, lon2, pvc::CGeoPoint::Geodetic, Deg, false);
        m_bounds = SCylRect(northPoint, southPoint);
    }
    else
    {
        const pvc::CGeoPoint mid = GetMidPoint(start, end);
        // Slightly more than half the length plus one nautical mile: 511.852 km for a 1000 km
        // line. Only the circle's north and south are used; east and west stay those of the ends.
        const pvc::CDistance radius(0.51 * GetLength().GetValue(pvc::CDistance::Metres) + 1852,
                                    pvc::CDistance::Metres);
        const SCylRect around(mid, radius);
        m_bounds = spanned;
        m_bounds.north = around.north;
        m_bounds.south = around.south;
    }
    return m_bounds;
}

CGeoLine_GreatCircle::CGeoLine_GreatCircle(const pvc::CGeoPoint& start, const pvc::CGeoPoint& end)
    : m_start(start), m_end(end)
{
}

CGeoLine_GreatCircle::CGeoLine_GreatCircle(const pvc::CGeoPoint& start, const pvc::CBrg& bearing,
                                           const pvc::CDistance& distance)
    : m_start(start)
{
    // These are base class members, so they are assigned here and not in the initializer list. The
    // final bearing stays unknown until the way back is asked for.
    m_length = distance;
    m_initialBearing = bearing;
    m_lengthKnown = m_initialBearingKnown = true;
    m_end = InitandCalculateEnd(m_start, m_initialBearing, m_length);
}

std::unique_ptr<CGeoLine> CGeoLine_GreatCircle::Create(const pvc::CGeoPoint& start,
                                                       const pvc::CGeoPoint& end) const
{
    return std::make_unique<CGeoLine_GreatCircle>(start, end);
}

std::unique_ptr<CGeoLine> CGeoLine_GreatCircle::Clone() const
{
    // The copy takes the cached values along, whereas Create starts with empty caches.
    return std::make_unique<CGeoLine_GreatCircle>(*this);
}
} // namespace geo
