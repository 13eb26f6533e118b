// Topmark, restriction, shoreline and quality procedures.
#include "s57/draw/CoverageTesting.h"
#include "s57/draw/GuiTesting.h"
#include "s57/draw/ProcedureTables.h"

#include "s57/SymbolNames.h"

#include <gtest/gtest.h>

namespace
{
using namespace s57test;
using s57::CDrawingList;

constexpr std::uint16_t eTOPMAR = 144;

class CProcedureList : public CDrawingList
{
public:
    using CDrawingList::CSP_TOPMAR01;
};

using Attributes = std::vector<std::pair<std::uint16_t, std::string>>;

std::string SymbolName(int number)
{
    return s57::GetBuiltinName(static_cast<s57::SymbolPoint>(number)).toStdString();
}

TEST(ProcedureTables, TopmarksByShapeAndStructure)
{
    const struct
    {
        int shape;
        const char* floating;
        const char* rigid;
    } cases[] = {
        {1, "TOPMAR02", "TOPMAR22"},  {7, "TOPMAR65", "TOPMAR85"},    {8, "TOPMAR17", "TOPMAR86"},
        {12, "TOPMAR14", "TOPMAR14"}, {15, "TMARDEF2", "TOPMAR88"},   {16, "TMARDEF2", "TOPMAR87"},
        {17, "TMARDEF2", "TMARDEF1"}, {28, "TOPMAR18", "TOPMAR89"},   {31, "TOPMAR14", "TOPMAR14"},
        {32, "TOPMAR10", "TOPMAR30"}, {33, "TMARDEF2", "TMARDEF1"},   {0, "TMARDEF2", "TMARDEF1"},
        {-5, "TMARDEF2", "TMARDEF1"}, {1000, "TMARDEF2", "TMARDEF1"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.shape);
        EXPECT_EQ(SymbolName(s57::GetTopmarkSymbol(c.shape, true)), c.floating);
        EXPECT_EQ(SymbolName(s57::GetTopmarkSymbol(c.shape, false)), c.rigid);
    }
}

class DrawingListProcedures : public CGuiTest
{
protected:
    std::unique_ptr<vc::CGeoPix_MercatorWGS84> view = MakeView(640, 360);
    s57::CPresentationLibraries libraries{Library(1)};
    s57::SChartDrawSettings settings = AllGroups();
    std::unique_ptr<s57::CCell> cell;
    CProcedureList list;

    const s57::CFeature* Load(const SRing& ring)
    {
        cell = std::make_unique<s57::CCell>();
        LoadBytes(*cell, RingCellBytes(*view, {ring}));
        list.Reset();
        list.SetPresentationLibraries(&libraries);
        list.BeginPass(false, false, false, view.get(), &settings);
        list.BeginCell(nullptr, false);
        return cell->GetDiscreteFeatures().at(0);
    }
};

TEST_F(DrawingListProcedures, TopmarkIsOneSymbolAtThePoint)
{
    for (const Attributes& attributes : {Attributes{{171, "7"}}, Attributes{}, Attributes{{171, "x"}}})
    {
        list.CSP_TOPMAR01(Load({eTOPMAR, {{320, 180}}, attributes, 1, {{45102, "1"}}}));
        ASSERT_EQ(list.Current().symbols.Count(), 1u);
        EXPECT_EQ(list.Current().symbols.head->rotation, 0.0f);
        EXPECT_NEAR(list.Current().symbols.head->position.x, 320, 1);
        EXPECT_NEAR(list.Current().symbols.head->position.y, 180, 1);
    }
}
} // namespace
