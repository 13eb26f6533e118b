#include "s57/DerivedAttributes.h"

#include "env/Exception.h"
#include "env/Numbers.h"
#include "s57/Cell.h"
#include "s57/Feature.h"
#include "s57/Hypot.h"
#include "s57/ParallelJobs.h"
#include "s57/VectorEdge.h"
#include "s57/VectorPoint.h"
#include "s57/VectorSounding.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <optional>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace s57
{
namespace
{
enum : ObjectCode
{
    BOYCAR = 14,
    BOYSPP = 19,
    CANALS = 23,
    CAUSWY = 26,
    DAMCON = 38,
    DEPARE = 42,
    DEPCNT = 43,
    DOCARE = 45,
    DRGARE = 46,
    GATCON = 61,
    LAKARE = 69,
    LNDARE = 71,
    LIGHTS = 75,
    LITFLT = 76,
    LITVES = 77,
    LOKBSN = 79,
    MORFAC = 84,
    OBSTRN = 86,
    RIVERS = 114,
    SLCONS = 122,
    UWTROC = 153,
    UNSARE = 154,
    WRECKS = 159,
    M_COVR = 302
};
enum : std::uint32_t
{
    CATLIT = 37,
    CATMOR = 40,
    DRVAL1 = 87,
    SECTR1 = 136,
    SECTR2 = 137,
    VALDCO = 174,
    VALNMR = 178,
    WATLEV = 187
};

void Append(CListOfAttributes& list, std::uint16_t code, QStringView value)
{
    list.Append(code, value);
}

// A value text written in place: thousands of edges and lines each get one or two, and building them as
// QStrings piece by piece allocated for every piece. Numbers are written as printf writes them.
class CValueText
{
public:
    void Add(char c) { m_units[m_size++] = static_cast<char16_t>(c); }
    // "%d"
    void AddInt(std::int64_t value)
    {
        char digits[24];
        AddAscii(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
    }
    // "%.1f"
    void AddFixed1(double value)
    {
        // Most depths: the exact tenths round as the product by ten does, which is within a 2^-19 of them
        // below 1e10, unless it lies near half way between integers; only the full conversion tells then.
        const double tenfold = std::fabs(value * 10);
        if (tenfold < 1e10)
        {
            const double whole = std::floor(tenfold), part = tenfold - whole;
            if (std::fabs(part - 0.5) > 0x1p-10)
            {
                const auto tenths = static_cast<std::int64_t>(whole) + (part > 0.5 ? 1 : 0);
                if (std::signbit(value))
                    Add('-');
                AddInt(tenths / 10);
                Add('.');
                Add(static_cast<char>('0' + tenths % 10));
                return;
            }
        }
        // The widest is the largest double: 309 digits, sign, point and the decimal.
        char digits[FixedWidth];
        AddAscii(digits, std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 1).ptr);
    }
    QStringView View() const { return QStringView(m_units.data(), static_cast<qsizetype>(m_size)); }

private:
    void AddAscii(const char* first, const char* last)
    {
        for (; first != last; ++first)
            Add(*first);
    }

    static constexpr std::size_t FixedWidth = 320;
    // Three fixed values and eight letters at most.
    std::array<char16_t, 3 * FixedWidth + 16> m_units;
    std::size_t m_size = 0;
};

QString Fixed(double value, int decimals)
{
    return env::FormatDouble(value, decimals, env::DoubleStyle::Fixed);
}

bool IsObstruction(ObjectCode c)
{
    return c == OBSTRN || c == UWTROC || c == WRECKS;
}

// WATLEV that reads as a number other than 1, 2 or 6 keeps a causeway or construction off the shore.
bool MarksShore(const CFeature& f)
{
    int level = 0;
    return !f.GetAttributes().GetInt(level, WATLEV) || level == 1 || level == 2 || level == 6;
}

double ToRadians(std::int32_t cyl)
{
    return cyl / 1e7 * std::numbers::pi / 180.0;
}

// Takes the vertices of a path as they arrive, each in radians (latitude, longitude).
struct SRadians
{
    double* vertices;
    std::size_t count = 0;

    [[gnu::always_inline]] void operator()(const geo::SCylPoint& p)
    {
#if defined(__SSE2__)
        static_assert(sizeof(geo::SCylPoint) == 8 && offsetof(geo::SCylPoint, lon) == 4);
        // Both coordinates at once: the divisions are most of a vertex's time, and each lane does just
        // what ToRadians does.
        const __m128d v =
            _mm_div_pd(_mm_mul_pd(_mm_div_pd(_mm_cvtepi32_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&p))),
                                             _mm_set1_pd(1e7)),
                                  _mm_set1_pd(std::numbers::pi)),
                       _mm_set1_pd(180.0));
        _mm_storeu_pd(vertices + 2 * count, v);
#else
        vertices[2 * count] = ToRadians(p.lat);
        vertices[2 * count + 1] = ToRadians(p.lon);
#endif
        ++count;
    }
    // n positions from p on, or from p[n - 1] back to p[0].
    void Run(const geo::SCylPoint* p, std::size_t n, bool forward);
};

#if defined(S57_HYPOT_WIDE)
// SRadians for an even count of positions from p on, or from p[n - 1] back, two at a time; only where
// HypotHasWideLanes(). Returns how many it took.
[[gnu::target("avx")]] std::size_t RadiansWide(const geo::SCylPoint* p, std::size_t n, bool forward, double* out)
{
    const __m256d scale = _mm256_set1_pd(1e7), pi = _mm256_set1_pd(std::numbers::pi), half = _mm256_set1_pd(180.0);
    std::size_t i = 0;
    for (; i + 2 <= n; i += 2)
    {
        const geo::SCylPoint* two = forward ? p + i : p + n - 2 - i;
        __m256d v = _mm256_div_pd(
            _mm256_mul_pd(_mm256_div_pd(_mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(two))), scale), pi),
            half);
        if (!forward)
            v = _mm256_permute2f128_pd(v, v, 1);
        _mm256_storeu_pd(out + 2 * i, v);
    }
    return i;
}
#endif

void SRadians::Run(const geo::SCylPoint* p, std::size_t n, bool forward)
{
    std::size_t i = 0;
#if defined(S57_HYPOT_WIDE)
    if (HypotHasWideLanes())
    {
        i = RadiansWide(p, n, forward, vertices + 2 * count);
        count += i;
    }
#endif
    for (; i < n; ++i)
        (*this)(forward ? p[i] : p[n - 1 - i]);
}

// The length of step i, from vertex i to vertex i + 1, with longitudes scaled by k.
double Step(const double* vertices, std::size_t i, double k)
{
    return Hypot(vertices[2 * i + 2] - vertices[2 * i], (vertices[2 * i + 3] - vertices[2 * i + 1]) * k);
}

// lengths[j] = the length up to the end of step j, added up step by step from the first, for the steps
// from i on, given the length of those before; returns the whole length.
double RunningLengthsFrom(const double* vertices, std::size_t count, double k, double* lengths, std::size_t i,
                          double length)
{
    const std::size_t steps = count > 0 ? count - 1 : 0;
#if defined(__SSE2__)
    // Two steps at a time; a lane of 1 leaves the latitudes' differences as they are.
    const __m128d scale = _mm_set_pd(k, 1.0);
    for (; i + 2 <= steps; i += 2)
    {
        const __m128d a = _mm_loadu_pd(vertices + 2 * i), b = _mm_loadu_pd(vertices + 2 * i + 2),
                      c = _mm_loadu_pd(vertices + 2 * i + 4);
        const __m128d first = _mm_mul_pd(_mm_sub_pd(b, a), scale), second = _mm_mul_pd(_mm_sub_pd(c, b), scale);
        const __m128d h = HypotOfPair(_mm_unpacklo_pd(first, second), _mm_unpackhi_pd(first, second));
        lengths[i] = length += _mm_cvtsd_f64(h);
        lengths[i + 1] = length += _mm_cvtsd_f64(_mm_unpackhi_pd(h, h));
    }
#endif
    for (; i < steps; ++i)
        lengths[i] = length += Step(vertices, i, k);
    return length;
}

#if defined(S57_HYPOT_WIDE)
// RunningLengthsFrom four steps at a time, then as it does; only where HypotHasWideLanes().
[[gnu::target("avx")]] double RunningLengthsWide(const double* vertices, std::size_t count, double k, double* lengths)
{
    const std::size_t steps = count > 0 ? count - 1 : 0;
    const __m256d scale = _mm256_set_pd(k, 1.0, k, 1.0);
    double length = 0;
    std::size_t i = 0;
    for (; i + 4 <= steps; i += 4)
    {
        const double* v = vertices + 2 * i;
        // Steps i and i + 1, then i + 2 and i + 3.
        const __m256d first = _mm256_mul_pd(_mm256_sub_pd(_mm256_loadu_pd(v + 2), _mm256_loadu_pd(v)), scale);
        const __m256d second = _mm256_mul_pd(_mm256_sub_pd(_mm256_loadu_pd(v + 6), _mm256_loadu_pd(v + 4)), scale);
        // Lanes: steps i, i + 2, i + 1, i + 3.
        const __m256d h = HypotOfQuad(_mm256_unpacklo_pd(first, second), _mm256_unpackhi_pd(first, second));
        const __m128d even = _mm256_castpd256_pd128(h), odd = _mm256_extractf128_pd(h, 1);
        lengths[i] = length += _mm_cvtsd_f64(even);
        lengths[i + 1] = length += _mm_cvtsd_f64(odd);
        lengths[i + 2] = length += _mm_cvtsd_f64(_mm_unpackhi_pd(even, even));
        lengths[i + 3] = length += _mm_cvtsd_f64(_mm_unpackhi_pd(odd, odd));
    }
    return RunningLengthsFrom(vertices, count, k, lengths, i, length);
}
#endif

// lengths[i] = the length up to the end of step i, added up step by step from the first; returns the
// whole length.
double RunningLengths(const double* vertices, std::size_t count, double k, double* lengths)
{
#if defined(S57_HYPOT_WIDE)
    if (HypotHasWideLanes())
        return RunningLengthsWide(vertices, count, k, lengths);
#endif
    return RunningLengthsFrom(vertices, count, k, lengths, 0, 0);
}

// A mid-point in 1e-7 degree; found is false for a path of zero length.
struct SMidPoint
{
    std::int32_t lat = 0;
    std::int32_t lon = 0;
    bool found = false;
};

void AddMidPointText(const SMidPoint& m, CValueText& text)
{
    text.AddInt(m.lat);
    text.Add(',');
    text.AddInt(m.lon);
}

// The point half way along the vertices. each(add) calls add with every vertex in order, at most `most`
// of them. Only reads the geometry, so several threads may work out mid-points at once.
template <class Each> SMidPoint MidPointOf(const Each& each, std::size_t most, const geo::SCylRect& rect)
{
    const double k = std::cos(ToRadians(rect.GetCentre().lat));
    // Kept between calls, only ever grown: a cell has thousands of edges and lines.
    thread_local std::vector<double> keptVertices, keptLengths;
    if (keptLengths.size() < most)
    {
        keptVertices.resize(2 * most);
        keptLengths.resize(most);
    }
    SRadians radians{keptVertices.data()};
    each(radians);
    const double* vertices = radians.vertices;
    const std::size_t count = radians.count;
    const double* lengths = keptLengths.data();
    const double length = RunningLengths(vertices, count, k, keptLengths.data());
    if (!(length > 0) || k == 0)
        return {};
    // The walk to the half: the first step whose end reaches it, else the last. The lengths so far never
    // fall, so it is found by halving.
    const double half = length / 2;
    const std::size_t i = 1 + static_cast<std::size_t>(std::lower_bound(lengths, lengths + (count - 2), half) - lengths);
    const double s = Step(vertices, i - 1, k);
    const double sum = i > 1 ? lengths[i - 2] : 0;
    const double lat1 = vertices[2 * i - 2], lon1 = vertices[2 * i - 1];
    const double lat2 = vertices[2 * i], lon2 = vertices[2 * i + 1];
    const double t = s > 0 ? (half - sum) / s : 0;
    const double lat = lat1 + (lat2 - lat1) * t;
    const double lon = (lon1 * k + (lon2 * k - lon1 * k) * t) / k;
    return {geo::LatitudeToCyl(lat * 180.0 / std::numbers::pi, 0), geo::LongitudeToCyl(lon * 180.0 / std::numbers::pi, 0),
            true};
}

template <class Each> bool MidPoint(const Each& each, std::size_t most, const geo::SCylRect& rect, CValueText& text)
{
    const SMidPoint m = MidPointOf(each, most, rect);
    if (m.found)
        AddMidPointText(m, text);
    return m.found;
}

void EdgeText(const SEdgeDepthInfo& info, CValueText& text)
{
    const auto value = [&](const pvc::CDistance& d, char set, char unset)
    {
        if (d == UnsetDepth)
            text.Add(unset);
        else
        {
            text.AddFixed1(d.GetValue(pvc::CDistance::Metres));
            text.Add(set);
        }
    };
    value(info.contour, 'V', 'v');
    value(info.sideA, 'A', 'a');
    value(info.sideB, 'B', 'b');
    text.Add(info.land && !info.shorelineConstruction ? 'W' : 'D');
    text.Add('X');
    if (info.waterBody)
        text.Add('p');
    if (info.land)
        text.Add('l');
    if (info.shorelineConstruction)
        text.Add('s');
}

// Whether two sectored lights overlap and the other is at least as wide.
bool IsOverlappedByWider(double v, double u, double x, double w)
{
    if (u < v)
        u += 360;
    if (w < x)
        w += 360;
    if ((w + x) / 2 >= (u + v) / 2 + 180)
    {
        x -= 360;
        w -= 360;
    }
    else if ((u + v) / 2 >= (w + x) / 2 + 180)
    {
        v -= 360;
        u -= 360;
    }
    const bool overlap = (x > v && u > x) || (w > v && w < u) || (x < v && w > v) || (u > x && u < w) ||
                         (x == v && w == u);
    return overlap && w - x >= u - v;
}

void RankLights(CVector_Point& point, const std::vector<CFeature*>& lights)
{
    struct SUnsectored
    {
        CFeature* light;
        double range;
    };
    std::vector<SUnsectored> unsectored;
    std::vector<std::pair<CFeature*, std::pair<double, double>>> sectored;
    for (CFeature* light : lights)
    {
        const CListOfAttributes& a = light->GetAttributes();
        double first = 0, second = 0;
        if (a.GetDouble(first, SECTR1) && a.GetDouble(second, SECTR2))
        {
            sectored.push_back({light, {first, second}});
            continue;
        }
        double nm = 0;
        double range = a.GetDouble(nm, VALNMR) ? nm * 1852.0 : 9 * 1852.0;
        int category = 0;
        if (a.GetInt(category, CATLIT) && category == 17)
            range -= 1;
        unsectored.push_back({light, range});
    }
    const int n = static_cast<int>(unsectored.size());
    if (n > 1)
    {
        Append(point.GetAttributes(), eAttrMultipleLights, QString());
        std::stable_sort(unsectored.begin(), unsectored.end(),
                         [](const SUnsectored& a, const SUnsectored& b) { return a.range < b.range; });
        int rank = n;
        for (const SUnsectored& s : unsectored)
            Append(s.light->GetAttributes(), eAttrLightRangeRank, env::FormatInt(rank--));
    }
    for (const auto& [light, sector] : sectored)
        for (const auto& [other, otherSector] : sectored)
            if (other != light &&
                IsOverlappedByWider(sector.first, sector.second, otherSector.first, otherSector.second))
            {
                Append(light->GetAttributes(), eAttrExtendedArc, QString());
                break;
            }
}

template <class Iterator, class Feature> void ForEachEdge(const Feature& f, bool skipTruncated, auto&& action)
{
    for (Iterator it(f, true, geo::SCylRect::World()); it.Next();)
        if (!(skipTruncated && it.GetUsage() == 3))
            action(*it.GetEdge());
}
} // namespace

geo::SCylRect GetFeatureExtent(const CFeature& feature)
{
    switch (feature.GetPrimitive())
    {
    case ePrimitivePoint:
    {
        const geo::SCylPoint p = static_cast<const CFeature_Point&>(feature).GetPoint().GetPosition();
        return p.IsUnset() ? geo::SCylRect() : geo::SCylRect(p, p);
    }
    case ePrimitiveLine:
        return static_cast<const CFeature_Line&>(feature).GetBoundingCylRect();
    case ePrimitiveArea:
        return static_cast<const CFeature_Area&>(feature).GetBoundingCylRect();
    case ePrimitiveSounding:
        return static_cast<const CFeature_Sounding&>(feature).GetBoundingCylRect();
    default:
        return {};
    }
}

bool PointMeetsLine(const CFeature_Point& point, const CFeature_Line& line)
{
    for (CFeature_Line::CEdgeIterator it(line, true, geo::SCylRect::World()); it.Next();)
        if (it.GetEdge()->HasNode(&point.GetPoint()))
            return true;
    return false;
}

bool PointMeetsArea(const CFeature_Point& point, const CFeature_Area& area)
{
    for (CVector_Areas::CAreaIterator it(area.GetAreas()); it.Next();)
        if (it.GetArea()->ContainsNode(point.GetPoint()))
            return true;
    return false;
}

bool LineMeetsArea(const CFeature_Line& line, const CFeature_Area& area)
{
    for (CVector_Areas::CAreaIterator faces(area.GetAreas()); faces.Next();)
        for (CFeature_Line::CEdgeIterator edges(line, true, geo::SCylRect::World()); edges.Next();)
            if (faces.GetArea()->Intersects(*edges.GetEdge()))
                return true;
    return false;
}

bool GeometriesIntersect(const CFeature& a, const CFeature& b)
{
    const int pa = a.GetPrimitive(), pb = b.GetPrimitive();
    if (pa > pb)
        return GeometriesIntersect(b, a);
    if (pa == ePrimitivePoint && pb == ePrimitivePoint)
        return static_cast<const CFeature_Point&>(a).GetPoint().GetPosition() ==
               static_cast<const CFeature_Point&>(b).GetPoint().GetPosition();
    if (pa == ePrimitivePoint && pb == ePrimitiveLine)
        return PointMeetsLine(static_cast<const CFeature_Point&>(a), static_cast<const CFeature_Line&>(b));
    if (pa == ePrimitivePoint && pb == ePrimitiveArea)
        return PointMeetsArea(static_cast<const CFeature_Point&>(a), static_cast<const CFeature_Area&>(b));
    if (pa == ePrimitiveLine && pb == ePrimitiveLine)
    {
        const auto& la = static_cast<const CFeature_Line&>(a);
        const auto& lb = static_cast<const CFeature_Line&>(b);
        for (CFeature_Line::CEdgeIterator i(la, true, geo::SCylRect::World()); i.Next();)
            for (CFeature_Line::CEdgeIterator j(lb, true, geo::SCylRect::World()); j.Next();)
                if (i.GetEdge()->Intersects(*j.GetEdge()))
                    return true;
        return false;
    }
    if (pa == ePrimitiveLine && pb == ePrimitiveArea)
        return LineMeetsArea(static_cast<const CFeature_Line&>(a), static_cast<const CFeature_Area&>(b));
    if (pa == ePrimitiveArea && pb == ePrimitiveArea)
    {
        for (CVector_Areas::CAreaIterator i(static_cast<const CFeature_Area&>(a).GetAreas()); i.Next();)
            for (CVector_Areas::CAreaIterator j(static_cast<const CFeature_Area&>(b).GetAreas()); j.Next();)
                if (i.GetArea()->Intersects(*j.GetArea()))
                    return true;
    }
    return false;
}

namespace
{
// Calls add with the edge's vertices forwards (vertex 0, the intermediate positions, the last vertex) or
// backwards, leaving out the first of them when asked; add.Run takes the intermediate positions.
template <class Add> void AddEdgeVertices(const CVector_Edge& edge, bool forward, bool skipFirst, Add& add)
{
    const std::vector<geo::SCylPoint>& positions = edge.GetPositions();
    const geo::SCylPoint first = edge.GetVertex(0), last = edge.GetVertex(edge.GetVertexCount() - 1);
    if (forward)
    {
        if (!skipFirst)
            add(first);
        add.Run(positions.data(), positions.size(), true);
        add(last);
    }
    else
    {
        if (!skipFirst)
            add(last);
        add.Run(positions.data(), positions.size(), false);
        add(first);
    }
}

std::size_t VertexCount(const CVector_Edge& edge)
{
    return static_cast<std::size_t>(edge.GetVertexCount());
}

auto EdgeVertices(const CVector_Edge& edge)
{
    return [&edge](auto& add) { AddEdgeVertices(edge, true, false, add); };
}

// Calls add with the line's positions in the order of its position iterator over the whole world, read
// straight from the edges: each edge in the line's order, run its own way, without the first vertex when
// the edge before it was taken too (the shared node).
auto LinePositions(const CFeature_Line& line)
{
    return [&line](auto& add)
    {
        const std::vector<CVector_Edge*>& edges = line.GetEdges();
        const std::vector<std::uint8_t>& flags = line.GetEdgeFlags();
        const geo::SCylRect world = geo::SCylRect::World();
        std::size_t previous = edges.size();
        for (std::size_t k = 0; k < edges.size(); ++k)
        {
            const CVector_Edge& edge = *edges[k];
            if (!world.Intersects(edge.GetBoundingCylRect()))
                continue;
            const bool skipFirst = previous + 1 == k;
            previous = k;
            AddEdgeVertices(edge, EdgeOrientation(flags[k]) == 1, skipFirst, add);
        }
    };
}

// The line's one edge when it has one and runs it forwards (the line's positions are then that edge's
// vertices); null otherwise.
const CVector_Edge* SingleForwardEdge(const CFeature_Line& line)
{
    CFeature_Line::CEdgeIterator it(line, true, geo::SCylRect::World());
    if (!it.Next() || !it.IsForward())
        return nullptr;
    const CVector_Edge* edge = it.GetEdge();
    return it.Next() ? nullptr : edge;
}

SMidPoint LineMidPointOf(const CFeature_Line& line)
{
    if (const CVector_Edge* edge = SingleForwardEdge(line))
        return MidPointOf(EdgeVertices(*edge), VertexCount(*edge), line.GetBoundingCylRect());
    std::size_t most = 0;
    for (const CVector_Edge* edge : line.GetEdges())
        most += VertexCount(*edge);
    return MidPointOf(LinePositions(line), most, line.GetBoundingCylRect());
}

// Mid-points are most of the derivation's arithmetic and only read geometry, so on a big cell the load's
// threads work them out: lines kMidPointsPerJob a job, from kThreadedMidPoints of them; edges by weight
// (EdgeFactsWeight), as many times kEdgeFactsBase.
constexpr std::size_t kMidPointsPerJob = 256;
constexpr std::size_t kThreadedMidPoints = 2048;

// item(k) for every k below count, on the load's threads.
template <class Item> void OnThreads(std::size_t count, const Item& item)
{
    CParallelJobs::RunInRuns(count, [](std::size_t) { return std::size_t{1}; }, kMidPointsPerJob,
                             [&](std::size_t first, std::size_t end) {
                                 for (std::size_t k = first; k < end; ++k)
                                     item(k);
                             });
}

void AppendMidPoint(CListOfAttributes& list, const SMidPoint& m)
{
    CValueText text;
    AddMidPointText(m, text);
    Append(list, eAttrMidPoint, text.View());
}

// The line's single forward edge when it also has the line's rectangle: the two mid-points are then the
// same. Null otherwise.
const CVector_Edge* SameMidPointEdge(const CFeature_Line& line)
{
    const CVector_Edge* edge = SingleForwardEdge(line);
    if (!edge)
        return nullptr;
    const geo::SCylRect& a = line.GetBoundingCylRect();
    const geo::SCylRect& b = edge->GetBoundingCylRect();
    return a.north == b.north && a.south == b.south && a.east == b.east && a.west == b.west ? edge : nullptr;
}

// What the walk asks of a feature that reads only the feature and its geometry. On a big cell the load's
// threads work it out for every feature ahead of the walk, and write the lines' mid-points too.
struct SFeatureAhead
{
    SMidPoint point;                    // a line's
    bool written = false;               // the line's mid-point is in its list already
    bool shore = false;                 // MarksShore, for the classes that ask
    bool plainEdges = false;            // every edge lies in the world: the walk may take them as listed
    bool obstruction = false;           // IsObstructionFeature
    double value = 0;                   // a contour's VALDCO, a depth area's DRVAL1
    const CVector_Edge* same = nullptr; // a contour's SameMidPointEdge
};

// An obstruction, rock or wreck with a geometry that underlying depths are found for.
bool IsObstructionFeature(const CFeature& f)
{
    return IsObstruction(f.GetObjectClass()) && f.GetPrimitive() >= ePrimitivePoint &&
           f.GetPrimitive() <= ePrimitiveArea;
}

SFeatureAhead LookAhead(const CFeature& f)
{
    SFeatureAhead a;
    const ObjectCode c = f.GetObjectClass();
    a.obstruction = IsObstructionFeature(f);
    if (f.GetPrimitive() == ePrimitiveLine)
    {
        const auto& line = static_cast<const CFeature_Line&>(f);
        a.point = LineMidPointOf(line);
        if (c == CAUSWY)
            a.shore = MarksShore(f);
        else if (c == DEPCNT)
        {
            if (!f.GetAttributes().GetDouble(a.value, VALDCO))
                a.value = 0;
            a.same = SameMidPointEdge(line);
        }
    }
    else if (f.GetPrimitive() == ePrimitiveArea)
    {
        if (c == CAUSWY || c == SLCONS)
            a.shore = MarksShore(f);
        else if ((c == DEPARE || c == DRGARE) && !f.GetAttributes().GetDouble(a.value, DRVAL1))
            a.value = -1;
    }
    return a;
}

// Whether the edge iterators of the line or area over the world give every edge it lists.
bool HasPlainEdges(const CFeatureEdges& f)
{
    const geo::SCylRect world = geo::SCylRect::World();
    return std::all_of(f.GetEdges().begin(), f.GetEdges().end(),
                       [&](const CVector_Edge* e) { return world.Intersects(e->GetBoundingCylRect()); });
}

// The feature worked out ahead, with its line's mid-point written unless its list cannot take it: the
// walk then writes it in its turn and meets the error there. A light's list is left to the walk too, as
// the index's build, which may run meanwhile, reads the lists of lights.
SFeatureAhead LookAheadAndWrite(CFeature& f)
{
    SFeatureAhead a = LookAhead(f);
    if (f.GetPrimitive() == ePrimitiveLine)
        a.plainEdges = HasPlainEdges(static_cast<const CFeature_Line&>(f));
    else if (f.GetPrimitive() == ePrimitiveArea)
        a.plainEdges = HasPlainEdges(static_cast<const CFeature_Area&>(f));
    if (a.point.found && f.GetObjectClass() != LIGHTS)
        try
        {
            AppendMidPoint(f.GetAttributes(), a.point);
            a.written = true;
        }
        catch (const env::CExceptionUser&)
        {
        }
    return a;
}

// Calls action with the feature's edges that its edge iterator over the world gives, in order, all those
// listed when `plain`; without those truncated by the data limit when asked.
template <class Iterator, class Feature>
void EachEdge(const Feature& f, bool plain, bool skipTruncated, auto&& action)
{
    if (!plain)
        return ForEachEdge<Iterator>(f, skipTruncated, action);
    const std::vector<CVector_Edge*>& edges = f.GetEdges();
    const std::vector<std::uint8_t>& flags = f.GetEdgeFlags();
    for (std::size_t i = 0; i < edges.size(); ++i)
        if (!(skipTruncated && EdgeUsage(flags[i]) == 3))
            action(*edges[i]);
}

// What writing an edge's facts costs, in vertices measured: its texts and list weigh as many as a short
// edge's mid-point.
constexpr std::size_t kEdgeFactsBase = 32;
std::size_t EdgeFactsWeight(const CEdgeDepthTable::Entry& entry)
{
    const auto& [edge, info] = entry;
    return kEdgeFactsBase + (info.midPoint && !info.lineMidPoint ? VertexCount(*edge) : 0);
}

// The edge's facts in one new block: its mid-point when it wants one and has none (the text of its contour
// line waiting in lineMidPoints, else measured), then its depths.
void WriteEdgeFacts(const CEdgeDepthTable::Entry& entry, const std::vector<SMidPoint>& lineMidPoints)
{
    const auto& [edge, info] = entry;
    CListOfAttributes& list = edge->GetAttributes();
    CValueText midPoint, depths;
    std::pair<std::uint16_t, QStringView> pairs[2];
    std::size_t count = 0;
    if (info.lineMidPoint)
    {
        AddMidPointText(lineMidPoints[info.lineMidPoint], midPoint);
        pairs[count++] = {eAttrMidPoint, midPoint.View()};
    }
    else if (info.midPoint && !list.Has(eAttrMidPoint) &&
             MidPoint(EdgeVertices(*edge), VertexCount(*edge), edge->GetBoundingCylRect(), midPoint))
        pairs[count++] = {eAttrMidPoint, midPoint.View()};
    EdgeText(info, depths);
    pairs[count++] = {eAttrEdgeDepths, depths.View()};
    list.AppendViews(std::span(pairs, count));
}
} // namespace

void AddLineMidpoint(CFeature_Line& line)
{
    if (const SMidPoint m = LineMidPointOf(line); m.found)
        AppendMidPoint(line.GetAttributes(), m);
}

void AddEdgeMidpoint(CCell&, CVector_Edge& edge)
{
    if (edge.GetAttributes().Has(eAttrMidPoint))
        return;
    CValueText text;
    if (MidPoint(EdgeVertices(edge), VertexCount(edge), edge.GetBoundingCylRect(), text))
        Append(edge.GetAttributes(), eAttrMidPoint, text.View());
}

std::size_t CEdgeDepthTable::Slot(const CVector_Edge* edge) const noexcept
{
    // Edges lie at least 8 bytes apart; the product spreads the rest over the top bits.
    const std::uint64_t key = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(edge) >> 3);
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & (m_slots.size() - 1);
}

void CEdgeDepthTable::Grow()
{
    m_slots.assign(m_slots.empty() ? 1024 : 2 * m_slots.size(), 0);
    for (std::size_t i = 0; i < m_entries.size(); ++i)
    {
        std::size_t slot = Slot(m_entries[i].first);
        while (m_slots[slot] != 0)
            slot = (slot + 1) & (m_slots.size() - 1);
        m_slots[slot] = static_cast<std::uint32_t>(i + 1);
    }
}

SEdgeDepthInfo& CEdgeDepthTable::operator[](CVector_Edge* edge)
{
    if (2 * (m_entries.size() + 1) > m_slots.size())
        Grow();
    std::size_t slot = Slot(edge);
    for (; m_slots[slot] != 0; slot = (slot + 1) & (m_slots.size() - 1))
    {
        Entry& entry = m_entries[m_slots[slot] - 1];
        if (entry.first == edge)
            return entry.second;
    }
    m_slots[slot] = static_cast<std::uint32_t>(m_entries.size() + 1);
    return m_entries.emplace_back(edge, SEdgeDepthInfo()).second;
}

void MarkAreaEdges(CEdgeDepthTable& table, const CFeature_Area& area)
{
    ForEachEdge<CFeature_Area::CEdgeIterator>(area, true, [&](CVector_Edge& e)
                                              { table[&e].shorelineConstruction = true; });
}

void MarkLineEdges(CEdgeDepthTable& table, const CFeature_Line& line)
{
    ForEachEdge<CFeature_Line::CEdgeIterator>(line, true, [&](CVector_Edge& e)
                                              { table[&e].shorelineConstruction = true; });
}

namespace
{
struct SUnderlyingDepths
{
    double leastGroup1;
    double leastDepthArea;
    double greatestDepthArea;
};

// Reads only geometry and the other features' DRVAL1, so the load's threads may find many at once.
SUnderlyingDepths FindUnderlyingDepths(const CCell& cell, const CFeature& feature, const Group1Set& group1)
{
    const double unset = UnsetDepth.GetValue(pvc::CDistance::Metres);
    SUnderlyingDepths d{unset, unset, -unset};
    for (CCell::CFeatureSpatialIterator it(cell, GetFeatureExtent(feature), eKindDirectional); it.Next();)
    {
        const CFeature& g = *it.GetFeature();
        const int primitive = g.GetPrimitive();
        if (&g == &feature || primitive < ePrimitivePoint || primitive > ePrimitiveArea)
            continue;
        const bool isGroup1 = group1.contains(&g) && g.GetObjectClass() != UNSARE;
        const bool isDepthArea = g.GetObjectClass() == DEPARE || g.GetObjectClass() == DRGARE;
        double depth = 0;
        if (!(isGroup1 || isDepthArea) || !g.GetAttributes().GetDouble(depth, DRVAL1))
            continue;
        // The geometry test is the costly part: a depth that would change none of the three is not tested.
        const bool changes = (isGroup1 && depth < d.leastGroup1) ||
                             (isDepthArea && ((depth >= 0 && depth < d.leastDepthArea) || depth > d.greatestDepthArea));
        if (!changes || !GeometriesIntersect(feature, g))
            continue;
        if (isGroup1 && depth < d.leastGroup1)
            d.leastGroup1 = depth;
        if (isDepthArea)
        {
            if (depth >= 0 && depth < d.leastDepthArea)
                d.leastDepthArea = depth;
            if (depth > d.greatestDepthArea)
                d.greatestDepthArea = depth;
        }
    }
    return d;
}

// The texts of mndepd, mnldep and mxldep; null for a value none of the features gave.
struct SDepthTexts
{
    QString texts[3];
};

SDepthTexts DepthTexts(const SUnderlyingDepths& d)
{
    const double unset = UnsetDepth.GetValue(pvc::CDistance::Metres);
    SDepthTexts t;
    if (d.leastGroup1 != unset)
        t.texts[0] = Fixed(d.leastGroup1, 2);
    if (d.leastDepthArea != unset)
        t.texts[1] = Fixed(d.leastDepthArea, 2);
    if (d.greatestDepthArea != -unset)
        t.texts[2] = Fixed(d.greatestDepthArea, 2);
    return t;
}

void AppendUnderlyingDepths(CFeature& feature, const SDepthTexts& t)
{
    CListOfAttributes& a = feature.GetAttributes();
    const std::uint16_t codes[] = {eAttrMinGroup1Depth, eAttrMinLeastDepth, eAttrMaxLeastDepth};
    for (int k = 0; k < 3; ++k)
        if (!t.texts[k].isNull())
            Append(a, codes[k], t.texts[k]);
}

// Obstructions are found ahead of the walk on the load's threads from this many, kDepthsPerJob a job.
constexpr std::size_t kThreadedDepths = 32;
constexpr std::size_t kDepthsPerJob = 4;
// Area sets whose faces' bounds one job asks for, at most.
constexpr std::size_t kBoundedSetsPerJob = 64;
} // namespace

void AddUnderlyingDepths(CCell& cell, CFeature& feature, const Group1Set& group1)
{
    AppendUnderlyingDepths(feature, DepthTexts(FindUnderlyingDepths(cell, feature, group1)));
}

struct CDerivedAttributesAhead::SData
{
    std::vector<CFeature*> list;
    // By position in the list; empty when the cell is too small to be worth threads: the walk then does
    // it all.
    std::vector<SFeatureAhead> features;
    bool ran = false;

    CFeature& At(std::size_t k) const { return *list[k]; }
};

CDerivedAttributesAhead::CDerivedAttributesAhead(std::vector<CFeature*> features)
    : m_data(std::make_unique<SData>(SData{std::move(features), {}, false}))
{
}

CDerivedAttributesAhead::CDerivedAttributesAhead(const CCell& cell)
    : CDerivedAttributesAhead(
          [&]
          {
              std::vector<CFeature*> list = cell.GetDependentFeatures();
              list.insert(list.end(), cell.GetDiscreteFeatures().begin(), cell.GetDiscreteFeatures().end());
              return list;
          }())
{
}

CDerivedAttributesAhead::~CDerivedAttributesAhead() = default;

void CDerivedAttributesAhead::Run()
{
    SData& d = *m_data;
    if (d.ran)
        return;
    d.ran = true;
    // Each feature is in the cell once, so each job writes the lists of its own lines. The loader has every
    // edge's bounds by now, so the workers only read edges.
    const std::size_t count = d.list.size();
    if (CParallelJobs::IsWorthThreads(count, kThreadedMidPoints))
    {
        d.features.resize(count);
        OnThreads(count, [&](std::size_t k) { d.features[k] = LookAheadAndWrite(d.At(k)); });
    }
    std::size_t obstructions = 0;
    for (std::size_t k = 0; k < count; ++k)
        obstructions += d.features.empty() ? IsObstructionFeature(d.At(k)) : d.features[k].obstruction;
    if (!CParallelJobs::IsWorthThreads(obstructions, kThreadedDepths))
        return;
    // The depths are then found on threads. Faces and the edges they use (some made by the areas' build)
    // keep their bounds once asked: ask here, so the threads that find the depths only read them. A set's
    // faces and the edges its build made are its own, and the vector edges have their bounds since the
    // load, so the sets are asked on the threads too, each once (features may share one).
    std::vector<const CVector_Areas*> sets;
    for (std::size_t k = 0; k < count; ++k)
        if (const CFeature& f = d.At(k); f.GetPrimitive() == ePrimitiveArea)
            sets.push_back(&static_cast<const CFeature_Area&>(f).GetAreas());
    std::sort(sets.begin(), sets.end());
    sets.erase(std::unique(sets.begin(), sets.end()), sets.end());
    CParallelJobs::RunInRuns(
        sets.size(), [](std::size_t) { return std::size_t{1}; }, kBoundedSetsPerJob,
        [&](std::size_t first, std::size_t end)
        {
            for (std::size_t k = first; k < end; ++k)
                for (CVector_Areas::CAreaIterator faces(*sets[k]); faces.Next();)
                {
                    for (const vc::CFace::SEdgeUse& use : faces.GetArea()->GetEdgeUses())
                        if (use.edge)
                            use.edge->GetBoundingCylRect();
                    faces.GetArea()->GetBoundingCylRect();
                }
        });
}

void AddDerivedAttributes(CCell& cell, const Group1Set& group1, const QString& cellName, bool official)
{
    CDerivedAttributesAhead ahead(cell);
    AddDerivedAttributes(cell, group1, cellName, official, ahead, {});
}

void AddDerivedAttributes(CCell& cell, const Group1Set& group1, const QString& cellName, bool official,
                          CDerivedAttributesAhead& prepared, std::span<const std::uint32_t> positions)
{
    prepared.Run();
    CEdgeDepthTable edges;
    // Line mid-points that edges take; entry 0 stands for none.
    std::vector<SMidPoint> lineMidPoints(1);
    std::set<CVector_Point*> floating;
    std::vector<std::pair<CVector_Point*, std::vector<CFeature*>>> lights;
    std::map<CVector_Point*, std::size_t> lightIndex;

    // The iterator gives the dependent features, then the discrete ones. Each was last read while loading:
    // it is asked for a few features ahead of its turn.
    const std::vector<CFeature*>& dependent = cell.GetDependentFeatures();
    const std::vector<CFeature*>& discrete = cell.GetDiscreteFeatures();
    const std::size_t featureCount = dependent.size() + discrete.size();
    const auto featureAt = [&](std::size_t turn) -> CFeature& {
        return turn < dependent.size() ? *dependent[turn] : *discrete[turn - dependent.size()];
    };
    const CDerivedAttributesAhead::SData& made = *prepared.m_data;
    const auto positionOf = [&](std::size_t turn) { return positions.empty() ? turn : positions[turn]; };
    const auto refuse = [] { throw std::logic_error("The derived attributes were worked out ahead for other features"); };
    if (made.list.size() != featureCount || !(positions.empty() || positions.size() == featureCount))
        refuse();
    // What was worked out for the feature of a turn; valid when made.features is not empty.
    const auto aheadAt = [&](std::size_t turn) -> const SFeatureAhead& { return made.features[positionOf(turn)]; };
    // The obstructions' underlying depths by turn, found on the load's threads while this thread walks.
    // The walk then writes no feature's list, which finding them may read, and reads nothing they write:
    // it notes the features' writes in turn, made once the depths are found, so that every list comes out
    // as the walk alone writes it, and the first refused write is the walk's first.
    std::vector<std::size_t> obstructionTurns;
    for (std::size_t k = 0; k < featureCount; ++k)
    {
        if (const std::size_t at = positionOf(k); at >= featureCount || made.list[at] != &featureAt(k))
            refuse();
        if (made.features.empty() ? IsObstructionFeature(featureAt(k)) : aheadAt(k).obstruction)
            obstructionTurns.push_back(k);
    }
    // Their texts too, so that this thread only appends them.
    std::vector<SDepthTexts> depthsAhead;
    std::optional<CParallelJobs> depthJobs;
    if (CParallelJobs::IsWorthThreads(obstructionTurns.size(), kThreadedDepths))
    {
        depthsAhead.resize(obstructionTurns.size());
        const std::size_t perJob = std::clamp<std::size_t>(obstructionTurns.size() / 64, 1, kDepthsPerJob);
        depthJobs.emplace((obstructionTurns.size() + perJob - 1) / perJob,
                          [&, perJob](std::size_t job)
                          {
                              const std::size_t end = std::min(obstructionTurns.size(), (job + 1) * perJob);
                              for (std::size_t k = job * perJob; k < end; ++k)
                                  depthsAhead[k] = DepthTexts(
                                      FindUnderlyingDepths(cell, featureAt(obstructionTurns[k]), group1));
                          });
    }
    enum class EWrite : std::uint8_t
    {
        MidPoint,
        Depths,
        Coverage
    };
    struct SFeatureWrite
    {
        CFeature* feature;
        EWrite what;
        SMidPoint point;   // MidPoint
        std::size_t depth; // Depths: the entry of depthsAhead
    };
    std::vector<SFeatureWrite> writes;
    const auto writeCoverage = [&](CFeature& f)
    {
        f.GetAttributes().Append({{eAttrCompilationScale, env::FormatInt(static_cast<std::uint32_t>(cell.GetCompilationScale()))},
                                  {eAttrOfficial, official ? QStringLiteral("1") : QStringLiteral("0")},
                                  {eAttrCellName, cellName}});
    };
    const auto write = [&](const SFeatureWrite& w)
    {
        if (depthJobs)
            return writes.push_back(w);
        switch (w.what)
        {
        case EWrite::MidPoint:
            return AppendMidPoint(w.feature->GetAttributes(), w.point);
        case EWrite::Depths:
            return AppendUnderlyingDepths(*w.feature, depthsAhead[w.depth]);
        case EWrite::Coverage:
            return writeCoverage(*w.feature);
        }
    };
    std::size_t nextAhead = 0;
    std::size_t turn = 0;
    const auto addUnderlyingDepths = [&](CFeature& f)
    {
        while (nextAhead < depthsAhead.size() && obstructionTurns[nextAhead] < turn)
            ++nextAhead;
        if (nextAhead < depthsAhead.size() && obstructionTurns[nextAhead] == turn)
            write({&f, EWrite::Depths, {}, nextAhead});
        else
            AddUnderlyingDepths(cell, f, group1);
    };
    for (CCell::CFeatureIterator it(cell, false); it.Next(); ++turn)
    {
        if (const std::size_t ahead = turn + 8; ahead < dependent.size())
            __builtin_prefetch(dependent[ahead]);
        else if (ahead - dependent.size() < discrete.size())
            __builtin_prefetch(discrete[ahead - dependent.size()]);
        CFeature& f = *it.GetFeature();
        const ObjectCode c = f.GetObjectClass();
        switch (f.GetPrimitive())
        {
        case ePrimitivePoint:
        {
            CVector_Point* point = &static_cast<CFeature_Point&>(f).GetPoint();
            int category = 0;
            if ((c >= BOYCAR && c <= BOYSPP) || c == LITFLT || c == LITVES ||
                (c == MORFAC && f.GetAttributes().GetInt(category, CATMOR) && category == 7))
                floating.insert(point);
            else if (c == LIGHTS)
            {
                auto [at, added] = lightIndex.emplace(point, lights.size());
                if (added)
                    lights.push_back({point, {}});
                lights[at->second].second.push_back(&f);
            }
            else if (IsObstruction(c))
                addUnderlyingDepths(f);
            break;
        }
        case ePrimitiveLine:
        {
            auto& line = static_cast<CFeature_Line&>(f);
            const SFeatureAhead a = made.features.empty() ? LookAhead(f) : aheadAt(turn);
            const bool lineHasMidPoint = a.point.found;
            if (lineHasMidPoint && !a.written)
                write({&f, EWrite::MidPoint, a.point, 0});
            const auto each = [&](bool skipTruncated, auto&& action)
            { EachEdge<CFeature_Line::CEdgeIterator>(line, a.plainEdges, skipTruncated, action); };
            if (c == CANALS || c == RIVERS)
                each(false, [&](CVector_Edge& e) { edges[&e].waterBody = true; });
            else if ((c == CAUSWY && a.shore) || c == DAMCON || c == GATCON || c == SLCONS)
                each(true, [&](CVector_Edge& e) { edges[&e].shorelineConstruction = true; });
            else if (c == DEPCNT)
            {
                const double value = a.value;
                const CVector_Edge* same = a.same;
                each(false, [&](CVector_Edge& e)
                {
                    SEdgeDepthInfo& info = edges[&e];
                    info.contour = pvc::CDistance(value, pvc::CDistance::Metres);
                    if (&e != same)
                        info.midPoint = true;
                    else if (lineHasMidPoint && !info.lineMidPoint && !e.GetAttributes().Has(eAttrMidPoint))
                    {
                        info.lineMidPoint = static_cast<std::uint32_t>(lineMidPoints.size());
                        lineMidPoints.push_back(a.point);
                    }
                });
            }
            else if (c == LNDARE || c == UNSARE)
                each(false, [&](CVector_Edge& e) { edges[&e].land = true; });
            else if (IsObstruction(c))
                addUnderlyingDepths(f);
            break;
        }
        case ePrimitiveArea:
        {
            auto& area = static_cast<CFeature_Area&>(f);
            const SFeatureAhead a = made.features.empty() ? LookAhead(f) : aheadAt(turn);
            const auto each = [&](auto&& action)
            { EachEdge<CFeature_Area::CEdgeIterator>(area, a.plainEdges, true, action); };
            if (c == CANALS || c == DOCARE || c == LAKARE || c == LOKBSN || c == RIVERS)
                each([&](CVector_Edge& e) { edges[&e].waterBody = true; });
            else if (((c == CAUSWY || c == SLCONS) && a.shore) || c == DAMCON || c == GATCON)
                each([&](CVector_Edge& e) { edges[&e].shorelineConstruction = true; });
            else if (c == DEPARE || c == DRGARE)
            {
                const double value = a.value;
                const pvc::CDistance depth(value, pvc::CDistance::Metres);
                each([&](CVector_Edge& e)
                {
                    SEdgeDepthInfo& info = edges[&e];
                    if (info.sideA == UnsetDepth)
                    {
                        info.sideA = depth;
                        info.midPoint = true;
                    }
                    else if (info.sideB == UnsetDepth)
                        info.sideB = depth;
                });
            }
            else if (c == LNDARE || c == UNSARE)
                each([&](CVector_Edge& e) { edges[&e].land = true; });
            else if (IsObstruction(c))
                addUnderlyingDepths(f);
            else if (c == M_COVR)
                write({&f, EWrite::Coverage, {}, 0});
            break;
        }
        default:
            break;
        }
    }
    if (depthJobs)
    {
        depthJobs->WaitAll();
        depthJobs.reset();
        for (const SFeatureWrite& w : writes)
            write(w);
    }

    // Each entry is an edge of its own, and writing one reads nothing that writing another changes, so on a
    // big cell the load's threads write them. One whose list cannot take them is left to this thread, which
    // then meets the error in the table's order.
    const auto writeEdge = [&](std::size_t k)
    { WriteEdgeFacts(edges.begin()[static_cast<std::ptrdiff_t>(k)], lineMidPoints); };
    // Weighed by what writing them costs: a cell of few edges with long ones is worth the threads too.
    const auto weight = [&](std::size_t k)
    { return EdgeFactsWeight(edges.begin()[static_cast<std::ptrdiff_t>(k)]); };
    std::size_t total = 0;
    for (std::size_t k = 0; k < edges.size(); ++k)
        total += weight(k);
    if (CParallelJobs::IsWorthThreads(total, kThreadedMidPoints * kEdgeFactsBase))
    {
        std::vector<std::uint8_t> refused(edges.size());
        CParallelJobs::RunInRuns(edges.size(), weight, kMidPointsPerJob * kEdgeFactsBase,
                                 [&](std::size_t first, std::size_t end)
                                 {
                                     for (std::size_t k = first; k < end; ++k)
                                         try
                                         {
                                             writeEdge(k);
                                         }
                                         catch (const env::CExceptionUser&)
                                         {
                                             refused[k] = 1;
                                         }
                                 });
        for (std::size_t k = 0; k < refused.size(); ++k)
            if (refused[k])
                writeEdge(k);
    }
    else
        for (std::size_t k = 0; k < edges.size(); ++k)
            writeEdge(k);
    for (CVector_Point* point : floating)
        Append(point->GetAttributes(), eAttrFloating, QString());
    for (const auto& [point, atPoint] : lights)
        RankLights(*point, atPoint);
}
} // namespace s57
