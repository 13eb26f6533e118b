// The area builder on a ring of 100,000 vertices that leaves and re-enters the clip rectangle 1,000
// times, and, when the GEOS C library is installed, GEOS's GEOSClipByRect on the same ring in the same run.
#include "vc/PixelAreaBuilder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#ifdef ZV_HAVE_GEOS
#include <geos_c.h>
#endif

namespace
{
constexpr int Vertices = 100000;
constexpr int Waves = 1000;
const geo::RECT Clip{0, 0, 2000, 2000};

// A clockwise (on the screen) star around the rectangle's centre, square in shape, whose radius swings
// across the rectangle's border 2,000 times (1,000 exits and 1,000 entries).
const std::vector<geo::SPixelF>& Ring()
{
    static const std::vector<geo::SPixelF> ring = [] {
        std::vector<geo::SPixelF> r;
        for (int i = 0; i < Vertices; ++i)
        {
            const double a = 2 * M_PI * i / Vertices;
            const double radius = 1000 + 300 * std::sin(a * Waves);
            const double square = std::max(std::abs(std::cos(a)), std::abs(std::sin(a)));
            r.push_back({static_cast<float>(1000 + radius * std::cos(a) / square),
                         static_cast<float>(1000 + radius * std::sin(a) / square)});
        }
        return r;
    }();
    return ring;
}

void BM_PixelAreaBuilder(benchmark::State& state)
{
    const auto& ring = Ring();
    std::size_t points = 0;
    for (auto _ : state)
    {
        vc::CPixelAreaBuilder b;
        b.Begin(Clip, {10000, 0}, ring.size());
        b.MoveTo(ring.front());
        for (std::size_t i = 1; i < ring.size(); ++i)
            b.LineTo(ring[i]);
        b.LineTo(ring.front());
        vc::CPixelPolygons out;
        b.Finish(out);
        points = out.points.size();
        benchmark::DoNotOptimize(out.points.data());
    }
    state.counters["output points"] = static_cast<double>(points);
}
BENCHMARK(BM_PixelAreaBuilder)->Unit(benchmark::kMillisecond);

#ifdef ZV_HAVE_GEOS
void BM_GeosClipByRect(benchmark::State& state)
{
    GEOSContextHandle_t h = GEOS_init_r();
    const auto& ring = Ring();
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, static_cast<unsigned>(ring.size() + 1), 2);
    for (std::size_t i = 0; i <= ring.size(); ++i)
    {
        const geo::SPixelF& p = ring[i % ring.size()];
        GEOSCoordSeq_setXY_r(h, seq, static_cast<unsigned>(i), p.x, p.y);
    }
    GEOSGeometry* polygon = GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, seq), nullptr, 0);
    for (auto _ : state)
    {
        GEOSGeometry* clipped = GEOSClipByRect_r(h, polygon, Clip.left, Clip.top, Clip.right, Clip.bottom);
        benchmark::DoNotOptimize(clipped);
        GEOSGeom_destroy_r(h, clipped);
    }
    GEOSGeom_destroy_r(h, polygon);
    GEOS_finish_r(h);
}
BENCHMARK(BM_GeosClipByRect)->Unit(benchmark::kMillisecond);
#endif
} // namespace
