// A filter file over a 10,000-station document, read and written (target: a read under 20 ms).
#include "doc/DocFilters.h"
#include "doc/StationSetTesting.h"
#include "testing/ScopedProfile.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace
{
struct SFilterSetUp
{
    SFilterSetUp()
    {
        for (int i = 0; i < 10000; ++i)
            set.Add(i % 17, QStringLiteral("%1A").arg(i, 4, 10, QLatin1Char('0')));
        // Half the stations in the file.
        for (std::size_t i = 0; i < set.Size(); i += 2)
            set.At(i).SetIncludedFlag(false);
        filters.WriteFilterFile(path);
    }
    zvtest::CScopedProfile profile;
    QTemporaryDir folder;
    QString path = folder.filePath(QStringLiteral("half.zlvfilter"));
    zvtest::stations::CStationSet set;
    hv::CDocFilters filters{set};
};

void ReadFilterOver10000Stations(benchmark::State& state)
{
    SFilterSetUp setUp;
    for (auto _ : state)
    {
        // One station out of place, so every read changes a flag and sends its hint.
        setUp.set.At(0).SetIncludedFlag(true);
        benchmark::DoNotOptimize(setUp.filters.ReadFilterFile(setUp.path));
    }
}
BENCHMARK(ReadFilterOver10000Stations)->Unit(benchmark::kMillisecond);

void WriteFilterOf5000Stations(benchmark::State& state)
{
    SFilterSetUp setUp;
    for (auto _ : state)
        benchmark::DoNotOptimize(setUp.filters.WriteFilterFile(setUp.path));
}
BENCHMARK(WriteFilterOf5000Stations)->Unit(benchmark::kMillisecond);
} // namespace
