#include "geo/GeoAreaRhumb.h"

#include "geo/GeoTestPoints.h"
#include "geo/RhumbAreaExpectations.h"
#include "geo/RhumbLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using geo::CGeoArea_Rhumb;
using geo::CGeoLine_Rhumb;
using pvc::CBrg;
using pvc::CDistance;
using pvc::CGeoPoint;
using RhumbArcPoint = CGeoArea_Rhumb::CArcPoint;

namespace
{
using geotest::Deg;
using geotest::Lat;
using geotest::LatLon;
using geotest::Lon;

double RhumbMetres(const CGeoPoint& a, const CGeoPoint& b)
{
    return Metres(geo::CGeoLine_Rhumb_Impl::RhumbDistance(a, b));
}

double BearingDegrees(const CGeoPoint& a, const CGeoPoint& b)
{
    return geo::CGeoLine_Rhumb_Impl::RhumbBearing(a, b).GetValue(Deg);
}

CGeoPoint OnCircle(const CGeoPoint& centre, double bearing, double metres)
{
    return CGeoLine_Rhumb(centre, CBrg(bearing, Deg), CDistance(metres, CDistance::Metres)).GetEnd();
}

double AngleDifference(double a, double b)
{
    return std::abs(std::fmod(a - b + 540.0, 360.0) - 180.0);
}

// A micrometre, and the rhumb line's own relative accuracy over long edges.
double LengthTolerance(double metres)
{
    return 1e-6 + 5e-10 * metres;
}

RhumbArcPoint Plain(double lat, double lon, std::uint8_t outline = 1)
{
    return RhumbArcPoint(LatLon(lat, lon), CGeoPoint(), outline);
}

// The vertex of an arc around centre that starts at the given bearing and radius.
RhumbArcPoint ArcFrom(const CGeoPoint& centre, double bearing, double metres, const CGeoPoint& end,
                      bool clockwise)
{
    RhumbArcPoint v;
    v.point = OnCircle(centre, bearing, metres);
    v.isArc = true;
    v.clockwise = clockwise;
    v.centre = centre;
    // A full circle's midpoint is the opposite point whichever way it runs.
    v.midPoint = v.point == end ? OnCircle(centre, bearing + 180, metres)
                                : CGeoArea_Rhumb::ArcMidPoint(centre, v.point, end, clockwise);
    return v;
}

CGeoArea_Rhumb FullCircle(const CGeoPoint& centre, double bearing, double metres, bool clockwise)
{
    const CGeoPoint start = OnCircle(centre, bearing, metres);
    return CGeoArea_Rhumb({ArcFrom(centre, bearing, metres, start, clockwise)});
}

TEST(GeoAreaRhumb, VerticesAndSmallAreasStartEmpty)
{
    const RhumbArcPoint plain(LatLon(10, 20), LatLon(30, 40), 0);
    EXPECT_FALSE(plain.isArc);
    EXPECT_TRUE(plain.clockwise);
    EXPECT_EQ(plain.outline, 0);
    EXPECT_FALSE(plain.centre.IsValid());
    EXPECT_FALSE(plain.midPoint.IsValid());
    EXPECT_TRUE(plain.radius.IsZero());
    EXPECT_EQ(plain.point, LatLon(10, 20));
    EXPECT_EQ(RhumbArcPoint().outline, 1);

    // Two vertices without an arc bound nothing.
    const CGeoArea_Rhumb two({Plain(0, 0), Plain(1, 1)});
    EXPECT_TRUE(two.GetRect().IsEmpty());
    EXPECT_EQ(two.GetRefLongitude(), 0);
    CGeoArea_Rhumb a, b;
    EXPECT_EQ(two.Clip(a, b, geo::SCylRect::World()), 0);

    // A triangle across 180 degrees takes its reference from the middle of its rectangle.
    const CGeoArea_Rhumb triangle({Plain(0, 170), Plain(0, -170), Plain(10, 180)});
    EXPECT_TRUE(triangle.GetRect().Crosses());
    EXPECT_NEAR(std::abs(triangle.GetRefLongitude()), 180, 1e-9);
}

TEST(GeoAreaRhumb, UnwrappingKeepsLongitudesOnTheReferenceSide)
{
    struct Case
    {
        double longitude, reference, unwrapped;
    } cases[] = {
        {-170, 170, 190.00000001}, {170, -170, -190.00000001}, {10, 170, 10},
        {-10, 170, -10},           {100, -100, -260.00000001},           {179, 0, 179}, // a reference of 0 moves nothing
        {-179, 0, -179},
    };
    for (const Case& c : cases)
    {
        EXPECT_DOUBLE_EQ(CGeoArea_Rhumb::UnwrapLongitude(c.longitude, c.reference), c.unwrapped)
            << c.longitude << " about " << c.reference;
        if (c.unwrapped != c.longitude)
        {
            EXPECT_NEAR(CGeoArea_Rhumb::FoldLongitude(c.unwrapped, c.reference), c.longitude, 1e-12);
        }
    }
    EXPECT_NEAR(CGeoArea_Rhumb::LongitudeSpan(LatLon(0, 175), LatLon(0, -175), 170), 10, 1e-7);
    EXPECT_NEAR(CGeoArea_Rhumb::LongitudeSpan(LatLon(0, 175), LatLon(0, -175), 0), 350, 1e-7);
}

TEST(GeoAreaRhumb, QuadrantsArcMidpointsAndArcMembership)
{
    const CGeoPoint centre = LatLon(40, 179.9);
    // Bearings in each quadrant, some across 180 degrees from the centre.
    struct Case
    {
        double bearing;
        int quadrant;
    } cases[] = {{10, 0}, {89, 0}, {91, 1}, {179, 1}, {181, 2}, {269, 2}, {271, 3}, {359, 3}};
    for (const Case& c : cases)
        EXPECT_EQ(CGeoArea_Rhumb::Quadrant(centre, OnCircle(centre, c.bearing, 50000)), c.quadrant) << c.bearing;

    const double r = 100000;
    const CGeoPoint s = OnCircle(centre, 350, r);
    const CGeoPoint e = OnCircle(centre, 30, r);
    // Clockwise from 350 to 30 passes north; anticlockwise goes round the south.
    EXPECT_NEAR(BearingDegrees(centre, CGeoArea_Rhumb::ArcMidPoint(centre, s, e, true)), 10, 1e-6);
    EXPECT_NEAR(BearingDegrees(centre, CGeoArea_Rhumb::ArcMidPoint(centre, s, e, false)), 190, 1e-6);
    EXPECT_NEAR(RhumbMetres(centre, CGeoArea_Rhumb::ArcMidPoint(centre, s, e, true)), r, 1e-3);
    EXPECT_TRUE(CGeoArea_Rhumb::IsOnArc(centre, s, e, true, OnCircle(centre, 0, r)));
    EXPECT_FALSE(CGeoArea_Rhumb::IsOnArc(centre, s, e, true, OnCircle(centre, 180, r)));
    EXPECT_FALSE(CGeoArea_Rhumb::IsOnArc(centre, s, e, false, OnCircle(centre, 0, r)));
    EXPECT_TRUE(CGeoArea_Rhumb::IsOnArc(centre, s, e, false, OnCircle(centre, 180, r)));
}

// Every sampled point of every arc lies in its edge rectangle, and the rectangle reaches the extreme
// points the arc passes.
TEST(GeoAreaRhumb, EdgeRectanglesHoldDenselySampledArcs)
{
    struct Case
    {
        double lat, lon, radius, from, to;
        bool clockwise;
    } cases[] = {
        {0, 0, 100000, 10, 80, true},        // within one quadrant
        {0, 0, 100000, 80, 10, true},        // one quadrant, the long way round
        {0, 0, 100000, 80, 10, false},       // the same ends, short way anticlockwise
        {45, 30, 300000, 300, 120, true},    // across north and east
        {45, 30, 300000, 300, 120, false},   // across west and south
        {70, 179.5, 500000, 45, 225, true},  // high latitude, across 180 degrees
        {-60, -179, 800000, 200, 100, false},
        {-30, 60, 2000000, 0, 0, true},      // full circles, both ways
        {65, -20, 600000, 135, 135, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.lat << " " << c.lon << " r " << c.radius << " " << c.from << "->"
                                        << c.to << (c.clockwise ? " cw" : " acw"));
        const CGeoPoint centre = LatLon(c.lat, c.lon);
        const CGeoPoint end = OnCircle(centre, c.to, c.radius);
        const RhumbArcPoint arc = ArcFrom(centre, c.from, c.radius, end, c.clockwise);
        RhumbArcPoint next;
        next.point = end;
        const geo::SCylRect rect = arc.GetEdgeRect(next);
        double sweep = c.clockwise ? c.to - c.from : c.from - c.to;
        sweep = std::fmod(sweep + 360, 360);
        if (sweep == 0)
            sweep = 360;
        double north = -90, south = 90;
        for (int k = 0; k <= 2000; ++k)
        {
            const double b = c.from + (c.clockwise ? 1 : -1) * sweep * k / 2000;
            const CGeoPoint p = OnCircle(centre, b, c.radius);
            ASSERT_TRUE(p.IsValid());
            EXPECT_TRUE(rect.Contains(p)) << "bearing " << b << " at " << Lat(p) << " " << Lon(p);
            north = std::max(north, Lat(p));
            south = std::min(south, Lat(p));
        }
        // The latitude extremes are reached exactly, not grown.
        EXPECT_NEAR(rect.GetNorth(Deg), north, 1e-5);
        EXPECT_NEAR(rect.GetSouth(Deg), south, 1e-5);
    }
}

TEST(GeoAreaRhumb, SmoothnessSettingIsClampedAndHalved)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double cases[][2] = {{0.5, 0.25}, {5, 0.5}, {0, 0.05}, {-3, 0.05}, {0.3, 0.15}, {nan, 0.5}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(geo::detail::RhumbCircleSmoothness(c[0]), c[1]) << c[0];
}

TEST(GeoAreaRhumb, FullCircleOutlineIsSteppedAndEndsAtItsVertex)
{
    const CGeoPoint centre = LatLon(50, -3);
    const double r = 20000;
    for (const bool clockwise : {true, false})
    {
        const CGeoArea_Rhumb circle = FullCircle(centre, 30, r, clockwise);
        ASSERT_FALSE(circle.GetRect().IsEmpty());
        std::vector<CGeoPoint> points{LatLon(1, 1)};
        const double tolerance = 10;
        circle.GetOutlinePoints(points, &tolerance);
        // Step: four times the square root of (tolerance / radius) times the factor 0.25, in radians.
        const double step = 4 * 57.296 * std::sqrt(tolerance / r * 0.25);
        ASSERT_EQ(points.size(), static_cast<std::size_t>(360 / step));
        EXPECT_EQ(points.back(), circle.GetVertices()[0].point);
        for (std::size_t k = 0; k + 1 < points.size(); ++k)
        {
            EXPECT_NEAR(RhumbMetres(centre, points[k]), r, 1e-3);
            const double expected = 30 + (clockwise ? 1.0 : -1.0) * step * static_cast<double>(k + 1);
            EXPECT_LT(AngleDifference(BearingDegrees(centre, points[k]), expected), 1e-6) << k;
        }
    }
    // A tolerance of at least the radius over twice the factor leaves only the end point.
    const CGeoArea_Rhumb circle = FullCircle(centre, 30, r, true);
    std::vector<CGeoPoint> points;
    const double coarse = 2.001 * r;
    circle.GetOutlinePoints(points, &coarse);
    ASSERT_EQ(points.size(), 1u);
    // An empty arc (midpoint at the vertex) is not a circle.
    RhumbArcPoint empty = circle.GetVertices()[0];
    empty.midPoint = empty.point;
    const double fine = 1;
    CGeoArea_Rhumb::AppendEdgePoints(empty, points, empty.point, &fine);
    EXPECT_EQ(points.size(), 2u);
    // A radius of 5,000 km at the finest tolerance would want 700,000 points: 65,536 evenly round.
    const CGeoArea_Rhumb huge = FullCircle(centre, 30, 5e6, true);
    const double finest = 0.0001;
    huge.GetOutlinePoints(points, &finest);
    ASSERT_EQ(points.size(), 65536u);
    EXPECT_EQ(points.back(), huge.GetVertices()[0].point);
    EXPECT_LT(AngleDifference(BearingDegrees(centre, points[points.size() - 2]), 30 - 360.0 / 65536), 1e-6);
}

TEST(GeoAreaRhumb, RhumbSegmentsSubdivideOnlyWhereTheyBend)
{
    std::vector<CGeoPoint> points;
    // Along a parallel and along a meridian: straight on the chart at any latitude.
    CGeoArea_Rhumb::AppendRhumbSegment(points, LatLon(70, 0), LatLon(70, 60), 0.001);
    CGeoArea_Rhumb::AppendRhumbSegment(points, LatLon(10, 5), LatLon(80, 5), 0.001);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[1], LatLon(80, 5));

    // A diagonal at high latitude is halved until each piece is short and flat enough.
    const CGeoPoint a = LatLon(60, -10);
    const CGeoPoint b = LatLon(75, 40);
    points.clear();
    const double tolerance = 0.5;
    CGeoArea_Rhumb::AppendRhumbSegment(points, a, b, tolerance);
    ASSERT_GT(points.size(), 8u);
    EXPECT_EQ(points.back(), b);
    const double bearing = BearingDegrees(a, b);
    CGeoPoint previous = a;
    for (const CGeoPoint& p : points)
    {
        EXPECT_LT(AngleDifference(BearingDegrees(a, p), bearing), 1e-7);
        const double dLat = std::abs(Lat(p) - Lat(previous));
        const double latMax = std::max(std::abs(Lat(p)), std::abs(Lat(previous)));
        EXPECT_LE(latMax * dLat, 200 * 1.0001);
        previous = p;
    }

    // No usable tolerance: nothing is subdivided, nothing hangs.
    for (const double bad : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), 1e-300})
    {
        points.clear();
        CGeoArea_Rhumb::AppendRhumbSegment(points, a, b, bad);
        EXPECT_LE(points.size(), 1u << 25) << bad;
        EXPECT_EQ(points.back(), b);
        const CGeoArea_Rhumb circle = FullCircle(LatLon(0, 0), 0, 1000, true);
        circle.GetOutlinePoints(points, &bad);
        EXPECT_LE(points.size(), 1u << 25);
    }
    CGeoArea_Rhumb({Plain(0, 0), Plain(0, 1), Plain(1, 1)}).GetOutlinePoints(points, nullptr);
    EXPECT_EQ(points.size(), 3u);
}

TEST(GeoAreaRhumb, OutlineVisitsEveryEdgeInOrder)
{
    // A square with one arc side: the list starts with the closing edge's inner points.
    const CGeoPoint centre = LatLon(0, 1);
    RhumbArcPoint arcVertex =
        ArcFrom(centre, 180, Metres(CDistance(60, CDistance::NauticalMiles)), LatLon(1, 1), false);
    const CGeoArea_Rhumb area({Plain(0, 0), arcVertex, Plain(1, 1), Plain(1, 0)});
    std::vector<CGeoPoint> points;
    const double tolerance = 100;
    area.GetOutlinePoints(points, &tolerance);
    ASSERT_GE(points.size(), 5u);
    EXPECT_EQ(points.front(), area.GetVertices()[0].point);
    EXPECT_EQ(points.back(), area.GetVertices()[3].point);
    // The arc bulges east of the centre's meridian.
    double east = -180;
    for (const CGeoPoint& p : points)
        east = std::max(east, Lon(p));
    EXPECT_GT(east, 1.9);
    EXPECT_GE(area.GetRect().GetEast(Deg), east);
}

TEST(GeoAreaRhumb, EdgesAgreeWithGeographicLib)
{
    for (const auto& v : geotest::ReadRhumbRows("rhumb_area_expectations.csv", 'L'))
    {
        SCOPED_TRACE(testing::Message() << v[0] << " " << v[1] << " -> " << v[2] << " " << v[3]);
        const CGeoLine_Rhumb edge(LatLon(v[0], v[1]), LatLon(v[2], v[3]));
        EXPECT_NEAR(Metres(edge.CalculateDistance(edge.GetStart(), edge.GetEnd())), v[5], LengthTolerance(v[5]));
        EXPECT_LT(AngleDifference(edge.CalculateBearing(edge.GetStart(), edge.GetEnd()).GetValue(Deg), v[4]), 1e-7);
    }
    for (const auto& v : geotest::ReadRhumbRows("rhumb_area_expectations.csv", 'E'))
    {
        SCOPED_TRACE(testing::Message() << v[0] << " " << v[1] << " " << v[2] << " " << v[3]);
        const CGeoLine_Rhumb edge(LatLon(v[0], v[1]), CBrg(v[2], Deg), CDistance(v[3], CDistance::Metres));
        EXPECT_NEAR(Lat(edge.GetEnd()), v[4], 1e-7);
        EXPECT_LT(AngleDifference(Lon(edge.GetEnd()), v[5]), 1e-7);
    }
}

TEST(GeoAreaRhumb, CircleOutlinesAgreeWithGeographicLib)
{
    const auto points = geotest::ReadRhumbRows("rhumb_area_expectations.csv", 'P');
    for (const auto& c : geotest::ReadRhumbRows("rhumb_area_expectations.csv", 'C'))
    {
        SCOPED_TRACE(testing::Message() << "circle " << c[0]);
        std::vector<std::vector<double>> expected;
        for (const auto& p : points)
            if (p[0] == c[0])
                expected.push_back(p);
        ASSERT_GT(expected.size(), 4u);
        // The vertex as GeographicLib places it, so that radius and start bearing are its own.
        const CGeoPoint centre = LatLon(c[1], c[2]);
        const CGeoPoint vertex = LatLon(expected[0][3], expected[0][4]);
        RhumbArcPoint arc;
        arc.point = vertex;
        arc.isArc = true;
        arc.clockwise = c[6] != 0;
        arc.centre = centre;
        arc.midPoint = OnCircle(centre, c[4] + 180, c[3]);
        EXPECT_NEAR(Metres(arc.GetRadius()), c[3], LengthTolerance(c[3]));
        const CGeoArea_Rhumb circle({arc});
        std::vector<CGeoPoint> outline;
        circle.GetOutlinePoints(outline, &c[5]);
        ASSERT_EQ(outline.size(), expected.size());
        for (std::size_t k = 1; k < expected.size(); ++k)
        {
            const CGeoPoint& p = outline[k - 1];
            EXPECT_NEAR(Lat(p), expected[k][3], 1e-7) << k;
            EXPECT_LT(AngleDifference(Lon(p), expected[k][4]), 1e-7) << k;
        }
        EXPECT_EQ(outline.back(), vertex);
    }
}
} // namespace
