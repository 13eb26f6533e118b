/*
 * Checks the vector and matrix operations on cases with results known by hand, and the point
 * conversions by a round trip. Exact comparison is used where the arithmetic is exact, such as
 * products of unit axes, and a tolerance where sines, cosines or square roots bring in rounding.
 */
#include "geo/Vector3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using geo::CMatrix3;
using geo::CVector3;

namespace
{
constexpr double HalfPi = std::numbers::pi / 2;

void ExpectNear(const CVector3& v, const CVector3& expected)
{
    EXPECT_NEAR(v.x, expected.x, 1e-15);
    EXPECT_NEAR(v.y, expected.y, 1e-15);
    EXPECT_NEAR(v.z, expected.z, 1e-15);
}

TEST(Vector3, ProductsAndAngles)
{
    const CVector3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    EXPECT_EQ(x.Cross(y), z);
    EXPECT_EQ(y.Cross(x), z.Negate());
    CVector3 into;
    into.Cross(z, x);
    EXPECT_EQ(into, y);
    into.Cross(into, z); // the receiving vector may be an operand
    EXPECT_EQ(into, x);
    EXPECT_EQ(CVector3(1, 2, 3).Dot(CVector3(4, -5, 6)), 12);
    EXPECT_EQ(CVector3(2, 3, 6).Length(), 7);
    EXPECT_DOUBLE_EQ(x.AngleTo(CVector3(1, 1, 0)).GetValue(0), 45);
    // A cosine a rounding beyond 1 is clamped, not a NaN.
    for (const CVector3 u : {CVector3(0.1, 0.7, 0.3), CVector3(1e-3, 3, -7), CVector3(0.3, 0.3, 0.3)})
    {
        // The tolerance is wide because acos is steep near 1: an error of 1e-16 in the cosine
        // already moves the angle by almost 1e-6 degrees.
        EXPECT_NEAR(u.AngleTo(u).GetValue(0), 0, 1e-5);
        EXPECT_NEAR(u.AngleTo(u.Negate()).GetValue(0), 180, 1e-5);
    }
    EXPECT_TRUE(x.IsSumLonger(y));
    // -x plus (x + y) is y, whose squared length 1 is less than the 2 of x + y.
    EXPECT_FALSE(x.Negate().IsSumLonger(y.Sum(x)));
}

TEST(Matrix3, RotationsTurnTheRowsInPlace)
{
    CMatrix3 m;
    m.RotateZ(HalfPi);
    ExpectNear(m.Multiply({1, 0, 0}), {0, 1, 0});
    // The first turn has already taken x to y, which lies on the axis of this one and stays. z is
    // unmoved by the first turn and goes to x here.
    m.RotateY(HalfPi);
    ExpectNear(m.Multiply({1, 0, 0}), {0, 1, 0});
    ExpectNear(m.Multiply({0, 0, 1}), {1, 0, 0});
    m.SetIdentity();
    ExpectNear(m.Multiply({1, 2, 3}), {1, 2, 3});
    // Rotations compose: Ry(t) Rz(s) applied in that order.
    CMatrix3 composed;
    composed.RotateZ(0.3);
    composed.RotateY(-0.7);
    const CVector3 v = composed.Multiply({0.2, -0.4, 0.9});
    EXPECT_NEAR(v.Length(), CVector3(0.2, -0.4, 0.9).Length(), 1e-15);
}

TEST(Vector3, PointsAndVectorsConvertBothWays)
{
    for (const geo::SCylPoint p :
         {geo::SCylPoint{0, 0}, geo::SCylPoint{123456789, -987654321}, geo::SCylPoint{-899999999, 1800000000},
          geo::SCylPoint{450000000, 900000000}})
        for (int kind : {0, 1})
        {
            SCOPED_TRACE(p.ToString().toStdString());
            const CVector3 v = geo::VectorFromCylPoint(p, kind);
            EXPECT_NEAR(v.Length(), 1, 1e-15);
            CVector3 longer = v;
            longer.Scale(7); // only the direction counts
            // Equality can be exact because the point holds whole units, so rounding absorbs the
            // tiny errors of the vector.
            EXPECT_EQ(geo::CylPointFromVector(longer, kind), p);
        }
    // The two kinds differ off the equator and the poles: the geodetic normal leans further north.
    pvc::CGeoPoint p;
    p.SetLatLon(45, 0, pvc::CGeoPoint::Geodetic, 0, false);
    EXPECT_GT(geo::VectorFromGeoPoint(p, 0).z, geo::VectorFromGeoPoint(p, 1).z);
    EXPECT_NEAR(geo::GeoPointFromVector(geo::VectorFromGeoPoint(p, 0), 0).GetLatitude(0, 0), 45, 1e-12);
}
} // namespace
