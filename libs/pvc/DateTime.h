#pragma once
// The program's one time value: days since the start of the proleptic Gregorian calendar (0000-01-01 is
// day 1), in UTC; the fraction is the time of day. Local time exists only inside the operations that take
// a zone and a daylight-saving mode. A value closer to 0 than half a millisecond is uninitialised.

#include "env/IosFormatter.h"
#include "pvc/DateTimeSpan.h"
#include "pvc/TimeZone.h"
#include "win/Types.h"

#include <QString>

#include <compare>
#include <ostream>

namespace arch
{
class CArchive;
}

namespace pvc
{
class CDateTime
{
public:
    // Daylight-saving modes (the zone's own period argument runs the other way).
    enum DstMode : int
    {
        DaylightTime = 0,
        StandardTime = 1,
        AutomaticDst = 2
    };
    // Truncation units.
    enum Units : int
    {
        Year = 0,
        Month = 1,
        Day = 2,
        Hour = 3,
        Minute = 4,
        Second = 5,
        Millisecond = 6
    };

    class CFmt;
    class CFmtDate;
    class CIosDefaultFormatter;
    using CIosFormatter = env::CIosFormatter<CDateTime>;

    constexpr CDateTime() noexcept = default;
    // A NaN becomes 0.
    explicit CDateTime(double days) noexcept : m_days(days == days ? days : 0) {}
    // 0 when the file time has no calendar form; sub-millisecond ticks are dropped.
    explicit CDateTime(const FILETIME& fileTime) noexcept;

    // An absolute date (wYear not 0) or a yearly rule of the time-zone kind placed in the year.
    static CDateTime FromSystemTime(const SYSTEMTIME& st, int year) noexcept;
    static CDateTime Now() noexcept;
    // Day number + time of day (days), local to UTC; no validation.
    static CDateTime FromLocalDate(int year, int month, int day, double timeOfDay, const CTimeZone& zone,
                                   int mode) noexcept;
    // 0 unless the parts form a valid time of a valid day (the year is not checked); half a millisecond
    // is added so that splitting gives the parts back.
    static CDateTime FromLocalDateTime(int year, int month, int day, int hour, int minute, int second,
                                       double millisecond, const CTimeZone& zone, int mode) noexcept;
    static CDateTime FromOleDate(double oleDate, const CTimeZone& zone, int mode) noexcept;
    // ISO 8601 text without a reference time; 0 when the text is rejected.
    static CDateTime FromIso8601(const QString& text);
    // The span of days and a time of day.
    static CDateTimeSpan FromDayAndTime(double days, int hours, int minutes, int seconds,
                                        double milliseconds) noexcept
    {
        return CDateTimeSpan(days, hours, minutes, seconds, milliseconds);
    }

    constexpr double GetValue() const noexcept { return m_days; }
    bool IsUninitialised() const noexcept;

    // Local parts (zone and mode).
    void GetDate(int& year, int& month, int& day, const CTimeZone& zone, int mode) const noexcept;
    void GetTime(int& hour, int& minute, int& second, double& millisecond, const CTimeZone& zone,
                 int mode) const noexcept;
    int GetYear(const CTimeZone& zone, int mode) const noexcept;
    int GetMonth(const CTimeZone& zone, int mode) const noexcept;
    int GetDay(const CTimeZone& zone, int mode) const noexcept;
    int GetHour(const CTimeZone& zone, int mode) const noexcept;
    int GetMinute(const CTimeZone& zone, int mode) const noexcept;
    int GetDayOfYear(const CTimeZone& zone, int mode) const noexcept;
    // 31 when uninitialised.
    int GetDaysInMonth(const CTimeZone& zone, int mode) const noexcept;
    // The local year taken in standard time.
    int GetDaysInYear(const CTimeZone& zone) const noexcept;
    double ToOleDate(const CTimeZone& zone, int mode) const noexcept;
    // The part of the local year, month, day, hour, minute, second or millisecond elapsed (0 to 1).
    double GetFractionOfUnit(int unit, const CTimeZone& zone, int mode) const noexcept;

    // Tested arithmetic: 0 for an uninitialised value, an invalid span or a NaN result.
    [[nodiscard]] CDateTime AddSpan(const CDateTimeSpan& span) const noexcept;
    [[nodiscard]] CDateTime SubtractSpan(const CDateTimeSpan& span) const noexcept;
    CDateTime& operator+=(const CDateTimeSpan& span) noexcept;
    CDateTime& operator-=(const CDateTimeSpan& span) noexcept;
    // a - b; invalid when either is uninitialised.
    static CDateTimeSpan Difference(const CDateTime& a, const CDateTime& b) noexcept;
    // Plain arithmetic on the doubles, for operands already tested.
    friend CDateTimeSpan operator-(const CDateTime& a, const CDateTime& b) noexcept
    {
        return CDateTimeSpan::FromDays(a.m_days - b.m_days);
    }
    friend CDateTime operator+(const CDateTime& a, const CDateTimeSpan& span) noexcept
    {
        return Raw(a.m_days + span.GetValue());
    }
    friend constexpr auto operator<=>(const CDateTime&, const CDateTime&) noexcept = default;

    // (a - b) / step truncated toward zero and clamped to the int range.
    static int CountSteps(const CDateTime& a, const CDateTime& b, const CDateTimeSpan& step) noexcept;
    int GetDaysBetween(const CDateTime& other, const CTimeZone& zone) const noexcept;
    bool IsSameLocalDay(const CDateTime& other, const CTimeZone& zone) const noexcept;

    // Local calendar steps (automatic daylight saving).
    [[nodiscard]] CDateTime AddLocalDay(const CTimeZone& zone) const noexcept;
    [[nodiscard]] CDateTime SubtractLocalDay(const CTimeZone& zone) const noexcept;
    [[nodiscard]] CDateTime AddLocalMonth(const CTimeZone& zone) const noexcept;
    [[nodiscard]] CDateTime AddLocalYear(const CTimeZone& zone) const noexcept;
    [[nodiscard]] CDateTime SubtractLocalYear(const CTimeZone& zone) const noexcept;

    [[nodiscard]] CDateTime Truncate(int unit, const CTimeZone& zone, int mode) const noexcept;
    CDateTimeSpan GetTimeSinceStartOf(int unit, const CTimeZone& zone, int mode) const noexcept;

    // The zone's transition of the year in UTC (period 0 end, 1 start of daylight time).
    static CDateTime GetZoneTransition(int period, const CTimeZone& zone, int year) noexcept;
    CDateTime GetNextZoneTransition(int period, const CTimeZone& zone) const noexcept;
    bool IsDaylightTime(const CTimeZone& zone) const noexcept;
    // Whether the instant falls in daylight time, given the year's start and end of it in UTC. Each change
    // takes effect at its own instant (start <= value < end); when the end comes first in the year
    // (southern zones) daylight time spans the turn of the year. Every reading of daylight time goes
    // through here, so that all agree at the instants of the changes.
    bool IsInDaylightPeriod(const CDateTime& startOfDaylight, const CDateTime& endOfDaylight) const noexcept;
    // The zone's period (0 standard, 1 daylight) of this instant in the mode.
    int GetZonePeriod(const CTimeZone& zone, int mode) const noexcept;

    // "Uninitialised" or "dd/mm/yyyy hh:mm:ss.mmm" in UTC.
    QString ToText() const;
    QString GetZoneDisplayName(const CTimeZone& zone, int mode) const;
    QString GetZoneOffsetText(const CTimeZone& zone, int mode) const;

    // The local day count of this instant (UTC minus the bias of the period chosen by the mode).
    double ToLocal(const CTimeZone& zone, int mode) const noexcept;
    // A local day count back to UTC with the fixed period of the mode.
    static CDateTime FromLocalFixed(double local, const CTimeZone& zone, int mode) noexcept;
    // A local day count back to UTC; in automatic mode a repeated local time is read as daylight time
    // and a skipped one as standard time.
    static CDateTime FromLocalResolved(double local, const CTimeZone& zone, int mode) noexcept;

    // The raw double, 8 bytes little-endian; an array is written element by element.
    void Serialize(arch::CArchive& ar);

private:
    static constexpr CDateTime Raw(double days) noexcept
    {
        CDateTime value;
        value.m_days = days;
        return value;
    }

    double m_days = 0;
};

class CDateTime::CFmt : public CDateTime::CIosFormatter::CIosFormatterBase
{
};

// The local date in its own zone (automatic daylight saving).
class CDateTime::CFmtDate : public CDateTime::CFmt
{
public:
    explicit CFmtDate(const CTimeZone& zone) : m_zone(zone) {}
    QString operator()(const CDateTime& value) const override;

private:
    CTimeZone m_zone;
};

// Date and time in UTC.
class CDateTime::CIosDefaultFormatter : public CDateTime::CFmt
{
public:
    QString operator()(const CDateTime& value) const override;
};

// With the stream's formatter (CIosDefaultFormatter until another is installed).
std::wostream& operator<<(std::wostream& stream, const CDateTime& value);

// The years times are entered, shown and predicted for: the four-digit years of the calendar, which is
// what a date-time box shows. Far beyond them the astronomy behind the predictions no longer holds.
inline constexpr int kFirstYear = 1;
inline constexpr int kLastYear = 9999;

// The times whose local date lies in those years, in a zone and daylight-saving mode: a time in range
// shows there with a year the box takes. Half a millisecond before the first minute still counts, so that
// a time truncated to it is in range.
class CSupportedYears
{
public:
    CSupportedYears(const CTimeZone& zone, int mode) noexcept;

    // The first minute of kFirstYear and the last of kLastYear, local to the zone.
    const CDateTime& GetFirst() const noexcept { return m_first; }
    const CDateTime& GetLast() const noexcept { return m_last; }
    // False for an uninitialised time.
    bool Contains(const CDateTime& time) const noexcept;
    // The time, or the end it lies beyond; an uninitialised time stays uninitialised.
    CDateTime Clamp(const CDateTime& time) const noexcept;

private:
    CDateTime m_first;
    CDateTime m_last;
    // The first minute of the year after.
    CDateTime m_end;
};
} // namespace pvc

namespace pmx
{
class CProfileString;

// Settings record: year, month, day, hour, minute, second (ints) and millisecond (a whole-numbered double)
// in UTC; an uninitialised value is seven zeros.
CProfileString& operator<<(CProfileString& record, const pvc::CDateTime& value);
// Sets the value only from a valid UTC date and time of the years 1-4000, or to 0 from seven zeros;
// anything else leaves it as it was.
CProfileString& operator>>(CProfileString& record, pvc::CDateTime& value);
} // namespace pmx
