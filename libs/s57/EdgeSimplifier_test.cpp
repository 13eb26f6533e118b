#include "s57/EdgeSimplifier.h"
#include "s57/EdgeTesting.h"

#include "testing/TestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using geo::SCylPoint;
using s57::CEdgeSimplifier;

namespace
{
pvc::CDistance Degrees(double d)
{
    return pvc::CDistance(d * 60, pvc::CDistance::NauticalMiles);
}

// Test-side geometry in the simplifier's plane: degrees, longitude scaled by a cosine.
struct SPlane
{
    double c;
    // Longitude difference the short way round, scaled.
    double Dx(const SCylPoint& p, const SCylPoint& a) const
    {
        double d = (static_cast<double>(p.lon) - a.lon) * 1e-7;
        if (std::abs(d) > 180)
            d -= d > 0 ? 360 : -360;
        return d * c;
    }
    double SegmentDistance(const SCylPoint& p, const SCylPoint& a, const SCylPoint& b) const
    {
        const double dx = Dx(b, a), dy = (static_cast<double>(b.lat) - a.lat) * 1e-7;
        const double px = Dx(p, a), py = (static_cast<double>(p.lat) - a.lat) * 1e-7;
        const double len2 = dx * dx + dy * dy;
        const double u = len2 > 0 ? std::clamp((px * dx + py * dy) / len2, 0.0, 1.0) : 0.0;
        return std::hypot(px - u * dx, py - u * dy);
    }
};

struct SP
{
    std::int64_t lat, lon;
    friend bool operator==(const SP&, const SP&) = default;
};

int Orientation(const SP& a, const SP& b, const SP& c)
{
    const std::int64_t v = (b.lon - a.lon) * (c.lat - a.lat) - (b.lat - a.lat) * (c.lon - a.lon);
    return (v > 0) - (v < 0);
}

// Exact test of two segments meeting anywhere (ends included).
bool Meet(const SP& a, const SP& b, const SP& c, const SP& d)
{
    const int o1 = Orientation(a, b, c), o2 = Orientation(a, b, d), o3 = Orientation(c, d, a), o4 = Orientation(c, d, b);
    if (o1 != o2 && o3 != o4)
        return true;
    const auto on = [](const SP& p, const SP& q, const SP& r)
    {
        return std::min(p.lon, q.lon) <= r.lon && r.lon <= std::max(p.lon, q.lon) && std::min(p.lat, q.lat) <= r.lat &&
               r.lat <= std::max(p.lat, q.lat);
    };
    return (o1 == 0 && on(a, b, c)) || (o2 == 0 && on(a, b, d)) || (o3 == 0 && on(c, d, a)) || (o4 == 0 && on(c, d, b));
}

// Non-neighbouring segments never meet; neighbours meet only at their shared vertex. Longitudes are
// unwrapped along the line first, so a line running across 180 degrees stays continuous.
bool IsSimple(const std::vector<SCylPoint>& points)
{
    std::vector<SP> v;
    for (const SCylPoint& p : points)
    {
        std::int64_t lon = p.lon;
        if (!v.empty())
        {
            std::int64_t d = lon - v.back().lon;
            d -= geo::FullTurn * ((d > geo::Lon180) - (d < -geo::Lon180));
            lon = v.back().lon + d;
        }
        v.push_back({p.lat, lon});
    }
    const std::size_t n = v.size();
    for (std::size_t i = 0; i + 1 < n; ++i)
        for (std::size_t j = i + 2; j + 1 < n; ++j)
        {
            const bool closing = i == 0 && j + 2 == n && v.front() == v.back();
            if (!closing && Meet(v[i], v[i + 1], v[j], v[j + 1]))
                return false;
        }
    return true;
}

std::vector<SCylPoint> Koch(int depth)
{
    std::vector<std::pair<double, double>> pts{{0, 0}, {0, 1}};
    for (int d = 0; d < depth; ++d)
    {
        std::vector<std::pair<double, double>> next{pts[0]};
        for (std::size_t i = 1; i < pts.size(); ++i)
        {
            const auto [y0, x0] = pts[i - 1];
            const auto [y1, x1] = pts[i];
            const double dy = (y1 - y0) / 3, dx = (x1 - x0) / 3;
            const double s = std::sin(std::numbers::pi / 3), c = 0.5;
            next.push_back({y0 + dy, x0 + dx});
            next.push_back({y0 + dy + (dy * c + dx * s), x0 + dx + (dx * c - dy * s)});
            next.push_back({y0 + 2 * dy, x0 + 2 * dx});
            next.push_back(pts[i]);
        }
        pts = std::move(next);
    }
    std::vector<SCylPoint> out;
    for (const auto& [y, x] : pts)
        out.push_back({static_cast<std::int32_t>(std::lround(y * 1e7 * 2 + 500000000)),
                       static_cast<std::int32_t>(std::lround(x * 1e7 * 2 + 100000000))});
    return out;
}

std::vector<SCylPoint> MonotoneWalk(std::mt19937& rng, int n)
{
    std::uniform_int_distribution<int> dx(1, 20000), dy(-30000, 30000);
    std::vector<SCylPoint> v{{-300000000, 1790000000}};
    for (int i = 1; i < n; ++i)
    {
        std::int64_t lon = v.back().lon + dx(rng);
        if (lon > geo::Lon180)
            lon -= geo::FullTurn; // runs on across 180 degrees
        v.push_back({v.back().lat + dy(rng), static_cast<std::int32_t>(lon)});
    }
    return v;
}

// The walk moved north to about 89 degrees, with one vertex beyond 89.9.
std::vector<SCylPoint> NearPole(std::mt19937& rng, int n, std::size_t pole)
{
    std::vector<SCylPoint> v = MonotoneWalk(rng, n);
    for (SCylPoint& p : v)
        p.lat += 1190000000;
    v[pole].lat = 899500000;
    return v;
}

// A coil of about 32 turns around a centre longitude, turns 0.0006 degree apart: chords near the
// tolerance meet the neighbouring turns, far from them along the edge.
std::vector<SCylPoint> Coil(int n, std::int64_t centreLon)
{
    std::vector<SCylPoint> v;
    for (int i = 0; i < n; ++i)
    {
        const double a = i * 0.05, r = 0.02 * (1 - static_cast<double>(i) / n);
        std::int64_t lon = centreLon + std::lround(r * std::cos(a) * 1e7);
        lon -= geo::FullTurn * ((lon > geo::Lon180) - (lon < -geo::Lon180));
        v.push_back({static_cast<std::int32_t>(std::lround((50 + r * std::sin(a)) * 1e7)), static_cast<std::int32_t>(lon)});
    }
    return v;
}

// Midpoint displacement along a parallel: a ragged line of 2^levels + 1 vertices that fills little of
// its bounds, so the crossing checks search runs of the edge rather than a grid.
std::vector<SCylPoint> Ragged(int levels, unsigned seed)
{
    const std::vector<double> lat = s57test::MidpointDisplacement(levels, seed, 0.01);
    std::vector<SCylPoint> v;
    for (std::size_t i = 0; i < lat.size(); ++i)
        v.push_back({static_cast<std::int32_t>(std::lround((50 + lat[i]) * 1e7)),
                     static_cast<std::int32_t>(i * 20000000 / (lat.size() - 1))});
    return v;
}

// The ragged line run back and forth in rows a small gap apart: chords of one row meet the next row,
// far from them along the edge.
std::vector<SCylPoint> Folded(int levels, unsigned seed, int rows, std::int32_t gap)
{
    const std::vector<SCylPoint> line = Ragged(levels, seed);
    std::vector<SCylPoint> v;
    for (int r = 0; r < rows; ++r)
        for (std::size_t i = 0; i < line.size(); ++i)
        {
            const SCylPoint& p = line[r % 2 == 0 ? i : line.size() - 1 - i];
            v.push_back({p.lat + r * gap, p.lon});
        }
    return v;
}

// The ragged line out and back, the way back waving across the way out: chords of the way back meet
// chords kept on the way out, far back along the edge.
std::vector<SCylPoint> OutAndBack(int levels, unsigned seed, std::int32_t amplitude, double waves)
{
    const std::vector<SCylPoint> line = Ragged(levels, seed);
    std::vector<SCylPoint> v = line;
    for (std::size_t k = line.size(); k-- > 0;)
    {
        const double phase = 2 * std::numbers::pi * waves * static_cast<double>(k) / static_cast<double>(line.size());
        v.push_back({line[k].lat + static_cast<std::int32_t>(amplitude * std::sin(phase)), line[k].lon + 3});
    }
    return v;
}

// The ragged line with a hook at each end, straight across its middle in runs of `extra` vertices: the
// only part of the edge before (or after) a chord of the middle that reaches it is one short run.
std::vector<SCylPoint> Hooked(int levels, unsigned seed, int extra, double at)
{
    const std::vector<SCylPoint> line = Ragged(levels, seed);
    const auto x = static_cast<std::int32_t>(line.back().lon * at);
    std::vector<SCylPoint> v;
    const auto straight = [&v, extra](SCylPoint a, SCylPoint b)
    {
        for (int k = 0; k < extra; ++k)
            v.push_back({static_cast<std::int32_t>(a.lat + (std::int64_t{b.lat} - a.lat) * k / extra),
                         static_cast<std::int32_t>(a.lon + (std::int64_t{b.lon} - a.lon) * k / extra)});
    };
    straight({499000000, x}, {501000000, x});
    straight({501000000, x}, line.front());
    v.insert(v.end(), line.begin(), line.end());
    straight(line.back(), {501000000, x + 1000});
    straight({501000000, x + 1000}, {499000000, x + 1000});
    v.push_back({499000000, x + 1000});
    return v;
}

// Teeth close together: a plain chord-splitting simplifier would cut across them.
std::vector<SCylPoint> Comb(int teeth)
{
    std::vector<SCylPoint> v;
    for (int i = 0; i < teeth; ++i)
    {
        v.push_back({0, i * 1000});
        v.push_back({200000, i * 1000});
        v.push_back({200000, i * 1000 + 500});
        v.push_back({0, i * 1000 + 500});
    }
    return v;
}

// A closed circle of n vertices clockwise from north, as the benchmark cells draw areas.
std::vector<SCylPoint> Circle(int n, std::int32_t radius, std::int64_t centreLon)
{
    std::vector<SCylPoint> v;
    for (int i = 0; i < n; ++i)
    {
        const double a = 2 * std::numbers::pi * i / n;
        std::int64_t lon = centreLon + static_cast<std::int64_t>(radius * std::sin(a));
        lon -= geo::FullTurn * ((lon > geo::Lon180) - (lon < -geo::Lon180));
        v.push_back({500000000 + static_cast<std::int32_t>(radius * std::cos(a)), static_cast<std::int32_t>(lon)});
    }
    v.push_back(v.front());
    return v;
}

// Two arms a small gap apart joined round a half circle at the west end: chords along one arm pass
// close to the other.
std::vector<SCylPoint> Horseshoe(int armVertices, std::int32_t gap)
{
    std::vector<SCylPoint> v;
    const std::int32_t length = 100000, half = gap / 2;
    for (int i = 0; i < armVertices; ++i)
        v.push_back({half, length - length * i / armVertices});
    for (int i = 0; i <= 16; ++i)
    {
        const double a = std::numbers::pi * i / 16;
        v.push_back({static_cast<std::int32_t>(half * std::cos(a)), static_cast<std::int32_t>(-half * std::sin(a))});
    }
    for (int i = 1; i <= armVertices; ++i)
        v.push_back({-half, length * i / armVertices});
    return v;
}

// Every k-th inner vertex with its longitude unset: the rectangles of segments and chords at such a vertex
// no longer follow the path's longitudes.
std::vector<SCylPoint> UnsetEvery(std::vector<SCylPoint> v, std::size_t k)
{
    for (std::size_t i = k; i + 1 < v.size(); i += k)
        v[i].lon = geo::UnsetCoordinate;
    return v;
}

// Latitudes and longitudes swapped: a line along a parallel becomes one along a meridian, one run of
// latitude where it had many.
std::vector<SCylPoint> Transposed(std::vector<SCylPoint> v)
{
    for (SCylPoint& p : v)
        p = {p.lon, p.lat};
    return v;
}

// The vertex scan four lanes at a time (where the processor has them) or two, for the guard's lifetime.
struct SLaneWidth
{
    explicit SLaneWidth(bool wide) { CEdgeSimplifier::AllowWideLanes(wide); }
    ~SLaneWidth() { CEdgeSimplifier::AllowWideLanes(true); }
    SLaneWidth(const SLaneWidth&) = delete;
    SLaneWidth& operator=(const SLaneWidth&) = delete;
};

std::vector<SCylPoint> Simplified(const std::vector<SCylPoint>& v, double toleranceDegrees, double* c = nullptr)
{
    CEdgeSimplifier s(v.front(), {v.begin() + 1, v.end() - 1}, v.back());
    s.Simplify(Degrees(toleranceDegrees));
    if (c)
    {
        geo::SCylRect r;
        for (std::size_t i = 1; i < v.size(); ++i)
            r = r.Union(geo::SCylRect(v[i - 1], v[i]));
        *c = std::cos(r.GetCentre().lat * 1e-7 * std::numbers::pi / 180);
    }
    return s.GetVertices();
}
} // namespace

TEST(EdgeSimplifier, StaysWithinToleranceAndSimple)
{
    std::mt19937 rng(7);
    struct SShape
    {
        const char* name;
        std::vector<SCylPoint> v;
    };
    std::vector<SShape> shapes{{"koch", Koch(5)}, {"comb", Comb(60)}};
    for (int i = 0; i < 4; ++i)
        shapes.push_back({"walk", MonotoneWalk(rng, 3000)});
    for (const SShape& shape : shapes)
        for (const double t : {0.00001, 0.0003, 0.01})
        {
            SCOPED_TRACE(testing::Message() << shape.name << " at " << t);
            ASSERT_TRUE(IsSimple(shape.v));
            double c = 1;
            const std::vector<SCylPoint> out = Simplified(shape.v, t, &c);
            ASSERT_GE(out.size(), 2u);
            EXPECT_EQ(out.front(), shape.v.front());
            EXPECT_EQ(out.back(), shape.v.back());
            EXPECT_LE(out.size(), shape.v.size());
            EXPECT_TRUE(IsSimple(out));
            // Every dropped vertex lies within the tolerance of the chord that replaced it.
            const SPlane plane{c};
            std::size_t k = 0;
            double worst = 0;
            for (std::size_t i = 1; i + 1 < shape.v.size(); ++i)
            {
                if (k + 1 < out.size() && shape.v[i] == out[k + 1])
                {
                    ++k;
                    continue;
                }
                ASSERT_LT(k + 1, out.size());
                worst = std::max(worst, plane.SegmentDistance(shape.v[i], out[k], out[k + 1]));
            }
            EXPECT_EQ(k + 2, out.size()); // the kept vertices are a subsequence
            EXPECT_LE(worst, t * (1 + 1e-9));
        }
}

TEST(EdgeSimplifier, KeepsPoleVerticesAndShortEdges)
{
    // A straight run along a meridian past 89.9 degrees keeps the vertex there, whatever the tolerance.
    const std::vector<SCylPoint> v{{890000000, 0}, {895000000, 0}, {899500000, 0}, {899700000, 0}};
    EXPECT_EQ(Simplified(v, 1.0), (std::vector<SCylPoint>{{890000000, 0}, {899500000, 0}, {899700000, 0}}));
    // Just past 89.9 degrees either way the two vertices stay; at 89.9 (in units) they go.
    for (const std::int32_t sign : {1, -1})
        for (const auto& [lat, kept] : {std::pair{899000001, true}, {899000000, false}, {898999999, false}})
        {
            const std::vector<SCylPoint> line{{sign * 898000000, 0},    {sign * lat, 1000}, {sign * 895000000, 2000},
                                              {sign * lat, 3000}, {sign * 898000000, 4000}};
            const std::vector<SCylPoint> out = Simplified(line, 1.0);
            EXPECT_EQ(std::count(out.begin(), out.end(), line[1]) + std::count(out.begin(), out.end(), line[3]), kept ? 2 : 0)
                << sign * lat;
        }
    // A damaged record's flat edge at either end of the latitude type is beyond every pole: kept whole,
    // and its measuring band does not overflow.
    for (const std::int32_t lat : {INT32_MIN, INT32_MAX})
    {
        const std::int32_t inward = lat < 0 ? 1 : -1;
        const std::vector<SCylPoint> far{{lat, 0}, {lat + inward, 1000}, {lat, 2000}, {lat + inward, 3000}};
        EXPECT_EQ(Simplified(far, 1.0), far) << lat;
    }

    for (const auto& shortEdge : {std::vector<SCylPoint>{{1, 1}, {2, 2}}, std::vector<SCylPoint>{{5, 5}, {5, 5}}})
        EXPECT_EQ(Simplified(shortEdge, 1.0), shortEdge);
    // A closed edge can be simplified: the first split is at the farthest vertex.
    // Chords from vertex 0 touch the closing segment and are refused; the rest is simplified.
    const std::vector<SCylPoint> ring{{0, 0}, {0, 200000}, {100000, 200000}, {100010, 100000}, {100000, 0}, {0, 0}};
    EXPECT_EQ(Simplified(ring, 0.001),
              (std::vector<SCylPoint>{{0, 0}, {0, 200000}, {100000, 200000}, {100000, 0}, {0, 0}}));
    // Zero tolerance keeps everything.
    EXPECT_EQ(Simplified(ring, 0), ring);
}

TEST(EdgeSimplifier, SegmentCrossingsAgreeWithTheUnwrapAroundTheUnionCentre)
{
    // The crossing test as it was first written: longitudes unwrapped around the centre of the two
    // rectangles' union, whatever the rectangles. Skipping the union must not change an answer.
    const auto reference = [](const CEdgeSimplifier::SSegment& p, const CEdgeSimplifier::SSegment& q)
    {
        if (!p.rect.Intersects(q.rect))
            return false;
        if (p.p0 == q.p0 || p.p0 == q.p1 || p.p1 == q.p0 || p.p1 == q.p1)
            return true;
        const double ref = p.rect.Union(q.rect).GetCentre().lon;
        const auto unwrap = [ref](std::int32_t x)
        {
            double v = x;
            if (std::abs(v - ref) > geo::Lon180)
                v += ref > 0 ? static_cast<double>(geo::FullTurn) : -static_cast<double>(geo::FullTurn);
            return v;
        };
        const double px = unwrap(p.p0.lon), py = p.p0.lat, dpx = unwrap(p.p1.lon) - px, dpy = p.p1.lat - py;
        const double qx = unwrap(q.p0.lon), qy = q.p0.lat, dqx = unwrap(q.p1.lon) - qx, dqy = q.p1.lat - qy;
        const double det = dqy * dpx - dqx * dpy;
        if (std::abs(det) < 1)
            return false;
        const double ox = qx - px, oy = qy - py;
        const double u = (ox * dpy - oy * dpx) / det, t = (ox * dqy - oy * dqx) / det;
        return u >= 0 && u <= 1 && t >= 0 && t <= 1;
    };
    std::mt19937 rng(21);
    // Centres anywhere, near 180 degrees and near 90 degrees east or west of the first (half-turn
    // covers); steps from a few units to more than half a turn.
    std::uniform_int_distribution<std::int64_t> anywhere(-geo::Lon180, geo::Lon180), lat(-800000000, 800000000);
    std::uniform_int_distribution<int> kind(0, 3), scale(0, 9);
    const auto wrap = [](std::int64_t lon)
    { return static_cast<std::int32_t>(lon - geo::FullTurn * ((lon > geo::Lon180) - (lon < -geo::Lon180))); };
    int crossings = 0;
    for (int i = 0; i < 200000; ++i)
    {
        const std::int64_t c = kind(rng) == 0 ? geo::Lon180 - 1000 : anywhere(rng);
        const std::int64_t reach = std::int64_t{1} << (4 * scale(rng));
        std::uniform_int_distribution<std::int64_t> near(-reach, reach);
        const std::int64_t shift = kind(rng) == 0 ? geo::Lon180 / 2 * (kind(rng) - 1) : 0;
        const std::int64_t y = lat(rng);
        const auto point = [&](std::int64_t dx)
        { return SCylPoint{static_cast<std::int32_t>(std::clamp<std::int64_t>(y + near(rng), -geo::Lat90, geo::Lat90)), wrap(c + dx + near(rng))}; };
        SCylPoint a = point(0), b = point(0), d = point(shift), e = point(shift);
        if (kind(rng) == 0)
            d = b; // a shared end
        const CEdgeSimplifier::SSegment s(0, 1, a, b), t(5, 6, d, e);
        const bool expected = reference(s, t);
        crossings += expected;
        ASSERT_EQ(s.Crosses(t), expected) << i;
        ASSERT_EQ(t.Crosses(s), reference(t, s)) << i;
    }
    EXPECT_GT(crossings, 20000);
}

TEST(EdgeSimplifier, RefusesChordsThatCross)
{
    // A square spiral: within a wide tolerance every vertex is close to the chord from the outer end to
    // the inner one, but that chord cuts the arms, so vertices stay.
    const std::vector<SCylPoint> spiral{{0, 0},     {0, 1000},   {1000, 1000}, {1000, 100}, {200, 100},
                                        {200, 900}, {800, 900},  {800, 300},   {400, 300}};
    ASSERT_TRUE(IsSimple(spiral));
    const auto out = Simplified(spiral, 1.0);
    EXPECT_GT(out.size(), 2u);
    EXPECT_TRUE(IsSimple(out));

    CEdgeSimplifier::SSegment a(0, 1, {0, 0}, {100, 100}), b(2, 3, {0, 100}, {100, 0}), c(4, 5, {200, 200}, {300, 300});
    EXPECT_TRUE(a.Crosses(b));
    EXPECT_FALSE(a.Crosses(c));
    EXPECT_TRUE(a.Crosses(CEdgeSimplifier::SSegment(6, 7, {100, 100}, {100, 500}))); // shared end
    EXPECT_FALSE(a.Crosses(CEdgeSimplifier::SSegment(6, 7, {10, 0}, {110, 100})));   // parallel
    // Across 180 degrees.
    CEdgeSimplifier::SSegment e(0, 1, {-10, 1799999990}, {10, -1799999990}), f(2, 3, {10, 1799999990}, {-10, -1799999990});
    EXPECT_TRUE(e.Crosses(f));
}

TEST(EdgeSimplifier, LongRunsFindTheSameVertexAndCrossingsAsAPlainScan)
{
    // Runs longer than the search's leaves: the farthest vertex is the first of the farthest, as a
    // test-side scan finds it, whether the run lies across 180 degrees, ties exactly (teeth along a
    // parallel) or holds a vertex near a pole (taken at once).
    std::mt19937 rng(11);
    const std::vector<SCylPoint> nearPole = NearPole(rng, 400, 301);
    struct SCase
    {
        const char* name;
        std::vector<SCylPoint> v;
    };
    const std::vector<SCase> cases{{"across 180", MonotoneWalk(rng, 2000)}, {"teeth", Comb(300)}, {"near a pole", nearPole}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CEdgeSimplifier s(c.v.front(), {c.v.begin() + 1, c.v.end() - 1}, c.v.back());
        double cosine = 1;
        (void)Simplified(c.v, 0, &cosine);
        const SPlane plane{cosine};
        const auto n = static_cast<std::int32_t>(c.v.size());
        for (const auto& [w, a] : {std::pair{0, n - 1}, {1, n - 1}, {3, n - 2}, {n / 3, n - 1}, {5, 5 + 200}})
        {
            SCOPED_TRACE(testing::Message() << w << " to " << a);
            std::int32_t expected = -1;
            double best = -1;
            for (std::int32_t i = w + 1; i < a && best < 1e99; ++i)
            {
                const double d = std::abs(c.v[i].lat * 1e-7) > 89.9
                                     ? 1e100
                                     : plane.SegmentDistance(c.v[i], c.v[w], c.v[a]);
                if (d > best * (1 + 1e-9))
                {
                    expected = i;
                    best = d;
                }
            }
            const auto [found, d2] = s.FindFarthestVertex(w, a);
            EXPECT_EQ(found, expected);
            if (best < 1e99)
            {
                EXPECT_NEAR(std::sqrt(d2), best, best * 1e-9);
            }
        }
    }

    // A square spiral across 180 degrees with collinear vertices along its arms: the chord that would cut
    // the arms meets segments far from it along the edge.
    const std::vector<SCylPoint> corners{{0, 0},     {0, 1000},  {1000, 1000}, {1000, 100}, {200, 100},
                                         {200, 900}, {800, 900}, {800, 300},   {400, 300}};
    std::vector<SCylPoint> spiral;
    for (std::size_t i = 0; i + 1 < corners.size(); ++i)
        for (int k = 0; k < 40; ++k)
        {
            const std::int64_t lat = corners[i].lat + (std::int64_t{corners[i + 1].lat} - corners[i].lat) * k / 40;
            std::int64_t lon = 1799999500 + corners[i].lon + (std::int64_t{corners[i + 1].lon} - corners[i].lon) * k / 40;
            if (lon > geo::Lon180)
                lon -= geo::FullTurn;
            spiral.push_back({static_cast<std::int32_t>(lat), static_cast<std::int32_t>(lon)});
        }
    spiral.push_back({corners.back().lat, static_cast<std::int32_t>(1799999500 + corners.back().lon - geo::FullTurn)});
    ASSERT_TRUE(IsSimple(spiral));
    const auto out = Simplified(spiral, 1.0);
    EXPECT_GT(out.size(), 2u);
    EXPECT_LT(out.size(), spiral.size());
    EXPECT_TRUE(IsSimple(out));
}

TEST(EdgeSimplifier, FarthestVertexOfLongRunsIsExactlyThatOfAPlainScan)
{
    // The search opens runs of vertices by their bounds; the plain scan below, in the simplifier's own
    // arithmetic, takes the first vertex of the largest squared distance. Index and distance must agree
    // to the bit, exact ties included (teeth along a parallel), scanning two lanes at a time or four.
    std::mt19937 rng(17);
    const std::vector<SCylPoint> nearPole = NearPole(rng, 3000, 2500);
    // Teeth whose last run reaches past the end: that run's bound is the largest, but its farthest
    // vertex only ties with the teeth before it.
    std::vector<SCylPoint> pastEnd = Comb(1000);
    pastEnd.push_back({0, 999900});
    pastEnd.push_back({0, 999700});
    // A zig-zag over a small lattice: many vertices lie on the perpendicular through an end of the chord,
    // or on the chord's line beyond an end, where the end tests tie or nearly tie. Only runs the scan
    // takes whole: among such near ties the search by bounds can pass over a vertex one unit in the last
    // place beyond its run's bound (widening the bounds would open every run of an edge of exact ties).
    std::vector<SCylPoint> lattice;
    std::uniform_int_distribution<std::int32_t> node(0, 4);
    for (int i = 0; i < 3000; ++i)
        lattice.push_back({500000000 + 10000 * node(rng), 10000 * node(rng)});
    // Jumps across most of a turn without crossing 180 degrees: short-way differences of far vertices
    // go round the other way.
    std::vector<SCylPoint> wide;
    std::uniform_int_distribution<std::int32_t> west(-900000000, -880000000), east(880000000, 905000000);
    for (int i = 0; i < 2000; ++i)
        wide.push_back({300000000 + 100000 * (i % 7), i % 3 == 0 ? east(rng) : west(rng)});
    const std::vector<std::vector<SCylPoint>> shapes{Ragged(12, 4), Comb(1000), pastEnd, MonotoneWalk(rng, 5000), nearPole,
                                                     Coil(5000, geo::Lon180), lattice, wide};
    for (std::size_t k = 0; k < shapes.size(); ++k)
    {
        SCOPED_TRACE(testing::Message() << "shape " << k);
        const std::vector<SCylPoint>& v = shapes[k];
        double c = 1;
        (void)Simplified(v, 0, &c);
        const auto lonDegrees = [c](std::int32_t a, std::int32_t b)
        {
            double d = static_cast<double>(std::int64_t{a} - b) * 1e-7;
            if (std::abs(d) > 180)
                d = d > 0 ? d - 360 : d + 360;
            return d * c;
        };
        const auto latDegrees = [](std::int32_t a, std::int32_t b) { return static_cast<double>(std::int64_t{a} - b) * 1e-7; };
        const auto scan = [&](std::int32_t w, std::int32_t a)
        {
            const double ax = lonDegrees(v[a].lon, v[w].lon), ay = latDegrees(v[a].lat, v[w].lat);
            const double d2 = ax * ax + ay * ay;
            std::pair<std::int32_t, double> best{-1, -1};
            for (std::int32_t i = w + 1; i < a; ++i)
            {
                if (std::abs(v[i].lat * 1e-7) > 89.9)
                    return std::pair<std::int32_t, double>{i, 1e100};
                const double ix = lonDegrees(v[i].lon, v[w].lon), iy = latDegrees(v[i].lat, v[w].lat);
                const double gx = lonDegrees(v[i].lon, v[a].lon), gy = latDegrees(v[i].lat, v[a].lat);
                const double a2 = ix * ix + iy * iy, g2 = gx * gx + gy * gy;
                const double cross = ix * ay - iy * ax;
                const double d = a2 >= g2 + d2 ? g2 : (g2 >= a2 + d2 ? a2 : cross * cross / d2);
                if (d > best.second)
                    best = {i, d};
            }
            return best;
        };
        const CEdgeSimplifier s(v.front(), {v.begin() + 1, v.end() - 1}, v.back());
        const auto n = static_cast<std::int32_t>(v.size());
        std::uniform_int_distribution<std::int32_t> start(0, n - 260);
        for (int i = 0; i < 300; ++i)
        {
            const std::int32_t w = start(rng);
            // Runs scanned whole (up to 256 vertices), longer ones searched by bounds, now and then one to the end.
            const std::int32_t a = i % 10 == 0 && shapes[k] != lattice ? n - 1
                                   : i % 3 == 0 || shapes[k] == lattice ? w + 2 + static_cast<std::int32_t>(rng() % 255)
                                                : std::min(n - 1, w + 257 + static_cast<std::int32_t>(rng() % 1500));
            SCOPED_TRACE(testing::Message() << w << " to " << a);
            const auto expected = scan(w, a);
            for (const bool wide : {false, true})
            {
                const SLaneWidth width(wide);
                ASSERT_EQ(s.FindFarthestVertex(w, a), expected) << (wide ? "four lanes" : "two lanes");
            }
        }
    }
}

TEST(EdgeSimplifier, KeepsWhatAnExhaustiveCrossingSearchKeeps)
{
    // The same chord stack with every segment and kept chord tried in turn: the searches that skip runs
    // must refuse exactly the chords this refuses.
    const auto exhaustive = [](const std::vector<SCylPoint>& v, double t)
    {
        const CEdgeSimplifier farthest(v.front(), {v.begin() + 1, v.end() - 1}, v.back());
        const auto last = static_cast<std::int32_t>(v.size() - 1);
        const auto crosses = [&](const CEdgeSimplifier::SSegment& chord, const std::vector<CEdgeSimplifier::SSegment>& kept)
        {
            for (std::int32_t i = 0; i < last; ++i)
                if ((i < chord.first - 1 || i > chord.second) && chord.Crosses({i, i + 1, v[i], v[i + 1]}))
                    return true;
            for (const auto& s : kept)
                if (s.first != chord.first && s.first != chord.second && s.second != chord.first &&
                    s.second != chord.second && chord.Crosses(s))
                    return true;
            return false;
        };
        std::vector<CEdgeSimplifier::SSegment> kept;
        std::vector<SCylPoint> out;
        std::vector<std::pair<std::int32_t, std::int32_t>> stack;
        const std::int32_t h = farthest.FindFarthestVertex(0, last).first;
        stack = {{h, last}, {0, h}};
        while (!stack.empty())
        {
            const auto [w, a] = stack.back();
            stack.pop_back();
            if (a - w < 2)
            {
                out.push_back(v[w]);
                continue;
            }
            const auto [m, d2] = farthest.FindFarthestVertex(w, a);
            const CEdgeSimplifier::SSegment chord(w, a, v[w], v[a]);
            if (t * t > d2 && !crosses(chord, kept))
            {
                out.push_back(v[w]);
                kept.push_back(chord);
                continue;
            }
            stack.emplace_back(m, a);
            stack.emplace_back(w, m);
        }
        out.push_back(v.back());
        return out;
    };
    std::mt19937 rng(3);
    std::vector<std::vector<SCylPoint>> shapes{
        Koch(4), Comb(80), Coil(4000, 10000000), Coil(3000, geo::Lon180), Ragged(11, 1), Ragged(12, 2),
        Folded(10, 3, 4, 2000), OutAndBack(10, 2, 3000, 31.7), Hooked(11, 2, 8, 0.3),
        // Short edges of a few runs of latitude each.
        Circle(200, 80000, 10000000), Circle(199, 3000, geo::Lon180), Coil(400, 10000000),
        Coil(300, geo::Lon180), Horseshoe(60, 2000), Horseshoe(200, 400),
        Transposed(OutAndBack(6, 3, 3000, 7.7)), Transposed(OutAndBack(6, 3, 10000, 15.1)),
        Transposed(OutAndBack(7, 1, 3000, 31.7)), Transposed(Comb(30)),
        UnsetEvery(Circle(200, 80000, 10000000), 23), UnsetEvery(Horseshoe(60, 2000), 11),
        // Some dozens of runs of latitude over a thousand vertices or more.
        Coil(1500, 10000000), Coil(2000, geo::Lon180), Koch(5)};
    for (int i = 0; i < 6; ++i)
    {
        // Tangled walks across 180 degrees: many chords are refused.
        std::vector<SCylPoint> v = MonotoneWalk(rng, 600);
        std::uniform_int_distribution<int> back(-30000, 10000);
        for (std::size_t k = 1; k < v.size(); ++k)
        {
            std::int64_t lon = std::int64_t{v[k - 1].lon} + back(rng);
            lon -= geo::FullTurn * ((lon > geo::Lon180) - (lon < -geo::Lon180));
            v[k].lon = static_cast<std::int32_t>(lon);
        }
        shapes.push_back(v);
    }
    // Staircases north or south, mostly flat steps back and forth along a parallel: chords within one run
    // of latitude meet segments and kept chords of the same run at the edges of their band.
    std::uniform_int_distribution<int> rise(0, 3), along(0, 20);
    for (int i = 0; i < 20; ++i)
    {
        std::vector<SCylPoint> v{{0, 10000000}};
        for (int k = 0; k < 60; ++k)
            v.push_back({v.back().lat + (rise(rng) == 0 ? (i % 2 == 0 ? 1000 : -1000) : 0), 10000000 + 100 * along(rng)});
        shapes.push_back(v);
    }
    for (std::size_t i = 0; i < shapes.size(); ++i)
        for (const double t : {0.00003, 0.0003, 0.003})
        {
            SCOPED_TRACE(testing::Message() << "shape " << i << " at " << t);
            for (const bool wide : {false, true})
            {
                const SLaneWidth width(wide);
                EXPECT_EQ(Simplified(shapes[i], t), exhaustive(shapes[i], t)) << (wide ? "four lanes" : "two lanes");
            }
        }
}

TEST(EdgeSimplifier, SampleCheckedByGeosStaysTheSame)
{
    // The sample's simplified line was found simple and within the tolerance by GEOS once
    // (tools/check_simplified_sample.py); the simplifier must still give exactly that line.
    std::istringstream sample(zvtest::ReadSourceFile("libs/s57/testdata/simplified_sample.txt").toStdString());
    std::istringstream geos(zvtest::ReadSourceFile("libs/s57/testdata/simplified_sample_geos.txt").toStdString());
    const auto skipComments = [](std::istringstream& in)
    {
        while (in.peek() == '#')
            in.ignore(1 << 20, '\n');
    };
    skipComments(sample);
    skipComments(geos);
    std::string word;
    double tolerance = 0, c = 0;
    sample >> word >> tolerance >> word >> c;
    const auto points = [&sample, &word]
    {
        std::size_t n = 0;
        sample >> word >> n;
        std::vector<SCylPoint> v(n);
        for (SCylPoint& p : v)
            sample >> p.lat >> p.lon;
        return v;
    };
    const std::vector<SCylPoint> input = points();
    const std::vector<SCylPoint> output = points();
    ASSERT_TRUE(sample) << "sample unreadable";
    ASSERT_EQ(input.size(), 513u);
    for (const bool wide : {false, true})
    {
        const SLaneWidth width(wide);
        EXPECT_EQ(Simplified(input, tolerance), output) << (wide ? "four lanes" : "two lanes");
    }

    double geosTolerance = 0, hausdorff = 1, farthest = 1;
    int simple = 0;
    geos >> word >> geosTolerance >> word >> simple >> word >> hausdorff >> word >> farthest;
    ASSERT_TRUE(geos) << "GEOS results unreadable";
    EXPECT_EQ(geosTolerance, tolerance);
    EXPECT_EQ(simple, 1);
    EXPECT_LE(hausdorff, tolerance);
    EXPECT_LE(farthest, tolerance);
    EXPECT_LT(output.size(), input.size() / 2);
}

TEST(EdgeSimplifier, MeasuresAtTheMiddleLatitudeOfItsSegmentsRectangles)
{
    // Distances are scaled by the cosine at the middle of the union of the segments' rectangles, widened
    // when flat; a segment with both longitudes unset adds nothing.
    const auto unset = [](std::int32_t lat) { return SCylPoint{lat, geo::UnsetCoordinate}; };
    const std::vector<std::vector<SCylPoint>> edges{
        {{600000000, 0}, {600001000, 3000000}, {600000500, 6000000}},    // flat, north
        {{-600000000, 0}, {-600001000, 3000000}, {-600000500, 6000000}}, // flat, south
        {{-1000, 0}, {1000, 3000000}, {0, 6000000}},                      // flat across the equator
        {{100000000, 0}, {700000000, 3000000}, {300000000, 6000000}},     // tall
        // The middle one of three unset longitudes is in no rectangle.
        {{100000000, 0}, unset(200000000), unset(850000000), unset(300000000), {400000000, 6000000}},
        {unset(-100000000), unset(-800000000), {100000000, 0}, {400000000, 6000000}, {200000000, 9000000}},
        // The same well west, where the unset value lies within half a turn of the longitudes.
        {{100000000, -600000000}, unset(200000000), unset(850000000), unset(300000000), {400000000, -594000000}},
    };
    for (std::size_t k = 0; k < edges.size(); ++k)
    {
        SCOPED_TRACE(k);
        const std::vector<SCylPoint>& v = edges[k];
        geo::SCylRect r;
        for (std::size_t i = 1; i < v.size(); ++i)
            r = r.Union(geo::SCylRect(v[i - 1], v[i]));
        if (r.GetHeight() < 4098u)
        {
            const SCylPoint c = r.GetCentre();
            r = r.Include({c.lat < 0 ? r.north + 4098 : r.south - 4098, c.lon});
        }
        const double c = std::cos(r.GetCentre().lat * 1e-7 * std::numbers::pi / 180);
        // The farthest vertex of a chord along the first two vertices: its squared distance holds the cosine.
        const CEdgeSimplifier s(v.front(), {v.begin() + 1, v.end() - 1}, v.back());
        const auto n = static_cast<std::int32_t>(v.size());
        const auto [found, d2] = s.FindFarthestVertex(0, n - 1);
        ASSERT_GT(found, 0);
        const SCylPoint &w = v[0], &a = v[static_cast<std::size_t>(n - 1)], &p = v[static_cast<std::size_t>(found)];
        const SPlane plane{c};
        const auto dy = [](std::int32_t x, std::int32_t y) { return static_cast<double>(std::int64_t{x} - y) * 1e-7; };
        const double ax = plane.Dx(a, w), ay = dy(a.lat, w.lat), ix = plane.Dx(p, w), iy = dy(p.lat, w.lat);
        const double gx = plane.Dx(p, a), gy = dy(p.lat, a.lat);
        const double chord = ax * ax + ay * ay, a2 = ix * ix + iy * iy, g2 = gx * gx + gy * gy;
        const double cross = ix * ay - iy * ax;
        EXPECT_EQ(d2, a2 >= g2 + chord ? g2 : (g2 >= a2 + chord ? a2 : cross * cross / chord));
    }
}

TEST(EdgeSimplifier, ChordsMeetTheSegmentsAnExhaustiveSearchMeets)
{
    // Short edges on a coarse grid, north then south (a few runs of latitude, flat steps included): ends
    // touching chords exactly at their latitudes and longitudes, collinear stretches, paths doubling back.
    // Every chord against every segment it does not replace or share an end with.
    std::mt19937 rng(29);
    std::uniform_int_distribution<int> step(0, 2), lon(0, 10), runs(1, 4), length(3, 12);
    for (int shape = 0; shape < 300; ++shape)
    {
        std::vector<SCylPoint> v{{0, 0}};
        for (int r = 0, n = runs(rng); r < n; ++r)
            for (int k = 0, m = length(rng); k < m; ++k)
                v.push_back({v.back().lat + (r % 2 == 0 ? 100 : -100) * step(rng), 10000000 + 100 * lon(rng)});
        SCOPED_TRACE(testing::Message() << "shape " << shape);
        CEdgeSimplifier s(v.front(), {v.begin() + 1, v.end() - 1}, v.back());
        const auto n = static_cast<std::int32_t>(v.size());
        for (std::int32_t w = 0; w < n; ++w)
            for (std::int32_t a = w + 2; a < n; ++a)
            {
                const CEdgeSimplifier::SSegment chord(w, a, v[w], v[a]);
                bool expected = false;
                for (std::int32_t i = 0; i + 1 < n && !expected; ++i)
                    expected = (i < w - 1 || i > a) && chord.Crosses({i, i + 1, v[i], v[i + 1]});
                ASSERT_EQ(s.CrossesSegment(w, a), expected) << w << " to " << a;
            }
    }
}

TEST(EdgeSimplifier, SimplifiesAlikeWhateverWasSimplifiedBeforeOnTheThread)
{
    // Simplifiers on one thread pass their buffers on: nothing of an earlier edge may reach a later one,
    // nor of one simplifier alive while another is made and dropped.
    std::mt19937 rng(29);
    const std::vector<std::vector<SCylPoint>> shapes{Circle(200, 80000, 10000000), Comb(80),
                                                     Coil(4000, 10000000),        Horseshoe(60, 2000),
                                                     NearPole(rng, 300, 250),     Coil(300, geo::Lon180),
                                                     Ragged(12, 2),               Transposed(Comb(30)),
                                                     {{0, 0}, {10, 10}, {0, 20}}};
    const std::vector<double> tolerances{0.00003, 0.003};
    std::vector<std::vector<SCylPoint>> fresh;
    for (const auto& v : shapes)
        for (const double t : tolerances)
            std::thread([&] { fresh.push_back(Simplified(v, t)); }).join();
    std::size_t k = 0;
    for (std::size_t i = 0; i < shapes.size(); ++i)
        for (const double t : tolerances)
        {
            SCOPED_TRACE(testing::Message() << "shape " << i << " at " << t);
            const auto& v = shapes[i];
            const auto& other = shapes[(i + 3) % shapes.size()];
            CEdgeSimplifier outer(v.front(), {v.begin() + 1, v.end() - 1}, v.back());
            EXPECT_EQ(Simplified(other, 0.0003), Simplified(other, 0.0003));
            outer.Simplify(Degrees(t));
            EXPECT_EQ(outer.GetVertices(), fresh[k]);
            EXPECT_EQ(Simplified(v, t), fresh[k]);
            ++k;
        }
}
