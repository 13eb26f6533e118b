// The fixed symbologies: highlight keys and entries, NEWOBJ01 per primitive, the overlay filter and the
// maker's light attributes.
#include "s57/draw/CoverageTesting.h"
#include "s57/draw/GuiTesting.h"

#include "s57/Symbol.h"

#include <gtest/gtest.h>

namespace
{
using namespace s57test;
using s57::CDrawingList;

constexpr std::uint16_t eLIGHTS = 75;

// Exposes the instruction state the symbolization would set.
class CTestList : public CDrawingList
{
public:
    void SetViewingGroup(int group) { m_ViewingGroup = group; }
};

// gtest builds a new fixture for each TEST_F, so a test may change settings or cell without
// affecting the next one. Pointers from Feature() belong to the current cell: fetch them again
// after LoadShapes, which replaces it.
class DrawingListHighlight : public CGuiTest
{
protected:
    std::unique_ptr<vc::CGeoPix_MercatorWGS84> view = MakeView(640, 360);
    s57::CPresentationLibraries libraries{Library(0)};
    s57::SChartDrawSettings settings = AllGroups();
    std::unique_ptr<s57::CCell> cell;

    // Feature 0 a point, 1 a line, 2 an area.
    void LoadShapes(std::vector<std::pair<std::uint16_t, std::string>> attributes = {})
    {
        cell = std::make_unique<s57::CCell>();
        // The number after the attributes is the primitive: 1 point, 2 line, 3 area. The order of
        // the entries fixes the indices that the tests pass to Feature(), and all three shapes
        // carry the same attributes.
        LoadBytes(*cell, RingCellBytes(*view, {{eLIGHTS, {{100, 100}}, attributes, 1},
                                               {eDEPCNT, Box(200, 100, 300, 200), attributes, 2},
                                               {eLNDARE, Box(400, 100, 500, 200), attributes, 3}}));
        // A failed ASSERT leaves only this helper, not the calling test. Feature() therefore uses
        // at(), which throws on a short list instead of reading past its end.
        ASSERT_EQ(cell->GetDiscreteFeatures().size(), 3u);
    }
    const s57::CFeature* Feature(std::size_t i) const { return cell->GetDiscreteFeatures().at(i); }
};

// One feature per primitive goes straight to AddNewObjectSymbology, and the staged lists are read
// back before anything sorts or draws them.
TEST_F(DrawingListHighlight, NewObjectSymbologyByPrimitive)
{
    LoadShapes();
    struct SCase
    {
        std::size_t feature;
        std::size_t symbols;
        bool complexLines;
        // A point gets one symbol, a line only a complex line, and an area one symbol plus a plain
        // boundary. The last two flags are compared for equality, so an unexpected kind of line
        // fails as well.
        bool plainLines;
    } const cases[] = {{0, 1, false, false}, {1, 0, true, false}, {2, 1, false, true}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.feature);
        // A new list per case keeps the counts below to one feature's output.
        CTestList list;
        list.SetPresentationLibraries(&libraries);
        list.BeginPass(false, false, false, view.get(), &settings);
        list.BeginCell(nullptr, false);
        EXPECT_TRUE(list.AddNewObjectSymbology(Feature(c.feature)));
        const auto& staged = list.Current();
        ASSERT_EQ(staged.symbols.Count(), c.symbols);
        // The library's symbol 226 (NEWOBJ01, or its QUESMRK1 fallback where the library lacks it).
        const s57::CSymbol* newObject = libraries.GetLibrary(0)->GetPointSymbols().GetSymbol(226);
        // The line case stages no symbol, so there is no head to read.
        if (c.symbols)
        {
            EXPECT_EQ(staged.symbols.head->symbol, newObject);
        }
        // Both flags gather over the whole chain, because a feature may stage several edge lines
        // and their order does not matter here.
        bool complex = false, plain = false;
        for (const auto* line = staged.edgeLines.head; line; line = line->next)
        {
            complex |= line->complex != 0;
            if (line->complex == 0)
            {
                plain = true;
                EXPECT_EQ(line->colour1, 31); // CHMGD
                EXPECT_GT(line->gap, 0);      // dashed
            }
        }
        EXPECT_EQ(complex, c.complexLines);
        EXPECT_EQ(plain, c.plainLines);
        list.ReleaseCurrent();
    }
    // A hidden viewing group stages nothing and the feature is known as not drawn.
    CTestList list;
    list.SetPresentationLibraries(&libraries);
    // The first flag is true here and false in the loop above; this is the pass whose
    // KeyedFeatures() are looked up below.
    list.BeginPass(true, false, false, view.get(), &settings);
    list.BeginCell(nullptr, false);
    list.SetViewingGroup(99999);
    // The bit is cleared after BeginPass, which was given the address of settings and not a copy.
    s57::SChartDrawSettings::SetBit(settings.viewingGroups, 99999, false);
    EXPECT_FALSE(list.AddNewObjectSymbology(Feature(0)));
    EXPECT_TRUE(list.Current().IsEmpty());
    const auto* keyed = list.KeyedFeatures().Lookup(Feature(0));
    ASSERT_NE(keyed, nullptr);
    EXPECT_EQ(keyed->stage, 1);
}

// A highlight key pairs a feature's long name with a cell name, and an empty cell name matches
// whichever cell is open. The mapped value is a depth.
TEST_F(DrawingListHighlight, KeysWithoutACellHighlightInEveryCell)
{
    LoadShapes();
    const s57::LongForeignPointer name = Feature(2)->GetLongName();
    // The two entries differ in nothing but the name, so only the name can decide between them.
    const s57::SCellDirectoryEntry a{0x0105, 20000, QStringLiteral("GB5A"), 0};
    const s57::SCellDirectoryEntry b{0x0105, 20000, QStringLiteral("GB5B"), 0};
    struct SCase
    {
        const char* name;
        s57::HighlightMap keys;
        // The expected answers with cell A open, with B open and with no cell at all. A key that
        // names GB5A must fail in the last state too, while one with an empty name still matches.
        bool inA, inB, noCell;
    } const cases[] = {
        {"any cell", {{{name, QString()}, 0.0}}, true, true, true},
        {"cell A only", {{{name, QStringLiteral("GB5A")}, 0.0}}, true, false, false},
        {"another feature", {{{Feature(0)->GetLongName(), QString()}, 0.0}}, false, false, false},
        {"none", {}, false, false, false},
    };
    for (const SCase& c : cases)
    {
        CDrawingList list;
        // The keys are set once and outlive the changes of cell below: IsHighlighted judges by the
        // cell begun last.
        list.SetHighlighted(c.keys);
        list.BeginCell(&a, false);
        EXPECT_EQ(list.IsHighlighted(Feature(2)), c.inA) << c.name;
        list.BeginCell(&b, false);
        EXPECT_EQ(list.IsHighlighted(Feature(2)), c.inB) << c.name;
        list.BeginCell(nullptr, false);
        EXPECT_EQ(list.IsHighlighted(Feature(2)), c.noCell) << c.name;
    }
    // The depth travels with the key.
    CDrawingList list;
    list.SetHighlighted({{{name, QString()}, 12.5}});
    // Starts at a value other than the expected one, so 12.5 can only come from the call.
    double depth = 0;
    ASSERT_TRUE(list.GetHighlightDepth(Feature(2), depth));
    EXPECT_DOUBLE_EQ(depth, 12.5);
}

// Fixed entries stand in for a lookup when a feature is highlighted. Areas, lines and soundings
// have one; points and features without a primitive give null, which a caller has to expect.
TEST_F(DrawingListHighlight, HighlightEntriesPerPrimitive)
{
    const CDrawingList list;
    EXPECT_EQ(list.GetHighlightSymbology(s57::ePrimitivePoint), nullptr); // no library yet
    CDrawingList withLibrary;
    withLibrary.SetPresentationLibraries(&libraries);
    struct SCase
    {
        int primitive;
        const char* text;
    } const cases[] = {{s57::ePrimitiveArea, "AC(LITGN,3);LS(SOLD,2,CHGRN)"},
                       {s57::ePrimitiveLine, "LS(SOLD,2,CHGRN)"},
                       {s57::ePrimitiveSounding, "SY(QUESMRK1)"}};
    for (const SCase& c : cases)
    {
        const s57::CSymbology* entry = withLibrary.GetHighlightSymbology(c.primitive);
        // Stops the test before the entry is dereferenced.
        ASSERT_NE(entry, nullptr) << c.text;
        EXPECT_EQ(entry->GetDisplayPriority(), 9);
        EXPECT_EQ(entry->GetViewingGroup(), 1u);
        EXPECT_FALSE(entry->IsOverRadar());
        EXPECT_EQ(entry->GetInstructionText(), QString::fromLatin1(c.text));
        // Built once: the same entry on every call.
        EXPECT_EQ(withLibrary.GetHighlightSymbology(c.primitive), entry);
    }
    EXPECT_EQ(withLibrary.GetHighlightSymbology(s57::ePrimitivePoint), nullptr);
    EXPECT_EQ(withLibrary.GetHighlightSymbology(s57::ePrimitiveNone), nullptr);
}

// The same cell is drawn without and with the key. The first run proves that nothing else puts
// this colour at priority 9, so the second can credit it to the highlight.
TEST_F(DrawingListHighlight, HighlightedAreaGetsTheGreenEntryAtPriorityNine)
{
    LoadShapes();
    for (const bool highlighted : {false, true})
    {
        CDrawingList list;
        list.SetPresentationLibraries(&libraries);
        if (highlighted)
            list.SetHighlighted(HighlightKeys({Feature(2)}));
        DrawPass(list, *cell, *view, settings);
        bool green = false;
        // Walks all buckets instead of stopping at the first with priority 9, so the result does
        // not depend on how the fills are spread over them.
        for (int i = 0; i < list.GetBucketCount(); ++i)
            if (list.GetBucket(i).priority == 9)
                for (const auto* fill = list.GetBucket(i).lists.areaFills.head; fill; fill = fill->next)
                    green |= fill->colour == 38; // LITGN
        EXPECT_EQ(green, highlighted);
    }
}

// An overlay feature is first refused and queued, then offered again during the replay of a band.
// Whether it shows depends on the cells it names, the cells begun in this pass and two viewing
// groups.
TEST_F(DrawingListHighlight, OverlayFeaturesWaitForTheirBandAndShowByGroup)
{
    struct SCase
    {
        const char* name;
        // Comma-separated cell names for attribute 22284. An empty string leaves the attribute out
        // altogether.
        std::string encaff;
        std::vector<QString> loaded;
        // By the cases, 50001 governs a feature that names no cell or a loaded one, and 50002 one
        // that names an absent cell of the replayed band. With GB5X01 loaded, 50002 alone is not
        // enough. In "x 1A5" the 1 and A pass for the two capitals and 5 is the band.
        bool group50001, group50002;
        bool accepted;
    } const cases[] = {
        {"empty, 50001 on", "", {}, true, false, true},
        {"empty, only 50002 on", "", {}, false, true, false},
        {"names a cell of band 5", "GB5X01", {}, false, true, true},
        {"names a loaded cell", "GB5X01,GB5X02", {"GB5X02"}, true, false, true},
        {"a loaded cell decides, not the band", "GB5X01", {"GB5X01"}, false, true, false},
        {"lower case matches no band", "gb5x01", {}, true, true, false},
        {"digits count as capitals", "x 1A5", {}, false, true, true},
        {"band 4 cell", "GB4X01", {}, true, true, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<std::uint16_t, std::string>> attributes;
        if (!c.encaff.empty())
            attributes.emplace_back(22284, c.encaff);
        LoadShapes(attributes);
        // A copy, so the group bits of one case do not reach the next.
        s57::SChartDrawSettings groups = settings;
        s57::SChartDrawSettings::SetBit(groups.viewingGroups, 50001, c.group50001);
        s57::SChartDrawSettings::SetBit(groups.viewingGroups, 50002, c.group50002);
        CDrawingList list;
        list.BeginPass(false, false, false, view.get(), &groups);
        for (std::size_t i = 0; i < c.loaded.size(); ++i)
        {
            const s57::SCellDirectoryEntry entry{0x0105, 0, c.loaded[i], 0};
            list.BeginCell(&entry, false);
        }
        // With nothing listed as loaded, an unrelated cell is begun, so a cell is open but none
        // that the feature names.
        if (c.loaded.empty())
        {
            const s57::SCellDirectoryEntry entry{0x0105, 0, QStringLiteral("FR5Z09"), 1};
            list.BeginCell(&entry, false);
        }
        // Outside the replay the feature only waits.
        EXPECT_FALSE(list.AcceptOverlayFeature(Feature(0)));
        ASSERT_EQ(list.GetWaitingOverlayFeatures().size(), 1u);
        // The 5 is the band compared with the digit in the cell name, which is why GB4X01 is
        // refused even with both groups on.
        list.SetOverlayReplay(true, 5);
        EXPECT_EQ(list.AcceptOverlayFeature(Feature(0)), c.accepted);
        list.SetOverlayReplay(false, 5);
        // Acceptance takes the feature off the waiting list; a refused one stays there after the
        // replay ends.
        EXPECT_EQ(list.GetWaitingOverlayFeatures().empty(), c.accepted);
    }
}

TEST_F(DrawingListHighlight, LightAttributesOfTheFeatureAndOfItsPoint)
{
    // Feature attributes: xarcrd 45106 and musltr 45115; the point's floatv and muuslt live on its node,
    // which a feature attribute does not stand for.
    LoadShapes({{45106, "1"}, {45115, "3"}, {45102, "1"}, {45107, "1"}});
    EXPECT_TRUE(s57::HasExtendedArcRadius(Feature(0)));
    EXPECT_EQ(s57::GetUnsectoredLightRank(Feature(0)), 3);
    EXPECT_FALSE(s57::IsFloatingLight(Feature(0)));
    EXPECT_FALSE(s57::HasMultipleUnsectoredLights(Feature(0)));
    // The area carries the same attributes as the point, so only its primitive makes the answer
    // false.
    EXPECT_FALSE(s57::IsFloatingLight(Feature(2))); // not a point
    // The last member holds the node's attributes. The feature's own list is empty, so both
    // answers below must come from the point.
    SRing light{eLIGHTS, {{100, 100}}, {}, 1, {{45102, "1"}, {45107, "1"}}};
    cell = std::make_unique<s57::CCell>();
    LoadBytes(*cell, RingCellBytes(*view, {light}));
    EXPECT_TRUE(s57::IsFloatingLight(Feature(0)));
    EXPECT_TRUE(s57::HasMultipleUnsectoredLights(Feature(0)));
    LoadShapes();
    EXPECT_FALSE(s57::HasExtendedArcRadius(Feature(0)));
    // Zero means that no rank is given; CSP_LIGHTS06 tests for it before it shifts the text.
    EXPECT_EQ(s57::GetUnsectoredLightRank(Feature(0)), 0);
    EXPECT_FALSE(s57::HasExtendedArcRadius(nullptr));
}
} // namespace

namespace
{
// One feature holds both soundings, so the name in the key cannot tell them apart; the depth
// stored with the key picks the one to box.
TEST_F(DrawingListHighlight, HighlightedSoundingBoxesTheSoundingOfItsDepth)
{
    cell = std::make_unique<s57::CCell>();
    // The depths are given in tenths: 52 and 104 are the 5.2 and 10.4 of the cases.
    LoadBytes(*cell, RingCellBytes(*view, {{eSOUNDG, {{100, 100}, {300, 200}}, {}, 1, {}, {52, 104}}}));
    ASSERT_EQ(cell->GetDiscreteFeatures().size(), 1u);
    const s57::CFeature* soundings = Feature(0);
    const auto render = [&](double depth, int unit)
    {
        s57::SChartDrawSettings s = settings;
        s.heightUnit = unit;
        CDrawingList list;
        list.SetPresentationLibraries(&libraries);
        list.SetHighlighted({{{soundings->GetLongName(), QString()}, depth}});
        DrawPass(list, *cell, *view, s);
        return RenderImage(list, *libraries.GetLibrary(0), 1, 640, 360);
    };
    // Pixels that differ from the picture without any box, near each sounding.
    const auto boxed = [](const QImage& a, const QImage& b, int cx, int cy)
    {
        int n = 0;
        // A window of 25 by 25 pixels. Around (100, 100) and (300, 200) the two windows neither
        // overlap nor leave the 640 by 360 image.
        for (int y = cy - 12; y <= cy + 12; ++y)
            for (int x = cx - 12; x <= cx + 12; ++x)
                n += a.pixel(x, y) != b.pixel(x, y);
        return n > 0;
    };
    struct SCase
    {
        double depth;
        int unit;
        bool first, second;
    } const cases[] = {
        {5.2, 12, true, false},
        {10.4, 12, false, true},
        {5.205, 12, true, false}, // within a centimetre
        {5.2, 5, true, false},    // sized from the number font in other units
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.depth) + " unit " + std::to_string(c.unit));
        // 7.0 matches neither sounding, so the reference is drawn with a highlight key set but
        // without a box. Both pictures use the same unit, which leaves the box as the only
        // difference.
        const QImage none = render(7.0, c.unit);
        const QImage image = render(c.depth, c.unit);
        EXPECT_EQ(boxed(image, none, 100, 100), c.first);
        EXPECT_EQ(boxed(image, none, 300, 200), c.second);
    }
}
} // namespace
