/*
 * Records a caught exception on the thread that caught it and later turns that record into the
 * problem handed to the reporter. The two exception roots share no base class, so one template
 * reads both through their equally named getters.
 */
#include "env/InformationAboutException.h"

namespace env
{
namespace
{
template <class E>
void Fill(const E& e, CContextList& contexts, QString& description, QString& details, QString& sourceFile,
          int& line)
{
    // Taken first, before anything else can add to the thread's list.
    contexts = GetThreadContexts().TakeAll();
    description = e.GetDescription();
    details = e.GetDetails();
    sourceFile = e.GetSourceFile();
    line = e.GetSourceLine();
}
} // namespace

// Must run on the catching thread, because the id and the context list are the calling thread's.
CInformationAboutException::CInformationAboutException(const CExceptionBase& e)
    : m_threadId(std::this_thread::get_id())
{
    Fill(e, m_contexts, m_description, m_details, m_sourceFile, m_line);
}

CInformationAboutException::CInformationAboutException(const CExceptionWin32& e)
    : m_threadId(std::this_thread::get_id()), m_fatal(true)
{
    Fill(e, m_contexts, m_description, m_details, m_sourceFile, m_line);
}

// The source file and line survive only inside the formatted text.
SProblem MakeProblem(const CInformationAboutException& failure)
{
    SProblem problem;
    problem.contexts = failure.GetContexts();
    problem.description = failure.GetDescription();
    problem.details = failure.GetDetails();
    problem.text = FormatException(failure);
    problem.structured = failure.IsFatal();
    return problem;
}
} // namespace env
