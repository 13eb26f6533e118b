/*
 * Pins the exact RTF text written by runs, paragraphs, tables and whole documents. Each test
 * builds objects in memory, passes a Document to Write so that style names can be resolved, and
 * compares the complete string, so one moved space or control word fails it. A Document made with
 * both flags true starts with the Arial font and 17 colours; with both false its font and colour
 * tables start empty.
 */
#include "rtf/Document.h"

#include "pvc/TimeZone.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace
{
// Stops after the font table with the document's outer group still open, so each expectation has
// to add the last closing brace itself.
const std::string kHeader =
    "{\\rtf1\\ansi\\ansicpg1252\\deflang2057{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}";
// The empty entry before the first semicolon is colour 0, so \cf2 is blue (0, 0, 255) and \cf6 is
// red (255, 0, 0).
const std::string kColours =
    "{\\colortbl;\\red0\\green0\\blue0;\\red0\\green0\\blue255;\\red0\\green255\\blue255;"
    "\\red0\\green255\\blue0;\\red255\\green0\\blue255;\\red255\\green0\\blue0;"
    "\\red255\\green255\\blue0;\\red255\\green255\\blue255;\\red0\\green0\\blue128;"
    "\\red0\\green128\\blue128;\\red0\\green128\\blue0;\\red128\\green0\\blue128;"
    "\\red128\\green0\\blue0;\\red128\\green128\\blue0;\\red128\\green128\\blue128;"
    "\\red192\\green192\\blue192;\\red53\\green162\\blue255;}";

rtf::Text Raw(const char* text)
{
    return rtf::Text(text, "");
}

struct SRunCase
{
    const char* name;
    rtf::Text run;
    const char* expected;
};

// Edits its own copy of the run and returns it, so a case can be built inside the array
// initialiser. The lambdas must not capture, or they would not convert to the function pointer.
rtf::Text With(rtf::Text run, void (*edit)(rtf::Text&))
{
    edit(run);
    return run;
}

TEST(RtfText, RunsWriteTheirFormattingBeforeTheText)
{
    const rtf::Document doc(true, true);
    const SRunCase cases[] = {
        {"bold colour", With(Raw("Hello"), [](rtf::Text& t) { t.bold = true, t.colour = 6; }),
         "{\\b \\cf6 Hello\\pard}"},
        {"empty", With(Raw(""), [](rtf::Text& t) { t.bold = true; }), ""},
        {"every switch",
         With(Raw("x"), [](rtf::Text& t)
              { t.bold = t.italic = t.underline = t.strike = true, t.font = 0, t.size = 20, t.colour = 0; }),
         "{\\b \\i \\ul \\strike \\f0 \\fs20 \\cf0 x\\pard}"},
        {"unknown style", rtf::Text("x", "Nope"), "{x\\pard}"},
        {"hyperlink", With(Raw("site"), [](rtf::Text& t) { t.hyperlink = "\"http://a.b/\"", t.bold = true; }),
         "{\\field{\\fldinst {HYPERLINK \"http://a.b/\" }}{\\fldrslt {\\cf2\\ul\\ site}}}"},
        {"wide", rtf::Text(u"5 \u00B0C"_s), "{5 \\u176 \\'3FC\\pard}"},
    };
    for (const SRunCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.run.Write(doc), c.expected);
    }
}

TEST(RtfText, WideTextEscapesRtfCharactersAndEveryUnitAbove127)
{
    struct SCase
    {
        std::u16string text;
        std::string expected;
    };
    const SCase cases[] = {
        {u"plain", "plain"},
        {u"a\\b{c}", "a\\\\b\\{c\\}"},
        {u"\u00FF\uFFFF", "\\u255 \\'3F\\u65535 \\'3F"},
        {u"\U0001F30A", "\\u55356 \\'3F\\u57098 \\'3F"}, // a surrogate pair: two escapes
        {u"\u044F\u043D\u0432", "\\u1103 \\'3F\\u1085 \\'3F\\u1074 \\'3F"},
        {std::u16string(1, u'\x7F'), "\x7F"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(rtf::EncodeWide(c.text), c.expected);
    }
}

TEST(RtfParagraph, AlignmentBordersRunsAndSpaceBefore)
{
    rtf::Document doc(true, true);
    doc.paraStyles["Body"] = rtf::ParaStyle{3, "Body", "\\fs18"};
    rtf::Paragraph p(Raw("A"), 240);
    p.alignment = rtf::Paragraph::right;
    p.borders = rtf::Paragraph::borderLeft | rtf::Paragraph::borderBottom;
    p.styleName = "Body";
    p.runs.push_back(Raw("B"));
    // The style's number and definition come first, then alignment, borders and runs. The space
    // before, 240, follows the runs and stands just ahead of \par.
    EXPECT_EQ(p.Write(doc),
              "{\\s3\\fs18 \\qr \\brdrl\\brdrth \\brdrb\\brdrth {A\\pard}{B\\pard}\\sb240\\par}");

    // A raw paragraph writes its rawText alone in the braces: the run is ignored and no \par is
    // added.
    rtf::Paragraph raw(0);
    raw.raw = true;
    raw.rawText = "\\page";
    raw.runs.push_back(Raw("ignored"));
    EXPECT_EQ(raw.Write(doc), "{\\page}");

    // Indexed by the alignment value. 0 and 5 lie outside the four known alignments and write no
    // word.
    const char* words[] = {"", "\\qc ", "\\qj ", "\\qr ", "\\ql ", ""};
    for (int a = 0; a <= 5; ++a)
    {
        rtf::Paragraph q(0);
        q.alignment = a;
        EXPECT_EQ(q.Write(doc), "{" + std::string(words[a]) + "\\par}") << a;
    }
}

TEST(RtfTable, RowDefinitionsCellsAndEnd)
{
    const rtf::Document doc(true, true);
    rtf::Table table(1, 2);
    // RTF gives right edges, not widths, so 2000 and 1000 come out as \cellx2000 and \cellx3000.
    table.SetColumnWidth(0, 2000);
    table.SetColumnWidth(1, 1000);
    table.SetCellPadding(72);
    table.SetBorderWidth(5);
    table.rows[0][1].runs.push_back(Raw("x"));
    table.rows[0][1].alignment = rtf::Paragraph::centred;
    const std::string cell = "\\clbrdrt\\brdrs\\brdrw5\\clbrdrl\\brdrs\\brdrw5\\clbrdrb\\brdrs\\brdrw5"
                             "\\clbrdrr\\brdrs\\brdrw5\\clpadl72\\clpadfl3\\clpadt72\\clpadft3\\clpadb72"
                             "\\clpadfb3\\clpadr72\\clpadfr3";
    // All cell definitions of a row precede its contents, and each content group ends with \cell
    // where a free paragraph has \par.
    EXPECT_EQ(table.Write(doc), "\\trowd\\trgaph72" + cell + "\\cellx2000" + cell + "\\cellx3000 " +
                                    "\\pard\\intbl{\\cell }\\pard\\intbl{\\qc {x\\pard}\\cell }\\row\\pard ");
}

TEST(RtfTable, HeaderRowRepeatsAndEveryRowUsesTheFirstRowsCellCount)
{
    const rtf::Document doc(false, false);
    rtf::Table table(2, 1);
    // The default widths share 4989 between the columns: one column gets it all, three get 1663
    // each.
    EXPECT_EQ(table.columnWidths, std::vector<int>{4989});
    table.SetRepeatHeader(true);
    table.rows[1].emplace_back(0); // a second row with an extra cell
    table.rows[1][0].spaceBefore = 60;
    const std::string def = "\\clbrdrt\\brdrs\\brdrw0\\clbrdrl\\brdrs\\brdrw0\\clbrdrb\\brdrs\\brdrw0"
                            "\\clbrdrr\\brdrs\\brdrw0\\clpadl0\\clpadfl3\\clpadt0\\clpadft3\\clpadb0"
                            "\\clpadfb3\\clpadr0\\clpadfr3\\cellx4989 ";
    // The header words stand on the first row alone. The second row defines one cell, as the first
    // does, yet writes the contents of both its own.
    EXPECT_EQ(table.Write(doc), "\\trowd\\trgaph0\\trhdr\\trkeep\\trkeepfollow" + def +
                                    "\\pard\\intbl{\\cell }\\row" + "\\trowd\\trgaph0" + def +
                                    "\\pard\\intbl{\\sb60\\cell }\\pard\\intbl{\\cell }\\row" + "\\pard ");
    EXPECT_EQ(rtf::Table(0, 3).Write(doc), "\\pard ");
    EXPECT_EQ(rtf::Table(1, 3).columnWidths, (std::vector<int>{1663, 1663, 1663}));
}

TEST(RtfDocument, CharacterStylesAreNumberedFrom500AndRenumberedWhenReplaced)
{
    rtf::Document doc(true, true);
    doc.AddCharStyle({"Heading", true, false, 2}).AddCharStyle({"Note", false, true, -1});
    EXPECT_EQ(doc.FindCharStyle("Heading")->number, 500);
    EXPECT_EQ(doc.FindCharStyle("Note")->number, 501);
    // Replacing a style takes the next free number, 502, and does not reuse 500.
    doc.AddCharStyle({"Heading", true, true, 6});
    EXPECT_EQ(doc.FindCharStyle("Heading")->number, 502);
    EXPECT_EQ(doc.FindCharStyle("Missing"), nullptr);

    EXPECT_EQ(doc.FindCharStyle("Heading")->WriteDefinition(), "{\\*\\cs502\\b\\ul\\cf6 Heading;}");
    // A style that was never added to a document has no number and so no definition.
    EXPECT_EQ(rtf::CharStyle("Loose", true, false, -1).WriteDefinition(), "");
    rtf::Text styled("Hi", "Note");
    styled.bold = true;
    EXPECT_EQ(styled.Write(doc), "{\\cs501\\ul \\b Hi\\pard}");

    doc.paraStyles["Body"] = rtf::ParaStyle{7, "Body", "fs18"};
    EXPECT_EQ(doc.Write(), kHeader + kColours +
                               "{\\stylesheet {\\s7 fs18 Body;}{\\*\\cs502\\b\\ul\\cf6 Heading;}"
                               "{\\*\\cs501\\ul Note;}}}");
}

TEST(RtfDocument, HeaderTablesInfoAndItemsInOrder)
{
    rtf::Document doc(true, true);
    EXPECT_EQ(doc.Write(), kHeader + kColours + "}");

    doc.defaultFont = 0;
    doc.fonts["Times"] = rtf::Font{2, "Times", rtf::Font::roman};
    doc.fonts["Helv"] = rtf::Font{1, "Helv", rtf::Font::swiss};
    doc.title = "T";
    doc.summary = "S";
    doc.version = 3;
    doc.AddParagraph(rtf::Paragraph(Raw("one"), 0));
    // A table without rows still writes its closing \pard, which shows that items keep the order
    // in which they were added.
    doc.AddTable(rtf::Table(0, 1));
    doc.AddParagraph(rtf::Paragraph(Raw("two"), 0));
    EXPECT_EQ(doc.Write(),
              "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang2057{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}"
              "{\\f1\\fswiss\\fcharset0 Helv;}{\\f2\\froman\\fcharset0 Times;}}" +
                  kColours +
                  "{\\title T}{\\summary S}{\\version3}{{one\\pard}\\par}\\pard {{two\\pard}\\par}}");

    rtf::Document sparse(false, false);
    // A colour's number is its position in the table, so entries 0 to 2 are written empty to bring
    // this one to 3.
    sparse.colours[3] = rtf::Colour{3, "Mine", 1, 2, 3};
    EXPECT_EQ(sparse.Write(),
              "{\\rtf1\\ansi\\ansicpg1252\\deflang2057{\\fonttbl}{\\colortbl;;;\\red1\\green2\\blue3;}}");
}

TEST(RtfDocument, CreationTimeInTheComputersZone)
{
    rtf::Document doc(false, false);
    const pvc::CTimeZone zone;
    doc.creationTime =
        pvc::CDateTime::FromLocalDateTime(2026, 3, 9, 7, 5, 0, 0, zone, pvc::CDateTime::AutomaticDst);
    // The wall clock time comes back as it was given, without zero padding and without seconds.
    EXPECT_EQ(doc.Write(), "{\\rtf1\\ansi\\ansicpg1252\\deflang2057{\\fonttbl}{\\colortbl}{"
                           "\\creatim\\yr2026\\mo3\\dy9\\hr7\\min5}}");
}
} // namespace
