// Line projection of the cylindrical views: chart lines clipped to the extent zone in latitude and
// unwrapped longitude, geographic lines by adaptive subdivision, both split where they cross the meridian
// opposite the centre so nothing is drawn the long way round.
#include "vc/GeoPixCylindrical.h"

#include "geo/GeoLine.h"
#include "geo/VectorChart.h"
#include "vc/GeoPixAdaptors.h"
#include "vc/PixelPolylines.h"
#include "vc/PixelSegmentClip.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <typeinfo>

namespace vc
{
namespace
{
// Added or taken off once to bring an unwrapped longitude back into the signed range: 2000000000
// becomes -1600000001.
constexpr std::int64_t LineUnwrapShift = 3600000001;
__extension__ typedef __int128 Int128;

// Makes a single shift, so the input may be at most about one turn out of range. The clamp keeps
// the narrowing defined for anything further out.
std::int32_t WrapOnce(std::int64_t lon) noexcept
{
    if (lon > geo::Lon180)
        lon -= LineUnwrapShift;
    else if (lon < -geo::Lon180)
        lon += LineUnwrapShift;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(lon, INT32_MIN, INT32_MAX));
}

// Limits only to what 32 bits hold, not to the poles.
std::int32_t ClampLat(std::int64_t lat) noexcept
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(lat, INT32_MIN, INT32_MAX));
}

// a + (b - a) * num / den in 128 bits, truncated; the operands are up to about 2^33.
std::int64_t Interpolate(std::int64_t a, std::int64_t b, std::int64_t num, std::int64_t den) noexcept
{
    // Two operands of 2^33 multiply to 2^66, which 64 bits cannot hold. The caller must rule out
    // den == 0. Truncation is towards a: from 10 to 0 at 1/3 the step is -3 and the result 7.
    const auto v = static_cast<Int128>(b - a) * num / den;
    return a + static_cast<std::int64_t>(v);
}

bool FinitePixel(const geo::SPixelF& p) noexcept { return std::isfinite(p.x) && std::isfinite(p.y); }

// The line sweeps' thinning of n >= 2 pixels in place, as FlushRun adds one run to an empty output: the
// first two points, then each point that moves 0.3 pixel or more from the last one kept (AddNextSegment's
// test); the count kept. Without a branch per point, as nearly every line of a pass is kept whole.
// finite is cleared when any of the n is not.
[[gnu::always_inline]] inline std::size_t ThinSweep(geo::SPixelF* points, std::size_t n, bool& finite) noexcept
{
    const bool firstFinite = FinitePixel(points[0]);
    const bool secondFinite = FinitePixel(points[1]);
    // Bitwise operators rather than short-circuit ones, so that no branch is needed.
    bool all = firstFinite & secondFinite;
    std::size_t count = 2;
    for (std::size_t i = 2; i < n; ++i)
    {
        const geo::SPixelF q = points[i];
        const geo::SPixelF last = points[count - 1];
        all &= FinitePixel(q);
        // Each point is written behind the last one kept, but only counted if it is far enough
        // away; otherwise the next point overwrites it. With equal y and x of 0, 10, 10.2, 10.4,
        // the 10.2 is written at index 2 and not counted, then 10.4 replaces it and the count
        // becomes 3. As count never exceeds i, no unread point is lost.
        points[count] = q;
        const bool nearX = std::abs(q.x - last.x) <= 0.3f;
        const bool nearY = std::abs(q.y - last.y) <= 0.3f;
        count += !(nearX & nearY);
    }
    finite &= all;
    return count;
}
} // namespace

// Codes the sides of the zone a vertex lies beyond: 1 north, 2 south, 4 east, 8 west, so 5 is
// beyond the north-east corner. Longitude is compared unwrapped, because the zone may reach past
// the antimeridian. A vertex exactly on a limit counts as inside.
template <class Policy>
[[gnu::always_inline]] inline typename CGeoPix_Cylindrical<Policy>::SClipVertex
CGeoPix_Cylindrical<Policy>::ClipVertexInLine(std::int32_t lat, std::int64_t unwrappedLon,
                                              const SClipZone& zone) const noexcept
{
    SClipVertex v;
    v.position = {lat, WrapOnce(unwrappedLon)};
    v.unwrappedLon = unwrappedLon;
    if (lat > zone.covering.north)
        v.zoneCode |= 1;
    if (lat < zone.covering.south)
        v.zoneCode |= 2;
    if (unwrappedLon > zone.east)
        v.zoneCode |= 4;
    if (unwrappedLon < zone.west)
        v.zoneCode |= 8;
    return v;
}

template <class Policy>
[[gnu::always_inline]] inline typename CGeoPix_Cylindrical<Policy>::SClipVertex
CGeoPix_Cylindrical<Policy>::ClipVertexInLine(const geo::SCylPoint& p, const SClipZone& zone) const noexcept
{
    SClipVertex v = ClipVertexInLine(p.lat, Unwrap(p.lon), zone);
    // The given point replaces the one rebuilt from the unwrapped longitude, so an unclipped
    // vertex keeps its exact coordinates.
    v.position = p;
    return v;
}

template <class Policy>
typename CGeoPix_Cylindrical<Policy>::SClipVertex
CGeoPix_Cylindrical<Policy>::MakeClipVertexUnwrapped(std::int32_t lat, std::int64_t unwrappedLon,
                                                     const SClipZone& zone) const noexcept
{
    return ClipVertexInLine(lat, unwrappedLon, zone);
}

template <class Policy>
typename CGeoPix_Cylindrical<Policy>::SClipVertex
CGeoPix_Cylindrical<Policy>::MakeClipVertex(const geo::SCylPoint& p, const SClipZone& zone) const noexcept
{
    return ClipVertexInLine(p, zone);
}

// Moves q along the line towards r until it meets the zone, first in latitude and then in
// longitude. With r at (0, 0), q at latitude 200 and longitude 100, and limits north 100 and east
// 40, the first step gives (100, 50) and the second (80, 40). If r is outside too, the result can
// still miss the zone, so the caller has to test it.
template <class Policy>
geo::SCylPoint CGeoPix_Cylindrical<Policy>::ClipToZone(const SClipVertex& r, SClipVertex q,
                                                       const SClipZone& zone) const noexcept
{
    // Equal latitudes would divide by zero in the interpolation, so q is then left as it is.
    if ((q.zoneCode & 3) != 0 && q.position.lat != r.position.lat)
    {
        const std::int64_t limit = (q.zoneCode & 1) ? zone.covering.north : zone.covering.south;
        const std::int64_t lon =
            Interpolate(r.unwrappedLon, q.unwrappedLon, limit - r.position.lat,
                        std::int64_t{q.position.lat} - r.position.lat);
        // The vertex is coded afresh, since the move in latitude may have brought the longitude
        // inside or left it beyond a side.
        q = MakeClipVertexUnwrapped(ClampLat(limit), lon, zone);
    }
    if ((q.zoneCode & 12) != 0 && q.unwrappedLon != r.unwrappedLon)
    {
        const std::int64_t limit = (q.zoneCode & 4) ? zone.east : zone.west;
        const std::int64_t lat = Interpolate(r.position.lat, q.position.lat, limit - r.unwrappedLon,
                                             q.unwrappedLon - r.unwrappedLon);
        q = MakeClipVertexUnwrapped(ClampLat(lat), limit, zone);
    }
    return q.position;
}

// Finds where the segment from a to b leaves the zone when it runs over the meridian opposite the
// centre. The result belongs to a's side; the caller swaps the arguments to get the piece at b.
template <class Policy>
geo::SCylPoint CGeoPix_Cylindrical<Policy>::ClipAtAntimeridian(const SClipVertex& a, const SClipVertex& b,
                                                               const SClipZone& zone) const noexcept
{
    const std::int64_t centre = m_centre.lon;
    // b is moved a full turn to a's side, so that both lie on one continuous line. With the centre
    // at 0, a at 175 E and b at 170 W, b becomes 190; if the zone ends at 180, the cut falls a
    // third of the way along.
    std::int64_t bLon = b.unwrappedLon;
    if (a.unwrappedLon >= centre && b.unwrappedLon < centre)
        bLon += geo::FullTurn;
    else if (a.unwrappedLon < centre && b.unwrappedLon > centre)
        bLon -= geo::FullTurn;
    std::int64_t lat = b.position.lat;
    std::int64_t lon = bLon;
    if (bLon != a.unwrappedLon)
    {
        const std::int64_t limit = a.unwrappedLon < centre ? zone.west : zone.east;
        lat = Interpolate(a.position.lat, b.position.lat, limit - a.unwrappedLon, bLon - a.unwrappedLon);
        lon = limit;
    }
    // The cut at the side may lie north or south of the zone. It then slides back along the same
    // line to the latitude limit, which changes the longitude again.
    const bool north = lat > zone.covering.north;
    if ((north || lat < zone.covering.south) && lat != a.position.lat)
    {
        const std::int64_t limit = north ? zone.covering.north : zone.covering.south;
        lon = Interpolate(a.unwrappedLon, lon, limit - a.position.lat, lat - a.position.lat);
        lat = limit;
    }
    // Unwrapped longitudes extend past the antimeridian on the centre's own side, so only that
    // direction needs wrapping back.
    if (centre < 0 && lon < -geo::Lon180)
        lon += LineUnwrapShift;
    else if (centre > 0 && lon > geo::Lon180)
        lon -= LineUnwrapShift;
    return {ClampLat(lat), static_cast<std::int32_t>(std::clamp<std::int64_t>(lon, INT32_MIN, INT32_MAX))};
}

// Projects the collected run, adds it to the output and empties it. A single point makes no
// segment and is dropped. A pixel that is not finite splits the run: A, B, bad, C, D gives the
// segments AB and CD.
template <class Policy>
void CGeoPix_Cylindrical<Policy>::FlushRun(CPixelPolylines& out, std::vector<geo::SCylPoint>& run) const
{
    if (run.size() >= 2)
    {
        // Projected a block at a time, without a call per point; a segment between finite ends is added,
        // and one right after an added segment joins the part that one ended.
        constexpr std::size_t Block = 256;
        // Left unset: a run is mostly a few points, and each entry read has just been written.
        union UBlock
        {
            UBlock() {}
            geo::SPixelF points[Block];
        } block;
        const std::span<geo::SPixelF, Block> pixels(block.points);
        // Carried over from block to block, so the segment between the last point of one block and
        // the first of the next is not lost.
        geo::SPixelF previous{};
        // False before the first point too, so a segment is only ever added from the second point on.
        bool previousFinite = false;
        bool joined = false;
        for (std::size_t start = 0; start < run.size(); start += Block)
        {
            const std::size_t n = std::min(Block, run.size() - start);
            CylToPixelsF(pixels.first(n), std::span(run).subspan(start, n));
            for (std::size_t i = 0; i < n; ++i)
            {
                const geo::SPixelF p = pixels[i];
                const bool finite = FinitePixel(p);
                if (!finite || !previousFinite)
                    joined = false;
                else if (joined)
                    out.AddNextSegment(p);
                else
                {
                    out.AddSegment(previous, p);
                    joined = true;
                }
                previous = p;
                previousFinite = finite;
            }
        }
    }
    run.clear();
}

// Adds the part of segment a to b inside the zone to the run. On entry the run ends with a if a is
// inside the zone and is empty if a is outside; every path leaves the same true for b. Whatever
// leaves the zone is therefore flushed at once, or the next entry would be joined to it by a false
// segment.
template <class Policy>
void CGeoPix_Cylindrical<Policy>::AddLineSegment(CPixelPolylines& out, std::vector<geo::SCylPoint>& run,
                                                 const SClipVertex& a, const SClipVertex& b,
                                                 const SClipZone& zone) const
{
    // More than half a turn apart in unwrapped longitude means that the short way passes over the
    // far meridian, so the segment is drawn as two pieces, one at each side of the view.
    if (std::llabs(b.unwrappedLon - a.unwrappedLon) > geo::Lon180)
    {
        if (a.zoneCode != 0 && b.zoneCode != 0)
            return;
        // Both ends outside has returned already, so this holds when a is inside: its piece is
        // finished at the far meridian before the one at b begins.
        if (!(a.zoneCode != 0 && b.zoneCode == 0))
        {
            run.push_back(ClipAtAntimeridian(a, b, zone));
            FlushRun(out, run);
        }
        if (b.zoneCode != 0)
            return;
        run.push_back(ClipAtAntimeridian(b, a, zone));
        run.push_back(b.position);
        return;
    }
    // A shared bit means both ends lie beyond the same side, so the segment cannot touch the zone.
    if ((a.zoneCode & b.zoneCode) != 0)
        return;
    if (a.zoneCode != 0)
    {
        const geo::SCylPoint p = ClipToZone(b, a, zone);
        // With both ends outside, the line may pass a corner without entering, so the clipped
        // point is only kept if it really lies in the zone. With one end inside there is a
        // crossing and no test is needed.
        if (b.zoneCode == 0 || MakeClipVertex(p, zone).zoneCode == 0)
            run.push_back(p);
    }
    if (b.zoneCode != 0)
    {
        const geo::SCylPoint p = ClipToZone(a, b, zone);
        if (a.zoneCode == 0 || MakeClipVertex(p, zone).zoneCode == 0)
            run.push_back(p);
        FlushRun(out, run);
        return;
    }
    run.push_back(b.position);
}

// Pulls vertices from next until it returns false and joins them into runs. The vertex count is
// only a hint for the allocation; the loop does not rely on it. The output is not cleared here, so
// the caller must do that first.
template <class Policy>
template <class Next>
bool CGeoPix_Cylindrical<Policy>::ProjectChartLineFrom(CPixelPolylines& out, int vertexCount, Next&& next) const
{
    geo::SCylPoint p;
    if (!next(p))
        return false;
    // Kept from line to line: most lines are short and would otherwise each allocate their run.
    thread_local std::vector<geo::SCylPoint> run;
    run.clear();
    // The clamp keeps a negative or absurdly large count from becoming a huge reservation; longer
    // runs simply grow.
    run.reserve(static_cast<std::size_t>(std::clamp(vertexCount, 0, 1 << 20)));
    SClipVertex previous = ClipVertexInLine(p, m_extentZone);
    // Sets up what AddLineSegment expects: the run holds the first vertex only if that vertex is
    // inside.
    if (previous.zoneCode == 0)
        run.push_back(p);
    while (next(p))
    {
        const SClipVertex current = ClipVertexInLine(p, m_extentZone);
        // Inside the zone at both ends and not across the far meridian: AddLineSegment only keeps the end.
        if ((previous.zoneCode | current.zoneCode) == 0 &&
            std::llabs(current.unwrappedLon - previous.unwrappedLon) <= geo::Lon180) [[likely]]
            run.push_back(current.position);
        else
            AddLineSegment(out, run, previous, current, m_extentZone);
        previous = current;
    }
    FlushRun(out, run);
    // A last part of fewer than two points cannot be drawn and is taken off again.
    if (!out.counts.empty() && out.counts.back() < 2)
        out.RemoveLastPoints(static_cast<std::size_t>(out.counts.back()));
    return !out.IsEmpty();
}

// Tries the whole line without clipping and gives a single part on success. The sweep writes
// straight into the output, so its former content is lost, and a failure clears it for the
// clipping path. Fewer than two vertices return before the output is touched.
template <class Policy>
bool CGeoPix_Cylindrical<Policy>::ProjectLineInsideZone(CPixelPolylines& out,
                                                        std::span<const geo::SCylPoint> vertices) const
{
    const std::size_t n = vertices.size();
    if (n < 2)
        return false;
    // Projected in place, then thinned behind.
    std::vector<geo::SPixelF>& points = out.points;
    points.resize(n);
    bool inside = true;
    // Starts from the first vertex's own longitude, as there is no vertex before it to compare
    // with.
    std::int64_t previousLon = Unwrap(vertices.front().lon);
    for (std::size_t i = 0; i < n; ++i)
        points[i] = SweepVertex(vertices[i], previousLon, inside);
    bool finite = true;
    const std::size_t count = ThinSweep(points.data(), n, finite);
    // A pixel that is not finite breaks the line: the clip places the pieces.
    if (!(inside & finite))
    {
        out.Clear();
        return false;
    }
    points.resize(count);
    out.counts.assign(1, static_cast<std::int32_t>(count));
    return true;
}

// As ProjectLineInsideZone, but reads the edge's nodes and middle positions without copying them
// into a list first. The output must be empty on entry, because points and count are appended as
// one part. On failure it is left untouched.
template <class Policy>
bool CGeoPix_Cylindrical<Policy>::ProjectEdgeInsideZone(CPixelPolylines& out, const CEdge& edge,
                                                        bool forwards) const
{
    // An edge of the pass has a handful of vertices: its pixels go to a buffer on the stack, and only
    // those kept to the line.
    constexpr std::size_t Most = 64;
    const std::vector<geo::SCylPoint>& middle = edge.GetPositions();
    const std::size_t k = middle.size();
    // Two of the 64 places belong to the end nodes, leaving 62 for the middle vertices.
    if (k > Most - 2)
        return false;
    // The vertices as CGeoPix_Edge_Line gives them: a missing node as the unset pair.
    const CNode* const startNode = edge.GetStartNode();
    const CNode* const endNode = edge.GetEndNode();
    const geo::SCylPoint start = startNode ? startNode->GetPosition() : geo::SCylPoint{};
    const geo::SCylPoint end = endNode ? endNode->GetPosition() : geo::SCylPoint{};
    const geo::SCylPoint first = forwards ? start : end;
    const geo::SCylPoint last = forwards ? end : start;
    // Left unset: each entry read has just been written.
    union UBuffer
    {
        UBuffer() {}
        geo::SPixelF pixels[Most];
    } buffer;
    geo::SPixelF* const pixels = buffer.pixels;
    bool inside = true;
    std::int64_t previousLon = Unwrap(first.lon);
    pixels[0] = SweepVertex(first, previousLon, inside);
    const geo::SCylPoint* const positions = middle.data();
    if (forwards)
        for (std::size_t i = 0; i < k; ++i)
            pixels[i + 1] = SweepVertex(positions[i], previousLon, inside);
    else
        for (std::size_t i = 0; i < k; ++i)
            pixels[i + 1] = SweepVertex(positions[k - 1 - i], previousLon, inside);
    pixels[k + 1] = SweepVertex(last, previousLon, inside);
    if (!inside)
        return false;
    bool finite = true;
    // There are at least the two node pixels even when the middle is empty, which satisfies the
    // minimum of ThinSweep.
    const std::size_t count = ThinSweep(pixels, k + 2, finite);
    if (!finite)
        return false;
    // One at a time into the emptied output: the few points of an edge cost less so than through a
    // vector call made for many.
    for (std::size_t i = 0; i < count; ++i)
        out.points.push_back(pixels[i]);
    out.counts.push_back(static_cast<std::int32_t>(count));
    return true;
}

// Tries the cheapest way first and falls back to the clip. Each attempt that fails leaves the
// output empty, which the next one relies on. False means that nothing is to be drawn.
template <class Policy>
bool CGeoPix_Cylindrical<Policy>::ProjectChartLine(CPixelPolylines& out, const geo::CVectorChartLine& line) const
{
    out.Clear();
    // The pass's edges are read straight from the edge, and one wholly inside the zone skips the clip.
    if (typeid(line) == typeid(CGeoPix_Edge_Line))
    {
        const auto& edgeLine = static_cast<const CGeoPix_Edge_Line&>(line);
        if (!edgeLine.GetEdge().GetBoundingCylRect().Intersects(m_extentZone.covering))
            return false;
        if (ProjectEdgeInsideZone(out, edgeLine.GetEdge(), edgeLine.IsForwards()))
            return true;
        thread_local std::vector<geo::SCylPoint> vertices;
        if (!edgeLine.GetVertices(m_extentZone.covering, vertices))
            return false;
        // This catches edges wholly inside the zone that have too many vertices for the stack
        // buffer.
        if (ProjectLineInsideZone(out, vertices))
            return true;
        std::size_t next = 0;
        return ProjectChartLineFrom(out, static_cast<int>(vertices.size()), [&](geo::SCylPoint& p) {
            if (next == vertices.size())
                return false;
            p = vertices[next++];
            return true;
        });
    }
    // The enumerator is the line's own cursor: asking for it moves the cursor, not the line's vertices.
    const auto* result = const_cast<geo::CVectorChartLine&>(line).GetVertexEnumerator(m_extentZone.covering);
    if (result == nullptr || result->enumerator == nullptr)
        return false;
    return ProjectChartLineFrom(out, result->vertexCount,
                                [enumerator = result->enumerator](geo::SCylPoint& p) { return enumerator->Next(p); });
}

// Keeps the three forms of a point together: the geographic one for finding midpoints, the
// cylindrical one for the crossing test and the pixel for measuring. Both halves of a span share
// the node, so it is computed once.
template <class Policy>
typename CGeoPix_Cylindrical<Policy>::SLineNode
CGeoPix_Cylindrical<Policy>::MakeLineNode(const pvc::CGeoPoint& point) const noexcept
{
    SLineNode n;
    n.point = point;
    n.position = geo::ToCylPoint(point);
    n.pixel = CylToPixelF(n.position);
    return n;
}

// Draws the span as a straight segment if it is flat enough on screen, otherwise halves it at the
// line's midpoint and recurses. The budget bounds the depth: each call passes on a smaller one,
// and at 0 the span is drawn as it is. The first half is handled before the second, so segments
// come out in order along the line.
template <class Policy>
void CGeoPix_Cylindrical<Policy>::ProjectGeoLineSpan(CPixelPolylines& out, const geo::CGeoLine& line,
                                                     const SLineNode& na, const SLineNode& nb,
                                                     double previousDeviation, std::int32_t budget) const
{
    const geo::RECT& z = m_extentZone.pixels;
    const SPixelClipRect clip{z.left, z.top, static_cast<std::int32_t>(std::int64_t{z.right} - z.left),
                              static_cast<std::int32_t>(std::int64_t{z.bottom} - z.top)};
    // A span over the far meridian is never drawn itself, as its straight segment would cross the
    // whole view.
    const bool crossing = std::llabs(Unwrap(nb.position.lon) - Unwrap(na.position.lon)) > geo::Lon180;
    if (budget <= 0)
    {
        if (!crossing)
            AddClippedPixelSegment(out, clip, na.pixel, nb.pixel);
        return;
    }
    const double ddx = static_cast<double>(nb.pixel.x) - na.pixel.x;
    const double ddy = static_cast<double>(nb.pixel.y) - na.pixel.y;
    const double chord2 = ddx * ddx + ddy * ddy;
    // Below 10 pixels a chord is not refined further. A budget of 1000 is exempt, so such a line
    // gets at least one midpoint even when its ends fall close together on screen.
    if (chord2 < 100 && budget <= 999)
    {
        if (!crossing)
            AddClippedPixelSegment(out, clip, na.pixel, nb.pixel);
        return;
    }
    // A span whose pixels are not finite cannot be placed; halving it again would not help.
    if (!(chord2 == chord2) || !std::isfinite(chord2))
        return;
    const SLineNode m = MakeLineNode(line.GetMidPoint(na.point, nb.point));
    const std::int32_t h = budget - 1;
    if (crossing)
    {
        // Halving goes on until the ends are less than 10 units apart, directly or round the turn.
        // Of the two halves the one still crossing is narrowed again, while the other is drawn in
        // the normal way. Even halving takes 100000000 units below 10 in 24 steps, and the tiny
        // span left over is not drawn.
        const std::int64_t d = std::llabs(std::int64_t{nb.position.lon} - na.position.lon);
        if (budget > 999 || (d >= 10 && d <= 3599999990))
        {
            ProjectGeoLineSpan(out, line, na, m, previousDeviation, h);
            ProjectGeoLineSpan(out, line, m, nb, previousDeviation, h);
        }
        return;
    }
    const SSpanHalves halves = DecideSpanHalves(na.pixel, m.pixel, nb.pixel, z, budget, previousDeviation);
    const bool keepFirst = halves.keepFirst;
    const bool keepSecond = halves.keepSecond;
    const double dev2 = halves.deviation2;
    // Both this span and the one it came from must be nearly straight. One test alone would accept
    // a curve that happens to meet its chord at the midpoint. A negative previous value marks the
    // first span, which therefore cannot stop here.
    if (dev2 < 4 && previousDeviation >= 0 && previousDeviation < 4)
    {
        if (keepFirst)
            AddClippedPixelSegment(out, clip, na.pixel, m.pixel);
        if (keepSecond)
            AddClippedPixelSegment(out, clip, m.pixel, nb.pixel);
        return;
    }
    if (keepFirst && keepSecond)
    {
        const double first = std::hypot(static_cast<double>(m.pixel.x) - na.pixel.x, static_cast<double>(m.pixel.y) - na.pixel.y);
        const double second = std::hypot(static_cast<double>(nb.pixel.x) - m.pixel.x, static_cast<double>(nb.pixel.y) - m.pixel.y);
        // The longer half on screen keeps almost the whole budget and the shorter gets half of it:
        // 999 becomes 998 and 499. This limits the work spent on short pieces.
        const bool firstLonger = first >= second;
        ProjectGeoLineSpan(out, line, na, m, dev2, firstLonger ? h : budget / 2);
        ProjectGeoLineSpan(out, line, m, nb, dev2, firstLonger ? budget / 2 : h);
    }
    else if (keepFirst)
        ProjectGeoLineSpan(out, line, na, m, dev2, h);
    else if (keepSecond)
        ProjectGeoLineSpan(out, line, m, nb, dev2, h);
}

template <class Policy>
bool CGeoPix_Cylindrical<Policy>::ProjectGeoLine(CPixelPolylines& out, const geo::CGeoLine& line) const
{
    out.Clear();
    if (!line.IsValid())
        return false;
    const SLineNode na = MakeLineNode(line.GetStart());
    const SLineNode nb = MakeLineNode(line.GetEnd());
    const int kind = line.NeedsInterpolation();
    // Kind 0 has no budget, so it becomes one straight segment, or nothing if it crosses the far
    // meridian. Kind 1 starts at 999 and any other at 1000, which forces the first halving. The
    // negative deviations keep the first span from being accepted at once.
    const std::int32_t budget = kind == 0 ? 0 : (kind == 1 ? 999 : 1000);
    const double deviation = kind == 0 ? 0 : (kind == 1 ? -1 : -4);
    ProjectGeoLineSpan(out, line, na, nb, deviation, budget);
    if (!out.counts.empty() && out.counts.back() < 2)
        out.RemoveLastPoints(static_cast<std::size_t>(out.counts.back()));
    return !out.IsEmpty();
}

// Gives the pixel boxes of an area, two if it is split. Mode 0 splits at the meridian opposite the
// centre, mode 1 intersects with the drawing zone, and any other mode returns false. Boxes not
// filled stay at -1 on all sides.
template <class Policy>
bool CGeoPix_Cylindrical<Policy>::CylRectToPixelRects(geo::RECT& first, geo::RECT& second, const geo::SCylRect& area,
                                                      std::int32_t mode) const
{
    first = second = geo::RECT{-1, -1, -1, -1};
    geo::SCylRect sections[2];
    int count = 0;
    if (mode == 0)
    {
        const std::int32_t c = m_centre.lon;
        const std::int32_t opposite = c > 0 ? c - geo::Lon180 : c + geo::Lon180;
        // The latitude is the middle of the area, so only the longitude decides. Halving before
        // adding keeps the sum within 32 bits.
        if (!area.Contains(geo::SCylPoint{area.north / 2 + area.south / 2, opposite}))
        {
            sections[0] = area;
            count = 1;
        }
        else
        {
            // The two sections meet at the opposite meridian with a gap of 10 units.
            const std::int64_t west = c > -5 ? std::int64_t{c} - 1799999995 : std::int64_t{c} + 1800000005;
            const std::int64_t east = c > 5 ? std::int64_t{c} - 1800000005 : std::int64_t{c} + 1799999995;
            sections[0].Set(area.north, area.south, area.east, static_cast<std::int32_t>(west), 10000000);
            sections[1].Set(area.north, area.south, static_cast<std::int32_t>(east), area.west, 10000000);
            count = 2;
        }
    }
    else if (mode == 1)
    {
        count = area.Intersect(sections[0], sections[1], m_drawingZone.covering);
    }
    if (count <= 0 || area.IsEmpty())
        return false;
    for (int i = 0; i < count; ++i)
    {
        const geo::SCylRect& r = sections[i];
        const geo::SCylPoint corners[4] = {{r.north, r.west}, {r.north, r.east}, {r.south, r.east}, {r.south, r.west}};
        // Starts inside out, so the first corner sets all four sides.
        geo::RECT box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
        for (const auto& corner : corners)
        {
            const geo::POINT p = CylToPixel(corner);
            box.left = std::min(box.left, p.x);
            box.top = std::min(box.top, p.y);
            box.right = std::max(box.right, p.x);
            box.bottom = std::max(box.bottom, p.y);
        }
        // Right and bottom lie one past the largest pixel; at the largest integer they stay put
        // instead of overflowing.
        box.right = box.right == INT32_MAX ? INT32_MAX : box.right + 1;
        box.bottom = box.bottom == INT32_MAX ? INT32_MAX : box.bottom + 1;
        (i == 0 ? first : second) = box;
    }
    return true;
}

// The member templates are defined in this source file, so other units can only link to what is
// instantiated here. A member added above and called from elsewhere needs its own entry.
// ProjectChartLineFrom needs none, as its callers are here and instantiate it with their own
// lambdas.
#define ZV_INSTANTIATE_LINES(P)                                                                                    \
    template bool CGeoPix_Cylindrical<P>::ProjectChartLine(CPixelPolylines&, const geo::CVectorChartLine&) const;   \
    template bool CGeoPix_Cylindrical<P>::ProjectLineInsideZone(CPixelPolylines&, std::span<const geo::SCylPoint>)  \
        const;                                                                                                     \
    template bool CGeoPix_Cylindrical<P>::ProjectEdgeInsideZone(CPixelPolylines&, const CEdge&, bool) const;        \
    template bool CGeoPix_Cylindrical<P>::ProjectGeoLine(CPixelPolylines&, const geo::CGeoLine&) const;              \
    template bool CGeoPix_Cylindrical<P>::CylRectToPixelRects(geo::RECT&, geo::RECT&, const geo::SCylRect&,           \
                                                              std::int32_t) const;                                   \
    template CGeoPix_Cylindrical<P>::SClipVertex CGeoPix_Cylindrical<P>::MakeClipVertex(                          \
        const geo::SCylPoint&, const SClipZone&) const noexcept;                                                  \
    template CGeoPix_Cylindrical<P>::SClipVertex CGeoPix_Cylindrical<P>::MakeClipVertexUnwrapped(                 \
        std::int32_t, std::int64_t, const SClipZone&) const noexcept;                                             \
    template CGeoPix_Cylindrical<P>::SClipVertex CGeoPix_Cylindrical<P>::ClipVertexInLine(                        \
        const geo::SCylPoint&, const SClipZone&) const noexcept;                                                  \
    template CGeoPix_Cylindrical<P>::SClipVertex CGeoPix_Cylindrical<P>::ClipVertexInLine(                        \
        std::int32_t, std::int64_t, const SClipZone&) const noexcept;                                             \
    template geo::SCylPoint CGeoPix_Cylindrical<P>::ClipToZone(const SClipVertex&, SClipVertex, const SClipZone&)   \
        const noexcept;                                                                                            \
    template geo::SCylPoint CGeoPix_Cylindrical<P>::ClipAtAntimeridian(const SClipVertex&, const SClipVertex&,      \
                                                                       const SClipZone&) const noexcept;           \
    template void CGeoPix_Cylindrical<P>::FlushRun(CPixelPolylines&, std::vector<geo::SCylPoint>&) const;           \
    template void CGeoPix_Cylindrical<P>::AddLineSegment(CPixelPolylines&, std::vector<geo::SCylPoint>&,            \
                                                         const SClipVertex&, const SClipVertex&, const SClipZone&)  \
        const;                                                                                                     \
    template CGeoPix_Cylindrical<P>::SLineNode CGeoPix_Cylindrical<P>::MakeLineNode(const pvc::CGeoPoint&)         \
        const noexcept;                                                                                            \
    template void CGeoPix_Cylindrical<P>::ProjectGeoLineSpan(CPixelPolylines&, const geo::CGeoLine&,                \
                                                             const SLineNode&, const SLineNode&, double,           \
                                                             std::int32_t) const;
// One line per projection policy; a new policy needs its own before its line projection will link.
ZV_INSTANTIATE_LINES(CGeoPix_Cylindrical_ProjectionPolicyCyl)
ZV_INSTANTIATE_LINES(CGeoPix_Cylindrical_ProjectionPolicyMercatorWGS84)
#undef ZV_INSTANTIATE_LINES
} // namespace vc
