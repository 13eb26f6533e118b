#pragma once
// A time zone as the Windows time-zone record: bias, names, the yearly (or absolute) dates at which
// standard and daylight time begin, and the extra biases of the two periods. The record is kept exactly,
// so that equality and stored forms compare the same bytes everywhere.
//
// Period argument: 0 standard time, 1 daylight time, any other value no period.

#include "pvc/DateTimeSpan.h"
#include "win/Types.h"

#include <QString>

namespace pvc
{
class CDateTime;

class CTimeZone : public TIME_ZONE_INFORMATION
{
public:
    enum Period : int
    {
        StandardPeriod = 0,
        DaylightPeriod = 1
    };

    // The computer's current zone.
    CTimeZone();
    // A copy of the record; without one, the computer's current zone (the default "UTC" zone when the
    // system has none).
    explicit CTimeZone(const TIME_ZONE_INFORMATION* info);

    // The shared "UTC" zone.
    static const CTimeZone& GetDefault();
    // A zone of one fixed offset (days, positive east of Greenwich) and no names.
    static CTimeZone FromUtcOffset(const CDateTimeSpan& offset);
    // A zone of one fixed bias (days; UTC = local time + bias) and no names.
    static CTimeZone FromBias(const CDateTimeSpan& bias);

    // The bias in force in the period, in days.
    CDateTimeSpan GetBias(int period) const noexcept;
    // True when the standard and daylight biases differ by less than a minute.
    bool HasEqualBiases() const noexcept;
    bool UsesDaylightSaving() const noexcept;
    // All three biases 0 (names and dates are not looked at).
    bool IsUtc() const noexcept;

    // The start (period 1) or end (period 0) of daylight time in the year, as a local day count or, with
    // toUtc, in UTC; uninitialised for any other period.
    CDateTime GetTransition(int period, int year, bool toUtc) const noexcept;

    QString GetName(int period) const;
    // "UTC" or "UTC + 01:00" (the sign of the offset east of Greenwich).
    QString GetUtcOffsetText(int period) const;
    // The name followed by the offset text in brackets.
    QString GetDisplayName(int period) const;
    // "-0100" (the sign of the bias itself, so the opposite of GetUtcOffsetText).
    QString GetOffsetText(int period) const;

    friend bool operator==(const CTimeZone& a, const CTimeZone& b) noexcept;
};
static_assert(sizeof(CTimeZone) == 172);
} // namespace pvc
