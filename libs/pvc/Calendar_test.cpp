/*
 * Checks the calendar arithmetic from three sides. A table of dates worked out independently pins
 * the absolute day numbers, weekdays and days of the year. A walk over consecutive days then shows
 * that the conversions invert each other and that no date is skipped or repeated, and a last test
 * repeats the round trip close to the end of the int range. The remaining tests cover leap years,
 * month lengths and the exact rounding of a time of day.
 */
#include "pvc/Calendar.h"

#include <gtest/gtest.h>

namespace
{
struct CDateRow
{
    int year, month, day;
    // Python counts 0001-01-01 as 1, whereas here the 366 days of leap year 0 come first, hence
    // the offset.
    int dayNumber; // Python: date.toordinal() + 366
    int weekday;   // Python: isoweekday() % 7 (0 Sunday)
    int dayOfYear;
};

// Computed once with Python's datetime, an independent proleptic Gregorian calendar.
constexpr CDateRow Rows[] = {
    {1, 1, 1, 367, 1, 1},         {1582, 10, 15, 578102, 5, 288},  {1600, 2, 29, 584448, 2, 60},
    {1700, 3, 1, 620973, 1, 60},  {1899, 12, 30, 693960, 6, 364},  {1900, 2, 28, 694020, 3, 59},
    {1900, 3, 1, 694021, 4, 60},  {1970, 1, 1, 719529, 4, 1},      {2000, 1, 1, 730486, 6, 1},
    {2000, 2, 29, 730545, 2, 60}, {2000, 12, 31, 730851, 0, 366},  {2024, 10, 27, 739552, 0, 301},
    {2100, 3, 1, 767070, 1, 60},  {9999, 12, 31, 3652425, 5, 365},
};

TEST(Calendar, DayNumbersWeekdaysAndDaysOfYearMatchAnIndependentCalendar)
{
    for (const CDateRow& row : Rows)
    {
        SCOPED_TRACE(testing::Message() << row.year << "-" << row.month << "-" << row.day);
        EXPECT_EQ(pvc::GetDayNumber(row.year, row.month, row.day), row.dayNumber);
        EXPECT_EQ(pvc::GetDayOfWeek(row.year, row.month, row.day), row.weekday);
        EXPECT_EQ(pvc::GetDayOfYear(row.year, row.month, row.day), row.dayOfYear);
        int year = 0, month = 0, day = 0;
        // The added 0.75 shows that a time of day does not move the date, since the day number is
        // floored.
        pvc::CalendarFromDayNumber(row.dayNumber + 0.75, year, month, day);
        EXPECT_EQ(year, row.year);
        EXPECT_EQ(month, row.month);
        EXPECT_EQ(day, row.day);
    }
    EXPECT_EQ(pvc::GetDayNumber(0, 1, 1), 1);
}

TEST(Calendar, EveryDayFromYearZeroOnRoundTripsAndFollowsTheDayBefore)
{
    // The walk starts from 0000-01-01, day 1, so its first checked day is 2.
    int prevYear = 0, prevMonth = 1, prevDay = 1;
    // Running to the start of 4001 covers ten full 400-year cycles of the leap rule. The ASSERT
    // macros end the walk at its first failure instead of reporting it for the days that follow.
    for (int n = 2; n <= pvc::GetDayNumber(4001, 1, 1); ++n)
    {
        int year = 0, month = 0, day = 0;
        pvc::CalendarFromDayNumber(n, year, month, day);
        ASSERT_EQ(pvc::GetDayNumber(year, month, day), n) << year << "-" << month << "-" << day;
        const bool nextDay = year == prevYear && month == prevMonth && day == prevDay + 1;
        const bool nextMonth = year == prevYear && month == prevMonth + 1 && day == 1 &&
                               prevDay == pvc::GetDaysInMonth(prevYear, prevMonth);
        const bool nextYear =
            year == prevYear + 1 && month == 1 && day == 1 && prevMonth == 12 && prevDay == 31;
        ASSERT_TRUE(nextDay || nextMonth || nextYear) << "day " << n;
        prevYear = year;
        prevMonth = month;
        prevDay = day;
    }
}

TEST(Calendar, LeapYearsAndMonthLengths)
{
    EXPECT_TRUE(pvc::IsLeapYear(2000));
    EXPECT_FALSE(pvc::IsLeapYear(1900));
    EXPECT_TRUE(pvc::IsLeapYear(2024));
    EXPECT_FALSE(pvc::IsLeapYear(2023));
    EXPECT_EQ(pvc::GetDaysInYear(2000), 366);
    EXPECT_EQ(pvc::GetDaysInYear(1900), 365);
    EXPECT_EQ(pvc::GetDaysInMonth(2000, 2), 29);
    EXPECT_EQ(pvc::GetDaysInMonth(1900, 2), 28);
    EXPECT_EQ(pvc::GetDaysInMonth(2023, 12), 31);
    // Months outside 1-12 never read past the table.
    EXPECT_EQ(pvc::GetDaysInMonth(2000, 0), 0);
    EXPECT_EQ(pvc::GetDaysInMonth(2000, 13), 0);
    EXPECT_EQ(pvc::GetDaysInMonth(2000, -5), 0);
}

TEST(Calendar, TimeOfDayUsesTheRoundedReciprocals)
{
    EXPECT_EQ(pvc::GetTimeOfDay(12, 0, 0, 0), 0.5);
    // Compared exactly against the same chain of products, because dividing by 60 and 24 could
    // round the last bit differently.
    EXPECT_EQ(pvc::GetTimeOfDay(6, 30, 15, 500),
              (((500 * 0.001 + 15) * 0.016666666666666666 + 30) * 0.016666666666666666 + 6) *
                  0.041666666666666664);
}
} // namespace

// Day numbers up to the int range's end give the calendar's own dates back (the year is found from the
// 400-year cycle, not walked to a year at a time).
TEST(Calendar, DayNumbersOfFarYearsRoundTrip)
{
    // 5879609 is the last year whose days all fit in an int: it starts at day number 2147483092.
    for (const int year : {9999, 10000, 99999, 1000000, 5873281, 5879609})
    {
        // Days 59 and 60 straddle the end of February, where leap and common years part.
        for (const int dayOfYear : {1, 59, 60, 365})
        {
            SCOPED_TRACE(testing::Message() << year << " day " << dayOfYear);
            const int n = pvc::GetDayNumber(year, 1, 1) + dayOfYear - 1;
            int found = 0;
            EXPECT_EQ(pvc::GetYearFromDayNumber(n, found), year);
            EXPECT_EQ(found, dayOfYear);
            int y = 0, month = 0, day = 0;
            pvc::CalendarFromDayNumber(n + 0.5, y, month, day);
            EXPECT_EQ(pvc::GetDayNumber(y, month, day), n);
        }
    }
}
