#include "vc/EdgeIndex.h"
#include "vc/Predicates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace
{
using geo::SCylPoint;
using geo::SCylRect;

SCylRect Rect(std::int32_t n, std::int32_t s, std::int32_t e, std::int32_t w)
{
    SCylRect r;
    r.Set(n, s, e, w, 10000000);
    return r;
}

std::int32_t WrapLon(std::int64_t lon)
{
    if (lon > geo::Lon180)
        lon -= geo::FullTurn;
    else if (lon < -geo::Lon180)
        lon += geo::FullTurn;
    return static_cast<std::int32_t>(lon);
}

struct SCase
{
    const char* name;
    SCylRect extent;
};

// Random points inside the extent (longitudes wrapped when it crosses 180 degrees).
SCylPoint RandomPoint(std::mt19937& rng, const SCylRect& extent)
{
    std::int64_t width = std::int64_t{extent.east} - extent.west;
    if (width < 0)
        width += geo::FullTurn;
    std::uniform_int_distribution<std::int64_t> lon(0, width);
    std::uniform_int_distribution<std::int32_t> lat(extent.south, extent.north);
    return {lat(rng), WrapLon(extent.west + lon(rng))};
}

TEST(EdgeIndex, QueriesMatchABruteForceScan)
{
    const SCase cases[] = {
        {"ordinary", Rect(500000000, 400000000, 50000000, -30000000)},
        {"across 180", Rect(100000000, -100000000, -1700000000, 1700000000)},
        {"tiny", Rect(100, 0, 3000, 2000)},
        {"southern tiny", Rect(-200, -300, -2000, -2100)},
        {"whole world", Rect(900000000, -900000000, 1800000000, -1800000000)},
    };
    std::mt19937 rng(12345);
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const SCylRect extent = vc::CEdgeIndex::StretchedExtent(c.extent);
        vc::CEdgeIndex index(c.extent, 300);
        // The same entries with a grid added half way, so that it takes entries both ways (and the
        // tree catches up only when asked), and with a grid from the start, which the tree never sees.
        vc::CEdgeIndex gridded(c.extent, 300);
        vc::CEdgeIndex early(c.extent, 300);
        early.AddGrid();
        std::vector<std::pair<int, SCylRect>> all;
        std::uniform_int_distribution<int> kind(0, 9);
        for (int i = 0; i < 2000; ++i)
        {
            const SCylPoint p1 = RandomPoint(rng, extent);
            // Mostly short edges, some zero-length, some long.
            SCylPoint p2 = p1;
            const int k = kind(rng);
            if (k >= 2 && k < 8)
            {
                std::uniform_int_distribution<int> step(-2000000, 2000000);
                p2.lat = std::clamp(p1.lat + step(rng) / (c.extent.GetHeight() < 10000 ? 1000 : 1), extent.south,
                                    extent.north);
                p2.lon = WrapLon(std::int64_t{p1.lon} + step(rng) / (c.extent.GetWidth() < 10000 ? 1000 : 1));
                if (!extent.Contains(p2))
                    p2 = p1;
            }
            else if (k >= 8)
            {
                p2 = RandomPoint(rng, extent);
            }
            index.Insert(i, i + 1, p1, p2);
            if (i == 1000)
                gridded.AddGrid();
            gridded.Insert(i, i + 1, p1, p2);
            early.Insert(i, i + 1, p1, p2);
            all.emplace_back(i, SCylRect(p1, p2));
        }
        EXPECT_EQ(index.GetEntryCount(), 2000);
        EXPECT_EQ(gridded.HasGrid(), !extent.Crosses());
        // Random small and large queries, then the whole extent (read in a row by a grid) and one
        // across 180 degrees (which the tree answers).
        for (int q = 0; q < 402; ++q)
        {
            const SCylPoint a = RandomPoint(rng, extent);
            SCylPoint b = q % 4 == 0 ? RandomPoint(rng, extent) : a;
            if (q % 4 != 0)
            {
                b.lat = std::min<std::int64_t>(extent.north, std::int64_t{a.lat} + (q % 7) * 50);
                b.lon = WrapLon(std::int64_t{a.lon} + (q % 5) * 70);
            }
            const SCylRect query = q == 400   ? extent
                                   : q == 401 ? Rect(extent.north, extent.south, -1700000000, 1700000000)
                                              : SCylRect(a, b);
            std::multiset<int> expected;
            for (const auto& [id, rect] : all)
                if (rect.Intersects(query))
                    expected.insert(id);
            for (const vc::CEdgeIndex* queried : {&index, &gridded, &early})
            {
                std::multiset<int> found;
                for (vc::CEdgeIndex::CQuery it(*queried, query); it.Next();)
                {
                    EXPECT_EQ(it->second, it->first + 1);
                    found.insert(it->first);
                }
                ASSERT_EQ(found, expected) << "query " << q;
                std::multiset<int> visited;
                EXPECT_FALSE(queried->Visit(query,
                                            [&](const vc::CEdgeIndex::SEntry& e)
                                            {
                                                visited.insert(e.first);
                                                return false;
                                            }));
                ASSERT_EQ(visited, expected) << "query " << q;
            }
            // A visit ends when asked to, and says so.
            int calls = 0;
            EXPECT_EQ(gridded.Visit(query, [&](const vc::CEdgeIndex::SEntry&) { return ++calls == 2; }),
                      expected.size() >= 2);
            EXPECT_EQ(calls, std::min<int>(2, static_cast<int>(expected.size())));
        }
    }
}

// A walk along a segment yields every entry whose segment meets it, among entries over one cell or many,
// points, entries on the segment's own line and ends it touches, each once, and nothing whose rectangle
// misses the segment's.
TEST(EdgeIndex, VisitAlongYieldsEveryEntryItsSegmentMeetsOnce)
{
    const SCylRect extent = Rect(40000000, 0, 60000000, 0);
    std::mt19937 rng(777);
    std::uniform_int_distribution<std::int32_t> lat(0, 40000000), lon(0, 60000000), step(-400000, 400000);
    std::vector<std::pair<SCylPoint, SCylPoint>> edges;
    const auto clampInside = [](SCylPoint p)
    { return SCylPoint{std::clamp(p.lat, 0, 40000000), std::clamp(p.lon, 0, 60000000)}; };
    for (int i = 0; i < 3000; ++i)
    {
        const SCylPoint a{lat(rng), lon(rng)};
        const int kind = i % 10;
        const SCylPoint b = kind == 0   ? a
                            : kind == 1 ? SCylPoint{lat(rng), lon(rng)}
                                        : clampInside({a.lat + step(rng), a.lon + step(rng)});
        edges.emplace_back(a, b);
    }
    // Along the diagonal from corner to corner: pieces of it, and points on it.
    for (int i = 0; i < 40; ++i)
    {
        const SCylPoint a{i * 1000000, i * 1500000};
        edges.emplace_back(a, i % 2 == 0 ? SCylPoint{a.lat + 500000, a.lon + 750000} : a);
    }
    vc::CEdgeIndex index(extent, static_cast<int>(edges.size()));
    index.AddGrid();
    for (std::size_t k = 0; k < edges.size(); ++k)
        index.Insert(static_cast<int>(k), static_cast<int>(k), edges[k].first, edges[k].second);
    std::vector<std::pair<SCylPoint, SCylPoint>> queries = {{{0, 0}, {40000000, 60000000}},
                                                            {{40000000, 0}, {0, 60000000}},
                                                            {{-2000000, 3000000}, {41000000, 59000000}},
                                                            {{10000000, 0}, {10000000, 60000000}},
                                                            {{0, 25000000}, {40000000, 25000000}}};
    for (int q = 0; q < 300; ++q)
    {
        const SCylPoint a{lat(rng), lon(rng)};
        queries.emplace_back(a, q % 3 == 0 ? clampInside({a.lat + step(rng), a.lon + step(rng)})
                                           : SCylPoint{lat(rng), lon(rng)});
    }
    for (const auto& [p, r] : queries)
    {
        const SCylRect rect(p, r);
        std::multiset<int> visited;
        EXPECT_FALSE(index.VisitAlong(p, r,
                                      [&](const vc::CEdgeIndex::SEntry& e)
                                      {
                                          visited.insert(e.first);
                                          return false;
                                      }));
        for (std::size_t k = 0; k < edges.size(); ++k)
        {
            const auto id = static_cast<int>(k);
            const auto [c, d] = edges[k];
            if (vc::SegmentsIntersect(p, r, c, d, false))
                ASSERT_EQ(visited.count(id), 1u) << "edge " << k;
            else
                ASSERT_LE(visited.count(id), SCylRect(c, d).Intersects(rect) ? 1u : 0u) << "edge " << k;
        }
    }
}

TEST(EdgeIndex, SixteenthEntrySplitsAndTheFinestLevelNeverSplits)
{
    const SCylRect extent = Rect(640000000, 0, 640000000, 0);
    vc::CEdgeIndex index(extent, 4);
    const auto& tree = index.GetIndex();
    // Fifteen points in the south-west corner stay in the root.
    for (int i = 0; i < 15; ++i)
        index.Insert(i, i, {1, 1}, {1, 1});
    ASSERT_NE(tree.GetBucket(1), nullptr);
    EXPECT_FALSE(tree.GetBucket(1)->split);
    EXPECT_EQ(tree.GetBucket(1)->elements.size(), 15u);
    index.Insert(15, 15, {1, 1}, {1, 1});
    EXPECT_TRUE(tree.GetBucket(1)->split);
    EXPECT_TRUE(tree.GetBucket(1)->elements.empty());
    EXPECT_EQ(tree.GetBucket(2)->elements.size(), 16u);
    EXPECT_EQ(tree.GetHighestNode(), 3);
    // Further points at the same place drive the split down to node 2048, which holds them all.
    for (int i = 16; i < 400; ++i)
        index.Insert(i, i, {1, 1}, {1, 1});
    ASSERT_NE(tree.GetBucket(2048), nullptr);
    EXPECT_FALSE(tree.GetBucket(2048)->split);
    EXPECT_EQ(tree.GetBucket(2048)->elements.size(), 400u) << "each split moves everything down";
    int found = 0;
    for (vc::CEdgeIndex::CQuery it(index, Rect(1, 1, 1, 1)); it.Next();)
        ++found;
    EXPECT_EQ(found, 400);
}

TEST(EdgeIndex, StraddlingEntriesStayAndAreFoundFromEitherSide)
{
    const SCylRect extent = Rect(100000000, 0, 100000000, 0);
    vc::CEdgeIndex index(extent, 0);
    // One edge across the meridian that halves the root, then enough points in the west to split it.
    index.Insert(100, 101, {50000000, 40000000}, {50000000, 60000000});
    for (int i = 0; i < 15; ++i)
        index.Insert(i, i, {10000000 + i, 10000000}, {10000000 + i, 10000000});
    const auto& tree = index.GetIndex();
    ASSERT_TRUE(tree.GetBucket(1)->split);
    ASSERT_EQ(tree.GetBucket(1)->elements.size(), 1u);
    EXPECT_EQ(tree.GetBucket(1)->elements[0]->first, 100);
    for (const SCylRect& q : {Rect(50000000, 50000000, 45000000, 45000000), Rect(50000000, 50000000, 55000000, 55000000)})
    {
        vc::CEdgeIndex::CQuery it(index, q);
        ASSERT_TRUE(it.Next());
        EXPECT_EQ(it->first, 100);
        EXPECT_FALSE(it.Next());
    }
}

TEST(EdgeIndex, AnEntryOutsideTheExtentIsKeptWhenItsNodeSplits)
{
    vc::CEdgeIndex index(Rect(100000000, 0, 100000000, 0), 0);
    index.Insert(99, 99, {-300000000, -300000000}, {-300000000, -300000000});
    for (int i = 0; i < 15; ++i)
        index.Insert(i, i, {10000000, 10000000 + i}, {10000000, 10000000 + i});
    ASSERT_TRUE(index.GetIndex().GetBucket(1)->split);
    std::vector<int> numbers;
    for (const auto* bucket = index.GetIndex().GetBucket(1); const auto* e : bucket->elements)
        numbers.push_back(e->first);
    EXPECT_EQ(numbers, std::vector<int>{99});
}

TEST(EdgeIndex, GridFindsWhatTheTreeFindsAtTheExtentsBorders)
{
    const SCylRect extent = Rect(100000000, 0, 100000000, 0);
    vc::CEdgeIndex tree(extent, 0);
    vc::CEdgeIndex gridded(extent, 0);
    gridded.AddGrid();
    ASSERT_TRUE(gridded.HasGrid());
    const std::pair<SCylPoint, SCylPoint> edges[] = {
        {{10000000, 10000000}, {10000100, 10000200}},   // short, inside
        {{50000000, 50000000}, {50000000, 50000000}},   // a point
        {{-300000000, -300000000}, {-300000000, -300000000}}, // outside, south-west
        {{50000000, -20000000}, {50000000, 20000000}},  // across the west border
        {{0, 0}, {100000000, 100000000}},               // the diagonal: over too many cells
        {{99999999, 99999999}, {100000000, 100000000}}, // the north-east corner
        {{20000000, 1700000000}, {20000000, -1700000000}}, // across 180 degrees
    };
    for (int i = 0; i < static_cast<int>(std::size(edges)); ++i)
    {
        tree.Insert(i, i, edges[i].first, edges[i].second);
        gridded.Insert(i, i, edges[i].first, edges[i].second);
    }
    const SCylRect queries[] = {
        extent,
        Rect(10000050, 10000050, 10000100, 10000100),
        Rect(-200000000, -400000000, -200000000, -400000000), // outside: nothing, as the tree
        Rect(60000000, -400000000, 5000000, -400000000),      // from outside in
        Rect(50000000, 50000000, -10000000, -10000000),       // west of the extent, on the border edge
        Rect(200000000, 100000000, 200000000, 100000000),     // the north-east corner and beyond
        Rect(30000000, 10000000, -1750000000, 1750000000),    // across 180 degrees
        Rect(900000000, -900000000, 1800000000, -1800000000),
    };
    for (const SCylRect& q : queries)
    {
        std::multiset<int> expected, found;
        for (vc::CEdgeIndex::CQuery it(tree, q); it.Next();)
            expected.insert(it->first);
        gridded.Visit(q,
                      [&](const vc::CEdgeIndex::SEntry& e)
                      {
                          found.insert(e.first);
                          return false;
                      });
        EXPECT_EQ(found, expected) << q.north << " " << q.south << " " << q.east << " " << q.west;
    }
}

TEST(EdgeIndex, AllInsideHoldsUntilAnEntryLeavesTheExtent)
{
    struct SCase
    {
        const char* name;
        SCylPoint p1, p2;
        bool inside;
    } cases[] = {
        {"inside", {10, 10}, {50000000, 90000000}, true},
        {"on the border", {0, 0}, {100000000, 100000000}, true},
        {"north of it", {10, 10}, {100000001, 10}, false},
        {"west of it", {10, -1}, {10, 10}, false},
        {"across 180 degrees", {10, 1700000000}, {10, -1700000000}, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        vc::CEdgeIndex index(Rect(100000000, 0, 100000000, 0), 0);
        index.Insert(0, 1, {5, 5}, {6, 6});
        EXPECT_TRUE(index.AreAllInside());
        index.Insert(1, 2, c.p1, c.p2);
        EXPECT_EQ(index.AreAllInside(), c.inside);
        index.Insert(2, 3, {7, 7}, {8, 8});
        EXPECT_EQ(index.AreAllInside(), c.inside) << "an entry inside does not undo it";
    }
}

// A ring put in at once leaves the index as its edges put in one by one would: the same entries, met by
// every query in the same order, and the same answer to AreAllInside, whether that was asked before the
// ring or not; also in an index whose block or grid has no room for the ring, and with edges after it;
// also with each ring's bounds given, which lets a ring inside the extent in by its plain spans.
TEST(EdgeIndex, InsertRingIsItsEdgesInsertedInTurn)
{
    const SCylRect plain = Rect(50000000, 0, 60000000, 0);
    const SCylRect world = Rect(900000000, -900000000, 1800000000, -1800000000);
    struct SCase
    {
        const char* name;
        SCylRect extent;
        int expected; // entries the index is made for
        bool askInsideFirst;
        bool gridFirst;
        bool beyond; // some points beyond the extent
    } cases[] = {
        {"plain", plain, 1000, true, true, true},
        {"plain, not asked before", plain, 1000, false, true, true},
        {"plain, every point inside", plain, 1000, true, true, false},
        {"plain, every point inside, not asked before", plain, 1000, false, true, false},
        {"no room in the block", plain, 20, true, true, true},
        {"no grid yet", plain, 1000, true, false, true},
        {"whole world", world, 1000, true, true, true},
        {"whole world, every point inside", world, 1000, true, true, false},
    };
    std::mt19937 rng(4242);
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const SCylRect extent = vc::CEdgeIndex::StretchedExtent(c.extent);
        // In the whole world a ring across 180 degrees, then rings of short steps, long jumps, repeated
        // points and a few points beyond the extent, and a lone point.
        std::vector<std::vector<SCylPoint>> rings;
        if (c.extent.GetWidth() > geo::Lon180)
            rings.push_back({{10, 1790000000}, {20, -1790000000}, {-30, -1795000000}});
        for (int r = 0; r < 3; ++r)
        {
            std::vector<SCylPoint>& ring = rings.emplace_back();
            SCylPoint p = RandomPoint(rng, extent);
            std::uniform_int_distribution<int> kind(0, 19), step(-3000000, 3000000);
            for (int k = 0; k < 150; ++k)
            {
                const int how = kind(rng);
                if (how == 0)
                    p = RandomPoint(rng, extent);
                else if (how == 1 && c.beyond)
                    p = {extent.north + 1000, p.lon};
                else if (how > 2)
                {
                    const std::int32_t lat = std::clamp(p.lat + step(rng), extent.south, extent.north);
                    const std::int32_t lon = WrapLon(std::int64_t{p.lon} + step(rng));
                    p = {lat, c.beyond ? lon : std::clamp(lon, extent.west, extent.east)};
                }
                ring.push_back(p);
            }
        }
        rings.push_back({RandomPoint(rng, extent)});
        vc::CEdgeIndex byEdge(c.extent, c.expected), byRing(c.extent, c.expected),
            byBounds(c.extent, c.expected);
        std::vector<SCylPoint> points;
        int first = 0;
        for (std::size_t r = 0; r < rings.size(); ++r)
        {
            const std::vector<SCylPoint>& ring = rings[r];
            const int count = static_cast<int>(ring.size());
            if (c.gridFirst == (r == 0))
            {
                byEdge.AddGrid();
                byRing.AddGrid();
                byBounds.AddGrid();
            }
            if (c.askInsideFirst)
            {
                EXPECT_EQ(byRing.AreAllInside(), byEdge.AreAllInside());
                EXPECT_EQ(byBounds.AreAllInside(), byEdge.AreAllInside());
            }
            points.insert(points.end(), ring.begin(), ring.end());
            for (int k = first; k < first + count; ++k)
            {
                const int prev = k == first ? first + count - 1 : k - 1;
                byEdge.Insert(prev, k, points[static_cast<std::size_t>(prev)],
                              points[static_cast<std::size_t>(k)]);
            }
            byRing.InsertRing(first, count, [&](int v) { return points[static_cast<std::size_t>(v)]; });
            // The plain span of the ring's points, as a polygon keeps for a ring that does not cross 180
            // degrees.
            SCylRect bounds = Rect(ring[0].lat, ring[0].lat, ring[0].lon, ring[0].lon);
            for (const SCylPoint& p : ring)
                bounds = Rect(std::max(bounds.north, p.lat), std::min(bounds.south, p.lat),
                              std::max(bounds.east, p.lon), std::min(bounds.west, p.lon));
            byBounds.InsertRing(
                first, count, [&](int v) { return points[static_cast<std::size_t>(v)]; }, &bounds);
            EXPECT_EQ(byRing.AreAllInside(), byEdge.AreAllInside()) << "ring " << r;
            EXPECT_EQ(byBounds.AreAllInside(), byEdge.AreAllInside()) << "ring " << r;
            first += count;
        }
        // Later edges go in alike.
        for (int k = 0; k + 1 < first; k += 7)
        {
            byEdge.Insert(k, k + 1, points[static_cast<std::size_t>(k)],
                          points[static_cast<std::size_t>(k + 1)]);
            byRing.Insert(k, k + 1, points[static_cast<std::size_t>(k)],
                          points[static_cast<std::size_t>(k + 1)]);
            byBounds.Insert(k, k + 1, points[static_cast<std::size_t>(k)],
                            points[static_cast<std::size_t>(k + 1)]);
        }
        ASSERT_EQ(byRing.GetEntryCount(), byEdge.GetEntryCount());
        ASSERT_EQ(byBounds.GetEntryCount(), byEdge.GetEntryCount());
        EXPECT_EQ(byRing.AreAllInside(), byEdge.AreAllInside());
        EXPECT_EQ(byBounds.AreAllInside(), byEdge.AreAllInside());
        const auto visited = [](const vc::CEdgeIndex& index, const SCylRect& query)
        {
            std::vector<std::pair<int, int>> seen;
            index.Visit(query,
                        [&](const vc::CEdgeIndex::SEntry& e)
                        {
                            seen.emplace_back(e.first, e.second);
                            return false;
                        });
            return seen;
        };
        for (int q = 0; q < 300; ++q)
        {
            const SCylPoint a = RandomPoint(rng, extent);
            const SCylPoint b = q % 3 == 0 ? RandomPoint(rng, extent)
                                           : SCylPoint{std::min(extent.north, a.lat + 400000),
                                                       WrapLon(std::int64_t{a.lon} + 500000)};
            const SCylRect query = q == 0 ? extent : SCylRect(a, b);
            const std::vector<std::pair<int, int>> expected = visited(byEdge, query);
            ASSERT_EQ(visited(byRing, query), expected) << "query " << q;
            ASSERT_EQ(visited(byBounds, query), expected) << "query " << q;
        }
    }
}

TEST(EdgeIndex, ExtentsAndNodeRectangles)
{
    // A few metres become 4098 units each way, upwards in the south and downwards in the north.
    EXPECT_EQ(vc::CEdgeIndex::StretchedExtent(Rect(-10, -20, -30, -40)), Rect(4077, -20, 4057, -40));
    EXPECT_EQ(vc::CEdgeIndex::StretchedExtent(Rect(20, 10, 40, 30)), Rect(20, -4077, 40, -4057));
    vc::CEdgeIndex index(Rect(900000000, -900000000, 1800000000, -1800000000), 1);
    EXPECT_EQ(index.GetNodeRect(1), Rect(900000000, -900000000, 1800000000, -1800000000));
    EXPECT_EQ(index.GetNodeRect(2), Rect(900000000, -900000000, -1, -1800000000));
    EXPECT_EQ(index.GetNodeRect(3), Rect(900000000, -900000000, 1800000000, 0));
    EXPECT_EQ(index.GetNodeRect(4), Rect(-1, -900000000, -1, -1800000000));
    EXPECT_EQ(index.GetNodeRect(7), Rect(900000000, 0, 1800000000, 0));
    // Node 2048 + 1 is column 1, row 0; + 2 is column 0, row 1.
    EXPECT_EQ(index.GetNodeRect(2049), Rect(-843750001, -900000000, -1687500001, -1743750000));
    EXPECT_EQ(index.GetNodeRect(2050), Rect(-787500001, -843750000, -1743750001, -1800000000));
    EXPECT_EQ(index.GetNodeRect(4095), Rect(900000000, 843750000, 1800000000, 1743750000));
    // The query of the whole range starts at the root; one of an empty rectangle yields nothing.
    EXPECT_EQ(index.GetIndex().GetNodeOfRect(Rect(10, 0, 1800000000, -1800000000)), 1);
    EXPECT_EQ(index.GetIndex().GetNodeOfRect(Rect(-850000000, -850000000, -1700000000, -1700000000)), 2049);
    index.Insert(1, 2, {0, 0}, {0, 0});
    EXPECT_FALSE(vc::CEdgeIndex::CQuery(index, SCylRect()).Next());
}

TEST(EdgeIndex, EmptyIndexYieldsNothingThenItsFirstEntry)
{
    // The tree of an index is made on first need; an empty one must still answer every query, in the
    // plain extent and across 180 degrees (which a grid leaves to the tree).
    const SCylRect queries[] = {Rect(100, -100, 100, -100), Rect(100, -100, -1790000000, 1790000000)};
    for (const bool grid : {false, true})
    {
        SCOPED_TRACE(grid ? "grid" : "tree");
        vc::CEdgeIndex index(Rect(900000000, -900000000, 1800000000, -1800000000), 4);
        if (grid)
            index.AddGrid();
        const auto found = [&](const SCylRect& query)
        {
            int visited = 0, queried = 0;
            index.Visit(query, [&](const vc::CEdgeIndex::SEntry&) { return ++visited, false; });
            for (vc::CEdgeIndex::CQuery q(index, query); q.Next();)
                ++queried;
            EXPECT_EQ(visited, queried);
            return visited;
        };
        for (const SCylRect& query : queries)
            EXPECT_EQ(found(query), 0);
        index.Insert(1, 2, {0, 1795000000}, {10, -1795000000});
        index.Insert(2, 3, {0, 0}, {10, 10});
        EXPECT_EQ(found(queries[0]), 1);
        EXPECT_EQ(found(queries[1]), 1);
    }
}
} // namespace
