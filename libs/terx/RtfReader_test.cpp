/*
 * Reads RTF from several sources and compares the resulting QTextDocument with known text and
 * formats: output of rtf::Document, short handwritten strings, generated oversized tables, and
 * stored samples that other readers have converted. The random round trips collect the expected
 * lines while they build the model, then compare non-empty lines, so blank paragraphs and empty
 * cells drop out on both sides. Bad input is judged by the ok flag, the error string and the text
 * kept together. The fixture provides the GUI application that the documents need.
 */
#include "terx/RtfReader.h"

#include "rtf/Document.h"
#include "testing/TestData.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <gtest/gtest.h>

#include <random>

using namespace Qt::StringLiterals;

namespace
{
// Fonts and layout need the GUI application (offscreen under CTest).
class RtfReader : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Qt allows one application object per process, so one that already exists is reused.
        if (QCoreApplication::instance() == nullptr)
        {
            // QGuiApplication keeps using argc and argv after construction, so these are static:
            // locals would dangle once this function returns while the application lives on.
            static int argc = 1;
            static char name[] = "terx_tests";
            static char* argv[] = {name, nullptr};
            new QGuiApplication(argc, argv); // lives to the end of the process
        }
    }
};

// The non-empty lines of the document's plain text (paragraphs and table cells).
QStringList Lines(const QTextDocument& doc)
{
    QStringList lines = doc.toPlainText().split(u'\n');
    // The marks around a table also become line breaks in toPlainText, so an empty line does not
    // prove an empty paragraph.
    lines.removeAll(QString());
    return lines;
}

QString RandomText(std::mt19937& random)
{
    // Mixes RTF's own special characters (backslash and braces), the space that can also end a
    // control word, and letters inside and outside code page 1252. There is no line break here,
    // because Lines would split a paragraph at it.
    static const QString pool = u"abcXYZ 019;'\",.\\{}\u00B0\u00E9\u00FC\u044F\u03A9\u6D77\u00A3"_s;
    std::uniform_int_distribution<int> length(0, 12);
    // The bounds are inclusive: with 25 characters in the pool, picks 0 to 24 take one of them and
    // 25 and 26 both give the surrogate pair.
    std::uniform_int_distribution<int> pick(0, int(pool.size()) + 1);
    QString text;
    for (int n = length(random); n > 0; --n)
    {
        const int i = pick(random);
        if (i < pool.size())
            text += pool[i];
        else
            text += u"\U0001F30A"_s; // a surrogate pair
    }
    return text;
}

// Appends the run's text to plain, so a caller that adds several runs to one paragraph gets that
// paragraph's whole expected line. The formatting is random but must leave the text unchanged.
rtf::Text RandomRun(std::mt19937& random, QString& plain)
{
    const QString text = RandomText(random);
    plain += text;
    rtf::Text run(text);
    std::uniform_int_distribution<int> bit(0, 1);
    run.bold = bit(random);
    run.italic = bit(random);
    run.colour = bit(random) ? std::uniform_int_distribution<int>(1, 17)(random) : -1;
    // Sizes are in half-points, so 20 is 10 pt.
    run.size = bit(random) ? 20 : 0;
    // One run in four on average is a link; its address must not show up in the plain text.
    if (bit(random) && bit(random))
        run.hyperlink = "\"https://example.org/a\"";
    return run;
}

TEST_F(RtfReader, WrittenDocumentsReadBackToTheModelsText)
{
    // The fixed seed makes a failure repeatable with the same standard library, and the traced
    // round number tells which document failed.
    std::mt19937 random(20261216);
    for (int round = 0; round < 200; ++round)
    {
        SCOPED_TRACE(round);
        rtf::Document doc(true, true);
        doc.AddCharStyle({"Heading", true, false, 2});
        QStringList expected;
        // Zero items is a valid draw, so a document without content is read back too.
        for (int item = std::uniform_int_distribution<int>(0, 6)(random); item > 0; --item)
        {
            if (std::uniform_int_distribution<int>(0, 3)(random) == 0)
            {
                rtf::Table table(std::uniform_int_distribution<int>(1, 4)(random),
                                 std::uniform_int_distribution<int>(1, 4)(random));
                table.SetCellPadding(72);
                table.SetBorderWidth(5);
                for (auto& row : table.rows)
                    for (auto& cell : row)
                    {
                        QString plain;
                        cell.runs.push_back(RandomRun(random, plain));
                        cell.alignment = rtf::Paragraph::right;
                        // Each cell gives one line, row by row, which is the order in which
                        // toPlainText lists a table.
                        expected << plain;
                    }
                doc.AddTable(table);
            }
            else
            {
                QString plain;
                rtf::Paragraph paragraph(RandomRun(random, plain), 120);
                const QString styled = RandomText(random);
                // The second run uses a named character style. Both runs share one paragraph, so
                // they must come back joined as one line.
                paragraph.runs.push_back(rtf::Text(styled, "Heading"));
                plain += styled;
                doc.AddParagraph(paragraph);
                expected << plain;
            }
        }
        // Random texts can have length 0. Lines drops the empty lines of the reading, so the
        // expectation has to drop them as well.
        expected.removeAll(QString());

        QTextDocument read;
        const auto result = terx::CRtfReader::Read(doc.Write(), read);
        EXPECT_TRUE(result.ok) << result.error.toStdString();
        EXPECT_EQ(Lines(read), expected);
    }
}
} // namespace

namespace
{
// Returns the format of the first character of the first match, so the text searched for must not
// occur earlier in the document.
QTextCharFormat FormatAt(QTextDocument& doc, const QString& text)
{
    QTextCursor found = doc.find(text);
    EXPECT_FALSE(found.isNull()) << text.toStdString();
    QTextCursor at(&doc);
    // A cursor reports the format of the character before it. In "BoldOther", "Other" starts at 4:
    // position 5 reads the "O", while position 4 would read the bold "d".
    at.setPosition(found.selectionStart() + 1);
    return at.charFormat();
}

TEST_F(RtfReader, RunsKeepTheirFormattingColoursStylesAndLinks)
{
    rtf::Document doc(true, true);
    doc.AddCharStyle({"Heading", true, true, 6});
    rtf::Paragraph p(0);
    p.alignment = rtf::Paragraph::centred;
    rtf::Text bold(u"Bold"_s);
    bold.bold = true;
    bold.colour = 2;
    bold.size = 28;
    rtf::Text other(u"Other"_s);
    other.italic = other.strike = true;
    other.font = 0;
    rtf::Text link(u"Site"_s);
    link.hyperlink = "\"https://example.org/x\"";
    // The order matters: each run follows one with different formatting, so a property that leaks
    // past its group shows up in the next check, as a link running on into "Plain" would.
    p.runs = {bold, other, rtf::Text(u"Styled"_s, "Heading"), link, rtf::Text(u"Plain"_s)};
    doc.AddParagraph(p);

    QTextDocument read;
    ASSERT_TRUE(terx::CRtfReader::Read(doc.Write(), read).ok);
    EXPECT_EQ(read.toPlainText(), u"BoldOtherStyledSitePlain"_s);
    EXPECT_EQ(read.firstBlock().blockFormat().alignment(), Qt::AlignHCenter);

    const QTextCharFormat b = FormatAt(read, u"Bold"_s);
    EXPECT_EQ(b.fontWeight(), QFont::Bold);
    // The writer's colour 2 is blue, and colour 6, used by the style, is red.
    EXPECT_EQ(b.foreground().color(), QColor(0, 0, 255));
    // 28 half-points are 14 pt.
    EXPECT_DOUBLE_EQ(b.fontPointSize(), 14);
    const QTextCharFormat o = FormatAt(read, u"Other"_s);
    EXPECT_TRUE(o.fontItalic());
    EXPECT_TRUE(o.fontStrikeOut());
    EXPECT_NE(o.fontWeight(), QFont::Bold);
    EXPECT_EQ(o.fontFamilies().toStringList(), QStringList{u"Arial"_s});
    const QTextCharFormat s = FormatAt(read, u"Styled"_s);
    EXPECT_EQ(s.fontWeight(), QFont::Bold);
    EXPECT_TRUE(s.fontUnderline());
    EXPECT_EQ(s.foreground().color(), QColor(255, 0, 0));
    const QTextCharFormat l = FormatAt(read, u"Site"_s);
    EXPECT_TRUE(l.isAnchor());
    EXPECT_EQ(l.anchorHref(), u"https://example.org/x"_s);
    EXPECT_FALSE(FormatAt(read, u"Plain"_s).isAnchor());
}

TEST_F(RtfReader, TablesKeepTheirShapeWidthsAndCellAlignment)
{
    rtf::Document doc(true, true);
    doc.AddParagraph(rtf::Paragraph(rtf::Text(u"Before"_s), 0));
    rtf::Table table(2, 3);
    table.SetColumnWidth(0, 1500);
    table.SetColumnWidth(1, 3000);
    table.SetColumnWidth(2, 1500);
    table.SetCellPadding(60);
    table.SetBorderWidth(15);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            table.rows[r][c].runs.push_back(rtf::Text(u"r%1c%2"_s.arg(r).arg(c)));
    table.rows[1][2].alignment = rtf::Paragraph::right;
    doc.AddTable(table);
    doc.AddParagraph(rtf::Paragraph(rtf::Text(u"After"_s), 0));

    QTextDocument read;
    ASSERT_TRUE(terx::CRtfReader::Read(doc.Write(), read).ok);
    QTextCursor cursor = read.find(u"r0c0"_s);
    QTextTable* found = cursor.currentTable();
    // Stops the test here, since the checks below dereference the table.
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->rows(), 2);
    EXPECT_EQ(found->columns(), 3);
    EXPECT_EQ(found->cellAt(1, 1).firstCursorPosition().block().text(), u"r1c1"_s);
    EXPECT_EQ(found->cellAt(1, 2).firstCursorPosition().blockFormat().alignment(), Qt::AlignRight);
    const auto widths = found->format().columnWidthConstraints();
    ASSERT_EQ(widths.size(), 3);
    EXPECT_DOUBLE_EQ(widths[1].rawValue(), 200); // 3000 twips at 96 dpi
    // 15 twips are 15 * 96 / 1440 = 1 pixel.
    EXPECT_DOUBLE_EQ(found->format().border(), 1);
    EXPECT_EQ(Lines(read), (QStringList{u"Before"_s, u"r0c0"_s, u"r0c1"_s, u"r0c2"_s, u"r1c0"_s, u"r1c1"_s,
                                        u"r1c2"_s, u"After"_s}));
    // Text after the last row must leave the table instead of landing in its last cell.
    EXPECT_EQ(read.find(u"After"_s).currentTable(), nullptr);
}

TEST_F(RtfReader, UnicodeEscapesSignedOrUnsignedWithTheirFallbacks)
{
    struct SCase
    {
        const char* body;
        QString expected;
    };
    const SCase cases[] = {
        {"\\u176 \\'3FC", u"\u00B0C"_s},
        {"\\u-3913 ?x", u"\uF0B7x"_s},
        {"\\u65535 ?", u"\uFFFF"_s},
        {"\\uc2\\u1103 ab.", u"\u044F."_s},
        {"\\uc0\\u1103 ab", u"\u044Fab"_s},
        {"\\u70000 ?a\\u0 ?b", u"ab"_s},           // out of range, and zero: nothing but the skip
        {"\\u55356 ?", u"\uFFFD"_s},               // a lone high surrogate
        {"\\u55356 ?\\u57098 ?", u"\U0001F30A"_s}, // a pair
        {"\\'e9\\'80\\'93", u"\u00E9\u20AC\u201C"_s},
        {"a\\\\b\\{c\\}", u"a\\b{c}"_s},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.body);
        QTextDocument read;
        // The space ends \ansi, so that a body starting with a letter does not become part of that
        // word.
        EXPECT_TRUE(terx::CRtfReader::Read("{\\rtf1\\ansi " + std::string(c.body) + "}", read).ok);
        EXPECT_EQ(read.toPlainText(), c.expected);
    }
}

TEST_F(RtfReader, BadInputKeepsTheReadablePartAndSaysWhy)
{
    struct SCase
    {
        const char* name;
        std::string rtf;
        bool ok;
        QString text; // the plain text read
    };
    // 1000 nested groups exceed kMaxDepth, so reading ends before the "b" and only the "a" in
    // front of them is kept.
    const std::string deep = "{\\rtf1 a" + std::string(1000, '{') + "b" + std::string(1000, '}') + "}";
    // After the closing brace of the outermost group a line end is accepted, but further text or a
    // brace is an error. The three braces after \bin3 are raw bytes and must not close groups.
    // Numbers too large for an int, and colour or font numbers without an entry, are not errors.
    const SCase cases[] = {
        {"not rtf", "hello", false, u""_s},
        {"empty", "", false, u""_s},
        {"unclosed", "{\\rtf1 abc{\\b def", false, u"abcdef"_s},
        {"extra brace", "{\\rtf1 abc}}x", false, u"abc"_s},
        {"trailing text", "{\\rtf1 abc} x", false, u"abc"_s},
        {"trailing line end", "{\\rtf1 abc}\r\n", true, u"abc"_s},
        {"too deep", deep, false, u"a"_s},
        {"huge size and numbers", "{\\rtf1 {\\fs99999999999999999 big}{\\cf-5 x}{\\f77 y}}", true,
         u"bigxy"_s},
        {"binary", "{\\rtf1 a\\bin3 }}}b}", true, u"ab"_s},
        {"binary past the end", "{\\rtf1 a\\bin99999 b", false, u"a"_s},
        {"unknown destinations", "{\\rtf1 {\\*\\generator x;}{\\info{\\title t}}{\\pict 0102}a}", true,
         u"a"_s},
        {"cut control word", "{\\rtf1 a\\", false, u"a"_s},
        {"cut hex", "{\\rtf1 a\\'4", false, u"a"_s}, // a control character is not text
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        QTextDocument read;
        const auto result = terx::CRtfReader::Read(c.rtf, read);
        EXPECT_EQ(result.ok, c.ok);
        EXPECT_EQ(result.error.isEmpty(), c.ok);
        EXPECT_EQ(read.toPlainText(), c.text);
    }
}

TEST_F(RtfReader, TableSizesAreBounded)
{
    // One row definition of many cells, and many rows: the columns and the cells stop at their limits.
    std::string wide = "{\\rtf1\\trowd";
    // The right edges rise by 10 twips, so each of the 500 columns has a width.
    for (int i = 1; i <= 500; ++i)
        wide += "\\cellx" + std::to_string(i * 10);
    wide += " ";
    for (int i = 0; i < 500; ++i)
        wide += "\\intbl x\\cell ";
    wide += "\\row}";
    QTextDocument read;
    auto result = terx::CRtfReader::Read(wide, read);
    // Dropping cells is reported as a failure, although the table up to the limit stays in the
    // document.
    EXPECT_FALSE(result.ok);
    QTextTable* table = QTextCursor(read.find(u"x"_s)).currentTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->columns(), terx::CRtfReader::kMaxColumns);

    std::string tall = "{\\rtf1\\trowd\\cellx100\\cellx200 ";
    // One \trowd serves all rows. 12000 rows of 2 cells would make 24000, so the table must stop
    // at 10000 rows, which is exactly kMaxCells.
    for (int i = 0; i < 12000; ++i)
        tall += "\\intbl a\\cell b\\cell \\row";
    tall += "}";
    // Read replaces the content of the document, so the table found before is gone and has to be
    // looked up again.
    result = terx::CRtfReader::Read(tall, read);
    EXPECT_FALSE(result.ok);
    table = QTextCursor(read.find(u"a"_s)).currentTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rows() * table->columns(), terx::CRtfReader::kMaxCells);
    EXPECT_EQ(Lines(read).size(), terx::CRtfReader::kMaxCells);
}
} // namespace

namespace
{
// Splitting at white space makes the comparison independent of how each reader breaks lines and
// separates cells.
QStringList Words(const QString& text)
{
    return text.split(QRegularExpression(u"\\s+"_s), Qt::SkipEmptyParts);
}

// The committed readings of tools/make_rtf_reader_texts.sh: LibreOffice's text has our words exactly;
// unrtf writes every UTF-16 unit above 127 as "?" and keeps the field instruction of a link.
TEST_F(RtfReader, ReadsTheWritersSamplesAsTwoIndependentReadersDo)
{
    for (const QString& name : {u"statistics"_s, u"runs"_s})
    {
        SCOPED_TRACE(name.toStdString());
        const QByteArray rtf = zvtest::ReadSourceFile(u"libs/terx/testdata/rtf/"_s + name + u".rtf"_s);
        ASSERT_FALSE(rtf.isEmpty());
        QTextDocument read;
        ASSERT_TRUE(terx::CRtfReader::Read(std::string_view(rtf.constData(), size_t(rtf.size())), read).ok);
        const QStringList ours = Words(read.toPlainText());

        const QString office =
            QString::fromUtf8(zvtest::ReadSourceFile(u"libs/terx/testdata/rtf/"_s + name + u".lo.txt"_s));
        EXPECT_EQ(ours, Words(office));

        QString seven = read.toPlainText();
        // Works per UTF-16 unit, so a surrogate pair becomes two question marks, as in the unrtf
        // text.
        for (QChar& c : seven)
            if (c.unicode() > 127)
                c = u'?';
        QStringList unrtf = Words(
            QString::fromUtf8(zvtest::ReadSourceFile(u"libs/terx/testdata/rtf/"_s + name + u".unrtf.txt"_s)));
        // Removes the keyword and the word after it, the address. The search starts again after
        // each removal because the indexes have shifted.
        for (qsizetype i = unrtf.indexOf(u"HYPERLINK"_s); i >= 0; i = unrtf.indexOf(u"HYPERLINK"_s))
            unrtf.remove(i, 2);
        EXPECT_EQ(Words(seven), unrtf);
    }
}
} // namespace
