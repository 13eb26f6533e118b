// Parsing and importing a library text of a published one's size: its colour tables and every vector
// symbol, line style and pattern.
#include "pmx/ProgressMonitor.h"
#include "s57/PresLibFile_Palettes.h"
#include "s57/PresLibFile_Symbols.h"
#include "testing/TemporaryRegistry.h"
#include "testing/preslib/GeneratedLibrary.h"

#include <benchmark/benchmark.h>

namespace
{
class CNoSymbols : public s57::CPointSymbolFinder
{
public:
    bool ArePointSymbolsLoaded() const override { return false; }
    int FindPointSymbol(const QString&) const override { return -1; }
};

void BM_ImportGeneratedLibrary(benchmark::State& state)
{
    zvtest::TemporaryRegistry registry; // the colour conversion writes its settings back
    const std::string text = zvtest::GenerateLibrary();
    const s57::CPresLibBuffer buffer(text);
    const CNoSymbols none;
    for (auto _ : state)
    {
        pmx::CProgressMonitor monitor;
        auto colours = s57::ImportPalettes(buffer, monitor);
        auto points = s57::ImportPointSymbols(buffer, monitor, none);
        auto lines = s57::ImportLineSymbols(buffer, monitor, none);
        auto patterns = s57::ImportAreaSymbols(buffer, monitor, none);
        benchmark::DoNotOptimize(colours.data());
        benchmark::DoNotOptimize(points.data());
        benchmark::DoNotOptimize(lines.data());
        benchmark::DoNotOptimize(patterns.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ImportGeneratedLibrary)->Unit(benchmark::kMillisecond);
} // namespace
