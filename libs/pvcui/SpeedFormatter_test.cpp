/*
 * Checks the signed speed formatter in both directions, under fixed US English number settings on
 * which the separators in the expected texts depend. The first tests cover rounding, signs and the
 * decimals per unit, followed by infinite, invalid and very large speeds. The last ones cover
 * Parse, comparing its error details word for word, and the limit up to which a shown speed reads
 * back as shown.
 */
#include "pvcui/SpeedFormatter.h"

#include "env/Exception.h"
#include "pmx/LocaleProvider.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Qt::StringLiterals;
using pvc::CSpeed;
using pvcui::CSpeedFmtSigned;

namespace
{
QString Format(const pvcui::CSpeedFormatter& formatter, const CSpeed& speed)
{
    QString text;
    return formatter.Format(text, speed);
}

class SpeedFormatterTest : public testing::Test
{
protected:
    pmx::CScopedLocaleProvider m_locale{pmx::CFixedLocaleProvider::EnglishUS()};
};

TEST_F(SpeedFormatterTest, RegistryDefault)
{
    // Class 1 in knots gives one decimal, and digits class 3 gives five significant digits. Halves
    // move away from zero in the shown text, and a speed that rounds to 0 loses its minus. 12345.6
    // has spent all five digits before the point, so it shows no decimal.
    const CSpeedFmtSigned formatter(1, 3, CSpeed::Knots);
    const struct
    {
        double knots;
        const char16_t* text;
    } cases[] = {{1.234, u"+1.2 kn"},       {-2.34, u"-2.3 kn"},     {0.04, u"+0 kn"},
                 {-0.04, u"+0 kn"},         {0.05, u"+0.1 kn"},      {-0.05, u"-0.1 kn"},
                 {1234.56, u"+1,234.6 kn"}, {12345.6, u"+12,346 kn"}};
    for (const auto& c : cases)
        EXPECT_EQ(Format(formatter, CSpeed(c.knots, CSpeed::Knots)), QString::fromUtf16(c.text)) << c.knots;
}

TEST_F(SpeedFormatterTest, DecimalsAndDigitsPerUnit)
{
    // The decimals follow the size of the resolution in the unit: class 0, 0.03 km/h, is about
    // 0.016 knots and needs two. Class 2 has no case of its own and takes 3 km/h, about 1.6 knots,
    // so it needs none.
    const struct
    {
        int resolutionClass;
        int unit;
        int decimals;
    } cases[] = {{1, CSpeed::KilometresPerHour, 1},
                 {1, CSpeed::Knots, 1},
                 {1, CSpeed::MilesPerHour, 1},
                 {1, CSpeed::MetresPerSecond, 2},
                 {1, CSpeed::FeetPerSecond, 1},
                 {1, CSpeed::CentimetresPerSecond, 0},
                 {0, CSpeed::Knots, 2},
                 {3, CSpeed::Knots, 3},
                 {2, CSpeed::Knots, 0},
                 {3, CSpeed::MetresPerSecond, 3},
                 {1, 17, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(CSpeedFmtSigned(c.resolutionClass, 3, c.unit).GetDecimals(c.unit), c.decimals)
            << c.resolutionClass << " " << c.unit;
    const int digits[][2] = {{0, 2}, {1, 3}, {2, 4}, {3, 5}, {7, 5}};
    for (const auto& d : digits)
        EXPECT_EQ(CSpeedFmtSigned(1, d[0], 1).GetSignificantDigits(), d[1]);
    // Two significant digits take decimals away, never integer digits; they count from the decimal point.
    const CSpeedFmtSigned twoDigits(3, 0, CSpeed::Knots);
    // 1.2345 spends one of the two digits before the point and keeps one decimal. 0.012345 counts
    // as having no integer digits, so two decimals remain.
    EXPECT_DOUBLE_EQ(twoDigits.Round(CSpeed(1.2345, CSpeed::Knots), CSpeed::Knots), 1.2);
    EXPECT_DOUBLE_EQ(twoDigits.Round(CSpeed(123.45, CSpeed::Knots), CSpeed::Knots), 123);
    EXPECT_DOUBLE_EQ(twoDigits.Round(CSpeed(0.012345, CSpeed::Knots), CSpeed::Knots), 0.01);
}

TEST_F(SpeedFormatterTest, EveryUnitAndLayout)
{
    const CSpeed speed(1.5, CSpeed::MetresPerSecond);
    // Indexed by unit number, so the order must follow the units from 0 up.
    const char16_t* texts[] = {u"+5.4 km/h", u"+2.9 kn", u"+3.4 mph", u"+1.5 m/s", u"+4.9 fps", u"+150 cm/s"};
    for (int unit = 0; unit < CSpeed::UnitCount; ++unit)
        EXPECT_EQ(Format(CSpeedFmtSigned(1, 3, unit), speed), QString::fromUtf16(texts[unit])) << unit;

    mfcx::CMultiWordFormatter::CA parts;
    CSpeedFmtSigned(1, 3, 1).DescribeParts(parts);
    ASSERT_EQ(parts.GetSize(), 5);
    const int types[] = {144, 145, 142, 145, 143};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(parts[i].type, types[i]);
    EXPECT_EQ(parts[1].text, u" ");
}

TEST_F(SpeedFormatterTest, NonFiniteAndHugeValuesStayDefined)
{
    const CSpeedFmtSigned formatter(1, 3, CSpeed::Knots);
    const double inf = std::numeric_limits<double>::infinity();
    // The minus of the infinite speed is the formatter's sign before a formatted magnitude; that
    // of the invalid speed is part of the number text, which gets no sign. 5e9 lies beyond a
    // 32-bit int.
    EXPECT_EQ(Format(formatter, CSpeed(-inf, CSpeed::Knots)), u"-1.#INF kn");
    EXPECT_EQ(Format(formatter, CSpeed::Invalid()), u"-1.#IND kn");
    EXPECT_EQ(Format(formatter, CSpeed(5e9, CSpeed::Knots)), u"+5,000,000,000 kn");
}

TEST_F(SpeedFormatterTest, ParsesWhatItFormatsAndFailsClearly)
{
    const CSpeedFmtSigned formatter(1, 3, CSpeed::Knots);
    // "+1,234.6" names no unit and is read in knots, the formatter's unit; "20 CM/S" shows that
    // the case of a unit does not matter.
    const struct
    {
        const char16_t* text;
        double metresPerSecond;
    } cases[] = {{u"+1.2 kn", 1.2 * 0.5144444444444445},
                 {u"-2.3 kn", -2.3 * 0.5144444444444445},
                 {u"+0 kn", 0},
                 {u"+1,234.6", 1234.6 * 0.5144444444444445},
                 {u"3 m/s", 3},
                 {u"20 CM/S", 0.2}};
    for (const auto& c : cases)
        EXPECT_NEAR(formatter.Parse(QString::fromUtf16(c.text)).GetValue(CSpeed::MetresPerSecond),
                    c.metresPerSecond, 1e-12)
            << QString::fromUtf16(c.text).toStdString();

    // Positions count from 1 and point to where reading stopped: in "+1.2 knots" the kn is taken
    // as the unit and the o at 8 is left over; in "1.2.3 kn" the second point ends the number.
    const struct
    {
        const char16_t* text;
        const char16_t* details;
    } failures[] = {{u"kn", u"\"kn\": at character 1, expected a number"},
                    {u"+1.2 knots", u"\"+1.2 knots\": at character 8, expected a unit of speed"},
                    {u"1.2.3 kn", u"\"1.2.3 kn\": at character 4, expected a unit of speed"}};
    for (const auto& c : failures)
    {
        try
        {
            formatter.Parse(QString::fromUtf16(c.text));
            // Without this line a text that is read without an exception would pass the test
            // unnoticed.
            ADD_FAILURE() << "read " << QString::fromUtf16(c.text).toStdString();
        }
        catch (const env::CExceptionUser& e)
        {
            EXPECT_EQ(e.GetDescription(), u"Unable to read the speed");
            EXPECT_EQ(e.GetDetails(), QString::fromUtf16(c.details));
        }
    }
    // Digits enough to overflow a double are no speed.
    EXPECT_THROW(formatter.Parse(u"1"_s + QString(310, u'9') + u" kn"_s), env::CExceptionUser);
}

TEST_F(SpeedFormatterTest, ReadsOnlySpeedsItShowsExactly)
{
    // Beyond 1e14 in the formatter's unit a double no longer carries every integer digit through the
    // conversion to metres per second and back, so the text shown would not read back as shown.
    const CSpeedFmtSigned formatter(1, 2, CSpeed::Knots);
    // The first text has no unit and counts as knots. The last is about 100,000,000,000,001.07
    // knots, so the limit applies in the formatter's unit, whatever unit the text names.
    for (const QString& text : {u"8930000102500124-"_s, u"100,000,000,000,001 kn"_s, u"51,444,444,444,445 m/s"_s})
    {
        try
        {
            const CSpeed read = formatter.Parse(text);
            ADD_FAILURE() << "read " << text.toStdString() << " as " << read.GetValue(CSpeed::MetresPerSecond);
        }
        catch (const env::CExceptionUser& e)
        {
            EXPECT_EQ(e.GetDetails(),
                      u'"' + text + u"\": at character 1, expected a speed of at most 100,000,000,000,000 kn"_s);
        }
    }
    // At the limit what is shown reads back as shown.
    QString shown;
    // Digits class 2 allows four significant digits, but these only take decimals away, so all
    // fifteen integer digits are shown and can be read again.
    formatter.Format(shown, formatter.Parse(u"100,000,000,000,000 kn"_s));
    QString again;
    formatter.Format(again, formatter.Parse(shown));
    EXPECT_EQ(again, shown);
}
} // namespace
