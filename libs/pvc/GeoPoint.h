#pragma once
// A position on the WGS84 ellipsoid, held in up to three forms at once: geodetic latitude and longitude,
// a unit vector on the sphere of the parametric latitude, and the isometric latitude of Mercator charts.
// A missing form is derived on demand and cached; a flags byte says which forms are valid, 0 meaning the
// point is unset. Nothing here throws for bad coordinates: they leave the point unset.
//
// The getters of a non-const point cache what they derive; those of a const point derive into a copy, so
// a shared const point is never written to.

#include "pvc/Distance.h"

#include <cstdint>

namespace arch
{
class CArchive;
}
namespace pmx
{
class CProfileString;
}

namespace pvc
{
// The one datum.
inline constexpr char16_t DatumName[] = u"WGS84";

class CGeoPoint
{
public:
    // Latitude kinds.
    enum LatitudeKind : int
    {
        Geodetic = 0,
        Parametric = 1,
        Geocentric = 2,
        Isometric = 3
    };

    // Semi-axes of the ellipsoid in metres.
    static constexpr double SemiMajorAxis = 6378137.0;
    static constexpr double SemiMinorAxis = 6356752.3142;

    // Unset.
    constexpr CGeoPoint() noexcept = default;
    CGeoPoint(const CGeoPoint&) noexcept = default;
    // Copies the flags and only the valid forms; the others keep their old contents.
    CGeoPoint& operator=(const CGeoPoint& other) noexcept;

    // Angles in the angle unit (pvc::CAngle::Units). Kind 0 folds over the poles and wraps the longitude
    // when asked to or when out of range; kinds 1 and 2 are converted to geodetic; kind 3 keeps the
    // isometric latitude and wraps the longitude once. An unknown kind or a longitude still beyond +-180
    // leaves the point unset.
    void SetLatLon(double latitude, double longitude, int kind, int unit, bool normalise) noexcept;
    // From a direction: kind 1 a vector on the parametric sphere, kind 0 a geodetic normal, kind 2 a
    // geocentric direction (metres on the ellipsoid will do). normalise scales the stored vector to unit
    // length.
    void SetCartesian(double x, double y, double z, int kind, bool normalise) noexcept;
    void SetZero() noexcept;
    void Invalidate() noexcept { m_flags = 0; }

    bool IsValid() const noexcept { return m_flags != 0; }
    bool HasLatLon() const noexcept { return (m_flags & LatLonValid) != 0; }
    bool HasCartesian() const noexcept { return (m_flags & CartesianValid) != 0; }
    bool HasIsometric() const noexcept { return (m_flags & IsometricValid) != 0; }

    // The latitude of the kind in the unit; an unknown kind gives 0.
    double GetLatitude(int kind, int unit) noexcept;
    double GetLatitude(int kind, int unit) const noexcept;
    double GetLongitude(int unit) noexcept;
    double GetLongitude(int unit) const noexcept;
    // Kind 1 the stored parametric vector; kind 0 the geodetic normal; kind 2 the geocentric direction.
    // normalise scales the result onto the ellipsoid's surface, which for kind 2 gives earth-centred
    // coordinates in metres. An unknown kind gives NaN.
    void GetCartesian(double& x, double& y, double& z, int kind, bool normalise) noexcept;
    void GetCartesian(double& x, double& y, double& z, int kind, bool normalise) const noexcept;

    // Never derives: the first form the point has decides.
    bool IsNorthern() const noexcept;
    bool IsNorthOf(const CGeoPoint& other) noexcept;
    bool IsNorthOf(const CGeoPoint& other) const noexcept;

    // The meridian arc from the equator, negative in the south.
    CDistance GetMeridianDistance() noexcept;
    CDistance GetMeridianDistance() const noexcept;
    // The latitude whose meridian arc is the given signed distance in metres; radians for unit 3.
    static double GetLatitudeFromMeridianDistance(int unit, double metres) noexcept;
    // The signed meridian arc in metres of a geodetic latitude in radians, without a point's conversions.
    static double GetMeridianArc(double radians) noexcept;
    // The signed isometric latitude of a geodetic latitude, both in radians, without a point's conversions.
    static double GetIsometricLatitude(double radians) noexcept;
    // Unit 3: the radius of the parallel in metres; any other unit: metres per that unit of longitude.
    double GetParallelRadius(int unit) noexcept;
    double GetParallelRadius(int unit) const noexcept;

    // The first form both have must be equal; no form is derived, so the same place held in different
    // forms compares unequal. Two unset points are not equal.
    bool operator==(const CGeoPoint& other) const noexcept;
    // True when the points lie farther apart than the tolerance, its nautical miles taken as minutes of
    // arc; true when either is unset.
    bool DiffersFrom(const CGeoPoint& other, const CDistance& tolerance) noexcept;
    bool DiffersFrom(const CGeoPoint& other, const CDistance& tolerance) const noexcept;

    // Derives this point's form that the other one has first (latitude, isometric latitude, vector).
    void MakeComparable(const CGeoPoint& other) noexcept;

    // Latitude and longitude in degrees as two raw doubles; an unset point is 100 and 0. Reading refuses
    // values out of range (and NaN) by leaving the point unset.
    void WriteArchive(arch::CArchive& ar) const;
    void ReadArchive(arch::CArchive& ar);

private:
    enum Flags : std::uint8_t
    {
        LatLonValid = 1,
        CartesianValid = 2,
        IsometricValid = 4
    };

    void EnsureLatLon() noexcept;
    void EnsureIsometric() noexcept;
    void EnsureCartesian() noexcept;
    void UpdateLatLonFromCartesian() noexcept;
    void UpdateLatLonFromIsometric() noexcept;
    void UpdateIsometric() noexcept;
    // Whether two set points lie within the tolerance, from forms both have.
    bool DiffersFromCommon(const CGeoPoint& other, double toleranceDegrees) const noexcept;

    double m_latitude = 0;  // geodetic, degrees
    double m_longitude = 0; // degrees
    double m_x = 0;         // unit vector of the parametric latitude
    double m_y = 0;
    double m_z = 0;
    double m_isometric = 0; // radians of isometric latitude × 180/π
    std::uint8_t m_flags = 0;
};

// Folds a latitude beyond a pole back (moving the longitude half a turn), then wraps the longitude once.
void NormaliseLatLon(double& latitude, double& longitude) noexcept;
// Wraps once into [-180, 180].
double WrapLongitude(double longitude) noexcept;
// The latitude of a meridian arc (CGeoPoint::GetLatitudeFromMeridianDistance).
inline double LatitudeFromMeridianDistance(int unit, double metres) noexcept
{
    return CGeoPoint::GetLatitudeFromMeridianDistance(unit, metres);
}
} // namespace pvc

namespace pmx
{
class CProfileString;

// Latitude and longitude in degrees as two double tokens; an unset point is 100 and 0.
CProfileString& operator<<(CProfileString& record, const pvc::CGeoPoint& point);
// Missing tokens read as 100 and 0, so an empty record leaves the point unset, as do values out of
// range or NaN.
CProfileString& operator>>(CProfileString& record, pvc::CGeoPoint& point);
} // namespace pmx
