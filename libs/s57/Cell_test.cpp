/*
 * Checks cell archives against bytes put together by hand. A small cell with one master feature
 * and one slave is loaded at each schema, stored again and compared, then damaged in many ways to
 * see that loading throws and leaves the cell empty. Later tests use the same cell for iteration
 * and the text dump, and build features on shared geometry to check that stored reference counts
 * match the real holders. Loading and storing go through the Load and Store helpers, which let
 * exceptions reach the test.
 */
#include "s57/Cell.h"

#include "archive/Archive.h"
#include "mfcx/ArchiveSchema.h"
#include "pmx/LocaleProvider.h"
#include "s57/Feature.h"
#include "s57/SpatialTesting.h"
#include "s57/VectorAreas.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

using namespace std::string_literals;

using namespace Qt::StringLiterals;
using s57::CCell;
using s57::CFeature;

namespace
{
// Little-endian bytes of a value.
template <class T> std::string Raw(T value)
{
    std::string bytes(sizeof(T), '\0');
    std::memcpy(bytes.data(), &value, sizeof(T));
    return bytes;
}

std::string Rect32(std::int32_t n, std::int32_t s, std::int32_t e, std::int32_t w)
{
    return Raw(n) + Raw(s) + Raw(e) + Raw(w);
}

std::string ClassHeader(const std::string& name)
{
    // The tag 0xFFFF announces a class not yet seen, followed by its schema 1, the name's length
    // and the name without a terminator: 20 bytes for CFeature_NoGeo.
    return Raw<std::uint16_t>(0xFFFF) + Raw<std::uint16_t>(1) + Raw<std::uint16_t>(static_cast<std::uint16_t>(name.size())) + name;
}

// A no-geometry feature's own data: schema, count, class, name 550/fidn/1, no attributes, slaves.
std::string FeatureData(std::int32_t refs, std::uint32_t fidn, const std::string& slaves, std::int32_t slaveCount)
{
    // The reference count starts one byte in, after the schema. With no slaves the data is 25
    // bytes long.
    return "\x01" + Raw(refs) + Raw<std::uint32_t>(1) + Raw<std::uint16_t>(550) + Raw(fidn) + Raw<std::uint16_t>(1) +
           Raw<std::uint32_t>(0) + Raw(slaveCount) + slaves;
}

// A cell archive of the schema with one discrete master and its slave in the dependent list (stored
// once, then as a back reference). Fields a schema lacks are left out.
std::string CellBytes(std::int32_t schema, const std::string& directional = Rect32(0, 0, 0, 0),
                      const std::string& offsets = Raw<std::int32_t>(2) + Raw<std::uint16_t>(0) + Raw<std::uint16_t>(1))
{
    // The product byte after usage 3 is 0 here; loading turns it into 1, which the round-trip test
    // allows for.
    std::string b = Raw(schema) + Raw<std::int32_t>(50000) + "\x03\x00\x00\x00"s;
    // The extent is in degrees, north, south, east, west, and loads as ten-millionths: 1.0 becomes
    // 10000000.
    b += Raw(1.0) + Raw(0.0) + Raw(1.0) + Raw(0.0);
    if (schema >= 3)
        b += Raw<std::uint32_t>(2) + Raw<std::int32_t>(3);
    b += Raw(45000.0);
    if (schema >= 3)
        b += Raw(45001.0);
    if (schema >= 4)
        b += "\x03\x04"s + Raw<std::uint16_t>(550);
    // This item is the newest, yet it stands before those of schema 5, so the fields are not
    // simply appended from one schema to the next.
    if (schema >= 6)
        b += "\x02";
    if (schema >= 5)
        b += "\x01\x02"s + "\xFF\xFE\xFF\x02h\0i\0"s;
    // 0x8001 refers back to the class numbered 1. Classes and objects share one numbering in order
    // of appearance: the class is 1, the master 2 and this slave 3, while the cell itself takes no
    // number.
    const std::string slave = Raw<std::uint16_t>(0x8001) + FeatureData(2, 2, "", 0);
    // The slave's bytes lie inside the master's data, so the slave is first met while the master
    // is being read.
    b += Raw<std::int32_t>(1) + ClassHeader("CFeature_NoGeo") + FeatureData(1, 1, slave, 1);
    // The dependent list names the slave by its number 3 and does not store it again, so both
    // holders end up with the same object.
    b += Raw<std::int32_t>(1) + Raw<std::uint16_t>(3);
    // The spatial index has its own schema byte, three rectangles with the directional one last,
    // then the counted node offsets. These must not fall or pass the end of the discrete list,
    // which holds one feature here.
    b += "\x01" + Rect32(10000000, 0, 10000000, 0) + Rect32(10000000, 0, 10000000, 0) + directional + offsets;
    return b;
}

QByteArray Store(CCell& cell)
{
    QByteArray bytes;
    arch::CArchive ar(bytes, arch::CArchive::store);
    cell.Serialize(ar);
    ar.Close();
    return bytes;
}

void Load(CCell& cell, const std::string& bytes)
{
    // The archive reads from this copy, so it is declared first and outlives the archive.
    QByteArray copy = QByteArray::fromStdString(bytes);
    arch::CArchive ar(copy, arch::CArchive::load);
    ar.SerializeRoot(cell);
    ar.Close();
}

bool IsEmpty(const CCell& cell)
{
    // A fresh cell has compilation scale 1, not 0, so a failed load has to put that value back as
    // well.
    return cell.GetDiscreteFeatures().empty() && cell.GetDependentFeatures().empty() &&
           cell.GetSpatialIndex().GetNodeOffsets().empty() && cell.GetCompilationScale() == 1;
}

std::string Hex(const QByteArray& bytes)
{
    // Hex text makes a failed comparison readable.
    return bytes.toHex().toStdString();
}
} // namespace

TEST(CellArchives, AnEmptyCellStoresSchemaSixWithTwoZeroCountsAndAnUnsetExtent)
{
    CCell cell;
    // An unset extent is stored as 1024.0 four times, beyond any latitude or longitude, and the
    // index's rectangles as INT32_MIN. Edition and the three units start at 1, the other numbers
    // at 0.
    const std::string expected = Raw<std::int32_t>(6) + Raw<std::int32_t>(1) + std::string(4, '\0') + Raw(1024.0) +
                                 Raw(1024.0) + Raw(1024.0) + Raw(1024.0) + Raw<std::uint32_t>(1) +
                                 Raw<std::int32_t>(0) + Raw(0.0) + Raw(0.0) + std::string(4, '\0') + "\x01\x01\x01"s +
                                 "\xFF\xFE\xFF\x00"s + Raw<std::int32_t>(0) + Raw<std::int32_t>(0) + "\x01" +
                                 Rect32(INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN) +
                                 Rect32(INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN) +
                                 Rect32(INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN) + Raw<std::int32_t>(0);
    const QByteArray stored = Store(cell);
    EXPECT_EQ(Hex(stored), Hex(QByteArray::fromStdString(expected)));
    CCell loaded;
    Load(loaded, expected);
    EXPECT_TRUE(IsEmpty(loaded));
    EXPECT_TRUE(loaded.GetExtent().IsEmpty());
    EXPECT_EQ(loaded.GetEditionNumber(), 1u);
    EXPECT_EQ(Store(loaded), stored);
}

TEST(CellArchives, HandBuiltSchemaSixCellKeepsItsSlaveSharedAndStoresTheSameBytes)
{
    CCell cell;
    Load(cell, CellBytes(6));
    EXPECT_EQ(cell.GetCompilationScale(), 50000);
    EXPECT_EQ(cell.GetUsage(), s57::SUsage(3, 1));
    EXPECT_EQ(cell.GetExtent().north, 10000000);
    EXPECT_EQ(cell.GetExtent().west, 0);
    EXPECT_EQ(cell.GetEditionNumber(), 2u);
    EXPECT_EQ(cell.GetUpdateNumber(), 3);
    EXPECT_EQ(cell.GetVerticalDatum(), 3);
    EXPECT_EQ(cell.GetSoundingDatum(), 4);
    EXPECT_EQ(cell.GetAgency(), s57::SAgency(550));
    EXPECT_EQ(cell.GetPositioningUnits(), 2);
    EXPECT_EQ(cell.GetDepthUnits(), 1);
    EXPECT_EQ(cell.GetHeightUnits(), 2);
    EXPECT_EQ(cell.GetComment(), u"hi"_s);

    ASSERT_EQ(cell.GetDiscreteFeatures().size(), 1u);
    ASSERT_EQ(cell.GetDependentFeatures().size(), 1u);
    const CFeature* master = cell.GetDiscreteFeatures()[0];
    CFeature::CSlaveIterator slaves(*master);
    ASSERT_TRUE(slaves.Next());
    // Compares pointers: the dependent list must hold the very object the master refers to, not an
    // equal copy.
    EXPECT_EQ(slaves.GetSlave(), cell.GetDependentFeatures()[0]);
    EXPECT_EQ(master->GetReferenceCount(), 1);
    // Two holders, the master and the dependent list; the master itself is held by the discrete
    // list alone.
    EXPECT_EQ(slaves.GetSlave()->GetReferenceCount(), 2);
    EXPECT_EQ(master->GetSequenceNumber(), 1);
    EXPECT_EQ(slaves.GetSlave()->GetSequenceNumber(), 2);
    // An all-zero directional rectangle is an older index's: the extent stands in for it.
    EXPECT_EQ(cell.GetSpatialIndex().GetDirectionalRect(), cell.GetSpatialIndex().GetExtent());

    // Stored again with the product that an older archive's intended usage implies.
    std::string expected = CellBytes(6, Rect32(10000000, 0, 10000000, 0));
    // Byte 9 follows 4 bytes of schema, 4 of scale and 1 of usage, so it is the product. The
    // directional rectangle passed above differs from the input for the same reason: the cell
    // stores what it filled in on loading.
    expected[9] = '\x01';
    EXPECT_EQ(Hex(Store(cell)), Hex(QByteArray::fromStdString(expected)));
}

TEST(CellArchives, OlderSchemasKeepTheInitialValuesOfWhatTheyLack)
{
    struct SCase
    {
        std::int32_t schema;
        std::uint32_t edition;
        std::uint8_t datum, positioning, height;
        QString comment;
    };
    // Each row shows where a field begins: edition at 3, vertical datum at 4, height units and
    // comment at 5, positioning units at 6. The stored values differ from the initial ones so that
    // the two can be told apart; depth units would show nothing, as their stored 1 is also the
    // initial value.
    for (const SCase& c : {SCase{2, 1, 0, 1, 1, {}}, SCase{3, 2, 0, 1, 1, {}}, SCase{4, 2, 3, 1, 1, {}},
                           SCase{5, 2, 3, 1, 2, u"hi"_s}, SCase{6, 2, 3, 2, 2, u"hi"_s}})
    {
        CCell cell;
        Load(cell, CellBytes(c.schema));
        EXPECT_EQ(cell.GetEditionNumber(), c.edition) << c.schema;
        EXPECT_EQ(cell.GetVerticalDatum(), c.datum) << c.schema;
        EXPECT_EQ(cell.GetPositioningUnits(), c.positioning) << c.schema;
        EXPECT_EQ(cell.GetHeightUnits(), c.height) << c.schema;
        EXPECT_EQ(cell.GetComment(), c.comment) << c.schema;
        EXPECT_EQ(cell.GetIssueDate().GetValue(), 45000.0) << c.schema;
        EXPECT_EQ(cell.GetDiscreteFeatures().size(), 1u) << c.schema;
    }
}

TEST(CellArchives, DamagedArchivesFailWithOneExceptionAndLeaveTheCellEmpty)
{
    const std::string good = CellBytes(6);
    // The offsets follow from the layout. In schema 2 the feature count is at 4 + 4 + 4 + 32 + 8 =
    // 52. The dependent list's back reference is 59 bytes from the end: its own 2, then 1 for the
    // index's schema, 48 for three rectangles and 8 for the offsets. Setting it to 1 names the
    // class instead of an object, and the wrong-class case names one that is not a feature.
    std::vector<std::pair<std::string, std::string>> cases = {
        {"schema 1", CellBytes(1)},
        {"schema 7", CellBytes(7)},
        {"count beyond the data", [&] { std::string b = CellBytes(2); b.replace(52, 4, Raw<std::int32_t>(0x7fffffff)); return b; }()},
        {"offset past the list", CellBytes(6, Rect32(0, 0, 0, 0), Raw<std::int32_t>(2) + Raw<std::uint16_t>(0) + Raw<std::uint16_t>(2))},
        {"offsets falling", CellBytes(6, Rect32(0, 0, 0, 0), Raw<std::int32_t>(3) + Raw<std::uint16_t>(0) + Raw<std::uint16_t>(1) + Raw<std::uint16_t>(0))},
        {"too many nodes", CellBytes(6, Rect32(0, 0, 0, 0), Raw<std::int32_t>(2000))},
        {"back reference to a class", [&] { std::string b = good; b.replace(b.size() - 59, 2, Raw<std::uint16_t>(1)); return b; }()},
        {"wrong class", [&] { std::string b = good; const std::string h = ClassHeader("CFeature_NoGeo"); b.replace(b.find(h), h.size(), ClassHeader("CVector_Point")); return b; }()},
    };
    // The good archive is 222 bytes, so the cuts at 1, 8, 15 and so on up to 218 fall in most
    // parts of the layout, the last one just before the two node offsets.
    for (std::size_t cut = 1; cut < good.size(); cut += 7)
        cases.emplace_back("cut at " + std::to_string(cut), good.substr(0, cut));
    for (const auto& [name, bytes] : cases)
    {
        CCell cell;
        EXPECT_THROW(Load(cell, bytes), win::CArchiveException) << name;
        // A late failure comes after features have already been read, so this also checks that
        // they are given up again.
        EXPECT_TRUE(IsEmpty(cell)) << name;
    }
    CCell cell;
    // The loop has already shown that schema 7 throws, and that the exception can be caught as a
    // win::CArchiveException. This part looks only at the more specific type and its message.
    try
    {
        Load(cell, CellBytes(7));
    }
    catch (const mfcx::CArchiveSchemaException& e)
    {
        EXPECT_TRUE(e.Message().startsWith(u"The archive is corrupted or uses"_s)) << e.Message().toStdString();
    }
}

TEST(CellArchives, CellFilesSkipTheirTwoHeaderWordsAndMissingFilesThrow)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"cell.dat"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The words 7 and 8 are arbitrary: the load succeeds only if these eight bytes are passed over
    // and not read as the schema.
    const std::string bytes = Raw<std::uint32_t>(7) + Raw<std::uint32_t>(8) + CellBytes(6);
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    // Closed before loading so that the bytes are on disk when the cell opens the file by name.
    file.close();

    CCell cell;
    cell.LoadFromCellFile(path);
    EXPECT_EQ(cell.GetDiscreteFeatures().size(), 1u);
    // The estimate is twice the file's size with its header words: 8 + 222 = 230 bytes give 460.
    EXPECT_EQ(cell.GetMemoryEstimate(), 2 * static_cast<std::int32_t>(bytes.size()));

    CCell missing;
    EXPECT_THROW(missing.LoadFromCellFile(dir.filePath(u"none.dat"_s)), win::CFileException);
}

TEST(Cells, IteratorVisitsDependentThenDiscreteFeatures)
{
    CCell empty;
    CCell::CFeatureIterator none(empty, false);
    // Next has to be called before the first feature can be read, and on an empty cell that first
    // call already returns false.
    EXPECT_FALSE(none.Next());

    CCell cell;
    Load(cell, CellBytes(6));
    std::vector<const CFeature*> all, discrete;
    // With false the iterator covers both lists, with true the discrete one alone. Next moves it
    // on, so the loop has no step of its own.
    for (CCell::CFeatureIterator it(cell, false); it.Next();)
        all.push_back(it.GetFeature());
    for (CCell::CFeatureIterator it(cell, true); it.Next();)
        discrete.push_back(it.GetFeature());
    EXPECT_EQ(all, (std::vector<const CFeature*>{cell.GetDependentFeatures()[0], cell.GetDiscreteFeatures()[0]}));
    EXPECT_EQ(discrete, (std::vector<const CFeature*>{cell.GetDiscreteFeatures()[0]}));
}

TEST(Cells, DumpLabelsDiscreteFeaturesAndTheirSlaves)
{
    // Kept in scope during the dump so that the text does not depend on the machine's locale.
    const pmx::CScopedLocaleProvider english(pmx::CFixedLocaleProvider::EnglishUS());
    CCell cell;
    Load(cell, CellBytes(6));
    QString text;
    QTextStream out(&text);
    cell.DumpText(out);
    // Empties the stream's buffer into the string before the string is examined.
    out.flush();
    EXPECT_TRUE(text.startsWith(u"2 Features. 1 Discrete Features.\nCell extent: "_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u", with lights: "_s));
    // The name 550/1/1 is padded to ten and five digits. The slave appears below as 1.1, numbered
    // under its master and indented further.
    EXPECT_TRUE(text.contains(u"\n1 =>  550 0000000001 00001 [1]"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"\n  1.1 =>    550 0000000002 00001 [2]"_s)) << text.toStdString();
}

namespace
{
class CPointlessCell : public CCell
{
public:
    // The override keyword makes the compiler confirm that this factory is virtual and has this
    // signature, so a derived cell can replace it.
    CFeature* CreateFeature_Point(const s57::SFeatureContext&) override { return nullptr; }
};

class CellFactories : public s57test::SpatialFeatures
{
};
} // namespace

TEST_F(CellFactories, EachFactoryMakesItsKindUncounted)
{
    s57::SFeatureContext context;
    // The record is a view of these bytes and the context holds plain pointers to the record and
    // the map, so all of them must last until the factories have run.
    const std::string bytes = zvtest::s57w::Record(1).Field("FRID", zvtest::s57w::Frid()).Build();
    const s57::CFeatureRecord record(zvtest::AsBytes(bytes), &m_ddr);
    const s57::SFeatureContext::FeatureMap none;
    context.record = &record;
    context.features = &none;
    CCell cell;
    struct SCase
    {
        CFeature* feature;
        int primitive;
    };
    for (const SCase& c : {SCase{cell.CreateFeature_NoGeo(context), s57::ePrimitiveNone},
                           SCase{cell.CreateFeature_Point(context), s57::ePrimitivePoint},
                           SCase{cell.CreateFeature_Sounding(context), s57::ePrimitiveSounding}})
    {
        ASSERT_NE(c.feature, nullptr);
        EXPECT_EQ(c.feature->GetPrimitive(), c.primitive);
        // The new feature has no holder yet: whoever calls the factory must either give it to one
        // or delete it, as this loop does.
        EXPECT_EQ(c.feature->GetReferenceCount(), 0);
        delete c.feature;
    }
    CPointlessCell derived;
    EXPECT_EQ(derived.CreateFeature_Point(context), nullptr);
}

namespace
{
// A cell whose features share their geometry: two points on one node, two lines on one edge and two
// areas over the same ring (so one area set), stored with the cell as their only holder.
class CellHolders : public s57test::SpatialFeatures
{
protected:
    std::string SharedGeometryCell()
    {
        s57::CVector_Point* node = m_topology.Node(100, 100);
        s57::CVector_Point* a = m_topology.Node(200, 200);
        s57::CVector_Point* b = m_topology.Node(300, 300);
        m_topology.Edge(100, a, b);
        // Makes edges 200 to 203, the ring that both areas below are built on.
        s57test::Rectangle(m_topology, 200, 0, 0, 1000, 1000);
        CCell cell;
        const std::vector<std::uint32_t> ring = {200, 201, 202, 203};
        for (CFeature* f : std::initializer_list<CFeature*>{
                 PointOn(75, node), PointOn(75, node), Edges<s57::CFeature_Line>(2, 30, {100}),
                 Edges<s57::CFeature_Line>(2, 30, {100}), Edges<s57::CFeature_Area>(3, 42, ring),
                 Edges<s57::CFeature_Area>(3, 42, ring)})
            cell.AddDiscreteFeature(f);
        // The index is part of what the cell stores, so it is built after the last feature has
        // been added and before Store.
        cell.BuildSpatialIndex();
        // The fixture gives up its own hold before the cell is stored. Otherwise the counts
        // written would include a holder that the loaded cell does not have, and the unchanged
        // bytes would be refused as well.
        LetGo();
        return Store(cell).toStdString();
    }
};
} // namespace

TEST_F(CellHolders, StoredCountsOtherThanTheirHoldersAreRefusedAndTheCellStaysEmpty)
{
    const std::string shared = SharedGeometryCell();
    CCell good;
    Load(good, shared);
    const auto& features = good.GetDiscreteFeatures();
    ASSERT_EQ(features.size(), 6u);
    // Features come back in pairs, points at 0, lines at 2 and areas at 4, and each shared object
    // is counted once for each feature of its pair.
    EXPECT_EQ(static_cast<const s57::CFeature_Point*>(features[0])->GetPoint().GetReferenceCount(), 2);
    EXPECT_EQ(static_cast<const s57::CFeature_Line*>(features[2])->GetEdges()[0]->GetReferenceCount(), 2);
    EXPECT_EQ(static_cast<const s57::CFeature_Area*>(features[4])->GetAreas().GetReferenceCount(), 2);

    // Each stored count is exactly its holders: one less frees the object while one still holds it
    // (the shared node, edge, area set and slave), or at least leaves a holder a count it never had;
    // one more is never released, so the object outlives the cell.
    const auto changed =
        [](std::string bytes, const std::string& className, std::size_t countAfterName, int by)
    {
        // The class name is followed by the object's first schema byte.
        const std::size_t at = bytes.find(className + "\x01") + className.size() + countAfterName;
        // The name is written out only where a class first appears, so this is the count of its
        // first object. Searching for the name with its schema byte keeps CVector_Area from
        // matching CVector_Areas. The count follows one byte after the name, or two for a point
        // feature.
        std::int32_t count = 0;
        std::memcpy(&count, bytes.data() + at, sizeof(count));
        bytes.replace(at, sizeof(count), Raw(count + by));
        return bytes;
    };
    for (const int by : {-1, 1})
    {
        std::string slave = CellBytes(6);
        const std::string slaveData = FeatureData(2, 2, "", 0);
        // The slave has no class name before it, only the tag 0x8001, so it is found by its whole
        // data. The master's differs in count and number, and the replacement has the same length,
        // so nothing else moves.
        slave.replace(slave.find(slaveData), slaveData.size(), FeatureData(2 + by, 2, "", 0));
        const std::vector<std::pair<std::string, std::string>> cases = {
            {"slave feature", slave},
            {"point feature", changed(shared, "CFeature_Point", 2, by)},
            {"node", changed(shared, "CVector_Point", 1, by)},
            {"edge", changed(shared, "CVector_Edge", 1, by)},
            {"face", changed(shared, "CVector_Area", 1, by)},
            {"area set", changed(shared, "CVector_Areas", 1, by)},
        };
        for (const auto& [name, bytes] : cases)
        {
            // A new cell for each case, so that nothing left by one load can affect the next.
            CCell cell;
            EXPECT_THROW(Load(cell, bytes), win::CArchiveException) << name << " " << by;
            EXPECT_TRUE(IsEmpty(cell)) << name << " " << by;
        }
    }
}
