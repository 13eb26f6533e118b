#include "vc/FaceGraph.h"

#include "vc/PlainBounds.h"
#include "vc/PolygonSplit.h"
#include "vc/Predicates.h"
#include "vc/Ring.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <functional>
#include <type_traits>

namespace vc
{
namespace
{
// Slots (16 bytes each) a thread keeps for its next map at most.
constexpr std::size_t MaxKeptSlots = std::size_t{1} << 18;
// Vertices whose lists a thread keeps room for, for its next graph, at most.
constexpr std::size_t MaxKeptVertices = std::size_t{1} << 18;

using Neighbours = std::span<CFaceGraph::SNeighbour>;
using ConstNeighbours = std::span<const CFaceGraph::SNeighbour>;

// A plain loop, which inlines where std::find_if over a span did not.
template <class List> [[gnu::always_inline]] inline auto FindEntry(List list, int vertex)
{
    auto e = list.begin();
    while (e != list.end() && e->vertex != vertex)
        ++e;
    return e;
}

// The doubled area of a walk's unwrapped positions as SPart::GetArea2 gives it, summed step by step as
// the walk goes: the exact sum of every step's cross product, rounded once. Each product of a latitude
// and a longitude is under 2^61, so a step's difference fits in 64 bits.
class CWalkArea2
{
public:
    explicit CWalkArea2(const CPolygon::SVertex& first) noexcept
        : m_firstLat(first.unwrappedLat), m_firstLon(first.unwrappedLon), m_lat(m_firstLat), m_lon(m_firstLon)
    {
    }
    [[gnu::always_inline]] void Step(const CPolygon::SVertex& to) noexcept
    {
        m_sum += std::int64_t{to.unwrappedLon} * m_lat - std::int64_t{to.unwrappedLat} * m_lon;
        m_lat = to.unwrappedLat;
        m_lon = to.unwrappedLon;
    }
    // Steps over the vertices numbered first .. first + count - 1, writing their numbers to out. Out of
    // line, with the sums in locals: inside the walk's loop they lived on the stack. Two steps' differences
    // sum to under 2^63, so each pair goes into the wide sum once.
    [[gnu::noinline]] void StepStretch(const CPolygon::SVertex* vertices, std::int32_t first,
                                       std::int32_t count, std::int32_t* out) noexcept
    {
        __extension__ __int128 sum = m_sum;
        std::int64_t lat = m_lat, lon = m_lon;
        const CPolygon::SVertex* q = vertices + first;
        std::int32_t k = 0;
        for (; k + 1 < count; k += 2, q += 2)
        {
            out[k] = first + k;
            out[k + 1] = first + k + 1;
            const std::int64_t lat1 = q[0].unwrappedLat, lon1 = q[0].unwrappedLon;
            const std::int64_t lat2 = q[1].unwrappedLat, lon2 = q[1].unwrappedLon;
            sum += (lon1 * lat - lat1 * lon) + (lon2 * lat1 - lat2 * lon1);
            lat = lat2;
            lon = lon2;
        }
        if (k < count)
        {
            out[k] = first + k;
            const std::int64_t lat1 = q->unwrappedLat, lon1 = q->unwrappedLon;
            sum += lon1 * lat - lat1 * lon;
            lat = lat1;
            lon = lon1;
        }
        m_sum = sum;
        m_lat = static_cast<std::int32_t>(lat);
        m_lon = static_cast<std::int32_t>(lon);
    }
    // Closed back to the first position, over a walk of this many vertices.
    double Get(std::size_t count) const noexcept
    {
        if (count < 3)
            return 0;
        return static_cast<double>(m_sum +
                                   (std::int64_t{m_firstLon} * m_lat - std::int64_t{m_firstLat} * m_lon));
    }

private:
    __extension__ __int128 m_sum = 0;
    std::int32_t m_firstLat, m_firstLon, m_lat, m_lon;
};

// Vertices lowest first, each queued at most once at a time: the order a std::set of candidates
// holding every vertex at first gives. Those not yet reached are pending without being stored; a
// vertex queued again lies below the cursor, so the heap always goes first.
class CLowestFirst
{
public:
    explicit CLowestFirst(std::size_t count) : m_end(static_cast<std::int32_t>(count)), m_queued(count, 0) {}
    void Push(std::int32_t v)
    {
        if (v >= m_cursor || m_queued[static_cast<std::size_t>(v)])
            return;
        m_queued[static_cast<std::size_t>(v)] = 1;
        m_heap.push_back(v);
        std::push_heap(m_heap.begin(), m_heap.end(), std::greater<>());
    }
    // The next vertex, -1 when none is left. Vertices not yet reached that `wanted` refuses are passed
    // over: looked at in turn they would have been let go unchanged. `skip(v)` gives the first vertex
    // from v on that `wanted` might take, those between being refused for certain.
    template <class Wanted, class Skip> std::int32_t Pop(const Wanted& wanted, const Skip& skip)
    {
        if (m_heap.empty())
        {
            m_cursor = std::min(skip(m_cursor), m_end);
            while (m_cursor < m_end && !wanted(m_cursor))
                m_cursor = std::min(skip(m_cursor + 1), m_end);
            return m_cursor < m_end ? m_cursor++ : -1;
        }
        std::pop_heap(m_heap.begin(), m_heap.end(), std::greater<>());
        const std::int32_t v = m_heap.back();
        m_heap.pop_back();
        m_queued[static_cast<std::size_t>(v)] = 0;
        return v;
    }

private:
    std::int32_t m_cursor = 0;
    std::int32_t m_end = 0;
    std::vector<std::int32_t> m_heap;
    std::vector<char> m_queued;
};
} // namespace

CFaceGraph::CFaceGraph(const CPolygon& polygon) : m_polygon(polygon)
{
    SStorage& spare = Spare();
    m_lists.swap(spare.lists);
    m_pool.swap(spare.pool);
    m_runOf.swap(spare.runOf);
    m_runOf.clear();
    // Each vertex starts with room for two neighbours, as most have (their ring's), in vertex order: the
    // lists then move only at the cut vertices. The last graph's entries and lists are kept where they
    // fit rather than set afresh: every list is set below, and an entry is read only within its list's
    // size.
    const std::size_t n = polygon.GetVertices().size();
    m_pool.reserve(3 * n + 16);
    m_pool.resize(2 * n);
    m_lists.resize(n);
    for (std::size_t v = 0; v < n; ++v)
        m_lists[v] = SList{static_cast<std::int32_t>(2 * v), 0, 2};
    m_marked.assign(n / 64 + 1, 0);
}

CFaceGraph::~CFaceGraph()
{
    SStorage& spare = Spare();
    if (m_lists.capacity() > spare.lists.capacity() && m_lists.capacity() <= MaxKeptVertices)
        m_lists.swap(spare.lists);
    if (m_pool.capacity() > spare.pool.capacity() && m_pool.capacity() <= 4 * MaxKeptVertices)
        m_pool.swap(spare.pool);
    if (m_runOf.capacity() > spare.runOf.capacity() && m_runOf.capacity() <= MaxKeptVertices)
        m_runOf.swap(spare.runOf);
}

CFaceGraph::SStorage& CFaceGraph::Spare() noexcept
{
    thread_local SStorage spare;
    return spare;
}

void CFaceGraph::InsertAt(int vertex, std::size_t position, const SNeighbour& entry)
{
    Touch(vertex);
    const auto v = static_cast<std::size_t>(vertex);
    if (v >= m_lists.size())
        m_lists.resize(
            std::max(v + 1, std::max<std::size_t>(m_polygon.GetVertices().size(), 2 * m_lists.size())));
    SList& l = m_lists[v];
    if (l.size == l.capacity)
    {
        const std::int32_t capacity = std::max<std::int32_t>(2, 2 * l.capacity);
        const auto offset = static_cast<std::int32_t>(m_pool.size());
        m_pool.resize(m_pool.size() + static_cast<std::size_t>(capacity));
        std::copy_n(m_pool.begin() + l.offset, l.size, m_pool.begin() + offset);
        l.offset = offset;
        l.capacity = capacity;
    }
    if (l.size == 0)
        ++m_vertexCount;
    const auto first = m_pool.begin() + l.offset;
    std::copy_backward(first + static_cast<std::ptrdiff_t>(position), first + l.size, first + l.size + 1);
    first[static_cast<std::ptrdiff_t>(position)] = entry;
    ++l.size;
    ++m_entries;
}

[[gnu::always_inline]] inline void CFaceGraph::EraseAt(int vertex, std::size_t position, bool mark)
{
    if (mark)
        Touch(vertex);
    else
        TouchRun(vertex);
    SList& l = m_lists[static_cast<std::size_t>(vertex)];
    const auto first = m_pool.begin() + l.offset;
    const auto at = static_cast<std::ptrdiff_t>(position);
    // Most lists hold two or three: a single entry after the one erased is moved by hand, where the
    // general copy calls out to move a few bytes.
    if (l.size - at == 2)
        first[at] = first[at + 1];
    else if (l.size - at > 2)
        std::copy(first + at + 1, first + l.size, first + at);
    --l.size;
    --m_entries;
    if (l.size == 0)
        --m_vertexCount;
}

void CFaceGraph::ClearList(int vertex)
{
    SList& l = m_lists[static_cast<std::size_t>(vertex)];
    if (l.size == 0)
        return;
    Touch(vertex);
    m_entries -= static_cast<std::size_t>(l.size);
    --m_vertexCount;
    l.size = 0;
}

void CFaceGraph::MarkBeyond(std::size_t vertex)
{
    m_marked.resize(std::max(vertex / 64 + 1, 2 * m_marked.size()), 0);
    m_marked[vertex / 64] |= std::uint64_t{1} << (vertex % 64);
}

std::size_t CFaceGraph::NextMarked(std::size_t from, std::size_t end) const noexcept
{
    const std::size_t words = std::min(m_marked.size(), (end + 63) / 64);
    std::size_t w = from / 64;
    if (w >= words)
        return end;
    std::uint64_t bits = m_marked[w] & (~std::uint64_t{0} << (from % 64));
    while (bits == 0)
    {
        if (++w == words)
            return end;
        bits = m_marked[w];
    }
    return std::min(end, w * 64 + static_cast<std::size_t>(std::countr_zero(bits)));
}

int CFaceGraph::NextVertex(int from) const noexcept
{
    for (auto v = static_cast<std::size_t>(std::max(from, 0)); v < m_lists.size(); ++v)
        if (m_lists[v].size != 0)
            return static_cast<int>(v);
    return -1;
}

void CFaceGraph::AddEdge(int from, int to, int kind)
{
    if (from < 0)
        return;
    const ConstNeighbours list = List(from);
    if (FindEntry(list, to) != list.end())
        return;
    const SNeighbour entry{to, kind != eRingBackward, kind != eRingForward};
    if (list.size() < 2)
    {
        InsertAt(from, list.size(), entry);
        return;
    }
    const geo::SCylPoint v = At(from), a = At(to);
    for (std::size_t i = 0; i < list.size(); ++i)
    {
        const geo::SCylPoint p = At(list[i == 0 ? list.size() - 1 : i - 1].vertex);
        const geo::SCylPoint c = At(list[i].vertex);
        const bool takes = ClockwiseTurn(p, v, c) == 1
                               ? ClockwiseTurn(v, a, p) == 1 && ClockwiseTurn(v, a, c) == -1
                               : ClockwiseTurn(v, a, p) == 1 || ClockwiseTurn(v, a, c) == -1;
        if (takes)
        {
            InsertAt(from, i, entry);
            return;
        }
    }
}

void CFaceGraph::Unlink(int v, int w)
{
    const ConstNeighbours list = List(v);
    const auto entry = FindEntry(list, w);
    if (entry != list.end())
        EraseAt(v, static_cast<std::size_t>(entry - list.begin()));
}

namespace
{
// An entry as one word: the vertex in the low half, then leave and arrive a byte each.
static_assert(sizeof(CFaceGraph::SNeighbour) == 8 && offsetof(CFaceGraph::SNeighbour, leave) == 4 &&
              offsetof(CFaceGraph::SNeighbour, arrive) == 5 && std::endian::native == std::endian::little &&
              std::is_trivially_copyable_v<CFaceGraph::SNeighbour>);
constexpr std::uint64_t LeaveOnly = std::uint64_t{1} << 32;
constexpr std::uint64_t ArriveOnly = std::uint64_t{1} << 40;

// Whether a vertex's list holds its ring's edges alone: forward only to the next vertex and backward only
// from the one before.
inline bool IsPlainRingVertex(const CFaceGraph::SNeighbour* e, std::int32_t size, std::int32_t next,
                              std::int32_t prev) noexcept
{
    return size == 2 && (e[0].vertex == next
                             ? e[0].leave && !e[0].arrive && e[1].vertex == prev && !e[1].leave && e[1].arrive
                             : e[0].vertex == prev && !e[0].leave && e[0].arrive && e[1].vertex == next &&
                                   e[1].leave && !e[1].arrive);
}
} // namespace

void CFaceGraph::AddRingEdges()
{
    // A vertex's list gains its forward edge when its own turn comes and its backward edge when its
    // predecessor's does: the backward one first, except at a ring's first vertex. A list still empty
    // then takes both in place, as most do; any other goes through AddEdge in that order.
    // Ring by ring: each vertex's edges touch only its own list, so the order across rings does not
    // matter, and the ring is not looked up again for every vertex.
    std::size_t placed = 0;
    const auto add = [&](int vertex, int prev, int next, bool first)
    {
        SList& l = m_lists[static_cast<std::size_t>(vertex)];
        if (l.size == 0 && next != prev)
        {
            // Field by field: a whole entry was put together on the stack for its padding.
            SNeighbour* const list = m_pool.data() + l.offset;
            SNeighbour& forward = list[first ? 0 : 1];
            SNeighbour& backward = list[first ? 1 : 0];
            forward.vertex = next;
            forward.leave = true;
            forward.arrive = false;
            backward.vertex = prev;
            backward.leave = false;
            backward.arrive = true;
            l.size = 2;
            ++placed;
        }
        else if (first)
        {
            AddEdge(vertex, next, eRingForward);
            AddEdge(vertex, prev, eRingBackward);
        }
        else
        {
            AddEdge(vertex, prev, eRingBackward);
            AddEdge(vertex, next, eRingForward);
        }
    };
    for (const CPolygon::SRing& ring : m_polygon.GetRings())
    {
        if (ring.count < 2)
            continue;
        const int last = ring.first + ring.count - 1;
        add(ring.first, last, ring.first + 1, true);
        // Between the ring's ends the neighbours are the vertices either side: an empty list takes its
        // two entries as two words (the room AddEdge may move when it grows the pool).
        SList* const lists = m_lists.data();
        SNeighbour* pool = m_pool.data();
        for (int vertex = ring.first + 1; vertex < last; ++vertex)
        {
            SList& l = lists[vertex];
            if (l.size == 0) [[likely]]
            {
                const std::uint64_t entries[2] = {static_cast<std::uint32_t>(vertex - 1) | ArriveOnly,
                                                  static_cast<std::uint32_t>(vertex + 1) | LeaveOnly};
                std::memcpy(pool + l.offset, entries, sizeof entries);
                l.size = 2;
                ++placed;
            }
            else
            {
                add(vertex, vertex - 1, vertex + 1, false);
                pool = m_pool.data();
            }
        }
        add(last, last - 1, ring.first, false);
    }
    m_vertexCount += placed;
    m_entries += 2 * placed;
    m_plainUnmarked = true;
}

void CFaceGraph::PruneDeadEnds()
{
    // Always the lowest vertex that qualifies, as a rescan from the first would find, but only
    // vertices whose lists changed are looked at again.
    CLowestFirst candidates(m_lists.size());
    const auto single = [this](std::int32_t v) { return m_lists[static_cast<std::size_t>(v)].size == 1; };
    // An unmarked vertex holds its ring's two entries or none.
    const auto marked = [this](std::int32_t v)
    { return static_cast<std::int32_t>(NextMarked(static_cast<std::size_t>(v), m_lists.size())); };
    for (std::int32_t v; (v = candidates.Pop(single, marked)) != -1;)
    {
        int a = -1;
        if (!IsDeadEnd(v, a))
            continue;
        Unlink(a, v);
        Unlink(v, a);
        if (!List(a).empty())
            candidates.Push(a);
    }
}

void CFaceGraph::RemoveStraightCutVertices()
{
    CLowestFirst candidates(m_lists.size());
    // Only a vertex with two neighbours, each both ways, can go: the scan passes over the plain ring
    // vertices, nearly all of them, without taking each out to be refused.
    const auto pair = [this](std::int32_t v)
    {
        const SList& l = m_lists[static_cast<std::size_t>(v)];
        if (l.size != 2)
            return false;
        const SNeighbour* const e = m_pool.data() + l.offset;
        return e[0].leave && e[0].arrive && e[1].leave && e[1].arrive;
    };
    const auto marked = [this](std::int32_t v)
    { return static_cast<std::int32_t>(NextMarked(static_cast<std::size_t>(v), m_lists.size())); };
    for (std::int32_t v; (v = candidates.Pop(pair, marked)) != -1;)
    {
        const ConstNeighbours list = List(v);
        if (list.size() != 2 || !list[0].leave || !list[0].arrive || !list[1].leave || !list[1].arrive)
            continue;
        const int n0 = list[0].vertex, n1 = list[1].vertex;
        if (Orientation(At(n0), At(n1), At(v)) != 0 || !IsBetween(At(n0), At(n1), At(v)))
            continue;
        Unlink(n0, v);
        Unlink(n1, v);
        Unlink(v, n0);
        Unlink(v, n1);
        AddEdge(n0, n1, eCut);
        AddEdge(n1, n0, eCut);
        candidates.Push(n0);
        candidates.Push(n1);
    }
}

std::size_t CEdgeFaceMap::Find(std::uint64_t key) const noexcept
{
    if (m_count == 0)
        return None;
    for (std::size_t k = Home(key);; k = (k + 1) & (m_slots.size() - 1))
    {
        if (m_slots[k].key == key)
            return m_slots[k].face;
        if (m_slots[k].key == Free)
            return None;
    }
}

void CEdgeFaceMap::Set(std::uint64_t key, std::size_t face)
{
    if ((m_count + 1) * 2 > m_slots.size())
        Grow();
    for (std::size_t k = Home(key);; k = (k + 1) & (m_slots.size() - 1))
    {
        if (m_slots[k].key == key)
        {
            m_slots[k].face = face;
            return;
        }
        if (m_slots[k].key == Free)
        {
            m_slots[k] = {key, face};
            ++m_count;
            return;
        }
    }
}

void CEdgeFaceMap::Erase(std::uint64_t key) noexcept
{
    if (m_count == 0)
        return;
    const std::size_t mask = m_slots.size() - 1;
    std::size_t k = Home(key);
    while (m_slots[k].key != key)
    {
        if (m_slots[k].key == Free)
            return;
        k = (k + 1) & mask;
    }
    // Later entries of the probe run move back into the gap, so that no search stops at it early.
    for (std::size_t j = (k + 1) & mask; m_slots[j].key != Free; j = (j + 1) & mask)
    {
        const std::size_t home = Home(m_slots[j].key);
        // The entry at j may fill the gap at k only when its home does not lie cyclically in (k, j].
        if (((j - home) & mask) >= ((j - k) & mask))
        {
            m_slots[k] = m_slots[j];
            k = j;
        }
    }
    m_slots[k].key = Free;
    --m_count;
}

void CEdgeFaceMap::Grow()
{
    std::vector<SSlot> old = std::move(m_slots);
    m_slots = TakeSlots(std::max<std::size_t>(64, old.size() * 2));
    m_count = 0;
    for (const SSlot& slot : old)
        if (slot.key != Free)
            Set(slot.key, slot.face);
    GiveBack(old);
}

CEdgeFaceMap::~CEdgeFaceMap()
{
    GiveBack(m_slots);
}

void CEdgeFaceMap::Reserve(std::size_t count)
{
    // Set grows past half full.
    const std::size_t size = std::max<std::size_t>(64, std::bit_ceil(2 * count));
    if (m_count != 0 || m_slots.size() >= size)
        return;
    GiveBack(m_slots);
    m_slots = TakeSlots(size);
}

std::vector<CEdgeFaceMap::SSlot> CEdgeFaceMap::TakeSlots(std::size_t n)
{
    std::vector<SSlot> storage;
    if (SpareSlots().capacity() >= n)
        storage.swap(SpareSlots());
    storage.assign(n, SSlot{});
    return storage;
}

void CEdgeFaceMap::GiveBack(std::vector<SSlot>& storage) noexcept
{
    // The larger of the two stays; the other is freed with its owner.
    if (storage.capacity() > SpareSlots().capacity() && storage.capacity() <= MaxKeptSlots)
        storage.swap(SpareSlots());
}

std::vector<CEdgeFaceMap::SSlot>& CEdgeFaceMap::SpareSlots() noexcept
{
    thread_local std::vector<SSlot> spare;
    return spare;
}

void CFaceGraph::FindRuns()
{
    m_looseMarked = false;
    if (!m_plainUnmarked)
    {
        FindRunsOneByOne();
        return;
    }
    // Only the marked vertices can break a ring into runs: each ring's runs are the stretches between
    // them that hold none of its cut vertices, in the order the walk from the ring's first vertex finds
    // them, the run through that first vertex (or on to it) first when it is plain, else last.
    const auto& rings = m_polygon.GetRings();
    const std::size_t n = std::min(m_polygon.GetVertices().size(), m_lists.size());
    m_runs.clear();
    m_runVertices = 0;
    m_runOf.assign(m_lists.size(), -1);
    std::int32_t* const runOf = m_runOf.data();
    const SList* const lists = m_lists.data();
    const SNeighbour* const pool = m_pool.data();
    std::vector<std::int32_t> cuts;
    for (const CPolygon::SRing& ring : rings)
    {
        if (ring.count < 3 || static_cast<std::size_t>(ring.first) + static_cast<std::size_t>(ring.count) > n)
            continue;
        const std::int32_t first = ring.first, last = ring.first + ring.count - 1;
        cuts.clear();
        for (auto v = NextMarked(static_cast<std::size_t>(first), static_cast<std::size_t>(last) + 1);
             v <= static_cast<std::size_t>(last); v = NextMarked(v + 1, static_cast<std::size_t>(last) + 1))
        {
            const auto vertex = static_cast<std::int32_t>(v);
            const SList& l = lists[v];
            const std::int32_t next = vertex == last ? first : vertex + 1;
            const std::int32_t prev = vertex == first ? last : vertex - 1;
            if (!IsPlainRingVertex(pool + l.offset, l.size, next, prev))
                cuts.push_back(vertex);
        }
        if (cuts.empty())
        {
            // All plain: no walk can enter the ring; its vertices are in no run, and the merge looks at
            // them as it looks at the cut vertices.
            for (std::int32_t v = first; v <= last; ++v)
                m_marked[static_cast<std::size_t>(v) / 64] |= std::uint64_t{1}
                                                              << (static_cast<std::size_t>(v) % 64);
            continue;
        }
        const auto add = [&](const SRun& run)
        {
            const auto number = static_cast<std::int32_t>(m_runs.size());
            m_runs.push_back(run);
            if (run.first <= run.last)
                std::fill(runOf + run.first, runOf + run.last + 1, number);
            else
            {
                std::fill(runOf + run.first, runOf + last + 1, number);
                std::fill(runOf + first, runOf + run.last + 1, number);
            }
            m_runVertices += static_cast<std::size_t>(run.count);
        };
        const std::int32_t lowest = cuts.front(), highest = cuts.back();
        const SRun around{highest == last ? first : highest + 1, lowest == first ? last : lowest - 1,
                          (last - highest) + (lowest - first), lowest};
        if (lowest != first)
            add(around);
        for (std::size_t k = 0; k + 1 < cuts.size(); ++k)
            if (cuts[k + 1] - cuts[k] > 1)
                add(SRun{cuts[k] + 1, cuts[k + 1] - 1, cuts[k + 1] - cuts[k] - 1, cuts[k + 1]});
        if (lowest == first && around.count > 0)
            add(around);
    }
    m_runIntact.assign(m_runs.size(), 1);
    m_looseMarked = true;
}

void CFaceGraph::FindRunsOneByOne()
{
    const auto& rings = m_polygon.GetRings();
    const std::size_t n = std::min(m_polygon.GetVertices().size(), m_lists.size());
    m_runs.clear();
    m_runVertices = 0;
    m_runOf.assign(m_lists.size(), -1);
    std::int32_t* const runOf = m_runOf.data();
    const SList* const lists = m_lists.data();
    const SNeighbour* const pool = m_pool.data();
    for (const CPolygon::SRing& ring : rings)
    {
        if (ring.count < 3 || static_cast<std::size_t>(ring.first) + static_cast<std::size_t>(ring.count) > n)
            continue;
        // One pass in ring order; a run still open at the ring's last vertex goes on into the one that
        // began at its first.
        const std::int32_t last = ring.first + ring.count - 1;
        const auto firstRun = static_cast<std::int32_t>(m_runs.size());
        // The open run's number and first vertex, kept here rather than in the list, which the marks
        // written could alias.
        std::int32_t open = -1, openFirst = 0;
        std::size_t marked = 0;
        for (std::int32_t v = ring.first; v <= last; ++v)
        {
            const SList& l = lists[v];
            const std::int32_t next = v == last ? ring.first : v + 1;
            const std::int32_t prev = v == ring.first ? last : v - 1;
            if (IsPlainRingVertex(pool + l.offset, l.size, next, prev))
            {
                if (open == -1)
                {
                    open = static_cast<std::int32_t>(m_runs.size());
                    openFirst = v;
                    m_runs.emplace_back();
                }
                runOf[v] = open;
            }
            else if (open != -1)
            {
                m_runs.back() = SRun{openFirst, v - 1, v - openFirst, v};
                marked += static_cast<std::size_t>(v - openFirst);
                open = -1;
            }
        }
        m_runVertices += marked;
        if (open == -1)
            continue;
        SRun& tail = m_runs.back();
        tail = SRun{openFirst, last, last + 1 - openFirst, -1};
        m_runVertices += static_cast<std::size_t>(tail.count);
        if (tail.first == ring.first)
        {
            // All plain: no walk can enter the ring, and its vertices are left as they are.
            std::fill(runOf + ring.first, runOf + last + 1, -1);
            m_runVertices -= static_cast<std::size_t>(tail.count);
            m_runs.pop_back();
        }
        else if (runOf[ring.first] != -1)
        {
            SRun& lead = m_runs[static_cast<std::size_t>(firstRun)];
            std::fill(runOf + tail.first, runOf + tail.last + 1, firstRun);
            lead.first = tail.first;
            lead.count += tail.count;
            m_runs.pop_back();
        }
        else
            tail.end = ring.first;
    }
    m_runIntact.assign(m_runs.size(), 1);
}

int CFaceGraph::GetPrevInRing(int vertex) const noexcept
{
    const auto& vertices = m_polygon.GetVertices();
    const CPolygon::SRing& ring =
        m_polygon.GetRings()[static_cast<std::size_t>(vertices[static_cast<std::size_t>(vertex)].ring)];
    return vertex == ring.first ? ring.first + ring.count - 1 : vertex - 1;
}

int CFaceGraph::GetNextInRing(int vertex) const noexcept
{
    const auto& vertices = m_polygon.GetVertices();
    const CPolygon::SRing& ring =
        m_polygon.GetRings()[static_cast<std::size_t>(vertices[static_cast<std::size_t>(vertex)].ring)];
    return vertex == ring.first + ring.count - 1 ? ring.first : vertex + 1;
}

void CFaceTable::UseRuns(const CFaceGraph& graph)
{
    if (!m_passRuns || !m_faces.empty())
        return;
    m_graph = m_runGraph = &graph;
    m_runFaces.assign(graph.GetRuns().size(), CEdgeFaceMap::None);
    m_runSums.assign(graph.GetRuns().size(), SRunSum{});
}

std::size_t CFaceTable::Find(int from, int to) const noexcept
{
    if (m_graph != nullptr)
    {
        // A run's inner edge the way the run goes.
        const std::int32_t run = m_graph->GetRun(from);
        if (run != -1 && m_graph->GetRun(to) == run &&
            m_graph->GetRuns()[static_cast<std::size_t>(run)].last != from &&
            m_graph->GetPrevInRing(to) == from)
            return m_runFaces[static_cast<std::size_t>(run)];
    }
    return m_edges.Find(Key(from, to));
}

void CFaceTable::StopUsingRuns()
{
    // Each run's inner edges as the walks through it would have mapped them.
    const auto& runs = m_graph->GetRuns();
    for (std::size_t r = 0; r < runs.size(); ++r)
    {
        if (m_runFaces[r] == CEdgeFaceMap::None)
            continue;
        for (int v = runs[r].first; v != runs[r].last;)
        {
            const int next = m_graph->GetNextInRing(v);
            m_edges.Set(Key(v, next), m_runFaces[r]);
            v = next;
        }
    }
    m_graph = nullptr;
}

bool CFaceTable::TraceFace(const CFaceGraph& graph, int from, int to)
{
    return TraceFaceNumber(graph, from, to) != CEdgeFaceMap::None;
}

std::size_t CFaceTable::TraceFaceNumber(const CFaceGraph& graph, int from, int to)
{
    if (const std::size_t mapped = Find(from, to); mapped != CEdgeFaceMap::None)
        return m_faces[mapped].traced ? mapped : CEdgeFaceMap::None;
    const auto& vertices = graph.GetPolygon().GetVertices();
    const auto& rings = graph.GetPolygon().GetRings();
    const auto ringOf = [&](int v) -> const CPolygon::SRing&
    { return rings[static_cast<std::size_t>(vertices[static_cast<std::size_t>(v)].ring)]; };
    const auto onRing = [&](int v) { return ringOf(v).count > 1; };
    if (from == -1 || to == -1 || from == to || (onRing(from) && onRing(to)))
        return CEdgeFaceMap::None;
    bool runs = m_graph == &graph;
    const std::size_t face = m_faces.size();
    m_faces.push_back(SFace{});
    m_faceEdges.emplace_back(m_mapped.size(), m_mapped.size());
    std::vector<std::int32_t>& walked = m_walked;
    walked.clear();
    int fromVisits = 0, toVisits = 0;
    int x = from, y = to;
    // An inconsistent graph could cycle without returning to the first edge.
    const std::size_t bound = graph.GetDirectedEdgeCount() + 1;
    bool ok = false;
    const auto map = [&](int a, int b)
    {
        m_edges.Set(Key(a, b), face);
        m_mapped.emplace_back(a, b);
        ++m_faceEdges[face].second;
    };
    for (std::size_t step = 0; step < bound; ++step)
    {
        // Coming back to either end of the first edge other than through it: no face.
        if ((x == from && fromVisits != 0) || (x == to && toVisits != 0))
            break;
        fromVisits += x == from;
        toVisits += x == to;
        map(x, y);
        walked.push_back(x);
        const std::int32_t run = runs ? graph.GetRun(y) : -1;
        if (run != -1 &&
            step + static_cast<std::size_t>(graph.GetRuns()[static_cast<std::size_t>(run)].count) >= bound)
        {
            // The step bound falls within the run: its edges one by one.
            StopUsingRuns();
            runs = false;
        }
        else if (run != -1 && graph.GetRuns()[static_cast<std::size_t>(run)].first == y &&
                 graph.GetPrevInRing(y) == x)
        {
            // Through the run to its end, one step an edge. Walked before, by this walk: the walk goes
            // round without end, which a step bound would end the same way. Within the step bound
            // otherwise, as each edge walked so far was a different entry of the lists.
            const CFaceGraph::SRun& r = graph.GetRuns()[static_cast<std::size_t>(run)];
            std::size_t& runFace = m_runFaces[static_cast<std::size_t>(run)];
            if (runFace == face)
                break;
            runFace = face;
            m_mapped.emplace_back(-1, run);
            ++m_faceEdges[face].second;
            walked.push_back(-2 - run);
            map(r.last, r.end);
            step += static_cast<std::size_t>(r.count);
            x = r.last;
            y = r.end;
        }
        const int z = graph.GetNextAfter(y, x);
        if (z == -1)
            break;
        if (runs && onRing(y) &&
            vertices[static_cast<std::size_t>(z)].ring == vertices[static_cast<std::size_t>(y)].ring &&
            graph.GetPrevInRing(y) == z)
        {
            // Back along a ring: from here on a run's edges may be asked for one by one.
            StopUsingRuns();
            runs = false;
        }
        x = y;
        y = z;
        if (x == from && y == to)
        {
            ok = true;
            break;
        }
    }
    if (!ok || fromVisits != 1 || toVisits != 1)
        return CEdgeFaceMap::None;
    // The bounds by Include over the walked positions in turn, the plain way where it cannot be
    // another; the doubled area as the exact sum of every edge's cross product, as DoubledArea's sum
    // about the first vertex comes to.
    SFace& record = m_faces[face];
    const CPolygon::SVertex* all = vertices.data();
    geo::SCylRect bounds = record.bounds;
    __extension__ typedef __int128 Int128;
    Int128 area2 = 0;
    std::size_t count = 0;
    geo::SCylPoint first, previous;
    const auto include = [&](const geo::SCylPoint& p)
    {
        if (!bounds.IsEmpty() && detail::UnitePlainly(bounds, p.lon, p.lon))
            bounds = detail::Widened(bounds, p.lat, p.lat, p.lon, p.lon);
        else
            bounds = bounds.Include(p);
    };
    // In 64 bits, as CWalkArea2 steps: each product of a latitude and a longitude is under 2^61.
    const auto cross = [](const geo::SCylPoint& b, const geo::SCylPoint& a)
    { return Int128{std::int64_t{b.lon} * a.lat - std::int64_t{b.lat} * a.lon}; };
    const auto add = [&](int v)
    {
        const CPolygon::SVertex& vertex = all[static_cast<std::size_t>(v)];
        include(vertex.Position());
        const geo::SCylPoint p = vertex.Unwrapped();
        if (count == 0)
            first = p;
        else
            area2 += cross(p, previous);
        previous = p;
        ++count;
    };
    for (const std::int32_t item : walked)
    {
        if (item >= 0)
        {
            add(item);
            continue;
        }
        const std::size_t r = static_cast<std::size_t>(-2 - item);
        const CFaceGraph::SRun& run = graph.GetRuns()[r];
        SRunSum& sum = m_runSums[r];
        // A run lies in one ring: its next vertex is found from that ring's ends, looked up once.
        const CPolygon::SRing& ring =
            graph.GetPolygon().GetRings()[static_cast<std::size_t>(all[static_cast<std::size_t>(run.first)].ring)];
        const int ringLast = ring.first + ring.count - 1;
        const auto nextInRing = [&](int v) { return v == ringLast ? ring.first : v + 1; };
        if (!sum.known)
        {
            // Summed in locals, which the stores to the table could alias, over the run's one or two
            // stretches of vertex numbers.
            SRunSum local;
            local.known = true;
            geo::SCylPoint before = all[static_cast<std::size_t>(run.first)].Unwrapped();
            const auto stretch = [&](int a, int b)
            {
                for (const CPolygon::SVertex *q = all + a, *stop = all + b + 1; q != stop; ++q)
                {
                    local.north = std::max(local.north, q->lat);
                    local.south = std::min(local.south, q->lat);
                    local.east = std::max(local.east, q->lon);
                    local.west = std::min(local.west, q->lon);
                    const geo::SCylPoint u = q->Unwrapped();
                    local.area2 += cross(u, before);
                    before = u;
                }
            };
            // The first vertex's own step is from itself, adding nothing.
            if (run.first <= run.last)
                stretch(run.first, run.last);
            else
            {
                stretch(run.first, ringLast);
                stretch(ring.first, run.last);
            }
            sum = local;
        }
        const std::int64_t west = std::min<std::int64_t>(bounds.west, sum.west);
        const std::int64_t east = std::max<std::int64_t>(bounds.east, sum.east);
        if (bounds.IsEmpty() || bounds.west > bounds.east || west < -geo::Lon180 || east > geo::Lon180 ||
            east - west >= geo::Lon180)
        {
            for (int v = run.first;;)
            {
                add(v);
                if (v == run.last)
                    break;
                v = nextInRing(v);
            }
            continue;
        }
        // Each position on the way unites plainly, all of them lying within under half a turn.
        bounds = detail::Widened(bounds, sum.south, sum.north, sum.west, sum.east);
        area2 += cross(all[static_cast<std::size_t>(run.first)].Unwrapped(), previous) + sum.area2;
        previous = all[static_cast<std::size_t>(run.last)].Unwrapped();
        count += static_cast<std::size_t>(run.count);
    }
    record.bounds = bounds;
    record.area = count < 3 ? 0.0 : static_cast<double>(area2 + cross(first, previous));
    record.traced = true;
    return face;
}

double CFaceTable::GetArea(const Edge& edge) const
{
    const std::size_t found = Find(edge.first, edge.second);
    return found == CEdgeFaceMap::None ? 0.0 : m_faces[found].area;
}

geo::SCylRect CFaceTable::GetBounds(const Edge& edge) const
{
    const std::size_t found = Find(edge.first, edge.second);
    return found == CEdgeFaceMap::None ? geo::SCylRect() : m_faces[found].bounds;
}

void CFaceTable::ForgetFace(const Edge& edge)
{
    const std::size_t face = Find(edge.first, edge.second);
    if (face == CEdgeFaceMap::None)
        return;
    auto& [first, last] = m_faceEdges[face];
    for (std::size_t k = first; k < last; ++k)
    {
        const Edge& e = m_mapped[k];
        if (e.first != -1)
        {
            if (m_edges.Find(Key(e.first, e.second)) == face)
                m_edges.Erase(Key(e.first, e.second));
        }
        else if (m_graph != nullptr)
        {
            if (m_runFaces[static_cast<std::size_t>(e.second)] == face)
                m_runFaces[static_cast<std::size_t>(e.second)] = CEdgeFaceMap::None;
        }
        else
        {
            // Mapped one by one since.
            const CFaceGraph::SRun& run = m_runGraph->GetRuns()[static_cast<std::size_t>(e.second)];
            for (int v = run.first; v != run.last;)
            {
                const int next = m_runGraph->GetNextInRing(v);
                if (m_edges.Find(Key(v, next)) == face)
                    m_edges.Erase(Key(v, next));
                v = next;
            }
        }
    }
    last = first;
}

void CFaceGraph::RemoveEdge(CFaceTable& table, int v, int w)
{
    Unlink(v, w);
    Unlink(w, v);
    for (int start : {v, w})
    {
        int current = start, neighbour = -1;
        while (IsDeadEnd(current, neighbour))
        {
            Unlink(current, neighbour);
            Unlink(neighbour, current);
            current = neighbour;
        }
    }
    table.ForgetFace({v, w});
    table.ForgetFace({w, v});
}

bool CFaceGraph::MergeThinFaces(CFaceTable& table, const bool* cancel)
{
    FindRuns();
    table.UseRuns(*this);
    // The faces met map about half the directed edges, those within runs aside; growing on the way cost
    // more than the room.
    table.Reserve(GetDirectedEdgeCount() - (table.UsesRuns() ? 2 * m_runVertices : 0));
    // While the table uses runs, a run's vertex asks for the edge back to the vertex before it, which
    // no walk has mapped: nothing to do there. One scan passes over both, rather than a call for each
    // of the thousands of run vertices.
    const auto next = [&](int from)
    {
        const bool skipRuns = table.UsesRuns();
        if (skipRuns && m_looseMarked)
        {
            // Every vertex in no run that may have neighbours is marked.
            for (std::size_t v = NextMarked(static_cast<std::size_t>(std::max(from, 0)), m_lists.size());
                 v < m_lists.size(); v = NextMarked(v + 1, m_lists.size()))
                if (m_lists[v].size != 0 && m_runOf[v] == -1)
                    return static_cast<int>(v);
            return -1;
        }
        for (auto v = static_cast<std::size_t>(std::max(from, 0)); v < m_lists.size(); ++v)
            if (m_lists[v].size != 0 && !(skipRuns && m_runOf[v] != -1))
                return static_cast<int>(v);
        return -1;
    };
    bool merged = true;
    while (merged)
    {
        merged = false;
        for (int v = next(0); v != -1; v = next(v + 1))
        {
            const int w = GetFirstOpenNeighbour(v);
            // Each side's face looked up once: the second trace leaves the first side's face as it is.
            const std::size_t f1 = table.TraceFaceNumber(*this, v, w);
            const std::size_t f2 = f1 == CEdgeFaceMap::None ? f1 : table.TraceFaceNumber(*this, w, v);
            if (f2 != CEdgeFaceMap::None)
            {
                const CFaceTable::SFace& face1 = table.GetFaces()[f1];
                const CFaceTable::SFace& face2 = table.GetFaces()[f2];
                const double a1 = face1.area, a2 = face2.area;
                const double length2 = m_polygon.GetEdgeLength2(v, w);
                const geo::SCylRect r1 = face1.bounds, r2 = face2.bounds;
                const geo::SCylRect u = r1.Union(r2);
                if (std::min(a1, a2) < length2 * 0.01 &&
                    double(u.GetWidth()) < std::max(double(r1.GetWidth()), double(r2.GetWidth())) * 1.1 &&
                    double(u.GetHeight()) < std::max(double(r1.GetHeight()), double(r2.GetHeight())) * 1.1)
                {
                    RemoveEdge(table, v, w);
                    merged = true;
                    break;
                }
            }
            if (cancel != nullptr && *cancel)
                return false;
        }
    }
    return true;
}

void CFaceGraph::OutputFaces(std::vector<CPolygon::SPart>& parts, bool passRuns)
{
    // Walking an edge clears its flags, so every face is emitted once and the map empties.
    const auto walk = [this](int x, int y) __attribute__((always_inline))
    {
        const Neighbours fx = List(x);
        if (const auto e = FindEntry(fx, y); e != fx.end())
        {
            TouchRun(x);
            e->leave = false;
            if (!e->arrive)
                EraseAt(x, static_cast<std::size_t>(e - fx.begin()), false);
        }
        const Neighbours fy = List(y);
        if (const auto e = FindEntry(fy, x); e != fy.end())
        {
            TouchRun(y);
            e->arrive = false;
            if (!e->leave)
                EraseAt(y, static_cast<std::size_t>(e - fy.begin()), false);
        }
    };
    // Lists change from here on without marks.
    m_plainUnmarked = false;
    m_looseMarked = false;
    // One walk's vertices, kept from face to face; each part then takes a copy of just the right size,
    // where a list of its own would grow by doubling through a face of thousands of vertices.
    // Its entries are written before they are read, so growing it leaves them unset.
    std::vector<std::int32_t, SUninitialisedAllocator<std::int32_t>> visited;
    // Room for a walk through every vertex once: growing through the largest face cost more.
    visited.reserve(m_polygon.GetVertices().size() + 1);
    const CPolygon::SVertex* const vertices = m_polygon.GetVertices().data();
    // The runs a walk passed in one step: where in visited each was entered, and the run.
    std::vector<std::pair<std::size_t, std::int32_t>> passed;
    const bool runs = passRuns && !m_runs.empty();
    // Nothing gains neighbours here, so the lowest vertex left only moves up.
    // Once no vertex has neighbours, the scan for the next stops.
    for (int s = NextVertex(0); s != -1; s = m_vertexCount != 0 ? NextVertex(s) : -1)
    {
        const int f = GetFirstOpenNeighbour(s);
        if (f == -1)
        {
            // Nothing arrives here any more: what is left of this vertex cannot close a face.
            ClearList(s);
            continue;
        }
        visited.assign(1, s);
        CWalkArea2 area(vertices[s]);
        passed.clear();
        const std::size_t bound = GetDirectedEdgeCount() + 1;
        // A run holding either end of the first edge is walked edge by edge, so that the walk ends
        // where it would.
        const std::int32_t runOfS = GetRun(s), runOfF = GetRun(f);
        int p = f, x = s;
        bool ok = false;
        for (std::size_t step = 0; step < bound; ++step)
        {
            if (const std::int32_t run = runs ? GetRun(x) : -1;
                run >= 0 && run != runOfS && run != runOfF && m_runIntact[static_cast<std::size_t>(run)] != 0)
            {
                // Entered at its first vertex from the ring, an unchanged run leads each step to the next
                // vertex in ring order and on to its end: those steps at once, within the step bound.
                const SRun& r = m_runs[static_cast<std::size_t>(run)];
                if (r.first == x && GetPrevInRing(x) == p && step + static_cast<std::size_t>(r.count) <= bound)
                {
                    passed.emplace_back(visited.size() - 1, run);
                    const CPolygon::SRing& ring = m_polygon.GetRings()[static_cast<std::size_t>(
                        m_polygon.GetVertices()[static_cast<std::size_t>(x)].ring)];
                    const std::int32_t ringLast = ring.first + ring.count - 1;
                    // The run's vertices after its first, in ring order: one or two stretches of numbers.
                    std::int32_t v = r.first;
                    for (std::int32_t left = r.count - 1; left > 0;)
                    {
                        if (v == ringLast)
                            v = ring.first - 1;
                        const std::int32_t take = std::min(left, ringLast - v);
                        const std::size_t at = visited.size();
                        visited.resize(at + static_cast<std::size_t>(take));
                        area.StepStretch(vertices, v + 1, take, visited.data() + at);
                        v += take;
                        left -= take;
                    }
                    visited.push_back(r.end);
                    area.Step(vertices[r.end]);
                    step += static_cast<std::size_t>(r.count) - 1;
                    p = r.last;
                    x = r.end;
                    continue;
                }
            }
            const int n = GetNextAfter(x, p);
            if (n == -1)
                break;
            if (x == f && n == s)
            {
                ok = true;
                break;
            }
            visited.push_back(n);
            area.Step(vertices[n]);
            p = x;
            x = n;
        }
        // The walked edges go, successful or not, so that the loop always progresses. Clearing an edge's
        // flags comes to the same whatever the order: a passed run's lists first, all of whose entries its
        // walk clears (unless an earlier pass of this walk cleared them already), then the edges one by one
        // but those within the runs.
        for (const auto& entered : passed)
        {
            const std::int32_t run = entered.second;
            if (m_runIntact[static_cast<std::size_t>(run)] == 0)
                continue;
            m_runIntact[static_cast<std::size_t>(run)] = 0;
            const SRun& r = m_runs[static_cast<std::size_t>(run)];
            const auto count = static_cast<std::size_t>(r.count);
            // The run's vertices, in one or two stretches of numbers.
            SList* const lists = m_lists.data();
            const auto clear = [lists](std::int32_t a, std::int32_t b)
            {
                for (SList *l = lists + a, *stop = lists + b + 1; l != stop; ++l)
                    l->size = 0;
            };
            if (r.first <= r.last)
                clear(r.first, r.last);
            else
            {
                const CPolygon::SRing& ring = m_polygon.GetRings()[static_cast<std::size_t>(
                    m_polygon.GetVertices()[static_cast<std::size_t>(r.first)].ring)];
                clear(r.first, ring.first + ring.count - 1);
                clear(ring.first, r.last);
            }
            m_entries -= 2 * count;
            m_vertexCount -= count;
        }
        walk(f, s);
        auto next = passed.begin();
        for (std::size_t k = 0; k + 1 < visited.size(); ++k)
        {
            if (next != passed.end() && next->first == k)
            {
                // To the run's last vertex; the edge from it to the run's end is walked.
                k += static_cast<std::size_t>(m_runs[static_cast<std::size_t>(next->second)].count) - 1;
                ++next;
            }
            walk(visited[k], visited[k + 1]);
        }
        if (!ok)
            continue;
        CPolygon::SPart part(&m_polygon, std::vector<std::int32_t>(visited.begin(), visited.end()));
        part.area = area.Get(visited.size());
        if (part.GetArea2() > 0)
            parts.push_back(std::move(part));
    }
}
} // namespace vc
