// The coverage check asks, per redraw, whether the cells drawn so far cover the view. Target: a shape of
// 100 cells of 4 coverage rings each answers IsRectCovered in under 1 ms.

#include "vc/draw/PixelShape.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
vc::CPixelShape Cells()
{
    vc::CPixelShape shape;
    for (int cell = 0; cell < 100; ++cell)
    {
        const int x0 = (cell % 10) * 100;
        const int y0 = (cell / 10) * 80;
        for (int ring = 0; ring < 4; ++ring)
        {
            // A wobbly quarter of the cell, 40 points a ring, overlapping its neighbours a little.
            std::vector<geo::SPixelF> points;
            const double cx = x0 + 25 + (ring % 2) * 50;
            const double cy = y0 + 20 + (ring / 2) * 40;
            for (int k = 0; k < 40; ++k)
            {
                const double a = 2 * M_PI * k / 40;
                const double r = 1.5 + 0.1 * std::sin(5 * a);
                points.push_back({static_cast<float>(cx + 26 * r * std::cos(a) / 1.5 * 1.2),
                                  static_cast<float>(cy + 21 * r * std::sin(a) / 1.5 * 1.2)});
            }
            vc::CPixelPolygons polygons;
            polygons.AddRing(points);
            shape.AddPolygons(polygons);
        }
    }
    return shape;
}

void IsRectCovered(benchmark::State& state)
{
    const vc::CPixelShape shape = Cells();
    for (auto _ : state)
        benchmark::DoNotOptimize(shape.IsRectCovered({0, 0, 1000, 800}));
}
BENCHMARK(IsRectCovered)->Unit(benchmark::kMicrosecond);
} // namespace
