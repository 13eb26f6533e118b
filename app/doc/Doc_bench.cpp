// A 10,000-station area file loaded into the document (target under 100 ms), its included stations
// walked (under 1 ms) and a filter file read over them (under 20 ms).
#include "doc/Doc.h"
#include "doc/DocTesting.h"
#include "doc/Feature_Point.h"
#include "pmx/ProfileRegistryKey.h"
#include "testing/ScopedProfile.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace
{
// Writes the area file, names its folder as the areas root and loads it once, so the benchmarks
// start from a loaded document. The body runs after all members are built; doc is declared last
// and so goes first, while the folder and the profile still exist.
struct SDocSetUp
{
    SDocSetUp()
    {
        std::vector<zvtest::stations::SStation> stations;
        // Station i lies at i * 1000 and i * 2000 units of 1e-7 degrees, so the last one is at 1
        // degree north, 2 degrees east.
        for (std::uint32_t i = 1; i <= 10000; ++i)
            stations.push_back({i, std::to_string(i), static_cast<std::int32_t>(i * 1000),
                                static_cast<std::int32_t>(i * 2000)});
        zvtest::stations::WriteFile(folder.filePath(QStringLiteral("0100_15.hvArea")),
                                    QByteArray::fromStdString(zvtest::stations::StationCellBytes(stations)));
        {
            pmx::CProfileLocalMachine directories(QStringLiteral("Directories"));
            directories.SetEntry(QStringLiteral("Areas Root"));
            directories << folder.path();
        }
        doc.LoadAreaData(hv::CDoc::kModeAreaFiles, {}, true);
    }
    zvtest::CScopedProfile profile;
    QTemporaryDir folder;
    hv::CDoc doc;
};

void LoadAreaFileOf10000Stations(benchmark::State& state)
{
    SDocSetUp setUp;
    // The last argument forces a reload; without it a second load in the same mode would only
    // refresh.
    for (auto _ : state)
        setUp.doc.LoadAreaData(hv::CDoc::kModeAreaFiles, {}, true);
    if (setUp.doc.GetAreaCells().size() != 1 || setUp.doc.GetAreaCells()[0]->GetDiscreteFeatures().size() != 10000)
        state.SkipWithError("the area file did not load");
}
BENCHMARK(LoadAreaFileOf10000Stations)->Unit(benchmark::kMillisecond);

void IterateIncludedOf10000Stations(benchmark::State& state)
{
    SDocSetUp setUp;
    std::size_t count = 0;
    for (auto _ : state)
    {
        // Reset in each pass, so the check after the loop sees the count of a single walk.
        count = 0;
        for (const auto it = setUp.doc.CreateFeatureIterator(0); it->Next();)
            benchmark::DoNotOptimize(it->GetFeature()), ++count;
    }
    if (count != 10000)
        state.SkipWithError("not every station was walked");
}
BENCHMARK(IterateIncludedOf10000Stations)->Unit(benchmark::kMicrosecond);

void ReadFilterFileOver10000AreaStations(benchmark::State& state)
{
    SDocSetUp setUp;
    const QString path = setUp.folder.filePath(QStringLiteral("half.zlvfilter"));
    {
        int i = 0;
        // Stations 2, 4, 6 and so on are included, which leaves 5,000 of the 10,000 in.
        for (const auto it = setUp.doc.CreateFeatureIterator(1); it->Next();)
            it->GetFeature()->SetIncludedFlag(++i % 2 == 0);
    }
    setUp.doc.GetFilters().WriteFilterFile(path);
    hv::CFeature_Point* first = nullptr;
    {
        // The first station had count 1 above and so was excluded when the filter was written.
        const auto it = setUp.doc.CreateFeatureIterator(1);
        it->Next();
        first = it->GetFeature();
    }
    // The first pass includes the first station, the read puts it back to excluded, and the next
    // pass starts from the same state.
    for (auto _ : state)
    {
        // One station out of place, so every read changes a flag and sends its hint.
        first->SetIncludedFlag(!first->IsIncluded());
        benchmark::DoNotOptimize(setUp.doc.GetFilters().ReadFilterFile(path));
    }
}
BENCHMARK(ReadFilterFileOver10000AreaStations)->Unit(benchmark::kMillisecond);
} // namespace
