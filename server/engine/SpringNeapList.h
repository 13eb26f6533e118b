#pragma once
// The spring and neap tides around a time: springs follow each new and full moon by the station's days to
// springs, neaps lie half-way between, each with the tidal range at its time. The list covers about two
// months and is kept while requests stay well inside it.

#include "pvc/DateTime.h"
#include "pvc/DateTimeSpan.h"
#include "pvc/Distance.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace tide
{
// One spring or neap tide with the tidal range at its time.
struct SSpringNeap
{
    pvc::CDateTime time;
    std::uint8_t kind = 0; // 1 spring tide, 0 neap tide
    pvc::CDistance range;
};

class CSpringNeapList
{
public:
    // The tidal range at a time.
    using RangeAt = std::function<pvc::CDistance(const pvc::CDateTime&)>;

    explicit CSpringNeapList(pvc::CDateTimeSpan daysToSprings = pvc::CDateTimeSpan(2.0));

    // The spring and neap tides enclosing the time; false when they cannot be found. rangeAt is asked for
    // the ranges of a new list.
    bool GetNearest(const pvc::CDateTime& time, const RangeAt& rangeAt, pvc::CDateTime& spring,
                    pvc::CDateTime& neap);
    // The same, with the ranges of the springs and of the neaps interpolated to the time.
    bool GetNearestWithRanges(const pvc::CDateTime& time, const RangeAt& rangeAt, pvc::CDateTime& spring,
                              pvc::CDistance& springRange, pvc::CDateTime& neap, pvc::CDistance& neapRange);

    // Empty until the first request.
    const std::vector<SSpringNeap>& GetEntries() const;

private:
    void Update(const pvc::CDateTime& time, const RangeAt& rangeAt);
    // Index i of the enclosing pair (time[i - 1] < T <= time[i]), or 0.
    std::size_t FindPair(const pvc::CDateTime& time, const RangeAt& rangeAt);

    pvc::CDateTimeSpan m_daysToSprings;
    std::optional<std::vector<SSpringNeap>> m_list;
};
} // namespace tide
