/*
 * Funnels Qt's event delivery through a single exception guard, which other code can also call
 * directly with its own callable.
 */
#include "zelvane/ZelvaneApplication.h"

#include "env/Boundary.h"
#include "shell/widgets/FailureReporting.h"

CZelvaneApplication::CZelvaneApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Zelvane"));
    setOrganizationName(QStringLiteral("Pellmark"));
}

bool CZelvaneApplication::notify(QObject* receiver, QEvent* event)
{
    // The qualified call matters: a plain notify would re-enter this override without end.
    return DeliverAtBoundary([&] { return QApplication::notify(receiver, event); });
}

bool DeliverAtBoundary(const std::function<bool()>& deliver)
{
    // No handler returns a value, so each reporter must not come back; running off the end of a
    // bool function is undefined.
    try
    {
        return env::ConvertExceptions(__FILE__, __LINE__, deliver);
    }
    catch (const env::CExceptionWin32& e)
    {
        hv::ReportFatalWin32Exception(e);
    }
    catch (const env::CExceptionBase& e)
    {
        hv::ReportFatalException(e);
    }
    catch (...)
    {
        hv::ReportFatalException(env::CExceptionUser(QStringLiteral("An unknown problem occurred"), QString(),
                                                     QStringLiteral(__FILE__), __LINE__));
    }
}
