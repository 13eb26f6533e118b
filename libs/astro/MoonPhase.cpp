#include "astro/MoonPhase.h"

#include "astro/MoonPhaseSeries.h"
#include "pvc/Numeric.h"
#include "pvc/TimeScales.h"

#include <cstddef>
#include <iterator>

namespace astro
{

namespace
{

// 30 seconds: one phase computed twice is held once.
const pvc::CDateTimeSpan kSamePhaseStep = pvc::CDateTimeSpan::FromDays(0.00034722222222222224);

const pvc::CTimeZone& UtcZone()
{
    return pvc::CTimeZone::GetDefault();
}

// The quarter steps a search may take beyond what its range needs. The lunation estimate lies within a
// lunation or two of the time while the phase series holds (tens of thousands of years about 2000); far
// beyond, the series drifts by thousands of years and a walk to the time would take millions of steps, so
// the search gives up instead.
constexpr int kSpareSteps = 400;
// A lunation is 29.53 days: its four quarters step 7.38 days on average, never less than 6.
constexpr double kShortestQuarterDays = 6.0;

} // namespace

bool operator<(const CMoonPhase& a, const CMoonPhase& b) noexcept
{
    if (a.type != b.type)
        return a.time < b.time;
    return pvc::CDateTime::CountSteps(a.time, b.time, kSamePhaseStep) < 0;
}

CMoonPhase GetPhaseTime(double k, int type)
{
    return CMoonPhase(pvc::FromJulianEphemerisDay(GetPhaseJulianEphemerisDay(k, type)), type);
}

int EstimateLunation(const pvc::CDateTime& time)
{
    if (time.IsUninitialised())
        return 0;
    const int mode = pvc::CDateTime::AutomaticDst;
    const double yearFraction =
        static_cast<double>(time.GetDayOfYear(UtcZone(), mode)) / time.GetDaysInYear(UtcZone());
    return pvc::TruncateToInt((yearFraction + time.GetYear(UtcZone(), mode) - 2000) * 12.3685);
}

bool AddPhasesBackward(CMoonPhaseSet& set, CMoonPhase p, double k, const pvc::CDateTime& start)
{
    for (int step = 0; p.time > start; ++step)
    {
        if (step == kSpareSteps)
            return false;
        set.insert(p);
        k -= 0.25;
        const int type = (p.type + 3) % 4;
        p = GetPhaseTime(k, type);
    }
    return true;
}

CMoonPhaseSet CalculateEvents(const pvc::CDateTime& start, const pvc::CDateTimeSpan& span)
{
    CMoonPhaseSet set;
    // Without a start there is no lunation to begin from.
    if (start.IsUninitialised())
        return set;

    const double spanDays = span.GetValue();
    if (!(spanDays >= 0 && spanDays < 1e7))
        return set;
    double k = EstimateLunation(start);
    CMoonPhase p = GetPhaseTime(k, CMoonPhase::NewMoon);
    if (!AddPhasesBackward(set, p, k, start))
        return {};

    const pvc::CDateTime end = start.AddSpan(span);
    const int maxSteps = static_cast<int>(spanDays / kShortestQuarterDays) + kSpareSteps;
    int q = 0;
    for (int step = 0; p.time < end; ++step)
    {
        if (step == maxSteps)
            return {};
        if (!(p.time < start))
            set.insert(p);
        k += 0.25;
        q = (q + 1) % 4;
        p = GetPhaseTime(k, q);
    }

    const CMoonPhase probe(end, CMoonPhase::NewMoon);
    for (auto it = set.begin(); it != set.end();)
    {
        if (probe < *it)
            it = set.erase(it);
        else
            ++it;
    }
    return set;
}

CMoonPhaseSet GetNextPhases(const pvc::CDateTime& time, int count)
{
    CMoonPhaseSet set;
    if (count <= 0 || time.IsUninitialised())
        return set;

    double k = EstimateLunation(time);
    CMoonPhase p = GetPhaseTime(k, CMoonPhase::NewMoon);
    if (!AddPhasesBackward(set, p, k, time))
        return {};

    int q = 0;
    for (int step = 0; set.size() < static_cast<std::size_t>(count); ++step)
    {
        if (step == count + kSpareSteps)
            return {};
        if (!(p.time < time))
            set.insert(p);
        k += 0.25;
        q = (q + 1) % 4;
        p = GetPhaseTime(k, q);
    }

    while (set.size() > static_cast<std::size_t>(count))
        set.erase(std::prev(set.end()));
    return set;
}

bool CMoonPhase::IsBlueMoon(const pvc::CTimeZone& zone) const
{
    const int mode = pvc::CDateTime::AutomaticDst;
    if (type != FullMoon || time.GetDay(zone, mode) < 25)
        return false;
    const CMoonPhaseSet first = GetNextPhases(time.Truncate(pvc::CDateTime::Month, zone, mode), 1);
    return !first.empty() && first.begin()->type == FullMoon;
}

CEventWindow::CEventWindow(const pvc::CDateTime& reference)
    : m_phases(CalculateEvents(reference.SubtractSpan(pvc::CDateTimeSpan(30)), pvc::CDateTimeSpan(60))),
      m_reference(reference)
{
}

pvc::CDateTime CEventWindow::GetNextEvent(int type) const
{
    const CMoonPhase probe(m_reference, type);
    for (const CMoonPhase& phase : m_phases)
    {
        if (phase.type == type && !(phase < probe))
            return phase.time;
    }
    return {};
}

pvc::CDateTime CEventWindow::GetPreviousEvent(int type) const
{
    const CMoonPhase probe(m_reference, type);
    pvc::CDateTime previous;
    for (const CMoonPhase& phase : m_phases)
    {
        if (phase.type == type && phase < probe)
            previous = phase.time;
    }
    return previous;
}

} // namespace astro
