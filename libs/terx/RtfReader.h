#pragma once
// Reads RTF into a QTextDocument: groups, character formatting (\b \i \ul \strike \f \fs \cf \cs),
// the font and colour tables, the stylesheet, paragraphs (\par \pard \q* \sb), tables (\trowd \cellx
// \intbl \cell \row), \uN escapes (signed or unsigned) with their fallback characters, \'hh bytes in
// code page 1252, and HYPERLINK fields as anchors. That covers what rtf::Document writes; other
// destinations are skipped, other control words ignored.
//
// The bytes come from outside (files, stored controls), so the reader never trusts them: nesting is
// limited, numbers are clamped, tables have a bounded number of columns and cells, and a malformed text
// leaves the part read so far in the document with the reason in the result.

#include <QString>

#include <string_view>

class QTextDocument;

namespace terx
{
class CRtfReader
{
public:
    // Groups nested deeper than this end the reading.
    static constexpr int kMaxDepth = 200;
    // Columns of one table row; cells beyond are dropped.
    static constexpr int kMaxColumns = 64;
    // Cells of all tables of one document; later table content is dropped.
    static constexpr int kMaxCells = 20000;

    struct SResult
    {
        bool ok = true;
        QString error; // empty when ok
    };

    // Replaces the document's content by the text read.
    static SResult Read(std::string_view rtf, QTextDocument& document);
};
} // namespace terx
