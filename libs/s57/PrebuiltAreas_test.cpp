#include "s57/PrebuiltAreas.h"

#include "env/ContextScope.h"
#include "env/Exception.h"
#include "iso8211/DataDescriptiveRecord.h"
#include "pmx/ProgressMonitor.h"
#include "s57/Cell.h"
#include "s57/Feature.h"
#include "s57/FeatureRecord.h"
#include "s57/LoadCell.h"
#include "s57/ParallelJobs.h"
#include "s57/RecordTesting.h"
#include "s57/ThreadTesting.h"
#include "s57/VectorEdge.h"
#include "testing/TestData.h"
#include "testing/iso8211/S57Writer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <numbers>
#include <optional>
#include <set>
#include <stdexcept>
#include <tuple>
#include <typeinfo>
#include <vector>

using namespace Qt::StringLiterals;
namespace w = zvtest::s57w;

namespace
{
using s57test::CLines;
using CForcedWorkers = s57test::CThreadedLoads;

// Everything a load leaves: the cell's dump, the log, and what it threw with the context it recorded.
struct SOutcome
{
    QString dump;
    QStringList log;
    QString error;
    QStringList contexts;
};

SOutcome Load(const QByteArray& bytes, double tolerance, int workers,
              const std::function<std::unique_ptr<s57::CCell>()>& makeCell = {})
{
    const CForcedWorkers forced(workers);
    SOutcome outcome;
    std::unique_ptr<s57::CCell> cell = makeCell ? makeCell() : std::make_unique<s57::CCell>();
    pmx::CProgressMonitor monitor;
    CLines lines;
    for (int level = 0; level < 3; ++level)
        monitor.AddDestination(level, &lines);
    s57::SCheckSettings settings;
    settings.statistics = 1;
    settings.timing = 0;
    env::GetThreadContexts().TakeAll();
    try
    {
        s57::LoadCellFromMemory(*cell, reinterpret_cast<const std::byte*>(bytes.data()),
                                static_cast<std::uint32_t>(bytes.size()), nullptr, 0, {}, false, monitor, nullptr,
                                settings, u"T"_s, false, QString(), tolerance, true);
    }
    catch (const env::CExceptionBase& e)
    {
        outcome.error = QString::fromLatin1(typeid(e).name()) + u'|' + e.GetDescription() + u'|' + e.GetDetails();
    }
    for (const env::SContext& context : env::GetThreadContexts().TakeAll())
        outcome.contexts << context.what + u'|' + context.detail + u'|' + QString::number(context.line);
    static const QRegularExpression time(u"Time = [0-9.]+ ms"_s);
    for (QString& line : lines.lines)
        outcome.log << line.replace(time, u"Time = ? ms"_s);
    QTextStream out(&outcome.dump);
    cell->DumpText(out);
    out.flush();
    return outcome;
}

void ExpectSame(const SOutcome& parallel, const SOutcome& alone)
{
    EXPECT_EQ(parallel.error, alone.error);
    EXPECT_EQ(parallel.contexts, alone.contexts);
    EXPECT_EQ(parallel.log, alone.log);
    EXPECT_TRUE(parallel.dump == alone.dump) << "the dumps differ";
}

using Point = std::pair<std::int32_t, std::int32_t>;

// A closed edge on one node: the node at the first point, the rest as intermediate positions.
std::string ClosedEdge(std::uint16_t& record, std::uint32_t edge, std::uint32_t node, const std::vector<Point>& ring)
{
    std::string b = w::Record(record++).Field("VRID", w::Vrid(120, node)).Field("SG2D", w::Sg2d({ring.front()})).Build();
    return b + w::Record(record++)
                   .Field("VRID", w::Vrid(130, edge))
                   .Field("VRPT", w::Vrpt({{120, node, 1, 1, 255, 255}, {120, node, 1, 1, 255, 255}}))
                   .Field("SG2D", w::Sg2d(std::vector<Point>(ring.begin() + 1, ring.end())))
                   .Build();
}

std::vector<Point> Circle(Point centre, int radius, int points)
{
    std::vector<Point> ring;
    for (int k = 0; k < points; ++k)
    {
        const double a = 2 * std::numbers::pi * k / points;
        ring.emplace_back(centre.first + static_cast<std::int32_t>(radius * std::cos(a)),
                          centre.second + static_cast<std::int32_t>(radius * std::sin(a)));
    }
    return ring;
}

// Areas of many kinds over a grid: plain rings, rings with a hole, bow ties that cross themselves, flat
// rings with no area, and pairs of features on the same edges; with `strayHoles`, some holes lie in no
// perimeter, which a load with a tolerance refuses.
QByteArray AreasCell(int shapes, bool strayHoles)
{
    std::string b = w::CellDdr().Build() + w::Record(1).Field("DSID", w::Dsid()).Field("DSSI", w::Dssi()).Build() +
                    w::Record(2).Field("DSPM", w::Dspm()).Build();
    std::uint16_t record = 3;
    std::vector<std::vector<w::SPointer>> areas;
    for (int i = 0; i < shapes; ++i)
    {
        const Point c{500000000 + (i / 20) * 200000, (i % 20) * 200000};
        const auto id = [i](int k) { return static_cast<std::uint32_t>(i * 4 + k + 1); };
        std::vector<w::SPointer> pointers;
        if (i % 7 == 3)
        {
            const int a = 60000;
            b += ClosedEdge(record, id(0), id(0),
                            {c, {c.first + a, c.second + a}, {c.first + a, c.second - a}, {c.first - a, c.second + a},
                             {c.first - a, c.second - a}});
        }
        else if (i % 11 == 5)
            b += ClosedEdge(record, id(0), id(0),
                            {c, {c.first + 1000, c.second + 1000}, {c.first + 2000, c.second + 2000}});
        else
            b += ClosedEdge(record, id(0), id(0), Circle(c, 80000, 16 + i % 40));
        pointers.push_back({130, id(0), 1, 1, 255, 255});
        if (i % 3 == 1 && i % 7 != 3 && i % 11 != 5)
        {
            b += ClosedEdge(record, id(1), id(1), Circle(c, 30000, 12));
            pointers.push_back({130, id(1), 2, 2, 255, 255});
        }
        if (strayHoles && i % 50 == 17)
        {
            b += ClosedEdge(record, id(2), id(2), Circle({c.first, c.second + 100000}, 10000, 8));
            pointers.push_back({130, id(2), 2, 2, 255, 255});
        }
        areas.push_back(pointers);
        if (i % 4 == 2)
            areas.push_back(pointers);
    }
    std::uint32_t fidn = 1;
    for (const auto& pointers : areas)
    {
        w::SFrid frid;
        frid.rcid = fidn;
        frid.prim = 3;
        frid.objl = fidn % 2 ? 42 : 71;
        b += w::Record(record++)
                 .Field("FRID", w::Frid(frid))
                 .Field("FOID", w::Foid(550, fidn, 1))
                 .Field("FSPT", w::Fspt(pointers))
                 .Build();
        ++fidn;
    }
    return QByteArray::fromStdString(b);
}
} // namespace

TEST(PrebuiltAreas, CommittedCellsLoadAsWithoutHelpers)
{
    QStringList files;
    for (const char* folder : {"testing/iso8211/cells", "libs/s57/fuzz/Records", "libs/s57/fuzz/DataRecord",
                               "libs/iso8211/fuzz/Records"})
    {
        const QDir dir(zvtest::SourceFile(QString::fromLatin1(folder)));
        for (const QString& name : dir.entryList({u"*.000"_s}, QDir::Files, QDir::Name))
            files << dir.filePath(name);
    }
    ASSERT_GE(files.size(), 6);
    for (const QString& path : files)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(path);
        const QByteArray bytes = file.readAll();
        for (const double tolerance : {0.0, 0.00003})
        {
            SCOPED_TRACE(qPrintable(path + u" at "_s + QString::number(tolerance)));
            ExpectSame(Load(bytes, tolerance, 3), Load(bytes, tolerance, 0));
        }
    }
}

TEST(PrebuiltAreas, SyntheticAreasLoadAsWithoutHelpers)
{
    // Holes, crossing and flat rings log lines from the builds; shared edge lists make one set for two
    // features. The stray holes are dropped with a line at tolerance 0; at the default they make the load
    // read the cell again at tolerance 0, after the same lines.
    for (const bool stray : {false, true})
        for (const double tolerance : {0.0, 0.00003})
        {
            SCOPED_TRACE(::testing::Message() << "stray " << stray << " tolerance " << tolerance);
            const QByteArray bytes = AreasCell(400, stray);
            const SOutcome alone = Load(bytes, tolerance, 0);
            ExpectSame(Load(bytes, tolerance, 3), alone);
            // The cell shows what is compared: build lines, and the retry only where asked for.
            EXPECT_TRUE(alone.log.filter(u"ignored"_s).size() > 0);
            // The first read's failure leaves no context lines behind.
            EXPECT_EQ(alone.error, QString());
            EXPECT_EQ(alone.contexts, QStringList());
            EXPECT_EQ(alone.log.filter(u"read again at tolerance 0"_s).size(), stray && tolerance > 0 ? 1 : 0)
                << qPrintable(alone.log.join(u"\n"_s));
        }
}

namespace
{
// A cell that hands one area feature a different edge map from the loader's: the feature's lists differ
// from those read ahead for its record, so the set built ahead must not be taken.
class CHoleLessCell : public s57::CCell
{
public:
    s57::CFeature* CreateFeature_Area(const s57::SFeatureContext& context) override
    {
        s57::RecordName name;
        context.record->GetRecordName(name);
        if (name.RCID != 2 || !context.edges)
            return s57::CCell::CreateFeature_Area(context);
        s57::EdgesByRecordId edges(*context.edges);
        edges.erase(6); // the hole of the second shape
        s57::SFeatureContext changed = context;
        changed.edges = &edges;
        return s57::CCell::CreateFeature_Area(changed);
    }
};
} // namespace

TEST(PrebuiltAreas, AFeatureWhoseListsDifferBuildsItsOwnSet)
{
    const QByteArray bytes = AreasCell(60, false);
    const auto holeLess = [] { return std::make_unique<CHoleLessCell>(); };
    const SOutcome alone = Load(bytes, 0, 0, holeLess);
    EXPECT_NE(alone.dump, Load(bytes, 0, 0).dump);
    ExpectSame(Load(bytes, 0, 3, holeLess), alone);
}

TEST(PrebuiltAreas, TheCallersWorkAlongsideRunsOnceAndThrowsWhereItIsAwaited)
{
    // The whole cell read as feature records against no edges: nothing to build, so only the work
    // alongside the reading shows, on the reading thread or in the caller's wait.
    const QByteArray bytes = AreasCell(20, false);
    const auto* data = reinterpret_cast<const std::byte*>(bytes.data());
    const auto size = static_cast<std::uint32_t>(bytes.size());
    const iso8211::CDataDescriptiveRecord ddr(iso8211::Bytes(data, size));
    const s57::EdgesByRecordId edges;
    const s57::CEdgeTable edgeTable;
    for (const bool thread : {false, true})
        for (const bool fails : {false, true})
        {
            SCOPED_TRACE(::testing::Message() << "thread " << thread << " fails " << fails);
            const CForcedWorkers forced(2);
            s57::CParallelJobs::SetThreadsOnSmallWorkForTests(thread);
            std::atomic<int> runs = 0;
            auto table = s57::CPrebuiltAreas::Begin(data, size, 0, ddr, edges, edgeTable,
                                                    [&]
                                                    {
                                                        ++runs;
                                                        if (fails)
                                                            throw std::runtime_error("alongside");
                                                    });
            ASSERT_TRUE(table);
            if (fails)
                EXPECT_THROW(table->WaitAlongside(), std::runtime_error);
            else
            {
                table->WaitAlongside();
                EXPECT_FALSE(table->Start(false, 1000, 1000));
            }
            EXPECT_EQ(runs.load(), 1);
        }
}

namespace
{
// The helpers' sets reported unbuilt for a scope, so that the loader puts their features off.
class CHeldBackSets
{
public:
    explicit CHeldBackSets(int answers) { s57::CPrebuiltAreas::SetUnbuiltAnswersForTests(answers); }
    ~CHeldBackSets() { s57::CPrebuiltAreas::SetUnbuiltAnswersForTests(0); }
    CHeldBackSets(const CHeldBackSets&) = delete;
    CHeldBackSets& operator=(const CHeldBackSets&) = delete;
};

// Areas of an outer ring and two holes, each followed by records that touch it: one with its identifier,
// a feature pointing at it, one on the same edges (in the same order or with the holes the other way
// round: the same set), and one it points at. A flat ring makes an area without faces that a later feature points at; one shape's
// third hole lies outside its ring, which a load with a tolerance refuses; `refusedAfter` puts a record
// the load refuses after that shape's records.
QByteArray LinkedAreasCell(int shapes, int refusedAfter)
{
    std::string b = w::CellDdr().Build() + w::Record(1).Field("DSID", w::Dsid()).Field("DSSI", w::Dssi()).Build() +
                    w::Record(2).Field("DSPM", w::Dspm()).Build();
    std::uint16_t record = 3;
    const Point flat{400000000, 0};
    b += ClosedEdge(record, 1, 1, {flat, {flat.first + 1000, 1000}, {flat.first + 2000, 2000}});
    std::vector<std::vector<w::SPointer>> rings;
    for (int i = 0; i < shapes; ++i)
    {
        const Point c{500000000 + (i / 10) * 300000, (i % 10) * 300000};
        const auto id = [i](int k) { return static_cast<std::uint32_t>(10 + i * 4 + k); };
        b += ClosedEdge(record, id(0), id(0), Circle(c, 120000, 24 + i % 30));
        b += ClosedEdge(record, id(1), id(1), Circle({c.first + 50000, c.second}, 20000, 10));
        b += ClosedEdge(record, id(2), id(2), Circle({c.first - 50000, c.second}, 20000, 12));
        std::vector<w::SPointer> ring{{130, id(0), 1, 1, 255, 255}, {130, id(1), 2, 2, 255, 255},
                                      {130, id(2), 2, 2, 255, 255}};
        if (i == 5)
        {
            b += ClosedEdge(record, id(3), id(3), Circle({c.first, c.second + 200000}, 10000, 8));
            ring.push_back({130, id(3), 2, 2, 255, 255});
        }
        rings.push_back(ring);
    }
    std::uint32_t rcid = 1;
    const auto feature = [&](std::uint8_t prim, std::uint32_t fidn, const std::vector<w::SPointer>& edges,
                             const std::vector<w::SFeaturePointer>& links)
    {
        w::SFrid frid;
        frid.rcid = rcid++;
        frid.prim = prim;
        frid.objl = prim == 3 ? 42 : 43;
        zvtest::RecordBuilder r = w::Record(record++);
        r.Field("FRID", w::Frid(frid)).Field("FOID", w::Foid(550, fidn, 1));
        if (!edges.empty())
            r.Field("FSPT", w::Fspt(edges));
        if (!links.empty())
            r.Field("FFPT", w::Ffpt(links));
        b += r.Build();
    };
    feature(3, 1, {{130, 1, 1, 1, 255, 255}}, {});
    for (int i = 0; i < shapes; ++i)
    {
        const auto fidn = static_cast<std::uint32_t>(100 + i);
        const std::vector<w::SPointer>& ring = rings[static_cast<std::size_t>(i)];
        std::vector<w::SFeaturePointer> ahead;
        if (i % 4 == 0)
            ahead.push_back({550, fidn + 300, 1, 2, ""});
        feature(3, fidn, ring, ahead);
        if (i % 3 == 0)
            feature(255, fidn, {}, {});
        feature(255, fidn + 100, {}, {{550, fidn, 1, 2, ""}, {550, 1, 1, 2, ""}});
        if (i % 2 == 0)
        {
            std::vector<w::SPointer> swapped = ring;
            std::swap(swapped[1], swapped[2]);
            feature(3, fidn + 200, swapped, {});
        }
        else
            feature(3, fidn + 200, ring, {});
        if (i % 4 == 0)
            feature(1, fidn + 300, {}, {});
        if (i == refusedAfter)
        {
            w::SFrid frid;
            frid.rcid = 9999;
            frid.prim = 9;
            b += w::Record(record++).Field("FRID", w::Frid(frid)).Field("FOID", w::Foid(550, 9999, 1)).Build();
        }
    }
    return QByteArray::fromStdString(b);
}
} // namespace

// With the sets reported unbuilt the loader reads on past their features: the records after them, the
// log, the feature pointers, the shared sets, the repeated identifiers, the retry and the first error
// come out as from a load that makes every feature in turn.
TEST(PrebuiltAreas, FeaturesPutOffForTheirSetsLoadAsInTurn)
{
    for (const int refusedAfter : {-1, 2, 18})
        for (const double tolerance : {0.0, 0.00003})
        {
            const QByteArray bytes = LinkedAreasCell(24, refusedAfter);
            const SOutcome alone = Load(bytes, tolerance, 0);
            if (refusedAfter < 0)
            {
                // What is compared: pointers found and not, shared sets, repeated identifiers, the retry.
                EXPECT_EQ(alone.error, QString());
                EXPECT_EQ(alone.log.filter(u"More than one feature"_s).size(), tolerance > 0 ? 10 : 8);
                EXPECT_EQ(alone.log.filter(u"read again at tolerance 0"_s).size(), tolerance > 0 ? 1 : 0);
                // Every area is a slave of the feature pointing back at it; nothing points ahead.
                EXPECT_TRUE(alone.dump.contains(u"78 Features. 54 Discrete Features."_s)) << qPrintable(alone.dump.left(300));
            }
            else
                EXPECT_TRUE(alone.error.contains(u"Unable to read data record"_s)) << qPrintable(alone.error);
            for (const int answers : {1, 2, 5, 1000})
            {
                SCOPED_TRACE(::testing::Message() << "refused after " << refusedAfter << " tolerance " << tolerance
                                                  << " answers " << answers);
                const CHeldBackSets held(answers);
                ExpectSame(Load(bytes, tolerance, 3), alone);
            }
        }
}

namespace
{
class CFirstSetHeldBack
{
public:
    explicit CFirstSetHeldBack(int answers) { s57::CPrebuiltAreas::SetFirstUnbuiltAnswersForTests(answers); }
    ~CFirstSetHeldBack() { s57::CPrebuiltAreas::SetFirstUnbuiltAnswersForTests(0); }
    CFirstSetHeldBack(const CFirstSetHeldBack&) = delete;
    CFirstSetHeldBack& operator=(const CFirstSetHeldBack&) = delete;
};
} // namespace

// While the first set is held back, the features after it whose sets are done are made out of turn where
// they touch no other waiting record: the log, the shared sets, the pointers, a build that throws (a stray
// hole at a tolerance), the retry and a record the load refuses come out as when every feature is made in
// turn, whether the other sets are reported built at once or only when asked again.
TEST(PrebuiltAreas, FeaturesMadeOutOfTurnLoadAsInTurn)
{
    struct SCell
    {
        const char* name;
        QByteArray bytes;
    };
    const SCell cells[] = {{"areas", AreasCell(300, false)},
                           {"stray holes", AreasCell(300, true)},
                           {"linked", LinkedAreasCell(24, -1)},
                           {"refused", LinkedAreasCell(24, 18)}};
    for (const SCell& cell : cells)
        for (const double tolerance : {0.0, 0.00003})
        {
            const SOutcome alone = Load(cell.bytes, tolerance, 0);
            for (const int answers : {0, 2})
            {
                SCOPED_TRACE(::testing::Message()
                             << cell.name << " tolerance " << tolerance << " answers " << answers);
                const CHeldBackSets held(answers);
                const CFirstSetHeldBack first(1000);
                ExpectSame(Load(cell.bytes, tolerance, 3), alone);
            }
        }
}

namespace
{
// Stand-ins for a cell's edges 1 .. count, in a map and its table: the scan reads only their addresses.
struct SStandInEdges
{
    explicit SStandInEdges(std::uint32_t count)
    {
        for (std::uint32_t id = 1; id <= count; ++id)
            edges[id] = owned.emplace_back(std::make_unique<s57::CVector_Edge>()).get();
        table.Fill(edges);
    }
    std::vector<std::unique_ptr<s57::CVector_Edge>> owned;
    s57::EdgesByRecordId edges;
    s57::CEdgeTable table;
};

// What a started scan kept: its jobs, and the edge sum of each record at `offsets`.
struct SScanned
{
    std::size_t jobs = 0;
    std::vector<std::tuple<bool, std::size_t, std::uint64_t>> sums;
};
SScanned Scanned(s57::CPrebuiltAreas& table, const std::vector<std::uint32_t>& offsets)
{
    SScanned scanned;
    scanned.jobs = table.GetJobCount();
    for (const std::uint32_t at : offsets)
    {
        const s57::CPrebuiltAreas::SEdgeSum sum = table.GetEdgeSum(at);
        scanned.sums.emplace_back(sum.known, sum.count, sum.sum);
    }
    return scanned;
}
} // namespace

// The scan cut into chunks read on several threads keeps what one pass keeps: the same first-seen jobs, and
// the same edge sums for every record up to the one it stops at, wherever the cuts fall (lists repeated
// across a cut, a record the pass cannot read in the middle). The edges are stand-ins: the scan reads only
// their addresses.
TEST(PrebuiltAreas, TheScanInChunksKeepsWhatOnePassKeeps)
{
    // The features (the last records) put even ones first, so that the pairs of features on the same lists
    // lie far apart, across the cuts.
    constexpr int kShapes = 200;
    constexpr std::size_t kFeatures = kShapes + (kShapes + 1) / 4;
    const QByteArray cell = AreasCell(kShapes, true);
    std::vector<std::uint32_t> offsets;
    const auto walk = [&offsets](const QByteArray& bytes)
    {
        offsets.clear();
        const auto* data = reinterpret_cast<const std::byte*>(bytes.data());
        const auto size = static_cast<std::uint32_t>(bytes.size());
        for (std::uint32_t at = 0, length = 0; at < size; at += length)
        {
            offsets.push_back(at);
            ASSERT_TRUE(iso8211::CRecord(iso8211::Bytes(data + at, size - at)).GetRecordLength(length));
        }
        offsets.push_back(size);
    };
    walk(cell);
    const std::size_t firstFeature = offsets.size() - 1 - kFeatures;
    QByteArray intact = cell.left(offsets[firstFeature]);
    for (const std::size_t parity : {0, 1})
        for (std::size_t k = firstFeature + parity; k + 1 < offsets.size(); k += 2)
            intact += cell.mid(offsets[k], offsets[k + 1] - offsets[k]);
    ASSERT_EQ(intact.size(), cell.size());
    walk(intact);
    offsets.pop_back();
    // Small enough for one pass without helpers.
    ASSERT_LT(static_cast<std::size_t>(intact.size()), s57::CPrebuiltAreas::kThreadedScanBytes);
    const SStandInEdges stand(4 * kShapes);
    const s57::EdgesByRecordId& edges = stand.edges;
    const s57::CEdgeTable& edgeTable = stand.table;
    const auto scan = [&](const QByteArray& bytes, int workers)
    {
        const auto* data = reinterpret_cast<const std::byte*>(bytes.data());
        const auto size = static_cast<std::uint32_t>(bytes.size());
        iso8211::CDataDescriptiveRecord ddr(iso8211::Bytes(data, size));
        EXPECT_TRUE(ddr.CreateDataDescriptions());
        std::uint32_t start = 0;
        ddr.GetRecordLength(start);
        // One pass in the caller without helpers; chunks on the workers and the reading thread with them.
        const CForcedWorkers forced(std::max(workers, 1));
        s57::CParallelJobs::SetThreadsOnSmallWorkForTests(workers > 0);
        auto table = s57::CPrebuiltAreas::Begin(data, size, start, ddr, edges, edgeTable, [] {});
        EXPECT_TRUE(table);
        if (!table)
            return SScanned{};
        table->WaitAlongside();
        table->Start(false, 1000, 1000);
        return Scanned(*table, offsets);
    };
    // A feature record half way through the features whose leader gives no length,
    // which ends the scan, or a length of 0, which the record's directory gives: the walk for the cuts
    // stops at both, and the scan goes on past the second.
    const std::uint32_t patchedAt = offsets[offsets.size() - kFeatures / 2];
    struct SCase
    {
        const char* leader;
        std::size_t known;
    };
    for (const SCase& c : {SCase{"", kFeatures}, SCase{"xxxxx", kFeatures - kFeatures / 2}, SCase{"00000", kFeatures}})
    {
        SCOPED_TRACE(c.leader);
        QByteArray bytes = intact;
        bytes.replace(static_cast<qsizetype>(patchedAt), static_cast<qsizetype>(std::strlen(c.leader)), c.leader);
        const SScanned alone = scan(bytes, 0);
        EXPECT_GT(alone.jobs, 100u);
        // Every list not met before is a job.
        std::set<std::pair<std::size_t, std::uint64_t>> lists;
        std::size_t known = 0;
        for (const auto& [seen, count, sum] : alone.sums)
        {
            known += seen;
            if (count > 0)
                lists.emplace(count, sum);
        }
        EXPECT_EQ(known, c.known);
        EXPECT_EQ(alone.jobs, lists.size());
        for (const int workers : {1, 3, 7})
        {
            SCOPED_TRACE(::testing::Message() << "workers " << workers);
            const SScanned chunked = scan(bytes, workers);
            EXPECT_EQ(chunked.jobs, alone.jobs);
            EXPECT_TRUE(chunked.sums == alone.sums);
        }
    }
}

namespace
{
class CWholeReadAhead
{
public:
    CWholeReadAhead() { s57::CPrebuiltAreas::SetWholeReadAheadForTests(true); }
    ~CWholeReadAhead() { s57::CPrebuiltAreas::SetWholeReadAheadForTests(false); }
    CWholeReadAhead(const CWholeReadAhead&) = delete;
    CWholeReadAhead& operator=(const CWholeReadAhead&) = delete;
};
} // namespace

// What the reading thread reads while the vectors are read serves only where the caller finds them ending:
// there, a record later or earlier, or past a vector leader the reading ahead cannot read, and however far
// the reading got, the scan keeps what one pass from that end keeps. Loads come out as without helpers.
TEST(PrebuiltAreas, TheReadingAheadKeepsWhatOnePassFromTheEndOfTheVectorsKeeps)
{
    constexpr int kShapes = 200;
    constexpr std::size_t kFeatures = kShapes + (kShapes + 1) / 4;
    const QByteArray cell = AreasCell(kShapes, true);
    const auto* cellData = reinterpret_cast<const std::byte*>(cell.data());
    const auto cellSize = static_cast<std::uint32_t>(cell.size());
    std::vector<std::uint32_t> offsets;
    for (std::uint32_t at = 0, length = 0; at < cellSize; at += length)
    {
        offsets.push_back(at);
        ASSERT_TRUE(iso8211::CRecord(iso8211::Bytes(cellData + at, cellSize - at)).GetRecordLength(length));
    }
    // The descriptive record, the data set's two, the vectors, the features.
    const std::size_t firstVector = 3;
    const std::size_t firstFeature = offsets.size() - kFeatures;
    const SStandInEdges stand(4 * kShapes);
    const s57::EdgesByRecordId& edges = stand.edges;
    const s57::CEdgeTable& edgeTable = stand.table;
    // Begun at `begin`, the vectors ending at `end`; one pass in the caller without helpers.
    const auto scan = [&](const QByteArray& bytes, int workers, std::uint32_t begin, std::uint32_t end)
    {
        const auto* data = reinterpret_cast<const std::byte*>(bytes.data());
        const auto size = static_cast<std::uint32_t>(bytes.size());
        iso8211::CDataDescriptiveRecord ddr(iso8211::Bytes(data, size));
        EXPECT_TRUE(ddr.CreateDataDescriptions());
        const CForcedWorkers forced(std::max(workers, 1));
        s57::CParallelJobs::SetThreadsOnSmallWorkForTests(workers > 0);
        auto table = s57::CPrebuiltAreas::Begin(data, size, begin, ddr, edges, edgeTable);
        EXPECT_TRUE(table);
        if (!table)
            return SScanned{};
        table->EndVectors(end, [] {});
        table->WaitAlongside();
        table->Start(false, 1000, 1000);
        return Scanned(*table, offsets);
    };
    struct SCase
    {
        const char* name;
        std::size_t end;
        // A vector record whose leader gives no length, 0 for none.
        std::size_t unreadable;
    };
    for (const SCase& c :
         {SCase{"where guessed", firstFeature, 0}, SCase{"a record later", firstFeature + 1, 0},
          SCase{"a record earlier", firstFeature - 1, 0},
          SCase{"past an unreadable leader", firstFeature, (firstVector + firstFeature) / 2}})
    {
        SCOPED_TRACE(c.name);
        QByteArray bytes = cell;
        if (c.unreadable)
            bytes.replace(static_cast<qsizetype>(offsets[c.unreadable]), 5, "xxxxx");
        const std::uint32_t end = offsets[c.end];
        const SScanned alone = scan(bytes, 0, end, end);
        EXPECT_GT(alone.jobs, 100u);
        for (const bool whole : {false, true})
            for (const int workers : {1, 3, 7})
            {
                SCOPED_TRACE(::testing::Message() << "whole " << whole << " workers " << workers);
                std::optional<CWholeReadAhead> wholeReadAhead;
                if (whole)
                    wholeReadAhead.emplace();
                const SScanned ahead = scan(bytes, workers, offsets[firstVector], end);
                EXPECT_EQ(ahead.jobs, alone.jobs);
                EXPECT_TRUE(ahead.sums == alone.sums);
            }
    }
    const CWholeReadAhead wholeReadAhead;
    for (const double tolerance : {0.0, 0.00003})
    {
        SCOPED_TRACE(::testing::Message() << "load at " << tolerance);
        ExpectSame(Load(cell, tolerance, 3), Load(cell, tolerance, 0));
    }
}
