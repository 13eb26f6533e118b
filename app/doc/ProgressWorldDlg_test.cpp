/*
 * Checks the loading dialog for its added busy bar and for its handling of a failed step. The
 * fixture swaps the process's problem reporter for one that collects into a list, so the second
 * test can inspect what was reported.
 */
#include "doc/ProgressWorldDlg.h"

#include "env/Boundary.h"
#include "testing/widgets/WidgetTest.h"

#include <QProgressBar>
#include <QWidget>

namespace
{
class ProgressWorldDlg : public zvtest::WidgetTest
{
protected:
    ProgressWorldDlg()
    {
        previous = env::SetReporter([this](const env::SProblem& problem) { problems.push_back(problem); });
    }
    // The installed reporter captures this fixture, so it has to be replaced before the list goes.
    ~ProgressWorldDlg() override { env::SetReporter(previous); }

    env::Reporter previous;
    std::vector<env::SProblem> problems;
};
} // namespace

TEST_F(ProgressWorldDlg, AnimatesBelowThePlainProgressControls)
{
    QWidget owner;
    hv::CProgressWorldDlg progress;
    ASSERT_TRUE(progress.Begin(pmxui::IDD_PROGRESS_LOG, QStringLiteral("Loading Chart Information"), &owner));
    QProgressBar* animation = progress.GetAnimation();
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->objectName(), "1088");
    // No range: the bar's busy animation runs on its own.
    EXPECT_EQ(animation->minimum(), 0);
    EXPECT_EQ(animation->maximum(), 0);
    EXPECT_TRUE(animation->isVisible());
    // Fails if the window did not grow with the bar, which would then lie outside it.
    EXPECT_LE(animation->geometry().bottom(), progress.height());
    EXPECT_EQ(progress.windowTitle(), "Loading Chart Information");
    progress.DestroyWindow();
}

TEST_F(ProgressWorldDlg, AFailedStepIsReportedOnceWithTheWorldChartsIconAndEndsTheLoad)
{
    hv::CProgressWorldDlg progress;
    // Continuing is enabled here and allowed in the HandleException call below, so the
    // cancellation comes from the dialog's own refusal.
    progress.EnableContinuePrompt(true);
    progress.AddTasks(3);
    progress.Start(10, QStringLiteral("World chart"));
    progress.HandleException(env::CExceptionUser(QStringLiteral("The cell is damaged"), QString(),
                                                 QStringLiteral(__FILE__), __LINE__),
                             true);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].iconId, hv::CProgressWorldDlg::kFailureIcon);
    EXPECT_EQ(problems[0].helpId, hv::CProgressWorldDlg::kFailureHelp);
    EXPECT_TRUE(problems[0].text.contains("The cell is damaged")) << problems[0].text.toStdString();
    EXPECT_TRUE(progress.IsCancelled());
}
