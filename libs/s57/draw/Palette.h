#pragma once
// The 256 colours a chart is painted with: the presentation library's palette of a display mode,
// derived with the mode's saturation and luminance factors, with the greys kept off black and white and
// pure red at entry 20. Kept as the palette and as two tables: blue-green-red words (what the drawing
// context reads) and red-green-blue COLORREF words.

#include "s57/PaletteDB.h"
#include "s57/draw/DrawContext.h"

#include <array>
#include <cstdint>
#include <functional>

namespace s57
{
class CPalette
{
public:
    using Table = std::array<std::uint32_t, SPaletteTable::kSize>;

    // Builds from the template; false (keeping the last palette and tables) when creation fails.
    bool Build(const SPaletteTable& templateTable, double saturation, double luminance);
    // Whether a palette was built: the palette of the display.
    bool IsBuilt() const noexcept { return m_built; }
    // Null until built.
    const SPaletteTable* GetPalette() const noexcept { return m_built ? &m_palette : nullptr; }
    // 0x00RRGGBB words, as blue, green, red, 0 bytes in memory; null until built.
    const Table* GetRgbQuads() const noexcept { return m_built ? &m_rgbQuads : nullptr; }
    // 0x00BBGGRR words; null until built.
    const Table* GetColorRefs() const noexcept { return m_built ? &m_colorRefs : nullptr; }
    // The colours for a drawing context (all black before the first build).
    const CDrawContext::Palette& GetDrawPalette() const noexcept { return m_rgbQuads; }

    // The copy of the template with the transform, grey, red and mark rules applied.
    static SPaletteTable Derive(const SPaletteTable& templateTable, double saturation, double luminance);

    // Tests make palette creation fail with this; the default always succeeds.
    static void SetCreateHook(std::function<bool(const SPaletteTable&)> hook);

private:
    bool m_built = false;
    SPaletteTable m_palette;
    Table m_rgbQuads{};
    Table m_colorRefs{};
};
} // namespace s57
