/*
 * Tracks a job made of tasks and decides when the display is told, when a cancel becomes an
 * exception and whether the job goes on after a failure. Start begins a task and SetPosition moves
 * within it; both pass through Refresh, which turns the numbers into percentages and calls
 * ShowProgress. RequestCancel sets a flag and runs the handlers, and the flag surfaces as
 * CExceptionCancel at a checked step. The operation then hands its exception to HandleException,
 * which may ask the user and mark the job as abandoned. The prompt function is shared by all
 * monitors, so a mutex guards it.
 */
#include "pmx/ProgressMonitor.h"

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <mutex>

namespace pmx
{
namespace
{
constexpr std::int64_t kRefreshMs = 200;

std::mutex g_promptLock;
CProgressMonitor::PromptFunction g_prompt;

CProgressMonitor::EPromptAnswer Prompt(const QString& text, CProgressMonitor::EPromptButtons buttons)
{
    // Called on a copy, outside the lock, so that a prompt waiting for the user does not block
    // SetPromptFunction.
    CProgressMonitor::PromptFunction prompt;
    {
        std::lock_guard lock(g_promptLock);
        prompt = g_prompt;
    }
    if (prompt)
        return prompt(text, buttons);
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    return buttons == CProgressMonitor::EPromptButtons::ok ? CProgressMonitor::EPromptAnswer::ok
                                                           : CProgressMonitor::EPromptAnswer::yes;
}

// numerator / denominator rounded half away from zero; the denominator is positive.
std::int64_t DivideRounded(std::int64_t numerator, std::int64_t denominator)
{
    // Both sides are doubled to add half the denominator in integers: 125 / 2 becomes (250 + 2) /
    // 4 = 63, and through the magnitude -125 / 2 becomes -63.
    const std::int64_t magnitude =
        (2 * (numerator < 0 ? -numerator : numerator) + denominator) / (2 * denominator);
    return numerator < 0 ? -magnitude : magnitude;
}

int Percent(std::int64_t numerator, std::int64_t denominator)
{
    // The position may run past the range: step 12 of 10 gives 120 and is held at 100.
    return static_cast<int>(std::clamp<std::int64_t>(DivideRounded(numerator, denominator), 0, 100));
}

QString Text(const char16_t* text, const char* sourceFile, int line)
{
    return QString::fromUtf16(env::TranslateText(text, sourceFile, line));
}
} // namespace

CProgressMonitor::PromptFunction CProgressMonitor::SetPromptFunction(PromptFunction prompt)
{
    std::lock_guard lock(g_promptLock);
    return std::exchange(g_prompt, std::move(prompt));
}

CProgressMonitor::CProgressMonitor() = default;
CProgressMonitor::~CProgressMonitor() = default;

void CProgressMonitor::Start(int steps, const QString& caption)
{
    m_caption = caption;
    if (m_taskCount < 1)
        m_taskCount = 1;
    if (m_position != 0)
    {
        // A task ran before: this is the next one.
        ++m_taskIndex;
        m_cancelRequested = false;
        m_cancelEnabled = false;
        EnableCancel(false);
        m_position = 0;
        Refresh();
    }
    m_range = steps;
}

void CProgressMonitor::SetPosition(bool checkCancel, int position)
{
    if (checkCancel && m_cancelRequested)
        throw CExceptionCancel();
    // A repeated position changes nothing, not even whether cancel is enabled.
    if (position == m_position)
        return;
    // Going back to 0 counts as beginning the next task, so the index moves on and an unchecked
    // call drops a pending request.
    if (position == 0)
    {
        ++m_taskIndex;
        m_cancelRequested = false;
    }
    if (checkCancel != m_cancelEnabled || position == 0)
    {
        m_cancelEnabled = checkCancel;
        EnableCancel(checkCancel);
    }
    m_position = position;
    Refresh();
    // The refresh lets the display run, and the user may have cancelled meanwhile.
    if (checkCancel && m_cancelRequested)
        throw CExceptionCancel();
}

void CProgressMonitor::Refresh()
{
    // A task of no steps (or fewer) counts as complete instead of dividing by zero.
    const int taskPercent = m_range > 0 ? Percent(std::int64_t(m_position) * 100, m_range) : 100;
    const std::int64_t now = GetClockMs();
    // The age must exceed 200 ms, so 201 is the first that shows an unchanged percentage.
    // kNeverShown is tested before the subtraction because now minus INT64_MIN would overflow.
    if (taskPercent == m_shownPercent && m_lastShown != kNeverShown && now - m_lastShown <= kRefreshMs)
        return;
    m_shownPercent = taskPercent;
    m_lastShown = now;
    // Each finished task counts 100: index 1 of 3 tasks at 20 percent gives 120 / 3 = 40. The
    // count is 0 between Reset and the next AddTasks or Start.
    const int overallPercent =
        m_taskCount < 1 ? 0 : Percent(std::int64_t(m_taskIndex) * 100 + taskPercent, m_taskCount);
    ShowProgress(taskPercent, overallPercent, m_caption);
}

void CProgressMonitor::RequestCancel()
{
    if (m_cancelRequested)
        return;
    // Set before the handlers run, so a handler that calls RequestCancel again returns at once.
    m_cancelRequested = true;
    if (m_cancelEnabled)
    {
        m_cancelEnabled = false;
        EnableCancel(false);
    }
    // A handler may add or remove handlers.
    const auto handlers = m_cancelHandlers;
    for (const auto& [id, handler] : handlers)
        handler();
}

void CProgressMonitor::HandleException(const env::CExceptionBase& e, bool canContinue)
{
    const env::CContextList contexts = env::GetThreadContexts().TakeAll();
    // A position other than 0 makes the next Start move the task index on, even when the failure
    // came before the first step.
    if (m_position == 0)
        m_position = 1; // the failed task counts as begun
    // With 3 tasks, indexes 0 and 1 leave more to do and index 2 does not.
    const bool more = canContinue && m_taskIndex < m_taskCount - 1;
    bool goOn = false;
    if (!dynamic_cast<const CExceptionCancel*>(&e))
    {
        ReportException(e, contexts);
        if (!m_continuePrompt)
            goOn = more;
        else
            goOn = AskContinueAfterProblem(more, e, contexts) && more;
    }
    else
    {
        m_cancelRequested = false;
        goOn = more && AskContinueAfterCancel();
    }
    // Only Reset clears this mark, so a later failure that could go on does not revive the job.
    if (!goOn)
        m_abandoned = true;
}

int CProgressMonitor::AddCancelHandler(std::function<void()> handler)
{
    m_cancelHandlers.emplace_back(++m_lastHandlerId, std::move(handler));
    return m_lastHandlerId;
}

void CProgressMonitor::RemoveCancelHandler(int id)
{
    std::erase_if(m_cancelHandlers, [id](const auto& entry) { return entry.first == id; });
}

void CProgressMonitor::EnableCancel(bool) {}

void CProgressMonitor::ReportException(const env::CExceptionBase& e, const env::CContextList& contexts)
{
    const LevelSet problems = LevelBit(eLevelProblem);
    LogToLevels(problems, e.GetDescription());
    LogToLevels(problems, e.GetDetails());
    for (const env::SContext& context : contexts)
        LogToLevels(problems, u'\t' + context.what);
}

bool CProgressMonitor::AskContinueAfterProblem(bool canContinue, const env::CExceptionBase& e,
                                               const env::CContextList& contexts)
{
    QString text = Text(u"Problem: ", __FILE__, __LINE__) + env::FormatException(e) +
                   Text(u"\nContext:", __FILE__, __LINE__);
    for (const env::SContext& context : contexts)
        text += QStringLiteral("\n    ") + env::FormatContextLine(context);
    if (canContinue)
    {
        text += Text(u"\n\nCancel remaining operations ?", __FILE__, __LINE__);
        // The question is about cancelling, so Yes means stop and the answer is inverted.
        // AskContinueAfterCancel asks the opposite question, where Yes goes on.
        return Prompt(text, EPromptButtons::yesNo) != EPromptAnswer::yes;
    }
    Prompt(text, EPromptButtons::ok);
    return false;
}

bool CProgressMonitor::AskContinueAfterCancel()
{
    return Prompt(Text(u"Action cancelled\n\nContinue with remaining operations ?", __FILE__, __LINE__),
                  EPromptButtons::yesNo) == EPromptAnswer::yes;
}

void CProgressMonitor::ShowProgress(int, int, const QString&) {}

// Cancel handlers and the caption survive. The continue prompt is switched on again, so
// EnableContinuePrompt(false) has to come after this call.
void CProgressMonitor::Reset()
{
    m_range = 100;
    m_position = 0;
    m_shownPercent = 0;
    m_cancelRequested = false;
    m_cancelEnabled = false;
    m_taskCount = 0;
    m_taskIndex = 0;
    m_abandoned = false;
    m_continuePrompt = true;
    m_lastShown = kNeverShown;
}

std::int64_t CProgressMonitor::GetClockMs() const
{
    // Read at every step: the coarse clock costs a fraction of the precise one, and a few milliseconds
    // of resolution are plenty for the refresh rule.
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return std::int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}
} // namespace pmx
