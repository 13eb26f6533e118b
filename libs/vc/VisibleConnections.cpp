#include "vc/EdgeIndex.h"
#include "vc/Polygon.h"
#include "vc/PolygonSplit.h"
#include "vc/Predicates.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vc
{
namespace
{
double Squared(std::int32_t a, std::int32_t b) noexcept
{
    // Exact: a difference of two 32-bit numbers fits a double's 53 bits.
    const double d = double(a) - double(b);
    return d * d;
}

double Length2(const geo::SCylPoint& p, const geo::SCylPoint& q) noexcept
{
    return Squared(p.lat, q.lat) + Squared(p.lon, q.lon);
}

// Calls f(k), in order, for each k < n whose squared distance from `at` lies above low and at most
// both high and bound (read again after f, which may lower it), measured two at a time with Length2's
// differences, squares and sum, so the same doubles; the last of an odd count goes to f unmeasured.
// Without SSE2 every k goes to f, whose own tests come to the same.
template <class F>
[[gnu::always_inline]] inline void ForNear(const geo::SCylPoint& at, const double* lats, const double* lons,
                                           std::size_t n, const double& bound, double low, double high, F&& f)
{
#if defined(__SSE2__)
    const __m128d lat = _mm_set1_pd(double(at.lat)), lon = _mm_set1_pd(double(at.lon));
    const __m128d above = _mm_set1_pd(low);
    __m128d upTo = _mm_set1_pd(std::min(high, bound));
    std::size_t k = 0;
    for (; k + 2 <= n; k += 2)
    {
        const __m128d dLat = _mm_sub_pd(lat, _mm_loadu_pd(lats + k));
        const __m128d dLon = _mm_sub_pd(lon, _mm_loadu_pd(lons + k));
        const __m128d d = _mm_add_pd(_mm_mul_pd(dLat, dLat), _mm_mul_pd(dLon, dLon));
        const int mask = _mm_movemask_pd(_mm_and_pd(_mm_cmpgt_pd(d, above), _mm_cmple_pd(d, upTo)));
        if (mask == 0) [[likely]]
            continue;
        if (mask & 1)
            f(k);
        if (mask & 2)
            f(k + 1);
        upTo = _mm_set1_pd(std::min(high, bound));
    }
    if (k < n)
        f(k);
#else
    (void)at, (void)lats, (void)lons, (void)bound, (void)low, (void)high;
    for (std::size_t k = 0; k < n; ++k)
        f(k);
#endif
}

inline bool IsBefore(const CPolygon::SCandidate& a, const CPolygon::SCandidate& b) noexcept
{
    if (a.distance2 != b.distance2)
        return a.distance2 < b.distance2;
    return a.from != b.from ? a.from < b.from : a.to < b.to;
}

__extension__ using Int128 = __int128;

// A direction from a viewpoint, in units east (x) and north (y).
struct SDirection
{
    std::int64_t x;
    std::int64_t y;
};

Int128 Cross(const SDirection& a, const SDirection& b) noexcept
{
    return Int128{a.x} * b.y - Int128{a.y} * b.x;
}

bool IsUpper(const SDirection& d) noexcept
{
    return d.y > 0 || (d.y == 0 && d.x > 0);
}

// Counter-clockwise from east, exactly.
bool IsAngleBefore(const SDirection& a, const SDirection& b) noexcept
{
    if (IsUpper(a) != IsUpper(b))
        return IsUpper(a);
    return Cross(a, b) > 0;
}

// The directions from a vertex in which nearby edges block it: a new edge from it in such a direction
// to anything beyond reach2 (squared, as Length2 measures it) would cross one of them.
struct SSight
{
    double reach2 = HUGE_VAL;
    bool all = false;
    // The blocking arcs' ends, counter-clockwise from east (blocked themselves), and whether the gap
    // from each to the next (the last one round to the first) is.
    std::vector<SDirection> ends;
    std::vector<char> gaps;

    bool Blocks(const SDirection& d, double distance2) const
    {
        if (!(distance2 > reach2) || (!all && ends.empty()))
            return false;
        if (all)
            return true;
        const auto it = std::lower_bound(ends.begin(), ends.end(), d, IsAngleBefore);
        if (it != ends.end() && !IsAngleBefore(d, *it))
            return true;
        return gaps[it == ends.begin() ? ends.size() - 1 : static_cast<std::size_t>(it - ends.begin()) - 1] !=
               0;
    }
};

// The sight of arcs of directions, each from first counter-clockwise to second, under half a turn.
void SetArcs(SSight& sight, const std::vector<std::pair<SDirection, SDirection>>& arcs)
{
    // Every arc's two ends sorted together, each tagged with its arc and side: equal directions share
    // one place among the ends, which each end then knows without a search.
    struct SEnd
    {
        SDirection d;
        std::uint32_t tag; // 2 * arc, + 1 for its second end
        bool upper;        // IsUpper(d), asked once
    };
    std::vector<SEnd> sorted;
    sorted.reserve(2 * arcs.size());
    for (std::size_t k = 0; k < arcs.size(); ++k)
    {
        sorted.push_back({arcs[k].first, static_cast<std::uint32_t>(2 * k), IsUpper(arcs[k].first)});
        sorted.push_back({arcs[k].second, static_cast<std::uint32_t>(2 * k + 1), IsUpper(arcs[k].second)});
    }
    // In IsAngleBefore's order.
    std::sort(sorted.begin(), sorted.end(),
              [](const SEnd& a, const SEnd& b)
              { return a.upper != b.upper ? a.upper : Cross(a.d, b.d) > 0; });
    std::vector<SDirection>& ends = sight.ends;
    ends.clear();
    std::vector<std::uint32_t> place(sorted.size());
    for (const SEnd& e : sorted)
    {
        if (ends.empty() || IsUpper(ends.back()) != IsUpper(e.d) || Cross(ends.back(), e.d) != 0)
            ends.push_back(e.d);
        place[e.tag] = static_cast<std::uint32_t>(ends.size() - 1);
    }
    // An arc covers the gaps from its first end up to its second.
    const std::size_t n = ends.size();
    std::vector<int> starts(n + 1, 0);
    for (std::size_t k = 0; k < arcs.size(); ++k)
    {
        const std::size_t from = place[2 * k], to = place[2 * k + 1];
        ++starts[from];
        --starts[to];
        if (to < from)
        {
            ++starts[0];
            --starts[n];
        }
    }
    sight.gaps.assign(n, 0);
    int covering = 0;
    sight.all = n > 0;
    for (std::size_t k = 0; k < n; ++k)
    {
        sight.gaps[k] = (covering += starts[k]) > 0;
        sight.all = sight.all && sight.gaps[k];
    }
}

// Where vertex v is blocked by the parts of nearby edges (not ending at v) within a small square about
// it (touching counts, as in CanConnect): squares of a few sizes are tried until one blocks every
// direction, or holds too many edges. An edge's part within the square runs between points at
// multiples of 2^-20 of its length, so that directions stay exact integers.
SSight GetSight(const std::vector<CPolygon::SVertex>& vertices, std::int32_t v, const CEdgeIndex& index)
{
    constexpr int MaxEdges = 128;
    constexpr int Shift = 20;
    constexpr std::int64_t Steps = std::int64_t{1} << Shift;
    // Length2 rounds: beyond a square only what is clearly beyond it.
    constexpr double ReachMargin = 1 + 1e-9;
    const geo::SCylRect& extent = index.GetExtent();
    const geo::SCylPoint at = vertices[static_cast<std::size_t>(v)].Unwrapped();
    SSight sight;
    std::vector<std::pair<SDirection, SDirection>> arcs;
    std::int64_t half =
        std::max<std::int64_t>(1, std::max<std::int64_t>(extent.GetWidth(), extent.GetHeight()) / 256);
    for (int size = 0; size < 4; ++size, half *= 4)
    {
        const std::int64_t north = std::min<std::int64_t>(at.lat + half, extent.north);
        const std::int64_t south = std::max<std::int64_t>(at.lat - half, extent.south);
        const std::int64_t east = std::min<std::int64_t>(at.lon + half, extent.east);
        const std::int64_t west = std::max<std::int64_t>(at.lon - half, extent.west);
        geo::SCylRect square;
        square.Set(static_cast<std::int32_t>(north), static_cast<std::int32_t>(south),
                   static_cast<std::int32_t>(east), static_cast<std::int32_t>(west), 10000000);
        arcs.clear();
        int edges = 0;
        // True once the square holds too many edges.
        const auto addArc = [&](const CEdgeIndex::SEntry& e)
        {
            if (++edges > MaxEdges)
                return true;
            if (e.first == v || e.second == v)
                return false;
            const geo::SCylPoint p = vertices[static_cast<std::size_t>(e.first)].Unwrapped();
            const geo::SCylPoint r = vertices[static_cast<std::size_t>(e.second)].Unwrapped();
            const std::int64_t dLat = std::int64_t{r.lat} - p.lat, dLon = std::int64_t{r.lon} - p.lon;
            const auto direction = [&](std::int64_t k)
            {
                return SDirection{(std::int64_t{p.lon} - at.lon) * Steps + k * dLon,
                                  (std::int64_t{p.lat} - at.lat) * Steps + k * dLat};
            };
            const auto addBetween = [&](const SDirection& a, const SDirection& b)
            {
                // A point, or an edge in line with v, blocks one direction at most: left out.
                const Int128 turn = Cross(a, b);
                if (turn != 0)
                    arcs.emplace_back(turn > 0 ? a : b, turn > 0 ? b : a);
            };
            // Most edges lie wholly in the square: their part is the whole edge, from step 0 to the
            // last, as the clipping below finds too.
            if (std::min(p.lat, r.lat) >= south && std::max(p.lat, r.lat) <= north &&
                std::min(p.lon, r.lon) >= west && std::max(p.lon, r.lon) <= east)
            {
                if (dLat != 0 || dLon != 0)
                    addBetween(direction(0), direction(Steps));
                return false;
            }
            // The edge's part in the square (p + l (r - p), l from low to high), rounded inwards to
            // steps and checked exactly.
            double low = 0, high = 1;
            const auto clip = [&](double start, double delta, double min, double max)
            {
                if (delta == 0)
                {
                    if (start < min || start > max)
                        high = -1;
                    return;
                }
                const double a = (min - start) / delta, b = (max - start) / delta;
                low = std::max(low, std::min(a, b));
                high = std::min(high, std::max(a, b));
            };
            clip(p.lat, double(dLat), double(south), double(north));
            clip(p.lon, double(dLon), double(west), double(east));
            if (!(low < high))
                return false;
            const auto inside = [&](std::int64_t k)
            {
                const std::int64_t lat = std::int64_t{p.lat} * Steps + k * dLat;
                const std::int64_t lon = std::int64_t{p.lon} * Steps + k * dLon;
                return lat >= south * Steps && lat <= north * Steps && lon >= west * Steps &&
                       lon <= east * Steps;
            };
            std::int64_t first = static_cast<std::int64_t>(std::ceil(low * double(Steps)));
            std::int64_t last = static_cast<std::int64_t>(std::floor(high * double(Steps)));
            for (int nudge = 0; nudge < 2 && first < last && !inside(first); ++nudge)
                ++first;
            for (int nudge = 0; nudge < 2 && first < last && !inside(last); ++nudge)
                --last;
            if (first >= last || !inside(first) || !inside(last))
                return false;
            addBetween(direction(first), direction(last));
            return false;
        };
        if (index.Visit(square, addArc))
            return sight;
        SetArcs(sight, arcs);
        // Every blocking point lies in the square.
        const double across = 2 * double(half);
        sight.reach2 = 2 * across * across * ReachMargin;
        if (sight.all)
            break;
    }
    return sight;
}

// The convex hull of the points, counter-clockwise on the map, collinear points left out.
std::vector<geo::SCylPoint> ConvexHull(std::vector<geo::SCylPoint> points)
{
    std::sort(points.begin(), points.end(),
              [](const geo::SCylPoint& a, const geo::SCylPoint& b)
              { return a.lon != b.lon ? a.lon < b.lon : a.lat < b.lat; });
    points.erase(std::unique(points.begin(), points.end(),
                             [](const geo::SCylPoint& a, const geo::SCylPoint& b)
                             { return a.lat == b.lat && a.lon == b.lon; }),
                 points.end());
    if (points.size() < 3)
        return points;
    const auto turn = [](const geo::SCylPoint& o, const geo::SCylPoint& a, const geo::SCylPoint& b)
    {
        return Cross(SDirection{std::int64_t{a.lon} - o.lon, std::int64_t{a.lat} - o.lat},
                     SDirection{std::int64_t{b.lon} - o.lon, std::int64_t{b.lat} - o.lat});
    };
    std::vector<geo::SCylPoint> hull(2 * points.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < points.size(); ++i)
    {
        while (k >= 2 && turn(hull[k - 2], hull[k - 1], points[i]) <= 0)
            --k;
        hull[k++] = points[i];
    }
    for (std::size_t i = points.size() - 1, lower = k + 1; i-- > 0;)
    {
        while (k >= lower && turn(hull[k - 2], hull[k - 1], points[i]) <= 0)
            --k;
        hull[k++] = points[i];
    }
    hull.resize(k - 1);
    return hull;
}

// Whether edge c-d meets the segment from every point of the hull's closure to t, so that CanConnect
// refuses every such pair (when the edge is not theirs). Either t lies off the edge's line and every
// hull corner is in the edge's shadow from t (a convex region, where the segment test is exact), or t
// lies on the edge and the hull strictly to one side of its line: each segment then touches it at t.
bool ShadowsHull(const std::vector<geo::SCylPoint>& hull, const geo::SCylPoint& t, const geo::SCylPoint& c,
                 const geo::SCylPoint& d)
{
    if (c.lat == d.lat && c.lon == d.lon)
        return c.lat == t.lat && c.lon == t.lon;
    if (Orientation(c, d, t) != 0)
        return std::all_of(hull.begin(), hull.end(),
                           [&](const geo::SCylPoint& h) { return SegmentsIntersect(h, t, c, d, false); });
    if (!IsBetween(c, d, t))
        return false;
    const int side = Orientation(c, d, hull.front());
    return side != 0 && std::all_of(hull.begin(), hull.end(),
                                    [&](const geo::SCylPoint& h) { return Orientation(c, d, h) == side; });
}

// Whether every vertex outside the component (labels by ring) is cut off from all of its vertices, each
// by one edge of the index that is neither the target's nor the component's and that ShadowsHull: then
// CanConnect refuses every pair, and the bridge search need not try them. The edges that served are
// tried first for the next target; otherwise those met on the way from one source. False as soon as a
// target finds none, or once the work passes a bound: the search then runs as without it. For plain
// extents only, as the sight is.
bool IsCutOff(const std::vector<CPolygon::SVertex>& vertices, const std::vector<std::int32_t>& labels,
              std::int32_t label, const std::vector<std::int32_t>& sources, const CEdgeIndex& index)
{
    constexpr std::size_t Served = 8;
    std::int64_t budget = 1 << 18;
    std::vector<geo::SCylPoint> points;
    points.reserve(sources.size());
    for (std::int32_t s : sources)
        points.push_back(vertices[static_cast<std::size_t>(s)].Unwrapped());
    const std::vector<geo::SCylPoint> hull = ConvexHull(std::move(points));
    if (hull.empty())
        return false;
    const auto labelOf = [&](std::int32_t v)
    { return labels[static_cast<std::size_t>(vertices[static_cast<std::size_t>(v)].ring)]; };
    std::vector<const CEdgeIndex::SEntry*> served;
    for (std::size_t k = 0; k < vertices.size(); ++k)
    {
        const auto t = static_cast<std::int32_t>(k);
        if (labelOf(t) == label)
            continue;
        const geo::SCylPoint at = vertices[k].Unwrapped();
        const auto cuts = [&](const CEdgeIndex::SEntry& e)
        {
            budget -= static_cast<std::int64_t>(hull.size());
            return e.first != t && e.second != t && labelOf(e.first) != label && labelOf(e.second) != label &&
                   ShadowsHull(hull, at, vertices[static_cast<std::size_t>(e.first)].Unwrapped(),
                               vertices[static_cast<std::size_t>(e.second)].Unwrapped());
        };
        const CEdgeIndex::SEntry* wall = nullptr;
        for (std::size_t i = 0; i < served.size() && !wall; ++i)
            if (cuts(*served[i]))
            {
                wall = served[i];
                served.erase(served.begin() + static_cast<std::ptrdiff_t>(i));
            }
        if (!wall)
            index.VisitAlong(hull.front(), at,
                             [&](const CEdgeIndex::SEntry& e)
                             {
                                 if (budget <= 0)
                                     return true;
                                 --budget;
                                 const geo::SCylPoint c =
                                     vertices[static_cast<std::size_t>(e.first)].Unwrapped();
                                 const geo::SCylPoint d =
                                     vertices[static_cast<std::size_t>(e.second)].Unwrapped();
                                 if (SegmentsIntersect(hull.front(), at, c, d, false) && cuts(e))
                                     wall = &e;
                                 return wall != nullptr;
                             });
        if (!wall || budget <= 0)
            return false;
        served.insert(served.begin(), wall);
        if (served.size() > Served)
            served.pop_back();
    }
    return true;
}

// A list the thread keeps from one bridge search to the next, emptied for this one. The room of one that a
// huge polygon grew past a few megabytes is given back at the end rather than kept.
template <class T> class CKeptList
{
public:
    explicit CKeptList(std::vector<T>& list) noexcept : m_list(list) { m_list.clear(); }
    CKeptList(const CKeptList&) = delete;
    CKeptList& operator=(const CKeptList&) = delete;
    ~CKeptList()
    {
        if (m_list.capacity() * sizeof(T) > MaxKeptBytes)
            std::vector<T>().swap(m_list);
    }

private:
    static constexpr std::size_t MaxKeptBytes = std::size_t{4} << 20;
    std::vector<T>& m_list;
};
} // namespace

int CPolygon::GetPrevInRing(int i) const noexcept
{
    const SRing& ring = m_rings[static_cast<std::size_t>(m_vertices[static_cast<std::size_t>(i)].ring)];
    return i == ring.first ? ring.first + ring.count - 1 : i - 1;
}

int CPolygon::GetNextInRing(int i) const noexcept
{
    const SRing& ring = m_rings[static_cast<std::size_t>(m_vertices[static_cast<std::size_t>(i)].ring)];
    return i + 1 == ring.first + ring.count ? ring.first : i + 1;
}

double CPolygon::GetEdgeLength2(int i, int j) const noexcept
{
    return Length2(m_vertices[static_cast<std::size_t>(i)].Unwrapped(),
                   m_vertices[static_cast<std::size_t>(j)].Unwrapped());
}

bool CPolygon::IsInsideCone(int a, int b, int c, int d) const noexcept
{
    const auto at = [this](int v) { return m_vertices[static_cast<std::size_t>(v)].Unwrapped(); };
    const geo::SCylPoint pa = at(a), pb = at(b), pc = at(c), pd = at(d);
    if (ClockwiseTurn(pa, pb, pc) == 1)
        return ClockwiseTurn(pb, pd, pa) == 1 && ClockwiseTurn(pb, pd, pc) == -1;
    return ClockwiseTurn(pb, pd, pa) == 1 || ClockwiseTurn(pb, pd, pc) == -1;
}

struct CPolygon::SWalls
{
    // Newest first.
    std::array<const CEdgeIndex::SEntry*, 4> entries{};
};

namespace
{
// Whether CanConnect's edge test would refuse i-j for this entry of the index: it meets the query
// rectangle, ends at neither and crosses or touches the segment.
[[gnu::flatten]] bool IsWall(const std::vector<CPolygon::SVertex>& vertices, int i, int j, const geo::SCylRect& query,
                             const CEdgeIndex::SEntry& e)
{
    const int u = e.first, w = e.second;
    if (u == i || u == j || w == i || w == j || !e.rect.Intersects(query))
        return false;
    return SegmentsIntersect(vertices[static_cast<std::size_t>(i)].Unwrapped(),
                             vertices[static_cast<std::size_t>(j)].Unwrapped(),
                             vertices[static_cast<std::size_t>(u)].Unwrapped(),
                             vertices[static_cast<std::size_t>(w)].Unwrapped(), false);
}
} // namespace

bool CPolygon::CanConnect(int i, int j, const CEdgeIndex& index) const
{
    return CanConnect(i, j, index, nullptr);
}

bool CPolygon::CanConnect(int i, int j, const CEdgeIndex& index, SWalls* walls) const
{
    if (i == j || m_rings.empty())
        return false;
    const auto ringSize = [this](int v)
    { return m_rings[static_cast<std::size_t>(m_vertices[static_cast<std::size_t>(v)].ring)].count; };
    if (ringSize(i) > 2)
    {
        const int p = GetPrevInRing(i), n = GetNextInRing(i);
        if (j == p || j == n || !IsInsideCone(p, i, n, j))
            return false;
    }
    if (ringSize(j) > 2 && !IsInsideCone(GetPrevInRing(j), j, GetNextInRing(j), i))
        return false;
    const geo::SCylRect query(m_vertices[static_cast<std::size_t>(i)].Unwrapped(),
                              m_vertices[static_cast<std::size_t>(j)].Unwrapped());
    // The edges that refused the last few pairs often refuse this one too, and cost no index query.
    if (walls)
        for (const CEdgeIndex::SEntry* e : walls->entries)
            if (e && IsWall(m_vertices, i, j, query, *e))
                return false;
    const CEdgeIndex::SEntry* wall = nullptr;
    const auto refuses = [&](const CEdgeIndex::SEntry& e)
    {
        if (!IsWall(m_vertices, i, j, query, e))
            return false;
        wall = &e;
        return true;
    };
    if (!index.Visit(query, refuses))
        return true;
    if (walls)
    {
        std::rotate(walls->entries.begin(), walls->entries.end() - 1, walls->entries.end());
        walls->entries.front() = wall;
    }
    return false;
}

CPolygon::SCandidate CPolygon::SelectVisible(std::vector<SCandidate>& pending, const SCandidate& best,
                                             const CEdgeIndex& index) const
{
    SCandidate result = best;
    if (pending.empty())
        return result;
    SWalls walls;
    // The nearest is allowed most of the time: one scan finds it before anything is ordered.
    std::iter_swap(std::min_element(pending.begin(), pending.end(), IsBefore), pending.end() - 1);
    if (CanConnect(pending.back().from, pending.back().to, index, &walls))
    {
        result = pending.back();
        pending.clear();
        return result;
    }
    pending.pop_back();
    // Then nearest first through a heap: usually one of the first few passes, so most are never ordered.
    // Equal distances go by (from, to), so the choice does not depend on the order they came in.
    const auto farther = [](const SCandidate& a, const SCandidate& b) { return IsBefore(b, a); };
    std::make_heap(pending.begin(), pending.end(), farther);
    for (auto end = pending.end(); end != pending.begin(); --end)
    {
        std::pop_heap(pending.begin(), end, farther);
        const SCandidate& c = *(end - 1);
        if (CanConnect(c.from, c.to, index, &walls))
        {
            result = c;
            break;
        }
    }
    pending.clear();
    return result;
}

void CPolygon::GetAlignedPoints(SAlignedPoints& out) const
{
    out.byLat.clear();
    out.byLon.clear();
    out.byLat.reserve(m_rings.size());
    out.byLon.reserve(m_rings.size());
    for (const SRing& ring : m_rings)
        if (ring.count == 1)
        {
            const SVertex& p = m_vertices[static_cast<std::size_t>(ring.first)];
            out.byLat.push_back({p.unwrappedLat, p.unwrappedLon, ring.first});
            out.byLon.push_back({p.unwrappedLon, p.unwrappedLat, ring.first});
        }
    std::sort(out.byLat.begin(), out.byLat.end());
    std::sort(out.byLon.begin(), out.byLon.end());
}

CPolygon::SCandidate CPolygon::FindConnection(int v, int n, const std::vector<std::int32_t>& runNumbers,
                                              const CEdgeIndex& index, const SAlignedPoints* aligned) const
{
    // The answer is the nearest allowed target by the measure below (as a full scan in any order
    // with the distance bound would give, up to ties). Targets are taken from the index in squares
    // about v that double in size, until the best found is nearer than anything outside the square
    // can be: a quarter of the half-width squared, since aligned cut points count a quarter.
    const std::int32_t run = runNumbers[static_cast<std::size_t>(v)];
    const SVertex& pv = m_vertices[static_cast<std::size_t>(v)];
    const geo::SCylPoint at = pv.Unwrapped();
    const bool vSingle = m_rings[static_cast<std::size_t>(pv.ring)].count == 1;
    const geo::SCylRect& extent = index.GetExtent();
    thread_local std::vector<char> seenByThread;
    thread_local std::vector<std::int32_t> markedByThread;
    thread_local std::vector<SCandidate> pendingByThread;
    // Bound once: each use of a thread-local name looks up the thread's copy again.
    std::vector<char>& seen = seenByThread;
    std::vector<std::int32_t>& marked = markedByThread;
    std::vector<SCandidate>& pending = pendingByThread; // SelectVisible leaves it empty
    seen.resize(std::max(seen.size(), m_vertices.size()), 0);
    SCandidate best;
    const auto offer = [&](std::int32_t t)
    {
        if (seen[static_cast<std::size_t>(t)])
            return;
        seen[static_cast<std::size_t>(t)] = 1;
        marked.push_back(t);
        if (runNumbers[static_cast<std::size_t>(t)] == run)
            return;
        const SVertex& pt = m_vertices[static_cast<std::size_t>(t)];
        double d = Length2(at, pt.Unwrapped());
        // Another cut point on the same grid line is preferred over a diagonal one.
        if ((pv.unwrappedLat == pt.unwrappedLat || pv.unwrappedLon == pt.unwrappedLon) && vSingle &&
            m_rings[static_cast<std::size_t>(pt.ring)].count == 1)
            d *= 0.25;
        if (n != -1 && d > Length2(m_vertices[static_cast<std::size_t>(n)].Unwrapped(), pt.Unwrapped()))
            return;
        if (d < best.distance2)
            pending.push_back(SCandidate{v, t, d});
    };
    const bool plain = extent.west <= extent.east;
    // Where v is blocked (GetSight), worked out once a round offers many targets: a pair that v's sight
    // blocks would be refused, so leaving it out changes nothing, and a vertex that nothing far can
    // reach is not tried target by target. As in FindBridge, only where every entry lies in a plain
    // extent of less than half a turn.
    constexpr std::size_t ManyTargets = 64;
    std::optional<SSight> sight;
    bool sightTried = false;
    const auto trySight = [&]
    {
        if (sightTried)
            return;
        sightTried = true;
        // Its targets and the edges that could block them are the index's: their ends lie inside.
        if (plain && std::int64_t{extent.east} - extent.west < geo::Lon180 && index.AreAllInside())
            sight = GetSight(m_vertices, v, index);
    };
    // Beyond a square, a target lies farther than its half-width; an aligned single point counts a
    // quarter of that, unless those within twice the half-width were offered with the square.
    const double beyond = aligned && vSingle ? 1 : 0.25;
    const auto offerAligned = [&](std::int64_t reach)
    {
        const auto along = [&](const std::vector<SAlignedPoint>& list, std::int32_t line, std::int32_t at)
        {
            const auto clamped = [](std::int64_t x)
            { return static_cast<std::int32_t>(std::clamp<std::int64_t>(x, INT32_MIN, INT32_MAX)); };
            for (auto it = std::lower_bound(list.begin(), list.end(), SAlignedPoint{line, clamped(at - reach), INT32_MIN});
                 it != list.end() && it->line == line && it->along <= at + reach; ++it)
                if (!seen[static_cast<std::size_t>(it->vertex)])
                    offer(it->vertex);
        };
        along(aligned->byLat, pv.unwrappedLat, pv.unwrappedLon);
        along(aligned->byLon, pv.unwrappedLon, pv.unwrappedLat);
    };
    std::int64_t half =
        std::max<std::int64_t>(1, std::max<std::int64_t>(extent.GetWidth(), extent.GetHeight()) / 128);
    for (;;)
    {
        geo::SCylRect square = extent;
        bool whole = !plain;
        if (plain)
        {
            const std::int64_t n0 = std::min<std::int64_t>(at.lat + half, extent.north);
            const std::int64_t s0 = std::max<std::int64_t>(at.lat - half, extent.south);
            const std::int64_t e0 = std::min<std::int64_t>(at.lon + half, extent.east);
            const std::int64_t w0 = std::max<std::int64_t>(at.lon - half, extent.west);
            whole = n0 == extent.north && s0 == extent.south && e0 == extent.east && w0 == extent.west;
            if (n0 >= s0 && e0 >= w0)
                square.Set(static_cast<std::int32_t>(n0), static_cast<std::int32_t>(s0),
                           static_cast<std::int32_t>(e0), static_cast<std::int32_t>(w0), 10000000);
        }
        if (beyond == 1)
            offerAligned(2 * half);
        index.Visit(whole ? extent : square,
                    [&](const CEdgeIndex::SEntry& e)
                    {
                        // Most ends were offered already: that test stays out of the call.
                        if (!seen[static_cast<std::size_t>(e.first)])
                            offer(e.first);
                        if (!seen[static_cast<std::size_t>(e.second)])
                            offer(e.second);
                        return false;
                    });
        if (pending.size() > ManyTargets && !sightTried)
        {
            // The nearest first, as SelectVisible would: when it is allowed, no sight is needed.
            const auto nearest = std::min_element(pending.begin(), pending.end(), IsBefore);
            if (CanConnect(nearest->from, nearest->to, index))
            {
                best = *nearest;
                pending.clear();
            }
            else
            {
                pending.erase(nearest);
                trySight();
            }
        }
        if (sight && (sight->all || !sight->ends.empty()))
            std::erase_if(pending,
                          [&](const SCandidate& c)
                          {
                              const geo::SCylPoint q = m_vertices[static_cast<std::size_t>(c.to)].Unwrapped();
                              const SDirection d{std::int64_t{q.lon} - at.lon, std::int64_t{q.lat} - at.lat};
                              return sight->Blocks(d, Length2(at, q));
                          });
        if (!pending.empty())
            best = SelectVisible(pending, best, index);
        if (whole || (best.from != -1 && best.distance2 <= beyond * double(half) * double(half)))
            break;
        // Before a round over the whole extent: a vertex blocked in every direction reaches nothing
        // beyond its sight's reach, and once everything within it lies in this square, larger ones
        // would offer only targets that are refused.
        if (const std::int64_t next = 2 * half;
            at.lat + next >= extent.north && at.lat - next <= extent.south && at.lon + next >= extent.east &&
            at.lon - next <= extent.west)
            trySight();
        if (sight && sight->all && double(half) * double(half) >= sight->reach2)
            break;
        half *= 2;
    }
    for (std::int32_t t : marked)
        seen[static_cast<std::size_t>(t)] = 0;
    marked.clear();
    return best;
}

bool CPolygon::GetBridgeTargets(SBridgeTargets& out, const CEdgeIndex& index) const
{
    const geo::SCylRect& extent = index.GetExtent();
    if (m_vertices.empty() || extent.IsEmpty() || extent.west > extent.east ||
        std::int64_t{extent.east} - extent.west >= geo::Lon180)
        return false;
    std::vector<char> ends(m_vertices.size(), 0);
    bool known = true;
    index.Visit(extent,
                [&](const CEdgeIndex::SEntry& e)
                {
                    known = known && static_cast<std::size_t>(e.first) < ends.size() &&
                            static_cast<std::size_t>(e.second) < ends.size() && e.first >= 0 && e.second >= 0;
                    if (!known)
                        return true;
                    ends[static_cast<std::size_t>(e.first)] = 1;
                    ends[static_cast<std::size_t>(e.second)] = 1;
                    return false;
                });
    if (!known)
        return false;
    for (std::size_t v = 0; v < m_vertices.size(); ++v)
        if (!ends[v] || !extent.Contains(m_vertices[v].Unwrapped()))
            return false;
    // Rows about as high as the vertices' spacing were they spread evenly, a power of two.
    const double height = double(extent.north) - double(extent.south) + 1;
    const double spacing = std::max(1.0, height / std::sqrt(double(m_vertices.size())));
    out.rowShift = std::bit_width(static_cast<std::uint64_t>(spacing));
    out.south = extent.south;
    const auto rowOf = [&](std::int32_t lat)
    { return static_cast<std::size_t>((std::int64_t{lat} - out.south) >> out.rowShift); };
    const std::size_t rows = rowOf(extent.north) + 1;
    out.rowStarts.assign(rows + 1, 0);
    for (const SVertex& v : m_vertices)
        ++out.rowStarts[rowOf(v.unwrappedLat) + 1];
    for (std::size_t r = 1; r <= rows; ++r)
        out.rowStarts[r] += out.rowStarts[r - 1];
    // Each row ordered by (longitude, vertex) as one number: the longitude from the extent's west (under
    // half a turn) above the vertex.
    std::vector<std::uint64_t> keys(m_vertices.size());
    {
        std::vector<std::uint32_t> next(out.rowStarts.begin(), out.rowStarts.end() - 1);
        for (std::size_t k = 0; k < m_vertices.size(); ++k)
        {
            const SVertex& v = m_vertices[k];
            keys[next[rowOf(v.unwrappedLat)]++] =
                static_cast<std::uint64_t>(std::int64_t{v.unwrappedLon} - extent.west) << 32 | k;
        }
    }
    for (std::size_t r = 0; r < rows; ++r)
        std::sort(keys.begin() + out.rowStarts[r], keys.begin() + out.rowStarts[r + 1]);
    out.points.resize(m_vertices.size());
    for (std::size_t k = 0; k < keys.size(); ++k)
    {
        const auto vertex = static_cast<std::int32_t>(keys[k] & 0xFFFFFFFFu);
        const SVertex& v = m_vertices[static_cast<std::size_t>(vertex)];
        out.points[k] = SBridgeTargets::SPoint{v.unwrappedLon, v.unwrappedLat, vertex, v.ring};
    }
    return true;
}

CPolygon::SCandidate CPolygon::FindBridge(int label, const std::vector<std::int32_t>& labels,
                                          const CEdgeIndex& index, const SBridgeTargets* rows,
                                          SBridgeMemory* memory) const
{
    // The allowed pair between the component and the rest that is first by (distance, from, to), as
    // offering every pair would give. Each round takes the targets from one query over the component's
    // bounds grown by a radius that doubles from round to round, and offers the pairs no longer than
    // it and longer than the last round's. The search ends with the first round that finds an allowed
    // pair, since every pair not yet offered is longer. Querying per source instead would return each
    // source's own ring again and again.
    // With rows, the targets are read from them: the same vertices, already in order.
    // Kept by the thread, as the lists below: a search is made for each of thousands of holes.
    thread_local std::vector<std::int32_t> sourcesByThread;
    const CKeptList keptSources(sourcesByThread);
    std::vector<std::int32_t>& sources = sourcesByThread;
    std::int64_t north = INT64_MIN, south = INT64_MAX, east = INT64_MIN, west = INT64_MAX;
    const auto addRing = [&](std::size_t r)
    {
        for (std::int32_t k = 0; k < m_rings[r].count; ++k)
        {
            sources.push_back(m_rings[r].first + k);
            const geo::SCylPoint p = m_vertices[static_cast<std::size_t>(sources.back())].Unwrapped();
            north = std::max<std::int64_t>(north, p.lat);
            south = std::min<std::int64_t>(south, p.lat);
            east = std::max<std::int64_t>(east, p.lon);
            west = std::min<std::int64_t>(west, p.lon);
        }
    };
    if (memory && !memory->rings.empty())
        for (const std::int32_t r : memory->rings)
            addRing(static_cast<std::size_t>(r));
    else
        for (std::size_t r = 0; r < m_rings.size(); ++r)
            if (labels[r] == label)
                addRing(r);
    if (sources.empty())
        return {};
    const geo::SCylRect& extent = index.GetExtent();
    const bool plain = extent.west <= extent.east;
    const std::int64_t span = std::max<std::int64_t>(extent.GetWidth(), extent.GetHeight());
    // A sixteenth of the component is about where a neighbour starts to be likely.
    std::int64_t half = std::max<std::int64_t>(
        1, std::min<std::int64_t>(span / 128, std::max(north - south, east - west) / 16));
    // Targets in rows, each row by longitude, so that a source reads only the stretches of the rows
    // about it that lie within its square.
    struct STarget
    {
        std::int64_t row;
        std::int32_t lon, lat, vertex;
        bool operator<(const STarget& o) const noexcept
        {
            return std::tie(row, lon, lat, vertex) < std::tie(o.row, o.lon, o.lat, o.vertex);
        }
    };
    thread_local std::vector<STarget> targetsByThread;
    const CKeptList keptTargets(targetsByThread);
    std::vector<STarget>& targets = targetsByThread;
    thread_local std::vector<double> latsByThread, lonsByThread;
    std::vector<double>& targetLats = latsByThread;
    std::vector<double>& targetLons = lonsByThread;
    constexpr std::size_t FewTargets = 32;
    thread_local std::vector<SCandidate> pendingByThread;
    const CKeptList keptPending(pendingByThread);
    std::vector<SCandidate>& pending = pendingByThread;
    SCandidate best;
    double offered = -1; // pairs up to this squared length were offered in an earlier round
    // Where each vertex is blocked (GetSight), worked out when first asked, once the quick tries of a
    // round have failed: a pair that either end's sight blocks would be refused, so leaving it out
    // changes nothing. A component that no pair can bridge is then not tried pair by pair. Each vertex
    // finds its sight's slot in a list of the thread's, kept between searches and put back to -1 for
    // the vertices asked: a search asks for a few hundred sights, where a list of sights over every
    // vertex of a long coastline costs more in fresh pages than they do.
    thread_local std::vector<std::int32_t> slotsByThread;
    struct SSights
    {
        std::vector<std::int32_t>& byVertex;
        // Each on its own, so that their addresses stay; most searches ask for none.
        std::vector<std::unique_ptr<SSight>> sights;
        std::vector<std::int32_t> asked;
        ~SSights()
        {
            for (const std::int32_t v : asked)
                byVertex[static_cast<std::size_t>(v)] = -1;
        }
    } sight{slotsByThread, {}, {}};
    if (sight.byVertex.size() < m_vertices.size())
        sight.byVertex.resize(m_vertices.size(), -1);
    bool sightOn = false, sightTried = false, sightAllowed = false;
    constexpr std::size_t ManyPending = 1024;
    const auto sightOf = [&](std::int32_t v) -> const SSight*
    {
        if (!sightOn)
            return nullptr;
        std::int32_t& slot = sight.byVertex[static_cast<std::size_t>(v)];
        if (slot == -1)
        {
            sight.asked.push_back(v);
            sight.sights.push_back(std::make_unique<SSight>(GetSight(m_vertices, v, index)));
            slot = static_cast<std::int32_t>(sight.sights.size()) - 1;
        }
        return sight.sights[static_cast<std::size_t>(slot)].get();
    };
    const auto blocked = [&](const SCandidate& c)
    {
        const SSight* from = sightOf(c.from);
        if (!from)
            return false;
        const geo::SCylPoint p = m_vertices[static_cast<std::size_t>(c.from)].Unwrapped();
        const geo::SCylPoint q = m_vertices[static_cast<std::size_t>(c.to)].Unwrapped();
        const SDirection d{std::int64_t{q.lon} - p.lon, std::int64_t{q.lat} - p.lat};
        return from->Blocks(d, c.distance2) || sightOf(c.to)->Blocks({-d.x, -d.y}, c.distance2);
    };
    // The squared length below which each pair from a vertex is known to be refused.
    std::vector<double>* const refused = memory ? &memory->refused : nullptr;
    if (refused && refused->size() < m_vertices.size())
        refused->resize(m_vertices.size(), 0.0);
    const double* const known = refused ? refused->data() : nullptr;
    const auto refusedBelow = [known](std::int32_t v)
    { return known ? known[static_cast<std::size_t>(v)] : 0.0; };
    geo::SCylRect lastBox;
    bool lastByRows = false;
    // Where each row's targets begin, and a scan's place in each row.
    std::vector<std::size_t> rowStarts, cursors;
    for (;;)
    {
        // Across 180 degrees the whole extent is taken in one round.
        const bool whole = !plain || half >= span;
        geo::SCylRect box = extent;
        if (!whole)
            box.Set(static_cast<std::int32_t>(std::min<std::int64_t>(north + half, extent.north)),
                    static_cast<std::int32_t>(std::max<std::int64_t>(south - half, extent.south)),
                    static_cast<std::int32_t>(std::min<std::int64_t>(east + half, extent.east)),
                    static_cast<std::int32_t>(std::max<std::int64_t>(west - half, extent.west)), 10000000);
        // With the polygon's rows, the vertices of other labels in the box, by those rows: every vertex
        // ends an entry of the index, so the same targets as the index's entry ends within the box (those
        // of entries reaching into it from outside lie beyond reach).
        const bool byRows = rows != nullptr && plain && !whole;
        // A box clipped to the same extent as the last round's holds the same targets in the same rows.
        const bool sameTargets = byRows && lastByRows && box == lastBox;
        lastByRows = byRows;
        lastBox = box;
        if (!sameTargets)
            targets.clear();
        // Rows about a quarter of the reach high: a narrowed search reads only the rows its gap spans.
        // The next power of two, so that a row is a shift: the scan below asks for the rows of every
        // source again and again, and a division costs tens of cycles.
        const auto quarter = static_cast<std::uint64_t>(std::max<std::int64_t>(1, half / 4));
        const int rowShift = byRows ? rows->rowShift : std::bit_width(std::bit_ceil(quarter)) - 1;
        const std::int64_t rowSouth = byRows ? rows->south : box.south;
        const auto rowOf = [&](std::int64_t lat) { return (lat - rowSouth) >> rowShift; };
        // Inline: it is asked for both ends of every edge in the box.
        const auto take = [&](std::int32_t t) __attribute__((always_inline))
        {
            const SVertex& v = m_vertices[static_cast<std::size_t>(t)];
            if (labels[static_cast<std::size_t>(v.ring)] != label)
                targets.push_back(
                    STarget{whole ? 0 : rowOf(v.unwrappedLat), v.unwrappedLon, v.unwrappedLat, t});
        };
        if (sameTargets)
        {
            // Kept from the last round.
        }
        else if (byRows)
        {
            // Already in order, each vertex once.
            const std::int64_t lastRow = static_cast<std::int64_t>(rows->rowStarts.size()) - 2;
            const SBridgeTargets::SPoint* const points = rows->points.data();
            for (std::int64_t r = std::max<std::int64_t>(0, rowOf(box.south)),
                              end = std::min(lastRow, rowOf(box.north));
                 r <= end; ++r)
            {
                const auto k = static_cast<std::size_t>(r);
                const SBridgeTargets::SPoint* const rowEnd = points + rows->rowStarts[k + 1];
                const auto westOf = [](const SBridgeTargets::SPoint& q, std::int32_t lon)
                { return q.lon < lon; };
                for (auto p = std::lower_bound(points + rows->rowStarts[k], rowEnd, box.west, westOf);
                     p != rowEnd && p->lon <= box.east; ++p)
                    if (p->lat >= box.south && p->lat <= box.north &&
                        labels[static_cast<std::size_t>(p->ring)] != label)
                        targets.push_back(STarget{r, p->lon, p->lat, p->vertex});
            }
        }
        else
        {
            index.Visit(box,
                        [&](const CEdgeIndex::SEntry& e)
                        {
                            take(e.first);
                            if (e.second != e.first)
                                take(e.second);
                            return false;
                        });
            std::sort(targets.begin(), targets.end());
            targets.erase(std::unique(targets.begin(), targets.end(),
                                      [](const STarget& a, const STarget& b)
                                      { return a.vertex == b.vertex; }),
                          targets.end());
        }
        // A round without targets offers no pair: most first rounds about a hole find none.
        if (targets.empty())
        {
            if (whole)
                break;
            offered = double(half) * double(half);
            half *= 2;
            continue;
        }
        // A round with few targets pairs every source with each of them: cheaper than finding the rows
        // about each source, and the same pairs within reach. Not once sights are asked: an enclosed
        // source's rows stop at its reach, and each pair beyond would ask its sight again.
        const bool few = targets.size() <= FewTargets && !sightOn;
        // Those pairings measure each pair before looking at it: the targets' positions as doubles side
        // by side let two go at once.
        if (few || whole)
        {
            targetLats.resize(targets.size());
            targetLons.resize(targets.size());
            for (std::size_t k = 0; k < targets.size(); ++k)
            {
                targetLats[k] = double(targets[k].lat);
                targetLons[k] = double(targets[k].lon);
            }
        }
        // Where each row's targets begin, when the rows are not too spread out for a table.
        rowStarts.clear();
        const std::int64_t firstRow = targets.empty() ? 0 : targets.front().row;
        if (!few && !targets.empty() &&
            targets.back().row - firstRow <= 4 * static_cast<std::int64_t>(targets.size()) + 64)
        {
            rowStarts.resize(static_cast<std::size_t>(targets.back().row - firstRow + 2));
            std::size_t k = 0;
            for (std::size_t r = 0; r < rowStarts.size(); ++r)
            {
                while (k < targets.size() && targets[k].row - firstRow < static_cast<std::int64_t>(r))
                    ++k;
                rowStarts[r] = k;
            }
        }
        // The targets of row r from longitude lon on, and the end of the row.
        const auto rowFrom = [&](std::int64_t r, std::int64_t lon)
        {
            if (rowStarts.empty())
            {
                const auto begin = std::lower_bound(targets.begin(), targets.end(), std::pair(r, lon),
                                                    [](const STarget& t, const std::pair<std::int64_t, std::int64_t>& k)
                                                    { return std::pair<std::int64_t, std::int64_t>(t.row, t.lon) < k; });
                auto end = begin;
                while (end != targets.end() && end->row == r)
                    ++end;
                return std::pair(begin, end);
            }
            if (r < firstRow || r - firstRow + 1 >= static_cast<std::int64_t>(rowStarts.size()))
                return std::pair(targets.end(), targets.end());
            const auto rowBegin = targets.begin() + static_cast<std::ptrdiff_t>(rowStarts[static_cast<std::size_t>(r - firstRow)]);
            const auto rowEnd = targets.begin() + static_cast<std::ptrdiff_t>(rowStarts[static_cast<std::size_t>(r - firstRow + 1)]);
            return std::pair(std::lower_bound(rowBegin, rowEnd, lon,
                                              [](const STarget& t, std::int64_t l) { return t.lon < l; }),
                             rowEnd);
        };
        // Moves row k's place in the table to its first target from longitude lon on, from where the last
        // source left it: a ring's vertices follow each other, so the place moves a step or two where
        // a search of the row would take several.
        const auto placeAt = [&](std::size_t k, std::int64_t lon)
        {
            std::size_t& t = cursors[k];
            while (t > rowStarts[k] && targets[t - 1].lon >= lon)
                --t;
            while (t < rowStarts[k + 1] && targets[t].lon < lon)
                ++t;
            return t;
        };
        const double reach = whole ? 1e100 : double(half) * double(half);
        // Calls f(s, at, t) for each source and each target within `gap` of it in both directions (read
        // again as the caller narrows it), or every target in a round of few; gap = half gives every
        // pair within reach.
        // With bound, the pairings of every target leave out the pairs that are not within reach, longer
        // than the last round's, and no longer than *bound.
        const auto forPairs = [&](const std::int64_t& gap, auto&& f, const double* bound)
        {
            // With the table, each row's place moves from source to source (placeAt). Not with sights,
            // whose reach sets the gap source by source.
            const bool moveOn = !rowStarts.empty() && !sightOn;
            if (moveOn)
                cursors.assign(rowStarts.begin(), rowStarts.end() - 1);
            const auto lastRow = firstRow + static_cast<std::int64_t>(rowStarts.size()) - 2;
            for (std::int32_t s : sources)
            {
                // Every pair of the round, or nearer than the bound, refused already.
                if (refusedBelow(s) > (bound ? std::min(reach, *bound) : reach))
                    continue;
                const geo::SCylPoint at = m_vertices[static_cast<std::size_t>(s)].Unwrapped();
                const SSight* seen = sightOf(s);
                const bool enclosed = seen && seen->all;
                if ((whole && !enclosed) || few)
                {
                    if (bound)
                        ForNear(
                            at, targetLats.data(), targetLons.data(), targets.size(), *bound, offered,
                            reach, [&](std::size_t k) __attribute__((always_inline)) {
                                f(s, at, targets[k]);
                            });
                    else
                        for (const STarget& t : targets)
                            f(s, at, t);
                    continue;
                }
                if (moveOn)
                {
                    // Not a whole round: without sights, its sources were all paired with every target above.
                    for (std::int64_t r = std::max(firstRow, rowOf(at.lat - gap));
                         r <= std::min(lastRow, rowOf(at.lat + gap)); ++r)
                    {
                        const auto k = static_cast<std::size_t>(r - firstRow);
                        for (std::size_t i = placeAt(k, at.lon - gap);
                             i < rowStarts[k + 1] && targets[i].lon <= at.lon + gap; ++i)
                            f(s, at, targets[i]);
                    }
                    continue;
                }
                // Nothing beyond an enclosed source's reach: its rows and longitudes end there (the one
                // row of a whole round is ordered by longitude too).
                const std::int64_t sourceGap =
                    enclosed ? static_cast<std::int64_t>(std::sqrt(seen->reach2)) + 2 : INT64_MAX;
                const auto reachGap = [&] { return std::min(whole ? INT64_MAX : gap, sourceGap); };
                const auto row = [&](std::int64_t lat) { return whole ? 0 : rowOf(lat); };
                for (std::int64_t r = row(at.lat - reachGap()); r <= row(at.lat + reachGap()); ++r)
                    for (auto [it, end] = rowFrom(r, at.lon - reachGap());
                         it != end && it->lon <= at.lon + reachGap(); ++it)
                        f(s, at, *it);
            }
        };
        const auto allowed = [&](const SCandidate& c, const SCandidate* after)
        {
            return c.distance2 > offered && c.distance2 <= reach &&
                   (after == nullptr || IsBefore(*after, c)) && c.distance2 >= refusedBelow(c.from) &&
                   !blocked(c);
        };
        // The pairs are tried first by (distance, from, to), as SelectVisible would order them; most
        // rounds end with the first, so each is found by a scan that narrows as it goes, and only
        // after several refusals are the rest of the round's pairs gathered and ordered.
        const SCandidate* after = nullptr;
        SCandidate turnedDown;
        bool found = false, more = true;
        // The nearest pair of a source and a neighbour in its row, at any length, not known refused.
        double nearestPair = 1e100;
        for (int attempt = 0; attempt < 4 && !found && more; ++attempt)
        {
            SCandidate first;
            std::int64_t gap = half;
            // Inline: the scans offer it hundreds of thousands of pairs.
            const auto consider = [&](std::int32_t s, const geo::SCylPoint& at, const STarget& t)
                __attribute__((always_inline))
            {
                const SCandidate c{s, t.vertex, Length2(at, geo::SCylPoint{t.lat, t.lon})};
                // The cheap tests first: most pairs were offered in an earlier round or come after
                // the first found; the blocking test last.
                if (c.distance2 <= first.distance2 && c.distance2 > offered && c.distance2 <= reach &&
                    IsBefore(c, first) && allowed(c, after))
                {
                    first = c;
                    // No pair farther apart in longitude than the root of its length can be nearer.
                    gap = std::min<std::int64_t>(half, static_cast<std::int64_t>(std::sqrt(c.distance2)) + 2);
                }
            };
            if (!whole && !few)
            {
                // A first bound from each source's neighbours by longitude in its own row, so that the
                // full scan starts narrow. With the table, each row's place moves from source to source.
                if (!rowStarts.empty())
                    cursors.assign(rowStarts.begin(), rowStarts.end() - 1);
                const auto lastRow = firstRow + static_cast<std::int64_t>(rowStarts.size()) - 2;
                for (std::int32_t s : sources)
                {
                    if (refusedBelow(s) > std::min(reach, first.distance2))
                        continue;
                    const geo::SCylPoint at = m_vertices[static_cast<std::size_t>(s)].Unwrapped();
                    const std::int64_t r = rowOf(at.lat);
                    if (!rowStarts.empty())
                    {
                        if (r < firstRow || r > lastRow)
                            continue;
                        const auto k = static_cast<std::size_t>(r - firstRow);
                        const std::size_t t = placeAt(k, at.lon);
                        const auto neighbour = [&](const STarget& target)
                        {
                            if (attempt == 0)
                                if (const double d = Length2(at, geo::SCylPoint{target.lat, target.lon});
                                    d >= refusedBelow(s))
                                    nearestPair = std::min(nearestPair, d);
                            consider(s, at, target);
                        };
                        if (t < rowStarts[k + 1])
                            neighbour(targets[t]);
                        if (t > rowStarts[k])
                            neighbour(targets[t - 1]);
                        continue;
                    }
                    const auto [it, end] = rowFrom(r, at.lon);
                    if (it != end)
                        consider(s, at, *it);
                    if (it != targets.begin() && std::prev(it)->row == r)
                        consider(s, at, *std::prev(it));
                }
            }
            forPairs(gap, consider, &first.distance2);
            more = first.from != -1;
            if (!more)
                break;
            if (CanConnect(first.from, first.to, index))
            {
                best = first;
                found = true;
            }
            turnedDown = first;
            after = &turnedDown;
        }
        if (!found && more)
        {
            // Whether the component is cut off is asked once, before sights are first used, or when a
            // round's pairs are all refused: most components that get this far are bridged by the rest
            // of their round, tried nearest first, and a few hundred tries cost less than that answer.
            bool cutOff = false;
            const auto trySights = [&]
            {
                if (sightTried)
                    return;
                sightTried = true;
                // Rectangles of half a turn or more are taken the short way round, so that CanConnect's
                // query could miss an edge that the plain segments cross: sight only when every vertex
                // lies in the index's extent and that spans less than half a turn.
                if (plain && std::int64_t{extent.east} - extent.west < geo::Lon180 &&
                    std::all_of(m_vertices.begin(), m_vertices.end(),
                                [&](const SVertex& v) { return extent.Contains(v.Unwrapped()); }))
                {
                    cutOff = IsCutOff(m_vertices, labels, label, sources, index);
                    sightAllowed = true;
                }
            };
            // The rest of the round, ordered. A round with many pairs asks for the sights of its
            // sources instead, where they may be had.
            bool many = false;
            const auto gather = [&]
            {
                const bool capped = !sightTried || (sightAllowed && !sightOn);
                forPairs(
                    half,
                    [&](std::int32_t s, const geo::SCylPoint& at, const STarget& t)
                    {
                        const SCandidate c{s, t.vertex, Length2(at, geo::SCylPoint{t.lat, t.lon})};
                        if (many || !allowed(c, after))
                            return;
                        if (capped && pending.size() >= ManyPending)
                            many = true;
                        else
                            pending.push_back(c);
                    },
                    nullptr);
            };
            gather();
            if (many)
            {
                pending.clear();
                many = false;
                trySights();
                if (cutOff)
                    return {};
                sightOn = sightAllowed;
                gather();
            }
            if (!pending.empty())
                best = SelectVisible(pending, best, index);
            if (best.from == -1)
            {
                trySights();
                if (cutOff)
                    return {};
            }
        }
        if (whole || best.from != -1)
            break;
        offered = reach;
        half *= 2;
        // A round with targets but no pair within its reach: the next reaches at least the nearest pair
        // seen by the row neighbours, which it then holds. A larger round offers the pairs of the rounds
        // it spans in the same order, so only the work changes.
        if (after == nullptr && !more && nearestPair < 1e100)
            while (half < span && double(half) * double(half) < nearestPair)
                half *= 2;
    }
    if (refused && best.from != -1)
        for (const std::int32_t v : sources)
        {
            double& below = (*refused)[static_cast<std::size_t>(v)];
            below = std::max(below, best.distance2);
        }
    return best;
}

} // namespace vc
