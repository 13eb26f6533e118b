// The chart's paint and its draw passes at a large screen's size: a paint only places finished buffers
// (and may start a pass), so it must stay a few milliseconds even while the thread draws a long pass.

#include "vcx/ChartBase.h"
#include "vcx/ChartTesting.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

using namespace vcxtest;

namespace
{
constexpr int kWidth = 2560;
constexpr int kHeight = 1440;

class CBenchDriver : public winx::ITickerTimerDriver
{
public:
    winx::TickerTimerId SetTimer(int) override { return 1; }
    void KillTimer(winx::TickerTimerId) override {}
};

class CBenchChart : public vcx::CChartBase
{
public:
    explicit CBenchChart(CFakeWindow* window) : CChartBase(window) {}
    void BeginChange() override {}
    void EndChange() override {}
    bool RenderToBitmap(winx::CDIBSection&, const geo::SIZE&) override { return false; }
    void OnDrawFailure(const std::shared_ptr<env::CInformationAboutException>&) override {}
};

// A chart at the screen's size over the two earth layers, its buffers drawn and up to date.
struct SBench
{
    CBenchDriver driver;
    CFakeWindow window;
    CSeaLayer sea;
    CIslandLayer island;
    std::vector<vc::CDrawingLayer*> layers{&sea, &island};
    std::unique_ptr<CBenchChart> chart;
    QImage screen{kWidth, kHeight, QImage::Format_RGB32};

    explicit SBench(double rotation)
    {
        winx::SetTickerTimerDriver(&driver);
        window.client = {0, 0, kWidth, kHeight};
        window.screen = {kWidth + 1, kHeight + 1};
        chart = std::make_unique<CBenchChart>(&window);
        chart->Create(200000, Point(50, 0), {}, Degrees(0), 20000, 2500000, layers, vcx::kChartDrawMessage);
        Settle();
        // Turned after the buffers were drawn, as while the user rotates: both buffers are placed by
        // their corners through the affine map. The layers are not told, so no pass starts.
        if (rotation != 0)
            chart->GetProjection()->SetRotation(Degrees(rotation), geo::NoAnchor);
    }
    ~SBench()
    {
        chart.reset();
        winx::SetTickerTimerDriver(nullptr);
    }
    // Paints, lets each pass finish and takes it, until the paint starts none.
    void Settle()
    {
        if (chart->IsRedrawPending())
            chart->OnTik(winx::TickerNumber<1>{});
        for (int i = 0; i < 10; ++i)
        {
            const std::size_t posts = window.target.PostCount();
            Paint();
            if (chart->GetBuffers()->GetRunner()->IsIdle())
                return;
            window.target.WaitForPosts(posts + 1);
            chart->OnDrawFinished();
        }
    }
    void Paint()
    {
        QPainter painter(&screen);
        chart->Draw(painter, false);
    }
};

void Paint(benchmark::State& state, double rotation)
{
    SBench bench(rotation);
    for (auto _ : state)
    {
        bench.Paint();
        benchmark::ClobberMemory();
    }
    // Nothing may have started: the measured paint is the copy alone.
    if (!bench.chart->GetBuffers()->GetRunner()->IsIdle())
        state.SkipWithError("a paint started a pass");
}

// The target: under 3 ms unrotated, under 10 ms at 30 degrees.
void BM_Paint2560x1440(benchmark::State& state)
{
    Paint(state, 0);
}
BENCHMARK(BM_Paint2560x1440)->Unit(benchmark::kMillisecond);

void BM_Paint2560x1440Rotated30(benchmark::State& state)
{
    Paint(state, 30);
}
BENCHMARK(BM_Paint2560x1440Rotated30)->Unit(benchmark::kMillisecond);

// Paints while the thread draws a pass whose sea takes 200 ms: none may wait for it (target: the
// longest under 5 ms). Reported as the mean and the longest paint of each pass.
void BM_RepaintDuringA200msPass(benchmark::State& state)
{
    SBench bench(0);
    bench.sea.m_delay = std::chrono::milliseconds(200);
    double longest = 0;
    int paints = 0;
    std::vector<double> times;
    for (auto _ : state)
    {
        // Panned a little: the first paint starts a pass; the rest only copy.
        bench.chart->ScrollBy(5, 0, true);
        bench.chart->OnTik(winx::TickerNumber<1>{});
        const std::size_t posts = bench.window.target.PostCount();
        bench.Paint();
        while (bench.window.target.PostCount() == posts)
        {
            const auto start = std::chrono::steady_clock::now();
            bench.Paint();
            const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
            longest = std::max(longest, took.count());
            times.push_back(took.count());
            ++paints;
        }
        bench.chart->OnDrawFinished();
    }
    std::sort(times.begin(), times.end());
    state.counters["longest_paint_ms"] = longest;
    state.counters["p99_paint_ms"] = times.empty() ? 0.0 : times[times.size() * 99 / 100];
    state.counters["median_paint_ms"] = times.empty() ? 0.0 : times[times.size() / 2];
    state.counters["paints_during_pass"] = benchmark::Counter(paints, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RepaintDuringA200msPass)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// One pass from start to the draw message and its taking: the sea on the thread, the island on the
// user-interface thread (full) or left out (half resolution, over four times the area).
void Pass(benchmark::State& state, bool full)
{
    SBench bench(0);
    for (auto _ : state)
    {
        bench.chart->GetBuffers()->GetBack()->full = full;
        const std::size_t posts = bench.window.target.PostCount();
        bench.chart->GetBuffers()->GetRunner()->Start(bench.chart->GetBuffers()->GetBack(),
                                                      *bench.chart->GetProjection(), {0, 0, kWidth, kHeight},
                                                      {0, 0}, 96);
        bench.window.target.WaitForPosts(posts + 1);
        bench.chart->GetBuffers()->TakeResult();
    }
}

void BM_FullPass2560x1440(benchmark::State& state)
{
    Pass(state, true);
}
BENCHMARK(BM_FullPass2560x1440)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HalfResolutionPass2560x1440(benchmark::State& state)
{
    Pass(state, false);
}
BENCHMARK(BM_HalfResolutionPass2560x1440)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
