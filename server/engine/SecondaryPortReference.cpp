/*
 * Serves a secondary port that acts as a reference itself, by turning its own reference port's
 * events into this port's events and answering from them. ConvertReferenceEvents is the common
 * source: the event cache calls back into it to fill gaps, and GetRangeAt calls it directly for a
 * short window around one time. The spring and neap cache builds its entries from moon phases and
 * asks GetRangeAt for the range at each. Both caches must be updated for the requested time before
 * they are read, and the predictor's public calls do that first.
 */
#include "engine/SecondaryPortReference.h"

#include "engine/SecondaryPortPredictor.h"

#include "astro/MoonPhase.h"

#include <algorithm>
#include <cmath>

namespace tide
{
namespace
{
constexpr double kHour = 1.0 / 24.0;
constexpr double kMillisecond = 1.1574074074074074e-8;
const pvc::CDistance kNotAvailable(-1000.0, pvc::CDistance::Metres);

pvc::CDateTimeSpan Days(double days)
{
    return pvc::CDateTimeSpan::FromDays(days);
}

bool SameMillisecond(const pvc::CDateTime& a, const pvc::CDateTime& b)
{
    // Zero steps of a millisecond apart counts as the same time, so two conversions of one event
    // need not agree to the last bit.
    return pvc::CDateTime::CountSteps(a, b, Days(kMillisecond)) == 0;
}

// (1 - c) a + c b with c the time's position between the two entry times.
pvc::CDistance Interpolate(const pvc::CDateTime& time, const SSpringNeapEntry& a, const SSpringNeapEntry& b)
{
    // The two entries must have different times, or the division has no meaning. c is not clamped;
    // it stays between 0 and 1 because callers pass entries that enclose the time.
    const double c = pvc::CDateTimeSpan::Divide(time - a.time, b.time - a.time);
    return pvc::CDistance((1.0 - c) * Metres(a.range) + c * Metres(b.range), pvc::CDistance::Metres);
}
} // namespace

// ---------------------------------------------------------------------------------------------------------
// The predictor's reference side

void CPortNonHarmonicPredictor::ConvertReferenceEvents(std::vector<SEvent>& events,
                                                       const pvc::CDateTime& start,
                                                       const pvc::CDateTimeSpan& duration)
{
    const pvc::CDateTime end = start + duration;
    // Conversion moves event times, so half a day more is fetched at each end: a request for days
    // 10 to 11 reads the reference from 9.5 to 11.5. An event moved by more than that margin would
    // not be picked up.
    m_reference->GetEvents(events, start + Days(-0.5), duration + Days(1.0));
    for (SEvent& event : events)
        event = Convert(event, true);

    // The list keeps the reference's order: cut at the first event in range and after the last.
    const auto first =
        std::find_if(events.begin(), events.end(), [&](const SEvent& e) { return e.time >= start; });
    // With no event at or after the start, first is the end of the list and this empties it.
    events.erase(events.begin(), first);
    // An event exactly at the end stays. The range is closed at both ends, and
    // CSecondaryEventCache::Update counts on that when it joins two lists.
    while (!events.empty() && events.back().time > end)
        events.pop_back();
}

void CPortNonHarmonicPredictor::GetCachedEvents(std::vector<SEvent>& events, const pvc::CDateTime& start,
                                                const pvc::CDateTimeSpan& duration)
{
    events.clear();
    // A negative duration gives an empty list and leaves the cache as it was.
    if (duration.GetValue() < 0.0)
        return;
    // The cache may cover more than was asked for, so its list is cut to the request below.
    m_events.Update(*this, start, duration);
    const pvc::CDateTime end = start + duration;
    for (const SEvent& event : m_events.GetEvents())
    {
        // The end is excluded although the cache includes it, so back-to-back requests do not both
        // return an event on their common limit. Stopping here relies on the cached list being in
        // time order.
        if (event.time >= end)
            break;
        if (event.time >= start)
            events.push_back(event);
    }
}

pvc::CDistance CPortNonHarmonicPredictor::GetRangeAt(const pvc::CDateTime& time)
{
    std::vector<SEvent> events;
    // Fourteen hours on each side leave room for an event before and an event after the time. This
    // goes past the event cache, so building spring and neap entries weeks away does not move its
    // window.
    ConvertReferenceEvents(events, time + Days(-14.0 * kHour), Days(28.0 * kHour));
    for (std::size_t i = 1; i < events.size(); ++i)
    {
        // A time exactly on an event belongs to the interval ending there. Between a high water of
        // 5.0 m and the next low water of 1.2 m the range is 3.8 m, and fabs makes it the same
        // from low to high.
        if (events[i - 1].time < time && time <= events[i].time)
            return pvc::CDistance(std::fabs(Metres(events[i - 1].height) - Metres(events[i].height)),
                                  pvc::CDistance::Metres);
    }
    return pvc::CDistance();
}

bool CPortNonHarmonicPredictor::GetNearestSpringAndNeap(const pvc::CDateTime& time, pvc::CDateTime& spring,
                                                        pvc::CDateTime& neap)
{
    // Find only searches the present entries, so Update has to come first.
    m_springsAndNeaps.Update(time, *this);
    const std::size_t i = m_springsAndNeaps.Find(time);
    // Zero can stand for failure because real indices begin at 2. The output times are left
    // untouched.
    if (i == 0)
        return false;
    const std::vector<SSpringNeapEntry>& e = m_springsAndNeaps.GetEntries();
    // Kinds alternate, so of the two entries enclosing the time one is the spring and the other
    // the neap, in either order.
    spring = e[i].spring ? e[i].time : e[i - 1].time;
    neap = e[i].spring ? e[i - 1].time : e[i].time;
    return true;
}

bool CPortNonHarmonicPredictor::GetNearestSpringAndNeapWithRanges(const pvc::CDateTime& time,
                                                                  pvc::CDateTime& spring,
                                                                  pvc::CDistance& springRange,
                                                                  pvc::CDateTime& neap,
                                                                  pvc::CDistance& neapRange)
{
    return m_springsAndNeaps.GetSpringAndNeapWithRanges(time, *this, spring, springRange, neap, neapRange);
}

bool CPortNonHarmonicPredictor::GetReferenceInformation(std::span<pvc::CDistance, 12> seasonal,
                                                        pvc::CDistance& highestHigh,
                                                        pvc::CDistance& lowestHigh,
                                                        pvc::CDistance& highestLow, pvc::CDistance& lowestLow,
                                                        pvc::CDistance& meanSeaLevel) const
{
    // Copied before the test below, so the caller gets the seasonal values even when the result is
    // false.
    std::copy(m_seasonal.begin(), m_seasonal.end(), seasonal.begin());
    // One of these five sources is enough to go on; single levels may then still come out as not
    // available while the result is true.
    if (!m_hasHighestAstronomical && !m_hasLowestAstronomical && !m_hasMeanSeaLevel &&
        m_states[2] == State_None && m_states[3] == State_None)
    {
        highestHigh = lowestHigh = highestLow = lowestLow = meanSeaLevel = kNotAvailable;
        return false;
    }
    // A level that cannot be made travels as -1000 m; the result codes are not wanted here.
    GetHighestHW(highestHigh);
    GetLowestHW(lowestHigh);
    GetHighestLW(highestLow);
    GetLowestLW(lowestLow);
    meanSeaLevel = m_meanSeaLevel;
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// CSpringNeapCache

void CSpringNeapCache::Update(const pvc::CDateTime& time, CPortNonHarmonicPredictor& predictor)
{
    const std::size_t n = m_entries.size();
    // These limits match the search in Find, from E[1] to E[n - 2], so a time that keeps the
    // entries is also one that Find can place. Four entries are the least that give an index two
    // neighbours before and one after.
    if (n >= 4 && m_entries[1].time < time && time <= m_entries[n - 2].time)
        return;
    m_entries.clear();

    std::vector<pvc::CDateTime> phases;
    // New and full moons are a little under 15 days apart, so 60 days hold about four of them,
    // with the time in the middle.
    for (const astro::CMoonPhase& phase : astro::CalculateEvents(time + Days(-30.0), Days(60.0)))
    {
        if (phase.type == astro::CMoonPhase::NewMoon || phase.type == astro::CMoonPhase::FullMoon)
            phases.push_back(phase.time);
    }
    for (std::size_t i = 0; i < phases.size(); ++i)
    {
        if (i > 0)
        {
            // New moon on day 0 and full moon on day 14.8 put the neap on day 7.4. It goes in
            // before the later spring to keep time order, so p phases make 2p - 1 entries,
            // starting and ending with a spring.
            const pvc::CDateTime neap = phases[i - 1] + (phases[i] - phases[i - 1]) * 0.5;
            m_entries.push_back({neap, 0, predictor.GetRangeAt(neap)});
        }
        m_entries.push_back({phases[i], 1, predictor.GetRangeAt(phases[i])});
    }
}

std::size_t CSpringNeapCache::Find(const pvc::CDateTime& time) const
{
    const std::size_t n = m_entries.size();
    // Besides having no usable index, a shorter list could make the unsigned n - 2 below wrap
    // round to a huge bound.
    if (n <= 3)
        return 0;
    // These bounds guarantee that i - 2 and i + 1 exist, which GetSpringAndNeapWithRanges indexes
    // without a further check.
    for (std::size_t i = 2; i <= n - 2; ++i)
    {
        if (m_entries[i - 1].time < time && time <= m_entries[i].time)
            return i;
    }
    return 0;
}

bool CSpringNeapCache::GetSpringAndNeapWithRanges(const pvc::CDateTime& time,
                                                  CPortNonHarmonicPredictor& predictor,
                                                  pvc::CDateTime& spring, pvc::CDistance& springRange,
                                                  pvc::CDateTime& neap, pvc::CDistance& neapRange)
{
    Update(time, predictor);
    const std::size_t i = Find(time);
    if (i == 0)
        return false;
    const std::vector<SSpringNeapEntry>& e = m_entries;
    // Entries alternate: i - 2 and i are of one kind, i - 1 and i + 1 of the other.
    const pvc::CDistance sameKind = Interpolate(time, e[i - 2], e[i]);
    // Take springs on day 0 (5.0 m) and day 14 (5.6 m), and neaps on day 7 (2.0 m) and day 21 (2.4
    // m). Day 10.5 has i at day 14, so sameKind is 5.45 m and otherKind is 2.1 m.
    const pvc::CDistance otherKind = Interpolate(time, e[i - 1], e[i + 1]);
    if (e[i].spring)
    {
        spring = e[i].time;
        neap = e[i - 1].time;
        springRange = sameKind;
        neapRange = otherKind;
    }
    else
    {
        spring = e[i - 1].time;
        neap = e[i].time;
        springRange = otherKind;
        neapRange = sameKind;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// CSecondaryEventCache

void CSecondaryEventCache::Update(CPortNonHarmonicPredictor& predictor, const pvc::CDateTime& start,
                                  const pvc::CDateTimeSpan& duration)
{
    const pvc::CDateTime end = start + duration;
    const pvc::CDateTimeSpan window = Days(kWindowDays);

    if (!m_events.empty())
    {
        const pvc::CDateTimeSpan span = std::max(end, m_to) - std::min(start, m_from);
        if (span > window)
        {
            // Ranges that do not even touch would leave a gap in the list, so the old events go
            // and the request is loaded afresh below.
            if (start > m_to || end < m_from)
                m_events.clear();
            else
            {
                if (m_from < start)
                {
                    // Drops no more than the excess and nothing the request needs. Holding days 0
                    // to 8 and asking for 7 to 12 spans 12 days, so m_from moves to day 2. It
                    // moves before the erase so that it still tells where the list's cover begins.
                    m_from = m_from + std::min(start - m_from, span - window);
                    std::erase_if(m_events, [&](const SEvent& e) { return e.time < m_from; });
                }
                const pvc::CDateTimeSpan rest = std::max(end, m_to) - m_from;
                if (rest > window && end < m_to)
                {
                    m_to = m_to + -std::min(m_to - end, rest - window);
                    std::erase_if(m_events, [&](const SEvent& e) { return e.time > m_to; });
                }
            }
        }
    }

    // An empty list counts as covering nothing, even if its last range simply had no events. Past
    // this return the list has at least one event, which the front() and back() calls below need.
    if (m_events.empty())
    {
        predictor.ConvertReferenceEvents(m_events, start, duration);
        m_from = start;
        m_to = end;
        return;
    }

    std::vector<SEvent> more;
    if (start < m_from)
    {
        // Only the missing stretch before m_from is converted; the events already held are reused.
        predictor.ConvertReferenceEvents(more, start, m_from - start);
        // Both ends are closed: the event at the joint came with both lists.
        if (!more.empty() && SameMillisecond(more.back().time, m_events.front().time))
            more.pop_back();
        m_events.insert(m_events.begin(), more.begin(), more.end());
        m_from = start;
    }
    if (end > m_to)
    {
        predictor.ConvertReferenceEvents(more, m_to, end - m_to);
        // At this joint the held copy gives way to the new one, while at the front joint the held
        // copy stays.
        if (!more.empty() && SameMillisecond(m_events.back().time, more.front().time))
            m_events.pop_back();
        m_events.insert(m_events.end(), more.begin(), more.end());
        m_to = end;
    }
}
} // namespace tide
