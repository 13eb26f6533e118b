/*
 * Checks CPixelShape in three ways: with small rectangles worked out by hand, with areas and
 * covers read from a text file, and with QRegion as the judge of random rings. The random test
 * turns each shape into a region once and asks both for the same rectangles, so the two must agree
 * pixel by pixel. The helpers only build rings and measure regions, and the tests share no state.
 * The random generator has a fixed seed, so a shape number in a failure message leads back to the
 * same shape on the same build.
 */
#include "vc/draw/PixelShape.h"

#include "testing/TestData.h"

#include <gtest/gtest.h>

#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>

namespace
{
using vc::CPixelPolygons;
using vc::CPixelShape;

CPixelPolygons Rect(int l, int t, int r, int b)
{
    CPixelPolygons p;
    p.AddRect({l, t, r, b});
    return p;
}

// The rectangles of a QRegion never overlap, so their areas add up without counting a pixel twice.
double Area(const QRegion& region)
{
    double area = 0;
    for (const QRect& r : region)
        area += static_cast<double>(r.width()) * r.height();
    return area;
}

TEST(PixelShape, CoverNeedsTheUnion)
{
    // The view spans x from 10 to 90. The left shape ends at 60 and the right one starts at 50, so
    // each leaves a strip open that only the other fills.
    CPixelShape left(Rect(0, 0, 60, 100), {});
    CPixelShape right(Rect(50, 0, 100, 100), {});
    const geo::RECT view{10, 10, 90, 90};
    EXPECT_FALSE(left.IsRectCovered(view));
    EXPECT_FALSE(right.IsRectCovered(view));
    CPixelShape both = left;
    both.Unite(right);
    EXPECT_TRUE(both.IsRectCovered(view));
    EXPECT_EQ(both.GetParts().size(), 1u); // simple outlines join one part
    EXPECT_EQ(both.GetBounds(), (vc::SRectF{0, 0, 100, 100}));
    EXPECT_FALSE(CPixelShape().IsRectCovered(view));
}

TEST(PixelShape, OverlapsCutOutsAndIntersections)
{
    // Two overlapping rings of one part: the overlap stays covered.
    CPixelShape shape;
    shape.AddPolygons(Rect(0, 0, 60, 60));
    shape.AddPolygons(Rect(40, 40, 100, 100));
    EXPECT_TRUE(shape.IsRectCovered({45, 45, 55, 55}));
    EXPECT_EQ(shape.GetParts().size(), 1u);

    // A rectangle inside the cut-out is not covered; one in the outline around it is.
    CPixelShape holed(Rect(0, 0, 100, 100), Rect(30, 30, 70, 70));
    EXPECT_FALSE(holed.IsRectCovered({40, 40, 60, 60}));
    EXPECT_TRUE(holed.IsRectCovered({5, 5, 25, 95}));
    // Outlines added after a part with cut-outs start a new part.
    holed.AddPolygons(Rect(200, 0, 210, 10));
    EXPECT_EQ(holed.GetParts().size(), 2u);
    EXPECT_EQ(holed.GetBounds(), (vc::SRectF{0, 0, 210, 100}));

    // An empty side gives a null pointer, not an empty region, whichever side it is.
    EXPECT_EQ(holed.Intersect(CPixelShape()), nullptr);
    EXPECT_EQ(CPixelShape().Intersect(holed), nullptr);
    const auto both = holed.Intersect(CPixelShape(Rect(50, 0, 250, 100), {}));
    ASSERT_NE(both, nullptr);
    // From x = 50 on, the square keeps 50 x 100 pixels, the hole takes 20 x 40 of them (x 50 to
    // 70) and the small outline at x = 200 adds 10 x 10: 5000 - 800 + 100 = 4300.
    EXPECT_EQ(Area(*both), 50.0 * 100 - 20.0 * 40 + 100);

    // Bounds of a new shape are replaced, not united with (0, 0, 0, 0).
    CPixelShape far;
    far.AddPolygons(Rect(500, 600, 510, 620));
    EXPECT_EQ(far.GetBounds(), (vc::SRectF{500, 600, 10, 20}));
    far.AddPolygons(CPixelPolygons());
    EXPECT_EQ(far.GetBounds(), (vc::SRectF{500, 600, 10, 20}));
    // Cut-outs without an outline have nothing to cut from, so no part is kept.
    EXPECT_TRUE(CPixelShape(CPixelPolygons(), Rect(0, 0, 5, 5)).GetParts().empty());
}

// Reads pairs of coordinates until one fails to parse, which at the end of the text is the normal
// way out. A single number left over is dropped.
CPixelPolygons Ring(std::istringstream& in)
{
    std::vector<geo::SPixelF> ring;
    float x = 0;
    float y = 0;
    while (in >> x >> y)
        ring.push_back({x, y});
    // The failed read leaves the stream in its error state; without this, later reads from it
    // would fail at once.
    in.clear();
    CPixelPolygons p;
    p.AddRing(ring);
    return p;
}

// Random star-shaped parts with cut-outs against Shapely: tools/make_pixel_shape_expectations.py.
TEST(PixelShape, AgreesWithShapely)
{
    // Each line starts with a tag. SHAPE opens a shape, PART adds an outline and perhaps cut-outs
    // to the latest one, RECT asks about a cover, and EXPECT closes a pair of shapes with the
    // areas to compare.
    QString text = QString::fromUtf8(
        zvtest::ReadSourceFile(QStringLiteral("libs/vc/draw/testdata/pixel_shape_expectations.txt")));
    QTextStream lines(&text);
    std::vector<CPixelShape> shapes;
    int cases = 0;
    int rects = 0;
    while (!lines.atEnd())
    {
        const std::string line = lines.readLine().toStdString();
        std::istringstream in(line);
        std::string tag;
        in >> tag;
        if (tag == "SHAPE")
            shapes.emplace_back();
        else if (tag == "PART")
        {
            // The outline's text runs from index 5, just past the tag and its space, to the
            // semicolon; with the semicolon at index 29 that is 24 characters. Without a semicolon
            // the outline takes the whole rest and the cut-outs stay empty.
            const auto semicolon = line.find(';');
            std::istringstream outer(
                line.substr(5, semicolon == std::string::npos ? std::string::npos : semicolon - 5));
            CPixelPolygons cut;
            if (semicolon != std::string::npos)
            {
                std::istringstream rest(line.substr(semicolon + 1));
                cut = Ring(rest);
            }
            shapes.back().Unite(CPixelShape(Ring(outer), cut));
        }
        else if (tag == "RECT")
        {
            geo::RECT r;
            int covered = 0;
            in >> r.left >> r.top >> r.right >> r.bottom >> covered;
            // Rectangles are asked of the first shape of the pair, so two SHAPE lines must come
            // before a RECT or EXPECT line; with fewer, the index would run out of the vector.
            EXPECT_EQ(shapes[shapes.size() - 2].IsRectCovered(r), covered != 0) << line;
            ++rects;
        }
        else if (tag == "EXPECT")
        {
            double area = 0, inter = 0, perimeter = 0, interPerimeter = 0;
            in >> area >> inter >> perimeter >> interPerimeter;
            const CPixelShape& a = shapes[shapes.size() - 2];
            const CPixelShape& b = shapes.back();
            QRegion region;
            a.AddToRegion(region);
            // Whole pixels: the edge pixels err by a fraction of the outline length (about 0.1 seen).
            EXPECT_NEAR(Area(region), area, 0.2 * perimeter + 4) << cases;
            const auto both = a.Intersect(b);
            // Stops the test here on null, since the next check dereferences the pointer.
            ASSERT_NE(both, nullptr);
            EXPECT_NEAR(Area(*both), inter, 0.2 * interPerimeter + 4) << cases;
            // The next pair starts from nothing, so that the index from the end finds its own
            // first shape.
            shapes.clear();
            ++cases;
        }
    }
    // A file cut short would pass the loop with few checks or none; the counts catch that.
    EXPECT_EQ(cases, 24);
    EXPECT_GT(rects, 100);
}
} // namespace

namespace
{
// The cover as QRegion answers it: the whole region of the shape, less nothing of the rectangle.
bool RegionCovers(const QRegion& region, const geo::RECT& r)
{
    // Nothing left after the subtraction means that no pixel lies outside the region. An empty
    // rectangle leaves nothing either and so counts as covered.
    return QRegion(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top)).subtracted(region).isEmpty();
}

// Writes points and counts directly, so that rings of one or two points reach the shape as they
// are. The coarse values times ten span the same -30 to 130 as the fine ones.
CPixelPolygons RandomRings(std::mt19937& random, int rings)
{
    std::uniform_int_distribution<int> coordinate(-30, 130);
    std::uniform_int_distribution<int> coarse(-3, 13);
    std::uniform_int_distribution<int> points(1, 9);
    CPixelPolygons p;
    for (int r = 0; r < rings; ++r)
    {
        // Coarse rings share rows and columns: horizontal edges, ties and collinear runs.
        const bool onGrid = random() % 3 == 0;
        const int n = points(random);
        for (int k = 0; k < n; ++k)
            p.points.push_back(onGrid ? CPixelPolygons::SPoint{coarse(random) * 10, coarse(random) * 10}
                                      : CPixelPolygons::SPoint{coordinate(random), coordinate(random)});
        // The counts split the flat list of points into rings, so they must add up to its length.
        p.counts.push_back(n);
    }
    return p;
}

CPixelShape RandomShape(std::mt19937& random)
{
    CPixelShape shape;
    const int parts = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < parts; ++i)
    {
        const int rings = 1 + static_cast<int>(random() % 3);
        if (random() % 2 == 0)
            shape.AddPolygons(RandomRings(random, rings));
        else
            shape.Unite(CPixelShape(RandomRings(random, rings),
                                    RandomRings(random, 1 + static_cast<int>(random() % 2))));
        // A large ring now and then, so that many rectangles are covered.
        if (random() % 3 == 0)
        {
            CPixelPolygons big;
            // Shifts each corner along one side, so the box becomes a slightly turned
            // quadrilateral with slanting edges: an inset of 10 gives (-30, -40), (140, -30),
            // (130, 140) and (-40, 130). An inset of 0 keeps it upright.
            const int inset = static_cast<int>(random() % 20);
            big.points = {{-40 + inset, -40}, {140, -40 + inset}, {140 - inset, 140}, {-40, 140 - inset}};
            if (random() % 2 == 0)
                std::reverse(big.points.begin(), big.points.end());
            big.counts = {4};
            shape.AddPolygons(big);
        }
    }
    return shape;
}

// Every pixel of a window, rows and random rectangles of random shapes: self-crossing rings, both
// orientations, rings of one or two points, horizontal edges and cut-outs crossing their outlines.
TEST(PixelShape, CoverAgreesWithRegionsOfRandomShapes)
{
    std::mt19937 random(20261214);
    std::uniform_int_distribution<int> corner(-45, 145);
    int covered = 0;
    int queries = 0;
    for (int s = 0; s < 400; ++s)
    {
        const CPixelShape shape = RandomShape(random);
        QRegion region;
        shape.AddToRegion(region);
        const auto check = [&](const geo::RECT& r)
        {
            const bool expected = RegionCovers(region, r);
            // Within a lambda a failed ASSERT leaves only the lambda: the loops go on, and the
            // failed query is not counted.
            ASSERT_EQ(shape.IsRectCovered(r), expected)
                << "shape " << s << " rect " << r.left << ' ' << r.top << ' ' << r.right << ' ' << r.bottom;
            covered += expected ? 1 : 0;
            ++queries;
        };
        if (s < 40)
        {
            // This sweep asks 110 x 110 = 12100 single pixels per shape, hence only for the first
            // 40 shapes.
            for (int y = -5; y < 105; y += 1)
                for (int x = -5; x < 105; x += 1)
                    check({x, y, x + 1, y + 1});
        }
        // No ring reaches left of -40 or right of 140, so a row from -45 to 145 always has open
        // pixels and the answer must be no.
        for (int y = -45; y < 145; y += 3)
            check({-45, y, 145, y + 1});
        for (int q = 0; q < 100; ++q)
        {
            const int x0 = corner(random), x1 = corner(random), y0 = corner(random), y1 = corner(random);
            // Equal corners would make an empty rectangle, which a later test asks about on its
            // own.
            if (x0 != x1 && y0 != y1)
                check({std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)});
        }
    }
    // Both answers are common, so agreement says something.
    EXPECT_GT(covered, queries / 10);
    EXPECT_LT(covered, queries - queries / 10);
}

TEST(PixelShape, EmptyRectangleAndFarCoordinates)
{
    const CPixelShape shape(Rect(0, 0, 10, 10), {});
    // No width, or a right side left of the left one, means no pixels to miss, so a shape with
    // parts covers it. The empty shape still answers no.
    EXPECT_TRUE(shape.IsRectCovered({5, 5, 5, 9}));
    EXPECT_TRUE(shape.IsRectCovered({5, 5, 4, 9}));
    EXPECT_FALSE(CPixelShape().IsRectCovered({5, 5, 5, 9}));
    // A ring reaching far beyond 32-bit products: crossings still land on the right pixels.
    CPixelPolygons far;
    far.points = {{-2000000000, -2000000000},
                  {2000000000, -1999999999},
                  {1999999999, 2000000000},
                  {-1999999999, 1999999999}};
    far.counts = {4};
    EXPECT_TRUE(CPixelShape(far, {}).IsRectCovered({-1000, -1000, 1000, 1000}));
    // The lowest corner has y = 2000000000, and a row belongs to an edge only above its lower end.
    // The rectangle's last row is that very one, so it stays open.
    EXPECT_FALSE(CPixelShape(far, {}).IsRectCovered({-1000, 1999999990, 1000, 2000000001}));
}
} // namespace
