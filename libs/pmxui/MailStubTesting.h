#pragma once

#include "testing/ScopedEnv.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

namespace zvtest
{
// PATH holding only a stand-in for the desktop's mail hand-off (or nothing at all): the stand-in records
// its arguments, one per NUL-ended record, and exits with $STUB_EXIT.
class CMailPath
{
public:
    explicit CMailPath(bool withMail = true) : m_path("PATH", QFile::encodeName(m_dir.path()).constData())
    {
        if (!withMail)
            return;
        QFile script(m_dir.filePath(QStringLiteral("xdg-email")));
        script.open(QIODevice::WriteOnly);
        script.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"${0%/*}/args\"\n"
                     "exit ${STUB_EXIT:-0}\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Empty when the stand-in was not run.
    QStringList Arguments() const
    {
        QFile file(m_dir.filePath(QStringLiteral("args")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList args = QString::fromUtf8(file.readAll()).split(QChar(0));
        args.removeLast();
        return args;
    }

private:
    QTemporaryDir m_dir;
    CScopedEnv m_path;
};
} // namespace zvtest
