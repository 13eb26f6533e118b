#pragma once
// The grid index over the edges of a ring or polygon: each entry is an edge by its two vertex numbers
// and the rectangle of its (unwrapped) end positions; both numbers equal stand for a single point.
// Callers read the numbers of what a query yields and make the exact test themselves.
#include "geo/SpatialIndex.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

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
    ~CEdgeIndex();

    // Inline for an index with its grid and room in its block, as a split's: it takes every edge of
    // every area's rings, and the call and its checks cost more than the grid's few stores.
    void Insert(int first, int second, const geo::SCylPoint& p1, const geo::SCylPoint& p2)
    {
        if (m_grid && m_taken < m_expected && m_count < 4 * m_grid->sizedFor)
        {
            SEntry& entry = m_block[static_cast<std::size_t>(m_taken++)];
            ++m_count;
            entry.first = first;
            entry.second = second;
            entry.rect = RectOf(p1, p2);
            const geo::SCylRect& r = entry.rect;
            // Most edges of a ring lie in one cell.
            SGrid& grid = *m_grid;
            if (r.IsEmpty() || r.Crosses())
                return AddToGrid(entry);
            const int c0 = grid.Column(r.west), r0 = grid.Row(r.south);
            const int c1 = grid.Column(r.east), r1 = grid.Row(r.north);
            if (c0 != c1 || r0 != r1)
                return AddToCells(entry, c0, c1, r0, r1);
            std::int32_t& head = grid.heads[static_cast<std::size_t>(r0 * grid.columns + c0)];
            const auto slot = static_cast<std::int32_t>(grid.items.size());
            grid.items.push_back(
                SGridItem{r, &entry, head, static_cast<std::uint16_t>(c0), static_cast<std::uint16_t>(r0)});
            head = slot;
            return;
        }
        InsertOther(first, second, p1, p2);
    }
    // The closed ring of vertices first .. first + count - 1, as Insert(prev, k, at(prev), at(k)) for each k
    // in turn, prev the vertex before k (the last before the first). at(v) gives vertex v's position. A
    // split inserts every ring edge of every area: one pass that works out each vertex's cell once costs
    // less than a call for each edge. bounds, when given, is a rectangle known to hold every vertex of
    // the ring (as the polygon keeps for each ring): one plainly inside an extent under half a turn lets
    // the edges go in without a vertex's clamps and checks.
    template <class At>
    void InsertRing(int first, int count, const At& at, const geo::SCylRect* bounds = nullptr);
    geo::SCylRect GetNodeRect(int node) const { return Tree().GetNodeRect(node); }
    const geo::SCylRect& GetExtent() const noexcept { return m_extent; }
    const Index& GetIndex() const { return CatchUp(); }
    int GetEntryCount() const noexcept { return m_count; }
    // For a plain extent: whether every entry's rectangle lies inside it, none across 180 degrees.
    bool AreAllInside() const noexcept;

    // Each entry whose rectangle meets the query rectangle, once: from the grid when there is one (in
    // its order, as Visit), otherwise from the tree.
    class CQuery
    {
    public:
        CQuery(const CEdgeIndex& index, const geo::SCylRect& query);
        bool Next();
        const SEntry& Get() const noexcept { return *m_entry; }
        const SEntry* operator->() const noexcept { return m_entry; }

    private:
        enum class EMode : std::uint8_t
        {
            Tree,
            All,
            Wide,
            Cells,
            Done
        };
        const CEdgeIndex& m_index;
        geo::SCylRect m_query;
        std::optional<Index::CIterator> m_it;
        const SEntry* m_entry = nullptr;
        EMode m_mode = EMode::Done;
        // All: the next entry; Wide: the next wide entry; Cells: the cell (m_row, m_column) and its
        // next slot.
        std::size_t m_next = 0;
        int m_c0 = 0, m_c1 = 0, m_r0 = 0, m_r1 = 0, m_row = 0, m_column = 0;
        std::int32_t m_slot = -1;
    };

    // Adds a flat grid over the entries so far, kept up to date by later inserts, through which Visit
    // and CQuery answer. The connection searches ask thousands of small questions that yield a few
    // entries each, where the tree's walk of levels and ancestors costs far more than the entries.
    // Cells are sized for the entries so far or the expected ones, whichever is more, and as many
    // again, and made again, finer, once the entries pass four times that count. Later inserts go to
    // the grid alone: the tree takes them only when a query needs it (across 180 degrees), so an index
    // given its grid before its entries never builds the tree.
    void AddGrid();
    bool HasGrid() const noexcept { return m_grid != nullptr; }

    // Calls f(entry) for each entry whose rectangle meets the query rectangle, once, until f returns
    // true; returns whether it did. The same entries as CQuery, in an order of the grid's own when there
    // is one; a query across 180 degrees goes to the tree.
    template <class F> bool Visit(const geo::SCylRect& query, F&& f) const;
    // As Visit over the rectangle of segment p-q (as SCylRect(p, q) makes it), but through the grid only
    // the entries in cells the segment passes near: among them every entry whose own segment meets p-q,
    // which is what a test of a new edge against the old ones needs, and far fewer than the rectangle
    // holds when the segment runs diagonally across many cells.
    template <class F> bool VisitAlong(const geo::SCylPoint& p, const geo::SCylPoint& q, F&& f) const;

    static geo::SCylRect StretchedExtent(const geo::SCylRect& extent) noexcept;

private:
    // An entry over more cells than this is tested by every grid query instead.
    static constexpr int MaxEntryCells = 16;
    [[gnu::always_inline]] static bool Meets(const geo::SCylRect& r, const geo::SCylRect& query) noexcept
    {
        if (r.Crosses())
            return r.Intersects(query);
        return !(r.north < query.south || r.south > query.north || r.east < query.west ||
                 r.west > query.east);
    }
    // Entries in the order they came.
    const SEntry& EntryAt(int k) const noexcept
    {
        return k < m_expected ? m_block[static_cast<std::size_t>(k)]
                              : m_extra[static_cast<std::size_t>(k - m_expected)];
    }
    // The tree, made on first use: an index with a grid from the start never needs it, and an empty
    // tree's node table is tens of kilobytes to clear and walk again for each of thousands of splits.
    Index& Tree() const;
    // Puts the entries the tree has not taken yet into it.
    Index& CatchUp() const;

    // An entry in one cell of the grid, with a copy of its rectangle and the first cell it lies in: a
    // query reports it only from the first of its cells that the query meets.
    struct SGridItem
    {
        geo::SCylRect rect;
        const SEntry* entry = nullptr;
        std::int32_t next = -1; // the cell's next slot
        std::uint16_t column = 0;
        std::uint16_t row = 0;
    };
    // Square cells of 2^shift units from the extent's south-west corner, row by row; positions beyond
    // the extent count in the edge cells. Entries across 180 degrees or over many cells are tested by
    // every query instead.
    struct SGrid
    {
        std::int64_t west = 0;
        std::int64_t south = 0;
        int shift = 0;
        // The entries the cells were sized for.
        int sizedFor = 0;
        int columns = 1;
        int rows = 1;
        // columns - 1 and rows - 1, for the clamps that every insert and query makes four of.
        std::int64_t lastColumn = 0;
        std::int64_t lastRow = 0;
        std::vector<std::int32_t> heads; // each cell's first slot, or -1
        std::vector<SGridItem> items;
        std::vector<const SEntry*> wide;

        int Column(std::int64_t lon) const noexcept
        {
            return static_cast<int>(std::clamp<std::int64_t>((lon - west) >> shift, 0, lastColumn));
        }
        int Row(std::int64_t lat) const noexcept
        {
            return static_cast<int>(std::clamp<std::int64_t>((lat - south) >> shift, 0, lastRow));
        }
    };
    // Sizes the grid's cells for the entries so far (or the expected ones) and puts them in.
    void FillGrid();
    void AddToGrid(const SEntry& entry);
    // AddToGrid for a plain entry over columns c0-c1 and rows r0-r1.
    void AddToCells(const SEntry& entry, int c0, int c1, int r0, int r1);
    void InsertOther(int first, int second, const geo::SCylPoint& p1, const geo::SCylPoint& p2);
    // InsertRing for a ring with room in the block and the grid whose vertices all lie in the extent,
    // that narrower than half a turn: each rectangle is the plain span of its ends, each cell an
    // offset's shift.
    template <class At> void InsertPlainRing(int first, int count, const At& at);
    // As SCylRect(a, b), the shorter way round in longitude, inline.
    static geo::SCylRect RectOf(const geo::SCylPoint& a, const geo::SCylPoint& b) noexcept
    {
        geo::SCylRect r;
        r.north = std::max(a.lat, b.lat);
        r.south = std::min(a.lat, b.lat);
        r.east = a.lon;
        r.west = b.lon;
        if (a.lon == geo::UnsetCoordinate && b.lon == geo::UnsetCoordinate)
            return r;
        std::uint32_t width = static_cast<std::uint32_t>(r.east) - static_cast<std::uint32_t>(r.west) + 1;
        if (r.east < r.west)
            width += static_cast<std::uint32_t>(geo::FullTurn);
        if (width > static_cast<std::uint32_t>(geo::Lon180))
            std::swap(r.east, r.west);
        return r;
    }
    // Entry blocks and grids that indexes have let go of, for the next ones of any thread: a split's
    // index is made thousands of times, by whichever thread takes the area, and fresh memory costs a
    // page fault for every few entries, on some machines tens of microseconds each.
    static std::vector<SEntry> TakeBlock(std::size_t entries);
    static void KeepBlock(std::vector<SEntry>&& block);
    static std::unique_ptr<SGrid> TakeGrid(std::size_t items);
    static void KeepGrid(std::unique_ptr<SGrid>&& grid);

    geo::SCylRect m_extent;
    // Holds the first m_treed entries; the rest wait for a query that needs the tree.
    mutable std::unique_ptr<Index> m_tree;
    mutable int m_treed = 0;
    // m_expected entries, never moved.
    std::vector<SEntry> m_block;
    int m_expected = 0;
    int m_taken = 0;
    int m_count = 0;
    // Entries past the expected count; a deque keeps their addresses.
    std::deque<SEntry> m_extra;
    std::unique_ptr<SGrid> m_grid;
    // AreAllInside's answer for the first m_insideChecked entries: worked out when asked, which the
    // searches do a few times a split, not on each of its thousands of inserts.
    mutable bool m_allInside = true;
    mutable int m_insideChecked = 0;
};

// Flattened: a call to the vector's insert in the loop would spill the loop's values at every edge.
template <class At> [[gnu::flatten]] void CEdgeIndex::InsertPlainRing(int first, int count, const At& at)
{
    SGrid& grid = *m_grid;
    std::vector<SGridItem>& items = grid.items;
    const std::int64_t west = grid.west, south = grid.south;
    const int shift = grid.shift, columns = grid.columns;
    std::int32_t* const heads = grid.heads.data();
    const int last = first + count - 1;
    // Every vertex lies in the extent and no edge crosses 180 degrees: AreAllInside's answer stands.
    const bool tracksInside = m_insideChecked == m_count;
    SEntry* entry = m_block.data() + m_taken;
    m_taken += count;
    m_count += count;
    if (tracksInside)
        m_insideChecked = m_count;
    geo::SCylPoint before = at(last);
    int beforeColumn = static_cast<int>((before.lon - west) >> shift);
    int beforeRow = static_cast<int>((before.lat - south) >> shift);
    for (int k = first, prev = last; k <= last; prev = k, ++k, ++entry)
    {
        const geo::SCylPoint here = at(k);
        const int column = static_cast<int>((here.lon - west) >> shift);
        const int row = static_cast<int>((here.lat - south) >> shift);
        entry->first = prev;
        entry->second = k;
        geo::SCylRect& r = entry->rect;
        r.north = std::max(before.lat, here.lat);
        r.south = std::min(before.lat, here.lat);
        r.east = std::max(before.lon, here.lon);
        r.west = std::min(before.lon, here.lon);
        if (column != beforeColumn || row != beforeRow)
            AddToCells(*entry, std::min(column, beforeColumn), std::max(column, beforeColumn),
                       std::min(row, beforeRow), std::max(row, beforeRow));
        else
        {
            std::int32_t& head = heads[static_cast<std::size_t>(row * columns + column)];
            const auto slot = static_cast<std::int32_t>(items.size());
            items.push_back(SGridItem{r, entry, head, static_cast<std::uint16_t>(column),
                                      static_cast<std::uint16_t>(row)});
            head = slot;
        }
        before = here;
        beforeColumn = column;
        beforeRow = row;
    }
}

template <class At>
[[gnu::flatten]] void CEdgeIndex::InsertRing(int first, int count, const At& at, const geo::SCylRect* bounds)
{
    if (count <= 0)
        return;
    const int last = first + count - 1;
    if (!m_grid || m_taken + count > m_expected || m_count + count > 4 * m_grid->sizedFor)
    {
        for (int k = first; k <= last; ++k)
        {
            const int prev = k == first ? last : k - 1;
            Insert(prev, k, at(prev), at(k));
        }
        return;
    }
    const geo::SCylRect extent = m_extent;
    if (bounds && bounds->west != geo::UnsetCoordinate && bounds->west <= bounds->east &&
        bounds->south <= bounds->north && bounds->west >= extent.west && bounds->east <= extent.east &&
        bounds->south >= extent.south && bounds->north <= extent.north &&
        std::int64_t{extent.east} - extent.west < geo::Lon180)
        return InsertPlainRing(first, count, at);
    SGrid& grid = *m_grid;
    std::vector<SGridItem>& items = grid.items;
    // An end's position, its cell, and whether it lies in the extent: a plain edge's rectangle spans the
    // cells from the lesser to the greater of its ends' (Column and Row only grow), and the ring lies in
    // the extent when every vertex does and no edge crosses 180 degrees.
    struct SEnd
    {
        geo::SCylPoint p;
        int column, row;
        bool inside;
    };
    // The grid starts at the extent's south-west corner: one offset from it gives both the cell and
    // whether the vertex lies in the extent.
    const auto spanLon = static_cast<std::uint64_t>(std::int64_t{extent.east} - extent.west);
    const auto spanLat = static_cast<std::uint64_t>(std::int64_t{extent.north} - extent.south);
    const At vertexAt = at;
    const auto endAt = [&](int v)
    {
        const geo::SCylPoint p = vertexAt(v);
        const std::int64_t dLon = std::int64_t{p.lon} - grid.west, dLat = std::int64_t{p.lat} - grid.south;
        const bool inside =
            (static_cast<std::uint64_t>(dLon) <= spanLon) & (static_cast<std::uint64_t>(dLat) <= spanLat);
        return SEnd{p, static_cast<int>(std::clamp<std::int64_t>(dLon >> grid.shift, 0, grid.lastColumn)),
                    static_cast<int>(std::clamp<std::int64_t>(dLat >> grid.shift, 0, grid.lastRow)), inside};
    };
    // AreAllInside's answer follows along while it is known up to here.
    const bool tracksInside = m_insideChecked == m_count;
    bool allInside = m_allInside;
    SEnd before = endAt(last);
    SEntry* entry = m_block.data() + m_taken;
    m_taken += count;
    m_count += count;
    for (int k = first; k <= last; ++k, ++entry)
    {
        const SEnd here = endAt(k);
        entry->first = k == first ? last : k - 1;
        entry->second = k;
        entry->rect = RectOf(before.p, here.p);
        const geo::SCylRect& r = entry->rect;
        allInside = allInside & here.inside; // each vertex ends one edge
        if (r.IsEmpty() || r.Crosses())
        {
            allInside = allInside && !r.Crosses();
            AddToGrid(*entry);
        }
        else
        {
            const int c0 = std::min(before.column, here.column), c1 = std::max(before.column, here.column);
            const int r0 = std::min(before.row, here.row), r1 = std::max(before.row, here.row);
            if (c0 != c1 || r0 != r1)
                AddToCells(*entry, c0, c1, r0, r1);
            else
            {
                std::int32_t& head = grid.heads[static_cast<std::size_t>(r0 * grid.columns + c0)];
                const auto slot = static_cast<std::int32_t>(items.size());
                items.push_back(SGridItem{r, entry, head, static_cast<std::uint16_t>(c0),
                                          static_cast<std::uint16_t>(r0)});
                head = slot;
            }
        }
        before = here;
    }
    if (tracksInside)
    {
        m_allInside = allInside;
        m_insideChecked = m_count;
    }
}

template <class F> bool CEdgeIndex::Visit(const geo::SCylRect& query, F&& f) const
{
    if (!m_grid || query.Crosses())
    {
        // An empty index answers without making its tree, so that reading it changes nothing.
        if (m_count == 0)
            return false;
        for (Index::CIterator it(CatchUp(), query); it.Next();)
            if (f(*it.Get()))
                return true;
        return false;
    }
    // As the tree: nothing for a query that misses the extent.
    if (!query.Intersects(GetExtent()))
        return false;
    const SGrid& grid = *m_grid;
    const int c0 = grid.Column(query.west), c1 = grid.Column(query.east);
    const int r0 = grid.Row(query.south), r1 = grid.Row(query.north);
    // A query over more cells than there are entries (over the whole extent, say) reads the entries in
    // a row.
    if (std::int64_t{c1 - c0 + 1} * (r1 - r0 + 1) >= GetEntryCount())
    {
        for (int k = 0; k < m_taken; ++k)
            if (const SEntry& e = m_block[static_cast<std::size_t>(k)]; Meets(e.rect, query) && f(e))
                return true;
        for (const SEntry& e : m_extra)
            if (Meets(e.rect, query) && f(e))
                return true;
        return false;
    }
    // Long edges first: they are what usually blocks a new one.
    for (const SEntry* e : grid.wide)
        if (Meets(e->rect, query) && f(*e))
            return true;
    // In locals: f's stores could otherwise be the grid's, read again after each call (f adds nothing
    // to the index: it is given a const one).
    const std::int32_t* const heads = grid.heads.data();
    const SGridItem* const items = grid.items.data();
    const int columns = grid.columns;
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c)
            for (std::int32_t k = heads[static_cast<std::size_t>(r * columns + c)]; k != -1;)
            {
                const SGridItem& item = items[static_cast<std::size_t>(k)];
                k = item.next;
                if (!Meets(item.rect, query))
                    continue;
                if (std::max<int>(item.column, c0) == c && std::max<int>(item.row, r0) == r && f(*item.entry))
                    return true;
            }
    return false;
}

template <class F> bool CEdgeIndex::VisitAlong(const geo::SCylPoint& p, const geo::SCylPoint& q, F&& f) const
{
    const geo::SCylRect query(p, q);
    if (!m_grid || query.Crosses() || !query.Intersects(GetExtent()) || query.Contains(GetExtent()))
        return Visit(query, f);
    const SGrid& grid = *m_grid;
    const int c0 = grid.Column(query.west), c1 = grid.Column(query.east);
    const int r0 = grid.Row(query.south), r1 = grid.Row(query.north);
    if (c0 == c1 || r0 == r1)
        return Visit(query, f);
    for (const SEntry* e : grid.wide)
        if (Meets(e->rect, query) && f(*e))
            return true;
    // Each row's columns: those of the segment's part within the row's band of latitudes, widened by a
    // unit each way and by a cell each side, so that rounding never leaves out a cell it touches.
    thread_local std::vector<std::pair<int, int>> spans;
    spans.resize(static_cast<std::size_t>(r1 - r0 + 1));
    const double dLat = double(q.lat) - double(p.lat), dLon = double(q.lon) - double(p.lon);
    const double cellSize = std::ldexp(1.0, grid.shift);
    for (int r = r0; r <= r1; ++r)
    {
        const double low = std::max<double>(double(query.south),
                                            r == 0 ? -HUGE_VAL : double(grid.south) + (r * cellSize) - 1);
        const double high = std::min<double>(
            double(query.north), r == grid.rows - 1 ? HUGE_VAL : double(grid.south) + ((r + 1) * cellSize));
        const double lonA = double(p.lon) + (low - double(p.lat)) * dLon / dLat;
        const double lonB = double(p.lon) + (high - double(p.lat)) * dLon / dLat;
        const double west = std::max(double(query.west), std::min(lonA, lonB) - 1);
        const double east = std::min(double(query.east), std::max(lonA, lonB) + 1);
        spans[static_cast<std::size_t>(r - r0)] = {
            std::max(c0, grid.Column(static_cast<std::int64_t>(std::floor(west))) - 1),
            std::min(c1, grid.Column(static_cast<std::int64_t>(std::ceil(east))) + 1)};
    }
    for (int r = r0; r <= r1; ++r)
    {
        const auto [w, e] = spans[static_cast<std::size_t>(r - r0)];
        for (int c = w; c <= e; ++c)
            for (std::int32_t k = grid.heads[static_cast<std::size_t>(r * grid.columns + c)]; k != -1;)
            {
                const SGridItem& item = grid.items[static_cast<std::size_t>(k)];
                k = item.next;
                if (!Meets(item.rect, query))
                    continue;
                // Reported from the first of its cells this walk reaches: the first row whose span
                // meets its columns, there the first column.
                if (std::max<int>(item.column, w) != c)
                    continue;
                bool first = true;
                if (const int firstRow = std::max<int>(item.row, r0); firstRow < r)
                {
                    const int last = grid.Column(item.rect.east);
                    for (int row = firstRow; row < r && first; ++row)
                    {
                        const auto [sw, se] = spans[static_cast<std::size_t>(row - r0)];
                        first = se < item.column || sw > last;
                    }
                }
                if (first && f(*item.entry))
                    return true;
            }
    }
    return false;
}
} // namespace vc
