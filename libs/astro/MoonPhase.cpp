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

// A bound on the quarter steps of one search; far beyond any range a caller asks for, it only stops a
// search that could otherwise never end.
constexpr int kMaxSteps = 1000000;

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

void AddPhasesBackward(CMoonPhaseSet& set, CMoonPhase p, double k, const pvc::CDateTime& start)
{
    for (int step = 0; p.time > start && step < kMaxSteps; ++step)
    {
        set.insert(p);
        k -= 0.25;
        const int type = (p.type + 3) % 4;
        p = GetPhaseTime(k, type);
    }
}

CMoonPhaseSet CalculateEvents(const pvc::CDateTime& start, const pvc::CDateTimeSpan& span)
{
    CMoonPhaseSet set;
    // Without a start there is no lunation to begin from.
    if (start.IsUninitialised())
        return set;

    double k = EstimateLunation(start);
    CMoonPhase p = GetPhaseTime(k, CMoonPhase::NewMoon);
    AddPhasesBackward(set, p, k, start);

    const pvc::CDateTime end = start.AddSpan(span);
    int q = 0;
    for (int step = 0; p.time < end && step < kMaxSteps; ++step)
    {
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
    AddPhasesBackward(set, p, k, time);

    int q = 0;
    for (int step = 0; set.size() < static_cast<std::size_t>(count) && step < kMaxSteps; ++step)
    {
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
