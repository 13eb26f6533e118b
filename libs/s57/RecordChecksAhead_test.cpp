// Record checks run ahead on the load's threads give the log, the failure, its context lines and the
// cell of a load that checks each record as it reads it.
#include "env/ContextScope.h"
#include "env/Exception.h"
#include "pmx/ProgressMonitor.h"
#include "s57/Cell.h"
#include "s57/LoadCell.h"
#include "s57/RecordChecksAhead.h"
#include "s57/RecordTesting.h"
#include "s57/ThreadTesting.h"
#include "s57/VectorPoint.h"
#include "testing/TestData.h"
#include "testing/iso8211/S57Writer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTextStream>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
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
    QStringList contexts;
};

SResult Load(const std::string& bytes, const s57::SCheckSettings& settings)
{
    pmx::CProgressMonitor monitor;
    s57test::CLines lines;
    for (int level = 0; level < 3; ++level)
        monitor.AddDestination(level, &lines);
    SResult result;
    s57::CCell cell;
    env::GetThreadContexts().TakeAll();
    try
    {
        s57::LoadCellFromMemory(cell, reinterpret_cast<const std::byte*>(bytes.data()),
                                static_cast<std::uint32_t>(bytes.size()), nullptr, 0, {}, false, monitor, nullptr,
                                settings, u"T"_s, false, QString(), 0.00003, true);
    }
    catch (const env::CExceptionBase& e)
    {
        result.error = e.GetDescription() + u" / "_s + e.GetDetails() + u" / "_s + e.GetSourceFile() + u":"_s +
                       QString::number(e.GetSourceLine());
    }
    for (const env::SContext& context : env::GetThreadContexts().TakeAll())
        result.contexts << env::FormatContextLine(context);
    QTextStream out(&result.dump);
    cell.DumpText(out);
    out.flush();
    for (const QString& line : lines.lines)
        if (!line.startsWith(u"CellStats"_s))
            result.log << line;
    return result;
}

std::string Header()
{
    return w::CellDdr().Build() + w::Record(1).Field("DSID", w::Dsid()).Field("DSSI", w::Dssi()).Build() +
           w::Record(2).Field("DSPM", w::Dspm()).Build();
}

// What goes wrong in the records of a cell.
struct SFaults
{
    std::function<std::string(std::uint16_t, int)> vector; // a damaged vector record, or nothing
    std::function<std::string(std::uint16_t, int)> feature; // a damaged feature record, or nothing
};

// Nodes, edges between them and features on the edges, among them records whose checks complain: an
// update instruction in every seventh vector, an unknown class, group and update instruction in every
// fifth feature; `faults` may put other records in.
std::string Cell(const SFaults& faults = {}, int shapes = 60)
{
    std::string b = Header();
    std::uint16_t record = 3;
    for (int i = 0; i < 2 * shapes; ++i)
    {
        if (faults.vector)
            b += faults.vector(record++, i);
        b += w::Record(record++)
                 .Field("VRID", w::Vrid(120, static_cast<std::uint32_t>(i + 1), 1, i % 7 == 3 ? 2 : 1))
                 .Field("SG2D", w::Sg2d({{10000000 + i * 1000, i * 500}}))
                 .Build();
    }
    for (int i = 0; i < shapes; ++i)
        b += w::Record(record++)
                 .Field("VRID", w::Vrid(130, static_cast<std::uint32_t>(1000 + i)))
                 .Field("VRPT", w::Vrpt({{120, static_cast<std::uint32_t>(2 * i + 1), 255, 255, 255, 255},
                                         {120, static_cast<std::uint32_t>(2 * i + 2), 255, 255, 255, 255}}))
                 .Field("SG2D", w::Sg2d({{10000000 + 2 * i * 1000 + 300, 2 * i * 500 + 200}}))
                 .Build();
    for (int i = 0; i < shapes; ++i)
    {
        if (faults.feature)
            b += faults.feature(record++, i);
        w::SFrid frid;
        frid.rcid = static_cast<std::uint32_t>(i + 1);
        frid.prim = 2;
        frid.objl = i % 5 == 2 ? 9999 : 43;
        frid.grup = i % 5 == 2 ? 7 : 2;
        frid.ruin = i % 5 == 2 ? 3 : 1;
        b += w::Record(record++)
                 .Field("FRID", w::Frid(frid))
                 .Field("FOID", w::Foid(550, static_cast<std::uint32_t>(i + 1), 1))
                 .Field("FSPT", w::Fspt({{130, static_cast<std::uint32_t>(1000 + i), 1, 1, 0, 2}}))
                 .Build();
    }
    return b;
}

struct SCase
{
    std::string name;
    std::string bytes;
};

std::vector<SCase> Cases()
{
    std::vector<SCase> cases;
    cases.push_back({"plain", Cell()});
    // The base check refuses a record: a level one field twice, or none.
    cases.push_back({"repeated VRID", Cell({[](std::uint16_t r, int i) {
                                                return i == 70 ? w::Record(r)
                                                                     .Field("VRID", w::Vrid(120, 9000))
                                                                     .Field("VRID", w::Vrid(120, 9001))
                                                                     .Build()
                                                               : std::string();
                                            },
                                            {}})});
    // A kind of vector record the loader does not know, late in the vectors.
    cases.push_back({"unknown vector", Cell({[](std::uint16_t r, int i) {
                                                 return i == 100 ? w::Record(r)
                                                                       .Field("VRID", w::Vrid(115, 9000))
                                                                       .Field("SG2D", w::Sg2d({{0, 0}}))
                                                                       .Build()
                                                                 : std::string();
                                             },
                                             {}})});
    cases.push_back({"no record name", Cell({{}, [](std::uint16_t r, int i) {
                                                 return i == 40 ? w::Record(r).Field("FOID", w::Foid(550, 1, 1)).Build()
                                                                : std::string();
                                             }})});
    // A vector among the features is checked as a feature, which it is not.
    cases.push_back({"vector among features", Cell({{}, [](std::uint16_t r, int i) {
                                                        return i == 33 ? w::Record(r)
                                                                             .Field("VRID", w::Vrid(110, 8000))
                                                                             .Field("SG2D", w::Sg2d({{0, 0}}))
                                                                             .Build()
                                                                       : std::string();
                                                    }})});
    // Leaders the walk does not read: a length left to the directory, in the vectors and the features.
    const auto fromDirectory = [](std::uint16_t r) {
        zvtest::RecordBuilder builder = w::Record(r);
        builder.Leader().lengthFromDirectory = true;
        return builder;
    };
    cases.push_back({"length from the directory",
                     Cell({[&](std::uint16_t r, int i) {
                               return i == 50 ? fromDirectory(r)
                                                    .Field("VRID", w::Vrid(110, 7000, 1, 2))
                                                    .Field("SG2D", w::Sg2d({{5, 5}}))
                                                    .Build()
                                              : std::string();
                           },
                           [&](std::uint16_t r, int i) {
                               w::SFrid frid;
                               frid.rcid = 7000;
                               frid.objl = 9999;
                               return i == 20 ? fromDirectory(r).Field("FRID", w::Frid(frid)).Build() : std::string();
                           }})});
    // Vectors in every form the threads make, or leave to the loader, among the plain ones: edges without
    // coordinates, with a repeated position and a line type nobody knows, with an arc, with coordinates in
    // two fields, a sounding and a point node; with `late`, an edge before its nodes, which fails the load.
    // Node i + 1 lies at (10000000 + 1000 i, 500 i).
    const auto edge = [](std::uint16_t r, std::uint32_t id, std::uint32_t from, std::uint32_t to)
    {
        zvtest::RecordBuilder record = w::Record(r);
        record.Field("VRID", w::Vrid(130, id))
            .Field("VRPT", w::Vrpt({{120, from, 255, 255, 255, 255}, {120, to, 255, 255, 255, 255}}));
        return record;
    };
    const auto forms = [&](bool late)
    {
        return Cell(
            {[&, late](std::uint16_t r, int i)
             {
                 switch (i)
                 {
                 case 10:
                     return edge(r, 5001, 1, 2).Build();
                 case 20:
                     return edge(r, 5002, 3, 4)
                         .Field("ATTV", w::Attributes({{20677, "7"}}))
                         .Field("SG2D",
                                w::Sg2d(
                                    {{10002000, 1000}, {10002400, 1200}, {10002400, 1200}, {10002600, 1300}}))
                         .Build();
                 case 30:
                     return edge(r, 5003, 5, 6)
                         .Field("ARCC", w::Arcc())
                         .Field("AR2D", w::Ar2d({{10004000, 2000, 10004500, 2200, 10005000, 2500}}))
                         .Build();
                 case 40:
                     return edge(r, 5004, 7, 8)
                         .Field("SG2D", w::Sg2d({{10006300, 3100}}))
                         .Field("SG2D", w::Sg2d({{10006600, 3300}}))
                         .Build();
                 case 50:
                     return w::Record(r)
                                .Field("VRID", w::Vrid(110, 6000))
                                .Field("SG3D", w::Sg3d({{10000100, 100, 35}, {10000200, 120, 47}}))
                                .Build() +
                            w::Record(static_cast<std::uint16_t>(r + 1))
                                .Field("VRID", w::Vrid(110, 6001))
                                .Field("SG2D", w::Sg2d({{10000300, 140}}))
                                .Build();
                 case 85:
                     return late ? edge(r, 5005, 8001, 8002).Field("SG2D", w::Sg2d({{10000500, 160}})).Build()
                                 : std::string();
                 case 90:
                     return w::Record(r)
                                .Field("VRID", w::Vrid(120, 8001))
                                .Field("SG2D", w::Sg2d({{10000400, 150}}))
                                .Build() +
                            w::Record(static_cast<std::uint16_t>(r + 1))
                                .Field("VRID", w::Vrid(120, 8002))
                                .Field("SG2D", w::Sg2d({{10000600, 170}}))
                                .Build();
                 default:
                     return std::string();
                 }
             },
             {}});
    };
    cases.push_back({"vector forms", forms(false)});
    cases.push_back({"edge before its nodes", forms(true)});
    const std::string whole = Cell();
    cases.push_back({"truncated", whole.substr(0, whole.size() - 3000)});
    const QDir folder(zvtest::SourceFile(u"testing/iso8211/cells"_s));
    for (const QString& file : folder.entryList({u"*.000"_s}, QDir::Files, QDir::Name))
    {
        const QByteArray bytes = zvtest::ReadSourceFile(u"testing/iso8211/cells/"_s + file);
        cases.push_back({file.toStdString(), bytes.toStdString()});
    }
    return cases;
}
} // namespace

TEST(RecordChecksAhead, ChecksAheadGiveTheLogFailureContextsAndCellOfChecksAsRead)
{
    struct SSettings
    {
        const char* name;
        s57::SCheckSettings settings;
    };
    SSettings logged{"logged", s57test::AllChecks(s57::ECheckAction::Log)};
    logged.settings.statistics = 1;
    // The vectors' update instructions only logged, so that the first failure is further on.
    SSettings raised{"raised", s57test::AllChecks(s57::ECheckAction::Raise)};
    raised.settings.updateInstruction = s57::ECheckAction::Log;
    int failures = 0;
    int checkLines = 0;
    for (const SCase& c : Cases())
        for (const SSettings& s : {logged, raised})
        {
            SCOPED_TRACE(c.name + ", " + s.name);
            const s57::SCheckSettings& settings = s.settings;
            SResult reference;
            {
                const s57test::CThreadedLoads one(0);
                reference = Load(c.bytes, settings);
            }
            failures += reference.error.isEmpty() ? 0 : 1;
            checkLines += static_cast<int>(reference.log.filter(u"Unexpected"_s).size());
            for (const int workers : {1, 3})
            {
                SCOPED_TRACE("workers " + std::to_string(workers));
                const s57test::CThreadedLoads forced(workers);
                const SResult result = Load(c.bytes, settings);
                EXPECT_EQ(result.error, reference.error);
                EXPECT_EQ(result.contexts, reference.contexts);
                EXPECT_EQ(result.log, reference.log);
                EXPECT_TRUE(result.dump == reference.dump) << "the dumps differ";
            }
        }
    // The cases reach what they are for: failures in both checks and lines of many records.
    EXPECT_GE(failures, 12);
    EXPECT_GE(checkLines, 100);
}

TEST(RecordChecksAhead, StartsOnlyWhenThreadsAreWorthIt)
{
    const std::string cell = Cell();
    const auto start = [&cell] {
        return s57::CRecordChecksAhead::Start(reinterpret_cast<const std::byte*>(cell.data()),
                                              static_cast<std::uint32_t>(cell.size()),
                                              static_cast<std::uint32_t>(Header().size()), 1, 1, s57::SCheckSettings());
    };
    {
        const s57test::CThreadedLoads none(0);
        EXPECT_EQ(start(), nullptr);
    }
    // Workers to be had, but a cell this small is checked as it is read.
    s57::CParallelJobs::SetDefaultWorkersForTests(2);
    EXPECT_EQ(start(), nullptr);
    s57::CParallelJobs::SetDefaultWorkersForTests(-1);
    // Forced, it is cut into several runs, so that the tests above meet records in more than one.
    const s57test::CThreadedLoads forced(2);
    const auto table = start();
    ASSERT_NE(table, nullptr);
    EXPECT_GE(table->GetChunkCount(), 5u);
}

// Whichever jobs come first and however many, every record before the first leader the walk cannot
// read is checked and made ahead once and taken by the loader; none from that leader on. A loader that
// stops midway leaves the table to end with no record made twice.
TEST(RecordChecksAhead, EachRecordUpToAnUnreadableLeaderIsMadeOnce)
{
    constexpr int kRecords = 1500;
    std::string bytes = Header();
    std::vector<std::uint32_t> offsets;
    const auto build = [&](int unreadable)
    {
        bytes = Header();
        offsets.clear();
        for (int i = 0; i < kRecords; ++i)
        {
            offsets.push_back(static_cast<std::uint32_t>(bytes.size()));
            zvtest::RecordBuilder record = w::Record(static_cast<std::uint16_t>(3 + i));
            record.Leader().lengthFromDirectory = i == unreadable;
            bytes += record.Field("VRID", w::Vrid(110, static_cast<std::uint32_t>(i + 1)))
                         .Field("SG2D", w::Sg2d({{10000000 + i * 100, i * 50}}))
                         .Build();
        }
    };
    struct SCase
    {
        const char* name;
        int unreadable; // the record whose leader the walk cannot read, or none
        int stopAt;     // where the loader stops taking records
    };
    const SCase cases[] = {
        {"all plain", -1, kRecords},
        {"the first", 0, kRecords},
        {"in the first chunk", 3, kRecords},
        {"midway", 700, kRecords},
        {"the last", kRecords - 1, kRecords},
        {"loader stops early", -1, 40},
        {"loader stops before an unreadable one", 900, 300},
    };
    for (const SCase& c : cases)
    {
        build(c.unreadable);
        const int walked = c.unreadable < 0 ? kRecords : c.unreadable;
        for (const int workers : {1, 3, 7})
            for (int round = 0; round < 3; ++round)
            {
                SCOPED_TRACE(std::string(c.name) + ", workers " + std::to_string(workers) + ", round " +
                             std::to_string(round));
                const s57test::CThreadedLoads forced(workers);
                std::vector<std::atomic<int>> made(kRecords + 1);
                std::vector<int> taken(kRecords, 0);
                {
                    auto table = s57::CRecordChecksAhead::Start(
                        reinterpret_cast<const std::byte*>(bytes.data()),
                        static_cast<std::uint32_t>(bytes.size()), offsets.front(), 1, 1,
                        s57::SCheckSettings(),
                        [&made](const s57::CVectorRecord& record, s57::SVectorAhead& entry)
                        {
                            s57::RecordName name;
                            record.GetRecordName(name);
                            ++made[std::min<std::uint32_t>(name.RCID, kRecords)];
                            entry.kind = s57::SVectorAhead::eIsolated;
                            entry.vector = std::make_unique<s57::CVector_Point>();
                        });
                    ASSERT_NE(table, nullptr);
                    ASSERT_GE(table->GetChunkCount(), 6u);
                    pmx::CProgressMonitor log;
                    for (int i = 0; i < c.stopAt; ++i)
                        if (const s57::SVectorAhead* entry = table->TakeVector(offsets[i], log))
                        {
                            taken[i] = 1;
                            EXPECT_EQ(entry->name.RCID, static_cast<std::uint32_t>(i + 1));
                        }
                }
                int missing = 0;
                int wrong = 0;
                for (int i = 0; i < kRecords; ++i)
                {
                    const int times = made[i + 1].load();
                    if (i < c.stopAt)
                    {
                        missing += i < walked && (times != 1 || !taken[i]) ? 1 : 0;
                        wrong += i >= walked && (times != 0 || taken[i]) ? 1 : 0;
                    }
                    else
                        wrong += times > (i < walked ? 1 : 0) ? 1 : 0;
                }
                EXPECT_EQ(missing, 0);
                EXPECT_EQ(wrong, 0);
            }
    }
}
