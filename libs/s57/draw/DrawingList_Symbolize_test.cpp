#include "s57/draw/DrawTesting.h"
#include "s57/VectorEdge.h"
#include "s57/VectorPoint.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>
#include <unordered_map>
#include <vector>

// A named home for this file's codes and helpers, which other test files also define.
namespace symbolize_test
{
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
    eDEPCN = 50,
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
    void Pass(int kind, bool recordHits = false, bool markHidden = false)
    {
        libraries = std::make_unique<s57::CPresentationLibraries>(Library(kind));
        list.SetPresentationLibraries(libraries.get());
        DrawPass(list, *cell, *view, settings, recordHits, markHidden);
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
    // The depth contour's procedure gives its edge a thin solid line at 5.
    const std::vector<SEdgeDraw> expected{{7, eCSTLN, 10, 5, kUnit},      {5, eCHMGD, 10, 5, kUnit},
                                          {5, eCHMGD, 10, 5, kUnit},      {5, eCHMGD, 10, 5, kUnit},
                                          {5, eDEPCN, 100, 0, kUnit},
                                          {2, eCHGRD, 100, 0, kUnit},     {1, eCHGRD, 100, 0, 2 * kUnit},
                                          {1, eCHGRD, 100, 0, 2 * kUnit}, {1, eCHGRD, 100, 0, 2 * kUnit}};
    std::vector<SEdgeDraw> edges = EdgeLines(list);
    const auto byPriority = [](const SEdgeDraw& a, const SEdgeDraw& b) { return a.priority > b.priority; };
    std::stable_sort(edges.begin(), edges.end(), byPriority);
    EXPECT_EQ(edges, expected);
    // Land's question-mark pattern, the lake's fill, the shallow area's fill and pattern, then the depth
    // area of 5-10 m shaded by its procedure (shallower than the safety contour: patterned too); the
    // contour's label symbol goes to 8.
    EXPECT_EQ(Fills(list), (std::vector<std::pair<int, int>>{
                               {5, -1}, {2, eDEPVS}, {1, eNODTA}, {1, -1}, {1, eDEPVS}, {1, -1}}));
    EXPECT_EQ(BucketPriorities(list), (std::vector<int>{8, 7, 5, 2, 1}));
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

// The fills that a feature made, by their hit records.
std::vector<std::pair<int, int>> FillsOf(const CDrawingList& list, const s57::CFeature* feature)
{
    std::vector<std::pair<int, int>> found; // bucket priority, colour
    for (int b = 0; b < list.GetBucketCount(); ++b)
        for (auto* f = list.GetBucket(b).lists.areaFills.head; f; f = f->next)
            if (const auto* info = CDrawingList::HitRecordOf(*f); info && info->feature == feature)
                found.emplace_back(list.GetBucket(b).priority, f->colour);
    return found;
}

TEST_F(DrawingListSymbolize, ViewingGroupAndMinimumScaleDecideAndRecordWhyNot)
{
    // Display scale 20000 against the land's SCAMIN, or against the settings' entry for its class.
    struct SCase
    {
        const char* scamin;
        bool ignore;
        std::unordered_map<int, int> entries;
        int stage;
    } cases[] = {{"20000", false, {}, 0},
                 {"19999", false, {}, 2},
                 {"19999", true, {}, 0},
                 {"abc", false, {}, 0},
                 {"4294967295", false, {}, 0},
                 {"019999", false, {}, 2},
                 {" 19999", false, {}, 2},
                 {"19999 ", false, {}, 2},
                 {"+19999", false, {}, 2},
                 {"19999x", false, {}, 0},
                 {"", false, {}, 0},
                 {"20000", false, {{eLNDARE, 19999}}, 2},
                 {"19999", false, {{eLNDARE, 20000}}, 0},
                 {"19999", false, {{eDEPARE, 20000}}, 2}};
    for (const SCase& c : cases)
    {
        Load({{0, {{133, c.scamin}}}});
        settings.ignoreScamin = c.ignore;
        settings.scaminEntries = c.entries;
        Pass(2, true);
        const auto* keyed = list.KeyedFeatures().Lookup(ByRecord(0));
        ASSERT_NE(keyed, nullptr) << c.scamin;
        EXPECT_EQ(keyed->stage, c.stage) << c.scamin;
        EXPECT_EQ(keyed->areaPriority, c.stage == 0 ? 0 : 255) << c.scamin;
        // A later reason does not replace the first.
        list.RecordKeyedFeature(ByRecord(0), 3);
        EXPECT_EQ(list.KeyedFeatures().Lookup(ByRecord(0))->stage, c.stage) << c.scamin;
    }
    // A hidden group draws nothing of the land; with marking on, its commit adds the area's mark.
    for (const bool mark : {false, true})
    {
        settings = AllGroups();
        s57::SChartDrawSettings::SetBit(settings.viewingGroups, 12010, false);
        Load();
        Pass(2, true, mark);
        EXPECT_EQ(list.KeyedFeatures().Lookup(ByRecord(0))->stage, 1);
        const std::vector<std::pair<int, int>> marks =
            mark ? std::vector<std::pair<int, int>>{{0, eDEPVS}} : std::vector<std::pair<int, int>>{};
        EXPECT_EQ(FillsOf(list, ByRecord(0)), marks) << mark;
    }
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
        // Both ends of a period are in force on their own day.
        {{{119, "--0615"}, {118, "--0930"}}, 1, date(2024, 6, 15), 1},
        {{{119, "--0401"}, {118, "--0615"}}, 1, date(2024, 6, 15), 1},
        {{{119, "--0616"}, {118, "--0930"}}, 1, date(2024, 6, 15), 2},
        {{{86, "garbage"}}, 1, date(2024, 6, 15), 0},
        {{{86, "20300101"}}, 1, date(2024, 6, 15), 2},
        {{{86, "20240615"}}, 1, date(2024, 6, 15), 1},
        {{{85, "20240614"}}, 1, date(2024, 6, 15), 2},
        {{{85, "20240615"}}, 1, date(2024, 6, 15), 1},
        {{}, 1, date(2024, 6, 15), 0},
        // The first of a code counts, wherever the codes stand; a period needs both ends.
        {{{86, "20240615"}, {86, "20300101"}}, 1, date(2024, 6, 15), 1},
        {{{118, "--0930"}, {116, "x"}, {119, "--0401"}}, 1, date(2024, 12, 15), 2},
        {{{119, "--0401"}}, 1, date(2024, 12, 15), 0},
        {{{116, "x"}, {85, "20240614"}, {86, "20240601"}}, 1, date(2024, 6, 15), 2},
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

// Plain digits are read as the attribute list's conversions read them; anything else is left to them.
TEST(DrawingListScamin, PlainDigitsReadAsTheListsConversions)
{
    const char16_t* texts[] = {u"0",  u"7",  u"019999", u"999999999", u"1000000000", u"4294967296", u"",
                               u" 5", u"5 ", u"+5",     u"-5",        u"5x",         u"\u0665"};
    for (const char16_t* text : texts)
    {
        SCOPED_TRACE(QString::fromUtf16(text).toStdString());
        s57::CListOfAttributes list;
        list.Pack({{133, QString::fromUtf16(text)}});
        const char16_t* value = nullptr;
        ASSERT_TRUE(list.FindValue(133, value));
        std::uint32_t plain = 12345;
        if (!s57::ReadPlainDigits(value, plain))
        {
            EXPECT_EQ(plain, 12345u);
            continue;
        }
        std::uint32_t asUnsigned = 0;
        int asInt = 0;
        EXPECT_TRUE(list.GetUnsigned(asUnsigned, 133));
        EXPECT_TRUE(list.GetInt(asInt, 133));
        EXPECT_EQ(plain, asUnsigned);
        EXPECT_EQ(static_cast<std::int64_t>(plain), asInt);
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

// A procedure named by an attribute runs when the table holds the name; otherwise the literal one does.
TEST_F(DrawingListSymbolize, ProcedureFromTheAttributeElseTheLiteral)
{
    struct SCase
    {
        const char* text;
        const char* objnam; // nullptr: no OBJNAM
        std::vector<int> numbers;
    } cases[] = {
        {"CS(OBJNAM)", "LEGLIN01", {4 - 23}},
        {"CS(OBJNAM)", "NOTAPROC", {}},
        {"CS(OBJNAM)", nullptr, {}},
        {"CS(OBJNAM=VESSEL02)", "LEGLIN01", {4 - 23}},
        {"CS(OBJNAM=VESSEL02)", "NOTAPROC", {17 - 23}},
        {"CS(OBJNAM=VESSEL02)", nullptr, {17 - 23}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.text) + " " + (c.objnam ? c.objnam : "-"));
        if (c.objnam)
            Load({{0, {{116, c.objnam}}}});
        else
            Load();
        CHookList hook;
        libraries = std::make_unique<s57::CPresentationLibraries>(Library(2));
        hook.SetPresentationLibraries(libraries.get());
        DrawPass(hook, *cell, *view, settings);
        const s57::CSymbology entry(3, true, 4, false, 0, 12010, {}, QString::fromLatin1(c.text),
                                    libraries->GetLibrary(0).get());
        ASSERT_TRUE(entry.IsParsed());
        hook.numbers.clear();
        hook.ExecuteSymbology(ByRecord(0), entry);
        EXPECT_EQ(hook.numbers, c.numbers);
    }
}

// Its procedure styles the feature's edges one by one, as the line procedures do; it may then move the
// feature to another viewing group.
class CEdgeProcedureList : public CDrawingList
{
public:
    void ExecuteExtensionProcedure(const s57::CFeature* feature, int) override
    {
        for (const s57::CVector_Edge* edge : static_cast<const s57::CFeature_Area*>(feature)->GetEdges())
            switch (operation)
            {
            case 0:
                AddEdgeLineStyle(*edge, 1, 2, eCHMGD, true);
                break;
            case 1:
                AddEdgeComplexLine(*edge, 0, true);
                break;
            default:
                AddEdgeDoubleLine(*edge, 3, eCHMGD, 1, eCHGRD, true);
                break;
            }
        staged = Current().edgeLines.Count();
        if (groupAfter != 0)
            m_ViewingGroup = groupAfter;
    }
    void SetScamin(int scamin) noexcept { m_Scamin = scamin; }
    void SetViewingGroup(int group) noexcept { m_ViewingGroup = group; }

    int operation = 0;
    int groupAfter = 0;
    std::size_t staged = 0;
};

// A feature outside its minimum scale, or whose procedure moved it to a hidden group, gives back what its
// procedure staged: nothing of it stays on the edges, and a later style of any priority draws each edge
// once.
TEST_F(DrawingListSymbolize, AHiddenFeaturesProcedureLeavesNothingOnTheEdges)
{
    constexpr int kHiddenGroup = 10000;
    struct SCase
    {
        bool outsideScale; // else moved to a hidden group
        int operation;
        int priority; // of the hidden feature; the visible one draws at 5
    } cases[] = {{true, 0, 3}, {true, 0, 5},  {true, 0, 6},  {true, 1, 3}, {true, 1, 6},
                 {true, 2, 5}, {false, 0, 3}, {false, 1, 5}, {false, 2, 6}};
    Load();
    libraries = std::make_unique<s57::CPresentationLibraries>(Library(2));
    const s57::CPresentationLibrary* library = libraries->GetLibrary(0).get();
    const s57::CSymbology hidden(3, true, 0, false, 0, 12010, {}, QStringLiteral("CS(VESSEL02)"), library);
    const s57::CSymbology visible(3, true, 0, false, 0, 12010, {}, QStringLiteral("LS(SOLD,1,CHBLK)"),
                                  library);
    s57::SChartDrawSettings::SetBit(settings.viewingGroups, kHiddenGroup, false);
    const s57::SCellDirectoryEntry entry{0x0100, 50000};
    const s57::CFeature* land = ByRecord(0);
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.outsideScale) + " " + std::to_string(c.operation) + " " +
                     std::to_string(c.priority));
        CEdgeProcedureList edges;
        edges.SetPresentationLibraries(libraries.get());
        edges.BeginPass(false, false, false, view.get(), &settings);
        edges.BeginCell(&entry, false);
        edges.operation = c.operation;
        edges.groupAfter = c.outsideScale ? 0 : kHiddenGroup;
        edges.SetScamin(c.outsideScale ? 10000 : -1);
        edges.SetDisplayPriority(c.priority);
        edges.SetViewingGroup(12010);
        EXPECT_FALSE(edges.ExecuteSymbology(land, hidden));
        EXPECT_EQ(edges.staged, 4u);
        EXPECT_TRUE(edges.Current().IsEmpty());

        edges.groupAfter = 0;
        edges.SetScamin(-1);
        edges.SetDisplayPriority(5);
        edges.SetViewingGroup(12010);
        ASSERT_TRUE(edges.ExecuteSymbology(land, visible));
        edges.EndCell(entry.usage, 0);
        EXPECT_EQ(EdgeLines(edges), std::vector<SEdgeDraw>(4, SEdgeDraw{5, eCHBLK, 100, 0, kUnit}));
    }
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
    highlight.SetHighlighted(HighlightKeys({ByRecord(0)}));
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

// A slave draws as it would on its own: the contour holding the coastline changes nothing.
TEST_F(DrawingListSymbolize, SlavesDrawAsTheyWouldAlone)
{
    const auto sorted = [](std::vector<SEdgeDraw> edges)
    {
        std::sort(edges.begin(), edges.end(),
                  [](const SEdgeDraw& a, const SEdgeDraw& b)
                  {
                      return std::tie(a.priority, a.colour, a.dash, a.gap, a.width) <
                             std::tie(b.priority, b.colour, b.dash, b.gap, b.width);
                  });
        return edges;
    };
    Load();
    Pass(0);
    const std::vector<SEdgeDraw> alone = sorted(EdgeLines(list));
    cell = std::make_unique<s57::CCell>();
    SDrawCellVariant variant;
    variant.slaves[5] = {4};
    LoadBytes(*cell, DrawCellBytes({}, variant));
    ASSERT_EQ(cell->GetDiscreteFeatures().size(), 5u);
    Pass(0);
    EXPECT_EQ(sorted(EdgeLines(list)), alone);
}

// On a view turned by 30 degrees a bearing from the attribute turns with the view, a literal angle does
// not; the attribute counts only where the instruction names it.
TEST_F(DrawingListSymbolize, SymbolRotationFromTheAttributeOnlyWhereTheInstructionNamesIt)
{
    struct SCase
    {
        const char* text;
        const char* orient; // nullptr: no ORIENT
        float rotation;
    } cases[] = {
        {"SY(QUESMRK1,ORIENT)", "90", 60},    {"SY(QUESMRK1,ORIENT)", nullptr, 0},
        {"SY(QUESMRK1,ORIENT=45)", "90", 60}, {"SY(QUESMRK1,ORIENT=45)", nullptr, 45},
        {"SY(QUESMRK1,45)", "90", 45},        {"SY(QUESMRK1)", "90", 0},
    };
    view->SetRotation(pvc::CBrg(30, pvc::CAngle::Degrees), geo::NoAnchor);
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.text) + " " + (c.orient ? c.orient : "-"));
        if (c.orient)
            Load({{0, {{117, c.orient}}}});
        else
            Load();
        Pass(2);
        const s57::CSymbology entry(3, true, 4, false, 0, 12010, {}, QString::fromLatin1(c.text),
                                    libraries->GetLibrary(0).get());
        ASSERT_TRUE(entry.IsParsed());
        list.SetDisplayPriority(4);
        ASSERT_TRUE(list.ExecuteSymbology(ByRecord(0), entry));
        const auto* symbol = list.Pending(4).symbols.head;
        ASSERT_NE(symbol, nullptr);
        EXPECT_NEAR(symbol->rotation, c.rotation, 1e-3);
    }
}

// Any of the five information attributes brings the information mark, and a feature in force by its
// dates the date mark (when asked for); both at priority 8, or 9 when the feature asked for a box.
TEST_F(DrawingListSymbolize, MarksComeAtEightOrAtNineWithABox)
{
    struct SCase
    {
        std::uint16_t attribute;
        const char* value;
        bool box;
        bool dateMarks;
        int priority; // -1: no mark
    } cases[] = {
        {102, "x", false, false, 8},        {300, "x", false, false, 8},      {158, "x.txt", false, false, 8},
        {304, "x.txt", false, false, 8},    {120, "x.jpg", false, false, 8},  {102, "x", true, false, 9},
        {116, "x", false, false, -1},       {86, "20000101", false, true, 8}, {86, "20000101", true, true, 9},
        {86, "20000101", false, false, -1},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.attribute) + (c.box ? " box" : "") +
                     (c.dateMarks ? " date marks" : ""));
        Load({{0, {{c.attribute, c.value}}}});
        settings.dateDependentMarks = c.dateMarks;
        Pass(2);
        const s57::CSymbology entry(3, true, 4, false, 0, 12010, {},
                                    c.box ? QStringLiteral("AC(CHRED);SL(2,CHBLK)")
                                          : QStringLiteral("AC(CHRED)"),
                                    libraries->GetLibrary(0).get());
        list.SetDisplayPriority(4);
        ASSERT_TRUE(list.ExecuteSymbology(ByRecord(0), entry));
        EXPECT_EQ(list.Pending(8).symbols.Count(), c.priority == 8 ? 1u : 0u);
        EXPECT_EQ(list.Pending(9).symbols.Count(), c.priority == 9 ? 1u : 0u);
        EXPECT_TRUE(list.Pending(4).symbols.IsEmpty());
    }
}

// Areas take the plain or the symbolized boundary table by the boundary setting, points the simplified or
// the paper-chart table by the point setting; neither setting touches the other primitive.
TEST(DrawingListLookUp, AreasFollowTheBoundarySettingAndPointsThePointSetting)
{
    s57::CCell cell;
    LoadBytes(cell, PointCellBytes());
    std::map<std::uint32_t, const s57::CFeature*> byId;
    for (const s57::CFeature* f : cell.GetDiscreteFeatures())
        byId[f->GetLongName().FIDN] = f;
    struct SCase
    {
        std::uint32_t feature;
        bool symbolizedBoundaries;
        bool simplifiedPoints;
        int priority; // 3 for the plain variant's entry, 6 for the other's
    } cases[] = {{1, false, true, 3}, {1, false, false, 3}, {1, true, true, 6},   {1, true, false, 6},
                 {7, false, true, 3}, {7, true, true, 3},   {7, false, false, 6}, {7, true, false, 6}};
    const auto view = MakeView(640, 360);
    const s57::SCellDirectoryEntry entry{0x0100, 50000};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.feature) + " " + std::to_string(c.symbolizedBoundaries) + " " +
                     std::to_string(c.simplifiedPoints));
        const auto library = Library(2);
        for (const bool plain : {true, false})
        {
            const int priority = plain ? 3 : 6;
            ASSERT_TRUE(library->AddSymbology(
                eLNDARE,
                std::make_shared<s57::CSymbology>(3, plain, priority, false, 0, 12010,
                                                  s57::CSymbology::AttributeCombination{},
                                                  QStringLiteral("AC(CHRED)"), library.get()),
                0, true));
            ASSERT_TRUE(library->AddSymbology(
                eBOYLAT,
                std::make_shared<s57::CSymbology>(1, plain, priority, false, 0, 27010,
                                                  s57::CSymbology::AttributeCombination{},
                                                  QStringLiteral("SY(QUESMRK1)"), library.get()),
                0, true));
        }
        const s57::CPresentationLibraries libraries(library);
        s57::SChartDrawSettings settings = AllGroups();
        settings.symbolizedBoundaries = c.symbolizedBoundaries;
        settings.simplifiedPoints = c.simplifiedPoints;
        CDrawingList list;
        list.SetPresentationLibraries(&libraries);
        list.BeginPass(false, false, false, view.get(), &settings);
        list.BeginCell(&entry, false);
        list.AddFeature(byId[c.feature]);
        EXPECT_FALSE(list.Pending(c.priority).IsEmpty());
        EXPECT_TRUE(list.Pending(9 - c.priority).IsEmpty());
        list.Reset();
    }
}

// The point cell with a library whose entry for buoys is a given text.
class DrawingListPoints : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LoadBytes(cell, PointCellBytes());
        for (const s57::CFeature* f : cell.GetDiscreteFeatures())
            byId[f->GetLongName().FIDN] = f;
        ASSERT_EQ(byId.size(), 9u);
    }
    void Use(CDrawingList& list, const QString& buoyEntry)
    {
        library = Library(0);
        library->AddSymbology(eBOYLAT,
                              std::make_shared<s57::CSymbology>(1, true, 4, false, 0, 27010,
                                                                s57::CSymbology::AttributeCombination{},
                                                                buoyEntry, library.get()),
                              0, true);
        libraries = std::make_unique<s57::CPresentationLibraries>(library);
        list.SetPresentationLibraries(libraries.get());
    }
    void Begin(CDrawingList& list, bool recordHits, bool markHidden = false)
    {
        list.BeginPass(recordHits, markHidden, false, view.get(), &settings);
        list.BeginCell(&entry, false);
    }
    geo::SPixelF Pixel(const s57::CFeature* point) const
    {
        geo::SPixelF p;
        view->GeoToPixel(p, static_cast<const s57::CFeature_Point*>(point)->GetPoint().GetPosition());
        return p;
    }

    s57::CCell cell;
    std::map<std::uint32_t, const s57::CFeature*> byId;
    std::unique_ptr<vc::CGeoPix_MercatorWGS84> view = MakeView(640, 360);
    s57::SChartDrawSettings settings = AllGroups();
    const s57::SCellDirectoryEntry entry{0x0100, 50000};
    std::shared_ptr<s57::CPresentationLibrary> library;
    std::unique_ptr<s57::CPresentationLibraries> libraries;
};

// A highlighted point is boxed: the box of its symbols, else a twentieth of the symbol resolution each way,
// grown by 3 pixels; a CHGRN outline of width 2 at 9 over a half-transparent UIBCK background at 8, with a
// NODTA fill under it when hits are recorded; and its symbols are drawn again over the box.
TEST_F(DrawingListPoints, AHighlightedPointIsBoxedAndDrawnAgainOverTheBox)
{
    constexpr int eCHGRN = 29, eUIBCK = 70;
    struct SCase
    {
        const char* entry;
        bool recordHits;
    } cases[] = {{"SY(QUESMRK1)", false}, {"SY(QUESMRK1)", true}, {"AC(CHRED)", false}, {"AC(CHRED)", true}};
    const s57::CFeature* buoy = byId[7];
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.entry) + (c.recordHits ? " recording hits" : ""));
        CDrawingList list;
        Use(list, QString::fromLatin1(c.entry));
        list.SetHighlighted(HighlightKeys({buoy}));
        Begin(list, c.recordHits);
        list.AddFeature(buoy);
        const int dpi = list.GetResolutions().passSymbol;
        const bool symbol = c.entry[0] == 'S';
        geo::RECT box;
        if (symbol)
        {
            ASSERT_EQ(list.Pending(9).symbols.Count(), 2u);
            box = list.Pending(9).symbols.head->GetRect();
        }
        else
        {
            // Recording hits, the box's fills count as drawn, and the point gets the mark of a point that
            // drew nothing.
            if (!c.recordHits)
            {
                EXPECT_TRUE(list.Pending(9).symbols.IsEmpty());
            }
            const geo::SPixelF p = Pixel(buoy);
            const float h = static_cast<float>(dpi / 20);
            box = {static_cast<std::int32_t>(p.x - h), static_cast<std::int32_t>(p.y - h),
                   static_cast<std::int32_t>(p.x + h + 1), static_cast<std::int32_t>(p.y + h + 1)};
        }
        const geo::RECT r{box.left - 3, box.top - 3, box.right + 3, box.bottom + 3};
        std::vector<int> colours;
        for (const auto* fill = list.Pending(8).areaFills.head; fill; fill = fill->next)
        {
            colours.push_back(fill->colour);
            EXPECT_EQ(fill->transparency, fill->colour == eUIBCK ? 2 : 0);
            EXPECT_EQ(fill->area->polygons.GetBounds(),
                      (vc::SRect{r.left, r.top, r.right - r.left, r.bottom - r.top}));
        }
        std::sort(colours.begin(), colours.end());
        const std::vector<int> expected =
            c.recordHits ? std::vector<int>{eNODTA, eUIBCK} : std::vector<int>{eUIBCK};
        EXPECT_EQ(colours, expected);
        ASSERT_EQ(list.Pending(9).lines.Count(), 1u);
        const auto* outline = list.Pending(9).lines.head;
        const auto x0 = static_cast<float>(r.left), y0 = static_cast<float>(r.top);
        const auto x1 = static_cast<float>(r.right), y1 = static_cast<float>(r.bottom);
        EXPECT_EQ(outline->polylines.points,
                  (std::vector<geo::SPixelF>{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}));
        EXPECT_EQ(outline->colour1, eCHGRN);
        EXPECT_FLOAT_EQ(outline->width1, std::max(2.0f * static_cast<float>(dpi) * 0.011810938f, 1.0f));
    }
}

// A point's symbols set its box when nothing is highlighted, or when the point or the feature being added
// (its master) is.
TEST_F(DrawingListPoints, SymbolsBoxThePointOnlyForAHighlightedPointOrMaster)
{
    const s57::CFeature* buoy = byId[7];
    const s57::CFeature* land = byId[1];
    struct SCase
    {
        std::set<const s57::CFeature*> highlighted;
        const s57::CFeature* hitKey;
        bool boxed;
    } cases[] = {{{}, buoy, true},     {{buoy}, buoy, true},  {{buoy}, land, true},
                 {{land}, land, true}, {{land}, buoy, false}, {{byId[8]}, land, false}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.highlighted.size()) + " " + std::to_string(c.hitKey == buoy) + " " +
                     std::to_string(c.boxed));
        CDrawingList list;
        Use(list, QString());
        Begin(list, false);
        const s57::CSymbology boxed(1, true, 4, false, 0, 27010, {},
                                    QStringLiteral("SL(2,CHBLK);SY(QUESMRK1)"), library.get());
        list.SetHighlighted(HighlightKeys(c.highlighted));
        list.SetHitKey(c.hitKey);
        list.SetDisplayPriority(4);
        ASSERT_TRUE(list.ExecuteSymbology(buoy, boxed));
        EXPECT_EQ(list.GetBoxes().mode, 1);
        EXPECT_EQ(list.GetBoxes().boxes.size(), c.boxed ? 1u : 0u);
    }
}

// With marking on, the commit of a feature that drew nothing of its kind adds the kind's mark: a question
// mark turned 180 degrees for a point, a solid CHGRF line of width 3 for a line, an opaque DEPVS fill for an
// area. With marking off it adds nothing.
TEST_F(DrawingListPoints, CommitMarksTheKindsThatDrewNothing)
{
    constexpr int eCHGRF = 27;
    struct SCase
    {
        std::uint32_t feature;
        bool mark;
        std::size_t symbols, edgeLines, fills;
    } cases[] = {{7, true, 1, 0, 0},  {5, true, 0, 1, 0},  {1, true, 0, 0, 1},
                 {7, false, 0, 0, 0}, {5, false, 0, 0, 0}, {1, false, 0, 0, 0}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.feature) + (c.mark ? " marking" : ""));
        CDrawingList list;
        Use(list, QString());
        Begin(list, true, c.mark);
        const s57::CFeature* feature = byId[c.feature];
        list.SetHitKey(feature);
        list.SetDisplayPriority(4);
        list.CommitFeature(feature, 4);
        const CDrawingList::SDrawObjectLists& pending = list.Pending(4);
        ASSERT_EQ(pending.symbols.Count(), c.symbols);
        ASSERT_EQ(list.CellEdgeLines().size(), c.edgeLines);
        ASSERT_EQ(pending.areaFills.Count(), c.fills);
        if (c.symbols)
        {
            EXPECT_EQ(pending.symbols.head->symbol, library->GetPointSymbols().GetSymbol(258));
            EXPECT_FLOAT_EQ(pending.symbols.head->rotation, 180);
        }
        if (c.edgeLines)
        {
            const auto* line = list.CellEdgeLines().front();
            EXPECT_EQ(line->colour1, eCHGRF);
            EXPECT_EQ(line->gap, 0);
            EXPECT_FLOAT_EQ(line->width1, 3 * kUnit);
        }
        if (c.fills)
        {
            EXPECT_EQ(pending.areaFills.head->colour, eDEPVS);
            EXPECT_EQ(pending.areaFills.head->transparency, 0);
        }
    }
}
} // namespace
} // namespace symbolize_test
