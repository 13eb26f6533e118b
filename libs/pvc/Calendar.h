#pragma once
// Calendar arithmetic on the proleptic Gregorian calendar, in which 0000-01-01 is day 1. Integer
// division truncates toward zero; the formulas are meant for years from 0 on.

namespace pvc
{
bool IsLeapYear(int year) noexcept;
int GetDaysInYear(int year) noexcept;
// Days of a month 1-12; 0 for any other month.
int GetDaysInMonth(int year, int month) noexcept;
int GetDayOfYear(int year, int month, int day) noexcept;
int GetDayNumber(int year, int month, int day) noexcept;
// The year of a day number, and the day of that year (from 1).
int GetYearFromDayNumber(int dayNumber, int& dayOfYear) noexcept;
// The date of floor(days).
void CalendarFromDayNumber(double days, int& year, int& month, int& day) noexcept;
// 0 Sunday ... 6 Saturday.
int GetDayOfWeek(int year, int month, int day) noexcept;
// A time of day in days. The reciprocals are multiplied, not divided, so that values match stored ones
// to the last bit.
double GetTimeOfDay(double hour, double minute, double second, double millisecond) noexcept;
} // namespace pvc
