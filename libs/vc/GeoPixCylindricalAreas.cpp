// Area projection of the cylindrical views: rings clipped into the pixel area builder against their zone,
// split at the meridian opposite the centre, with crossing counts about the zone centre so an area that
// encloses the window fills it.
#include "vc/GeoPixCylindrical.h"

#include "geo/CylPolygon.h"
#include "geo/GeoAreaRhumb.h"
#include "geo/VectorChart.h"
#include "vc/GeoPixAdaptors.h"
#include "vc/GeoPixState.h"
#include "vc/PixelAreaBuilder.h"
#include "vc/PixelPolylines.h"
#include "vc/Topology.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <span>
#include <typeinfo>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vc
{
namespace
{
__extension__ typedef __int128 Int128;

bool Finite(const geo::SPixelF& p) noexcept { return std::isfinite(p.x) && std::isfinite(p.y); }

#ifdef __SSE2__
// RoundToInt32 of both coordinates at once, with the same steps: the half of the value's sign added in
// double, the clamps in the same order (NaN fails the lower one), the truncation.
[[gnu::always_inline]] inline CPixelPolygons::SPoint RoundToInt32(__m128 xy) noexcept
{
    const __m128d x = _mm_cvtps_pd(xy);
    const __m128d half = _mm_or_pd(_mm_and_pd(x, _mm_set1_pd(-0.0)), _mm_set1_pd(0.5));
    __m128d r = _mm_add_pd(x, half);
    r = _mm_max_pd(r, _mm_set1_pd(-2147483648.0));
    r = _mm_min_pd(r, _mm_set1_pd(2147483647.0));
    const __m128i i = _mm_cvttpd_epi32(r);
    return {_mm_cvtsi128_si32(i), _mm_cvtsi128_si32(_mm_srli_si128(i, 4))};
}
#endif
} // namespace

template <class Policy>
void CGeoPix_Cylindrical<Policy>::AddAreaSegment(CPixelAreaBuilder& builder, const SClipVertex& a,
                                                 const SClipVertex& b, const SClipZone& zone, bool counting) const
{
    // A pixel that is not finite must not reach the integer rings: the builder never sees it.
    auto moveTo = [&](const geo::SPixelF& p) {
        if (Finite(p))
            builder.MoveTo(p);
    };
    auto lineTo = [&](const geo::SPixelF& p) {
        if (Finite(p))
            builder.LineTo(p);
    };
    if (std::llabs(b.unwrappedLon - a.unwrappedLon) > geo::Lon180)
    {
        if (a.zoneCode != 0 && b.zoneCode != 0)
            return;
        if (!(a.zoneCode != 0 && b.zoneCode == 0))
        {
            lineTo(CylToPixelF(ClipAtAntimeridian(a, b, zone)));
            builder.EndPart();
        }
        if (b.zoneCode != 0)
            return;
        const geo::SPixelF q = CylToPixelF(ClipAtAntimeridian(b, a, zone));
        moveTo(q);
        lineTo(q);
        lineTo(ClipVertexToPixelF(b));
        return;
    }
    if ((a.zoneCode & b.zoneCode) == 0)
    {
        if (a.zoneCode != 0)
            moveTo(ClipVertexToPixelF(a));
        lineTo(ClipVertexToPixelF(b));
        if (b.zoneCode != 0)
            builder.EndPart();
    }
    else if (!counting)
        return;
    if (!counting)
        return;
    const bool aEast = a.unwrappedLon > zone.centreLon;
    const bool bEast = b.unwrappedLon > zone.centreLon;
    if (aEast == bEast)
        return;
    bool north = false;
    if (a.position.lat >= zone.centreLat && b.position.lat >= zone.centreLat)
        north = true;
    else if (a.position.lat < zone.centreLat && b.position.lat < zone.centreLat)
        north = false;
    else
    {
        // Crossing latitude minus the centre latitude, times the longitude span: exact in 128 bits.
        const std::int64_t delta = b.unwrappedLon - a.unwrappedLon;
        const Int128 s = static_cast<Int128>(std::int64_t{a.position.lat} - zone.centreLat) * delta +
                         static_cast<Int128>(std::int64_t{b.position.lat} - a.position.lat) *
                             (zone.centreLon - a.unwrappedLon);
        north = delta > 0 ? s >= 0 : s <= 0;
    }
    if (north)
        builder.northCrossings += bEast ? 1 : -1;
    else
        builder.southCrossings += bEast ? -1 : 1;
}

template <class Policy>
template <class Next>
bool CGeoPix_Cylindrical<Policy>::ProjectChartAreaFrom(CPixelPolygons& areas, CPixelPolylines* border,
                                                       int vertexCount, bool covers, Next&& next) const
{
    geo::SCylPoint p;
    if (!next(p))
        return false;
    // Kept from area to area, with the storage of its first part: Begin resets everything else.
    thread_local CPixelAreaBuilder builder;
    builder.Begin(m_clientZone.pixels, m_rotationVector, static_cast<std::size_t>(std::clamp(vertexCount, 0, 1 << 20)) + 4);
    const SClipVertex first = MakeClipVertex(p, m_clientZone);
    const geo::SPixelF start = ClipVertexToPixelF(first);
    if (Finite(start))
        builder.MoveTo(start);
    SClipVertex previous = first;
    while (next(p))
    {
        const SClipVertex current = MakeClipVertex(p, m_clientZone);
        AddAreaSegment(builder, previous, current, m_clientZone, covers);
        previous = current;
    }
    AddAreaSegment(builder, previous, first, m_clientZone, covers);
    builder.Finish(areas, border);
    return !areas.IsEmpty();
}

template <class Policy>
bool CGeoPix_Cylindrical<Policy>::ProjectRingInsideZone(CPixelPolygons& areas,
                                                        std::span<const geo::SCylPoint> vertices) const
{
    const std::size_t n = vertices.size();
    if (n == 0)
        return false;
    // Every vertex inside the zone, and every pixel in the builder's rectangle (which no NaN is), so it
    // keeps a single part and closes nothing along the border. pixels[n] closes the ring on the first.
    const SClipZone& zone = m_clientZone;
    const geo::RECT& clip = zone.pixels;
    const auto left = static_cast<float>(clip.left), top = static_cast<float>(clip.top);
    const auto right = static_cast<float>(clip.right), bottom = static_cast<float>(clip.bottom);
    thread_local std::vector<geo::SPixelF> pixels;
    pixels.resize(n + 1);
    bool within = true;
    std::int64_t previousLon = Unwrap(vertices.back().lon);
    for (std::size_t i = 0; i < n; ++i)
    {
        const geo::SCylPoint p = vertices[i];
        const std::int64_t lon = Unwrap(p.lon);
        within &= SweepInside(zone, p.lat, lon, previousLon);
        previousLon = lon;
        const geo::SPixelF q = SweepPixel(p.lat, lon);
        within &= (q.x >= left) & (q.x <= right) & (q.y >= top) & (q.y <= bottom);
        pixels[i] = q;
    }
    if (!within)
        return false;
    pixels[n] = pixels[0];
    // That part: the first point only where it lies on the border (MoveTo keeps no other), the rest in
    // order and the first again to close. The part's dropped repeats would round to repeats, which the
    // ring drops as well.
    const bool onBorder = CPixelAreaBuilder::BorderSide(clip, pixels[0]) != 5;
    areas.AddRing(std::span<const geo::SPixelF>(pixels).subspan(onBorder ? 0 : 1));
    return true;
}

template <class Policy>
bool CGeoPix_Cylindrical<Policy>::ProjectFaceInsideZone(CPixelPolygons& areas, const CFace& face,
                                                        bool& leaves) const
{
    leaves = false;
    // What GetVertices and ProjectRingInsideZone give together, read from the uses in one pass. The
    // enumerator gives a use of an edge that misses the drawing zone as its first and last vertex only,
    // which is the whole use when it has one or two; other uses need their edge to meet the zone.
    const geo::SCylRect& rect = face.GetBoundingCylRect();
    if (!rect.Intersects(m_clientZone.covering) || (!m_visible.IsEmpty() && rect.Contains(m_visible)))
        return false;
    const SClipZone& zone = m_clientZone;
    const geo::RECT& clip = zone.pixels;
    const auto left = static_cast<float>(clip.left), top = static_cast<float>(clip.top);
    const auto right = static_cast<float>(clip.right), bottom = static_cast<float>(clip.bottom);
    std::vector<CPixelPolygons::SPoint>& out = areas.points;
    const std::size_t begin = out.size();
    // The sweep's checks, each vertex against the one before and the first against the last; the points
    // rounded with AddRing's dropped repeats. The first point is kept only where it lies on the border
    // (the sweep's one part keeps no other), and again at the end to close.
    bool within = true;
    bool started = false;
    std::int64_t firstLon = 0;
    std::int64_t previousLon = 0;
    CPixelPolygons::SPoint first;
    CPixelPolygons::SPoint last;
    bool any = false;
#ifdef __SSE2__
    // The lanes beyond the two coordinates hold zeros, which pass.
    const __m128 low = _mm_setr_ps(left, top, 0, 0);
    const __m128 high = _mm_setr_ps(right, bottom, 0, 0);
    __m128 outside = _mm_setzero_ps();
#endif
    // The edges of a face, their nodes and their vertices lie scattered: an edge is asked for two uses
    // ahead, and its nodes and first vertex one use ahead, so that their misses overlap the sweep of the
    // uses before instead of stalling it.
    const std::vector<CFace::SEdgeUse>& uses = face.GetEdgeUses();
    const std::size_t useCount = uses.size();
    const auto askEdge = [&](std::size_t i) {
        if (i < useCount && uses[i].edge != nullptr)
            __builtin_prefetch(uses[i].edge);
    };
    const auto askVertices = [&](std::size_t i) {
        if (i >= useCount || uses[i].edge == nullptr)
            return;
        const CEdge& edge = *uses[i].edge;
        if (const CNode* node = edge.GetStartNode())
            __builtin_prefetch(&node->GetPosition());
        if (const CNode* node = edge.GetEndNode())
            __builtin_prefetch(&node->GetPosition());
        const std::size_t start = uses[i].start;
        if (start > 0 && start <= edge.GetPositions().size())
            __builtin_prefetch(edge.GetPositions().data() + (start - 1));
    };
    askEdge(0);
    askEdge(1);
    askVertices(0);
    for (std::size_t u = 0; u < useCount; ++u)
    {
        askEdge(u + 2);
        askVertices(u + 1);
        const CFace::SEdgeUse& use = uses[u];
        const CEdge* edge = use.edge;
        if (edge == nullptr)
            continue;
        // The edge's line, drawn next, reads its rectangle, which may lie on a line of the edge that
        // this sweep does not read.
        __builtin_prefetch(reinterpret_cast<const char*>(edge) + sizeof(CEdge) - 1);
        const CNode* const startNode = edge->GetStartNode();
        const CNode* const endNode = edge->GetEndNode();
        const int count = edge->GetVertexCount();
        const int magnitude = use.Magnitude();
        if (use.start >= count || startNode == nullptr || endNode == nullptr ||
            ((magnitude == 0 || magnitude > 2) && !edge->GetBoundingCylRect().Intersects(m_drawingZone.covering)))
        {
            out.resize(begin);
            return false;
        }
        const geo::SCylPoint startPosition = startNode->GetPosition();
        const geo::SCylPoint endPosition = endNode->GetPosition();
        const geo::SCylPoint* positions = edge->GetPositions().data();
        const int step = use.Forwards() ? 1 : -1;
        int k = use.start;
        for (int remaining = magnitude; remaining > 0; --remaining)
        {
            const geo::SCylPoint p = k == 0 ? startPosition : k == count - 1 ? endPosition : positions[k - 1];
            // Cyclic: past the end node comes the start node again, and the other way round.
            k += step;
            k = k == count ? 0 : k < 0 ? count - 1 : k;
            const std::int64_t lon = Unwrap(p.lon);
            if (!started) [[unlikely]]
                previousLon = firstLon = lon;
            within &= SweepInside(zone, p.lat, lon, previousLon);
            previousLon = lon;
            const geo::SPixelF q = SweepPixel(p.lat, lon);
#ifdef __SSE2__
            // Both coordinates at once; a NaN fails both compares, as it fails the plain ones.
            const __m128 xy = _mm_unpacklo_ps(_mm_set_ss(q.x), _mm_set_ss(q.y));
            outside = _mm_or_ps(outside, _mm_or_ps(_mm_cmpnge_ps(xy, low), _mm_cmpnle_ps(xy, high)));
            const CPixelPolygons::SPoint r = RoundToInt32(xy);
#else
            within &= (q.x >= left) & (q.x <= right) & (q.y >= top) & (q.y <= bottom);
            const CPixelPolygons::SPoint r{RoundToInt32(q.x), RoundToInt32(q.y)};
#endif
            if (!started) [[unlikely]]
            {
                started = true;
                first = last = r;
                // On the border: BorderSide(clip, q) != 5, without the call.
                any = (q.x == left) | (q.x == right) | (q.y == top) | (q.y == bottom);
                if (any)
                    out.push_back(r);
            }
            else if (!any || !(r == last))
            {
                out.push_back(r);
                last = r;
                any = true;
            }
        }
    }
    if (!started)
        return false;
#ifdef __SSE2__
    within &= _mm_movemask_ps(outside) == 0;
#endif
    within &= std::abs(firstLon - previousLon) <= geo::Lon180;
    if (!within)
    {
        out.resize(begin);
        leaves = true;
        return false;
    }
    if (!any || !(first == last))
        out.push_back(first);
    const std::size_t kept = out.size() - begin;
    if (kept > 2)
        areas.counts.push_back(static_cast<std::int32_t>(kept));
    else
        out.resize(begin);
    return true;
}

template <class Policy>
bool CGeoPix_Cylindrical<Policy>::ProjectChartAreaInto(CPixelPolygons& areas, CPixelPolylines* border,
                                                       const geo::CVectorChartArea& area) const
{
    // The pass's faces are read in one go, and a ring wholly inside the zone skips the clip. One that
    // covers the window takes the clip, which counts its crossings.
    if (typeid(area) == typeid(CGeoPix_Face_Area))
    {
        bool leaves = false;
        if (ProjectFaceInsideZone(areas, static_cast<const CGeoPix_Face_Area&>(area).GetFace(), leaves))
            return !areas.IsEmpty();
        thread_local std::vector<geo::SCylPoint> vertices;
        bool covers = false;
        if (!static_cast<const CGeoPix_Face_Area&>(area).GetVertices(m_visible, m_clientZone.covering,
                                                                     m_drawingZone.covering, vertices, covers))
            return false;
        // A face whose every vertex was read and found leaving the zone is the clip's at once; the ring
        // sweep would only read the same vertices again.
        if (!covers && !leaves && ProjectRingInsideZone(areas, vertices))
            return !areas.IsEmpty();
        std::size_t next = 0;
        return ProjectChartAreaFrom(areas, border, static_cast<int>(vertices.size()), covers, [&](geo::SCylPoint& p) {
            if (next == vertices.size())
                return false;
            p = vertices[next++];
            return true;
        });
    }
    // The enumerator is the area's own cursor: asking for it moves the cursor, not the area's vertices.
    const auto* result = const_cast<geo::CVectorChartArea&>(area).GetVertexEnumerator(
        m_visible, m_clientZone.covering, m_drawingZone.covering);
    if (result == nullptr || result->enumerator == nullptr)
        return false;
    return ProjectChartAreaFrom(areas, border, result->vertexCount, result->covers,
                                [enumerator = result->enumerator](geo::SCylPoint& p) { return enumerator->Next(p); });
}

template <class Policy>
bool CGeoPix_Cylindrical<Policy>::ProjectChartAreaWithOutline(CPixelPolygons& areas, CPixelPolylines& outline,
                                                              const geo::CVectorChartArea& area) const
{
    areas.Clear();
    outline.Clear();
    return ProjectChartAreaInto(areas, &outline, area);
}

template <class Policy>
bool CGeoPix_Cylindrical<Policy>::ProjectChartArea(CPixelPolygons& areas, const geo::CVectorChartArea& area) const
{
    areas.Clear();
    return ProjectChartAreaInto(areas, nullptr, area);
}

template <class Policy>
void CGeoPix_Cylindrical<Policy>::ProjectRingPiece(CPixelPolygons& areas, const std::vector<pvc::CGeoPoint>& ring) const
{
    if (ring.size() < 3)
        return;
    CPixelAreaBuilder builder;
    builder.Begin(m_drawingZone.pixels, m_rotationVector, ring.size());
    const SClipVertex first = MakeClipVertex(geo::ToCylPoint(ring[0]), m_drawingZone);
    const geo::SPixelF start = ClipVertexToPixelF(first);
    if (Finite(start))
        builder.MoveTo(start);
    SClipVertex previous = first;
    for (std::size_t i = 1; i < ring.size(); ++i)
    {
        const SClipVertex current = MakeClipVertex(geo::ToCylPoint(ring[i]), m_drawingZone);
        AddAreaSegment(builder, previous, current, m_drawingZone, true);
        previous = current;
    }
    AddAreaSegment(builder, previous, first, m_drawingZone, true);
    builder.Finish(areas);
}

template <class Policy>
void CGeoPix_Cylindrical<Policy>::ProjectPieceWithOutline(CPixelPolygons& areas, CPixelPolylines& outline,
                                                          std::size_t vertexCount, const EdgeSource& edge) const
{
    if (vertexCount == 0)
        return;
    const SClipZone& zone = m_drawingZone;
    CPixelAreaBuilder builder;
    builder.Begin(zone.pixels, m_rotationVector, 2 * vertexCount);
    std::vector<pvc::CGeoPoint> points;
    std::vector<geo::SCylPoint> run;
    bool started = false;
    bool closeOutline = false;
    SClipVertex first;
    SClipVertex previous;
    for (std::size_t i = 0; i < vertexCount; ++i)
    {
        points.clear();
        const bool shown = edge(i, points);
        for (const auto& point : points)
        {
            const SClipVertex v = MakeClipVertex(geo::ToCylPoint(point), zone);
            if (!started)
            {
                started = true;
                first = v;
                const geo::SPixelF start = ClipVertexToPixelF(v);
                if (Finite(start))
                    builder.MoveTo(start);
                if (shown && v.zoneCode == 0)
                {
                    run.push_back(v.position);
                    closeOutline = true;
                }
            }
            else if (shown)
            {
                if (run.empty() && previous.zoneCode == 0)
                    run.push_back(previous.position);
                AddLineSegment(outline, run, previous, v, zone);
                AddAreaSegment(builder, previous, v, zone, true);
            }
            else
            {
                FlushRun(outline, run);
                AddAreaSegment(builder, previous, v, zone, true);
            }
            previous = v;
        }
    }
    if (!started)
        return;
    FlushRun(outline, run);
    if (closeOutline)
    {
        if (previous.zoneCode == 0)
            run.push_back(previous.position);
        AddLineSegment(outline, run, previous, first, zone);
        FlushRun(outline, run);
    }
    AddAreaSegment(builder, previous, first, zone, true);
    builder.Finish(areas);
}

template <class Policy>
bool CGeoPix_Cylindrical<Policy>::ProjectCylPolygonWithOutline(CPixelPolygons& areas, CPixelPolylines& outline,
                                                               const geo::CCylPolygon& polygon) const
{
    areas.Clear();
    geo::CCylPolygon pieces[2];
    const int count = polygon.ClipToRect(pieces[0], pieces[1], m_drawingZone.covering);
    const double tolerance = EdgeTolerance(m_scale, pvc::Metres(m_pixelSize));
    for (int i = 0; i < count; ++i)
    {
        const auto& vertices = pieces[i].GetVertices();
        ProjectPieceWithOutline(areas, outline, vertices.size(), [&](std::size_t v, std::vector<pvc::CGeoPoint>& points) {
            const std::size_t from = v == 0 ? vertices.size() - 1 : v - 1;
            geo::DensifyCylEdge(points, vertices[from].position, vertices[v].position, tolerance);
            return vertices[from].shown;
        });
    }
    return !areas.IsEmpty();
}

template <class Policy>
bool CGeoPix_Cylindrical<Policy>::ProjectCylPolygon(CPixelPolygons& areas, const geo::CCylPolygon& polygon) const
{
    areas.Clear();
    geo::CCylPolygon pieces[2];
    const int count = polygon.ClipToRect(pieces[0], pieces[1], m_drawingZone.covering);
    std::vector<pvc::CGeoPoint> ring;
    for (int i = 0; i < count; ++i)
    {
        pieces[i].Densify(ring, EdgeTolerance(m_scale, pvc::Metres(m_pixelSize)));
        ProjectRingPiece(areas, ring);
    }
    return !areas.IsEmpty();
}

template <class Policy>
bool CGeoPix_Cylindrical<Policy>::ProjectParametricInto(CPixelPolygons& areas, CPixelPolylines* outline,
                                                        const geo::CGeoArea_Parametric& area) const
{
    // The outline is appended to, as for coverage polygons.
    areas.Clear();
    std::vector<geo::CGeoArea_Parametric> clipped;
    const geo::CGeoArea_Parametric* sections = &area;
    std::size_t count = 1;
    pvc::CGeoPoint reference;
    reference.SetLatLon(0, 0, pvc::CGeoPoint::Geodetic, pvc::CAngle::Degrees, true);
    if (!m_viewArea.IsEmpty())
    {
        if (!area.Intersect(clipped, m_viewArea))
            return false;
        sections = clipped.data();
        count = clipped.size();
        reference = m_viewArea.GetCentre();
    }
    const double tolerance = static_cast<std::uint32_t>(m_scale) * pvc::Metres(m_pixelSize) * 0.3;
    std::vector<pvc::CGeoPoint> ring;
    for (std::size_t k = 0; k < count; ++k)
    {
        const auto& vertices = sections[k].GetVertices();
        if (outline == nullptr)
        {
            sections[k].GetOutlinePoints(ring, tolerance, reference);
            ProjectRingPiece(areas, ring);
            continue;
        }
        ProjectPieceWithOutline(areas, *outline, vertices.size(), [&](std::size_t v, std::vector<pvc::CGeoPoint>& points) {
            const auto& from = vertices[v == 0 ? vertices.size() - 1 : v - 1];
            geo::CGeoArea_Parametric::AppendEdgePoints(from, points, vertices[v], tolerance, reference);
            // An arc gives its start as well; the previous edge already ended there.
            if (from.isSmallCircle && !points.empty())
                points.erase(points.begin());
            return from.outline;
        });
    }
    return !areas.IsEmpty();
}

template <class Policy>
bool CGeoPix_Cylindrical<Policy>::ProjectParametricAreaWithOutline(CPixelPolygons& areas, CPixelPolylines& outline,
                                                                   const geo::CGeoArea_Parametric& area) const
{
    return ProjectParametricInto(areas, &outline, area);
}

template <class Policy>
bool CGeoPix_Cylindrical<Policy>::ProjectParametricArea(CPixelPolygons& areas, const geo::CGeoArea_Parametric& area) const
{
    return ProjectParametricInto(areas, nullptr, area);
}

template <class Policy>
bool CGeoPix_Cylindrical<Policy>::ProjectRhumbInto(CPixelPolygons& areas, CPixelPolylines* outline,
                                                   const geo::CGeoArea_Rhumb& polygon) const
{
    areas.Clear();
    geo::CGeoArea_Rhumb pieces[2];
    const int count = polygon.Clip(pieces[0], pieces[1], m_drawingZone.covering);
    const double tolerance = EdgeTolerance(m_scale, pvc::Metres(m_pixelSize));
    std::vector<pvc::CGeoPoint> ring;
    for (int i = 0; i < count; ++i)
    {
        const auto& vertices = pieces[i].GetVertices();
        if (outline == nullptr)
        {
            pieces[i].GetOutlinePoints(ring, &tolerance);
            ProjectRingPiece(areas, ring);
            continue;
        }
        ProjectPieceWithOutline(areas, *outline, vertices.size(), [&](std::size_t v, std::vector<pvc::CGeoPoint>& points) {
            const auto& from = vertices[v == 0 ? vertices.size() - 1 : v - 1];
            geo::CGeoArea_Rhumb::AppendEdgePoints(from, points, vertices[v].point, &tolerance);
            return from.outline != 0;
        });
    }
    return !areas.IsEmpty();
}

template <class Policy>
bool CGeoPix_Cylindrical<Policy>::ProjectRhumbPolygonWithOutline(CPixelPolygons& areas, CPixelPolylines& outline,
                                                                 const geo::CGeoArea_Rhumb& polygon) const
{
    return ProjectRhumbInto(areas, &outline, polygon);
}

template <class Policy>
bool CGeoPix_Cylindrical<Policy>::ProjectRhumbPolygon(CPixelPolygons& areas, const geo::CGeoArea_Rhumb& polygon) const
{
    return ProjectRhumbInto(areas, nullptr, polygon);
}

#define ZV_INSTANTIATE_AREAS(P)                                                                                    \
    template void CGeoPix_Cylindrical<P>::AddAreaSegment(CPixelAreaBuilder&, const SClipVertex&, const SClipVertex&, \
                                                         const SClipZone&, bool) const;                             \
    template bool CGeoPix_Cylindrical<P>::ProjectRingInsideZone(CPixelPolygons&, std::span<const geo::SCylPoint>)   \
        const;                                                                                                     \
    template bool CGeoPix_Cylindrical<P>::ProjectFaceInsideZone(CPixelPolygons&, const CFace&, bool&) const;       \
    template bool CGeoPix_Cylindrical<P>::ProjectChartAreaInto(CPixelPolygons&, CPixelPolylines*,                   \
                                                               const geo::CVectorChartArea&) const;                 \
    template bool CGeoPix_Cylindrical<P>::ProjectChartAreaWithOutline(CPixelPolygons&, CPixelPolylines&,            \
                                                                      const geo::CVectorChartArea&) const;          \
    template bool CGeoPix_Cylindrical<P>::ProjectChartArea(CPixelPolygons&, const geo::CVectorChartArea&) const;    \
    template void CGeoPix_Cylindrical<P>::ProjectRingPiece(CPixelPolygons&, const std::vector<pvc::CGeoPoint>&) const; \
    template void CGeoPix_Cylindrical<P>::ProjectPieceWithOutline(CPixelPolygons&, CPixelPolylines&, std::size_t,   \
                                                                  const EdgeSource&) const;                        \
    template bool CGeoPix_Cylindrical<P>::ProjectParametricInto(CPixelPolygons&, CPixelPolylines*,                  \
                                                                const geo::CGeoArea_Parametric&) const;             \
    template bool CGeoPix_Cylindrical<P>::ProjectParametricAreaWithOutline(CPixelPolygons&, CPixelPolylines&,       \
                                                                           const geo::CGeoArea_Parametric&) const;  \
    template bool CGeoPix_Cylindrical<P>::ProjectParametricArea(CPixelPolygons&, const geo::CGeoArea_Parametric&) const; \
    template bool CGeoPix_Cylindrical<P>::ProjectRhumbInto(CPixelPolygons&, CPixelPolylines*,                       \
                                                           const geo::CGeoArea_Rhumb&) const;                       \
    template bool CGeoPix_Cylindrical<P>::ProjectRhumbPolygonWithOutline(CPixelPolygons&, CPixelPolylines&,         \
                                                                         const geo::CGeoArea_Rhumb&) const;         \
    template bool CGeoPix_Cylindrical<P>::ProjectRhumbPolygon(CPixelPolygons&, const geo::CGeoArea_Rhumb&) const;   \
    template bool CGeoPix_Cylindrical<P>::ProjectCylPolygonWithOutline(CPixelPolygons&, CPixelPolylines&,           \
                                                                       const geo::CCylPolygon&) const;              \
    template bool CGeoPix_Cylindrical<P>::ProjectCylPolygon(CPixelPolygons&, const geo::CCylPolygon&) const;
ZV_INSTANTIATE_AREAS(CGeoPix_Cylindrical_ProjectionPolicyCyl)
ZV_INSTANTIATE_AREAS(CGeoPix_Cylindrical_ProjectionPolicyMercatorWGS84)
#undef ZV_INSTANTIATE_AREAS
} // namespace vc
