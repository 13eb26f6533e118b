#pragma once
// Reading ISO 8601 style date and time texts into date-times. The parser normalises the text into fixed
// positions and reads each component from its place; a component the text leaves out is taken from a
// reference time. Nothing here writes ISO 8601 text.

#include "pvc/DateTime.h"
#include "pvc/TimeZone.h"

#include <QString>
#include <QStringView>

namespace pvc
{
// Reads date, time and zone designator, filling what the text leaves out from the reference (its local
// time in the designator's zone). With undouble every "--" is first read as "-". True when the result is
// initialised; a text that is not a date-time, whose zone designator is malformed, or with a component
// out of range (month 13, week 53 of a 52-week year ...) gives 0 and false.
bool ParseIso8601DateTime(CDateTime& result, const QString& text, const CDateTime& reference, bool undouble);

// Reads a chart-data date, including a yearly date without a year ("--MM", "--MMDD", "0000MMDD"), which is
// placed at 12:00 in the year of the anchor and moved to the first occurrence after it (after) or the last
// before it. Unless keepHyphens, every "-" is first doubled. With nothing readable the result is the
// anchor moved by one local year, and the answer false.
bool ParseIso8601Date(CDateTime& result, const CDateTime& anchor, const QString& text, bool after,
                      const CDateTime& reference, bool keepHyphens);

// The whole text as an integer in the base (0: decimal, or hexadecimal after "0x"); leading zeros never
// make it octal. error: 0 ok, 1 not wholly a number (or beyond the range of int), 2 empty, 3 no text; the
// value is 0 on any error.
int ParseIntegerChecked(QStringView text, int base, int& error);

// The pieces and components the parsers use.
QString GetIso8601DatePart(const QString& text);
QString GetIso8601TimePart(const QString& text);
// "Z" or a sign followed by hours and minutes, upper-cased; empty when the text has none. A designator
// is only taken after the time part (after a "T").
QString GetIso8601ZoneDesignator(const QString& text);
// The zone of a designator: UTC for none or "Z", else a fixed bias. False for a malformed designator,
// leaving the zone as it was.
bool ParseIso8601Zone(const QString& designator, CTimeZone& zone);
bool ParseIso8601Year(const QString& datePart, const CDateTime& reference, const CTimeZone& zone, int& year);
// Month and day of a calendar, ordinal ("YYYYDDD") or week ("YYYYWwwD", ISO weeks) date part, in the year.
bool ParseIso8601Month(const QString& datePart, int year, int& month);
bool ParseIso8601Day(const QString& datePart, int year, int& day);
bool ParseIso8601Hour(const QString& timePart, int& hour);
bool ParseIso8601Minute(const QString& timePart, int& minute);
bool ParseIso8601Second(const QString& timePart, int& second);
// Moves a candidate by one local year to the anchor's chosen side; true when the result is initialised.
bool PlaceNearAnchor(CDateTime& candidate, const CDateTime& anchor, bool after, const CTimeZone& zone);
} // namespace pvc
