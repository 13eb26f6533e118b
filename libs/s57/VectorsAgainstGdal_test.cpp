// Point, sounding and edge vectors built from the cells of an independent writer and reader (see
// testing/iso8211/cells) have the positions that reader reports, to its 1e-7 degree grid.
#include "iso8211/DataDescriptiveRecord.h"
#include "pmx/Logger.h"
#include "pvc/Distance.h"
#include "s57/CellTesting.h"
#include "s57/CheckSettings.h"
#include "s57/DataSetGeographicReferenceRecord.h"
#include "s57/VectorEdge.h"
#include "s57/VectorPoint.h"
#include "s57/VectorRecord.h"
#include "s57/VectorSounding.h"
#include "testing/TestData.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <map>
#include <memory>
#include <set>

using namespace Qt::StringLiterals;

namespace
{
constexpr iso8211::AccessStatus kOk = iso8211::eDataValid;
constexpr std::uint8_t kIsolatedNode = 110, kConnectedNode = 120, kEdge = 130;

// Rounds rather than truncates, because a decimal degree times 1e7 can land just under the whole
// number meant. Longitude 180 gives 1800000000, which still fits an int32.
std::int32_t Unit(const QJsonValue& degrees)
{
    return static_cast<std::int32_t>(std::llround(degrees.toDouble() * 1e7));
}

// GDAL's point as text in our units, "lat lon", so a mismatch shows both.
QString Expected(const QJsonValue& point)
{
    // The JSON points hold longitude first, so the indexes are swapped: [4.5, 52.1] becomes
    // "521000000 45000000".
    const QJsonArray xy = point.toArray();
    return u"%1 %2"_s.arg(Unit(xy[1])).arg(Unit(xy[0]));
}

// Must print in the same form as Expected, since the two texts are compared for exact equality.
QString Actual(const geo::SCylPoint& p)
{
    return u"%1 %2"_s.arg(p.lat).arg(p.lon);
}

using s57test::SCell;

class VectorsAgainstGdal : public ::testing::TestWithParam<const char*>
{
};

// Scans the records once for nodes and soundings, builds the edges from the records set aside,
// then compares with the JSON in both directions: each expected item must exist, and the totals
// must agree.
TEST_P(VectorsAgainstGdal, PositionsEqualTheIndependentReaders)
{
    const QString stem = QString::fromLatin1(GetParam());
    const QJsonObject expected =
        QJsonDocument::fromJson(zvtest::ReadSourceFile(u"testing/iso8211/cells/geometry.json"_s))
            .object()[stem]
            .toObject();
    // A parse failure and an unknown stem both give an empty object, so the test stops here
    // instead of comparing with nothing.
    ASSERT_FALSE(expected.isEmpty());
    const SCell cell(stem == u"writer-cell"_s ? u"libs/s57/fuzz/DataRecord/cell.000"_s
                                              : u"testing/iso8211/cells/"_s + stem + u".000"_s);
    // One record is required because its two factors are applied to all vectors of the cell.
    const auto dspm = cell.Find<s57::CDataSetGeographicReferenceRecord>("DSPM");
    ASSERT_EQ(dspm.size(), 1u);
    std::uint32_t comf = 0, somf = 0;
    ASSERT_EQ(dspm[0].GetCoordinateMultiplicationFactor(comf), kOk);
    ASSERT_EQ(dspm[0].GetU32(somf, "DSPM", 0, "SOMF", 0), kOk);
    ASSERT_EQ(somf, 10u); // the factor both readers take as given

    // Nodes before edges: the edges hold references on them, the fixture keeps one of its own.
    std::map<std::uint32_t, std::unique_ptr<s57::CVector_Point>> points;
    std::map<std::uint32_t, std::unique_ptr<s57::CVector_Sounding>> soundings;
    // Declared after points and so destroyed before it, which keeps the order right even when an
    // ASSERT returns early.
    std::map<std::uint32_t, std::unique_ptr<s57::CVector_Edge>> edges;
    s57::CVector_Edge::NodeMap nodes;
    // Edge records are set aside because an edge may come before the nodes it names.
    std::vector<s57::CVectorRecord> edgeRecords;
    std::set<std::uint32_t> arcEdges;
    for (const s57::CVectorRecord& record : cell.Find<s57::CVectorRecord>("VRID"))
    {
        s57::RecordName name;
        ASSERT_EQ(record.GetRecordName(name), kOk);
        if (name.RCNM == kEdge)
        {
            edgeRecords.push_back(record);
            // Next returning true means the record has at least one ARCC field; these edges are
            // left out of the position comparison.
            if (s57::CDataRecord::CFieldIterator(record, "ARCC").Next())
                arcEdges.insert(name.RCID);
        }
        else if (name.RCNM == kIsolatedNode && s57::CDataRecord::CFieldIterator(record, "SG3D").Next())
            soundings[name.RCID] = std::make_unique<s57::CVector_Sounding>(record, comf, somf);
        else if (name.RCNM == kIsolatedNode || name.RCNM == kConnectedNode)
        {
            auto& point = points[name.RCID] = std::make_unique<s57::CVector_Point>(record, comf);
            // Keeps the count from reaching zero when the edges let go, while the unique_ptr still
            // owns the node.
            point->AddRef();
            // Only connected nodes are offered to the edges as end nodes. The map holds bare
            // pointers; points remains the owner.
            if (name.RCNM == kConnectedNode)
                nodes[name.RCID] = point.get();
        }
    }
    pmx::CLogger log;
    // One set of counters for all edges of the cell, so the check at the end covers them together.
    s57::SCellStats stats;
    const s57::SCheckSettings settings;
    for (const s57::CVectorRecord& record : edgeRecords)
    {
        s57::RecordName name;
        ASSERT_EQ(record.GetRecordName(name), kOk);
        // The distance stays at 0 m here; the comparison below expects our vertices to match
        // GDAL's one for one.
        edges[name.RCID] = std::make_unique<s57::CVector_Edge>(record, s57::eLineStraight, comf,
                                                               pvc::CDistance(0, pvc::CDistance::Metres),
                                                               nodes, log, stats, settings, stem);
    }

    std::size_t expectedPoints = 0, expectedSoundings = 0;
    for (const char* layer : {"IsolatedNode", "ConnectedNode"})
        for (const QJsonValue& item : expected[QLatin1StringView(layer)].toArray())
        {
            const QJsonObject node = item.toObject();
            const auto id = static_cast<std::uint32_t>(node[u"RCID"_s].toInt());
            const QJsonArray positions = node[u"points"_s].toArray();
            SCOPED_TRACE(testing::Message() << layer << " " << id);
            // The kind is told by the length of the first position: three values, longitude,
            // latitude and depth, mean soundings, two mean a point. A node with no positions goes
            // on to the point branch and fails its size check.
            if (!positions.isEmpty() && positions[0].toArray().size() == 3)
            {
                ++expectedSoundings;
                // Must come before the subscript, which would insert a null entry for a missing id
                // and then dereference it.
                ASSERT_TRUE(soundings.contains(id));
                const auto& ours = soundings[id]->GetSoundings();
                // Fatal on a mismatch, since the loop indexes ours by the length of the JSON
                // array.
                ASSERT_EQ(ours.size(), static_cast<std::size_t>(positions.size()));
                for (qsizetype i = 0; i < positions.size(); ++i)
                {
                    EXPECT_EQ(Actual(ours[i].position), Expected(positions[i])) << i;
                    // Depths get a tolerance because the factor is applied in floating point: 3 *
                    // 0.1 is not exactly 0.3.
                    EXPECT_NEAR(ours[i].depth, positions[i].toArray()[2].toDouble(), 1e-9) << i;
                }
                continue;
            }
            ++expectedPoints;
            ASSERT_TRUE(points.contains(id));
            ASSERT_EQ(positions.size(), 1);
            EXPECT_EQ(Actual(points[id]->GetPosition()), Expected(positions[0]));
        }
    // The expected ids were all found above, so equal totals also rule out vectors that GDAL does
    // not report.
    EXPECT_EQ(points.size(), expectedPoints);
    EXPECT_EQ(soundings.size(), expectedSoundings);

    const QJsonArray expectedEdges = expected[u"Edge"_s].toArray();
    EXPECT_EQ(edges.size(), static_cast<std::size_t>(expectedEdges.size()));
    std::size_t straightEdges = 0;
    for (const QJsonValue& item : expectedEdges)
    {
        const QJsonObject edge = item.toObject();
        const auto id = static_cast<std::uint32_t>(edge[u"RCID"_s].toInt());
        SCOPED_TRACE(testing::Message() << "Edge " << id);
        ASSERT_TRUE(edges.contains(id));
        const s57::CVector_Edge& ours = *edges[id];
        const QJsonArray ends = edge[u"nodes"_s].toArray();
        ASSERT_EQ(ends.size(), 2);
        // The same object is required, not just an equal position. An id missing from nodes yields
        // null, which matches only an edge without a start node.
        EXPECT_EQ(ours.GetStartNode(), nodes[static_cast<std::uint32_t>(ends[0].toInt())]);
        EXPECT_EQ(ours.GetEndNode(), nodes[static_cast<std::uint32_t>(ends[1].toInt())]);
        // GDAL's edge layer keeps the coordinates of an edge with arcs and leaves the arcs out; ours
        // sweeps the arcs instead, so only straight edges can be compared.
        if (arcEdges.contains(id))
            continue;
        ++straightEdges;
        const QJsonArray positions = edge[u"points"_s].toArray();
        // Guards the subscripts below, and would also catch a vertex dropped or added by our edge.
        ASSERT_EQ(ours.GetPositions().size(), static_cast<std::size_t>(positions.size()));
        for (qsizetype i = 0; i < positions.size(); ++i)
            EXPECT_EQ(Actual(ours.GetPositions()[static_cast<std::size_t>(i)]), Expected(positions[i])) << i;
    }
    EXPECT_FALSE(edges.empty());
    if (stem != u"writer-cell"_s) // GDAL's writer writes no arcs
    {
        // Equal counts show that no edge took the skip above, so the positions of each one were
        // compared.
        EXPECT_EQ(straightEdges, edges.size());
    }
    EXPECT_EQ(stats.DuplicateVerticesRemoved, 0);
    edges.clear(); // before the nodes they reference
}

INSTANTIATE_TEST_SUITE_P(Cells, VectorsAgainstGdal,
                         ::testing::Values("gdal-cell", "writer-cell", "maker-cell", "edges-cell"),
                         [](const auto& info)
                         {
                             // Test names may hold only letters, digits and underscores, so
                             // "gdal-cell" becomes "Gdal". The part before the hyphen must differ
                             // between cells, or two tests would share a name.
                             std::string name = info.param;
                             // A name without a hyphen would make erase throw, because find then
                             // returns npos.
                             name.erase(name.find('-'));
                             // Works only for a lowercase ASCII first letter: 'g' - 'a' + 'A' is
                             // 'G'.
                             name[0] = static_cast<char>(name[0] - 'a' + 'A');
                             return name;
                         });
} // namespace
