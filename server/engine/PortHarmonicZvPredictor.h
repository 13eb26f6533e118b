#pragma once
// The tide predictor of a Zv port (record type 17). Its constituents come from the Zv table, whose V0+u
// and f are fixed for 1 January 2025 00:00 station zone time, so a height is the mean level plus the sum
// of f H cos(V0+u - g + w m), m being the minutes since that instant, plus the record's hourly correction.
// High and low waters are not searched for: they are read from the table of events the record carries.
//
// The predictor keeps caches (events, springs and neaps) and takes no locks: one thread at a time.

#include "engine/EventCache.h"
#include "engine/RecordReader.h"
#include "engine/ResultCode.h"
#include "engine/SpringNeapList.h"
#include "engine/StoredLevel.h"

#include "pvc/DateTime.h"
#include "pvc/DateTimeSpan.h"
#include "pvc/Distance.h"
#include "pvc/TimeZone.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tide
{
class CHarmonicsZv;

class CPortHarmonicZvPredictor
{
public:
    // record: the plain (deciphered) record text. Throws CRecordException: "Wrong type of data" for a
    // record type other than 17, "Missing data" without record 1, 7, 9, 33 or 35, "Invalid data" for a
    // record its reader refuses, a constituent number outside the table, no constituent at all, an event
    // table out of time order, or no table.
    CPortHarmonicZvPredictor(const char* record, std::shared_ptr<const CHarmonicsZv> table);

    tagResultCode GetHeight(const pvc::CDateTime& time, pvc::CDistance& height) const;
    // meanLevel plus the sum over the list plus the hourly correction; curvature (when asked) is negative
    // at a high and positive at a low. Terms whose number is not in the table are left out.
    double ComputeHeight(const pvc::CDateTime& time, const pvc::CDistance& meanLevel,
                         const std::vector<SConstituentTerm>& list, double* curvature = nullptr) const;

    // High and low waters with start <= time < start + duration, in time order, through the cache.
    void GetEvents(std::vector<SEvent>& events, const pvc::CDateTime& start,
                   const pvc::CDateTimeSpan& duration) const;
    // The stored events from the minute of start (rounded) up to the minute of start + duration, computed
    // afresh.
    void ReadEvents(std::vector<SEvent>& events, const pvc::CDateTime& start,
                    const pvc::CDateTimeSpan& duration) const;
    // The index of the stored event at the time's minute (rounded), or of the first one after it.
    std::int32_t FindEventIndex(const pvc::CDateTime& time) const;
    // The difference between the stored events on either side of the time (0 m when there is none).
    pvc::CDistance GetRangeAt(const pvc::CDateTime& time) const;

    // The spring and neap tides enclosing the time; false when they cannot be found.
    bool GetNearestSpringAndNeap(const pvc::CDateTime& time, pvc::CDateTime& spring,
                                 pvc::CDateTime& neap) const;
    // The same, with the ranges of the springs and of the neaps interpolated to the time.
    bool GetNearestSpringAndNeapWithRanges(const pvc::CDateTime& time, pvc::CDateTime& spring,
                                           pvc::CDistance& springRange, pvc::CDateTime& neap,
                                           pvc::CDistance& neapRange) const;

    // Levels: the stored level and Result_Success, or -1000 m and Result_NotAvailable. The lowest
    // astronomical tide is never given.
    tagResultCode GetHighestHW(pvc::CDistance& level) const;
    tagResultCode GetLowestHW(pvc::CDistance& level) const;
    tagResultCode GetHighestLW(pvc::CDistance& level) const;
    tagResultCode GetLowestLW(pvc::CDistance& level) const;
    tagResultCode GetHighestAstronomicalTide(pvc::CDistance& level) const;
    tagResultCode GetLowestAstronomicalTide(pvc::CDistance& level) const;
    tagResultCode GetMeanSeaLevel(pvc::CDistance& level) const;
    // 2 diurnal, 1 semidiurnal.
    std::int32_t GetTideType() const { return m_tideType; }
    std::uint8_t GetDaysToSprings() const { return m_daysToSprings; }

    const pvc::CTimeZone& GetTimeZone() const { return m_zone; }
    const std::vector<SConstituentTerm>& GetConstituents() const { return m_constituents; }
    std::int32_t GetConstituentCount() const { return m_constituentCount; }
    const pvc::CDateTime& GetEventTableStart() const { return m_eventTableStart; }
    const std::vector<SEventEntry>& GetEventTable() const { return m_eventTable; }
    const pvc::CDateTime& GetCorrectionStart() const { return m_correctionStart; }
    const std::vector<double>& GetCorrections() const { return m_corrections; }
    const CEventCache& GetEventCache() const { return m_events; }

private:
    void ReadRecord(const char* record);
    double Correction(const pvc::CDateTime& time) const;

    std::shared_ptr<const CHarmonicsZv> m_table;
    // Always the record's: no look at the computer's zone first.
    pvc::CTimeZone m_zone = pvc::CTimeZone::GetDefault();
    std::int32_t m_tideType = 0;
    pvc::CDistance m_meanLevel;
    std::vector<SConstituentTerm> m_constituents;
    std::int32_t m_constituentCount = 0;
    std::uint8_t m_daysToSprings = 2;
    SStoredLevel m_highestHigh;
    SStoredLevel m_highestLow;
    SStoredLevel m_lowestHigh;
    SStoredLevel m_lowestLow;
    SStoredLevel m_highestAstronomical;
    // 1 January 2025 00:00 station zone time, the instant the table's V0+u and f refer to.
    pvc::CDateTime m_epoch;

    mutable CSpringNeapList m_springsAndNeaps;
    mutable CEventCache m_events;
    pvc::CDateTime m_eventTableStart;
    std::vector<SEventEntry> m_eventTable;
    pvc::CDateTime m_correctionStart;
    std::vector<double> m_corrections;
};
} // namespace tide
