/*
 * Cuts a closed ring in latitude and longitude to rectangles, refines its edges for drawing and
 * moves it to and from archives. ClipToRect splits the rectangle against the ring's bounds and
 * passes each piece to ClipToPiece, which gives the vertices zone codes, lets ClipAgainstSides
 * trim them side by side and has FromClippedVertices build the result. The clipping works in
 * degrees about one reference longitude, the centre of the bounds, so a ring across 180 degrees
 * stays on one scale. It relies on the bounds, so code that fills the vertices must set those too.
 */
#include "geo/CylPolygon.h"

#include "archive/Archive.h"
#include "geo/CylindricalLine.h"
#include "mfcx/ArchiveSchema.h"
#include "pvc/Angle.h"

#include <algorithm>
#include <cmath>

namespace geo
{
namespace
{
// No longitude in degrees reaches this value, so the double after the bounds tells the archive
// forms apart: the marker means the long form, another value is the centre itself.
constexpr double LongMarker = 1042.0;
// The unwrapping shift; the extra 1e-8 degree keeps a shifted limit off the meridian it came from.
constexpr double Shift = 360.00000001;
constexpr std::uint16_t HiddenFlag = 4;
// 2^20 pieces an edge: finer than any drawing needs, and bounded for any tolerance.
constexpr int MaxHalvings = 20;
constexpr std::uint64_t ShortVertexBytes = 16;
// An int32 schema number, two doubles and a 16-bit flags word: 4 + 16 + 2.
constexpr std::uint64_t LongVertexBytes = 22;

double LatOf(const pvc::CGeoPoint& p)
{
    return p.GetLatitude(pvc::CGeoPoint::Geodetic, pvc::CAngle::Degrees);
}

double LonOf(const pvc::CGeoPoint& p)
{
    return p.GetLongitude(pvc::CAngle::Degrees);
}

pvc::CGeoPoint PointOf(double lat, double lon)
{
    pvc::CGeoPoint p;
    p.SetLatLon(lat, lon, pvc::CGeoPoint::Geodetic, pvc::CAngle::Degrees, false);
    return p;
}

// Appends the pieces in order from p to q, each by its end point, so p is left out and a midpoint
// appears once, as the end of the first half. A distance that is NaN fails the comparison and ends
// the halving.
void Halve(std::vector<pvc::CGeoPoint>& out, const pvc::CGeoPoint& p, const pvc::CGeoPoint& q, double limit,
           int depth)
{
    const CGeoLine_Cylindrical line(p, q);
    if (depth < MaxHalvings && pvc::Metres(line.CalculateDistance(line.GetStart(), line.GetEnd())) > limit)
    {
        const pvc::CGeoPoint m = line.CalculateMidPoint();
        Halve(out, p, m, limit, depth + 1);
        Halve(out, m, q, limit, depth + 1);
        return;
    }
    out.push_back(q);
}

// Refuses a count the rest of the archive cannot hold, before anything is allocated for it.
void CheckCount(arch::CArchive& ar, std::int32_t count, std::uint64_t bytesPerItem)
{
    if (count < 0)
        throw win::CArchiveException(win::CArchiveException::genericException, ar.GetFileName());
    // An archive that cannot tell its size skips this test. Two short vertices need 32 bytes, so
    // with 24 left the read is refused as end of file.
    const auto left = ar.GetBytesLeft();
    if (left && static_cast<std::uint64_t>(count) * bytesPerItem > *left)
        throw win::CArchiveException(win::CArchiveException::endOfFile, ar.GetFileName());
}

// Grows as it reads, so a device that cannot tell its size still allocates only for what arrives.
constexpr std::size_t ReserveLimit = 4096;

std::vector<CCylPolygon::SVertex> ReadShortVertices(arch::CArchive& ar)
{
    std::int32_t count = 0;
    ar >> count;
    CheckCount(ar, count, ShortVertexBytes);
    std::vector<CCylPolygon::SVertex> vertices;
    vertices.reserve(std::min<std::size_t>(static_cast<std::size_t>(count), ReserveLimit));
    for (std::int32_t i = 0; i < count; ++i)
    {
        CCylPolygon::SVertex v;
        v.position.ReadArchive(ar);
        vertices.push_back(v);
    }
    return vertices;
}

std::vector<CCylPolygon::SVertex> ReadLongVertices(arch::CArchive& ar)
{
    std::int32_t count = 0;
    ar >> count;
    CheckCount(ar, count, LongVertexBytes);
    std::vector<CCylPolygon::SVertex> vertices;
    vertices.reserve(std::min<std::size_t>(static_cast<std::size_t>(count), ReserveLimit));
    for (std::int32_t i = 0; i < count; ++i)
    {
        CCylPolygon::SVertex v;
        // Constructed for its effect on the archive: it takes the int32 in front of the vertex and
        // throws unless that is 1, so it must precede the position.
        mfcx::CArchiveSchema schema(ar, 1, 1);
        v.position.ReadArchive(ar);
        std::uint16_t flags = 0;
        ar >> flags;
        // Just this bit counts; the writer puts 0 or 4, so other bits do not survive a read and a
        // write.
        v.shown = (flags & HiddenFlag) == 0;
        vertices.push_back(v);
    }
    return vertices;
}

void WriteLongVertices(arch::CArchive& ar, const std::vector<CCylPolygon::SVertex>& vertices)
{
    ar << static_cast<std::int32_t>(vertices.size());
    for (const CCylPolygon::SVertex& v : vertices)
    {
        mfcx::CArchiveSchema schema(ar, 1, 1);
        v.position.WriteArchive(ar);
        ar << static_cast<std::uint16_t>(v.shown ? 0 : HiddenFlag);
    }
}
} // namespace

CCylPolygon::CCylPolygon(const std::vector<pvc::CGeoPoint>& positions)
{
    if (positions.size() < 3)
        return;
    m_vertices.reserve(positions.size());
    for (const pvc::CGeoPoint& p : positions)
        m_vertices.push_back(SVertex{p, true});
    ComputeBounds();
}

// Unites the rectangles of the edges, not the single points, because the way an edge goes around
// the globe decides which longitudes are covered: vertices at 170 and -170 give bounds across the
// 180th meridian. Without vertices the bounds stay empty and the centre is 0.
void CCylPolygon::ComputeBounds()
{
    m_bounds = SCylRect();
    for (std::size_t i = 0; i < m_vertices.size(); ++i)
    {
        const pvc::CGeoPoint& prev = m_vertices[i == 0 ? m_vertices.size() - 1 : i - 1].position;
        m_bounds = m_bounds.Union(SCylRect(prev, m_vertices[i].position));
    }
    m_centreLongitude = m_bounds.IsEmpty() ? 0 : m_bounds.GetCentre().GetLon(pvc::CAngle::Degrees);
}

bool CCylPolygon::AllShown() const noexcept
{
    return std::all_of(m_vertices.begin(), m_vertices.end(), [](const SVertex& v) { return v.shown; });
}

void DensifyCylEdge(std::vector<pvc::CGeoPoint>& out, const pvc::CGeoPoint& p, const pvc::CGeoPoint& q,
                    double tolerance)
{
    if (!std::isfinite(tolerance) || tolerance <= 0)
    {
        out.push_back(q);
        return;
    }
    // Tolerance 0.5 gives a limit of 50000 m: an edge of 111120 m is halved to 55560 and again to
    // 27780, so four points are appended.
    Halve(out, p, q, tolerance * 100000, 0);
}

void CCylPolygon::Densify(std::vector<pvc::CGeoPoint>& out, double tolerance) const
{
    out.clear();
    out.reserve(2 * m_vertices.size());
    for (std::size_t i = 0; i < m_vertices.size(); ++i)
        DensifyCylEdge(out, m_vertices[i == 0 ? m_vertices.size() - 1 : i - 1].position, m_vertices[i].position,
                       tolerance);
}

// Puts longitudes on one continuous scale about the reference. With reference 170, a longitude of
// -170 lies below -10 and becomes 190.00000001; with reference -170, one of 170 lies above 10 and
// becomes -190.00000001. A reference of 0 changes nothing.
double CCylPolygon::Unwrap(double lon, double reference) noexcept
{
    if (reference > 0 && lon < reference - 180)
        return lon + Shift;
    if (reference < 0 && lon > reference + 180)
        return lon - Shift;
    return lon;
}

int CCylPolygon::ZoneCode(double lat, double lon, const SClipBox& box) noexcept
{
    int code = 0;
    if (lat > box.north)
        code = 1;
    else if (lat < box.south)
        code = 2;
    const double u = Unwrap(lon, box.reference);
    if (u > box.unwrappedEast)
        code |= 4;
    else if (u < box.unwrappedWest)
        code |= 8;
    return code;
}

// The returned count tells which outputs hold a result: none for 0, first alone for 1. An output
// beyond the count may still hold what the caller passed in.
int CCylPolygon::ClipToRect(CCylPolygon& first, CCylPolygon& second, const SCylRect& rect) const
{
    SCylRect piece1;
    SCylRect piece2;
    const int pieces = rect.Intersect(piece1, piece2, m_bounds);
    // Taken from the bounds and not from m_centreLongitude, which an archive read fills with
    // whatever number was stored.
    const double x = m_bounds.IsEmpty() ? 0 : m_bounds.GetCentre().GetLon(pvc::CAngle::Degrees);
    if (pieces == 0)
        return 0;
    if (pieces == 1)
        return ClipToPiece(first, piece1, x) ? 1 : 0;
    if (ClipToPiece(first, piece1, x))
        return ClipToPiece(second, piece2, x) ? 2 : 1;
    return ClipToPiece(first, piece2, x) ? 1 : 0;
}

bool CCylPolygon::ClipToPiece(CCylPolygon& out, const SCylRect& piece, double reference) const
{
    // Clears the output before the ring is read, so out must be another polygon than this one.
    out = CCylPolygon();
    if (!piece.Intersects(m_bounds))
        return false;
    SClipBox box;
    box.west = piece.GetWest(pvc::CAngle::Degrees);
    box.east = piece.GetEast(pvc::CAngle::Degrees);
    box.unwrappedWest = Unwrap(box.west, reference);
    box.unwrappedEast = Unwrap(box.east, reference);
    box.north = piece.GetNorth(pvc::CAngle::Degrees);
    box.south = piece.GetSouth(pvc::CAngle::Degrees);
    box.reference = reference;

    const std::size_t n = m_vertices.size();
    if (n < 3)
        return false;
    std::vector<SClipVertex> all(n);
    for (std::size_t i = 0; i < n; ++i)
    {
        SClipVertex& v = all[i];
        v.lat = LatOf(m_vertices[i].position);
        v.lon = LonOf(m_vertices[i].position);
        v.shown = m_vertices[i].shown;
        v.code = ZoneCode(v.lat, v.lon, box);
    }
    // Drop runs of vertices outside on one common side; the kept list starts with the last vertex.
    std::vector<SClipVertex> kept;
    kept.reserve(n);
    int any = 0;
    int every = ~0;
    for (std::size_t k = 0; k < n; ++k)
    {
        const std::size_t i = (k + n - 1) % n;
        const int code = all[i].code;
        // Neighbours are looked up in the full list, so the ends of a run stay and keep the edges
        // that enter and leave it. Codes 1, 1, 1 lose the middle vertex. Codes 1, 5, 4 lose none:
        // without the corner, a straight line from north to east could cut through the box.
        if (code != 0 && code == all[(i + n - 1) % n].code && code == all[(i + 1) % n].code)
            continue;
        kept.push_back(all[i]);
        any |= code;
        every &= code;
    }
    if (kept.size() < 3 || every != 0)
        return false;
    if (any == 0)
    {
        out = *this;
        return true;
    }
    ClipAgainstSides(kept, any, box);
    if (kept.size() < 3)
        return false;
    out = FromClippedVertices(kept, reference);
    return true;
}

// Each pass trims the ring that the pass before left. An edge that changes sides adds its
// crossing, and then its end vertex is kept if inside. mask names the sides that need a pass. If
// fewer than 3 vertices remain the list is cleared, which tells the caller that nothing is left.
void CCylPolygon::ClipAgainstSides(std::vector<SClipVertex>& list, int mask, const SClipBox& box)
{
    const double x = box.reference;
    for (int bit : {1, 2, 4, 8})
    {
        if ((mask & bit) == 0)
            continue;
        std::vector<SClipVertex> out;
        out.reserve(list.size() + 4);
        // Starts with the closing edge. prev points into list, so list may be replaced only after
        // the loop.
        const SClipVertex* prev = &list.back();
        for (const SClipVertex& cur : list)
        {
            if (((prev->code ^ cur.code) & bit) != 0)
            {
                SClipVertex c;
                const double lonPrev = Unwrap(prev->lon, x);
                const double lonCur = Unwrap(cur.lon, x);
                if (bit <= 2)
                {
                    const double limit = bit == 1 ? box.north : box.south;
                    c.lat = limit;
                    // The codes differ in this bit, so the latitudes differ and the divisor is not
                    // 0. From (10, 5) to (0, 0) with north 5: (5 - 10) * (0 - 5) / (0 - 10) + 5 =
                    // 2.5.
                    c.lon = (limit - prev->lat) * (lonCur - lonPrev) / (cur.lat - prev->lat) + lonPrev;
                    // The crossing is still on the unwrapped scale here; it goes back by the same
                    // shift because ZoneCode and the later passes unwrap it again.
                    if (x > 0 && c.lon > 180)
                        c.lon -= Shift;
                    else if (x < 0 && c.lon < -180)
                        c.lon += Shift;
                }
                else
                {
                    c.lon = bit == 4 ? box.east : box.west;
                    const double limit = bit == 4 ? box.unwrappedEast : box.unwrappedWest;
                    c.lat = (limit - lonPrev) * (cur.lat - prev->lat) / (lonCur - lonPrev) + prev->lat;
                }
                c.shown = prev->shown;
                c.code = ZoneCode(c.lat, c.lon, box);
                mask |= c.code;
                out.push_back(c);
            }
            if ((cur.code & bit) == 0 && (out.empty() || out.back().lat != cur.lat || out.back().lon != cur.lon))
                out.push_back(cur);
            prev = &cur;
        }
        // The last vertex can equal the first crossing, which was cut from the closing edge before
        // the walk reached that vertex.
        if (out.size() > 1 && out.back().lat == out.front().lat && out.back().lon == out.front().lon)
            out.pop_back();
        if (out.size() < 3)
        {
            list.clear();
            return;
        }
        list = std::move(out);
    }
}

CCylPolygon CCylPolygon::FromClippedVertices(const std::vector<SClipVertex>& list, double reference)
{
    const auto towards = [reference](double lon)
    {
        if (lon - reference > 180)
            return lon - 360;
        if (lon - reference < -180)
            return lon + 360;
        return lon;
    };
    CCylPolygon result;
    const std::size_t n = list.size();
    result.m_vertices.reserve(n + 8);
    for (std::size_t i = 0; i < n; ++i)
    {
        const SClipVertex& p = list[i == 0 ? n - 1 : i - 1];
        const SClipVertex& d = list[i];
        const double l = towards(p.lon);
        const double m = towards(d.lon);
        // Measured after both ends are brought near the reference, so it is the width along that
        // scale and not the shorter way round: -179.9 to 179.9 about 0 is 359.8 and gets two
        // points, 0 to 179.5 gets one.
        const double span = std::abs(l - m);
        if (span > 179)
        {
            // Long edges get points between, straight in Mercator, so that they are drawn the right way round.
            const double isoP = PointOf(p.lat, p.lon).GetLatitude(pvc::CGeoPoint::Isometric, pvc::CAngle::Degrees);
            const double isoD = PointOf(d.lat, d.lon).GetLatitude(pvc::CGeoPoint::Isometric, pvc::CAngle::Degrees);
            const std::vector<double> steps = span <= 359 ? std::vector<double>{0.5} : std::vector<double>{0.3333, 0.6667};
            for (double t : steps)
            {
                SVertex v;
                v.position.SetLatLon(isoP + (isoD - isoP) * t, l + (m - l) * t, pvc::CGeoPoint::Isometric,
                                     pvc::CAngle::Degrees, true);
                v.shown = p.shown;
                result.m_vertices.push_back(v);
            }
        }
        result.m_vertices.push_back(SVertex{PointOf(d.lat, d.lon), d.shown});
    }
    if (result.m_vertices.size() >= 3)
        result.ComputeBounds();
    return result;
}

arch::CArchive& operator<<(arch::CArchive& ar, const CCylPolygon& polygon)
{
    ar << polygon.GetBounds();
    // A centre of exactly the marker (only read from a damaged file) would read back as the long
    // form's marker; the long form keeps it.
    if (polygon.AllShown() && polygon.GetCentreLongitude() != LongMarker)
    {
        ar << polygon.GetCentreLongitude();
        ar << static_cast<std::int32_t>(polygon.GetVertices().size());
        for (const CCylPolygon::SVertex& v : polygon.GetVertices())
            v.position.WriteArchive(ar);
    }
    else
    {
        ar << LongMarker << polygon.GetCentreLongitude();
        WriteLongVertices(ar, polygon.GetVertices());
    }
    return ar;
}

arch::CArchive& operator>>(arch::CArchive& ar, CCylPolygon& polygon)
{
    SCylRect bounds;
    ar >> bounds;
    double first = 0;
    ar >> first;
    double centre = first;
    std::vector<CCylPolygon::SVertex> vertices;
    if (first == LongMarker)
    {
        ar >> centre;
        vertices = ReadLongVertices(ar);
    }
    else
    {
        vertices = ReadShortVertices(ar);
    }
    // The polygon is first touched here, after the reads have succeeded. Bounds and centre are
    // taken as stored and not computed from the vertices, so the polygon writes back the numbers
    // it was read with.
    polygon.m_vertices = std::move(vertices);
    polygon.m_bounds = bounds;
    polygon.m_centreLongitude = centre;
    return ar;
}

void SerializeGeoPoints(arch::CArchive& ar, std::vector<pvc::CGeoPoint>& points)
{
    if (ar.IsStoring())
    {
        ar << static_cast<std::int32_t>(points.size());
        for (const pvc::CGeoPoint& p : points)
            p.WriteArchive(ar);
        return;
    }
    std::vector<pvc::CGeoPoint> read;
    for (const CCylPolygon::SVertex& v : ReadShortVertices(ar))
        read.push_back(v.position);
    points = std::move(read);
}

void SerializeCylVertices(arch::CArchive& ar, std::vector<CCylPolygon::SVertex>& vertices)
{
    if (ar.IsStoring())
        WriteLongVertices(ar, vertices);
    else
        vertices = ReadLongVertices(ar);
}
} // namespace geo
