/*
 * Checks how a CSymbol turns its definition into the form used for drawing. The constructor
 * converts points, box, widths and radii to hundredths of a millimetre, and turns suitable line
 * styles into dash patterns. Other tests take the command helpers by themselves: conversion from
 * the compact form, sharing of repeated point runs and removal of unused points. The rest compare
 * derived values such as length, anchor, pixel extent and height with results worked out by hand.
 * Part, PointSymbol and LineStyle build the input.
 */
#include "s57/Symbol.h"

#include <gtest/gtest.h>

namespace
{
using s57::CSymbol;
using SCommand = CSymbol::SCommand;
using SPoint = CSymbol::SPoint;

// A filled-figure part: start in the low half, count in the high half.
std::int32_t Part(int start, int count)
{
    // The count passes through 16 bits so that the sign bits of a negative one cannot spill over:
    // Part(1, -4) is 0xFFFC0001. The start is not masked and must lie between 0 and 65535.
    return std::int32_t((std::uint32_t(std::uint16_t(count)) << 16) | std::uint32_t(start));
}

CSymbol PointSymbol(int unitsPerInch, std::vector<SPoint> points, std::vector<SCommand> commands,
                    CSymbol::SBox box = {-10, -20, 30, 40})
{
    return CSymbol("VectorSymbol", "TEST0001", box, "test", "", unitsPerInch, std::move(points), {}, {},
                   std::move(commands));
}

TEST(Symbol, TenthsOfAMillimetreBecomeHundredthsAndLibraryUnitsStay)
{
    struct CCase
    {
        const char* what;
        SCommand command;
        SCommand at254;
    };
    // Lengths grow tenfold at 254 units per inch, while point indices, counts and transparency
    // must stay. In a figure part a positive high half is a point count and stays 3, whereas a
    // negative one is a circle radius, so -4 becomes -40. A part of 0 ends the figure, which is
    // why the -9 behind it is left alone.
    const CCase cases[] = {
        {"pen width", {0, 0x1000019, 3, 0}, {0, 0x1000019, 30, 0}},
        {"fill keeps its transparency", {1, 0x1000019, 2, 0}, {1, 0x1000019, 2, 0}},
        {"polyline indices", {2, 0, 3, 0}, {2, 0, 3, 0}},
        {"polygon indices", {3, 1, 2, 0}, {3, 1, 2, 0}},
        {"circle radius", {4, 0, 7, 0}, {4, 0, 70, 0}},
        {"dot", {5, 2, 0, 0}, {5, 2, 0, 0}},
        {"filled polygon indices", {6, 0, 3, 0}, {6, 0, 3, 0}},
        {"filled circle radius", {7, 1, -5, 0}, {7, 1, -50, 0}},
        {"referenced symbol", {8, 0, 2, 0}, {8, 0, 2, 0}},
        {"perpendicular symbol", {9, 0, 2, 0}, {9, 0, 2, 0}},
        {"tangential symbol", {10, 0, 2, 0}, {10, 0, 2, 0}},
        {"centred text", {11, 0, 1, 0}, {11, 0, 1, 0}},
        {"top text", {12, 0, 1, 0}, {12, 0, 1, 0}},
        {"image", {13, 0, 0, 0}, {13, 0, 0, 0}},
        {"figure: polygon then circle", {14, Part(0, 3), Part(1, -4), 0}, {14, Part(0, 3), Part(1, -40), 0}},
        {"figure: circle ends nothing early",
         {14, Part(2, -1), 0, Part(0, -9)},
         {14, Part(2, -10), 0, Part(0, -9)}},
    };
    const std::vector<SPoint> points = {{1, 2}, {-3, 4}, {5, -6}};
    for (const CCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // 2540 units per inch are already hundredths of a millimetre, so the command and points
        // must come through unchanged.
        const CSymbol library = PointSymbol(2540, points, {c.command});
        EXPECT_EQ(library.GetCommands().at(0), c.command);
        EXPECT_EQ(library.GetPoints(), points);
        const CSymbol station = PointSymbol(254, points, {c.command});
        EXPECT_EQ(station.GetCommands().at(0), c.at254);
        EXPECT_EQ(station.GetPoints(), (std::vector<SPoint>{{10, 20}, {-30, 40}, {50, -60}}));
        EXPECT_EQ(station.GetBox(), (CSymbol::SBox{-100, -200, 300, 400}));
    }
}

TEST(Symbol, ConversionRoundsHalvesAwayFromZero)
{
    // 2540 / 1016 = 2.5 hundredths of a millimetre per unit.
    const CSymbol symbol = PointSymbol(1016, {{1, -1}, {3, -3}}, {{0, 0, 1, 0}}, {-1, -3, 1, 3});
    EXPECT_EQ(symbol.GetPoints(), (std::vector<SPoint>{{3, -3}, {8, -8}}));
    EXPECT_EQ(symbol.GetBox(), (CSymbol::SBox{-3, -8, 3, 8}));
    EXPECT_EQ(symbol.GetPenWidth(), 3);

    // The last two arguments are the spacing and the staggering of a pattern; the spacing is a
    // length and is converted too, 3 units to 8.
    const CSymbol pattern("PatternVector", "TEST0002", {}, "", "", 1016, {}, {}, {}, {}, 3, true);
    EXPECT_EQ(pattern.GetSpacing(), 8);
    EXPECT_TRUE(pattern.IsStaggered());
    const CSymbol line("LineVector", "CHCRID01", {}, "", "", 1016, {}, {}, {}, {}, false);
    EXPECT_FALSE(line.GetJoinLines());
}

TEST(Symbol, PensGiveColourWidthAndCountAndPointsGiveLengthAndAnchor)
{
    // Two different pen colours among three pens count as 2, and the fill adds nothing. The width
    // is the 45 of the third pen, neither the 30 of the first nor the 60 of the widest. The length
    // is the greatest x of the points, 120, whatever the box says.
    const CSymbol symbol = PointSymbol(2540, {{-5, 0}, {120, 0}, {40, 9}},
                                       {{0, 0x1000019, 30, 0},
                                        {2, 0, 2, 0},
                                        {0, 0x100001A, 60, 0},
                                        {1, 0x1000019, 0, 0},
                                        {0, 0x1000019, 45, 0},
                                        {2, 1, 2, 0}},
                                       {10, -20, 30, 40});
    EXPECT_EQ(symbol.GetColourCount(), 2);
    EXPECT_EQ(symbol.GetColour(), 0x1000019);
    EXPECT_EQ(symbol.GetPenWidth(), 45);
    EXPECT_EQ(symbol.GetLength(), 120);
    // The box point nearest to the pivot.
    EXPECT_EQ(symbol.GetAnchor(), (SPoint{10, 0}));

    // A fill alone is no pen: the colour count and colour stay 0, but the width is 1 and not 0.
    // The default box surrounds the pivot, which leaves the anchor there.
    const CSymbol noPen = PointSymbol(2540, {}, {{1, 0x1000019, 0, 0}});
    EXPECT_EQ(noPen.GetColourCount(), 0);
    EXPECT_EQ(noPen.GetColour(), 0);
    EXPECT_EQ(noPen.GetPenWidth(), 1);
    EXPECT_EQ(noPen.GetAnchor(), (SPoint{0, 0}));

    const CSymbol line("LineVector", "TEST0003", {10, 10, 20, 20}, "", "", 2540, {{-7, 0}, {-2, 0}}, {}, {},
                       {}, true);
    // Both x values are negative and the greater one still wins, so a maximum search that starts
    // at 0 would fail here.
    EXPECT_EQ(line.GetLength(), -2);
    // The box lies away from the pivot, yet a line style keeps its anchor at 0, 0.
    EXPECT_EQ(line.GetAnchor(), (SPoint{0, 0}));
}

TEST(Symbol, CompactCommandsConvertFromTheStationTables)
{
    struct CCase
    {
        SCommand compact;
        SCommand converted;
    };
    // The 99 in the last field must be gone after every conversion. Colours keep their low byte
    // and gain 0x1000000, so 25 becomes 0x1000019 and the 0x10000 in 0x10020 is dropped. A dot
    // loses its second operand, a figure has start and count packed into one part, and type 15
    // keeps nothing but its type.
    const CCase cases[] = {
        {{0, 25, 3, 99}, {0, 0x1000019, 3, 0}},
        {{1, 0x10020, 2, 99}, {1, 0x1000020, 2, 0}},
        {{2, 4, 5, 99}, {2, 4, 5, 0}},
        {{5, 4, 5, 99}, {5, 4, 0, 0}},
        {{6, 4, 5, 99}, {6, 4, 5, 0}},
        {{13, 4, 5, 99}, {13, 4, 5, 0}},
        {{14, 4, 5, 99}, {14, Part(4, 5), 0, 0}},
        {{14, 4, -30, 99}, {14, Part(4, -30), 0, 0}},
        {{15, 4, 5, 99}, {15, 0, 0, 0}},
    };
    for (const CCase& c : cases)
    {
        SCOPED_TRACE(c.compact.type);
        EXPECT_EQ(SCommand::Convert(c.compact), c.converted);
    }
}

TEST(Symbol, ShareRunMovesACommandToTheFirstEarlierCopyOfItsPoints)
{
    // Points 0-2 are repeated at 3-5; point 6 equals point 1.
    const std::vector<SPoint> points = {{0, 0}, {5, 5}, {9, 0}, {0, 0}, {5, 5}, {9, 0}, {5, 5}};
    struct CCase
    {
        const char* what;
        SCommand command;
        int start;
        SCommand shared;
    };
    // The result is the index where the run now starts, or -1 with the command untouched when it
    // has no points or its indices leave the list: 5 plus 3 exceeds the 7 points. A figure is
    // moved as one block. Its parts use points 3 to 5, which match 0 to 2, so both starts drop by
    // 3, from 4 to 1 and from 3 to 0.
    const CCase cases[] = {
        {"polyline run", {2, 3, 3, 0}, 0, {2, 0, 3, 0}},
        {"polygon, part of a run", {3, 4, 2, 0}, 1, {3, 1, 2, 0}},
        {"first run stays", {6, 0, 3, 0}, 0, {6, 0, 3, 0}},
        {"circle centre", {4, 6, 25, 0}, 1, {4, 1, 25, 0}},
        {"dot", {5, 5, 0, 0}, 2, {5, 2, 0, 0}},
        {"referenced symbol at b", {8, 7, 6, 0}, 1, {8, 7, 1, 0}},
        {"text at b", {12, 0, 4, 0}, 1, {12, 0, 1, 0}},
        {"image corners from b", {13, 0, 3, 0}, 0, {13, 0, 0, 0}},
        {"figure spans its parts", {14, Part(4, 2), Part(3, -10), 0}, 0, {14, Part(1, 2), Part(0, -10), 0}},
        {"pen has no points", {0, 0x1000019, 3, 0}, -1, {0, 0x1000019, 3, 0}},
        {"run past the points", {2, 5, 3, 0}, -1, {2, 5, 3, 0}},
        {"negative start", {5, -1, 0, 0}, -1, {5, -1, 0, 0}},
    };
    for (const CCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // ShareRun changes the command in place, so it works on a copy and the table stays
        // constant.
        SCommand command = c.command;
        EXPECT_EQ(command.ShareRun(points), c.start);
        EXPECT_EQ(command, c.shared);
    }
}

TEST(Symbol, CompactPointsDropsUnusedPointsAndRenumbers)
{
    std::vector<SPoint> points = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}};
    std::vector<SCommand> commands = {
        {0, 0x1000019, 3, 0},             // pen: no points
        {2, 2, 2, 0},                     // 2, 3
        {7, 5, 10, 0},                    // 5
        {11, 0, 8, 0},                    // 8
        {14, Part(5, 1), Part(7, -3), 0}, // 5, 7
    };
    // Points 2, 3, 5, 7 and 8 are in use and become 0 to 4 in their old order; 5 is used twice but
    // kept once. Indices follow, so the text's 8 becomes 4 and the figure's starts 5 and 7 become
    // 2 and 3. Counts and radii are no indices and stay.
    CSymbol::CompactPoints(points, commands);
    EXPECT_EQ(points, (std::vector<SPoint>{{2, 2}, {3, 3}, {5, 5}, {7, 7}, {8, 8}}));
    EXPECT_EQ(commands, (std::vector<SCommand>{{0, 0x1000019, 3, 0},
                                               {2, 0, 2, 0},
                                               {7, 2, 10, 0},
                                               {11, 0, 4, 0},
                                               {14, Part(2, 1), Part(3, -3), 0}}));
}

// The box's corners placed, turned and scaled, two pixels more each side, edges rounded half away from
// zero.
TEST(Symbol, ExtentIsTheTurnedBoxWithAPenMargin)
{
    struct CCase
    {
        const char* what;
        CSymbol::SBox box;
        geo::SPixelF position;
        double rotation;
        double resolution;
        geo::RECT extent;
    };
    // For the upright case the left edge is 100.4 - 10 - 2 = 88.4, giving 88. The right edge is
    // 100.4 + 20 + 3 = 123.4, giving 123: right and bottom lie one pixel further out than the
    // margin of two. A quarter turn carries the box's x range into y, so -10 to 20 becomes -12 to
    // 23.
    const CCase cases[] = {
        // 254 pixels per inch: a tenth of a pixel per hundredth of a millimetre.
        {"upright", {-100, -50, 200, 50}, {100.4f, 50.6f}, 0, 254, {88, 44, 123, 59}},
        {"a quarter turn clockwise", {-100, -50, 200, 50}, {0, 0}, 90, 254, {-7, -12, 8, 23}},
        {"half a turn", {-100, -50, 200, 50}, {0, 0}, 180, 254, {-22, -7, 13, 8}},
        {"an eighth of a turn", {0, 0, 100, 0}, {0, 0}, 45, 2540 / 10.0, {-2, -2, 10, 10}},
        {"halves round away from zero", {0, 0, 0, 0}, {-0.5f, 0.5f}, 0, 100, {-3, -2, 3, 4}},
        {"size doubles the box", {-100, -50, 200, 50}, {0, 0}, 0, 508, {-22, -12, 43, 13}},
    };
    for (const CCase& c : cases)
    {
        const CSymbol symbol = PointSymbol(2540, {}, {}, c.box);
        EXPECT_EQ(symbol.GetExtent(c.position, c.rotation, c.resolution), c.extent) << c.what;
    }
    // The last two numbers are width and height, not edges: -1.5 + 1.0 = -0.5 rounds to -1, and
    // 2.5 + 0.49 = 2.99 rounds to 3. The sum is rounded, not the size by itself.
    EXPECT_EQ(s57::ToPixelRect({-1.5f, 2.5f, 1.0f, 0.49f}), (geo::RECT{-2, 3, -1, 3}));
}

TEST(Symbol, EverySymbolHoldsTheSharedFont)
{
    // Symbols alive elsewhere may hold the font too, so the test compares with the count at its
    // start and not with 0.
    const int before = s57::CSharedTextFontRef::GetHolderCount();
    {
        const CSymbol first = PointSymbol(2540, {}, {});
        // A copy has to count as a holder of its own; otherwise destroying both symbols would
        // release the font once too often.
        const CSymbol copy = first;
        EXPECT_EQ(s57::CSharedTextFontRef::GetHolderCount(), before + 2);
    }
    EXPECT_EQ(s57::CSharedTextFontRef::GetHolderCount(), before);
}
} // namespace

namespace
{
// At 2540 units per inch nothing is converted, so the cases can be read directly in hundredths of
// a millimetre.
CSymbol LineStyle(std::vector<SPoint> points, std::vector<SCommand> commands, std::vector<QString> texts = {},
                  CSymbol::SBox box = {0, -50, 600, 50})
{
    return CSymbol("LineVector", "TESTLN01", box, "test", "", 2540, std::move(points), {}, std::move(texts),
                   std::move(commands), true);
}

TEST(Symbol, LineStylesOfAxisStrokesAndLaidTextsBecomeDashPatterns)
{
    const SCommand pen{0, 0x1000019, 30, 0};
    struct CCase
    {
        const char* what;
        std::vector<SPoint> points;
        std::vector<SCommand> commands;
        bool dashed;
        float offset;
        std::vector<float> dashes;
        int length;
        std::size_t commandsLeft;
    };
    // Dashes and offset are measured in pen widths, here 30. The offset is 60 / 30 = 2; the
    // strokes of 240 and 120 give 8 and 4, the gap of 60 between them gives 2, and the gap from
    // 480 to 660 gives 6. Together they make 20 widths, the repeat length of 600. Pen and strokes
    // then leave the command list and just the text stays. A style that does not qualify keeps its
    // commands.
    const CCase cases[] = {
        // Strokes 60-300 and 360-480 with a text at 540; repeat length 600 ends at 660 from the first start.
        {"two strokes and a text",
         {{60, 0}, {300, 0}, {360, 0}, {480, 0}, {540, 0}, {600, 0}},
         {pen, {2, 0, 2, 0}, {2, 2, 2, 0}, {11, 0, 4, 0}},
         true, 2, {8, 2, 4, 6}, 600, 1},
        {"strokes alone are repeated", {{0, 0}, {300, 0}, {600, 0}}, {pen, {2, 0, 2, 0}}, false, 0, {}, 600, 2},
        {"a stroke off the axis", {{0, 0}, {300, 10}, {540, 0}}, {pen, {2, 0, 2, 0}, {11, 0, 2, 0}}, false, 0, {}, 540, 3},
        {"a pen after a text", {{0, 0}, {300, 0}, {540, 0}}, {pen, {11, 0, 2, 0}, pen, {2, 0, 2, 0}}, false, 0, {}, 540, 4},
        {"a three-point stroke", {{0, 0}, {300, 0}, {400, 0}, {540, 0}}, {pen, {2, 0, 3, 0}, {11, 0, 3, 0}}, false, 0, {}, 540, 3},
        {"a text without strokes", {{0, 0}, {540, 0}}, {pen, {11, 0, 1, 0}}, true, 0, {}, 540, 1},
    };
    for (const CCase& c : cases)
    {
        const CSymbol style = LineStyle(c.points, c.commands, {"T"});
        EXPECT_EQ(style.IsDashPattern(), c.dashed) << c.what;
        EXPECT_FLOAT_EQ(style.GetDashOffset(), c.offset) << c.what;
        EXPECT_EQ(style.GetDashes(), c.dashes) << c.what;
        EXPECT_GE(style.GetLength(), c.length) << c.what;
        EXPECT_EQ(style.GetCommands().size(), c.commandsLeft) << c.what;
    }
    // The laid text's point is all that stays of the dash pattern's points.
    const CSymbol dashed = LineStyle(cases[0].points, cases[0].commands, {"T"});
    ASSERT_EQ(dashed.GetPoints().size(), 1u);
    EXPECT_EQ(dashed.GetPoints()[0], (SPoint{540, 0}));
    // The text pointed at index 4; with the stroke points gone it has to point at 0.
    EXPECT_EQ(dashed.GetCommands()[0], (SCommand{11, 0, 0, 0}));
}

TEST(Symbol, AnchorAndHeightInPixels)
{
    // 100 pixels per inch: 0.03937 pixel per 0.01 mm.
    const CSymbol below = PointSymbol(2540, {{0, 0}}, {}, {-100, 254, 100, 508});
    EXPECT_EQ(below.GetAnchorPixels(100), (geo::POINT{0, 10}));
    EXPECT_EQ(below.GetHeightPixels(100), 10);
    // The nearest edge is the right one at -127, or -5 pixels at 100 per inch and twice that at
    // 200; in y the box already includes the pivot.
    const CSymbol left = PointSymbol(2540, {{0, 0}}, {}, {-500, -100, -127, 100});
    EXPECT_EQ(left.GetAnchorPixels(100), (geo::POINT{-5, 0}));
    EXPECT_EQ(left.GetAnchorPixels(200), (geo::POINT{-10, 0}));
    const CSymbol around = PointSymbol(2540, {{0, 0}}, {}, {-100, -100, 100, 100});
    EXPECT_EQ(around.GetAnchorPixels(100), (geo::POINT{0, 0}));
    EXPECT_EQ(around.GetHeightPixels(96), 8); // 7.56 rounds up
}
} // namespace
