// Assembling a large land area: a 500,000-vertex boundary (a ragged 10-degree square of 100,000 vertices
// and 2,000 round holes of 200 vertices each), by full assembly at a 1:50,000 cell's split spacing and
// by replay of its recorded catalyst entry. Targets: 500 ms and 50 ms on one core. Full assembly is
// dominated by the polygon cutting with many holes and by the hole containment tests.
#include "pmx/Logger.h"
#include "s57/VectorAreas.h"
#include "s57/VectorEdge.h"
#include "s57/VectorPoint.h"
#include "vc/PolygonSplit.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace
{
// One degree in position units, so the square's far corner at 10 * D is 100,000,000 and still fits
// std::int32_t.
constexpr std::int32_t D = 10000000;

// Owns the input both benchmarks share. Edge() keeps three views of the same edges in step: the
// list, the id-to-edge map that replay searches and the edge-to-id map that recording uses. The
// constructor takes one reference on each node and edge, and the destructor gives them back.
class CLandArea
{
public:
    CLandArea()
    {
        // Four sides of 25,000 vertices each, a small sawtooth keeping every vertex.
        const geo::SCylPoint corners[] = {{0, 0}, {10 * D, 0}, {10 * D, 10 * D}, {0, 10 * D}};
        std::vector<s57::CVector_Point*> nodes;
        for (const auto& c : corners)
            nodes.push_back(Node(c));
        for (int side = 0; side < 4; ++side)
        {
            const geo::SCylPoint a = corners[side], b = corners[(side + 1) % 4];
            std::vector<geo::SCylPoint> points;
            // Interior vertices only, since the corners are nodes: 4 * 24,998 + 4 gives 99,996
            // boundary vertices, about 4,000 units apart.
            constexpr int n = 24998;
            for (int k = 1; k <= n; ++k)
            {
                const double t = double(k) / (n + 1);
                // Odd vertices move 300 units across the side: in longitude on sides 0 and 2,
                // which run along latitude, and in latitude on sides 1 and 3. No three neighbours
                // are then in line.
                const std::int32_t wobble = (k % 2) * 300;
                points.push_back({static_cast<std::int32_t>(a.lat + t * (b.lat - a.lat)) + (side % 2 ? wobble : 0),
                                  static_cast<std::int32_t>(a.lon + t * (b.lon - a.lon)) + (side % 2 ? 0 : wobble)});
            }
            Edge(nodes[static_cast<std::size_t>(side)], nodes[static_cast<std::size_t>((side + 1) % 4)],
                 std::move(points));
        }
        // 50 x 40 holes, each one closed edge.
        for (int row = 0; row < 50; ++row)
            for (int col = 0; col < 40; ++col)
            {
                // Centres lie 0.2 degrees apart in latitude and 0.25 in longitude. With a radius
                // of 0.05 the holes can't touch each other, and the outermost stay 0.05 degrees
                // inside the square, far more than the sawtooth.
                const geo::SCylPoint centre{static_cast<std::int32_t>((row + 0.5) * D / 5),
                                            static_cast<std::int32_t>((col + 0.5) * D / 4)};
                const std::int32_t r = D / 20;
                s57::CVector_Point* node = Node({centre.lat + r, centre.lon});
                std::vector<geo::SCylPoint> points;
                // Starts at 1 because the node already stands at angle 0; 199 points and the node
                // make the 200 vertices.
                for (int k = 1; k < 200; ++k)
                {
                    const double angle = 2 * std::numbers::pi * k / 200;
                    points.push_back({centre.lat + static_cast<std::int32_t>(r * std::cos(angle)),
                                      centre.lon + static_cast<std::int32_t>(r * std::sin(angle))});
                }
                Edge(node, node, std::move(points));
            }
        // Sized from the finished edge list, so it must follow the last Edge() call: the set's
        // constructor takes one flag per edge.
        flags.assign(edges.size(), 1);
        vc::GetSplitSpacing(lonSpacing, latSpacing, 50000, geo::SCylRect(geo::SCylPoint{0, 0}, geo::SCylPoint{10 * D, 10 * D}));
    }
    ~CLandArea()
    {
        for (s57::CVector_Edge* e : edges)
            vc::ReleaseReference<vc::CEdge>(e);
        for (s57::CVector_Point* p : m_nodes)
            vc::ReleaseReference<vc::CNode>(p);
    }

    std::vector<s57::CVector_Edge*> edges;
    std::vector<std::uint8_t> flags;
    s57::EdgesByRecordId byId;
    s57::RecordIdsByEdge ids;
    int lonSpacing = 0, latSpacing = 0;

private:
    s57::CVector_Point* Node(const geo::SCylPoint& p)
    {
        auto* node = new s57::CVector_Point(p);
        node->AddRef();
        m_nodes.push_back(node);
        return node;
    }
    void Edge(s57::CVector_Point* a, s57::CVector_Point* b, std::vector<geo::SCylPoint> points)
    {
        auto* e = new s57::CVector_Edge;
        e->AddRef();
        e->SetStartNode(a);
        e->SetEndNode(b);
        e->GetPositions() = std::move(points);
        // Taken before the push, so ids run from 1. Id 0 must stay unused, as a catalyst entry
        // keeps it for the added points.
        const auto id = static_cast<std::uint32_t>(edges.size() + 1);
        edges.push_back(e);
        byId[id] = e;
        ids[e] = id;
    }
    std::vector<s57::CVector_Point*> m_nodes;
};

const CLandArea& Land()
{
    // Built on the first call and then shared; both benchmarks call this ahead of their timed
    // loops, so the setup isn't measured.
    static const CLandArea land;
    return land;
}

void BM_FullAssembly(benchmark::State& state)
{
    const CLandArea& land = Land();
    pmx::CLogger log;
    for (auto _ : state)
    {
        auto* areas = new s57::CVector_Areas(land.edges, land.flags, false, land.lonSpacing, land.latSpacing, log,
                                             QString(), nullptr);
        areas->AddRef();
        benchmark::DoNotOptimize(areas->GetAreas().size());
        // Inside the loop, so the time includes giving up the set, and 500,000-vertex results
        // don't pile up between passes.
        vc::ReleaseReference(areas);
    }
}
BENCHMARK(BM_FullAssembly)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CatalystReplay(benchmark::State& state)
{
    const CLandArea& land = Land();
    pmx::CLogger log;
    auto* built = new s57::CVector_Areas(land.edges, land.flags, false, land.lonSpacing, land.latSpacing, log,
                                         QString(), nullptr);
    built->AddRef();
    // Recorded once, outside the timing. The entry holds record ids and copied points instead of
    // pointers into the set, so it outlives the release below.
    const std::shared_ptr<const s57::SVector_AreasCatalyst> entry = built->MakeCatalyst(land.ids);
    state.counters["faces"] = static_cast<double>(built->GetAreas().size());
    vc::ReleaseReference(built);
    for (auto _ : state)
    {
        // Looks the recorded ids up in byId, which must pair ids and edges just as land.ids did
        // when recording. A replay that gave no face would fall back to full assembly and be timed
        // as such.
        auto* areas = new s57::CVector_Areas(land.edges, land.flags, land.byId, entry, false, land.lonSpacing,
                                             land.latSpacing, log, QString(), nullptr);
        areas->AddRef();
        benchmark::DoNotOptimize(areas->GetAreas().size());
        vc::ReleaseReference(areas);
    }
}
BENCHMARK(BM_CatalystReplay)->Unit(benchmark::kMillisecond);
} // namespace
