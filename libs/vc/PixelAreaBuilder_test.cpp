/*
 * Drives the area builder, the integer ring container and the polyline container with small
 * hand-worked shapes, and compares the results with exact points, counts or areas. Most builder
 * tests go through Build, which feeds a closed ring and sets the crossing counts before Finish;
 * Area then reduces the output to one number, so a test need not fix where a ring starts. Tests
 * that look at parts or need another rectangle drive the builder directly. Random input comes from
 * generators with constant seeds, and expected areas for random rings are read from a data file.
 */
#include "vc/PixelAreaBuilder.h"
#include "vc/PixelPolylines.h"
#include "vc/RoundFloat.h"

#include "testing/TestData.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <sstream>
#include <string>

namespace
{
using geo::SPixelF;
using vc::CPixelAreaBuilder;
using vc::CPixelPolygons;
using vc::CPixelPolylines;

// Wider than high, so a mix-up of x and y shows. The centre is (200, 150), and several cases below
// lean on that.
const geo::RECT Clip{0, 0, 400, 300};
const SPixelF East{10000, 0};

// The ring must not be empty, since its front is both the start and the closing point. It is
// passed open: the last LineTo returns to the first vertex, so the closing edge is clipped like
// the others. Orientation matters, because the border walk is clockwise and a reversed ring gives
// the complement within the rectangle.
CPixelPolygons Build(const std::vector<SPixelF>& ring, int north = 0, int south = 0,
                     CPixelPolylines* border = nullptr)
{
    CPixelAreaBuilder b;
    b.Begin(Clip, East, ring.size());
    b.MoveTo(ring.front());
    for (std::size_t i = 1; i < ring.size(); ++i)
        b.LineTo(ring[i]);
    b.LineTo(ring.front());
    // The counts stand in for what a projection would have gathered along the ring, so they have
    // to be in place before Finish reads them.
    b.northCrossings = north;
    b.southCrossings = south;
    CPixelPolygons out;
    b.Finish(out, border);
    return out;
}

// The points of all rings lie in one flat array and counts holds the length of each, so a ring's
// start is the sum of the counts before it. With counts 4 and 3 the second ring covers points 4 to
// 6.
std::vector<std::vector<CPixelPolygons::SPoint>> Rings(const CPixelPolygons& p)
{
    std::vector<std::vector<CPixelPolygons::SPoint>> rings;
    std::size_t at = 0;
    for (const std::int32_t n : p.counts)
    {
        rings.emplace_back(p.points.begin() + static_cast<std::ptrdiff_t>(at),
                           p.points.begin() + static_cast<std::ptrdiff_t>(at + static_cast<std::size_t>(n)));
        at += static_cast<std::size_t>(n);
    }
    return rings;
}

// Shoelace sum per ring, with the absolute value taken ring by ring. Orientation is therefore lost
// and rings add up: a hole given as its own ring would increase the total, not reduce it.
double Area(const CPixelPolygons& p)
{
    double total = 0;
    for (const auto& ring : Rings(p))
    {
        double s = 0;
        for (std::size_t i = 0; i < ring.size(); ++i)
        {
            const auto& a = ring[i];
            const auto& b = ring[(i + 1) % ring.size()];
            // The cast comes before the multiplication, so the product of two int32 coordinates is
            // formed in double and cannot overflow.
            s += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
        }
        total += std::abs(s) / 2;
    }
    return total;
}

TEST(PixelAreaBuilder, RingInsideIsEmittedAsItIsWithoutStoringTheInnerStart)
{
    CPixelAreaBuilder b;
    b.Begin(Clip, East, 4);
    b.MoveTo({10, 10});
    // The inner start is held back; it enters the part only when the closing LineTo comes back to
    // it, which is why (10, 10) is the last point of the output and not the first.
    EXPECT_TRUE(b.GetParts().front().empty());
    b.LineTo({50, 10});
    b.LineTo({50, 40});
    b.LineTo({10, 10});
    CPixelPolygons out;
    b.Finish(out);
    ASSERT_EQ(out.counts, std::vector<std::int32_t>{3});
    EXPECT_EQ(out.points[0], (CPixelPolygons::SPoint{50, 10}));
    EXPECT_EQ(out.points[2], (CPixelPolygons::SPoint{10, 10}));
}

TEST(PixelAreaBuilder, EnclosingRingGivesTheRectangleOnlyWhenBothCrossingCountsAreOdd)
{
    // All four edges run outside the rectangle, so no part is ever stored and the crossing counts
    // alone separate enclosing from missing it.
    const std::vector<SPixelF> around{{-50, -50}, {500, -50}, {500, 400}, {-50, 400}};
    struct SCase
    {
        int north, south;
        bool rect;
    };
    // Only parity counts: 3 and 1 still enclose, while 1 and 2 do not.
    for (const SCase c : {SCase{1, 1, true}, SCase{3, 1, true}, SCase{1, 2, false}, SCase{0, 0, false}})
    {
        SCOPED_TRACE(testing::Message() << c.north << " " << c.south);
        CPixelPolylines border;
        const CPixelPolygons out = Build(around, c.north, c.south, &border);
        if (!c.rect)
        {
            EXPECT_TRUE(out.IsEmpty());
            EXPECT_TRUE(border.IsEmpty());
            continue;
        }
        ASSERT_EQ(out.counts, std::vector<std::int32_t>{4});
        EXPECT_EQ(out.points[0], (CPixelPolygons::SPoint{0, 0}));
        EXPECT_EQ(out.points[2], (CPixelPolygons::SPoint{400, 300}));
        // The whole border, once round.
        ASSERT_EQ(border.counts, std::vector<std::int32_t>{5});
        EXPECT_EQ(border.points.front(), (SPixelF{0, 0}));
        EXPECT_EQ(border.points[2], (SPixelF{400, 300}));
        EXPECT_EQ(border.points.back(), (SPixelF{0, 0}));
    }
}

// The segment climbs 100 over 600 in x, one sixth per pixel. It enters at x = 0 after 100 pixels,
// y = 116.67, and leaves at x = 400 after 500 pixels, y = 183.33.
TEST(PixelAreaBuilder, SegmentThroughTheRectanglePushesEntryAndExitAndEndsThePart)
{
    CPixelAreaBuilder b;
    b.Begin(Clip, East, 2);
    b.MoveTo({-100, 100});
    b.LineTo({500, 200});
    // Leaving the rectangle ends the part and opens an empty one for the next entry, so one
    // crossing gives two parts.
    ASSERT_EQ(b.GetParts().size(), 2u);
    const auto& part = b.GetParts().front();
    ASSERT_EQ(part.size(), 2u);
    EXPECT_FLOAT_EQ(part[0].x, 0);
    EXPECT_NEAR(part[0].y, 100 + 100.0 / 6, 1e-4);
    EXPECT_FLOAT_EQ(part[1].x, 400);
    EXPECT_NEAR(part[1].y, 100 + 500.0 / 6, 1e-4);
    EXPECT_TRUE(b.GetParts().back().empty());
}

TEST(PixelAreaBuilder, RightAndBottomEdgesBelongToTheRectangle)
{
    EXPECT_EQ(CPixelAreaBuilder::OutCode(Clip, {400, 300}), 0);
    EXPECT_EQ(CPixelAreaBuilder::OutCode(Clip, {400.01f, 150}), 4);
    // Codes combine as bits: above the top (1) and left of the left edge (8) give 9.
    EXPECT_EQ(CPixelAreaBuilder::OutCode(Clip, {-0.01f, -0.01f}), 9);
    struct SCase
    {
        SPixelF p;
        int side;
    };
    for (const SCase c : {SCase{{0, 0}, 1}, SCase{{400, 0}, 2}, SCase{{400, 300}, 3}, SCase{{0, 300}, 0},
                          SCase{{200, 0}, 1}, SCase{{400, 100}, 2}, SCase{{200, 300}, 3}, SCase{{0, 100}, 0},
                          SCase{{200, 100}, 5}})
        EXPECT_EQ(CPixelAreaBuilder::BorderSide(Clip, c.p), c.side) << c.p.x << " " << c.p.y;
}

TEST(PixelAreaBuilder, ReentryBehindTheExitOnTheSameSideWalksAllFourCorners)
{
    // A clockwise ring around the rectangle except for a notch cut in from the top: it leaves the top
    // at x = 300 and comes back at x = 100, behind the exit in walking order.
    const std::vector<SPixelF> notchOutside{{300, 100}, {300, -50}, {500, -50}, {500, 400}, {-50, 400},
                                            {-50, -50}, {100, -50}, {100, 100}};
    // The walk from (300, 0) passes (400, 0), (400, 300), (0, 300) and (0, 0) before it reaches
    // (100, 0). Comparing only the sides would see the same side twice and miss those four
    // corners.
    CPixelPolylines border;
    const CPixelPolygons out = Build(notchOutside, 0, 0, &border);
    ASSERT_EQ(out.counts.size(), 1u);
    // Rectangle minus the notch (200 x 100).
    EXPECT_DOUBLE_EQ(Area(out), 400.0 * 300 - 200 * 100);
    // A ring leaving and re-entering with the re-entry ahead of the exit needs no corner.
    const std::vector<SPixelF> bump{{100, 100}, {100, -50}, {300, -50}, {300, 100}};
    const CPixelPolygons small = Build(bump, 0, 0);
    // Exit (100, 0) and entry (300, 0) join directly along the top; with the two inner vertices
    // that makes 4 points.
    ASSERT_EQ(small.counts, std::vector<std::int32_t>{4});
    EXPECT_DOUBLE_EQ(Area(small), 200.0 * 100);
}

TEST(PixelAreaBuilder, RingsThatCollapseToTwoIntegerPointsAreNotEmitted)
{
    CPixelPolygons out;
    // The first two points round to (1, 1) and the last two to (5, 5), so dropping repeats leaves
    // 2 points, too few for a ring.
    out.AddRing({{1.2f, 1.2f}, {1.4f, 1.1f}, {5, 5}, {5.2f, 4.9f}});
    EXPECT_TRUE(out.IsEmpty());
    out.AddRing({{1, 1}, {2, 2}});
    EXPECT_TRUE(out.IsEmpty());
    // Halves go away from zero on both sides: -0.5 becomes -1 and 2.5 becomes 3.
    out.AddRing({{-0.5f, 0}, {2.5f, 0}, {2.5f, 3}});
    ASSERT_EQ(out.counts, std::vector<std::int32_t>{3});
    EXPECT_EQ(out.points[0], (CPixelPolygons::SPoint{-1, 0}));
    EXPECT_EQ(out.points[1], (CPixelPolygons::SPoint{3, 0}));
}

// The rings round their points without the library call: it must give std::round's answer (saturated at
// the int32 limits, NaN to the minimum, for the rings) for every float, halves and the neighbours of
// halves, whole floats past 2^23 and around the int32 limits, huge, infinite and NaN ones, and random bit
// patterns.
TEST(PixelAreaBuilder, RoundingAFloatMatchesTheLibrary)
{
    // 0.49999997 is the float just below a half: adding 0.5 in float would round up to 1, while in
    // double the sum stays below 1 and truncates to 0. 8388607.5 is the largest float with a
    // fraction.
    std::vector<float> values = {0.0f, -0.0f, 0.5f, -0.5f, 1.5f, -1.5f, 2.5f, 0.49999997f, -0.49999997f,
                                 8388607.5f, -8388607.5f, 8388608.0f, 16777217.0f, 4.0e15f, 4.5e15f,
                                 std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                                 std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
    for (int k = -30; k <= 30; ++k)
    {
        const float half = static_cast<float>(k) + 0.5f;
        values.insert(values.end(), {half, std::nextafter(half, -1e9f), std::nextafter(half, 1e9f)});
    }
    for (const float limit : {2147483648.0f, -2147483648.0f})
    {
        // Takes the float just beyond the limit, then the limit itself and three steps towards
        // zero. The float 2147483648 is already one above the int32 maximum, and the next one down
        // is 2147483520.
        values.push_back(std::nextafter(limit, 2 * limit));
        float v = limit;
        for (int k = 0; k < 4; ++k, v = std::nextafter(v, 0.0f))
            values.push_back(v);
    }
    std::mt19937 random(5);
    // Random 32-bit patterns, not random values, spread over all exponents and also reach
    // denormals and NaNs.
    for (int k = 0; k < 200000; ++k)
        values.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(random())));
    for (const float v : values)
    {
        const double want = std::round(static_cast<double>(v));
        const double got = vc::RoundFloat(v);
        if (std::isnan(want))
            EXPECT_TRUE(std::isnan(got));
        else
            EXPECT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(want)) << v;
        constexpr auto least = std::numeric_limits<std::int32_t>::min();
        constexpr auto most = std::numeric_limits<std::int32_t>::max();
        // The negated comparison sends NaN to the minimum, and the cast is reached only for values
        // that fit, since casting others is undefined.
        const std::int32_t saturated =
            !(want >= least) ? least : want > most ? most : static_cast<std::int32_t>(want);
        EXPECT_EQ(vc::RoundToInt32(v), saturated) << v;
    }
}

TEST(PixelAreaBuilder, EndAndStartMeetingAtOneBorderPointAreSettledByTheirTurn)
{
    // The ring pokes out through (200, 0) and comes straight back: the part's end and start share that
    // point. Clockwise the triangle is the area; anticlockwise it is a hole, and the walk goes all round.
    struct SCase
    {
        std::vector<SPixelF> ring;
        double area;
    };
    // Both rings have the same points in opposite order. The triangle has base 200 and height 100,
    // so 10000; the reverse leaves 120000 - 10000 = 110000. Exit and entry coincide, so position
    // alone cannot tell a walk of no length from a whole turn.
    const SCase cases[] = {
        {{{100, 100}, {200, 0}, {200, -50}, {200, 0}, {300, 100}}, 10000},
        {{{300, 100}, {200, 0}, {200, -50}, {200, 0}, {100, 100}}, 400.0 * 300 - 10000},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.area);
        const CPixelPolygons out = Build(c.ring);
        ASSERT_EQ(out.counts.size(), 1u);
        EXPECT_DOUBLE_EQ(Area(out), c.area);
    }
}

TEST(PixelAreaBuilder, SlideToBorderFollowsTheDirection)
{
    struct SCase
    {
        SPixelF z, dir, expected;
    };
    // The point moves along the line of the direction, forwards or backwards, to the nearer
    // border: (10, 100) with (1, 1) goes back by 10 to (0, 90). At (200, 150) top and bottom are
    // equally far, and the expected result is the bottom, against the direction.
    for (const SCase c : {SCase{{100, 150}, {10000, 0}, {0, 150}}, SCase{{300, 150}, {10000, 0}, {400, 150}},
                          SCase{{200, 100}, {0, -10000}, {200, 0}}, SCase{{200, 150}, {0, -10000}, {200, 300}},
                          SCase{{10, 100}, {1, 1}, {0, 90}}, SCase{{390, 100}, {1, -1}, {400, 90}}})
    {
        const SPixelF r = CPixelAreaBuilder::SlideToBorder(Clip, c.z, c.dir);
        EXPECT_FLOAT_EQ(r.x, c.expected.x) << c.z.x << " " << c.z.y;
        EXPECT_FLOAT_EQ(r.y, c.expected.y) << c.z.x << " " << c.z.y;
    }
}

TEST(PixelAreaBuilder, AreasMatchGeosOnRandomRings)
{
    std::istringstream file(zvtest::ReadSourceFile("libs/vc/testdata/pixel_area_expectations.txt").toStdString());
    std::string word;
    int cases = 0;
    while (file >> word)
    {
        ASSERT_EQ(word, "ring");
        std::size_t n = 0;
        file >> n;
        std::vector<SPixelF> ring(n);
        for (SPixelF& p : ring)
            file >> p.x >> p.y;
        double area = 0, perimeter = 0;
        file >> word >> area >> perimeter;
        // Crossings of the ring with the vertical line through the rectangle's centre, above and below it,
        // as a projection counts them.
        int north = 0, south = 0;
        for (std::size_t i = 0; i < n; ++i)
        {
            const SPixelF a = ring[i], b = ring[(i + 1) % n];
            // A vertex exactly at x = 200 counts as right of the line, so a ring passing through
            // it is counted once. Skipping edges with both ends on one side also keeps the divisor
            // below from being zero.
            if ((a.x < 200) == (b.x < 200))
                continue;
            // Where the edge meets the line decides the count: above 0 goes to north, below 300 to
            // south, and a crossing within the rectangle adds 0.
            const double y = a.y + (200 - a.x) * (b.y - a.y) / (b.x - a.x);
            (y < 0 ? north : y > 300 ? south : north) += (y < 0 || y > 300) ? 1 : 0;
        }
        SCOPED_TRACE(testing::Message() << "ring " << cases);
        const CPixelPolygons out = Build(ring, north, south);
        // Rounding shifts each output point by up to half a pixel per axis, so the allowed error
        // grows with the perimeter: a perimeter of 400 allows 201.
        EXPECT_NEAR(Area(out), area, 0.5 * perimeter + 1);
        ++cases;
    }
    // Without this count an empty or cut-short data file would pass with few or no rings compared.
    EXPECT_EQ(cases, 45);
}

TEST(PixelPolylines, AddSegmentJoinsWithinAThirdOfAPixel)
{
    CPixelPolylines m;
    m.AddSegment({10, 10}, {20, 10});
    // The start lies about 0.22 from (20, 10), so it is taken as the same point and only the end
    // is added: 3 points, not 4.
    m.AddSegment({20.2f, 10.1f}, {30, 10});
    EXPECT_EQ(m.counts, std::vector<std::int32_t>{3});
    m.AddSegment({40, 40}, {50, 50});
    EXPECT_EQ(m.counts, (std::vector<std::int32_t>{3, 2}));
    // Both ends near the last point: nothing changes.
    m.AddSegment({50.1f, 50.2f}, {49.8f, 50});
    EXPECT_EQ(m.counts, (std::vector<std::int32_t>{3, 2}));
    EXPECT_EQ(m.points.size(), 5u);

    CPixelPolylines z;
    z.AddSegment({5, 5}, {5.1f, 5.2f});
    // The part is still one spot after this, so the distant segment that follows replaces it
    // instead of opening a second part.
    z.AddSegment({5.15f, 5.1f}, {5.2f, 5.3f});
    EXPECT_EQ(z.counts, std::vector<std::int32_t>{2});
    z.AddSegment({8, 8}, {9, 9});
    ASSERT_EQ(z.counts, std::vector<std::int32_t>{2});
    EXPECT_EQ(z.points.front(), (SPixelF{8, 8}));

    z.RemoveLastPoints(1);
    EXPECT_EQ(z.points.size(), 1u);
    // Asking for more points than are left empties the list.
    z.RemoveLastPoints(5);
    EXPECT_TRUE(z.points.empty());

    // A polyline point by point: after the first segment each next one joins the last part, as
    // AddSegment would join it. Steps of a tenth to a pixel make many near points, and the polyline
    // starts after parts that are one spot (which AddSegment overwrites).
    std::mt19937 random(36);
    std::uniform_real_distribution<float> step(-0.5f, 0.5f);
    for (int round = 0; round < 200; ++round)
    {
        std::vector<SPixelF> line{{100, 100}};
        // The x step is stretched by 1, 2 or 3 depending on the round, so near points, which are
        // dropped, and far ones both occur.
        for (int i = 0; i < 60; ++i)
            line.push_back({line.back().x + step(random) * (1 + round % 3), line.back().y + step(random)});
        CPixelPolylines bySegments, byNext;
        for (CPixelPolylines* p : {&bySegments, &byNext})
        {
            p->AddSegment({0, 0}, {0.1f, 0.1f});
            if (round % 2 == 0)
                p->AddSegment(line[0], {line[0].x + 0.1f, line[0].y});
            p->AddSegment(line[0], line[1]);
        }
        // Starts at 2 because both lines already hold the segment from line[0] to line[1];
        // AddNextSegment gets only the end and relies on that earlier segment.
        for (std::size_t i = 2; i < line.size(); ++i)
        {
            bySegments.AddSegment(line[i - 1], line[i]);
            byNext.AddNextSegment(line[i]);
        }
        ASSERT_EQ(byNext.points, bySegments.points) << round;
        ASSERT_EQ(byNext.counts, bySegments.counts) << round;
    }

    CPixelPolygons rect;
    // Corners run clockwise from the top left, so the second is right-top and the fourth
    // left-bottom.
    rect.AddRect({1, 2, 3, 4});
    ASSERT_EQ(rect.counts, std::vector<std::int32_t>{4});
    EXPECT_EQ(rect.points[1], (CPixelPolygons::SPoint{3, 2}));
    EXPECT_EQ(rect.points[3], (CPixelPolygons::SPoint{1, 4}));
}
} // namespace

namespace
{
// Rings on a coarse lattice hit the border, its corners and each other's ends exactly, which is where
// the tie rules work: the output must stay on the rectangle and well formed.
TEST(PixelAreaBuilder, LatticeRingsWithTiesStayInsideTheRectangle)
{
    const geo::RECT small{0, 0, 10, 10};
    std::mt19937 rng(5);
    // Times 2.5 this gives -5 to 17.5 in steps that float holds exactly, so 0 and 10 are hit
    // without rounding error.
    std::uniform_int_distribution<int> coordinate(-2, 7);
    std::uniform_int_distribution<int> length(3, 12);
    for (int round = 0; round < 5000; ++round)
    {
        const int n = length(rng);
        std::vector<SPixelF> ring;
        for (int i = 0; i < n; ++i)
            ring.push_back({static_cast<float>(coordinate(rng) * 2.5), static_cast<float>(coordinate(rng) * 2.5)});
        CPixelAreaBuilder b;
        b.Begin(small, round % 2 ? SPixelF{10000, 0} : SPixelF{8660, -5000}, ring.size());
        b.MoveTo(ring.front());
        for (std::size_t i = 1; i < ring.size(); ++i)
            b.LineTo(ring[i]);
        b.LineTo(ring.front());
        // South stays odd and north runs through 0, 1 and 2, so every third round has both counts
        // odd.
        b.northCrossings = round % 3;
        b.southCrossings = 1;
        CPixelPolygons out;
        CPixelPolylines border;
        b.Finish(out, &border);
        std::int64_t total = 0;
        for (const std::int32_t c : out.counts)
        {
            ASSERT_GE(c, 3);
            total += c;
        }
        ASSERT_EQ(total, static_cast<std::int64_t>(out.points.size()));
        // The bounds need no tolerance: the edges are whole numbers, so rounding a point inside
        // cannot carry it across them.
        for (const auto& p : out.points)
            ASSERT_TRUE(p.x >= 0 && p.x <= 10 && p.y >= 0 && p.y <= 10) << "round " << round;
        for (const SPixelF& p : border.points)
            ASSERT_TRUE(p.x >= 0 && p.x <= 10 && p.y >= 0 && p.y <= 10) << "round " << round;
    }
}
} // namespace
