// Arbitrary bytes into the coverage polygon's archive reader. A read that throws must leave the polygon
// as it was; one that succeeds must write and read back to the same vertices, flags, bounds and centre.
#include "archive/Archive.h"
#include "geo/CylPolygon.h"
#include "pvc/Angle.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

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
    geo::CCylPolygon again;
    arch::CArchive in(stored, arch::CArchive::load);
    in >> again;
    if (!Same(again, polygon))
        std::abort();
    return 0;
}
