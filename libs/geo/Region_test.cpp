/*
 * Checks rectangle, region and mapping arithmetic against hand-worked numbers. Rectangles are
 * half-open, so two that share an edge hold no common point, which the region test relies on when
 * it counts hits per grid point. That test cuts one region step by step, so each expected area
 * builds on the earlier cuts.
 */
#include "geo/Region.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using geo::RECT;

TEST(PixelRect, RectanglesHoldLeftAndTopButNotRightAndBottom)
{
    const RECT r{10, 20, 30, 40};
    EXPECT_TRUE(geo::PtInRect(r, {10, 20}));
    EXPECT_FALSE(geo::PtInRect(r, {30, 20}));
    EXPECT_FALSE(geo::PtInRect(r, {10, 40}));
    RECT out{1, 2, 3, 4};
    EXPECT_FALSE(geo::IntersectRect(out, r, {30, 20, 50, 40}));
    EXPECT_EQ(out, (RECT{}));
    EXPECT_TRUE(geo::IntersectRect(out, r, {25, 0, 50, 25}));
    EXPECT_EQ(out, (RECT{25, 20, 30, 25}));
    RECT grown = r;
    geo::InflateRect(grown, 5, -5);
    EXPECT_EQ(grown, (RECT{5, 25, 35, 35}));
    // Each side sits one unit inside its int32 limit, so growing by 10 must saturate rather than
    // wrap.
    RECT edge{std::numeric_limits<std::int32_t>::min() + 1, 0, std::numeric_limits<std::int32_t>::max() - 1, 1};
    geo::InflateRect(edge, 10, 0);
    EXPECT_EQ(edge.left, std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(edge.right, std::numeric_limits<std::int32_t>::max());
    EXPECT_TRUE(geo::EqualRect(r, RECT{10, 20, 30, 40}));
}

TEST(Region, SubtractingAHoleLeavesDisjointBandsOfTheRightArea)
{
    geo::CRgn region;
    EXPECT_FALSE(region.IsAttached());
    region.CreateRectRgn({0, 0, 100, 100});
    region.Subtract({10, 10, 50, 50});
    EXPECT_EQ(region.GetArea(), 100 * 100 - 40 * 40);
    region.Subtract({40, -10, 60, 200});
    // The strip covers 20 x 100 of the square, but its 10 x 40 overlap with the first hole was
    // already gone, so it is added back.
    EXPECT_EQ(region.GetArea(), 100 * 100 - 40 * 40 - 20 * 100 + 10 * 40);
    region.Intersect({0, 0, 30, 30});
    // Only the hole's 10..30 part lies in this clip; the strip starts at x = 40.
    EXPECT_EQ(region.GetArea(), 30 * 30 - 20 * 20);
    for (int x = -1; x <= 101; ++x)
        for (int y = -1; y <= 101; ++y)
        {
            int hits = 0;
            for (const RECT& r : region.GetRects())
                hits += geo::PtInRect(r, {x, y}) ? 1 : 0;
            ASSERT_LE(hits, 1) << x << " " << y;
        }
    region.CreateRectRgn({5, 5, 5, 9});
    EXPECT_TRUE(region.IsAttached());
    EXPECT_TRUE(region.IsEmpty());
}

TEST(Region, DeviceMappingScalesShiftsAndNormalises)
{
    EXPECT_EQ(geo::MapRect({2, 0, 0, 2, 100, 7}, {0, 0, 10, 20}), (RECT{100, 7, 120, 47}));
    // A mirrored mapping still gives left <= right.
    EXPECT_EQ(geo::MapRect({-1, 0, 0, 1, 0, 0}, {0, 0, 10, 20}), (RECT{-10, 0, 0, 20}));
    // 10 x 1e12 is far beyond int32, so the right edge saturates.
    const RECT huge = geo::MapRect({1e12, 0, 0, 1, 0, 0}, {0, 0, 10, 20});
    EXPECT_EQ(huge.right, std::numeric_limits<std::int32_t>::max());
}
} // namespace
