#pragma once
// Turns the drawing list's colour values into 0xAARRGGBB: 0x01000000 ... 0x01FFFFFF name an entry of a
// 256-entry 0x00RRGGBB palette table (low byte), any other value is a COLORREF (0x00BBGGRR).
#include <cstdint>

namespace s57
{
class CGdiPlusColourContext
{
public:
    // An alpha whose low byte is 255 is fully opaque (factor 256), else the low byte is the factor.
    CGdiPlusColourContext(const std::uint32_t* table, int mode, int alpha) noexcept
        : m_table(table), m_mode(mode), m_factor((alpha & 0xFF) == 0xFF ? 256 : (alpha & 0xFF))
    {
    }

    std::uint32_t ToArgb(std::uint8_t alpha, std::int32_t colour) const noexcept
    {
        const auto value = static_cast<std::uint32_t>(colour);
        std::uint32_t rgb = 0;
        if ((value & 0xFF000000u) == 0x01000000u)
            rgb = m_table[value & 0xFFu];
        else
            rgb = ((value & 0xFFu) << 16) | (value & 0xFF00u) | ((value >> 16) & 0xFFu);
        const std::uint32_t a = (static_cast<std::uint32_t>(alpha) * static_cast<std::uint32_t>(m_factor)) >> 8;
        return (a << 24) | (rgb & 0xFFFFFFu);
    }

    int Mode() const noexcept { return m_mode; }
    int Factor() const noexcept { return m_factor; }

private:
    const std::uint32_t* m_table;
    int m_mode;
    int m_factor;
};
} // namespace s57
