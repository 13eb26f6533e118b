#pragma once
// A 3-vector and a row-major 3x3 matrix of doubles: the toolkit of the great-circle line and the
// tangent-plane projection. Plain values; nothing allocates.

#include "geo/CylPoint.h"
#include "pvc/Angle.h"
#include "pvc/GeoPoint.h"

namespace geo
{
class CVector3
{
public:
    double x = 0;
    double y = 0;
    double z = 0;

    constexpr CVector3() noexcept = default;
    constexpr CVector3(double x_, double y_, double z_) noexcept : x(x_), y(y_), z(z_) {}

    void Set(double x_, double y_, double z_) noexcept
    {
        x = x_;
        y = y_;
        z = z_;
    }
    void Zero() noexcept { Set(0, 0, 0); }

    CVector3 Sum(const CVector3& v) const noexcept { return {x + v.x, y + v.y, z + v.z}; }
    CVector3 Difference(const CVector3& v) const noexcept { return {x - v.x, y - v.y, z - v.z}; }
    CVector3 Negate() const noexcept { return {-x, -y, -z}; }
    void Scale(double factor) noexcept
    {
        x *= factor;
        y *= factor;
        z *= factor;
    }
    double Dot(const CVector3& v) const noexcept { return x * v.x + y * v.y + z * v.z; }
    // This x v.
    CVector3 Cross(const CVector3& v) const noexcept
    {
        return {y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x};
    }
    // Sets this to u x v (either may be this vector).
    void Cross(const CVector3& u, const CVector3& v) noexcept { *this = u.Cross(v); }
    double Length() const noexcept;
    // The angle between the two directions, the cosine clamped to [-1, 1].
    pvc::CAngle AngleTo(const CVector3& v) const noexcept;
    // |this + v|^2 > |v|^2.
    bool IsSumLonger(const CVector3& v) const noexcept
    {
        const CVector3 s = Sum(v);
        return s.Dot(s) > v.Dot(v);
    }

    friend bool operator==(const CVector3&, const CVector3&) = default;
};

class CMatrix3
{
public:
    // Row by row.
    double m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

    void SetIdentity() noexcept;
    // M v.
    CVector3 Multiply(const CVector3& v) const noexcept
    {
        return {m[0] * v.x + m[1] * v.y + m[2] * v.z, m[3] * v.x + m[4] * v.y + m[5] * v.z,
                m[6] * v.x + m[7] * v.y + m[8] * v.z};
    }
    // M := Ry(t) M: rows r0' = cos t r0 + sin t r2, r2' = cos t r2 - sin t r0.
    void RotateY(double radians) noexcept;
    // M := Rz(t) M: rows r0' = cos t r0 - sin t r1, r1' = cos t r1 + sin t r0.
    void RotateZ(double radians) noexcept;
};

// The point's unit vector of the latitude kind (0 the geodetic normal, 1 the parametric sphere).
CVector3 VectorFromGeoPoint(const pvc::CGeoPoint& point, int kind) noexcept;
CVector3 VectorFromCylPoint(const SCylPoint& point, int kind) noexcept;
// The point in the vector's direction (its length does not matter).
pvc::CGeoPoint GeoPointFromVector(const CVector3& v, int kind) noexcept;
SCylPoint CylPointFromVector(const CVector3& v, int kind) noexcept;
} // namespace geo
