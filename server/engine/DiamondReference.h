#pragma once
// What a tidal diamond asks of its reference port: its high or low waters around a time, the spring and
// neap tides enclosing a time with their ranges, its mean spring and neap ranges, and its zone. The
// server's objects answer through the reference port's COM interfaces; tests answer from a harmonic
// predictor directly.

#include "engine/EventCache.h"

#include "pvc/DateTime.h"
#include "pvc/DateTimeSpan.h"
#include "pvc/Distance.h"
#include "pvc/TimeZone.h"

#include <vector>

namespace tide
{
class CDiamondReference
{
public:
    virtual ~CDiamondReference() = default;

    // The high waters (low waters when lowWaters is set) with start <= time < start + duration, in time
    // order; of consecutive events of that kind with none of the other kind between them only the first.
    // Empty when the reference cannot answer.
    virtual void GetEvents(std::vector<SEvent>& events, const pvc::CDateTime& start,
                           const pvc::CDateTimeSpan& duration, bool lowWaters) = 0;
    // The spring and neap tides enclosing the time, with the spring and neap ranges there; false when the
    // reference could not answer (its outputs are then not to be used).
    virtual bool GetSpringAndNeap(const pvc::CDateTime& time, pvc::CDateTime& spring,
                                  pvc::CDistance& springRange, pvc::CDateTime& neap,
                                  pvc::CDistance& neapRange) = 0;
    // |mean high water springs - mean low water springs| and the same of the neaps, in metres; false
    // while the reference has given no levels.
    virtual bool GetSpringRange(double& metres) const = 0;
    virtual bool GetNeapRange(double& metres) const = 0;
    // The reference port's zone (standard bias only).
    virtual pvc::CTimeZone GetTimeZone() const = 0;
};
} // namespace tide
