// The rectangle test of 10,000 small pixel polygons (8-point rings scattered over a 2000 x 2000 window)
// against 100 rectangles of 40 x 40 pixels, as the drawing list's hit tests ask it.
#include "vc/PixelAreaBuilder.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
void BM_IntersectsRect(benchmark::State& state)
{
    std::mt19937 random(60206);
    std::uniform_int_distribution<int> place(0, 1960);
    std::uniform_int_distribution<int> offset(0, 40);
    std::vector<vc::CPixelPolygons> polygons(10000);
    for (vc::CPixelPolygons& p : polygons)
    {
        const int x = place(random);
        const int y = place(random);
        for (int i = 0; i < 8; ++i)
            p.points.push_back({x + offset(random), y + offset(random)});
        p.counts.push_back(8);
    }
    std::vector<vc::SRectF> rects;
    for (int i = 0; i < 100; ++i)
        rects.push_back({static_cast<float>(place(random)), static_cast<float>(place(random)), 40, 40});
    int hits = 0;
    for (auto _ : state)
    {
        hits = 0;
        for (const vc::SRectF& r : rects)
            for (const vc::CPixelPolygons& p : polygons)
                hits += p.IntersectsRect(r);
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = hits;
}
BENCHMARK(BM_IntersectsRect)->Unit(benchmark::kMillisecond);
} // namespace
