#pragma once
// Compares a rendered image with a golden PNG committed beside the test. Small differences in
// anti-aliasing pass: a pixel differs when any channel is off by more than the tolerance, and the
// compare fails when more than the allowed fraction of pixels differ. On failure the actual image and a
// difference image (differing pixels red) are saved under the temporary folder and named in the message.
// With ZV_UPDATE_GOLDENS=1 in the environment the golden is rewritten instead and the compare passes.

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

namespace zvtest
{
struct SGoldenTolerance
{
    int channel = 8;         // 0-255 per channel
    double fraction = 0.002; // of all pixels
};

// relativePath is relative to the source tree, e.g. "libs/mfcx/widgets/golden/x.png".
::testing::AssertionResult MatchesGolden(const QImage& actual, const QString& relativePath,
                                         SGoldenTolerance tolerance = {});

// The compare itself: how many pixels differ, and a difference image.
struct SImageDifference
{
    qsizetype differing = 0;
    QImage difference;
};
SImageDifference CompareImages(const QImage& expected, const QImage& actual, int channelTolerance);
} // namespace zvtest
