// The edge index against a plain scan of every entry: a million inserts, and small queries over a
// million edges of a ring-like chain.
#include "vc/EdgeIndex.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
// Chain() makes one point more than this, and BM_SmallQueries uses it as its count of both queries
// and iterations.
constexpr int Edges = 1000000;

struct SChain
{
    geo::SCylRect extent;
    std::vector<geo::SCylPoint> points;
};

// A random walk over a 10 x 10 degree extent: edges of a few hundred metres, like chart coastlines.
const SChain& Chain()
{
    // Built on the first call and then shared. The benchmarks call Chain() before their timed
    // loops, so its cost stays out of the results.
    static const SChain chain = []
    {
        SChain c;
        std::mt19937 rng(1);
        std::uniform_int_distribution<int> step(-30000, 30000);
        geo::SCylPoint p{500000000, 0};
        // Runs to Edges inclusive: edge i joins points i and i + 1, so the last edge, 999999,
        // needs point 1000000.
        for (int i = 0; i <= Edges; ++i)
        {
            // A step past the border ends on it, so every point lies within the extent set below.
            p.lat = std::clamp(p.lat + step(rng), 450000000, 550000000);
            p.lon = std::clamp(p.lon + step(rng), -50000000, 50000000);
            c.points.push_back(p);
        }
        c.extent.Set(550000000, 450000000, 50000000, -50000000, 10000000);
        return c;
    }();
    return chain;
}

std::vector<geo::SCylRect> Queries(int count)
{
    std::mt19937 rng(2);
    // The upper limits stop 10000 short of the chain's extent, so the far corner stays inside:
    // 549990000 + 10000 = 550000000.
    std::uniform_int_distribution<int> lat(450000000, 549990000), lon(-50000000, 49990000);
    std::vector<geo::SCylRect> out;
    for (int i = 0; i < count; ++i)
    {
        // Braces evaluate left to right, so the latitude is drawn first and the sequence repeats
        // from run to run.
        const geo::SCylPoint a{lat(rng), lon(rng)};
        out.emplace_back(a, geo::SCylPoint{a.lat + 10000, a.lon + 10000});
    }
    return out;
}

void BM_Insert(benchmark::State& state)
{
    const SChain& c = Chain();
    for (auto _ : state)
    {
        // Made anew in each iteration, so every pass fills an empty index; making and destroying
        // it is timed too.
        vc::CEdgeIndex index(c.extent, Edges);
        for (int i = 0; i < Edges; ++i)
            index.Insert(i, i + 1, c.points[static_cast<std::size_t>(i)], c.points[static_cast<std::size_t>(i) + 1]);
        benchmark::DoNotOptimize(index.GetEntryCount());
    }
    state.SetItemsProcessed(state.iterations() * Edges);
}
BENCHMARK(BM_Insert)->Unit(benchmark::kMillisecond);

void BM_SmallQueries(benchmark::State& state)
{
    const SChain& c = Chain();
    // Static, so that repeated calls of this function by the library reuse one filled index.
    static vc::CEdgeIndex* index = []
    {
        auto* built = new vc::CEdgeIndex(Chain().extent, Edges);
        for (int i = 0; i < Edges; ++i)
            built->Insert(i, i + 1, Chain().points[static_cast<std::size_t>(i)],
                          Chain().points[static_cast<std::size_t>(i) + 1]);
        return built;
    }();
    (void)c;
    const std::vector<geo::SCylRect> queries = Queries(Edges);
    std::size_t q = 0;
    long found = 0;
    for (auto _ : state)
    {
        for (vc::CEdgeIndex::CQuery it(*index, queries[q]); it.Next();)
            ++found;
        q = (q + 1) % queries.size();
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(state.iterations());
}
// With as many iterations as queries, a run takes each query exactly once.
BENCHMARK(BM_SmallQueries)->Iterations(Edges);

// The same small query by testing every edge's rectangle.
void BM_SmallQueriesByScan(benchmark::State& state)
{
    const SChain& c = Chain();
    // Rectangles are made ahead, so the loop times only the tests.
    static const std::vector<geo::SCylRect> rects = []
    {
        std::vector<geo::SCylRect> r;
        for (int i = 0; i < Edges; ++i)
            r.emplace_back(Chain().points[static_cast<std::size_t>(i)], Chain().points[static_cast<std::size_t>(i) + 1]);
        return r;
    }();
    (void)c;
    // The same seed makes these the first 1000 of BM_SmallQueries' queries; fewer do, as each
    // costs a million tests.
    const std::vector<geo::SCylRect> queries = Queries(1000);
    std::size_t q = 0;
    long found = 0;
    for (auto _ : state)
    {
        for (const geo::SCylRect& r : rects)
            found += r.Intersects(queries[q]) ? 1 : 0;
        q = (q + 1) % queries.size();
    }
    benchmark::DoNotOptimize(found);
    // One item is one whole query, as in BM_SmallQueries, so the two rates compare directly.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SmallQueriesByScan)->Unit(benchmark::kMillisecond);
} // namespace
