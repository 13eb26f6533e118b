/*
 * Converts colours between RGB and packed HLS in integer arithmetic, and scales the luminance or
 * saturation of a packed colour. Divisions in the conversions mostly add half the divisor first to
 * round to nearest. HLSToRGB derives two levels from luminance and saturation, and HueToValue
 * picks between them for each channel.
 */
#include "pmx/Colour.h"

#include <algorithm>

namespace pmx
{
namespace
{
constexpr int kHlsMax = 252;
constexpr int kRgbMax = 255;
constexpr int kUndefinedHue = kHlsMax * 2 / 3;

// One 0-252 component scaled; factors at or below zero, and NaN, leave it.
int ScaleComponent(int value, double factor)
{
    // Rounds to nearest: 126 at 0.5 gives 63.5, stored as 63.
    if (factor > 0 && factor <= 1)
        return int(value * factor + 0.5) & 0xFF;
    // Divides the distance to 252: 126 at factor 2 gives 252 - 63 = 189.
    if (factor > 1)
        return int(kHlsMax - (kHlsMax - value) / factor + 0.5) & 0xFF;
    return value;
}

int Channel(int value)
{
    // Packed values with components above 252 would carry into the next channel.
    return std::clamp(value, 0, kRgbMax);
}
} // namespace

int RGBToHLS(COLORREF rgb)
{
    const int r = GetRValue(rgb);
    const int g = GetGValue(rgb);
    const int b = GetBValue(rgb);
    const int max = std::max({r, g, b});
    const int min = std::min({r, g, b});
    const int l = ((max + min) * kHlsMax + kRgbMax) / (2 * kRgbMax);
    int h = kUndefinedHue;
    int s = 0;
    if (max != min)
    {
        // Unequal max and min keep d, sum and 510 - sum above zero, so no division below is by
        // zero.
        const int d = max - min;
        const int sum = max + min;
        if (l <= kHlsMax / 2)
            s = (d * kHlsMax + sum / 2) / sum;
        else
            s = (d * kHlsMax + (2 * kRgbMax - sum) / 2) / (2 * kRgbMax - sum);
        const int rd = ((max - r) * (kHlsMax / 6) + d / 2) / d;
        const int gd = ((max - g) * (kHlsMax / 6) + d / 2) / d;
        const int bd = ((max - b) * (kHlsMax / 6) + d / 2) / d;
        if (r == max)
            h = bd - gd;
        else if (g == max)
            h = kHlsMax / 3 + rd - bd;
        else
            h = 2 * kHlsMax / 3 + gd - rd;
        // Magenta gives 0 - 42 here and wraps to 210.
        if (h < 0)
            h += kHlsMax;
        if (h > kHlsMax)
            h -= kHlsMax;
    }
    return (h << 16) | (l << 8) | s;
}

int HueToValue(int m1, int m2, int hue)
{
    // Wraps once only, so the hue must be within one turn of the scale.
    if (hue < 0)
        hue += kHlsMax;
    if (hue > kHlsMax)
        hue -= kHlsMax;
    if (hue < kHlsMax / 6)
        return m1 + ((m2 - m1) * hue + kHlsMax / 12) / (kHlsMax / 6);
    if (hue < kHlsMax / 2)
        return m2;
    if (hue < kHlsMax * 2 / 3)
        return m1 + ((m2 - m1) * (kHlsMax * 2 / 3 - hue) + kHlsMax / 12) / (kHlsMax / 6);
    return m1;
}

COLORREF HLSToRGB(int hls)
{
    const int h = (hls >> 16) & 0xFF;
    const int l = (hls >> 8) & 0xFF;
    const int s = hls & 0xFF;
    if (s == 0)
    {
        const int grey = Channel(l * kRgbMax / kHlsMax);
        return RGB(BYTE(grey), BYTE(grey), BYTE(grey));
    }
    const int m2 = l <= kHlsMax / 2 ? (l * (kHlsMax + s) + kHlsMax / 2) / kHlsMax
                                    : l + s - (l * s + kHlsMax / 2) / kHlsMax;
    const int m1 = 2 * l - m2;
    // Clamping comes before the BYTE cast: luminance and saturation 255 with hue 10 give 261 for
    // green, which the cast alone would turn into 5.
    const auto channel = [&](int hue)
    { return BYTE(Channel((HueToValue(m1, m2, hue) * kRgbMax + kHlsMax / 2) / kHlsMax)); };
    return RGB(channel(h + kHlsMax / 3), channel(h), channel(h - kHlsMax / 3));
}

int ScaleLuminance(int hls, double factor)
{
    // Written as a negation so that NaN, which fails every comparison, also returns here.
    if (!(factor > 0))
        return hls;
    const int l = ScaleComponent((hls >> 8) & 0xFF, factor);
    return (hls & 0xFF00FF) | (l << 8);
}

int ScaleSaturation(int hls, double factor)
{
    if (!(factor > 0))
        return hls;
    const int s = ScaleComponent(hls & 0xFF, factor);
    return (hls & 0xFFFF00) | s;
}
} // namespace pmx
