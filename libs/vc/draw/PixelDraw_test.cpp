/*
 * Checks the path and polyline drawing by painting into small images and reading pixels back, then
 * uses the same path filling as a reference for the rectangle test of the polygons. The fixture
 * holds one application object for the whole suite. Rings go through AddToPath and Filled to
 * become black pixels on white, and the random test compares those pixels with the answer of
 * IntersectsRect.
 */
#include "vc/draw/PixelDraw.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>

namespace
{
using vc::CPixelPolygons;
using vc::CPixelPolylines;

class PixelDraw : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // QGuiApplication keeps a reference to argc and needs argv for its whole life, so these
        // are static, not locals that end with the call.
        static int argc = 1;
        static char name[] = "vc_draw_tests";
        static char* argv[] = {name, nullptr};
        // A process may have only one application object; one that exists already is used and
        // s_app stays null.
        if (!QGuiApplication::instance())
            s_app = std::make_unique<QGuiApplication>(argc, argv);
    }
    static void TearDownTestSuite() { s_app.reset(); }
    static std::unique_ptr<QGuiApplication> s_app;
};
std::unique_ptr<QGuiApplication> PixelDraw::s_app;

void AddPart(CPixelPolygons& p, std::initializer_list<CPixelPolygons::SPoint> ring)
{
    // Points and count are added together, so the counts keep adding up to the number of points.
    p.points.insert(p.points.end(), ring);
    p.counts.push_back(static_cast<std::int32_t>(ring.size()));
}

// Antialiasing is left off, so a pixel is either black or white and can be compared exactly. The
// scale maps path units to pixels.
QImage Filled(const QPainterPath& path, int size, double scale)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(scale, scale);
    painter.fillPath(path, Qt::black);
    return image;
}

TEST_F(PixelDraw, AddToPathFillsRingsOddEven)
{
    QPainterPath untouched;
    vc::AddToPath(untouched, CPixelPolygons());
    EXPECT_TRUE(untouched.isEmpty());
    EXPECT_EQ(untouched.fillRule(), Qt::OddEvenFill); // Qt's default; nothing was set or added

    CPixelPolygons polygons;
    AddPart(polygons, {{0, 0}, {20, 0}, {20, 20}, {0, 20}});
    AddPart(polygons, {{5, 5}, {15, 5}, {15, 15}, {5, 15}}); // same orientation: winding would fill it
    QPainterPath path;
    // Set to the other rule first, so the check below proves that AddToPath changes it.
    path.setFillRule(Qt::WindingFill);
    vc::AddToPath(path, polygons);
    EXPECT_EQ(path.fillRule(), Qt::OddEvenFill);
    const QImage image = Filled(path, 30, 1);
    EXPECT_EQ(image.pixel(2, 2), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(10, 10), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(25, 25), qRgb(255, 255, 255));
}

TEST_F(PixelDraw, DrawStrokesEachPartOpen)
{
    CPixelPolylines lines;
    lines.points = {{2, 2}, {27, 2}, {27, 27}, {10, 20}};
    // The first three points form a corner and the fourth is a part of its own.
    lines.counts = {3, 1};
    QImage image(30, 30, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        // The painter ends with this block, before the image is read.
        QPainter painter(&image);
        painter.setPen(QPen(Qt::black, 1));
        vc::Draw(painter, lines);
    }
    EXPECT_EQ(image.pixel(15, 2), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(27, 15), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(14, 14), qRgb(255, 255, 255)); // no closing diagonal
    EXPECT_EQ(image.pixel(10, 20), qRgb(255, 255, 255)); // a lone point is not drawn
}

// The exact test against a raster of the same odd-even fill: a filled pixel centre inside the rectangle
// proves a meeting; a meeting leaves some filled pixel within one unit of the rectangle.
TEST_F(PixelDraw, IntersectsRectAgreesWithTheRasterisedPath)
{
    constexpr double scale = 16;
    constexpr int units = 24;
    std::mt19937 random(60206);
    // Vertices get 2 added below, so they lie from 2 to 22 and the ring stays inside the 24-unit
    // image.
    std::uniform_int_distribution<int> coordinate(0, units - 4);
    std::uniform_int_distribution<int> vertexCount(3, 8);
    std::uniform_int_distribution<int> extent(0, 6);
    int meetings = 0;
    int misses = 0;
    for (int trial = 0; trial < 300; ++trial)
    {
        CPixelPolygons ring;
        const int n = vertexCount(random);
        for (int i = 0; i < n; ++i)
            ring.points.push_back({coordinate(random) + 2, coordinate(random) + 2});
        ring.counts.push_back(n);
        QPainterPath path;
        vc::AddToPath(path, ring);
        const QImage image = Filled(path, static_cast<int>(units * scale), scale);
        for (int r = 0; r < 10; ++r)
        {
            // The half unit keeps the left and top edges, and with whole extents the right and
            // bottom ones too, off the whole-number vertices, so no vertex lies exactly on an
            // edge.
            const float left = static_cast<float>(coordinate(random)) + 1.5f;
            const float top = static_cast<float>(coordinate(random)) + 1.5f;
            // An extent may be 0, so rectangles flattened to a line or a point are tried too.
            const vc::SRectF rect{left, top, static_cast<float>(extent(random)), static_cast<float>(extent(random))};
            const auto anyFilled = [&](double grow) {
                // The pixel range is one wider on each side and cut to the image; the centre test
                // below decides exactly. For left 3.5 and grow 0 it starts at 3.5 * 16 - 1 = 55,
                // whose centre 3.47 is rejected, while 56 at 3.53 passes.
                const int px0 = std::max(0, static_cast<int>((rect.left - grow) * scale) - 1);
                const int py0 = std::max(0, static_cast<int>((rect.top - grow) * scale) - 1);
                const int px1 = std::min(image.width() - 1, static_cast<int>((rect.left + rect.width + grow) * scale) + 1);
                const int py1 = std::min(image.height() - 1, static_cast<int>((rect.top + rect.height + grow) * scale) + 1);
                for (int py = py0; py <= py1; ++py)
                    for (int px = px0; px <= px1; ++px)
                    {
                        const double x = (px + 0.5) / scale;
                        const double y = (py + 0.5) / scale;
                        if (x >= rect.left - grow && x <= rect.left + rect.width + grow && y >= rect.top - grow &&
                            y <= rect.top + rect.height + grow && qRed(image.pixel(px, py)) == 0)
                            return true;
                    }
                return false;
            };
            const bool meets = ring.IntersectsRect(rect);
            // Each check goes one way only: a sliver thinner than a pixel can meet the rectangle
            // without filling a centre, so finding no filled pixel inside proves nothing.
            if (anyFilled(0))
            {
                EXPECT_TRUE(meets) << trial << " " << r;
            }
            if (meets)
            {
                EXPECT_TRUE(anyFilled(1)) << trial << " " << r;
            }
            (meets ? meetings : misses) += 1;
        }
    }
    // Of the 3000 rectangles both answers must be common, or a test that always gave the same one
    // could pass unnoticed.
    EXPECT_GT(meetings, 300);
    EXPECT_GT(misses, 300);
}
} // namespace
