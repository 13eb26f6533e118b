#pragma once
// A signed length of time in days. 0 is a valid span; the invalid span is NaN.

#include "pvc/Numeric.h"

#include <compare>

namespace pvc
{
class CDateTimeSpan
{
public:
    // Difference units.
    enum Units : int
    {
        Days = 0,
        Hours = 1,
        Minutes = 2,
        Seconds = 3,
        Milliseconds = 4
    };

    constexpr CDateTimeSpan() noexcept = default;
    // days + the time of day of the parts (no rounding).
    explicit CDateTimeSpan(double days, int hours = 0, int minutes = 0, int seconds = 0,
                           double milliseconds = 0) noexcept;

    static constexpr CDateTimeSpan Invalid() noexcept { return FromDays(InvalidValue); }
    static constexpr CDateTimeSpan FromDays(double days) noexcept
    {
        CDateTimeSpan span;
        span.m_days = days;
        return span;
    }

    constexpr double GetValue() const noexcept { return m_days; }
    bool IsValid() const noexcept { return !std::isnan(m_days); }

    // a / b; 0 when |b| is below half a millisecond.
    static double Divide(const CDateTimeSpan& a, const CDateTimeSpan& b) noexcept;

    // The span plus half a millisecond split into whole days (floor), hours, minutes, seconds and
    // milliseconds (a whole number).
    void GetParts(double& days, int& hours, int& minutes, int& seconds, double& milliseconds) const noexcept;
    // Hour of the day (0-23) and minute of the hour of |span| plus half a millisecond; 0 when invalid.
    int GetHours() const noexcept;
    int GetMinutes() const noexcept;
    // True for an invalid span too.
    bool IsNonNegative() const noexcept;

    // (this - other) in steps of the unit, truncated toward zero and clamped to the int range; 1, -1 or 0
    // when only this, only other or neither is valid. An unknown unit counts steps of one day.
    int DifferenceInUnits(const CDateTimeSpan& other, int unit, double step) const noexcept;

    CDateTimeSpan& operator+=(const CDateTimeSpan& other) noexcept
    {
        m_days += other.m_days;
        return *this;
    }
    CDateTimeSpan& operator-=(const CDateTimeSpan& other) noexcept
    {
        m_days -= other.m_days;
        return *this;
    }
    friend CDateTimeSpan operator+(CDateTimeSpan a, const CDateTimeSpan& b) noexcept { return a += b; }
    friend CDateTimeSpan operator-(CDateTimeSpan a, const CDateTimeSpan& b) noexcept { return a -= b; }
    friend CDateTimeSpan operator-(const CDateTimeSpan& a) noexcept { return FromDays(-a.m_days); }
    friend constexpr auto operator<=>(const CDateTimeSpan&, const CDateTimeSpan&) noexcept = default;

private:
    double m_days = 0;
};

// span × factor; span ÷ divisor, the span unchanged for a divisor of 0.
CDateTimeSpan operator*(const CDateTimeSpan& span, double factor) noexcept;
CDateTimeSpan operator/(const CDateTimeSpan& span, double divisor) noexcept;
} // namespace pvc

namespace pmx
{
// The span operators belong to the settings-and-values layer by name; they are found for spans by
// argument-dependent lookup in pvc.
using pvc::operator*;
using pvc::operator/;
} // namespace pmx
