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
#if defined(__linux__)
#include <sys/mman.h>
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
        SLatitudes(std::int32_t s, std::int32_t n) noexcept
            : south(_mm_set1_epi32(s)), north(_mm_set1_epi32(n))
        {
        }
        __m128i south;
        __m128i north;
#else
        SLatitudes(std::int32_t s, std::int32_t n) noexcept : south(s), north(n) {}
        std::int32_t south;
        std::int32_t north;
#endif
    };
    // Whether some lane may meet the latitudes: the first test of every block, so kept short.
    bool AnyLatitude(const SLatitudes& q) const noexcept
    {
#if defined(__SSE2__)
        return _mm_movemask_ps(_mm_castsi128_ps(_mm_and_si128(Missed(0, q), Missed(4, q)))) != 0xF;
#else
        return LatitudeMask(q) != 0;
#endif
    }
    // Bit k set when lane k may meet the latitudes.
    unsigned LatitudeMask(const SLatitudes& q) const noexcept
    {
#if defined(__SSE2__)
        const auto bits = [](__m128i v)
        { return static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(v))); };
        return ~(bits(Missed(0, q)) | (bits(Missed(4, q)) << 4)) & 0xFFu;
#else
        unsigned mask = 0;
        for (std::size_t i = 0; i < south.size(); ++i)
            mask |= static_cast<unsigned>((north[i] >= q.south) & (south[i] <= q.north)) << i;
        return mask;
#endif
    }

private:
#if defined(__SSE2__)
    // All ones in each of the four lanes from `at` that lies wholly south or north of the latitudes.
    __m128i Missed(std::size_t at, const SLatitudes& q) const noexcept
    {
        const __m128i s = _mm_load_si128(reinterpret_cast<const __m128i*>(south.data() + at));
        const __m128i n = _mm_load_si128(reinterpret_cast<const __m128i*>(north.data() + at));
        return _mm_or_si128(_mm_cmpgt_epi32(q.south, n), _mm_cmpgt_epi32(s, q.north));
    }
#endif
};

// Memory for one index's buckets, handed out in slabs and released all at once with the index: a
// build of many buckets makes few allocations and frees nothing on the way.
class CArena
{
public:
    static constexpr std::size_t Alignment = alignof(SRectBlock);

    CArena() = default;
    CArena(const CArena&) = delete;
    CArena& operator=(const CArena&) = delete;
    ~CArena()
    {
        for (const SSlab& slab : m_slabs)
            ::operator delete (slab.memory, std::align_val_t{slab.alignment});
    }

    void* Allocate(std::size_t bytes)
    {
        bytes = (bytes + Alignment - 1) / Alignment * Alignment;
        if (bytes > m_left)
        {
            // Slabs grow with what the index holds, so that a small index stays small. A large one
            // takes slabs of whole huge pages: each first touch of a small page costs a fault, and
            // a large build touches thousands.
            const bool huge = m_total >= HugeSlab;
            const std::size_t unit = huge ? HugeSlab : Alignment;
            const std::size_t standard = huge ? HugeSlab : std::clamp(m_total, MinSlab, MaxSlab);
            const std::size_t size = (std::max(bytes, standard) + unit - 1) / unit * unit;
            m_slabs.reserve(m_slabs.size() + 1);
            char* slab = static_cast<char*>(::operator new (size, std::align_val_t{unit}));
            m_slabs.push_back({slab, unit});
#if defined(__linux__) && defined(MADV_HUGEPAGE)
            if (huge)
                (void)madvise(slab, size, MADV_HUGEPAGE); // a hint: without huge pages all still works
#endif
            m_total += size;
            // A request larger than a slab gets one of its own; the current slab stays in use.
            if (bytes > standard && m_left != 0)
                return slab;
            m_next = slab;
            m_left = size;
        }
        void* p = m_next;
        m_next += bytes;
        m_left -= bytes;
        return p;
    }

private:
    struct SSlab
    {
        void* memory;
        std::size_t alignment;
    };
    static constexpr std::size_t MinSlab = 4096;
    // Below the size the C library maps from the system on its own: freed slabs serve the next index.
    static constexpr std::size_t MaxSlab = std::size_t{1} << 16;
    static constexpr std::size_t HugeSlab = std::size_t{1} << 21;

    std::vector<SSlab> m_slabs;
    char* m_next = nullptr;
    std::size_t m_left = 0;
    std::size_t m_total = 0;
};

// A bucket's elements with a copy of each one's rectangle as inserted. Storage grows by chunks that
// double in size and never move: chunk k holds places 8 (2^k - 1) .. 8 (2^(k+1) - 1) - 1 as 2^k blocks
// of rectangles, then the element pointers, then the next chunk's address. Chunks come from the
// index's arena, or from the heap without one. Reads like a sequence of element pointers.
template <class T> class CBucketElements
{
    static constexpr std::size_t Lanes = SRectBlock::Lanes;

public:
    // One chunk of a bucket while walking it.
    struct SChunk
    {
        SRectBlock* blocks = nullptr;
        std::size_t k = 0;

        std::size_t Start() const noexcept { return ChunkStart(k); }
        std::size_t End() const noexcept { return ChunkStart(k + 1); }
        T** Data() const noexcept { return reinterpret_cast<T**>(blocks + (std::size_t{1} << k)); }
        SChunk Next() const noexcept
        {
            return {*reinterpret_cast<SRectBlock**>(Data() + (Lanes << k)), k + 1};
        }
    };

    class CIterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T*;
        using difference_type = std::ptrdiff_t;
        using pointer = T* const*;
        using reference = T* const&;

        CIterator() = default;
        CIterator(SChunk chunk, std::size_t i) noexcept : m_chunk(chunk), m_i(i) {}
        reference operator*() const noexcept { return m_chunk.Data()[m_i - m_chunk.Start()]; }
        CIterator& operator++() noexcept
        {
            if (++m_i == m_chunk.End())
                m_chunk = m_chunk.Next();
            return *this;
        }
        CIterator operator++(int) noexcept
        {
            CIterator old = *this;
            ++*this;
            return old;
        }
        friend bool operator==(const CIterator& a, const CIterator& b) noexcept { return a.m_i == b.m_i; }

    private:
        SChunk m_chunk;
        std::size_t m_i = 0;
    };

    explicit CBucketElements(CArena* arena = nullptr) noexcept : m_arena(arena) {}
    CBucketElements(const CBucketElements&) = delete;
    CBucketElements& operator=(const CBucketElements&) = delete;
    ~CBucketElements()
    {
        if (m_arena)
            return;
        for (SChunk c = First(); c.blocks != nullptr;)
        {
            const SChunk next = c.Next();
            ::operator delete (c.blocks, std::align_val_t{CArena::Alignment});
            c = next;
        }
    }

    std::size_t size() const noexcept { return m_size; }
    bool empty() const noexcept { return m_size == 0; }
    T* operator[](std::size_t i) const noexcept
    {
        const SChunk c = ChunkAt(i);
        return c.Data()[i - c.Start()];
    }
    CIterator begin() const noexcept { return CIterator(First(), 0); }
    CIterator end() const noexcept { return CIterator(SChunk{}, m_size); }

    static std::size_t ChunkStart(std::size_t k) noexcept { return Lanes * ((std::size_t{1} << k) - 1); }
    SChunk First() const noexcept { return {m_first, 0}; }

    SCylRect GetRect(std::size_t i) const noexcept
    {
        const SChunk c = ChunkAt(i);
        const std::size_t at = i - c.Start();
        return c.blocks[at / Lanes].Get(static_cast<int>(at % Lanes));
    }

    void Reserve(std::size_t capacity)
    {
        while (m_capacity < capacity)
            AddChunk();
    }
    // False when bounds are kept and no element meets the query because the bounds of all of them
    // miss it. Empty rectangles meet nothing and are left out; one across 180 degrees takes every
    // longitude.
    bool MayMeet(const SCylRect& query) const noexcept
    {
        if (!m_bounded)
            return true;
        if (m_south > m_north || query.north < m_south || query.south > m_north)
            return false;
        SCylRect bound;
        bound.north = m_north;
        bound.south = m_south;
        bound.west = m_west;
        bound.east = m_east;
        return bound.Intersects(query);
    }
    // Starts keeping bounds, made from the elements present; Widen keeps them for later ones.
    void KeepBounds() noexcept
    {
        m_bounded = true;
        m_south = m_west = INT32_MAX;
        m_north = m_east = INT32_MIN;
        for (std::size_t i = 0; i < m_size; ++i)
            Widen(GetRect(i));
    }
    void Widen(const SCylRect& rect) noexcept
    {
        if (rect.IsEmpty())
            return;
        m_south = std::min(m_south, rect.south);
        m_north = std::max(m_north, rect.north);
        m_west = std::min(m_west, rect.Crosses() ? -Lon180 : rect.west);
        m_east = std::max(m_east, rect.Crosses() ? Lon180 : rect.east);
    }

    void PushBack(T* element, const SCylRect& rect)
    {
        const std::size_t at = m_size - m_tailStart;
        if (at >= m_tailCapacity) [[unlikely]]
        {
            PushBackSlow(element, rect);
            return;
        }
        m_tail.blocks[at / Lanes].Set(static_cast<int>(at % Lanes), rect);
        m_tailData[at] = element;
        ++m_size;
    }
    // Moves the last element into place i and drops the last place.
    void RemoveBySwap(std::size_t i) noexcept
    {
        const std::size_t last = m_size - 1;
        const SChunk c = ChunkAt(last);
        const std::size_t at = last - c.Start();
        Set(i, c.Data()[at], c.blocks[at / Lanes].Get(static_cast<int>(at % Lanes)));
        c.blocks[at / Lanes].Clear(static_cast<int>(at % Lanes));
        m_size = last;
    }

private:
    // After removals that left the last chunk, or with it full.
    void PushBackSlow(T* element, const SCylRect& rect)
    {
        if (m_size < m_tailStart)
        {
            Set(m_size++, element, rect);
            return;
        }
        AddChunk();
        PushBack(element, rect);
    }
    SChunk ChunkAt(std::size_t i) const noexcept
    {
        if (i >= m_tailStart)
            return m_tail;
        SChunk c = First();
        while (i >= c.End())
            c = c.Next();
        return c;
    }
    void Set(std::size_t i, T* element, const SCylRect& rect) noexcept
    {
        const SChunk c = ChunkAt(i);
        const std::size_t at = i - c.Start();
        c.blocks[at / Lanes].Set(static_cast<int>(at % Lanes), rect);
        c.Data()[at] = element;
    }
    void AddChunk()
    {
        const std::size_t k = m_first ? m_tail.k + 1 : 0;
        const std::size_t blocks = std::size_t{1} << k;
        const std::size_t bytes = blocks * (sizeof(SRectBlock) + Lanes * sizeof(T*)) + sizeof(SRectBlock*);
        void* memory =
            m_arena ? m_arena->Allocate(bytes) : ::operator new (bytes, std::align_val_t{CArena::Alignment});
        const SChunk chunk{static_cast<SRectBlock*>(memory), k};
        for (std::size_t b = 0; b < blocks; ++b)
            for (int lane = 0; lane < static_cast<int>(Lanes); ++lane)
                chunk.blocks[b].Clear(lane);
        *reinterpret_cast<SRectBlock**>(chunk.Data() + (Lanes << k)) = nullptr;
        if (m_first)
            *reinterpret_cast<SRectBlock**>(m_tail.Data() + (Lanes << m_tail.k)) = chunk.blocks;
        else
            m_first = chunk.blocks;
        m_tail = chunk;
        m_tailData = chunk.Data();
        m_tailStart = chunk.Start();
        m_tailCapacity = Lanes << k;
        m_capacity = chunk.End();
    }

    // The last chunk, its pointers, first place and place count: what appends need.
    SChunk m_tail;
    T** m_tailData = nullptr;
    std::size_t m_tailStart = 0;
    std::size_t m_tailCapacity = 0;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
    SRectBlock* m_first = nullptr;
    CArena* m_arena = nullptr;
    bool m_bounded = false;
    std::int32_t m_south = INT32_MAX;
    std::int32_t m_north = INT32_MIN;
    std::int32_t m_west = INT32_MAX;
    std::int32_t m_east = INT32_MIN;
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
        explicit SBucket(detail::CArena* arena = nullptr) noexcept : elements(arena) {}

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
    ~CSpatialIndex()
    {
        for (SBucket* bucket : m_slots)
            if (bucket)
                bucket->~SBucket();
    }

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
        return node > 0 && node < SlotCount ? m_slots[node] : nullptr;
    }

    void Insert(T* element)
    {
        const SCylRect& rect = element->GetCylRect();
        const int n = m_byCells && Inside(rect) ? NodeByCells(rect) : NodeByDescent(rect);
        auto& slot = m_slots[n];
        if (!slot)
            slot = NewBucket(n);
        slot->elements.PushBack(element, rect);
        if (slot->split)
            slot->elements.Widen(rect);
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
        // A bucket splits as it reaches B elements: its marks fit on the stack.
        const std::size_t size = bucket.elements.size();
        std::array<char, 2 * B> few;
        std::vector<char> many;
        char* const stays = size <= few.size() ? few.data() : (many.resize(size), many.data());
        std::fill(stays, stays + size, char{1});
        std::size_t left = size;
        for (std::size_t i = 0; i < size; ++i)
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
            stays[i] = stays[--left];
        }
        // What stays in a split bucket straddles its children: usually a thin band worth skipping.
        bucket.elements.KeepBounds();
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
        std::int64_t row =
            m_latSpan > 0 ? (static_cast<std::int64_t>(p.lat) - m_extent.south) * Rows / m_latSpan : 0;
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
        r.Set(static_cast<std::int32_t>(north), static_cast<std::int32_t>(south),
              static_cast<std::int32_t>(east), static_cast<std::int32_t>(west), 10000000);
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
            m_bucket = index.m_slots[m_start];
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
                if (m_bucket && m_bucket->elements.MayMeet(m_query))
                {
                    const std::size_t count = m_bucket->elements.size();
                    constexpr std::size_t lanes = detail::SRectBlock::Lanes;
                    const detail::SRectBlock::SLatitudes latitudes(m_query.south, m_query.north);
                    if (!m_chunk.blocks)
                        m_chunk = m_bucket->elements.First();
                    while (m_pos < count)
                    {
                        // Most rectangles of a bucket miss a small query in latitude: eight at a time
                        // there, then the full test on those that pass.
                        const std::size_t start = m_chunk.Start();
                        const std::size_t stop = std::min(count, m_chunk.End());
                        const std::size_t blockCount = (stop - start + lanes - 1) / lanes;
                        const detail::SRectBlock* blocks = m_chunk.blocks;
                        std::size_t b = (m_pos - start) / lanes;
                        unsigned mask = b < blockCount
                                            ? blocks[b].LatitudeMask(latitudes) & (0xFFu << (m_pos % lanes))
                                            : 0;
                        while (b < blockCount)
                        {
                            for (; mask != 0; mask &= mask - 1)
                            {
                                const int lane = std::countr_zero(mask);
                                const std::size_t j = start + b * lanes + static_cast<std::size_t>(lane);
                                if (j >= count || !blocks[b].Get(lane).Intersects(m_query))
                                    continue;
                                T* element = m_chunk.Data()[j - start];
                                if (element->GetCylRect().Intersects(m_query) &&
                                    m_constraint.Accept(*element))
                                {
                                    m_pos = j + 1;
                                    m_current = element;
                                    return true;
                                }
                            }
                            while (++b < blockCount && !blocks[b].AnyLatitude(latitudes))
                            {
                            }
                            if (b < blockCount)
                                mask = blocks[b].LatitudeMask(latitudes);
                        }
                        m_pos = stop;
                        if (m_pos < count)
                            m_chunk = m_chunk.Next();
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
            m_chunk = {};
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
                    const SBucket* b = m_index.m_slots[m_node];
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
            m_bucket = m_index.m_slots[m_node];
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
        // The chunk of m_bucket that holds place m_pos, or none before the first.
        typename detail::CBucketElements<T>::SChunk m_chunk;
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

    SBucket* NewBucket(int node)
    {
        // Its storage comes with its first element: a split makes children that often stay empty.
        auto* bucket = new (m_arena.Allocate(sizeof(SBucket))) SBucket(&m_arena);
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

    // Holds the buckets and their elements.
    detail::CArena m_arena;
    std::array<SBucket*, SlotCount> m_slots{};
    std::array<bool, SlotCount> m_split{};
    // For each deepest node, where the descent towards it stops: its first unsplit ancestor or itself.
    std::array<std::uint16_t, SlotCount / 2> m_stop = []
    {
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
