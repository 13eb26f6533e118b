#include "engine/HarmonicSum.h"

#include "engine/AstronomicalArguments.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Products and sums stay separately rounded in every machine variant, so that all of them (and the library
// path) give the same arguments and the same results.
#pragma GCC optimize("fp-contract=off")

namespace tide
{
namespace
{
using v4d = double __attribute__((vector_size(32)));
using v4u = unsigned long long __attribute__((vector_size(32)));

// Minutes of a day: the time argument of every sum lies in [0, 1440).
constexpr double kDayMinutes = 1440.0;

// Arguments up to this size (radians) are reduced exactly enough: k x kPio2Hi stays exact for up to 2^24
// quarter turns, and the three parts of pi/2 carry about 110 bits. The arguments of this server reach a
// few million radians (V is not reduced modulo 360 degrees) until long after the year 3000.
constexpr double kVectorLimit = 1.0e7;
constexpr double kTwoOverPi = 0.6366197723675814;
constexpr double kPio2Hi = 0x1.921fb54p+0;       // pi/2 to 29 bits
constexpr double kPio2Mid = 0x1.10b46118p-30;    // the next 30 bits
constexpr double kPio2Lo = 0x1.313198a2e037p-61; // the rest
constexpr double kRoundShift = 0x1.8p52;         // adding it rounds to an integer kept in the low bits

// Minimax polynomials of sin and cos on [-pi/4, pi/4] (the coefficients of fdlibm's kernels).
constexpr double kS1 = -1.66666666666666324348e-01;
constexpr double kS2 = 8.33333333332248946124e-03;
constexpr double kS3 = -1.98412698298579493134e-04;
constexpr double kS4 = 2.75573137070700676789e-06;
constexpr double kS5 = -2.50507602534068634195e-08;
constexpr double kS6 = 1.58969099521155010221e-10;
constexpr double kC1 = 4.16666666666666019037e-02;
constexpr double kC2 = -1.38888888888741095749e-03;
constexpr double kC3 = 2.48015872894767294178e-05;
constexpr double kC4 = -2.75573143513906633035e-07;
constexpr double kC5 = 2.08757232129817482790e-09;
constexpr double kC6 = -1.13596475577881948265e-11;

// The helpers pass vectors by reference: they are inlined into each machine variant of the callers, and
// a vector passed by value would change the calling convention between the variants.
[[gnu::always_inline]] inline void Load(const double* p, v4d& v)
{
    std::memcpy(&v, p, sizeof v);
}

// x = k pi/2 + r with |r| <= pi/4 (a little more at the rounding edges); q = k mod 4.
[[gnu::always_inline]] inline void Reduce(const v4d& x, v4d& r, v4u& q)
{
    v4d k = x * kTwoOverPi + kRoundShift;
    q = (v4u)k & 3;
    k -= kRoundShift;
    r = x - k * kPio2Hi;
    r -= k * kPio2Mid;
    r -= k * kPio2Lo;
}

[[gnu::always_inline]] inline void SinCosKernel(const v4d& r, v4d& s, v4d& c)
{
    const v4d z = r * r;
    const v4d ps = kS2 + z * (kS3 + z * (kS4 + z * (kS5 + z * kS6)));
    s = r + (z * r) * (kS1 + z * ps);
    const v4d pc = z * (kC1 + z * (kC2 + z * (kC3 + z * (kC4 + z * (kC5 + z * kC6)))));
    const v4d hz = 0.5 * z;
    const v4d w = 1.0 - hz;
    c = w + (((1.0 - w) - hz) + z * pc);
}

// The quadrant picks sin or cos of r and a sign: cos x is c, -s, -c, s and sin x is s, c, -s, -c.
[[gnu::always_inline]] inline void Cos(const v4d& x, v4d& out)
{
    v4d r, s, c;
    v4u q;
    Reduce(x, r, q);
    SinCosKernel(r, s, c);
    const v4u swap = -(q & 1);
    const v4u sign = ((q + 1) & 2) << 62;
    const v4u bits = (((v4u)c & ~swap) | ((v4u)s & swap)) ^ sign;
    out = (v4d)bits;
}

[[gnu::always_inline]] inline void Sin(const v4d& x, v4d& out)
{
    v4d r, s, c;
    v4u q;
    Reduce(x, r, q);
    SinCosKernel(r, s, c);
    const v4u swap = -(q & 1);
    const v4u sign = (q & 2) << 62;
    const v4u bits = (((v4u)s & ~swap) | ((v4u)c & swap)) ^ sign;
    out = (v4d)bits;
}

[[gnu::always_inline]] inline double Total(const v4d& v)
{
    return (v[0] + v[1]) + (v[2] + v[3]);
}

#define ZV_MACHINE_VARIANTS __attribute__((target_clones("arch=x86-64-v3", "default")))

ZV_MACHINE_VARIANTS
double VectorHeight(const double* phase, const double* speed, const double* amplitude, std::size_t padded,
                    double t)
{
    v4d sum = {0, 0, 0, 0};
    for (std::size_t i = 0; i < padded; i += 4)
    {
        v4d p, w, a, c;
        Load(phase + i, p);
        Load(speed + i, w);
        Load(amplitude + i, a);
        Cos((p + w * t) * kRadiansPerDegree, c);
        sum += a * c;
    }
    return Total(sum);
}

ZV_MACHINE_VARIANTS
double VectorHeightCurvature(const double* phase, const double* speed, const double* amplitude,
                             const double* speedSquared, std::size_t padded, double t, double& curvature)
{
    v4d sum = {0, 0, 0, 0};
    v4d bend = {0, 0, 0, 0};
    for (std::size_t i = 0; i < padded; i += 4)
    {
        v4d p, w, a, w2, c;
        Load(phase + i, p);
        Load(speed + i, w);
        Load(amplitude + i, a);
        Load(speedSquared + i, w2);
        Cos((p + w * t) * kRadiansPerDegree, c);
        const v4d term = a * c;
        sum += term;
        bend -= w2 * term;
    }
    curvature = Total(bend);
    return Total(sum);
}

ZV_MACHINE_VARIANTS
double VectorRate(const double* phase, const double* speed, const double* amplitudeSpeed, std::size_t padded,
                  double t)
{
    v4d sum = {0, 0, 0, 0};
    for (std::size_t i = 0; i < padded; i += 4)
    {
        v4d p, w, aw, s;
        Load(phase + i, p);
        Load(speed + i, w);
        Load(amplitudeSpeed + i, aw);
        Sin((p + w * t) * kRadiansPerDegree, s);
        sum += aw * s;
    }
    return Total(sum);
}

// Four times per vector, the terms in list order in each lane.
ZV_MACHINE_VARIANTS
void VectorHeights(const double* phase, const double* speed, const double* amplitude, std::size_t count,
                   const double* t, std::size_t n, double* out)
{
    for (std::size_t j = 0; j < n; j += 4)
    {
        const std::size_t m = std::min<std::size_t>(4, n - j);
        v4d tv = {t[j], t[j], t[j], t[j]};
        for (std::size_t l = 1; l < m; ++l)
            tv[l] = t[j + l];
        v4d sum = {0, 0, 0, 0};
        for (std::size_t i = 0; i < count; ++i)
        {
            v4d c;
            Cos((phase[i] + speed[i] * tv) * kRadiansPerDegree, c);
            sum += amplitude[i] * c;
        }
        for (std::size_t l = 0; l < m; ++l)
            out[j + l] = sum[l];
    }
}

bool InVectorRange(double t)
{
    return std::fabs(t) <= kDayMinutes;
}
} // namespace

void CHarmonicTerms::Resize(std::size_t count)
{
    m_count = count;
    m_padded = (count + kWidth - 1) / kWidth * kWidth;
    for (auto* v : {&m_phase, &m_speed, &m_amplitude, &m_amplitudeSpeed, &m_speedSquared})
        v->assign(m_padded, 0.0);
    m_vector = false;
}

void CHarmonicTerms::Set(std::size_t i, double phase, double speed, double amplitude)
{
    m_phase[i] = phase;
    m_speed[i] = speed;
    m_amplitude[i] = amplitude;
    m_amplitudeSpeed[i] = amplitude * speed;
    m_speedSquared[i] = speed * speed;
}

void CHarmonicTerms::Seal()
{
    double largest = 0.0;
    for (std::size_t i = 0; i < m_count; ++i)
        largest = std::max(largest,
                           (std::fabs(m_phase[i]) + std::fabs(m_speed[i]) * kDayMinutes) * kRadiansPerDegree);
    // Not-a-number fails the comparison and takes the library path too.
    m_vector = largest < kVectorLimit;
}

double CHarmonicTerms::SumHeight(double t) const
{
    if (m_vector && InVectorRange(t))
        return VectorHeight(m_phase.data(), m_speed.data(), m_amplitude.data(), m_padded, t);
    double h = 0.0;
    for (std::size_t i = 0; i < m_count; ++i)
        h += m_amplitude[i] * std::cos((m_phase[i] + m_speed[i] * t) * kRadiansPerDegree);
    return h;
}

double CHarmonicTerms::SumHeight(double t, double& curvature) const
{
    if (m_vector && InVectorRange(t))
        return VectorHeightCurvature(m_phase.data(), m_speed.data(), m_amplitude.data(),
                                     m_speedSquared.data(), m_padded, t, curvature);
    double h = 0.0;
    curvature = 0.0;
    for (std::size_t i = 0; i < m_count; ++i)
    {
        const double c = m_amplitude[i] * std::cos((m_phase[i] + m_speed[i] * t) * kRadiansPerDegree);
        h += c;
        curvature -= m_speedSquared[i] * c;
    }
    return h;
}

double CHarmonicTerms::SumRate(double t) const
{
    if (m_vector && InVectorRange(t))
        return VectorRate(m_phase.data(), m_speed.data(), m_amplitudeSpeed.data(), m_padded, t);
    double r = 0.0;
    for (std::size_t i = 0; i < m_count; ++i)
        r += m_amplitudeSpeed[i] * std::sin((m_phase[i] + m_speed[i] * t) * kRadiansPerDegree);
    return r;
}

void CHarmonicTerms::SumHeights(const double* t, std::size_t n, double* out) const
{
    bool vector = m_vector;
    for (std::size_t j = 0; j < n && vector; ++j)
        vector = InVectorRange(t[j]);
    if (vector)
    {
        VectorHeights(m_phase.data(), m_speed.data(), m_amplitude.data(), m_count, t, n, out);
        return;
    }
    for (std::size_t j = 0; j < n; ++j)
        out[j] = SumHeight(t[j]);
}
} // namespace tide
