/*
 * Does the arithmetic of a point in time held in one double, m_days: a count of days in UTC whose
 * fraction is the time of day and whose zero means "no value". Calendar parts come out by way of
 * ToLocal, which applies the zone's bias, and Split, which rounds to the millisecond. Local times
 * come back through FromLocalFixed, where the mode alone picks the bias, or FromLocalResolved,
 * which works out whether daylight time applies. Methods test IsUninitialised before they
 * calculate, because a zero count would otherwise pass for a real date. The last part handles a
 * range of supported years and the profile record form.
 */
#include "pvc/DateTime.h"

#include "archive/Archive.h"
#include "env/Numbers.h"
#include "pmx/ProfileString.h"
#include "pvc/Calendar.h"
#include "pvc/HalfMillisecond.h"
#include "pvc/Iso8601.h"

#include <algorithm>
#include <chrono>
#include <cmath>

using namespace Qt::StringLiterals;

namespace pvc
{
namespace
{
using detail::HalfMillisecond;
constexpr double OneMillisecond = 1.1574074074074074e-8;
// This is the distance between the OLE day count and the one used here: 1970-01-01 is OLE date
// 25569 and day 719529, and 719529 - 25569 = 693960.
constexpr double OleDateOffset = 693960;

struct CSplit
{
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    double millisecond = 0;
    int dayNumber = 0;
};

// A day count rounded to the millisecond and split into its calendar parts.
CSplit Split(double days) noexcept
{
    CSplit s;
    // Adding the half millisecond before any cutting turns every truncation below into rounding,
    // and the carry reaches all parts: 23:59:59.9996 becomes 00:00:00.000 of the next day. It also
    // keeps whole milliseconds away from the cutting edge, where a last-bit error of the double
    // would show 11:59:59.999 instead of 12:00.
    const double value = days + HalfMillisecond;
    const double dayNumber = std::floor(value);
    s.dayNumber = TruncateToInt(dayNumber);
    CalendarFromDayNumber(dayNumber, s.year, s.month, s.day);
    double rest = (value - dayNumber) * 24;
    s.hour = TruncateToInt(rest);
    rest = (rest - s.hour) * 60;
    s.minute = TruncateToInt(rest);
    rest = (rest - s.minute) * 60;
    s.second = TruncateToInt(rest);
    // The result is a whole number although the field is a double.
    s.millisecond = std::trunc((rest - s.second) * 1000);
    return s;
}

// The zone's period for reading a UTC instant in the mode.
int PeriodToLocal(const CDateTime& utc, const CTimeZone& zone, int mode) noexcept
{
    // Without daylight saving, or with equal biases, the period makes no difference to the offset,
    // so the transitions need not be looked up.
    if (!zone.UsesDaylightSaving() || zone.HasEqualBiases())
        return CTimeZone::StandardPeriod;
    if (mode == CDateTime::AutomaticDst)
        return utc.IsDaylightTime(zone) ? CTimeZone::DaylightPeriod : CTimeZone::StandardPeriod;
    return mode == CDateTime::DaylightTime ? CTimeZone::DaylightPeriod : CTimeZone::StandardPeriod;
}

// Used where only a local time is known and there is no instant to test. AutomaticDst therefore
// counts as standard time here, and only an explicit DaylightTime selects the daylight bias.
int PeriodFixed(const CTimeZone& zone, int mode) noexcept
{
    if (!zone.UsesDaylightSaving() || zone.HasEqualBiases())
        return CTimeZone::StandardPeriod;
    return mode == CDateTime::DaylightTime ? CTimeZone::DaylightPeriod : CTimeZone::StandardPeriod;
}

QString Pad(int value, int width)
{
    return env::FormatInt(value, width);
}

// "dd/mm/yyyy", the parts 0 when the day number is 0.
QString DateText(const CSplit& s)
{
    const bool noDay = s.dayNumber == 0;
    return Pad(noDay ? 0 : s.day, 2) + u'/' + Pad(noDay ? 0 : s.month, 2) + u'/' + Pad(noDay ? 0 : s.year, 4);
}

QString TimeText(const CSplit& s)
{
    return Pad(s.hour, 2) + u':' + Pad(s.minute, 2) + u':' + Pad(s.second, 2);
}

const QString& UninitialisedText()
{
    static const QString text = u"Uninitialised"_s;
    return text;
}

// The calendar parts of a FILETIME, as the system converts it: ticks with the top bit set have none.
bool FileTimeToSystemTime(const FILETIME& fileTime, SYSTEMTIME& st) noexcept
{
    const std::uint64_t ticks =
        (static_cast<std::uint64_t>(fileTime.dwHighDateTime) << 32) | fileTime.dwLowDateTime;
    // This check also keeps the casts below in range: the largest accepted count is about 10.7
    // million days, which fits an int and ends in the year 30828, which fits a WORD.
    if (ticks > 0x7FFFFFFFFFFFFFFFull)
        return false;
    // A tick is 100 nanoseconds, so 10000 make a millisecond; the remainder is dropped, not
    // rounded.
    const std::uint64_t ms = ticks / 10000;
    const std::uint64_t msOfDay = ms % 86400000;
    const int dayNumber = GetDayNumber(1601, 1, 1) + static_cast<int>(ms / 86400000);
    int year = 0, month = 0, day = 0;
    CalendarFromDayNumber(dayNumber, year, month, day);
    st.wYear = static_cast<WORD>(year);
    st.wMonth = static_cast<WORD>(month);
    st.wDay = static_cast<WORD>(day);
    st.wDayOfWeek = static_cast<WORD>(GetDayOfWeek(year, month, day));
    st.wHour = static_cast<WORD>(msOfDay / 3600000);
    st.wMinute = static_cast<WORD>(msOfDay / 60000 % 60);
    st.wSecond = static_cast<WORD>(msOfDay / 1000 % 60);
    st.wMilliseconds = static_cast<WORD>(msOfDay % 1000);
    return true;
}
} // namespace

CDateTime::CDateTime(const FILETIME& fileTime) noexcept
{
    SYSTEMTIME st{};
    // The year argument 0 is never used, since a converted FILETIME has a year of 1601 or later.
    if (FileTimeToSystemTime(fileTime, st))
        *this = FromSystemTime(st, 0);
}

// Accepts both forms of SYSTEMTIME. With a year set it is a plain date; with wYear 0 it is a
// yearly rule, as in Windows time zone data, and the year parameter says which year to apply it
// to. No zone is applied, so the parts are taken as they stand.
CDateTime CDateTime::FromSystemTime(const SYSTEMTIME& st, int year) noexcept
{
    int day = st.wDay;
    if (st.wYear != 0)
    {
        year = st.wYear;
    }
    else
    {
        // The wDay-th wDayOfWeek of the month; 5 (or any occurrence the month lacks) is the last one.
        const int firstWeekday = GetDayOfWeek(year, st.wMonth, 1);
        // The second Sunday of March 2024: the 1st is a Friday (5), so day = 7 * 2 - 6 + (0 - 5 +
        // 7) % 7 = 10.
        day = 7 * st.wDay - 6 + (st.wDayOfWeek - firstWeekday + 7) % 7;
        // One step back is enough for occurrences up to 5, as the formula gives 35 at most. The
        // fifth Sunday of October 2024 comes out as 34 and becomes the 27th.
        if (day > pvc::GetDaysInMonth(year, st.wMonth))
            day -= 7;
    }
    return CDateTime(GetDayNumber(year, st.wMonth, day) +
                     GetTimeOfDay(st.wHour, st.wMinute, st.wSecond, st.wMilliseconds));
}

CDateTime CDateTime::Now() noexcept
{
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count();
    // 1970-01-01 is day 719529.
    long long days = ms / 86400000;
    long long msOfDay = ms % 86400000;
    // Division rounds toward zero, so a clock before 1970 leaves a negative remainder. One
    // millisecond before the epoch gives 0 days and -1, which becomes day -1 and 86399999, that is
    // 23:59:59.999 on 31 December 1969.
    if (msOfDay < 0)
    {
        msOfDay += 86400000;
        --days;
    }
    SYSTEMTIME st{};
    int year = 0, month = 0, day = 0;
    CalendarFromDayNumber(static_cast<double>(719529 + days), year, month, day);
    st.wYear = static_cast<WORD>(year);
    st.wMonth = static_cast<WORD>(month);
    st.wDay = static_cast<WORD>(day);
    st.wHour = static_cast<WORD>(msOfDay / 3600000);
    st.wMinute = static_cast<WORD>(msOfDay / 60000 % 60);
    st.wSecond = static_cast<WORD>(msOfDay / 1000 % 60);
    st.wMilliseconds = static_cast<WORD>(msOfDay % 1000);
    return FromSystemTime(st, 0);
}

// The date is not checked here, unlike in FromLocalDateTime, so the caller must pass a real one.
CDateTime CDateTime::FromLocalDate(int year, int month, int day, double timeOfDay, const CTimeZone& zone,
                                   int mode) noexcept
{
    return FromLocalFixed(GetDayNumber(year, month, day) + timeOfDay, zone, mode);
}

CDateTime CDateTime::FromLocalDateTime(int year, int month, int day, int hour, int minute, int second,
                                       double millisecond, const CTimeZone& zone, int mode) noexcept
{
    // The millisecond test is written as a negated range so that NaN is refused too. Any part out
    // of range gives an uninitialised time; nothing is carried over into the next unit.
    if (month < 1 || month > 12 || day < 1 || day > pvc::GetDaysInMonth(year, month) || hour < 0 ||
        hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
        !(millisecond >= 0 && millisecond < 1000))
        return CDateTime();
    return FromLocalFixed(
        GetDayNumber(year, month, day) + GetTimeOfDay(hour, minute, second, millisecond + 0.5), zone, mode);
}

CDateTime CDateTime::FromOleDate(double oleDate, const CTimeZone& zone, int mode) noexcept
{
    double linear = oleDate;
    if (oleDate < 0)
    {
        // A negative OLE date carries a positive fraction: -1.25 is 6:00 on day -1, linearly -0.75.
        const double c = std::ceil(oleDate);
        linear = c + (c - oleDate);
    }
    return FromLocalFixed(linear + OleDateOffset, zone, mode);
}

CDateTime CDateTime::FromIso8601(const QString& text)
{
    CDateTime result;
    ParseIso8601DateTime(result, text, CDateTime(), false);
    return result;
}

// Counts within half a millisecond of 0 are reserved for "no value", so arithmetic that happens to
// land there also yields an uninitialised time.
bool CDateTime::IsUninitialised() const noexcept
{
    // A NaN compares false and so counts as uninitialised too.
    return !(std::fabs(m_days) >= HalfMillisecond);
}

// A bias is UTC minus local time, so it is subtracted here and added on the way back. One hour
// east of Greenwich the bias is -1/24 day, and 12:00 UTC reads as 13:00. There is no check for an
// uninitialised value; callers make it first.
double CDateTime::ToLocal(const CTimeZone& zone, int mode) const noexcept
{
    return m_days - zone.GetBias(PeriodToLocal(*this, zone, mode)).GetValue();
}

CDateTime CDateTime::FromLocalFixed(double local, const CTimeZone& zone, int mode) noexcept
{
    return CDateTime(local + zone.GetBias(PeriodFixed(zone, mode)).GetValue());
}

CDateTime CDateTime::FromLocalResolved(double local, const CTimeZone& zone, int mode) noexcept
{
    if (mode != AutomaticDst || !zone.UsesDaylightSaving())
        return FromLocalFixed(local, zone, mode);
    // Both readings are tried, and the daylight one is kept only if it converts back to the same
    // local time. Take offsets of +1 and +2 hours with changes at 01:00 UTC. In autumn 02:30
    // occurs twice; the daylight candidate, 00:30 UTC, reads back as 02:30 and wins. In spring
    // 02:30 is skipped; 00:30 UTC reads back as 01:30, so the standard candidate, 01:30 UTC, is
    // returned and shows as 03:30.
    const CDateTime daylight = Raw(local + zone.GetBias(CTimeZone::DaylightPeriod).GetValue());
    const CDateTime standard = Raw(local + zone.GetBias(CTimeZone::StandardPeriod).GetValue());
    // A local time that occurs twice reads as daylight time; one that never occurs as standard time.
    if (std::fabs(daylight.ToLocal(zone, AutomaticDst) - local) < OneMillisecond)
        return CDateTime(daylight.m_days);
    return CDateTime(standard.m_days);
}

void CDateTime::GetDate(int& year, int& month, int& day, const CTimeZone& zone, int mode) const noexcept
{
    if (IsUninitialised())
    {
        year = month = day = 0;
        return;
    }
    const CSplit s = Split(ToLocal(zone, mode));
    year = s.year;
    month = s.month;
    day = s.day;
}

// For an uninitialised time the outputs are left untouched, whereas GetDate sets its outputs to 0.
// Callers must give the variables a value beforehand.
void CDateTime::GetTime(int& hour, int& minute, int& second, double& millisecond, const CTimeZone& zone,
                        int mode) const noexcept
{
    if (IsUninitialised())
        return;
    const CSplit s = Split(ToLocal(zone, mode));
    hour = s.hour;
    minute = s.minute;
    second = s.second;
    millisecond = s.millisecond;
}

// The year follows the rounding of Split, so the last half millisecond of December already counts
// as the next year. The other single-part getters work the same way.
int CDateTime::GetYear(const CTimeZone& zone, int mode) const noexcept
{
    return IsUninitialised() ? 0 : Split(ToLocal(zone, mode)).year;
}

int CDateTime::GetMonth(const CTimeZone& zone, int mode) const noexcept
{
    return IsUninitialised() ? 0 : Split(ToLocal(zone, mode)).month;
}

int CDateTime::GetDay(const CTimeZone& zone, int mode) const noexcept
{
    return IsUninitialised() ? 0 : Split(ToLocal(zone, mode)).day;
}

int CDateTime::GetHour(const CTimeZone& zone, int mode) const noexcept
{
    return IsUninitialised() ? 0 : Split(ToLocal(zone, mode)).hour;
}

int CDateTime::GetMinute(const CTimeZone& zone, int mode) const noexcept
{
    return IsUninitialised() ? 0 : Split(ToLocal(zone, mode)).minute;
}

int CDateTime::GetDayOfYear(const CTimeZone& zone, int mode) const noexcept
{
    if (IsUninitialised())
        return 0;
    const CSplit s = Split(ToLocal(zone, mode));
    return pvc::GetDayOfYear(s.year, s.month, s.day);
}

int CDateTime::GetDaysInMonth(const CTimeZone& zone, int mode) const noexcept
{
    // The answer here is 31, not the 0 that the neighbouring getters give.
    if (IsUninitialised())
        return 31;
    const CSplit s = Split(ToLocal(zone, mode));
    return pvc::GetDaysInMonth(s.year, s.month);
}

int CDateTime::GetDaysInYear(const CTimeZone& zone) const noexcept
{
    return IsUninitialised() ? 0 : pvc::GetDaysInYear(GetYear(zone, StandardTime));
}

double CDateTime::ToOleDate(const CTimeZone& zone, int mode) const noexcept
{
    if (IsUninitialised())
        return 0;
    const double linear = ToLocal(zone, mode) - OleDateOffset;
    // A NaN in the day count has already returned above, so this one catches a NaN that came from
    // the zone's bias.
    if (std::isnan(linear))
        return 0;
    if (linear >= 0)
        return linear;
    // Reverses the step in FromOleDate: linear -0.75 has the floor -1 and the fraction 0.25, and
    // -1 - 0.25 gives -1.25. Whole negative days stay as they are.
    const double f = std::floor(linear);
    return f - (linear - f);
}

double CDateTime::GetFractionOfUnit(int unit, const CTimeZone& zone, int mode) const noexcept
{
    if (IsUninitialised())
        return 0;
    const double local = ToLocal(zone, mode) + HalfMillisecond;
    const double dayNumber = std::floor(local);
    const double timeOfDay = local - dayNumber;
    int year = 0, month = 0, day = 0;
    switch (unit)
    {
    case Year:
        CalendarFromDayNumber(dayNumber, year, month, day);
        // The elapsed part is divided by the length of this particular year or month, so the
        // result stays below 1: noon on 16 April is (16 - 1 + 0.5) / 30, about 0.517.
        return (pvc::GetDayOfYear(year, month, day) - 1 + timeOfDay) / pvc::GetDaysInYear(year);
    case Month:
        CalendarFromDayNumber(dayNumber, year, month, day);
        return (day - 1 + timeOfDay) / pvc::GetDaysInMonth(year, month);
    case Day:
        return timeOfDay;
    case Hour:
    case Minute:
    case Second:
    case Millisecond:
    {
        // The index is unit - Hour, so the table depends on Hour, Minute, Second and Millisecond
        // being consecutive enum values in this order. At 06:15 the hour product is 6.25 and the
        // result 0.25.
        static constexpr double PerDay[] = {24, 1440, 86400, 86400000};
        const double x = timeOfDay * PerDay[unit - Hour];
        return x - std::floor(x);
    }
    default:
        return 0;
    }
}

CDateTime CDateTime::AddSpan(const CDateTimeSpan& span) const noexcept
{
    if (IsUninitialised() || !span.IsValid())
        return CDateTime();
    return CDateTime(m_days + span.GetValue());
}

CDateTime CDateTime::SubtractSpan(const CDateTimeSpan& span) const noexcept
{
    if (IsUninitialised() || !span.IsValid())
        return CDateTime();
    return CDateTime(m_days - span.GetValue());
}

// Follows the same rule as AddSpan, but in place: an invalid span wipes out the time held so far.
CDateTime& CDateTime::operator+=(const CDateTimeSpan& span) noexcept
{
    if (IsUninitialised() || !span.IsValid())
        m_days = 0;
    else
        m_days += span.GetValue();
    return *this;
}

CDateTime& CDateTime::operator-=(const CDateTimeSpan& span) noexcept
{
    if (IsUninitialised() || !span.IsValid())
        m_days = 0;
    else
        m_days -= span.GetValue();
    return *this;
}

// An uninitialised operand gives an invalid span, and AddSpan turns an invalid span into an
// uninitialised time, so a missing value carries through a chain of calculations.
CDateTimeSpan CDateTime::Difference(const CDateTime& a, const CDateTime& b) noexcept
{
    if (a.IsUninitialised() || b.IsUninitialised())
        return CDateTimeSpan::Invalid();
    return a - b;
}

// An uninitialised time ranks before any other, which is where -1, 0 and 1 come from; they are not
// step counts. Otherwise the quotient is cut toward zero, so 2.9 steps count as 2 and -2.9 as -2.
int CDateTime::CountSteps(const CDateTime& a, const CDateTime& b, const CDateTimeSpan& step) noexcept
{
    if (a.IsUninitialised())
        return b.IsUninitialised() ? 0 : -1;
    if (b.IsUninitialised())
        return 1;
    return TruncateToInt((a.m_days - b.m_days) / step.GetValue());
}

// Counts local midnights, not periods of 24 hours: from 23:00 to 01:00 the next morning is 1. The
// result is positive when the other time is the later one.
int CDateTime::GetDaysBetween(const CDateTime& other, const CTimeZone& zone) const noexcept
{
    if (IsUninitialised() || other.IsUninitialised())
        return 0;
    return TruncateToInt(other.ToLocal(zone, AutomaticDst)) - TruncateToInt(ToLocal(zone, AutomaticDst));
}

bool CDateTime::IsSameLocalDay(const CDateTime& other, const CTimeZone& zone) const noexcept
{
    // Times on one local day are about a day apart at most, even when a clock change makes it 25
    // hours long. A gap of more than 1.5 days can therefore be refused without any zone work.
    if (IsUninitialised() || other.IsUninitialised() || std::fabs(m_days - other.m_days) > 1.5)
        return false;
    const CSplit a = Split(ToLocal(zone, AutomaticDst));
    const CSplit b = Split(other.ToLocal(zone, AutomaticDst));
    return a.year == b.year && a.month == b.month && a.day == b.day;
}

namespace
{
enum class LocalStep
{
    NextDay,
    PreviousDay,
    NextMonth,
    NextYear,
    PreviousYear
};

// Moves the local date and keeps the local clock time, so a step over a clock change lasts 23 or
// 25 hours: noon stays noon.
CDateTime StepLocal(const CDateTime& value, const CTimeZone& zone, LocalStep step) noexcept
{
    if (value.IsUninitialised())
        return CDateTime();
    // The half millisecond stays in the fraction, so that a value one tick below a millisecond keeps it.
    const double local = value.ToLocal(zone, CDateTime::AutomaticDst) + HalfMillisecond;
    const double dayNumber = std::floor(local);
    const double fraction = local - dayNumber;
    int year = 0, month = 0, day = 0;
    double newDay = dayNumber;
    switch (step)
    {
    case LocalStep::NextDay:
        newDay = dayNumber + 1;
        break;
    case LocalStep::PreviousDay:
        newDay = dayNumber - 1;
        break;
    case LocalStep::NextMonth:
        CalendarFromDayNumber(dayNumber, year, month, day);
        if (++month > 12)
        {
            month = 1;
            ++year;
        }
        // 31 January moves to the last day of February. The original day is not remembered, so a
        // second step goes on from there, to 28 March in a common year.
        day = std::min(day, GetDaysInMonth(year, month));
        newDay = GetDayNumber(year, month, day);
        break;
    case LocalStep::NextYear:
    case LocalStep::PreviousYear:
        CalendarFromDayNumber(dayNumber, year, month, day);
        year += step == LocalStep::NextYear ? 1 : -1;
        // A year next to a leap year is never one itself, so 29 February has no counterpart and
        // becomes 1 March in both directions.
        if (month == 2 && day == 29)
        {
            month = 3;
            day = 1;
        }
        newDay = GetDayNumber(year, month, day);
        break;
    }
    return CDateTime::FromLocalResolved(newDay + fraction, zone, CDateTime::AutomaticDst);
}
} // namespace

CDateTime CDateTime::AddLocalDay(const CTimeZone& zone) const noexcept
{
    return StepLocal(*this, zone, LocalStep::NextDay);
}

CDateTime CDateTime::SubtractLocalDay(const CTimeZone& zone) const noexcept
{
    return StepLocal(*this, zone, LocalStep::PreviousDay);
}

CDateTime CDateTime::AddLocalMonth(const CTimeZone& zone) const noexcept
{
    return StepLocal(*this, zone, LocalStep::NextMonth);
}

CDateTime CDateTime::AddLocalYear(const CTimeZone& zone) const noexcept
{
    return StepLocal(*this, zone, LocalStep::NextYear);
}

CDateTime CDateTime::SubtractLocalYear(const CTimeZone& zone) const noexcept
{
    return StepLocal(*this, zone, LocalStep::PreviousYear);
}

CDateTime CDateTime::Truncate(int unit, const CTimeZone& zone, int mode) const noexcept
{
    if (IsUninitialised())
        return CDateTime();
    if (unit < Year || unit > Millisecond)
        return *this;
    if (unit >= Minute)
    {
        // Minutes and finer are cut on the UTC value itself.
        static constexpr double PerDay[] = {1440, 86400, 86400000};
        // The index relies on Minute, Second and Millisecond following each other in the enum.
        const double k = PerDay[unit - Minute];
        const double dayNumber = std::floor(m_days);
        return CDateTime(dayNumber + std::floor((m_days - dayNumber) * k) / k);
    }
    // Hours and larger units must be cut in local time, because an offset need not be whole hours:
    // at UTC+5:30 a local hour begins at half past in UTC.
    const double local = ToLocal(zone, mode);
    const double d = std::floor(local);
    int year = 0, month = 0, day = 0;
    double start = d;
    switch (unit)
    {
    case Year:
        CalendarFromDayNumber(d, year, month, day);
        start = d - (pvc::GetDayOfYear(year, month, day) - 1);
        break;
    case Month:
        CalendarFromDayNumber(d, year, month, day);
        start = d - (day - 1);
        break;
    case Day:
        break;
    case Hour:
        start = d + std::floor((local - d) * 24) / 24;
        break;
    default:
        break;
    }
    return FromLocalResolved(start, zone, mode);
}

CDateTimeSpan CDateTime::GetTimeSinceStartOf(int unit, const CTimeZone& zone, int mode) const noexcept
{
    if (IsUninitialised() || unit < Year || unit > Millisecond)
        return CDateTimeSpan();
    if (unit >= Minute)
    {
        static constexpr double PerDay[] = {1440, 86400, 86400000};
        const double k = PerDay[unit - Minute];
        // Working on the fraction alone avoids subtracting two large day counts, which would lose
        // precision.
        const double fraction = m_days - std::floor(m_days);
        return CDateTimeSpan::FromDays(fraction - std::floor(fraction * k) / k);
    }
    const CDateTime start = Truncate(unit, zone, mode);
    if (start.IsUninitialised())
        return CDateTimeSpan::Invalid();
    // This is time really elapsed between two instants. On a day when the clocks go forward an
    // hour before noon, noon is 11 hours after the start of the day.
    return *this - start;
}

CDateTime CDateTime::GetZoneTransition(int period, const CTimeZone& zone, int year) noexcept
{
    return zone.GetTransition(period, year, true);
}

CDateTime CDateTime::GetNextZoneTransition(int period, const CTimeZone& zone) const noexcept
{
    if (IsUninitialised())
        return CDateTime();
    const int year = GetYear(zone, AutomaticDst);
    const CDateTime transition = GetZoneTransition(period, zone, year);
    // A time exactly at the change counts as past it, so the answer is next year's change and
    // repeated calls move forward.
    if (*this >= transition)
        return GetZoneTransition(period, zone, year + 1);
    return transition;
}

bool CDateTime::IsDaylightTime(const CTimeZone& zone) const noexcept
{
    // A zone without daylight saving has two equal (empty) change dates, which would otherwise read as a
    // southern zone in daylight time all year.
    if (IsUninitialised() || !zone.UsesDaylightSaving())
        return false;
    int year = 0, month = 0, day = 0;
    // The year is taken from the UTC count on purpose: ToLocal in automatic mode asks this very
    // method for the period, so using it here would never end.
    CalendarFromDayNumber(m_days, year, month, day);
    return IsInDaylightPeriod(zone.GetTransition(CTimeZone::DaylightPeriod, year, true),
                              zone.GetTransition(CTimeZone::StandardPeriod, year, true));
}

bool CDateTime::IsInDaylightPeriod(const CDateTime& startOfDaylight,
                                   const CDateTime& endOfDaylight) const noexcept
{
    // Each change takes effect at its instant, as in the tz database, so that the first clock time after
    // a change converts back to that instant. The half millisecond absorbs the last-bit differences between
    // a change computed from the rule and the same instant computed from a local time.
    const double start = startOfDaylight.m_days - HalfMillisecond;
    const double end = endOfDaylight.m_days - HalfMillisecond;
    // The start belongs to daylight time and the end does not. In the southern case, with a start
    // in October and an end in April, January passes the first test below and November the second.
    if (end > start)
        return start <= m_days && m_days < end;
    // Southern order: daylight time spans the turn of the year.
    return m_days < end || m_days >= start;
}

int CDateTime::GetZonePeriod(const CTimeZone& zone, int mode) const noexcept
{
    if (zone.IsUtc() || !zone.UsesDaylightSaving())
        return CTimeZone::StandardPeriod;
    switch (mode)
    {
    case AutomaticDst:
        return !IsUninitialised() && IsDaylightTime(zone) ? CTimeZone::DaylightPeriod
                                                          : CTimeZone::StandardPeriod;
    case StandardTime:
        return CTimeZone::StandardPeriod;
    // Here any mode other than the two above means daylight time, whereas PeriodToLocal treats an
    // unknown mode as standard time.
    default:
        return CTimeZone::DaylightPeriod;
    }
}

QString CDateTime::ToText() const
{
    if (IsUninitialised())
        return UninitialisedText();
    // The raw count is split without a zone, so this text is in UTC, while the two formatters
    // below write local time.
    const CSplit s = Split(m_days);
    return DateText(s) + u' ' + TimeText(s) + u'.' + Pad(TruncateToInt(s.millisecond), 3);
}

QString CDateTime::GetZoneDisplayName(const CTimeZone& zone, int mode) const
{
    return zone.GetDisplayName(GetZonePeriod(zone, mode));
}

QString CDateTime::GetZoneOffsetText(const CTimeZone& zone, int mode) const
{
    return zone.GetOffsetText(GetZonePeriod(zone, mode));
}

QString CDateTime::CFmtDate::operator()(const CDateTime& value) const
{
    if (value.IsUninitialised())
        return UninitialisedText();
    return DateText(Split(value.ToLocal(m_zone, AutomaticDst)));
}

QString CDateTime::CIosDefaultFormatter::operator()(const CDateTime& value) const
{
    if (value.IsUninitialised())
        return UninitialisedText();
    const CSplit s = Split(value.ToLocal(CTimeZone::GetDefault(), AutomaticDst));
    return DateText(s) + u' ' + TimeText(s);
}

std::wostream& operator<<(std::wostream& stream, const CDateTime& value)
{
    const auto formatter = CDateTime::CIosFormatter::Get<CDateTime::CIosDefaultFormatter>(stream);
    return stream << (*formatter)(value).toStdWString();
}
// Only the day count is stored, without a zone. Its type and place are part of the archive format,
// so changing either would make existing archives unreadable.
void CDateTime::Serialize(arch::CArchive& ar)
{
    if (ar.IsLoading())
        ar >> m_days;
    else
        ar << m_days;
}
// m_last is 23:59 on the final day and serves as the value to clamp to; m_end is the start of the
// following year and serves as the exclusive limit. The final minute is thus still inside the
// range.
CSupportedYears::CSupportedYears(const CTimeZone& zone, int mode) noexcept
    : m_first(CDateTime::FromLocalResolved(GetDayNumber(kFirstYear, 1, 1), zone, mode)),
      m_last(CDateTime::FromLocalResolved(GetDayNumber(kLastYear, 12, 31) + GetTimeOfDay(23, 59, 0, 0), zone,
                                          mode)),
      m_end(CDateTime::FromLocalResolved(GetDayNumber(kLastYear + 1, 1, 1), zone, mode))
{
}

bool CSupportedYears::Contains(const CDateTime& time) const noexcept
{
    // The last half millisecond of the years already shows as the next year.
    const double value = time.GetValue();
    return !time.IsUninitialised() && value >= m_first.GetValue() - HalfMillisecond &&
           value < m_end.GetValue() - HalfMillisecond;
}

// An uninitialised time is handed back as it is, not moved to the first year. A time in the final
// minute is contained and so is not pulled back to m_last.
CDateTime CSupportedYears::Clamp(const CDateTime& time) const noexcept
{
    if (time.IsUninitialised() || Contains(time))
        return time;
    return time < m_first ? m_first : m_last;
}

} // namespace pvc

namespace pmx
{
CProfileString& operator<<(CProfileString& record, const pvc::CDateTime& value)
{
    if (value.IsUninitialised())
    {
        // Seven zeros fill the same seven fields as a real time, so whatever follows in the record
        // keeps its place. The reading operator takes this pattern for an uninitialised time.
        for (int i = 0; i < 7; ++i)
            record << 0;
        return record;
    }
    const pvc::CSplit s = pvc::Split(value.GetValue());
    return record << s.year << s.month << s.day << s.hour << s.minute << s.second << s.millisecond;
}

CProfileString& operator>>(CProfileString& record, pvc::CDateTime& value)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    double millisecond = 0;
    record >> year >> month >> day >> hour >> minute >> second >> millisecond;
    const pvc::CDateTime read =
        pvc::CDateTime::FromLocalDateTime(year, month, day, hour, minute, second, millisecond,
                                          pvc::CTimeZone::GetDefault(), pvc::CDateTime::AutomaticDst);
    // The value is replaced only by a valid time in the years 1 to 4000 or, for seven zeros, by an
    // uninitialised one. With anything else, such as month 13, it keeps what it held before,
    // though the seven fields have been read from the record.
    if (year >= 1 && year <= 4000 && !read.IsUninitialised())
        value = read;
    else if (year == 0 && month == 0 && day == 0 && hour == 0 && minute == 0 && second == 0 &&
             millisecond == 0)
        value = pvc::CDateTime();
    return record;
}
} // namespace pmx
