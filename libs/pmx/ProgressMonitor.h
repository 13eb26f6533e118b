#pragma once
// The progress monitor that long operations report through: steps within a task, tasks within the job,
// cancel requests that surface at the next step, and the decision after a failed task whether the
// remaining ones go on. It shows nothing itself; a visible monitor implements the virtual hooks.

#include "pmx/Logger.h"

#include "env/ContextScope.h"
#include "env/Exception.h"
#include "env/Translator.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace pmx
{
class CProgressMonitor : public CLogger
{
public:
    // Thrown at a step when the user asked to cancel; all its texts are empty.
    class CExceptionCancel : public env::CExceptionBase
    {
    public:
        QString GetDescription() const override { return QString(); }
        QString GetDetails() const override { return QString(); }
        QString GetSourceFile() const override { return QString(); }
        int GetSourceLine() const override { return 0; }
    };

    // How the base asks the user: a message box, which the user interface installs. Without one the
    // question goes to standard error and is answered with the box's first button (OK or Yes).
    enum class EPromptButtons
    {
        ok,
        yesNo
    };
    enum class EPromptAnswer
    {
        ok,
        yes,
        no
    };
    using PromptFunction = std::function<EPromptAnswer(const QString& text, EPromptButtons buttons)>;
    // Returns the previous function (empty for the built-in one); an empty one brings the built-in back.
    static PromptFunction SetPromptFunction(PromptFunction prompt);

    CProgressMonitor();
    ~CProgressMonitor() override;

    // Begins a task of the given number of steps.
    void Start(int steps, const QString& caption);
    // With checkCancel, a pending cancel request throws CExceptionCancel (before and after the move).
    void SetPosition(bool checkCancel, int position);
    void Step(bool checkCancel) { SetPosition(checkCancel, m_position + 1); }
    void AddTasks(int count) { m_taskCount += count; }
    // The job was given up after a cancel or a problem.
    bool IsCancelled() const { return m_abandoned; }
    void EnableContinuePrompt(bool enable) { m_continuePrompt = enable; }
    // Called by the display when the user cancels.
    void RequestCancel();
    // Called by an operation with the exception that ended one of its tasks; IsCancelled then says
    // whether to stop.
    void HandleException(const env::CExceptionBase& e, bool canContinue);

    // Callables run on each cancel request, in the order added.
    int AddCancelHandler(std::function<void()> handler);
    void RemoveCancelHandler(int id);

    const QString& GetCaption() const { return m_caption; }
    int GetRange() const { return m_range; }
    int GetPosition() const { return m_position; }
    int GetTaskCount() const { return m_taskCount; }
    int GetTaskIndex() const { return m_taskIndex; }
    bool IsCancelRequested() const { return m_cancelRequested; }

    // The hooks of a visible monitor.
    virtual void EnableCancel(bool enable);
    virtual void ReportException(const env::CExceptionBase& e, const env::CContextList& contexts);
    virtual bool AskContinueAfterProblem(bool canContinue, const env::CExceptionBase& e,
                                         const env::CContextList& contexts);
    virtual bool AskContinueAfterCancel();
    virtual void ShowProgress(int taskPercent, int overallPercent, const QString& caption);
    // Starts a new job.
    virtual void Reset();

protected:
    // Milliseconds on a monotonic clock, for the refresh rule.
    virtual std::int64_t GetClockMs() const;

private:
    void Refresh();

    bool m_continuePrompt = true;
    QString m_caption;
    bool m_cancelRequested = false;
    bool m_cancelEnabled = false;
    int m_range = 100;
    int m_position = 0;
    int m_shownPercent = 0;
    bool m_abandoned = false;
    int m_taskCount = 0;
    int m_taskIndex = 0;
    // When the display was last refreshed; "never" lets the first update show at once.
    static constexpr std::int64_t kNeverShown = INT64_MIN;
    std::int64_t m_lastShown = kNeverShown;
    // While the monitor exists, processor faults on its thread arrive as exceptions.
    env::CTranslatorScope m_translatorScope;
    std::vector<std::pair<int, std::function<void()>>> m_cancelHandlers;
    int m_lastHandlerId = 0;
};
} // namespace pmx
