// Rhumb-line areas are clipped and turned into points on every redraw of a view that shows them.
// Targets: clipping a 10,000-edge area to a rectangle that cuts it in many places under 2 ms, and the
// outline points of a 100-arc area under 1 ms, each on one core.

#include "geo/GeoAreaRhumb.h"

#include "geo/GeoTestPoints.h"
#include "geo/RhumbLine.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
using geotest::Deg;
using geotest::LatLon;

// A ring round (40 N, 0) whose radius swings in and out 200 times, so a rectangle over part of it is
// crossed by the boundary hundreds of times.
const geo::CGeoArea_Rhumb& JaggedRhumbArea()
{
    static const geo::CGeoArea_Rhumb area = [] {
        std::vector<geo::CGeoArea_Rhumb::CArcPoint> vertices;
        constexpr int Count = 10000;
        for (int i = 0; i < Count; ++i)
        {
            const double a = 2 * 3.141592653589793 * i / Count;
            const double r = 8 + 4 * std::sin(200 * a);
            vertices.emplace_back(LatLon(40 + r * std::sin(a), r * std::cos(a) * 1.3), pvc::CGeoPoint(), 1);
        }
        return geo::CGeoArea_Rhumb(std::move(vertices));
    }();
    return area;
}

void BM_ClipTenThousandEdges(benchmark::State& state)
{
    const geo::CGeoArea_Rhumb& area = JaggedRhumbArea();
    geo::SCylRect clip;
    clip.SetFromDegrees(48, 30, 14, -6, Deg);
    geo::CGeoArea_Rhumb out1, out2;
    for (auto _ : state)
    {
        const int count = area.Clip(out1, out2, clip);
        benchmark::DoNotOptimize(count);
        benchmark::DoNotOptimize(out1.GetVertices().data());
    }
    state.counters["kept"] = static_cast<double>(out1.GetVertices().size());
}
BENCHMARK(BM_ClipTenThousandEdges)->Unit(benchmark::kMillisecond);

// A ring of 100 vertices about 25 km apart, each edge a half circle bulging outwards, centred halfway
// to the next vertex.
const geo::CGeoArea_Rhumb& Scalloped()
{
    static const geo::CGeoArea_Rhumb area = [] {
        constexpr int Count = 100;
        std::vector<pvc::CGeoPoint> ring;
        for (int i = 0; i < Count; ++i)
        {
            const double a = 2 * 3.141592653589793 * i / Count;
            ring.push_back(LatLon(50 + 5 * std::sin(a), 8 * std::cos(a)));
        }
        std::vector<geo::CGeoArea_Rhumb::CArcPoint> vertices;
        for (int i = 0; i < Count; ++i)
        {
            const geo::CGeoLine_Rhumb chord(ring[i], ring[(i + 1) % Count]);
            geo::CGeoArea_Rhumb::CArcPoint v;
            v.point = ring[i];
            v.isArc = true;
            v.clockwise = false;
            v.centre = chord.CalculateMidPoint();
            v.midPoint = geo::CGeoArea_Rhumb::ArcMidPoint(v.centre, ring[i], ring[(i + 1) % Count], false);
            vertices.push_back(v);
        }
        return geo::CGeoArea_Rhumb(std::move(vertices));
    }();
    return area;
}

void BM_OutlineOfHundredArcs(benchmark::State& state)
{
    const geo::CGeoArea_Rhumb& area = Scalloped();
    std::vector<pvc::CGeoPoint> points;
    // Zoom 200000: 20 m on the ground, about 30 points to each half circle.
    const double tolerance = 20;
    for (auto _ : state)
    {
        area.GetOutlinePoints(points, &tolerance);
        benchmark::DoNotOptimize(points.data());
    }
    state.counters["points"] = static_cast<double>(points.size());
}
BENCHMARK(BM_OutlineOfHundredArcs)->Unit(benchmark::kMillisecond);
} // namespace
