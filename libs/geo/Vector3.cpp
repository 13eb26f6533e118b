/*
 * Computes lengths, angles and in-place rotations, and converts between points on the globe and
 * vectors. The SCylPoint versions go through pvc::CGeoPoint, so both point types share one
 * conversion and the same meaning of kind.
 */
#include "geo/Vector3.h"

#include <algorithm>
#include <cmath>

namespace geo
{
double CVector3::Length() const noexcept
{
    return std::sqrt(x * x + y * y + z * z);
}

pvc::CAngle CVector3::AngleTo(const CVector3& v) const noexcept
{
    // Both vectors need a length above zero, since their product divides. Without the clamp,
    // rounding could give a cosine just above 1, for which acos returns NaN.
    const double c = std::clamp(Dot(v) / (Length() * v.Length()), -1.0, 1.0);
    return pvc::CAngle(std::acos(c), pvc::CAngle::Radians);
}

void CMatrix3::SetIdentity() noexcept
{
    *this = CMatrix3();
}

void CMatrix3::RotateY(double radians) noexcept
{
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    for (int col = 0; col < 3; ++col)
    {
        // Both old values are read before either row is written, because each new value depends on
        // both. Row 1 is untouched.
        const double r0 = m[col];
        const double r2 = m[6 + col];
        m[col] = c * r0 + s * r2;
        m[6 + col] = c * r2 - s * r0;
    }
}

void CMatrix3::RotateZ(double radians) noexcept
{
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    for (int col = 0; col < 3; ++col)
    {
        const double r0 = m[col];
        const double r1 = m[3 + col];
        m[col] = c * r0 - s * r1;
        m[3 + col] = c * r1 + s * r0;
    }
}

CVector3 VectorFromGeoPoint(const pvc::CGeoPoint& point, int kind) noexcept
{
    CVector3 v;
    point.GetCartesian(v.x, v.y, v.z, kind, false);
    return v;
}

CVector3 VectorFromCylPoint(const SCylPoint& point, int kind) noexcept
{
    return VectorFromGeoPoint(ToGeoPoint(point), kind);
}

pvc::CGeoPoint GeoPointFromVector(const CVector3& v, int kind) noexcept
{
    pvc::CGeoPoint p;
    p.SetCartesian(v.x, v.y, v.z, kind, true);
    return p;
}

SCylPoint CylPointFromVector(const CVector3& v, int kind) noexcept
{
    return ToCylPoint(GeoPointFromVector(v, kind));
}
} // namespace geo
