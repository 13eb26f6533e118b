#include "geo/GeoAreaParametric.h"

#include "geo/GeoLineParametricGC.h"
#include "geo/GeoTestPoints.h"
#include "geo/ParametricTestAreas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{
using geo::CGeoArea_Parametric;
using geotest::GeoPoint;
using pvc::CGeoPoint;
using CArcPoint = CGeoArea_Parametric::CArcPoint;

using geotest::Deg;
using geotest::Lat;
using geotest::Lon;

double Miles(const CGeoPoint& a, const CGeoPoint& b)
{
    return geo::CGeoLine_ParametricGC(a, b).GetLength().GetValue(pvc::CDistance::NauticalMiles);
}

bool Finite(const CGeoPoint& p)
{
    return p.IsValid() && std::isfinite(Lat(p)) && std::isfinite(Lon(p));
}

TEST(ParametricArea, BuildDropsARepeatedLastPointAndTurnsThreePointsIntoAnArc)
{
    const CGeoArea_Parametric closed({GeoPoint(1, 1), GeoPoint(1, 2), GeoPoint(0, 2), GeoPoint(1, 1)});
    EXPECT_EQ(closed.GetVertices().size(), 3u);
    for (const CArcPoint& v : closed.GetVertices())
    {
        EXPECT_FALSE(v.isSmallCircle);
        EXPECT_TRUE(v.clockwise);
        EXPECT_TRUE(v.outline);
    }

    // 0 -> (1 arc middle) -> 2 is a small circle; 2 -> 3 -> 0 great circles.
    CGeoArea_Parametric arc;
    arc.Build({GeoPoint(10, 0), GeoPoint(11, 1), GeoPoint(10, 2), GeoPoint(8, 1)}, {1}, {0});
    ASSERT_EQ(arc.GetVertices().size(), 3u);
    const CArcPoint& a = arc.GetVertices()[0];
    ASSERT_TRUE(a.isSmallCircle);
    EXPECT_TRUE(a.via == GeoPoint(11, 1));
    EXPECT_TRUE(a.outline);
    EXPECT_FALSE(arc.GetVertices()[1].outline);
    const double r = Miles(a.centre, a.point);
    EXPECT_NEAR(Miles(a.centre, a.via), r, 1e-9);
    EXPECT_NEAR(Miles(a.centre, GeoPoint(10, 2)), r, 1e-9);

    // Three points on one great circle need an arc too large to keep: two great-circle edges instead.
    CGeoArea_Parametric flat;
    flat.Build({GeoPoint(0, 0), GeoPoint(0, 1), GeoPoint(0, 2), GeoPoint(-3, 1)}, {1}, {});
    ASSERT_EQ(flat.GetVertices().size(), 4u);
    EXPECT_FALSE(flat.GetVertices()[0].isSmallCircle);
    EXPECT_FALSE(flat.GetVertices()[1].isSmallCircle);

    // Unset points build nothing rather than a boundary through nowhere.
    EXPECT_TRUE(CGeoArea_Parametric({GeoPoint(0, 0), CGeoPoint(), GeoPoint(1, 1)}).IsEmpty());
    EXPECT_TRUE(CGeoArea_Parametric(std::vector<CGeoPoint>{}).IsEmpty());
}

TEST(ParametricArea, CircleThroughThreePointsFindsTheCentreAndDirection)
{
    CGeoPoint centre;
    bool clockwise = false;
    // North, east, south of (20, 30): growing bearing from the centre.
    const CGeoPoint n = geo::CGeoLine_ParametricGC(GeoPoint(20, 30), pvc::CBrg(0, Deg),
                                                   pvc::CDistance(100, pvc::CDistance::NauticalMiles)).GetEnd();
    const CGeoPoint e = geo::CGeoLine_ParametricGC(GeoPoint(20, 30), pvc::CBrg(90, Deg),
                                                   pvc::CDistance(100, pvc::CDistance::NauticalMiles)).GetEnd();
    const CGeoPoint s = geo::CGeoLine_ParametricGC(GeoPoint(20, 30), pvc::CBrg(180, Deg),
                                                   pvc::CDistance(100, pvc::CDistance::NauticalMiles)).GetEnd();
    ASSERT_TRUE(CGeoArea_Parametric::CircleThroughThreePoints(n, e, s, centre, clockwise));
    EXPECT_TRUE(clockwise);
    EXPECT_LT(Miles(centre, GeoPoint(20, 30)), 1e-6);
    ASSERT_TRUE(CGeoArea_Parametric::CircleThroughThreePoints(s, e, n, centre, clockwise));
    EXPECT_FALSE(clockwise);
    // Radius above 83.333 degrees.
    EXPECT_FALSE(CGeoArea_Parametric::CircleThroughThreePoints(GeoPoint(0, 0), GeoPoint(5, 80), GeoPoint(0, 160),
                                                               centre, clockwise));
    EXPECT_FALSE(CGeoArea_Parametric::CircleThroughThreePoints(GeoPoint(0, 0), CGeoPoint(), GeoPoint(0, 1), centre,
                                                               clockwise));
}

TEST(ParametricArea, EdgeCrossingsOfCirclesThatCrossTouchOrMiss)
{
    CGeoPoint p;
    CGeoPoint q;
    // The equator eastward across the meridian of 0 southward.
    CArcPoint equator;
    equator.point = GeoPoint(0, -10);
    equator.centre = GeoPoint(-90, 0);
    CArcPoint meridian;
    meridian.point = GeoPoint(10, 0);
    meridian.centre = GeoPoint(0, -90);
    ASSERT_EQ(CGeoArea_Parametric::EdgeCrossings(p, q, equator, GeoPoint(0, 10), false, meridian, GeoPoint(-10, 0),
                                                 false),
              1);
    EXPECT_LT(Miles(p, GeoPoint(0, 0)), 1e-9);
    // Cut short of the meridian: nothing.
    EXPECT_EQ(CGeoArea_Parametric::EdgeCrossings(p, q, equator, GeoPoint(0, -1), false, meridian, GeoPoint(-10, 0),
                                                 false),
              0);
    // Two small circles of 60 miles whose centres lie 100 miles apart cross twice, on either side of the
    // line between the centres.
    CArcPoint left;
    left.isSmallCircle = true;
    left.centre = GeoPoint(0, 0);
    left.point = left.via = geo::CGeoLine_ParametricGC(left.centre, pvc::CBrg(0, Deg),
                                                       pvc::CDistance(60, pvc::CDistance::NauticalMiles)).GetEnd();
    CArcPoint right = left;
    right.centre = geo::CGeoLine_ParametricGC(left.centre, pvc::CBrg(90, Deg),
                                              pvc::CDistance(100, pvc::CDistance::NauticalMiles)).GetEnd();
    right.point = geo::CGeoLine_ParametricGC(right.centre, pvc::CBrg(0, Deg),
                                             pvc::CDistance(60, pvc::CDistance::NauticalMiles)).GetEnd();
    // A via point apart from the start is what makes a one-point edge a whole circle.
    right.via = geo::CGeoLine_ParametricGC(right.centre, pvc::CBrg(180, Deg),
                                           pvc::CDistance(60, pvc::CDistance::NauticalMiles)).GetEnd();
    ASSERT_EQ(CGeoArea_Parametric::EdgeCrossings(p, q, left, left.point, true, right, right.point, true), 2);
    for (const CGeoPoint& x : {p, q})
    {
        EXPECT_NEAR(Miles(left.centre, x), 60, 1e-9);
        EXPECT_NEAR(Miles(right.centre, x), 60, 1e-9);
    }
    EXPECT_NEAR(Lat(p), -Lat(q), 1e-9);
    // Apart: none. The same great circle twice: none, and no NaN point.
    right.centre = GeoPoint(0, 3);
    right.point = GeoPoint(1, 3);
    right.via = GeoPoint(-1, 3);
    EXPECT_EQ(CGeoArea_Parametric::EdgeCrossings(p, q, left, left.point, true, right, right.point, true), 0);
    EXPECT_EQ(CGeoArea_Parametric::EdgeCrossings(p, q, equator, GeoPoint(0, 10), false, equator, GeoPoint(0, 5),
                                                 false),
              0);
}

TEST(ParametricArea, ContainsAgreesWithAPlanarTestOnRandomAreas)
{
    geotest::CRandom random(20261214);
    int checked = 0;
    for (int n = 0; n < 60; ++n)
    {
        const CGeoPoint centre = GeoPoint(random.Uniform(-85, 85), random.Uniform(-180, 180));
        const int count = 3 + static_cast<int>(random.Uniform(0, 14));
        const auto ring = geotest::StarPoints(random, centre, count, 30, 1500);
        const CGeoArea_Parametric area(ring);
        ASSERT_EQ(area.GetVertices().size(), ring.size());
        const geotest::SPlane plane(geotest::UnitOf(centre));
        for (int k = 0; k < 40; ++k)
        {
            const CGeoPoint p =
                geo::CGeoLine_ParametricGC(centre, pvc::CBrg(random.Uniform(0, 360), Deg),
                                           pvc::CDistance(random.Uniform(0, 1800), pvc::CDistance::NauticalMiles))
                    .GetEnd();
            double nearest = 0;
            const bool expected = geotest::PlanarContains(plane, ring, p, nearest);
            if (nearest < 1e-7)
                continue;
            SCOPED_TRACE(testing::Message() << "area " << n << " point " << Lat(p) << ' ' << Lon(p));
            ASSERT_EQ(area.Contains(p), expected);
            ASSERT_TRUE(area.GetRect().Contains(geo::ToCylPoint(p)) || !expected);
            ++checked;
        }
    }
    EXPECT_GT(checked, 2000);
}

TEST(ParametricArea, AFullCircleCountsTwoCrossingsForASegmentThroughIt)
{
    CGeoArea_Parametric circle;
    // Three points of one circle around (40, 10) with the middle one an arc middle and the third the first.
    const auto at = [](double bearing) {
        return geo::CGeoLine_ParametricGC(GeoPoint(40, 10), pvc::CBrg(bearing, Deg),
                                          pvc::CDistance(120, pvc::CDistance::NauticalMiles)).GetEnd();
    };
    circle.Build({at(0), at(180), at(0)}, {1}, {0});
    ASSERT_EQ(circle.GetVertices().size(), 1u);
    ASSERT_TRUE(circle.GetVertices()[0].isSmallCircle);
    EXPECT_EQ(circle.CountCrossings(GeoPoint(40, 0), GeoPoint(40, 20)), 2);
    EXPECT_TRUE(circle.Contains(GeoPoint(40, 10)));
    EXPECT_TRUE(circle.Contains(GeoPoint(41, 10)));
    EXPECT_FALSE(circle.Contains(GeoPoint(43, 10)));
    EXPECT_FALSE(circle.Contains(GeoPoint(-40, 10)));
}

TEST(ParametricArea, CrossingsSortAlongGreatAndSmallCircles)
{
    CArcPoint edge;
    edge.point = GeoPoint(0, 0);
    edge.centre = GeoPoint(-90, 0);
    const std::vector<CGeoPoint> points{GeoPoint(0, 7), GeoPoint(0, 2), GeoPoint(0, 5)};
    std::vector<int> order{0, 1, 2};
    CGeoArea_Parametric::SortCrossingsAlongEdge(edge, points, order);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 0}));

    // Clockwise round (30, 0), starting north: east (90) before south (180) before west (270).
    CArcPoint arc;
    arc.isSmallCircle = true;
    arc.centre = GeoPoint(30, 0);
    const auto at = [&](double bearing) {
        return geo::CGeoLine_ParametricGC(arc.centre, pvc::CBrg(bearing, Deg),
                                          pvc::CDistance(60, pvc::CDistance::NauticalMiles)).GetEnd();
    };
    arc.point = at(0);
    const std::vector<CGeoPoint> round{at(270), at(90), at(180)};
    order = {0, 1, 2};
    CGeoArea_Parametric::SortCrossingsAlongEdge(arc, round, order);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 0}));
    arc.clockwise = false;
    order = {0, 1, 2};
    CGeoArea_Parametric::SortCrossingsAlongEdge(arc, round, order);
    EXPECT_EQ(order, (std::vector<int>{0, 2, 1}));
}

TEST(ParametricArea, OutlinePointsFollowTheEdges)
{
    // A long east-west edge is halved until the pieces are short; every point lies on the great circle.
    const CGeoArea_Parametric wide({GeoPoint(50, -60), GeoPoint(50, 60), GeoPoint(20, 0)});
    std::vector<CGeoPoint> coarse;
    std::vector<CGeoPoint> fine;
    wide.GetOutlinePoints(coarse, 1000, wide.GetCentre());
    wide.GetOutlinePoints(fine, 10, wide.GetCentre());
    EXPECT_GT(coarse.size(), 3u);
    EXPECT_GT(fine.size(), coarse.size());
    const geo::CVector3 pole = geotest::UnitOf(wide.GetVertices()[0].centre);
    int onTopEdge = 0;
    for (const CGeoPoint& p : fine)
    {
        ASSERT_TRUE(Finite(p));
        if (Lat(p) > 50.0 - 1e-9 || std::abs(geotest::UnitOf(p).Dot(pole)) < 1e-12)
            ++onTopEdge;
    }
    EXPECT_GT(onTopEdge, 4);
    // The ring starts with the closing edge, so the last vertex comes last.
    EXPECT_TRUE(fine.back() == wide.GetVertices()[2].point);

    // A small circle round the north pole is stepped along its parallel.
    CGeoArea_Parametric polar;
    polar.Build({GeoPoint(80, 0), GeoPoint(80, 120), GeoPoint(80, 240)}, {1}, {0, 1, 2});
    ASSERT_EQ(polar.GetVertices().size(), 2u);
    ASSERT_TRUE(polar.GetVertices()[0].isSmallCircle);
    std::vector<CGeoPoint> ring;
    CGeoArea_Parametric::AppendEdgePoints(polar.GetVertices()[0], ring, polar.GetVertices()[1], 100, CGeoPoint());
    EXPECT_GT(ring.size(), 10u);
    for (const CGeoPoint& p : ring)
        EXPECT_NEAR(Lat(p), 80, 1e-9);
    // Stepped eastward, the way the arc runs.
    EXPECT_NEAR(ring[1].GetLongitude(Deg) - ring[0].GetLongitude(Deg), ring[2].GetLongitude(Deg) - ring[1].GetLongitude(Deg),
                1e-9);
    EXPECT_GT(ring[1].GetLongitude(Deg), ring[0].GetLongitude(Deg));

    // A tolerance that is not a number adds no points and no NaN.
    polar.GetOutlinePoints(ring, std::nan(""), CGeoPoint());
    for (const CGeoPoint& p : ring)
        EXPECT_TRUE(Finite(p));
}

TEST(ParametricArea, SmoothnessSettingIsClamped)
{
    const struct
    {
        double setting, factor;
    } cases[] = {{0.5, 0.25}, {5, 0.5}, {0, 0.05}, {-3, 0.05}, {std::nan(""), 0.5}, {0.3, 0.15}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(geo::detail::SmallCircleSmoothness(c.setting), c.factor) << c.setting;
}

TEST(ParametricArea, MarginAreaGrowsTheRectangle)
{
    const pvc::CDistance margin(60, pvc::CDistance::NauticalMiles);
    const auto rect = [](double n, double s, double e, double w) {
        geo::SCylRect r;
        r.SetFromDegrees(n, s, e, w, Deg);
        return r;
    };
    EXPECT_TRUE(geo::MakeMarginArea(geo::SCylRect(), margin).IsEmpty());
    EXPECT_TRUE(geo::MakeMarginArea(rect(10, 0, 176, -176), margin).IsEmpty());
    EXPECT_FALSE(geo::MakeMarginArea(rect(10, 0, 170, -170), margin).IsEmpty());

    // North of the equator the north side keeps N + d; the south side, above the equator, drops its
    // corners so that it touches S - d at the centre meridian.
    const CGeoArea_Parametric north = geo::MakeMarginArea(rect(40, 20, 30, 0), margin);
    ASSERT_EQ(north.GetVertices().size(), 4u);
    EXPECT_NEAR(Lat(north.GetVertices()[0].point), 41, 1e-9);
    EXPECT_LT(Lat(north.GetVertices()[2].point), 19);
    EXPECT_TRUE(north.Contains(GeoPoint(19.01, 15)));
    EXPECT_FALSE(north.Contains(GeoPoint(18.9, 15)));
    EXPECT_TRUE(north.Contains(GeoPoint(40.9, -0.5)));

    // 200 degrees wide: eight points. Near the pole: limits stop at 89.99.
    EXPECT_EQ(geo::MakeMarginArea(rect(10, -10, 100, -100), margin).GetVertices().size(), 8u);
    const CGeoArea_Parametric polar = geo::MakeMarginArea(rect(90, 80, 20, -20), margin);
    for (const CArcPoint& v : polar.GetVertices())
        EXPECT_LE(Lat(v.point), 89.99 + 1e-12);
    EXPECT_TRUE(polar.Contains(GeoPoint(85, 0)));
    EXPECT_TRUE(polar.Contains(GeoPoint(79.5, 20)));
    EXPECT_FALSE(polar.Contains(GeoPoint(85, 180)));

    // Across the antimeridian the area holds both sides of 180 and not the far side of the world.
    const CGeoArea_Parametric across = geo::MakeMarginArea(rect(-10, -30, -170, 170), margin);
    ASSERT_EQ(across.GetVertices().size(), 4u);
    EXPECT_TRUE(across.Contains(GeoPoint(-20, 179.5)));
    EXPECT_TRUE(across.Contains(GeoPoint(-20, -179.5)));
    EXPECT_TRUE(across.Contains(GeoPoint(-30.5, -175)));
    EXPECT_FALSE(across.Contains(GeoPoint(-20, 0)));
    EXPECT_TRUE(across.GetRect().Contains(geo::ToCylPoint(GeoPoint(-20, 180))));
}
} // namespace
