/*
 * Checks the lookup rules of the formatter registries: an exact hit first, then each registry's
 * own fallback among the entries filed, then a built-in default. Most checks keep the shared
 * pointers they filed and compare them with what Get returns, so a wrong entry shows even if it
 * would write the same text. The defaults have no such pointer and are recognised by their output.
 * Keys that are negative, unfiled or huge run through the same calls, since Get has to answer
 * those too.
 */
#include "pvcui/FormatterDB.h"

#include "pmx/LocaleProvider.h"

#include <gtest/gtest.h>

#include <climits>

using namespace Qt::StringLiterals;
using pvc::CDistance;
using pvc::CSpeed;
using namespace pvcui;

namespace
{
class FormatterDBTest : public testing::Test
{
protected:
    // The expected texts contain a grouping comma and a decimal point, so the locale is pinned for
    // the whole life of each test instead of coming from the machine.
    pmx::CScopedLocaleProvider m_locale{pmx::CFixedLocaleProvider::EnglishUS()};
};

TEST_F(FormatterDBTest, EmptyRegistriesAnswerWithTheirBuiltInDefaults)
{
    const CDistanceFormatterDB distances;
    const CSpeedFormatterDB speeds({});
    const CAngleFormatterDB angles({});
    const CBrgFormatterAbsDB bearings({});
    const CVelocityFormatterDB velocities({});
    EXPECT_EQ(distances.unit, CDistance::Metres);
    EXPECT_TRUE(distances.GetUnits().empty());
    // Converted to unsigned for the angle registry, -1 becomes the largest index there is, so this
    // value tests both ends of the range.
    for (int unit : {-1, 0, 5, 7, 1000})
    {
        EXPECT_EQ(distances.Get(unit), distances.Get(CDistance::Metres));
        EXPECT_EQ(speeds.Get(unit), speeds.Get(CSpeed::Knots));
        EXPECT_EQ(angles.Get(unsigned(unit)), angles.Get(0));
        EXPECT_EQ(bearings.Get(unit, unit), bearings.Get(0, 1));
        EXPECT_EQ(velocities.Get({unit, unit, unit}), velocities.Get(velocities));
    }

    // What each default writes shows which formatter it is.
    QString text;
    // The ties -2.5 here and 3.5 at the end are expected as -2 and +3: a half goes toward zero.
    // Rounding to even would give +4 for the second.
    EXPECT_EQ(distances.Get(5)->Format(text, CDistance(-2.5, CDistance::Metres)), u"-2 m");
    EXPECT_EQ(distances.Get(5)->Format(text, CDistance(1234.56, CDistance::Metres)), u"+1,235 m");
    EXPECT_EQ(speeds.Get(1)->Format(text, CSpeed(1.234, CSpeed::Knots)), u"+1.2 kn");
    EXPECT_EQ(angles.Get(0)->Format(text, pvc::CAngle(-12.6, pvc::CAngle::Degrees)), u"-13\u00B0");
    // 0.4567 of a degree is 27.4 minutes, hence 27'.
    EXPECT_EQ(bearings.Get(0, 1)->Format(text, pvc::CBrg(123.4567, pvc::CAngle::Degrees), 3),
              u"123\u00B0 27'");
    // The vector is 0.671 long, which in m/s is 2.4 km/h. Its direction is 153.43°, or 153° 26';
    // the expected 30' shows that this default writes minutes in coarser steps.
    EXPECT_EQ(velocities.Get(velocities)->Format(text, pvc::CVelocity(0.3, -0.6), 3),
              u"153\u00B0 30', 2.4 km/h");

    // Handed out without ownership: when every pointer is gone, the default lives on, the same object.
    const CDistanceFormatter* first = distances.Get(5).get();
    // A second, temporary registry gives the same address, so the default belongs to no single
    // registry.
    EXPECT_EQ(CDistanceFormatterDB().Get(7).get(), first);
    EXPECT_EQ(first->Format(text, CDistance(3.5, CDistance::Metres)), u"+3 m");
}

TEST_F(FormatterDBTest, UnitRegistriesFallBackToTheLowestUnitFiled)
{
    const auto metres = std::make_shared<CDistanceFmtUnsigned>(1, 2, CDistance::Metres, u'.', 1);
    const auto feet = std::make_shared<CDistanceFmtUnsigned>(1, 2, CDistance::Feet, u'.', 1);
    const auto feetAgain = std::make_shared<CDistanceFmtSigned>(1, 2, CDistance::Feet, u'.', 1);
    // The list is deliberately unsorted and holds a null pointer, which files nothing: GetUnits
    // reports just the two real units.
    const CDistanceFormatterDB heights({feet, nullptr, metres, feetAgain});
    EXPECT_EQ(heights.GetUnits(), (std::vector<int>{CDistance::Metres, CDistance::Feet}));
    EXPECT_EQ(heights.Get(CDistance::Metres), metres);
    // A later formatter of the same unit replaces the earlier one.
    EXPECT_EQ(heights.Get(CDistance::Feet), feetAgain);
    // Feet comes first in the list, yet metres answers: the lowest unit decides, not the order of
    // filing.
    for (int unit : {int(CDistance::Kilometres), int(CDistance::Centimetres), -1, INT_MAX, INT_MIN})
        EXPECT_EQ(heights.Get(unit), metres) << unit;

    const auto knots = std::make_shared<CSpeedFmtSigned>(1, 0, CSpeed::Knots);
    const auto metresPerSecond = std::make_shared<CSpeedFmtSigned>(1, 0, CSpeed::MetresPerSecond);
    const CSpeedFormatterDB speeds({metresPerSecond, knots});
    EXPECT_EQ(speeds.unit, CSpeed::Knots);
    EXPECT_EQ(speeds.Get(CSpeed::MetresPerSecond), metresPerSecond);
    EXPECT_EQ(speeds.Get(CSpeed::KilometresPerHour), knots);

    const auto altitude = std::make_shared<CAngleFmtDegs>(1);
    const auto fine = std::make_shared<CAngleFmtSeconds>(1);
    // The entry under -1 is dropped, so the lookup of unsigned(-1) below must not find it and gets
    // the one entry filed.
    const CAngleFormatterDB angles({{-1, fine}, {2, altitude}});
    EXPECT_EQ(angles.index, 0);
    EXPECT_EQ(angles.Get(2), altitude);
    EXPECT_EQ(angles.Get(0), altitude);
    EXPECT_EQ(angles.Get(unsigned(-1)), altitude);
}

TEST_F(FormatterDBTest, BearingsFallBackToTheSameReferenceFirst)
{
    const auto trueDegrees = std::make_shared<CBrgFmtAbsDegs>(0, 1);
    const auto magnetic = std::make_shared<CBrgFmtAbsDegs>(1, 1);
    const auto noneMinutes = std::make_shared<CBrgFmtAbsMinutes>(3, 1);
    // With reference + 3 × kind these file at 0 (trueDegrees), 6 (noneMinutes, whose reference 3
    // counts as 0) and 1 (magnetic).
    const CBrgFormatterAbsDB bearings({{0, trueDegrees}, {2, noneMinutes}, {0, magnetic}});
    EXPECT_EQ(bearings.reference, 0);
    EXPECT_EQ(bearings.kind, 1);
    // Only kind 0 is filed for true bearings: kind 1 gets it.
    EXPECT_EQ(bearings.Get(bearings.reference, bearings.kind), trueDegrees);
    // None indexes like true...
    EXPECT_EQ(bearings.Get(3, 0), trueDegrees);
    EXPECT_EQ(bearings.Get(3, 2), noneMinutes);
    // ...but falls back only to a formatter filed for none.
    EXPECT_EQ(bearings.Get(3, 1), noneMinutes);
    // Index 1 + 3 × 5 = 16 is empty, so the first formatter of reference 1 answers.
    EXPECT_EQ(bearings.Get(1, 5), magnetic);
    // No formatter of reference 2 is filed at all, so the first of any reference answers.
    EXPECT_EQ(bearings.Get(2, 0), trueDegrees);
    // Three times INT_MAX does not fit an int; such a kind still has to end in the fallback for
    // its reference.
    EXPECT_EQ(bearings.Get(0, INT_MAX), trueDegrees);
}

// The unit weighs most in the filing index (15 per unit against 3 per kind), so "first" means
// lowest unit, then lowest kind, then lowest variant.
TEST_F(FormatterDBTest, VelocitiesFallBackToTheSameVariantFirst)
{
    const auto knots = std::make_shared<CVelocityFmtMinutes>(15, 1, 2, 0, CSpeed::Knots);
    const auto metresPerSecond =
        std::make_shared<CVelocityFmtTenthsOfDeg>(10, 1, 0, 0, CSpeed::MetresPerSecond);
    const auto otherVariant = std::make_shared<CVelocityFmtMinutes>(15, 1, 2, 1, CSpeed::KilometresPerHour);
    CVelocityFormatterDB velocities({{0, metresPerSecond}, {0, knots}, {1, otherVariant}});
    EXPECT_EQ(velocities.variant, 0);
    EXPECT_EQ(velocities.kind, 0);
    EXPECT_EQ(velocities.unit, CSpeed::Knots);
    EXPECT_EQ(velocities.Get(velocities), knots);
    // Changing the inherited unit is all it takes to select another formatter, as the registry
    // passes itself as the key.
    velocities.unit = CSpeed::MetresPerSecond;
    EXPECT_EQ(velocities.Get(velocities), metresPerSecond);
    // Kind 1 is not filed for variant 0: the first of variant 0 (knots files lower than m/s).
    EXPECT_EQ(velocities.Get({0, 1, CSpeed::MetresPerSecond}), knots);
    EXPECT_EQ(velocities.Get({1, 0, CSpeed::MetresPerSecond}), otherVariant);
    // No formatter of variant 2: the first of all (variant 1 kind 1 in km/h files lowest).
    EXPECT_EQ(velocities.Get({2, 0, CSpeed::Knots}), otherVariant);
    EXPECT_EQ(velocities.Get({0, 0, INT_MAX}), knots);
}
} // namespace
