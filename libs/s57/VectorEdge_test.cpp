/*
 * Builds edges from hand-made vector records and checks their nodes, points, counters and log
 * lines. The fixture supplies three nodes and a helper that runs the constructor with no deferred
 * list, so reading, re-spacing and simplifying are finished when it returns. Counters and log
 * lines gather in the fixture across edges, so a test that builds several resets them before
 * checking the next one. The arc and densifying templates are also called directly, with
 * degenerate input that must still give a bounded number of points. The last test takes an edge
 * through an archive and a text dump, where reference counts decide who deletes what.
 */
#include "s57/VectorEdge.h"

#include "archive/Archive.h"
#include "geo/CylindricalLine.h"
#include "geo/GreatCircleLine.h"
#include "geo/RhumbLine.h"
#include "mfcx/ArchiveSchema.h"
#include "s57/RecordTesting.h"
#include "s57/VectorPoint.h"
#include "s57/VectorRecord.h"

#include <cmath>
#include <limits>
#include <memory>

using namespace Qt::StringLiterals;
using geo::SCylPoint;
using s57::CVector_Edge;
using s57::CVectorRecord;
namespace w = zvtest::s57w;

namespace
{
// Edges are locals of the test bodies, so they give back their node references before the fixture
// destroys the nodes.
class EdgeVectors : public s57test::RecordKinds
{
protected:
    void SetUp() override
    {
        RecordKinds::SetUp();
        m_log.AddDestination(pmx::CLogger::eLevelTechnical, &m_lines);
        for (std::uint32_t id = 1; id <= 3; ++id)
            m_points.push_back(std::make_unique<s57::CVector_Point>(SCylPoint{}));
        // Positions are in units of 1e-7 degree: node 1 is at 50 N 1 E, node 2 at 50 N 2 E. Node
        // 3, at 85.5 N 180 W, is the corner where the whole-longitude rectangle starts and ends.
        m_points[0]->SetPosition({500000000, 10000000});
        m_points[1]->SetPosition({500000000, 20000000});
        m_points[2]->SetPosition({855000000, -1800000000});
        // Record identifiers count from 1 and the vector from 0, so identifier 2 is m_points[1].
        for (std::uint32_t id = 1; id <= 3; ++id)
            m_nodes[id] = m_points[id - 1].get();
        // The fixture keeps one reference so that no edge deletes a node.
        for (auto& p : m_points)
            p->AddRef();
    }

    // The coordinate factor 10000000 equals the units per degree of SCylPoint, so a record's
    // integers come out unchanged as positions and the tests can compare them directly. The
    // tolerance is in metres.
    std::unique_ptr<CVector_Edge> Edge(const std::string& bytes, int lineType = 0, double tolerance = 0)
    {
        m_bytes = bytes;
        const CVectorRecord record(zvtest::AsBytes(m_bytes), &m_ddr);
        return std::make_unique<CVector_Edge>(record, lineType, 10000000u, pvc::CDistance(tolerance, pvc::CDistance::Metres),
                                              m_nodes, m_log, m_stats, m_settings, u"Cell"_s);
    }
    // One pointer field with two groups, the start node's first. An identifier absent from m_nodes
    // gives an edge with a null node.
    static zvtest::FieldBuilder Nodes(std::uint32_t begin, std::uint32_t end)
    {
        return w::Vrpt({{120, begin, 1, 255, 1, 255}, {120, end, 2, 255, 2, 255}});
    }

    std::vector<std::unique_ptr<s57::CVector_Point>> m_points;
    // Raw pointers to the nodes that m_points owns.
    CVector_Edge::NodeMap m_nodes;
    pmx::CLogger m_log;
    s57test::CLines m_lines;
    s57::SCellStats m_stats;
    s57::SCheckSettings m_settings;
    std::string m_bytes;
};

TEST_F(EdgeVectors, NodesFromEitherPointerLayout)
{
    const auto one = Edge(w::Record(1).Field("VRID", w::Vrid(130, 9)).Field("VRPT", Nodes(1, 2)).Build());
    const auto two = Edge(w::Record(1)
                              .Field("VRID", w::Vrid(130, 9))
                              .Field("VRPT", w::Vrpt({{120, 1, 1, 255, 1, 255}}))
                              .Field("VRPT", w::Vrpt({{120, 2, 2, 255, 2, 255}}))
                              .Build());
    for (const auto* e : {one.get(), two.get()})
    {
        EXPECT_EQ(e->GetStartNode(), m_points[0].get());
        EXPECT_EQ(e->GetEndNode(), m_points[1].get());
    }
    // One reference from the fixture and one from each of the two edges still alive.
    EXPECT_EQ(m_points[0]->GetReferenceCount(), 3);
    // One field of one pointer names no end node, and nothing past its group is read as one.
    const auto single = Edge(w::Record(1).Field("VRID", w::Vrid(130, 9)).Field("VRPT", w::Vrpt({{120, 2, 1, 255, 1, 255}})).Build());
    EXPECT_EQ(single->GetStartNode(), m_points[1].get());
    EXPECT_EQ(single->GetEndNode(), nullptr);
    // An unknown end node keeps every point, even for a great-circle edge, and adds points + 2.
    m_stats = {};
    // Line type 501 needs both nodes to draw its line, so with identifier 77 unknown nothing is
    // added or thinned despite the tolerance of 10 m.
    const auto missing = Edge(w::Record(1)
                                  .Field("VRID", w::Vrid(130, 9))
                                  .Field("VRPT", Nodes(1, 77))
                                  .Field("SG2D", w::Sg2d({{1, 1}, {1, 1}, {2, 2}}))
                                  .Build(),
                              501, 10);
    EXPECT_EQ(missing->GetEndNode(), nullptr);
    EXPECT_EQ(missing->GetPositions().size(), 2u); // the repeat is still removed
    EXPECT_EQ(m_stats.OriginalVertices, 4);
    EXPECT_EQ(m_stats.FinalVertices, 4);
    EXPECT_TRUE(missing->GetBoundingCylRect().IsEmpty());
}

TEST_F(EdgeVectors, DuplicatesAreRemovedAndCounted)
{
    // With this setting each removed duplicate is logged as well as counted.
    m_settings.statistics = 1;
    const SCylPoint n{500000000, 10000000}, m{500000000, 20000000}, x{1, 1}, y{2, 2};
    const auto e = Edge(w::Record(1)
                            .Field("VRID", w::Vrid(130, 9))
                            .Field("VRPT", Nodes(1, 2))
                            .Field("SG2D", w::Sg2d({{n.lat, n.lon}, {n.lat, n.lon}, {1, 1}, {1, 1}, {2, 2}, {m.lat, m.lon}}))
                            .Build());
    EXPECT_EQ(e->GetPositions(), (std::vector<SCylPoint>{x, y}));
    // Both copies of n repeat the start node, the second {1, 1} repeats the first, and m repeats
    // the end node: four removed, x and y left.
    EXPECT_EQ(m_stats.DuplicateVerticesRemoved, 4);
    ASSERT_EQ(m_lines.lines.size(), 4);
    EXPECT_EQ(m_lines.lines[0], u"Cell VE 0000000009 Duplicate position "_s + n.ToString() + u" removed"_s);
    // Counted after the duplicates are gone: two points plus the two nodes, not the six positions
    // in the record.
    EXPECT_EQ(m_stats.OriginalVertices, 4);
    EXPECT_EQ(m_stats.FinalVertices, 4);
    EXPECT_EQ(m_stats.Edges, 1);
    EXPECT_EQ(m_stats.nArcs, 0);
}

TEST_F(EdgeVectors, WholeLongitudeRectangleBecomesARing)
{
    // Both pointers name node 3, so the line closes on itself and the given points are its other
    // corners.
    const auto build = [&](std::vector<std::pair<std::int32_t, std::int32_t>> points)
    { return Edge(w::Record(1).Field("VRID", w::Vrid(130, 9)).Field("VRPT", Nodes(3, 3)).Field("SG2D", w::Sg2d(points)).Build()); };
    const auto e = build({{855000000, 1800000000}, {-100000000, 1800000000}, {-100000000, -1800000000}});
    // The seven points and the node make the ring of eight. Along 85.5 N it goes from 180 W by 60
    // W and 60 E to 179.9999 E, then back along 10 S, so no step spans more than 120 degrees where
    // the record's sides spanned 360.
    EXPECT_EQ(e->GetPositions(),
              (std::vector<SCylPoint>{{855000000, -600000000},
                                      {855000000, 600000000},
                                      {855000000, 1799999000},
                                      {-100000000, 1799999000},
                                      {-100000000, 600000000},
                                      {-100000000, -600000000},
                                      {-100000000, -1800000000}}));
    // A fourth point on the closing side means the shape is no longer the bare rectangle, and the
    // points stay as given.
    EXPECT_EQ(build({{855000000, 1800000000}, {-100000000, 1800000000}, {-100000000, -1800000000}, {0, -1800000000}})
                  ->GetPositions()
                  .size(),
              4u);
    // Corners at 179.9 E do not reach round the whole range, so nothing is rebuilt.
    EXPECT_EQ(build({{855000000, 1799000000}, {-100000000, 1799000000}, {-100000000, -1800000000}})->GetPositions().size(), 3u);
}

TEST_F(EdgeVectors, ArcsAreSweptBetweenTheirEnds)
{
    // Three arcs round (50 N, 15 E) of one degree of latitude radius, each a quarter turn.
    const std::int32_t c = 500000000, l = 150000000, r = 10000000;
    // Each AR2D triple is start, centre and end: north to east, east to south, then south to west,
    // all clockwise.
    const auto e = Edge(w::Record(1)
                            .Field("VRID", w::Vrid(130, 9))
                            .Field("VRPT", Nodes(1, 2))
                            .Field("ARCC", w::Arcc())
                            .Field("AR2D", w::Ar2d({{c + r, l, c, l, c, l + r}, {c, l + r, c, l, c - r, l}, {c - r, l, c, l, c, l - r}}))
                            .Build());
    // Each quarter turn gives 31 sweep points (2.86 to 88.66 degrees); arcs 1 and 2 add their starts.
    EXPECT_EQ(e->GetPositions().size(), 3u * 31 + 2);
    // Indexes 0 to 30 hold the first arc's sweep, so the second arc's start comes next. The very
    // first start and the very last end are not among the points.
    EXPECT_EQ(e->GetPositions()[31], (SCylPoint{c, l + r}));
    // An edge of three arcs adds one here, and nothing to the edge and vertex counts.
    EXPECT_EQ(m_stats.nArcs, 1);
    EXPECT_EQ(m_stats.Edges, 0);
    EXPECT_EQ(m_stats.OriginalVertices, 0);

    // Swept through north when the end bearing is below the start's; degenerate arcs stay bounded.
    std::vector<SCylPoint> points;
    // From west (bearing 270) to north (bearing 0) the sweep has to pass 360 to remain a clockwise
    // quarter turn. Its 31st point lies 88.66 degrees on, almost due north of the centre, hence
    // the high latitude.
    s57::AddArcPoints<geo::CGeoLine_Cylindrical>(points, {{c, l - r}, {c, l}, {c + r, l}});
    EXPECT_EQ(points.size(), 31u);
    EXPECT_GT(points.back().lat, c + r / 2);
    // Zero radius, unset positions and coordinates at the integer limits, where bearings and
    // distances mean little.
    for (const s57::SArc& bad : {s57::SArc{{c, l}, {c, l}, {c, l}}, s57::SArc{{}, {}, {}},
                                 s57::SArc{{INT32_MAX, INT32_MIN}, {c, l}, {INT32_MIN, INT32_MAX}}})
    {
        points.clear();
        s57::AddArcPoints<geo::CGeoLine_GreatCircle>(points, bad);
        s57::AddArcPoints<geo::CGeoLine_Rhumb>(points, bad);
        // Both calls append to the same vector, so the bound is twice the 126 points one arc may
        // give.
        EXPECT_LE(points.size(), 2u * 126);
    }
}

TEST_F(EdgeVectors, LineTypesAndSimplification)
{
    // The latitudes swing by 10 units, about 0.1 m, round the parallel of both nodes: far inside a
    // tolerance of 10 m.
    const std::string straight = w::Record(1)
                                     .Field("VRID", w::Vrid(130, 9))
                                     .Field("VRPT", Nodes(1, 2))
                                     .Field("SG2D", w::Sg2d({{500000010, 12000000}, {499999990, 14000000}, {500000010, 16000000}}))
                                     .Build();
    // An unknown line type is reported and the edge handled as a straight one; at tolerance 0 all
    // three points stay.
    const auto kept = Edge(straight, 503, 0);
    ASSERT_EQ(m_lines.lines.size(), 1);
    EXPECT_EQ(m_lines.lines[0], u"Cell VE 0000000009 Unexpected line type (linech) 503 for edge"_s);
    EXPECT_EQ(kept->GetPositions().size(), 3u);
    EXPECT_EQ(m_stats.OriginalVertices, m_stats.FinalVertices);

    // Turns on the log line that tells the point counts before and after thinning.
    m_settings.simplification = 1;
    m_lines.lines.clear();
    const auto simplified = Edge(straight, 0, 10);
    // The first split vertex always stays.
    EXPECT_EQ(simplified->GetPositions().size(), 1u);
    ASSERT_EQ(m_lines.lines.size(), 1);
    EXPECT_EQ(m_lines.lines[0], u"Cell VE 0000000009 Edge simplified from 3 to 1 internal points"_s);

    // A great-circle edge of one degree of longitude at 50 N (72 km) gets points every 9.5 km, on the line.
    const geo::CGeoLine_GreatCircle line(geo::ToGeoPoint(m_points[0]->GetPosition()), geo::ToGeoPoint(m_points[1]->GetPosition()));
    std::vector<SCylPoint> points;
    s57::DensifyEdge<geo::CGeoLine_GreatCircle>(m_points[0]->GetPosition(), points, m_points[1]->GetPosition(),
                                                pvc::CDistance(10, pvc::CDistance::Metres));
    // 72 km divided by 9.5 km is about 7.6, which leaves room for seven points between the ends.
    // The ends themselves are not in the vector.
    EXPECT_EQ(points.size(), 7u);
    ASSERT_LT(points.size(), 1001u);
    for (const SCylPoint& p : points)
    {
        const pvc::CGeoPoint g = geo::ToGeoPoint(p);
        // The probe line starts with the same bearing and runs as far as the point is from the
        // start, so its end meets the point unless that lies off the line. This tests sideways
        // error and not the spacing.
        const double along = pvc::Metres(line.CalculateDistance(line.GetStart(), g));
        const geo::CGeoLine_GreatCircle probe(line.GetStart(), line.GetBearing(), pvc::CDistance(along, pvc::CDistance::Metres));
        EXPECT_LT(pvc::Metres(line.CalculateDistance(probe.GetEnd(), g)), 1.0);
    }
    // Through the edge, the simplifier then thins them in its own plane.
    m_stats = {};
    // The record has no coordinates, so its inner points come from densifying alone. The original
    // count is taken after that step (7 + 2) and the final one after thinning.
    const auto gc = Edge(w::Record(1).Field("VRID", w::Vrid(130, 9)).Field("VRPT", Nodes(1, 2)).Build(), 501, 10);
    EXPECT_EQ(m_stats.OriginalVertices, static_cast<std::int32_t>(points.size()) + 2);
    EXPECT_EQ(m_stats.FinalVertices, static_cast<std::int32_t>(gc->GetPositions().size()) + 2);
}

TEST_F(EdgeVectors, DensifyIsBoundedForBadInput)
{
    const SCylPoint a{500000000, 10000000}, b{500000000, 20000000};
    // Tolerances that give no usable spacing: the calls must still return, with a limited number
    // of points per segment.
    for (const double t : {0.0, std::numeric_limits<double>::quiet_NaN(), -1.0, 1e-9})
    {
        std::vector<SCylPoint> points;
        s57::DensifyEdge<geo::CGeoLine_GreatCircle>(a, points, b, pvc::CDistance(t, pvc::CDistance::Metres));
        EXPECT_LE(points.size(), 1001u) << t;
        std::vector<SCylPoint> same{a, a};
        s57::DensifyEdge<geo::CGeoLine_Rhumb>(a, same, a, pvc::CDistance(t, pvc::CDistance::Metres));
        // Two inner points make three segments, all of zero length here.
        EXPECT_LE(same.size(), 3u * 1001) << t;
        std::vector<SCylPoint> unset{SCylPoint{}};
        s57::DensifyEdge<geo::CGeoLine_Rhumb>(SCylPoint{}, unset, b, pvc::CDistance(t, pvc::CDistance::Metres));
        // Two segments of up to 1001 points each, plus the unset point itself.
        EXPECT_LE(unset.size(), 2003u) << t;
    }
}

TEST_F(EdgeVectors, ArchiveAndDump)
{
    std::vector<std::pair<std::int32_t, std::int32_t>> many;
    // Twelve points are enough for the dump to shorten its list, which the " ..." line below
    // relies on.
    for (int i = 1; i <= 12; ++i)
        many.push_back({500000000 + i, 10000000 + i * 1000});
    auto e = Edge(w::Record(1)
                      .Field("VRID", w::Vrid(130, 9))
                      .Field("ATTV", w::Attributes({{116, "Edge"}}))
                      .Field("VRPT", Nodes(1, 2))
                      .Field("SG2D", w::Sg2d(many))
                      .Build());
    // The constructor leaves the first reference to the caller; the count of 1 is stored and comes
    // back with the loaded edge.
    e->AddRef();
    QByteArray bytes;
    {
        arch::CArchive ar(bytes, arch::CArchive::store);
        ar.WriteObject(e.get());
        ar.Close();
    }
    CVector_Edge* loaded = nullptr;
    {
        QByteArray copy = bytes;
        arch::CArchive ar(copy, arch::CArchive::load);
        ar >> loaded;
    }
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetReferenceCount(), 1);
    EXPECT_EQ(loaded->GetPositions(), e->GetPositions());
    EXPECT_EQ(loaded->GetBoundingCylRect(), e->GetBoundingCylRect());
    EXPECT_EQ(loaded->GetAttributes(), e->GetAttributes());
    ASSERT_NE(loaded->GetStartNode(), nullptr);
    EXPECT_EQ(loaded->GetStartNode()->GetPosition(), m_points[0]->GetPosition());
    EXPECT_EQ(loaded->GetEndNode()->GetPosition(), m_points[1]->GetPosition());
    EXPECT_EQ(loaded->GetStartNode()->GetReferenceCount(), 2); // as stored: fixture and edge
    // The node pointers are fetched first because the edge is gone after its Release. Each loaded
    // node then falls from 2 references to 1 with the edge and to 0 with the call below; these are
    // copies, not the fixture's nodes.
    vc::CNode* start = loaded->GetStartNode();
    vc::CNode* end = loaded->GetEndNode();
    loaded->Release(); // the edge, then its nodes' references
    start->Release();  // the stored reference the fixture held
    end->Release();
    // A schema byte of 2 is refused.
    {
        CVector_Edge fresh;
        QByteArray data;
        arch::CArchive ar(data, arch::CArchive::store);
        // Serialize is called directly, without the object header WriteObject would put first, so
        // byte 0 of the data is the schema byte.
        fresh.Serialize(ar);
        ar.Close();
        data[0] = 2;
        arch::CArchive in(data, arch::CArchive::load);
        EXPECT_THROW(fresh.Serialize(in), mfcx::CArchiveSchemaException);
    }

    // The dump and the expected position strings are both formatted under this one locale.
    const pmx::CScopedLocaleProvider english(pmx::CFixedLocaleProvider::EnglishUS());
    QString text;
    QTextStream out(&text);
    e->DumpText(out, 0, 0x8C);
    out.flush();
    const QStringList lines = text.split(u'\n');
    EXPECT_TRUE(lines.contains(u"From "_s + m_points[0]->GetPosition().ToString() + u" to "_s + m_points[1]->GetPosition().ToString()));
    EXPECT_TRUE(lines.contains(u"ReferenceCount 1"_s));
    EXPECT_TRUE(lines.contains(u" ..."_s));
    EXPECT_EQ(lines.filter(u"BoundingCylRect"_s).size(), 1);
    e->Release();
    e.release(); // deleted by the release above
}
} // namespace
