#include "vc/draw/PixelBlend.h"

#include <gtest/gtest.h>

#include <random>

// The vector unit's lanes give every byte the scalar sums: each byte by each factor, in every place of the
// pixel, beside bytes that would carry into it if a lane overflowed.
TEST(PixelBlend, ByteMulLanesIsByteMul)
{
    std::mt19937 random(17);
    int differences = 0;
    for (std::uint32_t a = 0; a < 256; ++a)
        for (std::uint32_t b = 0; b < 256; ++b)
        {
            const std::uint32_t pixels[] = {b * 0x01010101u, b | 0xffffff00u, (b << 24) | 0x00ffffffu,
                                            static_cast<std::uint32_t>(random())};
            for (const std::uint32_t x : pixels)
                differences += vc::ByteMulLanes(x, a) != vc::ByteMul(x, a);
        }
    EXPECT_EQ(differences, 0);
}
