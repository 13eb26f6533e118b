/*
 * Checks how symbols turn their command lists into painter calls and pixels. Small symbols built
 * by hand are drawn with DrawAt, either into a recorder, whose calls are compared by kind, points,
 * pen and brush, or into a QImage whose pixels are examined. Where DrawAt may work from a kept
 * image or outline, the same symbol is also drawn by the painter alone, through
 * DrawSymbolThroughPainter or through Draw with a plain CDrawState, and the two images must be
 * equal to the last bit. References between symbols are bare pointers set by the tests, so the
 * symbols must stay in place while they are drawn.
 */
#include "s57/draw/SymbolDraw.h"

#include "file/FileName.h"
#include "s57/PresentationLibrary.h"

#include "s57/draw/DrawContext.h"
#include "s57/draw/GuiTesting.h"
#include "s57/draw/SymbolTesting.h"
#include "testing/drawrec/DrawRecorder.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <random>
#include <thread>
#include <vector>

namespace
{
using s57::CSymbol;
using SCommand = CSymbol::SCommand;
using SPoint = CSymbol::SPoint;
using zvtest::SDrawCall;
using s57test::kTenth;
constexpr std::int32_t kBlack = s57test::kTestBlack;
constexpr std::int32_t kRed = s57test::kTestRed;


// A point symbol in 0.01 mm.
CSymbol Point(std::vector<SPoint> points, std::vector<SCommand> commands, std::vector<QString> texts = {},
              CSymbol::SBox box = {-500, -500, 500, 500})
{
    // The reference list stays empty, so a symbol made here calls no other; tests of calls
    // construct their CSymbol directly.
    return CSymbol("SymbolVector", "TEST0001", box, "", "", 2540, std::move(points), {}, std::move(texts),
                   std::move(commands));
}

std::size_t CountKind(const std::vector<SDrawCall>& calls, SDrawCall::EKind kind)
{
    return std::size_t(std::count_if(calls.begin(), calls.end(), [kind](const SDrawCall& c) { return c.kind == kind; }));
}

TEST(SymbolDraw, CommandsDrawWithTheStatesPenAndBrush)
{
    // At kTenth ten units make one pixel, so point {100, 0} lands at {210, 100} for a pivot at
    // {200, 100}. The drawing commands name points by index: {2, 0, 3, 0} is a line through three
    // points from index 0. Command 14 packs two numbers into one, the count 4 in the upper half
    // and the first index 0 in the lower.
    const CSymbol symbol = Point({{0, 0}, {100, 0}, {100, 100}, {3, 2}, {0, 100}},
                                 {{0, kBlack, 30, 0},
                                  {1, kRed, 2, 0},
                                  {2, 0, 3, 0},
                                  {6, 0, 3, 0},
                                  {4, 0, 50, 0},
                                  {7, 1, 20, 0},
                                  {5, 2, 0, 0},
                                  {14, std::int32_t((4u << 16) | 0u), 0, 0},
                                  {1, kRed, 9, 0},
                                  {6, 0, 3, 0},
                                  {3, 0, 3, 0}});
    const auto calls = s57test::RecordDrawing([&](s57::CDrawContext& dc) { symbol.DrawAt(dc, {200, 100}, 0, kTenth); });
    // Eleven commands give eight calls: the three that set the pen or the brush show only in the
    // calls after them.
    ASSERT_EQ(calls.size(), 8u);
    const QPolygonF triangle({{200, 100}, {210, 100}, {210, 110}});

    EXPECT_EQ(calls[0].kind, SDrawCall::ePolyline);
    EXPECT_TRUE(s57test::Near(calls[0].points, triangle));
    EXPECT_EQ(calls[0].penColour, QColor(0, 0, 0));
    // The width scales like the points: 30 units make 3 pixels.
    EXPECT_NEAR(calls[0].penWidth, 3.0, 1e-6);
    // One colour: square caps; miter joins limited at 3.
    EXPECT_EQ(calls[0].cap, Qt::SquareCap);
    EXPECT_EQ(calls[0].join, Qt::MiterJoin);
    EXPECT_EQ(calls[0].miterLimit, 3);

    EXPECT_EQ(calls[1].kind, SDrawCall::ePolygon);
    EXPECT_EQ(calls[1].penStyle, Qt::NoPen);
    EXPECT_EQ(calls[1].fillRule, Qt::OddEvenFill);
    // Level 2 gives half opacity. Level 9, set later in the list, must come out fully opaque
    // instead of giving an alpha out of range.
    EXPECT_EQ(calls[1].brushColour, QColor(255, 0, 0, 128)) << "transparency 2";

    EXPECT_EQ(calls[2].kind, SDrawCall::eEllipse);
    // The circle is centred on point 0 with radius 50, which is 5 pixels, so its box runs from 195
    // to 205 across and from 95 to 105 down.
    EXPECT_TRUE(s57test::Near(QPolygonF(calls[2].points.boundingRect()), QPolygonF(QRectF(195, 95, 10, 10))));
    EXPECT_EQ(calls[2].brushStyle, Qt::NoBrush);
    EXPECT_EQ(calls[3].kind, SDrawCall::eEllipse);
    // The disc sits on point 1 at {210, 100} with radius 20, which is 2 pixels. It has a fill but
    // no outline, the reverse of the circle before it.
    EXPECT_TRUE(s57test::Near(QPolygonF(calls[3].points.boundingRect()), QPolygonF(QRectF(208, 98, 4, 4))));
    EXPECT_EQ(calls[3].penStyle, Qt::NoPen);

    EXPECT_EQ(calls[4].kind, SDrawCall::eLines) << "dot";
    // A dot is a line one pixel long, reaching half a pixel to each side of point 2 at {210, 110}.
    EXPECT_TRUE(s57test::Near(calls[4].points, QPolygonF(QList<QPointF>{{209.5, 110}, {210.5, 110}})));

    // The figure's last point lies 0.36 pixel from its first: dropped, the ring closes on the first.
    EXPECT_EQ(calls[5].kind, SDrawCall::ePath);
    // Point 3 at {3, 2} lies 0.3 and 0.2 pixels from the pivot. Without it three corners remain,
    // and the return to the first makes four path points.
    EXPECT_EQ(calls[5].points.size(), 4);

    EXPECT_EQ(calls[6].kind, SDrawCall::ePolygon);
    EXPECT_EQ(calls[6].brushColour, QColor(255, 0, 0, 255)) << "transparency 9";
    EXPECT_EQ(calls[7].kind, SDrawCall::ePolygon);
    EXPECT_EQ(calls[7].brushStyle, Qt::NoBrush);
}

TEST(SymbolDraw, RotationTurnsClockwiseAndScalesWithTheResolution)
{
    // The legs differ in length, so a swapped axis or a turn the wrong way cannot pass unnoticed.
    const CSymbol symbol = Point({{0, 0}, {1000, 0}, {0, 500}}, {{0, kBlack, 10, 0}, {2, 0, 3, 0}});
    struct CCase
    {
        double rotation;
        double resolution;
        QPolygonF points;
    };
    // Screen y grows downwards, so at 90 degrees the leg along x points down, from {50, 50} to
    // {50, 150}, and the leg along y points left. In the last case the doubled resolution makes
    // the 1000 units 200 pixels long, and the half turn puts their end at x = 50 - 200 = -150.
    const CCase cases[] = {
        {0, kTenth, QPolygonF({{50, 50}, {150, 50}, {50, 100}})},
        {90, kTenth, QPolygonF({{50, 50}, {50, 150}, {0, 50}})},
        {180, kTenth * 2, QPolygonF({{50, 50}, {-150, 50}, {50, -50}})},
    };
    for (const CCase& c : cases)
    {
        const auto calls = s57test::RecordDrawing([&](s57::CDrawContext& dc) { symbol.DrawAt(dc, {50, 50}, c.rotation, c.resolution); });
        ASSERT_EQ(calls.size(), 1u);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(calls[0].points[i].x(), c.points[i].x(), 1e-3) << c.rotation << " point " << i;
            EXPECT_NEAR(calls[0].points[i].y(), c.points[i].y(), 1e-3) << c.rotation << " point " << i;
        }
    }
}

TEST(SymbolDraw, CalledSymbolsTurnByTheirKind)
{
    // The called line runs along x, so its direction on the screen is the very rotation it was
    // drawn with.
    CSymbol called = Point({{0, 0}, {1000, 0}}, {{0, kBlack, 10, 0}, {2, 0, 2, 0}});
    // Commands 8, 9 and 10 each call their own reference, and each places it on point 1, at {500,
    // 0}. They differ only in the rotation handed on: none, the caller's 30 degrees, or 30 + 90 =
    // 120.
    CSymbol caller("SymbolVector", "CALLER01", {-10, -10, 10, 10}, "", "", 2540, {{0, 0}, {500, 0}},
                   {s57::SSymbolRef(), s57::SSymbolRef(), s57::SSymbolRef()}, {},
                   {{8, 0, 1, 0}, {9, 1, 1, 0}, {10, 2, 1, 0}});
    for (auto& reference : caller.GetSymbols())
        reference.symbol = &called;
    const auto calls = s57test::RecordDrawing([&](s57::CDrawContext& dc) { caller.DrawAt(dc, {100, 100}, 30, kTenth); });
    ASSERT_EQ(calls.size(), 3u);
    // With y growing downwards, atan2 gives the angle clockwise, the same sense as the rotation
    // passed to DrawAt.
    const auto direction = [](const SDrawCall& c)
    {
        const QPointF d = c.points[1] - c.points[0];
        return std::atan2(d.y(), d.x()) * 180 / M_PI;
    };
    EXPECT_NEAR(direction(calls[0]), 0, 1e-3) << "upright";
    EXPECT_NEAR(direction(calls[1]), 30, 1e-3) << "tangential";
    EXPECT_NEAR(direction(calls[2]), 120, 1e-3) << "perpendicular";
    // The called symbol's pivot is the caller's point, turned with the caller.
    EXPECT_NEAR(calls[0].points[0].x(), 100 + 50 * std::cos(M_PI / 6), 1e-3);
    // The 500 units are 50 pixels, turned by 30 degrees to an offset of about {43.3, 25}. Even the
    // upright symbol moves with its caller, although it does not turn.
    EXPECT_NEAR(calls[0].points[0].y(), 100 + 50 * std::sin(M_PI / 6), 1e-3);
}

// Each symbol of a chain draws one line and calls the next symbols (by index) the given number of times.
std::vector<CSymbol> CallingChain(const std::vector<std::vector<std::size_t>>& calls)
{
    std::vector<CSymbol> symbols;
    symbols.reserve(calls.size());
    for (const std::vector<std::size_t>& called : calls)
    {
        std::vector<SCommand> commands{{0, kBlack, 10, 0}, {2, 0, 2, 0}};
        // Command 8 takes the reference's index k, so a symbol listed twice among the calls gets
        // two references and is called twice.
        for (std::size_t k = 0; k < called.size(); ++k)
            commands.push_back({8, std::int32_t(k), 1, 0});
        symbols.emplace_back("SymbolVector", "CHAIN001", CSymbol::SBox{-10, -10, 10, 10}, "", "", 2540,
                             std::vector<SPoint>{{0, 0}, {10, 0}},
                             std::vector<s57::SSymbolRef>(called.size()), std::vector<QString>{},
                             std::move(commands));
    }
    // The pointers are set only when every symbol exists, because a call may lead forwards,
    // backwards or to the symbol itself. Returning the vector moves its storage, so the addresses
    // stay good; a copied vector would still point into the old one.
    for (std::size_t i = 0; i < calls.size(); ++i)
        for (std::size_t k = 0; k < calls[i].size(); ++k)
            symbols[i].GetSymbols()[k].symbol = &symbols[calls[i][k]];
    return symbols;
}

TEST(SymbolDraw, ACallIntoASymbolBeingDrawnDrawsNothingAndCallsStopAtTheDepthLimit)
{
    // Twelve symbols, each calling the next, are more than the depth limit lets draw, so the chain
    // must be cut before its end.
    std::vector<std::vector<std::size_t>> deep(12);
    for (std::size_t i = 0; i + 1 < deep.size(); ++i)
        deep[i] = {i + 1};
    const struct
    {
        const char* what;
        std::vector<std::vector<std::size_t>> calls;
        // Each symbol that gets to draw adds one line. For two that call each other twice, the
        // first draws 1 and its two calls draw 1 each, while the calls back are dropped: 3. For
        // distinct symbols the calls multiply: 1 + 2 + 4 = 7. The long chain draws at depths 0 to
        // kMaxDepth, hence the one added to the limit.
        std::size_t lines;
    } cases[] = {
        {"calls itself", {{0}}, 1},
        // Each turn of the circle would draw all of it again: thousands of lines to the depth limit.
        {"calls itself three times", {{0, 0, 0}}, 1},
        {"two call each other twice", {{1, 1}, {0, 0}}, 3},
        {"one called twice, each time calling the caller", {{1, 1}, {0}}, 3},
        {"distinct symbols each calling the next twice", {{1, 1}, {2, 2}, {}}, 7},
        {"a chain deeper than the limit", deep, std::size_t(CSymbol::CDrawState::kMaxDepth + 1)},
    };
    // All kept alive, so that no case's symbol takes an earlier one's address and kept image.
    std::vector<std::vector<CSymbol>> chains;
    chains.reserve(std::size(cases));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::vector<CSymbol>& symbols = chains.emplace_back(CallingChain(c.calls));
        const auto draw = [&](s57::CDrawContext& dc) { symbols[0].DrawAt(dc, {100, 100}, 0, kTenth); };
        EXPECT_EQ(CountKind(s57test::RecordDrawing(draw), SDrawCall::ePolyline), c.lines);

        // The kept image is walked the same way: it is made (a walk that followed the circle would
        // outgrow it) and sets the pixels drawing sets.
        QImage kept(200, 200, QImage::Format_ARGB32_Premultiplied);
        kept.fill(Qt::white);
        QImage drawn = kept;
        // The count belongs to the calling thread, so the drawing below has to happen on this same
        // thread for the comparison to mean anything.
        const std::size_t keptBefore = s57::GetKeptSymbolImageCount();
        // Whichever of the three rounds makes the image, it must exist after the last one, and the
        // pixels must agree however each round was drawn.
        for (int i = 0; i < 3; ++i)
        {
            QPainter keptPainter(&kept);
            s57::CDrawContext keptDc(keptPainter, s57test::SymbolTestPalette());
            symbols[0].DrawAt(keptDc, {100, 100}, 0, kTenth);
            QPainter drawnPainter(&drawn);
            s57::CDrawContext drawnDc(drawnPainter, s57test::SymbolTestPalette());
            s57::DrawSymbolThroughPainter(symbols[0], drawnDc, {100, 100}, 0, kTenth);
        }
        EXPECT_GT(s57::GetKeptSymbolImageCount(), keptBefore);
        EXPECT_EQ(kept, drawn);
    }
}

TEST(SymbolDraw, CommandsOutsideTheirListsDrawNothing)
{
    // The symbol has two points, one reference and one text. The commands ask for five points from
    // index 1, a start at -1, a centre at point 7, a reference that was never resolved, reference
    // 3, text 2, nine figure points from index 1 and an unknown command 99. Each must be skipped
    // without reading outside its list.
    const CSymbol symbol("SymbolVector", "BROKEN01", {-10, -10, 10, 10}, "", "", 2540, {{0, 0}, {10, 0}},
                         {s57::SSymbolRef("NOTFOUND")}, {"T"},
                         {{0, kBlack, 10, 0},
                          {2, 1, 5, 0},
                          {2, -1, 2, 0},
                          {4, 7, 10, 0},
                          {8, 0, 0, 0},
                          {8, 3, 0, 0},
                          {11, 2, 0, 0},
                          {13, 0, 0, 0},
                          {14, std::int32_t((9u << 16) | 1u), 0, 0},
                          {99, 0, 0, 0}});
    const auto calls = s57test::RecordDrawing([&](s57::CDrawContext& dc) { symbol.DrawAt(dc, {50, 50}, 0, kTenth); });
    // Only the empty figure reaches the painter, and it fills nothing.
    EXPECT_EQ(CountKind(calls, SDrawCall::ePolyline) + CountKind(calls, SDrawCall::eEllipse) +
                  CountKind(calls, SDrawCall::eText),
              0u);
}

// Tests that draw texts or a whole library use this fixture, since Qt needs a running GUI
// application before fonts can be used.
class SymbolTexts : public s57test::CGuiTest
{
};

TEST_F(SymbolTexts, TextsUseTheSharedFontScaledToTheResolution)
{
    // Both text commands name text 0, and neither carries a colour: the red comes from the pen
    // command before them.
    const CSymbol symbol = Point({{0, 0}}, {{0, kRed, 10, 0}, {11, 0, 0, 0}, {12, 0, 0, 0}}, {"A"});
    QImage image(200, 200, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        // The inner scope ends the painter before the image's pixels are read.
        QPainter painter(&image);
        s57::CDrawContext dc(painter, s57test::SymbolTestPalette());
        symbol.DrawAt(dc, {100, 100}, 0, 100);
    }
    // Centred: ink on both sides of the pivot's row; top-aligned: ink below it too. Red, the pen's colour.
    int redAbove = 0;
    int redBelow = 0;
    // The window lies around the pivot at {100, 100}. Asking for strong red and little green skips
    // the white background and the pale edges of the glyphs, so only solid ink counts.
    for (int y = 80; y < 130; ++y)
        for (int x = 90; x < 110; ++x)
            if (QColor(image.pixel(x, y)).red() > 200 && QColor(image.pixel(x, y)).green() < 100)
                (y < 100 ? redAbove : redBelow) += 1;
    EXPECT_GT(redAbove, 5);
    EXPECT_GT(redBelow, 5);
    // 476.25 units at resolution 100 come to 18.75 pixels, which the font rounds to 19.
    EXPECT_EQ(s57::GetSymbolFont(s57::kSymbolTextEm * 100 * s57::kSymbolInchesPer100thMm).pixelSize(), 19);
}

// Symbol texts are drawn by the chart thread and the drawing worker at once, each at its own size.
TEST_F(SymbolTexts, TwoThreadsDrawTextsAtTheirOwnSizes)
{
    const CSymbol symbol = Point({{0, 0}}, {{0, kBlack, 10, 0}, {11, 0, 0, 0}}, {"42"});
    std::atomic<int> wrong{0};
    // The threads share only the constant symbol and the atomic counter; each run paints into an
    // image of its own. The captures are by reference, so both threads must be joined before the
    // test returns.
    const auto run = [&](int emPixels)
    {
        QImage image(64, 64, QImage::Format_ARGB32);
        for (int i = 0; i < 200; ++i)
        {
            // Asking for the font here, while the other thread asks for another size, shows
            // whether one thread can receive the size meant for the other.
            if (s57::GetSymbolFont(emPixels).pixelSize() != emPixels)
                ++wrong;
            QPainter painter(&image);
            s57::CDrawContext dc(painter, s57test::SymbolTestPalette());
            // This inverts the em formula to find the resolution that gives the wanted size: one
            // unit of resolution makes the em 0.1875 pixels, so 12 pixels need 64 and 30 pixels
            // need 160.
            symbol.DrawAt(dc, {32, 32}, 0, emPixels / (s57::kSymbolTextEm * s57::kSymbolInchesPer100thMm));
        }
    };
    std::thread first(run, 12);
    std::thread second(run, 30);
    first.join();
    second.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(SymbolDraw, ExtentHoldsEveryDrawnPixel)
{
    // The box equals the bounds of the points, so the stroke reaches past it by half its width: 60
    // units are about 2.4 pixels at resolution 100, or 1.2 on each side. An extent taken from the
    // box alone would fail.
    const CSymbol symbol = Point({{-300, -200}, {400, -200}, {400, 300}, {-300, 300}},
                                 {{0, kBlack, 60, 0}, {1, kBlack, 0, 0}, {3, 0, 4, 0}, {6, 0, 4, 0}}, {},
                                 {-300, -200, 400, 300});
    for (const double rotation : {0.0, 45.0, 200.0})
    {
        // On a transparent ground, any alpha above zero marks a pixel the symbol has touched.
        QImage image(200, 200, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            s57::CDrawContext dc(painter, s57test::SymbolTestPalette());
            symbol.DrawAt(dc, {100.3f, 99.6f}, rotation, 100);
        }
        // The extent gets the same fractional pivot as the drawing, so it has to round outwards to
        // hold pixels that are only partly covered.
        const geo::RECT extent = symbol.GetExtent({100.3f, 99.6f}, rotation, 100);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x)
            {
                if (qAlpha(image.pixel(x, y)) != 0)
                {
                    // The rectangle is half open: right and bottom lie one past the last pixel it
                    // holds.
                    ASSERT_TRUE(x >= extent.left && x < extent.right && y >= extent.top && y < extent.bottom)
                        << rotation << ": " << x << "," << y;
                }
            }
    }
}

// DrawAt fills the wide strokes' outlines it keeps per rotation; drawing the same symbols through Draw
// strokes them with the painter. Both must give the same pixels, the second DrawAt of a symbol (from
// the kept outlines) included.
TEST_F(SymbolTexts, KeptOutlinesDrawTheSamePixelsAsThePainter)
{
    const s57::CPresentationLibrary library(0, nullptr, 0, file::CFileName());
    const auto& table = library.GetPointSymbols();
    // Both modes are compared, because a path filled with hard edges picks its pixels by other
    // rules than one filled with partial coverage.
    for (const bool antialiased : {false, true})
    {
        QImage kept(1200, 900, QImage::Format_ARGB32_Premultiplied);
        kept.fill(Qt::white);
        QImage stroked = kept;
        QPainter keptPainter(&kept);
        QPainter strokedPainter(&stroked);
        keptPainter.setRenderHint(QPainter::Antialiasing, antialiased);
        strokedPainter.setRenderHint(QPainter::Antialiasing, antialiased);
        const auto palette = s57::CDrawContext::MakePalette(library.GetPaletteDB().GetPalette(0));
        s57::CDrawContext keptDc(keptPainter, palette);
        s57::CDrawContext strokedDc(strokedPainter, palette);
        int n = 0;
        for (int value = 0; value < 2000; ++value)
        {
            const CSymbol* symbol = table.GetSymbol(value);
            if (!symbol || symbol->GetName() != table.GetBuiltinName(value))
                continue;
            // The angles cover an unturned symbol, a diagonal and one with no symmetry to the
            // pixel grid.
            for (const double rotation : {0.0, 45.0, 117.3})
                for (int twice = 0; twice < 2; ++twice, ++n)
                {
                    // Each drawing takes the next 40 pixel cell of a grid of 30 columns and 22
                    // rows: n = 31 lands in column 1, row 1, at {60.37, 60.81}. After 660 drawings
                    // the cells are used again, on both images alike.
                    const geo::SPixelF at{float(n % 30 * 40) + 20.37f, float(n / 30 % 22 * 40) + 20.81f};
                    symbol->DrawAt(keptDc, at, rotation, 100);
                    // A state built this way has no outlines set, which leaves the wide strokes to
                    // the painter.
                    CSymbol::CDrawState state(rotation, 100, at);
                    symbol->Draw(strokedDc, state);
                }
        }
        keptPainter.end();
        strokedPainter.end();
        EXPECT_TRUE(kept == stroked) << "antialiased " << antialiased;
    }
}
} // namespace

namespace
{
// Kept images of drawn symbols hold only what composes to the drawn pixels: two translucent layers on
// one pixel blend twice when drawn but once when composed, so such a symbol must still be drawn. The
// table mixes translucent and opaque fills in both orders, and a symbol whose colours change with the
// context's palette between drawings.
TEST_F(SymbolTexts, KeptSymbolImagesKeepTranslucentLayersExact)
{
    // The first square spans -300 to 300 and the second 0 to 500 on both axes, so they overlap
    // from 0 to 300. Only there do two layers meet on one pixel.
    const std::vector<SPoint> square{{-300, -300}, {300, -300}, {300, 300}, {-300, 300},
                                     {0, 0},       {500, 0},    {500, 500}, {0, 500}};
    const SCommand first{6, 0, 4, 0};
    const SCommand second{6, 4, 4, 0};
    const std::int32_t blue = 0xFF0000;
    const std::int32_t green = 0x00C000;
    const std::vector<std::vector<SCommand>> cases{
        {{1, blue, 2, 0}, first, {1, green, 1, 0}, second},  // two translucent layers
        {{1, blue, 0, 0}, first, {1, green, 3, 0}, second},  // translucent over opaque
        {{1, blue, 2, 0}, first, {1, green, 0, 0}, second},  // opaque over translucent
        {{1, kRed, 1, 0}, first, {1, kBlack, 0, 0}, second}, // palette colours
    };
    std::mt19937 random(5);
    // A backdrop of random colours and alphas brings out blending errors that a plain one could
    // hide. The colours are premultiplied first, because setPixel stores the value as given in
    // this format. The fixed seed keeps a failure repeatable.
    QImage noise(80, 80, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, qPremultiply(qRgba(int(random() % 256), int(random() % 256), int(random() % 256),
                                                    int(random() % 256))));
    s57::CDrawContext::Palette base = s57test::SymbolTestPalette();
    s57::CDrawContext::Palette other = base;
    // The palettes differ in this entry alone. An image kept under one palette must not be used
    // under the other where the symbol's colours depend on it.
    other[3] = 0x00FFFF;
    // Each symbol is made afresh at the same place: a kept image of the one before must not be used.
    for (std::size_t i = 0; i < cases.size(); ++i)
        for (const auto* palette : {&base, &other})
        {
            const CSymbol symbol = Point(square, cases[i]);
            QImage kept = noise;
            QImage drawn = noise;
            {
                QPainter painter(&kept);
                s57::CDrawContext dc(painter, *palette);
                // Drawing three times on the same spot lets translucent layers build up, so a
                // small blending error grows, and drawings that may come from a kept image are
                // included.
                for (int n = 0; n < 3; ++n)
                    symbol.DrawAt(dc, {30.5f, 40.25f}, 30, kTenth);
            }
            {
                QPainter painter(&drawn);
                s57::CDrawContext dc(painter, *palette);
                for (int n = 0; n < 3; ++n)
                    s57::DrawSymbolThroughPainter(symbol, dc, {30.5f, 40.25f}, 30, kTenth);
            }
            EXPECT_TRUE(kept == drawn) << "case " << i;
        }
}
} // namespace
