#pragma once
// What the render operations of the drawing list paint with: a painter, the 256 colours of the current
// display palette and a global opacity. Colour values of draw objects from 0x1000000 to 0x1FFFFFF name a
// palette entry (its low byte), so a palette change needs no new pass; any other value is an RGB
// colour with red in the low byte.
#include "geo/PixelRect.h"
#include "s57/GdiPlusColourContext.h"

#include <QColor>
#include <QImage>

#include <array>
#include <cstdint>
#include <vector>

class QPainter;

namespace s57
{
struct SPaletteTable;

class CDrawContext
{
public:
    using Palette = std::array<std::uint32_t, 256>;

    // opacity: 255 is fully opaque, any other byte scales every alpha by itself / 256.
    CDrawContext(QPainter& painter, const Palette& palette, int opacity = 255)
        : m_painter(painter), m_palette(palette), m_colours(m_palette.data(), 0, opacity)
    {
    }
    // The same palette and opacity on another painter.
    CDrawContext(QPainter& painter, const CDrawContext& colours)
        : m_painter(painter), m_palette(colours.m_palette),
          m_colours(m_palette.data(), colours.m_colours.Mode(),
                    colours.m_colours.Factor() == 256 ? 255 : colours.m_colours.Factor())
    {
    }
    CDrawContext(const CDrawContext&) = delete;
    CDrawContext& operator=(const CDrawContext&) = delete;

    QPainter& Painter() const noexcept { return m_painter; }
    // 0xAARRGGBB with alpha × opacity ÷ 256.
    std::uint32_t GetColour(int alpha, std::int32_t colour) const noexcept
    {
        return m_colours.ToArgb(static_cast<std::uint8_t>(alpha), colour);
    }
    QColor GetQColor(int alpha, std::int32_t colour) const noexcept
    {
        return QColor::fromRgba(GetColour(alpha, colour));
    }

    // The 0x00RRGGBB colours of a palette table.
    static Palette MakePalette(const SPaletteTable& table);
    // The palette reference of a colour index.
    static constexpr std::int32_t PaletteColour(int index) noexcept { return 0x1000000 + (index & 0xFF); }

    // A pattern's symbol drawn once into a tile depends only on the symbol, the resolution, the render
    // hints and these colours, so every area of a render that tiles it can share the one tile.
    const QImage* FindPatternTile(const void* symbol, double resolution, int hints) const noexcept
    {
        for (const STile& t : m_tiles)
            if (t.symbol == symbol && t.resolution == resolution && t.hints == hints)
                return &t.image;
        return nullptr;
    }
    const QImage& KeepPatternTile(const void* symbol, double resolution, int hints, QImage image)
    {
        m_tiles.push_back({symbol, resolution, hints, std::move(image)});
        return m_tiles.back().image;
    }

    // A pattern's extent and cell at a resolution, the same for every area of a render that it fills.
    struct SPatternGeometry
    {
        geo::RECT extent;
        geo::SIZE cell;
    };
    const SPatternGeometry* FindPatternGeometry(const void* symbol, double resolution) const noexcept
    {
        for (const SGeometry& g : m_geometries)
            if (g.symbol == symbol && g.resolution == resolution)
                return &g.geometry;
        return nullptr;
    }
    const SPatternGeometry& KeepPatternGeometry(const void* symbol, double resolution, const SPatternGeometry& geometry)
    {
        m_geometries.push_back({symbol, resolution, geometry});
        return m_geometries.back().geometry;
    }

private:
    struct SGeometry
    {
        const void* symbol;
        double resolution;
        SPatternGeometry geometry;
    };
    struct STile
    {
        const void* symbol;
        double resolution;
        int hints;
        QImage image;
    };
    QPainter& m_painter;
    Palette m_palette;
    CGdiPlusColourContext m_colours;
    std::vector<STile> m_tiles;
    std::vector<SGeometry> m_geometries;
};
} // namespace s57
