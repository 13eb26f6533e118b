#pragma once

// Small numeric helpers shared by the astronomy code. Angles enter sines and cosines in radians;
// the published polynomials and tables are in degrees.

#include <cmath>
#include <cstddef>

namespace astro
{

inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kTwoPi = 2.0 * kPi;
inline constexpr double kDegToRad = 0.017453292519943295;
inline constexpr double kRadToDeg = 57.29577951308232;

// Into [0, 360): a tiny negative remainder would otherwise round up to exactly 360.
inline double ReduceDegrees(double x)
{
    double r = std::fmod(x, 360.0);
    if (r < 0.0)
    {
        r += 360.0;
        if (r >= 360.0)
            r -= 360.0;
    }
    return r;
}

inline double SinDeg(double degrees)
{
    return std::sin(degrees * kDegToRad);
}
inline double CosDeg(double degrees)
{
    return std::cos(degrees * kDegToRad);
}

// Horner evaluation of c[0] + c[1] x + c[2] x^2 + ...
template <std::size_t N> double Polynomial(double x, const double (&c)[N])
{
    double sum = 0.0;
    for (std::size_t i = N; i-- > 0;)
        sum = sum * x + c[i];
    return sum;
}

} // namespace astro
