#include "vc/Polygon.h"
#include "vc/Predicates.h"
#include "vc/Ring.h"
#include "vc/RingExpectations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <numbers>
#include <random>

#include <unistd.h>

namespace
{
using geo::SCylPoint;

vc::CRing MakeRing(const std::vector<SCylPoint>& points)
{
    vc::CRing ring;
    int key = 1;
    for (const SCylPoint& p : points)
        ring.AddPoint(p, key++);
    ring.Finish();
    return ring;
}

std::vector<SCylPoint> Positions(const vc::CRing& ring)
{
    std::vector<SCylPoint> out;
    for (const auto& v : ring.GetVertices())
        out.push_back(v.Position());
    return out;
}

TEST(Predicates, OrientationAndSegments)
{
    const SCylPoint o{0, 0}, n{10, 0}, e{0, 10}, ne{10, 10}, far{20, 20};
    // On the map (north up, east right) origin, north, north-east turns clockwise.
    EXPECT_EQ(vc::Orientation(o, n, ne), -1);
    EXPECT_EQ(vc::Orientation(o, e, ne), 1);
    EXPECT_EQ(vc::Orientation(o, ne, far), 0);
    // Extreme coordinates stay exact.
    EXPECT_EQ(vc::Orientation({-900000000, -1800000000}, {900000000, 1800000000}, {900000000, -1800000000}), 1);
    EXPECT_EQ(vc::Orientation({-900000000, -1800000000}, {900000000, 1800000000}, {0, 0}), 0);

    struct SSeg
    {
        const char* name;
        SCylPoint a, b, c, d;
        bool touching, excluded;
    };
    const SSeg cases[] = {
        {"cross", o, ne, n, e, true, true},
        {"apart", o, n, e, ne, false, false},
        {"end on segment", o, ne, {5, 5}, {0, 10}, true, false},
        {"shared end", o, n, n, ne, true, false},
        {"collinear overlap", o, ne, {5, 5}, far, true, false},
        {"collinear apart", o, {5, 5}, {6, 6}, far, false, false},
        {"latitudes apart", o, e, n, ne, false, false},
    };
    for (const SSeg& s : cases)
    {
        EXPECT_EQ(vc::SegmentsIntersect(s.a, s.b, s.c, s.d, false), s.touching) << s.name;
        EXPECT_EQ(vc::SegmentsIntersect(s.a, s.b, s.c, s.d, true), s.excluded) << s.name;
        EXPECT_EQ(vc::SegmentsIntersectAcross180(s.a, s.b, s.c, s.d, false), s.touching) << s.name;
    }
    // A segment the short way across 180 degrees meets the antimeridian, not the zero meridian.
    const SCylPoint w{-10, 1790000000}, x{10, -1790000000};
    EXPECT_TRUE(vc::SegmentsIntersectAcross180(w, x, {-20, 1800000000}, {20, 1800000000}, true));
    EXPECT_TRUE(vc::SegmentsIntersectAcross180(w, x, {-20, -1795000000}, {20, -1795000000}, true));
    EXPECT_FALSE(vc::SegmentsIntersectAcross180(w, x, {-20, 0}, {20, 0}, true));
    EXPECT_TRUE(vc::SegmentsIntersectAcross180({-20, 1795000000}, {20, -1795000000}, w, x, true));

    EXPECT_EQ(vc::RelativePoint({5, -1790000000}, 1790000000), (SCylPoint{5, 20000000}));
    EXPECT_EQ(vc::RelativePoint({5, 1790000000}, -1790000000), (SCylPoint{5, -20000000}));
    EXPECT_EQ(vc::RelativePoint({5, 100}, -50), (SCylPoint{5, 150}));
    EXPECT_DOUBLE_EQ(vc::Distance2({0, 1790000000}, {30, -1790000000}, 1800000000), 900.0 + 4e14);
}

TEST(Ring, FinishCleansRepeatsSpikesAndLines)
{
    const SCylPoint a{0, 0}, b{0, 100}, c{100, 100}, d{100, 0};
    struct SCase
    {
        const char* name;
        std::vector<SCylPoint> in;
        std::vector<SCylPoint> out;
    };
    const SCase cases[] = {
        {"closing repeat", {a, b, c, a}, {b, c, a}},
        {"out and back", {a, b, a}, {}},
        {"two points", {a, b}, {}},
        {"repeated vertex", {a, a, b, b, c, d, d}, {a, b, c, d}},
        {"spike", {a, b, {50, 300}, b, c, d}, {a, b, c, d}},
        {"collinear between", {a, {0, 50}, b, c, d}, {a, b, c, d}},
        {"turning back along a line", {a, b, {0, 50}, c, d}, {a, {0, 50}, c, d}},
        // Neighbours more than 179.999 degrees apart: the middle vertex keeps the ring on its side.
        {"half a turn apart", {{0, -900000000}, {0, 0}, {0, 900000000}, {100000000, 0}},
         {{0, -900000000}, {0, 0}, {0, 900000000}, {100000000, 0}}},
    };
    for (const SCase& t : cases)
        EXPECT_EQ(Positions(MakeRing(t.in)), t.out) << t.name;

    // The same collinear runs in a polygon: a vertex between its neighbours stays.
    vc::CPolygon polygon;
    for (const SCylPoint& p : {a, SCylPoint{0, 50}, b, c, d})
        polygon.AddPoint(p, 0);
    polygon.FinishRing();
    ASSERT_EQ(polygon.GetRings().size(), 1u);
    EXPECT_EQ(polygon.GetRings()[0].count, 5);
    for (const SCylPoint& p : {a, b, SCylPoint{0, 50}, c, d})
        polygon.AddPoint(p, 0);
    polygon.FinishRing();
    ASSERT_EQ(polygon.GetRings().size(), 2u);
    EXPECT_EQ(polygon.GetRings()[1].count, 4) << "the ring turning back loses the vertex";
    EXPECT_EQ(polygon.GetVertices()[5].key, vc::CPolygon::FirstAutomaticKey + 6) << "removed vertex 7 kept its key";
    for (const SCylPoint& p : {a, b, a})
        polygon.AddPoint(p, 0);
    polygon.FinishRing();
    EXPECT_EQ(polygon.GetRings().size(), 2u) << "a degenerate ring is dropped";
    EXPECT_EQ(polygon.GetVertices().size(), 9u);
}

TEST(Ring, ThinSpikesAreRemovedOrWidened)
{
    // A square with one spike 10^7 units long to the east; its tip is 50 or 5000 units wide at the base.
    const auto spiky = [](std::int32_t base)
    {
        return MakeRing({{0, 0}, {0, 10000000}, {5000000, 10000000}, {5000000 + base / 2, 20000000},
                         {5000000 + base, 10000000}, {10000000, 10000000}, {10000000, 0}});
    };
    const vc::CRing veryThin = spiky(50);
    EXPECT_EQ(veryThin.GetCount(), 4) << "the spike's base vertices then lie on the square's side";
    EXPECT_EQ(std::count_if(veryThin.GetVertices().begin(), veryThin.GetVertices().end(),
                            [](const auto& v) { return v.lon == 20000000; }),
              0);
    const vc::CRing thin = spiky(5000);
    ASSERT_EQ(thin.GetCount(), 8);
    int added = 0;
    for (const auto& v : thin.GetVertices())
        if (v.key == 0)
        {
            ++added;
            EXPECT_LE(std::abs(v.lat - 5002500), 6);
            EXPECT_LE(std::abs(v.lon - 20000000), 6);
        }
    EXPECT_EQ(added, 1);
}

TEST(Ring, ManyThinSpikesAreEachWidened)
{
    // A comb of thin teeth along a meridian: every tip gets a vertex beside it, whether the widening finds
    // room behind the vertex judged or lays the ring out afresh.
    constexpr int teeth = 3000;
    std::vector<SCylPoint> p{{0, 0}};
    std::vector<SCylPoint> tips;
    for (int t = 0; t < teeth; ++t)
    {
        const std::int32_t lat = 10000 + t * 20000;
        tips.push_back({lat + 2500 + (t % 7) * 300, 20000000 + (t % 5) * 1000});
        p.push_back({lat, 10000000});
        p.push_back(tips.back());
        p.push_back({lat + 5000, 10000000});
    }
    p.push_back({10000 + teeth * 20000, 0});
    const vc::CRing ring = MakeRing(p);
    const auto& v = ring.GetVertices();
    ASSERT_EQ(ring.GetCount(), 4 * teeth + 2);
    std::size_t tip = 0;
    for (std::size_t k = 0; k < v.size(); ++k)
    {
        if (v[k].key != 0)
            continue;
        // Beside the next tip in ring order, within the widening's few units of it.
        const auto& before = v[(k + v.size() - 1) % v.size()];
        const auto& after = v[(k + 1) % v.size()];
        const auto& beside = before.lon == tips[tip].lon && before.lat == tips[tip].lat ? before : after;
        ASSERT_LT(tip, tips.size());
        EXPECT_EQ(beside.lat, tips[tip].lat) << "tooth " << tip;
        EXPECT_EQ(beside.lon, tips[tip].lon) << "tooth " << tip;
        EXPECT_LE(std::abs(v[k].lat - tips[tip].lat), 6) << "tooth " << tip;
        EXPECT_LE(std::abs(v[k].lon - tips[tip].lon), 6) << "tooth " << tip;
        ++tip;
    }
    EXPECT_EQ(tip, tips.size());
}

// A spike whose tip lies on a pole cannot be widened away from it: the widened vertex, held at the pole,
// would land on the tip and be removed again, and the ring was widened without end.
TEST(Ring, SpikesThatTheyCannotWidenAtAPoleAreRemoved)
{
    struct SCase
    {
        const char* name;
        std::vector<SCylPoint> points;
    };
    const SCase cases[] = {
        {"north pole", {{899999999, 19999}, {900000000, 19960}, {899999999, 20000}, {899999998, 19999},
                        {900000000, 19998}, {900000000, 20000}}},
        {"south pole", {{-899999999, 19999}, {-900000000, 19960}, {-899999999, 20000}, {-899999998, 19999},
                        {-900000000, 19998}, {-900000000, 20000}}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const vc::CRing ring = MakeRing(c.points);
        EXPECT_LE(ring.GetVertices().size(), c.points.size());
        const auto& v = ring.GetVertices();
        for (std::size_t i = 0; i < v.size(); ++i)
            EXPECT_NE(v[i].Position(), v[(i + 1) % v.size()].Position()) << i;
    }
}

TEST(Ring, FinishEndsWithMisplacedPositionsNearTheAntimeridian)
{
    // Found loading cells: an unset position among vertices near 180 degrees once kept the widening of a
    // thin spike inserting a vertex next to the same one forever. Each case runs in a child process with
    // an alarm, so that a regression fails here instead of hanging the suite. The child leaves by _Exit:
    // a normal exit would run the leak checker over the whole heap it inherited, seconds under the
    // sanitizers once the suite has grown it; Finish runs under that checker in the tests around.
    const std::vector<SCylPoint> nearDateLine = {
        {616038036, 1796409816},  {557034528, 1795151246},   {620289262, 1792485173},  {-343911030, 1789507361},
        {76556796, 1781590742},   {-411546466, 1781154352},  {-101753073, 1776685573}, {-18806863, 1799968908},
        {-595911519, 1799054393}, {284900924, 1782427420},   {-477246052, -1794779133}, {289601691, 1796136236},
        {}};
    const auto finishes = [](const std::vector<SCylPoint>& points, bool asRun)
    {
        vc::CRing ring;
        if (asRun)
            ring.AddPoints(points.data(), points.size(), false, 1);
        else
            for (std::size_t k = 0; k < points.size(); ++k)
                ring.AddPoint(points[k], static_cast<int>(k) + 1);
        ring.Finish();
        for (const vc::CRing::SVertex& v : ring.GetVertices())
            if (v.lat < -geo::Lat90 || v.lat > geo::Lat90 || v.lon < -geo::Lon180 || v.lon > geo::Lon180)
                return false;
        return true;
    };
    // The same kind of ring at random: near 180 degrees, thin spikes among them, unset positions scattered.
    const auto finishesAtRandom = [&finishes]
    {
        std::mt19937 random(2024);
        for (int round = 0; round < 3000; ++round)
        {
            std::vector<SCylPoint> points(3 + random() % 14);
            for (SCylPoint& p : points)
            {
                std::int64_t lon = 1790000000LL + static_cast<std::int64_t>(random() % 40000000u);
                // Every fourth ring keeps longitudes past 180 degrees as a bad cell can give them.
                if (lon > 1800000000 && round % 4 != 3)
                    lon -= 3600000000LL;
                p = random() % 6 == 0 ? SCylPoint{}
                                      : SCylPoint{static_cast<std::int32_t>(random() % 1600000000u) - 800000000,
                                                  static_cast<std::int32_t>(lon)};
            }
            if (round % 2 == 0 && points.size() > 3)
                points[2] = {points[1].lat + static_cast<std::int32_t>(random() % 2000), points[0].lon};
            if (!finishes(points, round % 3 == 0))
                return false;
        }
        return true;
    };
    EXPECT_EXIT(
        {
            alarm(60);
            std::_Exit(finishesAtRandom() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    std::vector<SCylPoint> rotated = nearDateLine;
    std::rotate(rotated.begin(), rotated.end() - 1, rotated.end());
    for (const auto& [points, asRun] : std::vector<std::pair<std::vector<SCylPoint>, bool>>{
             {nearDateLine, false}, {nearDateLine, true}, {rotated, false}, {rotated, true}})
        EXPECT_EXIT(
            {
                alarm(10);
                std::_Exit(finishes(points, asRun) ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "")
            << asRun;
}

TEST(Ring, CopiesAndReusedRingsStillDropMisplacedPositions)
{
    // Whether a ring may hold a misplaced position goes with its vertices: through a copy, an assignment
    // and a second Finish after more points, and not past a Clear. The corner beyond the pole would make
    // a plain quadrilateral with the others, so only its removal leaves the triangle.
    const SCylPoint a{geo::Lat90 - 1000, 0}, b{geo::Lat90 - 1000, 1000}, beyond{geo::Lat90 + 200, 1000},
        d{geo::Lat90, 0};
    const std::vector<SCylPoint> withBeyond = {a, b, beyond, d}, triangle = {a, b, d};
    vc::CRing run;
    run.AddPoints(withBeyond.data(), withBeyond.size(), false, 1);
    vc::CRing copied(run), assigned;
    assigned = run;
    vc::CRing again = MakeRing(triangle);
    again.AddPoint(beyond, 4);
    vc::CRing cleared;
    cleared.AddPoint(beyond, 1);
    cleared.Clear();
    for (int k = 0; k < 3; ++k)
        cleared.AddPoint(triangle[static_cast<std::size_t>(k)], k + 1);
    for (vc::CRing* ring : {&run, &copied, &assigned, &again, &cleared})
    {
        ring->Finish();
        std::vector<SCylPoint> got = Positions(*ring);
        std::rotate(got.begin(), std::find(got.begin(), got.end(), a), got.end());
        EXPECT_EQ(got, triangle);
    }
}

TEST(Ring, AcrossTheAntimeridianAndContainment)
{
    // 0.2 degrees square around 180 degrees, clockwise on the map.
    const vc::CRing ring = MakeRing(
        {{-1000000, 1799000000}, {1000000, 1799000000}, {1000000, -1799000000}, {-1000000, -1799000000}});
    ASSERT_EQ(ring.GetCount(), 4);
    EXPECT_DOUBLE_EQ(ring.GetArea2(0, 4), 2.0 * 2000000 * 2000000);
    EXPECT_TRUE(ring.IsClockwise());
    EXPECT_FALSE(ring.HasNoArea());
    for (const auto& v : ring.GetVertices())
        EXPECT_EQ(std::abs(v.unwrappedLon), 1000000);
    vc::CRing copy = ring;
    const vc::CEdgeIndex& index = copy.GetEdgeIndex();
    const std::int32_t ref = ring.GetBounds().GetCentre().lon;
    EXPECT_TRUE(copy.ContainsPoint(vc::RelativePoint({0, 1800000000}, ref), index));
    EXPECT_TRUE(copy.ContainsPoint(vc::RelativePoint({500000, -1799500000}, ref), index));
    EXPECT_FALSE(copy.ContainsPoint(vc::RelativePoint({0, 1790000000}, ref), index));
    EXPECT_FALSE(copy.ContainsPoint(vc::RelativePoint({1000000, 1799000000}, ref), index)) << "a vertex";
    const vc::CRing hole = MakeRing({{-100, 1799900000}, {100, -1799900000}, {-100, -1799900000}});
    EXPECT_TRUE(copy.ContainsRing(hole));
    const vc::CRing outside = MakeRing({{-100, 1799900000}, {100, -1799900000}, {-100, -1790000000}});
    EXPECT_FALSE(copy.ContainsRing(outside));
    copy.Reverse();
    EXPECT_FALSE(copy.IsClockwise());
    copy.Clear();
    EXPECT_EQ(copy.GetCount(), 0);
    EXPECT_TRUE(copy.GetBounds().IsEmpty());
}

TEST(Ring, ContainmentOverEdgesAcrossManyBuckets)
{
    // A comb: its teeth run across the whole width, so that every edge would enter nearly every one of
    // the finest buckets and they must be taken wider; the answers may not change with the width.
    constexpr std::int32_t step = 100000, width = 1000000;
    for (const int teeth : {8, 40, 300})
    {
        SCOPED_TRACE(teeth);
        std::vector<SCylPoint> points;
        for (int k = 0; k <= teeth; ++k)
            points.push_back({k * step, k % 2 == 0 ? 0 : width});
        points.push_back({teeth * step, -width});
        points.push_back({0, -width});
        vc::CRing ring = MakeRing(points);
        ASSERT_EQ(ring.GetCount(), teeth + 3);
        vc::CRing fresh = ring;
        const vc::CEdgeIndex& index = ring.GetEdgeIndex();
        const std::int32_t ref = ring.GetBounds().GetCentre().lon;
        for (int k = 0; k < teeth; ++k)
        {
            // Halfway up a tooth its edge lies at half the width.
            const std::int32_t lat = k * step + step / 2;
            for (const auto& [lon, inside] : std::vector<std::pair<std::int32_t, bool>>{
                     {width / 2 - 1000, true}, {width / 2 + 1000, false}, {-width + 1000, true}, {-width - 1000, false}})
                EXPECT_EQ(ring.ContainsPoint(vc::RelativePoint({lat, lon}, ref), index), inside) << k << " " << lon;
        }
        const std::int32_t top = teeth * step - step / 2;
        EXPECT_TRUE(fresh.ContainsRing(MakeRing({{step / 2, -1000}, {top, -1000}, {top, -width / 2}})));
        EXPECT_FALSE(fresh.ContainsRing(MakeRing({{step / 2, -1000}, {top, width / 2 + 1000}, {top, -width / 2}})));
    }
}

TEST(Ring, AgreesWithGeos)
{
    const auto cases = vctest::ReadRingCases();
    ASSERT_GE(cases.size(), 40u);
    for (const auto& c : cases)
    {
        SCOPED_TRACE("case" + c.name);
        vc::CRing ring = MakeRing(c.ring);
        // A moderately thin spike of the random ring itself gets a vertex beside its tip.
        std::vector<SCylPoint> got;
        for (const auto& v : ring.GetVertices())
            if (v.key != 0)
                got.push_back(v.Position());
        const bool widened = got.size() != ring.GetVertices().size();
        std::vector<SCylPoint> clean = c.clean;
        const auto less = [](const SCylPoint& x, const SCylPoint& y)
        { return std::pair(x.lat, x.lon) < std::pair(y.lat, y.lon); };
        std::sort(got.begin(), got.end(), less);
        std::sort(clean.begin(), clean.end(), less);
        EXPECT_EQ(got, clean) << "the noise is cleaned away and nothing else";
        // This ring's sign runs the other way: clockwise positive with latitude as x.
        EXPECT_NEAR(ring.GetArea2(0, ring.GetCount()), -c.area2, std::abs(c.area2) * (widened ? 1e-7 : 1e-9));
        EXPECT_EQ(ring.IsClockwise(), !c.ccw);
        const vc::CEdgeIndex& index = ring.GetEdgeIndex();
        const std::int32_t ref = ring.GetBounds().GetCentre().lon;
        for (const auto& probe : c.probes)
        {
            const SCylPoint p = probe.points[0];
            const bool vertex = std::find(c.clean.begin(), c.clean.end(), p) != c.clean.end();
            if (probe.verdict != 1 || vertex)
            {
                EXPECT_EQ(ring.ContainsPoint(vc::RelativePoint(p, ref), index), probe.verdict == 2)
                    << p.lat << " " << p.lon;
            }
        }
        for (const auto& hole : c.holes)
            EXPECT_EQ(ring.ContainsRing(MakeRing(hole.points)), hole.verdict == 1);
    }
}

// Random rings on a coarse lattice, so that repeats, spikes and collinear runs are frequent.
std::vector<SCylPoint> LatticeRing(std::mt19937& rng, std::int32_t scale, std::int32_t lonOffset)
{
    std::uniform_int_distribution<int> coord(0, 6);
    std::uniform_int_distribution<int> count(3, 14);
    std::vector<SCylPoint> points(static_cast<std::size_t>(count(rng)));
    for (auto& p : points)
    {
        std::int64_t lon = std::int64_t{coord(rng)} * scale + lonOffset;
        if (lon > geo::Lon180)
            lon -= geo::FullTurn;
        // Large scales leave the 32-bit range on purpose (beyond the poles); the product wraps as it did.
        p = {static_cast<std::int32_t>(std::int64_t{coord(rng)} * scale), static_cast<std::int32_t>(lon)};
    }
    return points;
}

TEST(Ring, FinishLeavesNoRepeatSpikeOrTurningBack)
{
    std::mt19937 rng(7);
    for (int trial = 0; trial < 3000; ++trial)
    {
        const std::int32_t scale = trial % 3 == 0 ? 1000 : 10000000;
        const std::int32_t offset = trial % 2 == 0 ? 0 : 1799999000 - 3 * scale;
        const vc::CRing ring = MakeRing(LatticeRing(rng, scale, offset));
        const auto& v = ring.GetVertices();
        const std::size_t n = v.size();
        ASSERT_TRUE(n == 0 || n >= 3);
        const std::int32_t ref = ring.GetBounds().GetCentre().lon;
        for (std::size_t i = 0; i < n; ++i)
        {
            const SCylPoint prev = v[(i + n - 1) % n].Position(), cur = v[i].Position(), next = v[(i + 1) % n].Position();
            ASSERT_NE(prev, cur) << trial;
            ASSERT_NE(prev, next) << trial;
            if (vc::Orientation(vc::RelativePoint(prev, ref),
                                vc::RelativePoint(cur, ref), vc::RelativePoint(next, ref)) == 0)
            {
                const double dPN = vc::Distance2(prev, next, ref);
                ASSERT_GT(dPN, vc::Distance2(prev, cur, ref)) << trial;
                ASSERT_GT(dPN, vc::Distance2(next, cur, ref)) << trial;
            }
            ASSERT_NE(v[i].unwrappedLon, geo::UnsetCoordinate);
        }
    }
}

// The ring's edges put in an index of the caller's, as a caller outside the ring would.
void InsertEveryEdge(vc::CEdgeIndex& index, const vc::CRing& ring)
{
    const int n = ring.GetCount();
    for (int k = 0; k < n; ++k)
    {
        const int prev = k == 0 ? n - 1 : k - 1;
        index.Insert(prev, k, ring.GetVertices()[static_cast<std::size_t>(prev)].Unwrapped(),
                     ring.GetVertices()[static_cast<std::size_t>(k)].Unwrapped());
    }
}

// ContainsPoint's answer from its definition: the parity of the ring's edges that the leaning meridian ray
// from p meets, false on a vertex, every edge tried in full.
bool ContainsByEveryEdge(const vc::CRing& ring, const SCylPoint& p)
{
    const SCylPoint e{p.lat == geo::Lat90 ? -geo::Lat90 : geo::Lat90, p.lon <= 0 ? p.lon + 1 : p.lon - 1};
    const auto& v = ring.GetVertices();
    int crossings = 0;
    for (std::size_t k = 0; k < v.size(); ++k)
    {
        const SCylPoint a = v[k == 0 ? v.size() - 1 : k - 1].Unwrapped(), b = v[k].Unwrapped();
        if (a == p || b == p)
            return false;
        crossings += vc::SegmentsIntersectAcross180(a, b, e, p, false) ? 1 : 0;
    }
    return crossings % 2 == 1;
}

// The ring's own index answers through bands of longitude; any other index through its grid. Both must
// agree on lattice rings whose probes fall on vertices, along edges and across 180 degrees.
TEST(Ring, LongitudeBandsAnswerAsTheGridIndex)
{
    std::mt19937 rng(19);
    int inside = 0;
    for (int trial = 0; trial < 1500; ++trial)
    {
        const std::int32_t scale = trial % 3 == 0 ? 1000 : 10000000;
        const std::int32_t offset = trial % 2 == 0 ? 0 : 1799999000 - 3 * scale;
        vc::CRing ring = MakeRing(LatticeRing(rng, scale, offset));
        const int n = ring.GetCount();
        if (n == 0)
            continue;
        vc::CEdgeIndex grid(ring.GetUnwrappedBounds(), n);
        InsertEveryEdge(grid, ring);
        const vc::CEdgeIndex& own = ring.GetEdgeIndex();
        const std::int32_t ref = ring.GetBounds().GetCentre().lon;
        for (int i = -1; i <= 13; ++i)
            for (int j = -1; j <= 13; ++j)
            {
                std::int64_t lon = std::int64_t{j} * scale / 2 + offset;
                if (lon > geo::Lon180)
                    lon -= geo::FullTurn;
                const SCylPoint p = vc::RelativePoint({i * scale / 2, static_cast<std::int32_t>(lon)}, ref);
                const bool answer = ring.ContainsPoint(p, own);
                ASSERT_EQ(answer, ring.ContainsPoint(p, grid)) << trial << " " << i << " " << j;
                ASSERT_EQ(answer, ContainsByEveryEdge(ring, p)) << trial << " " << i << " " << j;
                inside += answer ? 1 : 0;
            }
    }
    EXPECT_GT(inside, 10000);
}

// Rings whose vertices lie on the ray's span and a unit or two beside it, at the probe's latitude and
// just off it, and at the pole: where counting an edge the ray passes under without the segment test
// would go wrong first. The ray leans either way, as the unwrapped probe falls either side of zero.
TEST(Ring, ParityRayAgreesWithEveryEdgeBesideAndAtItsEnds)
{
    struct SCase
    {
        const char* name;
        SCylPoint probe;
    };
    const SCase cases[] = {
        {"mid-latitude", {100, 5000}},
        {"west of the zero meridian", {-300000, -7000}},
        {"a unit below the pole", {geo::Lat90 - 1, 20000}},
        {"at the pole, looking south", {geo::Lat90, 0}},
    };
    std::mt19937 rng(23);
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const SCylPoint q = c.probe;
        const std::int32_t lats[] = {q.lat - 50, q.lat - 1, q.lat, std::min(q.lat + 1, geo::Lat90),
                                     std::min(q.lat + 50, geo::Lat90), geo::Lat90};
        const std::int32_t lons[] = {q.lon - 40, q.lon - 2, q.lon - 1, q.lon, q.lon + 1, q.lon + 2, q.lon + 40};
        std::uniform_int_distribution<std::size_t> lat(0, std::size(lats) - 1), lon(0, std::size(lons) - 1);
        std::uniform_int_distribution<int> count(3, 9);
        int inside = 0, outside = 0;
        for (int trial = 0; trial < 3000; ++trial)
        {
            std::vector<SCylPoint> points(static_cast<std::size_t>(count(rng)));
            for (SCylPoint& p : points)
                p = {lats[lat(rng)], lons[lon(rng)]};
            vc::CRing ring = MakeRing(points);
            const int n = ring.GetCount();
            if (n == 0)
                continue;
            vc::CEdgeIndex grid(ring.GetUnwrappedBounds(), n);
            InsertEveryEdge(grid, ring);
            const vc::CEdgeIndex& own = ring.GetEdgeIndex();
            const std::int32_t ref = ring.GetBounds().GetCentre().lon;
            for (const SCylPoint d : {SCylPoint{0, 0}, SCylPoint{0, -1}, SCylPoint{0, 1}, SCylPoint{-1, 0}})
            {
                const SCylPoint p = vc::RelativePoint({q.lat + d.lat, q.lon + d.lon}, ref);
                const bool expected = ContainsByEveryEdge(ring, p);
                ASSERT_EQ(ring.ContainsPoint(p, own), expected) << trial << " " << d.lat << " " << d.lon;
                ASSERT_EQ(ring.ContainsPoint(p, grid), expected) << trial << " " << d.lat << " " << d.lon;
                (expected ? inside : outside) += 1;
            }
        }
        EXPECT_GT(inside, 500);
        EXPECT_GT(outside, 500);
    }
}

// Asking about many holes at once must answer as asking about each alone: holes on half a lattice step,
// so that their vertices fall on the ring's vertices and edges, beside them and outside, across 180
// degrees and up to the pole; with an empty ring among them.
TEST(Ring, ContainsRingsAnswersAsContainsRingOneByOne)
{
    std::mt19937 rng(29);
    std::uniform_int_distribution<int> half(0, 12), count(3, 6), holeCount(1, 12);
    int inside = 0, outside = 0;
    for (int trial = 0; trial < 1500; ++trial)
    {
        const bool polar = trial % 5 == 4;
        // At a scale of 2 the half steps are single units: rays pass a unit beside vertices.
        const std::int32_t scale = trial % 3 == 0 ? 1000 : trial % 3 == 1 ? 10000000 : 2;
        const std::int32_t offset = trial % 2 == 0 ? 0 : 1799999000 - 3 * scale;
        const std::int32_t latOffset = polar ? geo::Lat90 - 6 * scale : 0;
        const auto at = [&](int i, int j) -> SCylPoint
        {
            std::int64_t lon = std::int64_t{j} * scale / 2 + offset;
            if (lon > geo::Lon180)
                lon -= geo::FullTurn;
            return {std::min<std::int32_t>(latOffset + i * scale / 2, geo::Lat90),
                    static_cast<std::int32_t>(lon)};
        };
        std::vector<SCylPoint> outline;
        for (const SCylPoint& p : LatticeRing(rng, scale, offset))
            outline.push_back({std::min<std::int32_t>(latOffset + p.lat, geo::Lat90), p.lon});
        const vc::CRing ring = MakeRing(outline);
        if (ring.GetCount() == 0)
            continue;
        // Some trials ask of many holes at once, as areas of archipelagos do (their vertices are ordered
        // by a radix sort).
        std::vector<vc::CRing> holes(static_cast<std::size_t>(holeCount(rng) + (trial % 10 == 9 ? 80 : 0)));
        for (vc::CRing& hole : holes)
        {
            // Mostly a small cell of the half lattice, sometimes any few of its points.
            std::vector<SCylPoint> points;
            const int i = half(rng), j = half(rng);
            if (count(rng) <= 5)
                points = {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)};
            else
                for (int k = count(rng); k > 0; --k)
                    points.push_back(at(half(rng), half(rng)));
            hole = MakeRing(points);
        }
        holes.emplace_back();
        std::shuffle(holes.begin(), holes.end(), rng);
        std::vector<const vc::CRing*> asked;
        for (const vc::CRing& hole : holes)
            asked.push_back(&hole);
        std::vector<char> answers;
        ring.ContainsRings(asked, answers);
        ASSERT_EQ(answers.size(), holes.size());
        for (std::size_t k = 0; k < holes.size(); ++k)
        {
            vc::CRing alone = ring;
            const bool expected = alone.ContainsRing(holes[k]);
            ASSERT_EQ(answers[k] != 0, expected) << trial << " " << k;
            (expected ? inside : outside) += 1;
        }
    }
    EXPECT_GT(inside, 300);
    EXPECT_GT(outside, 2000);
}

// A ring that the cleaning shortened keeps what it found on the way (area, unwrapped bounds, whether it
// stands as finished); a polygon made from it must be the one made from the same ring with all of that
// worked out again.
TEST(Ring, CleanedRingMakesThePolygonAsWhenWorkedOutAgain)
{
    std::mt19937 rng(31);
    int shortened = 0, adopted = 0;
    for (int trial = 0; trial < 3000; ++trial)
    {
        const std::int32_t scale = trial % 3 == 0 ? 1000 : 10000000;
        const std::int32_t offset = trial % 2 == 0 ? 0 : 1799999000 - 3 * scale;
        const std::vector<SCylPoint> points = LatticeRing(rng, scale, offset);
        const vc::CRing ring = MakeRing(points);
        if (ring.GetCount() == 0)
            continue;
        shortened += ring.GetCount() < static_cast<int>(points.size()) ? 1 : 0;
        adopted += ring.GetCount() < static_cast<int>(points.size()) && ring.IsAsFinished() ? 1 : 0;
        vc::CRing again = ring;
        again.ComputeUnwrapped();
        ASSERT_FALSE(again.IsAsFinished());
        ASSERT_EQ(ring.GetUnwrappedBounds(), again.GetUnwrappedBounds()) << trial;
        const double area = ring.GetArea2(0, ring.GetCount());
        ASSERT_EQ(area, again.GetArea2(0, again.GetCount())) << trial;
        vc::CPolygon kept, workedOut;
        kept.AddRing(ring, area);
        workedOut.AddRing(again);
        ASSERT_EQ(kept.GetBounds(), workedOut.GetBounds()) << trial;
        ASSERT_EQ(kept.GetUnwrappedBounds(), workedOut.GetUnwrappedBounds()) << trial;
        ASSERT_EQ(kept.GetRings().size(), workedOut.GetRings().size()) << trial;
        ASSERT_EQ(kept.GetRings().size(), 1u) << trial;
        ASSERT_EQ(kept.GetRings()[0].unwrappedBounds, workedOut.GetRings()[0].unwrappedBounds) << trial;
        ASSERT_EQ(kept.GetRingArea2(0), workedOut.GetRingArea2(0)) << trial;
        ASSERT_EQ(kept.GetVertices().size(), workedOut.GetVertices().size()) << trial;
        for (std::size_t k = 0; k < kept.GetVertices().size(); ++k)
        {
            const vc::CPolygon::SVertex& a = kept.GetVertices()[k];
            const vc::CPolygon::SVertex& b = workedOut.GetVertices()[k];
            ASSERT_TRUE(a.Position() == b.Position() && a.Unwrapped() == b.Unwrapped() && a.key == b.key)
                << trial << " " << k;
        }
    }
    EXPECT_GT(shortened, 500);
    EXPECT_GT(adopted, 100);
}

// A hole added as a ring takes the next ring number, its vertices in order, its own keys, and automatic
// keys that go on from the perimeter's for the vertices without one.
TEST(Polygon, HoleAddedAsARingKeepsOrderRingAndKeys)
{
    vc::CRing perimeter, hole;
    const std::vector<SCylPoint> outline = {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}};
    const std::vector<SCylPoint> inner = {{200, 200}, {200, 600}, {600, 600}, {600, 200}};
    for (std::size_t k = 0; k < outline.size(); ++k)
        perimeter.AddPoint(outline[k], k == 1 ? 0 : static_cast<int>(k) + 1);
    for (std::size_t k = 0; k < inner.size(); ++k)
        hole.AddPoint(inner[k], k % 2 == 0 ? 0 : static_cast<int>(k) + 11);
    perimeter.Finish();
    hole.Finish();
    ASSERT_EQ(perimeter.GetCount(), 4);
    ASSERT_EQ(hole.GetCount(), 4);
    vc::CPolygon polygon;
    polygon.AddRing(perimeter);
    polygon.AddRing(hole);
    ASSERT_EQ(polygon.GetRings().size(), 2u);
    const auto& v = polygon.GetVertices();
    ASSERT_EQ(v.size(), 8u);
    std::int32_t automatic = vc::CPolygon::FirstAutomaticKey;
    for (std::size_t k = 0; k < 4; ++k)
    {
        EXPECT_EQ(v[k].ring, 0);
        const int key = perimeter.GetVertices()[k].key;
        EXPECT_EQ(v[k].key, key == 0 ? ++automatic : key);
    }
    for (std::size_t k = 0; k < 4; ++k)
    {
        const vc::CRing::SVertex& h = hole.GetVertices()[k];
        EXPECT_EQ(v[4 + k].ring, 1);
        EXPECT_EQ(v[4 + k].Position(), h.Position());
        EXPECT_EQ(v[4 + k].key, h.key == 0 ? ++automatic : h.key) << k;
    }
}

TEST(Polygon, OrientRingsMakesThePerimeterClockwiseAndKeysTravel)
{
    std::mt19937 rng(11);
    for (int trial = 0; trial < 500; ++trial)
    {
        vc::CPolygon polygon;
        std::map<int, SCylPoint> keyed;
        const int rings = 1 + trial % 3;
        for (int r = 0; r < rings; ++r)
        {
            for (const SCylPoint& p : LatticeRing(rng, 10000000, trial % 2 == 0 ? 0 : 1750000000))
                polygon.AddPoint(p, 0);
            if (r + 1 < rings)
                polygon.FinishRing();
        }
        for (const auto& v : polygon.GetVertices())
            keyed[v.key] = v.Position();
        polygon.OrientRings();
        const auto& rs = polygon.GetRings();
        for (std::size_t r = 0; r < rs.size(); ++r)
        {
            const double area = polygon.GetRingArea2(static_cast<int>(r));
            // The areas read the vertices in place: a ring's, and a part's taking them backwards from
            // the second, equal the area of the gathered positions.
            std::vector<SCylPoint> gathered;
            std::vector<std::int32_t> backwards;
            for (int k = 0; k < rs[r].count; ++k)
            {
                gathered.push_back(polygon.GetVertices()[static_cast<std::size_t>(rs[r].first + k)].Unwrapped());
                backwards.insert(backwards.begin(), rs[r].first + (k + 1) % rs[r].count);
            }
            EXPECT_EQ(area, vc::DoubledArea(gathered)) << trial;
            vc::CPolygon::SPart part(&polygon, backwards);
            std::reverse(gathered.begin(), gathered.end());
            std::rotate(gathered.begin(), gathered.end() - 1, gathered.end());
            EXPECT_EQ(part.GetArea2(), vc::DoubledArea(gathered)) << trial;
            if (r == 0)
                EXPECT_GE(area, 0) << trial;
            else
                EXPECT_LE(area, 0) << trial;
            for (int k = 0; k < rs[r].count; ++k)
                EXPECT_EQ(polygon.GetVertices()[static_cast<std::size_t>(rs[r].first + k)].ring, static_cast<int>(r));
        }
        for (const auto& v : polygon.GetVertices())
            EXPECT_EQ(keyed.at(v.key), v.Position()) << trial;
    }
    // Keys given as 0 are numbered in order.
    vc::CPolygon polygon;
    polygon.AddPoint({0, 0}, 0);
    polygon.AddPoint({0, 10}, 7);
    polygon.AddPoint({10, 10}, 0);
    EXPECT_EQ(polygon.GetVertices()[0].key, vc::CPolygon::FirstAutomaticKey + 1);
    EXPECT_EQ(polygon.GetVertices()[1].key, 7);
    EXPECT_EQ(polygon.GetVertices()[2].key, vc::CPolygon::FirstAutomaticKey + 2);
    vc::CPolygon::SPart part(&polygon, {0, 1, 2});
    polygon.OrientRings();
    EXPECT_EQ(part.GetArea2(), 100.0 * 10 * 0 + 100.0);
}
} // namespace

namespace
{
// The union of a closed chain's segment rectangles in order, the closing one last (from, to), as the
// polygon's bounds were always built.
geo::SCylRect SegmentUnion(const std::vector<SCylPoint>& p, bool closingFirstToLast)
{
    geo::SCylRect r;
    for (std::size_t k = 1; k < p.size(); ++k)
        r = r.Union(closingFirstToLast ? geo::SCylRect(p[k - 1], p[k]) : geo::SCylRect(p[k], p[k - 1]));
    if (p.size() >= 2)
        r = r.Union(closingFirstToLast ? geo::SCylRect(p.front(), p.back()) : geo::SCylRect(p.back(), p.front()));
    return r;
}

bool SameRect(const geo::SCylRect& a, const geo::SCylRect& b)
{
    return a.north == b.north && a.south == b.south && a.east == b.east && a.west == b.west;
}
} // namespace

TEST(Polygon, BoundsAreTheUnionOfTheSegments)
{
    // Perimeters and holes of short, long and half-turn steps, near and across 180 degrees: the bounds of
    // the perimeter and of each ring's unwrapped positions are the segment-by-segment unions.
    std::mt19937 random(4242);
    int plain = 0;
    for (int round = 0; round < 3000; ++round)
    {
        const int kind = round % 4;
        const std::int32_t centre = kind == 1 ? 1795000000 : static_cast<std::int32_t>(static_cast<std::int64_t>(random() % 3000000000u) - 1500000000);
        const std::int32_t step = kind == 2 ? 900000000 : kind == 3 ? 2000000000 / 3 : 20000000;
        vc::CPolygon polygon;
        std::vector<SCylPoint> perimeter;
        for (int ringNumber = 0; ringNumber < 2; ++ringNumber)
        {
            std::vector<SCylPoint> points;
            const int n = 3 + static_cast<int>(random() % 12);
            for (int k = 0; k < n; ++k)
            {
                const std::int64_t lon = std::int64_t{centre} + static_cast<std::int64_t>(random() % (2u * step)) - step;
                const std::int64_t wrapped = lon > 1800000000 ? lon - 3600000000LL : lon < -1800000000 ? lon + 3600000000LL : lon;
                points.push_back({static_cast<std::int32_t>(random() % 1600000000u) - 800000000,
                                  static_cast<std::int32_t>(wrapped)});
            }
            const vc::CRing ring = MakeRing(points);
            if (ringNumber == 0)
                perimeter = Positions(ring);
            polygon.AddRing(ring);
        }
        if (polygon.GetRings().empty())
            continue;
        EXPECT_TRUE(SameRect(polygon.GetBounds(), SegmentUnion(perimeter, false))) << round;
        for (const vc::CPolygon::SRing& ring : polygon.GetRings())
        {
            std::vector<SCylPoint> unwrapped;
            for (std::int32_t k = 0; k < ring.count; ++k)
                unwrapped.push_back(polygon.GetVertices()[static_cast<std::size_t>(ring.first + k)].Unwrapped());
            EXPECT_TRUE(SameRect(ring.unwrappedBounds, SegmentUnion(unwrapped, true))) << round;
        }
        plain += kind == 0 ? 1 : 0;
    }
    EXPECT_GT(plain, 500);
}

TEST(Ring, BoundsAreTheUnionOfTheSegments)
{
    // Rings of short, long and half-turn steps, near and across 180 degrees, some with unset positions:
    // while points are added the bounds are the union of the segments so far, once finished that union
    // with the closing segment (and any widened spike tip) over the positions that are set, and the
    // unwrapped bounds the closed union of the unwrapped positions.
    std::mt19937 random(777);
    int plain = 0, checkedFinal = 0;
    for (int round = 0; round < 4000; ++round)
    {
        const int kind = round % 5;
        const std::int32_t centre =
            kind == 1 ? 1795000000 : static_cast<std::int32_t>(static_cast<std::int64_t>(random() % 3000000000u) - 1500000000);
        const std::int32_t step = kind == 2 ? 900000000 : kind == 3 ? 2000000000 / 3 : kind == 4 ? 5 : 20000000;
        std::vector<SCylPoint> points;
        const int n = 3 + static_cast<int>(random() % 20);
        vc::CRing ring;
        geo::SCylRect expected;
        for (int k = 0; k < n; ++k)
        {
            const std::int64_t lon = std::int64_t{centre} + static_cast<std::int64_t>(random() % (2u * step + 1)) - step;
            const std::int64_t wrapped = lon > 1800000000 ? lon - 3600000000LL : lon < -1800000000 ? lon + 3600000000LL : lon;
            SCylPoint p{static_cast<std::int32_t>(random() % 1600000000u) - 800000000, static_cast<std::int32_t>(wrapped)};
            if (kind == 4 && random() % 8 == 0)
                p = SCylPoint{};
            points.push_back(p);
            ring.AddPoint(p, k + 1);
            if (k > 0)
                expected = expected.Union(geo::SCylRect(p, points[static_cast<std::size_t>(k - 1)]));
            ASSERT_TRUE(SameRect(ring.GetBounds(), expected)) << round << ' ' << k;
        }
        std::erase_if(points, [](const SCylPoint& p) { return p.IsUnset(); });
        if (points.size() < static_cast<std::size_t>(n))
        {
            expected = geo::SCylRect();
            for (std::size_t k = 1; k < points.size(); ++k)
                expected = expected.Union(geo::SCylRect(points[k], points[k - 1]));
        }
        if (points.size() >= 2)
            expected = expected.Union(geo::SCylRect(points.back(), points.front()));
        ring.Finish();
        const auto& v = ring.GetVertices();
        if (std::count_if(v.begin(), v.end(), [](const vc::CRing::SVertex& x) { return x.key == 0; }) <= 1)
        {
            for (const vc::CRing::SVertex& x : v)
                if (x.key == 0)
                    expected = expected.Include(x.Position());
            EXPECT_TRUE(SameRect(ring.GetBounds(), expected)) << round;
            ++checkedFinal;
        }
        if (v.empty())
            continue;
        std::vector<SCylPoint> unwrapped;
        for (const vc::CRing::SVertex& x : v)
            unwrapped.push_back(x.Unwrapped());
        EXPECT_TRUE(SameRect(ring.GetUnwrappedBounds(), SegmentUnion(unwrapped, true))) << round;
        plain += kind == 0 ? 1 : 0;
    }
    EXPECT_GT(plain, 500);
    EXPECT_GT(checkedFinal, 3000);
}

TEST(Ring, RunsOfPointsAddAsOneAtATime)
{
    // Runs taken forwards and backwards, empty ones among them, some with a far end after them, near and
    // across 180 degrees, elsewhere with unset positions: the vertices, keys and bounds match adding the
    // same points one by one, after each run and once finished.
    std::mt19937 random(4242);
    const auto sameVertices = [](const vc::CRing& a, const vc::CRing& b)
    {
        return std::equal(a.GetVertices().begin(), a.GetVertices().end(), b.GetVertices().begin(),
                          b.GetVertices().end(),
                          [](const vc::CRing::SVertex& x, const vc::CRing::SVertex& y)
                          {
                              return x.lat == y.lat && x.lon == y.lon && x.unwrappedLat == y.unwrappedLat &&
                                     x.unwrappedLon == y.unwrappedLon && x.key == y.key;
                          });
    };
    for (int round = 0; round < 2000; ++round)
    {
        const std::int32_t centre =
            round % 3 == 0 ? 1795000000 : static_cast<std::int32_t>(static_cast<std::int64_t>(random() % 3000000000u) - 1500000000);
        const std::int32_t step = round % 4 == 0 ? 900000000 : 20000000;
        vc::CRing one, runs;
        int key = 1;
        for (int r = 0, count = 1 + static_cast<int>(random() % 5); r < count; ++r)
        {
            std::vector<SCylPoint> points(random() % 7);
            for (SCylPoint& p : points)
            {
                const std::int64_t lon = std::int64_t{centre} + static_cast<std::int64_t>(random() % (2u * step + 1)) - step;
                const std::int64_t wrapped = lon > 1800000000 ? lon - 3600000000LL : lon < -1800000000 ? lon + 3600000000LL : lon;
                p = round % 3 != 0 && random() % 10 == 0 ? SCylPoint{}
                                       : SCylPoint{static_cast<std::int32_t>(random() % 1600000000u) - 800000000,
                                                   static_cast<std::int32_t>(wrapped)};
            }
            const bool backwards = random() % 2 == 0;
            // Every third run brings its far end as an edge does, the last of its points or an unset one.
            const bool withEnd = r % 3 == 1;
            const SCylPoint end = points.empty() || random() % 4 == 0 ? SCylPoint{} : points.back();
            if (withEnd)
                runs.AddPoints(points.data(), points.size(), backwards, key, end);
            else
                runs.AddPoints(points.data(), points.size(), backwards, key);
            if (backwards)
                std::reverse(points.begin(), points.end());
            if (withEnd)
                points.push_back(end);
            for (const SCylPoint& p : points)
                one.AddPoint(p, key++);
            ASSERT_TRUE(sameVertices(one, runs)) << round << ' ' << r;
            ASSERT_TRUE(SameRect(one.GetBounds(), runs.GetBounds())) << round << ' ' << r;
        }
        one.Finish();
        runs.Finish();
        ASSERT_TRUE(sameVertices(one, runs)) << round;
        ASSERT_TRUE(SameRect(one.GetBounds(), runs.GetBounds())) << round;
        ASSERT_TRUE(SameRect(one.GetUnwrappedBounds(), runs.GetUnwrappedBounds())) << round;
    }
}

namespace
{
// The cleaning as first written: every distance measured afresh, longitudes made relative each time.
// Positions in range; the bounds are the ring's before Finish.
struct SCleaned
{
    std::vector<vc::CRing::SVertex> vertices;
    geo::SCylRect bounds;
};
// Long and thin, along a meridian or a parallel: most turns are sharp, so spikes are removed or widened.
std::vector<SCylPoint> ThinRing(std::mt19937& rng, bool alongMeridian, std::int32_t offset)
{
    std::uniform_int_distribution<int> count(3, 30), along(0, 20000000), across(0, 4000);
    std::vector<SCylPoint> points(static_cast<std::size_t>(count(rng)));
    for (SCylPoint& p : points)
    {
        std::int64_t lon = std::int64_t{across(rng)} + offset;
        if (lon > geo::Lon180)
            lon -= geo::FullTurn;
        p = alongMeridian ? SCylPoint{along(rng), static_cast<std::int32_t>(lon)}
                          : SCylPoint{across(rng), static_cast<std::int32_t>(lon - across(rng) + along(rng) / 4)};
        if (p.lon > geo::Lon180)
            p.lon = static_cast<std::int32_t>(p.lon - geo::FullTurn);
    }
    return points;
}

SCleaned ReferenceClean(std::vector<vc::CRing::SVertex> v, geo::SCylRect bounds)
{
    const auto lonDifference = [](std::int32_t a, std::int32_t b)
    {
        std::int64_t d = std::int64_t{b} - a;
        return d > geo::Lon180 ? d - geo::FullTurn : d < -geo::Lon180 ? d + geo::FullTurn : d;
    };
    if (v.size() >= 2)
        bounds = bounds.Union(geo::SCylRect(v.back().Position(), v.front().Position()));
    const std::int32_t ref = bounds.GetCentre().lon;
    std::size_t i = 0;
    while (i < v.size() && v.size() >= 2)
    {
        const std::size_t n = v.size();
        const SCylPoint prev = v[i == 0 ? n - 1 : i - 1].Position(), cur = v[i].Position(),
                        next = v[i + 1 == n ? 0 : i + 1].Position();
        const std::size_t restart = (i == 0 || i + 1 == n) ? 0 : i - 1;
        if (prev == cur || next == prev)
        {
            v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
            i = restart;
            continue;
        }
        const double dPN = vc::Distance2(prev, next, ref), dPC = vc::Distance2(prev, cur, ref),
                     dNC = vc::Distance2(next, cur, ref);
        if (vc::Orientation(prev, cur, next) == 0)
        {
            const std::int64_t s = lonDifference(cur.lon, prev.lon) - lonDifference(cur.lon, next.lon);
            if (dPN <= dPC || dPN <= dNC || (s < 0 ? -s : s) <= 1799990000)
            {
                v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
                i = restart;
                continue;
            }
            ++i;
            continue;
        }
        const double m = std::max({dPN, dPC, dNC});
        if (dPN < m)
        {
            const double lp = vc::RelativeLongitude(prev.lon, ref), lc = vc::RelativeLongitude(cur.lon, ref),
                         ln = vc::RelativeLongitude(next.lon, ref);
            const double r = (static_cast<double>(cur.lat) - prev.lat) * (ln - lp) -
                             (lc - lp) * (static_cast<double>(next.lat) - prev.lat);
            if (4 * r * r / m < std::min(dPC, dNC))
            {
                if (std::fabs(r) * 100000 < m)
                {
                    v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
                    i = restart;
                    continue;
                }
                if (std::fabs(r) * 1000 < m)
                {
                    const bool eIsPrev = dNC < dPC;
                    const SCylPoint e = eIsPrev ? prev : next;
                    const double k = (((r < 0) == eIsPrev) ? -1.0 : 1.0) * 5 / std::sqrt(std::max(dPC, dNC));
                    std::int64_t lon = cur.lon + static_cast<std::int64_t>(std::trunc((double(e.lat) - cur.lat) * k));
                    lon = lon > geo::Lon180 ? lon - geo::FullTurn : lon < -geo::Lon180 ? lon + geo::FullTurn : lon;
                    std::int64_t lat = cur.lat - static_cast<std::int64_t>(
                                                     std::trunc(static_cast<double>(lonDifference(cur.lon, e.lon)) * k));
                    lat = std::clamp<std::int64_t>(lat, -geo::Lat90, geo::Lat90);
                    vc::CRing::SVertex added;
                    added.lat = static_cast<std::int32_t>(lat);
                    added.lon = static_cast<std::int32_t>(lon);
                    v.insert(v.begin() + static_cast<std::ptrdiff_t>(eIsPrev ? i : i + 1), added);
                    bounds = bounds.Include(added.Position());
                    i = restart;
                    continue;
                }
            }
        }
        ++i;
    }
    if (v.size() < 3)
        v.clear();
    return {v, bounds};
}
} // namespace

TEST(Ring, FinishCleansAsEveryDistanceMeasuredAfresh)
{
    // Lattice rings (repeats, collinear runs, turning back) and thin rings (spikes removed or widened),
    // near and across 180 degrees: the same vertices, keys and bounds as the plain cleaning, unwrapped
    // about the centre of those bounds.
    std::mt19937 rng(515);
    int widened = 0, removed = 0;
    for (int trial = 0; trial < 6000; ++trial)
    {
        std::vector<SCylPoint> points;
        const std::int32_t offset = trial % 3 == 0 ? 1799999000 - 30000 : trial % 3 == 1 ? -3000000 : 0;
        if (trial % 2 == 0)
            points = LatticeRing(rng, trial % 4 == 0 ? 1000 : 10000000, offset);
        else
            points = ThinRing(rng, trial % 4 == 1, offset);
        vc::CRing ring;
        int key = 1;
        for (const SCylPoint& p : points)
            ring.AddPoint(p, key++);
        const SCleaned expected = ReferenceClean(ring.GetVertices(), ring.GetBounds());
        ring.Finish();
        const auto& got = ring.GetVertices();
        ASSERT_EQ(got.size(), expected.vertices.size()) << trial;
        for (std::size_t k = 0; k < got.size(); ++k)
        {
            ASSERT_EQ(got[k].Position(), expected.vertices[k].Position()) << trial << ' ' << k;
            ASSERT_EQ(got[k].key, expected.vertices[k].key) << trial << ' ' << k;
            ASSERT_EQ(got[k].Unwrapped(), vc::RelativePoint(got[k].Position(), expected.bounds.GetCentre().lon))
                << trial << ' ' << k;
            widened += got[k].key == 0 ? 1 : 0;
        }
        ASSERT_TRUE(SameRect(ring.GetBounds(), expected.bounds)) << trial;
        removed += got.size() < points.size() ? 1 : 0;
    }
    EXPECT_GT(widened, 100);
    EXPECT_GT(removed, 1000);
}

TEST(Ring, FinishOfSmoothRingsAndOfOnesChangedAnywhere)
{
    // Wobbly circles, which the cleaning leaves whole, and the same with one flaw at a random place (a
    // repeat, a point on a straight stretch, a thin spike, a position beyond a pole or 180), near and across
    // 180 degrees: the vertices, keys and bounds of the plain cleaning, the unwrapped bounds as the union
    // of the unwrapped segments, and the area over the unwrapped positions.
    std::mt19937 rng(8080);
    int whole = 0, changed = 0;
    for (int trial = 0; trial < 4000; ++trial)
    {
        const int n = 3 + static_cast<int>(rng() % 200);
        const double radius = 100.0 + static_cast<double>(rng() % 50000000);
        const std::int64_t centreLon = trial % 3 == 0 ? geo::Lon180 - static_cast<std::int64_t>(rng() % 60000000)
                                       : trial % 3 == 1 ? -3000000
                                                        : 0;
        const auto wrap = [](std::int64_t lon)
        { return static_cast<std::int32_t>(lon > geo::Lon180 ? lon - geo::FullTurn : lon); };
        std::vector<SCylPoint> points;
        for (int k = 0; k < n; ++k)
        {
            const double a = -2 * std::numbers::pi * k / n;
            const double wobble = 1 + 0.05 * (static_cast<double>(rng() % 1000) / 1000 - 0.5);
            points.push_back({static_cast<std::int32_t>(radius * wobble * std::cos(a)),
                              wrap(centreLon + static_cast<std::int64_t>(radius * wobble * std::sin(a)))});
        }
        const auto at = static_cast<std::size_t>(rng() % static_cast<unsigned>(n));
        const SCylPoint p = points[at], q = points[(at + 1) % points.size()];
        switch (trial % 5)
        {
        case 1:
            points.insert(points.begin() + static_cast<std::ptrdiff_t>(at), p);
            break;
        case 2:
            if (std::abs(std::int64_t{q.lon} - p.lon) < geo::Lon180 && (q.lat - p.lat) % 2 == 0 && (q.lon - p.lon) % 2 == 0)
                points.insert(points.begin() + static_cast<std::ptrdiff_t>(at + 1),
                              SCylPoint{p.lat + (q.lat - p.lat) / 2, p.lon + (q.lon - p.lon) / 2});
            break;
        case 3:
            points.insert(points.begin() + static_cast<std::ptrdiff_t>(at + 1),
                          SCylPoint{std::clamp(p.lat + static_cast<std::int32_t>(rng() % 2 == 0 ? 3 * radius : -3 * radius),
                                               -geo::Lat90, geo::Lat90),
                                    p.lon + 1});
            break;
        case 4:
        {
            // Beyond either pole, or beyond 180 degrees.
            const SCylPoint misplaced[] = {{geo::Lat90 + 1, p.lon}, {-geo::Lat90 - 1, p.lon}, {p.lat, -geo::Lon180 - 1}};
            points.insert(points.begin() + static_cast<std::ptrdiff_t>(at), misplaced[trial / 5 % 3]);
            break;
        }
        default:
            break;
        }
        vc::CRing ring;
        vc::CRing placed;
        int key = 1;
        for (const SCylPoint& point : points)
        {
            if (std::abs(point.lat) <= geo::Lat90 && std::abs(point.lon) <= geo::Lon180)
                placed.AddPoint(point, key);
            ring.AddPoint(point, key++);
        }
        const SCleaned expected = ReferenceClean(placed.GetVertices(), placed.GetBounds());
        ring.Finish();
        const auto& got = ring.GetVertices();
        ASSERT_EQ(got.size(), expected.vertices.size()) << trial;
        const std::int32_t ref = expected.bounds.GetCentre().lon;
        std::vector<SCylPoint> unwrapped;
        for (std::size_t k = 0; k < got.size(); ++k)
        {
            ASSERT_EQ(got[k].Position(), expected.vertices[k].Position()) << trial << ' ' << k;
            ASSERT_EQ(got[k].key, expected.vertices[k].key) << trial << ' ' << k;
            unwrapped.push_back(vc::RelativePoint(got[k].Position(), ref));
            ASSERT_EQ(got[k].Unwrapped(), unwrapped.back()) << trial << ' ' << k;
        }
        ASSERT_TRUE(SameRect(ring.GetBounds(), expected.bounds)) << trial;
        geo::SCylRect unwrappedBounds;
        for (std::size_t k = 0; k < unwrapped.size(); ++k)
            unwrappedBounds = unwrappedBounds.Union(geo::SCylRect(unwrapped[k], unwrapped[(k + 1) % unwrapped.size()]));
        ASSERT_TRUE(SameRect(ring.GetUnwrappedBounds(), unwrappedBounds)) << trial;
        ASSERT_EQ(ring.GetArea2(0, ring.GetCount()), vc::DoubledArea(unwrapped)) << trial;
        ASSERT_EQ(ring.IsClockwise(), vc::DoubledArea(unwrapped) >= 0) << trial;
        // The area found while cleaning goes with the vertices: a copy keeps it, a change measures anew.
        vc::CRing reversed = ring;
        ASSERT_EQ(reversed.GetArea2(0, reversed.GetCount()), vc::DoubledArea(unwrapped)) << trial;
        reversed.Reverse();
        std::reverse(unwrapped.begin(), unwrapped.end());
        ASSERT_EQ(reversed.GetArea2(0, reversed.GetCount()), vc::DoubledArea(unwrapped)) << trial;
        if (trial % 7 == 0 && ring.GetCount() > 0)
        {
            ring.AddPoint(SCylPoint{ring.GetVertices().front().lat + 100000, ring.GetVertices().front().lon}, 0);
            ring.ComputeUnwrapped();
            std::vector<SCylPoint> grown;
            for (const auto& v : ring.GetVertices())
                grown.push_back(v.Unwrapped());
            ASSERT_EQ(ring.GetArea2(0, ring.GetCount()), vc::DoubledArea(grown)) << trial;
        }
        (got.size() == points.size() ? whole : changed) += 1;
    }
    EXPECT_GT(whole, 1000);
    EXPECT_GT(changed, 1000);
}

TEST(Ring, AreaOfRingsTooLargeFor64Bits)
{
    // Ellipses reaching nearly to both poles and nearly half a turn either way of their centre, one
    // way round and the other, centred on 0 and on 180 degrees: the doubled area passes 2^63, so the
    // cleaning's sum must carry beyond 64 bits, and it must equal the sum over the unwrapped positions.
    for (const std::int64_t centre : {std::int64_t{0}, std::int64_t{geo::Lon180}})
        for (const bool clockwise : {true, false})
        {
            std::vector<SCylPoint> points;
            const int n = 40;
            for (int k = 0; k < n; ++k)
            {
                const double a = 2 * std::numbers::pi * (clockwise ? k : n - k) / n;
                std::int64_t lon = centre + std::llround(1.75e9 * std::sin(a));
                if (lon > geo::Lon180)
                    lon -= geo::FullTurn;
                points.push_back({static_cast<std::int32_t>(std::lround((geo::Lat90 - 1000) * std::cos(a))),
                                  static_cast<std::int32_t>(lon)});
            }
            const vc::CRing ring = MakeRing(points);
            ASSERT_EQ(ring.GetCount(), n) << centre << clockwise;
            ASSERT_TRUE(ring.IsAsFinished()) << centre << clockwise;
            const double expected =
                vc::DoubledArea(n, [&](int k) { return ring.GetVertices()[static_cast<std::size_t>(k)].Unwrapped(); });
            EXPECT_GT(std::fabs(expected), 0x1p63) << centre << clockwise;
            EXPECT_EQ(ring.GetArea2(0, n), expected) << centre << clockwise;
            EXPECT_EQ(ring.IsClockwise(), clockwise) << centre << clockwise;
        }
}

TEST(Polygon, RingsCleanedAlreadyAreTakenAsTheyAre)
{
    // A finished ring added to a polygon, first or as a hole, gives the same polygon as its vertices
    // added raw and cleaned there. Wide lattice rings anywhere, some with latitudes beyond the poles that
    // the ring drops, make the two reference longitudes differ now and then; thin rings have spikes
    // widened, which moves the ring's centre after its cleaning.
    std::mt19937 rng(77);
    const auto raw = [](const vc::CRing& ring)
    {
        vc::CRing copy;
        for (const vc::CRing::SVertex& v : ring.GetVertices())
            copy.AddPoint(v.Position(), v.key);
        return copy;
    };
    const auto same = [](const vc::CPolygon& a, const vc::CPolygon& b)
    {
        if (a.GetVertices().size() != b.GetVertices().size() || a.GetRings().size() != b.GetRings().size() ||
            !SameRect(a.GetBounds(), b.GetBounds()) || !SameRect(a.GetUnwrappedBounds(), b.GetUnwrappedBounds()))
            return false;
        for (std::size_t k = 0; k < a.GetVertices().size(); ++k)
        {
            const auto& x = a.GetVertices()[k];
            const auto& y = b.GetVertices()[k];
            if (x.Position() != y.Position() || x.Unwrapped() != y.Unwrapped() || x.key != y.key || x.ring != y.ring)
                return false;
        }
        for (std::size_t r = 0; r < a.GetRings().size(); ++r)
            if (a.GetRings()[r].first != b.GetRings()[r].first || a.GetRings()[r].count != b.GetRings()[r].count ||
                !SameRect(a.GetRings()[r].unwrappedBounds, b.GetRings()[r].unwrappedBounds))
                return false;
        return true;
    };
    int refsDiffer = 0;
    for (int trial = 0; trial < 30000; ++trial)
    {
        const std::int32_t scale = trial % 3 == 0 ? 150000000 + trial / 3 % 7 * 50000000 : trial % 3 == 1 ? 10000000 : 1000;
        std::int32_t offset = trial % 2 == 0 ? 1799999000 - 3 * scale : -2 * scale;
        if (trial % 3 == 0)
            offset = static_cast<std::int32_t>(static_cast<std::int64_t>(rng() % 3600000000u) - 1800000000);
        vc::CRing ring;
        int key = 1;
        const auto pts = trial % 4 == 3 ? ThinRing(rng, trial % 8 == 3, offset) : LatticeRing(rng, scale, offset);
        for (const SCylPoint& p : pts)
            ring.AddPoint(p, key++);
        ring.Finish();
        vc::CPolygon cleaned, plain;
        cleaned.AddRing(ring);
        plain.AddRing(raw(ring));
        ASSERT_TRUE(same(cleaned, plain)) << trial;
        if (!ring.GetVertices().empty())
            refsDiffer += cleaned.GetBounds().GetCentre().lon != ring.GetCleanedAbout() ? 1 : 0;
        // As a hole of a ring round it.
        vc::CRing outer;
        // Worked out in 64 bits: seven times the largest scales leaves the 32-bit range.
        const std::int64_t far = std::min<std::int64_t>(7 * std::int64_t(scale), INT32_MAX);
        const std::int64_t west = std::int64_t(offset) - 1, east = std::int64_t(offset) + 7 * std::int64_t(scale);
        for (const auto& [lat, lon] : {std::pair{std::int64_t(-1), west}, std::pair{far, west}, std::pair{far, east},
                                       std::pair{std::int64_t(-1), east}})
            outer.AddPoint({static_cast<std::int32_t>(lat),
                            static_cast<std::int32_t>(lon > geo::Lon180 ? lon - geo::FullTurn : lon)},
                           0);
        outer.Finish();
        vc::CPolygon withHole, withRawHole;
        withHole.AddRing(outer);
        withRawHole.AddRing(outer);
        withHole.AddRing(ring);
        withRawHole.AddRing(raw(ring));
        ASSERT_TRUE(same(withHole, withRawHole)) << trial;
    }
    EXPECT_GT(refsDiffer, 20);
}
