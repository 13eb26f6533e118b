#pragma once
// Builds station records from values, the inverse of the server's record reader, and writes them plain
// or enciphered for a data version, area and station number. Tests, fixtures and sample data make their
// records with it.
//
// A record text is "0", the type as one base-36 digit, two header characters, a comma, then the fields:
// each record opens with "T<tag>," and its values follow, every field closed by a comma. The writer takes
// values in the units the readers give back (metres, degrees, knots for rates as the records store them)
// and scales them to the record's integers or reals.

#include "engine/RecordReader.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace recordwriter
{
// A date of a table record, in UTC.
struct SDate
{
    int year = 2025;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
};

// One high or low water of a tag-35 table: minutes after the table's base date, height in centimetres.
struct SEvent
{
    int minutes = 0;
    int heightCm = 0;
    bool high = false;
};

// Tag 34: the curve kind and the values it uses (times in hours, as stored).
struct SCurve
{
    int kind = 0;
    double time1Hours = 0;
    double time2Hours = 0;
    double time3Hours = 0;
    double value3 = 0;
    double time4Hours = 0;
    double value4 = 0;
};

// Every method throws std::invalid_argument for a tag it does not write, a count the readers would not
// accept from a well-formed record, a value that is not finite or does not fit its stored integer.
class CRecordWriter
{
public:
    // type 0..35; header: the two header characters after the type.
    explicit CRecordWriter(int type, std::string_view header = "00");

    // Tags 1, 2: amplitude in thousandths of the unit and phase in tenths of a degree, at the position of
    // the term's number (positions without a term are written as zeros, which the reader skips).
    // Tags 50, 51: number, amplitude and phase as the same integers. Tags 52, 53: number and two reals.
    CRecordWriter& Constituents(int tag, const std::vector<tide::SConstituentTerm>& terms);
    // Tags 3-6, 37, 38 (tenths of a metre) and 7, 8 (thousandths of a metre).
    CRecordWriter& Level(int tag, double metres);
    // Tags 7, 8 of streams (thousandths of a knot).
    CRecordWriter& Rate(int tag, double knots);
    // Tag 9: minutes, UTC = zone time + bias.
    CRecordWriter& TimeZone(int biasMinutes);
    // Tag 10: twelve levels, January first.
    CRecordWriter& MonthlyLevels(std::span<const double> metres);
    // Tag 11: two or four minutes values; an empty optional writes an empty field.
    CRecordWriter& TimeDifferences(std::span<const std::optional<int>> minutes);
    // Tag 12: four minutes of the day.
    CRecordWriter& ReferenceTimes(std::span<const int> minutesOfDay);
    // Tags 13, 14.
    CRecordWriter& Bearing(int tag, double degrees);
    // Tags 15 (13 values) and 18 (25 values).
    CRecordWriter& Bearings(int tag, std::span<const double> degrees);
    // Tags 16, 17 (13 values) and 19, 20 (25 values), in knots (stored in tenths).
    CRecordWriter& Rates(int tag, std::span<const double> knots);
    // Tag 21.
    CRecordWriter& Flag(bool value);
    // Tag 22: a record without values.
    CRecordWriter& Marker(int tag = 22);
    // Tag 23: days to springs.
    CRecordWriter& DaysToSprings(int days);
    // Tag 33: 1 or 2 (stored as 0 or 1).
    CRecordWriter& Choice(int choice);
    // Tag 34.
    CRecordWriter& Curve(const SCurve& curve);
    // Tag 35: the events in table order. First times, intervals and base heights are chosen from the
    // events; every event must lie within 4095 minutes of its kind's regular step.
    CRecordWriter& EventTable(const SDate& base, std::span<const SEvent> events);
    // Tag 36: height differences at high and at low water.
    CRecordWriter& LevelPair(double highMetres, double lowMetres);
    // Tag 39: hourly values in metres (stored in thousandths).
    CRecordWriter& HourlySeries(const SDate& base, std::span<const double> metres);
    // Any fields under any tag, exactly as given; for records that the readers must refuse.
    CRecordWriter& Raw(int tag, const std::vector<std::string>& fields);

    // The plain record text as the reader reads it (the decipherer passes plain texts of types 8 and 18
    // to 22 only; the others are enciphered in the data).
    std::string PlainText() const;
    QString Plain() const;
    // The stored enciphered form for a data version, area and station number.
    QString Enciphered(short nDAV, short nArea, QStringView stationNumber) const;

private:
    void Begin(int tag);
    void Add(std::string_view field);
    void AddInt(long long value);
    void AddReal(double value);
    void AddDate(const SDate& date);
    // The body after the four header characters, of even length so that it enciphers in whole bytes.
    std::string Body() const;

    char m_type;
    std::string m_header;
    std::string m_fields;
};

// A record described in JSON (see tools/recordwriter/README.md).
CRecordWriter FromJson(const QByteArray& json);
} // namespace recordwriter
