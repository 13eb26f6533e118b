// The procedures that make the most draw objects: 100k soundings through the sounding procedure into
// digit symbols, committed, target under 20 ms; 10k sectored lights (two legs and two arcs each) through
// the light procedure, target under 20 ms. Cells are loaded and the list warmed beforehand.
#include "s57/draw/CoverageTesting.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
using namespace s57test;
constexpr std::uint16_t eLIGHTS = 75;

struct SFixture
{
    std::unique_ptr<vc::CGeoPix_MercatorWGS84> view = MakeView(1920, 1080);
    s57::CPresentationLibraries libraries{Library(0)};
    s57::SChartDrawSettings settings = AllGroups();
    s57::CCell cell;
    s57::CDrawingList list;

    SFixture() { list.SetPresentationLibraries(&libraries); }

    // One pass over every feature of the cell through the procedure, each feature committed.
    template <class Procedure> void Pass(Procedure procedure)
    {
        list.Reset();
        list.BeginPass(false, false, false, view.get(), &settings);
        list.BeginCell(nullptr, false);
        for (const s57::CFeature* feature : cell.GetDiscreteFeatures())
        {
            (list.*procedure)(feature);
            list.CommitFeature(feature, 6);
        }
    }
};

// 100 sounding features of 1000 soundings each, spread over the view, 0.1 to 300 m deep.
void Soundings100k(benchmark::State& state)
{
    SFixture f;
    std::vector<SRing> features;
    for (int k = 0; k < 100; ++k)
    {
        SRing ring{129, {}, {}, 1};
        for (int i = 0; i < 1000; ++i)
        {
            const int n = k * 1000 + i;
            ring.pixels.push_back({20 + (n * 7) % 1880, 20 + (n / 268) * 4 % 1040});
            ring.depths.push_back(1 + (n * 37) % 3000);
        }
        features.push_back(std::move(ring));
    }
    LoadBytes(f.cell, RingCellBytes(*f.view, features));
    f.Pass(&s57::CDrawingList::CSP_SOUNDG03);
    std::size_t symbols = 0;
    for (int p = 0; p < s57::CDrawingList::kPriorityCount; ++p)
        symbols += f.list.Pending(p).upperSymbols.Count();
    if (symbols < 200000)
        state.SkipWithError("the soundings did not all draw");
    for (auto _ : state)
    {
        f.Pass(&s57::CDrawingList::CSP_SOUNDG03);
        benchmark::DoNotOptimize(f.list.Pending(6).upperSymbols.head);
    }
    state.SetItemsProcessed(state.iterations() * 100000);
    state.counters["symbols"] = static_cast<double>(symbols);
}
BENCHMARK(Soundings100k)->Unit(benchmark::kMillisecond);

// 10k lights of two sectors' legs and arcs each: red 45-135 degrees, 5 miles.
void SectoredLights10k(benchmark::State& state)
{
    SFixture f;
    std::vector<SRing> lights;
    for (int n = 0; n < 10000; ++n)
        lights.push_back({eLIGHTS,
                          {{20 + (n * 7) % 1880, 20 + (n / 268) * 28 % 1040}},
                          {{75, "3"}, {136, "45"}, {137, "135"}, {178, "5"}},
                          1});
    LoadBytes(f.cell, RingCellBytes(*f.view, lights));
    f.Pass(&s57::CDrawingList::CSP_LIGHTS06);
    std::size_t lines = 0;
    for (int p = 0; p < s57::CDrawingList::kPriorityCount; ++p)
        lines += f.list.Pending(p).lines.Count();
    if (lines < 40000)
        state.SkipWithError("the lights did not all draw");
    for (auto _ : state)
    {
        f.Pass(&s57::CDrawingList::CSP_LIGHTS06);
        benchmark::DoNotOptimize(f.list.Pending(6).lines.head);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
    state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(SectoredLights10k)->Unit(benchmark::kMillisecond);
} // namespace
