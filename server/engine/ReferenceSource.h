#pragma once
// What a secondary-port predictor needs of its reference port: the reference's high and low waters, its
// heights, its mean and seasonal levels, its zone and its tide type. The server's objects answer it over
// the reference's COM object; tests answer it with a harmonic predictor directly.

#include "engine/EventCache.h"

#include "pvc/DateTime.h"
#include "pvc/DateTimeSpan.h"
#include "pvc/Distance.h"
#include "pvc/TimeZone.h"

#include <functional>
#include <memory>
#include <vector>

namespace tide
{
// Indices of GetLevel.
enum ReferenceLevel : int
{
    Level_HighWaterSprings = 0, // mean high water springs
    Level_HighWaterNeaps = 1,   // mean high water neaps
    Level_LowWaterNeaps = 2,    // mean low water neaps
    Level_LowWaterSprings = 3,  // mean low water springs
    Level_SeasonalJanuary = 4   // 4 to 15: the seasonal levels, January to December
};

class IReferenceSource
{
public:
    virtual ~IReferenceSource() = default;

    // The reference's high and low waters with start <= time < start + duration, in time order; none for
    // a negative duration or when the reference cannot give them.
    virtual void GetEvents(std::vector<SEvent>& events, const pvc::CDateTime& start,
                           const pvc::CDateTimeSpan& duration) = 0;
    // The reference's height at the time; false (and -1000 m) when it cannot give one.
    virtual bool GetHeight(pvc::CDistance& height, const pvc::CDateTime& time) = 0;
    // One of the reference's levels (ReferenceLevel); false, with nothing written, when the reference gave
    // none.
    virtual bool GetLevel(pvc::CDistance& level, int index) const = 0;
    // The reference's zone (standard bias only).
    virtual const pvc::CTimeZone& GetTimeZone() const = 0;
    // 1 semidiurnal, 2 diurnal; 0 when the reference does not say or cannot be asked.
    virtual int GetTideType() = 0;
};

// Makes a predictor's reference source, attached to its reference port: it keeps a window of at most
// windowSpan of events, and with seasonalCorrection it adds the reference's seasonal level at each time
// to every height it gives (events and GetHeight).
using ReferenceSourceFactory = std::function<std::unique_ptr<IReferenceSource>(
    const pvc::CDateTimeSpan& windowSpan, bool seasonalCorrection)>;
} // namespace tide
