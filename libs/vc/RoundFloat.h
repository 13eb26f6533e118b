#pragma once
#include <cmath>
#include <cstdint>

namespace vc
{
// std::round of a float's value without the library call: below 2^52 in magnitude, a float plus one half
// is exact in double (or, for a tiny one, stays below 1), so truncating it rounds half away from zero.
inline double RoundFloat(float v) noexcept
{
    const double x = v;
    // Beyond 2^23 every float is whole; NaN and infinities stay as they are, as std::round leaves them.
    if (!(std::abs(x) < 4.0e15))
        return x;
    return std::copysign(static_cast<double>(static_cast<std::int64_t>(std::abs(x) + 0.5)), x);
}
} // namespace vc
