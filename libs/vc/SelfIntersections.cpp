#include "vc/EdgeIndex.h"
#include "vc/PlainBounds.h"
#include "vc/Polygon.h"
#include "vc/PolygonSplit.h"
#include "vc/Predicates.h"

#include "pmx/Logger.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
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
// Edges too long for the grid of MayCrossItselfByRects, each tried against the whole ring.
constexpr std::size_t MaxLongEdges = 32;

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

// Intersects for rectangles neither empty nor across 180 degrees.
inline bool Meet(const geo::SCylRect& a, const geo::SCylRect& b) noexcept
{
    return !(a.north < b.south || a.south > b.north || a.east < b.west || a.west > b.east);
}

// Runs of edges whose latitude strictly rises or strictly falls (an edge along a parallel is a run of
// its own): within a run, edges that are not neighbours have latitude ranges apart, so their rectangles
// never meet. Few runs are tried run against run; beyond MaxRuns that would not pay.
constexpr std::size_t MaxRuns = 16;
struct SRun
{
    std::int32_t first = 0, count = 0;
    int direction = 0;
    std::int64_t south = 0, north = 0, west = 0, east = 0;
    // The run's k-th edge in latitude order, southernmost first.
    std::int32_t Edge(std::int32_t k) const noexcept { return direction < 0 ? first + count - 1 - k : first + k; }
};
struct SRuns
{
    std::array<SRun, MaxRuns> runs;
    std::size_t count = 0;
};

int LatitudeDirection(std::int32_t a, std::int32_t b) noexcept
{
    return a < b ? 1 : a > b ? -1 : 0;
}

// The runs with their bounds from the edges' rectangles; false when they are too many.
bool RunsFromRects(std::span<const geo::SCylPoint> p, const std::vector<geo::SCylRect>& rects, SRuns& out)
{
    const auto n = static_cast<std::int32_t>(p.size());
    out.count = 0;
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
            open.south = std::min<std::int64_t>(open.south, r.south);
            open.north = std::max<std::int64_t>(open.north, r.north);
            open.west = std::min<std::int64_t>(open.west, r.west);
            open.east = std::max<std::int64_t>(open.east, r.east);
            continue;
        }
        if (k > 0)
        {
            if (out.count == MaxRuns)
                return false;
            out.runs[out.count++] = open;
        }
        open = SRun{k, 1, direction, r.south, r.north, r.west, r.east};
    }
    if (n > 0)
    {
        if (out.count == MaxRuns)
            return false;
        out.runs[out.count++] = open;
    }
    return true;
}

enum class EPlainRuns
{
    Found,
    TooMany,
    NotPlain,
};

// The same runs straight from the positions when every step is under a quarter turn: each edge's
// rectangle is then the plain span of its ends (the general rectangle takes the shorter way round,
// whatever the longitudes), so a run's latitudes span its end vertices and its longitudes those of its
// vertices. Stops at the first edge that is not plain or the first run
// too many; their count depends on latitudes alone, so TooMany holds however the rectangles come out.
template <class Positions> EPlainRuns PlainRuns(const Positions& p, SRuns& out)
{
    const auto n = static_cast<std::int32_t>(p.size());
    out.count = 0;
    if (n == 0)
        return EPlainRuns::Found;
    // The open run: its first edge, direction (none yet) and longitudes so far; plain values rather
    // than std::min and std::max of references, which kept them in memory.
    std::int32_t first = 0, west = 0, east = 0;
    int direction = 2;
    // Checked when a run ends: a step of a quarter turn or more, as an unsigned offset from the lower end.
    constexpr std::int64_t limit = geo::Lon180 / 2 - 1;
    std::uint64_t longest = 0;
    geo::SCylPoint a = p[0];
    for (std::int32_t k = 0; k < n; ++k)
    {
        const geo::SCylPoint b = p[static_cast<std::size_t>(k + 1 == n ? 0 : k + 1)];
        const auto step = static_cast<std::uint64_t>(std::int64_t{b.lon} - a.lon + limit);
        longest = step > longest ? step : longest;
        const int d = (a.lat < b.lat) - (a.lat > b.lat);
        if (d == 0 || d != direction)
        {
            if (k > 0)
            {
                if (longest > 2u * limit)
                    return EPlainRuns::NotPlain;
                if (out.count == MaxRuns)
                    return EPlainRuns::TooMany;
                const std::int32_t firstLat = p[static_cast<std::size_t>(first)].lat;
                out.runs[out.count++] = SRun{first, k - first, direction, std::min(firstLat, a.lat),
                                             std::max(firstLat, a.lat), west, east};
            }
            first = k;
            direction = d;
            west = east = a.lon;
        }
        west = b.lon < west ? b.lon : west;
        east = b.lon > east ? b.lon : east;
        a = b;
    }
    if (longest > 2u * limit)
        return EPlainRuns::NotPlain;
    if (out.count == MaxRuns)
        return EPlainRuns::TooMany;
    const std::int32_t firstLat = p[static_cast<std::size_t>(first)].lat;
    out.runs[out.count++] =
        SRun{first, n - first, direction, std::min(firstLat, a.lat), std::max(firstLat, a.lat), west, east};
    return EPlainRuns::Found;
}

// Whether a pair the walk could test crosses, tried run against run: an edge of one run that meets
// both runs' bounds is looked up by latitude in the other. rectOf(k) is edge k's rectangle.
template <class Positions, class RectOf>
bool RunsCross(const Positions& p, const SRuns& runs, const RectOf& rectOf)
{
    const auto n = static_cast<std::int32_t>(p.size());
    const auto next = [n](std::int32_t k) { return k + 1 == n ? 0 : k + 1; };
    // The first of the run's edges in latitude order for which below(rectangle) is false; below holds
    // for a leading part of them since their latitude ranges rise.
    const auto firstNotBelow = [&](const SRun& run, const auto& below)
    {
        std::int32_t lo = 0, hi = run.count;
        while (lo < hi)
        {
            const std::int32_t mid = lo + (hi - lo) / 2;
            if (below(rectOf(run.Edge(mid))))
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    };
    for (std::size_t h = 0; h < runs.count; ++h)
        for (std::size_t g = h + 1; g < runs.count; ++g)
        {
            const SRun& a = runs.runs[h];
            const SRun& b = runs.runs[g];
            if (a.north < b.south || b.north < a.south || a.east < b.west || b.east < a.west)
                continue;
            // Only an edge of a that meets both runs' bounds can meet an edge of b: by latitude, a stretch
            // of a; its partners in b start at the first whose range reaches its southern end.
            const std::int64_t south = std::max(a.south, b.south), north = std::min(a.north, b.north);
            const std::int64_t west = std::max(a.west, b.west), east = std::min(a.east, b.east);
            const std::int32_t from = firstNotBelow(a, [south](const geo::SCylRect& r) { return r.north < south; });
            const std::int32_t to = firstNotBelow(a, [north](const geo::SCylRect& r) { return r.south <= north; });
            // That stretch as edge numbers, in ring order: the answer does not depend on the order tried.
            const std::int32_t stretchBegin = a.direction < 0 ? a.first + a.count - to : a.first + from;
            const std::int32_t stretchEnd = stretchBegin + (to - from);
            for (std::int32_t i = stretchBegin; i < stretchEnd; ++i)
            {
                const geo::SCylRect ri = rectOf(i);
                if (ri.east < west || ri.west > east)
                    continue;
                const std::int32_t lo =
                    firstNotBelow(b, [&ri](const geo::SCylRect& r) { return r.north < ri.south; });
                for (std::int32_t t = lo; t < b.count; ++t)
                {
                    const std::int32_t u = b.Edge(t);
                    const geo::SCylRect ru = rectOf(u);
                    if (ru.south > ri.north)
                        break;
                    if (u == next(i) || next(u) == i || !ri.Intersects(ru))
                        continue;
                    if (WalkFindsCrossing(p, i, u) || WalkFindsCrossing(p, u, i))
                        return true;
                }
            }
        }
    return false;
}

// MayCrossItself's answer for a ring plain and of few runs, straight from the positions without a
// rectangle stored for each edge; empty for any other ring, with tooManyRuns set when its runs alone
// are too many.
template <class Positions> std::optional<bool> PlainAnswer(const Positions& p, bool& tooManyRuns)
{
    const auto n = static_cast<std::int32_t>(p.size());
    const auto next = [n](std::int32_t k) { return k + 1 == n ? 0 : k + 1; };
    SRuns runs;
    const EPlainRuns plain = PlainRuns(p, runs);
    tooManyRuns = plain == EPlainRuns::TooMany;
    if (plain != EPlainRuns::Found)
        return std::nullopt;
    return RunsCross(p, runs,
                     [&p, &next](std::int32_t k)
                     {
                         const geo::SCylPoint a = p[static_cast<std::size_t>(k)];
                         const geo::SCylPoint b = p[static_cast<std::size_t>(next(k))];
                         geo::SCylRect r;
                         r.north = std::max(a.lat, b.lat);
                         r.south = std::min(a.lat, b.lat);
                         r.east = std::max(a.lon, b.lon);
                         r.west = std::min(a.lon, b.lon);
                         return r;
                     });
}
} // namespace

// False only when the crossing walk of SplitAtSelfIntersections would find nothing: no two edges that
// share no vertex, whose rectangles meet, meet other than at the end the walk skips. Rings of few
// monotone runs are tried run against run; otherwise edges go to the cells of a grid about twice their
// mean length that their rectangles touch, and only edges sharing a cell are tried, so every pair the
// walk could test is tried. An edge over more than 16 cells (a chart's straight border along a
// coastline of short steps) is tried against every edge instead. It gives up (true, and the indexed
// walk decides) where that would not be quick: rectangles across 180 degrees, crowded cells, many
// long edges.
bool MayCrossItself(std::span<const geo::SCylPoint> p)
{
    bool tooManyRuns = false;
    if (const std::optional<bool> answer = PlainAnswer(p, tooManyRuns))
        return *answer;
    return MayCrossItselfByRects(p, tooManyRuns);
}

bool MayCrossItselfByRects(std::span<const geo::SCylPoint> p, bool tooManyRuns)
{
    const auto n = static_cast<std::int32_t>(p.size());
    const auto next = [n](std::int32_t k) { return k + 1 == n ? 0 : k + 1; };
    // The lists are the thread's, kept between rings unless very large: a coastline's would otherwise
    // cost more in page faults than the test itself.
    struct SScratch
    {
        std::vector<geo::SCylRect> rects;
        std::vector<std::uint64_t> entries, sorted;
        std::vector<std::uint32_t> start;
    };
    thread_local SScratch scratch;
    struct STrim
    {
        SScratch& s;
        ~STrim()
        {
            if (s.rects.capacity() > MaxKeptPositions || s.entries.capacity() > 8 * MaxKeptPositions ||
                s.sorted.capacity() > 8 * MaxKeptPositions || s.start.capacity() > 8 * MaxKeptPositions)
                s = SScratch();
        }
    } trim{scratch};
    std::vector<geo::SCylRect>& rects = scratch.rects;
    rects.resize(static_cast<std::size_t>(n));
    for (std::int32_t k = 0; k < n; ++k)
    {
        geo::SCylRect& r = rects[static_cast<std::size_t>(k)];
        r = SegmentRect(p[static_cast<std::size_t>(k)], p[static_cast<std::size_t>(next(k))]);
        if (r.Crosses() || r.IsEmpty())
            return true;
    }
    if (SRuns runs; !tooManyRuns && RunsFromRects(p, rects, runs))
        return RunsCross(p, runs, [&rects](std::int32_t k) { return rects[static_cast<std::size_t>(k)]; });
    std::int64_t south = INT64_MAX, west = INT64_MAX, north = INT64_MIN, east = INT64_MIN, length = 0;
    for (const geo::SCylRect& r : rects)
    {
        south = std::min<std::int64_t>(south, r.south);
        west = std::min<std::int64_t>(west, r.west);
        north = std::max<std::int64_t>(north, r.north);
        east = std::max<std::int64_t>(east, r.east);
        length += std::max(std::int64_t{r.north} - r.south, std::int64_t{r.east} - r.west);
    }
    // The cell's side a power of two, so that every edge finds its cells by shifts.
    const int cellShift =
        std::bit_width(static_cast<std::uint64_t>(std::max<std::int64_t>(1, 2 * (length / n)) - 1));
    // (cell number, edge) for each cell an edge's rectangle touches, packed in one word so that they
    // sort as numbers: cells row by row, then edges in order.
    const auto columns = static_cast<std::uint64_t>(((east - west) >> cellShift) + 1);
    const auto rows = static_cast<std::uint64_t>(((north - south) >> cellShift) + 1);
    const int edgeBits = std::bit_width(static_cast<std::uint32_t>(n));
    const std::uint64_t cellLimit = std::uint64_t{1} << (64 - edgeBits);
    if (columns >= cellLimit || rows > (cellLimit - 1) / columns)
        return true;
    const std::uint64_t edgeMask = (std::uint64_t{1} << edgeBits) - 1;
    std::vector<std::uint64_t>& entries = scratch.entries;
    entries.clear();
    entries.reserve(static_cast<std::size_t>(2 * n));
    std::vector<std::int32_t> longEdges;
    for (std::int32_t k = 0; k < n; ++k)
    {
        const geo::SCylRect& r = rects[static_cast<std::size_t>(k)];
        const std::int64_t r0 = (r.south - south) >> cellShift, r1 = (r.north - south) >> cellShift;
        const std::int64_t c0 = (r.west - west) >> cellShift, c1 = (r.east - west) >> cellShift;
        if ((r1 - r0 + 1) * (c1 - c0 + 1) > 16)
        {
            if (longEdges.size() == MaxLongEdges)
                return true;
            longEdges.push_back(k);
            continue;
        }
        for (std::int64_t row = r0; row <= r1; ++row)
            for (std::int64_t col = c0; col <= c1; ++col)
                entries.push_back((static_cast<std::uint64_t>(row) * columns + static_cast<std::uint64_t>(col))
                                      << edgeBits |
                                  static_cast<std::uint64_t>(k));
        if (entries.size() > 8 * static_cast<std::size_t>(n))
            return true;
    }
    const std::uint64_t cells = rows * columns;
    if (cells <= 8 * static_cast<std::uint64_t>(n))
    {
        // Few cells: placed by counting. Each cell's entries were made in edge order, so the result is
        // the sorted order.
        std::vector<std::uint32_t>& start = scratch.start;
        start.assign(static_cast<std::size_t>(cells) + 1, 0);
        for (const std::uint64_t e : entries)
            ++start[static_cast<std::size_t>(e >> edgeBits) + 1];
        for (std::size_t c = 1; c < start.size(); ++c)
            start[c] += start[c - 1];
        std::vector<std::uint64_t>& sorted = scratch.sorted;
        sorted.resize(entries.size());
        for (const std::uint64_t e : entries)
            sorted[start[static_cast<std::size_t>(e >> edgeBits)]++] = e;
        entries.swap(sorted);
    }
    else
        std::sort(entries.begin(), entries.end());
    // A long edge against every other edge; two long edges once, when the later one asks.
    for (std::size_t h = 0; h < longEdges.size(); ++h)
    {
        const std::int32_t i = longEdges[h];
        const geo::SCylRect& ri = rects[static_cast<std::size_t>(i)];
        for (std::int32_t u = 0; u < n; ++u)
        {
            if (!Meet(ri, rects[static_cast<std::size_t>(u)]) || u == i || u == next(i) || next(u) == i ||
                std::binary_search(longEdges.begin() + static_cast<std::ptrdiff_t>(h) + 1, longEdges.end(),
                                   u))
                continue;
            if (WalkFindsCrossing(p, i, u) || WalkFindsCrossing(p, u, i))
                return true;
        }
    }
    std::int64_t budget = 16 * std::int64_t{n};
    for (std::size_t a = 0; a < entries.size();)
    {
        // One cell's entries [a, end): each pair of them once.
        const std::uint64_t cell = entries[a] >> edgeBits;
        std::size_t end = a + 1;
        while (end < entries.size() && (entries[end] >> edgeBits) == cell)
            ++end;
        for (; a < end; ++a)
        {
            const auto i = static_cast<std::int32_t>(entries[a] & edgeMask);
            const std::int32_t afterI = next(i);
            const geo::SCylRect& ri = rects[static_cast<std::size_t>(i)];
            for (std::size_t b = a + 1; b < end; ++b)
            {
                if (--budget < 0)
                    return true;
                const auto u = static_cast<std::int32_t>(entries[b] & edgeMask);
                if (u == afterI || next(u) == i || !Meet(ri, rects[static_cast<std::size_t>(u)]))
                    continue;
                if (WalkFindsCrossing(p, i, u) || WalkFindsCrossing(p, u, i))
                    return true;
            }
        }
    }
    return false;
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
    bool tooManyRuns = false;
    std::optional<bool> may = PlainAnswer(SUnwrappedPositions{m_vertices.data(), static_cast<std::size_t>(n)}, tooManyRuns);
    if (!may)
    {
        thread_local std::vector<geo::SCylPoint> scratch;
        if (scratch.size() < static_cast<std::size_t>(n))
            scratch.resize(static_cast<std::size_t>(n));
        geo::SCylPoint* positions = scratch.data();
        for (std::int32_t k = 0; k < n; ++k)
            positions[k] = m_vertices[static_cast<std::size_t>(k)].Unwrapped();
        may = MayCrossItselfByRects(std::span<const geo::SCylPoint>(positions, static_cast<std::size_t>(n)), tooManyRuns);
        if (scratch.size() > MaxKeptPositions)
            std::vector<geo::SCylPoint>().swap(scratch);
    }
    if (!*may)
        return false;
    CEdgeIndex index(m_unwrappedBounds, n);
    for (std::int32_t k = 0; k < n; ++k)
    {
        const std::int32_t prev = k == 0 ? n - 1 : k - 1;
        index.Insert(prev, k, m_vertices[static_cast<std::size_t>(prev)].Unwrapped(),
                     m_vertices[static_cast<std::size_t>(k)].Unwrapped());
        if (cancelled())
            return false;
    }

    CCrossings crossings;
    std::set<std::tuple<std::int32_t, std::int32_t, std::int32_t, std::int32_t>> handled;
    std::vector<std::pair<std::int32_t, std::int32_t>> met;
    for (std::int32_t i = 0; i < n; ++i)
    {
        const std::int32_t j = i + 1 == n ? 0 : i + 1;
        const geo::SCylPoint pi = m_vertices[static_cast<std::size_t>(i)].Unwrapped();
        const geo::SCylPoint pj = m_vertices[static_cast<std::size_t>(j)].Unwrapped();
        // Collected first: adding vertices moves the vertex array the positions were read from.
        met.clear();
        for (CEdgeIndex::CQuery q(index, geo::SCylRect(pi, pj)); q.Next();)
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
