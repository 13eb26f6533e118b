#pragma once
// Test-only holder of topology built the way the chart code holds it: one reference per owner, released
// at the end.
#include "vc/Topology.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace vctest
{
struct STopology
{
    std::vector<vc::CEdge*> edges;
    std::vector<vc::CFace*> faces;
    STopology() = default;
    STopology(const STopology&) = delete;
    STopology& operator=(const STopology&) = delete;
    ~STopology()
    {
        for (auto* f : faces)
            f->Release();
        for (auto* e : edges)
            e->Release();
    }
    vc::CEdge* Edge(vc::CNode* start, std::vector<geo::SCylPoint> middle, vc::CNode* end)
    {
        auto* edge = new vc::CEdge;
        edge->AddRef();
        edge->SetStartNode(start);
        edge->SetEndNode(end);
        edge->GetPositions() = std::move(middle);
        edges.push_back(edge);
        return edge;
    }
    vc::CEdge* Edge(geo::SCylPoint start, std::vector<geo::SCylPoint> middle, geo::SCylPoint end)
    {
        return Edge(new vc::CNode(start), std::move(middle), new vc::CNode(end));
    }
    vc::CFace* Face()
    {
        auto* face = new vc::CFace;
        face->AddRef();
        faces.push_back(face);
        return face;
    }
    // A face over a closed ring cut into edges at the given vertices (the first cut 0), every other edge
    // stored the other way round.
    vc::CFace* CutFace(const std::vector<geo::SCylPoint>& ring, std::vector<std::size_t> cuts)
    {
        cuts.push_back(ring.size());
        std::vector<vc::CNode*> nodes;
        for (std::size_t k = 0; k + 1 < cuts.size(); ++k)
            nodes.push_back(new vc::CNode(ring[cuts[k]]));
        nodes.push_back(nodes.front());
        vc::CFace* face = Face();
        for (std::size_t k = 0; k + 1 < cuts.size(); ++k)
        {
            std::vector<geo::SCylPoint> middle(ring.begin() + static_cast<std::ptrdiff_t>(cuts[k] + 1),
                                               ring.begin() + static_cast<std::ptrdiff_t>(cuts[k + 1]));
            const auto used = static_cast<std::int16_t>(middle.size() + 1);
            if (k % 2 == 1)
            {
                std::reverse(middle.begin(), middle.end());
                vc::CEdge* e = Edge(nodes[k + 1], middle, nodes[k]);
                face->AddEdgeUse(e, static_cast<std::uint16_t>(e->GetVertexCount() - 1), static_cast<std::int16_t>(-used));
            }
            else
                face->AddEdgeUse(Edge(nodes[k], middle, nodes[k + 1]), 0, used);
        }
        return face;
    }
    // Three edges, the second stored the other way round.
    vc::CFace* RingFace(const std::vector<geo::SCylPoint>& ring)
    {
        const std::size_t n = ring.size();
        return CutFace(ring, {0, n / 3, 2 * n / 3});
    }
};

// Odd topology for the enumerator tests: coordinates within half a million units of the origin; edges
// with 0 to 5 positions between, an eighth of their nodes missing; and up to five uses of such edges,
// one in ten missing, with counts of either sign, zero and beyond one round, and starts past the edge.
inline std::int32_t OddCoordinate(std::mt19937& random)
{
    return static_cast<std::int32_t>(random() % 1000000) - 500000;
}

inline std::vector<vc::CEdge*> OddEdges(STopology& t, std::mt19937& random, int count)
{
    const auto point = [&] { return geo::SCylPoint{OddCoordinate(random), OddCoordinate(random)}; };
    const auto node = [&]() -> vc::CNode* { return random() % 8 == 0 ? nullptr : new vc::CNode(point()); };
    std::vector<vc::CEdge*> pool;
    for (int k = 0; k < count; ++k)
    {
        std::vector<geo::SCylPoint> middle(random() % 6);
        for (geo::SCylPoint& p : middle)
            p = point();
        pool.push_back(t.Edge(node(), middle, node()));
    }
    return pool;
}

inline void AddOddUses(vc::CFace& face, const std::vector<vc::CEdge*>& pool, std::mt19937& random)
{
    const int uses = static_cast<int>(random() % 6);
    for (int u = 0; u < uses; ++u)
    {
        vc::CEdge* edge = random() % 10 == 0 ? nullptr : pool[random() % pool.size()];
        const int m = edge ? edge->GetVertexCount() : 3;
        const auto start = static_cast<std::uint16_t>(random() % 9 == 0 ? m + random() % 3 : random() % static_cast<unsigned>(m));
        const auto count = static_cast<std::int16_t>(static_cast<int>(random() % static_cast<unsigned>(2 * m + 3)) - m - 1);
        face.AddEdgeUse(edge, start, count);
    }
}
} // namespace vctest
