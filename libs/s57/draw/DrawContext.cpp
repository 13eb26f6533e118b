/*
 * Packs each entry of a display palette into one word at its own index: red 1, green 2, blue 3
 * give 0x010203, top byte 0.
 */
#include "s57/draw/DrawContext.h"

#include "s57/PaletteDB.h"

namespace s57
{
CDrawContext::Palette CDrawContext::MakePalette(const SPaletteTable& table)
{
    Palette palette{};
    for (std::size_t i = 0; i < palette.size(); ++i)
    {
        const SPaletteEntry& e = table.entries[i];
        palette[i] = static_cast<std::uint32_t>(e.red) << 16 | static_cast<std::uint32_t>(e.green) << 8 | e.blue;
    }
    return palette;
}
} // namespace s57
