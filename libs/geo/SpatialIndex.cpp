#include "geo/SpatialIndex.h"

namespace geo::detail
{
const SMortonTables& MortonTables() noexcept
{
    static const SMortonTables tables = []
    {
        SMortonTables t;
        for (unsigned v = 0; v < 256; ++v)
        {
            unsigned spread = 0;
            unsigned gather = 0;
            for (unsigned k = 0; k < 8; ++k)
            {
                if ((v >> k) & 1U)
                    spread |= 1U << (2 * k);
                if (k % 2 == 0 && ((v >> k) & 1U))
                    gather |= 1U << (k / 2);
            }
            t.spread[v] = static_cast<std::uint16_t>(spread);
            t.gather[v] = static_cast<std::uint8_t>(gather);
        }
        return t;
    }();
    return tables;
}
} // namespace geo::detail

void geo::BuildMortonTables() noexcept
{
    (void)detail::MortonTables();
}
