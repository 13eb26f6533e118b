#include "s57/SymbolLookup.h"
#include "s57/draw/DrawTesting.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
using s57::CDrawingList;
using namespace s57test;

// The outline's style goes on the area's own edges, once each; the projected face outline would
// have laid it a second time over the same boundary.
TEST(DrawingListComplexLines, AnAreaOutlineFollowsItsEdgesOnce)
{
    s57::CCell cell;
    LoadBytes(cell, DrawCellBytes());
    const auto library = Library(12);
    const s57::CPresentationLibraries libraries(library);
    const auto view = MakeView(640, 360);
    const s57::SChartDrawSettings settings = AllGroups();
    const s57::SCellDirectoryEntry entry{0x0100, 20000};
    CDrawingList list;
    list.SetPresentationLibraries(&libraries);
    list.BeginPass(false, false, false, view.get(), &settings);
    list.BeginCell(&entry, false);
    const int style = s57::FindLineStyleByName(library->GetLineStyles(), "NONHODAT");
    const s57::CFeature* land = cell.GetDiscreteFeatures()[0];
    ASSERT_EQ(land->GetPrimitive(), s57::ePrimitiveArea);
    list.AddComplexLineOnAreaOutline(land, style);
    std::set<const void*> edges;
    for (const auto* e = list.Current().edgeLines.head; e; e = e->next)
    {
        EXPECT_EQ(e->complex, 1);
        ASSERT_NE(e->style, nullptr);
        EXPECT_EQ(e->style->GetName(), "NONHODAT");
        edges.insert(e->edge);
    }
    EXPECT_EQ(list.Current().edgeLines.Count(), 4u);
    EXPECT_EQ(edges.size(), 4u);
    EXPECT_TRUE(list.Current().lines.IsEmpty());
    list.Current().Release();

    // A line feature has no outline.
    list.AddComplexLineOnAreaOutline(cell.GetDiscreteFeatures()[4], style);
    EXPECT_TRUE(list.Current().IsEmpty());
}
} // namespace
