// The heights table through the real prediction server: a week at 5 minutes (2,016 predictions) taken
// in, and one redraw of the off-screen image while scrolling.
#include "doc/Interests.h"
#include "doc/PredictorPort.h"
#include "doc/widgets/ServerPortTesting.h"
#include "doc/widgets/TideHeightsTableWnd.h"

#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
using CPort = zvtest::CServerPort;

// A fixed start gives both benchmarks the same rows; the fraction .25 is 06:00 in the default
// zone.
const pvc::CDateTime kTablesTime = pvc::CDateTime::FromOleDate(45914.25, pvc::CTimeZone::GetDefault(), 2);

void HeightsSetData(benchmark::State& state)
{
    CPort port;
    if (!port.Get())
    {
        // SkipWithError only marks the run as skipped, so the return is needed to keep the null
        // port from the table.
        state.SkipWithError("no prediction server");
        return;
    }
    hv::CTideHeightsTableWnd table(port.Get());
    for (auto _ : state)
    {
        // Every pass asks for the whole week again: 7 * 1440 / 5 = 2016 samples.
        table.SetData(kTablesTime, 5, false, 0, 0);
        benchmark::DoNotOptimize(table.GetDays().data());
    }
    state.counters["samples"] = double(table.GetSampleCount());
}
BENCHMARK(HeightsSetData)->Unit(benchmark::kMillisecond);

void HeightsRedrawWhileScrolling(benchmark::State& state)
{
    CPort port;
    if (!port.Get())
    {
        state.SkipWithError("no prediction server");
        return;
    }
    hv::CTideHeightsTableWnd table(port.Get());
    QScrollBar bar(Qt::Horizontal);
    table.resize(480, 240);
    table.SetScrollBar(&bar, true);
    // Filled before the loop, so the predictions stay out of the redraw timing.
    table.SetData(kTablesTime, 5, false, 0, 0);
    QImage image(table.size(), QImage::Format_RGB32);
    int step = hv::CTideHeightsTableWnd::SB_LINEDOWN;
    for (auto _ : state)
    {
        const int before = table.GetScrollPosition();
        table.OnScrollCommand(step, 0);
        // An unmoved position means an end was reached: at the last position p the step turns to
        // SB_LINEUP, this pass redraws p and the next goes to p - 1.
        if (table.GetScrollPosition() == before)
            step = step == hv::CTideHeightsTableWnd::SB_LINEDOWN ? hv::CTideHeightsTableWnd::SB_LINEUP
                                                                 : hv::CTideHeightsTableWnd::SB_LINEDOWN;
        // Made anew each pass, as a QImage takes one active painter at a time.
        QPainter dc(&image);
        table.DrawPage(dc, image.rect(), false);
    }
    state.counters["columns"] = double(table.GetColumnStarts().size());
}
BENCHMARK(HeightsRedrawWhileScrolling)->Unit(benchmark::kMillisecond);
} // namespace
