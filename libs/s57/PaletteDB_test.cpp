/*
 * Checks the palette tables on their own and then the whole build from presentation library text.
 * The table tests look at the starting layout, the moving of displaced colours, a full table and
 * the HLS scaling, the last against a file of expected values. The build tests mostly assemble
 * small texts from the field helpers below, run them through a database with its own token
 * registry, and read colours back by token. They cover derived tables, the order in which
 * definitions take effect, the numbering of new tokens and the built-in colours.
 */
#include "s57/PaletteDB.h"

#include "pmx/ProgressMonitor.h"
#include "s57/ColourTokens.h"
#include "s57/PresLibFile_Palettes.h"
#include "s57/PresLibLine.h"
#include "testing/TemporaryRegistry.h"
#include "testing/TestData.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

namespace
{
using namespace s57;

// The first hex pair is red, so "FF8000" gives red 255, green 128, blue 0, whereas a COLORREF
// holds red in its lowest byte. Hence the split into channels.
COLORREF Hex(const std::string& text)
{
    const unsigned long v = std::strtoul(text.c_str(), nullptr, 16);
    return RGB(BYTE(v >> 16), BYTE(v >> 8), BYTE(v));
}

// Within 3 of colorsys on each channel: our HLS works in whole steps of 1/252.
void ExpectNear(COLORREF actual, COLORREF expected, const std::string& what)
{
    EXPECT_NEAR(GetRValue(actual), GetRValue(expected), 3) << what;
    EXPECT_NEAR(GetGValue(actual), GetGValue(expected), 3) << what;
    EXPECT_NEAR(GetBValue(actual), GetBValue(expected), 3) << what;
}

// Keeps the technical messages, the level at which Build reports imported and rejected tokens, so
// that tests can look for exact lines.
class CLogMonitor : public pmx::CProgressMonitor
{
public:
    void OnLog(LevelSet levels, const QString& text) override
    {
        if (levels & LevelBit(eLevelTechnical))
            lines << text;
    }
    QStringList lines;
};

// One field of the text: tag, length of the data in five columns padded with blanks, data, line
// end. The length leaves out the line end.
std::string PaletteField(const std::string& tag, const std::string& data)
{
    // Five digits and the terminating null; data must therefore stay below 100000 bytes.
    char length[6];
    std::snprintf(length, sizeof length, "%5zu", data.size());
    return tag + length + data + "\n";
}

// The token runs straight into x with no separator, so it has to be exactly five characters long.
// Colour("NEWAA", "20") carries 5 + 4 + 1 + 4 + 1 + 2 + 3 = 20 bytes of data.
std::string Colour(const std::string& token, const std::string& luminance, const std::string& x = "0.28",
                   const std::string& y = "0.31")
{
    return PaletteField("CCIE", token + x + "\x1F" + y + "\x1F" + luminance + "\x1F\x1F\x1E");
}

// Opens a colour table; the Colour fields that follow belong to it until the next one.
// Table("DAY") has 10 + 3 + 1 = 14 bytes of data.
std::string Table(const std::string& name)
{
    return PaletteField("COLS", "CS00001NIL" + name + "\x1E");
}

TEST(PaletteTable, TrueColourDisplayLeavesOneToTwoFiftyFourForTokens)
{
    const SPaletteTable table;
    EXPECT_EQ(table.first, 1);
    EXPECT_EQ(table.end, 255);
    EXPECT_EQ(table.GetColour(0), RGB(0, 0, 0));
    EXPECT_EQ(table.GetColour(255), RGB(255, 255, 255));
    int free = 0;
    for (int i = 0; i < 256; ++i)
        free += table.IsFree(i) ? 1 : 0;
    // 256 entries less the ten static colours at each end. Entries 1 to 9 and 246 to 254 lie
    // between first and end and yet are not free.
    EXPECT_EQ(free, 236);
    EXPECT_TRUE(table.IsFree(10) && table.IsFree(245) && !table.IsFree(9) && !table.IsFree(246));
    // With 20 reserved entries the token range shrinks to just the entries that start out free.
    const SPaletteTable paletted(20);
    EXPECT_EQ(paletted.first, 10);
    EXPECT_EQ(paletted.end, 246);
}

TEST(PaletteTable, SetColourKeepsTheFirstColourMovesTheDisplacedOneAndKeepsPureBlackAndWhiteApart)
{
    SPaletteTable table;
    // A copy, because the call below overwrites the entry.
    const SPaletteEntry old = table.entries[40];
    ASSERT_TRUE(table.SetColour(40, RGB(10, 200, 30), false));
    EXPECT_EQ(table.GetColour(40), RGB(10, 200, 30));
    EXPECT_FALSE(table.IsFree(40));
    // The colour entry 40 held lives on in the free entry nearest to the new colour.
    int moved = 0;
    // The comparison includes the flags, so the moved colour must also still be marked free.
    // Exactly one match shows that it was neither lost nor duplicated.
    for (int i = table.first; i < table.end; ++i)
        if (i != 40 && table.entries[std::size_t(i)] == old)
            ++moved;
    EXPECT_EQ(moved, 1);

    // A refused call must leave the colour alone; the same call with force replaces it.
    EXPECT_FALSE(table.SetColour(40, RGB(1, 2, 3), false));
    EXPECT_EQ(table.GetColour(40), RGB(10, 200, 30));
    EXPECT_TRUE(table.SetColour(40, RGB(1, 2, 3), true));
    EXPECT_EQ(table.GetColour(40), RGB(1, 2, 3));

    // Away from entries 255 and 0, pure white and black are stored one step off, as 254 and 1.
    EXPECT_TRUE(table.SetColour(95, RGB(255, 255, 255), false));
    EXPECT_EQ(table.GetColour(95), RGB(254, 254, 254));
    EXPECT_TRUE(table.SetColour(94, RGB(0, 0, 0), false));
    EXPECT_EQ(table.GetColour(94), RGB(1, 1, 1));

    // Force does not help a token outside 0 to 255.
    EXPECT_FALSE(table.SetColour(256, RGB(1, 2, 3), true));
    EXPECT_FALSE(table.SetColour(-1, RGB(1, 2, 3), true));

    // Of free entries at the same distance the lowest takes the displaced colour: (6, 6, 6) lies 12 from
    // both the grey 4 at entry 10 and the grey 8 at entry 11.
    SPaletteTable tie;
    const SPaletteEntry displaced = tie.entries[40];
    ASSERT_TRUE(tie.SetColour(40, RGB(6, 6, 6), false));
    EXPECT_EQ(tie.entries[10], displaced);
    // The grey 8 must be untouched: had the later of the two equal distances won, it would be
    // gone.
    EXPECT_EQ(tie.entries[11], (SPaletteEntry{8, 8, 8, SPaletteTable::kFree}));
}

TEST(PaletteTable, SetColourFailsWhenNoFreeEntryIsLeftAndChangesNothing)
{
    SPaletteTable table;
    // Each forced call leaves its entry set, and set entries are not chosen for displaced colours,
    // so no free entry is left after the loop.
    for (int i = table.first; i < table.end; ++i)
        table.SetColour(i, RGB(BYTE(i), 0, 0), true);
    const auto before = table.entries;
    // Entry 255 lies outside the searched range and cannot serve as its own free entry, which
    // makes this the case that fails. Comparing whole entries also shows that its flags were put
    // back.
    EXPECT_FALSE(table.SetColour(255, RGB(9, 9, 9), true));
    EXPECT_EQ(table.entries, before);
}

// Each record of the file starts with its kind. "derive" has a colour, the saturation and
// luminance factors and the result; "lighten" a colour and the result; "blend" two colours, the
// weight of the first and the result.
TEST(PaletteTable, HlsScalingAgreesWithColorsys)
{
    std::istringstream file(
        zvtest::ReadSourceFile("libs/s57/testdata/palette_hls_expectations.txt").toStdString());
    std::string kind;
    int cases = 0;
    while (file >> kind)
    {
        std::string a, b, expected;
        double x = 0, y = 0;
        if (kind == "derive")
        {
            file >> a >> x >> y >> expected;
            SPaletteTable source;
            // Force makes the outcome independent of what entry 120 holds at the start.
            source.SetColour(120, Hex(a), true);
            const SPaletteTable derived = SPaletteTable::Derive(source, x, y);
            ExpectNear(derived.GetColour(120), Hex(expected), kind + " " + a);
            EXPECT_EQ(derived.entries[120].flags, source.entries[120].flags);
        }
        else if (kind == "lighten")
        {
            file >> a >> expected;
            CColourTokens tokens;
            CPaletteDB db(tokens);
            pmx::CProgressMonitor monitor;
            // A build from empty text brings no colours but ends the waiting phase, so the
            // definitions that follow reach the palettes at once. Token 150 is clear of the
            // built-in numbers 90 to 100.
            db.Build(CPresLibBuffer(""), monitor);
            ASSERT_TRUE(db.DefineColourFromDay(150, Hex(a), RGB(1, 2, 3), RGB(4, 5, 6)));
            ExpectNear(db.GetPalette(CPaletteDB::eDayBright).GetColour(150), Hex(expected), kind + " " + a);
            EXPECT_EQ(db.GetPalette(CPaletteDB::eDayBlackBack).GetColour(150),
                      db.GetPalette(CPaletteDB::eDayBright).GetColour(150));
            EXPECT_EQ(db.GetPalette(CPaletteDB::eDay).GetColour(150), Hex(a));
            EXPECT_EQ(db.GetPalette(CPaletteDB::eDusk).GetColour(150), RGB(1, 2, 3));
            EXPECT_EQ(db.GetPalette(CPaletteDB::eNightUnfiltered).GetColour(150), RGB(4, 5, 6));
        }
        else
        {
            ASSERT_EQ(kind, "blend");
            file >> a >> b >> x >> expected;
            CColourTokens tokens;
            CPaletteDB db(tokens);
            pmx::CProgressMonitor monitor;
            db.Build(CPresLibBuffer(""), monitor);
            db.DefineColour(150, Hex(a), Hex(a), Hex(a), Hex(a), Hex(a));
            db.DefineColour(151, Hex(b), Hex(b), Hex(b), Hex(b), Hex(b));
            ASSERT_TRUE(db.BlendColour(152, 150, 151, x));
            // Compared exactly, without the tolerance of 3, because blending works on the RGB
            // channels and does not pass through HLS.
            for (int p = 0; p < CPaletteDB::ePaletteCount; ++p)
                EXPECT_EQ(db.GetPalette(p).GetColour(152), Hex(expected)) << a << " " << b;
            EXPECT_FALSE(db.BlendColour(152, 150, 151, x)) << "a blend does not force";
        }
        ++cases;
    }
    // A missing or shortened file would run fewer cases and otherwise pass unnoticed.
    EXPECT_EQ(cases, 73);
}

class PaletteDB : public ::testing::Test
{
protected:
    // Members are constructed in this order, so the temporary registry is in place before the
    // tokens are created and goes away after them.
    zvtest::TemporaryRegistry m_registry;
    CColourTokens m_tokens;
    CLogMonitor m_monitor;
};

TEST_F(PaletteDB, MissingTablesAreDerivedAndDefinitionsWaitForTheBuild)
{
    const std::string text = zvtest::ReadSourceFile("libs/s57/testdata/palettes.dai").toStdString();
    CPaletteDB db(m_tokens);
    const int chblk = m_tokens.Find(u"CHBLK"), depvd = m_tokens.Find(u"depvd");
    // Five different blues, so that the checks after the build can tell which argument reached
    // which palette.
    EXPECT_TRUE(db.DefineColour(depvd, RGB(9, 9, 90), RGB(9, 9, 91), RGB(9, 9, 92), RGB(9, 9, 93), RGB(9, 9, 94)));
    // The token range is checked at once, even though the definition would only be applied later.
    EXPECT_FALSE(db.DefineColour(256, 0, 0, 0, 0, 0));
    db.Build(CPresLibBuffer(text), m_monitor);
    ASSERT_TRUE(db.IsBuilt());

    // References into the database: later definitions show through them without fetching the
    // palettes again.
    const auto& day = db.GetPalette(CPaletteDB::eDay);
    const auto& night = db.GetPalette(CPaletteDB::eNight);
    // The tokens the text sets (the built-in tokens from 90 on differ by palette).
    const SPaletteTable dayDerived = SPaletteTable::Derive(day, 1, 1);
    const SPaletteTable nightDerived = SPaletteTable::Derive(night, 1, 1);
    // Stops before 90 because the built-in tokens are set after the copies are made, with colours
    // of their own for each table.
    for (int token = 20; token < 90; ++token)
    {
        if (day.IsFree(token))
            continue; // free entries take the colours that later definitions displace
        EXPECT_EQ(db.GetPalette(CPaletteDB::eDayBright).entries[token], dayDerived.entries[token]) << token;
        EXPECT_EQ(db.GetPalette(CPaletteDB::eDayBlackBack).entries[token], dayDerived.entries[token]) << token;
        EXPECT_EQ(db.GetPalette(CPaletteDB::eNightUnfiltered).entries[token], nightDerived.entries[token]) << token;
    }
    // Black at a token's entry is kept apart from entry 0.
    EXPECT_EQ(day.GetColour(chblk), RGB(1, 1, 1));
    // The waiting definition came after the built-in blend of depvd and replaced it.
    EXPECT_EQ(day.GetColour(depvd), RGB(9, 9, 91));
    EXPECT_EQ(night.GetColour(depvd), RGB(9, 9, 94));
    EXPECT_EQ(day.GetColour(m_tokens.Find(u"trwht")), RGB(254, 254, 254));
    EXPECT_EQ(day.GetColour(m_tokens.Find(u"esyld")), RGB(0, 153, 51));
    EXPECT_EQ(db.GetPalette(CPaletteDB::eDusk).GetColour(m_tokens.Find(u"nunld")), RGB(89, 122, 24));

    // A definition after the build takes effect immediately and replaces a colour that came from
    // the text.
    EXPECT_TRUE(db.DefineColour(chblk, RGB(5, 5, 6), RGB(5, 5, 6), RGB(5, 5, 6), RGB(5, 5, 6), RGB(5, 5, 6)));
    EXPECT_EQ(day.GetColour(chblk), RGB(5, 5, 6));

    // This one is a copy, as day itself would follow any change. Reaching the built-in step a
    // second time could move entries, so the early return is what keeps the two equal.
    const auto before = day.entries;
    db.Build(CPresLibBuffer(""), m_monitor);
    EXPECT_EQ(day.entries, before) << "a second build changes nothing";
}

TEST_F(PaletteDB, NewTokensAreNumberedFrom101AndTheExcessBeyondTheLastEntryIsLeftOut)
{
    // NEWAA comes twice with different luminance: it must get one number, keep the colour for 20
    // and count once in the log.
    std::string text = PaletteField("COLS", "CS00001NILDAY\x1E") + Colour("NEWAA", "20") + Colour("NEWBB", "30") +
                       Colour("NEWAA", "40");
    CPaletteDB db(m_tokens);
    db.Build(CPresLibBuffer(text), m_monitor);
    EXPECT_EQ(m_tokens.Find(u"NEWAA"), 101);
    EXPECT_EQ(m_tokens.Find(u"NEWBB"), 102);
    EXPECT_FALSE(db.GetPalette(CPaletteDB::eDay).IsFree(102));
    // Of two colours for one token in one table the first stays.
    EXPECT_EQ(db.GetPalette(CPaletteDB::eDay).GetColour(101),
              CCieColourConverter::GetInstance().ToColorRef(0.28, 0.31, 20));
    EXPECT_TRUE(m_monitor.lines.contains("Imported 2 new colours"));

    CColourTokens tokens;
    CLogMonitor monitor;
    std::string many = PaletteField("COLS", "CS00001NILDAY\x1E");
    // The numbers 101 to 255 hold 155 tokens, so X1000 to X1154 find a place and X1155 to X1159 do
    // not.
    for (int i = 0; i < 160; ++i)
        many += Colour("X" + std::to_string(1000 + i), "50");
    // A token the registry already knows, placed behind the rejected ones, shows that the import
    // carries on after them.
    many += Colour("CHRED", "20");
    CPaletteDB full(tokens);
    full.Build(CPresLibBuffer(many), monitor);
    EXPECT_EQ(tokens.Find(u"X1154"), 255);
    EXPECT_EQ(tokens.Find(u"X1155"), -1);
    EXPECT_TRUE(monitor.lines.contains("No palette entry left for colour token X1155"));
    EXPECT_TRUE(monitor.lines.contains("Imported 155 new colours"));
    // The tokens past the palettes do not stop the rest of the table.
    EXPECT_FALSE(full.GetPalette(CPaletteDB::eDay).IsFree(tokens.Find(u"CHRED")));
}

// A table the text gives is kept; a missing DAY_BRIGHT or DAY_BLACKBACK is DAY's, a missing
// NIGHT_UNFILTERED NIGHT's.
TEST_F(PaletteDB, OnlyTheTablesTheTextLacksAreDerived)
{
    const char* const names[] = {"DAY_BRIGHT", "DAY", "DAY_BLACKBACK", "DUSK", "NIGHT", "NIGHT_UNFILTERED"};
    struct SCase
    {
        std::vector<int> tables; // in the text, in this order
        int table;
        int source; // the table whose colour it shows; itself when the text gives it
    } cases[] = {
        {{CPaletteDB::eDay, CPaletteDB::eDayBright}, CPaletteDB::eDayBright, CPaletteDB::eDayBright},
        {{CPaletteDB::eDay, CPaletteDB::eDayBright}, CPaletteDB::eDayBlackBack, CPaletteDB::eDay},
        {{CPaletteDB::eDay, CPaletteDB::eDayBlackBack}, CPaletteDB::eDayBright, CPaletteDB::eDay},
        {{CPaletteDB::eDay, CPaletteDB::eDayBlackBack}, CPaletteDB::eDayBlackBack, CPaletteDB::eDayBlackBack},
        {{CPaletteDB::eNight, CPaletteDB::eNightUnfiltered},
         CPaletteDB::eNightUnfiltered,
         CPaletteDB::eNightUnfiltered},
        {{CPaletteDB::eNight}, CPaletteDB::eNightUnfiltered, CPaletteDB::eNight},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::string(names[c.tables.back()]) + " " + names[c.table]);
        // Each table its own NODTA: luminance 20, 40 … in the order of the text.
        std::string text;
        std::map<int, COLORREF> given;
        // A different luminance for each table makes a colour taken from the wrong one visible: 20
        // for the first, 40 for the second.
        int luminance = 20;
        for (const int table : c.tables)
        {
            text += Table(names[table]) + Colour("NODTA", std::to_string(luminance));
            given[table] = CCieColourConverter::GetInstance().ToColorRef(0.28, 0.31, luminance);
            luminance += 20;
        }
        CColourTokens tokens;
        CPaletteDB db(tokens);
        db.Build(CPresLibBuffer(text), m_monitor);
        // Without this check the subscript below would quietly insert black for a table the case
        // does not give.
        ASSERT_TRUE(given.count(c.source));
        EXPECT_EQ(db.GetPalette(c.table).GetColour(tokens.Find(u"NODTA")), given[c.source]);
    }
}

// The built-in tokens: four depth colours blended in every table from the colours the text gives, and five
// colours by day, dusk and night, DAY_BRIGHT and DAY_BLACKBACK taking the day colour lightened.
TEST_F(PaletteDB, BuiltInTokensFollowTheirTable)
{
    struct SDepth
    {
        const char* token;
        const char* x;
        const char* y;
        int luminance;
    } depths[] = {{"DEPDW", "0.28", "0.31", 80},
                  {"DEPMD", "0.26", "0.29", 50},
                  {"DEPMS", "0.23", "0.25", 35},
                  {"DEPVS", "0.21", "0.22", 20}};
    std::string text;
    // The divisor darkens a table by whole-number division: the luminances 80, 50, 35 and 20
    // become 20, 12, 8 and 5 for DUSK and 4, 2, 1 and 1 for NIGHT. The other three tables are left
    // out, so the blends are also checked in derived ones.
    for (const auto& [table, dim] : {std::pair{"DAY", 1}, std::pair{"DUSK", 4}, std::pair{"NIGHT", 20}})
    {
        text += Table(table);
        for (const SDepth& d : depths)
            text += Colour(d.token, std::to_string(d.luminance / dim), d.x, d.y);
    }
    CPaletteDB db(m_tokens);
    db.Build(CPresLibBuffer(text), m_monitor);

    struct SBlend
    {
        const char16_t* token;
        const char16_t* a;
        const char16_t* b;
        double weightOfA;
    } blends[] = {{u"depvd", u"DEPMD", u"DEPDW", 0.33},
                  {u"depsd", u"DEPMD", u"DEPDW", 0.67},
                  {u"depss", u"DEPMS", u"DEPMD", 0.5},
                  {u"depus", u"DEPVS", u"DEPMS", 0.5}};
    for (const SBlend& blend : blends)
        for (int p = 0; p < CPaletteDB::ePaletteCount; ++p)
        {
            const SPaletteTable& palette = db.GetPalette(p);
            const COLORREF a = palette.GetColour(m_tokens.Find(blend.a));
            const COLORREF b = palette.GetColour(m_tokens.Find(blend.b));
            // Cuts off the fraction just as BlendColour does; rounding here would differ by one on
            // some channels.
            const auto mix = [&](BYTE x, BYTE y)
            { return BYTE(int(x * blend.weightOfA + y * (1 - blend.weightOfA))); };
            const COLORREF expected = RGB(mix(GetRValue(a), GetRValue(b)), mix(GetGValue(a), GetGValue(b)),
                                          mix(GetBValue(a), GetBValue(b)));
            EXPECT_EQ(palette.GetColour(m_tokens.Find(blend.token)), expected)
                << QString::fromUtf16(blend.token).toStdString() << " in " << p;
        }
    // The four text colours differ, so that a wrong pair or weight shows.
    const SPaletteTable& day = db.GetPalette(CPaletteDB::eDay);
    EXPECT_NE(day.GetColour(m_tokens.Find(u"depvd")), day.GetColour(m_tokens.Find(u"depsd")));
    EXPECT_NE(day.GetColour(m_tokens.Find(u"depss")), day.GetColour(m_tokens.Find(u"depus")));
    EXPECT_NE(day.GetColour(m_tokens.Find(u"DEPVS")), day.GetColour(m_tokens.Find(u"DEPMS")));

    struct SDayDuskNight
    {
        const char16_t* token;
        COLORREF day, dusk, night;
    } colours[] = {
        {u"esyld", RGB(0, 153, 51), RGB(0, 153, 51), RGB(0, 153, 51)},
        {u"catld", RGB(89, 167, 5), RGB(89, 167, 5), RGB(89, 167, 5)},
        {u"nunld", RGB(216, 239, 177), RGB(89, 122, 24), RGB(41, 57, 11)},
        {u"bryel", RGB(255, 255, 0), RGB(140, 140, 0), RGB(64, 64, 0)},
        {u"tidia", RGB(200, 0, 255), RGB(200, 0, 255), RGB(200, 0, 255)},
    };
    for (const SDayDuskNight& c : colours)
    {
        SCOPED_TRACE(QString::fromUtf16(c.token).toStdString());
        const int token = m_tokens.Find(c.token);
        EXPECT_EQ(db.GetPalette(CPaletteDB::eDay).GetColour(token), c.day);
        // Lighten gives the exact value expected here; whether its result is right is checked
        // against the file in the HLS test.
        EXPECT_EQ(db.GetPalette(CPaletteDB::eDayBright).GetColour(token), CPaletteDB::Lighten(c.day));
        EXPECT_EQ(db.GetPalette(CPaletteDB::eDayBlackBack).GetColour(token), CPaletteDB::Lighten(c.day));
        EXPECT_EQ(db.GetPalette(CPaletteDB::eDusk).GetColour(token), c.dusk);
        EXPECT_EQ(db.GetPalette(CPaletteDB::eNight).GetColour(token), c.night);
        EXPECT_EQ(db.GetPalette(CPaletteDB::eNightUnfiltered).GetColour(token), c.night);
    }
    // The first and last built-in numbers, which new tokens from 101 on must not run into.
    EXPECT_EQ(m_tokens.Find(u"depvd"), 90);
    EXPECT_EQ(m_tokens.Find(u"tidia"), 100);
}
} // namespace
