// Depths of hazards without a sounding and their danger classes against the safety contour.
#include "s57/Feature.h"
#include "s57/draw/DangerDepths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
using Attributes = std::vector<s57::CListOfAttributes::SPair>;
constexpr double none = s57::kNoDepth;

std::string Describe(const Attributes& attributes)
{
    std::string out;
    for (const auto& [code, value] : attributes)
        out += std::to_string(code) + "=" + value.toStdString() + " ";
    return out;
}

TEST(DangerDepths, LeastAndSeabedDepths)
{
    // 93 EXPSOU, 187 WATLEV, 45103 the least depth of the areas under the hazard.
    struct SCase
    {
        Attributes attributes;
        double least, seabed;
    } const cases[] = {
        {{}, 0.0, none},
        {{{45103, "12.5"}}, none, 12.5},
        {{{45103, "12.5"}, {187, "3"}, {93, "1"}}, 12.5, 12.5},
        {{{45103, "12.5"}, {187, "3"}, {93, "3"}}, 12.5, 12.5},
        {{{45103, "12.5"}, {187, "3"}, {93, "2"}}, none, 12.5},
        {{{45103, "12.5"}, {187, "4"}, {93, "1"}}, none, 12.5},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(Describe(c.attributes));
        s57::CFeature_NoGeo feature;
        feature.GetAttributes().Pack(c.attributes);
        double least = 1, seabed = 1;
        s57::GetDepthValues(least, seabed, feature);
        EXPECT_EQ(least, c.least);
        EXPECT_EQ(seabed, c.seabed);
    }
}

TEST(DangerDepths, ObstructionAndWreckDefaults)
{
    // 42 CATOBS, 71 CATWRK, 187 WATLEV, 45103 as above.
    struct SCase
    {
        Attributes attributes;
        double obstruction, wreck;
    } const cases[] = {
        {{}, 0.0, 0.0},
        {{{45103, "7"}, {187, "3"}, {93, "1"}}, 7.0, 7.0},
        {{{45103, "7"}, {42, "6"}}, 0.01, -15.0},
        {{{45103, "7"}, {187, "1"}}, -15.0, -15.0},
        {{{45103, "7"}, {187, "2"}}, -15.0, -15.0},
        {{{45103, "7"}, {187, "3"}}, 0.01, 0.0},
        {{{45103, "7"}, {187, "4"}}, -15.0, -15.0},
        {{{45103, "7"}, {187, "5"}}, 0.0, 0.0},
        {{{45103, "7"}, {187, "6"}}, none, -15.0},
        {{{45103, "7"}, {187, "0"}}, none, -15.0},
        {{{45103, "7"}}, -15.0, -15.0},
        // A wreck of category 1 lies 66 m above the seabed, and no shallower than 20 m.
        {{{45103, "100"}, {71, "1"}}, -15.0, 34.0},
        {{{45103, "86.2"}, {71, "1"}}, -15.0, 86.2 - 66.0},
        {{{45103, "86.05"}, {71, "1"}}, -15.0, 20.0},
        {{{45103, "100"}, {71, "2"}}, -15.0, -15.0},
        {{{45103, "100"}, {71, "2"}, {187, "3"}}, 0.01, -15.0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(Describe(c.attributes));
        s57::CFeature_NoGeo feature;
        feature.GetAttributes().Pack(c.attributes);
        EXPECT_DOUBLE_EQ(s57::GetObstructionDepth(feature), c.obstruction);
        EXPECT_DOUBLE_EQ(s57::GetWreckDepth(feature), c.wreck);
    }
}

TEST(DangerDepths, ClassAgainstTheSafetyContour)
{
    // 45105 the deepest least depth of the areas under the hazard, 45113 the shallowest.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct SCase
    {
        Attributes attributes;
        double depth;
        bool shallowFlag;
        int expected;
    } const cases[] = {
        {{{45105, "20"}}, 5.0, false, 0},
        {{{45105, "10"}}, 10.0, false, 0},
        {{{45105, "20"}}, 10.01, false, 4},
        {{{45105, "20"}}, nan, false, 4},
        {{{45105, "20"}, {187, "1"}}, 5.0, false, 2},
        {{{45105, "20"}, {187, "2"}}, 5.0, false, 2},
        {{{45105, "9"}, {45113, "3"}}, 5.0, true, 1},
        {{{45105, "9"}, {45113, "3"}, {187, "2"}}, 5.0, true, 3},
        {{{45105, "9"}, {45113, "3"}}, 5.0, false, 4},
        {{{45105, "9"}, {45113, "10"}}, 5.0, true, 4},
        {{{45113, "3"}}, 5.0, true, 1},
        {{}, 5.0, true, 4},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(Describe(c.attributes) + std::to_string(c.depth) + (c.shallowFlag ? " flag" : ""));
        s57::CFeature_NoGeo feature;
        feature.GetAttributes().Pack(c.attributes);
        EXPECT_EQ(s57::GetDangerClass(feature, c.depth, 10.0, c.shallowFlag), c.expected);
    }
    s57::CFeature_NoGeo feature;
    feature.GetAttributes().Pack({{45105, "20"}});
    EXPECT_EQ(s57::GetDangerClass(feature, 5.0, nan, false), 4);
}
} // namespace
