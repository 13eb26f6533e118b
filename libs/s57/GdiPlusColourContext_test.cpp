/*
 * Checks the two steps of the colour conversion separately: first the factor the constructor
 * derives from its alpha, then the final value for palette entries and COLORREFs under several
 * factors. Both tests share one synthetic palette.
 */
#include "s57/GdiPlusColourContext.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace
{
using s57::CGdiPlusColourContext;

// Each entry's three channels differ from its neighbours', so a wrong index or swapped channels
// shows: entry 7 is red 07, green F8, blue 5D.
std::array<std::uint32_t, 256> Table()
{
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < table.size(); ++i)
        table[i] = 0xAB000000u | (i << 16) | ((255 - i) << 8) | (i ^ 0x5A); // high byte must not leak
    return table;
}

// Bits above the low byte must not count: -1 and 0x1FF both end in FF and give 256, while 256 ends
// in 00 and gives 0.
TEST(GdiPlusColourContext, AlphaFactorFromTheConstructorsLowByte)
{
    const auto table = Table();
    struct Case
    {
        int alpha;
        int factor;
    } const cases[] = {{255, 256}, {0x1FF, 256}, {-1, 256}, {256, 0}, {128, 128}, {0, 0}, {0x17F, 0x7F}};
    for (const Case& c : cases)
        EXPECT_EQ(CGdiPlusColourContext(table.data(), 0, c.alpha).Factor(), c.factor) << c.alpha;
}

// The factor scales alpha only, never the colour: 128 under factor 128 gives 16384 >> 8 = 0x40,
// and factor 0 still leaves red in place.
TEST(GdiPlusColourContext, PaletteIndicesAndColourrefsToArgb)
{
    const auto table = Table();
    struct Case
    {
        int contextAlpha;
        std::uint8_t alpha;
        std::int32_t colour;
        std::uint32_t argb;
    } const cases[] = {
        {255, 255, 0x01000007, 0xFF07F85D},         // palette entry 7, opaque
        {255, 255, 0x0100FF00, 0xFF00FF5A},         // only the low byte picks the entry
        {255, 255, 0x010000FF, 0xFFFF00A5},
        {255, 255, 0x000000FF, 0xFFFF0000},         // COLORREF red
        {255, 255, 0x00FF0000, 0xFF0000FF},         // COLORREF blue
        {255, 255, 0x00123456, 0xFF563412},
        {255, 255, 0x02123456, 0xFF563412},         // other high bytes are COLORREFs too
        {255, 128, 0x000000FF, 0x80FF0000},         // factor 256: alpha passes unchanged
        {255, 1, 0x000000FF, 0x01FF0000},
        {128, 255, 0x000000FF, 0x7FFF0000},         // (255 * 128) >> 8
        {128, 128, 0x01000000, 0x4000FF5A},
        {0, 255, 0x000000FF, 0x00FF0000},
    };
    for (const Case& c : cases)
    {
        const CGdiPlusColourContext context(table.data(), 0, c.contextAlpha);
        EXPECT_EQ(context.ToArgb(c.alpha, c.colour), c.argb)
            << std::hex << c.contextAlpha << " " << int(c.alpha) << " " << c.colour;
    }
}
} // namespace
