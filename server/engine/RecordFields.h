#pragma once
// The part of reading a station record that every harmonic engine shares: the type check, the walk over
// the records with the fault that names a field which did not read, and the check of required fields.
// Each engine keeps only what its tags mean.

#include "engine/RecordReader.h"

#include <bitset>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>

namespace tide
{
// Record tags as the engines read them (tags 50..53 count as the constituent lists 1 and 2).
enum class RecordTag : int
{
    FirstConstituents = 1,
    SecondConstituents = 2,
    HighestHighWater = 3,
    HighestLowWater = 4,
    LowestHighWater = 5,
    LowestLowWater = 6,
    FirstMean = 7, // mean sea level, or a stream's mean rate
    SecondMean = 8,
    TimeZone = 9,
    MonthlyLevels = 10,
    PositiveBearing = 13,
    NegativeBearing = 14,
    DaysToSprings = 23,
    TideType = 33,
    Curve = 34,
    EventTable = 35,
    HighestAstronomical = 37,
    LowestAstronomical = 38,
    HourlyCorrections = 39
};

// The tags that read, by number.
class CRecordTags
{
public:
    bool Has(RecordTag tag) const { return m_seen[static_cast<std::size_t>(tag)]; }
    void Set(int tag) { m_seen.set(static_cast<std::size_t>(tag)); }

private:
    std::bitset<64> m_seen;
};

// Reads every record of the reader's text. A record type not among types is WrongType. read(tag) reads the
// record of one tag: true when it read, false when its values did not (InvalidData naming the record), no
// value for a tag the engine does not take, which is skipped.
CRecordTags ReadRecordFields(CRecordReader& reader, std::initializer_list<std::int32_t> types,
                             const std::function<std::optional<bool>(RecordTag)>& read);

// MissingData naming the first of the tags that did not read.
void RequireRecordFields(const CRecordTags& seen, std::initializer_list<RecordTag> tags);
} // namespace tide
