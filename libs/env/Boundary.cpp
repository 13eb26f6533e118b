/*
 * Builds the problem record from a caught exception and passes it to the current reporter. The
 * reporter is shared by all threads and guarded by g_reporterMutex; the context lines come from
 * the calling thread, so MakeProblem must run on the thread that caught the failure.
 */
#include "env/Boundary.h"

#include <cstdio>
#include <mutex>

namespace env
{
namespace
{
std::mutex g_reporterMutex;

void ReportToStandardError(const SProblem& problem)
{
    QByteArray text = problem.text.toUtf8();
    for (const SContext& context : problem.contexts)
        text += "\nContext: " + FormatContextLine(context).toUtf8();
    std::fprintf(stderr, "%s\n", text.constData());
}

// Takes no lock itself; callers hold g_reporterMutex.
Reporter& CurrentReporter()
{
    static Reporter reporter = ReportToStandardError;
    return reporter;
}

template <class E> SProblem MakeProblemOf(const E& e, bool structured)
{
    SProblem problem;
    // Taken first, before anything else can add to the thread's list.
    problem.contexts = GetThreadContexts().TakeAll();
    problem.description = e.GetDescription();
    problem.details = e.GetDetails();
    problem.text = FormatException(e);
    problem.structured = structured;
    return problem;
}
} // namespace

SProblem MakeProblem(const CExceptionBase& e)
{
    return MakeProblemOf(e, false);
}

SProblem MakeProblem(const CExceptionWin32& e)
{
    return MakeProblemOf(e, true);
}

Reporter SetReporter(Reporter reporter)
{
    std::lock_guard lock(g_reporterMutex);
    Reporter previous = std::move(CurrentReporter());
    // An empty reporter brings the default back.
    CurrentReporter() = reporter ? std::move(reporter) : Reporter(ReportToStandardError);
    return previous;
}

void Report(const SProblem& problem)
{
    // Called on a copy outside the lock, so a reporter may itself call Report or SetReporter
    // without deadlocking.
    Reporter reporter;
    {
        std::lock_guard lock(g_reporterMutex);
        reporter = CurrentReporter();
    }
    reporter(problem);
}
} // namespace env
