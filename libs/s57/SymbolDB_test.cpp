/*
 * Builds symbol tables from small presentation library texts made in memory and checks the
 * numbers, symbols and fallbacks they answer. A CPresLibWriter collects the definitions,
 * CPresLibBuffer hands the text to Build, and the finished table is queried by name and by number.
 * CNotLoaded serves as the finder of called symbols, so calls between point symbols have to be
 * resolved by the table being built. One further test covers the search for the next prime.
 */
#include "s57/SymbolDB.h"

#include "env/Exception.h"
#include "pmx/ProgressMonitor.h"
#include "s57/PresLibLine.h"
#include "s57/Prime.h"
#include "s57/SymbolCommands.h"
#include "testing/preslib/PresLibWriter.h"

#include <gtest/gtest.h>

namespace
{
using namespace s57;

class CNotLoaded : public CPointSymbolFinder
{
public:
    bool ArePointSymbolsLoaded() const override { return false; }
    int FindPointSymbol(const QString&) const override { return -1; }
};

const std::string kDraw = "SPA;SW1;PU500,600;PD600,600;";

TEST(SymbolDB, TableSizesArePrimesNotBelowTheirCounts)
{
    // The search includes the number itself, so 1229 stays and 1228 moves up to it; 0 gives 2, the
    // smallest prime.
    const std::pair<unsigned, unsigned> cases[] = {{0, 2}, {2, 2}, {50, 53}, {112, 113}, {1228, 1229}, {1229, 1229}};
    for (const auto& [n, prime] : cases)
        EXPECT_EQ(NextPrimeAtLeast(n), prime) << n;
}

TEST(SymbolDB, BuiltInNamesKeepTheirNumbersAndOthersAreNumberedAfterTheGap)
{
    // Seven patterns go in under five names. Built-in names take their place in the fixed list,
    // while extra names start ten past its end at 25, which makes XYZPAT01 35 and XYZPAT02 36.
    zvtest::CPresLibWriter text;
    text.Pattern("QUESMRK1", kDraw)
        .Pattern("PRTSUR01", kDraw)
        .Pattern("TSSJCT02", kDraw)
        .Pattern("XYZPAT01", kDraw)
        .Pattern("PRTSUR01", "SPA;SW2;PU500,600;PD700,600;")
        .Pattern("XYZPAT01", "SPA;SW3;PU500,600;PD700,600;")
        .Pattern("XYZPAT02", kDraw);
    pmx::CProgressMonitor monitor;
    CSymbolDBArea table;
    EXPECT_FALSE(table.IsBuilt());
    table.Build(CPresLibBuffer(text.Text()), monitor, CNotLoaded());
    ASSERT_TRUE(table.IsBuilt());
    EXPECT_EQ(table.FindValue("QUESMRK1"), 19);
    EXPECT_EQ(table.FindValue("PRTSUR01"), 18);
    EXPECT_EQ(table.FindValue("TSSJCT02"), 22);
    EXPECT_EQ(table.FindValue("XYZPAT01"), 35);
    EXPECT_EQ(table.FindValue("XYZPAT02"), 36);
    EXPECT_EQ(table.FindValue("DIAMOND1"), 19) << "unknown names fall back to QUESMRK1";
    EXPECT_EQ(table.GetBuiltinName(35), "XYZPAT01");
    EXPECT_EQ(table.GetBuiltinName(30), "");
    // The text defines no VEGATN04, yet the name is answered because it comes from the fixed list,
    // not from the patterns read.
    EXPECT_EQ(table.GetBuiltinName(24), "VEGATN04");
    EXPECT_EQ(table.GetNoSymbol(), 25);
    // A built-in name read twice keeps the second definition; an extra name keeps the first.
    EXPECT_TRUE(table.GetSymbol(18)->GetVectorText().contains(u"SW2"));
    EXPECT_EQ(table.GetSymbol(35)->GetVectorText(), QString::fromStdString(kDraw));
    EXPECT_EQ(table.GetSymbol(1), table.GetSymbol(19)) << "a value without a pattern answers QUESMRK1";
    EXPECT_EQ(table.GetSymbolCount(), 5u);

    CSymbolDBArea empty;
    // Without QUESMRK1 there is nothing to fall back to, so a name yields the none number 25 and a
    // number yields null.
    empty.Build(CPresLibBuffer(""), monitor, CNotLoaded());
    EXPECT_EQ(empty.FindValue("QUESMRK1"), 25);
    EXPECT_EQ(empty.GetSymbol(19), nullptr);
}

TEST(SymbolDB, PointSymbolCallsResolveToTheCalledSymbolOrQuestionMark)
{
    zvtest::CPresLibWriter text;
    // The caller stands before the symbols it calls and the finder knows no names, so its calls
    // can be settled only once the later definitions are in.
    text.PointSymbol("CALLER01", "SPA;SW1;PU500,600;SCBOYCAN01,0;SCNOSUCH1,0;")
        .PointSymbol("BOYCAN01", kDraw)
        .PointSymbol("QUESMRK1", kDraw);
    pmx::CProgressMonitor monitor;
    CSymbolDBPoint table;
    table.Build(CPresLibBuffer(text.Text()), monitor, CNotLoaded());
    const CSymbol* caller = table.GetSymbol(table.FindValue("CALLER01"));
    ASSERT_NE(caller, nullptr);
    EXPECT_EQ(table.FindValue("CALLER01"), 624);
    const auto& calls = caller->GetSymbols();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].symbol, table.GetSymbol(int(SymbolPoint::BOYCAN01)));
    EXPECT_EQ(calls[0].number, int(SymbolPoint::BOYCAN01));
    EXPECT_FALSE(calls[0].HasName());
    EXPECT_EQ(calls[1].number, 258);
    EXPECT_EQ(calls[1].symbol, table.GetSymbol(258));

    zvtest::CPresLibWriter bad;
    // The same unknown call as above, but now no QUESMRK1 can take its place, so Build has to
    // throw.
    bad.PointSymbol("CALLER01", "SPA;SW1;PU500,600;SCNOSUCH1,0;");
    CSymbolDBPoint failing;
    try
    {
        failing.Build(CPresLibBuffer(bad.Text()), monitor, CNotLoaded());
        FAIL() << "a call to a missing symbol without QUESMRK1 loads";
    }
    catch (const env::CExceptionUser& e)
    {
        EXPECT_EQ(e.GetDescription(), "Error");
        EXPECT_EQ(e.GetSourceFile(), "SymbolDB");
    }
}

TEST(SymbolDB, PatternOriginsCoverTheTablesPatternCountOnly)
{
    zvtest::CPresLibWriter text;
    for (int value = 0; value < 25; ++value)
        text.Pattern(GetBuiltinName(SymbolArea(value)).toStdString(), kDraw);
    text.Pattern("EXTRA001", kDraw).Pattern("EXTRA002", kDraw);
    pmx::CProgressMonitor monitor;
    CSymbolDBArea table;
    table.Build(CPresLibBuffer(text.Text()), monitor, CNotLoaded());
    // The three entries present before the call survive the growth to 27, one per pattern, so the
    // first goes from 7 to 8 while a new entry goes from 0 to 1. No pattern is numbered 25 or 26,
    // which leaves those entries at 0.
    std::vector<int> origins(3, 7);
    int calls = 0;
    table.ComputePatternOrigins(origins,
                                [&](const CSymbol&, int& origin)
                                {
                                    ++origin;
                                    ++calls;
                                });
    ASSERT_EQ(origins.size(), 27u);
    EXPECT_EQ(calls, 25) << "the patterns 35 and 36 lie past the vector";
    EXPECT_EQ(origins[0], 8);
    EXPECT_EQ(origins[3], 1);
    EXPECT_EQ(origins[25], 0);
}
} // namespace
