// Simplifying long edges (a 100,000-vertex fractal coastline, a spiral and a comb) at three tolerances,
// and the 12-level segment index the simplifier uses: building it over a million segments and
// querying it with small rectangles.
#include "s57/EdgeSimplifier.h"
#include "s57/EdgeTesting.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

using geo::SCylPoint;

namespace
{
// Midpoint displacement between two ends: a ragged line of 2^levels + 1 vertices.
std::vector<SCylPoint> Fractal(int levels)
{
    const std::vector<double> lat = s57test::MidpointDisplacement(levels, 42, 0.05);
    std::vector<SCylPoint> v;
    // Dividing by the number of gaps, one less than the number of vertices, puts the last vertex
    // exactly 1 degree east of the first.
    const double step = 1.0 / static_cast<double>(lat.size() - 1);
    for (std::size_t i = 0; i < lat.size(); ++i)
        v.push_back({static_cast<std::int32_t>(std::lround((50 + lat[i]) * 1e7)),
                     static_cast<std::int32_t>(std::lround(static_cast<double>(i) * step * 1e7))});
    return v;
}

std::vector<SCylPoint> Spiral(int n)
{
    std::vector<SCylPoint> v;
    for (int i = 0; i < n; ++i)
    {
        const double a = i * 0.01, r = 0.5 * (1 - static_cast<double>(i) / n);
        v.push_back({static_cast<std::int32_t>(std::lround((50 + r * std::sin(a)) * 1e7)),
                     static_cast<std::int32_t>(std::lround(r * std::cos(a) * 1e7))});
    }
    return v;
}

// Each tooth takes four vertices, so n is rounded down to a multiple of four. A tooth is 20000
// units (0.002 degree) tall, above the largest tolerance, and 50 units wide, below the smallest,
// which is 100 units.
std::vector<SCylPoint> Comb(int n)
{
    std::vector<SCylPoint> v;
    for (int i = 0; i < n / 4; ++i)
        for (auto [dy, dx] : {std::pair{0, 0}, {20000, 0}, {20000, 50}, {0, 50}})
            v.push_back({500000000 + dy, i * 100 + dx});
    return v;
}

const std::vector<SCylPoint>& Shape(int kind)
{
    // Built on the first call and shared by later ones, outside the timed loop. The index is not
    // checked, so kind must be 0 to 2.
    static const std::vector<SCylPoint> shapes[3] = {Fractal(17), Spiral(100000), Comb(100000)};
    return shapes[kind];
}

void BM_Simplify(benchmark::State& state)
{
    const auto& v = Shape(static_cast<int>(state.range(0)));
    const double toleranceDegrees = static_cast<double>(state.range(1)) * 1e-5;
    const std::vector<SCylPoint> inner(v.begin() + 1, v.end() - 1);
    std::size_t kept = 0;
    for (auto _ : state)
    {
        // Simplify changes what GetVertices returns, so each pass starts from the full edge; the
        // timing therefore includes construction.
        s57::CEdgeSimplifier s(v.front(), inner, v.back());
        // A minute of latitude is taken as one nautical mile: 0.0003 degree becomes 0.018 miles.
        s.Simplify(pvc::CDistance(toleranceDegrees * 60, pvc::CDistance::NauticalMiles));
        kept = s.GetVertices().size();
        benchmark::DoNotOptimize(kept);
    }
    state.counters["vertices"] = static_cast<double>(v.size());
    state.counters["kept"] = static_cast<double>(kept);
}
// Shapes 0 fractal, 1 spiral, 2 comb; tolerances 0.00001, 0.00003, 0.0003 degree.
BENCHMARK(BM_Simplify)->ArgsProduct({{0, 1, 2}, {1, 3, 30}})->Unit(benchmark::kMillisecond);

// The fixed seed gives both index benchmarks the same segments. They are numbered like consecutive
// ones but are not joined; each end lies within 20000 units of its start in both directions.
std::vector<s57::CEdgeSimplifier::SSegment> Segments(int n)
{
    std::mt19937 rng(5);
    std::uniform_int_distribution<std::int32_t> lat(400000000, 600000000), lon(-100000000, 100000000), d(-20000, 20000);
    std::vector<s57::CEdgeSimplifier::SSegment> s;
    s.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
    {
        const SCylPoint a{lat(rng), lon(rng)};
        s.emplace_back(i, i + 1, a, SCylPoint{a.lat + d(rng), a.lon + d(rng)});
    }
    return s;
}

void BM_IndexBuild(benchmark::State& state)
{
    auto segments = Segments(1000000);
    geo::SCylRect extent;
    // The range of start points widened by the largest offset, 20000, so that every segment lies
    // inside.
    extent.Set(600020000, 399980000, 100020000, -100020000, 10000000);
    for (auto _ : state)
    {
        // Made anew each pass, so its construction and destruction are timed along with the
        // insertions.
        s57::CEdgeSimplifier::CIndex index(extent);
        for (auto& s : segments)
            index.Insert(&s);
        benchmark::DoNotOptimize(index.GetHighestNode());
    }
}
BENCHMARK(BM_IndexBuild)->Unit(benchmark::kMillisecond);

void BM_IndexQuery(benchmark::State& state)
{
    auto segments = Segments(1000000);
    geo::SCylRect extent;
    extent.Set(600020000, 399980000, 100020000, -100020000, 10000000);
    s57::CEdgeSimplifier::CIndex index(extent);
    for (auto& s : segments)
        index.Insert(&s);
    std::mt19937 rng(9);
    std::uniform_int_distribution<std::int32_t> lat(400000000, 600000000), lon(-100000000, 100000000);
    std::size_t found = 0;
    for (auto _ : state)
    {
        const SCylPoint a{lat(rng), lon(rng)};
        s57::CEdgeSimplifier::CIndex::CIterator it(index, geo::SCylRect(a, SCylPoint{a.lat + 20000, a.lon + 20000}));
        // Runs the iterator to its end, so a pass costs the whole query, not just the first hit.
        while (it.Next())
            ++found;
    }
    benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_IndexQuery);
} // namespace
