// Topmark, restriction, shoreline and quality procedures.
#include "s57/draw/CoverageTesting.h"
#include "s57/draw/GuiTesting.h"
#include "s57/draw/ProcedureTables.h"

#include "s57/ListValue.h"
#include "s57/SymbolNames.h"

#include <gtest/gtest.h>

namespace
{
using namespace s57test;
using s57::CDrawingList;

constexpr std::uint16_t eTOPMAR = 144;
constexpr std::uint16_t eRESARE = 112;

// Makes the protected procedures callable from the tests and exposes the display priority they
// change.
class CProcedureList : public CDrawingList
{
public:
    using CDrawingList::CSP_RESARE04;
    using CDrawingList::CSP_RESTRN01;
    using CDrawingList::CSP_TOPMAR01;
    int Priority() const { return m_DisplayPriority; }
};

using Attributes = std::vector<std::pair<std::uint16_t, std::string>>;

// Turns a symbol number into its built-in name, so that the tables below can list names and a
// failure prints readable text.
std::string SymbolName(int number)
{
    return s57::GetBuiltinName(static_cast<s57::SymbolPoint>(number)).toStdString();
}

// Besides ordinary rows, the cases take both ends of the table and the values just outside it: 32
// still has its own marks, while 0, 33, -5 and 1000 get the defaults. Shapes 12 and 31 use one
// mark for both structures, and 17 has the defaults as its own row.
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

// The pairs show which value decides. "3" alone is plain, "24,13" is strong because 13 belongs to
// the other restrictions, and "5,11" is informative. "27,22" has no entry, anchoring or fishing
// value and ends in the CTYARE family.
TEST(ProcedureTables, RestrictionSymbols)
{
    const struct
    {
        const char* restrn;
        const char* symbol;
    } cases[] = {
        {"7", "ENTRES51"},     {"7,1", "ENTRES61"},  {"8,9", "ENTRES71"},  {"14,27", "ENTRES61"},
        {"1", "ACHRES51"},     {"2,3", "ACHRES61"},  {"1,10", "ACHRES71"}, {"3", "FSHRES51"},
        {"24,13", "FSHRES61"}, {"4,24", "FSHRES51"}, {"5,11", "FSHRES71"}, {"13", "CTYARE51"},
        {"27,22", "CTYARE71"}, {"9", "INFARE51"},    {"", "RSRDEF51"},     {"28", "RSRDEF51"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SymbolName(s57::GetRestrictionSymbol(s57::CListValue(QString::fromLatin1(c.restrn)))),
                  c.symbol)
            << c.restrn;
}

// Covers the restriction families with and without categories, then categories alone. The last
// rows have no restrictions, so there the categories decide: "1" gives CTYARE51, "4" INFARE51 and
// "2" the default.
TEST(ProcedureTables, RestrictedAreaSymbols)
{
    const struct
    {
        const char* restrn; // nullptr: absent
        const char* catrea;
        const char* symbol;
        // True in the rows where a restriction family matched, and false where the symbol came
        // from the fallback or from the categories.
        bool priority6;
        const char* boundary;
    } cases[] = {
        {"7", "4", "ENTRES71", true, "ENTRES51"},        {"7", nullptr, "ENTRES51", true, "ENTRES51"},
        {"8", "1", "ENTRES61", true, "ENTRES51"},        {"2", "3", "ACHRES51", true, "ACHRES51"},
        {"1,3", nullptr, "ACHRES61", true, "ACHRES51"},  {"2", "20", "ACHRES71", true, "ACHRES51"},
        {"3,13", nullptr, "FSHRES61", true, "FSHRES51"}, {"3", nullptr, "FSHRES51", true, "FSHRES51"},
        {"4", "24", "FSHRES61", true, "FSHRES51"},       {"6", "7", "FSHRES71", true, "FSHRES51"},
        {"16", nullptr, "CTYARE51", true, "CTYARE51"},   {"16", "22", "CTYARE71", true, "CTYARE51"},
        {"16,12", "1", "CTYARE71", true, "CTYARE51"},    {"10", "1", "INFARE51", false, "CTYARE51"},
        {"28", "1", "RSRDEF51", false, "CTYARE51"},      {nullptr, nullptr, "RSRDEF51", false, "CTYARE51"},
        {nullptr, "1", "CTYARE51", false, "CTYARE51"},   {nullptr, "1,4", "CTYARE71", false, "CTYARE51"},
        {nullptr, "4", "INFARE51", false, "CTYARE51"},   {nullptr, "2", "RSRDEF51", false, "CTYARE51"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.restrn ? c.restrn : "-") + " / " + (c.catrea ? c.catrea : "-"));
        // A list is built even for an absent attribute, but the call below passes null in that
        // case. Passing the empty list instead would take the branch for restrictions that are
        // present.
        const s57::CListValue r(QString::fromLatin1(c.restrn ? c.restrn : ""));
        const s57::CListValue a(QString::fromLatin1(c.catrea ? c.catrea : ""));
        const s57::SRestrictedArea area =
            s57::GetRestrictedAreaSymbology(c.restrn ? &r : nullptr, c.catrea ? &a : nullptr);
        EXPECT_EQ(SymbolName(area.symbol), c.symbol);
        EXPECT_EQ(area.priority6, c.priority6);
        EXPECT_EQ(s57::GetBuiltinName(static_cast<s57::SymbolLine>(area.boundary)).toStdString(), c.boundary);
    }
}

// Holds what a procedure needs to run: a view, a presentation library, settings and a cell. The
// list keeps working with these objects, so they are members and live as long as the test.
class DrawingListProcedures : public CGuiTest
{
protected:
    std::unique_ptr<vc::CGeoPix_MercatorWGS84> view = MakeView(640, 360);
    s57::CPresentationLibraries libraries{Library(1)};
    s57::SChartDrawSettings settings = AllGroups();
    std::unique_ptr<s57::CCell> cell;
    CProcedureList list;

    // Loads one ring as the single feature of a new cell and readies the list for it. The previous
    // cell is destroyed, so a feature pointer from an earlier call must not be used again.
    const s57::CFeature* Load(const SRing& ring)
    {
        cell = std::make_unique<s57::CCell>();
        LoadBytes(*cell, RingCellBytes(*view, {ring}));
        list.Reset();
        list.SetPresentationLibraries(&libraries);
        list.BeginPass(false, false, false, view.get(), &settings);
        list.BeginCell(nullptr, false);
        // Throws if the ring produced no feature, instead of handing on a bad pointer.
        return cell->GetDiscreteFeatures().at(0);
    }
};

TEST_F(DrawingListProcedures, TopmarkIsOneSymbolAtThePoint)
{
    // A readable shape, no shape and an unreadable one take three different paths through
    // CSP_TOPMAR01, and each must end in exactly one symbol.
    for (const Attributes& attributes : {Attributes{{171, "7"}}, Attributes{}, Attributes{{171, "x"}}})
    {
        list.CSP_TOPMAR01(Load({eTOPMAR, {{320, 180}}, attributes, 1, {{45102, "1"}}}));
        ASSERT_EQ(list.Current().symbols.Count(), 1u);
        EXPECT_EQ(list.Current().symbols.head->rotation, 0.0f);
        EXPECT_NEAR(list.Current().symbols.head->position.x, 320, 1);
        EXPECT_NEAR(list.Current().symbols.head->position.y, 180, 1);
    }
}

// The first half checks the plain boundary with a raised priority, the second the symbolized
// boundary with the priority left alone.
TEST_F(DrawingListProcedures, RestrictedAreaBoundaryAndPriority)
{
    const SRing area{eRESARE, Box(200, 100, 400, 250), {{131, "7"}, {56, "4"}}, 3};
    const s57::CFeature* feature = Load(area);
    // Starting from 4 shows that the 6 below comes from the procedure: restriction 7 is an entry
    // restriction and asks for it.
    list.SetDisplayPriority(4);
    list.CSP_RESARE04(feature);
    EXPECT_EQ(list.Priority(), 6);
    EXPECT_EQ(list.Current().symbols.Count(), 1u);
    std::size_t edges = 0;
    // The box may be staged as several edges, so each one is checked, and the count afterwards
    // makes sure that the loop ran at all.
    for (const auto* e = list.Current().edgeLines.head; e; e = e->next, ++edges)
    {
        EXPECT_EQ(e->complex, 0);
        EXPECT_EQ(e->colour1, 31); // CHMGD
        // A gap above zero marks the line as dashed.
        EXPECT_GT(e->gap, 0);
    }
    EXPECT_GT(edges, 0u);

    settings.symbolizedBoundaries = true;
    // Without attributes the area gets the default symbol and does not ask for priority 6, so the
    // 4 must survive.
    feature = Load({eRESARE, Box(200, 100, 400, 250), {}, 3});
    list.SetDisplayPriority(4);
    list.CSP_RESARE04(feature);
    EXPECT_EQ(list.Priority(), 4);
    EXPECT_EQ(list.Current().symbols.Count(), 1u);
    ASSERT_NE(list.Current().edgeLines.head, nullptr);
    for (const auto* e = list.Current().edgeLines.head; e; e = e->next)
        EXPECT_NE(e->complex, 0);
}

TEST_F(DrawingListProcedures, RestrictionSymbolOnlyWithRestrictions)
{
    // The area without restrictions comes first and must leave the list empty. The second load
    // adds restriction 7 and must give one symbol.
    list.CSP_RESTRN01(Load({eRESARE, Box(200, 100, 400, 250), {}, 3}));
    EXPECT_TRUE(list.Current().IsEmpty());
    list.CSP_RESTRN01(Load({eRESARE, Box(200, 100, 400, 250), {{131, "7"}}, 3}));
    EXPECT_EQ(list.Current().symbols.Count(), 1u);
}
} // namespace
