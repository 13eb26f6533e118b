// A region file of 1,024 regions, read and written (target: each under 5 ms).
#include "shell/Regions.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace
{
hv::CRegionList ThousandRegions()
{
    hv::CRegionList regions;
    for (int i = 0; i < 1024; ++i)
    {
        geo::SCylRect rect;
        // At the last i, 1023, north is -80 + 153.45 = 73.45 and east is -179 + 306.9 = 127.9, so
        // no edge leaves the valid range and north stays a degree above south. The reader would
        // skip a line that broke this.
        rect.SetFromDegrees(-80 + i * 0.15, -81 + i * 0.15, -179 + i * 0.3, -180 + i * 0.3, 0);
        // The comma makes the writer quote each name, so the slower path is measured.
        regions.push_back({QStringLiteral("Region, number %1").arg(i), rect});
    }
    return regions;
}

void WriteRegionFileOf1024(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Zelvane.rgn"));
    const hv::CRegionList regions = ThousandRegions();
    for (auto _ : state)
        benchmark::DoNotOptimize(hv::WriteRegionFile(path, regions));
}
BENCHMARK(WriteRegionFileOf1024)->Unit(benchmark::kMillisecond);

void ReadRegionFileOf1024(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Zelvane.rgn"));
    // Written before the timed loop, so the timing covers reading alone.
    hv::WriteRegionFile(path, ThousandRegions());
    hv::CRegionList regions;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(hv::ReadRegionFile(path, regions));
        // The reader empties the list first, so 1024 proves a full read in each pass.
        if (regions.size() != 1024)
            state.SkipWithError("the file did not read back");
    }
}
BENCHMARK(ReadRegionFileOf1024)->Unit(benchmark::kMillisecond);
} // namespace
