/*
 * Samples a port's heights at a fixed interval, groups the samples by local day and flows the day
 * blocks through columns on screen and on paper, or writes them out as text. New data or a changed
 * zone rebuilds the samples and invalidates the content. GetExtent then finds where each column
 * begins, and DrawPage starts from there on screen, or from the print cursor on paper.
 * BeginPrinting has to come before the first page, because each printed page resumes where the
 * last one stopped.
 */
#include "doc/widgets/TideHeightsTableWnd.h"

#include "core/StationData.h"
#include "doc/widgets/TideHeightWnd.h"

#include <QFont>
#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace hv
{
namespace
{
constexpr int kHeightsTableAutoDst = pvc::CDateTime::AutomaticDst;
} // namespace

CTideHeightsTableWnd::CTideHeightsTableWnd(CPredictorPort* predictor)
    : CTableWnd(predictor), m_port(predictor)
{
}

void CTideHeightsTableWnd::SetData(const pvc::CDateTime& start, int minutes, bool safeOn, double lower,
                                   double upper)
{
    // The zone has to be current before Rebuild, which uses it to find the starting minute and to
    // split the samples into days.
    ComputeZone();
    m_interval = minutes;
    m_start = start;
    m_safeOn = safeOn;
    m_safeLower = lower;
    m_safeUpper = upper;
    m_hasData = true;
    Rebuild();
    InvalidateContent();
}

void CTideHeightsTableWnd::OnTimeZoneChanged()
{
    ComputeZone();
    if (!m_hasData)
        return;
    Rebuild();
    InvalidateContent();
}

std::size_t CTideHeightsTableWnd::GetSampleCount() const
{
    std::size_t count = 0;
    for (const auto& day : m_days)
        count += day.size();
    return count;
}

void CTideHeightsTableWnd::Rebuild()
{
    m_days.clear();
    // The print cursor indexes m_days, so it can't outlive the old list.
    m_printDay = m_printRow = 0;
    // At least 1, since the interval is a divisor below.
    const int interval = std::max(1, m_interval);
    // Counts whole intervals in days of 1440 minutes: one table day at 60 minutes gives 24
    // samples, and at 50 minutes 28, the remainder being dropped.
    const int n = GetTableDays() * 1440 / interval;
    const int m = m_start.GetMinute(m_zone, kHeightsTableAutoDst);
    // Steps back to the grid within the hour: a start at 10:47 with an interval of 30 has 47 % 30
    // = 17, so the first sample is at 10:30.
    const pvc::CDateTime first = m_start.SubtractSpan(pvc::CDateTimeSpan::FromDays((m % interval) / 1440.0));
    // One list exists from the outset so that back() is valid in the loop. It stays empty if there
    // are no samples, so readers must allow for an empty day.
    m_days.emplace_back();
    for (int i = 0; i < n; ++i)
    {
        SHeightSample sample;
        // Each time is worked out from the first one, not from the one before, so rounding errors
        // don't add up.
        sample.time = first.AddSpan(pvc::CDateTimeSpan::FromDays(double(i) * interval / 1440));
        pvc::CDistance height;
        // A sample without a usable height is still kept, with valid false, so its time appears in
        // the table.
        if (m_port && m_port->GetHeightAt(height, sample.time))
        {
            sample.height = height.GetValue(pvc::CDistance::Metres);
            sample.valid = std::isfinite(sample.height);
        }
        if (!m_days.back().empty() && !m_days.back().front().time.IsSameLocalDay(sample.time, m_zone))
            m_days.emplace_back();
        m_days.back().push_back(sample);
    }
}

// Adds the datum offset at display time, so the stored heights stay independent of it. Callers
// check valid first.
QString CTideHeightsTableWnd::HeightText(const SHeightSample& s) const
{
    const double offset = m_port ? m_port->GetDatumOffset().GetValue(pvc::CDistance::Metres) : 0;
    return FormatShownHeight(s.height + offset);
}

// Compares neighbours within one day only. Row 0 is never marked, even if the change fell between
// it and the previous day's last sample.
bool CTideHeightsTableWnd::IsDstChangeBefore(std::size_t d, std::size_t row) const
{
    if (d >= m_days.size())
        return false;
    const std::vector<SHeightSample>& day = m_days[d];
    return row > 0 && row < day.size() && m_zone.UsesDaylightSaving() &&
           day[row - 1].time.IsDaylightTime(m_zone) != day[row].time.IsDaylightTime(m_zone);
}

// Also leaves the table font selected in the painter, which DrawPage relies on. A block is as wide
// as the time and height together or the date, whichever is wider, and the pitch adds a tenth as a
// gap: B = 120 gives 132. The pitch is at least 1 because callers divide by it.
CTideHeightsTableWnd::SLayout CTideHeightsTableWnd::Measure(QPainter& dc)
{
    SLayout l;
    l.m = SelectTableFont(dc);
    const pvc::CDateTime sample = GetSampleInstant(m_zone);
    l.T = TextWidth(dc, FormatShownTime(0, 2, sample, m_zone)) + 2 * l.m.avg;
    l.H = TextWidth(dc, FormatShownHeight(20)) + 2 * l.m.avg;
    l.D = TextWidth(dc, FormatShownDate(sample, m_zone)) + 2 * l.m.avg;
    l.B = std::max(l.T + l.H, l.D);
    l.pitch = std::max(1, l.B + l.B / 10);
    return l;
}

int CTideHeightsTableWnd::GetColumnPitch()
{
    // A one-pixel image is enough to give a painter for measuring text outside a paint event.
    QImage scratch(1, 1, QImage::Format_RGB32);
    QPainter dc(&scratch);
    return Measure(dc).pitch;
}

void CTideHeightsTableWnd::GetExtent(int& total, int& page, bool pageOnly)
{
    QImage scratch(1, 1, QImage::Format_RGB32);
    QPainter dc(&scratch);
    const SLayout l = Measure(dc);
    const int w = l.m.w, L = l.m.L, P = l.m.P;
    // Only columns that fit whole are counted. A pageOnly call ends here and leaves the total and
    // the column starts as they were.
    page = width() / l.pitch;
    if (pageOnly)
        return;
    // The drawing's flow without drawing; "DST changed" lines are not counted.
    std::vector<std::size_t> rows;
    for (const auto& day : m_days)
        rows.push_back(day.size());
    m_columnStarts = FlowDayColumns(rows, height(), w, L, P);
    total = int(m_columnStarts.size());
}

void CTideHeightsTableWnd::BeginPrinting(const SPrintInfo&)
{
    m_printDay = 0;
    m_printRow = 0;
    m_printDstShown = false;
}

// Walks days and rows from the starting point, moving to the next column when the current one is
// full. Where the walk stops when printing becomes the cursor for the next page.
bool CTideHeightsTableWnd::DrawPage(QPainter& dc, const QRect& area, bool printing)
{
    dc.save();
    dc.setClipRect(area);
    PaintBackground(dc, area, printing);
    const SLayout l = Measure(dc);
    const int w = l.m.w, L = l.m.L, P = l.m.P, avg = l.m.avg, T = l.T, H = l.H, B = l.B;
    const QColor normal = TextColour(printing);
    const QColor grey = GreyColour(printing);
    const QFont tableFont = dc.font();
    QFont small = tableFont;
    small.setPixelSize(std::max(1, int(std::lround(8.0 * dc.device()->logicalDpiY() / 72))));
    const QPen thick(normal, 2 * w, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    const QPen thin(normal, w);
    const int columns = area.width() / l.pitch;

    std::size_t day = 0, row = 0;
    if (printing)
    {
        day = m_printDay;
        row = m_printRow;
    }
    else
    {
        // A position without a known column start falls back to the first sample of the first day.
        const int position = GetScrollPosition();
        if (position >= 0 && position < int(m_columnStarts.size()))
        {
            day = std::size_t(m_columnStarts[std::size_t(position)].first);
            row = std::size_t(m_columnStarts[std::size_t(position)].second);
        }
    }
    // An area that cannot hold a heading and one row would take nothing and ask for another page.
    const bool fits = columns > 0 && area.height() >= w + L + 2 * w + P;
    bool dstShown = printing && m_printDstShown;
    bool drew = false;
    int column = 0;
    int y = area.top() + w;
    bool stop = !fits;
    // Moves to the top of the next column. When none is left it returns false and sets stop, which
    // also ends the outer loop.
    const auto nextColumn = [&]
    {
        ++column;
        y = area.top() + w;
        stop = column >= columns;
        return !stop;
    };
    // Only the first day drawn can begin partway; later ones start at row 0.
    for (; !stop && day < m_days.size(); ++day, row = 0)
    {
        const std::vector<SHeightSample>& samples = m_days[day];
        if (row >= samples.size())
            continue;
        // A block isn't begun with less than two rows and the heading's borders left. The 1 is
        // added because QRect::bottom() is the last row inside the rectangle.
        if (area.bottom() + 1 - y < 2 * P + 2 * w && !nextColumn())
            break;
        int x0 = area.left() + column * l.pitch + w;
        // A day carried on from an earlier column or page gets no second heading.
        if (row == 0)
        {
            dc.setPen(thick);
            dc.setBrush(Qt::NoBrush);
            dc.drawPolygon(QPolygon({QPoint(x0 + w, y), QPoint(x0 + B, y), QPoint(x0 + B, y + L + 2 * w),
                                     QPoint(x0 + w, y + L + 2 * w)}));
            dc.setPen(normal);
            DrawTextAt(dc, x0 + B / 2, y + P, kAlignCenter, FormatShownDate(samples.front().time, m_zone));
            y += L + 2 * w;
        }
        for (; row < samples.size(); ++row)
        {
            // Worked out again for each row, since the row before may have moved to a new column.
            x0 = area.left() + column * l.pitch + w;
            if (IsDstChangeBefore(day, row) && !dstShown)
            {
                dc.setFont(small);
                dc.setPen(grey);
                DrawTextAt(dc, x0 + avg + (T + H - 2 * avg) / 2, y + P, kAlignCenter, u"DST changed"_s);
                dc.setFont(tableFont);
                y += P;
                if (area.bottom() + 1 - y < P)
                {
                    // The sample follows on the next column or page, without the line again.
                    dstShown = true;
                    // The row isn't advanced here, so the next page begins with this very sample,
                    // and dstShown keeps the line from being repeated.
                    if (!nextColumn())
                        break;
                    x0 = area.left() + column * l.pitch + w;
                }
            }
            // Cleared once the sample itself is being drawn, so that a later change gets its own
            // line.
            dstShown = false;
            const SHeightSample& s = samples[row];
            dc.setPen(thin);
            dc.drawLine(x0, y, x0, y + P);
            dc.drawLine(x0 + B, y, x0 + B, y + P);
            QColor colour = normal;
            if (s.valid)
            {
                // The limits are compared with the stored metres, before the datum offset is
                // added.
                if (m_safeOn && (s.height < m_safeLower || s.height > m_safeUpper))
                    colour = grey;
                dc.setPen(colour);
                DrawTextAt(dc, x0 - avg + T + H, y + P, kAlignRight, HeightText(s));
            }
            dc.setPen(colour);
            DrawTextAt(dc, x0 - avg + T, y + P, kAlignRight, FormatShownTime(0, 2, s.time, m_zone));
            drew = true;
            y += P;
            // The last row closes the block with a bottom line and leaves one row height free
            // before the next day.
            if (row + 1 == samples.size())
            {
                dc.setPen(thin);
                dc.drawLine(x0, y, x0 + B + w, y);
                y += P;
            }
            if (area.bottom() + 1 - y < P && !nextColumn())
            {
                // The break skips the loop's own increment, and without this step the sample just
                // drawn would be printed again on the next page.
                ++row;
                break;
            }
        }
        if (stop)
            break;
    }
    if (printing)
    {
        // A page that ended on a day's last row moves the cursor to the next day: with 24 rows,
        // day 2 row 24 becomes day 3 row 0. HasMorePages looks at the day alone, so without this a
        // finished table would ask for another page.
        if (day < m_days.size() && row >= m_days[day].size())
        {
            ++day;
            row = 0;
        }
        m_printDay = day;
        m_printRow = row;
        m_printDstShown = dstShown;
    }
    dc.restore();
    return drew;
}

QString CTideHeightsTableWnd::GetCsvText() const
{
    QString text = TextHeader();
    text += u"Time,Height (%1)\r\n"_s.arg(GetHeightUnitName());
    for (const auto& day : m_days)
        for (const SHeightSample& s : day)
        {
            const QString time = FormatShownTime(1, 2, s.time, m_zone);
            // The unit is in the heading, so it is taken off each value. A sample without a height
            // gives its time alone, with no comma.
            text += s.valid ? time + u',' + WithoutUnit(HeightText(s)) + u"\r\n"_s : time + u"\r\n"_s;
        }
    return text + u"\r\n"_s + TextFooter();
}

QString CTideHeightsTableWnd::GetFixedText() const
{
    QString text = TextHeader();
    for (const auto& day : m_days)
    {
        if (day.empty())
            continue;
        text += FormatShownDate(day.front().time, m_zone) + u"\r\n"_s;
        for (const SHeightSample& s : day)
        {
            const QString time = FormatShownTime(0, 2, s.time, m_zone);
            // Positive field widths align to the right: a time of five characters gets three
            // leading spaces. Longer text is not cut.
            text += s.valid ? u"%1%2\r\n"_s.arg(time, 8).arg(HeightText(s), 10) : u"%1\r\n"_s.arg(time, 8);
        }
        text += u"\r\n"_s;
    }
    return text + u"\r\n"_s + TextFooter();
}

void CTideHeightsTableWnd::OnPrint()
{
    PrintTable(false);
}
} // namespace hv
