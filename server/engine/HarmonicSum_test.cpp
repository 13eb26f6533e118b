#include "engine/HarmonicSum.h"

#include "engine/AstronomicalArguments.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace tide;

namespace
{
// The library's sums, term by term, in list order.
struct SReference
{
    std::vector<double> phase, speed, amplitude;

    double Theta(std::size_t i, double t) const { return (phase[i] + speed[i] * t) * kRadiansPerDegree; }
    double Height(double t, double* curvature = nullptr) const
    {
        double h = 0, bend = 0;
        for (std::size_t i = 0; i < phase.size(); ++i)
        {
            const double c = amplitude[i] * std::cos(Theta(i, t));
            h += c;
            bend -= speed[i] * speed[i] * c;
        }
        if (curvature != nullptr)
            *curvature = bend;
        return h;
    }
    double Rate(double t) const
    {
        double r = 0;
        for (std::size_t i = 0; i < phase.size(); ++i)
            r += amplitude[i] * speed[i] * std::sin(Theta(i, t));
        return r;
    }
};

class HarmonicSum : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        if (!SelectHarmonicKernels(GetParam()))
            GTEST_SKIP() << "this machine lacks kernel variant " << GetParam();
    }
    void TearDown() override
    {
        for (int variant = 2; variant >= 0 && !SelectHarmonicKernels(variant); --variant)
        {
        }
    }
};

// Every variant agrees with the library to rounding, for any number of terms (padding), arguments of up to
// ten million radians and the whole day.
TEST_P(HarmonicSum, AgreesWithTheLibrary)
{
    std::mt19937_64 random(GetParam() + 1);
    std::uniform_real_distribution<double> phase(-5.0e8, 5.0e8), speed(-3.0, 3.0), amplitude(0.0, 2.0),
        minutes(0.0, 1440.0);
    for (std::size_t count = 1; count <= 41; ++count)
    {
        CHarmonicTerms terms;
        terms.Resize(count);
        SReference reference;
        for (std::size_t i = 0; i < count; ++i)
        {
            // Small phases too, where the reduction does nothing.
            const double p = i % 5 == 0 ? phase(random) * 1e-7 : phase(random);
            reference.phase.push_back(p);
            reference.speed.push_back(speed(random));
            reference.amplitude.push_back(amplitude(random));
            terms.Set(i, p, reference.speed.back(), reference.amplitude.back());
        }
        terms.Seal();
        std::vector<double> times, heights(13);
        for (int k = 0; k < 13; ++k)
            times.push_back(k == 0 ? 0.0 : k == 1 ? 1440.0 : minutes(random));
        terms.SumHeights(times.data(), times.size(), heights.data());
        const double tolerance = 4e-16 * static_cast<double>(count) * 2.0;
        for (std::size_t k = 0; k < times.size(); ++k)
        {
            const double t = times[k];
            double curvature = 0, expectedCurvature = 0;
            const double expected = reference.Height(t, &expectedCurvature);
            EXPECT_NEAR(terms.SumHeight(t), expected, tolerance) << count;
            EXPECT_NEAR(terms.SumHeight(t, curvature), expected, tolerance) << count;
            EXPECT_NEAR(curvature, expectedCurvature, tolerance * 9) << count;
            EXPECT_NEAR(terms.SumRate(t), reference.Rate(t), tolerance * 3) << count;
            EXPECT_NEAR(heights[k], expected, tolerance) << count;
        }
    }
}

// Arguments beyond the reduction's range, and times outside the day, take the library's path.
TEST_P(HarmonicSum, LibraryPathBeyondTheRange)
{
    CHarmonicTerms terms;
    terms.Resize(3);
    SReference reference{{1.0e12, 100.0, -3.0e11}, {0.5, 0.25, 1.0}, {1.0, 0.5, 0.25}};
    for (std::size_t i = 0; i < 3; ++i)
        terms.Set(i, reference.phase[i], reference.speed[i], reference.amplitude[i]);
    terms.Seal();
    for (const double t : {0.0, 700.5, 1439.9})
    {
        EXPECT_EQ(terms.SumHeight(t), reference.Height(t));
        EXPECT_EQ(terms.SumRate(t), reference.Rate(t));
    }

    CHarmonicTerms small;
    small.Resize(1);
    small.Set(0, 10.0, 0.5, 1.0);
    small.Seal();
    SReference one{{10.0}, {0.5}, {1.0}};
    EXPECT_EQ(small.SumHeight(5.0e9), one.Height(5.0e9));

    CHarmonicTerms none;
    none.Resize(0);
    none.Seal();
    EXPECT_EQ(none.SumHeight(10.0), 0.0);
    EXPECT_EQ(none.SumRate(10.0), 0.0);
}

std::string VariantName(const ::testing::TestParamInfo<int>& info)
{
    return info.param == 0 ? "Plain" : info.param == 1 ? "Wide" : "Widest";
}

INSTANTIATE_TEST_SUITE_P(Variants, HarmonicSum, ::testing::Values(0, 1, 2), VariantName);
} // namespace
