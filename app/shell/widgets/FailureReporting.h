#pragma once
// Where every failure that reaches the user ends: the texts of the error dialog made from an exception,
// the dialog itself, the reporters the boundaries call (a failed command goes on, a fatal failure ends
// the process after the dialog), and the support action behind "Copy / Send to Support". Lower layers
// reach this only through env::Report and the progress monitor's prompt, which InstallFailureReporters
// points here.

#include "env/Boundary.h"
#include "env/ContextScope.h"
#include "env/Exception.h"
#include "env/ExceptionWin32.h"
#include "env/InformationAboutException.h"
#include "pmx/ProgressMonitor.h"
#include "pmxui/ExceptionDlg.h"
#include "win/Types.h"

#include <QString>

#include <functional>
#include <memory>

namespace hv
{
// Icons of the error dialog by the place that reports.
inline constexpr UINT IDI_FAILED_COMMAND = 100;
inline constexpr UINT IDI_FATAL_FAILURE = 295;
inline constexpr UINT IDI_WORLD_CHART_FAILURE = 253;
inline constexpr UINT IDI_AREA_DATA_FAILURE = 262;
inline constexpr UINT IDI_NOTICES_FAILURE = 415;
// Help texts of the error dialog (string resources).
inline constexpr UINT IDS_HELP_WORLD_CHART_FAILURE = 4692;
inline constexpr UINT IDS_HELP_AREA_DATA_FAILURE = 4695;

// The three texts the error dialog shows for an exception.
struct SExceptionTexts
{
    QString heading; // the description
    QString message; // the description, then " - " and the details when there are details
    QString problem; // "Problem: FILE(LINE): DESCRIPTION", then " - " and the details when there are any
};

SExceptionTexts FormatExceptionTexts(const env::CExceptionBase& e);
SExceptionTexts FormatExceptionTexts(const env::CExceptionWin32& e);
// For a problem a boundary handed to env::Report.
SExceptionTexts FormatExceptionTexts(const env::SProblem& problem);

// The e-mail address of the support service.
QString GetSupportAddress();

// "Copy / Send to Support": asks for a reason, then offers the reason, the problem text and the
// technical report as a support message. A cancelled reason dialog sends nothing.
class CTidesSupportAction : public pmxui::CExceptionDlg::CSupportAction
{
public:
    void Run(const QString& problem) override;
};

// Shows the error dialog modally (no owner, no question, no callback) and returns its result.
int ShowExceptionDialog(const env::CExceptionBase& e, const env::CContextList& contexts, UINT iconId,
                        pmxui::CExceptionDlg::CSupportAction* action, UINT helpId, bool fatal);
int ShowWin32ExceptionDialog(const env::CExceptionWin32& e, const env::CContextList& contexts, UINT iconId,
                             pmxui::CExceptionDlg::CSupportAction* action, UINT helpId, bool fatal);

// The reporters take the calling thread's context records, so they run in the handler that caught the
// exception, on the thread where it unwound.
// A failed command: reported, and the caller goes on.
void ReportException(const env::CExceptionBase& e);
// The last resort of start-up, the main loop and shutdown: reported in fatal mode, then the process ends.
[[noreturn]] void ReportFatalException(const env::CExceptionBase& e);
[[noreturn]] void ReportFatalWin32Exception(const env::CExceptionWin32& e);
// A failure captured on another thread: the dialog's result when the record is not fatal; a fatal record
// ends the process after the dialog.
int ReportInformationAboutException(std::shared_ptr<env::CInformationAboutException> failure);

// How a fatal report ends the process once the dialog is closed. The default aborts without a message
// and without a core file. Tests put their own in; one that returns is followed by the default.
using Terminator = std::function<void()>;
// Returns the previous terminator (empty for the default); an empty one brings the default back.
Terminator SetTerminator(Terminator terminator);

// The reporter behind env::Report: the error dialog with the problem's icon and help text (or the
// failed-command icon), fatal for a translated processor fault.
void ReportProblem(const env::SProblem& problem);
// The progress monitor's questions as message boxes.
pmx::CProgressMonitor::EPromptAnswer PromptUser(const QString& text,
                                                pmx::CProgressMonitor::EPromptButtons buttons);

// Points env::Report and the progress monitor's questions at the two functions above; start-up calls it
// once, before anything can fail.
void InstallFailureReporters();
} // namespace hv
