/*
 * Samples a stream at regular steps, groups the samples by local day and shows them in columns on
 * screen, on paper and as text. SetData fixes start and interval and Rebuild asks the predictor;
 * drawing and text output then read only the stored days. GetExtent works out where each column
 * starts, and DrawPage uses that for scrolling, while printing carries its own position from page
 * to page.
 */
#include "doc/widgets/StreamRatesTableWnd.h"

#include "core/StationData.h"
#include "doc/widgets/SimplePrintText.h"
#include "doc/widgets/SimplePrintTides.h"
#include "doc/widgets/StreamFormats.h"
#include "doc/widgets/TideHeightWnd.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace hv
{
namespace
{
constexpr int kRatesAutoDst = pvc::CDateTime::AutomaticDst;

double Speed(const CStreamRatesTableWnd::SRateSample& s)
{
    return s.velocity.GetSpeed().GetValue(pvc::CSpeed::MetresPerSecond);
}

// The rate and, from 0.05 knot, the direction of a valid sample; both empty otherwise.
std::pair<QString, QString> SampleTexts(const CStreamRatesTableWnd::SRateSample& s, bool withUnits)
{
    if (!s.valid)
        return {};
    const double speed = Speed(s);
    return {FormatStreamRate(speed, withUnits),
            IsDirectionShown(speed) ? FormatStreamBearing(s.velocity.GetDirection(), 3, withUnits)
                                    : QString()};
}
} // namespace

// Any unknown code means an hour, so the result is never zero and can be divided by.
int GetStreamIntervalMinutes(int code)
{
    switch (code)
    {
    case 1:
        return 5;
    case 2:
        return 10;
    case 3:
        return 20;
    case 4:
        return 30;
    default:
        return 60;
    }
}

CStreamRatesTableWnd::CStreamRatesTableWnd(CPredictorStream* predictor)
    : CTableWnd(predictor), m_stream(predictor)
{
}

void CStreamRatesTableWnd::SetData(const pvc::CDateTime& start, int code)
{
    // The zone comes first, because Rebuild uses it to align the start and to split the days; code
    // and start must be stored before it too.
    ComputeZone();
    m_code = code;
    m_start = start;
    m_hasData = true;
    Rebuild(GetTableDays() * 1440 / GetStreamIntervalMinutes(code));
    InvalidateContent();
}

void CStreamRatesTableWnd::OnTimeZoneChanged()
{
    ComputeZone();
    // Before the first SetData there is no start to rebuild from.
    if (!m_hasData)
        return;
    Rebuild(GetTableDays() * 1440 / GetStreamIntervalMinutes(m_code));
    InvalidateContent();
}

std::size_t CStreamRatesTableWnd::GetSampleCount() const
{
    std::size_t count = 0;
    for (const auto& day : m_days)
        count += day.size();
    return count;
}

void CStreamRatesTableWnd::Rebuild(int n)
{
    m_days.clear();
    // The print position indexes the old days and would be meaningless in the new ones.
    m_printDay = m_printRow = 0;
    const int step = GetStreamIntervalMinutes(m_code);
    const int minute = m_start.GetMinute(m_zone, kRatesAutoDst);
    // Moves the start back to a whole step in local time: 10:47 at 20 minutes goes back 7 to
    // 10:40, at an hour back 47 to 10:00. Seconds are left as they are.
    const pvc::CDateTime first = m_start.SubtractSpan(pvc::CDateTimeSpan::FromDays((minute % step) / 1440.0));
    // One empty day to begin with, so back() is valid in the loop; if n is 0 it stays empty, and
    // readers must allow for that.
    m_days.emplace_back();
    for (int i = 0; i < n; ++i)
    {
        SRateSample sample;
        // Counted from the first instant rather than from the previous sample, so rounding errors
        // do not add up.
        sample.time = first.AddSpan(pvc::CDateTimeSpan::FromDays(double(i) * step / 1440));
        pvc::CVelocity velocity;
        // Without a stream, an answer or finite components the sample stays invalid but is still
        // stored, so its time keeps a row.
        if (m_stream && m_stream->GetVelocityAt(velocity, sample.time) && std::isfinite(velocity.GetEast()) &&
            std::isfinite(velocity.GetNorth()))
        {
            sample.valid = true;
            sample.velocity = velocity;
        }
        // A new day starts when the local date differs from that of the day's first sample, so the
        // first and last days may be partial.
        if (!m_days.back().empty() && !m_days.back().front().time.IsSameLocalDay(sample.time, m_zone))
            m_days.emplace_back();
        m_days.back().push_back(sample);
    }
}

CStreamRatesTableWnd::SLayout CStreamRatesTableWnd::Measure(QPainter& dc)
{
    SLayout l;
    l.m = SelectTableFont(dc);
    const pvc::CDateTime sample = GetSampleInstant(m_zone);
    l.T = TextWidth(dc, FormatShownTime(0, 2, sample, m_zone)) + 2 * l.m.avg;
    // 51.4393 m/s is 99.99 knots, which reads 100.0 at one decimal, so the column has room for a
    // three-digit rate.
    l.R = TextWidth(dc, FormatStreamRate(51.4393, true)) + 2 * l.m.avg;
    l.D = TextWidth(dc, FormatStreamBearing(pvc::CBrg(359.9, pvc::CAngle::Degrees), 3, true)) + 2 * l.m.avg;
    const int date = TextWidth(dc, FormatShownDate(sample, m_zone)) + 2 * l.m.avg;
    l.B = std::max(l.T + l.R + l.D, date);
    // A tenth of the block's width separates columns: 200 gives a pitch of 220. At least 1,
    // because widths are divided by it.
    l.pitch = std::max(1, l.B + l.B / 10);
    return l;
}

void CStreamRatesTableWnd::GetExtent(int& total, int& page, bool pageOnly)
{
    // A painter on a one-pixel image is enough to measure text outside a paint event.
    QImage scratch(1, 1, QImage::Format_RGB32);
    QPainter dc(&scratch);
    const SLayout l = Measure(dc);
    const int w = l.m.w, L = l.m.L, P = l.m.P;
    page = width() / l.pitch;
    if (pageOnly)
        return;
    // The drawing's flow without drawing.
    std::vector<std::size_t> rows;
    for (const auto& day : m_days)
        rows.push_back(day.size());
    // This flow must break columns where DrawPage does; if only one of them is changed, scrolling
    // starts at the wrong rows.
    m_columnStarts = FlowDayColumns(rows, height(), w, L, P);
    total = int(m_columnStarts.size());
}

void CStreamRatesTableWnd::BeginPrinting(const SPrintInfo&)
{
    m_printDay = 0;
    m_printRow = 0;
}

// Draws as many columns as fit and returns whether any row was drawn. Printing resumes at the
// stored position and leaves the next one behind; the screen starts at the scroll position's
// column, or at the first row if that is out of range.
bool CStreamRatesTableWnd::DrawPage(QPainter& dc, const QRect& area, bool printing)
{
    dc.save();
    dc.setClipRect(area);
    PaintBackground(dc, area, printing);
    const SLayout l = Measure(dc);
    const int w = l.m.w, L = l.m.L, P = l.m.P, T = l.T, R = l.R, D = l.D, B = l.B;
    const QColor normal = TextColour(printing);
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
        const int position = GetScrollPosition();
        if (position >= 0 && position < int(m_columnStarts.size()))
        {
            day = std::size_t(m_columnStarts[std::size_t(position)].first);
            row = std::size_t(m_columnStarts[std::size_t(position)].second);
        }
    }
    // An area that cannot hold a heading and one row would take nothing and ask for another page.
    const bool fits = columns > 0 && area.height() >= w + L + 2 * w + P;
    bool drew = false;
    int column = 0;
    int y = area.top() + w;
    bool stop = !fits;
    // Moves to the top of the next column; false, with stop set, when the area has no more.
    const auto nextColumn = [&]
    {
        ++column;
        y = area.top() + w;
        stop = column >= columns;
        return !stop;
    };
    for (; !stop && day < m_days.size(); ++day, row = 0)
    {
        const std::vector<SRateSample>& samples = m_days[day];
        if (row >= samples.size())
            continue;
        // A day is not begun too close to the bottom. If no column is left, day and row stay as
        // they are and the next page begins with them.
        if (area.bottom() + 1 - y < 2 * P + 2 * w && !nextColumn())
            break;
        int x0 = area.left() + column * l.pitch + w;
        // Only a day's first row gets the date heading; a day carried over goes on without it.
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
            // Worked out again for each row, since the previous one may have moved to the next
            // column.
            x0 = area.left() + column * l.pitch + w;
            const SRateSample& s = samples[row];
            dc.setPen(thin);
            dc.drawLine(x0, y, x0, y + P);
            dc.drawLine(x0 + B, y, x0 + B, y + P);
            dc.setPen(normal);
            DrawTextAt(dc, x0 + T / 2, y + P, kAlignCenter, FormatShownTime(0, 2, s.time, m_zone));
            const auto [rate, direction] = SampleTexts(s, true);
            if (!rate.isEmpty())
                DrawTextAt(dc, x0 + T + R / 2, y + P, kAlignCenter, rate);
            if (!direction.isEmpty())
                DrawTextAt(dc, x0 + T + R + D / 2, y + P, kAlignCenter, direction);
            drew = true;
            y += P;
            // The day's last row closes the box and leaves one row's height free below it.
            if (row + 1 == samples.size())
            {
                dc.setPen(thin);
                dc.drawLine(x0, y, x0 + B + w, y);
                y += P;
            }
            if (area.bottom() + 1 - y < P && !nextColumn())
            {
                // This row is already drawn, and the break skips the loop's own increment, so it
                // is counted here.
                ++row;
                break;
            }
        }
        // Leaves before the outer loop moves on to the next day, which would lose the row reached.
        if (stop)
            break;
    }
    if (printing)
    {
        // A page that ended with a day's last row continues at the next day's first, so that its
        // heading is drawn.
        if (day < m_days.size() && row >= m_days[day].size())
        {
            ++day;
            row = 0;
        }
        m_printDay = day;
        m_printRow = row;
    }
    dc.restore();
    return drew;
}

QString CStreamRatesTableWnd::Footer() const
{
    return CSimplePrintText::GetStreamFooter(m_predictor) + u"\r\n"_s;
}

QString CStreamRatesTableWnd::GetCsvText() const
{
    QString text = TextHeader();
    text += u"Time,Rate (%1),Bearing(\u00b0)\r\n"_s.arg(GetStreamRateUnitName());
    for (const auto& day : m_days)
        for (const SRateSample& s : day)
        {
            // Units stand in the heading instead. An invalid sample gives a line with the time and
            // two empty fields.
            const auto [rate, direction] = SampleTexts(s, false);
            text += FormatShownTime(1, 2, s.time, m_zone) + u',' + rate + u',' + direction + u"\r\n"_s;
        }
    return text + Footer();
}

QString CStreamRatesTableWnd::GetFixedText() const
{
    QString text = TextHeader();
    for (const auto& day : m_days)
    {
        if (day.empty())
            continue;
        text += u"\r\n"_s + FormatShownDate(day.front().time, m_zone) + u"\r\n"_s;
        for (const SRateSample& s : day)
        {
            const auto [rate, direction] = SampleTexts(s, true);
            // Each field is padded on the left to 10 characters, so 1.5 kn gets four spaces, and
            // empty texts still keep the columns aligned.
            text += u"%1 %2 %3\r\n"_s.arg(FormatShownTime(0, 2, s.time, m_zone), 10)
                        .arg(rate, 10)
                        .arg(direction, 10);
        }
    }
    return text + Footer();
}

void CStreamRatesTableWnd::OnPrint()
{
    CSimplePrintTides job(this, u"Zelvane Table"_s, false);
    const CSimplePrintText text(m_predictor, &m_start);
    job.SetHeader(text.GetHeaderText());
    // Taken without the line end that Footer() adds for the text forms.
    job.SetFooter(CSimplePrintText::GetStreamFooter(m_predictor));
    job.Print();
}
} // namespace hv
