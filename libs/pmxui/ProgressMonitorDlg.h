#pragma once
// The visible progress monitor: a modeless dialog showing the current task's caption, a bar and a
// percentage for the task and for the whole job, a read-only pane that receives the log texts, and a
// Cancel button that becomes Close when the job is done. The job runs on the user-interface thread; each
// display update lets the event loop run for at most 10 ms, so Cancel can be pressed meanwhile. While the
// dialog is up, the window under it is disabled. It can mirror the progress on the main window's status
// bar (WM_PROGRESSREQUEST messages carrying copies of their texts).
//
// The controls come from a dialog template found by id in the resource registry; every control is
// optional and found by its id, so any template with the same ids serves.

#include "mfcx/DialogZOrder.h"
#include "mfcx/widgets/XDialog.h"
#include "mfcx/widgets/XRichEditCtrl.h"
#include "pmx/ProgressMonitor.h"

#include <QPointer>

#include <memory>

class QAbstractButton;
class QEventLoop;
class QProgressBar;

namespace pmxui
{
// Control ids of the dialog's templates (the Cancel/Close button is IDCANCEL).
inline constexpr int IDC_PROGRESS_LOG = 23379;
inline constexpr int IDC_PROGRESS_TASK_BAR = 23380;
inline constexpr int IDC_PROGRESS_OVERALL_BAR = 23381;
inline constexpr int IDC_PROGRESS_CAPTION = 23382;
inline constexpr int IDC_PROGRESS_TASK_PERCENT = 23383;
inline constexpr int IDC_PROGRESS_OVERALL_PERCENT = 23384;

// The library's templates, registered on first use unless the application gave those ids its own.
inline constexpr int IDD_PROGRESS_LOG = 23385;    // log pane, both bars and percentages; no Cancel
inline constexpr int IDD_PROGRESS_SIMPLE = 23386; // caption, task bar, Cancel
inline constexpr int IDD_PROGRESS_FULL = 23387;   // log pane, both bars and percentages, Cancel

void RegisterProgressMonitorTemplates();

class CProgressMonitorDlg : public mfcx::CXDialog, public pmx::CProgressMonitor
{
public:
    // The log pane: each text becomes a line at the end.
    class CLogOutput : public mfcx::CXRichEditCtrl, public pmx::CLogger::CDestination
    {
    public:
        explicit CLogOutput(QWidget* parent);
        void Write(const QString& text) override;
    };

    // What the main window's status bar mirrors.
    enum EStatusMode
    {
        eStatusNone = 0,
        eStatusTask = 1,   // the task percentage, and each new caption
        eStatusOverall = 2 // the overall percentage and caption at each task start
    };

    CProgressMonitorDlg(bool autoDelete, int statusMode);
    ~CProgressMonitorDlg() override;

    // Creates and shows the dialog over the parent, disabling the window under it; false when the
    // template does not exist (nothing stays disabled then). A dialog is begun once.
    bool Begin(int templateId, const QString& title, QWidget* parent);
    // Connects the log pane to progress texts (and technical ones when the "Debug" setting "Log
    // Technical" is on), or disconnects it.
    void AttachLogOutput(bool detach);
    // Ends the job's display: final caption, Close button. A dialog with a Close button that does not
    // delete itself waits here, in a local event loop, until the user closes it.
    void Finish();
    // Ends the window: the disabled window is enabled again and the owner activated when this dialog
    // was the active window. An auto-deleting dialog is deleted later, once its job has finished.
    void DestroyWindow();

    void EnableCancel(bool enable) override;
    void ReportException(const env::CExceptionBase& e, const env::CContextList& contexts) override;
    void ShowProgress(int taskPercent, int overallPercent, const QString& caption) override;

    // The window exists from a successful Begin until DestroyWindow.
    bool IsWindowAlive() const { return m_windowAlive; }
    bool IsFinished() const { return m_finished; }
    // Whether closing from the title bar is allowed (the system menu's Close item).
    bool IsCloseItemEnabled() const { return m_closeItemEnabled; }
    QWidget* GetDisabledWindow() const { return m_disabledWindow; }
    CLogOutput* GetLogPane() const { return m_logPane; }

    void accept() override {}
    void reject() override;

protected:
    bool OnInitDialog() override;
    // Cancel, Escape and the title bar's close: a cancel request while the job runs, else the end.
    virtual void OnCancel();
    void OnDestroy() override;
    virtual void PostNcDestroy();

    void closeEvent(QCloseEvent* event) override;

private:
    bool CreateControls(int templateId);
    void RestoreDisabledWindow();
    void PostStatusCaption(const QString& caption);
    static void PumpMessages();

    QPointer<CLogOutput> m_logPane;
    QPointer<QProgressBar> m_taskBar;
    QPointer<QProgressBar> m_overallBar;
    QPointer<QWidget> m_captionText;
    QPointer<QWidget> m_taskPercentText;
    QPointer<QWidget> m_overallPercentText;
    QPointer<QAbstractButton> m_cancelButton;
    QPointer<QWidget> m_owner;
    QPointer<QWidget> m_disabledWindow;
    std::shared_ptr<mfcx::CDialogZOrder_ScopedDisableWindows> m_modalEntry;
    bool m_finished = false;
    bool m_autoDelete;
    bool m_logDetached = false;
    bool m_statusStarted = false;
    int m_statusMode;
    // The caption last mirrored on the status bar, cut to the bar's 255 characters.
    QString m_statusCaption;
    bool m_begun = false;
    bool m_windowAlive = false;
    bool m_closeItemEnabled = false;
    QEventLoop* m_finishLoop = nullptr;
};
} // namespace pmxui
