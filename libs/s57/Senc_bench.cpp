// The cell store's costs on a drawing pass: walking a large store for a screen-sized area with its
// cells loaded (target under 1 ms), reading a cell file cold (a 50 MB one at 300 MB/s) and getting a
// held cell warm, and the memory check of every tick (target under 50 us).
#include "s57/Senc.h"

#include "file/FolderName.h"
#include "pvc/Angle.h"
#include "s57/Cell.h"
#include "testing/ScopedProfile.h"
#include "pmx/ProgressMonitor.h"
#include "s57/LoadCell.h"
#include "testing/iso8211/S57Writer.h"
#include "testing/senc/SencWriter.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <cmath>
#include <memory>
#include <numbers>

using namespace Qt::StringLiterals;

namespace
{
// The parameters run south, west, north, east, while SetFromDegrees takes north, south, east,
// west; mind the order when changing either call.
geo::SCylRect Degrees(double s, double w, double n, double e)
{
    geo::SCylRect r;
    r.SetFromDegrees(n, s, e, w, pvc::CAngle::Degrees);
    return r;
}

// 5,000 cells of three usages over a 50 x 100 degree field, each a degree square.
struct SStore
{
    SStore()
    {
        // One cell file serves all 5,000 cells, so the source is read and converted once.
        const QByteArray cell = zvtest::senc::CellFileOf(u"testing/iso8211/cells/gdal-cell.000"_s);
        std::vector<zvtest::senc::SCell> cells;
        for (int i = 0; i < 5000; ++i)
        {
            zvtest::senc::SCell c;
            c.name = u"B%1"_s.arg(i);
            // Consecutive cells take usages 3, 4 and 5 in turn, so neighbours along a row belong
            // to different indexes.
            c.usage = s57::SUsage(static_cast<std::uint8_t>(3 + i % 3), 1);
            // The integer division gives the row and the remainder the column: cell 0 starts at
            // -25, -50 and cell 4999 at 24, 49.
            const double lat = (i / 100) - 25.0, lon = (i % 100) - 50.0;
            c.extent = Degrees(lat, lon, lat + 1.0, lon + 1.0);
            c.current = cell;
            cells.push_back(c);
        }
        folder = dir.path() + u"/store/"_s;
        zvtest::senc::WriteStore(folder, cells);
        // Without a watch the state is complete when Open returns, so a benchmark can ask for it
        // at once without sending ticks.
        store.Open(file::CFolderName(folder), false);
    }
    // Members are destroyed in reverse order, so the store goes first, then the folder it reads
    // from, and the profile last. Keep this order when adding members.
    zvtest::CScopedProfile profile;
    QTemporaryDir dir;
    QString folder;
    s57::CSenc store;
};

// The store is built at the first call and shared by the benchmarks that use it. Cells loaded or
// released by one of them stay that way for the next.
SStore& Store()
{
    static SStore store;
    return store;
}

// The cell and feature iterators are reached through the usage iterator and are not deleted here,
// so it has to outlive both loops. The count is returned to give the caller something the compiler
// cannot drop.
long WalkOnce(s57::CSenc& store, const s57::CSpatialFilter& filter)
{
    long features = 0;
    s57::CSenc::CSpatialIterator usages(store, filter);
    while (usages.Next())
    {
        s57::CSpatialIterator_Cells* cells = usages.GetCells();
        while (cells->Next())
        {
            s57::CSpatialIterator_Features* it = cells->GetFeatures();
            while (it->Next())
                ++features;
        }
    }
    return features;
}

void BM_SencIteratorPass(benchmark::State& state)
{
    SStore& s = Store();
    s57::CSencAreaInterest interest;
    s57::CSpatialFilter filter;
    // The interest is required: an iterator without one finds nothing, and the benchmark would
    // time an empty walk.
    filter.callerValue = &interest;
    filter.SetLevelBrackets({s57::SUsage(3, 1).GetCode(), s57::SUsage(4, 1).GetCode(), s57::SUsage(5, 1).GetCode()});
    // A screen of about 1,000 by 700 nautical miles.
    filter.area = Degrees(0.0, 0.0, 11.5, 16.0);
    // The first walk, outside the timing, loads the cells and leaves them held by the interest.
    // The timed walks then measure the search and the iteration, over roughly 12 rows of 16
    // squares.
    WalkOnce(s.store, filter);
    for (auto _ : state)
        benchmark::DoNotOptimize(WalkOnce(s.store, filter));
    // The store outlives this function, so the interest has to give up its holds before it goes
    // out of scope.
    interest.Unregister();
}
BENCHMARK(BM_SencIteratorPass)->Unit(benchmark::kMicrosecond);

void BM_SencCellLoadCold(benchmark::State& state)
{
    SStore& s = Store();
    // Holding the state keeps the access reference below valid for the whole loop.
    const auto senc = s.store.GetState();
    s57::CCellAccess& access = *senc->GetAccesses().begin()->second;
    std::int64_t bytes = 0;
    for (auto _ : state)
    {
        // Unloading is part of the measured time here. Only the store's copy is dropped; the
        // operating system may still serve the file from its cache.
        access.Unload(*senc, s57::CCellAccess::eCurrent);
        const s57::CCell* cell = access.GetCell(*senc, s57::CCellAccess::eCurrent);
        // The throughput rests on half of the loaded cell's memory estimate, not on the file's
        // size, so it is only approximate. A cell that fails to load adds nothing.
        bytes += cell ? cell->GetMemoryEstimate() / 2 : 0;
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_SencCellLoadCold)->Unit(benchmark::kMicrosecond);

// A large cell: `shapes` closed edges of 400 vertices on a grid, a quarter of them areas and the rest
// lines, and a sounding node of 50 soundings per 20 shapes; made from S-57 records, loaded at tolerance 0
// and stored, all at set-up time (nothing this size is kept in the tree).
QByteArray LargeCellFile(int shapes)
{
    namespace w = zvtest::s57w;
    std::string b = w::CellDdr().Build() + w::Record(1).Field("DSID", w::Dsid()).Field("DSSI", w::Dssi()).Build() +
                    w::Record(2).Field("DSPM", w::Dspm()).Build();
    std::uint16_t record = 3; // wraps; nothing reads it
    // The grid is the smallest square that has room for all shapes: 14,400 shapes give a side of
    // 120.
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(shapes))));
    // Centres are 200,000 units apart and a shape reaches at most 80,500 from its centre, so
    // neighbours stay 39,000 units apart and never touch.
    const auto centre = [side](int i) { return std::pair{500000000 + (i / side) * 200000, (i % side) * 200000}; };
    // Nodes, edges and soundings number their records from separate bases, which do not meet as
    // long as there are fewer than a million shapes.
    const auto nodeId = [](int i) { return static_cast<std::uint32_t>(i + 1); };
    const auto edgeId = [](int i) { return static_cast<std::uint32_t>(1000000 + i); };
    const auto soundingId = [](int i) { return static_cast<std::uint32_t>(2000000 + i); };
    constexpr int vertices = 400, soundingEvery = 20, depths = 50;
    for (int i = 0; i < shapes; ++i)
    {
        const auto [lat, lon] = centre(i);
        // The connected node is the northernmost point of the ring, the place where v = 0 would
        // fall.
        b += w::Record(record++).Field("VRID", w::Vrid(120, nodeId(i))).Field("SG2D", w::Sg2d({{lat + 80000, lon}})).Build();
        std::vector<std::pair<std::int32_t, std::int32_t>> points;
        // Starting at 1 leaves out the point the node already supplies: 399 points here and the
        // node make 400 vertices.
        for (int v = 1; v < vertices; ++v)
        {
            // Clockwise from north, with a wobble so no vertex lies on a line through its neighbours.
            const double a = 2 * std::numbers::pi * v / vertices;
            const double r = 80000 + (v % 2) * 500;
            points.push_back({lat + static_cast<std::int32_t>(r * std::cos(a)), lon + static_cast<std::int32_t>(r * std::sin(a))});
        }
        // Both ends of the edge name the same node, which closes the ring without repeating a
        // coordinate.
        b += w::Record(record++)
                 .Field("VRID", w::Vrid(130, edgeId(i)))
                 .Field("VRPT", w::Vrpt({{120, nodeId(i), 1, 1, 255, 255}, {120, nodeId(i), 1, 1, 255, 255}}))
                 .Field("SG2D", w::Sg2d(points))
                 .Build();
        if (i % soundingEvery == 0)
        {
            std::vector<std::array<std::int32_t, 3>> soundings;
            // The soundings form rows of seven, at most 30,000 by 33,000 units from the centre, so
            // they lie well inside the ring. Depth values run from 100 to 1913.
            for (int k = 0; k < depths; ++k)
                soundings.push_back({lat + (k % 7) * 9000 - 30000, lon + (k / 7) * 9000 - 30000, 100 + k * 37});
            b += w::Record(record++).Field("VRID", w::Vrid(110, soundingId(i))).Field("SG3D", w::Sg3d(soundings)).Build();
        }
    }
    // Features follow in a second pass, so the edges and soundings they refer to have already been
    // written.
    for (int i = 0; i < shapes; ++i)
    {
        const bool area = i % 4 == 0;
        w::SFrid frid;
        frid.rcid = static_cast<std::uint32_t>(i + 1);
        frid.prim = area ? 3 : 2;
        frid.objl = area ? 42 : 43;
        frid.grup = area ? 1 : 2;
        b += w::Record(record++)
                 .Field("FRID", w::Frid(frid))
                 .Field("FOID", w::Foid(550, static_cast<std::uint32_t>(i + 1), 1))
                 .Field("ATTF", w::Attributes({{87, "5"}, {88, "10"}}))
                 .Field("FSPT", w::Fspt({{130, edgeId(i), 1, 1, 0, 2}}))
                 .Build();
        if (i % soundingEvery == 0)
        {
            // The record is reused from the area feature above, so each field that differs is set
            // again. Identifiers start after the last shape's: with 14,400 shapes the first is
            // 14,401.
            frid.rcid = static_cast<std::uint32_t>(shapes + i + 1);
            frid.prim = 1;
            frid.objl = 129;
            frid.grup = 2;
            b += w::Record(record++)
                     .Field("FRID", w::Frid(frid))
                     .Field("FOID", w::Foid(550, static_cast<std::uint32_t>(shapes + i + 1), 1))
                     .Field("FSPT", w::Fspt({{110, soundingId(i), 255, 255, 0, 255}}))
                     .Build();
        }
    }
    s57::CCell cell;
    pmx::CProgressMonitor monitor;
    // The loader gets a pointer into the string and a 32-bit size, so the string must stay
    // unchanged during the call and below 4 GB.
    s57::LoadCellFromMemory(cell, reinterpret_cast<const std::byte*>(b.data()), static_cast<std::uint32_t>(b.size()),
                            nullptr, 0, {}, false, monitor, nullptr, s57::SCheckSettings(), u"large"_s, false, QString(),
                            0.0, true);
    return zvtest::senc::CellFile(cell);
}

// A store of one large cell, its file about 50 MB.
struct SLargeStore
{
    SLargeStore()
    {
        zvtest::senc::SCell c;
        c.name = u"LARGE"_s;
        c.usage = s57::SUsage(5, 1);
        c.extent = Degrees(50.0, 0.0, 54.0, 4.0);
        // 14,400 shapes of 400 vertices come to 5.76 million vertices, in 3,600 areas and 10,800
        // lines.
        c.current = LargeCellFile(14400);
        bytes = c.current.size();
        folder = dir.path() + u"/store/"_s;
        zvtest::senc::WriteStore(folder, {c});
        store.Open(file::CFolderName(folder), false);
    }
    zvtest::CScopedProfile profile;
    QTemporaryDir dir;
    QString folder;
    qsizetype bytes = 0;
    s57::CSenc store;
};

void BM_SencLargeCellLoadCold(benchmark::State& state)
{
    // The library may call this function several times to settle the number of iterations; the
    // static store keeps the expensive set-up to one run.
    static SLargeStore s;
    const auto senc = s.store.GetState();
    s57::CCellAccess& access = *senc->GetAccesses().begin()->second;
    for (auto _ : state)
    {
        // Freeing a cell this large would distort the result, so it is kept out of the timing.
        // Pausing costs a little itself, which hardly matters for loads of this size.
        state.PauseTiming();
        access.Unload(*senc, s57::CCellAccess::eCurrent);
        state.ResumeTiming();
        benchmark::DoNotOptimize(access.GetCell(*senc, s57::CCellAccess::eCurrent));
    }
    // The file's real size is used here, so the rate can be compared directly with the target in
    // megabytes per second.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * s.bytes);
    state.counters["MB"] = static_cast<double>(s.bytes) / 1e6;
}
BENCHMARK(BM_SencLargeCellLoadCold)->Unit(benchmark::kMillisecond);

void BM_SencCellWarm(benchmark::State& state)
{
    SStore& s = Store();
    const auto senc = s.store.GetState();
    s57::CCellAccess& access = *senc->GetAccesses().begin()->second;
    // The hold keeps the cell loaded through the loop, so at most the first GetCell reads the file
    // and the others return what is there.
    access.AddRef(*senc, s57::CCellAccess::eCurrent);
    for (auto _ : state)
        benchmark::DoNotOptimize(access.GetCell(*senc, s57::CCellAccess::eCurrent));
    access.Release(*senc, s57::CCellAccess::eCurrent);
}
BENCHMARK(BM_SencCellWarm);

// With released cells waiting and the use below the threshold: the machine's probe (range 1), or one
// that costs nothing, which leaves the check's own cost (range 0).
unsigned NoMemoryUse()
{
    return 0;
}

void BM_SencCheckMemory(benchmark::State& state)
{
    // A null probe selects the machine's own. The previous probe is kept, because the setting is
    // global and has to be put back at the end.
    const s57::SencMemoryProbe previous = s57::SetSencMemoryProbe(state.range(0) ? nullptr : &NoMemoryUse);
    SStore& s = Store();
    const auto senc = s.store.GetState();
    int loaded = 0;
    for (const auto& [key, access] : senc->GetAccesses())
    {
        // The counter is raised before the test, so exactly 500 cells are loaded and released.
        if (++loaded > 500)
            break;
        access->AddRef(*senc, 0);
        access->GetCell(*senc, 0);
        access->Release(*senc, 0);
    }
    for (auto _ : state)
        senc->CheckMemory();
    // The count is taken after the loop: if the machine's use was above the threshold, the check
    // unloaded cells and the figure shows it.
    state.counters["released"] = static_cast<double>(senc->GetReleasedCount());
    s57::SetSencMemoryProbe(previous);
}
BENCHMARK(BM_SencCheckMemory)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
} // namespace
