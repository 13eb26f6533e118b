// Writing a statistics page's document: three tables of 32 rows (target: well under 0.2 ms).
#include "rtf/DocumentTesting.h"

#include <benchmark/benchmark.h>

static void BM_WriteStatisticsDocument(benchmark::State& state)
{
    const rtf::Document doc = rtf::testing::StatisticsDocument();
    for (auto _ : state)
    {
        std::string text = doc.Write();
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_WriteStatisticsDocument)->Unit(benchmark::kMicrosecond);

// The page's whole cycle: building the model and writing it.
static void BM_BuildAndWriteStatisticsDocument(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::string text = rtf::testing::StatisticsDocument().Write();
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_BuildAndWriteStatisticsDocument)->Unit(benchmark::kMicrosecond);
