/*
 * Drives a stub of the main frame from outside, through command routing, window messages, key
 * presses and palette events, and reads the results from the route log, the stub views, the
 * profile and the reported problems. The fixture puts a settable clock and a hand-fired timer
 * under the frame's tickers, so delays pass without waiting, while the current date and time still
 * come from the real clock. Much of the state is shared by the whole process (time-zone mode, find
 * history, palettes, dark mode, panels), so the fixture and the tests set it before use or put it
 * back, and the order of construction and teardown matters. Tests of static functions and of
 * damaged settings do without the fixture, the latter because they must write their records before
 * a frame exists.
 */
#include "shell/widgets/MainFrameBase.h"

#include "core/ApplicationValueFormats.h"
#include "core/DarkModeState.h"
#include "core/FormatterDBs.h"
#include "doc/Feature_Point.h"
#include "doc/Selection.h"
#include "dockbase/PanelRegistry.h"
#include "env/Boundary.h"
#include "mfcx/widgets/SplitterBar.h"
#include "mfcx/widgets/XStatusBar.h"
#include "pmx/ProfilePrivate.h"
#include "pmxui/ExceptionDlg.h"
#include "pvc/Angle.h"
#include "pvc/DateTimeSpan.h"
#include "pvcui/DateTimeFormatter.h"
#include "pvcui/widgets/DateTimeCtrl.h"
#include "pmx/DisplayPalette.h"
#include "shell/widgets/CloseDlg.h"
#include "shell/widgets/DarkMode.h"
#include "shell/widgets/MainFrameTesting.h"
#include "shell/widgets/ToolbarControls.h"
#include "otx/CustomizeDialog.h"
#include "winx/widgets/Clipboard.h"
#include "testing/ManualTickerDriver.h"
#include "testing/ScopedEnv.h"
#include "testing/ScopedProfile.h"
#include "testing/widgets/GoldenImage.h"
#include "testing/widgets/ScriptedInteraction.h"
#include "testing/widgets/WidgetTest.h"

#include <QApplication>
#include <QCheckBox>
#include <QMenuBar>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <QToolBar>

#include <cmath>
#include <functional>
#include <memory>

using namespace tide;
using zvtest::CStubFrame;
using zvtest::CStubView;

namespace
{
// Milliseconds as the tickers see them. The count is not reset between tests and just grows
// through Advance. It does not move pvc::CDateTime::Now(), so tests that compare with "now" need a
// tolerance.
std::int64_t g_frameBaseNow = 0;
std::int64_t FrameBaseClock()
{
    return g_frameBaseNow;
}

// Counts the application's prediction-time changes.
class CTimeCounter : public hv::CInterest_PredictionTime
{
public:
    CTimeCounter() { GetMonitor().AddListener(this); }
    // Counts announcements, not different values. Tests note the count after their own preparation
    // and compare against that, because preparing the frame may already have announced a change.
    void OnChanged(void*) override { ++changes; }
    int changes = 0;
};

// One complete frame for each test, with its own document, log and profile. The ticker driver, the
// ticker clock and the problem reporter are global, so the previous ones are kept here and given
// back at the end.
class MainFrame : public zvtest::WidgetTest
{
protected:
    MainFrame()
    {
        {
            // No question on close unless a test asks for it.
            pmx::CProfilePrivate record(hv::kOptionsSection);
            record.SetBool(hv::kConfirmCloseEntry, false);
        }
        // Both go in before the frame is made: creation already starts the ticker that follows the
        // clock, and it has to run on the fake timer for Advance to control it.
        previousDriver = winx::SetTickerTimerDriver(&driver);
        previousClock = winx::SetTickerClock(&FrameBaseClock);
        // Failures caught at the frame's boundary end up in this vector, so a test can count the
        // reports. The lambda holds the fixture's address, which is why the destructor puts the
        // old reporter back.
        previousReporter =
            env::SetReporter([this](const env::SProblem& problem) { problems.push_back(problem); });
        // The flags are static and outlive a frame. Each test makes a new frame in the same
        // process, which has to start as the first one did.
        dockbase::CDockMainFrameBase::ResetOnceFlags();
        // Mode 0 shows times in UTC, mode 1 in the computer's zone. The mode does not belong to a
        // frame, and the status pane test ends in mode 1, so it is set anew for each test.
        hv::SetTimeZoneMode(0, nullptr);
        doc = std::make_unique<hv::CDoc>();
        frame = std::make_unique<CStubFrame>(doc.get(), &log);
        // The application and, behind it, the selection are the last stops of the command route.
        // The target is set before OnCreate so that commands offered during creation already find
        // the full route.
        frame->SetApplicationTarget(&application);
        EXPECT_TRUE(frame->OnCreate());
        frame->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    }
    // The frame goes first because it uses the document and the log, then the panels left in the
    // registry, then the document. The reporter, clock and driver come last, so the frame's
    // tickers end on the driver they were started with.
    ~MainFrame() override
    {
        frame.reset();
        dockbase::GetPanelRegistry().DestroyTransientPanels();
        doc.reset();
        env::SetReporter(previousReporter);
        winx::SetTickerClock(previousClock);
        winx::SetTickerTimerDriver(previousDriver);
    }
    // Advances the fake clock and lets the tickers' timer fire.
    void Advance(int milliseconds)
    {
        // The clock moves before the timer fires, so a delay that ends within the step is already
        // due. There is one firing per call however long the step is: Advance(1100) is a single
        // firing, not one for each half second.
        g_frameBaseNow += milliseconds;
        driver.Fire();
    }
    // Goes through the frame's own routing and so through its failure boundary. True therefore
    // means handled or failed with a report; false means that nobody on the route took the
    // command.
    bool Execute(int id) { return frame->OnCmdMsg(id, mfcx::ECmdCode::command, nullptr); }

    zvtest::CScopedProfile profile;
    zvtest::CManualTickerDriver driver;
    winx::ITickerTimerDriver* previousDriver = nullptr;
    winx::TickerClock previousClock = nullptr;
    env::Reporter previousReporter;
    std::vector<env::SProblem> problems;
    // Declared before the selection and the application, whose initialisers take its address; the
    // application in turn takes the selection's. Changing the order of these three would hand out
    // addresses of members not yet made.
    zvtest::CRouteLog log;
    zvtest::CStubSelection selection{&log};
    zvtest::CStubApplication application{&log, &selection};
    std::unique_ptr<hv::CDoc> doc;
    std::unique_ptr<CStubFrame> frame;
};

// Signed difference, positive when the first time is the later one. Time values count days, hence
// the 24. As tolerances in the tests, 1.0 / 60 is one minute and 1e-6 is 3.6 milliseconds.
double Hours(const pvc::CDateTime& a, const pvc::CDateTime& b)
{
    return (a.GetValue() - b.GetValue()) * 24;
}

// The application's value formats, so that the time box and the range of prediction times share the zone
// of the time-zone option, as they do in the program.
struct SApplicationFormats
{
    // The application gets a pointer to this object's member, not a copy held elsewhere, so the
    // destructor withdraws it before the member is destroyed.
    SApplicationFormats() { hv::SetApplicationValueFormats(&formats); }
    ~SApplicationFormats() { hv::SetApplicationValueFormats(nullptr); }
    hv::SValueFormats formats{hv::CreateFormatterDBs()};
};

// The formats are the first base on purpose: bases are made in the order written and destroyed in
// reverse, so the formats are in place before the frame creates its time box and stay until the
// frame is gone.
class MainFrameWithFormats : protected SApplicationFormats, public MainFrame
{
protected:
    // The time control inside the first hosted prediction-time button found, or null when there is
    // none. A hosted control may exist in several copies, which is why they are looked up by id.
    pvcui::CDateTimeCtrl* Box() const
    {
        for (hv::CHostedBtn* copy : hv::CHostedBtn::GetCopies(hv::ID_PREDICTION_TIME))
            if (auto* button = dynamic_cast<hv::CPredTimeBtn*>(copy))
                return button->GetTimeCtrl();
        return nullptr;
    }
    // As Enter in the box: applied at once.
    void Apply(const pvc::CDateTime& time)
    {
        // The 1 asks for the time to be applied at once; the tests that send 0 have to wait out
        // the second after typing. The 100 ms let the tickers fire before the caller looks at the
        // result.
        mfcx::SendMessage(frame.get(), hv::WM_PREDICTION_TIME_ENTERED, 1, 0, time);
        Advance(100);
    }

    zvtest::CScriptedInteraction interaction;
};

// Stays in UTC when the time-zone option is switched to the computer's zone. The check nine hours
// east depends on this to state its expected time independently of the option.
pvc::CDateTime Utc(int year, int month, int day, int hour, int minute)
{
    return pvc::CDateTime::FromLocalDateTime(year, month, day, hour, minute, 0, 0,
                                             pvc::CTimeZone::GetDefault(), pvc::CDateTime::AutomaticDst);
}
} // namespace

TEST_F(MainFrame, ShowsTheMenusToolbarsAndStatusPanes)
{
    QStringList menus;
    for (const QAction* action : frame->menuBar()->actions())
        menus << action->text();
    EXPECT_EQ(menus, QStringList({"&File", "&Edit", "&View", "&Windows", "&Help"}));

    const std::pair<int, const char*> bars[] = {{ID_BAR_STANDARD, "Standard"},
                                                {ID_BAR_TEXT_SEARCH, "Text Search"},
                                                {ID_BAR_PREDICTION_TIME, "Prediction Time"},
                                                {ID_BAR_GEOFIND, "Geographic Find"},
                                                {ID_BAR_CHART, "Chart"}};
    for (const auto& [id, title] : bars)
    {
        const QToolBar* bar = frame->GetToolBar(id);
        ASSERT_NE(bar, nullptr) << title;
        EXPECT_EQ(bar->windowTitle(), title);
        EXPECT_TRUE(bar->isVisible()) << title;
        EXPECT_EQ(frame->toolBarArea(const_cast<QToolBar*>(bar)), Qt::TopToolBarArea) << title;
    }
    // The geographic find starts a new row.
    EXPECT_TRUE(frame->toolBarBreak(frame->GetToolBar(ID_BAR_GEOFIND)));

    const mfcx::CXStatusBar* status = frame->GetStatusBar();
    ASSERT_NE(status, nullptr);
    // An assertion that ends the test, because the loop and the text checks below index the panes
    // up to 4.
    ASSERT_EQ(status->GetPaneCount(), 5);
    const UINT panes[] = {0, ID_STATUS_COUNT, ID_STATUS_POSITION, ID_STATUS_SCALE, ID_STATUS_TIME};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(status->GetPane(i)->GetId(), panes[i]);
    EXPECT_TRUE(status->GetPaneText(4).endsWith(" UTC")) << status->GetPaneText(4).toStdString();
    // The frame's zone listener does nothing by itself: the pane takes up the new zone at its next
    // update. The test calls that update directly instead of waiting for the timer that runs twice
    // a second.
    hv::SetTimeZoneMode(1, nullptr);
    frame->UpdateStatusPanes();
    // The name is asked for the present moment, since a zone can have different names in summer
    // and winter.
    const QString zone = hv::GetSystemTimeZoneName(pvc::CDateTime::Now());
    EXPECT_TRUE(status->GetPaneText(4).endsWith(u' ' + zone)) << status->GetPaneText(4).toStdString();

    // Two panels by default: the filter on the left, the list on the right.
    ASSERT_EQ(frame->PanelViews().size(), 2u);
    EXPECT_EQ(frame->PanelViews()[0]->Name(), "tree panel");
    EXPECT_EQ(frame->PanelViews()[1]->Name(), "list panel");
}

TEST_F(MainFrame, CommandsRouteThroughViewsFrameApplicationAndSelectionInOrder)
{
    // Each stub view takes one command, kRouteBase plus its rank: 0 for the active view, 1 for the
    // list, 2 for the tree. The chart, the frame, the application and the selection take 3 to 6.
    CStubView active(nullptr, QStringLiteral("active panel view"), 0, &log);
    CStubView list(nullptr, QStringLiteral("list"), 1, &log);
    CStubView tree(nullptr, QStringLiteral("tree"), 2, &log);
    frame->SetActiveView(&active);
    doc->SetListView(&list);
    doc->SetTreeView(&tree);
    const char* expected[] = {"active panel view", "list",     "tree", "chart", "frame",
                              "application",       "selection"};
    for (int rank = 0; rank < 7; ++rank)
    {
        SCOPED_TRACE(expected[rank]);
        // Cleared for each rank, so the comparison with a vector of one entry also shows that no
        // second receiver took the same command.
        log.handled.clear();
        EXPECT_TRUE(Execute(zvtest::kRouteBase + rank));
        EXPECT_EQ(log.handled, std::vector<QString>{QString::fromLatin1(expected[rank])});
    }
    // Rank 7 has no taker. The boundary turns failures into "handled", but a command that nobody
    // knows must still come back as false.
    EXPECT_FALSE(Execute(zvtest::kRouteBase + 7));
    // The three views are locals of this test. The frame and the document must let go of them
    // before they are destroyed, while the fixture's frame lives on; the default list panel takes
    // its place again.
    frame->SetActiveView(nullptr);
    doc->SetListView(frame->PanelViews()[1]);
    doc->SetTreeView(nullptr);
}

TEST_F(MainFrame, AFailingHandlerIsReportedOnceAndTheFrameGoesOn)
{
    // The handler throws, yet the result is true: the boundary reports the failure and counts the
    // command as handled, so it is not offered to anyone further on.
    EXPECT_TRUE(Execute(zvtest::kThrowingCommand));
    EXPECT_EQ(frame->throws, 1);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_TRUE(problems[0].text.contains("the handler failed")) << problems[0].text.toStdString();
    log.handled.clear();
    EXPECT_TRUE(Execute(zvtest::kRouteBase + 4));
    EXPECT_EQ(log.handled, std::vector<QString>{"frame"});
    EXPECT_EQ(problems.size(), 1u);

    // A command routed while another is being routed has no boundary of its own: its failure leaves
    // through the outer handler and is reported once there.
    EXPECT_TRUE(Execute(zvtest::kNestingCommand));
    EXPECT_EQ(frame->throws, 2);
    // Zero shows that the inner routing call never came back to the handler that made it: the
    // exception passed straight through. Throws and problems both rise from 1 to 2, so two levels
    // of routing give one report.
    EXPECT_EQ(frame->nestedReturns, 0);
    EXPECT_EQ(problems.size(), 2u);
    // A failure that left two levels of routing must not leave the frame believing that a command
    // is still being routed.
    EXPECT_TRUE(Execute(zvtest::kRouteBase + 4));
}

TEST_F(MainFrame, QuickStepsAddUpToOneRecomputation)
{
    CTimeCounter counter;
    const pvc::CDateTime start =
        frame->GetPendingTime().IsUninitialised() ? pvc::CDateTime::Now() : frame->GetPendingTime();
    Execute(ID_PREDICT_NOW); // stop following the clock first: "Now" toggles it
    Execute(ID_PREDICT_NOW);
    Advance(100);
    // Taken after "Now" has been applied, so that change is not counted with those of the steps.
    const int before = counter.changes;
    const pvc::CDateTime base = frame->GetPendingTime();
    for (int click = 0; click < 3; ++click)
    {
        frame->StepPredictionTime(ID_ONE_HOUR_LATER, false);
        Advance(100);
    }
    // The first step is now 300 ms old and the last one 100 ms, and nothing has been announced.
    // Another 200 ms let the settling end, and the three hours arrive as a single change.
    EXPECT_EQ(counter.changes, before);
    EXPECT_TRUE(frame->IsSettling());
    Advance(200);
    EXPECT_EQ(counter.changes, before + 1);
    // The pending time is exact, whereas the applied time may differ by up to a minute. The time
    // shown in the controls must match the applied one closely.
    EXPECT_NEAR(Hours(frame->GetPendingTime(), base), 3, 1e-6);
    EXPECT_NEAR(Hours(hv::GetPredictionTime(), base), 3, 1.0 / 60);
    EXPECT_NEAR(Hours(hv::GetShownPredictionTime(), hv::GetPredictionTime()), 0, 1e-6);
    // The second "Now" had started the following again; stepping away from the present ends it.
    EXPECT_FALSE(frame->IsFollowingClock());
    (void)start;
}

TEST_F(MainFrame, StepsAndTheirShortFormsWithCtrl)
{
    // Ctrl shortens six hours to two and one hour to ten minutes, written here as 1.0 / 6 of an
    // hour.
    struct SCase
    {
        int id;
        bool ctrl;
        double hours;
    } const cases[] = {
        {ID_SIX_HOURS_EARLIER, false, -6}, {ID_SIX_HOURS_EARLIER, true, -2},
        {ID_ONE_HOUR_EARLIER, false, -1},  {ID_ONE_HOUR_EARLIER, true, -1.0 / 6},
        {ID_ONE_HOUR_LATER, false, 1},     {ID_ONE_HOUR_LATER, true, 1.0 / 6},
        {ID_SIX_HOURS_LATER, false, 6},    {ID_SIX_HOURS_LATER, true, 2},
    };
    // Gives the pending time a value, so that the first case has something to measure from. No
    // Advance is needed in the loop: a step moves the pending time at once, and only its
    // application waits.
    frame->StepPredictionTime(ID_ONE_HOUR_LATER, false);
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.id << (c.ctrl ? " with Ctrl" : ""));
        const pvc::CDateTime before = frame->GetPendingTime();
        frame->StepPredictionTime(c.id, c.ctrl);
        ASSERT_FALSE(before.IsUninitialised());
        EXPECT_NEAR(Hours(frame->GetPendingTime(), before), c.hours, 1e-6);
    }
}

TEST_F(MainFrame, NowAppliesAfterTenMillisecondsAndTogglesFollowingTheClock)
{
    CTimeCounter counter;
    EXPECT_TRUE(frame->IsFollowingClock()); // from creation
    // Following is on from creation, so the first "Now" switches it off and the second on again.
    // The count is taken after both, and 11 ms is just past the short delay of ten.
    Execute(ID_PREDICT_NOW);
    EXPECT_FALSE(frame->IsFollowingClock());
    Execute(ID_PREDICT_NOW);
    EXPECT_TRUE(frame->IsFollowingClock());
    const int before = counter.changes;
    Advance(11);
    EXPECT_EQ(counter.changes, before + 1);
    EXPECT_NEAR(Hours(hv::GetPredictionTime(), pvc::CDateTime::Now()), 0, 2.0 / 60);
    // Following: the clock ticks every half second but the time moves only with a whole minute.
    const int applied = counter.changes;
    // Each step is longer than the half second between ticks, so the clock ticker is due four
    // times. The real clock hardly moves meanwhile, so normally no new minute is reached and
    // nothing is announced.
    for (int tick = 0; tick < 4; ++tick)
        Advance(501);
    EXPECT_TRUE(frame->IsFollowingClock());
    EXPECT_LE(counter.changes, applied + 1); // at most one, should the real clock pass a minute now

    // A change from elsewhere ends the following.
    hv::SetPredictionTime(pvc::CDateTime::Now().AddSpan(pvc::CDateTimeSpan(1)), nullptr);
    // The frame's own application above was announced too and left the following on; a change made
    // by another caller switches it off.
    EXPECT_FALSE(frame->IsFollowingClock());
}

TEST_F(MainFrame, ATypedTimeAppliesAfterASecondAndOneWithoutATimeIsIgnored)
{
    CTimeCounter counter;
    // One "Now" stops the following that began with the frame, so the clock cannot move the
    // pending time while the typed time waits.
    Execute(ID_PREDICT_NOW);
    Advance(100);
    const int before = counter.changes;
    const pvc::CDateTime kept = frame->GetPendingTime();
    // A default-constructed time stands for a box without a valid time. It must neither replace
    // the pending time nor start the settling delay.
    mfcx::SendMessage(frame.get(), hv::WM_PREDICTION_TIME_ENTERED, 0, 0, pvc::CDateTime());
    EXPECT_EQ(frame->GetPendingTime(), kept);
    EXPECT_FALSE(frame->IsSettling());

    const pvc::CDateTime typed = kept.AddSpan(pvc::CDateTimeSpan(2));
    mfcx::SendMessage(frame.get(), hv::WM_PREDICTION_TIME_ENTERED, 0, 0, typed);
    EXPECT_EQ(hv::GetShownPredictionTime(), typed); // every copy shows it at once
    // 900 ms fall short of the second and 1100 ms are past it. Until then the shown time runs
    // ahead of the time the predictions are made for.
    Advance(900);
    EXPECT_EQ(counter.changes, before);
    Advance(200);
    EXPECT_EQ(counter.changes, before + 1);
    EXPECT_NEAR(Hours(hv::GetPredictionTime(), typed), 0, 1.0 / 60);
}

// Beyond the years the time box takes the moon's phases and the tides no longer hold: such a time (from the
// box, a step past 9999 or any other sender) is not applied and the last one stays.
TEST_F(MainFrameWithFormats, ATimeBeyondTheSupportedYearsIsNotApplied)
{
    const auto utc = [](int year, int month, int day, int hour)
    {
        return pvc::CDateTime::FromLocalDateTime(year, month, day, hour, 0, 0, 0, pvc::CTimeZone::GetDefault(),
                                                 pvc::CDateTime::AutomaticDst);
    };
    Execute(ID_PREDICT_NOW);
    Advance(100);
    const pvc::CDateTime kept = hv::GetPredictionTime();
    for (const pvc::CDateTime& far : {utc(10000, 1, 2, 0), utc(5873281, 1, 1, 0), utc(-2, 1, 1, 0)})
    {
        SCOPED_TRACE(far.GetValue());
        EXPECT_FALSE(hv::IsSupportedPredictionTime(far));
        // Two ways in are tried with each time: the box's message to the frame and the direct
        // setter. Both must leave the earlier time in place.
        mfcx::SendMessage(frame.get(), hv::WM_PREDICTION_TIME_ENTERED, 1, 0, far);
        Advance(100);
        hv::SetPredictionTime(far, nullptr);
        EXPECT_EQ(hv::GetPredictionTime(), kept);
    }
    // The limits are inclusive: the last hour of 9999 and the first moment of year 1 are
    // supported.
    for (const pvc::CDateTime& edge : {utc(9999, 12, 31, 23), utc(1, 1, 1, 0)})
        EXPECT_TRUE(hv::IsSupportedPredictionTime(edge));

    const pvc::CDateTime last = utc(9999, 12, 31, 20);
    mfcx::SendMessage(frame.get(), hv::WM_PREDICTION_TIME_ENTERED, 1, 0, last);
    Advance(100);
    ASSERT_NEAR(Hours(hv::GetPredictionTime(), last), 0, 1.0 / 60);
    // Eight steps of six hours from 20:00 on 31 December 9999 would end two days later, in the
    // year 10000. The result must be past 20:00 yet supported, so the steps advance as far as the
    // end and stop there.
    for (int step = 0; step < 8; ++step)
        Execute(ID_SIX_HOURS_LATER);
    Advance(400);
    EXPECT_TRUE(hv::IsSupportedPredictionTime(hv::GetPredictionTime()));
    EXPECT_GT(hv::GetPredictionTime(), last);
}

// Every way into the prediction time ends within the years the box shows, and the box shows the time the
// predictions are made for once the typing ends: steps stop at the ends; a year beyond them, typed or
// pasted, is refused with a message; a change of zone stops the time at the end of the years there.
TEST_F(MainFrameWithFormats, ThePredictionTimeStaysWithinTheYearsAndTheBoxShowsIt)
{
    pvcui::CDateTimeCtrl* box = Box();
    ASSERT_NE(box, nullptr);
    const pvc::CDateTime last = Utc(9999, 12, 31, 23, 59);
    const pvc::CDateTime first = Utc(1, 1, 1, 0, 0);
    const QString lastText = QStringLiteral("Friday, 31 December 9999 23:59");
    const QString firstText = QStringLiteral("Monday, 1 January 0001 00:00");
    // Replaces the whole text by select-all and paste, as a user would. The inner block ends the
    // clipboard object before the box reads the clipboard.
    const auto paste = [&](const QString& text)
    {
        box->setFocus(Qt::TabFocusReason);
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        {
            winx::CClipboard clipboard(false);
            ASSERT_TRUE(clipboard.SetText(text));
        }
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    };
    // Selects exactly the characters of the year, so the typed digits replace it and leave the
    // other parts alone. The token's extent is looked up each time because its position depends on
    // the text before it.
    const auto typeYear = [&](const QString& digits)
    {
        box->setFocus(Qt::TabFocusReason);
        const int year = box->FindPartToken(pvcui::CDateTimeFormatter::YearPart);
        box->SelectPart(year, false, false, false);
        int start = 0, end = 0;
        box->GetTokenExtent(year, start, end);
        QTextCursor cursor = box->textCursor();
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        box->setTextCursor(cursor);
        QTest::keyClicks(box, digits);
    };
    const QString yearMessage = QStringLiteral("Enter a year between 0001 and 9999");
    // The cases share one box and one frame, so their order counts. Year 1 is refused until the
    // typing case has answered the question about early dates with yes; the later paste of the
    // same text is then accepted. The first case would reach 00:00 on 1 January 10000 and stops at
    // 23:59; the third would go three hours before year 1 and stops at its first minute.
    const struct
    {
        const char* name;
        pvc::CDateTime from;
        std::function<void()> act;
        pvc::CDateTime applied;
        QString shown;
        QString message; // the last box shown; empty for none
    } cases[] = {
        {"6 Hours Later past the end", Utc(9999, 12, 31, 18, 0), [&] { Execute(ID_SIX_HOURS_LATER); }, last,
         lastText, QString()},
        {"a step at the end", last, [&] { Execute(ID_ONE_HOUR_LATER); }, last, lastText, QString()},
        {"6 Hours Earlier past the start", Utc(1, 1, 1, 3, 0), [&] { Execute(ID_SIX_HOURS_EARLIER); }, first,
         firstText, QString()},
        {"a step at the start", first, [&] { Execute(ID_SIX_HOURS_EARLIER); }, first, firstText, QString()},
        // Years before 1000 are for those who allowed early dates: the paste is refused.
        {"year 1 pasted before early dates are allowed", last,
         [&] { paste(QStringLiteral("Monday, 1 January 1 12:00")); }, last, lastText,
         QStringLiteral("Enter a year between 1000 and 9999")},
        // Typing 1000 asks whether dates before 1753 are meant; the test answers yes.
        {"10000 typed over the year", last,
         [&]
         {
             typeYear(QStringLiteral("10000"));
             // Lets the box deliver the edits it has posted before Escape ends the entry.
             QCoreApplication::processEvents();
             QTest::keyClick(box, Qt::Key_Escape);
         },
         last, lastText, yearMessage},
        {"99999 typed over the year", last, [&] { typeYear(QStringLiteral("99999")); }, last, lastText,
         yearMessage},
        {"year 1 pasted at the end", last, [&] { paste(QStringLiteral("Monday, 1 January 1 12:00")); },
         Utc(1, 1, 1, 12, 0), QStringLiteral("Monday, 1 January 0001 12:00"), QString()},
        {"year 10000 pasted at the end", last,
         [&] { paste(QStringLiteral("Saturday, 1 January 10000 00:00")); }, last, lastText, QString()},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Apply(c.from);
        ASSERT_NEAR(Hours(hv::GetPredictionTime(), c.from), 0, 1e-6);
        // Drops the boxes of the case before, so a message found afterwards belongs to this one.
        interaction.boxes.clear();
        c.act();
        QCoreApplication::processEvents(); // the box posts its edits
        // Longer than the second a typed time waits, and so also long enough for the shorter delay
        // of a step.
        Advance(1100);
        // The typing ends as the focus leaves the box.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        // Sent straight to the box instead of moving the real focus, which would depend on the
        // window system. After it the applied time, the text and the box's own value must agree.
        QCoreApplication::sendEvent(box, &out);
        EXPECT_NEAR(Hours(hv::GetPredictionTime(), c.applied), 0, 1e-6);
        EXPECT_EQ(box->toPlainText(), c.shown);
        EXPECT_NEAR(Hours(box->GetValue(), hv::GetPredictionTime()), 0, 1e-6);
        // The question before the first year earlier than 1753 is no refusal.
        const QString message =
            interaction.boxes.isEmpty() || (interaction.boxes.back().type & mfcx::MB_YESNO)
                ? QString()
                : interaction.boxes.back().text;
        EXPECT_EQ(message, c.message);
    }

    // The time-zone option: the last minute in UTC is in the next year nine hours east, so the time stops at
    // the last minute there.
    const zvtest::CScopedEnv east("TZ", "ZVT-9");
    Apply(last);
    hv::SetTimeZoneMode(1, nullptr);
    EXPECT_EQ(box->toPlainText(), lastText);
    // 23:59 in that zone is 14:59 UTC. The stop changes the prediction time itself and not just
    // its display, so returning to UTC below shows 14:59 and not the earlier 23:59.
    EXPECT_NEAR(Hours(hv::GetPredictionTime(), Utc(9999, 12, 31, 14, 59)), 0, 1e-6);
    Execute(ID_SIX_HOURS_LATER);
    Advance(400);
    EXPECT_EQ(box->toPlainText(), lastText);
    hv::SetTimeZoneMode(0, nullptr);
    EXPECT_EQ(box->toPlainText(), QStringLiteral("Friday, 31 December 9999 14:59"));
}

TEST_F(MainFrame, AChangeOfTheComputersZoneReachesTheTimeZoneListenersInTheSystemMode)
{
    struct CListener : hv::CInterest_TimeZone
    {
        int calls = 0;
        void OnChanged(void*) override { ++calls; }
    } listener;
    hv::CInterest_TimeZone::GetMonitor().AddListener(&listener);
    // A null array means that the variable was not set, as opposed to set but empty. The end of
    // the test uses this to unset it or to write the old value.
    const QByteArray saved = qgetenv("TZ");
    hv::SetTimeZoneMode(1, nullptr);
    // Switching the mode may itself call the listener, so counting starts after it.
    listener.calls = 0;
    qputenv("TZ", "Asia/Tokyo");
    Advance(1100);
    EXPECT_EQ(listener.calls, 1);
    // A second look at an unchanged zone must stay silent: the watcher announces a difference, not
    // each check.
    Advance(1100);
    EXPECT_EQ(listener.calls, 1);
    // In UTC the computer's zone does not matter.
    hv::SetTimeZoneMode(0, nullptr);
    listener.calls = 0;
    qputenv("TZ", "Australia/Sydney");
    Advance(1100);
    EXPECT_EQ(listener.calls, 0);
    if (saved.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", saved);
    // Gives the watcher one more look with the restored variable. The listener is a local and must
    // be removed before the test returns.
    Advance(1100);
    hv::CInterest_TimeZone::GetMonitor().RemoveListener(&listener);
}

TEST_F(MainFrame, ASearchedPatternJoinsTheHistoryAndShowsInTheFindBox)
{
    const QString searched = QStringLiteral("Calais");
    // Sent the way the document sends it.
    mfcx::SendMessage(frame.get(), 32951, reinterpret_cast<mfcx::WPARAM>(&searched));
    ASSERT_FALSE(hv::GetFindHistory().empty());
    EXPECT_EQ(hv::GetFindHistory().front(), "Calais");
    EXPECT_EQ(CMainFrameBase::GetFindPattern(), "Calais");
    for (hv::CHostedBtn* copy : hv::CHostedBtn::GetCopies(hv::ID_FIND_BOX))
        EXPECT_EQ(dynamic_cast<hv::CFindBtn*>(copy)->GetCombo()->currentText(), "Calais");

    // The box tells the frame of a changed pattern, and of Enter, which finds the next match.
    mfcx::SendMessage(frame.get(), hv::WM_FINDBOX_NOTIFY, 0);
    // One entry for two messages: the search message fills the history and the box, while the
    // box's own notification is what hands the pattern to the frame.
    EXPECT_EQ(frame->patterns, std::vector<QString>{"Calais"});
}

TEST_F(MainFrame, FindWithNoListOpenOpensOneThatReceivesIt)
{
    hv::SetFindBoxPattern(QStringLiteral("Dover"));
    doc->SetListView(nullptr);
    // Counted before the list view is taken out of the document. Its panel stays open, so the
    // panel opened by the frame makes the count rise by one.
    const std::size_t panels = frame->PanelViews().size();
    // The route has no list: the frame opens one and forwards the Find.
    for (CStubView* view : frame->PanelViews())
        if (view->Name() == "list panel")
            doc->RemoveView(view);
    doc->SetListView(nullptr);
    EXPECT_TRUE(Execute(ID_FIND_NEXT));
    // Lets a forwarded Find that is still queued reach the new view. The command given was Find
    // Next, but a newly opened list receives a plain Find.
    QCoreApplication::processEvents();
    ASSERT_EQ(frame->PanelViews().size(), panels + 1);
    CStubView* opened = frame->PanelViews().back();
    EXPECT_EQ(opened->Name(), "list panel");
    EXPECT_EQ(opened->finds, std::vector<int>{ID_FIND});
}

TEST_F(MainFrame, GeographicFindStoresItsRecordAndShowsTheArea)
{
    pvc::CGeoPoint centre;
    centre.SetLatLon(50, -1, pvc::CGeoPoint::Geodetic, pvc::CAngle::Degrees, false);
    hv::SetGeoFindCentre(centre);
    hv::SetGeoFindRadius(pvc::CDistance(60, pvc::CDistance::NauticalMiles));
    EXPECT_TRUE(Execute(ID_GEOGRAPHIC_FIND));
    ASSERT_EQ(frame->areas.size(), 1u);
    const geo::SCylRect& area = frame->areas[0];
    EXPECT_TRUE(area.Contains(centre));
    // 60 nautical miles is about one degree of latitude each way.
    EXPECT_NEAR(area.GetNorth(pvc::CAngle::Degrees) - area.GetSouth(pvc::CAngle::Degrees), 2.0, 0.02);
    // The fields are read in the order they were written, each read moving on to the next: a 1,
    // the latitude, the longitude, another 1, and the radius in metres, here 60 * 1852 = 111120.
    // The fallback values differ from the expected ones, so a missing field fails the test.
    pmx::CProfilePrivate record(QStringLiteral("Startup"));
    record.SetEntry(QStringLiteral("Geographic Find"));
    EXPECT_EQ(record.ReadInt(-1), 1);
    EXPECT_NEAR(record.ReadDouble(0), 50, 1e-9);
    EXPECT_NEAR(record.ReadDouble(0), -1, 1e-9);
    EXPECT_EQ(record.ReadInt(-1), 1);
    EXPECT_NEAR(record.ReadDouble(0), 60 * 1852.0, 1e-6);

    // A negative radius gives no area to show, and the update must grey the command. The update is
    // routed by hand, so the test does not depend on the idle pass.
    hv::SetGeoFindRadius(pvc::CDistance(-1, pvc::CDistance::NauticalMiles));
    mfcx::CCmdUI ui(ID_GEOGRAPHIC_FIND, frame->GetCommands().Action(ID_GEOGRAPHIC_FIND));
    frame->OnCmdMsg(ID_GEOGRAPHIC_FIND, mfcx::ECmdCode::update, &ui);
    EXPECT_FALSE(frame->GetCommands().Action(ID_GEOGRAPHIC_FIND)->isEnabled());
}

TEST_F(MainFrame, PalettesOfFrameListTreeAndChartSwitchOnAPaletteChange)
{
    // The palette and the dark-mode state belong to the whole application, so both are kept and
    // put back for the tests that follow.
    const QPalette desktop = QApplication::palette();
    const SDarkModeState state = GetDarkModeState();
    hv::InitDarkMode(true);
    // As at creation, which comes after the start-up's decision.
    hv::AllowDarkModeForWindow(frame.get(), true);
    // The stub views and the chart are registered for dark mode by hand. The change is sent to the
    // frame alone, so their new colours show that the frame passes it on.
    for (CStubView* view : frame->PanelViews())
        hv::SubclassDarkWindow(view);
    hv::SubclassDarkWindow(frame->Chart());
    const QColor fill(0x19, 0x19, 0x19);

    // A desktop counts as dark here through a dark window colour with white text on it.
    QPalette dark(QColor(0x30, 0x30, 0x30), QColor(0x30, 0x30, 0x30));
    dark.setColor(QPalette::WindowText, Qt::white);
    QApplication::setPalette(dark);
    // The application sends the change to every widget only once its event loop runs.
    QEvent change(QEvent::ApplicationPaletteChange);
    QApplication::sendEvent(frame.get(), &change);
    EXPECT_TRUE(hv::GetDarkMode().IsDark());
    EXPECT_EQ(frame->palette().color(QPalette::Base), fill);
    for (CStubView* view : frame->PanelViews())
        EXPECT_EQ(view->palette().color(QPalette::Base), fill) << view->Name().toStdString();
    EXPECT_EQ(frame->Chart()->palette().color(QPalette::Base), fill);

    QApplication::setPalette(desktop);
    QApplication::sendEvent(frame.get(), &change);
    EXPECT_FALSE(hv::GetDarkMode().IsDark());
    EXPECT_NE(frame->palette().color(QPalette::Base), fill);
    for (CStubView* view : frame->PanelViews())
        EXPECT_NE(view->palette().color(QPalette::Base), fill) << view->Name().toStdString();
    SetDarkModeState(state);
}

TEST_F(MainFrame, ClosingWithoutTheQuestionSavesColoursThenLayout)
{
    // The fixture has turned the question off, so the close goes through at once. Afterwards both
    // the palette colours and the panel layout must be found in the profile.
    EXPECT_TRUE(frame->close());
    pmx::CProfilePrivate startup(QStringLiteral("Startup"));
    EXPECT_FALSE(startup.GetString(QStringLiteral("Colours"), QString(), false).isEmpty());
    pmx::CProfilePrivate layout(dockbase::kMainFrameSection);
    EXPECT_FALSE(layout.GetString(QStringLiteral("Views"), QString(), false).isEmpty());
}

TEST_F(MainFrame, LooksTheSameInBothPalettes)
{
    const QPalette desktop = QApplication::palette();
    const SDarkModeState state = GetDarkModeState();
    // Everything that follows the clock shows a fixed time.
    frame->findChild<QTimer*>(QStringLiteral("timePaneTimer"))->stop();
    // The buttons show what their update says, not whether the idle pass happened to run yet.
    frame->GetCommands().SetIdleInterval(0);
    // With the idle pass off, one pass by hand puts each button in its final state before the
    // images are taken.
    frame->GetCommands().UpdatePass();
    const pvc::CDateTime shown = pvc::CDateTime::FromLocalDateTime(
        2025, 6, 21, 12, 0, 0, 0, pvc::CTimeZone::GetDefault(), pvc::CDateTime::AutomaticDst);
    // Changes what the controls show without making predictions for it. No Advance follows, so the
    // clock ticker does not fire and replace the fixed time.
    hv::ShowPredictionTime(shown);
    // The search fields keep values from earlier tests in the same process, so they are set to
    // known contents.
    hv::SetFindBoxPattern(QString());
    hv::SetGeoFindCentre(hv::GetDefaultGeoFindCentre());
    hv::SetGeoFindRadius(hv::GetDefaultGeoFindRadius());
    mfcx::CXStatusBar* status = frame->GetStatusBar();
    // Written with the frame's own formatter. It lasts because the pane timer was stopped above;
    // otherwise the next update would put the real time back.
    status->SetPaneText(status->CommandToIndex(ID_STATUS_TIME), CMainFrameBase::FormatTimePane(shown));

    hv::InitDarkMode(true);
    hv::AllowDarkModeForWindow(frame.get(), true);
    // The palette is set before the event is sent, because the frame reads the current palette
    // when it reacts. Processing events then completes the remaining changes before the picture is
    // taken.
    const auto grab = [&](const QPalette& palette)
    {
        QApplication::setPalette(palette);
        QEvent change(QEvent::ApplicationPaletteChange);
        QApplication::sendEvent(frame.get(), &change);
        QCoreApplication::processEvents();
        return frame->grab().toImage();
    };
    QPalette dark(QColor(0x30, 0x30, 0x30), QColor(0x30, 0x30, 0x30));
    dark.setColor(QPalette::WindowText, Qt::white);
    const QImage darkImage = grab(dark);
    // The desktop's own palette comes second, so taking this image also restores the application's
    // palette.
    const QImage lightImage = grab(desktop);
    SetDarkModeState(state);
    EXPECT_TRUE(
        zvtest::MatchesGolden(lightImage, QStringLiteral("app/shell/widgets/golden/MainFrame-light.png")));
    EXPECT_TRUE(
        zvtest::MatchesGolden(darkImage, QStringLiteral("app/shell/widgets/golden/MainFrame-dark.png")));
}

namespace
{
class CKindStation : public hv::CFeature_Point
{
public:
    explicit CKindStation(int kind) : m_kind(kind) {}
    int GetKind() const override { return m_kind; }

private:
    int m_kind;
};

class CPlainObject : public CSelectableObject
{
public:
    void Select(bool select) override { SetSelected(select); }
};
} // namespace

TEST(PropertiesImage, FollowsWhatIsSelected)
{
    // One selected station gives its image by kind: 2 gives 3, 4 gives 2 and 5 gives 7. Nothing
    // selected gives 1, and everything else gives 0, including several stations that would each
    // have an image of their own.
    CKindStation port(2), zvPort(4), stream(5), other(6);
    CPlainObject plain;
    struct SCase
    {
        const char* name;
        std::vector<const CSelectableObject*> selected;
        int image;
    } const cases[] = {
        {"nothing", {}, 1},
        {"a port", {&port}, 3},
        {"a port of kind 4", {&zvPort}, 2},
        {"a stream", {&stream}, 7},
        {"a station of kind 6", {&other}, 0},
        {"another object", {&plain}, 0},
        {"several", {&port, &stream}, 0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CSelection selection;
        for (const CSelectableObject* object : c.selected)
            selection.Add(object);
        EXPECT_EQ(CMainFrameBase::GetPropertiesImageIndex(selection), c.image);
    }
}

TEST_F(MainFrame, OptionsShowAtTheAskedPageAndTheirCommandIsCheckedWhileShown)
{
    EXPECT_FALSE(frame->ShowOptionsPage(1)); // no options window yet
    frame->CreateOptionsWindows();
    // A key without a page must fail before anything is shown, so the window stays hidden.
    EXPECT_FALSE(frame->ShowOptionsPage(5));
    EXPECT_FALSE(frame->GetOptions()->isVisible());
    EXPECT_TRUE(frame->ShowOptionsPage(1));
    EXPECT_TRUE(frame->GetOptions()->isVisible());
    EXPECT_EQ(frame->GetOptions()->GetActiveIndex(), 1);
    QAction* options = frame->GetCommands().Action(ID_OPTIONS);
    // Asks the route for the state of this one command, so the check mark is current without
    // waiting for the idle pass.
    frame->GetCommands().UpdateCommand(ID_OPTIONS);
    EXPECT_TRUE(options->isChecked());
    frame->GetOptions()->hide();
    frame->GetCommands().UpdateCommand(ID_OPTIONS);
    EXPECT_FALSE(options->isChecked());
    // The command shows it again at the page it had.
    EXPECT_TRUE(Execute(ID_OPTIONS));
    EXPECT_TRUE(frame->GetOptions()->isVisible());
    EXPECT_EQ(frame->GetOptions()->GetActiveIndex(), 1);
}

TEST_F(MainFrame, ChangePaletteCyclesDaylightTwilightNightUnlessTheDesktopDecides)
{
    // The frame is not handed this subject; it finds the one in existence. The hook tells the
    // subject whether dark mode is enabled, which decides whether it may follow the desktop.
    CInterestSubject_DisplayPalette subject(
        pmx::SDisplayPaletteHooks{[] { return GetDarkModeState().enabled; }, {}});
    subject.SetPaletteSettings(pmx::SDisplayPaletteSettings{0, 1.0, 1.0}, false);
    // Starting from type 0 the command goes to 3, then 4, then back to 0. The fourth press shows
    // that the cycle begins again, and leaves type 3 for the check below.
    for (const int expected : {3, 4, 0, 3})
    {
        EXPECT_TRUE(Execute(ID_CHANGE_PALETTE));
        EXPECT_EQ(subject.GetPaletteSettings().type, expected);
    }
    // Following the desktop with dark mode on: the palette page decides.
    const SDarkModeState state = GetDarkModeState();
    hv::InitDarkMode(true);
    subject.SetPaletteSettings(subject.GetPaletteSettings(), true);
    frame->CreateOptionsWindows();
    EXPECT_TRUE(Execute(ID_CHANGE_PALETTE));
    // Still 3 from the loop: while the desktop decides, the command changes nothing and opens the
    // options at the palette page instead.
    EXPECT_EQ(subject.GetPaletteSettings().type, 3);
    EXPECT_TRUE(frame->GetOptions()->isVisible());
    EXPECT_EQ(frame->GetOptions()->GetActiveIndex(), 1);
    SetDarkModeState(state);
}

TEST_F(MainFrame, ToolbarTogglesShowAndHideTheirBars)
{
    // Command and bar have separate ids, for example 32857 and 59398 for the chart. The standard
    // bar is the exception: both of its ids are 59392.
    const std::pair<int, int> toggles[] = {{ID_VIEW_CHART_BAR, ID_BAR_CHART},
                                           {ID_VIEW_TEXT_SEARCH_BAR, ID_BAR_TEXT_SEARCH},
                                           {ID_VIEW_PREDICTION_TIME_BAR, ID_BAR_PREDICTION_TIME},
                                           {ID_VIEW_GEOFIND_BAR, ID_BAR_GEOFIND},
                                           {ID_VIEW_STANDARD_BAR, ID_BAR_STANDARD}};
    for (const auto& [command, bar] : toggles)
    {
        SCOPED_TRACE(command);
        QAction* action = frame->GetCommands().Action(command);
        frame->GetCommands().UpdateCommand(command);
        EXPECT_TRUE(action->isChecked());
        EXPECT_TRUE(Execute(command));
        EXPECT_FALSE(frame->GetToolBar(bar)->isVisible());
        frame->GetCommands().UpdateCommand(command);
        EXPECT_FALSE(action->isChecked());
        // The second press brings the bar back, which shows that the command goes by the bar's
        // present state.
        EXPECT_TRUE(Execute(command));
        EXPECT_TRUE(frame->GetToolBar(bar)->isVisible());
    }
}

// Damaged settings of every kind the frame reads at creation: it is made all the same.
TEST(MainFrameSettings, DamagedRecordsFallBackToTheDefaults)
{
    // The fixture is not used because it creates its frame in the constructor, before a test could
    // write damaged records.
    zvtest::EnsureApplication();
    const std::pair<const char*, const char*> damaged[] = {
        {"Startup", "Colours"},      {"Startup", "Geographic Find"}, {"Options", "Confirm Close Dialog"},
        {"Main frame", "Bar State"}, {"Main frame", "Dock State"},   {"Main frame", "Views"},
        {"Main frame", "Position"},
    };
    for (const QString& text : {QStringLiteral("?"), QStringLiteral("1,2,"), QStringLiteral("-99999999999"),
                                QStringLiteral("\"\",\",,,,,,,,,,,,,,,,,,,,,,,,,,1")})
    {
        SCOPED_TRACE(text.toStdString());
        // A new profile for each text, so what one frame saves cannot repair the records for the
        // next. Within a round all seven entries are damaged with the same text.
        zvtest::CScopedProfile profile;
        for (const auto& [section, entry] : damaged)
        {
            pmx::CProfilePrivate record(QString::fromLatin1(section));
            record.SetEntry(QString::fromLatin1(entry));
            record.WriteToken(text);
        }
        // Needed in each round, since four frames are made one after another in the same process.
        dockbase::CDockMainFrameBase::ResetOnceFlags();
        zvtest::CRouteLog log;
        hv::CDoc doc;
        {
            CStubFrame frame(&doc, &log);
            ASSERT_TRUE(frame.OnCreate());
            frame.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
            EXPECT_EQ(frame.PanelViews().size(), 2u);
            for (const int bar :
                 {ID_BAR_STANDARD, ID_BAR_TEXT_SEARCH, ID_BAR_PREDICTION_TIME, ID_BAR_GEOFIND, ID_BAR_CHART})
                EXPECT_NE(frame.GetToolBar(bar), nullptr);
            // 52 degrees north and a radius of 24 nautical miles are the defaults, so the damaged
            // record has been dropped as a whole and not partly used.
            pvc::CGeoPoint centre = hv::GetGeoFindCentre();
            EXPECT_NEAR(centre.GetLatitude(pvc::CGeoPoint::Geodetic, pvc::CAngle::Degrees), 52, 1e-9);
            EXPECT_NEAR(hv::GetGeoFindRadius().GetValue(pvc::CDistance::NauticalMiles), 24, 1e-9);
            // An unreadable "Confirm Close Dialog" asks, as the default does; no answer comes, so it stays.
            QTimer::singleShot(0,
                               []
                               {
                                   if (QWidget* dialog = QApplication::activeModalWidget())
                                       dialog->close();
                               });
            EXPECT_FALSE(frame.close());
            frame.hide();
        }
        dockbase::GetPanelRegistry().DestroyTransientPanels();
    }
}

TEST_F(MainFrame, CustomiseKeepsTheChoiceToRestoreTheLayoutAtTheNextStart)
{
    for (const bool restore : {true, false})
    {
        SCOPED_TRACE(restore);
        // Queued first because Execute blocks until the dialog is closed. The true round comes
        // before the false one, so the second also shows that a set flag is cleared again.
        QTimer::singleShot(0,
                           [restore]
                           {
                               auto* dialog =
                                   dynamic_cast<otx::CCustomizeDialog*>(QApplication::activeModalWidget());
                               ASSERT_NE(dialog, nullptr);
                               dialog->GetRestoreAllCheck()->setChecked(restore);
                               dialog->accept();
                           });
        EXPECT_TRUE(Execute(ID_CUSTOMISE));
        EXPECT_EQ(frame->GetResetFlag(), restore);
    }
}

TEST_F(MainFrame, HelpCommandsAskForTheContentsOrThePromptsTopic)
{
    using Help = std::pair<std::uint32_t, unsigned>;
    const struct
    {
        int command;
        unsigned prompt; // the prompt a message or the error dialog set; 0: none
        Help expected;
    } cases[] = {
        {ID_HELP_FINDER, 0, {0, HH_DISPLAY_TOPIC}},
        {ID_DEFAULT_HELP, 0, {0, HH_DISPLAY_TOPIC}},
        {ID_HELP, 0, {kFrameHelpContext, HH_HELP_CONTEXT}},
        {ID_HELP, kHelpPromptBase + 4692, {kHelpPromptBase + 4692, HH_HELP_CONTEXT}},
    };
    // The chart has no context of its own, so without a prompt the search ends at the frame's
    // context, 0x20000 + 100. With a prompt set, the prompt wins over the focus.
    frame->Chart()->setFocus();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.command);
        frame->helps.clear();
        // Setting an invalid QVariant removes a dynamic property, so the cases with 0 run without
        // any prompt, not with a prompt numbered 0.
        frame->setProperty(pmxui::CExceptionDlg::kHelpPromptProperty,
                           c.prompt ? QVariant::fromValue<uint>(c.prompt) : QVariant());
        EXPECT_TRUE(Execute(c.command));
        EXPECT_EQ(frame->helps, std::vector<Help>{c.expected});
    }
}

TEST_F(MainFrame, F1OnAHostedControlAsksForItsOwnTopicAndElsewhereForThePrompts)
{
    using Help = std::pair<std::uint32_t, unsigned>;
    for (const int id :
         {hv::ID_FIND_BOX, hv::ID_PREDICTION_TIME, hv::ID_GEOFIND_RADIUS, hv::ID_GEOFIND_CENTRE})
    {
        SCOPED_TRACE(id);
        const std::vector<hv::CHostedBtn*> copies = hv::CHostedBtn::GetCopies(id);
        ASSERT_FALSE(copies.empty());
        // The key goes to the control's innermost focusable part, as typing there would.
        QWidget* target = copies.front();
        for (QWidget* child : copies.front()->findChildren<QWidget*>())
            if (child->focusPolicy() != Qt::NoFocus)
                target = child;
        target->setFocus();
        frame->helps.clear();
        // The key is pressed in an inner part of the control, which has no context itself. The
        // search climbs from there to the hosted control, whose topic is the control base plus its
        // id.
        QTest::keyClick(target, Qt::Key_F1);
        EXPECT_EQ(frame->helps,
                  std::vector<Help>{Help(kHelpControlBase + std::uint32_t(id), HH_HELP_CONTEXT)});
    }
    // A window the concrete frame knows answers with its own topic, any other with the frame's.
    for (CStubView* view : frame->PanelViews())
    {
        SCOPED_TRACE(view->Name().toStdString());
        view->setFocus();
        frame->helps.clear();
        QTest::keyClick(view, Qt::Key_F1);
        // Of the two panels only the tree has a context known to the stub frame; the list falls
        // back to the frame's.
        const bool tree = view->Name() == QStringLiteral("tree panel");
        EXPECT_EQ(frame->helps,
                  std::vector<Help>{
                      Help(tree ? CStubFrame::kTreeHelpContext : kFrameHelpContext, HH_HELP_CONTEXT)});
    }
    frame->Chart()->setFocus();
    frame->helps.clear();
    QTest::keyClick(frame->Chart(), Qt::Key_F1);
    EXPECT_EQ(frame->helps, std::vector<Help>{Help(kFrameHelpContext, HH_HELP_CONTEXT)});
}

TEST_F(MainFrame, ContextHelpShowsTheTopicOfTheNextClickAndEscapeLeavesWithout)
{
    using Help = std::pair<std::uint32_t, unsigned>;
    QTest::keyClick(frame->Chart(), Qt::Key_F1, Qt::ShiftModifier);
    ASSERT_TRUE(frame->IsInContextHelp());
    hv::CHostedBtn* radius = hv::CHostedBtn::GetCopies(hv::ID_GEOFIND_RADIUS).front();
    // In context help the click names a widget and does not operate it. One click answers and ends
    // the mode.
    QTest::mouseClick(radius, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(frame->IsInContextHelp());
    EXPECT_EQ(frame->helps, std::vector<Help>{Help(kHelpControlBase + std::uint32_t(hv::ID_GEOFIND_RADIUS),
                                                   HH_HELP_CONTEXT)});

    frame->helps.clear();
    EXPECT_TRUE(Execute(ID_CONTEXT_HELP));
    ASSERT_TRUE(frame->IsInContextHelp());
    QTest::keyClick(frame->Chart(), Qt::Key_Escape);
    EXPECT_FALSE(frame->IsInContextHelp());
    // Escape has ended the mode, so this is an ordinary click and must bring up no help.
    QTest::mouseClick(frame->Chart(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(frame->helps.empty());
}

TEST_F(MainFrame, DestroyingWithoutTheCloseHandlingOnlyHidesTheWindow)
{
    // Called directly and not through the close handling, so no agreement to close has been given.
    // The call still succeeds, but it stops short of taking the frame apart.
    EXPECT_TRUE(frame->DestroyFrame());
    EXPECT_FALSE(frame->isVisible());
    // The frame is still whole: its commands run.
    EXPECT_TRUE(Execute(zvtest::kRouteBase + 4));
    EXPECT_EQ(log.handled.back(), QStringLiteral("frame"));
}
