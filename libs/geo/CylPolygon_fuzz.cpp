// Arbitrary bytes into the coverage polygon's archive reader. A read that throws must leave the polygon
// as it was; one that succeeds must write and read back to the same vertices, flags, bounds and centre,
// and survive what the projections do with it: clipping and densifying.
#include "archive/Archive.h"
#include "geo/CylPolygon.h"
#include "pvc/Angle.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
// Bits are compared so that a NaN, which an archive may hold as the centre, equals itself; ==
// would report it as changed. In return 0.0 and -0.0 count as different.
bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Two invalid points count as equal without a look at their coordinates.
bool SamePoint(const pvc::CGeoPoint& a, const pvc::CGeoPoint& b)
{
    if (a.IsValid() != b.IsValid())
        return false;
    if (!a.IsValid())
        return true;
    return SameBits(a.GetLatitude(pvc::CGeoPoint::Geodetic, pvc::CAngle::Degrees),
                    b.GetLatitude(pvc::CGeoPoint::Geodetic, pvc::CAngle::Degrees)) &&
           SameBits(a.GetLongitude(pvc::CAngle::Degrees), b.GetLongitude(pvc::CAngle::Degrees));
}

bool Same(const geo::CCylPolygon& a, const geo::CCylPolygon& b)
{
    if (!(a.GetBounds() == b.GetBounds()) || !SameBits(a.GetCentreLongitude(), b.GetCentreLongitude()) ||
        a.GetVertices().size() != b.GetVertices().size())
        return false;
    for (std::size_t i = 0; i < a.GetVertices().size(); ++i)
        if (a.GetVertices()[i].shown != b.GetVertices()[i].shown ||
            !SamePoint(a.GetVertices()[i].position, b.GetVertices()[i].position))
            return false;
    return true;
}

pvc::CGeoPoint Pt(double lat, double lon)
{
    pvc::CGeoPoint p;
    p.SetLatLon(lat, lon, pvc::CGeoPoint::Geodetic, pvc::CAngle::Degrees, false);
    return p;
}
// North, south, east and west in 1e-7 degree: latitudes from 10 to -10, longitudes from 175
// eastward to -175, across 180 degrees.
geo::SCylRect Crossing()
{
    geo::SCylRect r;
    r.Set(100000000, -100000000, -1750000000, 1750000000, 10000000);
    return r;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const geo::CCylPolygon sentinel({Pt(1, 2), Pt(3, 4), Pt(5, 6)});
    geo::CCylPolygon polygon = sentinel;
    try
    {
        arch::CArchive in(bytes, arch::CArchive::load);
        in >> polygon;
    }
    catch (...)
    {
        if (!Same(polygon, sentinel))
            std::abort();
        return 0;
    }
    QByteArray stored;
    {
        arch::CArchive out(stored, arch::CArchive::store);
        out << polygon;
        out.Close();
    }
    // This read is outside the try, so an exception from bytes the writer itself produced ends the
    // run as a failure.
    geo::CCylPolygon again;
    arch::CArchive in(stored, arch::CArchive::load);
    in >> again;
    if (!Same(again, polygon))
        std::abort();

    // Both outputs live on from one rectangle to the next, and a clip may leave one untouched;
    // either way it must be empty or have at least 3 vertices.
    geo::CCylPolygon first, second;
    for (const geo::SCylRect& rect : {geo::SCylRect::World(), Crossing()})
    {
        const int pieces = polygon.ClipToRect(first, second, rect);
        if (pieces < 0 || pieces > 2)
            std::abort();
        for (const geo::CCylPolygon* piece : {&first, &second})
            if (!piece->GetVertices().empty() && piece->GetVertices().size() < 3)
                std::abort();
    }
    std::vector<pvc::CGeoPoint> points;
    // A limit of 1000 x 100000 m is longer than the way around the Earth, which keeps arbitrary
    // edges from growing into long point lists. An edge appends at least its end, hence the lower
    // bound on the count.
    polygon.Densify(points, 1000);
    if (points.size() < polygon.GetVertices().size())
        std::abort();
    return 0;
}
