/*
 * Tests a spatial index that files rectangles in the nodes of a binary tree: the root is 1, the
 * children of n are 2n and 2n+1, and an element that meets both children stays in n. The checks
 * insert seeded random rectangles and compare the index with a plain model written here: a full
 * scan for what a query finds, a walk level by level for the order, a simulated descent for the
 * contents of the buckets. The index keeps pointers to the elements, so a vector of them is
 * complete before the first insertion. The last tests exercise the bucket storage, the latitude
 * blocks and the arena on their own.
 */
#include "geo/SpatialIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <vector>

using geo::SCylPoint;
using geo::SCylRect;

namespace
{
SCylRect Rect(std::int32_t n, std::int32_t s, std::int32_t e, std::int32_t w)
{
    SCylRect r;
    r.Set(n, s, e, w, 10000000);
    return r;
}

// Brings a longitude back into range by one full turn at most, so the argument may lie no further
// out than that. It is 64 bits wide because a sum past 180 degrees may not fit in 32. 1800001963
// becomes -1799998037, while 180 and -180 degrees both stay as they are.
std::int32_t WrapLon(std::int64_t lon)
{
    if (lon > geo::Lon180)
        lon -= geo::FullTurn;
    else if (lon < -geo::Lon180)
        lon += geo::FullTurn;
    return static_cast<std::int32_t>(lon);
}

struct SElement
{
    SCylRect rect;
    const SCylRect& GetCylRect() const { return rect; }
};

// A rectangle inside the extent from a random offset and size, possibly past 180 degrees.
SCylRect RandomRect(std::mt19937& rng, const SCylRect& extent, std::int64_t maxSize)
{
    // A negative difference means that the extent crosses 180 degrees: from 1700000000 to
    // -1700000000 it is -3400000000, and a full turn more makes it 200000000.
    std::int64_t width = std::int64_t{extent.east} - extent.west;
    if (width < 0)
        width += geo::FullTurn;
    const std::int64_t height = std::int64_t{extent.north} - extent.south;
    std::uniform_int_distribution<std::int64_t> pick(0, 1 << 30);
    // The + 1 lets the offset reach the far edge and keeps the divisor above zero for an extent
    // without width or height.
    const std::int64_t x = pick(rng) % (width + 1), y = pick(rng) % (height + 1);
    // The size is cut to what is left between the offset and the edge, so the rectangle stays
    // inside the extent. With maxSize 0 it is a point.
    const std::int64_t w = pick(rng) % (std::min(maxSize, width - x) + 1);
    const std::int64_t h = pick(rng) % (std::min(maxSize, height - y) + 1);
    return Rect(static_cast<std::int32_t>(extent.south + y + h), static_cast<std::int32_t>(extent.south + y),
                WrapLon(extent.west + x + w), WrapLon(extent.west + x));
}

struct SExtentCase
{
    const char* name;
    SCylRect extent;
};

// Extents that test the grid: across 180 degrees, spans that are no multiple of the cell counts (so
// cell limits fall between units), exactly as many units as cells, fewer, none, up to 180 and the world.
const std::vector<SExtentCase>& Extents()
{
    static const std::vector<SExtentCase> cases{
        {"ordinary", Rect(500000000, 400000000, 50000000, -30000000)},
        {"across 180", Rect(100000000, -100000000, -1700000000, 1700000000)},
        {"odd span", Rect(1000003, 0, 2000077, 999)},
        {"just the grid", Rect(31, 0, 63, 0)},
        {"narrower than the grid", Rect(20, 0, 40, 7)},
        {"one meridian", Rect(300000, -300000, 1234567, 1234567)},
        {"one parallel", Rect(-5000000, -5000000, 80000, -70000)},
        {"one point", Rect(17, 17, 1800000000, 1800000000)},
        {"up to 180", Rect(10000000, -10000000, geo::Lon180, 1750000000)},
        {"whole world", SCylRect::World()},
    };
    return cases;
}

template <int L> void CheckAgainstScan(const char* name, const SCylRect& extent, unsigned seed)
{
    SCOPED_TRACE(testing::Message() << name << " levels " << L);
    std::mt19937 rng(seed);
    std::int64_t width = std::int64_t{extent.east} - extent.west;
    if (width < 0)
        width += geo::FullTurn;
    // The longer side sets the sizes, so an extent of one meridian, whose width is 0, still gets
    // rectangles of varied height.
    const std::int64_t span = std::max<std::int64_t>({width, std::int64_t{extent.north} - extent.south, 1});
    std::vector<SElement> elements;
    // A third are points, a third reach up to a hundredth of the span and a third up to a quarter
    // of it, which makes straddling a split line likely.
    for (int i = 0; i < 3000; ++i)
        elements.push_back({RandomRect(rng, extent, i % 3 == 0 ? 0 : (i % 3 == 1 ? span / 100 : span / 4))});
    geo::CSpatialIndex<SElement, L, 8> index(extent);
    for (auto& e : elements)
        index.Insert(&e);
    // Queries: random, tiny (often single points), the extent itself and beyond it.
    std::vector<SCylRect> queries{extent, SCylRect::World()};
    for (int i = 0; i < 400; ++i)
        queries.push_back(RandomRect(rng, extent, i % 2 ? span / 50 : span));
    // The highest index is 199 * 7 = 1393, well inside the 3000 elements, and steps of 7 take the
    // three size classes in turn.
    for (int i = 0; i < 200; ++i)
        queries.push_back(elements[i * 7].rect); // exact element rectangles, points included
    for (const SCylRect& q : queries)
    {
        // Multisets of addresses ignore the order but count repeats, so an element yielded twice
        // fails just as a missing one does.
        std::multiset<const SElement*> expected, found;
        for (const auto& e : elements)
            if (e.rect.Intersects(q))
                expected.insert(&e);
        typename geo::CSpatialIndex<SElement, L, 8>::CIterator it(index, q);
        while (it.Next())
            found.insert(it.Get());
        ASSERT_EQ(found, expected) << q.ToString().toStdString();
    }
}
} // namespace

TEST(SpatialIndex, QueriesMatchABruteForceScan)
{
    geo::BuildMortonTables();
    // Every combination has its own fixed seed, so the data differ between cases but repeat from
    // run to run with the same standard library.
    unsigned seed = 1;
    for (const SExtentCase& c : Extents())
    {
        CheckAgainstScan<7>(c.name, c.extent, seed++);
        CheckAgainstScan<12>(c.name, c.extent, seed++);
    }
}

TEST(SpatialIndex, CellsTileTheExtentAndAgreeWithGridCells)
{
    // Children split their parent exactly and every unit lies in the deepest node GetGridCell names.
    struct SElement0
    {
        const SCylRect& GetCylRect() const { return r; }
        SCylRect r;
    };
    // The extent runs 2963 units east across 180 degrees, from 1799999000 to 1800001963 before
    // wrapping. As 2963 is odd, the first halving of the width already falls between two units.
    const SCylRect extent = Rect(1000, 0, -1799998037, 1799999000);
    geo::CSpatialIndex<SElement0, 7, 8> index(extent);
    for (std::int32_t lat = 0; lat <= 1000; lat += 37)
        for (std::int64_t lon = 1799999000; lon <= 1800001963; lon += 41)
        {
            const SCylPoint p{lat, WrapLon(lon)};
            const auto [column, row] = index.GetGridCell(p);
            int n = 0;
            // Seven levels put the deepest nodes at 64 to 127. If none of them contains the point,
            // n keeps 0, which is no node number.
            for (int node = 64; node < 128 && n == 0; ++node)
                if (index.GetNodeRect(node).Contains(p))
                    n = node;
            ASSERT_NE(n, 0) << lat << " " << lon;
            EXPECT_EQ(index.GetNodeOfRect(Rect(p.lat, p.lat, p.lon, p.lon)), n) << column << " " << row;
            // The parent contains it too, and only one child of each parent does.
            for (int m = n; m > 1; m /= 2)
                EXPECT_NE(index.GetNodeRect(m ^ 1).Contains(p), index.GetNodeRect(m).Contains(p));
        }
}

TEST(SpatialIndex, SplittingKeepsStraddlersAndTheDeepestLevelNeverSplits)
{
    const SCylRect extent = Rect(800, 0, 800, 0);
    geo::CSpatialIndex<SElement, 3, 8> index(extent);
    // Eight small elements in the west half split the root; the straddler stays in it.
    std::vector<SElement> elements;
    // The halves of the root meet at longitude 400, so a rectangle from 300 to 500 meets both.
    elements.push_back({Rect(10, 0, 500, 300)});
    // Forty points at longitude 5 and latitudes 10 to 49, all in the south-west quarter.
    for (int i = 0; i < 40; ++i)
        elements.push_back({Rect(10 + i, 10 + i, 5, 5)});
    // The eighth insertion fills the root's bucket: its seven points move to node 2 and the
    // straddler remains.
    for (std::size_t i = 0; i < 8; ++i)
        index.Insert(&elements[i]);
    ASSERT_NE(index.GetBucket(1), nullptr);
    EXPECT_TRUE(index.GetBucket(1)->split);
    EXPECT_EQ(index.GetBucket(1)->elements.size(), 1u);
    EXPECT_EQ(index.GetBucket(1)->elements[0], &elements[0]);
    // The first point added here is the eighth in node 2, which splits in turn and hands all eight
    // to node 4. Node 4 then grows past 8, because its children would be 8 and 9 while three
    // levels end at node 7.
    for (std::size_t i = 8; i < elements.size(); ++i)
        index.Insert(&elements[i]);
    // Level 2 is the deepest of three levels: node 4 (south-west) holds the rest, unsplit.
    ASSERT_NE(index.GetBucket(4), nullptr);
    EXPECT_FALSE(index.GetBucket(4)->split);
    EXPECT_EQ(index.GetBucket(4)->elements.size(), 40u);
    // Node 5 counts although it holds nothing: 40 of the 41 elements are in node 4 and one is in
    // the root.
    EXPECT_EQ(index.GetHighestNode(), 5);
    // The straddler is found from the east half through the ancestor walk.
    geo::CSpatialIndex<SElement, 3, 8>::CIterator east(index, Rect(10, 10, 700, 450));
    ASSERT_TRUE(east.Next());
    EXPECT_EQ(east.Get(), &elements[0]);
    EXPECT_FALSE(east.Next());
    // Outside the extent, or empty: nothing.
    geo::CSpatialIndex<SElement, 3, 8>::CIterator outside(index, Rect(5000, 4000, 10, 0));
    EXPECT_FALSE(outside.Next());
    geo::CSpatialIndex<SElement, 3, 8>::CIterator empty(index, SCylRect());
    EXPECT_FALSE(empty.Next());
}

namespace
{
// The walk as documented, over every node of each level of the start node's subtree: what the
// iterator must yield, in this order, however it skips nodes.
template <class Index> std::vector<const SElement*> PlainWalk(const Index& index, const SCylRect& q)
{
    std::vector<const SElement*> out;
    if (q.IsEmpty() || index.GetExtent().IsEmpty() || !q.Intersects(index.GetExtent()))
        return out;
    // Appends the node's matching elements in bucket order, so the order inside a bucket is part
    // of what is compared.
    const auto take = [&](int node)
    {
        if (const auto* bucket = index.GetBucket(node))
            for (const SElement* e : bucket->elements)
                if (e->rect.Intersects(q))
                    out.push_back(e);
    };
    // The order is the smallest node that holds the query, then its descendants, then its
    // ancestors.
    const int start = index.GetNodeOfRect(q);
    take(start);
    // Both bounds double from level to level: from start node 3 the ranges are 6 to 7, then 12 to
    // 15. The loop ends past the deepest level or once a level begins beyond the highest node in
    // use.
    for (int first = 2 * start, end = 2 * start + 2;
         first < Index::SlotCount && first <= index.GetHighestNode(); first *= 2, end *= 2)
        for (int node = first; node < end; ++node)
            if (index.GetNodeRect(node).Intersects(q))
                take(node);
    // Ancestors come last, from the parent up to the root. They hold straddlers that may reach
    // into the query, and their own rectangles need no test because they enclose the start node.
    for (int node = start / 2; node >= 1; node /= 2)
        take(node);
    return out;
}

template <int L, int B> void CheckWalkOrder(const char* name, const SCylRect& extent, unsigned seed)
{
    SCOPED_TRACE(testing::Message() << name << " levels " << L << " bucket " << B);
    std::mt19937 rng(seed);
    std::int64_t width = std::int64_t{extent.east} - extent.west;
    if (width < 0)
        width += geo::FullTurn;
    const std::int64_t height = std::int64_t{extent.north} - extent.south;
    const std::int64_t span = std::max<std::int64_t>({width, height, 1});
    std::vector<SElement> elements;
    // One in four is a point, two in four reach at most a thousandth of the span and sink deep,
    // and one in four reaches up to a twentieth.
    for (int i = 0; i < 4000; ++i)
        elements.push_back(
            {RandomRect(rng, extent, i % 4 == 0 ? 0 : (i % 4 == 3 ? span / 20 : span / 1000))});
    geo::CSpatialIndex<SElement, L, B> index(extent);
    for (auto& e : elements)
        index.Insert(&e);
    std::vector<SCylRect> queries;
    for (int i = 0; i < 300; ++i)
        queries.push_back(
            RandomRect(rng, extent, i % 3 == 0 ? span / 1000 : (i % 3 == 1 ? span / 30 : span)));
    // Small queries on the split lines near the root, where the start node is the root or its child.
    std::uniform_int_distribution<std::int64_t> near(0, span / 200 + 1);
    for (int i = 0; i < 200; ++i)
    {
        // The longitude starts at most span / 200 + 1 west of the middle and the width can be
        // twice that, so some queries cross the middle line and others stop short of it. Odd turns
        // start at the middle latitude, even ones are spread over the height.
        const std::int64_t lon = extent.west + width / 2 - near(rng),
                           lat = extent.south + (i % 2 ? height / 2 : near(rng) * 50 % (height + 1));
        const std::int64_t w = near(rng) * 2, h = near(rng);
        queries.push_back(Rect(static_cast<std::int32_t>(std::min(lat + h, std::int64_t{extent.north})),
                               static_cast<std::int32_t>(lat), WrapLon(lon + w), WrapLon(lon)));
    }
    // Queries reaching past the extent, crossing 180 degrees, and the whole world.
    for (int i = 0; i < 100; ++i)
    {
        const SCylRect r = RandomRect(rng, extent, span / 10);
        const std::int64_t reach = near(rng) * 20;
        // Latitudes are clipped at the poles, whereas longitudes go on past 180 degrees by
        // wrapping.
        queries.push_back(
            Rect(static_cast<std::int32_t>(std::min<std::int64_t>(r.north + reach, geo::Lat90)),
                 static_cast<std::int32_t>(std::max<std::int64_t>(r.south - reach, -geo::Lat90)),
                 WrapLon(r.east + reach), WrapLon(r.west - reach)));
    }
    queries.push_back(Rect(extent.north, extent.south, -1790000000, 1790000000));
    queries.push_back(SCylRect::World());
    for (const SCylRect& q : queries)
    {
        std::vector<const SElement*> found;
        typename geo::CSpatialIndex<SElement, L, B>::CIterator it(index, q);
        while (it.Next())
            found.push_back(it.Get());
        // Vectors are compared here, not sets, so a right result in the wrong order fails.
        ASSERT_EQ(found, PlainWalk(index, q)) << q.ToString().toStdString();
    }
}
} // namespace

TEST(SpatialIndex, WalkYieldsEveryLevelInNodeOrder)
{
    // Callers break ties by the order a query yields, so skipping nodes must not change it.
    geo::BuildMortonTables();
    unsigned seed = 100;
    for (const SExtentCase& c : Extents())
    {
        CheckWalkOrder<7, 8>(c.name, c.extent, seed++);
        CheckWalkOrder<12, 8>(c.name, c.extent, seed++);
        // With buckets of 2 a node splits at its second element, so the tree becomes much deeper
        // than with 8.
        CheckWalkOrder<12, 2>(c.name, c.extent, seed++);
    }
}

namespace
{
// The index filled by the plain descent through the children's rectangles, step by step: every
// bucket must hold the same elements in the same order, however Insert finds the node.
template <int L, int B> void CheckPlacement(const char* name, const SCylRect& extent, unsigned seed)
{
    SCOPED_TRACE(testing::Message() << name << " levels " << L << " bucket " << B);
    using Index = geo::CSpatialIndex<SElement, L, B>;
    std::mt19937 rng(seed);
    std::int64_t width = std::int64_t{extent.east} - extent.west;
    if (width < 0)
        width += geo::FullTurn;
    const std::int64_t height = std::int64_t{extent.north} - extent.south;
    const std::int64_t span = std::max<std::int64_t>({width, height, 1});
    std::vector<SElement> elements;
    for (int i = 0; i < 3000; ++i)
    {
        SCylRect r = RandomRect(rng, extent, i % 5 == 0 ? 0 : (i % 5 == 4 ? span / 10 : span / 2000));
        // Some reach past the extent, across 180 degrees, or are empty.
        if (i % 97 == 0)
            r = Rect(std::min<std::int32_t>(r.north + 1000, geo::Lat90), r.south,
                     WrapLon(r.east + std::int64_t{span} / 3 + 7), r.west);
        // This comes after the widening above, so element 0, which both conditions select, ends up
        // empty.
        if (i % 211 == 0)
            r = SCylRect();
        elements.push_back({r});
    }
    Index index(extent);
    // The model has one list and one split flag per node number; slot 0 is unused because the root
    // is 1.
    std::vector<std::vector<const SElement*>> buckets(Index::SlotCount);
    std::vector<char> split(Index::SlotCount, 0);
    for (auto& e : elements)
    {
        index.Insert(&e);
        int n = 1;
        // The descent passes only through nodes that have split and stops where the element meets
        // both children. An element that meets neither goes on to 2n+1.
        while (split[static_cast<std::size_t>(n)])
        {
            const bool i0 = e.rect.Intersects(index.GetNodeRect(2 * n));
            const bool i1 = e.rect.Intersects(index.GetNodeRect(2 * n + 1));
            if (i0 && i1)
                break;
            n = i0 ? 2 * n : 2 * n + 1;
        }
        // The reference stays valid through the split below, since only the inner lists grow and
        // the outer vector keeps its size.
        auto& bucket = buckets[static_cast<std::size_t>(n)];
        bucket.push_back(&e);
        // A node splits once, when an insertion brings it to B elements. After that it collects
        // straddlers without limit, and a node on the deepest level has no children to split into.
        if (static_cast<int>(bucket.size()) < B || split[static_cast<std::size_t>(n)] ||
            2 * n >= Index::SlotCount)
            continue;
        // Moved elements go to the children in bucket order; each leaves its place to the last element.
        std::vector<char> moved;
        // A child filled here does not split at once, even if it reaches B. With B = 2, two
        // elements that both move to node 2 leave it full but unsplit until the next insertion
        // there. An element that meets neither child stays, as i0 equals i1.
        for (const SElement* s : bucket)
        {
            const bool i0 = s->rect.Intersects(index.GetNodeRect(2 * n));
            const bool i1 = s->rect.Intersects(index.GetNodeRect(2 * n + 1));
            moved.push_back(i0 != i1);
            if (i0 != i1)
                buckets[static_cast<std::size_t>(i0 ? 2 * n : 2 * n + 1)].push_back(s);
        }
        // After a removal i stands still, because the element swapped in must be tested too, and
        // the flags are swapped along with it. From a, b, c, d with a and d moving, d takes the
        // first place, then c does, which leaves c, b.
        for (std::size_t i = 0; i < bucket.size();)
        {
            if (!moved[i])
            {
                ++i;
                continue;
            }
            bucket[i] = bucket.back();
            moved[i] = moved.back();
            bucket.pop_back();
            moved.pop_back();
        }
        split[static_cast<std::size_t>(n)] = 1;
    }
    for (int n = 1; n < Index::SlotCount; ++n)
    {
        const auto* b = index.GetBucket(n);
        const auto& expected = buckets[static_cast<std::size_t>(n)];
        // A null bucket stands for a node that is unsplit and empty.
        ASSERT_EQ(b != nullptr && b->split, split[static_cast<std::size_t>(n)] != 0) << n;
        std::vector<const SElement*> found;
        if (b)
            found.assign(b->elements.begin(), b->elements.end());
        ASSERT_EQ(found, expected) << n;
    }
}
} // namespace

TEST(SpatialIndex, InsertPlacesLikeTheDescentThroughChildRectangles)
{
    geo::BuildMortonTables();
    unsigned seed = 300;
    for (const SExtentCase& c : Extents())
    {
        CheckPlacement<7, 8>(c.name, c.extent, seed++);
        CheckPlacement<12, 8>(c.name, c.extent, seed++);
        CheckPlacement<12, 2>(c.name, c.extent, seed++);
    }
}

TEST(SpatialIndex, BucketStorageKeepsOrderAndRectanglesAcrossChunks)
{
    // Appends and removals by swap in random mixes, against a plain vector: places cross chunk and
    // block boundaries, and appends follow removals that left the last chunk empty.
    struct SCase
    {
        int appends;
        int removeEvery; // one removal after every this many appends; 0 for none
    };
    // 7, 8 and 9 lie around one block of eight places. Removing after every append brings the
    // bucket back to empty each time, while {3000, 2} ends with 1500 elements.
    const SCase cases[] = {{7, 0}, {8, 0}, {9, 0}, {200, 0}, {1000, 3}, {1000, 1}, {3000, 2}};
    std::mt19937 rng(17);
    std::vector<SElement> elements(3000);
    // No two elements have the same rectangle, so one read from the wrong place cannot pass for
    // the right one.
    for (std::size_t i = 0; i < elements.size(); ++i)
        elements[i].rect = Rect(static_cast<std::int32_t>(i), -static_cast<std::int32_t>(i),
                                WrapLon(1790000000 + std::int64_t{1000} * static_cast<std::int64_t>(i)),
                                static_cast<std::int32_t>(i) * 3);
    for (const bool inArena : {false, true})
        for (const SCase& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.appends << " appends, removal every " << c.removeEvery
                                            << (inArena ? ", in an arena" : ""));
            // Declared before the bucket, so the arena is destroyed after it and outlives the
            // storage the bucket takes from it.
            geo::detail::CArena arena;
            geo::detail::CBucketElements<SElement> bucket(inArena ? &arena : nullptr);
            std::vector<SElement*> model;
            for (int i = 0; i < c.appends; ++i)
            {
                SElement* e = &elements[static_cast<std::size_t>(i)];
                bucket.PushBack(e, e->rect);
                model.push_back(e);
                if (c.removeEvery != 0 && i % c.removeEvery == 0)
                {
                    // The append just above guarantees at least one element, so size() - 1 does
                    // not wrap around.
                    const std::size_t at =
                        std::uniform_int_distribution<std::size_t>(0, model.size() - 1)(rng);
                    bucket.RemoveBySwap(at);
                    model[at] = model.back();
                    model.pop_back();
                }
            }
            ASSERT_EQ(std::vector<SElement*>(bucket.begin(), bucket.end()), model);
            ASSERT_EQ(bucket.size(), model.size());
            for (std::size_t i = 0; i < model.size(); ++i)
            {
                ASSERT_EQ(bucket[i], model[i]) << i;
                ASSERT_EQ(bucket.GetRect(i), model[i]->rect) << i;
            }
            // Places past the end are never taken for the latitudes of a query.
            const geo::detail::SRectBlock::SLatitudes everything(-geo::Lat90, geo::Lat90);
            for (auto chunk = bucket.First(); chunk.Start() < model.size(); chunk = chunk.Next())
                for (std::size_t b = 0; chunk.Start() + 8 * b < chunk.End(); ++b)
                {
                    // Each block covers eight places. With 9 elements the first block has 8 in use
                    // and the mask 255, the second has 1 and the mask 1; a block wholly past the
                    // end has 0 and the mask 0.
                    const std::size_t first = chunk.Start() + 8 * b;
                    const std::size_t used =
                        first < model.size() ? std::min<std::size_t>(8, model.size() - first) : 0;
                    EXPECT_EQ(chunk.blocks[b].LatitudeMask(everything), (1u << used) - 1)
                        << chunk.k << " " << b;
                    EXPECT_EQ(chunk.blocks[b].AnyLatitude(everything), used != 0) << chunk.k << " " << b;
                }
        }
}

TEST(SpatialIndex, LatitudeMaskKeepsTouchingRanges)
{
    geo::detail::SRectBlock block;
    for (int lane = 0; lane < 8; ++lane)
        block.Clear(lane);
    const std::pair<std::int32_t, std::int32_t> lanes[] = {
        {-5, 5}, {10, 20}, {20, 30}, {-100, -50}, {-geo::Lat90, geo::Lat90}};
    // The pairs are written south first, while Rect takes north first, hence the swapped order.
    for (int lane = 0; lane < 5; ++lane)
        block.Set(lane, Rect(lanes[lane].second, lanes[lane].first, 10, 0));
    struct SCase
    {
        std::int32_t south, north;
        unsigned mask;
    };
    // Bit i of the mask stands for lane i. For 5 to 10, lane 0 touches at 5, lane 1 touches at 10
    // and lane 4 covers everything, which gives 0b10011. Lanes 5 to 7 stay cleared and add no bit.
    const SCase cases[] = {
        {5, 10, 0b10011},
        {21, 25, 0b10100},
        {-50, -50, 0b11000},
        {31, 40, 0b10000},
        {-geo::Lat90, -101, 0b10000},
        {-6, -6, 0b10000},
        {20, 20, 0b10110},
        {6, 9, 0b10000},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(block.LatitudeMask({c.south, c.north}), c.mask) << c.south << " " << c.north;
    // One lane in use, the last of the second half: the quick test agrees with the mask.
    for (int lane = 0; lane < 8; ++lane)
        block.Clear(lane);
    EXPECT_FALSE(block.AnyLatitude({-geo::Lat90, geo::Lat90}));
    // The lane spans -70 to -60: the queries ending at -71 or starting at -50 miss it, those that
    // touch -60 or -70 count.
    block.Set(7, Rect(-60, -70, 10, 0));
    EXPECT_FALSE(block.AnyLatitude({-50, 20}));
    EXPECT_FALSE(block.AnyLatitude({-80, -71}));
    EXPECT_TRUE(block.AnyLatitude({-60, -60}));
    EXPECT_TRUE(block.AnyLatitude({-75, -70}));
}

TEST(SpatialIndex, ArenaBlocksAreAlignedAndDisjoint)
{
    // Small requests, requests past a slab, and enough in all to reach the huge-page slabs.
    geo::detail::CArena arena;
    std::mt19937 rng(23);
    std::vector<std::pair<unsigned char*, std::size_t>> blocks;
    std::size_t total = 0;
    for (int i = 0; total < (std::size_t{12} << 20); ++i)
    {
        std::size_t bytes = std::uniform_int_distribution<std::size_t>(1, 4000)(rng);
        // Every fiftieth request is large, doubling from 64 KiB at i = 0 to 4 MiB at i = 300 and
        // starting again at i = 350.
        if (i % 50 == 0)
            bytes = std::size_t{1} << (16 + i / 50 % 7); // 64 KiB .. 4 MiB
        auto* p = static_cast<unsigned char*>(arena.Allocate(bytes));
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p) % geo::detail::CArena::Alignment, 0u) << i;
        // Neighbouring blocks get different fill bytes. They are checked only after the last
        // allocation, so that a later block written over an earlier one shows up.
        std::memset(p, i & 0xFF, bytes);
        blocks.emplace_back(p, bytes);
        total += bytes;
    }
    for (std::size_t i = 0; i < blocks.size(); ++i)
    {
        const auto [p, bytes] = blocks[i];
        ASSERT_EQ(std::count(p, p + bytes, static_cast<unsigned char>(i & 0xFF)),
                  static_cast<std::ptrdiff_t>(bytes))
            << i;
    }
}
