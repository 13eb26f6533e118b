#include "vc/Topology.h"

#include "vc/Predicates.h"

#include <QTextStream>

#include <algorithm>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vc
{
namespace
{
enum State
{
    AtEnd = 1,          // forwards at vertex n + 1
    AtMiddle = 2,       // at an intermediate position
    AtStart = 3,        // forwards at vertex 0
    BeforeStart = 4,
    BeforeEnd = 5,
    BeforeMiddle = 6,
    BackAtStart = -1,   // backwards at vertex 0
    BackAtEnd = -3,     // backwards at vertex n + 1
};

QString Indent(int indent)
{
    return QString(indent > 0 ? indent : 0, QLatin1Char(' '));
}

// The walk of one use in the face's direction: from its first vertex, or from its last when the face
// is walked backwards.
CEdgeVertexIterator UseIterator(const CFace::SEdgeUse& use, bool faceForwards, int count)
{
    if (faceForwards)
        return CEdgeVertexIterator(*use.edge, use.start, count, use.Forwards());
    return CEdgeVertexIterator(*use.edge, use.Last(), count, !use.Forwards());
}

int UseFirst(const CFace::SEdgeUse& use, bool faceForwards)
{
    return faceForwards ? use.start : use.Last();
}

int UseLast(const CFace::SEdgeUse& use, bool faceForwards)
{
    return faceForwards ? use.Last() : use.start;
}

// count vertices of an edge from vertex first, as CEdgeVertexIterator(edge, first, count, forwards)
// yields them, read straight from the edge: the walks below visit every vertex near what they test.
// visit(point) returns false to stop; false when it did.
struct SVertexRun
{
    const CEdge* edge = nullptr;
    int first = 0, count = 0;
    bool forwards = true;
};
SVertexRun WholeEdge(const CEdge& edge, bool forwards)
{
    return {&edge, forwards ? 0 : edge.GetVertexCount() - 1, edge.GetVertexCount(), forwards};
}
template <class Visit> bool VisitVertices(const SVertexRun& run, const Visit& visit)
{
    const std::vector<geo::SCylPoint>& positions = run.edge->GetPositions();
    const int m = static_cast<int>(positions.size()) + 2;
    if (run.first < 0 || run.first >= m)
        return true;
    const geo::SCylPoint start = run.edge->GetVertex(0), end = run.edge->GetVertex(m - 1);
    const geo::SCylPoint* middle = positions.data();
    // The intermediate positions a stretch at a time, in a plain loop each: the nodes and the wrap from
    // one end to the other only come between stretches.
    int k = run.first;
    for (int left = run.count; left > 0;)
    {
        if (k == 0 || k == m - 1)
        {
            if (!visit(k == 0 ? start : end))
                return false;
            --left;
            if (run.forwards)
                k = k + 1 == m ? 0 : k + 1;
            else
                k = k == 0 ? m - 1 : k - 1;
            continue;
        }
        if (run.forwards)
        {
            const int n = std::min(left, m - 1 - k);
            for (const geo::SCylPoint *q = middle + (k - 1), *stop = q + n; q != stop; ++q)
                if (!visit(*q))
                    return false;
            k += n;
            left -= n;
        }
        else
        {
            const int n = std::min(left, k);
            for (int i = k - 1; i >= k - n; --i)
                if (!visit(middle[i]))
                    return false;
            k -= n;
            left -= n;
        }
    }
    return true;
}

bool CrossesAnyPair(const geo::SCylPoint& a, const geo::SCylPoint& b, const SVertexRun& run)
{
    bool started = false;
    geo::SCylPoint prev;
    // The test's own first step, asked here: most pairs lie apart in latitude.
    const std::int32_t south = std::min(a.lat, b.lat), north = std::max(a.lat, b.lat);
    return !VisitVertices(run,
                          [&](const geo::SCylPoint& cur)
                          {
                              if (started && !(std::max(prev.lat, cur.lat) < south || north < std::min(prev.lat, cur.lat)) &&
                                  SegmentsIntersectAcross180(a, b, prev, cur, true))
                                  return false;
                              started = true;
                              prev = cur;
                              return true;
                          });
}

bool RangesIntersect(const SVertexRun& mine, const SVertexRun& theirs)
{
    if (!mine.edge->GetBoundingCylRect().Intersects(theirs.edge->GetBoundingCylRect()))
        return false;
    const geo::SCylRect& otherRect = theirs.edge->GetBoundingCylRect();
    bool started = false;
    geo::SCylPoint prev;
    return !VisitVertices(mine,
                          [&](const geo::SCylPoint& cur)
                          {
                              if (started && geo::SCylRect(prev, cur).Intersects(otherRect) &&
                                  CrossesAnyPair(prev, cur, theirs))
                                  return false;
                              started = true;
                              prev = cur;
                              return true;
                          });
}

// Whether two cyclic half-open intervals of vertex numbers share a vertex.
bool CyclicOverlap(int a, int lengthA, int b, int lengthB, int modulus)
{
    const auto mod = [modulus](int v) { return ((v % modulus) + modulus) % modulus; };
    return mod(b - a) < lengthA || mod(a - b) < lengthB;
}
} // namespace

// ---- nodes and edges ----

void CNode::Dump(QTextStream& out, int indent) const
{
    out << Indent(indent) << "Position " << m_position.ToString() << "\n";
}

CEdge::~CEdge()
{
    if (m_start)
        m_start->Release();
    if (m_end)
        m_end->Release();
}

void CEdge::SetStartNode(CNode* node)
{
    if (node)
        node->AddRef();
    if (m_start)
        m_start->Release();
    m_start = node;
}

void CEdge::SetEndNode(CNode* node)
{
    if (node)
        node->AddRef();
    if (m_end)
        m_end->Release();
    m_end = node;
}

const geo::SCylRect& CEdge::ComputeBoundingCylRect() const
{
    if (!m_rectDone && m_start && m_end)
    {
        // Along a chain whose longitudes lie in range and whose steps are under a quarter turn, every
        // segment's rectangle is the plain span of its ends and overlaps the union so far at their shared
        // vertex, so the union is the span of all vertices; any other chain takes the segment-by-segment
        // union, which decides the crossings of 180 degrees.
        const geo::SCylPoint first = m_start->GetPosition(), last = m_end->GetPosition();
        const auto inRange = [](std::int32_t lon) { return lon >= -geo::Lon180 && lon <= geo::Lon180; };
        const auto shortStep = [](std::int32_t a, std::int32_t b)
        {
            const std::int64_t d = std::int64_t{a} - b;
            return d < geo::Lon180 / 2 && -d < geo::Lon180 / 2;
        };
        bool plain = inRange(first.lon) && inRange(last.lon);
        std::int32_t north = std::max(first.lat, last.lat), south = std::min(first.lat, last.lat);
        std::int32_t east = std::max(first.lon, last.lon), west = std::min(first.lon, last.lon);
        std::int32_t prevLon = first.lon;
        std::size_t i = 0;
#if defined(__SSE2__)
        // Two points at a time: the lanes hold latitude, longitude, latitude, longitude, so one maximum
        // gives north and east together. A step is taken in 32 bits; between longitudes in range an
        // overflowing one wraps to at least 2^32 - 2 * Lon180 in size, so a wrapped step below that is the
        // true, short step. A chain with a longer step or a longitude out of range goes the scalar way.
        if (plain && m_positions.size() >= 3)
        {
            const geo::SCylPoint& p0 = m_positions.front();
            __m128i hi = _mm_set_epi32(std::max(east, p0.lon), std::max(north, p0.lat), east, north);
            __m128i lo = _mm_set_epi32(std::min(west, p0.lon), std::min(south, p0.lat), west, south);
            __m128i bad = _mm_setzero_si128();
            constexpr auto clear = static_cast<std::int32_t>((std::int64_t{1} << 32) - geo::FullTurn);
            const __m128i longest = _mm_set1_epi32(clear - 1), shortest = _mm_set1_epi32(1 - clear);
            std::size_t k = 1;
            for (; k + 2 <= m_positions.size(); k += 2)
            {
                const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&m_positions[k - 1]));
                const __m128i cur = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&m_positions[k]));
                const __m128i up = _mm_cmpgt_epi32(cur, hi);
                hi = _mm_or_si128(_mm_and_si128(up, cur), _mm_andnot_si128(up, hi));
                const __m128i down = _mm_cmplt_epi32(cur, lo);
                lo = _mm_or_si128(_mm_and_si128(down, cur), _mm_andnot_si128(down, lo));
                const __m128i d = _mm_sub_epi32(cur, before);
                bad = _mm_or_si128(bad, _mm_or_si128(_mm_cmpgt_epi32(d, longest), _mm_cmplt_epi32(d, shortest)));
            }
            alignas(16) std::int32_t h[4], l[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(h), hi);
            _mm_store_si128(reinterpret_cast<__m128i*>(l), lo);
            const std::int32_t e = std::max(h[1], h[3]), w = std::min(l[1], l[3]);
            // The longitude lanes' masks (bytes 7 and 15).
            if ((_mm_movemask_epi8(bad) & 0x8080) == 0 && inRange(e) && inRange(w))
            {
                plain = shortStep(prevLon, p0.lon);
                north = std::max(h[0], h[2]);
                south = std::min(l[0], l[2]);
                east = e;
                west = w;
                i = k;
                prevLon = m_positions[i - 1].lon;
            }
        }
#endif
        for (; i < m_positions.size(); ++i)
        {
            const geo::SCylPoint& p = m_positions[i];
            plain = plain && inRange(p.lon) && shortStep(prevLon, p.lon);
            north = std::max(north, p.lat);
            south = std::min(south, p.lat);
            east = std::max(east, p.lon);
            west = std::min(west, p.lon);
            prevLon = p.lon;
        }
        if (plain && shortStep(prevLon, last.lon))
        {
            m_rect.north = north;
            m_rect.south = south;
            m_rect.east = east;
            m_rect.west = west;
            m_rectDone = true;
            return m_rect;
        }
        geo::SCylRect rect;
        geo::SCylPoint prev = m_start->GetPosition();
        for (const geo::SCylPoint& p : m_positions)
        {
            rect = rect.Union(geo::SCylRect(prev, p));
            prev = p;
        }
        m_rect = rect.Union(geo::SCylRect(prev, m_end->GetPosition()));
        m_rectDone = true;
    }
    return m_rect;
}

bool CEdge::IntersectsSegment(const geo::SCylPoint& p1, const geo::SCylPoint& p2) const
{
    if (!GetBoundingCylRect().Intersects(geo::SCylRect(p1, p2)))
        return false;
    return CrossesAnyPair(p1, p2, WholeEdge(*this, true));
}

bool CEdge::Intersects(const CEdge& other) const
{
    return RangesIntersect(WholeEdge(*this, true), WholeEdge(other, true));
}

bool CEdge::IntersectsRange(int first, int count, bool forwards, const CEdge& other, int otherFirst, int otherCount,
                            bool otherForwards) const
{
    return RangesIntersect(SVertexRun{this, first, count, forwards}, SVertexRun{&other, otherFirst, otherCount, otherForwards});
}

void CEdge::Dump(QTextStream& out, int indent) const
{
    const QString ind = Indent(indent);
    out << ind << "From " << GetVertex(0).ToString() << " to " << GetVertex(GetVertexCount() - 1).ToString() << "\n";
    out << ind << "BoundingCylRect " << GetBoundingCylRect().ToString() << "\n";
    for (CEdgeVertexIterator it(*this, true); it.Next();)
        out << ind << " " << it.GetPoint().ToString() << "\n";
}

// ---- edge vertex iteration ----

CEdgeVertexIterator::CEdgeVertexIterator(const CEdge& edge, bool forwards)
    : m_edge(&edge), m_state(forwards ? BeforeStart : -BeforeEnd), m_budget(edge.GetVertexCount()),
      m_remaining(m_budget)
{
}

CEdgeVertexIterator::CEdgeVertexIterator(const CEdge& edge, int first, int count, bool forwards)
    : m_edge(&edge), m_budget(count), m_remaining(count)
{
    if (first < 0 || first >= edge.GetVertexCount())
    {
        m_budget = m_remaining = 0;
        return;
    }
    Place(first, forwards);
}

void CEdgeVertexIterator::Place(int first, bool forwards)
{
    const int n = static_cast<int>(m_edge->GetPositions().size());
    const int sign = forwards ? 1 : -1;
    if (first == 0)
        m_state = sign * BeforeStart;
    else if (first == n + 1)
        m_state = sign * BeforeEnd;
    else
    {
        m_state = sign * BeforeMiddle;
        m_current = static_cast<std::size_t>(first - 1);
    }
}

bool CEdgeVertexIterator::Next()
{
    if (m_edge == nullptr || --m_remaining < 0)
    {
        m_remaining = -1;
        return false;
    }
    const std::size_t n = m_edge->GetPositions().size();
    switch (m_state)
    {
    case BeforeStart:
    case AtEnd:
        m_state = AtStart;
        break;
    case AtStart:
        if (n > 0)
        {
            m_current = 0;
            m_state = AtMiddle;
        }
        else
            m_state = AtEnd;
        break;
    case AtMiddle:
        if (++m_current >= n)
            m_state = AtEnd;
        break;
    case BeforeEnd:
        m_state = AtEnd;
        break;
    case BeforeMiddle:
        m_state = AtMiddle;
        break;
    case -BeforeEnd:
    case BackAtStart:
        m_state = BackAtEnd;
        break;
    case BackAtEnd:
        if (n > 0)
        {
            m_current = n - 1;
            m_state = -AtMiddle;
        }
        else
            m_state = BackAtStart;
        break;
    case -AtMiddle:
        if (m_current == 0)
            m_state = BackAtStart;
        else
            --m_current;
        break;
    case -BeforeStart:
        m_state = BackAtStart;
        break;
    case -BeforeMiddle:
        m_state = -AtMiddle;
        break;
    default:
        return false;
    }
    return true;
}

geo::SCylPoint CEdgeVertexIterator::GetPoint() const
{
    if (m_edge == nullptr)
        return {};
    switch (m_state)
    {
    case AtStart:
    case BackAtStart:
        return m_edge->GetVertex(0);
    case AtEnd:
    case BackAtEnd:
        return m_edge->GetVertex(m_edge->GetVertexCount() - 1);
    case AtMiddle:
    case -AtMiddle:
        return m_edge->GetPositions()[m_current];
    default:
        return {};
    }
}

// ---- faces ----

namespace
{
// The first position from q on, a step at a time up to stop, that does not lie west of bound (Westward) or
// east of it.
template <bool Westward>
const geo::SCylPoint* PassBeside(const geo::SCylPoint* q, const geo::SCylPoint* stop, std::ptrdiff_t step,
                                 std::int32_t bound)
{
#if defined(__SSE2__)
    // Four positions at a time; the lanes hold latitude, longitude, latitude, longitude.
    const __m128i b = _mm_set1_epi32(bound);
    while ((stop - q) * step >= 4)
    {
        const geo::SCylPoint* const base = step > 0 ? q : q - 3;
        const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base));
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + 2));
        const __m128i beside = Westward ? _mm_and_si128(_mm_cmplt_epi32(u, b), _mm_cmplt_epi32(v, b))
                                        : _mm_and_si128(_mm_cmpgt_epi32(u, b), _mm_cmpgt_epi32(v, b));
        // The longitude lanes' masks (bytes 7 and 15).
        if ((_mm_movemask_epi8(beside) & 0x8080) != 0x8080)
            break;
        q += 4 * step;
    }
#endif
    while (q != stop && (Westward ? q->lon < bound : q->lon > bound))
        q += step;
    return q;
}

int LocateWithin(const std::vector<CFace::SEdgeUse>& uses, const geo::SCylRect& rect,
                 const geo::SCylPoint& p);

// Whether a vertex of face a lies inside face b, whose bounds are bRect; the vertices in the order a's
// boundary runs. A use whose edge misses the bounds has none of its vertices within them.
bool AnyVertexInside(const CFace& a, const CFace& b, const geo::SCylRect& bRect)
{
    for (const CFace::SEdgeUse& use : a.GetEdgeUses())
    {
        if (use.edge == nullptr || !use.edge->GetBoundingCylRect().Intersects(bRect))
            continue;
        const SVertexRun run{use.edge, use.start, use.Magnitude(), use.Forwards()};
        if (!VisitVertices(run,
                           [&](const geo::SCylPoint& v) { return !(bRect.Contains(v) && b.Locate(v) == 2); }))
            return true;
    }
    return false;
}
} // namespace

int CFace::SEdgeUse::Last() const noexcept
{
    const int m = edge->GetVertexCount();
    const int step = Magnitude() - 1;
    const int last = Forwards() ? start + step : start - step;
    // Nearly every use ends without passing vertex 0: no division then.
    if (last >= 0 && last < m)
        return last;
    return ((last % m) + m) % m;
}

CFace::~CFace()
{
    for (SEdgeUse& use : m_uses)
        if (use.edge)
            use.edge->Release();
}

void CFace::AddEdgeUse(CEdge* edge, std::uint16_t start, std::int16_t count)
{
    if (edge)
        edge->AddRef();
    m_uses.push_back(SEdgeUse{edge, start, count});
}

const geo::SCylRect& CFace::ComputeBoundingCylRect() const
{
    if (!m_rectDone)
    {
        for (const SEdgeUse& use : m_uses)
        {
            if (use.edge == nullptr || use.edge->GetBoundingCylRect().IsEmpty())
                continue;
            for (CEdgeVertexIterator it(*use.edge, use.start, use.Magnitude(), use.Forwards()); it.Next();)
                m_rect = m_rect.Include(it.GetPoint());
        }
        m_rectDone = true;
    }
    return m_rect;
}

int CFace::Locate(const geo::SCylPoint& p) const
{
    // Most points asked about lie outside the bounds: that answer costs no more than a call.
    const geo::SCylRect& rect = GetBoundingCylRect();
    return rect.Contains(p) ? LocateWithin(m_uses, rect, p) : 0;
}

namespace
{
[[gnu::noinline]] int LocateWithin(const std::vector<CFace::SEdgeUse>& uses, const geo::SCylRect& rect,
                                   const geo::SCylPoint& p)
{
    // The ray leans one unit towards the zero meridian, so it passes through no other whole-unit point. It
    // ends just past the bounds' nearer side, where no vertex lies: from there on to the pole it would
    // cross nothing, and the edges it is kept clear of are passed over whole.
    const std::int32_t lon = p.lon <= 0 ? p.lon + 1 : p.lon - 1;
    const bool northwards = std::int64_t{rect.north} - p.lat <= std::int64_t{p.lat} - rect.south;
    geo::SCylPoint r{rect.north == geo::Lat90 ? -geo::Lat90 : geo::Lat90, lon};
    if (northwards && rect.north < geo::Lat90)
        r.lat = rect.north + 1;
    else if (rect.south > -geo::Lat90)
        r.lat = rect.south - 1;
    else if (rect.north < geo::Lat90)
        r.lat = rect.north + 1;
    const geo::SCylRect box = geo::SCylRect(r, p).Inflate(1, 1, 10000000);
    int crossings = 0;
    bool haveFirst = false;
    geo::SCylPoint first;
    geo::SCylPoint prev;
    // 1 on the boundary, 0 after counting.
    // The ray's span, as the plain extremes of its ends (it is one unit wide).
    geo::SCylRect ray;
    ray.south = std::min(p.lat, r.lat);
    ray.north = std::max(p.lat, r.lat);
    ray.west = std::min(p.lon, r.lon);
    ray.east = std::max(p.lon, r.lon);
    const auto segment = [&](const geo::SCylPoint& u, const geo::SCylPoint& v)
    {
        if (RayTest(u, v, ray) == ERayTest::Misses)
            return 0;
        const bool crossing = SegmentsIntersectAcross180(u, v, p, r, true);
        if (!crossing && SegmentsIntersectAcross180(u, v, p, r, false))
            return 1;
        if (crossing)
            ++crossings;
        return 0;
    };
    // Each vertex in turn: false on the boundary.
    const auto visit = [&](const geo::SCylPoint& v) __attribute__((always_inline))
    {
        if (v == p)
            return false;
        if (!haveFirst) [[unlikely]]
        {
            haveFirst = true;
            first = v;
        }
        else if (segment(prev, v) != 0)
            return false;
        prev = v;
        return true;
    };
    for (const CFace::SEdgeUse& use : uses)
    {
        if (use.edge == nullptr)
            continue;
        const geo::SCylRect& edgeRect = use.edge->GetBoundingCylRect();
        if (edgeRect.IsEmpty())
            continue;
        if (!edgeRect.Intersects(box))
        {
            // Far: its first vertex and, past the rest, its last.
            if (use.start < use.edge->GetVertexCount() && !visit(use.edge->GetVertex(use.start)))
                return 1;
            if (use.Magnitude() > 1)
            {
                // The use's last vertex, as SEdgeUse::Last finds it, without the call.
                const int m = use.edge->GetVertexCount();
                int last = use.Forwards() ? use.start + use.Magnitude() - 1 : use.start - use.Magnitude() + 1;
                if (last < 0 || last >= m)
                    last = ((last % m) + m) % m;
                prev = use.edge->GetVertex(last);
            }
            continue;
        }
        // The use's vertices, as VisitVertices walks them: the nodes and the wrap between stretches of
        // the intermediate positions. A step between two positions on one side of the ray's longitudes,
        // under half a turn apart, misses the ray whatever the latitudes, and neither end is the point:
        // most of a long boundary near the ray is passed over that way.
        const std::vector<geo::SCylPoint>& positions = use.edge->GetPositions();
        const std::int32_t west = ray.west, east = ray.east;
        const int m = static_cast<int>(positions.size()) + 2;
        const bool forwards = use.Forwards();
        int k = use.start;
        if (k >= m)
            continue;
        // Within an edge under half a turn wide, entered from a vertex within its longitudes, every step is
        // under half a turn, so only the side is asked.
        const bool narrow = !edgeRect.Crosses() &&
                            std::int64_t{edgeRect.east} - edgeRect.west <= geo::Lon180 &&
                            (!haveFirst || (edgeRect.west <= prev.lon && prev.lon <= edgeRect.east));
        for (int left = use.Magnitude(); left > 0;)
        {
            if (k == 0 || k == m - 1)
            {
                if (!visit(use.edge->GetVertex(k)))
                    return 1;
                --left;
                if (forwards)
                    k = k + 1 == m ? 0 : k + 1;
                else
                    k = k == 0 ? m - 1 : k - 1;
                continue;
            }
            const int n = forwards ? std::min(left, m - 1 - k) : std::min(left, k);
            const std::ptrdiff_t step = forwards ? 1 : -1;
            const geo::SCylPoint* q = positions.data() + (k - 1);
            const geo::SCylPoint* const stop = q + step * n;
            if (!haveFirst)
            {
                if (!visit(*q))
                    return 1;
                q += step;
            }
            while (q != stop)
            {
                // Passed over in locals, on the side prev lies; the last position passed becomes prev
                // before the next visit.
                const geo::SCylPoint* const from = q;
                std::int32_t before = prev.lon;
                const auto close = [&before](std::int32_t lon)
                {
                    return static_cast<std::uint64_t>(std::int64_t{lon} - before + geo::Lon180) <=
                           2 * std::uint64_t{geo::Lon180};
                };
                if (narrow && (before < west || before > east))
                    q = before < west ? PassBeside<true>(q, stop, step, west)
                                      : PassBeside<false>(q, stop, step, east);
                else if (before < west)
                    for (; q != stop && q->lon < west && close(q->lon); q += step)
                        before = q->lon;
                else if (before > east)
                    for (; q != stop && q->lon > east && close(q->lon); q += step)
                        before = q->lon;
                if (q != from)
                    prev = q[-step];
                if (q == stop)
                    break;
                if (!visit(*q))
                    return 1;
                q += step;
            }
            k = forwards ? k + n : k - n;
            left -= n;
        }
    }
    if (haveFirst && segment(prev, first) != 0)
        return 1;
    return (crossings & 1) != 0 ? 2 : 0;
}
} // namespace

bool CFace::Intersects(const CEdge& edge) const
{
    const geo::SCylRect& edgeRect = edge.GetBoundingCylRect();
    if (!GetBoundingCylRect().Intersects(edgeRect))
        return false;
    for (const CNode* node : {edge.GetStartNode(), edge.GetEndNode()})
        if (node && Locate(node->GetPosition()) != 0)
            return true;
    CFaceVertexIterator it(*this, true, edgeRect);
    if (!it.Next())
        return false;
    const geo::SCylPoint first = it.GetPoint();
    geo::SCylPoint prev = first;
    while (it.Next())
    {
        const geo::SCylPoint cur = it.GetPoint();
        if (edge.IntersectsSegment(prev, cur))
            return true;
        prev = cur;
    }
    return edge.IntersectsSegment(prev, first);
}

bool CFace::Intersects(const CFace& other) const
{
    if (&other == this)
        return true;
    const geo::SCylRect& mine = GetBoundingCylRect();
    const geo::SCylRect& theirs = other.GetBoundingCylRect();
    if (!mine.Intersects(theirs))
        return false;
    if (AnyVertexInside(*this, other, theirs) || AnyVertexInside(other, *this, mine))
        return true;
    for (const SEdgeUse& u : m_uses)
    {
        if (u.edge == nullptr || !u.edge->GetBoundingCylRect().Intersects(theirs))
            continue;
        for (const SEdgeUse& w : other.m_uses)
        {
            if (w.edge == nullptr || !w.edge->GetBoundingCylRect().Intersects(mine))
                continue;
            if (u.edge != w.edge)
            {
                if (u.edge->IntersectsRange(u.start, u.Magnitude(), u.Forwards(), *w.edge, w.start, w.Magnitude(),
                                            w.Forwards()))
                    return true;
                continue;
            }
            if (u.Forwards() != w.Forwards() || u.Magnitude() < 2 || w.Magnitude() < 2)
                continue;
            const int m = u.edge->GetVertexCount();
            const int a = u.Forwards() ? u.start : u.start - u.Magnitude() + 1;
            const int b = w.Forwards() ? w.start : w.start - w.Magnitude() + 1;
            if (CyclicOverlap(a, u.Magnitude(), b, w.Magnitude(), m))
                return true;
        }
    }
    return false;
}

void CFace::Dump(QTextStream& out, int indent) const
{
    const QString ind = Indent(indent);
    out << ind << "BoundingCylRect " << GetBoundingCylRect().ToString() << "\n";
    int k = 0;
    for (const SEdgeUse& use : m_uses)
    {
        out << ind << "Edge " << ++k << ", From " << use.start << " for " << use.Magnitude() << " elements "
            << (use.Forwards() ? "forwards" : "backwards") << "\n";
        if (use.edge)
            use.edge->Dump(out, indent + 1);
    }
    out << ind << "Face vertices:\n";
    for (CFaceVertexIterator it(*this, true, geo::SCylRect::World()); it.Next();)
        out << ind << " " << it.GetPoint().ToString() << "\n";
}

// ---- face iteration ----

CFaceEdgeIterator::CFaceEdgeIterator(const CFace& face, bool forwards, const geo::SCylRect& clip)
    : m_forwards(forwards), m_face(&face), m_clip(clip),
      m_use(forwards ? 0 : static_cast<int>(face.GetEdgeUses().size()))
{
}

bool CFaceEdgeIterator::Next()
{
    const int count = static_cast<int>(m_face->GetEdgeUses().size());
    while (true)
    {
        if (m_forwards)
        {
            if (m_firstStep)
                m_firstStep = false;
            else
                ++m_use;
            if (m_use >= count)
            {
                m_use = count;
                return false;
            }
        }
        else
        {
            m_firstStep = false;
            if (--m_use < 0)
            {
                m_use = -1;
                return false;
            }
        }
        const CEdge* edge = GetUse().edge;
        if (edge && edge->GetBoundingCylRect().Intersects(m_clip))
            return true;
    }
}

CFaceVertexIterator::CFaceVertexIterator(const CFace& face, bool forwards, const geo::SCylRect& clip)
    : m_forwards(forwards), m_face(&face), m_clip(clip),
      m_use(forwards ? -1 : static_cast<int>(face.GetEdgeUses().size()))
{
}

bool CFaceVertexIterator::Next()
{
    const auto& uses = m_face->GetEdgeUses();
    const int count = static_cast<int>(uses.size());
    while (true)
    {
        if (!m_firstStep && m_edgeIt.Next())
            return true;
        if (m_pendingLast)
        {
            const CFace::SEdgeUse& use = uses[static_cast<std::size_t>(m_use)];
            m_pendingLast = false;
            m_edgeIt = CEdgeVertexIterator(*use.edge, UseLast(use, m_forwards), 1, true);
            return m_edgeIt.Next();
        }
        m_firstStep = false;
        m_use += m_forwards ? 1 : -1;
        if (m_use < 0 || m_use >= count)
        {
            m_use = m_forwards ? count : -1;
            m_edgeIt = CEdgeVertexIterator();
            return false;
        }
        const CFace::SEdgeUse& use = uses[static_cast<std::size_t>(m_use)];
        if (use.edge == nullptr)
        {
            m_edgeIt = CEdgeVertexIterator();
            continue;
        }
        if (use.edge->GetBoundingCylRect().Intersects(m_clip))
            m_edgeIt = UseIterator(use, m_forwards, use.Magnitude());
        else
        {
            m_edgeIt = CEdgeVertexIterator(*use.edge, UseFirst(use, m_forwards), 1, true);
            m_pendingLast = use.Magnitude() > 1;
        }
    }
}

int CFaceVertexIterator::GetVertexCount()
{
    if (m_vertexCount == 0)
        for (const CFace::SEdgeUse& use : m_face->GetEdgeUses())
            m_vertexCount += use.Magnitude();
    return m_vertexCount;
}
} // namespace vc
