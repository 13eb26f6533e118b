// The cell store's costs on a drawing pass: walking a large store for a screen-sized area with its
// cells loaded (target under 1 ms), reading a cell file cold and getting a held cell warm, and the
// memory check of every tick (target under 50 us).
#include "s57/Senc.h"

#include "file/FolderName.h"
#include "pvc/Angle.h"
#include "s57/Cell.h"
#include "testing/ScopedProfile.h"
#include "testing/senc/SencWriter.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <memory>

using namespace Qt::StringLiterals;

namespace
{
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
        const QByteArray cell = zvtest::senc::CellFileOf(u"testing/iso8211/cells/gdal-cell.000"_s);
        std::vector<zvtest::senc::SCell> cells;
        for (int i = 0; i < 5000; ++i)
        {
            zvtest::senc::SCell c;
            c.name = u"B%1"_s.arg(i);
            c.usage = s57::SUsage(static_cast<std::uint8_t>(3 + i % 3), 1);
            const double lat = (i / 100) - 25.0, lon = (i % 100) - 50.0;
            c.extent = Degrees(lat, lon, lat + 1.0, lon + 1.0);
            c.current = cell;
            cells.push_back(c);
        }
        folder = dir.path() + u"/store/"_s;
        zvtest::senc::WriteStore(folder, cells);
        store.Open(file::CFolderName(folder), false);
    }
    zvtest::CScopedProfile profile;
    QTemporaryDir dir;
    QString folder;
    s57::CSenc store;
};

SStore& Store()
{
    static SStore store;
    return store;
}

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
    filter.callerValue = &interest;
    filter.SetLevelBrackets({s57::SUsage(3, 1).GetCode(), s57::SUsage(4, 1).GetCode(), s57::SUsage(5, 1).GetCode()});
    // A screen of about 1,000 by 700 nautical miles.
    filter.area = Degrees(0.0, 0.0, 11.5, 16.0);
    WalkOnce(s.store, filter);
    for (auto _ : state)
        benchmark::DoNotOptimize(WalkOnce(s.store, filter));
    interest.Unregister();
}
BENCHMARK(BM_SencIteratorPass)->Unit(benchmark::kMicrosecond);

void BM_SencCellLoadCold(benchmark::State& state)
{
    SStore& s = Store();
    const auto senc = s.store.GetState();
    s57::CCellAccess& access = *senc->GetAccesses().begin()->second;
    std::int64_t bytes = 0;
    for (auto _ : state)
    {
        access.Unload(*senc, s57::CCellAccess::eCurrent);
        const s57::CCell* cell = access.GetCell(*senc, s57::CCellAccess::eCurrent);
        bytes += cell ? cell->GetMemoryEstimate() / 2 : 0;
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_SencCellLoadCold)->Unit(benchmark::kMicrosecond);

void BM_SencCellWarm(benchmark::State& state)
{
    SStore& s = Store();
    const auto senc = s.store.GetState();
    s57::CCellAccess& access = *senc->GetAccesses().begin()->second;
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
    const s57::SencMemoryProbe previous = s57::SetSencMemoryProbe(state.range(0) ? nullptr : &NoMemoryUse);
    SStore& s = Store();
    const auto senc = s.store.GetState();
    int loaded = 0;
    for (const auto& [key, access] : senc->GetAccesses())
    {
        if (++loaded > 500)
            break;
        access->AddRef(*senc, 0);
        access->GetCell(*senc, 0);
        access->Release(*senc, 0);
    }
    for (auto _ : state)
        senc->CheckMemory();
    state.counters["released"] = static_cast<double>(senc->GetReleasedCount());
    s57::SetSencMemoryProbe(previous);
}
BENCHMARK(BM_SencCheckMemory)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
} // namespace
