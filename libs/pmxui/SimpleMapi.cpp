/*
 * Runs the desktop's mail program as a child process and turns the outcome into a numeric result.
 * Both send methods look the program up anew, so nothing is kept between calls. The one without an
 * attachment passes an empty path to the other, which builds the arguments, waits and reads the
 * exit code.
 */
#include "pmxui/SimpleMapi.h"

#include "winx/widgets/Clipboard.h"

#include <QProcess>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace pmxui
{
namespace
{
QString MailProgram()
{
    return QStandardPaths::findExecutable(u"xdg-email"_s);
}
} // namespace

bool CSimpleMapi::IsAvailable() const
{
    return !MailProgram().isEmpty();
}

ULONG CSimpleMapi::SendMail(const QString& address, const QString& subject, const QString& text) const
{
    if (!IsAvailable())
        return kNotSupported;
    return SendMailWithAttachment(address, subject, text, QString());
}

ULONG CSimpleMapi::SendMailWithAttachment(const QString& address, const QString& subject, const QString& text,
                                          const QString& attachmentPath) const
{
    const QString program = MailProgram();
    if (program.isEmpty())
        return kNotSupported;
    // Options and values are separate list entries, so blanks and line breaks in the subject or
    // body need no quoting.
    QStringList arguments{u"--utf8"_s, u"--subject"_s, subject, u"--body"_s, winx::NormalizeLineEnds(text)};
    if (!attachmentPath.isEmpty())
        arguments << u"--attach"_s << attachmentPath;
    QString recipient = address.trimmed();
    if (recipient.startsWith(u"SMTP:"_s, Qt::CaseInsensitive))
        recipient = recipient.mid(5);
    // The recipient last. No shell runs: an address that looks like an option is refused by the program.
    if (!recipient.isEmpty())
        arguments << recipient;
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForStarted() || !process.waitForFinished(kTimeoutMs))
    {
        // Also reached when the program did not start. After the time limit the child is killed
        // and then waited for, so that it is not still running when the QProcess is destroyed.
        process.kill();
        process.waitForFinished();
        return kFailure;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 ? kSuccess : kFailure;
}
} // namespace pmxui
