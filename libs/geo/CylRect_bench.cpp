// The rectangle tests run for every edge, face, cell and station on each redraw. One pass here is a
// million of them, half Intersects and half Contains, over rectangles and points made beforehand (half
// of the rectangles cross 180 degrees); the target is under 1 ns each, with no allocation.

#include "geo/CylRect.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
constexpr int Count = 4096; // a power of two
constexpr int PerPass = 1000000;

struct SData
{
    std::vector<geo::SCylRect> rects;
    std::vector<geo::SCylPoint> points;
};

const SData& Data()
{
    static const SData data = []
    {
        SData d;
        std::mt19937 random(7);
        std::uniform_int_distribution<std::int32_t> lat(-geo::Lat90, geo::Lat90),
            lon(-geo::Lon180, geo::Lon180);
        for (int i = 0; i < Count; ++i)
        {
            std::int32_t n = lat(random), s = lat(random), e = lon(random), w = lon(random);
            if (n < s)
                std::swap(n, s);
            if (i % 2 == 0 ? e < w : e > w)
                std::swap(e, w);
            geo::SCylRect r;
            r.Set(n, s, e, w, 10000000);
            d.rects.push_back(r);
            d.points.push_back({lat(random), lon(random)});
        }
        return d;
    }();
    return data;
}

void BM_IntersectsAndContains(benchmark::State& state)
{
    const SData& d = Data();
    for (auto _ : state)
    {
        int hits = 0;
        for (int i = 0; i < PerPass; i += 2)
        {
            const geo::SCylRect& r = d.rects[i & (Count - 1)];
            hits += r.Intersects(d.rects[(i * 7 + 3) & (Count - 1)]);
            hits += r.Contains(d.points[(i * 13 + 5) & (Count - 1)]);
        }
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * PerPass);
}
// 100 passes: 10^8 tests.
BENCHMARK(BM_IntersectsAndContains)->Iterations(100)->Unit(benchmark::kMillisecond);
} // namespace
