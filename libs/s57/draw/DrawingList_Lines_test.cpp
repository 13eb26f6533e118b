#include "s57/draw/DrawTesting.h"
#include "s57/VectorEdge.h"
#include "vc/GeoPixAdaptors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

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
// own projection: the depth area takes the shared middle edge backwards, the coastline forwards. An area
// leaves out the edges cut by the data limit (USAG 3) and masked ones, a line its masked ones.
TEST(EdgeLines, AFeatureStrokesEachEdgeInItsDirection)
{
    const auto view = MakeView(640, 360);
    const s57::SChartDrawSettings settings = AllGroups();
    static const s57::SCellDirectoryEntry entry{0x0100, 50000};
    struct SCase
    {
        const char* what;
        int objectClass;
        SDrawCellVariant variant;
        std::vector<std::pair<std::size_t, int>> stroked; // the feature's edge, direction
    } cases[] = {
        {"depth area", eDEPARE, {}, {{0, 0}, {1, 1}, {2, 1}, {3, 1}}},
        {"coastline", eCOALNE, {}, {{0, 1}}},
        {"land", eLNDARE, {}, {{0, 1}, {1, 1}, {2, 1}, {3, 1}}},
        {"depth area cut by the data limit", eDEPARE, {{{{1, 106}, {3, 255}}}, {}}, {{0, 0}, {1, 1}, {3, 1}}},
        {"land with a masked edge", eLNDARE, {{{{0, 102}, {1, 1}}}, {}}, {{0, 1}, {2, 1}, {3, 1}}},
        {"masked coastline", eCOALNE, {{{{4, 103}, {255, 1}}}, {}}, {}},
        {"coastline of usage 3", eCOALNE, {{{{4, 103}, {3, 255}}}, {}}, {{0, 1}}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        s57::CCell cell;
        LoadBytes(cell, DrawCellBytes({}, c.variant));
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
        std::vector<std::pair<std::size_t, int>> stroked;
        for (const CDrawingList::CEdgeLineObject* l = list.Current().edgeLines.head; l; l = l->next)
        {
            const auto k =
                static_cast<std::size_t>(std::find(edges.begin(), edges.end(), l->edge) - edges.begin());
            ASSERT_LT(k, edges.size());
            stroked.emplace_back(k, l->wantedDirection);
            vc::CGeoPix_Edge_Line adaptor(*edges[k], true);
            vc::CPixelPolylines expected;
            ASSERT_TRUE(view->ProjectChartLine(expected, adaptor));
            EXPECT_EQ(l->polylines.points, expected.points) << "edge " << k;
            EXPECT_EQ(l->polylines.counts, expected.counts) << "edge " << k;
        }
        EXPECT_EQ(stroked, c.stroked);
        list.Current().Release();
        list.EndCell(entry.usage, 0);
    }
}

// Every add operation draws nothing unless the current viewing group is shown, nor in TRNSP; a two-stroke
// line's inner TRNSP only leaves its second stroke out. A box rectangle without width or height adds no fill.
TEST(DrawingListAdd, EveryOperationDrawsOnlyInAShownGroupAndNotInTrnsp)
{
    struct SList : CDrawingList
    {
        void SetViewingGroup(int group) noexcept { m_ViewingGroup = group; }
    };
    constexpr int kShown = 12010, kHidden = 10000, kTrnsp = 20, kColour = 25;
    s57::CCell cell;
    LoadBytes(cell, DrawCellBytes());
    const s57::CFeature* land = cell.GetDiscreteFeatures().front();
    ASSERT_EQ(land->GetObjectClass(), eLNDARE);
    const s57::CVector_Edge& edge = *static_cast<const s57::CFeature_Area*>(land)->GetEdges().front();
    const auto view = MakeView(640, 360);
    s57::SChartDrawSettings settings = AllGroups();
    s57::SChartDrawSettings::SetBit(settings.viewingGroups, kHidden, false);
    static const s57::SCellDirectoryEntry entry{0x0100, 50000};
    using FAdd = std::function<void(SList&, int colour)>;
    struct SCase
    {
        const char* what;
        FAdd add;
        bool takesColour;
    };
    const std::vector<geo::SPixelF> polyline{{10, 10}, {50, 50}};
    const geo::SCylPoint centre{500000000, 0}, towards{500010000, 0};
    const SCase cases[] = {
        {"line style", [&](SList& l, int c) { l.AddLineStyle(land, 0, 1, c); }, true},
        {"complex line", [&](SList& l, int) { l.AddComplexLine(land, 0); }, false},
        {"edge line style", [&](SList& l, int c) { l.AddEdgeLineStyle(edge, 0, 1, c, true); }, true},
        {"edge complex line", [&](SList& l, int) { l.AddEdgeComplexLine(edge, 0, true); }, false},
        {"edge two-stroke line", [&](SList& l, int c) { l.AddEdgeDoubleLine(edge, 3, c, 1, kColour, true); },
         true},
        {"pixel polyline", [&](SList& l, int c) { l.AddPixelPolyline(polyline, 0, 1, c); }, true},
        {"arc", [&](SList& l, int c) { l.AddArc(centre, towards, centre, 0.01, false, 0, 1, c); }, true},
        {"leg", [&](SList& l, int c) { l.AddLeg(centre, towards, 0.01, false, 0, 1, c); }, true},
        {"area colour", [&](SList& l, int c) { l.AddAreaColour(land, c, 0); }, true},
        {"area pattern", [&](SList& l, int) { l.AddAreaPattern(land, 0); }, false},
        {"rectangle fill",
         [&](SList& l, int c) {
             l.AddRectangleFill({10, 10, 11, 11}, c, 0);
         },
         true},
    };
    for (const SCase& c : cases)
        for (const int group : {kShown, kHidden})
            for (const int colour : {kColour, kTrnsp})
            {
                if (colour == kTrnsp && !c.takesColour)
                    continue;
                SCOPED_TRACE(std::string(c.what) + " group " + std::to_string(group) + " colour " +
                             std::to_string(colour));
                SList list;
                list.BeginPass(false, false, false, view.get(), &settings);
                list.BeginCell(&entry, false);
                list.SetViewingGroup(group);
                c.add(list, colour);
                EXPECT_EQ(list.Current().IsEmpty(), group == kHidden || colour == kTrnsp);
                list.Current().Release();
                list.EndCell(entry.usage, 0);
            }
    SList list;
    list.BeginPass(false, false, false, view.get(), &settings);
    list.BeginCell(&entry, false);
    list.SetViewingGroup(kShown);
    list.AddEdgeDoubleLine(edge, 3, kColour, 1, kTrnsp, true);
    ASSERT_EQ(list.Current().edgeLines.Count(), 1u);
    EXPECT_EQ(list.Current().edgeLines.head->colour1, kColour);
    EXPECT_EQ(list.Current().edgeLines.head->colour2, kTrnsp);
    list.Current().Release();
    list.AddRectangleFill({10, 10, 10, 20}, kColour, 0);
    list.AddRectangleFill({10, 10, 20, 10}, kColour, 0);
    EXPECT_TRUE(list.Current().IsEmpty());
    list.EndCell(entry.usage, 0);
}

// Several line instructions on one edge: a higher priority takes the edge's line and hides the lines of
// the priority it overrides, a lower one is dropped, an equal one gets a line of its own (reusing a hidden
// one first). A new cell starts every edge afresh.
TEST(EdgeLines, InstructionsOnOneEdgeAreSettledByPriority)
{
    struct SList : CDrawingList
    {
        // The next line object taken from the list's own free nodes comes with stale directions.
        void RecycleStale()
        {
            CEdgeLineObject* line = NewEdgeLineObject();
            line->wantedDirection = 0;
            line->storedDirection = 0;
            m_FreeLists.edgeLines.PushFront(line);
        }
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
        list.RecycleStale();
        CDrawingList::CEdgeLineObject* first = list.Style(edge, 3, 1);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->storedDirection, 1);
        EXPECT_EQ(staged(), 1u) << round;
        // Equal priority: a second line with the same points, stored in the same direction.
        list.RecycleStale();
        CDrawingList::CEdgeLineObject* second = list.Style(edge, 3, 2);
        ASSERT_NE(second, nullptr);
        EXPECT_NE(second, first);
        EXPECT_EQ(second->polylines.points, first->polylines.points);
        EXPECT_EQ(second->storedDirection, first->storedDirection);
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
