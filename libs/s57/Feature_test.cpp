/*
 * Tests how S-57 features are built from records, linked, walked, archived and dumped. The fixture
 * encodes a record in memory and wraps it in a context pointing at its own topology and maps; a
 * feature constructor resolves the record's pointers through that context, so topology and slave
 * features must exist before the feature naming them. Features are reference counted, and the
 * fixture releases the references it took when a test ends. The archive tests store feature
 * graphs, load them back and compare sharing, counts and bytes. The last test feeds random pointer
 * fields to two readers and requires equal results.
 */
#include "s57/Feature.h"

#include "archive/Archive.h"
#include "s57/AreaTesting.h"
#include "s57/CellCatalyst.h"
#include "s57/FeatureRecord.h"
#include "s57/VectorPoint.h"
#include "s57/VectorSounding.h"

#include <QByteArray>

#include <functional>
#include <random>

using namespace Qt::StringLiterals;
using s57::CFeature;
using s57::CFeature_Area;
using s57::CFeature_Line;
using s57::CFeature_Point;
namespace w = zvtest::s57w;

// A named home for this file's codes and helpers, which other test files also define.
namespace feature_test
{
namespace
{
// S-57 object class codes. The tests write other classes as plain numbers, such as 71 and 75.
constexpr std::uint16_t DEPARE = 42, ADMARE = 1, M_COVR = 302;

// Corners go south, west, north, east, and a point is latitude first, so Rect(-10, 140, 10, 160)
// spans longitudes 140 to 160.
geo::SCylRect Rect(std::int32_t s, std::int32_t w, std::int32_t n, std::int32_t e)
{
    return geo::SCylRect(geo::SCylPoint{s, w}, geo::SCylPoint{n, e});
}

// Owns what a feature is built from: the record bytes, the parsed records, the topology and the
// look-up maps. Contexts point into these members, so a context is good only within its own test.
class Features : public s57test::RecordKinds
{
protected:
    // A feature record of the primitive and class with FOID 550/fidn/1 and the extra fields.
    const s57::CFeatureRecord& Record(std::uint8_t prim, std::uint16_t objl, std::uint32_t fidn,
                                      const std::function<void(zvtest::RecordBuilder&)>& more = {})
    {
        zvtest::RecordBuilder record = w::Record(1);
        w::SFrid frid;
        frid.prim = prim;
        frid.objl = objl;
        frid.grup = 1;
        record.Field("FRID", w::Frid(frid)).Field("FOID", w::Foid(550, fidn, 1));
        if (more)
            more(record);
        // Each string and record has its own heap object, so its address, and the reference
        // returned here, stay valid when later calls grow the vectors.
        m_bytes.push_back(std::make_unique<std::string>(record.Build()));
        m_records.push_back(std::make_unique<s57::CFeatureRecord>(zvtest::AsBytes(*m_bytes.back()), &m_ddr));
        return *m_records.back();
    }

    // Sets only the look-ups that most tests share. Node maps, a catalyst or an edge table are
    // added by the tests that need them.
    s57::SFeatureContext Context(const s57::CFeatureRecord& record)
    {
        s57::SFeatureContext c;
        c.record = &record;
        c.features = &m_features;
        c.edges = &m_topology.byId;
        c.edgeIds = &m_topology.ids;
        c.areas = &m_areas;
        c.log = &m_log;
        c.lonSpacing = c.latSpacing = 1 << 30;
        return c;
    }

    // Takes the test's reference on a new feature.
    template <class T> T* Hold(T* feature)
    {
        // A new feature starts with no reference, so this one becomes the test's, and TearDown
        // gives it back. A feature passed here must not also be released by the test.
        feature->AddRef();
        m_held.push_back(feature);
        return feature;
    }

    // Runs before the fixture's members are destroyed, so features are released while the topology
    // and maps still exist.
    void TearDown() override
    {
        // Newest first, so a master goes before the slaves that were built ahead of it.
        for (auto it = m_held.rbegin(); it != m_held.rend(); ++it)
            vc::ReleaseReference<CFeature>(*it);
    }

    s57test::CTopology m_topology;
    // Holds plain look-up entries: a feature entered here gains no reference, as the count of 2 in
    // the slave test shows.
    s57::SFeatureContext::FeatureMap m_features;
    s57::SFeatureContext::AreasMap m_areas;
    pmx::CLogger m_log;
    std::vector<CFeature*> m_held;
    std::vector<std::unique_ptr<std::string>> m_bytes;
    // Declared after m_bytes and so destroyed before it; a record never outlives the bytes it was
    // built on.
    std::vector<std::unique_ptr<s57::CFeatureRecord>> m_records;
};

// Writes all the features through one archive, so an object reached from several of them is stored
// once and referred to afterwards. Separate calls share nothing.
QByteArray Store(const std::vector<const CFeature*>& features)
{
    QByteArray bytes;
    arch::CArchive ar(bytes, arch::CArchive::store);
    for (const CFeature* f : features)
        ar.WriteObject(f);
    // The archive writes into the local array, so it is closed before that array is handed back.
    ar.Close();
    return bytes;
}

// The edges' flag bytes, the keep rule and the areas id, per FSPT pointer list and class.
TEST_F(Features, SpatialPointerFlagsAndTheKeepRule)
{
    const auto ring = s57test::Rectangle(m_topology, 11, 0, 0, 10000000, 10000000);
    struct SCase
    {
        const char* name;
        std::uint16_t objl;
        std::vector<w::SPointer> pointers;
        std::vector<std::uint8_t> flags; // of the edges kept
        bool hasGeometry;
    };
    // A flag byte packs two bits each: ORNT in bits 0-1, MASK in bits 2-3, USAG in bits 4-5. A
    // pointer here reads name, id, ORNT, USAG, an unused 0, MASK. So 1, 1, 0, 2 gives 1 + (2 << 2)
    // + (1 << 4) = 0x19, and 5, 6, 0, 7 is cut to 1, 2, 3 and gives 1 + 12 + 32 = 0x2D. USAG 3
    // marks a truncated edge.
    const SCase cases[] = {
        {"plain ring", DEPARE, {{130, 11, 1, 1, 0, 2}, {130, 12, 1, 1, 0, 2}, {130, 13, 1, 1, 0, 2}, {130, 14, 1, 1, 0, 2}},
         {0x19, 0x19, 0x19, 0x19}, true},
        {"255 reads as 0", DEPARE, {{130, 11, 255, 255, 0, 255}}, {0x00}, true},
        {"values beyond two bits are masked", DEPARE, {{130, 11, 5, 6, 0, 7}}, {0x2D}, true},
        {"unknown edge dropped", DEPARE, {{130, 99, 1, 1, 0, 1}, {130, 11, 2, 1, 0, 1}}, {0x16}, true},
        {"DEPARE keeps a truncated edge", DEPARE, {{130, 11, 1, 3, 0, 0}}, {0x31}, true},
        {"ADMARE drops a truncated edge", ADMARE, {{130, 11, 1, 3, 0, 0}}, {}, true},
        {"no edge at all", DEPARE, {{130, 99, 1, 1, 0, 1}}, {}, false},
    };
    std::uint32_t fidn = 1;
    for (const SCase& c : cases)
    {
        // Emptied so that no case can pick up geometry that an earlier case made from the same
        // edges.
        m_areas.clear();
        const auto& record = Record(3, c.objl, fidn++, [&](zvtest::RecordBuilder& r) { r.Field("FSPT", w::Fspt(c.pointers)); });
        auto* area = Hold(new CFeature_Area(Context(record)));
        // Flags and edges are parallel lists: a dropped edge must take its flag with it, or later
        // flags would describe the wrong edges.
        EXPECT_EQ(area->GetEdgeFlags(), c.flags) << c.name;
        EXPECT_EQ(area->GetEdges().size(), c.flags.size()) << c.name;
        // The dropped truncated edge still made the geometry.
        EXPECT_EQ(&area->GetAreas() != &s57::CVector_Areas::Null(), c.hasGeometry) << c.name;
        // Record() writes GRUP 1 into each FRID, which is what this reads back.
        EXPECT_TRUE(area->IsGroup1()) << c.name;
    }
    (void)ring;
}

TEST_F(Features, KeepRuleCoversTheListedClassesOnly)
{
    for (const int objl : {4, 9, 11, 42, 71, 163, 302})
        EXPECT_TRUE(s57::KeepsTruncatedEdges(objl)) << objl;
    // Mostly the direct neighbours of the listed codes, so a rule written as a range instead of a
    // list would fail here.
    for (const int objl : {0, 1, 3, 10, 12, 43, 72, 301, 303})
        EXPECT_FALSE(s57::KeepsTruncatedEdges(objl)) << objl;
}

TEST_F(Features, SlavesAreFoundByLongNameAndCounted)
{
    auto* a = Hold(new s57::CFeature_NoGeo(Context(Record(0, 1, 1))));
    auto* b = Hold(new s57::CFeature_NoGeo(Context(Record(0, 1, 2))));
    // The slaves are entered in the map before the master is built, because its constructor looks
    // them up there.
    m_features.emplace(a->GetLongName(), a);
    m_features.emplace(b->GetLongName(), b);
    EXPECT_FALSE(a->HasSlaveArray());

    auto* master = Hold(new s57::CFeature_NoGeo(Context(Record(
        0, 1, 3, [](zvtest::RecordBuilder& r) { r.Field("FFPT", w::Ffpt({{550, 2, 1}, {550, 77, 1}, {550, 1, 1}})); }))));
    std::vector<CFeature*> slaves;
    for (CFeature::CSlaveIterator it(*master); it.Next();)
        slaves.push_back(it.GetSlave());
    // Feature 77 is not in the map and is skipped without leaving a gap. The rest keep the order
    // of the FFPT field, not of creation: 2, then 1.
    EXPECT_EQ(slaves, (std::vector<CFeature*>{b, a}));
    // One reference is the test's from Hold, the other belongs to the master's slave array.
    EXPECT_EQ(a->GetReferenceCount(), 2);

    // An FFPT field whose only target is unknown still gives the feature a slave array, but an
    // empty one. HasSlaveArray therefore does not promise that the iterator yields anything.
    auto* orphan = Hold(new s57::CFeature_NoGeo(
        Context(Record(0, 1, 4, [](zvtest::RecordBuilder& r) { r.Field("FFPT", w::Ffpt({{550, 77, 1}})); }))));
    EXPECT_TRUE(orphan->HasSlaveArray());
    EXPECT_FALSE(CFeature::CSlaveIterator(*orphan).Next());
}

TEST_F(Features, PointAndSoundingVectorsByRecordName)
{
    // The same node is filed under id 7 as isolated and id 8 as connected, so a hit depends on the
    // right map being chosen and not on the node itself.
    s57::SFeatureContext::PointMap isolated, connected;
    auto* node = m_topology.Node(5, 6);
    isolated[7] = node;
    connected[8] = node;
    struct SCase
    {
        std::uint8_t rcnm;
        std::uint32_t rcid;
        bool found;
    };
    std::uint32_t fidn = 1;
    // Record name 110 selects the isolated nodes and 120 the connected ones. 110 with id 8 must
    // fail although the other map has an 8, and 130 names an edge, which a point cannot stand on.
    for (const SCase& c : {SCase{110, 7, true}, SCase{120, 8, true}, SCase{110, 8, false}, SCase{130, 7, false}})
    {
        auto context = Context(Record(1, 75, fidn++, [&](zvtest::RecordBuilder& r) { r.Field("FSPT", w::Fspt({{c.rcnm, c.rcid}})); }));
        context.isolatedNodes = &isolated;
        context.connectedNodes = &connected;
        auto* point = Hold(new CFeature_Point(context));
        // The node lies at latitude 5, longitude 6, inside the rectangle tested below. A point
        // without its node must intersect nothing.
        EXPECT_EQ(&point->GetPoint() == node, c.found) << int(c.rcnm) << ' ' << c.rcid;
        EXPECT_EQ(point->IntersectsRect(Rect(4, 5, 6, 7)), c.found);
    }
    auto* sounding = Hold(new s57::CFeature_Sounding(Context(Record(4, 129, 9, [](zvtest::RecordBuilder& r) { r.Field("FSPT", w::Fspt({{110, 1}})); }))));
    // The context has nothing to look soundings up in, so the feature falls back to the shared
    // Null object, and even the whole world does not intersect it.
    EXPECT_EQ(&sounding->GetSounding(), &s57::CVector_Sounding::Null());
    EXPECT_FALSE(sounding->IntersectsRect(geo::SCylRect::World()));
}

TEST_F(Features, AreasWithTheSameBoundaryShareOneGeometry)
{
    s57test::Rectangle(m_topology, 11, 0, 0, 10000000, 10000000);
    auto recorder = s57::MakeCellCatalyst(1, 0, 0);
    auto context = [&](const s57::CFeatureRecord& r)
    {
        auto c = Context(r);
        c.recordCatalyst = recorder;
        return c;
    };
    auto* a = Hold(new CFeature_Area(context(Record(3, DEPARE, 1, [](zvtest::RecordBuilder& r)
    { r.Field("FSPT", w::Fspt({{130, 11, 1}, {130, 12, 1}, {130, 13, 1}, {130, 14, 1}})); }))));
    // The same ring from another edge and in reverse.
    auto* b = Hold(new CFeature_Area(context(Record(3, 71, 2, [](zvtest::RecordBuilder& r)
    { r.Field("FSPT", w::Fspt({{130, 13, 2}, {130, 12, 2}, {130, 11, 2}, {130, 14, 2}})); }))));
    // The first feature lists the ring as 11, 12, 13, 14 forward, the second as 13, 12, 11, 14
    // reversed. Both describe one closed boundary, so start and direction must not count when
    // geometries are matched.
    EXPECT_EQ(&a->GetAreas(), &b->GetAreas());
    // One reference for each feature; the areas map finds the geometry without holding a reference
    // of its own.
    EXPECT_EQ(a->GetAreas().GetReferenceCount(), 2);
    EXPECT_EQ(a->GetAreas().GetAreas().size(), 1u);
    EXPECT_EQ(m_areas.size(), 1u);
    EXPECT_EQ(a->GetBoundingCylRect(), Rect(0, 0, 10000000, 10000000));
    EXPECT_TRUE(a->IntersectsRect(Rect(5000000, 5000000, 20000000, 20000000)));
    EXPECT_FALSE(a->IntersectsRect(Rect(20000000, 20000000, 30000000, 30000000)));
}

TEST_F(Features, CoverageTests)
{
    struct SCase
    {
        std::uint16_t objl;
        std::vector<std::pair<std::uint16_t, std::string>> attributes;
        bool coverage, noCoverage;
    };
    // Attribute 18 decides only for class M_COVR: "1" means coverage, "2" no coverage. Without the
    // attribute both answers are false, so neither is simply the negation of the other.
    const SCase cases[] = {{M_COVR, {{18, "1"}}, true, false},
                           {M_COVR, {{18, "2"}}, false, true},
                           {M_COVR, {}, false, false},
                           {DEPARE, {{18, "1"}}, false, false}};
    std::uint32_t fidn = 1;
    for (const SCase& c : cases)
    {
        auto* area = Hold(new CFeature_Area(Context(Record(3, c.objl, fidn++, [&](zvtest::RecordBuilder& r)
        {
            if (!c.attributes.empty())
                r.Field("ATTF", w::Attributes(c.attributes));
        }))));
        EXPECT_EQ(area->IsCoverage(), c.coverage) << c.objl;
        EXPECT_EQ(area->IsNoCoverage(), c.noCoverage) << c.objl;
    }
}

TEST_F(Features, AreaEdgeIteratorHonoursFilterAndDirection)
{
    // Four nodes along one parallel at longitudes 0, 100, 200 and 300 give three edges end to end,
    // which makes it easy to see which ones a filter touches.
    auto* p1 = m_topology.Node(0, 0);
    auto* p2 = m_topology.Node(0, 100);
    auto* p3 = m_topology.Node(0, 200);
    auto* p4 = m_topology.Node(0, 300);
    m_topology.Edge(1, p1, p2);
    m_topology.Edge(2, p2, p3);
    m_topology.Edge(3, p3, p4);
    auto* area = Hold(new CFeature_Area(Context(Record(3, DEPARE, 1, [](zvtest::RecordBuilder& r)
    { r.Field("FSPT", w::Fspt({{130, 1, 1}, {130, 2, 2}, {130, 3, 1}})); }))));
    // Collects the edge ids and the direction reported for each, both in walking order. The
    // topology's reverse map turns an edge pointer back into its id.
    const auto walk = [&](bool forward, const geo::SCylRect& filter)
    {
        std::vector<std::uint32_t> ids;
        std::vector<bool> forwards;
        for (CFeature_Area::CEdgeIterator it(*area, forward, filter); it.Next();)
        {
            ids.push_back(m_topology.ids.at(it.GetEdge()));
            forwards.push_back(it.IsForward());
        }
        return std::make_pair(ids, forwards);
    };
    EXPECT_EQ(walk(false, geo::SCylRect::World()).first, (std::vector<std::uint32_t>{3, 2, 1}));
    // A backward walk flips each edge's own direction as well as the order. Edge 2 is stored
    // reversed, so it alone comes out forward.
    EXPECT_EQ(walk(false, geo::SCylRect::World()).second, (std::vector<bool>{false, true, false}));
    // Longitudes 140 to 160 lie strictly inside edge 2, which runs from 100 to 200, so its
    // neighbours are filtered out in either direction.
    const geo::SCylRect middle = Rect(-10, 140, 10, 160);
    EXPECT_EQ(walk(true, middle).first, (std::vector<std::uint32_t>{2}));
    EXPECT_EQ(walk(false, middle).first, (std::vector<std::uint32_t>{2}));

    // A default-built area has no edges, so both directions must stop at the first Next.
    auto* empty = Hold(new CFeature_Area);
    EXPECT_FALSE(CFeature_Area::CEdgeIterator(*empty, true, geo::SCylRect::World()).Next());
    EXPECT_FALSE(CFeature_Area::CEdgeIterator(*empty, false, geo::SCylRect::World()).Next());
}

TEST_F(Features, LinePositionsShareNodesOnce)
{
    auto* p1 = m_topology.Node(0, 0);
    auto* p2 = m_topology.Node(0, 100);
    auto* p3 = m_topology.Node(0, 200);
    m_topology.Edge(1, p1, p2, {{0, 50}});
    // Digitised from longitude 200 back to 100 and used with ORNT 2, so the line reads it as 100,
    // 150, 200 and continues edge 1.
    m_topology.Edge(2, p3, p2, {{0, 150}});
    auto* line = Hold(new CFeature_Line(Context(Record(2, 1, 1, [](zvtest::RecordBuilder& r)
    { r.Field("FSPT", w::Fspt({{130, 1, 1}, {130, 2, 2}})); }))));
    EXPECT_EQ(line->GetBoundingCylRect(), Rect(0, 0, 0, 200));
    std::vector<std::int32_t> lons;
    for (CFeature_Line::CPositionIterator it(*line, true, geo::SCylRect::World()); it.Next();)
        lons.push_back(it.GetPosition().lon);
    // Both edges touch the node at 100, yet it appears once: five positions, not six. The backward
    // walk must give exactly the reverse.
    EXPECT_EQ(lons, (std::vector<std::int32_t>{0, 50, 100, 150, 200}));
    lons.clear();
    for (CFeature_Line::CPositionIterator it(*line, false, geo::SCylRect::World()); it.Next();)
        lons.push_back(it.GetPosition().lon);
    EXPECT_EQ(lons, (std::vector<std::int32_t>{200, 150, 100, 50, 0}));

    auto* empty = Hold(new CFeature_Line);
    EXPECT_FALSE(empty->IntersectsRect(geo::SCylRect::World()));
}

TEST_F(Features, ArchivesKeepSharedObjectsSharedAndCountsAsStored)
{
    s57test::Rectangle(m_topology, 11, 0, 0, 10000000, 10000000);
    auto* a = new CFeature_Area(Context(Record(3, DEPARE, 1, [](zvtest::RecordBuilder& r)
    { r.Field("FSPT", w::Fspt({{130, 11, 1}, {130, 12, 1}, {130, 13, 1}, {130, 14, 1}})); })));
    // Must be in the map before the next feature is built, since that one names 550/1/1 as its
    // slave.
    m_features.emplace(a->GetLongName(), a);
    Hold(a);
    // Starts the same ring one edge later, so edge 11 is at index 0 in the first area and at index
    // 3 here. The check after loading relies on this shift.
    auto* b = Hold(new CFeature_Area(Context(Record(3, 71, 2, [](zvtest::RecordBuilder& r)
    {
        r.Field("FSPT", w::Fspt({{130, 12, 1}, {130, 13, 1}, {130, 14, 1}, {130, 11, 1}}));
        r.Field("FFPT", w::Ffpt({{550, 1, 1}}));
    }))));
    auto* line = Hold(new CFeature_Line(Context(Record(2, 1, 3, [](zvtest::RecordBuilder& r)
    { r.Field("FSPT", w::Fspt({{130, 11, 2, 255, 0, 1}})); }))));

    // Loaded objects take their reference counts from the archive, including references held by
    // objects that were not stored. Releasing the loaded features cannot use those up, so this
    // object stays in scope for the rest of the test.
    [[maybe_unused]] const s57test::SStoredCountsOutliveTheTest keep;
    QByteArray bytes = Store({a, b, line});
    arch::CArchive ar(bytes, arch::CArchive::load);
    CFeature *la = nullptr, *lb = nullptr, *ll = nullptr;
    ar >> la >> lb >> ll;
    auto* areaA = dynamic_cast<CFeature_Area*>(la);
    auto* areaB = dynamic_cast<CFeature_Area*>(lb);
    auto* loadedLine = dynamic_cast<CFeature_Line*>(ll);
    ASSERT_TRUE(areaA && areaB && loadedLine);
    EXPECT_EQ(&areaA->GetAreas(), &areaB->GetAreas());
    EXPECT_EQ(areaA->GetAreas().GetReferenceCount(), 2);
    // The count is 2, one for the test's hold and one for the second area's slave array, and it
    // comes back as stored instead of being counted anew.
    EXPECT_EQ(areaA->GetReferenceCount(), a->GetReferenceCount());
    // The same pointer, not just equal data: an edge used by several features must load as one
    // object.
    EXPECT_EQ(areaA->GetEdges()[0], areaB->GetEdges()[3]);
    EXPECT_EQ(loadedLine->GetEdges()[0], areaA->GetEdges()[0]);
    EXPECT_EQ(loadedLine->GetEdgeFlags(), line->GetEdgeFlags());
    EXPECT_EQ(loadedLine->GetBoundingCylRect(), line->GetBoundingCylRect());
    CFeature::CSlaveIterator slaves(*areaB);
    ASSERT_TRUE(slaves.Next());
    EXPECT_EQ(slaves.GetSlave(), areaA);
    EXPECT_EQ(areaB->GetAttributes(), b->GetAttributes());
    EXPECT_EQ(areaA->GetAreas().GetAreas().size(), 1u);
    // Storing the loaded graph gives the same bytes.
    EXPECT_EQ(Store({la, lb, ll}), bytes);
    // Release what the archive's counts say the test holds: one each, and the slave reference of A.
    vc::ReleaseReference<CFeature>(ll);
    vc::ReleaseReference<CFeature>(lb);
    vc::ReleaseReference<CFeature>(la);
}

// Hand-made archives of one feature of each kind; the store must give these bytes exactly.
TEST_F(Features, ArchiveBytesOfEachKind)
{
    // 25 bytes in all, little endian: 75 is 4b and 550 is 26 02. Lengths are passed explicitly
    // because a string built from a bare literal would stop at its first zero byte.
    const std::string base = std::string("\x01", 1) + std::string("\x01\x00\x00\x00", 4) + // schema, count
                             std::string("\x4b\x00\x00\x00", 4) +                           // class 75
                             std::string("\x26\x02\x07\x00\x00\x00\x01\x00", 8) +           // 550, 7, 1
                             std::string("\x00\x00\x00\x00", 4) +                           // no attributes
                             std::string("\x00\x00\x00\x00", 4);                            // no slaves
    // A class seen for the first time is written as the tag ffff, a two-byte schema, a two-byte
    // name length and the name without a terminator.
    const auto header = [](const std::string& name)
    { return std::string("\xff\xff\x01\x00", 4) + char(name.size()) + std::string(1, '\0') + name; };
    const std::string nullObject("\x00\x00", 2);
    // Two empty lists, each written as a four-byte count: the edges and their flags.
    const std::string noEdges("\x00\x00\x00\x00\x00\x00\x00\x00", 8);
    // Four times the smallest 32-bit integer, which is how the bounds of a line without edges are
    // stored.
    const std::string unsetRect = std::string("\x00\x00\x00\x80", 4) + std::string("\x00\x00\x00\x80", 4) +
                                  std::string("\x00\x00\x00\x80", 4) + std::string("\x00\x00\x00\x80", 4);

    // Stores the feature, compares the bytes, then loads them and stores again. It takes over a
    // newly made feature and releases it at the end.
    const auto check = [&](CFeature& feature, const std::string& expected)
    {
        // Brings the count to 1, the value the expected base bytes contain.
        feature.AddRef();
        const QByteArray stored = Store({&feature});
        EXPECT_EQ(stored.toHex().toStdString(), QByteArray::fromStdString(expected).toHex().toStdString())
            << feature.GetRuntimeClass()->GetClassName();
        QByteArray copy = stored;
        arch::CArchive ar(copy, arch::CArchive::load);
        CFeature* loaded = nullptr;
        ar >> loaded;
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->GetRuntimeClass(), feature.GetRuntimeClass());
        EXPECT_EQ(Store({loaded}), stored);
        vc::ReleaseReference<CFeature>(loaded);
        vc::ReleaseReference<CFeature>(&feature);
    };
    // One record serves all five kinds, as the class being constructed decides the kind here. It
    // has no FSPT field, so each kind is stored with empty geometry.
    const auto& record = Record(1, 75, 7);
    // Has no geometry and so adds neither a schema byte nor data of its own after the base.
    check(*new s57::CFeature_NoGeo(Context(record)), header("CFeature_NoGeo") + base);
    check(*new CFeature_Point(Context(record)), header("CFeature_Point") + "\x01" + base + nullObject);
    check(*new s57::CFeature_Sounding(Context(record)), header("CFeature_Sounding") + "\x01" + base + nullObject);
    check(*new CFeature_Line(Context(record)), header("CFeature_Line") + "\x01" + base + noEdges + unsetRect);
    check(*new CFeature_Area(Context(record)),
          header("CFeature_Area") + "\x01" + base + noEdges + nullObject + std::string("\x01", 1));
}

TEST_F(Features, DamagedArchivesAreRefusedWithNothingLeft)
{
    s57test::Rectangle(m_topology, 11, 0, 0, 10000000, 10000000);
    auto* line = Hold(new CFeature_Line(Context(Record(2, 1, 3, [](zvtest::RecordBuilder& r)
    { r.Field("FSPT", w::Fspt({{130, 11, 1}, {130, 12, 1}})); }))));
    const QByteArray good = Store({line});
    // Offsets into the good bytes: the class header is 4 + 2 + 13, then schema, base (25), schema.
    const int edgeCount = 19 + 1 + 25;
    QByteArray flagsShort = good;
    // The flag count follows the two edge objects; find it from the end: count, 2 flags, rectangle.
    const int flagCount = good.size() - 16 - 2 - 4;
    // Lowers the flag count from 2 to 1 while two edges remain, which breaks the rule of one flag
    // per edge.
    flagsShort[flagCount] = 1;
    QByteArray huge = good;
    // Sets the top byte of the little-endian edge count, turning 2 into 0x7f000002, far more edges
    // than the data can hold.
    huge[edgeCount + 3] = 0x7f;
    QByteArray badSchema = good;
    // Index 19 is the first byte after the 19-byte class header, the line's own schema; only the 1
    // written by the store is accepted.
    badSchema[19] = 2;
    // The last case cuts three bytes from the end, so the data stops inside the closing rectangle,
    // after all edges have been read.
    for (const auto& [name, bytes] : {std::pair{"flag count", flagsShort}, std::pair{"edge count", huge},
                                      std::pair{"schema", badSchema}, std::pair{"short", good.left(good.size() - 3)}})
    {
        QByteArray copy = bytes;
        arch::CArchive ar(copy, arch::CArchive::load);
        CFeature* loaded = nullptr;
        EXPECT_ANY_THROW(ar >> loaded) << name;
        EXPECT_EQ(loaded, nullptr) << name;
    }
    // One reference is the line's and one is held outside it, so the failed loads have left the
    // live edge alone.
    EXPECT_EQ(line->GetEdges()[0]->GetReferenceCount(), 2);
}

TEST_F(Features, DumpsNameClassEdgesAndGeometry)
{
    s57test::Rectangle(m_topology, 11, 0, 0, 10000000, 10000000);
    auto* area = Hold(new CFeature_Area(Context(Record(3, DEPARE, 1, [](zvtest::RecordBuilder& r)
    {
        r.Field("ATTF", w::Attributes({{87, "5"}}));
        // Edge by edge this covers different flag values: MASK 2 prints as Show, 1 as Mask and 3
        // as NULL, USAG 1 as Ext and 3 as ExtT, ORNT 1 as Forward and 3 as NULL.
        r.Field("FSPT", w::Fspt({{130, 11, 1, 1, 0, 2}, {130, 12, 1, 2, 0, 255}, {130, 13, 1, 3, 0, 3}, {130, 14, 3, 1, 0, 1}}));
    }))));
    // Appears as [4] in the first line of the dump.
    area->SetSequenceNumber(4);
    QString text;
    QTextStream out(&text);
    area->DumpText(out, 1, 0x0D);
    out.flush();
    EXPECT_TRUE(text.startsWith(u" 550 0000000001 00001 [4] Area  Depth area\n Object class: DEPARE Depth area\n"_s)) << text.toStdString();
    // Edges are numbered by their place in the feature, from 1, and not by record id: this is edge
    // 11.
    EXPECT_TRUE(text.contains(u" Edge 1 Usage Ext , Mask Show, Orientation Forward\n"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u" Edge 3 Usage ExtT, Mask NULL   , Orientation Forward\n"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u" Edge 4 Usage Ext , Mask Mask, Orientation NULL   \n"_s)) << text.toStdString();
}

// A chain of masters each holding the next as its slave, as an archive of the given depth.
QByteArray SlaveChain(int depth)
{
    QByteArray bytes;
    // Writes one feature's data with the given slave count. A slave's own object follows directly
    // after that count, so calling this level by level nests the chain.
    const auto base = [&](std::int32_t slaves)
    {
        bytes.append('\x01');                                // schema
        bytes.append("\x01\x00\x00\x00\x01\x00\x00\x00", 8); // count 1, class 1
        bytes.append("\x26\x02\x07\x00\x00\x00\x01\x00", 8); // long name
        bytes.append("\x00\x00\x00\x00", 4);                 // no attributes
        bytes.append(reinterpret_cast<const char*>(&slaves), 4);
    };
    // The literal is split because the C of the class name is a hex digit and would otherwise be
    // read as part of the \x00 escape. The length is 6 + 14 bytes.
    bytes.append("\xff\xff\x01\x00\x0e\x00" "CFeature_NoGeo", 20);
    for (int level = 0; level < depth; ++level)
    {
        if (level > 0)
            bytes.append("\x01\x80", 2); // the class already named
        // The last level has no slave and ends the chain. For a depth of 3 the counts are 1, 1, 0.
        base(level + 1 < depth ? 1 : 0);
    }
    return bytes;
}

TEST(FeatureArchives, SlaveChainsAreReadToADepthBound)
{
    QByteArray shallow = SlaveChain(50);
    {
        arch::CArchive ar(shallow, arch::CArchive::load);
        CFeature* top = nullptr;
        ar >> top;
        ASSERT_NE(top, nullptr);
        int depth = 1;
        // The iterator in the condition only tests for a slave; the body makes another to fetch
        // it. Depth starts at 1 for the top, so 50 levels take 49 rounds.
        for (const CFeature* f = top; CFeature::CSlaveIterator(*f).Next(); ++depth)
        {
            CFeature::CSlaveIterator it(*f);
            it.Next();
            f = it.GetSlave();
        }
        EXPECT_EQ(depth, 50);
        // Each level was stored with a count of 1, so letting go of the top releases the whole
        // chain.
        vc::ReleaseReference(top);
    }
    // Deep enough to exhaust the stack if each level were read without a bound.
    QByteArray deep = SlaveChain(200000);
    arch::CArchive ar(deep, arch::CArchive::load);
    CFeature* top = nullptr;
    // The bound lies somewhere between the 50 levels accepted above and this depth. The pointer
    // must stay null, so a caller never sees part of a chain.
    EXPECT_THROW(ar >> top, win::CArchiveException);
    EXPECT_EQ(top, nullptr);
}
} // namespace

// FSPT fields of fixed-width groups are read as bytes: the same edges and flags as the field walk, for
// other formats and labels of the field, damaged lengths, several occurrences and fields the byte
// reading leaves to the walk.
TEST(SpatialPointers, ReadAsBytesAsTheFieldWalkReadsThem)
{
    struct SFormat
    {
        const char* descriptor;
        const char* formats;
    };
    // Each pair is a field's labels and its formats. Between them they vary width, byte order,
    // label order, repetition and delimiting, the properties on which the two readers could come
    // to differ.
    const SFormat formats[] = {
        {"*NAME!ORNT!USAG!MASK", "(B(40),3b11)"},
        {"*NAME!ORNT!USAG!MASK", "(B(40),3A(1))"},      // flags as text
        {"*NAME!ORNT!USAG!MASK", "(B(40),b11,A(3),b12)"}, // a text of blanks, a flag too wide
        {"*NAME!ORNT!USAG!MASK", "(b15,b21,2b11)"},      // binary name, a big-endian flag
        {"*NAME!ORNT!USAG!MASK", "(b25,3b11)"},          // a name stored the other way round
        {"*NAME!ORNT!USAG!MASK", "(B(32),3b11)"},        // a name too short
        {"*NAME!USAG!MASK", "(B(40),2b11)"},             // no ORNT
        {"*ORNT!MASK!NAME!USAG", "(2b11,B(40),b11)"},    // another order
        {"*NAME!ORNT!ORNT!MASK", "(B(40),3b11)"},        // a label twice
        {"NAME!ORNT!USAG!MASK", "(B(40),3b11)"},         // not repeating
        {"*NAME!ORNT!USAG!MASK", "(B(40),A,2b11)"},      // delimited: the walk's alone
        {"*NAME!ORNT!USAG!MASK", "(B(40),3b11,b11)"},    // formats and labels differ
    };
    // A fixed seed makes each run use the same records. Adding, removing or reordering a draw
    // changes all the data after it, and with it the totals checked at the end.
    std::mt19937 random(5711);
    // Includes the field and unit terminators 0x1e and 0x1f, so bytes that look like an end also
    // turn up as plain values, next to digits and blanks for text formats.
    const std::uint8_t palette[] = {0, 1, 2, 3, 4, 255, ' ', '1', '3', '0', 'x', 0x1e, 0x1f};
    // Only distinct addresses are needed, since the readers compare and return edge pointers.
    // These are not real edges and must not be dereferenced.
    std::vector<char> edgeObjects(8);
    s57::EdgesByRecordId edges;
    for (std::uint32_t id = 1; id <= 4; ++id)
        edges[id] = reinterpret_cast<s57::CVector_Edge*>(&edgeObjects[id]);
    // The edges also as the loader's table, whose look-ups go by the places beside the last one found.
    s57::CEdgeTable table;
    table.Fill(edges);
    // Nodes for the first pointer of a point feature, held by the test.
    std::vector<std::unique_ptr<s57::CVector_Point, void (*)(s57::CVector_Point*)>> heldNodes;
    s57::SFeatureContext::PointMap nodes;
    for (std::uint32_t id = 1; id <= 4; ++id)
    {
        auto* node = new s57::CVector_Point(geo::SCylPoint{static_cast<std::int32_t>(id), 0});
        // The test's own reference keeps each node alive while point features are built on it and
        // destroyed.
        node->AddRef();
        heldNodes.emplace_back(node, [](s57::CVector_Point* n) { vc::ReleaseReference(n); });
        nodes[id] = node;
    }
    std::size_t bytesRead = 0, walked = 0, pointers = 0;
    for (const SFormat& format : formats)
    {
        zvtest::DdrBuilder ddrBuilder;
        // Pairs of parent and child tags: FRID hangs under 0001 and FSPT under FRID.
        ddrBuilder.ControlField("Cell", "0001", {{"0001", "FRID"}, {"FRID", "FSPT"}});
        ddrBuilder.Field("0001", {"ISO 8211 Record Identifier", "", "(b12)", "0100;&   "});
        ddrBuilder.Field("FRID", "Feature record identifier field", "RCNM!RCID!PRIM!GRUP!OBJL!RVER!RUIN",
                         "(b11,b14,2b11,2b12,b11)");
        ddrBuilder.Field("FSPT", "Feature record to spatial record pointer field", format.descriptor,
                         format.formats);
        const std::string ddrBytes = ddrBuilder.Build();
        iso8211::CDataDescriptiveRecord ddr(zvtest::AsBytes(ddrBytes));
        ASSERT_TRUE(ddr.CreateDataDescriptions()) << format.formats;
        const iso8211::CDataDescriptiveField* field = ddr.FindField("FSPT");
        ASSERT_NE(field, nullptr);
        for (int r = 0; r < 300; ++r)
        {
            zvtest::RecordBuilder builder = w::Record(1);
            builder.Field("FRID", w::Frid(w::SFrid{}));
            const int occurrences = static_cast<int>(random() % 3);
            for (int o = 0; o < occurrences; ++o)
            {
                std::string bytes;
                const int groups = static_cast<int>(random() % 5);
                for (int g = 0; g < groups; ++g)
                {
                    for (std::size_t i = 0; i < field->GetSubfieldCount(); ++i)
                    {
                        if (field->GetLabels()[i] == "NAME")
                        {
                            // Ids run from 0 to 5 while only 1 to 4 exist, so some pointers name
                            // unknown edges.
                            const std::uint32_t id = random() % 6;
                            // Three names in four are edges (130), the rest connected nodes (120).
                            // The id follows in little-endian order, so its low byte comes first.
                            const char name[5] = {static_cast<char>(random() % 4 ? 130 : 120),
                                                  static_cast<char>(id), 0, 0, 0};
                            // Cut to the subfield's width: a B(32) name gets four bytes and loses
                            // the last byte of the id.
                            bytes.append(name, std::min<std::size_t>(field->GetSubfield(i).GetWidth(), 5));
                            continue;
                        }
                        // A delimited subfield reports width 0; it gets one random byte here and
                        // its terminator below.
                        const std::size_t width = std::max<std::uint32_t>(field->GetSubfield(i).GetWidth(), 1);
                        for (std::size_t b = 0; b < width; ++b)
                            bytes += static_cast<char>(palette[random() % std::size(palette)]);
                        if (field->GetSubfield(i).GetWidth() == 0)
                            bytes += '\x1f';
                    }
                }
                for (std::size_t extra = random() % 4; extra > 0; --extra) // a damaged length
                    bytes += static_cast<char>(palette[random() % std::size(palette)]);
                // One field in four goes without its terminator, on top of the stray bytes added
                // above.
                if (random() % 4 != 0)
                    bytes += '\x1e';
                builder.RawField("FSPT", bytes);
            }
            const std::string recordBytes = builder.Build();
            const s57::CFeatureRecord record(zvtest::AsBytes(recordBytes), &ddr);
            s57::SFeatureContext context;
            context.record = &record;
            context.edges = &edges;
            std::vector<s57::CVector_Edge*> fastEdges, walkEdges;
            std::vector<std::uint8_t> fastFlags, walkFlags;
            std::vector<std::uint32_t> fastIds, walkIds;
            // No edge table is set yet, so this pass looks edges up in the map.
            s57::ReadSpatialPointers(context, fastEdges, fastFlags, &fastIds);
            s57::ReadSpatialPointersByField(context, walkEdges, walkFlags, &walkIds);
            ASSERT_EQ(fastEdges, walkEdges) << format.formats << " record " << r;
            ASSERT_EQ(fastFlags, walkFlags) << format.formats << " record " << r;
            ASSERT_EQ(fastIds, walkIds) << format.formats << " record " << r;
            // Each edge's id is the one the edge map files it under.
            ASSERT_EQ(walkIds.size(), walkEdges.size());
            for (std::size_t k = 0; k < walkIds.size(); ++k)
                ASSERT_EQ(edges.at(walkIds[k]), walkEdges[k]) << format.formats << " record " << r;
            context.edgeTable = &table;
            // The vectors go in still filled from the first pass, so equal results also show that
            // the reader replaces their content instead of appending.
            s57::ReadSpatialPointers(context, fastEdges, fastFlags, &fastIds);
            ASSERT_EQ(fastEdges, walkEdges) << format.formats << " record " << r << " by the table";
            ASSERT_EQ(fastFlags, walkFlags) << format.formats << " record " << r << " by the table";
            ASSERT_EQ(fastIds, walkIds) << format.formats << " record " << r << " by the table";
            pointers += walkEdges.size();

            // A point feature stands on the node of the first pointer as the walk reads it.
            const s57::CVector_Point* expectedNode = &s57::CVector_Point::Null();
            s57::CDataRecord::CFieldIterator first(record, "FSPT");
            s57::RecordName name;
            // Only the first pointer counts. It must be readable, name a connected node and have a
            // known id; otherwise the point is expected to hold the Null vector.
            if (first.Next() &&
                record.GetSpatialPointer(name, first.GetOccurrence(), first.GetRepeatIndex()) ==
                    iso8211::eDataValid &&
                name.RCNM == 120 && nodes.contains(name.RCID))
                expectedNode = nodes[name.RCID];
            context.connectedNodes = &nodes;
            // Never given a reference, so the unique_ptr deletes it directly instead of a release
            // doing so.
            const auto point = std::make_unique<s57::CFeature_Point>(context);
            ASSERT_EQ(&point->GetPoint(), expectedNode) << format.formats << " record " << r;
            // A record counts as read by bytes only if it has the field and each occurrence splits
            // into fixed groups. A record without FSPT counts as walked.
            bool fixed = occurrences > 0;
            for (int o = 0; o < occurrences; ++o)
            {
                iso8211::CDataRecord::SFixedGroups groups;
                fixed = fixed && record.GetFixedGroups(groups, "FSPT", o);
            }
            ++(fixed ? bytesRead : walked);
        }
    }
    // Guards against a comparison that passes because nothing was compared. The 12 formats with
    // 300 records each give 3600 records, and both ways of reading and the edges found must make
    // up a fair share.
    EXPECT_GT(bytesRead, 1000u);
    EXPECT_GT(walked, 1000u);
    EXPECT_GT(pointers, 3000u);
}
} // namespace feature_test
