/*
 * Checks the masked image and the older icon-set archives against images built in memory. FourBit
 * draws a known pattern, whose expected indices and colours follow from x + y and from Palette16,
 * and the helpers of the test library turn it into resource bytes or archives. The first tests
 * look into the bytes of one image after loading and after drawing; the later ones load whole
 * sets, good and broken, and look at the images that come out.
 */
#include "mfcx/Icon2.h"
#include "mfcx/MaskedImage.h"

#include "testing/LegacyIconArchive.h"

#include <gtest/gtest.h>

namespace
{
using zvtest::SIconPixels;

// A 16-colour palette: entry i is (16 i, 255 - 16 i, 7).
std::vector<std::uint32_t> Palette16()
{
    std::vector<std::uint32_t> palette;
    // Packed as 0xRRGGBB: entry 4 is (64, 191, 7), the colour the drawing test looks for.
    for (std::uint32_t i = 0; i < 16; ++i)
        palette.push_back((16 * i) << 16 | (255 - 16 * i) << 8 | 7);
    return palette;
}

// width x height at 4 bits; opaque pixels cycle through the first `used` indices, the left column is
// masked (and holds index 15 in its colour bits).
SIconPixels FourBit(int width, int height, int used)
{
    SIconPixels drawn{width, height, 4, Palette16(), {}, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const bool masked = x == 0;
            // Index 15 in the hidden column shows that masked pixels do not count as used, and
            // that they are rewritten when a free index exists.
            drawn.pixels.push_back(masked ? 15u : std::uint32_t((x + y) % used));
            drawn.mask.push_back(masked);
        }
    return drawn;
}

int PixelAt(const QByteArray& bits, int colourAt, int width, int height, int x, int y)
{
    const int row = ((width * 4 + 31) / 32) * 4;
    // Rows are stored from the bottom up. For x = 1, y = 3 in an 8 x 8 image this is byte 4 x 4 +
    // 0 after colourAt, low half.
    const auto byte = static_cast<unsigned char>(bits[colourAt + (height - 1 - y) * row + x / 2]);
    return x % 2 == 0 ? byte >> 4 : byte & 0x0F;
}

QByteArray TableEntry(const QByteArray& bits, int index)
{
    return bits.mid(40 + 4 * index, 4);
}

TEST(MaskedImage, MaskedPixelsTakeTheLowestFreeIndexWhichTurnsBlack)
{
    mfcx::CMaskedImage image;
    // The visible pixels run through x + y from 1 to 14, modulo 14, so they use 0 to 13 and leave
    // 14 as the lowest free index.
    ASSERT_TRUE(image.SetResourceBits(zvtest::MakeIconImage(FourBit(8, 8, 14))));
    EXPECT_EQ(image.GetTransparentIndex(), 14);
    EXPECT_EQ(image.GetHotSpot(), QPoint(4, 4));
    const QByteArray& bits = image.GetBits();
    // The colour rows start after 40 bytes of header and 16 entries of 4 bytes.
    EXPECT_EQ(PixelAt(bits, 40 + 64, 8, 8, 0, 3), 14);
    EXPECT_EQ(PixelAt(bits, 40 + 64, 8, 8, 1, 3), 4); // an opaque pixel keeps its index
    EXPECT_EQ(TableEntry(bits, 14), QByteArray::fromHex("00000000"));
    EXPECT_EQ(image.GetColourTable()[14], RGB(224, 31, 7)); // the colour as read is kept

    // Drawn, the masked column is transparent and the rest shows its palette colours.
    const QImage icon = image.CreateIcon(8, 8);
    EXPECT_EQ(qAlpha(icon.pixel(0, 5)), 0);
    EXPECT_EQ(icon.pixel(1, 3), qRgb(64, 191, 7));
}

TEST(MaskedImage, WithNoFreeIndexPixelsStayAndEntryZeroIsBlackWhenDrawn)
{
    mfcx::CMaskedImage image;
    const QByteArray source = zvtest::MakeIconImage(FourBit(16, 16, 16));
    ASSERT_TRUE(image.SetResourceBits(source));
    EXPECT_EQ(image.GetTransparentIndex(), 0);
    EXPECT_EQ(image.GetBits(), source);
    // Drawn only for its effect on the bytes: the blackening waits for RestoreHeader, which
    // CreateIcon calls.
    image.CreateIcon(16, 16);
    EXPECT_EQ(TableEntry(image.GetBits(), 0), QByteArray::fromHex("00000000"));
    // Entry 1 is (16, 239, 7), stored as blue 07, green ef, red 10.
    EXPECT_EQ(TableEntry(image.GetBits(), 1), QByteArray::fromHex("07ef1000"));
}

TEST(MaskedImage, ATwentyFourBitImagePassesThroughUnchanged)
{
    SIconPixels drawn{4, 4, 24, {}, std::vector<std::uint32_t>(16, 0x123456), std::vector<bool>(16, false)};
    // One masked pixel, so that a fill at this depth would show as a change in the bytes.
    drawn.mask[5] = true;
    const QByteArray source = zvtest::MakeIconImage(drawn);
    mfcx::CMaskedImage image;
    ASSERT_TRUE(image.SetResourceBits(source));
    EXPECT_EQ(image.GetBits(), source);
    EXPECT_EQ(image.GetTransparentIndex(), 0);
    EXPECT_TRUE(image.GetColourTable().empty());
}

TEST(MaskedImage, FreeIndicesAreLookedForOnlyInsideTheColourTable)
{
    // Eight colours in the table, all used: index 8 is free in the pixels but has no entry to blacken.
    SIconPixels drawn = FourBit(8, 4, 8);
    drawn.palette.resize(8);
    // The masked column holds 15, which a table of eight does not have, so it is brought down to
    // 7.
    for (auto& p : drawn.pixels)
        p = std::min<std::uint32_t>(p, 7);
    const QByteArray source = zvtest::MakeIconImage(drawn);
    mfcx::CMaskedImage image;
    ASSERT_TRUE(image.SetResourceBits(source));
    EXPECT_EQ(image.GetTransparentIndex(), 0);
    EXPECT_EQ(image.GetBits(), source);
}

TEST(MaskedImage, FillMaskedPixelsWritesOnlyMaskedPixelsAtEachDepth)
{
    // Two rows of 10 pixels; mask bits for x = 1 and x = 9 in both rows.
    const BYTE mask[] = {0x40, 0x40, 0, 0, 0x40, 0x40, 0, 0};
    // Rows of 10 pixels take 4, 8 and 12 bytes at 1, 4 and 8 bits, so the second row starts there
    // in each buffer.
    const struct
    {
        int bitCount;
        std::vector<BYTE> before, after;
    } cases[] = {
        {1, {0x00, 0x00, 0, 0, 0xFF, 0xFF, 0, 0}, {0x40, 0x40, 0, 0, 0xFF, 0xFF, 0, 0}},
        // Odd x: the low nibble.
        {4, std::vector<BYTE>(16, 0), {0x0A, 0, 0, 0, 0x0A, 0, 0, 0, 0x0A, 0, 0, 0, 0x0A, 0, 0, 0}},
        {8, std::vector<BYTE>(24, 1), {1, 0xAA, 1, 1, 1, 1, 1, 1, 1, 0xAA, 1, 1, 1, 0xAA, 1, 1, 1, 1, 1, 1, 1, 0xAA, 1, 1}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.bitCount);
        std::vector<BYTE> bits = c.before;
        // At 4 bits only the low half of 0xAA is used, hence 0x0A in the result.
        mfcx::CMaskedImage::FillMaskedPixels(bits.data(), 10, 2, c.bitCount, mask, c.bitCount == 1 ? 1 : 0xAA);
        EXPECT_EQ(bits, c.after);
    }
}

std::unique_ptr<mfcx::CIcon2> ReadLegacy(QByteArray bytes)
{
    auto icon = std::make_unique<mfcx::CIcon2>();
    arch::CArchive ar(bytes, arch::CArchive::load);
    icon->Serialize(ar); // no object schema: the older layouts
    return icon;
}

TEST(LegacyIconSet, RawImagesLoadWithCentredHotSpotsAndNoAlpha)
{
    // Pixel (3, 0) holds index 3, so (48, 207, 7) is expected below; the centre of 32 x 32 is (16,
    // 16).
    const QByteArray image = zvtest::MakeIconImage(FourBit(32, 32, 14));
    const auto icon = ReadLegacy(zvtest::LegacyRawIconSet({image, image}));
    ASSERT_EQ(icon->Images().size(), 2u);
    for (const auto& loaded : icon->Images())
    {
        EXPECT_EQ(loaded.bitmap.size(), QSize(32, 32));
        EXPECT_EQ(QPoint(loaded.hotX, loaded.hotY), QPoint(16, 16));
        EXPECT_FALSE(loaded.alpha);
        EXPECT_EQ(qAlpha(loaded.bitmap.pixel(0, 9)), 0);
        EXPECT_EQ(loaded.bitmap.pixel(3, 0), qRgb(48, 207, 7));
    }
}

TEST(LegacyIconSet, MaskedRecordsKeepTheirHotSpotsAndCursorOffsets)
{
    const QByteArray image = zvtest::MakeIconImage(FourBit(16, 16, 5));
    const QByteArray wide = zvtest::MakeIconImage(FourBit(16, 8, 5)); // wider than high: skipped
    // The first 4 bytes are the cursor's own hot spot, and its record gives header offset 4 to
    // skip them. The hot spot checked below comes from the record's fields.
    const QByteArray cursor = QByteArray::fromHex("03000500") + zvtest::MakeIconImage(FourBit(24, 24, 3));
    const auto icon = ReadLegacy(
        zvtest::LegacyMaskedIconSet({{image, 0, 0, 2, 3}, {wide, 0, 0, 1, 1}, {cursor, 0, 4, 3, 5}}));
    ASSERT_EQ(icon->Images().size(), 2u);
    EXPECT_EQ(QPoint(icon->Images()[0].hotX, icon->Images()[0].hotY), QPoint(2, 3));
    EXPECT_EQ(icon->Images()[1].bitmap.size(), QSize(24, 24));
    EXPECT_EQ(QPoint(icon->Images()[1].hotX, icon->Images()[1].hotY), QPoint(3, 5));
    // Version 0 after the marker: 0xD0A0 itself was the count of raw images, so the data runs short.
    EXPECT_THROW(ReadLegacy(zvtest::LegacyMaskedIconSet({}, 0)), win::CArchiveException);
}

TEST(LegacyIconSet, AnOlderSchemaReadThroughTheArchiveTakesTheLegacyPath)
{
    const QByteArray image = zvtest::MakeIconImage(FourBit(16, 16, 5));
    // A new-class tag, schema 1 and a name of 6 characters, as an MFC archive writes them before
    // an object.
    QByteArray bytes = QByteArray::fromHex("ffff01000600") + "CIcon2" + zvtest::LegacyRawIconSet({image});
    arch::CArchive ar(bytes, arch::CArchive::load);
    mfcx::CIcon2* icon = nullptr;
    ar >> icon;
    const std::unique_ptr<mfcx::CIcon2> owned(icon);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->Images().size(), 1u);
}

TEST(LegacyIconSet, BrokenArchivesThrowAndLeaveTheSetAsItWas)
{
    // The image takes 40 + 64 + 48 + 16 = 168 bytes. Its being wider than high plays no part, as
    // each case must fail while the images are still being read.
    const SIconPixels drawn = FourBit(20, 4, 5);
    const QByteArray good = zvtest::MakeIconImage(drawn);
    const auto patched = [&](int at, const char* hex) {
        QByteArray bytes = good;
        const QByteArray with = QByteArray::fromHex(hex);
        // Works on a copy, so good stays whole for the next case. Offset 32 is the colour count, 0
        // the header size, 14 the bit count and 4 the width.
        return bytes.replace(at, with.size(), with);
    };
    const struct
    {
        const char* what;
        QByteArray archive;
        win::CArchiveException::Cause cause;
    } cases[] = {
        {"unknown masked-image version", zvtest::LegacyMaskedIconSet({}, 2), win::CArchiveException::badSchema},
        {"record version 1", zvtest::LegacyMaskedIconSet({{good, 1, 0, 0, 0}}), win::CArchiveException::badSchema},
        {"cut in the second image", zvtest::LegacyRawIconSet({good, good}).chopped(1),
         win::CArchiveException::endOfFile},
        {"byte array claiming 4 GB", QByteArray::fromHex("0100ffffffffff7f") + "abc",
         win::CArchiveException::endOfFile},
        // Mask rows are padded to 4 bytes: 20 px need 16 bytes of mask, not 20 x 4 / 8 = 10.
        {"mask cut inside its padding", zvtest::LegacyRawIconSet({good.chopped(4)}),
         win::CArchiveException::genericException},
        {"17 colours of 4 bits", zvtest::LegacyRawIconSet({patched(32, "11000000")}),
         win::CArchiveException::genericException},
        {"colour table past the end", zvtest::LegacyRawIconSet({patched(0, "00f00000")}),
         win::CArchiveException::genericException},
        {"16 bits a pixel", zvtest::LegacyRawIconSet({patched(14, "1000")}),
         win::CArchiveException::genericException},
        {"negative width", zvtest::LegacyRawIconSet({patched(4, "f0ffffff")}),
         win::CArchiveException::genericException},
        {"cursor offset past the header", zvtest::LegacyMaskedIconSet({{good, 0, 40, 0, 0}}),
         win::CArchiveException::genericException},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        mfcx::CIcon2 icon;
        QImage kept(4, 4, QImage::Format_ARGB32_Premultiplied);
        kept.fill(0xFF00FF00);
        icon.AddImage(kept, 1, 1, 0);
        QByteArray bytes = c.archive;
        arch::CArchive ar(bytes, arch::CArchive::load);
        try
        {
            icon.Serialize(ar);
            // Notes the failure and lets the remaining cases run.
            ADD_FAILURE() << "accepted";
        }
        catch (const win::CArchiveException& e)
        {
            // Each case throws the same type, so only the cause tells them apart.
            EXPECT_EQ(e.GetCause(), c.cause);
        }
        // Still the one 4 x 4 image put in before, even for the archive whose first image was read
        // whole before the second ran short.
        ASSERT_EQ(icon.Images().size(), 1u);
        EXPECT_EQ(icon.Images()[0].bitmap.size(), QSize(4, 4));
    }
}
} // namespace
