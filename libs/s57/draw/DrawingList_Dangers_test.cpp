// Depths of hazards without a sounding, their danger classes against the safety contour, and what the
// obstruction and wreck procedures stage for points, lines and areas.
#include "s57/draw/CoverageTesting.h"
#include "s57/draw/DangerDepths.h"
#include "s57/draw/GuiTesting.h"

#include "file/FileName.h"
#include "pmx/ProgressMonitor.h"
#include "s57/Feature.h"
#include "s57/VectorEdge.h"
#include "testing/drawrec/DrawRecorder.h"
#include "testing/preslib/PresLibWriter.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace
{
using namespace s57test;
using Attributes = std::vector<s57::CListOfAttributes::SPair>;
// The depth functions return this exact value for "no depth", so the tests can compare it with
// EXPECT_EQ.
constexpr double none = s57::kNoDepth;

// Turns attributes into trace text such as "45103=12.5 187=3 ", so that a failing table row can be
// told from the others.
std::string Describe(const Attributes& attributes)
{
    std::string out;
    for (const auto& [code, value] : attributes)
        out += std::to_string(code) + "=" + value.toStdString() + " ";
    return out;
}

// The rows change one attribute at a time around the one combination that yields a least depth:
// water level 3 with exposition 1 or 3. Exposition 2 or water level 4 leaves just the seabed
// depth.
TEST(DangerDepths, LeastAndSeabedDepths)
{
    // 93 EXPSOU, 187 WATLEV, 45103 the least depth of the areas under the hazard.
    struct SCase
    {
        Attributes attributes;
        double least, seabed;
    } const cases[] = {
        {{}, 0.0, none},
        {{{45103, "12.5"}}, none, 12.5},
        {{{45103, "12.5"}, {187, "3"}, {93, "1"}}, 12.5, 12.5},
        {{{45103, "12.5"}, {187, "3"}, {93, "3"}}, 12.5, 12.5},
        {{{45103, "12.5"}, {187, "3"}, {93, "2"}}, none, 12.5},
        {{{45103, "12.5"}, {187, "4"}, {93, "1"}}, none, 12.5},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(Describe(c.attributes));
        s57::CFeature_NoGeo feature;
        feature.GetAttributes().Pack(c.attributes);
        // Both start at 1, a value no row expects, so an output that GetDepthValues left unset
        // would fail.
        double least = 1, seabed = 1;
        s57::GetDepthValues(least, seabed, feature);
        EXPECT_EQ(least, c.least);
        EXPECT_EQ(seabed, c.seabed);
    }
}

// Nearly every row carries 45103 without an EXPSOU, because that makes the least depth absent and
// lets the defaults by category and water level decide. With no attributes both functions stop at
// 0, and the row with EXPSOU 1 stops at 7.
TEST(DangerDepths, ObstructionAndWreckDefaults)
{
    // 42 CATOBS, 71 CATWRK, 187 WATLEV, 45103 as above.
    struct SCase
    {
        Attributes attributes;
        // Expected results of GetObstructionDepth and GetWreckDepth for the same attributes, which
        // shows where they differ: water level 3 gives 0.01 for an obstruction and 0 for a wreck.
        double obstruction, wreck;
    } const cases[] = {
        {{}, 0.0, 0.0},
        {{{45103, "7"}, {187, "3"}, {93, "1"}}, 7.0, 7.0},
        {{{45103, "7"}, {42, "6"}}, 0.01, -15.0},
        {{{45103, "7"}, {187, "1"}}, -15.0, -15.0},
        {{{45103, "7"}, {187, "2"}}, -15.0, -15.0},
        {{{45103, "7"}, {187, "3"}}, 0.01, 0.0},
        {{{45103, "7"}, {187, "4"}}, -15.0, -15.0},
        {{{45103, "7"}, {187, "5"}}, 0.0, 0.0},
        {{{45103, "7"}, {187, "6"}}, none, -15.0},
        {{{45103, "7"}, {187, "0"}}, none, -15.0},
        {{{45103, "7"}}, -15.0, -15.0},
        // A wreck of category 1 lies 66 m above the seabed, and no shallower than 20 m.
        {{{45103, "100"}, {71, "1"}}, -15.0, 34.0},
        {{{45103, "86.2"}, {71, "1"}}, -15.0, 86.2 - 66.0},
        {{{45103, "86.05"}, {71, "1"}}, -15.0, 20.0},
        {{{45103, "100"}, {71, "2"}}, -15.0, -15.0},
        {{{45103, "100"}, {71, "2"}, {187, "3"}}, 0.01, -15.0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(Describe(c.attributes));
        s57::CFeature_NoGeo feature;
        feature.GetAttributes().Pack(c.attributes);
        // Compared within a few units in the last place, as a row such as 86.2 - 66.0 has no exact
        // binary value.
        EXPECT_DOUBLE_EQ(s57::GetObstructionDepth(feature), c.obstruction);
        EXPECT_DOUBLE_EQ(s57::GetWreckDepth(feature), c.wreck);
    }
}

// All rows use a safety contour of 10. Depth 10 still counts as a danger and 10.01 doesn't, while
// 45105 equal to the contour is enough for class 0.
TEST(DangerDepths, ClassAgainstTheSafetyContour)
{
    // 45105 the deepest least depth of the areas under the hazard, 45113 the shallowest.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct SCase
    {
        Attributes attributes;
        double depth;
        // Passed as shallowWaterDangers. The rows with 45105 at 9 and 45113 at 3 give class 1 with
        // it and class 4 without.
        bool shallowFlag;
        int expected;
    } const cases[] = {
        {{{45105, "20"}}, 5.0, false, 0},
        {{{45105, "10"}}, 10.0, false, 0},
        {{{45105, "20"}}, 10.01, false, 4},
        {{{45105, "20"}}, nan, false, 4},
        {{{45105, "20"}, {187, "1"}}, 5.0, false, 2},
        {{{45105, "20"}, {187, "2"}}, 5.0, false, 2},
        {{{45105, "9"}, {45113, "3"}}, 5.0, true, 1},
        {{{45105, "9"}, {45113, "3"}, {187, "2"}}, 5.0, true, 3},
        {{{45105, "9"}, {45113, "3"}}, 5.0, false, 4},
        {{{45105, "9"}, {45113, "10"}}, 5.0, true, 4},
        {{{45113, "3"}}, 5.0, true, 1},
        {{}, 5.0, true, 4},
    };
    for (const SCase& c : cases)
    {
        // The depth and the flag go into the trace as well, since several rows share the same
        // attributes.
        SCOPED_TRACE(Describe(c.attributes) + std::to_string(c.depth) + (c.shallowFlag ? " flag" : ""));
        s57::CFeature_NoGeo feature;
        feature.GetAttributes().Pack(c.attributes);
        EXPECT_EQ(s57::GetDangerClass(feature, c.depth, 10.0, c.shallowFlag), c.expected);
    }
    // A NaN contour fails the comparison with depth 5, so the class is 4 although 45105 alone
    // would have allowed 0.
    s57::CFeature_NoGeo feature;
    feature.GetAttributes().Pack({{45105, "20"}});
    EXPECT_EQ(s57::GetDangerClass(feature, 5.0, nan, false), 4);
}

// S-57 object class codes. Draw sends eWRECKS to the wreck procedure and the other two to the
// obstruction procedure.
constexpr std::uint16_t eOBSTRN = 86, eUWTROC = 153, eWRECKS = 159;
// S-57 primitive numbers, handed to the cell builder and used by Load to decide where the record
// attributes go.
constexpr std::uint8_t ePoint = 1, eLine = 2, eArea = 3;

// The hazards' symbols under their own names, so that the staged objects say which one was chosen.
std::shared_ptr<s57::CPresentationLibrary> HazardLibrary()
{
    // Every symbol, line style and pattern shares this one drawing, so only the names distinguish
    // the staged objects.
    const std::string draw = "SPA;SW1;PU500,600;PD600,600;";
    zvtest::CPresLibWriter text;
    text.Identification("4.0");
    for (const char* name :
         {"QUESMRK1", "DANGER01", "DANGER02", "DANGER03", "ISODGR01", "LOWACC01", "OBSTRN01", "OBSTRN03",
          "OBSTRN11", "UWTROC03", "UWTROC04", "WRECKS01", "WRECKS04", "WRECKS05", "SOUNDSA1", "SOUNDGB1",
          "SOUNDGC2", "SOUNDSB1", "SOUNDSC2"})
        text.PointSymbol(name, draw);
    // Registers SOUNDG00 to SOUNDG99 and SOUNDS00 to SOUNDS99, which covers any two-digit suffix
    // that a depth can call for.
    for (const char* set : {"SOUNDG", "SOUNDS"})
        for (int i = 0; i < 100; ++i)
        {
            char name[16];
            // A six-letter set name, two digits and the terminator take nine characters, well
            // within the buffer.
            std::snprintf(name, sizeof name, "%s%02d", set, i);
            text.PointSymbol(name, draw);
        }
    text.LineStyle("LOWACC31", draw).LineStyle("LOWACC41", draw).Pattern("FOULAR01", draw);
    auto library = std::make_shared<s57::CPresentationLibrary>(14, nullptr, 0, file::CFileName());
    pmx::CProgressMonitor monitor;
    // The library is filled from text in memory, so the tests need no presentation library on
    // disk.
    library->Load(text.Text(), monitor, file::CFileName(), false);
    return library;
}

// Exposes the per-feature state that the procedures set.
class CHazardList : public s57::CDrawingList
{
public:
    // Gives the list known values to start from, so a field that a procedure leaves alone shows up
    // unchanged in State. Radar 0 and scamin -1 differ from what danger class 0 writes.
    void SetState(int viewingGroup, int priority)
    {
        m_ViewingGroup = viewingGroup;
        m_DisplayPriority = priority;
        m_Radar = 0;
        m_Scamin = -1;
    }
    // Sets the two flags apart, which lets a test find out which one the depths obey.
    void SetSmallTexts(bool symbolization, bool textGroups)
    {
        m_ShowSmallTexts = {symbolization, textGroups};
    }
    // The wording must match kStart, kSounded and the other state strings letter for letter, as
    // the tests compare whole texts.
    std::string State() const
    {
        return "vg " + std::to_string(m_ViewingGroup) + " pri " + std::to_string(m_DisplayPriority) +
               " radar " + std::to_string(m_Radar) + " scamin " + std::to_string(m_Scamin);
    }
};

class DrawingListDangers : public CGuiTest
{
protected:
    // The view doubles as the measure for building cells: pixels become positions through it, so a
    // shape at pixel 100,100 is drawn there again as long as the view isn't changed.
    std::unique_ptr<vc::CGeoPix_MercatorWGS84> view = MakeView(640, 360);
    s57::CPresentationLibraries libraries{HazardLibrary()};
    // BeginPass gets a pointer to this object, so a test can change a setting and see it in the
    // next Draw.
    s57::SChartDrawSettings settings = Defaults();
    // Owns the loaded features. Each Load replaces it, so feature pointers from an earlier Load or
    // Draw are dead afterwards.
    std::unique_ptr<s57::CCell> cell;
    CHazardList list;
    // Passed to BeginCell; null except in the small-text case.
    const s57::SCellDirectoryEntry* cellEntry = nullptr;
    // The loader gives every line its mid point; a case may take it away.
    bool withoutMidPoint = false;
    // Makes Draw mark the area's label point as unset before the procedure runs.
    bool noLabelPoint = false;
    // Both flags as the cell set them unless a case sets them apart.
    std::optional<std::array<bool, 2>> smallTexts;

    // Contour and safety depth are both 10 m, so a sounding of 5 is shallow and one of 15 deep by
    // either measure. Unit 12 selects sounding symbols, and shallow-water dangers are off unless a
    // case turns them on.
    static s57::SChartDrawSettings Defaults()
    {
        s57::SChartDrawSettings s = AllGroups();
        s.safetyContour = {10.0, pvc::CDistance::Metres};
        s.safetyDepth = {10.0, pvc::CDistance::Metres};
        s.isolatedDangers = false;
        s.heightUnit = 12;
        return s;
    }

    // "lat,lon" of a pixel, as the maker's mid point attribute holds it.
    std::string MidPoint(float x, float y) const
    {
        // The result depends on the view's current scale, so a test that changes the scale has to
        // ask for the point afterwards.
        geo::SCylPoint c;
        view->PixelToGeo(c, {x, y});
        return std::to_string(c.lat) + "," + std::to_string(c.lon);
    }

    // Builds a cell with a single feature and returns that feature, still owned by cell. The
    // record attributes describe the geometry: for a point they go on the node before loading, for
    // lines and areas on the first edge after it.
    const s57::CFeature* Load(std::uint16_t objl, std::uint8_t prim, const Attributes& attributes,
                              const Attributes& record, const std::vector<geo::POINT>& pixels)
    {
        cell = std::make_unique<s57::CCell>();
        // A point always lies at pixel 320,180 and ignores the pixels argument.
        SRing ring{objl, prim == ePoint ? std::vector<geo::POINT>{{320, 180}} : pixels, {}, prim};
        for (const auto& [code, value] : attributes)
            ring.attributes.emplace_back(code, value.toStdString());
        if (prim == ePoint)
            for (const auto& [code, value] : record)
                ring.nodeAttributes.emplace_back(code, value.toStdString());
        LoadBytes(*cell, RingCellBytes(*view, {ring}));
        // The check reports a wrong count, and at() below throws rather than reading an empty
        // list.
        EXPECT_EQ(cell->GetDiscreteFeatures().size(), 1u);
        auto* feature = const_cast<s57::CFeature*>(cell->GetDiscreteFeatures().at(0));
        if (withoutMidPoint)
        {
            // Pack writes a whole attribute list, so leaving out 45108 means copying the other
            // pairs and packing them again.
            std::vector<s57::CListOfAttributes::SPair> pairs;
            for (const auto& pair : feature->GetAttributes().GetPairs())
                if (pair.first != 45108)
                    pairs.push_back(pair);
            feature->GetAttributes().Pack(pairs);
        }
        if (prim != ePoint)
        {
            const auto* edges = dynamic_cast<const s57::CFeatureEdges*>(feature);
            s57::CListOfAttributes& edge = edges->GetEdges().front()->GetAttributes();
            // The edge's own pairs are kept and the record is added behind them; packing the
            // record alone would drop what the loader had set.
            auto pairs = edge.GetPairs();
            pairs.insert(pairs.end(), record.begin(), record.end());
            edge.Pack(pairs);
        }
        return feature;
    }

    // Runs the procedure on one hazard and describes what it staged: the state it left and a line of
    // items: "AC colour transparency", "AP pattern", "LS SOLD|DASH|DOTT width colour", "LC style",
    // "SY symbol" (centred and point symbols), "DG digits" (a point's sounding), "NL text".
    std::string Draw(std::uint16_t objl, std::uint8_t prim, const Attributes& attributes,
                     const Attributes& record = {},
                     const std::vector<geo::POINT>& pixels = Box(100, 100, 300, 200))
    {
        const s57::CFeature* feature = Load(objl, prim, attributes, record, pixels);
        // The same list serves every case, so it is emptied first. The pass and the cell must then
        // be opened before the procedure runs, because they supply the projection, the settings
        // and the small-text flags.
        list.Reset();
        list.SetPresentationLibraries(&libraries);
        list.BeginPass(false, false, false, view.get(), &settings);
        list.BeginCell(cellEntry, false);
        if (noLabelPoint)
        {
            // Edits the pixel area that the list keeps for this feature. It has to happen before
            // the procedure asks for the label point, so that the procedure finds the unset mark
            // instead of a position.
            s57::CDrawingList::CPixelArea* area =
                list.GetPixelArea(static_cast<const s57::CFeature_Area*>(feature)->GetAreas());
            EXPECT_NE(area, nullptr);
            if (area)
                area->labelPoint = {s57::CDrawingList::CPixelArea::kUnset, 0};
        }
        // Viewing group 34050 and priority 4 differ from the values the procedures set, so any
        // change can be seen.
        list.SetState(34050, 4);
        // Comes after BeginCell, which would otherwise replace the flags.
        if (smallTexts)
            list.SetSmallTexts((*smallTexts)[0], (*smallTexts)[1]);
        if (objl == eWRECKS)
            list.CSP_WRECKS05(feature);
        else
            list.CSP_OBSTRN07(feature);
        return Staged(list);
    }

    // The items come out list by list, not in the order they were staged: fills, edge lines,
    // symbols, digits, labels. A wreck's fill is staged after its edges and still leads the text,
    // and LOWACC01 stands before the digits of a point.
    static std::string Staged(CHazardList& list)
    {
        std::vector<std::string> items;
        const auto& staged = list.Current();
        // Kind 0 is a colour fill, described by token and transparency; the other kind is a
        // pattern, described by name.
        for (const auto* f = staged.areaFills.head; f; f = f->next)
            items.push_back(f->kind == 0
                                ? "AC " + std::to_string(f->colour) + " " + std::to_string(f->transparency)
                                : "AP " + (f->pattern ? f->pattern->GetName().toStdString() : "-"));
        for (const auto* l = staged.edgeLines.head; l; l = l->next)
        {
            if (l->complex)
            {
                items.push_back("LC " + (l->style ? l->style->GetName().toStdString() : "-"));
                continue;
            }
            // The style is read back from the lengths: no gap is solid, a dash longer than its gap
            // is dashed, and the rest is dotted.
            const char* style = l->gap == 0 ? "SOLD" : l->dash > l->gap ? "DASH" : "DOTT";
            // Divides the staged width by one line unit, 100 * 0.011810938, and rounds, so a width
            // of about 2.36 prints as 2.
            items.push_back(std::string("LS ") + style + " " +
                            std::to_string(std::lround(l->width1 / (100 * 0.011810938f))) + " " +
                            std::to_string(l->colour1));
        }
        for (const auto* s = staged.symbols.head; s; s = s->next)
            items.push_back("SY " + s->name.toStdString());
        // The digits of a depth at a given position land in upperSymbols and are joined into one
        // item. Those of an area's depth go to the ordinary symbols and print as separate SY
        // items.
        std::string digits = "DG";
        for (const auto* s = staged.upperSymbols.head; s; s = s->next)
            digits += " " + s->name.toStdString();
        if (staged.upperSymbols.head)
            items.push_back(digits);
        for (const auto* n = staged.numbers.head; n; n = n->next)
            items.push_back("NL " + n->label.GetText().toString().toStdString());
        // The state takes the first line, which is why the state constants end in a line break and
        // a case can simply append its items.
        std::string out = list.State() + "\n";
        for (std::size_t i = 0; i < items.size(); ++i)
            out += (i ? "; " : "") + items[i];
        return out;
    }
};

// One hazard: its class, its attributes and those of its node or edge, the state it leaves and what it
// stages.
struct SHazardCase
{
    std::uint16_t objl;
    Attributes attributes;
    // Attributes for the node of a point or the first edge of a line or area; in these tables they
    // carry just the position quality.
    Attributes record;
    const char* state;
    const char* items;
};

// The state after SetState, untouched by a procedure: expected for hazards without a sounding that
// are no isolated danger.
const char* const kStart = "vg 34050 pri 4 radar 0 scamin -1\n";
// As kStart but with the viewing group that a readable VALSOU sets.
const char* const kSounded = "vg 34051 pri 4 radar 0 scamin -1\n";
// Danger class 0 replaces all four values, also the group that a sounding set just before.
const char* const kClass0 = "vg 14010 pri 8 radar 1 scamin 2147483647\n";
// Danger class 2 changes group and priority but neither radar nor scamin.
const char* const kClass2 = "vg 14050 pri 8 radar 0 scamin -1\n";

// 179 VALSOU, 187 WATLEV, 42 CATOBS, 71 CATWRK, 45105 and 45113 the least depths under the hazard,
// 402 QUAPOS, 45108 the mid point. Safety contour and safety depth 10 m.
TEST_F(DrawingListDangers, ObstructionPoints)
{
    // The last figure of each digit symbol is a digit of the depth: 15 gives SOUNDG11 and
    // SOUNDG05, 1.5 gives SOUNDS11 and SOUNDS55. Depths beyond the safety depth of 10 use the
    // SOUNDG set, the others SOUNDS. A VALSOU of "nan" counts as missing, so that row keeps kStart
    // and the plain symbol.
    const SHazardCase cases[] = {
        // Isolated dangers, with a poor position.
        {eOBSTRN, {{179, "5"}, {45105, "20"}}, {}, kClass0, "SY ISODGR01"},
        {eOBSTRN, {{179, "5"}, {45105, "20"}}, {{402, "5"}}, kClass0, "SY ISODGR01; SY LOWACC01"},
        // Soundings deeper and shallower than the safety depth, by water level and category.
        {eOBSTRN, {{179, "15"}}, {}, kSounded, "SY DANGER02; DG SOUNDG11 SOUNDG05"},
        {eOBSTRN, {{179, "5"}, {187, "3"}}, {}, kSounded, "SY DANGER01; DG SOUNDS15 SOUNDS50"},
        {eOBSTRN, {{179, "5"}, {187, "1"}}, {}, kSounded, "SY OBSTRN11"},
        {eOBSTRN, {{179, "5"}, {187, "5"}}, {}, kSounded, "SY DANGER03; DG SOUNDS15 SOUNDS50"},
        {eOBSTRN, {{179, "5"}, {187, "1"}, {42, "6"}}, {}, kSounded, "SY DANGER01; DG SOUNDS15 SOUNDS50"},
        // A class-2 hazard keeps the sounding rules.
        {eOBSTRN, {{179, "5"}, {187, "2"}, {45105, "20"}}, {}, kClass2, "SY OBSTRN11"},
        // No sounding.
        {eOBSTRN, {}, {}, kStart, "SY OBSTRN01"},
        {eOBSTRN, {{187, "2"}, {45103, "7"}}, {}, kStart, "SY OBSTRN11"},
        {eOBSTRN, {{187, "4"}, {45103, "7"}}, {}, kStart, "SY OBSTRN03"},
        {eOBSTRN, {{42, "6"}, {187, "4"}}, {}, kStart, "SY OBSTRN01"},
        {eOBSTRN, {}, {{402, "9"}}, kStart, "SY OBSTRN01; SY LOWACC01"},
        {eOBSTRN, {}, {{402, "1"}}, kStart, "SY OBSTRN01"},
        {eOBSTRN, {{179, "nan"}}, {}, kStart, "SY OBSTRN01"},
        // Underwater rocks.
        {eUWTROC, {{179, "1.5"}, {187, "4"}}, {}, kSounded, "SY UWTROC04"},
        {eUWTROC, {{179, "1.5"}, {187, "3"}}, {}, kSounded, "SY DANGER01; DG SOUNDS11 SOUNDS55"},
        {eUWTROC, {{179, "12"}, {187, "4"}}, {}, kSounded, "SY DANGER02; DG SOUNDG11 SOUNDG02"},
        {eUWTROC, {{187, "3"}}, {}, kStart, "SY UWTROC03"},
        {eUWTROC, {{187, "5"}}, {}, kStart, "SY UWTROC04"},
    };
    for (const SHazardCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.objl) + " " + Describe(c.attributes) + "/ " + Describe(c.record));
        // One comparison covers both the state and the staged items, so an extra item fails a case
        // as surely as a missing one.
        EXPECT_EQ(Draw(c.objl, ePoint, c.attributes, c.record), std::string(c.state) + c.items);
    }
}

// Depth 10 over areas whose least depths reach 10.2 and 3; isolated dangers in shallow water only with
// the settings' flag.
TEST_F(DrawingListDangers, DangerClassSwitchesAtTheSafetyContour)
{
    // The depth is 10 in every row and only the contour moves. At 10 the 10.2 of 45105 reaches it
    // and gives class 0; at 9.99 the hazard is deeper than the contour; at 10.5 the 10.2 falls
    // short and the 3 of 45113 counts, if the flag is set.
    struct SCase
    {
        double contour;
        bool flag;
        // Water level 1 or 2 turns the class from 1 to 3 or from 0 to 2. The state changes, but
        // ISODGR01 gives way to OBSTRN11.
        const char* watlev;
        const char* state;
        const char* items;
    } const cases[] = {
        {10.0, false, "3", kClass0, "SY ISODGR01"},
        {9.99, false, "3", kSounded, "SY DANGER01; DG SOUNDS11 SOUNDS00"},
        {10.0, true, "3", kClass0, "SY ISODGR01"},
        {10.5, false, "3", kSounded, "SY DANGER01; DG SOUNDS11 SOUNDS00"},
        {10.5, true, "3", "vg 24020 pri 8 radar 1 scamin -1\n", "SY ISODGR01"},
        {10.5, true, "1", "vg 24050 pri 8 radar 0 scamin -1\n", "SY OBSTRN11"},
        {10.0, false, "2", kClass2, "SY OBSTRN11"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.contour) + (c.flag ? " flag " : " ") + c.watlev);
        // The safety depth stays at 10, so a row that isn't isolated keeps the symbol for a
        // shallow sounding whatever the contour.
        settings.safetyContour = {c.contour, pvc::CDistance::Metres};
        settings.isolatedDangers = c.flag;
        EXPECT_EQ(Draw(eOBSTRN, ePoint, {{179, "10"}, {187, c.watlev}, {45105, "10.2"}, {45113, "3"}}),
                  std::string(c.state) + c.items);
    }
}

// Covers the edge style by danger and position quality, and the mid point as the place for the
// symbol or the depth. A line hazard without a sounding gets its dotted edges and nothing else.
TEST_F(DrawingListDangers, ObstructionLines)
{
    // Placed away from the middle of the view, so a symbol that ignored the attribute wouldn't end
    // up there by chance.
    const QString mid = QString::fromStdString(MidPoint(200, 100));
    const SHazardCase cases[] = {
        // An isolated danger at the mid point; a poor edge of it.
        {eOBSTRN,
         {{179, "5"}, {45105, "20"}, {45108, mid}},
         {{402, "5"}},
         kClass0,
         "LC LOWACC41; SY ISODGR01"},
        // A poor edge of an ordinary hazard; lines get no quality symbol.
        {eOBSTRN, {{45108, mid}}, {{402, "2"}}, kStart, "LC LOWACC31"},
        // Soundings deeper and shallower than the safety depth, at the mid point.
        {eOBSTRN, {{179, "15"}, {45108, mid}}, {}, kSounded, "LS DASH 2 25; DG SOUNDG11 SOUNDG05"},
        {eOBSTRN, {{179, "5"}, {45108, mid}}, {}, kSounded, "LS DOTT 2 25; DG SOUNDS15 SOUNDS50"},
        {eOBSTRN, {{187, "1"}}, {}, kStart, "LS DOTT 2 25"},
    };
    for (const SHazardCase& c : cases)
    {
        SCOPED_TRACE(Describe(c.attributes) + "/ " + Describe(c.record));
        EXPECT_EQ(Draw(c.objl, eLine, c.attributes, c.record), std::string(c.state) + c.items);
    }
    // Without a mid point neither the symbol nor the depth has a place.
    withoutMidPoint = true;
    // The state is still that of class 0: it is set before the mid point is looked up, so only the
    // symbol is lost.
    EXPECT_EQ(Draw(eOBSTRN, eLine, {{179, "5"}, {45105, "20"}}, {{402, "5"}}),
              kClass0 + std::string("LC LOWACC41"));
    EXPECT_EQ(Draw(eOBSTRN, eLine, {{179, "5"}}), kSounded + std::string("LS DOTT 2 25"));
    withoutMidPoint = false;
    // The symbol goes where the mid point is.
    Draw(eOBSTRN, eLine, {{179, "5"}, {45105, "20"}, {45108, mid}});
    // Stops the test here if nothing was staged, as the next two lines read through this pointer.
    ASSERT_NE(list.Current().symbols.head, nullptr);
    EXPECT_NEAR(list.Current().symbols.head->position.x, 200, 1);
    EXPECT_NEAR(list.Current().symbols.head->position.y, 100, 1);
}

// Colour tokens: CHBLK 25, CHGRD 26, CHBRN 33, CSTLN 46, DEPVS 54, DEPIT 55.
TEST_F(DrawingListDangers, ObstructionAreas)
{
    // In an isolated area the sounding isn't shown, only the symbol. The row with category 6 and
    // water level 1 expects the pattern and not the fill 33, which pins the order of those two
    // tests.
    const SHazardCase cases[] = {
        {eOBSTRN,
         {{179, "5"}, {45105, "20"}},
         {},
         kClass0,
         "AC 54 0; AP FOULAR01; LS DOTT 2 25; SY ISODGR01"},
        {eOBSTRN, {{179, "15"}}, {}, kSounded, "LS DASH 2 26; SY SOUNDG11; SY SOUNDG05"},
        // A poor position marks the depth and adds the quality symbol.
        {eOBSTRN,
         {{179, "5"}},
         {{402, "3"}},
         kSounded,
         "LS DOTT 2 25; SY SOUNDSC2; SY SOUNDS15; SY SOUNDS50; SY LOWACC01"},
        {eOBSTRN, {{42, "6"}, {187, "1"}}, {}, kStart, "AP FOULAR01; LS DOTT 2 25"},
        {eOBSTRN, {{187, "2"}}, {}, kStart, "AC 33 0; LS SOLD 2 46"},
        {eOBSTRN, {{187, "4"}}, {}, kStart, "AC 55 0; LS DASH 2 46"},
        {eOBSTRN, {{187, "5"}}, {}, kStart, "AC 54 0; LS DOTT 2 25"},
        {eOBSTRN, {}, {{402, "4"}}, kStart, "AC 54 0; LS DOTT 2 25; SY LOWACC01"},
    };
    for (const SHazardCase& c : cases)
    {
        SCOPED_TRACE(Describe(c.attributes) + "/ " + Describe(c.record));
        EXPECT_EQ(Draw(c.objl, eArea, c.attributes, c.record), std::string(c.state) + c.items);
    }
}

// Wreck points by danger class, sounding and default symbol. A sounding of exactly 10 equals the
// safety depth and still gives DANGER01; 25.3 gives DANGER02 with the digits 2, 5 and 3.
TEST_F(DrawingListDangers, WreckPoints)
{
    const SHazardCase cases[] = {
        {eWRECKS, {{179, "5"}, {45105, "20"}}, {{402, "4"}}, kClass0, "SY ISODGR01; SY LOWACC01"},
        {eWRECKS,
         {{179, "5"}},
         {{402, "4"}},
         kSounded,
         "SY DANGER01; SY LOWACC01; DG SOUNDSC2 SOUNDS15 SOUNDS50"},
        {eWRECKS, {{179, "10"}}, {}, kSounded, "SY DANGER01; DG SOUNDS11 SOUNDS00"},
        {eWRECKS, {{179, "25.3"}}, {}, kSounded, "SY DANGER02; DG SOUNDG22 SOUNDG15 SOUNDG53"},
        {eWRECKS, {{71, "1"}, {187, "3"}}, {{402, "4"}}, kStart, "SY WRECKS04; SY LOWACC01"},
    };
    for (const SHazardCase& c : cases)
    {
        SCOPED_TRACE(Describe(c.attributes) + "/ " + Describe(c.record));
        EXPECT_EQ(Draw(c.objl, ePoint, c.attributes, c.record), std::string(c.state) + c.items);
    }

    // Without a sounding by category and water level (no mndepd: depth 0, no danger).
    struct SRow
    {
        // Null leaves the category out of the feature altogether.
        const char* catwrk;
        const char* byWatlev[7]; // absent, 1, 2, 3, 4, 5, 7
    } const rows[] = {
        {"1", {"WRECKS05", "WRECKS01", "WRECKS01", "WRECKS04", "WRECKS01", "WRECKS01", "WRECKS05"}},
        {"2", {"WRECKS05", "WRECKS01", "WRECKS01", "WRECKS05", "WRECKS01", "WRECKS01", "WRECKS05"}},
        {"3", {"WRECKS05", "WRECKS01", "WRECKS01", "WRECKS05", "WRECKS01", "WRECKS01", "WRECKS05"}},
        {"4", {"WRECKS01", "WRECKS01", "WRECKS01", "WRECKS01", "WRECKS01", "WRECKS01", "WRECKS01"}},
        {"5", {"WRECKS01", "WRECKS01", "WRECKS01", "WRECKS01", "WRECKS01", "WRECKS01", "WRECKS01"}},
        {nullptr, {"WRECKS05", "WRECKS01", "WRECKS01", "WRECKS05", "WRECKS01", "WRECKS01", "WRECKS05"}},
    };
    // Same order as the columns of byWatlev; the two must be changed together.
    const char* const watlevs[] = {nullptr, "1", "2", "3", "4", "5", "7"};
    // Runs all 42 pairs of category and water level. Category 4 or 5 gives WRECKS01 in each
    // column, and WRECKS04 turns up just once, for category 1 at water level 3.
    for (const SRow& row : rows)
        for (std::size_t w = 0; w < std::size(watlevs); ++w)
        {
            SCOPED_TRACE(std::string(row.catwrk ? row.catwrk : "-") + " " + (watlevs[w] ? watlevs[w] : "-"));
            Attributes attributes;
            if (row.catwrk)
                attributes.emplace_back(71, row.catwrk);
            if (watlevs[w])
                attributes.emplace_back(187, watlevs[w]);
            // With no 45105 in the attributes no pair can become class 0, so the state is kStart
            // throughout.
            EXPECT_EQ(Draw(eWRECKS, ePoint, attributes), kStart + std::string("SY ") + row.byWatlev[w]);
        }
}

// The outline is black, 25, for a sounding or an isolated danger and 46 otherwise. The first two
// rows differ only in the sounding: without it the isolated danger is filled with 54, with it
// there is no fill.
TEST_F(DrawingListDangers, WreckAreas)
{
    const SHazardCase cases[] = {
        {eWRECKS, {{45105, "20"}}, {}, kClass0, "AC 54 0; LS DOTT 2 25; SY ISODGR01"},
        // An isolated danger with a sounding gets no fill.
        {eWRECKS, {{179, "5"}, {45105, "20"}}, {}, kClass0, "LS DOTT 2 25; SY ISODGR01"},
        {eWRECKS, {{179, "15"}}, {}, kSounded, "LS DASH 2 25; SY SOUNDG11; SY SOUNDG05"},
        {eWRECKS, {{179, "5"}}, {}, kSounded, "LS DOTT 2 25; SY SOUNDS15; SY SOUNDS50"},
        {eWRECKS, {{187, "1"}}, {}, kStart, "AC 33 0; LS SOLD 2 46"},
        {eWRECKS, {{187, "4"}}, {}, kStart, "AC 55 0; LS DASH 2 46"},
        {eWRECKS, {{187, "3"}}, {}, kStart, "AC 54 0; LS DOTT 2 46"},
        // Edge quality: poor, unknown (10) and surveyed.
        {eWRECKS, {{187, "3"}}, {{402, "5"}}, kStart, "AC 54 0; LC LOWACC41; SY LOWACC01"},
        {eWRECKS, {{187, "3"}}, {{402, "10"}}, kStart, "AC 54 0; LS DOTT 2 46"},
        {eWRECKS, {{187, "3"}}, {{402, "1"}}, kStart, "AC 54 0; LS DOTT 2 46"},
    };
    for (const SHazardCase& c : cases)
    {
        SCOPED_TRACE(Describe(c.attributes) + "/ " + Describe(c.record));
        // A wreck's position quality works twice: the edge turns into LOWACC41 and the area gets
        // LOWACC01. Quality 10 does neither.
        EXPECT_EQ(Draw(c.objl, eArea, c.attributes, c.record), std::string(c.state) + c.items);
    }
}

// An area whose label point search found nothing (the state the pass keeps for such an area) gets its
// boundary only: no fill, no centred symbol, no depth and no quality symbol.
TEST_F(DrawingListDangers, WreckAreaWithoutLabelPoint)
{
    // Stays set for the whole test; the fixture is built anew for the next one.
    noLabelPoint = true;
    // The viewing group for a sounding and the poor edge are both there, as they come before the
    // search for the label point.
    EXPECT_EQ(Draw(eWRECKS, eArea, {{179, "5"}, {187, "3"}}, {{402, "5"}}),
              kSounded + std::string("LC LOWACC41"));
    EXPECT_EQ(Draw(eWRECKS, eArea, {{187, "3"}, {45105, "20"}}), kClass0 + std::string("LS DOTT 2 25"));
    EXPECT_EQ(Draw(eWRECKS, eArea, {{187, "4"}}), kStart + std::string("LS DASH 2 46"));
}

// Depths in other units are number labels; a cell that hides small texts shows no depth but keeps the
// danger symbols.
TEST_F(DrawingListDangers, SoundingUnitsAndSmallTexts)
{
    // Any unit other than 12 takes the label path of AddHazardSounding, so the depth appears as an
    // NL item and no digit symbols are staged.
    settings.heightUnit = 5;
    EXPECT_EQ(Draw(eOBSTRN, ePoint, {{179, "15"}}), kSounded + std::string("SY DANGER02; NL 15"));
    EXPECT_EQ(Draw(eWRECKS, eArea, {{179, "5"}}), kSounded + std::string("LS DOTT 2 25; NL 50"));

    // Back to sounding symbols, so that from here on a missing depth is due to the hidden small
    // texts and not to the unit.
    settings.heightUnit = 12;
    settings.alternativeStyle = true;
    view->SetScale(500000, geo::NoAnchor);
    // Static because cellEntry keeps its address and each later Draw passes it to BeginCell.
    static const s57::SCellDirectoryEntry small{0x0100, 50000};
    cellEntry = &small;
    // Computed after SetScale, because the same pixel is another position at the new scale.
    const QString mid = QString::fromStdString(MidPoint(200, 100));
    EXPECT_EQ(Draw(eOBSTRN, ePoint, {{179, "15"}}), kSounded + std::string("SY DANGER02"));
    EXPECT_EQ(Draw(eOBSTRN, eLine, {{179, "15"}, {45108, mid}}), kSounded + std::string("LS DASH 2 25"));
    EXPECT_EQ(Draw(eWRECKS, eArea, {{179, "5"}}), kSounded + std::string("LS DOTT 2 25"));
    // An isolated danger shows no depth in the first place, so hiding small texts changes nothing
    // for it.
    EXPECT_EQ(Draw(eWRECKS, ePoint, {{179, "5"}, {45105, "20"}}), kClass0 + std::string("SY ISODGR01"));
}

// Depths go with the symbolization's small-text flag, not with the text groups' one.
TEST_F(DrawingListDangers, DepthsFollowTheSymbolizationsSmallTextFlag)
{
    // The first value is the symbolization's flag, the second that of the text groups. The depth
    // is shown with the first alone and vanishes with the second alone.
    smallTexts = {{true, false}};
    EXPECT_EQ(Draw(eOBSTRN, ePoint, {{179, "15"}}),
              kSounded + std::string("SY DANGER02; DG SOUNDG11 SOUNDG05"));
    smallTexts = {{false, true}};
    EXPECT_EQ(Draw(eOBSTRN, ePoint, {{179, "15"}}), kSounded + std::string("SY DANGER02"));
    EXPECT_EQ(Draw(eWRECKS, eArea, {{179, "5"}}), kSounded + std::string("LS DOTT 2 25"));

    // Soundings read the same flag.
    SRing soundings{129, {{400, 100}, {420, 100}}, {}, 1};
    soundings.depths = {50, 120};
    cell = std::make_unique<s57::CCell>();
    LoadBytes(*cell, RingCellBytes(*view, {soundings}));
    ASSERT_EQ(cell->GetDiscreteFeatures().size(), 1u);
    for (const bool shown : {false, true})
    {
        // Both turns draw the same feature, so without the reset the second would also count what
        // the first had staged.
        list.Reset();
        list.SetPresentationLibraries(&libraries);
        list.BeginPass(false, false, false, view.get(), &settings);
        list.BeginCell(nullptr, false);
        // The flags are always opposite, so the count shows which one CSP_SOUNDG03 reads: four
        // digit symbols for the two soundings when the first is set, none when only the second is.
        list.SetSmallTexts(shown, !shown);
        list.CSP_SOUNDG03(cell->GetDiscreteFeatures().front());
        EXPECT_EQ(list.Current().upperSymbols.Count(), shown ? 4u : 0u);
    }
}

// What the areas' staged objects paint on the recording device: the fill's colour and the outline's
// colour and dash.
TEST_F(DrawingListDangers, AreasPaintTheirFillsAndOutlines)
{
    // Passed to the draw context as well as to the colour lookup below, so expected and painted
    // colours come from the same table.
    const auto palette = s57::CDrawContext::MakePalette(Library(0)->GetPaletteDB().GetPalette(0));
    const auto colour = [&](int token) { return QColor::fromRgb(palette[static_cast<std::size_t>(token)]); };
    struct SCase
    {
        std::uint16_t objl;
        Attributes attributes;
        // A colour token like pen. With 0 the colour comparison is never meant to be reached, as
        // the count of fills must then be zero.
        int fill; // 0 for none
        int pen;
        const char* dash; // "solid", "dashed" or "dotted"
    } const cases[] = {
        {eOBSTRN, {{187, "2"}}, 33, 46, "solid"},  {eOBSTRN, {{187, "4"}}, 55, 46, "dashed"},
        {eOBSTRN, {{179, "15"}}, 0, 26, "dashed"}, {eOBSTRN, {{179, "5"}, {45105, "20"}}, 54, 25, "dotted"},
        {eWRECKS, {{187, "3"}}, 54, 46, "dotted"}, {eWRECKS, {{187, "1"}}, 33, 46, "solid"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.objl) + " " + Describe(c.attributes));
        // Called for what it leaves in the list; its text is covered by the tests above.
        Draw(c.objl, eArea, c.attributes);
        // Staged objects belong to the current feature until they are committed, and the cell has
        // to be ended before Render paints it.
        list.CommitFeature(cell->GetDiscreteFeatures().at(0), 5);
        list.EndCell(0x0100, 0);
        zvtest::CDrawRecorder recorder(640, 360);
        QPainter painter(&recorder);
        s57::CDrawContext dc(painter, palette);
        list.Render(dc);
        // Ends painting before the recorded calls are read.
        painter.end();
        int fills = 0, outlines = 0;
        for (const zvtest::SDrawCall& call : recorder.Calls())
        {
            if (call.clipped)
                continue; // the pattern's own strokes
            // A filled polygon is the area's colour. Without the brush test, polygons drawn as
            // mere outlines would count as fills.
            if (call.kind == zvtest::SDrawCall::ePolygon && call.brushStyle != Qt::NoBrush)
            {
                ++fills;
                EXPECT_EQ(call.brushColour, colour(c.fill));
            }
            // Outlines are two line units wide; the symbols' strokes are thinner.
            else if (call.kind == zvtest::SDrawCall::ePolyline && call.penColour == colour(c.pen) &&
                     std::abs(call.penWidth - 2 * 100 * 0.011810938) < 0.01)
            {
                ++outlines;
                // No dash list means solid; otherwise the first dash is compared with the first
                // gap, the same rule that Staged applies to the staged line.
                const std::string dash = call.dashes.isEmpty()             ? "solid"
                                         : call.dashes[0] > call.dashes[1] ? "dashed"
                                                                           : "dotted";
                EXPECT_EQ(dash, c.dash);
            }
        }
        // Exactly one fill or none, so a second fill of the right colour fails too.
        EXPECT_EQ(fills, c.fill ? 1 : 0);
        // Lines in another colour or width are skipped by the loop, so without this a wrong
        // outline would go unnoticed.
        EXPECT_GE(outlines, 1);
    }
}
} // namespace
