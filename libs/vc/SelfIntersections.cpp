#include "vc/EdgeIndex.h"
#include "vc/PlainBounds.h"
#include "vc/Polygon.h"
#include "vc/PolygonSplit.h"
#include "vc/Predicates.h"

#include "pmx/Logger.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <span>
#include <tuple>
#include <vector>

namespace vc
{
bool IntersectionPoint(geo::SCylPoint& x, const geo::SCylPoint& a, const geo::SCylPoint& b,
                       const geo::SCylPoint& c, const geo::SCylPoint& d) noexcept
{
    const double bax = double(b.lat) - a.lat, bay = double(b.lon) - a.lon;
    const double dcx = double(d.lat) - c.lat, dcy = double(d.lon) - c.lon;
    const double cax = double(c.lat) - a.lat, cay = double(c.lon) - a.lon;
    const double den = bax * dcy - bay * dcx;
    if (den != 0)
    {
        const double s = (cax * dcy - cay * dcx) / den;
        const double t = (cax * bay - cay * bax) / den;
        if (s < 0 || s > 1 || t < 0 || t > 1)
            return false;
        x = geo::SCylPoint{static_cast<std::int32_t>(std::trunc(a.lat + s * bax)),
                           static_cast<std::int32_t>(std::trunc(a.lon + s * bay))};
        return true;
    }
    if ((Orientation(a, b, c) == 0 && IsBetween(a, b, c)) ||
        (Orientation(a, b, d) == 0 && IsBetween(a, b, d)) ||
        (Orientation(c, d, a) == 0 && IsBetween(c, d, a)) ||
        (Orientation(c, d, b) == 0 && IsBetween(c, d, b)))
    {
        x = c;
        return true;
    }
    return false;
}

namespace
{
constexpr std::size_t MaxKeptPositions = std::size_t{1} << 16;

// The unwrapped positions of a polygon's first n vertices, read in place.
struct SUnwrappedPositions
{
    const CPolygon::SVertex* vertices = nullptr;
    std::size_t n = 0;
    std::size_t size() const noexcept { return n; }
    geo::SCylPoint operator[](std::size_t k) const noexcept { return vertices[k].Unwrapped(); }
};

// The walk's own test with edge i asking and edge u found; p is a span of positions or the like.
template <class Positions>
bool WalkFindsCrossing(const Positions& p, std::int32_t i, std::int32_t u) noexcept
{
    const auto n = static_cast<std::int32_t>(p.size());
    const std::int32_t j = i + 1 == n ? 0 : i + 1, w = u + 1 == n ? 0 : u + 1;
    const geo::SCylPoint pj = p[static_cast<std::size_t>(j)], pw = p[static_cast<std::size_t>(w)];
    geo::SCylPoint x;
    return IntersectionPoint(x, p[static_cast<std::size_t>(i)], pj, p[static_cast<std::size_t>(u)], pw) && x != pj &&
           x != pw;
}

// A rectangle neither empty nor across 180 degrees, as plain numbers.
struct SBox
{
    std::int32_t south = 0, north = 0, west = 0, east = 0;
};
inline bool Meet(const SBox& a, const SBox& b) noexcept
{
    return !(a.north < b.south || a.south > b.north || a.east < b.west || a.west > b.east);
}
inline bool Meet(const geo::SCylRect& a, const geo::SCylRect& b) noexcept
{
    return !(a.north < b.south || a.south > b.north || a.east < b.west || a.west > b.east);
}

// A box with nothing in it: it meets none.
constexpr SBox EmptyBox{std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min(),
                        std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min()};

// A node of the tree over a ring's runs: the box of all its runs, of all but the last (head) and of all
// but the first (tail).
struct STreeNode
{
    SBox box, head, tail;
};

// A range of longitudes; the default one is not known and holds every longitude.
struct SLonSpan
{
    std::int32_t west = std::numeric_limits<std::int32_t>::min(),
                 east = std::numeric_limits<std::int32_t>::max();
};

// Runs of edges whose latitude strictly rises or strictly falls (an edge along a parallel is a run of
// its own): within a run, edges that are not neighbours have latitude ranges apart, so their rectangles
// never meet, and taken southernmost first their ranges rise, so that a run is searched by latitude.
struct SRun
{
    std::int32_t first = 0, count = 0;
    int direction = 0;
    SBox box;
    // The longitudes of its vertices but the first, and but the last.
    SLonSpan afterFirst, beforeLast;
    // The run's k-th edge in latitude order, southernmost first.
    std::int32_t Edge(std::int32_t k) const noexcept { return direction < 0 ? first + count - 1 - k : first + k; }
};

// The thread's lists, kept between rings unless very large: a coastline's would otherwise cost more in
// page faults than the test itself.
struct SRunLists
{
    std::vector<SRun> runs;
    std::vector<STreeNode> nodes;
    std::vector<geo::SCylRect> rects;
};
struct SRunListsInUse
{
    SRunLists& lists;
    SRunListsInUse() : lists(Get()) {}
    SRunListsInUse(const SRunListsInUse&) = delete;
    SRunListsInUse& operator=(const SRunListsInUse&) = delete;
    ~SRunListsInUse()
    {
        if (lists.runs.capacity() > MaxKeptPositions || lists.nodes.capacity() > 2 * MaxKeptPositions ||
            lists.rects.capacity() > MaxKeptPositions)
            lists = SRunLists();
    }
    static SRunLists& Get()
    {
        thread_local SRunLists lists;
        return lists;
    }
};

int LatitudeDirection(std::int32_t a, std::int32_t b) noexcept
{
    return a < b ? 1 : a > b ? -1 : 0;
}

// The runs with their bounds from the edges' rectangles.
void RunsFromRects(std::span<const geo::SCylPoint> p, const std::vector<geo::SCylRect>& rects, std::vector<SRun>& out)
{
    const auto n = static_cast<std::int32_t>(p.size());
    out.clear();
    // The open run is kept in locals and stored when the next one starts.
    SRun open;
    for (std::int32_t k = 0; k < n; ++k)
    {
        const int direction =
            LatitudeDirection(p[static_cast<std::size_t>(k)].lat, p[static_cast<std::size_t>(k + 1 == n ? 0 : k + 1)].lat);
        const geo::SCylRect& r = rects[static_cast<std::size_t>(k)];
        if (k > 0 && direction != 0 && open.direction == direction)
        {
            ++open.count;
            open.box.south = std::min(open.box.south, r.south);
            open.box.north = std::max(open.box.north, r.north);
            open.box.west = std::min(open.box.west, r.west);
            open.box.east = std::max(open.box.east, r.east);
            continue;
        }
        if (k > 0)
            out.push_back(open);
        open = SRun{k, 1, direction, SBox{r.south, r.north, r.west, r.east}};
    }
    if (n > 0)
        out.push_back(open);
}

// The same runs straight from the positions when every step is under a quarter turn: each edge's
// rectangle is then the plain span of its ends (the general rectangle takes the shorter way round,
// whatever the longitudes), so a run's latitudes span its end vertices and its longitudes those of its
// vertices. False when some edge is not plain.
template <class Positions> bool PlainRuns(const Positions& p, std::vector<SRun>& out)
{
    const auto n = static_cast<std::int32_t>(p.size());
    out.clear();
    constexpr std::int64_t limit = geo::Lon180 / 2 - 1;
    constexpr SLonSpan none{std::numeric_limits<std::int32_t>::max(),
                            std::numeric_limits<std::int32_t>::min()};
    const auto at = [&p, n](std::int32_t k) { return p[static_cast<std::size_t>(k == n ? 0 : k)]; };
    for (std::int32_t first = 0, end = 0; first < n; first = end)
    {
        // The run from edge first to edge end, its last vertex b, and the longitudes of its vertices
        // after the first, also as they were before the last; plain values rather than std::min and
        // std::max of references, which kept them in memory.
        const geo::SCylPoint start = p[static_cast<std::size_t>(first)];
        geo::SCylPoint b = at(first + 1);
        const int direction = (start.lat < b.lat) - (start.lat > b.lat);
        SLonSpan before = none;
        end = first + 1;
        // Each vertex passed joins the span of those before the last, and the last joins it after the
        // loop: no copy of the span at every step. The direction picks the loop rather than multiplying.
        const auto extend = [&](auto onward) __attribute__((always_inline))
        {
            for (; end < n; ++end)
            {
                const geo::SCylPoint c = end + 1 == n ? p[0] : p[static_cast<std::size_t>(end + 1)];
                if (!onward(b.lat, c.lat))
                    break;
                before.west = b.lon < before.west ? b.lon : before.west;
                before.east = b.lon > before.east ? b.lon : before.east;
                b = c;
            }
        };
        if (direction > 0)
            extend([](std::int32_t from, std::int32_t to) { return to > from; });
        else if (direction < 0)
            extend([](std::int32_t from, std::int32_t to) { return to < from; });
        const SLonSpan after{b.lon < before.west ? b.lon : before.west,
                             b.lon > before.east ? b.lon : before.east};
        const SRun run{first,
                       end - first,
                       direction,
                       SBox{std::min(start.lat, b.lat), std::max(start.lat, b.lat),
                            std::min(start.lon, after.west), std::max(start.lon, after.east)},
                       after,
                       SLonSpan{std::min(start.lon, before.west), std::max(start.lon, before.east)}};
        // Steps are checked one by one only where the run spans a quarter turn.
        if (std::int64_t{run.box.east} - run.box.west > limit)
            for (std::int32_t k = first; k < end; ++k)
            {
                const std::int64_t step = std::int64_t{at(k + 1).lon} - p[static_cast<std::size_t>(k)].lon;
                if (step > limit || step < -limit)
                    return false;
            }
        out.push_back(run);
    }
    return true;
}

// The edges of the pairs that cross, each pair's two in turn; not complete when the search gave up.
struct SCrossingEdges
{
    std::vector<std::int32_t> edges;
    bool complete = true;
};

// Whether a pair the walk could test crosses, through a tree over the runs: level 0 holds their boxes,
// each level above the unions of pairs of nodes below, and only nodes whose boxes meet are opened, down
// to pairs of runs. A ring that comes near itself only here and there opens few. rectOf(k) is edge k's
// rectangle. True as well once the steps pass a budget (many long runs over each other), leaving the
// walk to decide. With found it goes on past a crossing pair and lists them all, unless there are more
// than the ring has edges.
template <class Positions, class RectOf> class CRunTree
{
public:
    // plain: every edge's rectangle is the plain span of its ends.
    CRunTree(const Positions& p, const std::vector<SRun>& runs, std::vector<STreeNode>& nodes,
             const RectOf& rectOf, bool plain, SCrossingEdges* found)
        : m_p(p), m_runs(runs), m_nodes(nodes), m_rectOf(rectOf), m_n(static_cast<std::int32_t>(p.size())),
          m_budget(64 * std::int64_t{m_n} + 16384), m_plain(plain), m_found(found)
    {
    }

    bool MayCross()
    {
        if (m_runs.empty())
            return false;
        const auto runs = static_cast<std::uint32_t>(m_runs.size());
        // Runs that follow each other in the ring share a vertex, so their boxes always meet: they are
        // paired here, each with the next and the last with the first, and the tree below leaves them out.
        for (std::uint32_t k = 0; k + 1 < runs; ++k)
            if (Neighbours(m_runs[k], m_runs[k + 1]))
                return true;
        if (runs > 2 && Neighbours(m_runs[runs - 1], m_runs[0]))
            return true;
        // Every level is at most half the one below rounded up, so 2 * runs + levels nodes hold them all;
        // written through a pointer rather than pushed one by one. The list only grows: each node is
        // written before it is read, and shrinking it would have the next larger ring clear its room.
        if (m_nodes.size() < 2 * m_runs.size() + 34)
            m_nodes.resize(2 * m_runs.size() + 34);
        SNode* const nodes = m_nodes.data();
        std::uint32_t start = 0, size = runs;
        // Level 0 needs only the runs' boxes (a run has no halves), and level 1 is made from them.
        for (std::uint32_t k = 0; k < size; ++k)
            nodes[k].box = m_runs[k].box;
        m_levels = 0;
        m_start[0] = 0;
        m_size[0] = size;
        if (size > 1)
        {
            SNode* const above = nodes + size;
            for (std::uint32_t k = 0; k < size; k += 2)
            {
                const SBox& left = m_runs[k].box;
                above[k / 2] = k + 1 < size ? SNode{Union(left, m_runs[k + 1].box), left, m_runs[k + 1].box}
                                            : SNode{left, Empty, Empty};
            }
            start = size;
            size = (size + 1) / 2;
            m_levels = 1;
            m_start[1] = start;
            m_size[1] = size;
        }
        while (size > 1)
        {
            SNode* const above = nodes + start + size;
            for (std::uint32_t k = 0; k < size; k += 2)
            {
                const SNode& left = nodes[start + k];
                if (k + 1 < size)
                {
                    const SNode& right = nodes[start + k + 1];
                    above[k / 2] = SNode{Union(left.box, right.box), Union(left.box, right.head),
                                         Union(left.tail, right.box)};
                }
                else
                    above[k / 2] = left;
            }
            start += size;
            size = (size + 1) / 2;
            ++m_levels;
            m_start[m_levels] = start;
            m_size[m_levels] = size;
        }
        // Each node's two halves, level by level from the top.
        for (int level = m_levels; level > 0; --level)
            for (std::uint32_t node = 0; 2 * node + 1 < m_size[level - 1]; ++node)
                if (Spent() || Halves(level - 1, 2 * node, 2 * node + 1))
                    return true;
        return m_found != nullptr && !m_found->edges.empty();
    }

private:
    using SNode = STreeNode;
    static constexpr SBox Empty = EmptyBox;
    static SBox Union(const SBox& a, const SBox& b) noexcept
    {
        return SBox{std::min(a.south, b.south), std::max(a.north, b.north), std::min(a.west, b.west),
                    std::max(a.east, b.east)};
    }

    bool Spent() noexcept
    {
        if (--m_budget >= 0)
            return false;
        if (m_found != nullptr)
            m_found->complete = false;
        return true;
    }

    // Whether the search ends at a crossing pair.
    bool Crossing(std::int32_t i, std::int32_t u)
    {
        if (m_found == nullptr)
            return true;
        if (m_found->edges.size() >= static_cast<std::size_t>(m_n))
        {
            m_found->complete = false;
            return true;
        }
        m_found->edges.push_back(i);
        m_found->edges.push_back(u);
        return false;
    }

    std::int32_t Next(std::int32_t k) const noexcept { return k + 1 == m_n ? 0 : k + 1; }
    const SNode& Node(int level, std::uint32_t node) const noexcept { return m_nodes[m_start[level] + node]; }
    const SBox& Box(int level, std::uint32_t node) const noexcept { return Node(level, node).box; }

    // Any pair with a run of node a and one of node b = a + 1 but their runs that follow each other: those
    // with a run of a but its last, or with its last and a run of b but its first.
    bool Halves(int level, std::uint32_t a, std::uint32_t b)
    {
        if (level == 0)
            return false;
        const SNode& na = Node(level, a);
        const SNode& nb = Node(level, b);
        const std::uint32_t lastOfA = ((a + 1) << level) - 1;
        if (!Meet(na.head, nb.box) && !Meet(m_runs[lastOfA].box, nb.tail))
            return false;
        const std::uint32_t below = m_size[level - 1];
        const std::uint32_t x = 2 * a, y = 2 * b;
        if (Spent())
            return true;
        if (Meet(Box(level - 1, x), Box(level - 1, y)) && Met(level - 1, x, y))
            return true;
        if (y + 1 < below)
        {
            if (Spent())
                return true;
            if (Meet(Box(level - 1, x), Box(level - 1, y + 1)) && Met(level - 1, x, y + 1))
                return true;
            if (Spent())
                return true;
            if (Meet(Box(level - 1, x + 1), Box(level - 1, y + 1)) && Met(level - 1, x + 1, y + 1))
                return true;
        }
        return Halves(level - 1, x + 1, y);
    }

    // Pair once the boxes of a and b are known to meet, a before b and not next to it: the children's
    // boxes are tried here, each step counted, so that most pairs below, which do not meet, cost no call.
    // Inline, with the nodes' part apart: the recursion over nodes then keeps a frame smaller than
    // pairing runs needs, and most pairs of runs come from the nodes one level up.
    [[gnu::always_inline]] bool Met(int level, std::uint32_t a, std::uint32_t b)
    {
        if (level == 0)
        {
            // The last run and the first follow each other in the ring.
            if (a == 0 && b + 1 == m_runs.size())
                return false;
            return Runs(m_runs[a], m_runs[b]);
        }
        return Nodes(level, a, b);
    }
    [[gnu::noinline]] bool Nodes(int level, std::uint32_t a, std::uint32_t b)
    {
        const std::uint32_t below = m_size[level - 1];
        for (std::uint32_t x = 2 * a; x <= 2 * a + 1 && x < below; ++x)
            for (std::uint32_t y = 2 * b; y <= 2 * b + 1 && y < below; ++y)
            {
                if (Spent())
                    return true;
                if (Meet(Box(level - 1, x), Box(level - 1, y)) && Met(level - 1, x, y))
                    return true;
            }
        return false;
    }

    // The first k in [from, run's count) for which below(k) is false; below holds for a leading part since
    // the latitudes rise.
    template <class Below> static std::int32_t FirstNotBelow(const SRun& run, std::int32_t from, const Below& below)
    {
        std::int32_t lo = from, hi = run.count;
        while (lo < hi)
        {
            const std::int32_t mid = lo + (hi - lo) / 2;
            if (below(mid))
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    }

    // Two runs whose boxes meet: only an edge of a that meets both boxes can meet an edge of b, so a
    // stretch of a by latitude; each such edge's partners in b start at the first whose range reaches its
    // southern end, which moves only north as a's edges do.
    bool Runs(const SRun& a, const SRun& b)
    {
        const std::int32_t south = std::max(a.box.south, b.box.south), north = std::min(a.box.north, b.box.north);
        const std::int32_t west = std::max(a.box.west, b.box.west), east = std::min(a.box.east, b.box.east);
        // A run in latitude order: its k-th vertex is base + step * k, and its k-th edge runs between that
        // vertex and the next. Every edge's rectangle is the plain span of its ends: a ring with one
        // across 180 degrees is not searched.
        struct SOrder
        {
            std::int32_t base, step;
            std::int32_t Edge(std::int32_t k) const noexcept { return step > 0 ? base + k : base - 1 - k; }
        };
        const auto order = [](const SRun& run) {
            return run.direction < 0 ? SOrder{run.first + run.count, -1} : SOrder{run.first, 1};
        };
        const SOrder oa = order(a), ob = order(b);
        const auto at = [&](const SOrder& o, std::int32_t k)
        {
            const std::int32_t v = o.base + o.step * k;
            return m_p[static_cast<std::size_t>(v == m_n ? 0 : v)];
        };
        // A run wholly north of the band's southern end starts in it; the other is searched.
        const auto reachesSouth = [&](const SRun& run, const SOrder& o)
        {
            return run.box.south >= south
                       ? 0
                       : FirstNotBelow(run, 0, [&](std::int32_t k) { return at(o, k + 1).lat < south; });
        };
        const std::int32_t from = reachesSouth(a, oa);
        const std::int32_t to =
            a.box.north <= north
                ? a.count
                : FirstNotBelow(a, from, [&](std::int32_t k) { return at(oa, k).lat <= north; });
        std::int32_t lo = reachesSouth(b, ob);
        geo::SCylPoint p1 = at(oa, from);
        for (std::int32_t t = from; t < to; ++t)
        {
            const geo::SCylPoint p0 = p1;
            p1 = at(oa, t + 1);
            const std::int32_t iWest = std::min(p0.lon, p1.lon), iEast = std::max(p0.lon, p1.lon);
            if (iEast < west || iWest > east)
                continue;
            // Edge t spans the latitudes of p0 up to p1; b's edges from lo on end north of its start.
            while (lo < b.count && at(ob, lo + 1).lat < p0.lat)
                ++lo;
            const std::int32_t i = oa.Edge(t);
            geo::SCylPoint q1 = at(ob, lo);
            for (std::int32_t s = lo; s < b.count; ++s)
            {
                if (Spent())
                    return true;
                const geo::SCylPoint q0 = q1;
                if (q0.lat > p1.lat)
                    break;
                q1 = at(ob, s + 1);
                const std::int32_t u = ob.Edge(s);
                if (u == Next(i) || Next(u) == i || std::max(q0.lon, q1.lon) < iWest ||
                    std::min(q0.lon, q1.lon) > iEast)
                    continue;
                if ((WalkFindsCrossing(m_p, i, u) || WalkFindsCrossing(m_p, u, i)) && Crossing(i, u))
                    return true;
            }
        }
        return false;
    }

    // Whether runs a and b of Neighbours, as far as either reaches the other in latitude, lie in two
    // wedges from their shared vertex that meet only there: every vertex but that one lies away from it
    // in latitude, so each run's edges stay within the directions of its vertices, and when those of a
    // all turn less (or all more) than those of b, only the two edges at the vertex meet. The sides of
    // a headland that both lean one way from its meridian are told apart so, by a slanted line.
    template <class Away>
    bool Fanned(const SRun& a, const SRun& b, std::int32_t top, std::int32_t last, const Away& away) const
    {
        const std::int32_t apexLon = m_p[static_cast<std::size_t>(b.first)].lon;
        const std::int64_t reach = std::min(away(a.first), away(last));
        // A direction as a longitude offset per unit of distance in latitude, compared across.
        struct SDirection
        {
            std::int64_t lon, lat;
        };
        const auto less = [](const SDirection& x, const SDirection& y)
        { return x.lon * y.lat < y.lon * x.lat; };
        const auto direction = [&](std::int32_t v) {
            return SDirection{std::int64_t{m_p[static_cast<std::size_t>(v == m_n ? 0 : v)].lon} - apexLon,
                              away(v)};
        };
        // The least and greatest directions of a's vertices, out to the first beyond reach.
        SDirection leastA = direction(top - 1), mostA = leastA;
        if (leastA.lat <= reach)
            for (std::int32_t v = top - 2; v != a.first - 1; --v)
            {
                const SDirection d = direction(v);
                if (less(d, leastA))
                    leastA = d;
                if (less(mostA, d))
                    mostA = d;
                if (d.lat > reach)
                    break;
            }
        // Those of b, as far, all turn more than a's or all less: as the first of them does.
        const SDirection firstB = direction(b.first + 1);
        const bool more = less(mostA, firstB);
        if (!more && !less(firstB, leastA))
            return false;
        if (firstB.lat <= reach)
            for (std::int32_t v = b.first + 2; v != last + 1; ++v)
            {
                const SDirection d = direction(v);
                if (more ? !less(mostA, d) : !less(d, leastA))
                    return false;
                if (d.lat > reach)
                    break;
            }
        return true;
    }

    // Runs a and b where b starts at the vertex a ends at. Unless they leave it the same way in latitude
    // (a peak or a trough) only the two edges at that vertex share a latitude, and they are neighbours;
    // otherwise each edge's partners are found walking both runs away from the vertex, with no search.
    // Inline, as most pairs end at its first two tests.
    [[gnu::always_inline]] bool Neighbours(const SRun& a, const SRun& b)
    {
        if (a.direction == 0 || b.direction != -a.direction)
            return false;
        // Most often the runs leave the vertex on either side of its meridian and stay there as far as the
        // other reaches: every pair but the neighbours then has rectangles apart.
        const std::int32_t apexLon = m_p[static_cast<std::size_t>(b.first)].lon;
        if ((a.beforeLast.east < apexLon && b.afterFirst.west > apexLon) ||
            (a.beforeLast.west > apexLon && b.afterFirst.east < apexLon))
            return false;
        return Peak(a, b);
    }

    // Neighbours a and b that leave their vertex the same way in latitude, on one side of its meridian.
    [[gnu::noinline]] bool Peak(const SRun& a, const SRun& b)
    {
        const std::int32_t apex = m_p[static_cast<std::size_t>(b.first)].lat;
        // How far a vertex lies from the shared one in latitude; it grows along both runs, southward when
        // a rises to the vertex.
        const std::int64_t toward = a.direction;
        const auto away = [&](std::int32_t v)
        { return (std::int64_t{apex} - m_p[static_cast<std::size_t>(v == m_n ? 0 : v)].lat) * toward; };
        const std::int32_t last = b.first + b.count;
        // The pairs as far as either run reaches the other; the shared vertex as a's end, which is n when
        // b starts the ring.
        const std::int32_t top = a.first + a.count;
        if (m_plain && Fanned(a, b, top, last, away))
            return false;
        const std::int32_t west = std::max(a.box.west, b.box.west), east = std::min(a.box.east, b.box.east);
        std::int32_t lo = b.first;
        for (std::int32_t i = a.first + a.count - 1; i >= a.first; --i)
        {
            // Edge i runs from away(i + 1) out to away(i); edge u of b from away(u) out to away(u + 1).
            const std::int64_t nearEnd = away(i + 1);
            while (lo < last && away(lo + 1) < nearEnd)
                ++lo;
            if (lo == last)
                return false;
            const geo::SCylRect ri = m_rectOf(i);
            if (ri.east < west || ri.west > east)
                continue;
            const std::int64_t farEnd = away(i);
            for (std::int32_t u = lo; u < last; ++u)
            {
                if (Spent())
                    return true;
                if (away(u) > farEnd)
                    break;
                if (u == Next(i) || Next(u) == i || !Meet(ri, m_rectOf(u)))
                    continue;
                if ((WalkFindsCrossing(m_p, i, u) || WalkFindsCrossing(m_p, u, i)) && Crossing(i, u))
                    return true;
            }
        }
        return false;
    }

    const Positions& m_p;
    const std::vector<SRun>& m_runs;
    std::vector<STreeNode>& m_nodes;
    const RectOf& m_rectOf;
    std::int32_t m_n = 0;
    std::int64_t m_budget = 0;
    bool m_plain = false;
    SCrossingEdges* m_found = nullptr;
    // Where each level's boxes start and how many it has; 2^32 runs need no more levels.
    int m_levels = 0;
    std::array<std::uint32_t, 34> m_start{}, m_size{};
};

// MayCrossItself's answer for a ring whose steps are all plain, straight from the positions without a
// rectangle stored for each edge; empty for any other ring.
template <class Positions>
std::optional<bool> PlainAnswer(const Positions& p, SCrossingEdges* found = nullptr)
{
    const auto n = static_cast<std::int32_t>(p.size());
    SRunListsInUse use;
    if (!PlainRuns(p, use.lists.runs))
        return std::nullopt;
    const auto rectOf = [&p, n](std::int32_t k)
    {
        const geo::SCylPoint a = p[static_cast<std::size_t>(k)];
        const geo::SCylPoint b = p[static_cast<std::size_t>(k + 1 == n ? 0 : k + 1)];
        geo::SCylRect r;
        r.north = std::max(a.lat, b.lat);
        r.south = std::min(a.lat, b.lat);
        r.east = std::max(a.lon, b.lon);
        r.west = std::min(a.lon, b.lon);
        return r;
    };
    return CRunTree(p, use.lists.runs, use.lists.nodes, rectOf, true, found).MayCross();
}

// Rings of at most this many edges are searched pair by pair: their runs and tree cost more than the
// few pairs.
constexpr std::int32_t SmallRing = 16;

// PlainAnswer for a ring of at most SmallRing edges, from every pair that is not neighbours whose
// rectangles meet; empty for a larger ring or one with a step that is not plain.
template <class Positions> std::optional<bool> SmallAnswer(const Positions& p, SCrossingEdges& found)
{
    const auto n = static_cast<std::int32_t>(p.size());
    if (n > SmallRing)
        return std::nullopt;
    constexpr std::int64_t limit = geo::Lon180 / 2 - 1;
    std::array<SBox, SmallRing> boxes;
    for (std::int32_t k = 0; k < n; ++k)
    {
        const geo::SCylPoint a = p[static_cast<std::size_t>(k)];
        const geo::SCylPoint b = p[static_cast<std::size_t>(k + 1 == n ? 0 : k + 1)];
        const std::int64_t step = std::int64_t{b.lon} - a.lon;
        if (step > limit || step < -limit)
            return std::nullopt;
        boxes[static_cast<std::size_t>(k)] = SBox{std::min(a.lat, b.lat), std::max(a.lat, b.lat),
                                                  std::min(a.lon, b.lon), std::max(a.lon, b.lon)};
    }
    for (std::int32_t i = 0; i < n; ++i)
        // The last edge is the first one's neighbour.
        for (std::int32_t u = i + 2, end = i == 0 ? n - 1 : n; u < end; ++u)
        {
            if (!Meet(boxes[static_cast<std::size_t>(i)], boxes[static_cast<std::size_t>(u)]) ||
                !(WalkFindsCrossing(p, i, u) || WalkFindsCrossing(p, u, i)))
                continue;
            if (found.edges.size() >= static_cast<std::size_t>(n))
            {
                found.complete = false;
                return true;
            }
            found.edges.push_back(i);
            found.edges.push_back(u);
        }
    return !found.edges.empty();
}

// MayCrossItselfByRects, listing the crossing pairs in found if given.
bool RectsAnswer(std::span<const geo::SCylPoint> p, SCrossingEdges* found)
{
    const auto n = static_cast<std::int32_t>(p.size());
    SRunListsInUse use;
    std::vector<geo::SCylRect>& rects = use.lists.rects;
    rects.resize(static_cast<std::size_t>(n));
    for (std::int32_t k = 0; k < n; ++k)
    {
        geo::SCylRect& r = rects[static_cast<std::size_t>(k)];
        r = SegmentRect(p[static_cast<std::size_t>(k)], p[static_cast<std::size_t>(k + 1 == n ? 0 : k + 1)]);
        if (r.Crosses() || r.IsEmpty())
        {
            if (found != nullptr)
                found->complete = false;
            return true;
        }
    }
    RunsFromRects(p, rects, use.lists.runs);
    const auto rectOf = [&rects](std::int32_t k) { return rects[static_cast<std::size_t>(k)]; };
    return CRunTree(p, use.lists.runs, use.lists.nodes, rectOf, false, found).MayCross();
}
} // namespace

// False only when the crossing walk of SplitAtSelfIntersections would find nothing: no two edges that
// share no vertex, whose rectangles meet, meet other than at the end the walk skips. The ring is cut
// into runs monotone in latitude, and pairs of runs whose boxes meet are found through a tree of boxes
// over consecutive runs. It gives up (true, and the indexed walk decides) for rectangles across 180
// degrees and where the pairs would not be quick.
bool MayCrossItself(std::span<const geo::SCylPoint> p)
{
    if (const std::optional<bool> answer = PlainAnswer(p))
        return *answer;
    return MayCrossItselfByRects(p);
}

bool MayCrossItselfByRects(std::span<const geo::SCylPoint> p, bool /*tooManyRuns: the tree pairs any number*/)
{
    return RectsAnswer(p, nullptr);
}

int ClockwiseTurn(const geo::SCylPoint& p, const geo::SCylPoint& q, const geo::SCylPoint& r) noexcept
{
    return -Orientation(p, q, r);
}

std::int32_t CPolygon::AddSinglePoint(const geo::SCylPoint& unwrapped)
{
    std::int64_t lon = std::int64_t{unwrapped.lon} + m_bounds.GetCentre().lon;
    if (lon > 1800000000)
        lon -= 3600000000LL;
    else if (lon < -1800000000)
        lon += 3600000000LL;
    const auto vertex = static_cast<std::int32_t>(m_vertices.size());
    m_vertices.push_back(SVertex{unwrapped.lat, static_cast<std::int32_t>(lon), unwrapped.lat, unwrapped.lon,
                                 static_cast<std::int32_t>(m_rings.size()), ++m_lastKey});
    m_rings.push_back(SRing{vertex, 1, geo::SCylRect(unwrapped, unwrapped)});
    return vertex;
}

void CPolygon::AddEdgeCrossing(CCrossings& crossings, int edgeStart, int vertex) const
{
    const geo::SCylPoint start = m_vertices[static_cast<std::size_t>(edgeStart)].Unwrapped();
    const auto distance = [&](std::int32_t v)
    {
        const geo::SCylPoint p = m_vertices[static_cast<std::size_t>(v)].Unwrapped();
        const double dLat = double(p.lat) - start.lat, dLon = double(p.lon) - start.lon;
        return dLat * dLat + dLon * dLon;
    };
    std::vector<std::int32_t>& list = crossings[edgeStart];
    const double d = distance(vertex);
    const auto at = std::find_if(list.begin(), list.end(), [&](std::int32_t v) { return distance(v) > d; });
    list.insert(at, vertex);
}

bool CPolygon::SplitAtSelfIntersections(std::vector<SPart>& parts, pmx::CLogger* log, const bool* cancel)
{
    const auto cancelled = [cancel] { return cancel != nullptr && *cancel; };
    const auto report = [log](const char* text)
    {
        if (log != nullptr)
            log->Log(2, QString::fromLatin1(text));
    };
    parts.clear();
    FinishRing();
    if (m_vertices.size() < 3)
        return false;
    if (m_rings.size() != 1)
    {
        report("Logical error: attempted vc::CPolygon::SplitAtSelfIntersections() with holes.");
        return false;
    }
    const std::int32_t n = m_rings[0].count;
    // MayCrossItself over the unwrapped positions: the common ring read in place, any other through
    // the thread's scratch, kept between rings unless very large, so that most rings allocate none.
    // The crossing pairs it lists are the only ones the walk below can find: only their edges are walked.
    SCrossingEdges found;
    const SUnwrappedPositions unwrapped{m_vertices.data(), static_cast<std::size_t>(n)};
    std::optional<bool> may = SmallAnswer(unwrapped, found);
    if (!may)
        may = PlainAnswer(unwrapped, &found);
    if (!may)
    {
        thread_local std::vector<geo::SCylPoint> scratch;
        if (scratch.size() < static_cast<std::size_t>(n))
            scratch.resize(static_cast<std::size_t>(n));
        geo::SCylPoint* positions = scratch.data();
        for (std::int32_t k = 0; k < n; ++k)
            positions[k] = m_vertices[static_cast<std::size_t>(k)].Unwrapped();
        may = RectsAnswer(std::span<const geo::SCylPoint>(positions, static_cast<std::size_t>(n)), &found);
        if (scratch.size() > MaxKeptPositions)
            std::vector<geo::SCylPoint>().swap(scratch);
    }
    if (!*may)
        return false;
    if (found.complete)
    {
        std::sort(found.edges.begin(), found.edges.end());
        found.edges.erase(std::unique(found.edges.begin(), found.edges.end()), found.edges.end());
    }
    // The index is built only when the order of its answers matters. The complete list holds both edges
    // of every pair the walk can cut, and every edge's rectangle is then plain: an edge that the list
    // cuts at most once is walked over the list alone, as the index's other answers add no vertex.
    std::optional<CEdgeIndex> index;
    const auto makeIndex = [&]
    {
        index.emplace(m_unwrappedBounds, n);
        for (std::int32_t k = 0; k < n; ++k)
        {
            const std::int32_t prev = k == 0 ? n - 1 : k - 1;
            index->Insert(prev, k, m_vertices[static_cast<std::size_t>(prev)].Unwrapped(),
                          m_vertices[static_cast<std::size_t>(k)].Unwrapped());
            if (cancelled())
                return false;
        }
        return true;
    };
    if (found.complete ? cancelled() : !makeIndex())
        return false;

    CCrossings crossings;
    std::set<std::tuple<std::int32_t, std::int32_t, std::int32_t, std::int32_t>> handled;
    std::vector<std::pair<std::int32_t, std::int32_t>> met;
    const std::size_t walked = found.complete ? found.edges.size() : static_cast<std::size_t>(n);
    for (std::size_t k = 0; k < walked; ++k)
    {
        const std::int32_t i = found.complete ? found.edges[k] : static_cast<std::int32_t>(k);
        const std::int32_t j = i + 1 == n ? 0 : i + 1;
        const geo::SCylPoint pi = m_vertices[static_cast<std::size_t>(i)].Unwrapped();
        const geo::SCylPoint pj = m_vertices[static_cast<std::size_t>(j)].Unwrapped();
        // Collected first: adding vertices moves the vertex array the positions were read from.
        met.clear();
        if (!index)
        {
            const geo::SCylRect ri(pi, pj);
            for (const std::int32_t u : found.edges)
            {
                const std::int32_t w = u + 1 == n ? 0 : u + 1;
                geo::SCylPoint x;
                const geo::SCylPoint pu = m_vertices[static_cast<std::size_t>(u)].Unwrapped();
                const geo::SCylPoint pw = m_vertices[static_cast<std::size_t>(w)].Unwrapped();
                if (u != i && u != j && w != i && w != j && Meet(ri, geo::SCylRect(pu, pw)) &&
                    IntersectionPoint(x, pi, pj, pu, pw) && x != pj && x != pw &&
                    handled.count({u, w, i, j}) == 0)
                    met.emplace_back(u, w);
            }
            if (met.size() > 1)
            {
                met.clear();
                if (!makeIndex())
                    return false;
            }
        }
        if (index)
            for (CEdgeIndex::CQuery q(*index, geo::SCylRect(pi, pj)); q.Next();)
                met.emplace_back(q->first, q->second);
        for (const auto& [u, w] : met)
        {
            if (u == i || u == j || w == i || w == j)
                continue;
            geo::SCylPoint x;
            const geo::SCylPoint pw = m_vertices[static_cast<std::size_t>(w)].Unwrapped();
            if (!IntersectionPoint(x, pi, pj, m_vertices[static_cast<std::size_t>(u)].Unwrapped(), pw) ||
                handled.count({u, w, i, j}) != 0)
                continue;
            // An edge owns its start but not its end: a vertex touching an edge is then one crossing,
            // not one for each of its two edges, which would leave chains that cannot be joined.
            if (x == pj || x == pw)
                continue;
            const std::int32_t vertex = AddSinglePoint(x);
            AddEdgeCrossing(crossings, i, vertex);
            AddEdgeCrossing(crossings, u, vertex);
            handled.insert({i, j, u, w});
            if (cancelled())
                return false;
        }
    }
    if (crossings.empty())
        return false;

    struct SChain
    {
        std::vector<std::int32_t> vertices;
        bool flag = false;
    };
    std::vector<SChain> chains(1);
    for (std::int32_t m = 0; m < n; ++m)
    {
        chains.back().vertices.push_back(m);
        const auto found = crossings.find(m);
        if (found == crossings.end())
            continue;
        for (std::int32_t x : found->second)
        {
            chains.back().vertices.push_back(x);
            chains.push_back(SChain{{x}, !chains.back().flag});
            if (cancelled())
                return false;
        }
    }
    // The ring's end runs on into its start.
    chains.front().vertices.insert(chains.front().vertices.begin(), chains.back().vertices.begin(),
                                   chains.back().vertices.end());
    chains.pop_back();

    while (!chains.empty())
    {
        std::size_t h = 0, k = 0;
        bool found = false;
        for (h = 0; h < chains.size() && !found; ++h)
            for (k = 0; k < chains.size(); ++k)
            {
                if (chains[h].vertices.back() == chains[k].vertices.front() &&
                    chains[h].flag == chains[k].flag)
                {
                    found = true;
                    break;
                }
                if (cancelled())
                    return false;
            }
        if (!found)
        {
            report("Logical error: attempted vc::CPolygon::SplitAtSelfIntersections() with a bad polygon.");
            return false;
        }
        --h;
        chains[h].vertices.pop_back();
        if (h == k)
            parts.emplace_back(this, std::move(chains[h].vertices));
        else
            chains[h].vertices.insert(chains[h].vertices.end(), chains[k].vertices.begin(),
                                      chains[k].vertices.end());
        chains.erase(chains.begin() + static_cast<std::ptrdiff_t>(k));
    }
    return true;
}
} // namespace vc
