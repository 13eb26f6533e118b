/*
 * Turns exceptions and recorded problems into the texts of the failure dialog, shows them with
 * their contexts and, when the failure is fatal, ends the process. Reports that are not fatal
 * return to the caller; fatal ones go through Terminate, which calls the installed terminator and
 * aborts if that returns. ReportProblem also serves threads that cannot show a window, by writing
 * to stderr. InstallFailureReporters connects ReportProblem and PromptUser to the lower layers.
 */
#include "shell/widgets/FailureReporting.h"

#include "shell/widgets/AboutDlg.h"

#include "mfcx/CommandIds.h"
#include "mfcx/widgets/Interaction.h"
#include "pmxui/SupportMessageDlg.h"
#include "pmxui/WhySupportDlg.h"

#include <QCoreApplication>
#include <QThread>

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>

using namespace Qt::StringLiterals;

namespace hv
{
namespace
{
// Guards g_terminator, since a report may end the process from one thread while another sets the
// terminator.
std::mutex g_terminatorLock;
Terminator g_terminator;

// A template, so that FormatException is resolved for the exception's own static type. A
// description "Cannot open" with details "Access denied" gives the message "Cannot open - Access
// denied"; without details the message equals the heading.
template <class E> SExceptionTexts TextsOf(const E& e)
{
    SExceptionTexts texts;
    texts.heading = e.GetDescription();
    const QString details = e.GetDetails();
    texts.message = details.isEmpty() ? texts.heading : texts.heading + u" - "_s + details;
    texts.problem = u"Problem: "_s + env::FormatException(e);
    return texts;
}

template <class E>
int ShowDialog(const E& e, const env::CContextList& contexts, UINT iconId,
               pmxui::CExceptionDlg::CSupportAction* action, UINT helpId, bool fatal)
{
    const SExceptionTexts texts = TextsOf(e);
    pmxui::CExceptionDlg dialog(false, texts.heading, texts.message, texts.problem, contexts, iconId, action,
                                helpId, nullptr, fatal);
    return dialog.DoModal();
}

// No core file: a fatal report has already told the user, and there is no crash to examine. SIGABRT
// gets its default action back in case a library installed a handler that would print or carry on.
[[noreturn]] void AbortQuietly()
{
    // Zero for both the soft and the hard limit; it has to be set before the abort, which would
    // otherwise be free to write a core file.
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
    std::signal(SIGABRT, SIG_DFL);
    std::abort();
}

[[noreturn]] void Terminate()
{
    Terminator terminator;
    {
        // The terminator is copied under the lock and called outside it, so one that itself calls
        // SetTerminator does not deadlock on the mutex.
        std::lock_guard lock(g_terminatorLock);
        terminator = g_terminator;
    }
    if (terminator)
        terminator();
    // Reached when no terminator is set or when it returns, which keeps the promise not to return.
    AbortQuietly();
}
} // namespace

SExceptionTexts FormatExceptionTexts(const env::CExceptionBase& e)
{
    return TextsOf(e);
}

SExceptionTexts FormatExceptionTexts(const env::CExceptionWin32& e)
{
    return TextsOf(e);
}

// Builds the same three texts as TextsOf, but from a record whose problem text has already been
// formatted.
SExceptionTexts FormatExceptionTexts(const env::SProblem& problem)
{
    SExceptionTexts texts;
    texts.heading = problem.description;
    texts.message =
        problem.details.isEmpty() ? problem.description : problem.description + u" - "_s + problem.details;
    texts.problem = u"Problem: "_s + problem.text;
    return texts;
}

QString GetSupportAddress()
{
    return u"support@zelvane.example"_s;
}

void CTidesSupportAction::Run(const QString& problem)
{
    pmxui::CWhySupportDlg why(true);
    // Any answer but OK ends here, before a message is composed.
    if (why.DoModal() != mfcx::IDOK)
        return;
    // Passed by address below, so it has to live until the message dialog closes.
    CApplicationInformation_Tides information;
    pmxui::CSupportMessageDlg message(GetSupportAddress(), why.GetSupportText() + problem, &information,
                                      nullptr);
    message.DoModal();
}

int ShowExceptionDialog(const env::CExceptionBase& e, const env::CContextList& contexts, UINT iconId,
                        pmxui::CExceptionDlg::CSupportAction* action, UINT helpId, bool fatal)
{
    return ShowDialog(e, contexts, iconId, action, helpId, fatal);
}

// Kept apart from ShowExceptionDialog so that ShowDialog is instantiated for CExceptionWin32 and
// the texts come from that type.
int ShowWin32ExceptionDialog(const env::CExceptionWin32& e, const env::CContextList& contexts, UINT iconId,
                             pmxui::CExceptionDlg::CSupportAction* action, UINT helpId, bool fatal)
{
    return ShowDialog(e, contexts, iconId, action, helpId, fatal);
}

void ReportException(const env::CExceptionBase& e)
{
    // Taken before the dialog opens, so contexts added while it runs do not change what it shows.
    const env::CContextList contexts = env::GetThreadContexts().TakeAll();
    CTidesSupportAction action;
    ShowExceptionDialog(e, contexts, IDI_FAILED_COMMAND, &action, 0, false);
}

void ReportFatalException(const env::CExceptionBase& e)
{
    {
        // The inner block destroys the contexts and the action before Terminate, which does not
        // return and would leave their destructors unrun.
        const env::CContextList contexts = env::GetThreadContexts().TakeAll();
        CTidesSupportAction action;
        ShowExceptionDialog(e, contexts, IDI_FATAL_FAILURE, &action, 0, true);
    }
    Terminate();
}

void ReportFatalWin32Exception(const env::CExceptionWin32& e)
{
    {
        const env::CContextList contexts = env::GetThreadContexts().TakeAll();
        CTidesSupportAction action;
        ShowWin32ExceptionDialog(e, contexts, IDI_FATAL_FAILURE, &action, 0, true);
    }
    Terminate();
}

int ReportInformationAboutException(std::shared_ptr<env::CInformationAboutException> failure)
{
    // Without a failure nothing is shown and the answer is no.
    if (!failure)
        return mfcx::IDNO;
    // Read once before the dialog, so the icon and the decision to terminate afterwards agree.
    const bool fatal = failure->IsFatal();
    int result = 0;
    {
        CTidesSupportAction action;
        result = pmxui::RunExceptionDlg(*failure, fatal ? IDI_FATAL_FAILURE : IDI_FAILED_COMMAND, &action, 0,
                                        nullptr);
    }
    if (fatal)
        Terminate();
    failure.reset();
    return result;
}

// Returns the earlier terminator so that the caller can put it back. An empty one makes a fatal
// report go straight to the abort.
Terminator SetTerminator(Terminator terminator)
{
    std::lock_guard lock(g_terminatorLock);
    return std::exchange(g_terminator, std::move(terminator));
}

void ReportProblem(const env::SProblem& problem)
{
    // A window can only be shown on the user-interface thread; elsewhere the problem goes where it went
    // before the program had its dialog.
    if (QCoreApplication::instance() == nullptr || QThread::currentThread() != qApp->thread())
    {
        QByteArray text = problem.text.toUtf8();
        for (const env::SContext& context : problem.contexts)
            text += "\nContext: " + env::FormatContextLine(context).toUtf8();
        std::fprintf(stderr, "%s\n", text.constData());
        // A structured problem is fatal on this path too, once its text has been written.
        if (problem.structured)
            Terminate();
        return;
    }
    const SExceptionTexts texts = FormatExceptionTexts(problem);
    const bool fatal = problem.structured;
    // An icon given with the problem is kept; 0 means none was given, and the choice then follows
    // whether the problem is fatal.
    UINT iconId = UINT(problem.iconId);
    if (iconId == 0)
        iconId = fatal ? IDI_FATAL_FAILURE : IDI_FAILED_COMMAND;
    {
        CTidesSupportAction action;
        pmxui::CExceptionDlg dialog(false, texts.heading, texts.message, texts.problem, problem.contexts,
                                    iconId, &action, UINT(problem.helpId), nullptr, fatal);
        dialog.DoModal();
    }
    if (fatal)
        Terminate();
}

pmx::CProgressMonitor::EPromptAnswer PromptUser(const QString& text,
                                                pmx::CProgressMonitor::EPromptButtons buttons)
{
    using EAnswer = pmx::CProgressMonitor::EPromptAnswer;
    if (buttons == pmx::CProgressMonitor::EPromptButtons::ok)
    {
        mfcx::AfxMessageBox(text, mfcx::MB_OK | mfcx::MB_ICONERROR);
        return EAnswer::ok;
    }
    // Everything but an explicit yes counts as no.
    return mfcx::AfxMessageBox(text, mfcx::MB_YESNO | mfcx::MB_ICONQUESTION) == mfcx::IDYES ? EAnswer::yes
                                                                                            : EAnswer::no;
}

void InstallFailureReporters()
{
    // The prompt function that was set before is not kept, so a caller who wants it back has to
    // save it first.
    env::SetReporter(ReportProblem);
    pmx::CProgressMonitor::SetPromptFunction(PromptUser);
}
} // namespace hv
