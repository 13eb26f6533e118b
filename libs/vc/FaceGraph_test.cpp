#include "vc/FaceGraph.h"
#include "vc/SplitTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <random>

namespace
{
using geo::SCylPoint;
using vc::testing::MakePolygon;

// The graph of a polygon's ring edges plus cut edges, as a split builds it.
void Build(vc::CFaceGraph& graph, const vc::CPolygon& polygon, const std::vector<std::pair<int, int>>& cuts)
{
    for (const auto& [u, w] : cuts)
    {
        graph.AddEdge(u, w, vc::CFaceGraph::eCut);
        graph.AddEdge(w, u, vc::CFaceGraph::eCut);
    }
    for (std::size_t v = 0; v < polygon.GetVertices().size(); ++v)
    {
        if (polygon.GetRings()[static_cast<std::size_t>(polygon.GetVertices()[v].ring)].count < 2)
            continue;
        const int next = polygon.GetNextInRing(static_cast<int>(v));
        graph.AddEdge(static_cast<int>(v), next, vc::CFaceGraph::eRingForward);
        graph.AddEdge(next, static_cast<int>(v), vc::CFaceGraph::eRingBackward);
    }
}

TEST(FaceGraph, MergesTheSliverAndKeepsTheSideways)
{
    // A rectangle of width w whose east side is bent out by 200 units at T; the cut C-M-E with M one
    // unit west of the straight line leaves a thin face C, T, E, M beside it. Merged only when that
    // hardly widens the rectangle.
    struct SCase
    {
        std::int32_t width;
        std::size_t parts;
    } cases[] = {{50000, 1}, {1000, 2}};
    for (const SCase& c : cases)
    {
        const std::int32_t w = c.width;
        vc::CPolygon polygon = MakePolygon({{{0, 0}, {100000, 0}, {100000, w}, {50000, w + 200}, {0, w}}});
        ASSERT_GT(polygon.GetRingArea2(0), 0);
        const double area2 = polygon.GetRingArea2(0);
        const int m =
            polygon.AddSinglePoint(vc::RelativePoint({50000, w - 1}, polygon.GetBounds().GetCentre().lon));
        vc::CFaceGraph graph(polygon);
        Build(graph, polygon, {{2, m}, {m, 4}});
        graph.PruneDeadEnds();
        graph.RemoveStraightCutVertices();
        vc::CFaceTable table;
        ASSERT_TRUE(graph.MergeThinFaces(table, nullptr));
        std::vector<vc::CPolygon::SPart> parts;
        graph.OutputFaces(parts);
        EXPECT_EQ(parts.size(), c.parts) << w;
        double sum = 0;
        for (auto& part : parts)
            sum += part.GetArea2();
        EXPECT_DOUBLE_EQ(sum, area2) << w;
        EXPECT_TRUE(graph.GetVertices().empty());
    }
}

TEST(FaceGraph, StraightCutPointsAndDeadEndsGo)
{
    // A square cut by C-M-A with M on the diagonal (bypassed) and a dangling cut to N (pruned).
    vc::CPolygon polygon = MakePolygon({{{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}}});
    const std::int32_t ref = polygon.GetBounds().GetCentre().lon;
    const int m = polygon.AddSinglePoint(vc::RelativePoint({500, 500}, ref));
    const int n = polygon.AddSinglePoint(vc::RelativePoint({800, 300}, ref));
    vc::CFaceGraph graph(polygon);
    Build(graph, polygon, {{0, m}, {m, 2}, {m, n}});
    graph.PruneDeadEnds();
    EXPECT_EQ(graph.GetVertices().count(n), 0u);
    graph.RemoveStraightCutVertices();
    EXPECT_EQ(graph.GetVertices().count(m), 0u);
    std::vector<vc::CPolygon::SPart> parts;
    graph.OutputFaces(parts);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_DOUBLE_EQ(parts[0].GetArea2(), 1000000.0);
    EXPECT_DOUBLE_EQ(parts[1].GetArea2(), 1000000.0);
}

TEST(FaceGraph, InconsistentGraphsEnd)
{
    vc::CPolygon polygon = MakePolygon({{{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}}});
    const int m = polygon.AddSinglePoint(vc::RelativePoint({500, 500}, polygon.GetBounds().GetCentre().lon));
    // Ring edges walkable only one way round with nothing closing them, and a cut point hanging off.
    vc::CFaceGraph graph(polygon);
    graph.AddEdge(0, 1, vc::CFaceGraph::eRingForward);
    graph.AddEdge(1, 0, vc::CFaceGraph::eRingBackward);
    graph.AddEdge(1, 2, vc::CFaceGraph::eRingForward);
    graph.AddEdge(2, 1, vc::CFaceGraph::eRingBackward);
    graph.AddEdge(2, m, vc::CFaceGraph::eCut);
    graph.AddEdge(m, 0, vc::CFaceGraph::eCut);
    vc::CFaceTable table;
    EXPECT_FALSE(table.TraceFace(graph, m, 0));
    EXPECT_FALSE(table.TraceFace(graph, m, 0)); // remembered
    EXPECT_FALSE(table.TraceFace(graph, 0, 1)); // no cut point on it
    EXPECT_TRUE(graph.MergeThinFaces(table, nullptr));
    std::vector<vc::CPolygon::SPart> parts;
    graph.OutputFaces(parts);
    EXPECT_TRUE(graph.GetVertices().empty());
}

// Rings (wobbly circles on even rounds, lattice points on odd ones: crossing, touching, repeated) with
// loose cut points and cut edges between any vertices; false when the polygon is too small to cut.
bool RandomCutPolygon(std::mt19937& random, int round, vc::CPolygon& polygon,
                      std::vector<std::pair<int, int>>& cuts)
{
    int key = 1;
    const int rings = 1 + static_cast<int>(random() % 3);
    const auto span = static_cast<std::int32_t>(3 + random() % 40);
    for (int r = 0; r < rings; ++r)
    {
        const int n = 3 + static_cast<int>(random() % 30);
        for (int k = 0; k < n; ++k)
        {
            const auto jitter = [&]
            { return static_cast<std::int32_t>(random() % static_cast<unsigned>(span)); };
            const double a = 2 * std::numbers::pi * k / n;
            polygon.AddPoint(round % 2 == 0
                                 ? SCylPoint{static_cast<std::int32_t>(1000 * std::sin(a)) + jitter(),
                                             static_cast<std::int32_t>(1000 * std::cos(a)) + jitter()}
                                 : SCylPoint{jitter() * 100, jitter() * 100},
                             key++);
        }
        polygon.FinishRing();
    }
    const int singles = static_cast<int>(random() % 6);
    for (int k = 0; k < singles; ++k)
        polygon.AddSinglePoint({static_cast<std::int32_t>(random() % 2000) - 1000,
                                static_cast<std::int32_t>(random() % 2000) - 1000});
    const auto count = static_cast<int>(polygon.GetVertices().size());
    if (count < 2)
        return false;
    const int edges = static_cast<int>(random() % 16);
    for (int k = 0; k < edges; ++k)
    {
        int u = static_cast<int>(random() % static_cast<unsigned>(count));
        const int w = static_cast<int>(random() % static_cast<unsigned>(count));
        if (k % 2 == 0 && singles > 0)
            u = count - 1 - static_cast<int>(random() % static_cast<unsigned>(singles));
        if (u != w)
            cuts.emplace_back(u, w);
    }
    return true;
}

TEST(FaceGraph, RunsPassedInOneStepGiveTheSameFaces)
{
    // Rings (wobbly circles or lattice points: crossing, touching, repeated) with loose cut points and
    // cut edges between any vertices, so that walks go back along rings and round without end: the
    // table that passes runs of plain ring vertices in one step merges and leaves the same faces as the
    // one that walks every edge, also where it has to give the runs up.
    std::mt19937 random(80);
    int kept = 0, givenUp = 0;
    for (int round = 0; round < 30000; ++round)
    {
        vc::CPolygon polygon;
        std::vector<std::pair<int, int>> cuts;
        if (!RandomCutPolygon(random, round, polygon, cuts))
            continue;
        // The merge and the output passing runs, neither, and the merge alone.
        std::vector<vc::CPolygon::SPart> parts[3];
        for (const int variant : {0, 1, 2})
        {
            const bool passRuns = variant != 1;
            vc::CFaceGraph graph(polygon);
            for (const auto& [u, w] : cuts)
            {
                graph.AddEdge(u, w, vc::CFaceGraph::eCut);
                graph.AddEdge(w, u, vc::CFaceGraph::eCut);
            }
            graph.AddRingEdges();
            graph.PruneDeadEnds();
            graph.RemoveStraightCutVertices();
            vc::CFaceTable table(passRuns);
            ASSERT_TRUE(graph.MergeThinFaces(table, nullptr));
            if (variant == 0)
                ++(table.UsesRuns() ? kept : givenUp);
            graph.OutputFaces(parts[variant], variant == 0);
        }
        for (const int variant : {0, 2})
        {
            ASSERT_EQ(parts[variant].size(), parts[1].size()) << round << " " << variant;
            for (std::size_t k = 0; k < parts[1].size(); ++k)
            {
                ASSERT_EQ(parts[variant][k].vertices, parts[1][k].vertices) << round << " " << variant;
                ASSERT_EQ(parts[variant][k].GetArea2(), parts[1][k].GetArea2()) << round << " " << variant;
                // The area summed on the way, run stretches at once, against a sum over the part afresh.
                vc::CPolygon::SPart fresh(&polygon, parts[variant][k].vertices);
                ASSERT_EQ(parts[variant][k].GetArea2(), fresh.GetArea2()) << round << " " << variant;
            }
        }
    }
    EXPECT_GT(kept, 5000);
    EXPECT_GT(givenUp, 5000);
}

// A graph whose ring edges went in one AddEdge at a time looks at every list; one given them by
// AddRingEdges looks only at the vertices whose lists changed otherwise. Both prune, merge, find the same
// runs and put out the same faces.
TEST(FaceGraph, ScansOfTheChangedListsAgreeWithScansOfAll)
{
    std::mt19937 random(81);
    for (int round = 0; round < 6000; ++round)
    {
        vc::CPolygon polygon;
        std::vector<std::pair<int, int>> cuts;
        if (!RandomCutPolygon(random, round, polygon, cuts))
            continue;
        std::vector<vc::CPolygon::SPart> parts[2];
        std::vector<vc::CFaceGraph::SRun> runs[2];
        std::vector<std::int32_t> runOf[2];
        for (const int variant : {0, 1})
        {
            vc::CFaceGraph graph(polygon);
            if (variant == 0)
                Build(graph, polygon, cuts);
            else
            {
                for (const auto& [u, w] : cuts)
                {
                    graph.AddEdge(u, w, vc::CFaceGraph::eCut);
                    graph.AddEdge(w, u, vc::CFaceGraph::eCut);
                }
                graph.AddRingEdges();
            }
            graph.PruneDeadEnds();
            graph.RemoveStraightCutVertices();
            graph.FindRuns();
            runs[variant] = graph.GetRuns();
            for (std::size_t v = 0; v < polygon.GetVertices().size(); ++v)
                runOf[variant].push_back(graph.GetRun(static_cast<int>(v)));
            vc::CFaceTable table;
            ASSERT_TRUE(graph.MergeThinFaces(table, nullptr));
            graph.OutputFaces(parts[variant]);
        }
        ASSERT_EQ(runs[0].size(), runs[1].size()) << round;
        for (std::size_t r = 0; r < runs[0].size(); ++r)
        {
            const auto& a = runs[0][r];
            const auto& b = runs[1][r];
            ASSERT_TRUE(a.first == b.first && a.last == b.last && a.count == b.count && a.end == b.end)
                << round << " " << r;
        }
        ASSERT_EQ(runOf[0], runOf[1]) << round;
        ASSERT_EQ(parts[0].size(), parts[1].size()) << round;
        for (std::size_t k = 0; k < parts[0].size(); ++k)
        {
            ASSERT_EQ(parts[0][k].vertices, parts[1][k].vertices) << round;
            ASSERT_EQ(parts[0][k].GetArea2(), parts[1][k].GetArea2()) << round;
        }
    }
}

// The edge map against a plain map over a long run of sets, erases and finds on keys that crowd the
// table, so that erases move later entries of the probe runs back.
TEST(FaceGraph, EdgeFaceMapAgreesWithAPlainMap)
{
    vc::CEdgeFaceMap map;
    std::map<std::uint64_t, std::size_t> plain;
    std::mt19937_64 random(83);
    const auto keyOf = [](std::uint64_t n) { return (n % 40) << 32 | (n / 40); };
    for (int step = 0; step < 60000; ++step)
    {
        const std::uint64_t key = keyOf(random() % 2000);
        switch (random() % 3)
        {
        case 0:
            map.Set(key, static_cast<std::size_t>(step));
            plain[key] = static_cast<std::size_t>(step);
            break;
        case 1:
            map.Erase(key);
            plain.erase(key);
            break;
        default:
            break;
        }
        if (step % 1000 == 999)
        {
            ASSERT_EQ(map.GetCount(), plain.size()) << step;
            for (std::uint64_t n = 0; n < 2000; ++n)
            {
                const auto found = plain.find(keyOf(n));
                ASSERT_EQ(map.Find(keyOf(n)), found == plain.end() ? vc::CEdgeFaceMap::None : found->second)
                    << step << " " << n;
            }
        }
    }
    EXPECT_EQ(map.Find(keyOf(5000)), vc::CEdgeFaceMap::None);
}
} // namespace
