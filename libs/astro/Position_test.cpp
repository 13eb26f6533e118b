#include "astro/AstroTestData.h"
#include "astro/Horizontal.h"
#include "astro/MoonPosition.h"
#include "astro/Nutation.h"
#include "astro/SunPosition.h"
#include "astro/TestPlace.h"
#include "pvc/TimeScales.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using namespace astro;

constexpr double kArcsec = 1.0 / 3600.0;

double CenturiesFromJde(double jde)
{
    return (jde - 2451545.0) / 36525.0;
}

// Difference of two angles in degrees, folded into [-180, 180).
double AngleDiff(double a, double b)
{
    return std::remainder(a - b, 360.0);
}

using astro::testdata::Place;

// Worked examples of the book the methods come from.
TEST(MoonPositionTest, WorkedExampleOf1992April12)
{
    CMoonPosition moon;
    moon.SetTime(CenturiesFromJde(2448724.5));
    EXPECT_NEAR(moon.GetLongitudeSum(), -1127527, 2);
    EXPECT_NEAR(moon.GetLatitudeSum(), -3229126, 2);
    EXPECT_NEAR(moon.GetDistanceSum(), -16590875, 2);
    EXPECT_NEAR(moon.GetLongitude(), 133.162659, 2 * kArcsec);
    EXPECT_NEAR(moon.GetLatitude(), -3.229127, kArcsec);
    EXPECT_NEAR(moon.GetDistanceKilometres(), 368409.7, 0.1);

    double ra = 0, dec = 0;
    moon.GetEquatorial(ra, dec);
    EXPECT_NEAR(ra, 134.688473, kArcsec);
    EXPECT_NEAR(dec, 13.768366, kArcsec);

    SIllumination illumination;
    moon.Compute(illumination);
    EXPECT_NEAR(illumination.fraction, 0.6786, 0.0005);
    EXPECT_NEAR(illumination.brightLimbAngle, 285.0, 0.1);
}

TEST(SunPositionTest, WorkedExampleOf1992October13)
{
    CSunPosition sun;
    sun.SetTime(CenturiesFromJde(2448908.5));
    EXPECT_NEAR(sun.GetMeanAnomaly(), 278.99397, 1e-5);
    EXPECT_NEAR(sun.GetEquationOfCentre(), -1.89732, 1e-5);
    EXPECT_NEAR(sun.GetDistanceKilometres() / 149597869.4, 0.99766, 1e-5);

    double ra = 0, dec = 0;
    sun.GetEquatorial(ra, dec);
    EXPECT_NEAR(ra, 198.38083, 2 * kArcsec);
    // Southern declinations come back in [0, 360).
    EXPECT_NEAR(dec, 360.0 - 7.78507, 2 * kArcsec);
}

TEST(NutationTest, WorkedExampleOf1987April10)
{
    const CNutation nutation(CenturiesFromJde(2446895.5));
    EXPECT_NEAR(nutation.GetNutationInLongitude() * 3600.0, -3.788, 0.005);
    EXPECT_NEAR(nutation.GetNutationInObliquity() * 3600.0, 9.443, 0.005);
    EXPECT_NEAR(nutation.GetTrueObliquity(), 23.0 + 26.0 / 60.0 + 36.850 / 3600.0, 0.005 * kArcsec);
}

TEST(SunPositionTest, DistanceAtPerihelionAndAphelion)
{
    const auto at = [](int month, int day)
    {
        return CSunPosition(
                   pvc::CDateTime::FromLocalDate(2025, month, day, 0.5, pvc::CTimeZone::GetDefault(), 1))
            .GetDistance()
            .GetValue(pvc::CDistance::Kilometres);
    };
    EXPECT_NEAR(at(1, 4), 147.1e6, 0.1e6);
    EXPECT_NEAR(at(7, 4), 152.1e6, 0.1e6);
}

TEST(MoonPositionTest, IlluminationNearNewAndFullMoon)
{
    SIllumination illumination;
    // New moon of 2025-01-29 12:36 UTC and full moon of 2025-02-12 13:53 UTC.
    CMoonPosition(
        pvc::CDateTime::FromLocalDateTime(2025, 1, 29, 12, 36, 0, 0, pvc::CTimeZone::GetDefault(), 1))
        .Compute(illumination);
    EXPECT_LT(illumination.fraction, 0.005);
    CMoonPosition(
        pvc::CDateTime::FromLocalDateTime(2025, 2, 12, 13, 53, 0, 0, pvc::CTimeZone::GetDefault(), 1))
        .Compute(illumination);
    EXPECT_GT(illumination.fraction, 0.995);
}

// Apparent places against an independent library at 60 instants of 1950-2050: a wrong coefficient in a
// periodic table shows here as an error of many arc seconds.
TEST(PositionTest, AgreesWithIndependentLibrary)
{
    const testdata::SExpectations expected = testdata::LoadExpectations();
    ASSERT_TRUE(expected.error.isEmpty()) << expected.error.toStdString();
    ASSERT_EQ(expected.positions.size(), 120u);

    double worstSun = 0, worstMoon = 0;
    for (const testdata::SExpectedPosition& p : expected.positions)
    {
        double ra = 0, dec = 0;
        if (p.moon)
        {
            CMoonPosition moon;
            moon.SetTime(CenturiesFromJde(p.jdTT));
            moon.GetEquatorial(ra, dec);
        }
        else
        {
            CSunPosition sun;
            sun.SetTime(CenturiesFromJde(p.jdTT));
            sun.GetEquatorial(ra, dec);
        }
        const double cosDec = std::cos(p.dec * 0.017453292519943295);
        const double error = std::hypot(AngleDiff(ra, p.ra) * cosDec, AngleDiff(dec, p.dec)) * 3600.0;
        double& worst = p.moon ? worstMoon : worstSun;
        worst = std::max(worst, error);
    }
    // The truncated lunar series is good to about 10" and the low-accuracy sun to about 0.01 degree.
    EXPECT_LT(worstMoon, 10.0);
    EXPECT_LT(worstSun, 40.0);
    RecordProperty("worstMoonArcsec", std::to_string(worstMoon));
    RecordProperty("worstSunArcsec", std::to_string(worstSun));
}

TEST(HorizontalTest, RefractionFadesOutBelowTheHorizonWithoutAJump)
{
    // The formula down to about -5.0 degrees, where its refraction reaches zero; the true altitude below,
    // where the formula would turn negative, meet its pole at -5.11 and give NaN.
    double previous = GetRefractedAltitude(-90.0);
    for (double h = -90.0 + 0.001; h <= 90.0; h += 0.001)
    {
        const double refracted = GetRefractedAltitude(h);
        ASSERT_TRUE(std::isfinite(refracted)) << h;
        ASSERT_GE(refracted, h - 1e-4) << h; // never lowered (but for rounding near the zenith)
        ASSERT_LT(refracted, h + 0.8) << h; // at most some 48 minutes of arc, near -2 degrees
        ASSERT_LT(std::fabs(refracted - previous), 0.002) << h; // continuous
        previous = refracted;
    }
    struct SCase
    {
        double trueAltitude, refracted;
    };
    const SCase cases[] = {
        {45.0, 45.0 + 1.01 / 60.0}, {0.0, 0.0 + 28.9 / 60.0}, {-1.9, -1.156}, {-2.1, -1.363},
        {-5.11, -5.11},             {-6.0, -6.0},             {-12.0, -12.0}, {-90.0, -90.0},
    };
    for (const SCase& c : cases)
        EXPECT_NEAR(GetRefractedAltitude(c.trueAltitude), c.refracted, 0.002) << c.trueAltitude;
}

TEST(HorizontalTest, SunAtNoonAndMidnight)
{
    const pvc::CTimeZone& utc = pvc::CTimeZone::GetDefault();
    // At Greenwich on the June solstice the sun culminates at 90 - 51.48 + 23.44 degrees, due south.
    const pvc::CGeoPoint greenwich = Place(51.48, 0.0);
    SHorizontal noon;
    CSunPosition(pvc::CDateTime::FromLocalDateTime(2025, 6, 21, 12, 1, 30, 0, utc, 1))
        .Compute(noon, greenwich);
    EXPECT_NEAR(noon.altitude.GetValue(0), 90.0 - 51.48 + 23.44 + 0.01, 0.02);
    EXPECT_NEAR(noon.azimuth.GetValue(0), 180.0, 0.5);

    // At midnight it stands in the north, below the horizon, with no refraction added that far down.
    SHorizontal midnight;
    CSunPosition(pvc::CDateTime::FromLocalDateTime(2025, 12, 21, 0, 1, 30, 0, utc, 1))
        .Compute(midnight, greenwich);
    EXPECT_NEAR(midnight.altitude.GetValue(0), -(90.0 - 51.48) - 23.44, 0.02);
    EXPECT_NEAR(std::remainder(midnight.azimuth.GetValue(0), 360.0), 0.0, 3.0);
}

TEST(HorizontalTest, ParallacticAngleIsZeroOnTheMeridian)
{
    const pvc::CDateTime t =
        pvc::CDateTime::FromLocalDateTime(2025, 3, 1, 0, 0, 0, 0, pvc::CTimeZone::GetDefault(), 1);
    const pvc::CGeoPoint place = Place(40.0, 10.0);
    const double ra = pvc::GetSiderealAngle(t) + 10.0; // on the meridian
    EXPECT_NEAR(GetParallacticAngle(ra, 20.0, t, place), 0.0, 1e-9);
    // East of the meridian (hour angle negative) the angle is negative, west positive.
    EXPECT_LT(GetParallacticAngle(ra + 30.0, 20.0, t, place), 0.0);
    EXPECT_GT(GetParallacticAngle(ra - 30.0, 20.0, t, place), 0.0);
}

TEST(MoonPositionTest, StandardAltitudeFollowsTheDistance)
{
    for (int day = 1; day <= 28; day += 3)
    {
        const double h0 =
            CMoonPosition(pvc::CDateTime::FromLocalDate(2025, 3, day, 0, pvc::CTimeZone::GetDefault(), 1))
                .GetStandardAltitude()
                .GetValue(0);
        EXPECT_GT(h0, 0.08);
        EXPECT_LT(h0, 0.24);
    }
}

} // namespace
