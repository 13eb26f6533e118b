/*
 * Drives the real frame over a document with a hand-fired ticker driver, a fake clock and scripted
 * message boxes. The ProgramFrame fixture swaps the process-wide hooks first, then makes the
 * document and the frame, and its destructor takes them down before it puts the hooks back.
 * Fixtures that need something in place earlier add it as a base class ahead of ProgramFrame. The
 * tests send commands through Execute or real key and mouse events, then read the windows, the
 * hints the document sent out, the reported problems and the boxes.
 */
#include "shell/widgets/MainFrame.h"

#include "dockbase/PanelRegistry.h"
#include "doc/Doc.h"
#include "doc/DocBase.h"
#include "doc/Feature_Point.h"
#include "doc/Selection.h"
#include "doc/ShellHooks.h"
#include "doc/widgets/PointPropertiesSheet.h"
#include "doc/widgets/StationPages.h"
#include "env/Boundary.h"
#include "mfcx/widgets/BrowserX.h"
#include "mfcx/widgets/DlgPositioner.h"
#include "mfcx/widgets/DynamicDialog.h"
#include "mfcx/widgets/PrintPreview.h"
#include "mfcx/widgets/PrinterSettings.h"
#include "mfcx/widgets/SystemMetrics.h"
#include "mfcx/widgets/WindowFacts.h"
#include "mfcx/widgets/XListCtrl.h"
#include "mfcx/widgets/XPropSheet.h"
#include "mfcx/widgets/XStatusBar.h"
#include "pmx/DisplayPalette.h"
#include "pmx/ProfilePrivate.h"
#include "pmx/ProfileRegistryKey.h"
#include "pvcui/widgets/DistanceCtrl.h"
#include "shell/Regions.h"
#include "shell/widgets/CloseDlg.h"
#include "shell/widgets/HelpViewer.h"
#include "shell/widgets/OptionsPages.h"
#include "shell/widgets/RegionsPage.h"
#include "shell/widgets/ToolbarControls.h"
#include "shell/widgets/ViewChart.h"
#include "shell/widgets/ViewDocks.h"
#include "testing/ManualTickerDriver.h"
#include "testing/ScopedEnv.h"
#include "testing/ScopedProfile.h"
#include "testing/TestData.h"
#include "testing/widgets/GoldenImage.h"
#include "testing/widgets/PdfPrinting.h"
#include "testing/widgets/ScriptedInteraction.h"
#include "testing/widgets/WidgetTest.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <memory>
#include <typeinfo>
#include <variant>

using namespace Qt::StringLiterals;
using hv::CMainFrame;

namespace
{
// Shared by the whole process and not reset by the fixture, so tests should rely on how far they
// advance it and not on its absolute value.
std::int64_t g_now = 0;
std::int64_t FakeClock()
{
    return g_now;
}

// A view of the document that records the hints it hears, with their objects as far as they tell.
class CHintLog : public QWidget, public mfcx::CView
{
public:
    QWidget* GetViewWidget() override { return this; }
    void OnUpdate(mfcx::CView*, mfcx::LPARAM hint, const std::any& object) override
    {
        // Noted before the object is looked at, so a hint with no object, or with one of another
        // kind, still counts.
        hints.push_back(int(hint));
        // The pointer form of any_cast gives null where the value is empty or of another type,
        // instead of throwing.
        arch::CObject* const* held = std::any_cast<arch::CObject*>(&object);
        if (!held)
            return;
        // The payload's type, not the hint's number, decides which list it joins. A null object
        // fails both casts and is left out.
        if (const auto* text = dynamic_cast<const tide::CViewUpdateHint_CObject<QString>*>(*held))
            patterns.push_back(*text);
        if (const auto* rect = dynamic_cast<const tide::CViewUpdateHint_CObject<geo::SCylRect>*>(*held))
            rects.push_back(*rect);
    }
    std::vector<int> hints;
    std::vector<QString> patterns;
    std::vector<geo::SCylRect> rects;
};

pvc::CGeoPoint Point(double latitude, double longitude)
{
    pvc::CGeoPoint point;
    point.SetLatLon(latitude, longitude, pvc::CGeoPoint::Geodetic, pvc::CAngle::Degrees, false);
    return point;
}

// The page's position, where the page tells it.
template <class TPage> void ExpectPlacedAt(const TPage& page, double latitude)
{
    // For a page type without GetPosition the body compiles to nothing, and the call then checks
    // nothing.
    if constexpr (requires { page.GetPosition(); })
    {
        EXPECT_NEAR(page.GetPosition().GetLatitude(pvc::CGeoPoint::Geodetic, pvc::CAngle::Degrees), latitude,
                    1e-9);
    }
}

class ProgramFrame : public zvtest::WidgetTest
{
protected:
    ProgramFrame()
    {
        {
            // The members are constructed before this body runs, so the scoped profile is in place
            // for this write. The block ends the record before the document and the frame are
            // made.
            pmx::CProfilePrivate record(hv::kOptionsSection);
            record.SetBool(hv::kConfirmCloseEntry, false);
        }
        // Each setter returns what it replaced; the destructor hands these values back.
        previousDriver = winx::SetTickerTimerDriver(&driver);
        previousClock = winx::SetTickerClock(&FakeClock);
        previousReporter = env::SetReporter([this](const env::SProblem& p) { problems.push_back(p); });
        dockbase::CDockMainFrameBase::ResetOnceFlags();
        hv::SetHelpFolder(zvtest::SourceFile(u"data/help"_s));
        doc = std::make_unique<hv::CDoc>();
        // Joined before the frame exists, so the log also hears hints sent while the frame is
        // being built. Tests that compare hints exactly after an earlier action clear them first.
        doc->AddView(&hints);
        frame = std::make_unique<CMainFrame>();
        // Fatal assertions cannot be used in a constructor, so a failure here is recorded and the
        // test still runs on.
        EXPECT_TRUE(frame->OnCreate());
        frame->CreateOptionsWindows();
        frame->resize(1000, 640);
        frame->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    }
    ~ProgramFrame() override
    {
        // The selection is global and outlives the test, so it is emptied while the document is
        // still there.
        CSelection::GetGlobal().DeselectAllExcept(nullptr);
        // The order matters: the frame goes first, then panels left in the registry, and the
        // document last, since the views belong to it until they are gone.
        frame.reset();
        dockbase::GetPanelRegistry().DestroyTransientPanels();
        doc.reset();
        hv::SetHelpFolder(QString());
        // The reporter's lambda points at this fixture and the ticker driver is one of its
        // members, so the globals must let go of both before the members are destroyed.
        env::SetReporter(previousReporter);
        winx::SetTickerClock(previousClock);
        winx::SetTickerTimerDriver(previousDriver);
    }
    // Returns whether some target on the frame's route took the command.
    bool Execute(int id) { return frame->OnCmdMsg(id, mfcx::ECmdCode::command, nullptr); }
    // The frame's panels with their views, in creation order.
    std::vector<dockbase::CDockPanel*> Panels() const
    {
        std::vector<dockbase::CDockPanel*> panels;
        // The registry is not the frame's own, so its panels are picked out by owner. A panel made
        // during a test comes last, which the tests use to find a new list at index 2.
        for (dockbase::CDockPanel* panel : dockbase::GetPanelRegistry().GetPanels())
            if (panel->GetFrame() == frame.get())
                panels.push_back(panel);
        return panels;
    }

    zvtest::CScopedProfile profile;
    zvtest::CScriptedInteraction interaction;
    zvtest::CManualTickerDriver driver;
    winx::ITickerTimerDriver* previousDriver = nullptr;
    winx::TickerClock previousClock = nullptr;
    env::Reporter previousReporter;
    std::vector<env::SProblem> problems;
    CHintLog hints;
    std::unique_ptr<hv::CDoc> doc;
    std::unique_ptr<CMainFrame> frame;
};
} // namespace

// From a focused field of the options, F7 changes the frame's palette as in the frame, and Ctrl+P,
// which the options have nothing to print for, prints nothing (the chart included).
TEST_F(ProgramFrame, KeysOfTheOptionsReachTheFrameFromAFocusedField)
{
    QTemporaryDir folder;
    zvtest::CScopedPdfPrinter restore{QString()};
    {
        // The variable is set just around Reset, so the printer settings are made anew under it
        // and the environment is restored at the end of the block. The last checks look for PDFs
        // in this folder.
        zvtest::CScopedEnv hook("ZELVANE_PRINT_TO_PDF", QFile::encodeName(folder.path()).constData());
        mfcx::CPrinterSettings::Get().Reset();
    }
    CInterestSubject_DisplayPalette palette;
    // A known start for the key presses below, which step on from type 0.
    palette.SetPaletteSettings(pmx::SDisplayPaletteSettings{0, 1.0, 1.0}, false);
    ASSERT_TRUE(Execute(tide::ID_OPTIONS));
    mfcx::CXPropSheet* options = frame->GetOptionsWindow();
    options->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(options));
    auto* vessel = dynamic_cast<hv::COptionsPage_Clearance*>(options->GetActivePage());
    ASSERT_NE(vessel, nullptr);
    QWidget* field = &vessel->GetEntry(1);
    field->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), field);
    // From type 0, three presses give 3, 4 and 0 again. A press handled twice would show 4 first,
    // and one that got lost would leave 0.
    for (const int type : {3, 4, 0})
    {
        // The focus widget is asked for at each press, so the key goes where a user's would even
        // if the palette change moved the focus.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F7);
        EXPECT_EQ(palette.GetPaletteSettings().type, type);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_TRUE(QDir(folder.path()).entryList({u"*.pdf"_s}, QDir::Files).isEmpty());
    // Ctrl+P must also pass without a reported problem or a message box, not just without a file.
    EXPECT_TRUE(problems.empty());
    EXPECT_TRUE(interaction.boxes.isEmpty());
}

TEST_F(ProgramFrame, OptionsHoldTheSixPagesInKeyOrderAndOpenAgainAsTheSameWindowAtTheLastPage)
{
    mfcx::CXPropSheet* options = frame->GetOptionsWindow();
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->windowTitle(), u"Options"_s);
    EXPECT_EQ(options->GetAcceleratorId(), CMainFrame::kSheetAccelerators);
    EXPECT_FALSE(options->isVisible());

    const std::map<int, std::shared_ptr<mfcx::CXPropPage>>& pages = frame->GetOptionsPages();
    ASSERT_EQ(pages.size(), 6u);
    // The position in this array is the page's key, so it must follow the order of the frame's
    // page constants.
    const std::type_info* kinds[] = {
        &typeid(hv::COptionsPage_Clearance), &typeid(hv::COptionsPage_Palette_Ostrel),
        &typeid(hv::COptionsPage_TimeZone),  &typeid(hv::COptionsPage_Units),
        &typeid(hv::COptionsPage_Regions),   &typeid(hv::COptionsPage_Files)};
    for (int key = 0; key < 6; ++key)
    {
        SCOPED_TRACE(key);
        mfcx::CXPropPage* page = pages.at(key).get();
        // Compares the exact dynamic type; a cast would also accept a class derived from the
        // expected one.
        EXPECT_TRUE(typeid(*page) == *kinds[key]);
        EXPECT_EQ(options->GetPage(key), page);
        // Room for the page's template: the sheet never shows it cut.
        const QSize least = mfcx::DialogUnitsToPixels(page->font(), QSize(300, 138));
        EXPECT_GE(page->minimumWidth(), least.width());
        EXPECT_GE(page->minimumHeight(), least.height());
    }

    EXPECT_TRUE(Execute(tide::ID_OPTIONS));
    EXPECT_TRUE(options->isVisible());
    EXPECT_EQ(options->GetActiveIndex(), CMainFrame::PageVessel);
    EXPECT_TRUE(options->SetActivePage(CMainFrame::PageUnits));
    // Closing only hides it, once the event loop runs.
    options->reject();
    // The limit of ten turns makes a sheet that stays up fail the check below instead of hanging
    // the test.
    for (int i = 0; i < 10 && options->isVisible(); ++i)
        QApplication::processEvents();
    EXPECT_FALSE(options->isVisible());
    EXPECT_TRUE(Execute(tide::ID_OPTIONS));
    EXPECT_EQ(frame->GetOptionsWindow(), options);
    EXPECT_TRUE(options->isVisible());
    // Shown again by the command, the sheet keeps the page it was left on; the first showing gave
    // the vessel page.
    EXPECT_EQ(options->GetActiveIndex(), CMainFrame::PageUnits);
    // The frame's own way to a page.
    EXPECT_TRUE(frame->ShowOptionsPage(CMainFrame::PageRegions));
    EXPECT_EQ(options->GetActiveIndex(), CMainFrame::PageRegions);
    // The keys run from 0 to 5, so 6 is the first one that has no page and is refused.
    EXPECT_FALSE(frame->ShowOptionsPage(6));
    // The station pages' way to a page, while the frame lives.
    hv::ShowOptionsPage(CMainFrame::PagePalette);
    EXPECT_EQ(options->GetActiveIndex(), CMainFrame::PagePalette);
    // The hook leads into the frame, so the frame's destruction has to clear it; otherwise a
    // station page could call a frame that is gone. The fixture's own reset then finds nothing to
    // do.
    frame.reset();
    EXPECT_FALSE(hv::GetShowOptionsPageHook());
}

TEST_F(ProgramFrame, TheTitleStaysTheProductsWhateverDocumentIsOpen)
{
    EXPECT_EQ(frame->windowTitle(), u"Zelvane 2025"_s);
    // The title must hold against being set from outside as well as against the frame's own title
    // update.
    frame->setWindowTitle(u"Untitled - Zelvane"_s);
    EXPECT_EQ(frame->windowTitle(), u"Zelvane 2025"_s);
    frame->OnUpdateFrameTitle(false);
    EXPECT_EQ(frame->windowTitle(), u"Zelvane 2025"_s);
}

TEST_F(ProgramFrame, TheChartFillsTheMiddleAndThePanelsHoldTheFilterAndTheList)
{
    mfcx::CView* chart = frame->GetChartView();
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->GetViewWidget(), frame->centralWidget());

    const std::vector<dockbase::CDockPanel*> panels = Panels();
    // The filter is made first and the list second; other tests also rely on panel 1 being the
    // list.
    ASSERT_EQ(panels.size(), 2u);
    EXPECT_NE(dynamic_cast<hv::CViewTreeDock*>(panels[0]->GetView()), nullptr);
    EXPECT_EQ(panels[0]->windowTitle(), u"Filter"_s);
    EXPECT_EQ(frame->dockWidgetArea(panels[0]), Qt::LeftDockWidgetArea);
    auto* list = dynamic_cast<hv::CViewListDock*>(panels[1]->GetView());
    ASSERT_NE(list, nullptr);
    // The list names its panel by the panel's number.
    EXPECT_EQ(panels[1]->windowTitle(), hv::CViewListDock::MakePanelName(panels[1]->GetId()));
    EXPECT_EQ(hv::CViewListDock::MakePanelName(101), u"List View-101"_s);
    EXPECT_EQ(frame->dockWidgetArea(panels[1]), Qt::RightDockWidgetArea);

    // A new list is a list of its own number.
    EXPECT_TRUE(Execute(tide::ID_NEW_LIST));
    const std::vector<dockbase::CDockPanel*> more = Panels();
    ASSERT_EQ(more.size(), 3u);
    EXPECT_NE(dynamic_cast<hv::CViewListDock*>(more[2]->GetView()), nullptr);
    EXPECT_EQ(more[2]->windowTitle(), hv::CViewListDock::MakePanelName(more[2]->GetId()));
    // The title is built from the panel's number, so two lists cannot share one.
    EXPECT_NE(more[2]->windowTitle(), more[1]->windowTitle());
}

// The chart's frequent tick leaves the status panes alone while the view rests (asking the display where
// the pointer is costs a round trip), and brings them up to date once the view has moved.
TEST_F(ProgramFrame, TheChartsTickUpdatesTheStatusPanesOnlyForAMovedView)
{
    auto* chart = dynamic_cast<hv::CViewChart*>(frame->GetChartView());
    ASSERT_NE(chart, nullptr);
    ASSERT_TRUE(chart->IsCreated());
    mfcx::CXStatusBar* bar = frame->GetStatusBar();
    // A negative index would mean that the bar has no such pane, and the texts compared below
    // would say nothing.
    const int scalePane = bar->CommandToIndex(UINT(tide::ID_STATUS_SCALE));
    ASSERT_GE(scalePane, 0);
    // The main window is a process-wide setting, so the earlier one is kept and put back at the
    // end.
    QWidget* const previous = mfcx::CDlgMonitor::GetMainWindow();
    mfcx::CDlgMonitor::SetMainWindow(frame.get());
    const auto tick = [this]
    {
        // The clock moves before the driver fires, so the tickers see the time as passed when they
        // are run.
        g_now += 1000;
        driver.Fire();
    };
    tick();
    EXPECT_EQ(bar->GetPaneText(scalePane), chart->GetDisplayScaleText());

    // A marker that is no scale text: it survives the tick only if the pane is not written again.
    bar->SetPaneText(scalePane, u"resting"_s);
    tick();
    EXPECT_EQ(bar->GetPaneText(scalePane), u"resting"_s);

    ASSERT_TRUE(chart->OnCmdMsg(hv::CViewChart::ID_ZOOM_IN, mfcx::ECmdCode::command, nullptr));
    // The zoom's redraw ticker, which stops itself, ends the first pass.
    // The zoom's redraw ticker, which stops itself, may end a pass before the chart's tick.
    tick();
    tick();
    EXPECT_EQ(bar->GetPaneText(scalePane), chart->GetDisplayScaleText());
    // Rules out that the comparison above holds merely because the marker is still there.
    EXPECT_NE(chart->GetDisplayScaleText(), u"resting"_s);
    mfcx::CDlgMonitor::SetMainWindow(previous);
}

TEST_F(ProgramFrame, ASearchPatternReachesEveryViewAndPanelAsHintTen)
{
    frame->SetSearchPattern(u"Dover"_s);
    // Comparing the whole vector also proves that the pattern came exactly once.
    ASSERT_EQ(hints.patterns, std::vector<QString>{u"Dover"_s});
    EXPECT_EQ(hints.hints, std::vector<int>{tide::kHintSearchText});
    // Typing in the find box goes the same way.
    hints.hints.clear();
    // An empty pattern is sent like another one, so the views hear when the search is cleared.
    frame->SetSearchPattern(QString());
    EXPECT_EQ(hints.hints, std::vector<int>{tide::kHintSearchText});
    // Without a document there is nobody to tell.
    hv::CDoc::SetCurrent(nullptr);
    // The log is still a view of the document, so an empty list of hints shows that the frame goes
    // through the current document.
    hints.hints.clear();
    frame->SetSearchPattern(u"Calais"_s);
    frame->ShowGeographicArea(geo::SCylRect());
    EXPECT_TRUE(hints.hints.empty());
    // Made current again so that the teardown finds the document as the fixture set it up.
    hv::CDoc::SetCurrent(doc.get());
}

TEST_F(ProgramFrame, AGeographicAreaZoomsTheViewsThenSelectsTheStationNearestItsCentre)
{
    {
        // The load below finds its data through this entry, so the entry is written, and the
        // record closed, beforehand.
        pmx::CProfileLocalMachine directories(u"Directories"_s);
        directories.SetEntry(u"Areas Root"_s);
        directories << zvtest::SourceFile(u"data/areas"_s);
    }
    doc->LoadAreaData(hv::CDoc::kModeArchive, {}, true);
    std::vector<hv::CFeature_Point*> stations;
    // Next moves to the first feature as well as to later ones, so it has to be called before
    // GetFeature; a null iterator ends the loop at once.
    for (auto it = doc->CreateFeatureIterator(0); it && it->Next();)
        stations.push_back(it->GetFeature());
    // More than ten makes both picks valid and different: with 11 stations, size / 2 is 5, not 3.
    ASSERT_GT(stations.size(), 10u);
    // Around a station, then around a place a little off another: each time the station itself is nearest.
    for (hv::CFeature_Point* station : {stations[3], stations[stations.size() / 2]})
    {
        SCOPED_TRACE(station->GetName().toStdString());
        // The area is centred on the station's own position, so the station is at distance zero
        // and no other can be nearer.
        const geo::SCylRect area = tide::CMainFrameBase::MakeGeographicFindArea(
            station->GetPosition(), pvc::CDistance(50.0, pvc::CDistance::Metres));
        hints.hints.clear();
        hints.rects.clear();
        frame->ShowGeographicArea(area);
        ASSERT_FALSE(hints.hints.empty());
        // Just the first hint is fixed, because selecting the station afterwards may send hints of
        // its own.
        EXPECT_EQ(hints.hints.front(), tide::kHintShowRect);
        ASSERT_EQ(hints.rects.size(), 1u);
        EXPECT_TRUE(hints.rects.front() == area);
        // Still one in the second round, so the new station replaces the one selected before and
        // does not join it.
        EXPECT_EQ(CSelection::GetGlobal().GetCount(), 1);
        EXPECT_TRUE(station->IsSelected());
    }
    // An area with no station in it changes nothing but the view.
    const geo::SCylRect empty = tide::CMainFrameBase::MakeGeographicFindArea(
        Point(-60.0, -140.0), pvc::CDistance(100.0, pvc::CDistance::Metres));
    hints.hints.clear();
    frame->ShowGeographicArea(empty);
    // Here the whole list is compared: the rectangle's hint is the sole one, and the selection
    // made in the second round above is left alone.
    EXPECT_EQ(hints.hints, std::vector<int>{tide::kHintShowRect});
    EXPECT_EQ(CSelection::GetGlobal().GetCount(), 1);
}

TEST_F(ProgramFrame, PointPropertiesShowAndStayPutWhileInSight)
{
    hv::CPointPropertiesSheet* sheet = frame->GetPointPropertiesWindow();
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(frame->GetPointPage(), nullptr);
    EXPECT_EQ(sheet->GetPageCount(), 1);
    EXPECT_EQ(sheet->GetPage(0), frame->GetPointPage().get());
    EXPECT_FALSE(sheet->isVisible());

    const pvc::CGeoPoint dover = Point(51.1167, 1.3167);
    frame->ShowPointProperties(dover);
    EXPECT_TRUE(sheet->isVisible());
    // The page names the position in the window's caption.
    EXPECT_TRUE(sheet->windowTitle().contains(u"51"_s)) << sheet->windowTitle().toStdString();
    const QPoint placed = sheet->pos();
    // Moves the window as a user would, by an offset that a fresh placement is unlikely to give.
    // The second call must update the page without placing the window again.
    sheet->move(placed + QPoint(7, 5));
    frame->ShowPointProperties(dover);
    EXPECT_EQ(sheet->pos(), placed + QPoint(7, 5));
    ExpectPlacedAt(*frame->GetPointPage(), 51.1167);
}

TEST_F(ProgramFrame, HelpShowsTheTopicOrTheDefaultOneAndAMissingFolderIsSaid)
{
    // Each row gives the arguments of the help call and the topic the viewer should show for them.
    const struct
    {
        std::uint32_t data;
        unsigned command;
        hv::SHelpTopic shown;
    } cases[] = {
        {0, tide::HH_DISPLAY_TOPIC, {u"index.html"_s, {}}},
        {hv::kStreamCautionsTopic, tide::HH_HELP_CONTEXT, {u"chart.html"_s, u"stream-cautions"_s}},
        {tide::kHelpControlBase + 1127, tide::HH_HELP_CONTEXT, {u"list.html"_s, u"find"_s}},
        // A topic the help does not have: the default one, and no message.
        {0x7777, tide::HH_HELP_CONTEXT, {u"index.html"_s, {}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.data);
        // Goes to another topic first, so that a call which did nothing could not pass on a topic
        // left over from the case before.
        frame->HtmlHelp(hv::kExportHelpContext, tide::HH_HELP_CONTEXT);
        frame->HtmlHelp(c.data, c.command);
        ASSERT_NE(frame->GetHelpViewer(), nullptr);
        EXPECT_TRUE(frame->GetHelpViewer()->isVisible());
        EXPECT_EQ(frame->GetHelpViewer()->GetCurrentTopic(), c.shown);
    }
    EXPECT_TRUE(interaction.boxes.isEmpty());
    EXPECT_GT(interaction.waitCursors, 0);
    // A depth of zero means that each wait cursor put up has been taken down again.
    EXPECT_EQ(interaction.waitDepth, 0);

    // F1 in the options shows their page.
    frame->ShowOptionsPage(CMainFrame::PageTimeZone);
    frame->GetOptionsWindow()->activateWindow();
    QApplication::setActiveWindow(frame->GetOptionsWindow());
    frame->GetOptionsWindow()->setFocus();
    QTest::keyClick(frame->GetOptionsWindow(), Qt::Key_F1);
    EXPECT_EQ(frame->GetHelpViewer()->GetCurrentTopic().page, u"options.html"_s);

    // Hidden first, so that the last check can tell whether the failed call brought the viewer up.
    frame->GetHelpViewer()->hide();
    hv::SetHelpFolder(u"/no/such/help"_s);
    frame->HtmlHelp(0, tide::HH_DISPLAY_TOPIC);
    ASSERT_EQ(interaction.boxes.size(), 1);
    EXPECT_EQ(interaction.boxes[0].text, u"Failed to find help file\n\n/no/such/help"_s);
    // The mask keeps the bits that choose the buttons and drops the others, such as the icon's.
    EXPECT_EQ(interaction.boxes[0].type & mfcx::MB_TYPEMASK, mfcx::MB_OK);
    // Both a viewer that is gone and one that stays hidden are accepted.
    EXPECT_TRUE(!frame->GetHelpViewer() || !frame->GetHelpViewer()->isVisible());
}

TEST_F(ProgramFrame, WindowsOfTheFrameAskForTheirOwnTopics)
{
    const std::vector<dockbase::CDockPanel*> panels = Panels();
    ASSERT_EQ(panels.size(), 2u);
    // Asks with the widget inside the panel, as help called from there would, so the lookup has to
    // find the topic from the view.
    EXPECT_EQ(frame->GetHelpContextOf(panels[0]->GetView()->GetViewWidget()), hv::kFilterHelpContext);
    EXPECT_EQ(frame->GetHelpContextOf(panels[1]->GetView()->GetViewWidget()), hv::kListHelpContext);
    EXPECT_EQ(frame->GetHelpContextOf(frame->centralWidget()), hv::kChartHelpContext);
    EXPECT_EQ(frame->GetHelpContextOf(frame->GetOptionsWindow()), hv::kOptionsHelpContext);
    EXPECT_EQ(frame->GetHelpContextOf(frame->GetPointPropertiesWindow()), hv::kPointPropertiesHelpContext);
    EXPECT_EQ(frame->GetHelpContextOf(frame.get()), tide::kFrameHelpContext);
}

TEST_F(ProgramFrame, AFloatingListStepsAsideWhileItsPreviewIsUpAndComesBackAfter)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Gives the preview a printer that writes into the temporary folder, so the test does not
    // depend on one being installed.
    zvtest::CScopedPdfPrinter pdf(folder.filePath(u"list.pdf"_s));
    dockbase::CDockPanel* panel = Panels().at(1);
    auto* list = dynamic_cast<hv::CViewListDock*>(panel->GetView());
    ASSERT_NE(list, nullptr);
    // Floated first, because the test is about a list that has a floating state to come back to.
    panel->setFloating(true);
    ASSERT_TRUE(panel->isFloating());

    EXPECT_TRUE(list->OnCmdMsg(mfcx::ID_FILE_PRINT_PREVIEW, mfcx::ECmdCode::command, nullptr));
    mfcx::CPrintPreviewWnd* preview = list->GetPreviewWindow();
    ASSERT_NE(preview, nullptr);
    // While the preview is up the panel is both docked and hidden; the two checks after the
    // closing expect both undone.
    EXPECT_FALSE(panel->isFloating());
    EXPECT_FALSE(panel->isVisible());

    preview->close();
    // The preview goes away through the event loop, so the test runs a few turns until the list
    // has let go of it.
    for (int i = 0; i < 10 && list->GetPreviewWindow(); ++i)
        QApplication::processEvents();
    ASSERT_EQ(list->GetPreviewWindow(), nullptr);
    EXPECT_TRUE(panel->isFloating());
    EXPECT_TRUE(panel->isVisible());
}

namespace
{
// The palette subject is made before the frame, as the program makes it, so that every view subscribes.
struct CFramePaletteSubject
{
    CInterestSubject_DisplayPalette subject;
};

// Bases are constructed in the order written, so CFramePaletteSubject must stay first. The other
// way round, the frame would be built before there was a subject to subscribe to, and the subject
// would be destroyed before the frame.
class ProgramFrameAtNight : public CFramePaletteSubject, public ProgramFrame
{
protected:
    void SetPaletteType(int type)
    {
        subject.SetPaletteSettings(pmx::SDisplayPaletteSettings{type, 1.0, 1.0}, false);
        // Lets posted events run, so that the widgets have taken the new colours before a test
        // reads them.
        QCoreApplication::processEvents();
    }
};
} // namespace

TEST_F(ProgramFrameAtNight, TheFilterAndTheListTakeThePalettesColoursAndGiveThemBackAtDaylight)
{
    auto* tree = dynamic_cast<QAbstractItemView*>(doc->GetTreeView());
    auto* list = dynamic_cast<QAbstractItemView*>(doc->GetListView());
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(list, nullptr);
    // Read before a palette type is set, so it can serve as the expected value when type 0 comes
    // back.
    const QColor daylightBase = list->palette().color(QPalette::Base);
    const struct
    {
        int type;
        QColor base, text;
    } cases[] = {
        {3, QColor(0, 0, 0), QColor(0x99, 0x99, 0x99)},
        {4, QColor(0, 0, 0), QColor(0x50, 0x50, 0x50)},
        {0, daylightBase, QApplication::palette().color(QPalette::Text)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        SetPaletteType(c.type);
        for (QAbstractItemView* view : {tree, list})
        {
            // The background is read from the viewport, the child widget on which an item view
            // draws its rows.
            EXPECT_EQ(view->viewport()->palette().color(QPalette::Base), c.base);
            EXPECT_EQ(view->palette().color(QPalette::Text), c.text);
        }
        // The list paints its rows itself.
        auto* rows = dynamic_cast<hv::CViewList*>(list);
        ASSERT_NE(rows, nullptr);
        const COLORREF fill = rows->GetItemBkColor(mfcx::COLOR_WINDOW);
        const COLORREF text = rows->GetItemTextColor(mfcx::COLOR_WINDOWTEXT);
        // A COLORREF keeps red in its lowest byte, unlike a QColor's rgb value, so the colour is
        // put together channel by channel.
        EXPECT_EQ(QColor(GetRValue(fill), GetGValue(fill), GetBValue(fill)), c.base);
        EXPECT_EQ(QColor(GetRValue(text), GetGValue(text), GetBValue(text)), c.text);
    }
}

TEST_F(ProgramFrameAtNight, LooksAsTheGoldenImageAtNight)
{
    // Stations in the filter and the list, so that their texts show on the night background.
    {
        // As the frame already exists, the views fill from the load that follows and not while
        // they are created.
        pmx::CProfileLocalMachine directories(u"Directories"_s);
        directories.SetEntry(u"Areas Root"_s);
        directories << zvtest::SourceFile(u"data/areas"_s);
    }
    doc->LoadAreaData(hv::CDoc::kModeArchive, {}, true);
    // Everything that follows the clock shows a fixed time.
    if (auto* timer = frame->findChild<QTimer*>(u"timePaneTimer"_s))
        timer->stop();
    frame->GetCommands().SetIdleInterval(0);
    frame->GetCommands().UpdatePass();
    const pvc::CDateTime shown = pvc::CDateTime::FromLocalDateTime(
        2025, 6, 21, 12, 0, 0, 0, pvc::CTimeZone::GetDefault(), pvc::CDateTime::AutomaticDst);
    hv::ShowPredictionTime(shown);
    hv::SetFindBoxPattern(QString());
    hv::SetGeoFindCentre(hv::GetDefaultGeoFindCentre());
    hv::SetGeoFindRadius(hv::GetDefaultGeoFindRadius());
    mfcx::CXStatusBar* status = frame->GetStatusBar();
    // Written by hand, since the timer that would fill this pane has been stopped.
    status->SetPaneText(status->CommandToIndex(tide::ID_STATUS_TIME), CMainFrame::FormatTimePane(shown));
    SetPaletteType(4);
    EXPECT_TRUE(
        zvtest::MatchesGolden(frame->grab().toImage(), u"app/shell/widgets/golden/MainFrame-night.png"_s));
    // Goes back to daylight after the picture is taken, so that the night colours do not stay on
    // for the teardown.
    SetPaletteType(0);
}

namespace
{
// The user's regions when the frame starts: three of the bundled ones, far enough apart that the chart's
// centre tells which one it shows.
struct CFrameRegions
{
    CFrameRegions()
    {
        const auto region = [](const QString& name, double north, double west, double south, double east)
        {
            geo::SCylRect rect;
            // The order differs from the lambda's own: the table is written north, west, south,
            // east, but this call takes north, south, east, west. Swapping two of them would give
            // a wrong rectangle without an error from the compiler.
            rect.SetFromDegrees(north, south, east, west, 0);
            return hv::SRegion{name, rect};
        };
        // The middles lie far apart: about 52.5 N 6 E, 51.05 N 1.6 E and 42.35 N 70.95 W, so the
        // small tolerance in ExpectAt cannot confuse them.
        regions = {region(u"Netherlands"_s, 54.0, 3.0, 51.0, 9.0),
                   region(u"Dover Strait"_s, 51.6, 0.8, 50.5, 2.4),
                   region(u"Boston Harbor"_s, 42.45, -71.1, 42.25, -70.8)};
        const QString user = dir.filePath(u"Zelvane.rgn"_s);
        // Written before the reset that is given its path, so the three regions are there to be
        // read. The second path names a file that is not created here.
        hv::WriteRegionFile(user, regions);
        hv::ResetRegionsForTests(user, dir.filePath(u"Installed.rgn"_s));
    }
    // Runs before the members are destroyed, so the regions stop using the folder's paths before
    // the folder is removed.
    ~CFrameRegions() { hv::ResetRegionsForTests(); }

    QTemporaryDir dir;
    hv::CRegionList regions;
};

// CFrameRegions comes first for the same reason as the palette subject above: the frame must find
// the regions when it is built.
class ProgramFrameWithRegions : public CFrameRegions, public ProgramFrame
{
protected:
    // The chart's pop-ups belong to the program's main window.
    ProgramFrameWithRegions() : previousMain(mfcx::CDlgMonitor::GetMainWindow())
    {
        // The base class has already built the frame when this body runs.
        mfcx::CDlgMonitor::SetMainWindow(frame.get());
    }
    // Runs before ProgramFrame's destructor, so the main window is no longer this frame when the
    // frame is deleted.
    ~ProgramFrameWithRegions() override { mfcx::CDlgMonitor::SetMainWindow(previousMain); }

    // Needs a live frame whose chart is a CViewChart, since the result of the cast is used
    // unchecked.
    hv::CViewChart& Chart() { return *dynamic_cast<hv::CViewChart*>(frame->GetChartView()); }

    // The chart is centred on the region, which is now the most recently used.
    void ExpectAt(std::size_t index)
    {
        SCOPED_TRACE(regions[index].name.toStdString());
        const auto degrees = [](const pvc::CGeoPoint& point)
        {
            return std::pair(point.GetLatitude(pvc::CGeoPoint::Geodetic, pvc::CAngle::Degrees),
                             point.GetLongitude(pvc::CAngle::Degrees));
        };
        const auto [latitude, longitude] = degrees(regions[index].rectangle.GetCentreGeoPoint());
        const auto [shownLatitude, shownLongitude] = degrees(Chart().GetCentreGeoPoint());
        EXPECT_NEAR(shownLatitude, latitude, 1e-3);
        EXPECT_NEAR(shownLongitude, longitude, 1e-3);
        // Calling front on an empty list would be undefined. A failure here leaves just this
        // helper, and the test goes on.
        ASSERT_FALSE(hv::GetRegionsMru().empty());
        // The list holds indexes into the regions, the latest first, so Boston Harbor is 2 here.
        EXPECT_EQ(hv::GetRegionsMru().front(), int(index));
    }

    // Waits for the next pop-up menu, notes the texts of its items in sight and chooses the one with the
    // text, or the one at that place among them; without such an item it closes the menu.
    void ChooseInNextPopUp(std::variant<QString, int> choice)
    {
        // Call this before the click or event that opens the menu: a menu that runs its own event
        // loop holds up the caller, and the timer started here does its work from inside that
        // loop.
        shown.clear();
        auto* waiter = new QTimer(frame.get());
        waiter->setInterval(10);
        QObject::connect(waiter, &QTimer::timeout, waiter,
                         [this, waiter, choice, tries = 0]() mutable
                         {
                             // Looks every 10 ms and gives up at the 300th look, after about three
                             // seconds, so a menu that does not come leaves shown empty instead of
                             // waiting without end.
                             auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                             if (!menu && ++tries < 300)
                                 return;
                             // Stopped before the menu is touched, because the key press below may
                             // run events and a second tick would handle the menu twice. The timer
                             // is deleted later since this code runs from its own signal.
                             waiter->deleteLater();
                             waiter->stop();
                             if (!menu)
                                 return;
                             QAction* chosen = nullptr;
                             for (QAction* action : menu->actions())
                                 if (action->isVisible() && !action->isSeparator())
                                 {
                                     // Compared before the text is added, so the place counts from
                                     // 0 among visible items without separators: 2 means the third
                                     // one.
                                     if (std::holds_alternative<int>(choice) &&
                                         int(shown.size()) == std::get<int>(choice))
                                         chosen = action;
                                     if (std::holds_alternative<QString>(choice) &&
                                         action->text() == std::get<QString>(choice))
                                         chosen = action;
                                     // Goes on after the choice is found, so shown holds the
                                     // menu's full list of texts.
                                     shown.push_back(action->text());
                                 }
                             if (!chosen)
                             {
                                 // Closing the menu lets the caller's click return; the test then
                                 // fails on its checks and does not hang.
                                 menu->close();
                                 return;
                             }
                             // Made active and confirmed with Return, so the menu closes and
                             // triggers the item as it does for a user.
                             menu->setActiveAction(chosen);
                             QTest::keyClick(menu, Qt::Key_Return);
                         });
        waiter->start();
    }

    QWidget* previousMain;
    QStringList shown;
};

// The scales of menu texts "1:..." written with any digit grouping.
std::vector<unsigned> Scales(const QStringList& texts)
{
    // For "1:750,000" the first two characters are cut and the comma removed, which leaves 750000.
    // A text that does not start so gives 0, and no expected list contains that.
    std::vector<unsigned> scales;
    for (QString text : texts)
        scales.push_back(text.startsWith(u"1:"_s) ? text.mid(2).remove(QRegularExpression(u"\\D"_s)).toUInt()
                                                  : 0);
    return scales;
}
} // namespace

// The Regions page of the frame's options zooms the frame's chart to a region from its Go To button, its
// context menu and a double-click on a row (selected or not, never opening the name editor), and makes it
// the most recently used at once; Add takes the chart's visible area.
TEST_F(ProgramFrameWithRegions, TheRegionsPageTakesTheChartToTheRegion)
{
    ASSERT_TRUE(frame->ShowOptionsPage(CMainFrame::PageRegions));
    auto* page =
        dynamic_cast<hv::COptionsPage_Regions*>(frame->GetOptionsPages().at(CMainFrame::PageRegions).get());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page));
    mfcx::CXListCtrl& list = page->GetList();
    ASSERT_EQ(list.Model().rowCount(), 3);
    // The centre of the row's first cell, in the viewport's coordinates.
    const auto cell = [&](int row) { return list.visualRect(list.Model().index(row, 0)).center(); };
    const auto button = [&](int id)
    {
        for (QPushButton* found : page->findChildren<QPushButton*>())
            if (mfcx::GetDlgCtrlID(found) == id)
                return found;
        // The cast gives both returns one type, which the lambda's deduced return type requires.
        return static_cast<QPushButton*>(nullptr);
    };
    QPushButton* goTo = button(1396);
    ASSERT_NE(goTo, nullptr);

    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, cell(2));
    // A disabled button would ignore the click, so this tells a missing selection apart from a Go
    // To that fails.
    ASSERT_TRUE(goTo->isEnabled());
    QTest::mouseClick(goTo, Qt::LeftButton);
    ExpectAt(2);

    // Set up before the event is sent, because sendEvent comes back only after the menu has been
    // dealt with.
    ChooseInNextPopUp(u"Goto"_s);
    QContextMenuEvent menuRequest(QContextMenuEvent::Mouse, cell(1), list.viewport()->mapToGlobal(cell(1)));
    QApplication::sendEvent(list.viewport(), &menuRequest);
    EXPECT_EQ(shown, (QStringList{u"Edit"_s, u"Delete"_s, u"Goto"_s}));
    ExpectAt(1);

    // A double-click on a row not selected, then on the only selected row after the first click's time
    // has passed.
    const int waitOut = QApplication::doubleClickInterval() + 100;
    for (const int row : {0, 2})
    {
        if (row == 2)
        {
            QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, cell(row));
            // Without the pause, this click and the press that follows could be counted together
            // as one series of clicks.
            QTest::qWait(waitOut);
        }
        // Through the window, as the system sends it.
        QTest::mouseDClick(list.window()->windowHandle(), Qt::LeftButton, {},
                           list.viewport()->mapTo(list.window(), cell(row)));
        // A name editor that opens with a delay would have appeared by the end of this wait, so
        // the check for none is meaningful.
        QTest::qWait(waitOut);
        EXPECT_EQ(page->GetEditor(), nullptr);
        ExpectAt(std::size_t(row));
    }

    // Add takes the area the chart shows.
    QTest::mouseClick(button(1002), Qt::LeftButton);
    // Three regions from the fixture and the added one, which comes last in the page's working
    // list.
    ASSERT_EQ(page->GetWorkingList().size(), 4u);
    EXPECT_EQ(page->GetWorkingList().back().rectangle, Chart().GetVisibleCylRect());

    // Closing the sheet leaves the chart where it went.
    frame->GetOptionsWindow()->reject();
    QApplication::processEvents();
    // The last double-click went to row 2, and neither Add nor the closing may move the chart from
    // there.
    ExpectAt(2);
}

// The arrows beside the chart toolbar's zoom and region buttons drop the scale pop-ups, which list the
// ladder's scales single steps away, and the region pop-up, which lists the recent regions; the buttons'
// own halves keep their commands.
TEST_F(ProgramFrameWithRegions, TheToolbarArrowsDropTheScaleAndRegionPopUps)
{
    QToolBar* bar = frame->GetToolBar(tide::ID_BAR_CHART);
    ASSERT_NE(bar, nullptr);
    const auto button = [&](int id)
    {
        // Goes from the command to its action and then to the button the bar made for it, so it
        // finds the button whatever its place on the bar.
        auto* tool = qobject_cast<QToolButton*>(bar->widgetForAction(frame->GetCommands().FindAction(id)));
        EXPECT_NE(tool, nullptr);
        return tool;
    };
    // Three pixels in from the right edge, inside the part that drops the menu; a click in the
    // button's middle runs the command instead.
    const auto arrow = [](QToolButton* tool) { return QPoint(tool->width() - 3, tool->height() / 2); };
    Chart().SetScaleAt(750000, {-1, -1});
    constexpr int in = hv::CViewChart::ID_ZOOM_IN, out = hv::CViewChart::ID_ZOOM_OUT;
    // The rows build on each other and must keep their order. From 750000, place 2 of the first
    // list gives 250000; place 0 of the next gives 400000; place 4 of the last gives 1500000.
    const struct
    {
        int button;
        int choose;
        unsigned after;
        std::vector<unsigned> listed;
    } cases[] = {
        {in, 2, 250000, {500000, 400000, 250000, 200000, 150000, 125000, 100000, 75000, 50000, 40000}},
        {out, 0, 400000, {400000, 500000, 750000, 1000000, 1250000, 1500000, 2000000, 2500000}},
        {out, 4, 1500000, {500000, 750000, 1000000, 1250000, 1500000, 2000000, 2500000}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.button << " from 1:" << Chart().GetScale());
        QToolButton* tool = button(c.button);
        ASSERT_NE(tool, nullptr);
        ChooseInNextPopUp(c.choose);
        QTest::mouseClick(tool, Qt::LeftButton, {}, arrow(tool));
        EXPECT_EQ(Scales(shown), c.listed);
        EXPECT_EQ(Chart().GetScale(), c.after);
    }
    // With no position given the click lands in the middle, on the button's own half, and zooms
    // one step along the ladder, from 1500000 to 1250000.
    QTest::mouseClick(button(hv::CViewChart::ID_ZOOM_IN), Qt::LeftButton);
    EXPECT_EQ(Chart().GetScale(), 1250000u);

    QToolButton* regionButton = button(hv::CViewChart::ID_REGIONS);
    ASSERT_NE(regionButton, nullptr);
    ChooseInNextPopUp(u"Dover Strait"_s);
    QTest::mouseClick(regionButton, Qt::LeftButton, {}, arrow(regionButton));
    // The recent regions still stand in the order of the fixture's file, as nothing has been
    // visited yet; the entry for the options page closes the list.
    EXPECT_EQ(shown, (QStringList{u"Netherlands"_s, u"Dover Strait"_s, u"Boston Harbor"_s, u"Regions..."_s}));
    ExpectAt(1);
    // The button itself opens the Regions page.
    QTest::mouseClick(regionButton, Qt::LeftButton);
    EXPECT_TRUE(frame->GetOptionsWindow()->isVisible());
    EXPECT_EQ(frame->GetOptionsWindow()->GetActiveIndex(), CMainFrame::PageRegions);
}
