#include "vc/GeoPixCylindrical.h"
#include "vc/GeoPixState.h"
#include "vc/PixelAreaBuilder.h"
#include "vc/PixelPolylines.h"

#include "testing/TestData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>

namespace
{
using geo::NoAnchor;
using geo::SCylPoint;
using geo::SPixelF;
using vc::CGeoPix_Cyl;
using vc::CGeoPix_MercatorWGS84;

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

SCylPoint Cyl(double lat, double lon)
{
    return {geo::LatitudeToCyl(lat, 0), geo::LongitudeToCyl(lon, 0)};
}

double DegreesPerPixel(const geo::CGeoPix& p)
{
    return pvc::Metres(p.GetPixelSize()) / 1852 * p.GetScale() / 60;
}

double Isometric(double lat)
{
    return Geo(lat, 0).GetLatitude(pvc::CGeoPoint::Isometric, pvc::CAngle::Degrees);
}

TEST(GeoPixCylindrical, NewObjectIsCompleteWithTheDefaults)
{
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
    EXPECT_EQ(px, (SPixelF{500, 500}));
}

TEST(GeoPixCylindrical, ScaleFactorFollowsTheModes)
{
    using T = vc::CGeoPix_Cylindrical<vc::CGeoPix_Cylindrical_ProjectionPolicyCyl>;
    struct SCase
    {
        int mode;
        double lat, half;
        std::uint32_t scale;
        double expected;
    };
    for (const SCase c : {SCase{2, 60, 0, 500000, 0.5}, SCase{2, 60, 0, 1000000, 0.5},
                          SCase{2, 60, 0, 13000000, 0.75}, SCase{2, 60, 0, 25000000, 1},
                          SCase{2, 60, 0, 90000000, 1}, SCase{1, 60, 0, 500000, 1}, SCase{7, 60, 0, 500000, 1},
                          SCase{0, 89, 5, 500000, std::cos(86.95 * Deg)}, SCase{0, 60, 0, 90000000, 0.5}})
        EXPECT_NEAR(T::ScaleFactor(c.mode, c.lat, c.half, c.scale), c.expected, 1e-12)
            << c.mode << " " << c.lat << " " << c.scale;
}

TEST(GeoPixCylindrical, OneDegreeNorthAndEastOfTheCentre)
{
    CGeoPix_Cyl p;
    ASSERT_TRUE(p.SetCentre(Geo(50, 10), NoAnchor));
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
    p.GeoToPixel(px, Cyl(50.01, 10));
    EXPECT_LT(px.x, 499);
    EXPECT_NEAR(px.y, 500, 1e-2);
}

TEST(GeoPixCylindrical, MercatorSixtyNorthUsesTheIsometricLatitude)
{
    CGeoPix_MercatorWGS84 p;
    ASSERT_TRUE(p.SetScale(1000000, NoAnchor));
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
        p->SetScale(scale, NoAnchor);
        p->SetRotation(Brg(rot), NoAnchor);
        p->SetCentre(Geo(clat, clon), NoAnchor);
        ASSERT_EQ(geo::ToCylPoint(p->GetCentre()), Cyl(clat, clon));
        SPixelF px;
        p->GeoToPixel(px, pos);
        // 1e-3 pixel, plus one float step of the value: pixels are floats, and far ones are coarse.
        const double tolX = 1e-3 + std::abs(x) * 1.2e-7;
        const double tolY = 1e-3 + std::abs(y) * 1.2e-7;
        EXPECT_NEAR(px.x, x, tolX);
        EXPECT_NEAR(px.y, y, tolY);
        if (std::abs(x) < 10000 && std::abs(y) < 10000)
            worstNear = std::max({worstNear, std::abs(px.x - x), std::abs(px.y - y)});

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
        EXPECT_LE(std::abs(fixed.x - std::round(px.x)), 1);
        EXPECT_LE(std::abs(fixed.y - std::round(px.y)), 1);

        // Back from pixels near the window: within one unit, plus the ground that half a float step of
        // the pixel covers (a float pixel 4000 from the origin resolves 2.4e-4 pixel).
        if (std::abs(x) < 4000 && std::abs(y) < 4000)
        {
            SCylPoint back;
            p->PixelToGeo(back, {static_cast<float>(x), static_cast<float>(y)});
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
