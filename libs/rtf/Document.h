#pragma once
// A small rich-text document model (runs, paragraphs, tables, styles, colours, fonts) written as one
// 8-bit RTF string in code page 1252. The statistics pages fill the plain members directly, then call
// Document::Write and hand the text to the rich-text control.
//
// Run texts given as 8-bit strings are RTF already and are taken unchanged; UTF-16 texts go through
// EncodeWide, which escapes the characters that would otherwise act as RTF.

#include "pvc/DateTime.h"

#include <QString>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rtf
{
class Document;

// Every UTF-16 unit above 127 becomes "\uN \'3F" (N unsigned, 128..65535; a surrogate pair gives two
// escapes); backslash and braces are escaped; the rest is copied as one byte.
std::string EncodeWide(std::u16string_view text);
std::string EncodeWide(const QString& text);

class Text
{
public:
    Text() = default;
    // 8-bit RTF text, unchanged.
    Text(std::string rtfText, std::string styleName) : style(std::move(styleName)), text(std::move(rtfText))
    {
    }
    Text(const char* rtfText, std::string styleName) : Text(std::string(rtfText), std::move(styleName)) {}
    explicit Text(const QString& plain) : text(EncodeWide(plain)) {}
    Text(const QString& plain, std::string styleName) : style(std::move(styleName)), text(EncodeWide(plain))
    {
    }
    virtual ~Text() = default;
    Text(const Text&) = default;
    Text& operator=(const Text&) = default;
    Text(Text&&) = default;
    Text& operator=(Text&&) = default;

    virtual std::string Write(const Document& document) const;
    void AppendTo(std::string& out, const Document& document) const;

    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int font = -1;     // -1: none
    int size = 0;      // half points; 0: none
    int colour = -1;   // colour-table index; -1: none
    std::string style; // a character style of the document
    std::string text;  // 8-bit RTF
    std::string hyperlink;
};

struct Paragraph
{
    enum EAlignment
    {
        none = 0,
        centred = 1,
        justified = 2,
        right = 3,
        left = 4,
    };
    enum EBorder
    {
        borderLeft = 1,
        borderTop = 2,
        borderRight = 4,
        borderBottom = 8,
    };

    explicit Paragraph(int spaceBeforeTwips = 0) : spaceBefore(spaceBeforeTwips) {}
    Paragraph(const Text& run, int spaceBeforeTwips) : runs{run}, spaceBefore(spaceBeforeTwips) {}

    std::string Write(const Document& document) const;
    void AppendTo(std::string& out, const Document& document) const;

    std::vector<Text> runs;
    int alignment = none;
    std::string styleName;
    bool raw = false;
    int borders = 0;
    std::string rawText;
    int spaceBefore = 0; // twips
};

struct Table
{
    Table(int rowCount, int columnCount);

    void SetColumnWidth(int column, int width);
    void SetRepeatHeader(bool repeat) { repeatHeader = repeat; }
    void SetCellPadding(int padding) { cellPadding = padding; }
    void SetBorderWidth(int width) { borderWidth = width; }

    std::string Write(const Document& document) const;
    void AppendTo(std::string& out, const Document& document) const;
    void WriteRowDefinition(std::string& out, bool firstRow) const;

    std::vector<std::vector<Paragraph>> rows; // one paragraph per cell
    std::vector<int> columnWidths;            // twips
    bool repeatHeader = false;
    int cellPadding = 0; // twips
    int borderWidth = 0; // twips
};

struct CharStyle
{
    CharStyle() = default;
    CharStyle(std::string styleName, bool isBold, bool isUnderlined, int colourIndex)
        : name(std::move(styleName)), bold(isBold), underline(isUnderlined), colour(colourIndex)
    {
    }
    std::string WriteDefinition() const;
    std::string WriteReference() const;

    int number = -1; // -1 until a document numbers it
    std::string name;
    bool bold = false;
    bool underline = false;
    int colour = -1;
};

struct ParaStyle
{
    std::string WriteDefinition() const;
    std::string WriteReference() const;

    int number = 0;
    std::string name;
    std::string formatting; // RTF control words
};

struct Colour
{
    std::string Write() const;

    int index = 0;
    std::string name = "Black";
    unsigned char red = 0;
    unsigned char green = 0;
    unsigned char blue = 0;
};

struct Font
{
    enum EFamily
    {
        nil = 0,
        swiss = 1,
        roman = 2,
    };
    std::string Write() const;

    int number = 0;
    std::string name;
    int family = nil;
};

class Document
{
public:
    // The pages pass both: "Arial" as font 0, and the 17 colours 1 black ... 17 light blue.
    Document(bool defaultFont, bool defaultColours);

    void AddParagraph(const Paragraph& paragraph);
    void AddTable(const Table& table);
    // Numbers the style 500 + the number of styles already held; a style of the same name is replaced.
    // Returns the document, so that calls chain.
    Document& AddCharStyle(const CharStyle& style);
    const CharStyle* FindCharStyle(const std::string& name) const;
    const ParaStyle* FindParaStyle(const std::string& name) const;

    std::string Write() const;

    std::vector<Paragraph> paragraphs;
    std::vector<Table> tables;
    std::vector<int> itemOrder; // 0: the next paragraph, 1: the next table
    std::map<std::string, CharStyle> charStyles;
    std::map<std::string, ParaStyle> paraStyles;
    std::map<int, Colour> colours;
    std::map<std::string, Font> fonts;
    std::string title;
    std::string author;
    std::string company;
    std::string summary;
    int version = 0;
    pvc::CDateTime creationTime; // uninitialised: no creation time
    int defaultFont = -1;
};
} // namespace rtf
