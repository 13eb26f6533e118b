// Line projection speed: a chart line of 10^6 vertices wandering through and around the window, in the
// Mercator and tangent views, and a long great circle at 1:5000 with the full subdivision budget.
#include "geo/GreatCircleLine.h"
#include "vc/ChartLineFixture.h"
#include "vc/GeoPixCylindrical.h"
#include "vc/GeoPixTan.h"
#include "vc/PixelPolylines.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace
{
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

template <class View>
void LongGreatCircle(benchmark::State& state)
{
    View view;
    view.SetScale(5000, geo::NoAnchor);
    view.SetCentre(Geo(50, 0), geo::NoAnchor);
    // Through the window on its way from the Caribbean to Japan.
    const geo::CGeoLine_GreatCircle line(Geo(20, -60), Geo(35, 140));
    pvc::CGeoPoint onLine = line.GetMidPoint(line.GetStart(), line.GetEnd());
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
