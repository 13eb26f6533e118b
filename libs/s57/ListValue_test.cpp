/*
 * Pins down the list parser, the two queries and the iterator through the public interface. Table
 * cases give texts with their expected values and flag, or pairs with their expected overlap. The
 * pairs cover bits against bits, bits against a scan, and scan against scan, since each takes its
 * own branch.
 */
#include "s57/ListValue.h"

#include "win/FrameworkException.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using s57::CListValue;

TEST(ListValue, ParsingKeepsOrderAndDuplicatesAndSkipsAnythingThatIsNotANumber)
{
    struct SCase
    {
        QString text;
        std::vector<std::uint16_t> values;
        bool allBelow32;
    };
    const SCase cases[] = {
        {u""_s, {}, true},
        {u"1,6,11"_s, {1, 6, 11}, true},
        {u"1,40"_s, {1, 40}, false},
        {u"3,,3, 4;5 x6"_s, {3, 3, 4, 5, 6}, true},
        {u",,,"_s, {}, true},
        {u"  7"_s, {7}, true},
        {u"+2,-"_s, {2}, true},
        {u"1-2"_s, {1, 2}, true},           // the minus after a number is its separator
        {u"65537"_s, {1}, false},          // low 16 bits kept; the number itself is not below 32
        {u"-1"_s, {65535}, true},          // negative: below 32, but no bit
        {u"99999999999999999999"_s, {65535}, false}, // saturates as a 32-bit long
        {u"-99999999999999999999"_s, {0}, true},
    };
    for (const SCase& c : cases)
    {
        // Names the failing text in the output, as the expectations are shared by all rows.
        SCOPED_TRACE(c.text.toStdString());
        const CListValue list(c.text);
        EXPECT_EQ(list.GetValues(), c.values);
        EXPECT_EQ(list.IsAllBelow32(), c.allBelow32);
    }
}

TEST(ListValue, ContainsAndIntersectsInEveryForm)
{
    const CListValue small(u"1,6,11"_s);
    EXPECT_TRUE(small.Contains(6));
    EXPECT_FALSE(small.Contains(7));
    EXPECT_FALSE(small.Contains(38)); // 38 would be bit 6 if the bit were not range-checked
    EXPECT_FALSE(small.Contains(4000000000u));

    const CListValue large(u"1,40"_s);
    EXPECT_TRUE(large.Contains(40));
    EXPECT_TRUE(large.Contains(1));
    EXPECT_FALSE(large.Contains(2));

    struct SCase
    {
        QString a;
        QString b;
        bool expected;
    };
    // With "3" and "35,36", 35 would land on bit 3 if the shift wrapped at 32. With "-1" and
    // "65535" both lists store 65535, yet the first answers by its empty bit set, so they do not
    // meet.
    const SCase cases[] = {
        {u"3,4"_s, u"4,50"_s, true},  {u"3"_s, u"35,36"_s, false}, {u"3,4"_s, u"5,6"_s, false},
        {u"35,3"_s, u"36,3"_s, true}, {u"35"_s, u"36"_s, false},   {u""_s, u"1"_s, false},
        {u""_s, u"40"_s, false},      {u""_s, u""_s, false},       {u"-1"_s, u"65535"_s, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE((c.a + u" / "_s + c.b).toStdString());
        EXPECT_EQ(CListValue(c.a).Intersects(CListValue(c.b)), c.expected);
        // Swapped, so that either operand can be the one with the bit set.
        EXPECT_EQ(CListValue(c.b).Intersects(CListValue(c.a)), c.expected);
    }
}

TEST(ListValue, AssignReplacesEverything)
{
    CListValue list(u"40,2"_s);
    // The 40 had cleared the flag and the 2 had set a bit; either one left over would fail the
    // checks below.
    list.Assign(u"5"_s);
    EXPECT_TRUE(list.IsAllBelow32());
    EXPECT_FALSE(list.Contains(2));
    EXPECT_TRUE(list.Contains(5));
    CListValue copy;
    copy = list;
    EXPECT_TRUE(copy.Contains(5));
}

TEST(ListValue, IteratorWalksTheValuesAndRefusesOutsideThem)
{
    const CListValue list(u"4,40,4"_s);
    CListValue::CIterator it(list);
    EXPECT_THROW(it.GetValue(), win::CInvalidArgException);
    std::vector<std::uint16_t> seen;
    while (it.Next())
        seen.push_back(it.GetValue());
    EXPECT_EQ(seen, (std::vector<std::uint16_t>{4, 40, 4}));
    // Another call past the end must stay there, not move on or wrap to the start.
    EXPECT_FALSE(it.Next());
    EXPECT_THROW(it.GetValue(), win::CInvalidArgException);

    const CListValue empty;
    CListValue::CIterator none(empty);
    EXPECT_FALSE(none.Next());
    EXPECT_THROW(none.GetValue(), win::CInvalidArgException);
}
