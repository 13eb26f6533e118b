// Projections clip every drawn area to their margin area on each redraw.
// Targets: clipping a 10,000-edge area to a margin area with the automatic pair search under 5 ms on one
// core, and at least 50 times faster than trying all pairs. Each strategy can be forced for comparison.

#include "geo/GeoAreaParametric.h"

#include "geo/GeoTestPoints.h"
#include "geo/PossiblyIntersectingSegments.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace
{
using geotest::LatLon;

// A ring round (40 N, 0) whose radius swings in and out 200 times, vertices in clockwise order, so a
// rectangle over part of it is crossed by the boundary hundreds of times.
const geo::CGeoArea_Parametric& Jagged()
{
    static const geo::CGeoArea_Parametric area = [] {
        std::vector<pvc::CGeoPoint> points;
        constexpr int Count = 10000;
        for (int i = 0; i < Count; ++i)
        {
            const double a = 2 * std::numbers::pi * i / Count;
            const double r = 8 + 4 * std::sin(200 * a);
            points.push_back(LatLon(40 + r * std::cos(a), r * std::sin(a) * 1.3));
        }
        return geo::CGeoArea_Parametric(points);
    }();
    return area;
}

const geo::CGeoArea_Parametric& Margin()
{
    static const geo::CGeoArea_Parametric area = [] {
        geo::SCylRect rect;
        rect.SetFromDegrees(48, 36, 14, 2, pvc::CAngle::Degrees);
        return geo::MakeMarginArea(rect, pvc::CDistance(5, pvc::CDistance::NauticalMiles));
    }();
    return area;
}

void BM_ClipToMarginArea(benchmark::State& state)
{
    const auto strategy = static_cast<int>(state.range(0));
    const geo::CGeoArea_Parametric& area = Jagged();
    const geo::CGeoArea_Parametric& margin = Margin();
    std::vector<geo::CGeoArea_Parametric> parts;
    for (auto _ : state)
    {
        area.Intersect(parts, margin, strategy);
        benchmark::DoNotOptimize(parts.data());
    }
    state.counters["parts"] = static_cast<double>(parts.size());
}
// 0 automatic, 1 all pairs, 2 runs, 5 an index over the area's edges.
BENCHMARK(BM_ClipToMarginArea)->Arg(0)->Arg(1)->Arg(2)->Arg(5)->Unit(benchmark::kMillisecond);
} // namespace
