/*
 * Predicts heights and tide events for one port from its text record and a shared constituent
 * table. The constructor reads and checks the record, then derives the epoch and the spring and
 * neap list from it; the const methods rely on those checks. Heights are summed afresh from the
 * constituents on each call. Events take another path: FindEventIndex turns times into positions
 * in the stored table, ReadEvents copies that stretch out, and both the event cache and GetRangeAt
 * draw on ReadEvents. The spring and neap searches in turn get their ranges from GetRangeAt.
 */
#include "engine/PortHarmonicZvPredictor.h"

#include "engine/AstronomicalArguments.h"
#include "engine/HarmonicsZv.h"
#include "engine/RecordError.h"
#include "engine/RecordFields.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tide
{
namespace
{
// Date values count in days, so differences are multiplied by this to get minutes.
constexpr double kMinutesPerDay = 1440.0;

double Time(const SEvent& e)
{
    return e.time.GetValue();
}

// Minutes of entry i after the table start.
double EntryMinutes(const std::vector<SEventEntry>& table, std::size_t i)
{
    // An entry stores only its shift from an evenly spaced grid and its index supplies the rest,
    // so inserting or dropping an entry would move the time of each one after it.
    return static_cast<double>(kEventGridMinutes) * static_cast<double>(i) + table[i].offset;
}
} // namespace

CPortHarmonicZvPredictor::CPortHarmonicZvPredictor(const char* record,
                                                   std::shared_ptr<const CHarmonicsZv> table)
    : m_table(std::move(table))
{
    // Must come before ReadRecord, which asks the table for its size while checking constituent
    // numbers.
    if (!m_table)
        ThrowRecordFault(RecordFault::InvalidData, u"no constituent table"_s, __FILE__, __LINE__);
    ReadRecord(record != nullptr ? record : "");
}

void CPortHarmonicZvPredictor::ReadRecord(const char* record)
{
    CRecordReader reader(record);
    const CRecordTags seen = ReadRecordFields(
        reader, {17},
        [&](RecordTag tag) -> std::optional<bool>
        {
            switch (tag)
            {
            case RecordTag::FirstConstituents:
                return reader.ReadConstituents(m_constituents);
            case RecordTag::HighestHighWater:
                return m_highestHigh.Read(reader);
            case RecordTag::HighestLowWater:
                return m_highestLow.Read(reader);
            case RecordTag::LowestHighWater:
                return m_lowestHigh.Read(reader);
            case RecordTag::LowestLowWater:
                return m_lowestLow.Read(reader);
            case RecordTag::FirstMean:
                return reader.ReadLevel(m_meanLevel);
            case RecordTag::TimeZone:
                return reader.ReadTimeZone(m_zone);
            case RecordTag::DaysToSprings:
                return reader.ReadByte(m_daysToSprings);
            case RecordTag::TideType:
                return reader.ReadChoice(m_tideType);
            case RecordTag::EventTable:
                return reader.ReadEventTable(m_eventTableStart, m_eventTable);
            case RecordTag::HighestAstronomical:
                return m_highestAstronomical.Read(reader);
            case RecordTag::HourlyCorrections:
                return reader.ReadHourlySeries(m_correctionStart, m_corrections);
            default:
                return std::nullopt;
            }
        });
    // The other fields may be absent: the days to springs then stay at 2, and an empty correction
    // series makes Correction return 0.
    RequireRecordFields(seen, {RecordTag::FirstConstituents, RecordTag::FirstMean, RecordTag::TimeZone,
                               RecordTag::TideType, RecordTag::EventTable});

    // A number outside the table would name no speed, V0+u or f.
    std::int32_t largest = -1;
    for (const SConstituentTerm& term : m_constituents)
    {
        if (term.number < 0 || term.number >= m_table->GetConstantCount())
            ThrowRecordFault(RecordFault::InvalidData,
                             u"constituent number "_s + QString::number(term.number), __FILE__, __LINE__);
        largest = std::max(largest, term.number);
    }
    // One past the largest number used, not how many terms there are: numbers 0, 4 and 2 give 5.
    m_constituentCount = largest + 1;
    if (m_constituents.empty())
        ThrowRecordFault(RecordFault::InvalidData, u"no constituents"_s, __FILE__, __LINE__);

    // The events are found by halving: a table out of time order would give wrong ones.
    for (std::size_t i = 1; i < m_eventTable.size(); ++i)
    {
        // Equal times pass, and a table of no entries or one entry has nothing to compare.
        if (EntryMinutes(m_eventTable, i) < EntryMinutes(m_eventTable, i - 1))
            ThrowRecordFault(RecordFault::InvalidData,
                             RecordFieldName(35) + u" out of time order at entry "_s + QString::number(i),
                             __FILE__, __LINE__);
    }

    // This and the epoch have to wait until the record is read, since they use its days to springs
    // and its zone.
    m_springsAndNeaps = CSpringNeapList(pvc::CDateTimeSpan(static_cast<double>(m_daysToSprings)));
    m_epoch = pvc::CDateTime::FromLocalDate(2025, 1, 1, 0.0, m_zone, pvc::CDateTime::AutomaticDst);
}

double CPortHarmonicZvPredictor::Correction(const pvc::CDateTime& time) const
{
    // Linear between the two hourly values around the time; none outside the table.
    const double c = (time.GetValue() - m_correctionStart.GetValue()) * 24;
    const auto n = static_cast<double>(m_corrections.size());
    // Written as a negation so that a time that is not a number also ends here, before the cast to
    // an index. With 24 values c must be below 23, because the value at k + 1 is read too.
    if (!(c >= 0 && c + 1 < n))
        return 0.0;
    const double i = std::floor(c);
    const auto k = static_cast<std::size_t>(i);
    // The weight of the earlier value. At c = 2.25, k is 2 and w is 0.75, giving a quarter of
    // value 3 plus three quarters of value 2.
    const double w = i + 1 - c;
    return (1 - w) * m_corrections[k + 1] + w * m_corrections[k];
}

// The mean level and the list are parameters, so the sum can be run on other terms than the
// record's; GetHeight passes the record's own. The hourly correction is added whichever list is
// given.
double CPortHarmonicZvPredictor::ComputeHeight(const pvc::CDateTime& time, const pvc::CDistance& meanLevel,
                                               const std::vector<SConstituentTerm>& list,
                                               double* curvature) const
{
    const double m = (time.GetValue() - m_epoch.GetValue()) * kMinutesPerDay;
    double h = Metres(meanLevel);
    double bend = 0.0;
    for (const SConstituentTerm& term : list)
    {
        const SZvConstant& k = m_table->GetConstant(term.number);
        // Angles are in degrees and speed in degrees per minute: V0+u 100, phase 30 and speed 0.5
        // after 60 minutes give 100 degrees. No reduction to one turn is needed, as the cosine
        // repeats.
        const double theta = (k.v0u - term.phase + k.speed * m) * kRadiansPerDegree;
        const double c = k.f * term.amplitude * std::cos(theta);
        h += c;
        // The second derivative of a cosine term is the term times minus its speed squared. Speed
        // stays in degrees, which scales the result by a positive constant and keeps its sign. The
        // mean level and the correction add nothing to it.
        bend -= k.speed * k.speed * c;
    }
    h += Correction(time);
    if (curvature != nullptr)
        *curvature = bend;
    return h;
}

tagResultCode CPortHarmonicZvPredictor::GetHeight(const pvc::CDateTime& time, pvc::CDistance& height) const
{
    height = pvc::CDistance(ComputeHeight(time, m_meanLevel, m_constituents), pvc::CDistance::Metres);
    return Result_Success;
}

std::int32_t CPortHarmonicZvPredictor::FindEventIndex(const pvc::CDateTime& time) const
{
    // Whole minutes after the table start, halves away from zero. Kept in doubles: a time far from the
    // table (or not a number) must not overflow an integer; it simply lands before or after every entry.
    const double c = std::round((time.GetValue() - m_eventTableStart.GetValue()) * kMinutesPerDay);
    std::size_t lo = 0;
    std::size_t hi = m_eventTable.size();
    while (lo < hi)
    {
        const std::size_t mid = (lo + hi) / 2;
        const double d = c - EntryMinutes(m_eventTable, mid);
        if (d == 0)
            return static_cast<std::int32_t>(mid);
        // For entries at minutes 100 and 470 and c = 200, entry 1 is too late, so hi becomes 1;
        // entry 0 is too early, so lo becomes 1, and 1 is returned.
        if (d < 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    // Equals the table size when the time is after the last entry, so check it before using it as
    // an index.
    return static_cast<std::int32_t>(lo);
}

void CPortHarmonicZvPredictor::ReadEvents(std::vector<SEvent>& events, const pvc::CDateTime& start,
                                          const pvc::CDateTimeSpan& duration) const
{
    events.clear();
    const std::int32_t b = FindEventIndex(start);
    const std::int32_t e = FindEventIndex(start + duration);
    // The end index is excluded, so an event at the end minute is left out. Neither index exceeds
    // the table size, and a negative duration gives no events.
    for (std::int32_t i = b; i < e; ++i)
    {
        const auto k = static_cast<std::size_t>(i);
        const SEventEntry& entry = m_eventTable[k];
        // Stored heights are hundredths of a metre: 152 becomes 1.52 m.
        events.push_back(
            {pvc::CDateTime(m_eventTableStart.GetValue() + EntryMinutes(m_eventTable, k) / kMinutesPerDay),
             pvc::CDistance(entry.height * 0.01, pvc::CDistance::Metres), entry.high, 0});
    }
}

void CPortHarmonicZvPredictor::GetEvents(std::vector<SEvent>& events, const pvc::CDateTime& start,
                                         const pvc::CDateTimeSpan& duration) const
{
    // The lambda must call ReadEvents, not GetEvents, which would enter the cache again.
    // ReadEvents clears its output first, so found is replaced rather than extended.
    m_events.Fetch(
        events,
        [this](std::vector<SEvent>& found, const pvc::CDateTime& t, const pvc::CDateTimeSpan& d)
        { ReadEvents(found, t, d); },
        start, duration);
}

pvc::CDistance CPortHarmonicZvPredictor::GetRangeAt(const pvc::CDateTime& time) const
{
    std::vector<SEvent> events;
    // Looks 14 hours to each side, 28 hours in all, so both neighbours must lie within that reach.
    // Reading the table directly leaves the event cache untouched.
    ReadEvents(events, pvc::CDateTime(time.GetValue() - 0.5833333333333333),
               pvc::CDateTimeSpan(1.1666666666666667));
    const double T = time.GetValue();
    for (std::size_t i = 1; i < events.size(); ++i)
    {
        // A time exactly on an event belongs to the pair ending there. The difference is made
        // absolute because the pair may rise or fall: 3.4 m and 1.1 m give 2.3 m in either order.
        if (Time(events[i - 1]) < T && T <= Time(events[i]))
            return pvc::CDistance(std::fabs(Metres(events[i - 1].height) - Metres(events[i].height)),
                                  pvc::CDistance::Metres);
    }
    return pvc::CDistance(0.0, pvc::CDistance::Metres);
}

bool CPortHarmonicZvPredictor::GetNearestSpringAndNeap(const pvc::CDateTime& time, pvc::CDateTime& spring,
                                                       pvc::CDateTime& neap) const
{
    // The list receives ranges through this callback and so needs no knowledge of the event table.
    return m_springsAndNeaps.GetNearest(
        time, [this](const pvc::CDateTime& t) { return GetRangeAt(t); }, spring, neap);
}

bool CPortHarmonicZvPredictor::GetNearestSpringAndNeapWithRanges(const pvc::CDateTime& time,
                                                                 pvc::CDateTime& spring,
                                                                 pvc::CDistance& springRange,
                                                                 pvc::CDateTime& neap,
                                                                 pvc::CDistance& neapRange) const
{
    return m_springsAndNeaps.GetNearestWithRanges(
        time, [this](const pvc::CDateTime& t) { return GetRangeAt(t); }, spring, springRange, neap,
        neapRange);
}

tagResultCode CPortHarmonicZvPredictor::GetHighestHW(pvc::CDistance& level) const
{
    return m_highestHigh.Get(level);
}

tagResultCode CPortHarmonicZvPredictor::GetLowestHW(pvc::CDistance& level) const
{
    return m_lowestHigh.Get(level);
}

tagResultCode CPortHarmonicZvPredictor::GetHighestLW(pvc::CDistance& level) const
{
    return m_highestLow.Get(level);
}

tagResultCode CPortHarmonicZvPredictor::GetLowestLW(pvc::CDistance& level) const
{
    return m_lowestLow.Get(level);
}

tagResultCode CPortHarmonicZvPredictor::GetHighestAstronomicalTide(pvc::CDistance& level) const
{
    return m_highestAstronomical.Get(level);
}

tagResultCode CPortHarmonicZvPredictor::GetLowestAstronomicalTide(pvc::CDistance& level) const
{
    // Zv stations give no lowest astronomical tide, whatever the record holds.
    return SStoredLevel().Get(level);
}

tagResultCode CPortHarmonicZvPredictor::GetMeanSeaLevel(pvc::CDistance& level) const
{
    // No unavailable case here: construction fails without a mean level in the record.
    level = m_meanLevel;
    return Result_Success;
}
} // namespace tide
