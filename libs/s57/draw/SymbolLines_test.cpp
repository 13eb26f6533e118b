#include "s57/draw/SymbolDraw.h"

#include "s57/draw/DrawContext.h"
#include "s57/draw/GuiTesting.h"
#include "s57/draw/PatternArea.h"
#include "s57/draw/SymbolTesting.h"
#include "testing/drawrec/DrawRecorder.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <vector>

namespace
{
using s57::CSymbol;
using SCommand = CSymbol::SCommand;
using SPoint = CSymbol::SPoint;
using zvtest::SDrawCall;
using s57test::kTenth;
constexpr std::int32_t kBlack = s57test::kTestBlack;

vc::CPixelPolylines Polyline(std::initializer_list<geo::SPixelF> points)
{
    vc::CPixelPolylines lines;
    lines.points.assign(points.begin(), points.end());
    lines.counts.push_back(std::int32_t(points.size()));
    return lines;
}

// A line style of one 100-pixel stroke (at kTenth) above its axis, drawn by repetition.
CSymbol Repeated(const char* name, bool joins)
{
    return CSymbol("LineVector", name, {0, -100, 1000, 0}, "", "", 2540, {{0, -100}, {1000, -100}}, {}, {},
                   {{0, kBlack, 10, 0}, {2, 0, 2, 0}}, joins);
}

TEST(SymbolLines, RepeatedStylesFitWholeSymbolsAndJoinTheRest)
{
    // 250 pixels hold two symbols with 25 pixels before and after; the 50-pixel leg only joins.
    const auto line = Polyline({{0, 200}, {250, 200}, {250, 250}});
    const CSymbol joined = Repeated("TESTLN01", true);
    const auto calls = s57test::RecordDrawing([&](s57::CDrawContext& dc) { EXPECT_TRUE(joined.DrawAlongPolylines(dc, line, kTenth)); });
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_TRUE(s57test::Near(calls[0].points, QPolygonF(QList<QPointF>{{0, 200}, {25, 200}})));
    EXPECT_EQ(calls[0].dashes, QVector<qreal>({12, 6}));
    EXPECT_NEAR(calls[0].penWidth, 1.0, 1e-6);
    EXPECT_NEAR(calls[1].points[0].x(), 25, 1e-3);
    EXPECT_NEAR(calls[1].points[0].y(), 190, 1e-3);
    EXPECT_NEAR(calls[2].points[0].x(), 125, 1e-3);
    EXPECT_TRUE(calls[1].dashes.isEmpty());
    EXPECT_TRUE(s57test::Near(calls[3].points, QPolygonF({{225, 200}, {250, 200}, {250, 250}})));
    EXPECT_EQ(calls[3].dashes, QVector<qreal>({12, 6}));

    // The cable styles leave what no symbol covers empty.
    const CSymbol cable = Repeated("CHCRDEL1", false);
    const auto cableCalls = s57test::RecordDrawing([&](s57::CDrawContext& dc) { cable.DrawAlongPolylines(dc, line, kTenth); });
    ASSERT_EQ(cableCalls.size(), 2u);
    EXPECT_TRUE(cableCalls[0].dashes.isEmpty());

    // A leg the symbol fits exactly gets it without joins; parts of one point draw nothing.
    vc::CPixelPolylines exact = Polyline({{0, 100}, {100, 100}});
    exact.points.push_back({5, 5});
    exact.counts.push_back(1);
    const auto exactCalls = s57test::RecordDrawing([&](s57::CDrawContext& dc) { cable.DrawAlongPolylines(dc, exact, kTenth); });
    ASSERT_EQ(exactCalls.size(), 1u);
    EXPECT_NEAR(exactCalls[0].points[0].x(), 0, 1e-3);
    const auto single = s57test::RecordDrawing([&](s57::CDrawContext& dc)
                               { EXPECT_FALSE(cable.DrawAlongPolylines(dc, Polyline({{1, 1}}), kTenth)); });
    EXPECT_TRUE(single.empty());
}

class SymbolLineTexts : public s57test::CGuiTest
{
};

TEST_F(SymbolLineTexts, DashPatternsDrawOnePenAndLayTheirTexts)
{
    // Dash 60-300, gap to 360, dash to 480, gap to the repeat's end at 660; a text at 540.
    const CSymbol style("LineVector", "TESTLN02", {0, -50, 600, 50}, "", "", 2540,
                        {{60, 0}, {300, 0}, {360, 0}, {480, 0}, {540, 0}, {600, 0}}, {}, {"T"},
                        {{0, kBlack, 30, 0}, {2, 0, 2, 0}, {2, 2, 2, 0}, {11, 0, 4, 0}}, true);
    ASSERT_TRUE(style.IsDashPattern());
    const auto line = Polyline({{0, 100}, {130, 100}, {130, 200}});
    const auto calls = s57test::RecordDrawing([&](s57::CDrawContext& dc) { style.DrawAlongPolylines(dc, line, kTenth); });
    ASSERT_GE(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, SDrawCall::ePolyline);
    EXPECT_EQ(calls[0].points.size(), 3);
    // The last gap runs to the repeat's end, which the text's width may push beyond 600.
    const double last = (style.GetLength() + 60) / 30.0 - 16;
    EXPECT_GE(last, 6);
    ASSERT_EQ(calls[0].dashes.size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(calls[0].dashes[i], (std::vector<double>{8, 2, 4, last})[std::size_t(i)], 1e-5) << i;
    EXPECT_NEAR(calls[0].penWidth, 3, 1e-6);
    // Texts at 54 pixels along and a repeat further on each time: two on the first leg, one on the second.
    std::vector<QPointF> texts;
    for (const SDrawCall& c : calls)
        if (c.kind == SDrawCall::eText)
            texts.push_back(c.points[0]);
    EXPECT_EQ(texts.size(), 3u);

    // A pen thinner than a pixel gets its dashes scaled by its width.
    const auto thin = s57test::RecordDrawing([&](s57::CDrawContext& dc) { style.DrawAlongPolylines(dc, line, kTenth / 10); });
    ASSERT_GE(thin.size(), 1u);
    ASSERT_EQ(thin[0].dashes.size(), 4);
    EXPECT_NEAR(thin[0].dashes[0], 8 * 0.3, 1e-5);
    EXPECT_NEAR(thin[0].dashes[3], last * 0.3, 1e-5);
}

// A pattern whose symbol is a 20 × 20 pixel square at kTenth, with spacing.
CSymbol Pattern(int spacing, bool staggered, int size = 200)
{
    return CSymbol("PatternVector", "TESTPA01", {0, 0, size, size}, "", "", 2540,
                   {{0, 0}, {size, 0}, {size, size}, {0, size}}, {}, {},
                   {{1, kBlack, 0, 0}, {6, 0, 4, 0}}, spacing, staggered);
}

std::vector<QPointF> Pivots(const std::vector<SDrawCall>& calls)
{
    std::vector<QPointF> pivots;
    for (const SDrawCall& c : calls)
        if (c.kind == SDrawCall::ePolygon)
            pivots.push_back(c.points[0]);
    return pivots;
}

TEST(SymbolLines, PatternRowsShiftOnlyWhenStaggered)
{
    vc::CPixelPolygons area;
    area.AddRing({{10, 10}, {300, 10}, {300, 200}, {10, 200}});
    for (const bool staggered : {false, true})
    {
        const CSymbol pattern = Pattern(200, staggered);
        const auto calls = s57test::RecordDrawing([&](s57::CDrawContext& dc)
                                  { EXPECT_TRUE(pattern.FillPattern(dc, area, {0, 0}, kTenth, {0, 0})); });
        std::map<double, std::set<double>> rows;
        for (const QPointF& p : Pivots(calls))
            rows[p.y()].insert(std::fmod(p.x() + 1000, 40.0));
        ASSERT_GE(rows.size(), 4u) << staggered;
        std::vector<double> phases;
        for (const auto& [y, xs] : rows)
        {
            ASSERT_EQ(xs.size(), 1u) << staggered << " row " << y;
            phases.push_back(*xs.begin());
        }
        for (std::size_t i = 1; i < phases.size(); ++i)
            EXPECT_EQ(std::abs(phases[i] - phases[i - 1]), staggered ? 20.0 : 0.0) << i;
    }
}

TEST(SymbolLines, SparsePatternsNeverDrawACutSymbol)
{
    vc::CPixelPolygons triangle;
    triangle.AddRing({{0, 0}, {400, 0}, {0, 300}});
    const QPolygonF inside({{0, 0}, {400, 0}, {0, 300}});
    // 5-pixel squares 40 pixels apart are sparse; 20-pixel squares 24 apart are not.
    const CSymbol sparse = Pattern(400, false, 50);
    const auto calls = s57test::RecordDrawing([&](s57::CDrawContext& dc) { sparse.FillPattern(dc, triangle, {0, 0}, kTenth, {0, 0}); });
    ASSERT_FALSE(Pivots(calls).empty());
    for (const SDrawCall& c : calls)
    {
        if (c.kind != SDrawCall::ePolygon)
            continue;
        for (const QPointF& corner : c.points)
            EXPECT_TRUE(inside.containsPoint(corner, Qt::OddEvenFill)) << corner.x() << "," << corner.y();
    }
    const CSymbol dense = Pattern(40, false);
    const auto denseCalls = s57test::RecordDrawing([&](s57::CDrawContext& dc) { dense.FillPattern(dc, triangle, {0, 0}, kTenth, {0, 0}); });
    bool cut = false;
    for (const SDrawCall& c : denseCalls)
        if (c.kind == SDrawCall::ePolygon)
            for (const QPointF& corner : c.points)
                cut = cut || !inside.containsPoint(corner, Qt::OddEvenFill);
    EXPECT_TRUE(cut) << "a dense pattern is clipped, not thinned";

    // Fewer than three points fill nothing.
    const geo::POINT two[] = {{0, 0}, {10, 10}};
    const auto none = s57test::RecordDrawing([&](s57::CDrawContext& dc)
                             { EXPECT_FALSE(dense.FillPattern(dc, two, 2, {0, 0}, kTenth, {0, 0})); });
    EXPECT_TRUE(none.empty());
    const auto empty = s57test::RecordDrawing([&](s57::CDrawContext& dc)
                              { EXPECT_FALSE(dense.FillPattern(dc, vc::CPixelPolygons(), {0, 0}, kTenth, {0, 0})); });
    EXPECT_TRUE(empty.empty());
}

// Areas about a symbol's size, where the ring overload leaves early when no whole symbol fits: it must
// draw what the point overload, which always builds the path, draws. Rectangles round a symbol's box,
// a pixel either way on each side, find the edge; random rings and triangles the rest.
TEST(SymbolLines, SmallAreasOfASparsePatternDrawWhatTheirPathHolds)
{
    const CSymbol sparse = Pattern(400, false, 50);
    const geo::RECT e = sparse.GetExtent({0, 0}, 0, kTenth);
    const std::int32_t spanX = e.right - e.left;
    const std::int32_t spanY = e.bottom - e.top;
    const geo::SIZE cell = sparse.GetPatternCell(CSymbol::CDrawState(0, kTenth));
    std::vector<std::vector<geo::POINT>> rings;
    // Symbol boxes start at the grid's origin (3, 2) and every cell from it.
    for (std::int32_t l = -1; l <= 1; ++l)
        for (std::int32_t r = -1; r <= 1; ++r)
            for (std::int32_t t = -1; t <= 1; ++t)
                for (std::int32_t b = -1; b <= 1; ++b)
                {
                    const std::int32_t x0 = 3 + cell.cx - l, x1 = 3 + cell.cx + spanX + r;
                    const std::int32_t y0 = 2 + cell.cy - t, y1 = 2 + cell.cy + spanY + b;
                    rings.push_back({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
                }
    std::mt19937 random(5);
    for (int i = 0; i < 300; ++i)
    {
        const std::int32_t x = static_cast<std::int32_t>(random() % 80);
        const std::int32_t y = static_cast<std::int32_t>(random() % 60);
        const std::int32_t w = 4 + static_cast<std::int32_t>(random() % 30);
        const std::int32_t h = 4 + static_cast<std::int32_t>(random() % 30);
        rings.push_back({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}});
        if (i % 2)
            rings.back().erase(rings.back().begin() + 2);
    }
    QImage white(120, 100, QImage::Format_ARGB32);
    white.fill(Qt::white);
    int drawn = 0;
    for (const std::vector<geo::POINT>& ring : rings)
    {
        vc::CPixelPolygons area;
        for (const geo::POINT& p : ring)
            area.points.push_back({p.x, p.y});
        area.counts.push_back(static_cast<std::int32_t>(ring.size()));
        const QImage viaRings = s57test::DrawnOver(
            white, [&](s57::CDrawContext& dc) { sparse.FillPattern(dc, area, {0, 0}, kTenth, {3, 2}); });
        const QImage viaPoints = s57test::DrawnOver(white, [&](s57::CDrawContext& dc)
                                       { sparse.FillPattern(dc, ring.data(), int(ring.size()), {0, 0}, kTenth, {3, 2}); });
        EXPECT_TRUE(viaRings == viaPoints) << ring[0].x << "," << ring[0].y << " to " << ring[2].x << "," << ring[2].y;
        drawn += viaPoints != white;
    }
    EXPECT_GE(drawn, 4);
}

// Areas of several rings fill from the rings without building their path unless a symbol is clipped
// to it: they must draw what their path draws. Holes, repeated and one-point rings, a ring without
// points and a part count beyond the points, with a sparse and a dense pattern, and random rings.
TEST(SymbolLines, AreasOfManyRingsDrawWhatTheirPathDraws)
{
    using Rings = std::vector<std::vector<vc::CPixelPolygons::SPoint>>;
    std::vector<std::pair<Rings, std::int32_t>> areas = {
        {{{{5, 5}, {110, 5}, {110, 90}, {5, 90}}, {{30, 30}, {80, 30}, {80, 70}, {30, 70}}}, 0},
        {{{{5, 5}, {110, 5}, {110, 5}, {110, 90}, {5, 90}, {5, 5}}, {{60, 40}, {60, 40}, {100, 80}, {20, 80}}}, 0},
        {{{{50, 50}}, {{5, 5}, {110, 20}, {40, 95}}}, 0},
        {{{{5, 5}, {110, 20}, {40, 95}}, {}, {{115, 2}}}, 0},
        {{{{2, 60}, {118, 60}}, {{10, 10}, {100, 10}, {100, 50}, {10, 50}}}, 0},
        // A part count beyond the points: the rings before it are the area.
        {{{{5, 5}, {110, 5}, {110, 90}, {5, 90}}}, 40},
    };
    std::mt19937 random(17);
    for (int i = 0; i < 40; ++i)
    {
        Rings rings(std::size_t(1 + i % 3));
        for (auto& ring : rings)
            for (int n = 3 + static_cast<int>(random() % 8); n > 0; --n)
                ring.push_back({static_cast<std::int32_t>(random() % 140) - 10,
                                static_cast<std::int32_t>(random() % 120) - 10});
        areas.push_back({rings, 0});
    }
    const CSymbol patterns[] = {Pattern(400, false, 50), Pattern(300, true, 50), Pattern(40, false)};
    QImage white(120, 100, QImage::Format_ARGB32_Premultiplied);
    white.fill(Qt::white);
    int drawn = 0;
    for (std::size_t a = 0; a < areas.size(); ++a)
    {
        const auto& [rings, extraCount] = areas[a];
        vc::CPixelPolygons area;
        QPainterPath path;
        path.setFillRule(Qt::OddEvenFill);
        for (const auto& ring : rings)
        {
            area.points.insert(area.points.end(), ring.begin(), ring.end());
            area.counts.push_back(static_cast<std::int32_t>(ring.size()));
            QPolygonF polygon;
            for (const auto& p : ring)
                polygon << QPointF(p.x, p.y);
            path.addPolygon(polygon);
            path.closeSubpath();
        }
        if (extraCount != 0)
            area.counts.push_back(extraCount);
        // The box and the path taken from the rings are the path's own.
        const s57::CPatternArea fromRings(area);
        EXPECT_EQ(fromRings.Bounds(), path.boundingRect()) << "area " << a;
        EXPECT_TRUE(fromRings.Path() == path) << "area " << a;
        for (const CSymbol& pattern : patterns)
        {
            const QImage viaRings = s57test::DrawnOver(
                white, [&](s57::CDrawContext& dc) { pattern.FillPattern(dc, area, {0, 0}, kTenth, {3, 2}); });
            const QImage viaPath = s57test::DrawnOver(white, [&](s57::CDrawContext& dc) {
                s57::CPatternArea given(path);
                pattern.TilePattern(dc, given, {0, 0}, kTenth, {3, 2});
            });
            EXPECT_TRUE(viaRings == viaPath) << "area " << a;
            drawn += viaPath != white;
        }
    }
    EXPECT_GE(drawn, static_cast<int>(areas.size()));
}

// A render keeps each pattern's extent and cell for its later areas; what a fill draws must not depend on
// which patterns and resolutions the render filled before. Each area just holds one symbol of its own
// pattern, so a geometry taken from a bigger symbol or another resolution leaves it empty.
TEST(SymbolLines, PatternFillsOfOneRenderKeepTheirOwnGeometry)
{
    const CSymbol big = Pattern(400, false, 200);
    const CSymbol small = Pattern(400, false, 50);
    const struct
    {
        const CSymbol* pattern;
        double resolution;
    } fills[] = {{&big, 2 * kTenth}, {&small, 2 * kTenth}, {&small, kTenth}, {&big, kTenth}};
    QImage white(200, 200, QImage::Format_ARGB32);
    white.fill(Qt::white);
    std::vector<QImage> shared(std::size(fills), white);
    QPainter painter;
    std::optional<s57::CDrawContext> sharedDc;
    for (std::size_t i = 0; i < std::size(fills); ++i)
    {
        const CSymbol& pattern = *fills[i].pattern;
        const double resolution = fills[i].resolution;
        const geo::RECT e = pattern.GetExtent({0, 0}, 0, resolution);
        const geo::SIZE cell = pattern.GetPatternCell(CSymbol::CDrawState(0, resolution));
        // Symbol boxes start at the grid's origin (3, 2) and every cell from it.
        const std::int32_t x0 = 3 + cell.cx - 1, x1 = 3 + cell.cx + e.right - e.left + 1;
        const std::int32_t y0 = 2 + cell.cy - 1, y1 = 2 + cell.cy + e.bottom - e.top + 1;
        vc::CPixelPolygons area;
        area.AddRing(std::vector<geo::SPixelF>{{float(x0), float(y0)}, {float(x1), float(y0)}, {float(x1), float(y1)}, {float(x0), float(y1)}});

        QImage alone = white.copy();
        {
            QPainter own(&alone);
            s57::CDrawContext dc(own, s57test::SymbolTestPalette());
            pattern.FillPattern(dc, area, {0, 0}, resolution, {3, 2});
        }
        ASSERT_NE(alone, white) << "fill " << i << " holds no symbol";

        painter.begin(&shared[i]);
        if (!sharedDc)
            sharedDc.emplace(painter, s57test::SymbolTestPalette());
        pattern.FillPattern(*sharedDc, area, {0, 0}, resolution, {3, 2});
        painter.end();
        EXPECT_TRUE(shared[i] == alone) << "fill " << i;
    }
}

QImage Fill(const CSymbol& pattern, const std::vector<std::vector<geo::SPixelF>>& areas, const geo::POINT& phase)
{
    QImage image(300, 200, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    s57::CDrawContext dc(painter, s57test::SymbolTestPalette());
    for (const auto& ring : areas)
    {
        vc::CPixelPolygons area;
        area.AddRing(ring);
        pattern.FillPattern(dc, area, phase, kTenth, {150, 100});
    }
    return image;
}

TEST(SymbolLines, NeighbouringAreasShareOnePatternGrid)
{
    for (const bool staggered : {false, true})
    {
        const CSymbol pattern = Pattern(100, staggered, 150);
        const geo::POINT phase{170, -40};
        const QImage whole = Fill(pattern, {{{13, 7}, {287, 7}, {287, 191}, {13, 191}}}, phase);
        const QImage split = Fill(pattern,
                                  {{{13, 7}, {151, 7}, {151, 191}, {13, 191}}, {{151, 7}, {287, 7}, {287, 191}, {151, 191}}},
                                  phase);
        EXPECT_EQ(whole, split) << staggered;
        EXPECT_NE(whole, Fill(pattern, {{{13, 7}, {287, 7}, {287, 191}, {13, 191}}}, {0, 0})) << "the phase moves the grid";
    }
}

TEST(SymbolLines, PatternPhasesAccumulateModuloThePeriod)
{
    // Period 400 × 300 (0.01 mm): spacing 200 with a 200 × 100 box; 0.1 pixel per 0.01 mm.
    const CSymbol pattern("PatternVector", "TESTPA02", {0, 0, 200, 100}, "", "", 2540, {{0, 0}}, {}, {}, {}, 200, true);
    struct CCase
    {
        geo::SPixelF before;
        geo::SPixelF offset;
        geo::SPixelF after;
    };
    const CCase cases[] = {
        {{0, 0}, {10, 10}, {100, 100}},
        {{350, 250}, {10, 10}, {50, 50}},
        {{0, 0}, {-5, -40}, {350, 200}},
        {{100, 100}, {80, 60}, {100, 100}},
    };
    for (const CCase& c : cases)
    {
        geo::SPixelF phase = c.before;
        pattern.GetPatternPhase(phase, kTenth, c.offset);
        EXPECT_NEAR(phase.x, c.after.x, 1e-3) << c.before.x << " + " << c.offset.x;
        EXPECT_NEAR(phase.y, c.after.y, 1e-3) << c.before.y << " + " << c.offset.y;
    }
    const CSymbol::CDrawState state(0, kTenth);
    EXPECT_EQ(pattern.GetPatternCell(state), (geo::SIZE{40, 60})) << "staggered: twice the row step";
}
} // namespace
