#include "vc/EdgeIndex.h"
#include "vc/FaceGraph.h"
#include "vc/Polygon.h"
#include "vc/PolygonSplit.h"
#include "vc/Ring.h"
#include "vc/SplitFuzzInput.h"
#include "vc/SplitTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <optional>
#include <random>

namespace
{
using geo::SCylPoint;
using vc::testing::CRecordingLogger;
using vc::testing::MakePolygon;

constexpr std::int32_t D = 1000000; // 0.1 degree

std::vector<SCylPoint> Box(std::int32_t s, std::int32_t w, std::int32_t n, std::int32_t e)
{
    return {{s, w}, {n, w}, {n, e}, {s, e}};
}

// A comb-like perimeter of more than ten vertices, counter-clockwise so that Split has to turn it.
// A flat top over forty teeth: most of its edges are short and far from any one point's ray.
std::vector<SCylPoint> Saw()
{
    std::vector<SCylPoint> ring{{10 * D, 0}, {10 * D, 80 * D}};
    for (std::int32_t i = 80; i > 0; --i)
        ring.push_back({i % 2 == 0 ? 0 : 3 * D, i * D});
    return ring;
}

std::vector<SCylPoint> Comb(std::int32_t u = D)
{
    std::vector<SCylPoint> ring{{0, 0}, {0, 40 * u}};
    for (int k = 4; k >= 1; --k)
    {
        ring.push_back({30 * u, 10 * u * k});
        ring.push_back({30 * u, 10 * u * k - 4 * u});
        ring.push_back({10 * u, 10 * u * k - 4 * u});
        ring.push_back({10 * u, 10 * u * k - 10 * u});
    }
    ring.pop_back();
    ring.push_back({30 * u, 0});
    return ring;
}

double PolygonArea2(vc::CPolygon& polygon, std::size_t ringsBefore)
{
    double area = 0;
    for (std::size_t r = 0; r < ringsBefore; ++r)
        area += polygon.GetRingArea2(static_cast<int>(r));
    return area;
}

// Every part is simple with positive area, and the parts' areas add up to the polygon's.
void ExpectCover(vc::CPolygon& polygon, std::vector<vc::CPolygon::SPart>& parts, double area2,
                 const char* name)
{
    double sum = 0;
    for (auto& part : parts)
    {
        EXPECT_GT(part.GetArea2(), 0) << name;
        EXPECT_TRUE(vc::testing::PartIsSimple(polygon, part.vertices)) << name;
        sum += part.GetArea2();
    }
    EXPECT_NEAR(sum, area2, std::abs(area2) * 1e-12) << name;
}

// Input for the split decoder: fewer than `limit` random bytes.
std::vector<std::uint8_t> RandomBytes(std::mt19937& random, unsigned limit)
{
    std::vector<std::uint8_t> bytes(random() % limit);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(random());
    return bytes;
}

// The parts the face graph gives a polygon whose rings get no cut point: its ring edges walked the
// way Split walks them.
std::vector<vc::CPolygon::SPart> FaceGraphParts(const vc::CPolygon& polygon)
{
    vc::CFaceGraph graph(polygon);
    for (std::size_t v = 0; v < polygon.GetVertices().size(); ++v)
    {
        const vc::CPolygon::SVertex& vertex = polygon.GetVertices()[v];
        if (polygon.GetRings()[static_cast<std::size_t>(vertex.ring)].count < 2)
            continue;
        const int next = polygon.GetNextInRing(static_cast<int>(v));
        graph.AddEdge(static_cast<int>(v), next, vc::CFaceGraph::eRingForward);
        graph.AddEdge(next, static_cast<int>(v), vc::CFaceGraph::eRingBackward);
    }
    graph.PruneDeadEnds();
    graph.RemoveStraightCutVertices();
    vc::CFaceTable table;
    graph.MergeThinFaces(table, nullptr);
    std::vector<vc::CPolygon::SPart> parts;
    graph.OutputFaces(parts);
    return parts;
}

TEST(PolygonSplit, UncutRingIsWhatTheFaceGraphWalks)
{
    // Degenerate lattice rings, at their own spacing and at one too wide for any grid line: whenever
    // Split adds no vertex to a lone ring, its parts are the face graph's walk of the oriented ring.
    std::mt19937 random(1414);
    int compared = 0, withPart = 0;
    for (int round = 0; round < 1500; ++round)
    {
        std::vector<std::uint8_t> bytes = RandomBytes(random, 300);
        if (!bytes.empty())
            bytes[0] &= 0xFC; // no holes
        const vc::testing::SSplitInput input = vc::testing::DecodeSplitInput(bytes.data(), bytes.size());
        // The walk does not depend on the spacing: worked out once for both.
        vc::CPolygon walked = input.polygon;
        walked.OrientRings();
        if (walked.GetRings().size() != 1)
            continue;
        std::vector<vc::CPolygon::SPart> expected = FaceGraphParts(walked);
        for (const bool wide : {false, true})
        {
            vc::CPolygon polygon = input.polygon;
            CRecordingLogger log;
            std::vector<vc::CPolygon::SPart> parts;
            polygon.Split(parts, wide ? INT_MAX : input.lonSpacing, wide ? INT_MAX : input.latSpacing, &log, nullptr);
            if (!log.texts.isEmpty() || polygon.GetVertices().size() != walked.GetVertices().size())
                continue;
            ASSERT_EQ(parts.size(), expected.size()) << round;
            for (std::size_t k = 0; k < parts.size(); ++k)
            {
                EXPECT_EQ(parts[k].vertices, expected[k].vertices) << round;
                EXPECT_EQ(parts[k].GetArea2(), expected[k].GetArea2()) << round;
            }
            ++compared;
            withPart += parts.empty() ? 0 : 1;
        }
    }
    EXPECT_GT(compared, 300);
    EXPECT_GT(withPart, 200);
}

// The area summed afresh over a ring's unwrapped positions as the polygon holds them now.
double FreshRingArea2(const vc::CPolygon& polygon, int r)
{
    const vc::CPolygon::SRing& ring = polygon.GetRings()[static_cast<std::size_t>(r)];
    return vc::DoubledArea(ring.count, [&](int k)
                           { return polygon.GetVertices()[static_cast<std::size_t>(ring.first + k)].Unwrapped(); });
}

// A cleaned ring of up to 40 lattice positions near the longitude offset, repeats and collinear runs
// included; longitudes past 180 degrees wrap.
vc::CRing RandomCleanedRing(std::mt19937& random, std::int32_t scale, std::int64_t offset)
{
    vc::CRing ring;
    const int n = 3 + static_cast<int>(random() % 38);
    for (int k = 0; k < n; ++k)
    {
        std::int64_t lon = offset + std::int64_t{static_cast<int>(random() % 9)} * scale;
        if (lon > geo::Lon180)
            lon -= geo::FullTurn;
        ring.AddPoint({static_cast<std::int32_t>((random() % 9) * static_cast<std::uint32_t>(scale)),
                       static_cast<std::int32_t>(lon)},
                      k + 1);
    }
    ring.Finish();
    return ring;
}

TEST(PolygonSplit, HandedOnRingAreasAreTheVerticesOwn)
{
    // A ring's area handed to the polygon stands for a sum over the polygon's own unwrapped positions:
    // it must equal that sum wherever the polygon keeps it, through orienting (which reverses rings) and
    // splitting, and give the parts of a polygon that worked every area out itself. Rings across 180
    // degrees and holes unwrapped about the perimeter's centre make the polygon unwrap differently.
    std::mt19937 random(2718);
    int kept = 0, reversed = 0;
    for (int trial = 0; trial < 1500; ++trial)
    {
        const std::int32_t scale = trial % 3 == 0 ? 1000 : trial % 3 == 1 ? 200000 : 30000000;
        const std::int64_t offset = trial % 2 == 0 ? geo::Lon180 - 4 * std::int64_t{scale} : -4 * std::int64_t{scale};
        const vc::CRing outer = RandomCleanedRing(random, scale, offset);
        if (outer.GetCount() == 0)
            continue;
        vc::CPolygon given, own;
        given.AddRing(outer, outer.GetArea2(0, outer.GetCount()));
        own.AddRing(outer);
        if (trial % 4 == 1)
        {
            // A hole: a smaller ring in the same span, or round the longitude opposite the perimeter's
            // centre, where unwrapping about that centre tears it apart (the polygon does not ask
            // whether a hole lies inside).
            const std::int32_t small = scale / 4 + 1;
            std::int64_t at = offset + scale;
            if (trial % 8 == 5)
            {
                at = std::int64_t{outer.GetBounds().GetCentre().lon} + geo::Lon180 - 4 * std::int64_t{small};
                if (at > geo::Lon180)
                    at -= geo::FullTurn;
            }
            const vc::CRing hole = RandomCleanedRing(random, small, at);
            given.AddRing(hole, hole.GetArea2(0, hole.GetCount()));
            own.AddRing(hole);
        }
        const auto check = [&](const char* stage)
        {
            ASSERT_EQ(given.GetRings().size(), own.GetRings().size()) << trial << stage;
            for (std::size_t r = 0; r < given.GetRings().size(); ++r)
            {
                ASSERT_EQ(given.GetRingArea2(static_cast<int>(r)), FreshRingArea2(given, static_cast<int>(r)))
                    << trial << stage << " ring " << r;
                ASSERT_EQ(own.GetRingArea2(static_cast<int>(r)), FreshRingArea2(own, static_cast<int>(r)))
                    << trial << stage << " ring " << r;
            }
        };
        check(" added");
        kept += given.GetRings().front().area2 ? 1 : 0;
        reversed += given.GetRingArea2(0) < 0 ? 1 : 0;
        given.OrientRings();
        own.OrientRings();
        check(" oriented");
        std::vector<vc::CPolygon::SPart> givenParts, ownParts;
        const int spacing = trial % 5 == 0 ? 2 * scale : INT_MAX;
        given.Split(givenParts, spacing, spacing, nullptr, nullptr);
        own.Split(ownParts, spacing, spacing, nullptr, nullptr);
        check(" split");
        ASSERT_EQ(givenParts.size(), ownParts.size()) << trial;
        for (std::size_t k = 0; k < givenParts.size(); ++k)
        {
            EXPECT_EQ(givenParts[k].vertices, ownParts[k].vertices) << trial;
            EXPECT_EQ(givenParts[k].GetArea2(), ownParts[k].GetArea2()) << trial;
            vc::CPolygon::SPart fresh(&given, givenParts[k].vertices);
            EXPECT_EQ(givenParts[k].GetArea2(), fresh.GetArea2()) << trial;
        }
    }
    // Both the handed-on and the reversed case were met often.
    EXPECT_GT(kept, 300);
    EXPECT_GT(reversed, 300);
}

TEST(PolygonSplit, AddingARingIsAddingItsVertices)
{
    // AddRing takes a ring as Finish left it straight into an empty polygon (its bounds, unwrapped
    // positions and area); the result must be what adding its vertices one by one gives. Rings near and
    // across 180 degrees, with steps over a quarter turn, with misplaced positions, ones Finish changed,
    // reversed and extended ones, which must take the long way.
    std::mt19937 random(4242);
    int adopted = 0, other = 0;
    for (int trial = 0; trial < 3000; ++trial)
    {
        const std::int32_t scales[] = {1000, 200000, 30000000, 300000000};
        const std::int32_t scale = scales[trial % 4];
        const std::int64_t offset = trial % 2 == 0 ? geo::Lon180 - 4 * std::int64_t{scale} : -4 * std::int64_t{scale};
        vc::CRing ring = RandomCleanedRing(random, scale, offset);
        switch (trial % 7)
        {
        case 1:
            ring.AddPoint({geo::Lat90 + 5, 0}, 99); // misplaced: dropped by Finish
            ring.Finish();
            break;
        case 2:
            ring.Reverse();
            break;
        case 3:
            // Wraps like the ring's own latitudes: an unsigned product, not an overflowing int.
            ring.AddPoint({static_cast<std::int32_t>((random() % 9) * static_cast<std::uint32_t>(scale)),
                           static_cast<std::int32_t>(offset)},
                          0);
            break;
        default:
            break;
        }
        vc::CPolygon polygon, reference;
        polygon.AddRing(ring, ring.GetCount() > 0 ? std::optional<double>(ring.GetArea2(0, ring.GetCount())) : std::nullopt);
        for (const vc::CRing::SVertex& v : ring.GetVertices())
            reference.AddPoint(v.Position(), v.key);
        reference.FinishRing();
        (ring.IsAsFinished() ? adopted : other) += 1;
        ASSERT_EQ(polygon.GetVertices().size(), reference.GetVertices().size()) << trial;
        for (std::size_t k = 0; k < polygon.GetVertices().size(); ++k)
        {
            const vc::CPolygon::SVertex& a = polygon.GetVertices()[k];
            const vc::CPolygon::SVertex& b = reference.GetVertices()[k];
            ASSERT_EQ(a.Position(), b.Position()) << trial << " vertex " << k;
            ASSERT_EQ(a.Unwrapped(), b.Unwrapped()) << trial << " vertex " << k;
            ASSERT_EQ(a.ring, b.ring) << trial << " vertex " << k;
            ASSERT_EQ(a.key, b.key) << trial << " vertex " << k;
        }
        EXPECT_EQ(polygon.GetBounds(), reference.GetBounds()) << trial;
        EXPECT_EQ(polygon.GetUnwrappedBounds(), reference.GetUnwrappedBounds()) << trial;
        ASSERT_EQ(polygon.GetRings().size(), reference.GetRings().size()) << trial;
        for (std::size_t r = 0; r < polygon.GetRings().size(); ++r)
        {
            EXPECT_EQ(polygon.GetRings()[r].first, reference.GetRings()[r].first) << trial;
            EXPECT_EQ(polygon.GetRings()[r].count, reference.GetRings()[r].count) << trial;
            EXPECT_EQ(polygon.GetRings()[r].unwrappedBounds, reference.GetRings()[r].unwrappedBounds) << trial;
            EXPECT_EQ(polygon.GetRingArea2(static_cast<int>(r)), reference.GetRingArea2(static_cast<int>(r))) << trial;
        }
    }
    EXPECT_GT(adopted, 1000);
    EXPECT_GT(other, 300);
}

// The whole state a polygon shows, compared field by field.
void ExpectSamePolygon(const vc::CPolygon& a, const vc::CPolygon& b, int round, const char* stage)
{
    ASSERT_EQ(a.GetVertices().size(), b.GetVertices().size()) << round << stage;
    for (std::size_t k = 0; k < a.GetVertices().size(); ++k)
    {
        const vc::CPolygon::SVertex& x = a.GetVertices()[k];
        const vc::CPolygon::SVertex& y = b.GetVertices()[k];
        ASSERT_EQ(x.Position(), y.Position()) << round << stage << " vertex " << k;
        ASSERT_EQ(x.Unwrapped(), y.Unwrapped()) << round << stage << " vertex " << k;
        ASSERT_EQ(x.ring, y.ring) << round << stage << " vertex " << k;
        ASSERT_EQ(x.key, y.key) << round << stage << " vertex " << k;
    }
    ASSERT_EQ(a.GetRings().size(), b.GetRings().size()) << round << stage;
    for (std::size_t r = 0; r < a.GetRings().size(); ++r)
    {
        const vc::CPolygon::SRing& x = a.GetRings()[r];
        const vc::CPolygon::SRing& y = b.GetRings()[r];
        EXPECT_EQ(x.first, y.first) << round << stage << " ring " << r;
        EXPECT_EQ(x.count, y.count) << round << stage << " ring " << r;
        EXPECT_EQ(x.unwrappedBounds, y.unwrappedBounds) << round << stage << " ring " << r;
        EXPECT_EQ(x.area2, y.area2) << round << stage << " ring " << r;
    }
    EXPECT_EQ(a.GetBounds(), b.GetBounds()) << round << stage;
    EXPECT_EQ(a.GetUnwrappedBounds(), b.GetUnwrappedBounds()) << round << stage;
}

TEST(PolygonSplit, ClearedPolygonIsANewOne)
{
    // One polygon and one parts list serve round after round, as a caller keeping them for their room
    // does; each round must end as it does for a new polygon and a new list. The rounds before leave
    // automatic keys used up, cut vertices and parts of a larger polygon behind. Rings come vertex by
    // vertex (every other round with automatic keys) or as finished rings taken whole.
    std::mt19937 random(5150);
    vc::CPolygon kept;
    std::vector<vc::CPolygon::SPart> keptParts;
    int adopted = 0, withParts = 0;
    for (int round = 0; round < 600; ++round)
    {
        kept.Clear();
        vc::CPolygon fresh;
        const auto both = [&](const auto& step)
        {
            step(kept);
            step(fresh);
        };
        int lonSpacing = 0, latSpacing = 0;
        if (round % 2 == 1)
        {
            const std::int32_t scale = round % 4 == 1 ? 1000 : 200000;
            const vc::CRing outer = RandomCleanedRing(random, scale, -4 * std::int64_t{scale});
            const vc::CRing hole = RandomCleanedRing(random, scale / 4, 0);
            const bool withHole = round % 6 == 1;
            both(
                [&](vc::CPolygon& p)
                {
                    p.AddRing(outer, outer.GetCount() > 0 ? std::optional<double>(outer.GetArea2(0, outer.GetCount()))
                                                          : std::nullopt);
                    if (withHole)
                        p.AddRing(hole);
                });
            adopted += outer.IsAsFinished() && outer.GetCount() >= 3 ? 1 : 0;
            lonSpacing = latSpacing = round % 10 < 5 ? 2 * scale : INT_MAX;
        }
        else
        {
            const std::vector<std::uint8_t> bytes = RandomBytes(random, 400);
            const vc::testing::SSplitInput input = vc::testing::DecodeSplitInput(bytes.data(), bytes.size());
            const bool automatic = round % 4 == 0;
            both(
                [&](vc::CPolygon& p)
                {
                    for (const vc::CPolygon::SRing& ring : input.polygon.GetRings())
                    {
                        for (std::int32_t k = ring.first; k < ring.first + ring.count; ++k)
                        {
                            const vc::CPolygon::SVertex& v = input.polygon.GetVertices()[static_cast<std::size_t>(k)];
                            p.AddPoint(v.Position(), automatic ? 0 : v.key);
                        }
                        p.FinishRing();
                    }
                });
            lonSpacing = input.lonSpacing;
            latSpacing = input.latSpacing;
        }
        ExpectSamePolygon(kept, fresh, round, " built");
        std::vector<vc::CPolygon::SPart> freshParts;
        kept.Split(keptParts, lonSpacing, latSpacing, nullptr, nullptr);
        fresh.Split(freshParts, lonSpacing, latSpacing, nullptr, nullptr);
        ExpectSamePolygon(kept, fresh, round, " split");
        ASSERT_EQ(keptParts.size(), freshParts.size()) << round;
        for (std::size_t k = 0; k < keptParts.size(); ++k)
        {
            EXPECT_EQ(keptParts[k].polygon, &kept) << round;
            EXPECT_EQ(keptParts[k].vertices, freshParts[k].vertices) << round;
            EXPECT_EQ(keptParts[k].bounds, freshParts[k].bounds) << round;
            EXPECT_EQ(keptParts[k].area, freshParts[k].area) << round;
        }
        withParts += keptParts.empty() ? 0 : 1;
    }
    EXPECT_GT(adopted, 80);
    EXPECT_GT(withParts, 300);
}

TEST(PolygonSplit, TooFewVerticesGiveNothing)
{
    CRecordingLogger log;
    std::vector<vc::CPolygon::SPart> parts(1, vc::CPolygon::SPart(nullptr, {}));
    vc::CPolygon polygon = MakePolygon({{{0, 0}, {0, 100}}});
    polygon.Split(parts, 100, 100, &log, nullptr);
    EXPECT_TRUE(parts.empty());
    EXPECT_TRUE(log.texts.isEmpty());
}

TEST(PolygonSplit, SmallPolygonIsItsClockwisePerimeter)
{
    // Counter-clockwise on the map; within one grid cell.
    vc::CPolygon polygon = MakePolygon({{{0, 0}, {0, 10 * D}, {10 * D, 10 * D}, {10 * D, 0}}});
    const double area2 = -polygon.GetRingArea2(0);
    ASSERT_GT(area2, 0);
    std::vector<vc::CPolygon::SPart> parts;
    polygon.Split(parts, 100 * D, 100 * D, nullptr, nullptr);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_DOUBLE_EQ(parts[0].GetArea2(), area2);
    std::vector<std::int32_t> sorted = parts[0].vertices;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::int32_t>{0, 1, 2, 3}));
}

TEST(PolygonSplit, OneHoleWithoutGridIsBridged)
{
    vc::CPolygon polygon = MakePolygon({Box(0, 0, 10 * D, 10 * D), Box(4 * D, 4 * D, 6 * D, 6 * D)});
    polygon.OrientRings();
    const double area2 = PolygonArea2(polygon, 2);
    std::vector<vc::CPolygon::SPart> parts;
    CRecordingLogger log;
    // The largest int means no grid: no overflow, just the bridge.
    polygon.Split(parts, INT_MAX, INT_MAX, &log, nullptr);
    EXPECT_TRUE(log.texts.isEmpty());
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].vertices.size(), 10u);
    std::map<std::int32_t, int> seen;
    for (std::int32_t v : parts[0].vertices)
        ++seen[v];
    int twice = 0;
    for (const auto& [v, n] : seen)
        twice += n == 2;
    EXPECT_EQ(twice, 2);
    EXPECT_EQ(seen.size(), 8u);
    EXPECT_DOUBLE_EQ(parts[0].GetArea2(), area2);
}

TEST(PolygonSplit, Refusals)
{
    const std::vector<SCylPoint> pole{
        {-900000000, 0}, {900000000, 0}, {900000000, 10 * D}, {-900000000, 10 * D}};
    struct SCase
    {
        std::vector<std::vector<SCylPoint>> rings;
        int spacing;
        const char* text;
    } cases[] = {
        // 400 by 300 units against spacings of 10: the cell budget raises them to 12, too fine still.
        {{Comb(10)}, 10, "Warning: Unable to split polygon. Spacing too small."},
        // Spacings of 79 give a step of 6 (7 made even); 80 gives 8, the least that is cut.
        {{Comb(10)}, 79, "Warning: Unable to split polygon. Spacing too small."},
        {{Comb(10), Box(120, 10, 140, 30)},
         10,
         "Error: Unable to split polygon with holes (holes will be lost). Spacing too small."},
        {{pole}, 10 * D, "Warning: Unable to split polygon. Covers both N and S poles."},
        // No spacing at all.
        {{pole}, 0, "Warning: Unable to split polygon. Spacing too small. Covers both N and S poles."},
    };
    for (const SCase& c : cases)
    {
        vc::CPolygon polygon = MakePolygon(c.rings);
        std::vector<vc::CPolygon::SPart> parts;
        CRecordingLogger log;
        polygon.Split(parts, c.spacing, c.spacing, &log, nullptr);
        EXPECT_EQ(log.texts, QStringList{QString::fromLatin1(c.text)});
        ASSERT_EQ(parts.size(), 1u) << c.text;
        std::vector<std::int32_t> perimeter(static_cast<std::size_t>(polygon.GetRings()[0].count));
        for (std::size_t k = 0; k < perimeter.size(); ++k)
            perimeter[k] = static_cast<std::int32_t>(k);
        EXPECT_EQ(parts[0].vertices, perimeter) << c.text;
        EXPECT_TRUE(parts[0].bounds.IsEmpty());
        EXPECT_EQ(parts[0].area, 0);
    }
}

TEST(PolygonSplit, GridCutsCover)
{
    struct SCase
    {
        const char* name;
        std::vector<std::vector<SCylPoint>> rings;
        int spacing;
    } cases[] = {
        {"comb", {Comb()}, 10 * D},
        {"comb at the least step", {Comb(10)}, 80},
        {"comb with holes",
         {Comb(), Box(12 * D, 1 * D, 14 * D, 3 * D), Box(2 * D, 2 * D, 8 * D, 35 * D)},
         10 * D},
        {"square with hole, fine grid",
         {{{0, 0},
           {0, 20 * D},
           {20 * D, 20 * D},
           {20 * D, 10 * D},
           {20 * D, 0},
           {15 * D, 0},
           {10 * D, 0},
           {5 * D, 0},
           {4 * D, 0},
           {3 * D, 0},
           {2 * D, 0},
           {D, 0}},
          Box(5 * D, 5 * D, 15 * D, 15 * D)},
         3 * D},
    };
    for (const SCase& c : cases)
    {
        vc::CPolygon polygon = MakePolygon(c.rings);
        polygon.OrientRings();
        const std::size_t rings = polygon.GetRings().size();
        const double area2 = PolygonArea2(polygon, rings);
        std::vector<vc::CPolygon::SPart> parts;
        CRecordingLogger log;
        polygon.Split(parts, c.spacing, c.spacing, &log, nullptr);
        EXPECT_TRUE(log.texts.isEmpty()) << c.name << " " << qPrintable(log.texts.join('|'));
        EXPECT_GT(parts.size(), 2u) << c.name;
        ExpectCover(polygon, parts, area2, c.name);
    }
}

TEST(PolygonSplit, InsideAndCrossings)
{
    vc::CPolygon polygon = MakePolygon({Box(0, 0, 10 * D, 10 * D), Box(4 * D, 4 * D, 6 * D, 6 * D)});
    polygon.OrientRings();
    vc::CEdgeIndex index(polygon.GetUnwrappedBounds(), 8);
    for (const auto& ring : polygon.GetRings())
        for (std::int32_t k = ring.first; k < ring.first + ring.count; ++k)
        {
            const std::int32_t prev = k == ring.first ? ring.first + ring.count - 1 : k - 1;
            index.Insert(prev, k, polygon.GetVertices()[static_cast<std::size_t>(prev)].Unwrapped(),
                         polygon.GetVertices()[static_cast<std::size_t>(k)].Unwrapped());
        }
    const std::int32_t ref = polygon.GetBounds().GetCentre().lon;
    struct SCase
    {
        SCylPoint p;
        bool inside;
    } cases[] = {
        {{2 * D, 2 * D}, true}, {{5 * D, 5 * D}, false},  // in the hole
        {{0, 3 * D}, false},    {{10 * D, 7 * D}, false}, // on the perimeter: outside
        {{0, 0}, false},        {{4 * D, 5 * D}, false},  // a corner; the hole's edge
        {{-1, 5 * D}, false},   {{1, 5 * D}, true},       {{5 * D, 4 * D - 1}, true},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(polygon.IsInside(vc::RelativePoint(c.p, ref), index), c.inside)
            << c.p.lat << " " << c.p.lon;

    // A row through the hole meets four edges; one along the bottom edge gives its two ends.
    std::vector<SCylPoint> out;
    polygon.CollectCrossings(out, index, vc::RelativePoint({5 * D, -D}, ref),
                             vc::RelativePoint({5 * D, 11 * D}, ref));
    std::vector<std::int32_t> lons;
    for (const SCylPoint& p : out)
        lons.push_back(p.lon + ref);
    std::sort(lons.begin(), lons.end());
    EXPECT_EQ(lons, (std::vector<std::int32_t>{0, 4 * D, 6 * D, 10 * D}));
    polygon.CollectCrossings(out, index, vc::RelativePoint({5 * D, 0}, ref),
                             vc::RelativePoint({5 * D, 3 * D}, ref));
    EXPECT_EQ(out.size(), 1u); // starts on the west edge
}

TEST(PolygonSplit, AskingManyPointsAnswersAsAskingEach)
{
    // Comb teeth give rays that pass several edges; a hole, vertices, edges and rays that run along
    // edges or through vertices; a step of half a turn, a long first step, and a ring right at 180
    // degrees, whose edges cannot all be read the plain way.
    struct SCase
    {
        const char* name;
        std::vector<std::vector<SCylPoint>> rings;
    } cases[] = {
        {"comb with hole", {Comb(), Box(12 * D, 1 * D, 14 * D, 3 * D)}},
        {"hole in a box", {Box(0, 0, 10 * D, 10 * D), Box(4 * D, 4 * D, 6 * D, 6 * D)}},
        {"half a turn", {{{0, -900000000}, {0, 900000000}, {10 * D, 900000000}, {10 * D, -900000000}}}},
        {"long first step", {{{0, 0}, {D, 1000000000}, {2 * D, 1000000000}, {3 * D, 500000000}, {4 * D, 0}}}},
        {"at 180", {Box(0, 1790000000, 10 * D, 1800000000)}},
        {"saw", {Saw()}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        vc::CPolygon polygon = MakePolygon(c.rings);
        polygon.OrientRings();
        vc::CEdgeIndex index(polygon.GetIndexExtent(), 0);
        index.AddGrid();
        for (const auto& ring : polygon.GetRings())
            for (std::int32_t k = ring.first; k < ring.first + ring.count; ++k)
            {
                const std::int32_t prev = k == ring.first ? ring.first + ring.count - 1 : k - 1;
                index.Insert(prev, k, polygon.GetVertices()[static_cast<std::size_t>(prev)].Unwrapped(),
                             polygon.GetVertices()[static_cast<std::size_t>(k)].Unwrapped());
            }
        // Every pair of the vertices' latitudes and longitudes, each also a unit and a half-way off.
        std::vector<std::int32_t> lats, lons;
        for (const auto& v : polygon.GetVertices())
            for (const std::int32_t d : {-1, 0, 1})
            {
                lats.push_back(v.unwrappedLat + d);
                lons.push_back(v.unwrappedLon + d);
            }
        const geo::SCylRect& bounds = polygon.GetUnwrappedBounds();
        for (int k = 1; k < 8; ++k)
        {
            lats.push_back(static_cast<std::int32_t>(bounds.south + std::int64_t{bounds.GetHeight()} * k / 8));
            lons.push_back(static_cast<std::int32_t>(bounds.west + std::int64_t{bounds.GetWidth()} * k / 8));
        }
        std::vector<SCylPoint> points;
        for (const std::int32_t lat : lats)
            for (const std::int32_t lon : lons)
                points.push_back({lat, lon});
        std::vector<char> inside;
        polygon.AreInside(points, inside, index);
        ASSERT_EQ(inside.size(), points.size());
        int in = 0;
        std::vector<char> each(points.size());
        for (std::size_t k = 0; k < points.size(); ++k)
        {
            each[k] = polygon.IsInside(points[k], index) ? 1 : 0;
            EXPECT_EQ(inside[k], each[k]) << points[k].lat << " " << points[k].lon;
            in += inside[k];
        }
        EXPECT_GT(in, 0);
        // A few points far apart, so that long runs of edges pass between their rays.
        const std::size_t third = points.size() / 3, step = std::max<std::size_t>(1, third / 150);
        for (std::size_t k = 0; k < third; k += step)
        {
            const std::vector<SCylPoint> few{points[k], points[k + third], points[k + 2 * third]};
            polygon.AreInside(few, inside, index);
            ASSERT_EQ(inside.size(), 3u);
            for (std::size_t j = 0; j < 3; ++j)
                EXPECT_EQ(inside[j], each[k + j * third]) << few[j].lat << " " << few[j].lon;
        }
    }
}

TEST(PolygonSplit, FewPointsAgainstLongLatticeRingsAnswerAsEach)
{
    // Fixed seed: rings of a few hundred vertices whose longitudes lie on a lattice of 64 units, and a few
    // points about them, so that vertices and rays fall on the ends of the buckets that sort the rays.
    std::mt19937 random(1414);
    std::uniform_int_distribution<std::int32_t> coordinate(0, 6000), count(1, 4);
    int in = 0;
    for (int round = 0; round < 300; ++round)
    {
        std::vector<SCylPoint> ring;
        const int n = 100 + round;
        for (int k = 0; k < n; ++k)
        {
            const double angle = 2 * M_PI * k / n, radius = 500 + coordinate(random) / 3;
            ring.push_back({3000 + static_cast<std::int32_t>(radius * std::sin(angle)),
                            64 * static_cast<std::int32_t>(50 + radius * std::cos(angle) / 64)});
        }
        vc::CPolygon polygon = MakePolygon({ring});
        polygon.OrientRings();
        vc::CEdgeIndex index(polygon.GetIndexExtent(), 0);
        index.AddGrid();
        const vc::CPolygon::SRing& r = polygon.GetRings()[0];
        index.InsertRing(
            r.first, r.count,
            [&](int v) { return polygon.GetVertices()[static_cast<std::size_t>(v)].Unwrapped(); },
            &r.unwrappedBounds);
        // The lattice may have merged a few vertices.
        const std::vector<vc::CPolygon::SVertex>& vertices = polygon.GetVertices();
        std::vector<SCylPoint> points;
        for (int k = count(random); k > 0; --k)
        {
            const auto& v = vertices[static_cast<std::size_t>(coordinate(random)) % vertices.size()];
            points.push_back({k % 2 == 0 ? coordinate(random) : v.unwrappedLat,
                              v.unwrappedLon + coordinate(random) % 5 - 2});
        }
        std::vector<char> inside;
        polygon.AreInside(points, inside, index);
        ASSERT_EQ(inside.size(), points.size());
        for (std::size_t k = 0; k < points.size(); ++k)
        {
            ASSERT_EQ(inside[k] != 0, polygon.IsInside(points[k], index))
                << round << ": " << points[k].lat << " " << points[k].lon;
            in += inside[k];
        }
    }
    EXPECT_GT(in, 50);
}

TEST(PolygonSplit, BandsRoundTheWorld)
{
    // Bands of 20 degrees of latitude reaching (almost) all the way round: the grid stays within the
    // cell budget and the parts cover the band.
    for (const std::int32_t edge : {1800000000, 1799999999, 1700000000})
    {
        std::vector<SCylPoint> ring;
        for (int k = -6; k <= 6; ++k)
            ring.push_back({10 * D, static_cast<std::int32_t>(std::int64_t{edge} * k / 6)});
        for (int k = 6; k >= -6; --k)
            ring.push_back({-10 * D, static_cast<std::int32_t>(std::int64_t{edge} * k / 6)});
        vc::CPolygon polygon = MakePolygon({ring});
        polygon.OrientRings();
        const double area2 = PolygonArea2(polygon, 1);
        std::vector<vc::CPolygon::SPart> parts;
        CRecordingLogger log;
        polygon.Split(parts, 10 * D, 10 * D, &log, nullptr);
        EXPECT_TRUE(log.texts.isEmpty()) << edge;
        EXPECT_GT(parts.size(), 10u) << edge;
        ExpectCover(polygon, parts, area2, "band");
    }
}

TEST(PolygonSplit, CancelGivesNoParts)
{
    vc::CPolygon polygon = MakePolygon({Comb()});
    std::vector<vc::CPolygon::SPart> parts;
    const bool cancel = true;
    polygon.Split(parts, 10 * D, 10 * D, nullptr, &cancel);
    EXPECT_TRUE(parts.empty());
}
TEST(PolygonSplit, RandomDegenerateRingsEndInADefinedOutcome)
{
    // Fixed seed: lattice rings with repeats, spikes, crossings, near 180 degrees, the poles and the
    // limits. Every outcome is allowed; the parts returned must name vertices and grid parts be positive.
    std::mt19937 random(2718);
    int cut = 0, selfCut = 0;
    for (int round = 0; round < 600; ++round)
    {
        std::vector<std::uint8_t> bytes = RandomBytes(random, 400);
        if (bytes.size() > 1 && round % 2 == 0)
            bytes[1] |= 8; // half of them star-shaped
        vc::testing::SSplitInput input = vc::testing::DecodeSplitInput(bytes.data(), bytes.size());
        vc::CPolygon ring;
        if (!input.polygon.GetRings().empty())
            for (std::int32_t k = 0; k < input.polygon.GetRings()[0].count; ++k)
                ring.AddPoint(input.polygon.GetVertices()[static_cast<std::size_t>(k)].Position(), 0);
        std::vector<vc::CPolygon::SPart> parts;
        if (ring.SplitAtSelfIntersections(parts, nullptr, nullptr))
        {
            ++selfCut;
            for (auto& part : parts)
            {
                ASSERT_GE(part.vertices.size(), 1u);
                for (std::int32_t v : part.vertices)
                    ASSERT_LT(static_cast<std::size_t>(v), ring.GetVertices().size());
            }
        }
        CRecordingLogger log;
        input.polygon.Split(parts, input.lonSpacing, input.latSpacing, &log, nullptr);
        if (log.texts.isEmpty() && parts.size() > 1)
            ++cut;
        for (auto& part : parts)
        {
            for (std::int32_t v : part.vertices)
                ASSERT_LT(static_cast<std::size_t>(v), input.polygon.GetVertices().size()) << round;
            if (log.texts.isEmpty())
            {
                ASSERT_GT(part.GetArea2(), 0) << round;
            }
        }
    }
    // The generator reaches both operations' working paths, not just their refusals.
    EXPECT_GT(cut, 30);
    EXPECT_GT(selfCut, 30);
}
} // namespace
