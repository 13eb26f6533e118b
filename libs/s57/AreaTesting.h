#pragma once
// Small topologies for the area and feature tests: nodes and edges made directly, a context over them,
// and helpers to keep or drop the references the tests take.

#include "pmx/Logger.h"
#include "s57/Feature.h"
#include "s57/RecordTesting.h"
#include "s57/VectorEdge.h"
#include "s57/VectorPoint.h"

#include <memory>
#include <vector>

namespace s57test
{
// Owns its nodes and edges through one reference each, so no test drops them by accident.
class CTopology
{
public:
    CTopology() = default;
    CTopology(const CTopology&) = delete;
    CTopology& operator=(const CTopology&) = delete;
    ~CTopology()
    {
        for (s57::CVector_Edge* e : m_edges)
            vc::ReleaseReference<vc::CEdge>(e);
        for (s57::CVector_Point* p : m_nodes)
            vc::ReleaseReference<vc::CNode>(p);
    }

    s57::CVector_Point* Node(std::int32_t lat, std::int32_t lon)
    {
        auto* p = new s57::CVector_Point(geo::SCylPoint{lat, lon});
        p->AddRef();
        m_nodes.push_back(p);
        return p;
    }
    // An edge from a to b through the points, known to the maps under id.
    s57::CVector_Edge* Edge(std::uint32_t id, s57::CVector_Point* a, s57::CVector_Point* b,
                            std::vector<geo::SCylPoint> points = {})
    {
        auto* e = new s57::CVector_Edge;
        e->AddRef();
        e->SetStartNode(a);
        e->SetEndNode(b);
        e->GetPositions() = std::move(points);
        m_edges.push_back(e);
        byId[id] = e;
        ids[e] = id;
        return e;
    }

    s57::EdgesByRecordId byId;
    s57::RecordIdsByEdge ids;

private:
    std::vector<s57::CVector_Point*> m_nodes;
    std::vector<s57::CVector_Edge*> m_edges;
};

// The edges of a rectangular ring n..s, w..e (1e-7 degree) with a midpoint on each side, clockwise from
// the south-west corner; ids first .. first + 3.
inline std::vector<s57::CVector_Edge*> Rectangle(CTopology& t, std::uint32_t first, std::int32_t s, std::int32_t w,
                                                 std::int32_t n, std::int32_t e)
{
    s57::CVector_Point* sw = t.Node(s, w);
    s57::CVector_Point* nw = t.Node(n, w);
    s57::CVector_Point* ne = t.Node(n, e);
    s57::CVector_Point* se = t.Node(s, e);
    const std::int32_t mlat = s + (n - s) / 2, mlon = w + (e - w) / 2;
    return {t.Edge(first, sw, nw, {{mlat, w}}), t.Edge(first + 1, nw, ne, {{n, mlon}}),
            t.Edge(first + 2, ne, se, {{mlat, e}}), t.Edge(first + 3, se, sw, {{s, mlon}})};
}
} // namespace s57test
