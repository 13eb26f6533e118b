// Building edges from the vector records of a 2,000,000-vertex cell at tolerance 0 and line type 0.
#include "s57/VectorEdge.h"

#include "iso8211/DataDescriptiveRecord.h"
#include "pmx/Logger.h"
#include "s57/CheckSettings.h"
#include "s57/VectorPoint.h"
#include "s57/VectorRecord.h"
#include "testing/iso8211/S57Writer.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;
namespace w = zvtest::s57w;

namespace
{
// Record bytes, nodes and the descriptive record are prepared once before the loop; the time taken
// covers parsing each record and constructing and destroying its edge. No deferred list is passed,
// so the points are read inside the constructor.
void BM_EdgesFromRecords(benchmark::State& state)
{
    constexpr int Edges = 200;
    constexpr int VerticesPerEdge = 10000;
    const std::string ddrBytes = w::CellDdr().Build();
    iso8211::CDataDescriptiveRecord ddr{zvtest::AsBytes(ddrBytes)};
    if (!ddr.CreateDataDescriptions())
    {
        state.SkipWithError("no data descriptions");
        return;
    }
    s57::CVector_Point begin(geo::SCylPoint{500000000, 10000000}), end(geo::SCylPoint{500000000, 20000000});
    // The nodes live on the stack and each edge takes and gives back a reference. This extra one
    // keeps the count above zero, so no edge deletes them.
    begin.AddRef();
    end.AddRef();
    const s57::CVector_Edge::NodeMap nodes{{1, &begin}, {2, &end}};
    // A wandering line between the two nodes; consecutive vertices differ, as in a real cell.
    std::mt19937 rng(8);
    std::uniform_int_distribution<std::int32_t> jitter(-500, 500);
    std::vector<std::string> records;
    for (int e = 0; e < Edges; ++e)
    {
        std::vector<std::pair<std::int32_t, std::int32_t>> yx;
        yx.reserve(VerticesPerEdge);
        // The step of 1000 in longitude exceeds the jitter's role, which is in latitude alone.
        // Longitudes run from 10000001 to 19999001, strictly between the nodes' 10000000 and
        // 20000000, so no vertex is dropped as a duplicate.
        for (int i = 0; i < VerticesPerEdge; ++i)
            yx.emplace_back(500000000 + jitter(rng), 10000000 + i * 1000 + 1);
        records.push_back(w::Record(static_cast<std::uint32_t>(e + 1))
                              .Field("VRID", w::Vrid(130, static_cast<std::uint32_t>(e + 1)))
                              .Field("VRPT", w::Vrpt({{120, 1, 1, 255, 1, 255}, {120, 2, 2, 255, 2, 255}}))
                              .Field("SG2D", w::Sg2d(yx))
                              .Build());
    }
    pmx::CLogger log;
    s57::SCellStats stats;
    const s57::SCheckSettings settings;
    std::size_t kept = 0;
    for (auto _ : state)
    {
        for (const std::string& bytes : records)
        {
            const s57::CVectorRecord record(zvtest::AsBytes(bytes), &ddr);
            const s57::CVector_Edge edge(record, 0, 10000000u, pvc::CDistance(0, pvc::CDistance::Metres), nodes, log, stats,
                                         settings, u"Cell"_s);
            // The sum gives the edges' points a use, so the work cannot be optimised away.
            kept += edge.GetPositions().size();
        }
    }
    benchmark::DoNotOptimize(kept);
    // The rate is 2,000,000 vertices times the iterations, divided by the elapsed time.
    state.counters["vertices/s"] = benchmark::Counter(static_cast<double>(Edges) * VerticesPerEdge,
                                                      benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_EdgesFromRecords)->Unit(benchmark::kMillisecond);
} // namespace
