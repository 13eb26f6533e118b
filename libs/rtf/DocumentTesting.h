#pragma once
// A document the size of a statistics page's: a title, a note, and three tables of a header row and 31
// day rows of three cells, with character styles, right-aligned numbers and non-Latin month names.
// For the benchmarks of the writer, the reader and the control.

#include "rtf/Document.h"

namespace rtf::testing
{
inline Document StatisticsDocument()
{
    using namespace Qt::StringLiterals;
    Document doc(true, true);
    doc.AddCharStyle({"Heading", true, false, 9}).AddCharStyle({"High", false, false, 6});
    Paragraph title(Text(u"Extreme statistics for Port Vell\u00E9e"_s, "Heading"), 0);
    title.alignment = Paragraph::centred;
    doc.AddParagraph(title);
    doc.AddParagraph(Paragraph(Text(u"Heights are in metres above chart datum {LAT}"_s), 120));
    const QString months[] = {u"\u044F\u043D\u0432\u0430\u0440\u044C"_s, u"F\u00E9vrier"_s, u"M\u00E4rz"_s};
    for (const QString& month : months)
    {
        doc.AddParagraph(Paragraph(Text(month, "Heading"), 240));
        Table table(32, 3);
        table.SetRepeatHeader(true);
        table.SetCellPadding(72);
        table.SetBorderWidth(5);
        table.rows[0][0].runs.push_back(Text(u"Day"_s));
        table.rows[0][1].runs.push_back(Text(u"Highest"_s));
        table.rows[0][2].runs.push_back(Text(u"Lowest"_s));
        for (int r = 1; r < 32; ++r)
        {
            table.rows[r][0].runs.push_back(Text(QString::number(r)));
            table.rows[r][1].runs.push_back(Text(u"%1.%2 m"_s.arg(4 + r % 3).arg(r % 10), "High"));
            table.rows[r][1].alignment = Paragraph::right;
            table.rows[r][2].runs.push_back(Text(u"0.%1 m"_s.arg(r % 10)));
            table.rows[r][2].alignment = Paragraph::right;
        }
        doc.AddTable(table);
    }
    return doc;
}
} // namespace rtf::testing
