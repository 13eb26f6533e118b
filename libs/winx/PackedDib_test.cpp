/*
 * Checks the bitmap layout mainly by building small bitmaps in memory, passing them to the packer
 * or the file writer, and comparing sizes and single bytes at fixed offsets. SRows supplies the
 * input: its rows carry their own number, so one byte tells whether the row order was reversed.
 * Expected sizes are written as sums of headers, table and padded rows. The reader is fed the
 * packer's own output, first whole, then cut short or patched in one field.
 */
#include "winx/PackedDib.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace winx
{
namespace
{
// Goes through unsigned char because a plain char of 0x80 or more may be negative and would spread
// its sign over the higher bytes. There is no bounds check, so the tests assert the size first.
DWORD At32(const QByteArray& b, qsizetype at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData() + at);
    return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24;
}

// The span borrows the array's memory. A temporary array passed here lives until the end of the
// full expression, which is enough for the calls that expect a refusal.
std::span<const std::uint8_t> Bytes(const QByteArray& b)
{
    return {reinterpret_cast<const std::uint8_t*>(b.constData()), std::size_t(b.size())};
}

// A top-down bitmap whose every row is filled with its row number + 1, so a row shows where it went.
struct SRows
{
    // Relies on stride being declared before bytes, since members are initialised in declaration
    // order and the buffer's size comes from stride. The view points into this object's own
    // buffer, so a copied SRows would still refer to the original's rows.
    SRows(int bits, int width, int height) : stride(DibStride(bits, width)), bytes(stride * height)
    {
        for (int y = 0; y < height; ++y)
            std::fill_n(bytes.begin() + y * stride, stride, std::uint8_t(y + 1));
        view.header.biWidth = width;
        view.header.biHeight = -height;
        view.header.biBitCount = WORD(bits);
        view.bits = bytes.data();
        view.stride = stride;
    }
    std::int64_t stride;
    std::vector<std::uint8_t> bytes;
    SDibView view;
};
} // namespace

TEST(PackedDib, ColourTableFollowsDepthUnlessUsedColoursAreGiven)
{
    struct SCase
    {
        int bits;
        DWORD used;
        unsigned count, bytes;
    };
    // The 0x10005 case separates the two functions: the count keeps all 65541, while the size uses
    // the low word, 5, times 4 bytes, giving 20.
    for (const SCase c : {SCase{1, 0, 2, 8}, SCase{4, 0, 16, 64}, SCase{8, 0, 256, 1024}, SCase{16, 0, 0, 0},
                          SCase{24, 0, 0, 0}, SCase{32, 0, 0, 0}, SCase{8, 10, 10, 40},
                          // the table size takes the low 16 bits of the field only
                          SCase{8, 0x10005, 0x10005, 20}})
    {
        SCOPED_TRACE(::testing::Message() << c.bits << " bits, " << c.used << " used");
        BITMAPINFOHEADER header;
        header.biBitCount = WORD(c.bits);
        header.biClrUsed = c.used;
        EXPECT_EQ(GetDibColourCount(header), c.count);
        EXPECT_EQ(GetDibColourTableSize(header), c.bytes);
    }
}

TEST(PackedDib, RowsArePaddedToWholeWords)
{
    struct SCase
    {
        int bits;
        int width;
        std::int64_t stride;
    };
    for (const SCase c : {SCase{1, 32, 4}, SCase{1, 33, 8}, SCase{4, 5, 4}, SCase{8, 5, 8}, SCase{16, 3, 8},
                          SCase{24, 5, 16}, SCase{32, 5, 20}, SCase{24, 0, 0}})
    {
        SCOPED_TRACE(::testing::Message() << c.bits << " bits x " << c.width);
        EXPECT_EQ(DibStride(c.bits, c.width), c.stride);
    }
}

TEST(PackedDib, TopDownPixelsArePackedBottomUpWithAPositiveHeight)
{
    SRows rows(32, 2, 3);
    const QByteArray packed = PackDib(rows.view, 1 << 20);
    ASSERT_EQ(packed.size(), 40 + 3 * 8);
    EXPECT_EQ(At32(packed, 0), 40u);
    EXPECT_EQ(LONG(At32(packed, 8)), 3);
    EXPECT_EQ(At32(packed, 20), 24u); // image size
    EXPECT_EQ(packed[40], char(3));   // the bottom row first
    EXPECT_EQ(packed[40 + 16], char(1));
}

TEST(PackedDib, OneBitRowsOfThirtyThreePixelsTakeTwoWords)
{
    SRows rows(1, 33, 2);
    const std::array<DWORD, 2> colours = {0, 0xFFFFFF};
    rows.view.colours = colours;
    const QByteArray packed = PackDib(rows.view, 1 << 20);
    ASSERT_EQ(packed.size(), 40 + 8 + 2 * 8);
    EXPECT_EQ(At32(packed, 44), 0xFFFFFFu);
    EXPECT_EQ(packed[48 + 8], char(1)); // the top row comes last, 8 bytes after the bottom one
}

TEST(PackedDib, BitFieldsCarryTheirThreeMasks)
{
    SRows rows(16, 3, 1);
    rows.view.header.biCompression = BI_BITFIELDS;
    const std::array<DWORD, 3> masks = {0xF800, 0x07E0, 0x001F};
    rows.view.colours = masks;
    const QByteArray packed = PackDib(rows.view, 1 << 20);
    ASSERT_EQ(packed.size(), 40 + 12 + 8);
    EXPECT_EQ(At32(packed, 40), 0xF800u);
    EXPECT_EQ(At32(packed, 48), 0x001Fu);
}

TEST(PackedDib, WhatCannotBePackedGivesNothing)
{
    SRows rows(32, 100, 100);
    // The limit covers header and rows together: 100 rows of 400 bytes plus 40 make 40040, which
    // is still accepted when it equals the limit.
    EXPECT_TRUE(PackDib(rows.view, 40 + 40000 - 1).isEmpty()); // one byte short of the limit
    EXPECT_EQ(PackDib(rows.view, 40 + 40000).size(), 40040);

    // Each case starts again from the good view and spoils one property; the large limit makes
    // sure that size is not the reason for the refusal.
    SDibView odd = rows.view;
    odd.header.biBitCount = 12;
    EXPECT_TRUE(PackDib(odd, 1 << 30).isEmpty());
    odd = rows.view;
    odd.header.biWidth = 0;
    EXPECT_TRUE(PackDib(odd, 1 << 30).isEmpty());
    odd = rows.view;
    odd.stride = 4; // rows shorter than the width needs
    EXPECT_TRUE(PackDib(odd, 1 << 30).isEmpty());
    odd = rows.view;
    odd.header.biCompression = BI_BITFIELDS; // without masks
    EXPECT_TRUE(PackDib(odd, 1 << 30).isEmpty());
}

TEST(BitmapFile, ThirtyTwoBitRowsBecomeFifteenBytesAndOnePad)
{
    SRows rows(32, 5, 2);
    // Pixel 0 of the bottom row: blue 0x10, green 0x20, red 0x30 and a fourth byte that is dropped.
    std::uint8_t* bottom = rows.bytes.data() + rows.stride;
    bottom[0] = 0x10, bottom[1] = 0x20, bottom[2] = 0x30, bottom[3] = 0x40;
    const QByteArray file = MakeBitmapFile(rows.view);

    ASSERT_EQ(file.size(), 14 + 40 + 2 * 16);
    EXPECT_EQ(file.left(2), "BM");
    EXPECT_EQ(At32(file, 2), DWORD(file.size()));
    EXPECT_EQ(At32(file, 6), 0u);
    EXPECT_EQ(At32(file, 10), 54u);
    EXPECT_EQ(LONG(At32(file, 14 + 8)), 2);    // positive: the file runs bottom-up
    EXPECT_EQ(At32(file, 14 + 12) >> 16, 24u); // bits per pixel
    EXPECT_EQ(At32(file, 14 + 20), 32u);       // image size
    // The fourth byte is 0x02, the fill value in the next pixel's blue, which shows that 0x40 was
    // skipped and not copied.
    EXPECT_EQ(file.mid(54, 4), QByteArray("\x10\x20\x30\x02", 4));
    EXPECT_EQ(file[54 + 15], char(0)); // the pad
    EXPECT_EQ(file[70], char(1));      // then the top row
}

TEST(BitmapFile, FiveSixFiveChannelsWidenToTheirTopBits)
{
    SRows rows(16, 3, 1);
    rows.view.header.biCompression = BI_BITFIELDS;
    const std::array<DWORD, 3> masks = {0xF800, 0x07E0, 0x001F};
    rows.view.colours = masks;
    const std::array<std::uint16_t, 3> pixels = {0xF800, 0x07E0, 0x001F}; // full red, green, blue
    for (int x = 0; x < 3; ++x)
    {
        rows.bytes[2 * x] = std::uint8_t(pixels[x] & 0xFF);
        rows.bytes[2 * x + 1] = std::uint8_t(pixels[x] >> 8);
    }
    const QByteArray file = MakeBitmapFile(rows.view);
    ASSERT_EQ(file.size(), 14 + 40 + 12); // 9 bytes and 3 pads
    EXPECT_EQ(At32(file, 14 + 16), BI_RGB);
    // Bytes run blue, green, red. Five set bits become 0x1F << 3 = 0xF8 and six become 0x3F << 2 =
    // 0xFC. The explicit length is needed because the text starts with a zero byte.
    EXPECT_EQ(file.mid(54, 12), QByteArray("\x00\x00\xF8"
                                           "\x00\xFC\x00"
                                           "\xF8\x00\x00"
                                           "\x00\x00\x00",
                                           12));
}

TEST(BitmapFile, IndexedRowsAndTheirTableAreWrittenAsTheyAre)
{
    SRows rows(4, 5, 3);
    std::vector<DWORD> colours(16, 0);
    colours[1] = 0x123456;
    rows.view.colours = colours;
    const QByteArray file = MakeBitmapFile(rows.view);
    ASSERT_EQ(file.size(), 14 + 40 + 64 + 3 * 4);
    EXPECT_EQ(At32(file, 10), 14u + 40 + 64);
    EXPECT_EQ(At32(file, 14 + 40 + 4), 0x123456u);
    EXPECT_EQ(file[14 + 40 + 64], char(3));
}

TEST(PackedDibReader, ReadsWhatIsPackedAndRefusesBytesThatRunShort)
{
    SRows rows(8, 3, 2);
    std::vector<DWORD> colours(256, 0x00AABBCC);
    rows.view.colours = colours;
    const QByteArray packed = PackDib(rows.view, 1 << 20);
    const auto dib = ReadPackedDib(Bytes(packed), 1000);
    ASSERT_TRUE(dib);
    EXPECT_EQ(dib->width, 3);
    EXPECT_EQ(dib->height, 2);
    EXPECT_FALSE(dib->topDown);
    EXPECT_EQ(dib->colours.size(), 256u);
    // With topDown false, Row(0) steps to stored row 2 - 1 - 0 = 1, which holds the fill value 1.
    EXPECT_EQ(dib->Row(0)[0], 1); // the top row again

    EXPECT_FALSE(ReadPackedDib(Bytes(packed), 5)); // more pixels than allowed
    EXPECT_FALSE(ReadPackedDib(Bytes(packed.left(packed.size() - 1)), 1000));
    EXPECT_FALSE(ReadPackedDib(Bytes(packed.left(40 + 1023)), 1000)); // the table runs short
    EXPECT_FALSE(ReadPackedDib(Bytes(packed.left(39)), 1000));

    struct SPatch
    {
        const char* what;
        qsizetype at;
        DWORD value;
    };
    // Each patch damages one field of a fresh copy. 0x80000000 is the lowest 32-bit height, whose
    // positive counterpart does not fit in the same type; 257 exceeds the 256 colours that 8 bits
    // can index.
    for (const SPatch patch :
         {SPatch{"header size", 0, 12}, SPatch{"header size past the end", 0, 1u << 30},
          SPatch{"width", 4, 0}, SPatch{"height", 8, 0}, SPatch{"lowest height", 8, 0x80000000u},
          SPatch{"depth", 14, 7}, SPatch{"compression", 16, 1}, SPatch{"too many colours", 32, 257}})
    {
        SCOPED_TRACE(patch.what);
        QByteArray bad = packed;
        // The depth is a 16-bit field; four bytes there would also overwrite the start of the
        // compression field at 16 and blur which check refused.
        const int width = patch.at == 14 ? 2 : 4;
        for (int i = 0; i < width; ++i)
            bad[patch.at + i] = char(patch.value >> (8 * i) & 0xFF);
        EXPECT_FALSE(ReadPackedDib(Bytes(bad), 1000));
    }
}
} // namespace winx
