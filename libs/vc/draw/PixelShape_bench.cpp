// The coverage check asks, per redraw, whether the cells drawn so far cover the view. Target: a shape of
// 100 cells of 4 coverage rings each answers IsRectCovered in under 1 ms. An open view may be answered
// at its first open row; a covered one has every row looked at, so both are measured.

#include "vc/draw/PixelShape.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
// reach: how far the rings reach out, 1.2 leaving gaps between them and 1.9 covering the view.
vc::CPixelShape Cells(double reach)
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
                points.push_back({static_cast<float>(cx + 26 * r * std::cos(a) / 1.5 * reach),
                                  static_cast<float>(cy + 21 * r * std::sin(a) / 1.5 * reach)});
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
    const bool covered = state.range(0) != 0;
    const vc::CPixelShape shape = Cells(covered ? 1.9 : 1.2);
    const geo::RECT view{0, 0, 1000, 800};
    if (shape.IsRectCovered(view) != covered)
        state.SkipWithError("the shape does not answer as its name says");
    for (auto _ : state)
        benchmark::DoNotOptimize(shape.IsRectCovered(view));
}
BENCHMARK(IsRectCovered)->ArgName("covered")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
} // namespace
