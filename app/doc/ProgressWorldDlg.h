#pragma once
// The progress window of the chart information's loading: the plain progress dialog with a busy bar that
// keeps moving while a step runs, mirroring its overall progress on the main window's status bar. A step
// that fails is reported once (the world-chart icon and help) and ends the load.

#include "pmxui/ProgressMonitorDlg.h"

#include <QPointer>
#include <QProgressBar>

namespace hv
{
class CProgressWorldDlg : public pmxui::CProgressMonitorDlg
{
public:
    static constexpr int kAnimationId = 1088;
    static constexpr int kFailureIcon = 253;
    static constexpr int kFailureHelp = 4692;

    CProgressWorldDlg();

    // Reports the failure and answers that nothing more is to be done.
    bool AskContinueAfterProblem(bool canContinue, const env::CExceptionBase& e,
                                 const env::CContextList& contexts) override;

    QProgressBar* GetAnimation() const { return m_animation; }

protected:
    bool OnInitDialog() override;

private:
    QPointer<QProgressBar> m_animation;
};
} // namespace hv
