#include "pvc/TimeScales.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using pvc::CDateTime;

CDateTime UtcAt(int year, int month, int day, double hours = 0)
{
    return CDateTime::FromLocalDate(year, month, day, hours / 24.0, pvc::CTimeZone::GetDefault(),
                                    CDateTime::StandardTime);
}

TEST(TimeScalesTest, DeltaTByYear)
{
    struct SCase
    {
        int year;
        double seconds;
    };
    const SCase cases[] = {
        {500, 4644.5},  // before 948: 2177 + 497 t + 44.1 t^2 with t = -15
        {1000, 1612.0}, // 948-1629: 102 + 102 t + 25.3 t^2 with t = -10
        {1630, 82.0},   // first table row
        {1631, 79.5},   // halfway between the rows of 1630 and 1632
        {1900, -2.8},   // table row
        {1999, 64.0},   // halfway between 1998 (63.0) and 2000 (65.0)
        {2000, 65.0},   // 102 + 0.37 (2000 - 2100)
        {2005, 72.01325}, {2010, 79.153},
        {2011, 80.59613},                    // the century correction goes on after 2010: no jump into 2011
        {2100, 229.3},    {2101, 230.82853}, // plain polynomial again
    };
    for (const SCase& c : cases)
        EXPECT_NEAR(pvc::GetDeltaTForYear(c.year), c.seconds, 1e-9) << c.year;

    // Year by year the value moves smoothly through the 21st century.
    for (int year = 2000; year < 2100; ++year)
        EXPECT_LT(std::fabs(pvc::GetDeltaTForYear(year + 1) - pvc::GetDeltaTForYear(year)), 4.0) << year;
}

TEST(TimeScalesTest, DeltaTOfAnInstantUsesItsUtcYear)
{
    EXPECT_DOUBLE_EQ(pvc::GetDeltaT(UtcAt(2005, 12, 31, 23.9)), pvc::GetDeltaTForYear(2005));
    EXPECT_DOUBLE_EQ(pvc::GetDeltaT(UtcAt(2006, 1, 1)), pvc::GetDeltaTForYear(2006));
    // Uninitialised: year 0.
    EXPECT_DOUBLE_EQ(pvc::GetDeltaT(CDateTime()), pvc::GetDeltaTForYear(0));
}

TEST(TimeScalesTest, SiderealAngleAndCenturiesAtJ2000)
{
    const CDateTime j2000 = UtcAt(2000, 1, 1, 12);
    ASSERT_DOUBLE_EQ(j2000.GetValue(), 730486.5);
    EXPECT_NEAR(pvc::GetSiderealAngle(j2000), 280.46061837, 1e-9);
    EXPECT_NEAR(pvc::GetJulianCenturiesTT(j2000), 65.0 / 3.15576e9, 1e-15);

    // One day later the angle has moved on by the sidereal excess, reduced into [0, 360).
    const double next = pvc::GetSiderealAngle(UtcAt(2000, 1, 2, 12));
    EXPECT_NEAR(next, 280.46061837 + 0.98564736629, 1e-6);
    // 1987 April 10, 0h UT: 13h10m46.3668s.
    EXPECT_NEAR(pvc::GetSiderealAngle(UtcAt(1987, 4, 10)), (13 + 10 / 60.0 + 46.3668 / 3600.0) * 15.0, 1e-5);

    const double uninitialised = pvc::GetSiderealAngle(CDateTime());
    EXPECT_GE(uninitialised, 0.0);
    EXPECT_LT(uninitialised, 360.0);
}

TEST(TimeScalesTest, FromJulianEphemerisDaySubtractsDeltaT)
{
    const CDateTime t = pvc::FromJulianEphemerisDay(2451545.0);
    EXPECT_NEAR((t.GetValue() - 730486.5) * 86400.0, -65.0, 1e-3);
    EXPECT_TRUE(pvc::FromJulianEphemerisDay(std::nan("")).IsUninitialised());

    // There and back: the centuries of an instant give the instant again.
    const CDateTime instant = UtcAt(2025, 7, 14, 3.25);
    const CDateTime back =
        pvc::FromJulianEphemerisDay(pvc::GetJulianCenturiesTT(instant) * 36525.0 + 2451545.0);
    EXPECT_NEAR((back.GetValue() - instant.GetValue()) * 86400.0, 0.0, 1e-3);
}
} // namespace
