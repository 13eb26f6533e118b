/*
 * Checks the natural comparison on pairs of texts and the sort built on it. The comparison is
 * tested by sign, in both directions, and separately for the exact differences it returns. The
 * sort is tested once against a fixed list, where the place of equal strings matters, and once
 * against the comparison itself on a larger generated list.
 */
#include "pmx/NaturalSort.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace
{
// Reduces a result to -1, 0 or 1, since CompareNatural may return any size of difference.
int Sign(int value)
{
    return (value > 0) - (value < 0);
}

TEST(CompareNatural, Order)
{
    struct Case
    {
        const char16_t* a;
        const char16_t* b;
        int sign;
    };
    const Case cases[] = {
        {u"Port 9", u"Port 10", -1},
        {u"file007", u"file7", 0},
        {u"abc", u"ab5", 1},
        {u"ab", u"abc", -1},
        {u"ab", u"ab1", -1},
        {u"a0", u"a", 1},
        {u"a00", u"a0", 0},
        {u"", u"", 0},
        {u"", u"a", -1},
        {u"1", u"", 1},
        {u"ABC", u"abc", 0},
        {u"Berth 2a", u"berth 2B", -1},
        {u"x12y3", u"x12y10", -1},
        {u"x123", u"x99", 1},
        {u"x100", u"x0100", 0},
        {u"x19", u"x91", -1},
        {u"99 Bottles", u"100 Bottles", -1},
        {u"a_", u"aA", -1}, // case folds to lower case, so '_' (0x5F) is below 'a'
        {u"Z\u00e4", u"za", 1},
        {u"98765432109876543210", u"98765432109876543211", -1}, // longer than any integer
    };
    for (const Case& c : cases)
    {
        const QString a = QString::fromUtf16(c.a);
        const QString b = QString::fromUtf16(c.b);
        EXPECT_EQ(Sign(pmx::CompareNatural(a, b)), c.sign) << a.toStdString() << " | " << b.toStdString();
        // Swapping the texts must turn the sign round; a sort relies on both directions agreeing.
        EXPECT_EQ(Sign(pmx::CompareNatural(b, a)), -c.sign) << b.toStdString() << " | " << a.toStdString();
    }
}

// The value returned is the difference of the first characters that differ: '7' - '3' = 4 and 'b'
// - 'a' = 1.
TEST(CompareNatural, DigitDifferenceIsTheResult)
{
    EXPECT_EQ(pmx::CompareNatural(u"n7", u"n3"), 4);
    EXPECT_EQ(pmx::CompareNatural(u"b", u"a"), 1);
}

TEST(SortNatural, SortsAndKeepsEqualsAfterTheirMatch)
{
    // When "Port 09" comes up, seven strings are placed and the first middle is index 3, "port 9".
    // They are equal, so it is inserted at index 4, ahead of "Port 9".
    const QStringList source{u"Port 10"_s, u"port 9"_s,   u"Port 9"_s,  u"Alpha"_s,  u"file7"_s,
                             u"file007"_s, u"Port 100"_s, u"Port 09"_s, u"Zulu 1"_s, u"alpha"_s};
    // The entry already in the list must be gone afterwards.
    QStringList sorted{u"stale"_s};
    pmx::SortNatural(sorted, source);
    // "Port 09" meets "port 9" first in the halving and goes right after it, before the earlier "Port 9".
    EXPECT_EQ(sorted, (QStringList{u"Alpha"_s, u"alpha"_s, u"file7"_s, u"file007"_s, u"port 9"_s,
                                   u"Port 09"_s, u"Port 9"_s, u"Port 10"_s, u"Port 100"_s, u"Zulu 1"_s}));
}

TEST(SortNatural, AgreesWithComparison)
{
    QStringList source;
    // The three parts repeat together only after 101 * 7 * 3 = 2121 steps, so these 500 names all
    // differ.
    for (int i = 0; i < 500; ++i)
        source << QStringLiteral("St %1 Pier %2%3")
                      .arg((i * 37) % 101)
                      .arg((i * 11) % 7)
                      .arg(QChar(u'a' + i % 3));
    QStringList sorted;
    pmx::SortNatural(sorted, source);
    ASSERT_EQ(sorted.size(), source.size());
    EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end(),
                               [](const QString& a, const QString& b)
                               { return pmx::CompareNatural(a, b) < 0; }));
    // The order alone would not show a string lost or placed twice; this does.
    EXPECT_TRUE(std::is_permutation(sorted.begin(), sorted.end(), source.begin()));
}
} // namespace
