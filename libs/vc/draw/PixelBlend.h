#pragma once
// Blending arithmetic that the fills writing straight into images share, rounded as the painter rounds,
// so their pixels equal the painter's.

#include <QColor>
#include <QRgba64>

#include <cstdint>

namespace vc
{
// Each byte of x times a / 255.
inline std::uint32_t ByteMul(std::uint32_t x, std::uint32_t a)
{
    std::uint32_t t = (x & 0xff00ffu) * a;
    t = (t + ((t >> 8) & 0xff00ffu) + 0x800080u) >> 8;
    t &= 0xff00ffu;
    x = ((x >> 8) & 0xff00ffu) * a;
    x = x + ((x >> 8) & 0xff00ffu) + 0x800080u;
    x &= 0xff00ff00u;
    return x | t;
}

// The pixel a colour blends in with, premultiplied.
inline std::uint32_t Premultiplied(std::uint32_t argb)
{
    return qAlpha(argb) == 255 ? argb : QColor::fromRgba(argb).rgba64().premultiplied().toArgb32();
}
} // namespace vc
