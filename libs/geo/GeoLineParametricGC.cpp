/*
 * Computes end points, midpoints, distances, bearings and bounding rectangles for arcs on the
 * sphere of parametric latitudes. Positions become unit vectors, vector algebra or spherical
 * trigonometry gives the answer, and resulting points go back through FromCartesian. Questions
 * about the line's own two ends use mutable caches, which rely on those ends staying fixed; other
 * pairs are worked out afresh. The rectangle starts from the end latitudes and widens where the
 * arc bulges past them.
 */
#include "geo/GeoLineParametricGC.h"

#include "geo/LatLonDegrees.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <numbers>

namespace geo
{
namespace
{
using namespace degrees;
// Nautical miles per radian of the auxiliary sphere: one per minute of arc.
constexpr double MilesPerRadian = 57.29577951308232 * 60;

CVector3 Unit(const pvc::CGeoPoint& p)
{
    return CGeoLine_ParametricGC_Impl::ToCartesian(p, pvc::CGeoPoint::Parametric);
}

double Wrap360(double degrees)
{
    return pvc::CBrg::Wrap(degrees);
}

// Of a direction on the parametric sphere: tan(geodetic) = tan(parametric) a / b.
double GeodeticLatitude(const CVector3& v)
{
    // Only the ratio of the arguments counts, so callers may pass vectors that are not of unit
    // length.
    return std::atan2(v.z * pvc::CGeoPoint::SemiMajorAxis, std::hypot(v.x, v.y) * pvc::CGeoPoint::SemiMinorAxis) *
           180 / Pi;
}

// -1 for zero, as the antipodal midpoint wants a nudge either way.
double Sign(double v)
{
    return v > 0 ? 1.0 : -1.0;
}

// The latitude limit on the side of `far` (the end nearer that pole): the top of the arc from far to
// `other` is estimated from the arc to other's meridian at far's latitude, with 1 % to spare.
double LatitudeLimit(double farLat, const CVector3& far, const CVector3& other, double pole)
{
    const double horizontal = other.x * other.x + other.y * other.y;
    if (horizontal < 1e-20)
        return farLat;
    // k stretches other's horizontal part to far's distance from the axis, placing it on other's
    // meridian at far's latitude. Adding far gives the direction midway between, hence the doubled
    // z.
    const double k = std::sqrt((1 - far.z * far.z) / horizontal);
    const double d = GeodeticLatitude(CVector3(far.x + k * other.x, far.y + k * other.y, 2 * far.z));
    if (!std::isfinite(d))
        return farLat;
    // With far at 40 degrees and the estimate at 50, this is 40 + 1.01 * 10 = 50.1; in the south
    // the difference is negative.
    const double limit = farLat + 1.01 * (d - farLat);
    return pole > 0 ? std::min(90.0, limit) : std::max(-90.0, limit);
}
// The latitude limits widened to the great circle's own northern and southern vertices when those lie on
// the arc from s to e: the estimates above can fall short of them.
std::pair<double, double> ArcExtremes(const CVector3& s, const CVector3& e, double north, double south)
{
    CVector3 n = s.Cross(e);
    const double length = n.Length();
    // Coincident or opposite ends define no single plane, so the limits stay as given.
    if (!(length > 1e-15))
        return {north, south};
    n.Scale(1 / length);
    // The point of the circle nearest the north pole: the pole's direction less its part along n.
    const CVector3 top(-n.z * n.x, -n.z * n.y, 1 - n.z * n.z);
    if (!(top.Length() > 1e-15))
        return {north, south};
    // A point is on the arc when the turns from s to it and from it to e both go the same way
    // round n. Ends at parametric latitude 45, 90 degrees of longitude apart, give a top of
    // (0.333, 0.333, 0.667), between them at about 54.7 degrees.
    const auto onArc = [&](const CVector3& v) { return s.Cross(v).Dot(n) >= 0 && v.Cross(e).Dot(n) >= 0; };
    if (onArc(top))
        north = std::max(north, GeodeticLatitude(top));
    if (onArc(top.Negate()))
        south = std::min(south, GeodeticLatitude(top.Negate()));
    return {north, south};
}
// The rectangle of the positions (latA, lonA) and (latB, lonB) in degrees, as SCylRect makes it from
// two points, without building the points.
SCylRect RectOfPositions(double latA, double lonA, double latB, double lonB)
{
    const SCylPoint a{LatitudeToCyl(latA, Deg), LongitudeToCyl(lonA, Deg)};
    const SCylPoint b{LatitudeToCyl(latB, Deg), LongitudeToCyl(lonB, Deg)};
    SCylRect rect;
    rect.north = std::max(a.lat, b.lat);
    rect.south = std::min(a.lat, b.lat);
    // Across 180 degrees the numerically smaller longitude is not the western one, so min and max
    // would not do here.
    std::tie(rect.west, rect.east) = LongitudeCover(a.lon, a.lon, b.lon, b.lon);
    return rect;
}
} // namespace

pvc::CGeoPoint CGeoLine_ParametricGC_Impl::FromCartesian(const CVector3& v) noexcept
{
    const double length = v.Length();
    if (!(length > 0) || !std::isfinite(length))
        return {};
    return GeoPointFromVector(v, pvc::CGeoPoint::Parametric);
}

double CGeoLine_ParametricGC_Impl::ArcBetween(const CVector3& a, const CVector3& b) noexcept
{
    const double c = a.Dot(b);
    // acos loses digits where the cosine nears 1 or -1, so it serves only the middle range. At c =
    // 0.75 the chord is 0.7071 and 2 * asin(0.3536) = 0.7227, equal to acos(0.75), so the forms
    // join smoothly.
    if (std::abs(c) < 0.75)
        return std::acos(c);
    if (c >= 0.75)
        return 2 * std::asin(std::min(1.0, a.Difference(b).Length() / 2));
    // The sum is the chord between a and the point opposite b, whose arc is what is missing from
    // half a turn.
    return Pi - 2 * std::asin(std::min(1.0, a.Sum(b).Length() / 2));
}

pvc::CGeoPoint CGeoLine_ParametricGC_Impl::InitandCalculateEnd(const pvc::CGeoPoint& start,
                                                               const pvc::CBrg& bearing,
                                                               const pvc::CDistance& distance) const
{
    const double miles = distance.GetValue(pvc::CDistance::NauticalMiles);
    const double theta = bearing.GetValue(pvc::CAngle::Radians);
    if (!start.IsValid() || !std::isfinite(miles) || !std::isfinite(theta))
        return {};
    const double delta = miles / 60 * Pi / 180;
    const CVector3 s = Unit(start);
    const double cosB1 = std::sqrt(s.x * s.x + s.y * s.y);
    const double sinB1 = s.z;
    const double sinB2 = std::sin(delta) * std::cos(theta) * cosB1 + sinB1 * std::cos(delta);
    // Each term lies within half a turn, so the sum is out of range by at most one turn and a
    // single correction is enough.
    double lambda2 = std::atan2(s.y, s.x) + std::atan2(std::sin(delta) * std::sin(theta),
                                                       cosB1 * std::cos(delta) - std::sin(delta) * std::cos(theta) * sinB1);
    if (lambda2 > Pi)
        lambda2 -= 2 * Pi;
    else if (lambda2 < -Pi)
        lambda2 += 2 * Pi;
    // Rounding can push sinB2 just past 1 near a pole, where the root would be NaN.
    const double cosB2 = std::abs(sinB2) >= 1 ? 0.0 : std::sqrt(1 - sinB2 * sinB2);
    return FromCartesian(CVector3(std::cos(lambda2) * cosB2, std::sin(lambda2) * cosB2, sinB2));
}

pvc::CGeoPoint CGeoLine_ParametricGC_Impl::GetMidPoint(const pvc::CGeoPoint& a, const pvc::CGeoPoint& b) const
{
    const bool own = a == GetStart() && b == GetEnd();
    if (own && m_midPointKnown)
        return m_midPoint;
    if (!a.IsValid() || !b.IsValid())
        return {};
    const CVector3 va = Unit(a);
    const CVector3 vb = Unit(b);
    CVector3 m = va.Sum(vb);
    // Opposite ends cancel and leave no middle direction. The cross product gives a vector
    // perpendicular to va, a quarter circle from both ends. Between the two poles dx and dy
    // vanish, and the 0.01 terms keep the second factor from being zero.
    if (m.Length() == 0)
    {
        const double dx = vb.x - va.x;
        const double dy = vb.y - va.y;
        m = va.Cross(CVector3(dy + 0.01 * Sign(dy), -dx + 0.01 * Sign(-dx), 0));
    }
    const pvc::CGeoPoint mid = FromCartesian(m);
    if (own)
    {
        m_midPoint = mid;
        m_midPointKnown = true;
    }
    return mid;
}

pvc::CDistance CGeoLine_ParametricGC_Impl::CalculateDistance(const pvc::CGeoPoint& a, const pvc::CGeoPoint& b) const
{
    // Distance is the same both ways, so either order of the ends may use the cache.
    const bool own = (a == GetStart() && b == GetEnd()) || (a == GetEnd() && b == GetStart());
    if (own && m_distanceKnown)
        return m_distance;
    if (!a.IsValid() || !b.IsValid())
        return pvc::CDistance(std::nan(""), pvc::CDistance::NauticalMiles);
    const pvc::CDistance d(ArcBetween(Unit(a), Unit(b)) * MilesPerRadian, pvc::CDistance::NauticalMiles);
    if (own)
    {
        m_distance = d;
        m_distanceKnown = true;
    }
    return d;
}

void CGeoLine_ParametricGC_Impl::FillBearings() const
{
    const auto [initial, final] = SolveBearings(GetStart(), GetEnd());
    m_initialBearing = pvc::CBrg(initial, Deg);
    m_finalBearing = pvc::CBrg(final, Deg);
    m_initialBearingKnown = m_finalBearingKnown = true;
}

pvc::CBrg CGeoLine_ParametricGC_Impl::CalculateBearing(const pvc::CGeoPoint& a, const pvc::CGeoPoint& b) const
{
    const pvc::CGeoPoint start = GetStart();
    const pvc::CGeoPoint end = GetEnd();
    if (a == start && b == end)
    {
        if (!m_initialBearingKnown)
            FillBearings();
        return m_initialBearing;
    }
    if (a == end && b == start)
    {
        if (!m_finalBearingKnown)
            FillBearings();
        // The cached bearing points onward from the end, but the caller wants the way back.
        // CalculateFinalBearing turns it again: 100 leaves here as 280 and comes out as 100.
        return detail::Reversed(m_finalBearing);
    }
    return pvc::CBrg(SolveBearings(a, b).first, Deg);
}

std::pair<double, double> CGeoLine_ParametricGC_Impl::SolveBearings(const pvc::CGeoPoint& a,
                                                                    const pvc::CGeoPoint& b) noexcept
{
    if (!a.IsValid() || !b.IsValid())
        return {std::nan(""), std::nan("")};
    const CVector3 va = Unit(a);
    const CVector3 vb = Unit(b);
    const double ra = std::hypot(va.x, va.y);
    const double rb = std::hypot(vb.x, vb.y);
    // Longitude has no meaning at a pole, so poles are settled before the atan2 calls. From the
    // north pole each way out is south, 180.
    if (ra < 1e-10)
        return va.z > 0 ? std::pair{180.0, 180.0} : std::pair{0.0, 0.0};
    if (rb < 1e-10)
        return vb.z > 0 ? std::pair{0.0, 0.0} : std::pair{180.0, 180.0};
    const double lambdaA = std::atan2(va.y, va.x);
    const double lambdaB = std::atan2(vb.y, vb.x);
    // On a shared meridian the tangent of the half angle, a divisor below, would be zero.
    // Coincident points get 0.
    if (std::abs(lambdaA - lambdaB) <= 1e-14)
        return va.z > vb.z ? std::pair{180.0, 180.0} : std::pair{0.0, 0.0};
    // Colatitudes; the half angle at the pole between the two meridians.
    const double colatA = Pi / 2 - std::atan2(va.z, ra);
    const double colatB = Pi / 2 - std::atan2(vb.z, rb);
    const double delta = std::abs(lambdaA - lambdaB);
    // Half of the smaller angle between the meridians: a difference of 340 degrees gives 180 - 170
    // = 10.
    const double c = delta > Pi ? Pi - delta / 2 : delta / 2;
    double halfSum = std::atan(std::cos((colatB - colatA) / 2) / (std::cos((colatB + colatA) / 2) * std::tan(c)));
    // The half sum of two triangle angles lies between 0 and pi, but atan returns its upper half
    // as negative.
    if (halfSum < 0)
        halfSum += Pi;
    const double halfDiff =
        std::atan(std::sin((colatB - colatA) / 2) / (std::sin((colatB + colatA) / 2) * std::tan(c)));
    const double angleA = std::abs(halfSum + halfDiff) * 180 / Pi;
    const double angleB = std::abs(halfSum - halfDiff) * 180 / Pi;
    double east = lambdaB - lambdaA;
    if (east > Pi)
        east -= 2 * Pi;
    else if (east < -Pi)
        east += 2 * Pi;
    // From longitude 10 to 50 on the equator both angles are 90 and east is 40 degrees, giving 90
    // and 360 - 90 - 180 = 90. Westward the same angles give 270 and 90 - 180 = -90, wrapped to
    // 270.
    if (east > 0)
        return {Wrap360(angleA), Wrap360(360 - angleB - 180)};
    return {Wrap360(360 - angleA), Wrap360(angleB - 180)};
}

SCylRect CGeoLine_ParametricGC_Impl::GetBoundingCylRect() const
{
    // A non-empty rectangle is itself the sign that the cache is filled; the one for unset ends is
    // not stored.
    if (!m_rect.IsEmpty())
        return m_rect;
    const pvc::CGeoPoint start = GetStart();
    const pvc::CGeoPoint end = GetEnd();
    if (!start.IsValid() || !end.IsValid())
        return SCylRect(start, end);
    const double lat1 = start.GetLatitude(pvc::CGeoPoint::Geodetic, Deg);
    const double lon1 = start.GetLongitude(Deg);
    const double lat2 = end.GetLatitude(pvc::CGeoPoint::Geodetic, Deg);
    const double lon2 = end.GetLongitude(Deg);
    double dLon = std::abs(lon1 - lon2);
    if (dLon > 180)
        dLon = 360 - dLon;
    const CVector3 v1 = Unit(start);
    const CVector3 v2 = Unit(end);
    // Where latitude changes faster than longitude, the end latitudes are the starting limits and
    // no estimate is made. Ends 40 degrees apart in latitude and 20 in longitude come here, as 40
    // > 20.2.
    if (std::abs(lat1 - lat2) > 1.01 * dLon || dLon < 1e-6)
    {
        // A steep arc can still pass its vertex between the ends (towards a pole it does not reach).
        const auto [top, bottom] = ArcExtremes(v1, v2, std::max(lat1, lat2), std::min(lat1, lat2));
        m_rect = RectOfPositions(top, lon1, bottom, lon2);
        return m_rect;
    }
    const bool firstNorth = lat1 >= lat2;
    const double top = std::max(lat1, lat2);
    const double bottom = std::min(lat1, lat2);
    double north = top;
    // A top at or south of the equator keeps its value, because such an arc does not bulge
    // northward.
    if (top > 89.9)
        north = 90;
    else if (top > 0)
        north = firstNorth ? LatitudeLimit(top, v1, v2, 1) : LatitudeLimit(top, v2, v1, 1);
    double south = bottom;
    if (bottom < -89.9)
        south = -90;
    else if (bottom < 0)
        south = firstNorth ? LatitudeLimit(bottom, v2, v1, -1) : LatitudeLimit(bottom, v1, v2, -1);
    std::tie(north, south) = ArcExtremes(v1, v2, north, south);
    m_rect = RectOfPositions(north, lon1, south, lon2);
    return m_rect;
}

CVector3 CGeoLine_ParametricGC_Impl::GetTangentAtStart() const
{
    const CVector3 s = Unit(GetStart());
    const CVector3 e = Unit(GetEnd());
    // This equals e less its part along s, so its length is the sine of the arc and it vanishes
    // for coincident or opposite ends.
    return s.Cross(e).Cross(s);
}

CVector3 CGeoLine_ParametricGC_Impl::GetTangentAtEnd() const
{
    const CVector3 s = Unit(GetStart());
    const CVector3 e = Unit(GetEnd());
    return e.Cross(s).Cross(e).Negate();
}

CGeoLine_ParametricGC::CGeoLine_ParametricGC(const pvc::CGeoPoint& start, const pvc::CGeoPoint& end)
    : m_start(start), m_end(end)
{
}

CGeoLine_ParametricGC::CGeoLine_ParametricGC(const pvc::CGeoPoint& start, const pvc::CBrg& bearing,
                                             const pvc::CDistance& distance)
    : m_start(start)
{
    m_distance = distance;
    m_initialBearing = bearing;
    m_distanceKnown = m_initialBearingKnown = true;
    // Reads the bearing and distance stored above, so it has to come after them.
    m_end = InitandCalculateEnd(m_start, m_initialBearing, m_distance);
}

std::unique_ptr<CGeoLine> CGeoLine_ParametricGC::Create(const pvc::CGeoPoint& start, const pvc::CGeoPoint& end) const
{
    return std::make_unique<CGeoLine_ParametricGC>(start, end);
}

std::unique_ptr<CGeoLine> CGeoLine_ParametricGC::Clone() const
{
    return std::make_unique<CGeoLine_ParametricGC>(*this);
}
} // namespace geo
