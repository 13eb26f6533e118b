#pragma once
// Small numeric helpers shared by the value types.

#include <bit>
#include <cmath>
#include <cstdint>

namespace pvc
{
// The invalid value of distances, speeds, angles and spans: a NaN with every mantissa bit set.
inline constexpr double InvalidValue = std::bit_cast<double>(std::uint64_t{0x7FFFFFFFFFFFFFFF});

// The one conversion from double to int: truncates toward zero, clamps to +-2147483647 and gives 0 for a
// NaN, so no value (however it was computed) makes the conversion undefined.
constexpr int TruncateToInt(double value) noexcept
{
    if (!(value == value))
        return 0;
    if (value >= 2147483647.0)
        return 2147483647;
    if (value <= -2147483647.0)
        return -2147483647;
    return static_cast<int>(value);
}

// The integer part of floor(value), with the same guarantees.
inline int FloorToInt(double value) noexcept
{
    return TruncateToInt(std::floor(value));
}
} // namespace pvc

// How many steps lie between b and a: (a - b) / step truncated toward zero and clamped to the int range;
// 1 when only a is a number, -1 when only b is, 0 when neither is.
int DivideToInt(double a, double b, double step) noexcept;
