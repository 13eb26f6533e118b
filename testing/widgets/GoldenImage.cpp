/*
 * Checks a rendered image against a stored PNG and leaves images to look at when they disagree.
 * MatchesGolden deals with the rewrite mode, then a golden that cannot be loaded, then a size
 * mismatch, and only then asks CompareImages for the number of differing pixels. The size check
 * has to come first, because CompareImages reads both images at the coordinates of the actual one.
 */
#include "testing/widgets/GoldenImage.h"
#include "testing/TestData.h"

#include <QDir>
#include <QFileInfo>

#include <cstdlib>

namespace zvtest
{
SImageDifference CompareImages(const QImage& expected, const QImage& actual, int channelTolerance)
{
    // A common 32-bit format lets images stored in different ways be compared channel by channel,
    // alpha included.
    const QImage a = expected.convertToFormat(QImage::Format_ARGB32);
    const QImage b = actual.convertToFormat(QImage::Format_ARGB32);
    SImageDifference result;
    result.difference = QImage(b.size(), QImage::Format_ARGB32);
    result.difference.fill(Qt::white);
    for (int y = 0; y < b.height(); ++y)
    {
        for (int x = 0; x < b.width(); ++x)
        {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            // The limit itself still passes: with a tolerance of 8, values 100 and 108 match while
            // 100 and 109 differ. One channel over the limit is enough.
            const bool differs = std::abs(qRed(p) - qRed(q)) > channelTolerance ||
                                 std::abs(qGreen(p) - qGreen(q)) > channelTolerance ||
                                 std::abs(qBlue(p) - qBlue(q)) > channelTolerance ||
                                 std::abs(qAlpha(p) - qAlpha(q)) > channelTolerance;
            if (differs)
            {
                ++result.differing;
                result.difference.setPixel(x, y, qRgb(255, 0, 0));
            }
            else
            {
                // A faint copy of the image, so the red pixels can be placed.
                const int grey = 192 + qGray(q) / 4;
                // The grey runs from 192 for black to 255 for white.
                result.difference.setPixel(x, y, qRgb(grey, grey, grey));
            }
        }
    }
    return result;
}

::testing::AssertionResult MatchesGolden(const QImage& actual, const QString& relativePath,
                                         SGoldenTolerance tolerance)
{
    const QString path = SourceFile(relativePath);
    // The rewrite happens before the golden is loaded, so it can also create one that does not
    // exist yet.
    if (qEnvironmentVariable("ZV_UPDATE_GOLDENS") == QLatin1String("1"))
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (!actual.save(path, "PNG"))
            return ::testing::AssertionFailure() << "cannot write golden " << path.toStdString();
        return ::testing::AssertionSuccess() << "golden rewritten";
    }
    const QImage expected(path);
    // The image is null when the file is missing and also when it cannot be decoded.
    if (expected.isNull())
        return ::testing::AssertionFailure()
               << "no golden image at " << path.toStdString() << " (ZV_UPDATE_GOLDENS=1 writes it)";

    const QString stem =
        QDir::tempPath() + QStringLiteral("/zv-golden/") + QFileInfo(path).completeBaseName();
    auto saveActual = [&](const QImage* difference)
    {
        QDir().mkpath(QFileInfo(stem).absolutePath());
        actual.save(stem + QStringLiteral("-actual.png"), "PNG");
        if (difference)
            difference->save(stem + QStringLiteral("-difference.png"), "PNG");
        return stem.toStdString();
    };
    if (expected.size() != actual.size())
    {
        const std::string saved = saveActual(nullptr);
        return ::testing::AssertionFailure()
               << "size " << actual.width() << "x" << actual.height() << " differs from the golden's "
               << expected.width() << "x" << expected.height() << "; actual saved as " << saved
               << "-actual.png";
    }
    const SImageDifference diff = CompareImages(expected, actual, tolerance.channel);
    // With the default fraction of 0.002, a 400x300 image may have 240 differing pixels; the 241st
    // fails it.
    const double allowed = tolerance.fraction * double(actual.width()) * double(actual.height());
    if (double(diff.differing) > allowed)
    {
        const std::string saved = saveActual(&diff.difference);
        return ::testing::AssertionFailure()
               << diff.differing << " pixels differ from " << path.toStdString() << " (allowed " << allowed
               << "); saved " << saved << "-actual.png and -difference.png";
    }
    return ::testing::AssertionSuccess();
}
} // namespace zvtest
