/*
 * Pins the built-in symbol numbers, because a shifted list would give numbers stored earlier
 * another meaning. One test fixes the list sizes, their ends and the places of QUESMRK1, a second
 * sends each name to its number and back, and a third covers names and numbers outside the lists.
 */
#include "s57/SymbolNames.h"

#include <gtest/gtest.h>

namespace
{
using s57::SymbolArea;
using s57::SymbolLine;
using s57::SymbolPoint;

// Walks the values from 0 up to None. A name listed twice would fail here, since the lookup can
// return just one of its two positions.
template <typename Value> void ExpectEveryNameRoundTrips(Value (*find)(QStringView))
{
    for (int value = 0; value < int(Value::None); ++value)
    {
        const QString name = s57::GetBuiltinName(Value(value));
        SCOPED_TRACE(name.toStdString());
        // A wrong length ends this helper at once but not the calling test, so the other lists are
        // still checked.
        ASSERT_EQ(name.size(), 8);
        EXPECT_EQ(int(find(name)), value);
    }
}

TEST(SymbolNames, ListsHaveTheirFixedSizesAndQuestionMarkPlaces)
{
    EXPECT_EQ(int(SymbolPoint::None), 614);
    EXPECT_EQ(int(SymbolLine::None), 56);
    EXPECT_EQ(int(SymbolArea::None), 25);
    EXPECT_EQ(int(SymbolPoint::QUESMRK1), 258);
    EXPECT_EQ(int(SymbolLine::QUESMRK1), 42);
    EXPECT_EQ(int(SymbolArea::QUESMRK1), 19);
    // Both ends of each list, and a lower-case name of the program's own.
    EXPECT_EQ(s57::GetBuiltinName(SymbolPoint(0)), u"ACHARE02");
    EXPECT_EQ(s57::GetBuiltinName(SymbolPoint(613)), u"tidstr02");
    EXPECT_EQ(s57::GetBuiltinName(SymbolLine(55)), u"TIDINF51");
    EXPECT_EQ(s57::GetBuiltinName(SymbolArea(0)), u"AIRARE02");
    EXPECT_EQ(s57::GetBuiltinName(SymbolArea(24)), u"VEGATN04");
    EXPECT_EQ(int(s57::FindBuiltinPointSymbol(u"dismar13")), 594);
}

TEST(SymbolNames, EveryBuiltInNameMapsToItsValueAndBack)
{
    ExpectEveryNameRoundTrips<SymbolPoint>(s57::FindBuiltinPointSymbol);
    ExpectEveryNameRoundTrips<SymbolLine>(s57::FindBuiltinLineStyle);
    ExpectEveryNameRoundTrips<SymbolArea>(s57::FindBuiltinPattern);
}

TEST(SymbolNames, UnknownNamesFallBackToQuestionMarkAndUnknownValuesHaveNoName)
{
    EXPECT_EQ(s57::FindBuiltinPointSymbol(u"XYZSYM01"), SymbolPoint::QUESMRK1);
    // The list holds this kind of name in lower case, as dismar13 at 594, so the upper-case
    // spelling counts as unknown.
    EXPECT_EQ(s57::FindBuiltinPointSymbol(u"DISMAR13"), SymbolPoint::QUESMRK1);
    EXPECT_EQ(s57::FindBuiltinPointSymbol(u""), SymbolPoint::QUESMRK1);
    // ACHARE02 is a point symbol; the three lists are searched separately, so it means nothing as
    // a line style.
    EXPECT_EQ(s57::FindBuiltinLineStyle(u"ACHARE02"), SymbolLine::QUESMRK1);
    EXPECT_EQ(s57::FindBuiltinPattern(u"XYZPAT01"), SymbolArea::QUESMRK1);
    EXPECT_EQ(s57::GetBuiltinName(SymbolPoint::None), QString());
    EXPECT_EQ(s57::GetBuiltinName(SymbolLine(-1)), QString());
    // Pattern number 35 can belong to a library's own pattern, but the fixed list ends at 24 and
    // knows no name for it.
    EXPECT_EQ(s57::GetBuiltinName(SymbolArea(35)), QString());
}
} // namespace
