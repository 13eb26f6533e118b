/*
 * Checks how numbers are turned into text under different locale settings, from rounding and
 * grouping to signs and values that are no number. Most tests put a locale provider in force for a
 * block and call the formatting functions with LOCALE_USER_DEFAULT, so the expected texts do not
 * hang on the machine's own settings. Others fill a number format by hand, or answer from a
 * QLocale to cover the whole chain. The last tests check the ordinal texts, whose numbers follow
 * the locale too.
 */
#include "pmx/NumberText.h"

#include "pmx/LocaleProvider.h"
#include "pmx/OrdinalNumeral.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>

using namespace Qt::StringLiterals;

namespace
{
// Bit 51 is set in a quiet NaN, and NonFiniteText tests that bit: this value and kInvalid give
// "-1.#IND".
const double kQuietNaN = std::numeric_limits<double>::quiet_NaN();
const double kInvalid = std::bit_cast<double>(std::uint64_t(0x7FFFFFFFFFFFFFFF)); // the values' invalid mark
// Bit 51 is clear here and the fraction is not zero, which makes it a signalling NaN, shown as
// "1.#IND" without the minus.
const double kSignallingNaN = std::bit_cast<double>(std::uint64_t(0x7FF0000000000001));
const double kInf = std::numeric_limits<double>::infinity();

// Every case runs under a decimal-point and a decimal-comma locale.
struct NumberCase
{
    double value;
    int decimals; // FormatNumberWhole ignores it
    const char16_t* english;
    const char16_t* german;
};

class NumberTextTest : public ::testing::Test
{
protected:
    // Runs the rows through one formatting call, given as a callable taking value and decimals, so
    // the tests differ just in their tables and that call.
    template <class Format> void Check(const std::vector<NumberCase>& cases, Format format)
    {
        for (const NumberCase& c : cases)
        {
            // Adds the row's value and decimals to a failure message, which would otherwise name
            // no row.
            SCOPED_TRACE(::testing::Message() << c.value << " / " << c.decimals);
            {
                // The inner block destroys this provider scope before the German one is created,
                // so the two never overlap.
                pmx::CScopedLocaleProvider english(pmx::CFixedLocaleProvider::EnglishUS());
                EXPECT_EQ(format(c.value, c.decimals), QString::fromUtf16(c.english));
            }
            {
                pmx::CScopedLocaleProvider german(pmx::CFixedLocaleProvider::GermanDE());
                EXPECT_EQ(format(c.value, c.decimals), QString::fromUtf16(c.german));
            }
        }
    }
};

// The carry shows in 999.5: the digits 9995 are cut to 999, the 5 rounds up, all three nines turn
// to 0 and a 1 is put in front, giving 1000 and then the separator. NaN and infinity become "nan"
// and "inf" in PlainDecimal, which GetNumberFormat refuses because they are not digits.
TEST_F(NumberTextTest, Whole)
{
    Check(
        {
            {12345, 0, u"12,345", u"12.345"},
            {1234567.5, 0, u"1,234,568", u"1.234.568"},
            {999.5, 0, u"1,000", u"1.000"},
            {-2.5, 0, u"-3", u"-3"},
            {0, 0, u"0", u"0"},
            {123, 0, u"123", u"123"},
            // Rounded once: printing one decimal first would make 2.46 into 2.5 and then 3.
            {2.46, 0, u"2", u"2"},
            {0.45, 0, u"0", u"0"},
            {-0.4, 0, u"0", u"0"}, // no "-0"
            {1e15, 0, u"1,000,000,000,000,000", u"1.000.000.000.000.000"},
            // No fixed texts here: values that are no number give nothing.
            {kQuietNaN, 0, u"", u""},
            {kInf, 0, u"", u""},
        },
        [](double v, int) { return pmx::FormatNumberWhole(v, LOCALE_USER_DEFAULT); });
}

// For 9.9999 with 3 decimals the digits 99999 are cut to 9999 and rounded up to 10000, and the
// integer part grows from one digit to two: 10.000. The 1.005 row depends on PlainDecimal's
// shortest text, as the stored double lies slightly below 1.005. A count of -2 turns into a huge
// UINT, above the limit of 99, so the result is empty.
TEST_F(NumberTextTest, Decimals)
{
    Check(
        {
            {1234.5678, 2, u"1,234.57", u"1.234,57"},
            {1234.5, -1, u"1,234.50", u"1.234,50"}, // the locale's 2 decimals
            {-1234.5, 0, u"-1,235", u"-1.235"},
            {0.125, 2, u"0.13", u"0,13"}, // half away from zero
            {-0.125, 2, u"-0.13", u"-0,13"},
            {1.005, 2, u"1.01", u"1,01"}, // the decimal text, not the binary value, is rounded
            {9.9999, 3, u"10.000", u"10,000"},
            {2, 3, u"2.000", u"2,000"},
            {1.23456789, 8, u"1.23456789", u"1,23456789"},
            {-0.0001, 2, u"0.00", u"0,00"},
            {kInvalid, 2, u"-1.#IND", u"-1.#IND"},
            {kQuietNaN, 2, u"-1.#IND", u"-1.#IND"},
            {kSignallingNaN, 2, u"1.#IND", u"1.#IND"},
            {-kInf, 2, u"-1.#INF", u"-1.#INF"},
            {kInf, 2, u"1.#INF", u"1.#INF"},
            {1.5, -2, u"", u""}, // no such number of decimals: the format call fails
        },
        [](double v, int d) { return pmx::FormatNumber(v, d, LOCALE_USER_DEFAULT); });
}

// Here the value is printed with the maximum number of decimals first and the zeros are dropped
// after that. So 1234.125 gives 1234.12, while FormatNumber takes the tie in 0.125 away from zero
// to 0.13. With -5, "3.741590" is printed, no decimals are kept, and GetNumberFormat rounds the
// text to 4.
TEST_F(NumberTextTest, Trimmed)
{
    Check(
        {
            {2.0, 3, u"2", u"2"},
            {2.5, 3, u"2.5", u"2,5"},
            {1234.5678, 2, u"1,234.57", u"1.234,57"},
            {1234.125, 2, u"1,234.12", u"1.234,12"}, // printed to the exact binary value, ties to even
            {0.1, -1, u"0.1", u"0,1"},
            {1e6, -1, u"1,000,000", u"1.000.000"},
            {-0.0001, 2, u"0", u"0"},
            {3.14159, 0, u"3", u"3"},
            {3.74159, -5, u"4", u"4"}, // a negative maximum prints six decimals and keeps none
            {kInvalid, 3, u"-1.#IND", u"-1.#IND"},
            {-kInf, 3, u"-1.#INF", u"-1.#INF"},
        },
        [](double v, int d) { return pmx::FormatNumberTrimmed(v, d, LOCALE_USER_DEFAULT); });
}

TEST(LocaleNumberFormat, DefaultAndLoaded)
{
    // The defaults are not a usable locale: with empty separators, a text with decimals would run
    // its digits together, so callers that fill a format by hand must set them.
    const pmx::CLocaleNumberFormat empty;
    EXPECT_EQ(empty.NumDigits, 0u);
    EXPECT_EQ(empty.LeadingZero, 0u);
    EXPECT_EQ(empty.Grouping, 3u);
    EXPECT_EQ(empty.NegativeOrder, 1u);
    EXPECT_TRUE(empty.DecimalSep.isEmpty() && empty.ThousandSep.isEmpty() && empty.NegativeSign.isEmpty());

    // The settings are changed on a local provider before it is put in force, and the format reads
    // them once, in its constructor.
    auto locale = pmx::CFixedLocaleProvider::GermanDE();
    locale.SetItem(LOCALE_SGROUPING, u"3;2;0"_s);
    locale.SetItem(LOCALE_SNEGATIVESIGN, u""_s);
    locale.SetItem(LOCALE_ILZERO, u"0"_s);
    pmx::CScopedLocaleProvider scope(locale);
    const pmx::CLocaleNumberFormat loaded(LOCALE_USER_DEFAULT);
    EXPECT_EQ(loaded.NumDigits, 2u);
    EXPECT_EQ(loaded.LeadingZero, 0u);
    EXPECT_EQ(loaded.Grouping, 3u); // only the first group size is taken
    EXPECT_EQ(loaded.DecimalSep, u",");
    EXPECT_EQ(loaded.ThousandSep, u".");
    EXPECT_EQ(loaded.NegativeOrder, 1u);
    EXPECT_EQ(loaded.NegativeSign, u"-"); // a locale without a sign still shows one
}

// Changes one setting of the US locale per row, so a wrong text points to that setting. With
// LeadingZero 0, 0.5 at two decimals loses its integer zero and gives ".50", but 0.4 at none keeps
// it, since no digit would be left. The last row passes -1 and so takes its three decimals from
// the locale.
TEST(LocaleNumberFormat, LocaleVariantsReachTheTexts)
{
    struct Case
    {
        LCTYPE item;
        const char16_t* setting;
        double value;
        int decimals;
        const char16_t* expected;
    };
    const Case cases[] = {
        {LOCALE_ILZERO, u"0", 0.5, 2, u".50"},
        {LOCALE_ILZERO, u"0", 0.4, 0, u"0"},
        {LOCALE_INEGNUMBER, u"0", -1.5, 1, u"(1.5)"},
        {LOCALE_INEGNUMBER, u"2", -1.5, 1, u"- 1.5"},
        {LOCALE_INEGNUMBER, u"3", -1.5, 1, u"1.5-"},
        {LOCALE_INEGNUMBER, u"4", -1.5, 1, u"1.5 -"},
        {LOCALE_INEGNUMBER, u"7", -1.5, 1, u""}, // no such form: the format call fails
        {LOCALE_SNEGATIVESIGN, u"\u2212", -1.5, 1, u"\u22121.5"},
        {LOCALE_SGROUPING, u"0", 1234567, 0, u"1234567"},
        {LOCALE_STHOUSAND, u"\u202f", 1234567, 0, u"1\u202f234\u202f567"},
        {LOCALE_IDIGITS, u"3", 1.5, -1, u"1.500"},
    };
    for (const Case& c : cases)
    {
        // A new provider for each row keeps one row's setting from reaching the next.
        auto locale = pmx::CFixedLocaleProvider::EnglishUS();
        locale.SetItem(c.item, QString::fromUtf16(c.setting));
        pmx::CScopedLocaleProvider scope(locale);
        EXPECT_EQ(pmx::FormatNumber(c.value, c.decimals, LOCALE_USER_DEFAULT), QString::fromUtf16(c.expected))
            << c.item << " " << QString::fromUtf16(c.setting).toStdString();
    }
}

TEST(GetNumberFormat, GroupingAndInput)
{
    pmx::CLocaleNumberFormat format;
    format.DecimalSep = u"."_s;
    format.ThousandSep = u","_s;
    format.NumDigits = 1;
    format.LeadingZero = 1;
    // The sizes are read from the decimal digits and used from the right. 32 cuts off 890 and then
    // pairs, as the last size repeats; the 0 at the end of 30 stops the repeating, so 1234567
    // stays whole; 0 cuts nothing.
    const std::pair<UINT, const char16_t*> groupings[] = {
        {3, u"1,234,567,890.1"}, {32, u"1,23,45,67,890.1"}, {30, u"1234567,890.1"}, {0, u"1234567890.1"}};
    for (const auto& [grouping, expected] : groupings)
    {
        format.Grouping = grouping;
        EXPECT_EQ(pmx::GetNumberFormat(u"1234567890.12", format), expected) << grouping;
    }
    format.Grouping = 3;
    // The digits 99996 are cut to 9999 and rounded up to 10000, so the carry passes the decimal
    // point and the integer part gains a separator.
    EXPECT_EQ(pmx::GetNumberFormat(u"999.96", format), u"1,000.0");
    // A missing integer part is allowed and shown as 0; the 4 rounds away, and with no digit other
    // than zero left the minus is dropped.
    EXPECT_EQ(pmx::GetNumberFormat(u"-.04", format), u"0.0");
    EXPECT_EQ(pmx::GetNumberFormat(u"007", format), u"7.0");
    // The input has one fixed form, whatever the format's separators are, so "1,5" is refused even
    // though a comma may appear in the output. A sign or point alone fails for want of a digit.
    for (const char16_t* bad : {u"", u"-", u".", u"1e5", u"1.2.3", u" 1", u"+1", u"nan", u"-inf", u"1,5"})
        EXPECT_TRUE(pmx::GetNumberFormat(bad, format).isEmpty()) << QString::fromUtf16(bad).toStdString();
}

// The system provider's answers, through the whole chain, for a locale with a decimal comma.
class CQLocaleProvider : public pmx::ILocaleProvider
{
public:
    explicit CQLocaleProvider(const QString& name) : m_locale(name) {}
    // Ignores the locale id and answers for the QLocale given at construction, so
    // LOCALE_USER_DEFAULT in the tests below means that locale.
    QString GetLocaleInfo(LCID, LCTYPE item) const override
    {
        return pmx::CSystemLocaleProvider::GetLocaleInfo(m_locale, item);
    }

private:
    QLocale m_locale;
};

TEST(NumberText, ThroughQLocale)
{
    {
        pmx::CScopedLocaleProvider scope(std::make_shared<CQLocaleProvider>(u"de_DE"_s));
        EXPECT_EQ(pmx::FormatNumber(-1234.5, -1, LOCALE_USER_DEFAULT), u"-1.234,50");
    }
    {
        // Pairs after the first group, a Grouping of 32, would give 12,34,567; LeadingNumber stops
        // at the first ';', so later group sizes never reach the format.
        pmx::CScopedLocaleProvider scope(std::make_shared<CQLocaleProvider>(u"hi_IN"_s));
        EXPECT_EQ(pmx::FormatNumberWhole(1234567, LOCALE_USER_DEFAULT), u"1,234,567"); // first group only
    }
}

// The suffix goes by the last two digits: 112 takes "th" though 122 takes "nd". The last index
// reads "Last", except that 1 of 1 is "One found", and -1 gives the heading even when the count is
// 0. The words stay English under the German locale; just the digit grouping changes.
TEST(OrdinalNumeral, Texts)
{
    struct Case
    {
        int count;
        int index;
        const char16_t* english;
        const char16_t* german;
    };
    const Case cases[] = {
        {12, 3, u"3rd of 12 found", u"3rd of 12 found"},
        {12, 12, u"Last of 12 found", u"Last of 12 found"},
        {2, 1, u"1st of 2 found", u"1st of 2 found"},
        {13, 11, u"11th of 13 found", u"11th of 13 found"},
        {13, 12, u"12th of 13 found", u"12th of 13 found"},
        {13, 13, u"Last of 13 found", u"Last of 13 found"},
        {30, 21, u"21st of 30 found", u"21st of 30 found"},
        {200, 112, u"112th of 200 found", u"112th of 200 found"},
        {200, 122, u"122nd of 200 found", u"122nd of 200 found"},
        {5000, 1003, u"1,003rd of 5,000 found", u"1.003rd of 5.000 found"},
        {30, -1, u"Search Results", u"Search Results"},
        {0, -1, u"Search Results", u"Search Results"},
        {0, 0, u"None found", u"None found"},
        {1, 1, u"One found", u"One found"},
    };
    for (const Case& c : cases)
    {
        // Built before either provider is in force, so the separators expected below must come
        // from the locale at the time of GetText.
        const pmx::COrdinalNumeral numeral(c.count);
        {
            pmx::CScopedLocaleProvider scope(pmx::CFixedLocaleProvider::EnglishUS());
            EXPECT_EQ(numeral.GetText(c.index), QString::fromUtf16(c.english));
        }
        {
            pmx::CScopedLocaleProvider scope(pmx::CFixedLocaleProvider::GermanDE());
            EXPECT_EQ(numeral.GetText(c.index), QString::fromUtf16(c.german));
        }
    }
}

TEST(OrdinalNumeral, PartsSayWhetherTheSuffixMeansSomething)
{
    pmx::CScopedLocaleProvider scope(pmx::CFixedLocaleProvider::EnglishUS());
    const pmx::COrdinalNumeral numeral(12);
    // The outputs start with marker texts, so one that was left alone can be told from one that
    // was set.
    QString number = u"x"_s, suffix = u"y"_s, rest = u"z"_s;
    EXPECT_TRUE(numeral.GetParts(number, suffix, rest, 2));
    EXPECT_EQ(number, u"2");
    EXPECT_EQ(suffix, u"nd");
    EXPECT_EQ(rest, u" of 12 found");

    suffix = u"kept"_s;
    // False tells the caller not to use suffix, which still holds its old text; for index -1 the
    // same goes for rest.
    EXPECT_FALSE(numeral.GetParts(number, suffix, rest, 12));
    EXPECT_EQ(number, u"Last");
    EXPECT_EQ(suffix, u"kept");

    rest = u"kept"_s;
    EXPECT_FALSE(numeral.GetParts(number, suffix, rest, -1));
    EXPECT_EQ(number, u"Search Results");
    EXPECT_EQ(rest, u"kept");
}
} // namespace
