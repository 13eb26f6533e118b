/*
 * Checks the distance formatters through their exact texts, and the parser by reading those texts
 * back. Most tests build formatters from numeric classes, run a table of inputs and compare the
 * results. The fixture fixes US English number formats, since grouping and decimal separators come
 * from the current locale; some tests put a German locale over it for their remaining lines. The
 * later tests cover the limits: values that are not finite, parts outside the int range,
 * unreadable text, and numbers too large to survive a round trip.
 */
#include "pvcui/DistanceFormatter.h"

#include "env/Exception.h"
#include "pmx/LocaleProvider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <tuple>
#include <utility>

using namespace Qt::StringLiterals;
using pvc::CDistance;
using pvcui::CDistanceFmtSigned;
using pvcui::CDistanceFmtUnsigned;

namespace
{
// Inputs are given in metres, so a formatter in another unit is tested together with its
// conversion.
CDistance Metres(double metres)
{
    return CDistance(metres, CDistance::Metres);
}

class DistanceFormatterTest : public testing::Test
{
protected:
    // Google Test builds a new fixture for each test, so each one starts with this locale whatever
    // the machine's settings are.
    pmx::CScopedLocaleProvider m_locale{pmx::CFixedLocaleProvider::EnglishUS()};
};

TEST_F(DistanceFormatterTest, ProgramDistanceFormatter)
{
    // Class 3 is a 30 m step, about 0.016 nautical miles, hence 2 decimals. Digits class 0 allows
    // 3 significant digits.
    const CDistanceFmtUnsigned formatter(3, 0, CDistance::NauticalMiles, u'.', 4);
    EXPECT_EQ(formatter.GetDecimals(CDistance::NauticalMiles), 2);
    EXPECT_EQ(formatter.GetSignificantDigits(), 3);
    // 25000 m is 13.499 nM, whose two integer digits leave one decimal, so 13.5 shows. 2500000 m
    // is 1349.89 nM and shows as 1,350, with more than 3 digits, because integer digits are not
    // cut. Trailing zeros are dropped, so 1852 m is just 1.
    const struct
    {
        double metres;
        const char16_t* text;
    } cases[] = {{500, u"0.27 nM"},      {1852, u"1 nM"},
                 {12345, u"6.67 nM"},    {25000, u"13.5 nM"},
                 {185200, u"100 nM"},    {250000, u"135 nM"},
                 {2500000, u"1,350 nM"}, {0, u"0 nM"},
                 {-2778, u"-1.5 nM"},    {13498.9 * 1852, u"13,499 nM"}};
    for (const auto& c : cases)
        EXPECT_EQ(pvcui::FormatDistance(Metres(c.metres), formatter), QString::fromUtf16(c.text)) << c.metres;
}

TEST_F(DistanceFormatterTest, SignedDefaultRoundsHalfTowardZero)
{
    // A 3 m step gives no decimals in metres, so these cases round to whole metres.
    const CDistanceFmtSigned formatter(2, 2, CDistance::Metres, u'.', 3);
    EXPECT_EQ(formatter.GetDecimals(CDistance::Metres), 0);
    // Exact halves move toward zero on both sides: 3.5 becomes 3 and -0.5 becomes 0, which then
    // has no sign. Just past the half, -0.6 becomes -1.
    const struct
    {
        double metres;
        const char16_t* text;
    } cases[] = {{-2.5, u"-2 m"}, {3.5, u"+3 m"}, {1234.56, u"+1,235 m"},
                 {0.4, u"0 m"},   {-0.5, u"0 m"}, {-0.6, u"-1 m"}};
    for (const auto& c : cases)
        EXPECT_EQ(pvcui::FormatDistance(Metres(c.metres), formatter), QString::fromUtf16(c.text)) << c.metres;
}

TEST_F(DistanceFormatterTest, RoundingModesAtAnExactHalf)
{
    // 0.25 is exact in binary and gives exactly 2.5 steps of 0.1, so the tie rule alone decides
    // each result. Mode 9 is not defined and must act like mode 2.
    const struct
    {
        int mode;
        double plus;
        double minus;
    } cases[] = {{0, 0.3, -0.3}, {1, 0.2, -0.3}, {2, 0.3, -0.2},
                 {3, 0.2, -0.2}, {4, 0.3, -0.3}, {9, 0.3, -0.2}};
    for (const auto& c : cases)
    {
        // Digits class 4 allows 7 significant digits, so here only the 0.3 m resolution limits the
        // decimals, to one.
        const CDistanceFmtUnsigned formatter(1, 4, CDistance::Metres, u'.', c.mode);
        EXPECT_DOUBLE_EQ(formatter.Round(Metres(0.25), CDistance::Metres), c.plus) << c.mode;
        EXPECT_DOUBLE_EQ(formatter.Round(Metres(-0.25), CDistance::Metres), c.minus) << c.mode;
    }
}

TEST_F(DistanceFormatterTest, DecimalsFollowTheResolutionInEachUnit)
{
    // The same step can need different decimals in each unit: 0.3 m is 0.98 ft and takes 1, but it
    // is 0.00016 nM and takes 4. Class 42 is unknown and falls back to the 3 m step.
    const struct
    {
        int resolutionClass;
        int unit;
        int decimals;
    } cases[] = {
        {1, CDistance::Metres, 1},        {1, CDistance::Feet, 1},   {1, CDistance::NauticalMiles, 4},
        {0, CDistance::Metres, 2},        {0, CDistance::Feet, 2},   {3, CDistance::Metres, 0},
        {3, CDistance::NauticalMiles, 2}, {6, CDistance::Metres, 3}, {6, CDistance::Feet, 3},
        {8, CDistance::Kilometres, 7},    {5, CDistance::Metres, 0}, {42, CDistance::Metres, 0},
        {7, CDistance::Centimetres, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(CDistanceFmtUnsigned(c.resolutionClass, 4, c.unit, u'.', 2).GetDecimals(c.unit), c.decimals)
            << c.resolutionClass << " " << c.unit;
    // Classes 4 and -1 have no case of their own and take the default of 7 digits.
    const int digits[][2] = {{0, 3}, {1, 4}, {2, 5}, {3, 6}, {4, 7}, {5, 2}, {-1, 7}};
    for (const auto& d : digits)
        EXPECT_EQ(CDistanceFmtUnsigned(0, d[0], 5, u'.', 2).GetSignificantDigits(), d[1]);
}

TEST_F(DistanceFormatterTest, DecimalCharacterAndLocale)
{
    const CDistanceFmtUnsigned comma(0, 4, CDistance::Metres, u',', 2);
    EXPECT_EQ(pvcui::FormatDistance(Metres(1234.5), comma), u"1,234,5 m");
    const CDistanceFmtSigned point(0, 4, CDistance::Feet, u'.', 2);
    EXPECT_EQ(point.GetDecimalChar(), u'.');
    // From here on the German format applies. The formatter with "." follows it and writes a
    // decimal comma: -1234.5 m is -4050.197 ft, rounded to 4050.20 and shown without the last
    // zero.
    const pmx::CScopedLocaleProvider german(pmx::CFixedLocaleProvider::GermanDE());
    EXPECT_EQ(pvcui::FormatDistance(Metres(-1234.5), point), u"-4.050,2 ft");
    EXPECT_EQ(pvcui::FormatDistance(Metres(1.25), comma), u"1,25 m");
}

TEST_F(DistanceFormatterTest, NonFiniteValuesShowTheNumberFormattersTexts)
{
    const CDistanceFmtSigned formatter(2, 2, CDistance::Metres, u'.', 0);
    const double inf = std::numeric_limits<double>::infinity();
    // Infinity survives the rounding and gets the formatter's own sign. The invalid distance gets
    // none: the minus in its text comes from the number formatter.
    EXPECT_EQ(pvcui::FormatDistance(Metres(inf), formatter), u"+1.#INF m");
    EXPECT_EQ(pvcui::FormatDistance(Metres(-inf), formatter), u"-1.#INF m");
    EXPECT_EQ(pvcui::FormatDistance(CDistance::Invalid(), formatter), u"-1.#IND m");
    const CDistanceFmtUnsigned unsignedFormatter(2, 2, CDistance::Metres, u'.', 0);
    // The unsigned formatter adds no sign of its own, so this minus too is part of the number
    // text.
    EXPECT_EQ(pvcui::FormatDistance(Metres(-inf), unsignedFormatter), u"-1.#INF m");
    // Beyond the int range the rounding stays exact.
    EXPECT_EQ(pvcui::FormatDistance(Metres(5e9), unsignedFormatter), u"5,000,000,000 m");
    EXPECT_EQ(pvcui::FormatDistance(Metres(-5e9), unsignedFormatter), u"-5,000,000,000 m");
}

TEST_F(DistanceFormatterTest, PartLayoutsAndPartsRoundTrip)
{
    using CA = mfcx::CMultiWordFormatter::CA;
    CA unsignedParts, signedParts;
    CDistanceFmtUnsigned(1, 1, CDistance::Metres, u'.', 2).DescribeParts(unsignedParts);
    CDistanceFmtSigned(1, 1, CDistance::Metres, u'.', 2).DescribeParts(signedParts);
    // The layout follows the order of the parts: number, space, unit. The signed layout below puts
    // the sign and another space in front.
    ASSERT_EQ(unsignedParts.GetSize(), 3);
    EXPECT_EQ(unsignedParts[0].type, 132);
    EXPECT_EQ(unsignedParts[1], (CA::C{135, u" "_s, false, false}));
    EXPECT_EQ(unsignedParts[2].type, 133);
    ASSERT_EQ(signedParts.GetSize(), 5);
    const int types[] = {134, 135, 132, 135, 133};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(signedParts[i].type, types[i]);

    const CDistanceFmtSigned formatter(1, 1, CDistance::Feet, u'.', 2);
    pvcui::CDistanceFormatter::CParts parts;
    // -3.05 m is -10.007 ft, rounded to 10.0 at one decimal. The magnitude part therefore holds
    // 100 tenths of a foot, and the sign is kept in its own part.
    ASSERT_TRUE(formatter.SplitValue(parts, Metres(-3.05)));
    EXPECT_EQ(parts.Get(132), 100);
    EXPECT_EQ(parts.Get(133), CDistance::Feet);
    EXPECT_EQ(parts.Get(134), 1);
    CDistance back;
    ASSERT_TRUE(formatter.FromParts(back, parts));
    EXPECT_NEAR(back.GetValue(CDistance::Feet), -10.0, 1e-12);

    // A magnitude beyond the int range or no number at all is unset, and nothing is built from it.
    ASSERT_TRUE(formatter.SplitValue(parts, CDistance::Invalid()));
    // The parts still held 100 from the earlier split, so this also shows that an unusable value
    // clears the old magnitude.
    EXPECT_FALSE(parts.IsSet(132));
    // A known value is put in first, to prove that a failed call leaves its output alone.
    back = Metres(7);
    EXPECT_FALSE(formatter.FromParts(back, parts));
    EXPECT_EQ(back, Metres(7));
    // 1e12 m is about 3.3e13 tenths of a foot, far beyond an int.
    formatter.SplitValue(parts, Metres(1e12));
    EXPECT_FALSE(parts.IsSet(132));
    // The magnitude is valid again, so only the unit number 99 can make this call fail.
    parts.Set(132, 15);
    parts.Set(133, 99);
    EXPECT_FALSE(formatter.FromParts(back, parts));
}

TEST_F(DistanceFormatterTest, ParsesWhatItFormats)
{
    const CDistanceFmtUnsigned miles(3, 0, CDistance::NauticalMiles, u'.', 4);
    const CDistanceFmtSigned metres(2, 2, CDistance::Metres, u'.', 3);
    // Beyond the formatters' own output, the table covers a missing unit, which means the
    // formatter's unit, other units in any letter case, and negatives written with parentheses or
    // a trailing minus. 12.5 is read in full although this formatter shows no decimals: parsing
    // does not round to the resolution.
    const struct
    {
        // Held by reference, so the formatters above must outlive the table.
        const pvcui::CDistanceFormatter& formatter;
        const char16_t* text;
        double metres;
    } cases[] = {
        {miles, u"0.27 nM", 0.27 * 1852},
        {miles, u"1,350 nM", 1350 * 1852.0},
        {miles, u"-1.5 nM", -1.5 * 1852},
        {metres, u"+1,235 m", 1235},
        {metres, u"-2 m", -2},
        {metres, u"0 m", 0},
        {metres, u" 12.5 ", 12.5},
        {metres, u"3 ft", 3 * 0.3048},
        {metres, u"2 KM", 2000},
        {metres, u"(4) m", -4},
        {metres, u"4- m", -4},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(c.formatter.Parse(QString::fromUtf16(c.text)).GetValue(CDistance::Metres), c.metres, 1e-9)
            << QString::fromUtf16(c.text).toStdString();

    const pmx::CScopedLocaleProvider german(pmx::CFixedLocaleProvider::GermanDE());
    // This formatter has "." as its decimal character, which stands for the locale's format; the
    // German text therefore reads as 4050.2.
    EXPECT_NEAR(metres.Parse(u"-4.050,2 m"_s).GetValue(CDistance::Metres), -4050.2, 1e-9);
    const CDistanceFmtUnsigned comma(0, 4, CDistance::Metres, u',', 2);
    EXPECT_NEAR(comma.Parse(u"1,25 m"_s).GetValue(CDistance::Metres), 1.25, 1e-12);
}

TEST_F(DistanceFormatterTest, TextThatDoesNotParseFailsClearly)
{
    const CDistanceFmtSigned formatter(2, 2, CDistance::Metres, u'.', 3);
    // Positions count from 1 and name the place where reading stopped. In "1.#INF m" only the 1 is
    // read as a number, so the text shown for infinity does not read back as a distance.
    const struct
    {
        const char16_t* text;
        const char16_t* details;
    } cases[] = {
        {u"", u"\"\": at the end, expected a number"},
        {u"m", u"\"m\": at character 1, expected a number"},
        {u"12 parsecs", u"\"12 parsecs\": at character 4, expected a unit of length"},
        {u"12 m 3", u"\"12 m 3\": at character 6, expected a unit of length"},
        {u"1.#INF m", u"\"1.#INF m\": at character 2, expected a unit of length"},
    };
    for (const auto& c : cases)
    {
        try
        {
            formatter.Parse(QString::fromUtf16(c.text));
            // Reached only when Parse returns, that is, when it accepted text that it has to
            // refuse.
            ADD_FAILURE() << "read " << QString::fromUtf16(c.text).toStdString();
        }
        catch (const env::CExceptionUser& e)
        {
            EXPECT_EQ(e.GetDescription(), u"Unable to read the distance");
            EXPECT_EQ(e.GetDetails(), QString::fromUtf16(c.details));
        }
    }

    // A number too large for a double is refused, not read as infinity, however it is written.
    for (const QString& huge : {u"1"_s + QString(309, u'0') + u" nM"_s, u"-1"_s + QString(309, u'0'),
                                u"2"_s + QString(308, u'0') + u".5 m"_s,
                                u"1"_s + QString(307, u'0') + u" nM"_s /* finite in miles, not in metres */})
    {
        try
        {
            const CDistance read = formatter.Parse(huge);
            ADD_FAILURE() << "read " << read.GetValue(CDistance::Metres);
        }
        catch (const env::CExceptionUser& e)
        {
            // Both kinds of overflow, in the number itself and in its conversion to metres, must
            // give the same message.
            EXPECT_EQ(e.GetDetails(), u'"' + huge + u"\": at character 1, expected a number"_s);
        }
    }
}

TEST_F(DistanceFormatterTest, ReadsOnlyDistancesItShowsExactly)
{
    // Beyond 1e14 in the formatter's unit a double no longer carries every integer digit through the
    // conversion to metres and back: 1e19 m showed as ...236 nM and read back as ...238 nM.
    const CDistanceFmtUnsigned miles(4, 4, CDistance::NauticalMiles, u'.', 0);
    const CDistanceFmtSigned feet(2, 2, CDistance::Feet, u'.', 3);
    // Each text lies past the limit by more than the 0.25 of slack: the second by 1 nM, the third
    // by 0.5 ft, and the last by about 3.3 ft after conversion from metres.
    for (const auto& [formatter, text] :
         {std::pair<const pvcui::CDistanceFormatter*, QString>{&miles, u"10000000000000000008m"_s},
          {&miles, u"100,000,000,000,001 nM"_s},
          {&feet, u"-100000000000000.5 ft"_s},
          {&feet, u"30,480,000,000,001 m"_s}})
    {
        try
        {
            const CDistance read = formatter->Parse(text);
            ADD_FAILURE() << "read " << text.toStdString() << " as " << read.GetValue(CDistance::Metres);
        }
        catch (const env::CExceptionUser& e)
        {
            // The limit is named in the formatter's own unit, even when the text was in metres.
            EXPECT_EQ(e.GetDetails(),
                      u'"' + text + u"\": at character 1, expected a distance of at most "_s +
                          (formatter == &miles ? u"100,000,000,000,000 nM"_s : u"100,000,000,000,000 ft"_s));
        }
    }
    // At the limit, in the formatter's unit or another, what is shown reads back as shown.
    for (const auto& [formatter, text, shown] :
         {std::tuple<const pvcui::CDistanceFormatter*, QString, QString>{&miles, u"100,000,000,000,000 nM"_s,
                                                                         u"100,000,000,000,000 nM"_s},
          {&miles, u"185,199,999,999,999,999 m"_s, u"100,000,000,000,000 nM"_s},
          {&feet, u"-30,480,000,000,000 m"_s, u"-100,000,000,000,000 ft"_s},
          {&feet, u"99,999,999,999,999.7 ft"_s, u"+100,000,000,000,000 ft"_s}})
    {
        // The second text is 1 m short of the limit, but doubles near 1.85e17 are 32 apart, so it
        // reads as exactly 1e14 nM. The last one, ending in .7, rounds up to the limit.
        EXPECT_EQ(pvcui::FormatDistance(formatter->Parse(text), *formatter), shown) << text.toStdString();
        // Reading the shown text and formatting it again must change nothing.
        EXPECT_EQ(pvcui::FormatDistance(formatter->Parse(shown), *formatter), shown) << text.toStdString();
    }
}
} // namespace
