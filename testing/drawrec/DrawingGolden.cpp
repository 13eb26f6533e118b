/*
 * Compares a drawing pixel by pixel with its stored PNG, or replaces the PNG when the update
 * variable is exactly "1"; in that mode nothing is compared.
 */
#include "testing/drawrec/DrawingGolden.h"

#include "testing/TestData.h"

#include <QDir>
#include <QFileInfo>

namespace zvtest
{
::testing::AssertionResult MatchesDrawingGolden(const QImage& actual, const QString& relativePath)
{
    const QString path = SourceFile(relativePath);
    if (qEnvironmentVariable("ZV_UPDATE_GOLDENS") == QLatin1String("1"))
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        return actual.save(path, "PNG") ? ::testing::AssertionSuccess()
                                         : ::testing::AssertionFailure() << "cannot write " << path.toStdString();
    }
    const QImage expected(path);
    if (expected.isNull())
        return ::testing::AssertionFailure() << "no golden image at " << path.toStdString();
    // QImage equality also needs matching formats, and a PNG may load in another one; RGB32 makes
    // them alike and leaves alpha out of the comparison.
    if (expected.convertToFormat(QImage::Format_RGB32) == actual.convertToFormat(QImage::Format_RGB32))
        return ::testing::AssertionSuccess();
    const QString saved = QDir::temp().filePath(QFileInfo(path).completeBaseName() + QStringLiteral("-actual.png"));
    actual.save(saved, "PNG");
    return ::testing::AssertionFailure() << relativePath.toStdString() << " differs; actual saved as "
                                         << saved.toStdString();
}
} // namespace zvtest
