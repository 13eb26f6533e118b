/*
 * Checks where a symbol lands, comparing the reported rectangle with hand-computed ones and, for
 * bitmaps, with the pixels painted on a white canvas. The bitmap is written to a temporary
 * directory by each test that needs it, while the icon group comes from the source tree. The last
 * test takes one symbol through loading, failing, loading again and releasing.
 */
#include "s57/draw/RasterSymbol.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "testing/TestData.h"

#include <gtest/gtest.h>

namespace
{
using s57::CRasterSymbol;

// A 16 x 16 red square saved as a PNG.
QString RedSquare(const QTemporaryDir& dir)
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString path = dir.filePath(QStringLiteral("red.png"));
    // ASSERT_TRUE returns without a value, so it cannot be used in a function that returns a
    // string.
    EXPECT_TRUE(image.save(path));
    return path;
}

QImage White()
{
    QImage canvas(200, 200, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    return canvas;
}

TEST(RasterSymbol, PivotLandsOnTheAnchor)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct CCase
    {
        QPoint pivot;
        QRect drawn;
    };
    // Drawn at anchor (100, 100).
    const CCase cases[] = {
        {{0, 0}, {100, 100, 16, 16}},
        {{8, 8}, {92, 92, 16, 16}},
        {{15, 3}, {85, 97, 16, 16}},
    };
    for (const CCase& c : cases)
    {
        SCOPED_TRACE(c.pivot.x());
        CRasterSymbol symbol;
        ASSERT_TRUE(symbol.LoadBitmap(RedSquare(dir), 0xFFFFFFFF, c.pivot.x(), c.pivot.y()));
        EXPECT_EQ(symbol.GetSize(), QSize(16, 16));
        EXPECT_EQ(symbol.GetDrawnRect({100, 100}), c.drawn);

        QImage canvas = White();
        {
            // The painter must end before the canvas is read, hence the inner scope.
            QPainter painter(&canvas);
            symbol.Draw(painter, {100, 100});
        }
        EXPECT_EQ(canvas.pixelColor(c.drawn.topLeft()), QColor(Qt::red));
        // QRect's bottomRight is the last pixel inside: (107, 107) for the square at (92, 92). One
        // step further is already outside.
        EXPECT_EQ(canvas.pixelColor(c.drawn.bottomRight()), QColor(Qt::red));
        EXPECT_EQ(canvas.pixelColor(c.drawn.topLeft() - QPoint(1, 1)), QColor(Qt::white));
        EXPECT_EQ(canvas.pixelColor(c.drawn.bottomRight() + QPoint(1, 1)), QColor(Qt::white));
    }
}

TEST(RasterSymbol, IconGroupIsDrawnAtTheGivenSize)
{
    CRasterSymbol symbol;
    ASSERT_TRUE(symbol.LoadIconGroup(zvtest::SourceFile(QStringLiteral("libs/mfcx/testdata/icons/set.ico")),
                                     12, 4, {24, 24}));
    EXPECT_EQ(symbol.GetSize(), QSize(24, 24));
    // The left top is the anchor less the pivot: 50 - 12 = 38 and 60 - 4 = 56.
    EXPECT_EQ(symbol.GetDrawnRect({50, 60}), QRect(38, 56, 24, 24));
}

TEST(RasterSymbol, AResourceThatDoesNotLoadLeavesNothingToDraw)
{
    QTemporaryDir dir;
    CRasterSymbol symbol;
    ASSERT_TRUE(symbol.LoadBitmap(RedSquare(dir), 0xFFFFFFFF, 0, 0));
    // The symbol still holds the red square here, so this shows that a failed load drops the
    // earlier image.
    EXPECT_FALSE(symbol.LoadBitmap(dir.filePath(QStringLiteral("missing.png")), 0xFFFFFFFF, 0, 0));
    EXPECT_FALSE(symbol.HasImage());
    EXPECT_TRUE(symbol.GetDrawnRect({100, 100}).isEmpty());
    EXPECT_FALSE(symbol.LoadIconGroup(dir.filePath(QStringLiteral("missing.ico")), 0, 0, {16, 16}));

    QImage canvas = White();
    {
        QPainter painter(&canvas);
        symbol.Draw(painter, {100, 100});
    }
    EXPECT_EQ(canvas, White());

    // Loaded again because the failures left no image for Release to drop.
    ASSERT_TRUE(symbol.LoadBitmap(RedSquare(dir), 0xFFFFFFFF, 0, 0));
    symbol.Release();
    EXPECT_FALSE(symbol.HasImage());
}
} // namespace
