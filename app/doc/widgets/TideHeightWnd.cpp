#include "doc/widgets/TideHeightWnd.h"

#include "core/ApplicationValueFormats.h"
#include "doc/Feature_Point.h"
#include "doc/PredictorPort.h"
#include "pvc/Angle.h"
#include "pvcui/DateTimeFormatter.h"
#include "pvcui/DateTimeFormatterDB.h"
#include "pvcui/DistanceFormatter.h"
#include "pvcui/FormatterDB.h"

#include <QPaintDevice>

#include <cmath>
#include <cstring>

namespace hv
{
namespace
{
constexpr int kAuto = pvc::CDateTime::AutomaticDst;

pvc::CDateTimeSpan Hours(double hours)
{
    return pvc::CDateTimeSpan::FromDays(hours / 24);
}
} // namespace

pvc::CDateTime PlaceGraphStart(const pvc::CDateTime& time, int span, const pvc::CTimeZone& zone)
{
    const pvc::CDateTime start = time.Truncate(pvc::CDateTime::Hour, zone, kAuto);
    if (span == 3 || span == 6 || span == 12)
        return start;
    const pvc::CDateTime midnight = start.Truncate(pvc::CDateTime::Day, zone, kAuto);
    const double h = std::round((start - midnight).GetValue() * 24);
    double offset = 0;
    if (span == 24)
        offset = h <= 3 ? 0 : h < 6 ? 3 : h < 9 ? 6 : h < 12 ? 9 : h < 15 ? 12 : h < 18 ? 15 : 18;
    else if (span == 48)
        offset = h <= 6 ? 0 : h < 12 ? 6 : h < 18 ? 12 : 18;
    return midnight + Hours(offset);
}

std::vector<SDayNightSegment> ComputeDayNightSegments(const pvc::CDateTime& start, int span,
                                                      const pvc::CGeoPoint& position)
{
    if (!position.IsValid())
        return {{0, 3}};
    astro::SHorizontal sun;
    astro::CSunPosition(start).Compute(sun, position);
    const double altitude = sun.altitude.GetValue(pvc::CAngle::Degrees);
    const auto threshold = [](int type)
    { return astro::GetStandardAltitude(type).GetValue(pvc::CAngle::Degrees); };
    int first = 3;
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
        segments.push_back({(event.time - start).GetValue() * 24, event.type});
    }
    return segments;
}

CShadeTable MakeShadeTable(COLORREF base)
{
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
    double best = 30 * b;
    double chosen = 0;
    for (double minutes : kStepMinutes)
    {
        const double d =
            pvc::CDateTimeSpan::Divide(Hours(span), pvc::CDateTimeSpan::FromDays(minutes / 1440));
        if (d < b && b - d < best)
        {
            best = b - d;
            chosen = minutes / 60;
        }
    }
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
    const bool close = visible(yl) && visible(yu) && yl - yu < 2 * lh;
    SSafeLabels labels;
    const auto place = [&](SSafeLabels::SLabel& label, int y, bool above)
    {
        label = {true, y, above};
        const int from = above ? y - lh : y, to = above ? y : y + lh;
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
    return FormatWith(0, 6, m_start + Hours(hours), m_zone);
}

const LOGFONTW* CTideGraphFonts::MakeFont(QPainter& dc, int points, LOGFONTW& font)
{
    std::memset(&font, 0, sizeof font);
    font.lfHeight = -Round(double(points) * dc.device()->logicalDpiY() / 72);
    font.lfCharSet = 1; // DEFAULT_CHARSET
    font.lfClipPrecision = 0x12;
    font.lfPitchAndFamily = 0x22; // variable pitch, swiss
    return &font;
}

void CTideHeightWnd::resizeEvent(QResizeEvent* event)
{
    CTideHeightWndImpl<CPredictorPort>::resizeEvent(event);
    Resample(GetPointCount(0));
}

int GetShownHeightUnit()
{
    if (SValueFormats* formats = GetApplicationValueFormats())
        if (const auto db = CAccess_ValueFormats(*formats).GetHeightFormatterDB())
            return db->unit;
    return pvc::CDistance::Metres;
}
} // namespace hv
