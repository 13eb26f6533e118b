// The bundled station data (data/) as the program reads it: every area file loads through the cell loader
// into an area data cell, and every station in it makes a working predictor on the real prediction
// server: ports give heights and high and low waters, secondary ports find their reference, streams give
// their thirteen diamond rows.

#include "api/ClientFixture.h"
#include "archive/Archive.h"
#include "doc/AreaArchive.h"
#include "doc/Cell_AreaData.h"
#include "doc/Doc.h"
#include "doc/Feature_Point.h"
#include "doc/PredictorPort.h"
#include "doc/PredictorStream.h"
#include "env/Boundary.h"
#include "file/StandardFolder.h"
#include "pmx/ProfileKeys.h"
#include "pmx/ProfileRegistryKey.h"
#include "s57/LoadCell.h"
#include "testing/TestData.h"
#include "testing/widgets/WidgetTest.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QScopeGuard>

#include <cmath>
#include <map>
#include <set>

using namespace Qt::StringLiterals;

namespace
{
constexpr std::int32_t kDataVersion = 3;
// 14 September 2025, 06:00: the whole part counts days from 30 December 1899 and .25 is a quarter
// of a day.
const pvc::CDateTime kSeptember2025 = pvc::CDateTime::FromOleDate(45914.25, pvc::CTimeZone::GetDefault(), 2);

// Stations by the kind of predictor they got. One without a known predictor is in none of the
// counts and appears in failures alone, so the sum can fall short of the number of stations.
struct SCounts
{
    int harmonic = 0, secondary = 0, streams = 0;
    std::vector<QString> failures;
};

// A port answers a height and at least two high and low waters in two days.
bool Answers(const hv::CPredictorPort& port)
{
    // The checks run left to right and stop at the first that fails, so the height is read only
    // after GetHeightAt has filled it. The finite test catches a call that succeeds but yields NaN
    // or infinity.
    std::vector<hv::STimeHeight> events;
    pvc::CDistance height;
    return port.IsHeightAvailable() && port.IsHighLowWaterAvailable() &&
           port.GetHeightAt(height, kSeptember2025) && std::isfinite(pvc::Metres(height)) &&
           port.GetHighLowWaters(events, kSeptember2025, 2) && events.size() >= 2;
}

// Takes a use of the station's predictor and checks what it answers; the use is given back by the
// caller (secondary stations hold one of their reference).
void Check(hv::CFeature_Point& station, SCounts& counts)
{
    const QString who = station.GetPortNumber() + u' ' + station.GetDisplayName(u" "_s);
    // Taking the use is what makes the predictor, so it comes before GetPredictor.
    station.UsePredictor(true);
    hv::CPredictor* predictor = station.GetPredictor();
    // Casting a null predictor gives null in each of these branches, so a station without one ends
    // in the last else.
    if (auto* harmonic = dynamic_cast<hv::CPredictorPortHarmonic*>(predictor))
    {
        ++counts.harmonic;
        if (!Answers(*harmonic))
            counts.failures.push_back(who + u": harmonic port without heights or high and low waters"_s);
    }
    else if (auto* secondary = dynamic_cast<hv::CPredictorPortNonHarmonic*>(predictor))
    {
        ++counts.secondary;
        // Looked at before the heights, so a missing reference is reported as such and not as
        // missing heights.
        if (!secondary->HoldsReferenceUse())
            counts.failures.push_back(who + u": secondary port without its reference"_s);
        else if (!Answers(*secondary))
            counts.failures.push_back(who + u": secondary port without heights or high and low waters"_s);
    }
    else if (auto* stream = dynamic_cast<hv::CPredictorStreamNonHarmonic*>(predictor))
    {
        ++counts.streams;
        std::vector<hv::SDiamondRow> rows;
        // Starts at the failing value: a call that leaves it untouched counts as a failure.
        bool centred = true;
        if (!stream->HoldsReferenceUse() || !stream->GetDiamondRows(rows, centred) || rows.size() != 13 ||
            centred)
            counts.failures.push_back(who + u": stream without its reference or thirteen rows"_s);
    }
    else
    {
        counts.failures.push_back(who + u": no predictor"_s);
    }
}

// Drains the uses in two passes: first secondary ports and streams, then harmonic ports. A
// harmonic port with two dependants in the cell has 3 uses after Check, its own and one for each
// of them; the first pass takes it to 1 and the second to 0. In the other order the port would be
// drained while its dependants still counted on it, and their later release would give back uses
// already gone.
void Release(hv::CCell_AreaData& cell)
{
    // Secondary stations first: they hold uses of their reference.
    for (const bool references : {false, true})
        for (s57::CFeature* feature : cell.GetDiscreteFeatures())
            if (auto* station = dynamic_cast<hv::CFeature_Point*>(feature);
                station && (dynamic_cast<hv::CFeature_Port_Harmonic*>(station) != nullptr) == references)
                while (station->GetPredictorUses() > 0)
                    station->UsePredictor(false);
}

// Every station of a cell through Check, then the uses given back; the failures are test failures.
SCounts CheckCell(hv::CCell_AreaData& cell)
{
    SCounts counts;
    for (s57::CFeature* feature : cell.GetDiscreteFeatures())
    {
        auto* station = dynamic_cast<hv::CFeature_Point*>(feature);
        if (!station)
        {
            counts.failures.push_back(u"a feature that is no station"_s);
            // Check needs a station, so the odd feature is noted and passed over, and the rest of
            // the cell is still checked.
            continue;
        }
        Check(*station, counts);
    }
    // The uses go back before the results are reported, while the cell and its stations are still
    // alive.
    Release(cell);
    // ADD_FAILURE does not end the function, so every bad station is listed and the counts still
    // reach the caller.
    for (const QString& failure : counts.failures)
        ADD_FAILURE() << failure.toStdString();
    return counts;
}

class SampleData : public zvtest::ClientFixture
{
protected:
    // Secondary stations take their reference's use through the current document.
    hv::CDoc m_doc;
};

TEST_F(SampleData, EveryStationOfEveryAreaFileMakesAWorkingPredictor)
{
    const QDir data(zvtest::SourceFile(u"data"_s));
    std::map<QString, int> files;
    // Takes the area from the two characters after the fifth: "0003_07.hvArea" gives "07", thus 7.
    // The pattern lets through names with exactly two characters there.
    for (const QString& name : QDir(data.filePath(u"areas"_s)).entryList({u"0003_??.hvArea"_s}, QDir::Files))
        files[u"areas/"_s + name] = name.mid(5, 2).toInt();
    files[u"sample/0003_14.hvArea"_s] = 14;
    // Eight area files and the sample; a file added or lost stops the test here.
    ASSERT_EQ(files.size(), 9u);

    // Sets of identifiers, not counters, because one station can sit in two area files and is to
    // be counted once.
    std::set<std::uint64_t> harmonic, secondary, streams;
    for (const auto& [file, area] : files)
    {
        SCOPED_TRACE(file.toStdString());
        hv::CCell_AreaData cell(hv::CAreaNumber(area), kDataVersion);
        s57::SLoadCellRequest request;
        request.path = data.filePath(file);
        s57::LoadCell(cell, request);
        for (s57::CFeature* feature : cell.GetDiscreteFeatures())
        {
            const auto* station = dynamic_cast<const hv::CFeature_Point*>(feature);
            ASSERT_NE(station, nullptr);
            // Packs the two numbers into one key, FIDS in the low 16 bits: FIDN 5 and FIDS 2 give
            // 5 * 65536 + 2 = 327682. FIDN is widened to 64 bits first, or its upper bits would be
            // lost in the shift.
            const std::uint64_t id =
                (std::uint64_t{station->GetLongName().FIDN} << 16) | station->GetLongName().FIDS;
            // The sample is left out of the totals checked at the end, which are about the area
            // files.
            if (area != 14)
            {
                // A station that is neither kind of port is taken for a stream.
                auto& set = dynamic_cast<const hv::CFeature_Port_Harmonic*>(station)      ? harmonic
                            : dynamic_cast<const hv::CFeature_Port_NonHarmonic*>(station) ? secondary
                                                                                          : streams;
                set.insert(id);
            }
        }
        const SCounts counts = CheckCell(cell);
        EXPECT_GT(counts.harmonic, 0);
        if (area == 14)
        {
            // The sample holds every kind.
            EXPECT_GE(counts.harmonic + counts.secondary + counts.streams, 30);
            EXPECT_GT(counts.secondary, 0);
            EXPECT_GT(counts.streams, 0);
        }
    }
    // Stations of area 15 are also area 1's, under one identifier.
    EXPECT_GE(harmonic.size(), 500u);
    EXPECT_GE(secondary.size(), 100u);
    EXPECT_GE(streams.size(), 40u);
}

TEST_F(SampleData, TheArchiveHoldsTheAreaFilesCells)
{
    QFile file(zvtest::SourceFile(u"data/areas/0003_UK.tides"_s));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    hv::CAreaCellMap map;
    arch::CArchive ar(&file, arch::CArchive::load);
    hv::SerializeAreaCellMap(ar, map);
    // Closed before the checks, while the file it reads from is still open.
    ar.Close();
    std::vector<std::int32_t> areas;
    for (const auto& [area, cell] : map)
    {
        SCOPED_TRACE(area);
        areas.push_back(area);
        EXPECT_EQ(cell->GetArea().GetNumber(), area);
        EXPECT_EQ(cell->GetDataVersion(), kDataVersion);
        hv::CCell_AreaData fromFile(hv::CAreaNumber(area), kDataVersion);
        s57::SLoadCellRequest request;
        // Pads the area to two digits with zeros, so 7 becomes "07" and 15 stays "15".
        request.path = zvtest::SourceFile(u"data/areas/0003_%1.hvArea"_s.arg(area, 2, 10, QLatin1Char('0')));
        s57::LoadCell(fromFile, request);
        EXPECT_EQ(cell->GetDiscreteFeatures().size(), fromFile.GetDiscreteFeatures().size());
        const SCounts counts = CheckCell(*cell);
        // Equal only if every station got a predictor of a known kind, since others are not
        // counted.
        EXPECT_EQ(static_cast<std::size_t>(counts.harmonic + counts.secondary + counts.streams),
                  fromFile.GetDiscreteFeatures().size());
    }
    // Area 14 is absent: the sample is a file of its own and not part of the archive.
    EXPECT_EQ(areas, (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 7, 15}));
}

// The program's way in: the station document loads the archive (mode 1), the sample beside the program
// (mode 2) and the home area's file (mode 3), and every station it holds works.
TEST_F(SampleData, TheDocumentLoadsEveryModeWithWorkingStations)
{
    zvtest::EnsureApplication();
    const QString company = pmx::GetProfileCompanyName(), product = pmx::GetProfileProductName();
    pmx::SetApplicationProfile(u"Pellmark"_s, u"Zelvane"_s);
    // The guards in this test also run when an ASSERT returns early, so the changed profile, the
    // copied file and the reporter do not leak into other tests.
    const auto restoreProfile = qScopeGuard([&] { pmx::SetApplicationProfile(company, product); });
    {
        // The inner block closes the key once the root is written, before the document looks for
        // its areas.
        pmx::CProfileLocalMachine directories(u"Directories"_s);
        directories.SetEntry(u"Areas Root"_s);
        directories << zvtest::SourceFile(u"data/areas"_s);
    }
    // The sample file sits beside the program, here the test.
    const QString sample = QDir(file::GetStandardFolder(4).AsString()).filePath(u"0003_14.hvArea"_s);
    // QFile::copy does not overwrite, so a copy left by an aborted run would make the next line
    // fail.
    QFile::remove(sample);
    ASSERT_TRUE(QFile::copy(zvtest::SourceFile(u"data/sample/0003_14.hvArea"_s), sample));
    const auto removeSample = qScopeGuard([&] { QFile::remove(sample); });
    std::vector<env::SProblem> problems;
    // The reporter refers to the local vector. The guard is declared after the vector and
    // therefore puts the old reporter back before the vector is destroyed.
    const env::Reporter previous = env::SetReporter([&](const env::SProblem& p) { problems.push_back(p); });
    const auto restoreReporter = qScopeGuard([&] { env::SetReporter(previous); });

    const struct
    {
        int mode;
        std::vector<std::int32_t> areas;
        // Above zero just for the archive, the one mode here that loads areas 1 and 15 together,
        // which share stations.
        std::size_t duplicates;
    } cases[] = {
        {hv::CDoc::kModeArchive, {1, 2, 3, 4, 5, 6, 7, 15}, 50},
        {hv::CDoc::kModeSampleArea, {14}, 0},
        {hv::CDoc::kModeAreaFiles, {15}, 0},
    };
    // One document serves all modes in turn, so the list of areas also shows that each load
    // replaces the cells of the one before.
    hv::CDoc doc;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mode);
        doc.LoadAreaData(c.mode, {}, true);
        EXPECT_TRUE(problems.empty())
            << (problems.empty() ? std::string() : problems[0].description.toStdString());
        // Emptied so that problems of one mode are not reported again under the next.
        problems.clear();
        EXPECT_EQ(doc.GetLoadedMode(), c.mode);
        std::vector<std::int32_t> areas;
        SCounts counts;
        for (hv::CCell_AreaData* cell : doc.GetAreaCells())
        {
            areas.push_back(cell->GetArea().GetNumber());
            const SCounts one = CheckCell(*cell);
            counts.harmonic += one.harmonic;
            counts.secondary += one.secondary;
            counts.streams += one.streams;
        }
        EXPECT_EQ(areas, c.areas);
        EXPECT_EQ(doc.GetDuplicates().size(), c.duplicates);
        EXPECT_GT(counts.harmonic, 0);
    }
}

TEST_F(SampleData, StationsUnderAnAttributionLicenceShowItOnTheirNotePage)
{
    hv::CCell_AreaData cell(hv::CAreaNumber(15), kDataVersion);
    s57::SLoadCellRequest request;
    request.path = zvtest::SourceFile(u"data/areas/0003_15.hvArea"_s);
    s57::LoadCell(cell, request);
    // With no features the loop would check nothing and the test would pass.
    ASSERT_FALSE(cell.GetDiscreteFeatures().empty());
    for (s57::CFeature* feature : cell.GetDiscreteFeatures())
    {
        const auto* station = dynamic_cast<const hv::CFeature_Point*>(feature);
        ASSERT_NE(station, nullptr);
        EXPECT_TRUE(station->GetNotePageText(u"\n"_s).contains(u"Licensed CC BY 4.0"_s))
            << station->GetPortNumber().toStdString();
        EXPECT_FALSE(station->GetRegionName().isEmpty());
    }
}
} // namespace
