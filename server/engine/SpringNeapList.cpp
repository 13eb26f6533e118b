/*
 * Builds an alternating list of springs and neaps from moon phases and looks up the pair that
 * encloses a time. Both lookups go through FindPair, which lets Update keep or rebuild the list
 * before searching it. The ranges come from the caller's rangeAt, called only during a rebuild, so
 * a kept list still holds the ranges of the function that built it.
 */
#include "engine/SpringNeapList.h"

#include "astro/MoonPhase.h"

namespace tide
{
CSpringNeapList::CSpringNeapList(pvc::CDateTimeSpan daysToSprings) : m_daysToSprings(daysToSprings) {}

const std::vector<SSpringNeap>& CSpringNeapList::GetEntries() const
{
    // A shared empty list lets this return a reference before m_list exists.
    static const std::vector<SSpringNeap> kNone;
    return m_list ? *m_list : kNone;
}

void CSpringNeapList::Update(const pvc::CDateTime& time, const RangeAt& rangeAt)
{
    if (!m_list)
        m_list.emplace();
    std::vector<SSpringNeap>& list = *m_list;
    const std::size_t n = list.size();
    // The time must lie after the second entry and no later than the last but one, so that
    // FindPair finds an index with the neighbours that interpolation needs.
    if (n > 0 && (n < 4 || time <= list[1].time || time > list[n - 2].time))
        list.clear();
    if (!list.empty())
        return;

    const astro::CMoonPhaseSet phases =
        astro::CalculateEvents(time.SubtractSpan(pvc::CDateTimeSpan(30.0)), pvc::CDateTimeSpan(60.0));
    bool first = true;
    pvc::CDateTime previous;
    for (const astro::CMoonPhase& phase : phases)
    {
        if (phase.type != astro::CMoonPhase::NewMoon && phase.type != astro::CMoonPhase::FullMoon)
            continue;
        // Springs are shifted but the phase window is not: with 2 days to springs, a full moon on
        // day 10 gives a spring on day 12.
        const pvc::CDateTime spring = phase.time + m_daysToSprings;
        if (!first)
        {
            // Springs on days 12.0 and 26.8 put the neap on day 19.4. The first spring has no
            // predecessor and so no neap before it.
            const pvc::CDateTime neap(previous.GetValue() + (spring.GetValue() - previous.GetValue()) * 0.5);
            list.push_back({neap, 0, rangeAt(neap)});
        }
        list.push_back({spring, 1, rangeAt(spring)});
        previous = spring;
        first = false;
    }
}

std::size_t CSpringNeapList::FindPair(const pvc::CDateTime& time, const RangeAt& rangeAt)
{
    Update(time, rangeAt);
    // Update has always created m_list by now, so it can be dereferenced.
    const std::vector<SSpringNeap>& list = *m_list;
    const std::size_t n = list.size();
    // Also keeps the unsigned n - 2 from wrapping on a very short list.
    if (n <= 3)
        return 0;
    for (std::size_t i = 2; i <= n - 2; ++i)
    {
        if (list[i - 1].time < time && time <= list[i].time)
            return i;
    }
    return 0;
}

bool CSpringNeapList::GetNearest(const pvc::CDateTime& time, const RangeAt& rangeAt, pvc::CDateTime& spring,
                                 pvc::CDateTime& neap)
{
    const std::size_t i = FindPair(time, rangeAt);
    if (i == 0)
        return false;
    const std::vector<SSpringNeap>& list = *m_list;
    const bool springAtI = list[i].kind == 1;
    spring = list[springAtI ? i : i - 1].time;
    neap = list[springAtI ? i - 1 : i].time;
    return true;
}

bool CSpringNeapList::GetNearestWithRanges(const pvc::CDateTime& time, const RangeAt& rangeAt,
                                           pvc::CDateTime& spring, pvc::CDistance& springRange,
                                           pvc::CDateTime& neap, pvc::CDistance& neapRange)
{
    const std::size_t i = FindPair(time, rangeAt);
    if (i == 0)
        return false;
    const std::vector<SSpringNeap>& list = *m_list;
    // The range of the entry at j, interpolated in time between the two entries of its kind around the
    // time.
    auto interpolated = [&](std::size_t j)
    {
        // j must be i or i - 1. For i the entries i - 2 and i are used, for i - 1 the entries i -
        // 1 and i + 1; both pairs enclose the time, so c stays between 0 and 1.
        const std::size_t a = j == i ? i - 2 : i - 1;
        const std::size_t b = j == i ? i : i + 1;
        const double c =
            (time.GetValue() - list[a].time.GetValue()) / (list[b].time.GetValue() - list[a].time.GetValue());
        return pvc::CDistance((1 - c) * Metres(list[a].range) + c * Metres(list[b].range),
                              pvc::CDistance::Metres);
    };
    const bool springAtI = list[i].kind == 1;
    const std::size_t s = springAtI ? i : i - 1;
    // Here n is the index of the neap, not the length of the list.
    const std::size_t n = springAtI ? i - 1 : i;
    spring = list[s].time;
    neap = list[n].time;
    springRange = interpolated(s);
    neapRange = interpolated(n);
    return true;
}
} // namespace tide
