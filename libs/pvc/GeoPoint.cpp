/*
 * Converts a position between its stored forms and answers questions about it from whichever form
 * is at hand. A setter replaces the flags with a single form; the getters go through the Ensure
 * methods, which call the Update methods to add a missing form and its flag. Conversions between
 * the vector and the isometric latitude pass through geodetic latitude and longitude, so a point
 * holding two forms or more holds that one too. The archive and profile operators share one pair
 * of helpers, which mark an unset point by a latitude of 100.
 */
#include "pvc/GeoPoint.h"

#include "archive/Archive.h"
#include "pmx/ProfileString.h"
#include "pvc/Angle.h"

#include <algorithm>
#include <cmath>

namespace pvc
{
namespace
{
// The constants as the stored values were computed with them, so results match to the last bit.
constexpr double DegToRad = 0.017453292519943295;
constexpr double RadToDeg = 57.29577951308232;
constexpr double QuarterPi = 0.7853981633974483;
constexpr double HalfPi = 1.5707963267948966;

constexpr double A = CGeoPoint::SemiMajorAxis;
constexpr double B = CGeoPoint::SemiMinorAxis;
// The axis ratio links the latitude kinds through their tangents: tan(parametric) = BA ×
// tan(geodetic) and tan(geocentric) = BA² × tan(geodetic).
constexpr double BA = B / A;
// The squared eccentricity. The difference of squares is factored so that the small A − B, about
// 21384.7, is taken before anything is rounded at the size of A².
constexpr double E2 = (A - B) * (A + B) / (A * A);

// Meridian arc: a × (M0 φ − M2 sin 2φ + M4 sin 4φ − M6 sin 6φ).
constexpr double M0 = 1 - ((E2 * 0.01953125 + 0.046875) * E2 + 0.25) * E2;
constexpr double M2 = ((E2 * 0.1171875 + 0.25) * E2 + 1) * 0.375 * E2;
constexpr double M4 = 0.05859375 * E2 * E2 * (0.75 * E2 + 1);
constexpr double M6 = 0.011393229166666666 * E2 * E2 * E2;

double ToDegrees(int unit, double value) noexcept
{
    return CAngle(value, unit).GetValue(CAngle::Degrees);
}

double DegreesTo(int unit, double degrees) noexcept
{
    return CAngle(degrees, CAngle::Degrees).GetValue(unit);
}

// ψ of a geodetic latitude p ≥ 0 in radians; the series of e·atanh(e sin p) to e⁶. asinh(tan p) is
// ln tan(π/4 + p/2) without its rounding at the equator (exactly 0 there), and finite at the pole.
double IsometricOf(double p) noexcept
{
    const double s = std::sin(p);
    const double f = E2 * s;
    const double g = f * s;
    return std::asinh(std::tan(p)) - ((g / 5 + 0.3333333333333333) * g + 1) * f;
}

double MeridianArc(double phi) noexcept
{
    return A * (M0 * phi - M2 * std::sin(2 * phi) + M4 * std::sin(4 * phi) - M6 * std::sin(6 * phi));
}
} // namespace

void NormaliseLatLon(double& latitude, double& longitude) noexcept
{
    // The direction of the half turn keeps a longitude within ±180: 10 becomes -170, -170 becomes
    // 10 and 0 becomes 180.
    const auto halfTurn = [&longitude] { longitude += longitude > 0 ? -180 : 180; };
    // The northern fold has to come first, since its result may need the southern one: 300 becomes
    // -120 here and -60 below, and the two half turns cancel.
    if (latitude > 90)
    {
        latitude = 180 - latitude;
        halfTurn();
    }
    if (latitude < -90)
    {
        latitude = -180 - latitude;
        halfTurn();
    }
    longitude = WrapLongitude(longitude);
}

double WrapLongitude(double longitude) noexcept
{
    if (longitude > 180)
        return longitude - 360;
    if (longitude < -180)
        return longitude + 360;
    return longitude;
}

CGeoPoint& CGeoPoint::operator=(const CGeoPoint& other) noexcept
{
    if (this == &other)
        return *this;
    m_flags = other.m_flags;
    // The longitude belongs to both the geodetic and the isometric form, so either flag is reason
    // to copy it.
    if (m_flags & (LatLonValid | IsometricValid))
        m_longitude = other.m_longitude;
    if (m_flags & LatLonValid)
        m_latitude = other.m_latitude;
    if (m_flags & IsometricValid)
        m_isometric = other.m_isometric;
    if (m_flags & CartesianValid)
    {
        m_x = other.m_x;
        m_y = other.m_y;
        m_z = other.m_z;
    }
    return *this;
}

void CGeoPoint::SetLatLon(double latitude, double longitude, int kind, int unit, bool normalise) noexcept
{
    latitude = ToDegrees(unit, latitude);
    m_longitude = ToDegrees(unit, longitude);
    switch (kind)
    {
    case Geodetic:
        m_latitude = latitude;
        m_flags = LatLonValid;
        // NaN counts as out of range; folding leaves it as it is.
        if (normalise || !(std::abs(latitude) <= 90) || !(std::abs(m_longitude) <= 180))
            NormaliseLatLon(m_latitude, m_longitude);
        break;
    case Parametric:
        // Dividing the tangent by BA turns a parametric latitude into the geodetic one, which is a
        // little larger: 40° gives about 40.09°. The longitude is not wrapped for this kind.
        m_latitude = std::atan(std::tan(latitude * DegToRad) / BA) * RadToDeg;
        m_flags = LatLonValid;
        break;
    case Geocentric:
        m_latitude = std::atan(std::tan(latitude * DegToRad) / (BA * BA)) * RadToDeg;
        m_flags = LatLonValid;
        break;
    case Isometric:
        m_isometric = latitude;
        m_flags = IsometricValid;
        if (normalise || !(std::abs(m_longitude) <= 180))
            m_longitude = WrapLongitude(m_longitude);
        break;
    default:
        m_flags = 0;
        break;
    }
    // One wrap may not be enough: 600 becomes 240 and unsets the point. A NaN longitude fails both
    // comparisons, so it does not clear the flags.
    if (m_longitude > 180 || m_longitude < -180)
        m_flags = 0;
}

void CGeoPoint::SetCartesian(double x, double y, double z, int kind, bool normalise) noexcept
{
    if (kind != Geodetic && kind != Parametric && kind != Geocentric)
    {
        m_flags = 0;
        return;
    }
    m_flags = CartesianValid;
    const double r = std::sqrt(x * x + y * y);
    // A parametric vector is kept at its given length. So is a direction this close to the axis,
    // because the conversion below divides by r.
    if (kind == Parametric || r < 1e-7)
    {
        m_x = x;
        m_y = y;
        m_z = z;
    }
    else
    {
        // Both kinds are brought to the parametric latitude. A normal has z / r = tan(geodetic),
        // which is multiplied by BA; a geocentric direction has tan(geocentric), which is divided
        // by it. atan2 needs just the ratio, so the input may have any length.
        const double beta = kind == Geodetic ? std::atan2(z * BA, r) : std::atan2(z, r * BA);
        const double c = std::cos(beta);
        m_x = c * x / r;
        m_y = c * y / r;
        m_z = std::sin(beta);
    }
    if (normalise)
    {
        // The converted vector is already of unit length; only a vector stored as given needs scaling.
        const double length = std::sqrt(m_x * m_x + m_y * m_y + m_z * m_z);
        // A zero vector has no direction and stays zero instead of turning into NaN; the point
        // still counts as set.
        if (length > 0)
        {
            m_x /= length;
            m_y /= length;
            m_z /= length;
        }
    }
}

void CGeoPoint::SetZero() noexcept
{
    m_latitude = 0;
    m_longitude = 0;
    m_flags = LatLonValid;
}

void CGeoPoint::UpdateLatLonFromCartesian() noexcept
{
    // The quotient z / (r × BA) does not depend on the vector's length, so a vector stored without
    // normalising gives the same angles.
    m_latitude = std::atan2(m_z, std::sqrt(m_x * m_x + m_y * m_y) * BA) * RadToDeg;
    m_longitude = std::atan2(m_y, m_x) * RadToDeg;
    m_flags |= LatLonValid;
}

void CGeoPoint::UpdateIsometric() noexcept
{
    // The series is evaluated for the northern latitude and the sign put back afterwards, which
    // makes opposite latitudes give exactly opposite results.
    const double psi = IsometricOf(std::abs(m_latitude) * DegToRad);
    m_isometric = (m_latitude < 0 ? -psi : psi) * RadToDeg;
    m_flags |= IsometricValid;
}

void CGeoPoint::UpdateLatLonFromIsometric() noexcept
{
    const double c = std::abs(m_isometric) * DegToRad;
    // The first guess is the inverse on a sphere, which falls slightly short. For ψ = 40° it is
    // about 37.10°, and the first step below brings it to about 37.28°.
    double phi = 2 * (std::atan(std::exp(c)) - QuarterPi);
    // Near the pole ψ grows without bound and its last bits say little about φ.
    const double tolerance = phi < 0.34906 ? 1e-15 : phi < 1.5533 ? 1e-13 : phi < 1.5706218 ? 1e-11 : 1e-7;
    for (int step = 0; step < 10; ++step)
    {
        const double r = c - IsometricOf(phi);
        if (std::abs(r) < tolerance)
            break;
        // A Newton step: the residual in ψ times dφ/dψ = cos φ (1 − e² sin² φ) / (1 − e²), where
        // BA² stands for 1 − e².
        const double s = std::sin(phi);
        phi += std::cos(phi) * (1 - E2 * s * s) / (BA * BA) * r;
    }
    m_latitude = (m_isometric < 0 ? -phi : phi) * RadToDeg;
    m_flags |= LatLonValid;
}

void CGeoPoint::EnsureLatLon() noexcept
{
    if (m_flags & LatLonValid)
        return;
    if (m_flags & IsometricValid)
        UpdateLatLonFromIsometric();
    else if (m_flags & CartesianValid)
        UpdateLatLonFromCartesian();
}

void CGeoPoint::EnsureIsometric() noexcept
{
    if (m_flags & IsometricValid)
        return;
    // A point with just a vector gets its latitude and longitude first. An unset point gains
    // nothing there, hence the second look at the flag.
    EnsureLatLon();
    if (m_flags & LatLonValid)
        UpdateIsometric();
}

void CGeoPoint::EnsureCartesian() noexcept
{
    if (m_flags & CartesianValid)
        return;
    EnsureLatLon();
    if (!(m_flags & LatLonValid))
        return;
    // The vector lies on the parametric sphere, so the geodetic latitude is reduced by BA before
    // its sine and cosine are taken.
    const double beta = std::atan(std::tan(m_latitude * DegToRad) * BA);
    const double lambda = m_longitude * DegToRad;
    const double c = std::cos(beta);
    m_x = std::cos(lambda) * c;
    m_y = std::sin(lambda) * c;
    m_z = std::sin(beta);
    m_flags |= CartesianValid;
}

double CGeoPoint::GetLatitude(int kind, int unit) noexcept
{
    double degrees = 0;
    switch (kind)
    {
    case Geodetic:
        EnsureLatLon();
        degrees = m_latitude;
        break;
    case Parametric:
        EnsureLatLon();
        degrees = std::atan(BA * std::tan(m_latitude * DegToRad)) * RadToDeg;
        break;
    case Geocentric:
        EnsureLatLon();
        degrees = std::atan(BA * BA * std::tan(m_latitude * DegToRad)) * RadToDeg;
        break;
    case Isometric:
        EnsureIsometric();
        degrees = m_isometric;
        break;
    default:
        break;
    }
    return DegreesTo(unit, degrees);
}

double CGeoPoint::GetLatitude(int kind, int unit) const noexcept
{
    // The temporary copy is not const, so this call picks the caching overload. Calling it on
    // *this would recurse without end.
    return CGeoPoint(*this).GetLatitude(kind, unit);
}

double CGeoPoint::GetLongitude(int unit) noexcept
{
    // The isometric form carries the longitude already, so only a point with nothing but a vector
    // has to be converted.
    if (!(m_flags & (LatLonValid | IsometricValid)) && (m_flags & CartesianValid))
        UpdateLatLonFromCartesian();
    return DegreesTo(unit, m_longitude);
}

double CGeoPoint::GetLongitude(int unit) const noexcept
{
    return CGeoPoint(*this).GetLongitude(unit);
}

void CGeoPoint::GetCartesian(double& x, double& y, double& z, int kind, bool normalise) noexcept
{
    EnsureCartesian();
    x = m_x;
    y = m_y;
    z = m_z;
    if (kind == Geodetic || kind == Geocentric)
    {
        const double r = std::sqrt(m_x * m_x + m_y * m_y);
        // At a pole the kinds of direction coincide, so the stored vector is returned and the
        // division by r avoided.
        if (r >= 1e-7)
        {
            const double theta = kind == Geodetic ? std::atan2(m_z, r * BA) : std::atan2(m_z * BA, r);
            const double m = std::cos(theta) / r;
            x = m_x * m;
            y = m_y * m;
            z = std::sin(theta);
        }
    }
    else if (kind != Parametric)
    {
        x = y = z = InvalidValue;
        return;
    }
    if (normalise)
    {
        // Scales the vector until (x² + y²) / A² + z² / B² = 1, with both sides multiplied by B².
        // A unit vector on the equator comes out with length A, one at the pole with length B.
        const double scale = B / std::sqrt((x * BA) * (x * BA) + (y * BA) * (y * BA) + z * z);
        x *= scale;
        y *= scale;
        z *= scale;
    }
}

void CGeoPoint::GetCartesian(double& x, double& y, double& z, int kind, bool normalise) const noexcept
{
    CGeoPoint(*this).GetCartesian(x, y, z, kind, normalise);
}

bool CGeoPoint::IsNorthern() const noexcept
{
    // The sign of the latitude is the same in each form, so none needs converting. The equator
    // counts as northern.
    if (m_flags & LatLonValid)
        return m_latitude >= 0;
    if (m_flags & IsometricValid)
        return m_isometric >= 0;
    return m_z >= 0;
}

void CGeoPoint::MakeComparable(const CGeoPoint& other) noexcept
{
    if (other.m_flags & LatLonValid)
        EnsureLatLon();
    else if (other.m_flags & IsometricValid)
        EnsureIsometric();
    else
        EnsureCartesian();
}

bool CGeoPoint::IsNorthOf(const CGeoPoint& other) noexcept
{
    if (!m_flags || !other.m_flags)
        return false;
    // Both points are set here, so afterwards they share a form. Isometric latitude and z both
    // grow with latitude, so either can stand in for it.
    MakeComparable(other);
    const int common = m_flags & other.m_flags;
    if (common & LatLonValid)
        return m_latitude > other.m_latitude;
    if (common & IsometricValid)
        return m_isometric > other.m_isometric;
    return m_z > other.m_z;
}

bool CGeoPoint::IsNorthOf(const CGeoPoint& other) const noexcept
{
    return CGeoPoint(*this).IsNorthOf(other);
}

CDistance CGeoPoint::GetMeridianDistance() noexcept
{
    EnsureLatLon();
    const double arc = MeridianArc(std::abs(m_latitude) * DegToRad);
    return CDistance(m_latitude < 0 ? -arc : arc, CDistance::Metres);
}

CDistance CGeoPoint::GetMeridianDistance() const noexcept
{
    return CGeoPoint(*this).GetMeridianDistance();
}

double CGeoPoint::GetLatitudeFromMeridianDistance(int unit, double metres) noexcept
{
    const double s = std::abs(metres);
    // Starts from the average metres per radian, A × M0. For the arc of 10°, about 1105854.83 m,
    // this gives about 9.951°, and the steps below close the gap.
    double phi = s / (A * M0);
    for (int step = 0; step < 10; ++step)
    {
        const double h = s - MeridianArc(phi);
        if (std::abs(h) < 5e-9)
        {
            // An arc longer than the quarter meridian converges beyond the pole and is held at
            // 90°.
            phi = std::min(phi, HalfPi);
            break;
        }
        // A Newton step: the missing metres divided by the meridian's radius of curvature, A (1 −
        // e²) / t^1.5, where A (1 − e²) equals BA × B.
        const double sinPhi = std::sin(phi);
        const double t = 1 - E2 * sinPhi * sinPhi;
        phi += h * std::sqrt(t) * t / (BA * B);
    }
    if (metres < 0)
        phi = -phi;
    return unit == CAngle::Radians ? phi : DegreesTo(unit, phi * RadToDeg);
}

double CGeoPoint::GetMeridianArc(double radians) noexcept
{
    const double arc = MeridianArc(std::abs(radians));
    return radians < 0 ? -arc : arc;
}

double CGeoPoint::GetIsometricLatitude(double radians) noexcept
{
    const double psi = IsometricOf(std::abs(radians));
    return radians < 0 ? -psi : psi;
}

double CGeoPoint::GetParallelRadius(int unit) noexcept
{
    EnsureLatLon();
    const double phi = m_latitude * DegToRad;
    const double s = std::sin(phi);
    const double radius = A * std::cos(phi) / std::sqrt(1 - E2 * s * s);
    // The radius times DegToRad is metres per degree. Reading that as a value in the unit scales
    // it by the degrees in one unit: on the equator 111319.49 per degree becomes about 1855.32 per
    // minute.
    return unit == CAngle::Radians ? radius : ToDegrees(unit, radius * DegToRad);
}

double CGeoPoint::GetParallelRadius(int unit) const noexcept
{
    return CGeoPoint(*this).GetParallelRadius(unit);
}

bool CGeoPoint::operator==(const CGeoPoint& other) const noexcept
{
    if (this == &other)
        return true;
    const int common = m_flags & other.m_flags;
    if (common & LatLonValid)
        return m_latitude == other.m_latitude && m_longitude == other.m_longitude;
    // Two points that share both a vector and an isometric latitude share the geodetic form as
    // well, so the order of these last two tests cannot change the result.
    if (common & CartesianValid)
        return m_x == other.m_x && m_y == other.m_y && m_z == other.m_z;
    if (common & IsometricValid)
        return m_isometric == other.m_isometric && m_longitude == other.m_longitude;
    return false;
}

bool CGeoPoint::DiffersFromCommon(const CGeoPoint& other, double c) const noexcept
{
    const int common = m_flags & other.m_flags;
    if (common & (LatLonValid | IsometricValid))
    {
        const bool geodetic = (common & LatLonValid) != 0;
        const double lat1 = geodetic ? m_latitude : m_isometric;
        const double lat2 = geodetic ? other.m_latitude : other.m_isometric;
        const double dLat = lat1 - lat2;
        if (std::abs(dLat) > c)
            return true;
        double dLon = std::abs(m_longitude - other.m_longitude);
        // Takes the short way across the antimeridian: 179.995 and -179.995 are 359.99 apart,
        // which becomes 0.01.
        if (dLon > 180)
            dLon = 360 - dLon;
        const double e = std::max(std::abs(lat1), std::abs(lat2));
        // Below 60° the cosine exceeds one half, so half the longitude gap already settles it
        // without trigonometry.
        if (e < 60 && dLon / 2 > c)
            return true;
        // Shrinking the longitude gap can only bring the points closer, so a pair within tolerance
        // unshrunk needs no cosine.
        if (dLon * dLon + dLat * dLat <= c * c)
            return false;
        // A gap of 1.5′ at 50° shrinks to about 0.96′, which is within a tolerance of one minute.
        // The higher of the two latitudes sets the cosine.
        const double cosE = std::cos(e * DegToRad);
        return cosE * cosE * dLon * dLon + dLat * dLat > c * c;
    }
    const double dx = m_x - other.m_x;
    const double dy = m_y - other.m_y;
    const double dz = m_z - other.m_z;
    // For small angles the chord between unit vectors is practically the arc in radians, so the
    // tolerance is compared as a chord.
    const double chord = c * DegToRad;
    return dx * dx + dy * dy + dz * dz >= chord * chord;
}

bool CGeoPoint::DiffersFrom(const CGeoPoint& other, const CDistance& tolerance) noexcept
{
    // This test comes before the one for identity, so an unset point differs even from itself.
    if (!m_flags || !other.m_flags)
        return true;
    if (this == &other)
        return false;
    const double c = tolerance.GetValue(CDistance::NauticalMiles) / 60;
    if (!(m_flags & other.m_flags))
        MakeComparable(other);
    return DiffersFromCommon(other, c);
}

bool CGeoPoint::DiffersFrom(const CGeoPoint& other, const CDistance& tolerance) const noexcept
{
    return CGeoPoint(*this).DiffersFrom(other, tolerance);
}

namespace
{
// Stored positions: values out of range, and NaN, leave the point unset.
void SetFromStored(CGeoPoint& point, double latitude, double longitude) noexcept
{
    CGeoPoint read;
    // The range is tested here because SetLatLon would fold 90.5 to 89.5 and accept it.
    if (std::abs(latitude) <= 90 && std::abs(longitude) <= 180)
        read.SetLatLon(latitude, longitude, CGeoPoint::Geodetic, CAngle::Degrees, false);
    point = read;
}

void GetStored(const CGeoPoint& point, double& latitude, double& longitude) noexcept
{
    if (!point.IsValid())
    {
        // 100 lies outside the range that SetFromStored accepts, so an unset point is read back as
        // unset.
        latitude = 100;
        longitude = 0;
        return;
    }
    // One copy serves both calls, so a form derived for the latitude is reused for the longitude
    // and the caller's point stays as it was.
    CGeoPoint copy(point);
    latitude = copy.GetLatitude(CGeoPoint::Geodetic, CAngle::Degrees);
    longitude = copy.GetLongitude(CAngle::Degrees);
}
} // namespace

void CGeoPoint::WriteArchive(arch::CArchive& ar) const
{
    double latitude = 0, longitude = 0;
    GetStored(*this, latitude, longitude);
    ar << latitude << longitude;
}

void CGeoPoint::ReadArchive(arch::CArchive& ar)
{
    // Read into locals first: if the archive throws at its end, the point keeps its former value.
    double latitude = 0, longitude = 0;
    ar >> latitude >> longitude;
    SetFromStored(*this, latitude, longitude);
}
} // namespace pvc

namespace pmx
{
CProfileString& operator<<(CProfileString& record, const pvc::CGeoPoint& point)
{
    double latitude = 0, longitude = 0;
    pvc::GetStored(point, latitude, longitude);
    return record << latitude << longitude;
}

CProfileString& operator>>(CProfileString& record, pvc::CGeoPoint& point)
{
    // Two statements fix the order of the tokens; as arguments of one call they could be read in
    // either order.
    const double latitude = record.ReadDouble(100);
    const double longitude = record.ReadDouble(0);
    pvc::SetFromStored(point, latitude, longitude);
    return record;
}
} // namespace pmx
