/*
 * Tests the progress monitor without a window or a real clock. A derived monitor records the hook
 * calls and reads a time that the test sets by hand, while the fixture installs a prompt function
 * that stores each question and returns a preset answer. Together they let the tests check
 * refreshes, percentages, cancels and failed tasks exactly. The prompt function is shared by the
 * whole process, so the fixture puts the previous one back after each test.
 */
#include "pmx/ProgressMonitor.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using pmx::CProgressMonitor;
using EAnswer = CProgressMonitor::EPromptAnswer;
using EButtons = CProgressMonitor::EPromptButtons;

struct SShown
{
    int task;
    int overall;
    QString caption;
};

class CTestMonitor : public CProgressMonitor
{
public:
    // Stands still until a test moves it, so without that a refresh depends on the percentage
    // alone.
    std::int64_t now = 0;
    std::vector<SShown> shown;
    std::vector<bool> cancelEnabled;
    // Runs inside ShowProgress, which lets a test act in the middle of a step.
    std::function<void()> onShow;

    void ShowProgress(int task, int overall, const QString& caption) override
    {
        shown.push_back({task, overall, caption});
        if (onShow)
            onShow();
    }
    void EnableCancel(bool enable) override { cancelEnabled.push_back(enable); }

protected:
    std::int64_t GetClockMs() const override { return now; }
};

struct CLogRecorder : pmx::CLogger::CDestination
{
    std::vector<QString> texts;
    void Write(const QString& text) override { texts.push_back(text); }
};

class ProgressMonitorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // HandleException takes whatever contexts the thread holds, so leftovers from an earlier
        // test would appear in the prompts and the log.
        env::GetThreadContexts().TakeAll();
        previous = CProgressMonitor::SetPromptFunction(
            [this](const QString& text, EButtons buttons)
            {
                prompts.emplace_back(text, buttons);
                return answer;
            });
    }
    void TearDown() override { CProgressMonitor::SetPromptFunction(previous); }

    CProgressMonitor::PromptFunction previous;
    std::vector<std::pair<QString, EButtons>> prompts;
    // Read when a prompt is asked, because the lambda captures the fixture; a test can change it
    // between calls.
    EAnswer answer = EAnswer::yes;
};

TEST_F(ProgressMonitorTest, TheDisplayIsRefreshedWhenThePercentageChangesOrAfter200Ms)
{
    CTestMonitor monitor;
    monitor.Start(10, u"A"_qs);
    // Each step is worth 10 percent, so each one is shown although the clock stands still.
    for (int i = 0; i < 5; ++i)
        monitor.Step(false);
    EXPECT_EQ(monitor.shown.back().task, 50);
    EXPECT_EQ(monitor.shown.back().caption, u"A"_qs);
    monitor.now += 10;
    monitor.Step(false);
    EXPECT_EQ(monitor.shown.back().task, 60);

    // Same rounded percentage: shown again only once 200 ms have passed.
    monitor.Start(1000, u"B"_qs);
    // Start has just shown 0 percent for the new task at time 10, and the age of the following
    // steps is measured from there.
    const std::size_t before = monitor.shown.size();
    monitor.Step(false);
    monitor.Step(false);
    // The age is now exactly 200 ms, which the rule still treats as too recent.
    monitor.now += 200;
    monitor.Step(false);
    EXPECT_EQ(monitor.shown.size(), before);
    monitor.now += 1;
    // At 201 ms the fourth step is shown: 4 of 1000 is 0.4 percent, which still rounds to 0, where
    // a fifth step would round to 1.
    monitor.Step(false);
    EXPECT_EQ(monitor.shown.size(), before + 1);
    EXPECT_EQ(monitor.shown.back().task, 0);
    EXPECT_EQ(monitor.shown.back().caption, u"B"_qs);
}

TEST_F(ProgressMonitorTest, OverallPercentCountsCompletedTasks)
{
    CTestMonitor monitor;
    monitor.AddTasks(4);
    for (const char16_t* caption : {u"one", u"two", u"three"})
    {
        monitor.Start(10, QString::fromUtf16(caption));
        // The first Start leaves the task index at 0 and the later ones raise it to 1 and 2, so
        // two tasks run to their end and the third stops halfway.
        for (int i = 0; i < (monitor.GetTaskIndex() < 2 ? 10 : 5); ++i)
            monitor.Step(false);
    }
    EXPECT_EQ(monitor.GetTaskIndex(), 2);
    EXPECT_EQ(monitor.shown.back().task, 50);
    EXPECT_EQ(monitor.shown.back().overall, 63); // (2 × 100 + 50) / 4 = 62.5
    EXPECT_EQ(monitor.shown.back().caption, u"three"_qs);
}

TEST_F(ProgressMonitorTest, ATaskWithoutStepsCountsAsComplete)
{
    for (const int range : {0, -5})
    {
        CTestMonitor monitor;
        monitor.Start(range, u"empty"_qs);
        monitor.Step(false);
        ASSERT_FALSE(monitor.shown.empty());
        EXPECT_EQ(monitor.shown.back().task, 100);
        // No tasks were added, so Start set the count to 1 and the one complete task makes the
        // whole job complete.
        EXPECT_EQ(monitor.shown.back().overall, 100);
    }
}

TEST_F(ProgressMonitorTest, ACancelSurfacesAtTheNextCheckedStep)
{
    CTestMonitor monitor;
    std::vector<int> handlers;
    monitor.AddCancelHandler([&] { handlers.push_back(1); });
    const int removed = monitor.AddCancelHandler([&] { handlers.push_back(2); });
    monitor.AddCancelHandler([&] { handlers.push_back(3); });
    monitor.RemoveCancelHandler(removed);

    monitor.Start(10, u"A"_qs);
    monitor.Step(true);
    // The first Start does not call the hook, as no task ran before it; the single true comes from
    // the checked step.
    EXPECT_EQ(monitor.cancelEnabled, (std::vector<bool>{true}));
    monitor.RequestCancel();
    monitor.RequestCancel(); // already requested: nothing more
    EXPECT_EQ(monitor.cancelEnabled, (std::vector<bool>{true, false}));
    EXPECT_EQ(handlers, (std::vector<int>{1, 3}));

    // An unchecked step ignores the pending request and moves to 2. The checked one after it
    // throws before moving and leaves the request set.
    EXPECT_NO_THROW(monitor.Step(false));
    EXPECT_THROW(monitor.Step(true), CProgressMonitor::CExceptionCancel);
    EXPECT_TRUE(monitor.IsCancelRequested());
    // The next task clears the request.
    monitor.Start(10, u"B"_qs);
    EXPECT_FALSE(monitor.IsCancelRequested());
    EXPECT_NO_THROW(monitor.Step(true));

    // A cancel pressed while the display refreshes is met right after the move.
    monitor.onShow = [&] { monitor.RequestCancel(); };
    monitor.now += 1000;
    EXPECT_THROW(monitor.Step(true), CProgressMonitor::CExceptionCancel);
    // Position 2 shows that the throw came from the check after the move; the one before it would
    // have left the position at 1.
    EXPECT_EQ(monitor.GetPosition(), 2);
}

TEST_F(ProgressMonitorTest, AProblemIsReportedAndTheUserDecidesWhetherTheJobGoesOn)
{
    const env::CExceptionUser problem(u"Failed to load"_qs, u"No such file"_qs, u"src/Loader.cpp"_qs, 7);
    CLogRecorder log;
    CTestMonitor monitor;
    monitor.AddDestination(1, &log);
    monitor.AddTasks(3);
    monitor.Start(10, u"first"_qs);

    // One more task remains; answering No to "Cancel remaining operations ?" goes on.
    env::GetThreadContexts().Append({u"Reading cells"_qs, u"cell 5"_qs, u"src/Cells.cpp"_qs, 3});
    answer = EAnswer::no;
    monitor.HandleException(problem, true);
    EXPECT_FALSE(monitor.IsCancelled());
    EXPECT_EQ(monitor.GetPosition(), 1); // the failed task counts as begun
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].first,
              u"Problem: src/Loader.cpp(7): Failed to load - No such file\nContext:\n"
              u"    src/Cells.cpp(3): Reading cells - cell 5\n\nCancel remaining operations ?"_qs);
    EXPECT_EQ(prompts[0].second, EButtons::yesNo);
    // The log gets just the title of the context after a tab, while the prompt also carries its
    // source position and detail.
    EXPECT_EQ(log.texts,
              (std::vector<QString>{u"Failed to load"_qs, u"No such file"_qs, u"\tReading cells"_qs}));
    EXPECT_TRUE(env::GetThreadContexts().empty());

    // Answering Yes gives the job up.
    answer = EAnswer::yes;
    // The position is already 1 and the index still 0, so tasks remain and the answer alone
    // decides.
    monitor.HandleException(problem, true);
    EXPECT_TRUE(monitor.IsCancelled());

    // Without the continue prompt the job goes on while tasks remain, without asking.
    monitor.Reset();
    // Has to follow Reset, which switches the prompt on again.
    monitor.EnableContinuePrompt(false);
    monitor.AddTasks(2);
    monitor.Start(10, u"first"_qs);
    prompts.clear();
    // The preset answer is still Yes, which would end the job if the question were asked.
    monitor.HandleException(problem, true);
    EXPECT_FALSE(monitor.IsCancelled());
    EXPECT_TRUE(prompts.empty());
}

TEST_F(ProgressMonitorTest, WhenTheJobCannotGoOnTheProblemIsShownWithOkOnly)
{
    CTestMonitor monitor;
    monitor.AddTasks(3);
    monitor.Start(10, u"first"_qs);
    // Tasks remain here, but canContinue is false and that alone ends the job. The empty details
    // also leave no dash after the description.
    monitor.HandleException(env::CExceptionUser(u"D"_qs, QString(), u"f"_qs, 1), false);
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].first, u"Problem: f(1): D\nContext:"_qs);
    EXPECT_EQ(prompts[0].second, EButtons::ok);
    EXPECT_TRUE(monitor.IsCancelled());
}

TEST_F(ProgressMonitorTest, ACancelAsksWhetherTheRemainingTasksGoOn)
{
    CTestMonitor monitor;
    monitor.AddTasks(2);
    monitor.Start(10, u"first"_qs);
    monitor.RequestCancel();
    // No step was taken, so HandleException raises the position to 1; that is what lets the Start
    // below move on to the last task.
    monitor.HandleException(CProgressMonitor::CExceptionCancel(), true);
    EXPECT_FALSE(monitor.IsCancelRequested());
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].first, u"Action cancelled\n\nContinue with remaining operations ?"_qs);
    EXPECT_FALSE(monitor.IsCancelled()); // answered Yes

    // In the last task nothing is asked.
    monitor.Start(10, u"last"_qs);
    prompts.clear();
    // With index 1 of 2 nothing remains, so the question is skipped and the job counts as given
    // up.
    monitor.HandleException(CProgressMonitor::CExceptionCancel(), true);
    EXPECT_TRUE(prompts.empty());
    EXPECT_TRUE(monitor.IsCancelled());

    monitor.Reset();
    EXPECT_FALSE(monitor.IsCancelled());
    EXPECT_EQ(monitor.GetTaskCount(), 0);
    EXPECT_EQ(monitor.GetRange(), 100);
}

TEST_F(ProgressMonitorTest, TheMonitorsThreadTranslatesFaultsWhileItExists)
{
    const env::SeTranslatorFunction before = env::GetSeTranslator();
    {
        // The translator scope is a member of the monitor, so construction installs the translator
        // and the end of this block restores the earlier one.
        CTestMonitor monitor;
        EXPECT_EQ(env::GetSeTranslator(), &env::TranslateStructuredException);
    }
    EXPECT_EQ(env::GetSeTranslator(), before);
}
} // namespace
