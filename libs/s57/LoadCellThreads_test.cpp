// Edges read and simplified on the load's own threads give the cell, its log and its statistics of a load
// that reads and simplifies each edge in its place, and the finish's jobs those of a load that runs them in
// turn. A load with the simplification check on still simplifies as it reads (its lines keep their place),
// so it serves as the reference.
#include "env/Exception.h"
#include "pmx/ProgressMonitor.h"
#include "s57/Cell.h"
#include "s57/EdgeTesting.h"
#include "s57/LoadCell.h"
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
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;
namespace w = zvtest::s57w;

namespace
{
struct SResult
{
    QString dump;
    QStringList log;
    QString error;
};

// The time in the statistics line is masked.
SResult Load(const QByteArray& bytes, double tolerance, bool simplificationLines, bool statistics = true,
             s57::ECheckAction missingEndNode = s57::ECheckAction::Log)
{
    s57::SCheckSettings settings;
    settings.statistics = statistics ? 1 : 0;
    settings.simplification = simplificationLines ? 1 : 0;
    settings.missingEndNode = missingEndNode;
    pmx::CProgressMonitor monitor;
    s57test::CLines lines;
    for (int level = 0; level < 3; ++level)
        monitor.AddDestination(level, &lines);
    SResult result;
    s57::CCell cell;
    try
    {
        s57::LoadCellFromMemory(cell, reinterpret_cast<const std::byte*>(bytes.constData()),
                                static_cast<std::uint32_t>(bytes.size()), nullptr, 0, {}, false, monitor, nullptr,
                                settings, u"T"_s, false, QString(), tolerance, true);
    }
    catch (const env::CExceptionBase& e)
    {
        result.error = e.GetDescription() + u" / "_s + e.GetDetails();
    }
    QTextStream out(&result.dump);
    cell.DumpText(out);
    // The index's runs, which the feature order of the dump does not show.
    out << "Index runs:";
    for (const std::uint32_t offset : cell.GetSpatialIndex().GetNodeOffsets())
        out << ' ' << offset;
    out << "\n";
    out.flush();
    static const QRegularExpression time(u"Time = [0-9.]+ ms"_s);
    for (QString line : lines.lines)
        result.log << line.replace(time, u"Time = * ms"_s);
    return result;
}

enum class EContent
{
    Vectors,      // the file ends in the vector phase
    Features,     // half the rings areas, half lines
    BadFeature,   // the features, then one the load refuses
    Obstructions, // the features, the areas Group 1 depth areas with an obstruction inside each
};

// `shapes` rings of two ragged edges between two nodes, north edge west to east, south edge back; every
// third north edge repeats a position. The fine wiggles lie within the default tolerance (1.5 m at this
// scale), the ring's bulge does not, so simplification drops points; a north edge's first point, 0.6 m
// south of its node, is dropped too, which moves the edge's south bound. Varied: coordinates in tenths
// of a microdegree, some edges with their coordinates in two fields, and every fourth ring a large one
// far north whose north edge, of few points, is a great circle, a rhumb line or of an unknown kind.
QByteArray RaggedCell(int shapes, EContent content, bool varied = false)
{
    const std::int32_t unit = varied ? 10 : 1;
    std::string b =
        w::CellDdr().Build() + w::Record(1).Field("DSID", w::Dsid()).Field("DSSI", w::Dssi()).Build() +
        w::Record(2).Field("DSPM", w::Dspm({.comf = 10000000 / static_cast<std::uint32_t>(unit)})).Build();
    std::uint16_t record = 3;
    const auto lineKind = [varied](int shape) { return varied && shape % 4 == 1; };
    const auto spanOf = [&](int shape) { return lineKind(shape) ? 100000000 : 100000; };
    const auto origin = [&](int shape)
    {
        return std::pair<std::int32_t, std::int32_t>{
            10000000 + shape * 50000 + (lineKind(shape) ? 590000000 : 0), 0};
    };
    for (int i = 0; i < shapes; ++i)
    {
        const auto [lat, lon] = origin(i);
        const std::int32_t span = spanOf(i);
        for (int k = 0; k < 2; ++k)
            b += w::Record(record++)
                     .Field("VRID", w::Vrid(120, static_cast<std::uint32_t>(2 * i + k + 1)))
                     .Field("SG2D", w::Sg2d({{lat / unit, (lon + k * span) / unit}}))
                     .Build();
    }
    if (content == EContent::Obstructions)
        for (int i = 0; i < shapes; i += 2)
        {
            const auto [lat, lon] = origin(i);
            b += w::Record(record++)
                     .Field("VRID", w::Vrid(110, static_cast<std::uint32_t>(5000 + i)))
                     .Field("SG2D", w::Sg2d({{(lat + 100) / unit, (lon + spanOf(i) / 2) / unit}}))
                     .Build();
        }
    for (int i = 0; i < shapes; ++i)
    {
        const auto [lat, lon] = origin(i);
        const std::int32_t span = spanOf(i);
        const std::int32_t bulge = lineKind(i) ? 50000000 : 20000;
        for (int k = 0; k < 2; ++k)
        {
            const std::vector<double> wiggle = s57test::MidpointDisplacement(8, static_cast<unsigned>(2 * i + k), 600);
            const int n = static_cast<int>(wiggle.size()) - 1;
            std::vector<std::pair<std::int32_t, std::int32_t>> points;
            if (k == 0)
                points.emplace_back(lat - 50, lon + 20);
            for (int v = 1; v < n; ++v)
            {
                const double t = static_cast<double>(v) / n;
                const double side = k == 0 ? 1 : -1;
                points.emplace_back(
                    lat + static_cast<std::int32_t>(side * bulge * std::sin(std::numbers::pi * t) +
                                                    wiggle[static_cast<std::size_t>(v)]),
                    k == 0 ? lon + static_cast<std::int32_t>(span * t)
                           : lon + span - static_cast<std::int32_t>(span * t));
                if (k == 0 && i % 3 == 0 && v == 10)
                    points.push_back(points.back());
            }
            for (auto& [y, x] : points)
                y /= unit, x /= unit;
            const std::uint32_t from = static_cast<std::uint32_t>(2 * i + 1 + k), to = static_cast<std::uint32_t>(2 * i + 2 - k);
            zvtest::RecordBuilder edge = w::Record(record++);
            edge.Field("VRID", w::Vrid(130, static_cast<std::uint32_t>(1000 + 2 * i + k)));
            if (lineKind(i) && k == 0)
            {
                edge.Field("ATTV",
                           w::Attributes({{s57::LinechCode, std::array{"501", "502", "7"}[(i / 4) % 3]}}));
                // Few points: at tolerance 0 each segment of a great circle or rhumb line gets a thousand.
                std::vector<std::pair<std::int32_t, std::int32_t>> few;
                for (std::size_t v = 0; v < points.size(); v += 40)
                    few.push_back(points[v]);
                points = few;
            }
            edge.Field("VRPT", w::Vrpt({{120, from, 255, 255, 255, 255}, {120, to, 255, 255, 255, 255}}));
            if (varied && k == 1 && i % 5 == 2)
                edge.Field("SG2D", w::Sg2d({points.begin(), points.begin() + 7}))
                    .Field("SG2D", w::Sg2d({points.begin() + 7, points.end()}));
            else
                edge.Field("SG2D", w::Sg2d(points));
            b += edge.Build();
        }
    }
    // An edge without its end node is reported (or refused) and never simplified.
    b += w::Record(record++)
             .Field("VRID", w::Vrid(130, 999))
             .Field("VRPT", w::Vrpt({{120, 1, 255, 255, 255, 255}, {120, 77777, 255, 255, 255, 255}}))
             .Field("SG2D", w::Sg2d({{1, 1}, {2, 2}, {3, 1}}))
             .Build();
    if (content != EContent::Vectors)
        for (int i = 0; i < shapes; ++i)
        {
            w::SFrid frid;
            frid.rcid = static_cast<std::uint32_t>(i + 1);
            const bool area = i % 2 == 0;
            frid.prim = area ? 3 : 2;
            frid.objl = area ? 42 : 43;
            const bool obstructed = area && content == EContent::Obstructions;
            if (obstructed)
                frid.grup = 1;
            zvtest::RecordBuilder feature = w::Record(record++);
            feature.Field("FRID", w::Frid(frid))
                .Field("FOID", w::Foid(550, static_cast<std::uint32_t>(i + 1), 1))
                .Field("FSPT", w::Fspt({{130, static_cast<std::uint32_t>(1000 + 2 * i), 1, 1, 0, 2},
                                        {130, static_cast<std::uint32_t>(1001 + 2 * i), 1, 1, 0, 2}}));
            if (obstructed)
                feature.Field("ATTF", w::Attributes({{87, std::to_string(i % 7) + ".5"}})); // DRVAL1
            b += feature.Build();
            if (obstructed)
            {
                w::SFrid obstruction;
                obstruction.rcid = static_cast<std::uint32_t>(10000 + i);
                obstruction.prim = 1;
                obstruction.objl = 86; // OBSTRN
                b += w::Record(record++)
                         .Field("FRID", w::Frid(obstruction))
                         .Field("FOID", w::Foid(550, static_cast<std::uint32_t>(10000 + i), 1))
                         .Field("FSPT", w::Fspt({{110, static_cast<std::uint32_t>(5000 + i), 1, 1, 0, 2}}))
                         .Build();
            }
        }
    if (content == EContent::BadFeature)
    {
        w::SFrid frid;
        frid.rcid = 99999;
        frid.prim = 9;
        b += w::Record(record++).Field("FRID", w::Frid(frid)).Field("FOID", w::Foid(550, 99999, 1)).Build();
    }
    return QByteArray(b.data(), static_cast<qsizetype>(b.size()));
}

enum class EFull
{
    None, // long lists that still take their derived facts
    Edge, // one edge's list cannot take its depths
    Line  // one line's list cannot take its mid-point
};

// Rings of a north and a south edge between two nodes, each a depth area, with depth contours (some along
// their edge, some against it), shore lines, canals and obstruction lines on the north edges: the edges
// take mid-points and depths, the lines mid-points, the obstructions depths after their mid-points. Some
// edges and lines carry long values, so that their lists only just take what is added, or, as `full`
// says, one of them does not.
QByteArray DepthCell(int rings, EFull full)
{
    std::string b = w::CellDdr().Build() + w::Record(1).Field("DSID", w::Dsid()).Field("DSSI", w::Dssi()).Build() +
                    w::Record(2).Field("DSPM", w::Dspm()).Build();
    std::uint16_t record = 3;
    constexpr std::uint16_t OBJNAM = 116, DRVAL1 = 87, VALDCO = 174;
    const auto filler = [](std::size_t units) { return std::string(units, 'x'); };
    const int fullAt = rings * 2 / 3;
    for (int i = 0; i < rings; ++i)
        for (int k = 0; k < 2; ++k)
            b += w::Record(record++)
                     .Field("VRID", w::Vrid(120, static_cast<std::uint32_t>(2 * i + k + 1)))
                     .Field("SG2D", w::Sg2d({{10000000 + i * 30000, k * 50000}}))
                     .Build();
    for (int i = 0; i < rings; ++i)
        for (int k = 0; k < 2; ++k)
        {
            const std::int32_t lat = 10000000 + i * 30000, side = k == 0 ? 1 : -1;
            std::vector<std::pair<std::int32_t, std::int32_t>> points;
            for (int v = 1; v < 3 + (i + k) % 5; ++v)
                points.emplace_back(lat + side * (4000 + 700 * v + 300 * (i % 7)), k == 0 ? 9000 * v : 50000 - 9000 * v);
            const std::uint32_t from = static_cast<std::uint32_t>(2 * i + 1 + k), to = static_cast<std::uint32_t>(2 * i + 2 - k);
            zvtest::RecordBuilder edge = w::Record(record++);
            edge.Field("VRID", w::Vrid(130, static_cast<std::uint32_t>(1000 + 2 * i + k)))
                .Field("VRPT", w::Vrpt({{120, from, 255, 255, 255, 255}, {120, to, 255, 255, 255, 255}}))
                .Field("SG2D", w::Sg2d(points));
            if (k == 0 && i % 4 == 1)
                edge.Field("ATTV", w::Attributes({{OBJNAM, filler(full == EFull::Edge && i == fullAt + 1 ? 65530 : 65490)}}));
            b += edge.Build();
        }
    std::uint32_t id = 1;
    const auto feature = [&](std::uint8_t prim, std::uint16_t objl, std::uint8_t grup, std::vector<w::SPointer> edges,
                             const std::vector<std::pair<std::uint16_t, std::string>>& attributes)
    {
        w::SFrid frid;
        frid.rcid = id;
        frid.prim = prim;
        frid.objl = objl;
        frid.grup = grup;
        zvtest::RecordBuilder r = w::Record(record++);
        r.Field("FRID", w::Frid(frid)).Field("FOID", w::Foid(550, id++, 1)).Field("FSPT", w::Fspt(edges));
        if (!attributes.empty())
            r.Field("ATTF", w::Attributes(attributes));
        b += r.Build();
    };
    for (int i = 0; i < rings; ++i)
    {
        const std::uint32_t north = static_cast<std::uint32_t>(1000 + 2 * i), south = north + 1;
        const std::string depth = std::to_string(i % 9) + ".5";
        feature(3, 42, i % 3 == 0 ? 1 : 2, {{130, north, 1, 1, 0, 2}, {130, south, 1, 1, 0, 2}}, {{DRVAL1, depth}});
        std::vector<std::pair<std::uint16_t, std::string>> contour{{VALDCO, depth}};
        if (i % 5 == 2)
            contour.emplace_back(OBJNAM, filler(full == EFull::Line && i == fullAt + 2 ? 65534 : 65480));
        switch (i % 4)
        {
        case 0: // a contour along its one edge: the edge takes the line's mid-point
            feature(2, 43, 2, {{130, north, 1, 1, 0, 2}}, contour);
            break;
        case 1: // against it: the edge works out its own
            feature(2, 43, 2, {{130, north, 2, 1, 0, 2}}, contour);
            break;
        case 2: // round both edges, then a canal along the north one
            feature(2, 43, 2, {{130, north, 1, 1, 0, 2}, {130, south, 1, 1, 0, 2}}, contour);
            feature(2, 23, 2, {{130, north, 1, 1, 0, 2}}, {});
            break;
        default: // a land area and a shore construction on the south edge (at times truncated by the data
                 // limit, when they leave it alone), an obstruction line on the north
            feature(3, 71, 1, {{130, south, 2, static_cast<std::uint8_t>(i % 8 == 3 ? 3 : 1), 0, 2}}, {});
            feature(2, 122, 2, {{130, south, 1, static_cast<std::uint8_t>(i % 8 == 7 ? 3 : 1), 0, 2}}, {});
            feature(2, 86, 2, {{130, north, 1, 1, 0, 2}}, {});
            break;
        }
    }
    return QByteArray(b.data(), static_cast<qsizetype>(b.size()));
}

struct SCase
{
    QString name;
    QByteArray bytes;
    s57::ECheckAction missingEndNode = s57::ECheckAction::Log;
};

std::vector<SCase> Cases()
{
    std::vector<SCase> cases;
    const QDir folder(zvtest::SourceFile(u"testing/iso8211/cells"_s));
    for (const QString& file : folder.entryList({u"*.000"_s}, QDir::Files, QDir::Name))
        cases.push_back({file, zvtest::ReadSourceFile(u"testing/iso8211/cells/"_s + file)});
    cases.push_back({u"ragged vectors only"_s, RaggedCell(40, EContent::Vectors)});
    cases.push_back({u"ragged"_s, RaggedCell(40, EContent::Features)});
    cases.push_back({u"ragged, refused feature"_s, RaggedCell(40, EContent::BadFeature)});
    cases.push_back({u"ragged, refused edge"_s, RaggedCell(40, EContent::Features), s57::ECheckAction::Raise});
    cases.push_back({u"varied vectors only"_s, RaggedCell(40, EContent::Vectors, true)});
    cases.push_back({u"varied"_s, RaggedCell(40, EContent::Features, true)});
    // Last: the test below picks it out.
    cases.push_back({u"ragged, obstructed"_s, RaggedCell(40, EContent::Obstructions)});
    return cases;
}

bool IsSimplifiedLine(const QString& line)
{
    return line.contains(u"Edge simplified from"_s);
}
} // namespace

// Without the statistics an edge's points are read with its simplification too; with them, as the edge is
// read, where its duplicates are logged.
TEST(LoadCellThreads, EdgesSimplifiedTogetherGiveTheCellLogAndStatisticsOfEdgesSimplifiedAsRead)
{
    const std::vector<SCase> cases = Cases();
    ASSERT_GE(cases.size(), 5u);
    {
        // The obstructions take depths from the Group 1 areas over them, which the index finds.
        const s57test::CThreadedLoads one(0);
        EXPECT_EQ(Load(cases.back().bytes, 0, false).dump.count(u"mndepd"_s), 20);
    }
    for (const bool statistics : {true, false})
        for (const double tolerance : {0.0, 0.00003})
            for (const SCase& c : cases)
            {
                SCOPED_TRACE(c.name.toStdString() + " at " + std::to_string(tolerance) +
                             (statistics ? " with statistics" : ""));
                SResult reference;
                {
                    const s57test::CThreadedLoads one(0);
                    reference = Load(c.bytes, tolerance, true, statistics, c.missingEndNode);
                }
                reference.log.removeIf(IsSimplifiedLine);
                for (const int workers : {0, 1, 3})
                {
                    SCOPED_TRACE("workers " + std::to_string(workers));
                    const s57test::CThreadedLoads forced(workers);
                    const SResult result = Load(c.bytes, tolerance, false, statistics, c.missingEndNode);
                    EXPECT_EQ(result.error, reference.error);
                    EXPECT_EQ(result.log, reference.log);
                    EXPECT_TRUE(result.dump == reference.dump) << "the dumps differ";
                }
            }
}

TEST(LoadCellThreads, SimplificationLinesStayAmongTheLinesOfTheirEdge)
{
    const QByteArray cell = RaggedCell(40, EContent::Features);
    SResult alone;
    {
        const s57test::CThreadedLoads one(0);
        alone = Load(cell, 0.00003, true);
    }
    const s57test::CThreadedLoads forced(3);
    const SResult threaded = Load(cell, 0.00003, true);
    EXPECT_EQ(threaded.log, alone.log);
    EXPECT_EQ(threaded.dump, alone.dump);

    // Each edge's duplicate position comes before its simplification line, and both before the next edge's.
    static const QRegularExpression edge(u"VE (\\d+)"_s);
    std::vector<std::pair<int, int>> order;
    for (const QString& line : threaded.log)
        if (const bool simplified = IsSimplifiedLine(line); simplified || line.contains(u"Duplicate position"_s))
            order.emplace_back(edge.match(line).captured(1).toInt(), simplified ? 1 : 0);
    EXPECT_GE(std::count_if(order.begin(), order.end(), [](const auto& o) { return o.second == 0; }), 10);
    EXPECT_GE(std::count_if(order.begin(), order.end(), [](const auto& o) { return o.second == 1; }), 70);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << threaded.log.join(u'\n').toStdString();
}

TEST(LoadCellThreads, DerivedFactsWrittenOnThreadsGiveTheOneThreadCellOrItsError)
{
    for (const EFull full : {EFull::None, EFull::Edge, EFull::Line})
    {
        SCOPED_TRACE("full " + std::to_string(static_cast<int>(full)));
        const QByteArray cell = DepthCell(60, full);
        SResult reference;
        {
            const s57test::CThreadedLoads one(0);
            reference = Load(cell, 0, false);
        }
        if (full == EFull::None)
        {
            ASSERT_EQ(reference.error, QString());
            EXPECT_GE(reference.dump.count(u"midpnt"_s), 100);
            EXPECT_GE(reference.dump.count(u"mxldep"_s), 10);
        }
        else
            ASSERT_TRUE(reference.error.startsWith(u"Attributes too large"_s)) << reference.error.toStdString();
        for (const int workers : {1, 3})
        {
            SCOPED_TRACE("workers " + std::to_string(workers));
            const s57test::CThreadedLoads forced(workers);
            const SResult result = Load(cell, 0, false);
            EXPECT_EQ(result.error, reference.error);
            EXPECT_EQ(result.log, reference.log);
            // A load that fails leaves a part-filled cell that callers discard: only a whole one is compared.
            if (full == EFull::None)
            {
                EXPECT_TRUE(result.dump == reference.dump) << "the dumps differ";
            }
        }
    }
}

// A real cell has obstructions over many depth areas and group 1 features, whose depths the threads find
// ahead of the walk; the walk alone is the reference.
TEST(LoadCellThreads, RealCellOnThreadsGivesTheOneThreadCell)
{
    const QString path = zvtest::SharedDataFile(u"enc/US4MD81M/US4MD81M.000"_s);
    if (path.isEmpty())
        GTEST_SKIP() << "shared/data/enc/US4MD81M/US4MD81M.000 is not beside the source tree";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray cell = file.readAll();
    SResult reference;
    {
        const s57test::CThreadedLoads one(0);
        reference = Load(cell, 0.00003, false);
    }
    ASSERT_EQ(reference.error, QString());
    EXPECT_GE(reference.dump.count(u"mxldep"_s), 100);
    EXPECT_GE(reference.dump.count(u"mndepd"_s), 100);
    const s57test::CThreadedLoads forced(3);
    const SResult result = Load(cell, 0.00003, false);
    EXPECT_EQ(result.error, reference.error);
    EXPECT_EQ(result.log, reference.log);
    EXPECT_TRUE(result.dump == reference.dump) << "the dumps differ";
}
