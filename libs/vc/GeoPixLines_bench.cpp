// Line projection speed: a chart line of 10^6 vertices wandering through and around the window, in the
// Mercator and tangent views (raced by PROJ's Mercator plus GEOS's rectangle clip on the same vertices
// when both libraries are installed), and a long great circle at 1:5000 with the full subdivision budget.
#include "geo/GreatCircleLine.h"
#include "vc/ChartLineFixture.h"
#include "vc/GeoPixCylindrical.h"
#include "vc/GeoPixTan.h"
#include "vc/PixelPolylines.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#ifdef ZV_HAVE_PROJ
#include <proj.h>
#endif
#ifdef ZV_HAVE_GEOS
#include <geos_c.h>
#endif

namespace
{
// Coordinates are in units of 1e-7 degree: the walk starts at 50 degrees north on the prime
// meridian, steps with a deviation of 0.002 degree and stays within 48 to 52 north and 3 degrees
// either side. The fixed seed gives each benchmark in a build the same vertices, which the
// comparison between them depends on.
std::vector<geo::SCylPoint> Walk(std::size_t n)
{
    std::mt19937 rng(114);
    std::normal_distribution<double> step(0, 20000);
    std::vector<geo::SCylPoint> points;
    points.reserve(n);
    double lat = 500000000, lon = 0;
    for (std::size_t i = 0; i < n; ++i)
    {
        lat = std::clamp(lat + step(rng), 480000000.0, 520000000.0);
        lon = std::clamp(lon + step(rng), -30000000.0, 30000000.0);
        // Only the stored copy is cut to whole units; the running position stays in double, so the
        // rounding does not build up along the walk.
        points.push_back({static_cast<std::int32_t>(lat), static_cast<std::int32_t>(lon)});
    }
    return points;
}

pvc::CGeoPoint Geo(double lat, double lon)
{
    pvc::CGeoPoint p;
    p.SetLatLon(lat, lon, 0, pvc::CAngle::Degrees, true);
    return p;
}

// The view and the million vertices are made before the loop, so the time covers projection alone.
template <class View>
void ChartLine(benchmark::State& state)
{
    View view;
    view.SetScale(2000000, geo::NoAnchor);
    view.SetCentre(Geo(50, 0), geo::NoAnchor);
    vctest::CListChartLine line(Walk(1000000));
    vc::CPixelPolylines out;
    for (auto _ : state)
    {
        view.ProjectChartLine(out, line);
        benchmark::DoNotOptimize(out.points.data());
    }
    state.counters["points"] = static_cast<double>(out.points.size());
}
BENCHMARK(ChartLine<vc::CGeoPix_MercatorWGS84>)->Unit(benchmark::kMillisecond);
BENCHMARK(ChartLine<vc::CGeoPix_Tan>)->Unit(benchmark::kMillisecond);

#if defined(ZV_HAVE_PROJ) && defined(ZV_HAVE_GEOS)
// The same chart line through PROJ (degrees to Mercator metres, then to pixels) and GEOS's clip of the
// resulting line string to the margin rectangle.
void ProjPlusGeosChartLine(benchmark::State& state)
{
    vc::CGeoPix_MercatorWGS84 view;
    view.SetScale(2000000, geo::NoAnchor);
    view.SetCentre(Geo(50, 0), geo::NoAnchor);
    const geo::RECT zone = view.GetExtentZone().pixels;
    PJ_CONTEXT* ctx = proj_context_create();
    // The Mercator step works in radians, so degrees are converted first. Longitude goes in as x
    // and latitude as y.
    PJ* pj = proj_create(ctx, "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad "
                              "+step +proj=merc +ellps=WGS84");
    if (!pj)
    {
        state.SkipWithError("PROJ refused the pipeline");
        proj_context_destroy(ctx);
        return;
    }
    GEOSContextHandle_t h = GEOS_init_r();
    const auto points = Walk(1000000);
    std::vector<double> x(points.size()), y(points.size());
    // 2000000 * 0.0002 gives 400, which is then scaled by the WGS84 equatorial radius over the
    // radius of a sphere whose minute of arc is 1852 metres. The result is about 400.72 metres.
    const double metresPerPixel = 2000000 * 0.0002 * 6378137.0 / (1852.0 * 60 * 180 / 3.14159265358979323846);
    double centreY = 0;
    {
        double cx = 0;
        double cy = 50;
        // Projects the centre latitude alone, so that the loop can place it at pixel row 500.
        proj_trans_generic(pj, PJ_FWD, &cx, sizeof(double), 1, &cy, sizeof(double), 1, nullptr, 0, 0, nullptr, 0, 0);
        centreY = cy;
    }
    double parts = 0;
    for (auto _ : state)
    {
        // PROJ overwrites its input, so the degrees must be restored on every pass; otherwise the
        // second pass would project metres as if they were degrees. This refill is part of the
        // measured time.
        for (std::size_t i = 0; i < points.size(); ++i)
        {
            x[i] = points[i].lon / 1e7;
            y[i] = points[i].lat / 1e7;
        }
        proj_trans_generic(pj, PJ_FWD, x.data(), sizeof(double), x.size(), y.data(), sizeof(double), y.size(),
                           nullptr, 0, 0, nullptr, 0, 0);
        GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, static_cast<unsigned>(points.size()), 2);
        // Pixel rows grow downwards, hence the minus for y. The centre lands on (500, 500), and a
        // vertex 40072 metres east of it at about x = 600.
        for (std::size_t i = 0; i < points.size(); ++i)
            GEOSCoordSeq_setXY_r(h, seq, static_cast<unsigned>(i), 500 + x[i] / metresPerPixel,
                                 500 - (y[i] - centreY) / metresPerPixel);
        // The line string takes ownership of the sequence, so the sequence is not destroyed
        // separately.
        GEOSGeometry* lineString = GEOSGeom_createLineString_r(h, seq);
        // GEOS wants the minimum corner first; with rows growing downwards, that is left and top.
        GEOSGeometry* clipped = GEOSClipByRect_r(h, lineString, zone.left, zone.top, zone.right, zone.bottom);
        parts = clipped ? GEOSGetNumGeometries_r(h, clipped) : 0;
        benchmark::DoNotOptimize(clipped);
        GEOSGeom_destroy_r(h, clipped);
        GEOSGeom_destroy_r(h, lineString);
    }
    state.counters["parts"] = parts;
    GEOS_finish_r(h);
    proj_destroy(pj);
    proj_context_destroy(ctx);
}
BENCHMARK(ProjPlusGeosChartLine)->Unit(benchmark::kMillisecond);
#endif

template <class View>
void LongGreatCircle(benchmark::State& state)
{
    View view;
    view.SetScale(5000, geo::NoAnchor);
    view.SetCentre(Geo(50, 0), geo::NoAnchor);
    // Through the window on its way from the Caribbean to Japan.
    const geo::CGeoLine_GreatCircle line(Geo(20, -60), Geo(35, 140));
    pvc::CGeoPoint onLine = line.GetMidPoint(line.GetStart(), line.GetEnd());
    // At 1:5000 the window covers little ground, so the view is centred on a point of the line
    // itself to make sure the line crosses it.
    view.SetCentre(onLine, geo::NoAnchor);
    vc::CPixelPolylines out;
    for (auto _ : state)
    {
        view.ProjectGeoLine(out, line);
        benchmark::DoNotOptimize(out.points.data());
    }
    state.counters["points"] = static_cast<double>(out.points.size());
}
BENCHMARK(LongGreatCircle<vc::CGeoPix_MercatorWGS84>)->Unit(benchmark::kMicrosecond);
BENCHMARK(LongGreatCircle<vc::CGeoPix_Tan>)->Unit(benchmark::kMicrosecond);
} // namespace
