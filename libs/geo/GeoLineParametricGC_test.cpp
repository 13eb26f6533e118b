/*
 * Checks the parametric great circle against a table of expected solutions, then against cases
 * whose answers follow from geometry: poles, meridians, the equator and opposite points. Further
 * tests cover unset input, copying, and whether bounding rectangles hold points sampled along
 * pseudo-random arcs. Helpers build points from parametric latitudes, turn lengths into radians of
 * arc and compare angles around the circle.
 */
#include "geo/GeoLineParametricGC.h"

#include "geo/GeoTestPoints.h"
#include "geo/GeodesicExpectations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{
using geo::CGeoLine_ParametricGC;
using pvc::CGeoPoint;
using geotest::Deg;
// About 3437.75, the 57.2958 degrees of a radian at 60 miles each, so that lengths can be compared
// as arcs.
constexpr double MilesPerRadian = 180 / std::numbers::pi * 60;
const QString Table = QStringLiteral("libs/geo/testdata/parametric_expectations.csv");

// Parametric latitudes put the points directly on the auxiliary sphere; read as geodetic, the same
// numbers would give other points except at the equator and poles.
CGeoPoint Parametric(double beta, double lon)
{
    CGeoPoint p;
    p.SetLatLon(beta, lon, CGeoPoint::Parametric, Deg, false);
    return p;
}

double Beta(const CGeoPoint& p)
{
    return p.GetLatitude(CGeoPoint::Parametric, Deg);
}

// Measures the short way round, so 359.9 and 0.1 differ by 0.2 and not by 359.8.
double AngleGap(double a, double b)
{
    const double d = std::fmod(std::abs(a - b), 360.0);
    return std::min(d, 360 - d);
}

double Radians(const pvc::CDistance& d)
{
    return d.GetValue(pvc::CDistance::NauticalMiles) / MilesPerRadian;
}

TEST(ParametricGreatCircle, InverseMatchesTheSphereSolution)
{
    const auto rows = geotest::ReadGeodesicExpectations('P', Table);
    // Without a minimum count, a table that yields no rows would skip the loop and pass.
    ASSERT_GE(rows.size(), 100u);
    for (const auto& row : rows)
    {
        // A row holds both ends as latitude and longitude, the arc in radians, the initial and
        // final bearings, then the midpoint's latitude and longitude.
        const auto& v = row.values;
        SCOPED_TRACE(testing::Message() << v[0] << ' ' << v[1] << " -> " << v[2] << ' ' << v[3]);
        const CGeoLine_ParametricGC line(Parametric(v[0], v[1]), Parametric(v[2], v[3]));
        EXPECT_NEAR(Radians(line.GetLength()), v[4], 1e-9);
        EXPECT_LT(AngleGap(line.GetBearing().GetValue(Deg), v[5]), 1e-7);
        EXPECT_LT(AngleGap(line.CalculateFinalBearing(), v[6]), 1e-7);
        const CGeoPoint mid = line.CalculateMidPoint();
        EXPECT_NEAR(Beta(mid), v[7], 1e-7);
        EXPECT_LT(AngleGap(mid.GetLongitude(Deg), v[8]), 1e-7);
        // The reversed line measures the same and answers from its own cache.
        EXPECT_NEAR(Radians(line.CalculateDistance(line.GetEnd(), line.GetStart())), v[4], 1e-9);
    }
}

TEST(ParametricGreatCircle, DirectMatchesTheSphereSolution)
{
    const auto rows = geotest::ReadGeodesicExpectations('Q', Table);
    ASSERT_GE(rows.size(), 50u);
    for (const auto& row : rows)
    {
        // Here a row holds the start, the bearing, the arc in radians and the expected end, which
        // the constructor computes.
        const auto& v = row.values;
        SCOPED_TRACE(testing::Message() << v[0] << ' ' << v[1] << " az " << v[2] << " s " << v[3]);
        const CGeoLine_ParametricGC line(Parametric(v[0], v[1]), pvc::CBrg(v[2], Deg),
                                         pvc::CDistance(v[3] * MilesPerRadian, pvc::CDistance::NauticalMiles));
        EXPECT_NEAR(Beta(line.GetEnd()), v[4], 1e-7);
        EXPECT_LT(AngleGap(line.GetEnd().GetLongitude(Deg), v[5]), 1e-7);
    }
}

TEST(ParametricGreatCircle, PolesMeridiansAndAntipodesHaveDefinedAnswers)
{
    struct SCase
    {
        const char* what;
        CGeoPoint a, b;
        double initial, final;
    };
    // Initial and final bearings agree because these arcs follow a meridian or the equator. In the
    // last case the longitudes differ by 340 degrees, which has to be taken as 20 degrees
    // westward.
    const SCase cases[] = {
        {"from the north pole", Parametric(90, 0), Parametric(10, 40), 180, 180},
        {"from the south pole", Parametric(-90, 0), Parametric(10, 40), 0, 0},
        {"to the north pole", Parametric(10, 40), Parametric(90, 0), 0, 0},
        {"southward on a meridian", Parametric(30, 12), Parametric(-20, 12), 180, 180},
        {"northward on a meridian", Parametric(-20, 12), Parametric(30, 12), 0, 0},
        {"east along the equator", Parametric(0, 10), Parametric(0, 50), 90, 90},
        {"west across 180", Parametric(0, -170), Parametric(0, 170), 270, 270},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto [initial, final] = CGeoLine_ParametricGC::SolveBearings(c.a, c.b);
        EXPECT_LT(AngleGap(initial, c.initial), 1e-9);
        EXPECT_LT(AngleGap(final, c.final), 1e-9);
    }

    // Antipodes: the midpoint lies a quarter circle from both ends.
    const CGeoLine_ParametricGC across(Parametric(20, 30), Parametric(-20, -150));
    const CGeoPoint mid = across.CalculateMidPoint();
    // An unset midpoint would only turn the distance below into NaN, so the test stops here first.
    ASSERT_TRUE(mid.IsValid());
    EXPECT_NEAR(Radians(across.CalculateDistance(across.GetStart(), mid)), std::numbers::pi / 2, 1e-12);
    // So tight a tolerance needs the chord form in ArcBetween: near a cosine of -1, acos can be
    // off by about 1e-8.
    EXPECT_NEAR(Radians(across.GetLength()), std::numbers::pi, 1e-12);

    // 5400 miles is a quarter circle of the auxiliary sphere.
    const CGeoLine_ParametricGC quarter(Parametric(35, 20), pvc::CBrg(77, Deg),
                                        pvc::CDistance(5400, pvc::CDistance::NauticalMiles));
    // The first line keeps its 5400 miles as given and would return them unmeasured, so a second
    // line is built from the two ends.
    const CGeoLine_ParametricGC measured(quarter.GetStart(), quarter.GetEnd());
    EXPECT_NEAR(measured.GetLength().GetValue(pvc::CDistance::NauticalMiles), 5400, 1e-8);
}

TEST(ParametricGreatCircle, UnsetPointsGiveUnsetAnswersNotNaNPoints)
{
    const CGeoLine_ParametricGC line(CGeoPoint(), Parametric(10, 10));
    EXPECT_FALSE(line.IsValid());
    EXPECT_FALSE(line.CalculateMidPoint().IsValid());
    EXPECT_TRUE(std::isnan(Radians(line.GetLength())));
    const CGeoLine_ParametricGC fromNaN(Parametric(10, 10), pvc::CBrg(std::nan(""), Deg),
                                        pvc::CDistance(5, pvc::CDistance::NauticalMiles));
    // The NaN bearing is refused before any trigonometry, which leaves the end unset.
    EXPECT_FALSE(fromNaN.GetEnd().IsValid());
}

// Every point of the arc lies in its rectangle, the bulge of long east-west arcs included.
TEST(ParametricGreatCircle, BoundingRectangleHoldsTheWholeArc)
{
    std::uint32_t seed = 7;
    // The fixed seed lets a failing pair come back on the next run. Dropping 8 of 32 bits leaves
    // 24, and dividing by 2 to the 24th gives values from 0 up to but not including 1.
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<double>(seed >> 8) / static_cast<double>(1u << 24);
    };
    for (int n = 0; n < 500; ++n)
    {
        const CGeoPoint a = Parametric(next() * 178 - 89, next() * 360 - 180);
        const CGeoPoint b = Parametric(next() * 178 - 89, next() * 360 - 180);
        const CGeoLine_ParametricGC line(a, b);
        const geo::SCylRect rect = line.GetBoundingCylRect();
        const double length = line.GetLength().GetValue(pvc::CDistance::NauticalMiles);
        const double bearing = line.GetBearing().GetValue(Deg);
        for (int k = 0; k <= 32; ++k)
        {
            // Steps along the arc in 32 equal parts, both ends included, using the line's own
            // bearing and length, so an error in either would also show up here.
            const CGeoLine_ParametricGC part(a, pvc::CBrg(bearing, Deg),
                                             pvc::CDistance(length * k / 32, pvc::CDistance::NauticalMiles));
            SCOPED_TRACE(testing::Message() << n << " k " << k << ": " << Beta(a) << ' ' << a.GetLongitude(Deg) << " -> "
                                            << Beta(b) << ' ' << b.GetLongitude(Deg) << " rect " << rect.north << ' '
                                            << rect.south << ' ' << rect.west << ' ' << rect.east << " at "
                                            << geo::ToCylPoint(part.GetEnd()).lat << ' '
                                            << geo::ToCylPoint(part.GetEnd()).lon);
            ASSERT_TRUE(rect.Contains(geo::ToCylPoint(part.GetEnd())));
        }
    }
}

TEST(ParametricGreatCircle, CopyKeepsEndsAndCaches)
{
    const CGeoLine_ParametricGC line(Parametric(10, 20), Parametric(-5, 60));
    const double length = line.GetLength().GetValue(pvc::CDistance::NauticalMiles);
    const auto clone = line.Clone();
    // The length was read before cloning, so the copy carries the cached value and exact equality
    // holds. The reversed line below measures afresh and gets a tolerance.
    EXPECT_EQ(clone->GetLength().GetValue(pvc::CDistance::NauticalMiles), length);
    EXPECT_TRUE(clone->GetEnd() == line.GetEnd());
    const auto made = line.Create(line.GetEnd(), line.GetStart());
    EXPECT_NEAR(made->GetLength().GetValue(pvc::CDistance::NauticalMiles), length, 1e-9);
}
} // namespace
