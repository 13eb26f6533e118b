// Shoreline constructions, position quality, symbol instructions and data coverage, drawn on the
// recording device where the painted pens tell the styles apart.
#include "s57/draw/CoverageTesting.h"
#include "s57/draw/GuiTesting.h"
#include "s57/draw/ProcedureTables.h"
#include "testing/drawrec/DrawRecorder.h"

#include "s57/SymbolNames.h"
#include "s57/VectorEdge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>

// A named home for this file's codes and helpers, which other test files also define.
namespace shoreline_test
{
namespace
{
using namespace s57test;
using s57::CDrawingList;
using zvtest::SDrawCall;

// Object classes of the loaded features, followed by the colour tokens expected on the painted
// pens.
constexpr std::uint16_t eSLCONS = 122;
constexpr std::uint16_t eCOALNE_ = 30;
constexpr std::uint16_t eLNDMRK = 74;
constexpr int eCHMGF = 32;
constexpr int eCSTLN = 46;
// One line-width unit in pixels at the views' 100 pixels per inch.
constexpr qreal kUnit = 100 * 0.011810938f;

using Attributes = std::vector<std::pair<std::uint16_t, std::string>>;

// Gives the tests a view of the priority and viewing group that the procedures set.
class CProcedureList : public CDrawingList
{
public:
    int Priority() const { return m_DisplayPriority; }
    int ViewingGroup() const { return m_ViewingGroup; }
};

// A line without a style has an empty name, so plain lines can be passed in as well.
std::string LineStyleName(const CDrawingList::CEdgeLineObject& line)
{
    return line.style ? line.style->GetName().toStdString() : std::string();
}

// Load stages one feature in a new cell, the test calls a procedure on it, and RenderLines turns
// what was staged into recorded pens. The library is held in a shared pointer because the tests
// also read its palettes, symbols and line styles.
class DrawingListShoreline : public CGuiTest
{
protected:
    std::unique_ptr<vc::CGeoPix_MercatorWGS84> view = MakeView(640, 360);
    std::shared_ptr<s57::CPresentationLibrary> library = Library(1);
    s57::CPresentationLibraries libraries{library};
    s57::SChartDrawSettings settings = AllGroups();
    std::unique_ptr<s57::CCell> cell;
    CProcedureList list;
    // The second value is the cell's compilation scale, which the coverage test expects back where
    // an area has no scale of its own.
    const s57::SCellDirectoryEntry entry{0x0100, 50000};

    // The ring's feature, with the pairs put on its one edge.
    const s57::CFeature* Load(const SRing& ring, const Attributes& edgeAttributes = {})
    {
        // Replacing the cell frees the previous one, and with it the features of earlier loads.
        cell = std::make_unique<s57::CCell>();
        LoadBytes(*cell, RingCellBytes(*view, {ring}));
        list.Reset();
        list.SetPresentationLibraries(&libraries);
        list.BeginPass(false, false, false, view.get(), &settings);
        list.BeginCell(&entry, false);
        // A known starting priority, so that a procedure which sets its own, such as CSP_DATCVR03
        // with 3, can be told from one that leaves it.
        list.SetDisplayPriority(5);
        const s57::CFeature* feature = cell->GetDiscreteFeatures().at(0);
        if (!edgeAttributes.empty())
        {
            std::vector<s57::CListOfAttributes::SPair> pairs;
            for (const auto& [code, value] : edgeAttributes)
                pairs.emplace_back(code, QString::fromStdString(value));
            // A point feature has no edges and gives null here, so edge attributes make sense for
            // line and area rings only.
            const auto* edges = dynamic_cast<const s57::CFeatureEdges*>(feature);
            EXPECT_TRUE(edges && edges->GetEdges().size() == 1);
            // EXPECT_TRUE does not stop the function, so the pointer and the edge list are checked
            // again before they are used.
            if (edges && !edges->GetEdges().empty())
                edges->GetEdges().front()->GetAttributes().Pack(pairs);
        }
        return feature;
    }

    // What the staged objects of the feature paint: its lines, in order.
    std::vector<SDrawCall> RenderLines(const s57::CFeature* feature)
    {
        // The staged objects go from the current feature into the cell, and the cell is ended
        // before Render paints. Tests check the staged line first and call this afterwards.
        list.CommitFeature(feature, list.Priority());
        list.EndCell(entry.usage, 0);
        zvtest::CDrawRecorder recorder(640, 360);
        QPainter painter(&recorder);
        // Palette 0 is also the one Colour reads, so pens can be compared with colour tokens
        // directly.
        s57::CDrawContext dc(painter, s57::CDrawContext::MakePalette(library->GetPaletteDB().GetPalette(0)));
        list.Render(dc);
        painter.end();
        std::vector<SDrawCall> lines;
        // A line can reach the device as a polyline or as a path, so both kinds count as strokes.
        for (const SDrawCall& call : recorder.Calls())
            if (call.kind == SDrawCall::ePolyline || call.kind == SDrawCall::ePath)
                lines.push_back(call);
        return lines;
    }

    // The token is used as an index into the palette, so it must be one the palette holds.
    QColor Colour(int token) const
    {
        const auto table = s57::CDrawContext::MakePalette(library->GetPaletteDB().GetPalette(0));
        return QColor::fromRgb(table[static_cast<std::size_t>(token)]);
    }

    // Looks the style up in the library instead of spelling out its name, to compare with the name
    // on a staged line.
    std::string LowAccuracyLineName() const
    {
        const s57::CSymbol* s =
            library->GetLineStyles().GetSymbol(static_cast<int>(s57::SymbolLine::LOWACC21));
        return s ? s->GetName().toStdString() : std::string();
    }
};

// The mixed rows prove the order of the attributes: condition 2 beats category 6, and category 16
// beats water level 3. Levels 1 and 5 lie just outside the range that has a class, and unreadable
// values count as none.
TEST_F(DrawingListShoreline, ClassFromConditionCategoryAndWaterLevel)
{
    const struct
    {
        Attributes attributes;
        int shorelineClass;
    } cases[] = {
        {{{81, "1"}}, 1},
        {{{81, "2"}, {60, "6"}}, 2}, // the condition comes first
        {{{81, "3"}, {60, "6"}}, 3}, // a condition without a class of its own
        {{{60, "15"}}, 4},
        {{{60, "16"}, {187, "3"}}, 5}, // the category before the water level
        {{{60, "1"}, {187, "2"}}, 6},
        {{{187, "3"}}, 7},
        {{{187, "4"}}, 8},
        {{{187, "1"}}, 0},
        {{{187, "5"}}, 0},
        {{}, 0},
        {{{81, "x"}, {60, "y"}, {187, "z"}}, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.shorelineClass);
        EXPECT_EQ(s57::GetShorelineClass(Load({eSLCONS, Box(200, 100, 400, 250), c.attributes, 2})),
                  c.shorelineClass);
    }
}

// Rows with a width keep their class style because the edge has no QUAPOS or one of 1, 10 and 11.
// The rows with width 0 give the edge another value, which must replace the class style whatever
// the class was.
TEST_F(DrawingListShoreline, ShorelineEdgesPaintTheirClassOrTheLowAccuracyLine)
{
    const struct
    {
        Attributes attributes;
        Attributes edge;
        // 2 is a line and 3 an area; both go through the same walk over the edges.
        std::uint8_t prim;
        bool dashed;
        int width; // 0: the low-accuracy complex line instead
    } cases[] = {
        {{{81, "1"}}, {}, 2, true, 1},
        {{{81, "2"}}, {{402, "1"}}, 3, true, 1},
        {{{60, "6"}}, {{402, "10"}}, 2, false, 4},
        {{{60, "16"}}, {{402, "11"}}, 3, false, 4},
        {{{187, "3"}}, {}, 2, true, 2},
        {{{187, "4"}}, {}, 3, true, 2},
        {{{187, "2"}}, {}, 2, false, 2},
        {{}, {}, 3, false, 2},
        {{{81, "1"}}, {{402, "4"}}, 2, false, 0},
        {{{60, "6"}}, {{402, "12"}}, 3, false, 0},
        {{}, {{402, "x"}}, 2, false, 0}, // present but not a surveyed position
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << int(c.prim) << " " << (c.attributes.empty() ? "-" : c.attributes[0].second)
                     << " edge " << (c.edge.empty() ? "-" : c.edge[0].second));
        const s57::CFeature* feature = Load({eSLCONS, Box(200, 100, 400, 250), c.attributes, c.prim}, c.edge);
        list.CSP_SLCONS04(feature);
        // The ring has one edge, so one line is expected. The assertion ends the test on failure,
        // because the head read below would be null.
        ASSERT_EQ(list.Current().edgeLines.Count(), 1u);
        EXPECT_TRUE(list.Current().symbols.IsEmpty());
        const CDrawingList::CEdgeLineObject& staged = *list.Current().edgeLines.head;
        if (c.width == 0)
        {
            // Complex lines are recognised by style name, and these cases end here without being
            // painted.
            EXPECT_EQ(staged.complex, 1);
            EXPECT_EQ(LineStyleName(staged), LowAccuracyLineName());
            continue;
        }
        EXPECT_EQ(staged.complex, 0);
        const std::vector<SDrawCall> lines = RenderLines(feature);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].penColour, Colour(eCSTLN));
        // The units lie about 1.18 pixels apart, so half a pixel of tolerance still separates
        // neighbouring widths: 1 is about 1.2 pixels, 2 about 2.4 and 4 about 4.7.
        EXPECT_NEAR(lines[0].penWidth, c.width * kUnit, 0.5);
        EXPECT_EQ(!lines[0].dashes.isEmpty(), c.dashed);
    }
}

// The double stroke needs both a coastline and a CONRAD of 1. A good QUAPOS keeps it, as the row
// with 1 shows, and a poor one such as 2 replaces it with the low-accuracy line.
TEST_F(DrawingListShoreline, QualityEdgesOfALine)
{
    const struct
    {
        std::uint16_t objl;
        Attributes attributes;
        Attributes edge;
        int strokes; // 0: the low-accuracy complex line
    } cases[] = {
        {eCOALNE_, {}, {}, 1},
        {eCOALNE_, {{82, "1"}}, {}, 2},
        {eCOALNE_, {{82, "1"}}, {{402, "1"}}, 2},
        {eCOALNE_, {{82, "2"}}, {}, 1},
        {eSLCONS, {{82, "1"}}, {}, 1}, // only a coastline is drawn radar conspicuous
        {eCOALNE_, {{82, "1"}}, {{402, "2"}}, 0},
        {eSLCONS, {}, {{402, "9"}}, 0},
        {eSLCONS, {}, {{402, "10"}}, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.objl << " " << c.strokes << " " << (c.edge.empty() ? "-" : c.edge[0].second));
        const s57::CFeature* feature = Load({c.objl, Box(200, 100, 400, 250), c.attributes, 2}, c.edge);
        list.CSP_QUAPOS01(feature);
        // The radar-conspicuous line is staged as one object too; its two strokes appear when it
        // is painted.
        ASSERT_EQ(list.Current().edgeLines.Count(), 1u);
        const CDrawingList::CEdgeLineObject& staged = *list.Current().edgeLines.head;
        if (c.strokes == 0)
        {
            EXPECT_EQ(staged.complex, 1);
            EXPECT_EQ(LineStyleName(staged), LowAccuracyLineName());
            continue;
        }
        const std::vector<SDrawCall> lines = RenderLines(feature);
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(c.strokes));
        if (c.strokes == 2)
        {
            // A wide magenta stroke under the thin coastline, both in whole pixels.
            EXPECT_EQ(lines[0].penColour, Colour(eCHMGF));
            // Three units are about 3.54 pixels, which are cut down to 3.
            EXPECT_EQ(lines[0].penWidth, std::trunc(3 * kUnit));
        }
        // The coastline must be the last stroke, so that it lies on top of the wide one. With a
        // single stroke this is the same line.
        EXPECT_EQ(lines.back().penColour, Colour(eCSTLN));
        EXPECT_NEAR(lines.back().penWidth, kUnit, 0.5);
        EXPECT_TRUE(lines.back().dashes.isEmpty());
    }
}

// Runs each case with the viewing group of the marks shown and hidden. A mark must appear only for
// a poor position in a shown group, whichever of the two procedures is called.
TEST_F(DrawingListShoreline, LowAccuracySymbolOnPoorPositionsWhenItsGroupIsShown)
{
    const auto symbol = static_cast<int>(s57::SymbolPoint::LOWACC01);
    // The name comes from the library under test and is compared with the staged symbol's name.
    const std::string name = library->GetPointSymbols().GetSymbol(symbol)->GetName().toStdString();
    const struct
    {
        const char* what;
        SRing ring;
        // Used by the area rows, whose quality stands on the edge. The point rows carry theirs in
        // the ring itself.
        Attributes edge;
        bool shoreline; // SLCONS04 rather than QUAPOS01
        bool drawn;
    } cases[] = {
        {"point 5", {eLNDMRK, {{320, 180}}, {}, 1, {{402, "5"}}}, {}, false, true},
        {"point 9", {eLNDMRK, {{320, 180}}, {}, 1, {{402, "9"}}}, {}, false, true},
        {"point 1", {eLNDMRK, {{320, 180}}, {}, 1, {{402, "1"}}}, {}, false, false},
        {"point 10", {eLNDMRK, {{320, 180}}, {}, 1, {{402, "10"}}}, {}, false, false},
        {"point none", {eLNDMRK, {{320, 180}}, {}, 1}, {}, false, false},
        {"area edge 3", {eLNDMRK, Box(200, 100, 400, 250), {}, 3}, {{402, "3"}}, false, true},
        {"area edge 1", {eLNDMRK, Box(200, 100, 400, 250), {}, 3}, {{402, "1"}}, false, false},
        {"sounding 4", {129, {{320, 180}}, {}, 1, {{402, "4"}}, {52}}, {}, false, true},
        {"shoreline point 2", {eSLCONS, {{320, 180}}, {}, 1, {{402, "2"}}}, {}, true, true},
        {"shoreline point 11", {eSLCONS, {{320, 180}}, {}, 1, {{402, "11"}}}, {}, true, false},
    };
    for (const auto& c : cases)
        for (const bool shown : {true, false})
        {
            SCOPED_TRACE(testing::Message() << c.what << (shown ? " shown" : " hidden"));
            // The group is switched before Load, which hands the settings to the list for the new
            // pass.
            settings.SetViewingGroup(31011, shown);
            const s57::CFeature* feature = Load(c.ring, c.edge);
            if (c.shoreline)
                list.CSP_SLCONS04(feature);
            else
                list.CSP_QUAPOS01(feature);
            // Not even the area rows may stage a line: outside line features, quality is shown by
            // a symbol.
            EXPECT_TRUE(list.Current().edgeLines.IsEmpty());
            const bool expected = c.drawn && shown;
            ASSERT_EQ(list.Current().symbols.Count(), expected ? 1u : 0u);
            if (!expected)
                continue;
            const CDrawingList::CSymbolObject& s = *list.Current().symbols.head;
            EXPECT_EQ(s.name.toStdString(), name);
            EXPECT_EQ(s.rotation, 0.0f);
            // Only a point has a position known beforehand; where the symbol of an area lands is
            // not checked.
            if (c.ring.prim == 1)
            {
                EXPECT_NEAR(s.position.x, 320, 1);
                EXPECT_NEAR(s.position.y, 180, 1);
            }
        }
}

// The symbols and edge lines a feature left, committed or staged, by name; new objects fall back to
// QUESMRK1 in this library, which NORTHAR1 and LIGHTS11 do not.
struct SDrawn
{
    // The comparison includes the order of the names, so a row in the tables must list its symbols
    // in the order in which Drawn collects them.
    std::vector<std::string> symbols;
    std::size_t edgeLines = 0;
    friend bool operator==(const SDrawn&, const SDrawn&) = default;
};

// Lets a failed comparison print the names and the edge count.
std::ostream& operator<<(std::ostream& out, const SDrawn& d)
{
    for (const std::string& s : d.symbols)
        out << s << " ";
    return out << "+ " << d.edgeLines << " edge lines";
}

// Commits the feature and collects what it left in the cell. It changes the list, so it can be
// called once for each loaded feature.
SDrawn Drawn(CDrawingList& list, const s57::CFeature* feature)
{
    list.CommitFeature(feature, 5);
    SDrawn drawn;
    // Every priority is searched because the symbols may wait under any of them. The names
    // therefore come out by priority first, and within one priority the upper symbols follow the
    // others.
    for (int p = 0; p < CDrawingList::kPriorityCount; ++p)
    {
        const auto& pending = list.Pending(p);
        for (const auto* chain : {&pending.symbols, &pending.upperSymbols})
            for (const auto* s = chain->head; s; s = s->next)
                drawn.symbols.push_back(s->name.toStdString());
    }
    drawn.edgeLines = list.CellEdgeLines().size();
    return drawn;
}

// Calls the procedure directly, with rows for absent, complete, broken and self-calling
// instructions. Without the attribute, a point gets the new-object symbol, a line one edge line,
// and an area both.
TEST_F(DrawingListShoreline, SymbolInstructionsOfTheFeature)
{
    const std::string newObject = "QUESMRK1";
    const struct
    {
        const char* symins; // nullptr: absent
        std::uint8_t prim;
        SDrawn drawn;
    } cases[] = {
        {nullptr, 1, {{newObject}, 0}},
        {nullptr, 2, {{}, 1}},
        {nullptr, 3, {{newObject}, 1}},
        {"SY(NORTHAR1);CS(SYMINS02)", 1, {{"NORTHAR1"}, 0}},
        {"CS(SYMINS02);SY(LIGHTS11,90)", 1, {{"LIGHTS11"}, 0}},
        {"SY(NORTHAR1);SY(LIGHTS11)", 1, {{"NORTHAR1", "LIGHTS11"}, 0}},
        {"LS(DASH,2,CHMGD);SY(NORTHAR1)", 3, {{"NORTHAR1"}, 1}},
        // What parsed before the error, then the new object.
        {"SY(NORTHAR1);XX(1);SY(LIGHTS11)", 1, {{"NORTHAR1", newObject}, 0}},
        {"SY(NORTHAR1);SY(NORTHAR1", 1, {{"NORTHAR1", newObject}, 0}},
        {"garbage", 1, {{newObject}, 0}},
        {"", 1, {{}, 0}},
        // An attribute naming this procedure again does not run it within itself.
        {"CS(OBJNAM)", 1, {{}, 0}},
        {"SY(NORTHAR1);CS(OBJNAM)", 1, {{"NORTHAR1"}, 0}},
    };
    // Stands for the table entry that is being executed; the procedure builds the feature's own
    // entry from it.
    const s57::CSymbology executing(1, false, 5, false, 0, 26250, {}, QStringLiteral("CS(SYMINS02)"),
                                    library.get());
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.symins ? c.symins : "(absent)") << " prim " << int(c.prim));
        // The object name holds the procedure's name, so the rows with "CS(OBJNAM)" lead back into
        // the procedure. The second run must return without drawing, and "SY(NORTHAR1);CS(OBJNAM)"
        // therefore leaves NORTHAR1 alone.
        Attributes attributes{{116, "SYMINS02"}};
        // A null entry leaves the attribute out altogether, which is the path that draws the new
        // object straight away.
        if (c.symins)
            attributes.emplace_back(192, c.symins);
        // A point needs a single position; lines and areas share the box.
        const std::vector<geo::POINT> where =
            c.prim == 1 ? std::vector<geo::POINT>{{320, 180}} : Box(200, 100, 400, 250);
        const s57::CFeature* feature = Load({eLNDMRK, where, attributes, c.prim});
        list.CSP_SYMINS02(feature, executing);
        const SDrawn drawn = Drawn(list, feature);
        EXPECT_EQ(drawn, c.drawn);
    }
}

// Goes through ExecuteSymbology, so that the outer entry adds its marks after the nested run has
// ended. This also shows that the nested run puts the settings and the marks flag back, since the
// outer entry could not add both marks otherwise.
TEST_F(DrawingListShoreline, SymbolInstructionsRunThroughTheEntryAddTheMarksOnce)
{
    // INFORM and DATSTA: the information and date marks, which the executing entry adds after the
    // feature's own drawing.
    settings.dateDependentMarks = true;
    settings.dateMode = 2;
    const s57::CFeature* feature =
        Load({eLNDMRK, {{320, 180}}, {{192, "SY(NORTHAR1)"}, {102, "note"}, {86, "20000101"}}, 1});
    const s57::CSymbology executing(1, false, 5, false, 0, 26250, {}, QStringLiteral("CS(SYMINS02)"),
                                    library.get());
    // If the marks were off from the start, the count below would prove nothing about them.
    ASSERT_TRUE(list.ShowsInformationMarks());
    list.ExecuteSymbology(feature, executing);
    const SDrawn drawn = Drawn(list, feature);
    // NORTHAR1, one information mark and one date mark make three. A mark added by the nested run
    // as well would raise the number, and a flag that was not restored would lower it.
    EXPECT_EQ(drawn.symbols.size(), 3u) << drawn;
    // The feature's own symbol must not be repeated when the outer entry finishes.
    EXPECT_EQ(std::count(drawn.symbols.begin(), drawn.symbols.end(), "NORTHAR1"), 1);
}

// Any one of the five information attributes, wherever it stands, gives the one mark; none gives none.
TEST_F(DrawingListShoreline, EachInformationAttributeGivesTheMarkOnce)
{
    const s57::CSymbology executing(1, false, 5, false, 0, 26250, {}, QStringLiteral("CS(SYMINS02)"),
                                    library.get());
    // Each pair is an attribute code and the symbols expected: 2 is NORTHAR1 with the mark, 1 is
    // NORTHAR1 alone. Code 116, the object name, is the counter-example that brings no mark.
    const std::pair<std::uint16_t, std::size_t> cases[] = {{102, 2}, {300, 2}, {158, 2},
                                                           {304, 2}, {120, 2}, {116, 1}};
    for (const auto& [code, symbols] : cases)
    {
        SCOPED_TRACE(code);
        // The code under test comes last, after the name and the instructions, so a search that
        // stopped too early would miss it.
        const s57::CFeature* feature =
            Load({eLNDMRK, {{320, 180}}, {{116, "name"}, {192, "SY(NORTHAR1)"}, {code, "x"}}, 1});
        ASSERT_TRUE(list.ShowsInformationMarks());
        list.ExecuteSymbology(feature, executing);
        EXPECT_EQ(Drawn(list, feature).symbols.size(), symbols);
    }
}

// Each row is a coverage area, marked by the value 1 of attribute 18. The rows vary its scale, its
// official flag and the boundary setting. The flag counts as unofficial when it reads as 0, so
// "no" keeps the official boundary.
TEST_F(DrawingListShoreline, DataCoverageBoundariesAndUnofficialData)
{
    // Without a cscale of its own the loader gives a coverage area the cell's compilation scale.
    constexpr int kCellScale = 50000;
    const struct
    {
        const char* what;
        Attributes attributes;
        bool symbolized;
        int group;
        const char* complexLine; // nullptr: the plain grey line
        bool unofficial;
        // "22000x" does not read as a number, so no scale is noted, while the trailing spaces of
        // "22000  " do no harm.
        int scale; // the coverage scale noted, 0 none
    } cases[] = {
        {"plain", {{18, "1"}, {45109, "22000"}}, false, 21030, nullptr, false, 22000},
        {"symbolized", {{18, "1"}, {45109, "22000  "}, {45110, "1"}}, true, 21030, "SCLBDY51", false, 22000},
        {"unreadable scale", {{18, "1"}, {45109, "22000x"}}, false, 21030, nullptr, false, 0},
        {"unreadable officl", {{18, "1"}, {45110, "no"}}, true, 21030, "SCLBDY51", false, kCellScale},
        {"unofficial", {{18, "1"}, {45109, "50000"}, {45110, "0"}}, false, 11060, "NONHODAT", true, 50000},
        {"unofficial symbolized", {{18, "1"}, {45110, "0"}}, true, 11060, "NONHODAT", true, kCellScale},
    };
    // The library that holds the coverage boundaries.
    const s57::CPresentationLibraries diagrams{Library(12)};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        settings.symbolizedBoundaries = c.symbolized;
        const s57::CFeature* feature = Load({eM_COVR, Box(200, 100, 400, 250), c.attributes, 3});
        // This has to follow Load, which sets the fixture's own library on the list.
        list.SetPresentationLibraries(&diagrams);
        list.CSP_DATCVR03(feature);
        // Load left the priority at 5, so the 3 comes from the procedure.
        EXPECT_EQ(list.Priority(), 3);
        EXPECT_EQ(list.ViewingGroup(), c.group);
        EXPECT_EQ(list.HasUnofficialData(), c.unofficial);
        EXPECT_EQ(list.GetCoverage().coverageScale, c.scale);
        // The rectangle lies well inside the box and must be covered exactly when a scale was
        // noted, because coverage is recorded together with its scale.
        EXPECT_EQ(list.GetCoverage().covered.IsRectCovered({280, 150, 320, 200}), c.scale != 0);
        ASSERT_EQ(list.Current().edgeLines.Count(), 1u);
        const CDrawingList::CEdgeLineObject& staged = *list.Current().edgeLines.head;
        // The unofficial rows expect NONHODAT whether or not boundaries are symbolized; the
        // official ones change with the setting.
        if (c.complexLine)
        {
            EXPECT_EQ(staged.complex, 1);
            EXPECT_EQ(LineStyleName(staged), c.complexLine);
            continue;
        }
        const std::vector<SDrawCall> lines = RenderLines(feature);
        ASSERT_EQ(lines.size(), 1u);
        // Only the rows with a plain boundary get this far: one solid stroke, one unit wide.
        EXPECT_EQ(lines[0].penColour, Colour(26)); // CHGRD
        EXPECT_NEAR(lines[0].penWidth, kUnit, 0.5);
        EXPECT_TRUE(lines[0].dashes.isEmpty());
    }
}

// Checks the areas that draw nothing and only update the coverage state. A compilation scale area
// fills the scale map, and a coverage area under the cell option feeds the tint. An area whose
// attribute 18 is 2 is no coverage and leaves everything empty, although it has a scale.
TEST_F(DrawingListShoreline, CoverageAndCompilationScaleFeedTheCoverageState)
{
    constexpr std::uint16_t eM_CSCL = 301;
    // Lies inside the box of every row, so it is covered as soon as the area was recorded.
    const geo::RECT inside{280, 150, 320, 200};
    const struct
    {
        const char* what;
        SRing ring;
        // With this set, a compilation scale area must record nothing, and a coverage area neither
        // a scale nor a boundary.
        bool cellOption;
        bool dataCoverage; // the settings' tint
        bool covered;
        bool tinted;
        // "1:12000" is not a plain number, so that row expects no entry in the map.
        std::uint32_t compilationScale; // the scale map's one key, 0 none
    } cases[] = {
        {"compilation scale",
         {eM_CSCL, Box(200, 100, 400, 250), {{80, "12000"}}, 3},
         false,
         true,
         false,
         false,
         12000},
        {"compilation scale unreadable",
         {eM_CSCL, Box(200, 100, 400, 250), {{80, "1:12000"}}, 3},
         false,
         true,
         false,
         false,
         0},
        {"no coverage",
         {eM_COVR, Box(200, 100, 400, 250), {{18, "2"}, {45109, "9000"}}, 3},
         false,
         true,
         false,
         false,
         0},
        {"cell option: coverage",
         {eM_COVR, Box(200, 100, 400, 250), {{18, "1"}, {45109, "9000"}}, 3},
         true,
         true,
         false,
         true,
         0},
        {"cell option: no tint",
         {eM_COVR, Box(200, 100, 400, 250), {{18, "1"}}, 3},
         true,
         false,
         false,
         false,
         0},
        {"cell option: scale area",
         {eM_CSCL, Box(200, 100, 400, 250), {{80, "12000"}}, 3},
         true,
         true,
         false,
         false,
         0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        settings.dataCoverage = c.dataCoverage;
        const s57::CFeature* feature = Load(c.ring);
        // Load has begun the cell without the option, so the cell is begun again with the one the
        // row asks for.
        list.BeginCell(&entry, c.cellOption);
        list.CSP_DATCVR03(feature);
        // These draw nothing of their own.
        EXPECT_TRUE(list.Current().IsEmpty());
        EXPECT_FALSE(list.HasUnofficialData());
        const auto& coverage = list.GetCoverage();
        EXPECT_EQ(coverage.covered.IsRectCovered(inside), c.covered);
        // The tint needs the setting as well as the cell option: the row with the setting off
        // expects none, although its area is a coverage.
        EXPECT_EQ(coverage.dataCoverage.IsRectCovered(inside), c.tinted);
        // Asserted, because the first entry is read below and must exist.
        ASSERT_EQ(coverage.scaleMap.size(), c.compilationScale ? 1u : 0u);
        if (c.compilationScale)
        {
            // The scale is the second half of the map's key, and the value is the region recorded
            // under it.
            EXPECT_EQ(coverage.scaleMap.begin()->first.second, c.compilationScale);
            EXPECT_TRUE(coverage.scaleMap.begin()->second.IsRectCovered(inside));
        }
    }
}
} // namespace
} // namespace shoreline_test
