/*
 * Collects the high and low waters and moon phases of a run of local days and presents them as
 * framed day blocks on screen and paper, and as copied texts. SetData and a change of time zone
 * both lead to Rebuild, which fills the days, the flat event list, the phases and the largest
 * counts per day; everything else reads these. Until SetData is called there are no days, and the
 * outputs have none to show. On screen, GetExtent must first record where each block row starts,
 * since DrawPage looks up its first day there. DrawPage in turn notes which days it showed, and
 * MakeVisibleLines reads that back.
 */
#include "doc/widgets/TideExtremeWnd.h"

#include "astro/MoonPhase.h"
#include "core/StationData.h"
#include "doc/Feature_Point.h"
#include "doc/widgets/TideHeightWnd.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace hv
{
namespace
{
// Used wherever a local midnight is cut, so the first day and the moon search start from the same
// instant.
constexpr int kExtremeAutoDst = pvc::CDateTime::AutomaticDst;

// State 0 means missing and gives an empty text, 2 adds the approximate mark, and other states
// leave the text plain.
QString Marked(const QString& text, std::uint8_t state)
{
    if (state == 0)
        return {};
    return state == 2 ? text + GetApproximateMark() : text;
}

// Heights the server could not give as numbers are shown as missing.
std::uint8_t HeightState(const STimeHeight& e)
{
    // The event's time keeps its own validity, so a row can show a time beside an empty height.
    return std::isfinite(e.height.GetValue(pvc::CDistance::Metres)) ? e.heightValidity : 0;
}
} // namespace

// The port may be null: Rebuild then finds no events, Shown adds no offset and the moon is drawn
// as in the north. The day count is fixed here for the life of the table.
CTideExtremeWnd::CTideExtremeWnd(CPredictorPort* predictor, bool graphNote)
    : CTableWnd(predictor), m_port(predictor), m_graphNote(graphNote), m_dayCount(GetTableDays())
{
}

void CTideExtremeWnd::SetData(const pvc::CDateTime& start)
{
    // The zone comes first, because the local midnight below depends on it.
    ComputeZone();
    m_start = start;
    m_hasData = true;
    m_firstDayStart = m_start.Truncate(pvc::CDateTime::Day, m_zone, kExtremeAutoDst);
    Rebuild();
    InvalidateContent();
}

void CTideExtremeWnd::OnTimeZoneChanged()
{
    ComputeZone();
    if (!m_hasData)
        return;
    // The cut starts again from the time given to SetData, not from the old midnight. For a start
    // at 12:00 UTC the old midnight is 00:00 UTC, which at five hours behind UTC is 19:00 of the
    // day before; cutting that would move the table back a day.
    m_firstDayStart = m_start.Truncate(pvc::CDateTime::Day, m_zone, kExtremeAutoDst);
    Rebuild();
    InvalidateContent();
}

void CTideExtremeWnd::Rebuild()
{
    for (auto& phases : m_phases)
        phases.clear();
    // A negative count is raised to zero before the cast, as it would otherwise turn into a huge
    // size.
    m_days.assign(std::size_t(std::max(m_dayCount, 0)), {});
    pvc::CDateTime dayStart = m_firstDayStart;
    for (SExtremeDay& day : m_days)
    {
        day.start = dayStart;
        // Each day ends exactly where the next begins, so a change of clocks leaves no gap or
        // overlap between days.
        day.nextStart = dayStart.AddLocalDay(m_zone);
        dayStart = day.nextStart;
    }
    // At least one high and one low place is kept, so a block has room for both labels even on
    // days without events.
    m_maxHighs = m_maxLows = 1;
    m_events.clear();
    if (m_days.empty())
        return;
    // The request is in whole days, rounded up to cover a longer week: seven days with one of 25
    // hours last about 7.04 days, so 8 are asked for. Events past the last local day are dropped
    // below.
    const double d = std::ceil((m_days.back().nextStart - m_days.front().start).GetValue());
    if (d < 1)
        return;
    std::vector<STimeHeight> events;
    if (m_port && m_port->GetHighLowWaters(events, m_days.front().start, std::int16_t(d)))
    {
        std::size_t index = 0;
        for (const STimeHeight& e : events)
        {
            // The index only moves forward, so the events must come in time order and begin no
            // earlier than the first day. An event that fits none of the remaining days carries
            // the index to the end, and the filling stops there.
            while (index < m_days.size() && !m_days[index].start.IsSameLocalDay(e.time, m_zone))
                ++index;
            if (index == m_days.size())
                break;
            (e.isHighWater ? m_days[index].highs : m_days[index].lows).push_back(e);
        }
    }
    m_events.clear();
    for (const SExtremeDay& day : m_days)
    {
        // Highs and lows of a day merged back into time order.
        const std::size_t from = m_events.size();
        // Only the part added for this day is sorted, from its first position on. Highs at 03:10
        // and 15:40 followed by lows at 09:20 and 21:50 become 03:10, 09:20, 15:40, 21:50.
        m_events.insert(m_events.end(), day.highs.begin(), day.highs.end());
        m_events.insert(m_events.end(), day.lows.begin(), day.lows.end());
        std::stable_sort(m_events.begin() + std::ptrdiff_t(from), m_events.end(),
                         [](const STimeHeight& a, const STimeHeight& b) { return a.time < b.time; });
        // The largest counts of all days set the height of every block, so the blocks line up in
        // rows.
        m_maxHighs = std::max(m_maxHighs, int(day.highs.size()));
        m_maxLows = std::max(m_maxLows, int(day.lows.size()));
    }
    const pvc::CDateTime t0 = m_start.Truncate(pvc::CDateTime::Day, m_zone, kExtremeAutoDst);
    // There are four phase lists, so a type outside 0 to 3 is passed over before it is used as an
    // index.
    for (const astro::CMoonPhase& p : astro::CalculateEvents(t0, pvc::CDateTimeSpan::FromDays(m_dayCount)))
        if (p.type >= 0 && p.type < 4)
            m_phases[p.type].push_back(p.time);
}

bool CTideExtremeWnd::HasPhase(std::size_t day, int phase) const
{
    // The day is used as an index without a check; GetMoonSymbol and GetMoonText both test it
    // before they call.
    return std::any_of(m_phases[phase].begin(), m_phases[phase].end(),
                       [&](const pvc::CDateTime& t) { return m_days[day].start.IsSameLocalDay(t, m_zone); });
}

int CTideExtremeWnd::GetMoonSymbol(std::size_t day) const
{
    if (day >= m_days.size())
        return -1;
    for (const int phase : {astro::CMoonPhase::FullMoon, astro::CMoonPhase::NewMoon,
                            astro::CMoonPhase::FirstQuarter, astro::CMoonPhase::LastQuarter})
        if (HasPhase(day, phase))
            return phase;
    return -1;
}

QString CTideExtremeWnd::GetMoonText(std::size_t day) const
{
    QString text;
    if (day >= m_days.size())
        return text;
    // Each name starts with a space so that FixedDayLines can join it straight to the date. The
    // CSV takes it unchanged, so its moon field begins with that space.
    const struct
    {
        int phase;
        const char16_t* name;
    } names[] = {{astro::CMoonPhase::NewMoon, u" New Moon"},
                 {astro::CMoonPhase::FullMoon, u" Full Moon"},
                 {astro::CMoonPhase::LastQuarter, u" Last Quarter"},
                 {astro::CMoonPhase::FirstQuarter, u" First Quarter"}};
    for (const auto& n : names)
        if (HasPhase(day, n.phase))
            text = QString::fromUtf16(n.name);
    return text;
}

double CTideExtremeWnd::Shown(const STimeHeight& e) const
{
    // The offset is read each time a height is shown, while the stored events stay as the port
    // gave them. A height of 3.2 m with an offset of -0.5 m is shown as 2.7 m, and a new offset
    // needs no Rebuild.
    const double offset = m_port ? m_port->GetDatumOffset().GetValue(pvc::CDistance::Metres) : 0;
    return e.height.GetValue(pvc::CDistance::Metres) + offset;
}

bool CTideExtremeWnd::AnyGraphFlag() const
{
    // Looks at all days of the table, for the copied texts. The drawing decides about its note
    // from the events it really drew.
    for (const SExtremeDay& day : m_days)
        for (const auto* list : {&day.highs, &day.lows})
            for (const STimeHeight& e : *list)
                if (e.isIrregular)
                    return true;
    return false;
}

CTideExtremeWnd::SLayout CTideExtremeWnd::Measure(QPainter& dc)
{
    SLayout l;
    l.m = SelectTableFont(dc);
    l.g = l.m.w;
    const QWidget* page = parentWidget();
    // The graph note is drawn on screen in the page's font, so its line height N comes from that
    // font, or from the table's own font when there is no parent.
    const QFontMetrics dialog(page ? page->font() : font());
    l.N = dialog.height() + std::max(0, dialog.leading());
    const pvc::CDateTime sample = GetSampleInstant(m_zone);
    // A block must hold the wider of two lines: the date, or a height sample beside a time. The
    // sample instant stands in for real values, so the width does not change from week to week.
    l.C = std::max(TextWidth(dc, FormatShownDate(sample, m_zone)) + 2 * l.m.avg,
                   TextWidth(dc, u"Height88.8 ft"_s) + TextWidth(dc, FormatShownTime(0, 2, sample, m_zone)) +
                       8 * l.m.avg) +
          4 * l.g;
    // The height follows the largest counts found by Rebuild: with two highs and two lows it is 4
    // P + 2 L + 3 g. Sizes measured before a Rebuild are therefore out of date after it.
    l.B = (m_maxHighs + m_maxLows) * l.m.P + 2 * l.m.L + 3 * l.g;
    return l;
}

int CTideExtremeWnd::GetBlockWidth()
{
    // A one-pixel image is enough, as the painter only serves to measure text outside a paint
    // event.
    QImage scratch(1, 1, QImage::Format_RGB32);
    QPainter dc(&scratch);
    return Measure(dc).C;
}

void CTideExtremeWnd::GetExtent(int& total, int& page, bool pageOnly)
{
    QImage scratch(1, 1, QImage::Format_RGB32);
    QPainter dc(&scratch);
    const SLayout l = Measure(dc);
    // Room for the graph note is always kept back. With a height of 340, g = 1, N = 20 and B =
    // 150, 318 / 150 gives 2 block rows. A window too small for one block still counts as one, so
    // scrolling never works with a page of zero.
    page = std::max(1, (height() - 2 * l.g - l.N) / l.B);
    // A caller that asks only for the page gets total and the recorded row starts left as they
    // were.
    if (pageOnly)
        return;
    const int columns = std::max(1, (width() - 2 * l.g) / l.C);
    m_blockRowStarts.clear();
    const int days = std::min(m_dayCount, int(m_days.size()));
    // Each entry is the first day of a block row: seven days in three columns give 0, 3 and 6, so
    // total is 3.
    for (int d = 0; d < days; d += columns)
        m_blockRowStarts.push_back(d);
    total = int(m_blockRowStarts.size());
}

bool CTideExtremeWnd::DrawPage(QPainter& dc, const QRect& area, bool printing)
{
    dc.save();
    dc.setClipRect(area);
    PaintBackground(dc, area, printing);
    const SLayout l = Measure(dc);
    const int g = l.g, L = l.m.L, P = l.m.P, avg = l.m.avg, C = l.C, B = l.B;
    const QColor ink = TextColour(printing);
    const QPen thick(ink, 2 * g, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    const QPen thin(ink, g);
    // The same sums as in GetExtent, taken from the drawing area. On screen the columns must agree
    // with those behind the recorded row starts, or a scroll step would skip or repeat days.
    const int rows = std::max(1, (area.height() - 2 * g - l.N) / B);
    const int columns = std::max(1, (area.width() - 2 * g) / C);
    std::size_t day = 0;
    if (!printing)
    {
        const int position = GetScrollPosition();
        // A position without a recorded row starts past the last day, so no block is drawn and the
        // result is false. A print ignores the scroll position and starts at day 0.
        day = position >= 0 && position < int(m_blockRowStarts.size())
                  ? std::size_t(m_blockRowStarts[position])
                  : m_days.size();
    }
    const std::size_t last = std::min(std::size_t(std::max(m_dayCount, 0)), m_days.size());
    const std::size_t first = day;
    const bool north =
        m_port && m_port->GetFeature() ? m_port->GetFeature()->GetPosition().IsNorthern() : true;
    bool graphSeen = false;
    bool drew = false;
    const int highW = TextWidth(dc, u"High"_s) + 2 * avg;
    for (int r = 0; r < rows && day < last; ++r)
        for (int c = 0; c < columns && day < last; ++c, ++day)
        {
            drew = true;
            const SExtremeDay& d = m_days[day];
            // Blocks are set exactly C and B apart, the size of their frames, so neighbours share
            // one frame line instead of showing two.
            const int x0 = area.left() + c * C + g;
            const int y0 = area.top() + r * B + g;
            dc.setPen(thick);
            dc.setBrush(Qt::NoBrush);
            dc.drawRect(x0, y0, C, B);
            dc.setPen(thin);
            const int yD = y0 + g + L;
            dc.drawLine(x0, yD, x0 + C, yD);
            DrawTextAt(dc, x0 + C / 2, yD, kAlignCenter, FormatShownDate(d.start, m_zone));
            const int yH = y0 + 2 * P;
            const int yS = y0 + (m_maxHighs + 2) * P;
            dc.drawLine(x0, yH, x0 + C, yH);
            dc.drawLine(x0, yS, x0 + C, yS);
            const int K = g + highW;
            const int xL = x0 + highW / 2;
            // Raises the label by half the height of the extra rows so that it sits in the middle
            // of its group: with two highs and P = 16 it stands 8 pixels above the dividing line.
            DrawTextAt(dc, xL, yS - (m_maxHighs - 1) * (P / 2), kAlignCenter, u"High"_s);
            DrawTextAt(dc, xL, y0 + B - 2 * g - (m_maxLows - 1) * (P / 2), kAlignCenter, u"Low"_s);
            const int x1 = x0 + K;
            // The time and height columns share what is left of the block after the label column.
            const int x2 = x1 + g + (C - K - g) / 2;
            dc.drawLine(x1, yD, x1, y0 + B);
            dc.drawLine(x2, yD, x2, y0 + B);
            const int xT = x1 + K / 2 + avg + g;
            const int xH = x2 + K / 2 + avg + 2 * g;
            DrawTextAt(dc, xT, yH, kAlignCenter, u"Time"_s);
            DrawTextAt(dc, xH, yH, kAlignCenter, u"Height"_s);

            if (const int phase = GetMoonSymbol(day); phase >= 0)
            {
                const int s = std::max(1, L - 2 * g);
                const QRectF box(xL - s / 2, yD + 2 * g, s, s);
                dc.save();
                dc.setRenderHint(QPainter::Antialiasing, true);
                // The moon is always outlined in black and filled in black or white, whatever the
                // palette, so a full and a new moon cannot swap their looks on a dark background.
                dc.setPen(QPen(Qt::black, 1));
                switch (phase)
                {
                case astro::CMoonPhase::FullMoon:
                    dc.setBrush(Qt::white);
                    dc.drawEllipse(box);
                    break;
                case astro::CMoonPhase::NewMoon:
                    dc.setBrush(Qt::black);
                    dc.drawEllipse(box);
                    break;
                default:
                {
                    // The lit half: first quarter on the right in the north, last quarter on the left.
                    const bool right = (phase == astro::CMoonPhase::FirstQuarter) == north;
                    dc.setBrush(Qt::white);
                    // Qt counts angles in sixteenths of a degree, anticlockwise from three
                    // o'clock. Half a turn from -90 passes through the right side, and half a turn
                    // from 90 through the left. A first quarter in the south gives right = false
                    // and so the left half.
                    dc.drawPie(box, (right ? -90 : 90) * 16, 180 * 16);
                    break;
                }
                }
                dc.restore();
                dc.setPen(thin);
            }

            dc.setPen(ink);
            int bottom = yH;
            // The running bottom is shared by both calls, so the lows follow on below the highs. A
            // place without an event still moves it down, which puts the first low just under the
            // dividing line on days with fewer highs.
            const auto row = [&](const std::vector<STimeHeight>& list, int places)
            {
                for (int i = 0; i < places; ++i)
                {
                    bottom += P;
                    if (i >= int(list.size()))
                        continue;
                    const STimeHeight& e = list[std::size_t(i)];
                    DrawTextAt(dc, xT, bottom, kAlignCenter,
                               Marked(FormatShownTime(0, 2, e.time, m_zone), e.timeValidity));
                    // Heights are aligned on the right so that numbers of different length end at
                    // the same edge.
                    DrawTextAt(dc, xH + K / 2 - avg, bottom, kAlignRight,
                               Marked(FormatShownHeight(Shown(e)), HeightState(e)));
                    graphSeen = graphSeen || e.isIrregular;
                }
            };
            row(d.highs, m_maxHighs);
            row(d.lows, m_maxLows);
        }
    if (!printing)
    {
        // Recorded for the screen only; a print starts at day 0 and would otherwise replace what
        // the window is really showing.
        m_shownFirst = first;
        m_shownEnd = std::max(first, day);
        m_shownNote = graphSeen && m_graphNote;
    }
    if (graphSeen && m_graphNote)
    {
        const QString note = QString::fromUtf16(kGraphNote);
        if (printing)
            DrawTextAt(dc, area.center().x(), area.bottom() + 1, kAlignCenter, note);
        else
        {
            if (const QWidget* page = parentWidget())
                dc.setFont(page->font());
            // QRect::bottom() is the last row inside the area, so one more gives the lower edge.
            // The text stands on it, in the strip that N kept free.
            DrawTextAt(dc, area.left(), area.bottom() + 1, kAlignLeft, note);
        }
    }
    dc.restore();
    return drew;
}

QString CTideExtremeWnd::GetCsvText() const
{
    QString text = TextHeader();
    text += u"Moon,High/Low,Time,Time approx(*),Height (%1),Height approx(*)\r\n"_s.arg(GetHeightUnitName());
    const std::size_t last = std::min(std::size_t(std::max(m_dayCount, 0)), m_days.size());
    for (std::size_t i = 0; i < last; ++i)
    {
        // The moon is repeated on each line of its day, and a day without events gives no line at
        // all.
        const QString moon = GetMoonText(i);
        const auto lines = [&](const std::vector<STimeHeight>& list, const QString& kind)
        {
            for (const STimeHeight& e : list)
            {
                const QString time = e.timeValidity ? FormatShownTime(1, 2, e.time, m_zone) : QString();
                const std::uint8_t hs = HeightState(e);
                // The unit is already in the column line, so the field holds the bare number.
                const QString height = hs ? WithoutUnit(FormatShownHeight(Shown(e))) : QString();
                // All fields go in with one call, which fills the places in a single pass. With
                // chained calls, a percent sign and digit inside a value could be taken for a
                // place.
                text +=
                    u"%1,%2,%3,%4,%5,%6\r\n"_s.arg(moon, kind, time, e.timeValidity == 2 ? u"*"_s : QString(),
                                                   height, hs == 2 ? u"*"_s : QString());
            }
        };
        // Lines are grouped by kind within the day, highs first, and not merged into time order as
        // m_events is.
        lines(m_days[i].highs, u"High"_s);
        lines(m_days[i].lows, u"Low"_s);
    }
    text += u"\r\n"_s;
    if (m_graphNote && AnyGraphFlag())
        text += QString::fromUtf16(kGraphNote) + u"\r\n"_s;
    return text + TextFooter();
}

QString CTideExtremeWnd::GetFixedText() const
{
    QString text = TextHeader();
    const std::size_t last = std::min(std::size_t(std::max(m_dayCount, 0)), m_days.size());
    // A blank line closes each day.
    for (std::size_t i = 0; i < last; ++i)
        text += FixedDayLines(i).join(u"\r\n"_s) + u"\r\n\r\n"_s;
    text += u"\r\n"_s;
    if (m_graphNote && AnyGraphFlag())
        text += QString::fromUtf16(kGraphNote) + u"\r\n"_s;
    return text + TextFooter();
}

QStringList CTideExtremeWnd::FixedDayLines(std::size_t day) const
{
    // The day must be a valid index. Its first line is always there, so a day without events still
    // shows its date.
    QStringList lines{FormatShownDate(m_days[day].start, m_zone) + GetMoonText(day)};
    const auto add = [&](const std::vector<STimeHeight>& list, const QString& kind)
    {
        // The time is padded on the right to 6 characters and the height on the left to 9, and the
        // two kinds are both five characters long, so the columns line up. A missing time or
        // height becomes spaces of the same width.
        for (const STimeHeight& e : list)
            lines << kind + u"%1%2"_s.arg(Marked(FormatShownTime(0, 2, e.time, m_zone), e.timeValidity), -6)
                                .arg(Marked(FormatShownHeight(Shown(e)), HeightState(e)), 9);
    };
    add(m_days[day].highs, u"High "_s);
    add(m_days[day].lows, u"Low  "_s);
    return lines;
}

QStringList CTideExtremeWnd::MakeVisibleLines(const std::vector<SDrawnText>&) const
{
    QStringList lines;
    // The days may have been rebuilt since the last drawing, so the recorded end is checked
    // against the present size as well. The drawn texts passed in are not used.
    for (std::size_t day = m_shownFirst; day < m_shownEnd && day < m_days.size(); ++day)
        for (const QString& line : FixedDayLines(day))
            lines << line.simplified();
    if (m_shownNote)
        lines << QString::fromUtf16(kGraphNote);
    return lines;
}

void CTideExtremeWnd::OnPrint()
{
    PrintTable(true);
}
} // namespace hv
