// The formatters feed every table, graph label and entry control, so they are measured at table scale:
// a million numbers, a hundred thousand date-times, and a 1,000-row by 10-column table, which must
// format well under 50 ms.

#include "pmx/LocaleProvider.h"
#include "pvcui/Clock.h"
#include "pvcui/DateTimeFormatter.h"
#include "pvcui/DateTimeSpanFormatter.h"
#include "pvcui/DistanceFormatter.h"
#include "pvcui/SpeedFormatter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
using pvc::CDateTime;

const pvc::CTimeZone& Utc()
{
    return pvc::CTimeZone::GetDefault();
}

// A fixed date, used both as the first time formatted and as the pinned current time, so that runs
// on different days format the same values.
CDateTime Start()
{
    return CDateTime::FromLocalDateTime(2026, 3, 5, 0, 0, 0, 0, Utc(), CDateTime::AutomaticDst);
}

// Heights through a day, in metres, as a tide table lists them.
std::vector<double> Heights(int count)
{
    std::vector<double> values(size_t(count), 0.0);
    // The sine repeats about every 126 entries (2π / 0.05), and the small drift keeps the periods
    // from being identical. For 1,000 entries the values lie between about -3.25 and 2.85, so both
    // signs are formatted.
    for (int i = 0; i < count; ++i)
        values[size_t(i)] = 3.0 * std::sin(i * 0.05) - 0.25 + i * 1e-4;
    return values;
}

void BM_FormatDistance(benchmark::State& state)
{
    const pmx::CScopedLocaleProvider locale(pmx::CFixedLocaleProvider::EnglishUS());
    const pvcui::CDistanceFmtSigned formatter(0, 2, pvc::CDistance::Metres, u'.', 3);
    // Computed before the timed loop and then cycled through, so that the cost of the sine is not
    // measured.
    const std::vector<double> heights = Heights(1000);
    QString text;
    size_t i = 0;
    for (auto _ : state)
    {
        formatter.Format(text, pvc::CDistance(heights[i++ % heights.size()], pvc::CDistance::Metres));
        // Nothing reads the text, so without this the compiler might drop the work being timed.
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations());
}
// The iteration count is fixed at the million numbers wanted instead of being left to the library;
// each iteration formats one, so the reported time is per number.
BENCHMARK(BM_FormatDistance)->Iterations(1000000)->Unit(benchmark::kMicrosecond);

void BM_FormatSpeed(benchmark::State& state)
{
    const pmx::CScopedLocaleProvider locale(pmx::CFixedLocaleProvider::EnglishUS());
    const pvcui::CSpeedFmtSigned formatter(1, 3, pvc::CSpeed::Knots);
    const std::vector<double> speeds = Heights(1000);
    QString text;
    size_t i = 0;
    for (auto _ : state)
    {
        // The values are given in m/s but written in knots, so the unit conversion is part of what
        // is timed: 3 m/s is about 5.8 kn.
        formatter.Format(text, pvc::CSpeed(speeds[i++ % speeds.size()], pvc::CSpeed::MetresPerSecond));
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatSpeed)->Iterations(1000000)->Unit(benchmark::kMicrosecond);

void BM_FormatDateTime(benchmark::State& state)
{
    const pmx::CScopedLocaleProvider locale(pmx::CFixedLocaleProvider::EnglishUS());
    // Holds the current time at the start date until the function returns, so that text depending
    // on it is the same in each run.
    const pvcui::CScopedNow now(Start());
    // The first argument comes from the Arg values registered below; BM_FormatTable uses the same
    // numbers, 1 for the short form, 2 for the long date and 3 for the relative time.
    const pvcui::CDateTimeFormatter formatter(int(state.range(0)), 2, Utc(), LOCALE_USER_DEFAULT,
                                              CDateTime::AutomaticDst);
    const CDateTime start = Start();
    QString text;
    int i = 0;
    for (auto _ : state)
    {
        // Steps of 7 minutes over about a year.
        formatter.Format(text, start + pvc::CDateTimeSpan::FromDays((i++ % 75000) * 7.0 / 1440));
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations());
}
// Each style gets 100,000 iterations: 75,000 different times, then the first 25,000 again.
BENCHMARK(BM_FormatDateTime)->Arg(1)->Arg(2)->Arg(3)->Iterations(100000)->Unit(benchmark::kMicrosecond);

void BM_FormatSpan(benchmark::State& state)
{
    const pmx::CScopedLocaleProvider locale(pmx::CFixedLocaleProvider::EnglishUS());
    const pvcui::CDateTimeSpanFormatter formatter(false, 3, LOCALE_USER_DEFAULT);
    QString text;
    int i = 0;
    for (auto _ : state)
    {
        // Steps of 0.01234 day, about 17 min 46 s, run from zero to some 123 days before the count
        // wraps.
        formatter.Format(text, pvc::CDateTimeSpan::FromDays((i++ % 10000) * 0.01234));
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatSpan)->Iterations(100000)->Unit(benchmark::kMicrosecond);

// A tide table: time, relative time, height, depth below a datum, rise, duration, range, stream speed,
// distance, and the long date.
void BM_FormatTable(benchmark::State& state)
{
    const pmx::CScopedLocaleProvider locale(pmx::CFixedLocaleProvider::EnglishUS());
    const pvcui::CScopedNow now(Start());
    const pvcui::CDateTimeFormatter shortDateTime(1, 2, Utc(), LOCALE_USER_DEFAULT, CDateTime::AutomaticDst);
    const pvcui::CDateTimeFormatter relative(3, 2, Utc(), LOCALE_USER_DEFAULT, CDateTime::AutomaticDst);
    const pvcui::CDateTimeFormatter longDate(2, 0, Utc(), LOCALE_USER_DEFAULT, CDateTime::AutomaticDst);
    const pvcui::CDistanceFmtSigned height(0, 2, pvc::CDistance::Metres, u'.', 3);
    const pvcui::CDistanceFmtUnsigned depth(0, 2, pvc::CDistance::Feet, u'.', 2);
    const pvcui::CDistanceFmtUnsigned distance(3, 0, pvc::CDistance::NauticalMiles, u'.', 4);
    const pvcui::CSpeedFmtSigned speed(1, 3, pvc::CSpeed::Knots);
    const pvcui::CDateTimeSpanFormatter duration(false, 3, LOCALE_USER_DEFAULT);
    const pvcui::CDateTimeSpanFormatter rise(true, 0, LOCALE_USER_DEFAULT);
    const CDateTime start = Start();
    const std::vector<double> heights = Heights(1000);
    // One string per cell, created outside the timed loop; later passes write over the cells of
    // the pass before.
    std::vector<QString> cells(10000);
    for (auto _ : state)
    {
        for (int row = 0; row < 1000; ++row)
        {
            // Rows are 6.2 hours apart, roughly from one high or low water to the next, so 1,000
            // rows span about 258 days.
            const CDateTime time = start + pvc::CDateTimeSpan::FromDays(row * 6.2 / 24);
            const double h = heights[size_t(row)];
            // The cells lie row after row: row 3 owns cells 30 to 39.
            QString* line = &cells[size_t(row) * 10];
            shortDateTime.Format(line[0], time);
            relative.Format(line[1], time);
            height.Format(line[2], pvc::CDistance(h, pvc::CDistance::Metres));
            // Adding 4 lifts the lowest height, about -3.25, above zero, so the unsigned formatter
            // gets positive depths only.
            depth.Format(line[3], pvc::CDistance(h + 4, pvc::CDistance::Metres));
            // The height is reused as a number of hours, which gives spans of either sign: -1.5
            // becomes minus an hour and a half.
            rise.Format(line[4], pvc::CDateTimeSpan::FromDays(h / 24));
            duration.Format(line[5], pvc::CDateTimeSpan::FromDays(row * 0.01));
            height.Format(line[6], pvc::CDistance(h * 2, pvc::CDistance::Metres));
            speed.Format(line[7], pvc::CSpeed(h, pvc::CSpeed::Knots));
            distance.Format(line[8], pvc::CDistance(row * 123.4, pvc::CDistance::Metres));
            longDate.Format(line[9], time);
        }
        benchmark::DoNotOptimize(cells.data());
    }
    // An iteration is a whole table, so it counts as 10,000 items.
    state.SetItemsProcessed(state.iterations() * 10000);
}
// No iteration count is set, so the library picks one. The time reported is per table and can be
// held directly against the 50 ms limit.
BENCHMARK(BM_FormatTable)->Unit(benchmark::kMillisecond);
} // namespace
