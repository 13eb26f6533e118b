/*
 * Runs a job's progress window on the same thread as the job, so the window reacts to the user
 * while ShowProgress pumps events or Finish waits. Begin must succeed first: it disables the
 * window underneath, builds the controls and marks the window alive. From then on two flags steer
 * everything: m_finished decides whether the Cancel button asks for cancellation or closes the
 * window, and m_windowAlive makes teardown happen once. DestroyWindow undoes what Begin set up. An
 * auto-deleting dialog needs both Finish and DestroyWindow, in either order, and whichever comes
 * second schedules the deletion.
 */
#include "pmxui/ProgressMonitorDlg.h"

#include "env/ContextScope.h"
#include "mfcx/CommandIds.h"
#include "mfcx/widgets/DlgPositioner.h"
#include "mfcx/widgets/DynamicDialog.h"
#include "mfcx/widgets/Resources.h"
#include "mfcx/widgets/SystemMetrics.h"
#include "mfcx/widgets/WindowFacts.h"
#include "mfcx/widgets/XStatusBar.h"
#include "pmx/NumberText.h"
#include "pmx/ProfilePrivate.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QScrollBar>

namespace pmxui
{
namespace
{
// How long one display update lets the event loop run.
constexpr int kPumpMs = 10;
// The status bar's caption buffer: 256 characters with the terminator.
constexpr qsizetype kStatusCaptionChars = 255;

// The line is passed in because __LINE__ used inside this helper would give the same number for
// every text; callers supply their own.
QString ProgressText(const char16_t* text, int line)
{
    return QString::fromUtf16(env::TranslateText(text, __FILE__, line));
}

QString PercentText(int percent)
{
    return pmx::FormatNumberWhole(percent, LOCALE_USER_DEFAULT) + QLatin1Char('%');
}

// Centres the top-level window over its parent, else over the main window, else on its screen, and
// keeps it inside the work area.
void CenterWindow(QWidget* window)
{
    QWidget* over =
        window->parentWidget() ? window->parentWidget()->window() : mfcx::CDlgMonitor::GetMainWindow();
    // A hidden window, or the dialog itself, is no use as a reference; with null the work area of
    // the screen is used for centring instead.
    if (over == window || (over && !over->isVisible()))
        over = nullptr;
    QScreen* screen = mfcx::CDlgMonitor::NearestScreen(over ? over : mfcx::CDlgMonitor::GetMainWindow());
    if (!screen)
        return;
    window->winId(); // the frame size is known once the native window exists
    const QRect work = screen->availableGeometry();
    const QRect centre = over ? over->frameGeometry() : work;
    const QSize size = window->frameGeometry().size();
    QPoint p(centre.left() + (centre.width() - size.width()) / 2,
             centre.top() + (centre.height() - size.height()) / 2);
    // QRect::right() is left + width - 1, hence the + 1. With a work area of 0 to 1919 and a
    // window 400 wide, the largest x is 1520, so a centred x of 1650 becomes 1520. The outer max
    // wins when the window is wider than the work area, which keeps its left edge on screen.
    p.setX(std::max(std::min(p.x(), work.right() + 1 - size.width()), work.left()));
    p.setY(std::max(std::min(p.y(), work.bottom() + 1 - size.height()), work.top()));
    window->move(p);
}
} // namespace

CProgressMonitorDlg::CLogOutput::CLogOutput(QWidget* parent) : CXRichEditCtrl({}, parent)
{
    setReadOnly(true);
    setUndoRedoEnabled(false);
}

void CProgressMonitorDlg::CLogOutput::Write(const QString& text)
{
    // A separate cursor placed at the document's end makes the text append wherever the user has
    // clicked or selected, and it can insert although the pane is read-only for the user.
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    end.insertText(text + QLatin1Char('\n'));
    setTextCursor(end);
    verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
}

CProgressMonitorDlg::CProgressMonitorDlg(bool autoDelete, int statusMode)
    : m_autoDelete(autoDelete), m_statusMode(statusMode)
{
}

// Deleting a dialog whose job was never finished goes through Finish first, so this can wait in
// the local event loop until the user presses Close. Virtual calls made from here reach this
// class's versions, not those of a derived class.
CProgressMonitorDlg::~CProgressMonitorDlg()
{
    if (!m_windowAlive)
        return;
    if (!m_finished && !m_autoDelete)
        Finish();
    // Being destroyed already: nothing is left to delete later.
    m_autoDelete = false;
    DestroyWindow();
}

bool CProgressMonitorDlg::Begin(int templateId, const QString& title, QWidget* parent)
{
    if (m_begun)
        return false;
    QWidget* owner = mfcx::GetModalDialogOwner(parent);
    m_owner = owner;

    // The window to disable: the top of the owner's enabled chain, or the main window; nothing when that
    // chain ends in a disabled window, which someone else disabled and will enable again.
    QWidget* reached = owner;
    while (reached && reached->parentWidget() && reached->parentWidget()->isEnabled())
        reached = reached->parentWidget();
    if (!reached || reached->isEnabled())
    {
        QWidget* main = mfcx::CDlgMonitor::GetMainWindow();
        // An enabled main window is preferred to the top of the owner's chain. With no owner and
        // no enabled main window the target is null and nothing is disabled.
        QWidget* target = main && main->isEnabled() ? main : reached;
        if (target)
        {
            // The target is remembered only when this dialog disabled it, so teardown never
            // enables a window that was already disabled.
            target->setEnabled(false);
            m_disabledWindow = target;
        }
    }
    m_modalEntry = std::make_shared<mfcx::CDialogZOrder_ScopedDisableWindows>(this, owner);

    // Passing the existing flags along with Qt::Dialog keeps the dialog a top-level window;
    // setParent without flags would turn it into a child widget inside the owner.
    setParent(owner, windowFlags() | Qt::Dialog);
    if (!CreateControls(templateId))
    {
        // Undoes the disabling and the modal entry. m_begun is still false here, so Begin may be
        // tried again with another template.
        RestoreDisabledWindow();
        m_modalEntry.reset();
        return false;
    }
    m_begun = true;
    m_windowAlive = true;
    if (!title.isEmpty())
        setWindowTitle(title);
    // Without a Cancel button the title bar's close is refused, until EnableCancel allows it.
    m_closeItemEnabled = m_cancelButton != nullptr;
    show();
    // Qt disables a window's child windows with it; the dialog itself stays usable, as an owned
    // window stays enabled over its disabled owner.
    setEnabled(true);
    return true;
}

bool CProgressMonitorDlg::CreateControls(int templateId)
{
    RegisterProgressMonitorTemplates();
    const mfcx::CDialogTemplate* dialogTemplate = mfcx::CResourceRegistry::Instance().FindDialog(templateId);
    if (!dialogTemplate)
        return false;
    // The dialog's own control classes at the ids it binds, whatever class the template names.
    const auto maker = [](int id, const QString&, QWidget* dialog) -> QWidget*
    {
        switch (id)
        {
        case IDC_PROGRESS_LOG:
            return new CLogOutput(dialog);
        case IDC_PROGRESS_TASK_BAR:
        case IDC_PROGRESS_OVERALL_BAR:
        {
            auto* bar = new QProgressBar(dialog);
            // The percentages have text controls of their own, so the bars draw none.
            bar->setTextVisible(false);
            return bar;
        }
        default:
            return nullptr;
        }
    };
    if (!mfcx::CreateFromTemplate(dialogTemplate->GetTemplate(), this, maker))
        return false;
    for (const mfcx::SLayoutItem& item : dialogTemplate->GetLayoutItems())
        AddLayoutItem(item);

    // CLogOutput declares no Q_OBJECT, so qobject_cast cannot identify it and dynamic_cast is
    // used. A control that is absent or of another class leaves its pointer null, which is why
    // later uses test for it.
    m_logPane = dynamic_cast<CLogOutput*>(mfcx::GetDlgItem(this, IDC_PROGRESS_LOG));
    m_taskBar = qobject_cast<QProgressBar*>(mfcx::GetDlgItem(this, IDC_PROGRESS_TASK_BAR));
    m_overallBar = qobject_cast<QProgressBar*>(mfcx::GetDlgItem(this, IDC_PROGRESS_OVERALL_BAR));
    m_captionText = mfcx::GetDlgItem(this, IDC_PROGRESS_CAPTION);
    m_taskPercentText = mfcx::GetDlgItem(this, IDC_PROGRESS_TASK_PERCENT);
    m_overallPercentText = mfcx::GetDlgItem(this, IDC_PROGRESS_OVERALL_PERCENT);
    for (QWidget* percent : {m_taskPercentText.data(), m_overallPercentText.data()})
        if (auto* label = qobject_cast<QLabel*>(percent))
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_cancelButton = qobject_cast<QAbstractButton*>(mfcx::GetDlgItem(this, mfcx::IDCANCEL));
    if (m_cancelButton)
        connect(m_cancelButton, &QAbstractButton::clicked, this, [this] { OnCancel(); });
    return true;
}

bool CProgressMonitorDlg::OnInitDialog()
{
    CXDialog::OnInitDialog();
    for (QProgressBar* bar : {m_taskBar.data(), m_overallBar.data()})
        if (bar)
        {
            bar->setRange(0, 100);
            bar->setValue(0);
        }
    if (m_logPane)
        m_logPane->SetBackgroundSysColor(mfcx::COLOR_BTNFACE);
    // Applies the stored choice again, so a call to AttachLogOutput(true) made before the pane
    // existed still holds.
    AttachLogOutput(m_logDetached);
    CenterWindow(this);
    return true;
}

void CProgressMonitorDlg::AttachLogOutput(bool detach)
{
    m_logDetached = detach;
    if (detach)
    {
        RemoveDestination(eLevelProgress);
        RemoveDestination(eLevelTechnical);
        return;
    }
    if (!m_logPane)
        return;
    AddDestination(eLevelProgress, m_logPane);
    if (pmx::CProfilePrivateDebug().GetBool(QStringLiteral("Log Technical"), false, true))
        AddDestination(eLevelTechnical, m_logPane);
}

void CProgressMonitorDlg::ShowProgress(int taskPercent, int overallPercent, const QString& caption)
{
    if (m_taskBar)
        m_taskBar->setValue(taskPercent);
    if (m_captionText)
        mfcx::SetWindowText(m_captionText, caption);
    if (m_overallBar)
        m_overallBar->setValue(overallPercent);
    if (m_overallPercentText)
        mfcx::SetWindowText(m_overallPercentText, PercentText(overallPercent));
    if (m_taskPercentText)
        mfcx::SetWindowText(m_taskPercentText, PercentText(taskPercent));

    if (m_statusMode != eStatusNone)
    {
        QWidget* main = mfcx::CDlgMonitor::GetMainWindow();
        if (!m_statusStarted)
        {
            mfcx::PostProgressBegin(main, QString(), 0, 100, 10);
            m_statusStarted = true;
        }
        if (m_statusMode == eStatusTask)
        {
            mfcx::PostProgressPosition(main, taskPercent);
            PostStatusCaption(caption);
        }
        else if (m_statusMode == eStatusOverall && taskPercent == 0)
        {
            mfcx::PostProgressPosition(main, overallPercent);
            PostStatusCaption(caption);
        }
    }
    // Comes last so the new values can be painted in this same update. Handlers run from inside
    // this call, so a press of Cancel may reach OnCancel before ShowProgress returns.
    PumpMessages();
}

void CProgressMonitorDlg::PostStatusCaption(const QString& caption)
{
    // Compared as the bar would hold it, so that a long caption is posted once, not at every update.
    const QString shown = caption.left(kStatusCaptionChars);
    // The stored caption starts out empty, so an empty first caption is not posted either.
    if (shown == m_statusCaption)
        return;
    m_statusCaption = shown;
    mfcx::PostProgressText(mfcx::CDlgMonitor::GetMainWindow(), shown);
}

void CProgressMonitorDlg::PumpMessages()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents, kPumpMs);
}

// Ignored once the job has finished, since the same button is then Close and disabling it would
// leave Finish waiting with no button to press.
void CProgressMonitorDlg::EnableCancel(bool enable)
{
    if (!m_windowAlive || m_finished)
        return;
    if (m_cancelButton)
        m_cancelButton->setEnabled(enable);
    m_closeItemEnabled = enable;
}

// Writes straight to the pane instead of through the log levels, so the problem appears even while
// the log is detached. Each context follows on its own line, indented by a tab.
void CProgressMonitorDlg::ReportException(const env::CExceptionBase& e, const env::CContextList& contexts)
{
    CProgressMonitor::ReportException(e, contexts);
    if (!m_logPane)
        return;
    m_logPane->Write(ProgressText(u"Problem: ", __LINE__) + e.GetDescription());
    for (const env::SContext& context : contexts)
        m_logPane->Write(QLatin1Char('\t') + context.what);
}

void CProgressMonitorDlg::OnCancel()
{
    if (m_finished)
        DestroyWindow();
    else
        RequestCancel();
}

void CProgressMonitorDlg::reject()
{
    // Escape does nothing while the Cancel button is disabled, as a dialog's Escape key behaves.
    if (m_cancelButton && !m_cancelButton->isEnabled())
        return;
    OnCancel();
}

void CProgressMonitorDlg::closeEvent(QCloseEvent* event)
{
    // The window goes only through DestroyWindow.
    event->ignore();
    if (m_windowAlive && m_closeItemEnabled)
        OnCancel();
}

void CProgressMonitorDlg::Finish()
{
    // Set before the button becomes Close, because OnCancel reads this flag to choose between
    // closing the window and requesting cancellation.
    m_finished = true;
    // A cancelled job leaves the bars where they stopped; otherwise they are filled, even if the
    // last update reported less than 100.
    if (!IsCancelled())
        for (QProgressBar* bar : {m_taskBar.data(), m_overallBar.data()})
            if (bar)
                bar->setValue(100);
    if (m_cancelButton)
    {
        m_cancelButton->setText(ProgressText(u"Close", __LINE__));
        m_cancelButton->show();
        m_cancelButton->setEnabled(true);
        m_closeItemEnabled = true;
    }
    if (m_captionText)
        mfcx::SetWindowText(m_captionText,
                            IsCancelled() ? ProgressText(u"Cancelled", __LINE__) : ProgressText(u"Finished", __LINE__));

    // The window went away while the job was running, and PostNcDestroy held back the deletion
    // because m_finished was false. It is due now.
    if (m_autoDelete && !m_windowAlive)
    {
        deleteLater();
        return;
    }
    // Waiting needs a visible window with a button to end it; otherwise Finish returns at once.
    if (!m_autoDelete && m_windowAlive && isVisible() && m_cancelButton)
    {
        QEventLoop loop;
        m_finishLoop = &loop;
        // The dialog may be deleted while the loop runs. The guarded pointer then reads null, and
        // the member is not touched.
        const QPointer<CProgressMonitorDlg> self(this);
        loop.exec();
        if (self)
            m_finishLoop = nullptr;
    }
}

void CProgressMonitorDlg::DestroyWindow()
{
    if (!m_windowAlive)
        return;
    // Runs before hide, while isActiveWindow can still be true and the window underneath can take
    // over the activation.
    RestoreDisabledWindow();
    // Cleared before the remaining steps, so a nested call to DestroyWindow returns at once.
    m_windowAlive = false;
    OnDestroy();
    hide();
    // Lets the Finish call that is waiting in its local loop return to its caller.
    if (m_finishLoop)
        m_finishLoop->quit();
    PostNcDestroy();
}

void CProgressMonitorDlg::RestoreDisabledWindow()
{
    if (m_disabledWindow)
        m_disabledWindow->setEnabled(true);
    if (m_owner && isActiveWindow())
        m_owner->activateWindow();
    m_disabledWindow = nullptr;
}

void CProgressMonitorDlg::OnDestroy()
{
    // The pane is a child widget that dies with the dialog, so it stops being a log destination
    // here.
    RemoveDestination(eLevelProgress);
    RemoveDestination(eLevelTechnical);
    // The end is posted only if a begin was, so a dialog that never mirrored its progress leaves
    // the status bar alone.
    if (m_statusStarted)
    {
        mfcx::PostProgressEnd(mfcx::CDlgMonitor::GetMainWindow());
        m_statusStarted = false;
    }
    CXDialog::OnDestroy();
    m_modalEntry.reset();
}

void CProgressMonitorDlg::PostNcDestroy()
{
    // A job still running holds the dialog: Finish deletes it then.
    if (m_autoDelete && m_finished)
        deleteLater();
}
} // namespace pmxui
