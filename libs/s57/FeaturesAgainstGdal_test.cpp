// Features built from the committed cells of an independent writer and reader (see testing/iso8211/cells)
// have the classes, long names, attributes, slaves and spatial pointer flags that reader reports.
#include "pmx/Logger.h"
#include "pvc/Distance.h"
#include "s57/Catalogue.h"
#include "s57/CellTesting.h"
#include "s57/CheckSettings.h"
#include "s57/DataSetGeographicReferenceRecord.h"
#include "s57/Feature.h"
#include "s57/FeatureRecord.h"
#include "s57/VectorEdge.h"
#include "s57/VectorPoint.h"
#include "s57/VectorRecord.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <map>
#include <set>

using namespace Qt::StringLiterals;

namespace
{
constexpr iso8211::AccessStatus kOk = iso8211::eDataValid;

// Sixteen upper-case hex digits, the form the expected LNAM strings are compared in: AGEN 550,
// FIDN 1, FIDS 2 gives 0226000000010002.
QString LongName(const s57::LongForeignPointer& name)
{
    return u"%1%2%3"_s.arg(uint(name.AGEN), 4, 16, QChar(u'0')).arg(uint(name.FIDN), 8, 16, QChar(u'0')).arg(uint(name.FIDS), 4, 16, QChar(u'0')).toUpper();
}

// The reader's 255 and our 0 are treated as the same flag value, so 255 is mapped before the flags
// are packed; other values pass through narrowed to a byte.
std::uint8_t Flag(const QJsonValue& value)
{
    const int v = value.toInt();
    return v == 255 ? 0 : static_cast<std::uint8_t>(v);
}

class FeaturesAgainstGdal : public ::testing::TestWithParam<const char*>
{
protected:
    // Runs even when an ASSERT leaves the test body early, which is why the references are kept in
    // members and not in locals. Features go first, newest to oldest, then the edges, and last the
    // points that the edges were built from.
    void TearDown() override
    {
        for (auto it = m_held.rbegin(); it != m_held.rend(); ++it)
            vc::ReleaseReference<s57::CFeature>(*it);
        for (auto& [id, edge] : m_edges)
            vc::ReleaseReference<vc::CEdge>(edge);
        for (auto& [id, point] : m_points)
            vc::ReleaseReference<vc::CNode>(point);
    }

    // Holds the test's reference to isolated and connected nodes alike; lookups go through the
    // maps local to the test, which own nothing.
    std::map<std::uint32_t, s57::CVector_Point*> m_points;
    s57::EdgesByRecordId m_edges;
    std::vector<s57::CFeature*> m_held;
};

TEST_P(FeaturesAgainstGdal, RecordsGiveTheIndependentReadersFeatures)
{
    const QString stem = QString::fromLatin1(GetParam());
    const QJsonArray expected = QJsonDocument::fromJson(zvtest::ReadSourceFile(u"testing/iso8211/cells/records.json"_s))
                                    .object()[stem]
                                    .toObject()[u"features"_s]
                                    .toArray();
    // A missing file, stem or key ends up as an empty array here, and without this check the
    // comparison loop would pass having compared nothing.
    ASSERT_FALSE(expected.isEmpty());
    const s57test::SCell cell(stem == u"writer-cell"_s ? u"libs/s57/fuzz/DataRecord/cell.000"_s
                                                       : u"testing/iso8211/cells/"_s + stem + u".000"_s);
    const auto dspm = cell.Find<s57::CDataSetGeographicReferenceRecord>("DSPM");
    ASSERT_EQ(dspm.size(), 1u);
    std::uint32_t comf = 0;
    ASSERT_EQ(dspm[0].GetCoordinateMultiplicationFactor(comf), kOk);

    // Both maps are keyed by RCID alone, so the two kinds of node must stay apart: the same RCID
    // may occur under RCNM 110 and 120. The nodes map repeats the connected ones in the type the
    // edge constructor takes.
    s57::SFeatureContext::PointMap isolated, connected;
    s57::CVector_Edge::NodeMap nodes;
    std::vector<s57::CVectorRecord> edgeRecords;
    for (const s57::CVectorRecord& record : cell.Find<s57::CVectorRecord>("VRID"))
    {
        s57::RecordName name;
        ASSERT_EQ(record.GetRecordName(name), kOk);
        // Edges are only set aside here, because their constructor is given the node map, which
        // must be complete whatever order the records come in. Records with any other RCNM are
        // ignored.
        if (name.RCNM == 130)
            edgeRecords.push_back(record);
        else if (name.RCNM == 110 || name.RCNM == 120)
        {
            auto* point = new s57::CVector_Point(record, comf);
            point->AddRef();
            m_points[name.RCNM * 100000000u + name.RCID] = point;
            (name.RCNM == 110 ? isolated : connected)[name.RCID] = point;
            if (name.RCNM == 120)
                nodes[name.RCID] = point;
        }
    }
    pmx::CLogger log;
    s57::SCellStats stats;
    const s57::SCheckSettings settings;
    s57::RecordIdsByEdge edgeIds;
    for (const s57::CVectorRecord& record : edgeRecords)
    {
        s57::RecordName name;
        ASSERT_EQ(record.GetRecordName(name), kOk);
        auto* edge = new s57::CVector_Edge(record, s57::eLineStraight, comf, pvc::CDistance(0, pvc::CDistance::Metres),
                                           nodes, log, stats, settings, stem);
        edge->AddRef();
        m_edges[name.RCID] = edge;
        // The reverse of m_edges, from the object back to its RCID; the feature context takes both
        // directions.
        edgeIds[edge] = name.RCID;
    }

    s57::SFeatureContext::FeatureMap features;
    s57::SFeatureContext::AreasMap areas;
    std::map<int, s57::CFeature*> byRecordId;
    for (const s57::CFeatureRecord& record : cell.Find<s57::CFeatureRecord>("FRID"))
    {
        // A fresh context for each record, but its pointers lead to the same maps, so what one
        // feature adds is there for the next.
        s57::SFeatureContext context;
        context.record = &record;
        context.features = &features;
        context.isolatedNodes = &isolated;
        context.connectedNodes = &connected;
        context.edges = &m_edges;
        context.edgeIds = &edgeIds;
        context.areas = &areas;
        context.log = &log;
        context.lonSpacing = context.latSpacing = 1 << 30;
        s57::CFeature* feature = nullptr;
        switch (record.GetPrimitive())
        {
        case 1:
            feature = new s57::CFeature_Point(context);
            break;
        case 2:
            feature = new s57::CFeature_Line(context);
            break;
        case 3:
            feature = new s57::CFeature_Area(context);
            break;
        case 4:
            feature = new s57::CFeature_Sounding(context);
            break;
        // Any primitive outside 1 to 4 becomes a feature without geometry.
        default:
            feature = new s57::CFeature_NoGeo(context);
        }
        feature->AddRef();
        m_held.push_back(feature);
        // Entered only after construction, so a feature under construction can find just those
        // from earlier records. The slave check below depends on this order.
        features.emplace(feature->GetLongName(), feature);
        s57::RecordName name;
        ASSERT_EQ(record.GetRecordName(name), kOk);
        byRecordId[static_cast<int>(name.RCID)] = feature;
    }
    // Records sharing an RCID would collapse into one entry and show up as a wrong size. Together
    // with the lookup of each expected RCID below, this also rules out surplus features.
    ASSERT_EQ(byRecordId.size(), static_cast<std::size_t>(expected.size()));

    // Long names of the expected features already visited. It mirrors the features map as it grew
    // above, provided the expected list is in record order.
    std::set<QString> made;
    for (const QJsonValue& item : expected)
    {
        const QJsonObject f = item.toObject();
        SCOPED_TRACE(testing::Message() << stem.toStdString() << " feature " << f[u"RCID"_s].toInt());
        ASSERT_TRUE(byRecordId.contains(f[u"RCID"_s].toInt()));
        const s57::CFeature& ours = *byRecordId[f[u"RCID"_s].toInt()];
        EXPECT_EQ(ours.GetObjectClass(), f[u"OBJL"_s].toInt());
        EXPECT_EQ(LongName(ours.GetLongName()), f[u"LNAM"_s].toString());
        // GRUP 1 counts only for areas: a line or point with GRUP 1 is expected to answer false.
        EXPECT_EQ(ours.IsGroup1(), ours.GetPrimitive() == 3 && f[u"GRUP"_s].toInt() == 1);

        // GDAL reports only the attributes its own tables give the class, so each of its pairs must be
        // ours, numbers with the same value.
        std::map<QString, QString> ourPairs;
        for (const auto& [code, value] : ours.GetAttributes().GetPairs())
            ourPairs.emplace(s57::GetAttributeAcronym(code), value);
        const QJsonObject theirs = f[u"attributes"_s].toObject();
        for (auto it = theirs.begin(); it != theirs.end(); ++it)
        {
            ASSERT_TRUE(ourPairs.contains(it.key())) << it.key().toStdString();
            if (it.value().isDouble())
            {
                // Compared as numbers, so that a text such as 5.50 matches 5.5.
                EXPECT_EQ(ourPairs[it.key()].toDouble(), it.value().toDouble()) << it.key().toStdString();
            }
            else if (!it.key().startsWith(u'N')) // national texts: GDAL does not decode them as UCS-2
            {
                EXPECT_EQ(ourPairs[it.key()], it.value().toString()) << it.key().toStdString();
            }
        }

        // Slaves: the referenced features made before this one, in pointer order.
        QStringList slaves, refs;
        for (s57::CFeature::CSlaveIterator it(ours); it.Next();)
            slaves << LongName(it.GetSlave()->GetLongName());
        // With references A and B where B comes later in the cell, only A is expected. The order
        // is kept, since the lists are compared element by element.
        for (const QJsonValue& ref : f[u"LNAM_REFS"_s].toArray())
            if (made.contains(ref.toString()))
                refs << ref.toString();
        EXPECT_EQ(slaves, refs);
        // Judged on the full reference list, not the filtered one: a feature whose references all
        // come later has a slave array although the iterator yields nothing.
        EXPECT_EQ(ours.HasSlaveArray(), !f[u"LNAM_REFS"_s].toArray().isEmpty());
        made.insert(f[u"LNAM"_s].toString());

        // Only features that hold edges have flags to compare; the others are finished here.
        const auto* edges = dynamic_cast<const s57::CFeatureEdges*>(&ours);
        if (!edges)
            continue;
        std::vector<std::uint8_t> flags;
        const QJsonArray rcnm = f[u"NAME_RCNM"_s].toArray(), rcid = f[u"NAME_RCID"_s].toArray();
        for (qsizetype i = 0; i < rcnm.size(); ++i)
        {
            // NAME_RCID, ORNT, MASK and USAG are parallel lists, with one entry for each spatial
            // pointer.
            const std::uint8_t flag = s57::MakeEdgeFlags(Flag(f[u"ORNT"_s].toArray()[i]), Flag(f[u"MASK"_s].toArray()[i]),
                                                         Flag(f[u"USAG"_s].toArray()[i]));
            // An area leaves out edges of usage 3 unless its class keeps truncated edges; lines
            // keep them whatever the class.
            const bool dropped = ours.GetPrimitive() == 3 && s57::EdgeUsage(flag) == 3 &&
                                 !s57::KeepsTruncatedEdges(ours.GetObjectClass());
            // A pointer whose RCID is not among the cell's edges adds no flag, so the expected
            // list can be shorter than the pointer list.
            if (m_edges.contains(static_cast<std::uint32_t>(rcid[i].toInt())) && !dropped)
                flags.push_back(flag);
        }
        EXPECT_EQ(edges->GetEdgeFlags(), flags);
    }
}

// Test names may hold only letters, digits and underscores, so gdal-cell becomes gdal_cell. Only
// the first hyphen is replaced and its position is not checked, so a new stem needs exactly one.
INSTANTIATE_TEST_SUITE_P(Cells, FeaturesAgainstGdal, ::testing::Values("gdal-cell", "writer-cell", "maker-cell"),
                         [](const auto& info)
                         {
                             std::string name(info.param);
                             name[name.find('-')] = '_';
                             return name;
                         });
} // namespace
