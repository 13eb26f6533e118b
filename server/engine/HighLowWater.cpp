// The high and low water search of the harmonic predictor: a scan of the rate of change for sign changes,
// refined by halving, then the window or stand filter, and the event cache around the latest requests.

#include "engine/Harmonics.h"
#include "engine/PortHarmonicPredictor.h"
#include "engine/TurningPointScan.h"

#include <algorithm>
#include <cmath>

namespace tide
{
namespace
{
using scan::kMillisecond;
using scan::kMinute;
using scan::Sign;
// Times and spans in this search are counted in days, so this is one second. FilterStands matches
// its output with the scanned turning points to within this distance, since a time that passed
// through the filter is compared as a floating-point number.
constexpr double kSecond = 1.1574074074074073e-05;
constexpr double kHour = 60 * kMinute;
// Margin around a filtered search: a tidal day beyond the window half-width.
constexpr double kSearchMargin = 1.0416666666666667;

double Time(const SEvent& e)
{
    return e.time.GetValue();
}

// Metres whatever unit the distance was built with, so the fixed 0.5 in FilterStands and the limit
// P6 are metres too.
double Height(const SEvent& e)
{
    return e.height.GetValue(pvc::CDistance::Metres);
}

// Kept events next to a removed one become approximate.
void Compact(std::vector<SEvent>& events, const std::vector<char>& kept)
{
    // Works in place: out never runs ahead of i, so an event is read before its slot is reused.
    // Neighbours are judged by their old positions in kept, which must be as long as events. With
    // kept 1, 0, 1, 1 the first and third events become approximate and the fourth keeps its flag.
    const std::size_t n = events.size();
    std::size_t out = 0;
    for (std::size_t i = 0; i < n; ++i)
    {
        if (!kept[i])
            continue;
        SEvent e = events[i];
        if ((i > 0 && !kept[i - 1]) || (i + 1 < n && !kept[i + 1]))
            e.approximate = 1;
        events[out++] = e;
    }
    events.resize(out);
}

// Whether other, of the same kind, beats e: a strictly higher high water, or a low water at most as low.
bool MoreExtreme(const SEvent& other, const SEvent& e)
{
    if (other.highWater != e.highWater)
        return false;
    return e.highWater ? Height(other) > Height(e) : Height(other) <= Height(e);
}
} // namespace

void CPortHarmonicPredictor::GetEvents(std::vector<SEvent>& events, const pvc::CDateTime& start,
                                       const pvc::CDateTimeSpan& duration) const
{
    // The cache asks for what it lacks through CEventCache::Update, which calls FindTurningPoints
    // and not this method, so the two do not call each other in a circle.
    m_events.Fetch(events, *this, start, duration);
}

void CEventCache::Update(const CPortHarmonicPredictor& predictor, const pvc::CDateTime& start,
                         const pvc::CDateTimeSpan& duration)
{
    Update([&predictor](std::vector<SEvent>& events, const pvc::CDateTime& from,
                        const pvc::CDateTimeSpan& span) { predictor.FindTurningPoints(events, from, span); },
           start, duration);
}

// Grows the cached range [m_start, m_end] until it covers the request and searches just the parts
// it lacks. The range means something only while m_events holds events; an empty cache is searched
// afresh for the whole request. find has to clear its output first, as FindTurningPoints does,
// because found serves both gaps.
void CEventCache::Update(const FindEvents& find, const pvc::CDateTime& start,
                         const pvc::CDateTimeSpan& duration)
{
    const double T = start.GetValue();
    const double Tend = T + duration.GetValue();
    double from = m_start.GetValue();
    double to = m_end.GetValue();

    // If the old range and the request together would span more than kWindowDays, the side away
    // from the request is cut. Were the window 10 days, with 0 to 10 held and 8 to 12 asked for,
    // from would move to 2 and days 10 to 12 would be searched below.
    if (!m_events.empty())
    {
        const double lo = std::min(from, T);
        const double hi = std::max(to, Tend);
        if (hi - lo > kWindowDays)
        {
            // The ranges do not touch, and joining them would mean searching the gap between them
            // as well, so the old events go.
            if (T > to || from > Tend)
            {
                m_events.clear();
            }
            else
            {
                double spanStart = lo;
                if (T > from)
                {
                    // Capped at T - from, so the cut stops at the start of the request; a request
                    // longer than the window is therefore kept whole.
                    from += std::min(T - from, (hi - lo) - kWindowDays);
                    std::erase_if(m_events, [from](const SEvent& e) { return Time(e) < from; });
                    spanStart = from;
                }
                const double span = hi - spanStart;
                if (span > kWindowDays && to > Tend)
                {
                    // The same at the late end: to is not cut back past Tend. With 0 to 10 held,
                    // -3 to 1 asked for and a window of 10, to falls to 7.
                    to -= std::min(to - Tend, span - kWindowDays);
                    std::erase_if(m_events, [to](const SEvent& e) { return Time(e) > to; });
                }
            }
        }
    }

    std::vector<SEvent> found;
    // Tested again because the trimming above may have removed the last event.
    if (!m_events.empty())
    {
        if (from > T)
        {
            find(found, start, pvc::CDateTimeSpan(from - T));
            // A turning point right at the seam can turn up in both searches with slightly
            // different times. One of the two must go, or the list would hold the same high or low
            // water twice.
            if (!found.empty() && std::fabs(Time(found.back()) - Time(m_events.front())) < kMillisecond)
                found.pop_back();
            m_events.insert(m_events.begin(), found.begin(), found.end());
            from = T;
        }
        if (Tend > to)
        {
            find(found, pvc::CDateTime(to), pvc::CDateTimeSpan(Tend - to));
            // The seam at the late end: here the cached event gives way to the newly found one.
            if (!found.empty() && !m_events.empty() &&
                std::fabs(Time(m_events.back()) - Time(found.front())) < kMillisecond)
                m_events.pop_back();
            m_events.insert(m_events.end(), found.begin(), found.end());
            to = Tend;
        }
    }
    // Reached with nothing cached, after a clear, or when trimming left no event. The range is
    // reset to the request, since nothing outside it is known any more.
    if (m_events.empty())
    {
        find(m_events, start, duration);
        from = T;
        to = Tend;
    }
    m_start = pvc::CDateTime(from);
    m_end = pvc::CDateTime(to);
}

void CPortHarmonicPredictor::FindTurningPoints(std::vector<SEvent>& events, const pvc::CDateTime& start,
                                               const pvc::CDateTimeSpan& duration) const
{
    // Modes 1 to 7 thin out the events and modes 9 to 11 look for stands; with other modes
    // FilterEvents returns the scan unchanged. The filters judge an event by its neighbours, so
    // the scan reaches beyond both ends by the margin; without it, events near the ends would be
    // judged differently depending on where a request starts.
    events.clear();
    const double from = start.GetValue();
    const double to = from + duration.GetValue();
    const int mode = m_filter.mode;
    const bool stands = mode >= 9 && mode <= 11;
    const bool filtered = (mode >= 1 && mode <= 7) || stands;
    const double margin = filtered ? kSearchMargin + m_filter.P1 : 0.0;
    const bool second = !stands && !m_secondList.empty();

    // Stands are searched with the main list even if there is a second one, because FilterStands
    // takes its rates and heights from the main list.
    Scan(events, from - margin, to + margin, second ? m_secondList : m_mainList,
         second ? m_secondMeanLevel : m_meanSeaLevel);
    if (stands)
        FilterStands(events);
    else
        FilterEvents(events);
    // Drops what lies in the margin. The interval is half open, so two requests that meet at a
    // time share no event there.
    std::erase_if(events, [from, to](const SEvent& e) { return Time(e) < from || Time(e) >= to; });
}

void CPortHarmonicPredictor::Scan(std::vector<SEvent>& events, double from, double to,
                                  const std::vector<SConstituentTerm>& list,
                                  const pvc::CDistance& meanLevel) const
{
    // The list is one of ours: its terms are prepared once per day of the scan, and within a day each
    // sample's sums are the sums before turned by the scan's step.
    const std::size_t which = &list == &m_mainList ? 0 : 1;
    // The choice is made by address, so the caller has to pass the member list itself; a copy of
    // the main list would use the steps and prepared terms of the second.
    CRateSteps& steps = m_rateSteps[which];
    CRateState state;
    bool stepping = false;
    std::uint64_t stamp = 0;
    // kind is the position of the step in the list given to Build below, 0 for 32 down to 6 for
    // 0.5, and back is its direction. A negative kind asks for a fresh start instead of a step
    // from the previous sample.
    const auto rate = [&](double x, int kind, bool back)
    {
        double t = 0.0;
        const CHarmonicTerms& terms = TermsAt(pvc::CDateTime(x).GetValue(), list, t);
        // Read after TermsAt, which may have switched to other prepared terms. If the stamp
        // differs from the one noted at StartRate, state belongs to other terms and must not be
        // turned further.
        const std::uint64_t used = m_prepared[which].Current().used;
        if (kind >= 0 && stepping && used == stamp && terms.CanStep(t))
            return terms.StepRate(steps, static_cast<std::size_t>(kind), back, state);
        // Where the terms cannot step at t the sum is taken directly, and stepping stays false so
        // that the next sample does not continue from an outdated state.
        stepping = terms.CanStep(t);
        if (!stepping)
            return terms.SumRate(t);
        // The steps are members and outlive the scan, so they are built again only when they do
        // not fit the terms.
        if (!steps.Fits(terms))
        {
            std::vector<std::int32_t> rows(list.size());
            std::transform(list.begin(), list.end(), rows.begin(),
                           [](const SConstituentTerm& term) { return term.number; });
            steps.Build(terms, {32.0, 16.0, 8.0, 4.0, 2.0, 1.0, 0.5}, m_table->GetSpeeds(), rows);
        }
        stamp = used;
        return terms.StartRate(t, state);
    };
    scan::ScanTurningPoints(
        events, from, to, m_zone, rate,
        [&](const pvc::CDateTime& tau)
        {
            // At a turning point the curvature tells the kind: negative is a maximum, hence a high
            // water. Zero counts as a low water.
            double curvature = 0.0;
            const double h = ComputeHeight(tau, meanLevel, list, &curvature);
            return SEvent{tau, pvc::CDistance(h, pvc::CDistance::Metres), std::uint8_t(curvature < 0 ? 1 : 0), 0};
        });
}

void CPortHarmonicPredictor::FilterEvents(std::vector<SEvent>& events) const
{
    const int mode = m_filter.mode;
    if (mode < 1 || mode > 7)
        return;
    // Mode 1 filters both kinds, 2 to 4 the high waters, 5 to 7 the low waters.
    const bool filterHigh = mode <= 4;
    const bool filterLow = mode == 1 || mode >= 5;
    const double P1 = m_filter.P1;
    const std::size_t n = events.size();
    std::vector<char> kept(n, 1);

    // 1. A filtered event goes when an event of its kind within P1 of it is more extreme.
    for (std::size_t i = 0; i < n; ++i)
    {
        const SEvent& e = events[i];
        if (!(e.highWater ? filterHigh : filterLow))
            continue;
        // The comparison takes in events that are themselves removed, so a result does not depend
        // on the order of the loop. High waters of 3.0, 3.1 and 3.2 m at half-day distances with
        // P1 of 0.6 leave just the last: 3.1 removes 3.0 and 3.2 removes 3.1. Such chains cause
        // the gaps that step 2 fills.
        bool keep = true;
        for (std::size_t j = i; j-- > 0 && Time(events[j]) >= Time(e) - P1;)
        {
            if (MoreExtreme(events[j], e))
            {
                keep = false;
                break;
            }
        }
        for (std::size_t j = i + 1; keep && j < n && Time(events[j]) < Time(e) + P1; ++j)
        {
            if (MoreExtreme(events[j], e))
                keep = false;
        }
        kept[i] = keep;
    }

    // 2. Where the survivors of a kind leave a gap of more than two tides, the events nearest to the
    // expected times come back.
    const double period = m_tideType == 2 ? 1.0345833333333332 : 0.5175;
    std::vector<std::size_t> survivors;
    for (const std::uint8_t kind : {std::uint8_t(0), std::uint8_t(1)})
    {
        if (!(kind ? filterHigh : filterLow))
            continue;
        survivors.clear();
        for (std::size_t i = 0; i < n; ++i)
        {
            if (kept[i] && events[i].highWater == kind)
                survivors.push_back(i);
        }
        for (std::size_t s = 1; s < survivors.size(); ++s)
        {
            const std::size_t a = survivors[s - 1];
            const std::size_t b = survivors[s];
            const double gap = Time(events[b]) - Time(events[a]);
            // The two hours allow for uneven tides: with a period of 0.5175 the limit is about
            // 0.952 days. A gap above it rounds to at least two tides, so the division below is by
            // no less than 2.
            if (!(gap > 2 * period - 2 * kHour))
                continue;
            const double tides = std::round(gap / period);
            const double step = gap / tides;
            // A gap of 1.5 days at a period of 0.5175 is 2.9, rounded to 3 tides, so events are
            // expected 0.5 and 1.0 days after the first survivor. The third would be the second
            // survivor itself; the minute's allowance stops the loop there despite rounding.
            for (int m = 1;; ++m)
            {
                const double v = Time(events[a]) + m * step;
                if (!(Time(events[b]) - kMinute > v))
                    break;
                std::size_t best = n;
                double bestDistance = 0.0;
                for (std::size_t i = a + 1; i < b; ++i)
                {
                    if (events[i].highWater != kind)
                        continue;
                    const double distance = std::fabs(Time(events[i]) - v);
                    if (best == n || distance < bestDistance)
                    {
                        best = i;
                        bestDistance = distance;
                    }
                    // Events are in time order, so those after the first one past v are farther
                    // away.
                    if (Time(events[i]) > v)
                        break;
                }
                if (best != n)
                    kept[best] = 1;
            }
        }
    }

    // 3.
    Compact(events, kept);
    if (mode == 1)
        return;

    // 4. Between two events of the filtered kind exactly one of the other kind stays.
    const std::uint8_t K = mode <= 4 ? 1 : 0;
    // Modes 2 and 5 give 0, 3 and 6 give 1, 4 and 7 give 2.
    const int choice = (mode - 2) % 3; // 0 most extreme, 1 first after P2, 2 last before P2
    const double P2 = m_filter.P2;
    const std::size_t m = events.size();
    kept.assign(m, 1);
    // m stands for no event of kind K yet. Events before the first and after the last of that kind
    // are not between two and stay.
    std::size_t previous = m;
    for (std::size_t q = 0; q < m; ++q)
    {
        if (events[q].highWater != K)
            continue;
        if (previous != m && q - previous > 1)
        {
            const std::size_t first = previous + 1;
            const std::size_t last = q - 1;
            std::size_t pick = first;
            if (choice == 0)
            {
                for (std::size_t i = first + 1; i <= last; ++i)
                {
                    const bool better = K ? Height(events[i]) < Height(events[pick])
                                          : Height(events[i]) > Height(events[pick]);
                    if (better)
                        pick = i;
                }
            }
            else if (choice == 1)
            {
                // The fallback when no event lies at least P2 after the previous one.
                pick = last;
                for (std::size_t i = first; i <= last; ++i)
                {
                    if (Time(events[i]) >= Time(events[previous]) + P2)
                    {
                        pick = i;
                        break;
                    }
                }
            }
            else
            {
                pick = first;
                // Counts down from last to first inclusive; the decrement inside the test keeps
                // the unsigned index from wrapping when first is 0.
                for (std::size_t i = last + 1; i-- > first;)
                {
                    if (Time(events[i]) <= Time(events[q]) - P2)
                    {
                        pick = i;
                        break;
                    }
                }
            }
            for (std::size_t i = first; i <= last; ++i)
                kept[i] = i == pick;
        }
        previous = q;
    }
    Compact(events, kept);
}

void CPortHarmonicPredictor::FilterStands(std::vector<SEvent>& events) const
{
    const int mode = m_filter.mode;
    if (mode < 9 || mode > 11)
        return;
    const double P1 = m_filter.P1;
    const double P2 = m_filter.P2;
    const double P3 = m_filter.P3;
    const double P4 = m_filter.P4;
    const double P5 = m_filter.P5;
    const double P6 = m_filter.P6;
    auto R = [&](double x) { return GetRateOfChange(pvc::CDateTime(x), m_mainList); };
    auto height = [&](double x) { return ComputeHeight(pvc::CDateTime(x), m_meanSeaLevel, m_mainList); };

    // L is the caller's vector under another name, so events must stay untouched until O replaces
    // it at the end.
    const std::vector<SEvent>& L = events;
    std::vector<SEvent> O;
    std::size_t p = 0;
    while (p < L.size())
    {
        // 1. A group: events close together in time and height.
        std::size_t m = p;
        // Neighbours may be P2 apart, but the whole group is held to P1 and half a metre from its
        // first event. With P2 of 0.1 and P1 of 0.15, events at 0, 0.08, 0.14 and 0.2 group as the
        // first three, heights permitting.
        while (m + 1 < L.size() && std::fabs(Time(L[m + 1]) - Time(L[m])) <= P2 &&
               std::fabs(Time(L[m + 1]) - Time(L[p])) <= P1 &&
               std::fabs(Height(L[m + 1]) - Height(L[p])) <= 0.5)
            ++m;
        const bool group = m > p;

        // 2. The edges of the stand: where the rate leaves the slack zone on either side.
        SEvent edges[2];
        if (!group)
        {
            const SEvent& e = L[p];
            for (int side = 0; side < 2; ++side)
            {
                const double d = side == 0 ? -1.0 : 1.0;
                bool haveEdge = false;
                double v = 0.0;
                double x = Time(e);
                // Walks outward in five-minute steps. The first sample with a rate of P4 or more
                // is a candidate edge, dropped if the rate falls back below P4. It is accepted
                // once the walk is more than P5 past it, or the height is more than P6 from that
                // of the event. Without an accepted edge within P2 the edge falls back to the
                // event's own time.
                for (;;)
                {
                    x += d * 5 * kMinute;
                    if (std::fabs(R(x)) < P4)
                    {
                        haveEdge = false;
                    }
                    else if (!haveEdge)
                    {
                        haveEdge = true;
                        v = x;
                    }
                    else if (std::fabs(x - v) > P5 || std::fabs(height(x) - Height(e)) > P6)
                    {
                        break;
                    }
                    if (std::fabs(Time(e) - x) > P2)
                    {
                        haveEdge = false;
                        break;
                    }
                }
                if (!haveEdge)
                    v = Time(e);
                edges[side] = e;
                edges[side].time = pvc::CDateTime(v);
                edges[side].height = pvc::CDistance(height(v), pvc::CDistance::Metres);
            }
        }
        else
        {
            edges[0] = L[p];
            edges[1] = L[m];
            // The group is used up as a whole: step 5 goes on after its last event, and that event
            // is the one kept if the stand is not reported.
            p = m;
        }

        // 3. The slopes outside the edges tell a stand at a high or low water from a pause.
        const double before = Time(edges[0]) - 30 * kMinute;
        double x0 = before;
        double s0 = 0.0;
        // Looks back up to two days for a rate of at least a fifth of P4, because the sign of a
        // rate near zero says little. If none is reached, the last sample decides.
        do
        {
            s0 = R(x0);
            if (std::fabs(s0) >= 0.2 * P4)
                break;
            x0 -= 5 * kMinute;
        } while (x0 > before - 2.0);
        const double after = Time(edges[1]) + 30 * kMinute;
        double x1 = after;
        double s1 = 0.0;
        do
        {
            s1 = R(x1);
            if (std::fabs(s1) >= 0.2 * P4)
                break;
            x1 += 5 * kMinute;
        } while (x1 < after + 2.0);

        // 4.
        if (Sign(s0) != Sign(s1))
        {
            const bool high = s0 < 0;
            const double G = std::fabs(Time(edges[1]) - Time(edges[0]));
            const bool covered = mode == 9 || (mode == 10 && high) || (mode == 11 && !high);
            // A group counts as a stand whatever its length, while a single turning point needs
            // edges at least P3 apart. Equal signs on both sides never get here: the tide just
            // paused, and its events are left out.
            if (covered && (group || G >= P3))
            {
                for (SEvent& edge : edges)
                {
                    // Both edges get the kind of the stand, as the first and last events of a
                    // group may differ in kind. A stand thus yields two events of one kind in a
                    // row.
                    edge.highWater = high ? 1 : 0;
                    O.push_back(edge);
                }
            }
            else
            {
                O.push_back(L[p]);
            }
        }

        // 5.
        ++p;
        // A stand's late edge may lie beyond following turning points; skipping those keeps O in
        // time order, which the merge below relies on.
        while (!O.empty() && p < L.size() && Time(O.back()) > Time(L[p]))
            ++p;
    }

    // Events that are not where the scan found a turning point, and their neighbours, are approximate.
    std::size_t o = 0;
    std::size_t l = 0;
    std::uint8_t flag = 0;
    while (o < O.size() && l < L.size())
    {
        if (std::fabs(Time(O[o]) - Time(L[l])) < kSecond)
        {
            // flag says that the two lists differed since the last match. If the scan had a, b, c
            // and b was dropped, a is marked when b is passed over, and c is marked here.
            O[o].approximate = flag;
            flag = 0;
            ++o;
            ++l;
        }
        else
        {
            flag = 1;
            if (Time(O[o]) > Time(L[l]))
            {
                if (o > 0)
                    O[o - 1].approximate = 1;
                ++l;
            }
            else
            {
                O[o].approximate = 1;
                ++o;
            }
        }
    }
    // Turning points after the last output event were dropped, so that event has lost a neighbour.
    if (o == O.size() && l < L.size() && !O.empty())
        O.back().approximate = 1;
    events = std::move(O);
}

pvc::CDistance CPortHarmonicPredictor::GetRangeAt(const pvc::CDateTime& time) const
{
    // Searches 14 hours to either side, past the cache but through the filter in force.
    std::vector<SEvent> events;
    FindTurningPoints(events, pvc::CDateTime(time.GetValue() - 0.5833333333333333),
                      pvc::CDateTimeSpan(1.1666666666666667));
    // Of a run of events of one kind the first stays.
    events.erase(std::unique(events.begin(), events.end(),
                             [](const SEvent& a, const SEvent& b) { return a.highWater == b.highWater; }),
                 events.end());
    const double T = time.GetValue();
    for (std::size_t i = 1; i < events.size(); ++i)
    {
        // A time exactly at an event belongs to the interval that ends there. Between a high water
        // of 4.2 m and the next low water of 1.1 m the range is 3.1 m.
        if (Time(events[i - 1]) < T && T <= Time(events[i]))
            return pvc::CDistance(std::fabs(Height(events[i - 1]) - Height(events[i])),
                                  pvc::CDistance::Metres);
    }
    // Without an event on both sides of the time there is no range to give, and the caller gets 0.
    return pvc::CDistance(0.0, pvc::CDistance::Metres);
}
} // namespace tide
