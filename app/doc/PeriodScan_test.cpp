// The minute-by-minute period scan over scripted heights: a smooth tide whose crossings are known, and
// short windows that show the open ends, the strict limits, the last minute and failed minutes.

#include "doc/PeriodScan.h"

#include "pvc/TimeZone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace
{
const pvc::CDateTime kStart =
    pvc::CDateTime::FromLocalDateTime(2025, 6, 1, 0, 0, 0, 0, pvc::CTimeZone::GetDefault(),
                                      pvc::CDateTime::AutomaticDst)
        .Truncate(pvc::CDateTime::Minute, pvc::CTimeZone::GetDefault(), pvc::CDateTime::AutomaticDst);

// The minute of the window a time falls on; -1 for an open end.
int MinuteOf(const pvc::CDateTime& t)
{
    return t.IsUninitialised() ? -1 : int(std::lround((t - kStart).GetValue() * 1440));
}

// A short window's heights, one a minute; nothing is a failed prediction.
using Heights = std::vector<std::optional<double>>;

hv::SPeriodScan Scan(const Heights& heights, double lower, double upper)
{
    const hv::HeightFunction height = [&heights](const pvc::CDateTime& t, double& metres)
    {
        const std::optional<double>& h = heights.at(std::size_t(MinuteOf(t)));
        metres = h.value_or(0);
        return h.has_value();
    };
    return hv::ScanPeriods(kStart, int(heights.size()), height, hv::SafeHeightCondition(lower, upper));
}

// "a-b" per period, minutes of the window, "." for an open end.
std::string Describe(const hv::SPeriodScan& scan)
{
    if (scan.unable)
        return "unable";
    std::string text;
    for (const hv::SPeriod& p : scan.periods)
    {
        const auto part = [](const pvc::CDateTime& t)
        { return t.IsUninitialised() ? std::string(".") : std::to_string(MinuteOf(t)); };
        text += (text.empty() ? "" : " ") + part(p.start) + "-" + part(p.end);
    }
    return text;
}

constexpr std::nullopt_t X = std::nullopt;

TEST(PeriodScan, ShortWindows)
{
    // Safe means strictly between 1 and 3.
    struct SCase
    {
        const char* what;
        Heights heights;
        std::string expected;
    };
    const SCase cases[] = {
        {"never inside", {0, 0.5, 1, 3, 4, 1}, ""},
        {"always inside", {2, 2, 2, 2, 2}, ".-."},
        {"limits are not safe", {1, 2, 3, 2, 1, 2.5, 3}, "1-1 3-3 5-5"},
        {"starts inside, ends outside", {2, 2, 0, 0, 0}, ".-1"},
        {"starts outside, ends inside", {0, 0, 2, 2, 2}, "2-."},
        {"one period in the middle", {0, 2, 2, 2, 0, 0}, "1-3"},
        {"begins two minutes before the end", {0, 0, 0, 2, 2}, "3-."},
        {"begins in the last minute: not listed", {0, 0, 0, 0, 2}, ""},
        {"ends in the last minute", {0, 2, 2, 2, 0}, "1-3"},
        {"one-minute window inside", {2}, ".-."},
        {"failed minute splits a period", {2, 2, X, 2, 2}, ".-1 3-."},
        {"failed minutes never start one", {0, X, X, 0, 0}, ""},
        {"a drying port: failure is no zero height", {-1, -1, X, -1}, ""},
        {"failed last minute ends the period", {0, 2, 2, 2, X}, "1-3"},
        {"failed first minute", {X, 2, 2, 2}, "unable"},
        {"every minute failed", {X, X, X}, "unable"},
        {"empty window", {}, "unable"},
    };
    for (const SCase& c : cases)
    {
        // The drying case scans a range around zero, where a failure read as 0 m would look safe.
        const bool drying = std::string(c.what).starts_with("a drying");
        EXPECT_EQ(Describe(Scan(c.heights, drying ? -0.5 : 1, drying ? 0.5 : 3)), c.expected) << c.what;
    }
}

TEST(PeriodScan, AlwaysOnlyForOneOpenPeriod)
{
    EXPECT_TRUE(Scan({2, 2, 2}, 1, 3).IsAlways());
    EXPECT_FALSE(Scan({2, 2, 0}, 1, 3).IsAlways());
    EXPECT_FALSE(Scan({0, 2, 2}, 1, 3).IsAlways());
    EXPECT_FALSE(Scan({X, 2, 2}, 1, 3).IsAlways());
}

// A tide of two cosines over 30 days: every bound is the first or last whole minute inside the limits
// next to a crossing found by bisection on the continuous curve.
TEST(PeriodScan, BoundsAreTheCrossingsToTheMinute)
{
    const double pi = std::numbers::pi;
    const auto tide = [pi](double minute) {
        return 1.8 * std::cos(2 * pi * minute / 745.2) + 0.6 * std::cos(2 * pi * minute / 1490.4 + 0.7) + 2.0;
    };
    const double lower = 1.1, upper = 3.4;
    const int minutes = 30 * 1440;

    int calls = 0;
    const hv::HeightFunction height = [&](const pvc::CDateTime& t, double& metres)
    {
        ++calls;
        metres = tide((t - kStart).GetValue() * 1440);
        return true;
    };
    const hv::SPeriodScan scan =
        hv::ScanPeriods(kStart, minutes, height, hv::SafeHeightCondition(lower, upper));
    EXPECT_EQ(calls, minutes);

    // The crossings of either limit, by bisection between minutes where the condition changes sign.
    const auto inside = [&](double m) { return lower < tide(m) && tide(m) < upper; };
    std::vector<double> ups, downs;
    for (int m = 0; m + 1 < minutes; ++m)
    {
        if (inside(m) == inside(m + 1))
            continue;
        const double limit = std::abs(tide(m) - lower) < std::abs(tide(m) - upper) ? lower : upper;
        double a = m, b = m + 1;
        for (int k = 0; k < 60; ++k)
        {
            const double c = (a + b) / 2;
            ((tide(a) - limit) * (tide(c) - limit) <= 0 ? b : a) = c;
        }
        (inside(m) ? downs : ups).push_back(a);
    }
    ASSERT_GT(ups.size(), 50u);
    ASSERT_FALSE(inside(0)) << "the window starts outside, so crossings pair up";
    std::vector<std::pair<int, int>> expected;
    for (std::size_t i = 0; i < ups.size(); ++i)
        if (i < downs.size())
            expected.emplace_back(int(std::ceil(ups[i])), int(std::floor(downs[i])));
        else if (std::ceil(ups[i]) < minutes - 1)
            expected.emplace_back(int(std::ceil(ups[i])), -1);
    std::vector<std::pair<int, int>> found;
    for (const hv::SPeriod& p : scan.periods)
        found.emplace_back(MinuteOf(p.start), MinuteOf(p.end));
    EXPECT_EQ(found, expected);
}

TEST(PeriodScan, MinutesStayOnTheGridOverThirtyDays)
{
    std::vector<pvc::CDateTime> seen;
    const hv::HeightFunction height = [&](const pvc::CDateTime& t, double& metres)
    {
        seen.push_back(t);
        metres = 0;
        return true;
    };
    hv::ScanPeriods(kStart, 30 * 1440, height, [](double) { return false; });
    ASSERT_EQ(seen.size(), 43200u);
    EXPECT_EQ(seen.front(), kStart);
    for (std::size_t i : {1u, 1439u, 1440u, 43199u})
        EXPECT_NEAR((seen[i] - kStart).GetValue() * 86400, double(i) * 60, 1e-3) << i;
}
} // namespace
