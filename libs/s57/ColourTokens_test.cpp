/*
 * Checks lookup in both directions and the refusals of Register on registries of the tests' own,
 * and the free functions on the program's shared one.
 */
#include "s57/ColourTokens.h"

#include <gtest/gtest.h>

namespace
{
using s57::CColourTokens;

TEST(ColourTokens, FixedTokensMapBothWays)
{
    const CColourTokens tokens;
    EXPECT_EQ(tokens.Find(u"DEPDW"), 51);
    EXPECT_EQ(tokens.Find(u"TRNSP"), 20);
    EXPECT_EQ(tokens.Find(u"tidia"), 100);
    EXPECT_EQ(tokens.Find(u"TIDIA"), -1);
    EXPECT_EQ(tokens.Find(u"NOTOK"), -1);
    EXPECT_EQ(tokens.Find(u""), -1);
    EXPECT_EQ(tokens.GetName(100), u"tidia");
    EXPECT_EQ(tokens.GetName(25), u"CHBLK");
    EXPECT_EQ(tokens.GetName(19), u"Unknown");
    EXPECT_EQ(tokens.GetName(-1), u"Unknown");
    // The round trip shows that no index from 20 to 100 is missing: a gap would give the name
    // Unknown, whose lookup is -1.
    for (int index = 20; index <= 100; ++index)
    {
        SCOPED_TRACE(index);
        EXPECT_EQ(tokens.Find(tokens.GetName(index)), index);
    }
}

TEST(ColourTokens, RegisterRefusesAnyChangeToABinding)
{
    CColourTokens tokens;
    EXPECT_TRUE(tokens.Register(51, "DEPDW"));
    EXPECT_FALSE(tokens.Register(52, "DEPDW"));
    EXPECT_EQ(tokens.Find(u"DEPDW"), 51);
    EXPECT_FALSE(tokens.Register(51, "NEWTK"));
    // A refused token must leave no trace, or registering it at 101 below would fail.
    EXPECT_EQ(tokens.Find(u"NEWTK"), -1);
    EXPECT_TRUE(tokens.Register(101, "NEWTK"));
    EXPECT_EQ(tokens.Find(u"NEWTK"), 101);
    EXPECT_EQ(tokens.GetName(101), u"NEWTK");
    EXPECT_FALSE(tokens.Register(101, "OTHER"));
}

TEST(ColourTokens, ProgramRegistryAnswersThroughTheThinNames)
{
    EXPECT_EQ(s57::FindColourToken(u"CHBLK"), 25);
    EXPECT_EQ(s57::GetColourNumber(u"CHBLK"), 25);
    EXPECT_EQ(s57::GetColourTokenName(54), u"DEPVS");
    // This binding outlasts the test, as the registry offers no removal; repeating the call in the
    // same process still returns true.
    EXPECT_TRUE(s57::RegisterColourToken(777, "pres1"));
    EXPECT_EQ(&CColourTokens::Instance(), &CColourTokens::Instance());
    EXPECT_EQ(s57::FindColourToken(u"pres1"), 777);
}
} // namespace
