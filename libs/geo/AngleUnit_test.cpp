/*
 * Checks both angle conversions against one factor per degree for each unit, then a full circle of
 * mils, half a turn in radians and NaN for unknown codes.
 */
#include "geo/AngleUnit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
TEST(AngleUnit, ConvertsBothWaysWithTheSameFactors)
{
    struct
    {
        geo::AngleUnit unit;
        double perDegree;
    } const units[] = {{0, 1}, {1, 60}, {2, 3600}, {3, 0.017453292519943295}, {4, 17.77777777777778}};
    for (const auto& u : units)
    {
        EXPECT_EQ(geo::ConvertDegreesTo(u.unit, 2.5), 2.5 * u.perDegree) << u.unit;
        // Compares exactly, so the expected value repeats the rounding of the product instead of
        // assuming 2.5.
        EXPECT_EQ(geo::ConvertToDegrees(u.unit, 2.5 * u.perDegree), 2.5 * u.perDegree / u.perDegree)
            << u.unit;
    }
    EXPECT_DOUBLE_EQ(geo::ConvertToDegrees(4, 6400), 360);
    EXPECT_DOUBLE_EQ(geo::ConvertToDegrees(3, M_PI), 180);
    for (geo::AngleUnit unknown : {-1, 5, 100})
    {
        EXPECT_TRUE(std::isnan(geo::ConvertDegreesTo(unknown, 1)));
        EXPECT_TRUE(std::isnan(geo::ConvertToDegrees(unknown, 1)));
    }
}
} // namespace
