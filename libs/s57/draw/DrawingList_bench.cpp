// A pass makes tens of thousands of draw objects and drops them all at the next one. Targets: 100k
// objects through the pools at least 3 times faster than plain new/delete; the cost of hit recording
// on a committed 50k-object pass is reported as the ratio of the two Commit benchmarks.

#include "s57/Feature.h"
#include "s57/draw/DrawingList.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
using s57::CDrawingList;
constexpr int kObjects = 100000;

void PoolsPerPass(benchmark::State& state)
{
    CDrawingList list;
    for (auto _ : state)
    {
        for (int i = 0; i < kObjects; ++i)
        {
            CDrawingList::CSymbolObject* s = list.NewSymbolObject();
            s->position = {static_cast<float>(i), 0};
            list.Current().symbols.PushBack(s);
        }
        benchmark::DoNotOptimize(list.Current().symbols.head);
        list.Reset();
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(PoolsPerPass)->Unit(benchmark::kMillisecond);

void NewDeletePerPass(benchmark::State& state)
{
    std::vector<CDrawingList::CSymbolObject*> objects;
    objects.reserve(kObjects);
    for (auto _ : state)
    {
        for (int i = 0; i < kObjects; ++i)
        {
            auto* s = new CDrawingList::CSymbolObject;
            s->position = {static_cast<float>(i), 0};
            objects.push_back(s);
        }
        benchmark::DoNotOptimize(objects.data());
        for (CDrawingList::CSymbolObject* s : objects)
            delete s;
        objects.clear();
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(NewDeletePerPass)->Unit(benchmark::kMillisecond);

// 50k symbols in 5k features, committed with or without hit recording.
void Commit(benchmark::State& state)
{
    const bool record = state.range(0) != 0;
    static s57::CFeature_NoGeo features[5000];
    CDrawingList list;
    for (auto _ : state)
    {
        list.Reset();
        list.InitPassMaps();
        list.SetRecordHits(record, true);
        for (int f = 0; f < 5000; ++f)
        {
            for (int i = 0; i < 10; ++i)
            {
                CDrawingList::CSymbolObject* s = list.NewSymbolObject();
                s->hasIcon = true;
                s->iconRect = {-4, -4, 4, 4};
                s->position = {static_cast<float>(f % 1000), static_cast<float>(f / 10 + i)};
                list.Current().symbols.PushBack(s);
            }
            const s57::CFeature* feature = &features[f];
            list.SetHitKey(feature);
            list.SetDisplayPriority(f % 10);
            list.CommitFeature(feature, f % 10);
        }
        list.EndCell(1, 0);
        benchmark::DoNotOptimize(list.GetDrawnExtent());
    }
    state.SetItemsProcessed(state.iterations() * 50000);
}
BENCHMARK(Commit)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
} // namespace
