/*
 * Checks the names and archived form of area numbers, and the membership and visiting order of
 * area sets. The order tests go through Members, which runs an iterator to its end and returns the
 * numbers as visited.
 */
#include "core/AreaNumber.h"
#include "core/AreaSet.h"

#include "archive/Archive.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;
using namespace hv;

namespace
{
// Calls Next before each GetArea, as the iterator starts ahead of the first member.
std::vector<int> Members(const CAreaSet& set)
{
    std::vector<int> areas;
    CAreaSet::CIterator it(set);
    while (it.Next())
        areas.push_back(it.GetArea().GetNumber());
    // Stays at the end.
    EXPECT_FALSE(it.Next());
    return areas;
}

// Covers the named areas, some of the gaps between them, and numbers beyond both ends of the
// table, which must all give a name and never read outside it.
TEST(AreaNumber, NamesTable)
{
    struct SCase
    {
        int number;
        QString longName;
        QString shortName;
    };
    const SCase cases[] = {
        {0, u"?. Unknown"_s, u"Unknown"_s},
        {1, u"1-4. Europe, Northern Waters & Mediterranean"_s, u"Areas 1-4"_s},
        {2, u"10. South Atlantic & Indian Ocean (southern part)"_s, u"Area 10"_s},
        {3, u"5. Red Sea, the Gulf & Indian Ocean (northern part)"_s, u"Area 5"_s},
        {4, u"6. Singapore to Japan & Philippines"_s, u"Area 6"_s},
        {5, u"7. Australia & Borneo"_s, u"Area 7"_s},
        {6, u"8. Pacific Ocean, New Zealand, N & S America (W coast)"_s, u"Area 8"_s},
        {7, u"9. North America (E coast) & Caribbean"_s, u"Area 9"_s},
        {8, u"?. Unknown"_s, u"Unknown"_s},
        {12, u"?. Unknown"_s, u"Unknown"_s},
        {13, u"?. Unknown"_s, u"Unknown"_s},
        {14, u"Sample data"_s, u"Area 14"_s},
        {15, u"Netherlands, Belgium and Germany"_s, u"Area 15"_s},
        {16, u"?. Unknown"_s, u"Unknown"_s},
        {17, u"?. Unknown"_s, u"Unknown"_s},
        {40, u"?. Unknown"_s, u"Unknown"_s},
        {-1, u"?. Unknown"_s, u"Unknown"_s},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(CAreaNumber(c.number).GetLongName(), c.longName);
        EXPECT_EQ(CAreaNumber(c.number).GetShortName(), c.shortName);
    }
}

TEST(AreaNumber, ArchivedAsA32BitInteger)
{
    QByteArray bytes;
    {
        arch::CArchive ar(bytes, arch::CArchive::store);
        CAreaNumber(15).Serialize(ar);
        CAreaNumber(-1).Serialize(ar);
        ar.Close();
    }
    // Four bytes each, lowest first: 15 is 0f 00 00 00, and -1 is ff four times.
    EXPECT_EQ(bytes, QByteArray::fromHex("0f000000ffffffff"));
    arch::CArchive ar(bytes, arch::CArchive::load);
    CAreaNumber first;
    CAreaNumber second;
    first.Serialize(ar);
    second.Serialize(ar);
    EXPECT_EQ(first.GetNumber(), 15);
    // A number without a name survives the round trip unchanged.
    EXPECT_EQ(second.GetNumber(), -1);
}

TEST(AreaSet, IterationFollowsThePublishedOrder)
{
    // 0x7F is bits 0 to 6, areas 1 to 7; 0x6000 is bits 13 and 14, areas 14 and 15. Together they
    // make nine members.
    EXPECT_EQ(CAreaSet::AllAreas().GetMask(), 0x607F);
    EXPECT_EQ(CAreaSet::AllAreas().GetCount(), 9);
    EXPECT_EQ(Members(CAreaSet::AllAreas()), (std::vector<int>{1, 3, 4, 5, 6, 7, 2, 14, 15}));
    EXPECT_EQ(Members(CAreaSet::HomeAreas()), std::vector<int>{15});
    EXPECT_EQ(Members(CAreaSet()), std::vector<int>{});

    // Added out of order, to show that the visiting order comes from the table and not from the
    // calls to Add.
    CAreaSet set;
    for (int area : {16, 2, 8, 1})
        set.Add(area);
    EXPECT_EQ(Members(set), (std::vector<int>{1, 2, 8, 16}));
    CAreaSet full;
    for (int area = 1; area <= 16; ++area)
        full.Add(area);
    EXPECT_EQ(full.GetMask(), 0xFFFF);
    EXPECT_EQ(Members(full), (std::vector<int>{1, 3, 4, 5, 6, 7, 2, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
}

TEST(AreaSet, OnlyAreasOneToSixteenAreMembers)
{
    CAreaSet set;
    for (int area : {0, 17, -1, 32, 1000})
    {
        // The int converts to a CAreaNumber without a range check, so Add and Contains have to
        // reject it themselves.
        set.Add(area);
        EXPECT_FALSE(set.Contains(area)) << area;
    }
    EXPECT_EQ(set.GetMask(), 0);
    EXPECT_TRUE(CAreaSet::HomeAreas().Contains(15));
    EXPECT_FALSE(CAreaSet::HomeAreas().Contains(14));
    EXPECT_FALSE(CAreaSet::AllAreas().Contains(0));
    // 8 is a valid member number whose bit is not set, whereas 0 is turned away before the mask is
    // looked at.
    EXPECT_FALSE(CAreaSet::AllAreas().Contains(8));
}
} // namespace
