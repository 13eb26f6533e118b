#pragma once
// The harmonic tidal-stream predictor of a stream station: it reads the station record of a harmonic
// stream (types 5, 6, 9, 10, 20 and 21) and gives the velocity at a time, the times of maximum rate and
// the times of slack water in a range.
//
// A stream is either single-axis (one signed component along the record's two bearings) or two-component
// (a north and an east component, each with its own constituents and mean); which one depends only on
// whether the second constituent list is empty. Each component is its mean plus the sum over its list of
// f H cos(V + u - g + w t), in knots, the same machinery as the harmonic heights. A predictor keeps caches
// and takes no locks: one thread at a time.

#include "engine/DayArguments.h"
#include "engine/HarmonicSum.h"
#include "engine/NodalCorrections.h"
#include "engine/PreparedTerms.h"
#include "engine/RecordReader.h"
#include "engine/ResultCode.h"

#include "pvc/Brg.h"
#include "pvc/DateTime.h"
#include "pvc/DateTimeSpan.h"
#include "pvc/Speed.h"
#include "pvc/TimeZone.h"
#include "pvc/Velocity.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tide
{
class CHarmonics;

// A time of maximum rate and the velocity there.
struct SVelocityEvent
{
    pvc::CDateTime time;
    pvc::CVelocity velocity;
};

// The event scan of the stream searches: the times in [start, start + span) where F turns to or through
// zero, cut to the minute. F is sampled every 32 minutes from 1 ms after the zone's midnight, the grid laid
// again at every midnight, and each sign change refined by halving; an event within half a step of the one
// before replaces it and one within a step is dropped.
void ScanStreamEvents(std::vector<pvc::CDateTime>& times,
                      const std::function<double(const pvc::CDateTime&)>& F, const pvc::CDateTime& start,
                      const pvc::CDateTimeSpan& span, const pvc::CTimeZone& zone);

class CStreamHarmonicPredictor
{
public:
    // record: the plain (deciphered) record text. Throws CRecordException: "Wrong type of data" for a
    // record type other than 5, 6, 9, 10, 20 or 21, "Missing data" without a record the type needs,
    // "Invalid data" for a record its reader refuses, a constituent row outside the table, no constituent
    // at all, or no table.
    CStreamHarmonicPredictor(const char* record, std::shared_ptr<const CHarmonics> table);

    // East and north in metres per second.
    pvc::CVelocity ComputeVelocity(const pvc::CDateTime& time) const;
    tagResultCode GetVelocityAt(const pvc::CDateTime& time, pvc::CVelocity& velocity) const;

    // Maxima and minima of the rate in [start, start + span), to the minute, with the velocity at each.
    void FindMaxEbbFlood(std::vector<SVelocityEvent>& events, const pvc::CDateTime& start,
                         const pvc::CDateTimeSpan& span) const;
    // Turns of a single-axis stream in [start, start + span), to the minute; nothing for two components.
    void FindSlackWater(std::vector<pvc::CDateTime>& times, const pvc::CDateTime& start,
                        const pvc::CDateTimeSpan& span) const;

    const pvc::CTimeZone& GetTimeZone() const { return m_zone; }
    std::uint8_t GetDaysToSprings() const { return m_daysToSprings; }
    bool IsTwoComponent() const { return !m_secondList.empty(); }

    // What the record held.
    const std::vector<SConstituentTerm>& GetFirstList() const { return m_firstList; }
    const std::vector<SConstituentTerm>& GetSecondList() const { return m_secondList; }
    std::int32_t GetConstituentCount() const { return m_constituentCount; }
    const pvc::CBrg& GetPositiveBearing() const { return m_positiveBearing; }
    const pvc::CBrg& GetNegativeBearing() const { return m_negativeBearing; }
    const pvc::CSpeed& GetFirstMean() const { return m_firstMean; }
    const pvc::CSpeed& GetSecondMean() const { return m_secondMean; }

    // Component k (0 first, 1 second) in knots, mean included, and its rate function: the sum of
    // f H w sin(theta), the rate of change with its sign reversed.
    double ComputeComponent(std::size_t k, const pvc::CDateTime& time) const;
    double ComputeComponentRate(std::size_t k, const pvc::CDateTime& time) const;

private:
    void ReadRecord(const char* record);
    // Brings the argument and nodal caches to the time; minutes since 00:00 standard time, not a number
    // for a time with no argument day of its own (HasArgumentDay).
    double Prepare(const pvc::CDateTime& time) const;
    const CHarmonicTerms& Terms(std::size_t k) const;
    // The reversed rate of change of the speed (of the signed component for a single axis).
    double RateFunction(const pvc::CDateTime& time) const;

    std::shared_ptr<const CHarmonics> m_table;
    // Always the record's: no look at the computer's zone first.
    pvc::CTimeZone m_zone = pvc::CTimeZone::GetDefault();
    std::vector<SConstituentTerm> m_firstList;
    std::vector<SConstituentTerm> m_secondList;
    std::int32_t m_constituentCount = 0;
    pvc::CBrg m_positiveBearing;
    pvc::CBrg m_negativeBearing;
    pvc::CSpeed m_firstMean;
    pvc::CSpeed m_secondMean;
    std::uint8_t m_daysToSprings = 2;

    mutable CNodalCorrections m_nodal;
    mutable CDayArguments m_dayArguments;
    mutable std::array<CPreparedTerms, 2> m_prepared;
};
} // namespace tide
