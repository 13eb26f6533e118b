// Display texts and kinds of a whole area's stations, as the list view asks for them.
#include "doc/Feature_Point.h"
#include "testing/TemporaryRegistry.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
void StationTextsAndKinds(benchmark::State& state)
{
    // The display name reads (and writes back) a setting: keep it out of the user's profile.
    zvtest::TemporaryRegistry registry(zvtest::TemporaryRegistry::Home::Own);
    std::vector<std::unique_ptr<hv::CFeature_Point>> stations;
    for (int i = 0; i < 10000; ++i)
    {
        std::unique_ptr<hv::CFeature_Point> station;
        if (i % 3 == 2)
            station = std::make_unique<hv::CFeature_Stream_NonHarmonic>(s57::LongForeignPointer{550, std::uint32_t(i), 1}, nullptr);
        else
            station = std::make_unique<hv::CFeature_Port_Harmonic>(s57::LongForeignPointer{550, std::uint32_t(i), 1}, nullptr);
        station->GetAttributes().Pack({{hv::AttributeObjectName, QStringLiteral("%1,SAINT PETER'S HARBOUR").arg(i)},
                                       {hv::AttributeInformation, QStringLiteral("Jersey~Note~Remark")},
                                       {hv::AttributeStationData, QStringLiteral("02ABCDEF")}});
        stations.push_back(std::move(station));
    }
    for (auto _ : state)
    {
        for (const auto& station : stations)
        {
            benchmark::DoNotOptimize(station->GetDisplayName(QStringLiteral(" ")));
            benchmark::DoNotOptimize(station->GetRegionName());
            benchmark::DoNotOptimize(station->GetKind());
        }
    }
}
BENCHMARK(StationTextsAndKinds)->Unit(benchmark::kMillisecond);
} // namespace
