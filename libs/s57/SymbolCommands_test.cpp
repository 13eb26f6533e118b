/*
 * Checks the symbol language translator by comparing its whole output for short texts. Build runs
 * BuildCommands with a fixed colour table and turns a thrown CExceptionUser into strings, so rows
 * that succeed and rows that fail take the same path. CFakeLibrary answers the name lookups in
 * place of a real symbol table, and the two small parsers are tested directly. Expected commands
 * refer to points by index, so a change in point sharing alters both lists of a row.
 */
#include "s57/SymbolCommands.h"

#include "env/Exception.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
using namespace s57;
using SCommand = CSymbol::SCommand;
using SPoint = CSymbol::SPoint;

class CFakeLibrary : public CPointSymbolFinder
{
public:
    bool loaded = false;
    bool ArePointSymbolsLoaded() const override { return loaded; }
    // Gives the three outcomes a lookup can have: 12 for a known name, 258 as the substitute's
    // number for an unknown one, and -1 when not even a substitute exists.
    int FindPointSymbol(const QString& name) const override
    {
        return name == u"BOYCAN01" ? 12 : name == u"NOSUCH01" ? -1 : 258;
    }
};

// An empty error means success. After an error the three lists are still empty, since
// BuildCommands changes them only when the whole text translates.
struct SResult
{
    std::vector<SPoint> points;
    std::vector<SSymbolRef> symbols;
    std::vector<SCommand> commands;
    QString error;
    QString details;
};

SResult Build(const QString& text, const CPointSymbolFinder& library = CFakeLibrary())
{
    // A stands twice to show that its later number wins, C has the unknown number -1, and Z is
    // left out for the error case.
    const std::vector<SColourReference> colours{{u'A', 5}, {u'B', 7}, {u'C', -1}, {u'A', 6}};
    SResult r;
    try
    {
        BuildCommands(r.points, r.symbols, r.commands, colours, text, library);
    }
    catch (const env::CExceptionUser& e)
    {
        r.error = e.GetDescription();
        r.details = e.GetDetails();
    }
    return r;
}

// A colour value is 0x1000000 with the registry number in the low 16 bits: 6 gives 0x1000006, and
// the unknown -1 gives 0x100FFFF.
constexpr std::int32_t A = 0x1000006; // the later reference of a letter counts
constexpr std::int32_t B = 0x1000007;

// Packs one shape of a compound fill: the first point in the low half, and above it the point
// count or a circle's negated radius. Part(5, -2) is 0xFFFE0005; the unsigned casts keep a
// negative half from spreading into the other.
std::int32_t Part(int low, int high)
{
    return std::int32_t((std::uint32_t(std::uint16_t(high)) << 16) | std::uint16_t(low));
}

TEST(SymbolCommands, TranslatesTexts)
{
    const struct
    {
        const char* text;
        // The first value is the kind: 0 pen (colour, 30 times the SW width), 1 brush (colour,
        // transparency), 2 open run and 3 closed run (first point, count), 4 circle and 7 filled
        // circle (centre point, radius), 5 dot (point), 6 filled polygon (first point, count), 8
        // to 10 called symbol (symbol, point), 14 compound fill. A closed run omits the repeated
        // start: 0,0, 10,0, 10,10, 0,0 has count 3, while 0,0, 10,0, 0,0 stays an open run of 3.
        std::vector<SCommand> commands;
        std::vector<SPoint> points;
    } cases[] = {
        {"SPA;SW1;PU0,0;PD10,0;PD10,10;", {{0, A, 30, 0}, {2, 0, 3, 0}}, {{0, 0}, {10, 0}, {10, 10}}},
        {"SPA;SW1;PU0,0;PD10,0;SW2;PD10,10;",
         {{0, A, 30, 0}, {2, 0, 2, 0}, {0, A, 60, 0}, {2, 1, 2, 0}},
         {{0, 0}, {10, 0}, {10, 10}}},
        {"SPA;SW1;PU0,0;PD10,0,10,10,0,0;", {{0, A, 30, 0}, {3, 0, 3, 0}}, {{0, 0}, {10, 0}, {10, 10}}},
        {"SPA;SW1;PU0,0;PD10,0,0,0;", {{0, A, 30, 0}, {2, 0, 3, 0}}, {{0, 0}, {10, 0}, {0, 0}}},
        {"SPA;ST2;PU0,0;PM0;PD10,0,10,10,0,10,0,0;PM2;FP;",
         {{1, A, 2, 0}, {6, 0, 4, 0}},
         {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
        {"SPA;SW1;PU5,5;CI3;", {{0, A, 30, 0}, {4, 0, 3, 0}}, {{5, 5}}},
        {"SPA;SW1;PU5,5;PM0;CI3;PM2;", {}, {}},
        {"SPA;SW1;PU5,5;PM0;CI3;PM2;FP;", {{1, A, 0, 0}, {7, 0, 3, 0}}, {{5, 5}}},
        {"SPA;SW1;PU0,0;PD10,0", {{0, A, 30, 0}, {2, 0, 2, 0}}, {{0, 0}, {10, 0}}},
        {"SPA;ST0;FP;SPB;FP;", {{1, B, 0, 0}}, {}},
        {"SPA;ST0;FP;FP;", {{1, A, 0, 0}}, {}},
        {"SPC;SW1;PU1,1;PD;", {{0, 0x100FFFF, 30, 0}, {5, 0, 0, 0}}, {{1, 1}}},
        {"SPA;SW1;PU1,1;PD1,1;", {{0, A, 30, 0}, {5, 0, 0, 0}}, {{1, 1}}},
        {"PU0,0;PU5;PU7,7;", {}, {}},
        // Blank-led numbers and runs of ';' and '#' between commands.
        {"SPA;;#;SW 2;;PU 1, -2;;##;PD 3,4", {{0, A, 60, 0}, {2, 0, 2, 0}}, {{1, -2}, {3, 4}}},
        // A pen nothing draws with before the next pen is pruned.
        {"SPA;SW1;EP;SW2;PU0,0;PD1,0;", {{0, A, 60, 0}, {2, 0, 2, 0}}, {{0, 0}, {1, 0}}},
        // A brush followed only by pens and lines before the next brush is pruned ...
        {"SPA;SW1;PU0,0;FP;PD1,0;SPB;FP;", {{0, A, 30, 0}, {2, 0, 2, 0}, {1, B, 0, 0}}, {{0, 0}, {1, 0}}},
        // ... but not one that a fill uses.
        {"SPA;SW1;PU0,0;PM0;PD4,0,4,4,0,4,0,0;PM2;PD9,9;FP;SPB;FP;",
         {{0, A, 30, 0}, {2, 4, 2, 0}, {1, A, 0, 0}, {6, 0, 4, 0}, {1, B, 0, 0}, {6, 0, 4, 0}},
         {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}, {9, 9}}},
        // Two shapes filled as one; the edge runs outlined by EP.
        {"SPA;SW1;PU0,0;PM0;PD4,0,4,4,0,4,0,0;PM1;PU8,8;CI2;PM2;FP;EP;",
         {{1, A, 0, 0}, {14, Part(0, 5), Part(5, -2), 0}, {0, A, 30, 0}, {3, 0, 4, 0}, {4, 5, 2, 0}},
         {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}, {8, 8}}},
        // Called symbols at the current point: upright, tangential, perpendicular.
        {"PU1,2;SCBOYCAN01,0;SCBOYCAN01;1;PU3,4;SCLIGHTS11,2;",
         {{8, 0, 0, 0}, {9, 1, 0, 0}, {10, 2, 1, 0}},
         {{1, 2}, {3, 4}}},
    };
    for (const auto& c : cases)
    {
        const SResult r = Build(QString::fromLatin1(c.text));
        EXPECT_EQ(r.error, "") << c.text;
        EXPECT_EQ(r.commands, c.commands) << c.text;
        EXPECT_EQ(r.points, c.points) << c.text;
    }
}

TEST(SymbolCommands, SymbolReferencesByNameOrNumber)
{
    CFakeLibrary library;
    // Without a loaded library the name is kept and the number stays 0. The last call has no
    // semicolon, as the end of the text also closes a command.
    SResult r = Build("PU1,2;SCBOYCAN01,0;SCSOMETHING,1", library);
    ASSERT_EQ(r.symbols.size(), 2u);
    EXPECT_EQ(r.symbols[0].name, "BOYCAN01");
    EXPECT_EQ(r.symbols[0].number, 0);
    library.loaded = true;
    r = Build("PU1,2;SCBOYCAN01,0;SCSOMETHING,1", library);
    ASSERT_EQ(r.symbols.size(), 2u);
    EXPECT_EQ(r.symbols[0].number, 12);
    EXPECT_EQ(r.symbols[1].number, 258);
    EXPECT_EQ(Build("PU1,2;SCNOSUCH01,0", library).error, "Error");
}

TEST(SymbolCommands, ErrorsNameTheirCommand)
{
    const struct
    {
        const char* text;
        const char* error;
        // A missing prerequisite is reported under the command that should have supplied it: FP
        // without a colour names SP. A line lacking both width and colour names SW, because the
        // width is checked first. Errors in symbol calls and missing semicolons carry no details.
        const char* details;
    } cases[] = {
        {"XY1;", "Invalid command", "XY1;"},
        {"SPA;Q", "Invalid command", "Q"},
        {"spA;", "Invalid command", "spA;"},
        {"SPA;AA1,2;", "Arc command not implemented", "AA"},
        {"SP", "No colour found in colour command", "SP"},
        {"SPZ;", "Invalid value in colour command", "SP"},
        {"ST4;", "Invalid value in transparency command", "ST"},
        {"ST-1;", "Invalid value in transparency command", "ST"},
        {"STx;", "Invalid value in transparency command", "ST"},
        {"SW1001;", "Invalid value in line width command", "SW"},
        {"SW99999999999999999999;", "Invalid value in line width command", "SW"},
        {"PU5;", "Invalid x,y position in command", "PU"},
        {"PU1,x;", "Invalid x,y position in command", "PU"},
        {"PU1,2,;", "Invalid x,y position in command", "PU"},
        {"PU2147483648,0;", "Invalid x,y position in command", "PU"},
        {"PU0,0;PD5;", "Invalid x,y position in command", "PD"},
        {"SPA;SW1;PD1,1;", "Invalid x,y position in command", "PD"},
        {"SPA;SW1;PD;", "Invalid x,y position in command", "PD"},
        {"SPA;SW1;CI1;", "Invalid x,y position in command", "CI"},
        {"PU0,0;PM0;PD;", "Point command not supported when filling buffer", "PD"},
        {"PU0,0;PM0;PD0,0;", "Dot command not supported when filling buffer", "PD"},
        {"PU0,0;CI-1;", "No radius in circle command", "CI"},
        {"PU0,0;CI;", "No radius in circle command", "CI"},
        {"PM;", "No value for buffer command", "PM"},
        {"PM0;", "No start x,y position for buffer", "PM"},
        {"PM1;", "PM1 without a preceeding PM0", "PM"},
        {"PM2;", "PM2 without a preceeding PM0", "PM"},
        {"PU0,0;PM3;", "Invalid value for buffer command", "PM"},
        {"FP;", "Attempted to use a brush without a preceeding pen command", "SP"},
        {"SPA;PU0,0;PM0;CI1;PU1,1;CI1;PU2,2;CI1;PU3,3;CI1;PM2;FP;", "Too many polygons and circles", "FP"},
        {"SPA;PU0,0;PM0;CI0;PU1,1;CI1;PM2;FP;", "Invalid radius for circle", "FP"},
        {"PU0,0;PD1,1;", "Attempted to use a pen without a preceeding line width command", "SW"},
        {"SW1;PU0,0;PD1,1;", "Attempted to use a pen without a preceeding pen command", "SP"},
        {"SW1;EP;", "Attempted to use a pen without a preceeding pen command", "SP"},
        {"PU0,0;SCABCDEFGHIJKLMNOPQRSTUVWXYZ0123456,0;", "Error", ""},
        {"PU0,0;SCBOYCAN01", "Error", ""},
        {"PU0,0;SCBOYCAN01,", "Error", ""},
        {"PU0,0;SCBOYCAN01,3;", "Error", ""},
        {"SCBOYCAN01,0;", "Insufficient points for an upright symbol", ""},
        {"SCBOYCAN01,1;", "Insufficient points for a tangential symbol", ""},
        {"SCBOYCAN01,2;", "Insufficient points for a perpendicular symbol", ""},
        {"SPA SW1;", "Missing semicolon", ""},
        {"PU0,0 ;", "Missing semicolon", ""},
        {"SPA;SW1;PU0,0;PM0;PD10,0,10,10,0,0;", "PM0 and PM2 not balanced", ""},
    };
    for (const auto& c : cases)
    {
        const SResult r = Build(QString::fromLatin1(c.text));
        EXPECT_EQ(r.error, c.error) << c.text;
        EXPECT_EQ(r.details, c.details) << c.text;
    }
}

TEST(SymbolCommands, CompoundFillLimits)
{
    // A polygon of 32768 points cannot be packed; one of 32767 can.
    auto polygon = [](int count)
    {
        QString text = "SPA;PU0,0;PM0;PD";
        // The start, the count - 2 points of this loop and the closing 0,0 make exactly count
        // points.
        for (int i = 1; i < count - 1; ++i)
            text += QString::number(i) + ",0,";
        // The circle is needed to get a compound fill, which packs each count into 16 signed bits,
        // negative values being circles. A single polygon would use kind 6, with a whole integer
        // for its count.
        text += "0,0;PM1;PU1,1;CI1;PM2;FP;";
        return text;
    };
    EXPECT_EQ(Build(polygon(32767)).error, "");
    const SResult r = Build(polygon(32768));
    EXPECT_EQ(r.error, "Invalid number of points for polygon");
    EXPECT_EQ(r.details, "FP");
}

TEST(SymbolCommands, ShortValuesAndSymbolNames)
{
    const struct
    {
        std::string text;
        bool ok;
        int value;
        qsizetype cursor;
    } cases[] = {
        {"12;", true, 12, 2},         {" -7,", true, -7, 3},    {"32767", true, 32767, 5},
        {"-32768;", true, -32768, 6}, {"32768;", false, -1, 5}, {"1x;", false, 99, 0},
        {";", false, 99, 0},          {"", false, 99, 0},       {std::string(100000, '9'), false, -1, 100000},
    };
    for (const auto& c : cases)
    {
        // The start value 99 shows whether the parser wrote at all: it survives input without
        // digits or with a wrong follower, and becomes -1 when the number is out of range, even
        // with 100000 digits.
        int value = 99;
        qsizetype cursor = 0;
        const QString text = QString::fromStdString(c.text);
        EXPECT_EQ(ParseShortValue(value, text, cursor), c.ok) << text.left(10).toStdString();
        EXPECT_EQ(value, c.value) << text.left(10).toStdString();
        EXPECT_EQ(cursor, c.cursor) << text.left(10).toStdString();
    }

    QString name;
    qsizetype cursor = 0;
    // BOYCAN01 has 8 characters and the cursor ends at 9, past the semicolon; the 31 characters
    // below have no separator, so there it ends at 31.
    ASSERT_TRUE(ParseSymbolName(name, "BOYCAN01;0", cursor));
    EXPECT_EQ(name, "BOYCAN01");
    EXPECT_EQ(cursor, 9);
    cursor = 0;
    ASSERT_TRUE(ParseSymbolName(name, QString(31, u'X'), cursor));
    EXPECT_EQ(cursor, 31);
    cursor = 0;
    EXPECT_FALSE(ParseSymbolName(name, QString(32, u'X') + u';', cursor));
}

// After sharing and compaction every command still draws the coordinates the text gave it.
TEST(SymbolCommands, SharedRunsKeepEveryCommandsCoordinates)
{
    // The second path equals the first and shares points 0 to 2, the circle at 60,60 takes point 4
    // from the line before, and the last line is the front part of the first run. Nothing is drawn
    // at 70,70, so it leaves no point. The symbol is called at 10,0, hence point 1.
    const SResult r = Build("SPA;SW1;PU0,0;PD10,0,10,10;PU50,50;PD60,60;PU0,0;SW2;PD10,0,10,10;PU60,60;CI5;"
                            "PU70,70;PU0,0;PD10,0;SCBOYCAN01,0;");
    ASSERT_EQ(r.error, "");
    const std::vector<SCommand> expected{{0, A, 30, 0}, {2, 0, 3, 0}, {2, 3, 2, 0}, {0, A, 60, 0},
                                         {2, 0, 3, 0},  {4, 4, 5, 0}, {2, 0, 2, 0}, {8, 0, 1, 0}};
    EXPECT_EQ(r.commands, expected);
    EXPECT_EQ(r.points, (std::vector<SPoint>{{0, 0}, {10, 0}, {10, 10}, {50, 50}, {60, 60}}));
}
} // namespace
