// Spatial requests on a one-degree cell of 65,000 point features: the average over 10,000 random
// rectangles of 1.2 minutes, with 1,000 sector and directional lights of 5 miles among them and without; and the depths under 10,000 wrecks
// lying in depth areas of 100,000 vertices.
#include "iso8211/DataDescriptiveRecord.h"
#include "pmx/Logger.h"
#include "s57/Cell.h"
#include "s57/DerivedAttributes.h"
#include "s57/Feature.h"
#include "s57/FeatureRecord.h"
#include "s57/VectorEdge.h"
#include "s57/VectorPoint.h"
#include "testing/TestData.h"
#include "testing/iso8211/S57Writer.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
namespace w = zvtest::s57w;
constexpr std::int32_t Span = 10000000; // one degree

// Owns the bytes, parsed records and lookup maps that feature contexts point into, so it must
// outlive the cell and must not be moved while a context is in use. Callers declare it ahead of
// their cell, which is therefore destroyed first.
struct SRecords
{
    // Members are initialised in declaration order, so these bytes have to stay ahead of ddr,
    // which is built from them.
    std::string ddrBytes = w::CellDdr().Build();
    iso8211::CDataDescriptiveRecord ddr{zvtest::AsBytes(ddrBytes)};
    // Each string sits on the heap by itself, so the bytes a record was built on keep their
    // address when the vector grows.
    std::vector<std::unique_ptr<std::string>> bytes;
    std::vector<std::unique_ptr<s57::CFeatureRecord>> records;
    s57::SFeatureContext::FeatureMap features;
    s57::SFeatureContext::PointMap points;
    s57::EdgesByRecordId edges;
    s57::RecordIdsByEdge edgeIds;
    s57::SFeatureContext::AreasMap areas;
    pmx::CLogger log;

    SRecords() { ddr.CreateDataDescriptions(); }

    // Writes one feature record with the test writer, parses it back and returns a context of raw
    // pointers into this object. With no attributes the ATTF field is left out entirely.
    s57::SFeatureContext Context(std::uint8_t prim, std::uint16_t objl, std::uint32_t id,
                                 const std::vector<std::pair<std::uint16_t, std::string>>& attributes,
                                 const std::vector<w::SPointer>& spatial)
    {
        zvtest::RecordBuilder record = w::Record(1);
        w::SFrid frid;
        frid.prim = prim;
        frid.objl = objl;
        record.Field("FRID", w::Frid(frid)).Field("FOID", w::Foid(550, id, 1)).Field("FSPT", w::Fspt(spatial));
        if (!attributes.empty())
            record.Field("ATTF", w::Attributes(attributes));
        bytes.push_back(std::make_unique<std::string>(record.Build()));
        records.push_back(std::make_unique<s57::CFeatureRecord>(zvtest::AsBytes(*bytes.back()), &ddr));
        s57::SFeatureContext c;
        c.record = records.back().get();
        c.features = &features;
        c.isolatedNodes = &points;
        c.edges = &edges;
        c.edgeIds = &edgeIds;
        c.areas = &areas;
        c.log = &log;
        c.lonSpacing = c.latSpacing = 1 << 30;
        return c;
    }
};

// Two coordinates are drawn for each i whether or not lights are wanted, so the fixed seed puts
// the features at the same positions with and without lights. Lights replace plain points, at i =
// 0, 65, 130 and so on, which makes 65000 / 65 = 1000 of them.
std::unique_ptr<s57::CCell> MakeCell(bool lights, SRecords& records)
{
    std::mt19937 random(65000);
    std::uniform_int_distribution<std::int32_t> along(0, Span);
    auto cell = std::make_unique<s57::CCell>();
    for (std::uint32_t i = 0; i < 65000; ++i)
    {
        auto* point = new s57::CVector_Point(geo::SCylPoint{along(random), along(random)});
        s57::CFeature* f = nullptr;
        if (lights && i % 65 == 0)
        {
            records.points[i] = point;
            // i is a multiple of 65, so its parity alternates from light to light and half of them
            // are of each sort. A sector starts at i % 360 and ends 90 degrees on: 130 gives 130
            // to 220, and 650 gives 290 to 20, through north.
            const bool sector = i % 2 == 0;
            f = new s57::CFeature_Point(records.Context(
                1, 75, i,
                sector ? std::vector<std::pair<std::uint16_t, std::string>>{{136, std::to_string(i % 360)}, {137, std::to_string((i + 90) % 360)}, {178, "5"}}
                       : std::vector<std::pair<std::uint16_t, std::string>>{{37, "1"}, {117, std::to_string(i % 360)}, {178, "5"}},
                {{110, i}}));
        }
        else
        {
            f = new s57::CFeature_Point(s57::LongForeignPointer{550, i, 1}, point);
        }
        cell->AddDiscreteFeature(f);
    }
    cell->SetExtent(geo::SCylRect(geo::SCylPoint{0, 0}, geo::SCylPoint{Span, Span}));
    cell->BuildSpatialIndex();
    return cell;
}

void Queries(benchmark::State& state, bool lights, int kind)
{
    SRecords records;
    const auto cell = MakeCell(lights, records);
    std::mt19937 random(10000);
    // South-west corners start a tenth of a degree before the cell, so some rectangles lie partly
    // or wholly outside it: a corner at -1000000 ends at -800000.
    std::uniform_int_distribution<std::int32_t> along(-Span / 10, Span);
    std::vector<geo::SCylRect> rects;
    for (int i = 0; i < 10000; ++i)
    {
        const geo::SCylPoint sw{along(random), along(random)};
        rects.emplace_back(sw, geo::SCylPoint{sw.lat + Span / 50, sw.lon + Span / 50});
    }
    std::size_t found = 0;
    for (auto _ : state)
        for (const geo::SCylRect& r : rects)
            for (s57::CCell::CFeatureSpatialIterator it(*cell, r, kind); it.Next();)
                ++found;
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rects.size()));
    state.counters["found/query"] = static_cast<double>(found) / static_cast<double>(state.iterations() * rects.size());
    // Each pass counts as 10000 * 1e-6 = 0.01, the rate divides that by the time, and kInvert
    // turns the quotient over. A pass of 20 ms gives 0.01 / 0.02 = 0.5, shown as 2 microseconds
    // per request.
    state.counters["us/query"] = benchmark::Counter(static_cast<double>(rects.size()) * 1e-6,
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

void BM_QueryWithLights(benchmark::State& state)
{
    Queries(state, true, s57::eKindAll);
}
void BM_QueryWithoutLights(benchmark::State& state)
{
    // The kind differs from the run with lights too, so the two timings differ by both the lights
    // and the kind asked for.
    Queries(state, false, s57::eKindDirectional);
}
BENCHMARK(BM_QueryWithLights)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueryWithoutLights)->Unit(benchmark::kMillisecond);

void BM_UnderlyingDepthsOfTenThousandWrecks(benchmark::State& state)
{
    SRecords records;
    std::vector<s57::CVector_Edge*> edges;
    auto cell = std::make_unique<s57::CCell>();
    s57::Group1Set group1;
    // Four depth areas side by side, each a ring of 25,000 vertices.
    std::uint32_t id = 1;
    for (int a = 0; a < 4; ++a)
    {
        const std::int32_t west = a * Span / 4, east = west + Span / 4;
        auto* start = new s57::CVector_Point(geo::SCylPoint{0, west});
        auto* edge = new s57::CVector_Edge;
        edge->SetStartNode(start);
        edge->SetEndNode(start);
        std::vector<geo::SCylPoint>& p = edge->GetPositions();
        const int side = 6250;
        // Starts at 1 because position 0 is the start node. The ring runs north, east, south and
        // back west, with 6249 + 3 * 6250 = 24999 positions plus the node. The products need 64
        // bits, since Span * 6249 is far beyond 32.
        for (int i = 1; i < side; ++i)
            p.push_back({static_cast<std::int32_t>(std::int64_t{Span} * i / side), west});
        for (int i = 0; i < side; ++i)
            p.push_back({Span, west + static_cast<std::int32_t>(std::int64_t{east - west} * i / side)});
        for (int i = 0; i < side; ++i)
            p.push_back({static_cast<std::int32_t>(Span - std::int64_t{Span} * i / side), east});
        for (int i = 0; i < side; ++i)
            p.push_back({0, east - static_cast<std::int32_t>(std::int64_t{east - west} * i / side)});
        // A reference of the benchmark's own, given back at the end once the cell is gone.
        edge->AddRef();
        records.edges[id] = edge;
        records.edgeIds[edge] = id;
        edges.push_back(edge);
        auto* area = new s57::CFeature_Area(records.Context(3, 42, 100000 + id, {{87, std::to_string(a * 5)}}, {{130, id, 1, 1}}));
        cell->AddDiscreteFeature(area);
        ++id;
    }
    std::mt19937 random(10000);
    std::uniform_int_distribution<std::int32_t> along(1, Span - 1);
    std::vector<s57::CFeature*> wrecks;
    for (std::uint32_t i = 0; i < 10000; ++i)
    {
        records.points[500000 + i] = new s57::CVector_Point(geo::SCylPoint{along(random), along(random)});
        auto* wreck = new s57::CFeature_Point(records.Context(1, 159, i + 1, {}, {{110, 500000 + i}}));
        cell->AddDiscreteFeature(wreck);
        wrecks.push_back(wreck);
    }
    cell->SetExtent(geo::SCylRect(geo::SCylPoint{0, 0}, geo::SCylPoint{Span, Span}));
    cell->BuildSpatialIndex();
    for (auto _ : state)
        for (s57::CFeature* wreck : wrecks)
            s57::AddUnderlyingDepths(*cell, *wreck, group1);
    cell.reset();
    for (s57::CVector_Edge* e : edges)
        vc::ReleaseReference<vc::CEdge>(e);
}
// A fixed single pass sends each wreck through AddUnderlyingDepths once per run.
BENCHMARK(BM_UnderlyingDepthsOfTenThousandWrecks)->Unit(benchmark::kMillisecond)->Iterations(1);
} // namespace
