#pragma once
// The grid index over the edges of a ring or polygon: each entry is an edge by its two vertex numbers
// and the rectangle of its (unwrapped) end positions; both numbers equal stand for a single point.
// Callers read the numbers of what a query yields and make the exact test themselves.
#include "geo/SpatialIndex.h"

#include <deque>
#include <memory>

namespace vc
{
class CEdgeIndex
{
public:
    struct SEntry
    {
        std::int32_t first = 0;
        std::int32_t second = 0;
        geo::SCylRect rect;
        const geo::SCylRect& GetCylRect() const noexcept { return rect; }
    };
    using Index = geo::CSpatialIndex<SEntry, 12, 16>;

    // An extent under 4098 units in either direction is stretched to 4098 so that the finest grid has
    // cells of at least one unit. expectedEntries entries come from one block.
    CEdgeIndex(const geo::SCylRect& extent, int expectedEntries);
    CEdgeIndex(const CEdgeIndex&) = delete;
    CEdgeIndex& operator=(const CEdgeIndex&) = delete;

    void Insert(int first, int second, const geo::SCylPoint& p1, const geo::SCylPoint& p2);
    geo::SCylRect GetNodeRect(int node) const { return m_index.GetNodeRect(node); }
    const geo::SCylRect& GetExtent() const noexcept { return m_index.GetExtent(); }
    const Index& GetIndex() const noexcept { return m_index; }
    int GetEntryCount() const noexcept { return m_taken + static_cast<int>(m_extra.size()); }

    // Each entry whose rectangle meets the query rectangle, once.
    class CQuery
    {
    public:
        CQuery(const CEdgeIndex& index, const geo::SCylRect& query) : m_it(index.m_index, query) {}
        bool Next() { return m_it.Next(); }
        const SEntry& Get() const noexcept { return *m_it.Get(); }
        const SEntry* operator->() const noexcept { return m_it.Get(); }

    private:
        Index::CIterator m_it;
    };

    static geo::SCylRect StretchedExtent(const geo::SCylRect& extent) noexcept;

private:
    Index m_index;
    std::unique_ptr<SEntry[]> m_block;
    int m_expected = 0;
    int m_taken = 0;
    // Entries past the expected count; a deque keeps their addresses.
    std::deque<SEntry> m_extra;
};
} // namespace vc
