/*
 * Exercises how a set of area faces is built from directed edges, along three paths: full assembly
 * from rings, simple construction that takes whole edges, and replay of a recorded entry. Small
 * rings are made in a test topology, a set is built from them, and its faces are judged by
 * geometry (simple ring, total area) or by their edge runs. Many tests then close the circle by
 * recording an entry, replaying it and comparing runs. The remaining tests cover the parts beside
 * assembly: the ring id, the edge table, the run builder, log lines, archives, the text dump and
 * the XML form of an entry.
 */
#include "s57/VectorAreas.h"

#include "archive/Archive.h"
#include "s57/AreaTesting.h"
#include "s57/CellCatalyst.h"
#include "s57/FaceRuns.h"

#include <QByteArray>

#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <set>

using namespace Qt::StringLiterals;
using s57::CVector_Areas;
using s57::CVector_Edge;

namespace
{
// As a grid spacing this is about 107 degrees (1073741824 / 10000000), far wider than any ring
// built with it here, so the grid adds no cuts and those that remain come from holes and
// crossings.
constexpr int NoGrid = 1 << 30;
constexpr std::int32_t D = 10000000; // one degree

// Doubled signed area of a face's ring (lat as x, lon as y), and whether the ring is simple.
double FaceArea2(const s57::CVector_Area& face)
{
    std::vector<geo::SCylPoint> ring;
    for (vc::CFaceVertexIterator it(face, true, geo::SCylRect::World()); it.Next();)
        ring.push_back(it.GetPoint());
    // Summed in double because a product of two coordinates overflows 32 bits: one degree times
    // one degree is already 1e14.
    double sum = 0;
    for (std::size_t i = 0; i < ring.size(); ++i)
    {
        const geo::SCylPoint& a = ring[i];
        // The modulo joins the last vertex back to the first, so the ring is not expected to
        // repeat its start. An empty ring skips the loop and gives 0.
        const geo::SCylPoint& b = ring[(i + 1) % ring.size()];
        // The sign tells the direction of the walk. For the unit square (0,0), (0,1), (1,1), (1,0)
        // in lat, lon the terms are 0, -1, -1 and 0, giving -2; walked the other way it gives 2.
        // Callers that want an area take the absolute value and halve it.
        sum += double(a.lat) * b.lon - double(b.lat) * a.lon;
    }
    return sum;
}

// True only when each segment has its end points strictly on opposite sides of the other. A shared
// end point, a touch or a collinear overlap makes one turn zero and so the product zero, which
// does not count as a crossing.
bool ProperlyCross(const geo::SCylPoint& a, const geo::SCylPoint& b, const geo::SCylPoint& c, const geo::SCylPoint& d)
{
    const auto turn = [](const geo::SCylPoint& p, const geo::SCylPoint& q, const geo::SCylPoint& r)
    {
        const double v = double(q.lat - p.lat) * double(r.lon - p.lon) - double(q.lon - p.lon) * double(r.lat - p.lat);
        // Reduced to -1, 0 or 1 so that the products below compare signs alone and cannot grow
        // large.
        return (v > 0) - (v < 0);
    };
    return turn(a, b, c) * turn(a, b, d) < 0 && turn(c, d, a) * turn(c, d, b) < 0;
}

// Tests each pair of ring segments that are not neighbours, so the cost grows with the square of
// the vertex count, which is fine for the small rings used here. A ring that merely touches itself
// still passes; fewer than three vertices fail.
bool FaceIsSimple(const s57::CVector_Area& face)
{
    std::vector<geo::SCylPoint> ring;
    for (vc::CFaceVertexIterator it(face, true, geo::SCylRect::World()); it.Next();)
        ring.push_back(it.GetPoint());
    const std::size_t n = ring.size();
    // Starting at i + 2 skips the next segment, which shares a vertex. The first and last segments
    // share one too and are still compared, but the shared vertex gives a zero turn, so that pair
    // is not reported as a crossing.
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 2; j < n; ++j)
            if (ProperlyCross(ring[i], ring[(i + 1) % n], ring[j], ring[(j + 1) % n]))
                return false;
    return n >= 3;
}

// The absolute value is taken face by face, so faces wound in opposite directions add up instead
// of cancelling. An overlap between faces is counted twice and a gap is lost, which is why
// comparing with the expected area is a useful check of a cut.
double TotalArea(const CVector_Areas& areas)
{
    double sum = 0;
    for (const s57::CVector_Area* face : areas.GetAreas())
        sum += std::abs(FaceArea2(*face)) / 2;
    return sum;
}

using Uses = std::vector<std::tuple<const vc::CEdge*, int, int>>;
// Flattens the faces into nested vectors of tuples that compare with ==. Edges are compared by
// pointer, so two sets match only where they use the very same edge objects; sets with added
// points or loaded from an archive need another comparison.
std::vector<Uses> Faces(const CVector_Areas& areas)
{
    std::vector<Uses> faces;
    for (const s57::CVector_Area* face : areas.GetAreas())
    {
        Uses& uses = faces.emplace_back();
        for (const vc::CFace::SEdgeUse& use : face->GetEdgeUses())
            uses.emplace_back(use.edge, use.start, use.count);
    }
    return faces;
}

// Takes ints so that raw flag bytes such as 0x31 or 255 can be written without a cast at each
// call. In the tests 1 walks an edge from its first vertex to its last and 2 walks it backwards.
std::vector<std::uint8_t> Flags(std::initializer_list<int> ornt)
{
    std::vector<std::uint8_t> flags;
    for (const int o : ornt)
        flags.push_back(static_cast<std::uint8_t>(o));
    return flags;
}

// Holds the one reference a test takes on a set.
struct SHeld
{
    // If the constructor of the set throws, this one is not reached: the new expression frees the
    // memory itself and there is no reference to give back. The tests that expect exceptions rely
    // on this.
    explicit SHeld(CVector_Areas* a) : areas(a) { areas->AddRef(); }
    ~SHeld() { vc::ReleaseReference(areas); }
    // A copy would release the same reference twice. Helpers can still return an SHeld by value,
    // since returning a temporary constructs it directly in the caller without a copy or move.
    SHeld(const SHeld&) = delete;
    SHeld& operator=(const SHeld&) = delete;
    CVector_Areas* operator->() const { return areas; }
    CVector_Areas& operator*() const { return *areas; }
    CVector_Areas* areas;
};

// The test framework makes a new fixture for each test, so edge ids can be reused between tests,
// and the captured log starts empty. Within one test the lines pile up, which is why several tests
// clear them before a new check.
class AreaVectors : public ::testing::Test
{
protected:
    void SetUp() override { m_log.AddDestination(pmx::CLogger::eLevelTechnical, &m_lines); }

    // Assembles the faces from the rings alone, with no id lookup. Rings are read in list order:
    // the first is the perimeter and those after it are holes.
    SHeld Full(const std::vector<CVector_Edge*>& edges, const std::vector<std::uint8_t>& flags, bool retry = false)
    {
        return SHeld(new CVector_Areas(edges, flags, retry, NoGrid, NoGrid, m_log, u"VE 1 "_s, nullptr));
    }
    // The entry selects the path. Null gives simple construction, an entry with faces is replayed
    // by looking up its ids in m_topology.byId, and an entry without faces logs a line and falls
    // back to assembly from the edges. The edges must therefore be registered in m_topology.
    SHeld FromCatalyst(const std::vector<CVector_Edge*>& edges, const std::vector<std::uint8_t>& flags,
                       std::shared_ptr<const s57::SVector_AreasCatalyst> entry)
    {
        return SHeld(new CVector_Areas(edges, flags, m_topology.byId, std::move(entry), false, NoGrid, NoGrid, m_log,
                                       u"VE 1 "_s, nullptr));
    }

    // An outer rectangle 0..4 degrees (ids 1-4) with a hole 1..2 degrees (ids 11-14, reversed).
    std::vector<CVector_Edge*> IslandEdges()
    {
        // Callers pair this list with the flags 1, 1, 1, 1, 2, 2, 2, 2. Order and flags belong
        // together: reversing the hole's list without the 2s would give edges that do not join end
        // to end.
        auto edges = s57test::Rectangle(m_topology, 1, 0, 0, 4 * D, 4 * D);
        const auto hole = s57test::Rectangle(m_topology, 11, D, D, 2 * D, 2 * D);
        // Used backwards, so listed from the last edge.
        edges.insert(edges.end(), hole.rbegin(), hole.rend());
        return edges;
    }

    s57test::CTopology m_topology;
    pmx::CLogger m_log;
    s57test::CLines m_lines;
};

// Simple construction neither cuts nor looks at holes: it makes one face from the edges of the
// first ring. Such a set can be rebuilt from its edges, so there is nothing to record and
// MakeCatalyst returns null.
TEST_F(AreaVectors, SimpleConstructionTakesWholeEdgesOfTheFirstRing)
{
    auto* node = m_topology.Node(0, 0);
    CVector_Edge* loop = m_topology.Edge(7, node, node, {{0, D}, {D, D}, {D, 0}});
    SHeld single = FromCatalyst({loop}, Flags({1}), nullptr);
    // The run starts at vertex 0 and counts 4: the three inner vertices plus the node, which is
    // both start and end of the loop but counted once.
    EXPECT_EQ(Faces(*single), (std::vector<Uses>{{{loop, 0, 4}}}));
    EXPECT_EQ(s57::MakeVector_AreasId({loop}, Flags({1}), m_topology.ids), (s57::AreasId{7}));
    EXPECT_EQ(single->MakeCatalyst(m_topology.ids), nullptr);

    // Still whole edges when a run leaves out both nodes (N - 2 vertices) that its neighbours hold.
    auto* a = m_topology.Node(0, 0);
    auto* b = m_topology.Node(0, 3 * D);
    auto* c = m_topology.Node(3 * D, 0);
    CVector_Edge* ab = m_topology.Edge(21, a, b, {{0, D}, {0, 2 * D}});
    CVector_Edge* bc = m_topology.Edge(22, b, c, {{D, 2 * D}, {2 * D, D}});
    CVector_Edge* ca = m_topology.Edge(23, c, a, {{2 * D, 0}, {D, 0}});
    auto interior = std::make_shared<s57::SVector_AreasCatalyst>();
    // Each edge has four vertices, nodes included. The first run takes all of them, the second
    // skips both nodes (vertices 1 and 2 only), the third stops before node a. That makes 4 + 2 +
    // 3 = 9, each vertex of the triangle once.
    interior->faces = {{{21, 0, 4}, {22, 1, 2}, {23, 0, 3}}};
    SHeld triangle = FromCatalyst({ab, bc, ca}, Flags({1, 1, 1}), interior);
    ASSERT_EQ(Faces(*triangle), (std::vector<Uses>{{{ab, 0, 4}, {bc, 1, 2}, {ca, 0, 3}}}));
    // Though the set was built from an explicit entry, its runs still amount to whole edges, so
    // recording it yields nothing.
    EXPECT_EQ(triangle->MakeCatalyst(m_topology.ids), nullptr);

    const auto edges = IslandEdges();
    SHeld holes = FromCatalyst(edges, Flags({1, 1, 1, 1, 2, 2, 2, 2}), nullptr);
    const auto& outer = Faces(*holes);
    ASSERT_EQ(outer.size(), 1u);
    EXPECT_EQ(outer[0].size(), 4u);
    // A side of the rectangle has just its two nodes, hence a run of 2 from vertex 0. The face has
    // four runs, none from the hole.
    EXPECT_EQ(outer[0][0], std::make_tuple(static_cast<const vc::CEdge*>(edges[0]), 0, 2));
    EXPECT_TRUE(m_lines.lines.contains(u"VE 1 Vector_Area using simple construction has skipped one or more holes"_s));

    m_lines.lines.clear();
    // Two sides of the outer rectangle do not close. Simple construction reports this and still
    // keeps the face, whereas full assembly below gives no face and no line.
    SHeld open = FromCatalyst({edges[0], edges[1]}, Flags({1, 1}), nullptr);
    EXPECT_EQ(open->GetAreas().size(), 1u);
    EXPECT_TRUE(m_lines.lines.contains(u"VE 1 Invalid area for simple construction"_s));
    // Full assembly drops the ring that never closes, silently.
    m_lines.lines.clear();
    SHeld dropped = Full({edges[0], edges[1]}, Flags({1, 1}));
    EXPECT_TRUE(dropped->GetAreas().empty());
    EXPECT_TRUE(m_lines.lines.isEmpty());
}

// The id must be the same for every way of listing one area, because recorded entries are looked
// up by it. Each ring is rotated and, if needed, reversed into one normal form; the perimeter
// stays first and the holes are put in order after it.
TEST_F(AreaVectors, AreasIdIgnoresStartDirectionAndHoleOrder)
{
    // A triangle of edges 7 (a->b), 3 (b->c), 9 (c->a), and two holes made of single loops.
    auto* a = m_topology.Node(0, 0);
    auto* b = m_topology.Node(0, 10 * D);
    auto* c = m_topology.Node(10 * D, 0);
    auto* h1 = m_topology.Node(D, D);
    auto* h2 = m_topology.Node(2 * D, 2 * D);
    auto* e7 = m_topology.Edge(7, a, b);
    auto* e3 = m_topology.Edge(3, b, c);
    auto* e9 = m_topology.Edge(9, c, a);
    auto* e5 = m_topology.Edge(5, h1, h1, {{D, D + 1000}, {D + 1000, D}});
    auto* e2 = m_topology.Edge(2, h2, h2, {{2 * D, 2 * D + 1000}, {2 * D + 1000, 2 * D}});
    // The perimeter 7, 3, 9 starts at its smallest id, 3. From there one direction reads 3, 9, 7
    // and the other 3, 7, 9; the second wins because 7 is less than 9. The holes 5 and 2 follow in
    // ascending order.
    const s57::AreasId expected{3, 7, 9, 2, 5};
    struct SCase
    {
        const char* name;
        std::vector<CVector_Edge*> edges;
        std::vector<std::uint8_t> flags;
    };
    const SCase cases[] = {
        {"as given", {e7, e3, e9, e5, e2}, Flags({1, 1, 1, 1, 1})},
        {"rotated", {e3, e9, e7, e2, e5}, Flags({1, 1, 1, 1, 1})},
        {"reversed", {e9, e3, e7, e5, e2}, Flags({2, 2, 2, 2, 0})},
        // Only ORNT 1 is forwards; mask and usage bits above it change nothing.
        {"reversed by every other orientation", {e9, e3, e7, e5, e2}, Flags({3, 0, 255, 3, 2})},
        {"forwards whatever the mask and usage", {e7, e3, e9, e5, e2}, Flags({0x31, 0x0D, 0x15, 1, 0x3D})},
    };
    // The loop variable hides the node pointer c of the enclosing scope, which is not needed past
    // this point.
    for (const SCase& c : cases)
        EXPECT_EQ(s57::MakeVector_AreasId(c.edges, c.flags, m_topology.ids), expected) << c.name;

    // The normalised outer list: smallest first, then the direction with the smaller second id.
    EXPECT_EQ(s57::MakeVector_AreasId({e7, e3, e9}, Flags({1, 1, 1}), m_topology.ids), (s57::AreasId{3, 7, 9}));
    EXPECT_EQ(s57::MakeVector_AreasId({e9, e3, e7}, Flags({2, 2, 2}), m_topology.ids), (s57::AreasId{3, 7, 9}));
    // A ring left open at the end is normalised too.
    EXPECT_EQ(s57::MakeVector_AreasId({e9, e7}, Flags({1, 1}), m_topology.ids), (s57::AreasId{7, 9}));
    // Three rings in one list: 7, 3, 9 closes and becomes 3, 7, 9; edge 5 closes on itself; the
    // last two edges stay open and become 7, 9. The two later rings sort as 5 before 7, 9.
    EXPECT_EQ(s57::MakeVector_AreasId({e7, e3, e9, e5, e9, e7}, Flags({1, 1, 1, 1, 1, 1}), m_topology.ids),
              (s57::AreasId{3, 7, 9, 5, 7, 9}));
    // A copy with one edge taken out, so the id cannot be formed. The call has to throw instead of
    // leaving the edge out, as a shortened id could be that of another area.
    s57::RecordIdsByEdge partial = m_topology.ids;
    partial.erase(e3);
    try
    {
        s57::MakeVector_AreasId({e7, e3, e9}, Flags({1, 1, 1}), partial);
        ADD_FAILURE();
    }
    catch (const env::CExceptionUser& e)
    {
        EXPECT_EQ(e.GetDescription(), u"Failed to find edge in map"_s);
    }
}

// The flat table answers every id as the map it was filled from does, whether the ids are sparse, dense or
// dense with gaps, and a second fill forgets the first (the loader's feature pointers are found through it
// only while it is that of the map they are given).
TEST_F(AreaVectors, EdgeTableFindsExactlyTheEdgesOfItsMap)
{
    auto* a = m_topology.Node(0, 0);
    auto* b = m_topology.Node(0, 10 * D);
    struct SCase
    {
        const char* name;
        std::vector<std::uint32_t> ids;
    };
    const SCase cases[] = {
        {"sparse", {7, 3, 9, 100000, 0xFFFFFFFF}},
        {"dense from one", {1, 2, 3, 4, 5, 6}},
        {"dense from zero", {0, 1, 2, 3}},
        {"gaps after a dense run", {1, 2, 3, 4, 6, 7, 10, 11, 12, 40}},
        {"gap before a dense run", {2, 5, 6, 7, 8, 9, 10}},
        {"one", {5}},
        {"at the top", {0xFFFFFFFD, 0xFFFFFFFE, 0xFFFFFFFF}},
    };
    // Keeps the map of the first case, the sparse one, for the refill check after the loop. That
    // check reads id 7 from it, so the first case has to contain 7.
    s57::EdgesByRecordId first;
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A map of this case alone. The fixture's topology gathers the edges of all cases, and
        // comparing with it would let ids of an earlier case pass as present.
        s57::EdgesByRecordId byId;
        for (const std::uint32_t id : c.ids)
            byId[id] = m_topology.Edge(id, a, b);
        s57::CEdgeTable table;
        table.Fill(byId);
        ASSERT_EQ(table.GetCount(), byId.size());
        EXPECT_TRUE(table.IsOf(byId));
        // Every id, the ids beside each and a few far off.
        std::vector<std::uint32_t> probes = {0, 1, 2, 8, 99999, 100001, 0x7FFFFFFF, 0xFFFFFFFE, 0xFFFFFFFF};
        // The arithmetic is unsigned and wraps: 0 - 1 probes 0xFFFFFFFF and 0xFFFFFFFF + 1 probes
        // 0. Both are valid ids, so the wrapped probes test the two ends of the range.
        for (const std::uint32_t id : c.ids)
            probes.insert(probes.end(), {id - 1, id, id + 1});
        for (const std::uint32_t probe : probes)
        {
            SCOPED_TRACE(probe);
            // Find gives a position in the table, and the count when the id is absent, in the
            // manner of an end iterator. The position must be compared with the count before it is
            // passed to GetId or GetEdge.
            const std::size_t at = table.Find(probe);
            const auto found = byId.find(probe);
            if (found == byId.end())
                EXPECT_EQ(at, table.GetCount());
            else
            {
                ASSERT_LT(at, table.GetCount());
                EXPECT_EQ(table.GetId(at), probe);
                EXPECT_EQ(table.GetEdge(at), found->second);
            }
        }
        if (first.empty())
            first = byId;
    }
    s57::CEdgeTable table;
    table.Fill(first);
    // Files the edge made with id 7 under the key 5, so the checks below show that the table goes
    // by the map's key. After the refill 5 is found, and 7 gives the count, although the edge
    // itself is the same.
    const s57::EdgesByRecordId fewer{{5, first.at(7)}};
    table.Fill(fewer);
    EXPECT_FALSE(table.IsOf(first));
    EXPECT_EQ(table.GetCount(), 1u);
    EXPECT_EQ(table.Find(7), table.GetCount());
    EXPECT_EQ(table.GetEdge(table.Find(5)), first.at(7));
}

// With no grid the hole still has to be cut open, since a face here is a single ring. With a grid
// of one degree there are many more cuts. In both cases the area must be 16 - 1 = 15 square
// degrees and the perimeter alone sets the bounding rectangle.
TEST_F(AreaVectors, FullAssemblyMakesHoleFreeSimpleFacesOfTheRightArea)
{
    const auto edges = IslandEdges();
    const auto flags = Flags({1, 1, 1, 1, 2, 2, 2, 2});
    for (const int spacing : {NoGrid, D})
    {
        SHeld areas(new CVector_Areas(edges, flags, false, spacing, spacing, m_log, u""_s, nullptr));
        ASSERT_FALSE(areas->GetAreas().empty()) << spacing;
        for (const s57::CVector_Area* face : areas->GetAreas())
            EXPECT_TRUE(FaceIsSimple(*face)) << spacing;
        EXPECT_DOUBLE_EQ(TotalArea(*areas), 16.0 * D * D - 1.0 * D * D) << spacing;
        EXPECT_EQ(areas->GetBoundingCylRect(), geo::SCylRect(geo::SCylPoint{0, 0}, geo::SCylPoint{4 * D, 4 * D}));

        // Recorded and replayed, the faces are the same runs of the same edges.
        const auto entry = areas->MakeCatalyst(m_topology.ids);
        ASSERT_NE(entry, nullptr);
        // FromCatalyst passes NoGrid even when the set was cut at one degree. The replay still
        // matches, because its cuts come from the entry and not from the spacing.
        SHeld replayed = FromCatalyst(edges, flags, entry);
        const auto original = Faces(*areas);
        const auto again = Faces(*replayed);
        ASSERT_EQ(again.size(), original.size());
        for (std::size_t f = 0; f < original.size(); ++f)
            for (std::size_t u = 0; u < original[f].size(); ++u)
            {
                // Cut points live on each set's own added-points edge.
                if (m_topology.ids.contains(static_cast<const CVector_Edge*>(std::get<0>(original[f][u]))))
                    EXPECT_EQ(again[f][u], original[f][u]);
                else
                    EXPECT_EQ(std::get<1>(again[f][u]), std::get<1>(original[f][u]));
            }
        EXPECT_DOUBLE_EQ(TotalArea(*replayed), TotalArea(*areas));
        // Recording the replayed set must give the entry it came from. This also covers the cut
        // points, whose edge could not be compared by pointer above.
        EXPECT_EQ(replayed->MakeCatalyst(m_topology.ids)->faces, entry->faces);
        EXPECT_EQ(replayed->MakeCatalyst(m_topology.ids)->points, entry->points);
    }
}

TEST_F(AreaVectors, FacesFollowEachEdgeOfAChainToItsEnd)
{
    // Convex rings of two to five edges of random lengths, each walked either way: the faces hold the
    // ring's area, so no run reaches past the end of one edge into the next.
    std::mt19937 rng(4242);
    for (int trial = 0; trial < 400; ++trial)
    {
        SCOPED_TRACE(trial);
        s57test::CTopology topology;
        // Two to five edges, each of two to eight vertices. Neighbours share a node, so an edge
        // adds one vertex less than it has: lengths 3, 2 and 4 give a ring of 2 + 1 + 3 = 6
        // vertices.
        const int edgeCount = 2 + static_cast<int>(rng() % 4);
        std::vector<int> lengths; // vertices per edge, nodes included
        int total = 0;
        for (int k = 0; k < edgeCount; ++k)
            total += lengths.emplace_back(2 + static_cast<int>(rng() % 7)) - 1;
        std::vector<geo::SCylPoint> circle;
        for (int k = 0; k < total; ++k)
        {
            // Either way round, so that the assembly keeps or turns the ring.
            const double angle = (trial % 2 ? -2 : 2) * std::numbers::pi * k / total;
            circle.push_back({static_cast<std::int32_t>(std::lround(D * std::cos(angle))),
                              static_cast<std::int32_t>(std::lround(D * std::sin(angle)))});
        }
        std::vector<s57::CVector_Point*> nodes;
        std::vector<CVector_Edge*> edges;
        std::vector<std::uint8_t> flags;
        // Index in the circle of the current edge's first vertex. An edge of n vertices moves it
        // on by n - 1, because its last vertex is the first of the next edge.
        int at = 0;
        for (int k = 0; k < edgeCount; ++k)
        {
            const int n = lengths[static_cast<std::size_t>(k)];
            if (nodes.empty())
                nodes.push_back(topology.Node(circle[0].lat, circle[0].lon));
            s57::CVector_Point* from = nodes.back();
            // The last edge must end at the very node the first one started from, or the ring
            // would not close. Its end index would be one past the circle, and this branch keeps
            // it from being read.
            s57::CVector_Point* to = k + 1 == edgeCount ? nodes.front()
                                                        : nodes.emplace_back(topology.Node(
                                                              circle[static_cast<std::size_t>(at + n - 1)].lat,
                                                              circle[static_cast<std::size_t>(at + n - 1)].lon));
            // The vertices strictly between the nodes. With at = 5 and n = 4 the nodes are 5 and 8
            // and the inner vertices 6 and 7; with n = 2 the range is empty. For the last edge the
            // range stops exactly at the end of the circle.
            std::vector<geo::SCylPoint> inner(circle.begin() + at + 1, circle.begin() + at + n - 1);
            const bool backwards = rng() % 2 == 0;
            if (backwards)
                std::reverse(inner.begin(), inner.end());
            // A backwards edge swaps its nodes, has its inner vertices reversed and gets the flag
            // 2. The three changes cancel out, so the walk round the ring is the same and the
            // expected area holds either way.
            edges.push_back(backwards ? topology.Edge(static_cast<std::uint32_t>(k + 1), to, from, inner)
                                      : topology.Edge(static_cast<std::uint32_t>(k + 1), from, to, inner));
            flags.push_back(backwards ? 2 : 1);
            at += n - 1;
        }
        double expected = 0;
        for (std::size_t k = 0; k < circle.size(); ++k)
        {
            const geo::SCylPoint& a = circle[k];
            const geo::SCylPoint& b = circle[(k + 1) % circle.size()];
            expected += double(a.lat) * b.lon - double(b.lat) * a.lon;
        }
        expected = std::abs(expected) / 2;
        SHeld areas(new CVector_Areas(edges, flags, false, NoGrid, NoGrid, m_log, u""_s, nullptr));
        // Two edges of two vertices each give a ring of only two points, which has no area to
        // check. The set is built before this test on purpose of coverage: such a ring must not
        // make the constructor throw.
        if (total < 3)
            continue;
        ASSERT_FALSE(areas->GetAreas().empty());
        for (const s57::CVector_Area* face : areas->GetAreas())
            EXPECT_TRUE(FaceIsSimple(*face));
        EXPECT_DOUBLE_EQ(TotalArea(*areas), expected);
    }
}

// The ring winds one way in one loop and the other way in the other, so its plain signed area
// would be the difference, 1.0. Only after the cut do the two faces add up to 2.6.
TEST_F(AreaVectors, SelfCrossingRingIsCutAtTheCrossing)
{
    // (0,0) -> (2,2) -> (2,0) -> (0,3) -> back crosses itself at (1.2,1.2): loops of 1.8 and 0.8.
    auto* n = m_topology.Node(0, 0);
    CVector_Edge* bow = m_topology.Edge(1, n, n, {{2 * D, 2 * D}, {2 * D, 0}, {0, 3 * D}});
    SHeld areas = Full({bow}, Flags({1}));
    ASSERT_EQ(areas->GetAreas().size(), 2u);
    for (const s57::CVector_Area* face : areas->GetAreas())
        EXPECT_TRUE(FaceIsSimple(*face));
    EXPECT_NEAR(TotalArea(*areas), 2.6 * D * D, 1e-9 * D * D);
    const auto entry = areas->MakeCatalyst(m_topology.ids);
    ASSERT_NE(entry, nullptr);
    // The crossing is where the diagonal lat = lon meets lon = 3 - 1.5 lat, at 1.2 degrees, which
    // is a whole number of units. The point can therefore be compared exactly, and it is recorded
    // once although both loops use it.
    EXPECT_EQ(entry->points, (std::vector<geo::SCylPoint>{{12000000, 12000000}}));
    SHeld replayed = FromCatalyst({bow}, Flags({1}), entry);
    EXPECT_EQ(replayed->MakeCatalyst(m_topology.ids)->faces, entry->faces);
}

// The holes here are walked with the flag 1 just like the perimeter, which shows that a ring
// counts as a hole by its place in the list and not by its direction.
TEST_F(AreaVectors, EachHoleIsCutAtItsOwnCrossings)
{
    // Holes that cross themselves (the bow above, moved inside) after a plain hole or another bow: each
    // is cut into its two loops, whatever the ring read before it left behind.
    const auto bow = [&](std::uint32_t id, std::int32_t lat, std::int32_t lon)
    {
        auto* n = m_topology.Node(lat, lon);
        return m_topology.Edge(id, n, n, {{lat + 2 * D, lon + 2 * D}, {lat + 2 * D, lon}, {lat, lon + 3 * D}});
    };
    const auto plain = s57test::Rectangle(m_topology, 11, D, D, 2 * D, 2 * D);
    std::vector<CVector_Edge*> plainThenBow(plain.begin(), plain.end());
    plainThenBow.push_back(bow(21, 4 * D, 4 * D));
    const struct
    {
        const char* name;
        std::vector<CVector_Edge*> holes;
        double area; // square degrees taken out
    } cases[] = {
        {"plain, then bow", plainThenBow, 1 + 2.6},
        {"bow, then bow", {bow(31, D, D), bow(32, 5 * D, 5 * D)}, 2 * 2.6},
    };
    for (const auto& c : cases)
    {
        auto edges = s57test::Rectangle(m_topology, 1, 0, 0, 10 * D, 10 * D);
        edges.insert(edges.end(), c.holes.begin(), c.holes.end());
        SHeld areas = Full(edges, std::vector<std::uint8_t>(edges.size(), 1));
        ASSERT_FALSE(areas->GetAreas().empty()) << c.name;
        for (const s57::CVector_Area* face : areas->GetAreas())
            EXPECT_TRUE(FaceIsSimple(*face)) << c.name;
        // The expected areas are 100 - 3.6 = 96.4 and 100 - 5.2 = 94.8 square degrees. If a bow
        // were left uncut, its loops would partly cancel and too little would be taken out.
        EXPECT_NEAR(TotalArea(*areas), (100 - c.area) * D * D, 1e-9 * D * D) << c.name;
    }
}

// A hole outside the perimeter has two outcomes, chosen by the retry argument. Without it the hole
// is dropped with one log line and the perimeter's face stays; with it the constructor throws, so
// that the caller can build again with less filtering.
TEST_F(AreaVectors, StrayHolesAreDroppedOrRaiseTheRetry)
{
    auto edges = s57test::Rectangle(m_topology, 1, 0, 0, D, D);
    const auto outside = s57test::Rectangle(m_topology, 11, 2 * D, 2 * D, 3 * D, 3 * D);
    edges.insert(edges.end(), outside.rbegin(), outside.rend());
    const auto flags = Flags({1, 1, 1, 1, 2, 2, 2, 2});
    SHeld kept = Full(edges, flags);
    EXPECT_EQ(kept->GetAreas().size(), 1u);
    ASSERT_FALSE(m_lines.lines.isEmpty());
    EXPECT_EQ(m_lines.lines.size(), 1);
    EXPECT_TRUE(m_lines.lines.back().startsWith(u"VE 1 Polygon hole ignored as it is not inside any perimeter (beginning at "_s));
    EXPECT_THROW(Full(edges, flags, true), s57::CExceptionToleranceTooLarge);
    EXPECT_TRUE(m_lines.lines.back().endsWith(u" - will retry with less filtering"_s));

    // A first ring without area makes every later ring a hole with no perimeter.
    auto* p = m_topology.Node(5 * D, 5 * D);
    auto* q = m_topology.Node(5 * D, 6 * D);
    auto* there = m_topology.Edge(21, p, q);
    auto* back = m_topology.Edge(22, q, p);
    m_lines.lines.clear();
    // The first ring goes from p to q and back along the same line. It is reported as having no
    // area, and the rectangle after it, sound in itself, is then read as a hole. That accounts for
    // the two lines, the missing faces and the empty bounding rectangle.
    SHeld none = Full({there, back, edges[0], edges[1], edges[2], edges[3]}, Flags({1, 1, 1, 1, 1, 1}));
    EXPECT_TRUE(none->GetAreas().empty());
    EXPECT_TRUE(none->GetBoundingCylRect().IsEmpty());
    EXPECT_EQ(m_lines.lines.size(), 2);
    EXPECT_TRUE(m_lines.lines[0].startsWith(u"VE 1 Polygon part (ring) ignored as it has no area"_s));
}

TEST_F(AreaVectors, BadInputsAndCatalystEntriesAreRefused)
{
    const auto edges = s57test::Rectangle(m_topology, 1, 0, 0, D, D);
    // Turns the outcome of a build into one string: description and details joined by a bar, or
    // "built" if nothing was thrown. Other exception types pass through and fail the test. A set
    // that does get built is released at once, when the temporary holder goes.
    const auto message = [&](const std::function<void()>& build) -> QString
    {
        try
        {
            build();
        }
        catch (const env::CExceptionUser& e)
        {
            return e.GetDescription() + u'|' + e.GetDetails();
        }
        return u"built"_s;
    };
    EXPECT_EQ(message([&] { Full(edges, Flags({1, 1, 1})); }), u"Invalid parameter|vVEs.size()(4) vVFs.size()(3)"_s);
    EXPECT_EQ(message([&] { Full({}, {}); }), u"Invalid parameter|vVEs.size()(0) vVFs.size()(0)"_s);

    const auto entry = [](std::uint32_t id, std::vector<geo::SCylPoint> points = {})
    {
        auto e = std::make_shared<s57::SVector_AreasCatalyst>();
        // One face of two runs: edge 1, which exists, and the id under test. A refusal can then
        // only come from the second run.
        e->faces = {{{1, 0, 2}, {id, 0, 2}}};
        e->points = std::move(points);
        return e;
    };
    const auto flags = Flags({1, 1, 1, 1});
    EXPECT_EQ(message([&] { FromCatalyst(edges, flags, entry(99)); }), u"VE 1 Failed to find edge|"_s);
    // The added-points edge named while the entry has no points.
    EXPECT_EQ(message([&] { FromCatalyst(edges, flags, entry(0)); }), u"VE 1 Failed to find edge|"_s);
    // A key that is present but maps to a null edge has to be refused just like a missing key, so
    // the lookup must check the pointer as well as the key.
    m_topology.byId[98] = nullptr;
    EXPECT_EQ(message([&] { FromCatalyst(edges, flags, entry(98)); }), u"VE 1 Failed to find edge|"_s);
    // Id 0 stands for the edge that holds an entry's added points. With a point in the entry that
    // edge exists, and the id that was refused above now resolves.
    EXPECT_EQ(message([&] { FromCatalyst(edges, flags, entry(0, {{5, 5}})); }), u"built"_s);

    // An entry without faces is rebuilt from the edges.
    m_lines.lines.clear();
    // An entry without faces differs from a null one: it is reported and the set is assembled from
    // the edges, where null would have meant simple construction without this line.
    SHeld rebuilt = FromCatalyst(edges, flags, std::make_shared<s57::SVector_AreasCatalyst>());
    EXPECT_EQ(rebuilt->GetAreas().size(), 1u);
    EXPECT_TRUE(m_lines.lines.contains(u"VE 1 Failed to build areas using catalyst. Rebuilding from scratch"_s));
}

// A prefix made from a record name reads as the formatted name and a blank, in log lines and messages
// alike, however often it is used.
TEST_F(AreaVectors, RecordNamePrefixIsTheFormattedName)
{
    const auto edges = s57test::Rectangle(m_topology, 1, 0, 0, D, D);
    const auto flags = Flags({1, 1, 1, 1});
    const s57::RecordName name{130, 4711};
    // The number is padded to ten digits, so 4711 reads 0000004711. The blank belongs to the
    // prefix, because messages are appended to it directly.
    const QString expected = s57::FormatRecordName(name) + u' ';
    ASSERT_EQ(expected, u"VE 0000004711 "_s);
    const s57::CAreasLogPrefix prefix(name);
    // FromCatalyst passes a fixed text as prefix, so this builds the set itself with the prefix
    // object. The same object serves all three builds, which is how repeated use is tested.
    const auto build = [&](std::shared_ptr<const s57::SVector_AreasCatalyst> entry)
    { return SHeld(new CVector_Areas(edges, flags, m_topology.byId, std::move(entry), false, NoGrid, NoGrid, m_log,
                                     prefix, nullptr)); };
    m_lines.lines.clear();
    for (int k = 0; k < 2; ++k)
        build(std::make_shared<s57::SVector_AreasCatalyst>());
    EXPECT_EQ(m_lines.lines.count(expected + u"Failed to build areas using catalyst. Rebuilding from scratch"_s), 2);
    auto missing = std::make_shared<s57::SVector_AreasCatalyst>();
    missing->faces = {{{1, 0, 2}, {99, 0, 2}}};
    try
    {
        build(missing);
        ADD_FAILURE() << "built with a missing edge";
    }
    catch (const env::CExceptionUser& e)
    {
        EXPECT_EQ(e.GetDescription(), expected + u"Failed to find edge"_s);
    }
}

// Stores a set in memory and loads it back. Pointers cannot match afterwards, so the comparison
// goes by face count, bounds, area and the number of distinct edges.
TEST_F(AreaVectors, ArchivesRestoreCountsAndShareEdges)
{
    const auto edges = IslandEdges();
    SHeld areas = Full(edges, Flags({1, 1, 1, 1, 2, 2, 2, 2}));
    QByteArray bytes;
    {
        arch::CArchive ar(bytes, arch::CArchive::store);
        // The archive takes the raw pointer, for which SHeld leaves its member public. The inner
        // block ends the storing archive before the bytes are read.
        ar.WriteObject(areas.areas);
        ar.Close();
    }
    [[maybe_unused]] const s57test::SStoredCountsOutliveTheTest keep;
    arch::CArchive ar(bytes, arch::CArchive::load);
    CVector_Areas* loaded = nullptr;
    ar >> loaded;
    ASSERT_NE(loaded, nullptr);
    // The loaded set arrives already holding one reference, which belongs to the test. It is not
    // wrapped in an SHeld, as that would add a second one; ReleaseReference below gives back the
    // first.
    EXPECT_EQ(loaded->GetReferenceCount(), 1);
    EXPECT_EQ(loaded->GetAreas().size(), areas->GetAreas().size());
    EXPECT_EQ(loaded->GetBoundingCylRect(), areas->GetBoundingCylRect());
    EXPECT_DOUBLE_EQ(TotalArea(*loaded), TotalArea(*areas));
    // Faces that used one edge use one loaded edge.
    std::set<const vc::CEdge*> loadedEdges;
    for (const s57::CVector_Area* face : loaded->GetAreas())
        for (const auto& use : face->GetEdgeUses())
            loadedEdges.insert(use.edge);
    std::set<const vc::CEdge*> originalEdges;
    for (const s57::CVector_Area* face : areas->GetAreas())
        for (const auto& use : face->GetEdgeUses())
            originalEdges.insert(use.edge);
    // If loading made a new edge for each use, edges shared between faces would multiply and the
    // loaded set of pointers would be larger than the original.
    EXPECT_EQ(loadedEdges.size(), originalEdges.size());
    vc::ReleaseReference(loaded);

    // A count beyond the bytes, and a truncated archive, load nothing.
    for (QByteArray damaged : {bytes.left(bytes.size() - 5), bytes})
    {
        // The offset adds up to 27. It follows the stored layout up to the face count, so a change
        // to anything stored before that count has to be followed here. With 0x7f in the high byte
        // the count is above two thousand million, far more than the bytes can hold.
        if (damaged.size() == bytes.size())
            damaged[4 + 2 + 13 + 1 + 4 + 3] = 0x7f; // the face count's high byte
        arch::CArchive in(damaged, arch::CArchive::load);
        CVector_Areas* none = nullptr;
        EXPECT_ANY_THROW(in >> none);
        // The pointer must still be null after the throw, so that a caller has no half-loaded set
        // to release.
        EXPECT_EQ(none, nullptr);
    }
}

TEST_F(AreaVectors, DumpListsFacesRunsAndVertices)
{
    auto* node = m_topology.Node(0, 0);
    CVector_Edge* loop = m_topology.Edge(7, node, node, {{0, D}, {D, D}, {D, 0}});
    SHeld single = FromCatalyst({loop}, Flags({1}), nullptr);
    QString text;
    QTextStream out(&text);
    single->DumpText(out, 1, 0x0C);
    // QTextStream buffers its output, so the string may be incomplete until the flush.
    out.flush();
    EXPECT_TRUE(text.startsWith(u" Face 1\n  BoundingCylRect "_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"  Edge 1, Direction Forwards\n   From "_s)) << text.toStdString();
    // The depth of the indent identifies the lines: one blank for the face, two for its details,
    // three for the run's ends, four for vertices. Searching for a line break and four blanks
    // therefore counts the vertices alone.
    EXPECT_EQ(text.count(u"\n    "_s), 4) << text.toStdString(); // the run's four vertices
}

// Random star-shaped areas with star-shaped holes, cut on a grid: the faces are simple, cover the area
// less the holes, and replay from their catalyst entry to the same runs.
TEST_F(AreaVectors, RandomAreasKeepTheirAreaThroughCutsAndReplay)
{
    std::mt19937 rng(11);
    // Draws one radius between half and the full radius for each of n evenly spaced angles. As the
    // angles only increase, the ring cannot cross itself, however ragged it is.
    const auto star = [&](double lat, double lon, double radius, int n)
    {
        std::uniform_real_distribution<double> r(0.5 * radius, radius);
        std::vector<geo::SCylPoint> points;
        for (int k = 0; k < n; ++k)
        {
            const double angle = 2 * std::numbers::pi * k / n;
            // Drawn once and used for both coordinates. Calling r(rng) in each expression would
            // give two different radii and move the vertex off its angle.
            const double rk = r(rng);
            points.push_back({static_cast<std::int32_t>(lat + rk * std::cos(angle)),
                              static_cast<std::int32_t>(lon + rk * std::sin(angle))});
        }
        return points;
    };
    const auto ringArea = [](const std::vector<geo::SCylPoint>& ring)
    {
        double sum = 0;
        for (std::size_t i = 0; i < ring.size(); ++i)
        {
            const auto& a = ring[i];
            const auto& b = ring[(i + 1) % ring.size()];
            sum += double(a.lat) * b.lon - double(b.lat) * a.lon;
        }
        return std::abs(sum) / 2;
    };
    int cut = 0;
    for (int round = 0; round < 12; ++round)
    {
        SCOPED_TRACE(round);
        s57test::CTopology topology;
        std::vector<CVector_Edge*> edges;
        std::vector<std::uint8_t> flags;
        // The outer ring as one closed edge, its node somewhere along it, walked either way.
        const auto outer = star(0, 0, 4 * D, 40);
        // Any of the 40 vertices may become the node. The other 39 follow in order, wrapping
        // round: with start 38 they run 39, 0, 1 and so on up to 37.
        const int start = std::uniform_int_distribution<int>(0, 39)(rng);
        std::vector<geo::SCylPoint> around;
        for (int k = 1; k < 40; ++k)
            around.push_back(outer[static_cast<std::size_t>((start + k) % 40)]);
        auto* node = topology.Node(outer[static_cast<std::size_t>(start)].lat, outer[static_cast<std::size_t>(start)].lon);
        edges.push_back(topology.Edge(1, node, node, around));
        flags.push_back(round % 2 ? 1 : 2);
        double expected = ringArea(outer);
        // Holes of three edges each, well inside the smallest radius.
        std::uint32_t id = 10;
        // The hole centres lie 1.41 degrees from the middle and the holes reach at most 0.5
        // further, about 1.91. The perimeter's vertices are at least 2 degrees out and its sides
        // come no closer than about 1.99, so the holes stay inside it.
        for (const auto& [lat, lon] : {std::pair{-D, -D}, std::pair{D, D}})
        {
            const auto hole = star(lat, lon, D / 2.0, 12);
            expected -= ringArea(hole);
            s57::CVector_Point* a = topology.Node(hole[0].lat, hole[0].lon);
            s57::CVector_Point* b = topology.Node(hole[4].lat, hole[4].lon);
            s57::CVector_Point* c = topology.Node(hole[8].lat, hole[8].lon);
            edges.push_back(topology.Edge(id++, a, b, {hole[1], hole[2], hole[3]}));
            edges.push_back(topology.Edge(id++, b, c, {hole[5], hole[6], hole[7]}));
            edges.push_back(topology.Edge(id++, c, a, {hole[9], hole[10], hole[11]}));
            flags.insert(flags.end(), {1, 1, 1});
        }
        // Cycles through spacings of 10000000, 5000000 and 3333333 units, the last one rounded
        // down by the integer division.
        const int spacing = D / (1 + round % 3);
        SHeld areas(new CVector_Areas(edges, flags, false, spacing, spacing, m_log, u""_s, nullptr));
        ASSERT_FALSE(areas->GetAreas().empty());
        for (const s57::CVector_Area* face : areas->GetAreas())
            EXPECT_TRUE(FaceIsSimple(*face));
        // Cut points are stored in whole units, so a cut through a slanted side shifts it
        // slightly. The tolerance is one millionth of the area instead of an exact match.
        EXPECT_NEAR(TotalArea(*areas), expected, expected * 1e-6);

        const auto entry = areas->MakeCatalyst(topology.ids);
        ASSERT_NE(entry, nullptr);
        SHeld replayed(new CVector_Areas(edges, flags, topology.byId, entry, false, spacing, spacing, m_log, u""_s,
                                         nullptr));
        const auto again = replayed->MakeCatalyst(topology.ids);
        EXPECT_EQ(again->faces, entry->faces);
        EXPECT_EQ(again->points, entry->points);
        EXPECT_DOUBLE_EQ(TotalArea(*replayed), TotalArea(*areas));
        // The condition adds 1 for a round with several faces and added points. Without this count
        // the test could pass even if the grid had cut nothing.
        cut += areas->GetAreas().size() > 1 && !entry->points.empty();
    }
    EXPECT_GE(cut, 6); // most rounds were cut into several faces with points of their own
}

// Both builders get the same walk, one through Add for each vertex and one through AddRun for each
// stretch, and must end with equal edge uses. Only vertex numbers matter here, so the shape of the
// edges is of no account.
TEST_F(AreaVectors, StretchesGiveTheRunsOfVertexByVertex)
{
    // Random walks over a closed edge, an open one and the added-points edge (whose numbers do not wrap),
    // stretches often picking up where the last one stopped, across the closing node too, and laps
    // round the closed edge one way, where a run grows longer than the edge: a face fed a stretch at a
    // time has the runs of one fed vertex by vertex.
    auto* node = m_topology.Node(0, 0);
    std::vector<geo::SCylPoint> six;
    for (int k = 1; k <= 6; ++k)
        six.push_back({k * D / 10, k * D / 7});
    CVector_Edge* closed = m_topology.Edge(1, node, node, six);
    CVector_Edge* open = m_topology.Edge(2, node, m_topology.Node(D, D), {six[0], six[1], six[2]});
    // Has the same vertices as the closed edge. What sets it apart is that both builders are given
    // it as the added-points edge.
    CVector_Edge* added = m_topology.Edge(3, node, node, six);
    const std::vector<CVector_Edge*> edges{closed, open, added};
    std::mt19937 rng(606);
    int merged = 0;
    for (int trial = 0; trial < 3000; ++trial)
    {
        auto* single = new s57::CVector_Area;
        auto* stretched = new s57::CVector_Area;
        single->AddRef();
        stretched->AddRef();
        {
            // The builders write into the faces by reference, so the inner block ends them before
            // the faces are released below.
            s57::CFaceRunBuilder one(*single, added);
            s57::CFaceRunBuilder many(*stretched, added);
            CVector_Edge* edge = nullptr;
            int next = 0;
            const int stretches = 1 + static_cast<int>(rng() % 12);
            // Even trials go round the closed edge in one fixed direction, which yields runs
            // longer than the edge. Odd trials pick edges and directions at random.
            const bool laps = trial % 2 == 0;
            const int lapStep = rng() % 2 ? 1 : -1;
            if (laps)
            {
                edge = closed;
                next = static_cast<int>(rng() % 8);
            }
            for (int k = 0; k < stretches; ++k)
            {
                const int step = laps ? lapStep : rng() % 2 ? 1 : -1;
                // The first stretch of a random walk has no edge yet and always picks one. After
                // that a new edge is picked about one time in three; otherwise the walk goes on
                // from where it stopped, perhaps turning round.
                if (!laps && (!edge || rng() % 3 == 0))
                {
                    edge = edges[rng() % edges.size()];
                    next = static_cast<int>(rng() % static_cast<unsigned>(edge->GetVertexCount()));
                }
                const int n = edge->GetVertexCount();
                if (edge != added)
                    next = (next % n + n) % n;
                else if (next < 0 || next >= n)
                    next = step > 0 ? 0 : n - 1;
                // The number of vertices from next to the end of the edge in the direction of the
                // step, itself included. With n = 7 and next = 5 that is 2 forwards and 6
                // backwards. A single stretch thus stays within the edge; crossing the closing
                // node takes two.
                const int room = step > 0 ? n - next : next + 1;
                const int count = 1 + static_cast<int>(rng() % static_cast<unsigned>(room));
                for (int j = 0; j < count; ++j)
                    one.Add(edge, next + j * step);
                many.AddRun(edge, next, count, step);
                // May leave next at n or at -1, one step past the end. The next round wraps or
                // restarts it before use.
                next += count * step;
            }
            one.Finish();
            many.Finish();
        }
        ASSERT_EQ(single->GetEdgeUses().size(), stretched->GetEdgeUses().size()) << trial;
        for (std::size_t k = 0; k < single->GetEdgeUses().size(); ++k)
        {
            const vc::CFace::SEdgeUse& a = single->GetEdgeUses()[k];
            const vc::CFace::SEdgeUse& b = stretched->GetEdgeUses()[k];
            ASSERT_TRUE(a.edge == b.edge && a.start == b.start && a.count == b.count) << trial << " use " << k;
            // Counts uses longer than two vertices. The final check on this total makes sure that
            // the walks did produce joined runs, as comparing nothing but tiny ones would prove
            // little.
            merged += a.Magnitude() > 2 ? 1 : 0;
        }
        vc::ReleaseReference<vc::CFace>(single);
        vc::ReleaseReference<vc::CFace>(stretched);
    }
    EXPECT_GT(merged, 1000);
}

// A recorded entry written in the catalyst XML form reads back to the same entry and replays the set.
TEST_F(AreaVectors, RecordedEntryRoundTripsThroughCatalystXml)
{
    // A ring that crosses itself and a hole in its larger loop: cut points and two edges used backwards.
    auto* n = m_topology.Node(0, 0);
    // The crossing ring of the earlier test with lengths times four, so its area is sixteen times
    // as large: 16 * 2.6 = 41.6 square degrees. The hole spans lat 1 to 2 and lon 3 to 4, within
    // the loop along lat 0.
    std::vector<CVector_Edge*> edges{m_topology.Edge(1, n, n, {{8 * D, 8 * D}, {8 * D, 0}, {0, 12 * D}})};
    const auto hole = s57test::Rectangle(m_topology, 11, D, 3 * D, 2 * D, 4 * D);
    edges.insert(edges.end(), hole.rbegin(), hole.rend());
    const auto flags = Flags({1, 2, 2, 2, 2});
    SHeld areas(new CVector_Areas(edges, flags, false, D, D, m_log, u""_s, nullptr));
    // Loops of 28.8 and 12.8 square degrees, crossing at (4.8, 4.8), less the hole of 1.
    EXPECT_NEAR(TotalArea(*areas), 40.6 * D * D, 1e-6 * D * D);
    const auto entry = areas->MakeCatalyst(m_topology.ids);
    ASSERT_NE(entry, nullptr);
    ASSERT_FALSE(entry->points.empty());
    // The key under which the entry is written and then looked up. It comes from the same edges
    // and flags as the set.
    const s57::AreasId id = s57::MakeVector_AreasId(edges, flags, m_topology.ids);

    QString xml = u"<catalyst><schema>1</schema><edtn>2</edtn><updn>0</updn><et>0</et><vas><va><id>"_s;
    for (const std::uint32_t rcid : id)
        xml += QString::number(rcid) + u' ';
    xml += u"</id><positions>"_s;
    // Positions are a flat list of lat, lon pairs. Runs refer to them by number, so their order
    // has to be kept.
    for (const geo::SCylPoint& p : entry->points)
        xml += u"%1 %2 "_s.arg(p.lat).arg(p.lon);
    xml += u"</positions><areas>"_s;
    for (const auto& face : entry->faces)
    {
        xml += u"<area>"_s;
        // A run is written as its edge, first vertex and count: "Q14 0 2 " for edge 14, or an X in
        // place of the Q and number for the added-points edge, whose id is 0. The arg calls bind
        // tighter than +, so they fill in the last literal alone.
        for (const auto& e : face)
            xml += (e.id == 0 ? u"X"_s : u"Q"_s + QString::number(e.id)) + u" %1 %2 "_s.arg(e.first).arg(e.count);
        xml += u"</area>"_s;
    }
    xml += u"</areas></va></vas></catalyst>"_s;
    // Kept in a named variable because the catalyst is given a bare pointer and a length, which
    // have to stay valid while it reads them.
    const QByteArray bytes = xml.toUtf8();
    const s57::CCellCatalyst catalyst(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    const auto read = catalyst.Find(id);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->faces, entry->faces);
    EXPECT_EQ(read->points, entry->points);
    // Replays the entry that went through the XML, not the one recorded, so a loss in either
    // writing or reading would show in the faces or the area.
    SHeld replayed = FromCatalyst(edges, flags, read);
    EXPECT_EQ(replayed->MakeCatalyst(m_topology.ids)->faces, entry->faces);
    EXPECT_DOUBLE_EQ(TotalArea(*replayed), TotalArea(*areas));
}
} // namespace
