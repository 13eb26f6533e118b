/*
 * Holds closed areas whose edges are great circles or small-circle arcs, worked out with unit
 * vectors on the auxiliary sphere of parametric latitude. Each vertex describes the edge that
 * starts there, including the centre of its circle, and the edge ends at the next vertex, wrapping
 * at the end of the list. Build() fills the vertices first, then the bounding rectangle, because
 * the pole test behind the rectangle counts boundary crossings. That test starts from a point
 * known to be outside and takes an odd number of crossings as inside. Outline points are produced
 * edge by edge on request and are not stored.
 */
#include "geo/GeoAreaParametric.h"

#include "geo/Densification.h"
#include "geo/GeoLineParametricGC.h"
#include "geo/LatLonDegrees.h"
#include "pmx/ProfilePrivate.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace geo
{
namespace
{
using namespace degrees;
using pvc::CGeoPoint;
using Line = CGeoLine_ParametricGC;
using Impl = CGeoLine_ParametricGC_Impl;
using CArcPoint = CGeoArea_Parametric::CArcPoint;
constexpr double MilesPerRadian = 57.29577951308232 * 60;
// Radians of the auxiliary sphere per metre, counting 1852 m to the minute of arc.
constexpr double RadiansPerMetre = 1.5706706731410453e-07;

// Points closer than a hundredth of a minute of arc are the same vertex.
const pvc::CDistance& PointTolerance()
{
    // A 6000th of a nautical mile, about 0.31 m.
    static const pvc::CDistance tolerance(0.00016666666666666666, pvc::CDistance::NauticalMiles);
    return tolerance;
}

// Crossing ends and degenerate edges are judged to a tenth of a millimetre.
const pvc::CDistance& EdgeTolerance()
{
    static const pvc::CDistance tolerance(0.0001, pvc::CDistance::Metres);
    return tolerance;
}

// An arc radius above 5000 miles (83.333 degrees) is too close to a great circle to be worth a centre.
const double& SmallestRadiusCosine()
{
    static const double limit = std::cos(5000.0 / 60 * Pi / 180);
    return limit;
}

// Read once: the drawing thread may be the first to ask, so the initialisation must be thread-safe.
double SmoothnessFactor()
{
    static const double factor = [] {
        double setting = 0.5;
        // Without an application object the default of 0.5 is used, which gives a factor of 0.25.
        // Whichever branch the first call takes decides the value for the life of the process.
        if (QCoreApplication::instance() != nullptr)
        {
            pmx::CProfilePrivateDebug profile;
            setting = profile.GetDouble(QStringLiteral("Small circle smoothness"), 0.5, true);
        }
        return detail::SmallCircleSmoothness(setting);
    }();
    return factor;
}

CVector3 Unit(const CGeoPoint& p)
{
    return Impl::ToCartesian(p, CGeoPoint::Parametric);
}

double Miles(const pvc::CDistance& d)
{
    return d.GetValue(pvc::CDistance::NauticalMiles);
}

pvc::CDistance Distance(const CGeoPoint& a, const CGeoPoint& b)
{
    // The arc is measured between parametric unit vectors at 60 miles to the degree, so this is a
    // distance on the auxiliary sphere and not along the ellipsoid.
    return pvc::CDistance(Impl::ArcBetween(Unit(a), Unit(b)) * MilesPerRadian, pvc::CDistance::NauticalMiles);
}

double AngularLength(const CGeoPoint& a, const CGeoPoint& b)
{
    return Miles(Distance(a, b)) / 60 * Pi / 180;
}

double Bearing(const CGeoPoint& a, const CGeoPoint& b)
{
    return Impl::SolveBearings(a, b).first;
}

double Wrap360(double degrees)
{
    return pvc::CBrg::Wrap(degrees);
}

// The initial bearing in radians in (0, pi), else minus its deviation from north.
double SignedBearing(const CGeoPoint& a, const CGeoPoint& b)
{
    const double degrees = Bearing(a, b);
    if (degrees > 0 && degrees < 180)
        return degrees * Pi / 180;
    return -pvc::CBrg(degrees, Deg).GetDeviationFromNorth().GetValue(pvc::CAngle::Radians);
}

CGeoPoint PointAt(const CGeoPoint& start, double bearingDegrees, const pvc::CDistance& distance)
{
    return Line(start, pvc::CBrg(bearingDegrees, Deg), distance).GetEnd();
}

CGeoPoint LatLon(double lat, double lon)
{
    CGeoPoint p;
    p.SetLatLon(lat, lon, CGeoPoint::Geodetic, Deg, true);
    return p;
}

// The great-circle edge from a towards b: its pole is b x a.
CArcPoint GreatCircleVertex(const CGeoPoint& a, const CGeoPoint& b, bool outline)
{
    CArcPoint v;
    v.point = a;
    // The order of the product makes the edge run clockwise around its centre, seen from outside:
    // going east along the equator gives the south pole. Swapping the operands would turn the area
    // inside out for FindTestPoints(). Equal or opposite points give a zero product, which has no
    // direction.
    v.centre = Impl::FromCartesian(Unit(b).Cross(Unit(a)));
    v.outline = outline;
    return v;
}

// The angle of p around centre c, clockwise seen from outside, from the direction towards other.
double AngleAround(const CVector3& c, const CVector3& other, const CVector3& p)
{
    // Crossing with c twice removes the part along c, which leaves the direction in which one
    // would set off from c towards the point.
    const CVector3 towardsOther = c.Cross(other).Cross(c);
    const CVector3 towardsPoint = c.Cross(p).Cross(c);
    const double angle = towardsOther.AngleTo(towardsPoint).GetValue(pvc::CAngle::Radians);
    // AngleTo() cannot tell the two sides apart. A product pointing along c means the point lies
    // counterclockwise, so the rest of the turn is returned: 90 degrees counterclockwise becomes
    // 270.
    return towardsOther.Cross(towardsPoint).IsSumLonger(c) ? 2 * Pi - angle : angle;
}

// Tests whether the angle t lies on the arc from s0 to s1, where angles grow clockwise and may
// pass zero. Clockwise from 350 to 10 degrees has s1 below s0, so t must be at least 350 or at
// most 10. Equal ends accept that one angle unless the caller says the circle is full.
bool OnArc(double t, double s0, double s1, bool clockwise, bool full)
{
    if (full)
        return true;
    if (s0 == s1)
        return t == s0;
    if (clockwise)
        return s1 >= s0 ? (s0 <= t && t <= s1) : (t >= s0 || t <= s1);
    return s1 <= s0 ? (s1 <= t && t <= s0) : (t <= s0 || t >= s1);
}

bool NearPole(const CGeoPoint& centre)
{
    return std::abs(Lat(centre)) > 89;
}

// A small circle centred on a pole is a parallel: the bearing from its centre is 180 (north) or 0.
bool CentreAtPole(const CGeoPoint& centre, double bearing)
{
    const double lat = Lat(centre);
    return (bearing == 180 && lat > 89.99999) || (bearing == 0 && lat < -89.99999);
}

// Beyond what the finest tolerance needs on the longest edge; a guard against a step that never comes.
constexpr int MaxSubdivisionDepth = 30;

// Appends the points after a up to and including b, but never a itself, so the previous edge must
// already have supplied it. A piece that is too long is halved, and the half next to a goes first
// to keep the points in order.
void AppendGreatCircleSegment(std::vector<CGeoPoint>& points, const CGeoPoint& a, const CGeoPoint& b,
                              double tolerance, const CGeoPoint& reference, double fullLength, int depth)
{
    const double latA = Lat(a);
    const double latB = Lat(b);
    const double latMax = std::max(std::abs(latA), std::abs(latB));
    double dLon = std::abs(Lon(a) - Lon(b));
    if (dLon > 180)
        dLon = 360 - dLon;
    // A cheap filter before any line is built: edges that run nearly north-south, or are short,
    // stay straight. The limit is 1 degree of longitude at the equator and 0.1 degree at latitude
    // 45.
    if (dLon > 5 / (latMax + 5) && depth < MaxSubdivisionDepth)
    {
        const Line line(a, b);
        const bool fromA = std::abs(latA) > std::abs(latB);
        const CGeoPoint& at = fromA ? a : b;
        // The step is judged at the end farther from the equator. When that is b, the line is seen
        // backwards, so its final bearing is turned by 180 degrees.
        const double bearing = fromA ? line.GetBearing().GetValue(Deg) : Wrap360(line.CalculateFinalBearing() + 180);
        // Passes the length of the whole edge, not of this piece. The floor of a thousandth
        // therefore stays fixed during the recursion, and ten halvings (1/1024) bring a piece
        // below it.
        const pvc::CDistance step = CalculateDensificationStep(at, pvc::CBrg(bearing, Deg),
                                                               pvc::CDistance(tolerance, pvc::CDistance::Metres),
                                                               reference, fullLength);
        if (Miles(line.GetLength()) > Miles(step))
        {
            const CGeoPoint mid = line.CalculateMidPoint();
            if (mid.IsValid())
            {
                AppendGreatCircleSegment(points, a, mid, tolerance, reference, fullLength, depth + 1);
                AppendGreatCircleSegment(points, mid, b, tolerance, reference, fullLength, depth + 1);
                return;
            }
        }
    }
    points.push_back(b);
}

// Whole steps in the sweep; none for a step that is not a usable number.
std::size_t StepCount(double sweep, double step)
{
    // The negated comparisons also catch NaN. A zero step, which a zero radius or zero tolerance
    // produces, ends here instead of dividing, and the arc then consists of its two ends.
    if (!(step >= 1e-10) || !std::isfinite(sweep) || !(sweep >= 0))
        return 0;
    return static_cast<std::size_t>(sweep / step);
}

// Appends the arc's start, the points between and its end. Unlike a great-circle edge it repeats
// the start, so the vertex where an arc begins appears twice in an outline.
void AppendSmallCircleArc(const CArcPoint& from, std::vector<CGeoPoint>& points, const CGeoPoint& to,
                          double tolerance)
{
    const double a = SmoothnessFactor();
    const pvc::CDistance radius = Distance(from.centre, from.point);
    const double r = Metres(radius);
    const double f = r == 0 ? 0 : tolerance / r * a;
    // A chord spanning an angle s departs from its circle by about r * s * s / 8, so a factor of
    // 0.5 uses up the whole tolerance and smaller factors draw finer. For r = 1000 m, a tolerance
    // of 1 m and a factor of 0.25, f is 0.00025, the step is 3.62 degrees and the departure is
    // about half a metre.
    const double step = f >= 0.5 ? 360 : 4 * 57.296 * std::sqrt(f);
    // Equal ends could mean no arc or a whole turn; a middle point away from both ends tells that
    // it is a whole turn.
    const bool full = !from.point.DiffersFrom(to, PointTolerance()) && from.via.DiffersFrom(from.point, PointTolerance()) &&
                      from.via.DiffersFrom(to, PointTolerance());
    const double b1 = Bearing(from.centre, from.point);
    const double b2 = Bearing(from.centre, to);
    if (CentreAtPole(from.centre, b1) && CentreAtPole(from.centre, b2))
    {
        const double lonF = Lon(from.point);
        // Seen from above the north pole, clockwise is westward, so longitude falls; seen from
        // below the south pole it rises.
        const bool decreasing = from.point.IsNorthern() == from.clockwise;
        const double sweep = full ? 360 : Wrap360(decreasing ? lonF - Lon(to) : Lon(to) - lonF);
        // Going back by step is written as going forward by 360 - step, which keeps the products
        // positive: with a step of 3, k = 2 gives 714, which wraps to 354, that is -6.
        const double signedStep = decreasing ? 360 - step : step;
        const std::size_t n = StepCount(sweep, step);
        points.reserve(points.size() + n + 2);
        points.push_back(from.point);
        const double lat = Lat(from.point);
        for (std::size_t k = 1; k <= n; ++k)
        {
            double lon = Wrap360(lonF + Wrap360(static_cast<double>(k) * signedStep));
            if (lon > 180)
                lon -= 360;
            points.push_back(LatLon(lat, lon));
        }
        points.push_back(to);
        return;
    }
    // The turn from b1 to b2 in the direction of travel: from 350 to 10 is 20 degrees clockwise
    // and 340 counterclockwise.
    double sweep = from.clockwise ? b2 - b1 + (b1 > b2 ? 360 : 0) : b1 - b2 + (b1 < b2 ? 360 : 0);
    sweep = full ? 360 : Wrap360(sweep);
    const std::size_t n = StepCount(sweep, step);
    points.reserve(points.size() + n + 2);
    points.push_back(from.point);
    const double signedStep = from.clockwise ? step : 360 - step;
    for (std::size_t k = 1; k <= n; ++k)
    {
        const CGeoPoint p = PointAt(from.centre, Wrap360(Wrap360(static_cast<double>(k) * signedStep) + b1), radius);
        if (p.IsValid())
            points.push_back(p);
    }
    points.push_back(to);
}
} // namespace

double detail::SmallCircleSmoothness(double setting) noexcept
{
    // Comes before the clamp, since std::clamp passes a NaN through. The result lies between 0.05
    // and 0.5.
    if (std::isnan(setting))
        setting = 1.0;
    return 0.5 * std::clamp(setting, 0.1, 1.0);
}

CGeoArea_Parametric::CGeoArea_Parametric(const std::vector<CGeoPoint>& points)
{
    std::set<int> outline;
    for (int i = 0; i < static_cast<int>(points.size()); ++i)
        outline.insert(i);
    Build(points, {}, outline);
}

// Finds the centre of the circle through a, b and c in that order, and the direction of travel
// around it. It returns false when the points give no usable circle or one too close to a great
// circle; Build() then joins them with two great-circle edges.
bool CGeoArea_Parametric::CircleThroughThreePoints(const CGeoPoint& a, const CGeoPoint& b, const CGeoPoint& c,
                                                   CGeoPoint& centre, bool& clockwise)
{
    clockwise = true;
    if (!a.IsValid() || !b.IsValid() || !c.IsValid())
        return false;
    const CVector3 va = Unit(a);
    const CVector3 vb = Unit(b);
    const CVector3 vc = Unit(c);
    const CVector3 u = vb.Difference(va);
    const CVector3 v = vc.Difference(vb);
    const double lu = u.Length();
    const double lv = v.Length();
    // The normal of the plane through the three points. With this operand order it points at the
    // centre when the points run clockwise.
    CVector3 n = v.Cross(u);
    if (lu < 1e-10 || lv < 1e-10)
    {
        // When two of the points coincide, the distinct pair is taken as a diameter and the centre
        // lies midway between them. Three equal points give a circle of radius zero.
        if (lu >= 1e-10)
            n = va.Sum(vb);
        else if (lv >= 1e-10)
            n = vb.Sum(vc);
        else
            n = vb;
    }
    else if (n.Length() < 1e-10 * lu * lv)
    {
        // The chords are parallel. If they cancel, c has returned to a, and the input means a full
        // circle with a and b at opposite ends of a diameter; otherwise the points are too nearly
        // in line for a centre.
        if (u.Sum(v).Length() > 1e-10 * (lu + lv))
            return false;
        n = va.Sum(vb);
    }
    const double length = n.Length();
    if (!(length > 0) || !std::isfinite(length))
        return false;
    n.Scale(1 / length);
    // Of the two opposite centres, the one on the points' own side is kept, so the radius stays
    // within 90 degrees. Flipping the centre also flips the direction seen from it.
    if (n.Dot(va.Sum(vb).Sum(vc)) < 0)
    {
        n = n.Negate();
        clockwise = false;
    }
    if (n.Dot(va) < SmallestRadiusCosine())
        return false;
    centre = Impl::FromCartesian(n);
    return centre.IsValid();
}

// Replaces the boundary and its rectangle. The indices in arcMiddles and outline refer to
// positions in the input. An empty input or a single invalid point leaves the area empty.
void CGeoArea_Parametric::Build(const std::vector<CGeoPoint>& input, const std::set<int>& arcMiddles,
                                const std::set<int>& outline)
{
    m_vertices.clear();
    m_rect = SCylRect();
    if (input.empty())
        return;
    // An unset point has no place on the boundary.
    for (const CGeoPoint& p : input)
        if (!p.IsValid())
            return;
    // A repeated first point at the end is dropped because the list closes by itself. For a, b, a
    // with b as an arc middle, n becomes 2, k wraps back to a, and the outcome is one vertex that
    // stands for a full circle.
    int n = static_cast<int>(input.size());
    if (n > 1 && !input.front().DiffersFrom(input.back(), PointTolerance()))
        --n;
    const auto isMiddle = [&arcMiddles](int i) { return arcMiddles.count(i) != 0; };
    for (int i = 0; i < n; ++i)
    {
        // A middle point starts no edge; the arc from the point before it already runs through it.
        if (isMiddle(i))
            continue;
        const int j = (i + 1) % n;
        const bool onOutline = outline.count(i) != 0;
        if (!isMiddle(j))
        {
            m_vertices.push_back(GreatCircleVertex(input[i], input[j], onOutline));
            continue;
        }
        const int k = (j + 1) % n;
        CArcPoint arc;
        if (CircleThroughThreePoints(input[i], input[j], input[k], arc.centre, arc.clockwise))
        {
            arc.point = input[i];
            arc.isSmallCircle = true;
            arc.outline = onOutline;
            arc.via = input[j];
            m_vertices.push_back(arc);
        }
        else
        {
            // Without a circle the middle point becomes an ordinary vertex, so the boundary still
            // passes through all three points.
            m_vertices.push_back(GreatCircleVertex(input[i], input[j], onOutline));
            m_vertices.push_back(GreatCircleVertex(input[j], input[k], onOutline));
        }
    }
    if (m_vertices.empty())
        return;
    // Both forms of every vertex and centre are kept, so crossings and rectangles derive nothing.
    for (CArcPoint& v : m_vertices)
        for (CGeoPoint* p : {&v.point, &v.centre})
        {
            double x = 0;
            double y = 0;
            double z = 0;
            p->GetCartesian(x, y, z, CGeoPoint::Parametric, false);
            p->GetLatitude(CGeoPoint::Geodetic, Deg);
        }
    SCylRect rect(GetCentroid());
    for (std::size_t i = 0; i < m_vertices.size(); ++i)
        rect = rect.Union(GetEdgeRect(m_vertices[i], m_vertices[(i + 1) % m_vertices.size()]));
    // Must follow the loop that fills the vertices. The pole test reads m_vertices alone, so it
    // may run while m_rect is still empty.
    m_rect = ReachPoles(rect);
}

SCylRect CGeoArea_Parametric::ReachPoles(SCylRect rect) const
{
    const bool north = Contains(LatLon(90, 0));
    const bool south = Contains(LatLon(-90, 0));
    if (!north && !south)
        return rect;
    if (north)
        rect.north = 90 * UnitsPerDegree;
    if (south)
        rect.south = -90 * UnitsPerDegree;
    // An area around a pole covers all longitudes, which the rectangles of its edges do not show,
    // since no edge need come near the pole.
    rect.west = -Lon180;
    rect.east = Lon180;
    return rect;
}

CGeoPoint CGeoArea_Parametric::GetCentroid() const
{
    if (m_vertices.empty())
        return {};
    CVector3 sum;
    for (const CArcPoint& v : m_vertices)
        sum = sum.Sum(Unit(v.point));
    // Vertices balanced around the globe cancel out and leave no direction, so the first vertex
    // stands in.
    if (sum.Length() > 1e-6)
        return Impl::FromCartesian(sum);
    return m_vertices.front().point;
}

SCylRect CGeoArea_Parametric::GetEdgeRect(const CArcPoint& vertex, const CArcPoint& next)
{
    return GetEdgeRect(vertex, next.point);
}

SCylRect CGeoArea_Parametric::GetEdgeRect(const CArcPoint& vertex, const CGeoPoint& next)
{
    if (vertex.isSmallCircle)
        return SCylRect(vertex.centre, Distance(vertex.centre, vertex.point));
    return Line(vertex.point, next).GetBoundingCylRect();
}

// Intersects two edges and returns how many points they share, at most two. Points are written to
// first and then to second, and an output that is not needed keeps its old value. The two circles
// are intersected first, from their radii and the distance between their centres, and the results
// are then tested against both arcs.
int CGeoArea_Parametric::EdgeCrossings(CGeoPoint& first, CGeoPoint& second, const CArcPoint& a, const CGeoPoint& aEnd,
                                       bool aFull, const CArcPoint& b, const CGeoPoint& bEnd, bool bFull)
{
    if (!a.point.IsValid() || !aEnd.IsValid() || !b.point.IsValid() || !bEnd.IsValid() || !a.centre.IsValid() ||
        !b.centre.IsValid())
        return 0;
    const CVector3 cA = Unit(a.centre);
    const CVector3 cB = Unit(b.centre);
    // Two great-circle arcs (each under half a turn) cannot meet when the ends of one lie strictly on
    // one side of the other's plane; most pairs end here, before any trigonometry.
    if (!a.isSmallCircle && !b.isSmallCircle && !aFull && !bFull)
    {
        constexpr double Apart = 1e-12;
        const auto oneSide = [](double s, double e) { return (s > Apart && e > Apart) || (s < -Apart && e < -Apart); };
        if (oneSide(Unit(b.point).Dot(cA), Unit(bEnd).Dot(cA)) || oneSide(Unit(a.point).Dot(cB), Unit(aEnd).Dot(cB)))
            return 0;
    }
    if (!a.isSmallCircle && !a.point.DiffersFrom(aEnd, EdgeTolerance()))
        return 0;
    // An edge b with equal ends still counts if it is a small circle whose middle point lies
    // elsewhere, because that is a full circle.
    if (!b.point.DiffersFrom(bEnd, EdgeTolerance()) &&
        !(b.isSmallCircle && b.via.IsValid() && b.via.DiffersFrom(b.point, EdgeTolerance())))
        return 0;
    const double rhoA = Impl::ArcBetween(cA, Unit(a.point));
    const double rhoB = Impl::ArcBetween(cB, Unit(b.point));
    const double w = Impl::ArcBetween(cA, cB);
    // The circles lie apart, or one lies inside the other, unless both radii and the distance
    // between the centres can form a triangle.
    if (w > rhoA + rhoB || w + rhoA < rhoB || w + rhoB < rhoA)
        return 0;
    // Circles about one axis (the same great circle, or parallels) meet everywhere or nowhere.
    const double denominatorA = std::sin(rhoA) * std::sin(w);
    const double denominatorB = std::sin(rhoB) * std::sin(w);
    if (!(std::abs(denominatorA) > 1e-15) || !(std::abs(denominatorB) > 1e-15))
        return 0;
    // The spherical law of cosines gives the angle at centre A between the direction to B and a
    // crossing. Rounding can push the quotient just past 1 when the circles touch, and acos would
    // then return NaN, hence the clamp.
    const double alpha = std::acos(std::clamp((std::cos(rhoB) - std::cos(w) * std::cos(rhoA)) / denominatorA, -1.0, 1.0));
    const double beta = std::acos(std::clamp((std::cos(rhoA) - std::cos(w) * std::cos(rhoB)) / denominatorB, -1.0, 1.0));

    const double a0 = AngleAround(cA, cB, Unit(a.point));
    const double a1 = AngleAround(cA, cB, Unit(aEnd));
    const double b0 = AngleAround(cB, cA, Unit(b.point));
    const double b1 = AngleAround(cB, cA, Unit(bEnd));

    // Place the point from the circle whose centre is farther from a pole: bearings from a pole mean
    // nothing.
    const bool polarA = NearPole(a.centre);
    const bool polarB = NearPole(b.centre);
    bool fromA = w > rhoA;
    if (polarA && polarB)
        fromA = 90 - std::abs(Lat(b.centre)) < 90 - std::abs(Lat(a.centre));
    else if (polarA)
        fromA = false;
    else if (polarB)
        fromA = true;
    const pvc::CDistance radiusA(rhoA * MilesPerRadian, pvc::CDistance::NauticalMiles);
    const pvc::CDistance radiusB(rhoB * MilesPerRadian, pvc::CDistance::NauticalMiles);
    const Line between(a.centre, b.centre);

    int count = 0;
    // A crossing to the right of the line of centres seen from A is to the left seen from B, so an
    // angle of alpha at one centre pairs with 2 * Pi - beta at the other.
    const double candidates[2][2] = {{alpha, 2 * Pi - beta}, {2 * Pi - alpha, beta}};
    for (const auto& [tA, tB] : candidates)
    {
        if (!OnArc(tA, a0, a1, a.clockwise, aFull) || !OnArc(tB, b0, b1, b.clockwise, bFull))
            continue;
        CGeoPoint p;
        if (fromA)
        {
            // tA is measured clockwise from the direction towards B, so it adds directly to that
            // bearing: 300 + 90 = 390, which becomes 30.
            double bearing = between.GetBearing().GetValue(Deg) + tA * 180 / Pi;
            if (bearing >= 360)
                bearing -= 360;
            p = PointAt(a.centre, bearing, radiusA);
        }
        else
        {
            double bearing = Wrap360(between.CalculateFinalBearing() + 180) + tB * 180 / Pi;
            if (bearing >= 360)
                bearing -= 360;
            p = PointAt(b.centre, bearing, radiusB);
        }
        if (!p.IsValid())
            continue;
        (count == 0 ? first : second) = p;
        ++count;
    }
    return count;
}

// Reorders the indices by how far along the edge their points lie; the points stay in place. Great
// circles use the distance from the start, arcs the angle turned from it. Keys are degrees around
// a pole and radians elsewhere, which cannot mix because the choice depends on start alone.
void CGeoArea_Parametric::SortCrossingsAlongEdge(const CArcPoint& start, const std::vector<CGeoPoint>& points,
                                                 std::vector<int>& indices)
{
    if (indices.size() < 2)
        return;
    std::vector<double> keys(points.size(), 0.0);
    const auto keyOf = [&start](const CGeoPoint& p) {
        if (!start.isSmallCircle)
            return AngularLength(start.point, p);
        const double b0Degrees = Bearing(start.centre, start.point);
        if (CentreAtPole(start.centre, b0Degrees))
        {
            const double d = start.centre.IsNorthern() != start.clockwise ? Lon(p) - Lon(start.point)
                                                                          : Lon(start.point) - Lon(p);
            return Wrap360(d < 0 ? d + 360 : d);
        }
        const double b0 = SignedBearing(start.centre, start.point);
        const double b = SignedBearing(start.centre, p);
        // The clockwise turn from the start, carried over the jump at south: from 170 to -170
        // degrees it is -170 - 170 + 360 = 20. A counterclockwise arc uses what is left of the
        // turn.
        const double e = b0 < b ? b - b0 : b - (b0 - 2 * Pi);
        return start.clockwise ? e : 2 * Pi - e;
    };
    for (const int i : indices)
        if (i >= 0 && static_cast<std::size_t>(i) < points.size())
            keys[static_cast<std::size_t>(i)] = keyOf(points[static_cast<std::size_t>(i)]);
    const auto key = [&keys](int i) {
        // An index outside the list sorts with key 0 instead of reading past the end.
        return i >= 0 && static_cast<std::size_t>(i) < keys.size() ? keys[static_cast<std::size_t>(i)] : 0.0;
    };
    // Lists are a handful long; a bubble sort that stops on a quiet pass keeps equal keys in order.
    for (bool swapped = true; swapped;)
    {
        swapped = false;
        for (std::size_t k = 1; k < indices.size(); ++k)
            if (key(indices[k]) < key(indices[k - 1]))
            {
                std::swap(indices[k], indices[k - 1]);
                swapped = true;
            }
    }
}

// Finds a pair of points just either side of the boundary. The interior lies to the right of
// travel, so a clockwise list describes the enclosed patch and the same list reversed describes
// the rest of the globe. An edge is accepted if the short segment across its middle meets the
// boundary exactly once; if none is, both points are the north pole and the result is false.
bool CGeoArea_Parametric::FindTestPoints(CGeoPoint& outside, CGeoPoint& inside) const
{
    const std::size_t n = m_vertices.size();
    for (std::size_t i = 0; i < n; ++i)
    {
        const CArcPoint& v = m_vertices[i];
        const CArcPoint& next = m_vertices[(i + 1) % n];
        CVector3 c;
        CVector3 normal;
        double length = 0;
        if (v.isSmallCircle)
        {
            c = Unit(v.via);
            // Points to the left of travel: away from the centre on a clockwise arc, towards it on
            // a counterclockwise one.
            normal = v.clockwise ? c.Difference(Unit(v.centre)) : Unit(v.centre).Difference(c);
            length = normal.Length();
            if (length > 1e-20)
                normal.Scale(1 / length);
        }
        else
        {
            const CVector3 s = Unit(v.point);
            const CVector3 e = Unit(next.point);
            c = s.Sum(e);
            c.Scale(0.5);
            normal = Unit(v.centre).Negate();
            length = e.Difference(s).Length();
        }
        if (!std::isfinite(c.z) || std::abs(c.z) > 0.9999999999)
            continue;
        // One percent of the edge's size, held between 1 cm and 1 km, so that the pair stays
        // distinct on tiny edges and close to the boundary on huge ones.
        const double offset = std::clamp(0.01 * length, 0.01 * RadiansPerMetre, 1000 * RadiansPerMetre);
        CVector3 scaled = normal;
        scaled.Scale(offset);
        const CGeoPoint p = Impl::FromCartesian(c.Sum(scaled));
        const CGeoPoint q = Impl::FromCartesian(c.Difference(scaled));
        if (p.IsValid() && q.IsValid() && CountCrossings(p, q) == 1)
        {
            outside = p;
            inside = q;
            return true;
        }
    }
    outside = inside = LatLon(90, 0);
    return false;
}

int CGeoArea_Parametric::CountCrossings(const CGeoPoint& from, const CGeoPoint& to) const
{
    if (!from.IsValid() || !to.IsValid())
        return 0;
    const CArcPoint segment = GreatCircleVertex(from, to, false);
    // A lone vertex is its own successor, so its edge has equal ends and must be taken as a whole
    // circle.
    const bool full = m_vertices.size() == 1;
    const std::size_t n = m_vertices.size();
    int count = 0;
    CGeoPoint first;
    CGeoPoint second;
    for (std::size_t i = 0; i < n; ++i)
        count += EdgeCrossings(first, second, segment, to, false, m_vertices[i], m_vertices[(i + 1) % n].point, full);
    return count;
}

bool CGeoArea_Parametric::Contains(const CGeoPoint& point) const
{
    if (m_vertices.empty() || !point.IsValid())
        return false;
    CGeoPoint outside;
    CGeoPoint inside;
    FindTestPoints(outside, inside);
    // Each crossing changes sides, so an odd count from a point outside ends inside. The reference
    // point is searched for again on each call.
    return CountCrossings(outside, point) % 2 == 1;
}

void CGeoArea_Parametric::GetOutlinePoints(std::vector<CGeoPoint>& points, double tolerance,
                                           const CGeoPoint& reference) const
{
    points.clear();
    points.reserve(2 * m_vertices.size());
    const std::size_t n = m_vertices.size();
    // Starts with the closing edge, from the last vertex to the first. With great-circle edges
    // alone the list thus begins at vertex 0 and ends at the last vertex, without repeating the
    // first.
    for (std::size_t i = 0; i < n; ++i)
        AppendEdgePoints(m_vertices[(i + n - 1) % n], points, m_vertices[i], tolerance, reference);
}

void CGeoArea_Parametric::AppendEdgePoints(const CArcPoint& from, std::vector<CGeoPoint>& points, const CArcPoint& to,
                                           double tolerance, const CGeoPoint& reference)
{
    if (!from.point.IsValid() || !to.point.IsValid())
        return;
    if (from.isSmallCircle)
    {
        AppendSmallCircleArc(from, points, to.point, tolerance);
        return;
    }
    const double fullLength = Metres(Line(from.point, to.point).GetLength());
    AppendGreatCircleSegment(points, from.point, to.point, tolerance, reference, fullLength, 0);
}

// Builds an area around the rectangle, widened by the margin on each side. The result is empty for
// an empty rectangle, or when the widened one would span more than 350 degrees of longitude.
CGeoArea_Parametric MakeMarginArea(const SCylRect& rect, const pvc::CDistance& margin)
{
    if (rect.IsEmpty())
        return {};
    const double north = rect.GetNorth(Deg);
    const double south = rect.GetSouth(Deg);
    const double west = rect.GetWest(Deg);
    const double east = rect.GetEast(Deg);
    const double width = rect.GetWidth(Deg);
    const SCylPoint centre = rect.GetCentre();
    const double latC = centre.GetLat(Deg);
    const double lonC = centre.GetLon(Deg);
    // A degree of longitude shrinks with the cosine of latitude, so at 60 degrees a margin of 60
    // miles is 1 degree north-south but 2 degrees east-west. The lower limit of 0.01 keeps the
    // division bounded near a pole.
    const double k = std::max(std::cos(latC * Pi / 180), 0.01);
    const double d = Miles(margin) / 60;
    const double dLon = d / k;
    // Written as a negated comparison so that a NaN margin also gives an empty area.
    if (!(2 * dLon + width <= 350))
        return {};
    double n = std::min(north + d, 89.99);
    double s = std::max(south - d, -89.99);
    double w = west - dLon;
    if (w < -180)
        w += 360;
    double e = east + dLon;
    if (e >= 180)
        e -= 360;
    // A side on the far side of the equator from its own pole bulges away from it as a great circle;
    // its corners move towards the equator so that the side touches the parallel at the centre.
    const auto movedLatitude = [&](double lat) {
        const CVector3 v = Unit(LatLon(lat, lonC));
        const CVector3 normal = v.Cross(CVector3(-v.y, v.x, 0));
        const CVector3 meridian = Unit(LatLon(latC, w)).Cross(CVector3(0, 0, 1));
        // Intersects the plane of the great circle that runs due east through the centre point
        // with the plane of the western meridian. A side at 40 degrees with corners 60 degrees of
        // longitude from the centre gets corners at 22.8, since tan 40 * cos 60 = tan 22.8. The
        // western corner serves for both because the centre lies midway.
        CVector3 x = normal.Cross(meridian);
        // Two planes meet in a line with two opposite directions; the one on the western
        // meridian's own half is wanted.
        if (x.Dot(Unit(LatLon(0, w))) < 0)
            x = x.Negate();
        const CGeoPoint p = Impl::FromCartesian(x);
        return p.IsValid() ? Lat(p) : lat;
    };
    if (n < 0)
        n = std::min(movedLatitude(n), 89.99);
    if (s > 0)
        s = std::max(movedLatitude(s), -89.99);
    std::vector<CGeoPoint> corners;
    // Corners run clockwise from the north-west, which puts the interior inside. A great-circle
    // edge takes the shorter way round, so a wide rectangle gets extra points halfway; with the
    // span limited to 350 degrees, each half is at most 175.
    if (width < 180)
        corners = {LatLon(n, w), LatLon(n, e), LatLon(s, e), LatLon(s, w)};
    else
        corners = {LatLon(n, w),    LatLon(n, lonC), LatLon(n, e),    LatLon(latC, e),
                   LatLon(s, e),    LatLon(s, lonC), LatLon(s, w),    LatLon(latC, w)};
    return CGeoArea_Parametric(corners);
}
} // namespace geo
