// Loading a synthetic cell of about 10 MB (3,000 closed edges of 200 vertices under DEPARE areas,
// 3,000 more under DEPCNT lines, and sounding nodes) at tolerances 0 and 0.00003: bytes per second
// are what the load is judged by.
#include "pmx/ProgressMonitor.h"
#include "s57/Cell.h"
#include "s57/LoadCell.h"
#include "testing/iso8211/S57Writer.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace w = zvtest::s57w;

namespace
{
std::string SyntheticCell(int rings, int vertices)
{
    std::string b = w::CellDdr().Build() + w::Record(1).Field("DSID", w::Dsid()).Field("DSSI", w::Dssi()).Build() +
                    w::Record(2).Field("DSPM", w::Dspm()).Build();
    std::uint16_t record = 3;
    const int side = static_cast<int>(std::ceil(std::sqrt(2.0 * rings)));
    const auto centre = [side](int i) {
        return std::pair<std::int32_t, std::int32_t>{500000000 + (i / side) * 200000, (i % side) * 200000};
    };
    for (int i = 0; i < 2 * rings; ++i)
    {
        const auto [lat, lon] = centre(i);
        b += w::Record(record++).Field("VRID", w::Vrid(120, static_cast<std::uint32_t>(i + 1))).Field("SG2D", w::Sg2d({{lat + 80000, lon}})).Build();
    }
    for (int i = 0; i < 2 * rings; ++i)
    {
        const auto [lat, lon] = centre(i);
        std::vector<std::pair<std::int32_t, std::int32_t>> points;
        for (int k = 1; k < vertices; ++k)
        {
            // Clockwise from north.
            const double a = 2 * std::numbers::pi * k / vertices;
            points.emplace_back(lat + static_cast<std::int32_t>(80000 * std::cos(a)),
                                lon + static_cast<std::int32_t>(80000 * std::sin(a)));
        }
        const auto node = static_cast<std::uint32_t>(i + 1);
        b += w::Record(record++)
                 .Field("VRID", w::Vrid(130, static_cast<std::uint32_t>(100000 + i)))
                 .Field("VRPT", w::Vrpt({{120, node, 1, 1, 255, 255}, {120, node, 1, 1, 255, 255}}))
                 .Field("SG2D", w::Sg2d(points))
                 .Build();
    }
    for (int i = 0; i < rings / 4; ++i)
    {
        const auto [lat, lon] = centre(i);
        b += w::Record(record++)
                 .Field("VRID", w::Vrid(110, static_cast<std::uint32_t>(200000 + i)))
                 .Field("SG3D", w::Sg3d({{lat, lon, 125}, {lat + 100, lon + 100, 80}}))
                 .Build();
    }
    for (int i = 0; i < 2 * rings; ++i)
    {
        w::SFrid frid;
        frid.rcid = static_cast<std::uint32_t>(i + 1);
        const bool area = i < rings;
        frid.prim = area ? 3 : 2;
        frid.objl = area ? 42 : 43;
        frid.grup = area ? 1 : 2;
        b += w::Record(record++)
                 .Field("FRID", w::Frid(frid))
                 .Field("FOID", w::Foid(550, static_cast<std::uint32_t>(i + 1), 1))
                 .Field("ATTF", w::Attributes({{87, "5"}, {88, "10"}}))
                 .Field("FSPT", w::Fspt({{130, static_cast<std::uint32_t>(100000 + i), 1, 1, 0, 2}}))
                 .Build();
    }
    for (int i = 0; i < rings / 4; ++i)
    {
        w::SFrid frid;
        frid.rcid = static_cast<std::uint32_t>(2 * rings + i + 1);
        frid.prim = 4;
        frid.objl = 129;
        b += w::Record(record++)
                 .Field("FRID", w::Frid(frid))
                 .Field("FOID", w::Foid(550, static_cast<std::uint32_t>(2 * rings + i + 1), 1))
                 .Field("FSPT", w::Fspt({{110, static_cast<std::uint32_t>(200000 + i), 255, 255, 0, 255}}))
                 .Build();
    }
    return b;
}

void BM_LoadCell(benchmark::State& state)
{
    static const std::string cell = SyntheticCell(3000, 200);
    const double tolerance = static_cast<double>(state.range(0)) * 0.00001;
    for (auto _ : state)
    {
        s57::CCell loaded;
        pmx::CProgressMonitor monitor;
        s57::LoadCellFromMemory(loaded, reinterpret_cast<const std::byte*>(cell.data()),
                                static_cast<std::uint32_t>(cell.size()), nullptr, 0, {}, false, monitor, nullptr,
                                s57::SCheckSettings(), QStringLiteral("bench"), false, QString(), tolerance, true);
        benchmark::DoNotOptimize(loaded.GetDiscreteFeatures().size());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(cell.size()));
    state.counters["MB"] = static_cast<double>(cell.size()) / 1e6;
}
} // namespace

BENCHMARK(BM_LoadCell)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond);
