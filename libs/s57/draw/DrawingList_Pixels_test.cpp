/*
 * Checks the two pixel operations against reference values and hand-made shapes. Centroids are
 * compared with a table of expected results, then with small rings that probe direction, clamping,
 * flattening and an empty ring. Moved points are checked by two properties, being outside the clip
 * and lying on the ray from its centre, rather than by fixed coordinates.
 */
#include "s57/draw/DrawingList.h"

#include "testing/TestData.h"

#include <gtest/gtest.h>

#include <sstream>

namespace
{
using s57::CDrawingList;

// Star rings against Shapely's centroid: tools/make_pixel_shape_expectations.py.
TEST(ClampedCentroid, AgreesWithShapelyOnUnclampedRings)
{
    std::istringstream lines(zvtest::ReadSourceFile(QStringLiteral("libs/s57/draw/testdata/centroid_expectations.txt")).toStdString());
    std::string line;
    int rings = 0;
    while (std::getline(lines, line))
    {
        // Vertex coordinates stand before the bar; the expected centroid and signed area follow
        // it.
        const auto bar = line.find('|');
        std::istringstream points(line.substr(0, bar));
        std::istringstream expected(line.substr(bar + 1));
        std::vector<geo::POINT> ring;
        geo::POINT p;
        while (points >> p.x >> p.y)
            ring.push_back(p);
        double cx = 0, cy = 0, area = 0;
        expected >> cx >> cy >> area;
        geo::SPixelF c;
        double a = 0;
        s57::ComputeClampedCentroid(c, a, ring.data(), static_cast<int>(ring.size()), {0, 0, 1000, 1000});
        EXPECT_NEAR(c.x, cx, 1e-3) << line;
        EXPECT_NEAR(c.y, cy, 1e-3) << line;
        EXPECT_DOUBLE_EQ(a, area) << line;
        ++rings;
    }
    // Without the count, an unreadable or empty table would run no comparison and still pass.
    EXPECT_EQ(rings, 30);
}

TEST(ClampedCentroid, DirectionClampingAndDegenerateRings)
{
    const geo::POINT square[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    // The same corners in the opposite order flip the sign of every cross product, so the area
    // turns negative. The centroid stays, because the sign cancels in the division.
    const geo::POINT reversed[] = {{0, 10}, {10, 10}, {10, 0}, {0, 0}};
    geo::SPixelF c;
    geo::SPixelF d;
    double a = 0;
    double b = 0;
    s57::ComputeClampedCentroid(c, a, square, 4, {-100, -100, 100, 100});
    s57::ComputeClampedCentroid(d, b, reversed, 4, {-100, -100, 100, 100});
    EXPECT_EQ(c, (geo::SPixelF{5, 5}));
    EXPECT_EQ(d, c);
    EXPECT_EQ(a, 100);
    EXPECT_EQ(b, -100);

    // Half the square clamped away.
    s57::ComputeClampedCentroid(c, a, square, 4, {0, 0, 5, 20});
    // The ring becomes 5 by 10. Its two non-zero cross products are 50 each, so the area is 100 /
    // 2 and x is 750 / 300 = 2.5.
    EXPECT_EQ(c, (geo::SPixelF{2.5f, 5}));
    EXPECT_EQ(a, 50);

    // Wholly outside: flattened onto the border, so the centre of its own bounding box.
    const geo::POINT outside[] = {{200, 300}, {220, 300}, {220, 340}};
    s57::ComputeClampedCentroid(c, a, outside, 3, {0, 0, 100, 100});
    EXPECT_EQ(c, (geo::SPixelF{210, 320}));
    EXPECT_EQ(a, 0);

    // A count of 0 must overwrite the outputs left by the call before.
    s57::ComputeClampedCentroid(c, a, square, 0, {0, 0, 100, 100});
    EXPECT_EQ(c, (geo::SPixelF{0, 0}));
    EXPECT_EQ(a, 0);
}

TEST(MovePointOutOfClipRect, PointsInsideLeaveAlongTheLineFromTheCentre)
{
    CDrawingList list;
    const geo::SPixelF inside{60.4f, 50.2f};
    EXPECT_EQ(list.MovePointOutOfClipRect(inside), inside); // empty clip: never moved

    list.SetClipRect({0, 0, 100, 80});
    struct SCase
    {
        geo::SPixelF p;
        bool moves;
    };
    // Membership is decided after rounding: 99.4 becomes 99 and is still inside, while 99.6
    // becomes 100, the right edge, which counts as outside.
    for (const SCase c : {SCase{{60.4f, 50.2f}, true}, SCase{{50, 40}, true}, SCase{{0, 0}, true},
                          SCase{{99.4f, 79.4f}, true}, SCase{{10, 70}, true}, SCase{{99.6f, 10.3f}, false},
                          SCase{{100, 10}, false}, SCase{{10, 80}, false}, SCase{{-3.2f, 10.7f}, false}})
    {
        const geo::SPixelF moved = list.MovePointOutOfClipRect(c.p);
        if (!c.moves)
        {
            EXPECT_EQ(moved, c.p) << c.p.x << "," << c.p.y; // not even rounded
            continue;
        }
        const long x = std::lround(moved.x);
        const long y = std::lround(moved.y);
        EXPECT_TRUE(x < 0 || x >= 100 || y < 0 || y >= 80) << c.p.x << "," << c.p.y;
        // On the ray from the centre (50, 40) through the rounded point, or straight up from the centre.
        const double qx = std::lround(c.p.x) - 50.0;
        // The cross product of the two offsets from the centre is zero when they share a line. For
        // (60, 50) moved to (90, 80) it is 40 * 10 - 40 * 10.
        const double qy = std::lround(c.p.y) - 40.0;
        if (qx == 0 && qy == 0)
            EXPECT_EQ(moved, (geo::SPixelF{50, -1}));
        else
            EXPECT_NEAR((moved.x - 50) * qy - (moved.y - 40) * qx, 0, 1e-3) << c.p.x << "," << c.p.y;
    }
}
} // namespace
