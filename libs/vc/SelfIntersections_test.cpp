#include "vc/Polygon.h"
#include "vc/PolygonSplit.h"
#include "vc/SplitTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace
{
using geo::SCylPoint;
using vc::testing::CRecordingLogger;
using vc::testing::MakePolygon;

// The part's vertices rotated to start at its lowest number, so that comparisons ignore the start.
std::vector<std::int32_t> Canonical(std::vector<std::int32_t> v)
{
    std::rotate(v.begin(), std::min_element(v.begin(), v.end()), v.end());
    return v;
}

TEST(IntersectionPoint, Cases)
{
    struct SCase
    {
        SCylPoint a, b, c, d;
        bool expected;
        SCylPoint x;
    } cases[] = {
        {{0, 0}, {10, 10}, {0, 10}, {10, 0}, true, {5, 5}}, // crossing
        {{0, 0}, {10, 10}, {0, 10}, {3, 7}, false, {}},     // would meet beyond CD
        {{0, 0}, {10, 0}, {5, 0}, {5, 10}, true, {5, 0}},   // end touching
        {{0, 0}, {10, 0}, {5, 0}, {20, 0}, true, {5, 0}},   // overlapping: C
        {{0, 0}, {10, 0}, {-5, 0}, {20, 0}, true, {-5, 0}}, // AB inside CD: still C
        {{0, 0}, {10, 0}, {11, 0}, {20, 0}, false, {}},     // collinear apart
        {{0, 0}, {10, 0}, {0, 1}, {10, 1}, false, {}},      // parallel apart
        {{0, 0}, {0, 3}, {1, 0}, {-1, 3}, true, {0, 1}},    // truncated toward zero: 1.5 -> 1
    };
    for (const SCase& c : cases)
    {
        SCylPoint x{99, 99};
        EXPECT_EQ(vc::IntersectionPoint(x, c.a, c.b, c.c, c.d), c.expected)
            << c.a.lat << "," << c.a.lon << " " << c.c.lat << "," << c.c.lon;
        if (c.expected)
        {
            EXPECT_EQ(x, c.x);
        }
    }
}

TEST(SplitAtSelfIntersections, SquareIsKept)
{
    vc::CPolygon polygon = MakePolygon({{{0, 0}, {0, 100}, {100, 100}, {100, 0}}});
    std::vector<vc::CPolygon::SPart> parts;
    CRecordingLogger log;
    EXPECT_FALSE(polygon.SplitAtSelfIntersections(parts, &log, nullptr));
    EXPECT_TRUE(parts.empty());
    EXPECT_EQ(polygon.GetVertices().size(), 4u);
    EXPECT_TRUE(log.texts.isEmpty());
}

TEST(SplitAtSelfIntersections, FigureOfEight)
{
    // A, B, C, D with AB crossing CD at X = vertex 4.
    vc::CPolygon polygon = MakePolygon({{{0, 0}, {1000, 1000}, {0, 1000}, {1000, 0}}});
    std::vector<vc::CPolygon::SPart> parts;
    ASSERT_TRUE(polygon.SplitAtSelfIntersections(parts, nullptr, nullptr));
    ASSERT_EQ(polygon.GetVertices().size(), 5u);
    EXPECT_EQ(polygon.GetVertices()[4].Position(), (SCylPoint{500, 500}));
    EXPECT_EQ(polygon.GetRings().size(), 2u);
    EXPECT_EQ(polygon.GetRings()[1].count, 1);
    ASSERT_EQ(parts.size(), 2u);
    std::vector<std::vector<std::int32_t>> got{Canonical(parts[0].vertices), Canonical(parts[1].vertices)};
    std::sort(got.begin(), got.end());
    // (X, D, A) and (X, B, C)
    EXPECT_EQ(got[0], (std::vector<std::int32_t>{0, 4, 3}));
    EXPECT_EQ(got[1], (std::vector<std::int32_t>{1, 2, 4}));
}

TEST(SplitAtSelfIntersections, EachRingIsJudgedOnItsOwnPositions)
{
    // The quick crossing check reads positions gathered for each ring into space kept between rings: a
    // small ring crossing itself only at its closing edge, after a large simple one round it, is still
    // cut. (The small ring's first positions followed by the rest of the large one make a simple ring.)
    std::vector<SCylPoint> circle;
    for (int k = 0; k < 300; ++k)
    {
        const double a = 2 * std::numbers::pi * k / 300;
        circle.push_back({500 + static_cast<std::int32_t>(100000 * std::cos(a)),
                          500 - static_cast<std::int32_t>(100000 * std::sin(a))});
    }
    std::vector<vc::CPolygon::SPart> parts;
    vc::CPolygon large = MakePolygon({circle});
    EXPECT_FALSE(large.SplitAtSelfIntersections(parts, nullptr, nullptr));
    // B-C crosses the closing edge D-A.
    vc::CPolygon bowTie = MakePolygon({{{0, 1000}, {0, 0}, {1000, 1000}, {1000, 0}}});
    ASSERT_TRUE(bowTie.SplitAtSelfIntersections(parts, nullptr, nullptr));
    EXPECT_EQ(parts.size(), 2u);
    EXPECT_EQ(bowTie.GetVertices().back().Position(), (SCylPoint{500, 500}));
}

TEST(SplitAtSelfIntersections, PinchAndLoops)
{
    struct SCase
    {
        const char* name;
        std::vector<SCylPoint> ring;
        std::size_t parts;
    } cases[] = {
        // Vertex 3 touches edge 0-1 at its middle.
        {"pinch", {{0, 0}, {0, 1000}, {1000, 1000}, {0, 500}, {1000, 0}}, 2},
        // A twisted band: two crossings, three loops.
        {"chain of loops",
         {{0, 0}, {1000, 1000}, {0, 2000}, {1000, 3000}, {1000, 2000}, {0, 1000}, {1000, 0}},
         3},
        // A pentagram: the five crossings cut it into two simple rings.
        {"pentagram", {{1000, 0}, {-809, 588}, {309, -951}, {309, 951}, {-809, -588}}, 2},
    };
    for (const SCase& c : cases)
    {
        vc::CPolygon polygon = MakePolygon({c.ring});
        std::vector<vc::CPolygon::SPart> parts;
        ASSERT_TRUE(polygon.SplitAtSelfIntersections(parts, nullptr, nullptr)) << c.name;
        EXPECT_EQ(parts.size(), c.parts) << c.name;
        double total = 0;
        for (auto& part : parts)
        {
            EXPECT_TRUE(vc::testing::PartIsSimple(polygon, part.vertices)) << c.name;
            total += std::abs(part.GetArea2());
            EXPECT_NE(part.GetArea2(), 0) << c.name;
        }
        EXPECT_GT(total, 0) << c.name;
    }
}

TEST(SplitAtSelfIntersections, LongRunsAlongAParallel)
{
    // 400 short teeth along one parallel closed by long edges: the quick pass leaves such rings to the
    // indexed walk. Closed square, it is simple; closed by two crossing diagonals, it is cut.
    std::vector<SCylPoint> teeth;
    for (std::int32_t k = 0; k <= 400; ++k)
        teeth.push_back({(k % 2) * 1000, k * 1000});
    std::vector<SCylPoint> square = teeth, twisted = teeth;
    square.insert(square.end(), {{100000, 400000}, {100000, 0}});
    twisted.insert(twisted.end(), {{100000, 0}, {100000, 400000}});

    vc::CPolygon simple = MakePolygon({square});
    std::vector<vc::CPolygon::SPart> parts;
    EXPECT_FALSE(simple.SplitAtSelfIntersections(parts, nullptr, nullptr));
    EXPECT_TRUE(parts.empty());

    vc::CPolygon crossed = MakePolygon({twisted});
    ASSERT_TRUE(crossed.SplitAtSelfIntersections(parts, nullptr, nullptr));
    EXPECT_GE(parts.size(), 2u);
    for (const auto& part : parts)
        EXPECT_TRUE(vc::testing::PartIsSimple(crossed, part.vertices));
}

TEST(SplitAtSelfIntersections, EveryCrossingGetsItsVertex)
{
    // Stars crossing themselves more often than they have edges, a figure of eight and a wobbly circle
    // with one twist: one vertex is added for each crossing pair, and every part is simple.
    const auto star = [](int n, int step)
    {
        std::vector<SCylPoint> p;
        for (int k = 0; k < n; ++k)
        {
            const double a = 2 * std::numbers::pi * k * step / n + 0.1;
            p.push_back({static_cast<std::int32_t>(100000 * std::cos(a)),
                         static_cast<std::int32_t>(100000 * std::sin(a))});
        }
        return p;
    };
    std::vector<SCylPoint> twisted;
    for (int k = 0; k < 40; ++k)
    {
        const double a = 2 * std::numbers::pi * k / 40;
        twisted.push_back({static_cast<std::int32_t>(100000 * std::cos(a)) + (k % 3) * 700,
                           static_cast<std::int32_t>(100000 * std::sin(a))});
    }
    std::swap(twisted[10], twisted[30]);
    struct SCase
    {
        const char* name;
        std::vector<SCylPoint> p;
        std::size_t crossings;
    } cases[] = {
        {"five-pointed star", star(5, 2), 5},
        {"seven-pointed star", star(7, 3), 14},
        {"nine-pointed star", star(9, 4), 27},
        {"figure of eight", {{0, 0}, {1000, 1000}, {0, 1000}, {1000, 0}}, 1},
        {"twisted circle", twisted, 0},
    };
    for (const SCase& c : cases)
    {
        std::size_t pairs = 0;
        const std::size_t n = c.p.size();
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t u = i + 2; u < n; ++u)
            {
                SCylPoint x;
                const SCylPoint a = c.p[i], b = c.p[(i + 1) % n], d = c.p[u], e = c.p[(u + 1) % n];
                if ((u + 1) % n != i && vc::IntersectionPoint(x, a, b, d, e) && x != b && x != e)
                    ++pairs;
            }
        if (c.crossings != 0)
        {
            EXPECT_EQ(pairs, c.crossings) << c.name;
        }
        vc::CPolygon polygon = MakePolygon({c.p});
        std::vector<vc::CPolygon::SPart> parts;
        ASSERT_TRUE(polygon.SplitAtSelfIntersections(parts, nullptr, nullptr)) << c.name;
        EXPECT_EQ(polygon.GetVertices().size() - n, pairs) << c.name;
        for (const auto& part : parts)
            EXPECT_TRUE(vc::testing::PartIsSimple(polygon, part.vertices)) << c.name;
    }
}

TEST(SplitAtSelfIntersections, Refusals)
{
    CRecordingLogger log;
    std::vector<vc::CPolygon::SPart> parts;
    vc::CPolygon holed =
        MakePolygon({{{0, 0}, {0, 100}, {100, 100}, {100, 0}}, {{10, 10}, {20, 10}, {20, 20}}});
    EXPECT_FALSE(holed.SplitAtSelfIntersections(parts, &log, nullptr));
    EXPECT_EQ(log.texts,
              QStringList{"Logical error: attempted vc::CPolygon::SplitAtSelfIntersections() with holes."});

    log.texts.clear();
    vc::CPolygon line = MakePolygon({{{0, 0}, {0, 100}}});
    EXPECT_FALSE(line.SplitAtSelfIntersections(parts, &log, nullptr));
    EXPECT_TRUE(log.texts.isEmpty());

    const bool cancel = true;
    vc::CPolygon eight = MakePolygon({{{0, 0}, {1000, 1000}, {0, 1000}, {1000, 0}}});
    EXPECT_FALSE(eight.SplitAtSelfIntersections(parts, &log, &cancel));
    EXPECT_TRUE(parts.empty());
    EXPECT_TRUE(log.texts.isEmpty());
}

TEST(SplitAtSelfIntersections, CrossingsAlongAnEdgeInOrder)
{
    vc::CPolygon polygon = MakePolygon({{{0, 0}, {0, 1000}, {1000, 1000}, {1000, 0}}});
    vc::CPolygon::CCrossings crossings;
    // Vertices 1, 3 and 2 lie at growing distances from vertex 0 in that order.
    polygon.AddEdgeCrossing(crossings, 0, 2);
    polygon.AddEdgeCrossing(crossings, 0, 1);
    polygon.AddEdgeCrossing(crossings, 0, 3);
    EXPECT_EQ(crossings[0], (std::vector<std::int32_t>{1, 3, 2}));
}

// How many pairs of edges the crossing walk cuts (a vertex for each): two edges sharing no vertex,
// whose rectangles meet, that cross other than at the end the walk skips, one way round or both; every
// pair tried.
int CrossingPairs(const std::vector<SCylPoint>& p)
{
    const std::size_t n = p.size();
    const auto at = [&](std::size_t k) { return p[k % n]; };
    const auto crossing = [&](std::size_t i, std::size_t u)
    {
        SCylPoint x;
        return vc::IntersectionPoint(x, at(i), at(i + 1), at(u), at(u + 1)) && x != at(i + 1) && x != at(u + 1);
    };
    int pairs = 0;
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t u = i + 1; u < n; ++u)
            if ((u + 1) % n != i && u != i + 1 &&
                geo::SCylRect(at(i), at(i + 1)).Intersects(geo::SCylRect(at(u), at(u + 1))) &&
                (crossing(i, u) || crossing(u, i)))
                ++pairs;
    return pairs;
}

// Whether the crossing walk could find anything.
bool AnyPairCrosses(const std::vector<SCylPoint>& p)
{
    return CrossingPairs(p) > 0;
}

TEST(MayCrossItself, NeverMissesACrossingTheWalkWouldFind)
{
    // Wobbly circles (simple or not), random stars, shapes on a tiny grid (touching, collinear and
    // repeated vertices), rings with runs along parallels, long zigzags (many runs) and coastlines of
    // short steps closed by a few long edges, which may cut through them: whenever some pair the walk
    // tests crosses, the quick pass must say it may.
    std::mt19937 random(9001);
    int simple = 0, crossing = 0, rejected = 0, coastsRejected = 0;
    for (int round = 0; round < 7200; ++round)
    {
        const int kind = round % 6;
        std::vector<SCylPoint> p;
        const auto jitter = [&](int amount) { return static_cast<std::int32_t>(random() % (2u * amount + 1)) - amount; };
        if (kind == 0 || kind == 1)
        {
            // Circle of n vertices, each moved by up to a fraction of the step (more for kind 1).
            const int n = 4 + static_cast<int>(random() % 60);
            const double radius = 1e4 + random() % 1000000;
            const int wobble = static_cast<int>(radius * (kind == 0 ? 0.02 : 0.6) * 6 / n) + 1;
            for (int k = 0; k < n; ++k)
            {
                const double a = 2 * std::numbers::pi * k / n;
                p.push_back({static_cast<std::int32_t>(radius * std::cos(a)) + jitter(wobble),
                             static_cast<std::int32_t>(radius * std::sin(a)) + jitter(wobble)});
            }
        }
        else if (kind == 2)
        {
            const int n = 3 + static_cast<int>(random() % 7);
            for (int k = 0; k < n; ++k)
                p.push_back({jitter(3), jitter(3)});
        }
        else if (kind == 3)
        {
            // Steps along parallels between a few latitudes.
            const int n = 4 + static_cast<int>(random() % 12);
            for (int k = 0; k < n; ++k)
                p.push_back({jitter(2) * 100, jitter(500)});
        }
        else if (kind == 4)
        {
            const int n = 20 + static_cast<int>(random() % 60);
            for (int k = 0; k < n; ++k)
                p.push_back({(k % 2) * 1000 + jitter(300), k * 100 + jitter(150)});
            p.push_back({-5000, p.back().lon});
            p.push_back({-5000 + jitter(4000), jitter(400)});
        }
        else
        {
            // Far more vertices than the walk's first pass lets pair by runs, and edges over many
            // grid cells: the border's depth decides whether it cuts the coast or passes below.
            const int n = 70 + static_cast<int>(random() % 120);
            for (int k = 0; k < n; ++k)
                p.push_back({jitter(120), k * 100 + jitter(40)});
            // From beyond the coast's east end back to beyond its west end.
            const int corners = 2 + static_cast<int>(random() % 4);
            const std::int32_t depth =
                random() % 2 ? -200 - static_cast<std::int32_t>(random() % 3000) : jitter(100);
            for (int c = 0; c < corners; ++c)
                p.push_back({depth + jitter(50), n * 100 - (n + 1) * 100 * c / (corners - 1)});
        }
        const bool crosses = AnyPairCrosses(p);
        const bool may = vc::MayCrossItself(p);
        EXPECT_TRUE(may || !crosses) << round;
        crossing += crosses ? 1 : 0;
        simple += crosses ? 0 : 1;
        rejected += may ? 0 : 1;
        coastsRejected += kind == 5 && !may ? 1 : 0;
    }
    EXPECT_GT(crossing, 1500);
    EXPECT_GT(simple, 1500);
    EXPECT_GT(rejected, 1000);
    // The long edges are paired, not given up on.
    EXPECT_GT(coastsRejected, 560);
}

TEST(SplitAtSelfIntersections, SmallRingsGetAVertexForEachCrossingPair)
{
    // Rings of a few vertices, searched pair by pair: tiny lattices (touching, collinear, a vertex on
    // another edge), stars, and rings over most of the world whose steps are not plain. A cut vertex is
    // added for each pair the walk tests that crosses.
    std::mt19937 random(77);
    int cut = 0, kept = 0;
    for (int round = 0; round < 6000; ++round)
    {
        const int kind = round % 3;
        const int n = 3 + static_cast<int>(random() % 26);
        const auto jitter = [&](std::int32_t amount)
        {
            const std::uint32_t width = 2u * static_cast<std::uint32_t>(amount) + 1;
            return static_cast<std::int32_t>(static_cast<std::int64_t>(random() % width) - amount);
        };
        std::vector<SCylPoint> p;
        for (int k = 0; k < n; ++k)
        {
            if (kind == 0)
                p.push_back({jitter(3), jitter(3)});
            else if (kind == 1)
            {
                const double a = 2 * std::numbers::pi * k / n, r = 1000 + jitter(900);
                p.push_back(
                    {static_cast<std::int32_t>(r * std::cos(a)), static_cast<std::int32_t>(r * std::sin(a))});
            }
            else
                p.push_back({jitter(800000000), jitter(1800000000)});
        }
        vc::CPolygon polygon = MakePolygon({p});
        if (polygon.GetRings().size() != 1)
            continue;
        std::vector<SCylPoint> ring;
        for (const auto& v : polygon.GetVertices())
            ring.push_back(v.Unwrapped());
        const int pairs = CrossingPairs(ring);
        std::vector<vc::CPolygon::SPart> parts;
        polygon.SplitAtSelfIntersections(parts, nullptr, nullptr);
        EXPECT_EQ(polygon.GetVertices().size() - ring.size(), static_cast<std::size_t>(pairs)) << round;
        (pairs > 0 ? cut : kept) += 1;
    }
    EXPECT_GT(cut, 1500);
    EXPECT_GT(kept, 1500);
}

TEST(MayCrossItself, PeaksAnswerAsEveryPair)
{
    // Rings around a peak whose two sides are tried as each other's neighbours: on either side of the
    // peak's meridian, a side swinging across it beyond or within the other's reach, sides close without
    // meeting, crossed, and a vertex of one side on the other (which the walk counts one way round
    // only); sides leaning the same way, apart, crossed and touching. Mirrored (troughs too), reversed and
    // started at every vertex, the quick pass must answer as trying every pair does.
    struct SCase
    {
        const char* name;
        std::vector<SCylPoint> p;
        bool crosses;
    } cases[] = {
        {"diamond", {{0, -1000}, {1000, 0}, {0, 1000}, {-1000, 0}}, false},
        {"spike leaning west",
         {{0, -500}, {500, -200}, {1000, 0}, {600, -150}, {0, -400}, {-100, -450}},
         false},
        {"spike leaning west, crossed",
         {{0, -500}, {500, -200}, {1000, 0}, {600, -170}, {0, -400}, {-100, -450}},
         true},
        {"swing within reach", {{-1000, 300}, {900, -100}, {1000, 0}, {500, 200}, {-1200, 900}}, false},
        {"swing beyond reach",
         {{-1000, 300}, {0, -50}, {900, -100}, {1000, 0}, {500, 200}, {-1200, 900}},
         false},
        {"vertex on the other side", {{0, -500}, {1000, 0}, {500, -250}, {0, 100}, {-300, -200}}, true},
        // Both sides west of the meridian, one steep and one shallow, apart only by a slanted line.
        {"sides leaning one way",
         {{-200, -1000}, {0, -900}, {500, -400}, {1000, 0}, {600, -100}, {0, -300}, {-600, -500}},
         false},
        {"sides leaning one way, crossed",
         {{-200, -1000}, {0, -900}, {500, -400}, {1000, 0}, {600, -100}, {0, -950}, {-600, -500}},
         true},
        {"sides leaning one way, touching",
         {{-200, -1000}, {0, -900}, {500, -400}, {1000, 0}, {600, -100}, {250, -650}, {-600, -500}},
         true},
    };
    for (const SCase& c : cases)
    {
        ASSERT_EQ(AnyPairCrosses(c.p), c.crosses) << c.name;
        for (int form = 0; form < 8; ++form)
        {
            std::vector<SCylPoint> p = c.p;
            for (SCylPoint& q : p)
            {
                q.lat = form & 1 ? -q.lat : q.lat;
                q.lon = form & 2 ? -q.lon : q.lon;
            }
            if (form & 4)
                std::reverse(p.begin(), p.end());
            for (std::size_t start = 0; start < p.size(); ++start)
            {
                std::rotate(p.begin(), p.begin() + 1, p.end());
                EXPECT_EQ(vc::MayCrossItself(p), AnyPairCrosses(p))
                    << c.name << " form " << form << " start " << start;
            }
        }
    }
}

TEST(MayCrossItself, QuickRunsAnswerAsTheRectangles)
{
    // The pass over plain runs straight from the positions against the one over every edge's rectangle,
    // and, where the runs decide (few of them), against every pair tried: wobbly and crossed circles,
    // tiny lattices (touching, collinear, repeated vertices), runs along parallels, zigzags just under
    // and over the run limit, and rings near 180 degrees whose steps or longitudes are not plain.
    std::mt19937 random(4242);
    int decided = 0, crossing = 0;
    for (int round = 0; round < 8000; ++round)
    {
        const int kind = round % 6;
        std::vector<SCylPoint> p;
        const auto jitter = [&](int amount) { return static_cast<std::int32_t>(random() % (2u * amount + 1)) - amount; };
        if (kind == 0 || kind == 1)
        {
            const int n = 3 + static_cast<int>(random() % 80);
            const double radius = 10 + random() % 1000000;
            const int wobble = static_cast<int>(radius * (kind == 0 ? 0.05 : 0.8) * 6 / n) + 1;
            for (int k = 0; k < n; ++k)
            {
                const double a = 2 * std::numbers::pi * k / n;
                p.push_back({static_cast<std::int32_t>(radius * std::cos(a)) + jitter(wobble),
                             static_cast<std::int32_t>(radius * std::sin(a)) + jitter(wobble)});
            }
        }
        else if (kind == 2)
        {
            const int n = 1 + static_cast<int>(random() % 9);
            for (int k = 0; k < n; ++k)
                p.push_back({jitter(2), jitter(2)});
        }
        else if (kind == 3)
        {
            const int n = 4 + static_cast<int>(random() % 14);
            for (int k = 0; k < n; ++k)
                p.push_back({jitter(2) * 100, jitter(500)});
        }
        else if (kind == 4)
        {
            // 12 to 20 teeth: around 16 runs either way.
            const int n = 12 + static_cast<int>(random() % 9);
            for (int k = 0; k < n; ++k)
                p.push_back({(k % 2) * 1000 + jitter(300), k * 100 + jitter(150)});
            p.push_back({-5000, p.back().lon});
            p.push_back({-5000 + jitter(4000), jitter(400)});
        }
        else
        {
            // Positions near 180 degrees on either side, half a turn apart, some beyond it, and steps
            // of about a quarter turn: rectangles across 180 degrees or not plain.
            const int n = 3 + static_cast<int>(random() % 6);
            const std::int64_t lons[] = {geo::Lon180, -geo::Lon180, geo::Lon180 / 2, geo::Lon180 + 1000, 0};
            for (int k = 0; k < n; ++k)
                p.push_back({jitter(1000), static_cast<std::int32_t>(std::clamp<std::int64_t>(
                                               lons[random() % 5] - jitter(1000), INT32_MIN, INT32_MAX))});
        }
        const bool quick = vc::MayCrossItself(p);
        ASSERT_EQ(quick, vc::MayCrossItselfByRects(p)) << round;
        int runs = 0;
        for (std::size_t k = 0; k < p.size(); ++k)
        {
            const auto direction = [&](std::size_t e)
            {
                const std::int32_t a = p[e % p.size()].lat, b = p[(e + 1) % p.size()].lat;
                return (a < b) - (a > b);
            };
            runs += k == 0 || direction(k) == 0 || direction(k) != direction(k - 1) ? 1 : 0;
        }
        const bool plain = std::all_of(p.begin(), p.end(), [](const SCylPoint& q) { return std::abs(q.lon) <= geo::Lon180; });
        if (runs <= 16 && plain && kind != 5)
        {
            ASSERT_EQ(quick, AnyPairCrosses(p)) << round;
            ++decided;
            crossing += quick ? 1 : 0;
        }
    }
    EXPECT_GT(decided, 3000);
    EXPECT_GT(crossing, 1000);
    EXPECT_GT(decided - crossing, 1000);
}

TEST(MayCrossItself, ManyRunsAnswerAsEveryPair)
{
    // Rings of hundreds of runs of latitude, far more than can be tried run against run: wavy circles
    // whose inlets come near each other or cross, and combs of slanted teeth whose sides pass close,
    // touch or cross. Where nothing gives up, both ways in answer as trying every pair.
    std::mt19937 random(5150);
    int crossing[2] = {0, 0}, simple[2] = {0, 0};
    for (int round = 0; round < 160; ++round)
    {
        const int kind = round % 2;
        std::vector<SCylPoint> p;
        const auto jitter = [&](int amount) { return static_cast<std::int32_t>(random() % (2u * amount + 1)) - amount; };
        if (kind == 0)
        {
            const int n = 150 + static_cast<int>(random() % 350);
            const int waves = 20 + static_cast<int>(random() % 40);
            const int wobble = round % 4 == 0 ? 10 : 900;
            for (int k = 0; k < n; ++k)
            {
                const double a = 2 * std::numbers::pi * k / n;
                const double r = 1e5 * (1 + 0.6 * std::sin(waves * a));
                p.push_back({static_cast<std::int32_t>(r * std::cos(a)) + jitter(wobble),
                             static_cast<std::int32_t>(r * std::sin(a)) + jitter(wobble)});
            }
        }
        else
        {
            // Half of them with slants and gaps that let neighbouring teeth meet.
            const int teeth = 20 + static_cast<int>(random() % 60);
            const bool tight = round % 4 == 1;
            const int slant = tight ? 4 : 1;
            std::int32_t lon = 0;
            for (int t = 0; t < teeth; ++t)
            {
                const std::int32_t height = 1000 + jitter(300);
                p.push_back({jitter(1), lon});
                p.push_back({height, lon + jitter(slant)});
                p.push_back({height + jitter(2), lon + 10});
                lon += 10 + jitter(slant);
                p.push_back({jitter(1), lon});
                lon += tight ? 2 + jitter(2) : 3 + jitter(1);
            }
            p.push_back({-500, lon});
            p.push_back({-500, -5});
        }
        const bool crosses = AnyPairCrosses(p);
        ASSERT_EQ(vc::MayCrossItself(p), crosses) << round;
        ASSERT_EQ(vc::MayCrossItselfByRects(p), crosses) << round;
        (crosses ? crossing : simple)[kind] += 1;
    }
    for (int kind = 0; kind < 2; ++kind)
    {
        EXPECT_GT(crossing[kind], 15) << kind;
        EXPECT_GT(simple[kind], 15) << kind;
    }
}

} // namespace
