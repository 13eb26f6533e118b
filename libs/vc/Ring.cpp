#include "vc/Ring.h"

#include "vc/PlainBounds.h"
#include "vc/Predicates.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vc
{
namespace
{
// The wrapped longitude difference b - a.
std::int64_t LonDifference(std::int32_t a, std::int32_t b) noexcept
{
    std::int64_t d = std::int64_t{b} - a;
    if (d > geo::Lon180)
        d -= geo::FullTurn;
    else if (d < -geo::Lon180)
        d += geo::FullTurn;
    return d;
}

bool Collinear(const geo::SCylPoint& prev, const geo::SCylPoint& cur, const geo::SCylPoint& next) noexcept
{
    return (std::int64_t{cur.lat} - next.lat) * (std::int64_t{prev.lon} - next.lon) ==
           (std::int64_t{prev.lat} - next.lat) * (std::int64_t{cur.lon} - next.lon);
}

// A vertex as the cleaning measures it: its position, and its latitude and unwrapped longitude as
// doubles, converted once. Differences of these are exact (integers under 2^33), so distances come out
// as RelativeDistance2 gives them: a difference and its negation square alike.
#if defined(__SSE2__)
// Latitude and longitude in the two lanes of one register: a distance is then one subtraction, one
// multiplication and one addition of the lanes, the same operations in the same order as one at a time.
struct SNear
{
    std::int32_t lat = 0, lon = 0;
    __m128d c = _mm_setzero_pd();
    geo::SCylPoint P() const noexcept { return {lat, lon}; }
    double Lat() const noexcept { return _mm_cvtsd_f64(c); }
    double Lon() const noexcept { return _mm_cvtsd_f64(_mm_unpackhi_pd(c, c)); }
};
// The cleaning judges unwrapped vertices only, whose unwrapped latitude is their latitude: both lanes
// come from one load of the unwrapped pair.
static_assert(offsetof(CRing::SVertex, unwrappedLon) == offsetof(CRing::SVertex, unwrappedLat) + 4);
SNear Near(const CRing::SVertex& v) noexcept
{
    return {v.lat, v.lon,
            _mm_cvtepi32_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&v.unwrappedLat)))};
}
double Distance2(const SNear& a, const SNear& b) noexcept
{
    const __m128d d = _mm_sub_pd(b.c, a.c);
    const __m128d squares = _mm_mul_pd(d, d);
    return _mm_cvtsd_f64(_mm_add_sd(squares, _mm_unpackhi_pd(squares, squares)));
}
#else
struct SNear
{
    std::int32_t lat = 0, lon = 0;
    double dLat = 0, dLon = 0;
    geo::SCylPoint P() const noexcept { return {lat, lon}; }
    double Lat() const noexcept { return dLat; }
    double Lon() const noexcept { return dLon; }
};
SNear Near(const CRing::SVertex& v) noexcept
{
    return {v.lat, v.lon, static_cast<double>(v.lat), static_cast<double>(v.unwrappedLon)};
}
double Distance2(const SNear& a, const SNear& b) noexcept
{
    const double dLat = b.dLat - a.dLat, dLon = b.dLon - a.dLon;
    return dLat * dLat + dLon * dLon;
}
#endif

// What the cleaning does with a vertex between its neighbours, with the distances it measured; the
// distance to the previous one is given. Inlined: it runs once a vertex.
enum class EFate
{
    Keep,
    Remove,
    Widen,
};
struct SJudged
{
    EFate fate = EFate::Keep;
    double dPC = 0, dNC = 0, r = 0;
};
[[gnu::always_inline]] inline SJudged Judge(const SNear& vPrev, const SNear& vCur, const SNear& vNext,
                                            double dPC) noexcept
{
    SJudged j;
    const geo::SCylPoint prev = vPrev.P();
    const geo::SCylPoint cur = vCur.P();
    const geo::SCylPoint next = vNext.P();
    if (prev == cur || next == prev)
    {
        j.fate = EFate::Remove;
        return j;
    }
    const double dPN = Distance2(vPrev, vNext);
    const double dNC = Distance2(vNext, vCur);
    j.dPC = dPC;
    j.dNC = dNC;
    if (Collinear(prev, cur, next))
    {
        // Between its neighbours: redundant unless they lie nearly half a turn apart.
        const std::int64_t s = LonDifference(cur.lon, prev.lon) - LonDifference(cur.lon, next.lon);
        if (dPN <= dPC || dPN <= dNC || (s < 0 ? -s : s) <= 1799990000)
            j.fate = EFate::Remove;
        return j;
    }
    // The largest of the three distances when it is not dPN; compared as two doubles, not a list (GCC
    // picks from a list through memory, a long chain on every vertex).
    const double m = std::max(dPC, dNC);
    if (dPN < m)
    {
        const double r = (vCur.Lat() - vPrev.Lat()) * (vNext.Lon() - vPrev.Lon()) -
                         (vCur.Lon() - vPrev.Lon()) * (vNext.Lat() - vPrev.Lat());
        j.r = r;
        if (4 * r * r / m < std::min(dPC, dNC))
        {
            if (std::fabs(r) * 100000 < m)
                j.fate = EFate::Remove;
            else if (std::fabs(r) * 1000 < m)
                j.fate = EFate::Widen;
        }
    }
    return j;
}

// Whether a plain edge a-b that the ray from p meets runs wholly north of p and reaches past the ray's
// span on both sides: the ray, north from p to the pole, then crosses it once, as the full segment test
// would find (p lies south of the edge's line, the pole on or north of it, and a and b on either side
// of the ray at their latitudes). Most edges a northward ray meets are such.
[[gnu::always_inline]] inline bool RayPassesUnder(const geo::SCylPoint& a, const geo::SCylPoint& b,
                                                  const geo::SCylPoint& p, const geo::SCylRect& ray) noexcept
{
    return std::min(a.lat, b.lat) > p.lat && std::max(a.lat, b.lat) <= geo::Lat90 &&
           std::min(a.lon, b.lon) < ray.west && std::max(a.lon, b.lon) > ray.east;
}

// The parity ray from p: north to the pole (south from the pole itself), leaning one unit towards the zero
// meridian so that it never runs along a meridian edge; e is its far end and ray its span.
struct SParityRay
{
    geo::SCylPoint p, e;
    geo::SCylRect ray;
};
[[gnu::always_inline]] inline SParityRay ParityRay(const geo::SCylPoint& p) noexcept
{
    SParityRay r;
    r.p = p;
    r.e = {p.lat == geo::Lat90 ? -geo::Lat90 : geo::Lat90, p.lon <= 0 ? p.lon + 1 : p.lon - 1};
    r.ray.south = std::min(r.e.lat, p.lat);
    r.ray.north = std::max(r.e.lat, p.lat);
    r.ray.west = std::min(r.e.lon, p.lon);
    r.ray.east = std::max(r.e.lon, p.lon);
    return r;
}

// What the ray makes of the edge a-b. The ray's span is tried first: most edges asked miss it, and one
// that misses cannot end at p, which lies in that span.
enum class ERayMeets
{
    Nothing,
    Crossing,
    Vertex,
};
[[gnu::always_inline]] inline ERayMeets RayMeets(const geo::SCylPoint& a, const geo::SCylPoint& b,
                                                 const SParityRay& r) noexcept
{
    const ERayTest test = RayTest(a, b, r.ray);
    if (test == ERayTest::Misses)
        return ERayMeets::Nothing;
    if (test == ERayTest::Plain && RayPassesUnder(a, b, r.p, r.ray))
        return ERayMeets::Crossing;
    if (a == r.p || b == r.p)
        return ERayMeets::Vertex;
    if (test == ERayTest::Plain
            ? SegmentsIntersect(a, b, r.e, r.p, false)
            : test == ERayTest::Across180 && SegmentsIntersectAcross180(a, b, r.e, r.p, false))
        return ERayMeets::Crossing;
    return ERayMeets::Nothing;
}
} // namespace

double DoubledArea(const std::vector<geo::SCylPoint>& ring) noexcept
{
    return DoubledArea(static_cast<int>(ring.size()), [&](int k) { return ring[static_cast<std::size_t>(k)]; });
}

CRing::CRing(const CRing& other)
    : m_vertices(other.m_vertices), m_unwrappedBounds(other.m_unwrappedBounds), m_bounds(other.m_bounds),
      m_cleanedAbout(other.m_cleanedAbout), m_area2(other.m_area2), m_asFinished(other.m_asFinished),
      m_placed(other.m_placed)
{
}

CRing& CRing::operator=(const CRing& other)
{
    if (this != &other)
    {
        m_vertices = other.m_vertices;
        m_unwrappedBounds = other.m_unwrappedBounds;
        m_bounds = other.m_bounds;
        m_cleanedAbout = other.m_cleanedAbout;
        m_area2 = other.m_area2;
        m_asFinished = other.m_asFinished;
        m_placed = other.m_placed;
        DropIndexes();
    }
    return *this;
}


CRing::~CRing() = default;

void CRing::DropIndexes() noexcept
{
    m_index.reset();
    m_buckets.reset();
}

template <class Visit>
bool CRing::VisitEdgesAcross(std::int32_t lo, std::int32_t hi, const Visit& visit) const
{
    if (!m_buckets)
        return false;
    const SMeridianBuckets& m = *m_buckets;
    const auto count = static_cast<std::int64_t>(m.first.size()) - 1;
    // The shift rounds towards minus infinity: a longitude west of bucket 0 is clamped into it.
    const std::int64_t b0 = std::clamp<std::int64_t>((lo - m.west) >> m.shift, 0, count - 1);
    const std::int64_t b1 = std::clamp<std::int64_t>((hi - m.west) >> m.shift, 0, count - 1);
    const auto n = static_cast<std::int32_t>(m_vertices.size());
    for (std::int64_t b = b0; b <= b1; ++b)
    {
        const std::int64_t bucketWest = m.west + (b << m.shift);
        const auto end = m.first[static_cast<std::size_t>(b + 1)];
        for (std::int32_t i = m.first[static_cast<std::size_t>(b)]; i < end; ++i)
        {
            const std::int32_t k = m.edges[static_cast<std::size_t>(i)];
            const SVertex& a = m_vertices[static_cast<std::size_t>(k == 0 ? n - 1 : k - 1)];
            const SVertex& c = m_vertices[static_cast<std::size_t>(k)];
            // Met in an earlier bucket of the range already.
            if (b > b0 && std::min(a.unwrappedLon, c.unwrappedLon) < bucketWest)
                continue;
            if (!visit(k))
                return true;
        }
    }
    for (const std::int32_t k : m.wide)
        if (!visit(k))
            return true;
    return true;
}

void CRing::AddPoint(const geo::SCylPoint& position, int key)
{
    m_vertices.push_back(SVertex{position.lat, position.lon, geo::UnsetCoordinate, geo::UnsetCoordinate, key});
    m_placed = m_placed && position.lat >= -geo::Lat90 && position.lat <= geo::Lat90 &&
               position.lon >= -geo::Lon180 && position.lon <= geo::Lon180;
    m_cleanedAbout.reset();
    m_area2.reset();
    m_asFinished = false;
    if (m_vertices.size() >= 2)
        m_bounds = WithSegment(m_bounds, position, m_vertices[m_vertices.size() - 2].Position());
    if (m_index || m_buckets)
        DropIndexes();
}

void CRing::AddPoints(const geo::SCylPoint* positions, std::size_t count, bool backwards, int firstKey)
{
    if (count == 0)
        return;
    AddRun(positions, count, backwards, firstKey, nullptr);
}

void CRing::AddPoints(const geo::SCylPoint* positions, std::size_t count, bool backwards, int firstKey,
                      const geo::SCylPoint& then)
{
    AddRun(positions, count, backwards, firstKey, &then);
}

void CRing::AddRun(const geo::SCylPoint* positions, std::size_t count, bool backwards, int firstKey,
                   const geo::SCylPoint* then)
{
    m_cleanedAbout.reset();
    m_area2.reset();
    m_asFinished = false;
    if (m_index || m_buckets)
        DropIndexes();
    const std::size_t old = m_vertices.size();
    const std::ptrdiff_t step = backwards ? -1 : 1;
    // A run of none (an edge of two vertices) may come with no positions at all.
    const geo::SCylPoint* begin = backwards && count != 0 ? positions + (count - 1) : positions;
    const auto at = [begin, step](std::size_t k) { return begin[static_cast<std::ptrdiff_t>(k) * step]; };
    // The span of the run and of the vertex before it, whether every longitude is in range and the longest
    // step between them, gathered while adding: what WithPlainChain checks and finds, worked out once.
    const geo::SCylPoint before = old != 0 ? m_vertices.back().Position() : count != 0 ? at(0) : *then;
    std::int32_t north = before.lat, south = before.lat, east = before.lon, west = before.lon;
    std::int32_t previous = before.lon;
    constexpr std::int64_t stepLimit = geo::Lon180 / 2 - 1;
    std::uint64_t longest = 0;
    const auto add = [&](const geo::SCylPoint& position, int key) __attribute__((always_inline))
    {
        m_vertices.push_back(
            SVertex{position.lat, position.lon, geo::UnsetCoordinate, geo::UnsetCoordinate, key});
        north = position.lat > north ? position.lat : north;
        south = position.lat < south ? position.lat : south;
        east = position.lon > east ? position.lon : east;
        west = position.lon < west ? position.lon : west;
        const auto move = static_cast<std::uint64_t>(std::int64_t{position.lon} - previous + stepLimit);
        longest = move > longest ? move : longest;
        previous = position.lon;
    };
    const geo::SCylPoint* from = begin;
    for (std::size_t k = 0; k < count; ++k, from += step)
        add(*from, firstKey + static_cast<int>(k));
    if (then)
        add(*then, firstKey + static_cast<int>(count));
    const bool plain = west >= -geo::Lon180 && east <= geo::Lon180 && longest <= 2u * stepLimit;
    m_placed = m_placed && south >= -geo::Lat90 && north <= geo::Lat90 && west >= -geo::Lon180 &&
               east <= geo::Lon180;
    // Step by step until the bounds hold the last vertex plainly, then the rest at once where that is
    // provably the same; tried once, so a run that is not plain costs one extra pass at most. The
    // vertices before the one tried lie within the bounds by then, so the span over all of them gives the
    // chain's result whenever every step is plain.
    bool tried = false;
    for (std::size_t k = old == 0 ? 1 : old; k < m_vertices.size(); ++k)
    {
        const geo::SCylPoint from = m_vertices[k - 1].Position();
        if (!tried && HoldsPlainly(m_bounds, from))
        {
            tried = true;
            if (plain)
            {
                m_bounds = detail::Widened(m_bounds, south, north, west, east);
                return;
            }
            if (const std::optional<geo::SCylRect> chain =
                    WithPlainChain(m_bounds, from, m_vertices.size() - k,
                                   [this, k](std::size_t j) { return m_vertices[k + j].Position(); }))
            {
                m_bounds = *chain;
                return;
            }
        }
        m_bounds = WithSegment(m_bounds, m_vertices[k].Position(), from);
    }
}

void CRing::Finish()
{
    DropIndexes();
    m_cleanedAbout.reset();
    m_area2.reset();
    m_asFinished = false;
    // A missing position, or one beyond the poles or 180 degrees (bad cell data), has no place in the
    // geometry: it made the spike widening below insert next to the same vertex forever. The bounds are
    // rebuilt as if it had never been added.
    const auto misplaced = [](const SVertex& v)
    {
        // Both ranges at once, as unsigned offsets from their lower ends.
        return static_cast<std::uint32_t>(v.lat) + std::uint32_t{geo::Lat90} > 2u * geo::Lat90 ||
               static_cast<std::uint32_t>(v.lon) + std::uint32_t{geo::Lon180} > 2u * geo::Lon180;
    };
    const auto closed = [this]
    {
        return m_vertices.size() >= 2 ? WithSegment(m_bounds, m_vertices.back().Position(), m_vertices.front().Position())
                                      : m_bounds;
    };
    // Each vertex's longitude relative to ref is worked out once and kept in unwrappedLon while cleaning;
    // the same pass finds misplaced positions. The span and area of what the cleaning leaves are found
    // after it, in one pass over what it left.
    __extension__ typedef __int128 Int128;
    constexpr std::int64_t stepLimit = geo::Lon180 / 2 - 1;
    const auto unwrap = [this](std::int32_t ref)
    {
        // Both ranges as the largest unsigned offsets from their lower ends.
        std::uint32_t lonOffset = 0, latOffset = 0;
        for (SVertex& v : m_vertices)
        {
            const std::uint32_t offset = static_cast<std::uint32_t>(v.lon) + std::uint32_t{geo::Lon180};
            lonOffset = offset > lonOffset ? offset : lonOffset;
            const std::uint32_t up = static_cast<std::uint32_t>(v.lat) + std::uint32_t{geo::Lat90};
            latOffset = up > latOffset ? up : latOffset;
            v.unwrappedLat = v.lat;
            v.unwrappedLon = RelativeLongitude(v.lon, ref);
        }
        return lonOffset <= 2u * geo::Lon180 && latOffset <= 2u * geo::Lat90;
    };
    geo::SCylRect bounds = closed();
    std::int32_t ref = bounds.GetCentre().lon;
    // With every position in place there is none to look for.
    const bool placed = m_placed;
    m_placed = true;
    if (placed && bounds.west <= bounds.east && bounds.west >= -geo::Lon180 && bounds.east <= geo::Lon180)
    {
        // Every vertex lies within plain bounds, so within half a turn of their centre: its relative
        // longitude is the plain difference.
        for (SVertex& v : m_vertices)
        {
            v.unwrappedLat = v.lat;
            v.unwrappedLon = v.lon - ref;
        }
    }
    else if (placed)
    {
        for (SVertex& v : m_vertices)
        {
            v.unwrappedLat = v.lat;
            v.unwrappedLon = RelativeLongitude(v.lon, ref);
        }
    }
    else if (!unwrap(ref))
    {
        m_vertices.erase(std::remove_if(m_vertices.begin(), m_vertices.end(), misplaced), m_vertices.end());
        m_bounds = geo::SCylRect();
        for (std::size_t k = 1; k < m_vertices.size(); ++k)
            m_bounds = WithSegment(m_bounds, m_vertices[k].Position(), m_vertices[k - 1].Position());
        bounds = closed();
        ref = bounds.GetCentre().lon;
        unwrap(ref);
    }
    m_bounds = bounds;
    // Vertices are judged with their neighbours in hand, each distance measured once: the distance to
    // the previous vertex is the one that vertex measured to its next when it was kept. After a change
    // only the vertex before it sees new neighbours, unless the change touches the closing edge;
    // restarting there decides exactly as a rescan from vertex 0 would, without the quadratic cost on
    // long ragged rings.
    // From the first change on, the vertices kept are written behind the one judged, in one pass: a
    // removal steps the judging back onto the last one written, so no vertex moves more than once (moving
    // the rest on each removal was quadratic on rings cleaned of many).
    bool unchanged = true;
    // What the passes over the vertices left would find, gathered in one (while they close up after
    // removals only): the span of their unwrapped positions and of their positions, the largest step of
    // each (as an offset that is at most twice stepLimit when under a quarter turn either way) and their
    // area, each edge's cross product summed, the integer DoubledArea sums (each fits in 64 bits: the
    // positions left are all in range).
    bool removedOnly = false;
    std::int32_t leftNorth = INT32_MIN, leftSouth = INT32_MAX, leftEast = INT32_MIN, leftWest = INT32_MAX;
    std::int32_t plainEast = INT32_MIN, plainWest = INT32_MAX;
    std::uint64_t leftStep = 0, plainStep = 0;
    Int128 leftArea2 = 0;
    const auto leave = [&](const SVertex& last, const SVertex& c) __attribute__((always_inline))
    {
        leftNorth = c.lat > leftNorth ? c.lat : leftNorth;
        leftSouth = c.lat < leftSouth ? c.lat : leftSouth;
        leftEast = c.unwrappedLon > leftEast ? c.unwrappedLon : leftEast;
        leftWest = c.unwrappedLon < leftWest ? c.unwrappedLon : leftWest;
        plainEast = c.lon > plainEast ? c.lon : plainEast;
        plainWest = c.lon < plainWest ? c.lon : plainWest;
        const auto step =
            static_cast<std::uint64_t>(std::int64_t{c.unwrappedLon} - last.unwrappedLon + stepLimit);
        leftStep = step > leftStep ? step : leftStep;
        const auto plainMove = static_cast<std::uint64_t>(std::int64_t{c.lon} - last.lon + stepLimit);
        plainStep = plainMove > plainStep ? plainMove : plainStep;
        leftArea2 +=
            static_cast<std::int64_t>(static_cast<std::uint64_t>(std::int64_t{last.lat} * c.unwrappedLon) -
                                      static_cast<std::uint64_t>(std::int64_t{last.unwrappedLon} * c.lat));
    };
    const std::size_t given = m_vertices.size();
    SNear prev, cur, next;
    SJudged j;
    std::size_t i = 0;
    if (given >= 2)
    {
        const SVertex* v = m_vertices.data();
        prev = Near(v[given - 1]);
        cur = Near(v[0]);
        // The last vertex, whose next is the first, after the loop: the loop then reads straight on.
        double dPC = Distance2(prev, cur);
        for (const std::size_t end = given - 1; i < end; ++i)
        {
            next = Near(v[i + 1]);
            j = Judge(prev, cur, next, dPC);
            if (j.fate != EFate::Keep)
                break;
            dPC = j.dNC;
            prev = cur;
            cur = next;
        }
        if (i == given - 1)
        {
            next = Near(v[0]);
            j = Judge(prev, cur, next, dPC);
            if (j.fate == EFate::Keep)
                ++i;
        }
    }
    if (given >= 2 && i < given)
    {
        unchanged = false;
        // The ring as it stands is v[0, w), the vertex judged (v[c]), then v[r, end): the vertices kept so
        // far close up in place behind the one judged, which never overtakes the ones still to come.
        SVertex* v = m_vertices.data();
        std::size_t w = i, c = i, r = i + 1, end = given;
        bool widened = false, done = false;
        for (;;)
        {
            // Judging goes on from the vertex before the change, or from the first when the change
            // touches the closing edge.
            const bool closing = w == 0 || r == end;
            // A widened tip moves 5 units sideways so that the spike keeps a width.
            const bool eIsPrev = j.dNC < j.dPC;
            std::optional<SVertex> added;
            if (j.fate == EFate::Widen)
            {
                const geo::SCylPoint e = eIsPrev ? prev.P() : next.P();
                const double d = std::max(j.dPC, j.dNC);
                const double s = ((j.r < 0) == eIsPrev) ? -1.0 : 1.0;
                const double k = s * 5 / std::sqrt(d);
                std::int64_t lon =
                    cur.lon + static_cast<std::int64_t>(std::trunc((double(e.lat) - cur.lat) * k));
                if (lon > geo::Lon180)
                    lon -= geo::FullTurn;
                else if (lon < -geo::Lon180)
                    lon += geo::FullTurn;
                const double dlonE = static_cast<double>(LonDifference(cur.lon, e.lon));
                std::int64_t lat = cur.lat - static_cast<std::int64_t>(std::trunc(dlonE * k));
                lat = std::clamp<std::int64_t>(lat, -geo::Lat90, geo::Lat90);
                // Held at a pole it can land on the tip itself: a repeat that is removed, leaving the
                // spike to be widened again without end. Such a spike is removed instead.
                if (lat != cur.lat || lon != cur.lon)
                    added = SVertex{static_cast<std::int32_t>(lat), static_cast<std::int32_t>(lon),
                                    static_cast<std::int32_t>(lat), RelativeLongitude(static_cast<std::int32_t>(lon), ref), 0};
            }
            if (!added)
            {
                if (w + (end - r) < 2)
                    break;
                if (!closing)
                    c = --w;
                else if (w == 0)
                    c = r++;
                else
                {
                    end = w;
                    w = c = 0;
                    r = 1;
                }
            }
            else
            {
                // The new vertex goes before the tip when e is its previous vertex, else after it. Judging
                // goes on from the vertex before, so the pair joins the vertices still to come: written
                // into the room left behind the one judged when there is some, else laid out afresh with
                // room for a quarter as many again, so that a ring of many thin spikes moves each vertex
                // a few times at most. A change at the closing edge starts the ring afresh from its first.
                widened = true;
                m_bounds = m_bounds.Include(added->Position());
                const SVertex first = eIsPrev ? *added : v[c], second = eIsPrev ? v[c] : *added;
                if (!closing && r - w >= 2)
                {
                    v[r - 2] = first;
                    v[r - 1] = second;
                    r -= 2;
                }
                else
                {
                    const std::size_t room = closing ? 0 : std::max<std::size_t>(2, (w + end - r) / 4);
                    std::vector<SVertex> ordered;
                    ordered.reserve(w + room + 2 + (end - r));
                    ordered.insert(ordered.end(), v, v + w);
                    ordered.resize(w + room);
                    ordered.push_back(first);
                    ordered.push_back(second);
                    ordered.insert(ordered.end(), v + r, v + end);
                    m_vertices.swap(ordered);
                    v = m_vertices.data();
                    end = m_vertices.size();
                    r = w + room;
                }
                if (closing)
                {
                    w = c = 0;
                    r = 1;
                }
                else
                    c = --w;
            }
            prev = Near(v[w > 0 ? w - 1 : end - 1]);
            cur = Near(v[c]);
            bool changes = false;
            for (double dPC = Distance2(prev, cur);;)
            {
                const bool last = r == end;
                next = Near(v[last ? 0 : r]);
                j = Judge(prev, cur, next, dPC);
                if (j.fate != EFate::Keep)
                {
                    changes = true;
                    break;
                }
                if (c != w)
                    v[w] = v[c];
                ++w;
                if (last)
                    break;
                dPC = j.dNC;
                prev = cur;
                cur = next;
                c = r++;
            }
            if (!changes)
            {
                done = true;
                break;
            }
        }
        if (!done)
            m_vertices.clear();
        else if (!widened)
        {
            // Only removals: each step is measured between the vertices left, the closing one last.
            leave(v[0], v[0]);
            for (std::size_t k = 1; k < w; ++k)
                leave(v[k - 1], v[k]);
            leave(v[w - 1], v[0]);
            m_vertices.resize(w);
            removedOnly = true;
        }
        else
            m_vertices.resize(w);
    }
    if (m_vertices.size() >= 3)
    {
        // The unwrapped span gathered while closing up when it stands, else worked out again.
        const auto takeUnwrappedBounds = [&](bool stands)
        {
            if (!stands)
            {
                ComputeUnwrappedBounds();
                return;
            }
            m_unwrappedBounds.north = leftNorth;
            m_unwrappedBounds.south = leftSouth;
            m_unwrappedBounds.east = leftEast;
            m_unwrappedBounds.west = leftWest;
        };
        const SVertex* const v = m_vertices.data();
        if (unchanged && m_bounds.west <= m_bounds.east && m_bounds.west >= -geo::Lon180 &&
            m_bounds.east <= geo::Lon180 && std::int64_t{m_bounds.east} - m_bounds.west <= geo::Lon180)
        {
            // Bounds under half a turn, the plain union of the segments: every vertex lies within them, so
            // each longitude less ref is its unwrapped one and the unwrapped span is theirs less ref. Only
            // the steps and the area are left to find.
            std::uint64_t step = 0;
            Int128 area2 = 0;
            for (std::size_t k = 0, before = given - 1; k < given; before = k++)
            {
                const SVertex& last = v[before];
                const SVertex& c = v[k];
                const auto move =
                    static_cast<std::uint64_t>(std::int64_t{c.unwrappedLon} - last.unwrappedLon + stepLimit);
                step = move > step ? move : step;
                area2 += static_cast<std::int64_t>(
                    static_cast<std::uint64_t>(std::int64_t{last.lat} * c.unwrappedLon) -
                    static_cast<std::uint64_t>(std::int64_t{last.unwrappedLon} * c.lat));
            }
            m_area2 = static_cast<double>(area2);
            m_asFinished = true;
            if (step <= 2u * stepLimit)
            {
                m_unwrappedBounds.north = m_bounds.north;
                m_unwrappedBounds.south = m_bounds.south;
                m_unwrappedBounds.east = m_bounds.east - ref;
                m_unwrappedBounds.west = m_bounds.west - ref;
            }
            else
                ComputeUnwrappedBounds();
            m_cleanedAbout = ref;
            return;
        }
        if (unchanged)
        {
            leave(v[given - 1], v[0]);
            for (std::size_t k = 1; k < given; ++k)
                leave(v[k - 1], v[k]);
            m_area2 = static_cast<double>(leftArea2);
            m_asFinished = true;
            // Unwrapped longitudes are always in range.
            takeUnwrappedBounds(leftStep <= 2u * stepLimit);
            m_cleanedAbout = ref;
            return;
        }
        if (removedOnly)
        {
            // The vertices left keep their places about ref. Their unwrapped span stands when every step is
            // plain (PlainSpan); their own span, when plain and equal to the bounds (no extreme vertex went),
            // leaves the ring as a Finish that removed nothing would.
            const auto inRange = [](std::int32_t lo, std::int32_t hi)
            { return lo >= -geo::Lon180 && hi <= geo::Lon180; };
            m_area2 = static_cast<double>(leftArea2);
            takeUnwrappedBounds(inRange(leftWest, leftEast) && leftStep <= 2u * stepLimit);
            m_asFinished = inRange(plainWest, plainEast) && plainStep <= 2u * stepLimit &&
                           leftNorth == m_bounds.north && leftSouth == m_bounds.south &&
                           plainEast == m_bounds.east && plainWest == m_bounds.west;
            m_cleanedAbout = ref;
            return;
        }
        // Unwrapped about ref already unless a widened spike moved the centre.
        if (m_bounds.GetCentre().lon == ref)
            ComputeUnwrappedBounds();
        else
            ComputeUnwrapped();
        m_cleanedAbout = ref;
    }
    else
        m_vertices.clear();
}

void CRing::ComputeUnwrapped()
{
    m_area2.reset();
    m_asFinished = false;
    const std::int32_t ref = m_bounds.GetCentre().lon;
    m_unwrappedBounds = geo::SCylRect();
    for (SVertex& v : m_vertices)
    {
        v.unwrappedLat = v.lat;
        v.unwrappedLon = RelativeLongitude(v.lon, ref);
    }
    ComputeUnwrappedBounds();
}

void CRing::ComputeUnwrappedBounds()
{
    m_unwrappedBounds = PlainSpan(m_vertices.size(), [this](std::size_t k) { return m_vertices[k].Unwrapped(); });
    if (!m_unwrappedBounds.IsEmpty())
        return;
    for (std::size_t k = 1; k < m_vertices.size(); ++k)
        m_unwrappedBounds = WithSegment(m_unwrappedBounds, m_vertices[k - 1].Unwrapped(), m_vertices[k].Unwrapped());
    if (!m_vertices.empty())
        m_unwrappedBounds =
            WithSegment(m_unwrappedBounds, m_vertices.front().Unwrapped(), m_vertices.back().Unwrapped());
}

double CRing::GetArea2(int first, int end) const noexcept
{
    first = std::max(first, 0);
    end = std::min(end, GetCount());
    if (m_area2 && first == 0 && end == GetCount())
        return *m_area2;
    return DoubledArea(end - first,
                       [&](int k) { return m_vertices[static_cast<std::size_t>(first + k)].Unwrapped(); });
}

void CRing::Reverse()
{
    std::reverse(m_vertices.begin(), m_vertices.end());
    m_cleanedAbout.reset();
    m_area2.reset();
    m_asFinished = false;
    DropIndexes();
}

void CRing::Clear()
{
    m_vertices.clear();
    m_placed = true;
    m_bounds = geo::SCylRect();
    m_unwrappedBounds = geo::SCylRect();
    m_cleanedAbout.reset();
    m_area2.reset();
    m_asFinished = false;
    DropIndexes();
}

const CEdgeIndex& CRing::GetEdgeIndex()
{
    if (!m_index)
    {
        const int n = GetCount();
        m_index = std::make_unique<CEdgeIndex>(m_unwrappedBounds, n);
        for (int k = 0; k < n; ++k)
        {
            const int prev = k == 0 ? n - 1 : k - 1;
            m_index->Insert(prev, k, m_vertices[static_cast<std::size_t>(prev)].Unwrapped(),
                            m_vertices[static_cast<std::size_t>(k)].Unwrapped());
        }
        if (!m_buckets)
            BuildMeridianBuckets();
    }
    return *m_index;
}

void CRing::BuildMeridianBuckets()
{
    const std::size_t n = m_vertices.size();
    if (n < 3)
        return;
    auto buckets = std::make_unique<SMeridianBuckets>();
    std::int64_t west = m_vertices[0].unwrappedLon, east = west;
    for (const SVertex& v : m_vertices)
    {
        west = std::min<std::int64_t>(west, v.unwrappedLon);
        east = std::max<std::int64_t>(east, v.unwrappedLon);
    }
    buckets->west = west;
    // About two edges a bucket; fewer, wider buckets while the entries would pass eight an edge.
    std::int64_t count = std::max<std::int64_t>(1, static_cast<std::int64_t>(n / 2));
    // A power of two: the bucket of a longitude is a shift, not a division, for every edge.
    int shift = std::bit_width(static_cast<std::uint64_t>((east - west) / count));
    const auto bucketsAt = [east, west](int s) { return static_cast<std::size_t>(((east - west) >> s) + 1); };
    // Bucket b's size as the number of edges starting at or before it less those ending before it: one
    // step up and one down for each edge, summed twice, gives where each bucket's edges start. Counted
    // for the first width along with the spans, and again should that width prove too fine.
    std::vector<std::int32_t> sizes(bucketsAt(shift) + 2, 0);
    const auto countSizes = [&sizes](std::uint32_t lo, std::uint32_t hi, unsigned s)
    {
        ++sizes.data()[(std::uint64_t{lo} >> s) + 1];
        --sizes.data()[(std::uint64_t{hi} >> s) + 2];
    };
    // Each edge's longitudes from west, read once (they fit 32 bits: the span is at most a turn); an edge
    // over more than 180 degrees is marked by a low end above its high end. Their widths are summed to
    // bound the entries.
    std::vector<std::uint32_t> spans(2 * n);
    std::uint32_t* const span = spans.data();
    std::uint64_t widths = 0;
    for (std::size_t k = 0, before = n - 1; k < n; before = k++)
    {
        const std::int32_t a = m_vertices[before].unwrappedLon, c = m_vertices[k].unwrappedLon;
        const std::int64_t lo = std::min(a, c), hi = std::max(a, c);
        if (hi - lo > geo::Lon180)
        {
            span[2 * k] = 1;
            span[2 * k + 1] = 0;
            continue;
        }
        span[2 * k] = static_cast<std::uint32_t>(lo - west);
        span[2 * k + 1] = static_cast<std::uint32_t>(hi - west);
        widths += static_cast<std::uint64_t>(hi - lo);
        countSizes(span[2 * k], span[2 * k + 1], static_cast<unsigned>(shift));
    }
    // An edge w wide enters at most w / width + 2 buckets, so the entries are counted only when that
    // bound passes eight an edge.
    const auto limit = 8 * static_cast<std::int64_t>(n);
    for (bool counted = true;; counted = false)
    {
        if (static_cast<std::int64_t>((widths >> shift) + 2 * n) > limit && count > 1)
        {
            std::int64_t entries = 0;
            for (std::size_t k = 0; k < n; ++k)
                if (span[2 * k] <= span[2 * k + 1])
                    entries += (std::uint64_t{span[2 * k + 1]} >> shift) - (std::uint64_t{span[2 * k]} >> shift) + 1;
            if (entries > limit)
            {
                count = std::max<std::int64_t>(1, count / 4);
                shift = std::bit_width(static_cast<std::uint64_t>((east - west) / count));
                continue;
            }
        }
        if (!counted)
        {
            sizes.assign(bucketsAt(shift) + 2, 0);
            for (std::size_t k = 0; k < n; ++k)
                if (span[2 * k] <= span[2 * k + 1])
                    countSizes(span[2 * k], span[2 * k + 1], static_cast<unsigned>(shift));
        }
        break;
    }
    buckets->shift = shift;
    // A copy that the stores below cannot alias.
    const auto bucket = [shift](std::uint32_t offset) { return static_cast<std::uint32_t>(std::uint64_t{offset} >> shift); };
    std::int32_t* const size = sizes.data();
    sizes.pop_back();
    for (std::size_t b = 1; b < sizes.size(); ++b)
        sizes[b] += sizes[b - 1];
    for (std::size_t b = 1; b < sizes.size(); ++b)
        sizes[b] += sizes[b - 1];
    buckets->first = sizes;
    buckets->edges.resize(static_cast<std::size_t>(sizes.back()));
    std::int32_t* const edges = buckets->edges.data();
    for (std::size_t k = 0; k < n; ++k)
    {
        if (span[2 * k] > span[2 * k + 1])
        {
            buckets->wide.push_back(static_cast<std::int32_t>(k));
            continue;
        }
        for (std::uint32_t b = bucket(span[2 * k]), last = bucket(span[2 * k + 1]); b <= last; ++b)
            edges[size[b]++] = static_cast<std::int32_t>(k);
    }
    m_buckets = std::move(buckets);
}

bool CRing::ContainsRing(const CRing& other)
{
    if (m_bounds.IsEmpty() || other.m_bounds.IsEmpty() || !m_bounds.Contains(other.m_bounds))
        return false;
    // The parity rays run along meridians, which the meridian buckets answer alone: the edge index is
    // built only for a ring too small for buckets.
    if (!m_buckets)
        BuildMeridianBuckets();
    const CEdgeIndex* index = m_buckets ? nullptr : &GetEdgeIndex();
    const std::int32_t ref = m_bounds.GetCentre().lon;
    for (const SVertex& v : other.m_vertices)
        if (!ContainsPointBy(RelativePoint(v.Position(), ref), index))
            return false;
    return true;
}

bool CRing::ContainsPoint(const geo::SCylPoint& p, const CEdgeIndex& index) const
{
    return ContainsPointBy(p, &index == m_index.get() && m_buckets ? nullptr : &index);
}

bool CRing::ContainsPointBy(const geo::SCylPoint& p, const CEdgeIndex* index) const
{
    const SParityRay ray = ParityRay(p);
    int crossings = 0;
    bool onVertex = false;
    const auto cross = [&](const geo::SCylPoint& a, const geo::SCylPoint& b) __attribute__((always_inline))
    {
        const ERayMeets meets = RayMeets(a, b, ray);
        crossings += meets == ERayMeets::Crossing;
        onVertex = meets == ERayMeets::Vertex;
        return !onVertex;
    };
    const auto n = static_cast<std::int32_t>(m_vertices.size());
    const auto edge = [&](std::int32_t k) __attribute__((always_inline))
    {
        return cross(m_vertices[static_cast<std::size_t>(k == 0 ? n - 1 : k - 1)].Unwrapped(),
                     m_vertices[static_cast<std::size_t>(k)].Unwrapped());
    };
    if (!index)
        VisitEdgesAcross(ray.ray.west, ray.ray.east, edge);
    else
    {
        for (CEdgeIndex::CQuery it(*index, geo::SCylRect(ray.e, p)); it.Next();)
            if (!cross(m_vertices[static_cast<std::size_t>(it->first)].Unwrapped(),
                       m_vertices[static_cast<std::size_t>(it->second)].Unwrapped()))
                break;
    }
    return !onVertex && (crossings & 1) != 0;
}

void CRing::ContainsRings(std::span<const CRing* const> rings, std::vector<char>& inside) const
{
    inside.assign(rings.size(), 0);
    const std::size_t n = m_vertices.size();
    // Fewer than 3 vertices enclose nothing: every ray meets their edges an even number of times.
    if (n < 3 || m_bounds.IsEmpty())
        return;
    const std::int32_t ref = m_bounds.GetCentre().lon;
    // Every vertex of the rings that the bounds admit, unwrapped about this ring's reference, with its
    // ray's span (the north end is always the pole), by longitude.
    struct SProbe
    {
        std::int32_t lon, lat;
        std::int32_t west, east, south;
        std::uint32_t ring;
        bool odd, onVertex;
    };
    std::vector<SProbe> probes;
    for (std::size_t r = 0; r < rings.size(); ++r)
    {
        const CRing& other = *rings[r];
        if (other.m_bounds.IsEmpty() || !m_bounds.Contains(other.m_bounds))
            continue;
        inside[r] = 1;
        for (const SVertex& v : other.m_vertices)
        {
            const SParityRay ray = ParityRay(RelativePoint(v.Position(), ref));
            probes.push_back({ray.p.lon, ray.p.lat, ray.ray.west, ray.ray.east, ray.ray.south,
                              static_cast<std::uint32_t>(r), false, false});
        }
    }
    if (probes.empty())
        return;
    // By longitude: a radix sort of 11-bit digits of the longitude from the least, as a comparison sort of
    // thousands of holes' vertices cost more than the edges' pass over them. Only as many passes as the
    // spread of longitudes needs; each keeps the order of equal longitudes.
    if (probes.size() < 256)
        std::sort(probes.begin(), probes.end(),
                  [](const SProbe& x, const SProbe& y) { return x.lon < y.lon; });
    else
    {
        thread_local std::vector<SProbe> spareByThread;
        std::vector<SProbe>& spare = spareByThread;
        spare.resize(probes.size());
        const auto [least, most] = std::minmax_element(
            probes.begin(), probes.end(), [](const SProbe& x, const SProbe& y) { return x.lon < y.lon; });
        const std::int32_t low = least->lon;
        const int bits = std::bit_width(static_cast<std::uint32_t>(std::int64_t{most->lon} - low));
        constexpr int Digit = 11;
        const auto key = [low](const SProbe& q, int shift)
        { return static_cast<std::uint32_t>(std::int64_t{q.lon} - low) >> shift & ((1u << Digit) - 1); };
        for (int shift = 0; shift < bits; shift += Digit)
        {
            std::array<std::uint32_t, (1u << Digit) + 1> starts{};
            for (const SProbe& q : probes)
                ++starts[key(q, shift) + 1];
            for (std::size_t b = 1; b < starts.size(); ++b)
                starts[b] += starts[b - 1];
            for (const SProbe& q : probes)
                spare[starts[key(q, shift)]++] = q;
            probes.swap(spare);
        }
    }
    SProbe* const probe = probes.data();
    const std::size_t m = probes.size();
    // RayMeets for an edge under half a turn, its spans given: the ray's span and the pass under it
    // settled here, the rest by the full test. plain: both latitudes at most 90 degrees, as always but
    // for bad data, which leaves two of the tests to the edge.
    const auto meet =
        [](auto plain, SProbe& q, const geo::SCylPoint& a, const geo::SCylPoint& b, std::int32_t lo,
           std::int32_t hi, std::int32_t south, std::int32_t north) __attribute__((always_inline))
    {
        constexpr bool Plain = decltype(plain)::value;
        if (q.onVertex || north < q.south || (!Plain && geo::Lat90 < south) || hi < q.west || q.east < lo)
            return;
        if (south > q.lat && (Plain || north <= geo::Lat90) && lo < q.west && hi > q.east)
        {
            q.odd = !q.odd;
            return;
        }
        const geo::SCylPoint p{q.lat, q.lon};
        if (a == p || b == p)
            q.onVertex = true;
        else if (SegmentsIntersect(
                     a, b,
                     {q.lat == geo::Lat90 ? -geo::Lat90 : geo::Lat90, q.lon <= 0 ? q.lon + 1 : q.lon - 1}, p,
                     false))
            q.odd = !q.odd;
    };
    // A ray's span lies within a unit of its position's longitude, so an edge under half a turn is asked
    // of the positions within a unit of its longitudes only: those from a cursor that moves with the
    // edges, never further than the positions the edges before and after it are asked of.
    const std::int64_t west = std::int64_t{probe[0].lon} - 1, east = std::int64_t{probe[m - 1].lon} + 1;
    const SVertex* const v = m_vertices.data();
    SProbe* at = probe;
    SProbe* const probeEnd = probe + m;
    // Most of a perimeter runs where no position lies: while its vertices stay in a stretch of
    // longitudes with none within a unit (under half a turn wide, so that no edge between two of them is
    // a long one), an edge is passed by one compare: the gap is gapLow .. gapLow + gapSpan, none at first.
    constexpr std::int64_t Far = std::int64_t{1} << 40;
    std::int64_t gapLow = -Far;
    std::uint64_t gapSpan = 0;
    for (const SVertex *w = v, *const end = v + n; w != end; ++w)
    {
        const std::int32_t lon = w->unwrappedLon;
        if (static_cast<std::uint64_t>(lon - gapLow) <= gapSpan)
            continue;
        const geo::SCylPoint a = (w == v ? end : w)[-1].Unwrapped(), b = w->Unwrapped();
        const std::int32_t lo = std::min(a.lon, b.lon), hi = std::max(a.lon, b.lon);
        std::int64_t gapHigh = -Far;
        gapLow = -Far;
        if (std::int64_t{hi} - lo > geo::Lon180)
        {
            for (std::size_t j = 0; j < m; ++j)
            {
                SProbe& q = probe[j];
                if (q.onVertex)
                    continue;
                const ERayMeets meets = RayMeets(a, b, ParityRay({q.lat, q.lon}));
                q.odd ^= meets == ERayMeets::Crossing;
                q.onVertex = meets == ERayMeets::Vertex;
            }
        }
        else if (hi >= west && lo <= east)
        {
            const std::int64_t from = std::int64_t{lo} - 1, to = std::int64_t{hi} + 1;
            while (at != probe && at[-1].lon >= from)
                --at;
            while (at != probeEnd && at->lon < from)
                ++at;
            const std::int32_t south = std::min(a.lat, b.lat), north = std::max(a.lat, b.lat);
            if (north <= geo::Lat90)
                for (SProbe* q = at; q != probeEnd && q->lon <= to; ++q)
                    meet(std::true_type{}, *q, a, b, lo, hi, south, north);
            else
                for (SProbe* q = at; q != probeEnd && q->lon <= to; ++q)
                    meet(std::false_type{}, *q, a, b, lo, hi, south, north);
            // The gap about b lies between the positions either side of its longitude and a unit clear of
            // them; the first at or past a unit west of it is at or after the cursor.
            const SProbe* i = at;
            while (i != probeEnd && i->lon < std::int64_t{lon} - 1)
                ++i;
            if (i == probeEnd || i->lon > std::int64_t{lon} + 1)
            {
                gapLow = std::max(i == probe ? -Far : std::int64_t{i[-1].lon} + 2,
                                  std::int64_t{lon} - geo::Lon180 / 2);
                gapHigh = std::min(i == probeEnd ? Far : std::int64_t{i->lon} - 2,
                                   std::int64_t{lon} + geo::Lon180 / 2);
            }
        }
        else
        {
            // No position within a unit of the edge: the gap about b reaches to the ends of the positions.
            gapLow = hi < west ? std::int64_t{lon} - geo::Lon180 / 2
                               : std::max(east + 1, std::int64_t{lon} - geo::Lon180 / 2);
            gapHigh = hi < west ? std::min(west - 1, std::int64_t{lon} + geo::Lon180 / 2)
                                : std::int64_t{lon} + geo::Lon180 / 2;
        }
        gapSpan = static_cast<std::uint64_t>(gapHigh - gapLow);
    }
    for (const SProbe& q : probes)
        if (q.onVertex || !q.odd)
            inside[q.ring] = 0;
}
} // namespace vc
