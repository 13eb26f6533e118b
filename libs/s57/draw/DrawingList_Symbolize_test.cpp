#include "s57/draw/DrawTesting.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using s57::CDrawingList;
using namespace s57test;

// Colour tokens of the tests.
enum : int
{
    eNODTA = 21,
    eCHGRD = 26,
    eCHMGD = 31,
    eCHBLK = 25,
    eESYLD = 96,
    eCSTLN = 46,
    eDEPVS = 54
};

struct SEdgeDraw
{
    int priority;
    int colour;
    int dash;
    int gap;
    float width;
    friend bool operator==(const SEdgeDraw&, const SEdgeDraw&) = default;
};

std::vector<SEdgeDraw> EdgeLines(const CDrawingList& list)
{
    std::vector<SEdgeDraw> found;
    for (int b = 0; b < list.GetBucketCount(); ++b)
        for (auto* e = list.GetBucket(b).lists.edgeLines.head; e; e = e->next)
            found.push_back({e->displayPriority, e->colour1, e->dash, e->gap, e->width1});
    return found;
}

class DrawingListSymbolize : public ::testing::Test
{
protected:
    void Load(const std::map<std::uint16_t, std::vector<std::pair<std::uint16_t, std::string>>>& extra = {})
    {
        cell = std::make_unique<s57::CCell>();
        LoadBytes(*cell, DrawCellBytes(extra));
        ASSERT_EQ(cell->GetDiscreteFeatures().size(), 6u);
    }
    const s57::CFeature* Feature(std::size_t i) const { return cell->GetDiscreteFeatures()[i]; }
    // The feature that the writer put at index i.
    const s57::CFeature* ByRecord(std::uint32_t i) const
    {
        for (const s57::CFeature* f : cell->GetDiscreteFeatures())
            if (f->GetLongName().FIDN == i + 1)
                return f;
        return nullptr;
    }
    void Pass(int kind, bool recordHits = false)
    {
        libraries = std::make_unique<s57::CPresentationLibraries>(Library(kind));
        list.SetPresentationLibraries(libraries.get());
        DrawPass(list, *cell, *view, settings, recordHits);
    }

    std::unique_ptr<s57::CCell> cell;
    std::unique_ptr<vc::CGeoPix_MercatorWGS84> view = MakeView(640, 360);
    s57::SChartDrawSettings settings = AllGroups();
    std::unique_ptr<s57::CPresentationLibraries> libraries;
    CDrawingList list;
};

std::vector<std::pair<int, int>> Fills(const CDrawingList& list)
{
    std::vector<std::pair<int, int>> found; // bucket priority, colour (-1 for a pattern)
    for (int b = 0; b < list.GetBucketCount(); ++b)
        for (auto* f = list.GetBucket(b).lists.areaFills.head; f; f = f->next)
            found.emplace_back(list.GetBucket(b).priority, f->kind == 0 ? f->colour : -1);
    return found;
}

std::vector<int> BucketPriorities(const CDrawingList& list)
{
    std::vector<int> found;
    for (int b = 0; b < list.GetBucketCount(); ++b)
        found.push_back(list.GetBucket(b).priority);
    return found;
}

constexpr float kUnit = 100 * 0.011810938f; // one line unit at 100 pixels per inch

TEST_F(DrawingListSymbolize, WorldLibraryDrawsEachSharedEdgeOnceByTheHighestPriority)
{
    Load();
    Pass(0);
    // Land falls back to a dashed magenta outline at 5, the shallow area is solid grey at 1, the lake
    // grey at 2 and the coastline dashed at 7 on the middle edge, which all three want: it is drawn once.
    const std::vector<SEdgeDraw> expected{{7, eCSTLN, 10, 5, kUnit},      {5, eCHMGD, 10, 5, kUnit},
                                          {5, eCHMGD, 10, 5, kUnit},      {5, eCHMGD, 10, 5, kUnit},
                                          {2, eCHGRD, 100, 0, kUnit},     {1, eCHGRD, 100, 0, 2 * kUnit},
                                          {1, eCHGRD, 100, 0, 2 * kUnit}, {1, eCHGRD, 100, 0, 2 * kUnit}};
    std::vector<SEdgeDraw> edges = EdgeLines(list);
    const auto byPriority = [](const SEdgeDraw& a, const SEdgeDraw& b) { return a.priority > b.priority; };
    std::stable_sort(edges.begin(), edges.end(), byPriority);
    EXPECT_EQ(edges, expected);
    // Land's question-mark pattern, the lake's fill, the shallow area's fill and pattern; the depth area
    // with depths and the contour go to their procedures, which draw nothing yet.
    EXPECT_EQ(Fills(list), (std::vector<std::pair<int, int>>{{5, -1}, {2, eDEPVS}, {1, eNODTA}, {1, -1}}));
    EXPECT_EQ(BucketPriorities(list), (std::vector<int>{7, 5, 2, 1}));
}

TEST_F(DrawingListSymbolize, EqualPrioritiesBothDrawAndAHigherOneHidesTheSecond)
{
    Load();
    // The land library: land at 0, the depth areas and lines fall back to priority 5, the coastline and
    // contour to a complex line. On the middle edge the shallow area's dashes and the coastline's complex
    // line share priority 5; the land's black outline at 0 loses.
    Pass(2);
    int middle = 0;
    for (int b = 0; b < list.GetBucketCount(); ++b)
        for (auto* e = list.GetBucket(b).lists.edgeLines.head; e; e = e->next)
            if (e->displayPriority == 5 && (e->complex == 1 || e->colour1 == eCHMGD))
                ++middle;
    // Shallow area: 4 edges dashed; deep pool: 1; coastline and contour: 1 complex each.
    EXPECT_EQ(middle, 4 + 1 + 2);
    EXPECT_EQ(Fills(list), (std::vector<std::pair<int, int>>{{5, -1}, {5, -1}, {2, eDEPVS}, {0, eESYLD}}));
    // Land keeps its three own edges in black, the lake its outline in its own colour.
    std::vector<SEdgeDraw> low;
    for (const SEdgeDraw& e : EdgeLines(list))
        if (e.priority < 5)
            low.push_back(e);
    EXPECT_EQ(low, (std::vector<SEdgeDraw>{{2, eDEPVS, 100, 0, kUnit},
                                           {0, eCHBLK, 100, 0, kUnit},
                                           {0, eCHBLK, 100, 0, kUnit},
                                           {0, eCHBLK, 100, 0, kUnit}}));
}

TEST_F(DrawingListSymbolize, ViewingGroupAndMinimumScaleDecideAndRecordWhyNot)
{
    // Display scale 20000 against the land's SCAMIN.
    struct SCase
    {
        const char* scamin;
        bool ignore;
        int stage;
    } cases[] = {{"20000", false, 0}, {"19999", false, 2}, {"19999", true, 0},
                 {"abc", false, 0},   {"4294967295", false, 0}};
    for (const SCase& c : cases)
    {
        Load({{0, {{133, c.scamin}}}});
        settings.ignoreScamin = c.ignore;
        Pass(2, true);
        const auto* keyed = list.KeyedFeatures().Lookup(ByRecord(0));
        ASSERT_NE(keyed, nullptr) << c.scamin;
        EXPECT_EQ(keyed->stage, c.stage) << c.scamin;
        EXPECT_EQ(keyed->areaPriority, c.stage == 0 ? 0 : 255) << c.scamin;
    }
    settings = AllGroups();
    s57::SChartDrawSettings::SetBit(settings.viewingGroups, 12010, false);
    Load();
    Pass(2, true);
    EXPECT_EQ(list.KeyedFeatures().Lookup(ByRecord(0))->stage, 1);
    const auto fills = Fills(list);
    EXPECT_TRUE(std::none_of(fills.begin(), fills.end(), [](auto f) { return f.second == eESYLD; }));
}

TEST_F(DrawingListSymbolize, DateAttributesAgainstThePassDate)
{
    const auto date = [](int y, int m, int d) { return pvc::CDateTime::FromLocalDate(y, m, d, 0.5, pvc::CTimeZone::GetDefault(), 2); };
    struct SCase
    {
        std::vector<std::pair<std::uint16_t, std::string>> attributes;
        int mode;
        pvc::CDateTime when;
        int validity;
    } cases[] = {
        {{{119, "--0401"}, {118, "--0930"}}, 1, date(2024, 6, 15), 1},
        {{{119, "--0401"}, {118, "--0930"}}, 1, date(2024, 12, 15), 2},
        {{{119, "--0401"}, {118, "--0930"}}, 2, date(2024, 12, 15), 1},
        {{{86, "garbage"}}, 1, date(2024, 6, 15), 0},
        {{{86, "20300101"}}, 1, date(2024, 6, 15), 2},
        {{{86, "20240615"}}, 1, date(2024, 6, 15), 1},
        {{{85, "20240614"}}, 1, date(2024, 6, 15), 2},
        {{{85, "20240615"}}, 1, date(2024, 6, 15), 1},
        {{}, 1, date(2024, 6, 15), 0},
    };
    for (const SCase& c : cases)
    {
        Load({{0, c.attributes}});
        settings.dateMode = c.mode;
        settings.date = c.when;
        Pass(2, true);
        EXPECT_EQ(list.GetDateValidity(ByRecord(0)), c.validity) << c.attributes.size() << " " << c.mode;
        // Not in force: no look-up counts, and the land is kept as not drawn for that reason.
        EXPECT_EQ(list.KeyedFeatures().Lookup(ByRecord(0))->stage, c.validity == 2 ? 3 : 0);
    }
}

// Features given in one call, however few (the look-ahead reaches further than some of these lists) and
// with null ones among them, draw and record what adding them one by one draws and records.
TEST_F(DrawingListSymbolize, FeaturesInOneCallDrawWhatTheyDrawOneByOne)
{
    Load();
    const auto library = Library(0);
    const s57::CPresentationLibraries shared(library);
    const s57::SCellDirectoryEntry entry{0x0100, 50000};
    const auto pass = [&](CDrawingList& target, const auto& add) {
        target.SetPresentationLibraries(&shared);
        target.BeginPass(true, false, false, view.get(), &settings);
        target.BeginCell(&entry, false);
        add();
        target.EndCell(entry.usage, 0);
    };
    const std::vector<s57::CFeature*>& all = cell->GetDiscreteFeatures();
    for (std::size_t count = 0; count <= all.size(); ++count)
        for (const bool nulls : {false, true})
        {
            std::vector<const s57::CFeature*> features(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(count));
            if (nulls)
            {
                features.insert(features.begin() + static_cast<std::ptrdiff_t>(count / 2), nullptr);
                features.push_back(nullptr);
            }
            CDrawingList one;
            pass(one, [&] {
                for (const s57::CFeature* feature : features)
                    one.AddFeature(feature);
            });
            CDrawingList many;
            pass(many, [&] { many.AddFeatures(features); });
            EXPECT_EQ(EdgeLines(many), EdgeLines(one)) << count << nulls;
            EXPECT_EQ(Fills(many), Fills(one)) << count << nulls;
            EXPECT_EQ(BucketPriorities(many), BucketPriorities(one)) << count << nulls;
            EXPECT_EQ(many.KeyedFeatures().GetCount(), one.KeyedFeatures().GetCount()) << count << nulls;
            EXPECT_EQ(RenderImage(many, *library, 1, 640, 360), RenderImage(one, *library, 1, 640, 360))
                << count << nulls;
        }
}

// Counts the calls that reach the application's procedures.
class CHookList : public CDrawingList
{
public:
    void ExecuteExtensionProcedure(const s57::CFeature*, int number) override { numbers.push_back(number); }
    std::vector<int> numbers;
};

TEST_F(DrawingListSymbolize, LeadingProcedureRunsEvenWhenTheGroupIsHidden)
{
    Load();
    CHookList hook;
    libraries = std::make_unique<s57::CPresentationLibraries>(Library(2));
    hook.SetPresentationLibraries(libraries.get());
    s57::SCellDirectoryEntry entry{0x0100, 50000};
    hook.BeginPass(false, false, false, view.get(), &settings);
    hook.BeginCell(&entry, false);
    const s57::CSymbology symbology(3, true, 4, false, 0, 12010, {}, QStringLiteral("CS(VESSEL02);AC(CHRED)"),
                                    libraries->GetLibrary(0).get());
    const s57::CFeature* land = ByRecord(0);
    EXPECT_TRUE(hook.ExecuteSymbology(land, symbology));
    EXPECT_EQ(hook.numbers, (std::vector<int>{17 - 23}));
    EXPECT_EQ(hook.Pending(0).areaFills.Count(), 1u);

    s57::SChartDrawSettings::SetBit(settings.viewingGroups, 10000, false);
    hook.SetDisplayPriority(3);
    const s57::CSymbology hidden(3, true, 4, false, 0, 10000, {}, QStringLiteral("CS(VESSEL02);AC(CHRED)"),
                                 libraries->GetLibrary(0).get());
    hook.numbers.clear();
    EXPECT_FALSE(hook.ExecuteSymbology(land, hidden));
    EXPECT_EQ(hook.numbers.size(), 1u);
    EXPECT_TRUE(hook.Current().IsEmpty());
}

TEST_F(DrawingListSymbolize, TransparencyFromTheAttributesFirstDigitElseTheLiteral)
{
    struct SCase
    {
        const char* catcoa;
        int transparency;
    } cases[] = {{"2", 2}, {"3x", 3}, {"x", 1}, {"7", 1}};
    for (const SCase& c : cases)
    {
        Load({{0, {{15, c.catcoa}}}});
        Pass(2);
        const s57::CSymbology entry(3, true, 4, false, 0, 12010, {}, QStringLiteral("AC(CHBLK,CATCOA=1)"),
                                    libraries->GetLibrary(0).get());
        ASSERT_TRUE(entry.IsParsed());
        list.Current().Release();
        list.SetDisplayPriority(4);
        ASSERT_TRUE(list.ExecuteSymbology(ByRecord(0), entry));
        const auto* fill = list.Pending(4).areaFills.head;
        ASSERT_NE(fill, nullptr) << c.catcoa;
        EXPECT_EQ(fill->colour, eCHBLK) << c.catcoa;
        EXPECT_EQ(fill->transparency, c.transparency) << c.catcoa;
    }
}

// A cell of one land square whose southern edge lies at the given latitude (1e-7 degree).
std::string SquareCell(std::int32_t south)
{
    namespace w = zvtest::s57w;
    std::string b = w::CellDdr().Build() + w::Record(1).Field("DSID", w::Dsid()).Field("DSSI", w::Dssi()).Build() +
                    w::Record(2).Field("DSPM", w::Dspm()).Build();
    const std::pair<std::int32_t, std::int32_t> corners[] = {
        {south, -100000}, {south + 100000, -100000}, {south + 100000, 100000}, {south, 100000}};
    std::uint16_t record = 3;
    for (std::uint32_t k = 0; k < 4; ++k)
        b += w::Record(record++).Field("VRID", w::Vrid(120, k + 1)).Field("SG2D", w::Sg2d({corners[k]})).Build();
    for (std::uint32_t k = 0; k < 4; ++k)
        b += w::Record(record++)
                 .Field("VRID", w::Vrid(130, k + 1))
                 .Field("VRPT", w::Vrpt({{120, k + 1, 255, 255, 1, 255}, {120, (k + 1) % 4 + 1, 255, 255, 2, 255}}))
                 .Build();
    w::SFrid frid;
    frid.rcid = 1;
    frid.prim = 3;
    frid.objl = eLNDARE;
    frid.grup = 1;
    return b + w::Record(record)
                   .Field("FRID", w::Frid(frid))
                   .Field("FOID", w::Foid(550, 1, 1))
                   .Field("FSPT", w::Fspt({{130, 1, 1, 1, 255, 255}, {130, 2, 1, 1, 255, 255},
                                           {130, 3, 1, 1, 255, 255}, {130, 4, 1, 1, 255, 255}}))
                   .Build();
}

TEST(DrawingListLandColour, WhiteFromSixtyDegreesSouthElseTheEntrysColour)
{
    constexpr int eCHWHT = 34;
    struct SCase
    {
        std::int32_t south;
        int colour;
    } cases[] = {{-650000000, eCHWHT}, {-600000000, eCHWHT}, {-599999999, eCHBLK}, {499940000, eCHBLK}};
    const s57::CPresentationLibraries libraries(Library(2));
    const s57::CSymbology entry(3, true, 4, false, 0, 12010, {}, QStringLiteral("WC(CHBLK)"),
                                libraries.GetLibrary(0).get());
    ASSERT_TRUE(entry.IsParsed());
    const s57::SChartDrawSettings settings = AllGroups();
    for (const SCase& c : cases)
    {
        s57::CCell cell;
        LoadBytes(cell, SquareCell(c.south));
        ASSERT_EQ(cell.GetDiscreteFeatures().size(), 1u);
        auto view = MakeView(640, 360);
        view->SetCentre(Geo((c.south + 50000) / 1e7, 0), geo::NoAnchor);
        CDrawingList list;
        list.SetPresentationLibraries(&libraries);
        const s57::SCellDirectoryEntry entryOfCell{0x0100, 50000};
        list.BeginPass(false, false, false, view.get(), &settings);
        list.BeginCell(&entryOfCell, false);
        list.SetDisplayPriority(4);
        ASSERT_TRUE(list.ExecuteSymbology(cell.GetDiscreteFeatures().front(), entry));
        const auto* fill = list.Pending(4).areaFills.head;
        ASSERT_NE(fill, nullptr) << c.south;
        EXPECT_EQ(fill->colour, c.colour) << c.south;
        list.Reset();
    }
}

// Stands in for the highlight entries: a green fill over highlighted areas.
class CHighlightList : public CDrawingList
{
public:
    const s57::CSymbology* GetHighlightSymbology(int primitive) const override
    {
        return primitive == 3 ? entry.get() : nullptr;
    }
    std::unique_ptr<s57::CSymbology> entry;
};

TEST_F(DrawingListSymbolize, HighlightedAreaDrawsItsOwnEntryThenTheHighlightAtPriorityNine)
{
    constexpr int eCHGRN = 29;
    Load();
    CHighlightList highlight;
    libraries = std::make_unique<s57::CPresentationLibraries>(Library(2));
    highlight.SetPresentationLibraries(libraries.get());
    // An entry of a hidden group at a low priority: the highlight shows it all the same.
    highlight.entry = std::make_unique<s57::CSymbology>(3, true, 2, false, 0, 10000, s57::CSymbology::AttributeCombination{},
                                                        QStringLiteral("AC(CHGRN)"), libraries->GetLibrary(0).get());
    s57::SChartDrawSettings::SetBit(settings.viewingGroups, 1, true);
    highlight.SetHighlighted({ByRecord(0)});
    DrawPass(highlight, *cell, *view, settings);
    std::vector<std::pair<int, int>> landFills;
    for (const auto& [priority, colour] : Fills(highlight))
        if (colour == eCHGRN || priority == 9)
            landFills.emplace_back(priority, colour);
    EXPECT_EQ(landFills, (std::vector<std::pair<int, int>>{{9, eCHGRN}}));
    // The land's own fill stays as the plain pass draws it.
    CDrawingList plain;
    plain.SetPresentationLibraries(libraries.get());
    DrawPass(plain, *cell, *view, settings);
    auto withoutHighlight = Fills(highlight);
    std::erase(withoutHighlight, std::pair<int, int>{9, eCHGRN});
    EXPECT_EQ(withoutHighlight, Fills(plain));
}

// A cell of one sounding feature: two soundings near 50 N 0 E and one far outside any view of them.
std::string SoundingCell()
{
    namespace w = zvtest::s57w;
    w::SFrid frid;
    frid.rcid = 1;
    frid.prim = 1;
    frid.objl = 129;
    frid.grup = 2;
    return w::CellDdr().Build() + w::Record(1).Field("DSID", w::Dsid()).Field("DSSI", w::Dssi()).Build() +
           w::Record(2).Field("DSPM", w::Dspm()).Build() +
           w::Record(3)
               .Field("VRID", w::Vrid(110, 1))
               .Field("SG3D", w::Sg3d({{500010000, 10000, 125}, {499990000, -10000, 31}, {100000000, 10000, 50}}))
               .Build() +
           w::Record(4).Field("FRID", w::Frid(frid)).Field("FOID", w::Foid(550, 1, 1)).Field("FSPT", w::Fspt({{110, 1, 255, 255, 255, 255}})).Build();
}

TEST(DrawingListHiddenMarks, SoundingsThatDrewNothingGetQuestionMarksOrDoubleZeroLabels)
{
    s57::CCell cell;
    LoadBytes(cell, SoundingCell());
    ASSERT_EQ(cell.GetDiscreteFeatures().size(), 1u);
    const s57::CFeature* sounding = cell.GetDiscreteFeatures().front();
    ASSERT_EQ(sounding->GetPrimitive(), s57::ePrimitiveSounding);
    struct SCase
    {
        int unit;
        bool smallTexts;
        std::size_t labels;
        std::size_t questionMarks;
    } cases[] = {{pvc::CDistance::Feet, true, 2, 0}, {12, true, 0, 2}, {pvc::CDistance::Feet, false, 0, 0}, {12, false, 0, 0}};
    const s57::CPresentationLibraries libraries(Library(0));
    for (const SCase& c : cases)
    {
        s57::SChartDrawSettings settings = AllGroups();
        settings.heightUnit = c.unit;
        // Small texts go when the alternative style shrinks a 1:50 000 cell shown at 1:500 000.
        settings.alternativeStyle = !c.smallTexts;
        const auto view = MakeView(640, 360, c.smallTexts ? 20000 : 500000);
        const s57::SCellDirectoryEntry entry{0x0100, 50000};
        CDrawingList list;
        list.SetPresentationLibraries(&libraries);
        list.BeginPass(true, true, false, view.get(), &settings);
        list.BeginCell(&entry, false);
        list.AddHiddenFeatureMarks(sounding);
        EXPECT_EQ(list.Current().numbers.Count(), c.labels) << c.unit << c.smallTexts;
        for (const auto* n = list.Current().numbers.head; n; n = n->next)
        {
            EXPECT_EQ(n->label.mode, 1);
            EXPECT_EQ(n->label.GetText(), u"00");
            EXPECT_EQ(n->label.underline + n->label.bracket + n->label.circle + n->label.loweredLast, 0);
        }
        std::size_t questionMarks = 0;
        for (const auto* symbol = list.Current().upperSymbols.head; symbol; symbol = symbol->next)
            questionMarks += symbol->symbol && symbol->symbol == libraries.GetLibrary(0)->GetPointSymbols().GetSymbol(258) ? 1 : 0;
        EXPECT_EQ(questionMarks, c.questionMarks) << c.unit << c.smallTexts;
        list.Current().Release();
    }
}

TEST(DrawingListBoxes, IncludeUnitesPerPositionAndIgnoresEmptyRectangles)
{
    CDrawingList::CBoxSet boxes;
    const geo::SCylPoint a{500000000, 10}, b{500000000, 20};
    boxes.Include(a, {0, 0, 10, 10});
    boxes.Include(a, {5, 5, 20, 12});
    boxes.Include(b, {3, 3, 3, 9});
    boxes.Include(b, {1, 1, 2, 2});
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes.at(a), (geo::RECT{0, 0, 20, 12}));
    EXPECT_EQ(boxes.boxes.at(b), (geo::RECT{1, 1, 2, 2}));
}
} // namespace
