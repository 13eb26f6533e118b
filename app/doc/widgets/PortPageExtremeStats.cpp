/*
 * Shows the highest and lowest tide events of a year, its months and the days of one month as
 * tables in a rich text view. A refresh compares the prediction time, zone, datum offset, height
 * unit and background colour with those of the last build, and stops when none has changed.
 * Otherwise it stores them, asks the port for events again if the periods or the datum call for
 * it, and writes the document anew. Heights are kept in metres in the station's datum; the stored
 * offset is added only while the text is made, so it must be set before the document is built.
 */
#include "doc/widgets/PortPageExtremeStats.h"

#include "core/AccessValueFormats.h"
#include "core/ApplicationValueFormats.h"
#include "doc/Feature_Point.h"
#include "doc/Interests.h"
#include "doc/PredictorPort.h"
#include "doc/widgets/PortPageParts.h"
#include "mfcx/widgets/SystemMetrics.h"
#include "mfcx/widgets/WindowFacts.h"
#include "pvcui/DateTimeFormatter.h"
#include "pvcui/DateTimeFormatterDB.h"
#include "pvcui/DistanceFormatter.h"
#include "rtf/Document.h"

#include <QLabel>
#include <QVBoxLayout>

#include <climits>
#include <cmath>

using namespace Qt::StringLiterals;

namespace hv
{
namespace
{
// The same value as the initial m_builtUnit, so without formats the unit never counts as changed.
// The first refresh still builds, because m_builtTime is unset then.
constexpr int kNoUnit = 12;

// Falls back to one shared default database when there are no application formats or they hold
// none, so BuildDocument can use the result without a null check.
std::shared_ptr<pvcui::CDistanceFormatterDB> HeightsWithoutUnits()
{
    if (SValueFormats* formats = GetApplicationValueFormats())
        if (auto db = CAccess_ValueFormats(*formats).GetHeightNoUnitsFormatterDB())
            return db;
    static const auto fallback = std::make_shared<pvcui::CDistanceFormatterDB>();
    return fallback;
}

// Serves only to notice a change of unit in RefreshFromModel; the cells get their formatter from
// HeightsWithoutUnits.
int SelectedHeightUnit()
{
    if (SValueFormats* formats = GetApplicationValueFormats())
        if (const auto db = CAccess_ValueFormats(*formats).GetHeightFormatterDB())
            return db->unit;
    return kNoUnit;
}

// Picks the unit named in the section titles; without application formats it is metres.
bool HeightsInFeet()
{
    SValueFormats* formats = GetApplicationValueFormats();
    return formats && CAccess_ValueFormats(*formats).GetHeightUnits() == 1;
}

void AddParagraph(rtf::Document& document, const QString& text, const char* style)
{
    document.AddParagraph(rtf::Paragraph(rtf::Text(text, style), 0));
}

// Appends a run rather than replacing the cell's text, so each cell is to be filled once. Row and
// column must lie inside the table, as the indexing isn't checked.
void SetCell(rtf::Table& table, std::size_t row, std::size_t column, const QString& text)
{
    table.rows[row][column].runs.push_back(rtf::Text(text, CPortPageExtremeStats::kStyleTable));
}

// The number of widths sets the number of columns: four widths make a table of four columns.
rtf::Table MakeTable(int rows, const std::vector<int>& widths)
{
    rtf::Table table(rows, int(widths.size()));
    table.SetCellPadding(72);
    table.SetBorderWidth(5);
    for (std::size_t c = 0; c < widths.size(); ++c)
        table.SetColumnWidth(int(c), widths[c]);
    return table;
}
} // namespace

// m_builtTime stays unset here, which makes the first refresh work out the extremes whatever the
// zone and offset are. Until then the twelve monthly records are empty and the annual one is
// unset, so there is nothing to build.
CPortPageExtremeStats::CPortPageExtremeStats(CPredictor* predictor)
    : CStatisticsPage(predictor, std::make_unique<CMyTer>(), u"Extremes"_s),
      m_footer(new QLabel(u"Footer"_s, this)), m_builtOffset(0, pvc::CDistance::Metres),
      m_builtZone(GetPageZone()), m_monthly(12)
{
    mfcx::SetDlgCtrlID(m_footer, kFooterId);
    m_footer->setWordWrap(true);
    // The cast relies on the base page having installed a vertical box layout; the footer goes
    // below what is already in it.
    static_cast<QVBoxLayout*>(layout())->addWidget(m_footer);
}

CPortPageExtremeStats::~CPortPageExtremeStats() = default;

// Worked out on each call from the current time zone mode, so a change of mode is seen at the next
// refresh.
pvc::CTimeZone CPortPageExtremeStats::GetPageZone() const
{
    return CPredictorTimeZone(GetPredictor(), GetTimeZoneMode()).GetDisplayZone();
}

void CPortPageExtremeStats::OnInitPage()
{
    CStatisticsPage::OnInitPage();
}

// Built minus new, so a raised offset gives a negative result: 0 to 0.003 m is -3. Truncation
// drops the part below a millimetre, and 1.25 to 1.2535 m is also -3.
int CPortPageExtremeStats::OffsetChange(const pvc::CDistance& built, const pvc::CDistance& offset)
{
    const double b = pvc::Metres(built), o = pvc::Metres(offset);
    // NaN is sorted out first: it would fail both range checks below and reach the conversion to
    // int, which is undefined for it.
    if (std::isnan(b))
        return std::isnan(o) ? 0 : -1;
    if (std::isnan(o))
        return 1;
    const double millimetres = std::trunc((b - o) / 0.001);
    // Converting a double beyond the range of int is undefined, so large differences stop at the
    // limits.
    if (millimetres >= double(INT_MAX))
        return INT_MAX;
    if (millimetres <= -double(INT_MAX))
        return -INT_MAX;
    return int(millimetres);
}

void CPortPageExtremeStats::RefreshFromModel()
{
    const pvc::CDateTime t = GetPredictionTime();
    const pvc::CTimeZone zone = GetPageZone();
    const int automatic = pvc::CDateTime::AutomaticDst;
    // An unset time is ruled out before its year and month are read. Both times are read in the
    // current zone, and the year counts too: April 2025 and April 2026 are different months.
    const bool sameMonth = !m_builtTime.IsUninitialised() &&
                           m_builtTime.GetYear(zone, automatic) == t.GetYear(zone, automatic) &&
                           m_builtTime.GetMonth(zone, automatic) == t.GetMonth(zone, automatic);
    const bool sameZone = m_builtZone == zone;
    const CPredictorPort* port = AsPort(GetPredictor());
    const pvc::CDistance offset = port ? port->GetDatumOffset() : pvc::CDistance(0, pvc::CDistance::Metres);
    // Measured from the offset of the last build. Small steps that return early below leave that
    // offset alone, so they add up until they make a whole millimetre.
    const int change = OffsetChange(m_builtOffset, offset);
    const int unit = SelectedHeightUnit();
    const COLORREF colour = mfcx::GetSysColor(this, mfcx::COLOR_BTNFACE);
    if (sameMonth && sameZone && change == 0 && unit == m_builtUnit && colour == m_builtColour)
        return;
    m_builtOffset = offset;
    m_builtTime = t;
    m_builtZone = zone;
    m_builtUnit = unit;
    m_builtColour = colour;
    // This is the costly part: for March it asks the port 43 times, once for each of 31 days and
    // 12 months.
    if (!sameMonth || change != 0 || !sameZone)
        ComputeExtremes(t);

    rtf::Document document(true, true);
    // The automatic colour (0), not black: the text takes the page's colour, which a sheet at night
    // changes; paper prints it black.
    document.AddCharStyle(rtf::CharStyle(kStyleTable, false, false, 0));
    document.AddCharStyle(rtf::CharStyle(kStyleBold, true, false, 0));
    BuildDocument(document);
    // The notes follow the tables, one paragraph a line, and appear even when there are no
    // extremes.
    if (const CFeature_Point* station = GetPredictor() ? GetPredictor()->GetFeature() : nullptr)
        if (const QString notes = station->GetNotes(u"\n"_s); !notes.isEmpty())
            for (const QString& line : notes.split(u'\n'))
                AddParagraph(document, line, kStyleTable);
    document.AddParagraph(rtf::Paragraph());
    GetRichText()->SetBackgroundColor(colour);
    GetRichText()->SetRTF(document.Write());
    m_footer->setText(port ? port->GetHeightsDatumText() : QString());
}

// Every event counts for both extremes, whether high or low water, so a single event of 3.1 m is
// the highest and the lowest. Without a port or with an empty or reversed span, both times stay
// unset.
SExtremes CPortPageExtremeStats::GetExtremes(const pvc::CDateTime& start, const pvc::CDateTime& end) const
{
    SExtremes extremes;
    const CPredictorPort* port = AsPort(GetPredictor());
    if (!port || !(start < end))
        return extremes;
    // Whole days cover a local day or month of any length; what lies beyond its end belongs to the next.
    const double days = std::ceil((end - start).GetValue() - 1e-9);
    std::vector<STimeHeight> events;
    // A 23-hour day asks for 1 day, a 25-hour day for 2. The 1e-9 taken off above keeps a rounding
    // error in an exact day from asking for one more, and the limit of 366 fits the 16-bit count.
    if (!port->GetHighLowWaters(events, start, std::int16_t(std::min(days, 366.0))))
        return extremes;
    bool first = true;
    for (const STimeHeight& e : events)
    {
        if (e.time < start || !(e.time < end))
            continue;
        const double h = pvc::Metres(e.height);
        // The first event is taken whatever its height; compared with the initial 0, a span with
        // only negative heights would never get a highest one.
        if (first || h > extremes.highest)
        {
            extremes.highest = h;
            extremes.timeOfHighest = e.time;
        }
        if (first || h < extremes.lowest)
        {
            extremes.lowest = h;
            extremes.timeOfLowest = e.time;
        }
        first = false;
    }
    return extremes;
}

void CPortPageExtremeStats::ComputeExtremes(const pvc::CDateTime& time)
{
    const pvc::CTimeZone zone = GetPageZone();
    const int automatic = pvc::CDateTime::AutomaticDst;

    // Days and months are exact local spans rather than runs of 24 hours from midnight, so a day of a
    // clock change (23 or 25 hours) holds its own events and none of the next day's.
    m_daily.clear();
    pvc::CDateTime day = time.Truncate(pvc::CDateTime::Month, zone, automatic);
    const int days = day.GetDaysInMonth(zone, automatic);
    for (int i = 0; i < days; ++i)
    {
        const pvc::CDateTime next = day.AddLocalDay(zone);
        // Days without events are left out, so an index in m_daily is not a day of the month.
        if (const SExtremes e = GetExtremes(day, next); e.HasEvents())
            m_daily.push_back(e);
        day = next;
    }

    // Months keep their place even when empty, so index 0 is always January.
    m_monthly.assign(12, SExtremes());
    pvc::CDateTime month = time.Truncate(pvc::CDateTime::Year, zone, automatic);
    for (SExtremes& record : m_monthly)
    {
        const pvc::CDateTime next = month.AddLocalMonth(zone);
        record = GetExtremes(month, next);
        month = next;
    }

    // Only months with events take part: an empty month's zeros are no heights.
    m_annual = SExtremes();
    bool first = true;
    for (const SExtremes& record : m_monthly)
    {
        if (!record.HasEvents())
            continue;
        // The strict comparisons leave equal heights with the earlier month.
        if (first || record.highest > m_annual.highest)
        {
            m_annual.highest = record.highest;
            m_annual.timeOfHighest = record.timeOfHighest;
        }
        if (first || record.lowest < m_annual.lowest)
        {
            m_annual.lowest = record.lowest;
            m_annual.timeOfLowest = record.timeOfLowest;
        }
        first = false;
    }
}

void CPortPageExtremeStats::BuildDocument(rtf::Document& document) const
{
    // No month had an event, so the document is left as it came.
    if (m_annual.timeOfHighest.IsUninitialised())
        return;
    const pvc::CTimeZone zone = GetPageZone();
    const int automatic = pvc::CDateTime::AutomaticDst;
    const auto dates = GetApplicationDateTimes();
    const auto dateFormatter = dates->Get(1, 2, zone, dates->GetLocale(), dates->GetDstMode());
    const auto heightDB = HeightsWithoutUnits();
    const auto heightFormatter = heightDB->Get(heightDB->unit);
    QStringList monthNames, shortNames;
    dateFormatter->GetMonthNames(monthNames, shortNames);

    const QString year = QString::asprintf("%04i", m_annual.timeOfHighest.GetYear(zone, automatic));
    const QString unit = HeightsInFeet() ? u"ft"_s : u"m"_s;
    const auto time = [&dateFormatter](const pvc::CDateTime& t)
    {
        QString text;
        dateFormatter->Format(text, t);
        return text;
    };
    // Moves the height from the station's datum to the shown one: 3.6 m with an offset of 0.2 m is
    // formatted as 3.8 m.
    const auto height = [this, &heightFormatter](double metres)
    {
        const pvc::CDistance shown(metres + pvc::Metres(m_builtOffset), pvc::CDistance::Metres);
        return heightFormatter ? pvcui::FormatDistance(shown, *heightFormatter)
                               : FormatHeight(pvc::Metres(shown));
    };
    // Fills four cells from the given column on, the lowest before the highest. The monthly table
    // starts at column 1 to leave room for the name.
    const auto fill = [&](rtf::Table& table, std::size_t row, std::size_t column, const SExtremes& e)
    {
        SetCell(table, row, column, time(e.timeOfLowest));
        SetCell(table, row, column + 1, height(e.lowest));
        SetCell(table, row, column + 2, time(e.timeOfHighest));
        SetCell(table, row, column + 3, height(e.highest));
    };

    if (!m_annual.timeOfLowest.IsUninitialised())
    {
        AddParagraph(document, u"Annual extremes for %1 (%2)"_s.arg(year, unit), kStyleBold);
        rtf::Table table = MakeTable(1, {2000, 1000, 2000, 1000});
        fill(table, 0, 0, m_annual);
        document.AddTable(table);
        document.AddParagraph(rtf::Paragraph());
    }

    AddParagraph(document, u"Monthly extremes for %1 (%2)"_s.arg(year, unit), kStyleBold);
    // Collects the months to show before the table is sized. With January and June empty, row 0 is
    // February and row 4 is July.
    std::vector<std::size_t> months;
    for (std::size_t m = 0; m < m_monthly.size(); ++m)
        if (m_monthly[m].HasEvents())
            months.push_back(m);
    rtf::Table monthly = MakeTable(int(months.size()), {1200, 2000, 1000, 2000, 1000});
    for (std::size_t row = 0; row < months.size(); ++row)
    {
        SetCell(monthly, row, 0,
                months[row] < std::size_t(monthNames.size()) ? monthNames[qsizetype(months[row])]
                                                             : QString());
        fill(monthly, row, 1, m_monthly[months[row]]);
    }
    document.AddTable(monthly);
    document.AddParagraph(rtf::Paragraph());

    // The year can have events while the chosen month has none; the daily section is then left
    // out.
    if (!m_daily.empty())
    {
        // Months count from 1 and the names from 0: March is 3 and takes entry 2.
        const int month = m_daily.front().timeOfHighest.GetMonth(zone, automatic);
        const QString name = month >= 1 && month <= monthNames.size() ? monthNames[month - 1] : QString();
        AddParagraph(document, u"Daily extremes for %1 %2 (%3)"_s.arg(name, year, unit), kStyleBold);
        rtf::Table daily = MakeTable(int(m_daily.size()), {2000, 1000, 2000, 1000});
        for (std::size_t row = 0; row < m_daily.size(); ++row)
            fill(daily, row, 0, m_daily[row]);
        document.AddTable(daily);
        document.AddParagraph(rtf::Paragraph());
    }
}
} // namespace hv
