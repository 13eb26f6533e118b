#include "astro/AstroEvent.h"

#include "astro/AstroMath.h"
#include "astro/Horizontal.h"
#include "astro/MoonPosition.h"
#include "astro/SunPosition.h"
#include "env/ContextScope.h"
#include "pvc/TimeScales.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace astro
{

namespace
{

// 10 minutes: two events of one type closer than this are one event.
const pvc::CDateTimeSpan kSameEventStep = pvc::CDateTimeSpan::FromDays(0.006944444444444444);

// A correction below 15 seconds ends the refinement.
constexpr double kConvergence = 0.0001735;
constexpr int kMaxPasses = 10;
// A day's search reaches from half a day before its midnight to half a day after the next: where its
// first estimates of a rise or set start. A refinement that ends further out has run away from the
// interpolation it rests on.
constexpr double kEarliest = -0.5;
constexpr double kLatest = 1.5;
// Sidereal rate, radians a day (360.985647 degrees).
constexpr double kSiderealRate = 6.3003880925919908;

const pvc::CTimeZone& Utc()
{
    return pvc::CTimeZone::GetDefault();
}

struct SKindInfo
{
    int rise, transit, set;
};

SKindInfo GetKindInfo(int kind)
{
    switch (kind)
    {
    case CEventCalculator::CivilTwilight:
        return {CEvent::StartCivilTwilight, CEvent::SolarTransit, CEvent::EndCivilTwilight};
    case CEventCalculator::NauticalTwilight:
        return {CEvent::StartNauticalTwilight, CEvent::SolarTransit, CEvent::EndNauticalTwilight};
    case CEventCalculator::Moon:
        return {CEvent::MoonRise, CEvent::LunarTransit, CEvent::MoonSet};
    default:
        return {CEvent::SunRise, CEvent::SolarTransit, CEvent::SunSet};
    }
}

// y into the 2 pi neighbourhood of the reference.
double Unwrap(double y, double reference)
{
    const double x = y - reference;
    return reference + x - kTwoPi * std::floor(x / kTwoPi + 0.5);
}

// Into [0, 1).
double ReduceDayFraction(double m)
{
    double r = std::fmod(m, 1.0);
    if (r < 0.0)
    {
        r += 1.0;
        if (r >= 1.0)
            r -= 1.0;
    }
    return r;
}

// Three-point interpolation of a tabulated value at fraction n of a day from the middle entry.
double Interpolate(double y1, double y2, double y3, double n)
{
    const double a = y2 - y1;
    const double b = y3 - y2;
    const double c = b - a;
    return y2 + n / 2.0 * (a + b + n * c);
}

struct SLocalPlace
{
    double dec;       // radians
    double hourAngle; // radians, [-pi, pi)
};

SLocalPlace GetLocalPlace(double m, const SDayData& data)
{
    // The three positions are those of the UT midnights (computed at their terrestrial time), so m
    // indexes them directly: adding Delta T here again would move the body a minute ahead.
    const double ra = Interpolate(data.ra1, data.ra2, data.ra3, m);
    const double dec = Interpolate(data.dec1, data.dec2, data.dec3, m);
    double h = data.sidereal + kSiderealRate * m - data.westLon - ra;
    h -= kTwoPi * std::floor(h / kTwoPi + 0.5);
    return {dec, h};
}

double TrueAltitude(const SLocalPlace& place, const SDayData& data)
{
    return std::asin(data.sinLat * std::sin(place.dec) +
                     data.cosLat * std::cos(place.dec) * std::cos(place.hourAngle));
}

double AltitudeAt(double m, const SDayData& data)
{
    return TrueAltitude(GetLocalPlace(m, data), data);
}

// Half a minute, in days: the step of the slope that tells a rise from a set.
constexpr double kSlopeStep = 1.0 / 2880.0;
// The scan samples the altitude every half hour.
constexpr int kScanSteps = 48;

struct SCrossing
{
    double m; // fraction of the day
    bool rising;
};

// The fraction of the day, within [a, b], where the interpolated altitude less h0 (fa at a) changes sign.
double Bisect(double a, double b, double fa, const SDayData& data)
{
    while (b - a > 1e-6) // a tenth of a second
    {
        const double m = (a + b) / 2.0;
        const double fm = AltitudeAt(m, data) - data.h0;
        if ((fm < 0.0) == (fa < 0.0))
        {
            a = m;
            fa = fm;
        }
        else
        {
            b = m;
        }
    }
    return (a + b) / 2.0;
}

// The fraction of the day, within [a, b], where the interpolated altitude is least (sign 1) or greatest
// (sign -1), by golden section.
double Extreme(double a, double b, double sign, const SDayData& data)
{
    const double r = (std::sqrt(5.0) - 1.0) / 2.0;
    double c = b - r * (b - a);
    double d = a + r * (b - a);
    double fc = sign * AltitudeAt(c, data);
    double fd = sign * AltitudeAt(d, data);
    while (b - a > 1e-5)
    {
        if (fc < fd)
        {
            b = d;
            d = c;
            fd = fc;
            c = b - r * (b - a);
            fc = sign * AltitudeAt(c, data);
        }
        else
        {
            a = c;
            c = d;
            fc = fd;
            d = a + r * (b - a);
            fd = sign * AltitudeAt(d, data);
        }
    }
    return (a + b) / 2.0;
}

// Every crossing of h0 by the interpolated altitude during the day [0, 1). Between two samples the
// altitude is taken as monotonic except where the samples show an extreme; that extreme is located, so a
// dip across h0 shorter than the sample step yields both its crossings or neither.
std::vector<SCrossing> ScanCrossings(const SDayData& data)
{
    struct SSample
    {
        double m, f;
    };
    std::vector<SSample> points;
    double m = -1.0 / kScanSteps;
    double previous = AltitudeAt(m, data);
    double current = AltitudeAt(0.0, data);
    points.push_back({m, previous - data.h0});
    for (int i = 0; i <= kScanSteps; ++i)
    {
        m = static_cast<double>(i) / kScanSteps;
        const double next = AltitudeAt(m + 1.0 / kScanSteps, data);
        if ((current - previous > 0.0) != (next - current > 0.0))
        {
            const double e = Extreme(m - 1.0 / kScanSteps, m + 1.0 / kScanSteps, current < previous ? 1.0 : -1.0, data);
            points.push_back({e, AltitudeAt(e, data) - data.h0});
        }
        else
        {
            points.push_back({m, current - data.h0});
        }
        previous = current;
        current = next;
    }
    std::sort(points.begin(), points.end(), [](const SSample& a, const SSample& b) { return a.m < b.m; });

    std::vector<SCrossing> crossings;
    for (std::size_t i = 1; i < points.size(); ++i)
    {
        const SSample& a = points[i - 1];
        const SSample& b = points[i];
        if ((a.f < 0.0) == (b.f < 0.0))
            continue;
        const double crossing = Bisect(a.m, b.m, a.f, data);
        if (crossing >= 0.0 && crossing < 1.0)
            crossings.push_back({crossing, b.f > a.f});
    }
    return crossings;
}

bool IsRiseType(int type)
{
    return type == CEvent::StartNauticalTwilight || type == CEvent::StartCivilTwilight || type == CEvent::SunRise ||
           type == CEvent::MoonRise;
}

pvc::CDateTime AddDays(const pvc::CDateTime& day, double m)
{
    return day.AddSpan(pvc::CDateTimeSpan::FromDays(m));
}

} // namespace

CEvent::CEvent(const pvc::CDateTime& time_, const pvc::CBrg& azimuth_, const pvc::CAngle& altitude_,
               int type_)
    : time(time_), azimuth(azimuth_), altitude(altitude_), type(type_)
{
}

const char16_t* CEvent::GetName() const
{
    if (time.IsUninitialised())
        return env::TranslateText(u"Invalid", __FILE__, __LINE__);
    switch (type)
    {
    case StartNauticalTwilight:
        return env::TranslateText(u"Start of Nautical Twilight", __FILE__, __LINE__);
    case StartCivilTwilight:
        return env::TranslateText(u"Start of Civil Twilight", __FILE__, __LINE__);
    case SunRise:
        return env::TranslateText(u"Sun Rise", __FILE__, __LINE__);
    case SolarTransit:
        return env::TranslateText(u"Solar Transit", __FILE__, __LINE__);
    case EndNauticalTwilight:
        return env::TranslateText(u"End of Nautical Twilight", __FILE__, __LINE__);
    case EndCivilTwilight:
        return env::TranslateText(u"End of Civil Twilight", __FILE__, __LINE__);
    case SunSet:
        return env::TranslateText(u"Sun Set", __FILE__, __LINE__);
    case MoonRise:
        return env::TranslateText(u"Moon Rise", __FILE__, __LINE__);
    case LunarTransit:
        return env::TranslateText(u"Lunar Transit", __FILE__, __LINE__);
    case MoonSet:
        return env::TranslateText(u"Moon Set", __FILE__, __LINE__);
    default:
        return env::TranslateText(u"", __FILE__, __LINE__);
    }
}

bool operator<(const CEvent& a, const CEvent& b) noexcept
{
    if (a.time != b.time)
        return a.time < b.time;
    return a.type < b.type;
}

bool CEvent::IsSameEvent(const CEvent& a, const CEvent& b) noexcept
{
    return a.type == b.type && pvc::CDateTime::CountSteps(a.time, b.time, kSameEventStep) >= 0 &&
           pvc::CDateTime::CountSteps(b.time, a.time, kSameEventStep) >= 0;
}

bool CEventSet::Insert(const CEvent& event)
{
    // Copies lie within 10 minutes either side; uninitialised times all sort first.
    auto it = event.time.IsUninitialised()
                  ? m_events.begin()
                  : m_events.lower_bound(CEvent(event.time.SubtractSpan(kSameEventStep), pvc::CBrg(0.0, 0),
                                                pvc::CAngle(0.0, 0), -1));
    for (; it != m_events.end() && !(event.time.AddSpan(kSameEventStep) < it->time); ++it)
    {
        if (CEvent::IsSameEvent(*it, event))
            return false;
    }
    m_events.insert(event);
    return true;
}

void CEventSet::Trim(const pvc::CDateTime& start, const pvc::CDateTime& end)
{
    for (auto it = m_events.begin(); it != m_events.end();)
    {
        const bool outside =
            it->type == CEvent::MoonSet
                ? pvc::CDateTime::CountSteps(it->time, start, kSameEventStep) < 0 ||
                      pvc::CDateTime::CountSteps(end, it->time, kSameEventStep) < 0
                : it->time < start || end < it->time;
        if (outside)
            it = m_events.erase(it);
        else
            ++it;
    }
}

pvc::CAngle GetStandardAltitude(int type)
{
    switch (type)
    {
    case CEvent::StartNauticalTwilight:
    case CEvent::EndNauticalTwilight:
        return pvc::CAngle(-12.0, 0);
    case CEvent::StartCivilTwilight:
    case CEvent::EndCivilTwilight:
        return pvc::CAngle(-6.0, 0);
    case CEvent::SunRise:
    case CEvent::SunSet:
        return pvc::CAngle(-0.833, 0);
    case CEvent::SolarTransit:
        return pvc::CAngle(90.0, 0);
    default:
        return pvc::CAngle(std::numeric_limits<double>::quiet_NaN(), 0);
    }
}

CEventCalculator::CEventCalculator(const pvc::CDateTime& start, const pvc::CGeoPoint& position,
                                   const pvc::CDateTimeSpan& span)
    : m_start(start), m_span(span), m_position(position)
{
}

void CEventCalculator::Calculate(int kind)
{
    pvc::CDateTime day = m_start.Truncate(pvc::CDateTime::Day, Utc(), pvc::CDateTime::AutomaticDst);
    const pvc::CDateTime end = m_start.AddSpan(m_span);
    // A day's own events go in ahead of what its neighbours' searches find of them: those are
    // extrapolated and less exact, and which neighbour was searched depends on where the range starts.
    std::vector<CEvent> aside;
    while (end > day && !day.IsUninitialised())
    {
        for (const SFound& found : SearchDay(day, m_position, kind))
        {
            if (found.onDay)
                m_events.Insert(found.event);
            else
                aside.push_back(found.event);
        }
        day = day.AddLocalDay(Utc());
    }
    for (const CEvent& event : aside)
        m_events.Insert(event);
    m_events.Trim(m_start, end);
}

void CEventCalculator::AddMarker(const pvc::CDateTime& time, const pvc::CBrg& azimuth,
                                 const pvc::CAngle& altitude)
{
    m_events.Insert(CEvent(time, azimuth, altitude, CEvent::Marker));
}

void CEventCalculator::CalculateDay(const pvc::CDateTime& day, const pvc::CGeoPoint& position, int kind)
{
    const std::vector<SFound> found = SearchDay(day, position, kind);
    for (const bool onDay : {true, false})
    {
        for (const SFound& f : found)
        {
            if (f.onDay == onDay)
                m_events.Insert(f.event);
        }
    }
}

std::vector<CEventCalculator::SFound> CEventCalculator::SearchDay(const pvc::CDateTime& day,
                                                                  const pvc::CGeoPoint& position, int kind)
{
    const SKindInfo info = GetKindInfo(kind);
    const bool moon = kind == Moon;

    SDayData data;
    data.day = day;
    data.deltaT = pvc::GetDeltaT(day);

    double ra[3];
    double dec[3];
    pvc::CDateTime d = day.SubtractLocalDay(Utc());
    for (int i = 0; i < 3; ++i)
    {
        if (moon)
        {
            const CMoonPosition body(d);
            body.GetEquatorial(ra[i], dec[i]);
            if (i == 1)
                data.h0 = body.GetStandardAltitudeDegrees() * kDegToRad;
        }
        else
        {
            CSunPosition(d).GetEquatorial(ra[i], dec[i]);
        }
        ra[i] *= kDegToRad;
        dec[i] *= kDegToRad;
        d = d.AddLocalDay(Utc());
    }
    if (!moon)
        data.h0 = GetStandardAltitude(info.rise).GetValue(0) * kDegToRad;

    data.ra2 = ra[1];
    data.ra1 = Unwrap(ra[0], data.ra2);
    data.ra3 = Unwrap(ra[2], data.ra2);
    data.dec2 = dec[1];
    data.dec1 = Unwrap(dec[0], data.dec2);
    data.dec3 = Unwrap(dec[2], data.dec2);

    pvc::CGeoPoint place = position;
    data.lat = place.GetLatitude(0, 0) * kDegToRad;
    data.sinLat = std::sin(data.lat);
    data.cosLat = std::cos(data.lat);
    data.westLon = -place.GetLongitude(0) * kDegToRad;
    data.sidereal = pvc::GetSiderealAngle(day) * kDegToRad;

    std::vector<SFound> found;
    const auto add = [&](const CEvent& event, double m) { found.push_back({event, m >= 0.0 && m < 1.0}); };

    const double cosH0 =
        (std::sin(data.h0) - data.sinLat * std::sin(data.dec2)) / (data.cosLat * std::cos(data.dec2));
    if (std::isnan(cosH0))
        return found; // at a pole

    // The test against the midnight declination misses crossings of a body whose declination moves fast:
    // at high latitudes the moon (up to 5 degrees a day) may rise, set or culminate above the altitude on
    // a day whose midnight says it never does, and near a pole nearly all its rises and sets are such. A
    // scan of the interpolated altitude over the day finds them.
    const std::vector<SCrossing> crossings = ScanCrossings(data);
    const bool reaches = cosH0 <= 1.0 || !crossings.empty() || AltitudeAt(0.0, data) > data.h0;
    if (!reaches)
        return found; // never reaches the altitude: not even a transit

    const double m0 = ReduceDayFraction((data.ra2 + data.westLon - data.sidereal) / kTwoPi);
    const CEvent transit = RefineTransit(m0, data, info.transit);
    add(transit, pvc::CDateTime::Difference(transit.time, day).GetValue());
    // The sun's transits come a little less or more than a day apart, so where they fall near midnight
    // UTC (near the date line) one day holds two and the next none; the second one is a day from m0.
    for (const double other : {m0 - 1.0, m0 + 1.0})
    {
        const CEvent second = RefineTransit(other, data, info.transit);
        const double m = pvc::CDateTime::Difference(second.time, day).GetValue();
        if (m >= 0.0 && m < 1.0)
            add(second, m);
    }

    CEvent event;
    if (cosH0 >= -1.0 && cosH0 <= 1.0)
    {
        const double halfArc = std::acos(cosH0) / kTwoPi;
        // A candidate outside the day is tried as found and brought into the day, so that a rise before
        // midnight (near the date line) and the rise of the day itself both come out.
        const auto tryBoth = [&](double m, int type)
        {
            if (RefineRiseSet(m, data, type, event))
                add(event, pvc::CDateTime::Difference(event.time, day).GetValue());
            const double inDay = ReduceDayFraction(m);
            if (inDay != m && RefineRiseSet(inDay, data, type, event))
                add(event, pvc::CDateTime::Difference(event.time, day).GetValue());
        };
        tryBoth(m0 - halfArc, info.rise);
        tryBoth(m0 + halfArc, info.set);
    }
    // The scan's crossings merge with the candidates above; only those the candidates missed are added.
    // They are placed by bisection: the correction of the refinement assumes the altitude changes with
    // the hour angle alone and runs away where the declination drives it, as near a pole.
    for (const SCrossing& crossing : crossings)
    {
        const SLocalPlace local = GetLocalPlace(crossing.m, data);
        add(CEvent(AddDays(day, crossing.m),
                   pvc::CBrg(GetAzimuthDegrees(local.hourAngle, local.dec, data.sinLat, data.cosLat), 0),
                   pvc::CAngle(data.h0 * kRadToDeg, 0), crossing.rising ? info.rise : info.set),
            crossing.m);
    }
    return found;
}

CEvent CEventCalculator::RefineTransit(double m, const SDayData& data, int type)
{
    SLocalPlace local{data.dec2, 0.0};
    double dm = 1.0;
    for (int pass = 0; pass < kMaxPasses && std::fabs(dm) > kConvergence; ++pass)
    {
        local = GetLocalPlace(m, data);
        dm = -local.hourAngle / kTwoPi;
        m += dm;
    }
    const double h = TrueAltitude(local, data) * kRadToDeg;
    return CEvent(AddDays(data.day, m),
                  pvc::CBrg(GetAzimuthDegrees(local.hourAngle, local.dec, data.sinLat, data.cosLat), 0),
                  pvc::CAngle(GetRefractedAltitude(h), 0), type);
}

bool CEventCalculator::RefineRiseSet(double m, const SDayData& data, int type, CEvent& event)
{
    SLocalPlace local{data.dec2, 0.0};
    double dm = 1.0;
    int passes = 0;
    while (std::fabs(dm) > kConvergence)
    {
        local = GetLocalPlace(m, data);
        const double h = TrueAltitude(local, data);
        // The factor cos h makes this the exact derivative of the altitude.
        dm = (h - data.h0) * std::cos(h) /
             (kTwoPi * std::cos(local.dec) * data.cosLat * std::sin(local.hourAngle));
        m += dm;
        if (++passes == kMaxPasses)
            return false;
    }
    // A correction that is not a number leaves no time (for a rise as for a set); one that ran away from
    // the day would report an event days from it.
    if (!(m >= kEarliest && m < kLatest))
        return false;
    // A body whose declination moves fast can lead the iteration to the crossing in the other direction;
    // that one is found as its own type.
    const double rise = AltitudeAt(m + kSlopeStep, data) - AltitudeAt(m - kSlopeStep, data);
    if (IsRiseType(type) != (rise > 0.0))
        return false;
    event = CEvent(AddDays(data.day, m),
                   pvc::CBrg(GetAzimuthDegrees(local.hourAngle, local.dec, data.sinLat, data.cosLat), 0),
                   pvc::CAngle(data.h0 * kRadToDeg, 0), type);
    return true;
}

std::vector<CEvent> GetSunEvents(const pvc::CDateTime& start, const pvc::CGeoPoint& position,
                                 const pvc::CDateTimeSpan& span)
{
    CEventCalculator calculator(start, position, span);
    calculator.Calculate(CEventCalculator::Sun);
    calculator.Calculate(CEventCalculator::CivilTwilight);
    calculator.Calculate(CEventCalculator::NauticalTwilight);
    const CEventSet& events = calculator.GetEvents();
    return {events.begin(), events.end()};
}

} // namespace astro
