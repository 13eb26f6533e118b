/*
 * Checks the conversions of a position against a table computed by PROJ, against closed cases such
 * as the equator and the poles, and against their own inverses. Small builders make a point that
 * holds exactly one form, so that a test can tell which forms were derived later and which
 * overload derived them. The remaining tests fix the rules for input out of range, for comparing
 * points held in different forms, and for the two stored formats. Tolerances follow the method
 * under test: wide where a series is cut off, tight or exact where only rounding or a sign is
 * involved.
 */
#include "pvc/GeoPoint.h"

#include "archive/Archive.h"
#include "pmx/ProfileString.h"
#include "pvc/Angle.h"
#include "pvc/TestMemoryRecord.h"
#include "testing/TestData.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

using namespace Qt::StringLiterals;
using pvc::CAngle;
using pvc::CDistance;
using pvc::CGeoPoint;

namespace
{
constexpr double A = CGeoPoint::SemiMajorAxis;
constexpr double B = CGeoPoint::SemiMinorAxis;
constexpr int Deg = CAngle::Degrees;
constexpr int Rad = CAngle::Radians;

CGeoPoint LatLon(double lat, double lon)
{
    CGeoPoint p;
    p.SetLatLon(lat, lon, CGeoPoint::Geodetic, Deg, false);
    return p;
}

// Builds a point with nothing but the vector, stored at the length given. The tests also pass
// vectors that are not of unit length.
CGeoPoint FromVector(double x, double y, double z)
{
    CGeoPoint p;
    p.SetCartesian(x, y, z, CGeoPoint::Parametric, false);
    return p;
}

// The isometric latitude is given in the scaled degrees the class stores, so 40 means ψ = 40 ×
// π/180.
CGeoPoint FromIsometric(double psiDegrees, double lon)
{
    CGeoPoint p;
    p.SetLatLon(psiDegrees, lon, CGeoPoint::Isometric, Deg, false);
    return p;
}

// Rows of the table that PROJ computed (tools/make_geopoint_expectations.py).
struct SExpected
{
    char kind = 0;
    std::vector<double> values; // empty fields as NaN
};

// Reads the table into rows: the first field is the kind letter, the others are numbers. Blank
// lines and lines starting with # are skipped.
std::vector<SExpected> ReadExpectations()
{
    std::vector<SExpected> rows;
    QFile file(zvtest::SourceFile(u"libs/pvc/testdata/geopoint_expectations.csv"_s));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
    {
        // Reports the failure without stopping, so the caller goes on with no rows and its check
        // on the row count fails too.
        ADD_FAILURE() << "cannot open " << file.fileName().toStdString();
        return rows;
    }
    while (!file.atEnd())
    {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList fields = line.split(u',');
        SExpected row{static_cast<char>(fields[0][0].unicode()), {}};
        for (qsizetype i = 1; i < fields.size(); ++i)
            row.values.push_back(fields[i].isEmpty() ? NAN : fields[i].toDouble());
        rows.push_back(row);
    }
    return rows;
}

TEST(GeoPoint, AgreesWithProjOnCartesianGeocentricAndIsometricForms)
{
    // The rows are counted because a loop over an empty or mislabelled table would otherwise pass
    // without checking anything.
    int points = 0;
    for (const SExpected& row : ReadExpectations())
    {
        if (row.kind != 'P')
            continue;
        ++points;
        // The kind letter is not among the values, so index 0 is the latitude. After the longitude
        // and X, Y, Z come the geocentric latitude at 5 and the isometric latitude, multiplied by
        // A, at 6.
        const double lat = row.values[0], lon = row.values[1];
        const double X = row.values[2], Y = row.values[3], Z = row.values[4];
        SCOPED_TRACE(testing::Message() << "lat " << lat << " lon " << lon);
        CGeoPoint p = LatLon(lat, lon);

        double x, y, z;
        // Normalising a geocentric direction puts it on the ellipsoid's surface, which makes it
        // comparable with PROJ's coordinates in metres.
        p.GetCartesian(x, y, z, CGeoPoint::Geocentric, true);
        EXPECT_NEAR(x, X, 1e-6);
        EXPECT_NEAR(y, Y, 1e-6);
        EXPECT_NEAR(z, Z, 1e-6);

        EXPECT_NEAR(p.GetLatitude(CGeoPoint::Geocentric, Deg), row.values[5], 1e-11);
        // Dividing by the semi-axes turns the ellipsoid into a unit sphere, and the angle on that
        // sphere is the parametric latitude. This expected value therefore comes from PROJ's
        // coordinates and not from the class.
        const double parametric = std::atan2(Z / B, std::hypot(X, Y) / A) * 180 / M_PI;
        EXPECT_NEAR(p.GetLatitude(CGeoPoint::Parametric, Deg), parametric, 1e-11);
        // A row may leave the isometric field empty, which reads as NaN; the check is then left
        // out.
        if (!std::isnan(row.values[6]))
        {
            // The isometric series stops at e⁶: up to 3e-10 of ψ, two millimetres of northing.
            EXPECT_NEAR(p.GetLatitude(CGeoPoint::Isometric, Rad) * A, row.values[6], 2e-3);
            // And back from PROJ's isometric latitude.
            CGeoPoint q;
            q.SetLatLon(row.values[6] / A * 180 / M_PI, lon, CGeoPoint::Isometric, Deg, false);
            EXPECT_NEAR(q.GetLatitude(CGeoPoint::Geodetic, Deg), lat, 1e-8);
        }

        // Earth-centred metres read back as a geocentric direction.
        CGeoPoint e;
        e.SetCartesian(X, Y, Z, CGeoPoint::Geocentric, true);
        EXPECT_NEAR(e.GetLatitude(CGeoPoint::Geodetic, Deg), lat, 1e-11);
        // At a pole the direction has no longitude to compare. Elsewhere the remainder makes -180
        // and 180 count as equal.
        if (std::abs(lat) < 90)
        {
            EXPECT_NEAR(std::remainder(e.GetLongitude(Deg) - lon, 360), 0, 1e-9); // the table's nanometres
        }
    }
    EXPECT_GE(points, 20);
}

TEST(GeoPoint, MeridianArcAgreesWithProjAndInvertsIt)
{
    int arcs = 0;
    for (const SExpected& row : ReadExpectations())
    {
        if (row.kind != 'M')
            continue;
        ++arcs;
        const double lat = row.values[0], arc = row.values[1];
        SCOPED_TRACE(testing::Message() << "lat " << lat);
        // The series stops at e⁶: within a millimetre of the geodesic.
        EXPECT_NEAR(LatLon(lat, 7).GetMeridianDistance().GetValue(CDistance::Metres), arc, 1e-3);
        // The inverse starts from PROJ's arc, not from the value computed above, so an error
        // shared by both directions would still show.
        EXPECT_NEAR(CGeoPoint::GetLatitudeFromMeridianDistance(Deg, arc), lat, 1e-8);
    }
    EXPECT_GE(arcs, 15);
}

TEST(GeoPoint, RadianSeriesAgreeWithThePoint)
{
    // Covers both signs, zero, a value close to zero and latitudes near the poles, since the
    // static functions and the point apply the sign separately.
    for (const double lat : {-89.5, -60.0, -12.25, 0.0, 0.001, 33.3, 71.0, 89.9})
    {
        SCOPED_TRACE(testing::Message() << "lat " << lat);
        const CGeoPoint p = LatLon(lat, 7);
        const double phi = lat * std::numbers::pi / 180;
        EXPECT_NEAR(CGeoPoint::GetMeridianArc(phi), p.GetMeridianDistance().GetValue(CDistance::Metres), 1e-6);
        EXPECT_NEAR(CGeoPoint::GetIsometricLatitude(phi), p.GetLatitude(CGeoPoint::Isometric, CAngle::Radians),
                    1e-12);
    }
}

TEST(GeoPoint, SetLatLonFoldsWrapsOrRefuses)
{
    // Each row is folded, wrapped or refused. -100, -170 folds to -80 and turns to longitude 10,
    // while 600 wraps once to 240 and is refused. The limits themselves stay as they are, so -180
    // does not become 180.
    struct
    {
        double lat, lon;
        bool normalise;
        bool valid;
        double wantLat, wantLon;
    } const cases[] = {
        {95, 10, false, true, 85, -170},     {-100, -170, false, true, -80, 10},
        {10, 200, false, true, 10, -160},    {10, -190, false, true, 10, 170},
        {10, 600, false, false, 0, 0},       {90, 180, false, true, 90, 180},
        {-90, -180, false, true, -90, -180}, {135, 0, true, true, 45, 180},
        {10, 20, true, true, 10, 20},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.lat << ", " << c.lon);
        CGeoPoint p;
        p.SetLatLon(c.lat, c.lon, CGeoPoint::Geodetic, Deg, c.normalise);
        // An assertion, because the coordinates of a point with the wrong validity would tell
        // nothing.
        ASSERT_EQ(p.IsValid(), c.valid);
        if (!c.valid)
            continue;
        EXPECT_DOUBLE_EQ(p.GetLatitude(CGeoPoint::Geodetic, Deg), c.wantLat);
        EXPECT_DOUBLE_EQ(p.GetLongitude(Deg), c.wantLon);
    }

    // Units, other kinds and unknown kinds.
    CGeoPoint p;
    // 3000′ is 50° and -600′ is -10°, which reads back as -36000″. The unit of the input thus
    // leaves no trace in the point.
    p.SetLatLon(3000, -600, CGeoPoint::Geodetic, CAngle::Minutes, false);
    EXPECT_DOUBLE_EQ(p.GetLatitude(CGeoPoint::Geodetic, Deg), 50);
    EXPECT_DOUBLE_EQ(p.GetLongitude(CAngle::Seconds), -36000);
    for (int kind : {CGeoPoint::Parametric, CGeoPoint::Geocentric})
    {
        // The value reads back unchanged in its own kind, while the geodetic latitude behind it is
        // larger: about 40.09° for the parametric kind and 40.19° for the geocentric one.
        p.SetLatLon(40, 5, kind, Deg, false);
        EXPECT_NEAR(p.GetLatitude(kind, Deg), 40, 1e-12);
        EXPECT_GT(p.GetLatitude(CGeoPoint::Geodetic, Deg), 40);
    }
    p.SetLatLon(40, 5, 4, Deg, false);
    EXPECT_FALSE(p.IsValid());
    p.SetLatLon(10, 20, CGeoPoint::Geodetic, 9, false); // unknown unit: NaN, kept as NaN
    EXPECT_TRUE(std::isnan(p.GetLatitude(CGeoPoint::Geodetic, Deg)));
    EXPECT_EQ(LatLon(10, 20).GetLatitude(7, Deg), 0);

    // Isometric: the longitude wraps once, even without being asked, and beyond that the point is unset.
    p.SetLatLon(30, 190, CGeoPoint::Isometric, Deg, false);
    EXPECT_DOUBLE_EQ(p.GetLongitude(Deg), -170);
    // 700 wraps once to 340, which is still beyond 180, and asking for normalisation does not add
    // a second wrap.
    p.SetLatLon(30, 700, CGeoPoint::Isometric, Deg, true);
    EXPECT_FALSE(p.IsValid());

    p.SetZero();
    EXPECT_EQ(p, LatLon(0, 0));
    p.Invalidate();
    EXPECT_FALSE(p.IsValid());
}

TEST(GeoPoint, FreeNormalisationHelpers)
{
    // Here 180 − 100 gives 80 and the longitude turns from -30 to 150. In the next case -270 folds
    // to exactly 90, which is still in range, and longitude 0 turns to 180.
    double lat = 100, lon = -30;
    pvc::NormaliseLatLon(lat, lon);
    EXPECT_EQ(lat, 80);
    EXPECT_EQ(lon, 150);
    lat = -270, lon = 0;
    pvc::NormaliseLatLon(lat, lon);
    EXPECT_EQ(lat, 90);
    EXPECT_EQ(lon, 180);
    EXPECT_EQ(pvc::WrapLongitude(181), -179);
    EXPECT_EQ(pvc::WrapLongitude(-180), -180);
    EXPECT_EQ(pvc::WrapLongitude(-541), -181); // only once
}

TEST(GeoPoint, UnitVectorsOnTheEquatorAndAtThePoles)
{
    struct
    {
        double lat, lon, x, y, z;
    } const cases[] = {
        {0, 0, 1, 0, 0}, {0, 90, 0, 1, 0}, {0, 180, -1, 0, 0}, {90, 0, 0, 0, 1}, {-90, 45, 0, 0, -1}};
    for (const auto& c : cases)
    {
        // On the equator and at the poles the three kinds of latitude coincide, so one expected
        // vector serves them all. The tolerance is needed because the cosine of a rounded right
        // angle is not quite zero.
        for (int kind : {CGeoPoint::Geodetic, CGeoPoint::Parametric, CGeoPoint::Geocentric})
        {
            double x, y, z;
            LatLon(c.lat, c.lon).GetCartesian(x, y, z, kind, false);
            EXPECT_NEAR(x, c.x, 1e-15);
            EXPECT_NEAR(y, c.y, 1e-15);
            EXPECT_NEAR(z, c.z, 1e-15);
        }
    }
    double x, y, z;
    // Kind 3 is the isometric latitude, which has no direction vector, so the coordinates come
    // back as NaN.
    LatLon(0, 0).GetCartesian(x, y, z, 3, false);
    EXPECT_TRUE(std::isnan(x) && std::isnan(y) && std::isnan(z));
}

TEST(GeoPoint, CartesianDirectionsOfEachKindReadBack)
{
    const CGeoPoint source = LatLon(-37.25, 144.5);
    for (int kind : {CGeoPoint::Geodetic, CGeoPoint::Parametric, CGeoPoint::Geocentric})
    {
        double x, y, z;
        source.GetCartesian(x, y, z, kind, false);
        EXPECT_NEAR(x * x + y * y + z * z, 1, 1e-15);
        // Each kind's vector must point at the angle GetLatitude reports for that kind, which ties
        // the two getters together.
        const double direction = std::atan2(z, std::hypot(x, y)) * 180 / M_PI;
        EXPECT_NEAR(direction, source.GetLatitude(kind, Deg), 1e-12);

        // Scaled (as metres would be) and read back as the same kind of direction.
        CGeoPoint back;
        // The parametric kind is stored at length 1000 and relies on normalise to become a unit
        // vector; the other two reach unit length in the conversion.
        back.SetCartesian(x * 1000, y * 1000, z * 1000, kind, true);
        EXPECT_NEAR(back.GetLatitude(CGeoPoint::Geodetic, Deg), -37.25, 1e-12);
        EXPECT_NEAR(back.GetLongitude(Deg), 144.5, 1e-12);
        double bx, by, bz;
        back.GetCartesian(bx, by, bz, CGeoPoint::Parametric, false);
        EXPECT_NEAR(bx * bx + by * by + bz * bz, 1, 1e-15);
    }

    // A direction along the axis is stored as given.
    CGeoPoint pole;
    // With no horizontal part the vector skips the conversion and is stored as 0, 0, 5.
    // Normalising shortens it to 0, 0, 1, which reads as the pole.
    pole.SetCartesian(0, 0, 5, CGeoPoint::Geodetic, true);
    EXPECT_DOUBLE_EQ(pole.GetLatitude(CGeoPoint::Geodetic, Deg), 90);
    pole.SetCartesian(1, 0, 0, CGeoPoint::Isometric, false);
    EXPECT_FALSE(pole.IsValid());
    pole.SetCartesian(0, 0, 0, CGeoPoint::Parametric, true); // no direction to scale; no NaN either
    double x, y, z;
    pole.GetCartesian(x, y, z, CGeoPoint::Parametric, false);
    EXPECT_EQ(x * x + y * y + z * z, 0);
}

TEST(GeoPoint, IsometricRoundTripAndCaching)
{
    // The steps run from close to one pole to the other, so each of the solver's tolerance bands
    // is passed through. The first failure ends the test.
    for (double lat = -89.99; lat < 90; lat += 0.37)
    {
        CGeoPoint p = LatLon(lat, 12);
        const double psi = p.GetLatitude(CGeoPoint::Isometric, Deg);
        CGeoPoint q = FromIsometric(psi, 12);
        ASSERT_NEAR(q.GetLatitude(CGeoPoint::Geodetic, Deg), lat, 1e-12) << lat;
    }
    EXPECT_EQ(LatLon(0, 0).GetLatitude(CGeoPoint::Isometric, Deg), 0);
    // Exact equality is meant: the sign is applied after the series, so the two hemispheres cannot
    // differ by a rounding.
    EXPECT_EQ(LatLon(-10, 0).GetLatitude(CGeoPoint::Isometric, Deg),
              -LatLon(10, 0).GetLatitude(CGeoPoint::Isometric, Deg));

    // A non-const point keeps what it derived; a const one is never written to.
    CGeoPoint p = FromIsometric(40, 5);
    // Reading through a const reference selects the overload that works on a copy, so p must still
    // lack the geodetic form after this call.
    const CGeoPoint& view = p;
    EXPECT_NEAR(view.GetLatitude(CGeoPoint::Geodetic, Deg), 37.283272508319115, 1e-9); // series to e⁶
    EXPECT_FALSE(p.HasLatLon());
    // The value is dropped; the call is made for the form it caches.
    p.GetLatitude(CGeoPoint::Geodetic, Deg);
    EXPECT_TRUE(p.HasLatLon() && p.HasIsometric() && !p.HasCartesian());
    double x, y, z;
    p.GetCartesian(x, y, z, CGeoPoint::Parametric, false);
    EXPECT_TRUE(p.HasCartesian());

    // The longitude of a vector-only point fills the latitude too.
    CGeoPoint v = FromVector(0, -1, 0);
    EXPECT_DOUBLE_EQ(v.GetLongitude(Deg), -90);
    EXPECT_TRUE(v.HasLatLon());
}

TEST(GeoPoint, MeridianDistanceSignsUnitsAndLimits)
{
    EXPECT_EQ(LatLon(0, 0).GetMeridianDistance().GetValue(CDistance::Metres), 0);
    EXPECT_EQ(LatLon(-10, 0).GetMeridianDistance().GetValue(CDistance::Metres),
              -LatLon(10, 0).GetMeridianDistance().GetValue(CDistance::Metres));
    // The arc is that of 10° of latitude, so this and the next line expect -10° in radians and 600
    // minutes.
    EXPECT_NEAR(CGeoPoint::GetLatitudeFromMeridianDistance(Rad, -1105854.833218889), -10 * M_PI / 180, 1e-12);
    EXPECT_NEAR(pvc::LatitudeFromMeridianDistance(CAngle::Minutes, 1105854.833218889), 600, 1e-8);
    // Beyond the pole the latitude stops at 90.
    EXPECT_EQ(CGeoPoint::GetLatitudeFromMeridianDistance(Deg, 10100000), 90);
    EXPECT_EQ(CGeoPoint::GetLatitudeFromMeridianDistance(Deg, -10100000), -90);
    EXPECT_EQ(CGeoPoint::GetLatitudeFromMeridianDistance(Deg, 0), 0);
}

TEST(GeoPoint, ParallelRadius)
{
    // Exact, since at latitude 0 the cosine and the square root are both exactly 1.
    EXPECT_EQ(LatLon(0, 0).GetParallelRadius(Rad), A);
    // The cosine of the rounded right angle is about 6e-17, which times the radius leaves about
    // 4e-10 m instead of zero.
    EXPECT_NEAR(LatLon(90, 0).GetParallelRadius(Rad), 0, 1e-9);
    // One degree of longitude on the equator, and one minute of it at 60° (a little over half a mile).
    EXPECT_NEAR(LatLon(0, 0).GetParallelRadius(Deg), 111319.49079327357, 1e-8);
    const double minuteAt60 = LatLon(60, 0).GetParallelRadius(CAngle::Minutes);
    EXPECT_NEAR(minuteAt60, 930.000026212218, 1e-9);
    EXPECT_NEAR(LatLon(-60, 0).GetParallelRadius(CAngle::Seconds) * 60, minuteAt60, 1e-9);
}

TEST(GeoPoint, EqualityComparesTheFirstCommonFormOnly)
{
    CGeoPoint unset1, unset2;
    EXPECT_FALSE(unset1 == unset2);
    // Identity is tested before the flags, so an unset point equals itself although it equals no
    // other unset point.
    EXPECT_TRUE(unset1 == unset1);
    EXPECT_FALSE(unset1 == LatLon(0, 0));

    EXPECT_EQ(LatLon(10, 20), LatLon(10, 20));
    // The comparison has no tolerance: a billionth of a degree is enough to make two points
    // unequal.
    EXPECT_NE(LatLon(10, 20), LatLon(10, 20.000000001));
    // The same place in different forms is not equal: nothing is derived.
    EXPECT_NE(LatLon(0, 0), FromVector(1, 0, 0));
    EXPECT_EQ(FromVector(1, 0, 0), FromVector(1, 0, 0));
    EXPECT_EQ(FromIsometric(10, 5), FromIsometric(10, 5));
    EXPECT_NE(FromIsometric(10, 5), FromIsometric(10, 6));
    // Latitude/longitude decides before the vector.
    CGeoPoint withVector = LatLon(10, 20);
    double x, y, z;
    // Called to add the vector. The two points then share just the geodetic form, and the extra
    // one must not affect equality.
    withVector.GetCartesian(x, y, z, CGeoPoint::Parametric, false);
    EXPECT_EQ(withVector, LatLon(10, 20));
}

TEST(GeoPoint, AssignmentCopiesOnlyValidForms)
{
    CGeoPoint target = LatLon(10, 20);
    double x, y, z;
    // Gives the target a second form, so that the assignment has two flags to clear.
    target.GetCartesian(x, y, z, CGeoPoint::Parametric, false);
    target = FromIsometric(30, -5);
    EXPECT_FALSE(target.HasLatLon());
    EXPECT_FALSE(target.HasCartesian());
    // The longitude arrives with the isometric form. The latitude below must be derived from ψ =
    // 30°; the old 10° would show if its flag had survived.
    EXPECT_EQ(target.GetLongitude(Deg), -5);
    EXPECT_NEAR(target.GetLatitude(CGeoPoint::Geodetic, Deg), 28.87870236363399, 1e-9);

    // An unset source keeps the stale fields: the flags say they are no use.
    CGeoPoint stale = LatLon(45, 45);
    stale = CGeoPoint();
    EXPECT_FALSE(stale.IsValid());
    // The getter finds no form to derive from and returns the field as it stands.
    EXPECT_EQ(stale.GetLatitude(CGeoPoint::Geodetic, Deg), 45);
    EXPECT_FALSE(stale.IsValid()); // reading never validates an unset point
}

TEST(GeoPoint, NorthernAndNorthOfAcrossForms)
{
    EXPECT_TRUE(LatLon(0, 0).IsNorthern());
    EXPECT_FALSE(FromIsometric(-0.1, 0).IsNorthern());
    EXPECT_FALSE(FromVector(0, 1, -0.1).IsNorthern());

    // Longitude plays no part, and in the next line equal latitudes do not count as north of each
    // other.
    EXPECT_TRUE(LatLon(10, 0).IsNorthOf(LatLon(9, 100)));
    EXPECT_FALSE(LatLon(10, 0).IsNorthOf(LatLon(10, 100)));
    // The vector is not of unit length, but its latitude depends only on the ratio of its parts.
    EXPECT_TRUE(FromVector(1, 0, 0.2).IsNorthOf(LatLon(11, 0))); // about 11.35°
    EXPECT_FALSE(FromVector(1, 0, 0.2).IsNorthOf(LatLon(12, 0)));
    // The left point is converted to the other's form: 45° has ψ of about 50.23°, just above 50°.
    EXPECT_TRUE(LatLon(45, 0).IsNorthOf(FromIsometric(50, 0))); // ψ 50° is a latitude below 45°
    EXPECT_TRUE(FromIsometric(0.1, 0).IsNorthOf(FromVector(1, 0, 0)));
    EXPECT_FALSE(LatLon(10, 0).IsNorthOf(CGeoPoint()));
    EXPECT_FALSE(CGeoPoint().IsNorthOf(LatLon(10, 0)));
}

TEST(GeoPoint, DiffersFromWithinMinutesOfArc)
{
    // One nautical mile is taken as one minute of arc, so the offsets below are written as minutes
    // divided by 60.
    const CDistance mile(1, CDistance::NauticalMiles);
    // The points are const inside the table, so these rows go through the overload that compares a
    // copy.
    struct
    {
        CGeoPoint a, b;
        bool differs;
    } const cases[] = {
        {LatLon(50, 1), LatLon(50 + 0.5 / 60, 1), false},
        {LatLon(50, 1), LatLon(50 + 2.0 / 60, 1), true},
        {LatLon(0, 179.995), LatLon(0, -179.995), false}, // 0.6′ across the antimeridian
        {LatLon(0, 0), LatLon(0, 0.9 / 60), false},
        {LatLon(0, 0), LatLon(0, 2.5 / 60), true},    // half the longitude gap exceeds the tolerance
        {LatLon(50, 0), LatLon(50, 1.5 / 60), false}, // the gap itself does, but 1.5′ at 50° is under a mile
        {LatLon(70, 0), LatLon(70, 2.5 / 60), false}, // 2.5′ of longitude at 70° is under a mile
        {LatLon(70, 0), LatLon(70, 3.5 / 60), true},
        {FromIsometric(10, 0), FromIsometric(10 + 0.5 / 60, 0), false},
        {FromVector(1, 0, 0), FromVector(1, 0, 0.5 / 60 * M_PI / 180), false},
        {FromVector(1, 0, 0), FromVector(1, 0, 2.0 / 60 * M_PI / 180), true},
        {LatLon(0, 0), FromVector(1, 0, 0.5 / 60 * M_PI / 180), false}, // forms made comparable first
        {LatLon(0, 0), FromVector(1, 0, 2.0 / 60 * M_PI / 180), true},
        {LatLon(0, 0), CGeoPoint(), true},
        {CGeoPoint(), CGeoPoint(), true},
    };
    // The message is the row's index, found from its address.
    for (const auto& c : cases)
        EXPECT_EQ(c.a.DiffersFrom(c.b, mile), c.differs) << &c - cases;

    CGeoPoint p = LatLon(1, 1);
    // A point compared with itself is settled before the tolerance is read.
    EXPECT_FALSE(p.DiffersFrom(p, CDistance()));
    CGeoPoint unset;
    EXPECT_TRUE(unset.DiffersFrom(unset, mile));
}

using pvctest::CMemoryRecord;

TEST(GeoPoint, SettingsRecordHoldsDegreesAndRefusesWhatIsOutOfRange)
{
    CMemoryRecord record;
    // Three cases of writing: a geodetic point, an unset one stored as 100 and 0, and an isometric
    // one whose latitude is derived for the record.
    record << LatLon(52.5, -4.25) << CGeoPoint() << FromIsometric(0, 30);
    record.Flush();
    EXPECT_EQ(record.Stored(), u"52.5,-4.25,100,0,0,30"_s);

    // b starts as a set point so that reading 100 and 0 has something to clear.
    CGeoPoint a, b = LatLon(1, 1), c;
    record >> a >> b >> c;
    EXPECT_EQ(a, LatLon(52.5, -4.25));
    EXPECT_FALSE(b.IsValid());
    EXPECT_EQ(c, LatLon(0, 30));

    // The limits themselves are accepted and values just beyond them refused, not folded. NaN is
    // refused in either place.
    struct
    {
        QString text;
        bool valid;
    } const cases[] = {
        {u""_s, false},        {u"90,180"_s, true}, {u"-90,-180"_s, true}, {u"90.5,0"_s, false},
        {u"0,180.5"_s, false}, {u"NAN,0"_s, false}, {u"0,nan"_s, false},   {u"45"_s, true}, // lon 0
        {u"x,10"_s, false},                                                                 // lat 100
    };
    for (const auto& t : cases)
    {
        CMemoryRecord in(t.text);
        // Starts from a set point, so an invalid result shows that the read cleared it and did not
        // merely leave it alone.
        CGeoPoint p = LatLon(3, 3);
        in >> p;
        EXPECT_EQ(p.IsValid(), t.valid) << t.text.toStdString();
    }
}

TEST(GeoPoint, ArchiveHoldsTwoRawDoubles)
{
    QByteArray bytes;
    {
        arch::CArchive ar(bytes, arch::CArchive::store);
        FromVector(0, 1, 0).WriteArchive(ar); // derived on writing
        CGeoPoint().WriteArchive(ar);
        ar.Close();
    }
    // Two points of two doubles each, at eight bytes a double, with nothing in between. Offset 8
    // is thus the first point's longitude and offset 16 the second point's latitude.
    ASSERT_EQ(bytes.size(), 32);
    EXPECT_EQ(bytes.mid(8, 8), QByteArray::fromHex("0000000000805640"));  // 90.0
    EXPECT_EQ(bytes.mid(16, 8), QByteArray::fromHex("0000000000005940")); // 100.0

    arch::CArchive ar(bytes, arch::CArchive::load);
    // b is set beforehand, so the stored 100 must unset it.
    CGeoPoint a, b = LatLon(5, 5);
    a.ReadArchive(ar);
    b.ReadArchive(ar);
    EXPECT_EQ(a, LatLon(0, 90));
    EXPECT_FALSE(b.IsValid());
    // Both points have been consumed, so a third read runs past the end and the archive throws.
    EXPECT_THROW(a.ReadArchive(ar), win::CArchiveException);
}
} // namespace
