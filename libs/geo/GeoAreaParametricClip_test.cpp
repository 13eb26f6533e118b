/*
 * Checks the clipping of one parametric area by another, first on squares and a circle whose
 * answers can be worked out by hand, then against expected areas and sample points read from a
 * file, random rings and degenerate shapes. Results are judged mainly by which probe points the
 * returned parts hold, so the order of the parts and the vertex a ring starts from seldom matter.
 * The helpers build the squares, combine the parts' answers for a probe, look for non-finite
 * vertices and measure area in a plane. The tests share no state and can run in any order.
 */
#include "geo/GeoAreaParametric.h"

#include "geo/GeoLineParametricGC.h"
#include "geo/GeoTestPoints.h"
#include "geo/ParametricTestAreas.h"

#include "testing/TestData.h"

#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace
{
using geo::CGeoArea_Parametric;
using geotest::GeoPoint;
using pvc::CGeoPoint;
using CArcPoint = CGeoArea_Parametric::CArcPoint;

using geotest::Deg;

// The corners run clockwise from the north-west one, which is therefore vertex 0. The north and
// south sides are great circles, not parallels, so away from the equator they bulge towards the
// pole: the north side of Square(0, 0, 10) reaches about 10.04 degrees at longitude 5. Probe
// points need to keep clear of that strip.
CGeoArea_Parametric Square(double south, double west, double size)
{
    return CGeoArea_Parametric({GeoPoint(south + size, west), GeoPoint(south + size, west + size),
                                GeoPoint(south, west + size), GeoPoint(south, west)});
}

// Uses parity rather than a plain "any": a point held by two parts counts as outside, so parts
// that overlap by mistake fail the test instead of hiding behind each other.
bool InsideAny(const std::vector<CGeoArea_Parametric>& parts, const CGeoPoint& p)
{
    int count = 0;
    for (const auto& part : parts)
        count += part.Contains(p) ? 1 : 0;
    return count % 2 == 1;
}

bool AllFinite(const std::vector<CGeoArea_Parametric>& parts)
{
    // True for an empty list, so it says nothing about whether a clip found anything. IsValid is
    // asked first, and the coordinates are read only from points that pass it.
    for (const auto& part : parts)
        for (const CArcPoint& v : part.GetVertices())
            if (!v.point.IsValid() || !std::isfinite(v.point.GetLatitude(CGeoPoint::Geodetic, Deg)) ||
                !std::isfinite(v.point.GetLongitude(Deg)))
                return false;
    return true;
}

TEST(ParametricClip, NestedAreasComeBackWhole)
{
    const CGeoArea_Parametric region = Square(0, 0, 10);
    const CGeoArea_Parametric small = Square(2, 2, 3);
    std::vector<CGeoArea_Parametric> parts;
    // No boundaries cross here, so the nesting vote decides. With four vertices the sampling step
    // is 4 / 8 + 1 = 1 and each vertex adds 2, so three agreeing vertices are needed to exceed 4.
    // The small square is the subject and is returned as a copy, hence the same first vertex.
    ASSERT_TRUE(small.Intersect(parts, region));
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].GetVertices().size(), 4u);
    EXPECT_TRUE(parts[0].GetVertices()[0].point == small.GetVertices()[0].point);

    // With the roles swapped the other branch of the vote answers, returning the clip area instead
    // of the subject.
    ASSERT_TRUE(region.Intersect(parts, small));
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].GetRect(), small.GetRect());

    // Disjoint: false, and what the vector held before is gone.
    EXPECT_FALSE(Square(30, 30, 2).Intersect(parts, region));
    EXPECT_TRUE(parts.empty());
    EXPECT_FALSE(CGeoArea_Parametric().Intersect(parts, region));
    EXPECT_FALSE(region.Intersect(parts, CGeoArea_Parametric()));
}

TEST(ParametricClip, OverlappingSquaresGiveTheirCommonCorner)
{
    // The north side of a meets the west side of b near (10, 5), and the east side of a meets the
    // south side of b near (5, 10). With the corner (10, 10) of a and the corner (5, 5) of b, that
    // makes the four vertices expected below.
    const CGeoArea_Parametric a = Square(0, 0, 10);
    const CGeoArea_Parametric b = Square(5, 5, 10);
    std::vector<CGeoArea_Parametric> parts;
    ASSERT_TRUE(a.Intersect(parts, b));
    ASSERT_EQ(parts.size(), 1u);
    // Two original corners and two crossings.
    EXPECT_EQ(parts[0].GetVertices().size(), 4u);
    // The three probes lie in both squares, in a only and in b only.
    EXPECT_TRUE(parts[0].Contains(GeoPoint(7, 7)));
    EXPECT_FALSE(parts[0].Contains(GeoPoint(3, 7)));
    EXPECT_FALSE(parts[0].Contains(GeoPoint(12, 12)));
    EXPECT_TRUE(parts[0].GetRect().Contains(geo::ToCylPoint(GeoPoint(9.9, 9.9))));
}

// Crossings at shared vertices are found by several edge pairs; parity repair must not leave a sliver.
TEST(ParametricClip, AreasMeetingAtAVertexShareNothing)
{
    const CGeoArea_Parametric a = Square(0, 0, 10);
    std::vector<CGeoArea_Parametric> parts;
    for (const CGeoArea_Parametric& b :
         {Square(10, 10, 5), Square(-5, -5, 5)})
    {
        // The return value is deliberately not tested: only the content of the parts matters,
        // whichever way the touching corner was resolved.
        a.Intersect(parts, b);
        EXPECT_TRUE(AllFinite(parts));

        // The probes include points 0.1 degrees to either side of the shared corners (10, 10) and
        // (0, 0), where a wrongly joined ring would show first.
        for (const CGeoPoint& p : {GeoPoint(5, 5), GeoPoint(12, 12), GeoPoint(-2, -2), GeoPoint(9.9, 9.9),
                                   GeoPoint(10.1, 10.1), GeoPoint(0.1, 0.1)})
            EXPECT_FALSE(InsideAny(parts, p)) << p.GetLatitude(CGeoPoint::Geodetic, Deg);
    }
    // Sharing a corner and overlapping: the common part, corner included.
    ASSERT_TRUE(a.Intersect(parts, Square(5, 5, 5)));
    EXPECT_TRUE(InsideAny(parts, GeoPoint(7, 7)));
    EXPECT_FALSE(InsideAny(parts, GeoPoint(3, 3)));
}

TEST(ParametricClip, ACircleCutByASquareKeepsItsArcs)
{
    // 300 nautical miles is about 5 degrees, so the circle reaches roughly 5 degrees from the
    // square's corner at (0, 0), which is also its centre.
    const auto at = [](double bearing) {
        return geo::CGeoLine_ParametricGC(GeoPoint(0, 0), pvc::CBrg(bearing, Deg),
                                          pvc::CDistance(300, pvc::CDistance::NauticalMiles)).GetEnd();
    };
    CGeoArea_Parametric circle;
    // Started outside the square, so that no vertex of the circle lies on the square's boundary.
    circle.Build({at(180), at(0), at(180)}, {1}, {0});
    // One vertex means a full circle: the repeated last point was dropped and the middle point
    // became part of the arc. Intersect treats a one-vertex area as a closed edge, so this must
    // hold for the rest of the test to mean anything.
    ASSERT_EQ(circle.GetVertices().size(), 1u);
    const CArcPoint& arc = circle.GetVertices()[0];
    const CGeoArea_Parametric square = Square(0, 0, 10);
    std::vector<CGeoArea_Parametric> parts;
    ASSERT_TRUE(circle.Intersect(parts, square));
    ASSERT_EQ(parts.size(), 1u);
    int arcs = 0;
    for (const CArcPoint& v : parts[0].GetVertices())
        if (v.isSmallCircle)
        {
            ++arcs;
            // A cut edge is copied with only its start point replaced, so the piece must keep the
            // centre and direction of the whole circle.
            EXPECT_TRUE(v.centre == arc.centre);
            EXPECT_EQ(v.clockwise, arc.clockwise);
        }
    EXPECT_EQ(arcs, 1);
    // The common part is a quarter disc. (2, 2) is about 2.8 degrees from the centre and inside;
    // (-2, 2) is in the circle but south of the square; (4.9, 4.9) is in the square but about 6.9
    // degrees out, beyond the arc.
    EXPECT_TRUE(parts[0].Contains(GeoPoint(2, 2)));
    EXPECT_FALSE(parts[0].Contains(GeoPoint(-2, 2)));
    EXPECT_FALSE(parts[0].Contains(GeoPoint(4.9, 4.9)));
}

// One expected result: the centre of the gnomonic plane, the common area measured in that plane,
// the two input rings, and sample points with whether each lies in the common part.
struct SGeosCase
{
    geo::CVector3 centre;
    double area = 0;
    std::vector<CGeoPoint> a, b;
    std::vector<std::pair<CGeoPoint, bool>> samples;
};

// Each row is a letter, a case number and values: C has the centre's x, y, z and the area, A and B
// one ring vertex each, S a sample with 1 for inside. Rows of a case may be interleaved with
// others, but the vertices of a ring must come in ring order.
std::map<int, SGeosCase> ReadGeosCases()
{
    std::map<int, SGeosCase> cases;
    QFile file(zvtest::SourceFile(QStringLiteral("libs/geo/testdata/parametric_clip_expectations.csv")));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
    {
        // A fatal assertion cannot be used in a function that returns a value, so the failure is
        // recorded and the empty map then stops the caller at its count check.
        ADD_FAILURE() << "cannot open " << file.fileName().toStdString();
        return cases;
    }
    const auto parametric = [](const QStringList& f) {
        CGeoPoint p;
        p.SetLatLon(f[2].toDouble(), f[3].toDouble(), CGeoPoint::Parametric, Deg, false);
        return p;
    };
    while (!file.atEnd())
    {
        const QStringList f = QString::fromUtf8(file.readLine()).trimmed().split(u',');
        if (f.size() < 4 || f[0].startsWith(u'#'))
            continue;
        SGeosCase& c = cases[f[1].toInt()];
        if (f[0] == u"C")
        {
            c.centre = geo::CVector3(f[2].toDouble(), f[3].toDouble(), f[4].toDouble());
            c.area = f[5].toDouble();
        }
        else if (f[0] == u"A")
            c.a.push_back(parametric(f));
        else if (f[0] == u"B")
            c.b.push_back(parametric(f));
        else if (f[0] == u"S")
            c.samples.emplace_back(parametric(f), f[4] == u"1");
    }
    return cases;
}

// Great circles are straight in the gnomonic plane, so the shoelace area of the result's vertices there
// is the area GEOS measured.
double PlaneArea(const geotest::SPlane& plane, const std::vector<CGeoArea_Parametric>& parts)
{
    double total = 0;
    for (const auto& part : parts)
    {
        // Twice the signed area: for the corners (0, 0), (1, 0), (1, 1), (0, 1) the terms are 0,
        // 1, 1, 0, giving 2 and so an area of 1.
        double twice = 0;
        const auto& v = part.GetVertices();
        for (std::size_t i = 0; i < v.size(); ++i)
        {
            const auto [x1, y1] = plane.Project(geotest::UnitOf(v[i].point));
            const auto [x2, y2] = plane.Project(geotest::UnitOf(v[(i + 1) % v.size()].point));
            twice += x1 * y2 - x2 * y1;
        }
        // The absolute value is taken per part, so parts running in opposite directions add up
        // instead of cancelling.
        total += std::abs(twice) / 2;
    }
    return total;
}

TEST(ParametricClip, AgreesWithGeosInTheGnomonicPlane)
{
    const auto cases = ReadGeosCases();
    // Guards against a truncated data file, which would otherwise pass with little or nothing
    // compared; the sample count at the end does the same.
    ASSERT_GE(cases.size(), 25u);
    std::size_t samples = 0;
    for (const auto& [id, c] : cases)
    {
        SCOPED_TRACE(testing::Message() << "case " << id);
        std::vector<CGeoArea_Parametric> parts;
        const bool any = CGeoArea_Parametric(c.a).Intersect(parts, CGeoArea_Parametric(c.b));
        EXPECT_EQ(any, c.area > 0);
        // The tolerance is relative, so a case with area 0 allows no error at all; an empty result
        // meets it because its sum is exactly 0.
        EXPECT_NEAR(PlaneArea(geotest::SPlane(c.centre), parts), c.area, 1e-6 * c.area);
        for (const auto& [p, inside] : c.samples)
            EXPECT_EQ(InsideAny(parts, p), inside) << p.GetLatitude(CGeoPoint::Parametric, Deg) << ' '
                                                   << p.GetLongitude(Deg);
        samples += c.samples.size();
    }
    EXPECT_GT(samples, 1000u);
}

// Random pairs of areas: a point is inside the clip result exactly when it is inside both.
TEST(ParametricClip, ResultIsTheCommonPartOfRandomAreas)
{
    geotest::CRandom random(4204);
    int checked = 0;
    for (int n = 0; n < 40; ++n)
    {
        const CGeoPoint centre = GeoPoint(random.Uniform(-70, 70), random.Uniform(-180, 180));
        const auto ringA = geotest::StarPoints(random, centre, 3 + static_cast<int>(random.Uniform(0, 30)), 50, 600);
        const CGeoPoint offset = geo::CGeoLine_ParametricGC(centre, pvc::CBrg(random.Uniform(0, 360), Deg),
                                                            pvc::CDistance(random.Uniform(0, 500),
                                                                           pvc::CDistance::NauticalMiles))
                                     .GetEnd();
        const auto ringB = geotest::StarPoints(random, offset, 3 + static_cast<int>(random.Uniform(0, 30)), 50, 600);
        const CGeoArea_Parametric a(ringA);
        const CGeoArea_Parametric b(ringB);
        std::vector<CGeoArea_Parametric> parts;
        // An empty result is legitimate here, since the rings may lie apart; the probes below then
        // expect no point to be in both.
        a.Intersect(parts, b);
        ASSERT_TRUE(AllFinite(parts));
        // One plane serves both rings and the probes. Probes stay within 1000 nautical miles,
        // about 17 degrees, of its centre, far from the 90 degrees where a gnomonic projection
        // breaks down.
        const geotest::SPlane plane(geotest::UnitOf(centre));
        for (int k = 0; k < 60; ++k)
        {
            const CGeoPoint p = geo::CGeoLine_ParametricGC(centre, pvc::CBrg(random.Uniform(0, 360), Deg),
                                                           pvc::CDistance(random.Uniform(0, 1000),
                                                                          pvc::CDistance::NauticalMiles))
                                    .GetEnd();
            double nearA = 0;
            double nearB = 0;
            // The expected answer comes from the raw ring points in the plane, not from Contains,
            // so an error in the area class cannot confirm itself.
            const bool inA = geotest::PlanarContains(plane, ringA, p, nearA);
            const bool inB = geotest::PlanarContains(plane, ringB, p, nearB);
            // This close to an edge, rounding alone may decide the side, so the two methods could
            // rightly disagree.
            if (nearA < 1e-6 || nearB < 1e-6)
                continue;
            SCOPED_TRACE(testing::Message() << "pair " << n << " point " << k);
            ASSERT_EQ(InsideAny(parts, p), inA && inB);
            ++checked;
        }
    }
    // Of 40 x 60 = 2400 probes, fewer than 900 may be skipped.
    EXPECT_GT(checked, 1500);
}

// Bad points, poles, the antimeridian, antipodes and tiny rings: an answer, never a NaN vertex or a hang.
TEST(ParametricClip, DegenerateAreasGiveAnswersNotNaN)
{
    geotest::CRandom random(99);
    const std::vector<std::vector<CGeoPoint>> rings{
        {GeoPoint(0, 0), GeoPoint(0, 0), GeoPoint(0, 0)},
        {GeoPoint(10, 10), GeoPoint(-10, -170)},
        {GeoPoint(90, 0), GeoPoint(80, 90), GeoPoint(80, -90)},
        {GeoPoint(-90, 0), GeoPoint(-80, 0), GeoPoint(-80, 90)},
        {GeoPoint(10, 180), GeoPoint(10, -179), GeoPoint(-10, -179), GeoPoint(-10, 180)},
        {GeoPoint(5, 179), GeoPoint(-5, -179), GeoPoint(5, -179), GeoPoint(-5, 179)},
        {GeoPoint(0, 0), GeoPoint(0, 90), GeoPoint(0, 180), GeoPoint(0, -90)},
        {GeoPoint(1, 1)},
    };
    std::vector<CGeoArea_Parametric> areas;
    for (const auto& ring : rings)
        areas.emplace_back(ring);
    // Three equal points asked to form an arc, the case of a circle without a radius.
    CGeoArea_Parametric zeroCircle;
    zeroCircle.Build({GeoPoint(3, 3), GeoPoint(3, 3), GeoPoint(3, 3)}, {1}, {0});
    areas.push_back(zeroCircle);
    for (int n = 0; n < 10; ++n)
        areas.emplace_back(geotest::StarPoints(random, GeoPoint(random.Uniform(-90, 90), random.Uniform(-180, 180)),
                                               3 + n, 1, 3000));
    areas.push_back(geo::MakeMarginArea(geo::SCylRect(geo::SCylPoint{800000000, 1750000000},
                                                      geo::SCylPoint{-100000000, -1750000000}),
                                        pvc::CDistance(10, pvc::CDistance::NauticalMiles)));
    // Every ordered pair is tried, including each area with itself, where all edges coincide. Only
    // finite output is demanded, not a particular shape.
    for (std::size_t i = 0; i < areas.size(); ++i)
        for (std::size_t j = 0; j < areas.size(); ++j)
        {
            SCOPED_TRACE(testing::Message() << i << " by " << j);
            std::vector<CGeoArea_Parametric> parts;
            areas[i].Intersect(parts, areas[j]);
            EXPECT_TRUE(AllFinite(parts));
            std::vector<CGeoPoint> outline;
            for (const auto& part : parts)
            {
                // Drawing computes new points along the edges, so a ring with finite vertices
                // could still yield a bad one here.
                part.GetOutlinePoints(outline, 100, part.GetCentre());
                for (const CGeoPoint& p : outline)
                    ASSERT_TRUE(std::isfinite(p.GetLatitude(CGeoPoint::Geodetic, Deg)));
            }
        }
}
} // namespace
