#include "vc/draw/SpanFill.h"

#include <QImage>
#include <QPainter>
#include <QPen>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace
{
using vc::CSpanCanvas;

constexpr int kWidth = 48;
constexpr int kHeight = 40;

struct SScene
{
    QImage::Format format;
    QTransform transform;
};

// A background of every kind of pixel, so that a blend with the wrong rounding shows.
QImage Background(std::mt19937& random, QImage::Format format)
{
    QImage image(kWidth, kHeight, QImage::Format_ARGB32);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            image.setPixel(x, y, random());
    return image.convertToFormat(format);
}

std::uint32_t RandomColour(std::mt19937& random, bool translucent)
{
    const std::uint32_t alphas[] = {255, 192, 128, 64, 1};
    const std::uint32_t alpha = translucent ? alphas[random() % 5] : 255;
    return (alpha << 24) | (random() & 0xFFFFFF);
}

// Both images painted from the same background: one through the painter, one through the canvas. The
// number of cases the canvas declined is counted, so a check that turns everything down shows too.
template <class Painter, class Canvas>
int CountDifferences(const QImage& background, const SScene& scene, Painter&& viaPainter, Canvas&& viaCanvas,
                     int& declined)
{
    QImage expected = background.copy();
    {
        QPainter painter(&expected);
        painter.setTransform(scene.transform);
        viaPainter(painter);
    }
    QImage actual = background.copy();
    {
        QPainter painter(&actual);
        painter.setTransform(scene.transform);
        CSpanCanvas canvas(painter);
        if (!canvas.IsUsable() || !viaCanvas(canvas))
        {
            ++declined;
            viaPainter(painter);
        }
    }
    int differences = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            differences += expected.pixel(x, y) != actual.pixel(x, y);
    return differences;
}

// A polyline stroked with a solid pen of flat caps and miter joins, as the canvas strokes it; a line of float
// points is also stroked from them, and strokes so counts those.
int CountStrokeDifferences(const QImage& background, const SScene& scene, const std::vector<QPointF>& line,
                           double width, std::uint32_t colour, int& declined, int* strokedFromFloats = nullptr)
{
    const auto viaPainter = [&](QPainter& painter) {
        QPen pen(QColor::fromRgba(colour), width);
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
        pen.setMiterLimit(10);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(line.data(), static_cast<int>(line.size()));
    };
    const auto count = static_cast<int>(line.size());
    int differences = CountDifferences(
        background, scene, viaPainter,
        [&](CSpanCanvas& canvas) { return canvas.StrokePolyline(line.data(), count, width, 10, colour); }, declined);
    std::vector<geo::SPixelF> floats;
    for (const QPointF& p : line)
        floats.push_back({static_cast<float>(p.x()), static_cast<float>(p.y())});
    if (!std::equal(line.begin(), line.end(), floats.begin(),
                    [](const QPointF& p, const geo::SPixelF& f) { return p.x() == f.x && p.y() == f.y; }))
        return differences;
    if (strokedFromFloats)
        ++*strokedFromFloats;
    return differences + CountDifferences(
                             background, scene, viaPainter,
                             [&](CSpanCanvas& canvas) { return canvas.StrokePolyline(floats.data(), count, width, 10, colour); },
                             declined);
}

std::vector<SScene> Scenes()
{
    return {{QImage::Format_ARGB32_Premultiplied, {}},
            {QImage::Format_RGB32, {}},
            {QImage::Format_ARGB32, {}},
            {QImage::Format_ARGB32_Premultiplied, QTransform::fromTranslate(3, -2)},
            {QImage::Format_ARGB32_Premultiplied, QTransform::fromTranslate(0.37, 1.61)}};
}

TEST(SpanFill, PolygonsMatchThePainter)
{
    std::mt19937 random(11);
    int declined = 0;
    int cases = 0;
    for (const SScene& scene : Scenes())
        for (int i = 0; i < 1500; ++i)
        {
            // Rings of a few points, some reaching past the image's sides, some self-crossing; every
            // fourth one has more edges than the small-shape scan takes.
            std::vector<QPoint> ring(i % 4 == 0 ? 17 + random() % 24 : 3 + random() % 6);
            const int spread = i % 3 == 0 ? 90 : 30;
            const int cx = static_cast<int>(random() % 60) - 6;
            const int cy = static_cast<int>(random() % 50) - 5;
            for (QPoint& p : ring)
                p = {cx + static_cast<int>(random() % spread) - spread / 2, cy + static_cast<int>(random() % spread) - spread / 2};
            if (i % 5 == 0)
                ring.push_back(ring.front());
            const std::uint32_t colour = RandomColour(random, i % 2 == 0);
            const QImage background = Background(random, scene.format);
            const int differences = CountDifferences(
                background, scene,
                [&](QPainter& painter) {
                    painter.setPen(Qt::NoPen);
                    painter.setBrush(QColor::fromRgba(colour));
                    painter.drawPolygon(ring.data(), static_cast<int>(ring.size()), Qt::OddEvenFill);
                },
                [&](CSpanCanvas& canvas) {
                    return canvas.FillPolygon(ring.data(), static_cast<int>(ring.size()), colour);
                },
                declined);
            EXPECT_EQ(differences, 0) << "case " << i << " format " << scene.format;
            ++cases;
        }
    // Only translucent colours on the unpremultiplied image go to the painter.
    EXPECT_LT(declined, cases / 8);
}

TEST(SpanFill, WideLinesMatchThePainter)
{
    std::mt19937 random(12);
    int declined = 0;
    int cases = 0;
    int fromFloats = 0;
    for (const SScene& scene : Scenes())
        for (int i = 0; i < 2000; ++i)
        {
            const auto coordinate = [&](int range) {
                return static_cast<float>(static_cast<int>(random() % (range * 100)) - range * 10) / 100.0f;
            };
            std::vector<QPointF> line(2 + random() % 4);
            for (QPointF& p : line)
                p = {coordinate(60), coordinate(50)};
            switch (i % 6)
            {
            case 0: // a vertex on the way, as edges carry them
                line = {line[0], (line[0] + line[1]) / 2, line[1]};
                break;
            case 1: // ends where it starts
                line.push_back(line.front());
                break;
            case 2: // a repeated point
                line.insert(line.begin() + 1, line[1]);
                break;
            case 3: // straight along a row or a column
                if (line.size() == 2)
                    line[1].setY(line[0].y());
                break;
            default:
                break;
            }
            const double widths[] = {1.13, 1.5, 2.27, 2.362188, 3.4, 5.0, 9.0};
            const double width = widths[random() % 7];
            const std::uint32_t colour = RandomColour(random, i % 3 == 0);
            const QImage background = Background(random, scene.format);
            const int differences =
                CountStrokeDifferences(background, scene, line, width, colour, declined, &fromFloats);
            EXPECT_EQ(differences, 0) << "case " << i << " format " << scene.format << " width " << width;
            ++cases;
        }
    EXPECT_LT(declined, (cases + fromFloats) / 8);
    EXPECT_GT(fromFloats, cases / 2);
}

// Canvases open at once, one inside the other's life, each paint what the painter paints: a canvas hands
// its working storage on to the next, so the inner one finds none and the outer one's survives it.
TEST(SpanFill, CanvasesOpenAtOnceMatchThePainter)
{
    std::mt19937 random(13);
    const auto ring = [&](int points) {
        std::vector<QPoint> ring(static_cast<std::size_t>(points));
        for (QPoint& p : ring)
            p = {static_cast<int>(random() % 70) - 10, static_cast<int>(random() % 60) - 10};
        return ring;
    };
    for (int round = 0; round < 20; ++round)
    {
        // Large rings first, so that the outer canvas holds storage worth keeping.
        const std::vector<QPoint> outerRings[] = {ring(60), ring(5)};
        const std::vector<QPoint> innerRings[] = {ring(40), ring(25)};
        const std::uint32_t colour = RandomColour(random, round % 2 == 0);
        const QImage background = Background(random, QImage::Format_ARGB32_Premultiplied);
        const auto viaPainter = [&](const std::vector<QPoint>* rings) {
            QImage image = background.copy();
            QPainter painter(&image);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor::fromRgba(colour));
            for (int i = 0; i < 2; ++i)
                painter.drawPolygon(rings[i].data(), static_cast<int>(rings[i].size()), Qt::OddEvenFill);
            return image;
        };
        QImage outer = background.copy();
        QImage inner = background.copy();
        {
            QPainter outerPainter(&outer);
            CSpanCanvas outerCanvas(outerPainter);
            ASSERT_TRUE(outerCanvas.FillPolygon(outerRings[0].data(), 60, colour));
            {
                QPainter innerPainter(&inner);
                CSpanCanvas innerCanvas(innerPainter);
                for (const auto& r : innerRings)
                    ASSERT_TRUE(innerCanvas.FillPolygon(r.data(), static_cast<int>(r.size()), colour));
                ASSERT_TRUE(outerCanvas.FillPolygon(outerRings[1].data(), 5, colour));
            }
        }
        EXPECT_TRUE(outer == viaPainter(outerRings)) << "round " << round;
        EXPECT_TRUE(inner == viaPainter(innerRings)) << "round " << round;
    }
}

// Lines straight along a row or a column and rings round a box are filled as boxes: every way round, with
// vertices on the way, at fractions of a pixel and reaching past the image's sides, thin and empty ones too.
TEST(SpanFill, BoxesMatchThePainter)
{
    std::mt19937 random(13);
    int declined = 0;
    int cases = 0;
    int fromFloats = 0;
    const auto coordinate = [&](int range) {
        const int quarters[] = {0, 16, 32, 48, 50, 64, 97};
        return static_cast<double>(static_cast<int>(random() % range) - range / 8) + quarters[random() % 7] / 64.0;
    };
    for (const SScene& scene : Scenes())
        for (int i = 0; i < 1200; ++i)
        {
            const bool row = i % 2 == 0;
            const double across = row ? coordinate(kHeight) : coordinate(kWidth);
            std::vector<double> along(2 + random() % 4);
            for (double& a : along)
                a = coordinate(row ? kWidth : kHeight);
            std::sort(along.begin(), along.end());
            if (i % 4 < 2)
                std::reverse(along.begin(), along.end());
            std::vector<QPointF> line;
            for (const double a : along)
                line.push_back(row ? QPointF(a, across) : QPointF(across, a));
            const double widths[] = {1.13, 1.5, 2.0, 2.362188, 3.4, 5.0};
            const double width = widths[random() % 6];
            const std::uint32_t colour = RandomColour(random, i % 3 == 0);
            const QImage background = Background(random, scene.format);
            EXPECT_EQ(CountStrokeDifferences(background, scene, line, width, colour, declined, &fromFloats), 0)
                << "line " << i << " format " << scene.format << " width " << width;
            // A ring round a box from any corner, either way round, sometimes closed, sometimes flat.
            const int x0 = static_cast<int>(coordinate(kWidth));
            const int y0 = static_cast<int>(coordinate(kHeight));
            const int x1 = i % 7 == 0 ? x0 : static_cast<int>(coordinate(kWidth));
            const int y1 = i % 11 == 0 ? y0 : static_cast<int>(coordinate(kHeight));
            std::vector<QPoint> ring = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
            std::rotate(ring.begin(), ring.begin() + i % 4, ring.end());
            if (i % 3 == 0)
                std::reverse(ring.begin(), ring.end());
            if (i % 5 == 0)
                ring.push_back(ring.front());
            // The painter fills a ring that starts along a row as a rectangle, rounded its own way under a
            // fractional translation, which the canvas leaves to the general scan. Against that scan (a repeated
            // point takes the ring there) under every translation, and against the painter under whole ones.
            std::vector<QPoint> padded = ring;
            padded.insert(padded.begin(), ring.front());
            const bool whole = scene.transform.dx() == std::round(scene.transform.dx()) &&
                               scene.transform.dy() == std::round(scene.transform.dy());
            EXPECT_EQ(CountDifferences(
                          background, scene,
                          [&](QPainter& painter) {
                              CSpanCanvas general(painter);
                              if (!whole && general.FillPolygon(padded.data(), static_cast<int>(padded.size()), colour))
                                  return;
                              painter.setPen(Qt::NoPen);
                              painter.setBrush(QColor::fromRgba(colour));
                              painter.drawPolygon(ring.data(), static_cast<int>(ring.size()), Qt::OddEvenFill);
                          },
                          [&](CSpanCanvas& canvas) {
                              return canvas.FillPolygon(ring.data(), static_cast<int>(ring.size()), colour);
                          },
                          declined),
                      0)
                << "ring " << i << " format " << scene.format;
            cases += 2;
        }
    EXPECT_LT(declined, (cases + fromFloats) / 8);
    EXPECT_EQ(fromFloats, cases / 2);
}

// States the canvas does not reproduce leave it unusable, so the caller paints through the painter.
TEST(SpanFill, DeclinesStatesItDoesNotReproduce)
{
    struct SCase
    {
        const char* name;
        QImage::Format format;
        void (*set)(QPainter&);
        bool usable;
    } cases[] = {
        {"plain", QImage::Format_ARGB32_Premultiplied, [](QPainter&) {}, true},
        {"translated", QImage::Format_RGB32, [](QPainter& p) { p.translate(2.5, 1); }, true},
        {"antialiased", QImage::Format_ARGB32_Premultiplied, [](QPainter& p) { p.setRenderHint(QPainter::Antialiasing); }, false},
        {"clipped", QImage::Format_ARGB32_Premultiplied, [](QPainter& p) { p.setClipRect(1, 1, 5, 5); }, false},
        {"scaled", QImage::Format_ARGB32_Premultiplied, [](QPainter& p) { p.scale(2, 2); }, false},
        {"rotated", QImage::Format_ARGB32_Premultiplied, [](QPainter& p) { p.rotate(10); }, false},
        {"composition", QImage::Format_ARGB32_Premultiplied,
         [](QPainter& p) { p.setCompositionMode(QPainter::CompositionMode_Multiply); }, false},
        {"opacity", QImage::Format_ARGB32_Premultiplied, [](QPainter& p) { p.setOpacity(0.5); }, false},
        {"16-bit image", QImage::Format_RGB16, [](QPainter&) {}, false},
    };
    for (const SCase& c : cases)
    {
        QImage image(8, 8, c.format);
        QPainter painter(&image);
        c.set(painter);
        EXPECT_EQ(CSpanCanvas(painter).IsUsable(), c.usable) << c.name;
        // Fills that are aliased whatever the hint overlook only the hint.
        EXPECT_EQ(CSpanCanvas(painter, CSpanCanvas::eAliased).IsUsable(), c.usable || std::string(c.name) == "antialiased")
            << c.name;
    }
    // Logical pixels on a high-density image are scaled.
    QImage dense(16, 16, QImage::Format_ARGB32_Premultiplied);
    dense.setDevicePixelRatio(2);
    {
        QPainter painter(&dense);
        EXPECT_FALSE(CSpanCanvas(painter).IsUsable());
    }
    QImage plain(8, 8, QImage::Format_ARGB32);
    QPainter painter(&plain);
    const CSpanCanvas canvas(painter);
    EXPECT_TRUE(canvas.CanPaint(0xFF102030));
    EXPECT_FALSE(canvas.CanPaint(0x80102030));
    // A one-pixel pen is drawn by another stroker.
    CSpanCanvas lines(painter);
    const QPointF line[] = {{1, 1}, {6, 5}};
    EXPECT_FALSE(lines.StrokePolyline(line, 2, 1.0, 10, 0xFF000000));
}

// A point beyond what the fixed-point steps hold, in either coordinate, before or after the translation or
// only on the stroke's outline, leaves the shape to the painter with nothing painted.
TEST(SpanFill, FarPointsAreLeftToThePainter)
{
    constexpr int kFar = 1 << 20;
    struct SCase
    {
        const char* name;
        QPointF translation;
        QPoint far;
    } cases[] = {
        {"x", {}, {kFar, 3}},
        {"y", {}, {3, -kFar}},
        {"x after translation", {2, 0}, {kFar - 1, 3}},
        {"y after translation", {0, -2}, {3, 1 - kFar}},
    };
    QImage blank(8, 8, QImage::Format_ARGB32_Premultiplied);
    blank.fill(0);
    for (const SCase& c : cases)
    {
        QImage image = blank.copy();
        QPainter painter(&image);
        painter.translate(c.translation);
        CSpanCanvas canvas(painter);
        ASSERT_TRUE(canvas.IsUsable());
        const QPoint ring[] = {{1, 1}, {6, 1}, c.far, {1, 6}};
        EXPECT_FALSE(canvas.FillPolygon(ring, 4, 0xFF00FF00)) << c.name;
        const QPointF line[] = {{1, 1}, QPointF(c.far)};
        EXPECT_FALSE(canvas.StrokePolyline(line, 2, 3, 10, 0xFF00FF00)) << c.name;
        // From float points, along the axis of the far coordinate, so that only its range can turn it down.
        const geo::SPixelF floats[] = {{c.far.x() == 3 ? 3.0f : 1.0f, c.far.y() == 3 ? 3.0f : 1.0f},
                                       {static_cast<float>(c.far.x()), static_cast<float>(c.far.y())}};
        EXPECT_FALSE(canvas.StrokePolyline(floats, 2, 3, 10, 0xFF00FF00)) << c.name;
        EXPECT_EQ(image, blank) << c.name;
    }
    // Points inside, with a miter reaching far beyond them.
    QImage image(8, 8, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    CSpanCanvas canvas(painter);
    const QPointF hairpin[] = {{1, 4}, {kFar - 2.0, 4}, {1, 4.000001}};
    EXPECT_FALSE(canvas.StrokePolyline(hairpin, 3, 3, 1e6, 0xFF00FF00));
}
} // namespace
