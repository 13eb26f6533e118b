// Through the real prediction server: the safe periods page's 30-day scan (43,200 heights, one a minute)
// and a year of the extreme statistics page (31 days and 12 months of high and low waters).
#include "doc/PeriodScan.h"
#include "doc/PredictorPort.h"
#include "doc/widgets/ServerPortTesting.h"
#include "doc/widgets/PortPageExtremeStats.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
using CPort = zvtest::CServerPort;

const pvc::CDateTime kStart = pvc::CDateTime::FromOleDate(45901.0, pvc::CTimeZone::GetDefault(), 2);

void ScanThirtyDays(benchmark::State& state)
{
    CPort port;
    if (!port.Get())
    {
        state.SkipWithError("no prediction server");
        return;
    }
    std::size_t periods = 0;
    for (auto _ : state)
    {
        const hv::SPeriodScan scan = hv::ScanPeriods(*port.Get(), kStart, hv::SafeHeightCondition(0.5, 2.5));
        periods = scan.periods.size();
        benchmark::DoNotOptimize(periods);
    }
    state.counters["periods"] = double(periods);
}
BENCHMARK(ScanThirtyDays)->Unit(benchmark::kMillisecond);

void ExtremeStatisticsOfAYear(benchmark::State& state)
{
    zvtest::EnsureApplication();
    CPort port;
    if (!port.Get())
    {
        state.SkipWithError("no prediction server");
        return;
    }
    hv::CPortPageExtremeStats page(port.Get());
    // 1 January 2025: a month of 31 days.
    const pvc::CDateTime time = pvc::CDateTime::FromOleDate(45658.5, pvc::CTimeZone::GetDefault(), 2);
    for (auto _ : state)
    {
        page.ComputeExtremes(time);
        benchmark::DoNotOptimize(page.GetAnnual().highest);
    }
    state.counters["days"] = double(page.GetDaily().size());
}
BENCHMARK(ExtremeStatisticsOfAYear)->Unit(benchmark::kMillisecond);
} // namespace
