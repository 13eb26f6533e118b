// Building the display palette: transform only beyond 0.001, greys off black and white, red at entry 20,
// every free entry marked, and a failed creation that keeps the last colours.
#include "s57/draw/Palette.h"

#include <gtest/gtest.h>

namespace
{
using s57::CPalette;
using s57::SPaletteEntry;
using s57::SPaletteTable;

constexpr std::uint8_t kMarked = 4;

// Reserved 20: entries 10-245 free for tokens.
SPaletteTable Template(bool redMarked)
{
    SPaletteTable t(20);
    for (auto& e : t.entries)
        e = {100, 150, 200, 0};
    t.entries[0] = {0, 0, 0, 0};
    t.entries[255] = {255, 255, 255, 0};
    t.entries[12] = {0, 0, 0, 0};       // black in the free range
    t.entries[13] = {255, 255, 255, 0}; // white in the free range
    t.entries[20] = {10, 20, 30, std::uint8_t(redMarked ? kMarked : 0)};
    t.entries[40] = {250, 5, 5, kMarked};  // nearest to red
    t.entries[41] = {250, 5, 5, kMarked};  // as near, but later
    t.entries[42] = {240, 0, 0, 0};        // nearer, not marked
    t.entries[250] = {255, 0, 0, kMarked}; // outside the free range
    return t;
}

QRgb Rgb(const SPaletteEntry& e)
{
    return qRgb(e.red, e.green, e.blue);
}

TEST(Palette, DeriveAppliesTheRulesInOrder)
{
    struct SCase
    {
        const char* name;
        bool redMarked;
        double saturation, luminance;
        bool transformed;
    } const cases[] = {
        {"unchanged", true, 1.0, 1.0, false},
        {"within 0.001", true, 1.0009, 0.9991, false},
        {"transformed", true, 0.5, 1.0, true},
        {"entry 20 not marked", false, 1.0, 1.0, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const SPaletteTable t = Template(c.redMarked);
        const SPaletteTable d = CPalette::Derive(t, c.saturation, c.luminance);
        EXPECT_EQ(Rgb(d.entries[100]) != Rgb(t.entries[100]), c.transformed);
        // Static colours stay; greys of the free range leave black and white.
        EXPECT_EQ(Rgb(d.entries[0]), qRgb(0, 0, 0));
        EXPECT_EQ(Rgb(d.entries[255]), qRgb(255, 255, 255));
        EXPECT_EQ(Rgb(d.entries[12]), qRgb(1, 1, 1));
        EXPECT_EQ(Rgb(d.entries[13]), qRgb(254, 254, 254));
        if (c.redMarked)
        {
            EXPECT_EQ(Rgb(d.entries[20]), qRgb(255, 0, 0));
            if (!c.transformed)
            {
                // The first marked entry nearest to red takes entry 20's colour.
                EXPECT_EQ(Rgb(d.entries[40]), qRgb(10, 20, 30));
                EXPECT_EQ(Rgb(d.entries[41]), qRgb(250, 5, 5));
                EXPECT_EQ(Rgb(d.entries[42]), qRgb(240, 0, 0));
            }
        }
        else
        {
            EXPECT_EQ(Rgb(d.entries[20]), qRgb(10, 20, 30));
            EXPECT_EQ(Rgb(d.entries[40]), qRgb(250, 5, 5));
        }
        EXPECT_EQ(Rgb(d.entries[250]), qRgb(255, 0, 0)); // outside the free range: untouched
        for (int i = d.first; i < d.end; ++i)
            EXPECT_EQ(d.entries[std::size_t(i)].flags, kMarked) << i;
        EXPECT_EQ(d.entries[0].flags, 0);
    }
}

TEST(Palette, TablesInBothByteOrdersAndAFailedCreationKeepsTheLastColours)
{
    CPalette palette;
    EXPECT_FALSE(palette.IsBuilt());
    EXPECT_EQ(palette.GetRgbQuads(), nullptr);
    EXPECT_EQ(palette.GetColorRefs(), nullptr);
    ASSERT_TRUE(palette.Build(Template(true), 1.0, 1.0));
    ASSERT_NE(palette.GetRgbQuads(), nullptr);
    EXPECT_EQ((*palette.GetRgbQuads())[20], 0x00FF0000u);  // blue, green, red bytes: red in the third
    EXPECT_EQ((*palette.GetColorRefs())[20], 0x000000FFu); // red in the low byte
    EXPECT_EQ((*palette.GetRgbQuads())[100], 0x006496C8u);
    EXPECT_EQ((*palette.GetColorRefs())[100], 0x00C89664u);

    CPalette::SetCreateHook([](const SPaletteTable&) { return false; });
    EXPECT_FALSE(palette.Build(Template(true), 0.5, 0.5));
    CPalette::SetCreateHook(nullptr);
    EXPECT_FALSE(palette.IsBuilt());
    EXPECT_EQ(palette.GetRgbQuads(), nullptr);
    EXPECT_EQ(palette.GetDrawPalette()[100], 0x006496C8u); // drawing goes on with the old colours
    EXPECT_TRUE(palette.Build(Template(true), 1.0, 1.0));
}
} // namespace
