#pragma once
// A tidal-stream or motion vector: east and north components in metres per second.

#include "pvc/Brg.h"
#include "pvc/Speed.h"

namespace pvc
{
class CVelocity
{
public:
    constexpr CVelocity() noexcept = default;
    constexpr CVelocity(double east, double north) noexcept : m_east(east), m_north(north) {}
    // speed in metres per second towards the bearing.
    static CVelocity FromBrgAndSpeed(const CBrg& bearing, double speed) noexcept;

    constexpr double GetEast() const noexcept { return m_east; }
    constexpr double GetNorth() const noexcept { return m_north; }
    CSpeed GetSpeed() const noexcept;
    // The direction towards which the vector points; 0 for a zero vector.
    CBrg GetDirection() const noexcept;

    friend constexpr CVelocity operator*(const CVelocity& v, double factor) noexcept
    {
        return CVelocity(v.m_east * factor, v.m_north * factor);
    }
    friend constexpr CVelocity operator+(const CVelocity& a, const CVelocity& b) noexcept
    {
        return CVelocity(a.m_east + b.m_east, a.m_north + b.m_north);
    }
    friend constexpr bool operator==(const CVelocity&, const CVelocity&) noexcept = default;

private:
    double m_east = 0;
    double m_north = 0;
};
} // namespace pvc
