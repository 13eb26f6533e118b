#include "terx/RtfReader.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <algorithm>
#include <array>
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
    if (byte >= 0x80 && byte < 0xA0)
        return kCp1252High[byte - 0x80];
    return byte;
}

// Twips to the document's pixels (96 per inch).
qreal Pixels(int twips)
{
    return twips / 15.0;
}

enum class EDest
{
    text,
    skip,
    fontTable,
    colourTable,
    styleSheet,
    fieldInstruction,
};

// What a run of text is written with; equal keys share one insertion.
struct SCharKey
{
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int font = -1;
    int size = 0; // half points; 0: the document's
    int colour = -1;
    int link = 0; // 1-based index of the link targets; 0: none
    bool inTable = false;
    friend bool operator==(const SCharKey&, const SCharKey&) = default;
};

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

struct SCharStyle
{
    bool bold = false;
    bool underline = false;
    int colour = -1;
};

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
        if (m_result.ok)
        {
            m_result.ok = false;
            m_result.error = QString::fromLatin1(reason);
        }
    }
    int ReadNumber(bool& has);
    void ControlWord(std::string_view word, bool hasParam, int param);
    void Character(char16_t c);
    void Flush();
    bool Place(bool inTable);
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
    SCharKey m_pendingKey;
    std::vector<std::pair<SCharKey, QTextCharFormat>> m_formats;

    std::vector<QString> m_fonts;  // by number, up to a bound
    std::vector<QColor> m_colours; // index 0 first; invalid: automatic
    int m_red = 0, m_green = 0, m_blue = 0;
    bool m_colourSet = false;
    int m_fontNumber = -1;
    QString m_fontName;
    std::vector<std::pair<int, SCharStyle>> m_charStyles;
    int m_styleNumber = -1;
    bool m_defineCharStyle = false;
    QString m_fieldInstruction;
    QString m_fieldLink; // the target of the field being read
    std::vector<QString> m_links;

    // Tables.
    std::vector<int> m_cellRight; // \cellx of the current row definition
    int m_gap = 0;
    int m_borderWidth = 0;
    QTextTable* m_table = nullptr;
    int m_row = 0;
    int m_column = 0;
    int m_cursorRow = -1;
    int m_cursorColumn = -1;
    bool m_rowEnded = false;
    long long m_cells = 0;
    bool m_contentSinceBreak = false;
};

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
    if (int(m_stack.size()) >= CRtfReader::kMaxDepth)
    {
        Fail("Groups are nested too deeply");
        return;
    }
    Flush();
    m_stack.push_back(m_state);
    m_state.starred = false;
    m_state.first = true;
    m_skipChars = 0;
}

void CReader::Pop()
{
    Flush();
    const SState inner = m_state;
    m_state = m_stack.back();
    m_stack.pop_back();
    m_skipChars = 0;
    if (inner.dest == EDest::fieldInstruction && m_state.dest != EDest::fieldInstruction)
    {
        // "HYPERLINK target" or "HYPERLINK "target""; other fields have no link.
        QString instruction = m_fieldInstruction.trimmed();
        m_fieldLink.clear();
        if (instruction.startsWith(u"HYPERLINK", Qt::CaseInsensitive))
        {
            instruction = instruction.mid(9).trimmed();
            if (instruction.startsWith(u'"'))
            {
                const qsizetype end = instruction.indexOf(u'"', 1);
                m_fieldLink = instruction.mid(1, end < 0 ? -1 : end - 1);
            }
            else
                m_fieldLink = instruction.section(u' ', 0, 0);
        }
        m_fieldInstruction.clear();
    }
}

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
    if (key.size > 0)
        format.setFontPointSize(key.size / 2.0);
    if (key.colour >= 0 && key.colour < int(m_colours.size()) && m_colours[size_t(key.colour)].isValid())
        format.setForeground(m_colours[size_t(key.colour)]);
    if (key.link > 0)
    {
        format.setAnchor(true);
        format.setAnchorHref(m_links[size_t(key.link - 1)]);
    }
    if (m_formats.size() < 64)
        m_formats.emplace_back(key, format);
    return format;
}

QTextBlockFormat CReader::MakeBlockFormat() const
{
    QTextBlockFormat format;
    if (m_state.alignment != 0)
        format.setAlignment(Qt::Alignment(m_state.alignment));
    if (m_state.spaceBefore > 0)
        format.setTopMargin(Pixels(m_state.spaceBefore));
    return format;
}

void CReader::LeaveTable()
{
    if (!m_table)
        return;
    if (m_table->rows() > m_row + 1)
        m_table->removeRows(m_row + 1, m_table->rows() - m_row - 1);
    m_cursor.setPosition(m_table->lastPosition() + 1);
    m_table = nullptr;
    m_cursorRow = m_cursorColumn = -1;
}

// Puts the cursor where content of a paragraph in or out of a table goes; false drops the content.
bool CReader::Place(bool inTable)
{
    if (!inTable)
    {
        LeaveTable();
        return true;
    }
    if (!m_table)
    {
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
            const int right = std::max(m_cellRight[size_t(i)], left);
            widths << QTextLength(QTextLength::FixedLength, Pixels(right - left));
            left = right;
        }
        if (int(widths.size()) == columns)
            format.setColumnWidthConstraints(widths);
        m_table = m_cursor.insertTable(1, columns, format);
        m_cells += columns;
        m_row = m_column = 0;
        m_cursorRow = m_cursorColumn = -1;
        m_rowEnded = false;
    }
    else if (m_rowEnded)
    {
        if (m_cells + m_table->columns() > CRtfReader::kMaxCells)
        {
            Fail("The tables have too many cells");
            return false;
        }
        // Rows are added in growing batches, since each addition rebuilds the table's grid; the
        // unused ones go when the table ends.
        if (m_row + 1 >= m_table->rows())
            m_table->appendRows(std::clamp(m_table->rows(), 1, 4096));
        m_cells += m_table->columns();
        ++m_row;
        m_column = 0;
        m_rowEnded = false;
    }
    if (m_column >= m_table->columns())
    {
        if (m_table->columns() >= CRtfReader::kMaxColumns || m_cells + m_row + 1 > CRtfReader::kMaxCells)
        {
            Fail("A table row has too many cells");
            return false;
        }
        m_cells += m_row + 1;
        m_table->appendColumns(m_column + 1 - m_table->columns());
    }
    if (m_row != m_cursorRow || m_column != m_cursorColumn)
    {
        m_cursor = m_table->cellAt(m_row, m_column).lastCursorPosition();
        m_cursorRow = m_row;
        m_cursorColumn = m_column;
    }
    return true;
}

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
        m_cursor.insertText(m_pending, MakeFormat(m_pendingKey));
        m_contentSinceBreak = true;
    }
    m_pending.clear();
}

void CReader::EndParagraph()
{
    Flush();
    if (!Place(m_state.chars.inTable))
        return;
    m_cursor.setBlockFormat(MakeBlockFormat());
    m_cursor.insertBlock();
    m_contentSinceBreak = false;
}

void CReader::EndCell()
{
    Flush();
    if (Place(true))
        m_cursor.setBlockFormat(MakeBlockFormat());
    ++m_column;
    m_contentSinceBreak = false;
}

void CReader::Character(char16_t c)
{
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
            m_colours.push_back(m_colourSet ? QColor(m_red, m_green, m_blue) : QColor());
            m_red = m_green = m_blue = 0;
            m_colourSet = false;
        }
        return;
    case EDest::styleSheet:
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
    if (m_state.chars != m_pendingKey)
    {
        Flush();
        m_pendingKey = m_state.chars;
    }
    m_pending += QChar(c);
}

void CReader::ControlWord(std::string_view word, bool hasParam, int param)
{
    const bool firstInGroup = m_state.first;
    m_state.first = false;
    const int on = hasParam ? param : 1;
    SCharKey& chars = m_state.chars;

    // Destinations.
    if (word == "fonttbl")
    {
        m_state.dest = EDest::fontTable;
        return;
    }
    if (word == "colortbl")
    {
        m_state.dest = EDest::colourTable;
        return;
    }
    if (word == "stylesheet")
    {
        m_state.dest = EDest::styleSheet;
        return;
    }
    if (word == "fldinst")
    {
        Flush();
        m_state.dest = EDest::fieldInstruction;
        m_fieldInstruction.clear();
        return;
    }
    if (word == "fldrslt")
    {
        Flush();
        if (!m_fieldLink.isEmpty() && m_links.size() < 100000)
        {
            m_links.push_back(m_fieldLink);
            chars.link = int(m_links.size());
        }
        m_fieldLink.clear();
        return;
    }
    if (word == "field")
        return;
    static constexpr std::string_view kSkipped[] = {"info",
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
                                                    "revtbl"};
    if (std::find(std::begin(kSkipped), std::end(kSkipped), word) != std::end(kSkipped))
    {
        m_state.dest = EDest::skip;
        return;
    }
    if (m_state.dest == EDest::styleSheet && word == "cs")
    {
        m_styleNumber = param;
        m_defineCharStyle = true;
        return;
    }
    if (m_state.starred && firstInGroup)
    {
        // An optional destination we do not know.
        m_state.dest = EDest::skip;
        return;
    }
    if (m_state.dest == EDest::skip)
        return;
    if (m_state.dest == EDest::fontTable)
    {
        if (word == "f")
        {
            m_fontNumber = param;
            m_fontName.clear();
        }
        return;
    }
    if (m_state.dest == EDest::colourTable)
    {
        const int value = std::clamp(param, 0, 255);
        if (word == "red")
            m_red = value, m_colourSet = true;
        else if (word == "green")
            m_green = value, m_colourSet = true;
        else if (word == "blue")
            m_blue = value, m_colourSet = true;
        return;
    }

    // Character formatting (also inside style definitions).
    if (word == "b")
        chars.bold = on != 0;
    else if (word == "i")
        chars.italic = on != 0;
    else if (word == "ul")
        chars.underline = on != 0;
    else if (word == "ulnone")
        chars.underline = false;
    else if (word == "strike")
        chars.strike = on != 0;
    else if (word == "f")
        chars.font = hasParam ? param : -1;
    else if (word == "fs")
        chars.size = hasParam ? std::clamp(param, 2, 3276) : 0;
    else if (word == "cf")
        chars.colour = hasParam ? param : -1;
    else if (word == "plain")
    {
        const int link = chars.link;
        const bool inTable = chars.inTable;
        chars = SCharKey{};
        chars.link = link;
        chars.inTable = inTable;
    }
    else if (word == "cs")
    {
        for (const auto& [number, style] : m_charStyles)
            if (number == param)
            {
                chars.bold = chars.bold || style.bold;
                chars.underline = chars.underline || style.underline;
                if (style.colour != -1)
                    chars.colour = style.colour;
            }
    }
    else if (word == "uc")
        m_state.unicodeSkip = std::clamp(param, 0, 10);
    else if (word == "u")
    {
        const int value = param < 0 ? param + 65536 : param;
        m_skipChars = 0;
        if (hasParam && value > 0 && value <= 0xFFFF)
            Character(char16_t(value));
        m_skipChars = m_state.unicodeSkip;
    }
    if (m_state.dest != EDest::text)
        return;

    // Paragraphs and tables.
    if (word == "par")
        EndParagraph();
    else if (word == "pard")
    {
        m_state.alignment = 0;
        m_state.spaceBefore = 0;
        chars.inTable = false;
    }
    else if (word == "qc")
        m_state.alignment = Qt::AlignHCenter;
    else if (word == "qj")
        m_state.alignment = Qt::AlignJustify;
    else if (word == "qr")
        m_state.alignment = Qt::AlignRight;
    else if (word == "ql")
        m_state.alignment = Qt::AlignLeft;
    else if (word == "sb")
        m_state.spaceBefore = std::clamp(param, 0, 31680);
    else if (word == "intbl")
        chars.inTable = true;
    else if (word == "cell")
        EndCell();
    else if (word == "row")
    {
        Flush();
        m_rowEnded = true;
    }
    else if (word == "trowd")
    {
        m_cellRight.clear();
        m_gap = 0;
    }
    else if (word == "trgaph")
        m_gap = std::clamp(param, 0, 1440);
    else if (word == "brdrw")
        m_borderWidth = std::clamp(param, 0, 75);
    else if (word == "cellx")
    {
        if (int(m_cellRight.size()) < CRtfReader::kMaxColumns)
            m_cellRight.push_back(std::clamp(param, 0, 31680));
    }
    else if (word == "line")
        Character(u'\x2028');
    else if (word == "tab")
        Character(u'\t');
    else if (word == "emdash")
        Character(u'\x2014');
    else if (word == "endash")
        Character(u'\x2013');
    else if (word == "bullet")
        Character(u'\x2022');
    else if (word == "lquote")
        Character(u'\x2018');
    else if (word == "rquote")
        Character(u'\x2019');
    else if (word == "ldblquote")
        Character(u'\x201C');
    else if (word == "rdblquote")
        Character(u'\x201D');
}

CRtfReader::SResult CReader::Run()
{
    m_document.clear();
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
                if (m_at < m_in.size() && m_in[m_at] == ' ')
                    ++m_at;
                if (word == "bin")
                {
                    m_at += std::min<size_t>(size_t(std::max(param, 0)), m_in.size() - m_at);
                    continue;
                }
                ControlWord(word, hasParam, param);
                continue;
            }
            ++m_at;
            switch (next)
            {
            case '\'':
            {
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
    Flush();
    LeaveTable();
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
            if (!before.currentTable() && !end.currentTable())
                end.deletePreviousChar();
        }
    }
    return m_result;
}
} // namespace

CRtfReader::SResult CRtfReader::Read(std::string_view rtf, QTextDocument& document)
{
    return CReader(rtf, document).Run();
}
} // namespace terx
