/*
 * Checks times and spans held as doubles of days: building them from parts, splitting them in a
 * zone, daylight saving, local calendar steps, truncation, text, streams and storage. Two
 * hand-made zones, one northern and one southern, keep the expected instants independent of the
 * machine's own zone. Small helpers build a time from UTC parts and read it back as local parts,
 * so that many tests compare clock readings instead of doubles. Where doubles are compared
 * directly, the half millisecond that some constructors add must either be part of the expected
 * value or fit in the tolerance.
 */
#include "archive/Archive.h"
#include "pmx/ProfileString.h"
#include "pvc/Calendar.h"
#include "pvc/DateTime.h"
#include "pvc/TestMemoryRecord.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <vector>

using namespace Qt::StringLiterals;
using pvc::CDateTime;
using pvc::CDateTimeSpan;
using pvc::CTimeZone;

namespace
{
// Near day 730000 neighbouring doubles lie about 1.16e-10 of a day apart, so half a millisecond is
// some 50 such steps and survives being added to a date.
constexpr double HalfMs = 5.787037037037037e-9;
constexpr double OneMs = 1.1574074074074074e-8;
constexpr double Hour = 1.0 / 24;
constexpr int Daylight = CDateTime::DaylightTime;
constexpr int Standard = CDateTime::StandardTime;
constexpr int Automatic = CDateTime::AutomaticDst;

// Makes a yearly rule in the Windows form: wYear stays 0, which marks it as a rule and not a date,
// wDay is the occurrence of the weekday in the month (5 for the last) and weekdays count from
// Sunday as 0. DstRule(3, 5, 0, 1) is the last Sunday of March at 01:00.
SYSTEMTIME DstRule(int month, int occurrence, int weekday, int hour)
{
    SYSTEMTIME st{};
    st.wMonth = static_cast<WORD>(month);
    st.wDay = static_cast<WORD>(occurrence);
    st.wDayOfWeek = static_cast<WORD>(weekday);
    st.wHour = static_cast<WORD>(hour);
    return st;
}

void SetZoneName(WCHAR (&target)[32], const char16_t* name)
{
    // Clearing the whole array first supplies the terminating zero, because only the characters
    // themselves are copied. The name must have at most 31 of them, as its length is not checked
    // here.
    std::memset(target, 0, sizeof(target));
    std::memcpy(target, name, std::char_traits<char16_t>::length(name) * 2);
}

// Daylight time from the last Sunday of March 01:00 (local standard time) to the last Sunday of October
// 02:00 (local daylight time), one hour ahead: the British rule.
CTimeZone London()
{
    TIME_ZONE_INFORMATION info{};
    SetZoneName(info.StandardName, u"GMT");
    SetZoneName(info.DaylightName, u"BST");
    // Biases are minutes to add to local time to get UTC, so a negative one puts the zone ahead.
    // Bias itself stays 0 from the initialisation.
    info.DaylightBias = -60;
    info.DaylightDate = DstRule(3, 5, 0, 1);
    info.StandardDate = DstRule(10, 5, 0, 2);
    return CTimeZone(&info);
}

// UTC+10, daylight time from the first Sunday of October 02:00 to the first Sunday of April 03:00.
CTimeZone Sydney()
{
    TIME_ZONE_INFORMATION info{};
    SetZoneName(info.StandardName, u"AEST");
    SetZoneName(info.DaylightName, u"AEDT");
    // The two biases add up in daylight time: -600 and -60 make -660, which is UTC+11.
    info.Bias = -600;
    info.DaylightBias = -60;
    info.DaylightDate = DstRule(10, 1, 0, 2);
    info.StandardDate = DstRule(4, 1, 0, 3);
    return CTimeZone(&info);
}

// The zone that serves as UTC. The tests need it to have no offset and no daylight period;
// ZonePeriodAndItsTexts asks for its period in daylight mode and expects 0. The overload below,
// with parts, makes a time instead.
const CTimeZone& Utc()
{
    return CTimeZone::GetDefault();
}

// Gives the exact midnight as a double, without an added half millisecond, so expected values can
// be put together from it and a fraction of a day.
double Day(int year, int month, int day)
{
    return pvc::GetDayNumber(year, month, day);
}

// The result lies half a millisecond after the named instant, because FromLocalDateTime adds that.
// A test that needs the bare instant builds it from Day or FromLocalDate, and one that measures a
// span from such a value has to allow for the 5.8e-9 of a day.
CDateTime Utc(int year, int month, int day, int hour, int minute = 0, int second = 0)
{
    return CDateTime::FromLocalDateTime(year, month, day, hour, minute, second, 0, Utc(), Automatic);
}

struct CParts
{
    int year, month, day, hour, minute, second;
    bool operator==(const CParts&) const = default;
};

// GoogleTest uses this operator to print both readings when a comparison of CParts fails; without
// it the message would show raw bytes.
std::ostream& operator<<(std::ostream& os, const CParts& p)
{
    return os << p.year << "-" << p.month << "-" << p.day << " " << p.hour << ":" << p.minute << ":"
              << p.second;
}

// Passes the same zone and mode to both getters, so that date and time belong to one local
// reading. GetTime writes nothing for an uninitialised value, so the zeros then come from the
// initialisation here. The milliseconds are dropped.
CParts Local(const CDateTime& value, const CTimeZone& zone, int mode)
{
    CParts p{};
    double ms = 0;
    value.GetDate(p.year, p.month, p.day, zone, mode);
    value.GetTime(p.hour, p.minute, p.second, ms, zone, mode);
    return p;
}

TEST(DateTime, DayCountsOfKnownDates)
{
    // The two ways to build from local parts differ: FromLocalDateTime adds half a millisecond and
    // FromLocalDate does not. The counts fit together as well: 719529 for 1970 plus 10957 days
    // gives 730486 for 2000.
    EXPECT_EQ(Utc(2000, 1, 1, 0).GetValue(), 730486.0 + HalfMs);
    EXPECT_EQ(CDateTime::FromLocalDate(2000, 1, 1, 0, Utc(), Automatic).GetValue(), 730486.0);
    EXPECT_EQ(CDateTime::FromLocalDate(0, 1, 1, 0, Utc(), Automatic).GetValue(), 1.0);
    EXPECT_EQ(CDateTime::FromLocalDate(1899, 12, 30, 0, Utc(), Automatic).GetValue(), 693960.0);
    EXPECT_EQ(CDateTime::FromLocalDate(1970, 1, 1, 0.25, Utc(), Automatic).GetValue(), 719529.25);
}

TEST(DateTime, UninitialisedIsWithinHalfAMillisecondOfZero)
{
    EXPECT_TRUE(CDateTime().IsUninitialised());
    // 4e-9 of a day is about 0.35 ms, inside the limit on either side of 0. The limit itself
    // already counts as a time.
    EXPECT_TRUE(CDateTime(4e-9).IsUninitialised());
    EXPECT_TRUE(CDateTime(-4e-9).IsUninitialised());
    EXPECT_FALSE(CDateTime(HalfMs).IsUninitialised());
    EXPECT_EQ(CDateTime(std::numeric_limits<double>::quiet_NaN()).GetValue(), 0.0);
    // The plain operator stores the sum without the constructor's change of NaN to 0, so
    // IsUninitialised has to recognise a NaN as well.
    EXPECT_TRUE((CDateTime(1) + CDateTimeSpan::Invalid()).IsUninitialised());
}

TEST(DateTime, FromSystemTimeReadsAbsoluteDatesAndYearlyRules)
{
    // The third member is the weekday, left at 0 although this date was a Tuesday, and the year
    // argument of 1999 differs from wYear. The expected value shows that neither affects an
    // absolute date.
    SYSTEMTIME absolute{2019, 10, 0, 15, 12, 30, 0, 0};
    EXPECT_EQ(CDateTime::FromSystemTime(absolute, 1999).GetValue(),
              Day(2019, 10, 15) + pvc::GetTimeOfDay(12, 30, 0, 0));
    // Last Sunday of March 2024 is the 31st; the second Sunday of March 2024 the 10th.
    EXPECT_EQ(CDateTime::FromSystemTime(DstRule(3, 5, 0, 1), 2024).GetValue(), Day(2024, 3, 31) + Hour);
    EXPECT_EQ(CDateTime::FromSystemTime(DstRule(3, 2, 0, 2), 2024).GetValue(), Day(2024, 3, 10) + 2 * Hour);
    // February 2026 has four Sundays: occurrence 5 is the fourth, the 22nd.
    EXPECT_EQ(CDateTime::FromSystemTime(DstRule(2, 5, 0, 0), 2026).GetValue(), Day(2026, 2, 22));
    // The Sundays are the 1st, 8th, 15th and 22nd, so the fourth and the last are the same day.
    EXPECT_EQ(CDateTime::FromSystemTime(DstRule(2, 4, 0, 0), 2026).GetValue(), Day(2026, 2, 22));
}

TEST(DateTime, FileTimesCountFrom1601AndDropSubMillisecondTicks)
{
    EXPECT_EQ(CDateTime(FILETIME{0, 0}).GetValue(), Day(1601, 1, 1));
    // 1970-01-01 00:00:00.0015 UTC: the sub-millisecond ticks are dropped.
    const std::uint64_t ticks = 116444736000000000ull + 15000;
    // File times count 100 ns ticks, so the 15000 extra ticks are 1.5 ms, of which 1 ms is kept.
    // The 64-bit count is passed as its low half first, then its high half.
    const CDateTime epoch(FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)});
    EXPECT_EQ(epoch.GetValue(), 719529 + pvc::GetTimeOfDay(0, 0, 0, 1));
    // The top bit of the high word makes the count 2^63 ticks, beyond what Windows can turn into a
    // calendar date.
    EXPECT_TRUE(CDateTime(FILETIME{0, 0x80000000u}).IsUninitialised());
}

TEST(DateTime, NowIsTheSystemClock)
{
    const double expected = 719529 + QDateTime::currentMSecsSinceEpoch() / 86400000.0;
    // The clock is read twice, once for each side, so 5 seconds are allowed for a slow run between
    // the readings.
    EXPECT_NEAR(CDateTime::Now().GetValue(), expected, 5.0 / 86400);
}

TEST(DateTime, FromLocalDateTimeValidatesEveryPartButTheYear)
{
    struct CCase
    {
        int year, month, day, hour, minute, second;
        double ms;
        bool valid;
    };
    // Refused parts give 0, so validity can be read from IsUninitialised. That works for the year
    // 0 row too, since 1 June of that year is day 153, far from 0. The NaN row matters because
    // every ordered comparison with NaN is false: a check written as "below 0 or at least 1000"
    // would let it through.
    const CCase cases[] = {
        {2019, 4, 30, 23, 59, 59, 999, true},
        {2019, 4, 31, 0, 0, 0, 0, false},
        {2019, 2, 29, 0, 0, 0, 0, false},
        {2020, 2, 29, 0, 0, 0, 0, true},
        {2019, 0, 1, 0, 0, 0, 0, false},
        {2019, 13, 1, 0, 0, 0, 0, false},
        {2019, 1, 0, 0, 0, 0, 0, false},
        {2019, 1, 1, 24, 0, 0, 0, false},
        {2019, 1, 1, -1, 0, 0, 0, false},
        {2019, 1, 1, 0, 60, 0, 0, false},
        {2019, 1, 1, 0, 0, 60, 0, false},
        {2019, 1, 1, 0, 0, 0, 1000, false},
        {2019, 1, 1, 0, 0, 0, -1, false},
        {0, 6, 1, 0, 0, 0, 0, true},
        {2019, 1, 1, 0, 0, 0, std::numeric_limits<double>::quiet_NaN(), false},
    };
    for (const CCase& c : cases)
    {
        const CDateTime value = CDateTime::FromLocalDateTime(c.year, c.month, c.day, c.hour, c.minute,
                                                             c.second, c.ms, Utc(), Automatic);
        EXPECT_EQ(!value.IsUninitialised(), c.valid)
            << c.year << "-" << c.month << "-" << c.day << " " << c.hour << ":" << c.minute << ":" << c.second
            << "." << c.ms;
    }
}

TEST(DateTime, SplittingRoundsToTheNearestMillisecond)
{
    // One tick short of a whole second still reads as that second.
    const CDateTime value(Day(2019, 10, 15) + pvc::GetTimeOfDay(10, 30, 59, 999.9));
    // To the nearest millisecond, 59 seconds and 999.9 ms are a full minute, so the carry has to
    // run through the seconds into the minutes and give 10:31:00. The milliseconds start at -1 so
    // that an output left unwritten would show.
    int hour = 0, minute = 0, second = 0;
    double ms = -1;
    value.GetTime(hour, minute, second, ms, Utc(), Automatic);
    EXPECT_EQ(hour, 10);
    EXPECT_EQ(minute, 31);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(ms, 0.0);
    EXPECT_EQ(Local(Utc(2019, 12, 31, 23, 59, 59), Utc(), Automatic), (CParts{2019, 12, 31, 23, 59, 59}));
}

TEST(DateTime, GettersOfAnUninitialisedValueGiveZerosOrLeaveTheOutputs)
{
    const CDateTime none;
    // GetDate writes zeros while GetTime writes nothing, and the starting values tell the two
    // apart: the ones have to become 0, and the four sevens have to keep their sum of 28. A caller
    // of GetTime must therefore initialise its variables when the time may be uninitialised.
    int year = 1, month = 1, day = 1;
    none.GetDate(year, month, day, Utc(), Automatic);
    EXPECT_EQ(year + month + day, 0);
    int hour = 7, minute = 7, second = 7;
    double ms = 7;
    none.GetTime(hour, minute, second, ms, Utc(), Automatic);
    EXPECT_EQ(hour + minute + second + ms, 28); // untouched
    EXPECT_EQ(none.GetYear(Utc(), Automatic), 0);
    EXPECT_EQ(none.GetDayOfYear(Utc(), Automatic), 0);
    EXPECT_EQ(none.GetDaysInMonth(Utc(), Automatic), 31);
    EXPECT_EQ(none.GetDaysInYear(Utc()), 0);
    EXPECT_EQ(none.ToOleDate(Utc(), Automatic), 0.0);
    EXPECT_EQ(none.GetFractionOfUnit(CDateTime::Month, Utc(), Automatic), 0.0);
}

TEST(DateTime, CalendarGettersReadTheZonesLocalDate)
{
    // 2024-02-29 23:30 UTC is 1 March 10:30 in Sydney (daylight time).
    const CDateTime value = Utc(2024, 2, 29, 23, 30);
    EXPECT_EQ(Local(value, Sydney(), Automatic), (CParts{2024, 3, 1, 10, 30, 0}));
    // January and February have 31 and 29 days in 2024, so 1 March is day 61. In UTC the same
    // instant still lies in February, which is why the month lengths below differ between the
    // zones.
    EXPECT_EQ(value.GetDayOfYear(Sydney(), Automatic), 61);
    EXPECT_EQ(value.GetDaysInMonth(Sydney(), Automatic), 31);
    EXPECT_EQ(value.GetDaysInMonth(Utc(), Automatic), 29);
    EXPECT_EQ(value.GetDaysInYear(Sydney()), 366);
    // Ten hours on from 14:30 UTC is 00:30 on 1 January, so even standard time has reached the
    // leap year. The next check starts an hour earlier and gets only to 23:30 on 31 December.
    EXPECT_EQ(Utc(2023, 12, 31, 14, 30).GetDaysInYear(Sydney()), 366); // already 2024 locally
    // The year is taken in standard time: 00:30 AEDT on 1 January is still 2023 in AEST.
    EXPECT_EQ(Utc(2023, 12, 31, 13, 30).GetDaysInYear(Sydney()), 365);
    EXPECT_EQ(value.GetMonth(Sydney(), Automatic), 3);
    // Standard mode leaves out the daylight hour although it is in force: 23:30 plus 10 hours is
    // 09:30.
    EXPECT_EQ(value.GetHour(Sydney(), Standard), 9);
    EXPECT_EQ(value.GetMinute(Sydney(), Automatic), 30);
}

TEST(DateTime, OleDatesCountFrom1899AndRunLinearlyBeforeIt)
{
    EXPECT_EQ(CDateTime::FromOleDate(0, Utc(), Automatic).GetValue(), 693960.0);
    // Day 43753 of the OLE count is 15 October 2019, day 737713 in this program's count.
    EXPECT_EQ(CDateTime::FromOleDate(43753.5, Utc(), Automatic).GetValue(), 693960 + 43753.5);
    // -1.25 is 6:00 on 1899-12-29: linearly -0.75.
    const CDateTime beforeEpoch = CDateTime::FromOleDate(-1.25, Utc(), Automatic);
    // In an OLE date before the epoch the sign belongs to the whole days and the fraction still
    // runs forward: -1.25 is day -1 plus a quarter, -0.75 on a straight count. Converting back has
    // to undo exactly this, or the next check would give -0.75.
    EXPECT_EQ(beforeEpoch.GetValue(), 693960 - 0.75);
    EXPECT_EQ(beforeEpoch.ToOleDate(Utc(), Automatic), -1.25);
    EXPECT_EQ(CDateTime(693960 + 43753.5).ToOleDate(Utc(), Automatic), 43753.5);
    // Local time of the zone: 12:00 UTC in summer is 13:00 in London.
    EXPECT_NEAR(Utc(2019, 7, 1, 12).ToOleDate(London(), Automatic), Day(2019, 7, 1) - 693960 + 13 * Hour,
                OneMs);
}

TEST(DateTime, TestedArithmeticPropagatesUninitialisedAndInvalid)
{
    const CDateTime value(730486.5);
    const CDateTimeSpan hour(0, 1, 0, 0, 0);
    EXPECT_EQ(value.AddSpan(hour).GetValue(), 730486.5 + Hour);
    EXPECT_EQ(value.SubtractSpan(hour).GetValue(), 730486.5 - Hour);
    EXPECT_TRUE(CDateTime().AddSpan(hour).IsUninitialised());
    EXPECT_TRUE(value.AddSpan(CDateTimeSpan::Invalid()).IsUninitialised());
    EXPECT_TRUE(value.SubtractSpan(CDateTimeSpan::Invalid()).IsUninitialised());
    // The first step leads to minus infinity, which is not NaN and so is kept. Adding plus
    // infinity to it gives NaN, and that result has to become 0.
    EXPECT_TRUE(value.AddSpan(CDateTimeSpan::FromDays(-std::numeric_limits<double>::infinity()))
                    .AddSpan(CDateTimeSpan::FromDays(std::numeric_limits<double>::infinity()))
                    .IsUninitialised());

    CDateTime inPlace = value;
    inPlace += hour;
    EXPECT_EQ(inPlace.GetValue(), 730486.5 + Hour);
    inPlace -= CDateTimeSpan::Invalid();
    EXPECT_TRUE(inPlace.IsUninitialised());
    // Once reset, the value stays reset. Plain addition would turn 0 into one hour, which would
    // pass for a real time on day 0.
    inPlace += hour;
    EXPECT_TRUE(inPlace.IsUninitialised());

    EXPECT_EQ(CDateTime::Difference(value, CDateTime(730485.5)).GetValue(), 1.0);
    EXPECT_FALSE(CDateTime::Difference(value, CDateTime()).IsValid());
    EXPECT_FALSE(CDateTime::Difference(CDateTime(), value).IsValid());
}

TEST(DateTime, CountStepsIsSignedAndSaturatesAtIntRange)
{
    const CDateTimeSpan second(0, 0, 0, 1, 0);
    const CDateTime a(730486.5);
    // An uninitialised time ranks below any real one here: the result is 0 when both are
    // uninitialised, -1 when only the first is and 1 when only the second is.
    EXPECT_EQ(CDateTime::CountSteps(CDateTime(), CDateTime(), second), 0);
    EXPECT_EQ(CDateTime::CountSteps(CDateTime(), a, second), -1);
    EXPECT_EQ(CDateTime::CountSteps(a, CDateTime(), second), 1);
    // Ninety seconds are 1.5 steps of a minute. Truncation toward zero gives 1, and -1 in the
    // other direction, where rounding down would give -2.
    EXPECT_EQ(CDateTime::CountSteps(a + CDateTimeSpan(0, 0, 0, 90, 0), a, CDateTimeSpan(0, 0, 1, 0, 0)), 1);
    EXPECT_EQ(CDateTime::CountSteps(a, a + CDateTimeSpan(0, 0, 0, 90, 0), CDateTimeSpan(0, 0, 1, 0, 0)), -1);
    // The distance is about 6.3e13 milliseconds, far beyond an int. The lower limit is -2147483647
    // and not the smallest int, so a clamped count can be negated without overflow.
    EXPECT_EQ(CDateTime::CountSteps(a, CDateTime(1), CDateTimeSpan(0, 0, 0, 0, 1)), 2147483647);
    EXPECT_EQ(CDateTime::CountSteps(CDateTime(1), a, CDateTimeSpan(0, 0, 0, 0, 1)), -2147483647);
    EXPECT_EQ(CDateTime::CountSteps(a, a, CDateTimeSpan()), 0); // 0/0 is NaN, counted as 0
}

TEST(DateTime, TextFormIsDayMonthYearWithMilliseconds)
{
    EXPECT_EQ(CDateTime().ToText(), u"Uninitialised"_s);
    EXPECT_EQ(CDateTime(730486.5).ToText(), u"01/01/2000 12:00:00.000"_s);
    // Every part is padded to a fixed width: hour 9 becomes 09 and 42 ms become 042.
    EXPECT_EQ(CDateTime(Day(2019, 10, 15) + pvc::GetTimeOfDay(9, 5, 7, 42)).ToText(),
              u"15/10/2019 09:05:07.042"_s);
    // Day number 0 prints its date as zeros.
    EXPECT_EQ(CDateTime(0.5).ToText(), u"00/00/0000 12:00:00.000"_s);
}

TEST(DateTime, DaylightTimeInANorthernZone)
{
    const CTimeZone zone = London();
    // 2024: daylight time from 31 March 01:00 UTC to 27 October 01:00 UTC.
    const CDateTime start = CDateTime::GetZoneTransition(1, zone, 2024);
    // The rule for the end is 02:00 in daylight time, which is 01:00 UTC. Getting there takes the
    // subtraction of an hour, which may round, so the end is compared within 1e-9 of a day (about
    // 0.09 ms), while the start needs no offset and is compared exactly.
    const CDateTime end = CDateTime::GetZoneTransition(0, zone, 2024);
    EXPECT_EQ(start.GetValue(), Day(2024, 3, 31) + Hour);
    EXPECT_NEAR(end.GetValue(), Day(2024, 10, 27) + Hour, 1e-9);
    // Each change takes effect at its instant.
    EXPECT_FALSE(start.SubtractSpan(CDateTimeSpan(0, 0, 0, 0, 1)).IsDaylightTime(zone));
    EXPECT_TRUE(start.IsDaylightTime(zone));
    EXPECT_TRUE(end.SubtractSpan(CDateTimeSpan(0, 0, 0, 0, 1)).IsDaylightTime(zone));
    EXPECT_FALSE(end.IsDaylightTime(zone));
    EXPECT_FALSE(Utc(2024, 1, 15, 12).IsDaylightTime(zone));
    EXPECT_FALSE(CDateTime().IsDaylightTime(zone));

    const CDateTime summer = Utc(2024, 7, 1, 12);
    EXPECT_EQ(summer.GetHour(zone, Automatic), 13);
    EXPECT_EQ(summer.GetHour(zone, Standard), 12);
    EXPECT_EQ(summer.GetHour(zone, Daylight), 13);
    // The fixed daylight mode adds its hour in January too, when the zone itself is in standard
    // time.
    EXPECT_EQ(Utc(2024, 1, 1, 12).GetHour(zone, Daylight), 13);
}

TEST(DateTime, DaylightTimeInASouthernZone)
{
    const CTimeZone zone = Sydney();
    EXPECT_TRUE(Utc(2024, 1, 15, 0).IsDaylightTime(zone));
    EXPECT_FALSE(Utc(2024, 7, 15, 0).IsDaylightTime(zone));
    // This instant is already 07:00 on 1 January 2025 in the zone, and still in daylight time. The
    // period has to be read as spanning the turn of the year, since the end in April comes before
    // the start in October within one calendar year.
    EXPECT_TRUE(Utc(2024, 12, 31, 20).IsDaylightTime(zone));
    // Daylight time ends 7 April 2024 03:00 AEDT = 6 April 16:00 UTC and starts 6 October 02:00 AEST =
    // 5 October 16:00 UTC.
    EXPECT_TRUE(Utc(2024, 4, 6, 15, 59).IsDaylightTime(zone));
    EXPECT_FALSE(Utc(2024, 4, 6, 16, 1).IsDaylightTime(zone));
    EXPECT_FALSE(Utc(2024, 10, 5, 15, 59).IsDaylightTime(zone));
    EXPECT_TRUE(Utc(2024, 10, 5, 16, 1).IsDaylightTime(zone));
    // Each change takes effect at its instant here too.
    const CDateTimeSpan ms(0, 0, 0, 0, 1);
    const CDateTime end = CDateTime::GetZoneTransition(0, zone, 2024);
    const CDateTime start = CDateTime::GetZoneTransition(1, zone, 2024);
    EXPECT_NEAR(end.GetValue(), Day(2024, 4, 6) + 16 * Hour, 1e-9);
    EXPECT_NEAR(start.GetValue(), Day(2024, 10, 5) + 16 * Hour, 1e-9);
    EXPECT_TRUE(end.SubtractSpan(ms).IsDaylightTime(zone));
    EXPECT_FALSE(end.IsDaylightTime(zone));
    EXPECT_FALSE(start.SubtractSpan(ms).IsDaylightTime(zone));
    EXPECT_TRUE(start.IsDaylightTime(zone));
}

TEST(DateTime, LocalToUtcFixedAndResolved)
{
    const CTimeZone zone = London();
    const double summerNoon = Day(2024, 7, 1) + 0.5;
    // The fixed rule applies the mode's period without looking at the date.
    EXPECT_EQ(CDateTime::FromLocalFixed(summerNoon, zone, Daylight).GetValue(), summerNoon - Hour);
    EXPECT_EQ(CDateTime::FromLocalFixed(summerNoon, zone, Standard).GetValue(), summerNoon);
    // The fixed rule has only two readings, and automatic mode takes the standard one: noon stays
    // 12:00 UTC. The resolved rule below looks at the date and gives 11:00 UTC, so the two are not
    // interchangeable in summer.
    EXPECT_EQ(CDateTime::FromLocalFixed(summerNoon, zone, Automatic).GetValue(), summerNoon);
    EXPECT_EQ(CDateTime::FromLocalResolved(summerNoon, zone, Automatic).GetValue(), summerNoon - Hour);

    // 01:30 on 27 October 2024 occurs twice: read as daylight time, the earlier instant.
    const double repeated = Day(2024, 10, 27) + 1.5 * Hour;
    // The expected instant is 00:30 UTC, and the standard reading would be 01:30 UTC. The
    // tolerance is smaller than the gap between neighbouring doubles at this size, so in effect
    // equality is asked for.
    EXPECT_NEAR(CDateTime::FromLocalResolved(repeated, zone, Automatic).GetValue(), repeated - Hour, 1e-10);
    // 01:30 on 31 March 2024 never occurs: read with the standard bias.
    const double skipped = Day(2024, 3, 31) + 1.5 * Hour;
    // The result is 01:30 UTC, which the zone then shows as 02:30 daylight time. A skipped clock
    // time thus does not come back as it was entered.
    EXPECT_NEAR(CDateTime::FromLocalResolved(skipped, zone, Automatic).GetValue(), skipped, 1e-10);
    // Outside automatic mode the resolved rule is the fixed one.
    EXPECT_EQ(CDateTime::FromLocalResolved(repeated, zone, Standard).GetValue(), repeated);
    // A NaN must not get through as a time; it ends as the uninitialised value.
    EXPECT_TRUE(CDateTime::FromLocalResolved(std::nan(""), zone, Automatic).IsUninitialised());
}

TEST(DateTime, ZoneWithEqualBiasesOrNoRuleReadsStandardTime)
{
    TIME_ZONE_INFORMATION info{};
    // The zone is an hour ahead all year. Its daylight bias of 0 adds nothing, so noon UTC reads
    // 13:00 even when daylight time is demanded.
    info.Bias = -60;
    info.DaylightBias = 0; // daylight dates but no daylight offset
    info.DaylightDate = DstRule(3, 5, 0, 1);
    info.StandardDate = DstRule(10, 5, 0, 2);
    const CTimeZone equal(&info);
    EXPECT_EQ(Utc(2024, 7, 1, 12).GetHour(equal, Daylight), 13);
    info.DaylightBias = -60;
    // Month 0 is how Windows marks a zone without daylight saving. The daylight bias of -60 set
    // just before must then be ignored: the hour is 13 and not 14, and the period is 0 although
    // the mode asks for daylight time.
    info.StandardDate.wMonth = 0;
    const CTimeZone noRule(&info);
    EXPECT_EQ(Utc(2024, 7, 1, 12).GetHour(noRule, Daylight), 13);
    EXPECT_EQ(Utc(2024, 7, 1, 12).GetZonePeriod(noRule, Daylight), 0);
}

TEST(DateTime, ZonePeriodAndItsTexts)
{
    const CTimeZone zone = London();
    const CDateTime summer = Utc(2024, 7, 1, 12);
    const CDateTime winter = Utc(2024, 1, 1, 12);
    EXPECT_EQ(summer.GetZonePeriod(zone, Automatic), 1);
    EXPECT_EQ(winter.GetZonePeriod(zone, Automatic), 0);
    // A fixed mode decides the period by itself whatever the season: 1 in January here, and 0 in
    // July on the next line.
    EXPECT_EQ(winter.GetZonePeriod(zone, Daylight), 1);
    EXPECT_EQ(summer.GetZonePeriod(zone, Standard), 0);
    EXPECT_EQ(CDateTime().GetZonePeriod(zone, Automatic), 0);
    // The mode cannot create a daylight period in a zone that has none.
    EXPECT_EQ(summer.GetZonePeriod(Utc(), Daylight), 0);
    EXPECT_EQ(summer.GetZoneDisplayName(zone, Automatic), u"BST (UTC + 01:00)"_s);
    EXPECT_EQ(winter.GetZoneDisplayName(zone, Automatic), u"GMT (UTC)"_s);
    // The offset text carries the sign of the bias, UTC minus local time, so a zone one hour ahead
    // gives -0100, while the display name shows the same offset as + 01:00.
    EXPECT_EQ(summer.GetZoneOffsetText(zone, Automatic), u"-0100"_s);
}

TEST(DateTime, NextZoneTransition)
{
    const CTimeZone zone = London();
    EXPECT_EQ(Utc(2024, 2, 1, 0).GetNextZoneTransition(1, zone).GetValue(), Day(2024, 3, 31) + Hour);
    // The start for 2024 has already passed in May, so the search has to go on to the following
    // year, whose last Sunday of March is the 30th.
    EXPECT_EQ(Utc(2024, 5, 1, 0).GetNextZoneTransition(1, zone).GetValue(), Day(2025, 3, 30) + Hour);
    // A time exactly on a transition gets the one after it, so repeated calls move forward instead
    // of returning the same instant.
    EXPECT_EQ(CDateTime(Day(2024, 3, 31) + Hour).GetNextZoneTransition(1, zone).GetValue(),
              Day(2025, 3, 30) + Hour);
    EXPECT_NEAR(Utc(2024, 5, 1, 0).GetNextZoneTransition(0, zone).GetValue(), Day(2024, 10, 27) + Hour, 1e-9);
    EXPECT_TRUE(CDateTime().GetNextZoneTransition(0, zone).IsUninitialised());
    // Only periods 0 and 1 exist; another number gives no transition.
    EXPECT_TRUE(Utc(2024, 5, 1, 0).GetNextZoneTransition(2, zone).IsUninitialised());
}

TEST(DateTime, LocalDaysAcrossDaylightSavingKeepTheClockTime)
{
    const CTimeZone zone = London();
    // Noon before the spring change, one local day on: noon again, 23 hours later.
    const CDateTime saturday = CDateTime::FromLocalDate(2024, 3, 30, 0.5, zone, Standard);
    const CDateTime sunday = saturday.AddLocalDay(zone);
    EXPECT_EQ(Local(sunday, zone, Automatic), (CParts{2024, 3, 31, 12, 0, 0}));
    // Noon on the 30th is 12:00 UTC and noon on the 31st is 11:00 UTC, hence 23 hours. The
    // tolerance of one millisecond leaves room for the half millisecond that the step adds.
    EXPECT_NEAR((sunday - saturday).GetValue(), 23 * Hour, OneMs);
    EXPECT_EQ(Local(sunday.SubtractLocalDay(zone), zone, Automatic), (CParts{2024, 3, 30, 12, 0, 0}));
    // The half millisecond of each step stays in the value.
    EXPECT_NEAR(sunday.GetValue() - (Day(2024, 3, 31) + 11 * Hour), HalfMs, 2e-10);
    EXPECT_TRUE(CDateTime().AddLocalDay(zone).IsUninitialised());
}

TEST(DateTime, LocalMonthsAndYears)
{
    const CTimeZone zone = Sydney();
    // Builds 18:00 standard time. Automatic mode reads this as 19:00 on dates in the southern
    // summer, which is why most expected readings below say 19 and the one in July says 18.
    auto at = [&](int y, int m, int d) { return CDateTime::FromLocalDate(y, m, d, 0.75, zone, Standard); };
    // A day that the next month lacks is pulled back to that month's last day: the 31st becomes 28
    // or, in a leap year, 29 February.
    EXPECT_EQ(Local(at(2023, 1, 31).AddLocalMonth(zone), zone, Automatic), (CParts{2023, 2, 28, 19, 0, 0}));
    EXPECT_EQ(Local(at(2024, 1, 31).AddLocalMonth(zone), zone, Automatic), (CParts{2024, 2, 29, 19, 0, 0}));
    EXPECT_EQ(Local(at(2024, 12, 15).AddLocalMonth(zone), zone, Automatic), (CParts{2025, 1, 15, 19, 0, 0}));
    // Years treat a missing day differently from months: 29 February runs over into 1 March and is
    // not pulled back to the 28th, both forward and backward.
    EXPECT_EQ(Local(at(2024, 2, 29).AddLocalYear(zone), zone, Automatic), (CParts{2025, 3, 1, 19, 0, 0}));
    EXPECT_EQ(Local(at(2024, 2, 29).SubtractLocalYear(zone), zone, Automatic),
              (CParts{2023, 3, 1, 19, 0, 0}));
    EXPECT_EQ(Local(at(2024, 7, 1).AddLocalYear(zone), zone, Automatic), (CParts{2025, 7, 1, 18, 0, 0}));
}

TEST(DateTime, TruncateCutsToTheStartOfTheLocalUnit)
{
    const CTimeZone zone = London();
    // The extra 250 ms make sure that even the cut to the second has something to remove. In the
    // zone this time reads 15:47:33, an hour later than the UTC parts written here.
    const CDateTime value = Utc(2024, 7, 17, 14, 47, 33).AddSpan(CDateTimeSpan(0, 0, 0, 0, 250));
    struct CCase
    {
        int unit;
        CParts local;
    };
    const CCase cases[] = {
        {CDateTime::Year, {2024, 1, 1, 0, 0, 0}},      {CDateTime::Month, {2024, 7, 1, 0, 0, 0}},
        {CDateTime::Day, {2024, 7, 17, 0, 0, 0}},      {CDateTime::Hour, {2024, 7, 17, 15, 0, 0}},
        {CDateTime::Minute, {2024, 7, 17, 15, 47, 0}}, {CDateTime::Second, {2024, 7, 17, 15, 47, 33}}};
    for (const CCase& c : cases)
        EXPECT_EQ(Local(value.Truncate(c.unit, zone, Automatic), zone, Automatic), c.local)
            << "unit " << c.unit;
    // The start of the year is in standard time, an hour off the summer offset.
    EXPECT_EQ(value.Truncate(CDateTime::Year, zone, Automatic).GetValue(), Day(2024, 1, 1));
    // The expected value cuts the fraction of the stored day count, with no zone involved. It is
    // compared bit for bit, so the order of its operations matters: grouping them differently
    // could change the last bit.
    EXPECT_EQ(value.Truncate(CDateTime::Millisecond, zone, Automatic).GetValue(),
              std::floor(value.GetValue()) +
                  std::floor((value.GetValue() - std::floor(value.GetValue())) * 86400000) / 86400000);
    // Units run from 0 to 6, and a number outside them leaves the time as it is, with its fraction
    // untouched.
    EXPECT_EQ(value.Truncate(7, zone, Automatic), value);
    EXPECT_EQ(value.Truncate(-1, zone, Automatic), value);
    EXPECT_TRUE(CDateTime().Truncate(CDateTime::Day, zone, Automatic).IsUninitialised());

    // Hours are cut in local time: in a zone half an hour off, 14:47 UTC is 20:17, cut to 20:00.
    const CTimeZone india = CTimeZone::FromUtcOffset(CDateTimeSpan(0, 5, 30, 0, 0));
    // The result is 14:30 UTC. Cutting the UTC hour instead would give 14:00 UTC, which this zone
    // shows as 19:30.
    EXPECT_EQ(Local(value.Truncate(CDateTime::Hour, india, Automatic), india, Automatic),
              (CParts{2024, 7, 17, 20, 0, 0}));
}

TEST(DateTime, TruncateAtDaylightSavingChangesKeepsTheFirstOccurrence)
{
    const CTimeZone zone = London();
    // 02:30 BST on the spring-change day is 01:30 UTC; its hour began at 02:00 BST, the change itself.
    const CDateTime spring = Utc(2024, 3, 31, 1, 30);
    EXPECT_NEAR(spring.Truncate(CDateTime::Hour, zone, Automatic).GetValue(), Day(2024, 3, 31) + Hour, 1e-9);
    // 01:30 GMT after the autumn change (the second 01:30) is 01:30 UTC; its hour began at 01:00 UTC.
    const CDateTime autumnFirst = Utc(2024, 10, 27, 0, 30);
    const CDateTime autumnSecond = Utc(2024, 10, 27, 1, 30);
    // Both instants read 01:30 on the local clock, the first in daylight time and the second in
    // standard time. Truncation goes through that clock reading, which cannot tell them apart, so
    // the second one ends up at 00:00 UTC, an hour and a half before itself.
    EXPECT_EQ(autumnFirst.GetHour(zone, Automatic), autumnSecond.GetHour(zone, Automatic));
    EXPECT_NEAR(autumnFirst.Truncate(CDateTime::Hour, zone, Automatic).GetValue(), Day(2024, 10, 27), 1e-9);
    // The repeated clock time reads as its first occurrence, so the second 01:30 truncates to the first
    // 01:00.
    EXPECT_NEAR(autumnSecond.Truncate(CDateTime::Hour, zone, Automatic).GetValue(), Day(2024, 10, 27), 1e-9);
    // 02:30 GMT: its hour began at 02:00 GMT, not at 02:00 BST an hour earlier.
    const CDateTime afterRepeat = Utc(2024, 10, 27, 2, 30);
    EXPECT_NEAR(afterRepeat.Truncate(CDateTime::Hour, zone, Automatic).GetValue(),
                Day(2024, 10, 27) + 2 * Hour, 1e-9);
    // Half an hour has passed since 02:00 GMT. The tolerance of 1e-8 is just wide enough for the
    // 5.8e-9 of a day that the Utc helper adds.
    EXPECT_NEAR(afterRepeat.GetTimeSinceStartOf(CDateTime::Hour, zone, Automatic).GetValue(), Hour / 2, 1e-8);
}

TEST(DateTime, TimeSinceStartOfIsMeasuredFromTheLocalUnit)
{
    const CTimeZone zone = London();
    const CDateTime value = Utc(2024, 7, 17, 14, 47, 33);
    // The day is measured from local midnight, so 15 hours are expected and not the 14 of UTC. The
    // 0.5 is the half millisecond contained in the value.
    EXPECT_NEAR(value.GetTimeSinceStartOf(CDateTime::Day, zone, Automatic).GetValue(),
                pvc::GetTimeOfDay(15, 47, 33, 0.5), 1e-9);
    EXPECT_NEAR(value.GetTimeSinceStartOf(CDateTime::Minute, zone, Automatic).GetValue(),
                pvc::GetTimeOfDay(0, 0, 33, 0.5), 1e-9);
    // An uninitialised time gives a span of 0, which is valid, unlike the invalid span of the last
    // check. An unknown unit gives 0 as well, because truncating by it returns the time itself.
    EXPECT_EQ(CDateTime().GetTimeSinceStartOf(CDateTime::Day, zone, Automatic).GetValue(), 0.0);
    EXPECT_EQ(value.GetTimeSinceStartOf(9, zone, Automatic).GetValue(), 0.0);
    // A start that falls on day 0 is uninitialised: the span is invalid.
    EXPECT_FALSE(CDateTime(0.5).GetTimeSinceStartOf(CDateTime::Day, Utc(), Automatic).IsValid());
}

TEST(DateTime, FractionOfUnitIsThePartOfTheLocalUnitElapsed)
{
    const CDateTime value = CDateTime::FromLocalDate(2024, 2, 15, 0.5, Utc(), Automatic);
    // Noon on the 15th means 14.5 days gone out of 29. For the year, the 31 days of January are
    // added, which makes 45.5 out of 366.
    EXPECT_NEAR(value.GetFractionOfUnit(CDateTime::Month, Utc(), Automatic), 14.5 / 29, 1e-9);
    EXPECT_NEAR(value.GetFractionOfUnit(CDateTime::Year, Utc(), Automatic), 45.5 / 366, 1e-9);
    EXPECT_NEAR(value.GetFractionOfUnit(CDateTime::Day, Utc(), Automatic), 0.5, 1e-8);
    // The smaller the unit, the more a fixed error counts: half a millisecond is 5.8e-9 of a day
    // but 1.4e-7 of an hour, so the tolerance is wider here.
    EXPECT_NEAR(value.GetFractionOfUnit(CDateTime::Hour, London(), Automatic), 0, 1e-6);
    EXPECT_EQ(value.GetFractionOfUnit(42, Utc(), Automatic), 0.0);
}

TEST(DateTime, DaysBetweenAndSameLocalDayFollowTheZonesDates)
{
    const CTimeZone zone = Sydney();
    const CDateTime a = Utc(2024, 7, 1, 13, 0); // 23:00 local
    const CDateTime b = Utc(2024, 7, 1, 15, 0); // 01:00 local, next day
    // Days are counted by local dates and not by elapsed time: the two instants are only 2 hours
    // apart, but local midnight lies between them. The count runs from this time to the other, so
    // it is positive when the other is later.
    EXPECT_EQ(a.GetDaysBetween(b, zone), 1);
    EXPECT_EQ(b.GetDaysBetween(a, zone), -1);
    EXPECT_EQ(a.GetDaysBetween(b, Utc()), 0);
    EXPECT_EQ(a.GetDaysBetween(CDateTime(), zone), 0);
    EXPECT_FALSE(a.IsSameLocalDay(b, zone));
    EXPECT_TRUE(a.IsSameLocalDay(b, Utc()));
    EXPECT_FALSE(a.IsSameLocalDay(CDateTime(), Utc()));
    // Two instants 2 days apart are never the same day, whatever the zone: not even far beyond the
    // calendar, where every instant reads as the same last day.
    EXPECT_FALSE(a.IsSameLocalDay(a.AddSpan(CDateTimeSpan(2)), Utc()));
    // At this size neighbouring doubles are about 1.2e-4 of a day apart, so adding 2 days still
    // makes a different value. Only the calendar reading is the same.
    const CDateTime far(1e12);
    EXPECT_EQ(far.GetDay(Utc(), Automatic), far.AddSpan(CDateTimeSpan(2)).GetDay(Utc(), Automatic));
    EXPECT_FALSE(far.IsSameLocalDay(far.AddSpan(CDateTimeSpan(2)), Utc()));
}

TEST(DateTime, StreamFormattersAreSetPerStream)
{
    const CDateTime value = Utc(2024, 7, 17, 23, 47, 33);
    std::wostringstream plain;
    // The default stream form leaves out the milliseconds that ToText shows.
    plain << value << L" | " << CDateTime();
    EXPECT_EQ(plain.str(), L"17/07/2024 23:47:33 | Uninitialised");

    std::wostringstream dated;
    // In July the zone is 10 hours ahead, so 23:47 UTC falls on the 18th there. The formatter is
    // passed as a temporary, so the stream has to keep it beyond this statement for later output.
    dated << CDateTime::CIosFormatter::Set(CDateTime::CFmtDate(Sydney())) << value;
    EXPECT_EQ(dated.str(), L"18/07/2024");
    // The date is read with daylight saving where it applies: 23:30 UTC is already the next day in BST.
    std::wostringstream summer;
    summer << CDateTime::CIosFormatter::Set(CDateTime::CFmtDate(London())) << Utc(2024, 7, 1, 23, 30);
    EXPECT_EQ(summer.str(), L"02/07/2024");

    // A copied format shares the formatter; each stream's slot is its own.
    auto copy = std::make_unique<std::wostringstream>();
    copy->copyfmt(dated);
    EXPECT_EQ(CDateTime::CIosFormatter::Get<CDateTime::CIosDefaultFormatter>(*copy),
              CDateTime::CIosFormatter::Get<CDateTime::CIosDefaultFormatter>(dated));
    *copy << value;
    EXPECT_EQ(copy->str(), L"18/07/2024");
    // The copy goes first, while the original stream still uses the shared formatter. The output
    // that follows would fail if destroying one stream released the formatter for both.
    copy.reset();
    dated << L" " << value;
    EXPECT_EQ(dated.str(), L"18/07/2024 18/07/2024");
}

TEST(DateTimeSpan, PartsRoundToTheNearestMillisecond)
{
    // With half a millisecond added, 999.7 ms become 1000.2, so the seconds go from 9 to 10 and 0
    // ms remain.
    const CDateTimeSpan span(2, 5, 7, 9, 999.7);
    double days = 0, ms = 0;
    int hours = 0, minutes = 0, seconds = 0;
    span.GetParts(days, hours, minutes, seconds, ms);
    EXPECT_EQ(days, 2);
    EXPECT_EQ(hours, 5);
    EXPECT_EQ(minutes, 7);
    EXPECT_EQ(seconds, 10);
    EXPECT_EQ(ms, 0);
    // Whole days are rounded down, so a quarter of a day below zero is day -1 plus 18 hours.
    CDateTimeSpan(-0.25).GetParts(days, hours, minutes, seconds, ms);
    EXPECT_EQ(days, -1);
    EXPECT_EQ(hours, 18);

    // Here the magnitude is split, unlike in GetParts, so the sign is lost and a caller has to
    // take it from the span itself.
    EXPECT_EQ(CDateTimeSpan(0, -5, -30, 0, 0).GetHours(), 5);
    EXPECT_EQ(CDateTimeSpan(0, -5, -30, 0, 0).GetMinutes(), 30);
    // 59.9996 seconds plus half a millisecond pass the full minute, and the carry reaches the
    // hours: 2:59 reads as 3.
    EXPECT_EQ(CDateTimeSpan(1, 2, 59, 59, 999.6).GetHours(), 3);
    EXPECT_EQ(CDateTimeSpan::Invalid().GetHours(), 0);
    EXPECT_EQ(CDateTimeSpan::Invalid().GetMinutes(), 0);
    EXPECT_EQ(CDateTime::FromDayAndTime(0, 0, 15, 0, 0).GetValue(), CDateTimeSpan(0, 0, 15, 0, 0).GetValue());
}

TEST(DateTimeSpan, InvalidIsTheAllOnesNaN)
{
    const double invalid = CDateTimeSpan::Invalid().GetValue();
    // A NaN is unequal to everything, itself included, so the pattern is compared as an integer.
    // Every bit but the sign is set.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(invalid), 0x7FFFFFFFFFFFFFFFull);
    // An invalid span passes as non-negative, so this test alone does not show that there is a
    // usable length.
    EXPECT_TRUE(CDateTimeSpan::Invalid().IsNonNegative());
    EXPECT_TRUE(CDateTimeSpan().IsNonNegative());
    EXPECT_FALSE(CDateTimeSpan(-1e-9).IsNonNegative());
}

TEST(DateTimeSpan, DivisionByZeroKeepsTheSpanAndTinyDivisorsGiveZero)
{
    using pmx::operator/;
    using pmx::operator*;
    const CDateTimeSpan hour(0, 1, 0, 0, 0);
    EXPECT_EQ((hour * 3).GetValue(), 3 * Hour);
    // The two divisions treat a vanishing divisor differently. Dividing by the number 0 returns
    // the span itself, while Divide returns 0 for a divisor span of 4e-9 days, about 0.35 ms.
    EXPECT_EQ((hour / 0).GetValue(), Hour);
    EXPECT_EQ((hour / 2).GetValue(), Hour / 2);
    EXPECT_EQ(CDateTimeSpan::Divide(hour, CDateTimeSpan(0, 0, 30, 0, 0)), 2.0);
    EXPECT_EQ(CDateTimeSpan::Divide(hour, CDateTimeSpan::FromDays(4e-9)), 0.0);

    const CDateTimeSpan day(1);
    const CDateTimeSpan none;
    EXPECT_EQ(day.DifferenceInUnits(none, CDateTimeSpan::Hours, 1), 24);
    EXPECT_EQ(day.DifferenceInUnits(none, CDateTimeSpan::Minutes, 7), 205); // 1440 / 7 truncated
    EXPECT_EQ(none.DifferenceInUnits(day, CDateTimeSpan::Seconds, 1), -86400);
    EXPECT_EQ(day.DifferenceInUnits(none, CDateTimeSpan::Milliseconds, 1), 86400000);
    EXPECT_EQ(day.DifferenceInUnits(none, CDateTimeSpan::Days, 0.5), 2);
    // The step is ignored together with the unknown unit; with steps of 7 days the count would be
    // 4.
    EXPECT_EQ(CDateTimeSpan(30).DifferenceInUnits(none, 99, 7), 30); // an unknown unit divides by 1
    EXPECT_EQ(CDateTimeSpan(1e6).DifferenceInUnits(none, CDateTimeSpan::Milliseconds, 1), 2147483647);
    // A valid span ranks above an invalid one whatever its length, and two invalid ones count as
    // equal, so NaN does not reach the division.
    EXPECT_EQ(day.DifferenceInUnits(CDateTimeSpan::Invalid(), CDateTimeSpan::Days, 1), 1);
    EXPECT_EQ(CDateTimeSpan::Invalid().DifferenceInUnits(day, CDateTimeSpan::Days, 1), -1);
    EXPECT_EQ(CDateTimeSpan::Invalid().DifferenceInUnits(CDateTimeSpan::Invalid(), CDateTimeSpan::Days, 1),
              0);
}

TEST(Numeric, TruncateToIntAndDivideToInt)
{
    // Converting a NaN or an oversized double to int directly is undefined in C++, so these inputs
    // need results of their own: 0 for NaN and the nearer limit for the rest, infinity included.
    EXPECT_EQ(pvc::TruncateToInt(std::nan("")), 0);
    EXPECT_EQ(pvc::TruncateToInt(1e300), 2147483647);
    EXPECT_EQ(pvc::TruncateToInt(-1e300), -2147483647);
    EXPECT_EQ(pvc::TruncateToInt(-2.7), -2);
    EXPECT_EQ(pvc::TruncateToInt(std::numeric_limits<double>::infinity()), 2147483647);

    const double nan = std::nan("");
    EXPECT_EQ(DivideToInt(nan, nan, 1), 0);
    // The difference of 2 holds four steps of 0.5.
    EXPECT_EQ(DivideToInt(3, 1, 0.5), 4);
    EXPECT_EQ(DivideToInt(1e300, 0, 1), 2147483647);
    EXPECT_EQ(DivideToInt(3, nan, 1), 1);
    EXPECT_EQ(DivideToInt(nan, 3, 1), -1);
    // No difference divided by no step is NaN, which counts as 0.
    EXPECT_EQ(DivideToInt(1, 1, 0), 0);
    EXPECT_EQ(DivideToInt(1.0000001, 1, 1e-6), 0); // differ by less than a step
}
using pvctest::CMemoryRecord;

TEST(DateTime, SettingsRecordHoldsSevenLocaleFreeParts)
{
    CMemoryRecord record;
    record << CDateTime(Day(2019, 10, 15) + pvc::GetTimeOfDay(10, 30, 15, 42));
    // Flush comes between writing and reading the stored text. It also ends the record, since the
    // next value starts a new text and is not appended to this one.
    record.Flush();
    EXPECT_EQ(record.Stored(), u"2019,10,15,10,30,15,42"_s);
    record << CDateTime();
    record.Flush();
    EXPECT_EQ(record.Stored(), u"0,0,0,0,0,0,0"_s);

    CDateTime value;
    CMemoryRecord valid(u"2019,10,15,10,30,15,42"_s);
    valid >> value;
    // Reading adds the half millisecond, so 42 returns as 42.5 and still prints as 042. A time
    // that has gone through a record is therefore not bit for bit the one that was written.
    EXPECT_EQ(value.GetValue(), Day(2019, 10, 15) + pvc::GetTimeOfDay(10, 30, 15, 42.5));
    EXPECT_EQ(value.ToText(), u"15/10/2019 10:30:15.042"_s);

    // Invalid records leave the value; seven zeros (or nothing at all) clear it.
    for (const QString& text :
         {u"2019,2,30,0,0,0,0"_s, u"4001,1,1,0,0,0,0"_s, u"0,1,1,0,0,0,0"_s, u"2019,10,15,10,30,15,1000"_s,
          u"2019,10,15,10,30,15,NAN"_s, u"0,0,0,0,0,0,1"_s})
    {
        // Each record breaks one rule: a 30 February, a year above 4000, the year 0, 1000
        // milliseconds, a NaN, and a lone millisecond of 1, which keeps the record from being the
        // seven zeros. A real time is set beforehand so that a partial write would show.
        CDateTime kept(730486.5);
        CMemoryRecord invalid(text);
        invalid >> kept;
        EXPECT_EQ(kept.GetValue(), 730486.5) << text.toStdString();
    }
    for (const QString& text : {u"0,0,0,0,0,0,0"_s, QString()})
    {
        // Starting from a real time separates clearing the value from merely leaving it alone.
        CDateTime cleared(730486.5);
        CMemoryRecord zeros(text);
        zeros >> cleared;
        EXPECT_TRUE(cleared.IsUninitialised()) << text.toStdString();
    }
}

TEST(DateTime, ArchiveHoldsTheRawDouble)
{
    QByteArray bytes;
    CDateTime first(730486.5);
    CDateTime second(-1.25);
    {
        arch::CArchive ar(bytes, arch::CArchive::store);
        // The archive holds nothing but the doubles, 8 bytes each with no tag, so the values have
        // to be read back in the order in which they were written. The negative one shows that no
        // range check is applied.
        first.Serialize(ar);
        second.Serialize(ar);
        ar.Close();
    }
    const double raw[2] = {730486.5, -1.25};
    ASSERT_EQ(bytes.size(), 16);
    EXPECT_EQ(std::memcmp(bytes.constData(), raw, 16), 0); // little-endian on this machine
    CDateTime a, b;
    arch::CArchive ar(bytes, arch::CArchive::load);
    a.Serialize(ar);
    b.Serialize(ar);
    // The raw bits are stored, so equality is exact here, unlike after a settings record.
    EXPECT_EQ(a, first);
    EXPECT_EQ(b, second);
}
} // namespace

// The ends of the supported years are the first and the last minute local to the zone, so that every time
// in range shows with a four-digit year there (Sydney is in daylight time over the turn of the year).
TEST(DateTime, SupportedYearsEndAtTheFirstAndLastLocalMinute)
{
    const struct
    {
        const char* name;
        CTimeZone zone;
    } zones[] = {{"UTC", CTimeZone::GetDefault()},
                 {"UTC+14", CTimeZone::FromUtcOffset(CDateTimeSpan::FromDays(14 * Hour))},
                 {"UTC-12", CTimeZone::FromUtcOffset(CDateTimeSpan::FromDays(-12 * Hour))},
                 {"Sydney", Sydney()}};
    for (const auto& z : zones)
    {
        SCOPED_TRACE(z.name);
        const pvc::CSupportedYears years(z.zone, Automatic);
        // Builds an instant from local parts without the half millisecond of FromLocalDateTime, so
        // that the rows below lie exactly where their offsets put them relative to the ends.
        const auto local = [&](int year, int month, int day, int hour, int minute)
        {
            return CDateTime::FromLocalResolved(
                pvc::GetDayNumber(year, month, day) + pvc::GetTimeOfDay(hour, minute, 0, 0), z.zone, Automatic);
        };
        int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
        double ms = 0;
        years.GetFirst().GetDate(year, month, day, z.zone, Automatic);
        years.GetFirst().GetTime(hour, minute, second, ms, z.zone, Automatic);
        // In UTC the first minute may belong to another year: at UTC+14 it is 10:00 on 31 December
        // of year 0. Only the local reading has to be 1 January of year 1.
        EXPECT_EQ(std::vector<int>({year, month, day, hour, minute}), std::vector<int>({1, 1, 1, 0, 0}));
        years.GetLast().GetDate(year, month, day, z.zone, Automatic);
        years.GetLast().GetTime(hour, minute, second, ms, z.zone, Automatic);
        EXPECT_EQ(std::vector<int>({year, month, day, hour, minute}),
                  std::vector<int>({9999, 12, 31, 23, 59}));

        // The rows test both sides of each end. A time 59.99 seconds into the last minute is still
        // in range although it is later than GetLast. A quarter of a millisecond before the year
        // 10000 is out, since it would read as that year when rounded to the millisecond. Two
        // milliseconds before the first minute is out as well, being more than the half
        // millisecond allowed there.
        const struct
        {
            CDateTime time;
            bool in;
            CDateTime clamped;
        } cases[] = {
            {local(1, 1, 1, 0, 0), true, local(1, 1, 1, 0, 0)},
            {local(9999, 12, 31, 23, 59), true, local(9999, 12, 31, 23, 59)},
            {local(2026, 6, 1, 12, 0), true, local(2026, 6, 1, 12, 0)},
            {local(10000, 1, 1, 0, 0), false, years.GetLast()},
            {local(9999, 12, 31, 23, 59) + CDateTimeSpan::FromDays(59.99 / 86400), true,
             local(9999, 12, 31, 23, 59) + CDateTimeSpan::FromDays(59.99 / 86400)},
            {local(10000, 1, 1, 0, 0) + CDateTimeSpan::FromDays(-HalfMs / 2), false, years.GetLast()},
            {local(1, 1, 1, 0, 0) + CDateTimeSpan::FromDays(-2 * OneMs), false, years.GetFirst()},
            {local(0, 12, 31, 18, 0), false, years.GetFirst()},
            {CDateTime(1e12), false, years.GetLast()},
            {CDateTime(-1e12), false, years.GetFirst()},
            {CDateTime(), false, CDateTime()},
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.time.GetValue());
            EXPECT_EQ(years.Contains(c.time), c.in);
            // A time in range has to come back unchanged, even one after GetLast, so Clamp cannot
            // simply take the smaller of the two. The uninitialised time is not in range and yet
            // is not moved to the first minute.
            EXPECT_EQ(years.Clamp(c.time), c.clamped);
        }
    }
}
