// rtfsamples <folder>: writes a few documents of the kind the statistics pages make, as the RTF writer
// writes them, for the independent readers of tools/make_rtf_reader_texts.sh.
#include "rtf/Document.h"

#include <QFile>
#include <QString>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace
{
// The two names passed in, Heading and High, are those Statistics registers with AddCharStyle.
rtf::Text Styled(const QString& text, const char* style)
{
    return rtf::Text(text, style);
}

// A title, a note and three month tables, with text chosen to exercise the writer's escaping as
// well as its layout.
rtf::Document Statistics()
{
    rtf::Document doc(true, true);
    doc.AddCharStyle({"Heading", true, false, 9}).AddCharStyle({"High", false, false, 6});
    // Braces open and close groups in RTF and U+00E9 lies outside ASCII, so a reader shows this
    // title intact only if both are escaped.
    rtf::Paragraph title(Styled(u"Extreme statistics for Port Vell\u00E9e {north}"_s, "Heading"), 0);
    title.alignment = rtf::Paragraph::centred;
    doc.AddParagraph(title);
    // A backslash starts a control word in RTF, so the path tests that escape too; the dash and
    // the plus-minus sign add more non-ASCII characters.
    rtf::Paragraph note(rtf::Text(u"Notes: see C:\\data\\notes {draft} \u2014 \u00B1 0.1 m"_s), 120);
    doc.AddParagraph(note);
    const QString months[] = {u"\u044F\u043D\u0432\u0430\u0440\u044C"_s, u"F\u00E9vrier"_s, u"M\u00E4rz"_s};
    for (int t = 0; t < 3; ++t)
    {
        doc.AddParagraph(rtf::Paragraph(Styled(months[t], "Heading"), 240));
        // Row 0 is the header and rows 1 to 31 are days. All three months get 31, since the
        // figures are only filler.
        rtf::Table table(32, 3);
        table.SetRepeatHeader(true);
        table.SetCellPadding(72);
        table.SetBorderWidth(5);
        table.rows[0][0].runs.push_back(rtf::Text(u"Day"_s));
        table.rows[0][1].runs.push_back(rtf::Text(u"Highest"_s));
        table.rows[0][2].runs.push_back(rtf::Text(u"Lowest"_s));
        for (int r = 1; r < 32; ++r)
        {
            table.rows[r][0].runs.push_back(rtf::Text(QString::number(r)));
            // For r = 13 this gives 4 + 1 and 3, so "5.3 m", and the lowest value below becomes
            // "0.3 m".
            table.rows[r][1].runs.push_back(Styled(u"%1.%2 m"_s.arg(4 + r % 3).arg(r % 10), "High"));
            table.rows[r][1].alignment = rtf::Paragraph::right;
            table.rows[r][2].runs.push_back(rtf::Text(u"0.%1 m"_s.arg(r % 10)));
            table.rows[r][2].alignment = rtf::Paragraph::right;
        }
        doc.AddTable(table);
    }
    return doc;
}

// Mixes differently formatted runs in one paragraph, so a format that leaks from one run into the
// next shows up in a reader.
rtf::Document Runs()
{
    rtf::Document doc(true, true);
    rtf::Paragraph p(0);
    rtf::Text bold(u"Bold"_s);
    bold.bold = true;
    bold.colour = 6;
    rtf::Text italic(u" italic"_s);
    italic.italic = true;
    italic.size = 28;
    rtf::Text link(u"Notices"_s);
    // The quotes are part of the value: a HYPERLINK field instruction takes its address in quotes.
    link.hyperlink = "\"https://example.org/notices\"";
    // The last character lies beyond U+FFFF, so QString holds it as the surrogate pair D83C DF0A,
    // while the two before it take one unit each.
    p.runs = {bold, italic, rtf::Text(u" and "_s), link, rtf::Text(u" 5 \u00B0C \u6D77 \U0001F30A end"_s)};
    doc.AddParagraph(p);
    rtf::Paragraph right(rtf::Text(u"Right aligned"_s), 0);
    right.alignment = rtf::Paragraph::right;
    right.borders = rtf::Paragraph::borderTop | rtf::Paragraph::borderBottom;
    doc.AddParagraph(right);
    return doc;
}

// Opened without the Text flag, so the bytes go out with no newline translation. An earlier file
// is replaced, but a missing folder is not created and makes the open fail.
bool Save(const QString& file, const std::string& text)
{
    QFile out(file);
    return out.open(QIODevice::WriteOnly) &&
           out.write(text.data(), qint64(text.size())) == qint64(text.size());
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: rtfsamples <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // The && stops at the first failure, so runs.rtf is not attempted when statistics.rtf could
    // not be saved.
    const bool saved = Save(folder + u"/statistics.rtf"_s, Statistics().Write()) &&
                       Save(folder + u"/runs.rtf"_s, Runs().Write());
    return saved ? 0 : 1;
}
