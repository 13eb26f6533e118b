/*
 * Exercises CGeoPix_Tan, which maps latitude and longitude to window pixels on a stereographic
 * projection, together with the line and area code it drives. Deg() builds positions as integers
 * of 1e-7 degree and GeoDeg() as doubles; they go through GeoToPixel(), PixelToGeo() or a Project
 * function and are checked against tabulated or hand-derived pixels. The expected figures start
 * from the default object: a 1000 by 1000 window centred on 0, 0 at 1:10000. Tests share no state,
 * but within a test the setters accumulate, so later checks depend on earlier calls.
 */
#include "vc/GeoPixTan.h"
#include "vc/GeoPixState.h"

#include "geo/CylPolygon.h"
#include "geo/GreatCircleLine.h"
#include "vc/ChartLineFixture.h"
#include "vc/PixelAreaBuilder.h"
#include "vc/PixelPolylines.h"

#include "testing/TestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using vc::CGeoPix_Tan;

// The sphere on which one minute of arc is 1852 m: 1852 * 60 * 180 metres are half a great circle,
// and dividing by pi gives about 6366707 m.
constexpr double SphereRadiusMetres = 1852.0 * 60 * 180 / 3.14159265358979323846;

// Rounds to the nearest unit of 1e-7 degree instead of truncating. Longitude 180 becomes
// 1800000000, which still fits an int32; beyond about 214.7 degrees it would not.
geo::SCylPoint Deg(double lat, double lon)
{
    return {static_cast<std::int32_t>(std::lround(lat * 1e7)), static_cast<std::int32_t>(std::lround(lon * 1e7))};
}

pvc::CGeoPoint GeoDeg(double lat, double lon)
{
    pvc::CGeoPoint p;
    p.SetLatLon(lat, lon, 0, pvc::CAngle::Degrees, true);
    return p;
}

// The result of GeoToPixel() is ignored, so this also serves positions on the far hemisphere. 500,
// 500 is the middle of the default window, so it holds while a test leaves the window size alone.
double DistanceFromCentre(const CGeoPix_Tan& t, const geo::SCylPoint& p)
{
    geo::SPixelF px;
    t.GeoToPixel(px, p);
    return std::hypot(px.x - 500.0, px.y - 500.0);
}

// Each row gives a centre, a scale and a position with its expected pixel; the angles are integers
// of 1e-7 degree. A fresh converter per row keeps a failure from depending on the rows before it.
TEST(GeoPixTan, MatchesProjStereographicWithin120Degrees)
{
    std::istringstream file(zvtest::ReadSourceFile("libs/vc/testdata/tangent_expectations.txt").toStdString());
    std::string line;
    int rows = 0;
    while (std::getline(file, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream in(line);
        std::int64_t clat = 0, clon = 0, lat = 0, lon = 0;
        std::int32_t scale = 0;
        double x = 0, y = 0;
        in >> clat >> clon >> scale >> lat >> lon >> x >> y;
        CGeoPix_Tan t;
        t.SetCentre(GeoDeg(clat * 1e-7, clon * 1e-7), geo::NoAnchor);
        t.SetScale(scale, geo::NoAnchor);
        geo::SPixelF px;
        t.GeoToPixel(px, {static_cast<std::int32_t>(lat), static_cast<std::int32_t>(lon)});
        // Float pixels far from the window are only good to their float step.
        EXPECT_NEAR(px.x, x, 1e-3 + std::abs(x) * 1.2e-7) << line;
        // 1.2e-7 is about the relative step of a float, 2 to the power -23, so at y = 1000000 the
        // allowance grows from 0.001 to about 0.12 pixel.
        EXPECT_NEAR(px.y, y, 1e-3 + std::abs(y) * 1.2e-7) << line;
        ++rows;
    }
    // Without a lower bound on the rows, an empty data file would pass with nothing compared.
    EXPECT_GT(rows, 500);
}

// Up to 120 degrees, a position at angle a from the centre lies D * tan(a / 2) pixels away, D
// being GetDiameter(). Beyond that the distance shrinks again, so one pixel can stand for two
// positions and cannot by itself tell which.
TEST(GeoPixTan, DefaultObjectAndTheFold)
{
    CGeoPix_Tan t;
    // 1:10000 with 0.2 mm pixels is 2 m per pixel, so the diameter in pixels is the radius in metres.
    EXPECT_NEAR(t.GetDiameter(), SphereRadiusMetres, 1e-6);
    EXPECT_EQ(t.GetScale(), 10000);
    EXPECT_EQ(t.GetScaleMode(), 0);
    EXPECT_FALSE(t.SetScaleMode(1));
    geo::SPixelF px;
    EXPECT_TRUE(t.GeoToPixel(px, Deg(0, 0)));
    EXPECT_EQ(px, (geo::SPixelF{500, 500}));

    const double d = t.GetDiameter();
    // 90 degrees away: D tan 45.
    EXPECT_NEAR(DistanceFromCentre(t, Deg(0, 90)), d, d * 1e-7);
    EXPECT_NEAR(DistanceFromCentre(t, Deg(-90, 0)), d, d * 1e-7);
    // The antipode folds back onto the centre pixel.
    EXPECT_NEAR(DistanceFromCentre(t, Deg(0, 180)), 0, 1e-3);
    // Continuous at 120 degrees (Z = -0.5), then moving back towards the centre.
    const double at120 = DistanceFromCentre(t, Deg(0, 120));
    EXPECT_NEAR(at120, d * std::tan(60 * 3.14159265358979323846 / 180), d * 1e-7);
    EXPECT_NEAR(DistanceFromCentre(t, Deg(0, 119.9999)), at120, d * 1e-5);
    EXPECT_NEAR(DistanceFromCentre(t, Deg(0, 120.0001)), at120, d * 1e-5);
    EXPECT_LT(DistanceFromCentre(t, Deg(0, 150)), at120);
    EXPECT_LT(DistanceFromCentre(t, Deg(0, 170)), DistanceFromCentre(t, Deg(0, 150)));
}

// The horizon, 90 degrees from the centre, lies D pixels out. One per cent inside it a pixel
// belongs to the near hemisphere, one per cent outside to the far one, where PixelToGeo() returns
// false.
TEST(GeoPixTan, InverseNearAndFarHemisphere)
{
    CGeoPix_Tan t;
    t.SetScale(1000000, geo::NoAnchor);
    const double d = t.GetDiameter();
    bool near = false;
    t.PixelToVector({static_cast<float>(500 + d * 0.99), 500}, near);
    EXPECT_TRUE(near);
    t.PixelToVector({static_cast<float>(500 + d * 1.01), 500}, near);
    EXPECT_FALSE(near);
    geo::SCylPoint p;
    EXPECT_FALSE(t.PixelToGeo(p, {static_cast<float>(500 + d * 1.01), 500}));

    // Round trip of visible pixels at several centres, the poles included.
    for (const auto& [lat, lon] : std::vector<std::pair<double, double>>{{0, 0}, {60, 170}, {90, 0}, {-90, 0}, {-45, -179.99}})
    {
        t.SetCentre(GeoDeg(lat, lon), geo::NoAnchor);
        for (const geo::SPixelF q : {geo::SPixelF{10, 10}, geo::SPixelF{500, 500}, geo::SPixelF{990, 20}, geo::SPixelF{300, 900}})
        {
            ASSERT_TRUE(t.PixelToGeo(p, q)) << lat << " " << lon;
            geo::SPixelF back;
            t.GeoToPixel(back, p);
            EXPECT_NEAR(back.x, q.x, 0.01) << lat << " " << lon;
            EXPECT_NEAR(back.y, q.y, 0.01) << lat << " " << lon;
        }
    }
}

// At 1000 m a pixel, half the window is 500 km or about 4.5 degrees, so a centre at 89.5 has the
// pole inside the view. The covered rectangle then runs up to 90 degrees and takes in all
// longitudes.
TEST(GeoPixTan, ViewAroundThePoleSpansAllLongitudes)
{
    CGeoPix_Tan t;
    t.SetScale(5000000, geo::NoAnchor);
    t.SetCentre(GeoDeg(89.5, 30), geo::NoAnchor);
    const geo::SCylRect r = t.GetCylRect();
    EXPECT_TRUE(r.SpansAllLongitudes());
    EXPECT_EQ(r.north, geo::Lat90);
    EXPECT_LT(r.south, Deg(89.9, 0).lat);
    // The zone of a view spanning all longitudes never reports west or east.
    const auto& zone = t.GetMarginZone();
    EXPECT_EQ(CGeoPix_Tan::SClipVertex(Deg(89.8, -170), zone).zoneCode, 0);
    EXPECT_EQ(CGeoPix_Tan::SClipVertex(Deg(0, 100), zone).zoneCode, 2);

    // A view away from the pole: a small rectangle about the centre, with the cap not used.
    t.SetCentre(GeoDeg(0, 179.99), geo::NoAnchor);
    const geo::SCylRect s = t.GetCylRect();
    EXPECT_TRUE(s.Crosses());
    EXPECT_TRUE(s.Contains(Deg(0, -179.99)));
    EXPECT_TRUE(s.Contains(Deg(0, 179.99)));
}

// The code is a set of bits: 1 north, 2 south, 4 west, 8 east, so 20 north and 20 east give 1 + 8
// = 9. CPixelAreaBuilder::OutCode() uses 4 for right and 8 for left, so the two codes must not be
// mixed.
TEST(GeoPixTan, ZoneCodesWestIsFourEastIsEight)
{
    CGeoPix_Tan t;
    t.SetScale(1000000, geo::NoAnchor);
    const auto& zone = t.GetMarginZone();
    struct Case
    {
        double lat, lon;
        int code;
    } cases[] = {
        {0, 0, 0}, {20, 0, 1}, {-20, 0, 2}, {0, 20, 8}, {0, -20, 4}, {20, 20, 9}, {-20, -20, 6},
        {0, 179, 8}, {0, -179, 4}, {0, 180, 0}, // the antimeridian itself belongs to neither side
    };
    for (const auto& c : cases)
        EXPECT_EQ(CGeoPix_Tan::SClipVertex(Deg(c.lat, c.lon), zone).zoneCode, c.code) << c.lat << " " << c.lon;
}

// A setter returns false both for a value it cannot use and for one that changes nothing, so false
// does not by itself mean an error. Refused calls must leave the converter as it was, which the
// diameter check confirms for scale and pixel size.
TEST(GeoPixTan, SettersRefuseAndAnchor)
{
    CGeoPix_Tan t;
    EXPECT_FALSE(t.SetScale(10000, geo::NoAnchor));
    EXPECT_FALSE(t.SetScale(0, geo::NoAnchor));
    EXPECT_FALSE(t.SetScale(-5, geo::NoAnchor));
    EXPECT_FALSE(t.SetPixelSize(pvc::CDistance(std::numeric_limits<double>::quiet_NaN(), pvc::CDistance::Metres)));
    EXPECT_FALSE(t.SetPixelSize(pvc::CDistance(0.0000009, pvc::CDistance::Metres)));
    EXPECT_FALSE(t.SetPixelSize(pvc::CDistance(0.0002005, pvc::CDistance::Metres)));
    EXPECT_FALSE(t.SetRotation(pvc::CBrg(std::numeric_limits<double>::quiet_NaN(), pvc::CAngle::Degrees), geo::NoAnchor));
    EXPECT_FALSE(t.SetCentre(pvc::CGeoPoint(), geo::NoAnchor));
    EXPECT_FALSE(t.SetCentre(GeoDeg(0, 0), geo::NoAnchor));
    // Points that claim to be valid but hold a NaN or infinite coordinate would leave no position under
    // any pixel.
    constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double Inf = std::numeric_limits<double>::infinity();
    for (const auto& bad : {GeoDeg(45, NaN), GeoDeg(NaN, 10), GeoDeg(Inf, 10), GeoDeg(10, -Inf)})
    {
        EXPECT_FALSE(t.SetCentre(bad, geo::NoAnchor));
        EXPECT_FALSE(t.SetCentre(bad, geo::POINT{3, 4}));
    }
    EXPECT_FALSE(t.ScrollBy({0, 0}));
    EXPECT_FALSE(t.SetWindowSize({1000, 1000}));
    EXPECT_NEAR(t.GetDiameter(), SphereRadiusMetres, 1e-6);

    // Rotation is stored and reaches only the border direction.
    EXPECT_TRUE(t.SetRotation(pvc::CBrg(90, pvc::CAngle::Degrees), geo::NoAnchor));
    geo::SPixelF px;
    t.GeoToPixel(px, Deg(0.001, 0));
    EXPECT_NEAR(px.x, 500, 1e-3);
    EXPECT_LT(px.y, 500);
    EXPECT_NEAR(t.GetBorderDirection().x, 0, 1e-3);
    EXPECT_NEAR(t.GetBorderDirection().y, -10000, 1e-3);

    // Anchored changes keep the anchored position under the anchor.
    struct Step
    {
        const char* what;
        double lat, lon;
    } steps[] = {{"scale", 50, 10}, {"rotation", 89.9, 0}, {"centre", -70, 179.9}};
    for (const auto& s : steps)
    {
        CGeoPix_Tan u;
        u.SetScale(200000, geo::NoAnchor);
        u.SetCentre(GeoDeg(s.lat, s.lon), geo::NoAnchor);
        // From 1:200000 to 1:80000 everything grows 2.5 times, so a position 350 pixels left of
        // the middle would move to 875 pixels left if SetScale() ignored the anchor.
        const geo::POINT anchor{150, 820};
        geo::SCylPoint before;
        u.PixelToGeo(before, {150, 820});
        if (std::string(s.what) == "scale")
            EXPECT_TRUE(u.SetScale(80000, anchor));
        else if (std::string(s.what) == "rotation")
            EXPECT_TRUE(u.SetRotation(pvc::CBrg(45, pvc::CAngle::Degrees), anchor));
        else
        {
            // For the centre the anchor works differently: the position passed in, not the one
            // found there before, must end up under pixel 150, 820. Longitude 179.9 + 0.2 also
            // takes the value past 180, as 1801000000 units.
            before = Deg(s.lat + 0.3, s.lon + 0.2);
            EXPECT_TRUE(u.SetCentre(geo::ToGeoPoint(before), anchor));
        }
        geo::SPixelF after;
        u.GeoToPixel(after, before);
        EXPECT_NEAR(after.x, 150, 1.0) << s.what;
        EXPECT_NEAR(after.y, 820, 1.0) << s.what;
    }
}

// One converter is scrolled, copied and rescaled in turn, so the order of the blocks matters: the
// corner check near the end runs at 1:5000 around the scrolled centre.
TEST(GeoPixTan, ScrollCloneCornersAndRegions)
{
    CGeoPix_Tan t;
    t.SetScale(100000, geo::NoAnchor);
    t.SetCentre(GeoDeg(45, 170), geo::NoAnchor);
    geo::SCylPoint right;
    // The position at pixel 600 must stand at 500 after scrolling by 100, so a positive x moves
    // the view to the right, not the map.
    t.PixelToGeo(right, {600, 500});
    EXPECT_TRUE(t.ScrollBy({100, 0}));
    geo::SPixelF px;
    t.GeoToPixel(px, right);
    EXPECT_NEAR(px.x, 500, 0.05);
    EXPECT_NEAR(px.y, 500, 0.05);

    std::unique_ptr<geo::CGeoPix> copy(t.Clone());
    geo::SPixelF pc;
    copy->GeoToPixel(pc, Deg(45.1, 170.1));
    t.GeoToPixel(px, Deg(45.1, 170.1));
    EXPECT_EQ(pc, px);
    t.SetScale(5000, geo::NoAnchor);
    copy->GeoToPixel(pc, Deg(45.1, 170.1));
    // The comma expression recomputes px with the new scale before the comparison; pc, from the
    // copy, must still show the old one.
    EXPECT_NE(pc, (t.GeoToPixel(px, Deg(45.1, 170.1)), px));

    // Corners: reported even beyond the horizon, and they convert back to the corner pixels.
    CGeoPix_Tan wide;
    // 40000 m a pixel make D about 318 pixels, while the corners lie about 707 pixels from the
    // middle, so they are beyond the horizon.
    wide.SetScale(200000000, geo::NoAnchor);
    const auto corners = wide.GetCornerPositions();
    EXPECT_EQ(corners.valid, 1);
    bool near = true;
    wide.PixelToVector({0, 0}, near);
    EXPECT_FALSE(near);
    const auto pixels = t.CornerPositionsToPixels(t.GetCornerPositions());
    ASSERT_EQ(pixels.size(), 4u);
    const geo::POINT expected[4] = {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(pixels[i].x, expected[i].x, 1);
        EXPECT_NEAR(pixels[i].y, expected[i].y, 1);
    }
    EXPECT_TRUE(t.CornerPositionsToPixels({}).empty());

    geo::CRgn region;
    t.CreateClipRegion(region, {900, 900, 1100, 1100});
    EXPECT_EQ(region.GetArea(), 100 * 100);
}

// Mode 0 answers even for a rectangle far out of view, mode 1 refuses that one, and mode 2 is
// refused even for a rectangle in view. An output rectangle that is not used comes back as four
// times -1.
TEST(GeoPixTan, CylRectToPixelRectsModes)
{
    CGeoPix_Tan t;
    t.SetScale(1000000, geo::NoAnchor);
    geo::SCylRect r;
    r.SetFromDegrees(0.5, -0.5, 0.5, -0.5, pvc::CAngle::Degrees);
    geo::RECT a, b;
    EXPECT_TRUE(t.CylRectToPixelRects(a, b, r, 0));
    EXPECT_EQ(b, (geo::RECT{-1, -1, -1, -1}));
    EXPECT_NEAR(a.left + a.right, 1001, 2);
    EXPECT_GT(a.right - a.left, 100);
    EXPECT_TRUE(t.CylRectToPixelRects(a, b, r, 1));
    EXPECT_FALSE(t.CylRectToPixelRects(a, b, r, 2));
    EXPECT_EQ(a, (geo::RECT{-1, -1, -1, -1}));
    geo::SCylRect far;
    far.SetFromDegrees(50, 40, 100, 90, pvc::CAngle::Degrees);
    EXPECT_FALSE(t.CylRectToPixelRects(a, b, far, 1));
    EXPECT_TRUE(t.CylRectToPixelRects(a, b, far, 0));
}

using CTestLine = vctest::CListChartLine;

TEST(GeoPixTan, ChartLines)
{
    CGeoPix_Tan t;
    t.SetScale(20000000, geo::NoAnchor);
    t.SetCentre(GeoDeg(60, 0), geo::NoAnchor);
    vc::CPixelPolylines out;
    struct Case
    {
        const char* what;
        std::vector<geo::SCylPoint> points;
        bool drawn;
    } cases[] = {
        {"north of the zone (the zone reaches the pole here, so south of it)", {Deg(-10, -20), Deg(-10, 20)}, false},
        {"both ends behind, middle would be visible", {Deg(-60, -100), Deg(-60, 100)}, false},
        {"one vertex", {Deg(60, 0)}, false},
        {"along a parallel through the view", {Deg(60, -20), Deg(60, 20)}, true},
    };
    for (const auto& c : cases)
    {
        CTestLine line(c.points);
        EXPECT_EQ(t.ProjectChartLine(out, line), c.drawn) << c.what;
        EXPECT_EQ(out.IsEmpty(), !c.drawn) << c.what;
    }
    // The parallel is a curve on this projection: subdivided, every point on the parallel, and each
    // chord's middle within a pixel of the parallel.
    CTestLine parallel({Deg(60, -20), Deg(60, 20)});
    ASSERT_TRUE(t.ProjectChartLine(out, parallel));
    ASSERT_EQ(out.counts.size(), 1u);
    EXPECT_GT(out.points.size(), 8u);
    // 4000 m a pixel over 1852 m a minute and 60 minutes a degree is 0.036 degree, the yardstick
    // for both tolerances below: a hundredth of a pixel for vertices, one pixel for the middles of
    // chords.
    const double degreesPerPixel = 20000000 * 0.0002 / 1852 / 60;
    for (std::size_t i = 0; i < out.points.size(); ++i)
    {
        geo::SCylPoint p;
        t.PixelToGeo(p, out.points[i]);
        EXPECT_NEAR(p.lat * 1e-7, 60, degreesPerPixel * 0.01);
        if (i == 0)
            continue;
        const geo::SPixelF a = out.points[i - 1];
        const geo::SPixelF b = out.points[i];
        t.PixelToGeo(p, {(a.x + b.x) / 2, (a.y + b.y) / 2});
        EXPECT_NEAR(p.lat * 1e-7, 60, degreesPerPixel * 1.0);
    }
}

// Compares the polyline with points computed independently of it: the great circle is halved seven
// times into 128 pieces, and each point for which GeoToPixel() returns true must lie within two
// pixels of the polyline.
TEST(GeoPixTan, GreatCirclesWithinTwoPixelsAndNothingBehind)
{
    CGeoPix_Tan t;
    t.SetScale(30000000, geo::NoAnchor);
    t.SetCentre(GeoDeg(90, 0), geo::NoAnchor);
    // From Europe over the pole to the Pacific, and on to the far side.
    const geo::CGeoLine_GreatCircle line(GeoDeg(50, 0), GeoDeg(20, 170));
    vc::CPixelPolylines out;
    ASSERT_TRUE(t.ProjectGeoLine(out, line));
    std::vector<pvc::CGeoPoint> points{line.GetStart(), line.GetEnd()};
    for (int level = 0; level < 7; ++level)
    {
        // Each level puts a midpoint after every point but the last, so n points become 2n - 1:
        // from 2 to 129 after seven levels.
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
    for (const auto& p : points)
    {
        geo::SPixelF px;
        if (!t.GeoToPixel(px, geo::ToCylPoint(p)))
            continue;
        double best = 1e300;
        for (std::size_t i = 1; i < out.points.size(); ++i)
        {
            const auto a = out.points[i - 1], b = out.points[i];
            const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
            // Projects the point onto the chord and clamps to its ends; a chord of zero length
            // would divide by zero, so its start is used.
            const double u = len2 > 0 ? std::clamp(((px.x - a.x) * dx + (px.y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
            best = std::min(best, std::hypot(a.x + u * dx - px.x, a.y + u * dy - px.y));
        }
        EXPECT_LT(best, 2.0);
        ++checked;
    }
    // Points are skipped above, so this keeps the test from passing with hardly any compared.
    EXPECT_GT(checked, 20);
    // Wholly on the far hemisphere and outside the window: nothing.
    const geo::CGeoLine_GreatCircle behind(GeoDeg(-50, 0), GeoDeg(-40, 90));
    EXPECT_FALSE(t.ProjectGeoLine(out, behind));
    EXPECT_FALSE(t.ProjectGeoLine(out, geo::CGeoLine_GreatCircle(pvc::CGeoPoint(), GeoDeg(0, 1))));
}

TEST(GeoPixTan, SubdivisionEndsAtExtremeZoom)
{
    // One 1e-7 degree unit is thousands of pixels here, so the midpoint of neighbouring positions always
    // lies far from the chord; the subdivision must stop when the midpoint is an end.
    CGeoPix_Tan t;
    ASSERT_TRUE(t.SetPixelSize(pvc::CDistance(0.000001, pvc::CDistance::Metres)));
    ASSERT_TRUE(t.SetScale(1, geo::NoAnchor));
    t.SetCentre(GeoDeg(45, 45), geo::NoAnchor);
    const geo::SCylPoint c = geo::ToCylPoint(t.GetCentre());
    // A few units are enough here: six units of longitude span tens of thousands of pixels. The
    // last two points differ by a single unit, so no position lies between them.
    CTestLine line({{c.lat - 3, c.lon - 6}, {c.lat + 3, c.lon + 6}, {c.lat + 3, c.lon + 7}});
    vc::CPixelPolylines out;
    EXPECT_TRUE(t.ProjectChartLine(out, line));
    for (const auto& p : out.points)
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}

// Sums the absolute shoelace area of each ring, with counts telling where one ring ends and the
// next begins in points. Each ring counts as positive, so direction does not matter, and a hole
// would be added, not subtracted.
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

// Corners run south-west, north-west, north-east, south-east, clockwise with north up; the first
// corner is not repeated.
geo::CCylPolygon Square(double south, double west, double north, double east)
{
    return geo::CCylPolygon({GeoDeg(south, west), GeoDeg(north, west), GeoDeg(north, east), GeoDeg(south, east)});
}

using vctest::CListChartArea;

// A coverage polygon is cut to the margin zone, not the window, so one around the whole view
// yields the margin rectangle. Each call replaces areas, while the outline is added to.
TEST(GeoPixTan, CoveragePolygons)
{
    CGeoPix_Tan t;
    t.SetScale(1000000, geo::NoAnchor); // 200 m a pixel: the window is about 1.8 degrees across
    vc::CPixelPolygons areas;
    vc::CPixelPolylines outline;

    // Wholly inside: a square degree is about (60 * 1852 / 200)^2 pixels near the centre.
    ASSERT_TRUE(t.ProjectCylPolygon(areas, Square(-0.5, -0.5, 0.5, 0.5)));
    // 111120 m a degree over 200 m a pixel gives 555.6 pixels; one per cent leaves room for the
    // projection's scale growing away from the centre.
    const double side = 60 * 1852 / 200.0;
    EXPECT_NEAR(RingsArea(areas), side * side, side * side * 0.01);

    // Enclosing the window with no edge in view: the margin rectangle is filled.
    ASSERT_TRUE(t.ProjectCylPolygon(areas, Square(-5, -5, 5, 5)));
    ASSERT_EQ(areas.counts.size(), 1u);
    const geo::RECT z = t.GetMarginZone().pixels;
    EXPECT_DOUBLE_EQ(RingsArea(areas), static_cast<double>(z.right - z.left) * (z.bottom - z.top));

    // Half in view: half the margin rectangle, give or take the boundary pixels.
    ASSERT_TRUE(t.ProjectCylPolygon(areas, Square(-5, 0, 5, 5)));
    EXPECT_NEAR(RingsArea(areas), static_cast<double>(z.right - z.left) * (z.bottom - z.top) / 2, 2 * (z.bottom - z.top));

    // Out of view: nothing.
    EXPECT_FALSE(t.ProjectCylPolygon(areas, Square(10, 10, 11, 11)));
    EXPECT_TRUE(areas.IsEmpty());

    // The outline forms append to the outline they are given.
    outline.Clear();
    ASSERT_TRUE(t.ProjectCylPolygonWithOutline(areas, outline, Square(-0.5, -0.5, 0.5, 0.5)));
    const std::size_t once = outline.points.size();
    EXPECT_GE(once, 5u);
    EXPECT_NEAR(RingsArea(areas), side * side, side * side * 0.01);
    ASSERT_TRUE(t.ProjectCylPolygonWithOutline(areas, outline, Square(-0.5, -0.5, 0.5, 0.5)));
    // The second ring starts where the first closed, so the polylines join it: one point shared.
    EXPECT_EQ(outline.points.size(), 2 * once - 1);
    EXPECT_FALSE(t.ProjectCylPolygonWithOutline(areas, outline, geo::CCylPolygon{}));
}

TEST(GeoPixTan, EdgesAreNeverCutFinerThanAPixel)
{
    // Scale 1 asks for pieces of 10 m, but with pixels of 10^30 m the globe is a dot: a polygon around a
    // hemisphere stays a handful of points instead of a million a side.
    CGeoPix_Tan t;
    ASSERT_TRUE(t.SetScale(1, geo::NoAnchor));
    ASSERT_TRUE(t.SetPixelSize(pvc::CDistance(1e30, pvc::CDistance::Metres)));
    vc::CPixelPolygons areas;
    vc::CPixelPolylines outline;
    t.ProjectCylPolygon(areas, Square(-80, -170, 80, 170));
    EXPECT_LT(areas.points.size(), 100u);
    t.ProjectCylPolygonWithOutline(areas, outline, Square(-80, -170, 80, 170));
    EXPECT_LT(outline.points.size(), 100u);
    // At an ordinary pixel the scale's own tolerance holds.
    EXPECT_DOUBLE_EQ(vc::EdgeTolerance(50000, 0.00025), 5.0);
    EXPECT_DOUBLE_EQ(vc::EdgeTolerance(1, 1e30), 1e25);
}

// Chart areas fill the window zone rather than the margin zone. With no edge in view the clipped
// outline cannot say whether the window is inside, so the covers flag must be set and the
// crossings must agree; the same ring without the flag draws nothing.
TEST(GeoPixTan, ChartAreasCountCrossings)
{
    CGeoPix_Tan t;
    t.SetScale(1000000, geo::NoAnchor);
    t.SetCentre(GeoDeg(60, 20), geo::NoAnchor);
    vc::CPixelPolygons areas;
    vc::CPixelPolylines border;
    const geo::RECT w = t.GetWindowZone().pixels;
    const double whole = static_cast<double>(w.right - w.left) * (w.bottom - w.top);
    struct Case
    {
        const char* what;
        std::vector<geo::SCylPoint> ring;
        bool covers;
        double area;
    } cases[] = {
        {"encloses the window, no edge in view", {Deg(50, 10), Deg(70, 10), Deg(70, 30), Deg(50, 30)}, true, whole},
        {"same ring without the covers flag", {Deg(50, 10), Deg(70, 10), Deg(70, 30), Deg(50, 30)}, false, 0},
        {"around the pole, not reaching the window", {Deg(80, 0), Deg(80, 90), Deg(80, 180), Deg(80, -90)}, true, 0},
    };
    for (const auto& c : cases)
    {
        CListChartArea area(c.ring, c.covers);
        EXPECT_EQ(t.ProjectChartArea(areas, area), c.area > 0) << c.what;
        EXPECT_DOUBLE_EQ(RingsArea(areas), c.area) << c.what;
    }
    CListChartArea inside({Deg(59.9, 19.9), Deg(60.1, 19.9), Deg(60.1, 20.1), Deg(59.9, 20.1)}, false);
    // A segment put in first shows that this call empties the border it is given, unlike the
    // coverage form, which appends. A ring wholly in view has no run along the clip border, so
    // nothing replaces it.
    border.AddSegment({0, 0}, {1, 1});
    ASSERT_TRUE(t.ProjectChartAreaWithOutline(areas, border, inside));
    EXPECT_TRUE(border.IsEmpty());
}

// A ring that winds round a pole holds a window near that pole, its boundary nowhere in view. Chart areas
// give the bare ring; coverage polygons are latitude-longitude polygons, so theirs closes along the pole.
TEST(GeoPixTan, RingsRoundAPoleHoldAWindowNearIt)
{
    // At 2000 m a pixel the window reaches about 9 degrees from its centre to a side, so no ring
    // comes into view. The last case has its ring round the opposite pole, which must not count as
    // holding the window.
    struct Case
    {
        double centreLat;
        double ringLat;
        bool holds;
    } cases[] = {
        {90, 65, true}, {85, 65, true}, {-90, -65, true}, {-80, -65, true},
        {45, 80, false}, {-45, -80, false}, {85, -65, false},
    };
    vc::CPixelPolygons areas;
    for (const auto& c : cases)
    {
        CGeoPix_Tan t;
        t.SetScale(10000000, geo::NoAnchor);
        t.SetCentre(GeoDeg(c.centreLat, 30), geo::NoAnchor);
        std::vector<geo::SCylPoint> ring;
        std::vector<pvc::CGeoPoint> positions;
        for (int lon = -180; lon < 180; lon += 10)
        {
            ring.push_back(Deg(c.ringLat, lon));
            positions.push_back(GeoDeg(c.ringLat, lon));
        }
        // The coverage ring goes on to 180, along the antimeridian to the pole and back at -180,
        // so that in latitude and longitude it is a closed area over the cap.
        positions.push_back(GeoDeg(c.ringLat, 180));
        positions.push_back(GeoDeg(c.ringLat > 0 ? 90 : -90, 180));
        positions.push_back(GeoDeg(c.ringLat > 0 ? 90 : -90, -180));
        CListChartArea chart(ring, true);
        const geo::RECT w = t.GetWindowZone().pixels;
        EXPECT_DOUBLE_EQ((t.ProjectChartArea(areas, chart), RingsArea(areas)),
                         c.holds ? static_cast<double>(w.right - w.left) * (w.bottom - w.top) : 0)
            << "chart area, centre " << c.centreLat << ", ring " << c.ringLat;
        const geo::RECT z = t.GetMarginZone().pixels;
        EXPECT_DOUBLE_EQ((t.ProjectCylPolygon(areas, geo::CCylPolygon(positions)), RingsArea(areas)),
                         c.holds ? static_cast<double>(z.right - z.left) * (z.bottom - z.top) : 0)
            << "coverage polygon, centre " << c.centreLat << ", ring " << c.ringLat;
    }
}

// The middle of 170 and -170 is 180, not 0: the shorter way round decides, in either order.
TEST(GeoPixTan, MidPositionAcross180)
{
    EXPECT_EQ(vc::MidPosition(Deg(10, 170), Deg(20, -170)), Deg(15, 180));
    EXPECT_EQ(vc::MidPosition(Deg(10, -170), Deg(20, 170)), Deg(15, 180));
    EXPECT_EQ(vc::MidPosition(Deg(0, 10), Deg(0, 20)), Deg(0, 15));
    // Half a unit cannot be stored, so the middle of neighbours falls back on one end, which is
    // the sign for a subdivision to stop.
    EXPECT_EQ(vc::MidPosition({0, 0}, {1, 1}), (geo::SCylPoint{0, 0}));
}
} // namespace
