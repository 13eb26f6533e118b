#pragma once
// An angle in degrees as given (not wrapped).

#include "pvc/Numeric.h"

#include <QString>

#include <compare>

namespace pvc
{
class CAngle
{
public:
    // Angle units, shared with bearings and geographic points.
    enum Units : int
    {
        Degrees = 0,
        Minutes = 1,
        Seconds = 2,
        Radians = 3,
        Mils = 4
    };
    static constexpr int UnitCount = 5;

    constexpr CAngle() noexcept = default;
    // NaN for an unknown unit.
    CAngle(double value, int unit) noexcept;

    // NaN for an unknown unit.
    double GetValue(int unit) const noexcept;
    // Empty for an unknown unit.
    static QString GetUnitAbbreviation(int unit);

    friend constexpr auto operator<=>(const CAngle&, const CAngle&) noexcept = default;

protected:
    double m_degrees = 0;
};
} // namespace pvc
