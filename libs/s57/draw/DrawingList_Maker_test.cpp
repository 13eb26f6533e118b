// The maker's overlay, survey-quality and distance-mark procedures.
#include "s57/draw/CoverageTesting.h"
#include "s57/draw/GuiTesting.h"

#include "pmx/LocaleProvider.h"
#include "s57/PresentationLibrary.h"
#include "s57/SymbolNames.h"
#include "testing/preslib/PresLibWriter.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
using namespace s57test;

// Repeated here because the procedures' own constants sit in an unnamed namespace of another
// source file and can't be reached.
constexpr std::uint16_t eM_QUAL = 308, eM_SREL = 310, eNoInfo = 21384, eTempNm = 21385, ePrelNm = 21386;
constexpr int eNODTA = 21, eCHRED = 28, eUINFB = 75;

// Opens two protected results of a procedure to the tests; it adds no state and overrides nothing,
// so the code under test runs unchanged.
class CMakerList : public s57::CDrawingList
{
public:
    int Priority() const { return m_DisplayPriority; }
    int ViewingGroup() const { return m_ViewingGroup; }
};

// What a procedure staged for the feature.
struct SStaged
{
    // Each entry pairs the colour with the transparency, in the order that the expected values in
    // the tests use.
    std::vector<std::pair<int, int>> fills; // colour, transparency
    std::vector<int> lineColours;
    std::vector<QString> texts;
    // Stays -1 when no text was staged; with several texts it holds the colour of the last one.
    int textColour = -1;
    std::vector<std::string> symbols;
};

// One point feature at the view's centre from the agency.
std::string PointCellBytes(std::uint16_t objl, std::uint16_t agency,
                           const std::vector<std::pair<std::uint16_t, std::string>>& attributes)
{
    // The records follow the order in which they refer to each other: the data description and
    // data set records, then the node, then the feature that points at the node.
    std::string b = w::CellDdr().Build() +
                    w::Record(1).Field("DSID", w::Dsid()).Field("DSSI", w::Dssi()).Build() +
                    w::Record(2).Field("DSPM", w::Dspm()).Build();
    // The node is named by the pair 110, 1. The feature's FSPT field below repeats that pair, so
    // the two must change together or the feature loses its position.
    b += w::Record(3).Field("VRID", w::Vrid(110, 1)).Field("SG2D", w::Sg2d({{500000000, 0}})).Build();
    w::SFrid frid;
    frid.rcid = 1;
    frid.prim = 1;
    frid.objl = objl;
    frid.grup = 2;
    b += w::Record(4)
             .Field("FRID", w::Frid(frid))
             .Field("FOID", w::Foid(agency, 1, 1))
             .Field("ATTF", w::Attributes(attributes))
             .Field("FSPT", w::Fspt({{110, 1, 255, 255, 255, 255}}))
             .Build();
    return b;
}

// Each test loads one feature with Load or LoadArea, calls a procedure on it, and reads the
// outcome with Staged. Settings and the library pointer persist between loads inside one test, so
// a loop over cases has to set whatever differs from case to case.
class MakerProcedures : public CGuiTest
{
protected:
    void SetUp() override
    {
        // Turns on every text group, so that a label missing from the results means the procedure
        // made none, not that its group was hidden.
        for (auto& word : settings.textGroups)
            word = ~std::uint64_t{0};
    }
    // Builds a new cell and starts a fresh pass over it. The returned feature belongs to that
    // cell, so the pointer holds only until the next Load replaces it. Settings must be ready
    // beforehand, since BeginPass already reads some of them.
    const s57::CFeature* Load(const std::string& bytes, bool recordHits = false)
    {
        cell = std::make_unique<s57::CCell>();
        LoadBytes(*cell, bytes);
        list.Reset();
        list.SetPresentationLibraries(used);
        list.BeginPass(recordHits, false, false, view.get(), &settings);
        // A null cell keeps the pass resolutions and selects the first library, which keeps
        // cell-dependent scaling out of these tests.
        list.BeginCell(nullptr, false);
        return cell->GetDiscreteFeatures().at(0);
    }
    // The box lies wholly within the 640 by 360 view, so fill, outline and label are not lost to
    // an object outside the window.
    const s57::CFeature* LoadArea(std::uint16_t objl,
                                  std::vector<std::pair<std::uint16_t, std::string>> attributes,
                                  bool recordHits = false)
    {
        return Load(RingCellBytes(*view, {{objl, Box(200, 100, 440, 260), std::move(attributes)}}),
                    recordHits);
    }
    // Flattens the linked lists of the current feature into plain containers that can be compared
    // as a whole. Call it before the next Load, because a new pass drops what was staged.
    SStaged Staged()
    {
        SStaged s;
        const auto& current = list.Current();
        for (const auto* f = current.areaFills.head; f; f = f->next)
            s.fills.emplace_back(f->colour, f->transparency);
        // An outline may be staged as edge lines or as plain lines. Both lists go into one
        // container, so the tests hold whichever way is taken.
        for (const auto* l = current.edgeLines.head; l; l = l->next)
            s.lineColours.push_back(l->colour1);
        for (const auto* l = current.lines.head; l; l = l->next)
            s.lineColours.push_back(l->colour1);
        for (const auto* t = current.texts.head; t; t = t->next)
        {
            s.texts.push_back(t->text);
            s.textColour = t->colour;
            // Checked here once, so that each test that reads a text also verifies its horizontal
            // alignment.
            EXPECT_EQ(t->hJustify, 1) << "centred";
        }
        for (const auto* y = current.symbols.head; y; y = y->next)
            s.symbols.push_back(y->name.toStdString());
        return s;
    }

    std::unique_ptr<vc::CGeoPix_MercatorWGS84> view = MakeView(640, 360);
    s57::CPresentationLibraries libraries{Library(1)};
    // Load hands this pointer to the list. A test can aim it at its own libraries before loading,
    // and must put it back before they go out of scope.
    const s57::CPresentationLibraries* used = &libraries;
    s57::SChartDrawSettings settings = AllGroups();
    std::unique_ptr<s57::CCell> cell;
    CMakerList list;
};

// Overlays draw a 75 % fill and an outline in the colour of their class, named when they have a name,
// and only what the overlay filter lets through.
TEST_F(MakerProcedures, OverlaysFillAndOutlineInTheirClassColour)
{
    struct SCase
    {
        const char* name;
        std::uint16_t objl;
        bool accepted;
        bool group50003;
        const char* objnam; // nullptr: none
        int colour;         // -1: nothing drawn
    };
    const SCase cases[] = {
        {"preliminary, 50003 off", ePrelNm, true, false, nullptr, eCHRED},
        {"preliminary, 50003 on", ePrelNm, true, true, nullptr, eUINFB},
        {"temporary", eTempNm, true, true, "Cable works", eCHRED},
        {"temporary, rejected", eTempNm, false, true, "Cable works", -1},
        {"no information", eNoInfo, true, false, nullptr, eNODTA},
        {"another class", eM_COVR, true, true, "Named", -1},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Both bits are written for each case, on or off, because the settings outlive the turn of
        // the loop and a bit left on would leak into the next case.
        s57::SChartDrawSettings::SetBit(settings.viewingGroups, 50003, c.group50003);
        // The filter lets loaded cells' overlays through while group 50001 is shown.
        s57::SChartDrawSettings::SetBit(settings.viewingGroups, 50001, c.accepted);
        std::vector<std::pair<std::uint16_t, std::string>> attributes;
        if (c.objnam)
            attributes.emplace_back(116, c.objnam);
        const s57::CFeature* feature = LoadArea(c.objl, attributes);
        // Replay is switched on just around the call and off again afterwards, so that the next
        // load starts without it.
        list.SetOverlayReplay(true, 5);
        list.CSP_bio___01(feature);
        list.SetOverlayReplay(false, 5);
        const SStaged s = Staged();
        // Checked before the branch on drawing, because acceptance and drawing are separate:
        // "another class" is accepted and gets group 1 but draws nothing, while the rejected
        // notice gets 0.
        EXPECT_EQ(list.ViewingGroup(), c.accepted ? 1 : 0);
        if (c.colour < 0)
        {
            EXPECT_TRUE(s.fills.empty());
            EXPECT_TRUE(s.lineColours.empty());
            EXPECT_TRUE(s.texts.empty());
            continue;
        }
        EXPECT_EQ(list.Priority(), 7);
        // Comparing the whole vector also proves that there is just one fill.
        EXPECT_EQ(s.fills, (std::vector<std::pair<int, int>>{{c.colour, 3}}));
        // The number of line objects is left open, as it depends on how the outline is split;
        // there must be at least one, and all must have the right colour.
        ASSERT_FALSE(s.lineColours.empty());
        for (const int colour : s.lineColours)
            EXPECT_EQ(colour, c.colour);
        if (c.objnam)
        {
            EXPECT_EQ(s.texts, std::vector<QString>{QString::fromLatin1(c.objnam)});
            EXPECT_EQ(s.textColour, c.colour);
        }
        else
            EXPECT_TRUE(s.texts.empty());
    }
}

// Quality and reliability areas of one survey source: outlined (filled in a hit pass) and labelled with
// the zone of confidence, the survey year or the smaller scale.
TEST_F(MakerProcedures, SurveyQualityAreasOfOneSourceAreLabelled)
{
    using A = std::vector<std::pair<std::uint16_t, std::string>>;
    struct SCase
    {
        const char* name;
        std::uint16_t objl;
        A attributes;
        bool drawn;
        const char* label; // "" none
    };
    // The rows cover the order of choice as well as each label: zone 1 wins over a source date,
    // and a survey end year wins over a scale. Category 7 lies outside the six zones and falls
    // back to the year 2001. "92" is too short for a year and "19x2" has a letter in its first
    // four characters, so both areas are drawn without a label.
    const SCase cases[] = {
        {"zone B", eM_QUAL, {{148, "US,US,graph"}, {72, "3"}}, true, "B"},
        {"zone A1 before the year",
         eM_QUAL,
         {{148, "US,US,graph"}, {72, "1"}, {147, "19920315"}},
         true,
         "A1"},
        {"year of SORDAT", eM_QUAL, {{148, "US,US,graph"}, {147, "19920315"}}, true, "1992"},
        {"zone out of range", eM_QUAL, {{148, "US,US,graph"}, {72, "7"}, {147, "2001"}}, true, "2001"},
        {"short SORDAT", eM_QUAL, {{148, "US,US,graph"}, {147, "92"}}, true, ""},
        {"SORDAT not a year", eM_QUAL, {{148, "US,US,graph"}, {147, "19x2"}}, true, ""},
        {"other source", eM_QUAL, {{148, "FR,FR,graph"}, {72, "3"}}, false, ""},
        {"no source", eM_QUAL, {{72, "3"}}, false, ""},
        {"US without comma", eM_QUAL, {{148, "USA"}, {72, "3"}}, false, ""},
        {"smaller scale", eM_SREL, {{148, "US,US,surv"}, {134, "20000"}, {135, "10000"}}, true, "1:10,000"},
        {"one scale", eM_SREL, {{148, "US,US,surv"}, {135, "25000"}}, true, "1:25,000"},
        {"survey end year first",
         eM_SREL,
         {{148, "US,US,surv"}, {151, "20050601"}, {134, "20000"}},
         true,
         "2005"},
        {"no scale", eM_SREL, {{148, "US,US,surv"}, {151, "x"}}, true, ""},
        {"another class", eM_COVR, {{148, "US,US,graph"}, {72, "3"}}, false, ""},
    };
    // The scale label uses the user's number format, so the locale is fixed for the scope of this
    // test; otherwise "1:10,000" would depend on the machine.
    pmx::CScopedLocaleProvider locale(pmx::CFixedLocaleProvider::EnglishUS());
    // Each case runs as a drawing pass and as a hit pass. Only the area itself changes between
    // them; the label and the rejection of a feature must be the same in both.
    for (const SCase& c : cases)
        for (const bool hits : {false, true})
        {
            SCOPED_TRACE(testing::Message() << c.name << (hits ? ", hit pass" : ""));
            list.CSP_sdd___01(LoadArea(c.objl, c.attributes, hits));
            const SStaged s = Staged();
            if (!c.drawn)
            {
                EXPECT_TRUE(s.fills.empty());
                EXPECT_TRUE(s.lineColours.empty());
                EXPECT_TRUE(s.texts.empty());
                continue;
            }
            if (hits)
            {
                EXPECT_EQ(s.fills, (std::vector<std::pair<int, int>>{{eCHRED, 3}}));
                EXPECT_TRUE(s.lineColours.empty());
            }
            else
            {
                EXPECT_TRUE(s.fills.empty());
                ASSERT_FALSE(s.lineColours.empty());
                for (const int colour : s.lineColours)
                    EXPECT_EQ(colour, eCHRED);
            }
            // An empty label still means that the area is drawn, which is why it is tested apart
            // from drawn.
            if (*c.label)
            {
                EXPECT_EQ(s.texts, std::vector<QString>{QString::fromLatin1(c.label)});
                EXPECT_EQ(s.textColour, eCHRED);
            }
            else
                EXPECT_TRUE(s.texts.empty());
        }
}

// Loads the same attributes as the "smaller scale" row above, so the grouping sign is all that
// differs: 10000 becomes "10.000" in place of "10,000".
TEST_F(MakerProcedures, ReliabilityScaleFollowsTheUsersNumberFormat)
{
    pmx::CScopedLocaleProvider locale(pmx::CFixedLocaleProvider::GermanDE());
    list.CSP_sdd___01(LoadArea(eM_SREL, {{148, "US,US,surv"}, {134, "20000"}, {135, "10000"}}));
    EXPECT_EQ(Staged().texts, std::vector<QString>{QStringLiteral("1:10.000")});
}

// Distance marks: the major mark for CATDIS 1, the maker's own pictures for its agencies 550-559.
TEST_F(MakerProcedures, DistanceMarksByCategoryAndAgency)
{
    constexpr std::uint16_t eDISMAR = 44;
    // The built-in libraries hold none of the marks: a library of the four (and the fallback) by name.
    const std::string draw = "SPA;SW1;PU500,600;PD600,600;";
    zvtest::CPresLibWriter text;
    text.Identification("3.2");
    // All the symbols share one drawing, because only the name of the chosen symbol is compared.
    for (const char* name : {"DISMAR03", "DISMAR04", "dismar13", "dismar14", "QUESMRK1"})
        text.PointSymbol(name, draw);
    auto marks = std::make_shared<s57::CPresentationLibrary>(14, nullptr, 0, file::CFileName());
    pmx::CProgressMonitor monitor;
    marks->Load(text.Text(), monitor, file::CFileName(), false);
    const s57::CPresentationLibraries markLibraries(marks);
    // Has to come before the first Load, which passes the pointer on to the list.
    used = &markLibraries;
    struct SCase
    {
        std::uint16_t agency;
        const char* catdis; // nullptr: none
        const char* symbol;
    };
    // Agencies 549 and 560 lie just outside the range and 550 and 559 on its ends, so a bound
    // moved by one fails. A missing category and the unreadable "x" must both give the minor mark.
    const SCase cases[] = {
        {550, "1", "dismar14"}, {549, "1", "DISMAR04"},     {559, "2", "dismar13"},
        {560, "1", "DISMAR04"}, {555, nullptr, "dismar13"}, {100, "x", "DISMAR03"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "agency " << c.agency << " CATDIS " << (c.catdis ? c.catdis : "none"));
        std::vector<std::pair<std::uint16_t, std::string>> attributes;
        if (c.catdis)
            attributes.emplace_back(21, c.catdis);
        list.CSP_dismar01(Load(PointCellBytes(eDISMAR, c.agency, attributes)));
        EXPECT_EQ(Staged().symbols, std::vector<std::string>{c.symbol});
    }
    // markLibraries ends with this function, so the fixture's pointer goes back to the member
    // libraries.
    used = &libraries;
}
} // namespace
