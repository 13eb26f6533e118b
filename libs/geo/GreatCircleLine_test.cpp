#include "geo/GreatCircleLine.h"

#include "geo/CylindricalLine.h"
#include "geo/GeoTestPoints.h"

#include "geo/GeodesicExpectations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

using geo::CGeoLine_Cylindrical;
using geo::CGeoLine_GreatCircle;
using pvc::CBrg;
using pvc::CDistance;
using pvc::CGeoPoint;

namespace
{
using geotest::Deg;
using geotest::LatLon;
using geotest::Lat;
using geotest::Lon;
constexpr double A = CGeoPoint::SemiMajorAxis;
constexpr double B = CGeoPoint::SemiMinorAxis;

double BearingDifference(double a, double b)
{
    const double d = std::abs(std::fmod(a - b + 540, 360) - 180);
    return d;
}

// Angle at the earth's centre between the two points and their antipodes, in degrees.
double AntipodalGap(double lat1, double lon1, double lat2, double lon2)
{
    const CGeoPoint a = LatLon(lat1, lon1), b = LatLon(-lat2, lon2 + (lon2 > 0 ? -180 : 180));
    const geo::CVector3 u = geo::VectorFromGeoPoint(a, 0), v = geo::VectorFromGeoPoint(b, 0);
    return u.AngleTo(v).GetValue(Deg);
}

TEST(GreatCircleLine, AgreesWithGeographicLibAwayFromTheAntipode)
{
    const auto rows = geotest::ReadGeodesicExpectations('G');
    ASSERT_GT(rows.size(), 2000u);
    int checked = 0;
    double worstLength = 0, worstBearing = 0, worstMid = 0, worstInZone = 0;
    for (const auto& r : rows)
    {
        const auto& v = r.values;
        SCOPED_TRACE(testing::Message() << v[0] << " " << v[1] << " -> " << v[2] << " " << v[3]);
        const CGeoLine_GreatCircle line(LatLon(v[0], v[1]), LatLon(v[2], v[3]));
        const double length = Metres(line.GetLength());
        ASSERT_TRUE(std::isfinite(length));
        // Within 3 degrees of the antipode (one end to the other end's antipode) the iteration may not settle
        // and the bearings swing fast: there only a finite length is asked for.
        if (AntipodalGap(v[0], v[1], v[2], v[3]) < 3.0)
        {
            worstInZone = std::max(worstInZone, std::abs(length - v[4]));
            continue;
        }
        ++checked;
        // Over a pole the length comes from meridian arcs, whose series is good to about 2 mm.
        const bool opposite = std::abs(std::abs(v[1] - v[3]) - 180) < 1e-9;
        EXPECT_NEAR(length, v[4], opposite ? 2.5e-3 : 1e-3);
        worstLength = std::max(worstLength, std::abs(length - v[4]));
        if (v[4] > 0.01)
        {
            const double initial = line.GetBearing().GetValue(Deg);
            const double final = line.CalculateBearing(line.GetEnd(), line.GetStart()).GetValue(Deg);
            EXPECT_LT(BearingDifference(initial, v[5]), 1e-6) << initial;
            EXPECT_LT(BearingDifference(final, v[6] + 180), 1e-6) << final;
            worstBearing = std::max(
                {worstBearing, BearingDifference(initial, v[5]), BearingDifference(final, v[6] + 180)});
        }
        // Lines over about a degree take the midpoint from the inverse and direct methods; shorter ones
        // from a geometric search, which drawing needs fast rather than exact: within 1.5e-5 of the
        // length (1.2 m on a line of a degree, 1 mm below 70 m).
        const double mid =
            Metres(CGeoLine_GreatCircle().CalculateDistance(line.CalculateMidPoint(), LatLon(v[7], v[8])));
        EXPECT_LT(mid, v[4] > 150000 ? 1e-3 : std::max(1e-3, 1.5e-5 * v[4]));
        if (v[4] > 150000)
        {
            worstMid = std::max(worstMid, mid);
        }
    }
    EXPECT_GT(checked, 1900);
    std::printf(
        "%d geodesics: length %.3g m, bearings %.3g deg, midpoints of long lines %.3g m; length near the "
        "antipode %.3g m\n",
        checked, worstLength, worstBearing, worstMid, worstInZone);
}

TEST(GreatCircleLine, DirectMethodAgreesWithGeographicLib)
{
    const auto rows = geotest::ReadGeodesicExpectations('D');
    ASSERT_GT(rows.size(), 200u);
    double worst = 0;
    for (const auto& r : rows)
    {
        const auto& v = r.values;
        SCOPED_TRACE(testing::Message() << v[0] << " " << v[1] << " " << v[2] << " " << v[3]);
        const CGeoLine_GreatCircle line(LatLon(v[0], v[1]), CBrg(v[2], Deg),
                                        CDistance(v[3], CDistance::Metres));
        const double miss =
            Metres(CGeoLine_GreatCircle().CalculateDistance(line.GetEnd(), LatLon(v[4], v[5])));
        EXPECT_LT(miss, 1e-3);
        worst = std::max(worst, miss);
    }
    std::printf("direct: %.3g m\n", worst);
}

TEST(GreatCircleLine, NoPairNearTheAntipodeGivesNaN)
{
    int pairs = 0;
    for (double lat = -89.5; lat <= 89.5; lat += 2.5)
        for (double dLat = -1; dLat <= 1; dLat += 0.125)
            for (double dLon = -1; dLon <= 1; dLon += 0.0625)
            {
                const auto r = CGeoLine_GreatCircle::CalculateLengthAndBearings(
                    LatLon(lat, 10), LatLon(-lat + dLat, -170 + dLon));
                ++pairs;
                ASSERT_TRUE(std::isfinite(Metres(r.length)) && std::isfinite(r.initial.GetValue(Deg)) &&
                            std::isfinite(r.final.GetValue(Deg)))
                    << lat << " " << dLat << " " << dLon;
                // Never longer than half the meridian plus a margin, never shorter than the way round
                // the equator would allow.
                ASSERT_LT(Metres(r.length), 20003931.5 + 1) << lat << " " << dLat << " " << dLon;
                ASSERT_GT(Metres(r.length), 19000000) << lat << " " << dLat << " " << dLon;
            }
    EXPECT_GT(pairs, 10000);
}

TEST(GreatCircleLine, QuarterOfTheEquator)
{
    const CGeoLine_GreatCircle line(LatLon(0, 0), LatLon(0, 90));
    EXPECT_NEAR(Metres(line.GetLength()), std::numbers::pi * A / 2, 1e-6);
    EXPECT_NEAR(line.GetBearing().GetValue(Deg), 90, 1e-12);
    EXPECT_NEAR(line.CalculateBearing(line.GetEnd(), line.GetStart()).GetValue(Deg), 270, 1e-12);
    const CGeoPoint mid = line.CalculateMidPoint();
    EXPECT_NEAR(Lat(mid), 0, 1e-12);
    EXPECT_NEAR(Lon(mid), 45, 1e-12);
    EXPECT_EQ(line.NeedsInterpolation(), 1);
}

TEST(GreatCircleLine, OppositeMeridiansGoOverThePoleAndArriveHeadingAway)
{
    const double poleToPole = 2 * 10001965.7293; // the quarter meridian of this ellipsoid
    struct
    {
        double lat;
        double initial, final; // the final bearing as travelled on arrival
    } const cases[] = {{60, 0, 180}, {-60, 180, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.lat);
        const CGeoPoint a = LatLon(c.lat, 90), b = LatLon(c.lat, -90);
        const auto r = CGeoLine_GreatCircle::CalculateLengthAndBearings(a, b);
        const double arc = std::abs(Metres(a.GetMeridianDistance()));
        EXPECT_NEAR(Metres(r.length), poleToPole - 2 * arc, 1e-3);
        EXPECT_EQ(r.initial.GetValue(Deg), c.initial);
        EXPECT_EQ(r.final.GetValue(Deg), c.final);
        // The way back leaves heading for the same pole.
        const CGeoLine_GreatCircle line(a, b);
        EXPECT_EQ(line.CalculateBearing(b, a).GetValue(Deg), c.initial);
    }
}

TEST(GreatCircleLine, EndFromBearingAndDistance)
{
    const CGeoLine_GreatCircle probe;
    const CGeoPoint start = LatLon(-33.9, 18.4);
    EXPECT_EQ(probe.InitandCalculateEnd(start, CBrg(45, Deg), CDistance(0, CDistance::Metres)), start);
    EXPECT_FALSE(probe.InitandCalculateEnd(CGeoPoint(), CBrg(45, Deg), CDistance(1, 1)).IsValid());
    // A negative distance travels the other way.
    const CGeoPoint back =
        probe.InitandCalculateEnd(start, CBrg(45, Deg), CDistance(-500000, CDistance::Metres));
    const CGeoPoint turned =
        probe.InitandCalculateEnd(start, CBrg(225, Deg), CDistance(500000, CDistance::Metres));
    EXPECT_NEAR(Lat(back), Lat(turned), 1e-12);
    EXPECT_NEAR(Lon(back), Lon(turned), 1e-12);

    // A line built this way answers its own bearing and distance exactly; the way back is computed.
    const CGeoLine_GreatCircle line(start, CBrg(45, Deg), CDistance(5000, CDistance::NauticalMiles));
    EXPECT_EQ(line.GetLength(), CDistance(5000, CDistance::NauticalMiles));
    EXPECT_EQ(line.GetBearing(), CBrg(45, Deg));
    const double reverse = line.CalculateBearing(line.GetEnd(), line.GetStart()).GetValue(Deg);
    const CGeoLine_GreatCircle measured(line.GetStart(), line.GetEnd());
    EXPECT_NEAR(reverse, measured.CalculateBearing(measured.GetEnd(), measured.GetStart()).GetValue(Deg),
                1e-9);
    EXPECT_NEAR(Metres(line.GetLength()), 5000 * 1852, 1e-3);
    const auto clone = line.Clone();
    EXPECT_EQ(clone->GetEnd(), line.GetEnd());
    EXPECT_EQ(clone->GetMidPoint(line.GetStart(), line.GetEnd()), line.CalculateMidPoint());
    ASSERT_NE(dynamic_cast<const CGeoLine_GreatCircle*>(line.Create(start, start).get()), nullptr);
    EXPECT_FALSE(CGeoLine_GreatCircle(start, CGeoPoint()).IsValid());
}

// Points along the line, from the direct method.
std::vector<CGeoPoint> Along(const CGeoLine_GreatCircle& line, int steps)
{
    std::vector<CGeoPoint> points;
    const double length = Metres(line.GetLength());
    for (int k = 0; k <= steps; ++k)
        points.push_back(line.InitandCalculateEnd(line.GetStart(), line.GetBearing(),
                                                  CDistance(length * k / steps, CDistance::Metres)));
    return points;
}

TEST(GreatCircleLine, BoundingRectangleHoldsTheWholeLine)
{
    // 50 N 10 W to 50 N 100 E: the line bulges north of its ends; east and west stay the ends'.
    const CGeoLine_GreatCircle bulging(LatLon(50, -10), LatLon(50, 100));
    const geo::SCylRect r = bulging.GetBoundingCylRect();
    EXPECT_EQ(r.west, -100000000);
    EXPECT_EQ(r.east, 1000000000);
    EXPECT_EQ(r.south, 500000000);
    double highest = 0;
    for (const CGeoPoint& p : Along(bulging, 200))
        highest = std::max(highest, Lat(p));
    EXPECT_GT(r.GetNorth(0), highest);
    EXPECT_LT(r.GetNorth(0), highest + 0.05 * (highest - 50));

    // Lines that run more north-south than east-west, yet peak between their ends.
    const CGeoLine_GreatCircle overshooting(LatLon(-50.8402877, 76.8285556),
                                            LatLon(74.4871294, -164.6580967));
    EXPECT_GT(overshooting.GetBoundingCylRect().GetNorth(0), 74.62);
    const CGeoLine_GreatCircle dipping(LatLon(-82.3646955, -19.6591077), LatLon(35.9115382, -136.7551764));
    EXPECT_LT(dipping.GetBoundingCylRect().GetSouth(0), -82.905);

    std::mt19937_64 random(4103);
    std::uniform_real_distribution<double> lat(-85, 85), lon(-180, 180);
    for (int i = 0; i < 6000; ++i)
    {
        const CGeoPoint a = LatLon(lat(random), lon(random)), b = LatLon(lat(random), lon(random));
        if (AntipodalGap(Lat(a), Lon(a), Lat(b), Lon(b)) < 3)
            continue;
        const CGeoLine_GreatCircle line(a, b);
        const geo::SCylRect bounds = line.GetBoundingCylRect();
        for (const CGeoPoint& p : Along(line, 40))
            ASSERT_TRUE(bounds.Contains(p))
                << i << ": " << geo::ToCylPoint(a).ToString().toStdString() << " to "
                << geo::ToCylPoint(b).ToString().toStdString() << " " << bounds.ToString().toStdString()
                << " misses " << geo::ToCylPoint(p).ToString().toStdString();
    }
}

TEST(CylindricalLine, StraightInLatitudeAndLongitude)
{
    const CGeoLine_Cylindrical probe;
    // 1200 miles due east from 170 E along the equator: 20 degrees, wrapped to 170 W.
    const CGeoPoint end = probe.InitandCalculateEnd(LatLon(0, 170), CBrg(90, Deg), CDistance(1200, 1));
    EXPECT_NEAR(Lat(end), 0, 1e-12);
    EXPECT_NEAR(Lon(end), -170, 1e-12);
    // Landing on 180 exactly takes the turn off too.
    EXPECT_EQ(Lon(probe.InitandCalculateEnd(LatLon(0, 170), CBrg(90, Deg), CDistance(600, 1))), -180);
    EXPECT_EQ(Lat(probe.InitandCalculateEnd(LatLon(80, 0), CBrg(0, Deg), CDistance(1200, 1))), 90); // clamped

    const CGeoLine_Cylindrical line(LatLon(10, 170), LatLon(-20, -170));
    EXPECT_EQ(line.NeedsInterpolation(), 0);
    EXPECT_NEAR(line.GetLength().GetValue(CDistance::NauticalMiles), std::hypot(30, 20) * 60, 1e-9);
    EXPECT_NEAR(line.GetBearing().GetValue(Deg), std::atan2(20, -30) * 180 / std::numbers::pi, 1e-12);
    const CGeoPoint mid = line.CalculateMidPoint();
    EXPECT_EQ(Lat(mid), -5);
    EXPECT_EQ(std::abs(Lon(mid)), 180);
    const geo::SCylRect bounds = line.GetBoundingCylRect();
    EXPECT_TRUE(bounds.Crosses());
    EXPECT_TRUE(line.IsValid());
    EXPECT_FALSE(CGeoLine_Cylindrical(LatLon(0, 0), CGeoPoint()).IsValid());
    const CGeoLine_Cylindrical built(LatLon(0, 170), CBrg(90, Deg), CDistance(1200, 1));
    EXPECT_NEAR(Lon(built.GetEnd()), -170, 1e-12);
    EXPECT_NEAR(built.GetLength().GetValue(CDistance::NauticalMiles), 1200, 1e-9);
}
} // namespace
