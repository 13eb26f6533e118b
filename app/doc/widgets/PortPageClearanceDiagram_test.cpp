// The clearance diagram page over a scripted server: the seven levels it gathers on each refresh from the
// predictor, the vessel data and the port store, what makes it show the not-set-up message, and what
// makes it refresh (prediction time, units, palette).

#include "doc/widgets/PortPageClearanceDiagram.h"

#include "core/AccessValueFormats.h"
#include "core/ApplicationValueFormats.h"
#include "core/FormatterDBs.h"
#include "doc/Interests.h"
#include "doc/Predictor.h"
#include "doc/ShellHooks.h"
#include "doc/Store.h"
#include "doc/widgets/ClearanceWnd.h"
#include "doc/widgets/PortPageTesting.h"
#include "doc/widgets/PredictorPages.h"
#include "doc/PropSheet.h"
#include "doc/widgets/PageTestHelpers.h"
#include "file/DirectoryMap.h"
#include "pmx/DisplayPalette.h"
#include "testing/TemporaryRegistry.h"
#include "testing/widgets/WidgetTest.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>

#include <vector>

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::StringLiterals;

namespace
{
using zvtest::pages::At;
using zvtest::pages::M;

// The difference of two times is in days, hence the factor 24. The result is positive when a is
// the later one: two hours after the start gives 2.
double Hours(const pvc::CDateTime& a, const pvc::CDateTime& b)
{
    return (a - b).GetValue() * 24;
}

// A port station under a long name of its own, so that its store record is the test's.
std::unique_ptr<hv::CFeature_Point> MakeDiagramStation(std::uint32_t id)
{
    auto station = std::make_unique<hv::CFeature_Port_Harmonic>(s57::LongForeignPointer{550, id, 1}, nullptr);
    station->GetAttributes().Pack({{hv::AttributeObjectName, u"100,DOVER"_s},
                                   {hv::AttributeInformation, u"England"_s},
                                   {hv::AttributeStationData, u"021"_s}});
    return station;
}

// Heights in metres, in the order the tests' brace lists rely on: {true, 20, 7, 4.2, 3.9} is an
// obstruction 20 above HAT, depth 7, HAT 4.2 and high water 3.9.
struct SDiagramRecord
{
    bool aboveHat = true;
    double obstruction = 0, depth = 0, hat = 0, highWater = 0;
};

// Writes straight into the map's record through the reference. The tests call it before opening
// the page, because the page reads the record when it refreshes.
void Store(const hv::CFeature_Point& station, const SDiagramRecord& r)
{
    hv::CStore& record = hv::GetPortDataMap().Get(station.GetLongName());
    record.m_aboveHat = r.aboveHat;
    record.m_obstruction = M(r.obstruction);
    record.m_shallowestDepth = M(r.depth);
    record.m_depthSign = true;
    record.m_hat = M(r.hat);
    record.m_mhw = M(r.highWater);
}

// The page reads process-wide state: value formats, prediction time, vessel data and palette. The
// fixture sets known values for each test and puts the state back afterwards. Expected levels
// throughout rest on the vessel set here: mast 18 m, draught 3.5 m, allowance 0.8 m.
class PortPageClearanceDiagram : public zvtest::WidgetTest
{
protected:
    void SetUp() override
    {
        file::GetDirectoryMap().Register(2, QString(), u"Ports and Regions"_s, u"PortsAndRegions"_s,
                                         QString(), m_registry.Path(u"ports"_s), 1);
        m_formats.registries = hv::CreateFormatterDBs();
        m_formats.verticalDatum = 0;
        hv::SetApplicationValueFormats(&m_formats);
        // The time, and the vessel data below, must be saved before they are overwritten, since
        // TearDown restores them from these copies.
        m_time = hv::GetPredictionTime();
        hv::SetPredictionTime(m_start, nullptr);
        m_vessel = hv::GetVesselData();
        hv::SetVesselData(M(18), M(3.5), M(0.8), nullptr);
    }
    void TearDown() override
    {
        hv::SetVesselData(m_vessel.mastHeight, m_vessel.draught, m_vessel.underKeelAllowance, nullptr);
        hv::SetPredictionTime(m_time, nullptr);
        // The formats belong to this fixture object, so the global pointer to them has to be
        // cleared before the object is destroyed.
        hv::SetApplicationValueFormats(nullptr);
        m_palette.SetPaletteSettings({}, false);
        // Closed sheets go now, and later suites start from bare sheets.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        hv::SetStationPageMakers({});
        WidgetTest::TearDown();
    }
    // Brings a page to the state of an open one. Activation follows initialisation and makes the
    // page read its levels; show() is needed because isVisible() is false for a widget whose
    // window was never shown.
    static void Open(hv::CPortPageClearanceDiagram& page)
    {
        page.EnsureInitialised();
        page.OnSetActive();
        page.show();
    }
    // A tide rising a metre an hour from 1 m at the start.
    void Rising(zvtest::CScriptedPortPredictor& port) const
    {
        // The start time is copied into the lambda, so the script does not refer back to the
        // fixture. Height is 1 plus the hours since the start: 3 m after two hours.
        port.Script().height = [start = m_start](const pvc::CDateTime& t)
        { return std::optional<double>(1 + Hours(t, start)); };
    }

    zvtest::TemporaryRegistry m_registry;
    CInterestSubject_DisplayPalette m_palette;
    hv::SValueFormats m_formats;
    pvc::CDateTime m_time;
    hv::SVesselData m_vessel;
    const pvc::CDateTime m_start = At(2025, 3, 14, 10, 47);
};

TEST_F(PortPageClearanceDiagram, GathersTheLevelsFromPredictorVesselAndStore)
{
    using Level = zvtest::CScriptedPort::ELevel;
    // The scripted levels (HAT 5.5, high water 4.5) differ from the stored ones (4.2 and 3.9), so
    // the expected reference shows which source was used. A false flag removes the scripted level,
    // which forces the fallback to the store.
    const struct
    {
        const char* name;
        SDiagramRecord record;
        bool hatAnswered, highWaterAnswered;
        double reference; // level 1 expected
    } cases[] = {
        {"HAT from the data", {true, 20, 7, 4.2, 3.9}, true, true, 5.5},
        {"stored HAT", {true, 20, 7, 4.2, 3.9}, false, true, 4.2},
        {"no HAT at all: no bridge", {true, 20, 7, 0, 3.9}, false, true, 0},
        {"high water from the data", {false, 20, 7, 4.2, 3.9}, true, true, 4.5},
        {"stored high water", {false, 20, 7, 4.2, 3.9}, true, false, 3.9},
    };
    // Incremented before use, so the cases get 9401 to 9405: a separate station for each, below
    // the ids from 9410 on that the other tests take.
    std::uint32_t id = 9400;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto station = MakeDiagramStation(++id);
        Store(*station, c.record);
        zvtest::CScriptedPortPredictor port(station.get());
        Rising(port);
        if (!c.hatAnswered)
            port.Script().levels[Level::Hat].reset();
        if (!c.highWaterAnswered)
            port.Script().levels[Level::Hhw].reset();
        hv::CPortPageClearanceDiagram page(&port);
        Open(page);
        const hv::CClearanceWnd& diagram = *page.GetDiagram();
        ASSERT_TRUE(diagram.HasData());
        // In the order of the level indices: depth, reference, obstruction, tide, draught,
        // allowance, mast. The tide is 1 because the prediction time is the start of the rising
        // curve.
        const hv::ClearanceLevels expected = {7, c.reference, 20, 1, 3.5, 0.8, 18};
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_NEAR(diagram.GetLevels()[i], expected[i], 1e-6) << i;
        // A reference of 0 counts as unknown: the obstruction loses its label, although the
        // diagram still has data and draws the other levels.
        EXPECT_EQ(diagram.GetLabelText(hv::LabelObstruction).isEmpty(), c.reference == 0);
        EXPECT_EQ(page.GetFooter()->text(), port.GetHeightsDatumText());
        EXPECT_EQ(page.GetPageIconId(), 180);
    }
}

// Starts from a complete case and takes away one thing at a time: the stored record, the height of
// tide, the server. Losing any one of them must leave the diagram without data.
TEST_F(PortPageClearanceDiagram, WithoutARecordOrATideTheDiagramIsNotSetUp)
{
    const auto stored = MakeDiagramStation(9410);
    Store(*stored, {true, 20, 7, 0, 0});
    const auto unknown = MakeDiagramStation(9411);
    const struct
    {
        const char* name;
        hv::CFeature_Point* station;
        bool tide, server;
        bool setUp;
    } cases[] = {
        {"record and tide", stored.get(), true, true, true},
        {"no record", unknown.get(), true, true, false},
        {"no height of tide", stored.get(), false, true, false},
        {"no server", stored.get(), true, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        zvtest::CScriptedPortPredictor port(c.station);
        // An empty optional means no answer. A height of 0 m would not do here, as it is a valid
        // tide.
        if (!c.tide)
            port.Script().height = [](const pvc::CDateTime&) { return std::optional<double>(); };
        if (!c.server)
            port.DropServer();
        hv::CPortPageClearanceDiagram page(&port);
        Open(page);
        EXPECT_EQ(page.GetDiagram()->HasData(), c.setUp);
        // Renders the widget, so that the hot spots checked next are those of a painted diagram.
        page.GetDiagram()->grab();
        EXPECT_EQ(page.GetDiagram()->GetHotSpots().empty(), !c.setUp);
    }
}

// While active, the page follows a new prediction time at once. After OnKillActive it only
// remembers that something changed, and catches up when it is activated again.
TEST_F(PortPageClearanceDiagram, FollowsThePredictionTimeAndTheUnitsLazily)
{
    const auto station = MakeDiagramStation(9420);
    Store(*station, {true, 20, 7, 0, 0});
    zvtest::CScriptedPortPredictor port(station.get());
    Rising(port);
    hv::CPortPageClearanceDiagram page(&port);
    Open(page);
    const hv::CClearanceWnd& diagram = *page.GetDiagram();
    EXPECT_NEAR(diagram.GetLevels()[hv::ClearanceTide], 1, 1e-6);
    const double surface = diagram.GetPositions().waterSurface;

    // Two hours later the water stands two metres higher.
    hv::SetPredictionTime(m_start + pvc::CDateTimeSpan::FromDays(2.0 / 24), nullptr);
    EXPECT_NEAR(diagram.GetLevels()[hv::ClearanceTide], 3, 1e-6);
    // Widget coordinates grow downwards, so a higher water surface has the smaller value.
    EXPECT_LT(diagram.GetPositions().waterSurface, surface);
    EXPECT_EQ(diagram.GetLabelText(hv::LabelTide), u"Height of Tide 3.0 m"_s);

    // Hidden, the page waits until it is shown again, then reads once.
    page.OnKillActive();
    // Two separate changes reach the hidden page, the time here and the units below. The tide
    // level must stay at the old 3 m.
    hv::SetPredictionTime(m_start + pvc::CDateTimeSpan::FromDays(3.0 / 24), nullptr);
    CAccess_ValueFormats(m_formats).ApplyHeightUnits(1);
    m_formats.publisher->Publish();
    EXPECT_NEAR(diagram.GetLevels()[hv::ClearanceTide], 3, 1e-6);
    // Counted just before reactivation: one further call shows that both pending changes were
    // handled by a single refresh.
    const int calls = port.Script().heightCalls;
    page.OnSetActive();
    EXPECT_EQ(port.Script().heightCalls, calls + 1);
    // Three hours after the start gives 1 + 3 = 4. Levels stay in metres even with feet chosen;
    // only the label texts change unit.
    EXPECT_NEAR(diagram.GetLevels()[hv::ClearanceTide], 4, 1e-6);
    EXPECT_TRUE(diagram.GetLabelText(hv::LabelTide).endsWith(u"ft"_s))
        << diagram.GetLabelText(hv::LabelTide).toStdString();
    EXPECT_TRUE(diagram.GetLabelText(hv::LabelDraught).endsWith(u"ft"_s));
}

// Counts exact matches only, so blended edge pixels are left out. qRgb values carry full alpha,
// which means that only opaque pixels can match.
int CountColour(const QImage& image, QRgb colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) == colour;
    return count;
}

TEST_F(PortPageClearanceDiagram, NightPaletteDimsTheDiagram)
{
    const auto station = MakeDiagramStation(9430);
    Store(*station, {true, 20, 7, 0, 0});
    zvtest::CScriptedPortPredictor port(station.get());
    hv::CPortPageClearanceDiagram page(&port);
    Open(page);
    // Day colours of the water and the hull. The night checks below expect no pixel of either, and
    // derive the dimmed sea from the same 5, 85, 165.
    const QRgb sea = qRgb(5, 85, 165), hull = qRgb(165, 57, 5);
    const QImage day = page.GetDiagram()->grab().toImage();
    EXPECT_GT(CountColour(day, sea), 1000);
    EXPECT_GT(CountColour(day, hull), 100);

    // The switch itself redraws the page: it reads its levels again.
    const int calls = port.Script().heightCalls;
    m_palette.SetPaletteSettings({4, 1.0, 1.0}, false);
    EXPECT_EQ(port.Script().heightCalls, calls + 1);
    const QImage night = page.GetDiagram()->grab().toImage();
    EXPECT_EQ(CountColour(night, sea), 0);
    EXPECT_EQ(CountColour(night, hull), 0);
    // The expected colour comes from the palette itself rather than a fixed number. COLORREF keeps
    // red in its lowest byte and QRgb keeps blue there, so the channels are passed one by one.
    const COLORREF dimmed = m_palette.AdjustColour(RGB(5, 85, 165));
    EXPECT_GT(CountColour(night, qRgb(GetRValue(dimmed), GetGValue(dimmed), GetBValue(dimmed))), 1000);
}

// No record is stored for this station, which shows that the choice between diagram and hint
// depends on height and not on data.
TEST_F(PortPageClearanceDiagram, ATooLowPageAsksToBeExpanded)
{
    const auto station = MakeDiagramStation(9440);
    zvtest::CScriptedPortPredictor port(station.get());
    hv::CPortPageClearanceDiagram page(&port);
    Open(page);
    const int full = page.height();
    EXPECT_TRUE(page.GetDiagram()->isVisible());
    EXPECT_FALSE(page.GetHint()->isVisible());
    EXPECT_EQ(page.GetHint()->text(), u"Expand this dialog to display a diagram"_s);

    // The part of the page outside the diagram keeps its height, so full - diagram + height gives
    // the diagram exactly the wanted height. If the page were 300 high and the diagram 260, a page
    // of 90 would leave it 50. Going 50, 51, 10 also checks that a hidden diagram still follows
    // the page and returns.
    const int diagram = page.GetDiagram()->height();
    // The diagram grows and shrinks with the page: 50 pixels are still too few, 51 enough.
    for (const auto& [height, shown] : {std::pair{50, false}, std::pair{51, true}, std::pair{10, false}})
    {
        page.resize(page.width(), full - diagram + height);
        ASSERT_EQ(page.GetDiagram()->height(), height);
        EXPECT_EQ(page.GetDiagram()->isVisible(), shown) << height;
        EXPECT_EQ(page.GetHint()->isVisible(), !shown) << height;
    }
}

TEST_F(PortPageClearanceDiagram, InItsSheetTheDepthAndObstructionLinksShowTheClearancePage)
{
    const auto station = MakeDiagramStation(9450);
    Store(*station, {true, 20, 7, 0, 0});
    // Registers the pages that OpenPropertySheet puts into the sheet; TearDown removes them again
    // with an empty set of makers.
    hv::InstallStationPages(nullptr);
    // Each label gets a new predictor and sheet, because following a link leaves another page
    // active.
    for (const int kind : {hv::LabelDepth, hv::LabelObstruction})
    {
        zvtest::CScriptedPortPredictor port(station.get());
        ASSERT_TRUE(port.OpenPropertySheet(nullptr, false));
        hv::CPropSheet* sheet = port.GetPropertySheet();
        sheet->show();
        const int index = port.GetPageIndex(hv::PortPageClearanceDiagram);
        ASSERT_TRUE(sheet->SetActivePage(index));
        auto* page = dynamic_cast<hv::CPortPageClearanceDiagram*>(sheet->GetActivePage());
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->GetCaption(), u"Clearance"_s);
        hv::CClearanceWnd& diagram = *page->GetDiagram();
        // The link's rectangle is taken from the diagram's hot spots, so the diagram is painted
        // before they are searched.
        diagram.grab();
        QRect link;
        for (const hv::SClearanceHotSpot& spot : diagram.GetHotSpots())
            if (spot.kind == kind)
                link = spot.rect;
        // The rectangle stays empty when no hot spot of this kind exists; stopping here avoids a
        // click at a meaningless position.
        ASSERT_FALSE(link.isEmpty());
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(link.center()),
                          diagram.mapToGlobal(QPointF(link.center())), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        // sendEvent delivers the press before it returns, so the active page can be checked
        // straight away.
        QApplication::sendEvent(&diagram, &press);
        EXPECT_EQ(sheet->GetActiveIndex(), port.GetClearancePageIndex());
        // Guards against a false pass: if both pages had the same index, the check above would
        // hold without any switch.
        EXPECT_NE(sheet->GetActiveIndex(), index);
        port.DestroyPropertySheet();
    }
    // The vessel's figures are the options' to change: the link asks the shell for its vessel page.
    std::vector<int> asked;
    // The hook writes to the local vector by reference, so it must be removed before the vector
    // goes out of scope.
    hv::SetShowOptionsPageHook([&](int key) { asked.push_back(key); });
    {
        zvtest::CScriptedPortPredictor port(station.get());
        ASSERT_TRUE(port.OpenPropertySheet(nullptr, false));
        hv::CPropSheet* sheet = port.GetPropertySheet();
        sheet->show();
        ASSERT_TRUE(sheet->SetActivePage(port.GetPageIndex(hv::PortPageClearanceDiagram)));
        auto* page = dynamic_cast<hv::CPortPageClearanceDiagram*>(sheet->GetActivePage());
        ASSERT_NE(page, nullptr);
        hv::CClearanceWnd& diagram = *page->GetDiagram();
        diagram.grab();
        QRect link;
        for (const hv::SClearanceHotSpot& spot : diagram.GetHotSpots())
            if (spot.kind == hv::LabelDraught)
                link = spot.rect;
        ASSERT_FALSE(link.isEmpty());
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(link.center()),
                          diagram.mapToGlobal(QPointF(link.center())), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&diagram, &press);
        port.DestroyPropertySheet();
    }
    hv::SetShowOptionsPageHook({});
    // One press must give exactly one request, with the key 0 that the page's constructor passes
    // to ShowOptionsPage.
    EXPECT_EQ(asked, std::vector<int>{0});
}
} // namespace
