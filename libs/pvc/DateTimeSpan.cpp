/*
 * Builds spans from clock parts, splits them back into parts, and scales or compares them, all on
 * one double counted in days. Splitting works on the value plus half a millisecond, while the
 * stored value itself stays unrounded. An invalid span is NaN, which plain arithmetic carries
 * along and which the hour, minute, sign and unit functions test for first.
 */
#include "pvc/DateTimeSpan.h"

#include "pvc/Calendar.h"
#include "pvc/HalfMillisecond.h"

#include <cmath>

namespace pvc
{
namespace
{
using detail::HalfMillisecond;
} // namespace

CDateTimeSpan::CDateTimeSpan(double days, int hours, int minutes, int seconds, double milliseconds) noexcept
    : m_days(days + GetTimeOfDay(hours, minutes, seconds, milliseconds))
{
}

double CDateTimeSpan::Divide(const CDateTimeSpan& a, const CDateTimeSpan& b) noexcept
{
    // A NaN divisor fails this comparison, so the quotient then comes out as NaN rather than 0.
    if (std::fabs(b.m_days) < HalfMillisecond)
        return 0;
    return a.m_days / b.m_days;
}

void CDateTimeSpan::GetParts(double& days, int& hours, int& minutes, int& seconds,
                             double& milliseconds) const noexcept
{
    const double value = m_days + HalfMillisecond;
    // Floor keeps the remaining parts non-negative: -0.25 splits into day -1 and 18 hours.
    days = std::floor(value);
    double rest = (value - days) * 24;
    hours = TruncateToInt(rest);
    rest = (rest - hours) * 60;
    minutes = TruncateToInt(rest);
    rest = (rest - minutes) * 60;
    seconds = TruncateToInt(rest);
    milliseconds = std::trunc((rest - seconds) * 1000);
}

int CDateTimeSpan::GetHours() const noexcept
{
    if (!IsValid())
        return 0;
    // The magnitude is taken before the split, so minus 5:30 reads as 5 hours and 30 minutes.
    const double value = std::fabs(m_days) + HalfMillisecond;
    return TruncateToInt((value - std::floor(value)) * 24);
}

int CDateTimeSpan::GetMinutes() const noexcept
{
    if (!IsValid())
        return 0;
    const double value = std::fabs(m_days) + HalfMillisecond;
    const double hours = (value - std::floor(value)) * 24;
    return TruncateToInt((hours - std::floor(hours)) * 60);
}

bool CDateTimeSpan::IsNonNegative() const noexcept
{
    return !IsValid() || m_days >= 0;
}

int CDateTimeSpan::DifferenceInUnits(const CDateTimeSpan& other, int unit, double step) const noexcept
{
    const bool thisValid = IsValid();
    const bool otherValid = other.IsValid();
    if (!thisValid || !otherValid)
        return thisValid ? 1 : (otherValid ? -1 : 0);
    double divisor = 1;
    // The step becomes days: 7 minutes are 7/1440, so one day holds 205 whole steps.
    switch (unit)
    {
    case Days:
        divisor = step;
        break;
    case Hours:
        divisor = step / 24;
        break;
    case Minutes:
        divisor = step / 1440;
        break;
    case Seconds:
        divisor = step / 86400;
        break;
    case Milliseconds:
        divisor = step / 86400000;
        break;
    default:
        break;
    }
    return TruncateToInt((m_days - other.m_days) / divisor);
}

CDateTimeSpan operator*(const CDateTimeSpan& span, double factor) noexcept
{
    return CDateTimeSpan::FromDays(span.GetValue() * factor);
}

CDateTimeSpan operator/(const CDateTimeSpan& span, double divisor) noexcept
{
    if (divisor == 0)
        return span;
    return CDateTimeSpan::FromDays(span.GetValue() / divisor);
}
} // namespace pvc
