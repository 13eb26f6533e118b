// A line graph of three series of 2,000 points each, anti-aliased, laid out and drawn into a 1920 x 1080
// image, as a full-screen tide graph is after its data changed. Target: under 4 ms.
#include "graph/widgets/GraphLineWnd.h"
#include "graph/widgets/GraphTesting.h"
#include "testing/widgets/WidgetTest.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace
{
void BM_LineGraphFullScreen(benchmark::State& state)
{
    zvtest::EnsureApplication();
    graph::testing::CSyntheticGraph<graph::CGraphLineWnd> graph;
    graph.series = {graph::testing::Sine(2000, 3, 12.42, 1), graph::testing::Sine(2000, 1.5, 24.8, -0.5),
                    graph::testing::Sine(2000, 0.5, 6.1, -1)};
    graph.grid = true;
    graph.bottomCaption = QStringLiteral("Hours");
    graph.resize(1920, 1080);
    graph.Rescale();
    QImage image(1920, 1080, QImage::Format_RGB32);
    for (auto _ : state)
    {
        QPainter painter(&image);
        graph.DrawInRect(painter, image.rect(), 1);
    }
}
BENCHMARK(BM_LineGraphFullScreen)->Unit(benchmark::kMillisecond);
} // namespace
