#pragma once
// The harmonic tide predictor of a port: it reads the station record of a harmonic port (types 1, 2, 3, 8
// and 16) and gives heights, rates of change, mean levels, the tide type, the range at a time, the nearest
// springs and neaps, and the high and low waters of any time range.
//
// A height is the mean level plus the sum over the constituent list of f H cos(V + u - g + w t), with V
// for 00:00 of the station's standard-time day, f and u for its ten-day block and t the minutes since
// that midnight. A predictor keeps caches (arguments, nodal corrections, prepared terms, springs and
// neaps, events) and takes no locks: one thread at a time.

#include "engine/EventCache.h"
#include "engine/HarmonicSum.h"
#include "engine/DayArguments.h"
#include "engine/NodalCorrections.h"
#include "engine/PreparedTerms.h"
#include "engine/RecordReader.h"
#include "engine/ResultCode.h"
#include "engine/SpringNeapList.h"
#include "engine/StoredLevel.h"

#include "pvc/DateTime.h"
#include "pvc/DateTimeSpan.h"
#include "pvc/Distance.h"
#include "pvc/TimeZone.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace tide
{
class CHarmonics;

// How the search filters its turning points (record tag 34): the mode and six parameters, times in days.
struct SFilterSettings
{
    std::int32_t mode = 0;
    double P1 = 0.0;
    double P2 = 0.0;
    double P3 = 0.0;
    double P4 = 0.0;
    double P5 = 0.0;
    double P6 = 0.0;
};

// The "Use Default Filter" entry of the program's per-user "Debug" settings (1 when absent): non-zero
// gives records without filter settings the 8-hour window filter, zero no filter.
int ReadUseDefaultFilter();

class CPortHarmonicPredictor
{
public:
    // record: the plain (deciphered) record text. Throws CRecordException: "Wrong type of data" for a
    // record type other than 1, 2, 3, 8 or 16, "Missing data" without a required record, "Invalid data"
    // for a record its reader refuses, a constituent row outside the table, no constituent at all, no
    // table, or filter times beyond ten days.
    CPortHarmonicPredictor(const char* record, std::shared_ptr<const CHarmonics> table);

    // Heights and rates.
    tagResultCode GetHeight(const pvc::CDateTime& time, pvc::CDistance& height) const;
    // heights[j] = the height in metres at start + j x step, as GetHeight gives it.
    void GetHeights(const pvc::CDateTime& start, const pvc::CDateTimeSpan& step,
                    std::span<double> heights) const;
    // meanLevel plus the sum over the list; curvature (when asked) is negative at a high and positive at a
    // low. The list is normally one of the predictor's own; another list may name rows below
    // GetConstituentCount() only (others are left out).
    double ComputeHeight(const pvc::CDateTime& time, const pvc::CDistance& meanLevel,
                         const std::vector<SConstituentTerm>& list, double* curvature = nullptr) const;
    // Sum of f H w sin(theta) in metre-degrees per minute: negative while the tide rises.
    double GetRateOfChange(const pvc::CDateTime& time, const std::vector<SConstituentTerm>& list) const;
    std::int32_t GetConstituentCount() const { return m_constituentCount; }

    // Levels: the stored level and Result_Success, or -1000 m and Result_NotAvailable.
    tagResultCode GetHighestHW(pvc::CDistance& level) const;
    tagResultCode GetLowestHW(pvc::CDistance& level) const;
    tagResultCode GetHighestLW(pvc::CDistance& level) const;
    tagResultCode GetLowestLW(pvc::CDistance& level) const;
    tagResultCode GetHighestAstronomicalTide(pvc::CDistance& level) const;
    tagResultCode GetLowestAstronomicalTide(pvc::CDistance& level) const;
    tagResultCode GetMeanSeaLevel(pvc::CDistance& level) const;
    // 2 diurnal, 1 semidiurnal, 0 not given.
    std::int32_t GetTideType() const { return m_tideType; }
    std::uint8_t GetDaysToSprings() const { return m_daysToSprings; }
    // The seasonal levels always; the four mean high and low water levels and mean sea level when the
    // record gives a complete set (true), else -1000 m each (false).
    bool GetReferenceInformation(std::span<pvc::CDistance, 12> seasonal, pvc::CDistance& highestHigh,
                                 pvc::CDistance& lowestHigh, pvc::CDistance& highestLow,
                                 pvc::CDistance& lowestLow, pvc::CDistance& meanSeaLevel) const;

    // The difference between the high and low water on either side of the time (0 m when there is none).
    pvc::CDistance GetRangeAt(const pvc::CDateTime& time) const;
    // The spring and neap tides enclosing the time; false when they cannot be found.
    bool GetNearestSpringAndNeap(const pvc::CDateTime& time, pvc::CDateTime& spring,
                                 pvc::CDateTime& neap) const;
    // The same, with the ranges of the springs and of the neaps interpolated to the time.
    bool GetNearestSpringAndNeapWithRanges(const pvc::CDateTime& time, pvc::CDateTime& spring,
                                           pvc::CDistance& springRange, pvc::CDateTime& neap,
                                           pvc::CDistance& neapRange) const;

    // High and low waters with start <= time < start + duration, in time order, through the cache.
    void GetEvents(std::vector<SEvent>& events, const pvc::CDateTime& start,
                   const pvc::CDateTimeSpan& duration) const;
    // The same computed afresh: the scan, its filter, then the range.
    void FindTurningPoints(std::vector<SEvent>& events, const pvc::CDateTime& start,
                           const pvc::CDateTimeSpan& duration) const;
    // The window filter (modes 1 to 7; other modes leave the list as it is).
    void FilterEvents(std::vector<SEvent>& events) const;
    // The stand filter (modes 9 to 11).
    void FilterStands(std::vector<SEvent>& events) const;

    // What the port objects read.
    bool AreLevelsAvailable() const { return m_levelsAvailable; }
    const pvc::CTimeZone& GetTimeZone() const { return m_zone; }
    const std::vector<SConstituentTerm>& GetMainList() const { return m_mainList; }
    const std::vector<SConstituentTerm>& GetSecondList() const { return m_secondList; }
    const pvc::CDistance& GetSecondMeanLevel() const { return m_secondMeanLevel; }
    const std::array<pvc::CDistance, 12>& GetSeasonalLevels() const { return m_seasonal; }
    const SFilterSettings& GetFilterSettings() const { return m_filter; }
    const CEventCache& GetEventCache() const { return m_events; }

private:
    void ReadRecord(const char* record);
    // Brings the argument and nodal caches to the time; minutes since 00:00 standard time, not a number
    // for a time with no argument day of its own (HasArgumentDay).
    double Prepare(const pvc::CDateTime& time) const;
    // The prepared terms of one of the lists for the day of the latest Prepare, or null for another list.
    const CHarmonicTerms* Terms(const std::vector<SConstituentTerm>& list) const;
    // The prepared terms of one of our lists at the time (days), and its minutes as Prepare gives them; the
    // caches are consulted only when the time lies outside the day the terms were prepared for.
    const CHarmonicTerms& TermsAt(double time, const std::vector<SConstituentTerm>& list,
                                  double& minutes) const;
    // The sums of a list that is not one of ours, term by term.
    double SumOther(const std::vector<SConstituentTerm>& list, double t, bool rate, double* curvature) const;

    // The turning-point scan over [from, to) with its list and level (see FindTurningPoints).
    void Scan(std::vector<SEvent>& events, double from, double to, const std::vector<SConstituentTerm>& list,
              const pvc::CDistance& meanLevel) const;

    std::shared_ptr<const CHarmonics> m_table;
    // Always the record's: no look at the computer's zone first.
    pvc::CTimeZone m_zone = pvc::CTimeZone::GetDefault();
    double m_standardBias = 0.0; // of m_zone, in days
    std::int32_t m_tideType = 0;
    pvc::CDistance m_meanSeaLevel;
    pvc::CDistance m_secondMeanLevel;
    std::vector<SConstituentTerm> m_mainList;
    std::vector<SConstituentTerm> m_secondList;
    std::int32_t m_constituentCount = 0;
    // Per row below m_constituentCount: whether the lists name it, so the caches hold it.
    std::vector<char> m_rowUsed;
    SFilterSettings m_filter;
    std::uint8_t m_daysToSprings = 2;
    bool m_levelsAvailable = false;
    SStoredLevel m_highestAstronomical;
    SStoredLevel m_lowestAstronomical;
    SStoredLevel m_highestHigh;
    SStoredLevel m_highestLow;
    SStoredLevel m_lowestHigh;
    SStoredLevel m_lowestLow;
    std::array<pvc::CDistance, 12> m_seasonal{};

    mutable CNodalCorrections m_nodal;
    mutable CDayArguments m_dayArguments;
    mutable CSpringNeapList m_springsAndNeaps;
    mutable CEventCache m_events;
    mutable std::array<CPreparedTerms, 2> m_prepared;
    mutable std::array<CRateSteps, 2> m_rateSteps; // of the lists' speeds, for the turning-point scan
};
} // namespace tide
