#include "s57/draw/DrawingList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using s57::CDrawingList;
using SPoint = vc::CPixelPolygons::SPoint;

CDrawingList::CPixelArea Area(const std::vector<std::vector<SPoint>>& rings)
{
    CDrawingList::CPixelArea area;
    for (const auto& ring : rings)
    {
        area.polygons.points.insert(area.polygons.points.end(), ring.begin(), ring.end());
        area.polygons.counts.push_back(static_cast<std::int32_t>(ring.size()));
    }
    return area;
}

const geo::RECT Window{0, 0, 1000, 1000};

TEST(PointInPixelPolygon, CountsCrossingsOfADownwardRay)
{
    const std::vector<SPoint> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const std::vector<SPoint> notch{{0, 0}, {30, 0}, {30, 30}, {0, 30}, {0, 20}, {20, 20}, {20, 10}, {0, 10}};
    struct SCase
    {
        const std::vector<SPoint>* ring;
        geo::SPixelF p;
        bool inside;
    } cases[] = {
        {&square, {5, 5}, true},      {&square, {15, 5}, false}, {&square, {5, -1}, false},
        {&square, {5, 10}, true},     // on the lower edge: the ray meets it at its start, once
        {&square, {5, 0}, false},     // on the upper edge: met there and again below
        {&notch, {10, 15}, false},    // in the notch
        {&notch, {25, 15}, true},     {&notch, {10, 5}, true}, {&notch, {10, 25}, true},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(s57::IsPointInPixelPolygon(c.ring->data(), static_cast<int>(c.ring->size()), c.p), c.inside)
            << c.p.x << ", " << c.p.y;
    EXPECT_FALSE(s57::IsPointInPixelPolygon(nullptr, 0, {0, 0}));
}

TEST(PixelAreaLabelPoint, FindsAPointInsideEveryShape)
{
    // Convex: the centre.
    auto square = Area({{{0, 0}, {100, 0}, {100, 100}, {0, 100}}});
    ASSERT_TRUE(square.ComputeLabelPoint(Window));
    EXPECT_FLOAT_EQ(square.labelPoint.x, 50);
    EXPECT_FLOAT_EQ(square.labelPoint.y, 50);
    EXPECT_FLOAT_EQ(std::fabs(square.labelArea), 10000);

    // A hole around the weighted centre: the outer ring alone holds it, so it stays.
    auto holed = Area({{{0, 0}, {100, 0}, {100, 100}, {0, 100}}, {{40, 40}, {40, 60}, {60, 60}, {60, 40}}});
    ASSERT_TRUE(holed.ComputeLabelPoint(Window));
    EXPECT_FLOAT_EQ(holed.labelPoint.x, 50);
    EXPECT_FLOAT_EQ(holed.labelPoint.y, 50);

    // A thin C whose centroid lies in the notch: the halving search finds a point in the ring.
    auto c = Area({{{0, 0}, {50, 0}, {100, 0}, {100, 10}, {55, 10}, {10, 10}, {10, 50}, {10, 90}, {55, 90},
                    {100, 90}, {100, 100}, {50, 100}, {0, 100}, {0, 50}}});
    ASSERT_TRUE(c.ComputeLabelPoint(Window));
    const auto& ring = c.polygons.points;
    EXPECT_TRUE(s57::IsPointInPixelPolygon(ring.data(), static_cast<int>(ring.size()), c.labelPoint))
        << c.labelPoint.x << ", " << c.labelPoint.y;

    // Two equal rings of opposite orientation sum to nothing.
    auto cancel = Area({{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{0, 0}, {0, 10}, {10, 10}, {10, 0}}});
    EXPECT_FALSE(cancel.ComputeLabelPoint(Window));
    EXPECT_FALSE(Area({}).ComputeLabelPoint(Window));
}

TEST(PixelAreaLabelPoint, NearestTriangleGivesItsCentroidUntested)
{
    // Two triangles far apart: the weighted centre lies between them, the first nearest wins.
    auto area = Area({{{0, 0}, {30, 0}, {0, 30}}, {{300, 0}, {330, 0}, {300, 30}}});
    ASSERT_TRUE(area.ComputeLabelPoint(Window));
    EXPECT_FLOAT_EQ(area.labelPoint.x, 10);
    EXPECT_FLOAT_EQ(area.labelPoint.y, 10);
}

TEST(PixelAreaLabelPoint, OffsetsAreTestedOncePerOffsetAndFailuresAreRemembered)
{
    auto area = Area({{{0, 0}, {100, 0}, {100, 100}, {0, 100}}});
    geo::SPixelF p;
    double a = 0;
    EXPECT_TRUE(area.GetLabelPoint(p, a, {0, 0}, Window));
    EXPECT_TRUE(area.GetLabelPoint(p, a, {40, 0}, Window));
    EXPECT_FALSE(area.GetLabelPoint(p, a, {60, 0}, Window));
    EXPECT_EQ(area.offsetCache.size(), 2u);
    // An offset that shares one coordinate with a cached one is tested afresh.
    EXPECT_FALSE(area.GetLabelPoint(p, a, {40, 60}, Window));
    EXPECT_TRUE(area.GetLabelPoint(p, a, {0, 40}, Window));
    EXPECT_FALSE(area.GetLabelPoint(p, a, {60, 40}, Window));
    EXPECT_EQ(area.offsetCache.size(), 5u);
    // The cache answers even when the rings change underneath.
    area.polygons.Clear();
    EXPECT_TRUE(area.GetLabelPoint(p, a, {40, 0}, Window));

    auto none = Area({{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{0, 0}, {0, 10}, {10, 10}, {10, 0}}});
    EXPECT_FALSE(none.GetLabelPoint(p, a, {0, 0}, Window));
    EXPECT_EQ(none.labelPoint.x, CDrawingList::CPixelArea::kUnset);
    EXPECT_EQ(none.labelPoint.y, 0);
}

TEST(PixelAreaLabelPoint, ClampsToTheWindow)
{
    // Mostly outside the window to the left: the point lies in the visible part.
    auto area = Area({{{-1000, 0}, {100, 0}, {100, 100}, {-1000, 100}}});
    ASSERT_TRUE(area.ComputeLabelPoint(Window));
    EXPECT_FLOAT_EQ(area.labelPoint.x, 50);
}

// Pattern phases are kept in fractions of 0.01 mm and handed out rounded half away from zero; a pattern
// the table does not reach has phase (0, 0).
TEST(PatternOffsets, RoundHalfAwayFromZero)
{
    struct SList : CDrawingList
    {
        explicit SList(std::vector<geo::SPixelF> phases) { m_PatternOffsets = std::move(phases); }
    };
    const SList list({{2.5f, -2.5f}, {1.49f, -1.5f}, {-0.5f, 0.4f}, {7.6f, -7.6f}});
    struct SCase
    {
        int pattern;
        geo::POINT phase;
    } cases[] = {{0, {3, -3}}, {1, {1, -2}}, {2, {-1, 0}}, {3, {8, -8}}, {4, {0, 0}}, {-1, {0, 0}}};
    for (const SCase& c : cases)
    {
        const geo::POINT phase = list.GetPatternOffset(c.pattern);
        EXPECT_EQ(phase.x, c.phase.x) << c.pattern;
        EXPECT_EQ(phase.y, c.phase.y) << c.pattern;
    }
}
} // namespace
