#pragma once
// A fixed-depth grid index over a latitude/longitude extent: node 1 covers the extent and the children
// 2n, 2n + 1 of node n halve its cell, by longitude on odd levels (west first) and by latitude on even
// levels (south first). The tree lives in an array of 2^L bucket slots indexed by node number, so
// queries walk numbers and never recurse. A bucket splits once it holds B elements; elements that
// straddle its halves stay in it, which is why a query always visits the ancestors of its start node.
//
// T exposes `const geo::SCylRect& GetCylRect() const`; the index does not own the elements. C filters
// what a query yields (`bool Accept(const T&) const`).
#include "geo/CylRect.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace geo
{
struct CSpatialIndexNullConstraint
{
    template <class T> bool Accept(const T&) const noexcept { return true; }
};

// The Morton tables every index shares are built at compile time; this remains for callers that
// prepare them before first use.
void BuildMortonTables() noexcept;

namespace detail
{
// Spreads bit k of a byte to bit 2k, and gathers bits 0, 2, 4, 6 of a byte into bits 0 to 3.
struct SMortonTables
{
    std::array<std::uint16_t, 256> spread{};
    std::array<std::uint8_t, 256> gather{};
};
constexpr SMortonTables MakeMortonTables() noexcept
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
}
// Built by the compiler: inserts look codes up a million times and must not pay for a first-use guard.
inline constexpr SMortonTables MortonTableData = MakeMortonTables();
inline const SMortonTables& MortonTables() noexcept
{
    return MortonTableData;
}

inline std::uint32_t SpreadBits(std::uint32_t v) noexcept
{
    const auto& t = MortonTables().spread;
    return t[v & 0xFF] | (static_cast<std::uint32_t>(t[(v >> 8) & 0xFF]) << 16);
}
inline std::uint32_t GatherEvenBits(std::uint32_t v) noexcept
{
    const auto& t = MortonTables().gather;
    return t[v & 0xFF] | (static_cast<std::uint32_t>(t[(v >> 8) & 0xFF]) << 4) |
           (static_cast<std::uint32_t>(t[(v >> 16) & 0xFF]) << 8) |
           (static_cast<std::uint32_t>(t[(v >> 24) & 0xFF]) << 12);
}
// Eight element rectangles by field, latitudes first: a query tests latitudes first and most
// rectangles of a bucket fail there, so that test reads one cache line per eight elements.
struct alignas(64) SRectBlock
{
    static constexpr int Lanes = 8;
    std::array<std::int32_t, Lanes> south;
    std::array<std::int32_t, Lanes> north;
    std::array<std::int32_t, Lanes> west;
    std::array<std::int32_t, Lanes> east;

    // Unused lanes hold a latitude range no query meets.
    void Clear(int lane) noexcept
    {
        south[static_cast<std::size_t>(lane)] = INT32_MAX;
        north[static_cast<std::size_t>(lane)] = INT32_MIN;
        west[static_cast<std::size_t>(lane)] = UnsetCoordinate;
        east[static_cast<std::size_t>(lane)] = UnsetCoordinate;
    }
    void Set(int lane, const SCylRect& r) noexcept
    {
        const auto i = static_cast<std::size_t>(lane);
        south[i] = r.south;
        north[i] = r.north;
        west[i] = r.west;
        east[i] = r.east;
    }
    SCylRect Get(int lane) const noexcept
    {
        const auto i = static_cast<std::size_t>(lane);
        SCylRect r;
        r.north = north[i];
        r.south = south[i];
        r.east = east[i];
        r.west = west[i];
        return r;
    }
    // The latitudes [south, north] of a query, ready for LatitudeMask.
    struct SLatitudes
    {
#if defined(__SSE2__)
        SLatitudes(std::int32_t s, std::int32_t n) noexcept : south(_mm_set1_epi32(s)), north(_mm_set1_epi32(n)) {}
        __m128i south;
        __m128i north;
#else
        SLatitudes(std::int32_t s, std::int32_t n) noexcept : south(s), north(n) {}
        std::int32_t south;
        std::int32_t north;
#endif
    };
    // Bit k set when lane k may meet the latitudes.
    unsigned LatitudeMask(const SLatitudes& q) const noexcept
    {
#if defined(__SSE2__)
        const auto missed = [&](std::size_t at)
        {
            const __m128i bs = _mm_load_si128(reinterpret_cast<const __m128i*>(south.data() + at));
            const __m128i bn = _mm_load_si128(reinterpret_cast<const __m128i*>(north.data() + at));
            const __m128i miss = _mm_or_si128(_mm_cmpgt_epi32(q.south, bn), _mm_cmpgt_epi32(bs, q.north));
            return static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(miss)));
        };
        return ~(missed(0) | (missed(4) << 4)) & 0xFFu;
#else
        unsigned mask = 0;
        for (std::size_t i = 0; i < Lanes; ++i)
            mask |= static_cast<unsigned>((north[i] >= q.south) & (south[i] <= q.north)) << i;
        return mask;
#endif
    }
};

// A bucket's elements with a copy of each one's rectangle as inserted. Storage grows by chunks that
// double in size and never move: chunk k holds places 8 (2^k - 1) .. 8 (2^(k+1) - 1) - 1, blocks of
// rectangles first, then the element pointers. Reads like a vector of element pointers.
template <class T> class CBucketElements
{
    static constexpr std::size_t Lanes = SRectBlock::Lanes;

public:
    class CIterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T*;
        using difference_type = std::ptrdiff_t;
        using pointer = T* const*;
        using reference = T* const&;

        CIterator() = default;
        CIterator(const CBucketElements* owner, std::size_t i) noexcept : m_owner(owner), m_i(i) {}
        reference operator*() const noexcept { return m_owner->At(m_i); }
        CIterator& operator++() noexcept
        {
            ++m_i;
            return *this;
        }
        CIterator operator++(int) noexcept
        {
            CIterator old = *this;
            ++m_i;
            return old;
        }
        friend bool operator==(const CIterator& a, const CIterator& b) noexcept { return a.m_i == b.m_i; }

    private:
        const CBucketElements* m_owner = nullptr;
        std::size_t m_i = 0;
    };

    CBucketElements() = default;
    CBucketElements(const CBucketElements&) = delete;
    CBucketElements& operator=(const CBucketElements&) = delete;
    ~CBucketElements()
    {
        for (std::size_t k = 0; k < m_chunks.size(); ++k)
            ::operator delete(m_chunks[k], std::align_val_t{alignof(SRectBlock)});
    }

    std::size_t size() const noexcept { return m_size; }
    bool empty() const noexcept { return m_size == 0; }
    T* operator[](std::size_t i) const noexcept { return At(i); }
    CIterator begin() const noexcept { return CIterator(this, 0); }
    CIterator end() const noexcept { return CIterator(this, m_size); }

    // The chunk holding place i and the first place of the next chunk.
    static std::size_t ChunkOf(std::size_t i) noexcept
    {
        return static_cast<std::size_t>(std::bit_width(i / Lanes + 1)) - 1;
    }
    static std::size_t ChunkStart(std::size_t k) noexcept { return Lanes * ((std::size_t{1} << k) - 1); }
    // The rectangle blocks of chunk k; block i / 8 - ChunkStart(k) / 8 holds place i.
    const SRectBlock* Blocks(std::size_t k) const noexcept { return m_chunks[k]; }
    T* const* Data(std::size_t k) const noexcept { return DataOf(m_chunks[k], k); }

    SCylRect GetRect(std::size_t i) const noexcept
    {
        const std::size_t k = ChunkOf(i);
        const std::size_t at = i - ChunkStart(k);
        return m_chunks[k][at / Lanes].Get(static_cast<int>(at % Lanes));
    }

    void Reserve(std::size_t capacity)
    {
        while (m_capacity < capacity)
            AddChunk();
    }
    void PushBack(T* element, const SCylRect& rect)
    {
        if (m_size < m_tailStart) // after removals
        {
            Set(m_size++, element, rect);
            return;
        }
        if (m_size == m_capacity)
            AddChunk();
        const std::size_t at = m_size - m_tailStart;
        m_tail[at / Lanes].Set(static_cast<int>(at % Lanes), rect);
        m_tailData[at] = element;
        ++m_size;
    }
    // Moves the last element into place i and drops the last place.
    void RemoveBySwap(std::size_t i) noexcept
    {
        const std::size_t last = m_size - 1;
        Set(i, At(last), GetRect(last));
        const std::size_t k = ChunkOf(last);
        const std::size_t at = last - ChunkStart(k);
        m_chunks[k][at / Lanes].Clear(static_cast<int>(at % Lanes));
        m_size = last;
    }

private:
    static T** DataOf(SRectBlock* chunk, std::size_t k) noexcept
    {
        return reinterpret_cast<T**>(chunk + (std::size_t{1} << k));
    }
    T* const& At(std::size_t i) const noexcept
    {
        const std::size_t k = ChunkOf(i);
        return DataOf(m_chunks[k], k)[i - ChunkStart(k)];
    }
    void Set(std::size_t i, T* element, const SCylRect& rect) noexcept
    {
        const std::size_t k = ChunkOf(i);
        const std::size_t at = i - ChunkStart(k);
        m_chunks[k][at / Lanes].Set(static_cast<int>(at % Lanes), rect);
        DataOf(m_chunks[k], k)[at] = element;
    }
    void AddChunk()
    {
        const std::size_t k = m_chunks.size();
        const std::size_t blocks = std::size_t{1} << k;
        m_chunks.reserve(k + 1);
        auto* chunk = static_cast<SRectBlock*>(::operator new(blocks * (sizeof(SRectBlock) + Lanes * sizeof(T*)),
                                                              std::align_val_t{alignof(SRectBlock)}));
        for (std::size_t b = 0; b < blocks; ++b)
            for (int lane = 0; lane < static_cast<int>(Lanes); ++lane)
                chunk[b].Clear(lane);
        m_chunks.push_back(chunk);
        m_tail = chunk;
        m_tailData = DataOf(chunk, k);
        m_tailStart = ChunkStart(k);
        m_capacity = ChunkStart(k + 1);
    }

    SRectBlock* m_tail = nullptr;
    T** m_tailData = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
    std::size_t m_tailStart = 0;
    std::vector<SRectBlock*> m_chunks;
};

inline int LevelOf(int node) noexcept
{
    return node > 0 ? std::bit_width(static_cast<unsigned>(node)) - 1 : 0;
}
} // namespace detail

template <class T, int L, int B, class C = CSpatialIndexNullConstraint> class CSpatialIndex
{
    static_assert(L >= 2 && L <= 16, "levels");
    static_assert(B >= 1, "bucket size");

public:
    static constexpr int Levels = L;
    static constexpr int BucketSize = B;
    static constexpr int SlotCount = 1 << L;
    static constexpr int Deepest = L - 1;
    static constexpr int Columns = 1 << ((Deepest + 1) / 2);
    static constexpr int Rows = 1 << (Deepest / 2);

    struct SBucket
    {
        // Each element with its rectangle as it was inserted: a walk reads those in a row instead of
        // visiting every element where it lies.
        detail::CBucketElements<T> elements;
        bool split = false;
        // The node's rectangle, kept because walks and inserts test it far more often than buckets are made.
        SCylRect rect;
    };

    explicit CSpatialIndex(const SCylRect& extent) : m_extent(extent)
    {
        if (!extent.IsEmpty())
        {
            m_centreLon = extent.GetCentre().lon;
            m_lonSpan = static_cast<std::int64_t>(extent.east) - extent.west;
            if (extent.east < extent.west)
                m_lonSpan += FullTurn;
            m_latSpan = static_cast<std::int64_t>(extent.north) - extent.south;
            // Everything on one meridian or parallel: one unit keeps the grid division defined.
            m_lonSpan = std::max<std::int64_t>(m_lonSpan, 1);
            m_latSpan = std::max<std::int64_t>(m_latSpan, 1);
            // Without a crossing of 180 degrees and with no empty cell, the cells of a level split the
            // extent into runs of whole units, so a rectangle inside it meets exactly the cells its
            // corners name: the inserting walk can follow the corners' common node.
            if (!extent.Crosses() && m_lonSpan >= Columns && m_latSpan >= Rows)
            {
                m_byCells = true;
                for (int i = 0; i <= Columns; ++i)
                    m_columnStarts[static_cast<std::size_t>(i)] = (i * m_lonSpan + Columns - 1) / Columns;
                for (int i = 0; i <= Rows; ++i)
                    m_rowStarts[static_cast<std::size_t>(i)] = (i * m_latSpan + Rows - 1) / Rows;
                m_columnScale = Columns / static_cast<double>(m_lonSpan);
                m_rowScale = Rows / static_cast<double>(m_latSpan);
            }
        }
    }
    CSpatialIndex(const CSpatialIndex&) = delete;
    CSpatialIndex& operator=(const CSpatialIndex&) = delete;

    static std::unique_ptr<SBucket> NewBucket()
    {
        auto bucket = std::make_unique<SBucket>();
        bucket->elements.Reserve(B);
        return bucket;
    }

    const SCylRect& GetExtent() const noexcept { return m_extent; }
    int GetHighestNode() const noexcept { return m_highest; }
    // Null for a slot that never held a bucket.
    const SBucket* GetBucket(int node) const noexcept
    {
        return node > 0 && node < SlotCount ? m_slots[node].get() : nullptr;
    }

    void Insert(T* element)
    {
        const SCylRect& rect = element->GetCylRect();
        const int n = m_byCells && Inside(rect) ? NodeByCells(rect) : NodeByDescent(rect);
        auto& slot = m_slots[n];
        if (!slot)
            slot = NewBucket(n);
        slot->elements.PushBack(element, rect);
        if (n > m_highest)
            m_highest = n;
        if (static_cast<int>(slot->elements.size()) >= B && !slot->split && 2 * n < SlotCount)
        {
            Split(n);
            if (2 * n + 1 > m_highest)
                m_highest = 2 * n + 1;
        }
    }

    // Moves each element that meets exactly one child into it. One that meets neither (only possible
    // outside the extent) stays here rather than being lost.
    void Split(int node)
    {
        SBucket& bucket = *m_slots[node];
        for (int child : {2 * node, 2 * node + 1})
            if (!m_slots[child])
                m_slots[child] = NewBucket(child);
        SBucket& b0 = *m_slots[2 * node];
        SBucket& b1 = *m_slots[2 * node + 1];
        std::vector<char> stays(bucket.elements.size(), 1);
        for (std::size_t i = 0; i < bucket.elements.size(); ++i)
        {
            const SCylRect rect = bucket.elements.GetRect(i);
            const bool i0 = rect.Intersects(b0.rect);
            const bool i1 = rect.Intersects(b1.rect);
            if (i0 == i1)
                continue;
            SBucket& child = i0 ? b0 : b1;
            child.elements.PushBack(bucket.elements[i], rect);
            stays[i] = 0;
        }
        for (std::size_t i = 0; i < bucket.elements.size();)
        {
            if (stays[i])
            {
                ++i;
                continue;
            }
            bucket.elements.RemoveBySwap(i);
            stays[i] = stays.back();
            stays.pop_back();
        }
        bucket.split = true;
        m_split[static_cast<std::size_t>(node)] = true;
        // Deepest cells whose descent stopped here now go on below.
        const int level = detail::LevelOf(node);
        const std::uint32_t first = static_cast<std::uint32_t>(node) << (Deepest - level);
        const std::uint32_t last = first + (1u << (Deepest - level));
        for (std::uint32_t a = first; a < last; ++a)
        {
            auto& stop = m_stop[a - (1u << Deepest)];
            if (stop == node)
                stop = static_cast<std::uint16_t>(FirstUnsplit(a, level + 1));
        }
    }

    // Column 0 .. Columns - 1 and row 0 .. Rows - 1 of the deepest grid.
    std::pair<int, int> GetGridCell(const SCylPoint& p) const noexcept
    {
        std::int64_t d = static_cast<std::int64_t>(p.lon) - m_extent.west;
        const std::int64_t c = m_centreLon;
        const bool crosses = m_extent.east < m_extent.west;
        if (!crosses && c < 0)
        {
            if (p.lon > c + Lon180)
                d -= FullTurn;
        }
        else if (c < 0)
        {
            if (p.lon < c + Lon180)
                d += FullTurn;
        }
        else if (p.lon < c - Lon180)
        {
            d += FullTurn;
        }
        std::int64_t column = m_lonSpan > 0 ? d * Columns / m_lonSpan : 0;
        std::int64_t row = m_latSpan > 0 ? (static_cast<std::int64_t>(p.lat) - m_extent.south) * Rows / m_latSpan : 0;
        column = column < 0 ? 0 : (column >= Columns ? Columns - 1 : column);
        row = row < 0 ? 0 : (row >= Rows ? Rows - 1 : row);
        return {static_cast<int>(column), static_cast<int>(row)};
    }

    // The deepest node common to the cells of the rectangle's corners; the root when the rectangle
    // holds both longitude limits of the extent.
    int GetNodeOfRect(const SCylRect& q) const noexcept
    {
        const auto inside = [&q](std::int32_t lon)
        { return q.east < q.west ? (lon >= q.west || lon <= q.east) : (q.west <= lon && lon <= q.east); };
        const bool eastIn = inside(m_extent.east);
        const bool westIn = inside(m_extent.west);
        if (eastIn && westIn)
            return 1;
        auto [c1, r1] = GetGridCell(SCylPoint{q.north, q.west});
        auto [c2, r2] = GetGridCell(SCylPoint{q.south, q.east});
        if (eastIn)
            c2 = Columns - 1;
        else if (westIn)
            c1 = 0;
        std::uint32_t n1 = DeepestNode(c1, r1);
        std::uint32_t n2 = DeepestNode(c2, r2);
        while (n1 != n2)
        {
            n1 >>= 1;
            n2 >>= 1;
        }
        return static_cast<int>(n1);
    }

    SCylRect GetNodeRect(int node) const noexcept
    {
        const int level = detail::LevelOf(node);
        const auto code = static_cast<std::uint32_t>(node - (1 << level));
        const bool odd = (level & 1) != 0;
        const std::int64_t x = odd ? detail::GatherEvenBits(code) : detail::GatherEvenBits(code >> 1);
        const std::int64_t y = odd ? detail::GatherEvenBits(code >> 1) : detail::GatherEvenBits(code);
        const int columnShift = (level + 1) / 2;
        const int rowShift = level / 2;
        const std::int64_t columns = std::int64_t{1} << columnShift;
        const std::int64_t rows = std::int64_t{1} << rowShift;
        const auto wrap = [](std::int64_t lon)
        {
            if (lon > Lon180)
                lon -= FullTurn;
            else if (lon < -Lon180)
                lon += FullTurn;
            return lon;
        };
        // A cell starts at the first unit GetGridCell puts in it (rounding up), so a position inside a
        // node's rectangle always has its grid cell in that node's subtree. Truncating here instead lost
        // query results on cell boundaries whenever a span is not a multiple of the cell count.
        // The counts are powers of two: the rounded-up division is a shift (every term is non-negative).
        const auto start = [](std::int64_t i, std::int64_t span, int shift)
        { return (i * span + (std::int64_t{1} << shift) - 1) >> shift; };
        const std::int64_t w0 = start(x, m_lonSpan, columnShift);
        const std::int64_t e0 = x == columns - 1 ? m_lonSpan : start(x + 1, m_lonSpan, columnShift) - 1;
        const std::int64_t s0 = start(y, m_latSpan, rowShift);
        const std::int64_t n0 = y == rows - 1 ? m_latSpan : start(y + 1, m_latSpan, rowShift) - 1;
        // A span narrower than the cell count leaves cells that no position falls in.
        if (e0 < w0 || n0 < s0)
            return SCylRect();
        const std::int64_t west = wrap(m_extent.west + w0);
        const std::int64_t east = wrap(m_extent.west + e0);
        const std::int64_t south = m_extent.south + s0;
        const std::int64_t north = m_extent.south + n0;
        SCylRect r;
        r.Set(static_cast<std::int32_t>(north), static_cast<std::int32_t>(south), static_cast<std::int32_t>(east),
              static_cast<std::int32_t>(west), 10000000);
        return r;
    }

    // Yields each element whose rectangle meets the query rectangle once: the start node, its subtree
    // level by level (only cells that meet the query), then its ancestors up to the root.
    class CIterator
    {
    public:
        CIterator(const CSpatialIndex& index, const SCylRect& query, C constraint = C{})
            : m_index(index), m_query(query), m_constraint(std::move(constraint))
        {
            if (query.IsEmpty() || index.m_extent.IsEmpty() || !query.Intersects(index.m_extent))
                return;
            m_start = index.GetNodeOfRect(query);
            m_node = m_first = m_start;
            m_end = m_start + 1;
            m_phase = 0;
            m_bucket = index.m_slots[m_start].get();
            // The deepest cells of the query's part of the extent bound the cells it meets on every
            // level. Across 180 degrees the plain walk of each level stays.
            const SCylRect& extent = index.m_extent;
            if (!query.Crosses() && !extent.Crosses())
            {
                const std::int32_t west = std::max(query.west, extent.west);
                const std::int32_t east = std::min(query.east, extent.east);
                const std::int32_t south = std::max(query.south, extent.south);
                const std::int32_t north = std::min(query.north, extent.north);
                if (west <= east && south <= north)
                {
                    const auto [c1, r1] = index.GetGridCell(SCylPoint{south, west});
                    const auto [c2, r2] = index.GetGridCell(SCylPoint{north, east});
                    m_cells = {std::min(c1, c2), std::max(c1, c2), std::min(r1, r2), std::max(r1, r2)};
                    m_prune = true;
                }
            }
        }
        bool Next()
        {
            while (m_phase != 2)
            {
                if (m_bucket)
                {
                    const auto& elements = m_bucket->elements;
                    const std::size_t count = elements.size();
                    constexpr std::size_t lanes = detail::SRectBlock::Lanes;
                    const detail::SRectBlock::SLatitudes latitudes(m_query.south, m_query.north);
                    for (std::size_t i = m_pos; i < count;)
                    {
                        // Most rectangles of a bucket miss a small query in latitude: eight at a time
                        // there, then the full test on those that pass. Blocks run on within a chunk.
                        const std::size_t k = elements.ChunkOf(i);
                        const std::size_t start = elements.ChunkStart(k);
                        const std::size_t stop = std::min(count, elements.ChunkStart(k + 1));
                        const detail::SRectBlock* blocks = elements.Blocks(k);
                        const std::size_t blockCount = (stop - start + lanes - 1) / lanes;
                        std::size_t b = (i - start) / lanes;
                        unsigned mask = blocks[b].LatitudeMask(latitudes) & (0xFFu << (i % lanes));
                        while (true)
                        {
                            for (; mask != 0; mask &= mask - 1)
                            {
                                const int lane = std::countr_zero(mask);
                                const std::size_t j = start + b * lanes + static_cast<std::size_t>(lane);
                                if (j >= count || !blocks[b].Get(lane).Intersects(m_query))
                                    continue;
                                T* element = elements.Data(k)[j - start];
                                if (element->GetCylRect().Intersects(m_query) && m_constraint.Accept(*element))
                                {
                                    m_pos = j + 1;
                                    m_current = element;
                                    return true;
                                }
                            }
                            if (++b >= blockCount)
                                break;
                            mask = blocks[b].LatitudeMask(latitudes);
                        }
                        i = stop;
                    }
                }
                Advance();
            }
            m_current = nullptr;
            return false;
        }
        T* Get() const noexcept { return m_current; }

    private:
        void Advance()
        {
            m_bucket = nullptr;
            m_pos = 0;
            if (m_phase == 0)
            {
                while (true)
                {
                    if (m_listed < 0)
                        ++m_node;
                    else if (++m_listed < m_count)
                        m_node = m_list[static_cast<std::size_t>(m_listed)];
                    else
                        m_node = m_end;
                    if (m_node >= m_end)
                    {
                        m_first *= 2;
                        m_end *= 2;
                        // Nothing lies beyond the highest node that ever held a bucket.
                        if (m_first >= SlotCount || m_first > m_index.m_highest)
                            break;
                        if (!ListLevel())
                            continue;
                    }
                    const SBucket* b = m_index.m_slots[m_node].get();
                    if (b && !b->elements.empty() && b->rect.Intersects(m_query))
                    {
                        m_bucket = b;
                        return;
                    }
                }
                m_phase = 1;
                m_node = m_start;
            }
            m_node /= 2;
            if (m_node < 1)
            {
                m_phase = 2;
                return;
            }
            m_bucket = m_index.m_slots[m_node].get();
        }

        // Starts the level [m_first, m_end): either walks all of it or lists, in ascending order, the
        // nodes of the query's cells (one cell of margin), which a query straddling a split line near
        // the root makes a small part of the level. The order matches the full walk's, so callers that
        // break ties by it see no difference. False when no node is listed.
        bool ListLevel()
        {
            m_listed = -1;
            m_node = m_first;
            if (!m_prune)
                return true;
            const int level = detail::LevelOf(m_first);
            const int columnShift = (Deepest + 1) / 2 - (level + 1) / 2;
            const int rowShift = Deepest / 2 - level / 2;
            const int lastColumn = (1 << ((level + 1) / 2)) - 1;
            const int lastRow = (1 << (level / 2)) - 1;
            const int x0 = std::max((m_cells[0] >> columnShift) - 1, 0);
            const int x1 = std::min((m_cells[1] >> columnShift) + 1, lastColumn);
            const int y0 = std::max((m_cells[2] >> rowShift) - 1, 0);
            const int y1 = std::min((m_cells[3] >> rowShift) + 1, lastRow);
            const int cells = (x1 - x0 + 1) * (y1 - y0 + 1);
            if (cells > MaxListed || 4 * cells > m_end - m_first)
                return true;
            m_count = 0;
            const bool odd = (level & 1) != 0;
            for (int x = x0; x <= x1; ++x)
                for (int y = y0; y <= y1; ++y)
                {
                    const std::uint32_t sx = detail::SpreadBits(static_cast<std::uint32_t>(x));
                    const std::uint32_t sy = detail::SpreadBits(static_cast<std::uint32_t>(y));
                    const int node = (1 << level) + static_cast<int>(odd ? sx + 2 * sy : 2 * sx + sy);
                    if (node >= m_first && node < m_end)
                        m_list[static_cast<std::size_t>(m_count++)] = node;
                }
            std::sort(m_list.begin(), m_list.begin() + m_count);
            m_listed = 0;
            if (m_count == 0)
                return false;
            m_node = m_list[0];
            return true;
        }

        static constexpr int MaxListed = 64;

        const CSpatialIndex& m_index;
        SCylRect m_query;
        C m_constraint;
        // Deepest-grid column and row ranges of the query within the extent: first and last column,
        // first and last row.
        std::array<int, 4> m_cells{};
        bool m_prune = false;
        std::array<int, MaxListed> m_list{};
        int m_count = 0;
        int m_listed = -1; // position in m_list, or -1 while the whole level is walked
        int m_start = 0;
        int m_node = 0;
        int m_first = 0;
        int m_end = 0;
        int m_phase = 2;
        const SBucket* m_bucket = nullptr;
        std::size_t m_pos = 0;
        T* m_current = nullptr;
    };

private:
    bool Inside(const SCylRect& r) const noexcept
    {
        return !r.IsEmpty() && r.west <= r.east && r.west >= m_extent.west && r.east <= m_extent.east &&
               r.south >= m_extent.south && r.north <= m_extent.north && r.south <= r.north;
    }

    // The cell of an offset 0 .. span from the extent's west or south edge: the estimate is off by at
    // most one, which the exact starts correct.
    template <std::size_t N>
    static int CellOf(std::int64_t d, double scale, const std::array<std::int64_t, N>& starts) noexcept
    {
        constexpr int last = static_cast<int>(N) - 2;
        int c = std::min(static_cast<int>(static_cast<double>(d) * scale), last);
        c -= static_cast<int>(d < starts[static_cast<std::size_t>(c)]);
        c += static_cast<int>((c < last) & (d >= starts[static_cast<std::size_t>(c) + 1]));
        return c;
    }

    // The node the descent below reaches for a rectangle inside the extent: down the path to the
    // deepest node holding both corners' cells, as far as buckets are split.
    int NodeByCells(const SCylRect& r) const noexcept
    {
        const int c1 = CellOf(std::int64_t{r.west} - m_extent.west, m_columnScale, m_columnStarts);
        const int c2 = CellOf(std::int64_t{r.east} - m_extent.west, m_columnScale, m_columnStarts);
        const int r1 = CellOf(std::int64_t{r.south} - m_extent.south, m_rowScale, m_rowStarts);
        const int r2 = CellOf(std::int64_t{r.north} - m_extent.south, m_rowScale, m_rowStarts);
        const std::uint32_t a = DeepestNode(c1, r1);
        const std::uint32_t common = a >> std::bit_width(a ^ DeepestNode(c2, r2));
        // Both are on the path to a: the shallower one, the smaller number, is where the descent stops.
        return static_cast<int>(std::min<std::uint32_t>(common, m_stop[a - (1u << Deepest)]));
    }

    // The first unsplit node on the path from the node on the level down to the deepest node a.
    std::uint32_t FirstUnsplit(std::uint32_t a, int level) const noexcept
    {
        std::uint32_t n = a >> (Deepest - level);
        while (level < Deepest && m_split[n])
            n = a >> (Deepest - ++level);
        return n;
    }

    int NodeByDescent(const SCylRect& rect) const noexcept
    {
        int n = 1;
        while (n <= m_highest / 2 && m_slots[n] && m_slots[n]->split)
        {
            // A split bucket's children both hold buckets.
            const bool i0 = rect.Intersects(m_slots[2 * n]->rect);
            const bool i1 = rect.Intersects(m_slots[2 * n + 1]->rect);
            if (i0 && i1)
                break;
            n = i0 ? 2 * n : 2 * n + 1;
        }
        return n;
    }

    std::unique_ptr<SBucket> NewBucket(int node) const
    {
        auto bucket = NewBucket();
        bucket->rect = GetNodeRect(node);
        return bucket;
    }

    static std::uint32_t DeepestNode(int column, int row) noexcept
    {
        // At most 256 columns and rows: one byte each.
        static_assert(Columns <= 256 && Rows <= 256);
        const auto& spread = detail::MortonTables().spread;
        const std::uint32_t c = spread[static_cast<std::uint8_t>(column)];
        const std::uint32_t r = spread[static_cast<std::uint8_t>(row)];
        // The top bit of a code is always a column bit.
        return (1u << Deepest) + ((Deepest & 1) != 0 ? c + 2 * r : 2 * c + r);
    }

    std::array<std::unique_ptr<SBucket>, SlotCount> m_slots{};
    std::array<bool, SlotCount> m_split{};
    // For each deepest node, where the descent towards it stops: its first unsplit ancestor or itself.
    std::array<std::uint16_t, SlotCount / 2> m_stop = [] {
        std::array<std::uint16_t, SlotCount / 2> stop;
        stop.fill(1);
        return stop;
    }();
    bool m_byCells = false;
    std::array<std::int64_t, Columns + 1> m_columnStarts{};
    std::array<std::int64_t, Rows + 1> m_rowStarts{};
    double m_columnScale = 0;
    double m_rowScale = 0;
    SCylRect m_extent;
    std::int32_t m_centreLon = 0;
    std::int64_t m_lonSpan = 0;
    std::int64_t m_latSpan = 0;
    int m_highest = 0;
};
} // namespace geo
