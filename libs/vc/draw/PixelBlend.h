#pragma once
// Blending arithmetic that the fills writing straight into images share, rounded as the painter rounds,
// so their pixels equal the painter's.

#include <QColor>
#include <QRgba64>

#include <algorithm>
#include <cstdint>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

// ByteMul with a byte to each 16-bit lane of the vector unit, the same sums in fewer steps for a pixel
// on its own.
[[gnu::always_inline]] inline std::uint32_t ByteMulLanes(std::uint32_t x, std::uint32_t a)
{
#ifdef __SSE2__
    const __m128i wide = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(x)), _mm_setzero_si128());
    const __m128i t = _mm_mullo_epi16(wide, _mm_set1_epi16(static_cast<short>(a)));
    const __m128i m = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), _mm_set1_epi16(0x80)), 8);
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(m, m)));
#else
    return ByteMul(x, a);
#endif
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
