#pragma once
// Blending arithmetic that the fills writing straight into images share, rounded as the painter rounds,
// so their pixels equal the painter's.

#include <QColor>
#include <QRgba64>

#include <algorithm>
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

// A premultiplied pixel at coverage 1 to 255 blended over count pixels from p; opaque: its alpha is 255.
[[gnu::always_inline]] inline void BlendSpan(std::uint32_t* p, std::int32_t count, std::int32_t coverage,
                                             std::uint32_t pixel, bool opaque)
{
    if (coverage == 255 && opaque)
    {
        std::fill_n(p, count, pixel);
        return;
    }
    const std::uint32_t source = coverage == 255 ? pixel : ByteMul(pixel, static_cast<std::uint32_t>(coverage));
    const std::uint32_t rest = 255 - qAlpha(source);
    for (std::uint32_t* const end = p + count; p != end; ++p)
        *p = source + ByteMul(*p, rest);
}

// The pixel a colour blends in with, premultiplied.
inline std::uint32_t Premultiplied(std::uint32_t argb)
{
    return qAlpha(argb) == 255 ? argb : QColor::fromRgba(argb).rgba64().premultiplied().toArgb32();
}
} // namespace vc
