#include "geo/RhumbLine.h"

#include "geo/GeoTestPoints.h"
#include "geo/GeodesicExpectations.h"
#include "geo/GreatCircleLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using geo::CGeoLine_Rhumb;
using pvc::CBrg;
using pvc::CDistance;
using pvc::CGeoPoint;

namespace
{
using geotest::Deg;
using geotest::LatLon;
using geotest::Lat;
using geotest::Lon;
constexpr double SemiMajor = CGeoPoint::SemiMajorAxis;

TEST(RhumbLine, DueEastAlongTheEquatorUsesTheParallelRadius)
{
    const CGeoLine_Rhumb line(LatLon(0, 10), LatLon(0, 40));
    EXPECT_NEAR(Metres(line.GetLength()), SemiMajor * 30 * std::numbers::pi / 180, 1e-6);
    EXPECT_DOUBLE_EQ(line.GetBearing().GetValue(Deg), 90);
    const CGeoPoint mid = line.CalculateMidPoint();
    EXPECT_EQ(Lat(mid), 0);
    EXPECT_EQ(Lon(mid), 25);
    EXPECT_EQ(line.NeedsInterpolation(), 1);
    EXPECT_TRUE(line.IsValid());
    EXPECT_FALSE(CGeoLine_Rhumb(LatLon(0, 10), CGeoPoint()).IsValid());
}

TEST(RhumbLine, ReverseBearingIsTheForwardTurnedHalfAWay)
{
    // Forward bearing 350: mostly north, a little west.
    const CGeoPoint start = LatLon(50, 0);
    const CGeoLine_Rhumb built(start, CBrg(350, Deg), CDistance(100, CDistance::NauticalMiles));
    const CGeoLine_Rhumb line(built.GetStart(), built.GetEnd());
    EXPECT_NEAR(line.GetBearing().GetValue(Deg), 350, 1e-9);
    EXPECT_NEAR(line.CalculateBearing(line.GetEnd(), line.GetStart()).GetValue(Deg), 170, 1e-9);
    EXPECT_NEAR(built.CalculateBearing(built.GetEnd(), built.GetStart()).GetValue(Deg), 170, 1e-12);
    // A pair that is not the line's own is computed, not taken from the cache.
    EXPECT_NEAR(line.CalculateBearing(LatLon(0, 0), LatLon(0, -1)).GetValue(Deg), 270, 1e-12);
    EXPECT_NEAR(Metres(line.CalculateDistance(LatLon(0, 0), LatLon(1, 0))), 110574.4, 0.1);
}

TEST(RhumbLine, LineAcrossTheAntimeridian)
{
    const CGeoLine_Rhumb line(LatLon(30, 170), LatLon(30, -170));
    EXPECT_NEAR(line.GetBearing().GetValue(Deg), 90, 1e-12); // +20 degrees, not -340
    const CGeoPoint mid = line.CalculateMidPoint();
    EXPECT_DOUBLE_EQ(std::abs(Lon(mid)), 180);
    EXPECT_DOUBLE_EQ(Lat(mid), 30);
    const geo::SCylRect bounds = line.GetBoundingCylRect();
    EXPECT_TRUE(bounds.Crosses());
    EXPECT_EQ(bounds.west, 1700000000);
    EXPECT_EQ(bounds.east, -1700000000);
    // The same on the general path (not nearly east-west).
    const CGeoLine_Rhumb slanting(LatLon(20, 170), LatLon(40, -170));
    EXPECT_DOUBLE_EQ(Lon(slanting.CalculateMidPoint()), -180);
}

TEST(RhumbLine, GeneralMidpointIsHalfwayInIsometricLatitude)
{
    const CGeoPoint a = LatLon(10, -20), b = LatLon(70, 30);
    const CGeoLine_Rhumb line(a, b);
    const CGeoPoint mid = line.CalculateMidPoint();
    const auto psi = [](const CGeoPoint& p)
    { return p.GetLatitude(CGeoPoint::Isometric, pvc::CAngle::Radians); };
    EXPECT_NEAR(psi(mid), (psi(a) + psi(b)) / 2, 1e-15);
    EXPECT_DOUBLE_EQ(Lon(mid), 5);
    // The midpoint lies on the line (same bearing from the start), halfway on a Mercator chart rather
    // than halfway in distance.
    EXPECT_NEAR(line.CalculateBearing(a, mid).GetValue(Deg), line.GetBearing().GetValue(Deg), 1e-9);
    EXPECT_NEAR(line.CalculateBearing(mid, b).GetValue(Deg), line.GetBearing().GetValue(Deg), 1e-9);
    EXPECT_EQ(line.GetMidPoint(a, b), mid); // cached
    // Nearly north-south: the centre of the spanned rectangle.
    const CGeoPoint n = CGeoLine_Rhumb(LatLon(10, 5), LatLon(70, 5)).CalculateMidPoint();
    EXPECT_DOUBLE_EQ(Lat(n), 40);
    EXPECT_DOUBLE_EQ(Lon(n), 5);

    // Nearly east-west (under 0.01 degree of latitude): the rectangle's centre only while that centre
    // lies below 60 degrees, signed; from 60 on the general path, a few 1e-7 degree off the centre.
    const struct
    {
        double south, north;
        bool centre;
    } rows[] = {
        {59.986, 59.994, true}, {59.996, 60.004, false}, {69.996, 70.004, false}, {-70.004, -69.996, true}};
    for (const auto& row : rows)
    {
        const CGeoPoint s = LatLon(row.south, 0), e = LatLon(row.north, 100);
        const CGeoPoint m = CGeoLine_Rhumb(s, e).CalculateMidPoint();
        const double centreLat = (row.south + row.north) / 2;
        if (row.centre)
            EXPECT_NEAR(Lat(m), centreLat, 1e-12) << row.south;
        else
        {
            EXPECT_NEAR(psi(m), (psi(s) + psi(e)) / 2, 1e-15) << row.south;
            EXPECT_GT(std::abs(Lat(m) - centreLat), 1e-7) << row.south;
        }
        EXPECT_NEAR(Lon(m), 50, 1e-12) << row.south;
    }
}

TEST(RhumbLine, EndFromBearingAndDistance)
{
    const CGeoLine_Rhumb probe;
    // Due east: the parallel radius at the start latitude.
    const CGeoPoint start = LatLon(60, 10);
    const CGeoPoint east =
        probe.InitandCalculateEnd(start, CBrg(90, Deg), CDistance(100000, CDistance::Metres));
    EXPECT_NEAR(Lat(east), 60, 1e-9);
    EXPECT_NEAR((Lon(east) - 10) * std::numbers::pi / 180 * start.GetParallelRadius(pvc::CAngle::Radians),
                100000, 1e-6);
    // Due north along a meridian.
    const CGeoPoint north = probe.InitandCalculateEnd(LatLon(0, 0), CBrg(0, Deg), CDistance(110574.38855, 5));
    EXPECT_NEAR(Lat(north), 1, 1e-7);
    EXPECT_EQ(Lon(north), 0);
    // More than half a turn of longitude has no end; neither has an invalid start.
    EXPECT_FALSE(probe.InitandCalculateEnd(LatLon(80, 0), CBrg(90, Deg), CDistance(2000, 1)).IsValid());
    EXPECT_TRUE(probe.InitandCalculateEnd(LatLon(80, 0), CBrg(90, Deg), CDistance(1000, 1)).IsValid());
    EXPECT_FALSE(probe.InitandCalculateEnd(CGeoPoint(), CBrg(0, Deg), CDistance(1, 1)).IsValid());

    // A line built this way keeps the bearing and distance exactly.
    const CBrg bearing(33.3, Deg);
    const CDistance distance(1234.5, CDistance::NauticalMiles);
    const CGeoLine_Rhumb line(LatLon(-20, 100), bearing, distance);
    EXPECT_EQ(line.GetLength(), distance);
    EXPECT_EQ(line.GetBearing(), bearing);
    // ... and measuring the same points anew agrees to the millimetre.
    const CGeoLine_Rhumb measured(line.GetStart(), line.GetEnd());
    EXPECT_NEAR(Metres(measured.GetLength()), Metres(distance), 1e-3);
    EXPECT_NEAR(measured.GetBearing().GetValue(Deg), 33.3, 1e-9);
}

// The end's latitude starts its meridian-distance inversion at the start's latitude; it must land where
// the general inversion does, for short and long steps, across the equator and up to (and past) a pole.
TEST(RhumbLine, EndLatitudeMatchesTheGeneralMeridianInversion)
{
    const CGeoLine_Rhumb probe;
    const double starts[] = {-89.9, -60, -1e-9, 0, 0.3, 45, 75, 89.99};
    const double distances[] = {0.5, 1.5, 800, 25000, 400000, 5e6, 2.1e7};
    for (const double lat : starts)
        for (const double d : distances)
            for (double bearing = 0; bearing < 360; bearing += 22.5)
            {
                const CGeoPoint start = LatLon(lat, 10);
                const CBrg brg(bearing, Deg);
                const CGeoPoint end = probe.InitandCalculateEnd(start, brg, CDistance(d, CDistance::Metres));
                if (!end.IsValid())
                    continue;
                const double target = Metres(start.GetMeridianDistance()) + brg.GetCos() * d;
                const double expected = pvc::LatitudeFromMeridianDistance(Deg, target);
                // Past a pole the general inversion's latitude is folded back by the point.
                if (std::abs(expected) > 90)
                    continue;
                EXPECT_NEAR(Lat(end), expected, 1e-12) << lat << " " << d << " " << bearing;
                // The longitude from the isometric latitudes as the points derive them.
                const double dNorth = brg.GetCos() * d;
                if (std::abs(dNorth) <= 1)
                    continue;
                const double dPsi = LatLon(expected, 0).GetLatitude(CGeoPoint::Isometric, pvc::CAngle::Radians) -
                                    start.GetLatitude(CGeoPoint::Isometric, pvc::CAngle::Radians);
                const double lon = 10 + brg.GetSin() * d * dPsi / dNorth * 180 / std::numbers::pi;
                if (std::abs(lon) < 180)
                {
                    EXPECT_NEAR(Lon(end), lon, 1e-9) << lat << " " << d << " " << bearing;
                }
            }
}

TEST(RhumbLine, CopiesKeepTheirCachesAndCreateMakesTheSameKind)
{
    const CGeoLine_Rhumb line(LatLon(-20, 100), CBrg(33.3, Deg), CDistance(1234.5, CDistance::NauticalMiles));
    const auto clone = line.Clone();
    EXPECT_EQ(clone->GetLength(), line.GetLength());
    EXPECT_EQ(clone->GetEnd(), line.GetEnd());
    const auto created = line.Create(LatLon(0, 0), LatLon(0, 1));
    ASSERT_NE(dynamic_cast<const CGeoLine_Rhumb*>(created.get()), nullptr);
    EXPECT_EQ(created->GetEnd(), LatLon(0, 1));
}
TEST(RhumbLine, AgreesWithGeographicLib)
{
    const auto inverse = geotest::ReadGeodesicExpectations('R');
    ASSERT_GT(inverse.size(), 500u);
    double worstLength = 0, worstBearing = 0;
    for (const auto& r : inverse)
    {
        const auto& v = r.values;
        SCOPED_TRACE(testing::Message() << v[0] << " " << v[1] << " -> " << v[2] << " " << v[3]);
        const CGeoLine_Rhumb line(LatLon(v[0], v[1]), LatLon(v[2], v[3]));
        const double length = Metres(line.GetLength());
        EXPECT_NEAR(length, v[5], 0.01 + 1e-9 * v[5]);
        worstLength = std::max(worstLength, std::abs(length - v[5]) / (0.01 + 1e-9 * v[5]));
        // Half a turn of longitude apart, east and west are equally short: only the length is compared.
        if (v[5] > 1 && std::abs(std::abs(v[1] - v[3]) - 180) > 1e-9)
        {
            const double d = std::abs(std::fmod(line.GetBearing().GetValue(Deg) - v[4] + 540, 360) - 180);
            EXPECT_LT(d, 1e-6);
            worstBearing = std::max(worstBearing, d);
        }
    }
    const auto direct = geotest::ReadGeodesicExpectations('E');
    ASSERT_GT(direct.size(), 200u);
    double worstEnd = 0;
    for (const auto& r : direct)
    {
        const auto& v = r.values;
        SCOPED_TRACE(testing::Message() << v[0] << " " << v[1] << " " << v[2] << " " << v[3]);
        const CGeoLine_Rhumb line(LatLon(v[0], v[1]), CBrg(v[2], Deg), CDistance(v[3], CDistance::Metres));
        ASSERT_TRUE(line.GetEnd().IsValid());
        const double miss =
            Metres(geo::CGeoLine_GreatCircle().CalculateDistance(line.GetEnd(), LatLon(v[4], v[5])));
        EXPECT_LT(miss, 0.01 + 1e-9 * v[3]);
        worstEnd = std::max(worstEnd, miss / (0.01 + 1e-9 * v[3]));
    }
    std::printf("rhumb lines: length %.3g and ends %.3g of the tolerance, bearings %.3g deg\n", worstLength,
                worstEnd, worstBearing);
}
} // namespace
