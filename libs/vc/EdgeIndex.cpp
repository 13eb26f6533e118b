#include "vc/EdgeIndex.h"

namespace vc
{
namespace
{
constexpr std::int64_t MinimumSpan = 4098;
}

geo::SCylRect CEdgeIndex::StretchedExtent(const geo::SCylRect& extent) noexcept
{
    if (extent.IsEmpty())
        return extent;
    std::int64_t north = extent.north;
    std::int64_t south = extent.south;
    std::int64_t east = extent.east;
    std::int64_t west = extent.west;
    const std::int64_t height = extent.GetHeight();
    if (height < MinimumSpan)
    {
        if (north <= 0)
            north = north - height + MinimumSpan;
        else
            south = south + height - MinimumSpan;
    }
    const std::int64_t width = extent.GetWidth();
    if (width < MinimumSpan)
    {
        if (east <= 0)
            east = east + MinimumSpan - width;
        else
            west = west + width - MinimumSpan;
    }
    geo::SCylRect r;
    r.Set(static_cast<std::int32_t>(north), static_cast<std::int32_t>(south), static_cast<std::int32_t>(east),
          static_cast<std::int32_t>(west), 10000000);
    return r;
}

CEdgeIndex::CEdgeIndex(const geo::SCylRect& extent, int expectedEntries)
    : m_index(StretchedExtent(extent)), m_expected(expectedEntries > 0 ? expectedEntries : 0)
{
    if (m_expected > 0)
        m_block = std::make_unique<SEntry[]>(static_cast<std::size_t>(m_expected));
}

void CEdgeIndex::Insert(int first, int second, const geo::SCylPoint& p1, const geo::SCylPoint& p2)
{
    SEntry* entry = m_taken < m_expected ? &m_block[static_cast<std::size_t>(m_taken++)] : &m_extra.emplace_back();
    entry->first = first;
    entry->second = second;
    entry->rect = geo::SCylRect(p1, p2);
    m_index.Insert(entry);
}
} // namespace vc
