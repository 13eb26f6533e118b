#pragma once
// A device-independent bitmap that owns its pixels: top-down rows padded to 32-bit words, as Windows
// lays out a DIB section, optionally placed in a block of memory reserved once and reused by every later
// section that fits. Painting goes through GetImage(), a QImage over the same pixels; Qt has no 4-bit
// format, so a 4-bit section is reached through its bytes only.
//
// Depths and their image formats: 1 (Mono, colour 0 black and 1 white), 4, 8 (Indexed8, colours all
// black), 16 (RGB16: bit fields red 0xF800, green 0x07E0, blue 0x001F), 24 (BGR888), 32 (RGB32; the
// fourth byte of each pixel is not a colour).

#include "winx/PackedDib.h"

#include <QImage>
#include <QSize>

#include <cstdint>
#include <vector>

namespace winx
{
class CDIBSection
{
public:
    CDIBSection() = default;
    // Reserves a block of blockSize bytes for later sections; when that fails there is no block.
    explicit CDIBSection(DWORD blockSize);
    ~CDIBSection();
    CDIBSection(const CDIBSection&) = delete;
    CDIBSection& operator=(const CDIBSection&) = delete;

    // Drops the section; the block stays.
    void Delete();
    // Replaces the section by a new one, zero-filled unless it lies in the block (which keeps what the
    // last section there drew). The block is used when width x height x bits / 8 is less than the block's
    // size and the padded rows fit in it. False, with no section, for a size or depth it cannot make.
    bool Create(const QSize& size, int bitsPerPixel);

    bool IsSection() const { return m_bits != nullptr; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    int GetBitsPerPixel() const { return m_bitsPerPixel; }
    bool HasBlock() const { return m_block != nullptr; }
    bool IsInBlock() const { return m_bits != nullptr && m_bits == m_block; }

    // The first (top) row; rows follow GetBytesPerLine() apart.
    std::uint8_t* GetBits() { return m_bits; }
    const std::uint8_t* GetBits() const { return m_bits; }
    std::int64_t GetBytesPerLine() const { return DibStride(m_bitsPerPixel, m_width); }

    // The image over the section's pixels; null for 4 bits and when there is no section. It stays valid
    // until the next Create or Delete.
    QImage& GetImage() { return m_image; }
    const QImage& GetImage() const { return m_image; }

    // The section's header (negative height: top-down; image size filled in) and its colour table, or
    // for 16 bits its three masks.
    BITMAPINFOHEADER GetHeader() const;
    const std::vector<DWORD>& GetColourTable() const { return m_colours; }
    SDibView GetView() const;

private:
    int m_width = 0;
    int m_height = 0;
    int m_bitsPerPixel = 0;
    std::uint8_t* m_block = nullptr;
    std::size_t m_blockSize = 0;
    std::uint8_t* m_bits = nullptr;
    bool m_ownsBits = false;
    std::vector<DWORD> m_colours;
    QImage m_image;
};

// Writes the section as a ".bmp" file (24-bit for 16- and 32-bit sections), replacing the file only once
// every byte is written. False for a null pointer or an object without a section (no file is made) and
// when the file cannot be written (an old file stays as it was).
bool SaveBitmapFile(const QString& path, const CDIBSection* bitmap);
} // namespace winx
