#include "vc/EdgeIndex.h"
#include "vc/Polygon.h"
#include "vc/PolygonSplit.h"
#include "vc/SplitTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <optional>
#include <random>
#include <tuple>

namespace
{
using geo::SCylPoint;
using vc::testing::MakePolygon;

constexpr std::int32_t D = 1000000;

// An index as Split builds it: ring edges, and cut points as zero-length entries.
std::unique_ptr<vc::CEdgeIndex> MakeIndex(const vc::CPolygon& polygon)
{
    auto index = std::make_unique<vc::CEdgeIndex>(polygon.GetIndexExtent(), 16);
    for (const auto& ring : polygon.GetRings())
        for (std::int32_t k = ring.first; k < ring.first + ring.count; ++k)
        {
            const std::int32_t prev = k == ring.first ? ring.first + ring.count - 1 : k - 1;
            index->Insert(prev, k, polygon.GetVertices()[static_cast<std::size_t>(prev)].Unwrapped(),
                          polygon.GetVertices()[static_cast<std::size_t>(k)].Unwrapped());
        }
    return index;
}

TEST(VisibleConnections, ConeFollowsTheClockwisePerimeter)
{
    // An L-shaped perimeter, clockwise on the map (north, east, south, east, south, west): vertex 0 is a
    // convex corner, vertex 3 the reflex one. Small triangles provide the probe vertices 6, 9 and 12.
    vc::CPolygon polygon =
        MakePolygon({{{0, 0}, {10 * D, 0}, {10 * D, 5 * D}, {5 * D, 5 * D}, {5 * D, 10 * D}, {0, 10 * D}},
                     {{2 * D, 2 * D}, {2 * D, 2 * D + 10}, {2 * D + 10, 2 * D}},
                     {{8 * D, 8 * D}, {8 * D, 8 * D + 10}, {8 * D + 10, 8 * D}},
                     {{-2 * D, -2 * D}, {-2 * D, -2 * D + 10}, {-2 * D + 10, -2 * D}}});
    ASSERT_GT(polygon.GetRingArea2(0), 0); // clockwise as OrientRings leaves a perimeter
    struct SCase
    {
        int corner, probe;
        bool inside;
    } cases[] = {
        {0, 6, true},                  // inside the polygon by the convex corner
        {0, 12, false},                // outside, behind the corner
        {0, 9, true},                  // within the corner's angle (the angle does not know the notch)
        {3, 6, true},                  // reflex corner: most directions are inside
        {3, 12, true},  {3, 9, false}, // the notch
    };
    for (const SCase& c : cases)
        EXPECT_EQ(polygon.IsInsideCone(polygon.GetPrevInRing(c.corner), c.corner,
                                       polygon.GetNextInRing(c.corner), c.probe),
                  c.inside)
            << c.corner << " " << c.probe;
}

TEST(VisibleConnections, CanConnect)
{
    // A square with a hole and a cut point right between vertex 0 and the hole.
    vc::CPolygon polygon = MakePolygon({{{0, 0}, {10 * D, 0}, {10 * D, 10 * D}, {0, 10 * D}},
                                        {{4 * D, 4 * D}, {4 * D, 6 * D}, {6 * D, 6 * D}, {6 * D, 4 * D}}});
    polygon.OrientRings();
    auto index = MakeIndex(polygon);
    const int hole = polygon.GetRings()[1].first;
    int nearest = hole; // the hole vertex at (4, 4)
    for (int k = hole; k < hole + 4; ++k)
        if (polygon.GetVertices()[static_cast<std::size_t>(k)].Position() == SCylPoint{4 * D, 4 * D})
            nearest = k;
    EXPECT_FALSE(polygon.CanConnect(0, 0, *index));
    EXPECT_FALSE(polygon.CanConnect(0, 1, *index)); // along the ring
    EXPECT_FALSE(polygon.CanConnect(0, 3, *index));
    EXPECT_FALSE(polygon.CanConnect(0, 2, *index)); // the diagonal touches the hole's corners
    EXPECT_TRUE(polygon.CanConnect(0, nearest, *index));
    EXPECT_TRUE(polygon.CanConnect(nearest, 0, *index));
    const int point =
        polygon.AddSinglePoint(vc::RelativePoint({2 * D, 2 * D}, polygon.GetBounds().GetCentre().lon));
    index->Insert(point, point, polygon.GetVertices()[static_cast<std::size_t>(point)].Unwrapped(),
                  polygon.GetVertices()[static_cast<std::size_t>(point)].Unwrapped());
    EXPECT_FALSE(polygon.CanConnect(0, nearest, *index)); // runs exactly through the cut point
    EXPECT_TRUE(polygon.CanConnect(0, point, *index));
}

TEST(VisibleConnections, FindConnectionPrefersAlignedCutPoints)
{
    struct SCase
    {
        SCylPoint diagonal;
        bool alignedWins;
    } cases[] = {
        {{54 * D / 10, 54 * D / 10}, true},  // 32 against a quarter of 100
        {{53 * D / 10, 53 * D / 10}, false}, // 18 against 25
    };
    for (const SCase& c : cases)
    {
        vc::CPolygon polygon = MakePolygon({{{0, 0}, {10 * D, 0}, {10 * D, 10 * D}, {0, 10 * D}}});
        auto index = MakeIndex(polygon);
        const std::int32_t ref = polygon.GetBounds().GetCentre().lon;
        std::vector<std::int32_t> runs(4, -1);
        std::vector<int> points;
        for (const SCylPoint& p : {SCylPoint{5 * D, 5 * D}, SCylPoint{5 * D, 6 * D}, c.diagonal})
        {
            points.push_back(polygon.AddSinglePoint(vc::RelativePoint(p, ref)));
            runs.push_back(static_cast<std::int32_t>(runs.size()));
            const auto at = polygon.GetVertices()[static_cast<std::size_t>(points.back())].Unwrapped();
            index->Insert(points.back(), points.back(), at, at);
        }
        const vc::CPolygon::SCandidate found = polygon.FindConnection(points[0], -1, runs, *index);
        EXPECT_EQ(found.from, points[0]);
        EXPECT_EQ(found.to, c.alignedWins ? points[1] : points[2]);
    }
}

TEST(VisibleConnections, FindConnectionIsTheNearestAllowedTargetAmongManyBehindWalls)
{
    // Hundreds of cut points and short walls (thin holes) just beyond some of them, at random: a
    // search offers many targets at once, and the nearest allowed one often lies in a direction that a
    // wall blocks farther on. Coordinates are random, so no two targets tie. With and without the grid.
    std::mt19937 rng(81);
    for (int trial = 0; trial < 2; ++trial)
    {
        constexpr std::int32_t Side = 4 * D / 10;
        std::vector<std::vector<SCylPoint>> rings{{{0, 0}, {Side, 0}, {Side, Side}, {0, Side}}};
        // Crowded into a small part of the extent, so that the first square about one holds dozens.
        std::uniform_int_distribution<std::int32_t> position(Side / 2 - 6000, Side / 2 + 6000);
        std::vector<SCylPoint> cuts;
        for (int k = 0; k < 300; ++k)
            cuts.push_back({position(rng), position(rng)});
        std::uniform_int_distribution<std::int32_t> reach(300, 1500), across(-1000, 1000);
        for (int k = 0; k < 60; ++k)
        {
            // A wall across the line from a cut point through a point a little beyond it.
            const SCylPoint at = cuts[static_cast<std::size_t>(k)];
            const std::int32_t dLat = across(rng), dLon = across(rng);
            const SCylPoint mid{at.lat + (dLat > 0 ? 1 : -1) * reach(rng),
                                at.lon + (dLon > 0 ? 1 : -1) * reach(rng)};
            rings.push_back({{mid.lat - dLon, mid.lon + dLat}, {mid.lat + dLon, mid.lon - dLat},
                             {mid.lat + dLon + 7, mid.lon - dLat + 3}});
        }
        // Cut points walled in on every side, inside small holes, some two to a hole: the search
        // grows to the whole extent, or stops once nothing farther can be reached.
        for (const SCylPoint& c : {SCylPoint{Side / 4, Side / 4}, SCylPoint{Side / 2 + 9000, Side / 2},
                                   SCylPoint{3 * Side / 4, Side / 3}})
        {
            rings.push_back({{c.lat - 400, c.lon - 400}, {c.lat + 600, c.lon}, {c.lat - 400, c.lon + 400}});
            cuts.push_back(c);
            if (c.lat != Side / 4)
                cuts.push_back({c.lat + 150, c.lon + 30});
        }
        // Cut points that share a latitude or a longitude with another, as those along one grid line
        // do, near and far: they count a quarter of their distance.
        for (int k = 0; k < 40; ++k)
        {
            const SCylPoint at = cuts[static_cast<std::size_t>(k)];
            const std::int32_t step = (k % 4 < 2 ? 3 : -3) * reach(rng) * (k % 8 < 4 ? 1 : 20);
            cuts.push_back(k % 2 == 0 ? SCylPoint{at.lat, at.lon + step} : SCylPoint{at.lat + step, at.lon});
        }
        vc::CPolygon polygon = MakePolygon(rings);
        polygon.OrientRings();
        const std::int32_t ref = polygon.GetBounds().GetCentre().lon;
        auto index = MakeIndex(polygon);
        std::vector<std::int32_t> runs(polygon.GetVertices().size(), -1);
        std::vector<int> points;
        for (const SCylPoint& p : cuts)
        {
            points.push_back(polygon.AddSinglePoint(vc::RelativePoint(p, ref)));
            runs.push_back(static_cast<std::int32_t>(runs.size()));
            const auto at = polygon.GetVertices()[static_cast<std::size_t>(points.back())].Unwrapped();
            index->Insert(points.back(), points.back(), at, at);
        }
        if (trial % 2 == 1)
            index->AddGrid();
        vc::CPolygon::SAlignedPoints aligned;
        polygon.GetAlignedPoints(aligned);
        const auto& vertices = polygon.GetVertices();
        for (const int v : points)
        {
            const SCylPoint pv = vertices[static_cast<std::size_t>(v)].Unwrapped();
            vc::CPolygon::SCandidate expected;
            for (int t = 0; t < static_cast<int>(vertices.size()); ++t)
            {
                if (runs[static_cast<std::size_t>(t)] == runs[static_cast<std::size_t>(v)] ||
                    !polygon.CanConnect(v, t, *index))
                    continue;
                const SCylPoint pt = vertices[static_cast<std::size_t>(t)].Unwrapped();
                double d = std::pow(double(pt.lat) - pv.lat, 2) + std::pow(double(pt.lon) - pv.lon, 2);
                if ((pt.lat == pv.lat || pt.lon == pv.lon) && runs[static_cast<std::size_t>(t)] != -1)
                    d *= 0.25;
                if (d < expected.distance2)
                    expected = {v, t, d};
            }
            // Also with the aligned cut points offered first, which lets the search stop sooner.
            for (const bool withAligned : {false, true})
            {
                const vc::CPolygon::SCandidate found =
                    polygon.FindConnection(v, -1, runs, *index, withAligned ? &aligned : nullptr);
                ASSERT_EQ(found.to, expected.to) << "trial " << trial << ", cut point " << v << ", aligned " << withAligned;
                EXPECT_EQ(found.distance2, expected.distance2);
            }
        }
    }
}

TEST(VisibleConnections, NoPartnerGivesNone)
{
    // A cut point outside the square sees no ring vertex inside its angle, and a bridge from a ring
    // lying outside cannot enter either.
    vc::CPolygon polygon = MakePolygon({{{0, 0}, {10 * D, 0}, {10 * D, 10 * D}, {0, 10 * D}},
                                        {{20 * D, 20 * D}, {20 * D, 21 * D}, {21 * D, 21 * D}}});
    polygon.OrientRings();
    auto index = MakeIndex(polygon);
    const int point =
        polygon.AddSinglePoint(vc::RelativePoint({-5 * D, -5 * D}, polygon.GetBounds().GetCentre().lon));
    std::vector<std::int32_t> runs(polygon.GetVertices().size(), -1);
    runs.back() = 0;
    const vc::CPolygon::SCandidate none = polygon.FindConnection(point, -1, runs, *index);
    EXPECT_EQ(none.from, -1);
    EXPECT_EQ(none.to, -1);
    const std::vector<std::int32_t> labels{0, 1, 2};
    EXPECT_EQ(polygon.FindBridge(1, labels, *index).from, -1);
}

TEST(VisibleConnections, FindBridgeGivesTheFirstAllowedPair)
{
    // Square holes, some on an exact grid so that many pairs lie at equal distances, some moved off
    // it, of two sizes, in a square perimeter. For each hole, and for holes merged under one label,
    // the bridge must be the allowed pair that comes first by (distance, from, to) over all pairs.
    for (unsigned seed : {1u, 2u, 3u, 4u})
    {
        std::mt19937 random(seed);
        std::vector<std::vector<SCylPoint>> rings{{{0, 0}, {40 * D, 0}, {40 * D, 40 * D}, {0, 40 * D}}};
        for (int row = 0; row < 6; ++row)
            for (int col = 0; col < 6; ++col)
            {
                const bool moved = random() % 2 == 0;
                const std::int32_t lat = (row * 6 + 3) * D + (moved ? static_cast<std::int32_t>(random() % D) : 0);
                const std::int32_t lon = (col * 6 + 3) * D + (moved ? static_cast<std::int32_t>(random() % D) : 0);
                const std::int32_t size = random() % 3 == 0 ? 3 * D : D;
                rings.push_back({{lat, lon}, {lat + size, lon}, {lat + size, lon + size}, {lat, lon + size}});
            }
        vc::CPolygon polygon = MakePolygon(rings);
        polygon.OrientRings();
        auto index = MakeIndex(polygon);
        const auto& vertices = polygon.GetVertices();
        std::vector<std::int32_t> labels(polygon.GetRings().size());
        for (std::size_t r = 0; r < labels.size(); ++r)
            labels[r] = static_cast<std::int32_t>(r);
        for (int merged = 0; merged < 2; ++merged)
        {
            if (merged == 1) // a few holes joined into one component, as Split joins them
                for (std::size_t r : {2u, 9u, 20u})
                    labels[r] = 1;
            for (std::int32_t label = 1; label < static_cast<std::int32_t>(labels.size()); ++label)
            {
                if (std::find(labels.begin(), labels.end(), label) == labels.end())
                    continue;
                std::vector<vc::CPolygon::SCandidate> all;
                for (std::size_t s = 0; s < vertices.size(); ++s)
                    for (std::size_t t = 0; t < vertices.size(); ++t)
                        if (labels[static_cast<std::size_t>(vertices[s].ring)] == label &&
                            labels[static_cast<std::size_t>(vertices[t].ring)] != label)
                        {
                            const double dlat = double(vertices[s].unwrappedLat) - vertices[t].unwrappedLat;
                            const double dlon = double(vertices[s].unwrappedLon) - vertices[t].unwrappedLon;
                            all.push_back({static_cast<std::int32_t>(s), static_cast<std::int32_t>(t),
                                           dlat * dlat + dlon * dlon});
                        }
                std::sort(all.begin(), all.end(),
                          [](const auto& a, const auto& b)
                          { return std::tie(a.distance2, a.from, a.to) < std::tie(b.distance2, b.from, b.to); });
                vc::CPolygon::SCandidate expected;
                for (const auto& c : all)
                    if (polygon.CanConnect(c.from, c.to, *index))
                    {
                        expected = c;
                        break;
                    }
                const vc::CPolygon::SCandidate found = polygon.FindBridge(label, labels, *index);
                ASSERT_NE(expected.from, -1);
                EXPECT_EQ(found.from, expected.from) << seed << " " << merged << " " << label;
                EXPECT_EQ(found.to, expected.to) << seed << " " << merged << " " << label;
            }
        }
    }
}

// The bridge that trying every pair of the component with the rest in (distance, from, to) order gives.
vc::CPolygon::SCandidate FirstAllowedPair(const vc::CPolygon& polygon,
                                          const std::vector<std::int32_t>& labels, std::int32_t label,
                                          const vc::CEdgeIndex& index)
{
    const auto& vertices = polygon.GetVertices();
    vc::CPolygon::SCandidate first;
    for (std::size_t s = 0; s < vertices.size(); ++s)
        for (std::size_t t = 0; t < vertices.size(); ++t)
            if (labels[static_cast<std::size_t>(vertices[s].ring)] == label &&
                labels[static_cast<std::size_t>(vertices[t].ring)] != label)
            {
                const vc::CPolygon::SCandidate c{
                    static_cast<std::int32_t>(s), static_cast<std::int32_t>(t),
                    polygon.GetEdgeLength2(static_cast<int>(s), static_cast<int>(t))};
                if (std::tie(c.distance2, c.from, c.to) < std::tie(first.distance2, first.from, first.to) &&
                    polygon.CanConnect(c.from, c.to, index))
                    first = c;
            }
    return first;
}

TEST(VisibleConnections, FindBridgeOutOfATriangleOfCrossings)
{
    // A perimeter of three long edges that cross pairwise round a triangle (corners (0, -4), (0, 4),
    // (6, 0)); every perimeter vertex lies beyond an edge not its own. A hole in it, and cut points:
    // none can be joined, or one pair only, which comes after several refused ones.
    const auto at = [](double lat, double lon) {
        return SCylPoint{static_cast<std::int32_t>(lat * D), static_cast<std::int32_t>(lon * D)};
    };
    const std::vector<SCylPoint> perimeter{at(0, -10), at(0, 10), at(-3, 6), at(9, -2), at(9, 2), at(-3, -6)};
    // Cut points on the left side: refused, since a segment that ends on an edge touches it; nearer
    // than the allowed pair, so that the search has refused several before it.
    const std::vector<SCylPoint> onLeftSide{at(1.5, -3), at(3, -2), at(4.5, -1), at(0.75, -3.5)};
    const auto withLeftSide = [&](const SCylPoint& p)
    {
        std::vector<SCylPoint> points = onLeftSide;
        points.push_back(p);
        return points;
    };
    struct SCase
    {
        const char* name;
        std::vector<SCylPoint> hole;
        std::vector<SCylPoint> points;
        int from, to; // the bridge by the hole's vertex and the point's number; -1 for none
    };
    const std::vector<SCase> cases{
        {"shut in", {at(1, -1), at(3, 0), at(1, 1)}, onLeftSide, -1, -1},
        {"on the base, seen only from a corner", {at(0, -3), at(2, 1), at(2, -1)}, onLeftSide, -1, -1},
        {"inside", {at(1, -1), at(3, 0), at(1, 1)}, withLeftSide(at(5.5, 0)), 1, 4},
        {"along the base from a hole touching it",
         {at(0, -3), at(2, 1), at(2, -1)},
         withLeftSide(at(0, 3.5)),
         0,
         4},
        {"at a corner", {at(1, -1), at(3, 0), at(1, 1)}, {at(0, 4), at(6, 0)}, -1, -1},
    };
    for (const SCase& c : cases)
    {
        vc::CPolygon polygon = MakePolygon({perimeter, c.hole});
        polygon.OrientRings();
        auto index = MakeIndex(polygon);
        const std::int32_t firstPoint = static_cast<std::int32_t>(polygon.GetVertices().size());
        for (const SCylPoint& p : c.points)
        {
            const int v = polygon.AddSinglePoint(p);
            index->Insert(v, v, p, p);
        }
        std::vector<std::int32_t> labels(polygon.GetRings().size());
        for (std::size_t r = 0; r < labels.size(); ++r)
            labels[r] = static_cast<std::int32_t>(r);
        const vc::CPolygon::SCandidate expected = FirstAllowedPair(polygon, labels, 1, *index);
        const vc::CPolygon::SCandidate found = polygon.FindBridge(1, labels, *index);
        EXPECT_EQ(found.from, expected.from) << c.name;
        EXPECT_EQ(found.to, expected.to) << c.name;
        if (c.from == -1)
            EXPECT_EQ(found.from, -1) << c.name;
        else
        {
            ASSERT_NE(found.from, -1) << c.name;
            EXPECT_EQ(found.to, firstPoint + c.to) << c.name;
            const SCylPoint from = polygon.GetVertices()[static_cast<std::size_t>(found.from)].Unwrapped();
            const SCylPoint want = c.hole[static_cast<std::size_t>(c.from)];
            EXPECT_TRUE(from.lat == want.lat && from.lon == want.lon) << c.name;
        }
    }
}

TEST(VisibleConnections, FindBridgeOnLatticeRingsIsTheFirstAllowedPair)
{
    // Rings through points of a small lattice cross themselves and each other, run along each other and
    // share positions, with cut points among them: components are often shut in by edges, or seen only
    // through a corner. Whether or not some pair is allowed, the bridge must be what trying every pair
    // in (distance, from, to) order gives.
    std::mt19937 random(11);
    const auto lattice = [&]
    {
        return SCylPoint{static_cast<std::int32_t>(random() % 7) * D,
                         static_cast<std::int32_t>(random() % 7) * D};
    };
    int none = 0, some = 0, withRows = 0;
    for (int trial = 0; trial < 500; ++trial)
    {
        std::vector<std::vector<SCylPoint>> rings(1 + random() % 3);
        for (std::size_t r = 0; r < rings.size(); ++r)
            for (std::size_t k = 0, n = r == 0 ? 5 + random() % 6 : 3 + random() % 3; k < n; ++k)
                rings[r].push_back(lattice());
        vc::CPolygon polygon = MakePolygon(rings);
        if (polygon.GetRings().empty())
            continue;
        polygon.OrientRings();
        auto index = MakeIndex(polygon);
        for (int k = 0, n = static_cast<int>(random() % 4); k < n; ++k)
        {
            // Within the index's extent, as it answers only there.
            const geo::SCylRect bounds = polygon.GetIndexExtent();
            const SCylPoint p{
                bounds.south + static_cast<std::int32_t>(random() % (std::uint32_t(bounds.GetHeight()) + 1)),
                bounds.west + static_cast<std::int32_t>(random() % (std::uint32_t(bounds.GetWidth()) + 1))};
            const int v = polygon.AddSinglePoint(p);
            index->Insert(v, v, p, p);
        }
        std::vector<std::int32_t> labels(polygon.GetRings().size());
        for (std::size_t r = 0; r < labels.size(); ++r)
            labels[r] = static_cast<std::int32_t>(r);
        // The same from the polygon's rows of targets, as a split reads them.
        vc::CPolygon::SBridgeTargets rows;
        const bool byRows = polygon.GetBridgeTargets(rows, *index);
        for (std::int32_t label = 1; label < static_cast<std::int32_t>(labels.size()); ++label)
        {
            const vc::CPolygon::SCandidate expected = FirstAllowedPair(polygon, labels, label, *index);
            const vc::CPolygon::SCandidate found = polygon.FindBridge(label, labels, *index);
            ++(expected.from == -1 ? none : some);
            EXPECT_EQ(found.from, expected.from) << trial << " " << label;
            EXPECT_EQ(found.to, expected.to) << trial << " " << label;
            if (!byRows)
                continue;
            const vc::CPolygon::SCandidate fromRows = polygon.FindBridge(label, labels, *index, &rows);
            ++withRows;
            EXPECT_EQ(fromRows.from, expected.from) << trial << " " << label << " by rows";
            EXPECT_EQ(fromRows.to, expected.to) << trial << " " << label << " by rows";
        }
    }
    // Both outcomes must be common for the comparison to mean anything.
    EXPECT_GT(none, 40);
    EXPECT_GT(some, 40);
    EXPECT_GT(withRows, 100);
}

// A square perimeter round 36 islands of 20 vertices, a little out of round, on a jittered 6 by 6 lattice.
std::vector<std::vector<SCylPoint>> IslandLattice(unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<std::vector<SCylPoint>> rings{{{0, 0}, {30 * D, 0}, {30 * D, 30 * D}, {0, 30 * D}}};
    for (int i = 0; i < 36; ++i)
    {
        const SCylPoint c{(i / 6) * 5 * D + 5 * D / 2 + static_cast<std::int32_t>(random() % D) - D / 2,
                          (i % 6) * 5 * D + 5 * D / 2 + static_cast<std::int32_t>(random() % D) - D / 2};
        rings.push_back(vc::testing::WavyIsland(c, D, 20, i));
    }
    return rings;
}

TEST(VisibleConnections, FindBridgeAmongManyTargetsByRowsIsTheFirstAllowedPair)
{
    // Islands of 20 vertices, a little out of round, on a jittered lattice, with a few chains of them
    // under one label: rounds hold far more targets than a source is paired with one by one, so the
    // rows are scanned source by source along longitude, and chains bring sources of several rings.
    vc::CPolygon polygon = MakePolygon(IslandLattice(5));
    polygon.OrientRings();
    auto index = MakeIndex(polygon);
    vc::CPolygon::SBridgeTargets rows;
    ASSERT_TRUE(polygon.GetBridgeTargets(rows, *index));
    std::vector<std::int32_t> labels(polygon.GetRings().size());
    for (std::size_t r = 0; r < labels.size(); ++r)
        labels[r] = static_cast<std::int32_t>(r);
    for (const auto& [from, to] : {std::pair{2, 1}, {3, 1}, {9, 1}, {20, 14}, {21, 14}, {27, 14}})
        labels[static_cast<std::size_t>(from)] = to;
    for (std::int32_t label = 1; label < static_cast<std::int32_t>(labels.size()); ++label)
    {
        if (std::find(labels.begin(), labels.end(), label) == labels.end())
            continue;
        const vc::CPolygon::SCandidate expected = FirstAllowedPair(polygon, labels, label, *index);
        const vc::CPolygon::SCandidate found = polygon.FindBridge(label, labels, *index, &rows);
        ASSERT_NE(expected.from, -1);
        EXPECT_EQ(found.from, expected.from) << label;
        EXPECT_EQ(found.to, expected.to) << label;
    }
}

// Bridges the components in turn as a split does: the first nonzero label is bridged to its first allowed
// pair, the bridge goes into the index and the label becomes that of the ring it reached. Each search
// remembers what earlier ones refused; each must still give what trying every pair gives. Returns the
// bridges made.
int BridgeInTurn(vc::CPolygon& polygon, vc::CEdgeIndex& index, const std::string& what)
{
    std::vector<std::int32_t> labels(polygon.GetRings().size());
    for (std::size_t r = 0; r < labels.size(); ++r)
        labels[r] = static_cast<std::int32_t>(r);
    vc::CPolygon::SBridgeTargets rows;
    const bool byRows = polygon.GetBridgeTargets(rows, index);
    vc::CPolygon::SBridgeMemory memory;
    int bridges = 0;
    for (auto next = labels.begin();;)
    {
        next = std::find_if(next, labels.end(), [](std::int32_t label) { return label != 0; });
        if (next == labels.end())
            return bridges;
        const std::int32_t label = *next;
        const vc::CPolygon::SCandidate expected = FirstAllowedPair(polygon, labels, label, index);
        // The component's rings given, or looked for by the search, in turn.
        memory.rings.clear();
        for (std::size_t r = 0; r < labels.size() && bridges % 2 == 0; ++r)
            if (labels[r] == label)
                memory.rings.push_back(static_cast<std::int32_t>(r));
        const vc::CPolygon::SCandidate found =
            polygon.FindBridge(label, labels, index, byRows ? &rows : nullptr, &memory);
        EXPECT_EQ(found.from, expected.from) << what << " label " << label;
        EXPECT_EQ(found.to, expected.to) << what << " label " << label;
        if (found.from == -1 || found.from != expected.from || found.to != expected.to)
            return bridges;
        const auto& vertices = polygon.GetVertices();
        index.Insert(found.from, found.to, vertices[static_cast<std::size_t>(found.from)].Unwrapped(),
                     vertices[static_cast<std::size_t>(found.to)].Unwrapped());
        ++bridges;
        const auto reached = static_cast<std::size_t>(found.to);
        const std::int32_t target = labels[static_cast<std::size_t>(vertices[reached].ring)];
        std::replace(next, labels.end(), label, target);
    }
}

TEST(VisibleConnections, BridgesInTurnRememberingRefusedPairsAreTheFirstAllowed)
{
    // Islands in a lattice, bridged one after another: a hole bridged to a later one is searched again
    // with it, and the bridges made meanwhile refuse more pairs. Then lattice rings, shut in by edges.
    {
        vc::CPolygon polygon = MakePolygon(IslandLattice(9));
        polygon.OrientRings();
        auto index = MakeIndex(polygon);
        EXPECT_EQ(BridgeInTurn(polygon, *index, "islands"), 36);
    }
    std::mt19937 random(13);
    int bridges = 0;
    for (int trial = 0; trial < 300; ++trial)
    {
        std::vector<std::vector<SCylPoint>> rings(2 + random() % 3);
        for (std::size_t r = 0; r < rings.size(); ++r)
            for (std::size_t k = 0, n = r == 0 ? 5 + random() % 6 : 3 + random() % 3; k < n; ++k)
                rings[r].push_back({static_cast<std::int32_t>(random() % 7) * D,
                                    static_cast<std::int32_t>(random() % 7) * D});
        vc::CPolygon polygon = MakePolygon(rings);
        if (polygon.GetRings().size() < 2)
            continue;
        polygon.OrientRings();
        auto index = MakeIndex(polygon);
        bridges += BridgeInTurn(polygon, *index, "trial " + std::to_string(trial));
    }
    EXPECT_GT(bridges, 200);
}

TEST(VisibleConnections, SelectVisibleIgnoresTheCandidateOrder)
{
    // Four hole corners at one distance from the perimeter's corners: every order of the same
    // candidates picks the same pair.
    vc::CPolygon polygon = MakePolygon({{{0, 0}, {10 * D, 0}, {10 * D, 10 * D}, {0, 10 * D}},
                                        {{4 * D, 4 * D}, {4 * D, 6 * D}, {6 * D, 6 * D}, {6 * D, 4 * D}}});
    polygon.OrientRings();
    auto index = MakeIndex(polygon);
    std::vector<vc::CPolygon::SCandidate> candidates;
    for (std::int32_t from = 4; from < 8; ++from)
        for (std::int32_t to = 0; to < 4; ++to)
            candidates.push_back({from, to, polygon.GetEdgeLength2(from, to)});
    std::mt19937 random(7);
    std::optional<std::pair<std::int32_t, std::int32_t>> first;
    for (int trial = 0; trial < 50; ++trial)
    {
        std::shuffle(candidates.begin(), candidates.end(), random);
        std::vector<vc::CPolygon::SCandidate> pending = candidates;
        const vc::CPolygon::SCandidate c = polygon.SelectVisible(pending, {}, *index);
        ASSERT_NE(c.from, -1);
        if (!first)
            first = {c.from, c.to};
        EXPECT_EQ(std::make_pair(c.from, c.to), *first) << trial;
    }
}

TEST(SplitSpacing, HandValues)
{
    struct SCase
    {
        unsigned scale;
        double n, s, e, w;
        int lon, lat;
        bool raised;
    } cases[] = {
        {50000, 0.05, -0.05, 0.05, -0.05, 179985, 179985, false},  // 2 km at the equator
        {50000, 60.05, 59.95, 0.05, -0.05, 359971, 179985, false}, // the same at 60 degrees north
        {50000, 5, -5, 5, -5, 10000000, 10000000, true},           // a tenth of a 600-mile cell: 1 degree
        {1000000, 45.5, 44.5, 1, -1, 5090761, 3599712, false},
    };
    for (const SCase& c : cases)
    {
        geo::SCylRect extent;
        extent.SetFromDegrees(c.n, c.s, c.e, c.w, 0);
        int lon = 0, lat = 0;
        EXPECT_EQ(vc::GetSplitSpacing(lon, lat, c.scale, extent), c.raised);
        EXPECT_NEAR(lon, c.lon, 1);
        EXPECT_NEAR(lat, c.lat, 1);
    }
}
} // namespace
