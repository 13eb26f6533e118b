#include "BinPolygons.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace worldstore;

constexpr std::int32_t S = kBinSpan;

double Area(const SPolygon& p)
{
    double area = -TwiceArea(p.outer.points) / 2;
    for (const SRing& hole : p.holes)
        area -= TwiceArea(hole.points) / 2;
    return area;
}

// Per level, the polygons' count and total area (in bin units squared), and the holes.
struct SLevelSum
{
    int polygons = 0;
    int holes = 0;
    double area = 0;
};

std::array<SLevelSum, 5> Sum(const SBinResult& result)
{
    std::array<SLevelSum, 5> sums{};
    for (const SPolygon& p : result.polygons)
    {
        SLevelSum& s = sums[static_cast<std::size_t>(p.level)];
        ++s.polygons;
        s.holes += static_cast<int>(p.holes.size());
        s.area += Area(p);
        EXPECT_LT(TwiceArea(p.outer.points), 0) << "outer rings run clockwise";
        for (const SRing& hole : p.holes)
            EXPECT_GT(TwiceArea(hole.points), 0) << "holes run anticlockwise";
        EXPECT_EQ(p.outer.points.size(), p.outer.along.size());
    }
    return sums;
}

SSegment ClosedSegment(int level, std::vector<SPoint> points)
{
    return {level, kNoSide, kNoSide, std::move(points)};
}

TEST(BinPolygons, LevelsAreaAndHolesOfABin)
{
    const double whole = double{S} * S;
    struct SCase
    {
        const char* name;
        SBin bin;
        std::array<double, 2> areas; // of levels 1 and 2, in bin units squared
        std::array<int, 3> counts;   // polygons of level 1, of level 2, holes in level 1
    } const cases[] = {
        {"all sea", {{0, 0, 0, 0}, {}}, {0, 0}, {0, 0, 0}},
        {"all land", {{1, 1, 1, 1}, {}}, {whole, 0}, {1, 0, 0}},
        // The shoreline enters from the south at a quarter and leaves north at a quarter: land to the west.
        {"coast across the bin",
         {{1, 0, 0, 1}, {{1, 0, 2, {{S / 4, 0}, {S / 4, S}}}}},
         {double{S / 4} * S, 0},
         {1, 0, 0}},
        // The same shoreline walked the other way round.
        {"coast across the bin, reversed",
         {{1, 0, 0, 1}, {{1, 2, 0, {{S / 4, S}, {S / 4, 0}}}}},
         {double{S / 4} * S, 0},
         {1, 0, 0}},
        // A corner of land cut off by a shoreline from the east side to the north side.
        {"north-east corner",
         {{0, 0, 1, 0}, {{1, 1, 2, {{S, S / 2}, {S / 2, S}}}}},
         {double{S - S / 2} * (S - S / 2) / 2, 0},
         {1, 0, 0}},
        // An island with a lake, and a lake in land reaching every side.
        {"island with a lake",
         {{0, 0, 0, 0},
          {ClosedSegment(1, {{100, 100}, {100, 40000}, {40000, 40000}, {40000, 100}, {100, 100}}),
           ClosedSegment(2, {{1000, 1000}, {2000, 1000}, {2000, 2000}, {1000, 2000}})}},
         {39900.0 * 39900 - 1000.0 * 1000, 1000.0 * 1000},
         {1, 1, 1}},
        {"lake in land",
         {{1, 1, 1, 1}, {ClosedSegment(2, {{10, 10}, {20, 10}, {20, 20}, {10, 20}})}},
         {whole - 100, 100},
         {1, 1, 1}},
        // Two lobes of land on the east side pinched at one point, where one shoreline leaves the side and
        // the next comes back: each lobe is closed by its own shoreline, whichever the source lists first.
        {"two lobes pinched at a side",
         {{0, 0, 0, 0},
          {{1, 1, 1, {{S, 49151}, {32767, 40959}, {S, 32767}}},
           {1, 1, 1, {{S, 32767}, {32767, 24575}, {S, 16383}}}}},
         {16384.0 * 32768, 0},
         {2, 0, 0}},
        {"two lobes pinched at a side, listed the other way",
         {{0, 0, 0, 0},
          {{1, 1, 1, {{S, 32767}, {32767, 24575}, {S, 16383}}},
           {1, 1, 1, {{S, 49151}, {32767, 40959}, {S, 32767}}}}},
         {16384.0 * 32768, 0},
         {2, 0, 0}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const SBinResult result = BuildBinPolygons(c.bin);
        EXPECT_TRUE(result.problems.empty()) << result.problems.front();
        const auto sums = Sum(result);
        EXPECT_NEAR(sums[1].area, c.areas[0], 1e-6);
        EXPECT_NEAR(sums[2].area, c.areas[1], 1e-6);
        EXPECT_EQ(sums[1].polygons, c.counts[0]);
        EXPECT_EQ(sums[2].polygons, c.counts[1]);
        EXPECT_EQ(sums[1].holes, c.counts[2]);
    }
}

// Stretches along the sides are flagged, so that the cell masks them; shorelines are not.
TEST(BinPolygons, StretchesAlongTheSidesAreFlagged)
{
    const SBin bin{{1, 0, 0, 1}, {{1, 0, 2, {{S / 4, 0}, {S / 4, S / 2}, {S / 4, S}}}}};
    const SBinResult result = BuildBinPolygons(bin);
    ASSERT_EQ(result.polygons.size(), 1u);
    const SRing& ring = result.polygons[0].outer;
    int along = 0, shore = 0;
    for (std::size_t i = 0; i < ring.points.size(); ++i)
    {
        const SPoint a = ring.points[i], b = ring.points[(i + 1) % ring.points.size()];
        const bool onSide = (a.x == b.x && (a.x == 0 || a.x == S)) || (a.y == b.y && (a.y == 0 || a.y == S));
        EXPECT_EQ(ring.along[i], onSide) << i;
        (ring.along[i] ? along : shore) += 1;
    }
    EXPECT_EQ(along, 3); // north, west and south stretches
    EXPECT_EQ(shore, 2);
}

// The source's faults: corners that disagree with the shorelines are reported; a one-unit sliver where a
// shoreline touches a side goes; a shoreline point on a side moves inside, so no ring touches itself.
TEST(BinPolygons, SourceFaultsAreReportedOrMended)
{
    const SBin wrongCorner{{1, 0, 1, 1}, {{1, 0, 2, {{S / 4, 0}, {S / 4, S}}}}};
    EXPECT_FALSE(BuildBinPolygons(wrongCorner).problems.empty());

    const SBin touching{{1, 0, 0, 1}, {{1, 0, 2, {{S / 4, 0}, {0, S / 2}, {S / 4, S}}}}};
    const SBinResult touched = BuildBinPolygons(touching);
    EXPECT_TRUE(touched.problems.empty());
    ASSERT_EQ(touched.polygons.size(), 1u);
    for (const SPoint p : touched.polygons[0].outer.points)
        EXPECT_FALSE(p.x == 0 && p.y == S / 2) << "the touching point moved inside";

    const SBin sliver{
        {0, 0, 0, 0},
        {ClosedSegment(1, {{10, 10}, {5000, 10}, {5000, 5000}, {5002, 5000}, {5001, 5000}, {10, 5000}})}};
    const SBinResult mended = BuildBinPolygons(sliver);
    ASSERT_EQ(mended.polygons.size(), 1u);
    EXPECT_EQ(mended.polygons[0].outer.points.size(), 4u);
}

// The source's thinning leaves small lakes and islands as slivers a fraction of their true area; those go,
// and with them whatever lies within them, however whole.
TEST(BinPolygons, CollapsedPolygonsAndWhatTheyHoldAreLeftOut)
{
    struct SCase
    {
        const char* what;
        std::vector<int> fractions;
        std::vector<int> parents;
        std::vector<bool> collapsed;
    } const cases[] = {
        {"whole shapes stay", {1'000'000, 950'000, 200'000}, {-1, 0, 1}, {false, false, false}},
        {"a sliver goes", {1'000'000, 3'000, 990'000}, {-1, 0, 0}, {false, true, false}},
        {"a lake in a collapsed island goes too", {1'000'000, 10'000, 1'000'000, 1'000'000}, {-1, 0, 1, 2},
         {false, true, true, true}},
        {"children listed before their parents", {1'000'000, 1'000'000, 10'000}, {2, -1, 1},
         {true, false, true}},
        {"a parent out of range or a loop keeps the polygon", {1'000'000, 1'000'000, 1'000'000}, {7, 2, 1},
         {false, false, false}},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(CollapsedPolygons(c.fractions, c.parents, 200'000), c.collapsed) << c.what;
}
} // namespace
