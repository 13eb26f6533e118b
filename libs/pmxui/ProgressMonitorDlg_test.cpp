/*
 * Drives the progress dialog through its life as a job would: Begin builds the window from a
 * template and disables an owner window, AddTasks, Start and Step move the bars, HandleException
 * notes a cancel, and Finish or DestroyWindow ends it. Finish blocks in an event loop while a
 * Close button is there to press, so tests schedule the press with a zero timer before calling it.
 * The fixture supplies a recording main window, a scoped profile and fixed English texts, which
 * the expected strings rely on. The status-bar mirror is checked through posted requests, so these
 * tests run the event loop before they look at what arrived.
 */
#include "pmxui/ProgressMonitorDlg.h"

#include "mfcx/CommandIds.h"
#include "mfcx/widgets/DlgPositioner.h"
#include "mfcx/widgets/Resources.h"
#include "mfcx/widgets/WindowFacts.h"
#include "mfcx/widgets/XStatusBar.h"
#include "pmx/LocaleProvider.h"
#include "pmx/ProfilePrivate.h"
#include "testing/ScopedProfile.h"
#include "testing/widgets/GoldenImage.h"
#include "testing/widgets/WidgetTest.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QProgressBar>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <optional>
#include <vector>

using namespace pmxui;
using namespace Qt::StringLiterals;
using mfcx::CMessageEvent;

namespace
{
// A progress request as the main window received it.
struct SRequest
{
    // One of the eProgress codes; it decides which of the fields below carries anything.
    mfcx::WPARAM kind;
    // Holds the new position for eProgressPosition; the tests don't compare it for other kinds.
    mfcx::LPARAM lParam;
    // Stays empty unless the message's payload was a QString.
    QString text;
    // Set only when the payload was an SProgressBegin, so a test must check has_value before
    // reading it.
    std::optional<mfcx::SProgressBegin> begin;
};

// Stands in for the program's main window: records the status-bar requests it receives.
class CRecordingMainWindow : public QWidget
{
public:
    // Kept in order of arrival, because the tests check the first and last request and the
    // sequence of positions.
    std::vector<SRequest> requests;

    // Picks the caption texts out of the requests in order, repeats included, so a caption posted
    // twice shows up as two entries.
    std::vector<QString> Texts() const
    {
        std::vector<QString> texts;
        for (const SRequest& r : requests)
            if (r.kind == mfcx::eProgressText)
                texts.push_back(r.text);
        return texts;
    }

protected:
    // The cast to CMessageEvent is valid only after the event type has been compared. Progress
    // requests are consumed here; everything else, other messages included, goes on to QWidget,
    // which the window needs to show, enable and disable itself.
    bool event(QEvent* event) override
    {
        if (event->type() == CMessageEvent::EventType())
        {
            const auto& message = static_cast<const CMessageEvent&>(*event);
            if (message.m_message == mfcx::WM_PROGRESSREQUEST)
            {
                SRequest r{message.m_wParam, message.m_lParam, {}, {}};
                // The pointer form of any_cast gives null for another payload type instead of
                // throwing, so a request with a different payload or none simply leaves these
                // fields unset.
                if (const auto* text = std::any_cast<QString>(&message.m_payload))
                    r.text = *text;
                if (const auto* begin = std::any_cast<mfcx::SProgressBegin>(&message.m_payload))
                    r.begin = *begin;
                requests.push_back(r);
                return true;
            }
        }
        return QWidget::event(event);
    }
};

// Fixture for the dialog tests. Members are destroyed in reverse order, so the main window goes
// first, while the scoped profile and locale are still in place.
class ProgressMonitorDlg : public zvtest::WidgetTest
{
protected:
    void SetUp() override
    {
        m_main.resize(800, 600);
        m_main.show();
        // This pointer is shared by the whole program, not held per dialog, so tests that set
        // another main window replace it here and TearDown must clear it.
        mfcx::CDlgMonitor::SetMainWindow(&m_main);
        // A test that fails before closing its dialog would wait for Close for ever (in Finish, or in
        // the destructor's Finish): end such a dialog instead, as a failure.
        QObject::connect(&m_watchdog, &QTimer::timeout,
                         []
                         {
                             // The timer can fire while Finish is waiting, because that wait runs
                             // an event loop. Only dialogs that are finished and still have their
                             // window are touched; a dialog whose job is still running is left
                             // alone.
                             for (QWidget* window : QApplication::topLevelWidgets())
                                 if (auto* dialog = dynamic_cast<CProgressMonitorDlg*>(window);
                                     dialog && dialog->IsWindowAlive() && dialog->IsFinished())
                                 {
                                     ADD_FAILURE() << "a finished progress dialog was left waiting for Close";
                                     dialog->DestroyWindow();
                                 }
                         });
        // The timer repeats, so a dialog is caught at the first tick after it finishes, which may
        // be well under five seconds later. A wait that a test ends itself must be short.
        m_watchdog.start(5000);
    }
    void TearDown() override
    {
        // m_main dies with the fixture after this, so the shared pointer must not go on naming it.
        mfcx::CDlgMonitor::SetMainWindow(nullptr);
        WidgetTest::TearDown();
    }

    // Gives null for a template without a button of this id. The template test uses that to tell
    // the two kinds of dialog apart; other callers must use a template that has the button.
    static QAbstractButton* Button(const QWidget& dialog)
    {
        return qobject_cast<QAbstractButton*>(mfcx::GetDlgItem(&dialog, mfcx::IDCANCEL));
    }
    // Null when the control is absent or not a progress bar; the callers dereference the result,
    // so they ask only for bars their template has.
    static QProgressBar* Bar(const QWidget& dialog, int id)
    {
        return qobject_cast<QProgressBar*>(mfcx::GetDlgItem(&dialog, id));
    }
    static QString TextOf(const QWidget& dialog, int id)
    {
        return mfcx::GetWindowText(mfcx::GetDlgItem(&dialog, id));
    }
    // Needs a template with a log pane, since GetLogPane returns null without one.
    static QString LogText(const CProgressMonitorDlg& dialog) { return dialog.GetLogPane()->toPlainText(); }

    QTimer m_watchdog;
    zvtest::CScopedProfile m_profile;
    pmx::CScopedLocaleProvider m_english{pmx::CFixedLocaleProvider::EnglishUS()};
    CRecordingMainWindow m_main;
};

// Checks each library template for the controls it must have and those it must not have, then for
// how closing behaves with and without a Cancel button.
TEST_F(ProgressMonitorDlg, LibraryTemplatesHaveTheirControls)
{
    struct CCase
    {
        int templateId;
        // Control ids that must be found; the list below holds those that must be missing, so a
        // control added to the wrong template is noticed too.
        std::vector<int> present;
        std::vector<int> absent;
    };
    const CCase cases[] = {
        {IDD_PROGRESS_LOG,
         {IDC_PROGRESS_LOG, IDC_PROGRESS_TASK_BAR, IDC_PROGRESS_OVERALL_BAR, IDC_PROGRESS_CAPTION,
          IDC_PROGRESS_TASK_PERCENT, IDC_PROGRESS_OVERALL_PERCENT},
         {mfcx::IDCANCEL}},
        {IDD_PROGRESS_SIMPLE,
         {IDC_PROGRESS_CAPTION, IDC_PROGRESS_TASK_BAR, mfcx::IDCANCEL},
         {IDC_PROGRESS_LOG, IDC_PROGRESS_OVERALL_BAR, IDC_PROGRESS_TASK_PERCENT,
          IDC_PROGRESS_OVERALL_PERCENT}},
        {IDD_PROGRESS_FULL,
         {IDC_PROGRESS_LOG, IDC_PROGRESS_TASK_BAR, IDC_PROGRESS_OVERALL_BAR, IDC_PROGRESS_CAPTION,
          IDC_PROGRESS_TASK_PERCENT, IDC_PROGRESS_OVERALL_PERCENT, mfcx::IDCANCEL},
         {}},
    };
    for (const CCase& c : cases)
    {
        SCOPED_TRACE(c.templateId);
        // A new dialog for each template, because Begin refuses a second window on the same
        // object.
        CProgressMonitorDlg dialog(false, 0);
        // The empty caption leaves the template's own, which is why the title is expected to be
        // "Progress".
        ASSERT_TRUE(dialog.Begin(c.templateId, QString(), &m_main));
        EXPECT_EQ(dialog.windowTitle(), u"Progress"_s);
        for (const int id : c.present)
            EXPECT_NE(mfcx::GetDlgItem(&dialog, id), nullptr) << id;
        for (const int id : c.absent)
            EXPECT_EQ(mfcx::GetDlgItem(&dialog, id), nullptr) << id;
        if (c.templateId != IDD_PROGRESS_SIMPLE)
        {
            // No task has been started, so these are still the texts the templates were built
            // with.
            EXPECT_EQ(TextOf(dialog, IDC_PROGRESS_TASK_PERCENT), u"00%"_s);
            EXPECT_EQ(TextOf(dialog, IDC_PROGRESS_OVERALL_PERCENT), u"00%"_s);
        }
        if (Button(dialog))
        {
            EXPECT_EQ(Button(dialog)->text(), u"Cancel"_s);
        }
        // Closing from the title bar is refused without a Cancel button until the job allows a cancel.
        EXPECT_EQ(dialog.IsCloseItemEnabled(), Button(dialog) != nullptr);
        if (!Button(dialog))
        {
            // QWidget::close returns false when the close event is refused. The two checks after
            // it show that the refusal neither ended the window nor left a cancel request behind.
            EXPECT_FALSE(dialog.close());
            EXPECT_TRUE(dialog.IsWindowAlive());
            EXPECT_FALSE(dialog.IsCancelRequested());
        }
        // Without this the destructor would finish the dialog and, for the templates with a
        // button, wait for Close.
        dialog.DestroyWindow();
    }
}

// Follows a cancel from the button press to the closed window: the request is taken while events
// run, the checked step throws, the job reports the exception, and Finish waits for Close.
TEST_F(ProgressMonitorDlg, CancelPressedDuringTheJobThrowsAtTheCheckedStepAndCloseEndsTheDialog)
{
    CProgressMonitorDlg dialog(false, 0);
    ASSERT_TRUE(dialog.Begin(IDD_PROGRESS_FULL, u"Loading charts"_s, &m_main));
    EXPECT_EQ(dialog.windowTitle(), u"Loading charts"_s);
    EXPECT_FALSE(dialog.Begin(IDD_PROGRESS_FULL, QString(), &m_main)); // one window per dialog
    // Centred over its owner.
    EXPECT_LE((dialog.frameGeometry().center() - m_main.frameGeometry().center()).manhattanLength(), 2);
    // The dialog remembers which window it disabled, so that ending it can enable just that one
    // again.
    EXPECT_EQ(dialog.GetDisabledWindow(), &m_main);
    EXPECT_FALSE(m_main.isEnabled());
    EXPECT_TRUE(dialog.isEnabled()); // usable over its disabled owner
    QAbstractButton* cancel = Button(dialog);
    ASSERT_NE(cancel, nullptr);

    // With a single task the overall bar equals the task bar, so both are expected at 20 at the
    // end.
    dialog.AddTasks(1);
    dialog.Start(10, u"Reading"_s);
    dialog.Step(true);
    EXPECT_TRUE(cancel->isEnabled());
    // The user presses Cancel while the next step lets the event loop run.
    QTimer::singleShot(0, cancel, [cancel] { QTest::mouseClick(cancel, Qt::LeftButton); });
    // The step is counted before the exception leaves it: this is the second of 10, so the bar
    // stands at 20, not at 10.
    EXPECT_THROW(dialog.Step(true), pmx::CProgressMonitor::CExceptionCancel);
    // An accepted request turns off both the button and the title bar's close item, so a second
    // press does nothing until Finish turns them on again as Close.
    EXPECT_FALSE(cancel->isEnabled());
    EXPECT_FALSE(dialog.IsCloseItemEnabled());
    EXPECT_EQ(Bar(dialog, IDC_PROGRESS_TASK_BAR)->value(), 20);
    EXPECT_EQ(TextOf(dialog, IDC_PROGRESS_TASK_PERCENT), u"20%"_s);

    // The job's catch block would make this call. Without it the dialog does not know that the job
    // ended by a cancel, and the caption "Cancelled" depends on that.
    dialog.HandleException(pmx::CProgressMonitor::CExceptionCancel(), true);
    ASSERT_TRUE(dialog.IsCancelled());
    // The Close state exists only while Finish waits, so it is read inside the timer's callback
    // and checked afterwards.
    bool closeShown = false;
    QTimer::singleShot(0, cancel,
                       [&]
                       {
                           closeShown = cancel->text() == u"Close"_s && cancel->isEnabled() &&
                                        dialog.IsCloseItemEnabled();
                           QTest::mouseClick(cancel, Qt::LeftButton);
                       });
    dialog.Finish(); // waits until Close is pressed
    EXPECT_TRUE(closeShown);
    // Ending the window does not delete the dialog object or its controls, so their texts and
    // values can still be read after Finish.
    EXPECT_EQ(TextOf(dialog, IDC_PROGRESS_CAPTION), u"Cancelled"_s);
    // A cancelled job leaves the bars where it stopped; only a completed one fills them to 100.
    EXPECT_EQ(Bar(dialog, IDC_PROGRESS_TASK_BAR)->value(), 20);
    EXPECT_EQ(Bar(dialog, IDC_PROGRESS_OVERALL_BAR)->value(), 20);
    EXPECT_FALSE(dialog.IsWindowAlive());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(m_main.isEnabled());
}

// A job that runs to its end, with a template that has no button, so Finish must not wait and the
// window stays until its owner destroys it.
TEST_F(ProgressMonitorDlg, CompletedJobShowsFinishedAndBothBarsFull)
{
    CProgressMonitorDlg dialog(false, 0);
    ASSERT_TRUE(dialog.Begin(IDD_PROGRESS_LOG, QString(), &m_main));
    dialog.AddTasks(2);
    dialog.Start(4, u"Areas"_s);
    dialog.Step(true);
    dialog.Step(true);
    // Starting the next task counts the previous one as complete, although it made only 2 of its 4
    // steps. That is why the overall value below uses 100 for it.
    dialog.Start(4, u"Stations"_s);
    dialog.Step(true);
    EXPECT_EQ(TextOf(dialog, IDC_PROGRESS_CAPTION), u"Stations"_s);
    EXPECT_EQ(TextOf(dialog, IDC_PROGRESS_TASK_PERCENT), u"25%"_s);
    EXPECT_EQ(TextOf(dialog, IDC_PROGRESS_OVERALL_PERCENT), u"63%"_s); // (100 + 25) / 2, rounded up
    EXPECT_EQ(Bar(dialog, IDC_PROGRESS_OVERALL_BAR)->value(), 63);

    dialog.Finish(); // no Close button: returns at once
    EXPECT_EQ(TextOf(dialog, IDC_PROGRESS_CAPTION), u"Finished"_s);
    EXPECT_EQ(Bar(dialog, IDC_PROGRESS_TASK_BAR)->value(), 100);
    EXPECT_EQ(Bar(dialog, IDC_PROGRESS_OVERALL_BAR)->value(), 100);
    // Finish alone does not end this window, so the main window stays disabled until
    // DestroyWindow.
    EXPECT_TRUE(dialog.IsWindowAlive());
    EXPECT_FALSE(m_main.isEnabled());
    dialog.DestroyWindow(); // the owner ends it
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(m_main.isEnabled());
}

// The dialog must not take charge of a window that someone else disabled: enabling it at the end
// would let the user into a window that the other modal loop still blocks.
TEST_F(ProgressMonitorDlg, DisabledOwnerIsLeftAlone)
{
    // Another dialog's modal loop has disabled the main window, and with it the dialog owning ours.
    QDialog owner(&m_main);
    owner.show();
    // Disabling a widget disables its child windows too, so the owner becomes disabled without
    // being touched itself.
    m_main.setEnabled(false);
    ASSERT_FALSE(owner.isEnabled());
    {
        CProgressMonitorDlg dialog(false, 0);
        ASSERT_TRUE(dialog.Begin(IDD_PROGRESS_FULL, QString(), &owner));
        // Null means that nothing was disabled by this dialog, and so there is nothing to enable
        // when it ends.
        EXPECT_EQ(dialog.GetDisabledWindow(), nullptr);
        EXPECT_TRUE(dialog.isEnabled());
        dialog.Start(10, u"Work"_s);
        dialog.Step(true);
        // The click is delivered at once, without an event loop, so the request can be checked on
        // the next line.
        QTest::mouseClick(Button(dialog), Qt::LeftButton);
        EXPECT_TRUE(dialog.IsCancelRequested());
        dialog.HandleException(pmx::CProgressMonitor::CExceptionCancel(), false);
        // By the time this runs, Finish has turned the button into Close, so the same control now
        // ends the wait.
        QTimer::singleShot(0, &owner, [&] { QTest::mouseClick(Button(dialog), Qt::LeftButton); });
        dialog.Finish();
        EXPECT_FALSE(dialog.IsWindowAlive());
    }
    // Checked after the dialog object is gone, so neither Finish nor the destructor may have
    // enabled them.
    EXPECT_FALSE(m_main.isEnabled());
    EXPECT_FALSE(owner.isEnabled());
    m_main.setEnabled(true);
}

// Tries the combinations of owner and main window. A main window wins over whatever owner is
// given; without one the search climbs from the owner to the top of its parents.
TEST_F(ProgressMonitorDlg, WindowToDisableIsTheMainWindowOrTheTopOfTheOwnersEnabledChain)
{
    QDialog mainsDialog(&m_main);
    mainsDialog.show();
    QWidget other;
    other.show();
    QDialog othersDialog(&other);
    othersDialog.show();
    struct CCase
    {
        const char* name;
        QWidget* owner;
        // Whether a main window is set for the case; without one only the owner can lead to a
        // window to disable.
        bool withMain;
        // The window expected to be disabled, null when there should be none.
        QWidget* disabled;
    };
    const CCase cases[] = {
        {"owned by the main window's dialog: the main window", &mainsDialog, true, &m_main},
        {"no owner: the main window", nullptr, true, &m_main},
        {"owner outside the main window: still the main window", &othersDialog, true, &m_main},
        {"no main window: the top of the owner's chain", &othersDialog, false, &other},
        {"neither: nothing", nullptr, false, nullptr},
    };
    for (const CCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        mfcx::CDlgMonitor::SetMainWindow(c.withMain ? &m_main : nullptr);
        {
            // The log template has no button, so the destructor can finish the dialog without
            // waiting for a press.
            CProgressMonitorDlg dialog(false, 0);
            ASSERT_TRUE(dialog.Begin(IDD_PROGRESS_LOG, QString(), c.owner));
            EXPECT_EQ(dialog.GetDisabledWindow(), c.disabled);
            if (c.disabled)
            {
                EXPECT_FALSE(c.disabled->isEnabled());
            }
            EXPECT_TRUE(dialog.isEnabled());
        } // the destructor finishes and ends the window
        // Both windows are checked in every case, so enabling the wrong one, or forgetting the
        // right one, fails here before the next case starts from a wrong state.
        EXPECT_TRUE(m_main.isEnabled());
        EXPECT_TRUE(other.isEnabled());
    }
}

// A Begin that fails must leave no trace: no window, no remembered disabled window and an enabled
// main window, or the program would stay locked with nothing on screen to close.
TEST_F(ProgressMonitorDlg, UnknownTemplateCreatesNothingAndEnablesTheWindowAgain)
{
    CProgressMonitorDlg dialog(false, 0);
    EXPECT_FALSE(dialog.Begin(4711, u"Nothing"_s, &m_main));
    EXPECT_FALSE(dialog.IsWindowAlive());
    EXPECT_EQ(dialog.GetDisabledWindow(), nullptr);
    EXPECT_TRUE(m_main.isEnabled());
    EXPECT_FALSE(dialog.isVisible());
}

// An application can bring its own template as long as it reuses the control ids. This one has
// just the overall bar and a button, so the dialog must cope without a caption, task bar,
// percentages and log pane.
TEST_F(ProgressMonitorDlg, ApplicationTemplateWithTheSameIdsServes)
{
    constexpr int kOwnTemplate = 30001;
    mfcx::CDialogTemplate own(0, 0, 200, 40);
    own.SetCaption(u"Exporting"_s);
    own.AddControl(QString(), IDC_PROGRESS_OVERALL_BAR, u"msctls_progress32"_s, 0, 7, 7, 186, 10, 1, 0);
    own.AddPushButton(u"Stop"_s, mfcx::IDCANCEL, 75, 21, 50, 14, 3, 0);
    // The registry is shared and is not reset here, so the id must differ from those of the
    // library's templates.
    mfcx::CResourceRegistry::Instance().SetDialog(kOwnTemplate, own);

    CProgressMonitorDlg dialog(false, 0);
    ASSERT_TRUE(dialog.Begin(kOwnTemplate, QString(), &m_main));
    EXPECT_EQ(dialog.windowTitle(), u"Exporting"_s);
    dialog.AddTasks(4);
    dialog.Start(2, u"One"_s);
    dialog.Step(false);
    // One of two steps is 50 for the first task, and 50 / 4 is 12.5, shown as 13.
    EXPECT_EQ(Bar(dialog, IDC_PROGRESS_OVERALL_BAR)->value(), 13); // (0 + 50) / 4
    EXPECT_EQ(dialog.GetLogPane(), nullptr);
    // With no pane to write to, both the log line and the reported exception must pass without
    // effect on the dialog.
    dialog.Log(0, u"nowhere"_s);
    dialog.ReportException(env::CExceptionUser(u"Failed"_s, QString(), u"f"_s, 1), {});
    // The button is called "Stop" in this template but has the id IDCANCEL, and the id is what
    // makes it end the wait.
    QTimer::singleShot(0, &m_main, [&] { QTest::mouseClick(Button(dialog), Qt::LeftButton); });
    dialog.Finish();
    EXPECT_FALSE(dialog.IsWindowAlive());
}

// Covers which log levels reach the pane, how the profile switch adds the technical ones, and how
// the pane is detached and attached again.
TEST_F(ProgressMonitorDlg, LogPaneShowsProgressTextsAndTechnicalOnesOnlyWhenSetOn)
{
    {
        CProgressMonitorDlg dialog(false, 0);
        ASSERT_TRUE(dialog.Begin(IDD_PROGRESS_LOG, QString(), &m_main));
        dialog.Log(pmx::CLogger::eLevelProgress, u"Reading area 5"_s);
        // Problems reach the pane through ReportException instead, with their contexts, so the
        // plain log line is left out.
        dialog.Log(pmx::CLogger::eLevelProblem, u"problem, not for the pane"_s);
        dialog.Log(pmx::CLogger::eLevelTechnical, u"12 ms"_s);
        EXPECT_EQ(LogText(dialog), u"Reading area 5\n"_s);
        EXPECT_TRUE(dialog.GetLogPane()->isReadOnly());
        dialog.DestroyWindow();
    }
    // The default was written back to the "Debug" section on first use.
    EXPECT_EQ(pmx::CProfilePrivateDebug().GetString(u"Log Technical"_s, u"missing"_s, false), u"0"_s);

    // Set before the second dialog exists; that dialog then shows the technical lines that the
    // first one dropped.
    pmx::CProfilePrivateDebug().SetBool(u"Log Technical"_s, true);
    CProgressMonitorDlg dialog(false, 0);
    ASSERT_TRUE(dialog.Begin(IDD_PROGRESS_LOG, QString(), &m_main));
    dialog.Log(pmx::CLogger::eLevelProgress, u"Reading area 5"_s);
    dialog.Log(pmx::CLogger::eLevelTechnical, u"12 ms"_s);
    // The text goes to two levels at once but must appear as a single line, not once for each
    // level.
    dialog.LogToLevels(pmx::CLogger::LevelBit(0) | pmx::CLogger::LevelBit(2), u"once"_s);
    EXPECT_EQ(LogText(dialog), u"Reading area 5\n12 ms\nonce\n"_s);

    // Mind the argument: true detaches the pane and false attaches it again.
    dialog.AttachLogOutput(true);
    dialog.Log(pmx::CLogger::eLevelProgress, u"detached"_s);
    EXPECT_EQ(LogText(dialog), u"Reading area 5\n12 ms\nonce\n"_s);
    dialog.AttachLogOutput(false);
    dialog.Log(pmx::CLogger::eLevelProgress, u"attached"_s);
    // The line logged while detached is lost, not kept back: "attached" follows directly after
    // "once".
    EXPECT_TRUE(LogText(dialog).endsWith(u"once\nattached\n"_s));
    dialog.DestroyWindow();
}

// Of each context only the first text is shown, on a line of its own behind a tab and in list
// order. The detail, the file and line, and the exception's second text "No such file" stay out of
// the pane.
TEST_F(ProgressMonitorDlg, ProblemGoesIntoTheLogPaneWithItsContexts)
{
    CProgressMonitorDlg dialog(false, 0);
    ASSERT_TRUE(dialog.Begin(IDD_PROGRESS_FULL, QString(), &m_main));
    env::CContextList contexts;
    contexts.push_back({u"Loading area 5"_s, u"detail"_s, u"Loader.cpp"_s, 12});
    contexts.push_back({u"Reading stations"_s, QString(), u"Stations.cpp"_s, 40});
    dialog.ReportException(env::CExceptionUser(u"Failed to load"_s, u"No such file"_s, u"f"_s, 1), contexts);
    EXPECT_EQ(LogText(dialog), u"Problem: Failed to load\n\tLoading area 5\n\tReading stations\n"_s);
    dialog.DestroyWindow();
}

// Writing must keep the newest line in view and leave no selection and no undo history behind.
TEST_F(ProgressMonitorDlg, LogPaneFollowsTheNewestLine)
{
    CProgressMonitorDlg dialog(false, 0);
    ASSERT_TRUE(dialog.Begin(IDD_PROGRESS_LOG, QString(), &m_main));
    CProgressMonitorDlg::CLogOutput* pane = dialog.GetLogPane();
    // 200 lines are more than the pane can show, which gives it a range to scroll over.
    for (int i = 0; i < 200; ++i)
        pane->Write(u"line %1"_s.arg(i));
    QCoreApplication::processEvents();
    // Guards the next check: with nothing to scroll, value and maximum would both be 0 and would
    // agree whatever the pane did.
    EXPECT_GT(pane->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(pane->verticalScrollBar()->value(), pane->verticalScrollBar()->maximum());
    EXPECT_FALSE(pane->textCursor().hasSelection());
    // characterCount includes the document's closing paragraph mark, so the last place a cursor
    // can stand is one less.
    EXPECT_EQ(pane->textCursor().position(), pane->document()->characterCount() - 1);
    pane->document()->undo();
    EXPECT_TRUE(pane->toPlainText().endsWith(u"line 199\n"_s)); // writes are not undoable
    dialog.DestroyWindow();
}

// Escape and the title bar follow the state of the Cancel button: ignored while it is disabled, a
// cancel request while it is enabled, and Close once the job has finished.
TEST_F(ProgressMonitorDlg, EscapeAndTitleBarCloseCancelOnlyWhileCancelIsEnabled)
{
    CProgressMonitorDlg dialog(false, 0);
    ASSERT_TRUE(dialog.Begin(IDD_PROGRESS_FULL, QString(), &m_main));
    dialog.Start(10, u"Work"_s);
    dialog.Step(true);
    dialog.Step(false); // not interruptible: Cancel disabled
    EXPECT_FALSE(Button(dialog)->isEnabled());
    QTest::keyClick(&dialog, Qt::Key_Escape);
    // close returns false here and again after the next step, though for different reasons, so
    // only IsCancelRequested tells a refused close from one taken as a cancel.
    EXPECT_FALSE(dialog.close());
    EXPECT_FALSE(dialog.IsCancelRequested());

    // A checked step makes the job interruptible again and enables the button that the unchecked
    // step had disabled.
    dialog.Step(true);
    EXPECT_FALSE(dialog.close());
    EXPECT_TRUE(dialog.IsCancelRequested());
    EXPECT_TRUE(dialog.IsWindowAlive());
    EXPECT_FALSE(Button(dialog)->isEnabled());

    // No step was checked after the request, so nothing was thrown. The new task must start
    // without the old request, or its first checked step would throw.
    dialog.Start(10, u"Next task"_s); // the request ends with its task
    dialog.Step(true);
    EXPECT_FALSE(dialog.IsCancelRequested());
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.IsCancelRequested());

    // Puts the dialog into its cancelled state without a throw, so that Finish has a result to
    // show and waits for a close.
    dialog.HandleException(pmx::CProgressMonitor::CExceptionCancel(), false);
    QTimer::singleShot(0, &dialog, [&] { dialog.close(); }); // the title bar's close after the job
    dialog.Finish();
    EXPECT_FALSE(dialog.IsWindowAlive());
    // Once finished the Cancel hook changes nothing.
    dialog.EnableCancel(false);
    EXPECT_TRUE(Button(dialog)->isEnabled());
}

// In task mode the status bar follows the task bar: a position for each step and at a new task,
// but a caption only when it differs from the last one sent.
TEST_F(ProgressMonitorDlg, TaskModeMirrorPostsOneTextPerCaptionChange)
{
    {
        CProgressMonitorDlg dialog(false, CProgressMonitorDlg::eStatusTask);
        ASSERT_TRUE(dialog.Begin(IDD_PROGRESS_LOG, QString(), &m_main));
        dialog.AddTasks(3);
        dialog.Start(10, u"Reading"_s);
        for (int i = 0; i < 3; ++i)
            dialog.Step(true);
        dialog.Start(10, u"Writing"_s);
        dialog.Step(true);
        // The same caption again: the position restarts, but no second "Writing" is posted.
        dialog.Start(10, u"Writing"_s);
        dialog.Step(true);
        dialog.DestroyWindow();
    }
    // The requests are posted, not sent, so the main window has none of them until events run. The
    // dialog has been destroyed by now, so the closing request is in the queue as well.
    QCoreApplication::processEvents();
    ASSERT_FALSE(m_main.requests.empty());
    const SRequest& first = m_main.requests.front();
    EXPECT_EQ(first.kind, mfcx::eProgressBegin);
    ASSERT_TRUE(first.begin.has_value());
    EXPECT_EQ(first.begin->text, QString());
    EXPECT_EQ(first.begin->lower, 0);
    EXPECT_EQ(first.begin->upper, 100);
    EXPECT_EQ(first.begin->step, 10);
    EXPECT_EQ(m_main.requests.back().kind, mfcx::eProgressEnd);
    EXPECT_EQ(m_main.Texts(), (std::vector<QString>{u"Reading"_s, u"Writing"_s}));
    std::vector<mfcx::LPARAM> positions;
    for (const SRequest& r : m_main.requests)
        if (r.kind == mfcx::eProgressPosition)
            positions.push_back(r.lParam);
    // The first task gives 10, 20, 30 and no leading 0; the second and third each give 0 at their
    // Start and 10 after one step.
    EXPECT_EQ(positions, (std::vector<mfcx::LPARAM>{10, 20, 30, 0, 10, 0, 10}));
}

// In overall mode the steps post nothing; only the start of a further task moves the status bar.
TEST_F(ProgressMonitorDlg, OverallModeMirrorPostsAtTaskStartsOnly)
{
    {
        CProgressMonitorDlg dialog(false, CProgressMonitorDlg::eStatusOverall);
        ASSERT_TRUE(dialog.Begin(IDD_PROGRESS_LOG, QString(), &m_main));
        dialog.AddTasks(2);
        dialog.Start(10, u"Reading"_s);
        dialog.Step(true);
        dialog.Step(true);
        dialog.Start(10, u"Writing"_s);
        dialog.Step(true);
        dialog.DestroyWindow();
    }
    QCoreApplication::processEvents();
    std::vector<std::pair<mfcx::WPARAM, mfcx::LPARAM>> seen;
    // lParam is compared for positions only; for the other kinds it is replaced by 0, so the test
    // does not depend on it.
    for (const SRequest& r : m_main.requests)
        seen.emplace_back(r.kind, r.kind == mfcx::eProgressPosition ? r.lParam : 0);
    // At the second Start one of two tasks is complete: (100 + 0) / 2 = 50. The first Start posts
    // neither position nor text.
    const std::vector<std::pair<mfcx::WPARAM, mfcx::LPARAM>> expected = {{mfcx::eProgressBegin, 0},
                                                                         {mfcx::eProgressPosition, 50},
                                                                         {mfcx::eProgressText, 0},
                                                                         {mfcx::eProgressEnd, 0}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(m_main.Texts(), (std::vector<QString>{u"Writing"_s}));
}

// A caption longer than the limit must still count as unchanged. If the cut text were compared
// with the full one, each of the five steps would post it again.
TEST_F(ProgressMonitorDlg, LongCaptionIsMirroredOnceCutToTheBarsBuffer)
{
    const QString longCaption(300, u'x');
    {
        CProgressMonitorDlg dialog(false, CProgressMonitorDlg::eStatusTask);
        ASSERT_TRUE(dialog.Begin(IDD_PROGRESS_LOG, QString(), &m_main));
        dialog.Start(10, longCaption);
        for (int i = 0; i < 5; ++i)
            dialog.Step(true);
        dialog.DestroyWindow();
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(m_main.Texts(), (std::vector<QString>{longCaption.left(255)}));
}

// Runs the mirror against a real status bar instead of the recorder, from the progress control's
// appearance to the return of the old pane text.
TEST_F(ProgressMonitorDlg, StatusBarOfTheMainWindowShowsTheMirror)
{
    // A main window that hands progress requests to its status bar, as the main frame does.
    class CFrame : public QWidget
    {
    public:
        CFrame() { bar.SetIndicators({59392}); }
        mfcx::CXStatusBar bar{this};

    protected:
        bool event(QEvent* event) override
        {
            // The status bar says whether the message was a progress request; anything it does not
            // take goes on to QWidget.
            if (event->type() == CMessageEvent::EventType() &&
                bar.HandleProgress(static_cast<const CMessageEvent&>(*event)))
                return true;
            return QWidget::event(event);
        }
    } frame;
    frame.resize(600, 400);
    frame.show();
    frame.bar.SetPaneText(0, u"Ready"_s);
    mfcx::CDlgMonitor::SetMainWindow(&frame);

    // The first argument makes the dialog delete itself, so it must be on the heap. The QPointer
    // turns null at the deletion, which is how the test sees it.
    QPointer<CProgressMonitorDlg> dialog = new CProgressMonitorDlg(true, CProgressMonitorDlg::eStatusTask);
    ASSERT_TRUE(dialog->Begin(IDD_PROGRESS_FULL, QString(), &frame));
    dialog->Start(4, u"Reading\tcells"_s);
    dialog->Step(true);
    QCoreApplication::processEvents();
    ASSERT_NE(frame.bar.GetProgressCtrl(), nullptr);
    // One step of 4 is 25. The tab in the caption arrives as a space in the pane.
    EXPECT_EQ(frame.bar.GetProgressCtrl()->value(), 25);
    EXPECT_EQ(frame.bar.GetPaneText(0), u"Reading cells"_s);

    dialog->Finish(); // an auto-deleting dialog does not wait
    ASSERT_FALSE(dialog.isNull());
    QTest::mouseClick(Button(*dialog), Qt::LeftButton); // Close
    // Deferred deletes are not carried out by a plain processEvents call, so they are sent
    // explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
    // Delivers the closing request, which removes the progress control and brings back the text
    // the pane had before.
    QCoreApplication::processEvents();
    EXPECT_EQ(frame.bar.GetProgressCtrl(), nullptr);
    EXPECT_EQ(frame.bar.GetPaneText(0), u"Ready"_s);
    EXPECT_TRUE(frame.isEnabled());
}

// An auto-deleting dialog needs both its window gone and its job finished before it is deleted.
// Deleting it with the window would leave the job calling Step on a dead object.
TEST_F(ProgressMonitorDlg, AutoDeletingDialogWhoseWindowWentEarlyIsDeletedAtFinish)
{
    QPointer<CProgressMonitorDlg> dialog = new CProgressMonitorDlg(true, 0);
    ASSERT_TRUE(dialog->Begin(IDD_PROGRESS_FULL, QString(), &m_main));
    dialog->Start(10, u"Work"_s);
    dialog->Step(true);
    dialog->DestroyWindow(); // the owner ends it while the job still runs
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(dialog.isNull()); // the job still holds it
    // Steps must still work without a window, because the job does not know that it has gone.
    dialog->Step(true);
    // With the window already gone there is no Close to wait for, so Finish itself asks for the
    // deletion.
    dialog->Finish();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
    EXPECT_TRUE(m_main.isEnabled());
}
// Compares the picture of a cancelled dialog that has log lines, a reported problem and partly
// filled bars.
TEST_F(ProgressMonitorDlg, CancelledDialogLooksLikeItsGolden)
{
    CProgressMonitorDlg dialog(false, 0);
    ASSERT_TRUE(dialog.Begin(IDD_PROGRESS_FULL, u"Loading charts"_s, &m_main));
    dialog.AddTasks(3);
    dialog.Start(10, u"Reading area 12 of 40"_s);
    for (int i = 0; i < 4; ++i)
    {
        dialog.Step(true);
        dialog.Log(0, u"Loaded cell GB5X01NE.00%1"_s.arg(i));
    }
    env::CContextList contexts;
    contexts.push_back({u"Reading area 12"_s, QString(), u"f"_s, 1});
    dialog.ReportException(env::CExceptionUser(u"Failed to load"_s, QString(), u"f"_s, 1), contexts);
    // Makes the request directly, without a press on the button, so no step has to throw.
    dialog.RequestCancel();
    dialog.HandleException(pmx::CProgressMonitor::CExceptionCancel(), false);
    QImage shown;
    QTimer::singleShot(0, &m_main,
                       [&]
                       {
                           // The picture must be taken while Finish waits: earlier the button
                           // still reads Cancel, later the window is gone.
                           shown = dialog.grab().toImage();
                           QTest::mouseClick(Button(dialog), Qt::LeftButton);
                       });
    dialog.Finish();
    EXPECT_TRUE(zvtest::MatchesGolden(shown, u"libs/pmxui/golden/ProgressCancelled_fusion.png"_s));
}
} // namespace
