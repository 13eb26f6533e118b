#pragma once
// A speed in metres per second.

#include "pvc/Numeric.h"

#include <QString>

#include <compare>

namespace pvc
{
class CSpeed
{
public:
    enum Units : int
    {
        KilometresPerHour = 0,
        Knots = 1,
        MilesPerHour = 2,
        MetresPerSecond = 3,
        FeetPerSecond = 4,
        CentimetresPerSecond = 5
    };
    static constexpr int UnitCount = 6;

    constexpr CSpeed() noexcept = default;
    // The invalid speed for an unknown unit.
    CSpeed(double value, int unit) noexcept;
    static constexpr CSpeed Invalid() noexcept
    {
        CSpeed speed;
        speed.m_metresPerSecond = InvalidValue;
        return speed;
    }

    // NaN for an unknown unit.
    double GetValue(int unit) const noexcept;
    bool IsValid() const noexcept { return !std::isnan(m_metresPerSecond); }
    // Empty for an unknown unit.
    static QString GetUnitAbbreviation(int unit);

    friend constexpr auto operator<=>(const CSpeed&, const CSpeed&) noexcept = default;

private:
    double m_metresPerSecond = 0;
};
} // namespace pvc
