/*
 * Turns RTF text into the content of a QTextDocument. The static entry point clears the document
 * and runs a reader once; its loop walks the bytes, saves and restores a state at group braces,
 * and passes control words and characters on to handlers. Characters gather in a pending run that
 * is written when its formatting key changes or a group, paragraph, cell or row ends. Body text
 * goes straight to the cursor, while table content is queued as steps and inserted as one table
 * when content outside it arrives or reading ends. The first error stops the loop, and what was
 * read before it stays in the document.
 */
#include "terx/RtfReader.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_map>
#include <vector>

namespace terx
{
namespace
{
// Code page 1252 at 0x80..0x9F; the rest of the upper half is Latin-1.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2014, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

char16_t FromCp1252(unsigned char byte)
{
    // The range check keeps the index within 0..31, the size of the table.
    if (byte >= 0x80 && byte < 0xA0)
        return kCp1252High[byte - 0x80];
    // ASCII and 0xA0..0xFF have the same numbers in Unicode, so the byte is already the character.
    return byte;
}

// Twips to the document's pixels (96 per inch).
qreal Pixels(int twips)
{
    // An inch has 1440 twips, and 1440 / 96 is 15. So 720 twips, half an inch, give 48 pixels.
    return twips / 15.0;
}

// Says where the characters of the current group go; Character switches on it. It is part of
// SState, so the closing brace brings back the destination of the enclosing group.
enum class EDest
{
    text,
    skip,
    fontTable,
    colourTable,
    styleSheet,
    fieldInstruction,
};

// The control words the reader acts on; one look-up per word instead of a comparison with each.
enum class EWord
{
    unknown,
    skippedDestination, // destinations whose text is not shown
    fonttbl,
    colortbl,
    stylesheet,
    fldinst,
    fldrslt,
    field,
    cs,
    f,
    red,
    green,
    blue,
    b,
    i,
    ul,
    ulnone,
    strike,
    fs,
    cf,
    plain,
    uc,
    u,
    par,
    pard,
    qc,
    qj,
    qr,
    ql,
    sb,
    intbl,
    cell,
    row,
    trowd,
    trgaph,
    brdrw,
    cellx,
    line,
    tab,
    emdash,
    endash,
    bullet,
    lquote,
    rquote,
    ldblquote,
    rdblquote,
};

// Words are case-sensitive, and one that is not in the map gives unknown. ControlWord still needs
// to see unknown words, because one that opens a starred group makes the group skipped.
EWord LookUp(std::string_view word)
{
    // Built once, at the first call. The keys are views of string literals, which live as long as
    // the program, so the map holds no dangling text.
    static const std::unordered_map<std::string_view, EWord> words = []
    {
        std::unordered_map<std::string_view, EWord> map;
        map.emplace("fonttbl", EWord::fonttbl);
        map.emplace("colortbl", EWord::colortbl);
        map.emplace("stylesheet", EWord::stylesheet);
        map.emplace("fldinst", EWord::fldinst);
        map.emplace("fldrslt", EWord::fldrslt);
        map.emplace("field", EWord::field);
        map.emplace("cs", EWord::cs);
        map.emplace("f", EWord::f);
        map.emplace("red", EWord::red);
        map.emplace("green", EWord::green);
        map.emplace("blue", EWord::blue);
        map.emplace("b", EWord::b);
        map.emplace("i", EWord::i);
        map.emplace("ul", EWord::ul);
        map.emplace("ulnone", EWord::ulnone);
        map.emplace("strike", EWord::strike);
        map.emplace("fs", EWord::fs);
        map.emplace("cf", EWord::cf);
        map.emplace("plain", EWord::plain);
        map.emplace("uc", EWord::uc);
        map.emplace("u", EWord::u);
        map.emplace("par", EWord::par);
        map.emplace("pard", EWord::pard);
        map.emplace("qc", EWord::qc);
        map.emplace("qj", EWord::qj);
        map.emplace("qr", EWord::qr);
        map.emplace("ql", EWord::ql);
        map.emplace("sb", EWord::sb);
        map.emplace("intbl", EWord::intbl);
        map.emplace("cell", EWord::cell);
        map.emplace("row", EWord::row);
        map.emplace("trowd", EWord::trowd);
        map.emplace("trgaph", EWord::trgaph);
        map.emplace("brdrw", EWord::brdrw);
        map.emplace("cellx", EWord::cellx);
        map.emplace("line", EWord::line);
        map.emplace("tab", EWord::tab);
        map.emplace("emdash", EWord::emdash);
        map.emplace("endash", EWord::endash);
        map.emplace("bullet", EWord::bullet);
        map.emplace("lquote", EWord::lquote);
        map.emplace("rquote", EWord::rquote);
        map.emplace("ldblquote", EWord::ldblquote);
        map.emplace("rdblquote", EWord::rdblquote);
        for (const std::string_view skipped : {"info",
                                               "pict",
                                               "object",
                                               "header",
                                               "headerl",
                                               "headerr",
                                               "headerf",
                                               "footer",
                                               "footerl",
                                               "footerr",
                                               "footerf",
                                               "footnote",
                                               "annotation",
                                               "generator",
                                               "listtable",
                                               "listoverridetable",
                                               "rsidtbl",
                                               "themedata",
                                               "colorschememapping",
                                               "latentstyles",
                                               "datastore",
                                               "xmlnstbl",
                                               "nonshppict",
                                               "bkmkstart",
                                               "bkmkend",
                                               "filetbl",
                                               "revtbl"})
            map.emplace(skipped, EWord::skippedDestination);
        return map;
    }();
    const auto it = words.find(word);
    return it == words.end() ? EWord::unknown : it->second;
}

// What a run of text is written with; equal keys share one insertion.
struct SCharKey
{
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    // The number from the font table, which is the index into m_fonts; -1, or a number without a
    // name there, sets no font family.
    int font = -1;
    int size = 0; // half points; 0: the document's
    // Index into m_colours; -1 sets no colour.
    int colour = -1;
    int link = 0; // 1-based index of the link targets; 0: none
    // Part of the key so that text inside and outside a table cannot share a run: Flush takes the
    // place of the whole run from this flag.
    bool inTable = false;
    friend bool operator==(const SCharKey&, const SCharKey&) = default;
};

// What a group inherits and gives back: an opening brace saves a copy and the closing brace
// restores it, so formatting changed inside a group ends with it. Table definitions and the
// characters still to skip are kept in the reader instead.
struct SState
{
    EDest dest = EDest::text;
    SCharKey chars;
    int alignment = 0; // Qt alignment flags; 0: default
    int spaceBefore = 0;
    int unicodeSkip = 1;
    bool starred = false; // "\*": an unknown destination word skips the group
    bool first = true;    // no control word seen in the group yet
};

// What goes into one table cell, in order. A table is collected while it is read and put into the
// document whole when it ends: one that grows row by row is rebuilt at every row.
struct SCellStep
{
    // The kind decides which members count: text and charFormat for insertText, blockFormat for
    // setBlockFormat, none for insertBlock.
    enum EKind
    {
        insertText,
        setBlockFormat,
        insertBlock,
    };
    EKind kind = insertText;
    QString text;
    QTextCharFormat charFormat;
    QTextBlockFormat blockFormat;
};

struct SPendingTable
{
    QTextTableFormat format;
    // Grows when a row has more cells than the definition. The inner vectors of rows may be
    // shorter than this, since Cell extends a row just as far as the column in use.
    int columns = 0;
    std::vector<std::vector<std::vector<SCellStep>>> rows; // row, column, steps
};

// What \cs takes from a character style. Other formatting in the style's definition is not
// recorded.
struct SCharStyle
{
    bool bold = false;
    bool underline = false;
    int colour = -1;
};

// Good for one Run: position, state and tables are not reset. It holds a view of the input and a
// reference to the document, so both must outlive it.
class CReader
{
public:
    CReader(std::string_view rtf, QTextDocument& document)
        : m_in(rtf), m_document(document), m_cursor(&document)
    {
    }

    CRtfReader::SResult Run();

private:
    void Fail(const char* reason)
    {
        // Keeps the first reason. Fail does not stop anything by itself; the loop in Run ends when
        // it next checks ok, so callers must return or cope with dropped content.
        if (m_result.ok)
        {
            m_result.ok = false;
            m_result.error = QString::fromLatin1(reason);
        }
    }
    int ReadNumber(bool& has);
    void ControlWord(EWord word, bool hasParam, int param);
    void Character(char16_t c);
    void Flush();
    bool Place(bool inTable);
    std::vector<SCellStep>& Cell();
    void EndParagraph();
    void EndCell();
    void LeaveTable();
    void Push();
    void Pop();
    QTextCharFormat MakeFormat(const SCharKey& key);
    QTextBlockFormat MakeBlockFormat() const;

    std::string_view m_in;
    size_t m_at = 0;
    QTextDocument& m_document;
    QTextCursor m_cursor;
    CRtfReader::SResult m_result;
    std::vector<SState> m_stack;
    SState m_state;
    int m_skipChars = 0;

    QString m_pending;
    // The formatting m_pending was collected with. It can differ from m_state.chars, which changes
    // as soon as a control word is read.
    SCharKey m_pendingKey;
    // Cache for MakeFormat. A format keeps the font name and colour that the tables held when it
    // was made.
    std::vector<std::pair<SCharKey, QTextCharFormat>> m_formats;

    std::vector<QString> m_fonts;  // by number, up to a bound
    std::vector<QColor> m_colours; // index 0 first; invalid: automatic
    int m_red = 0, m_green = 0, m_blue = 0;
    // Tells a black entry, \red0\green0\blue0, from an empty one, which stands for the automatic
    // colour.
    bool m_colourSet = false;
    // The entry being read; -1 between entries, so a semicolon without a preceding \f stores
    // nothing.
    int m_fontNumber = -1;
    QString m_fontName;
    std::vector<std::pair<int, SCharStyle>> m_charStyles;
    int m_styleNumber = -1;
    // Set by \cs inside the style sheet; without it, the semicolon that ends a definition records
    // nothing.
    bool m_defineCharStyle = false;
    QString m_fieldInstruction;
    // Filled by Pop when the instruction group closes and used up by the \fldrslt that follows, so
    // the instruction must come before the result.
    QString m_fieldLink; // the target of the field being read
    std::vector<QString> m_links;

    // Tables.
    std::vector<int> m_cellRight; // \cellx of the current row definition
    int m_gap = 0;
    int m_borderWidth = 0;
    std::optional<SPendingTable> m_table;
    // Row and column of the cell that receives content. They mean something only while m_table is
    // set; Place resets them when it starts a table.
    int m_row = 0;
    int m_column = 0;
    // Set by \row. The next row is made when content for it arrives, so the last \row of a table
    // leaves no empty row behind.
    bool m_rowEnded = false;
    // Cells of all tables in the document together, checked against kMaxCells before a table, row
    // or column is added.
    long long m_cells = 0;
    // Whether text was written since the last paragraph or cell end; Run uses it to find a
    // leftover empty block.
    bool m_contentSinceBreak = false;
};

// Reads an optional minus and digits at m_at and moves past them. Without digits, has is false and
// the result is 0, and a lone minus is still consumed.
int CReader::ReadNumber(bool& has)
{
    bool negative = false;
    if (m_at < m_in.size() && m_in[m_at] == '-')
    {
        negative = true;
        ++m_at;
    }
    long long value = 0;
    has = false;
    while (m_at < m_in.size() && m_in[m_at] >= '0' && m_in[m_at] <= '9')
    {
        // Stops growing at ten thousand million, so the value cannot overflow, while the remaining
        // digits are still consumed. For 12345678901234 it stops at 12345678901, and the clamp
        // then gives 2147483647.
        if (value < 10'000'000'000LL)
            value = value * 10 + (m_in[m_at] - '0');
        has = true;
        ++m_at;
    }
    value = std::clamp(negative ? -value : value, -2147483648LL, 2147483647LL);
    return int(value);
}

void CReader::Push()
{
    // Nothing is pushed here, so braces no longer match the stack; that does no harm because the
    // failure ends the loop before the next brace.
    if (int(m_stack.size()) >= CRtfReader::kMaxDepth)
    {
        Fail("Groups are nested too deeply");
        return;
    }
    Flush();
    m_stack.push_back(m_state);
    // The new group keeps the copied formatting and destination, but its own first word must
    // decide anew whether it is an unknown optional destination.
    m_state.starred = false;
    m_state.first = true;
    m_skipChars = 0;
}

// The caller must make sure that the stack is not empty.
void CReader::Pop()
{
    Flush();
    const SState inner = m_state;
    m_state = m_stack.back();
    m_stack.pop_back();
    m_skipChars = 0;
    // True only when the outermost instruction group closes. Groups nested in it inherit the
    // destination and merely add to the text: in {\*\fldinst{HYPERLINK "a b"}} the inner brace
    // does nothing here and the outer one yields the target a b.
    if (inner.dest == EDest::fieldInstruction && m_state.dest != EDest::fieldInstruction)
    {
        // "HYPERLINK target" or "HYPERLINK "target""; other fields have no link.
        QString instruction = m_fieldInstruction.trimmed();
        // A field that is no hyperlink must not hand on the target of an earlier one.
        m_fieldLink.clear();
        if (instruction.startsWith(u"HYPERLINK", Qt::CaseInsensitive))
        {
            instruction = instruction.mid(9).trimmed();
            if (instruction.startsWith(u'"'))
            {
                const qsizetype end = instruction.indexOf(u'"', 1);
                // Without a closing quote the rest of the instruction is the target. For "a b" the
                // closing quote is at index 4, so 3 characters are taken from index 1.
                m_fieldLink = instruction.mid(1, end < 0 ? -1 : end - 1);
            }
            else
                m_fieldLink = instruction.section(u' ', 0, 0);
        }
        m_fieldInstruction.clear();
    }
}

// Sets just the properties the key asks for; the others stay unset and follow the document's
// defaults. Font and colour numbers without a usable table entry are ignored.
QTextCharFormat CReader::MakeFormat(const SCharKey& key)
{
    // A document has few formats, and making one costs more than finding it again.
    for (const auto& [known, format] : m_formats)
        if (known == key)
            return format;
    QTextCharFormat format;
    if (key.bold)
        format.setFontWeight(QFont::Bold);
    if (key.italic)
        format.setFontItalic(true);
    if (key.underline)
        format.setFontUnderline(true);
    if (key.strike)
        format.setFontStrikeOut(true);
    if (key.font >= 0 && key.font < int(m_fonts.size()) && !m_fonts[size_t(key.font)].isEmpty())
        format.setFontFamilies({m_fonts[size_t(key.font)]});
    // Sizes are in half points: 25 gives 12.5 points.
    if (key.size > 0)
        format.setFontPointSize(key.size / 2.0);
    if (key.colour >= 0 && key.colour < int(m_colours.size()) && m_colours[size_t(key.colour)].isValid())
        format.setForeground(m_colours[size_t(key.colour)]);
    if (key.link > 0)
    {
        format.setAnchor(true);
        format.setAnchorHref(m_links[size_t(key.link - 1)]);
    }
    // The cache is searched linearly, so it is kept short. Once it is full, further keys get their
    // format built at each use.
    if (m_formats.size() < 64)
        m_formats.emplace_back(key, format);
    return format;
}

// Reads the paragraph properties in force at the moment of the call, which is the end of a
// paragraph or cell.
QTextBlockFormat CReader::MakeBlockFormat() const
{
    QTextBlockFormat format;
    if (m_state.alignment != 0)
        format.setAlignment(Qt::Alignment(m_state.alignment));
    if (m_state.spaceBefore > 0)
        format.setTopMargin(Pixels(m_state.spaceBefore));
    return format;
}

// Writes the collected table into the document and ends it. Without a table it does nothing, so
// Place can call it for body content without checking.
void CReader::LeaveTable()
{
    if (!m_table)
        return;
    const SPendingTable pending = std::move(*m_table);
    m_table.reset();
    QTextTableFormat format = pending.format;
    // Columns beyond the row definition's take the width of the last defined one.
    QList<QTextLength> widths = format.columnWidthConstraints();
    // With two widths and four columns, the second width is repeated for columns three and four.
    // Without widths the columns stay unconstrained.
    if (!widths.isEmpty() && widths.size() < pending.columns)
    {
        while (widths.size() < pending.columns)
            widths << widths.last();
        format.setColumnWidthConstraints(widths);
    }
    // Place creates a table with at least one row and one column, so neither count can be 0 here.
    QTextTable* table = m_cursor.insertTable(int(pending.rows.size()), pending.columns, format);
    for (size_t r = 0; r < pending.rows.size(); ++r)
        for (size_t c = 0; c < pending.rows[r].size(); ++c)
        {
            const std::vector<SCellStep>& steps = pending.rows[r][c];
            if (steps.empty())
                continue;
            QTextCursor cell = table->cellAt(int(r), int(c)).firstCursorPosition();
            // Steps are replayed in reading order. A new cell has one empty block; text fills it,
            // setBlockFormat formats that paragraph, and insertBlock opens the next one.
            for (const SCellStep& step : steps)
                switch (step.kind)
                {
                case SCellStep::insertText:
                    cell.insertText(step.text, step.charFormat);
                    break;
                case SCellStep::setBlockFormat:
                    cell.setBlockFormat(step.blockFormat);
                    break;
                case SCellStep::insertBlock:
                    cell.insertBlock();
                    break;
                }
        }
    // The first position behind the table, so that what follows does not land in the last cell.
    m_cursor.setPosition(table->lastPosition() + 1);
}

// Makes the place where content of a paragraph in or out of a table goes: the document's cursor, or the
// current cell of the table being read (Cell). False drops the content.
bool CReader::Place(bool inTable)
{
    if (!inTable)
    {
        // Body content is what ends a table; there is no control word for it.
        LeaveTable();
        return true;
    }
    if (!m_table)
    {
        // Without any \cellx the table starts with one column and grows as cells arrive.
        const int columns = std::clamp(int(m_cellRight.size()), 1, CRtfReader::kMaxColumns);
        if (m_cells + columns > CRtfReader::kMaxCells)
        {
            Fail("The tables have too many cells");
            return false;
        }
        QTextTableFormat format;
        format.setCellPadding(Pixels(m_gap));
        format.setCellSpacing(0);
        // Thinner than a pixel would not show; hairlines are what such widths mean.
        format.setBorder(m_borderWidth > 0 ? std::max<qreal>(1, Pixels(m_borderWidth)) : 0);
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        format.setBorderBrush(Qt::black);
        format.setBorderCollapse(false);
        QList<QTextLength> widths;
        int left = 0;
        for (int i = 0; i < columns && i < int(m_cellRight.size()); ++i)
        {
            // \cellx gives right edges, so a width is the distance to the edge before. Edges 1440
            // and 4320 give 96 and 192 pixels. An edge left of its predecessor gives width 0, not
            // a negative one.
            const int right = std::max(m_cellRight[size_t(i)], left);
            widths << QTextLength(QTextLength::FixedLength, Pixels(right - left));
            left = right;
        }
        // Differs only when there was no \cellx: one column but no width.
        if (int(widths.size()) == columns)
            format.setColumnWidthConstraints(widths);
        m_table.emplace();
        m_table->format = format;
        m_table->columns = columns;
        m_table->rows.emplace_back();
        m_cells += columns;
        m_row = m_column = 0;
        m_rowEnded = false;
    }
    else if (m_rowEnded)
    {
        // A new row takes the column count the table has by now, not that of a newer row
        // definition.
        if (m_cells + m_table->columns > CRtfReader::kMaxCells)
        {
            Fail("The tables have too many cells");
            return false;
        }
        m_table->rows.emplace_back();
        m_cells += m_table->columns;
        ++m_row;
        m_column = 0;
        m_rowEnded = false;
    }
    // Reached when a row has more cells than the table has columns. The column moves one step at a
    // time, so the table grows by a single column.
    if (m_column >= m_table->columns)
    {
        if (m_table->columns >= CRtfReader::kMaxColumns || m_cells + m_row + 1 > CRtfReader::kMaxCells)
        {
            Fail("A table row has too many cells");
            return false;
        }
        // A new column adds one cell to each row so far: in the third row, where m_row is 2, that
        // makes 3.
        m_cells += m_row + 1;
        m_table->columns = m_column + 1;
    }
    return true;
}

// The steps of the current cell; Place(true) made it.
std::vector<SCellStep>& CReader::Cell()
{
    std::vector<std::vector<SCellStep>>& row = m_table->rows[size_t(m_row)];
    // Columns passed over stay empty vectors, which LeaveTable skips. The returned reference holds
    // only until the row or the table's rows grow.
    if (int(row.size()) <= m_column)
        row.resize(size_t(m_column) + 1);
    return row[size_t(m_column)];
}

// Writes the pending run with the key it was collected with, not with the current state. Callers
// that change the place or end a paragraph must call it first, or the text would land behind the
// break.
void CReader::Flush()
{
    if (m_pending.isEmpty())
        return;
    // Unpaired surrogates from \u escapes would make an invalid string.
    for (qsizetype i = 0; i < m_pending.size(); ++i)
    {
        const QChar c = m_pending[i];
        if (c.isHighSurrogate() && i + 1 < m_pending.size() && m_pending[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            m_pending[i] = QChar(0xFFFD);
    }
    if (Place(m_pendingKey.inTable))
    {
        // After Place, m_table is set exactly when the run belongs in a table, so it is enough to
        // tell the two targets apart.
        if (m_table)
            Cell().push_back({SCellStep::insertText, m_pending, MakeFormat(m_pendingKey), {}});
        else
            m_cursor.insertText(m_pending, MakeFormat(m_pendingKey));
        m_contentSinceBreak = true;
    }
    // Cleared also when Place refused, so the dropped text is not tried again.
    m_pending.clear();
}

// The format is applied at the end of the paragraph, because its properties may be given anywhere
// before \par. It must go in before the new block, or it would hit the next paragraph.
void CReader::EndParagraph()
{
    Flush();
    // Needed even after Flush: an empty paragraph has no run that would have opened or left the
    // table.
    if (!Place(m_state.chars.inTable))
        return;
    if (m_table)
    {
        std::vector<SCellStep>& cell = Cell();
        cell.push_back({SCellStep::setBlockFormat, {}, {}, MakeBlockFormat()});
        cell.push_back({SCellStep::insertBlock, {}, {}, {}});
    }
    else
    {
        m_cursor.setBlockFormat(MakeBlockFormat());
        m_cursor.insertBlock();
    }
    m_contentSinceBreak = false;
}

// Formats the cell's last paragraph without adding a block, since nothing follows it in the cell.
// An empty cell goes through Place as well, so it counts as a column.
void CReader::EndCell()
{
    Flush();
    if (Place(true))
        Cell().push_back({SCellStep::setBlockFormat, {}, {}, MakeBlockFormat()});
    // The next column is made by Place only when something comes for it.
    ++m_column;
    m_contentSinceBreak = false;
}

// Takes decoded characters, whether from plain bytes, escapes or words such as \emdash, and sends
// them to the current destination.
void CReader::Character(char16_t c)
{
    // Counted before the destination is looked at. An escape like \'e9 counts as one character
    // here, not as four.
    if (m_skipChars > 0)
    {
        --m_skipChars;
        return;
    }
    switch (m_state.dest)
    {
    case EDest::skip:
        return;
    case EDest::fontTable:
        if (c == u';')
        {
            // The bound keeps a huge font number from making m_fonts huge.
            if (m_fontNumber >= 0 && m_fontNumber < 4096)
            {
                if (int(m_fonts.size()) <= m_fontNumber)
                    m_fonts.resize(size_t(m_fontNumber) + 1);
                m_fonts[size_t(m_fontNumber)] = m_fontName.trimmed();
            }
            m_fontName.clear();
            m_fontNumber = -1;
        }
        else if (m_fontName.size() < 256)
            m_fontName += QChar(c);
        return;
    case EDest::colourTable:
        if (c == u';' && m_colours.size() < 4096)
        {
            // A table beginning with a semicolon gets an invalid colour at index 0, for automatic.
            // In ;\red255\green0\blue0; the second semicolon stores red at index 1, which \cf1
            // then selects.
            m_colours.push_back(m_colourSet ? QColor(m_red, m_green, m_blue) : QColor());
            m_red = m_green = m_blue = 0;
            m_colourSet = false;
        }
        return;
    case EDest::styleSheet:
        // The style's name itself is dropped. Its formatting words were applied to m_state.chars
        // of the definition's group, and from there they are copied.
        if (c == u';' && m_defineCharStyle && m_styleNumber >= 0 && m_charStyles.size() < 4096)
        {
            m_charStyles.emplace_back(
                m_styleNumber, SCharStyle{m_state.chars.bold, m_state.chars.underline, m_state.chars.colour});
            m_defineCharStyle = false;
        }
        return;
    case EDest::fieldInstruction:
        if (m_fieldInstruction.size() < 4096)
            m_fieldInstruction += QChar(c);
        return;
    case EDest::text:
        break;
    }
    if (c < 32 && c != u'\t')
        return;
    // The old run must be written before its key is replaced, or it would take on the new
    // formatting.
    if (m_state.chars != m_pendingKey)
    {
        Flush();
        m_pendingKey = m_state.chars;
    }
    m_pending += QChar(c);
}

// The order of the tests matters: destinations come first, then the skipping of unknown starred
// groups, then the words that depend on the current destination, and last the paragraph and table
// words, which count in body text alone.
void CReader::ControlWord(EWord word, bool hasParam, int param)
{
    const bool firstInGroup = m_state.first;
    m_state.first = false;
    // A toggle without a number switches on: \b and \b1 are bold, \b0 is not.
    const int on = hasParam ? param : 1;
    SCharKey& chars = m_state.chars;

    // Destinations.
    if (word == EWord::fonttbl)
    {
        m_state.dest = EDest::fontTable;
        return;
    }
    if (word == EWord::colortbl)
    {
        m_state.dest = EDest::colourTable;
        return;
    }
    if (word == EWord::stylesheet)
    {
        m_state.dest = EDest::styleSheet;
        return;
    }
    if (word == EWord::fldinst)
    {
        Flush();
        m_state.dest = EDest::fieldInstruction;
        m_fieldInstruction.clear();
        return;
    }
    if (word == EWord::fldrslt)
    {
        Flush();
        if (!m_fieldLink.isEmpty() && m_links.size() < 100000)
        {
            // The index after the push is 1-based, so 0 can mean no link. It belongs to the
            // group's state and ends with the group of the field's result.
            m_links.push_back(m_fieldLink);
            chars.link = int(m_links.size());
        }
        // A target serves one result; a later field without an instruction must not get it.
        m_fieldLink.clear();
        return;
    }
    if (word == EWord::field)
        return;
    if (word == EWord::skippedDestination)
    {
        m_state.dest = EDest::skip;
        return;
    }
    // Must stay ahead of the test for starred groups: character styles are defined as {\*\cs10
    // ...}, and that test would skip them.
    if (m_state.dest == EDest::styleSheet && word == EWord::cs)
    {
        m_styleNumber = param;
        m_defineCharStyle = true;
        return;
    }
    // Only the first word of the group decides, and the destinations handled above have returned
    // already, so {\*\fldinst ...} is not skipped.
    if (m_state.starred && firstInGroup)
    {
        // An optional destination we do not know.
        m_state.dest = EDest::skip;
        return;
    }
    if (m_state.dest == EDest::skip)
        return;
    // Other words in a font entry, such as the font family, have no effect; only \f starts an
    // entry.
    if (m_state.dest == EDest::fontTable)
    {
        if (word == EWord::f)
        {
            m_fontNumber = param;
            m_fontName.clear();
        }
        return;
    }
    if (m_state.dest == EDest::colourTable)
    {
        const int value = std::clamp(param, 0, 255);
        if (word == EWord::red)
            m_red = value, m_colourSet = true;
        else if (word == EWord::green)
            m_green = value, m_colourSet = true;
        else if (word == EWord::blue)
            m_blue = value, m_colourSet = true;
        return;
    }

    // Character formatting (also inside style definitions).
    if (word == EWord::b)
        chars.bold = on != 0;
    else if (word == EWord::i)
        chars.italic = on != 0;
    else if (word == EWord::ul)
        chars.underline = on != 0;
    else if (word == EWord::ulnone)
        chars.underline = false;
    else if (word == EWord::strike)
        chars.strike = on != 0;
    else if (word == EWord::f)
        chars.font = hasParam ? param : -1;
    else if (word == EWord::fs)
        chars.size = hasParam ? std::clamp(param, 2, 3276) : 0;
    else if (word == EWord::cf)
        chars.colour = hasParam ? param : -1;
    else if (word == EWord::plain)
    {
        // \plain resets character formatting, but the link comes from the field and the table flag
        // from the paragraph, so both survive it.
        const int link = chars.link;
        const bool inTable = chars.inTable;
        chars = SCharKey{};
        chars.link = link;
        chars.inTable = inTable;
    }
    else if (word == EWord::cs)
    {
        for (const auto& [number, style] : m_charStyles)
            if (number == param)
            {
                // A style only adds: one without bold does not switch off bold that is already on.
                chars.bold = chars.bold || style.bold;
                chars.underline = chars.underline || style.underline;
                if (style.colour != -1)
                    chars.colour = style.colour;
            }
    }
    else if (word == EWord::uc)
        m_state.unicodeSkip = std::clamp(param, 0, 10);
    else if (word == EWord::u)
    {
        // RTF writes the number as a signed 16-bit value, so units above 32767 come as negatives:
        // -10179 + 65536 is 55357.
        const int value = param < 0 ? param + 65536 : param;
        m_skipChars = 0;
        if (hasParam && value > 0 && value <= 0xFFFF)
            Character(char16_t(value));
        m_skipChars = m_state.unicodeSkip;
    }
    // Up to here, words inside a style definition count, as they build the style; alignment or
    // \par there must not touch the document.
    if (m_state.dest != EDest::text)
        return;

    // Paragraphs and tables.
    if (word == EWord::par)
        EndParagraph();
    else if (word == EWord::pard)
    {
        // Also takes the paragraph out of the table. Unless \intbl follows, the next text closes
        // the table through Place.
        m_state.alignment = 0;
        m_state.spaceBefore = 0;
        chars.inTable = false;
    }
    else if (word == EWord::qc)
        m_state.alignment = Qt::AlignHCenter;
    else if (word == EWord::qj)
        m_state.alignment = Qt::AlignJustify;
    else if (word == EWord::qr)
        m_state.alignment = Qt::AlignRight;
    else if (word == EWord::ql)
        m_state.alignment = Qt::AlignLeft;
    else if (word == EWord::sb)
        m_state.spaceBefore = std::clamp(param, 0, 31680);
    else if (word == EWord::intbl)
        chars.inTable = true;
    else if (word == EWord::cell)
        EndCell();
    else if (word == EWord::row)
    {
        // The pending text belongs to the row that ends. Flushed after the flag was set, it would
        // open a new row.
        Flush();
        m_rowEnded = true;
    }
    else if (word == EWord::trowd)
    {
        // Place reads the definition when it starts a table; a definition for a later row does not
        // change that table's widths.
        m_cellRight.clear();
        m_gap = 0;
    }
    else if (word == EWord::trgaph)
        m_gap = std::clamp(param, 0, 1440);
    else if (word == EWord::brdrw)
        m_borderWidth = std::clamp(param, 0, 75);
    else if (word == EWord::cellx)
    {
        // Further edges are ignored; cells beyond the limit fail later, in Place.
        if (int(m_cellRight.size()) < CRtfReader::kMaxColumns)
            m_cellRight.push_back(std::clamp(param, 0, 31680));
    }
    else if (word == EWord::line)
        Character(u'\x2028');
    else if (word == EWord::tab)
        Character(u'\t');
    else if (word == EWord::emdash)
        Character(u'\x2014');
    else if (word == EWord::endash)
        Character(u'\x2013');
    else if (word == EWord::bullet)
        Character(u'\x2022');
    else if (word == EWord::lquote)
        Character(u'\x2018');
    else if (word == EWord::rquote)
        Character(u'\x2019');
    else if (word == EWord::ldblquote)
        Character(u'\x201C');
    else if (word == EWord::rdblquote)
        Character(u'\x201D');
}

// Scans the input once. The outermost brace goes through Push and Pop like the others, so an empty
// stack after Pop means that the document is complete.
CRtfReader::SResult CReader::Run()
{
    m_cursor = QTextCursor(&m_document);
    if (!m_in.starts_with("{\\rtf"))
    {
        Fail("The text is not RTF");
        return m_result;
    }
    bool ended = false;
    while (m_at < m_in.size() && m_result.ok)
    {
        const unsigned char c = static_cast<unsigned char>(m_in[m_at++]);
        if (ended)
        {
            // Only white space may follow the document's group.
            if (c != ' ' && c != '\r' && c != '\n' && c != '\t' && c != 0)
                Fail("Text follows the end of the document");
            continue;
        }
        if (c == '{')
            Push();
        else if (c == '}')
        {
            if (m_stack.empty())
            {
                Fail("A closing brace has no group");
                break;
            }
            Pop();
            ended = m_stack.empty();
        }
        else if (c == '\\')
        {
            // A backslash as the last byte ends the loop with the group still open, which is
            // reported below.
            if (m_at >= m_in.size())
                break;
            const char next = m_in[m_at];
            if ((next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z'))
            {
                const size_t start = m_at;
                while (m_at < m_in.size() && m_at - start < 32 &&
                       ((m_in[m_at] >= 'a' && m_in[m_at] <= 'z') || (m_in[m_at] >= 'A' && m_in[m_at] <= 'Z')))
                    ++m_at;
                const std::string_view word = m_in.substr(start, m_at - start);
                bool hasParam = false;
                const int param = ReadNumber(hasParam);
                // One space after a control word ends the word and is not text; a second one would
                // be.
                if (m_at < m_in.size() && m_in[m_at] == ' ')
                    ++m_at;
                if (word == "bin")
                {
                    // The raw bytes may contain braces and backslashes, so they are jumped over
                    // unparsed. The minimum keeps m_at from passing the end of the input, and a
                    // negative length skips nothing.
                    m_at += std::min<size_t>(size_t(std::max(param, 0)), m_in.size() - m_at);
                    continue;
                }
                ControlWord(LookUp(word), hasParam, param);
                continue;
            }
            ++m_at;
            switch (next)
            {
            case '\'':
            {
                // Takes up to two hex digits: e9 gives 14 * 16 + 9 = 233, which is U+00E9. Without
                // a digit no character is produced.
                int value = 0;
                int digits = 0;
                while (digits < 2 && m_at < m_in.size())
                {
                    const char h = m_in[m_at];
                    const int d = h >= '0' && h <= '9'   ? h - '0'
                                  : h >= 'a' && h <= 'f' ? h - 'a' + 10
                                  : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                                         : -1;
                    if (d < 0)
                        break;
                    value = value * 16 + d;
                    ++digits;
                    ++m_at;
                }
                if (digits > 0)
                    Character(FromCp1252(static_cast<unsigned char>(value)));
                break;
            }
            case '*':
                // Takes effect in ControlWord, if the next word is the first of its group.
                m_state.starred = true;
                break;
            case '\\':
            case '{':
            case '}':
                Character(char16_t(static_cast<unsigned char>(next)));
                break;
            case '~':
                Character(u'\xA0');
                break;
            case '_':
                Character(u'\x2011');
                break;
            case '\r':
            case '\n':
                // A backslash before a line break means the same as \par; a bare line break is
                // ignored.
                if (m_state.dest == EDest::text)
                    EndParagraph();
                break;
            default:
                break; // optional hyphens, unknown symbols
            }
        }
        else if (c != '\r' && c != '\n')
            Character(FromCp1252(c));
    }
    // Also done after an error, so the content read so far is kept. Flush goes first because the
    // last run may still belong to the table that LeaveTable writes.
    Flush();
    LeaveTable();
    // An earlier error is the better explanation, so the open group is reported only without one.
    if (m_result.ok && !ended)
        Fail("The text ends inside a group");
    // The last paragraph's \par leaves an empty block behind.
    if (!m_contentSinceBreak && m_document.blockCount() > 1)
    {
        QTextCursor end(&m_document);
        end.movePosition(QTextCursor::End);
        if (end.block().text().isEmpty())
        {
            QTextCursor before = end;
            before.movePosition(QTextCursor::PreviousBlock);
            // A block next to or in a table is kept: Qt needs a block behind a table, so joining
            // the two is not possible.
            if (!before.currentTable() && !end.currentTable())
                end.deletePreviousChar();
        }
    }
    return m_result;
}
} // namespace

// Existing content is lost even if reading fails; the result then carries the error and the
// document the part read so far.
CRtfReader::SResult CRtfReader::Read(std::string_view rtf, QTextDocument& document)
{
    document.clear();
    // Reading is no edit to undo, and in one edit block the document settles once, at the end, instead
    // of after every insertion.
    const bool undo = document.isUndoRedoEnabled();
    document.setUndoRedoEnabled(false);
    QTextCursor edit(&document);
    // The edit block belongs to the document, so it also covers changes made through the reader's
    // own cursors. It must be closed by the matching endEditBlock.
    edit.beginEditBlock();
    const SResult result = CReader(rtf, document).Run();
    edit.endEditBlock();
    document.setUndoRedoEnabled(undo);
    return result;
}
} // namespace terx
