/*
 * Keeps edges, each a pair of numbers with its bounding rectangle, and finds those whose rectangle
 * meets a query. Entries live in a block sized in advance and then in an overflow list, while a
 * tree and a grid hold pointers to them. Until AddGrid is called new entries go into the tree;
 * afterwards they go into the grid, and the tree catches up when a query that crosses needs it.
 * CQuery picks tree, plain walk or grid cells when it is made, and Next then steps through the
 * matches. Blocks and grids of destroyed indexes are kept as spares, shared by all threads under
 * one lock.
 */
#include "vc/EdgeIndex.h"

#include <cmath>
#include <mutex>
#include <optional>

namespace vc
{
namespace
{
constexpr std::int64_t MinimumSpan = 4098;
// Also keeps column and row numbers, at most 2047, within the 16 bits a grid item stores them in.
constexpr int MaxGridSide = 2048;
// What the spares keep for the next indexes at most: each block and grid up to these sizes, and as
// many of them as a load has threads.
constexpr std::size_t MaxKeptEntries = std::size_t{1} << 18;
// A grid at its largest, 2048 by 2048, has four times as many cells and is freed rather than kept.
constexpr std::size_t MaxKeptCells = std::size_t{1} << 20;
constexpr std::size_t MaxKeptSpares = 8;

// One lock guards the spare blocks and the spare grids alike. BestFit and Keep do not take it
// themselves; their callers must hold it.
std::mutex& SpareLock()
{
    static std::mutex lock;
    return lock;
}

// The one of the spares that fits a need of `wanted` best: the smallest of those that hold it, or
// else the largest. `size` gives a spare's room.
template <class T, class Size> std::optional<std::size_t> BestFit(const std::vector<T>& spares, std::size_t wanted, const Size& size)
{
    std::optional<std::size_t> best;
    // With rooms of 10, 50 and 30 and a need of 20, the choice goes from 10 to 50, which is
    // enough, and then to 30, which is enough and smaller. For a need of 60 it stays at 50. The
    // answer is empty only when there are no spares.
    for (std::size_t k = 0; k < spares.size(); ++k)
    {
        const std::size_t room = size(spares[k]);
        if (!best)
            best = k;
        else if (const std::size_t had = size(spares[*best]); had < wanted ? room > had : (room >= wanted && room < had))
            best = k;
    }
    return best;
}

// Keeps the spare, then lets the one with the least room go while there are too many.
template <class T, class Size> void Keep(std::vector<T>& spares, T&& spare, const Size& size)
{
    spares.push_back(std::move(spare));
    if (spares.size() <= MaxKeptSpares)
        return;
    // The newcomer is compared too, so it is dropped at once if it has the least room.
    const auto least = std::min_element(spares.begin(), spares.end(),
                                        [&](const T& a, const T& b) { return size(a) < size(b); });
    spares.erase(least);
}
} // namespace

// Widens a small extent to a minimum span and returns an empty one unchanged. A side grows towards
// zero and past it, never away from it, so the results still fit 32 bits when cast back. With a
// north of 500, a south of 400 and a height of 100, south becomes 400 + 100 - 4098 = -3598.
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
    : m_extent(StretchedExtent(extent)), m_expected(expectedEntries > 0 ? expectedEntries : 0)
{
    if (m_expected > 0)
    {
        // The block gets its full size once and is not resized again, because the tree and the
        // grid point into it. A negative expectation counts as 0, and then the entries go to the
        // overflow list.
        m_block = TakeBlock(static_cast<std::size_t>(m_expected));
        m_block.resize(static_cast<std::size_t>(m_expected));
    }
}

CEdgeIndex::~CEdgeIndex()
{
    // A block or grid that is refused as a spare stays in its member and is freed with the index.
    KeepBlock(std::move(m_block));
    KeepGrid(std::move(m_grid));
}

namespace
{
// The spares of every thread's indexes.
template <class T> std::vector<T>& Spares()
{
    // One list for each type T, so blocks and grids never mix.
    static std::vector<T> spares;
    return spares;
}
} // namespace

std::vector<CEdgeIndex::SEntry> CEdgeIndex::TakeBlock(std::size_t entries)
{
    const std::lock_guard lock(SpareLock());
    std::vector<std::vector<SEntry>>& spares = Spares<std::vector<SEntry>>();
    const auto room = [](const std::vector<SEntry>& block) { return block.capacity(); };
    const std::optional<std::size_t> best = BestFit(spares, entries, room);
    // One too small is no help: growing it would copy nothing, only let it go.
    if (!best || room(spares[*best]) < entries)
        return {};
    std::vector<SEntry> block = std::move(spares[*best]);
    spares.erase(spares.begin() + static_cast<std::ptrdiff_t>(*best));
    return block;
}

void CEdgeIndex::KeepBlock(std::vector<SEntry>&& block)
{
    if (block.capacity() == 0 || block.capacity() > MaxKeptEntries)
        return;
    // Clearing drops the entries but keeps the capacity, which is what makes a spare worth having.
    block.clear();
    const std::lock_guard lock(SpareLock());
    Keep(Spares<std::vector<SEntry>>(), std::move(block), [](const std::vector<SEntry>& b) { return b.capacity(); });
}

std::unique_ptr<CEdgeIndex::SGrid> CEdgeIndex::TakeGrid(std::size_t items)
{
    {
        // The inner scope ends the lock before a new grid is allocated. Unlike TakeBlock, this
        // takes a spare that is too small as well, since FillGrid lets its vectors grow.
        const std::lock_guard lock(SpareLock());
        std::vector<std::unique_ptr<SGrid>>& spares = Spares<std::unique_ptr<SGrid>>();
        if (const std::optional<std::size_t> best =
                BestFit(spares, items, [](const std::unique_ptr<SGrid>& g) { return g->items.capacity(); }))
        {
            std::unique_ptr<SGrid> grid = std::move(spares[*best]);
            spares.erase(spares.begin() + static_cast<std::ptrdiff_t>(*best));
            return grid;
        }
    }
    return std::make_unique<SGrid>();
}

void CEdgeIndex::KeepGrid(std::unique_ptr<SGrid>&& grid)
{
    // The grid is kept with its old contents, pointers to vanished entries included. FillGrid
    // clears them, so it must run before a taken grid is searched.
    if (!grid || grid->items.capacity() > 4 * MaxKeptEntries || grid->heads.capacity() > MaxKeptCells)
        return;
    const std::lock_guard lock(SpareLock());
    Keep(Spares<std::unique_ptr<SGrid>>(), std::move(grid),
         [](const std::unique_ptr<SGrid>& g) { return g->items.capacity(); });
}

void CEdgeIndex::InsertOther(int first, int second, const geo::SCylPoint& p1, const geo::SCylPoint& p2)
{
    // The overflow list is used only once the block is full. Entry k is therefore block slot k
    // below m_expected, and overflow slot k - m_expected from there on.
    SEntry* entry =
        m_taken < m_expected ? &m_block[static_cast<std::size_t>(m_taken++)] : &m_extra.emplace_back();
    ++m_count;
    entry->first = first;
    entry->second = second;
    entry->rect = RectOf(p1, p2);
    // A grid sized for 16 entries is rebuilt at the 65th. FillGrid walks the stored entries, the
    // new one among them, so it must not be added a second time.
    if (m_grid)
    {
        // Cells made for far fewer entries would each hold many: the grid is made again, finer.
        if (GetEntryCount() > 4 * m_grid->sizedFor)
            FillGrid();
        else
            AddToGrid(*entry);
    }
    else
    {
        Tree().Insert(entry);
        // m_treed counts how many entries, in order of insertion, the tree already holds; CatchUp
        // goes on from there.
        ++m_treed;
    }
}

// Remembers how far it has looked, so a later call tests only the entries added since. Once one
// entry lies outside, the answer stays false without further tests.
bool CEdgeIndex::AreAllInside() const noexcept
{
    const geo::SCylRect& extent = m_extent;
    const auto inside = [&](const SEntry& e)
    {
        const geo::SCylRect& r = e.rect;
        // Single & evaluates all five comparisons without branching. A rectangle with west greater
        // than east counts as not inside.
        return (r.west <= r.east) & (r.west >= extent.west) & (r.east <= extent.east) & (r.south >= extent.south) &
               (r.north <= extent.north);
    };
    // The block and then the rest apart, with the count in a local: asked once a split over every entry.
    int k = m_insideChecked;
    for (; m_allInside && k < m_taken; ++k)
        m_allInside = inside(m_block[static_cast<std::size_t>(k)]);
    for (; m_allInside && k < m_count; ++k)
        m_allInside = inside(m_extra[static_cast<std::size_t>(k - m_expected)]);
    m_insideChecked = k;
    return m_allInside;
}

CEdgeIndex::Index& CEdgeIndex::Tree() const
{
    // Made at first need, so an index searched only through its grid never pays for a tree.
    if (!m_tree)
        m_tree = std::make_unique<Index>(m_extent);
    return *m_tree;
}

CEdgeIndex::Index& CEdgeIndex::CatchUp() const
{
    Index& tree = Tree();
    // Entries added while a grid was in use are missing from the tree. Going on from m_treed
    // inserts them once each, however often this is called.
    for (const int count = GetEntryCount(); m_treed < count; ++m_treed)
        tree.Insert(const_cast<SEntry*>(&EntryAt(m_treed)));
    return tree;
}

CEdgeIndex::CQuery::CQuery(const CEdgeIndex& index, const geo::SCylRect& query)
    : m_index(index), m_query(query)
{
    // Cell ranges run from a west column up to an east column, which a crossing query does not
    // give, so it uses the tree even when there is a grid.
    if (!index.m_grid || query.Crosses())
    {
        // As Visit: nothing from an empty index, whose tree is not made for it.
        if (index.m_count == 0)
            return;
        m_it.emplace(index.CatchUp(), query);
        m_mode = EMode::Tree;
        return;
    }
    // As Visit.
    if (!query.Intersects(index.GetExtent()))
        return;
    // A query around the whole extent would visit all the cells, so the entries are walked
    // directly and none turns up twice.
    if (query.Contains(index.GetExtent()))
    {
        m_mode = EMode::All;
        return;
    }
    const SGrid& grid = *index.m_grid;
    // Next indexes heads with these numbers unchecked, so Column and Row must answer within the
    // grid even where the query reaches beyond the extent.
    m_c0 = grid.Column(query.west);
    m_c1 = grid.Column(query.east);
    m_r0 = grid.Row(query.south);
    m_r1 = grid.Row(query.north);
    m_row = m_r0;
    m_column = m_c0;
    m_slot = grid.heads[static_cast<std::size_t>(m_row * grid.columns + m_column)];
    m_mode = EMode::Wide;
}

// Moves to the next match and answers false at the end, and again on later calls. The position is
// an index into the grid's lists, so the index must not change during a walk: an insertion can
// refill the grid and renumber its slots.
bool CEdgeIndex::CQuery::Next()
{
    switch (m_mode)
    {
    case EMode::Tree:
        if (m_it->Next())
        {
            m_entry = m_it->Get();
            return true;
        }
        break;
    case EMode::All:
        for (const auto count = static_cast<std::size_t>(m_index.GetEntryCount()); m_next < count;)
        {
            const SEntry& e = m_index.EntryAt(static_cast<int>(m_next++));
            if (Meets(e.rect, m_query))
            {
                m_entry = &e;
                return true;
            }
        }
        break;
    case EMode::Wide:
    case EMode::Cells:
    {
        const SGrid& grid = *m_index.m_grid;
        if (m_mode == EMode::Wide)
        {
            // Wide entries stand in no cell, so going through them first cannot repeat a match
            // found later.
            while (m_next < grid.wide.size())
                if (const SEntry* e = grid.wide[m_next++]; Meets(e->rect, m_query))
                {
                    m_entry = e;
                    return true;
                }
            m_mode = EMode::Cells;
        }
        for (;;)
        {
            while (m_slot != -1)
            {
                const SGridItem& item = grid.items[static_cast<std::size_t>(m_slot)];
                // Moved on before the test, so that a return leaves the walk at the following
                // item.
                m_slot = item.next;
                // An entry stands in several cells but is reported in one, the first that its own
                // range shares with the query's. For an entry in columns 3 to 5 of row 2 and a
                // query over columns 4 to 9 and rows 0 to 6, that is column 4, row 2; in column 5
                // it is passed over.
                if (Meets(item.rect, m_query) && std::max<int>(item.column, m_c0) == m_column &&
                    std::max<int>(item.row, m_r0) == m_row)
                {
                    m_entry = item.entry;
                    return true;
                }
            }
            if (++m_column > m_c1)
            {
                m_column = m_c0;
                if (++m_row > m_r1)
                    break;
            }
            m_slot = grid.heads[static_cast<std::size_t>(m_row * grid.columns + m_column)];
        }
        break;
    }
    case EMode::Done:
        break;
    }
    m_mode = EMode::Done;
    return false;
}

void CEdgeIndex::AddGrid()
{
    const geo::SCylRect& extent = GetExtent();
    // Without a grid the index goes on working through its tree, so an empty or crossing extent is
    // simply left as it is.
    if (m_grid || extent.IsEmpty() || extent.Crosses())
        return;
    // FillGrid's room for the expected entries.
    m_grid = TakeGrid(3 * static_cast<std::size_t>(std::max(m_expected, 16)));
    FillGrid();
}

void CEdgeIndex::FillGrid()
{
    SGrid& grid = *m_grid;
    const geo::SCylRect& extent = GetExtent();
    grid.items.clear();
    grid.wide.clear();
    grid.west = extent.west;
    grid.south = extent.south;
    // Worked out in 64 bits, because an extent over the full 32-bit range has a width that does
    // not fit 32.
    const std::int64_t width = std::int64_t{extent.east} - extent.west + 1;
    const std::int64_t height = std::int64_t{extent.north} - extent.south + 1;
    // About two cells for each entry to come.
    grid.sizedFor = std::max({GetEntryCount(), m_expected, 16});
    const double cells = 4.0 * grid.sizedFor;
    // The product is taken in double, as two such sides could overflow even 64-bit integers.
    const double side = std::sqrt(double(width) * double(height) / cells);
    // Cell sides are powers of two, rounded up, so that a shift finds the cell. For 8192 by 8192
    // and 16 entries, 64 cells are wanted: the side is 1024, the shift 10, and the grid 8 by 8. A
    // side of 1025 would already give a shift of 11.
    grid.shift = side < 2 ? 0 : static_cast<int>(std::ceil(std::log2(side)));
    // A long, narrow extent can pass the limit in one direction. With 2^24 by 2^13 and 100000
    // entries the shift starts at 10, for 16384 columns, and rises to 13, for 2048 columns and one
    // row.
    while (((width - 1) >> grid.shift) >= MaxGridSide || ((height - 1) >> grid.shift) >= MaxGridSide)
        ++grid.shift;
    grid.columns = static_cast<int>(((width - 1) >> grid.shift) + 1);
    grid.rows = static_cast<int>(((height - 1) >> grid.shift) + 1);
    grid.lastColumn = grid.columns - 1;
    grid.lastRow = grid.rows - 1;
    // -1 marks an empty cell and also the end of a cell's chain.
    grid.heads.assign(static_cast<std::size_t>(grid.columns) * static_cast<std::size_t>(grid.rows), -1);
    // Most entries take one or two cells; the connections to come about as many again.
    grid.items.reserve(3 * static_cast<std::size_t>(grid.sizedFor));
    // Stops at m_taken, since the slots behind it are sized but hold no entry yet.
    for (int k = 0; k < m_taken; ++k)
        AddToGrid(m_block[static_cast<std::size_t>(k)]);
    for (const SEntry& e : m_extra)
        AddToGrid(e);
}

// Files an entry under the cells its rectangle touches, or in the wide list if it crosses or
// touches too many. The grid keeps the address, so the entry must be one stored in the index and
// not a temporary. An empty rectangle is filed nowhere.
void CEdgeIndex::AddToGrid(const SEntry& entry)
{
    SGrid& grid = *m_grid;
    const geo::SCylRect& r = entry.rect;
    if (r.IsEmpty())
        return;
    if (r.Crosses())
    {
        grid.wide.push_back(&entry);
        return;
    }
    const int c0 = grid.Column(r.west), c1 = grid.Column(r.east);
    const int r0 = grid.Row(r.south), r1 = grid.Row(r.north);
    if ((c1 - c0 + 1) * (r1 - r0 + 1) > MaxEntryCells)
    {
        grid.wide.push_back(&entry);
        return;
    }
    for (int row = r0; row <= r1; ++row)
        for (int column = c0; column <= c1; ++column)
        {
            std::int32_t& head = grid.heads[static_cast<std::size_t>(row * grid.columns + column)];
            const auto slot = static_cast<std::int32_t>(grid.items.size());
            // The old head becomes the new item's successor, so a chain runs from newest to
            // oldest. The rectangle is copied so that Next can reject an item without reading its
            // entry, and c0 and r0 let it report the entry only once.
            grid.items.push_back(
                SGridItem{r, &entry, head, static_cast<std::uint16_t>(c0), static_cast<std::uint16_t>(r0)});
            head = slot;
        }
}

// Does the filing of AddToGrid for a caller that has already worked out the cell range. Empty and
// crossing rectangles are not tested for here, so the caller must have dealt with them.
void CEdgeIndex::AddToCells(const SEntry& entry, int c0, int c1, int r0, int r1)
{
    SGrid& grid = *m_grid;
    const int cells = (c1 - c0 + 1) * (r1 - r0 + 1);
    if (cells > MaxEntryCells)
    {
        grid.wide.push_back(&entry);
        return;
    }
    // The row's heads and the slot counted here: a split's ring edges come here by the tens of thousands,
    // and reading the vector's size and working out each cell's head cost as much as the stores.
    std::vector<SGridItem>& items = grid.items;
    auto slot = static_cast<std::int32_t>(items.size());
    SGridItem item{entry.rect, &entry, -1, static_cast<std::uint16_t>(c0), static_cast<std::uint16_t>(r0)};
    for (int row = r0; row <= r1; ++row)
    {
        std::int32_t* const head = grid.heads.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(grid.columns);
        // slot has to rise with each push_back, as it stands for the new item's index: with 10
        // items present, two cells receive slots 10 and 11.
        for (int column = c0; column <= c1; ++column, ++slot)
        {
            item.next = head[column];
            items.push_back(item);
            head[column] = slot;
        }
    }
}
} // namespace vc
