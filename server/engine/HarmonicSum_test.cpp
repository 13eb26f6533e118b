#include "engine/HarmonicSum.h"

#include "engine/AstronomicalArguments.h"
#include "engine/Harmonics.h"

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

// Heights turned on step by step agree with those worked out afresh, for steps of a second to ten minutes,
// forwards and back, times jittered by their own rounding, and runs long enough to start afresh; a time
// outside the day sends the whole run the fresh way.
TEST_P(HarmonicSum, SteppedHeightsAgreeWithFreshOnes)
{
    std::mt19937_64 random(GetParam() + 7);
    std::uniform_real_distribution<double> phase(-720.0, 720.0), speed(-3.0, 3.0), amplitude(0.0, 2.0),
        jitter(-2e-8, 2e-8);
    for (const double step : {1.0, 1.0 / 60, 10.0, -1.0})
    {
        const std::size_t count = 37;
        CHarmonicTerms terms;
        terms.Resize(count);
        for (std::size_t i = 0; i < count; ++i)
            terms.Set(i, phase(random), speed(random), amplitude(random));
        terms.Seal();
        CRateSteps steps;
        steps.BuildHeightSteps(terms, step);
        const std::size_t n = 300;
        std::vector<double> times(n), heights(n), fresh(n);
        const double first = step > 0 ? 3.5 : 1436.5;
        for (std::size_t j = 0; j < n; ++j)
            times[j] = first + static_cast<double>(j) * step + jitter(random);
        terms.SumHeightsStepped(times.data(), n, steps, step, heights.data());
        for (std::size_t j = 0; j < n; ++j)
            EXPECT_NEAR(heights[j], terms.SumHeight(times[j]), 2e-13) << step << " " << j;

        times[n - 1] = 1441.0;
        terms.SumHeightsStepped(times.data(), n, steps, step, heights.data());
        terms.SumHeights(times.data(), n, fresh.data());
        EXPECT_EQ(heights, fresh) << step;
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

// Step turns taken from the rows of a table give exactly what turning each term gives: for terms of
// their rows' speeds, a term whose speed is not its row's, a row past the table, terms without a row and
// the padding; and again once shared, with another table asked in between.
TEST(RateSteps, SharedRowTurnsAreEachTermsOwn)
{
    const CHarmonics table;
    std::vector<double> otherSpeeds = table.GetSpeeds();
    for (double& speed : otherSpeeds)
        speed *= 1.5;
    const std::vector<std::int32_t> rows{51, 19, 10, 3, 222, 51, 400};
    CHarmonicTerms terms;
    terms.Resize(rows.size() + 2);
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        const std::int32_t row = rows[i];
        const double speed = row < table.GetRowCount() ? table.GetSpeed(row) : 0.7;
        terms.Set(i, 10.0 * double(i), i == 5 ? speed * 2 : speed, 0.5);
    }
    terms.Set(rows.size(), 0.0, 0.0411, 0.1);
    terms.Set(rows.size() + 1, 0.0, table.GetSpeed(7), 0.1);
    terms.Seal();
    const std::initializer_list<double> minutes = {32.0, 16.0, 8.0, 4.0, 2.0, 1.0, 0.5};
    const std::size_t padded =
        (rows.size() + 2 + CHarmonicTerms::kWidth - 1) / CHarmonicTerms::kWidth * CHarmonicTerms::kWidth;

    CRateSteps own;
    own.Build(terms, minutes);
    const std::vector<double>* const tables[] = {&table.GetSpeeds(), &otherSpeeds, &table.GetSpeeds()};
    for (const std::vector<double>* speeds : tables)
    {
        CRateSteps shared;
        shared.Build(terms, minutes, *speeds, rows);
        ASSERT_TRUE(shared.Fits(terms));
        for (std::size_t kind = 0; kind < minutes.size(); ++kind)
        {
            for (std::size_t i = 0; i < padded; ++i)
            {
                EXPECT_EQ(shared.Cos(kind)[i], own.Cos(kind)[i]) << "kind " << kind << " term " << i;
                EXPECT_EQ(shared.Sin(kind)[i], own.Sin(kind)[i]) << "kind " << kind << " term " << i;
            }
        }
    }
}

std::string VariantName(const ::testing::TestParamInfo<int>& info)
{
    return info.param == 0 ? "Plain" : info.param == 1 ? "Wide" : "Widest";
}

INSTANTIATE_TEST_SUITE_P(Variants, HarmonicSum, ::testing::Values(0, 1, 2), VariantName);
} // namespace
