/*
 * Checks the lookup functions in three states of the tables. A CPresentationLibrary supplies
 * filled ones, where unknown names and numbers must end at QUESMRK1. Default-constructed tables
 * show the answers when not even that symbol exists. The last test enters symbols by hand into a
 * table that was never built and reads them back by name and by number.
 */
#include "s57/SymbolLookup.h"

#include "file/FileName.h"
#include "s57/PresentationLibrary.h"

#include <gtest/gtest.h>

namespace
{
using namespace s57;

TEST(SymbolLookup, UnknownNamesAndNumbersFallBackToTheQuestionMark)
{
    // No file name is given, yet the library comes with its symbols, line styles and patterns,
    // which the lookups below depend on.
    const CPresentationLibrary library(0, nullptr, 0, file::CFileName());
    const CSymbolDBPoint& points = library.GetPointSymbols();
    const int question = FindPointSymbolByName(points, "QUESMRK1");
    EXPECT_EQ(question, int(SymbolPoint::QUESMRK1));
    EXPECT_EQ(FindPointSymbolByName(points, "NOSUCH01"), question);
    EXPECT_EQ(FindLineStyleByName(library.GetLineStyles(), "NOSUCH01"), int(SymbolLine::QUESMRK1));
    EXPECT_EQ(FindPatternByName(library.GetAreaPatterns(), "NOSUCH01"), int(SymbolArea::QUESMRK1));
    EXPECT_EQ(FindPatternByName(library.GetAreaPatterns(), "PRTSUR01"), int(SymbolArea::PRTSUR01));
    EXPECT_EQ(GetPointSymbolName(points, FindPointSymbolByName(points, "NORTHAR1")), "NORTHAR1");

    // The reference must describe the symbol that was found: its number is that of QUESMRK1, not
    // the 100000 asked for.
    const SSymbolRef missing = GetPointSymbol(points, 100000);
    ASSERT_NE(missing.symbol, nullptr);
    EXPECT_EQ(missing.name, "QUESMRK1");
    EXPECT_EQ(missing.number, question);
    ASSERT_NE(GetLineStyleSymbol(library.GetLineStyles(), 100000), nullptr);
    EXPECT_EQ(GetLineStyleSymbol(library.GetLineStyles(), 100000)->GetName(), "QUESMRK1");
    EXPECT_EQ(GetPatternSymbol(library.GetAreaPatterns(), int(SymbolArea::PRTSUR01))->GetName(), "PRTSUR01");
    EXPECT_TRUE(HasPointSymbols(points));
}

TEST(SymbolLookup, TablesWithoutTheQuestionMarkAnswerNone)
{
    const CSymbolDBPoint points;
    const CSymbolDBLine lines;
    const CSymbolDBArea areas;
    EXPECT_FALSE(HasPointSymbols(points));
    // Even QUESMRK1 itself is not found in an unbuilt table; each answer is the length of the
    // built-in list, the table's none number.
    EXPECT_EQ(FindPointSymbolByName(points, "QUESMRK1"), 614);
    EXPECT_EQ(FindLineStyleByName(lines, "X"), 56);
    EXPECT_EQ(FindPatternByName(areas, "X"), 25);
    EXPECT_EQ(GetPointSymbol(points, 3).symbol, nullptr);
    EXPECT_EQ(GetPatternSymbol(areas, 3), nullptr);
}

TEST(SymbolLookup, AddedPointSymbolsKeepTheFirstOfAName)
{
    CSymbolDBPoint points;
    const auto make = [](const char* description)
    {
        // At 254 units per inch a unit is 0.1 mm, so the table must hold the box of 10 units as
        // 100 hundredths of a millimetre.
        return std::make_unique<CSymbol>("VectorSymbol", "hvport01", CSymbol::SBox{-10, -10, 10, 10}, description,
                                         "", 254, std::vector<CSymbol::SPoint>{{0, 0}}, std::vector<SSymbolRef>{},
                                         std::vector<QString>{}, std::vector<CSymbol::SCommand>{});
    };
    int first = -1;
    ASSERT_TRUE(AddPointSymbol(points, make("first"), "hvport01", &first));
    // An added name is numbered past the none value 614, so it cannot be taken for a built-in
    // symbol or for no symbol.
    EXPECT_GT(first, 614);
    EXPECT_FALSE(AddPointSymbol(points, make("second"), "hvport01"));
    EXPECT_EQ(FindPointSymbolByName(points, "hvport01"), first);
    EXPECT_EQ(points.GetSymbol(first)->GetDescription(), "first");
    EXPECT_EQ(GetPointSymbolName(points, first), "hvport01");
    // Its box was given in 0.1 mm.
    EXPECT_EQ(points.GetSymbol(first)->GetBox(), (CSymbol::SBox{-100, -100, 100, 100}));
}
} // namespace
