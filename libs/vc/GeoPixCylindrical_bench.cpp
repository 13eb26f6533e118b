// 10^6 positions through the Mercator projection, float and fixed point, and, when PROJ's C library is
// installed, PROJ's own Mercator on the same positions in the same run (projection only, no pixel
// scaling or rotation, which favours PROJ).
#include "vc/GeoPixCylindrical.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#ifdef ZV_HAVE_PROJ
#include <proj.h>
#endif

namespace
{
// Used both to fill the position list and to report items processed, so the two stay in step;
// changing it here is enough to keep the reported rate per position right.
constexpr int Count = 1000000;

// The list is built on the first call and kept in a function-local static, so the benchmarks share
// one input and none of them pays for it inside its timed loop. The fixed seed repeats the same
// positions from run to run with the same standard library.
const std::vector<geo::SCylPoint>& Positions()
{
    static const std::vector<geo::SCylPoint> points = [] {
        std::vector<geo::SCylPoint> p;
        std::mt19937 rng(11);
        // Units are 1e-7 degree: 45 to 55 degrees north here, and 5 west to 5 east below, a box
        // around the centre that Setup chooses.
        std::uniform_int_distribution<std::int32_t> lat(450000000, 550000000);
        std::uniform_int_distribution<std::int32_t> lon(-50000000, 50000000);
        for (int i = 0; i < Count; ++i)
            p.push_back({lat(rng), lon(rng)});
        return p;
    }();
    return points;
}

// A rotation of 30 degrees makes both pixel coordinates depend on latitude and longitude alike, so
// the full transform is timed rather than that of an upright view.
void Setup(vc::CGeoPix_MercatorWGS84& p)
{
    pvc::CGeoPoint centre;
    centre.SetLatLon(50, 0, pvc::CGeoPoint::Geodetic, pvc::CAngle::Degrees, false);
    p.SetScale(1000000, geo::NoAnchor);
    p.SetRotation(pvc::CBrg(30, pvc::CAngle::Degrees), geo::NoAnchor);
    p.SetCentre(centre, geo::NoAnchor);
}

void BM_MercatorGeoToPixel(benchmark::State& state)
{
    vc::CGeoPix_MercatorWGS84 p;
    Setup(p);
    const auto& points = Positions();
    // Allocated before the timed loop, so that only the conversion is measured.
    std::vector<geo::SPixelF> out(points.size());
    for (auto _ : state)
    {
        for (std::size_t i = 0; i < points.size(); ++i)
            p.GeoToPixel(out[i], points[i]);
        // Nothing reads the results, so without this the optimiser could drop the work being
        // timed.
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * Count);
}
BENCHMARK(BM_MercatorGeoToPixel)->Unit(benchmark::kMillisecond);

void BM_MercatorCylToPixel(benchmark::State& state)
{
    vc::CGeoPix_MercatorWGS84 p;
    Setup(p);
    const auto& points = Positions();
    std::vector<geo::POINT> out(points.size());
    for (auto _ : state)
    {
        for (std::size_t i = 0; i < points.size(); ++i)
            out[i] = p.CylToPixel(points[i]);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * Count);
}
BENCHMARK(BM_MercatorCylToPixel)->Unit(benchmark::kMillisecond);

// The same positions in one call each for the whole span, as the line projections use it.
void BM_MercatorCylToPixelsF(benchmark::State& state)
{
    // The output span is as long as the positions, because the call converts only as many as both
    // spans hold.
    vc::CGeoPix_MercatorWGS84 p;
    Setup(p);
    const auto& points = Positions();
    std::vector<geo::SPixelF> out(points.size());
    for (auto _ : state)
    {
        p.CylToPixelsF(out, points);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * Count);
}
BENCHMARK(BM_MercatorCylToPixelsF)->Unit(benchmark::kMillisecond);

void BM_MercatorCylToPixels(benchmark::State& state)
{
    vc::CGeoPix_MercatorWGS84 p;
    Setup(p);
    const auto& points = Positions();
    std::vector<geo::POINT> out(points.size());
    for (auto _ : state)
    {
        p.CylToPixels(out, points);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * Count);
}
BENCHMARK(BM_MercatorCylToPixels)->Unit(benchmark::kMillisecond);

#ifdef ZV_HAVE_PROJ
void BM_ProjMercator(benchmark::State& state)
{
    PJ_CONTEXT* ctx = proj_context_create();
    // PROJ's merc step takes radians, so the pipeline converts from degrees first; that conversion
    // is part of the measured time.
    PJ* pj = proj_create(ctx, "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad "
                              "+step +proj=merc +ellps=WGS84");
    // The context exists even when the pipeline could not be created, so it is released before
    // leaving.
    if (!pj)
    {
        state.SkipWithError("PROJ refused the pipeline");
        proj_context_destroy(ctx);
        return;
    }
    const auto& points = Positions();
    std::vector<double> x(points.size()), y(points.size());
    for (auto _ : state)
    {
        // The transformation overwrites x and y in place. Each pass therefore refills them with
        // degrees, with the clock stopped; otherwise the second pass would project the metres left
        // by the first.
        state.PauseTiming();
        for (std::size_t i = 0; i < points.size(); ++i)
        {
            x[i] = points[i].lon / 1e7;
            y[i] = points[i].lat / 1e7;
        }
        state.ResumeTiming();
        proj_trans_generic(pj, PJ_FWD, x.data(), sizeof(double), x.size(), y.data(), sizeof(double), y.size(),
                           nullptr, 0, 0, nullptr, 0, 0);
        benchmark::DoNotOptimize(x.data());
    }
    state.SetItemsProcessed(state.iterations() * Count);
    // The transformation goes before the context it was created in.
    proj_destroy(pj);
    proj_context_destroy(ctx);
}
BENCHMARK(BM_ProjMercator)->Unit(benchmark::kMillisecond);
#endif
} // namespace
