/*
 * Checks the texts for velocities in knots and metres per second and for bearings without units,
 * and that these texts can be read back. Velocities are built from two components or, through
 * Towards, from a direction and a speed. The fixture keeps US English separators in force during
 * each test.
 */
#include "core/VelocityFmt.h"

#include "pmx/LocaleProvider.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using pvc::CAngle;
using pvc::CBrg;
using pvc::CSpeed;
using pvc::CVelocity;

namespace
{
// The reference defaults to 3; one check below passes 0 to show that the text does not change.
QString Format(const pvcui::CVelocityFormatter& formatter, const CVelocity& velocity, int reference = 3)
{
    QString text;
    return formatter.Format(text, velocity, reference);
}

// Lets a case state its direction outright, which matters close to north, where rounding wraps.
CVelocity Towards(double degrees, double metresPerSecond)
{
    return CVelocity::FromBrgAndSpeed(CBrg(degrees, CAngle::Degrees), metresPerSecond);
}

class VelocityFmtTest : public testing::Test
{
protected:
    pmx::CScopedLocaleProvider m_locale{pmx::CFixedLocaleProvider::EnglishUS()};
};

TEST_F(VelocityFmtTest, RateFirstAndNoDirectionForASlackStream)
{
    const hv::CVelocityFmt knots(CSpeed::Knots);
    const hv::CVelocityFmt metresPerSecond(CSpeed::MetresPerSecond);
    const struct
    {
        // The components are east, then north: (0.3, -0.6) points south-east at about 153.4° with
        // a speed of about 0.67 m/s.
        CVelocity velocity;
        const char16_t* inKnots;
        const char16_t* inMetresPerSecond;
    } cases[] = {
        {CVelocity(0.5, 0.5), u"1.4 kn, 045\u00B0", u"0.71 m/s, 045\u00B0"},
        {CVelocity(0.3, -0.6), u"1.3 kn, 153\u00B0", u"0.67 m/s, 153\u00B0"},
        {CVelocity(-0.02, 0.01), u"0.0 kn", u"0.02 m/s"},
        // 0.03 m/s shows 0.1 kn, above the 0.05 kn a direction needs.
        {Towards(200, 0.03), u"0.1 kn, 200\u00B0", u"0.03 m/s, 200\u00B0"},
        {Towards(359.6, 1), u"1.9 kn, 000\u00B0", u"1.00 m/s, 000\u00B0"},
        {Towards(10, 6.5), u"13.0 kn, 010\u00B0", u"6.50 m/s, 010\u00B0"},
    };
    // (-0.02, 0.01) is about 0.022 m/s, below the limit of about 0.0257, so it has no direction
    // even where the rate shows as 0.02. A direction of 359.6° rounds to 360 and is written as
    // 000.
    for (const auto& c : cases)
    {
        EXPECT_EQ(Format(knots, c.velocity), QString::fromUtf16(c.inKnots));
        EXPECT_EQ(Format(metresPerSecond, c.velocity), QString::fromUtf16(c.inMetresPerSecond));
    }
    // The reference is not shown.
    EXPECT_EQ(Format(knots, CVelocity(0.3, -0.6), 0), u"1.3 kn, 153\u00B0");
    // One invalid component makes the rate invalid, and the direction is left out.
    EXPECT_EQ(Format(knots, CVelocity(pvc::InvalidValue, 0)), u"-1.#IND kn");

    QString name;
    EXPECT_EQ(knots.GetName(name), u"kn, Degrees and tenths");
    EXPECT_TRUE(knots.IsCompatibleUnit(CSpeed::KilometresPerHour));
    EXPECT_FALSE(metresPerSecond.IsCompatibleUnit(CSpeed::Knots));
    mfcx::CMultiWordFormatter::CA parts;
    knots.DescribeParts(parts);
    ASSERT_EQ(parts.GetSize(), 5);
    EXPECT_EQ(parts[0].type, 171);
    EXPECT_TRUE(parts[0].bLong);
    EXPECT_EQ(parts[1].text, u"\u00B0, ");
    EXPECT_EQ(parts[2].type, 176);
    EXPECT_EQ(parts[4].type, 177);

    // What it writes reads back.
    int reference = -1;
    // Only the rounded figures come back: 1.3 and 153, not the 1.304 and 153.4 they were made
    // from.
    const CVelocity read = knots.Parse(u"1.3 kn, 153\u00B0"_s, reference);
    EXPECT_NEAR(read.GetSpeed().GetValue(CSpeed::Knots), 1.3, 1e-12);
    EXPECT_NEAR(read.GetDirection().GetValue(CAngle::Degrees), 153, 1e-9);
    // A text without a direction is accepted, and a zero rate gives the zero velocity.
    EXPECT_EQ(knots.Parse(u"0.0 kn"_s, reference), CVelocity(0, 0));
}

TEST_F(VelocityFmtTest, BearingsWithoutUnits)
{
    const hv::CBrgFmtAbsDegs_NoUnits formatter(0, 1);
    const struct
    {
        double degrees;
        const char16_t* text;
    } cases[] = {{45.5, u"046"}, {359.6, u"000"}, {7, u"007"}, {pvc::InvalidValue, u"-1.#IND"}};
    // 45.5 rounds up to 46, and 7 is padded to three digits. The invalid bearing takes the branch
    // that writes the number itself.
    for (const auto& c : cases)
        EXPECT_EQ(pvcui::FormatBrg(CBrg(c.degrees, CAngle::Degrees), 0, formatter),
                  QString::fromUtf16(c.text))
            << c.degrees;
    // Starting from -1 shows that Parse sets the reference, although the text names none.
    int reference = -1;
    EXPECT_DOUBLE_EQ(formatter.Parse(u"046"_s, reference).GetValue(CAngle::Degrees), 46);
    EXPECT_EQ(reference, 3);
}
} // namespace
