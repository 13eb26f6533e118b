// Depth areas against the contours, edge depth codes, sounding and contour digits and labels.
#include "s57/draw/CoverageTesting.h"
#include "s57/draw/EdgeDepths.h"
#include "s57/draw/GuiTesting.h"

#include "s57/SymbolNames.h"
#include "s57/VectorEdge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
using namespace s57test;
using s57::CDrawingList;

constexpr std::uint16_t eDRGARE = 46;

// Joins the names with single blanks, so one string compare checks the symbols and their order at
// once. An empty list gives an empty string, which is how the contour cases below say that nothing
// was made.
std::string Names(const std::vector<int>& symbols)
{
    std::string out;
    for (const int s : symbols)
        out += (out.empty() ? "" : " ") + s57::GetBuiltinName(static_cast<s57::SymbolPoint>(s)).toStdString();
    return out;
}

std::string Text(const CDrawingList::SNumberLabel& label)
{
    return label.GetText().toString().toStdString();
}

// Each number belongs to the letter after it: in 5A10B10V side A is 5, side B is 10 and the edge's
// own value is 10. A part that is not given stays kNone or false. The flags count only in the case
// shown, so the X of 3A4B5VabXlps is upper case while l, p and s are lower case.
TEST(EdgeDepths, CodesReadLeftToRight)
{
    // The comparisons below need kNone to be an ordinary number, since EXPECT_DOUBLE_EQ fails on
    // NaN even when both sides are NaN.
    constexpr double none = s57::SEdgeDepths::kNone;
    struct SCase
    {
        // The odd rows pin down the edges of the syntax. Lower-case a and b leave their side at
        // kNone even though 3A and 4B came before them, W directly followed by D does not set w,
        // and in 7A9?V W the stray question mark does not cost the value 9.
        const char16_t* text;
        double value, a, b;
        bool x, l, p, s, w;
    } const cases[] = {
        {u"5A10B10V", 10, 5, 10, false, false, false, false, false},
        {u"2.5A-1.25B1000000V", none, 2.5, -1.25, false, false, false, false, false},
        {u"3A4B5VabXlps", 5, none, none, true, true, true, true, false},
        {u"WD", none, none, none, false, false, false, false, false},
        {u"7A9?V W", 9, 7, none, false, false, false, false, true},
        {u"", none, none, none, false, false, false, false, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        const s57::SEdgeDepths d = s57::ParseEdgeDepths(QStringView(c.text));
        EXPECT_DOUBLE_EQ(d.value, c.value);
        EXPECT_DOUBLE_EQ(d.sideA, c.a);
        EXPECT_DOUBLE_EQ(d.sideB, c.b);
        EXPECT_EQ(d.x, c.x);
        EXPECT_EQ(d.l, c.l);
        EXPECT_EQ(d.p, c.p);
        EXPECT_EQ(d.s, c.s);
        EXPECT_EQ(d.w, c.w);
    }
}

// The first flag picks the SOUNDS family over SOUNDG, the second adds the B1 symbol and the third
// the C2 symbol, both ahead of the digits. In the names the last character is the digit and the
// one before it tells its place, so 12.0 becomes SOUNDG11 for the 1 and SOUNDG02 for the 2.
TEST(SoundingSymbols, DigitSchemesByDepth)
{
    using F = CDrawingList::SSoundingFlags;
    const F deep{}, shallow{true, false, false};
    struct SCase
    {
        // Tenths are kept up to 30.9 and dropped from 31 on by cutting, not rounding: 30.9 gives
        // 3, 0 and a 9 in the tenths place, 31.5 gives just 3 and 1, and 309.9 gives 309. Below
        // ten the tenth is written even when it is zero, so 5.0 has two symbols. A negative depth
        // puts A1 first and then shows the digits of its absolute value.
        double depth;
        F flags;
        const char* names;
    } const cases[] = {
        {0.0, shallow, "SOUNDS10 SOUNDS50"},
        {5.0, shallow, "SOUNDS15 SOUNDS50"},
        {9.9, shallow, "SOUNDS19 SOUNDS59"},
        {10.0, deep, "SOUNDG11 SOUNDG00"},
        {12.0, deep, "SOUNDG11 SOUNDG02"},
        {25.3, deep, "SOUNDG22 SOUNDG15 SOUNDG53"},
        {30.9, deep, "SOUNDG23 SOUNDG10 SOUNDG59"},
        {31.0, deep, "SOUNDG13 SOUNDG01"},
        {31.5, deep, "SOUNDG13 SOUNDG01"},
        {99.9, deep, "SOUNDG19 SOUNDG09"},
        {100.0, deep, "SOUNDG21 SOUNDG10 SOUNDG00"},
        {309.9, deep, "SOUNDG23 SOUNDG10 SOUNDG09"},
        {1000.0, deep, "SOUNDG21 SOUNDG10 SOUNDG00 SOUNDG40"},
        {12345.0, deep, "SOUNDG31 SOUNDG22 SOUNDG13 SOUNDG04 SOUNDG45"},
        {-1.2, shallow, "SOUNDSA1 SOUNDS11 SOUNDS52"},
        {4.0, {true, true, true}, "SOUNDSB1 SOUNDSC2 SOUNDS14 SOUNDS50"},
        {40.0, {false, true, false}, "SOUNDGB1 SOUNDG14 SOUNDG00"},
        {40.0, {false, false, true}, "SOUNDGC2 SOUNDG14 SOUNDG00"},
        // Depths past five places keep their last five digits and do not overflow the rounding.
        {1e15, deep, "SOUNDG39 SOUNDG29 SOUNDG19 SOUNDG09 SOUNDG49"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.depth);
        std::vector<int> symbols;
        EXPECT_TRUE(CDrawingList::MakeSoundingSymbols(symbols, c.flags, c.depth));
        EXPECT_EQ(Names(symbols), c.names);
    }
    for (const double bad :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity()})
    {
        // The list starts with a leftover entry, so the check below proves that a depth that is
        // not finite also clears what an earlier call left behind.
        std::vector<int> symbols{1};
        EXPECT_FALSE(CDrawingList::MakeSoundingSymbols(symbols, deep, bad));
        EXPECT_TRUE(symbols.empty());
    }
}

// The same digit rules as for the symbols, but as one text: loweredLast tells that the last
// character is the tenth. So 25.3 is 253 with loweredLast 1, 25.0 is 25 with 0, and 5.0 is 50 with
// 1 because a depth below ten keeps its zero tenth.
TEST(SoundingLabel, DigitsDecorationsAndUnits)
{
    using F = CDrawingList::SSoundingFlags;
    // These are unit codes and not factors. With feet the depth is converted before the digits are
    // taken: 10.2 metres are about 33.46 feet and read 33.
    constexpr int metres = 5, feet = 7;
    struct SCase
    {
        double depth;
        int unit;
        F flags;
        const char* text;
        // The mode is 0 when the first sounding flag is set and 1 otherwise. The sign never enters
        // the text; a negative depth shows as underline 1, as with -1.2, which reads 12.
        int mode, underline, bracket, circle, lowered;
    } const cases[] = {
        {5.0, metres, {true, false, false}, "50", 0, 0, 0, 0, 1},
        {25.3, metres, {}, "253", 1, 0, 0, 0, 1},
        {25.0, metres, {}, "25", 1, 0, 0, 0, 0},
        {31.5, metres, {}, "31", 1, 0, 0, 0, 0},
        {-1.2, metres, {true, true, true}, "12", 0, 1, 1, 1, 1},
        {10.2, feet, {}, "33", 1, 0, 0, 0, 0},
        {0.0, metres, {true, false, false}, "00", 0, 0, 0, 0, 1},
        // Clamped to what eleven characters show.
        {1e15, metres, {}, "99999999999", 1, 0, 0, 0, 0},
        {-1e300, metres, {}, "99999999999", 1, 1, 0, 0, 0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.depth);
        CDrawingList::SNumberLabel label;
        ASSERT_TRUE(CDrawingList::MakeSoundingLabel(label, c.flags, c.unit, c.depth));
        EXPECT_EQ(Text(label), c.text);
        EXPECT_EQ(label.mode, c.mode);
        EXPECT_EQ(label.underline, c.underline);
        EXPECT_EQ(label.bracket, c.bracket);
        EXPECT_EQ(label.circle, c.circle);
        EXPECT_EQ(label.loweredLast, c.lowered);
    }
    for (const double bad :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
        for (const int unit : {metres, feet})
        {
            CDrawingList::SNumberLabel label;
            EXPECT_FALSE(CDrawingList::MakeSoundingLabel(label, CDrawingList::SSoundingFlags{}, unit, bad));
            // A refused depth must leave no characters behind, whichever unit is asked for.
            EXPECT_EQ(label.GetCount(), 0);
        }
}

// Contours have their own symbol family, and unlike soundings they show a tenth only when there is
// one: 5.0 is a single symbol while 5.5 adds SAFCON65. The same digit uses another symbol row
// depending on how many digits there are, so the leading 2 is SAFCON22 in 20.5, SAFCON82 in 200
// and SAFCON32 in 2000.
TEST(ContourLabel, SymbolsAndRecords)
{
    struct SSymbols
    {
        double value;
        const char* names;
    } const symbolCases[] = {
        {10.0, "SAFCON21 SAFCON10"},
        {5.5, "SAFCON05 SAFCON65"},
        {5.0, "SAFCON05"},
        {20.5, "SAFCON22 SAFCON10 SAFCON55"},
        {50.0, "SAFCON25 SAFCON10"},
        {200.0, "SAFCON82 SAFCON00 SAFCON90"},
        {2000.0, "SAFCON32 SAFCON20 SAFCON10 SAFCON70"},
        {12345.0, "SAFCON41 SAFCON32 SAFCON23 SAFCON14 SAFCON75"},
        {-1.0, ""},
        {99999.1, ""},
        {std::numeric_limits<double>::quiet_NaN(), ""},
        {1e300, ""},
    };
    for (const SSymbols& c : symbolCases)
    {
        SCOPED_TRACE(c.value);
        // Starting with a leftover entry shows that the call replaces the list, also for negative,
        // too large and NaN values, where the result has to be empty.
        std::vector<int> symbols{1};
        CDrawingList::MakeContourSymbols(symbols, c.value);
        EXPECT_EQ(Names(symbols), c.names);
    }
    struct SLabel
    {
        double value;
        int unit;
        // Whether the call reports success, which is not the same as having text: -2 and 1e300
        // succeed with an empty label, and only the infinite value fails. In feet the value is
        // rounded, as 10 metres are about 32.8 feet and read 33.
        bool made;
        const char* text;
        int lowered;
    } const labelCases[] = {
        {5.5, 5, true, "55", 1},  {20.0, 5, true, "20", 0},
        {10.0, 7, true, "33", 0}, {-2, 5, true, "", 0},
        {1e300, 5, true, "", 0},  {std::numeric_limits<double>::infinity(), 5, false, "", 0},
    };
    for (const SLabel& c : labelCases)
    {
        SCOPED_TRACE(c.value);
        CDrawingList::SNumberLabel label;
        EXPECT_EQ(CDrawingList::MakeContourLabel(label, c.unit, c.value), c.made);
        // The mode is expected to be 2 in the failing case too, so it is set whatever the value
        // turns out to be.
        EXPECT_EQ(label.mode, 2);
        EXPECT_EQ(Text(label), c.text);
        EXPECT_EQ(label.loweredLast, c.lowered);
    }
}

class DrawingListDepths : public CGuiTest
{
protected:
    std::unique_ptr<vc::CGeoPix_MercatorWGS84> view = MakeView(640, 360);
    s57::CPresentationLibraries libraries{Library(0)};
    // BeginPass is handed a pointer to this member, so a test changes it before it starts a pass
    // and needs no new fixture for each setting.
    s57::SChartDrawSettings settings = AllGroups();

    // The colours and the number of patterns the depth procedure stages for one area.
    std::pair<std::vector<int>, int> Shade(std::uint16_t objl,
                                           std::vector<std::pair<std::uint16_t, std::string>> drval)
    {
        // Every call loads its own one-area cell and uses its own list, so no fills of an earlier
        // case can be counted. The libraries, the pass and the cell have to be set up in this
        // order before anything is staged.
        s57::CCell cell;
        LoadBytes(cell, RingCellBytes(*view, {{objl, Box(100, 100, 300, 200), drval, 3}}));
        EXPECT_EQ(cell.GetDiscreteFeatures().size(), 1u);
        CDrawingList list;
        list.SetPresentationLibraries(&libraries);
        list.BeginPass(false, false, false, view.get(), &settings);
        list.BeginCell(nullptr, false);
        std::pair<std::vector<int>, int> out;
        const s57::CFeature* feature = cell.GetDiscreteFeatures().front();
        double d1 = -1, d2 = -1;
        const bool has1 = feature->GetAttributes().GetDouble(d1, 87);
        const bool has2 = feature->GetAttributes().GetDouble(d2, 88);
        // A missing lower depth counts as -1 and a missing upper one as a hundredth more than the
        // lower. With neither given the range is -1 to -0.99, which the test below expects in the
        // colour for drying ground.
        if (!has1)
            d1 = -1;
        if (!has2)
            d2 = d1 + 0.01;
        list.AddDepthAreaColour(d1, d2, feature);
        for (const auto* fill = list.Current().areaFills.head; fill; fill = fill->next)
        {
            // Kind 0 is a plain colour fill and contributes its colour index; any other kind is
            // counted as a pattern.
            if (fill->kind == 0)
                out.first.push_back(fill->colour);
            else
                ++out.second;
        }
        list.ReleaseCurrent();
        return out;
    }
};

// Mode 0 uses the shallow, safety and deep contours, mode 1 only the safety contour, and mode 2
// adds the further ones. A band is reached when the lower depth is at least the contour and the
// upper one is beyond it: 10 to 20 is index 52, but 2 to 2 stays at 54 because its upper depth
// does not pass 2.
TEST_F(DrawingListDepths, ShadesAtEachContourBoundary)
{
    settings.shallowContour = {2.0, pvc::CDistance::Metres};
    settings.safetyContour = {10.0, pvc::CDistance::Metres};
    settings.deepContour = {30.0, pvc::CDistance::Metres};
    settings.furtherContours = {pvc::CDistance{1.0, pvc::CDistance::Metres},
                                {5.0, pvc::CDistance::Metres},
                                {20.0, pvc::CDistance::Metres},
                                {50.0, pvc::CDistance::Metres}};
    // Colour indices: DEPDW 51, DEPMD 52, DEPMS 53, DEPVS 54, DEPIT 55, depvd 90, depsd 91, depss 92,
    // depus 93.
    struct SCase
    {
        int mode;
        const char* d1;
        const char* d2;
        int colour;
        // One pattern is expected for every area shallower than the safety contour of 10, whatever
        // the mode: 9 to 10 has it, 10 to 11 does not.
        int patterns;
    } const cases[] = {
        {0, "5", "10", 53, 1},        {0, "10", "20", 52, 0}, {0, "0", "2", 54, 1},   {0, "-1", "0", 55, 1},
        {0, nullptr, nullptr, 55, 1}, {0, "30", "40", 51, 0}, {0, "2", "2", 54, 1},   {1, "10", "11", 51, 0},
        {1, "9", "10", 54, 1},        {1, "-2", "0", 55, 1},  {2, "50", "60", 51, 0}, {2, "30", "40", 90, 0},
        {2, "20", "25", 91, 0},       {2, "10", "15", 52, 0}, {2, "5", "8", 92, 1},   {2, "2", "4", 53, 1},
        {2, "1", "2", 93, 1},         {2, "0", "1", 54, 1},   {2, "-1", "0", 55, 1},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.mode) + " " + (c.d1 ? c.d1 : "-") + " " + (c.d2 ? c.d2 : "-"));
        settings.depthShadeMode = c.mode;
        std::vector<std::pair<std::uint16_t, std::string>> drval;
        // A null depth leaves the attribute out altogether, which exercises the fallbacks in Shade
        // instead of an empty value.
        if (c.d1)
            drval.push_back({87, c.d1});
        if (c.d2)
            drval.push_back({88, c.d2});
        const auto [colours, patterns] = Shade(42, drval);
        EXPECT_EQ(colours, std::vector<int>{c.colour});
        EXPECT_EQ(patterns, c.patterns);
    }
    // Without the pattern's viewing group the shallow bands are plain.
    settings.depthShadeMode = 0;
    settings.SetViewingGroups(23010, 23011, false);
    EXPECT_EQ(Shade(42, {{87, "5"}, {88, "10"}}).second, 0);
}

// A dredged area with restrictions carries their symbol; without them, none.
TEST_F(DrawingListDepths, DredgedAreaRestrictionSymbol)
{
    // Symbols may still be staged in the current lists or already wait in the list of some
    // priority, so both are added up.
    const auto symbolsOf = [&](std::vector<std::pair<std::uint16_t, std::string>> attributes)
    {
        s57::CCell cell;
        LoadBytes(cell, RingCellBytes(*view, {{eDRGARE, Box(100, 100, 300, 200), attributes, 3}}));
        CDrawingList list;
        list.SetPresentationLibraries(&libraries);
        list.BeginPass(false, false, false, view.get(), &settings);
        list.BeginCell(nullptr, false);
        list.CSP_DEPARE03(cell.GetDiscreteFeatures()[0]);
        std::size_t symbols = list.Current().symbols.Count();
        for (int p = 0; p < CDrawingList::kPriorityCount; ++p)
            symbols += list.Pending(p).symbols.Count();
        return symbols;
    };
    // Comparing with the same area without attribute 131 keeps the test independent of other
    // symbols that a dredged area might get.
    EXPECT_EQ(symbolsOf({{87, "5"}, {131, "7"}}), symbolsOf({{87, "5"}}) + 1);
}

TEST_F(DrawingListDepths, DredgedAreaAndSoundings)
{
    settings.safetyDepth = {10.0, pvc::CDistance::Metres};
    s57::CCell cell;
    SRing soundings{eSOUNDG, {{400, 100}, {420, 100}, {440, 100}}, {}, 1};
    // The depths are given in tenths of a metre, so these are 5.0, 12.0 and -1.2: one shallower
    // than the safety depth of 10, one deeper and one drying.
    soundings.depths = {50, 120, -12};
    LoadBytes(cell, RingCellBytes(*view, {{eDRGARE, Box(100, 100, 300, 200), {{87, "5"}}, 3}, soundings}));
    ASSERT_EQ(cell.GetDiscreteFeatures().size(), 2u);
    const s57::CFeature* dredged = cell.GetDiscreteFeatures()[0];
    const s57::CFeature* sounding = cell.GetDiscreteFeatures()[1];
    ASSERT_EQ(sounding->GetPrimitive(), s57::ePrimitiveSounding);
    // The height unit decides how soundings are drawn: with 12 as symbols, with 5 as number
    // labels. The fills, patterns and lines have to be the same for both.
    for (const int unit : {12, 5})
    {
        SCOPED_TRACE(unit);
        settings.heightUnit = unit;
        CDrawingList list;
        list.SetPresentationLibraries(&libraries);
        list.BeginPass(false, false, false, view.get(), &settings);
        list.BeginCell(nullptr, false);
        list.CSP_DEPARE03(dredged);
        list.CSP_SOUNDG03(sounding);
        int fills = 0, patterns = 0, lines = 0, symbols = 0, numbers = 0;
        const auto count = [&](const CDrawingList::SDrawObjectLists& lists)
        {
            for (const auto* f = lists.areaFills.head; f; f = f->next)
                (f->kind == 0 ? fills : patterns)++;
            lines += static_cast<int>(lists.lines.Count());
            symbols += static_cast<int>(lists.symbols.Count() + lists.upperSymbols.Count());
            numbers += static_cast<int>(lists.numbers.Count());
        };
        count(list.Current());
        for (int p = 0; p < CDrawingList::kPriorityCount; ++p)
            count(list.Pending(p));
        EXPECT_EQ(fills, 1);
        EXPECT_EQ(patterns, 2); // DIAMOND1 of the shallow band and DRGARE01
        EXPECT_EQ(lines + static_cast<int>(list.CellEdgeLines().size()), 1); // the dashed outline's one edge
        if (unit == 12)
        {
            // SOUNDS15 and SOUNDS50, then SOUNDG11 and SOUNDG02, then SOUNDSA1, SOUNDS11 and
            // SOUNDS52. The total also shows that the dredged area adds no symbol without a
            // restriction.
            EXPECT_EQ(symbols, 2 + 2 + 3); // 5.0, 12.0 and the drying -1.2
            EXPECT_EQ(numbers, 0);
        }
        else
        {
            EXPECT_EQ(symbols, 0);
            EXPECT_EQ(numbers, 3);
        }
        list.ReleaseCurrent();
    }
}
TEST_F(DrawingListDepths, SafetyContourFromTheEdgeDepthCodes)
{
    settings.safetyContour = {10.0, pvc::CDistance::Metres};
    settings.SetViewingGroups(33021, 33022, false); // the edge's line only
    constexpr int eDEPSC = 49;
    struct SCase
    {
        // The area's own depth tells which side of the edge it lies on: for 5A10B10V an area of 5
        // is side A and one of 10 is side B. In 5A20B30V the edge's value 30 is off the contour,
        // but 5 and 20 lie on either side of 10, so side A draws it. With 5A8B30V both are
        // shallower than 10 and nothing is drawn.
        const char* drval1;
        const char16_t* code;
        bool hits;
        // With the same depths, side B draws nothing in a plain pass, but while hits are recorded
        // it adds the edge at the lower priority 4, provided that the edge itself is not on the
        // contour.
        int priority; // 0 when the edge is not drawn
    } const cases[] = {
        // On the contour: drawn from side A only, also when hits are recorded.
        {"5", u"5A10B10V", false, 8},
        {"10", u"5A10B10V", false, 0},
        {"10", u"5A10B10V", true, 0},
        // Off the contour: the neighbour's depth against the safety contour and this area's side.
        {"5", u"5A20B30V", false, 8},
        {"5", u"5A8B30V", false, 0},
        {"20", u"20A5B5V", false, 8},
        {"20", u"5A20B5V", false, 0},
        {"20", u"5A20B5V", true, 4},
        // No neighbour: the flags decide.
        {"20", u"20AbXl", false, 8},
        {"20", u"20AbXlp", false, 0},
        {"20", u"20AbW", false, 8},
        {"5", u"5AbW", false, 0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.drval1) + " " + QString::fromUtf16(c.code).toStdString() +
                     (c.hits ? " hits" : ""));
        // The cell is loaded anew for each case, because the attributes of its edge are rewritten
        // below.
        s57::CCell cell;
        LoadBytes(cell, RingCellBytes(*view, {{42, Box(100, 100, 300, 200), {{87, c.drval1}}, 3}}));
        ASSERT_EQ(cell.GetDiscreteFeatures().size(), 1u);
        const auto* area = static_cast<const s57::CFeature_Area*>(cell.GetDiscreteFeatures().front());
        ASSERT_EQ(area->GetEdges().size(), 1u);
        // The loader's own code for the edge gives way to the case's.
        s57::CListOfAttributes& attributes = area->GetEdges().front()->GetAttributes();
        std::vector<s57::CListOfAttributes::SPair> pairs;
        // Existing pairs for 45114 are left out before the new one goes in, so that exactly one
        // code is found; the edge's other attributes are kept.
        for (const auto& pair : attributes.GetPairs())
            if (pair.first != 45114)
                pairs.push_back(pair);
        pairs.emplace_back(45114, QString::fromUtf16(c.code));
        attributes.Pack(pairs);
        CDrawingList list;
        list.SetPresentationLibraries(&libraries);
        list.BeginPass(c.hits, false, false, view.get(), &settings);
        list.BeginCell(nullptr, false);
        list.CSP_DEPARE03(area);
        // Stays 0 when no line in the safety contour's colour is found, which is what the table
        // uses for an edge that is not drawn.
        int priority = 0;
        for (const auto* line = list.Current().edgeLines.head; line; line = line->next)
            if (line->colour1 == eDEPSC)
            {
                priority = line->displayPriority;
                EXPECT_FLOAT_EQ(line->width1, 2 * 100 * 0.011810938f);
                EXPECT_EQ(line->dash, 100);
            }
        EXPECT_EQ(priority, c.priority);
        list.ReleaseCurrent();
    }
}
} // namespace
