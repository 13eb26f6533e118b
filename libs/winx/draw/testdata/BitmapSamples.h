#pragma once
// The sample sections behind testdata/bitmaps: 5 x 3 pixels (an odd width, so most depths pad their
// rows) with different corners. The tool that wrote the committed files and the tests that compare
// against them draw the same pixels from here.

#include "winx/draw/DIBSection.h"

#include <array>
#include <cstdint>

namespace winx::samples
{
inline constexpr int kWidth = 5;
inline constexpr int kHeight = 3;
inline constexpr std::array<int, 6> kDepths = {1, 4, 8, 16, 24, 32};

// The colour of a true-colour sample pixel; 16 bits keeps its top 5, 6 and 5 bits.
struct SRgb
{
    int r, g, b;
};
inline SRgb SampleColour(int x, int y)
{
    return {x * 60, y * 120, 255 - x * 50};
}

// The colour-table index of an indexed sample pixel.
inline int SampleIndex(int bits, int x, int y)
{
    switch (bits)
    {
    case 1:
        return (x == 0 && y == 0) || (x == kWidth - 1 && y == kHeight - 1) ? 1 : (x == 2 ? 1 : 0);
    case 4:
        return (x + 5 * y) % 16;
    default:
        return (x * 50 + y * 7) % 256;
    }
}

inline bool MakeSample(CDIBSection& section, int bits)
{
    if (!section.Create(QSize(kWidth, kHeight), bits))
        return false;
    for (int y = 0; y < kHeight; ++y)
    {
        std::uint8_t* row = section.GetBits() + y * section.GetBytesPerLine();
        for (int x = 0; x < kWidth; ++x)
        {
            const SRgb c = SampleColour(x, y);
            switch (bits)
            {
            case 1:
                if (SampleIndex(1, x, y))
                    row[x / 8] |= std::uint8_t(0x80 >> (x % 8));
                break;
            case 4:
                row[x / 2] |= std::uint8_t(SampleIndex(4, x, y) << (x % 2 ? 0 : 4));
                break;
            case 8:
                row[x] = std::uint8_t(SampleIndex(8, x, y));
                break;
            case 16:
            {
                const int pixel = (c.r >> 3) << 11 | (c.g >> 2) << 5 | c.b >> 3;
                row[2 * x] = std::uint8_t(pixel & 0xFF);
                row[2 * x + 1] = std::uint8_t(pixel >> 8);
                break;
            }
            default:
            {
                const int size = bits / 8;
                row[size * x] = std::uint8_t(c.b);
                row[size * x + 1] = std::uint8_t(c.g);
                row[size * x + 2] = std::uint8_t(c.r);
                if (size == 4)
                    row[size * x + 3] = 0xFF;
                break;
            }
            }
        }
    }
    return true;
}
} // namespace winx::samples
