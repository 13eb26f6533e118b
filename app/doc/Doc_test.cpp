/*
 * Exercises the document from files on disk to what its views are told. The fixture points the
 * areas root at a temporary folder, collects reported problems, and attaches a recording view and
 * an observer of the areas; a test writes area files or an archive, loads them, and compares
 * station numbers, hints and notification counts. A derived fixture builds random areas and checks
 * the document's iterators against a list worked out directly from the cells. Iterator kind 0
 * yields included stations, kind 1 yields excluded ones too.
 */
#include "doc/Doc.h"

#include "doc/Cell_AreaData.h"
#include "doc/DocTesting.h"
#include "doc/Feature_Point.h"
#include "doc/Interests.h"
#include "env/Boundary.h"
#include "file/StandardFolder.h"
#include "pmx/ProfilePrivate.h"
#include "pmx/ProfileRegistryKey.h"
#include "s57/ProductUsage.h"
#include "s57/SpatialFilter.h"
#include "registry/Registry.h"
#include "testing/ScopedEnv.h"
#include "testing/ScopedProfile.h"
#include "mfcx/widgets/CmdTarget.h"
#include "testing/widgets/WidgetTest.h"

#include <QAction>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

using namespace Qt::StringLiterals;

namespace
{
using namespace zvtest::stations;


// Counts the notifications. The count is not reset by a load, so tests compare running totals.
struct CAreasObserver : pmx::CInterestObserver<hv::CInterestSubject_AreasInterface>
{
    void OnInterestChanged(void*) override { ++calls; }
    int calls = 0;
};

pvc::CGeoPoint DocPointAt(double lat, double lon)
{
    pvc::CGeoPoint point;
    point.SetLatLon(lat, lon, 0, pvc::CAngle::Degrees, false);
    return point;
}

QString NumberOf(const hv::CFeature_Point* station)
{
    // A null station gives an empty number, so a missing station fails a comparison instead of
    // crashing the test.
    return station ? station->GetStationNumber() : QString();
}

class StationDocument : public zvtest::WidgetTest
{
protected:
    StationDocument()
    {
        // The folder and the reporter are in place before the document is created, so whatever it
        // reads or reports from the start meets the test's own.
        SetAreasRoot(root.path());
        previous = env::SetReporter([this](const env::SProblem& problem) { problems.push_back(problem); });
        doc = std::make_unique<hv::CDoc>();
        doc->AddView(&view);
        hv::GetAreasInterest().Subscribe(&areas);
    }
    ~StationDocument() override
    {
        hv::GetAreasInterest().Unsubscribe(&areas);
        // A test may have destroyed the document itself. Otherwise the view is detached first, so
        // the document's end sends it no more hints.
        if (doc)
            doc->RemoveView(&view);
        doc.reset();
        // The reporter captures this fixture, so the previous one must be back before the members
        // go.
        env::SetReporter(previous);
    }
    static void SetAreasRoot(const QString& folder)
    {
        pmx::CProfileLocalMachine directories(u"Directories"_s);
        directories.SetEntry(u"Areas Root"_s);
        directories << folder;
    }
    QString InRoot(const QString& name) const { return root.filePath(name); }
    void WriteArchive(const QString& name, hv::CAreaCellMap& map) { ASSERT_TRUE(WriteFile(InRoot(name), ArchiveBytes(map))); }
    void Load(int mode, hv::CAreaSet preferred = {}, bool force = true)
    {
        // Hints are those of this load alone; problems and areas.calls carry on from earlier
        // loads.
        view.hints.clear();
        doc->LoadAreaData(mode, preferred, force);
    }
    QStringList Numbers(int kind) const
    {
        QStringList numbers;
        const auto it = doc->CreateFeatureIterator(kind);
        while (it->Next())
            numbers << NumberOf(it->GetFeature());
        return numbers;
    }

    zvtest::CScopedProfile profile;
    QTemporaryDir root;
    env::Reporter previous;
    std::vector<env::SProblem> problems;
    RecordingView view;
    CAreasObserver areas;
    std::unique_ptr<hv::CDoc> doc;
};
} // namespace

namespace
{
TEST_F(StationDocument, DataFileOfTheHighestVersionInItsNameIsChosen)
{
    // The digits before the underscore are the version, read as hexadecimal after 0x (0x1F is 31)
    // and otherwise as decimal even with leading zeros (0100 is 100). A name whose version does
    // not parse, or is zero, does not count. The area after the underscore and the extension must
    // fit too: for area 14, 0099_15.hvArea and 0200_14.other lose to 0012_14.hvArea despite their
    // higher versions.
    const struct
    {
        QStringList files;
        QString chosen; // empty: none
        std::uint32_t version;
    } cases[] = {
        {{u"0100_14.hvArea"_s, u"0099_14.hvArea"_s}, u"0100_14.hvArea"_s, 100},
        {{u"abcd_14.hvArea"_s}, {}, 0},
        {{u"0000_14.hvArea"_s}, {}, 0},
        {{u"0x1F_14.hvArea"_s}, u"0x1F_14.hvArea"_s, 31},
        {{u"0012_14.hvArea"_s, u"0099_15.hvArea"_s, u"0200_14.other"_s}, u"0012_14.hvArea"_s, 12},
        // Equal versions: the first in name order.
        {{u"0X0C_14.HVAREA"_s, u"0012_14.hvArea"_s}, u"0012_14.hvArea"_s, 12},
        {{u"12x4_14.hvArea"_s, u"0x_1_14.hvArea"_s}, {}, 0},
    };
    for (const auto& c : cases)
    {
        QTemporaryDir folder;
        for (const QString& name : c.files)
            ASSERT_TRUE(WriteFile(folder.filePath(name), "x"));
        QString path;
        // Starts at a value no case expects, so the 0 after a failed search must have been set by
        // the call.
        std::uint32_t version = 7;
        const file::CFolderName name(folder.path());
        const std::string files = c.files.join(u' ').toStdString();
        EXPECT_EQ(hv::CDoc::FindAreaFile(name, 14, path, version), !c.chosen.isEmpty()) << files;
        EXPECT_EQ(version, c.version) << files;
        if (!c.chosen.isEmpty())
        {
            EXPECT_EQ(path, folder.filePath(c.chosen));
        }
    }

    QString path;
    std::uint32_t version = 0;
    EXPECT_FALSE(hv::CDoc::FindAreaArchiveFile(file::CFolderName(root.path()), path, version));
    // A failed search leaves the folder searched in the path, and the failure messages tested
    // below end with that folder.
    EXPECT_EQ(path, file::CFolderName(root.path()).AsString());
    // Upper or lower case does not matter in the area name or the extension here; version 2 wins
    // over 1.
    ASSERT_TRUE(WriteFile(InRoot(u"0002_uk.TIDES"_s), "x"));
    ASSERT_TRUE(WriteFile(InRoot(u"0001_UK.tides"_s), "x"));
    EXPECT_TRUE(hv::CDoc::FindAreaArchiveFile(file::CFolderName(root.path()), path, version));
    EXPECT_EQ(path, InRoot(u"0002_uk.TIDES"_s));
    EXPECT_EQ(version, 2u);
}

TEST_F(StationDocument, AStationInTwoAreasIsUsedFromThePreferredOrElseTheLowestArea)
{
    hv::CAreaCellMap map;
    // Identifier 1 is in both areas but has a different number in each, so the number shows whose
    // copy is used. Identifiers 2 and 3 are in one area each and are not duplicates.
    map[3] = StationCell(3, 1, {{1, "same3", 500000000, 10000000}, {2, "only3", 500000000, 20000000}});
    map[7] = StationCell(7, 1, {{1, "same7", 500000000, 10000000}, {3, "only7", 510000000, 20000000}});
    WriteArchive(u"0001_UK.tides"_s, map);

    hv::CAreaSet three, both;
    three.Add(3);
    both.Add(3);
    both.Add(7);
    // With one area preferred its copy is used, and with none the copy of area 3, the lowest. When
    // both are preferred the higher area, 7, supplies it.
    const struct
    {
        const char* preferred;
        hv::CAreaSet set;
        QString used;
    } cases[] = {{"{3}", three, u"same3"_s}, {"{}", hv::CAreaSet(), u"same3"_s}, {"{3, 7}", both, u"same7"_s}};
    for (const auto& c : cases)
    {
        Load(hv::CDoc::kModeArchive, c.set);
        ASSERT_EQ(doc->GetDuplicates().size(), 1u) << c.preferred;
        EXPECT_EQ(NumberOf(doc->GetDuplicates().begin()->second), c.used) << c.preferred;
        // Once, after every single-area station.
        EXPECT_EQ(Numbers(1), (QStringList{u"only3"_s, u"only7"_s, c.used})) << c.preferred;
    }
}

TEST_F(StationDocument, HomeAreaFilesLoadAndTheSameModeOnlyRefreshesUnlessForced)
{
    // Both files are for area 15, so only the one with version 100 is loaded and "old" must not
    // appear.
    ASSERT_TRUE(WriteFile(InRoot(u"0100_15.hvArea"_s),
                          QByteArray::fromStdString(StationCellBytes({{1, "A", 500000000, 10000000},
                                                                      {2, "B", 510000000, 10000000}}))));
    ASSERT_TRUE(WriteFile(InRoot(u"0099_15.hvArea"_s),
                          QByteArray::fromStdString(StationCellBytes({{1, "old", 500000000, 10000000}}))));
    Load(hv::CDoc::kModeAreaFiles);
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(doc->GetLoadedMode(), hv::CDoc::kModeAreaFiles);
    ASSERT_EQ(doc->GetAreaCells().size(), 1u);
    const hv::CCell_AreaData* cell = doc->GetAreaCells()[0];
    EXPECT_EQ(cell->GetArea().GetNumber(), 15);
    EXPECT_EQ(cell->GetDataVersion(), 100);
    EXPECT_EQ(Numbers(1), (QStringList{u"A"_s, u"B"_s}));
    EXPECT_EQ(view.hints, QStringList{u"0"_s});
    // The observer is told once per load: by the first load, by the refresh and by the forced
    // reload, which makes 1, 2 and 3.
    EXPECT_EQ(areas.calls, 1);

    // Same mode and no force: the cell stays the same object and the views get just the general
    // hint 0.
    Load(hv::CDoc::kModeAreaFiles, {}, false);
    EXPECT_EQ(doc->GetAreaCells().at(0), cell); // nothing reloaded
    EXPECT_EQ(view.hints, QStringList{u"0"_s});
    EXPECT_EQ(areas.calls, 2);

    // The old stations are dropped before the new ones load, and the views hear of each with hint
    // 5, so they can let go of their pointers. The local cell pointer belongs to the earlier load
    // and is not used from here on.
    Load(hv::CDoc::kModeAreaFiles, {}, true);
    EXPECT_EQ(view.hints, (QStringList{u"5 A"_s, u"5 B"_s, u"0"_s}));
    EXPECT_EQ(Numbers(1), (QStringList{u"A"_s, u"B"_s}));
    EXPECT_EQ(areas.calls, 3);

    // The document's end tells the views of every station.
    view.hints.clear();
    // The view is still attached here, unlike in the fixture's destructor, so it receives the
    // hints of the document's end.
    doc.reset();
    EXPECT_EQ(view.hints, (QStringList{u"5 A"_s, u"5 B"_s}));
    EXPECT_EQ(hv::CDoc::GetCurrent(), nullptr);
}

TEST_F(StationDocument, ArchiveListingAnAreaTwiceLoadsItsFirstCell)
{
    // Two maps are needed because both cells have the key 5. The maps keep ownership; the archive
    // gets plain pointers.
    hv::CAreaCellMap first, second;
    first[5] = StationCell(5, 3, {{1, "first", 500000000, 10000000}});
    second[5] = StationCell(5, 4, {{2, "second", 500000000, 10000000}});
    QByteArray bytes;
    {
        arch::CArchive ar(bytes, arch::CArchive::store);
        // Written by hand, as a map cannot hold an area twice: the number of entries, then an area
        // number and its cell for each.
        ar << std::uint32_t{2} << std::int32_t{5};
        ar.WriteObject(first[5].get());
        ar << std::int32_t{5};
        ar.WriteObject(second[5].get());
        ar.Close();
    }
    ASSERT_TRUE(WriteFile(InRoot(u"0001_UK.tides"_s), bytes));
    Load(hv::CDoc::kModeArchive);
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(doc->GetLoadedMode(), hv::CDoc::kModeArchive);
    EXPECT_EQ(Numbers(1), QStringList{u"first"_s});
    EXPECT_EQ(doc->GetAreaCells().at(0)->GetDataVersion(), 3); // the cell's own, not the file name's
}

TEST_F(StationDocument, FailedLoadsAreReportedInTheirContextAndLeaveNoStations)
{
    const QString exeFolder = file::GetStandardFolder(4).AsString();
    const QString rootFolder = file::CFolderName(root.path()).AsString();
    hv::CAreaCellMap map;
    map[5] = StationCell(5, 1, {{1, "A", 500000000, 10000000}});
    const QByteArray archive = ArchiveBytes(map);
    // A damaged file is named, with what the user can do about it; the reader's own lines are not shown.
    const auto Unusable = [&](const QString& name)
    { return u"The station data file %1 is damaged or cannot be read"_s.arg(InRoot(name)); };
    const QString kAdvice = u"Reinstall the program's station data, or check that the machine-wide setting "
                            u"\"Areas Root\" names the folder that holds it."_s;

    // Mode 1 looks for an archive and mode 3 for the home area's file, both in the areas root;
    // mode 2 looks for the sample file in the program's folder. When nothing is found the details
    // end with the folder searched; when a file is found but unusable, the description names it
    // and the details end with the advice, and one more context tells the file and its version.
    const struct
    {
        const char* what;
        int mode;
        QString file; // written into the areas root
        QByteArray bytes;
        QString description; // empty: any
        QString details;     // the end of the details
        QStringList contexts; // innermost first, without the source
    } cases[] = {
        {"no archive", 1, {}, {}, u"Unable to locate suitable Area Archive Files"_s, rootFolder,
         {u"Loading SOLAS area data"_s}},
        {"truncated archive", 1, u"0001_UK.tides"_s, archive.chopped(3), Unusable(u"0001_UK.tides"_s), kAdvice,
         {u"Loading %1 - dwDataVersion(1)"_s.arg(InRoot(u"0001_UK.tides"_s)), u"Loading SOLAS area data"_s}},
        {"no area file", 3, {}, {}, u"Unable to locate suitable Area Data Files"_s, rootFolder,
         {u"Loading home area data"_s}},
        {"damaged area file", 3, u"0100_15.hvArea"_s, "not a cell", Unusable(u"0100_15.hvArea"_s), kAdvice,
         {u"Loading %1 - dwDataVersion(100)"_s.arg(InRoot(u"0100_15.hvArea"_s)), u"Loading home area data"_s}},
        {"no sample file", 2, {}, {}, u"Unable to locate suitable Area Data Files"_s, exeFolder,
         {u"Loading sample area data"_s}},
    };
    for (const auto& c : cases)
    {
        // Each case starts from an empty folder and one good load, so that the failing load has a
        // station to discard.
        QDir(root.path()).removeRecursively();
        QDir().mkpath(root.path());
        WriteArchive(u"0009_UK.tides"_s, map);
        Load(hv::CDoc::kModeArchive); // something loaded, to be discarded
        ASSERT_EQ(Numbers(1).size(), 1);
        // Left in place, version 9 would be chosen over the truncated version 1 and the load would
        // succeed.
        QFile::remove(InRoot(u"0009_UK.tides"_s));
        if (!c.file.isEmpty())
        {
            ASSERT_TRUE(WriteFile(InRoot(c.file), c.bytes));
        }
        problems.clear();
        // The count runs on over all cases, so the failing load is measured from here.
        const int calls = areas.calls;

        Load(c.mode);
        // Exactly one report per failed load; the assertion also guards the access to problems[0].
        ASSERT_EQ(problems.size(), 1u) << c.what;
        const env::SProblem& problem = problems[0];
        if (!c.description.isEmpty())
        {
            EXPECT_EQ(problem.description, c.description) << c.what;
            EXPECT_TRUE(problem.details.endsWith(c.details)) << c.what << ": " << problem.details.toStdString();
        }
        QStringList contexts;
        // Joins a context to one line, such as "Loading <path> - dwDataVersion(100)", or leaves
        // out the dash when there is no detail.
        for (const env::SContext& context : problem.contexts)
            contexts << (context.detail.isEmpty() ? context.what : context.what + u" - "_s + context.detail);
        // Only the loader's lines: those of the cell reader ("Serializing Cell") say nothing to a user.
        EXPECT_EQ(contexts, c.contexts) << c.what;
        EXPECT_EQ(problem.iconId, hv::CDoc::kLoadFailedIcon);
        EXPECT_EQ(problem.helpId, hv::CDoc::kLoadFailedHelp);
        EXPECT_EQ(doc->GetLoadedMode(), hv::CDoc::kModeNone) << c.what;
        EXPECT_TRUE(doc->GetAreaMap().empty()) << c.what;
        EXPECT_TRUE(doc->GetAreaCells().empty()) << c.what;
        // A failed load still tells the views: hint 5 for the station that went, then hint 0 to
        // refresh.
        EXPECT_EQ(view.hints, (QStringList{u"5 A"_s, u"0"_s})) << c.what;
        EXPECT_EQ(areas.calls, calls + 1) << c.what;
    }
}

TEST_F(StationDocument, MachineSettingsThatCannotBeReadAreNamedWhenNoArchiveIsFound)
{
    hv::CAreaCellMap map;
    map[5] = StationCell(5, 1, {{1, "A", 500000000, 10000000}});
    WriteArchive(u"0001_UK.tides"_s, map);
    // A damaged machine settings file that this user may not set aside fails every read of it, as one it
    // may not read does; the archive in the folder it names is not found then.
    const QString hive = reg::HiveFile(reg::HKEY_LOCAL_MACHINE);
    // Keeps the settings file's bytes to put back later. An empty result means there was nothing
    // to read, and the file written below is then removed rather than restored.
    const QByteArray kept = [&]
    {
        QFile file(hive);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    ASSERT_TRUE(WriteFile(hive, "not a registry file"));
    {
        zvtest::CScopedEnv readOnly("PELLMARK_REGISTRY_MACHINE_READONLY", "1");
        // Comes after both the damaged file and the variable are in place, so the load starts from
        // them and not from settings read earlier.
        reg::ResetForTests();
        Load(hv::CDoc::kModeArchive);
    }
    // The file is put back before the expectations, so a failure among them cannot leave the
    // damaged one behind.
    ASSERT_TRUE(kept.isEmpty() ? QFile::remove(hive) : WriteFile(hive, kept));
    reg::ResetForTests();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].description, u"Unable to locate suitable Area Archive Files"_s);
    const QString& details = problems[0].details;
    // Compared up to the opening bracket only, which leaves the reason inside it open.
    EXPECT_TRUE(details.contains(u"The machine-wide settings file %1 cannot be read ("_s.arg(hive)))
        << details.toStdString();
    EXPECT_TRUE(details.contains(u"\"Areas Root\" is not known"_s)) << details.toStdString();
    EXPECT_EQ(doc->GetLoadedMode(), hv::CDoc::kModeNone);
}

TEST_F(StationDocument, LoadAreaDataSwitchedOffLoadsAndTellsNothing)
{
    hv::CAreaCellMap map;
    map[5] = StationCell(5, 1, {{1, "A", 500000000, 10000000}});
    WriteArchive(u"0001_UK.tides"_s, map);
    // With the setting off the load ends before it does anything: no hint 0 and no notification,
    // both of which even a failed load sends.
    pmx::CProfilePrivateDebug().SetBool(u"Load Area Data"_s, false);
    Load(hv::CDoc::kModeArchive);
    EXPECT_TRUE(view.hints.isEmpty());
    EXPECT_EQ(areas.calls, 0);
    EXPECT_EQ(doc->GetLoadedMode(), hv::CDoc::kModeNone);

    // The same archive loads once the setting is back on, so the silence above came from the
    // setting and not from the file.
    pmx::CProfilePrivateDebug().SetBool(u"Load Area Data"_s, true);
    Load(hv::CDoc::kModeArchive);
    EXPECT_EQ(Numbers(1), QStringList{u"A"_s});
}

TEST_F(StationDocument, EntryPointsServeTheCurrentDocumentOnly)
{
    hv::CAreaCellMap map;
    map[5] = StationCell(5, 1, {{1, "A", 500000000, 10000000}});
    WriteArchive(u"0001_UK.tides"_s, map);
    Load(hv::CDoc::kModeArchive);
    hv::CFeature_Point* a = nullptr;
    {
        const auto it = doc->CreateFeatureIterator(1);
        ASSERT_TRUE(it->Next());
        a = it->GetFeature();
    }
    // Creating the document made it the current one, which the static calls below act on.
    EXPECT_EQ(hv::CDoc::GetCurrent(), doc.get());
    view.hints.clear();
    hv::CDoc::SetSearchText(u"dov"_s);
    hv::CDoc::SelectFeature(a);
    hv::CDoc::SetFeatureIncluded(a, false);
    // Selecting tells the views before and after the change (hints 1 and 2 by the state at the time).
    EXPECT_EQ(view.hints, (QStringList{u"10 dov"_s, u"9 A"_s, u"1 A"_s, u"2 A"_s, u"3 A"_s}));
    EXPECT_FALSE(a->IsIncluded());
    EXPECT_TRUE(Numbers(0).isEmpty());
    // Including the area sets the flag of each of its stations, so the one excluded above is back.
    hv::CDoc::SetAreaIncluded(5, true);
    EXPECT_EQ(Numbers(0), QStringList{u"A"_s});

    // Without a current document the static calls do nothing: no hint is sent and the station
    // keeps its included flag, although the last call asks to exclude it.
    hv::CDoc::SetCurrent(nullptr);
    view.hints.clear();
    hv::CDoc::SetSearchText(u"x"_s);
    hv::CDoc::SelectFeature(a);
    hv::CDoc::SetFeatureIncluded(a, false);
    EXPECT_TRUE(view.hints.isEmpty());
    EXPECT_TRUE(a->IsIncluded());
    hv::CDoc::SetCurrent(doc.get());
    // A kind other than 0 and 1 gives no iterator here, so the result must be checked before use
    // when the kind is not fixed.
    EXPECT_EQ(doc->CreateFeatureIterator(2), nullptr);
}
} // namespace

namespace
{
// Random areas whose stations share identifiers from a small pool, some excluded.
class RandomStations : public StationDocument
{
protected:
    // Uses the generator's raw output with remainders rather than library distributions, so a seed
    // builds the same areas everywhere and a failing seed can be run again.
    void Build(unsigned seed)
    {
        std::mt19937 random(seed);
        hv::CAreaCellMap map;
        const int areaCount = 1 + static_cast<int>(random() % 5);
        for (int i = 0; i < areaCount; ++i)
        {
            // An area number may be drawn twice; the later cell then replaces the earlier one and
            // the map holds fewer than areaCount areas.
            const int area = 1 + static_cast<int>(random() % 16);
            std::vector<SStation> stations;
            std::set<std::uint32_t> used;
            const int count = static_cast<int>(random() % 12);
            for (int s = 0; s < count; ++s)
            {
                const std::uint32_t fidn = 1 + random() % 30;
                // An identifier is used once within an area. Repeats between areas are wanted:
                // they make the duplicates, and a pool of 30 makes them frequent.
                if (!used.insert(fidn).second)
                    continue;
                // From -10 up to just under 10 degrees. The cast comes before the subtraction
                // because the generator's values are unsigned and would wrap below zero.
                const auto lat = static_cast<std::int32_t>(random() % 200000000) - 100000000;
                const auto lon = static_cast<std::int32_t>(random() % 200000000) - 100000000;
                stations.push_back({fidn, std::to_string(area) + "/" + std::to_string(fidn), lat, lon});
            }
            map[area] = StationCell(area, 1, stations);
        }
        WriteArchive(u"0001_UK.tides"_s, map);
        hv::CAreaSet preferred;
        // The preferred area may be one that was not built, which covers a preference that matches
        // nothing.
        preferred.Add(static_cast<int>(1 + random() % 16));
        Load(hv::CDoc::kModeArchive, preferred);
        ASSERT_TRUE(problems.empty());
        for (const auto& [area, cell] : doc->GetAreaMap())
            for (s57::CFeature* feature : cell->GetDiscreteFeatures())
                static_cast<hv::CFeature_Point*>(feature)->SetIncludedFlag(random() % 4 != 0);
    }

    // What the iterators should give, worked out from the cells.
    std::vector<hv::CFeature_Point*> Expected(bool includedOnly, const geo::SCylRect* rect) const
    {
        // Counts the areas that hold each identifier. Since Build uses an identifier once per
        // area, a count of 1 marks a station that is no duplicate.
        std::map<std::int64_t, int> areasOf;
        for (const auto& [area, cell] : doc->GetAreaMap())
            for (s57::CFeature* feature : cell->GetDiscreteFeatures())
                ++areasOf[feature->GetLongName().GetKey()];
        // A null rectangle means no limit by position.
        const auto wanted = [&](const hv::CFeature_Point* station)
        { return (!includedOnly || station->IsIncluded()) && (!rect || station->IntersectsRect(*rect)); };
        std::vector<hv::CFeature_Point*> expected;
        for (const auto& [area, cell] : doc->GetAreaMap())
            for (s57::CFeature* feature : cell->GetDiscreteFeatures())
            {
                auto* station = static_cast<hv::CFeature_Point*>(feature);
                if (areasOf[station->GetLongName().GetKey()] == 1 && wanted(station))
                    expected.push_back(station);
            }
        // Duplicates come after all single stations, in the order of the document's own map. The
        // results are compared element by element, so this order is part of what is tested.
        for (const auto& [id, station] : doc->GetDuplicates())
        {
            // An identifier listed as a duplicate must really be in more than one area.
            EXPECT_GT(areasOf[id], 1);
            if (wanted(station))
                expected.push_back(station);
        }
        return expected;
    }
};

std::vector<hv::CFeature_Point*> Walk(tide::CDocBase::CFeatureIterator& it)
{
    // Collects pointers rather than numbers, so a comparison also tells which copy of a duplicate
    // was yielded.
    std::vector<hv::CFeature_Point*> stations;
    while (it.Next())
        stations.push_back(it.GetFeature());
    return stations;
}

TEST_F(RandomStations, IteratorsYieldEachStationOnceUniquesFirst)
{
    for (unsigned seed = 1; seed <= 25; ++seed)
    {
        Build(seed);
        EXPECT_EQ(Walk(*doc->CreateFeatureIterator(0)), Expected(true, nullptr)) << seed;
        EXPECT_EQ(Walk(*doc->CreateFeatureIterator(1)), Expected(false, nullptr)) << seed;
        // The iterator built directly must walk the same stations in the same order as kind 1.
        tide::CIterAll all(*doc);
        EXPECT_EQ(Walk(all), Expected(false, nullptr)) << seed;

        // The chart view: the station usage with its two cells, then the cell store's usages (none here).
        std::mt19937 random(seed);
        // Steps of a tenth of a degree from -10.0 to 9.9: a draw of 0 gives -10.0, 199 gives 9.9.
        const auto corner = [&] { return static_cast<double>(random() % 200) / 10.0 - 10.0; };
        s57::CSpatialFilter query;
        // Separate declarators fix the order of the two draws, which function arguments would
        // leave open.
        const double lat = corner(), lon = corner();
        // The rectangle is 5 degrees high and 7 wide. It may reach past the stations' range, so
        // some seeds query partly empty sea or land.
        query.area = geo::SCylRect(DocPointAt(lat, lon), DocPointAt(lat + 5, lon + 7));
        const auto chart = doc->CreateFeatureIteratorForChartView(query);
        ASSERT_TRUE(chart->Next());
        EXPECT_EQ(chart->GetUsage().GetCode(), 257);
        EXPECT_FALSE(chart->IsGroup1Pass());
        s57::CSpatialIterator_Cells* cells = chart->GetCells();
        // The features of both cells go into one list, which must equal the included stations that
        // meet the rectangle, singles first and then duplicates.
        std::vector<hv::CFeature_Point*> drawn;
        int cellCount = 0;
        while (cells->Next())
        {
            ++cellCount;
            for (s57::CSpatialIterator_Features* features = cells->GetFeatures(); features->Next();)
                drawn.push_back(static_cast<hv::CFeature_Point*>(features->GetFeature()));
        }
        EXPECT_EQ(cellCount, 2);
        EXPECT_EQ(drawn, Expected(true, &query.area)) << seed;
        EXPECT_FALSE(chart->Next());
    }
}
} // namespace

namespace
{
TEST_F(StationDocument, ChartInformationRefreshesAndTheMenusReachTheirHelpers)
{
    view.hints.clear();
    // Loading chart information sends just the general refresh and no hint for a station.
    doc->LoadChartInformation(false);
    EXPECT_EQ(view.hints, QStringList{u"0"_s});
    EXPECT_TRUE(doc->OnNewDocument());
    EXPECT_EQ(doc->GetTitle(), u"Zelvane"_s);
    // The recent filters, the Window list and Export have their updates in the document.
    for (int id : {57616, 57631, 32820, 32849, 32983})
    {
        QAction action;
        mfcx::CCmdUI ui(id, &action);
        EXPECT_TRUE(doc->OnCmdMsg(id, mfcx::ECmdCode::update, &ui)) << id;
    }
}
} // namespace

namespace
{
// Counts the features and cells of the chart view's first usage. A result of -1 means that the
// station usage did not come first, which differs from 0, a station usage without stations;
// cellCount is 0 in the first case.
int FeaturesOfStationUsage(tide::CDocBase& doc, int& cellCount)
{
    s57::CSpatialFilter query;
    const auto chart = doc.CreateFeatureIteratorForChartView(query);
    cellCount = 0;
    int features = 0;
    if (!chart->Next() || chart->GetUsage().GetCode() != 257)
        return -1;
    for (s57::CSpatialIterator_Cells* cells = chart->GetCells(); cells->Next(); ++cellCount)
        for (s57::CSpatialIterator_Features* it = cells->GetFeatures(); it->Next();)
            ++features;
    return features;
}

TEST_F(StationDocument, EmptyDocumentsAndExcludedStationsYieldNothing)
{
    int cells = 0;
    EXPECT_FALSE(doc->CreateFeatureIterator(0)->Next());
    EXPECT_FALSE(doc->CreateFeatureIterator(1)->Next());
    EXPECT_EQ(FeaturesOfStationUsage(*doc, cells), 0);
    // The usage keeps its two cells even when the document has nothing to put in them.
    EXPECT_EQ(cells, 2);

    // An area without stations is passed over.
    hv::CAreaCellMap map;
    map[2] = StationCell(2, 1, {});
    // Both stations are at one position but have different identifiers, so they are two stations
    // and neither hides the other.
    map[5] = StationCell(5, 1, {{1, "A", 500000000, 10000000}, {2, "B", 500000000, 10000000}});
    WriteArchive(u"0001_UK.tides"_s, map);
    Load(hv::CDoc::kModeArchive);
    EXPECT_EQ(Numbers(0), (QStringList{u"A"_s, u"B"_s}));
    EXPECT_EQ(FeaturesOfStationUsage(*doc, cells), 2);
    // Excluding the area hides its stations from kind 0 and from the chart, while kind 1 still
    // yields both: the stations stay loaded and only their flags change.
    hv::CDoc::SetAreaIncluded(5, false);
    EXPECT_TRUE(Numbers(0).isEmpty());
    EXPECT_EQ(Numbers(1).size(), 2);
    EXPECT_EQ(FeaturesOfStationUsage(*doc, cells), 0);
    EXPECT_EQ(cells, 2);
}
} // namespace
