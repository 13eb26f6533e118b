// The coverage fill as a world chart's shorelines use it: the outlines of wide lines filled one after
// another into a 1920 × 1080 image. No target; the frame benchmark of the world chart has one.

#include "vc/draw/CoverageFill.h"

#include "vc/draw/StrokeOutline.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <random>
#include <vector>

namespace
{
// Shorelines as a world chart at a small scale strokes them: thousands of short wobbly lines a few
// pixels a step (the edges between the nodes of the shoreline) and a few long closed ones round islands.
std::vector<std::vector<QPointF>> Coastlines()
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<std::vector<QPointF>> lines;
    for (int i = 0; i < 4000; ++i)
    {
        std::vector<QPointF> line{{unit(random) * 1920, unit(random) * 1080}};
        double heading = unit(random) * 2 * M_PI;
        for (int k = 0; k < 5; ++k)
        {
            heading += (unit(random) - 0.5) * 1.5;
            const double step = 2 + unit(random) * 4;
            line.push_back(line.back() + QPointF(step * std::cos(heading), step * std::sin(heading)));
        }
        lines.push_back(std::move(line));
    }
    const auto island = [&](double cx, double cy, double radius)
    {
        const int count = std::max(8, static_cast<int>(2 * M_PI * radius / 4));
        std::vector<QPointF> line;
        double wobble = 0;
        for (int k = 0; k < count; ++k)
        {
            wobble = 0.8 * wobble + 0.2 * (unit(random) - 0.5);
            const double a = 2 * M_PI * k / count;
            line.emplace_back(cx + radius * (1 + wobble) * std::cos(a),
                              cy + radius * (1 + wobble) * std::sin(a));
        }
        line.push_back(line.front());
        lines.push_back(std::move(line));
    };
    for (int i = 0; i < 8; ++i)
        island(unit(random) * 1920, unit(random) * 1080, 20 + unit(random) * 100);
    return lines;
}

void CoastlineOutlines(benchmark::State& state)
{
    const double width = static_cast<double>(state.range(0)) / 1000;
    std::vector<std::vector<QPointF>> outlines;
    std::size_t points = 0;
    for (const std::vector<QPointF>& line : Coastlines())
    {
        std::vector<QPointF> outline(static_cast<std::size_t>(vc::StrokeOutlineCapacity(int(line.size()))));
        outline.resize(static_cast<std::size_t>(
            vc::StrokeOutline(line.data(), static_cast<int>(line.size()), width, 10, outline.data())));
        points += outline.size();
        outlines.push_back(std::move(outline));
    }
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
    {
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        vc::CCoverageCanvas canvas(painter);
        for (const std::vector<QPointF>& outline : outlines)
            if (!canvas.FillPolygon(outline.data(), static_cast<int>(outline.size()), 0xff5a6e82u,
                                    Qt::WindingFill))
                state.SkipWithError("an outline was declined");
    }
    state.counters["points"] = static_cast<double>(points);
}
BENCHMARK(CoastlineOutlines)->ArgName("width/1000")->Arg(1130)->Arg(2362)->Unit(benchmark::kMillisecond);
} // namespace
