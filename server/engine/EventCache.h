#pragma once
// High and low waters, and the window of them that a harmonic predictor keeps around its latest requests
// so that a display asking for consecutive days computes each tide once.

#include "pvc/DateTime.h"
#include "pvc/DateTimeSpan.h"
#include "pvc/Distance.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace tide
{
class CPortHarmonicPredictor;

// One high or low water. The search gives whole minutes (UTC).
struct SEvent
{
    pvc::CDateTime time;
    pvc::CDistance height;
    std::uint8_t highWater = 0;   // 1 high water, 0 low water
    std::uint8_t approximate = 0; // 1 when a filter removed or moved a neighbour

    friend bool operator==(const SEvent&, const SEvent&) = default;
};

// The events of [start, end), at most about ten days of them.
class CEventCache
{
public:
    static constexpr double kWindowDays = 10.0;

    // The events with start <= time < start + duration, in time order, from whatever source fills the
    // window.
    using FindEvents =
        std::function<void(std::vector<SEvent>&, const pvc::CDateTime&, const pvc::CDateTimeSpan&)>;

    // Brings the window to cover [start, start + duration), keeping what it already holds where it can.
    void Update(const CPortHarmonicPredictor& predictor, const pvc::CDateTime& start,
                const pvc::CDateTimeSpan& duration);
    // The same, with the missing parts found by find.
    void Update(const FindEvents& find, const pvc::CDateTime& start, const pvc::CDateTimeSpan& duration);

    // The events with start <= time < start + duration, in time order, through the window brought up to
    // date by source (a harmonic predictor or a FindEvents). A span or start that is not a number, a
    // negative span and an endless one ask for nothing that can be given: no events.
    template <class Source>
    void Fetch(std::vector<SEvent>& events, const Source& source, const pvc::CDateTime& start,
               const pvc::CDateTimeSpan& duration)
    {
        events.clear();
        const double from = start.GetValue();
        const double span = duration.GetValue();
        if (!(span >= 0) || !std::isfinite(span) || !std::isfinite(from))
            return;
        Update(source, start, duration);
        const double to = from + span;
        auto first = std::lower_bound(m_events.begin(), m_events.end(), from,
                                      [](const SEvent& e, double t) { return e.time.GetValue() < t; });
        for (auto it = first; it != m_events.end() && it->time.GetValue() < to; ++it)
            events.push_back(*it);
    }

    const pvc::CDateTime& GetStart() const { return m_start; }
    const pvc::CDateTime& GetEnd() const { return m_end; }
    const std::vector<SEvent>& GetEvents() const { return m_events; }

private:
    pvc::CDateTime m_start;
    pvc::CDateTime m_end;
    std::vector<SEvent> m_events;
};
} // namespace tide
