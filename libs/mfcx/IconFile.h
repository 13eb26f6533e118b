#pragma once
// Icon groups (.ico files) and the device-independent bitmaps of their images, read by our own code so
// that which sizes a group yields, and how mask and alpha combine, do not depend on an image plugin.
//
// .ico: WORD reserved (0), WORD type (1 icon, 2 cursor), WORD count, then count entries of 16 bytes
// (width, height, colour count, reserved bytes; planes and bit count words; byte count and file offset
// dwords). Width and height 0 mean 256.
//
// An icon image is a bitmap header (at least the 40 bytes of the classic one) whose height counts the
// colour rows and the mask rows, the colour table (up to 8 bits a pixel), the colour rows and the mask
// rows, all bottom-up and padded to 32 bits; or a PNG stream. Mask bit 1 is a transparent pixel.
//
// Every reader throws win::CArchiveException (genericException, with a message naming what is wrong)
// for truncated, oversized or contradictory bytes and never reads outside them.

#include "win/Types.h"

#include <QByteArrayView>
#include <QImage>

#include <vector>

namespace mfcx
{
struct SIconDirEntry
{
    BYTE width = 0;
    BYTE height = 0;
    BYTE colourCount = 0;
    BYTE reserved = 0;
    WORD planes = 0;
    WORD bitCount = 0;
    DWORD byteCount = 0;
    DWORD offset = 0;
};

// The directory of an icon group; every entry's bytes lie inside the file.
std::vector<SIconDirEntry> ReadIconDirectory(QByteArrayView file);

// The entries an icon set loads, in ascending (width, height) order: one per size, the deeper one
// preferred (a 32-bit one only when alphaIcons); 256-pixel, empty and wider-than-high entries left out.
std::vector<SIconDirEntry> SelectIconEntries(const std::vector<SIconDirEntry>& entries, bool alphaIcons);

// Icon images are at most this many pixels a side.
constexpr int kMaxIconSide = 256;

// One icon image as premultiplied ARGB32. With useAlpha a 32-bit image takes its alpha bytes (the mask
// when they are all 0); otherwise the mask alone decides, pixels being opaque or transparent.
QImage DecodeIconImage(QByteArrayView image, bool useAlpha);
} // namespace mfcx
