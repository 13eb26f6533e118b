#include "pmx/FloatSegment.h"

#include <gtest/gtest.h>

namespace pmx
{
// Beside the class, where GoogleTest's lookup finds it.
void PrintTo(const CFloatSegment& s, std::ostream* os)
{
    *os << "(" << s.x1 << ", " << s.y1 << ")-(" << s.x2 << ", " << s.y2 << ")";
}
} // namespace pmx

namespace
{
using pmx::CFloatSegment;

TEST(FloatSegment, ConstructionAndLength)
{
    const CFloatSegment empty;
    EXPECT_EQ(empty, CFloatSegment(0.f, 0.f, 0.f, 0.f));
    CFloatSegment s(1, 2, 4, 6);
    EXPECT_EQ(s, CFloatSegment(1.f, 2.f, 4.f, 6.f));
    EXPECT_DOUBLE_EQ(s.GetLength(), 5.0);
    EXPECT_EQ(s.GetEnd(), std::make_pair(4.f, 6.f));
    s.SetEmpty();
    EXPECT_EQ(s, CFloatSegment());
}

TEST(FloatSegment, ClipToRect)
{
    // Rectangle 0..10 by 0..20.
    struct Case
    {
        CFloatSegment segment;
        CFloatSegment clipped;
    };
    const Case cases[] = {
        {{1.f, 1.f, 9.f, 19.f}, {1.f, 1.f, 9.f, 19.f}},       // inside
        {{0.f, 0.f, 10.f, 20.f}, {0.f, 0.f, 10.f, 20.f}},     // touching corners counts as inside
        {{0.f, 5.f, 0.f, 15.f}, {0.f, 5.f, 0.f, 15.f}},       // on the left edge, within it
        {{0.f, 25.f, 0.f, 30.f}, {}},                         // on the left edge line, beyond the bottom
        {{-5.f, 10.f, 5.f, 10.f}, {0.f, 10.f, 5.f, 10.f}},    // from the left, direction kept
        {{5.f, 10.f, -5.f, 10.f}, {5.f, 10.f, 0.f, 10.f}},    // towards the left
        {{-10.f, -10.f, 30.f, 30.f}, {0.f, 0.f, 10.f, 10.f}}, // through two edges
        {{5.f, -10.f, 5.f, 30.f}, {5.f, 0.f, 5.f, 20.f}},     // top to bottom
        {{-5.f, -5.f, -1.f, 30.f}, {}},                       // left of it
        {{11.f, 0.f, 30.f, 5.f}, {}},                         // right of it
        {{-5.f, 0.f, 5.f, -10.f}, {}},                        // crosses the corner's lines outside
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.segment.ClipToRect(0.f, 0.f, 10.f, 20.f), c.clipped)
            << ::testing::PrintToString(c.segment);
    }
    EXPECT_EQ(CFloatSegment(-5, 10, 5, 10).ClipToRect(QRect(0, 0, 10, 20)),
              CFloatSegment(0.f, 10.f, 5.f, 10.f));
}

TEST(FloatSegment, Intersect)
{
    const CFloatSegment s(0.f, 0.f, 10.f, 10.f);
    float point[2] = {-1.f, -1.f};
    EXPECT_TRUE(s.Intersect(0.f, 10.f, 10.f, 0.f, point));
    EXPECT_FLOAT_EQ(point[0], 5.f);
    EXPECT_FLOAT_EQ(point[1], 5.f);
    EXPECT_TRUE(s.Intersect(0.f, 10.f, 10.f, 0.f, nullptr));
    EXPECT_TRUE(s.Intersect(10.f, 10.f, 20.f, 0.f, point)); // meeting at an end point
    EXPECT_FLOAT_EQ(point[0], 10.f);
    EXPECT_FLOAT_EQ(point[1], 10.f);

    EXPECT_FALSE(s.Intersect(2.f, 2.f, 20.f, 20.f, point));  // collinear and overlapping
    EXPECT_FALSE(s.Intersect(0.f, 1.f, 10.f, 11.f, point));  // parallel
    EXPECT_FALSE(s.Intersect(0.f, 10.f, 4.f, 6.f, point));   // stops short of the crossing
    EXPECT_FALSE(s.Intersect(20.f, 0.f, 30.f, 10.f, point)); // boxes apart
    EXPECT_FALSE(s.Intersect(3.f, 3.f, 3.f, 3.f, point));    // a point
    EXPECT_FALSE(CFloatSegment().Intersect(0.f, 0.f, 1.f, 1.f, point));
}

TEST(FloatSegment, IntersectsRect)
{
    struct Case
    {
        CFloatSegment segment;
        bool intersects;
    };
    // Rectangle 0..10 by 0..10.
    const Case cases[] = {
        {{2.f, 2.f, 3.f, 3.f}, true},      {{-5.f, 5.f, 5.f, 5.f}, true}, // end inside
        {{-5.f, 5.f, 15.f, 5.f}, true},                                   // through
        {{-5.f, -5.f, 15.f, -1.f}, false},                                // both above
        {{-5.f, 5.f, -1.f, 15.f}, false},                                 // both left
        {{11.f, 5.f, 12.f, 15.f}, false},                                 // both right
        {{5.f, 11.f, 6.f, 15.f}, false},                                  // both below
        {{-5.f, 6.f, 6.f, -5.f}, true},                                   // cuts the corner
        {{-5.f, 4.f, 4.f, -5.f}, false},                                  // passes the corner outside
        {{10.f, 10.f, 20.f, 10.f}, false}, // starts on the far corner, which is outside the half-open box
        {{0.f, 0.f, 0.f, 0.f}, true},      // a point on the near corner is inside
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.segment.IntersectsRect(0.f, 0.f, 10.f, 10.f), c.intersects)
            << ::testing::PrintToString(c.segment);
}
} // namespace
