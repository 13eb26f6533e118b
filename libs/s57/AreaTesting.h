#pragma once
// Small topologies for the area and feature tests: nodes and edges made directly, a context over them,
// and helpers to keep or drop the references the tests take.

#include "testing/Sanitizers.h"
#if ZV_ADDRESS_SANITIZER
#include <sanitizer/lsan_interface.h>
#endif
#include "pmx/Logger.h"
#include "s57/Feature.h"
#include "s57/RecordTesting.h"
#include "s57/VectorEdge.h"
#include "s57/VectorPoint.h"

#include <memory>
#include <vector>

namespace s57test
{
// Objects loaded from an archive of objects the fixture also holds keep the fixture's share in their
// stored counts (the archive restores counts as they stand), so they never reach zero: while this lives,
// what is allocated is not reported as leaked. Only for tests of that property.
struct SStoredCountsOutliveTheTest
{
#if ZV_ADDRESS_SANITIZER
    __lsan::ScopedDisabler disabler;
#endif
};

// Owns its nodes and edges through one reference each, so no test drops them by accident.
class CTopology
{
public:
    CTopology() = default;
    CTopology(const CTopology&) = delete;
    CTopology& operator=(const CTopology&) = delete;
    ~CTopology() { LetGo(); }

    // Gives back the fixture's references (see SpatialFeatures::LetGo); the maps keep their pointers.
    void LetGo()
    {
        for (s57::CVector_Edge* e : m_edges)
            vc::ReleaseReference<vc::CEdge>(e);
        for (s57::CVector_Point* p : m_nodes)
            vc::ReleaseReference<vc::CNode>(p);
        m_edges.clear();
        m_nodes.clear();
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
    // The east side may lie across 180 degrees from the west side: the midpoint the short way round.
    std::int64_t width = std::int64_t{e} - w;
    if (width < 0)
        width += 3600000000;
    std::int64_t middle = std::int64_t{w} + width / 2;
    if (middle > 1800000000)
        middle -= 3600000000;
    const std::int32_t mlat = static_cast<std::int32_t>(s + (std::int64_t{n} - s) / 2);
    const auto mlon = static_cast<std::int32_t>(middle);
    return {t.Edge(first, sw, nw, {{mlat, w}}), t.Edge(first + 1, nw, ne, {{n, mlon}}),
            t.Edge(first + 2, ne, se, {{mlat, e}}), t.Edge(first + 3, se, sw, {{s, mlon}})};
}
} // namespace s57test
