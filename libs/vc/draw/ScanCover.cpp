/*
 * Sweeps a rectangle row by row to tell whether rings cover all its pixels, without building a
 * region. Adding rings cuts them into chains, runs of edges that keep one vertical direction, and
 * ties each chain to a group with its own inside state. IsCovered sorts the chains by first row,
 * steps their crossings downwards and stops at the first row with a gap. Chains point into the
 * caller's points, so the polygons must stay alive and unchanged until then. The sweep uses the
 * chains up, so an object answers once, after everything has been added.
 */
#include "vc/draw/ScanCover.h"

#include <algorithm>
#include <initializer_list>
#include <limits>
#include <tuple>
#include <utility>

namespace vc
{
namespace
{
using SPoint = CPixelPolygons::SPoint;

// floor(a / b) for b > 0; steep edges need no divide, and a narrow one is several times cheaper.
std::int64_t ScanFloorDiv(std::int64_t a, std::int64_t b) noexcept
{
    // The floor is 0 for 0 <= a < b and -1 for -b <= a < 0, as with -3 / 5, so neither case
    // divides.
    if (a >= 0 && a < b)
        return 0;
    if (a < 0 && -a <= b)
        return -1;
    constexpr std::int64_t kNarrow = std::numeric_limits<std::int32_t>::max();
    const std::int64_t q = a >= -kNarrow && a <= kNarrow && b <= kNarrow
                               ? static_cast<std::int32_t>(a) / static_cast<std::int32_t>(b)
                               : a / b;
    // Division truncates towards zero, which is one too high for a negative quotient with a
    // remainder: -7 / 3 gives -2, and as -2 * 3 = -6 lies above -7 the floor is -3.
    return q * b > a ? q - 1 : q;
}

int DirectionOf(const SPoint* points, std::int32_t count, std::int32_t edge) noexcept
{
    const SPoint& from = points[edge == 0 ? count - 1 : edge - 1];
    const SPoint& to = points[edge];
    return to.y > from.y ? 1 : to.y < from.y ? -1 : 0;
}
} // namespace

CScanCover::SWork& CScanCover::Work()
{
    thread_local SWork work;
    return work;
}

CScanCover::CScanCover(const geo::RECT& r) : m_rect(r)
{
    // An earlier query may have stopped at an open row and left chains and crossings behind in the
    // shared storage.
    m_chains.clear();
    m_active.clear();
    m_groups.clear();
}

int CScanCover::NewGroup(bool evenOdd)
{
    // Groups are named by index, since a growing vector may move its elements.
    m_groups.push_back({0, false, false, evenOdd});
    return static_cast<int>(m_groups.size()) - 1;
}

void CScanCover::AddWindingRings(const CPixelPolygons& rings)
{
    std::size_t first = 0;
    for (const std::int32_t count : rings.counts)
    {
        // A group for each ring keeps opposite directions apart: in one shared sum, +1 and -1
        // would cancel where two rings overlap and open a hole.
        AddRing(&rings.points[first], count, NewGroup(false), false);
        first += static_cast<std::size_t>(count);
    }
}

void CScanCover::AddEvenOddPart(const CPixelPolygons& outline, const CPixelPolygons& cutOuts)
{
    // Nothing of the part lies outside its outline's bounds.
    const SRect b = outline.GetBounds();
    // The far sides are summed in 64 bits, since left plus width may pass the 32-bit range.
    if (b.left >= m_rect.right || static_cast<std::int64_t>(b.left) + b.width <= m_rect.left ||
        b.top >= m_rect.bottom || static_cast<std::int64_t>(b.top) + b.height <= m_rect.top)
        return;
    // Outline and cut-outs share one group, as a pixel's state depends on both parities: odd for
    // the outline and even for the cut-outs.
    const int group = NewGroup(true);
    for (const CPixelPolygons* rings : {&outline, &cutOuts})
    {
        std::size_t first = 0;
        for (const std::int32_t count : rings->counts)
        {
            AddRing(&rings->points[first], count, group, rings == &cutOuts);
            first += static_cast<std::size_t>(count);
        }
    }
}

void CScanCover::AddRing(const SPoint* points, std::int32_t count, int group, bool cut)
{
    if (count < 3)
        return;
    // A ring wholly left or right of the rectangle crosses each row evenly there: no pixel changes.
    const auto [minX, maxX] = std::minmax_element(points, points + count,
                                                  [](const SPoint& a, const SPoint& b) { return a.x < b.x; });
    if (maxX->x <= m_rect.left || minX->x >= m_rect.right)
        return;
    // Runs begin where the direction turns; starting at a turn keeps every run from wrapping round.
    int previous = 0;
    // Looks back from the last edge for one that is not horizontal, so that edge 0 has a direction
    // to be compared with.
    for (std::int32_t j = count - 1; j >= 0 && previous == 0; --j)
        previous = DirectionOf(points, count, j);
    if (previous == 0)
        return; // all on one row
    // Ends within one round: a closed ring that goes down must also come up. For the box (0,0),
    // (10,0), (10,10), (0,10) the last sloping edge is 2, going down, and edge 0 goes up, so start
    // is 0. The loop below then makes two chains, edge 0 and edge 2.
    std::int32_t start = 0;
    for (;; ++start)
    {
        const int dir = DirectionOf(points, count, start);
        if (dir != 0 && dir != previous)
            break;
        if (dir != 0)
            previous = dir;
    }
    std::int32_t first = start;
    std::int32_t last = start;
    int runDir = DirectionOf(points, count, start);
    for (std::int32_t i = 1; i < count; ++i)
    {
        const std::int32_t j = (start + i) % count;
        const int dir = DirectionOf(points, count, j);
        if (dir == 0)
            continue;
        if (dir != runDir)
        {
            AddChain(points, count, first, last, runDir, group, cut);
            first = j;
            runDir = dir;
        }
        last = j;
    }
    AddChain(points, count, first, last, runDir, group, cut);
}

void CScanCover::AddChain(const SPoint* points, std::int32_t count, std::int32_t first, std::int32_t last,
                          int dir, int group, bool cut)
{
    SChain chain{};
    chain.points = points;
    chain.count = count;
    chain.dir = static_cast<std::int8_t>(dir);
    // A run going up the ring is walked backwards from its last edge, so each chain is read from
    // top to bottom.
    chain.edge = dir > 0 ? first : last;
    chain.last = dir > 0 ? last : first;
    chain.group = group;
    chain.cut = cut;
    const auto at = [&](std::int32_t edge, bool from)
    { return points[from ? (edge == 0 ? count - 1 : edge - 1) : edge].y; };
    // Down the ring's order an edge runs from its first point to its second; up it, the other way.
    const std::int32_t top = at(chain.edge, dir > 0);
    const std::int32_t bottom = at(chain.last, dir < 0);
    // An edge does not cross the row of its lower end, so a chain ending at the rectangle's top
    // row misses it.
    if (bottom <= m_rect.top || top >= m_rect.bottom)
        return;
    chain.firstRow = std::max(top, m_rect.top);
    m_chains.push_back(chain);
}

bool CScanCover::SChain::Next()
{
    if (edge == last)
        return false;
    // Skips horizontal edges, which cross no row. The last edge of a chain is never horizontal, so
    // the walk cannot run past it.
    do
        edge = dir > 0 ? (edge + 1 == count ? 0 : edge + 1) : (edge == 0 ? count - 1 : edge - 1);
    while (DirectionOf(points, count, edge) == 0);
    return true;
}

void CScanCover::SChain::Begin(std::int32_t row)
{
    const auto ends = [&]
    {
        const SPoint& from = points[edge == 0 ? count - 1 : edge - 1];
        const SPoint& to = points[edge];
        return dir > 0 ? std::pair{from, to} : std::pair{to, from};
    };
    auto [top, bottom] = ends();
    // Passes edges that end above the row. Next's result needs no check: AddChain dropped the
    // chains that end at or above the rectangle, so some edge reaches below this row.
    while (bottom.y <= row)
    {
        Next();
        std::tie(top, bottom) = ends();
    }
    firstRow = row;
    endRow = bottom.y;
    dy = static_cast<std::int64_t>(bottom.y) - top.y;
    const std::int64_t dx = static_cast<std::int64_t>(bottom.x) - top.x;
    // Splits the slope into a whole step and a rest in [0, dy). With dx = -7 and dy = 3, step is
    // -3 and rest 2, and Step then gives -2, -4 and -7 from 0, the exact crossings rounded up.
    step = ScanFloorDiv(dx, dy);
    rest = dx - step * dy;
    if (row == top.y)
    {
        x = top.x;
        error = 0;
        return;
    }
    // Rows skipped above the rectangle: k < dy keeps step k within dx, and rest k below 2^64.
    const auto k = static_cast<std::uint64_t>(static_cast<std::int64_t>(row) - top.y);
    // Jumps k rows at once to the state that k calls of Step would reach. In the same example k =
    // 2 gives restK = 4 and up = 2, so x moves by -6 + 2 = -4 and error is 6 - 4 = 2.
    const std::uint64_t restK = static_cast<std::uint64_t>(rest) * k;
    const auto udy = static_cast<std::uint64_t>(dy);
    const std::uint64_t up = (restK + udy - 1) / udy;
    x = top.x + step * static_cast<std::int64_t>(k) + static_cast<std::int64_t>(up);
    error = static_cast<std::int64_t>(up * udy - restK);
}

bool CScanCover::IsCovered()
{
    // Active entries refer to chains by index, so the order must be fixed before the first row. An
    // empty rectangle has no rows and counts as covered.
    std::sort(m_chains.begin(), m_chains.end(),
              [](const SChain& a, const SChain& b) { return a.firstRow < b.firstRow; });
    std::size_t next = 0;
    for (std::int32_t y = m_rect.top; y < m_rect.bottom; ++y)
    {
        for (; next < m_chains.size() && m_chains[next].firstRow <= y; ++next)
        {
            SChain& chain = m_chains[next];
            chain.Begin(y);
            m_active.push_back(
                {chain.x, static_cast<std::uint32_t>(next), chain.group, chain.dir, chain.cut});
        }
        // Rows change little from one to the next: insertion sort is near linear.
        for (std::size_t i = 1; i < m_active.size(); ++i)
        {
            if (m_active[i].x >= m_active[i - 1].x)
                continue;
            const SActive moving = m_active[i];
            std::size_t j = i;
            for (; j > 0 && moving.x < m_active[j - 1].x; --j)
                m_active[j] = m_active[j - 1];
            m_active[j] = moving;
        }
        // Needs the crossings sorted from left to right, hence after the insertion sort.
        if (!IsRowCovered())
            return false;
        // Keeps the surviving chains in place: kept never passes the entry being read, so nothing
        // unread is overwritten.
        std::size_t kept = 0;
        for (const SActive& active : m_active)
        {
            SChain& chain = m_chains[active.chain];
            // The edge ends at the next row, where its successor's top lies, so each row is
            // crossed by exactly one edge of the chain.
            if (chain.endRow != y + 1)
                chain.Step();
            else if (chain.Next())
                chain.Begin(y + 1);
            else
                continue;
            m_active[kept] = active;
            m_active[kept++].x = chain.x;
        }
        m_active.resize(kept);
    }
    return true;
}

// Crossings at one x are taken together; group states return to zero by the row's end, as each ring
// crosses a row evenly.
bool CScanCover::IsRowCovered()
{
    int inside = 0;
    std::int64_t from = m_rect.left; // first pixel not yet known to be covered
    for (const SActive& chain : m_active)
    {
        // Pixels from the last known one up to this crossing share the current state, so one with
        // no group inside is a gap. In a rectangle from 10 to 20, one ring from 5 to 15 and
        // another from 15 to 25 move from to 15 and then 25, without a gap.
        if (chain.x > from && from < m_rect.right)
        {
            if (inside == 0)
                return false;
            from = chain.x;
        }
        SGroup& group = m_groups[static_cast<std::size_t>(chain.group)];
        // Only a change of the group's state counts: a winding going from 1 to 2 leaves the number
        // of covering groups as it was.
        const bool was = group.IsInside();
        if (!group.evenOdd)
            group.winding += chain.dir;
        else if (chain.cut)
            group.cutOdd = !group.cutOdd;
        else
            group.outlineOdd = !group.outlineOdd;
        inside += static_cast<int>(group.IsInside()) - static_cast<int>(was);
    }
    // Once the crossings run out no group is inside, so pixels still left before the right side
    // are open.
    return from >= m_rect.right;
}
} // namespace vc
