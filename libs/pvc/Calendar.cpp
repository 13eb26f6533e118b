#include "pvc/Calendar.h"

#include "pvc/Numeric.h"

#include <cmath>

namespace pvc
{
namespace
{
// Entry 0 and the second row serve the month + 12 index of a leap year.
constexpr int DaysInMonthTable[25] = {0,  31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31,
                                      31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Whole-number results are formed in 64 bits so that no year an int holds overflows on the way.
int ToInt(long long value) noexcept
{
    return TruncateToInt(static_cast<double>(value));
}
} // namespace

bool IsLeapYear(int year) noexcept
{
    return year % 400 == 0 || (year % 4 == 0 && year % 100 != 0);
}

int GetDaysInYear(int year) noexcept
{
    return IsLeapYear(year) ? 366 : 365;
}

int GetDaysInMonth(int year, int month) noexcept
{
    if (month < 1 || month > 12)
        return 0;
    return DaysInMonthTable[month + (IsLeapYear(year) ? 12 : 0)];
}

int GetDayOfYear(int year, int month, int day) noexcept
{
    const long long k = IsLeapYear(year) ? 1 : 2;
    const long long m = month;
    return ToInt(day + 275 * m / 9 - k * ((m + 9) / 12) - 30);
}

int GetDayNumber(int year, int month, int day) noexcept
{
    const long long k = IsLeapYear(year) ? 1 : 2;
    const long long y = year;
    const long long m = month;
    return ToInt(365 * y + 275 * m / 9 + (y + 3) / 4 + (y - 1) / 400 + day - k * ((m + 9) / 12) -
                 (y - 1) / 100 - 30);
}

int GetYearFromDayNumber(int dayNumber, int& dayOfYear) noexcept
{
    const auto daysBefore = [](long long y) { return 365 * y + (y + 3) / 4 - (y - 1) / 100 + (y - 1) / 400; };
    long long year = dayNumber / 366;
    // A year from the 400-year cycle's mean length, a little early, so that the walk below takes a step or
    // two rather than one per year (about 16,000 for the largest day numbers).
    const long long nearer = static_cast<long long>(dayNumber) * 400 / 146097 - 2;
    if (nearer > year && daysBefore(nearer) < dayNumber)
        year = nearer;
    long long remainder = dayNumber - daysBefore(year);
    while (remainder > 0)
    {
        remainder -= GetDaysInYear(static_cast<int>(year));
        ++year;
    }
    --year;
    dayOfYear = ToInt(remainder + 365 + (IsLeapYear(static_cast<int>(year)) ? 1 : 0));
    return ToInt(year);
}

void CalendarFromDayNumber(double days, int& year, int& month, int& day) noexcept
{
    int dayOfYear = 0;
    year = GetYearFromDayNumber(FloorToInt(days), dayOfYear);
    month = 1;
    // The month bound keeps a nonsense day number from stepping past December.
    while (dayOfYear > 0 && month <= 12)
    {
        dayOfYear -= GetDaysInMonth(year, month);
        ++month;
    }
    --month;
    day = dayOfYear + GetDaysInMonth(year, month);
}

int GetDayOfWeek(int year, int month, int day) noexcept
{
    int m = 0;
    if (month < 3)
    {
        --year;
        m = month + 10;
    }
    else
    {
        m = month - 2;
    }
    const int c = year / 100;
    const int y = year - 100 * c;
    int w = TruncateToInt(2.6 * m - 0.2) + y / 4 + c / 4 - 2 * c + y + day;
    w %= 7;
    if (w < 0)
        w += 7;
    return w;
}

double GetTimeOfDay(double hour, double minute, double second, double millisecond) noexcept
{
    return (((millisecond * 0.001 + second) * 0.016666666666666666 + minute) * 0.016666666666666666 + hour) *
           0.041666666666666664;
}
} // namespace pvc
