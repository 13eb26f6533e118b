#include "winx/SystemRoot.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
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
    QFile file(SystemPath(absolute));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // /proc files report no size; read in pieces until the end.
    QByteArray bytes;
    while (bytes.size() < limit)
    {
        const QByteArray piece = file.read(std::min<qint64>(4096, limit - bytes.size()));
        if (piece.isEmpty())
            break;
        bytes += piece;
    }
    return bytes;
}
} // namespace winx
