/*
 * Checks how speeds given in knots are written in knots and in metres per second, and which units
 * a formatter accepts beside its own. The cases go through the Format helper, which wraps the
 * number in a CSpeed. The fixture sets US English, because the separators follow the locale in
 * force.
 */
#include "core/SpeedFmtUnsigned.h"

#include "pmx/LocaleProvider.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using pvc::CSpeed;

namespace
{
QString Format(const pvcui::CSpeedFormatter& formatter, double knots)
{
    // The formatter returns a reference to this local, so the helper returns a copy.
    QString text;
    return formatter.Format(text, CSpeed(knots, CSpeed::Knots));
}

class SpeedFmtUnsignedTest : public testing::Test
{
protected:
    pmx::CScopedLocaleProvider m_locale{pmx::CFixedLocaleProvider::EnglishUS()};
};

TEST_F(SpeedFmtUnsignedTest, StreamSpeedsKeepTheirDecimals)
{
    const hv::CSpeedFmtUnsigned knots(CSpeed::Knots);
    const hv::CSpeedFmtUnsigned metresPerSecond(CSpeed::MetresPerSecond);
    const struct
    {
        double knots;
        const char16_t* inKnots;
        const char16_t* inMetresPerSecond;
    } cases[] = {
        {1.234, u"1.2 kn", u"0.63 m/s"},
        // Two significant digits cut the rate to whole knots; the decimal stays.
        {12.6, u"13.0 kn", u"6.50 m/s"},
        {0.04, u"0.0 kn", u"0.02 m/s"},
        {-1.234, u"-1.2 kn", u"-0.63 m/s"},
        // A speed that shows as 0 has no sign.
        {-0.04, u"0.0 kn", u"-0.02 m/s"},
        {-0.009, u"0.0 kn", u"0.00 m/s"},
        {1234.5, u"1,235.0 kn", u"635.00 m/s"},
    };
    // Two significant digits do not cut into the whole part: 1234.5 kn is about 635.08 m/s and
    // shows as 635.00, not 640.00. At the other end, -0.009 kn is about -0.0046 m/s, which rounds
    // to 0.00 and so has no sign.
    for (const auto& c : cases)
    {
        EXPECT_EQ(Format(knots, c.knots), QString::fromUtf16(c.inKnots)) << c.knots;
        EXPECT_EQ(Format(metresPerSecond, c.knots), QString::fromUtf16(c.inMetresPerSecond)) << c.knots;
    }
    EXPECT_EQ(Format(hv::CSpeedFmtUnsigned_NoUnits(CSpeed::Knots), 12.6), u"13.0");
    EXPECT_EQ(Format(hv::CSpeedFmtUnsigned_NoUnits(CSpeed::MetresPerSecond), -1.234), u"-0.63");
    // The minus belongs to the text for an invalid number; SpeedNumber adds one only to finite
    // results.
    EXPECT_EQ(Format(knots, pvc::InvalidValue), u"-1.#IND kn");
    {
        // This provider replaces the fixture's until the block ends.
        const pmx::CScopedLocaleProvider german(pmx::CFixedLocaleProvider::GermanDE());
        EXPECT_EQ(Format(knots, 12.6), u"13,0 kn");
    }

    mfcx::CMultiWordFormatter::CA parts;
    // The class without units inherits the description, so the space and the unit field are still
    // listed.
    hv::CSpeedFmtUnsigned_NoUnits(CSpeed::Knots).DescribeParts(parts);
    ASSERT_EQ(parts.GetSize(), 3);
    EXPECT_EQ(parts[0].type, 142);
    EXPECT_EQ(parts[1].text, u" ");
    EXPECT_EQ(parts[2].type, 143);
    EXPECT_NEAR(knots.Parse(u"13.0 kn"_s).GetValue(CSpeed::Knots), 13, 1e-12);
}

TEST_F(SpeedFmtUnsignedTest, KnotsAndKilometresPerHourAreCompatible)
{
    const hv::CSpeedFmtUnsigned knots(CSpeed::Knots);
    const hv::CSpeedFmtUnsigned_NoUnits metresPerSecond(CSpeed::MetresPerSecond);
    const struct
    {
        int unit;
        bool withKnots;
        bool withMetresPerSecond;
    } cases[] = {{CSpeed::KilometresPerHour, true, false},
                 {CSpeed::Knots, true, false},
                 {CSpeed::MilesPerHour, false, false},
                 {CSpeed::MetresPerSecond, false, true},
                 {CSpeed::CentimetresPerSecond, false, false}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(knots.IsCompatibleUnit(c.unit), c.withKnots) << c.unit;
        EXPECT_EQ(metresPerSecond.IsCompatibleUnit(c.unit), c.withMetresPerSecond) << c.unit;
    }
    // The pair works in both directions: a km/h formatter accepts knots too.
    EXPECT_TRUE(hv::CSpeedFmtUnsigned(CSpeed::KilometresPerHour).IsCompatibleUnit(CSpeed::Knots));
}
} // namespace
