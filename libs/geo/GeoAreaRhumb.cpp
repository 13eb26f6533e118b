#include "geo/GeoAreaRhumb.h"

#include "geo/LatLonDegrees.h"
#include "geo/RhumbLine.h"
#include "pmx/ProfilePrivate.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <tuple>

namespace geo
{
namespace
{
using namespace degrees;
using pvc::CGeoPoint;
using Impl = CGeoLine_Rhumb_Impl;

double BearingDegrees(const CGeoPoint& a, const CGeoPoint& b)
{
    return Impl::RhumbBearing(a, b).GetValue(Deg);
}

CGeoPoint RhumbEnd(const CGeoPoint& start, double bearing, const pvc::CDistance& distance)
{
    return CGeoLine_Rhumb(start, pvc::CBrg(bearing, Deg), distance).GetEnd();
}

// Points closer than a hundredth of a minute of arc are the same vertex.
const pvc::CDistance& SamePointTolerance()
{
    static const pvc::CDistance tolerance(0.00016666666666666666, pvc::CDistance::NauticalMiles);
    return tolerance;
}

// Read once: the drawing thread may be the first to ask, so the initialisation must be thread-safe.
double SmoothnessFactor()
{
    static const double factor = [] {
        double setting = 0.5;
        if (QCoreApplication::instance() != nullptr)
        {
            pmx::CProfilePrivateDebug profile;
            setting = profile.GetDouble(QStringLiteral("Rhumb circle smoothness"), 0.5, true);
        }
        return detail::RhumbCircleSmoothness(setting);
    }();
    return factor;
}

// The finest tolerance the projections pass (zoom 1). Finer ones would only multiply points without
// bound, so they count as this; one that is not a positive number subdivides nothing.
constexpr double FinestTolerance = 0.0001;

double UsableTolerance(double tolerance)
{
    if (!(tolerance > 0) || !std::isfinite(tolerance))
        return 0;
    return std::max(tolerance, FinestTolerance);
}

double UsableTolerance(const double* tolerance)
{
    return tolerance == nullptr ? 0 : UsableTolerance(*tolerance);
}

// Beyond what the finest tolerance needs on the longest edge; a guard, never the limit in use.
constexpr int MaxSubdivisionDepth = 24;
constexpr double MaxArcPoints = 65536;

void AppendRhumbSegmentAt(std::vector<CGeoPoint>& points, const CGeoPoint& a, const CGeoPoint& b,
                          double tolerance, int depth)
{
    constexpr double Pi = std::numbers::pi;
    const double latA = Lat(a);
    const double latB = Lat(b);
    double dLon = std::abs(Lon(a) - Lon(b));
    if (dLon > 180)
        dLon = 360 - dLon;
    const double dLat = std::abs(latA - latB);
    const double latMax = std::max(std::abs(latA), std::abs(latB));
    double theta = std::abs(std::atan(dLat / dLon));
    if (theta > Pi / 4)
        theta = Pi / 2 - theta;
    const double k = (theta / (Pi / 4)) * (latMax / 90);
    const double d = Metres(Impl::RhumbDistance(a, b));
    const bool split = depth < MaxSubdivisionDepth &&
                       (d * k > tolerance * 100000 || (theta > 1e-5 && latMax * dLat > 200));
    if (split)
    {
        const CGeoPoint mid = CGeoLine_Rhumb(a, b).CalculateMidPoint();
        AppendRhumbSegmentAt(points, a, mid, tolerance, depth + 1);
        AppendRhumbSegmentAt(points, mid, b, tolerance, depth + 1);
        return;
    }
    if (theta > 1e-5 && depth < MaxSubdivisionDepth)
        points.push_back(CGeoLine_Rhumb(a, b).CalculateMidPoint());
    points.push_back(b);
}
} // namespace

double detail::RhumbCircleSmoothness(double setting) noexcept
{
    if (std::isnan(setting))
        setting = 1.0;
    return 0.5 * std::clamp(setting, 0.1, 1.0);
}

CGeoArea_Rhumb::CArcPoint::CArcPoint(const CGeoPoint& vertex, const CGeoPoint& /*unused*/,
                                     std::uint8_t outlineFlag)
    : point(vertex), outline(outlineFlag)
{
}

pvc::CDistance CGeoArea_Rhumb::CArcPoint::GetRadius() const
{
    if (radius.IsZero())
    {
        const CGeoLine_Rhumb line(point, centre);
        radius = line.CalculateDistance(line.GetStart(), line.GetEnd());
    }
    return radius;
}

SCylRect CGeoArea_Rhumb::CArcPoint::GetEdgeRect(const CArcPoint& next) const
{
    SCylRect rect(point, next.point);
    if (!isArc)
        return rect;
    const int qa = Quadrant(centre, point);
    const int qb = Quadrant(centre, next.point);
    const auto add = [&](int q) {
        const CGeoPoint extreme = QuadrantExtremePoint(centre, GetRadius(), q);
        if (extreme.IsValid())
            rect = rect.Include(ToCylPoint(extreme));
    };
    if (qa == qb)
    {
        // Longitudes about the centre's, so that an arc across 180 degrees keeps its orientation.
        const double lc = Lon(centre);
        const double ls = UnwrapLongitude(Lon(point), lc);
        const double le = UnwrapLongitude(Lon(next.point), lc);
        const double c = (Psi(point) - Psi(next.point)) * (lc - le) - (ls - le) * (Psi(centre) - Psi(next.point));
        // A full circle has no orientation to test; both directions go all the way round.
        const bool fullCircle = !point.DiffersFrom(next.point, SamePointTolerance()) &&
                                midPoint.DiffersFrom(point, SamePointTolerance());
        if (fullCircle || (c < 0) != clockwise)
            for (int q = 0; q < 4; ++q)
                add(q);
    }
    else if (clockwise)
    {
        for (int q = qa; q != qb; q = (q + 1) % 4)
            add(q);
    }
    else
    {
        int q = qa;
        do
        {
            q = (q + 3) % 4;
            add(q);
        } while (q != qb);
    }
    return rect;
}

SCylRect CGeoArea_Rhumb::EdgeRect(const CArcPoint& vertex, const CArcPoint& next, const SCylPoint& from,
                                  const SCylPoint& to)
{
    if (vertex.isArc || !vertex.point.IsValid() || !next.point.IsValid())
        return vertex.GetEdgeRect(next);
    // As the rectangle of the two points.
    SCylRect rect;
    rect.north = std::max(from.lat, to.lat);
    rect.south = std::min(from.lat, to.lat);
    std::tie(rect.west, rect.east) = LongitudeCover(from.lon, from.lon, to.lon, to.lon);
    return rect;
}

CGeoArea_Rhumb::CGeoArea_Rhumb(std::vector<CArcPoint> vertices) : m_vertices(std::move(vertices))
{
    const std::size_t n = m_vertices.size();
    const bool anyArc = std::any_of(m_vertices.begin(), m_vertices.end(), [](const CArcPoint& v) { return v.isArc; });
    if (n < 3 && !anyArc)
        return;
    const SCylPoint first = ToCylPoint(m_vertices[0].point);
    SCylPoint from = first;
    for (std::size_t i = 0; i < n; ++i)
    {
        const std::size_t j = (i + 1) % n;
        const SCylPoint to = j == 0 ? first : ToCylPoint(m_vertices[j].point);
        m_rect = m_rect.Union(EdgeRect(m_vertices[i], m_vertices[j], from, to));
        from = to;
    }
    if (!m_rect.IsEmpty())
        m_refLongitude = m_rect.GetCentre().lon / static_cast<double>(UnitsPerDegree);
}

void CGeoArea_Rhumb::GetOutlinePoints(std::vector<CGeoPoint>& points, const double* tolerance) const
{
    points.clear();
    const std::size_t n = m_vertices.size();
    points.reserve(2 * n);
    for (std::size_t i = 0; i < n; ++i)
        AppendEdgePoints(m_vertices[i == 0 ? n - 1 : i - 1], points, m_vertices[i].point, tolerance);
}

void CGeoArea_Rhumb::AppendEdgePoints(const CArcPoint& from, std::vector<CGeoPoint>& points, const CGeoPoint& end,
                                      const double* toleranceIn)
{
    const double tolerance = UsableTolerance(toleranceIn);
    if (!from.isArc)
    {
        AppendRhumbSegment(points, from.point, end, tolerance);
        return;
    }
    const double a = SmoothnessFactor();
    const pvc::CDistance radius = from.GetRadius();
    const double r = Metres(radius);
    const double f = r == 0 || !std::isfinite(r) ? 0 : (tolerance / r) * a;
    double step = f >= 0.5 ? 360 : 4 * 57.296 * std::sqrt(f);
    // Every point starts from the centre: derive both its latitude forms once instead of per point.
    CGeoPoint centre = from.centre;
    centre.GetLatitude(CGeoPoint::Geodetic, Deg);
    centre.GetLatitude(CGeoPoint::Isometric, Deg);
    const double b1 = BearingDegrees(centre, from.point);
    const double b2 = BearingDegrees(centre, end);
    double sweep = from.clockwise ? b2 - b1 : b1 - b2;
    if (sweep < 0)
        sweep += 360;
    sweep = std::fmod(sweep, 360.0);
    if (!from.point.DiffersFrom(end, SamePointTolerance()) && from.midPoint.DiffersFrom(from.point, SamePointTolerance()) &&
        from.midPoint.DiffersFrom(end, SamePointTolerance()))
        sweep = 360;
    // A radius far beyond the globe's would ask for hundreds of millions of points; 65,536 an arc keep the
    // chords within millimetres of any arc a chart holds.
    if (step >= 1e-10 && sweep / step > MaxArcPoints)
        step = sweep / MaxArcPoints;
    // A sweep that is not a number (unset points) gives no inner points.
    const std::size_t n = step < 1e-10 || !(sweep >= 0) ? 0 : static_cast<std::size_t>(sweep / step);
    // Room for the arc, growing geometrically: an exact reserve per arc would copy the list each time.
    if (points.capacity() < points.size() + n + 2)
        points.reserve(std::max(points.size() + n + 2, 2 * points.capacity()));
    double stepAngle = pvc::CBrg::Wrap(step);
    if (!from.clockwise)
        stepAngle = 360 - stepAngle;
    const CRhumbFan fan(centre);
    for (std::size_t k = 1; k < n; ++k)
    {
        const double angle = pvc::CBrg::Wrap(pvc::CBrg::Wrap(stepAngle * static_cast<double>(k)) + b1);
        // As pvc::CBrg's cosine and sine of the wrapped angle, computed together.
        const double radians = angle * 0.017453292519943295;
        points.push_back(fan.EndAt(std::cos(radians), std::sin(radians), r));
    }
    points.push_back(end);
}

void CGeoArea_Rhumb::AppendRhumbSegment(std::vector<CGeoPoint>& points, const CGeoPoint& a, const CGeoPoint& b,
                                        double tolerance)
{
    tolerance = UsableTolerance(tolerance);
    // Without a usable tolerance nothing is fine enough, so the edge stays one piece.
    if (tolerance == 0)
    {
        points.push_back(b);
        return;
    }
    AppendRhumbSegmentAt(points, a, b, tolerance, 0);
}

double CGeoArea_Rhumb::UnwrapLongitude(double longitude, double reference) noexcept
{
    if (reference > 0 && longitude < reference - 180)
        return longitude + 360.00000001;
    if (reference < 0 && longitude > reference + 180)
        return longitude - 360.00000001;
    return longitude;
}

double CGeoArea_Rhumb::FoldLongitude(double longitude, double reference) noexcept
{
    if (reference > 0 && longitude > 180)
        return longitude - 360.00000001;
    if (reference < 0 && longitude < -180)
        return longitude + 360.00000001;
    return longitude;
}

double CGeoArea_Rhumb::LongitudeSpan(const CGeoPoint& a, const CGeoPoint& b, double reference) noexcept
{
    return std::abs(UnwrapLongitude(Lon(a), reference) - UnwrapLongitude(Lon(b), reference));
}

int CGeoArea_Rhumb::Quadrant(const CGeoPoint& centre, const CGeoPoint& point) noexcept
{
    const double dy = Psi(point) - Psi(centre);
    const double lc = Lon(centre);
    const bool east = UnwrapLongitude(Lon(point), lc) - lc > 0;
    if (dy > 0)
        return east ? 0 : 3;
    return east ? 1 : 2;
}

CGeoPoint CGeoArea_Rhumb::QuadrantExtremePoint(const CGeoPoint& centre, const pvc::CDistance& radius, int quadrant)
{
    const double bearing = pvc::CBrg::Wrap((quadrant + 1) * 90.0);
    double distance = Metres(radius);
    if (quadrant == 0 || quadrant == 2)
    {
        const double f = std::clamp(std::abs(Lat(centre)) * (distance / 370400) / 65, 0.01, 1.0);
        distance *= 1 + f;
    }
    return RhumbEnd(centre, bearing, pvc::CDistance(distance, pvc::CDistance::Metres));
}

CGeoPoint CGeoArea_Rhumb::ArcMidPoint(const CGeoPoint& centre, const CGeoPoint& start, const CGeoPoint& end,
                                      bool clockwise)
{
    const double b1 = BearingDegrees(centre, start);
    const double b2 = BearingDegrees(centre, end);
    double m = (b1 + b2) / 2;
    if ((b2 > b1 && !clockwise) || (b2 <= b1 && clockwise))
        m += 180;
    if (m >= 360)
        m -= 360;
    return RhumbEnd(centre, m, Impl::RhumbDistance(centre, start));
}

bool CGeoArea_Rhumb::IsOnArc(const CGeoPoint& centre, const CGeoPoint& start, const CGeoPoint& end, bool clockwise,
                             const CGeoPoint& point) noexcept
{
    const double l = BearingDegrees(centre, start);
    const double h = BearingDegrees(centre, end);
    const double m = BearingDegrees(centre, point);
    // Start and end in one place: a full circle, which holds every point whichever way it runs.
    if (l == h)
        return true;
    const bool inClockwiseSweep = h > l ? (l <= m && m < h) : (m >= l || m < h);
    return clockwise ? inClockwiseSweep : !inClockwiseSweep;
}
} // namespace geo
