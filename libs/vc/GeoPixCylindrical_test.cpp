/*
 * Checks the cylindrical views, plain and Mercator, against closed formulas, against a table of
 * PROJ's pixels and against themselves by converting there and back. Small helpers build
 * positions, bearings and expected pixel sizes; a test then sets up a view, changes it through its
 * setters and compares the pixels or positions that come out. The later tests sweep extreme view
 * states, require the span conversions to match the single calls, and check the guard and clamping
 * functions that work on a view's state. No state is shared between tests, and fixed seeds keep
 * the random positions repeatable.
 */
#include "geo/CylPolygon.h"
#include "vc/GeoPixCylindrical.h"
#include "vc/GeoPixState.h"
#include "vc/PixelAreaBuilder.h"
#include "vc/PixelPolylines.h"

#include "testing/TestData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <span>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using geo::NoAnchor;
using geo::SCylPoint;
using geo::SPixelF;
using vc::CGeoPix_Cyl;
using vc::CGeoPix_MercatorWGS84;

// Radians in one degree, for the cosines of expected scale factors.
constexpr double Deg = 0.017453292519943295;

pvc::CGeoPoint Geo(double lat, double lon)
{
    pvc::CGeoPoint p;
    p.SetLatLon(lat, lon, pvc::CGeoPoint::Geodetic, pvc::CAngle::Degrees, false);
    return p;
}

pvc::CBrg Brg(double degrees)
{
    return pvc::CBrg(degrees, pvc::CAngle::Degrees);
}

// Fixed-point position in units of 1e-7 degree: Cyl(50, 10) is {500000000, 100000000}.
SCylPoint Cyl(double lat, double lon)
{
    return {geo::LatitudeToCyl(lat, 0), geo::LongitudeToCyl(lon, 0)};
}

// Pixel size times scale is the ground a pixel covers in metres; 1852 m make a minute of latitude
// and 60 minutes a degree. With the default 0.0002 m at 1:10000 a pixel covers 2 m, about 1.8e-5
// degree, so a degree is 55560 pixels. The longitude scale factor is not included: callers apply
// it themselves.
double DegreesPerPixel(const geo::CGeoPix& p)
{
    return pvc::Metres(p.GetPixelSize()) / 1852 * p.GetScale() / 60;
}

// Reference for the Mercator ordinate, taken from the geographic point class instead of the
// projection policy that is being checked.
double Isometric(double lat)
{
    return Geo(lat, 0).GetLatitude(pvc::CGeoPoint::Isometric, pvc::CAngle::Degrees);
}

TEST(GeoPixCylindrical, NewObjectIsCompleteWithTheDefaults)
{
    // An empty rectangle as limits stands for the whole world, which the next line checks.
    const CGeoPix_Cyl p{geo::SCylRect{}};
    EXPECT_EQ(p.GetLimits(), geo::SCylRect::World());
    EXPECT_EQ(p.GetScaleMode(), 2);
    EXPECT_EQ(p.GetScale(), 10000);
    EXPECT_EQ(p.GetMargin(), 20);
    EXPECT_DOUBLE_EQ(pvc::Metres(p.GetPixelSize()), 0.0002);
    EXPECT_EQ(geo::ToCylPoint(p.GetCentre()), (SCylPoint{0, 0}));
    EXPECT_EQ(p.GetWindowSize(), (geo::SIZE{1000, 1000}));
    EXPECT_EQ(p.GetClientRect(), (geo::RECT{0, 0, 1000, 1000}));
    EXPECT_FALSE(p.IsReserved());
    EXPECT_FALSE(CGeoPix_MercatorWGS84{}.IsReserved());
    SPixelF px;
    EXPECT_TRUE(p.GeoToPixel(px, {0, 0}));
    // The view starts centred on 0, 0, so that position falls on the middle of the 1000 by 1000
    // window without any setter having been called.
    EXPECT_EQ(px, (SPixelF{500, 500}));
}

TEST(GeoPixCylindrical, ScaleFactorFollowsTheModes)
{
    using T = vc::CGeoPix_Cylindrical<vc::CGeoPix_Cylindrical_ProjectionPolicyCyl>;
    struct SCase
    {
        // lat is the centre's latitude and half the latitude half extent of the view, both in
        // degrees.
        int mode;
        double lat, half;
        std::uint32_t scale;
        double expected;
    };
    // Mode 2 uses the cosine of the latitude up to 1:1000000 and 1 from 1:25000000 on, and is
    // linear in between: 1:13000000 is halfway, so at 60 degrees 0.5 + 0.5 * 12 / 24 = 0.75. Mode
    // 0 takes the cosine of the middle of the latitude span whatever the scale: 89 plus and minus
    // 5 is cut at 89.9, giving (89.9 + 84) / 2 = 86.95. Modes 1 and 7 give 1.
    for (const SCase c :
         {SCase{2, 60, 0, 500000, 0.5}, SCase{2, 60, 0, 1000000, 0.5}, SCase{2, 60, 0, 13000000, 0.75},
          SCase{2, 60, 0, 24999999, 1 - 0.5 / 24000000}, SCase{2, 60, 0, 25000000, 1},
          SCase{2, 60, 0, 25000001, 1}, SCase{2, 60, 0, 90000000, 1}, SCase{1, 60, 0, 500000, 1},
          SCase{7, 60, 0, 500000, 1}, SCase{0, 89, 5, 500000, std::cos(86.95 * Deg)},
          SCase{0, 60, 0, 90000000, 0.5}})
        EXPECT_NEAR(T::ScaleFactor(c.mode, c.lat, c.half, c.scale), c.expected, 1e-12)
            << c.mode << " " << c.lat << " " << c.scale;
}

TEST(GeoPixCylindrical, OneDegreeNorthAndEastOfTheCentre)
{
    CGeoPix_Cyl p;
    ASSERT_TRUE(p.SetCentre(Geo(50, 10), NoAnchor));
    // A degree north is 1 / d pixels and a degree east f / d, because the plain projection shrinks
    // longitudes only. The pixels are floats, and at some 55000 pixels from the origin
    // neighbouring floats lie 0.004 apart, hence the coarser tolerance along the axis of movement.
    const double d = DegreesPerPixel(p);
    const double f = p.GetLongitudeScaleFactor();
    SPixelF px;
    p.GeoToPixel(px, Cyl(51, 10));
    EXPECT_NEAR(px.x, 500, 1e-3);
    EXPECT_NEAR(px.y, 500 - 1 / d, 1e-2);
    p.GeoToPixel(px, Cyl(50, 11));
    EXPECT_NEAR(px.x, 500 + f / d, 1e-2);
    EXPECT_NEAR(px.y, 500, 1e-3);

    // Rotation 90: east is up, so north lies to the left.
    ASSERT_TRUE(p.SetRotation(Brg(90), NoAnchor));
    // 0.01 degree is about 556 pixels, which puts the position left of the window at the height of
    // the centre.
    p.GeoToPixel(px, Cyl(50.01, 10));
    EXPECT_LT(px.x, 499);
    EXPECT_NEAR(px.y, 500, 1e-2);
}

TEST(GeoPixCylindrical, MercatorSixtyNorthUsesTheIsometricLatitude)
{
    CGeoPix_MercatorWGS84 p;
    ASSERT_TRUE(p.SetScale(1000000, NoAnchor));
    // The centre stays on the equator, whose ordinate is 0, so the whole isometric latitude of 60
    // degrees shows up as the vertical offset. Both axes must carry the same factor, or the
    // projection would no longer keep angles.
    const double d = DegreesPerPixel(p);
    const double f = p.GetLatitudeScaleFactor();
    EXPECT_DOUBLE_EQ(f, p.GetLongitudeScaleFactor());
    SPixelF px;
    p.GeoToPixel(px, Cyl(60, 0));
    EXPECT_NEAR(px.x, 500, 1e-3);
    EXPECT_NEAR(px.y, 500 - Isometric(60) * f / d, 0.05);
    p.GeoToPixel(px, Cyl(0, 1));
    EXPECT_NEAR(px.x, 500 + f / d, 1e-3);
    EXPECT_TRUE(p.IsIsotropic());
}

// The table of tools/make_projection_expectations.py: PROJ's pixels of 13 positions under 160 view states.
TEST(GeoPixCylindrical, PixelsMatchProj)
{
    std::istringstream file(zvtest::ReadSourceFile("libs/vc/testdata/projection_expectations.txt").toStdString());
    std::string proj;
    int rows = 0;
    double worstNear = 0;
    // A row is the projection's name followed by eight numbers. Reading stops at the end or at the
    // first name that cannot be read, so a short table ends the loop quietly; the row count after
    // the loop catches that.
    while (file >> proj)
    {
        double clat = 0, clon = 0, rot = 0, x = 0, y = 0;
        std::int32_t scale = 0;
        SCylPoint pos;
        file >> clat >> clon >> rot >> scale >> pos.lat >> pos.lon >> x >> y;
        SCOPED_TRACE(testing::Message() << proj << " centre " << clat << " " << clon << " rot " << rot << " 1:"
                                        << scale << " at " << pos.lat << " " << pos.lon);
        std::unique_ptr<geo::CGeoPix> p;
        if (proj == "cyl")
            p = std::make_unique<CGeoPix_Cyl>();
        else
            p = std::make_unique<CGeoPix_MercatorWGS84>();
        // The setters' answers are not asserted, because a setter returns false when a row asks
        // for what the view already has. The centre is compared afterwards instead, which also
        // shows that the limits did not move it.
        p->SetScale(scale, NoAnchor);
        p->SetRotation(Brg(rot), NoAnchor);
        p->SetCentre(Geo(clat, clon), NoAnchor);
        ASSERT_EQ(geo::ToCylPoint(p->GetCentre()), Cyl(clat, clon));
        SPixelF px;
        p->GeoToPixel(px, pos);
        // 1e-3 pixel, plus one float step of the value: pixels are floats, and far ones are coarse.
        const double tolX = 1e-3 + std::abs(x) * 1.2e-7;
        // For y = 100000 this allows 0.001 + 0.012 = 0.013 pixel.
        const double tolY = 1e-3 + std::abs(y) * 1.2e-7;
        EXPECT_NEAR(px.x, x, tolX);
        EXPECT_NEAR(px.y, y, tolY);
        if (std::abs(x) < 10000 && std::abs(y) < 10000)
            worstNear = std::max({worstNear, std::abs(px.x - x), std::abs(px.y - y)});

        // The casts below rely on the type chosen above from the same name, so a new projection in
        // the table needs a branch in both places.
        geo::POINT fixed;
        double lonFactor = 1;
        if (proj == "cyl")
        {
            fixed = static_cast<CGeoPix_Cyl&>(*p).CylToPixel(pos);
            lonFactor = static_cast<CGeoPix_Cyl&>(*p).GetLongitudeScaleFactor();
        }
        else
        {
            fixed = static_cast<CGeoPix_MercatorWGS84&>(*p).CylToPixel(pos);
            lonFactor = static_cast<CGeoPix_MercatorWGS84&>(*p).GetLongitudeScaleFactor();
        }
        // The fixed-point and the float route round separately, so a value close to half a pixel
        // may end up on either side.
        EXPECT_LE(std::abs(fixed.x - std::round(px.x)), 1);
        EXPECT_LE(std::abs(fixed.y - std::round(px.y)), 1);

        // Back from pixels near the window: within one unit, plus the ground that half a float step of
        // the pixel covers (a float pixel 4000 from the origin resolves 2.4e-4 pixel).
        if (std::abs(x) < 4000 && std::abs(y) < 4000)
        {
            SCylPoint back;
            p->PixelToGeo(back, {static_cast<float>(x), static_cast<float>(y)});
            // Dividing by the longitude factor gives the larger of the two errors, since a pixel
            // spans more longitude than latitude wherever the factor is below 1. At 1:10000 with
            // factor 1 a pixel is 180 units, and the slack near the window is 1 + 1000 * 6e-8 *
            // 180 * 2, about 1.02 units.
            const double unitsPerPixel = DegreesPerPixel(*p) / lonFactor * 1e7;
            const double slack = 1 + std::max({std::abs(x), std::abs(y), 1000.0}) * 6e-8 * unitsPerPixel * 2;
            EXPECT_NEAR(back.lat, pos.lat, slack);
            EXPECT_NEAR(static_cast<double>(back.lon), static_cast<double>(pos.lon), slack);
        }
        ++rows;
    }
    EXPECT_EQ(rows, 2080);
    // Within 10000 pixels of the origin a float resolves 1e-3 pixel, so the bare tolerance holds there.
    EXPECT_LT(worstNear, 1e-3);
    RecordProperty("worst_near_pixels", std::to_string(worstNear));
}
} // namespace

namespace
{
// A setter answers whether it changed the view. The refused calls come first and the state is read
// back after them, so a setter that returned false but had already stored its value would be
// noticed.
TEST(GeoPixCylindrical, SettersRefuseWhatChangesNothingOrCannotBeUsed)
{
    CGeoPix_Cyl p;
    EXPECT_FALSE(p.SetScale(10000, NoAnchor));
    EXPECT_FALSE(p.SetRotation(Brg(0), NoAnchor));
    EXPECT_FALSE(p.SetCentre(pvc::CGeoPoint{}, NoAnchor));
    // Less than half a pixel (1 m at 1:10000) from the centre.
    EXPECT_FALSE(p.SetCentre(Geo(0.000004, 0), NoAnchor));
    // 0.9 micrometre is refused as too small, and the next value as too close to the current one:
    // it differs by half a micrometre, while the 2 micrometres further down are accepted.
    EXPECT_FALSE(p.SetPixelSize(pvc::CDistance(0.0000009, pvc::CDistance::Metres)));
    EXPECT_FALSE(p.SetPixelSize(pvc::CDistance(0.0002005, pvc::CDistance::Metres)));
    // With nothing to move or to change, the next three calls must answer false as well, each
    // being given the state of a new view.
    EXPECT_FALSE(p.ScrollBy({0, 0}));
    EXPECT_FALSE(p.SetWindowSize({1000, 1000}));
    EXPECT_FALSE(p.SetScaleMode(2));
    // Values that would make the coefficients infinite or NaN.
    EXPECT_FALSE(p.SetScale(0, NoAnchor));
    EXPECT_FALSE(p.SetScale(-5000, NoAnchor));
    EXPECT_FALSE(p.SetRotation(Brg(std::nan("")), NoAnchor));
    EXPECT_FALSE(p.SetPixelSize(pvc::CDistance(std::nan(""), pvc::CDistance::Metres)));
    EXPECT_FALSE(p.SetPixelSize(pvc::CDistance(INFINITY, pvc::CDistance::Metres)));
    EXPECT_EQ(p.GetScale(), 10000);
    EXPECT_DOUBLE_EQ(pvc::Metres(p.GetPixelSize()), 0.0002);
    EXPECT_DOUBLE_EQ(p.GetRotation().GetValue(pvc::CAngle::Degrees), 0);

    EXPECT_TRUE(p.SetPixelSize(pvc::CDistance(0.000202, pvc::CDistance::Metres)));
    EXPECT_TRUE(p.ScrollBy({10, 0}));
    EXPECT_TRUE(p.SetScaleMode(0));
    EXPECT_TRUE(p.SetWindowSize({801, 601}));
    EXPECT_EQ(p.GetClientRect(), (geo::RECT{0, 0, 801, 601}));
    SPixelF px;
    p.GeoToPixel(px, geo::ToCylPoint(p.GetCentre()));
    // The middle of an odd size is rounded up: (801 + 1) / 2 = 401 and (601 + 1) / 2 = 301.
    EXPECT_EQ(px, (SPixelF{401, 301}));
}

// The last argument selects what the answer means. Kind 0 accepts a position far outside the
// window and still fills in its pixel, kind 1 refuses that position but accepts one near the
// centre, kind 2 accepts the far one, and the unknown kind 7 refuses it.
TEST(GeoPixCylindrical, GeoPointToPixelAnswersByKind)
{
    CGeoPix_Cyl p;
    const pvc::CGeoPoint far = Geo(-40, 170);
    SPixelF px;
    EXPECT_TRUE(p.GeoPointToPixel(px, far, 0));
    EXPECT_GT(std::abs(px.x - 500), 1e5);
    EXPECT_FALSE(p.GeoPointToPixel(px, far, 1));
    EXPECT_TRUE(p.GeoPointToPixel(px, far, 2));
    EXPECT_FALSE(p.GeoPointToPixel(px, far, 7));
    EXPECT_TRUE(p.GeoPointToPixel(px, Geo(0.001, 0.001), 1));
}

// A rectangle that misses the window gives different results in the two functions:
// CreateClipRegion leaves an attached, empty region, CreateDeviceClipRegion an unattached one.
// Callers must tell these apart, since an unattached region is not the same as one that clips
// everything.
TEST(GeoPixCylindrical, ClipRegionsLeaveOutTheExcludedRectangle)
{
    CGeoPix_Cyl p;
    geo::CRgn region;
    p.CreateClipRegion(region, {2000, 0, 2100, 50});
    EXPECT_TRUE(region.IsAttached());
    EXPECT_TRUE(region.IsEmpty());
    geo::CRgn device;
    p.CreateDeviceClipRegion(device, {2000, 0, 2100, 50}, {});
    EXPECT_FALSE(device.IsAttached());

    EXPECT_TRUE(p.SetExcludedRect({10, 10, 50, 50}));
    // Setting the same rectangle again changes nothing and is answered with false.
    EXPECT_FALSE(p.SetExcludedRect({10, 10, 50, 50}));
    p.CreateClipRegion(region, p.GetClientRect());
    // Right and bottom edges are exclusive: the hole from 10 to 50 removes 40 by 40 pixels and
    // leaves (50, 50) in the region.
    EXPECT_EQ(region.GetArea(), 1000 * 1000 - 40 * 40);
    EXPECT_FALSE(region.Contains({20, 20}));
    EXPECT_TRUE(region.Contains({5, 20}));
    EXPECT_TRUE(region.Contains({50, 50}));

    // Device units at twice the scale, shifted by (100, 7).
    p.CreateDeviceClipRegion(device, {0, 0, 100, 100}, {2, 0, 0, 2, 100, 7});
    EXPECT_EQ(device.GetArea(), 200 * 200 - 80 * 80);
    // Window pixel (20, 20) becomes (2 * 20 + 100, 2 * 20 + 7), which lies in the transformed
    // hole.
    EXPECT_FALSE(device.Contains({100 + 40, 7 + 40}));

    // The excluded rectangle also counts for visibility: a position under it is reported as not
    // visible although it is inside the window, while the one at (60, 60) is visible.
    SCylPoint at20;
    p.PixelToGeo(at20, {20, 20});
    SPixelF px;
    EXPECT_FALSE(p.GeoToPixel(px, at20));
    SCylPoint at60;
    EXPECT_TRUE(p.PixelToGeo(at60, {60, 60}));
    EXPECT_TRUE(p.GeoToPixel(px, at60));
}

TEST(GeoPixCylindrical, CentreStaysWithinTheLimitsAndAwayFromThePoles)
{
    CGeoPix_Cyl world;
    world.SetCentre(Geo(89.95, 0), NoAnchor);
    // 89.9 degrees is the furthest a centre may go towards a pole, in units of 1e-7 degree.
    EXPECT_LE(geo::ToCylPoint(world.GetCentre()).lat, 899000000);

    geo::SCylRect limits;
    limits.SetFromDegrees(60, 50, 20, 10, 0);
    CGeoPix_MercatorWGS84 chart(limits);
    chart.SetCentre(Geo(0, 100), NoAnchor);
    const SCylPoint c = geo::ToCylPoint(chart.GetCentre());
    // The proposal lies south and east of the extent, so it is pulled to the south and east
    // limits. Those are widened a little beyond 50 N and 20 E; the test allows one degree.
    EXPECT_GE(c.lat, 490000000);
    EXPECT_LE(c.lon, 210000000);

    // 15 degrees of ground from the centre to the window's edge (0.03 degree a pixel) and mode 0, the
    // cosine of the mid latitude of the view's latitude span: on the plain projection that span is the
    // centre's latitude plus and minus those 15 degrees (up to 89.9), on the Mercator one plus and minus
    // 15 degrees over the factor at the centre.
    const double f0 = std::cos(80 * Deg);
    struct SCase
    {
        std::unique_ptr<geo::CGeoPix> p;
        double factor;
    };
    SCase cases[] = {{std::make_unique<CGeoPix_Cyl>(), std::cos((89.9 + 80 - 15) / 2 * Deg)},
                     {std::make_unique<CGeoPix_MercatorWGS84>(), std::cos((89.9 + 80 - 15 / f0) / 2 * Deg)}};
    // By reference, because a case owns its view and cannot be copied.
    for (SCase& c : cases)
    {
        ASSERT_TRUE(c.p->SetScaleMode(0));
        // 16668000 * 0.0002 m is 3333.6 m a pixel, that is 1.8 minutes or 0.03 degree; half the
        // window, 500 pixels, makes the 15 degrees.
        ASSERT_TRUE(c.p->SetScale(16668000, NoAnchor));
        ASSERT_NEAR(DegreesPerPixel(*c.p), 0.03, 1e-15);
        c.p->SetCentre(Geo(80, 0), NoAnchor);
        EXPECT_EQ(geo::ToCylPoint(c.p->GetCentre()).lat, 800000000);
    }
    // Plain: the span from 65 to 89.9 has its middle at 77.45, factor about 0.217. Mercator: 15 /
    // cos 80 is about 86.4 degrees, so the span starts near 6.4 south, its middle is about 41.8
    // and the factor about 0.746.
    EXPECT_NEAR(static_cast<CGeoPix_Cyl&>(*cases[0].p).GetLongitudeScaleFactor(), cases[0].factor, 1e-12);
    EXPECT_NEAR(static_cast<CGeoPix_MercatorWGS84&>(*cases[1].p).GetLongitudeScaleFactor(), cases[1].factor,
                1e-12);
}

// Unwrap shifts a longitude so that it lies within half a turn of the centre and the pixels run on
// across 180 degrees. The shift is 3600000001 units, not 3600000000, so that 180 W follows 180 E
// as the next unit instead of coinciding with it.
TEST(GeoPixCylindrical, PositionsAcrossTheAntimeridianAreUnwrappedByOneTurnAndOneUnit)
{
    CGeoPix_Cyl p;
    p.SetCentre(Geo(0, 170), NoAnchor);
    EXPECT_EQ(p.Unwrap(-1750000000), -1750000000 + 3600000001);
    EXPECT_EQ(p.Unwrap(1750000000), 1750000000);
    SPixelF px;
    p.GeoToPixel(px, Cyl(0, -175));
    // Seen from 170 E, 175 W becomes 185.0000001, which is 15.0000001 degrees east of the centre.
    EXPECT_NEAR(px.x, 500 + 15.0000001 / DegreesPerPixel(p), 0.02);
    p.SetCentre(Geo(0, -170), NoAnchor);
    EXPECT_EQ(p.Unwrap(1750000000), 1750000000 - 3600000001);
}

// At 1:90000000 a pixel covers about 0.162 degree, so 100500 pixels above the centre would be some
// 16000 degrees of latitude. The latitude stops at the pole and the longitude is brought back into
// range; false tells the caller that the position is not the one under the pixel.
TEST(GeoPixCylindrical, PixelToGeoClampsWrapsAndReportsBeyondTheWorld)
{
    CGeoPix_Cyl p;
    p.SetScale(90000000, NoAnchor);
    SCylPoint g;
    EXPECT_FALSE(p.PixelToGeo(g, {500, -100000}));
    EXPECT_EQ(g.lat, 900000000);
    EXPECT_FALSE(p.PixelToGeo(g, {100000, 500}));
    EXPECT_GE(g.lon, -1800000000);
    EXPECT_LE(g.lon, 1800000000);
    EXPECT_TRUE(p.PixelToGeo(g, {500, 500}));
}

// Which corner holds a limit depends on the rotation. The expected values come from PixelToGeo on
// the same corners, so the comparison can be exact.
TEST(GeoPixCylindrical, PixelRectToCylRectTakesEachLimitFromTheCornerThatHoldsIt)
{
    CGeoPix_Cyl p;
    p.SetCentre(Geo(40, 10), NoAnchor);
    const geo::SCylRect upright = p.GetCylRect();
    SCylPoint tl, br;
    p.PixelToGeo(tl, {0, 0});
    p.PixelToGeo(br, {1000, 1000});
    EXPECT_EQ(upright.north, tl.lat);
    EXPECT_EQ(upright.west, tl.lon);
    EXPECT_EQ(upright.south, br.lat);
    EXPECT_EQ(upright.east, br.lon);

    // Upside down north is at the bottom-right corner.
    p.SetRotation(Brg(180), NoAnchor);
    const geo::SCylRect turned = p.GetCylRect();
    SCylPoint bottomRight, topLeft;
    p.PixelToGeo(bottomRight, {1000, 1000});
    p.PixelToGeo(topLeft, {0, 0});
    EXPECT_EQ(turned.north, bottomRight.lat);
    EXPECT_EQ(turned.south, topLeft.lat);
    // The two views cover the same ground but reach it through different corners, so rounding may
    // make them differ by a unit or two.
    EXPECT_NEAR(turned.north, upright.north, 2);
    EXPECT_NEAR(turned.east, upright.east, 2);

    // The rectangle of an inner part of the window must not reach beyond that of the whole window.
    geo::SCylRect part;
    p.PixelRectToCylRect(part, {400, 400, 600, 600}, {0, 0, 0, 0});
    EXPECT_TRUE(turned.Contains(part));
}

TEST(GeoPixCylindrical, IsotropyDependsOnPolicyAndLatitudeSpan)
{
    CGeoPix_Cyl p;
    // On the equator the longitude factor is 1, so both axes have the same scale and bearings are
    // kept.
    EXPECT_TRUE(p.IsIsotropic());
    p.SetCentre(Geo(60, 0), NoAnchor);
    p.SetScale(10000000, NoAnchor);
    // At 60 N and 1:10000000 mode 2 gives 0.5 + 0.5 * 9 / 24 = 0.6875 where true proportions need
    // 0.5. Mercator stays isotropic with the same settings, as it uses one factor for both axes
    // and spaces latitudes to match.
    EXPECT_FALSE(p.IsIsotropic());
    CGeoPix_MercatorWGS84 m;
    m.SetCentre(Geo(60, 0), NoAnchor);
    m.SetScale(10000000, NoAnchor);
    EXPECT_TRUE(m.IsIsotropic());
    // At 45 degrees a bearing of 45 is drawn about half the view's latitude half extent off at the
    // corners: 1:20000 keeps it within 0.01 degree (0.0090), 1:24000 does not (0.0108).
    for (const auto& [scale, isotropic] : {std::pair{20000, true}, std::pair{24000, false}})
    {
        CGeoPix_Cyl q;
        q.SetCentre(Geo(45, 0), NoAnchor);
        q.SetScale(scale, NoAnchor);
        EXPECT_EQ(q.IsIsotropic(), isotropic) << scale;
    }

    // Direction and ground per pixel: on the isotropic Mercator only the rotation turns a bearing.
    m.SetRotation(Brg(30), NoAnchor);
    SPixelF px;
    pvc::CBrg screen;
    pvc::CDistance ground;
    m.GeoToPixelOriented(px, screen, ground, Cyl(60, 0), Brg(10));
    // The view's rotation is taken off the bearing and the result kept in 0 to 360: 10 - 30 = -20,
    // which is 340. The ground distance is pixel size times scale, 2000 m.
    EXPECT_NEAR(screen.GetValue(pvc::CAngle::Degrees), 340, 1e-9);
    EXPECT_NEAR(pvc::Metres(ground), 10000000 * 0.0002, 1e-6);
    // On the plain projection at 60 N east is drawn stretched: a bearing of 45 is drawn nearer east.
    p.GeoToPixelOriented(px, screen, ground, Cyl(60, 0), Brg(45));
    // East is stretched by 0.6875 / 0.5 = 1.375, so 45 is drawn at about 54 degrees.
    EXPECT_GT(screen.GetValue(pvc::CAngle::Degrees), 45);
}

TEST(GeoPixCylindrical, AnchoredChangesKeepThePositionUnderTheAnchor)
{
    for (const bool mercator : {false, true})
    {
        SCOPED_TRACE(mercator);
        std::unique_ptr<geo::CGeoPix> p;
        if (mercator)
            p = std::make_unique<CGeoPix_MercatorWGS84>();
        else
            p = std::make_unique<CGeoPix_Cyl>();
        p->SetCentre(Geo(55, 5), NoAnchor);
        const geo::POINT anchor{200, 700};
        SCylPoint before;
        // Taken before the first change and used after both, so the scale change and the rotation
        // together must keep this position within a pixel of the anchor.
        p->PixelToGeo(before, {200, 700});
        ASSERT_TRUE(p->SetScale(25000, anchor));
        SPixelF px;
        p->GeoToPixel(px, before);
        EXPECT_NEAR(px.x, 200, 1);
        EXPECT_NEAR(px.y, 700, 1);
        ASSERT_TRUE(p->SetRotation(Brg(30), anchor));
        p->GeoToPixel(px, before);
        EXPECT_NEAR(px.x, 200, 1);
        EXPECT_NEAR(px.y, 700, 1);
        // With an anchor SetCentre puts the given position under the anchor and not in the middle
        // of the window.
        ASSERT_TRUE(p->SetCentre(Geo(55.1, 5.1), {900, 100}));
        p->GeoToPixel(px, Cyl(55.1, 5.1));
        EXPECT_NEAR(px.x, 900, 1);
        EXPECT_NEAR(px.y, 100, 1);
        // Far away: placed in one jump, then corrected.
        ASSERT_TRUE(p->SetCentre(Geo(-30, -120), {900, 100}));
        p->GeoToPixel(px, Cyl(-30, -120));
        EXPECT_NEAR(px.x, 900, 1);
        EXPECT_NEAR(px.y, 100, 1);
    }
}

namespace
{
// Records the scrolls that placing a position under an anchor makes.
class CScrollRecorder : public vc::CGeoPix_Cylindrical<vc::CGeoPix_Cylindrical_ProjectionPolicyCyl>
{
public:
    // The empty rectangle gives the view the whole world as its limits, so these do not interfere
    // with the placing.
    CScrollRecorder() : CGeoPix_Cylindrical(geo::SCylRect{}) {}
    // Works because SetCentre scrolls through this virtual function. The call must be passed on to
    // the base class: if the view did not move, the offset would never shrink and the recorded
    // passes would mean nothing.
    bool ScrollBy(const geo::SIZE& offset) override
    {
        scrolls.push_back(offset);
        return CGeoPix_Cylindrical::ScrollBy(offset);
    }
    std::vector<geo::SIZE> scrolls;
};
} // namespace

TEST(GeoPixCylindrical, PlacingScrollsByAShareOfTheOffsetForTwentyPassesAtMost)
{
    // 1:1000000, 0.0018 degree a pixel. The anchor 100 pixels above the centre: each pass scrolls the
    // offset rounded up over k, k growing with the difference of the secants between the position and
    // the anchor's latitude (0.18 degree north): 1 up to 0.01, then 2, 4 and 8 beyond 1. One pixel
    // above at 87 degrees gives a scroll of nothing every pass, until the 20 passes run out.
    struct SCase
    {
        double lat;
        int anchorY;
        int firstScroll;
        std::size_t scrolls; // 0: not checked
    };
    // The first four rows take one share each. Over the 0.18 degree the secant grows by about
    // 0.004 at 45 degrees, 0.025 at 70, 0.16 at 82 and 1.2 at 87, so k is 1, 2, 4 and 8.
    for (const SCase c : {SCase{45, 400, 100, 1}, SCase{70, 400, 49, 0}, SCase{82, 400, 24, 0},
                          SCase{87, 400, 11, 0}, SCase{87, 499, 0, 20}})
    {
        SCOPED_TRACE(c.lat);
        CScrollRecorder p;
        p.SetScale(1000000, NoAnchor);
        p.SetCentre(Geo(c.lat, 0), NoAnchor);
        // Confirms that the limit near the pole has not moved the centre, since the expected
        // scrolls depend on the latitude.
        ASSERT_NEAR(geo::ToCylPoint(p.GetCentre()).lat / 1e7, c.lat, 1e-7);
        // Forgets what the first placing may have recorded, so that scrolls[0] belongs to the
        // anchored call.
        p.scrolls.clear();
        ASSERT_TRUE(p.SetCentre(Geo(c.lat, 0), {500, c.anchorY}));
        ASSERT_FALSE(p.scrolls.empty());
        EXPECT_EQ(p.scrolls[0].cx, 0);
        // A positive cy moves the view down: the position has to rise to an anchor above the
        // middle, so the centre goes south.
        EXPECT_EQ(p.scrolls[0].cy, c.firstScroll);
        if (c.scrolls != 0)
        {
            EXPECT_EQ(p.scrolls.size(), c.scrolls);
        }
        // Whatever the passes left, the final correction puts the position under the anchor.
        SPixelF px;
        p.GeoToPixel(px, Cyl(c.lat, 0));
        EXPECT_NEAR(px.x, 500, 1);
        EXPECT_NEAR(px.y, c.anchorY, 1);
    }
}

// Corner positions let a picture drawn for one view be placed in another. They run clockwise from
// the top left, so 0 and 2 are opposite corners.
TEST(GeoPixCylindrical, CornersOfAnEarlierViewLandWhereThatViewShowedThem)
{
    CGeoPix_Cyl p;
    p.SetCentre(Geo(10, 179.995), NoAnchor);
    const auto corners = p.GetCornerPositions();
    ASSERT_TRUE(corners.valid);
    // The right-hand corners lie beyond 180 degrees and keep the longitude that runs on instead of
    // being wrapped to the west; wrapped, the picture would be torn apart at the antimeridian.
    EXPECT_GT(corners.corners[1].lon, 1800000000);
    const auto same = p.CornerPositionsToPixels(corners);
    ASSERT_EQ(same.size(), 4u);
    EXPECT_NEAR(same[0].x, 0, 1);
    EXPECT_NEAR(same[0].y, 0, 1);
    EXPECT_NEAR(same[2].x, 1000, 1);
    EXPECT_NEAR(same[2].y, 1000, 1);

    // The view moved across 180 degrees: the old picture sits 500 pixels further left.
    std::unique_ptr<geo::CGeoPix> moved(p.Clone());
    moved->ScrollBy({500, 0});
    // The scroll carries the centre to about 180.004 degrees, which is stored as a western
    // longitude. The corners must still be found next to it and not a whole turn away.
    EXPECT_LT(geo::ToCylPoint(moved->GetCentre()).lon, 0);
    const auto shifted = moved->CornerPositionsToPixels(corners);
    EXPECT_NEAR(shifted[0].x, -500, 1);
    EXPECT_NEAR(shifted[2].x, 500, 1);

    // A default-made set is marked as not valid and gives no pixels, so callers have to check for
    // an empty result before they index it.
    geo::CGeoPix::SCornerPositions invalid;
    EXPECT_TRUE(p.CornerPositionsToPixels(invalid).empty());
}

TEST(GeoPixCylindrical, CloneCarriesTheWholeState)
{
    CGeoPix_MercatorWGS84 p;
    p.SetScale(123456, NoAnchor);
    p.SetRotation(Brg(12.5), NoAnchor);
    p.SetCentre(Geo(-33, 151), NoAnchor);
    p.SetWindowSize({640, 480});
    p.SetExcludedRect({1, 2, 3, 4});
    // Clone hands over a raw pointer that the caller owns.
    std::unique_ptr<geo::CGeoPix> c(p.Clone());
    // The clone must have the concrete class, since a copy with the wrong projection would still
    // answer the calls of the base class.
    ASSERT_NE(dynamic_cast<CGeoPix_MercatorWGS84*>(c.get()), nullptr);
    EXPECT_EQ(c->GetScale(), 123456);
    EXPECT_EQ(c->GetCylRect(), p.GetCylRect());
    EXPECT_EQ(static_cast<CGeoPix_MercatorWGS84&>(*c).GetExcludedRect(), (geo::RECT{1, 2, 3, 4}));
    SPixelF a, b;
    p.GeoToPixel(a, Cyl(-33.5, 151.2));
    c->GeoToPixel(b, Cyl(-33.5, 151.2));
    // Compared exactly: equal state must give equal pixels, with no rounding in between.
    EXPECT_EQ(a, b);
}

TEST(GeoPixCylindrical, EmptyCoveragePolygonGivesNothing)
{
    CGeoPix_Cyl p;
    vc::CPixelPolygons areas;
    // Filled beforehand, so the last check shows that the output is cleared even when the function
    // returns false.
    areas.AddRect({0, 0, 1, 1});
    EXPECT_FALSE(p.ProjectCylPolygon(areas, geo::CCylPolygon{}));
    EXPECT_TRUE(areas.IsEmpty());
}

// Absurd but reachable view states: every conversion stays finite and in range.
TEST(GeoPixCylindrical, AbsurdViewStatesGiveFiniteClampedResults)
{
    // Includes a window without any area; even for that the covered rectangle must not be empty.
    const geo::SIZE windows[] = {{0, 0}, {1, 1}, {1000, 1000}};
    const std::int32_t scales[] = {1, 2, 10000, 2147483647};
    const double pixels[] = {1e-6, 0.0002};
    const double centres[][2] = {{90, 0}, {-90, 180}, {0, -180}, {45, 179.9999999}};
    const double rotations[] = {0, 359.9999, 90};
    const SCylPoint positions[] = {{900000000, 1800000000}, {-900000000, -1800000000}, {0, 0}, {450000000, -1799999999}};
    // 3e38 is close to the largest float, so arithmetic on it in float would overflow to infinity.
    const SPixelF probes[] = {{0, 0}, {-1e9f, 1e9f}, {3e38f, -3e38f}, {0.5f, 0.5f}};
    int states = 0;
    for (const bool mercator : {false, true})
        for (const geo::SIZE& w : windows)
            for (const std::int32_t n : scales)
                for (const double px : pixels)
                    for (const auto& c : centres)
                        for (const double r : rotations)
                        {
                            std::unique_ptr<geo::CGeoPix> p;
                            if (mercator)
                                p = std::make_unique<CGeoPix_MercatorWGS84>();
                            else
                                p = std::make_unique<CGeoPix_Cyl>();
                            p->SetWindowSize(w);
                            p->SetPixelSize(pvc::CDistance(px, pvc::CDistance::Metres));
                            p->SetScale(n, NoAnchor);
                            p->SetRotation(Brg(r), NoAnchor);
                            // Anchored on the window's corner instead of NoAnchor, so the repeated
                            // scrolling of the placing also runs in these states and has to come
                            // to an end near the poles.
                            p->SetCentre(Geo(c[0], c[1]), {0, 0});
                            SCOPED_TRACE(testing::Message() << mercator << " " << w.cx << " 1:" << n << " " << px
                                                            << " " << c[0] << " " << c[1] << " " << r);
                            const SCylPoint centre = geo::ToCylPoint(p->GetCentre());
                            // Holds for the centres at exactly 90 degrees too, which are pulled
                            // back to 89.9.
                            ASSERT_LE(std::abs(centre.lat), 899000000);
                            const geo::SCylRect v = p->GetCylRect();
                            ASSERT_FALSE(v.IsEmpty());
                            for (const SCylPoint& q : positions)
                            {
                                SPixelF f;
                                p->GeoToPixel(f, q);
                                ASSERT_TRUE(std::isfinite(f.x) && std::isfinite(f.y));
                            }
                            for (const SPixelF& f : probes)
                            {
                                SCylPoint g;
                                p->PixelToGeo(g, f);
                                ASSERT_LE(std::abs(g.lat), 900000000);
                                ASSERT_LE(std::abs(g.lon), 1800000000);
                            }
                            const auto corners = p->CornerPositionsToPixels(p->GetCornerPositions());
                            ASSERT_EQ(corners.size(), 4u);
                            ++states;
                        }
    EXPECT_EQ(states, 2 * 3 * 4 * 2 * 4 * 3);
}

// Converts the positions through both span functions and through the single calls in 48 view
// states and demands identical results. An ASSERT leaves only this function, so a failure for one
// projection does not keep the caller from testing the other.
template <class View>
void ExpectSpansGiveSingleCallPixels(const std::vector<SCylPoint>& positions)
{
    const std::int32_t scales[] = {1, 10000, 1000000, 2147483647};
    const double centres[][2] = {{0, 0}, {45, 179.9999999}, {-60, -170}, {89.9, 10}};
    const double rotations[] = {0, 30, 359.9999};
    for (const std::int32_t n : scales)
        for (const auto& c : centres)
            for (const double r : rotations)
            {
                View v;
                v.SetScale(n, NoAnchor);
                v.SetRotation(Brg(r), NoAnchor);
                v.SetCentre(Geo(c[0], c[1]), NoAnchor);
                SCOPED_TRACE(testing::Message() << "1:" << n << " " << c[0] << " " << c[1] << " " << r);
                std::vector<SPixelF> floats(positions.size());
                std::vector<geo::POINT> fixed(positions.size());
                v.CylToPixelsF(floats, positions);
                v.CylToPixels(fixed, positions);
                for (std::size_t i = 0; i < positions.size(); ++i)
                {
                    SPixelF one;
                    v.GeoToPixel(one, positions[i]);
                    // Bit for bit, so a NaN or an infinity would be compared too.
                    ASSERT_EQ(std::memcmp(&one, &floats[i], sizeof one), 0) << i;
                    const geo::POINT single = v.CylToPixel(positions[i]);
                    ASSERT_EQ(single.x, fixed[i].x) << i;
                    ASSERT_EQ(single.y, fixed[i].y) << i;
                }
            }
    // As many as both spans hold; the rest of the longer one is left alone.
    View v;
    // The value 7 marks elements that must stay untouched. First the output is the shorter span,
    // with room for two; then the input is, with one position for three outputs.
    std::vector<SPixelF> floats(3, SPixelF{7, 7});
    v.CylToPixelsF(std::span(floats).first(2), positions);
    EXPECT_EQ(floats[2].x, 7);
    std::vector<geo::POINT> fixed(3, geo::POINT{7, 7});
    v.CylToPixels(fixed, std::span(positions).first(1));
    EXPECT_EQ(fixed[1].x, 7);
}

TEST(GeoPixCylindrical, SpansGiveThePixelsOfSingleCalls)
{
    // Besides the corners of the world the list has latitudes on both sides of 84 degrees, where
    // the Mercator ordinate changes from its table to the exact formula; the two routes must
    // switch at the same place.
    std::vector<SCylPoint> positions = {{900000000, 1800000000}, {-900000000, -1800000000}, {0, 0},
                                        {450000000, -1799999999}, {899999999, 5}, {840000000, 0}, {-839999999, 1}};
    std::mt19937 random(28);
    std::uniform_int_distribution<std::int32_t> lat(-900000000, 900000000);
    std::uniform_int_distribution<std::int32_t> lon(-1800000000, 1800000000);
    for (int i = 0; i < 2000; ++i)
        positions.push_back({lat(random), lon(random)});
    ExpectSpansGiveSingleCallPixels<CGeoPix_MercatorWGS84>(positions);
    ExpectSpansGiveSingleCallPixels<CGeoPix_Cyl>(positions);
}

// CornerToPixel converts a latitude and an unwrapped longitude the whole way (NaN test, clamp, 128-bit
// products where needed): the one-point fixed-point call must give its pixel wherever it takes a shortcut.
template <class View>
void ExpectFixedPixelsOfTheWholeConversion(const std::vector<SCylPoint>& positions)
{
    struct SState
    {
        std::int32_t scale;
        double lat, lon, rotation;
    };
    // The states run from the largest to the smallest scale and include centres close to a pole,
    // to 84 degrees and to the antimeridian, so that short and long routes through the conversion
    // are both met.
    const SState states[] = {{1, 0, 0, 0},           {1, 89.9, -179.9, 45},   {2, -30, 179.9999999, 90},
                             {10000, 50, 0, 30},     {1000000, -84, 10, 180}, {2147483647, 60, -170, 359.9999},
                             {20000000, 83.99, 0, 0}, {2000, 0, 180, 271}};
    for (const SState& s : states)
    {
        View v;
        v.SetScale(s.scale, NoAnchor);
        v.SetRotation(Brg(s.rotation), NoAnchor);
        v.SetCentre(Geo(s.lat, s.lon), NoAnchor);
        SCOPED_TRACE(testing::Message() << "1:" << s.scale << " " << s.lat << " " << s.lon << " " << s.rotation);
        for (std::size_t i = 0; i < positions.size(); ++i)
        {
            // CornerToPixel expects a longitude already brought next to the centre, a step that
            // CylToPixel takes by itself; without Unwrap the two would differ by a whole turn for
            // positions across 180 degrees.
            const geo::POINT whole = v.CornerToPixel(positions[i].lat, v.Unwrap(positions[i].lon));
            const geo::POINT single = v.CylToPixel(positions[i]);
            ASSERT_EQ(single.x, whole.x) << i;
            ASSERT_EQ(single.y, whole.y) << i;
        }
    }
}

TEST(GeoPixCylindrical, FixedPixelsAreThoseOfTheWholeConversion)
{
    // The 32-bit extremes lie outside the world, and both routes must still agree on them. The
    // lowest value is written as a difference because 2147483648 does not fit an int.
    std::vector<SCylPoint> positions = {{900000000, 1800000000}, {-900000000, -1800000000}, {0, 0},
                                        {2147483647, 2147483647}, {-2147483647 - 1, -2147483647 - 1},
                                        {839999999, 0}, {840000000, 0}, {-840000000, 1}};
    std::mt19937 random(2831);
    std::uniform_int_distribution<std::int32_t> lat(-900000000, 900000000);
    std::uniform_int_distribution<std::int32_t> lon(-1800000000, 1800000000);
    // Two degrees either way, added to centres that occur among the states. The largest sum,
    // 1819999999, passes 180 degrees but still fits 32 bits.
    std::uniform_int_distribution<std::int32_t> nearby(-20000000, 20000000);
    for (int i = 0; i < 2000; ++i)
        positions.push_back({lat(random), lon(random)});
    // Close to the centres too, where the 64-bit shortcut is taken.
    for (const SCylPoint centre : {SCylPoint{0, 0}, SCylPoint{500000000, 0}, SCylPoint{-300000000, 1799999999}})
        for (int i = 0; i < 500; ++i)
            positions.push_back({centre.lat + nearby(random), centre.lon + nearby(random)});
    ExpectFixedPixelsOfTheWholeConversion<CGeoPix_MercatorWGS84>(positions);
    ExpectFixedPixelsOfTheWholeConversion<CGeoPix_Cyl>(positions);
}

TEST(GeoPixState, GuardPutsTheViewBack)
{
    CGeoPix_Cyl p;
    p.SetCentre(Geo(50, 1), NoAnchor);
    p.SetRotation(Brg(20), NoAnchor);
    const SCylPoint centre = geo::ToCylPoint(p.GetCentre());
    {
        // The inner block matters: the guard restores the view in its destructor, so the checks
        // have to come after the closing brace.
        vc::CGeoPixStateGuard guard(p);
        p.SetWindowSize({300, 200});
        p.SetScale(5000000, {10, 10});
        p.SetRotation(Brg(200), NoAnchor);
        p.ScrollBy({400, 400});
    }
    EXPECT_EQ(p.GetWindowSize(), (geo::SIZE{1000, 1000}));
    EXPECT_EQ(p.GetScale(), 10000);
    EXPECT_DOUBLE_EQ(p.GetRotation().GetValue(pvc::CAngle::Degrees), 20);
    // Exact equality, although the scroll and the anchored scale change have both moved the
    // centre: the old one is put back, not worked out by reversing the steps.
    EXPECT_EQ(geo::ToCylPoint(p.GetCentre()), centre);
}

TEST(GeoPixState, CentreClampsWidenTheExtentByAFractionOfTheWindow)
{
    geo::SCylRect band;
    band.SetFromDegrees(60, 50, 20, 10, 0);
    struct SCase
    {
        double margin, lo, hi;
    };
    // Margin 1 widens the band by 0.3 degree on each side, but margin 10 by 1.5 and not by 3, so
    // the widening does not simply grow with the margin. A latitude inside the widened band comes
    // back unchanged.
    for (const SCase c : {SCase{1, 49.7, 60.3}, SCase{10, 48.5, 61.5}})
    {
        EXPECT_NEAR(vc::ClampCentreLatitude(0, c.margin, band), c.lo, 1e-9);
        EXPECT_NEAR(vc::ClampCentreLatitude(80, c.margin, band), c.hi, 1e-9);
        EXPECT_NEAR(vc::ClampCentreLatitude(55, c.margin, band), 55, 1e-9);
    }
    // Margin 2 widens by 0.6 degree: 10 - 0.6 = 9.4 and 20 + 0.6 = 20.6.
    EXPECT_NEAR(vc::ClampCentreLongitude(0, 2, band), 9.4, 1e-9);
    EXPECT_NEAR(vc::ClampCentreLongitude(40, 2, band), 20.6, 1e-9);
    // Half a turn away the proposal is first brought next to the extent.
    EXPECT_NEAR(vc::ClampCentreLongitude(-170, 2, band), 20.6, 1e-9);

    geo::SCylRect polar;
    polar.SetFromDegrees(90, 80, 20, 10, 0);
    // Widening would carry the limit past the pole, so the cap of 89.9 takes over.
    EXPECT_NEAR(vc::ClampCentreLatitude(90, 5, polar), 89.9, 1e-9);

    geo::SCylRect allAround;
    allAround.SetFromDegrees(10, -10, 180, -180, 0);
    // An extent all the way round has no east or west limit, so the longitude comes back exactly
    // as given.
    EXPECT_EQ(vc::ClampCentreLongitude(-123.4, 5, allAround), -123.4);

    // An extent across 180 degrees, from 170 E to 170 W: limits 169.4 E and 169.4 W.
    geo::SCylRect across;
    across.SetFromDegrees(10, -10, -170, 170, 0);
    struct SLon
    {
        double in, out;
    };
    // Outside the extent the nearer limit wins, measured around the globe: -10 is 159.4 degrees
    // from 169.4 W and farther from 169.4 E. From 0 both are equally far, and the eastern one is
    // taken.
    for (const SLon c : {SLon{175, 175}, SLon{-175, -175}, SLon{180, 180}, SLon{-160, -169.4}, SLon{150, 169.4},
                         SLon{0, 169.4}, SLon{-10, -169.4}})
        EXPECT_NEAR(vc::ClampCentreLongitude(c.in, 2, across), c.out, 1e-9) << c.in;
}
} // namespace

namespace
{
TEST(GeoPixCylindrical, MercatorOrdinateAgreesWithTheGeographicPoint)
{
    double worst = 0;
    for (int i = -900000; i <= 900000; ++i)
    {
        // Steps of 0.0001 degree with a shift of up to 0.000222 that changes from sample to
        // sample, so the samples do not keep falling on the same spots between table entries. The
        // shift has the sign of i, which can push the outermost samples past 90 degrees; those are
        // skipped.
        const double lat = i / 10000.0 + 0.000037 * (i % 7);
        if (std::abs(lat) > 90)
            continue;
        const double fast = vc::CGeoPix_Cylindrical_ProjectionPolicyMercatorWGS84::Ordinate(lat);
        worst = std::max(worst, std::abs(fast - Isometric(lat)));
    }
    // Below 84 degrees the ordinate comes from the cubic table: its largest error, 6.2e-11 degree just
    // below 84 (under 1e-5 m, a millionth of a pixel at 1:10000); exact from there to the poles.
    EXPECT_LT(worst, 7e-11);
    // Exactly 0, not just close to it, so the equator adds no offset of its own to a pixel.
    EXPECT_EQ(vc::CGeoPix_Cylindrical_ProjectionPolicyMercatorWGS84::Ordinate(0), 0);
    // The southern ordinate must be the northern one with its sign changed.
    EXPECT_DOUBLE_EQ(vc::CGeoPix_Cylindrical_ProjectionPolicyMercatorWGS84::Ordinate(-60), -Isometric(60));
}
} // namespace
