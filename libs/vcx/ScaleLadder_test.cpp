/*
 * Checks how CScaleLadder steps a scale along eight fixed values per decade between a minimum and
 * a maximum. Step takes a wanted number of steps and the least number it may fall back to, and
 * writes a found flag and a scale through its first two arguments. The table covers rounding,
 * decade crossings and the ends; the other tests cover neighbouring values, the top of the
 * unsigned type and the clamp.
 */
#include "vcx/ScaleLadder.h"

#include <gtest/gtest.h>

#include <limits>

using vcx::CScaleLadder;

namespace
{
struct SStepCase
{
    unsigned minScale;
    unsigned maxScale;
    unsigned scale;
    int steps;
    int minSteps;
    bool found;
    unsigned result;
};

TEST(ScaleLadder, StepsAlongEightValuesPerDecadeAndFallsBackAtTheEnds)
{
    // Nine steps down from 10000 are eight to 1000 and one more to 750; ten steps up from 100000
    // are eight to 1000000, then 1250000 and 1500000. Where found is false, result still holds the
    // value just past the limit, such as 4000000 above a maximum of 2500000.
    const SStepCase cases[] = {
        {50000, 250000000, 95000, 0, 0, true, 100000}, // between values: the upper one
        {50000, 250000000, 100000, 0, 0, true, 100000},
        {50000, 250000000, 100000, -1, 0, true, 75000},
        {50000, 250000000, 100000, 1, 0, true, 125000},
        {1000, 250000000, 7500, 1, 0, true, 10000},  // across the decade upwards
        {1000, 250000000, 7501, 0, 0, true, 10000},  // just above the top mantissa
        {1000, 250000000, 10000, -1, 0, true, 7500}, // across the decade downwards
        {100, 250000000, 10000, -9, -9, true, 750},  // more than a decade down
        {1000, 250000000, 100000, 10, 10, true, 1500000},
        {50000, 250000000, 123456, -2, 0, true, 75000},  // 123456 counts as 125000
        {20000, 2500000, 20000, -2, 0, true, 20000},     // falls back to no step
        {20000, 2500000, 25000, -2, 0, true, 20000},     // falls back to one step
        {20000, 2500000, 2500000, 1, 1, false, 4000000}, // at the top: nothing
        {20000, 2500000, 2000000, 2, 1, true, 2500000},
        {20000, 2500000, 20000, -1, -1, false, 15000},
        {1, 250000000, 1, -1, 0, true, 1},
        {1, 250000000, 0, 0, 0, true, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.scale << " by " << c.steps << " (at least " << c.minSteps
                                        << ") in " << c.minScale << ".." << c.maxScale);
        const CScaleLadder ladder(c.minScale, c.maxScale);
        // Starts as the opposite of the expected flag, so a Step that leaves it unwritten fails
        // the case.
        bool found = !c.found;
        unsigned result = 0;
        ladder.Step(found, result, c.scale, c.steps, c.minSteps);
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(result, c.result);
    }
}

TEST(ScaleLadder, EveryValueOfADecadeStepsToItsNeighbours)
{
    const unsigned decade[] = {10000, 12500, 15000, 20000, 25000, 40000, 50000, 75000, 100000};
    const CScaleLadder ladder(1, 4000000000u);
    // The ninth value opens the next decade, so the last pair checks 75000 to 100000 and back.
    for (int i = 0; i + 1 < 9; ++i)
    {
        bool found = false;
        unsigned result = 0;
        ladder.Step(found, result, decade[i], 1, 1);
        EXPECT_TRUE(found);
        EXPECT_EQ(result, decade[i + 1]);
        ladder.Step(found, result, decade[i + 1], -1, -1);
        EXPECT_EQ(result, decade[i]);
    }
}

TEST(ScaleLadder, StepsNearTheTopOfTheUnsignedRangeDoNotWrap)
{
    const CScaleLadder ladder(1, std::numeric_limits<unsigned>::max());
    bool found = false;
    unsigned result = 0;
    // With a 32-bit unsigned, one step up to 5000000000 is already past the largest value,
    // 4294967295, so the result has to stop there.
    ladder.Step(found, result, 4000000000u, 3, 3);
    // 7.5e9 lies beyond the type: never a small wrapped-around value.
    EXPECT_EQ(result, std::numeric_limits<unsigned>::max());
}

TEST(ScaleLadder, ClampKeepsTheRange)
{
    const CScaleLadder ladder(20000, 2500000);
    EXPECT_EQ(ladder.Clamp(100), 20000u);
    EXPECT_EQ(ladder.Clamp(30000), 30000u);
    EXPECT_EQ(ladder.Clamp(9000000), 2500000u);
    const CScaleLadder byDefault;
    EXPECT_EQ(byDefault.GetMinScale(), 50000u);
    EXPECT_EQ(byDefault.GetMaxScale(), 250000000u);
}
} // namespace
