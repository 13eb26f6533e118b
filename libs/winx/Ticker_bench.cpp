/*
 * Measures what one timer message costs with 200 active tickers, without a real timer. The stub
 * driver answers every request with id 1, the loop dispatches that same id itself, and a plain
 * counter serves as the clock.
 */
#include "winx/Ticker.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
class CBenchDriver : public winx::ITickerTimerDriver
{
public:
    winx::TickerTimerId SetTimer(int) override { return 1; }
    void KillTimer(winx::TickerTimerId) override {}
};

std::int64_t g_now = 0;
std::int64_t BenchClock()
{
    return g_now;
}

struct COwner
{
    long ticks = 0;
    winx::CTicker<0, COwner> ticker{this};
    void OnTik(winx::TickerNumber<0>) { ++ticks; }
};

// One timer message over 200 active tickers; every one of them due (dueEvery 1) or none.
void BM_Dispatch200Tickers(benchmark::State& state)
{
    CBenchDriver driver;
    winx::SetTickerTimerDriver(&driver);
    winx::SetTickerClock(BenchClock);
    const bool allDue = state.range(0) != 0;
    std::vector<std::unique_ptr<COwner>> owners;
    for (int i = 0; i < 200; ++i)
    {
        owners.push_back(std::make_unique<COwner>());
        owners.back()->ticker.StartSeconds(allDue ? 0 : 3600);
    }
    for (auto _ : state)
    {
        // A ticker is due only once the clock has passed its due time, so zero-interval tickers
        // need this step before every dispatch.
        ++g_now;
        winx::CTickerTimer::Dispatch(1);
    }
    benchmark::DoNotOptimize(owners.front()->ticks);
    // Destroying the owners stops their tickers, so it comes while the driver and clock are still
    // installed.
    owners.clear();
    winx::SetTickerClock(nullptr);
    winx::SetTickerTimerDriver(nullptr);
}
BENCHMARK(BM_Dispatch200Tickers)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
} // namespace
