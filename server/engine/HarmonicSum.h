#pragma once
// The sums over the constituent terms of one list for one day, the inner loop of every height, rate and
// turning-point search: h = sum of a cos(theta), R = sum of a w sin(theta), curvature = -sum of w^2 a
// cos(theta), theta = (phase + w t) x 0.017453293, t in minutes since 00:00 station standard time.
//
// The terms are kept contiguous, one array per quantity, padded with zero terms to a multiple of the
// vector width. Cosines and sines are evaluated four or eight at a time with our own argument reduction
// and polynomial, which agree with the C library's to within a unit or two in the last place; the widest
// vectors and the fused multiply-add of the machine are used when present. Arguments beyond the
// reduction's range fall back to the C library, one term at a time.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

namespace tide
{
class CRateSteps;

// The sine and cosine of each term's angle at the latest time of a run of steps.
struct CRateState
{
    std::vector<double> s;
    std::vector<double> c;
};

class CHarmonicTerms
{
public:
    // Terms are padded to a multiple of the widest vector.
    static constexpr std::size_t kWidth = 8;

    // Room for count terms, all zero. Allocates; the other operations never do.
    void Resize(std::size_t count);
    std::size_t GetCount() const { return m_count; }

    // Term i: phase in degrees (V + u - g), speed in degrees per minute, amplitude f H.
    void Set(std::size_t i, double phase, double speed, double amplitude);
    // Call after setting the terms: decides whether the vector path covers every argument of the day.
    void Seal();

    // Sum of a cos(theta) at t minutes.
    double SumHeight(double t) const;
    // The same, and the curvature -sum w^2 a cos(theta).
    double SumHeight(double t, double& curvature) const;
    // Sum of a w sin(theta): the negative of the rate of change of the height.
    double SumRate(double t) const;
    // out[j] = SumHeight(t[j]) for j < n, with the terms summed in list order.
    void SumHeights(const double* t, std::size_t n, double* out) const;
    // The same for times about step minutes apart (t[0] + j step, give or take their rounding), steps built
    // for these speeds by CRateSteps::BuildHeightSteps(step): the terms are turned on from one vector of
    // times to the next rather than worked out afresh, within a few 1e-13 of SumHeight for heights of a few
    // metres.
    void SumHeightsStepped(const double* t, std::size_t n, const CRateSteps& steps, double step,
                           double* out) const;

    // Whether SumRate at t can start a run of steps (StartRate, then StepRate).
    bool CanStep(double t) const;
    // SumRate(t), keeping each term's sine and cosine in state for StepRate.
    double StartRate(double t, CRateState& state) const;
    // SumRate one step of steps' kind further on (back: earlier) from the time of state, which moves there.
    // The step's cosine and sine turn each term: no new sine, at the cost of the last bits.
    double StepRate(const CRateSteps& steps, std::size_t kind, bool back, CRateState& state) const;

private:
    friend class CRateSteps;
    std::size_t m_count = 0;
    std::size_t m_padded = 0;
    bool m_vector = false;
    // Phase, speed, amplitude, a w and w^2 of the padded terms, one after the other in one block.
    std::vector<double> m_data;
    double* Column(std::size_t k) { return m_data.data() + k * m_padded; }
    const double* Column(std::size_t k) const { return m_data.data() + k * m_padded; }
    const double* Phase() const { return Column(0); }
    const double* Speed() const { return Column(1); }
    const double* Amplitude() const { return Column(2); }
    const double* AmplitudeSpeed() const { return Column(3); }
    const double* SpeedSquared() const { return Column(4); }
};

// Each term turned by a few fixed steps of time, for terms of the same speeds as those it was built for.
class CRateSteps
{
public:
    // The steps in minutes; their cosines and sines for the speeds of terms.
    void Build(const CHarmonicTerms& terms, std::initializer_list<double> minutes);
    // The same for terms whose term i has the speed of row rows[i] of a table of speeds: each row's
    // cosines and sines are worked out once per process for the table and the steps, and shared.
    void Build(const CHarmonicTerms& terms, std::initializer_list<double> minutes,
               const std::vector<double>& rowSpeeds, std::span<const std::int32_t> rows);
    // The turns that CHarmonicTerms::SumHeightsStepped takes for times step minutes apart.
    void BuildHeightSteps(const CHarmonicTerms& terms, double step);
    // Whether the speeds of terms are those it was built for.
    bool Fits(const CHarmonicTerms& terms) const
    {
        return !m_speed.empty() && m_speed.size() == terms.m_padded &&
               std::equal(m_speed.begin(), m_speed.end(), terms.Speed());
    }
    const double* Cos(std::size_t kind) const { return m_cos.data() + kind * m_speed.size(); }
    const double* Sin(std::size_t kind) const { return m_sin.data() + kind * m_speed.size(); }

private:
    std::vector<double> m_speed;
    std::vector<double> m_cos; // kind by term
    std::vector<double> m_sin;
};

// For tests: makes every sum use the kernels for plain x86-64 (0), 256-bit vectors with fused multiply-add
// (1) or 512-bit vectors (2); false, changing nothing, when this machine cannot run them. The server
// itself picks the widest the machine has.
bool SelectHarmonicKernels(int variant);
} // namespace tide
