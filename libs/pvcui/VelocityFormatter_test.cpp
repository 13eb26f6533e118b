/*
 * Checks the velocity formatters in four respects: the text they write, the rounding and layout
 * behind it, the trip through parts, and the parsing of text in either order. Each test runs under
 * a fixed US English locale set by the fixture, so separators do not depend on the machine; one
 * block switches to German for its own scope. Most expectations use the fixture's minutes
 * formatter, and the others build one with the step, digits or unit they need.
 */
#include "pvcui/VelocityFormatter.h"

#include "env/Exception.h"
#include "pmx/LocaleProvider.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using pvc::CAngle;
using pvc::CBrg;
using pvc::CSpeed;
using pvc::CVelocity;
using pvcui::CVelocityFmtMinutes;
using pvcui::CVelocityFmtTenthsOfDeg;
using pvcui::CVelocityFormatter;

namespace
{
// The rate is in metres per second, so a rate of 1 appears in the tables as 3.6 km/h or 1.9 kn.
CVelocity Towards(double degrees, double metresPerSecond)
{
    return CVelocity::FromBrgAndSpeed(CBrg(degrees, CAngle::Degrees), metresPerSecond);
}

// The formatter returns a reference to the local text; returning QString by value copies it before
// the local goes away.
QString Format(const CVelocityFormatter& formatter, const CVelocity& velocity, int reference = 3)
{
    QString text;
    return formatter.Format(text, velocity, reference);
}

class VelocityFormatterTest : public testing::Test
{
protected:
    // Restores the previous locale when the fixture is destroyed, after each test.
    pmx::CScopedLocaleProvider m_locale{pmx::CFixedLocaleProvider::EnglishUS()};
    // The velocity registry's built-in default: 15-minute steps, 1 decimal and 4 digits in km/h.
    const CVelocityFmtMinutes m_default{15, 1, 2, 0, CSpeed::KilometresPerHour};
};

TEST_F(VelocityFormatterTest, DirectionInStepsAndRateInTheUnit)
{
    // The first argument is the step: 5 tenths is half a degree, 7 minutes does not divide the
    // circle, and 0 is raised to 1 minute.
    const CVelocityFmtTenthsOfDeg tenths(5, 1, 2, 0, CSpeed::Knots);
    const CVelocityFmtMinutes oddStep(7, 1, 2, 0, CSpeed::KilometresPerHour);
    const CVelocityFmtMinutes noStep(0, 1, 2, 0, CSpeed::KilometresPerHour);
    const struct
    {
        // Held by reference, so the formatters above must outlive the table.
        const CVelocityFormatter& formatter;
        // The two components run east and north: (0.3, -0.6) points to 153.43 degrees at 0.671
        // m/s, which is 2.415 km/h and shows as 2.4.
        CVelocity velocity;
        int reference;
        const char16_t* text;
    } cases[] = {
        {m_default, CVelocity(0.5, 0.5), 3, u"045\u00B0 00', 2.5 km/h"},
        // 153.43° is 613.7 steps of 15 minutes, rounded to 614.
        {m_default, CVelocity(0.3, -0.6), 3, u"153\u00B0 30', 2.4 km/h"},
        {m_default, CVelocity(0.3, -0.6), 0, u"153\u00B0 30' T, 2.4 km/h"},
        {m_default, Towards(7.6, 1), 3, u"007\u00B0 30', 3.6 km/h"},
        {m_default, Towards(359.9, 1), 3, u"000\u00B0 00', 3.6 km/h"},
        {m_default, CVelocity(0, 0), 3, u"000\u00B0 00', 0 km/h"},
        {m_default, Towards(90, 1e12), 3, u"090\u00B0 00', 3,600,000,000,000 km/h"},
        {tenths, Towards(45.26, 1), 3, u"045.5\u00B0, 1.9 kn"},
        {tenths, Towards(359.8, 1), 2, u"000.0\u00B0 C, 1.9 kn"},
        // A step that does not divide the circle still comes round past north.
        {oddStep, Towards(359.99, 1), 3, u"000\u00B0 02', 3.6 km/h"},
        {noStep, Towards(45.51, 1), 3, u"045\u00B0 31', 3.6 km/h"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Format(c.formatter, c.velocity, c.reference), QString::fromUtf16(c.text))
            << QString::fromUtf16(c.text).toStdString();

    // 15-minute steps show only 00, 15, 30 or 45 minutes.
    CVelocityFormatter::CParts parts;
    // Steps of 0.37 degrees, or 22.2 minutes, land at varying distances from the quarter degrees,
    // so the rounding is tried both up and down.
    for (double degrees = 0; degrees < 360; degrees += 0.37)
    {
        m_default.ToParts(parts, Towards(degrees, 1), 3);
        EXPECT_EQ(parts.Get(CVelocityFormatter::MinutesPart) % 15, 0) << degrees;
    }

    const QString invalid = Format(m_default, CVelocity(pvc::InvalidValue, pvc::InvalidValue));
    // One marker stands for the direction and one for the rate; the unit is still written after
    // them.
    EXPECT_EQ(invalid.count(u"#IND"_s), 2) << invalid.toStdString();
    EXPECT_TRUE(invalid.endsWith(u" km/h"_s));
}

TEST_F(VelocityFormatterTest, RateRoundingNamesAndLayouts)
{
    // Pairs of digits class and expected digits. 4 and -1 are not named classes and take the
    // default of 7.
    const int digits[][2] = {{0, 2}, {1, 3}, {2, 4}, {3, 5}, {4, 7}, {-1, 7}};
    for (const auto& d : digits)
        EXPECT_EQ(CVelocityFmtMinutes(15, 1, d[0], 0, 1).GetSignificantDigits(), d[1]) << d[0];
    const CVelocityFmtMinutes twoDigits(15, 1, 0, 4, CSpeed::Knots);
    EXPECT_EQ(twoDigits.GetVariant(), 4);
    // The decimals belong to the unit and resolution, and stay the same although this formatter
    // has just 2 significant digits; Round is where the digits take effect.
    EXPECT_EQ(twoDigits.GetDecimals(CSpeed::Knots), 1);
    EXPECT_EQ(twoDigits.GetDecimals(CSpeed::MetresPerSecond), 2);
    // 12.6 uses both digits before the decimal point, so it rounds to 13. 1.25 has one digit left
    // and goes half up to 1.3. 0.6348 has no integer digit and keeps two decimals.
    EXPECT_DOUBLE_EQ(twoDigits.Round(CSpeed(12.6, CSpeed::Knots), CSpeed::Knots), 13);
    EXPECT_DOUBLE_EQ(twoDigits.Round(CSpeed(1.25, CSpeed::Knots), CSpeed::Knots), 1.3);
    EXPECT_DOUBLE_EQ(twoDigits.Round(CSpeed(0.6348, CSpeed::MetresPerSecond), CSpeed::MetresPerSecond), 0.63);

    QString name;
    EXPECT_EQ(m_default.GetName(name), u"km/h, Degrees and minutes");
    EXPECT_EQ(CVelocityFmtTenthsOfDeg(10, 1, 0, 0, CSpeed::Knots).GetName(name), u"kn, Degrees and tenths");

    // Spells a layout out as text: literals (type 178) as they are, fields as their number in
    // brackets, with L for a long field.
    const auto types = [](const CVelocityFormatter& formatter)
    {
        mfcx::CMultiWordFormatter::CA layout;
        formatter.DescribeParts(layout);
        QString text;
        for (const auto& part : layout)
            text += part.type == 178 ? part.text
                                     : u'[' + QString::number(part.type) + (part.bLong ? u"L]"_s : u"]"_s);
        return text;
    };
    EXPECT_EQ(types(m_default), u"[171L]\u00B0 [172L]' [173], [176] [177]");
    EXPECT_EQ(types(CVelocityFmtTenthsOfDeg(10, 1, 0, 0, 1)), u"[171L].[175L]\u00B0 [173], [176] [177]");
}

TEST_F(VelocityFormatterTest, PartsRoundTrip)
{
    CVelocityFormatter::CParts parts;
    ASSERT_TRUE(m_default.ToParts(parts, CVelocity(0.3, -0.6), 1));
    EXPECT_EQ(parts.Get(171), 153);
    EXPECT_EQ(parts.Get(172), 30);
    EXPECT_EQ(parts.Get(173), 1);
    // 2.4 km/h at 1 decimal, counted in tenths.
    EXPECT_EQ(parts.Get(176), 24);
    EXPECT_EQ(parts.Get(177), CSpeed::KilometresPerHour);
    CVelocity back;
    int reference = -1;
    ASSERT_TRUE(m_default.FromParts(back, reference, parts));
    // The parts hold the rounded direction, so 153.5 comes back and not the original 153.43.
    EXPECT_NEAR(back.GetDirection().GetValue(CAngle::Degrees), 153.5, 1e-9);
    EXPECT_NEAR(back.GetSpeed().GetValue(CSpeed::KilometresPerHour), 2.4, 1e-9);
    EXPECT_EQ(reference, 1);

    const CVelocityFmtTenthsOfDeg tenths(5, 1, 2, 0, CSpeed::Knots);
    // Filled by hand as an entry control would, with the reference left out, so that FromParts has
    // to supply 3.
    CVelocityFormatter::CParts entered;
    entered.Set(171, 45);
    entered.Set(175, 5);
    entered.Set(176, 19);
    entered.Set(177, CSpeed::Knots);
    ASSERT_TRUE(tenths.FromParts(back, reference, entered));
    EXPECT_NEAR(back.GetDirection().GetValue(CAngle::Degrees), 45.5, 1e-9);
    EXPECT_NEAR(back.GetSpeed().GetValue(CSpeed::Knots), 1.9, 1e-9);
    EXPECT_EQ(reference, 3);

    // Without a rate or a known unit there is no velocity to give.
    back = CVelocity(1, 2);
    // 9 is not a known unit. A valid one is put back below, so that the second failure is due to
    // the unset rate alone.
    entered.Set(177, 9);
    EXPECT_FALSE(tenths.FromParts(back, reference, entered));
    entered.Set(177, CSpeed::Knots);
    entered.Set(176, mfcx::CMultiWordFormatter::Unset);
    EXPECT_FALSE(tenths.FromParts(back, reference, entered));
    // Neither failed call has written to back.
    EXPECT_EQ(back, CVelocity(1, 2));

    CVelocityFormatter::CParts nan;
    // One invalid component is enough to make both the direction and the speed invalid, so neither
    // part is set.
    m_default.ToParts(nan, CVelocity(pvc::InvalidValue, 0), 3);
    EXPECT_FALSE(nan.IsSet(171));
    EXPECT_FALSE(nan.IsSet(176));
}

TEST_F(VelocityFormatterTest, ParsesEitherOrderAndFailsClearly)
{
    const struct
    {
        const char16_t* text;
        double degrees;
        // The expected rate in km/h, converted from the unit in the text: 1.852 to the knot and
        // 3.6 to the metre per second. A text without a unit counts as km/h, the unit of
        // m_default.
        double kmh;
        int reference;
    } cases[] = {{u"045\u00B0 00', 2.5 km/h", 45, 2.5, 3},
                 {u"153\u00B0 30' T, 2.4 km/h", 153.5, 2.4, 0},
                 {u"045.5\u00B0, 1.9 kn", 45.5, 1.9 * 1.852, 3},
                 {u"1.4 kn, 045\u00B0", 45, 1.4 * 1.852, 3},
                 {u"0.71 m/s, 045\u00B0 M", 45, 0.71 * 3.6, 1},
                 {u"2.5, 045\u00B0", 45, 2.5, 3},
                 {u"045\u00B0, 2.5", 45, 2.5, 3},
                 {u"0.0 kn", 0, 0, 3}};
    for (const auto& c : cases)
    {
        // Not a valid reference, so the check below shows that Parse has set it, also to 3 when
        // the text names none.
        int reference = -1;
        const CVelocity velocity = m_default.Parse(QString::fromUtf16(c.text), reference);
        EXPECT_NEAR(velocity.GetSpeed().GetValue(CSpeed::KilometresPerHour), c.kmh, 1e-9)
            << QString::fromUtf16(c.text).toStdString();
        // A zero rate leaves no direction to compare.
        if (c.kmh > 0)
        {
            EXPECT_NEAR(velocity.GetDirection().GetValue(CAngle::Degrees), c.degrees, 1e-9)
                << QString::fromUtf16(c.text).toStdString();
        }
        EXPECT_EQ(reference, c.reference) << QString::fromUtf16(c.text).toStdString();
    }
    {
        // Lasts until the end of this block, so the failures below are read with US English
        // separators again.
        const pmx::CScopedLocaleProvider german(pmx::CFixedLocaleProvider::GermanDE());
        const QString text = Format(m_default, CVelocity(0.5, 0.5));
        EXPECT_EQ(text, u"045\u00B0 00', 2,5 km/h");
        int reference = -1;
        EXPECT_NEAR(m_default.Parse(text, reference).GetSpeed().GetValue(CSpeed::KilometresPerHour), 2.5,
                    1e-9);
        // The first comma has a digit behind it and is the decimal separator; the second follows
        // the unit and separates the direction.
        EXPECT_NEAR(m_default.Parse(u"1,3 kn, 153\u00B0"_s, reference).GetSpeed().GetValue(CSpeed::Knots),
                    1.3, 1e-9);
    }

    const struct
    {
        const char16_t* text;
        // Positions count from 1: in "2.5 kn; 045°" six characters are read, so the semicolon is
        // character 7.
        const char16_t* details;
    } failures[] = {
        {u"", u"\"\": at the end, expected the rate"},
        {u"045\u00B0 00'", u"\"045\u00B0 00'\": at the end, expected \",\" and the rate"},
        {u"-1 kn, 045\u00B0", u"\"-1 kn, 045\u00B0\": at character 1, expected a rate that is not negative"},
        {u"045\u00B0, 2.5 furlongs",
         u"\"045\u00B0, 2.5 furlongs\": at character 11, expected a unit of speed"},
        {u"045\u00B0, 2.5 kn x",
         u"\"045\u00B0, 2.5 kn x\": at character 14, expected the end of the velocity"},
        {u"2.5 kn; 045\u00B0", u"\"2.5 kn; 045\u00B0\": at character 7, expected \",\" and the direction"},
        {u"2.5 kn, 045", u"\"2.5 kn, 045\": at the end, expected the degree sign"},
        {u"2.5 kn, 400\u00B0", u"\"2.5 kn, 400\u00B0\": at character 9, expected degrees from 0 to 360"},
    };
    for (const auto& c : failures)
    {
        // An arbitrary value that must still be there after the exception.
        int reference = 7;
        try
        {
            m_default.Parse(QString::fromUtf16(c.text), reference);
            // Reached only when Parse returns, which means that it accepted a text it should
            // refuse.
            ADD_FAILURE() << "read " << QString::fromUtf16(c.text).toStdString();
        }
        catch (const env::CExceptionUser& e)
        {
            EXPECT_EQ(e.GetDescription(), u"Unable to read the velocity");
            EXPECT_EQ(e.GetDetails(), QString::fromUtf16(c.details));
            EXPECT_EQ(reference, 7);
        }
    }
}
} // namespace
