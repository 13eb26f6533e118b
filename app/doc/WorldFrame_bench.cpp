// One frame of the chart as the program starts on it: 1920 × 1080, Mercator round 50° N 0°, 1:20,000,000
// (the world store's low usage), the shipped world store beneath three chart cells and the bundled
// stations, drawn by the chart draw with the station drawing list into a reused 32-bit image cleared as
// the chart view clears its buffer: target 10 ms a frame on one core. Beside it, without targets, the
// cold frame (store opened and cells loaded inside), the collect-mode hit pass over the view, and the
// North Sea at 1:500,000 with and without the stations (the stations add at most 3 ms). The larger scales
// frame: 1:50,000 from the full resolution (the committed extract of the set-up's store) off Den Helder and
// in the Kvarken's skerries, with the stations: target 10 ms a frame on one core.
#include "doc/WorldChartTesting.h"

#include "s57/Cell.h"
#include "s57/LoadCell.h"
#include "testing/TemporaryRegistry.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <memory>

namespace
{
using namespace zvtest::world;

constexpr int kWidth = 1920, kHeight = 1080;
// Committed chart cells written by GDAL's S-57 writer, all three within the 1:20,000,000 view.
constexpr const char* kChartCells[] = {"testing/iso8211/cells/harbour-cell.000",
                                       "testing/iso8211/cells/procedures-cell.000",
                                       "testing/iso8211/cells/station-data-cell.000"};

struct SData
{
    SData()
    {
        static int argc = 1;
        static char name[] = "hvdoc_bench";
        static char* argv[] = {name, nullptr};
        if (!QGuiApplication::instance())
            app = std::make_unique<QGuiApplication>(argc, argv);
        library = StationLibrary();
        areaCells = TableAreaCells();
        stations = Stations(areaCells);
        for (const char* path : kChartCells)
        {
            auto cell = std::make_unique<s57::CCell>();
            s57::SLoadCellRequest request;
            request.path = zvtest::SourceFile(QString::fromLatin1(path));
            s57::LoadCell(*cell, request);
            chartCells.push_back(std::move(cell));
        }
    }
    std::unique_ptr<QGuiApplication> app;
    zvtest::TemporaryRegistry registry{zvtest::TemporaryRegistry::Home::Own};
    std::shared_ptr<s57::CPresentationLibrary> library;
    std::vector<std::unique_ptr<CTableAreaCell>> areaCells;
    std::vector<s57::CFeature*> stations;
    std::vector<std::unique_ptr<s57::CCell>> chartCells;
};

SData& Data()
{
    static SData data;
    return data;
}

// The shipped store, or the set-up's store of every usage that ZV_WORLD_STORE names (scripts/run converts
// it), whose larger scales the North Sea frame then draws from the high resolution.
std::unique_ptr<s57::CSenc> OpenWorld()
{
    auto store = std::make_unique<s57::CSenc>();
    const QString named = qEnvironmentVariable("ZV_WORLD_STORE");
    store->Open(file::CFolderName(named.isEmpty() ? WorldStoreFolder() : named + QLatin1Char('/')), false);
    return store;
}

std::unique_ptr<CWorldChartDraw> MakeChart(s57::CSenc& store, bool chartCells, bool stations)
{
    SData& data = Data();
    auto chart = std::make_unique<CWorldChartDraw>(&store);
    if (stations)
        chart->layers.push_back(Layer(QStringLiteral("STATIONS"), s57::SUsage(5, 1), 20000, data.stations));
    if (chartCells)
        for (std::size_t i = 0; i < data.chartCells.size(); ++i)
        {
            const s57::CCell& cell = *data.chartCells[i];
            chart->layers.push_back(
                Layer(QStringLiteral("CELL%1").arg(i), cell.GetUsage(), cell.GetCompilationScale(),
                      {cell.GetDiscreteFeatures().begin(), cell.GetDiscreteFeatures().end()}));
        }
    chart->SetPresentationLibraries(data.library);
    chart->SetSettings(WorldSettings());
    chart->SetDrawParameters({1, 1.0, 1.0});
    SetTableContext(chart->GetStationList());
    SetTableContext(chart->GetHitList());
    chart->Prepare(nullptr, 96);
    return chart;
}

// Not inlined, so that an instruction count can be confined to the timed frames
// (valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*TimedFrame*').
[[gnu::noinline]] void TimedFrame(CWorldChartDraw& chart, QImage& image, geo::CGeoPix& view)
{
    image.fill(Qt::white);
    QPainter painter(&image);
    chart.Draw(painter, {0, 0, kWidth, kHeight}, {0, 0, kWidth, kHeight}, view, false);
}

// One frame to load what it shows, then the timed ones; the last one's image.
QImage TimedFrames(benchmark::State& state, CWorldChartDraw& chart, geo::CGeoPix& view)
{
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    TimedFrame(chart, image, view);
    for (auto _ : state)
        TimedFrame(chart, image, view);
    return image;
}

// Every benchmark here: one thread, ten repetitions, their aggregates in milliseconds.
void TenRepetitions(benchmark::internal::Benchmark* b)
{
    b->Unit(benchmark::kMillisecond)->Threads(1)->Repetitions(10)->ReportAggregatesOnly(true);
}

void WorldFrame(benchmark::State& state)
{
    Data();
    const auto store = OpenWorld();
    const auto chart = MakeChart(*store, true, true);
    const auto view = s57test::MakeView(kWidth, kHeight, 20'000'000);
    const QImage image = TimedFrames(state, *chart, *view);
    const SInView inView = CountInView(*store, view->GetCylRect(), 20'000'000);
    state.counters["polygons"] = inView.polygons;
    state.counters["vertices"] = static_cast<double>(inView.vertices);
    state.counters["buckets"] = chart->GetDrawingList().GetBucketCount();
    if (const char* path = std::getenv("ZV_WORLD_FRAME_IMAGE"))
        image.save(QString::fromLocal8Bit(path), "PNG");
}
BENCHMARK(WorldFrame)->Apply(TenRepetitions);

// The same frame without the stations, or without the chart cells too: the shares of the frame.
void WorldFrameParts(benchmark::State& state)
{
    Data();
    const auto store = OpenWorld();
    const auto chart = MakeChart(*store, state.range(0) != 0, false);
    const auto view = s57test::MakeView(kWidth, kHeight, 20'000'000);
    TimedFrames(state, *chart, *view);
}
BENCHMARK(WorldFrameParts)
    ->ArgName("cells")
    ->Arg(1)
    ->Arg(0)
    ->Apply(TenRepetitions);

// The first frame after start-up: the store opened and its cells in view loaded within the frame.
void WorldFrameCold(benchmark::State& state)
{
    Data();
    const auto view = s57test::MakeView(kWidth, kHeight, 20'000'000);
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
    {
        const auto store = OpenWorld();
        const auto chart = MakeChart(*store, true, true);
        TimedFrame(*chart, image, *view);
    }
}
BENCHMARK(WorldFrameCold)
    ->Apply(TenRepetitions);

// The chart view's pass that collects the stations drawn, over the whole view.
void WorldCollectHitPass(benchmark::State& state)
{
    Data();
    const auto store = OpenWorld();
    const auto chart = MakeChart(*store, true, true);
    const auto view = s57test::MakeView(kWidth, kHeight, 20'000'000);
    std::vector<s57::CChartDraw::SHitRecord> hits;
    std::size_t collected = 0;
    const auto pass = [&]
    {
        chart->GetHitList().SetCollectMode(true);
        chart->HitTestRect(hits, {0, 0, kWidth, kHeight}, *view, &chart->interest, false, false);
        collected = chart->GetHitList().GetCollectedStations().size();
        chart->GetHitList().SetCollectMode(false);
    };
    pass();
    for (auto _ : state)
        pass();
    state.counters["stations"] = static_cast<double>(collected);
}
BENCHMARK(WorldCollectHitPass)
    ->Apply(TenRepetitions);

// The southern North Sea at 1:500,000 (the intermediate usage), with (1) and without (0) the stations'
// names, heights and marks.
void NorthSeaFrame(benchmark::State& state)
{
    Data();
    const auto store = OpenWorld();
    const auto chart = MakeChart(*store, false, state.range(0) != 0);
    const auto view = s57test::MakeView(kWidth, kHeight, 500'000);
    view->SetCentre(s57test::Geo(52.9, 3.0), geo::NoAnchor);
    const QImage image = TimedFrames(state, *chart, *view);
    state.counters["buckets"] = chart->GetDrawingList().GetBucketCount();
    if (const char* path = std::getenv("ZV_NORTH_SEA_IMAGE"))
        image.save(QString::fromLocal8Bit(path).arg(state.range(0)), "PNG");
}
BENCHMARK(NorthSeaFrame)
    ->Arg(0)
    ->Arg(1)
    ->Apply(TenRepetitions);

// 1:50,000 from the full resolution: off Den Helder (0) and in the Kvarken (1), the usage the store picks
// for the scale, with the stations.
void FullResolutionFrame(benchmark::State& state)
{
    Data();
    QTemporaryDir folder;
    if (!WriteExtractStore(folder.path()))
    {
        state.SkipWithError("the extract of testing/world cannot be written as a store");
        return;
    }
    s57::CSenc store;
    store.Open(file::CFolderName(folder.path() + QLatin1Char('/')), false);
    const auto chart = MakeChart(store, false, true);
    const auto view = s57test::MakeView(kWidth, kHeight, 50'000);
    view->SetCentre(state.range(0) == 0 ? s57test::Geo(52.97, 4.76) : s57test::Geo(63.25, 21.25), geo::NoAnchor);
    const QImage image = TimedFrames(state, *chart, *view);
    const SInView inView = CountInView(store, view->GetCylRect(), 50'000);
    state.counters["polygons"] = inView.polygons;
    state.counters["vertices"] = static_cast<double>(inView.vertices);
    if (const char* path = std::getenv("ZV_FULL_RESOLUTION_IMAGE"))
        image.save(QString::fromLocal8Bit(path).arg(state.range(0)), "PNG");
}
BENCHMARK(FullResolutionFrame)
    ->ArgName("kvarken")
    ->Arg(0)
    ->Arg(1)
    ->Apply(TenRepetitions);
} // namespace
