#include "s57/Hypot.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace
{
bool Same(double a, double b)
{
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b) || (std::isnan(a) && std::isnan(b));
}

#if defined(S57_HYPOT_WIDE)
[[gnu::target("avx")]] void HypotOfQuad(const double* x, const double* y, double* out)
{
    _mm256_storeu_pd(out, s57::HypotOfQuad(_mm256_loadu_pd(x), _mm256_loadu_pd(y)));
}
#endif

// Hypot of each pair of the lists two at a time (four where the processor has the lanes), as the path
// measure takes its steps; out may be x.
void HypotOfEach(const double* x, const double* y, double* out, std::size_t n, bool wide)
{
    std::size_t i = 0;
#if defined(S57_HYPOT_WIDE)
    if (wide && s57::HypotHasWideLanes())
        for (; i + 4 <= n; i += 4)
            HypotOfQuad(x + i, y + i, out + i);
#else
    (void)wide;
#endif
#if defined(__SSE2__)
    for (; i + 2 <= n; i += 2)
        _mm_storeu_pd(out + i, s57::HypotOfPair(_mm_loadu_pd(x + i), _mm_loadu_pd(y + i)));
#endif
    for (; i < n; ++i)
        out[i] = s57::Hypot(x[i], y[i]);
}

// Empty when s57::Hypot, HypotOfPair (two at a time where they can) and, where the processor has them,
// HypotOfQuad (four at a time) give the library's bits for every pair (any NaN for NaN); otherwise the
// first pair that differs and the results in hexadecimal.
std::string Mismatch(const std::vector<double>& x, const std::vector<double>& y)
{
    std::vector<double> each(x.size());
    HypotOfEach(x.data(), y.data(), each.data(), x.size(), false);
    std::vector<double> quad(x.size());
    HypotOfEach(x.data(), y.data(), quad.data(), x.size(), true);
    for (std::size_t i = 0; i < x.size(); ++i)
    {
        const double mine = s57::Hypot(x[i], y[i]), library = std::hypot(x[i], y[i]);
        if (Same(mine, library) && Same(each[i], library) && Same(quad[i], library))
            continue;
        char text[240];
        std::snprintf(text, sizeof text, "hypot(%a, %a) at %zu: %a, of each %a, four at a time %a, the library %a",
                      x[i], y[i], i, mine, each[i], quad[i], library);
        return text;
    }
    return {};
}

double Radians(std::int32_t cyl)
{
    return cyl / 1e7 * std::numbers::pi / 180.0;
}

// Random bits for the mantissa and sign, the exponent given.
double WithExponent(std::mt19937_64& random, int exponent)
{
    const double mantissa = 1.0 + static_cast<double>(random() >> 12) * 0x1p-52;
    const double x = std::ldexp(mantissa, exponent);
    return random() % 2 ? -x : x;
}
} // namespace

TEST(Hypot, StepsBetweenChartPositionsMatchTheLibrary)
{
    // Steps as a path measures them: radian differences of positions 1e-7 degree to half the world apart,
    // longitude scaled by the cosine of a latitude.
    std::mt19937_64 random(20261215);
    std::vector<double> x, y;
    for (int i = 0; i < 6000000; ++i)
    {
        const std::uint32_t spread = 1u << (random() % 32);
        const auto at = [&](std::int64_t limit)
        { return static_cast<std::int32_t>(static_cast<std::int64_t>(random() % (2 * limit + 1)) - limit); };
        const auto near = [&](std::int32_t from)
        { return static_cast<std::int32_t>(from + static_cast<std::int64_t>(random() % spread) - spread / 2); };
        const std::int32_t lat = at(900000000), lon = at(1800000000);
        const double k = std::cos(Radians(at(900000000)));
        const double dlat = Radians(near(lat)) - Radians(lat);
        // Every fourth step runs along a meridian or a parallel.
        const double dlon = i % 4 == 1 ? 0 : (Radians(near(lon)) - Radians(lon)) * k;
        x.push_back(i % 4 == 2 ? 0 : dlat);
        y.push_back(dlon);
    }
    EXPECT_EQ(Mismatch(x, y), "");
}

TEST(Hypot, RandomMagnitudesMatchTheLibrary)
{
    // Exponents over the whole range, the second within 60 of the first in most rounds (where the
    // correction step matters) and anywhere in the rest, so both the inline path and the fallback run.
    std::mt19937_64 random(7);
    std::vector<double> x, y;
    for (int i = 0; i < 6000000; ++i)
    {
        const int e = static_cast<int>(random() % 2100) - 1075;
        const int f = i % 8 == 0 ? static_cast<int>(random() % 2100) - 1075 : e - static_cast<int>(random() % 61);
        const double u = WithExponent(random, e), v = WithExponent(random, f);
        x.push_back(i % 2 ? u : v);
        y.push_back(i % 2 ? v : u);
    }
    EXPECT_EQ(Mismatch(x, y), "");
    // Written over the first list: each lane group is loaded before it is stored.
    std::vector<double> expected(x.size());
    HypotOfEach(x.data(), y.data(), expected.data(), x.size(), true);
    HypotOfEach(x.data(), y.data(), x.data(), x.size(), true);
    EXPECT_EQ(x, expected);
}

TEST(Hypot, SpecialInputsMatchTheLibrary)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double big = std::numeric_limits<double>::max();
    constexpr double least = std::numeric_limits<double>::denorm_min();
    constexpr double normal = std::numeric_limits<double>::min();
    const double table[][2] = {
        {0, 0},           {-0.0, 0},          {0, -0.0},        {-0.0, -0.0},        {3, 4},
        {-3, 4},          {1e-5, 0},          {0, -1e-5},       {1e-5, 1e-5},        {-2.5e-7, 2.5e-7},
        {1, 1},           {big, big},         {big, 1},         {least, least},      {least, 0},
        {normal, normal}, {normal, least},    {inf, nan},       {nan, -inf},         {nan, 1},
        {1, nan},         {inf, 1},           {0, inf},         {nan, nan},          {0x1p300, 0x1p300},
        {0x1p-300, 0x1p-300}, {0x1p301, 1},   {1, 0x1p-301},    {0x1p300, 0x1p-300}, {0x1p-299, 0x1p-300},
    };
    std::vector<double> x, y;
    for (const auto& [u, v] : table)
    {
        x.insert(x.end(), {u, v});
        y.insert(y.end(), {v, u});
    }
    EXPECT_EQ(Mismatch(x, y), "");
    x.clear();
    y.clear();
    // One much smaller than the other: around every ratio from even to far below the last place, and
    // the neighbours of each, where the shortcut for a negligible side meets the correction step.
    std::mt19937_64 random(99);
    for (int i = 0; i < 20000; ++i)
    {
        const double u = WithExponent(random, static_cast<int>(random() % 80) - 40);
        for (int shift = 0; shift <= 70; ++shift)
        {
            const double v = std::ldexp(std::fabs(u), -shift);
            for (const double w : {std::nextafter(v, 0.0), v, std::nextafter(v, inf), std::nextafter(std::nextafter(v, inf), inf)})
            {
                x.push_back(u);
                y.push_back(w);
            }
        }
        // Equal magnitudes and neighbours.
        x.insert(x.end(), {u, u});
        y.insert(y.end(), {-u, std::nextafter(u, 0.0)});
    }
    EXPECT_EQ(Mismatch(x, y), "");
}
