/*
 * Builds small module texts field by field and runs them through the point, line and pattern
 * importers, then compares the resulting symbols with values worked out by hand. Field writes one
 * line and PointModule strings lines into a module, so a test changes the text only where it wants
 * a variation. The cases cover the shift to the pivot, skipped raster modules, modules with a
 * missing part, and a bad drawing command. One damaged module costs only itself, while a bad
 * command ends the whole import with an exception.
 */
#include "s57/PresLibFile_Symbols.h"

#include "env/Exception.h"
#include "pmx/ProgressMonitor.h"
#include "s57/ColourTokens.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using namespace s57;

// Answers as an empty symbol table would: not loaded, and -1 for every name. That is enough here
// because no vector text in these tests calls a point symbol.
class CNoSymbols : public CPointSymbolFinder
{
public:
    bool ArePointSymbolsLoaded() const override { return false; }
    int FindPointSymbol(const QString&) const override { return -1; }
};

// The length is right-aligned in five characters and counts the data alone, not the nine header
// bytes or the line end: Field("SYMB", "    1") gives "SYMB    5    1" and an LF. Six bytes hold
// five digits and the terminator, so data must stay below 100000 bytes.
std::string Field(const std::string& tag, const std::string& data)
{
    char length[6];
    std::snprintf(length, sizeof length, "%5zu", data.size());
    return tag + length + data + "\n";
}

// US closes the texts and vector fields here, FT the definition, colour and bitmap fields. Both
// are part of the data and so are counted in the field's length.
const std::string US = "\x1F";
const std::string FT = "\x1E";

std::string PointModule(const std::string& name, const std::string& type = "V", bool close = true)
{
    // Pivot (500, 600), box left 400, top 450, width 200, height 300.
    std::string text = Field("0001", "    1") + Field("SYMB", "    1") +
                       Field("SYMD", name + type +
                                         "00500"
                                         "00600"
                                         "00200"
                                         "00300"
                                         "00400"
                                         "00450" +
                                         FT) +
                       Field("SXPO", "a test symbol" + US) + Field("SCRF", "ACHBLKBNOSUCH" + FT);
    // The drawing is split over two SVCT fields on purpose, so that the import has to join them.
    if (type == "V")
        text += Field("SVCT", "SPA;SW1;PU500,600;" + US) + Field("SVCT", "PD600,600;" + US);
    else
        text += Field("SBTM", "@@A@" + FT) + Field("SBTM", "@AA@" + FT);
    if (close)
        text += Field("****", "");
    return text;
}

TEST(PresLibSymbols, PointSymbolsAreMovedToTheirPivot)
{
    const std::string text =
        PointModule("TESTSY01") + PointModule("RASTER01", "R") + PointModule("TESTSY02", "V", false);
    pmx::CProgressMonitor monitor;
    const auto symbols = ImportPointSymbols(CPresLibBuffer(text), monitor, CNoSymbols());
    ASSERT_EQ(symbols.size(), 2u); // the raster module is skipped; the last lacks "****" at the end
    const CSymbol& s = symbols[0];
    EXPECT_EQ(s.GetKind(), "SymbolVector");
    EXPECT_EQ(s.GetName(), "TESTSY01");
    // The box is the definition's, less the pivot: left 400 - 500 = -100, top 450 - 600 = -150,
    // then 200 wide and 300 high to (100, 150).
    EXPECT_EQ(s.GetBox(), (CSymbol::SBox{-100, -150, 100, 150}));
    EXPECT_EQ(s.GetDescription(), "a test symbol");
    // The two fields are joined without their US, and the text keeps the file's coordinates; only
    // the points are moved.
    EXPECT_EQ(s.GetVectorText(), "SPA;SW1;PU500,600;PD600,600;");
    // PU500,600 is the pivot itself and becomes (0, 0); PD600,600 becomes (100, 0).
    EXPECT_EQ(s.GetPoints(), (std::vector<CSymbol::SPoint>{{0, 0}, {100, 0}}));
    ASSERT_EQ(s.GetCommands().size(), 2u);
    // SPA picks the letter A, which SCRF ties to CHBLK. The command keeps the low 16 bits of that
    // colour's number next to the palette flag.
    EXPECT_EQ(s.GetCommands()[0].a, CSymbol::kPaletteColour | (GetColourNumber(u"CHBLK") & 0xFFFF));
    EXPECT_EQ(symbols[1].GetName(), "TESTSY02");
    // Progress ends at the byte length of the text, so the skipped raster module is counted too.
    EXPECT_EQ(monitor.GetPosition(), int(text.size()));
}

TEST(PresLibSymbols, ModulesOutOfOrderAreDropped)
{
    // The first lacks its "****": the next module's record identifier ends it, and the next module is read.
    // The third lacks SXPO.
    std::string text =
        PointModule("FIRST001", "V", false) + PointModule("SECOND01") + PointModule("THIRD001");
    const std::string third = Field("SXPO", "a test symbol" + US);
    // The SXPO line is the same in each module, so rfind reaches the third one only while it is
    // still the last. FOURTH01 must therefore be appended after this step.
    text.replace(text.rfind(third), third.size(), "");
    text += PointModule("FOURTH01");
    pmx::CProgressMonitor monitor;
    const auto symbols = ImportPointSymbols(CPresLibBuffer(text), monitor, CNoSymbols());
    ASSERT_EQ(symbols.size(), 2u);
    EXPECT_EQ(symbols[0].GetName(), "SECOND01");
    EXPECT_EQ(symbols[1].GetName(), "FOURTH01");
}

TEST(PresLibSymbols, LineStylesAndPatterns)
{
    const std::string lines =
        Field("LNST", "    1") + Field("LIND", "CHCRID01000100002000300004000010000200" + FT) +
        Field("LXPO", "line" + US) + Field("LCRF", "ACHBLK" + FT) +
        Field("LVCT", "SPA;SW1;PU10,20;PD40,20;" + US) + Field("****", "") + Field("LNST", "    2") +
        // Pivot column 1250, row 830; box 300 by 400 from column 1100, row 700.
        Field("LIND", "LOWACC01012500083000300004000110000700" + FT) + Field("LXPO", "line" + US) +
        Field("LCRF", "ACHBLK" + FT) + Field("LVCT", "SPA;SW1;PU1250,830;PD1550,830;" + US) +
        Field("****", "");
    pmx::CProgressMonitor monitor;
    const auto styles = ImportLineSymbols(CPresLibBuffer(lines), monitor, CNoSymbols());
    ASSERT_EQ(styles.size(), 2u);
    EXPECT_FALSE(styles[0].GetJoinLines());
    EXPECT_TRUE(styles[1].GetJoinLines());
    EXPECT_EQ(styles[0].GetKind(), "LineVector");
    EXPECT_EQ(styles[1].GetPoints(), (std::vector<CSymbol::SPoint>{{0, 0}, {300, 0}}));
    // Left 1100 - 1250 = -150 and top 700 - 830 = -130, with 300 by 400 added for the far corner.
    // The line runs to x = 300, past the box, because the box comes from LIND and is not widened
    // by the drawing.
    EXPECT_EQ(styles[1].GetBox(), (CSymbol::SBox{-150, -130, 150, 270}));

    const std::string patterns =
        Field("PATT", "    1") +
        // Pivot column 1250, row 830; box 200 by 100 from column 1150, row 780.
        Field("PATD", "DIAMOND1VSTGCON0030000600012500083000200001000115000780" + FT) +
        Field("PXPO", "pattern" + US) + Field("PCRF", "ACHBLK" + FT) +
        Field("PVCT", "SPA;SW1;PU1250,830;PD1450,930;" + US) + Field("****", "");
    const auto areas = ImportAreaSymbols(CPresLibBuffer(patterns), monitor, CNoSymbols());
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_TRUE(areas[0].IsStaggered());
    EXPECT_EQ(areas[0].GetKind(), "PatternVector");
    EXPECT_EQ(areas[0].GetPoints(), (std::vector<CSymbol::SPoint>{{0, 0}, {200, 100}}));
    // 1150 - 1250 = -100 and 780 - 830 = -50, then 200 by 100 gives (100, 50). STG in the
    // definition is what makes the pattern staggered.
    EXPECT_EQ(areas[0].GetBox(), (CSymbol::SBox{-100, -50, 100, 50}));
}

TEST(PresLibSymbols, AVectorErrorEndsTheImport)
{
    std::string text = PointModule("TESTSY01");
    // The replacement is also ten characters long, so the field's length still holds. The line
    // parser passes the record and the failure comes from the command itself.
    text.replace(text.find("PD600,600;"), 10, "XX600,600;");
    pmx::CProgressMonitor monitor;
    try
    {
        ImportPointSymbols(CPresLibBuffer(text), monitor, CNoSymbols());
        FAIL() << "a bad command was accepted";
    }
    catch (const env::CExceptionUser& e)
    {
        EXPECT_EQ(e.GetDescription(), "Invalid command");
    }
}
} // namespace
