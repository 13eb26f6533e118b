#include "s57/EdgeSimplifier.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>
#include <tuple>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <atomic>
#include <immintrin.h>
// Four-lane doubles for processors that have them, chosen while running: the build stays baseline.
#define S57_SIMPLIFY_WIDE 1
#endif

namespace s57
{
namespace
{
constexpr std::int32_t MinimumExtent = 4098;
constexpr double PoleLimit = 89.9;
// The fewest units whose degrees lie beyond PoleLimit: a latitude is within 0.1 degree of a pole when its
// magnitude reaches this (the rounding to degrees keeps the order, and is alike for either sign).
constexpr std::int64_t PoleUnits = []
{
    std::int64_t units = 899000000 - 10;
    while (!(static_cast<double>(units) * 1e-7 > PoleLimit))
        ++units;
    return units;
}();
static_assert(PoleUnits > 899000000 - 10 && PoleUnits < 899000000 + 10);
constexpr std::int32_t LeafSize = 16;
// Up to this many vertices a chord's vertices are scanned straight: opening a run by its bounds costs
// about as much as scanning it, and building the runs' bounds as much again, so the search pays only
// on long ranges where most runs are never opened.
constexpr std::int32_t MaxScanVertices = 256;
// Segments and chords are tested one by one in each run met, so their runs are shorter: a spiral's
// neighbouring turns lie closer than a long run's bounds are wide.
constexpr std::int32_t ShortLeafSize = 8;
// Up to this many vertices (as many as a thread keeps buffers for) the bounds of the vertices before and
// after each one are built for the crossing queries.
constexpr std::size_t MaxSideVertices = 4096;

double Degrees(std::int64_t units)
{
    return static_cast<double>(units) * 1e-7;
}

// A longitude difference in units the short way round.
std::int64_t ShortLonUnits(std::int32_t a, std::int32_t b)
{
    std::int64_t d = std::int64_t{a} - b;
    if (d > geo::Lon180)
        d -= geo::FullTurn;
    else if (d < -geo::Lon180)
        d += geo::FullTurn;
    return d;
}

constexpr std::int64_t WholeLongitudes = std::int64_t{1} << 60;
// An item reaching more grid cells goes to the list every query reads; a query reaching more cells
// goes to the run trees, which skip the chord's own run at once.
constexpr std::int64_t MaxCellsPerItem = 64;
constexpr std::int64_t MaxQueryCells = 256;
constexpr std::size_t MaxMeanListing = 8;
constexpr double MaxCellArea = 64;
// An edge of up to a hundred or so runs of latitude (a smooth curve, a ragged shore of some thousands of
// vertices) is searched by latitude in each run: a query tries every run, but a grid costs more to build
// than all the queries of such an edge, and the run trees several times more per query.
constexpr std::size_t MaxRunsVertices = 4096;
constexpr std::size_t MaxLatRuns = 128;

// A longitude difference in degrees the short way round.
double LonDifference(std::int32_t a, std::int32_t b)
{
    double d = Degrees(std::int64_t{a} - b);
    if (std::abs(d) > 180)
        d = d > 0 ? d - 360 : d + 360;
    return d;
}

// The squared distance of p from the chord pw to pa ((ax, ay) in the plane, d2 its square), as every scan
// measures it: to the nearer end beyond either end, else across.
[[gnu::always_inline]] inline double VertexDistance(const geo::SCylPoint& p, const geo::SCylPoint& pw,
                                                    const geo::SCylPoint& pa, double cosine, double ax,
                                                    double ay, double d2)
{
    const double ix = LonDifference(p.lon, pw.lon) * cosine, iy = Degrees(std::int64_t{p.lat} - pw.lat);
    const double gx = LonDifference(p.lon, pa.lon) * cosine, gy = Degrees(std::int64_t{p.lat} - pa.lat);
    const double a2 = ix * ix + iy * iy, g2 = gx * gx + gy * gy;
    if (a2 >= g2 + d2)
        return g2;
    if (g2 >= a2 + d2)
        return a2;
    const double cross = ix * ay - iy * ax;
    return cross * cross / d2;
}

// The scan's choice: the first vertex of the largest distance; NaN is never taken.
[[gnu::always_inline]] inline void Take(std::int32_t& best, double& bestD2, std::int32_t i, double d)
{
    if (d > bestD2 || (d == bestD2 && i < best))
    {
        best = i;
        bestD2 = d;
    }
}

#if defined(S57_SIMPLIFY_WIDE)
std::atomic<bool> wideLanesAllowed{true};

bool UseWideLanes()
{
    static const bool has = __builtin_cpu_supports("avx");
    return has && wideLanesAllowed.load(std::memory_order_relaxed);
}

// A chord's ends and the edge's scale over four lanes. No fused multiply-add: the target does not allow
// it, so every product and sum is rounded as in the two-lane and the scalar scans.
struct SQuadChord
{
    __m256d wLat, wLon, aLat, aLon, ax, ay, d2, cosine;
};

template <bool Plain>
[[gnu::target("avx"), gnu::always_inline]] inline __m256d QuadLonDifference(const SQuadChord& c, __m256d lon,
                                                                              __m256d origin)
{
    const __m256d d = _mm256_mul_pd(_mm256_sub_pd(lon, origin), _mm256_set1_pd(1e-7));
    if constexpr (Plain)
        return _mm256_mul_pd(d, c.cosine);
    const __m256d sign = _mm256_set1_pd(-0.0);
    const __m256d wraps = _mm256_cmp_pd(_mm256_andnot_pd(sign, d), _mm256_set1_pd(180), _CMP_GT_OQ);
    const __m256d turn = _mm256_or_pd(_mm256_and_pd(d, sign), _mm256_set1_pd(360));
    return _mm256_mul_pd(_mm256_sub_pd(d, _mm256_and_pd(wraps, turn)), c.cosine);
}

// The distances of the four vertices in lo (two) and hi (two), in the two-lane scan's operations.
template <bool Plain>
[[gnu::target("avx"), gnu::always_inline]] inline __m256d QuadDistances(const SQuadChord& c, __m128i lo, __m128i hi)
{
    const __m128 l = _mm_castsi128_ps(lo), h = _mm_castsi128_ps(hi);
    const __m256d lat = _mm256_cvtepi32_pd(_mm_castps_si128(_mm_shuffle_ps(l, h, _MM_SHUFFLE(2, 0, 2, 0))));
    const __m256d lon = _mm256_cvtepi32_pd(_mm_castps_si128(_mm_shuffle_ps(l, h, _MM_SHUFFLE(3, 1, 3, 1))));
    const __m256d unit = _mm256_set1_pd(1e-7);
    const __m256d ix = QuadLonDifference<Plain>(c, lon, c.wLon), iy = _mm256_mul_pd(_mm256_sub_pd(lat, c.wLat), unit);
    const __m256d a2 = _mm256_add_pd(_mm256_mul_pd(ix, ix), _mm256_mul_pd(iy, iy));
    const __m256d cross = _mm256_sub_pd(_mm256_mul_pd(ix, c.ay), _mm256_mul_pd(iy, c.ax));
    const __m256d across = _mm256_div_pd(_mm256_mul_pd(cross, cross), c.d2);
    const __m256d dot = _mm256_add_pd(_mm256_mul_pd(ix, c.ax), _mm256_mul_pd(iy, c.ay));
    const __m256d margin = _mm256_mul_pd(_mm256_add_pd(a2, c.d2), _mm256_set1_pd(1e-12));
    const __m256d inside = _mm256_and_pd(_mm256_cmp_pd(dot, margin, _CMP_GT_OQ),
                                         _mm256_cmp_pd(dot, _mm256_sub_pd(c.d2, margin), _CMP_LT_OQ));
    if (_mm256_movemask_pd(inside) == 15)
        return across;
    const __m256d gx = QuadLonDifference<Plain>(c, lon, c.aLon), gy = _mm256_mul_pd(_mm256_sub_pd(lat, c.aLat), unit);
    const __m256d g2 = _mm256_add_pd(_mm256_mul_pd(gx, gx), _mm256_mul_pd(gy, gy));
    const __m256d nearA = _mm256_cmp_pd(a2, _mm256_add_pd(g2, c.d2), _CMP_GE_OQ);
    const __m256d nearW = _mm256_cmp_pd(g2, _mm256_add_pd(a2, c.d2), _CMP_GE_OQ);
    // Selected by masks, as the two-lane scan does: with blends the compiler splits the lanes apart.
    const __m256d nearWOrAcross = _mm256_or_pd(_mm256_and_pd(nearW, a2), _mm256_andnot_pd(nearW, across));
    return _mm256_or_pd(_mm256_and_pd(nearA, g2), _mm256_andnot_pd(nearA, nearWOrAcross));
}

// Take of the lanes of d in order, at once: the first lane of the largest distance, when beyond the best so
// far (a later lane never wins a tie). No distance is NaN: with a chord of length 0 one of the end tests
// always holds.
[[gnu::target("avx"), gnu::always_inline]] inline void TakeQuad(std::int32_t i, __m256d d, std::int32_t& best,
                                                                double& bestD2)
{
    __m256d most = _mm256_max_pd(d, _mm256_permute2f128_pd(d, d, 1));
    most = _mm256_max_pd(most, _mm256_permute_pd(most, 5));
    const double largest = _mm256_cvtsd_f64(most);
    if (!(largest > bestD2))
        return;
    best = i + std::countr_zero(static_cast<unsigned>(_mm256_movemask_pd(_mm256_cmp_pd(d, most, _CMP_EQ_OQ))));
    bestD2 = largest;
}

// Vertices from to to of v, four at a time. The last one to three go in one more round whose lanes past
// to repeat a vertex before them, so none is taken over an earlier lane; with no chord end among them
// the round is most often settled by the perpendicular distances alone.
template <bool Plain>
[[gnu::target("avx"), gnu::always_inline]] inline void ScanQuadsWith(const SQuadChord& c, const geo::SCylPoint* v,
                                                                     std::int32_t from, std::int32_t to,
                                                                     std::int32_t& best, double& bestD2)
{
    const auto load = [v](std::int32_t at)
    { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + static_cast<std::ptrdiff_t>(at))); };
    __m256d bestSoFar = _mm256_set1_pd(bestD2);
    std::int32_t i = from;
    for (; i + 3 <= to; i += 4)
    {
        const __m256d d = QuadDistances<Plain>(c, load(i), load(i + 2));
        if (_mm256_movemask_pd(_mm256_cmp_pd(d, bestSoFar, _CMP_GE_OQ)) == 0)
            continue;
        TakeQuad(i, d, best, bestD2);
        bestSoFar = _mm256_set1_pd(bestD2);
    }
    if (i > to)
        return;
    const auto twice = [v](std::int32_t at)
    {
        const __m128i p =
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + static_cast<std::ptrdiff_t>(at)));
        return _mm_unpacklo_epi64(p, p);
    };
    const std::int32_t left = to - i + 1;
    const __m128i lo = left == 1 ? twice(i) : load(i);
    TakeQuad(i, QuadDistances<Plain>(c, lo, left == 3 ? twice(i + 2) : lo), best, bestD2);
}

// A point's latitude and longitude converted together, then each spread over the four lanes.
struct SQuadPoint
{
    __m256d lat, lon;
};

[[gnu::target("avx"), gnu::always_inline]] inline SQuadPoint QuadLatLon(const geo::SCylPoint& p)
{
    const __m128d latLon = _mm_cvtepi32_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&p)));
    const __m256d twice = _mm256_insertf128_pd(_mm256_castpd128_pd256(latLon), latLon, 1);
    return {_mm256_permute_pd(twice, 0), _mm256_permute_pd(twice, 15)};
}

// The plain longitudes of vertices 0 to n - 1 (pairs of them, the last one of an odd count left) into
// unwrapped, and their bounds folded into those given: two vertices an operation. Returns how many it took.
[[gnu::target("avx")]] std::size_t PlainBoundsWide(const geo::SCylPoint* v, std::size_t n,
                                                   std::int64_t* unwrapped, std::int32_t& south,
                                                   std::int32_t& north, std::int32_t& west,
                                                   std::int32_t& east)
{
    static_assert(sizeof(geo::SCylPoint) == 8 && offsetof(geo::SCylPoint, lat) == 0);
    // Lanes lat, lon, lat, lon.
    __m128i least = _mm_setr_epi32(south, west, south, west), most = _mm_setr_epi32(north, east, north, east);
    std::size_t i = 0;
    for (; i + 2 <= n; i += 2)
    {
        const __m128i pair = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + i));
        least = _mm_min_epi32(least, pair);
        most = _mm_max_epi32(most, pair);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(unwrapped + i),
                         _mm_cvtepi32_epi64(_mm_shuffle_epi32(pair, _MM_SHUFFLE(3, 1, 3, 1))));
    }
    least = _mm_min_epi32(least, _mm_shuffle_epi32(least, _MM_SHUFFLE(1, 0, 3, 2)));
    most = _mm_max_epi32(most, _mm_shuffle_epi32(most, _MM_SHUFFLE(1, 0, 3, 2)));
    south = _mm_cvtsi128_si32(least);
    west = _mm_cvtsi128_si32(_mm_shuffle_epi32(least, 1));
    north = _mm_cvtsi128_si32(most);
    east = _mm_cvtsi128_si32(_mm_shuffle_epi32(most, 1));
    return i;
}

// Not forced inline: it can only be inlined into code built for four lanes, and the inliner does so
// into the wide Simplify.
[[gnu::target("avx")]] inline void ScanQuads(const geo::SCylPoint* v, std::int32_t from, std::int32_t to,
                                             const geo::SCylPoint& pw, const geo::SCylPoint& pa, double cosine,
                                             bool plain, double ax, double ay, double d2, std::int32_t& best,
                                             double& bestD2)
{
    const SQuadPoint w = QuadLatLon(pw), a = QuadLatLon(pa);
    const SQuadChord c{w.lat,
                       w.lon,
                       a.lat,
                       a.lon,
                       _mm256_set1_pd(ax),
                       _mm256_set1_pd(ay),
                       _mm256_set1_pd(d2),
                       _mm256_set1_pd(cosine)};
    if (plain)
        ScanQuadsWith<true>(c, v, from, to, best, bestD2);
    else
        ScanQuadsWith<false>(c, v, from, to, best, bestD2);
}
#endif
} // namespace

bool CEdgeSimplifier::SSegment::Crosses(const SSegment& other) const noexcept
{
    if (!rect.Intersects(other.rect))
        return false;
    if (p0 == other.p0 || p0 == other.p1 || p1 == other.p0 || p1 == other.p1)
        return true;
    // Two plain rectangles whose plain cover spans under half a turn have that cover as their union,
    // and no longitude lies half a turn from its centre: nothing to unwrap, so the union is not needed.
    const bool plain = !rect.Crosses() && !other.rect.Crosses() &&
                       std::int64_t{std::max(rect.east, other.rect.east)} - std::min(rect.west, other.rect.west) <
                           geo::Lon180;
    const double ref = plain ? 0 : rect.Union(other.rect).GetCentre().lon;
    const auto unwrap = [ref, plain](std::int32_t x)
    {
        double v = x;
        if (!plain && std::abs(v - ref) > geo::Lon180)
            v += ref > 0 ? static_cast<double>(geo::FullTurn) : -static_cast<double>(geo::FullTurn);
        return v;
    };
    const double px = unwrap(p0.lon), py = p0.lat;
    const double dpx = unwrap(p1.lon) - px, dpy = static_cast<double>(p1.lat) - py;
    const double qx = unwrap(other.p0.lon), qy = other.p0.lat;
    const double dqx = unwrap(other.p1.lon) - qx, dqy = static_cast<double>(other.p1.lat) - qy;
    const double det = dqy * dpx - dqx * dpy;
    if (std::abs(det) < 1)
        return false;
    const double ox = qx - px, oy = qy - py;
    const double s = (ox * dpy - oy * dpx) / det;
    const double t = (ox * dqy - oy * dqx) / det;
    return s >= 0 && s <= 1 && t >= 0 && t <= 1;
}

struct CEdgeSimplifier::SScratch
{
    std::vector<geo::SCylPoint> vertices;
    std::vector<geo::SCylPoint> result;
    std::vector<std::pair<std::int32_t, std::int32_t>> stack;
    CUnwrapped unwrapped;
    std::vector<SBox> vertexBefore;
    std::vector<SBox> vertexAfter;
    std::vector<std::int32_t> nextPole;
    std::vector<SKept> keptChords;
    std::vector<SRun> runs;
    std::vector<SRunKept> runKept;
    std::vector<std::int32_t> otherKept;
};

CEdgeSimplifier::SScratch& CEdgeSimplifier::Scratch()
{
    thread_local SScratch scratch;
    return scratch;
}

void CEdgeSimplifier::SwapScratch(SScratch& scratch) noexcept
{
    m_vertices.swap(scratch.vertices);
    m_unwrapped.swap(scratch.unwrapped);
    m_kept.swap(scratch.keptChords);
    m_runs.swap(scratch.runs);
    m_runKept.swap(scratch.runKept);
    m_otherKept.swap(scratch.otherKept);
}

CEdgeSimplifier::CEdgeSimplifier(const geo::SCylPoint& begin, const std::vector<geo::SCylPoint>& points,
                                 const geo::SCylPoint& end)
{
    // A simplifier made while another lives on this thread finds the buffers taken: it starts empty.
    SwapScratch(Scratch());
    m_vertices.clear();
    m_vertices.reserve(points.size() + 2);
    m_vertices.push_back(begin);
    m_vertices.insert(m_vertices.end(), points.begin(), points.end());
    m_vertices.push_back(end);
    BuildSearch();
    // Only the latitudes of the segments' rectangles matter here: a segment's rectangle is empty only
    // when both its longitudes are unset. With no longitude unset every segment counts, and their
    // latitudes are those of all vertices.
    bool any = true;
    std::int32_t north = m_all.north, south = m_all.south;
    if (m_anyUnsetLon)
    {
        any = false;
        for (std::size_t i = 1; i < m_vertices.size(); ++i)
        {
            const geo::SCylPoint& p = m_vertices[i - 1];
            const geo::SCylPoint& q = m_vertices[i];
            if (p.lon == geo::UnsetCoordinate && q.lon == geo::UnsetCoordinate)
                continue;
            const std::int32_t hi = std::max(p.lat, q.lat), lo = std::min(p.lat, q.lat);
            north = any ? std::max(north, hi) : hi;
            south = any ? std::min(south, lo) : lo;
            any = true;
        }
    }
    if (!any)
        return;
    // A flat edge is measured at the middle of a band of some height, grown away from the equator. In 64
    // bits: a damaged record's latitudes may lie anywhere in 32, far off the chart.
    std::int64_t top = north, bottom = south;
    // Rounded down, as a rectangle's centre.
    const auto middle = [&]
    {
        const std::int64_t sum = top + bottom + 1;
        return (sum - (sum < 0 ? 1 : 0)) / 2;
    };
    if (top - bottom + 1 < MinimumExtent)
    {
        if (middle() < 0)
            top += MinimumExtent;
        else
            bottom -= MinimumExtent;
    }
    m_cos = std::cos(Degrees(middle()) * std::numbers::pi / 180);
}

CEdgeSimplifier::~CEdgeSimplifier()
{
    // Handed on only while small, so one huge edge does not pin its memory to the thread.
    constexpr std::size_t MaxKeptVertices = 4096;
    if (m_vertices.capacity() > MaxKeptVertices || m_unwrapped.capacity() > MaxKeptVertices ||
        m_vertexBefore.capacity() > MaxKeptVertices)
        return;
    SScratch& scratch = Scratch();
    m_vertices.clear();
    // Everything Discard empties is built after the search; a simplification has emptied it already.
    if (m_searchBuilt)
        Discard();
    SwapScratch(scratch);
    if (m_sidesTaken)
    {
        m_vertexBefore.swap(scratch.vertexBefore);
        m_vertexAfter.swap(scratch.vertexAfter);
    }
    if (m_polesTaken)
        m_nextPole.swap(scratch.nextPole);
}

#if defined(S57_SIMPLIFY_WIDE)
// The four-lane scan is inlined where it is called once; the search entry takes its own copy.
struct CEdgeSimplifier::SWide
{
    [[gnu::target("avx")]] static void Simplify(CEdgeSimplifier& s, double t2) { s.SimplifyWith<true>(t2); }
    [[gnu::target("avx"), gnu::flatten]] static std::pair<std::int32_t, double> Farthest(const CEdgeSimplifier& s, std::int32_t w,
                                                                          std::int32_t a)
    {
        return s.Farthest<true>(w, a);
    }
};
#endif

void CEdgeSimplifier::AllowWideLanes([[maybe_unused]] bool allow) noexcept
{
#if defined(S57_SIMPLIFY_WIDE)
    wideLanesAllowed.store(allow, std::memory_order_relaxed);
#endif
}

std::pair<std::int32_t, double> CEdgeSimplifier::FindFarthestVertex(std::int32_t w, std::int32_t a) const
{
#if defined(S57_SIMPLIFY_WIDE)
    if (UseWideLanes())
        return SWide::Farthest(*this, w, a);
#endif
    return Farthest<false>(w, a);
}

// Inline in Simplify, which asks for most chords of an edge: the call and the scan's set-up cost as much
// as scanning the few vertices of a short chord.
template <bool Wide>
[[gnu::always_inline]] inline std::pair<std::int32_t, double> CEdgeSimplifier::Farthest(std::int32_t w,
                                                                                        std::int32_t a) const
{
    if (a == w + 1)
        return {w, -1};
    const geo::SCylPoint& pw = m_vertices[w];
    const geo::SCylPoint& pa = m_vertices[a];
    const double ax = LonDifference(pa.lon, pw.lon) * m_cos, ay = Degrees(std::int64_t{pa.lat} - pw.lat);
    const double d2 = ax * ax + ay * ay;
    BuildSearch();
    if (m_nearPole)
        if (const std::int32_t pole = m_nextPole[static_cast<std::size_t>(w) + 1]; pole < a)
            return {pole, 1e100};
    if (a - w > MaxScanVertices)
        return SearchFarthest(w, a, ax, ay, d2);
    // A third of the chords of an edge whose vertices mostly stay pass over one vertex: setting up the lanes
    // would cost more than measuring it.
    if (a == w + 2)
        return {w + 1,
                VertexDistance(m_vertices[static_cast<std::size_t>(w) + 1], pw, pa, m_cos, ax, ay, d2)};
    std::int32_t best = -1;
    double bestD2 = -1;
    ScanRange<Wide>(w + 1, a - 1, pw, pa, ax, ay, d2, best, bestD2);
    return {best, bestD2};
}

std::pair<std::int32_t, double> CEdgeSimplifier::SearchFarthest(std::int32_t w, std::int32_t a, double ax, double ay,
                                                                double d2) const
{
    const geo::SCylPoint& pw = m_vertices[w];
    const geo::SCylPoint& pa = m_vertices[a];
    std::int32_t best = -1;
    double bestD2 = -1;
    BuildVertexTree();
    // Best first: the run with the highest bound is opened next, so the farthest vertex is met early and
    // most runs are never opened (the distance to a segment is convex, so a run's bound is its farthest
    // corner). Among equal bounds the run nearer the start goes first, and ties go to the first vertex.
    const auto later = [](const SPending& x, const SPending& y)
    { return x.bound < y.bound || (x.bound == y.bound && x.first > y.first); };
    std::vector<SPending>& heap = m_pending;
    heap.clear();
    const auto push = [&](SPending p)
    {
        heap.push_back(p);
        std::push_heap(heap.begin(), heap.end(), later);
    };
    const auto runFirst = [this](std::int32_t level, std::int64_t run)
    { return static_cast<std::int32_t>((run << level) * m_vertexTree.leafSize); };
    const auto pushRun = [&](std::int32_t level, std::int64_t run)
    {
        const std::int32_t first = runFirst(level, run);
        const double bound = BoxBound(m_vertexTree.levels[static_cast<std::size_t>(level)][static_cast<std::size_t>(run)],
                                      w, ax, ay, d2);
        push({bound, level, first, first + (m_vertexTree.leafSize << level) - 1, run});
    };
    (void)ForRange(
        m_vertexTree, w + 1, a - 1,
        [&](std::int64_t leaf, std::int64_t first, std::int64_t last)
        {
            push({BoxBound(m_vertexTree.levels[0][static_cast<std::size_t>(leaf)], w, ax, ay, d2), -1,
                  static_cast<std::int32_t>(first), static_cast<std::int32_t>(last), leaf});
            return false;
        },
        [&](std::int32_t level, std::int64_t run)
        {
            pushRun(level, run);
            return false;
        });
    while (!heap.empty())
    {
        std::pop_heap(heap.begin(), heap.end(), later);
        const SPending p = heap.back();
        heap.pop_back();
        // Everything still waiting is bounded by this run's bound.
        if (p.bound < bestD2 || (p.bound == bestD2 && p.first > best))
            break;
        if (p.level <= 0)
            ScanRange<false>(p.first, p.last, pw, pa, ax, ay, d2, best, bestD2);
        else
        {
            pushRun(p.level - 1, 2 * p.run);
            pushRun(p.level - 1, 2 * p.run + 1);
        }
    }
    return {best, bestD2};
}

template <bool Wide>
[[gnu::always_inline]] inline void CEdgeSimplifier::ScanRange(std::int32_t from, std::int32_t to,
                                                               const geo::SCylPoint& pw, const geo::SCylPoint& pa,
                                                               double ax, double ay, double d2, std::int32_t& bestOut,
                                                               double& bestD2Out) const
{
#if defined(S57_SIMPLIFY_WIDE)
    if constexpr (Wide)
    {
        ScanQuads(m_vertices.data(), from, to, pw, pa, m_cos, m_plainLon, ax, ay, d2, bestOut, bestD2Out);
        return;
    }
#endif
    // Kept in registers while scanning.
    std::int32_t best = bestOut;
    double bestD2 = bestD2Out;
    const auto take = [&best, &bestD2](std::int32_t i, double d) { Take(best, bestD2, i, d); };
    std::int32_t i = from;
#if defined(__SSE2__)
    // Two vertices at a time in the same operations as below, so the distances are bit for bit the same:
    // int32 coordinates are exact in doubles and so are their differences.
    const __m128d unit = _mm_set1_pd(1e-7), halfTurn = _mm_set1_pd(180), fullTurn = _mm_set1_pd(360);
    const __m128d sign = _mm_set1_pd(-0.0), cosine = _mm_set1_pd(m_cos), chord2 = _mm_set1_pd(d2);
    const __m128d vax = _mm_set1_pd(ax), vay = _mm_set1_pd(ay);
    static_assert(sizeof(geo::SCylPoint) == 8 && offsetof(geo::SCylPoint, lat) == 0);
    // Each end's lat and lon converted together, then spread over both lanes.
    const __m128d wPoint = _mm_cvtepi32_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&pw)));
    const __m128d aPoint = _mm_cvtepi32_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&pa)));
    const __m128d wLat = _mm_unpacklo_pd(wPoint, wPoint), wLon = _mm_unpackhi_pd(wPoint, wPoint);
    const __m128d aLat = _mm_unpacklo_pd(aPoint, aPoint), aLon = _mm_unpackhi_pd(aPoint, aPoint);
    // LonDifference times the cosine: beyond half a turn either way, a turn back toward zero. An edge
    // whose longitudes lie within 179 degrees never goes beyond, and d - 0 is d to the bit.
    const auto lonDifference = [&](auto plain, __m128d lon, __m128d origin)
    {
        const __m128d d = _mm_mul_pd(_mm_sub_pd(lon, origin), unit);
        if constexpr (plain)
            return _mm_mul_pd(d, cosine);
        const __m128d wraps = _mm_cmpgt_pd(_mm_andnot_pd(sign, d), halfTurn);
        const __m128d turn = _mm_or_pd(_mm_and_pd(d, sign), fullTurn);
        return _mm_mul_pd(_mm_sub_pd(d, _mm_and_pd(wraps, turn)), cosine);
    };
    const auto select = [](__m128d mask, __m128d yes, __m128d no)
    { return _mm_or_pd(_mm_and_pd(mask, yes), _mm_andnot_pd(mask, no)); };
    // The end tests a2 >= g2 + d2 and g2 >= a2 + d2 say, up to rounding, dot >= d2 and dot <= 0. A
    // dot clear of both by far more than the rounding (some 20 units in the last place of a2 + d2)
    // fails both for sure: the perpendicular distance then needs no distance to the far end.
    const __m128d slack = _mm_set1_pd(1e-12);
    const __m128d minusInfinity = _mm_set1_pd(-std::numeric_limits<double>::infinity());
    // Most pairs fall short of the best so far: both lanes are tested at once, and take (which settles
    // ties by index) sees only a pair with a lane at or above it. NaN falls short, as in take.
    __m128d bestSoFar = _mm_set1_pd(bestD2);
    // The distances of vertices at and at + 1.
    const auto distances = [&](auto plain, std::int32_t at) __attribute__((always_inline))
    {
        // lat, lon, lat, lon -> lat, lat, lon, lon
        const __m128i pair = _mm_shuffle_epi32(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(&m_vertices[static_cast<std::size_t>(at)])),
            _MM_SHUFFLE(3, 1, 2, 0));
        const __m128d lat = _mm_cvtepi32_pd(pair), lon = _mm_cvtepi32_pd(_mm_srli_si128(pair, 8));
        const __m128d ix = lonDifference(plain, lon, wLon), iy = _mm_mul_pd(_mm_sub_pd(lat, wLat), unit);
        const __m128d a2 = _mm_add_pd(_mm_mul_pd(ix, ix), _mm_mul_pd(iy, iy));
        const __m128d cross = _mm_sub_pd(_mm_mul_pd(ix, vay), _mm_mul_pd(iy, vax));
        const __m128d across = _mm_div_pd(_mm_mul_pd(cross, cross), chord2);
        const __m128d dot = _mm_add_pd(_mm_mul_pd(ix, vax), _mm_mul_pd(iy, vay));
        const __m128d margin = _mm_mul_pd(_mm_add_pd(a2, chord2), slack);
        const __m128d inside =
            _mm_and_pd(_mm_cmpgt_pd(dot, margin), _mm_cmplt_pd(dot, _mm_sub_pd(chord2, margin)));
        if (_mm_movemask_pd(inside) == 3)
            return across;
        const __m128d gx = lonDifference(plain, lon, aLon), gy = _mm_mul_pd(_mm_sub_pd(lat, aLat), unit);
        const __m128d g2 = _mm_add_pd(_mm_mul_pd(gx, gx), _mm_mul_pd(gy, gy));
        return select(_mm_cmpge_pd(a2, _mm_add_pd(g2, chord2)), g2,
                      select(_mm_cmpge_pd(g2, _mm_add_pd(a2, chord2)), a2, across));
    };
    // Four vertices a round with one test against the best so far; take sees all four in order, so
    // the result is that of taking them one by one. Then pairs, a lone last vertex paired with the
    // chord's end (to + 1 is at most a), whose lane is dropped.
    const auto scan = [&](auto plain) __attribute__((always_inline))
    {
        for (; i + 3 <= to; i += 4)
        {
            const __m128d d0 = distances(plain, i), d1 = distances(plain, i + 2);
            if (_mm_movemask_pd(_mm_or_pd(_mm_cmpge_pd(d0, bestSoFar), _mm_cmpge_pd(d1, bestSoFar))) == 0)
                continue;
            alignas(16) double lanes[4];
            _mm_store_pd(lanes, d0);
            _mm_store_pd(lanes + 2, d1);
            take(i, lanes[0]);
            take(i + 1, lanes[1]);
            take(i + 2, lanes[2]);
            take(i + 3, lanes[3]);
            bestSoFar = _mm_set1_pd(bestD2);
        }
        for (; i <= to; i += 2)
        {
            __m128d d = distances(plain, i);
            if (i == to)
                d = _mm_move_sd(minusInfinity, d);
            if (_mm_movemask_pd(_mm_cmpge_pd(d, bestSoFar)) == 0)
                continue;
            alignas(16) double lanes[2];
            _mm_store_pd(lanes, d);
            take(i, lanes[0]);
            take(i + 1, lanes[1]);
            bestSoFar = _mm_set1_pd(bestD2);
        }
    };
    if (m_plainLon)
        scan(std::true_type{});
    else
        scan(std::false_type{});
#endif
    for (; i <= to; ++i)
        take(i, VertexDistance(m_vertices[static_cast<std::size_t>(i)], pw, pa, m_cos, ax, ay, d2));
    bestOut = best;
    bestD2Out = bestD2;
}

double CEdgeSimplifier::BoxBound(const SBox& box, std::int32_t w, double ax, double ay, double d2) const
{
    if (box.IsEmpty())
        return -1;
    const std::int64_t uw = m_unwrapped[static_cast<std::size_t>(w)];
    // From half a turn on the short-way longitude difference folds back (at exactly half a turn either
    // way, by the sign of the plain difference): no bound.
    if (box.west - uw <= -geo::Lon180 || box.east - uw >= geo::Lon180)
        return std::numeric_limits<double>::infinity();
    const std::int32_t lat = m_vertices[static_cast<std::size_t>(w)].lat;
    const double xs[2] = {Degrees(box.west - uw) * m_cos, Degrees(box.east - uw) * m_cos};
    const double ys[2] = {Degrees(std::int64_t{box.south} - lat), Degrees(std::int64_t{box.north} - lat)};
    double bound = 0;
    for (const double ix : xs)
        for (const double iy : ys)
        {
            // The same perpendicular formula as the scan, so exact ties (a chord along a parallel) stay ties.
            const double dot = ix * ax + iy * ay;
            double d;
            if (dot <= 0)
                d = ix * ix + iy * iy;
            else if (dot >= d2)
                d = (ix - ax) * (ix - ax) + (iy - ay) * (iy - ay);
            else
            {
                const double cross = ix * ay - iy * ax;
                d = cross * cross / d2;
            }
            bound = std::max(bound, d);
        }
    return bound;
}

void CEdgeSimplifier::MakeSearch() const
{
    m_searchBuilt = true;
    const std::size_t n = m_vertices.size();
    m_unwrapped.resize(n);
    m_firstLong = static_cast<std::int64_t>(n);
    m_lastLong = -1;
    std::int64_t west = m_vertices[0].lon, east = west;
    std::int32_t south = m_vertices[0].lat, north = south;
    {
        // Most edges have every longitude set (the unset value is the least) and lie well within half a
        // turn: no step can then wrap or reach half a turn, and the unwrapped longitudes are the plain ones.
        const geo::SCylPoint* const v = m_vertices.data();
        std::int64_t* const unwrapped = m_unwrapped.data();
        std::int32_t lonMin = v[0].lon, lonMax = lonMin;
        std::size_t i = 0;
#if defined(S57_SIMPLIFY_WIDE)
        if (UseWideLanes())
            i = PlainBoundsWide(v, n, unwrapped, south, north, lonMin, lonMax);
#endif
        for (; i < n; ++i)
        {
            unwrapped[i] = v[i].lon;
            lonMin = std::min(lonMin, v[i].lon);
            lonMax = std::max(lonMax, v[i].lon);
            south = std::min(south, v[i].lat);
            north = std::max(north, v[i].lat);
        }
        if (lonMin != geo::UnsetCoordinate && std::int64_t{lonMax} - lonMin < geo::Lon180 - 2)
        {
            m_all = {lonMin, lonMax, south, north};
            m_anyUnsetLon = false;
            m_plainLon = std::int64_t{lonMax} - lonMin < geo::Lon180 - 10000000;
            FindPoles();
            return;
        }
        south = north = m_vertices[0].lat;
    }
    m_unwrapped[0] = m_vertices[0].lon;
    bool unset = m_vertices[0].lon == geo::UnsetCoordinate;
    bool wrapped = false;
    for (std::size_t i = 1; i < n; ++i)
    {
        const geo::SCylPoint& p = m_vertices[i];
        const std::int64_t step = ShortLonUnits(p.lon, m_vertices[i - 1].lon);
        const std::int64_t lon = m_unwrapped[i - 1] + step;
        m_unwrapped[i] = lon;
        west = std::min(west, lon);
        east = std::max(east, lon);
        south = std::min(south, p.lat);
        north = std::max(north, p.lat);
        unset |= p.lon == geo::UnsetCoordinate;
        wrapped |= step != std::int64_t{p.lon} - m_vertices[i - 1].lon;
        if (std::abs(step) >= geo::Lon180 - 2)
        {
            m_firstLong = std::min(m_firstLong, static_cast<std::int64_t>(i) - 1);
            m_lastLong = static_cast<std::int64_t>(i) - 1;
        }
    }
    m_all = {west, east, south, north};
    m_anyUnsetLon = unset;
    // Unwrapped longitudes are then the plain ones.
    m_plainLon = !wrapped && east - west < geo::Lon180 - 10000000;
    FindPoles();
}

void CEdgeSimplifier::FindPoles() const
{
    // Most edges keep well away from the poles: no look-up then.
    m_nearPole = m_all.south <= -PoleUnits || m_all.north >= PoleUnits;
    if (!m_nearPole)
        return;
    if (!m_polesTaken)
    {
        m_nextPole.swap(Scratch().nextPole);
        m_polesTaken = true;
    }
    const std::size_t n = m_vertices.size();
    m_nextPole.resize(n + 1);
    m_nextPole[n] = static_cast<std::int32_t>(n);
    for (std::size_t i = n; i-- > 0;)
        m_nextPole[i] = std::abs(std::int64_t{m_vertices[i].lat}) >= PoleUnits ? static_cast<std::int32_t>(i) : m_nextPole[i + 1];
}

void CEdgeSimplifier::BuildVertexTree() const
{
    BuildSearch();
    if (m_vertexTree.count != 0)
        return;
    m_vertexTree.Build(m_vertices.size(), LeafSize,
                       [this](std::size_t i) {
                           return SBox{m_unwrapped[i], m_unwrapped[i], m_vertices[i].lat, m_vertices[i].lat};
                       });
}

void CEdgeSimplifier::BuildVertexSides() const
{
    BuildSearch();
    const std::size_t n = m_vertices.size();
    if (!m_vertexBefore.empty())
        return;
    if (!m_sidesTaken)
    {
        SScratch& scratch = Scratch();
        m_vertexBefore.swap(scratch.vertexBefore);
        m_vertexAfter.swap(scratch.vertexAfter);
        m_sidesTaken = true;
    }
    m_vertexBefore.resize(n);
    m_vertexAfter.resize(n);
    const auto vertex = [this](std::size_t i)
    { return SBox{m_unwrapped[i], m_unwrapped[i], m_vertices[i].lat, m_vertices[i].lat}; };
    // No vertex box is empty, so plain minima and maxima are Include's.
    const auto join = [](SBox b, const SBox& item)
    {
        b.west = std::min(b.west, item.west);
        b.east = std::max(b.east, item.east);
        b.south = std::min(b.south, item.south);
        b.north = std::max(b.north, item.north);
        return b;
    };
    m_vertexBefore[0] = vertex(0);
    for (std::size_t i = 1; i < n; ++i)
        m_vertexBefore[i] = join(m_vertexBefore[i - 1], vertex(i));
    m_vertexAfter[n - 1] = vertex(n - 1);
    for (std::size_t i = n - 1; i-- > 0;)
        m_vertexAfter[i] = join(m_vertexAfter[i + 1], vertex(i));
}

void CEdgeSimplifier::SBlockTree::Reset(std::int32_t leaf)
{
    leafSize = leaf;
    count = 0;
    for (std::vector<SBox>& level : levels)
        level.clear();
}

void CEdgeSimplifier::SBlockTree::Append(const SBox& box)
{
    const std::size_t i = count++;
    const auto size = static_cast<std::size_t>(leafSize);
    std::size_t run = i / size;
    if (levels.empty())
        levels.emplace_back();
    if (run == levels[0].size())
        levels[0].push_back(box);
    else
        levels[0][run].Include(box);
    if ((i + 1) % size != 0)
        return;
    // The leaf is complete, and so is every run it closes as a right half.
    for (std::size_t level = 0; run % 2 == 1; ++level, run /= 2)
    {
        if (levels.size() == level + 1)
            levels.emplace_back();
        SBox joined = levels[level][run - 1];
        joined.Include(levels[level][run]);
        levels[level + 1].push_back(joined);
    }
}

template <class F>
void CEdgeSimplifier::SBlockTree::Build(std::size_t n, std::int32_t leaf, F&& box)
{
    Reset(leaf);
    count = n;
    const auto size = static_cast<std::size_t>(leaf);
    if (levels.empty())
        levels.emplace_back();
    std::vector<SBox>& leaves = levels[0];
    leaves.resize((n + size - 1) / size);
    for (std::size_t run = 0, i = 0; run < leaves.size(); ++run)
    {
        SBox b = box(i++);
        for (const std::size_t last = std::min(n, i + size - 1); i < last; ++i)
        {
            const SBox item = box(i);
            b.west = std::min(b.west, item.west);
            b.east = std::max(b.east, item.east);
            b.south = std::min(b.south, item.south);
            b.north = std::max(b.north, item.north);
        }
        leaves[run] = b;
    }
    for (std::size_t level = 0; levels[level].size() > 1; ++level)
    {
        if (levels.size() == level + 1)
            levels.emplace_back();
        const std::vector<SBox>& below = levels[level];
        std::vector<SBox>& above = levels[level + 1];
        above.resize(below.size() / 2);
        for (std::size_t run = 0; run < above.size(); ++run)
        {
            above[run] = below[2 * run];
            above[run].Include(below[2 * run + 1]);
        }
    }
}

template <class F>
CEdgeSimplifier::SBox CEdgeSimplifier::RangeBounds(const SBlockTree& tree, std::int64_t from, std::int64_t to, F&& box)
{
    SBox bounds;
    (void)ForRange(
        tree, from, to,
        [&](std::int64_t, std::int64_t first, std::int64_t last)
        {
            for (std::int64_t i = first; i <= last; ++i)
                bounds.Include(box(static_cast<std::size_t>(i)));
            return false;
        },
        [&](std::int32_t level, std::int64_t run)
        {
            bounds.Include(tree.levels[static_cast<std::size_t>(level)][static_cast<std::size_t>(run)]);
            return false;
        });
    return bounds;
}

template <class I, class R>
bool CEdgeSimplifier::ForRange(const SBlockTree& tree, std::int64_t from, std::int64_t to, I&& items, R&& run)
{
    from = std::max<std::int64_t>(from, 0);
    to = std::min(to, static_cast<std::int64_t>(tree.count) - 1);
    if (from > to)
        return false;
    const std::int64_t size = tree.leafSize;
    std::int64_t lo = from / size, hi = to / size;
    if (from % size != 0)
    {
        if (items(lo, from, std::min(to, (lo + 1) * size - 1)))
            return true;
        ++lo;
    }
    if (lo > hi)
        return false;
    // A leaf cut short by the range, or still filling.
    if ((to + 1) % size != 0)
    {
        if (items(hi, std::max(from, hi * size), to))
            return true;
        --hi;
    }
    // Whole leaves [lo, hi): the fewest runs that cover them, found bottom up.
    ++hi;
    for (std::int32_t level = 0; lo < hi; ++level, lo /= 2, hi /= 2)
    {
        if (lo % 2 == 1 && run(level, lo++))
            return true;
        if (hi % 2 == 1 && run(level, --hi))
            return true;
    }
    return false;
}

// Whether two unwrapped bounds can meet at some whole number of turns apart.
bool CEdgeSimplifier::Meets(const SBox& box, const SBox& chord) noexcept
{
    if (box.IsEmpty() || box.south > chord.north || box.north < chord.south)
        return false;
    if (box.east - box.west >= geo::FullTurn || chord.east - chord.west >= geo::FullTurn)
        return true;
    std::int64_t offset = box.west - chord.west;
    // Within a turn either way for any edge that does not wind round the globe; the division is rare.
    if (offset < 0)
        offset += geo::FullTurn;
    if (offset < 0 || offset >= geo::FullTurn)
        offset = ((box.west - chord.west) % geo::FullTurn + geo::FullTurn) % geo::FullTurn;
    return offset <= chord.east - chord.west || box.east - box.west >= geo::FullTurn - offset;
}

[[gnu::always_inline]] inline CEdgeSimplifier::SBox CEdgeSimplifier::ChordBox(std::int32_t w, std::int32_t a) const
{
    const geo::SCylPoint& pw = m_vertices[static_cast<std::size_t>(w)];
    const geo::SCylPoint& pa = m_vertices[static_cast<std::size_t>(a)];
    SBox box{0, 0, std::min(pw.lat, pa.lat), std::max(pw.lat, pa.lat)};
    const std::int64_t dx = ShortLonUnits(pa.lon, pw.lon);
    // Half a turn either way is ambiguous: no longitude bound.
    if (std::abs(dx) >= geo::Lon180 - 2)
    {
        box.west = -WholeLongitudes;
        box.east = WholeLongitudes;
        return box;
    }
    const std::int64_t uw = m_unwrapped[static_cast<std::size_t>(w)];
    box.west = std::min(uw, uw + dx) - 1;
    box.east = std::max(uw, uw + dx) + 1;
    return box;
}

// In line, as Reaches and SegmentBox: every grid placement and crossing query makes them.
[[gnu::always_inline]] inline CEdgeSimplifier::SGrid::SCells CEdgeSimplifier::SGrid::Cells(const SBox& box) const
{
    // Monotonic in each bound, so boxes that overlap share a cell.
    const auto cell = [](double v, std::int32_t count)
    { return v < 0 ? 0 : (v >= count ? count - 1 : static_cast<std::int32_t>(v)); };
    return {cell(static_cast<double>(box.west - west) * columnScale, columns),
            cell(static_cast<double>(box.east - west) * columnScale, columns),
            cell((static_cast<double>(box.south) - south) * rowScale, rows),
            cell((static_cast<double>(box.north) - south) * rowScale, rows)};
}

bool CEdgeSimplifier::GridCells(const SBox& box, SGrid::SCells& cells)
{
    if (!BuildGrid())
        return false;
    cells = m_grid.Cells(box);
    return cells.Count() <= MaxQueryCells;
}

bool CEdgeSimplifier::MakeGrid()
{
    m_gridState = -1;
    BuildSearch();
    const std::size_t n = m_vertices.size();
    const SBox& all = m_all;
    if (n < 3 || all.IsEmpty() || all.east - all.west >= geo::Lon180 - 2)
        return false;
    // About one cell per segment, shaped like the mean segment (a comb's teeth are tall and narrow).
    const double width = static_cast<double>(all.east - all.west) + 1;
    const double height = static_cast<double>(all.north) - all.south + 1;
    double stepX = 1, stepY = 1;
    for (std::size_t i = 1; i < n; ++i)
    {
        stepX += static_cast<double>(std::abs(m_unwrapped[i] - m_unwrapped[i - 1]));
        stepY += std::abs(static_cast<double>(m_vertices[i].lat) - m_vertices[i - 1].lat);
    }
    const double cells = static_cast<double>(n);
    // Cells many steps across mean a curve that fills little of its bounds (a ragged line along a
    // parallel): its cells would be crowded and the run trees serve it better. Known before any
    // memory is taken, which matters as much as the search for short simplifications.
    if (width * height / cells > MaxCellArea * (stepX / cells) * (stepY / cells))
        return false;
    const double rowsPerColumn = stepX * height / (stepY * width);
    const double columns = std::clamp(std::sqrt(cells / rowsPerColumn), 1.0, std::min(cells, width));
    const double rows = std::clamp(cells / columns, 1.0, height);
    m_grid.west = all.west;
    m_grid.south = all.south;
    m_grid.columns = static_cast<std::int32_t>(columns);
    m_grid.rows = static_cast<std::int32_t>(rows);
    m_grid.columnScale = m_grid.columns / width;
    m_grid.rowScale = m_grid.rows / height;
    const auto cellCount = static_cast<std::size_t>(m_grid.columns) * static_cast<std::size_t>(m_grid.rows);
    m_segmentStarts.assign(cellCount + 1, 0);
    m_longSegments.clear();
    const auto place = [this](std::size_t i, auto&& add)
    {
        const SGrid::SCells cells = m_grid.Cells(SegmentBox(i));
        if (cells.Count() > MaxCellsPerItem)
            return false;
        for (std::int32_t r = cells.r0; r <= cells.r1; ++r)
            for (std::int32_t c = cells.c0; c <= cells.c1; ++c)
                add(static_cast<std::size_t>(r) * static_cast<std::size_t>(m_grid.columns) + static_cast<std::size_t>(c));
        return true;
    };
    for (std::size_t i = 0; i + 1 < n; ++i)
        if (!place(i, [this](std::size_t cell) { ++m_segmentStarts[cell + 1]; }))
            m_longSegments.push_back(static_cast<std::int32_t>(i));
    // A curve filling few cells of its bounds (a ragged line along a parallel) crowds them: the run
    // trees serve it better.
    const auto occupied = static_cast<std::size_t>(
        std::count_if(m_segmentStarts.begin() + 1, m_segmentStarts.end(), [](std::int32_t c) { return c > 0; }));
    for (std::size_t c = 0; c < cellCount; ++c)
        m_segmentStarts[c + 1] += m_segmentStarts[c];
    if (static_cast<std::size_t>(m_segmentStarts[cellCount]) > MaxMeanListing * std::max<std::size_t>(occupied, 1))
    {
        m_segmentStarts = {};
        return false;
    }
    m_segmentItems.resize(static_cast<std::size_t>(m_segmentStarts[cellCount]));
    std::vector<std::int32_t> fill(m_segmentStarts.begin(), m_segmentStarts.end() - 1);
    for (std::size_t i = 0; i + 1 < n; ++i)
        (void)place(i, [&](std::size_t cell)
                    { m_segmentItems[static_cast<std::size_t>(fill[cell]++)] = static_cast<std::int32_t>(i); });
    m_keptHeads.assign(cellCount, -1);
    m_keptNodes.clear();
    m_longKept.clear();
    m_gridState = 1;
    for (std::size_t k = 0; k < m_kept.size(); ++k)
        AddKeptToGrid(static_cast<std::int32_t>(k));
    return true;
}

void CEdgeSimplifier::AddKeptToGrid(std::int32_t k)
{
    const SKept& s = m_kept[static_cast<std::size_t>(k)];
    const SGrid::SCells cells = m_grid.Cells(ChordBox(s.first, s.second));
    if (cells.Count() > MaxCellsPerItem)
    {
        m_longKept.push_back(k);
        return;
    }
    for (std::int32_t r = cells.r0; r <= cells.r1; ++r)
        for (std::int32_t c = cells.c0; c <= cells.c1; ++c)
        {
            std::int32_t& head =
                m_keptHeads[static_cast<std::size_t>(r) * static_cast<std::size_t>(m_grid.columns) +
                            static_cast<std::size_t>(c)];
            m_keptNodes.push_back({k, head});
            head = static_cast<std::int32_t>(m_keptNodes.size() - 1);
        }
}

void CEdgeSimplifier::SyncKeptTree()
{
    for (; m_keptInTree < m_kept.size(); ++m_keptInTree)
    {
        const SKept& k = m_kept[m_keptInTree];
        if (m_keptTree.count == 0)
            m_keptTree.Reset(ShortLeafSize);
        const SBox box = ChordBox(k.first, k.second);
        m_keptTree.Append(box);
    }
}

namespace
{
bool Overlaps(std::int64_t west, std::int64_t east, std::int32_t south, std::int32_t north, std::int64_t w,
              std::int64_t e, std::int32_t s, std::int32_t n)
{
    return east >= west && south <= n && north >= s && west <= e && east >= w;
}
} // namespace

template <class B, class F>
bool CEdgeSimplifier::VisitMeeting(const SBlockTree& tree, const SBox& chord, std::int64_t from,
                                   std::int64_t to, B&& bounds, F&& visit) const
{
    const auto meets = [this, &chord](const SBox& box) { return Reaches(box, chord); };
    const auto items = [&](std::int64_t leaf, std::int64_t first, std::int64_t last)
    {
        if (!meets(tree.levels[0][static_cast<std::size_t>(leaf)]))
            return false;
        for (std::int64_t i = first; i <= last; ++i)
            if (meets(bounds(static_cast<std::size_t>(i))) && visit(i))
                return true;
        return false;
    };
    const std::int64_t size = tree.leafSize;
    // Left uninitialised: most queries push one run and pop it at once.
    std::array<std::int32_t, 64> levelStack;
    std::array<std::int64_t, 64> runStack;
    const auto run = [&](std::int32_t level, std::int64_t index)
    {
        int top = 0;
        levelStack[top] = level;
        runStack[top++] = index;
        while (top > 0)
        {
            --top;
            const std::int32_t l = levelStack[top];
            const std::int64_t k = runStack[top];
            if (!meets(tree.levels[static_cast<std::size_t>(l)][static_cast<std::size_t>(k)]))
                continue;
            if (l == 0)
            {
                for (std::int64_t i = k * size, last = i + size - 1; i <= last; ++i)
                    if (meets(bounds(static_cast<std::size_t>(i))) && visit(i))
                        return true;
                continue;
            }
            levelStack[top] = l - 1;
            runStack[top++] = 2 * k + 1;
            levelStack[top] = l - 1;
            runStack[top++] = 2 * k;
        }
        return false;
    };
    return ForRange(tree, from, to, items, run);
}

[[gnu::always_inline]] inline bool CEdgeSimplifier::Reaches(const SBox& box, const SBox& chord) const noexcept
{
    // An edge spanning less than half a turn has every chord and run on the same turn.
    if (m_all.east - m_all.west < geo::Lon180 - 2)
        return Overlaps(box.west, box.east, box.south, box.north, chord.west, chord.east, chord.south, chord.north);
    return Meets(box, chord);
}

[[gnu::always_inline]] inline CEdgeSimplifier::SBox CEdgeSimplifier::SegmentBox(std::size_t i) const
{
    SBox b;
    b.south = std::min(m_vertices[i].lat, m_vertices[i + 1].lat);
    b.north = std::max(m_vertices[i].lat, m_vertices[i + 1].lat);
    b.west = std::min(m_unwrapped[i], m_unwrapped[i + 1]);
    b.east = std::max(m_unwrapped[i], m_unwrapped[i + 1]);
    if (b.east - b.west >= geo::Lon180 - 2)
    {
        b.west = -WholeLongitudes;
        b.east = WholeLongitudes;
    }
    return b;
}

namespace
{
// The first index in [lo, hi) for which before is false; before holds for a leading part only.
template <class P>
std::int32_t FirstNot(std::int32_t lo, std::int32_t hi, P&& before)
{
    while (lo < hi)
    {
        const std::int32_t mid = lo + (hi - lo) / 2;
        if (before(mid))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}
} // namespace

bool CEdgeSimplifier::MakeRuns()
{
    m_runsState = -1;
    BuildSearch();
    const std::size_t n = m_vertices.size();
    if (n < 3 || n > MaxRunsVertices || m_all.IsEmpty() || m_all.east - m_all.west >= geo::Lon180 - 2)
        return false;
    m_runs.clear();
    const geo::SCylPoint* const vertices = m_vertices.data();
    const std::int64_t* const unwrapped = m_unwrapped.data();
    const auto lat = [vertices](std::size_t i) { return vertices[i].lat; };
    // The runs' longitude bounds are gathered on the same walk; a run's latitudes are those of its ends.
    std::size_t first = 0;
    std::int64_t west = unwrapped[0], east = west;
    // By value: bounds kept in memory would cost a store per vertex.
    const auto include = [&west, &east, unwrapped](std::size_t i)
    {
        const std::int64_t u = unwrapped[i];
        west = u < west ? u : west;
        east = u > east ? u : east;
    };
    const auto close = [this, lat](std::size_t first, std::size_t last, bool rising, std::int64_t west, std::int64_t east)
    {
        m_runs.push_back({{west, east, std::min(lat(first), lat(last)), std::max(lat(first), lat(last))},
                          static_cast<std::int32_t>(first),
                          static_cast<std::int32_t>(last),
                          0,
                          0,
                          rising});
    };
    // Flat segments at the start join the first run whichever way it goes.
    std::size_t i = 1;
    for (; i < n && lat(i) == lat(i - 1); ++i)
        include(i);
    std::int64_t direction = i < n ? (lat(i) > lat(i - 1) ? 1 : -1) : 0;
    for (; i < n; ++i)
    {
        // Segment i - 1 turns back.
        if ((std::int64_t{lat(i)} - lat(i - 1)) * direction < 0)
        {
            if (m_runs.size() + 1 == MaxLatRuns)
                return false;
            close(first, i - 1, direction > 0, west, east);
            first = i - 1;
            west = east = unwrapped[first];
            direction = -direction;
        }
        include(i);
    }
    close(first, n - 1, direction >= 0, west, east);
    m_runKept.clear();
    m_otherKept.clear();
    m_runCursor = 0;
    m_runsState = 1;
    for (std::size_t k = 0; k < m_kept.size(); ++k)
        AddKeptToRuns(static_cast<std::int32_t>(k));
    return true;
}

[[gnu::always_inline]] inline void CEdgeSimplifier::AddKeptToRuns(std::int32_t k)
{
    const SKept& s = m_kept[static_cast<std::size_t>(k)];
    // The run holding the chord's first segment: chords come mostly in path order, so usually the last one's.
    const std::size_t runs = m_runs.size();
    std::size_t run = m_runCursor;
    if (m_runs[run].first > s.first || (run + 1 < runs && m_runs[run].end <= s.first))
        run = static_cast<std::size_t>(std::upper_bound(m_runs.begin(), m_runs.end(), s.first,
                                                        [](std::int32_t i, const SRun& r) { return i < r.first; }) -
                                       m_runs.begin() - 1);
    m_runCursor = run;
    SRun& r = m_runs[run];
    const bool within = s.second <= r.end;
    // Chords come in path order; one that does not (or leaves its run) is always tried.
    const auto size = static_cast<std::int32_t>(m_runKept.size());
    bool inOrder;
    if (r.keptBegin == r.keptEnd)
        inOrder = std::all_of(m_runs.begin() + static_cast<std::ptrdiff_t>(run) + 1, m_runs.end(),
                              [](const SRun& later) { return later.keptEnd == 0; });
    else
        inOrder = r.keptEnd == size && m_runKept.back().second <= s.first;
    if (!within || !inOrder)
    {
        m_otherKept.push_back(k);
        return;
    }
    if (r.keptBegin == r.keptEnd)
        r.keptBegin = size;
    m_runKept.push_back({s.first, s.second, m_vertices[static_cast<std::size_t>(s.first)].lat,
                         m_vertices[static_cast<std::size_t>(s.second)].lat});
    r.keptEnd = size + 1;
}

template <bool Segments, bool Kept>
[[gnu::always_inline]] inline bool CEdgeSimplifier::RunsCross(std::int32_t w, std::int32_t a, const SBox& box) const
{
    const geo::SCylPoint* const v = m_vertices.data();
    const auto lat = [v](std::int32_t i) { return v[i].lat; };
    // A segment found in a run meets the chord's latitudes; no segment steps half a turn (the edge spans
    // less), so its longitudes are those of its ends. The chord's rectangle is made only for the few
    // segments and kept chords whose bounds meet the chord's.
    const auto segment = [&](std::int32_t i)
    {
        const std::int64_t u0 = m_unwrapped[static_cast<std::size_t>(i)], u1 = m_unwrapped[static_cast<std::size_t>(i) + 1];
        return std::max(u0, u1) >= box.west && std::min(u0, u1) <= box.east &&
               Chord(w, a).Crosses(SSegment(i, i + 1, v[i], v[i + 1]));
    };
    const auto kept = [&](std::int32_t first, std::int32_t second)
    { return first != w && first != a && second != w && second != a && Chord(w, a).Crosses(Chord(first, second)); };
    const SRunKept* const runKept = m_runKept.data();
    const auto keptOf = [&](const SRunKept& k) { return kept(k.first, k.second); };
    const auto latitudesMeet = [&box](const SRun& run) { return run.box.south <= box.north && run.box.north >= box.south; };
    const auto longitudesMeet = [&box](const SRun& run) { return run.box.east >= box.west && run.box.west <= box.east; };
    // A run's kept chords meeting the chord's latitudes: after those wholly on one side of them.
    const auto keptInBand = [&](const SRun& run)
    {
        if (run.rising)
        {
            for (std::int32_t j = FirstNot(run.keptBegin, run.keptEnd, [&](std::int32_t i) { return runKept[i].secondLat < box.south; });
                 j < run.keptEnd && runKept[j].firstLat <= box.north; ++j)
                if (keptOf(runKept[j]))
                    return true;
        }
        else
            for (std::int32_t j = FirstNot(run.keptBegin, run.keptEnd, [&](std::int32_t i) { return runKept[i].secondLat > box.north; });
                 j < run.keptEnd && runKept[j].firstLat >= box.south; ++j)
                if (keptOf(runKept[j]))
                    return true;
        return false;
    };
    for (const SRun& run : m_runs)
    {
        // Most runs miss the chord's latitudes; the run holding the chord never does.
        if (!latitudesMeet(run))
            continue;
        const std::int32_t first = run.first, end = run.end;
        if (first <= w && a <= end)
        {
            // A chord within this run spans the band: only segments on a flat step at either of its
            // latitudes, just before w - 1 or after a, can meet it too.
            if constexpr (Segments)
            {
                if (run.rising)
                {
                    for (std::int32_t i = w - 2; i >= first && lat(i + 1) >= box.south; --i)
                        if (segment(i))
                            return true;
                    for (std::int32_t i = a + 1; i < end && lat(i) <= box.north; ++i)
                        if (segment(i))
                            return true;
                }
                else
                {
                    for (std::int32_t i = w - 2; i >= first && lat(i + 1) <= box.north; --i)
                        if (segment(i))
                            return true;
                    for (std::int32_t i = a + 1; i < end && lat(i) >= box.south; ++i)
                        if (segment(i))
                            return true;
                }
            }
            if constexpr (Kept)
            {
                if (run.keptBegin == run.keptEnd)
                    continue;
                // After all of the run's kept chords (the usual order of the splitting): only those ending
                // on a flat step at the chord's first latitude can reach its band, and they are the last ones.
                // The last one most often ends at w, sharing an end with the chord (its end's latitude is
                // in the band), and only one can.
                std::int32_t j = run.keptEnd - 1;
                if (const std::int32_t last = runKept[j].second; last <= w)
                {
                    j -= last == w;
                    for (; j >= run.keptBegin && (run.rising ? runKept[j].secondLat >= box.south : runKept[j].secondLat <= box.north); --j)
                        if (keptOf(runKept[j]))
                            return true;
                }
                else if ((m_anyUnsetLon || longitudesMeet(run)) && keptInBand(run))
                    return true;
            }
            continue;
        }
        const bool lonMeets = longitudesMeet(run);
        if constexpr (Segments)
            if (lonMeets)
            {
                // Segments with an end in [w, a] are skipped in one step: they are consecutive in their run.
                if (run.rising)
                {
                    for (std::int32_t i = FirstNot(first, end, [&](std::int32_t j) { return lat(j + 1) < box.south; });
                         i < end && lat(i) <= box.north; ++i)
                        if (i >= w - 1 && i <= a)
                            i = a;
                        else if (segment(i))
                            return true;
                }
                else
                    for (std::int32_t i = FirstNot(first, end, [&](std::int32_t j) { return lat(j + 1) > box.north; });
                         i < end && lat(i) >= box.south; ++i)
                        if (i >= w - 1 && i <= a)
                            i = a;
                        else if (segment(i))
                            return true;
            }
        // A kept chord's rectangle is that of its ends, which may have unset longitudes.
        if constexpr (Kept)
            if (run.keptBegin != run.keptEnd && (lonMeets || m_anyUnsetLon) && keptInBand(run))
                return true;
    }
    // These chords lie anywhere along the edge, most far from this one: their ends' bounds first, as a run's
    // (the longitudes only when all are set), before any rectangle is made.
    if constexpr (Kept)
        for (const std::int32_t k : m_otherKept)
        {
            const SKept& s = m_kept[static_cast<std::size_t>(k)];
            const std::int32_t lat0 = lat(s.first), lat1 = lat(s.second);
            if (std::max(lat0, lat1) < box.south || std::min(lat0, lat1) > box.north)
                continue;
            if (!m_anyUnsetLon)
            {
                const std::int64_t u0 = m_unwrapped[static_cast<std::size_t>(s.first)];
                const std::int64_t u1 = m_unwrapped[static_cast<std::size_t>(s.second)];
                if (std::max(u0, u1) < box.west || std::min(u0, u1) > box.east)
                    continue;
            }
            if (kept(s.first, s.second))
                return true;
        }
    return false;
}

bool CEdgeSimplifier::CrossesSegment(std::int32_t w, std::int32_t a)
{
    BuildSearch();
    return CrossesSegment(Chord(w, a), ChordBox(w, a));
}

bool CEdgeSimplifier::CrossesSegment(const SSegment& chord, const SBox& box)
{
    const std::int32_t w = chord.first, a = chord.second;
    const std::size_t n = m_vertices.size();
    const auto visit = [&](std::int64_t i)
    {
        const auto j = static_cast<std::size_t>(i);
        return chord.Crosses(
            SSegment(static_cast<std::int32_t>(i), static_cast<std::int32_t>(i + 1), m_vertices[j], m_vertices[j + 1]));
    };
    // Segments with an end in [w, a] are the ones the chord replaces or shares an end with.
    if (BuildRuns())
        return RunsCross<true, false>(w, a, box);
    if (SGrid::SCells cells{}; GridCells(box, cells))
    {
        const auto test = [&](std::int32_t i)
        {
            if (i >= w - 1 && i <= a)
                return false;
            const SBox b = SegmentBox(static_cast<std::size_t>(i));
            return Overlaps(b.west, b.east, b.south, b.north, box.west, box.east, box.south, box.north) && visit(i);
        };
        for (std::int32_t r = cells.r0; r <= cells.r1; ++r)
        {
            const std::size_t row = static_cast<std::size_t>(r) * static_cast<std::size_t>(m_grid.columns);
            for (std::int32_t k = m_segmentStarts[row + static_cast<std::size_t>(cells.c0)],
                              end = m_segmentStarts[row + static_cast<std::size_t>(cells.c1) + 1];
                 k < end; ++k)
                if (test(m_segmentItems[static_cast<std::size_t>(k)]))
                    return true;
        }
        return std::any_of(m_longSegments.begin(), m_longSegments.end(), test);
    }
    const auto bounds = [this](std::size_t i) { return SegmentBox(i); };
    const auto last = static_cast<std::int64_t>(n) - 2;
    // An edge that moves on leaves the rest of itself behind: the bounds of the segments before and
    // after the chord (those of their vertices, unless one reaches every longitude) rule them out at
    // once, with no allocation per edge.
    // A very long edge, simplified once and asked about by few of its chords, gathers them from the run
    // tree instead: its sides' bounds would cost more to build and hold than all its queries.
    bool before = w >= 2 && m_firstLong <= w - 2, after = a + 1 <= last && m_lastLong >= a + 1;
    if (n <= MaxSideVertices)
    {
        BuildVertexSides();
        before = before || (w >= 2 && Reaches(m_vertexBefore[static_cast<std::size_t>(w) - 1], box));
        after = after || (a + 1 <= last && Reaches(m_vertexAfter[static_cast<std::size_t>(a) + 1], box));
    }
    else
    {
        const auto vertex = [this](std::size_t i)
        { return SBox{m_unwrapped[i], m_unwrapped[i], m_vertices[i].lat, m_vertices[i].lat}; };
        BuildVertexTree();
        before = before || (w >= 2 && Reaches(RangeBounds(m_vertexTree, 0, w - 1, vertex), box));
        after = after || (a + 1 <= last && Reaches(RangeBounds(m_vertexTree, a + 1, last + 1, vertex), box));
    }
    if (!before && !after)
        return false;
    if (m_segmentTree.count == 0)
        m_segmentTree.Build(n - 1, ShortLeafSize, [this](std::size_t i) { return SegmentBox(i); });
    return (before && VisitMeeting(m_segmentTree, box, 0, std::int64_t{w} - 2, bounds, visit)) ||
           (after && VisitMeeting(m_segmentTree, box, std::int64_t{a} + 1, last, bounds, visit));
}

bool CEdgeSimplifier::CrossesKept(std::int32_t w, std::int32_t a)
{
    if (m_kept.empty())
        return false;
    BuildSearch();
    return CrossesKept(Chord(w, a), ChordBox(w, a));
}

bool CEdgeSimplifier::CrossesKept(const SSegment& chord, const SBox& box)
{
    if (m_kept.empty())
        return false;
    if (BuildRuns())
        return RunsCross<false, true>(chord.first, chord.second, box);
    if (SGrid::SCells cells{}; GridCells(box, cells))
    {
        const auto test = [&](std::int32_t k) { return CrossesKeptChord(chord, static_cast<std::size_t>(k)); };
        for (std::int32_t r = cells.r0; r <= cells.r1; ++r)
            for (std::int32_t c = cells.c0; c <= cells.c1; ++c)
                for (std::int32_t node = m_keptHeads[static_cast<std::size_t>(r) * static_cast<std::size_t>(m_grid.columns) +
                                                     static_cast<std::size_t>(c)];
                     node >= 0; node = m_keptNodes[static_cast<std::size_t>(node)].next)
                    if (test(m_keptNodes[static_cast<std::size_t>(node)].chord))
                        return true;
        return std::any_of(m_longKept.begin(), m_longKept.end(), test);
    }
    return TreeCrossesKept(chord, box);
}

bool CEdgeSimplifier::CrossesKeptChord(const SSegment& chord, std::size_t k) const
{
    const SKept& s = m_kept[k];
    return s.first != chord.first && s.first != chord.second && s.second != chord.first &&
           s.second != chord.second && chord.Crosses(KeptChord(s));
}

bool CEdgeSimplifier::TreeCrossesKept(const SSegment& chord, const SBox& box)
{
    SyncKeptTree();
    const auto visit = [&](std::int64_t i) { return CrossesKeptChord(chord, static_cast<std::size_t>(i)); };
    // A chord's own rectangle is the first thing Crosses tests: no separate bounds.
    const auto bounds = [&box](std::size_t) -> const SBox& { return box; };
    // The latest chord often ends where this one starts, and the ones before it lie behind.
    const std::size_t k = m_kept.size();
    const auto kept = [this](std::size_t i) { return ChordBox(m_kept[i].first, m_kept[i].second); };
    if (k >= 2 && !Reaches(RangeBounds(m_keptTree, 0, static_cast<std::int64_t>(k) - 2, kept), box))
        return visit(static_cast<std::int64_t>(k) - 1);
    return VisitMeeting(m_keptTree, box, 0, static_cast<std::int64_t>(k) - 1, bounds, visit);
}

void CEdgeSimplifier::Simplify(const pvc::CDistance& tolerance)
{
    if (m_vertices.size() < 3)
        return;
    BuildSearch();
    const double t = tolerance.GetValue(pvc::CDistance::NauticalMiles) / 60;
    const double t2 = t * t;
#if defined(S57_SIMPLIFY_WIDE)
    if (UseWideLanes())
    {
        SWide::Simplify(*this, t2);
        return;
    }
#endif
    SimplifyWith<false>(t2);
}

// The chord stack, with the vertex scan inline: Simplify's own code is most of an edge's time.
template <bool Wide>
[[gnu::always_inline]] inline void CEdgeSimplifier::SimplifyWith(double t2)
{
    const std::size_t n = m_vertices.size();
    const auto last = static_cast<std::int32_t>(n - 1);
    SScratch& scratch = Scratch();
    // The kept vertices and the stacked chords go straight into buffers sized for the most an edge can need
    // (every vertex kept, a split at every vertex), grown only: no checks in the chord loop.
    std::vector<geo::SCylPoint> result;
    std::vector<std::pair<std::int32_t, std::int32_t>> stack;
    result.swap(scratch.result);
    stack.swap(scratch.stack);
    if (result.size() < n)
        result.resize(n);
    if (stack.size() < n)
        stack.resize(n);
    geo::SCylPoint* const out = result.data();
    std::size_t kept = 0;
    std::pair<std::int32_t, std::int32_t>* const waiting = stack.data();
    std::size_t depth = 0;
    // The whole edge is split at its farthest vertex however near: its ends may be one point. One call
    // of the scan for all chords, so that it is inlined here. A split goes on at once with its first half
    // and stacks the second: the order of the stack, without its pushes and pops. The first vertex is
    // kept first, and the last never is (a chord or segment ending there keeps its start).
    std::int32_t w = 0, a = last;
    bool whole = true;
    for (;;)
    {
        if (a - w >= 2)
        {
            const auto [m, d2] = Farthest<Wide>(w, a);
            bool crosses = true;
            if (t2 > d2 && !whole)
            {
                const SBox box = ChordBox(w, a);
                // The runs' query straight from here: most edges are short and use them.
                if (BuildRuns())
                    crosses = RunsCross<true, true>(w, a, box);
                else
                {
                    const SSegment chord = Chord(w, a);
                    crosses = CrossesSegment(chord, box) || CrossesKept(chord, box);
                }
                if (!crosses)
                {
                    m_kept.push_back({w, a});
                    if (m_gridState > 0)
                        AddKeptToGrid(static_cast<std::int32_t>(m_kept.size() - 1));
                    else if (m_runsState > 0)
                        AddKeptToRuns(static_cast<std::int32_t>(m_kept.size() - 1));
                }
            }
            if (crosses)
            {
                whole = false;
                // A first half of one segment keeps its start at once: no turn through the stack.
                if (m == w + 1)
                {
                    out[kept++] = m_vertices[static_cast<std::size_t>(w)];
                    w = m;
                    continue;
                }
                waiting[depth++] = {m, a};
                a = m;
                continue;
            }
        }
        out[kept++] = m_vertices[static_cast<std::size_t>(w)];
        if (depth == 0)
            break;
        std::tie(w, a) = waiting[--depth];
    }
    out[kept++] = m_vertices.back();
    result.resize(kept);
    m_vertices.swap(result);
    scratch.result.swap(result);
    scratch.stack.swap(stack);
    Discard();
}

void CEdgeSimplifier::Discard()
{
    m_searchBuilt = false;
    m_unwrapped.clear();
    m_vertexBefore.clear();
    m_vertexAfter.clear();
    m_nextPole.clear();
    // The trees only where they were built: most edges build none.
    if (m_vertexTree.count != 0)
        m_vertexTree = {};
    m_all = {};
    m_nearPole = false;
    // Emptied in place, as assigning {} did: a call each for the lists most edges never fill.
    m_pending.clear();
    if (m_segmentTree.count != 0)
        m_segmentTree = {};
    m_kept.clear();
    if (m_keptTree.count != 0)
        m_keptTree = {};
    m_keptInTree = 0;
    m_gridState = 0;
    m_segmentStarts.clear();
    m_segmentItems.clear();
    m_longSegments.clear();
    m_keptHeads.clear();
    m_keptNodes.clear();
    m_longKept.clear();
    m_runsState = 0;
    m_runs.clear();
    m_runKept.clear();
    m_otherKept.clear();
}
} // namespace s57
