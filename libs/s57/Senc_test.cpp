/*
 * Drives the whole store from opening a folder to walking its usages, cells and features, and
 * checks what a view sees when the folder changes. The fixture replaces the ticker's timer and
 * clock, so nothing on the ticker happens until a test calls Tick, and it happens on the test's
 * own thread. Walk turns a query into a list of strings that can be compared in one step. When its
 * iterator ends, the cells it found pass to the filter's interest, so tests look at holds and
 * states after Walk returns. Expected feature counts come from loading the same cell file without
 * a store.
 */
#include "s57/Senc.h"

#include "env/Exception.h"
#include "file/FolderName.h"
#include "s57/Cell.h"
#include "s57/Feature.h"
#include "s57/SencFolderName.h"
#include "s57/SencTesting.h"

#include <QDir>
#include <QFile>

#include <atomic>
#include <chrono>
#include <thread>

using namespace Qt::StringLiterals;

namespace
{
using s57::CCellAccess;
using s57::CSenc;
using s57::SUsage;
using s57test::Degrees;

// Starts no real timer and only remembers whether one is wanted: the id is 11 while the ticker has
// a timer and 0 after it was killed. Tick passes this id on.
class CManualDriver : public winx::ITickerTimerDriver
{
public:
    winx::TickerTimerId SetTimer(int) override { return id = 11; }
    void KillTimer(winx::TickerTimerId) override { id = 0; }
    winx::TickerTimerId id = 0;
};

// The time is shared by all tests and only moves forward, so a later test never sees the clock
// jump back.
std::atomic<std::int64_t> g_now{0};
std::int64_t FakeClock()
{
    return g_now;
}

// Counts the notifications and notes the thread of the last one, which shows whether a change was
// reported on the thread that sends the ticks.
class CInterest : public s57::CSencAreaInterest
{
public:
    void OnSencChanged(int) override
    {
        ++changes;
        thread = std::this_thread::get_id();
    }
    std::atomic<int> changes{0};
    std::thread::id thread;
};

// The test's thread is the user-interface thread: it sends the ticks by hand.
class Senc : public s57test::SencStore
{
protected:
    void SetUp() override
    {
        // The base makes the folder, probe and log first. Driver and clock are in place before a
        // test creates its store, so the store's timer goes to the manual driver.
        SencStore::SetUp();
        m_previousDriver = winx::SetTickerTimerDriver(&m_driver);
        m_previousClock = winx::SetTickerClock(FakeClock);
    }
    void TearDown() override
    {
        // Clock and driver are put back before the base clears its own part, the reverse of the
        // set-up. The driver is a member of the fixture, so it must not stay installed after the
        // test.
        winx::SetTickerClock(m_previousClock);
        winx::SetTickerTimerDriver(m_previousDriver);
        SencStore::TearDown();
    }

    void Tick()
    {
        // The clock moves 201 ms per call, so the six ticks of the memory test add up to 1,206 ms.
        g_now += 201;
        winx::TickerTimerProc(m_driver.id);
    }
    // Ticks until the store's state is another than before; the watcher is a thread of its own.
    bool TickUntilNewState(CSenc& store, const std::shared_ptr<s57::CSencState>& before)
    {
        // The limit is real time and not the fake clock, which would run out after a fixed number
        // of ticks however slow the watcher thread is.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (store.GetState() == before && std::chrono::steady_clock::now() < end)
        {
            Tick();
            // The pause leaves the watcher thread time to look at the folder between two ticks.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // The state is compared once more, so a timeout gives false instead of hanging the test.
        return store.GetState() != before;
    }

    // The test cell's extent, and how many of its features of a kind meet it.
    static const geo::SCylRect& CellExtent()
    {
        // Worked out once and kept. The temporary folder disappears when the lambda returns, by
        // which time the cell has been loaded.
        static const geo::SCylRect extent = []
        {
            QTemporaryDir dir;
            zvtest::senc::WriteFile(dir.filePath(u"c"_s), GdalCell());
            s57::CCell cell;
            cell.LoadFromCellFile(dir.filePath(u"c"_s));
            return cell.GetExtent();
        }();
        return extent;
    }
    // Counts with the cell's own iterator over its whole extent, independently of the store. The
    // number is returned as text, ready to be joined to a cell name as Walk does.
    static QString Features(int kind = s57::eKindDirectional)
    {
        QTemporaryDir dir;
        zvtest::senc::WriteFile(dir.filePath(u"c"_s), GdalCell());
        s57::CCell cell;
        cell.LoadFromCellFile(dir.filePath(u"c"_s));
        s57::CCell::CFeatureSpatialIterator it(cell, CellExtent(), kind);
        int count = 0;
        while (it.Next())
            ++count;
        return QString::number(count);
    }

    static std::unique_ptr<CSenc> MakeStore()
    {
        auto store = std::make_unique<CSenc>();
        // The short interval is set before Open starts the watch and keeps the tests from waiting
        // for the normal one.
        store->SetWatchPollInterval(std::chrono::milliseconds(10));
        return store;
    }

    // Usages and cell names an iterator finds, with the number of features of each cell.
    static QStringList Walk(CSenc& store, const s57::CSpatialFilter& filter)
    {
        QStringList found;
        CSenc::CSpatialIterator usages(store, filter);
        while (usages.Next())
        {
            // A line is added for each usage even if it has no cells, so an expected list shows
            // empty passes too. A Group 1 pass is marked to tell it from the opening pass of the
            // same usage.
            found << u"usage %1/%2%3"_s.arg(usages.GetUsage().usage).arg(usages.GetUsage().product)
                         .arg(usages.IsGroup1Pass() ? u" group 1"_s : QString());
            s57::CSpatialIterator_Cells* cells = usages.GetCells();
            while (cells->Next())
            {
                int features = 0;
                s57::CSpatialIterator_Features* it = cells->GetFeatures();
                while (it->Next())
                    features += it->GetFeature() != nullptr;
                // A cell without features still appears, with the number 0, so a cell that was
                // found but could not be read differs from one that was not found.
                found << cells->GetDirectoryEntry().GetKey().name + u" "_s + QString::number(features);
            }
        }
        return found;
    }

private:
    CManualDriver m_driver;
    winx::ITickerTimerDriver* m_previousDriver = nullptr;
    winx::TickerClock m_previousClock = nullptr;
};

TEST_F(Senc, OpenRefusesFoldersThatAreNotStoresAndNewerVersions)
{
    CSenc store;
    try
    {
        // The folder does not exist yet, so this is the plain case of something that is not a
        // store.
        store.Open(file::CFolderName(folder), false);
        FAIL();
    }
    catch (const env::CExceptionUser& e)
    {
        EXPECT_EQ(e.GetDescription(), u"Not a valid SENC"_s);
        EXPECT_TRUE(e.GetDetails().contains(folder)) << e.GetDetails().toStdString();
    }
    Write({Cell(u"A"_s, SUsage(4, 1), Degrees(0, 0, 1, 1))}, "scan pace = 0\n", "<versionnumber>4</versionnumber>\n");
    // The version is checked whether or not a watch is asked for. In both cases Open throws, so
    // the caller learns of it at once.
    for (const bool watch : {true, false})
    {
        try
        {
            store.Open(file::CFolderName(folder), watch);
            FAIL() << watch;
        }
        catch (const env::CExceptionUser& e)
        {
            EXPECT_TRUE(e.GetDescription().startsWith(u"This SENC has been updated using a later version"_s));
            EXPECT_TRUE(e.GetDescription().contains(u"SENC version 4 to use"_s)) << e.GetDescription().toStdString();
        }
    }
    // After refused attempts the store still has a state, an empty one, and callers need no null
    // check.
    EXPECT_TRUE(store.GetState()->GetAccesses().empty());
    EXPECT_FALSE(store.IsWatching());

    // Version 3 is accepted where 4 was refused, and the same store object can be opened after its
    // failures.
    ASSERT_TRUE(zvtest::senc::WriteFile(folder + u"metadata.senc"_s, "<versionnumber>3</versionnumber>\n"));
    store.Open(file::CFolderName(folder), false);
    EXPECT_EQ(store.GetState()->GetAccesses().size(), 1u);
}

TEST_F(Senc, AReadOnlyStoreIsBuiltAtOnceWithoutAWatch)
{
    Write({Cell(u"A"_s, SUsage(4, 1), Degrees(0, 0, 1, 1))}, "scan pace = 0\n", "<readonly>1</readonly>\n");
    CSenc store;
    // A watch is asked for, but the read-only mark in the metadata wins. The state is therefore
    // there without a single tick.
    store.Open(file::CFolderName(folder), true);
    EXPECT_FALSE(store.IsWatching());
    EXPECT_EQ(store.GetState()->GetAccesses().size(), 1u);
}

TEST_F(Senc, TheWatchRebuildsTheStateOnTheUserInterfaceThread)
{
    Write({Cell(u"A"_s, SUsage(4, 1), Degrees(0, 0, 1, 1))});
    auto store = MakeStore();
    CInterest interest;
    // Registering before Open ties the interest to the empty state, from which it hears of the
    // first change.
    interest.Register(*store);
    const auto empty = store->GetState();
    store->Open(file::CFolderName(folder), true);
    EXPECT_TRUE(store->IsWatching());
    EXPECT_EQ(store->GetState(), empty); // until the observer's first report
    ASSERT_TRUE(TickUntilNewState(*store, empty));
    EXPECT_EQ(store->GetState()->GetAccesses().size(), 1u);
    EXPECT_EQ(interest.changes, 1);
    // The watcher runs on its own thread, but the notification has to arrive on the one that sends
    // the ticks, where a view may redraw.
    EXPECT_EQ(interest.thread, std::this_thread::get_id());

    // A rewritten properties file: a new state of the folder as it is now. The interest moves at its
    // next query and hears of the change from the state it was registered with.
    s57::CSpatialFilter filter;
    filter.callerValue = &interest;
    filter.SetLevelBrackets({SUsage(4, 1).GetCode()});
    // The walk also moves the interest from the empty state to the current one; the change below
    // is then reported through that state.
    EXPECT_EQ(Walk(*store, filter), (QStringList{u"usage 4/1"_s, u"A "_s + Features()}));
    // The properties differ from the first version (1 instead of 0), and the rewritten file is
    // what the watch reacts to.
    Write({Cell(u"A"_s, SUsage(4, 1), Degrees(0, 0, 1, 1)), Cell(u"B"_s, SUsage(4, 1), Degrees(0, 0, 1, 1))},
          "scan pace = 1\n");
    auto before = store->GetState();
    ASSERT_TRUE(TickUntilNewState(*store, before));
    EXPECT_EQ(store->GetState()->GetAccesses().size(), 2u);
    EXPECT_EQ(interest.changes, 2);
    // The notification alone does not move the interest: it stays with the old state, and its held
    // cells stay valid, until it queries again.
    EXPECT_EQ(interest.GetState(), before);
    // Three lines: the usage and the cells A and B.
    EXPECT_EQ(Walk(*store, filter).size(), 3);
    EXPECT_EQ(interest.GetState(), store->GetState());
    EXPECT_EQ(before.use_count(), 1); // let go by the interest and its last query

    // The folder removed: an empty state.
    before = store->GetState();
    // A folder that vanishes while watched raises no error here; the store changes to a state
    // without cells.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    ASSERT_TRUE(TickUntilNewState(*store, before));
    EXPECT_TRUE(store->GetState()->GetAccesses().empty());
    interest.Unregister();
    EXPECT_EQ(interest.GetState(), nullptr);
}

TEST_F(Senc, IteratorWalksBracketsCellsAndFeatures)
{
    const geo::SCylRect here = CellExtent();
    // The two shoreline cells differ in usage and scale, so the filter's scale decides which of
    // them is read.
    auto shoreline = Cell(u"W3"_s, SUsage(3, 25), here, 3'000'000);
    auto coarse = Cell(u"W2"_s, SUsage(2, 25), here, 12'000'000);
    auto hidden = Cell(u"H"_s, SUsage(4, 1), here);
    // A suppressed cell must not appear in any of the lists below.
    hidden.suppressed = true;
    auto coverage = Cell(u"C"_s, SUsage(4, 1), here);
    // The coverage file is cut off after 300 bytes and cannot be read, while the cell's current
    // file stays whole. This shows which of the two a query has used.
    coverage.coverage = GdalCell().left(300);
    auto broken = Cell(u"X"_s, SUsage(4, 1), here);
    broken.current = "not a cell";
    Write({shoreline, coarse, hidden, coverage, broken, Cell(u"FAR"_s, SUsage(4, 1), Degrees(50, 50, 51, 51))});
    CSenc store;
    store.Open(file::CFolderName(folder), false);
    CInterest interest;

    s57::CSpatialFilter filter;
    filter.area = here;
    // With shoreline scales of 12,000,000 for usage 2 and 3,000,000 for usage 3, this scale
    // selects usage 3, so W3 is found and W2 is not.
    filter.scale = 5'000'000;
    // No cell has usage 9/25 or 6/1. The first is replaced by the chosen shoreline usage, and the
    // second gives a line with no cells under it.
    filter.SetLevelBrackets({SUsage(9, 25).GetCode(), SUsage(4, 1).GetCode(), SUsage(6, 1).GetCode()});
    // Without an interest nothing is found.
    EXPECT_TRUE(Walk(store, filter).isEmpty());

    filter.callerValue = &interest;
    // The shoreline bracket reads the usage chosen for the scale and still names the listed one; a cell
    // that cannot be read has no features.
    const QString n = Features();
    const QStringList all{u"usage 9/25"_s, u"W3 "_s + n, u"usage 4/1"_s, u"C "_s + n, u"X 0"_s, u"usage 6/1"_s};
    EXPECT_EQ(Walk(store, filter), all);
    EXPECT_EQ(interest.GetState(), store.GetState());

    // Coverage features come from the coverage file where there is one (here a broken one).
    filter.mode = 4;
    // The world map product is always drawn whole.
    EXPECT_EQ(Walk(store, filter),
              (QStringList{u"usage 9/25"_s, u"W3 "_s + n, u"usage 4/1"_s, u"C 0"_s, u"X 0"_s, u"usage 6/1"_s}));
    filter.mode = 0;

    // The cell set and the long names of a cell.
    filter.SetCellSet(std::make_shared<s57::CSpatialFilter::CellSet>(s57::CSpatialFilter::CellSet{{u"C"_s, SUsage(4, 1)}}),
                      true);
    // The set limits the shoreline bracket as well: W3 is not in it and drops out, while the usage
    // lines stay.
    EXPECT_EQ(Walk(store, filter), (QStringList{u"usage 9/25"_s, u"usage 4/1"_s, u"C "_s + n, u"usage 6/1"_s}));
    s57::CCell cell;
    // The cell is read straight from the store's folder to get the long name of one feature that
    // is known to exist.
    cell.LoadFromCellFile(s57::CSencFolderName(file::CFolderName(folder)).Path_CellCurrent({u"C"_s, SUsage(4, 1)}).AsString());
    s57::CCell::CFeatureSpatialIterator first(cell, here, s57::eKindDirectional);
    ASSERT_TRUE(first.Next());
    const s57::LongForeignPointer name = first.GetFeature()->GetLongName();
    auto entries = std::make_shared<s57::CSpatialFilter::CellEntries>();
    (*entries)[{u"C"_s, SUsage(4, 1)}] = {name};
    filter.SetCellEntries(entries, 1);
    // Members only, then everything but them.
    const QStringList members = Walk(store, filter);
    // The cell set still applies, so there are three usage lines and cell C, which comes third.
    // The count follows the two characters of its name and space.
    ASSERT_EQ(members.size(), 4);
    const int memberCount = members[2].mid(2).toInt();
    EXPECT_GE(memberCount, 1);
    filter.SetCellEntries(entries, 0);
    const QStringList others = Walk(store, filter);
    ASSERT_EQ(others.size(), 4);
    // The two settings split the cell: a feature counted twice or left out by both would change
    // the sum.
    EXPECT_EQ(memberCount + others[2].mid(2).toInt(), n.toInt());
    interest.Unregister();
}

TEST_F(Senc, BracketPassesLetThroughTheKindsTheyDraw)
{
    const geo::SCylRect here = CellExtent();
    Write({Cell(u"E4"_s, SUsage(4, 1), here), Cell(u"E5"_s, SUsage(5, 1), here)});
    CSenc store;
    store.Open(file::CFolderName(folder), false);
    CInterest interest;
    s57::CSpatialFilter filter;
    filter.callerValue = &interest;
    filter.area = here;
    // Level 5 opens a bracket that level 4 closes: the opening pass, level 4, then the Group 1 pass.
    filter.SetLevelBrackets({0x0105, 0x0104});
    // Two codes make three passes, because the bracket opened by level 5 is closed by a pass of
    // its own after level 4. In a code the high byte is the product and the low byte the usage, so
    // 0x0105 is usage 5 of product 1.
    ASSERT_EQ(filter.GetLevelBrackets().size(), 3u);
    struct SCase
    {
        std::int32_t mode;
        int kind;
    };
    for (const SCase c : {SCase{0, s57::eKindDirectional}, SCase{4, s57::eKindCoverage}, SCase{3, s57::eKindGroup1}})
    {
        filter.mode = c.mode;
        const QString e5 = u"E5 "_s + Features(c.kind);
        const QString e4 = u"E4 "_s + Features(c.kind);
        // In the Group 1 mode E5 moves from the opening pass to the closing one; in the other
        // modes it is found in the opening pass, and the closing pass is empty. E4 lies inside the
        // bracket and appears in its single pass each time.
        const QStringList expected = c.kind == s57::eKindGroup1
                                         ? QStringList{u"usage 5/1"_s, u"usage 4/1"_s, e4, u"usage 5/1 group 1"_s, e5}
                                         : QStringList{u"usage 5/1"_s, e5, u"usage 4/1"_s, e4, u"usage 5/1 group 1"_s};
        EXPECT_EQ(Walk(store, filter), expected) << c.mode;
    }
    interest.Unregister();
}

TEST_F(Senc, TwoQueriesOfOneInterestHoldTheCellsOfTheLastOnly)
{
    Write({Cell(u"A"_s, SUsage(4, 1), Degrees(0, 0, 1, 1)), Cell(u"B"_s, SUsage(4, 1), Degrees(5, 5, 6, 6))});
    CSenc store;
    store.Open(file::CFolderName(folder), false);
    CInterest interest;
    s57::CSpatialFilter filter;
    filter.callerValue = &interest;
    filter.SetLevelBrackets({SUsage(4, 1).GetCode()});
    filter.area = Degrees(0, 0, 6, 6);
    Walk(store, filter);
    // Keeping the state makes sure the two access pointers stay valid to the end of the test.
    const auto state = store.GetState();
    const CCellAccess* a = state->GetAccesses().find({u"A"_s, SUsage(4, 1)})->second.get();
    const CCellAccess* b = state->GetAccesses().find({u"B"_s, SUsage(4, 1)})->second.get();
    // One query over both cells leaves one hold on each of them.
    EXPECT_EQ(a->GetUseCount(0) + b->GetUseCount(0), 2);
    filter.area = Degrees(0, 0, 1, 1);
    // This option makes the query give up the cells it no longer finds. B is outside the smaller
    // area and loses its hold, while A is found again and keeps just one.
    filter.option1 = 1;
    Walk(store, filter);
    EXPECT_EQ(a->GetUseCount(0), 1);
    EXPECT_EQ(b->GetUseCount(0), 0);
    // B was loaded by the first walk and now has no holder, so it waits as a release record and is
    // not unloaded at once.
    EXPECT_EQ(state->GetReleasedCount(), 1u);
    // The ticker checks memory: above the threshold the released cell goes.
    s57test::g_memoryUse = 95;
    for (int i = 0; i < 6; ++i)
        Tick();
    EXPECT_FALSE(b->IsLoaded(0));
    // A held cell stays loaded however high the memory use is; only released ones are candidates.
    EXPECT_TRUE(a->IsLoaded(0));
    interest.Unregister();
    EXPECT_EQ(a->GetUseCount(0), 0);
}

// A drawing thread queries and loads cells while the user-interface thread rebuilds the state and
// unloads everything it can.
TEST_F(Senc, DrawingWhileTheStateIsRebuiltAndTrimmed)
{
    std::vector<zvtest::senc::SCell> cells;
    // The cells are two degrees wide and placed one degree apart, so they overlap and each query
    // finds several in both usages.
    for (int i = 0; i < 40; ++i)
        cells.push_back(Cell(u"S%1"_s.arg(i), SUsage(static_cast<std::uint8_t>(4 + i % 2), 1),
                             Degrees(i % 8, i / 8, i % 8 + 2, i / 8 + 2)));
    Write(cells);
    CSenc store;
    store.Open(file::CFolderName(folder), false);
    // A use of 100 is above the default threshold of 70, so each check below has a reason to
    // unload.
    s57test::g_memoryUse = 100;
    // The variable lengthens the run for a stress test; unset or not a number it reads as 0, and
    // the test takes 400 ms.
    const int seconds = qEnvironmentVariableIntValue("ZV_STRESS_SECONDS");
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(seconds > 0 ? seconds * 1000 : 400);
    std::atomic<bool> stop{false};
    std::atomic<long> features{0};
    std::thread draw(
        [&]
        {
            CInterest interest;
            s57::CSpatialFilter filter;
            filter.callerValue = &interest;
            filter.SetLevelBrackets({SUsage(4, 1).GetCode(), SUsage(5, 1).GetCode()});
            for (int pass = 0; !stop; ++pass)
            {
                // The area moves with each pass through 30 positions, as 6 and 5 have no common
                // factor, so cells keep being taken up and let go.
                filter.area = Degrees(pass % 6, pass % 5, pass % 6 + 3, pass % 5 + 3);
                // Alternating the option mixes queries that drop earlier cells with queries that
                // keep them.
                filter.option1 = static_cast<std::uint8_t>(pass & 1);
                features += Walk(store, filter).size();
            }
            // The interest lives on this thread's stack, so it has to leave the store before the
            // thread ends.
            interest.Unregister();
        });
    while (std::chrono::steady_clock::now() < end)
    {
        // Each reload replaces the state while the other thread may be in the middle of a walk;
        // that walk has to finish on the state it began with.
        store.Reload();
        for (int i = 0; i < 5; ++i)
            store.GetState()->CheckMemory();
    }
    // The flag has to be set before the join, or the drawing loop would never end.
    stop = true;
    draw.join();
    EXPECT_GT(features, 0);
    // Nothing is left held once the interest is gone.
    for (const auto& [key, access] : store.GetState()->GetAccesses())
        for (int kind = 0; kind < 3; ++kind)
            EXPECT_EQ(access->GetUseCount(kind), 0);
}
} // namespace
