// Point in ring on a ring of 100,000 vertices through its edge index, and, when the GEOS C library is
// installed, GEOS's prepared-geometry test on the same points in the same run.
#include "vc/Predicates.h"
#include "vc/Ring.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#ifdef ZV_HAVE_GEOS
#include <geos_c.h>
#endif

namespace
{
constexpr int Vertices = 100000;

// A star-shaped ring about (50 N, 0 E) with a wavy, slightly rough radius, like a coastline; ragged
// adds noise far larger than the spacing of the vertices, so that cleaning removes most of them.
std::vector<geo::SCylPoint> MakeRing(bool ragged)
{
    std::vector<geo::SCylPoint> p;
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> noise(-1, 1);
    for (int i = 0; i < Vertices; ++i)
    {
        const double a = -2 * M_PI * i / Vertices; // clockwise
        const double r = 50000000 * (0.8 + 0.1 * std::sin(a * 50)) + noise(rng) * (ragged ? 20000000 : 300);
        p.push_back({500000000 + static_cast<std::int32_t>(r * std::sin(a)), static_cast<std::int32_t>(r * std::cos(a))});
    }
    return p;
}

const std::vector<geo::SCylPoint>& RingPoints()
{
    static const std::vector<geo::SCylPoint> points = MakeRing(false);
    return points;
}

void BM_RingFinish(benchmark::State& state)
{
    const std::vector<geo::SCylPoint> points = MakeRing(state.range(0) != 0);
    std::size_t left = 0;
    for (auto _ : state)
    {
        vc::CRing ring;
        for (const geo::SCylPoint& p : points)
            ring.AddPoint(p, 1);
        ring.Finish();
        left = ring.GetVertices().size();
    }
    state.counters["vertices left"] = static_cast<double>(left);
}
BENCHMARK(BM_RingFinish)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

const std::vector<geo::SCylPoint>& Probes()
{
    static const std::vector<geo::SCylPoint> probes = []
    {
        std::vector<geo::SCylPoint> p;
        std::mt19937 rng(4);
        std::uniform_int_distribution<int> lat(450000000, 550000000), lon(-50000000, 50000000);
        for (int i = 0; i < 4096; ++i)
            p.push_back({lat(rng), lon(rng)});
        return p;
    }();
    return probes;
}

void BM_RingContainsPoint(benchmark::State& state)
{
    vc::CRing ring;
    for (const geo::SCylPoint& p : RingPoints())
        ring.AddPoint(p, 1);
    ring.Finish();
    const vc::CEdgeIndex& index = ring.GetEdgeIndex();
    const std::int32_t ref = ring.GetBounds().GetCentre().lon;
    std::size_t i = 0;
    int inside = 0;
    for (auto _ : state)
    {
        inside += ring.ContainsPoint(vc::RelativePoint(Probes()[i], ref), index) ? 1 : 0;
        i = (i + 1) % Probes().size();
    }
    benchmark::DoNotOptimize(inside);
    state.counters["inside"] = inside;
}
BENCHMARK(BM_RingContainsPoint);

#ifdef ZV_HAVE_GEOS
void BM_GeosPreparedContains(benchmark::State& state)
{
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, Vertices + 1, 2);
    const auto& pts = RingPoints();
    for (unsigned k = 0; k <= Vertices; ++k)
    {
        const geo::SCylPoint& p = pts[k % Vertices];
        GEOSCoordSeq_setXY_r(h, seq, k, p.lon, p.lat);
    }
    GEOSGeometry* shell = GEOSGeom_createLinearRing_r(h, seq);
    GEOSGeometry* polygon = GEOSGeom_createPolygon_r(h, shell, nullptr, 0);
    const GEOSPreparedGeometry* prepared = GEOSPrepare_r(h, polygon);
    std::vector<GEOSGeometry*> points;
    for (const geo::SCylPoint& p : Probes())
        points.push_back(GEOSGeom_createPointFromXY_r(h, p.lon, p.lat));
    // Both must answer alike on every point (none lies on the boundary); this also builds GEOS's index,
    // as the first ring query builds ours.
    vc::CRing ring;
    for (const geo::SCylPoint& p : pts)
        ring.AddPoint(p, 1);
    ring.Finish();
    const std::int32_t ref = ring.GetBounds().GetCentre().lon;
    int disagreements = 0;
    for (std::size_t k = 0; k < points.size(); ++k)
        disagreements += (GEOSPreparedContains_r(h, prepared, points[k]) == 1) !=
                         ring.ContainsPoint(vc::RelativePoint(Probes()[k], ref), ring.GetEdgeIndex());
    state.counters["disagreements"] = disagreements;
    std::size_t i = 0;
    int inside = 0;
    for (auto _ : state)
    {
        inside += GEOSPreparedContains_r(h, prepared, points[i]) == 1 ? 1 : 0;
        i = (i + 1) % points.size();
    }
    benchmark::DoNotOptimize(inside);
    state.counters["inside"] = inside;
    for (GEOSGeometry* p : points)
        GEOSGeom_destroy_r(h, p);
    GEOSPreparedGeom_destroy_r(h, prepared);
    GEOSGeom_destroy_r(h, polygon);
    GEOS_finish_r(h);
}
BENCHMARK(BM_GeosPreparedContains);
#endif
} // namespace
