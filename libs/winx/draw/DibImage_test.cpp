/*
 * Sends small images through PackImage and ImageFromPackedDib and compares size and pixels, then
 * tries limits one step too small. Corners supplies pictures whose four corners differ, and Bytes
 * lends the packed array to the reader as a span.
 */
#include "winx/draw/DibImage.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace winx
{
namespace
{
// The span borrows b's memory, so b has to live until the reader returns; a temporary passed
// within the same expression does.
std::span<const std::uint8_t> Bytes(const QByteArray& b)
{
    return {reinterpret_cast<const std::uint8_t*>(b.constData()), std::size_t(b.size())};
}

// Four different corners on an odd width, so a row flip, a mirror or a padding slip shows.
QImage Corners(QImage::Format format)
{
    QImage image(5, 3, QImage::Format_RGB32);
    image.fill(qRgb(128, 128, 128));
    image.setPixel(0, 0, qRgb(255, 0, 0));
    image.setPixel(4, 0, qRgb(0, 255, 0));
    image.setPixel(0, 2, qRgb(0, 0, 255));
    image.setPixel(4, 2, qRgb(255, 255, 255));
    return image.convertToFormat(format);
}
} // namespace

TEST(DibImage, EveryDepthComesBackUpright)
{
    // ARGB32_Premultiplied has no DIB depth of its own, so it covers the conversion to 32 bits.
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_BGR888, QImage::Format_RGB16,
                                        QImage::Format_Indexed8, QImage::Format_ARGB32_Premultiplied})
    {
        SCOPED_TRACE(int(format));
        const QImage image = Corners(format);
        const QByteArray packed = PackImage(image, 1 << 20);
        ASSERT_FALSE(packed.isEmpty());
        const QImage back = ImageFromPackedDib(Bytes(packed), 1000);
        ASSERT_EQ(back.size(), image.size());
        // Qt widens 5-bit channels by repeating their top bits, a DIB by shifting them: compare in 16 bits.
        const QImage same = format == QImage::Format_RGB16 ? back.convertToFormat(format) : back;
        for (const QPoint p : {QPoint(0, 0), QPoint(4, 0), QPoint(0, 2), QPoint(4, 2), QPoint(2, 1)})
            EXPECT_EQ(same.pixel(p), image.pixel(p)) << p.x() << "," << p.y();
    }
}

TEST(DibImage, MonochromeKeepsItsTwoColours)
{
    // Nine pixels spill into a second byte, so pixel 8 tests the step from byte 0 to the high bit
    // of byte 1.
    QImage image(9, 2, QImage::Format_Mono);
    image.setColorTable({qRgb(10, 20, 30), qRgb(200, 210, 220)});
    image.fill(0);
    image.setPixel(8, 1, 1);
    const QImage back = ImageFromPackedDib(Bytes(PackImage(image, 1 << 20)), 1000);
    ASSERT_EQ(back.format(), QImage::Format_Indexed8);
    EXPECT_EQ(back.pixel(8, 1), qRgb(200, 210, 220));
    EXPECT_EQ(back.pixel(0, 0), qRgb(10, 20, 30));
}

TEST(DibImage, HostileSizesGiveNoImage)
{
    EXPECT_TRUE(PackImage(QImage(), 1 << 20).isEmpty());
    const QImage large = Corners(QImage::Format_RGB32);
    // A header of 40 and pixels of 60 make 100 bytes; a limit of 99 must refuse them.
    EXPECT_TRUE(PackImage(large, 40 + 5 * 3 * 4 - 1).isEmpty());
    const QByteArray packed = PackImage(large, 1 << 20);
    EXPECT_TRUE(ImageFromPackedDib(Bytes(packed), 14).isNull()); // 15 pixels, 14 allowed
    EXPECT_TRUE(ImageFromPackedDib({}, 1000).isNull());
}
} // namespace winx
