/*
 * Keeps tide tables as lists of text lines, which a shared base scrolls and paints line by line.
 * The base takes the place of a dialog item, listens for time zone and value format changes, and
 * gets its text from the derived class through MakeLines. New data or a changed zone recomputes
 * the zone, rebuilds the stored events or samples and ends in Relist. A format change needs Relist
 * alone, because the stored values don't depend on how they are shown.
 */
#include "doc/widgets/TideTableWnds.h"

#include "core/ApplicationValueFormats.h"
#include "core/StationData.h"
#include "doc/widgets/TideHeightWnd.h"
#include "mfcx/widgets/WindowFacts.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace hv
{
namespace
{
constexpr int kAuto = pvc::CDateTime::AutomaticDst;

// A validity of 0 gives empty text, 2 adds the approximate mark, and other values leave the text
// as it is.
QString Approximate(const QString& text, std::uint8_t validity)
{
    if (validity == 0)
        return {};
    return validity == 2 ? text + GetApproximateMark() : text;
}
} // namespace

CTideTableWndBase::CTideTableWndBase(CPredictorPort* predictor)
    : m_predictor(predictor), m_zone(pvc::CTimeZone())
{
}

CTideTableWndBase::~CTideTableWndBase()
{
    // The publisher holds a pointer to this window and must not call it once it is gone. m_formats
    // is null if the window never subscribed.
    if (m_formats)
        m_formats->Unsubscribe(this);
}

// Replaces the page's item of this id with this window. If the page or the item is missing it
// returns false and changes nothing.
bool CTideTableWndBase::Attach(int id, QWidget* page)
{
    QWidget* item = page ? mfcx::GetDlgItem(page, id) : nullptr;
    if (!item)
        return false;
    setParent(page);
    // The geometry has to be read before the item is deleted.
    setGeometry(item->geometry());
    // The old item gives up its id first, so that the id belongs to this window alone.
    mfcx::SetDlgCtrlID(item, 0);
    delete item;
    mfcx::SetDlgCtrlID(this, id);
    // Qt hides a widget when its parent is set, so it has to be shown again.
    show();
    // Attaching again to another page must not register the listeners twice.
    if (!m_joined)
    {
        m_joined = true;
        CInterest_TimeZone::GetMonitor().AddListener(this);
        if (SValueFormats* formats = GetApplicationValueFormats(); formats && formats->publisher)
        {
            m_formats = formats->publisher;
            m_formats->Subscribe(this);
        }
    }
    return true;
}

void CTideTableWndBase::OnPublished(CAccess_ValueFormats_Publisher&)
{
    Relist();
}

void CTideTableWndBase::ComputeZone()
{
    m_zone = CPredictorTimeZone(m_predictor, GetTimeZoneMode()).GetDisplayZone();
}

void CTideTableWndBase::Relist()
{
    m_lines = MakeLines();
    InvalidateContent();
}

// At least 1, because GetExtent divides by it.
int CTideTableWndBase::LineHeight() const
{
    return std::max(1, QFontMetrics(font()).lineSpacing());
}

void CTideTableWndBase::GetExtent(int& total, int& page, bool pageOnly)
{
    page = std::max(1, height() / LineHeight());
    if (!pageOnly)
        total = int(m_lines.size());
}

// y is the baseline, so y less the ascent is the line's top. A line is drawn if its top is inside
// the window, even if its foot is cut off: at height 40 and line height 16, three lines are drawn,
// though GetExtent counts a page of two.
void CTideTableWndBase::DrawContent(QPainter& painter)
{
    painter.setPen(palette().color(QPalette::Text));
    const int lh = LineHeight();
    const QFontMetrics metrics(font());
    int y = metrics.ascent();
    for (qsizetype i = GetScrollPosition(); i < m_lines.size() && y - metrics.ascent() < height();
         ++i, y += lh)
        painter.drawText(4, y, m_lines[i]);
}

CTideExtremeWnd::CTideExtremeWnd(CPredictorPort* predictor, bool graphNote)
    : CTideTableWndBase(predictor), m_graphNote(graphNote)
{
}

void CTideExtremeWnd::SetData(const pvc::CDateTime& start)
{
    ComputeZone();
    m_start = start;
    m_hasData = true;
    Rebuild();
}

void CTideExtremeWnd::OnTimeZoneChanged()
{
    ComputeZone();
    if (m_hasData)
        Rebuild();
}

// Fetches the events for whole local days, starting from the local midnight at or before the start
// time.
void CTideExtremeWnd::Rebuild()
{
    m_firstDayStart = m_start.Truncate(pvc::CDateTime::Day, m_zone, kAuto);
    m_end = m_firstDayStart;
    // Stepping by local days keeps the end at a local midnight, even when a daylight time change
    // makes a day 23 or 25 hours long.
    for (int i = 0; i < GetTableDays(); ++i)
        m_end = m_end.AddLocalDay(m_zone);
    m_events.clear();
    // Rounded up so the request covers the whole table: seven local days with one of 25 hours last
    // about 7.04 days, so 8 are asked for.
    const double days = std::ceil((m_end - m_firstDayStart).GetValue());
    // Without a predictor or a full day to ask for, the table counts as failed and no request is
    // made.
    m_failed = !m_predictor || days < 1 ||
               !m_predictor->GetHighLowWaters(m_events, m_firstDayStart, std::int16_t(days));
    // Whole days of the server may run past the table's last local day.
    std::erase_if(m_events,
                  [this](const STimeHeight& e) { return e.time < m_firstDayStart || e.time >= m_end; });
    Relist();
}

// Lists a heading for each table day, even one without events. After a failure the note comes
// first and the headings still follow.
QStringList CTideExtremeWnd::MakeLines() const
{
    QStringList lines;
    if (m_hasData && m_failed)
        lines << u"High and low waters not available"_s;
    const double offset = m_predictor ? m_predictor->GetDatumOffset().GetValue(pvc::CDistance::Metres) : 0;
    pvc::CDateTime day = m_firstDayStart;
    std::size_t next = 0;
    for (int i = 0; m_hasData && i < GetTableDays(); ++i)
    {
        const pvc::CDateTime nextDay = day.AddLocalDay(m_zone);
        lines << FormatShownDate(day, m_zone);
        // The index carries on from day to day, so the events must be in time order. One that
        // belongs to a later day waits until its heading has been added.
        for (; next < m_events.size() && m_events[next].time < nextDay; ++next)
        {
            const STimeHeight& e = m_events[next];
            const QString time = Approximate(FormatShownTime(0, 2, e.time, m_zone), e.timeValidity);
            // The time and the height have separate validities, so one can be blank or marked
            // while the other is plain.
            const QString height = Approximate(
                FormatShownHeight(e.height.GetValue(pvc::CDistance::Metres) + offset), e.heightValidity);
            lines << (e.isHighWater ? u"  High  "_s : u"  Low   "_s) + time + u"  "_s + height;
        }
        day = nextDay;
    }
    return lines;
}

CTideHeightsTableWnd::CTideHeightsTableWnd(CPredictorPort* predictor) : CTideTableWndBase(predictor) {}

void CTideHeightsTableWnd::SetData(const pvc::CDateTime& start, int minutes, bool safeOn, double lower,
                                   double upper)
{
    // Rebuild reads the zone and all the fields set here, so it comes last.
    ComputeZone();
    m_interval = minutes;
    m_start = start;
    m_safeOn = safeOn;
    m_safeLower = lower;
    m_safeUpper = upper;
    m_hasData = true;
    Rebuild();
}

void CTideHeightsTableWnd::OnTimeZoneChanged()
{
    ComputeZone();
    if (m_hasData)
        Rebuild();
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
    const int interval = std::max(1, m_interval);
    // The table spans a fixed number of minutes, not local days: a start in mid-afternoon makes
    // the first and last days partial.
    const int n = GetTableDays() * 1440 / interval;
    const int m = m_start.GetMinute(m_zone, kAuto);
    // With an interval of 20, a start at 14:50 goes back 50 % 20 = 10 minutes to 14:40.
    const pvc::CDateTime first = m_start.SubtractSpan(pvc::CDateTimeSpan::FromDays((m % interval) / 1440.0));
    m_days.emplace_back();
    for (int i = 0; i < n; ++i)
    {
        SHeightSample sample;
        sample.time = first.AddSpan(pvc::CDateTimeSpan::FromDays(double(i) * interval / 1440));
        pvc::CDistance height;
        if (m_predictor && m_predictor->GetHeightAt(height, sample.time))
        {
            sample.height = height.GetValue(pvc::CDistance::Metres);
            // A height that isn't finite is treated like one the predictor couldn't give.
            sample.valid = std::isfinite(sample.height);
        }
        // Compared with the day's first sample. A new list starts at the first sample on another
        // local date, so a day's length follows the zone and not a fixed count.
        if (!m_days.back().empty() && !m_days.back().front().time.IsSameLocalDay(sample.time, m_zone))
            m_days.emplace_back();
        m_days.back().push_back(sample);
    }
    Relist();
}

QStringList CTideHeightsTableWnd::MakeLines() const
{
    QStringList lines;
    const double offset = m_predictor ? m_predictor->GetDatumOffset().GetValue(pvc::CDistance::Metres) : 0;
    for (const auto& day : m_days)
    {
        // The first list is created before sampling and can be empty, in which case front() must
        // not be called.
        if (day.empty())
            continue;
        lines << FormatShownDate(day.front().time, m_zone);
        for (const SHeightSample& s : day)
        {
            QString line = u"  "_s + FormatShownTime(0, 2, s.time, m_zone);
            // Without a valid height the line shows only the time, so gaps in the prediction stay
            // visible.
            if (s.valid)
                line += u"  "_s + FormatShownHeight(s.height + offset);
            lines << line;
        }
    }
    return lines;
}
} // namespace hv
