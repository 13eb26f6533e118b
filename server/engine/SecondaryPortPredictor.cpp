/*
 * Predicts high and low waters and heights at a secondary port by shifting and rescaling those of
 * a reference port. Each constructor attaches a reference source, reads a tagged record of
 * differences and turns its time differences into UTC ones; later calls only read them. Events are
 * fetched from the reference with a margin, converted one by one and cut to the range asked for. A
 * height is found from the two converted events around the time, by following the reference's own
 * curve between them. One predictor varies its differences with time of day and height, the other
 * adds constants.
 */
#include "engine/SecondaryPortPredictor.h"

#include "engine/RecordError.h"
#include "engine/RecordReader.h"
#include "engine/SeasonalLevel.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace tide
{
namespace
{
constexpr double kHour = 1.0 / 24.0;
constexpr double kWindowDays = 10.0;
// Tries of a height search; the window doubles from one day to 32.
constexpr int kHeightTries = 6;
// Goes out only with a false or failing result. The predictors' GetHeight does not use it: on
// failure it leaves a default distance.
const pvc::CDistance kNotAvailable(-1000.0, pvc::CDistance::Metres);
// No two zones lie further apart than this (days); beyond it a zone is a broken record, whose shift would
// not even fit the table's seconds.
constexpr double kLargestZoneDifference = 2.0;

pvc::CDistance FromMetres(double metres)
{
    return pvc::CDistance(metres, pvc::CDistance::Metres);
}

pvc::CDateTimeSpan Days(double days)
{
    return pvc::CDateTimeSpan::FromDays(days);
}

// For times, first and second are the two reference hours; for heights, first is springs and
// second is neaps. The level getters and the grading in GetEvents depend on this order.
DifferenceState StateOf(bool first, bool second)
{
    if (first)
        return second ? State_Both : State_FirstOnly;
    return second ? State_SecondOnly : State_None;
}

// Stands for a reference port that cannot be reached: no events, heights, levels or tide type.
class CNoReference final : public IReferenceSource
{
public:
    void GetEvents(std::vector<SEvent>& events, const pvc::CDateTime&, const pvc::CDateTimeSpan&) override
    {
        // Emptying the list matters: callers loop over it straight after the call and must not see
        // events of an earlier request.
        events.clear();
    }
    bool GetHeight(pvc::CDistance& height, const pvc::CDateTime&) override
    {
        height = kNotAvailable;
        return false;
    }
    bool GetLevel(pvc::CDistance&, int) const override { return false; }
    const pvc::CTimeZone& GetTimeZone() const override { return m_zone; }
    int GetTideType() override { return 0; }

private:
    // Held as a member because GetTimeZone returns a reference, which must stay valid as long as
    // the source does.
    pvc::CTimeZone m_zone;
};

// The result is never null: an empty factory, or one that gives nothing, ends in a CNoReference.
// The predictors can therefore use m_reference without checking it.
std::unique_ptr<IReferenceSource> Attach(const ReferenceSourceFactory& factory, bool seasonalCorrection)
{
    std::unique_ptr<IReferenceSource> source;
    if (factory)
        source = factory(Days(kWindowDays), seasonalCorrection);
    if (!source)
        source = std::make_unique<CNoReference>();
    return source;
}

// The bias in days, taken for standard time, so daylight saving plays no part in the shift between
// two zones.
double ZoneStandardBias(const pvc::CTimeZone& zone)
{
    return zone.GetBias(pvc::CTimeZone::StandardPeriod).GetValue();
}

// The reference events around a range, asked for twice as wide when the first window holds fewer than
// two.
void ReferenceEventsAround(IReferenceSource& reference, std::vector<SEvent>& events,
                           const pvc::CDateTime& start, const pvc::CDateTime& end, double shift)
{
    // Conversion moves events in time, so one outside the range may land inside it. With a zero
    // shift the request reaches 13 hours beyond both ends.
    reference.GetEvents(events, start + Days(-13.0 * kHour - shift),
                        (end - start) + Days(26.0 * kHour - shift));
    if (events.size() < 2)
        reference.GetEvents(events, start + Days(-26.0 * kHour - shift), Days(52.0 * kHour - shift));
}

// The two converted events around a time, found in reference windows that double from one day to 32.
// convert gives an event's secondary time and height (without seasonal level).
template <class Convert>
bool FindEnclosingEvents(IReferenceSource& reference, const pvc::CDateTime& time, const Convert& convert,
                         SEvent& ref0, SEvent& sec0, SEvent& ref1, SEvent& sec1)
{
    std::vector<SEvent> events;
    // Half the window's width in days. The six tries span 1, 2, 4, 8, 16 and 32 days, each centred
    // on the time.
    double half = 0.5;
    for (int attempt = 0; attempt < kHeightTries; ++attempt, half *= 2.0)
    {
        reference.GetEvents(events, time + Days(-half), Days(2.0 * half));
        // Starts afresh with each window, so both events of a pair come from the same request.
        bool havePrevious = false;
        for (const SEvent& event : events)
        {
            const SEvent converted = convert(event);
            // An event exactly at the time counts as the later one. A pair therefore satisfies
            // sec0.time < time <= sec1.time, which keeps the divisor in ReferenceTimeAt above
            // zero.
            if (time > converted.time)
            {
                ref0 = event;
                sec0 = converted;
                havePrevious = true;
                continue;
            }
            // The window's first event already lies at or after the time, so it holds no earlier
            // partner; only a wider window can help.
            if (!havePrevious)
                break;
            ref1 = event;
            sec1 = converted;
            return true;
        }
    }
    // ref0 and sec0 may have been written by now, so callers must not use the four events after a
    // false.
    return false;
}

// The reference time that a time between two secondary events maps to.
pvc::CDateTime ReferenceTimeAt(const pvc::CDateTime& time, const SEvent& ref0, const SEvent& sec0,
                               const SEvent& ref1, const SEvent& sec1)
{
    // The share of the secondary interval that has passed, above 0 and at most 1. With secondary
    // events at 03:00 and 09:00, 06:00 gives 0.5; between reference events at 02:00 and 08:30 that
    // is 05:15.
    const double p = (time - sec0.time).GetValue() / (sec1.time - sec0.time).GetValue();
    return ref0.time + Days((ref1.time - ref0.time).GetValue() * p);
}
} // namespace

// Compares modulo 12 hours, because the difference table repeats after 12 hours: reference hour 6
// also stands for 18:00. Up to 30 minutes either way, after rounding to whole minutes, counts as
// near.
bool IsNearReferenceTime(double dayFraction, int referenceHour)
{
    long long d = std::llround(dayFraction * 1440.0 - referenceHour * 60.0);
    // Both branches fold the minutes into -360 to 360 by whole steps of 720. For 18:20 and hour 6,
    // d is 1100 - 360 = 740, which becomes (379 % 720) - 359 = 20, so it is near.
    if (d < -360)
        d = 359 - ((-d - 361) % 720);
    if (d > 360)
        d = ((d - 361) % 720) - 359;
    return std::llabs(d) < 31;
}

// ---------------------------------------------------------------------------------------------------------
// CPortNonHarmonicPredictor

CPortNonHarmonicPredictor::CPortNonHarmonicPredictor(const char* record,
                                                     const ReferenceSourceFactory& reference, short nDAV)
    : m_reference(Attach(reference, true))
{
    // The order is fixed: FillMissing needs the states that ReadRecord sets, and Prepare needs
    // both values of each pair. The zone shift comes last because it works on the finished table.
    ReadRecord(record, nDAV);
    FillMissing();
    for (int kind = 0; kind < 2; ++kind)
    {
        // Prepare also asks for the reference's levels, so a reference that cannot be reached is
        // reported here and not at the first prediction.
        if (!Prepare(kind))
            ThrowRecordFault(RecordFault::InvalidData,
                             u"unusable reference hours or no reference levels for "_s +
                                 (kind == 0 ? u"high water"_s : u"low water"_s),
                             __FILE__, __LINE__);
    }
    // The record's differences run from the reference's zone time to ours; the table holds UTC differences.
    if (!(m_reference->GetTimeZone() == m_zone))
    {
        const double difference = BiasDifference();
        // Written as a negated comparison so that a NaN difference is refused as well.
        if (!(std::fabs(difference) <= kLargestZoneDifference))
            ThrowRecordFault(RecordFault::InvalidData, u"zone too far from the reference's"_s, __FILE__,
                             __LINE__);
        const auto shift = static_cast<std::int32_t>(difference * 86400.0);
        for (auto& row : m_table)
        {
            // Every entry moves by the same amount, so the table is still looked up by our own
            // clock time and only its result changes.
            for (std::int32_t& seconds : row)
                seconds += shift;
        }
    }
}

CPortNonHarmonicPredictor::~CPortNonHarmonicPredictor() = default;

// Reads the known tags into the members and then works out which differences were really given.
// Several members are only meaningful together with m_states, which FillMissing leaves as set
// here.
void CPortNonHarmonicPredictor::ReadRecord(const char* record, short nDAV)
{
    CRecordReader reader(record);
    const std::int32_t type = reader.GetType();
    if (type != 4 && type != 14 && type != 15 && type != 19)
        ThrowRecordFault(RecordFault::WrongType, u"record type "_s + QString::number(type), __FILE__,
                         __LINE__);

    std::bitset<64> present;
    STimeDifferences differences;
    std::array<std::int32_t, 4> hours{};
    while (reader.NextRecord())
    {
        const std::int32_t tag = reader.GetTag();
        bool ok = true;
        switch (tag)
        {
        case 3:
            ok = reader.ReadLevel(m_springHigh);
            break;
        case 4:
            ok = reader.ReadLevel(m_neapLow);
            break;
        case 5:
            ok = reader.ReadLevel(m_neapHigh);
            break;
        case 6:
            ok = reader.ReadLevel(m_springLow);
            break;
        case 7:
            ok = reader.ReadLevel(m_meanSeaLevel);
            m_hasMeanSeaLevel = ok;
            break;
        case 9:
            ok = reader.ReadTimeZone(m_zone);
            break;
        case 10:
            ok = reader.ReadMonthlyLevels(m_seasonal);
            break;
        case 11:
            ok = reader.ReadTimeDifferences(4, differences);
            // Older data versions may carry a broken list after a good first value: keep what was read.
            if (!ok && nDAV <= 2 && differences.count >= 1 && differences.valid[0])
                ok = true;
            break;
        case 12:
            ok = reader.ReadReferenceHours(hours);
            break;
        case 23:
            ok = reader.ReadByte(m_daysToSprings);
            break;
        case 37:
            ok = reader.ReadLevel(m_highestAstronomical);
            m_hasHighestAstronomical = ok;
            break;
        case 38:
            ok = reader.ReadLevel(m_lowestAstronomical);
            m_hasLowestAstronomical = ok;
            break;
        default:
            // Unknown tags are skipped before present.set, so only the tags listed above, 38 at
            // most, reach the 64-bit set, whose set throws for a position out of range.
            continue;
        }
        if (!ok)
            ThrowRecordFault(RecordFault::InvalidData, u"record T"_s + QString::number(tag), __FILE__,
                             __LINE__);
        present.set(static_cast<std::size_t>(tag));
    }

    // From data version 3 on the reader's onlyTwo decides; before that, time differences without
    // reference hours (T12) mean the short form.
    const bool twoValues = nDAV > 2 ? present[11] && differences.onlyTwo : present[11] && !present[12];
    std::array<bool, 4> given{};
    if (twoValues)
    {
        const std::int16_t high = differences.values[0];
        const std::int16_t low = differences.values[1];
        // One difference for high water and one for low water, each used at both hours, which
        // makes the table rows flat. For example 20 and 35 minutes become 20, 20, 35, 35.
        m_timeDifferences = {high, high, low, low};
        given = {differences.valid[0], differences.valid[0], differences.valid[1], differences.valid[1]};
        m_referenceHours = {0, 6, 0, 6};
    }
    else
    {
        for (std::size_t i = 0; i < 4; ++i)
        {
            // The full form holds high water at the first and second hour, then low water at the
            // first and second hour.
            m_timeDifferences[i] = differences.values[i];
            given[i] = differences.valid[i];
        }
        // Without T12 the hours keep their initial values. The check at the end lets that pass
        // only when T11 is absent too.
        if (present[12])
            m_referenceHours = hours;
    }

    // Indices 0 and 1 are the high and low water times, 2 and 3 the high and low water heights.
    // Later code reaches them as kind and 2 + kind.
    m_states[0] = StateOf(given[0], given[1]);
    m_states[1] = StateOf(given[2], given[3]);
    m_states[2] = StateOf(present[3], present[5]);
    m_states[3] = StateOf(present[6], present[4]);
    // GetHeight demands all four pairs in full, while GetEvents is content with one single
    // difference and grades the gaps.
    m_complete =
        std::all_of(m_states.begin(), m_states.end(), [](DifferenceState s) { return s == State_Both; });
    m_hasDifferences =
        !std::all_of(m_states.begin(), m_states.end(), [](DifferenceState s) { return s == State_None; });

    // The zone is indispensable: it decides the clock hour used to look up the table and the shift
    // to UTC.
    if (!present[9])
        ThrowRecordFault(RecordFault::MissingData, u"record T9"_s, __FILE__, __LINE__);
    if (present[11] && !twoValues && !present[12])
        ThrowRecordFault(RecordFault::MissingData, u"record T12"_s, __FILE__, __LINE__);
}

// Completes half-given pairs by copying the value that is there, so Prepare can always work with
// two. m_states is left alone on purpose of later use: GetEvents and the level getters must still
// tell given values from copied ones.
void CPortNonHarmonicPredictor::FillMissing()
{
    auto fillTimes = [this](DifferenceState state, std::size_t first)
    {
        if (state == State_FirstOnly)
        {
            m_timeDifferences[first + 1] = m_timeDifferences[first];
            m_approximate = true;
        }
        else if (state == State_SecondOnly)
        {
            m_timeDifferences[first] = m_timeDifferences[first + 1];
            m_approximate = true;
        }
    };
    fillTimes(m_states[0], 0);
    fillTimes(m_states[1], 2);
    // A kind without times borrows the other kind's, at its own reference hours.
    if (m_states[0] == State_None)
    {
        m_timeDifferences[0] = m_timeDifferences[2];
        m_timeDifferences[1] = m_timeDifferences[3];
    }
    if (m_states[1] == State_None)
    {
        m_timeDifferences[2] = m_timeDifferences[0];
        m_timeDifferences[3] = m_timeDifferences[1];
    }

    auto fillHeights = [this](DifferenceState state, pvc::CDistance& first, pvc::CDistance& second)
    {
        if (state == State_FirstOnly)
        {
            second = first;
            m_approximate = true;
        }
        else if (state == State_SecondOnly)
        {
            first = second;
            m_approximate = true;
        }
    };
    // The arguments go springs first, then neaps, matching the order in which StateOf was asked;
    // swapping them would overwrite the given value with the missing one.
    fillHeights(m_states[2], m_springHigh, m_neapHigh);
    fillHeights(m_states[3], m_springLow, m_neapLow);
}

// Builds, for high water (0) or low water (1), the line between height difference and reference
// level and the hourly table of time differences. It returns false for unusable hours or when the
// reference lacks either level, even if the record gave no height differences.
bool CPortNonHarmonicPredictor::Prepare(int kind)
{
    const std::int32_t t1 = m_referenceHours[2 * kind];
    const std::int32_t t2 = m_referenceHours[2 * kind + 1];
    // The table row covers one day by the hour: the second hour must follow the first within 12 hours.
    if (t1 < 0 || t1 >= t2 || t2 > 12)
        return false;
    const double d1 = m_timeDifferences[2 * kind];
    const double d2 = m_timeDifferences[2 * kind + 1];
    // Slopes in minutes per hour: s1 leads from the first hour to the second, s2 back to the first
    // value 12 hours after it started. With 10 minutes at hour 1 and 40 at hour 7 they are 5 and
    // -5.
    const double s1 = (d2 - d1) / (t2 - t1);
    const double s2 = (d1 - d2) / (t1 - t2 + 12);

    // The upper and lower reference level with the difference given for each.
    pvc::CDistance& upperDifference = kind == 0 ? m_springHigh : m_neapLow;
    // Only the upper difference is a writable reference. The 0.1 mm nudge below therefore changes
    // the member itself, and GetHighestHW or GetHighestLW includes it.
    const pvc::CDistance& lowerDifference = kind == 0 ? m_neapHigh : m_springLow;
    // Spring high waters stand above neap ones, but neap low waters stand above spring ones, so
    // the upper role changes with kind.
    const int upperIndex = kind == 0 ? Level_HighWaterSprings : Level_LowWaterNeaps;
    const int lowerIndex = kind == 0 ? Level_HighWaterNeaps : Level_LowWaterSprings;

    // Equal differences would leave the slope undefined.
    if (upperDifference.IsValid() && lowerDifference.IsValid() &&
        std::trunc((Metres(upperDifference) - Metres(lowerDifference)) / 0.0001) == 0.0)
        upperDifference += FromMetres(0.0001);

    pvc::CDistance upperLevel;
    pvc::CDistance lowerLevel;
    if (!m_reference->GetLevel(upperLevel, upperIndex) || !m_reference->GetLevel(lowerLevel, lowerIndex))
        return false;
    const double u = Metres(upperLevel);
    const double l = Metres(lowerLevel);
    const double dU = Metres(upperDifference);
    const double spread = dU - Metres(lowerDifference);
    // Metres of reference level per metre of difference. Levels of 5 and 4 m with differences of
    // 0.4 and 0.2 m give 5. Equal differences, after the nudge, give 10000, so the difference then
    // hardly varies with height.
    double c = spread != 0.0 ? (u - l) / spread : 0.0;
    // Equal reference levels give a zero slope, which GetHeight could not divide by. The upper
    // level alone is tried next, and finally 1, so the stored slope is not zero.
    if (std::fabs(c) < 1e-20)
        c = spread != 0.0 ? u / spread : 0.0;
    if (std::fabs(c) < 1e-20)
        c = 1.0;
    m_slopes[kind] = c;
    // Chosen so that the line passes through the upper pair: with the numbers above, 5 - 5 * 0.4 =
    // 3.
    m_intercepts[kind] = u - c * dU;

    // Linear from d1 at t1 to d2 at t2 and back to d1 at t1 + 12, repeated after 12 hours.
    std::array<std::int32_t, 25>& row = m_table[kind];
    // Hours walked since t1 and since t2; multiplied by the slopes they give the minutes to add to
    // d1 and d2.
    int c1 = 0;
    int c2 = 0;
    // Thirteen hours from t1, each also stored 12 hours away, fill entries 1 to 24. With 10
    // minutes at hour 1 and 40 at hour 7, entry 7 is 2400 s, entry 8 is 2100 s, and hour 13 comes
    // back to 600 s.
    for (int i = t1; i <= t1 + 12; ++i)
    {
        if (i <= t2)
        {
            const auto v = static_cast<std::int32_t>((c1 * s1 + d1) * 60.0);
            row[i] = v;
            row[i + 12] = v;
            ++c1;
        }
        else
        {
            ++c2;
            const auto v = static_cast<std::int32_t>((c2 * s2 + d2) * 60.0);
            row[i] = v;
            if (i <= 12)
                row[i + 12] = v;
            else
                row[i - 12] = v;
        }
        // Entry 0 is midnight just like entry 24, which has been written by the time i is 12. As
        // t1 is at most 11, the loop always gets here.
        if (i == 12)
            row[0] = row[24];
    }
    return true;
}

// Uses our zone with daylight saving even for reference events, since the record's reference hours
// are compared with this clock.
double CPortNonHarmonicPredictor::DayFraction(const pvc::CDateTime& time) const
{
    return time.GetTimeSinceStartOf(pvc::CDateTime::Day, m_zone, pvc::CDateTime::AutomaticDst).GetValue();
}

double CPortNonHarmonicPredictor::BiasDifference() const
{
    // Bias is UTC minus zone time, so UTC+5 has -300 minutes. If we are at UTC+1 and the reference
    // at UTC, the result is -1/24 day, and a recorded 90 minutes becomes 30 minutes in UTC.
    return ZoneStandardBias(m_zone) - ZoneStandardBias(m_reference->GetTimeZone());
}

pvc::CDateTimeSpan CPortNonHarmonicPredictor::GetTimeDifference(const pvc::CDateTime& referenceTime,
                                                                bool highWater) const
{
    const std::array<std::int32_t, 25>& row = m_table[highWater ? 0 : 1];
    const double h = 24.0 * DayFraction(referenceTime);
    // A time of day that rounds up to a whole day must still find an entry after its own.
    const int i = std::clamp(static_cast<int>(h), 0, 23);
    // Weights the two hourly entries around the time. At 06:30, w is 0.5, so entries of 2100 s and
    // 2400 s give 2250 s.
    const double w = h - i;
    return Days((row[i] * (1.0 - w) + row[i + 1] * w) / 86400.0);
}

pvc::CDistance CPortNonHarmonicPredictor::SeasonalLevel(const pvc::CDateTime& time) const
{
    return InterpolateSeasonalLevel(m_seasonal, time, m_zone);
}

// Turns a reference event into ours. The time difference is looked up at the reference event's
// time, not at the converted one; the event's other fields are carried over by the copy.
SEvent CPortNonHarmonicPredictor::Convert(const SEvent& reference, bool seasonal) const
{
    const int kind = reference.highWater ? 0 : 1;
    const double h = Metres(reference.height);
    const double c = m_slopes[kind];
    // Reads Prepare's line backwards, from reference height to difference. With slope 5 and
    // intercept 3, a 4.5 m high water gets (4.5 - 3) / 5 = 0.3 m, half way between the 0.2 m at 4
    // m and the 0.4 m at 5 m.
    const double d = c != 0.0 ? (h - m_intercepts[kind]) / c : h - m_intercepts[kind];
    SEvent converted = reference;
    converted.time = reference.time + GetTimeDifference(reference.time, reference.highWater != 0);
    converted.height = FromMetres(h + d);
    // GetHeight passes false here because it adds the seasonal level itself, at the time asked
    // for; otherwise it would count twice.
    if (seasonal)
        converted.height += SeasonalLevel(converted.time);
    return converted;
}

void CPortNonHarmonicPredictor::GetEvents(std::vector<SSecondaryEvent>& events, const pvc::CDateTime& start,
                                          const pvc::CDateTimeSpan& duration)
{
    events.clear();
    if (!m_hasDifferences)
        return;
    const pvc::CDateTime end = start + duration;
    std::vector<SEvent> reference;
    ReferenceEventsAround(*m_reference, reference, start, end, BiasDifference());

    for (const SEvent& event : reference)
    {
        const SEvent converted = Convert(event, true);
        // Stopping here relies on converted events keeping the reference's time order. The range
        // includes its start but not its end.
        if (converted.time >= end)
            break;
        if (converted.time < start)
            continue;

        const int kind = event.highWater ? 0 : 1;
        SSecondaryEvent out;
        out.time = converted.time;
        out.height = converted.height;
        out.highWater = event.highWater ? 1 : 0;
        out.approximate = event.approximate;

        // The grade depends on the reference event's clock time, because that is where the
        // record's differences are stated.
        const double f = DayFraction(event.time);
        switch (m_states[kind])
        {
        case State_Both:
            break;
        case State_FirstOnly:
        case State_SecondOnly:
        {
            // The hour whose difference the record really gave. Near it the copied partner has
            // little weight and the time is graded 2; elsewhere it is graded 0.
            const int hour = m_referenceHours[2 * kind + (m_states[kind] == State_FirstOnly ? 0 : 1)];
            out.timeQuality = IsNearReferenceTime(f, hour) ? 2 : 0;
            break;
        }
        case State_None:
            // Both times were borrowed from the other kind, so no hour deserves a better grade.
            out.timeQuality = 0;
            break;
        }

        const DifferenceState heightState = m_states[2 + kind];
        if (heightState == State_None)
            out.heightQuality = 0;
        else if (heightState != State_Both)
        {
            // The level at which the one given difference applies.
            const bool first = heightState == State_FirstOnly;
            const int index = kind == 0 ? (first ? Level_HighWaterSprings : Level_HighWaterNeaps)
                                        : (first ? Level_LowWaterSprings : Level_LowWaterNeaps);
            pvc::CDistance level;
            // Compares the reference's height, not the converted one. If only the springs
            // difference is given and springs stand at 5.0 m, a 5.3 m high water is graded 2 and a
            // 4.3 m one 0.
            const bool near =
                m_reference->GetLevel(level, index) && std::fabs(Metres(event.height) - Metres(level)) <= 0.5;
            out.heightQuality = near ? 2 : 0;
        }
        events.push_back(out);
    }
}

// Maps the time to the reference's clock through the two events around it, reads the reference's
// height there and rescales it to our range. A missing difference gives Result_NotAvailable;
// missing events or heights give Result_FailedReferencePort.
tagResultCode CPortNonHarmonicPredictor::GetHeight(const pvc::CDateTime& time, pvc::CDistance& height)
{
    height = pvc::CDistance();
    if (!m_complete)
        return Result_NotAvailable;

    SEvent ref0, sec0, ref1, sec1;
    // Without seasonal level the two converted heights depend on the differences alone, and the
    // level for the exact time is added once at the end.
    const auto convert = [this](const SEvent& event) { return Convert(event, false); };
    if (!FindEnclosingEvents(*m_reference, time, convert, ref0, sec0, ref1, sec1))
        return Result_FailedReferencePort;

    pvc::CDistance referenceHeight;
    if (!m_reference->GetHeight(referenceHeight, ReferenceTimeAt(time, ref0, sec0, ref1, sec1)))
        return Result_FailedReferencePort;

    const double h0 = Metres(ref0.height);
    const double h1 = Metres(ref1.height);
    const double y0 = Metres(sec0.height);
    const double y1 = Metres(sec1.height);
    double g = 0.0;
    // Two equal reference heights leave no range to divide by, so the factor comes from the
    // slopes, which Prepare keeps away from zero.
    if (std::fabs(h1 - h0) <= 1e-100)
        g = 0.5 / m_slopes[ref1.highWater ? 0 : 1] + 0.5 / m_slopes[ref0.highWater ? 0 : 1];
    else
        g = (y1 - y0) / (h1 - h0);
    // If the reference runs from 1.0 to 5.0 m and ours from 0.8 to 4.4 m, g is 0.9. A reference
    // height of 3.0 m then gives 2.0 * 0.9 + 0.8 = 2.6 m, plus the seasonal level.
    height = FromMetres((Metres(referenceHeight) - h0) * g + y0 + Metres(SeasonalLevel(time)));
    return Result_Success;
}

// Adds our difference to the reference's level, so 5.0 m and 0.4 m give 5.4 m. The two failures
// differ: the record lacks the difference, or the reference lacks the level.
tagResultCode CPortNonHarmonicPredictor::Level(bool given, int index, const pvc::CDistance& difference,
                                               pvc::CDistance& level) const
{
    level = kNotAvailable;
    if (!given)
        return Result_NotAvailable;
    pvc::CDistance reference;
    if (!m_reference->GetLevel(reference, index))
        return Result_FailedReferencePort;
    level = reference;
    level += difference;
    return Result_Success;
}

tagResultCode CPortNonHarmonicPredictor::GetHighestHW(pvc::CDistance& level) const
{
    // Asks m_states and not the member, because FillMissing may have copied the neap difference
    // into it; a copied value must not pass as a given one.
    const DifferenceState s = m_states[2];
    return Level(s == State_Both || s == State_FirstOnly, Level_HighWaterSprings, m_springHigh, level);
}

tagResultCode CPortNonHarmonicPredictor::GetLowestHW(pvc::CDistance& level) const
{
    const DifferenceState s = m_states[2];
    return Level(s == State_Both || s == State_SecondOnly, Level_HighWaterNeaps, m_neapHigh, level);
}

tagResultCode CPortNonHarmonicPredictor::GetHighestLW(pvc::CDistance& level) const
{
    const DifferenceState s = m_states[3];
    // For low water too, the second place of the pair is neaps, and the neap low water is the
    // higher of the two.
    return Level(s == State_Both || s == State_SecondOnly, Level_LowWaterNeaps, m_neapLow, level);
}

tagResultCode CPortNonHarmonicPredictor::GetLowestLW(pvc::CDistance& level) const
{
    const DifferenceState s = m_states[3];
    return Level(s == State_Both || s == State_FirstOnly, Level_LowWaterSprings, m_springLow, level);
}

namespace
{
// For levels that the record states outright, so the reference is not asked.
tagResultCode OwnLevel(bool present, const pvc::CDistance& value, pvc::CDistance& level)
{
    level = present ? value : kNotAvailable;
    return present ? Result_Success : Result_NotAvailable;
}
} // namespace

tagResultCode CPortNonHarmonicPredictor::GetHighestAstronomicalTide(pvc::CDistance& level) const
{
    return OwnLevel(m_hasHighestAstronomical, m_highestAstronomical, level);
}

tagResultCode CPortNonHarmonicPredictor::GetLowestAstronomicalTide(pvc::CDistance& level) const
{
    return OwnLevel(m_hasLowestAstronomical, m_lowestAstronomical, level);
}

tagResultCode CPortNonHarmonicPredictor::GetMeanSeaLevel(pvc::CDistance& level) const
{
    return OwnLevel(m_hasMeanSeaLevel, m_meanSeaLevel, level);
}

bool CPortNonHarmonicPredictor::HasLevels() const
{
    // A single height difference is enough, even though the level built on it still needs the
    // reference's answer.
    return m_hasHighestAstronomical || m_hasLowestAstronomical || m_hasMeanSeaLevel ||
           m_states[2] != State_None || m_states[3] != State_None;
}

int CPortNonHarmonicPredictor::GetTideType()
{
    return m_reference->GetTideType();
}

// ---------------------------------------------------------------------------------------------------------
// CPortConstantDifferencePredictor

CPortConstantDifferencePredictor::CPortConstantDifferencePredictor(const char* record,
                                                                   const ReferenceSourceFactory& reference,
                                                                   short)
    : m_reference(Attach(reference, false))
{
    // The source was attached without seasonal correction, and no seasonal level is added in this
    // class. Only the reference's zone is needed here, so construction can succeed without a
    // reachable reference; GetEvents then gives nothing and GetHeight fails.
    CRecordReader reader(record);
    if (reader.GetType() != 18)
        ThrowRecordFault(RecordFault::WrongType, u"record type "_s + QString::number(reader.GetType()),
                         __FILE__, __LINE__);

    std::bitset<64> present;
    STimeDifferences differences;
    while (reader.NextRecord())
    {
        const std::int32_t tag = reader.GetTag();
        bool ok = true;
        switch (tag)
        {
        case 7:
            ok = reader.ReadLevel(m_meanSeaLevel);
            m_hasMeanSeaLevel = ok;
            break;
        case 9:
            ok = reader.ReadTimeZone(m_zone);
            break;
        case 11:
            ok = reader.ReadTimeDifferences(2, differences);
            break;
        case 23:
            ok = reader.ReadByte(m_daysToSprings);
            break;
        case 36:
            // The first value is for high water and the second for low water, matching the kind
            // index in Convert.
            ok = reader.ReadLevelPair(m_heightDifferences[0], m_heightDifferences[1]);
            break;
        default:
            continue;
        }
        if (!ok)
            ThrowRecordFault(RecordFault::InvalidData, u"record T"_s + QString::number(tag), __FILE__,
                             __LINE__);
        present.set(static_cast<std::size_t>(tag));
    }
    // Both kinds need their own time difference, since nothing is filled in here as it is in the
    // other predictor.
    if (!present[11] || differences.count != 2)
        ThrowRecordFault(RecordFault::InvalidData, u"record T11 needs two values"_s, __FILE__, __LINE__);
    if (!present[9] || !present[36])
        ThrowRecordFault(RecordFault::MissingData, !present[9] ? u"record T9"_s : u"record T36"_s, __FILE__,
                         __LINE__);
    m_timeDifferences = {differences.values[0], differences.values[1]};

    // The record's differences run from the reference's zone time to ours; keep UTC differences.
    if (!(m_reference->GetTimeZone() == m_zone))
    {
        const double difference = ZoneStandardBias(m_zone) - ZoneStandardBias(m_reference->GetTimeZone());
        if (!(std::fabs(difference) <= kLargestZoneDifference))
            ThrowRecordFault(RecordFault::InvalidData, u"zone too far from the reference's"_s, __FILE__,
                             __LINE__);
        const double minutes = difference * 1440.0;
        // Differences are kept in whole minutes. A bias in days may land just under a whole minute
        // after the multiplication, and rounding keeps 60 from turning into 59.
        const auto shift = static_cast<std::int32_t>(std::round(minutes));
        for (std::int16_t& difference : m_timeDifferences)
            difference = static_cast<std::int16_t>(difference + shift);
    }
}

CPortConstantDifferencePredictor::~CPortConstantDifferencePredictor() = default;

// The differences depend only on high or low water, not on the hour or the height, so no table or
// slope is needed.
SEvent CPortConstantDifferencePredictor::Convert(const SEvent& reference) const
{
    const int kind = reference.highWater ? 0 : 1;
    SEvent converted = reference;
    converted.time = reference.time + Days(m_timeDifferences[kind] / 1440.0);
    converted.height += m_heightDifferences[kind];
    return converted;
}

void CPortConstantDifferencePredictor::GetEvents(std::vector<SSecondaryEvent>& events,
                                                 const pvc::CDateTime& start,
                                                 const pvc::CDateTimeSpan& duration)
{
    events.clear();
    const pvc::CDateTime end = start + duration;
    std::vector<SEvent> reference;
    ReferenceEventsAround(*m_reference, reference, start, end, 0.0);
    for (const SEvent& event : reference)
    {
        const SEvent converted = Convert(event);
        if (converted.time >= end)
            break;
        if (converted.time < start)
            continue;
        // The quality fields keep their initial values: the constructor insists on every
        // difference, so there are no gaps to grade.
        SSecondaryEvent out;
        out.time = converted.time;
        out.height = converted.height;
        out.highWater = event.highWater ? 1 : 0;
        out.approximate = event.approximate;
        events.push_back(out);
    }
}

tagResultCode CPortConstantDifferencePredictor::GetHeight(const pvc::CDateTime& time, pvc::CDistance& height)
{
    height = pvc::CDistance();
    SEvent ref0, sec0, ref1, sec1;
    const auto convert = [this](const SEvent& event) { return Convert(event); };
    if (!FindEnclosingEvents(*m_reference, time, convert, ref0, sec0, ref1, sec1))
        return Result_FailedReferencePort;

    pvc::CDistance referenceHeight;
    if (!m_reference->GetHeight(referenceHeight, ReferenceTimeAt(time, ref0, sec0, ref1, sec1)))
        return Result_FailedReferencePort;

    const double h0 = Metres(ref0.height);
    const double h1 = Metres(ref1.height);
    const double y0 = Metres(sec0.height);
    const double y1 = Metres(sec1.height);
    // The share of the reference's range reached at the mapped time; equal reference heights give
    // 0, which returns the earlier event's height. From 1.0 to 5.0 m, 3.0 m is 0.5, so our 0.8 to
    // 4.4 m gives 2.6 m.
    const double g = h1 - h0 != 0.0 ? (Metres(referenceHeight) - h0) / (h1 - h0) : 0.0;
    height = FromMetres((y1 - y0) * g + y0);
    return Result_Success;
}

tagResultCode CPortConstantDifferencePredictor::GetMeanSeaLevel(pvc::CDistance& level) const
{
    return OwnLevel(m_hasMeanSeaLevel, m_meanSeaLevel, level);
}

int CPortConstantDifferencePredictor::GetTideType()
{
    // The record's own data plays no part; with no reachable reference the answer is 0.
    return m_reference->GetTideType();
}
} // namespace tide
