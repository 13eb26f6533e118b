/*
 * Checks the integer digit count and the zero-padded texts against tables of inputs and expected
 * results. The overwriting and the appending form are tested apart, since they differ in what
 * happens to text already in the output string. Edge values such as powers of ten, non-finite
 * numbers and the smallest int have rows or tests of their own.
 */
#include "mfcx/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
TEST(CountIntegerDigits, CountsDigitsBeforeThePointAndOneLessAtPowersOfTen)
{
    const struct
    {
        double x;
        int digits;
    } cases[] = {{0, 0},    {0.5, 0}, {-0.999, 0}, {1, 0},   {1.5, 1},  {9.99, 1}, {10, 1},
                 {10.5, 2}, {99, 2},  {100, 2},    {101, 3}, {-250, 3}, {1e6, 6},  {1234567.8, 7}};
    for (const auto& c : cases)
        EXPECT_EQ(mfcx::CountIntegerDigits(c.x), c.digits) << c.x;
}

TEST(CountIntegerDigits, NonFiniteValuesGiveDefinedCounts)
{
    // Converting a non-finite double to int is undefined in C++, so these counts need explicit
    // handling rather than the logarithm.
    EXPECT_EQ(mfcx::CountIntegerDigits(std::nan("")), 0);
    EXPECT_EQ(mfcx::CountIntegerDigits(std::numeric_limits<double>::infinity()),
              std::numeric_limits<int>::max());
    EXPECT_EQ(mfcx::CountIntegerDigits(-std::numeric_limits<double>::infinity()),
              std::numeric_limits<int>::max());
}

TEST(FormatIntZeroPadded, PadsToTheWidthAndNeverCuts)
{
    const struct
    {
        int value;
        int width;
        const char16_t* text;
    } cases[] = {{7, 2, u"07"},    {7, 1, u"7"},
                 {123, 2, u"123"}, {0, 3, u"000"},
                 {0, 1, u"0"},     {2026, 4, u"2026"},
                 {5, 4, u"0005"},  {2147483647, 2, u"2147483647"},
                 {42, 0, u"42"},   {42, 25, u"0000000000000000042"}};
    for (const auto& c : cases)
    {
        // Text already in the string must be replaced, not extended.
        QString out = QStringLiteral("old");
        EXPECT_EQ(mfcx::FormatIntZeroPadded(out, c.value, c.width), QString::fromUtf16(c.text));
        EXPECT_EQ(out, QString::fromUtf16(c.text));
    }
}

TEST(FormatIntZeroPadded, NegativeValuesKeepTheirSignInFront)
{
    QString out;
    // The sign takes one place of the width: -5 at width 3 gets one zero, not two.
    EXPECT_EQ(mfcx::FormatIntZeroPadded(out, -5, 3), u"-05");
    EXPECT_EQ(mfcx::FormatIntZeroPadded(out, std::numeric_limits<int>::min(), 2), u"-2147483648");
}

TEST(AppendIntZeroPadded, AppendsToWhatIsThere)
{
    QString out = QStringLiteral("12:");
    mfcx::AppendIntZeroPadded(out, 5, 2);
    EXPECT_EQ(out, u"12:05");
}
} // namespace
