#pragma once
// Root of the exceptions that stand for processor faults translated on covered threads. Separate from
// CExceptionBase so that ordinary handlers never swallow a fault.

#include <QString>

namespace env
{
class CExceptionWin32
{
public:
    virtual ~CExceptionWin32() = default;
    virtual QString GetDescription() const = 0;
    virtual QString GetDetails() const = 0;
    virtual QString GetSourceFile() const
    {
        return QStringLiteral("Win32 exception (translated) << no source file >>");
    }
    virtual int GetSourceLine() const { return 0; }
};
} // namespace env
