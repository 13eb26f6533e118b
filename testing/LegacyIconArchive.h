#pragma once
// Writes icon images and icon-set archives in the older layouts, byte by byte, for the tests of the
// readers (which have no writer of their own for these layouts).

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace zvtest
{
// An icon image resource: 40-byte header with doubled height, colour table (bitCount <= 8), colour rows
// and mask rows, bottom-up and padded to 32 bits. pixels: top-down, one value a pixel (palette index, or
// 0xRRGGBB for 24 and 32 bits with 0xAA in the top byte for 32); mask: top-down, true is transparent.
struct SIconPixels
{
    int width = 0;
    int height = 0;
    int bitCount = 4;
    std::vector<std::uint32_t> palette; // 0xRRGGBB
    std::vector<std::uint32_t> pixels;
    std::vector<bool> mask;
};
QByteArray MakeIconImage(const SIconPixels& drawn);

// The framework's byte array: WORD count (0xFFFF and a DWORD from 65535 on), then the bytes.
QByteArray ByteArrayForm(const QByteArray& bytes);

// The raw layout: WORD count, then each image as a byte array.
QByteArray LegacyRawIconSet(const std::vector<QByteArray>& images);

struct SMaskedImageRecord
{
    QByteArray bits;
    std::uint16_t version = 0;
    std::uint16_t headerOffset = 0;
    std::int32_t hotX = 0;
    std::int32_t hotY = 0;
};
// WORD 0xD0A0, WORD version, then (version 1) the WORD count and the masked-image records.
QByteArray LegacyMaskedIconSet(const std::vector<SMaskedImageRecord>& records, std::uint16_t version = 1);
} // namespace zvtest
