#pragma once
// The exception boundary: code that must not let a foreign failure escape (an event handler, a tick,
// a thread's entry, a dialog that runs a job) runs its call through here. Foreign failures become the
// system's exceptions stamped with the boundary's place; the outer part takes the thread's context lines
// and hands everything to the process-wide reporter.

#include "env/ContextScope.h"
#include "env/Exception.h"
#include "env/ExceptionWin32.h"

#include "com/ComError.h"
#include "win/FrameworkException.h"

#include <QString>

#include <exception>
#include <functional>
#include <utility>

namespace env
{
// Inner handlers: runs f and rethrows foreign failures as the system's exceptions, stamped with the
// given place. The system's own exceptions pass unchanged, keeping where they were raised; anything else
// (structured-fault exceptions among them) passes untouched.
template <class F> decltype(auto) ConvertExceptions(const char* sourceFile, int line, F&& f)
{
    try
    {
        return std::forward<F>(f)();
    }
    catch (const win::CFileException& e)
    {
        throw CExceptionMFC_File(&e, QString::fromUtf8(sourceFile), line);
    }
    catch (const win::CArchiveException& e)
    {
        throw CExceptionMFC_Archive(&e, QString::fromUtf8(sourceFile), line);
    }
    catch (const win::CException& e)
    {
        throw CExceptionMFC(&e, QString::fromUtf8(sourceFile), line);
    }
    catch (const com::CComError& e)
    {
        throw CExceptionCOM(e, QString::fromUtf8(sourceFile), line);
    }
    catch (const CExceptionBase&)
    {
        throw;
    }
    catch (const std::exception& e)
    {
        throw CExceptionSTL(e, QString::fromUtf8(sourceFile), line);
    }
}

// What a boundary hands to the reporter.
struct SProblem
{
    QString description;
    QString details;
    QString text; // FormatException of the exception
    CContextList contexts;
    bool structured = false; // a translated processor fault: the caller's report is fatal
    // The dialog's icon resource and help prompt, when the reporting place names them (0: none).
    int iconId = 0;
    int helpId = 0;
};

SProblem MakeProblem(const CExceptionBase& e);
SProblem MakeProblem(const CExceptionWin32& e);

using Reporter = std::function<void(const SProblem&)>;

// The process-wide reporter (the exception dialog, once the program has one); the default writes the
// problem and its context lines to standard error. Returns the previous reporter.
Reporter SetReporter(Reporter reporter);
void Report(const SProblem& problem);

enum class EBoundaryResult
{
    completed,
    reported,          // an ordinary failure was reported
    reportedStructured // a translated fault was reported
};

// Runs f inside a full boundary. Nothing escapes: the outcome says what happened.
template <class F> EBoundaryResult RunAtBoundary(const char* sourceFile, int line, F&& f) noexcept
{
    try
    {
        try
        {
            ConvertExceptions(sourceFile, line, std::forward<F>(f));
            return EBoundaryResult::completed;
        }
        catch (const CExceptionWin32& e)
        {
            Report(MakeProblem(e));
            return EBoundaryResult::reportedStructured;
        }
        catch (const CExceptionBase& e)
        {
            Report(MakeProblem(e));
            return EBoundaryResult::reported;
        }
        catch (...)
        {
            Report(MakeProblem(CExceptionUser(QStringLiteral("An unknown problem occurred"), QString(),
                                              QString::fromUtf8(sourceFile), line)));
            return EBoundaryResult::reported;
        }
    }
    catch (...)
    {
        // The reporter itself failed; there is nobody left to tell.
        return EBoundaryResult::reported;
    }
}
} // namespace env
