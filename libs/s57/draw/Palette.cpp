// Building the display palette from the library's template.
#include "s57/draw/Palette.h"

#include <limits>
#include <mutex>
#include <utility>

namespace s57
{
namespace
{
constexpr int kRedEntry = 20;
constexpr std::uint8_t kNoCollapse = 4; // the mark of an entry the display must not merge

std::mutex g_hookLock;
std::function<bool(const SPaletteTable&)> g_createHook;
} // namespace

void CPalette::SetCreateHook(std::function<bool(const SPaletteTable&)> hook)
{
    const std::lock_guard lock(g_hookLock);
    g_createHook = std::move(hook);
}

SPaletteTable CPalette::Derive(const SPaletteTable& templateTable, double saturation, double luminance)
{
    // Transform (only beyond 0.001 of 1) and the grey rules of the free range.
    SPaletteTable table = SPaletteTable::Derive(templateTable, saturation, luminance);
    SPaletteEntry& red = table.entries[kRedEntry];
    if ((red.flags & kNoCollapse) != 0)
    {
        // The marked entry nearest to red takes entry 20's colour, so that no colour is lost.
        int nearest = -1;
        int best = std::numeric_limits<int>::max();
        for (int i = table.first; i < table.end; ++i)
        {
            const SPaletteEntry& e = table.entries[std::size_t(i)];
            if ((e.flags & kNoCollapse) == 0)
                continue;
            const int dr = 255 - int(e.red), dg = int(e.green), db = int(e.blue);
            const int d = dr * dr + dg * dg + db * db;
            if (d < best)
            {
                best = d;
                nearest = i;
            }
        }
        if (nearest >= 0 && nearest != kRedEntry)
        {
            SPaletteEntry& moved = table.entries[std::size_t(nearest)];
            moved.red = red.red;
            moved.green = red.green;
            moved.blue = red.blue;
        }
        red.red = 255;
        red.green = 0;
        red.blue = 0;
    }
    for (int i = table.first; i < table.end; ++i)
        table.entries[std::size_t(i)].flags = kNoCollapse;
    return table;
}

bool CPalette::Build(const SPaletteTable& templateTable, double saturation, double luminance)
{
    SPaletteTable table = Derive(templateTable, saturation, luminance);
    {
        const std::lock_guard lock(g_hookLock);
        if (g_createHook && !g_createHook(table))
        {
            m_built = false;
            return false;
        }
    }
    m_palette = table;
    m_built = true;
    for (std::size_t i = 0; i < m_rgbQuads.size(); ++i)
    {
        const SPaletteEntry& e = table.entries[i];
        m_rgbQuads[i] = std::uint32_t(e.red) << 16 | std::uint32_t(e.green) << 8 | e.blue;
        m_colorRefs[i] = std::uint32_t(e.blue) << 16 | std::uint32_t(e.green) << 8 | e.red;
    }
    return true;
}
} // namespace s57
