/*
 * Checks a store state directly, with no store object, watch or drawing iterator in between. The
 * tests write cells into a temporary folder, build a state from it and compare its accesses,
 * indexes, scales, holds and release records with values worked out by hand or by brute force.
 * Cells carry no cell data except in the memory test, the one that loads them. That test sets a
 * fake memory use just before it calls CheckMemory, so the result does not depend on the machine.
 */
#include "s57/SencState.h"

#include "env/ContextScope.h"
#include "pmx/ProfilePrivate.h"
#include "s57/Senc.h"
#include "s57/SencTesting.h"
#include "s57/SpatialFilter.h"

#include <chrono>
#include <random>
#include <set>
#include <thread>

using namespace Qt::StringLiterals;

namespace
{
using s57::CCellAccess;
using s57::SUsage;
using s57test::Degrees;

class SencState : public s57test::SencStore
{
protected:
    // The directory still lists such a cell with its extent and scale, which is enough for tests
    // of indexes and use counts. A test that needs GetCell to return a cell has to use Cell
    // instead.
    zvtest::senc::SCell Unloadable(const QString& name, SUsage usage, const geo::SCylRect& extent,
                                   std::int32_t scale = 50000)
    {
        zvtest::senc::SCell c = Cell(name, usage, extent, scale);
        c.current.clear();
        return c;
    }
};

// Extents in 1e-7 degree: some tiny, some wide, some across 180 degrees.
geo::SCylRect RandomRect(std::mt19937& random)
{
    // The southern edge reaches 84 at most, so the cap of 89 on the northern edge still leaves a
    // positive height: 84 + 40 becomes 89.
    std::uniform_int_distribution<int> lat(-85, 84), lon(-180, 179), size(0, 3);
    const int s = lat(random), w = lon(random);
    const int span = std::array{0, 1, 5, 40}[static_cast<std::size_t>(size(random))];
    geo::SCylRect r;
    // An eastern edge past 180 wraps, so w = 170 with a span of 40 gives e = -150 and a rectangle
    // across 180 degrees. The wrap also keeps the product below in range: 219 * 10000000 would not
    // fit a 32-bit int.
    int e = w + span;
    if (e > 180)
        e -= 360;
    // The extra 1234 and 999 units keep a rectangle of span 0 from having no height or width.
    r.Set((std::min(s + span, 89)) * 10000000 + 1234, s * 10000000, e * 10000000 + 999, w * 10000000, 10000000);
    return r;
}

TEST_F(SencState, IndexQueriesFindWhatBruteForceFinds)
{
    // The fixed seed repeats the same rectangles on each run with the same standard library, so a
    // failing query can be found again.
    std::mt19937 random(12);
    const SUsage usages[] = {SUsage(4, 1), SUsage(5, 1), SUsage(3, 25)};
    std::vector<zvtest::senc::SCell> cells;
    for (int i = 0; i < 600; ++i)
        cells.push_back(Unloadable(u"C%1"_s.arg(i), usages[i % 3], RandomRect(random)));
    // A cell with an empty extent still gets an access, which is why the number of accesses must
    // equal the number of cells written.
    cells.push_back(Unloadable(u"NOWHERE"_s, usages[0], geo::SCylRect()));
    Write(cells);
    const auto state = Build();
    ASSERT_EQ(state->GetAccesses().size(), cells.size());
    ASSERT_EQ(state->GetIndexes().size(), 3u);

    // The fixed queries cover cases that random ones may miss: the whole world, an area across 180
    // degrees and one of zero height along the equator.
    std::vector<geo::SCylRect> queries{geo::SCylRect::World(), Degrees(-10, 170, 10, -170), Degrees(0, -1, 0, 1)};
    for (int i = 0; i < 200; ++i)
        queries.push_back(RandomRect(random));
    for (const SUsage usage : usages)
    {
        const s57::CCellIndex* index = state->FindIndex(usage);
        ASSERT_NE(index, nullptr);
        for (const geo::SCylRect& q : queries)
        {
            // Multisets make a cell that the index returns twice differ from the expected single
            // entry; plain sets would hide it.
            std::multiset<const CCellAccess*> found, expected;
            s57::CCellIndex::CIterator it(*index, q);
            while (it.Next())
                found.insert(it.Get());
            // The brute force compares the extent the index itself works with, GetIndexExtent, so
            // any difference comes from the search and not from how extents are rounded.
            for (const auto& [key, access] : state->GetAccesses())
                if (key.usage == usage && access->GetIndexExtent().Intersects(q))
                    expected.insert(access.get());
            ASSERT_EQ(found, expected) << q.ToString().toStdString();
        }
    }
}

TEST_F(SencState, ABucketSplitsAtItsEighthCellAndStraddlersStayAbove)
{
    std::vector<zvtest::senc::SCell> cells;
    // The eight cells lie side by side from -170 to -25 degrees, all in the western half, so they
    // can move down together when the root splits.
    for (int i = 0; i < 8; ++i)
        cells.push_back(Unloadable(u"A%1"_s.arg(i), SUsage(4, 1), Degrees(10, -170 + 20 * i, 11, -165 + 20 * i)));
    // Reaching from -5 to 5 degrees, this cell fits neither half of the world and has to stay in
    // node 1.
    cells.push_back(Unloadable(u"B9"_s, SUsage(4, 1), Degrees(10, -5, 11, 5)));
    // An empty extent: an access, but in no index.
    cells.push_back(Unloadable(u"C0"_s, SUsage(5, 1), geo::SCylRect()));
    Write(cells);
    const auto state = Build();
    EXPECT_EQ(state->GetAccesses().size(), 10u);
    EXPECT_EQ(state->FindIndex(SUsage(5, 1)), nullptr);
    const s57::CCellIndex& index = *state->FindIndex(SUsage(4, 1));
    ASSERT_NE(index.GetBucket(1), nullptr);
    EXPECT_TRUE(index.GetBucket(1)->split);
    ASSERT_EQ(index.GetBucket(1)->elements.size(), 1u);
    EXPECT_EQ(index.GetBucket(1)->elements[0]->GetEntry().GetKey().name, u"B9"_s);
    ASSERT_NE(index.GetBucket(2), nullptr);
    EXPECT_EQ(index.GetBucket(2)->elements.size(), 8u);
    // A query across 180 degrees touches both the eastern and the western half, so no child node
    // contains it and the root is the answer.
    EXPECT_EQ(index.GetNodeOfRect(Degrees(-10, 170, 10, -170)), 1);
}

TEST_F(SencState, WorldShorelineScalesPickTheUsageForAScale)
{
    // Two cells share usage 3, and the scale kept for it is the larger, 3,000,000. The product 1
    // cell adds no scale.
    Write({Unloadable(u"W2"_s, SUsage(2, 25), Degrees(0, 0, 1, 1), 12'000'000),
           Unloadable(u"W3A"_s, SUsage(3, 25), Degrees(0, 0, 1, 1), 3'000'000),
           Unloadable(u"W3B"_s, SUsage(3, 25), Degrees(0, 0, 1, 1), 1'000'000),
           Unloadable(u"E1"_s, SUsage(4, 1), Degrees(0, 0, 1, 1), 22'000)});
    const auto state = Build();
    EXPECT_EQ(state->GetWvsScales(), (std::vector<std::uint32_t>{0, 0, 12'000'000, 3'000'000}));
    // 5,000,000 lies between the two kept scales and picks usage 3, the more detailed one;
    // 20,000,000 is beyond both and picks usage 2. A scale below 3,000,000 stays with usage 3.
    const std::pair<std::uint32_t, int> cases[] = {{5'000'000, 3}, {20'000'000, 2}, {1'000'000, 3}, {3'000'000, 3}};
    for (const auto& [scale, usage] : cases)
    {
        s57::CSpatialFilter filter;
        filter.scale = scale;
        EXPECT_EQ(state->GetWvsUsageForScale(filter), usage) << scale;
    }
    EXPECT_EQ(s57::CSencState().GetWvsUsageForScale(s57::CSpatialFilter()), 0);
}

TEST_F(SencState, MemoryThresholdIsClampedAndWrittenBack)
{
    EXPECT_EQ(s57::CSencState().GetMemoryThreshold(), 70);
    // The call passes 0, so 70 has to come from the profile, where building the state one line
    // earlier stored it.
    EXPECT_EQ(pmx::CProfilePrivate(u"Cache"_s).GetInt(u"Memory threshold"_s, 0, false), 70);
    // The setting is held to 1 to 100: -5 and 0 become 1, 250 becomes 100, and 85 is used as it
    // is.
    for (const auto& [setting, used] : {std::pair{-5, 1}, std::pair{0, 1}, std::pair{85, 85}, std::pair{250, 100}})
    {
        pmx::CProfilePrivate(u"Cache"_s).SetInt(u"Memory threshold"_s, setting);
        EXPECT_EQ(s57::CSencState().GetMemoryThreshold(), used) << setting;
    }
}

TEST_F(SencState, TheMemoryCheckUnloadsTheOldestQuarterOrHalf)
{
    std::vector<zvtest::senc::SCell> cells;
    // Two-digit names, M00 to M11, make the order of the names the same as the order of the
    // numbers.
    for (int i = 0; i < 12; ++i)
        cells.push_back(Cell(u"M%1"_s.arg(i, 2, 10, QChar(u'0')), SUsage(4, 1), Degrees(0, i, 1, i + 1)));
    Write(cells);
    // With the default threshold of 70, a use of 70 is not above it and unloads nothing. At 75 a
    // quarter of the twelve cells goes, and at 85 half of them.
    for (const auto& [use, unloaded] : {std::pair{70u, 0}, std::pair{75u, 3}, std::pair{85u, 6}})
    {
        const auto state = Build();
        // Released in reverse key order, so that the oldest are not first in address or key order.
        std::vector<CCellAccess*> order;
        for (const auto& [key, access] : state->GetAccesses())
            order.insert(order.begin(), access.get());
        for (CCellAccess* access : order)
        {
            // Hold, load and release in this order leave a loaded cell that nobody holds, which is
            // what creates a release record.
            access->AddRef(*state, CCellAccess::eCurrent);
            ASSERT_NE(access->GetCell(*state, CCellAccess::eCurrent), nullptr);
            access->Release(*state, CCellAccess::eCurrent);
            // The pause gives each release a time of its own; with equal times the oldest would
            // not be defined.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        s57test::g_memoryUse = use;
        state->CheckMemory();
        EXPECT_EQ(state->GetLastMemoryUse(), static_cast<std::int32_t>(use));
        // The order vector follows the releases, so the first entries are the oldest and have to
        // be the ones unloaded.
        for (std::size_t i = 0; i < order.size(); ++i)
            EXPECT_EQ(order[i]->IsLoaded(CCellAccess::eCurrent), static_cast<int>(i) >= unloaded) << use << " " << i;
        EXPECT_EQ(state->GetReleasedCount(), 12u - static_cast<std::size_t>(unloaded));
    }
}

TEST_F(SencState, AnInterestKeepsOneHoldPerCellOfItsLastQuery)
{
    Write({Unloadable(u"A"_s, SUsage(4, 1), Degrees(0, 0, 1, 1)), Unloadable(u"B"_s, SUsage(4, 1), Degrees(0, 0, 1, 1)),
           Unloadable(u"C"_s, SUsage(4, 1), Degrees(0, 0, 1, 1))});
    const auto state = Build();
    CCellAccess* a = state->GetAccesses().find({u"A"_s, SUsage(4, 1)})->second.get();
    CCellAccess* b = state->GetAccesses().find({u"B"_s, SUsage(4, 1)})->second.get();
    CCellAccess* c = state->GetAccesses().find({u"C"_s, SUsage(4, 1)})->second.get();
    const auto acquire = [&](std::vector<CCellAccess*> accesses)
    {
        // A cell listed twice gets two holds of each kind, just as a query that meets it twice
        // would leave it.
        for (CCellAccess* access : accesses)
            for (int kind = 0; kind < 3; ++kind)
                access->AddRef(*state, kind);
        return accesses;
    };
    // Each cell is sampled at a different kind, so the three numbers together cover all kinds.
    const auto counts = [&] { return std::vector<int>{a->GetUseCount(0), b->GetUseCount(1), c->GetUseCount(2)}; };

    s57::CSencAreaInterest interest;
    state->AddInterest(&interest, state);
    EXPECT_EQ(interest.GetState(), state);
    // A twice in one query: one hold stays with the interest.
    state->ReleaseIteratorCells(&interest, acquire({a, b, a}), false);
    EXPECT_EQ(counts(), (std::vector<int>{1, 1, 0}));
    // Held and acquired again: as before the query. Held only: kept without drop, given up with it.
    state->ReleaseIteratorCells(&interest, acquire({a}), false);
    EXPECT_EQ(counts(), (std::vector<int>{1, 1, 0}));
    // A goes from 1 to 2 and back to 1, C keeps its new hold, and B, held but not acquired this
    // time, drops from 1 to 0.
    state->ReleaseIteratorCells(&interest, acquire({a, c}), true);
    EXPECT_EQ(counts(), (std::vector<int>{1, 0, 1}));
    EXPECT_EQ(state->GetHeld(&interest).size(), 2u);

    // Not registered: the query's holds are all given back.
    s57::CSencAreaInterest stranger;
    state->ReleaseIteratorCells(&stranger, acquire({b}), true);
    state->ReleaseIteratorCells(nullptr, acquire({b}), true);
    EXPECT_EQ(counts(), (std::vector<int>{1, 0, 1}));

    // Registered again: the old holds are given up.
    state->AddInterest(&interest, state);
    EXPECT_EQ(counts(), (std::vector<int>{0, 0, 0}));
    state->ReleaseIteratorCells(&interest, acquire({b}), true);
    EXPECT_TRUE(state->RemoveInterest(&interest));
    EXPECT_FALSE(state->RemoveInterest(&interest));
    EXPECT_EQ(counts(), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(interest.GetState(), nullptr);
}

TEST_F(SencState, AStoreWithoutAReadableDirectoryIsEmptyAndLoggedOnce)
{
    Write({Unloadable(u"A"_s, SUsage(4, 1), Degrees(0, 0, 1, 1))});
    ASSERT_TRUE(zvtest::senc::WriteFile(folder + u"directory/pellmark.directory"_s, "\x01\x05\x00\x00"));
    // Both states share the fixture's failures object, which is what limits the log to one line
    // across rebuilds.
    for (int i = 0; i < 2; ++i)
    {
        const auto state = Build();
        EXPECT_TRUE(state->GetAccesses().empty());
        EXPECT_EQ(state->GetDirectory(), nullptr);
    }
    EXPECT_EQ(lines.Lines().size(), 1u);
    // A failed read must leave no error context behind on the thread.
    EXPECT_TRUE(env::GetThreadContexts().empty());

    QFile::remove(folder + u"directory/pellmark.directory"_s);
    EXPECT_TRUE(Build()->GetAccesses().empty());
    EXPECT_EQ(lines.Lines().size(), 1u);
}
} // namespace
