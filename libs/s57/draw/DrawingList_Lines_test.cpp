#include "s57/draw/DrawTesting.h"
#include "s57/VectorEdge.h"
#include "vc/GeoPixAdaptors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
using s57::CDrawingList;
using namespace s57test;

TEST(LineStyle, PenWidthAndDashesFromTheStyle)
{
    struct SCase
    {
        int style;
        float width;
        int resolution;
        float pen;
        int dash;
        int gap;
    } cases[] = {
        {0, 1, 96, 1.1339f, 100, 0}, {0, 2, 96, 2.2677f, 100, 0}, {1, 2, 96, 2.2677f, 5, 2},
        {2, 1, 96, 1.1339f, 1, 3},   {2, 3, 96, 3.4016f, 1, 2},   {0, 0, 96, 1.0f, 100, 0}, // at least a pixel
        {0, 200, 96, 100.0f, 100, 0},                                                       // at most 100
        {1, 1, 960, 11.339f, 2, 1},                                                         // dashes at least 2
    };
    for (const SCase& c : cases)
    {
        CDrawingList::CLineObject line;
        line.SetStyle(c.style, c.width, 26, c.resolution);
        EXPECT_NEAR(line.width1, c.pen, 1e-3) << c.style << " " << c.width;
        EXPECT_EQ(line.dash, c.dash) << c.style << " " << c.width;
        EXPECT_EQ(line.gap, c.gap) << c.style << " " << c.width;
        EXPECT_EQ(line.colour1, 26);
        EXPECT_EQ(line.colour2, 20);
    }
}

// A position at a screen bearing and distance from the view's centre, through the projection itself.
geo::SCylPoint Towards(const geo::CGeoPix& view, double bearing, double pixels)
{
    const geo::SIZE size = view.GetWindowSize();
    const double a = bearing * M_PI / 180;
    geo::SCylPoint p;
    view.PixelToGeo(p, {static_cast<float>(size.cx / 2.0 + std::sin(a) * pixels),
                        static_cast<float>(size.cy / 2.0 - std::cos(a) * pixels)});
    return p;
}

TEST(LineObject, ArcsSweepClockwiseInFiveDegreeSteps)
{
    const auto view = MakeView(400, 400);
    geo::SCylPoint centre;
    view->PixelToGeo(centre, {200, 200});
    struct SCase
    {
        double from, to;
        std::size_t points;
    } cases[] = {{348, 12, 5}, {2, 93, 19}, {10, 9, 72}};
    for (const SCase& c : cases)
    {
        CDrawingList::CLineObject line;
        ASSERT_TRUE(line.SetArcOnScreen(*view, centre, Towards(*view, c.from, 50), Towards(*view, c.to, 50), 0.0254, 100));
        EXPECT_EQ(line.polylines.counts.size(), 1u) << c.from;
        EXPECT_EQ(line.polylines.points.size(), c.points) << c.from;
        // 0.0254 m on the screen at 100 pixels per inch: a radius of 100 pixels.
        const geo::SPixelF& first = line.polylines.points.front();
        EXPECT_NEAR(std::hypot(first.x - 200, first.y - 200), 100, 0.5) << c.from;
    }
    // From a bearing to itself: one step of nothing, kept as two coincident points.
    CDrawingList::CLineObject still;
    ASSERT_TRUE(still.SetArcOnScreen(*view, centre, Towards(*view, 10, 50), Towards(*view, 10, 50), 0.0254, 100));
    EXPECT_EQ(still.polylines.points.size(), 2u);

    // A leg of 0.0127 m on the screen is 50 pixels long; of length 0 two coincident points.
    CDrawingList::CLineObject leg;
    ASSERT_TRUE(leg.SetLegOnScreen(*view, centre, Towards(*view, 90, 50), 0.0127, 100));
    ASSERT_EQ(leg.polylines.points.size(), 2u);
    EXPECT_NEAR(leg.polylines.points[1].x - leg.polylines.points[0].x, 50, 0.5);
    EXPECT_NEAR(leg.polylines.points[1].y - leg.polylines.points[0].y, 0, 0.5);
    ASSERT_TRUE(leg.SetLegOnScreen(*view, centre, Towards(*view, 90, 50), 0, 100));
    EXPECT_EQ(leg.polylines.points.size(), 2u);
}

TEST(LineObject, PolylinesJoinAndExtentHasThePenMargin)
{
    CDrawingList::CLineObject line;
    EXPECT_FALSE(line.SetPolyline({{5, 5}}));
    ASSERT_TRUE(line.SetPolyline({{0, 0}, {10, 0}, {10, 10}}));
    EXPECT_EQ(line.polylines.counts, (std::vector<std::int32_t>{3}));
    line.SetStyle(0, 4, 26, 100); // 4.72 pixels: margin trunc(2.36 + 2) = 4
    EXPECT_EQ(CDrawingList::GetLineExtent(line), (geo::RECT{-4, -4, 15, 15}));
    line.polylines.Clear();
    EXPECT_EQ(CDrawingList::GetLineExtent(line), (geo::RECT{0, 0, 0, 0}));
}

TEST(EdgeLines, TwoStrokeWidthsInWholePixels)
{
    s57::CCell cell;
    LoadBytes(cell, DrawCellBytes());
    const auto view = MakeView(640, 360);
    const s57::SChartDrawSettings settings = AllGroups();
    CDrawingList list;
    list.BeginPass(false, false, false, view.get(), &settings);
    const auto found = std::find_if(cell.GetDiscreteFeatures().begin(), cell.GetDiscreteFeatures().end(),
                                    [](const s57::CFeature* f) { return f->GetPrimitive() == s57::ePrimitiveArea; });
    ASSERT_NE(found, cell.GetDiscreteFeatures().end());
    const s57::CVector_Edge& edge = *static_cast<const s57::CFeature_Area*>(*found)->GetEdges().front();
    list.AddEdgeDoubleLine(edge, 1, 25, 2, 26, false);
    const CDrawingList::CEdgeLineObject* line = list.Current().edgeLines.head;
    ASSERT_NE(line, nullptr);
    // At 100 pixels per inch: inner 2 units are 2 pixels, the outer stroke at least 2 wider.
    EXPECT_EQ(line->width2, 2.0f);
    EXPECT_EQ(line->width1, 4.0f);
    EXPECT_EQ(line->gap, 0);
    EXPECT_EQ(line->colour1, 25);
    EXPECT_EQ(line->colour2, 26);
    EXPECT_EQ(line->wantedDirection, 0);
}
// A line style on a feature strokes each of its edges once, in the feature's direction, with the edge's
// own projection: the depth area takes the shared middle edge backwards, the coastline forwards.
TEST(EdgeLines, AFeatureStrokesEachEdgeInItsDirection)
{
    s57::CCell cell;
    LoadBytes(cell, DrawCellBytes());
    const auto view = MakeView(640, 360);
    const s57::SChartDrawSettings settings = AllGroups();
    static const s57::SCellDirectoryEntry entry{0x0100, 50000};
    struct SCase
    {
        int objectClass;
        std::vector<int> directions;
    } cases[] = {{eDEPARE, {0, 1, 1, 1}}, {eCOALNE, {1}}, {eLNDARE, {1, 1, 1, 1}}};
    for (const SCase& c : cases)
    {
        const auto found = std::find_if(cell.GetDiscreteFeatures().begin(), cell.GetDiscreteFeatures().end(),
                                        [&](const s57::CFeature* f) {
                                            return f->GetObjectClass() == c.objectClass && f->GetPrimitive() != s57::ePrimitivePoint;
                                        });
        ASSERT_NE(found, cell.GetDiscreteFeatures().end());
        const s57::CFeature* feature = *found;
        const std::vector<s57::CVector_Edge*>& edges =
            feature->GetPrimitive() == s57::ePrimitiveArea ? static_cast<const s57::CFeature_Area*>(feature)->GetEdges()
                                                           : static_cast<const s57::CFeature_Line*>(feature)->GetEdges();
        CDrawingList list;
        list.BeginPass(false, false, false, view.get(), &settings);
        list.BeginCell(&entry, false);
        list.SetDisplayPriority(3);
        list.AddLineStyle(feature, 0, 1, 1);
        std::vector<int> directions;
        std::size_t k = 0;
        for (const CDrawingList::CEdgeLineObject* l = list.Current().edgeLines.head; l; l = l->next, ++k)
        {
            directions.push_back(l->wantedDirection);
            ASSERT_LT(k, edges.size()) << c.objectClass;
            EXPECT_EQ(l->edge, static_cast<const void*>(edges[k])) << c.objectClass << " edge " << k;
            vc::CGeoPix_Edge_Line adaptor(*edges[k], true);
            vc::CPixelPolylines expected;
            ASSERT_TRUE(view->ProjectChartLine(expected, adaptor));
            EXPECT_EQ(l->polylines.points, expected.points) << c.objectClass << " edge " << k;
            EXPECT_EQ(l->polylines.counts, expected.counts) << c.objectClass << " edge " << k;
        }
        EXPECT_EQ(directions, c.directions) << c.objectClass;
        list.Current().Release();
        list.EndCell(entry.usage, 0);
    }
}

// Several line instructions on one edge: a higher priority takes the edge's line and hides the lines of
// the priority it overrides, a lower one is dropped, an equal one gets a line of its own (reusing a hidden
// one first). A new cell starts every edge afresh.
TEST(EdgeLines, InstructionsOnOneEdgeAreSettledByPriority)
{
    struct SList : CDrawingList
    {
        // The staged line that took the instruction, if any.
        CEdgeLineObject* Style(const s57::CVector_Edge& edge, int priority, int colour)
        {
            m_DisplayPriority = priority;
            AddEdgeLineStyle(edge, 0, 1, colour, true);
            for (CEdgeLineObject* l = Current().edgeLines.head; l; l = l->next)
                if (l->colour1 == colour && l->displayPriority == priority)
                    return l;
            return nullptr;
        }
    };
    s57::CCell cell;
    LoadBytes(cell, DrawCellBytes());
    const auto view = MakeView(640, 360);
    const s57::SChartDrawSettings settings = AllGroups();
    const auto found = std::find_if(cell.GetDiscreteFeatures().begin(), cell.GetDiscreteFeatures().end(),
                                    [](const s57::CFeature* f) { return f->GetPrimitive() == s57::ePrimitiveArea; });
    ASSERT_NE(found, cell.GetDiscreteFeatures().end());
    const auto& edges = static_cast<const s57::CFeature_Area*>(*found)->GetEdges();
    ASSERT_GE(edges.size(), 2u);
    const s57::CVector_Edge& edge = *edges[0];
    const s57::CVector_Edge& other = *edges[1];
    static const s57::SCellDirectoryEntry entry{0x0100, 50000};
    SList list;
    list.BeginPass(false, false, false, view.get(), &settings);
    for (int round = 0; round < 2; ++round)
    {
        list.BeginCell(&entry, false);
        const auto staged = [&] { return list.Current().edgeLines.Count(); };
        CDrawingList::CEdgeLineObject* first = list.Style(edge, 3, 1);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(staged(), 1u) << round;
        // Equal priority: a second line with the same points.
        CDrawingList::CEdgeLineObject* second = list.Style(edge, 3, 2);
        ASSERT_NE(second, nullptr);
        EXPECT_NE(second, first);
        EXPECT_EQ(second->polylines.points, first->polylines.points);
        EXPECT_EQ(staged(), 2u) << round;
        EXPECT_EQ(first->colour1, 1);
        // Another edge keeps its own lines.
        CDrawingList::CEdgeLineObject* elsewhere = list.Style(other, 3, 4);
        ASSERT_NE(elsewhere, nullptr);
        EXPECT_NE(elsewhere, first);
        EXPECT_EQ(staged(), 3u) << round;
        // A hidden line of the edge is taken again before a new one is made.
        second->colour1 = 20;
        EXPECT_EQ(list.Style(edge, 3, 5), second);
        EXPECT_EQ(staged(), 3u) << round;
        // Higher: the first line is taken over, the others hidden.
        EXPECT_EQ(list.Style(edge, 6, 7), first);
        EXPECT_EQ(first->colour1, 7);
        EXPECT_EQ(second->colour1, 20);
        EXPECT_EQ(elsewhere->colour1, 4);
        // Lower: dropped.
        EXPECT_EQ(list.Style(edge, 2, 8), nullptr);
        EXPECT_EQ(first->colour1, 7);
        EXPECT_EQ(staged(), 3u) << round;
        list.Current().Release();
        list.EndCell(entry.usage, 0);
    }
}
} // namespace
