/*
 * Turns the document model into RTF by appending to one string, from the header tables down to the
 * text runs. Document::Write emits fonts, colours and styles first, then walks itemOrder and lets
 * each paragraph or table append itself. Tables write their cells through Paragraph::AppendTo, and
 * paragraphs write their runs through Text::AppendTo. The document is passed down all the way so
 * that style names can be looked up and written as numbers. A style must therefore be in the
 * document before Write is called, or its reference is left out.
 */
#include "rtf/Document.h"

#include "pvc/TimeZone.h"

#include <algorithm>
#include <charconv>

namespace rtf
{
namespace
{
// Formats without regard to the locale, so no digit grouping can get into a control word. The
// buffer cannot overflow, as the longest 64-bit value takes 20 characters with its sign. to_chars
// writes no terminator, hence the append up to result.ptr.
void AppendInt(std::string& out, long long value)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    out.append(buffer, result.ptr);
}

// Writes a control word with its number and no delimiter. The caller must follow it with a space,
// a backslash or a brace, or the next characters would be read as part of the number.
void AppendWord(std::string& out, std::string_view word, long long value)
{
    out += word;
    AppendInt(out, value);
}

// Ends a cell and closes the group that the cell's paragraph opened, so it belongs only after text
// whose own closing brace has been cut off.
constexpr std::string_view kEmptyCell = "\\cell }";
} // namespace

std::string EncodeWide(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char16_t c : text)
    {
        if (c == u'\\' || c == u'{' || c == u'}')
        {
            // Plain text from data files may hold these; unescaped they would act as RTF.
            out += '\\';
            out += char(c);
        }
        else if (c <= 127)
            out += char(c);
        else
        {
            // The space ends the number, and \'3F is a question mark that a reader without Unicode
            // support shows instead.
            AppendWord(out, "\\u", static_cast<unsigned>(c));
            out += " \\'3F";
        }
    }
    return out;
}

// Passes the length explicitly, so a null character inside the string does not cut it short.
std::string EncodeWide(const QString& text)
{
    return EncodeWide(
        std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size())));
}

std::string Text::Write(const Document& document) const
{
    std::string out;
    AppendTo(out, document);
    return out;
}

// Puts the run in a group of its own, so its formatting ends with it and does not reach the next
// run. An empty text writes nothing at all, even when a hyperlink is set.
void Text::AppendTo(std::string& out, const Document& document) const
{
    if (text.empty())
        return;
    out += '{';
    if (!hyperlink.empty())
    {
        // A link has a fixed look, and the run's style, font, size and flags are not used. Colour
        // 2 is blue in the default colour table, so a document with its own colours changes how
        // links look.
        out += "\\field{\\fldinst {HYPERLINK ";
        out += hyperlink;
        out += " }}{\\fldrslt {\\cf2\\ul\\ ";
        out += text;
        out += "}}";
    }
    else
    {
        // The style comes first, so that the run's own settings after it take precedence. A name
        // the document does not hold is passed over without an error.
        if (!style.empty())
            if (const CharStyle* found = document.FindCharStyle(style))
                out += found->WriteReference();
        if (bold)
            out += "\\b ";
        if (italic)
            out += "\\i ";
        if (underline)
            out += "\\ul ";
        if (strike)
            out += "\\strike ";
        // Zero is a real font number, so absence is marked by -1 here, while a size of 0 means
        // none.
        if (font != -1)
        {
            AppendWord(out, "\\f", font);
            out += ' ';
        }
        if (size != 0)
        {
            AppendWord(out, "\\fs", size);
            out += ' ';
        }
        if (colour != -1)
        {
            AppendWord(out, "\\cf", colour);
            out += ' ';
        }
        out += text;
        out += "\\pard";
    }
    out += '}';
}

std::string Paragraph::Write(const Document& document) const
{
    std::string out;
    AppendTo(out, document);
    return out;
}

// Writes one group that ends in "\par}", except for a raw paragraph. Table::AppendTo depends on
// that ending to turn a paragraph into a cell.
void Paragraph::AppendTo(std::string& out, const Document& document) const
{
    out += '{';
    // Raw text replaces everything else: runs, style, alignment, borders and spacing are ignored.
    if (raw)
    {
        out += rawText;
        out += '}';
        return;
    }
    if (!styleName.empty())
        if (const ParaStyle* found = document.FindParaStyle(styleName))
            out += found->WriteReference();
    switch (alignment)
    {
    case centred:
        out += "\\qc ";
        break;
    case justified:
        out += "\\qj ";
        break;
    case right:
        out += "\\qr ";
        break;
    case left:
        out += "\\ql ";
        break;
    default:
        break;
    }
    // The borders are bit flags and can be combined: 5 draws left and right.
    if (borders & borderLeft)
        out += "\\brdrl\\brdrth ";
    if (borders & borderTop)
        out += "\\brdrt\\brdrth ";
    if (borders & borderRight)
        out += "\\brdrr\\brdrth ";
    if (borders & borderBottom)
        out += "\\brdrb\\brdrth ";
    for (const Text& run : runs)
        run.AppendTo(out, document);
    // Paragraph settings take effect at \par, so the spacing may follow the runs but must come
    // before it.
    if (spaceBefore != 0)
        AppendWord(out, "\\sb", spaceBefore);
    out += "\\par}";
}

Table::Table(int rowCount, int columnCount)
{
    // Negative counts become 0 before the conversion to size_t, which would otherwise turn -1 into
    // an enormous size.
    rowCount = std::max(rowCount, 0);
    columnCount = std::max(columnCount, 0);
    rows.assign(size_t(rowCount), std::vector<Paragraph>(size_t(columnCount), Paragraph(0)));
    // Shares 4989 twips equally and drops the remainder: 3 columns get 1663 each, 4 get 1247 and
    // fill 4988. The test for 0 columns avoids a division by zero.
    columnWidths.assign(size_t(columnCount), columnCount != 0 ? 4989 / columnCount : 0);
}

// A column outside the table is ignored. The other columns keep their widths, so the table grows
// or shrinks: setting column 0 of 3 to 2000 makes the total 5326.
void Table::SetColumnWidth(int column, int width)
{
    if (column >= 0 && size_t(column) < columnWidths.size())
        columnWidths[size_t(column)] = width;
}

// RTF has no table object, so each row repeats the full definition of its cells. The number of
// cells is taken from the first row, which means that all rows should have equally many.
void Table::WriteRowDefinition(std::string& out, bool firstRow) const
{
    AppendWord(out, "\\trowd\\trgaph", cellPadding);
    // Only the first row can be a repeated header. It is also kept whole and on the same page as
    // the row after it.
    if (firstRow && repeatHeader)
        out += "\\trhdr\\trkeep\\trkeepfollow";
    const size_t cells = rows.empty() ? 0 : rows.front().size();
    long long x = 0;
    for (size_t i = 0; i < cells; ++i)
    {
        // \cellx takes the right edge of a cell and not its width, so the widths are summed: three
        // of 1663 give 1663, 3326 and 4989. A column without a width adds nothing.
        x += i < columnWidths.size() ? columnWidths[i] : 0;
        AppendWord(out, "\\clbrdrt\\brdrs\\brdrw", borderWidth);
        AppendWord(out, "\\clbrdrl\\brdrs\\brdrw", borderWidth);
        AppendWord(out, "\\clbrdrb\\brdrs\\brdrw", borderWidth);
        AppendWord(out, "\\clbrdrr\\brdrs\\brdrw", borderWidth);
        AppendWord(out, "\\clpadl", cellPadding);
        out += "\\clpadfl3";
        AppendWord(out, "\\clpadt", cellPadding);
        out += "\\clpadft3";
        AppendWord(out, "\\clpadb", cellPadding);
        out += "\\clpadfb3";
        AppendWord(out, "\\clpadr", cellPadding);
        out += "\\clpadfr3";
        AppendWord(out, "\\cellx", x);
    }
    out += ' ';
}

std::string Table::Write(const Document& document) const
{
    std::string out;
    AppendTo(out, document);
    return out;
}

// Writes each cell as an ordinary paragraph and then swaps its ending for a cell end. An empty
// cell goes from "{\par}" to "{" and then to "{\cell }".
void Table::AppendTo(std::string& out, const Document& document) const
{
    bool first = true;
    for (const std::vector<Paragraph>& row : rows)
    {
        WriteRowDefinition(out, first);
        first = false;
        for (const Paragraph& cell : row)
        {
            out += "\\pard\\intbl";
            // Marks where the cell's own text starts, so that the search below cannot cut into the
            // "\pard\intbl" before it.
            const size_t start = out.size();
            cell.AppendTo(out, document);
            // The paragraph's closing "\par}" becomes the cell's end.
            const size_t slash = out.rfind('\\');
            if (slash != std::string::npos && slash >= start)
                out.resize(slash);
            else
                out.pop_back(); // a raw cell without a control word: its closing brace
            out += kEmptyCell;
        }
        out += "\\row";
    }
    // Resets the paragraph settings, so what follows is no longer taken as part of the table.
    out += "\\pard ";
}

// Serves both for the use in a run and, through WriteDefinition, for the style sheet, so the two
// agree. A bold style numbered 500 with colour 9 gives "\cs500\b\cf9 ".
std::string CharStyle::WriteReference() const
{
    std::string out;
    AppendWord(out, "\\cs", number);
    if (bold)
        out += "\\b";
    if (underline)
        out += "\\ul";
    if (colour != -1)
        AppendWord(out, "\\cf", colour);
    out += ' ';
    return out;
}

std::string CharStyle::WriteDefinition() const
{
    // A style that no document has numbered cannot be referred to, so it gets no definition.
    if (number == -1)
        return {};
    return "{\\*" + WriteReference() + name + ";}";
}

std::string ParaStyle::WriteReference() const
{
    std::string out;
    AppendWord(out, "\\s", number);
    if (!formatting.empty())
    {
        // Formatting that starts with a backslash ends the style number by itself. Anything else
        // needs a space, or it would run into the digits.
        if (formatting.front() != '\\')
            out += ' ';
        out += formatting;
    }
    out += ' ';
    return out;
}

std::string ParaStyle::WriteDefinition() const
{
    return "{" + WriteReference() + name + ";}";
}

std::string Colour::Write() const
{
    // An entry with no components is RTF's automatic colour. This applies to index 0 only, so
    // black at index 1 is written in full as "\red0\green0\blue0;".
    if (index == 0 && red == 0 && green == 0 && blue == 0)
        return ";";
    std::string out;
    AppendWord(out, "\\red", red);
    AppendWord(out, "\\green", green);
    AppendWord(out, "\\blue", blue);
    out += ';';
    return out;
}

// Gives "{\f0\fnil\fcharset0 Arial;}" for the default font. A family outside the three known ones
// is left out and the rest is still written.
std::string Font::Write() const
{
    std::string out;
    AppendWord(out, "{\\f", number);
    switch (family)
    {
    case nil:
        out += "\\fnil";
        break;
    case swiss:
        out += "\\fswiss";
        break;
    case roman:
        out += "\\froman";
        break;
    default:
        break;
    }
    out += "\\fcharset0 ";
    out += name;
    out += ";}";
    return out;
}

Document::Document(bool addDefaultFont, bool addDefaultColours)
{
    if (addDefaultFont)
        fonts["Arial"] = Font{0, "Arial", Font::nil};
    if (addDefaultColours)
    {
        struct SDefault
        {
            const char* name;
            unsigned char red, green, blue;
        };
        static constexpr SDefault kColours[] = {
            {"Black", 0, 0, 0},        {"Blue", 0, 0, 255},       {"Cyan", 0, 255, 255},
            {"Green", 0, 255, 0},      {"Magenta", 255, 0, 255},  {"Red", 255, 0, 0},
            {"Yellow", 255, 255, 0},   {"White", 255, 255, 255},  {"DkBlue", 0, 0, 128},
            {"DkCyan", 0, 128, 128},   {"DkGreen", 0, 128, 0},    {"DkMagenta", 128, 0, 128},
            {"DkRed", 128, 0, 0},      {"DkYellow", 128, 128, 0}, {"Grey", 128, 128, 128},
            {"LtGrey", 192, 192, 192}, {"LtBlue", 53, 162, 255},
        };
        // Numbering starts at 1 and leaves 0 for the automatic colour. Runs and styles refer to
        // these numbers, so the order of the list matters: 2 is blue, 6 red and 9 dark blue.
        int index = 1;
        for (const SDefault& c : kColours)
        {
            colours[index] = Colour{index, c.name, c.red, c.green, c.blue};
            ++index;
        }
    }
}

// Stores a copy, so later changes to the caller's paragraph have no effect. The entry in itemOrder
// is what gets it written, and both must be added together.
void Document::AddParagraph(const Paragraph& paragraph)
{
    paragraphs.push_back(paragraph);
    itemOrder.push_back(0);
}

void Document::AddTable(const Table& table)
{
    tables.push_back(table);
    itemOrder.push_back(1);
}

Document& Document::AddCharStyle(const CharStyle& style)
{
    CharStyle numbered = style;
    // The number depends on how many styles are held before this one goes in: the first gets 500,
    // the second 501.
    numbered.number = 500 + int(charStyles.size());
    charStyles[numbered.name] = std::move(numbered);
    return *this;
}

// Returns null for an unknown name and does not add it. The pointer refers to the document's own
// entry and must not be used once that entry or the document is gone.
const CharStyle* Document::FindCharStyle(const std::string& name) const
{
    const auto it = charStyles.find(name);
    return it == charStyles.end() ? nullptr : &it->second;
}

const ParaStyle* Document::FindParaStyle(const std::string& name) const
{
    const auto it = paraStyles.find(name);
    return it == paraStyles.end() ? nullptr : &it->second;
}

std::string Document::Write() const
{
    std::string out;
    out.reserve(4096);
    out += "{\\rtf1\\ansi\\ansicpg1252";
    if (defaultFont != -1)
        AppendWord(out, "\\deff", defaultFont);
    out += "\\deflang2057";

    out += "{\\fonttbl";
    // The fonts are keyed by name but are written in order of number. If two share a number, the
    // first by name is kept.
    std::map<int, const Font*> byNumber;
    for (const auto& [name, font] : fonts)
        byNumber.emplace(font.number, &font);
    for (const auto& [number, font] : byNumber)
        out += font->Write();
    out += '}';

    out += "{\\colortbl";
    if (!colours.empty())
    {
        const int highest = colours.rbegin()->first;
        const Colour missing;
        // Readers find a colour by its position, so gaps must be filled. With colours 1 and 3
        // held, entries 0 and 2 are written as ";" and 3 stays the fourth entry.
        for (int i = 0; i <= highest; ++i)
        {
            const auto it = colours.find(i);
            out += (it == colours.end() ? missing : it->second).Write();
        }
    }
    out += '}';

    if (!charStyles.empty() || !paraStyles.empty())
    {
        out += "{\\stylesheet ";
        for (const auto& [name, style] : paraStyles)
            out += style.WriteDefinition();
        for (const auto& [name, style] : charStyles)
            out += style.WriteDefinition();
        out += '}';
    }

    const std::pair<const char*, const std::string*> info[] = {
        {"title", &title}, {"author", &author}, {"company", &company}, {"summary", &summary}};
    // These texts are written as they stand, without EncodeWide, so they must already be valid
    // RTF.
    for (const auto& [key, value] : info)
        if (!value->empty())
        {
            out += "{\\";
            out += key;
            out += ' ';
            out += *value;
            out += '}';
        }
    if (version != 0)
    {
        AppendWord(out, "{\\version", version);
        out += '}';
    }
    if (!creationTime.IsUninitialised())
    {
        // All five fields are read with the same zone and mode, so that they describe one moment.
        const pvc::CTimeZone zone;
        const int mode = pvc::CDateTime::AutomaticDst;
        AppendWord(out, "{\\creatim\\yr", creationTime.GetYear(zone, mode));
        AppendWord(out, "\\mo", creationTime.GetMonth(zone, mode));
        AppendWord(out, "\\dy", creationTime.GetDay(zone, mode));
        AppendWord(out, "\\hr", creationTime.GetHour(zone, mode));
        AppendWord(out, "\\min", creationTime.GetMinute(zone, mode));
        out += '}';
    }

    // Two counters walk the separate lists while itemOrder decides which one moves. An order of 0,
    // 0, 1, 0 writes two paragraphs, the first table and then the third paragraph.
    size_t paragraph = 0;
    size_t table = 0;
    for (const int item : itemOrder)
    {
        // The lists are public and can get out of step with itemOrder. Surplus order entries are
        // skipped, and paragraphs or tables without an entry are not written.
        if (item == 0 && paragraph < paragraphs.size())
            paragraphs[paragraph++].AppendTo(out, *this);
        else if (item == 1 && table < tables.size())
            tables[table++].AppendTo(out, *this);
    }
    out += '}';
    return out;
}
} // namespace rtf
