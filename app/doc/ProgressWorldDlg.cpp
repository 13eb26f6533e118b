/*
 * Adds a moving bar under the plain progress dialog's controls once the base has set them up, and
 * turns a failed step into one report followed by a refusal to continue.
 */
#include "doc/ProgressWorldDlg.h"

#include "env/Boundary.h"

#include <QProgressBar>

namespace hv
{
CProgressWorldDlg::CProgressWorldDlg() : pmxui::CProgressMonitorDlg(false, eStatusOverall) {}

bool CProgressWorldDlg::OnInitDialog()
{
    pmxui::CProgressMonitorDlg::OnInitDialog();
    // A bar without a range runs its busy animation by itself, in a strip added below the controls.
    constexpr int kMargin = 8, kHeight = 14;
    m_animation = new QProgressBar(this);
    m_animation->setObjectName(QString::number(kAnimationId));
    m_animation->setRange(0, 0);
    m_animation->setTextVisible(false);
    // Read before resizing, because the old height is the bar's top: a 300 by 200 dialog becomes
    // 222 high, with the bar at 8, 200 and 284 wide.
    const QSize size = this->size();
    resize(size.width(), size.height() + kHeight + kMargin);
    m_animation->setGeometry(kMargin, size.height(), size.width() - 2 * kMargin, kHeight);
    m_animation->show();
    return true;
}

bool CProgressWorldDlg::AskContinueAfterProblem(bool, const env::CExceptionBase& e,
                                                const env::CContextList& contexts)
{
    env::SProblem problem = env::MakeProblem(e);
    problem.contexts = contexts;
    problem.iconId = kFailureIcon;
    problem.helpId = kFailureHelp;
    env::Report(problem);
    return false;
}
} // namespace hv
