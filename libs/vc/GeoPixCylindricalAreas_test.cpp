/*
 * Checks polygon filling in the cylindrical views by comparing the pixel area of the projected
 * rings with an area worked out by hand. Polygons are built from corner degrees, projected into a
 * reused output and measured by the shoelace sum, so the checks do not depend on how many rings or
 * vertices come back. The cases cover shapes inside the view, across the antimeridian, round the
 * whole view and out of it. Chart areas come with a flag saying whether they cover.
 */
#include "geo/CylPolygon.h"
#include "vc/ChartLineFixture.h"
#include "vc/GeoPixCylindrical.h"
#include "vc/PixelAreaBuilder.h"
#include "vc/PixelPolylines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
using geo::NoAnchor;

pvc::CGeoPoint Geo(double lat, double lon)
{
    pvc::CGeoPoint p;
    p.SetLatLon(lat, lon, pvc::CGeoPoint::Geodetic, pvc::CAngle::Degrees, false);
    return p;
}

// Corners run south-west, north-west, north-east, south-east. A west greater than east, such as
// 175 and -175, gives a square of 10 degrees across the antimeridian.
geo::CCylPolygon Square(double south, double west, double north, double east)
{
    return geo::CCylPolygon({Geo(south, west), Geo(north, west), Geo(north, east), Geo(south, east)});
}

// Shoelace sum ring by ring, with the absolute value taken per ring, so winding does not matter
// and pieces of a split polygon add up. A hole would add as well instead of being subtracted.
double RingsArea(const vc::CPixelPolygons& areas)
{
    double total = 0;
    std::size_t first = 0;
    for (const std::int32_t count : areas.counts)
    {
        double twice = 0;
        for (std::int32_t k = 0; k < count; ++k)
        {
            const auto& a = areas.points[first + k];
            // The modulo closes the ring: the last point pairs with the first of the same ring,
            // not of the next one.
            const auto& b = areas.points[first + (k + 1) % count];
            twice += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
        }
        total += std::abs(twice) / 2;
        first += static_cast<std::size_t>(count);
    }
    return total;
}

TEST(GeoPixCylindricalAreas, CoveragePolygonsOnThePlainProjection)
{
    // Plain projection at the equator, 1:20000000: 4 km a pixel, one degree 27.78 pixels each way.
    vc::CGeoPix_Cyl view;
    view.SetScaleMode(1);
    view.SetScale(20000000, NoAnchor);
    const double perDegree = 60 * 1852 / 4000.0;
    const geo::RECT z = view.GetExtentZone().pixels;
    const double zoneArea = static_cast<double>(z.right - z.left) * (z.bottom - z.top);
    struct Case
    {
        const char* what;
        double centreLon;
        geo::CCylPolygon polygon;
        double area;
        // For the squares this is two pixels for each pixel of the 1111.2 pixel perimeter, plus 4:
        // 2226.4 against an area of about 77173. The other cases must match exactly.
        double tolerance;
    } cases[] = {
        {"inside", 0, Square(-5, -5, 5, 5), 100 * perDegree * perDegree, 4 * 40 * perDegree * 0.5 + 4},
        {"across the antimeridian, view on it", 180, Square(-5, 175, 5, -175), 100 * perDegree * perDegree,
         4 * 40 * perDegree * 0.5 + 4},
        {"encloses the view", 0, Square(-30, -40, 30, 40), zoneArea, 0},
        {"out of view", 0, Square(40, 100, 50, 110), 0, 0},
    };
    // Shared by the cases on purpose: a projection that kept old rings would fail the empty case,
    // which follows the full one.
    vc::CPixelPolygons areas;
    for (auto& c : cases)
    {
        view.SetCentre(Geo(0, c.centreLon), NoAnchor);
        EXPECT_EQ(view.ProjectCylPolygon(areas, c.polygon), c.area > 0) << c.what;
        EXPECT_NEAR(RingsArea(areas), c.area, c.tolerance) << c.what;
    }

    // With outline: the same fill, the outline appended to what the output holds.
    view.SetCentre(Geo(0, 180), NoAnchor);
    vc::CPixelPolylines outline;
    // A segment already in the output, to show that the outline is added behind it.
    outline.AddSegment({-500, -500}, {-400, -500});
    ASSERT_TRUE(view.ProjectCylPolygonWithOutline(areas, outline, Square(-5, 175, 5, -175)));
    EXPECT_NEAR(RingsArea(areas), 100 * perDegree * perDegree, 4 * 40 * perDegree * 0.5 + 4);
    ASSERT_GE(outline.counts.size(), 2u);
    EXPECT_EQ(outline.counts[0], 2);
    // The drawn outline is a closed square of 10 degrees a side.
    double length = 0;
    // Points 0 and 1 are the segment put in above and point 2 starts the outline, so the first
    // length measured is from 2 to 3. The total is 40 * 27.78 = 1111.2 pixels.
    for (std::size_t i = 3; i < outline.points.size(); ++i)
        length += std::hypot(outline.points[i].x - outline.points[i - 1].x, outline.points[i].y - outline.points[i - 1].y);
    EXPECT_NEAR(length, 40 * perDegree, 2);
}

TEST(GeoPixCylindricalAreas, MercatorAreaAcrossTheAntimeridianFromAView)
{
    // Centred on 170 E: a square from 175 E to 175 W lies wholly in view, drawn in one piece.
    vc::CGeoPix_MercatorWGS84 view;
    view.SetScale(20000000, NoAnchor);
    view.SetCentre(Geo(0, 170), NoAnchor);
    vc::CPixelPolygons areas;
    ASSERT_TRUE(view.ProjectCylPolygon(areas, Square(-2, 175, 2, -175)));
    geo::SPixelF a, b;
    view.GeoToPixel(a, geo::ToCylPoint(Geo(-2, 175)));
    view.GeoToPixel(b, geo::ToCylPoint(Geo(2, -175)));
    // Two opposite corners fix the expected rectangle, as parallels and meridians are straight
    // here. The tolerance is one pixel along the perimeter.
    EXPECT_NEAR(RingsArea(areas), std::abs((b.x - a.x) * (b.y - a.y)), 2 * (std::abs(b.x - a.x) + std::abs(b.y - a.y)));
}

TEST(GeoPixCylindricalAreas, ChartAreasCountCrossings)
{
    vc::CGeoPix_MercatorWGS84 view;
    view.SetScale(1000000, NoAnchor);
    view.SetCentre(Geo(60, 20), NoAnchor);
    const geo::RECT w = view.GetClientZone().pixels;
    const double whole = static_cast<double>(w.right - w.left) * (w.bottom - w.top);
    auto cyl = [](double lat, double lon) { return geo::ToCylPoint(Geo(lat, lon)); };
    struct Case
    {
        const char* what;
        std::vector<geo::SCylPoint> ring;
        // The first two cases share one ring that never enters the window, so this flag alone
        // decides between a full window and nothing. The last two show that the flag does not fill
        // a window lying outside the ring.
        bool covers;
        double area;
    } cases[] = {
        {"encloses the window", {cyl(50, 10), cyl(70, 10), cyl(70, 30), cyl(50, 30)}, true, whole},
        {"same ring without the covers flag", {cyl(50, 10), cyl(70, 10), cyl(70, 30), cyl(50, 30)}, false, 0},
        {"around the pole, not reaching the window", {cyl(80, 0), cyl(80, 90), cyl(80, 180), cyl(80, -90)}, true, 0},
        {"south of the window", {cyl(10, 10), cyl(20, 10), cyl(20, 30), cyl(10, 30)}, true, 0},
    };
    vc::CPixelPolygons areas;
    for (const auto& c : cases)
    {
        vctest::CListChartArea area(c.ring, c.covers);
        EXPECT_EQ(view.ProjectChartArea(areas, area), c.area > 0) << c.what;
        EXPECT_DOUBLE_EQ(RingsArea(areas), c.area) << c.what;
    }
}
} // namespace
