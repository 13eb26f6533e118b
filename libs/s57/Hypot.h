#pragma once
// std::hypot to the bit, inlined for the inputs a chart's steps give. The C library's hypot is an
// out-of-line call that costs more than the rest of a step along a path; this is the same arithmetic
// (the root of the sum of squares, then one correction step worked out without fused multiply-add), so
// mid-points and every other derived value stay exactly as they were.

#include <cmath>

namespace s57
{
// Whether the larger magnitude is small enough and the smaller large enough that squares, sums and
// the correction's products stay clear of overflow and of subnormals: no scaling is needed.
inline constexpr double HypotLargest = 0x1p300;
inline constexpr double HypotSmallest = 0x1p-300;

// Of two magnitudes with ay <= ax, both within the bounds above.
inline double HypotKernel(double ax, double ay)
{
    double h = std::sqrt(ax * ax + ay * ay);
    double t1, t2;
    if (h <= 2.0 * ay)
    {
        const double delta = h - ay;
        t1 = ax * (2.0 * delta - ax);
        t2 = (delta - 2.0 * (ax - ay)) * delta;
    }
    else
    {
        const double delta = h - ax;
        t1 = 2.0 * delta * (ax - 2.0 * ay);
        t2 = (4.0 * delta - ay) * ay + delta * delta;
    }
    h -= (t1 + t2) / (2.0 * h);
    return h;
}

inline double Hypot(double x, double y)
{
    x = std::fabs(x);
    y = std::fabs(y);
    const double ax = x < y ? y : x;
    const double ay = x < y ? x : y;
    // Also false for NaN.
    if (ax <= HypotLargest && ay >= HypotSmallest) [[likely]]
    {
        // The smaller is below half the larger's last place: the sum is the larger.
        if (ay <= ax * 0x1p-54)
            return ax + ay;
        return HypotKernel(ax, ay);
    }
    // Steps along one axis.
    if (ay == 0 && ax <= HypotLargest)
        return ax;
    return std::hypot(x, y);
}
} // namespace s57
