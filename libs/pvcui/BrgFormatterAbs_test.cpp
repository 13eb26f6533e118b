/*
 * Checks the bearing formatters in three directions: value to text, value to parts and back, and
 * text to value. Each test builds its formatters directly and compares exact results, so both the
 * rounding and the wording of messages are fixed here. The fixture holds the locale at US English
 * while a test runs, which the English names and texts compared below rely on. Tables of cases
 * drive the text tests, and sentinel values show whether an output argument was written.
 */
#include "pvcui/BrgFormatterAbs.h"

#include "env/Exception.h"
#include "pmx/LocaleProvider.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using pvc::CAngle;
using pvc::CBrg;
using pvcui::CBrgFmtAbsDegs;
using pvcui::CBrgFmtAbsMinutes;
using pvcui::CBrgFmtAbsSeconds;
using pvcui::CBrgFormatterAbs;

namespace
{
CBrg BrgDegrees(double degrees)
{
    return CBrg(degrees, CAngle::Degrees);
}

class BrgFormatterTest : public testing::Test
{
protected:
    pmx::CScopedLocaleProvider m_locale{pmx::CFixedLocaleProvider::EnglishUS()};
};

TEST_F(BrgFormatterTest, RoundsToTheStepNeverToAFullCircle)
{
    const CBrgFmtAbsDegs degrees(0, 1);
    const CBrgFmtAbsMinutes minutes(0, 1);
    const CBrgFmtAbsSeconds seconds(0, 1);
    const CBrgFmtAbsDegs tenDegrees(0, 10);
    // Halves round up, so 45.5 gives 046, and 359.5 rounds to 360 and wraps to 000. With a step of
    // ten, 354.9 goes down to 350 while 355 goes up to 360 and so to 000. A reference outside 0 to
    // 2, such as 9, adds no letter. In seconds 123.4567 degrees is 444444.12, rounded to 444444,
    // which is 123 degrees, 27 minutes and 24 seconds.
    const struct
    {
        const CBrgFormatterAbs& formatter;
        double degrees;
        int reference;
        const char16_t* text;
    } cases[] = {
        {degrees, 45.5, 3, u"046\u00B0"},          {degrees, 45.5, 0, u"046\u00B0 T"},
        {degrees, 45.5, 1, u"046\u00B0 M"},        {degrees, 45.5, 2, u"046\u00B0 C"},
        {degrees, 45.5, 9, u"046\u00B0"},          {degrees, 359.5, 3, u"000\u00B0"},
        {degrees, 0.4, 3, u"000\u00B0"},           {degrees, 7, 3, u"007\u00B0"},
        {tenDegrees, 354.9, 3, u"350\u00B0"},      {tenDegrees, 355, 3, u"000\u00B0"},
        {minutes, 45.5, 3, u"045\u00B0 30'"},      {minutes, 123.4567, 3, u"123\u00B0 27'"},
        {minutes, 359.999, 0, u"000\u00B0 00' T"}, {seconds, 123.4567, 3, u"123\u00B0 27' 24\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pvcui::FormatBrg(BrgDegrees(c.degrees), c.reference, c.formatter),
                  QString::fromUtf16(c.text))
            << c.degrees;
    // An invalid bearing still gets its degree sign and reference letter; only the number is
    // replaced.
    EXPECT_EQ(pvcui::FormatBrg(BrgDegrees(pvc::InvalidValue), 0, degrees), u"-1.#IND\u00B0 T");
}

TEST_F(BrgFormatterTest, NamesAndStepsFollowTheResolution)
{
    QString name;
    EXPECT_EQ(CBrgFmtAbsDegs(0, 1).GetName(name), u"Degrees");
    EXPECT_EQ(CBrgFmtAbsMinutes(0, 1).GetName(name), u"Degrees and minutes");
    // The name depends on the step in seconds, not on the class: 60 minutes make 3600 seconds, a
    // whole degree.
    EXPECT_EQ(CBrgFmtAbsMinutes(0, 60).GetName(name), u"Degrees");
    EXPECT_EQ(CBrgFmtAbsSeconds(0, 59).GetName(name), u"Degrees, minutes and seconds");
    EXPECT_EQ(CBrgFmtAbsDegs(0, 0).GetResolution(), 1);
    EXPECT_EQ(CBrgFmtAbsMinutes(0, -3).GetResolution(), 1);
    EXPECT_EQ(CBrgFmtAbsDegs(2, 1).GetReference(), 2);
    // A step wider than a circle (its seconds beyond an int) rounds every bearing to north.
    EXPECT_EQ(pvcui::FormatBrg(BrgDegrees(200), 3, CBrgFmtAbsDegs(0, 1000000)), u"000\u00B0");
}

TEST_F(BrgFormatterTest, PartLayoutsAndPartsRoundTrip)
{
    mfcx::CMultiWordFormatter::CA layout;
    CBrgFmtAbsSeconds(0, 1).DescribeParts(layout);
    // Literal entries carry the separators between the fields, so the order of the rows is the
    // order on screen.
    const struct
    {
        int type;
        const char16_t* text;
        bool bLong;
    } expected[] = {{148, u"", true}, {155, u"\u00B0 ", false}, {149, u"", true}, {155, u"' ", false},
                    {150, u"", true}, {155, u"\" ", false},     {153, u"", false}};
    ASSERT_EQ(layout.GetSize(), int(std::size(expected)));
    for (int i = 0; i < layout.GetSize(); ++i)
    {
        EXPECT_EQ(layout[i].type, expected[i].type) << i;
        EXPECT_EQ(layout[i].text, QString::fromUtf16(expected[i].text)) << i;
        EXPECT_EQ(layout[i].bLong, expected[i].bLong) << i;
    }
    mfcx::CMultiWordFormatter::CA degreesLayout;
    CBrgFmtAbsDegs(0, 1).DescribeParts(degreesLayout);
    ASSERT_EQ(degreesLayout.GetSize(), 3);
    EXPECT_EQ(degreesLayout[2].type, 153);

    // Whole degrees leave minutes and seconds unset.
    CBrgFormatterAbs::CParts parts;
    CBrgFmtAbsDegs(0, 1).ToParts(parts, BrgDegrees(359.7), 1);
    EXPECT_EQ(parts.Get(148), 0);
    EXPECT_FALSE(parts.IsSet(149));
    EXPECT_FALSE(parts.IsSet(150));
    EXPECT_EQ(parts.Get(153), 1);

    const CBrgFmtAbsSeconds formatter(0, 1);
    // The same parts object is used again, so the reference of 1 left by the previous call must be
    // overwritten with 0.
    formatter.ToParts(parts, BrgDegrees(123.4567), 0);
    EXPECT_EQ(parts.Get(148), 123);
    EXPECT_EQ(parts.Get(149), 27);
    EXPECT_EQ(parts.Get(150), 24);
    CBrg back;
    int reference = -1;
    ASSERT_TRUE(formatter.FromParts(back, reference, parts));
    // The parts hold the rounded value, so the way back yields 444444 seconds of arc and not the
    // original 123.4567 degrees.
    EXPECT_DOUBLE_EQ(back.GetValue(CAngle::Degrees), 444444.0 / 3600);
    EXPECT_EQ(reference, 0);

    // Unset minutes and seconds read as 0, an unset reference as none.
    CBrgFormatterAbs::CParts entered;
    entered.Set(148, 270);
    ASSERT_TRUE(formatter.FromParts(back, reference, entered));
    EXPECT_DOUBLE_EQ(back.GetValue(CAngle::Degrees), 270);
    EXPECT_EQ(reference, 3);

    CBrgFormatterAbs::CParts empty;
    // The 5 is a marker: it must survive the failed call below.
    back = BrgDegrees(5);
    EXPECT_FALSE(formatter.FromParts(back, reference, empty));
    EXPECT_DOUBLE_EQ(back.GetValue(CAngle::Degrees), 5);
    CBrgFormatterAbs::CParts nan;
    formatter.ToParts(nan, BrgDegrees(pvc::InvalidValue), 3);
    EXPECT_FALSE(nan.IsSet(148));
}

TEST_F(BrgFormatterTest, ParsesWhatItFormatsAndFailsClearly)
{
    const CBrgFmtAbsMinutes formatter(0, 1);
    const struct
    {
        const char16_t* text;
        double degrees;
        // Reading doesn't depend on the formatter's step: this one shows minutes, yet it accepts
        // seconds and decimal degrees. Without symbols, 12 30 is 12 + 30 / 60 = 12.5 degrees, and
        // 360 comes back as 0.
        int reference;
    } cases[] = {{u"046\u00B0 T", 46, 0},    {u"123\u00B0 27'", 123.45, 3},
                 {u"000\u00B0", 0, 3},       {u"046", 46, 3},
                 {u"45.5\u00B0 c", 45.5, 2}, {u"360\u00B0", 0, 3},
                 {u" 12 30 M ", 12.5, 1},    {u"123\u00B0 27' 24\"", 444444.0 / 3600, 3}};
    for (const auto& c : cases)
    {
        int reference = -1;
        EXPECT_DOUBLE_EQ(formatter.Parse(QString::fromUtf16(c.text), reference).GetValue(CAngle::Degrees),
                         c.degrees)
            << QString::fromUtf16(c.text).toStdString();
        EXPECT_EQ(reference, c.reference) << QString::fromUtf16(c.text).toStdString();
    }

    const struct
    {
        const char16_t* text;
        const char16_t* details;
    } failures[] = {
        {u"north", u"\"north\": at character 1, expected the degrees"},
        {u"361\u00B0", u"\"361\u00B0\": at character 1, expected degrees from 0 to 360"},
        {u"046\u00B0 60'", u"\"046\u00B0 60'\": at character 6, expected minutes below 60"},
        {u"046\u00B0 X", u"\"046\u00B0 X\": at character 6, expected a reference letter"},
        {u"046\u00B0 T 1", u"\"046\u00B0 T 1\": at character 8, expected the end of the bearing"}};
    for (const auto& c : failures)
    {
        // The 7 must still be there after the exception, which shows that a failed read leaves the
        // reference alone.
        int reference = 7;
        try
        {
            formatter.Parse(QString::fromUtf16(c.text), reference);
            // Reached only when nothing was thrown; without it such a case would pass unnoticed.
            ADD_FAILURE() << "read " << QString::fromUtf16(c.text).toStdString();
        }
        catch (const env::CExceptionUser& e)
        {
            EXPECT_EQ(e.GetDescription(), u"Unable to read the bearing");
            EXPECT_EQ(e.GetDetails(), QString::fromUtf16(c.details));
            EXPECT_EQ(reference, 7);
        }
    }
}
} // namespace
