/*
 * Checks the pixel polygon and polyline containers with GoogleTest: their bounds, their rectangle
 * hit tests and the part counts. Two helpers flatten nested point lists into the layout under
 * test, with the points run together and one count per part. The hit tests are tables of cases
 * whose name is printed on failure. The last test plays seeded random operations on CPartCounts
 * and on a plain vector in step and compares the two, so a new operation must change both alike.
 */
#include "vc/PixelAreaBuilder.h"
#include "vc/PixelPolylines.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{
using vc::CPixelPolygons;
using vc::CPixelPolylines;
using vc::SRect;
using vc::SRectF;

CPixelPolygons Polygons(const std::vector<std::vector<CPixelPolygons::SPoint>>& rings)
{
    CPixelPolygons out;
    for (const auto& ring : rings)
    {
        out.points.insert(out.points.end(), ring.begin(), ring.end());
        out.counts.push_back(static_cast<std::int32_t>(ring.size()));
    }
    return out;
}

CPixelPolylines Polylines(const std::vector<std::vector<geo::SPixelF>>& lines)
{
    CPixelPolylines out;
    for (const auto& line : lines)
    {
        out.points.insert(out.points.end(), line.begin(), line.end());
        out.counts.push_back(static_cast<std::int32_t>(line.size()));
    }
    return out;
}

TEST(PixelGeometry, BoundsSpanAllPartsWithoutPlusOne)
{
    EXPECT_EQ(CPixelPolygons().GetBounds(), SRect{});
    EXPECT_EQ(CPixelPolylines().GetBounds(), SRectF{});
    EXPECT_EQ(Polygons({{{5, 7}}}).GetBounds(), (SRect{5, 7, 0, 0}));
    EXPECT_EQ(Polygons({{{0, 0}, {10, 0}, {10, 4}}, {{-3, 20}, {-2, 21}, {-3, 22}}}).GetBounds(),
              (SRect{-3, 0, 13, 22}));
    // The true width, INT32_MAX - INT32_MIN, does not fit in 32 bits; the expected width is held
    // at INT32_MAX instead of wrapping to -1.
    EXPECT_EQ(Polygons({{{INT32_MIN, 0}, {INT32_MAX, 1}, {0, 2}}}).GetBounds(), (SRect{INT32_MIN, 0, INT32_MAX, 2}));
    EXPECT_EQ(Polylines({{{1.5f, 2.f}, {-1.f, 3.25f}}, {{4.f, -2.f}}}).GetBounds(), (SRectF{-1.f, -2.f, 5.f, 5.25f}));
}

TEST(PixelGeometry, AddRectAppendsTheCornersClockwiseAsOnePart)
{
    CPixelPolygons polygons = Polygons({{{0, 0}, {1, 0}, {0, 1}}});
    // The four numbers are left, top, right and bottom, not a width and height: the far corner
    // expected below is (30, 40), not (40, 60).
    polygons.AddRect({10, 20, 30, 40});
    EXPECT_EQ(polygons.counts, (std::vector<std::int32_t>{3, 4}));
    EXPECT_EQ(std::vector<CPixelPolygons::SPoint>(polygons.points.begin() + 3, polygons.points.end()),
              (std::vector<CPixelPolygons::SPoint>{{10, 20}, {30, 20}, {30, 40}, {10, 40}}));
}

TEST(PixelGeometry, IntersectsRectUsesEvenOddInsideOfEachRing)
{
    const CPixelPolygons square = Polygons({{{0, 0}, {100, 0}, {100, 100}, {0, 100}}});
    // The two diagonals cross at (50, 50), leaving lobes at the left and right. At y = 20 they
    // stand at x = 20 and x = 80, so a rectangle from x = 45 to 55 there lies between the lobes,
    // outside the ring but within its bounding box.
    const CPixelPolygons figureEight = Polygons({{{0, 0}, {100, 100}, {100, 0}, {0, 100}}}); // bow tie
    // One ring walking the outer square then the hole: the hole is outside by even-odd.
    const CPixelPolygons holed =
        Polygons({{{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}, {40, 40}, {40, 60}, {60, 60}, {60, 40}, {40, 40}}});
    struct Case
    {
        const char* name;
        // A reference, so the table shares the rings above. The temporary of the "empty list" row
        // is bound in brace initialization and therefore lives as long as the table.
        const CPixelPolygons& polygons;
        SRectF rect;
        bool meets;
    } const cases[] = {
        {"inside", square, {10, 10, 5, 5}, true},
        {"covers the ring", square, {-10, -10, 200, 200}, true},
        {"crosses an edge", square, {90, 10, 20, 5}, true},
        {"touches an edge", square, {100, 10, 5, 5}, true},
        {"touches a corner", square, {100, 100, 5, 5}, true},
        {"just outside", square, {100.5f, 10, 5, 5}, false},
        {"outside, box overlaps", figureEight, {45, 10, 10, 10}, false},
        {"in a lobe", figureEight, {5, 40, 5, 20}, true},
        {"in the hole", holed, {45, 45, 10, 10}, false},
        {"in the frame", holed, {70, 10, 10, 10}, true},
        {"degenerate point inside", square, {50, 50, 0, 0}, true},
        {"negative width", square, {50, 50, -1, 5}, false},
        {"empty list", CPixelPolygons(), {-1e6f, -1e6f, 2e6f, 2e6f}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.polygons.IntersectsRect(c.rect), c.meets) << c.name;
}

TEST(PixelGeometry, IntersectsRectIsTrueWhenAnyRingMeets)
{
    const CPixelPolygons two = Polygons({{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{50, 50}, {60, 50}, {60, 60}, {50, 60}}});
    EXPECT_TRUE(two.IntersectsRect({55, 55, 1, 1}));
    EXPECT_FALSE(two.IntersectsRect({20, 20, 20, 20}));
    // Rings are not combined: a second ring inside the first does not cut a hole.
    const CPixelPolygons nested = Polygons({{{0, 0}, {100, 0}, {100, 100}, {0, 100}}, {{40, 40}, {60, 40}, {60, 60}, {40, 60}}});
    EXPECT_TRUE(nested.IntersectsRect({45, 45, 10, 10}));
}

TEST(PixelGeometry, IsNearGrowsTheRectangleByTheTolerance)
{
    // An open corner of two segments, then a part of one point. The rows sit right on the limit:
    // with tolerance 3, a rectangle from y = -10 to -3 grows down to 0 and touches the line, while
    // one ending at -3.5 reaches only -0.5.
    const CPixelPolylines line = Polylines({{{0, 0}, {100, 0}, {100, 100}}, {{200, 200}}});
    struct Case
    {
        const char* name;
        double tolerance;
        SRectF rect;
        bool near;
    } const cases[] = {
        {"crossed", 0, {50, -5, 2, 10}, true},
        {"inside the corner, too far", 3, {10, 10, 80, 80}, false},
        {"within the tolerance above", 3, {40, -10, 10, 7}, true},
        {"beyond the tolerance above", 3, {40, -10, 10, 6.5f}, false},
        {"within the tolerance left", 2, {102, 50, 5, 5}, true},
        {"across the diagonal gap only", 0, {40, 40, 5, 5}, false}, // parts are open: no closing edge
        {"a lone point draws nothing", 10, {195, 195, 10, 10}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(line.IsNear(c.tolerance, c.rect), c.near) << c.name;
    // Even a huge tolerance finds nothing when there are no segments.
    EXPECT_FALSE(CPixelPolylines().IsNear(1e9, {0, 0, 1, 1}));
}
} // namespace

// The part counts behave as a vector of int32 would, across the step from the counts kept in the object
// to the heap and back again by clear, copy and move.
TEST(PixelGeometry, PartCountsAgreeWithAVector)
{
    // The fixed seed makes a run repeatable, so the step number printed on failure leads back to
    // the same state.
    std::mt19937 random(7);
    // Gives 0 to n - 1. n must not be 0, which is why the calls on a size below add 1; that also
    // lets an insert position be the end.
    const auto below = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    vc::CPartCounts counts;
    std::vector<std::int32_t> model;
    // An ASSERT in this lambda leaves only the lambda, not the test; the HasFatalFailure check at
    // the end of each step is what stops the loop.
    const auto agree = [&](const vc::CPartCounts& c, const std::vector<std::int32_t>& m, int step) {
        ASSERT_EQ(c.size(), m.size()) << step;
        ASSERT_EQ(c.empty(), m.empty()) << step;
        ASSERT_EQ(std::vector<std::int32_t>(c.begin(), c.end()), m) << step;
        ASSERT_TRUE(c == m) << step;
        for (std::size_t i = 0; i < m.size(); ++i)
            ASSERT_EQ(c[i], m[i]) << step;
        if (!m.empty())
        {
            ASSERT_EQ(c.back(), m.back()) << step;
        }
    };
    for (int step = 0; step < 20000; ++step)
    {
        const auto value = static_cast<std::int32_t>(random() % 1000);
        switch (below(11))
        {
        case 0:
        case 1:
        case 2:
            counts.push_back(value);
            model.push_back(value);
            break;
        case 3:
            if (!model.empty())
            {
                counts.pop_back();
                model.pop_back();
            }
            if (!model.empty())
            {
                // Writing through back() after the pop shows that it refers to the new last count
                // and not to the removed one.
                counts.back() += value;
                model.back() += value;
            }
            break;
        case 4:
            if (below(8) == 0)
            {
                // Clearing must keep the capacity, so counts already on the heap stay there with
                // size 0.
                const std::size_t capacity = counts.capacity();
                counts.clear();
                model.clear();
                ASSERT_EQ(counts.capacity(), capacity) << step;
            }
            break;
        case 5:
        {
            // 0 to 6 values, so the sizes fall on both sides of the four counts held in the
            // object.
            const std::size_t n = below(7);
            counts.assign(n, value);
            model.assign(n, value);
            break;
        }
        case 6:
        {
            std::vector<std::int32_t> more(below(7));
            for (std::int32_t& c : more)
                c = static_cast<std::int32_t>(random() % 1000);
            const std::size_t at = below(model.size() + 1);
            // An empty source is among the cases, as is an insert at the very end, where nothing
            // has to be shifted.
            counts.insert(counts.begin() + at, more.data(), more.data() + more.size());
            model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), more.begin(), more.end());
            break;
        }
        case 7:
        {
            // From its own counts, which the insert may move or reallocate.
            const std::size_t first = below(model.size() + 1);
            const std::size_t last = first + below(std::min<std::size_t>(model.size() - first, 6) + 1);
            const std::size_t at = below(model.size() + 1);
            counts.insert(counts.begin() + at, counts.begin() + first, counts.begin() + last);
            // The model needs a separate copy because std::vector does not allow inserting a range
            // of its own elements.
            const std::vector<std::int32_t> part(model.begin() + static_cast<std::ptrdiff_t>(first),
                                                 model.begin() + static_cast<std::ptrdiff_t>(last));
            model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), part.begin(), part.end());
            break;
        }
        case 8:
        {
            vc::CPartCounts copy(counts);
            agree(copy, model, step);
            // Six counts start this object on the heap, so the copy assignment is tried on a
            // target that already owns a block.
            vc::CPartCounts assigned{1, 2, 3, 4, 5, 6};
            assigned = copy;
            agree(assigned, model, step);
            // Move assignment from a one-count temporary puts counts back on its inline store; the
            // copy from assigned then restores the values, so the model needs no change.
            counts = vc::CPartCounts{value};
            agree(counts, {value}, step);
            counts = assigned;
            break;
        }
        case 9:
        {
            vc::CPartCounts moved(std::move(counts));
            agree(moved, model, step);
            agree(counts, {}, step);
            // The moved-from object must be usable again and share nothing with moved: a block
            // still held by both would show up in the next two comparisons or be freed twice.
            counts.push_back(value);
            agree(counts, {value}, step);
            agree(moved, model, step);
            counts = std::move(moved);
            agree(moved, {}, step);
            break;
        }
        case 10:
            // Cuts the list back to two once it passes 24 counts, so that the run keeps crossing
            // between inline and heap storage instead of only growing. It also covers assignment
            // from a braced list.
            if (model.size() > 24)
            {
                counts = {value, 2};
                model = {value, 2};
            }
            break;
        }
        agree(counts, model, step);
        if (HasFatalFailure())
            return;
    }
}
