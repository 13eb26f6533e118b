// Clipping of rhumb-line areas: Sutherland-Hodgman in (longitude, isometric latitude), where rhumb lines
// are straight; arcs are cut where they meet a side, found by a few Newton-like steps.

#include "geo/GeoAreaRhumb.h"

#include "geo/LatLonDegrees.h"
#include "geo/RhumbLine.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace geo
{
namespace
{
using namespace degrees;
using pvc::CGeoPoint;
using Impl = CGeoLine_Rhumb_Impl;
using CArcPoint = CGeoArea_Rhumb::CArcPoint;

// An outcode has one low bit for each side an edge reaches beyond, and the same bit shifted left
// by eight when the edge lies wholly beyond that side. North is 0x1 and 0x100, then south, east
// and west follow. This mask picks the four wholly-beyond bits.
constexpr std::uint32_t WhollyBits = 0xF00;
// The side numbers double as shift counts: 0x101 << East is 0x404, both east bits. They must stay
// consecutive and in step with the bits RectOutcode sets, since ClipSides loops from North to
// West.
constexpr int North = 0;
constexpr int South = 1;
constexpr int East = 2;
constexpr int West = 3;
// How far a solved crossing's distance from the centre may be from the radius and still be
// accepted.
constexpr double MatchMetres = 1;
// When the steps run out a solver returns nothing, and its caller then reports no crossing on that
// side.
constexpr int MaxEvaluations = 10;

double PsiOfLatitude(double latitude)
{
    CGeoPoint p;
    p.SetLatLon(latitude, 0, CGeoPoint::Geodetic, Deg, false);
    return Psi(p);
}

// Derives both latitude forms into the point itself: the clip reads them many times, and a point
// lacking one would derive it again on every read.
void Prime(CGeoPoint& p)
{
    p.GetLatitude(CGeoPoint::Geodetic, Deg);
    p.GetLatitude(CGeoPoint::Isometric, Deg);
}

// Crossings with a meridian, and rhumb-line crossings, are computed in isometric latitude, so the
// point is set from that form directly.
CGeoPoint IsometricPoint(double psi, double longitude, bool normalise)
{
    CGeoPoint p;
    p.SetLatLon(psi, longitude, CGeoPoint::Isometric, Deg, normalise);
    Prime(p);
    return p;
}

// Used where the side's latitude is known in degrees, so that the point holds that exact latitude
// and not one converted back from the isometric form.
CGeoPoint GeodeticPoint(double latitude, double longitude, bool normalise)
{
    CGeoPoint p;
    p.SetLatLon(latitude, longitude, CGeoPoint::Geodetic, Deg, normalise);
    Prime(p);
    return p;
}

double Distance(const CGeoPoint& a, const CGeoPoint& b)
{
    return Metres(Impl::RhumbDistance(a, b));
}

double MeridianMetres(const CGeoPoint& p)
{
    return Metres(p.GetMeridianDistance());
}

// The tolerance is 1/6000 of a nautical mile, about 0.31 m. The crossing functions use this to
// tell a full circle, whose start and end coincide, from an ordinary arc.
bool Differs(const CGeoPoint& a, const CGeoPoint& b)
{
    static const pvc::CDistance tolerance(0.00016666666666666666, pvc::CDistance::NauticalMiles);
    return a.DiffersFrom(b, tolerance);
}

// Fewer than three vertices enclose an area only if an edge is an arc: one arc vertex can be a
// full circle, and an arc with its chord needs just two.
bool UsableRing(const std::vector<CArcPoint>& vertices)
{
    if (vertices.size() >= 3)
        return true;
    return std::any_of(vertices.begin(), vertices.end(), [](const CArcPoint& v) { return v.isArc; });
}

// The default centre is a filler: the edge leaving such a vertex is a rhumb line, even when the
// vertex replaces one that started an arc.
CArcPoint PlainVertex(const CGeoPoint& point, std::uint8_t outline)
{
    return CArcPoint(point, CGeoPoint(), outline);
}

// A piece of the arc of vertex from start to end.
CArcPoint SubArc(const CArcPoint& of, const CGeoPoint& start, const CGeoPoint& end)
{
    CArcPoint v = of;
    v.point = start;
    // The stored radius is reset and not carried over, and the midpoint is worked out again,
    // because the midpoint of the whole arc may lie outside this piece.
    v.radius = pvc::CDistance();
    v.midPoint = CGeoArea_Rhumb::ArcMidPoint(of.centre, start, end, of.clockwise);
    return v;
}

// A point exactly on the side counts as inside. North and south are compared in isometric
// latitude, the same scale in which the crossings are interpolated.
bool StartInside(int side, const CGeoPoint& start, const CGeoArea_Rhumb::SClipFrame& frame)
{
    switch (side)
    {
    case North:
        return Psi(start) <= frame.psiNorth;
    case South:
        return Psi(start) >= frame.psiSouth;
    case East:
        return CGeoArea_Rhumb::UnwrapLongitude(Lon(start), frame.reference) <= frame.eastUnwrapped;
    default:
        return CGeoArea_Rhumb::UnwrapLongitude(Lon(start), frame.reference) >= frame.westUnwrapped;
    }
}

// Keeps the side longitudes both as given and unwrapped about the reference. Comparisons and
// interpolation need the unwrapped ones, while points made on a side take the plain ones.
// Isometric latitudes are derived here once per clip.
CGeoArea_Rhumb::SClipFrame MakeFrame(const SCylRect& clip, double reference)
{
    CGeoArea_Rhumb::SClipFrame f;
    f.west = clip.GetWest(Deg);
    f.east = clip.GetEast(Deg);
    f.westUnwrapped = CGeoArea_Rhumb::UnwrapLongitude(f.west, reference);
    f.eastUnwrapped = CGeoArea_Rhumb::UnwrapLongitude(f.east, reference);
    f.north = clip.GetNorth(Deg);
    f.south = clip.GetSouth(Deg);
    f.psiNorth = PsiOfLatitude(f.north);
    f.psiSouth = PsiOfLatitude(f.south);
    f.reference = reference;
    return f;
}

// Working lists kept per thread between clips: the lists of a large area are megabytes, and fresh ones
// on every redraw cost more in page faults than the clip itself.
struct SScratch
{
    std::vector<CArcPoint> vertices;
    std::vector<std::uint32_t> outcodes;
    std::vector<CArcPoint> sideVertices;
    std::vector<std::uint32_t> sideOutcodes;
};

// Each thread has its own lists. ClipToRect holds the first pair while ClipSides fills the second,
// so a nested clip on the same thread would overwrite lists still in use.
SScratch& Scratch()
{
    thread_local SScratch scratch;
    return scratch;
}

// The outcode of a rhumb line between two points; the outline flag passed here plays no part in
// the result, which is only the code.
std::uint32_t Outcode(const CGeoArea_Rhumb::SClipFrame& frame, const CGeoPoint& from, const CGeoPoint& to)
{
    return CGeoArea_Rhumb::EdgeOutcode(frame, PlainVertex(from, 1), to);
}
} // namespace

// The code comes from the edge's bounding rectangle, so for an arc a set low bit says only that
// the rectangle passes the side. Whether the arc itself crosses is settled later by the crossing
// functions.
std::uint32_t CGeoArea_Rhumb::EdgeOutcode(const SClipFrame& frame, const CArcPoint& vertex, const CGeoPoint& next)
{
    CArcPoint to;
    to.point = next;
    return RectOutcode(frame, vertex.GetEdgeRect(to));
}

std::uint32_t CGeoArea_Rhumb::RectOutcode(const SClipFrame& frame, const SCylRect& rect) noexcept
{
    // An empty rectangle yields no bits, so such an edge is treated as lying inside on all four
    // sides.
    if (rect.IsEmpty())
        return 0;
    // Isometric latitude grows with latitude, so comparing latitudes gives the same answers without
    // deriving four isometric latitudes per edge.
    constexpr double PerDegree = UnitsPerDegree;
    const double n = rect.north / PerDegree;
    const double s = rect.south / PerDegree;
    const double w = UnwrapLongitude(rect.west / PerDegree, frame.reference);
    const double e = UnwrapLongitude(rect.east / PerDegree, frame.reference);
    std::uint32_t code = 0;
    // Strict comparisons mean that touching a side is not beyond it. With the side at 10 N, an
    // edge from 12 N to 15 N gets 0x101, one from 5 N to 15 N gets 0x1, and one from 5 N to 10 N
    // gets nothing.
    if (frame.north < s)
        code |= 0x101;
    else if (frame.north < n)
        code |= 0x1;
    if (n < frame.south)
        code |= 0x202;
    else if (s < frame.south)
        code |= 0x2;
    if (frame.eastUnwrapped < w)
        code |= 0x404;
    else if (e > frame.eastUnwrapped)
        code |= 0x4;
    if (e < frame.westUnwrapped)
        code |= 0x808;
    else if (w < frame.westUnwrapped)
        code |= 0x8;
    return code;
}

// Returns how many of the outputs hold a result, filling out1 before out2. Both outputs are
// cleared first, so neither may be the area being clipped.
int CGeoArea_Rhumb::Clip(CGeoArea_Rhumb& out1, CGeoArea_Rhumb& out2, const SCylRect& clip) const
{
    out1.Clear();
    out2.Clear();
    if (m_rect.IsEmpty() || clip.IsEmpty())
        return 0;
    SCylRect first;
    SCylRect second;
    // The overlap of two rectangles can fall into two pieces when they meet on both sides of the
    // globe, for example a clip across 180 degrees. Each piece is then clipped separately.
    const int pieces = clip.Intersect(first, second, m_rect);
    if (pieces == 0)
        return 0;
    if (pieces == 1)
    {
        // A clip that contains the whole area needs no cutting, and a plain copy keeps the
        // vertices exactly as they were.
        if (clip.Contains(m_rect))
        {
            out1 = *this;
            return 1;
        }
        return ClipToRect(out1, first, m_refLongitude) ? 1 : 0;
    }
    // If the first piece leaves nothing, the second goes into out1, so a count of 1 always refers
    // to out1.
    if (ClipToRect(out1, first, m_refLongitude))
        return ClipToRect(out2, second, m_refLongitude) ? 2 : 1;
    return ClipToRect(out1, second, m_refLongitude) ? 1 : 0;
}

// Works in three stages: give each edge an outcode and shorten the list, cut against the sides
// that some edge passes, then rebuild the area with long edges split. Returns false, with out
// empty, when nothing is left.
bool CGeoArea_Rhumb::ClipToRect(CGeoArea_Rhumb& out, const SCylRect& clip, double reference) const
{
    out.Clear();
    if (!clip.Intersects(m_rect))
        return false;
    const SClipFrame frame = MakeFrame(clip, reference);
    const std::size_t n = m_vertices.size();

    // Runs of edges wholly beyond one side collapse into one rhumb line, so the clip sees fewer edges.
    SScratch& scratch = Scratch();
    std::vector<CArcPoint>& work = scratch.vertices;
    std::vector<std::uint32_t>& codes = scratch.outcodes;
    work.clear();
    codes.clear();
    work.reserve(n);
    codes.reserve(n);
    // Each vertex is converted once and handed on as the start of the next edge; the first one is
    // kept for the closing edge.
    const SCylPoint first = n == 0 ? SCylPoint() : ToCylPoint(m_vertices[0].point);
    SCylPoint from = first;
    for (std::size_t i = 0; i < n; ++i)
    {
        const std::size_t j = (i + 1) % n;
        const CArcPoint& next = m_vertices[j];
        const SCylPoint to = j == 0 ? first : ToCylPoint(next.point);
        const std::uint32_t o = RectOutcode(frame, EdgeRect(m_vertices[i], next, from, to));
        from = to;
        // The previous edge and this one lie beyond the same side, so the previous one is
        // stretched to this edge's end and the vertex between them is dropped. The 179 degree
        // limit keeps the merged line from spanning half a turn, where the short way round would
        // switch to the other side of the globe.
        if (!work.empty() && (codes.back() & o & WhollyBits) != 0 &&
            LongitudeSpan(work.back().point, next.point, reference) < 179)
            codes.back() = EdgeOutcode(frame, work.back(), next.point);
        else if ((o & WhollyBits) != 0)
        {
            // Beyond a side the shape of an arc cannot affect the result, so it becomes a rhumb
            // line. The code is taken again because the chord's rectangle may be smaller than the
            // arc's.
            work.push_back(PlainVertex(m_vertices[i].point, m_vertices[i].outline));
            codes.push_back(EdgeOutcode(frame, work.back(), next.point));
        }
        else
        {
            work.push_back(m_vertices[i]);
            codes.push_back(o);
        }
    }
    // The ring may begin in the middle of an outside run, which leaves one part at the end of the
    // list and one at the front. They are joined here under the same conditions as in the loop.
    if (work.size() > 1 && (codes.back() & codes.front() & WhollyBits) != 0 &&
        LongitudeSpan(work.back().point, work[1].point, reference) < 179)
    {
        // The run now starts at the last entry's vertex and still ends at work[1], so the front
        // code has to be computed after this replacement and before the pop.
        work.front() = work.back();
        codes.front() = EdgeOutcode(frame, work.front(), work[1].point);
        work.pop_back();
        codes.pop_back();
    }
    if (work.empty() || !UsableRing(work))
        return false;

    // The AND finds a side that all edges lie wholly beyond; the OR finds the sides that at least
    // one edge passes.
    std::uint32_t all = ~std::uint32_t{0};
    std::uint32_t any = 0;
    for (const std::uint32_t c : codes)
    {
        all &= c;
        any |= c;
    }
    if ((all & WhollyBits) != 0)
        return false;
    // No edge passes any side, so no run was collapsed either and the original area is the answer.
    if (any == 0)
    {
        out = *this;
        return true;
    }
    ClipSides(work, codes, any, frame);
    if (work.empty() || !UsableRing(work))
        return false;
    // Into the output's own storage: a caller clipping on every redraw reuses it.
    std::vector<CArcPoint> built = std::move(out.m_vertices);
    // Clipping can leave long edges along a side, so the list goes through the same splitting as
    // BuildFromVertices.
    BuildInto(built, work, reference);
    out = CGeoArea_Rhumb(std::move(built));
    return true;
}

void CGeoArea_Rhumb::Clear()
{
    // The vertex storage stays for the next result.
    m_vertices.clear();
    m_rect = SCylRect();
    m_refLongitude = 0;
}

// Cuts the ring against one side at a time, each pass reading the previous pass's output. The
// codes travel with the vertices: code i describes the edge from vertex i to the next one, so both
// lists must grow and swap together. An empty list on return means nothing is left.
void CGeoArea_Rhumb::ClipSides(std::vector<CArcPoint>& vertices, std::vector<std::uint32_t>& outcodes,
                               std::uint32_t orOfOutcodes, const SClipFrame& frame)
{
    std::vector<CArcPoint>& out = Scratch().sideVertices;
    std::vector<std::uint32_t>& outCodes = Scratch().sideOutcodes;
    for (int side = North; side <= West; ++side)
    {
        const std::uint32_t mask = 0x101u << side;
        const std::uint32_t wholly = 0x100u << side;
        if ((orOfOutcodes & mask) == 0)
            continue;
        out.clear();
        outCodes.clear();
        out.reserve(vertices.size() + 4);
        outCodes.reserve(vertices.size() + 4);
        // Set when an edge enters before anything has been kept. The line along the side that
        // leads to that entry point then starts at the last kept vertex, which is known only after
        // the loop.
        bool closeAtEnd = false;
        const auto push = [&](const CArcPoint& v, std::uint32_t code) {
            out.push_back(v);
            outCodes.push_back(code);
        };
        // Called with the point where the ring comes back inside, before that point is pushed, so
        // that the last kept vertex gets the right code for its line along the side.
        const auto boundary = [&](const CGeoPoint& p) {
            if (!AppendBoundaryPoint(out, outCodes, side, p, frame))
                closeAtEnd = true;
        };
        const bool northSouth = side == North || side == South;
        const double psiSide = side == North ? frame.psiNorth : frame.psiSouth;
        const double latSide = side == North ? frame.north : frame.south;
        const double lonSide = side == East ? frame.east : frame.west;
        const double lonSideUnwrapped = side == East ? frame.eastUnwrapped : frame.westUnwrapped;

        const std::size_t n = vertices.size();
        for (std::size_t i = 0; i < n; ++i)
        {
            const CArcPoint& v = vertices[i];
            const CGeoPoint& end = vertices[(i + 1) % n].point;
            const std::uint32_t u = outcodes[i];
            if ((u & mask) == 0)
            {
                push(v, u);
                continue;
            }
            // Nothing is pushed for an outside edge. The exit point already pushed is joined
            // straight to the next entry point.
            if ((u & wholly) != 0)
                continue;
            const bool inside = StartInside(side, v.point, frame);
            if (!v.isArc)
            {
                const double psiS = Psi(v.point);
                const double psiE = Psi(end);
                const double lonS = UnwrapLongitude(Lon(v.point), frame.reference);
                const double lonE = UnwrapLongitude(Lon(end), frame.reference);
                CGeoPoint x;
                if (northSouth)
                {
                    // An edge along the parallel has no single crossing and would divide by zero
                    // below. It is dropped; the next kept vertex takes over.
                    if (psiS == psiE)
                        continue;
                    // Linear interpolation measured from the end point. From longitude 0, psi 0 to
                    // longitude 10, psi 20 with the side at psi 5: (0 - 10) * (5 - 20) / (0 - 20)
                    // + 10 = 2.5.
                    const double lon = (lonS - lonE) * (psiSide - psiE) / (psiS - psiE) + lonE;
                    x = IsometricPoint(psiSide, FoldLongitude(lon, frame.reference), true);
                }
                else
                {
                    if (lonS == lonE)
                        continue;
                    const double psi = (psiS - psiE) * (lonSideUnwrapped - lonE) / (lonS - lonE) + psiE;
                    x = IsometricPoint(psi, lonSide, true);
                }
                // Leaving: the inside part is kept and the crossing starts a new edge along the
                // side. The mask is cleared on the first and set on the second, because rounding
                // in the crossing could otherwise give either bit. The new edge keeps the outline
                // flag of the edge that was cut.
                if (inside)
                {
                    push(PlainVertex(v.point, v.outline), Outcode(frame, v.point, x) & ~mask);
                    push(PlainVertex(x, v.outline), Outcode(frame, x, end) | mask);
                }
                else
                {
                    // Entering: the outside run is closed at the crossing first, then the crossing
                    // starts the part that is kept.
                    boundary(x);
                    push(PlainVertex(x, v.outline), Outcode(frame, x, end) & ~mask);
                }
                continue;
            }

            std::array<double, 2> at{};
            // The crossings come back in order of travel along the arc. The branches below rely on
            // that: from an inside start the first is an exit, from an outside start it is an
            // entry.
            const int crossings =
                northSouth ? ArcParallelCrossings(v.point, end, v.centre, latSide, psiSide, frame.reference,
                                                  v.clockwise, at)
                           : ArcMeridianCrossings(v.point, end, v.centre, lonSide, lonSideUnwrapped, frame.reference,
                                                  v.clockwise, at);
            // The rectangle passes the side but no crossing was found on the arc, so it is kept or
            // dropped whole, depending on its start.
            if (crossings == 0)
            {
                if (inside)
                    push(v, u);
                continue;
            }
            CGeoPoint x[2];
            for (int k = 0; k < crossings; ++k)
                x[k] = northSouth ? GeodeticPoint(latSide, FoldLongitude(at[k], frame.reference), false)
                                  : IsometricPoint(at[k], lonSide, false);
            const auto plainAt = [&](const CGeoPoint& p) { return PlainVertex(p, v.outline); };
            const auto pushArc = [&](const CGeoPoint& from, const CGeoPoint& to) {
                const CArcPoint piece = SubArc(v, from, to);
                // The other sides' bits are computed afresh for the shorter piece, since it may no
                // longer reach a side that the whole arc passed.
                push(piece, EdgeOutcode(frame, piece, to) & ~mask);
            };
            if (inside)
            {
                pushArc(v.point, x[0]);
                if (crossings == 1)
                    push(plainAt(x[0]), Outcode(frame, x[0], end) | mask);
                else
                {
                    // The part beyond the side becomes a rhumb line along it.
                    push(plainAt(x[0]), Outcode(frame, x[0], x[1]) | mask);
                    pushArc(x[1], end);
                }
            }
            else
            {
                // From outside, one crossing means the arc ends inside. Two mean that only its
                // middle part is kept, and the second crossing begins a new line along the side.
                boundary(x[0]);
                if (crossings == 1)
                    pushArc(x[0], end);
                else
                {
                    pushArc(x[0], x[1]);
                    push(plainAt(x[1]), Outcode(frame, x[1], end) | mask);
                }
            }
        }
        // The last kept vertex is joined to the front one along the side, which may need a middle
        // point just as inside the loop.
        if (out.size() >= 2 && closeAtEnd)
            AppendBoundaryPoint(out, outCodes, side, out.front().point, frame);
        if (out.empty() || !UsableRing(out))
        {
            vertices.clear();
            outcodes.clear();
            return;
        }
        // The new lists become the input for the next side, and the old storage is reused for its
        // output.
        vertices.swap(out);
        outcodes.swap(outCodes);
    }
}

// Finishes the line along the side that runs from the last vertex to point. The point itself is
// not added: it is either pushed next by the caller or already the front vertex. Returns false
// when there is no last vertex yet.
bool CGeoArea_Rhumb::AppendBoundaryPoint(std::vector<CArcPoint>& vertices, std::vector<std::uint32_t>& outcodes,
                                         int side, const CGeoPoint& point, const SClipFrame& frame)
{
    if (vertices.empty())
        return false;
    const std::uint32_t mask = 0x101u << side;
    if ((side == North || side == South) && LongitudeSpan(vertices.back().point, point, frame.reference) > 179)
    {
        // A run this long would otherwise go the short way round, away from the side.
        const double mean =
            (UnwrapLongitude(Lon(vertices.back().point), frame.reference) + UnwrapLongitude(Lon(point), frame.reference)) / 2;
        // The middle point sits on the same parallel at the mean unwrapped longitude. From 100 E
        // to 100 W about reference 0 the mean is 0, giving two lines of 100 degrees each.
        const CArcPoint mid = PlainVertex(GeodeticPoint(Lat(point), mean, true), vertices.back().outline);
        outcodes.back() = EdgeOutcode(frame, vertices.back(), mid.point) | mask;
        vertices.push_back(mid);
        // A placeholder that keeps the lists the same length; the assignment below replaces it
        // with the code from the middle point to the end.
        outcodes.push_back(0);
    }
    outcodes.back() = EdgeOutcode(frame, vertices.back(), point) | mask;
    return true;
}

CGeoArea_Rhumb CGeoArea_Rhumb::BuildFromVertices(const std::vector<CArcPoint>& vertices, double reference)
{
    std::vector<CArcPoint> result;
    BuildInto(result, vertices, reference);
    return CGeoArea_Rhumb(std::move(result));
}

// Copies the ring and splits rhumb-line edges longer than 179 degrees, so that each part still
// runs the intended way when taken as the short way round. The result must be a different vector
// from the input, as it is cleared first.
void CGeoArea_Rhumb::BuildInto(std::vector<CArcPoint>& result, const std::vector<CArcPoint>& vertices,
                               double reference)
{
    // Brings a longitude within half a turn of the reference: about 170, a longitude of -175 is
    // 345 away and becomes 185.
    const auto plainUnwrap = [reference](double lon) {
        if (std::abs(lon - reference) > 180)
            return lon > 0 ? lon - 360 : lon + 360;
        return lon;
    };
    const std::size_t n = vertices.size();
    result.clear();
    result.reserve(n + 4);
    for (std::size_t i = 0; i < n; ++i)
    {
        // Looks at the edge arriving at each vertex, so the closing edge is handled first and its
        // extra points come before vertex 0.
        const CArcPoint& p = vertices[i == 0 ? n - 1 : i - 1];
        const CArcPoint& v = vertices[i];
        if (!p.isArc)
        {
            const double lonP = plainUnwrap(Lon(p.point));
            const double dLon = plainUnwrap(Lon(v.point)) - lonP;
            if (std::abs(dLon) > 179)
            {
                const double psiP = Psi(p.point);
                const double dPsi = Psi(v.point) - psiP;
                const auto insert = [&](double t) {
                    result.push_back(PlainVertex(IsometricPoint(psiP + t * dPsi, lonP + t * dLon, true), p.outline));
                };
                // Half of 359 is 179.5, still under half a turn. Beyond that three parts are used:
                // 359.8 degrees gives parts of about 120.
                if (std::abs(dLon) <= 359)
                    insert(0.5);
                else
                {
                    insert(0.3333);
                    insert(0.6667);
                }
            }
        }
        result.push_back(v);
    }
}

// Finds how many degrees of longitude from its centre a rhumb circle meets a parallel. The centre
// is placed at longitude 0, as only the difference matters. Returns nothing if no value within the
// step limit brings the distance close enough to the radius.
std::optional<double> CGeoArea_Rhumb::SolveHalfWidth(double centreLatitude, double radius, double latitude,
                                                     double isometricLatitude, double firstGuess)
{
    // Written as negated comparisons so that NaN is refused together with zero and negative
    // values.
    if (!(firstGuess > 0) || !std::isfinite(firstGuess) || !(radius > 0))
        return std::nullopt;
    const CGeoPoint centre = GeodeticPoint(centreLatitude, 0, false);
    const double h = GeodeticPoint(latitude, 0, false).GetParallelRadius(pvc::CAngle::Radians);
    // With d * d roughly dy * dy + (h * dLon) * (h * dLon), the distance changes by h * h * dLon /
    // d per radian. The product is taken once at the first guess and kept, so each step costs one
    // distance.
    const double slope = h * h * firstGuess * std::numbers::pi / 180;
    double dLon = firstGuess;
    for (int step = 0; step < MaxEvaluations; ++step)
    {
        const double d = Distance(centre, IsometricPoint(isometricLatitude, dLon, false));
        if (std::abs(d - radius) <= MatchMetres)
            return dLon;
        if (!(slope > 0))
            break;
        dLon -= (d - radius) * radius / slope * 57.29577951308232;
        // Keeps a wild step between half and twice the guess, so the search cannot reach zero or
        // the opposite side.
        dLon = std::clamp(dLon, firstGuess / 2, 2 * firstGuess);
    }
    return std::nullopt;
}

// Finds the isometric latitude at which the circle meets a meridian. The guess also chooses the
// crossing: below the centre's value it seeks the southern one, otherwise the northern one.
std::optional<double> CGeoArea_Rhumb::SolveLatitudeOnMeridian(const CGeoPoint& centre, double radius,
                                                              double longitude, double firstGuess)
{
    const double psiC = Psi(centre);
    if (!std::isfinite(firstGuess) || !std::isfinite(psiC))
        return std::nullopt;
    // The offset from the centre may range from half to twice that of the guess. For a centre at
    // 50, a guess of 52 allows 51 to 54, and a guess of 48 allows 46 to 49, which is why the two
    // bounds are sorted.
    const double bound1 = (psiC + firstGuess) / 2;
    const double bound2 = 2 * firstGuess - psiC;
    const double lo = std::min(bound1, bound2);
    const double hi = std::max(bound1, bound2);
    const double mc = MeridianMetres(centre);
    double psi = firstGuess;
    for (int step = 0; step < MaxEvaluations; ++step)
    {
        const CGeoPoint p = IsometricPoint(psi, longitude, false);
        const double d = Distance(centre, p);
        if (std::abs(d - radius) <= MatchMetres)
            return psi;
        const double m = std::abs(MeridianMetres(p) - mc);
        const double perDegree = p.GetParallelRadius(Deg);
        // The first factor turns the error in distance into one along the meridian; dividing by
        // the length of a degree on the parallel turns that into isometric degrees. A zero divisor
        // gives no movement.
        const double u = (m == 0 ? 0 : (d - radius) / m) * (perDegree == 0 ? 0 : radius / perDegree);
        // Too great a distance must move the point towards the centre, which is upwards for the
        // southern crossing and downwards for the northern one.
        psi = firstGuess < psiC ? psi + u : psi - u;
        psi = std::clamp(psi, lo, hi);
        // std::clamp passes NaN through, so the check has to follow it.
        if (std::isnan(psi))
            break;
    }
    return std::nullopt;
}

// Writes up to two unwrapped longitudes, in order of travel from start, and returns how many. A
// parallel that the circle only touches counts as not crossed.
int CGeoArea_Rhumb::ArcParallelCrossings(const CGeoPoint& start, const CGeoPoint& end, const CGeoPoint& centre,
                                         double latitude, double isometricLatitude, double reference, bool clockwise,
                                         std::array<double, 2>& longitudes)
{
    const double r = Distance(start, centre);
    const double mc = MeridianMetres(centre);
    const double mp = Metres(pvc::CGeoPoint(GeodeticPoint(latitude, 0, false)).GetMeridianDistance());
    if (!(r > std::abs(mc - mp)))
        return 0;
    const double psiC = Psi(centre);
    const double g = isometricLatitude - psiC;
    // The radius in isometric degrees, scaled by the ratio found between the centre and the
    // parallel. With 100 km matching 1 degree, a 200 km radius gives 2 and the guess is the root
    // of 3, about 1.73. Within 600 m that ratio would divide two tiny numbers, so the scale at the
    // centre is used.
    const double h = std::abs(mp - mc) > 600 ? r * g / (mp - mc) : r / centre.GetParallelRadius(Deg);
    // If rounding makes this the root of a negative number, SolveHalfWidth refuses the NaN.
    const double d0 = std::sqrt(h * h - g * g);
    const std::optional<double> half = SolveHalfWidth(Lat(centre), r, latitude, isometricLatitude, d0);
    if (!half)
        return 0;
    const double lonC = UnwrapLongitude(Lon(centre), reference);
    // A rhumb circle is symmetric about its centre's meridian, so one half-width gives both
    // crossings.
    const double westLon = lonC - *half;
    const double eastLon = lonC + *half;
    const bool westOn = IsOnArc(centre, start, end, clockwise, IsometricPoint(isometricLatitude, westLon, true));
    const bool eastOn = IsOnArc(centre, start, end, clockwise, IsometricPoint(isometricLatitude, eastLon, true));
    if (!westOn && !eastOn)
        return 0;
    if (westOn != eastOn)
    {
        longitudes[0] = eastOn ? eastLon : westLon;
        return 1;
    }
    const double xs = UnwrapLongitude(Lon(start), reference) - lonC;
    const double xe = UnwrapLongitude(Lon(end), reference) - lonC;
    const double ys = Psi(start) - psiC;
    const double ye = Psi(end) - psiC;
    const double toEast = std::abs(xs - *half);
    const double toWest = std::abs(xs + *half);
    // The order depends on where the arc starts. If start and end lie on opposite sides of the
    // centre's meridian, the crossing nearer the start comes first. If they lie on the same side,
    // the end's distance from the parallel decides as well. For a full circle the direction
    // decides: clockwise from above the parallel, the path comes down through the eastern crossing
    // first.
    bool eastFirst = false;
    if ((xs < 0 && xe > 0) || (xs > 0 && xe < 0))
        eastFirst = toEast <= toWest;
    else if (Differs(start, end))
    {
        const bool nearerFirst = std::abs(ye - g) > std::abs(ys - g);
        eastFirst = toEast == toWest || (nearerFirst ? toEast < toWest : toEast > toWest);
    }
    else
        eastFirst = clockwise ? ys >= g : ys <= g;
    longitudes[0] = eastFirst ? eastLon : westLon;
    longitudes[1] = eastFirst ? westLon : eastLon;
    return 2;
}

// The counterpart for a meridian. The values written are isometric latitudes, again in order of
// travel.
int CGeoArea_Rhumb::ArcMeridianCrossings(const CGeoPoint& start, const CGeoPoint& end, const CGeoPoint& centre,
                                         double longitude, double unwrappedLongitude, double reference, bool clockwise,
                                         std::array<double, 2>& latitudes)
{
    const double r = Distance(start, centre);
    const double perDegree = centre.GetParallelRadius(Deg);
    // A parallel of zero length, as at a pole, has no usable scale in longitude; NaN is refused
    // here too.
    if (!(perDegree > 0))
        return 0;
    const double g = r / perDegree;
    const double lonC = UnwrapLongitude(Lon(centre), reference);
    const double b = unwrappedLongitude - lonC;
    if (!(g > std::abs(b)))
        return 0;
    // In the plane the circle is nearly round: with a radius of 5 degrees and the meridian 3
    // degrees off, the guesses lie 4 above and below the centre.
    const double l = std::sqrt(g * g - b * b);
    const double psiC = Psi(centre);
    // Isometric latitude stretches towards the poles, so the two crossings are not symmetric about
    // the centre and each is solved on its own.
    const std::optional<double> south = SolveLatitudeOnMeridian(centre, r, longitude, psiC - l);
    const std::optional<double> north = SolveLatitudeOnMeridian(centre, r, longitude, psiC + l);
    if (!south || !north)
        return 0;
    const bool southOn = IsOnArc(centre, start, end, clockwise, IsometricPoint(*south, longitude, true));
    const bool northOn = IsOnArc(centre, start, end, clockwise, IsometricPoint(*north, longitude, true));
    if (!southOn && !northOn)
        return 0;
    if (southOn != northOn)
    {
        latitudes[0] = northOn ? *north : *south;
        return 1;
    }
    const double psiS = Psi(start);
    const double ys = psiS - psiC;
    const double ye = Psi(end) - psiC;
    const double xs = UnwrapLongitude(Lon(start), reference) - lonC;
    const double xe = UnwrapLongitude(Lon(end), reference) - lonC;
    const double toNorth = std::abs(*north - psiS);
    const double toSouth = std::abs(*south - psiS);
    // The same choice as for a parallel with the axes exchanged. On a clockwise full circle that
    // starts west of the meridian, the path goes over the top and meets the northern crossing
    // first.
    bool northFirst = false;
    if ((ys < 0 && ye > 0) || (ys > 0 && ye < 0))
        northFirst = toNorth <= toSouth;
    else if (Differs(start, end))
    {
        const bool nearerFirst = std::abs(xe - b) > std::abs(xs - b);
        northFirst = toNorth == toSouth || (nearerFirst ? toNorth < toSouth : toNorth > toSouth);
    }
    else
        northFirst = clockwise ? b >= xs : b <= xs;
    latitudes[0] = northFirst ? *north : *south;
    latitudes[1] = northFirst ? *south : *north;
    return 2;
}
} // namespace geo
