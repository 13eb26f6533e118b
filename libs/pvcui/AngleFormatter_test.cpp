/*
 * Checks the angle formatters from three sides: the text they write, the parts they exchange and
 * the text they read. Tables of inputs with exact expected strings cover rounding, sign and error
 * details, and round trips tie the directions together. The fixture holds a fixed locale for the
 * length of each test, since values too large for the parts are written with digit grouping.
 */
#include "pvcui/AngleFormatter.h"

#include "env/Exception.h"
#include "pmx/LocaleProvider.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Qt::StringLiterals;
using pvc::CAngle;
using pvcui::CAngleFmtDegs;
using pvcui::CAngleFmtSeconds;
using pvcui::CAngleFormatter;

namespace
{
CAngle Degrees(double degrees)
{
    return CAngle(degrees, CAngle::Degrees);
}

// Format returns a reference to the local text; returning QString by value copies it before the
// local goes away.
QString Format(const CAngleFormatter& formatter, double degrees)
{
    QString text;
    return formatter.Format(text, Degrees(degrees));
}

class AngleFormatterTest : public testing::Test
{
protected:
    // Held as a member so that it is in force for the whole test body and released with the
    // fixture.
    pmx::CScopedLocaleProvider m_locale{pmx::CFixedLocaleProvider::EnglishUS()};
};

TEST_F(AngleFormatterTest, RoundsToTheStepAndAlwaysWritesTheSign)
{
    const CAngleFmtDegs degrees(1);
    const CAngleFmtSeconds minutes(60);
    const CAngleFmtSeconds seconds(1);
    const CAngleFmtDegs fiveDegrees(5);
    // Halves round away from zero. For the five-degree step a circle has 72 steps: 12.4 degrees is
    // 2.48 steps and becomes 2, or 10 degrees, while 12.5 is exactly 2.5 and becomes 3, or 15.
    // Rounding comes before the split into parts, so 89.9999 carries over to 90° 00' and never
    // shows 60 minutes.
    const struct
    {
        const CAngleFormatter& formatter;
        double degrees;
        const char16_t* text;
    } cases[] = {
        {degrees, 45.4, u"+45\u00B0"},
        {degrees, -12.6, u"-13\u00B0"},
        {degrees, 0.2, u"+0\u00B0"},
        // The sign comes from the rounded value: -0.4 rounds to 0, which is not negative.
        {degrees, -0.4, u"+0\u00B0"},
        {degrees, -0.5, u"-1\u00B0"},
        // An angle is not wrapped.
        {degrees, 400.2, u"+400\u00B0"},
        {fiveDegrees, 12.4, u"+10\u00B0"},
        {fiveDegrees, 12.5, u"+15\u00B0"},
        {minutes, -0.5, u"-0\u00B0 30'"},
        {minutes, 89.9999, u"+90\u00B0 00'"},
        {seconds, 12.3456, u"+12\u00B0 20' 44\""},
        {seconds, -0.0001, u"+0\u00B0 00' 00\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Format(c.formatter, c.degrees), QString::fromUtf16(c.text)) << c.degrees;

    // The space before the minutes belongs to the minutes, so it remains after the sign when zero
    // degrees are hidden. Degrees other than 0 are written despite the option.
    EXPECT_EQ(Format(CAngleFmtSeconds(60, true), 0.5), u"+ 30'");
    EXPECT_EQ(Format(CAngleFmtSeconds(60, true), 1.5), u"+1\u00B0 30'");
}

// A million degrees is 3,600,000,000 seconds of arc, above the int limit of 2,147,483,647, so the
// conversion of the step has to cope with it before the formatter divides by it.
TEST_F(AngleFormatterTest, StepsOutsideTheUsualRangeStayDefined)
{
    // Not positive: a step of one second of arc.
    EXPECT_EQ(CAngleFmtDegs(0).GetResolution(), 1);
    EXPECT_EQ(CAngleFmtSeconds(-5).GetResolution(), 1);
    // So many degrees that the step overflows an int: wider than a circle, so everything rounds to 0.
    EXPECT_EQ(Format(CAngleFmtDegs(1000000), 45), u"+0\u00B0");
}

TEST_F(AngleFormatterTest, ValuesTheNumberPartsCannotHold)
{
    const CAngleFmtDegs formatter(1);
    CAngleFormatter::CParts parts;
    // The sign flag is set before the range check, so it can be read as 0 even though the degrees
    // stay unset.
    formatter.ToParts(parts, Degrees(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(parts.IsSet(CAngleFormatter::DegreesPart));
    EXPECT_EQ(parts.Get(CAngleFormatter::NegativePart), 0);
    EXPECT_EQ(Format(formatter, pvc::InvalidValue), u"-1.#IND\u00B0");
    EXPECT_EQ(Format(formatter, -std::numeric_limits<double>::infinity()), u"-1.#INF\u00B0");
    // More degrees than an int holds: the number formatter writes them.
    EXPECT_EQ(Format(formatter, 1e13), u"10,000,000,000,000\u00B0");
    // The largest whole degree value the parts can hold: it still takes the normal path, with a
    // plus and no digit grouping, unlike the value above.
    EXPECT_EQ(Format(formatter, 2147483647.0), u"+2147483647\u00B0");
}

TEST_F(AngleFormatterTest, PartLayoutAndPartsRoundTrip)
{
    mfcx::CMultiWordFormatter::CA layout;
    CAngleFmtSeconds(1).DescribeParts(layout);
    const struct
    {
        int type;
        const char16_t* text;
        bool bLong;
    } expected[] = {{159, u"", false},  {161, u" ", false}, {155, u"", true},   {161, u"\u00B0", false},
                    {161, u" ", false}, {156, u"", true},   {161, u"'", false}, {161, u" ", false},
                    {157, u"", true},   {161, u"\"", false}};
    // Fatal on a mismatch, because the loop below uses the layout's size to index the expected
    // table.
    ASSERT_EQ(layout.GetSize(), int(std::size(expected)));
    for (int i = 0; i < layout.GetSize(); ++i)
    {
        EXPECT_EQ(layout[i].type, expected[i].type) << i;
        EXPECT_EQ(layout[i].text, QString::fromUtf16(expected[i].text)) << i;
        EXPECT_EQ(layout[i].bLong, expected[i].bLong) << i;
    }
    mfcx::CMultiWordFormatter::CA degreesOnly;
    CAngleFmtDegs(1).DescribeParts(degreesOnly);
    // Sign, space, degrees and degree symbol; the minutes and seconds fields are left out along
    // with their literals.
    EXPECT_EQ(degreesOnly.GetSize(), 4);

    const CAngleFmtSeconds formatter(1);
    CAngleFormatter::CParts parts;
    ASSERT_TRUE(formatter.ToParts(parts, Degrees(-12.3456)));
    EXPECT_EQ(parts.Get(159), 1);
    EXPECT_EQ(parts.Get(155), 12);
    EXPECT_EQ(parts.Get(156), 20);
    EXPECT_EQ(parts.Get(157), 44);
    CAngle back;
    ASSERT_TRUE(formatter.FromParts(back, parts));
    // The parts hold the rounded angle, so the way back yields -44444 seconds of arc, not the
    // -12.3456 degrees that went in.
    EXPECT_DOUBLE_EQ(back.GetValue(CAngle::Degrees), -44444.0 / 3600);

    // Whole degrees leave the minutes and seconds unset, and they read as 0; so does an unset sign.
    CAngleFormatter::CParts whole;
    CAngleFmtDegs(1).ToParts(whole, Degrees(7.3));
    EXPECT_FALSE(whole.IsSet(156));
    EXPECT_FALSE(whole.IsSet(157));
    // Storing Unset makes the flag count as missing, and FromParts then treats the angle as not
    // negative.
    whole.Set(159, mfcx::CMultiWordFormatter::Unset);
    ASSERT_TRUE(formatter.FromParts(back, whole));
    EXPECT_DOUBLE_EQ(back.GetValue(CAngle::Degrees), 7);

    CAngleFormatter::CParts empty;
    // A known value beforehand shows that a failed FromParts does not touch its output.
    back = Degrees(3);
    EXPECT_FALSE(formatter.FromParts(back, empty));
    EXPECT_DOUBLE_EQ(back.GetValue(CAngle::Degrees), 3);
}

TEST_F(AngleFormatterTest, ParsesWhatItFormatsAndFailsClearly)
{
    const CAngleFmtSeconds formatter(1);
    // Symbols may be missing and spaces may surround the text: " 12 30 " is 12 degrees 30 minutes,
    // or 12.5. A decimal fraction of a degree is accepted too, and 400 is not wrapped.
    const struct
    {
        const char16_t* text;
        double degrees;
    } cases[] = {{u"+45\u00B0", 45},
                 {u"-13\u00B0", -13},
                 {u"-0\u00B0 30'", -0.5},
                 {u"+12\u00B0 20' 44\"", 44444.0 / 3600},
                 {u" 12 30 ", 12.5},
                 {u"12.25\u00B0", 12.25},
                 {u"400", 400}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(formatter.Parse(QString::fromUtf16(c.text)).GetValue(CAngle::Degrees), c.degrees)
            << QString::fromUtf16(c.text).toStdString();
    // Texts are compared, not angles, since formatting has already rounded the value; what must
    // hold is that reading a text and writing it again changes nothing.
    for (double degrees : {-12.3456, 0.0, 89.99})
    {
        const QString text = Format(formatter, degrees);
        EXPECT_EQ(Format(formatter, formatter.Parse(text).GetValue(CAngle::Degrees)), text);
    }

    // Positions count from 1 and include spaces. In "12° 75'" the 7 is character 5, so a field out
    // of range is reported at its first digit and not where reading stopped. When the text has run
    // out, the message says "at the end" in place of a number.
    const struct
    {
        const char16_t* text;
        const char16_t* details;
    } failures[] = {
        {u"", u"\"\": at the end, expected the degrees"},
        {u"+\u00B0", u"\"+\u00B0\": at character 2, expected the degrees"},
        {u"12\u00B0 75'", u"\"12\u00B0 75'\": at character 5, expected minutes below 60"},
        {u"12\u00B0 30' 60\"", u"\"12\u00B0 30' 60\"\": at character 9, expected seconds below 60"},
        {u"12\u00B0 x", u"\"12\u00B0 x\": at character 5, expected the end of the angle"}};
    for (const auto& c : failures)
    {
        try
        {
            formatter.Parse(QString::fromUtf16(c.text));
            // Reached only when Parse did not throw; without it a wrongly accepted text would pass
            // unnoticed.
            ADD_FAILURE() << "read " << QString::fromUtf16(c.text).toStdString();
        }
        catch (const env::CExceptionUser& e)
        {
            EXPECT_EQ(e.GetDescription(), u"Unable to read the angle");
            EXPECT_EQ(e.GetDetails(), QString::fromUtf16(c.details));
        }
    }
}
} // namespace
