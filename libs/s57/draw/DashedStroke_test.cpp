// The filled dashed polylines against the painter's own stroking on random lines: only pixels on the
// stroke's boundary may differ, and few of them.
#include "s57/draw/DashedStroke.h"

#include "file/FileName.h"
#include "s57/PresentationLibrary.h"
#include "s57/SymbolLookup.h"
#include "s57/draw/DrawContext.h"
#include "s57/draw/GuiTesting.h"
#include "s57/draw/SymbolDraw.h"

#include <QImage>
#include <QPainter>
#include <QPen>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <vector>

namespace
{
class DashedStroke : public s57test::CGuiTest
{
};

struct SCompare
{
    int painted = 0;   // pixels the painter set
    int differing = 0; // pixels set differently
    int inner = 0;     // differing pixels whose four neighbours the painter set alike
};

// Differences between the painter's image and ours over a white background; a difference counts as
// inner when the painter set the pixel and its four neighbours the same way (no edge runs through).
SCompare Compare(const QImage& painted, const QImage& filled)
{
    SCompare result;
    const auto set = [&](int x, int y)
    {
        return x >= 0 && y >= 0 && x < painted.width() && y < painted.height() && painted.pixel(x, y) != 0xFFFFFFFF;
    };
    for (int y = 0; y < painted.height(); ++y)
        for (int x = 0; x < painted.width(); ++x)
        {
            const bool here = set(x, y);
            result.painted += here;
            if (painted.pixel(x, y) == filled.pixel(x, y))
                continue;
            ++result.differing;
            if (set(x - 1, y) == here && set(x + 1, y) == here && set(x, y - 1) == here && set(x, y + 1) == here)
                ++result.inner;
        }
    return result;
}

SCompare DrawBoth(const QPen& pen, const QPolygonF& line, QImage::Format format, bool& handled)
{
    QImage painted(220, 160, format);
    painted.fill(Qt::white);
    QImage filled = painted;
    {
        QPainter painter(&painted);
        painter.setPen(pen);
        painter.drawPolyline(line);
    }
    {
        QPainter painter(&filled);
        handled = s57::FillDashedPolyline(painter, pen, line.constData(), int(line.size()));
    }
    return Compare(painted, filled);
}

// A walk from a point in or near the image, of 2 to countRange + 1 points, each turn and step as
// the caller draws them.
QPolygonF RandomWalk(std::mt19937& random, int countRange, const std::function<double()>& turn,
                     const std::function<double()>& step)
{
    std::uniform_real_distribution<double> unit(0, 1);
    QPolygonF line;
    QPointF at(unit(random) * 260 - 20, unit(random) * 200 - 20);
    double heading = unit(random) * 360;
    const int count = 2 + int(random() % unsigned(countRange));
    for (int i = 0; i < count; ++i)
    {
        line << at;
        heading += turn();
        const double length = step();
        at += QPointF(length * std::cos(heading * std::numbers::pi / 180), length * std::sin(heading * std::numbers::pi / 180));
    }
    return line;
}

// Only edge pixels differ, and few of them. A line that crosses itself at sharp turns is one outline
// for the painter, whose windings may leave a stray pixel where the dashes' union has none.
void ExpectEdgesOnly(const SCompare& c, bool sharp, int n, SCompare& total)
{
    EXPECT_LE(c.inner, sharp ? 2 : 0) << "case " << n;
    EXPECT_LE(c.differing, std::max(6, c.painted / 12)) << "case " << n << " of " << c.painted;
    total.painted += c.painted;
    total.differing += c.differing;
}

// Random lines: short and long segments, gentle and sharp turns (miters cut by the limit), wide and
// barely wide pens, dash patterns of two and four lengths at any phase, lines leaving the image.
TEST_F(DashedStroke, RandomLinesDifferFromThePainterOnlyOnTheirEdges)
{
    std::mt19937 random(3);
    std::uniform_real_distribution<double> unit(0, 1);
    SCompare total;
    for (int n = 0; n < 400; ++n)
    {
        const bool sharp = n % 3 == 0;
        const QPolygonF line = RandomWalk(
            random, 30, [&] { return sharp ? 120 + unit(random) * 120 : unit(random) * 60 - 30; },
            [&] { return n % 4 == 0 ? 0.5 + unit(random) * 4 : 2 + unit(random) * 40; });
        QPen pen(QColor::fromRgb(int(random() % 200), int(random() % 200), int(random() % 200)),
                 n % 5 == 0 ? 1.01 + unit(random) * 0.5 : 1.2 + unit(random) * 7);
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
        pen.setMiterLimit(n % 2 == 0 ? 3 : 1 + unit(random) * 6);
        QList<qreal> pattern{0.5 + unit(random) * 12, 0.5 + unit(random) * 6};
        if (n % 3 == 1)
            pattern << 0.5 + unit(random) * 4 << 0.5 + unit(random) * 4;
        pen.setDashPattern(pattern);
        pen.setDashOffset(unit(random) * 20 - 10);
        bool handled = false;
        const SCompare c =
            DrawBoth(pen, line, n % 2 == 0 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32, handled);
        ASSERT_TRUE(handled) << "case " << n;
        ExpectEdgesOnly(c, sharp, n, total);
    }
    EXPECT_LE(total.differing * 50, total.painted) << total.differing << " of " << total.painted;
    RecordProperty("differing", total.differing);
    RecordProperty("painted", total.painted);
}

// Dashes long enough to span much of the image are filled by the general scanline pass rather than
// the running sums of small dashes; the same bounds hold.
TEST_F(DashedStroke, LongDashesDifferFromThePainterOnlyOnTheirEdges)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<double> unit(0, 1);
    SCompare total;
    for (int n = 0; n < 60; ++n)
    {
        const bool sharp = n % 3 == 0;
        const QPolygonF line = RandomWalk(
            random, 12, [&] { return sharp ? 120 + unit(random) * 120 : unit(random) * 90 - 45; },
            [&] { return 20 + unit(random) * 120; });
        QPen pen(QColor::fromRgb(int(random() % 200), int(random() % 200), int(random() % 200)), 3 + unit(random) * 5);
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
        pen.setMiterLimit(1 + unit(random) * 5);
        pen.setDashPattern({40 + unit(random) * 40, 1 + unit(random) * 4});
        pen.setDashOffset(unit(random) * 20);
        bool handled = false;
        const SCompare c = DrawBoth(pen, line, QImage::Format_ARGB32_Premultiplied, handled);
        ASSERT_TRUE(handled) << "case " << n;
        ExpectEdgesOnly(c, sharp, n, total);
    }
    EXPECT_LE(total.differing * 50, total.painted) << total.differing << " of " << total.painted;
    RecordProperty("differing", total.differing);
    RecordProperty("painted", total.painted);
}

// The join line of a complex line along a long wave of short segments, as the drawing benchmark lays it:
// the style's own pen, a whole screen of dashes.
TEST_F(DashedStroke, JoinLineOfAStyleAlongAWave)
{
    const s57::CPresentationLibrary library(0, nullptr, 0, file::CFileName());
    const s57::CSymbol* style =
        s57::GetLineStyleSymbol(library.GetLineStyles(), s57::FindLineStyleByName(library.GetLineStyles(), "DWRUTE51"));
    ASSERT_TRUE(style);
    QImage painted(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    painted.fill(Qt::white);
    QImage filled = painted;
    QPainter painter(&filled);
    s57::CDrawContext dc(painter, s57::CDrawContext::MakePalette(library.GetPaletteDB().GetPalette(0)));
    s57::CSymbol::CDrawState state(0, 100);
    style->SetJoinPen(dc, state);
    QPolygonF wave;
    for (int i = 0; i < 100000; ++i)
    {
        const int row = i / 1000;
        const double x = i % 1000 * 1.9;
        wave << QPointF(float(row % 2 == 0 ? x : 1900 - x), float(row * 10 + 5 * std::sin(i * 0.3)));
    }
    ASSERT_TRUE(s57::FillDashedPolyline(painter, state.pen, wave.constData(), int(wave.size())));
    painter.end();
    {
        QPainter reference(&painted);
        reference.setPen(state.pen);
        reference.drawPolyline(wave);
    }
    const SCompare c = Compare(painted, filled);
    // Where the wave's rows overlap, the end of a dash can lie under the next row's stroke and count as
    // inner.
    EXPECT_LE(c.inner, 4);
    EXPECT_LE(c.differing * 200, c.painted) << c.differing << " of " << c.painted;
    RecordProperty("differing", c.differing);
    RecordProperty("painted", c.painted);
}

// What the fill does not reproduce stays with the painter.
TEST_F(DashedStroke, OtherCasesAreLeftToThePainter)
{
    QPen wide(Qt::black, 3);
    wide.setCapStyle(Qt::FlatCap);
    wide.setJoinStyle(Qt::MiterJoin);
    wide.setDashPattern({4, 2});
    const QPolygonF line{{10, 10}, {100, 40}, {150, 10}};
    const QPolygonF repeated{{10, 10}, {10, 10}, {150, 10}};
    QImage image(200, 100, QImage::Format_ARGB32_Premultiplied);
    QImage plain(200, 100, QImage::Format_ARGB32);
    const auto handled = [&](QImage& target, const QPen& pen, const QPolygonF& points,
                             const std::function<void(QPainter&)>& set)
    {
        QPainter painter(&target);
        set(painter);
        return s57::FillDashedPolyline(painter, pen, points.constData(), int(points.size()));
    };
    const auto none = [](QPainter&) {};
    EXPECT_TRUE(handled(image, wide, line, none));
    EXPECT_FALSE(handled(plain, wide, line, none));
    EXPECT_FALSE(handled(image, wide, repeated, none));
    EXPECT_FALSE(handled(image, wide, line, [](QPainter& p) { p.setRenderHint(QPainter::Antialiasing); }));
    EXPECT_FALSE(handled(image, wide, line, [](QPainter& p) { p.translate(0.5, 0); }));
    EXPECT_FALSE(handled(image, wide, line, [](QPainter& p) { p.setClipRect(0, 0, 50, 50); }));
    EXPECT_FALSE(handled(image, wide, line, [](QPainter& p) { p.setOpacity(0.5); }));
    QPen thin = wide;
    thin.setWidthF(1);
    QPen translucent = wide;
    translucent.setColor(QColor(0, 0, 0, 128));
    QPen round = wide;
    round.setJoinStyle(Qt::RoundJoin);
    QPen square = wide;
    square.setCapStyle(Qt::SquareCap);
    QPen solid = wide;
    solid.setStyle(Qt::SolidLine);
    for (const QPen& pen : {thin, translucent, round, square, solid})
        EXPECT_FALSE(handled(image, pen, line, none));
}
} // namespace
