#include "winx/SystemRoot.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace winx
{
namespace
{
QString& Root()
{
    static QString root;
    return root;
}
} // namespace

QString SystemPath(const QString& absolute)
{
    return Root().isEmpty() ? absolute : Root() + absolute;
}

QString SetSystemRoot(const QString& root)
{
    QString trimmed = root;
    while (trimmed.endsWith(u'/'))
        trimmed.chop(1);
    return std::exchange(Root(), trimmed);
}

QByteArray ReadSystemFile(const QString& absolute, qint64 limit)
{
    // Plain system calls: the memory check reads /proc files every second, and a QFile costs several
    // times the read itself.
    const int fd = ::open(QFile::encodeName(SystemPath(absolute)).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    // /proc files report no size; read in pieces until the end.
    QByteArray bytes;
    char piece[4096];
    while (bytes.size() < limit)
    {
        const ssize_t got = ::read(fd, piece, std::min<qint64>(sizeof piece, limit - bytes.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        bytes.append(piece, got);
    }
    ::close(fd);
    return bytes;
}
} // namespace winx
