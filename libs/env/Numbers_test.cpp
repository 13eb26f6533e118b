/*
 * Checks the locale-independent number conversions in both directions. Tables of literal texts and
 * values pin down the accepted and refused forms, a sweep compares the output with snprintf, and a
 * round trip feeds formatted doubles back to the parser. The C library's numeric locale is state
 * shared by the whole process: the sweep needs it to be "C", while the fixture test near the end
 * needs one with a decimal comma, and each asserts this before relying on it.
 */
#include "env/Numbers.h"

#include "testing/DecimalCommaLocale.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

using namespace env;

namespace
{
// Negating it flips the sign bit, which is what separates "nan" from "-nan" in the Printf style;
// the Upper style writes both as "NAN".
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Gives the tests a std::string, which compares directly with a char literal and prints readably
// when a check fails.
std::string Std(const QString& s)
{
    return s.toStdString();
}

TEST(FormatDouble, WritesAsPrintfDoes)
{
    struct Case
    {
        double value;
        int precision;
        DoubleStyle style;
        NanText nan;
        const char* expected;
    };
    const auto G = DoubleStyle::General;
    const auto F = DoubleStyle::Fixed;
    const auto E = DoubleStyle::Scientific;
    const auto P = NanText::Printf;
    const auto U = NanText::Upper;
    // General drops trailing zeros and turns to exponent form when the decimal exponent is below
    // -4 or reaches the precision: at precision 6, 0.0001 and 100000 stay plain while 0.00001 and
    // 1e6 do not. Precision 0 counts as 1 there, and -1 stands for 6. With no decimals, 2.5 is an
    // exact tie and goes to the even digit, 2. The double nearest to -1.005 lies slightly closer
    // to zero, so two decimals give -1.00.
    const Case cases[] = {
        {0.5, 18, G, P, "0.5"},
        {0.1, 18, G, P, "0.100000000000000006"},
        {1e-300, 18, G, P, "1.00000000000000003e-300"},
        {-1234.5, 18, G, P, "-1234.5"},
        {123456789.0, 6, G, P, "1.23457e+08"},
        {100000.0, 6, G, P, "100000"},
        {1e6, 6, G, P, "1e+06"},
        {0.0001, 6, G, P, "0.0001"},
        {0.00001, 6, G, P, "1e-05"},
        {3.14159265, -1, G, P, "3.14159"},
        {3.14159265, 0, G, P, "3"},
        {-0.0, 6, G, P, "-0"},
        {2.5, 0, F, P, "2"},
        {3.14159, 2, F, P, "3.14"},
        {-1.005, 2, F, P, "-1.00"},
        {1e21, 0, F, P, "1000000000000000000000"},
        {0.0, 3, F, P, "0.000"},
        {1.0, 3, E, P, "1.000e+00"},
        {12345.678, 2, E, P, "1.23e+04"},
        {kNaN, 18, G, P, "nan"},
        {-kNaN, 18, G, P, "-nan"},
        {kNaN, 18, G, U, "NAN"},
        {-kNaN, 2, F, U, "NAN"},
        {kInf, 18, G, U, "inf"},
        {-kInf, 3, F, P, "-inf"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Std(FormatDouble(c.value, c.precision, c.style, c.nan)), c.expected)
            << c.value << " precision " << c.precision;
}

TEST(FormatDouble, MatchesPrintfOfTheCLocale)
{
    // A null second argument queries the locale without changing it. Under another locale snprintf
    // could write a different decimal mark and would be no reference.
    ASSERT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    const double values[] = {
        0.0,     1.0,   -1.0,     0.1,    2.0 / 3.0, 1e-5,    123.456, 9.9999999e7,
        1e15,    1e16,  1e17,     1e100,  -1e-100,   5e-324,  1e308,   0.05,
        0.15,    0.25,  1.125,    999.5,  1234567.0, 4.35,    -8e-7,   6.02214076e23,
        2.5e-10, 1.5e5, 99999.95, 0.0625, 7.0e-3,    1.0 / 3, 123e-20, 1.7976931348623157e308};
    const struct
    {
        DoubleStyle style;
        char conversion;
    } styles[] = {{DoubleStyle::General, 'g'}, {DoubleStyle::Fixed, 'f'}, {DoubleStyle::Scientific, 'e'}};
    for (const double v : values)
        for (const auto& s : styles)
            for (const int precision : {0, 1, 2, 6, 10, 15, 17, 18, 25})
            {
                // Builds "%.*g", "%.*f" or "%.*e"; the star takes the precision from the argument
                // list.
                const char format[] = {'%', '.', '*', s.conversion, '\0'};
                // The longest text is the largest double in fixed form with 25 decimals: 309
                // digits, a point and 25 more make 335 characters, so 400 leaves room for the
                // terminator. snprintf returns the length without it, and the resize cuts the
                // string to that.
                std::string expected(400, '\0');
                const int n = std::snprintf(expected.data(), expected.size(), format, precision, v);
                expected.resize(static_cast<std::size_t>(n));
                EXPECT_EQ(Std(FormatDouble(v, precision, s.style)), expected) << format << " " << precision;
            }
}

// Seventeen significant digits are enough to tell any two doubles apart, so the comparison can be
// exact, down to the smallest subnormal and up to the largest finite value.
TEST(FormatDouble, SeventeenDigitsReadBackExactly)
{
    const double values[] = {0.1,   1.0 / 3,      2.0 / 3, 1e-300, 5e-324, 1.7976931348623157e308,
                             -4.35, 6.02214076e23};
    for (const double v : values)
    {
        for (const int precision : {17, 18})
        {
            const auto back = ParseDouble(FormatDouble(v, precision));
            ASSERT_TRUE(back.has_value()) << v;
            EXPECT_EQ(*back, v);
        }
    }
}

TEST(ParseDouble, AcceptsTheFormsOfWcstod)
{
    struct Case
    {
        const char16_t* text;
        double expected;
    };
    // In the hexadecimal forms the exponent is a power of two: 0x1.8p3 is 1.5 * 8 = 12, and 0x.8
    // is 8/16. A decimal 4.9e-324 rounds to the smallest subnormal, but 2.4e-324 is less than half
    // of it and becomes zero. For out-of-range texts the sign of digit position plus exponent
    // decides: 1e400 gives 1 + 400, hence infinity; 0.000001e-320 gives -5 - 320, hence zero. The
    // twenty-digit exponent exercises the saturation in that sum.
    const Case cases[] = {
        {u"0.5", 0.5},
        {u"+0.5", 0.5},
        {u"-0.5", -0.5},
        {u".5", 0.5},
        {u"5.", 5.0},
        {u"007", 7.0},
        {u"1e3", 1000.0},
        {u"1E+3", 1000.0},
        {u"2.5e-3", 0.0025},
        {u"1e-300", 1e-300},
        {u"+1.00000000000000003e-300", 1e-300},
        {u"4.9e-324", 5e-324},
        {u"inf", kInf},
        {u"-Infinity", -kInf},
        {u"+INF", kInf},
        {u"0x1.8p3", 12.0},
        {u"-0X10", -16.0},
        {u"0x.8", 0.5},
        // Out of range: as wcstod, infinity for too large and zero for too small.
        {u"1e400", kInf},
        {u"-1e400", -kInf},
        {u"123456789e99999999999999999999", kInf},
        {u"1.7976931348623159e308", kInf},
        {u"1e-400", 0.0},
        {u"0.000001e-320", 0.0},
        {u"2.4e-324", 0.0},
    };
    for (const Case& c : cases)
    {
        const auto v = ParseDouble(QStringView(c.text));
        ASSERT_TRUE(v.has_value()) << QString::fromUtf16(c.text).toStdString();
        EXPECT_EQ(*v, c.expected) << QString::fromUtf16(c.text).toStdString();
    }
    // Negative and positive zero compare equal, so the table cannot show a lost sign; signbit can.
    EXPECT_TRUE(std::signbit(*ParseDouble(u"-1e-400")));
    EXPECT_TRUE(std::signbit(*ParseDouble(u"-0")));
}

TEST(ParseDouble, NanForms)
{
    for (const char16_t* text : {u"nan", u"NaN", u"NAN", u"+nan", u"nan(123)", u"NAN(ind)", u"nan()"})
    {
        const auto v = ParseDouble(QStringView(text));
        ASSERT_TRUE(v.has_value()) << QString::fromUtf16(text).toStdString();
        // A NaN is unequal even to itself, so EXPECT_EQ would fail here.
        EXPECT_TRUE(std::isnan(*v));
    }
    EXPECT_TRUE(std::signbit(*ParseDouble(u"-nan")));
}

TEST(ParseDouble, RefusesWhatDoesNotFillTheText)
{
    // The refusals come from different steps. A second sign is caught right after the first is
    // removed, and 0xinf, 0xnan and 0x-1 by the check on the character after the prefix. For 1e,
    // infinit and nan( the converter stops early and leaves characters over. Non-ASCII digits and
    // the no-break space fail before any conversion.
    for (const char16_t* text : {u"",
                                 u"+",
                                 u"-",
                                 u".",
                                 u"+-1",
                                 u"--1",
                                 u"-+1",
                                 u" 1",
                                 u"1 ",
                                 u"1\t",
                                 u"1,5",
                                 u"1.5x",
                                 u"12abc",
                                 u"1e",
                                 u"1e+",
                                 u"e5",
                                 u"0x",
                                 u"0x-1",
                                 u"0xinf",
                                 u"0xnan",
                                 u"0x.p1",
                                 u"infinit",
                                 u"nan(",
                                 u"nanx",
                                 u"1..2",
                                 u"\uFF11" /* fullwidth one */,
                                 u"\u0663" /* Arabic-Indic three */,
                                 u"1\u00A0"})
        EXPECT_FALSE(ParseDouble(QStringView(text)).has_value()) << QString::fromUtf16(text).toStdString();
}

TEST(ParseDouble, BytesAndUtf16AgreeAndLongTextsWork)
{
    EXPECT_EQ(ParseDouble(std::string_view("-2.5e1")), -25.0);
    EXPECT_FALSE(ParseDouble(std::string_view("2,5")).has_value());
    // Longer than the on-stack buffer of the UTF-16 overload.
    const QString longText = QString(200, u'0') + QStringLiteral("1.25") + QString(200, u'0');
    // The text has 404 characters against 64 in the buffer; the zeros on either side do not change
    // the value.
    EXPECT_EQ(ParseDouble(longText), 1.25);
    // The accented letter comes last, so it is noticed only if the whole text is scanned.
    EXPECT_FALSE(ParseDouble(longText + u'\u00E9').has_value());
}

TEST(ParseInt, AcceptsTheFormsOfWcstolAndRefusesTheRest)
{
    struct Case
    {
        const char16_t* text;
        std::optional<int> expected;
    };
    // An empty optional equals only another empty one, so a single comparison covers both refusal
    // and value.
    const std::optional<int> none;
    // Two limits are at work: 2147483648 fits the 64-bit intermediate and is refused by the range
    // check for int, whereas the 23-digit number already overflows the 64-bit conversion.
    const Case cases[] = {
        {u"0", 0},
        {u"7", 7},
        {u"+7", 7},
        {u"-7", -7},
        {u"007", 7},
        {u"-0", 0},
        {u"2147483647", std::numeric_limits<int>::max()},
        {u"-2147483648", std::numeric_limits<int>::min()},
        {u"2147483648", none},
        {u"-2147483649", none},
        {u"99999999999999999999999", none},
        {u"", none},
        {u"+", none},
        {u"-", none},
        {u"+-1", none},
        {u"--1", none},
        {u" 7", none},
        {u"7 ", none},
        {u"7.0", none},
        {u"1e3", none},
        {u"0x10", none},
        {u"12abc", none},
        {u"\uFF17", none},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseInt<int>(QStringView(c.text)), c.expected) << QString::fromUtf16(c.text).toStdString();
}

TEST(ParseInt, UnsignedAndWideTypes)
{
    EXPECT_EQ(ParseInt<unsigned>(u"4294967295"), 4294967295u);
    EXPECT_EQ(ParseInt<unsigned>(u"+1"), 1u);
    EXPECT_FALSE(ParseInt<unsigned>(u"4294967296").has_value());
    // wcstoul would wrap these around to huge values.
    EXPECT_FALSE(ParseInt<unsigned>(u"-1").has_value());
    // Refused although its value is zero: the unsigned parser removes only a '+', so the '-'
    // arrives where a digit is required.
    EXPECT_FALSE(ParseInt<unsigned>(u"-0").has_value());
    EXPECT_EQ(ParseInt<std::uint64_t>(u"18446744073709551615"), std::numeric_limits<std::uint64_t>::max());
    EXPECT_FALSE(ParseInt<std::uint64_t>(u"18446744073709551616").has_value());
    // The magnitude 9223372036854775808 is one above the largest positive value and is allowed
    // only after a '-'; the next line refuses the same digits without it.
    EXPECT_EQ(ParseInt<std::int64_t>(u"-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
    EXPECT_FALSE(ParseInt<std::int64_t>(u"9223372036854775808").has_value());
    EXPECT_EQ(ParseInt<short>(u"-32768"), std::numeric_limits<short>::min());
    EXPECT_FALSE(ParseInt<short>(u"32768").has_value());
    EXPECT_EQ(ParseInt<int>(std::string_view("-42")), -42);
}

TEST(ParseInt, Hexadecimal)
{
    EXPECT_EQ(ParseInt<unsigned>(u"ff", 16), 255u);
    EXPECT_EQ(ParseInt<unsigned>(u"0xFF", 16), 255u);
    EXPECT_EQ(ParseInt<unsigned>(u"0X00c0ffee", 16), 0xc0ffeeu);
    // The sign comes before the prefix, and so is removed first.
    EXPECT_EQ(ParseInt<int>(u"-0x10", 16), -16);
    // After one prefix is removed a hex digit must follow, which rules out a sign or a second x.
    for (const char16_t* text : {u"", u"0x", u"g", u"0x-1", u"0x+1", u"0xx1", u"ff "})
        EXPECT_FALSE(ParseInt<unsigned>(QStringView(text), 16).has_value())
            << QString::fromUtf16(text).toStdString();
    // The digits would be valid octal; the refusal is because only bases 10 and 16 are supported.
    EXPECT_FALSE(ParseInt<unsigned>(u"10", 8).has_value());
}

TEST(FormatInt, DecimalWithOptionalZeroPadding)
{
    EXPECT_EQ(Std(FormatInt(0)), "0");
    EXPECT_EQ(Std(FormatInt(-42)), "-42");
    EXPECT_EQ(Std(FormatInt(std::numeric_limits<int>::min())), "-2147483648");
    EXPECT_EQ(Std(FormatInt(4294967295u)), "4294967295");
    EXPECT_EQ(Std(FormatInt(std::numeric_limits<std::int64_t>::min())), "-9223372036854775808");
    EXPECT_EQ(Std(FormatInt(std::numeric_limits<std::uint64_t>::max())), "18446744073709551615");
    EXPECT_EQ(Std(FormatInt(7, 3)), "007");
    // The sign counts towards the width: 42 is padded to four digits, then '-' is put in front,
    // five characters in all.
    EXPECT_EQ(Std(FormatInt(-42, 5)), "-0042"); // as "%05d"
    // The width is a minimum, so longer numbers are not cut.
    EXPECT_EQ(Std(FormatInt(12345, 3)), "12345");
}

TEST(FormatHex, AsPrintfX)
{
    EXPECT_EQ(Std(FormatHex(255u)), "ff");
    EXPECT_EQ(Std(FormatHex(255u, 8)), "000000ff");
    EXPECT_EQ(Std(FormatHex(0xABCDEFu, 0, HexCase::Upper)), "ABCDEF");
    EXPECT_EQ(Std(FormatHex(0, 4)), "0000");
    // The bit pattern has the width of the argument's own type: 8 digits for a 32-bit int, 16 for
    // the 64-bit value below.
    EXPECT_EQ(Std(FormatHex(-1)), "ffffffff");
    EXPECT_EQ(Std(FormatHex(std::int64_t{-1})), "ffffffffffffffff");
    // A character type is formatted as a number: 200 is 0xc8, padded to four digits.
    EXPECT_EQ(Std(FormatHex(static_cast<unsigned char>(200), 4)), "00c8");
    EXPECT_EQ(Std(FormatHex(0x123456789u, 2)), "123456789");
}

using zvtest::DecimalCommaLocale;

TEST_F(DecimalCommaLocale, NumbersKeepTheDecimalPoint)
{
    char printed[32];
    // Shows first that the comma is in force for the C library and for Qt; otherwise the checks
    // below would pass without proving independence from the locale.
    std::snprintf(printed, sizeof printed, "%g", 0.5);
    ASSERT_STREQ(printed, "0,5") << "the C library does not follow the locale; this test shows nothing";
    ASSERT_EQ(QLocale().toString(0.5), u"0,5");

    EXPECT_EQ(Std(FormatDouble(0.5, 18)), "0.5");
    EXPECT_EQ(Std(FormatDouble(1e-300, 18)), "1.00000000000000003e-300");
    EXPECT_EQ(Std(FormatDouble(1234567.25, 2, DoubleStyle::Fixed)), "1234567.25");
    EXPECT_EQ(Std(FormatInt(1234567)), "1234567");
    EXPECT_EQ(ParseDouble(u"0.5"), 0.5);
    EXPECT_EQ(ParseDouble(u"1e-300"), 1e-300);
    EXPECT_FALSE(ParseDouble(u"0,5").has_value());
    // A point is not taken as a digit grouping: parsing stops at it, and the unread rest refuses
    // the text.
    EXPECT_FALSE(ParseInt<int>(u"1.234").has_value());
}

TEST(TrimSpace, DropsCLibraryAndUnicodeSpaces)
{
    EXPECT_EQ(TrimSpace(u" \t\n\v\f\r7 \u3000").toString(), u"7");
    // Only the ends are trimmed, so the space between a and b stays.
    EXPECT_EQ(TrimSpace(u"\u00A0\u2003 a b \u2028").toString(), u"a b");
    EXPECT_EQ(TrimSpace(u"   ").toString(), u"");
    EXPECT_EQ(TrimSpace(u"x").toString(), u"x");
}
} // namespace
