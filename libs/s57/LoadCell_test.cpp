/*
 * Builds chart cells record by record as byte strings, loads them through the cell loader and
 * checks the lists, header values, log lines, exceptions and context lines that come out. Header,
 * Node, Feature and SquareArea give the bytes. Load passes them from memory, LoadWithCatalyst adds
 * a catalyst and an update history, and LoadFile goes through a path on disk. These three collect
 * the log through CLines, so expected results are plain strings that must match the loader's
 * wording exactly. The context list belongs to the thread and outlives a load, so a test that
 * reads it has to empty it first.
 */
#include "s57/LoadCell.h"

#include "archive/Archive.h"
#include "env/ContextScope.h"
#include "env/Exception.h"
#include "pmx/ProgressMonitor.h"
#include "s57/Cell.h"
#include "s57/CellCatalyst.h"
#include "s57/DerivedAttributes.h"
#include "s57/Feature.h"
#include "s57/VectorAreas.h"
#include "s57/VectorEdge.h"
#include "s57/VectorPoint.h"
#include "s57/VectorSounding.h"
#include "testing/TestData.h"
#include "testing/iso8211/S57Writer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include <unistd.h>

using namespace Qt::StringLiterals;
namespace w = zvtest::s57w;

namespace
{
// Log destination that keeps each text it is given in order of arrival. The level is not kept,
// because Write receives just the text.
class CLines : public pmx::CLogger::CDestination
{
public:
    void Write(const QString& text) override { lines << text; }
    QStringList lines;
};

// What a test can vary in Load. The defaults give a full load with default check settings and no
// cancel flag.
struct SLoad
{
    s57::SCheckSettings settings;
    // Expected log lines begin with this name, as in "T, Vector VI 0000000042, ...".
    QString name = u"T"_s;
    bool coverageOnly = false;
    // Points at the caller's flag, which must stay alive for the whole call; null passes no flag.
    const bool* cancel = nullptr;
};

// Loads bytes into the cell and returns every line of the load's log.
QStringList Load(s57::CCell& cell, const std::string& bytes, const SLoad& load = {})
{
    pmx::CProgressMonitor monitor;
    CLines lines;
    // One destination serves levels 0 to 2, so lines of different levels land in one list in the
    // order they were written. Tests that count lines rely on a logged line arriving here once,
    // not once per level.
    for (int level = 0; level < 3; ++level)
        monitor.AddDestination(level, &lines);
    // The null pointer, 0, empty list and false mean no catalyst, no update history and no
    // recording of a new catalyst. The tolerance 0.00003 is a fraction of the compilation scale:
    // at 50000 it is 1.5 m.
    s57::LoadCellFromMemory(cell, reinterpret_cast<const std::byte*>(bytes.data()),
                            static_cast<std::uint32_t>(bytes.size()), nullptr, 0, {}, false, monitor, load.cancel,
                            load.settings, load.name, load.coverageOnly, QString(), 0.00003, true);
    return lines.lines;
}

// Gives the whole cell as text, so that two cells can be compared in one step.
QString Dump(const s57::CCell& cell)
{
    QString text;
    QTextStream out(&text);
    cell.DumpText(out);
    out.flush();
    return text;
}

// The descriptive record comes first, then record 1 with DSID and DSSI and record 2 with DSPM, so
// the records a test appends start at number 3. The builder defaults give product 1, usage 5 and
// scale 50000, which several tests expect without setting them.
std::string Header(const w::SDsid& dsid = {}, const w::SDspm& dspm = {})
{
    return w::CellDdr().Build() + w::Record(1).Field("DSID", w::Dsid(dsid)).Field("DSSI", w::Dssi()).Build() +
           w::Record(2).Field("DSPM", w::Dspm(dspm)).Build();
}

// Coordinates are whole numbers of 0.0000001 degree: 500000000 is 50 degrees north and -10000000
// is 1 degree west. The rcnm 110 makes an isolated node and 120 a connected one; ids are counted
// apart for each kind.
std::string Node(std::uint16_t record, std::uint8_t rcnm, std::uint32_t rcid, std::int32_t lat, std::int32_t lon)
{
    return w::Record(record).Field("VRID", w::Vrid(rcnm, rcid)).Field("SG2D", w::Sg2d({{lat, lon}})).Build();
}

// The record number is also the feature's record id, so record 10 shows up as FE 0000000010. The
// identifier is agency 550, fidn and 1, printed as 550 0000000100 00001 for fidn 100. A prim of 1
// is a point, 2 a line, 3 an area and 0 no geometry. The callback adds its fields after FRID and
// FOID, before the record is closed.
std::string Feature(std::uint16_t record, std::uint8_t prim, std::uint16_t objl, std::uint32_t fidn,
                    const std::function<void(zvtest::RecordBuilder&)>& more = {})
{
    w::SFrid frid;
    frid.rcid = record;
    frid.prim = prim;
    frid.objl = objl;
    zvtest::RecordBuilder r = w::Record(record);
    r.Field("FRID", w::Frid(frid)).Field("FOID", w::Foid(550, fidn, 1));
    if (more)
        more(r);
    return r.Build();
}

// Three isolated nodes (one unused), an unused connected node, a light on node 1 that is the slave of
// a no-geometry master, a second feature with the light's FOID, and an M_COVR of CATCOV " 1 ".
std::string SmallCell()
{
    std::string b = Header();
    // No FSPT names the nodes 42 and 7, so these are the two that the removal lines must report.
    // Node 2 is named by feature 12, which is dropped as a duplicate, and by coverage 13, so it
    // stays referenced whatever becomes of the duplicate.
    b += Node(3, 110, 1, 500000000, -10000000) + Node(4, 110, 42, 500100000, -10000000) +
         Node(5, 120, 7, 500200000, -10000000) + Node(6, 110, 2, 500300000, -10100000);
    b += Feature(10, 1, 75, 100, [](auto& r) { r.Field("FSPT", w::Fspt({{110, 1, 255, 255, 0, 255}})); });
    // The pointer names the light by its identifier 550, 100, 1, and the 2 makes it the slave of
    // this feature. That is what moves the light from the discrete to the dependent list.
    b += Feature(11, 0, 400, 101, [](auto& r) { r.Field("FFPT", w::Ffpt({{550, 100, 1, 2, ""}})); });
    b += Feature(12, 1, 17, 100, [](auto& r) { r.Field("FSPT", w::Fspt({{110, 2, 255, 255, 0, 255}})); });
    b += Feature(13, 1, 302, 102, [](auto& r) {
        r.Field("ATTF", w::Attributes({{18, " 1 "}})).Field("FSPT", w::Fspt({{110, 2, 255, 255, 0, 255}}));
    });
    return b;
}

int CountClass(const std::vector<s57::CFeature*>& list, int objl)
{
    return static_cast<int>(std::count_if(list.begin(), list.end(), [objl](auto* f) { return f->GetObjectClass() == objl; }));
}
} // namespace

TEST(LoadCell, BuildsListsReportsUnusedVectorsAndKeepsTheFirstOfDuplicateIdentifiers)
{
    {
        // Without statistics the duplicate is dropped just the same, without a line.
        s57::CCell quiet;
        const QStringList lines = Load(quiet, SmallCell());
        EXPECT_EQ(quiet.GetDiscreteFeatures().size(), 2u);
        EXPECT_TRUE(lines.filter(u"More than one feature"_s).isEmpty()) << lines.join(u'\n').toStdString();
    }
    s57::CCell cell;
    SLoad load;
    // Turns on the line about the duplicate, which the quiet load above must not write. The
    // CellStats line checked below comes from this load too.
    load.settings.statistics = 1;
    const QStringList lines = Load(cell, SmallCell(), load);
    // The master is discrete, its slave the light dependent; the second FOID 100 is dropped.
    ASSERT_EQ(cell.GetDiscreteFeatures().size(), 2u);
    EXPECT_EQ(CountClass(cell.GetDiscreteFeatures(), 400), 1);
    EXPECT_EQ(CountClass(cell.GetDiscreteFeatures(), 302), 1);
    ASSERT_EQ(cell.GetDependentFeatures().size(), 1u);
    EXPECT_EQ(cell.GetDependentFeatures()[0]->GetObjectClass(), 75);
    // A finished load reports the size of its bytes as the memory estimate; a cancelled one leaves
    // it at 0, as CancelFlagReturnsWithHeaderOnly checks.
    EXPECT_EQ(cell.GetMemoryEstimate(), static_cast<int>(SmallCell().size()));
    EXPECT_EQ(cell.GetCompilationScale(), 50000);
    EXPECT_EQ(cell.GetUsage().product, 1);
    EXPECT_EQ(cell.GetUsage().usage, 5);
    EXPECT_FALSE(cell.GetExtent().IsEmpty());

    // The second number of the identifier is padded to ten digits and the third to five.
    EXPECT_TRUE(lines.contains(u"T, More than one feature in this cell has FeatureIdentifier 550 0000000100 00001."_s))
        << lines.join(u'\n').toStdString();
    // The lists are compared whole, so this also fixes the order, isolated nodes before connected
    // ones, and shows that no referenced vector is reported.
    const QStringList removed = lines.filter(u"which is not referenced"_s);
    EXPECT_EQ(removed, QStringList({u"T, Vector VI 0000000042, which is not referenced by any feature, found and removed."_s,
                                    u"T, Vector VC 0000000007, which is not referenced by any feature, found and removed."_s}));
    EXPECT_EQ(lines.filter(u"CellStats: T, Time = "_s).size(), 1);
    // The time in the line differs from run to run, so the line is checked by its end alone. The
    // cell has nodes and point features but no edges, which is why each count after the file size
    // is 0.
    EXPECT_TRUE(lines.filter(u"CellStats"_s).value(0).endsWith(
        u"FileSize(bytes) = %1, OriginalVertices = 0, DuplicateVerticesRemoved = 0, Edges = 0, FinalVertices = 0, nArcs = 0"_s
            .arg(SmallCell().size())));
}

// Calls RemoveUnreferencedVectors directly with a local vector type, since GetReferenceCount is
// all it needs from one. This allows ids that would be tedious to reach through a whole cell.
TEST(LoadCell, UnreferencedVectorLinesAsTheGeneralFormatterWritesThem)
{
    struct SVector
    {
        int references;
        int GetReferenceCount() const { return references; }
    };
    // A count of 1 is treated as unreferenced and removed, while 2 means that something still uses
    // the vector.
    SVector held{2}, unheld{1};
    // Listed in ascending order because a std::map is walked by key, so the expected lines can be
    // built in the same loop order. The values test the ten-digit field: 7 gets nine leading
    // zeros, 999999999 one, 1000000000 none, and 4294967295 is the largest 32-bit id.
    const std::uint32_t ids[] = {0, 7, 42, 999999999, 1000000000, 1234567890, 4294967295u};
    for (const QString& name : {QString(), u"T"_s})
    {
        // The entries are plain pointers to two objects on the stack, one of them shared by seven
        // ids. Removal may therefore erase entries but must not delete what they point to.
        std::map<std::uint32_t, SVector*> vectors;
        for (const std::uint32_t id : ids)
            vectors[id] = &unheld;
        vectors[5] = &held;
        pmx::CLogger log;
        CLines lines;
        log.AddDestination(pmx::CLogger::eLevelTechnical, &lines);
        s57::RemoveUnreferencedVectors(vectors, u"VE"_s, &log, name);
        // With an empty name the line starts at "Vector", without a stray comma. Ids are written
        // in base 10 with zeros up to ten digits, so 42 becomes 0000000042.
        QStringList expected;
        for (const std::uint32_t id : ids)
            expected << (name.isEmpty() ? QString() : name + u", "_s) + u"Vector VE "_s +
                            u"%1"_s.arg(id, 10, 10, QChar(u'0')) +
                            u", which is not referenced by any feature, found and removed."_s;
        EXPECT_EQ(lines.lines, expected);
        // The one left is the held vector 5, which must not have been reported either.
        EXPECT_EQ(vectors.size(), 1u);
    }
}

// Statistics are switched on to show that a coverage-only load stays silent even then. Of the four
// features in SmallCell just the one of class 302 is kept; the light, its master and the duplicate
// are left out.
TEST(LoadCell, CoverageOnlyKeepsCoverageAndLogsNothing)
{
    s57::CCell cell;
    SLoad load;
    load.settings.statistics = 1;
    load.coverageOnly = true;
    const QStringList lines = Load(cell, SmallCell(), load);
    ASSERT_EQ(cell.GetDiscreteFeatures().size(), 1u);
    EXPECT_EQ(cell.GetDiscreteFeatures()[0]->GetObjectClass(), 302);
    EXPECT_TRUE(cell.GetDependentFeatures().empty());
    EXPECT_TRUE(lines.filter(u"not referenced"_s).isEmpty());
    EXPECT_TRUE(lines.filter(u"CellStats"_s).isEmpty());
}

// The flag is already set when the load begins. The load then returns normally instead of
// throwing: the header has been read, so the scale is there, but no feature follows and the memory
// estimate stays 0.
TEST(LoadCell, CancelFlagReturnsWithHeaderOnly)
{
    s57::CCell cell;
    const bool cancel = true;
    SLoad load;
    load.cancel = &cancel;
    Load(cell, SmallCell(), load);
    EXPECT_EQ(cell.GetCompilationScale(), 50000);
    EXPECT_TRUE(cell.GetDiscreteFeatures().empty());
    EXPECT_TRUE(cell.GetDependentFeatures().empty());
    EXPECT_EQ(cell.GetMemoryEstimate(), 0);
}

// Sets header values that differ from what the other tests expect by default, so each one checked
// must have come from the file. A cell without vectors or features is accepted, and its extent
// stays empty.
TEST(LoadCell, HeaderOnlyFileGivesHeaderValuesAndNoFeatures)
{
    w::SDsid dsid;
    dsid.intu = 0x85; // kept as it is outside products 10, 20 and 200
    dsid.edtn = "3";
    dsid.updn = "0";
    dsid.agen = 540;
    w::SDspm dspm;
    dspm.cscl = 22000;
    dspm.sdat = 12;
    s57::CCell cell;
    Load(cell, Header(dsid, dspm));
    EXPECT_EQ(cell.GetUsage().product, 1);
    EXPECT_EQ(cell.GetUsage().usage, 0x85);
    EXPECT_EQ(cell.GetEditionNumber(), 3u);
    EXPECT_EQ(cell.GetAgency().code, 540);
    EXPECT_EQ(cell.GetCompilationScale(), 22000);
    EXPECT_EQ(cell.GetSoundingDatum(), 12);
    EXPECT_TRUE(cell.GetDiscreteFeatures().empty());
    EXPECT_TRUE(cell.GetExtent().IsEmpty());
}

TEST(LoadCell, IsolatedNodesAreSoundingsByTheirFirstDepth)
{
    // The first SG3D's VE3D makes a VI a sounding: four bytes of binary, or text that reads as a number.
    struct SCase
    {
        const char* what;
        const char* format;
        // A std::string with an explicit length, because the binary depths contain zero bytes at
        // which a plain literal would end.
        std::string depth;
        // The kind that the removal line gives the node: VS when it was read as a sounding, VI
        // when it was read as an ordinary isolated node.
        const char* kind;
    };
    // The depth is 125 as a little-endian integer of four bytes, the same in three bytes, the text
    // 0125, and four blanks. The first and third count as depths; three bytes are too short and
    // blanks are no number.
    for (const SCase& c :
         {SCase{"binary, four bytes", "(2b24,b24)", std::string("\x7D\x00\x00\x00", 4), "VS"},
          SCase{"binary, three bytes", "(2b24,b13)", std::string("\x7D\x00\x00", 3), "VI"},
          SCase{"text", "(2b24,A(4))", "0125", "VS"}, SCase{"text of blanks", "(2b24,A(4))", "    ", "VI"}})
    {
        SCOPED_TRACE(c.what);
        // Each case needs a descriptive record of its own, since the format given there for SG3D
        // tells the loader how wide a depth is and whether it is binary or text.
        zvtest::DdrBuilder ddr = w::CellDdr();
        ddr.Field("SG3D",
                  {"3-D coordinate (sounding array) field", "*YCOO!XCOO!VE3D", c.format, "2500;&   "});
        // Header puts the ordinary descriptive record in front. Cutting off exactly its length
        // leaves records 1 and 2, which then follow the descriptive record of this case.
        const std::string bytes =
            ddr.Build() + Header().substr(w::CellDdr().Build().size()) +
            w::Record(3)
                .Field("VRID", w::Vrid(110, 5))
                .Field("SG3D", zvtest::FieldBuilder().s4(500000000).s4(-10000000).Raw(c.depth))
                .Build();
        s57::CCell cell;
        const QStringList lines = Load(cell, bytes);
        // No feature uses the node, so it is removed, and the line about that is where its kind
        // becomes visible.
        EXPECT_EQ(
            lines.filter(u"which is not referenced"_s),
            QStringList{
                u"T, Vector %1 0000000005, which is not referenced by any feature, found and removed."_s.arg(
                    QString::fromLatin1(c.kind))});
    }
}

namespace
{
// An area feature on one closed edge round the square from (lat, lon), size degrees a side.
std::string SquareArea(std::uint16_t record, std::uint16_t objl, std::uint32_t id, std::int32_t lat,
                       std::int32_t lon, std::int32_t size,
                       const std::vector<std::pair<std::uint16_t, std::string>>& attributes)
{
    // Uses three record numbers, for the node, the edge and the feature, so the caller's next
    // record is record + 3. The node, the edge and the feature's identifier all take the same id.
    std::string b = Node(record, 120, id, lat, lon);
    // The edge starts and ends at the same node and lists the other three corners, so the ring
    // closes without repeating a corner. From (0, 0) with size 10000000 it runs through (1, 0),
    // (1, 1) and (0, 1) degrees and back.
    b += w::Record(static_cast<std::uint16_t>(record + 1))
             .Field("VRID", w::Vrid(130, id))
             .Field("VRPT", w::Vrpt({{120, id, 1, 1, 255, 255}, {120, id, 1, 1, 255, 255}}))
             .Field("SG2D", w::Sg2d({{lat + size, lon}, {lat + size, lon + size}, {lat, lon + size}}))
             .Build();
    b += Feature(
        static_cast<std::uint16_t>(record + 2), 3, objl, id,
        [&](auto& r) {
            r.Field("ATTF", w::Attributes(attributes)).Field("FSPT", w::Fspt({{130, id, 1, 1, 0, 255}}));
        });
    return b;
}

// An absent attribute gives "-", so a missing value fails the comparison with a readable text and
// the null pointer is never used.
QString AttributeText(const s57::CFeature& feature, std::uint16_t code)
{
    const char16_t* value = nullptr;
    return feature.GetAttributes().FindValue(code, value) ? s57::BlockText(value) : u"-"_s;
}
} // namespace

TEST(LoadCell, CoverageAreasAndTheOfficialFlag)
{
    // A light at 50 N 1 W and a coverage area of one degree at the equator. The area widens the cell's
    // extent unless it is a no-coverage area; the data set name says whether the data are official.
    struct SCase
    {
        // The names differ in their first character: a letter gives OFFICL 1, the digits 0 and 9
        // give 0. The characters / and : are the neighbours of 0 and 9 in ASCII, so they catch a
        // digit test that is off by one. A leading / also separates a directory, so it is absent
        // from the expected cell name.
        const char* dsnm;
        const char* catcov;
        const char* officl;
        const char* celnam;
        bool inExtent;
    };
    // The characters either side of the digits count as letters; the name is the file name's title.
    for (const SCase& c :
         {SCase{"GB5X01SW.000", "1", "1", "GB5X01SW", true},
          SCase{"0B5X01SW.000", "1", "0", "0B5X01SW", true},
          SCase{"9B5X01SW.000", "1", "0", "9B5X01SW", true}, SCase{"/B5X01SW.000", "1", "1", "B5X01SW", true},
          SCase{":B5X01SW.000", "1", "1", ":B5X01SW", true},
          SCase{"GB5X01SW.000", "2", "1", "GB5X01SW", false}})
    {
        SCOPED_TRACE(testing::Message() << c.dsnm << " " << c.catcov);
        w::SDsid dsid;
        dsid.dsnm = c.dsnm;
        // Records are numbered by hand: node 3, then 4 to 6 for the three records of SquareArea,
        // then 7 for the light.
        std::string bytes = Header(dsid) + Node(3, 110, 1, 500000000, -10000000);
        bytes += SquareArea(4, 302, 9, 0, 0, 10000000, {{18, c.catcov}});
        bytes += Feature(7, 1, 75, 100,
                         [](auto& r) {
                             r.Field("FSPT", w::Fspt({{110, 1, 255, 255, 0, 255}}));
                         });
        s57::CCell cell;
        const QStringList lines = Load(cell, bytes);
        ASSERT_EQ(cell.GetDiscreteFeatures().size(), 2u) << lines.join(u'\n').toStdString();
        const auto& list = cell.GetDiscreteFeatures();
        const auto coverage =
            std::find_if(list.begin(), list.end(), [](auto* f) { return f->GetObjectClass() == 302; });
        ASSERT_NE(coverage, list.end());
        EXPECT_EQ(AttributeText(**coverage, s57::eAttrOfficial), QString::fromLatin1(c.officl));
        EXPECT_EQ(AttributeText(**coverage, s57::eAttrCellName), QString::fromLatin1(c.celnam));
        // The area's south side lies at 0 and the light at 500000000, so the extent's south is 0
        // exactly when the area was counted. With CATCOV 2 the light alone sets the extent, and
        // its north is the same in both cases.
        EXPECT_EQ(cell.GetExtent().south == 0, c.inExtent) << cell.GetExtent().ToString().toStdString();
        EXPECT_EQ(cell.GetExtent().north, 500000000);
    }
}

// Each case must throw a CExceptionUser with exactly the given description. The bad parts are of
// different kinds: header values, a missing descriptive record, a vector that refers to nothing,
// and a file that stops early.
TEST(LoadCell, RefusesBadFiles)
{
    w::SDsid update;
    // Exchange purpose 2 marks an update file, which is refused and not applied.
    update.expp = 2;
    w::SDspm noComf;
    // Stored coordinates are divided by this factor, so 0 cannot be used and is refused as
    // unreadable.
    noComf.comf = 0;
    // The edge names connected nodes 1 and 2, and neither is in the file. An edge cannot do
    // without its end nodes, so the whole cell is refused.
    std::string edgeWithoutNodes = Header() + w::Record(3)
                                                  .Field("VRID", w::Vrid(130, 9))
                                                  .Field("VRPT", w::Vrpt({{120, 1, 1, 1, 255, 255}, {120, 2, 1, 1, 255, 255}}))
                                                  .Field("SG2D", w::Sg2d({{0, 0}}))
                                                  .Build();
    // The truncated case drops the last ten bytes of this cell, so the leader of its last record
    // promises more bytes than are left.
    const std::string whole = SmallCell();
    struct SCase
    {
        const char* what;
        std::string bytes;
        QString description;
    };
    for (const SCase& c :
         {SCase{"update", Header(update), u"Unexpected Exchange Purpose"_s},
          SCase{"no COMF", Header({}, noComf),
                u"Unable to read the coordinate multiplication factor (COMF)"_s},
          SCase{"no DDR", std::string("not a cell at all, no leader"),
                u"Unable to read the Data Descriptive Record."_s},
          SCase{"edge", edgeWithoutNodes,
                u"T, Vector VE 0000000009 could not be loaded because one of its end nodes is missing."_s},
          SCase{"truncated", whole.substr(0, whole.size() - 10), u"Unexpected end of file"_s}})
    {
        SCOPED_TRACE(c.what);
        s57::CCell cell;
        try
        {
            Load(cell, c.bytes);
            // Reached when the load returns without throwing; without this line an accepted bad
            // file would pass the test.
            ADD_FAILURE() << "accepted";
        }
        catch (const env::CExceptionUser& e)
        {
            EXPECT_EQ(e.GetDescription(), c.description);
        }
    }
}

TEST(LoadCell, RecordsOutOfOrderOrRepeatedKeepTheirMeaning)
{
    // Edge 9 twice in a row: the second replaces the first. Edge 8 after it, and features 5, 5, 3, 3, 4:
    // the first feature of an identifier is kept, whatever came before it, and one between goes in.
    const auto edge = [](std::uint16_t record, std::uint32_t id, std::int32_t lat)
    {
        // The single point between the end nodes sits at longitude 0 and the given latitude, so
        // the latitude later tells which edge a feature was built on.
        return w::Record(record)
            .Field("VRID", w::Vrid(130, id))
            .Field("VRPT", w::Vrpt({{120, 1, 1, 1, 255, 255}, {120, 2, 1, 1, 255, 255}}))
            .Field("SG2D", w::Sg2d({{lat, 0}}))
            .Build();
    };
    const auto line = [](std::uint16_t record, std::uint16_t objl, std::uint32_t fidn, std::uint32_t edgeId)
    {
        return Feature(record, 2, objl, fidn,
                       [edgeId](auto& r) { r.Field("FSPT", w::Fspt({{130, edgeId, 1, 1, 2, 255}})); });
    };
    // Edge 9 is written at 1 degree and again at 2 degrees, edge 8 at 3 degrees. The classes 30 to
    // 34 tell the five features apart: 31 repeats identifier 5 of class 30, and 33 repeats
    // identifier 3 of class 32. So 30, 32 and 34 must remain.
    const std::string bytes = Header() + Node(3, 120, 1, 0, -10000000) + Node(4, 120, 2, 0, 10000000) +
                              edge(5, 9, 10000000) + edge(6, 9, 20000000) + edge(7, 8, 30000000) +
                              line(10, 30, 5, 9) + line(11, 31, 5, 8) + line(12, 32, 3, 8) + line(13, 33, 3, 9) +
                              line(14, 34, 4, 9);
    s57::CCell cell;
    SLoad load;
    load.settings.statistics = 1;
    const QStringList lines = Load(cell, bytes, load);
    // Keyed by class, so a duplicate kept by mistake shows as an extra entry. A feature that is
    // not a line gives a null pointer, which the check on the three entries catches before they
    // are used.
    std::map<int, const s57::CFeature_Line*> byClass;
    for (const s57::CFeature* feature : cell.GetDiscreteFeatures())
        byClass[feature->GetObjectClass()] = dynamic_cast<const s57::CFeature_Line*>(feature);
    ASSERT_EQ(byClass.size(), 3u) << lines.join(u'\n').toStdString();
    ASSERT_TRUE(byClass[30] && byClass[32] && byClass[34]);
    EXPECT_EQ(byClass[30]->GetLongName().FIDN, 5u);
    EXPECT_EQ(byClass[32]->GetLongName().FIDN, 3u);
    EXPECT_EQ(byClass[34]->GetLongName().FIDN, 4u);
    // GetPositions holds the points between the end nodes, so the first one is the edge's own
    // point and not node 1 at latitude 0. An edge without points gives -1, which matches no
    // expected latitude.
    const auto middleLat = [](const s57::CFeature_Line& feature)
    {
        const auto& points = feature.GetEdges().at(0)->GetPositions();
        return points.empty() ? -1 : points[0].lat;
    };
    // A latitude of 20000000 is that of the second edge 9, so the later vector won. For class 32,
    // 30000000 means edge 8, so the earlier feature won over class 33, which lies on edge 9.
    EXPECT_EQ(middleLat(*byClass[30]), 20000000);
    EXPECT_EQ(middleLat(*byClass[32]), 30000000);
    EXPECT_EQ(lines.filter(u"More than one feature in this cell has FeatureIdentifier 550 0000000005 00001."_s).size(),
              1);
    EXPECT_EQ(lines.filter(u"More than one feature in this cell has FeatureIdentifier 550 0000000003 00001."_s).size(),
              1);
}

TEST(LoadCell, AFeatureThatFailsNamesItselfInTheContext)
{
    // A primitive no feature kind has refuses the cell; the context says which feature was being read,
    // by its identifier, or by nothing when it has none.
    struct SCase
    {
        const char* what;
        std::string feature;
        QString context;
    };
    // Built by hand because Feature always writes a FOID, and this case needs a record without
    // one.
    zvtest::RecordBuilder noFoid = w::Record(10);
    w::SFrid frid;
    frid.rcid = 10;
    frid.prim = 7;
    noFoid.Field("FRID", w::Frid(frid));
    for (const SCase& c : {SCase{"identified", Feature(10, 7, 75, 4321), u"Reading feature 550 0000004321 00001"_s},
                           SCase{"unidentified", noFoid.Build(), u"Reading feature "_s}})
    {
        SCOPED_TRACE(c.what);
        // Context lines stay with the thread until they are taken, so those of earlier loads are
        // cleared before this one is searched.
        env::GetThreadContexts().TakeAll();
        s57::CCell cell;
        EXPECT_THROW(Load(cell, Header() + Node(3, 110, 1, 500000000, -10000000) + c.feature), env::CExceptionUser);
        const env::CContextList contexts = env::GetThreadContexts().TakeAll();
        // The scope is found by its number 840 and not by its text, so a wrong text fails in the
        // comparison below with both texts shown. This number has to follow the one the loader
        // gives its feature scope.
        const auto scope = std::find_if(contexts.begin(), contexts.end(),
                                        [](const env::SContext& context) { return context.line == 840; });
        ASSERT_NE(scope, contexts.end());
        EXPECT_EQ(scope->what, c.context);
        EXPECT_EQ(scope->detail, QString());
        EXPECT_EQ(scope->sourceFile, u"Cell_Load"_s);
        // The scope must leave one line, not one for each level the exception passes through.
        EXPECT_EQ(std::count_if(contexts.begin(), contexts.end(),
                                [](const env::SContext& context) { return context.line == 840; }),
                  1);
    }
    // A feature that loads leaves no context behind.
    env::GetThreadContexts().TakeAll();
    s57::CCell cell;
    Load(cell, SmallCell());
    EXPECT_TRUE(env::GetThreadContexts().empty());
}

namespace
{
// Adds nothing to the point feature. Its type alone shows, through a dynamic_cast, which factory
// made the object.
class CStation : public s57::CFeature_Point
{
public:
    explicit CStation(const s57::SFeatureContext& context) : s57::CFeature_Point(context) {}
};

// The application's kind of cell: stations from points, nothing else with geometry.
class CStationCell : public s57::CCell
{
public:
    // The new object is handed to the caller; this class keeps no pointer to it.
    s57::CFeature* CreateFeature_Point(const s57::SFeatureContext& context) override { return new CStation(context); }
    s57::CFeature* CreateFeature_Line(const s57::SFeatureContext&) override { return nullptr; }
    s57::CFeature* CreateFeature_Area(const s57::SFeatureContext&) override { return nullptr; }
    s57::CFeature* CreateFeature_Sounding(const s57::SFeatureContext&) override { return nullptr; }
};
} // namespace

TEST(LoadCell, ProductHundredCellReachesTheDerivedPointFactory)
{
    // The factories are virtual members of the cell, so the class of cell passed to the loader
    // decides which feature types it creates. The loader itself takes any CCell.
    CStationCell cell;
    s57::SLoadCellRequest request;
    request.path = zvtest::SourceFile(u"testing/iso8211/cells/maker-cell.000"_s);
    s57::LoadCell(cell, request);
    EXPECT_EQ(cell.GetUsage().product, 100);
    ASSERT_EQ(cell.GetDiscreteFeatures().size(), 1u);
    EXPECT_NE(dynamic_cast<CStation*>(cell.GetDiscreteFeatures()[0]), nullptr);
    EXPECT_EQ(cell.GetDiscreteFeatures()[0]->GetObjectClass(), 75);
}

TEST(LoadCell, CommittedCellsLoadEveryFeatureAndSurviveTheArchive)
{
    // The JSON file lists the features of each committed cell. Their number is compared with
    // discrete and dependent features together, since a feature may end up in either list.
    const QJsonObject records = QJsonDocument::fromJson(zvtest::ReadSourceFile(u"testing/iso8211/cells/records.json"_s)).object();
    for (const char* stem : {"gdal-cell", "maker-cell"})
    {
        SCOPED_TRACE(stem);
        s57::CCell cell;
        s57::SLoadCellRequest request;
        request.path = zvtest::SourceFile(u"testing/iso8211/cells/"_s + QString::fromLatin1(stem) + u".000"_s);
        s57::LoadCell(cell, request);
        const auto expected = records[QString::fromLatin1(stem)].toObject()[u"features"_s].toArray().size();
        EXPECT_EQ(static_cast<qsizetype>(cell.GetDiscreteFeatures().size() + cell.GetDependentFeatures().size()), expected);

        // The buffer is shared by two archives. The storing one is closed and destroyed at the end
        // of the inner scope, before the loading one starts to read the bytes.
        QByteArray bytes;
        {
            arch::CArchive ar(bytes, arch::CArchive::store);
            cell.Serialize(ar);
            ar.Close();
        }
        s57::CCell again;
        arch::CArchive ar(bytes, arch::CArchive::load);
        again.Serialize(ar);
        // The comparison reaches as far as DumpText prints; a member that is stored but not dumped
        // would not be noticed here.
        EXPECT_EQ(Dump(again), Dump(cell));
    }
}

TEST(LoadCell, MissingFileIsRefused)
{
    // The directory is new and empty, so the file name is certain not to exist.
    QTemporaryDir dir;
    s57::CCell cell;
    s57::SLoadCellRequest request;
    request.path = dir.filePath(u"none.000"_s);
    EXPECT_THROW(s57::LoadCell(cell, request), env::CExceptionUser);
}

namespace
{
// Nodes at the equator 0.01 degree apart and an edge between them over a bump (kept at any tolerance),
// on the way up three points of which the middle one lies 0.1 m off the straight line: a vertex tolerance
// above 0.1 m leaves begin, bump and end (3 vertices), one below keeps all 6. A line feature uses it.
std::string BentEdgeCell(const w::SDsid& dsid, const w::SDspm& dspm = {})
{
    std::string b = Header(dsid, dspm) + Node(3, 120, 1, 0, 0) + Node(4, 120, 2, 0, 100000);
    // On the straight line from (0, 0) to (6000, 60000) the point at longitude 45000 would have
    // latitude 4500. It has 4509, which is 9 units of 0.0000001 degree or about 0.1 m off. The
    // last point, at 9000, is the bump before the edge falls back to latitude 0. Two nodes and
    // four points make the 6 vertices.
    b += w::Record(5)
             .Field("VRID", w::Vrid(130, 9))
             .Field("VRPT", w::Vrpt({{120, 1, 1, 1, 255, 255}, {120, 2, 1, 1, 255, 255}}))
             .Field("SG2D", w::Sg2d({{3000, 30000}, {4509, 45000}, {6000, 60000}, {9000, 90000}}))
             .Build();
    b += Feature(6, 2, 43, 200, [](auto& r) { r.Field("FSPT", w::Fspt({{130, 9, 1, 255, 0, 255}})); });
    return b;
}

// Cuts the part from the label to the next comma, for example "FinalVertices = 3". Without a
// CellStats line the result is empty, so the load must have statistics on.
QString FinalVertices(const QStringList& lines)
{
    const QString stats = lines.filter(u"CellStats"_s).value(0);
    return stats.mid(stats.indexOf(u"FinalVertices"_s)).section(u',', 0, 0);
}
} // namespace

TEST(LoadCell, ProductsGiveUsageScaleAndVertexTolerance)
{
    struct SCase
    {
        const char* what;
        std::uint8_t prsp;
        const char* psdn;
        std::uint8_t intu;
        std::uint32_t cscl;
        // The product the cell reports is the prsp value, except for AML: 57 together with the
        // product name CLB becomes 104.
        int product;
        // The value 0x85, which is 133, comes out as 10 for products 10 and 20, and 0xB2, which is
        // 178, as 5 for product 200. For product 1 the header test expects 0x85 to stay as it is.
        int usage;
        // The two unscaled cases report scale 1 and not the scale their tolerance is worked out
        // from.
        int scale;
        // The tolerance in metres is not visible from outside, so it is read off from whether the
        // point 0.1 m off the line survives. The unscaled cases carry a file scale that would give
        // the opposite count: product 80 says 1000, which would keep 6, and AML usage 100 says
        // 50000, which would leave 3.
        const char* finalVertices;
    };
    // Tolerance 0.00003 of the compilation scale: 1.5 m at 50000, 0.03 m at 1000. Unscaled products
    // use 10000 (0.3 m) for product 80 and 1000 (0.03 m) for AML usage 100 whatever the file says.
    for (const SCase& c :
         {SCase{"ENC", 1, "", 5, 50000, 1, 5, 50000, "FinalVertices = 3"},
          SCase{"ENC, large scale", 1, "", 5, 1000, 1, 5, 1000, "FinalVertices = 6"},
          SCase{"product 80", 80, "", 5, 1000, 80, 5, 1, "FinalVertices = 3"},
          SCase{"AML usage 100", 57, "CLB", 100, 50000, 104, 100, 1, "FinalVertices = 6"},
          SCase{"AML usage 5", 57, "CLB", 5, 50000, 104, 5, 50000, "FinalVertices = 3"},
          SCase{"product 10, usage bit 7", 10, "", 0x85, 50000, 10, 10, 50000, "FinalVertices = 3"},
          SCase{"product 20, usage bit 7", 20, "", 0x85, 50000, 20, 10, 50000, "FinalVertices = 3"},
          SCase{"product 200, usage bit 7", 200, "", 0xB2, 50000, 200, 5, 50000, "FinalVertices = 3"}})
    {
        SCOPED_TRACE(c.what);
        w::SDsid dsid;
        dsid.prsp = c.prsp;
        dsid.psdn = c.psdn;
        dsid.intu = c.intu;
        w::SDspm dspm;
        dspm.cscl = c.cscl;
        s57::CCell cell;
        SLoad load;
        load.settings.statistics = 1;
        const QStringList lines = Load(cell, BentEdgeCell(dsid, dspm), load);
        EXPECT_EQ(cell.GetUsage().product, c.product);
        EXPECT_EQ(cell.GetUsage().usage, c.usage);
        EXPECT_EQ(cell.GetCompilationScale(), c.scale);
        EXPECT_EQ(FinalVertices(lines), QString::fromLatin1(c.finalVertices)) << lines.join(u'\n').toStdString();
        EXPECT_EQ(cell.GetDiscreteFeatures().size(), 1u);
    }
}

namespace
{
// Holds just a version, a tolerance and an empty vas element. The tolerance is passed as text and
// goes into the document exactly as written.
QByteArray CatalystXml(int edition, int update, const char* tolerance)
{
    return QByteArray("<?xml version=\"1.0\"?><catalyst><schema>1</schema><edtn>") + QByteArray::number(edition) +
           "</edtn><updn>" + QByteArray::number(update) + "</updn><et>" + tolerance + "</et><vas></vas></catalyst>";
}

struct SCatalystLoad
{
    QStringList lines;
    QString finalVertices;
};

// Works like Load but always with statistics on, so that the vertex count can be read from the
// log. An empty catalyst is passed as a null pointer with size 0. With create set, the load
// records a catalyst of its own in the cell.
SCatalystLoad LoadWithCatalyst(s57::CCell& cell, const std::string& bytes, const QByteArray& catalyst,
                               const std::vector<s57::SUpdateHistoryEntry>& history, bool create)
{
    pmx::CProgressMonitor monitor;
    CLines lines;
    for (int level = 0; level < 3; ++level)
        monitor.AddDestination(level, &lines);
    s57::SCheckSettings settings;
    settings.statistics = 1;
    s57::LoadCellFromMemory(cell, reinterpret_cast<const std::byte*>(bytes.data()),
                            static_cast<std::uint32_t>(bytes.size()), catalyst.isEmpty() ? nullptr : catalyst.constData(),
                            static_cast<std::uint32_t>(catalyst.size()), history, create, monitor, nullptr, settings,
                            u"T"_s, false, QString(), 0.00003, true);
    return {lines.lines, FinalVertices(lines.lines)};
}

// The two sets are the same for each entry, so the cases differ in edition and update alone. They
// are held by shared pointers, so copying an entry into a history does not copy the sets.
s57::SUpdateHistoryEntry Update(std::uint32_t edition, std::int32_t update)
{
    return {edition, update, std::make_shared<std::set<std::uint32_t>>(std::set<std::uint32_t>{1}),
            std::make_shared<std::set<std::uint32_t>>(std::set<std::uint32_t>{9})};
}
} // namespace

// The cell is edition 1 update 2; a catalyst read by either road brings its own tolerance (0 keeps the
// points that the load's 1.5 m would drop).
TEST(LoadCell, CatalystIsTakenByVersionOrThroughTheUpdateHistory)
{
    w::SDsid dsid;
    dsid.edtn = "1";
    dsid.updn = "2";
    const std::string bytes = BentEdgeCell(dsid);
    // The number in the text is the cell's own edition 1 and update 2, so the same line fits each
    // refused catalyst whatever its version.
    const QString ignored = u"Ignored catalyst file because its version (1.002) does not match"_s;
    struct SCase
    {
        const char* what;
        QByteArray catalyst;
        std::vector<s57::SUpdateHistoryEntry> history;
        // Whether the cell still holds the catalyst after the load. This differs from read in one
        // case: a catalyst carried forward through the history is used for reading but not kept,
        // as it belongs to an older version.
        bool kept;
        bool read;
    };
    // A catalyst of update 0 needs history entries from update 1 on to reach the cell's update 2.
    // Entries 1 and 2 do that, while 2 alone leaves a gap. A last entry of edition 2 does not lead
    // to a cell of edition 1.
    for (const SCase& c : {SCase{"same version", CatalystXml(1, 2, "0"), {}, true, true},
                           SCase{"older, no history", CatalystXml(1, 0, "0"), {}, false, false},
                           SCase{"older, history from its update on", CatalystXml(1, 0, "0"), {Update(1, 1), Update(1, 2)}, false, true},
                           SCase{"older, history misses its update", CatalystXml(1, 0, "0"), {Update(1, 2)}, false, false},
                           SCase{"history of another edition last", CatalystXml(1, 0, "0"), {Update(1, 1), Update(2, 1)}, false, false}})
    {
        SCOPED_TRACE(c.what);
        s57::CCell cell;
        const SCatalystLoad load = LoadWithCatalyst(cell, bytes, c.catalyst, c.history, false);
        EXPECT_EQ(cell.GetCatalyst() != nullptr, c.kept);
        EXPECT_EQ(load.lines.contains(ignored), !c.read) << load.lines.join(u'\n').toStdString();
        // The vertex count shows that the catalyst's tolerance was really applied, not merely that
        // no refusal was logged.
        EXPECT_EQ(load.finalVertices, c.read ? u"FinalVertices = 6"_s : u"FinalVertices = 3"_s);
        EXPECT_EQ(cell.GetDiscreteFeatures().size(), 1u);
    }
}

TEST(LoadCell, RecordsANewCatalystAndReadsTheCellAgainWhenTheToleranceLosesAnArea)
{
    w::SDsid dsid;
    dsid.edtn = "4";
    dsid.updn = "1";
    {
        s57::CCell cell;
        // Loads without a catalyst but asks for one to be recorded. It must carry the cell's
        // version, edition 4 update 1, and the tolerance of the load.
        LoadWithCatalyst(cell, BentEdgeCell(dsid), {}, {}, true);
        ASSERT_NE(cell.GetCatalyst(), nullptr);
        EXPECT_TRUE(cell.GetCatalyst()->IsVersion(4, 1));
        EXPECT_EQ(cell.GetCatalyst()->GetTolerance(), 0.00003);
    }
    // An area whose only edge is missing has no face: while recording at a non-zero tolerance that asks
    // for less filtering, so the cell is read again at tolerance 0, where the area is dropped and the
    // catalyst recorded anew with that tolerance.
    std::string bytes = Header(dsid);
    // Edge 77 is not in the cell, so the area has nothing to build its ring from. Unlike an edge
    // without its nodes, this does not refuse the file.
    bytes += Feature(3, 3, 42, 300, [](auto& r) { r.Field("FSPT", w::Fspt({{130, 77, 1, 1, 0, 255}})); });
    s57::CCell cell;
    const SCatalystLoad load = LoadWithCatalyst(cell, bytes, {}, {}, true);
    // Exactly one line means one second reading: at tolerance 0 there is nothing left to reduce,
    // so the area is dropped instead of asking again.
    EXPECT_EQ(
        load.lines.filter(u"T, Cell splitting tolerance too large: the cell is read again at tolerance 0"_s)
            .size(),
        1)
        << load.lines.join(u'\n').toStdString();
    EXPECT_TRUE(cell.GetDiscreteFeatures().empty());
    ASSERT_NE(cell.GetCatalyst(), nullptr);
    EXPECT_TRUE(cell.GetCatalyst()->IsVersion(4, 1));
    // The catalyst of the first reading would have 0.00003, so 0 shows that the second reading
    // replaced it.
    EXPECT_EQ(cell.GetCatalyst()->GetTolerance(), 0.0);
}

namespace
{
// A land area on one closed edge near 180 degrees whose node carries no coordinates: the ring gets an
// unset position among positions on both sides of the antimeridian.
std::string UnplacedNodeAreaCell()
{
    // Record 3 has an identifier but no SG2D field. The node therefore exists, and the edge finds
    // its end node, but there is no position to take from it.
    std::string b = Header() + w::Record(3).Field("VRID", w::Vrid(120, 1)).Build();
    // The eleventh point lies at 179.48 degrees west and the others between 177.67 and 179.997
    // degrees east, so the ring crosses 180 degrees and comes back.
    b += w::Record(4)
             .Field("VRID", w::Vrid(130, 9))
             .Field("VRPT", w::Vrpt({{120, 1, 1, 1, 255, 255}, {120, 1, 1, 1, 255, 255}}))
             .Field("SG2D", w::Sg2d({{616038036, 1796409816}, {557034528, 1795151246}, {620289262, 1792485173},
                                    {-343911030, 1789507361}, {76556796, 1781590742}, {-411546466, 1781154352},
                                    {-101753073, 1776685573}, {-18806863, 1799968908}, {-595911519, 1799054393},
                                    {284900924, 1782427420}, {-477246052, -1794779133}, {289601691, 1796136236}}))
             .Build();
    b += Feature(5, 3, 71, 300, [](auto& r) { r.Field("FSPT", w::Fspt({{130, 9, 1, 1, 0, 255}})); });
    return b;
}
} // namespace

// The alarm ends the child by a signal after 20 seconds, which does not count as an exit with code
// 0, so a load that never returns fails the test instead of blocking the run. The child reports
// through its exit code: 0 when exactly one feature of class 71 is in the discrete list.
TEST(LoadCell, AreaOnANodeWithoutCoordinatesLoads)
{
    // In a child with an alarm: building this area's ring once never ended. The land area stays.
    EXPECT_EXIT(
        {
            alarm(20);
            s57::CCell cell;
            SLoad load;
            load.settings.statistics = 1;
            Load(cell, UnplacedNodeAreaCell(), load);
            std::exit(CountClass(cell.GetDiscreteFeatures(), 71) == 1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

namespace
{
struct SFileLoad
{
    QStringList lines;
    // Stays empty when the load succeeds, so comparing it with an empty string is the check for
    // success.
    QString error; // description, then details
    env::CContextList contexts;
};

// Loads a file through LoadCell, as the application does, catching what it throws with its context lines.
SFileLoad LoadFile(s57::CCell& cell, const QString& path, double tolerance = 0.00003,
                   bool coverageOnly = false)
{
    pmx::CProgressMonitor monitor;
    CLines lines;
    for (int level = 0; level < 3; ++level)
        monitor.AddDestination(level, &lines);
    s57::SLoadCellRequest request;
    request.path = path;
    request.monitor = &monitor;
    request.tolerance = tolerance;
    request.coverageOnly = coverageOnly;
    SFileLoad load;
    // Clears what earlier loads left on this thread, so the lines taken below belong to this load
    // alone.
    env::GetThreadContexts().TakeAll();
    try
    {
        s57::LoadCell(cell, request);
    }
    catch (const env::CExceptionUser& e)
    {
        // The separator is added even when the details are empty, so a thrown exception never
        // looks like success. Tests split the two parts at it with section.
        load.error = e.GetDescription() + u" | "_s + e.GetDetails();
    }
    // Taken after the handler, when the scopes that the exception passed through have left their
    // lines. This also leaves the thread's list empty for the next test.
    load.contexts = env::GetThreadContexts().TakeAll();
    load.lines = lines.lines;
    return load;
}

// True when the file could be opened and all bytes were accepted. Opening it for writing alone
// empties an existing file, so one path can be reused for contents of different lengths.
bool WriteFile(const QString& path, const std::string& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) &&
           file.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
}

// The result points into the given list and is valid only while that list lives unchanged. It is
// null when no line has exactly this text.
const env::SContext* FindContext(const env::CContextList& contexts, const QString& what)
{
    const auto found = std::find_if(contexts.begin(), contexts.end(),
                                    [&](const env::SContext& context) { return context.what == what; });
    return found == contexts.end() ? nullptr : &*found;
}
} // namespace

TEST(LoadCell, AHoleBentOutOfItsPerimeterHasTheCellReadAgainAtToleranceZero)
{
    // Two depth areas of a real cell, one a ring round the other, with one bit of the inner edge flipped:
    // the ring's hole leaves its perimeter. At the default tolerance that asks for less filtering, and the
    // cell comes out as it does when read at tolerance 0 from the start, the hole dropped with a line.
    const QString path = zvtest::SourceFile(u"testing/iso8211/cells/noaa-depths-cell.000"_s);
    // Tolerance 0 leaves no less filtering to ask for, so this load finishes in one reading and
    // serves as the yardstick for the retried one.
    s57::CCell direct;
    const SFileLoad atZero = LoadFile(direct, path, 0);
    ASSERT_EQ(atZero.error, QString());
    s57::CCell retried;
    const SFileLoad atDefault = LoadFile(retried, path);
    ASSERT_EQ(atDefault.error, QString());
    // The dumps agree as a whole, so nothing from the abandoned first reading may remain in the
    // cell.
    EXPECT_EQ(Dump(retried), Dump(direct));
    EXPECT_EQ(retried.GetDiscreteFeatures().size(), 4u);
    EXPECT_TRUE(atDefault.contexts.empty());
    // Context lines from before the load stay as they were.
    env::GetThreadContexts().TakeAll();
    // The retry has to discard the context lines of its failed first reading but not those that
    // were there before. LoadFile empties the list at the start and cannot show this, so LoadCell
    // is called directly.
    env::GetThreadContexts().Append({u"earlier"_s, QString(), QString(), 1});
    s57::CCell again;
    s57::SLoadCellRequest request;
    request.path = path;
    s57::LoadCell(again, request);
    const env::CContextList left = env::GetThreadContexts().TakeAll();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left.front().what, u"earlier"_s);

    const QString retry = u"Reading "_s + path +
                          u", Cell splitting tolerance too large: the cell is read again at tolerance 0"_s;
    EXPECT_EQ(atDefault.lines.filter(u"Cell splitting tolerance too large"_s), QStringList{retry});
    EXPECT_EQ(atZero.lines.filter(u"Cell splitting tolerance too large"_s), QStringList());
    // Each reading writes its own line about the hole. The first ends with the note on the retry;
    // the second must be the very line that the load at tolerance 0 writes.
    const QStringList holes = atDefault.lines.filter(u"Polygon hole ignored"_s);
    ASSERT_EQ(holes.size(), 2) << atDefault.lines.join(u'\n').toStdString();
    EXPECT_TRUE(holes[0].endsWith(u" - will retry with less filtering"_s));
    EXPECT_EQ(holes[1], atZero.lines.filter(u"Polygon hole ignored"_s).value(0));
}

TEST(LoadCell, UpdateFilesBesideABaseCellAreNamedOnce)
{
    // Files .001 to .003 lie beside a cell whose own update number is given; those it does not cover are
    // named in one line. A gap ends the search, and a coverage-only load says nothing.
    struct SCase
    {
        const char* what;
        const char* updn;
        // Extensions of the files put beside CELL.000. They contain the single word update, which
        // is no cell, and the load must still succeed.
        std::vector<const char*> beside;
        bool coverageOnly;
        QString names;
    };
    // The search starts after the cell's own update number and stops at the first file not found.
    // With update 1 and files 001 and 002 it names 002; with update 0 and 002 alone it looks for
    // 001, finds nothing and stays silent.
    for (const SCase& c :
         {SCase{"none", "0", {}, false, QString()},
          SCase{"three", "0", {"001", "002", "003"}, false, u"CELL.001, CELL.002, CELL.003"_s},
          SCase{"the first applied", "1", {"001", "002"}, false, u"CELL.002"_s},
          SCase{"all applied", "2", {"001", "002"}, false, QString()},
          SCase{"after a gap", "0", {"002"}, false, QString()},
          SCase{"coverage only", "0", {"001"}, true, QString()}})
    {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        w::SDsid dsid;
        dsid.updn = c.updn;
        const QString path = dir.filePath(u"CELL.000"_s);
        ASSERT_TRUE(WriteFile(path, Header(dsid)));
        for (const char* extension : c.beside)
            ASSERT_TRUE(WriteFile(dir.filePath(u"CELL."_s + QString::fromLatin1(extension)), "update"));
        s57::CCell cell;
        const SFileLoad load = LoadFile(cell, path, 0.00003, c.coverageOnly);
        ASSERT_EQ(load.error, QString());
        QStringList expected;
        if (!c.names.isEmpty())
            expected << u"Reading "_s + path + u", Update files lie beside the cell and are not applied: "_s +
                            c.names;
        EXPECT_EQ(load.lines.filter(u"Update files"_s), expected) << load.lines.join(u'\n').toStdString();
    }
}

TEST(LoadCell, AFileCutInARecordIsRefusedAsCutThere)
{
    // Cuts in the leader, the directory and the first field of the descriptive record, DSID, DSPM and
    // the first vector record, and right after the first two: each refuses the file as cut short, naming
    // the record and its place, and the context adds the file and, where the record tells it, its name.
    const std::string whole = SmallCell();
    struct SRecord
    {
        const char* name;
        std::uint32_t offset;
        std::uint32_t length;
        // Where the record's data area begins, counted from the start of the record; the leader
        // and the directory lie before it.
        std::uint32_t base;
    };
    std::vector<SRecord> records;
    // Each record starts where the one before it ends. An ISO 8211 leader gives the record length
    // as five digits at its start and the base address of the data as five digits from byte 12.
    // The names must also occur in the exception's details, where a vector record is simply called
    // data.
    for (const char* name : {"data descriptive", "DSID", "DSPM", "data"})
    {
        const std::uint32_t offset = records.empty() ? 0 : records.back().offset + records.back().length;
        records.push_back({name, offset, static_cast<std::uint32_t>(std::stoul(whole.substr(offset, 5))),
                           static_cast<std::uint32_t>(std::stoul(whole.substr(offset + 12, 5)))});
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(u"CUT.000"_s);
    for (const SRecord& r : records)
    {
        // The leader is 24 bytes long, so 1, 5, 7 and 23 end inside it and 24 right after it. Then
        // base - 1 cuts the end of the directory, base + 1 the first field, and length - 1 leaves
        // out a single byte.
        std::vector<std::uint32_t> cuts{1, 5, 7, 23, 24, r.base - 1, r.base + 1, r.length - 1};
        // Added for DSID and DSPM alone. Cutting before the first record would give an empty file,
        // which has a message of its own, and cutting before the first vector record leaves a
        // complete header, which loads as a cell without features.
        if (r.offset > 0 && r.offset < records.back().offset)
            cuts.push_back(0); // nothing of the record
        for (const std::uint32_t cut : cuts)
        {
            const std::uint32_t size = r.offset + cut;
            SCOPED_TRACE(::testing::Message() << r.name << " cut after " << cut << " bytes");
            ASSERT_TRUE(WriteFile(path, whole.substr(0, size)));
            s57::CCell cell;
            const SFileLoad load = LoadFile(cell, path);
            const QString details = load.error.section(u" | "_s, 1);
            EXPECT_EQ(load.error.section(u" | "_s, 0, 0), u"Unexpected end of file"_s)
                << load.error.toStdString();
            EXPECT_TRUE(details.contains(QString::fromLatin1(r.name)) &&
                        details.contains(u"byte %1"_s.arg(r.offset)))
                << details.toStdString();
            const env::SContext* record =
                FindContext(load.contexts, u"Reading record at byte %1"_s.arg(r.offset));
            ASSERT_NE(record, nullptr);
            // The record at byte 0 is known by its place. One cut short elsewhere gives no name,
            // not even when just its last byte is missing.
            EXPECT_EQ(record->detail, r.offset == 0 ? u"DDR"_s : QString());
            EXPECT_TRUE(std::any_of(load.contexts.begin(), load.contexts.end(),
                                    [&](const env::SContext& context)
                                    { return context.detail == u"Loading: "_s + path; }));
        }
    }
}

TEST(LoadCell, AFailingRecordIsNamedInTheContext)
{
    // A vector record names itself; a feature record adds its identifier.
    const std::string header = Header();
    // The record of each case follows the header directly, so its place in the file is the
    // header's size.
    const auto offset = static_cast<std::uint32_t>(header.size());
    struct SCase
    {
        const char* what;
        std::string record;
        QString detail;
    };
    for (const SCase& c :
         {SCase{"edge without nodes",
                w::Record(3)
                    .Field("VRID", w::Vrid(130, 9))
                    .Field("VRPT", w::Vrpt({{120, 1, 1, 1, 255, 255}, {120, 2, 1, 1, 255, 255}}))
                    .Build(),
                u"VE 0000000009"_s},
          SCase{"feature of no kind", Feature(10, 7, 75, 4321),
                u"FE 0000000010, feature 550 0000004321 00001"_s}})
    {
        SCOPED_TRACE(c.what);
        env::GetThreadContexts().TakeAll();
        s57::CCell cell;
        EXPECT_THROW(Load(cell, header + c.record), env::CExceptionUser);
        const env::CContextList contexts = env::GetThreadContexts().TakeAll();
        const env::SContext* record = FindContext(contexts, u"Reading record at byte %1"_s.arg(offset));
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->detail, c.detail);
    }
}

TEST(LoadCell, APointOnANodeOfThreeDimensionalPointsStandsOnTheFirst)
{
    // The node is read as soundings; a light on it takes the first point, and a sounding feature on the
    // same node still gets them all.
    std::string b = Header();
    // One isolated node with two points, each of latitude, longitude and depth. Having SG3D makes
    // it a node of soundings.
    b += w::Record(3)
             .Field("VRID", w::Vrid(110, 5))
             .Field("SG3D", w::Sg3d({{500000000, -10000000, 35}, {500100000, -10100000, 42}}))
             .Build();
    // Both features have primitive 1 and point at node 5, so the primitive does not tell them
    // apart. Class 129 becomes a sounding feature, while 75 stays a point.
    b += Feature(10, 1, 75, 100, [](auto& r) { r.Field("FSPT", w::Fspt({{110, 5, 255, 255, 0, 255}})); });
    b += Feature(11, 1, 129, 101, [](auto& r) { r.Field("FSPT", w::Fspt({{110, 5, 255, 255, 0, 255}})); });
    s57::CCell cell;
    Load(cell, b);
    const s57::CFeature_Point* light = nullptr;
    const s57::CFeature_Sounding* sounding = nullptr;
    for (const s57::CFeature* feature : cell.GetDiscreteFeatures())
    {
        if (const auto* p = dynamic_cast<const s57::CFeature_Point*>(feature))
            light = p;
        if (const auto* s = dynamic_cast<const s57::CFeature_Sounding*>(feature))
            sounding = s;
    }
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->GetObjectClass(), 75);
    // The position is that of the first of the two points, without its depth.
    EXPECT_EQ(light->GetPoint().GetPosition(), (geo::SCylPoint{500000000, -10000000}));
    ASSERT_NE(sounding, nullptr);
    EXPECT_EQ(sounding->GetSounding().GetSoundings().size(), 2u);
}

namespace
{
// A light inside a coverage area of one degree at 50 N 1 W: vector records 3 to 5, features 6 and 7.
std::string CoveredLightCell(std::int32_t lightLat = 505000000)
{
    // By default the light stands at 50.5 N 0.5 W, the middle of the square. A test that passes
    // another latitude moves the light alone, not the coverage.
    return Header() + Node(3, 110, 1, lightLat, -5000000) +
           SquareArea(4, 302, 9, 500000000, -10000000, 10000000, {{18, "1"}}) +
           Feature(7, 1, 75, 100, [](auto& r) { r.Field("FSPT", w::Fspt({{110, 1, 255, 255, 0, 255}})); });
}

// The places of the records of a cell, from their leaders.
std::vector<std::uint32_t> RecordOffsets(const std::string& bytes)
{
    std::vector<std::uint32_t> offsets;
    // Adding the five-digit length in a leader leads to the next leader, up to the end of the
    // bytes. This needs an undamaged cell: text without digits makes std::stoul throw, and a
    // length of 0 would not advance.
    for (std::uint32_t at = 0; at < bytes.size(); at += static_cast<std::uint32_t>(std::stoul(bytes.substr(at, 5))))
        offsets.push_back(at);
    return offsets;
}
} // namespace

TEST(LoadCell, DamagedFilesSayWhatIsWrong)
{
    const std::string whole = CoveredLightCell();
    const std::vector<std::uint32_t> at = RecordOffsets(whole);
    // The indexes below count on these eight records: 0 is the descriptive record, 1 the DSID, 3
    // the first vector record and 4 the one after it.
    ASSERT_EQ(at.size(), 8u);
    const std::uint32_t dsid = at[1];
    const std::uint32_t vector = at[3];
    // Overwrites as many bytes as it is given in a copy of the cell, so later records keep their
    // places and the offsets found above stay right.
    const auto damaged = [&](std::uint32_t offset, const std::string& bytes)
    { return std::string(whole).replace(offset, bytes.size(), bytes); };
    // Fills in the place, and the number of bytes left where the format has a second marker. The
    // check is needed because QString::arg warns when there is no marker to replace.
    const auto text = [](std::string_view format, std::uint32_t offset, std::size_t left = 0)
    {
        const QString withOffset = QString::fromLatin1(format.data(), qsizetype(format.size())).arg(offset);
        return withOffset.contains(u"%2"_s) ? withOffset.arg(left) : withOffset;
    };
    w::SDsid update;
    update.expp = 2;
    // The first leader claims 7 bytes more than its record has. The loader then looks for the next
    // record 7 bytes into the DSID record, where no length stands.
    const std::string shiftedDdr = damaged(0, QByteArray::number(at[1] + 7).rightJustified(5, '0').toStdString());
    struct SCase
    {
        const char* what;
        std::string bytes;
        const char* fileName;
        QString error;
    };
    // Byte 6 of a leader holds its identifier. The 99999 case overwrites that byte with X as well,
    // yet the length is what must be reported. Where a message quotes bytes of the file, the
    // terminators 0x1E and 0x1F appear as question marks. The empty case keeps its %1, because the
    // path is not known until the loop.
    const SCase cases[] = {
        {"empty", std::string(), "CELL.000", u"Unable to open file | The file is empty: %1"_s},
        {"update", Header(update), "CELL.001",
         u"Unexpected Exchange Purpose | 2 (an update file: updates are not applied; open the base cell, the "
         u"file whose name ends in .000)"_s},
        {"DSID length not digits", damaged(dsid, "x"), "CELL.000",
         u"Invalid ProductSpecification | The record at byte %1 has no record length: its leader begins \"x"_s
                 .arg(dsid) +
             QString::fromStdString(whole.substr(dsid + 1, 4)) + u"\"."_s},
        {"DDR length into the DSID", shiftedDdr, "CELL.000",
         u"Invalid ProductSpecification | The record at byte %1 has no record length: its leader begins \""_s.arg(
             at[1] + 7) +
             QString::fromStdString(whole.substr(at[1] + 7, 5)).replace(QChar(0x1E), u'?').replace(QChar(0x1F), u'?') +
             u"\"."_s},
        {"DSID identifier", damaged(dsid + 6, "X"), "CELL.000",
         text("Invalid ProductSpecification | The record at byte %1 has leader identifier \"X\" where \"D\" "
              "belongs.",
              dsid)},
        {"record length 99999", damaged(vector, "99999 X"), "CELL.000",
         text("Unable to correctly read the record length. | The record at byte %1 gives 99999 bytes as its "
              "length, where %2 are left.",
              vector, whole.size() - vector)},
        {"record of an unknown field",
         whole.substr(0, vector) + w::Record(3).Field("XXXX", zvtest::FieldBuilder().b1(1)).Build() +
             whole.substr(at[4]),
         "CELL.000",
         u"Unable to correctly retrieve the foreign pointer. The field tag could not be resolved in the DDR. | "
         u"Subfield RCNM of field XXXX"_s},
    };
    QTemporaryDir dir;
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(QString::fromLatin1(c.fileName));
        ASSERT_TRUE(WriteFile(path, c.bytes));
        s57::CCell cell;
        const SFileLoad load = LoadFile(cell, path);
        // Fills in the path for the empty file; the other texts have no marker left at this point.
        EXPECT_EQ(load.error, c.error.contains(u"%1"_s) ? c.error.arg(path) : c.error);
        EXPECT_TRUE(cell.GetDiscreteFeatures().empty());
        // Keeps the CELL.001 of the update case from lying beside the CELL.000 of the cases after
        // it, where it would look like an update to that cell.
        QFile::remove(path);
    }
}

TEST(LoadCell, CheckLinesNameTheCellAndTheRecord)
{
    // Each check's line follows the cell's name and the record that gave it.
    w::SFrid frid;
    // Gives the feature an object class and an update instruction that the checks do not expect.
    // Both are reported and the load goes on, unlike an unknown primitive, which refuses the cell.
    frid.rcid = 8;
    frid.objl = 16427;
    frid.ruin = 101;
    const std::string base = CoveredLightCell();
    const std::string bytes =
        base + w::Record(8).Field("FRID", w::Frid(frid)).Field("FOID", w::Foid(550, 200, 1)).Build();
    s57::CCell cell;
    const QStringList lines = Load(cell, bytes).filter(u"Unexpected"_s);
    // The feature is appended to a complete cell, so its place is the size of that cell.
    const QString record = u"T, Record at byte %1 (FE 0000000008, feature 550 0000000200 00001): "_s.arg(base.size());
    // The order counts here: the update instruction is reported before the object class.
    EXPECT_EQ(lines, (QStringList{record + u"Unexpected Update Instruction: 101"_s,
                                  record + u"Unexpected Object Class: 16427"_s}));
}

TEST(LoadCell, AFeatureFarBeyondTheCoverageIsNamed)
{
    // One coordinate of the light's node off by 54 degrees; the same light inside its coverage, and one
    // just beyond it, say nothing.
    struct SCase
    {
        std::int32_t lat;
        QStringList lines;
    };
    // The coverage runs from 50 to 51 degrees north. The first light is inside at 50.5, the second
    // at 51.2 is 0.2 degrees beyond, which is still tolerated. The third stands at 3.5 south, and
    // 50 + 3.5 gives the 53.5 degrees in the line.
    const SCase cases[] = {
        {505000000, {}},
        {512000000, {}},
        {-35000000,
         {u"T, Feature FE 0000000007 (550 0000000100 00001) reaches 53.5\u00B0 beyond the cell's coverage: a "
          u"coordinate of its geometry is likely damaged."_s}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.lat);
        s57::CCell cell;
        const QStringList lines = Load(cell, CoveredLightCell(c.lat)).filter(u"coverage"_s);
        EXPECT_EQ(lines, c.lines);
        // The line is a notice: the light stays in the cell beside the coverage area, however far
        // away it lies.
        EXPECT_EQ(cell.GetDiscreteFeatures().size(), 2u);
    }
}
