/*
 * Checks the conversions against known colours and hand-worked values, then the scaling functions
 * and the chain that combines them. Expected HLS values are packed by a local helper, so one
 * comparison covers hue, luminance and saturation together.
 */
#include "pmx/Colour.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace
{
// Packs without masking, so each component must be within 0 to 255 or it would spill into its
// neighbour.
int Hls(int h, int l, int s)
{
    return (h << 16) | (l << 8) | s;
}

TEST(Colour, RGBToHLS)
{
    struct Case
    {
        COLORREF rgb;
        int h, l, s;
    };
    const Case cases[] = {
        {RGB(255, 255, 255), 168, 252, 0},
        {RGB(0, 0, 0), 168, 0, 0},
        {RGB(128, 128, 128), 168, 126, 0},
        {RGB(255, 0, 0), 0, 126, 252},
        {RGB(0, 255, 0), 84, 126, 252},
        {RGB(0, 0, 255), 168, 126, 252},
        {RGB(255, 255, 0), 42, 126, 252},
        {RGB(255, 0, 255), 210, 126, 252},
        // Worked through by hand: max 200, min 100, L = (300 * 252 + 255) / 510 = 148 > 126, so
        // S = (100 * 252 + 105) / 210 = 120; R is the max, Bd = (100 * 42 + 50) / 100 = 42, Gd = 21.
        {RGB(200, 150, 100), 21, 148, 120},
        // A hue just below red: max 250, min 50, d 200, L 148, S = (200 * 252 + 105) / 210 = 240;
        // Gd = (200 * 42 + 100) / 200 = 42, Bd = (160 * 42 + 100) / 200 = 34, H = 34 - 42 + 252.
        {RGB(250, 50, 90), 244, 148, 240},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pmx::RGBToHLS(c.rgb), Hls(c.h, c.l, c.s)) << std::hex << c.rgb;
}

TEST(Colour, HLSToRGB)
{
    EXPECT_EQ(pmx::HLSToRGB(Hls(168, 252, 0)), RGB(255, 255, 255));
    // The grey path truncates: 126 * 255 / 252 is 127.5 and becomes 127.
    EXPECT_EQ(pmx::HLSToRGB(Hls(0, 126, 0)), RGB(127, 127, 127));
    EXPECT_EQ(pmx::HLSToRGB(Hls(0, 126, 252)), RGB(255, 0, 0));
    EXPECT_EQ(pmx::HLSToRGB(Hls(84, 126, 252)), RGB(0, 255, 0));
    EXPECT_EQ(pmx::HLSToRGB(Hls(168, 126, 252)), RGB(0, 0, 255));
    // Components beyond the scale do not spill into the neighbouring channel.
    EXPECT_EQ(pmx::HLSToRGB(Hls(0, 255, 0)), RGB(255, 255, 255));
    EXPECT_EQ(pmx::HLSToRGB(Hls(10, 255, 255)) & 0xFF000000u, 0u);
}

TEST(Colour, RoundTripStaysClose)
{
    // The steps 15, 17 and 51 all divide 255, so both ends of every channel are included, 1728
    // colours in all.
    for (int r = 0; r < 256; r += 15)
        for (int g = 0; g < 256; g += 17)
            for (int b = 0; b < 256; b += 51)
            {
                const COLORREF back = pmx::HLSToRGB(pmx::RGBToHLS(RGB(BYTE(r), BYTE(g), BYTE(b))));
                // Integer steps on a 252 scale lose a little each way, so a difference of up to 3
                // is accepted.
                EXPECT_LE(std::abs(GetRValue(back) - r), 3) << r << " " << g << " " << b;
                EXPECT_LE(std::abs(GetGValue(back) - g), 3) << r << " " << g << " " << b;
                EXPECT_LE(std::abs(GetBValue(back) - b), 3) << r << " " << g << " " << b;
            }
}

TEST(Colour, HueToValue)
{
    // The value climbs from the first level at hue 0 to the second at 42, holds it up to 125,
    // falls from 126 and is back at the first level from 168.
    EXPECT_EQ(pmx::HueToValue(10, 100, 0), 10);
    EXPECT_EQ(pmx::HueToValue(10, 100, 21), 55); // 10 + (90 * 21 + 21) / 42
    EXPECT_EQ(pmx::HueToValue(10, 100, 42), 100);
    EXPECT_EQ(pmx::HueToValue(10, 100, 125), 100);
    EXPECT_EQ(pmx::HueToValue(10, 100, 147), 55); // 10 + (90 * 21 + 21) / 42
    EXPECT_EQ(pmx::HueToValue(10, 100, 168), 10);
    EXPECT_EQ(pmx::HueToValue(10, 100, -231), 55); // wraps to 21
    EXPECT_EQ(pmx::HueToValue(10, 100, 273), 55);  // wraps to 21
}

TEST(Colour, ScaleLuminanceAndSaturation)
{
    const int base = Hls(40, 126, 200);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        double factor;
        int luminance;  // of L 126
        int saturation; // of S 200
    };
    const Case cases[] = {
        {2, 189, 226}, // 252 - 126 / 2; 252 - 52 / 2
        {0.5, 63, 100},  {1, 126, 200},
        {1e9, 252, 252}, // approaches white, rounding reaches it only in the limit
        {0, 126, 200},   {-1, 126, 200},
        {nan, 126, 200},
    };
    for (const Case& c : cases)
    {
        // Comparing the whole packed value also proves that the hue and the component not being
        // scaled stay as they were.
        EXPECT_EQ(pmx::ScaleLuminance(base, c.factor), Hls(40, c.luminance, 200)) << c.factor;
        EXPECT_EQ(pmx::ScaleSaturation(base, c.factor), Hls(40, 126, c.saturation)) << c.factor;
    }
    EXPECT_EQ(pmx::ScaleLuminance(Hls(1, 250, 2), 3), Hls(1, 251, 2)); // 252 - 2 / 3 + 0.5
}

TEST(Colour, ShadingChain)
{
    // How palettes shade a colour: to HLS, scale saturation, then luminance, back to RGB.
    const COLORREF orange = RGB(255, 128, 0);
    // Orange is hue 21, luminance 126, saturation 252. Halving gives saturation 126 and luminance
    // 63, which converts back to RGB (96, 64, 31).
    const int dimmed = pmx::ScaleLuminance(pmx::ScaleSaturation(pmx::RGBToHLS(orange), 0.5), 0.5);
    const COLORREF shaded = pmx::HLSToRGB(dimmed);
    EXPECT_LT(GetRValue(shaded), 255 / 2 + 1);
    // Hue survives the shading, so the channels must keep their order: red, green, blue.
    EXPECT_GT(GetRValue(shaded), GetGValue(shaded));
    EXPECT_GT(GetGValue(shaded), GetBValue(shaded));
    EXPECT_EQ(shaded & 0xFF000000u, 0u);
}
} // namespace
