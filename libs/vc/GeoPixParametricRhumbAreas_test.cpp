// Parametric and rhumb-line areas through both projection families: cut to the view, densified, filled
// with crossing counts, outlined by their edges' own flags.
#include "geo/CylPolygon.h"
#include "geo/GeoAreaParametric.h"
#include "geo/GeoAreaRhumb.h"
#include "geo/RhumbLine.h"
#include "vc/GeoPixCylindrical.h"
#include "vc/GeoPixTan.h"
#include "vc/PixelAreaBuilder.h"
#include "vc/PixelPolylines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iterator>
#include <memory>
#include <numbers>
#include <utility>
#include <vector>

namespace
{
using geo::NoAnchor;

// Tests may pass longitudes beyond 180: with a view on 180, ViewAreasFollowTheWindow asks for
// 181.2, 183 and 360.
pvc::CGeoPoint Geo(double lat, double lon)
{
    pvc::CGeoPoint p;
    p.SetLatLon(lat, lon, pvc::CGeoPoint::Geodetic, pvc::CAngle::Degrees, true);
    return p;
}

// Clockwise seen from above: the interior is the small side.
geo::CGeoArea_Parametric GcSquare(double south, double west, double north, double east)
{
    return geo::CGeoArea_Parametric({Geo(north, west), Geo(north, east), Geo(south, east), Geo(south, west)});
}

// A vertex's flag governs the edge that leaves it. The ring starts in the south-west and goes
// north, so westShown = 0 hides the western side alone and leaves the other three drawn.
geo::CGeoArea_Rhumb RhumbSquare(double south, double west, double north, double east, std::uint8_t westShown = 1)
{
    using V = geo::CGeoArea_Rhumb::CArcPoint;
    return geo::CGeoArea_Rhumb(
        {V(Geo(south, west), {}, westShown), V(Geo(north, west), {}, 1), V(Geo(north, east), {}, 1), V(Geo(south, east), {}, 1)});
}

pvc::CGeoPoint OnRhumbCircle(const pvc::CGeoPoint& centre, double bearing, double metres)
{
    return geo::CGeoLine_Rhumb(centre, pvc::CBrg(bearing, pvc::CAngle::Degrees),
                               pvc::CDistance(metres, pvc::CDistance::Metres))
        .GetEnd();
}

// A single vertex describes the whole circle: the arc leaves the northernmost point and returns to
// it. Equal ends cannot tell the path, so the southernmost point is given as the middle and the
// direction as clockwise.
geo::CGeoArea_Rhumb RhumbCircle(const pvc::CGeoPoint& centre, double metres)
{
    geo::CGeoArea_Rhumb::CArcPoint v;
    v.point = OnRhumbCircle(centre, 0, metres);
    v.isArc = true;
    v.clockwise = true;
    v.centre = centre;
    v.midPoint = OnRhumbCircle(centre, 180, metres);
    return geo::CGeoArea_Rhumb({v});
}

// Sums the shoelace area ring by ring. Taking the absolute value per ring keeps rings of opposite
// direction from cancelling, so a hole would add to the total too. The ring (0,0), (10,0),
// (10,10), (0,10) gives twice = 200 and an area of 100.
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
            const auto& b = areas.points[first + (k + 1) % count];
            twice += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
        }
        total += std::abs(twice) / 2;
        first += static_cast<std::size_t>(count);
    }
    return total;
}

double PolylinesLength(const vc::CPixelPolylines& lines)
{
    double length = 0;
    std::size_t first = 0;
    for (const std::int32_t count : lines.counts)
    {
        // Starting at 1 keeps the jump from one polyline's end to the next one's start out of the
        // length; a polyline of one point adds nothing.
        for (std::int32_t k = 1; k < count; ++k)
        {
            const auto& a = lines.points[first + k - 1];
            const auto& b = lines.points[first + k];
            length += std::hypot(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y);
        }
        first += static_cast<std::size_t>(count);
    }
    return length;
}

double ZoneArea(const geo::RECT& z)
{
    return static_cast<double>(z.right - z.left) * (z.bottom - z.top);
}

// The three views at 1:1,000,000 (200 m a pixel, about 1.8 degrees across), each with its margin zone.
struct SView
{
    const char* name;
    std::unique_ptr<geo::CGeoPix> view;
    geo::RECT zone;
};

// The order matters: ViewAreasFollowTheWindow casts entries 1 and 2 to their concrete types by
// position, so a further view belongs at the end.
std::vector<SView> Views(double lat, double lon)
{
    std::vector<SView> views;
    auto plain = std::make_unique<vc::CGeoPix_Cyl>();
    plain->SetScaleMode(1);
    auto mercator = std::make_unique<vc::CGeoPix_MercatorWGS84>();
    auto tangent = std::make_unique<vc::CGeoPix_Tan>();
    for (geo::CGeoPix* v : {static_cast<geo::CGeoPix*>(plain.get()), static_cast<geo::CGeoPix*>(mercator.get()),
                            static_cast<geo::CGeoPix*>(tangent.get())})
    {
        v->SetScale(1000000, NoAnchor);
        v->SetCentre(Geo(lat, lon), NoAnchor);
    }
    // The zones are read before the moves below, which leave these three pointers null.
    const geo::RECT pz = plain->GetExtentZone().pixels;
    const geo::RECT mz = mercator->GetExtentZone().pixels;
    const geo::RECT tz = tangent->GetMarginZone().pixels;
    views.push_back({"plain", std::move(plain), pz});
    views.push_back({"Mercator", std::move(mercator), mz});
    views.push_back({"tangent", std::move(tangent), tz});
    return views;
}

// The area of the quadrilateral of four positions' pixels.
double QuadArea(const geo::CGeoPix& view, const std::vector<pvc::CGeoPoint>& corners)
{
    // The corners are joined by straight lines on screen, while the sides of the projected area
    // may bow; callers therefore need a tolerance.
    double twice = 0;
    for (std::size_t i = 0; i < corners.size(); ++i)
    {
        geo::SPixelF a;
        geo::SPixelF b;
        view.GeoPointToPixel(a, corners[i], 0);
        view.GeoPointToPixel(b, corners[(i + 1) % corners.size()], 0);
        twice += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    return std::abs(twice) / 2;
}

TEST(GeoPixAreas, ViewAreasFollowTheWindow)
{
    for (const double lon : {0.0, 180.0})
    {
        auto views = Views(45, lon);
        const auto& cyl = static_cast<const vc::CGeoPix_MercatorWGS84&>(*views[1].view);
        const auto& tan = static_cast<const vc::CGeoPix_Tan&>(*views[2].view);
        for (const geo::CGeoArea_Parametric* area : {&cyl.GetViewArea(), &tan.GetOutlineArea()})
        {
            ASSERT_FALSE(area->IsEmpty()) << lon;
            EXPECT_TRUE(area->Contains(Geo(45, lon))) << lon;
            EXPECT_TRUE(area->Contains(Geo(45.8, lon + 1.2))) << "a corner of the margin, " << lon;
            EXPECT_FALSE(area->Contains(Geo(45, lon + 3))) << lon;
            EXPECT_FALSE(area->Contains(Geo(-45, lon + 180))) << lon;
        }
        // A clone draws with the same view area.
        const std::unique_ptr<geo::CGeoPix> clone(cyl.Clone());
        EXPECT_EQ(static_cast<const vc::CGeoPix_MercatorWGS84&>(*clone).GetViewArea().GetVertices().size(),
                  cyl.GetViewArea().GetVertices().size());
        // The tangent clone is tested by a position, not by a count of vertices: an outline area
        // left at the new object's defaults would also have been built from eight points.
        const std::unique_ptr<geo::CGeoPix> tanClone(tan.Clone());
        EXPECT_TRUE(static_cast<const vc::CGeoPix_Tan&>(*tanClone).GetOutlineArea().Contains(Geo(45.8, lon + 1.2)));
    }
    // A view of the whole world clips nothing.
    vc::CGeoPix_Cyl world;
    // The denominator is 200 times that of the other views, so a pixel covers 40 km instead of 200
    // m and a window of about 1.8 degrees grows to about 360. An empty view area stands for no
    // clipping.
    world.SetScale(200000000, NoAnchor);
    EXPECT_TRUE(world.GetViewArea().IsEmpty());
}

TEST(GeoPixAreas, ParametricAreasInEveryFamily)
{
    struct Case
    {
        const char* what;
        double lat;
        double lon;
        geo::CGeoArea_Parametric area;
        // Fill: -1 the projected corners' quadrilateral, -2 the whole margin zone, 0 nothing.
        int expected;
    } cases[] = {
        {"inside", 10, 20, GcSquare(9.7, 19.7, 10.3, 20.3), -1},
        {"inside across 180", -20, 180, GcSquare(-20.3, 179.7, -19.7, -179.7), -1},
        {"encloses the window", 10, 20, GcSquare(0, 10, 20, 30), -2},
        {"encloses the window at 180", 50, 180, GcSquare(40, 170, 60, -170), -2},
        {"out of view", 10, 20, GcSquare(20, 30, 21, 31), 0},
    };
    // One object serves all cases, so each call has to discard what the last one left. The out of
    // view case follows an enclosing one and starts with a filled zone, which gives its IsEmpty
    // check something to prove.
    vc::CPixelPolygons areas;
    for (const auto& c : cases)
    {
        for (const auto& v : Views(c.lat, c.lon))
        {
            const bool any = v.view->ProjectParametricArea(areas, c.area);
            EXPECT_EQ(any, c.expected != 0) << c.what << ", " << v.name;
            if (c.expected == -2)
            {
                // An area that holds the window has to fill the margin zone to the last pixel, so
                // there is no tolerance: one missing column would change the sum by the zone's
                // height.
                EXPECT_DOUBLE_EQ(RingsArea(areas), ZoneArea(v.zone)) << c.what << ", " << v.name;
            }
            if (c.expected == -1)
            {
                std::vector<pvc::CGeoPoint> corners;
                for (const auto& vertex : c.area.GetVertices())
                    corners.push_back(vertex.point);
                const double quad = QuadArea(*v.view, corners);
                EXPECT_NEAR(RingsArea(areas), quad, quad * 0.01) << c.what << ", " << v.name;
            }
            if (c.expected == 0)
            {
                EXPECT_TRUE(areas.IsEmpty()) << c.what << ", " << v.name;
            }
        }
    }
}

TEST(GeoPixAreas, ParametricOutlineFollowsItsFlagsAndAppends)
{
    // The same square with its western edge hidden: the fill does not change, the outline loses a side.
    std::vector<pvc::CGeoPoint> corners{Geo(10.3, 19.7), Geo(10.3, 20.3), Geo(9.7, 20.3), Geo(9.7, 19.7)};
    geo::CGeoArea_Parametric shown;
    // The third list names the edges to draw by the corner they start from. Corner 3 is the
    // south-western one, so leaving out 3 hides the edge back to corner 0, which is the western
    // side.
    shown.Build(corners, {}, {0, 1, 2, 3});
    geo::CGeoArea_Parametric westHidden;
    westHidden.Build(corners, {}, {0, 1, 2});
    for (const auto& v : Views(10, 20))
    {
        vc::CPixelPolygons fill;
        ASSERT_TRUE(v.view->ProjectParametricArea(fill, shown)) << v.name;
        vc::CPixelPolygons areas;
        vc::CPixelPolylines outline;
        ASSERT_TRUE(v.view->ProjectParametricAreaWithOutline(areas, outline, shown)) << v.name;
        EXPECT_NEAR(RingsArea(areas), RingsArea(fill), 1) << v.name;
        const double full = PolylinesLength(outline);
        const double side = full / 4;
        EXPECT_GT(side, 300) << v.name;
        // Appended, not replaced.
        ASSERT_TRUE(v.view->ProjectParametricAreaWithOutline(areas, outline, westHidden)) << v.name;
        // The outline now holds four sides and then three, so taking away the first call's length
        // leaves three. The fill was replaced and is still one square.
        EXPECT_NEAR(PolylinesLength(outline) - full, 3 * side, side * 0.05) << v.name;
        EXPECT_NEAR(RingsArea(areas), RingsArea(fill), 1) << v.name;
        EXPECT_FALSE(v.view->ProjectParametricAreaWithOutline(areas, outline, geo::CGeoArea_Parametric{})) << v.name;
        EXPECT_TRUE(areas.IsEmpty()) << v.name;
    }
}

TEST(GeoPixAreas, ParametricSmallCircleArc)
{
    // A half disc: a three-point arc bulging east closed by a meridian; its fill is half a circle's.
    const double r = 0.25; // degrees of latitude
    // A degree of longitude shrinks with the cosine of the latitude, so the eastern point lies
    // 0.25 / 0.985 = 0.254 degrees out to be as far from the centre as the other two.
    std::vector<pvc::CGeoPoint> points{Geo(10 + r, 20), Geo(10, 20 + r / std::cos(10 * std::numbers::pi / 180)),
                                       Geo(10 - r, 20)};
    geo::CGeoArea_Parametric half;
    // Index 1 marks the arc's middle point, which does not become a vertex of its own: three
    // points give two vertices, an arc and the way back.
    half.Build(points, {1}, {0, 1, 2});
    ASSERT_EQ(half.GetVertices().size(), 2u);
    ASSERT_TRUE(half.GetVertices()[0].isSmallCircle);
    for (const auto& v : Views(10, 20))
    {
        vc::CPixelPolygons areas;
        vc::CPixelPolylines outline;
        ASSERT_TRUE(v.view->ProjectParametricAreaWithOutline(areas, outline, half)) << v.name;
        // 0.25 degrees are 27,780 m or 138.9 pixels. The half disc then has about 30,300 square
        // pixels, and its outline, arc plus diameter, is about 714 pixels long.
        const double radius = r * 60 * 1852 / 200;
        EXPECT_NEAR(RingsArea(areas), std::numbers::pi * radius * radius / 2, radius * radius * 0.05) << v.name;
        EXPECT_NEAR(PolylinesLength(outline), (std::numbers::pi + 2) * radius, radius * 0.1) << v.name;
    }
}

TEST(GeoPixAreas, RhumbSquaresMatchCoveragePolygons)
{
    // Parallels and meridians are rhumb lines: a rhumb square fills what the coverage square fills.
    struct Case
    {
        const char* what;
        double lat;
        double lon;
        double south, west, north, east;
    } cases[] = {
        {"inside", 50, 20, 49.8, 19.5, 50.2, 20.5},
        {"across 180, view on it", -40, 180, -40.3, 179.6, -39.8, -179.7},
        {"across 180, view on 179.5", 60, 179.5, 59.9, 179.2, 60.2, -179.8},
        {"encloses the window", 50, 20, 40, 10, 60, 30},
        {"half in view", 50, 20, 40, 20, 60, 30},
        {"out of view", 50, 20, 10, 10, 11, 11},
    };
    vc::CPixelPolygons rhumb;
    vc::CPixelPolygons coverage;
    for (const auto& c : cases)
    {
        const geo::CCylPolygon cyl({Geo(c.south, c.west), Geo(c.north, c.west), Geo(c.north, c.east), Geo(c.south, c.east)});
        for (const auto& v : Views(c.lat, c.lon))
        {
            const bool a = v.view->ProjectRhumbPolygon(rhumb, RhumbSquare(c.south, c.west, c.north, c.east));
            const bool b = v.view->ProjectCylPolygon(coverage, cyl);
            EXPECT_EQ(a, b) << c.what << ", " << v.name;
            const double area = RingsArea(coverage);
            // The coverage polygon is the yardstick. The fixed 4 square pixels matter where its
            // area is zero or small, since 0.2 per cent alone would leave no room for rounding.
            EXPECT_NEAR(RingsArea(rhumb), area, 4 + area * 0.002) << c.what << ", " << v.name;
        }
    }
}

TEST(GeoPixAreas, RhumbOutlineAndCircleAcross180)
{
    for (auto& v : Views(0, 180))
    {
        // A rhumb circle of 50 km around a point on 180: half on each side of the antimeridian.
        const double metres = 50000;
        vc::CPixelPolygons areas;
        vc::CPixelPolylines outline;
        ASSERT_TRUE(v.view->ProjectRhumbPolygonWithOutline(areas, outline, RhumbCircle(Geo(0, 180), metres))) << v.name;
        // The radius is 250 pixels. The area may be off by 1571, a band one pixel wide along the
        // circumference, and the outline by 12.5 pixels. A line drawn along the cut at 180 degrees
        // would add 500 and fail.
        const double radius = metres / 200;
        EXPECT_NEAR(RingsArea(areas), std::numbers::pi * radius * radius, 2 * std::numbers::pi * radius) << v.name;
        EXPECT_NEAR(PolylinesLength(outline), 2 * std::numbers::pi * radius, radius * 0.05) << v.name;

        // Hidden western edge: three sides drawn, appended to what the outline held.
        const double before = PolylinesLength(outline);
        ASSERT_TRUE(v.view->ProjectRhumbPolygonWithOutline(areas, outline, RhumbSquare(-0.2, 179.8, 0.2, -179.8, 0)))
            << v.name;
        geo::SPixelF a;
        geo::SPixelF b;
        v.view->GeoPointToPixel(a, Geo(0, 179.8), 0);
        v.view->GeoPointToPixel(b, Geo(0, -179.8), 0);
        // 0.4 degrees on the equator are about 222 pixels, so three sides make about 667. The
        // measure holds only if 179.8 and -179.8 project next to each other and not a whole turn
        // apart.
        const double side = std::abs(b.x - a.x);
        EXPECT_NEAR(PolylinesLength(outline) - before, 3 * side, side * 0.02) << v.name;
        EXPECT_FALSE(v.view->ProjectRhumbPolygon(areas, geo::CGeoArea_Rhumb{})) << v.name;
    }
}
} // namespace

namespace
{
TEST(GeoPixAreas, HiddenEdgesGiveFillWithoutOutline)
{
    // The same small square in each area kind with every edge hidden: filled, and not one outline point.
    std::vector<geo::CCylPolygon::SClipVertex> clipped;
    for (const auto& [lat, lon] : {std::pair{9.7, 19.7}, {10.3, 19.7}, {10.3, 20.3}, {9.7, 20.3}})
        clipped.push_back({lat, lon, false, 0});
    const geo::CCylPolygon coverage = geo::CCylPolygon::FromClippedVertices(clipped, 20);
    ASSERT_FALSE(coverage.AllShown());
    geo::CGeoArea_Parametric parametric;
    parametric.Build({Geo(10.3, 19.7), Geo(10.3, 20.3), Geo(9.7, 20.3), Geo(9.7, 19.7)}, {}, {});
    const geo::CGeoArea_Rhumb rhumb({geo::CGeoArea_Rhumb::CArcPoint(Geo(9.7, 19.7), {}, 0),
                                     geo::CGeoArea_Rhumb::CArcPoint(Geo(10.3, 19.7), {}, 0),
                                     geo::CGeoArea_Rhumb::CArcPoint(Geo(10.3, 20.3), {}, 0),
                                     geo::CGeoArea_Rhumb::CArcPoint(Geo(9.7, 20.3), {}, 0)});
    for (const auto& v : Views(10, 20))
    {
        const std::function<bool(vc::CPixelPolygons&, vc::CPixelPolylines&)> kinds[] = {
            [&](auto& a, auto& o) { return v.view->ProjectCylPolygonWithOutline(a, o, coverage); },
            [&](auto& a, auto& o) { return v.view->ProjectParametricAreaWithOutline(a, o, parametric); },
            [&](auto& a, auto& o) { return v.view->ProjectRhumbPolygonWithOutline(a, o, rhumb); },
        };
        for (std::size_t k = 0; k < std::size(kinds); ++k)
        {
            // Both containers are made anew for each kind, because the outline is appended to and
            // a leftover would hide which call drew it.
            vc::CPixelPolygons areas;
            vc::CPixelPolylines outline;
            EXPECT_TRUE(kinds[k](areas, outline)) << v.name << ", kind " << k;
            // A side of 0.6 degrees is about 330 pixels, so the square fills about 109,000 square
            // pixels; the bound of 90,000 leaves room for the projections to differ.
            EXPECT_GT(RingsArea(areas), 300.0 * 300) << v.name << ", kind " << k;
            EXPECT_TRUE(outline.IsEmpty()) << v.name << ", kind " << k;
        }
    }
}
} // namespace
