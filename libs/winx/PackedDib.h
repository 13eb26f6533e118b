#pragma once
// The byte layout of device-independent bitmaps, shared by the clipboard's packed picture and the ".bmp"
// writer: the 40-byte information header, the colour table (or the three colour masks of a bit-field
// bitmap) and the pixel rows, each padded to whole 32-bit words. All numbers are little-endian. Pure
// byte work: no image library is involved, so the layout can be checked byte by byte.

#include "win/Types.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace winx
{
inline constexpr DWORD BI_RGB = 0;
inline constexpr DWORD BI_BITFIELDS = 3;

inline constexpr std::size_t kBitmapInfoHeaderSize = 40;
inline constexpr std::size_t kBitmapFileHeaderSize = 14;

// The information header as stored; a negative height means the first row in memory is the top one.
struct BITMAPINFOHEADER
{
    DWORD biSize = kBitmapInfoHeaderSize;
    LONG biWidth = 0;
    LONG biHeight = 0;
    WORD biPlanes = 1;
    WORD biBitCount = 0;
    DWORD biCompression = BI_RGB;
    DWORD biSizeImage = 0;
    LONG biXPelsPerMeter = 0;
    LONG biYPelsPerMeter = 0;
    DWORD biClrUsed = 0;
    DWORD biClrImportant = 0;
};

// Colour-table entries: the used-colours field when not 0, else 2, 16 or 256 for 1, 4 or 8 bits, else 0.
unsigned GetDibColourCount(const BITMAPINFOHEADER& header);
// Colour-table bytes: 4 x the low 16 bits of the used-colours field when not 0, else 8, 64 or 1024 for
// 1, 4 or 8 bits, else 0.
unsigned GetDibColourTableSize(const BITMAPINFOHEADER& header);

// Bytes of one pixel row: the bits rounded up to whole 32-bit words. 0 for a width or depth below 1.
std::int64_t DibStride(int bitsPerPixel, std::int64_t width);

// A bitmap as its owner holds it in memory. Rows follow each other `stride` bytes apart from `bits`, in
// the order the header's height says. `colours` holds the colour table (0x00RRGGBB entries) of a depth
// up to 8, or the red, green and blue masks of a bit-field bitmap.
struct SDibView
{
    BITMAPINFOHEADER header;
    std::span<const DWORD> colours;
    const std::uint8_t* bits = nullptr;
    std::int64_t stride = 0;
};

// The packed bitmap the clipboard carries: header (height made positive), colour table or masks, rows
// bottom-up. Empty when the view is not a bitmap this layout can carry (depth, compression, sizes) or
// the result would exceed maxBytes.
QByteArray PackDib(const SDibView& view, std::int64_t maxBytes);

// A ".bmp" file: the 14-byte file header, the header, the colour table and the rows bottom-up. Bit-field
// 16-bit and plain 32-bit pixels are written as 24-bit ones. Empty when the view is not a bitmap the
// file can hold.
QByteArray MakeBitmapFile(const SDibView& view);

// One channel of a bit-field pixel widened to a byte: the mask's bits shifted down to the bottom and
// left-aligned in the byte.
std::uint8_t MaskedChannel(DWORD pixel, DWORD mask);

// A packed bitmap read from outside bytes, checked so that every row lies inside them. Depths 1, 4 and
// 8 with their colour table, 16 (plain 5-5-5 or bit fields), 24 and 32 (plain or bit fields); rows in
// either order.
struct SPackedDib
{
    BITMAPINFOHEADER header;
    std::vector<DWORD> colours; // the table of a depth up to 8, else the three masks (set for plain too)
    std::span<const std::uint8_t> pixels;
    std::int64_t stride = 0;
    int width = 0;
    int height = 0; // always positive
    bool topDown = false;

    // The row that shows at y (0 is the top).
    const std::uint8_t* Row(int y) const { return pixels.data() + (topDown ? y : height - 1 - y) * stride; }
};
std::optional<SPackedDib> ReadPackedDib(std::span<const std::uint8_t> bytes, std::int64_t maxPixels);
} // namespace winx
