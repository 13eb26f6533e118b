#pragma once
// A failure caught on a worker thread, kept for reporting later on the user-interface thread: the worker
// thread's context lines are taken when the record is made (the list is per thread, so nobody else could
// take them afterwards), together with the exception's texts and the id of the thread that caught it.

#include "env/Boundary.h"
#include "env/ContextScope.h"
#include "env/Exception.h"
#include "env/ExceptionWin32.h"

#include <QString>

#include <thread>

namespace env
{
class CInformationAboutException
{
public:
    // Fatal: false.
    explicit CInformationAboutException(const CExceptionBase& e);
    // A translated processor fault: fatal.
    explicit CInformationAboutException(const CExceptionWin32& e);

    const CContextList& GetContexts() const { return m_contexts; }
    const QString& GetDescription() const { return m_description; }
    const QString& GetDetails() const { return m_details; }
    const QString& GetSourceFile() const { return m_sourceFile; }
    int GetSourceLine() const { return m_line; }
    std::thread::id GetThreadId() const { return m_threadId; }
    bool IsFatal() const { return m_fatal; }
    // Always true: the record was captured from a real exception.
    bool IsCaptured() const { return m_captured; }

private:
    CContextList m_contexts;
    QString m_description;
    QString m_details;
    QString m_sourceFile;
    int m_line = 0;
    std::thread::id m_threadId;
    bool m_fatal = false;
    bool m_captured = true;
};

// What a boundary on the user-interface thread hands to the reporter for a captured failure; the
// record's own context lines, not the reporting thread's.
SProblem MakeProblem(const CInformationAboutException& failure);
} // namespace env
