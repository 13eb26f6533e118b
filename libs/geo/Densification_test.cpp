/*
 * Checks two things: the final bearing of three kinds of line, and the step estimate used to add
 * points to curved ones. Bearings are compared with hand-picked lines and with tabulated
 * expectations, always by the gap around the circle where 0 and 360 could meet. The step tests go
 * from the band tables through worked values to bad inputs and a sweep over latitudes and
 * bearings.
 */
#include "geo/Densification.h"
#include "geo/CylindricalLine.h"
#include "geo/GeoTestPoints.h"
#include "geo/GeodesicExpectations.h"
#include "geo/GreatCircleLine.h"
#include "geo/RhumbLine.h"
#include "geo/Vector3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace geo;
using pvc::CBrg;
using pvc::CDistance;
using pvc::CGeoPoint;

namespace
{
using geotest::Deg;
using geotest::LatLon;

double AngleGap(double a, double b)
{
    // Folds the difference into -180 to 180 before taking its size: 359 against 1 gives 898, then
    // 178, then -2, so the gap is 2 and not 358.
    return std::abs(std::fmod(a - b + 540, 360) - 180);
}

double AntipodalGap(double lat1, double lon1, double lat2, double lon2)
{
    // Measures from the first point to the antipode of the second. The shift by 180 takes the sign
    // that keeps the longitude in range: 20 becomes -160, and -20 becomes 160.
    const CGeoPoint a = LatLon(lat1, lon1), b = LatLon(-lat2, lon2 + (lon2 > 0 ? -180 : 180));
    return VectorFromGeoPoint(a, 0).AngleTo(VectorFromGeoPoint(b, 0)).GetValue(Deg);
}

double Step(double lat, double bearing, double toleranceMetres, double refLat, double length)
{
    // The longitudes 10 and 20 are arbitrary, since the estimate reads just the latitudes of its
    // two points.
    return CalculateDensificationStep(LatLon(lat, 10), CBrg(bearing, Deg),
                                      CDistance(toleranceMetres, CDistance::Metres), LatLon(refLat, 20), length)
        .GetValue(CDistance::Metres);
}
} // namespace

TEST(FinalBearing, SimpleLinesOfEachKind)
{
    EXPECT_NEAR(CGeoLine_GreatCircle(LatLon(0, 0), LatLon(0, 90)).CalculateFinalBearing(), 90, 1e-9);
    EXPECT_NEAR(CGeoLine_Rhumb(LatLon(10, 10), CBrg(45, Deg), CDistance(500000, CDistance::Metres))
                    .CalculateFinalBearing(),
                45, 1e-6);
    EXPECT_NEAR(CGeoLine_Rhumb(LatLon(10, 10), LatLon(-20, 10)).CalculateFinalBearing(), 180, 1e-9);
    EXPECT_NEAR(CGeoLine_Cylindrical(LatLon(0, 0), LatLon(0, -30)).CalculateFinalBearing(), 270, 1e-9);
    // Due north ends at 0, never 360.
    const double north = CGeoLine_GreatCircle(LatLon(0, 5), LatLon(40, 5)).CalculateFinalBearing();
    EXPECT_GE(north, 0);
    EXPECT_LT(north, 360);
    EXPECT_LT(AngleGap(north, 0), 1e-9);
}

TEST(FinalBearing, AgreesWithGeographicLib)
{
    int checked = 0;
    for (const auto& r : geotest::ReadGeodesicExpectations('G'))
    {
        const auto& v = r.values;
        const bool opposite = std::abs(std::abs(v[1] - v[3]) - 180) < 1e-9;
        // Near the antipode a tiny shift of an end point swings the great circle's direction, so a
        // comparison to 1e-6 degrees would mean nothing within 3 degrees of it.
        if (v[4] < 1 || opposite || AntipodalGap(v[0], v[1], v[2], v[3]) < 3.0)
            continue;
        SCOPED_TRACE(testing::Message() << v[0] << " " << v[1] << " -> " << v[2] << " " << v[3]);
        const double b = CGeoLine_GreatCircle(LatLon(v[0], v[1]), LatLon(v[2], v[3])).CalculateFinalBearing();
        EXPECT_LT(AngleGap(b, v[6]), 1e-6);
        ++checked;
    }
    // Without this count the test would also pass if the table were empty or the filter dropped
    // nearly all rows.
    EXPECT_GT(checked, 1800);
    // A rhumb line keeps its bearing: the final bearing is the initial one.
    for (const auto& r : geotest::ReadGeodesicExpectations('R'))
    {
        const auto& v = r.values;
        // With longitudes 180 degrees apart, east and west are equally short, so the bearing has
        // two right answers.
        if (v[5] < 1 || std::abs(std::abs(v[1] - v[3]) - 180) < 1e-9)
            continue;
        EXPECT_LT(AngleGap(CGeoLine_Rhumb(LatLon(v[0], v[1]), LatLon(v[2], v[3])).CalculateFinalBearing(), v[4]),
                  1e-6);
    }
}

TEST(DensificationStep, BandTables)
{
    EXPECT_DOUBLE_EQ(detail::CosineBand(0), 0.9962);
    EXPECT_DOUBLE_EQ(detail::CosineBand(-12), 0.9659);
    EXPECT_DOUBLE_EQ(detail::CosineBand(90), 0.0001); // cos 95 is negative: floored
    EXPECT_DOUBLE_EQ(detail::CosineBand(365), 0.9962); // band 36 wraps to 0
    // 15 falls in band 1, whose centre is also 15, so this is 1 / sin 15; the cotangent of 20
    // below is instead read at its band centre, 25.
    EXPECT_DOUBLE_EQ(detail::CosecantBand(15), 3.8637);
    EXPECT_DOUBLE_EQ(detail::CosecantBand(95), 1.0038);
    EXPECT_DOUBLE_EQ(detail::CotangentBand(20), 2.1445);
    EXPECT_DOUBLE_EQ(detail::CotangentBand(180), 11.4301); // band 18 wraps to 0
    EXPECT_DOUBLE_EQ(detail::CosineBand(std::numeric_limits<double>::quiet_NaN()), 0.9962);
}

TEST(DensificationStep, WorkedCases)
{
    struct SCase
    {
        double lat, bearing, tolerance, refLat, length, step, within;
    };
    // The first two rows show the square-root law: ten times the tolerance gives 3016.08 * 3.1623
    // = 9537.68 m.
    const SCase cases[] = {
        {50, 90, 1, 50, 100000, 3016.08, 0.01},
        {50, 90, 10, 50, 100000, 9537.68, 0.01},
        {0, 0, 1, 0, 10000, 10.0, 0.001},
        // A coarse tolerance: the 600 nautical mile ceiling.
        {50, 90, 1e9, 50, 1000, 600 * 1852.0, 1e-6},
        // The floor: a thousandth of a long line.
        {50, 90, 1, 50, 1e8, 1e5, 1e-6},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.lat << " " << c.bearing << " " << c.tolerance);
        EXPECT_NEAR(Step(c.lat, c.bearing, c.tolerance, c.refLat, c.length), c.step, c.within);
    }
}

TEST(DensificationStep, BadInputsKeepTheFloor)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A thousandth of 5000 m is 5 m, the floor that remains when the tolerance or the latitude is
    // unusable.
    EXPECT_DOUBLE_EQ(Step(50, 90, 0, 50, 5000), 5.0);
    EXPECT_DOUBLE_EQ(Step(50, 90, -3, 50, 5000), 5.0);
    EXPECT_DOUBLE_EQ(Step(50, 90, nan, 50, 5000), 5.0);
    EXPECT_DOUBLE_EQ(Step(nan, 90, 1, 50, 5000), 5.0);
    EXPECT_DOUBLE_EQ(Step(50, 90, 0, 50, 0), 0.0);
    // Whatever the inputs, a finite positive tolerance and length give a finite positive step.
    for (double lat = -90; lat <= 90; lat += 7.5)
        for (double b = 0; b < 360; b += 15)
        {
            // The reference lies in the opposite hemisphere; 20 is the floor for a 20000 m line.
            const double s = Step(lat, b, 0.5, -lat, 20000);
            EXPECT_TRUE(std::isfinite(s) && s >= 20) << lat << " " << b;
        }
}
