/*
 * Builds a three-column rich text table with a header row and one row per period, and adds it to
 * the document once filled. Dates and durations go through the application's formatters; a default
 * set stands in when there are none for durations. Each period is read twice: as given for the two
 * time cells, and with open ends replaced by the window's edges for the duration.
 */
#include "doc/widgets/PeriodTable.h"

#include "core/AccessValueFormats.h"
#include "core/ApplicationValueFormats.h"
#include "pvcui/DateTimeFormatter.h"
#include "pvcui/DateTimeFormatterDB.h"
#include "pvcui/DateTimeSpanFormatter.h"
#include "rtf/Document.h"

using namespace Qt::StringLiterals;

namespace hv
{
namespace
{
std::shared_ptr<pvcui::CDateTimeSpanFormatterDB> SpanDB()
{
    if (SValueFormats* formats = GetApplicationValueFormats())
        if (auto db = CAccess_ValueFormats(*formats).GetDateTimeSpanFormatterDB())
            return db;
    // Made on first use and shared by later calls; reached when there are no application formats
    // or they give no span database.
    static const auto fallback = std::make_shared<pvcui::CDateTimeSpanFormatterDB>();
    return fallback;
}
} // namespace

void AddPeriodTable(rtf::Document& document, const std::vector<SPeriod>& periods, const pvc::CDateTime& start,
                    const pvc::CDateTime& end, const pvc::CTimeZone& zone, const std::string& style)
{
    const auto dates = GetApplicationDateTimes();
    const auto dateFormatter = dates->Get(1, 2, zone, dates->GetLocale(), dates->GetDstMode());
    const auto spans = SpanDB();
    const auto spanFormatter = spans->Get(false, 3, spans->GetLocale());

    // One row more than there are periods, so an empty list still gives a table with its header.
    rtf::Table table(int(periods.size()) + 1, 3);
    table.SetCellPadding(72);
    table.SetBorderWidth(5);
    table.SetRepeatHeader(true);
    const int widths[] = {2000, 2000, 1400};
    for (int c = 0; c < 3; ++c)
        table.SetColumnWidth(c, widths[c]);

    const auto cell = [&table, &style](std::size_t row, std::size_t column, const QString& text, bool bold)
    {
        rtf::Text run(text, style);
        run.bold = bold;
        rtf::Paragraph& paragraph = table.rows[row][column];
        paragraph.runs.push_back(run);
        paragraph.alignment = rtf::Paragraph::centred;
    };
    cell(0, 0, u"From"_s, true);
    cell(0, 1, u"To"_s, true);
    cell(0, 2, u"Duration"_s, true);
    const auto format = [&dateFormatter](const pvc::CDateTime& t)
    {
        if (t.IsUninitialised())
            return u"..."_s;
        QString text;
        dateFormatter->Format(text, t);
        return text;
    };
    for (std::size_t i = 0; i < periods.size(); ++i)
    {
        const SPeriod& p = periods[i];
        // For a window of 00:00 to 24:00 and a period without a start that ends at 06:00, the
        // cells show "...", 06:00 and a duration of six hours.
        const pvc::CDateTime from = p.start.IsUninitialised() ? start : p.start;
        const pvc::CDateTime to = p.end.IsUninitialised() ? end : p.end;
        QString duration;
        spanFormatter->Format(duration, to - from);
        // Row 0 is the header, hence i + 1.
        cell(i + 1, 0, format(p.start), false);
        cell(i + 1, 1, format(p.end), false);
        cell(i + 1, 2, duration, false);
    }
    document.AddTable(table);
}
} // namespace hv
