#include "doc/Feature_Point.h"

#include "pmx/ProfilePrivate.h"
#include "testing/ScopedProfile.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace
{
// The display name with "Show Station Number" as stored (absent when null), and whether the setting
// reads back as given (an absent one is written back as off).
bool DisplayNameIs(const bool* stored, const QString& expected)
{
    zvtest::CScopedProfile profile;
    if (stored)
        pmx::CProfilePrivateDebug().SetBool(u"Show Station Number"_s, *stored);
    hv::CFeature_Port_Harmonic port;
    port.GetAttributes().Pack({{hv::AttributeObjectName, u"1423,SAINT PETER'S HARBOUR"_s}});
    const bool named = port.GetDisplayName(u" "_s) == expected;
    const bool kept =
        pmx::CProfilePrivateDebug().GetBool(u"Show Station Number"_s, true, false) == (stored && *stored);
    return named && kept;
}

// The setting is read once per process, so each case runs in a process of its own.
TEST(ShowStationNumberDeathTest, DisplayNameFollowsTheSetting)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const bool on = true;
    const bool off = false;
    EXPECT_EXIT(std::exit(DisplayNameIs(&on, u"1423 Saint Peter's Harbour"_s) ? 0 : 1),
                testing::ExitedWithCode(0), "");
    EXPECT_EXIT(std::exit(DisplayNameIs(&off, u"Saint Peter's Harbour"_s) ? 0 : 1),
                testing::ExitedWithCode(0), "");
    EXPECT_EXIT(std::exit(DisplayNameIs(nullptr, u"Saint Peter's Harbour"_s) ? 0 : 1),
                testing::ExitedWithCode(0), "");
}
} // namespace
