// Loading synthetic cells: bytes per second are what the load is judged by.
//   10 MB: 3,000 areas and 3,000 lines, each on one closed edge of 200 vertices, and sounding nodes.
//   large: 15,000 areas and 15,000 lines, each on two edges of 33 vertices (60,000 edges, 2 million
//          vertices), and sounding nodes; asked for as a 20 MB cell, 29 MB as this writer lays it out.
//   holes: four depth areas of 400 islands each (HolesCell), 714 kB.
// Each runs at tolerance 0 and 0.00003. The phases are measured apart on the 10 MB cell: vectors alone
// (every vector unreferenced), vectors and line features, and the whole load (areas are the rest).
// GDAL's S-57 reader on the same files is measured once by tools/measure_gdal_s57_read.py (CI has no
// GDAL) into LoadCell_gdal.json; each full load reports its speed as a multiple of GDAL's ("x_gdal",
// printed as a rate).
// With ZV_S57_BENCH_CELLS set to a folder the cells are also written there for that script.
// BM_LoadCellReal loads NOAA's cell US4MD81M from ../shared/data/enc (skipped when it is absent), from its
// file as a user opens it; the script measures GDAL on it into LoadCell_gdal_real.json.
#include "pmx/ProgressMonitor.h"
#include "s57/Cell.h"
#include "s57/LoadCell.h"
#include "testing/TestData.h"
#include "testing/iso8211/S57Writer.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace w = zvtest::s57w;

namespace
{
enum class Content
{
    Vectors,
    Lines,
    All
};

// shapes circles of `edges` edges each (nodes evenly round the circle, the first at north), each edge
// with `vertices` points counting its start node; the first half of the shapes are areas, the rest lines.
std::string SyntheticCell(int shapes, int edges, int vertices, Content content)
{
    std::string b = w::CellDdr().Build() + w::Record(1).Field("DSID", w::Dsid()).Field("DSSI", w::Dssi()).Build() +
                    w::Record(2).Field("DSPM", w::Dspm()).Build();
    std::uint16_t record = 3; // the record identifier wraps in large cells; nothing reads it
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(shapes))));
    const auto centre = [side](int i) {
        return std::pair<std::int32_t, std::int32_t>{500000000 + (i / side) * 200000, (i % side) * 200000};
    };
    const auto at = [](std::pair<std::int32_t, std::int32_t> c, double turn) {
        // Clockwise from north.
        const double a = 2 * std::numbers::pi * turn;
        return std::pair<std::int32_t, std::int32_t>{c.first + static_cast<std::int32_t>(80000 * std::cos(a)),
                                                     c.second + static_cast<std::int32_t>(80000 * std::sin(a))};
    };
    const auto nodeId = [edges](int shape, int k) { return static_cast<std::uint32_t>(shape * edges + k % edges + 1); };
    const auto edgeId = [edges](int shape, int k) { return static_cast<std::uint32_t>(100000 + shape * edges + k); };
    for (int i = 0; i < shapes; ++i)
        for (int k = 0; k < edges; ++k)
        {
            const auto [lat, lon] = at(centre(i), static_cast<double>(k) / edges);
            b += w::Record(record++).Field("VRID", w::Vrid(120, nodeId(i, k))).Field("SG2D", w::Sg2d({{lat, lon}})).Build();
        }
    for (int i = 0; i < shapes; ++i)
        for (int k = 0; k < edges; ++k)
        {
            std::vector<std::pair<std::int32_t, std::int32_t>> points;
            for (int v = 1; v < vertices; ++v)
                points.push_back(at(centre(i), static_cast<double>(k * vertices + v) / (edges * vertices)));
            b += w::Record(record++)
                     .Field("VRID", w::Vrid(130, edgeId(i, k)))
                     .Field("VRPT", w::Vrpt({{120, nodeId(i, k), 1, 1, 255, 255}, {120, nodeId(i, k + 1), 1, 1, 255, 255}}))
                     .Field("SG2D", w::Sg2d(points))
                     .Build();
        }
    const int soundings = shapes / 8;
    for (int i = 0; i < soundings; ++i)
    {
        const auto [lat, lon] = centre(i);
        b += w::Record(record++)
                 .Field("VRID", w::Vrid(110, static_cast<std::uint32_t>(200000 + i)))
                 .Field("SG3D", w::Sg3d({{lat, lon, 125}, {lat + 100, lon + 100, 80}}))
                 .Build();
    }
    if (content == Content::Vectors)
        return b;
    for (int i = 0; i < shapes; ++i)
    {
        w::SFrid frid;
        frid.rcid = static_cast<std::uint32_t>(i + 1);
        const bool area = i < shapes / 2;
        if (area && content == Content::Lines)
            continue;
        frid.prim = area ? 3 : 2;
        frid.objl = area ? 42 : 43;
        frid.grup = area ? 1 : 2;
        std::vector<w::SPointer> pointers;
        for (int k = 0; k < edges; ++k)
            pointers.push_back({130, edgeId(i, k), 1, 1, 0, 2});
        b += w::Record(record++)
                 .Field("FRID", w::Frid(frid))
                 .Field("FOID", w::Foid(550, static_cast<std::uint32_t>(i + 1), 1))
                 .Field("ATTF", w::Attributes({{87, "5"}, {88, "10"}}))
                 .Field("FSPT", w::Fspt(pointers))
                 .Build();
    }
    for (int i = 0; i < soundings; ++i)
    {
        w::SFrid frid;
        frid.rcid = static_cast<std::uint32_t>(shapes + i + 1);
        frid.prim = 1;
        frid.objl = 129;
        b += w::Record(record++)
                 .Field("FRID", w::Frid(frid))
                 .Field("FOID", w::Foid(550, static_cast<std::uint32_t>(shapes + i + 1), 1))
                 .Field("FSPT", w::Fspt({{110, static_cast<std::uint32_t>(200000 + i), 255, 255, 0, 255}}))
                 .Build();
    }
    return b;
}

// Areas with many holes, as cells of archipelagos have them: `areas` depth areas side by side, each a square
// of four edges holding `side` x `side` islands, each island a closed edge of `vertices` points that is a hole
// of its depth area and the outer ring of a land area of its own: 714 kB with the defaults.
std::string HolesCell(int areas = 4, int side = 20, int vertices = 24)
{
    std::string b = w::CellDdr().Build() + w::Record(1).Field("DSID", w::Dsid()).Field("DSSI", w::Dssi()).Build() +
                    w::Record(2).Field("DSPM", w::Dspm()).Build();
    std::uint16_t record = 3;
    constexpr std::int32_t kSquare = 9000000, kGap = 1000000, kSouth = 500000000, kRadius = 100000;
    const std::int32_t step = kSquare / side;
    const auto west = [&](int a) { return a * (kSquare + kGap); };
    // Nodes: the squares' corners, then one per island.
    const auto cornerId = [](int a, int k) { return static_cast<std::uint32_t>(a * 4 + k + 1); };
    const auto islandId = [&](int a, int i) { return static_cast<std::uint32_t>(areas * 4 + a * side * side + i + 1); };
    const auto islandCentre = [&](int a, int i) {
        return std::pair<std::int32_t, std::int32_t>{kSouth + (i / side) * step + step / 2,
                                                     west(a) + (i % side) * step + step / 2};
    };
    const auto islandAt = [&](int a, int i, int v) {
        const auto [lat, lon] = islandCentre(a, i);
        // Anticlockwise from east, a little out of round so no two islands are alike.
        const double t = 2 * std::numbers::pi * v / vertices;
        const double r = kRadius * (1 + 0.3 * std::sin(3 * t + i));
        return std::pair<std::int32_t, std::int32_t>{lat + static_cast<std::int32_t>(r * std::sin(t)),
                                                     lon + static_cast<std::int32_t>(r * std::cos(t))};
    };
    const auto corner = [&](int a, int k) {
        // Clockwise from the south-west corner: north-west, north-east, south-east.
        const std::int32_t lat = k == 1 || k == 2 ? kSouth + kSquare : kSouth;
        const std::int32_t lon = k >= 2 ? west(a) + kSquare : west(a);
        return std::pair<std::int32_t, std::int32_t>{lat, lon};
    };
    for (int a = 0; a < areas; ++a)
        for (int k = 0; k < 4; ++k)
            b += w::Record(record++).Field("VRID", w::Vrid(120, cornerId(a, k))).Field("SG2D", w::Sg2d({corner(a, k)})).Build();
    for (int a = 0; a < areas; ++a)
        for (int i = 0; i < side * side; ++i)
            b += w::Record(record++)
                     .Field("VRID", w::Vrid(120, islandId(a, i)))
                     .Field("SG2D", w::Sg2d({islandAt(a, i, 0)}))
                     .Build();
    const auto sideEdge = [&](int a, int k) { return static_cast<std::uint32_t>(a * 4 + k + 1); };
    const auto islandEdge = [&](int a, int i) { return static_cast<std::uint32_t>(100000 + a * side * side + i); };
    for (int a = 0; a < areas; ++a)
        for (int k = 0; k < 4; ++k)
            b += w::Record(record++)
                     .Field("VRID", w::Vrid(130, sideEdge(a, k)))
                     .Field("VRPT", w::Vrpt({{120, cornerId(a, k), 255, 255, 1, 255},
                                             {120, cornerId(a, (k + 1) % 4), 255, 255, 2, 255}}))
                     .Build();
    for (int a = 0; a < areas; ++a)
        for (int i = 0; i < side * side; ++i)
        {
            std::vector<std::pair<std::int32_t, std::int32_t>> points;
            for (int v = 1; v < vertices; ++v)
                points.push_back(islandAt(a, i, v));
            b += w::Record(record++)
                     .Field("VRID", w::Vrid(130, islandEdge(a, i)))
                     .Field("VRPT", w::Vrpt({{120, islandId(a, i), 255, 255, 1, 255},
                                             {120, islandId(a, i), 255, 255, 2, 255}}))
                     .Field("SG2D", w::Sg2d(points))
                     .Build();
        }
    std::uint32_t feature = 0;
    for (int a = 0; a < areas; ++a)
    {
        w::SFrid frid;
        frid.rcid = ++feature;
        frid.prim = 3;
        frid.objl = 42;
        frid.grup = 1;
        std::vector<w::SPointer> pointers;
        for (int k = 0; k < 4; ++k)
            pointers.push_back({130, sideEdge(a, k), 1, 1, 255, 255});
        // The islands run anticlockwise, as holes do.
        for (int i = 0; i < side * side; ++i)
            pointers.push_back({130, islandEdge(a, i), 1, 2, 255, 255});
        b += w::Record(record++)
                 .Field("FRID", w::Frid(frid))
                 .Field("FOID", w::Foid(550, feature, 1))
                 .Field("ATTF", w::Attributes({{87, "5"}, {88, "10"}}))
                 .Field("FSPT", w::Fspt(pointers))
                 .Build();
    }
    for (int a = 0; a < areas; ++a)
        for (int i = 0; i < side * side; ++i)
        {
            w::SFrid frid;
            frid.rcid = ++feature;
            frid.prim = 3;
            frid.objl = 71;
            frid.grup = 1;
            b += w::Record(record++)
                     .Field("FRID", w::Frid(frid))
                     .Field("FOID", w::Foid(550, feature, 1))
                     .Field("FSPT", w::Fspt({{130, islandEdge(a, i), 2, 1, 255, 255}}))
                     .Build();
        }
    return b;
}

QString Name(int megabytes)
{
    return megabytes == 10 ? QStringLiteral("10mb") : QStringLiteral("large");
}

const std::string& Cell(int megabytes, Content content = Content::All)
{
    static const auto make = [](int mb, Content c) {
        std::string cell = mb == 10 ? SyntheticCell(6000, 1, 200, c) : SyntheticCell(30000, 2, 33, c);
        if (const char* folder = std::getenv("ZV_S57_BENCH_CELLS"); folder && c == Content::All)
        {
            QFile file(QString::fromLocal8Bit(folder) + QStringLiteral("/synthetic-%1.000").arg(Name(mb)));
            if (file.open(QIODevice::WriteOnly))
                file.write(cell.data(), static_cast<qint64>(cell.size()));
        }
        return cell;
    };
    static const std::string cells[] = {make(10, Content::Vectors), make(10, Content::Lines), make(10, Content::All),
                                        make(20, Content::All)};
    return megabytes == 20 ? cells[3] : cells[static_cast<int>(content)];
}

// GDAL's reading speed in bytes per second for the synthetic cell of that name, 0 when not measured.
double GdalBytesPerSecond(const QString& name)
{
    static const QJsonObject measured =
        QJsonDocument::fromJson(zvtest::ReadSourceFile(QStringLiteral("libs/s57/LoadCell_gdal.json"))).object();
    return measured.value(QStringLiteral("synthetic-") + name)
        .toObject()
        .value(QStringLiteral("bytes_per_second"))
        .toDouble();
}

const std::string& Holes()
{
    static const std::string cell = []
    {
        std::string bytes = HolesCell();
        if (const char* folder = std::getenv("ZV_S57_BENCH_CELLS"))
        {
            QFile file(QString::fromLocal8Bit(folder) + QStringLiteral("/synthetic-holes.000"));
            if (file.open(QIODevice::WriteOnly))
                file.write(bytes.data(), static_cast<qint64>(bytes.size()));
        }
        return bytes;
    }();
    return cell;
}

std::unique_ptr<s57::CCell> LoadOnce(const std::string& cell, double tolerance)
{
    auto loaded = std::make_unique<s57::CCell>();
    pmx::CProgressMonitor monitor;
    s57::LoadCellFromMemory(*loaded, reinterpret_cast<const std::byte*>(cell.data()),
                            static_cast<std::uint32_t>(cell.size()), nullptr, 0, {}, false, monitor, nullptr,
                            s57::SCheckSettings(), QStringLiteral("bench"), false, QString(), tolerance, true);
    return loaded;
}

void Load(benchmark::State& state, const std::string& cell, const QString& name)
{
    const double tolerance = static_cast<double>(state.range(0)) * 0.00001;
    for (auto _ : state)
    {
        auto loaded = LoadOnce(cell, tolerance);
        benchmark::DoNotOptimize(loaded->GetDiscreteFeatures().size());
        // Freeing the cell is not part of its load; BM_FreeCellLarge times it on its own.
        state.PauseTiming();
        loaded.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(cell.size()));
    state.counters["MB"] = static_cast<double>(cell.size()) / 1e6;
    if (const double gdal = name.isEmpty() ? 0 : GdalBytesPerSecond(name); gdal > 0)
        state.counters["x_gdal"] =
            benchmark::Counter(static_cast<double>(cell.size()) / gdal, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_LoadCell(benchmark::State& state)
{
    Load(state, Cell(10), Name(10));
}

void BM_LoadCellLarge(benchmark::State& state)
{
    Load(state, Cell(20), Name(20));
}

// 1,600 islands in four depth areas, each island a hole of its area and a land area of its own: the area
// assembly's hole placement and bridges (a real 380 kB cell of that kind loaded in twice GDAL's time).
void BM_LoadCellHoles(benchmark::State& state)
{
    Load(state, Holes(), QStringLiteral("holes"));
}

void BM_FreeCellLarge(benchmark::State& state)
{
    const std::string& cell = Cell(20);
    for (auto _ : state)
    {
        state.PauseTiming();
        auto loaded = LoadOnce(cell, 0.0);
        state.ResumeTiming();
        loaded.reset();
    }
}

void BM_LoadCellReal(benchmark::State& state)
{
    static const QString path = zvtest::SharedDataFile(QStringLiteral("enc/US4MD81M/US4MD81M.000"));
    if (path.isEmpty())
    {
        state.SkipWithError("shared/data/enc/US4MD81M/US4MD81M.000 is not beside the source tree");
        return;
    }
    s57::SLoadCellRequest request;
    request.path = path;
    request.tolerance = static_cast<double>(state.range(0)) * 0.00001;
    pmx::CProgressMonitor monitor;
    request.monitor = &monitor;
    for (auto _ : state)
    {
        auto loaded = std::make_unique<s57::CCell>();
        s57::LoadCell(*loaded, request);
        benchmark::DoNotOptimize(loaded->GetDiscreteFeatures().size());
        state.PauseTiming();
        loaded.reset();
        state.ResumeTiming();
    }
    const double bytes = static_cast<double>(QFileInfo(path).size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
    state.counters["MB"] = bytes / 1e6;
    static const QJsonObject measured =
        QJsonDocument::fromJson(zvtest::ReadSourceFile(QStringLiteral("libs/s57/LoadCell_gdal_real.json")))
            .object();
    if (const double gdal =
            measured.value(QStringLiteral("US4MD81M")).toObject().value(QStringLiteral("seconds")).toDouble();
        gdal > 0)
        state.counters["x_gdal"] = benchmark::Counter(gdal, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_LoadCellPhaseVectors(benchmark::State& state)
{
    Load(state, Cell(10, Content::Vectors), QString());
}

void BM_LoadCellPhaseLines(benchmark::State& state)
{
    Load(state, Cell(10, Content::Lines), QString());
}
} // namespace

// A load runs parts of its work on threads of its own: its speed is in wall-clock time, not the
// calling thread's processor time.
BENCHMARK(BM_LoadCell)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadCellLarge)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadCellHoles)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FreeCellLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadCellReal)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadCellPhaseVectors)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadCellPhaseLines)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();
