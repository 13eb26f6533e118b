#pragma once
// The predictors of secondary ports. A secondary port has no constants of its own: each high and low water
// of its reference port is moved by a time difference and raised by a height difference from the port's
// record, and heights between them follow the reference curve stretched onto the converted events.
//
// CPortNonHarmonicPredictor (record types 4, 14, 15, 19): time differences given at two hours of the day
// for high water and two for low water, varying linearly between them around a 12-hour cycle; height
// differences given at mean high water springs and neaps and at mean low water neaps and springs, varying
// linearly with the reference height; twelve seasonal levels. It can also serve as the reference of a tidal
// diamond (see SecondaryPortReference.h).
//
// CPortConstantDifferencePredictor (record type 18): one time and one height difference for high water and
// one of each for low water.
//
// Both reach their reference only through an IReferenceSource, keep caches and take no locks: one thread
// at a time.

#include "engine/EventCache.h"
#include "engine/ReferenceSource.h"
#include "engine/ResultCode.h"
#include "engine/SecondaryPortReference.h"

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
// One high or low water of a secondary port, with how far it rests on given data: 1 both differences of
// its kind were given; 2 only one was, and the event lies near the case it was given for (within 30
// minutes of its reference time, or within 0.5 m of its reference level); 0 otherwise.
struct SSecondaryEvent
{
    pvc::CDateTime time;
    pvc::CDistance height;
    std::uint8_t highWater = 0;   // 1 high water, 0 low water
    std::uint8_t approximate = 0; // copied from the reference event
    std::uint8_t heightQuality = 1;
    std::uint8_t timeQuality = 1;
};

// Which of a kind's two differences the record gives.
enum DifferenceState : std::int32_t
{
    State_Both = 0,
    State_FirstOnly = 1,
    State_SecondOnly = 2,
    State_None = 3
};

// True when the time of day (a fraction of a day) lies within 30 minutes of the hour or of 12 hours from
// it.
bool IsNearReferenceTime(double dayFraction, int referenceHour);

class CPortNonHarmonicPredictor
{
public:
    // record: the plain record text; reference: makes the source of the reference port's predictions
    // (null, or a factory giving null, stands for a reference that answers nothing); nDAV: the data
    // version, which decides how the time differences are read. Throws CRecordException: "Wrong type of
    // data" for another record type, "Missing data" without the zone or, for four time differences, their
    // reference times, "Invalid data" for a record a reader refuses, reference hours outside
    // 0 <= first < second <= 12, a zone more than two days from the reference's, or a reference without
    // levels.
    CPortNonHarmonicPredictor(const char* record, const ReferenceSourceFactory& reference, short nDAV);
    CPortNonHarmonicPredictor(const CPortNonHarmonicPredictor&) = delete;
    CPortNonHarmonicPredictor& operator=(const CPortNonHarmonicPredictor&) = delete;
    ~CPortNonHarmonicPredictor();

    // Result_NotAvailable (0 m) for a record without all four differences, Result_FailedReferencePort
    // (0 m) when the reference cannot enclose the time or give its height there.
    tagResultCode GetHeight(const pvc::CDateTime& time, pvc::CDistance& height);
    // The converted high and low waters with start <= time < start + duration, in the reference's order;
    // none without differences.
    void GetEvents(std::vector<SSecondaryEvent>& events, const pvc::CDateTime& start,
                   const pvc::CDateTimeSpan& duration);

    // As a reference port (see SecondaryPortReference.h): converted events with their seasonal level in
    // [start, start + duration], closed at both ends, in the reference's order.
    void ConvertReferenceEvents(std::vector<SEvent>& events, const pvc::CDateTime& start,
                                const pvc::CDateTimeSpan& duration);
    // The same in [start, start + duration) through the event cache; none for a negative duration.
    void GetCachedEvents(std::vector<SEvent>& events, const pvc::CDateTime& start,
                         const pvc::CDateTimeSpan& duration);
    // The difference between the converted events either side of the time; 0 m when there is no pair.
    pvc::CDistance GetRangeAt(const pvc::CDateTime& time);
    bool GetNearestSpringAndNeap(const pvc::CDateTime& time, pvc::CDateTime& spring, pvc::CDateTime& neap);
    bool GetNearestSpringAndNeapWithRanges(const pvc::CDateTime& time, pvc::CDateTime& spring,
                                           pvc::CDistance& springRange, pvc::CDateTime& neap,
                                           pvc::CDistance& neapRange);
    // The seasonal levels always; the four mean high and low water levels (-1000 m each that cannot be
    // made) and the mean sea level; false when the record has no level at all.
    bool GetReferenceInformation(std::span<pvc::CDistance, 12> seasonal, pvc::CDistance& highestHigh,
                                 pvc::CDistance& lowestHigh, pvc::CDistance& highestLow,
                                 pvc::CDistance& lowestLow, pvc::CDistance& meanSeaLevel) const;

    // Levels: reference level + difference with Result_Success; -1000 m with Result_NotAvailable when the
    // record lacks the difference, Result_FailedReferencePort when the reference gave no levels.
    tagResultCode GetHighestHW(pvc::CDistance& level) const;
    tagResultCode GetLowestHW(pvc::CDistance& level) const;
    tagResultCode GetHighestLW(pvc::CDistance& level) const;
    tagResultCode GetLowestLW(pvc::CDistance& level) const;
    // The record's own levels, or -1000 m with Result_NotAvailable.
    tagResultCode GetHighestAstronomicalTide(pvc::CDistance& level) const;
    tagResultCode GetLowestAstronomicalTide(pvc::CDistance& level) const;
    tagResultCode GetMeanSeaLevel(pvc::CDistance& level) const;

    std::uint8_t GetDaysToSprings() const { return m_daysToSprings; }
    bool IsApproximate() const { return m_approximate; }
    bool HasDifferences() const { return m_hasDifferences; }
    bool IsComplete() const { return m_complete; }
    bool HasLevels() const;
    DifferenceState GetHighWaterTimeState() const { return m_states[0]; }
    DifferenceState GetLowWaterTimeState() const { return m_states[1]; }
    DifferenceState GetHighWaterHeightState() const { return m_states[2]; }
    DifferenceState GetLowWaterHeightState() const { return m_states[3]; }
    // The reference port's tide type.
    int GetTideType();
    const pvc::CTimeZone& GetTimeZone() const { return m_zone; }

    // Seconds from the reference event to the secondary one by the hour of the reference event's time of
    // day in this port's zone; row 0 high water, row 1 low water.
    using TimeDifferenceTable = std::array<std::array<std::int32_t, 25>, 2>;
    const TimeDifferenceTable& GetTimeDifferenceTable() const { return m_table; }
    // The span from a reference event at the time to its secondary event.
    pvc::CDateTimeSpan GetTimeDifference(const pvc::CDateTime& referenceTime, bool highWater) const;

private:
    friend class CSpringNeapCache;
    friend class CSecondaryEventCache;

    void ReadRecord(const char* record, short nDAV);
    void FillMissing();
    // Slope, intercept and the table row of one kind (0 high water, 1 low water); false when the reference
    // hours are unusable or the reference has no levels.
    bool Prepare(int kind);
    // A reference event moved to this port: its time and its height H + D, plus the seasonal level at the
    // new time when asked.
    SEvent Convert(const SEvent& reference, bool seasonal) const;
    pvc::CDistance SeasonalLevel(const pvc::CDateTime& time) const;
    tagResultCode Level(bool given, int index, const pvc::CDistance& difference, pvc::CDistance& level) const;
    // The time of day of a reference time in this port's zone, as a fraction of a day.
    double DayFraction(const pvc::CDateTime& time) const;
    // Own standard bias minus the reference's, in days.
    double BiasDifference() const;

    // Always the record's: no look at the computer's zone first.

    pvc::CTimeZone m_zone = pvc::CTimeZone::GetDefault();
    pvc::CDistance m_meanSeaLevel;
    pvc::CDistance m_highestAstronomical;
    pvc::CDistance m_lowestAstronomical;
    pvc::CDistance m_springHigh; // difference at mean high water springs
    pvc::CDistance m_neapHigh;   // at mean high water neaps
    pvc::CDistance m_neapLow;    // at mean low water neaps
    pvc::CDistance m_springLow;  // at mean low water springs
    std::array<pvc::CDistance, 12> m_seasonal{};
    std::uint8_t m_daysToSprings = 2;
    bool m_hasHighestAstronomical = false;
    bool m_hasLowestAstronomical = false;
    bool m_hasMeanSeaLevel = false;
    bool m_complete = false;
    bool m_hasDifferences = false;
    bool m_approximate = false;
    // High-water time, low-water time, high-water height, low-water height.
    std::array<DifferenceState, 4> m_states{State_None, State_None, State_None, State_None};
    // Minutes: high water at hours 1 and 2, low water at hours 3 and 4.
    std::array<std::int16_t, 4> m_timeDifferences{};
    std::array<std::int32_t, 4> m_referenceHours{0, 6, 0, 6};
    std::array<double, 2> m_intercepts{};
    std::array<double, 2> m_slopes{};
    TimeDifferenceTable m_table{};
    std::unique_ptr<IReferenceSource> m_reference;
    CSpringNeapCache m_springsAndNeaps;
    CSecondaryEventCache m_events;
};

class CPortConstantDifferencePredictor
{
public:
    // As CPortNonHarmonicPredictor for record type 18. "Invalid data" also when the time differences are
    // not exactly two values (or absent) and for a zone more than two days from the reference's; "Missing
    // data" without the zone or the height differences.
    CPortConstantDifferencePredictor(const char* record, const ReferenceSourceFactory& reference, short nDAV);
    CPortConstantDifferencePredictor(const CPortConstantDifferencePredictor&) = delete;
    CPortConstantDifferencePredictor& operator=(const CPortConstantDifferencePredictor&) = delete;
    ~CPortConstantDifferencePredictor();

    // Result_FailedReferencePort (0 m) when the reference cannot enclose the time or give its height.
    tagResultCode GetHeight(const pvc::CDateTime& time, pvc::CDistance& height);
    void GetEvents(std::vector<SSecondaryEvent>& events, const pvc::CDateTime& start,
                   const pvc::CDateTimeSpan& duration);
    tagResultCode GetMeanSeaLevel(pvc::CDistance& level) const;
    bool HasMeanSeaLevel() const { return m_hasMeanSeaLevel; }
    std::uint8_t GetDaysToSprings() const { return m_daysToSprings; }
    int GetTideType();
    const pvc::CTimeZone& GetTimeZone() const { return m_zone; }
    // Minutes, high water then low water, in UTC terms.
    const std::array<std::int16_t, 2>& GetTimeDifferences() const { return m_timeDifferences; }

private:
    SEvent Convert(const SEvent& reference) const;

    // Always the record's: no look at the computer's zone first.

    pvc::CTimeZone m_zone = pvc::CTimeZone::GetDefault();
    pvc::CDistance m_meanSeaLevel;
    std::uint8_t m_daysToSprings = 2;
    bool m_hasMeanSeaLevel = false;
    std::array<std::int16_t, 2> m_timeDifferences{};
    std::array<pvc::CDistance, 2> m_heightDifferences{};
    std::unique_ptr<IReferenceSource> m_reference;
};
} // namespace tide
