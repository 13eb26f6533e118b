// Both axes' tick lists of a tide graph rebuilt and labelled, as every stale layout does: 24 hours across
// at most 12 marks and -1.3 .. 3.7 m at most 10 marks, six significant digits. Target: under 20 us.
#include "graph/TickMark.h"

#include <benchmark/benchmark.h>

namespace
{
void BM_BuildBothAxes(benchmark::State& state)
{
    graph::CTickMarkList x, y;
    const graph::CFormatRealSimple format(graph::MakeLabelFormat(6));
    for (auto _ : state)
    {
        x.Build(0, 24, 12, 0);
        y.Build(-1.3, 5.0, 10, 0.1);
        benchmark::DoNotOptimize(x.FormatLabels(format) + y.FormatLabels(format));
        benchmark::DoNotOptimize(x.GetMaxLabelLength() + y.GetMaxLabelLength());
    }
}
BENCHMARK(BM_BuildBothAxes)->Unit(benchmark::kMicrosecond);
} // namespace
