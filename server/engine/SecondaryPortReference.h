#pragma once
// A secondary port as the reference of a tidal diamond: the caches its predictor keeps for that, the
// converted events over a sliding window of at most ten days, and the springs and neaps (new and full
// moons, with the neaps halfway between) with the port's own range at each over two months around a time.

#include "engine/EventCache.h"

#include "pvc/DateTime.h"
#include "pvc/DateTimeSpan.h"
#include "pvc/Distance.h"

#include <cstdint>
#include <vector>

namespace tide
{
class CPortNonHarmonicPredictor;

struct SSpringNeapEntry
{
    pvc::CDateTime time;
    std::uint8_t spring = 0; // 1 spring, 0 neap
    pvc::CDistance range;    // the port's range at that time
};

// Springs and neaps alternating in time order.
class CSpringNeapCache
{
public:
    // Keeps the entries while the time lies within the inner ones, else rebuilds them around it.
    void Update(const pvc::CDateTime& time, CPortNonHarmonicPredictor& predictor);
    // After Update: the index i, 2 <= i <= n - 2, of the first entry with E[i - 1] < time <= E[i]; 0 when
    // none.
    std::size_t Find(const pvc::CDateTime& time) const;
    // The enclosing spring and neap with the spring and neap ranges interpolated to the time.
    bool GetSpringAndNeapWithRanges(const pvc::CDateTime& time, CPortNonHarmonicPredictor& predictor,
                                    pvc::CDateTime& spring, pvc::CDistance& springRange, pvc::CDateTime& neap,
                                    pvc::CDistance& neapRange);
    const std::vector<SSpringNeapEntry>& GetEntries() const { return m_entries; }

private:
    std::vector<SSpringNeapEntry> m_entries;
};

// The converted events of [from, to], grown at either end and trimmed toward the newest request.
class CSecondaryEventCache
{
public:
    static constexpr double kWindowDays = 10.0;

    void Update(CPortNonHarmonicPredictor& predictor, const pvc::CDateTime& start,
                const pvc::CDateTimeSpan& duration);
    const pvc::CDateTime& GetFrom() const { return m_from; }
    const pvc::CDateTime& GetTo() const { return m_to; }
    const std::vector<SEvent>& GetEvents() const { return m_events; }

private:
    pvc::CDateTime m_from;
    pvc::CDateTime m_to;
    std::vector<SEvent> m_events;
};
} // namespace tide
