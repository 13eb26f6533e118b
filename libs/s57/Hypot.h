#pragma once
// std::hypot to the bit, inlined for the inputs a chart's steps give. The C library's hypot is an
// out-of-line call that costs more than the rest of a step along a path; this is the same arithmetic
// (the root of the sum of squares, then one correction step worked out without fused multiply-add), so
// mid-points and every other derived value stay exactly as they were.

#include <cmath>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
// Four-lane doubles, for processors that have them, chosen while running: the build stays baseline.
#define S57_HYPOT_WIDE 1
#endif

namespace s57
{
// Bounds within which squares, sums and the correction's products stay clear of overflow and of
// subnormals, so that no scaling is needed.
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
    if (ax >= HypotSmallest && ax <= HypotLargest) [[likely]]
    {
        // The smaller is below half the larger's last place: the sum is the larger.
        if (ay <= ax * 0x1p-54)
            return ax + ay;
        if (ay >= HypotSmallest)
            return HypotKernel(ax, ay);
    }
    // A repeated position.
    if (x == 0 && y == 0)
        return 0;
    return std::hypot(x, y);
}

#if defined(__SSE2__)
// Hypot of each lane: the same operations lane by lane, so the same bits.
inline __m128d HypotOfPair(__m128d x, __m128d y)
{
    const __m128d sign = _mm_set1_pd(-0.0), two = _mm_set1_pd(2.0), four = _mm_set1_pd(4.0);
    const __m128d a = _mm_andnot_pd(sign, x);
    const __m128d b = _mm_andnot_pd(sign, y);
    const __m128d ax = _mm_max_pd(a, b), ay = _mm_min_pd(a, b);
    // A negligible smaller side, even a tiny one, stays here: the kernel then gives the larger, as Hypot's
    // shortcut does.
    const __m128d sum = _mm_cmple_pd(ay, _mm_mul_pd(ax, _mm_set1_pd(0x1p-54)));
    const __m128d ordinary = _mm_and_pd(
        _mm_and_pd(_mm_cmpord_pd(a, b), _mm_cmpge_pd(ax, _mm_set1_pd(HypotSmallest))),
        _mm_and_pd(_mm_cmple_pd(ax, _mm_set1_pd(HypotLargest)),
                   _mm_or_pd(sum, _mm_cmpge_pd(ay, _mm_set1_pd(HypotSmallest)))));
    if (_mm_movemask_pd(ordinary) != 3) [[unlikely]]
    {
        double xs[2], ys[2];
        _mm_storeu_pd(xs, x);
        _mm_storeu_pd(ys, y);
        return _mm_set_pd(Hypot(xs[1], ys[1]), Hypot(xs[0], ys[0]));
    }
    // HypotKernel with both of its branches worked out and the one it takes kept.
    const __m128d h = _mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(ax, ax), _mm_mul_pd(ay, ay)));
    const __m128d nearY = _mm_cmple_pd(h, _mm_mul_pd(two, ay));
    const __m128d dy = _mm_sub_pd(h, ay);
    const __m128d ty = _mm_add_pd(_mm_mul_pd(ax, _mm_sub_pd(_mm_mul_pd(two, dy), ax)),
                                  _mm_mul_pd(_mm_sub_pd(dy, _mm_mul_pd(two, _mm_sub_pd(ax, ay))), dy));
    const __m128d dx = _mm_sub_pd(h, ax);
    const __m128d tx = _mm_add_pd(_mm_mul_pd(_mm_mul_pd(two, dx), _mm_sub_pd(ax, _mm_mul_pd(two, ay))),
                                  _mm_add_pd(_mm_mul_pd(_mm_sub_pd(_mm_mul_pd(four, dx), ay), ay), _mm_mul_pd(dx, dx)));
    const __m128d t = _mm_or_pd(_mm_and_pd(nearY, ty), _mm_andnot_pd(nearY, tx));
    return _mm_sub_pd(h, _mm_div_pd(t, _mm_mul_pd(two, h)));
}
#endif

#if defined(S57_HYPOT_WIDE)
// Whether this processor has four-lane doubles; asked once.
inline bool HypotHasWideLanes()
{
    static const bool has = __builtin_cpu_supports("avx");
    return has;
}

// HypotOfPair four lanes at a time; only where HypotHasWideLanes(). No fused multiply-add: the target
// does not allow it, so every product is rounded as before.
[[gnu::target("avx")]] inline __m256d HypotOfQuad(__m256d x, __m256d y)
{
    const __m256d sign = _mm256_set1_pd(-0.0), two = _mm256_set1_pd(2.0), four = _mm256_set1_pd(4.0);
    const __m256d a = _mm256_andnot_pd(sign, x);
    const __m256d b = _mm256_andnot_pd(sign, y);
    const __m256d ax = _mm256_max_pd(a, b), ay = _mm256_min_pd(a, b);
    const __m256d sum = _mm256_cmp_pd(ay, _mm256_mul_pd(ax, _mm256_set1_pd(0x1p-54)), _CMP_LE_OQ);
    const __m256d ordinary = _mm256_and_pd(
        _mm256_and_pd(_mm256_cmp_pd(a, b, _CMP_ORD_Q), _mm256_cmp_pd(ax, _mm256_set1_pd(HypotSmallest), _CMP_GE_OQ)),
        _mm256_and_pd(_mm256_cmp_pd(ax, _mm256_set1_pd(HypotLargest), _CMP_LE_OQ),
                      _mm256_or_pd(sum, _mm256_cmp_pd(ay, _mm256_set1_pd(HypotSmallest), _CMP_GE_OQ))));
    if (_mm256_movemask_pd(ordinary) != 15) [[unlikely]]
        return _mm256_set_m128d(HypotOfPair(_mm256_extractf128_pd(x, 1), _mm256_extractf128_pd(y, 1)),
                                HypotOfPair(_mm256_castpd256_pd128(x), _mm256_castpd256_pd128(y)));
    const __m256d h = _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(ax, ax), _mm256_mul_pd(ay, ay)));
    const __m256d nearY = _mm256_cmp_pd(h, _mm256_mul_pd(two, ay), _CMP_LE_OQ);
    const __m256d dy = _mm256_sub_pd(h, ay);
    const __m256d ty = _mm256_add_pd(_mm256_mul_pd(ax, _mm256_sub_pd(_mm256_mul_pd(two, dy), ax)),
                                     _mm256_mul_pd(_mm256_sub_pd(dy, _mm256_mul_pd(two, _mm256_sub_pd(ax, ay))), dy));
    const __m256d dx = _mm256_sub_pd(h, ax);
    const __m256d tx =
        _mm256_add_pd(_mm256_mul_pd(_mm256_mul_pd(two, dx), _mm256_sub_pd(ax, _mm256_mul_pd(two, ay))),
                      _mm256_add_pd(_mm256_mul_pd(_mm256_sub_pd(_mm256_mul_pd(four, dx), ay), ay), _mm256_mul_pd(dx, dx)));
    // Masks, not a blend: the compiler made the blend a branch for each lane, which the data mispredicts.
    const __m256d t = _mm256_or_pd(_mm256_and_pd(nearY, ty), _mm256_andnot_pd(nearY, tx));
    return _mm256_sub_pd(h, _mm256_div_pd(t, _mm256_mul_pd(two, h)));
}
#endif
} // namespace s57
