/*
 * Paints random rings and paths twice over the same random background, once through QPainter and
 * once through the coverage canvas, and expects not one pixel to differ. A scene fixes the image
 * format, transform, size, grid limit and further painter state, and says whether the canvas must
 * take that state on. Where the canvas declines a shape the painter paints it instead, so pixels
 * still match and the declines are checked separately. One generator with a fixed seed supplies
 * the shapes, colours and backgrounds of each random test in turn, so adding a draw, kind or scene
 * changes every case after it.
 */
#include "vc/draw/CoverageFill.h"

#include "vc/draw/StrokeOutline.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPen>

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace
{
using vc::CCoverageCanvas;

// The ring makers centre on (24, 20), the middle of this image, so a change of size moves their
// shapes off centre.
constexpr int kWidth = 48;
constexpr int kHeight = 40;

// A background of every kind of pixel, so that a blend with the wrong rounding shows.
QImage Background(std::mt19937& random, QImage::Format format, QSize size)
{
    // Random bits are valid pixels only without premultiplication, where a channel may exceed the
    // alpha. They are written as ARGB32 first, and the conversion on return scales the channels
    // for the premultiplied format or makes the pixels opaque for RGB32.
    QImage image(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y)
    {
        auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            row[x] = random();
    }
    return image.convertToFormat(format);
}

// The colour is not premultiplied: the painter gets it through QColor::fromRgba and the canvas as
// the same number. An opaque colour can still come up when translucent is set, since 255 is one of
// the five alphas.
std::uint32_t RandomColour(std::mt19937& random, bool translucent)
{
    const std::uint32_t alphas[] = {255, 192, 128, 64, 1};
    const std::uint32_t alpha = translucent ? alphas[random() % 5] : 255;
    return (alpha << 24) | (random() & 0xFFFFFF);
}

// One painter set-up under which both ways of painting are compared. The trailing members have
// defaults, so a table entry names them only as far as the last one it changes.
struct SScene
{
    QImage::Format format;
    QTransform transform;
    bool usable; // whether the canvas takes the painter's state on
    QSize size = {kWidth, kHeight};
    std::size_t gridCells = 1 << 18;                // the canvas's own, unless a scene wants its other way
    // Runs after the antialiasing hint and the transform are set, so it can override either; left
    // null when there is nothing more to set.
    std::function<void(QPainter&)> state = nullptr; // more of the painter's state
};

std::vector<SScene> Scenes()
{
    // Usable and unusable states stand side by side, so a canvas that takes on too much fails as
    // surely as one that takes on too little. The two large scenes differ only in grid limit: 200
    // × 170 is 34000 pixels, above 2048 but below the default 262144, so a big ring can be listed
    // and sorted in the first and summed in the grid in the second.
    return {
        {QImage::Format_ARGB32_Premultiplied, {}, true},
        {QImage::Format_RGB32, {}, true},
        {QImage::Format_ARGB32, {}, false},
        {QImage::Format_ARGB32_Premultiplied, QTransform::fromTranslate(3, -2), true},
        {QImage::Format_ARGB32_Premultiplied, QTransform::fromTranslate(0.37, 1.61), true},
        {QImage::Format_ARGB32_Premultiplied, QTransform::fromScale(1.5, 1.5), false},
        // Room for rings whose box is too large to sum in a grid, and for the grid's row ranges.
        {QImage::Format_ARGB32_Premultiplied, QTransform::fromTranslate(40, 30), true, {200, 170}, 2048},
        {QImage::Format_ARGB32_Premultiplied, QTransform::fromTranslate(40, 30), true, {200, 170}},
        {QImage::Format_ARGB32_Premultiplied,
         {},
         false,
         {kWidth, kHeight},
         1 << 18,
         [](QPainter& painter) { painter.setOpacity(0.5); }},
        {QImage::Format_RGB32,
         {},
         false,
         {kWidth, kHeight},
         1 << 18,
         [](QPainter& painter) { painter.setClipRect(5, 4, 30, 25); }},
        {QImage::Format_ARGB32_Premultiplied, {}, false, {kWidth, kHeight}, 1 << 18, [](QPainter& painter) {
             // Undoes the hint that the painting helpers switch on before they call this.
             painter.setRenderHint(QPainter::Antialiasing, false);
         }}};
}

// The rings filled in turn by the painter and by one canvas over the same background; the canvas's
// declines go to the painter, as the callers do, and are counted.
int CountDifferences(const QImage& background, const SScene& scene,
                     const std::vector<std::vector<QPointF>>& rings, std::uint32_t colour, Qt::FillRule rule,
                     int& declined)
{
    // Both images go through the same set-up, so a difference can come only from the draw step.
    // The brush and the missing pen matter to the painter alone, which also needs them when it
    // takes over a declined ring.
    const auto paint = [&](const std::function<void(QPainter&)>& draw)
    {
        QImage image = background.copy();
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setTransform(scene.transform);
        if (scene.state)
            scene.state(painter);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(colour));
        draw(painter);
        // Ends the painting before the image is handed back, so no painter is still active on it.
        painter.end();
        return image;
    };
    const auto viaPainter = [&](QPainter& painter, const std::vector<QPointF>& ring)
    { painter.drawPolygon(ring.data(), static_cast<int>(ring.size()), rule); };
    const QImage expected = paint(
        [&](QPainter& painter)
        {
            for (const std::vector<QPointF>& ring : rings)
                viaPainter(painter, ring);
        });
    const QImage actual = paint(
        [&](QPainter& painter)
        {
            // Created once the painter's state is complete, because the constructor judges that
            // state, and kept for all the rings so that anything left over from one fill would
            // show in the next.
            CCoverageCanvas canvas(painter, scene.gridCells);
            EXPECT_EQ(canvas.IsUsable(), scene.usable);
            for (const std::vector<QPointF>& ring : rings)
                if (!canvas.FillPolygon(ring.data(), static_cast<int>(ring.size()), colour, rule))
                {
                    // The painter fills the declined ring at its place in the order, so later
                    // rings blend over the same pixels as in the expected image and an unusable
                    // scene still ends with no differences.
                    ++declined;
                    viaPainter(painter, ring);
                }
        });
    int differences = 0;
    for (int y = 0; y < expected.height(); ++y)
    {
        // Every scene uses a 32-bit format, so a row can be read as one number a pixel, and a
        // difference of one step in a single channel counts.
        const auto* e = reinterpret_cast<const std::uint32_t*>(expected.constScanLine(y));
        const auto* a = reinterpret_cast<const std::uint32_t*>(actual.constScanLine(y));
        for (int x = 0; x < expected.width(); ++x)
            differences += e[x] != a[x];
    }
    return differences;
}

// A named way of making rings; each call draws a new one from the generator, and the name goes
// into the failure message.
struct SKind
{
    const char* name;
    std::function<std::vector<QPointF>()> make;
};

// The coordinate helper spreads values evenly over centre ± spread in 10001 steps: centre 24 and
// spread 18 give 6 to 42. The remainder is cast to int before 5000 is taken off, as an unsigned
// difference would wrap for small draws.
std::vector<SKind> Kinds(std::mt19937& random)
{
    // The makers outlive this call: they hold the generator the caller owns and a copy of this.
    const auto coordinate = [&random](double centre, double spread)
    { return centre + static_cast<double>(static_cast<int>(random() % 10001) - 5000) / 5000.0 * spread; };
    return {
        {"small ring in the image",
         [&random, coordinate]
         {
             // Three to eight points within 8 of a centre that lies in the image. With cx from 6
             // to 42, x runs from -2 to 50, so a few of these rings still cross a side.
             std::vector<QPointF> ring(3 + random() % 6);
             const double cx = coordinate(24, 18);
             const double cy = coordinate(20, 15);
             for (QPointF& p : ring)
                 p = {coordinate(cx, 8), coordinate(cy, 8)};
             return ring;
         }},
        {"ring across the image's sides",
         [&random, coordinate]
         {
             // With x from -36 to 84 and y from -35 to 75, points fall beyond all four sides, and
             // edges can enter and leave the image several times.
             std::vector<QPointF> ring(3 + random() % 12);
             for (QPointF& p : ring)
                 p = {coordinate(24, 60), coordinate(20, 55)};
             return ring;
         }},
        {"long thin sliver, far out at one end",
         [coordinate]
         {
             // A parallelogram with one end near the image and the other up to 900 pixels from its
             // middle. The sides lie at most one pixel apart in x and in y, so a small error in
             // where a long edge crosses a row would show.
             const QPointF a(coordinate(24, 30), coordinate(20, 30));
             const QPointF b(coordinate(24, 900), coordinate(20, 900));
             const QPointF across(coordinate(0, 1), coordinate(0, 1));
             return std::vector<QPointF>{a, b, b + across, a + across};
         }},
        {"tiny ring within a pixel or two",
         [&random, coordinate]
         {
             // The points span at most 1.2 pixels each way, so several edges share a pixel and its
             // coverage depends on their summed areas.
             std::vector<QPointF> ring(3 + random() % 3);
             const double cx = coordinate(24, 20);
             const double cy = coordinate(20, 18);
             for (QPointF& p : ring)
                 p = {coordinate(cx, 0.6), coordinate(cy, 0.6)};
             return ring;
         }},
        {"degenerate: repeated points, a line, closed back",
         [&random, coordinate]
         {
             const QPointF a(coordinate(24, 20), coordinate(20, 18));
             const QPointF b(coordinate(24, 20), coordinate(20, 18));
             // The first three shapes enclose no area: a single spot, a line out and back, and a
             // line that only the closing edge brings back. Whatever the painter does with them,
             // the canvas must do too.
             switch (random() % 4)
             {
             case 0:
                 return std::vector<QPointF>{a, a, a};
             case 1:
                 return std::vector<QPointF>{a, b, a};
             case 2:
                 return std::vector<QPointF>{a, b};
             default:
                 // A triangle that repeats its first point at the end, so the closing edge has no
                 // length.
                 return std::vector<QPointF>{a, b, (a + b) / 2 + QPointF(3, -2), a};
             }
         }},
        {"points on the 1/64 grid and on pixel lines",
         [&random]
         {
             // Here x is a whole number or a multiple of 1/64: 10 divided by 64/3 is 30/64. As y
             // is whole, many points lie exactly on row lines and some edges run along them, where
             // it matters which side a crossing is counted on.
             std::vector<QPointF> ring(3 + random() % 5);
             for (QPointF& p : ring)
                 p = {static_cast<double>(static_cast<int>(random() % 56) - 4) /
                          (random() % 2 ? 1 : 64.0 / (random() % 64 + 1)),
                      static_cast<double>(static_cast<int>(random() % 48) - 4)};
             return ring;
         }},
        {"outline of a wide line",
         [&random, coordinate]
         {
             std::vector<QPointF> line(2 + random() % 4);
             for (QPointF& p : line)
                 p = {coordinate(24, 30), coordinate(20, 26)};
             // The buffer is given room for the largest outline the line can have, then cut to the
             // number of points actually written.
             std::vector<QPointF> outline(
                 static_cast<std::size_t>(vc::StrokeOutlineCapacity(static_cast<int>(line.size()))));
             const double widths[] = {1.13, 1.5, 2.362188, 3.4, 9.0};
             outline.resize(static_cast<std::size_t>(vc::StrokeOutline(
                 line.data(), static_cast<int>(line.size()), widths[random() % 5], 10, outline.data())));
             return outline;
         }},
    };
}

// One ring a case, so a failure names the kind and case that caused it.
TEST(CoverageFill, RingsMatchThePainter)
{
    std::mt19937 random(90);
    const std::vector<SKind> kinds = Kinds(random);
    for (const SScene& scene : Scenes())
        for (const SKind& kind : kinds)
        {
            // Counted afresh for each kind and scene. With one ring a case, an unusable scene must
            // decline exactly as many rings as there are cases.
            int declined = 0;
            // Fewer on the large image, whose pixels cost more than the rings.
            const int cases = scene.size.width() > kWidth ? 40 : 150;
            for (int i = 0; i < cases; ++i)
            {
                const std::vector<std::vector<QPointF>> ring = {kind.make()};
                // Colour alternates with i and the rule follows i modulo 3, so six cases in a row
                // cover each pairing: case 0 may be translucent with odd-even, case 3 is opaque
                // with odd-even, case 1 is opaque with winding.
                const std::uint32_t colour = RandomColour(random, i % 2 == 0);
                const Qt::FillRule rule = i % 3 == 0 ? Qt::OddEvenFill : Qt::WindingFill;
                const QImage background = Background(random, scene.format, scene.size);
                EXPECT_EQ(CountDifferences(background, scene, ring, colour, rule, declined), 0)
                    << kind.name << ", case " << i << ", format " << scene.format << ", rule " << rule;
            }
            // Declines are for states the canvas does not take on, not for rings.
            EXPECT_EQ(declined, scene.usable ? 0 : cases) << kind.name << ", format " << scene.format;
        }
}
// A canvas fills many rings, one after another, over pixels the ones before painted; its work space
// starts clean each time.
TEST(CoverageFill, RingsInTurnMatchThePainter)
{
    std::mt19937 random(91);
    const std::vector<SKind> kinds = Kinds(random);
    for (const SScene& scene : Scenes())
    {
        // With an unusable canvas the painter would paint both images, and the comparison would
        // say nothing about the work space.
        if (!scene.usable)
            continue;
        int declined = 0;
        for (int i = 0; i < 30; ++i)
        {
            // Eight rings of mixed kinds, so a tiny ring may follow one that covers the image and
            // would show any cells left behind.
            std::vector<std::vector<QPointF>> rings;
            for (int k = 0; k < 8; ++k)
                rings.push_back(kinds[random() % kinds.size()].make());
            const std::uint32_t colour = RandomColour(random, i % 2 == 0);
            const Qt::FillRule rule = i % 3 == 0 ? Qt::OddEvenFill : Qt::WindingFill;
            const QImage background = Background(random, scene.format, scene.size);
            EXPECT_EQ(CountDifferences(background, scene, rings, colour, rule, declined), 0)
                << "case " << i << ", format " << scene.format;
        }
        EXPECT_EQ(declined, 0);
    }
}
} // namespace

// Paths of several rings, as a symbol's wide strokes leave them: filled by the painter as a path moved by
// an offset, and by the canvas from the path's rings.
TEST(CoverageFill, PathRingsMatchThePainter)
{
    std::mt19937 random(92);
    const auto coordinate = [&random](double centre, double spread)
    { return centre + static_cast<double>(static_cast<int>(random() % 10001) - 5000) / 5000.0 * spread; };
    struct SPathKind
    {
        const char* name;
        std::function<QPainterPath()> make;
    };
    // An open line of the given number of points; the first is the move, so the loop adds one
    // fewer.
    const auto polyline = [&](int points, double spread)
    {
        QPainterPath path;
        path.moveTo(coordinate(24, spread), coordinate(20, spread));
        for (int i = 1; i < points; ++i)
            path.lineTo(coordinate(24, spread), coordinate(20, spread));
        return path;
    };
    const std::vector<SPathKind> kinds = {
        {"stroked polyline",
         [&]
         {
             // Widths from 1.1 to 3.9 pixels.
             QPen pen(Qt::black, coordinate(2.5, 1.4));
             pen.setCapStyle(random() % 2 ? Qt::SquareCap : Qt::FlatCap);
             pen.setJoinStyle(Qt::MiterJoin);
             pen.setMiterLimit(3);
             QPainterPath line = polyline(2 + static_cast<int>(random() % 5), 14);
             // Closing the line lets the stroke come out as an outer and an inner ring, whose
             // overlap the fill rule must settle.
             if (random() % 2)
                 line.closeSubpath();
             return QPainterPathStroker(pen).createStroke(line);
         }},
        {"overlapping rings, closed by the fill",
         [&]
         {
             QPainterPath path;
             // One to four rings of three to seven points, each starting with its own move, which
             // is what separates them in the path.
             for (int k = 1 + static_cast<int>(random() % 4); k > 0; --k)
                 path.addPath(polyline(3 + static_cast<int>(random() % 5), 18)); // left open
             return path;
         }},
        {"a box among rings, one past the image",
         [&]
         {
             QPainterPath path;
             // The box is at least 2 wide and 1 high and reaches at most to (44, 39), so before
             // offset and transform it lies within the small image.
             path.addRect(coordinate(20, 10), coordinate(18, 10), coordinate(8, 6), coordinate(6, 5));
             path.addPolygon(QPolygonF(polyline(3 + static_cast<int>(random() % 4), 40).toFillPolygon()));
             return path;
         }},
    };
    for (const SScene& scene : Scenes())
    {
        if (scene.gridCells != 1 << 18 && scene.size.width() == kWidth)
            continue;
        for (const SPathKind& kind : kinds)
            for (int i = 0; i < 60; ++i)
            {
                QPainterPath path = kind.make();
                // Set on the path because fillPath takes the rule from there; the canvas is passed
                // the same one.
                path.setFillRule(i % 3 == 0 ? Qt::OddEvenFill : Qt::WindingFill);
                // Up to 3 pixels either way with a fraction. The painter gets a path already moved
                // while the canvas gets the offset apart, so points must round alike after the
                // offset and the scene's translation are added.
                const QPointF offset(coordinate(0, 3), coordinate(0, 3));
                const std::uint32_t colour = RandomColour(random, i % 2 == 0);
                const QImage background = Background(random, scene.format, scene.size);
                const auto paint = [&](bool canvas)
                {
                    QImage image = background.copy();
                    QPainter painter(&image);
                    painter.setRenderHint(QPainter::Antialiasing, true);
                    painter.setTransform(scene.transform);
                    if (scene.state)
                        scene.state(painter);
                    std::vector<QPointF> points;
                    std::vector<int> counts;
                    if (canvas)
                    {
                        EXPECT_TRUE(vc::PathRings(path, points, counts));
                        CCoverageCanvas fill(painter, scene.gridCells);
                        // On success the image is finished and returned at once, since painting on
                        // would blend the colour in twice. A decline has painted nothing, so the
                        // painter can still fill the path below.
                        if (fill.FillRings(points.data(), counts.data(), static_cast<int>(counts.size()),
                                           offset, colour, path.fillRule()))
                            return image;
                        // Falling through to the painter is right only for a state the canvas does
                        // not take on.
                        EXPECT_FALSE(scene.usable) << "declined";
                    }
                    painter.fillPath(path.translated(offset), QColor::fromRgba(colour));
                    return image;
                };
                // The path, offset, colour and background are drawn beforehand and painting draws
                // no random numbers, so both calls see the same input in whichever order they run.
                EXPECT_EQ(paint(true), paint(false)) << kind.name << ", case " << i << ", format "
                                                     << scene.format << ", rule " << path.fillRule();
            }
    }
}

// The points of all rings lie end to end and the counts divide them: 3 and 2 put the second ring's
// start at index 3. No closing point is added to a ring left open.
TEST(CoverageFill, PathRingsAreItsMovesAndLinesOnly)
{
    QPainterPath path;
    path.moveTo(1, 2);
    path.lineTo(3, 4);
    path.lineTo(5, 2);
    path.moveTo(7, 7);
    path.lineTo(8, 9);
    std::vector<QPointF> points;
    std::vector<int> counts;
    ASSERT_TRUE(vc::PathRings(path, points, counts));
    EXPECT_EQ(counts, (std::vector<int>{3, 2}));
    EXPECT_EQ(points, (std::vector<QPointF>{{1, 2}, {3, 4}, {5, 2}, {7, 7}, {8, 9}}));
    // A single curve is enough to refuse the whole path, even after rings made only of lines.
    path.cubicTo(1, 1, 2, 2, 3, 3);
    EXPECT_FALSE(vc::PathRings(path, points, counts));
}
