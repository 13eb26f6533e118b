#include "doc/widgets/TideHeightWnd.h"

#include "pvc/Angle.h"
#include "pvcui/FormatterDB.h"

#include <cmath>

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

int GetShownHeightUnit()
{
    if (SValueFormats* formats = GetApplicationValueFormats())
        if (const auto db = CAccess_ValueFormats(*formats).GetHeightFormatterDB())
            return db->unit;
    return pvc::CDistance::Metres;
}
} // namespace hv
