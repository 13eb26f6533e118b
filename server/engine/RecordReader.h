#pragma once
// The plain station record text and its readers by record tag. The engines pull their values out of a
// deciphered record with these; a reader never throws, it answers false and the engine decides the
// reason (see RecordError.h).
//
// Text: character 0 is '0', character 1 the record type as a base-36 digit, then two header characters;
// then comma-terminated fields. A field "T<tag>" opens a record, whose values are the fields up to the next
// field beginning with 'T' or the end of the text.

#include "pvc/Brg.h"
#include "pvc/DateTime.h"
#include "pvc/Distance.h"
#include "pvc/Speed.h"
#include "pvc/TimeZone.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace tide
{
// One entry of a constituent list: the constituent's number (a row of the constituent table), its
// amplitude (metres in port records, knots in stream records) and its phase lag g in degrees.
struct SConstituentTerm
{
    std::int32_t number = 0;
    double amplitude = 0.0;
    double phase = 0.0;

    friend bool operator==(const SConstituentTerm&, const SConstituentTerm&) = default;
};

// One entry of a stored table of high and low waters. Entry i lies at base date + (i x 372 + offset)
// minutes.
struct SEventEntry
{
    std::uint8_t high = 0;   // 1 high water, 0 low water
    std::int16_t height = 0; // centimetres
    std::int16_t offset = 0; // minutes from the entry's grid slot

    friend bool operator==(const SEventEntry&, const SEventEntry&) = default;
};
inline constexpr int kEventGridMinutes = 372;

// Tag 34: curve kind and its values; times are stored in days (read in hours).
struct SCurveSettings
{
    std::int32_t kind = 0;
    double time1 = 0.0;
    double time2 = 0.0;
    double time3 = 0.0;
    double value3 = 0.0;
    double time4 = 0.0;
    double value4 = 0.0;
};

// Tag 11: two or four minutes values, each with a mark telling that it was given and fits in 16 bits.
struct STimeDifferences
{
    std::int16_t values[4] = {0, 0, 0, 0};
    bool valid[4] = {false, false, false, false};
    int count = 0;        // values read, also when the read failed
    bool onlyTwo = false; // the record ended after exactly two values
};

class CRecordReader
{
public:
    // text: the plain record text, null-terminated; it must outlive the reader.
    explicit CRecordReader(const char* text);

    // The record type, 0 when the text is not a plain record (such a reader finds no records).
    std::int32_t GetType() const { return m_type; }
    // The tag of the current record, 0 before the first and after the last.
    std::int32_t GetTag() const { return m_tag; }

    // Moves to the next record; false at the end of the text, for type 0 or a malformed tag field.
    bool NextRecord();
    // Which constituent list the current record is: tags 1..39 the tag itself, 50 and 52 list 1, 51 and
    // 53 list 2, others 0.
    int GetListNumber() const;

    // Each reader reads the current record from its start and answers false when the record is not one
    // it reads or a value fails.

    // Tags 1, 2, 50..53. The list is emptied first; entries read before a failure stay.
    bool ReadConstituents(std::vector<SConstituentTerm>& terms);
    // Tags 3..6, 37, 38 (tenths of a metre) and 7, 8 (thousandths of a metre).
    bool ReadLevel(pvc::CDistance& level);
    // Tags 7, 8 of streams: thousandths of a knot.
    bool ReadRate(pvc::CSpeed& rate);
    // Tag 9: bias in minutes, UTC = zone time + bias; at most a day either way.
    bool ReadTimeZone(pvc::CTimeZone& zone);
    // Tag 10: exactly 12 values (tenths of a metre); levels must hold 12.
    bool ReadMonthlyLevels(std::span<pvc::CDistance> levels);
    // Tag 11: count is 2 or 4. Succeeds when the record ends after exactly count values or after exactly
    // two; an empty field or one outside 16 bits is read but marked invalid.
    bool ReadTimeDifferences(int count, STimeDifferences& differences);
    // Tag 12: exactly 4 minutes values of at most a day either way, each turned into whole hours; hours
    // must hold 4.
    bool ReadReferenceHours(std::span<std::int32_t> hours);
    // Tags 13, 14: degrees.
    bool ReadBearing(pvc::CBrg& bearing);
    // Tags 15 (13 values) and 18 (25 values); the span's size must match.
    bool ReadBearings(std::span<pvc::CBrg> bearings);
    // Tags 16, 17 (13 values) and 19, 20 (25 values), tenths of a knot; the span's size must match.
    bool ReadRates(std::span<pvc::CSpeed> rates);
    // Tag 21: 0 or 1.
    bool ReadFlag(bool& flag);
    // Tag 23: the low 8 bits of one integer.
    bool ReadByte(std::uint8_t& value);
    // Tag 33: 0 or 1, giving 1 or 2.
    bool ReadChoice(std::int32_t& choice);
    // Tag 34.
    bool ReadCurve(SCurveSettings& curve);
    // Tag 35: the base date (an impossible one fails the read) and the entries. The list is emptied first;
    // entries read before a failure stay. An event that does not fit the stored 16 bits fails the read.
    bool ReadEventTable(pvc::CDateTime& base, std::vector<SEventEntry>& entries);
    // Tag 36: two levels in metres.
    bool ReadLevelPair(pvc::CDistance& first, pvc::CDistance& second);
    // Tag 39: the base date (an impossible one fails the read) and the hourly values (thousandths of a
    // metre), in metres.
    bool ReadHourlySeries(pvc::CDateTime& base, std::vector<double>& values);

private:
    // Starts a reader: checks the tag and moves the cursor to the record start.
    bool Begin(std::initializer_list<int> tags);
    bool AtRecordEnd() const { return *m_cursor == '\0' || *m_cursor == 'T'; }
    // The field at the cursor, without its comma; the cursor moves past the comma (or to the end).
    // closed tells whether a comma ended it.
    std::string_view TakeField(bool& closed);

    // Field primitives; each moves the cursor past the field.
    bool ReadInt(std::int32_t& value);
    bool ReadShort(std::int16_t& value);
    bool ReadReal(double& value);
    bool ReadDate(pvc::CDateTime& date);
    // Reads exactly values.size() reals and then requires the record to end.
    bool ReadReals(std::span<double> values);

    std::int32_t m_type = 0;
    const char* m_recordStart;
    const char* m_cursor;
    std::int32_t m_tag = 0;
};
} // namespace tide
