#include "geo/CylindricalLine.h"
#include "geo/GreatCircleLine.h"
#include "vc/ChartLineFixture.h"
#include "vc/GeoPixCylindrical.h"
#include "vc/GeoPixTan.h"
#include "vc/PixelPolylines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace
{
using geo::NoAnchor;
using vctest::CListChartLine;

pvc::CGeoPoint Geo(double lat, double lon)
{
    pvc::CGeoPoint p;
    p.SetLatLon(lat, lon, pvc::CGeoPoint::Geodetic, pvc::CAngle::Degrees, false);
    return p;
}

geo::SCylPoint Cyl(double lat, double lon)
{
    return {geo::LatitudeToCyl(lat, 0), geo::LongitudeToCyl(lon, 0)};
}

// Mercator, 1:20000000 (4 km a pixel, the window about 36 degrees wide), centred as asked.
std::unique_ptr<vc::CGeoPix_MercatorWGS84> View(double lat, double lon, std::int32_t scale = 20000000)
{
    auto v = std::make_unique<vc::CGeoPix_MercatorWGS84>();
    v->SetScale(scale, NoAnchor);
    v->SetCentre(Geo(lat, lon), NoAnchor);
    return v;
}

double DistanceToPolyline(const vc::CPixelPolylines& out, geo::SPixelF p)
{
    double best = 1e300;
    std::size_t first = 0;
    for (const std::int32_t count : out.counts)
    {
        for (std::int32_t i = 1; i < count; ++i)
        {
            const geo::SPixelF a = out.points[first + i - 1];
            const geo::SPixelF b = out.points[first + i];
            const double dx = b.x - a.x, dy = b.y - a.y;
            const double len2 = dx * dx + dy * dy;
            const double t = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
            best = std::min(best, std::hypot(a.x + t * dx - p.x, a.y + t * dy - p.y));
        }
        first += static_cast<std::size_t>(count);
    }
    return best;
}

TEST(GeoPixCylindricalLines, ChartLineCases)
{
    const auto view = View(0, 0);
    vc::CPixelPolylines out;
    struct Case
    {
        const char* what;
        std::vector<geo::SCylPoint> points;
        std::size_t parts;
    } cases[] = {
        {"wholly north of the extent zone", {Cyl(40, -5), Cyl(45, 5)}, 0},
        {"170 E to 170 W, both outside, across the opposite meridian", {Cyl(0, 170), Cyl(0, -170)}, 0},
        {"inside", {Cyl(0, -5), Cyl(5, 5)}, 1},
        {"10 E to 20 E leaving east and coming back", {Cyl(0, 10), Cyl(0, 30), Cyl(5, 30), Cyl(5, 10)}, 2},
        {"through the window from west to east", {Cyl(1, -40), Cyl(1, 40)}, 1},
        {"single vertex", {Cyl(0, 0)}, 0},
    };
    // Lines are clipped to the covering rectangle, one pixel beyond the zone's pixels.
    const geo::RECT zone = view->GetExtentZone().pixels;
    for (const auto& c : cases)
    {
        CListChartLine line(c.points);
        EXPECT_EQ(view->ProjectChartLine(out, line), c.parts > 0) << c.what;
        EXPECT_EQ(out.counts.size(), c.parts) << c.what;
        for (const auto& p : out.points)
        {
            EXPECT_GE(p.x, zone.left - 1.5) << c.what;
            EXPECT_LE(p.x, zone.right + 1.5) << c.what;
        }
    }
    // The leaving and returning parts end and start on the zone's east edge.
    CListChartLine line({Cyl(0, 10), Cyl(0, 30), Cyl(5, 30), Cyl(5, 10)});
    view->ProjectChartLine(out, line);
    ASSERT_EQ(out.counts.size(), 2u);
    EXPECT_NEAR(out.points[1].x, out.points[2].x, 2.0);
}

// A line wholly inside the extent zone comes out as its projected vertices joined segment by segment:
// wandering about half a pixel a vertex, so that many points add nothing and the joins are tested often.
TEST(GeoPixCylindricalLines, ChartLineInsideTheZoneIsItsSegmentsJoined)
{
    for (const double rotation : {0.0, 30.0})
    {
        vc::CGeoPix_MercatorWGS84 view;
        view.SetScale(2000000, NoAnchor);
        view.SetRotation(pvc::CBrg(rotation, pvc::CAngle::Degrees), NoAnchor);
        view.SetCentre(Geo(50, 0), NoAnchor);
        const geo::SCylRect zone = view.GetExtentZone().covering;
        std::mt19937 random(36);
        std::normal_distribution<double> step(0, 20000);
        for (int round = 0; round < 20; ++round)
        {
            std::vector<geo::SCylPoint> points;
            double lat = (static_cast<double>(zone.north) + zone.south) / 2;
            double lon = (static_cast<double>(zone.east) + zone.west) / 2;
            for (int i = 0; i < 3000; ++i)
            {
                lat = std::clamp(lat + step(random), double(zone.south), double(zone.north));
                lon = std::clamp(lon + step(random), double(zone.west), double(zone.east));
                points.push_back({static_cast<std::int32_t>(lat), static_cast<std::int32_t>(lon)});
            }
            std::vector<geo::SPixelF> pixels(points.size());
            view.CylToPixelsF(pixels, points);
            vc::CPixelPolylines expected;
            for (std::size_t i = 1; i < pixels.size(); ++i)
                expected.AddSegment(pixels[i - 1], pixels[i]);
            vc::CPixelPolylines out;
            CListChartLine line(points);
            ASSERT_TRUE(view.ProjectChartLine(out, line));
            ASSERT_EQ(out.points, expected.points) << rotation << " " << round;
            ASSERT_EQ(out.counts, expected.counts) << rotation << " " << round;
        }
    }
}

TEST(GeoPixCylindricalLines, ChartLineAcrossTheDatelineInADatelineView)
{
    // Centred on 180: 170 E to 170 W is the short way and drawn as one part through the centre.
    const auto view = View(0, 180);
    vc::CPixelPolylines out;
    CListChartLine line({Cyl(0, 175), Cyl(0, -175)});
    ASSERT_TRUE(view->ProjectChartLine(out, line));
    ASSERT_EQ(out.counts.size(), 1u);
    ASSERT_EQ(out.points.size(), 2u);
    EXPECT_LT(out.points[0].x, 500);
    EXPECT_GT(out.points[1].x, 500);
    // From inside across the zone's edge and the opposite meridian: clipped at the zone's edge.
    const auto centred = View(0, 0);
    CListChartLine leaving({Cyl(0, 5), Cyl(0, 170), Cyl(0, -170)});
    ASSERT_TRUE(centred->ProjectChartLine(out, leaving));
    EXPECT_NEAR(out.points.back().x, centred->GetExtentZone().pixels.right, 2.0);
}

TEST(GeoPixCylindricalLines, GeoLinesFollowTheCurveWithinTwoPixels)
{
    const auto view = View(50, -30, 10000000);
    const geo::CGeoLine_GreatCircle line(Geo(40, -60), Geo(55, 10));
    vc::CPixelPolylines out;
    ASSERT_TRUE(view->ProjectGeoLine(out, line));
    EXPECT_GT(out.points.size(), 10u);
    // Waypoints of the line itself, by repeated halving, must lie near the polyline where visible.
    std::vector<pvc::CGeoPoint> points{line.GetStart(), line.GetEnd()};
    for (int level = 0; level < 7; ++level)
    {
        std::vector<pvc::CGeoPoint> finer;
        for (std::size_t i = 0; i + 1 < points.size(); ++i)
        {
            finer.push_back(points[i]);
            finer.push_back(line.GetMidPoint(points[i], points[i + 1]));
        }
        finer.push_back(points.back());
        points = std::move(finer);
    }
    int checked = 0;
    const geo::RECT client = view->GetClientRect();
    for (const auto& p : points)
    {
        geo::SPixelF px;
        view->GeoToPixel(px, geo::ToCylPoint(p));
        if (px.x < client.left || px.x >= client.right || px.y < client.top || px.y >= client.bottom)
            continue;
        EXPECT_LT(DistanceToPolyline(out, px), 2.0);
        ++checked;
    }
    EXPECT_GT(checked, 20);
}

TEST(GeoPixCylindricalLines, GeoLineCases)
{
    const auto view = View(0, 0);
    vc::CPixelPolylines out;
    // About 5 pixels apart (4 km a pixel): one straight segment.
    const geo::CGeoLine_GreatCircle shortLine(Geo(0, 0), Geo(0, 0.18));
    ASSERT_TRUE(view->ProjectGeoLine(out, shortLine));
    EXPECT_EQ(out.points.size(), 2u);
    // A straight-kind line across the opposite meridian gives nothing.
    const geo::CGeoLine_Cylindrical across(Geo(0, 179.5), Geo(0, -179.5));
    EXPECT_FALSE(view->ProjectGeoLine(out, across));
    EXPECT_TRUE(out.IsEmpty());
    // An invalid line gives nothing.
    EXPECT_FALSE(view->ProjectGeoLine(out, geo::CGeoLine_GreatCircle(pvc::CGeoPoint(), Geo(0, 1))));
    // A great circle across the opposite meridian is split there, never drawn the long way.
    const auto dateline = View(0, 0, 100000000);
    const geo::CGeoLine_GreatCircle pacific(Geo(10, 150), Geo(20, -150));
    dateline->ProjectGeoLine(out, pacific);
    for (std::size_t i = 1; i < out.points.size(); ++i)
        EXPECT_LT(std::abs(out.points[i].x - out.points[i - 1].x), 500.0);
}

TEST(GeoPixCylindricalLines, CylRectToPixelRectsModes)
{
    const auto view = View(0, 0);
    geo::SCylRect r;
    r.SetFromDegrees(10, -10, -170, 170, pvc::CAngle::Degrees);
    geo::RECT a, b;
    ASSERT_TRUE(view->CylRectToPixelRects(a, b, r, 0));
    EXPECT_NE(b, (geo::RECT{-1, -1, -1, -1}));
    // One ends at the opposite meridian on the east, the other starts there on the west.
    EXPECT_LT(a.left, b.left);
    EXPECT_FALSE(view->CylRectToPixelRects(a, b, r, 2));
    EXPECT_EQ(a, (geo::RECT{-1, -1, -1, -1}));
    EXPECT_EQ(b, (geo::RECT{-1, -1, -1, -1}));
    // Mode 1 keeps only what meets the drawing zone: nothing here.
    EXPECT_FALSE(view->CylRectToPixelRects(a, b, r, 1));
    geo::SCylRect inside;
    inside.SetFromDegrees(1, -1, 1, -1, pvc::CAngle::Degrees);
    ASSERT_TRUE(view->CylRectToPixelRects(a, b, inside, 1));
    EXPECT_NEAR(a.left + a.right, 1001, 2);
    EXPECT_NEAR(a.right - a.left, 2 * 60 * 1852 / 4000.0, 2);
    EXPECT_EQ(b, (geo::RECT{-1, -1, -1, -1}));
}

// Absurd but reachable view states, both projection families: lines end, and every point is finite.
TEST(GeoPixLines, AbsurdViewStatesGiveFiniteBoundedOutput)
{
    const std::int32_t scales[] = {1, 10000, 2147483647};
    const double pixels[] = {1e-6, 0.0002};
    const double centres[][2] = {{90, 0}, {-90, 180}, {0, -180}, {45, 179.9999999}};
    const std::vector<geo::SCylPoint> ring{{900000000, 1800000000}, {-900000000, -1800000000}, {0, 0},
                                           {450000000, -1799999999}, {0, 1}, {0, 1}, {-899999999, 0}};
    int states = 0;
    for (int family = 0; family < 3; ++family)
        for (const std::int32_t n : scales)
            for (const double px : pixels)
                for (const auto& c : centres)
                {
                    std::unique_ptr<geo::CGeoPix> p;
                    if (family == 0)
                        p = std::make_unique<vc::CGeoPix_Cyl>();
                    else if (family == 1)
                        p = std::make_unique<vc::CGeoPix_MercatorWGS84>();
                    else
                        p = std::make_unique<vc::CGeoPix_Tan>();
                    p->SetPixelSize(pvc::CDistance(px, pvc::CDistance::Metres));
                    p->SetScale(n, NoAnchor);
                    p->SetCentre(Geo(c[0], c[1]), NoAnchor);
                    SCOPED_TRACE(testing::Message() << family << " 1:" << n << " " << px << " " << c[0] << " " << c[1]);
                    vc::CPixelPolylines out;
                    CListChartLine line(ring);
                    p->ProjectChartLine(out, line);
                    const geo::CGeoLine_GreatCircle gc(Geo(c[0] * 0.9, c[1]), Geo(-c[0] * 0.5, c[1] + 170));
                    vc::CPixelPolylines geoOut;
                    p->ProjectGeoLine(geoOut, gc);
                    for (const auto* o : {&out, &geoOut})
                    {
                        // A tangent view at 1:1 on the pole has a covering cap of a million units, each
                        // thousands of pixels long: many points, but bounded.
                        ASSERT_LT(o->points.size(), 2000000u);
                        for (const auto& q : o->points)
                            ASSERT_TRUE(std::isfinite(q.x) && std::isfinite(q.y));
                    }
                    ++states;
                }
    EXPECT_EQ(states, 3 * 3 * 2 * 4);
}
} // namespace
