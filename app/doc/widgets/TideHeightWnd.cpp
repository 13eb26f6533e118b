/*
 * Prepares what a tide graph shows and runs its window's commands. The free functions snap the
 * start time, split the span by the sun's altitude, derive shades, choose time ticks, place the
 * safe-height labels and format texts; the window template calls them while sampling and painting.
 * Heights and times are formatted through the application's shared formatters. Menu choices go
 * straight to OnCmdMsg, while a double click posts a message that event() turns into the same
 * call. For printing, the window hands itself to the job as the printer.
 */
#include "doc/widgets/TideHeightWnd.h"

#include "core/ApplicationValueFormats.h"
#include "doc/Feature_Point.h"
#include "doc/Doc.h"
#include "doc/PredictorPort.h"
#include "doc/widgets/SimplePrintText.h"
#include "doc/widgets/SimplePrintTides.h"
#include "mfcx/widgets/CommandManager.h"
#include "mfcx/widgets/MenuTools.h"
#include "mfcx/widgets/PrinterSettings.h"
#include "winx/MessageEvent.h"
#include "pvc/Angle.h"
#include "pvcui/DateTimeFormatter.h"
#include "pvcui/DateTimeFormatterDB.h"
#include "pvcui/DistanceFormatter.h"
#include "pvcui/FormatterDB.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPaintDevice>

#include <cmath>
#include <cstring>

using namespace Qt::StringLiterals;

namespace hv
{
namespace
{
constexpr int kAuto = pvc::CDateTime::AutomaticDst;

// Spans are counted in days, so 6 hours become 0.25. This is elapsed time, not a move of the local
// clock.
pvc::CDateTimeSpan Hours(double hours)
{
    return pvc::CDateTimeSpan::FromDays(hours / 24);
}
} // namespace

pvc::CDateTime PlaceGraphStart(const pvc::CDateTime& time, int span, const pvc::CTimeZone& zone)
{
    // Spans of 3, 6 and 12 hours need no more than this hour.
    const pvc::CDateTime start = time.Truncate(pvc::CDateTime::Hour, zone, kAuto);
    if (span == 3 || span == 6 || span == 12)
        return start;
    const pvc::CDateTime midnight = start.Truncate(pvc::CDateTime::Day, zone, kAuto);
    // The difference is a fraction of a day. Rounding turns a result such as 8.9999 into 9, so the
    // comparisons below do not fall one step short.
    const double h = std::round((start - midnight).GetValue() * 24);
    double offset = 0;
    // The hour moves back to a multiple of 3, but hours up to 3 give 0 and none goes beyond 18. A
    // time at 10:00 starts the graph at 09:00, one at 23:00 starts it at 18:00.
    if (span == 24)
        offset = h <= 3 ? 0 : h < 6 ? 3 : h < 9 ? 6 : h < 12 ? 9 : h < 15 ? 12 : h < 18 ? 15 : 18;
    else if (span == 48)
        offset = h <= 6 ? 0 : h < 12 ? 6 : h < 18 ? 12 : 18;
    return midnight + Hours(offset);
}

std::vector<SDayNightSegment> ComputeDayNightSegments(const pvc::CDateTime& start, int span,
                                                      const pvc::CGeoPoint& position)
{
    // Without a position the whole span is state 3, whose shade factor is 1, so the background
    // keeps its base colour.
    if (!position.IsValid())
        return {{0, 3}};
    astro::SHorizontal sun;
    astro::CSunPosition(start).Compute(sun, position);
    const double altitude = sun.altitude.GetValue(pvc::CAngle::Degrees);
    const auto threshold = [](int type)
    { return astro::GetStandardAltitude(type).GetValue(pvc::CAngle::Degrees); };
    int first = 3;
    // The negated test also sends a NaN altitude to state 4. With limits of -12, -6 and -0.833
    // degrees, an altitude of -8 passes this test, fails the next and gives 5.
    if (!(altitude >= threshold(astro::CEvent::StartNauticalTwilight)))
        first = 4;
    else if (altitude < threshold(astro::CEvent::StartCivilTwilight))
        first = 5;
    else if (altitude < threshold(astro::CEvent::SunRise))
        first = 6;
    std::vector<SDayNightSegment> segments{{0, first}};
    const pvc::CDateTime end = start + Hours(span);
    for (const astro::CEvent& event : astro::GetSunEvents(start, position, Hours(span)))
    {
        // Transits change no light; crossings only.
        if (event.type == astro::CEvent::SolarTransit || event.type > astro::CEvent::SunSet)
            continue;
        if (event.time < start || event.time > end)
            continue;
        // The event type is stored directly as the state, so the enum values of the crossings must
        // match the indices of the shade table. The time difference is in days, hence the 24.
        segments.push_back({(event.time - start).GetValue() * 24, event.type});
    }
    return segments;
}

CShadeTable MakeShadeTable(COLORREF base)
{
    // Indexed by light state; 4, the sun below the nautical limit, is the darkest. A factor of 1
    // copies the base colour, which avoids rounding on the way through HLS.
    static constexpr double kFactors[7] = {0.9, 0.95, 1, 1, 0.85, 0.9, 0.95};
    const int hls = pmx::RGBToHLS(base);
    CShadeTable table{};
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = kFactors[i] == 1 ? base : pmx::HLSToRGB(pmx::ScaleLuminance(hls, kFactors[i]));
    return table;
}

COLORREF ScaleColour(COLORREF colour, double factor)
{
    return pmx::HLSToRGB(pmx::ScaleLuminance(pmx::RGBToHLS(colour), factor));
}

void BuildTimeTicks(graph::CTickMarkList& list, int span, int maxCount)
{
    list.RemoveAll();
    static constexpr double kStepMinutes[] = {10, 15, 20, 30, 60, 120, 180, 240, 360, 720, 1440, 2880};
    const double b = maxCount;
    // Larger than any possible gap, so the first step that fits is accepted.
    double best = 30 * b;
    double chosen = 0;
    for (double minutes : kStepMinutes)
    {
        const double d =
            pvc::CDateTimeSpan::Divide(Hours(span), pvc::CDateTimeSpan::FromDays(minutes / 1440));
        // d is the number of intervals and must stay below maxCount. For 24 hours and a maxCount
        // of 10, 2 hours give 12 and fail, 3 hours give 8 and are chosen, and 4 hours give 6, a
        // wider gap.
        if (d < b && b - d < best)
        {
            best = b - d;
            chosen = minutes / 60;
        }
    }
    // A zero step would keep the loop below from ending. This happens for 31 days with a maxCount
    // of 15, as even 2-day steps give 15.5 intervals.
    if (chosen <= 0)
        return;
    // Accumulated as the marks always were; a hair of slack keeps the last mark at the span.
    for (double v = 0; v <= span + 1e-9; v += chosen)
        list.AddTail(graph::CTickMark{float(v), 0, {}});
}

QString MakeHeightAxisTitle(int unit, const QString& datumName)
{
    QString title = QStringLiteral("Tidal Height (%1)").arg(pvc::CDistance::GetUnitName(unit));
    if (!datumName.isEmpty())
        title += QStringLiteral(" above ") + datumName;
    return title;
}

QString FormatShownHeight(double metres)
{
    const pvc::CDistance height(metres, pvc::CDistance::Metres);
    // If the formats, the database or the formatter is absent, control drops to the plain text in
    // metres.
    if (SValueFormats* formats = GetApplicationValueFormats())
        if (const auto db = CAccess_ValueFormats(*formats).GetHeightFormatterDB())
            if (const auto formatter = db->Get(db->unit))
                return pvcui::FormatDistance(height, *formatter);
    return QString::asprintf("%.1f m", metres);
}

namespace
{
QString FormatWith(int dateStyle, int timeStyle, const pvc::CDateTime& time, const pvc::CTimeZone& zone)
{
    const auto db = GetApplicationDateTimes();
    QString text;
    // Without a formatter for these styles the text stays empty.
    if (const auto formatter = db->Get(dateStyle, timeStyle, zone, db->GetLocale(), db->GetDstMode()))
        formatter->Format(text, time);
    return text;
}
} // namespace

QString FormatShownDate(const pvc::CDateTime& time, const pvc::CTimeZone& zone)
{
    return FormatWith(1, 0, time, zone);
}

QString FormatShownTime(int dateStyle, int timeStyle, const pvc::CDateTime& time, const pvc::CTimeZone& zone)
{
    return FormatWith(dateStyle, timeStyle, time, zone);
}

SSafeLabels PlaceSafeLabels(int yl, int yu, int top, int bottom, int lh, int pw, int t)
{
    const auto visible = [&](int y) { return top <= y && y < bottom; };
    // Pixel rows grow downwards, so yl is normally the larger. With lh 10, pw 1, yu 100 and yl
    // 115, the gap of 15 is below 20: the upper label ends at 99 and the lower starts at 116. With
    // yl 150 they go between the lines, at 101 and 149. If just one line is visible, its label
    // also goes on the inner side.
    const bool close = visible(yl) && visible(yu) && yl - yu < 2 * lh;
    SSafeLabels labels;
    const auto place = [&](SSafeLabels::SLabel& label, int y, bool above)
    {
        label = {true, y, above};
        const int from = above ? y - lh : y, to = above ? y : y + lh;
        // The title covers t to t + lh. In the close case above, a title at 95 meets the upper
        // label (89 to 99) and moves to 115, then meets the lower one (116 to 126) and moves to
        // 135. The second test therefore depends on the first.
        if (from < t + lh && t < to)
            t += 2 * lh;
    };
    if (visible(yu))
        place(labels.upper, close ? yu - pw : yu + pw, close);
    if (visible(yl))
        place(labels.lower, close ? yl + pw : yl - pw, !close);
    labels.titleTop = t;
    return labels;
}

QString MakeReadoutText(const QString& time, const double* metres)
{
    return time + u' ' + (metres ? FormatShownHeight(*metres) : QStringLiteral("height not available"));
}

QString CFormatHeight::Format(double value) const
{
    return QString::asprintf("%.1f", value);
}

QString CFormatTime::Format(double hours) const
{
    // Hours are added as elapsed time and only then shown in the zone.
    return FormatWith(0, 6, m_start + Hours(hours), m_zone);
}

const LOGFONTW* CTideGraphFonts::MakeFont(QPainter& dc, int points, LOGFONTW& font)
{
    std::memset(&font, 0, sizeof font);
    // A negative height asks for the character height without internal leading. 8 points at 144
    // dpi give -16.
    font.lfHeight = -Round(double(points) * dc.device()->logicalDpiY() / 72);
    font.lfCharSet = 1; // DEFAULT_CHARSET
    font.lfClipPrecision = 0x12;
    font.lfPitchAndFamily = 0x22; // variable pitch, swiss
    // The result points into the caller's structure, so it lives only as long as that does. Graph
    // and print each pass their own member.
    return &font;
}

namespace
{
// The window message that carries a command, posted by a double click.
constexpr UINT kCommandMessage = 0x0111;
} // namespace

CTideHeightWnd::CTideHeightWnd(CPredictorPort* predictor, QWidget* parent)
    : CTideHeightWndImpl<CPredictorPort>(predictor, parent)
{
    OnCommand(kCommandPrint, [this](int) { OnPrint(); });
    OnCommand(kCommandScrollListAndChart, [this](int) { OnScrollListAndChart(); });
}

CTideHeightWnd::~CTideHeightWnd() = default;

void CTideHeightWnd::resizeEvent(QResizeEvent* event)
{
    CTideHeightWndImpl<CPredictorPort>::resizeEvent(event);
    // GetValue throws for an index beyond the samples, so their number has to follow the width.
    // While printing, GetPointCount returns the page width instead.
    Resample(GetPointCount(0));
}

QMenu& CTideHeightWnd::GetContextMenu()
{
    // Like a loaded menu resource it is never freed: windows of every sheet share it to the end.
    static QMenu* const menu = []
    {
        auto* m = new QMenu(u"Graph"_s);
        const auto add = [m](int id, const QString& text)
        { mfcx::CCommandManager::SetCommandId(m->addAction(text), id); };
        add(kCommandCopy, u"Copy"_s);
        add(kCommandPrint, u"Print"_s);
        m->addSeparator();
        add(kCommandScrollListAndChart, u"Scroll List && Chart  "_s);
        return m;
    }();
    // Checked at each call, since the shared menu outlives changes to the printer setup.
    const bool printer = mfcx::CPrinterSettings::Get().HasPrinterSettings();
    for (QAction* action : menu->actions())
        if (mfcx::CCommandManager::GetCommandId(action) == kCommandPrint)
            action->setEnabled(printer);
    return *menu;
}

void CTideHeightWnd::OnContextMenu(const QPoint& screenPoint)
{
    m_balloon->hide();
    if (m_cursorColumn >= 0)
    {
        // The column must be invalidated before it is reset, because InvalidateColumn ignores -1
        // and the old cursor line would stay on screen.
        InvalidateColumn(m_cursorColumn);
        m_cursorColumn = -1;
    }
    m_balloonCountdown = 0;
    const QPoint point = screenPoint == QPoint(-1, -1) ? QCursor::pos() : screenPoint;
    TrackPopupMenu(GetContextMenu(), point);
}

void CTideHeightWnd::TrackPopupMenu(QMenu& menu, const QPoint& screenPoint)
{
    // exec blocks until the menu closes and returns null when it is dismissed without a choice.
    if (const QAction* chosen = menu.exec(screenPoint))
        if (const int id = mfcx::CCommandManager::GetCommandId(chosen); id >= 0)
            OnCmdMsg(id, mfcx::ECmdCode::command, nullptr);
}

void CTideHeightWnd::OnLButtonDblClk()
{
    const int id = mfcx::GetMenuDefaultItem(&GetContextMenu());
    // Posting lets the double click finish first; the command runs later from event().
    if (id >= 0)
        winx::PostMessage(this, kCommandMessage, winx::WPARAM(id));
}

void CTideHeightWnd::OnScrollListAndChart()
{
    CFeature_Point* station = m_predictor ? m_predictor->GetFeature() : nullptr;
    CDoc::SelectAndScrollChart(station);
    CDoc::SelectFeature(station);
}

void CTideHeightWnd::OnPrint()
{
    PrintGraph();
}

void CTideHeightWnd::PrintGraph()
{
    // The job drives the window's printing overrides: BeginPrinting samples at the page width and
    // EndPrinting returns to the screen width.
    CSimplePrintTides job(static_cast<mfcx::CSimplePrinter*>(this), u"Zelvane Graph"_s, true);
    const pvc::CDateTime start = GetStart();
    // Takes the address of start, which is declared earlier and so outlives it.
    const CSimplePrintText text(m_predictor, &start);
    job.SetHeader(text.GetHeaderText());
    job.SetFooter(CSimplePrintText::GetFooterText(m_predictor));
    job.Print();
}

void CTideHeightWnd::contextMenuEvent(QContextMenuEvent* event)
{
    OnContextMenu(event->reason() == QContextMenuEvent::Keyboard ? QPoint(-1, -1) : event->globalPos());
    event->accept();
}

void CTideHeightWnd::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        OnLButtonDblClk();
    CTideHeightWndImpl<CPredictorPort>::mouseDoubleClickEvent(event);
}

bool CTideHeightWnd::event(QEvent* event)
{
    // The cast below is valid only for this event type.
    if (event->type() == winx::CMessageEvent::EventType())
    {
        auto* message = static_cast<winx::CMessageEvent*>(event);
        if (message->m_message == kCommandMessage)
        {
            // The command id is in the low 16 bits of wParam, so ids must not exceed 65535.
            OnCmdMsg(int(message->m_wParam & 0xFFFF), mfcx::ECmdCode::command, nullptr);
            return true;
        }
    }
    return CTideHeightWndImpl<CPredictorPort>::event(event);
}

// Curve values, height range and axis title all take their unit from here, which keeps them in
// agreement.
int GetShownHeightUnit()
{
    if (SValueFormats* formats = GetApplicationValueFormats())
        if (const auto db = CAccess_ValueFormats(*formats).GetHeightFormatterDB())
            return db->unit;
    return pvc::CDistance::Metres;
}
} // namespace hv
