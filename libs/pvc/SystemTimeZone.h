#pragma once
// The computer's time zone as a Windows time-zone record, built from the tz database: the zone named by
// TZ, else /etc/localtime. The current rule comes from the zone file's POSIX TZ footer, whose
// "Mm.w.d/time" dates are exactly the record's yearly rules; a zone whose rule has no such form falls
// back to its transitions in the current year. Names are the zone's abbreviations. Nothing here depends
// on the process locale.

#include "win/Types.h"

#include <QByteArray>
#include <QStringView>

class QTimeZone;

namespace pvc
{
// TIME_ZONE_ID_UNKNOWN (no daylight saving), TIME_ZONE_ID_STANDARD or TIME_ZONE_ID_DAYLIGHT (the period
// now), or TIME_ZONE_ID_INVALID when no zone could be read (the record is then left untouched).
DWORD GetSystemTimeZoneInformation(TIME_ZONE_INFORMATION& info);

// Asks for the computer's zone on this thread inside the scope share one look at its source: the first
// looks as every ask does, later ones take the zone (and the period) that look found; the first ask after
// the outermost scope looks again. For runs of asks that belong together (one paint of a list of values),
// where a look per ask would cost more than the asks. This code is linked into each module that uses it:
// a batch covers the asks of its own module (the prediction server library keeps its own).
class CSystemZoneBatch
{
public:
    CSystemZoneBatch() noexcept;
    ~CSystemZoneBatch();
    CSystemZoneBatch(const CSystemZoneBatch&) = delete;
    CSystemZoneBatch& operator=(const CSystemZoneBatch&) = delete;
};

// A POSIX TZ rule such as "GMT0BST,M3.5.0/1,M10.5.0". False when the text is no rule or uses a form the
// record cannot hold (Julian-day dates, change times outside 0-24 h).
bool TimeZoneFromPosixRule(QStringView rule, TIME_ZONE_INFORMATION& info);
// The footer rule of a TZif file (version 2 or later).
bool TimeZoneFromTzif(const QByteArray& data, TIME_ZONE_INFORMATION& info);
// The rule in force in the year, from the zone's transitions in that year.
bool TimeZoneFromQTimeZone(const QTimeZone& zone, int year, TIME_ZONE_INFORMATION& info);
} // namespace pvc
