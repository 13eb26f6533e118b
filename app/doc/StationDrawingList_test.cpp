/*
 * Checks with Google Test what a station drawing list puts out for ports, streams, station areas
 * and land, and which stations it notes as drawn. The fixture holds one presentation library, one
 * list and the view's station map and flag. Its Draw helper runs a fresh pass on a single feature,
 * after which Symbols and Texts walk the resulting chains. Table-driven cases sit on both sides of
 * a scale, SCAMIN or latitude limit. Later tests build small S-57 cells in memory for areas and
 * land, and the last one sends a whole hit pass through a chart draw fed by an in-memory spatial
 * iterator.
 */
#include "doc/StationDrawingList.h"

#include "core/AreaNumber.h"
#include "doc/Doc.h"
#include "doc/DocTesting.h"
#include "doc/Feature_Point.h"
#include "doc/StationIcons.h"
#include "doc/StationSymbology.h"
#include "pmx/ProfileRegistryKey.h"
#include "pvcui/DateTimeFormatterDB.h"
#include "pvcui/DistanceFormatter.h"
#include "s57/ColourTokens.h"
#include "s57/PaletteDB.h"
#include "s57/SymbolLookup.h"
#include "s57/Symbology.h"
#include "s57/VectorPoint.h"
#include "s57/draw/ChartDrawTesting.h"
#include "s57/draw/DrawTesting.h"
#include "testing/ScopedProfile.h"
#include "testing/widgets/WidgetTest.h"

#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

namespace
{
using s57::CDrawingList;

// Attribute codes as the cells carry them: 133 is SCAMIN, and 45001 set to "1" moves a station's
// texts to the other side.
constexpr std::uint32_t kScamin = 133, kLabelSide = 45001;

// A station that answers its summary and its stream velocity from the test.
class CDrawingTestStation : public hv::CFeature_Point
{
public:
    // The id becomes the FIDN of the long name, which GetStationName reads back, so id 1 is
    // labelled "Port 1". The position is in units of 1e-7 degrees: 500010000 is 50.001° and 10000
    // is 0.001°.
    CDrawingTestStation(int kind, std::uint32_t id)
        : hv::CFeature_Point(s57::LongForeignPointer{550, id, 1},
                             new s57::CVector_Point(geo::SCylPoint{500010000, 10000})),
          m_kind(kind)
    {
    }
    int GetKind() const override { return m_kind; }
    QString GetStationName() const override { return QStringLiteral("Port %1").arg(GetLongName().FIDN); }
    bool GetPredictionSummary(int& state, QString& text, const pvc::CDateTime&, int,
                              const hv::CPredictorTimeZone&, const pvcui::CDistanceFormatter&,
                              const pvcui::CVelocityFormatter*) const override
    {
        // State and text are filled in even when the summary is reported as failed. A caller that
        // ignored the return value would therefore draw a mark and a height, which the tests would
        // notice.
        state = summaryState;
        text = QStringLiteral("1.2m");
        return hasSummary;
    }
    // The time is ignored, so the result does not depend on the prediction context set up by the
    // fixture.
    pvc::CVelocity GetStreamVelocityAt(const pvc::CDateTime&) const override { return velocity; }
    void SetAttributes(std::vector<s57::CListOfAttributes::SPair> pairs) { GetAttributes().Pack(pairs); }

    bool hasSummary = true;
    int summaryState = 0;
    pvc::CVelocity velocity;

private:
    int m_kind;
};

// Turns a speed in knots and a bearing clockwise from north into metres per second, with the east
// part first and the north part second. For 2 knots at 90° the speed is 2 * 1852 / 3600 = 1.029,
// giving about (1.029, 0).
pvc::CVelocity Knots(double knots, double bearing)
{
    const double ms = knots * 1852.0 / 3600.0;
    const double r = bearing * M_PI / 180.0;
    return pvc::CVelocity(ms * std::sin(r), ms * std::cos(r));
}

// Shared ground for the drawing tests. Google Test builds a new fixture object for each test, so
// settings such as the icon mode or the station map do not carry over from one test to the next,
// while state kept outside the fixture does.
class StationDrawingList : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { zvtest::EnsureApplication(); }
    void SetUp() override
    {
        library = s57test::Library(0);
        // The station symbols go into the library before a list uses it; Name later looks them up
        // in this same library object.
        hv::CDrawingList::DefineStationSymbols(*library);
        libraries = std::make_unique<s57::CPresentationLibraries>(library);
        list.SetPresentationLibraries(libraries.get());
        // Sets every bit of every text group, so that a text absent from the result was left out
        // by the station rules and not by the group selection.
        for (auto& word : settings.textGroups)
            word = ~std::uint64_t{0};
        // Default time and a distance formatter in whole metres; the velocity formatter stays
        // null. The test station answers its summary without looking at any of them.
        list.SetPredictionContext(
            pvc::CDateTime(), 0,
            std::make_shared<pvcui::CDistanceFmtUnsigned>(1, 1, pvc::CDistance::Metres, u'.', 0), nullptr);
    }
    // Runs one feature through one numbered procedure: 1 is used for ports, 2 for streams, 3 for
    // areas and 4 for land. The order matters: Reset drops the objects of the previous call, and
    // BeginPass and BeginCell set the view, settings and cell that the procedure works with.
    // Pointers taken from Symbols or Texts should not be used after the next call.
    void Draw(const s57::CFeature& station, int procedure, std::int32_t scale)
    {
        list.Reset();
        // The view is kept in a member because the list gets a bare pointer to it. Replacing it
        // here destroys the previous view, so the BeginPass below must follow before anything else
        // is drawn.
        view = s57test::MakeView(800, 600, scale);
        list.BeginPass(false, false, false, view.get(), &settings);
        list.BeginCell(&entry, false);
        list.ExecuteExtensionProcedure(&station, procedure);
    }
    // Collects the symbol chain in list order, which lets a test rely on the port's image coming
    // before its tide mark. The pointers are borrowed from the list.
    std::vector<const CDrawingList::CSymbolObject*> Symbols() const
    {
        std::vector<const CDrawingList::CSymbolObject*> found;
        for (const auto* s = const_cast<hv::CDrawingList&>(list).Current().symbols.head; s; s = s->next)
            found.push_back(s);
        return found;
    }
    std::vector<const CDrawingList::CTextObject*> Texts() const
    {
        std::vector<const CDrawingList::CTextObject*> found;
        for (const auto* t = const_cast<hv::CDrawingList&>(list).Current().texts.head; t; t = t->next)
            found.push_back(t);
        return found;
    }
    // Returns the address of the shared image, so a test can tell which picture a symbol uses by
    // comparing pointers instead of pixels.
    const s57::CRasterSymbol* Image(int resource) const
    {
        return &hv::CStationImages::Instance().Get(resource);
    }
    // Goes from the enum to the symbol's value in the library and from there to its name, so tests
    // need not know the values given out at definition.
    QString Name(hv::EStationSymbol symbol) const
    {
        return s57::GetPointSymbolName(library->GetPointSymbols(), hv::GetStationSymbol(symbol));
    }

    std::shared_ptr<s57::CPresentationLibrary> library;
    std::unique_ptr<s57::CPresentationLibraries> libraries;
    s57::SChartDrawSettings settings = s57test::AllGroups();
    const s57::SCellDirectoryEntry entry{0x0100, 20000};
    std::unique_ptr<vc::CGeoPix_MercatorWGS84> view;
    hv::StationMap viewStations;
    // Starts as true; drawing a station that viewStations lacks turns it false. The tests read
    // that change as "this station was noted", so they set it back to true before each case.
    bool viewCurrent = true;
    // Declared last on purpose of lifetime: it is given pointers to the map, the flag, the
    // settings, the libraries and the view, and since members are destroyed in reverse order the
    // list goes before them.
    hv::CDrawingList list{&viewStations, &viewCurrent};
};
} // namespace

namespace
{
// Ports by scale, SCAMIN, selection and mode: what is drawn, whether texts show and whether the station
// counts as drawn for the view.
TEST_F(StationDrawingList, PortsDrawByScaleScaminAndMode)
{
    struct SCase
    {
        int kind;
        std::int32_t scale;
        int scamin; // 0: none
        bool selected;
        bool icons;
        // "" nothing drawn; "image" or a symbol name
        const char* drawn;
        // Either 0 or 2, since the name and the height appear together.
        int texts;
        bool noted;
    };
    // Without SCAMIN a port is drawn up to and including 1:100000000, selected or not, and its
    // texts show at 1:999999 but not at 1:1000000. With SCAMIN 50000, a port at 1:60000 is hidden
    // unless selected, and then it comes without texts. The same SCAMIN lets texts show at 1:12000
    // but not at 1:13000, so it also tightens the text limit.
    const SCase cases[] = {
        {0, 100000001, 0, false, true, "", 0, false},
        {0, 100000001, 0, true, true, "", 0, false},
        {0, 100000000, 0, false, true, "image", 0, true},
        {0, 999999, 0, false, true, "image", 2, true},
        {0, 1000000, 0, false, true, "image", 0, true},
        {0, 999999, 0, false, false, "hvprts01", 2, true},
        {0, 60000, 50000, false, true, "", 0, false},
        {0, 60000, 50000, true, true, "image", 0, true},
        {0, 2000000, 0, false, false, "hvprts01", 0, false},
        {4, 2000000, 0, false, false, "hvprtp01", 0, false},
        {0, 12000, 50000, false, true, "image", 2, true},
        {0, 13000, 50000, false, false, "hvprts01", 0, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "kind " << c.kind << " 1:" << c.scale << " scamin " << c.scamin
                     << (c.selected ? " selected" : "") << (c.icons ? " icons" : " symbols"));
        CDrawingTestStation port(c.kind, 1);
        // State 4 has no tide mark, so a drawn port yields exactly one symbol and the size check
        // below can be strict.
        port.summaryState = 4;
        if (c.scamin)
            port.SetAttributes({{kScamin, QString::number(c.scamin)}});
        if (c.selected)
            port.Select(true);
        list.SetUseIcons(c.icons);
        // The station map stays empty in this test, so each drawn port clears the flag; without
        // this line a later case would see the result of an earlier one.
        viewCurrent = true;
        Draw(port, 1, c.scale);
        const auto symbols = Symbols();
        if (*c.drawn == 0)
            EXPECT_TRUE(symbols.empty());
        else
        {
            // An ASSERT and not an EXPECT, because the lines below index the first element.
            ASSERT_EQ(symbols.size(), 1u);
            if (QLatin1String(c.drawn) == QLatin1String("image"))
                EXPECT_EQ(symbols[0]->icon, Image(c.kind == 4 ? 355 : 356));
            else
                EXPECT_EQ(symbols[0]->name, QLatin1String(c.drawn));
        }
        const auto texts = Texts();
        ASSERT_EQ(texts.size(), static_cast<std::size_t>(c.texts));
        if (c.texts)
        {
            EXPECT_EQ(texts[0]->text, QStringLiteral("Port 1"));
            EXPECT_EQ(texts[1]->text, QStringLiteral("1.2m"));
            EXPECT_LT(texts[0]->yOffset, texts[1]->yOffset) << "the height stands a line below the name";
            // The labels' own colour, which turns light at dusk and night, not the chart's black.
            EXPECT_EQ(texts[0]->colour, 105);
            EXPECT_EQ(texts[1]->colour, 105);
        }
        EXPECT_EQ(!viewCurrent, c.noted);
        // The selection box is recognised by mode 1, colour 26 and width 3 together. It is
        // expected just when the port is both selected and drawn: the selected port at 1:100000001
        // gets none.
        EXPECT_EQ(list.GetBoxes().mode == 1 && list.GetBoxes().colour == 26 && list.GetBoxes().width == 3,
                  c.selected && *c.drawn);
        port.Select(false);
    }
}

// SCAMIN as the attribute list converts it: a text it cannot read whole gives no minimum.
TEST_F(StationDrawingList, ScaminTextsReadAsTheListReadsThem)
{
    // At 1:60000 a minimum of 50000 hides the port and one of 70000 lets it show. Leading zeros, a
    // blank on either side and a plus sign still read as 50000. "50000x" is not a number as a
    // whole, so no minimum applies and the port is drawn, while "-1" does convert and hides it.
    const std::pair<const char16_t*, bool> cases[] = {
        {u"50000", false}, {u"050000", false}, {u" 50000", false}, {u"50000 ", false}, {u"+50000", false},
        {u"70000", true},  {u"50000x", true},  {u"", true},        {u"-1", false}};
    for (const auto& [text, drawn] : cases)
    {
        SCOPED_TRACE(QString::fromUtf16(text).toStdString());
        CDrawingTestStation port(0, 1);
        port.summaryState = 4;
        port.SetAttributes({{kScamin, QString::fromUtf16(text)}});
        Draw(port, 1, 60000);
        EXPECT_EQ(Symbols().size(), drawn ? 1u : 0u);
    }
}

// The tide-state mark follows the state; a failed summary leaves out texts and marks but keeps the image.
TEST_F(StationDrawingList, PortMarksFollowTheSummary)
{
    struct SCase
    {
        bool summary;
        int state;
        int mark; // 0: none
    };
    // The image numbers do not run in step with the states: state 1 gives 223 and state 2 gives
    // 222. The last row pairs a failed summary with state 0, which would give mark 221 if the
    // failure were ignored.
    const SCase cases[] = {{true, 0, 221}, {true, 1, 223}, {true, 2, 222},
                           {true, 3, 224}, {true, 4, 0},   {false, 0, 0}};
    list.SetUseIcons(true);
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "summary " << c.summary << " state " << c.state);
        CDrawingTestStation port(0, 1);
        port.hasSummary = c.summary;
        port.summaryState = c.state;
        Draw(port, 1, 20000);
        const auto symbols = Symbols();
        // The port's image comes first and the mark second, so back() is the mark when there is
        // one and the image otherwise.
        ASSERT_EQ(symbols.size(), c.mark ? 2u : 1u);
        EXPECT_EQ(symbols.back()->icon, Image(c.mark ? c.mark : 356));
        EXPECT_EQ(Texts().size(), c.summary ? 2u : 0u);
    }
}

TEST_F(StationDrawingList, NoticeMarkNeedsTheSummary)
{
    // The query is set through a free function and so outlives this fixture. It answers by station
    // name, here the name that a test station with id 1 gives itself.
    hv::SetPortNoticeQuery([](const QString& name) { return name == QStringLiteral("Port 1"); });
    for (const bool icons : {true, false})
        for (const bool summary : {true, false})
        {
            SCOPED_TRACE(testing::Message() << "icons " << icons << " summary " << summary);
            CDrawingTestStation port(0, 1);
            port.hasSummary = summary;
            // No tide mark in state 4, so it cannot add to the symbols searched below.
            port.summaryState = 4;
            list.SetUseIcons(icons);
            Draw(port, 1, 20000);
            int notices = 0;
            // The notice mark is image 340 in both modes, even when the port itself is drawn as a
            // vector symbol.
            for (const auto* s : Symbols())
                notices += s->icon == Image(340);
            EXPECT_EQ(notices, summary ? 1 : 0);
        }
    // Puts back an empty query, so that later tests in the same process do not get notice marks on
    // their "Port 1".
    hv::SetPortNoticeQuery({});
}

TEST_F(StationDrawingList, DiamondFactorsAndArrowLengths)
{
    // Full size holds up to 1:250000, then the factor shrinks: at 1:1000000 it is 2500000 /
    // 7000000, about 0.357. From 1:2000000 it rests at 0.25, and 1:9000000 gives the same value.
    const std::pair<int, float> factors[] = {{50000, 1.0f},
                                             {250000, 1.0f},
                                             {1000000, 2500000.0f / 7000000.0f},
                                             {2000000, 0.25f},
                                             {9000000, 0.25f}};
    for (const auto& [scale, factor] : factors)
        EXPECT_FLOAT_EQ(hv::CDrawingList::GetDiamondFactor(scale), factor) << scale;
    // At 0.04 knots there is no arrow. At 0.07 the length equals that at 0.1, sqrt(0.1) + 0.06 or
    // about 0.376, so weak streams keep a visible arrow. At 4 knots it is sqrt(4) + 0.06 = 2.06.
    const std::pair<double, float> lengths[] = {{0.04, 0.0f},
                                                {0.07, static_cast<float>(std::sqrt(0.1) + 0.06)},
                                                {0.1, static_cast<float>(std::sqrt(0.1) + 0.06)},
                                                {4.0, 2.06f}};
    for (const auto& [knots, length] : lengths)
        EXPECT_FLOAT_EQ(hv::CDrawingList::GetArrowLength(knots, 1.0f), length) << knots;
}

// Streams: the arrow of a non-harmonic station, the diamond, the velocity text and its side.
TEST_F(StationDrawingList, StreamsDrawArrowDiamondAndText)
{
    struct SCase
    {
        int kind;
        std::int32_t scale;
        int scamin;
        double knots;
        double bearing;
        bool arrow;
        bool diamond;
        // The sign follows the text's y offset, which grows downwards.
        int textLine; // 0: no text, 1 below the station, -1 above
    };
    // Streams end after 1:10000000. Below the arrow threshold, at 0.04 knots, the diamond and text
    // stay without an arrow. SCAMIN 8000000 ends the text after 1:1000000, an eighth of it, while
    // arrow and diamond go on. Of the bearings tried, 135° puts the text above and 0°, 90° and
    // 180° put it below. Kind 2 does not get the non-harmonic arrow, and in the last row SCAMIN
    // hides the whole station.
    const SCase cases[] = {
        {5, 10000001, 0, 2.0, 0.0, false, false, 0},    {5, 10000000, 0, 2.0, 0.0, true, true, 1},
        {5, 100000, 0, 0.04, 0.0, false, true, 1},      {5, 100000, 0, 0.07, 135.0, true, true, -1},
        {5, 100000, 0, 2.0, 90.0, true, true, 1},       {5, 100000, 0, 2.0, 180.0, true, true, 1},
        {5, 1000000, 8000000, 1.0, 0.0, true, true, 1}, {5, 1000001, 8000000, 1.0, 0.0, true, true, 0},
        {2, 100000, 0, 2.0, 0.0, false, true, 1},       {5, 60000, 50000, 2.0, 0.0, false, false, 0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " 1:" << c.scale << " scamin " << c.scamin
                                        << " " << c.knots << " kn at " << c.bearing);
        CDrawingTestStation stream(c.kind, 2);
        if (c.scamin)
            stream.SetAttributes({{kScamin, QString::number(c.scamin)}});
        stream.velocity = Knots(c.knots, c.bearing);
        viewCurrent = true;
        Draw(stream, 2, c.scale);
        int arrows = 0, diamonds = 0;
        // Counted by name, so other symbols in the chain, such as another kind of arrow, do not
        // disturb the result.
        for (const auto* s : Symbols())
        {
            arrows += s->name == Name(hv::EStationSymbol::ArrowNonHarmonic);
            diamonds += s->name == Name(hv::EStationSymbol::Diamond);
        }
        EXPECT_EQ(arrows, c.arrow ? 1 : 0);
        EXPECT_EQ(diamonds, c.diamond ? 1 : 0);
        const auto texts = Texts();
        ASSERT_EQ(texts.size(), c.textLine ? 1u : 0u);
        if (c.textLine)
        {
            EXPECT_EQ(texts[0]->yOffset > 0 ? 1 : -1, c.textLine) << "lines below are positive";
            EXPECT_EQ(texts[0]->colour, 105);
        }
        // The station counts as drawn whenever its diamond is, even if the stream is too weak for
        // an arrow.
        EXPECT_EQ(!viewCurrent, c.diamond);
    }
}

TEST_F(StationDrawingList, LabelSideFlagPutsTextsLeft)
{
    // Without the attribute the placement is justification 3 with offset 1; setting it to "1"
    // turns both over, to 2 and -1. The drawn texts must then carry the same justification as the
    // placement function reports.
    CDrawingTestStation port(0, 1);
    EXPECT_EQ(hv::GetStationLabelPlacement(port).hJust, 3);
    EXPECT_EQ(hv::GetStationLabelPlacement(port).xOffset, 1);
    port.SetAttributes({{kLabelSide, QStringLiteral("1")}});
    EXPECT_EQ(hv::GetStationLabelPlacement(port).hJust, 2);
    EXPECT_EQ(hv::GetStationLabelPlacement(port).xOffset, -1);
    Draw(port, 1, 20000);
    for (const auto* t : Texts())
        EXPECT_EQ(t->hJustify, 2);
}

// Ordinary passes clear the view's flag for a station it lacks; collecting gathers and leaves it alone.
TEST_F(StationDrawingList, NotedStationsAndCollecting)
{
    CDrawingTestStation held(0, 1), fresh(0, 2);
    // The map is keyed by the feature's address, so "held" is known to the view and "fresh",
    // though of the same kind, is not.
    viewStations[&held] = true;
    viewCurrent = true;
    list.NoteDrawnStation(&held);
    EXPECT_TRUE(viewCurrent);
    list.NoteDrawnStation(&fresh);
    EXPECT_FALSE(viewCurrent);

    // Set back to true, since the ordinary note of "fresh" has just cleared it and collecting has
    // to be shown to leave it alone.
    viewCurrent = true;
    list.SetCollectMode(true);
    list.NoteDrawnStation(&fresh);
    list.NoteDrawnStation(&held);
    // Noted a second time to show that a station is collected once: the expected list has two
    // entries for three notes.
    list.NoteDrawnStation(&fresh);
    EXPECT_TRUE(viewCurrent);
    // Taken as a copy while collecting is still on, because leaving collect mode empties the
    // list's own collection.
    auto collected = list.GetCollectedStations();
    // Both lists are sorted by address, so the test does not depend on the order in which the
    // stations are handed back.
    std::sort(collected.begin(), collected.end());
    std::vector<const hv::CFeature_Point*> expected{&held, &fresh};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(collected, expected);
    list.SetCollectMode(false);
    EXPECT_TRUE(list.GetCollectedStations().empty());
}

TEST_F(StationDrawingList, OnlyStationFeaturesAndKnownProceduresDraw)
{
    CDrawingTestStation port(0, 1);
    // Number 3 is the area procedure, which puts out no symbol for a point station at this scale;
    // the others are not station procedures and must be ignored, the negative one included.
    for (const int n : {-3, 0, 3, 5, 99})
    {
        Draw(port, n, 20000);
        EXPECT_TRUE(Symbols().empty()) << n;
    }
    // A plain chart point at the same position as the port, so its class is what sets the two
    // apart.
    s57::CFeature_Point chartPoint(s57::LongForeignPointer{550, 9, 1},
                                   new s57::CVector_Point(geo::SCylPoint{500010000, 10000}));
    // The port passes through both procedures, port and stream, and gives a symbol each time. The
    // chart point follows in the same list and must leave it empty, which also shows that nothing
    // remains from the draw before.
    for (const int n : {1, 2})
    {
        Draw(port, n, 20000);
        EXPECT_FALSE(Symbols().empty());
        Draw(chartPoint, n, 20000);
        EXPECT_TRUE(Symbols().empty()) << n;
    }
}
} // namespace

namespace
{
TEST_F(StationDrawingList, StationColoursProceduresAndSymbolsAreDefined)
{
    hv::CDrawingList::DefineStationColours(*library);
    // Each token has a colour per palette. Dusk and night are darker than day except for "hvtext",
    // which goes from near black to light grey so that labels stay readable on a dark chart.
    const struct
    {
        int index;
        const char* name;
        COLORREF day, dusk, night;
    } tokens[] = {
        {101, "hvyel", RGB(255, 255, 0), RGB(92, 92, 0), RGB(64, 64, 0)},
        {102, "hvblu", RGB(0, 0, 255), RGB(0, 0, 92), RGB(0, 0, 64)},
        {103, "hvred", RGB(255, 0, 0), RGB(92, 0, 0), RGB(64, 0, 0)},
        {104, "hvstrm", RGB(230, 128, 255), RGB(102, 0, 128), RGB(68, 0, 85)},
        {105, "hvtext", RGB(1, 1, 1), RGB(0xD0, 0xD0, 0xD0), RGB(0x99, 0x99, 0x99)},
    };
    const auto& palettes = library->GetPaletteDB();
    for (const auto& t : tokens)
    {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(s57::GetColourTokenName(t.index), QLatin1String(t.name));
        EXPECT_EQ(palettes.GetPalette(s57::CPaletteDB::eDay).GetColour(t.index), t.day);
        EXPECT_EQ(palettes.GetPalette(s57::CPaletteDB::eDusk).GetColour(t.index), t.dusk);
        EXPECT_EQ(palettes.GetPalette(s57::CPaletteDB::eNight).GetColour(t.index), t.night);
    }
    const char* procedures[] = {"hvport01", "hvstrm01", "hvarea01", "hvland01"};
    // The registered numbers are 23 above those the list takes: "hvport01" is found as 24 and
    // executed as 1, "hvland01" is found as 27 and executed as 4. The order of the names therefore
    // has to match the procedure numbers.
    for (int n = 1; n <= 4; ++n)
        EXPECT_EQ(s57::CSymbology::FindProcedure(QString::fromLatin1(procedures[n - 1])), n + 23)
            << procedures[n - 1];
    // Listed in the order of the enum, since the loop casts its index to it. Adding or moving an
    // enumerator means changing this table as well.
    const char* symbols[] = {"hvprtp01", "hvprts01", "hvprtn01", "hvprtc01",
                             "hvprtc02", "hvstrh01", "hvstrn01", "hvdmnd01"};
    for (int i = 0; i < 8; ++i)
    {
        const int value = hv::GetStationSymbol(static_cast<hv::EStationSymbol>(i));
        EXPECT_GE(value, 0);
        EXPECT_EQ(Name(static_cast<hv::EStationSymbol>(i)), QLatin1String(symbols[i]));
    }
    // A second definition keeps the first symbol and its value.
    EXPECT_EQ(
        hv::DefineVectorSymbol(QStringLiteral("hvdmnd01"), {-1, -1, 1, 1}, QString(), {{0, 0}}, {}, *library),
        hv::GetStationSymbol(hv::EStationSymbol::Diamond));
}

TEST_F(StationDrawingList, LandEntryAndLandColour)
{
    hv::CDrawingList::DefineStationSymbology(*library);
    int found = 0;
    // Slots in the table may be null, so the pointer is tested first. The entry is found by its
    // instruction text, and the count afterwards makes sure it was added exactly once.
    for (const auto& entry : library->GetSymbologies())
        if (entry && entry->GetInstructionText() == QStringLiteral("CS(hvland01)"))
        {
            ++found;
            // Primitive 3 is the S-57 code for an area.
            EXPECT_EQ(entry->GetPrimitive(), 3);
            EXPECT_TRUE(entry->IsPlainTable());
            EXPECT_EQ(entry->GetDisplayPriority(), 1);
            EXPECT_EQ(entry->GetViewingGroup(), 12010u);
            EXPECT_EQ(entry->GetDisplayCategory(), 0);
        }
    EXPECT_EQ(found, 1);

    // The layout's land lies at 50° N and comes from agency 550: land colour, no outline.
    s57::CCell cell;
    s57test::LoadBytes(cell, s57test::DrawCellBytes());
    const s57::CFeature* land = nullptr;
    for (const s57::CFeature* f : cell.GetDiscreteFeatures())
        if (f->GetObjectClass() == s57test::eLNDARE)
            land = f;
    // Stops here if the layout has no land area, as the pointer is dereferenced next.
    ASSERT_NE(land, nullptr);
    Draw(*land, 4, 20000);
    const auto* fill = list.Current().areaFills.head;
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->colour, 44);
    EXPECT_EQ(fill->next, nullptr);
    // An outline can end up in either of two chains, plain lines or edge lines, so both have to be
    // empty.
    EXPECT_EQ(list.Current().lines.head, nullptr);
    EXPECT_EQ(list.Current().edgeLines.head, nullptr);
}
} // namespace

namespace
{
namespace w = zvtest::s57w;

// One square area whose south edge lies at the latitude, from the agency.
std::string SquareCellBytes(std::int32_t south, std::int32_t side, std::uint16_t agency,
                            const std::vector<std::pair<std::uint16_t, std::string>>& attributes = {})
{
    // Builds an S-57 file image in the order a reader meets it: the ISO 8211 descriptive record,
    // the data set records, then the geometry, and last the feature that refers to it.
    std::string b = w::CellDdr().Build() +
                    w::Record(1).Field("DSID", w::Dsid()).Field("DSSI", w::Dssi()).Build() +
                    w::Record(2).Field("DSPM", w::Dspm()).Build();
    const std::int32_t north = south + side;
    // The south-west corner is the connected node 120/1, with latitude first and longitude 0.
    b += w::Record(3).Field("VRID", w::Vrid(120, 1)).Field("SG2D", w::Sg2d({{south, 0}})).Build();
    // One edge forms the whole ring. It begins and ends in node 1 and passes through the
    // north-west, north-east and south-east corners, so it closes without a second edge.
    b += w::Record(4)
             .Field("VRID", w::Vrid(130, 101))
             .Field("VRPT", w::Vrpt({{120, 1, 255, 255, 1, 255}, {120, 1, 255, 255, 2, 255}}))
             .Field("SG2D", w::Sg2d({{north, 0}, {north, side}, {south, side}}))
             .Build();
    // One land feature of primitive 3, an area. The agency goes into the feature's object
    // identifier below, which is where the land rules can tell producers apart.
    w::SFrid frid;
    frid.rcid = 1;
    frid.prim = 3;
    frid.objl = s57test::eLNDARE;
    frid.grup = 1;
    b += w::Record(5)
             .Field("FRID", w::Frid(frid))
             .Field("FOID", w::Foid(agency, 1, 1))
             .Field("ATTF", w::Attributes(attributes))
             .Field("FSPT", w::Fspt({{130, 101, 1, 1, 255, 255}}))
             .Build();
    return b;
}

// Counts the lines of both chains together and returns the colour of the last one visited, or -1
// if there are none. With several lines of different colours just the last is seen, so callers
// look at the count too.
int LineColour(const s57::CDrawingList::SDrawObjectLists& objects, int& count)
{
    int colour = -1;
    count = 0;
    for (const auto* l = objects.lines.head; l; l = l->next, ++count)
        colour = l->colour1;
    for (const auto* l = objects.edgeLines.head; l; l = l->next, ++count)
        colour = l->colour1;
    return colour;
}

// Land is white when it reaches south of 60° S; one agency's land gets the coastline colour around it.
TEST_F(StationDrawingList, LandColourBySouthLimitAndAgencyOutline)
{
    struct SCase
    {
        std::int32_t south; // 1e-7 degrees
        std::uint16_t agency;
        int fill;
        int outline; // -1 none
    };
    // The limit is strict: a south edge at exactly 60° S (-600000000) keeps land colour 44, while
    // 60.5° S gives white, 34. The outline, 46, depends on the agency alone: 39578 has it on both
    // sides of the limit, while 550 and the neighbouring number 39577 have none.
    const SCase cases[] = {
        {-605000000, 550, 34, -1},   {-600000000, 550, 44, -1},  {-599990000, 39578, 44, 46},
        {-610000000, 39578, 34, 46}, {500000000, 39577, 44, -1},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "south " << c.south << " agency " << c.agency);
        s57::CCell cell;
        s57test::LoadBytes(cell, SquareCellBytes(c.south, 100000, c.agency));
        ASSERT_EQ(cell.GetDiscreteFeatures().size(), 1u);
        const s57::CFeature* land = cell.GetDiscreteFeatures()[0];
        // The steps of Draw are repeated here because the centre has to be moved after the view is
        // made and before the pass begins.
        list.Reset();
        view = s57test::MakeView(800, 600, 20000);
        // The square is 100000 units or 0.01° wide, so half of it is 50000. For a south edge at
        // -605000000 the centre is -604950000 * 1e-7 = -60.495°, with longitude 0.005°.
        view->SetCentre(s57test::Geo((c.south + 50000) * 1e-7, 0.005), geo::NoAnchor);
        list.BeginPass(false, false, false, view.get(), &settings);
        list.BeginCell(&entry, false);
        list.ExecuteExtensionProcedure(land, 4);
        const auto* fill = list.Current().areaFills.head;
        ASSERT_NE(fill, nullptr);
        EXPECT_EQ(fill->colour, c.fill);
        EXPECT_EQ(fill->transparency, 0);
        int lines = 0;
        const int colour = LineColour(list.Current(), lines);
        EXPECT_EQ(lines, c.outline < 0 ? 0 : 1);
        if (c.outline >= 0)
        {
            EXPECT_EQ(colour, c.outline);
        }
    }
}

// Areas show only at small scales: the name, the issue date of a loaded area, and the outline.
TEST_F(StationDrawingList, AreaNameIssueDateAndOutlineBeyondOneInTenMillion)
{
    // Keeps the root folder entry written below within this test's own profile.
    zvtest::CScopedProfile profile;
    QTemporaryDir root;
    {
        // The key lives in its own block, so it is closed before the document reads the folder
        // from the profile.
        pmx::CProfileLocalMachine directories(QStringLiteral("Directories"));
        directories.SetEntry(QStringLiteral("Areas Root"));
        directories << root.path();
    }
    ASSERT_TRUE(zvtest::stations::WriteFile(
        root.filePath(QStringLiteral("0100_15.hvArea")),
        QByteArray::fromStdString(zvtest::stations::StationCellBytes({{1, "A", 500000000, 10000000}}))));
    auto doc = std::make_unique<hv::CDoc>();
    doc->LoadAreaData(hv::CDoc::kModeAreaFiles, {}, true);
    // Makes sure the file was really found and loaded; otherwise the expected date text below
    // would mean nothing.
    ASSERT_FALSE(doc->GetAreaCellDate(15).IsUninitialised());

    pvcui::CDateTimeFormatterDB dates;
    QString issued;
    // The expected text is made by the same formatter classes from the loaded date, so the test
    // holds under whatever locale and time zone it runs in.
    dates.Get(1, 0, pvc::CTimeZone::GetDefault(), dates.GetLocale(), dates.GetDstMode())
        ->Format(issued, doc->GetAreaCellDate(15));
    ASSERT_FALSE(issued.isEmpty());
    issued.prepend(QStringLiteral("Issued "));

    struct SCase
    {
        std::int32_t scale;
        const char* inform; // nullptr: none
        std::vector<QString> texts;
        bool outline;
    };
    // At 1:10000000 nothing shows, one step beyond it the area appears. Area 15 is loaded and has
    // a date; 16 has a name but no loaded cell, so the date line is left out. An INFORM that is
    // not a number, or none, costs the texts but not the outline.
    const SCase cases[] = {
        {10000000, "15", {}, false},
        {10000001, "15", {hv::CAreaNumber::GetShortName(15), issued}, true},
        {10000001, "16", {hv::CAreaNumber::GetShortName(16)}, true},
        {10000001, "fifteen", {}, true},
        {10000001, nullptr, {}, true},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "1:" << c.scale << " INFORM " << (c.inform ? c.inform : "none"));
        std::vector<std::pair<std::uint16_t, std::string>> attributes;
        // 102 is the attribute code of INFORM, which carries the area number as text.
        if (c.inform)
            attributes.emplace_back(102, c.inform);
        // Ten degrees a side around the view's centre, so that its texts have room.
        s57::CCell cell;
        // From 45° to 55° N and from 0° to 10° E, which puts the centre at 50° N, 5° E.
        s57test::LoadBytes(cell, SquareCellBytes(450000000, 100000000, 550, attributes));
        const s57::CFeature* area = cell.GetDiscreteFeatures()[0];
        list.Reset();
        view = s57test::MakeView(800, 600, c.scale);
        view->SetCentre(s57test::Geo(50.0, 5.0), geo::NoAnchor);
        list.BeginPass(false, false, false, view.get(), &settings);
        list.BeginCell(&entry, false);
        list.ExecuteExtensionProcedure(area, 3);
        std::vector<QString> texts;
        for (const auto* t : Texts())
        {
            texts.push_back(t->text);
            EXPECT_EQ(t->colour, 25);
            EXPECT_EQ(t->hJustify, 1);
        }
        EXPECT_EQ(texts, c.texts);
        const auto found = Texts();
        // The weights and the line order can be compared just in the case that has both a name and
        // a date.
        if (found.size() == 2)
        {
            EXPECT_TRUE(found[0]->bold) << "area names are bold";
            EXPECT_FALSE(found[1]->bold);
            EXPECT_LT(found[0]->yOffset, found[1]->yOffset) << "the date stands below the name";
        }
        int lines = 0;
        const int colour = LineColour(list.Current(), lines);
        // Only the presence of a line counts here, not how many pieces the outline is drawn in.
        EXPECT_EQ(lines > 0, c.outline);
        if (c.outline)
        {
            EXPECT_EQ(colour, 25);
        }
    }
    // Ends the document while the profile and the temporary folder it was loaded from still exist.
    doc.reset();
}
} // namespace

namespace
{
// The seven pictures load from the program's resources with their sizes and hot spots, white bitmap
// pixels draw nothing, and releasing leaves every image empty.
TEST_F(StationDrawingList, StationImagesLoadWithSizesAndHotSpotsAndRelease)
{
    hv::CDrawingList::DefineStationColours(*library);
    const struct
    {
        int resource;
        QSize size;
        QPoint hotSpot;
    } images[] = {
        {221, {8, 9}, {-9, 4}}, {223, {8, 8}, {-9, 4}},  {222, {8, 9}, {-9, 4}},  {224, {8, 8}, {-9, 4}},
        {340, {10, 9}, {0, 0}}, {355, {16, 16}, {8, 8}}, {356, {16, 16}, {8, 8}},
    };
    const QPoint anchor(40, 40);
    for (const auto& i : images)
    {
        SCOPED_TRACE(i.resource);
        const s57::CRasterSymbol& image = *Image(i.resource);
        ASSERT_TRUE(image.HasImage());
        EXPECT_EQ(image.GetSize(), i.size);
        EXPECT_EQ(image.GetPivot(), i.hotSpot);
        const QRect drawn = image.GetDrawnRect(anchor);
        // The hot spot is the point of the image that falls on the anchor. With (-9, 4) and the
        // anchor at (40, 40) a tide mark starts at (49, 36), to the right of the port; with (8, 8)
        // a port's 16 by 16 image starts at (32, 32) and is centred.
        EXPECT_EQ(drawn, QRect(anchor - i.hotSpot, i.size));

        QImage canvas(80, 80, QImage::Format_ARGB32);
        // A plain red ground makes painted pixels easy to find: whatever is no longer red was
        // drawn by the image.
        canvas.fill(Qt::red);
        {
            QPainter painter(&canvas);
            image.Draw(painter, anchor);
        }
        int changed = 0;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 80; ++x)
                if (canvas.pixel(x, y) != QColor(Qt::red).rgb())
                {
                    ++changed;
                    EXPECT_TRUE(drawn.contains(x, y)) << x << "," << y;
                    // White counts as transparent for the marks, 221 to 224 and 340. The port
                    // images are left out of this check and may contain white.
                    if (i.resource < 355)
                    {
                        EXPECT_NE(canvas.pixel(x, y), qRgb(255, 255, 255)) << "white is transparent";
                    }
                }
        // Bounds instead of an exact pixel count. For a 16 by 16 image more than 51 and fewer than
        // 256 pixels must change, so neither an empty picture nor a solid block passes.
        EXPECT_GT(changed, i.size.width() * i.size.height() / 5);
        EXPECT_LT(changed, i.size.width() * i.size.height()) << "the corners stay clear";
    }
    // A rising mark has its arrow's head above the middle, a falling one below it.
    const auto inkAt = [&](int resource, int row)
    {
        QImage canvas(80, 80, QImage::Format_ARGB32);
        canvas.fill(Qt::red);
        QPainter painter(&canvas);
        Image(resource)->Draw(painter, anchor);
        // The painter has to finish before the canvas is read.
        painter.end();
        const QRect drawn = Image(resource)->GetDrawnRect(anchor);
        // Looks at a single pixel in the leftmost column, the given number of rows below the
        // image's top.
        return QColor(canvas.pixel(drawn.left(), drawn.top() + row)) != QColor(Qt::red);
    };
    // Marks 221 and 222 are 9 rows high, so rows 3 and 5 lie on either side of the middle row 4.
    // Ink in one of them and not in the other tells which way the arrow points.
    EXPECT_TRUE(inkAt(221, 3));
    EXPECT_FALSE(inkAt(221, 5));
    EXPECT_FALSE(inkAt(222, 3));
    EXPECT_TRUE(inkAt(222, 5));

    // The images belong to one shared instance, so releasing affects the whole process. The image
    // objects can still be fetched afterwards and then report that they hold no picture.
    hv::CDrawingList::ReleaseStationIcons();
    for (const auto& i : images)
        EXPECT_FALSE(Image(i.resource)->HasImage()) << i.resource;
}
} // namespace

namespace
{
// One cell's stations whose position lies in the pass's area, as the cell store's spatial index hands
// out the features of a pass.
class CStationIterator : public s57::CSpatialIterator_Usages
{
    class CFeatures : public s57::CSpatialIterator_Features
    {
    public:
        explicit CFeatures(std::vector<s57::CFeature*> features) : m_features(std::move(features)) {}
        // Moves on first and then tests, so Next has to return true before GetFeature is called.
        bool Next() override { return ++m_index < m_features.size(); }
        s57::CFeature* GetFeature() const override { return m_features[m_index]; }

    private:
        std::vector<s57::CFeature*> m_features;
        // The largest value, so that the first increment wraps round to 0; unsigned arithmetic
        // makes this well defined.
        std::size_t m_index = static_cast<std::size_t>(-1);
    };
    class CCells : public s57::CSpatialIterator_Cells
    {
    public:
        CCells(const s57::CCellDirectoryEntry& entry, std::vector<s57::CFeature*> features)
            : m_entry(entry), m_all(std::move(features))
        {
        }
        // True on the first call and false from then on: the assignment sets the flag and yields
        // true in the same expression. This gives exactly one cell.
        bool Next() override { return !m_done && (m_done = true); }
        const s57::CCellDirectoryEntry& GetDirectoryEntry() const override { return m_entry; }
        s57::CSpatialIterator_Features* GetFeatures() override
        {
            // Each call starts a new walk over a copy of the features and destroys the iterator
            // returned before, so a caller must not keep the old pointer.
            m_features = std::make_unique<CFeatures>(m_all);
            return m_features.get();
        }

    private:
        // Held by reference, so the directory entry must outlive the iterator; here it is a member
        // of the chart draw that creates it.
        const s57::CCellDirectoryEntry& m_entry;
        std::vector<s57::CFeature*> m_all;
        std::unique_ptr<CFeatures> m_features;
        bool m_done = false;
    };

public:
    CStationIterator(const s57::CCellDirectoryEntry& entry, std::vector<s57::CFeature*> features)
        : m_cells(entry, std::move(features))
    {
    }
    // One usage, by the same one-time flag as for the cells.
    bool Next() override { return !m_done && (m_done = true); }
    s57::SUsage GetUsage() const override { return m_cells.GetDirectoryEntry().GetKey().usage; }
    // The cell iterator is a member and is not rewound, so a second request continues where the
    // first stopped.
    s57::CSpatialIterator_Cells* GetCells() override { return &m_cells; }
    bool IsGroup1Pass() const override { return false; }

private:
    CCells m_cells;
    bool m_done = false;
};

// A chart draw whose hit list is a station list, over one station cell held in memory.
class CStationChartDraw : public s57::CChartDraw
{
public:
    // Hands the base class the station list under test for hits and a second list, without a
    // station map or flag, beside it. The cell is kept by reference and must outlive this object.
    CStationChartDraw(std::unique_ptr<hv::CDrawingList> hitList, const s57::CCell& cell)
        : CChartDraw(std::move(hitList), std::make_unique<hv::CDrawingList>(nullptr, nullptr)), m_cell(cell)
    {
        m_entry.SetKey({QStringLiteral("HV1"), s57::SUsage(5, 1)});
        m_entry.SetCompilationScale(20000);
    }
    // Stands in for the cell store: it filters the cell's features to stations whose position lies
    // in the filter's area and passes them on as one usage with one cell. A new iterator is made
    // per call, since each can be walked just once.
    std::unique_ptr<s57::CSpatialIterator_Usages>
    CreateSpatialIterator(const s57::CSpatialFilter& context) override
    {
        std::vector<s57::CFeature*> inArea;
        for (s57::CFeature* feature : m_cell.GetDiscreteFeatures())
            if (const auto* station = dynamic_cast<const hv::CFeature_Point*>(feature))
                if (context.area.Contains(station->GetPoint().GetPosition()))
                    inArea.push_back(feature);
        return std::make_unique<CStationIterator>(m_entry, std::move(inArea));
    }
    s57::CSencAreaInterest* GetDrawTarget() override { return &target; }

    s57::CSencAreaInterest target;

private:
    const s57::CCell& m_cell;
    s57::CCellDirectoryEntry m_entry;
};

// A hit pass over the client rectangle in collect mode gathers exactly the stations whose position the
// view shows, and leaves the view's flag alone.
TEST(StationCollecting, HitPassOverTheClientRectangleCollectsTheStationsInView)
{
    // This is a plain test without the fixture, so it has to set up the application itself.
    zvtest::EnsureApplication();
    auto library = s57test::Library(0);
    hv::CDrawingList::DefineStationColours(*library);
    hv::RegisterStationAttribute();
    hv::CDrawingList::DefineStationSymbology(*library);
    hv::RegisterAreaSymbology(*library);
    hv::RegisterStationSymbology(*library);

    // A grid of ports a little wider and taller than the view around 50° N 0° E.
    std::vector<zvtest::stations::SStation> ports;
    std::uint32_t fidn = 1;
    // Nine rows by eleven columns make 99 ports with FIDN 1 to 99. They are 0.004° of latitude and
    // 0.006° of longitude apart, reaching 0.016° and 0.030° from the centre.
    for (int row = -4; row <= 4; ++row)
        for (int column = -5; column <= 5; ++column, ++fidn)
            ports.push_back({fidn, "P" + std::to_string(fidn), 500000000 + row * 40000, column * 60000});
    const auto cell = zvtest::stations::StationCell(1, 1, ports);
    ASSERT_EQ(cell->GetDiscreteFeatures().size(), ports.size());

    hv::StationMap viewStations;
    bool viewCurrent = true;
    auto hitList = std::make_unique<hv::CDrawingList>(&viewStations, &viewCurrent);
    // Taken before the pointer is moved into the chart. The object itself stays where it is, so
    // the reference is good for as long as the chart lives.
    hv::CDrawingList& list = *hitList;
    CStationChartDraw chart(std::move(hitList), *cell);
    chart.SetPresentationLibraries(library);
    s57::SChartDrawSettings settings = s57test::AllGroups();
    chart.SetSettings(settings);

    // The second, larger scale shows fewer ports, so stations left over from the first pass would
    // show up as extra ones.
    for (const std::int32_t scale : {20000, 10000})
    {
        SCOPED_TRACE(scale);
        const auto view = s57test::MakeView(640, 360, scale);
        std::set<const hv::CFeature_Point*> expected;
        for (const s57::CFeature* feature : cell->GetDiscreteFeatures())
        {
            const auto* station = dynamic_cast<const hv::CFeature_Point*>(feature);
            ASSERT_NE(station, nullptr);
            geo::SPixelF pixel;
            // Works out the expected stations from the projection alone, without the drawing list.
            // The right and lower edges are exclusive: x runs from 0 to just under 640.
            if (view->GeoToPixel(pixel, station->GetPoint().GetPosition()) && pixel.x >= 0 && pixel.x < 640 &&
                pixel.y >= 0 && pixel.y < 360)
                expected.insert(station);
        }
        // Some ports must lie inside the view and some outside; otherwise collecting nothing or
        // collecting everything could pass.
        ASSERT_FALSE(expected.empty());
        ASSERT_LT(expected.size(), ports.size());

        list.SetCollectMode(true);
        std::vector<s57::CChartDraw::SHitRecord> hits;
        chart.HitTestRect(hits, {0, 0, 640, 360}, *view, &chart.target, false, false);
        // Copied before collect mode is switched off, which empties the collection.
        const auto collected = list.GetCollectedStations();
        list.SetCollectMode(false);
        EXPECT_EQ(std::set<const hv::CFeature_Point*>(collected.begin(), collected.end()), expected);
        // The set above hides repeats, so the sizes are compared as well.
        EXPECT_EQ(collected.size(), expected.size()) << "each once";
        // The station map is empty, so an ordinary pass over these ports would have cleared the
        // flag.
        EXPECT_TRUE(viewCurrent);
    }
}
} // namespace
