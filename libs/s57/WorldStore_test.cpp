// The world shoreline store the program ships (data/world), opened and walked as the chart draw walks it.
#include "file/FolderName.h"
#include "s57/Feature.h"
#include "s57/Senc.h"
#include "s57/SencFolderName.h"
#include "s57/SencTesting.h"
#include "testing/TestData.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <map>

using namespace Qt::StringLiterals;

namespace
{
using s57::CSenc;
using s57::SUsage;

constexpr std::uint8_t kWorldShoreline = 25;

class CInterest : public s57::CSencAreaInterest
{
};

// The store's ticks, which the tests never need, without a timer of the toolkit.
class CNoTicks : public winx::ITickerTimerDriver
{
public:
    // One id serves all timers, because KillTimer ignores it and nothing ever fires.
    winx::TickerTimerId SetTimer(int) override { return 1; }
    void KillTimer(winx::TickerTimerId) override {}
};

struct SWalk
{
    // Being a map, it lists the cells in name order, which the comparison with the sorted tile
    // names relies on.
    std::map<QString, int> features; // per cell
    int land = 0;                    // LNDARE features
    int cellsWithoutFeatures = 0;
};

// Every cell the iterator finds over the whole world at the scale, with its features.
SWalk WalkWorld(CSenc& store, std::uint32_t scale)
{
    CInterest interest;
    s57::CSpatialFilter filter;
    filter.area = geo::SCylRect::World();
    filter.scale = scale;
    filter.callerValue = &interest;
    filter.SetLevelBrackets({SUsage(9, kWorldShoreline).GetCode()});
    SWalk walk;
    {
        // The iterator has a scope of its own, so it is gone before the interest it was given is
        // unregistered.
        CSenc::CSpatialIterator usages(store, filter);
        while (usages.Next())
        {
            s57::CSpatialIterator_Cells* cells = usages.GetCells();
            while (cells->Next())
            {
                int count = 0;
                s57::CSpatialIterator_Features* it = cells->GetFeatures();
                // A step may come without a feature; such steps are not counted.
                while (it->Next())
                    if (const s57::CFeature* feature = it->GetFeature())
                    {
                        ++count;
                        // The comparison adds 1 for object class 71, the land areas, and 0 for
                        // others.
                        walk.land += feature->GetObjectClass() == 71;
                    }
                // Entered even when the count is 0, so a cell that could not be read still shows
                // up by name.
                walk.features[cells->GetDirectoryEntry().GetKey().name] = count;
                walk.cellsWithoutFeatures += count == 0;
            }
        }
    }
    interest.Unregister();
    return walk;
}

class WorldStore : public s57test::SencStore
{
protected:
    void SetUp() override
    {
        SencStore::SetUp();
        // The driver is swapped before a test opens a store; TearDown puts the previous one back
        // before the base class cleans up.
        m_previousDriver = winx::SetTickerTimerDriver(&m_driver);
    }
    void TearDown() override
    {
        winx::SetTickerTimerDriver(m_previousDriver);
        SencStore::TearDown();
    }

    static QString Shipped() { return zvtest::SourceFile(u"data/world"_s); }

    // The cell names of a usage in the shipped store's folders.
    static QStringList Tiles(int usage)
    {
        // For usage 2 the pattern is W2*.current, and W2N50W010.current yields the name W2N50W010.
        // Sorted because the directory order is not fixed.
        QStringList names;
        QDirIterator it(Shipped(), {u"W%1*.current"_s.arg(usage)}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            names << QFileInfo(it.next()).completeBaseName();
        names.sort();
        return names;
    }

private:
    CNoTicks m_driver;
    winx::ITickerTimerDriver* m_previousDriver = nullptr;
};

TEST_F(WorldStore, EveryTileOfEveryUsageIsFoundAndHoldsLand)
{
    CSenc store;
    store.SetLog(&log);
    store.Open(file::CFolderName(Shipped() + u'/'), false);
    ASSERT_NE(store.GetState(), nullptr);
    EXPECT_EQ(store.GetState()->GetWvsScales(),
              (std::vector<std::uint32_t>{0, 50'000'000, 10'000'000, 2'000'000}));
    // The scale picks the usage: crude for the whole world, low for a continent, intermediate nearer.
    const std::pair<std::uint32_t, int> cases[] = {{100'000'000, 1}, {20'000'000, 2}, {5'000'000, 3}};
    // Each scale lies in a different gap of the list above: 100 million is above 50 million, 20
    // million lies between 50 and 10 million, and 5 million between 10 and 2 million.
    for (const auto& [scale, usage] : cases)
    {
        const SWalk walk = WalkWorld(store, scale);
        const QStringList tiles = Tiles(usage);
        QStringList found;
        for (const auto& [name, count] : walk.features)
            found << name;
        // Without this, an empty folder and an empty walk would count as equal.
        EXPECT_GT(tiles.size(), 10) << usage;
        // Equality of the whole lists catches a tile that was missed as well as a cell that has no
        // file.
        EXPECT_EQ(found, tiles) << scale;
        EXPECT_EQ(walk.cellsWithoutFeatures, 0) << scale;
        // A total only: it asks for more land areas than tiles, not for land in each tile.
        EXPECT_GT(walk.land, tiles.size()) << scale;
    }
    const std::vector<QString> logged = lines.Lines();
    // The streamed text is evaluated only when the check fails, and then there is a first line to
    // show.
    EXPECT_TRUE(logged.empty()) << logged.front().toStdString();
}

TEST_F(WorldStore, ADamagedCopyDrawsTheOtherTilesAndReportsEachBadCellOnce)
{
    // The copy: every file of the shipped store, one tile's cell file left out and one cut short.
    const s57::CSencFolderName names{file::CFolderName(folder)};
    const s57::SCellKey removed{u"W2N50W010"_s, SUsage(2, kWorldShoreline)};
    const s57::SCellKey truncated{u"W2N50E000"_s, SUsage(2, kWorldShoreline)};
    QDirIterator it(Shipped(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
    {
        const QString path = it.next();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        // The relative path is appended as it is, so folder has to end with a separator.
        const QString target = folder + QDir(Shipped()).relativeFilePath(path);
        // Matches on the text of the path, so both sides must spell it alike; the check after the
        // loop shows that the skip really happened.
        if (target == names.Path_CellCurrent(removed).AsString())
            continue;
        // Half the length, rounded down: 1001 bytes become 500. The file exists and opens, but its
        // content ends early.
        if (target == names.Path_CellCurrent(truncated).AsString())
            bytes.truncate(bytes.size() / 2);
        ASSERT_TRUE(zvtest::senc::WriteFile(target, bytes));
    }
    ASSERT_FALSE(QFile::exists(names.Path_CellCurrent(removed).AsString()));

    CSenc store;
    store.SetLog(&log);
    store.Open(file::CFolderName(folder), false);
    // Read from the shipped store and not from the copy, so the removed tile is still listed.
    const QStringList tiles = Tiles(2);
    ASSERT_TRUE(tiles.contains(removed.name) && tiles.contains(truncated.name));
    // The log is examined after both passes, so a cell reported again on the second pass would
    // make the count wrong.
    for (int pass = 0; pass < 2; ++pass)
    {
        const SWalk walk = WalkWorld(store, 20'000'000);
        // Here at() throws for an absent name, so the damaged cell must still be visited and
        // merely have no features.
        EXPECT_EQ(walk.features.at(removed.name), 0);
        EXPECT_EQ(walk.features.at(truncated.name), 0);
        EXPECT_EQ(walk.cellsWithoutFeatures, 2);
        EXPECT_EQ(static_cast<qsizetype>(walk.features.size()), tiles.size());
    }
    const std::vector<QString> reported = lines.Lines();
    // Two lines in all, and each name in exactly one of them, rule out a cell reported twice while
    // the other goes unmentioned.
    ASSERT_EQ(reported.size(), 2u);
    int removedLines = 0, truncatedLines = 0;
    for (const QString& line : reported)
    {
        removedLines += line.contains(removed.name);
        truncatedLines += line.contains(truncated.name);
    }
    EXPECT_EQ(removedLines, 1);
    EXPECT_EQ(truncatedLines, 1);
}
} // namespace
