#pragma once
// Exact compare of a drawing with a golden PNG committed in the source tree, for drawings painted without
// antialiasing. ZV_UPDATE_GOLDENS=1 writes the golden instead; look at every one before committing it. A
// mismatch leaves the actual image in the temporary folder and names it.

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

namespace zvtest
{
// relativePath is relative to the source tree, e.g. "libs/s57/draw/golden/x.png".
::testing::AssertionResult MatchesDrawingGolden(const QImage& actual, const QString& relativePath);
} // namespace zvtest
