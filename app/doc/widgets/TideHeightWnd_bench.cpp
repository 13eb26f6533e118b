// The tide height graph through the real prediction server: sampling a screen-wide graph (1920
// columns) and a printed one (6600 device pixels at 600 dpi), and one tick of the readout balloon.
#include "doc/Interests.h"
#include "doc/PredictorPort.h"
#include "doc/widgets/ServerPortTesting.h"
#include "doc/widgets/TideHeightWnd.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
using CPort = zvtest::CServerPort;

const pvc::CDateTime kHeightTime = pvc::CDateTime::FromOleDate(45914.25, pvc::CTimeZone::GetDefault(), 2);

void Resample(benchmark::State& state)
{
    CPort port;
    if (!port.Get())
    {
        state.SkipWithError("no prediction server");
        return;
    }
    hv::CTideHeightWnd graph(port.Get());
    graph.resize(800, 300);
    graph.SetPeriod(kHeightTime, 168, false, 0, 0);
    const int n = int(state.range(0));
    for (auto _ : state)
    {
        graph.Resample(n);
        benchmark::DoNotOptimize(graph.GetSamples().data());
    }
    state.counters["columns"] = double(graph.GetSamples().size());
}
BENCHMARK(Resample)->Arg(1920)->Arg(6600)->Unit(benchmark::kMillisecond);

// What a tick does with the cursor over the plot: the time and height under it into the balloon. (The
// offscreen platform finds no window under the cursor, so the tick's own test of that is left out.)
void ReadoutTick(benchmark::State& state)
{
    CPort port;
    if (!port.Get())
    {
        state.SkipWithError("no prediction server");
        return;
    }
    hv::CTideHeightWnd graph(port.Get());
    graph.StartReadout();
    graph.resize(1920, 400);
    graph.SetPeriod(kHeightTime, 168, false, 0, 0);
    double hours = 0;
    for (auto _ : state)
    {
        // A new column each tick, so the balloon's text changes.
        hours = hours < 160 ? hours + 0.0875 : 0;
        graph.GetBalloon().SetText(graph.ReadoutAt(hours));
    }
    state.counters["read"] = !graph.GetBalloon().GetText().contains(QStringLiteral("not available"));
}
BENCHMARK(ReadoutTick)->Unit(benchmark::kMicrosecond);
} // namespace
