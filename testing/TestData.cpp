/*
 * Resolves test data names against the ZV_SOURCE_ROOT compiled into the build; only shared data is
 * also sought in the folders above that root.
 */
#include "testing/TestData.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace zvtest
{
QString SourceFile(const QString& relative)
{
    return QDir(QStringLiteral(ZV_SOURCE_ROOT)).filePath(relative);
}

QString SharedDataFile(const QString& relative)
{
    for (QDir folder(QStringLiteral(ZV_SOURCE_ROOT));;)
    {
        const QString path = folder.filePath(QStringLiteral("shared/data/") + relative);
        if (QFile::exists(path))
            return path;
        // At the top folder cdUp fails or leaves the path as it was; either ends the loop, which
        // has no other exit for a missing file.
        const QString before = folder.absolutePath();
        if (!folder.cdUp() || folder.absolutePath() == before)
            return {};
    }
}

QByteArray ReadSourceFile(const QString& relative)
{
    QFile file(SourceFile(relative));
    if (!file.open(QIODevice::ReadOnly))
    {
        ADD_FAILURE() << "cannot read " << file.fileName().toStdString();
        return {};
    }
    return file.readAll();
}
} // namespace zvtest
