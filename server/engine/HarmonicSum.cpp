#include "engine/HarmonicSum.h"

#include "engine/AstronomicalArguments.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

#include <immintrin.h>

// Products and sums stay separately rounded in every machine variant, so that all of them (and the library
// path) give the same arguments and the same results.
#if defined(__clang__)
#pragma clang fp contract(off)
#else
#pragma GCC optimize("fp-contract=off")
#endif

namespace tide
{
namespace
{

// Minutes of a day: the time argument of every sum lies in [0, 1440).
constexpr double kDayMinutes = 1440.0;

// Arguments up to this size (radians) are reduced exactly enough: m x kPiHi stays exact for up to 2^23
// half turns, and the three parts of pi carry about 110 bits. The arguments of this server reach a few
// million radians (V is not reduced modulo 360 degrees) until long after the year 3000.
constexpr double kVectorLimit = 1.0e7;
constexpr double kInversePi = 0.3183098861837907;
constexpr double kPiHi = 0x1.921fb54p+1;        // pi to 29 bits
constexpr double kPiMid = 0x1.10b4611p-29;      // the next 29 bits
constexpr double kPiLo = 0x1.4c4c6628b80dcp-58; // the rest
constexpr double kRoundShift = 0x1.8p52;        // adding it rounds to an integer kept in the low bits

// sin r = r + r z (S3 + z (S5 + ... z S21)), z = r^2: the Taylor series, within 1e-18 on [-pi/2, pi/2].
constexpr double kSin[] = {-0.16666666666666666,   0.008333333333333333,   -0.0001984126984126984,
                           2.7557319223985893e-06, -2.505210838544172e-08, 1.6059043836821613e-10,
                           -7.647163731819816e-13, 2.8114572543455206e-15, -8.22063524662433e-18,
                           1.9572941063391263e-20};

// The most times one call of a kernel's HeightsTurned takes: its turns start afresh at each call, which keeps
// their rounding far below 1e-12 m.
constexpr std::size_t kTurnedTimes = 256;
// Terms that HeightsTurned turns together: four turns in flight, each waiting on its own last, hide their
// latency. The padding of the terms makes whole groups.
constexpr std::size_t kGroup = 4;
static_assert(CHarmonicTerms::kWidth % kGroup == 0);

// The target pragmas set no macros in C++: the kernel learns from ZV_FUSED how it may multiply and add.
// GCC takes the machine of each variant from a target pragma, clang from a target attribute that it
// gives every function of the variant, the kernel's inline helpers included.
#define ZV_FUSED 0
namespace plain
{
using vd = double __attribute__((vector_size(32)));
using vu = unsigned long long __attribute__((vector_size(32)));
constexpr std::size_t kLanes = 4;
#include "engine/HarmonicSumKernel.inc"
} // namespace plain
#undef ZV_FUSED

#define ZV_FUSED 1
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("arch=x86-64-v3"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("arch=x86-64-v3")
#endif
namespace wide
{
using vd = double __attribute__((vector_size(32)));
using vu = unsigned long long __attribute__((vector_size(32)));
constexpr std::size_t kLanes = 4;
#include "engine/HarmonicSumKernel.inc"
} // namespace wide
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#undef ZV_FUSED

#define ZV_FUSED 2
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("arch=x86-64-v4"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("arch=x86-64-v4")
#endif
namespace widest
{
using vd = double __attribute__((vector_size(64)));
using vu = unsigned long long __attribute__((vector_size(64)));
constexpr std::size_t kLanes = 8;
#include "engine/HarmonicSumKernel.inc"
} // namespace widest
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#undef ZV_FUSED

// The kernels for this machine: 512-bit vectors, 256-bit vectors with fused multiply-add, or plain.
struct SKernels
{
    decltype(&plain::Height) height;
    decltype(&plain::Rate) rate;
    decltype(&plain::Heights) heights;
    decltype(&plain::RateStart) rateStart;
    decltype(&plain::RateStep) rateStep;
    decltype(&plain::HeightsTurned) heightsTurned;
    // The kind of CRateSteps::BuildHeightSteps that turns the terms by one vector of times.
    std::size_t turnKind;
};
constexpr SKernels kPlain{plain::Height,   plain::Rate,          plain::Heights, plain::RateStart,
                          plain::RateStep, plain::HeightsTurned, 0};
constexpr SKernels kWide{wide::Height,   wide::Rate,          wide::Heights, wide::RateStart,
                         wide::RateStep, wide::HeightsTurned, 0};
constexpr SKernels kWidest{widest::Height,   widest::Rate,          widest::Heights, widest::RateStart,
                           widest::RateStep, widest::HeightsTurned, 1};
static_assert(plain::kLanes == 4 && wide::kLanes == 4 && widest::kLanes == 8 && CHarmonicTerms::kWidth == 8);

bool Supports(int variant)
{
    __builtin_cpu_init();
    const bool wide = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    const bool widest = wide && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
                        __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw");
    return variant == 0 || (variant == 1 && wide) || (variant == 2 && widest);
}

SKernels& Kernels()
{
    static SKernels kernels = Supports(2) ? kWidest : Supports(1) ? kWide : kPlain;
    return kernels;
}

bool InVectorRange(double t)
{
    return std::fabs(t) <= kDayMinutes;
}
} // namespace

bool SelectHarmonicKernels(int variant)
{
    if (variant < 0 || variant > 2 || !Supports(variant))
        return false;
    Kernels() = variant == 2 ? kWidest : variant == 1 ? kWide : kPlain;
    return true;
}

void CHarmonicTerms::Resize(std::size_t count)
{
    m_count = count;
    m_padded = (count + kWidth - 1) / kWidth * kWidth;
    m_data.assign(5 * m_padded, 0.0);
    m_vector = false;
}

void CHarmonicTerms::Set(std::size_t i, double phase, double speed, double amplitude)
{
    Column(0)[i] = phase;
    Column(1)[i] = speed;
    Column(2)[i] = amplitude;
    Column(3)[i] = amplitude * speed;
    Column(4)[i] = speed * speed;
}

void CHarmonicTerms::Seal()
{
    double largest = 0.0;
    for (std::size_t i = 0; i < m_count; ++i)
        largest = std::max(largest,
                           (std::fabs(Phase()[i]) + std::fabs(Speed()[i]) * kDayMinutes) * kRadiansPerDegree);
    // Not-a-number fails the comparison and takes the library path too.
    m_vector = largest < kVectorLimit;
}

double CHarmonicTerms::SumHeight(double t) const
{
    if (m_vector && InVectorRange(t))
        return Kernels().height(Phase(), Speed(), Amplitude(), m_padded, t, nullptr, nullptr);
    double h = 0.0;
    for (std::size_t i = 0; i < m_count; ++i)
        h += Amplitude()[i] * std::cos((Phase()[i] + Speed()[i] * t) * kRadiansPerDegree);
    return h;
}

double CHarmonicTerms::SumHeight(double t, double& curvature) const
{
    if (m_vector && InVectorRange(t))
        return Kernels().height(Phase(), Speed(), Amplitude(), m_padded, t, SpeedSquared(), &curvature);
    double h = 0.0;
    curvature = 0.0;
    for (std::size_t i = 0; i < m_count; ++i)
    {
        const double c = Amplitude()[i] * std::cos((Phase()[i] + Speed()[i] * t) * kRadiansPerDegree);
        h += c;
        curvature -= SpeedSquared()[i] * c;
    }
    return h;
}

double CHarmonicTerms::SumRate(double t) const
{
    if (m_vector && InVectorRange(t))
        return Kernels().rate(Phase(), Speed(), AmplitudeSpeed(), m_padded, t);
    double r = 0.0;
    for (std::size_t i = 0; i < m_count; ++i)
        r += AmplitudeSpeed()[i] * std::sin((Phase()[i] + Speed()[i] * t) * kRadiansPerDegree);
    return r;
}

bool CHarmonicTerms::CanStep(double t) const
{
    return m_vector && InVectorRange(t);
}

double CHarmonicTerms::StartRate(double t, CRateState& state) const
{
    state.s.resize(m_padded);
    state.c.resize(m_padded);
    return Kernels().rateStart(Phase(), Speed(), AmplitudeSpeed(), m_padded, t, state.s.data(),
                               state.c.data());
}

double CHarmonicTerms::StepRate(const CRateSteps& steps, std::size_t kind, bool back, CRateState& state) const
{
    return Kernels().rateStep(AmplitudeSpeed(), m_padded, steps.Cos(kind), steps.Sin(kind), back ? -1.0 : 1.0,
                              state.s.data(), state.c.data());
}

void CHarmonicTerms::SumHeightsStepped(const double* t, std::size_t n, const CRateSteps& steps, double step,
                                       double* out) const
{
    bool vector = m_vector;
    for (std::size_t j = 0; j < n && vector; ++j)
        vector = InVectorRange(t[j]);
    if (!vector)
    {
        SumHeights(t, n, out);
        return;
    }
    const SKernels& kernels = Kernels();
    for (std::size_t j = 0; j < n; j += kTurnedTimes)
        kernels.heightsTurned(Phase(), Speed(), Amplitude(), AmplitudeSpeed(), m_count, t + j,
                              std::min(n - j, kTurnedTimes), step, steps.Cos(kernels.turnKind),
                              steps.Sin(kernels.turnKind), out + j);
}

void CRateSteps::BuildHeightSteps(const CHarmonicTerms& terms, double step)
{
    Build(terms, {step * CHarmonicTerms::kWidth / 2, step * CHarmonicTerms::kWidth});
}

void CRateSteps::Build(const CHarmonicTerms& terms, std::initializer_list<double> minutes)
{
    m_speed.assign(terms.Speed(), terms.Speed() + terms.m_padded);
    const std::size_t n = m_speed.size();
    m_cos.assign(n * minutes.size(), 1.0);
    m_sin.assign(n * minutes.size(), 0.0);
    std::size_t kind = 0;
    for (const double step : minutes)
    {
        for (std::size_t i = 0; i < n; ++i)
        {
            const double angle = m_speed[i] * step * kRadiansPerDegree;
            m_cos[kind * n + i] = std::cos(angle);
            m_sin[kind * n + i] = std::sin(angle);
        }
        ++kind;
    }
}

namespace
{
// Every row's cosines and sines of a table of speeds turned by each of a few steps: kind by row.
struct SStepTurns
{
    std::vector<double> speeds;
    std::vector<double> minutes;
    std::vector<double> cos;
    std::vector<double> sin;
};

std::shared_ptr<const SStepTurns> SharedStepTurns(const std::vector<double>& speeds,
                                                  std::initializer_list<double> minutes)
{
    // Predictors of one table share one entry; a few tables or step lists take a few.
    static std::mutex mutex;
    static std::vector<std::shared_ptr<const SStepTurns>> kept;
    const std::lock_guard lock(mutex);
    for (const auto& turns : kept)
        if (turns->speeds == speeds &&
            std::equal(minutes.begin(), minutes.end(), turns->minutes.begin(), turns->minutes.end()))
            return turns;
    auto turns = std::make_shared<SStepTurns>();
    turns->speeds = speeds;
    turns->minutes.assign(minutes.begin(), minutes.end());
    const std::size_t n = speeds.size();
    turns->cos.resize(n * minutes.size());
    turns->sin.resize(n * minutes.size());
    std::size_t kind = 0;
    for (const double step : minutes)
    {
        for (std::size_t i = 0; i < n; ++i)
        {
            // As Build turns a term of this speed.
            const double angle = speeds[i] * step * kRadiansPerDegree;
            turns->cos[kind * n + i] = std::cos(angle);
            turns->sin[kind * n + i] = std::sin(angle);
        }
        ++kind;
    }
    if (kept.size() >= 4)
        kept.erase(kept.begin());
    kept.push_back(turns);
    return turns;
}
} // namespace

void CRateSteps::Build(const CHarmonicTerms& terms, std::initializer_list<double> minutes,
                       const std::vector<double>& rowSpeeds, std::span<const std::int32_t> rows)
{
    const std::shared_ptr<const SStepTurns> turns = SharedStepTurns(rowSpeeds, minutes);
    m_speed.assign(terms.Speed(), terms.Speed() + terms.m_padded);
    const std::size_t n = m_speed.size();
    const std::size_t r = rowSpeeds.size();
    m_cos.assign(n * minutes.size(), 1.0);
    m_sin.assign(n * minutes.size(), 0.0);
    std::size_t kind = 0;
    for (const double step : minutes)
    {
        for (std::size_t i = 0; i < n; ++i)
        {
            const std::int32_t row = i < rows.size() ? rows[i] : -1;
            // A term of its row's speed takes the row's turn; any other (the padding) is turned here.
            if (row >= 0 && static_cast<std::size_t>(row) < r &&
                rowSpeeds[static_cast<std::size_t>(row)] == m_speed[i])
            {
                m_cos[kind * n + i] = turns->cos[kind * r + static_cast<std::size_t>(row)];
                m_sin[kind * n + i] = turns->sin[kind * r + static_cast<std::size_t>(row)];
            }
            else
            {
                const double angle = m_speed[i] * step * kRadiansPerDegree;
                m_cos[kind * n + i] = std::cos(angle);
                m_sin[kind * n + i] = std::sin(angle);
            }
        }
        ++kind;
    }
}

void CHarmonicTerms::SumHeights(const double* t, std::size_t n, double* out) const
{
    bool vector = m_vector;
    for (std::size_t j = 0; j < n && vector; ++j)
        vector = InVectorRange(t[j]);
    if (vector)
    {
        Kernels().heights(Phase(), Speed(), Amplitude(), m_count, t, n, out);
        return;
    }
    for (std::size_t j = 0; j < n; ++j)
        out[j] = SumHeight(t[j]);
}
} // namespace tide
