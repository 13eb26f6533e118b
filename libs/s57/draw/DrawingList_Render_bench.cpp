// A drawing pass over 50k areas of 4 edges each (200k edges) and the paint of the result into a
// 1920 × 1080 image, with the cell loaded and the list warmed by a pass beforehand: target under 40 ms on
// one core. And the label point of a 10k-point ring: target under 200 µs. The chart draw over the same
// cell: a hit test of the whole 1920 × 1080 view under twice the pass; its worker's frame (antialiased)
// beside the aliased pass and paint. The flush of 100 cells of 4 coverage rings each: under 2 ms. And a
// real cell through the main chart library beside the synthetic pass and paint: under 40 ms, and under
// 60 ms with its texts at 1:80 000.
#include "s57/draw/ChartDrawTesting.h"
#include "s57/draw/DrawTesting.h"
#include "testing/TestData.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>

namespace
{
using namespace s57test;

std::string GridCell(int columns, int rows)
{
    std::string b = w::CellDdr().Build() +
                    w::Record(1).Field("DSID", w::Dsid()).Field("DSSI", w::Dssi()).Build() +
                    w::Record(2).Field("DSPM", w::Dspm()).Build();
    std::uint16_t record = 3;
    // The view at 1:200000 spans about 1.36 degrees of longitude and 0.49 of latitude round (50, 0).
    const std::int32_t west = -6800000, north = 502450000;
    const std::int32_t dx = 13600000 / columns, dy = 4900000 / rows;
    const auto corner = [&](int c, int r, int k)
    {
        const std::int32_t x = west + c * dx + (k == 1 || k == 2 ? dx * 4 / 5 : dx / 5);
        const std::int32_t y = north - r * dy - (k >= 2 ? dy * 4 / 5 : dy / 5);
        return std::pair<std::int32_t, std::int32_t>{y, x};
    };
    std::uint32_t node = 1;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            for (int k = 0; k < 4; ++k)
                b += w::Record(record++)
                         .Field("VRID", w::Vrid(120, node++))
                         .Field("SG2D", w::Sg2d({corner(c, r, k)}))
                         .Build();
    std::uint32_t edge = 1;
    node = 1;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c, node += 4)
            for (std::uint32_t k = 0; k < 4; ++k)
            {
                const auto [y0, x0] = corner(c, r, static_cast<int>(k));
                const auto [y1, x1] = corner(c, r, static_cast<int>((k + 1) % 4));
                b += w::Record(record++)
                         .Field("VRID", w::Vrid(130, edge++))
                         .Field("VRPT", w::Vrpt({{120, node + k, 255, 255, 1, 255},
                                                 {120, node + (k + 1) % 4, 255, 255, 2, 255}}))
                         .Field("SG2D", w::Sg2d({{(y0 + y1) / 2, (x0 + x1) / 2}}))
                         .Build();
            }
    edge = 1;
    for (std::uint32_t f = 1; f <= static_cast<std::uint32_t>(columns * rows); ++f, edge += 4)
    {
        w::SFrid frid;
        frid.rcid = f;
        frid.prim = 3;
        frid.objl = eDEPARE;
        frid.grup = 1;
        b += w::Record(record++)
                 .Field("FRID", w::Frid(frid))
                 .Field("FOID", w::Foid(550, f, 1))
                 .Field("FSPT", w::Fspt({{130, edge, 1, 1, 255, 255},
                                         {130, edge + 1, 1, 1, 255, 255},
                                         {130, edge + 2, 1, 1, 255, 255},
                                         {130, edge + 3, 1, 1, 255, 255}}))
                 .Build();
    }
    return b;
}

const s57::CCell& Grid()
{
    // The cell's names and light descriptions need fonts, which need an application object.
    static int argc = 1;
    static char name[] = "s57_draw_bench";
    static char* argv[] = {name, nullptr};
    static const std::unique_ptr<QGuiApplication> app(
        QGuiApplication::instance() ? nullptr : new QGuiApplication(argc, argv));
    static s57::CCell cell;
    if (cell.GetDiscreteFeatures().empty())
        LoadBytes(cell, GridCell(250, 200));
    return cell;
}

// Not inlined, so that an instruction count can be confined to the timed passes
// (valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*TimedPass(*').
[[gnu::noinline]] void TimedPass(s57::CDrawingList& list, const s57::CCell& cell, const geo::CGeoPix& view,
                                 const s57::SChartDrawSettings& settings)
{
    DrawPass(list, cell, view, settings);
}

// The pass alone, for telling its share from the paint's.
void Pass(benchmark::State& state)
{
    const s57::CCell& cell = Grid();
    const auto view = MakeView(1920, 1080, 200000);
    const s57::SChartDrawSettings settings = AllGroups();
    const s57::CPresentationLibraries libraries(Library(0));
    s57::CDrawingList list;
    list.SetPresentationLibraries(&libraries);
    DrawPass(list, cell, *view, settings);
    for (auto _ : state)
        TimedPass(list, cell, *view, settings);
}
BENCHMARK(Pass)->Unit(benchmark::kMillisecond);

// Not inlined, so that an instruction count can be confined to the timed passes
// (valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*TimedPassAndRender*').
[[gnu::noinline]] void TimedPassAndRender(s57::CDrawingList& list, const s57::CCell& cell,
                                          const geo::CGeoPix& view, const s57::SChartDrawSettings& settings,
                                          QImage& image, const s57::CDrawContext::Palette& palette)
{
    DrawPass(list, cell, view, settings);
    QPainter painter(&image);
    s57::CDrawContext dc(painter, palette);
    list.Render(dc);
}

void PassAndRender(benchmark::State& state)
{
    const s57::CCell& cell = Grid();
    const auto view = MakeView(1920, 1080, 200000);
    const s57::SChartDrawSettings settings = AllGroups();
    const auto library = Library(0);
    const s57::CPresentationLibraries libraries(library);
    s57::CDrawingList list;
    list.SetPresentationLibraries(&libraries);
    // Cleared: what no pass draws would otherwise be whatever the allocator hands back, and the saved image
    // would change with how earlier code used the heap.
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const auto palette = s57::CDrawContext::MakePalette(library->GetPaletteDB().GetPalette(1));
    // Warm: a drawing list lives from pass to pass, so its pools and node storage are already there.
    DrawPass(list, cell, *view, settings);
    for (auto _ : state)
        TimedPassAndRender(list, cell, *view, settings, image, palette);
    state.counters["features"] = static_cast<double>(cell.GetDiscreteFeatures().size());
    state.counters["buckets"] = list.GetBucketCount();
    // A change for speed must leave every pixel as it was: ZV_DRAW_BENCH_IMAGE names a PNG file to compare.
    if (const char* path = std::getenv("ZV_DRAW_BENCH_IMAGE"))
        image.save(QString::fromLocal8Bit(path), "PNG");
}
BENCHMARK(PassAndRender)->Unit(benchmark::kMillisecond);

// NOAA's cell US4MD81M from ../shared/data/enc (skipped when absent), every feature symbolized through the
// main chart library and painted into 1920 x 1080 round (38.70, -76.30) at the scale given.
void RealCellFrame(benchmark::State& state, std::int32_t scale, bool texts, const char* imageVariable)
{
    static const QString path = zvtest::SharedDataFile(QStringLiteral("enc/US4MD81M/US4MD81M.000"));
    if (path.isEmpty())
    {
        state.SkipWithError("shared/data/enc/US4MD81M/US4MD81M.000 is not beside the source tree");
        return;
    }
    // The cell's names and light descriptions need fonts, which need an application object.
    static int argc = 1;
    static char name[] = "s57_draw_bench";
    static char* argv[] = {name, nullptr};
    static const std::unique_ptr<QGuiApplication> app(
        QGuiApplication::instance() ? nullptr : new QGuiApplication(argc, argv));
    static s57::CCell cell;
    if (cell.GetDiscreteFeatures().empty())
    {
        pmx::CProgressMonitor monitor;
        s57::SLoadCellRequest request;
        request.path = path;
        request.monitor = &monitor;
        s57::LoadCell(cell, request);
    }
    auto view = MakeView(1920, 1080, scale);
    view->SetCentre(Geo(38.70, -76.30), geo::NoAnchor);
    s57::SChartDrawSettings settings = AllGroups();
    settings.SetTextGroups(0, 100, texts);
    settings.ignoreScamin = std::getenv("ZV_BENCH_ALL") != nullptr;
    const auto library = Library(7);
    const s57::CPresentationLibraries libraries(library);
    s57::CDrawingList list;
    list.SetPresentationLibraries(&libraries);
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const auto palette = s57::CDrawContext::MakePalette(library->GetPaletteDB().GetPalette(1));
    DrawPass(list, cell, *view, settings);
    for (auto _ : state)
        TimedPassAndRender(list, cell, *view, settings, image, palette);
    state.counters["features"] = static_cast<double>(cell.GetDiscreteFeatures().size());
    state.counters["buckets"] = list.GetBucketCount();
    int staged = 0, shown = 0;
    for (int b = 0; b < list.GetBucketCount(); ++b)
        for (const s57::CDrawingList::CTextObject* t = list.GetBucket(b).lists.texts.head; t; t = t->next)
        {
            ++staged;
            shown += t->shown ? 1 : 0;
        }
    state.counters["texts"] = staged;
    state.counters["shown"] = shown;
    if (const char* file = std::getenv(imageVariable))
        image.save(QString::fromLocal8Bit(file), "PNG");
}

// The whole cell in view: target under 40 ms. Set ZV_BENCH_TEXTS to show the names and light descriptions
// too, ZV_BENCH_ALL to draw every feature whatever its display scale.
void PassAndRenderRealCell(benchmark::State& state)
{
    RealCellFrame(state, 280000, std::getenv("ZV_BENCH_TEXTS") != nullptr, "ZV_DRAW_BENCH_REAL_IMAGE");
}
BENCHMARK(PassAndRenderRealCell)->Unit(benchmark::kMillisecond);

// At 1:80 000 with every text group on, some 460 names, light descriptions and seabed texts staged, most of
// them in clusters that overprint: target under 60 ms.
void PassAndRenderRealCellTexts(benchmark::State& state)
{
    RealCellFrame(state, 80000, true, "ZV_DRAW_BENCH_TEXTS_IMAGE");
}
BENCHMARK(PassAndRenderRealCellTexts)->Unit(benchmark::kMillisecond);

// The chart draw over the grid cell as one cell of one usage.
std::unique_ptr<CMemoryChartDraw> GridChart()
{
    auto chart = std::make_unique<CMemoryChartDraw>();
    chart->usages = {
        {s57::SUsage(5, 1), {MemoryCell(Grid(), QStringLiteral("GRID"), s57::SUsage(5, 1), 200000)}}};
    chart->SetPresentationLibraries(Library(0));
    chart->SetSettings(AllGroups());
    chart->SetDrawParameters({1, 1.0, 1.0});
    chart->Prepare(nullptr, 96);
    return chart;
}

void HitTestRectOfTheView(benchmark::State& state)
{
    const auto chart = GridChart();
    const auto view = MakeView(1920, 1080, 200000);
    std::vector<s57::CChartDraw::SHitRecord> hits;
    chart->HitTestRect(hits, {0, 0, 1920, 1080}, *view, &chart->target, false, false);
    for (auto _ : state)
        chart->HitTestRect(hits, {0, 0, 1920, 1080}, *view, &chart->target, false, false);
    state.counters["hits"] = static_cast<double>(hits.size());
}
BENCHMARK(HitTestRectOfTheView)->Unit(benchmark::kMillisecond);

// What a click asks: the features under one pixel of the view.
void HitTestOfAPoint(benchmark::State& state)
{
    const auto chart = GridChart();
    const auto view = MakeView(1920, 1080, 200000);
    const s57::CFeature* found = chart->HitTest({963, 543}, *view, &chart->target, false);
    for (auto _ : state)
        benchmark::DoNotOptimize(found = chart->HitTest({963, 543}, *view, &chart->target, false));
    state.counters["found"] = found ? 1 : 0;
}
BENCHMARK(HitTestOfAPoint)->Unit(benchmark::kMicrosecond);

// The hit test's share that is the pass recording hits, and its share that is the hit query.
void PassRecordingHits(benchmark::State& state)
{
    const s57::CCell& cell = Grid();
    const auto view = MakeView(1920, 1080, 200000);
    const s57::SChartDrawSettings settings = AllGroups();
    const s57::CPresentationLibraries libraries(Library(0));
    s57::CDrawingList list;
    list.SetPresentationLibraries(&libraries);
    DrawPass(list, cell, *view, settings, true);
    for (auto _ : state)
        DrawPass(list, cell, *view, settings, true);
}
BENCHMARK(PassRecordingHits)->Unit(benchmark::kMillisecond);

void HitQueryOfTheView(benchmark::State& state)
{
    const s57::CCell& cell = Grid();
    const auto view = MakeView(1920, 1080, 200000);
    const s57::SChartDrawSettings settings = AllGroups();
    const s57::CPresentationLibraries libraries(Library(0));
    s57::CDrawingList list;
    list.SetPresentationLibraries(&libraries);
    DrawPass(list, cell, *view, settings, true);
    for (auto _ : state)
    {
        s57::CDrawingList::CHitIterator hits(list, {-1, -1, 1921, 1081});
        benchmark::DoNotOptimize(hits.GetCount());
    }
}
BENCHMARK(HitQueryOfTheView)->Unit(benchmark::kMillisecond);

void WorkerFrame(benchmark::State& state)
{
    const auto chart = GridChart();
    const auto view = MakeView(1920, 1080, 200000);
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const auto frame = [&]
    {
        QPainter painter(&image);
        chart->Draw(painter, {0, 0, 1920, 1080}, {0, 0, 1920, 1080}, *view, false);
    };
    frame();
    for (auto _ : state)
        frame();
}
BENCHMARK(WorkerFrame)->Unit(benchmark::kMillisecond);

// 100 cells of 4 square rings each, the 100 ring sets projected once; the timed part is what a cell
// flush does with them.
void FlushCoverageOf100Cells(benchmark::State& state)
{
    std::vector<vc::CPixelPolygons> cells(100);
    for (int c = 0; c < 100; ++c)
        for (int r = 0; r < 4; ++r)
        {
            const std::int32_t x = (c % 10) * 190 + r * 40, y = (c / 10) * 105 + r * 20;
            cells[static_cast<std::size_t>(c)].AddRect({x, y, x + 60, y + 50});
        }
    for (auto _ : state)
    {
        s57::CDrawingList::CCoverageState coverage;
        for (std::size_t c = 0; c < cells.size(); ++c)
        {
            coverage.coverageScale = 20000 + static_cast<int>(c % 3) * 10000;
            coverage.coverageOutlines = cells[c];
            coverage.FlushCell();
        }
        benchmark::DoNotOptimize(coverage.scaleMap.size());
    }
}
BENCHMARK(FlushCoverageOf100Cells)->Unit(benchmark::kMicrosecond);

void LabelPointOfALongRing(benchmark::State& state)
{
    s57::CDrawingList::CPixelArea area;
    constexpr int n = 10000;
    for (int i = 0; i < n; ++i)
    {
        // A star, so that the centre of the points is not simply the answer of a circle.
        const double a = 2 * std::numbers::pi * i / n;
        const double r = i % 2 ? 400 : 300;
        area.polygons.points.push_back({static_cast<std::int32_t>(960 + r * std::cos(a)),
                                        static_cast<std::int32_t>(540 + r * std::sin(a))});
    }
    area.polygons.counts.push_back(n);
    const geo::RECT window{0, 0, 1920, 1080};
    for (auto _ : state)
    {
        area.labelPoint = {s57::CDrawingList::CPixelArea::kUnset, s57::CDrawingList::CPixelArea::kUnset};
        benchmark::DoNotOptimize(area.ComputeLabelPoint(window));
    }
}
BENCHMARK(LabelPointOfALongRing)->Unit(benchmark::kMicrosecond);
} // namespace
