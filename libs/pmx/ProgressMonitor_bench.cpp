#include "pmx/ProgressMonitor.h"

#include <benchmark/benchmark.h>

namespace
{
struct CCountingMonitor : pmx::CProgressMonitor
{
    long shown = 0;
    void ShowProgress(int, int, const QString&) override { ++shown; }
};

// A job that steps through 10^7 items, checking for a cancel at each.
void BM_TenMillionSteps(benchmark::State& state)
{
    constexpr int kSteps = 10'000'000;
    CCountingMonitor monitor;
    for (auto _ : state)
    {
        monitor.Reset();
        monitor.Start(kSteps, QStringLiteral("Items"));
        for (int i = 0; i < kSteps; ++i)
            monitor.Step(true);
    }
    benchmark::DoNotOptimize(monitor.shown);
}
BENCHMARK(BM_TenMillionSteps)->Unit(benchmark::kMillisecond);
} // namespace
