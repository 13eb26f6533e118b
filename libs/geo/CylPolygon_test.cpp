/*
 * Checks coverage polygons by construction, by archive bytes, by densifying and by clipping, the
 * last against written-out rings and against areas from a data file. SBytes assembles streams
 * without the archive code, so Write and Read are held against known bytes and not just against
 * one another. ExpectSame compares two polygons exactly; it serves the round trips and also the
 * checks that a failed read changed nothing.
 */
#include "geo/CylPolygon.h"

#include "archive/Archive.h"
#include "geo/GeoTestPoints.h"
#include "mfcx/ArchiveSchema.h"
#include "pvc/Angle.h"
#include "testing/TestData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>

namespace
{
using geo::CCylPolygon;

pvc::CGeoPoint Pt(double lat, double lon)
{
    pvc::CGeoPoint p;
    p.SetLatLon(lat, lon, pvc::CGeoPoint::Geodetic, pvc::CAngle::Degrees, false);
    return p;
}

using geotest::Lat;
using geotest::Lon;

// Degrees in the order north, south, east, west; a west greater than the east means a rectangle
// across 180 degrees.
geo::SCylRect Rect(double n, double s, double e, double w)
{
    geo::SCylRect r;
    r.SetFromDegrees(n, s, e, w, pvc::CAngle::Degrees);
    return r;
}

// Little-endian bytes as the archive writes them, built by hand.
struct SBytes
{
    QByteArray bytes;
    // The argument's type sets the width: 10.0 adds 8 bytes, std::int32_t{3} adds 4 and
    // std::uint16_t{0} adds 2, so a literal must have the exact type of the field it stands for.
    template <class T> SBytes& operator<<(T value)
    {
        char raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof(T));
        bytes.append(raw, sizeof(T));
        return *this;
    }
    SBytes& Rect(std::int32_t n, std::int32_t s, std::int32_t e, std::int32_t w)
    {
        return *this << n << s << e << w;
    }
};

QByteArray Write(const CCylPolygon& polygon)
{
    QByteArray bytes;
    arch::CArchive ar(bytes, arch::CArchive::store);
    ar << polygon;
    ar.Close();
    return bytes;
}

CCylPolygon Read(QByteArray bytes)
{
    arch::CArchive ar(bytes, arch::CArchive::load);
    CCylPolygon polygon;
    ar >> polygon;
    return polygon;
}

// The size check is an ASSERT because the loop indexes both lists by the size of a; it ends this
// function, not the calling test. Doubles must be exactly equal, so a NaN in either polygon would
// fail.
void ExpectSame(const CCylPolygon& a, const CCylPolygon& b)
{
    ASSERT_EQ(a.GetVertices().size(), b.GetVertices().size());
    EXPECT_EQ(a.GetBounds(), b.GetBounds());
    EXPECT_EQ(a.GetCentreLongitude(), b.GetCentreLongitude());
    for (std::size_t i = 0; i < a.GetVertices().size(); ++i)
    {
        EXPECT_EQ(Lat(a.GetVertices()[i].position), Lat(b.GetVertices()[i].position)) << i;
        EXPECT_EQ(Lon(a.GetVertices()[i].position), Lon(b.GetVertices()[i].position)) << i;
        EXPECT_EQ(a.GetVertices()[i].shown, b.GetVertices()[i].shown) << i;
    }
}

TEST(CylPolygon, ConstructionBoundsAndCentre)
{
    EXPECT_TRUE(CCylPolygon({Pt(1, 2), Pt(3, 4)}).GetVertices().empty());
    EXPECT_TRUE(CCylPolygon({Pt(1, 2), Pt(3, 4)}).GetBounds().IsEmpty());
    const CCylPolygon p({Pt(10, 170), Pt(10, -170), Pt(-10, -170), Pt(-10, 170)});
    ASSERT_EQ(p.GetVertices().size(), 4u);
    EXPECT_TRUE(p.AllShown());
    EXPECT_EQ(p.GetBounds(), Rect(10, -10, -170, 170)) << "the shorter way, across 180 degrees";
    // The centre lies on the meridian itself, where 180 and -180 name the same place, so just the
    // magnitude is checked.
    EXPECT_EQ(std::abs(p.GetCentreLongitude()), 180.0);
}

TEST(CylPolygon, ArchiveForms)
{
    // Short form: bounds, centre, count, two doubles per vertex.
    SBytes shortForm;
    shortForm.Rect(100000000, -100000000, 200000000, 0) << 10.0 << std::int32_t{3} << 10.0 << 0.0 << 10.0 << 20.0
                                                          << -10.0 << 10.0;
    const CCylPolygon s = Read(shortForm.bytes);
    ASSERT_EQ(s.GetVertices().size(), 3u);
    EXPECT_TRUE(s.AllShown());
    EXPECT_EQ(s.GetCentreLongitude(), 10.0);
    EXPECT_EQ(Lat(s.GetVertices()[2].position), -10.0);
    EXPECT_EQ(Write(s), shortForm.bytes);

    // Long form: marker, centre, count, then schema 1, two doubles and flags per vertex.
    SBytes longForm;
    longForm.Rect(100000000, -100000000, 200000000, 0) << 1042.0 << 10.0 << std::int32_t{3};
    longForm << std::int32_t{1} << 10.0 << 0.0 << std::uint16_t{0};
    // 4 | 2 contains the hidden bit, while the 1 in the next vertex does not. The stray bits are
    // gone after writing, which is why the output is compared with canonical and not with
    // longForm.
    longForm << std::int32_t{1} << 10.0 << 20.0 << std::uint16_t{4 | 2};
    longForm << std::int32_t{1} << -10.0 << 10.0 << std::uint16_t{1};
    const CCylPolygon l = Read(longForm.bytes);
    ASSERT_EQ(l.GetVertices().size(), 3u);
    EXPECT_TRUE(l.GetVertices()[0].shown);
    EXPECT_FALSE(l.GetVertices()[1].shown);
    EXPECT_TRUE(l.GetVertices()[2].shown) << "bits other than 4 are ignored";
    SBytes canonical;
    canonical.Rect(100000000, -100000000, 200000000, 0) << 1042.0 << 10.0 << std::int32_t{3};
    canonical << std::int32_t{1} << 10.0 << 0.0 << std::uint16_t{0} << std::int32_t{1} << 10.0 << 20.0
              << std::uint16_t{4} << std::int32_t{1} << -10.0 << 10.0 << std::uint16_t{0};
    EXPECT_EQ(Write(l), canonical.bytes);
    ExpectSame(Read(Write(l)), l);

    // No vertices: the short form, and it reads back empty.
    const CCylPolygon empty;
    EXPECT_EQ(Write(empty).size(), 16 + 8 + 4);
    EXPECT_TRUE(Read(Write(empty)).GetVertices().empty());

    // A position out of range reads as unset.
    SBytes outOfRange;
    // The NaN latitude makes the position invalid, yet the read succeeds: a bad position is not a
    // bad archive.
    outOfRange.Rect(0, 0, 0, 0) << 0.0 << std::int32_t{1} << std::nan("") << 0.0;
    EXPECT_FALSE(Read(outOfRange.bytes).GetVertices()[0].position.IsValid());
}

TEST(CylPolygon, BadArchivesThrowAndLeaveThePolygon)
{
    const CCylPolygon original({Pt(1, 1), Pt(2, 2), Pt(1, 3)});
    // The 24 bytes in front of the count or, in the long form, in front of the centre: bounds and
    // one double.
    const auto header = [](double first)
    {
        SBytes b;
        b.Rect(1, 2, 3, 4) << first;
        return b;
    };
    struct SCase
    {
        const char* name;
        QByteArray bytes;
        bool schema;
    };
    std::vector<SCase> cases;
    cases.push_back({"negative count", (header(0.0) << std::int32_t{-1}).bytes, false});
    cases.push_back({"huge count", (header(0.0) << std::int32_t{0x7FFFFFFF} << 1.0 << 2.0).bytes, false});
    cases.push_back({"long huge count", (header(1042.0) << 0.0 << std::int32_t{1000000}).bytes, false});
    // Two vertices need 32 bytes and 24 follow.
    cases.push_back({"count one too many", (header(0.0) << std::int32_t{2} << 1.0 << 2.0 << 3.0).bytes, false});
    cases.push_back({"truncated bounds", QByteArray(10, '\0'), false});
    // The count check passes, since exactly the 22 bytes of one vertex follow; the schema number 2
    // is what gets refused, with its own exception type.
    cases.push_back({"wrong schema",
                     (header(1042.0) << 0.0 << std::int32_t{1} << std::int32_t{2} << 1.0 << 2.0 << std::uint16_t{0}).bytes,
                     true});
    cases.push_back({"schema 0",
                     (header(1042.0) << 0.0 << std::int32_t{1} << std::int32_t{0} << 1.0 << 2.0 << std::uint16_t{0}).bytes,
                     true});
    for (const SCase& c : cases)
    {
        CCylPolygon target = original;
        QByteArray bytes = c.bytes;
        arch::CArchive ar(bytes, arch::CArchive::load);
        if (c.schema)
            EXPECT_THROW(ar >> target, mfcx::CArchiveSchemaException) << c.name;
        else
            EXPECT_THROW(ar >> target, win::CArchiveException) << c.name;
        ExpectSame(target, original);
    }
    // The wrong direction is the archive's own refusal.
    QByteArray bytes;
    arch::CArchive storing(bytes, arch::CArchive::store);
    CCylPolygon target = original;
    EXPECT_THROW(storing >> target, win::CArchiveException);
    ExpectSame(target, original);
    std::vector<pvc::CGeoPoint> points;
    // Dropping the first 24 bytes leaves just the count of -5, which is how a list on its own
    // begins.
    EXPECT_THROW(
        {
            QByteArray b = (header(0.0) << std::int32_t{-5}).bytes.mid(24);
            arch::CArchive in(b, arch::CArchive::load);
            geo::SerializeGeoPoints(in, points);
        },
        win::CArchiveException);
}

TEST(CylPolygon, ListSerialisers)
{
    std::vector<pvc::CGeoPoint> points{Pt(1, 2), Pt(3, 4)};
    std::vector<CCylPolygon::SVertex> vertices{{Pt(5, 6), true}, {Pt(7, 8), false}};
    QByteArray bytes;
    {
        arch::CArchive ar(bytes, arch::CArchive::store);
        // One archive holds both lists with nothing between them, so they have to be loaded in the
        // order they were stored.
        geo::SerializeGeoPoints(ar, points);
        geo::SerializeCylVertices(ar, vertices);
        ar.Close();
    }
    EXPECT_EQ(bytes.size(), 4 + 2 * 16 + 4 + 2 * 22);
    std::vector<pvc::CGeoPoint> p2;
    std::vector<CCylPolygon::SVertex> v2;
    arch::CArchive ar(bytes, arch::CArchive::load);
    geo::SerializeGeoPoints(ar, p2);
    geo::SerializeCylVertices(ar, v2);
    ASSERT_EQ(p2.size(), 2u);
    EXPECT_EQ(Lon(p2[1]), 4.0);
    ASSERT_EQ(v2.size(), 2u);
    EXPECT_FALSE(v2[1].shown);
    EXPECT_EQ(Lat(v2[1].position), 7.0);
}

TEST(CylPolygon, Densify)
{
    // One degree of latitude is 60 nautical miles, 111120 m.
    const CCylPolygon p({Pt(0, 0), Pt(1, 0), Pt(1, 1)});
    std::vector<pvc::CGeoPoint> out;
    p.Densify(out, 2.0); // edges over 200 km are halved: only the closing diagonal (157 km) is not.
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(Lat(out[0]), 0.0) << "the closing edge comes first";
    EXPECT_EQ(Lat(out[2]), 1.0);
    p.Densify(out, 0.5); // over 50 km: each side in 4, the diagonal in 4.
    EXPECT_EQ(out.size(), 12u);
    // The closing edge runs from (1, 1) to (0, 0) and is quartered, so its first point lies a
    // quarter of the way along.
    EXPECT_NEAR(Lat(out[0]), 0.75, 1e-12);
    for (double bad : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()})
    {
        p.Densify(out, bad);
        EXPECT_EQ(out.size(), 3u) << bad;
    }
    // A tiny tolerance stops at 2^20 pieces an edge instead of recursing without end.
    out.clear();
    // The limit is 1e-295 m, and 1e-9 degree over 2^20 pieces is still about 1e-15 degree, so the
    // depth ends the halving. This close to 0, doubles are fine enough for the midpoints to
    // differ.
    geo::DensifyCylEdge(out, Pt(0, 0), Pt(0, 1e-9), 1e-300);
    EXPECT_EQ(out.size(), 1u << 20);
}

TEST(CylPolygon, ClipEdgeCases)
{
    const CCylPolygon inside({Pt(1, 1), Pt(2, 2), Pt(1, 3)});
    CCylPolygon first, second;
    ASSERT_EQ(inside.ClipToRect(first, second, Rect(10, -10, 10, -10)), 1);
    // No vertex is outside, so the ring is copied whole. A rebuilt ring would start with the last
    // vertex and fail this comparison.
    ExpectSame(first, inside);
    EXPECT_EQ(inside.ClipToRect(first, second, Rect(10, 5, 10, -10)), 0);

    // Across 180 degrees against a rectangle that reaches both sides of it: a piece on either side.
    const CCylPolygon across({Pt(10, 170), Pt(10, -170), Pt(-10, -170), Pt(-10, 170)});
    ASSERT_EQ(across.ClipToRect(first, second, Rect(5, -5, 179, -179)), 2);
    EXPECT_EQ(first.GetBounds(), Rect(5, -5, 179, 170));
    EXPECT_EQ(second.GetBounds(), Rect(5, -5, -170, -179));
    // A rectangle that crosses too meets it in one piece across the meridian.
    ASSERT_EQ(across.ClipToRect(first, second, Rect(5, -5, -175, 175)), 1);
    EXPECT_EQ(first.GetBounds(), Rect(5, -5, -175, 175));
    ASSERT_EQ(across.ClipToRect(first, second, Rect(5, -5, -172, -175)), 1);
    EXPECT_EQ(first.GetBounds(), Rect(5, -5, -172, -175));
    // Nothing of the polygon in the first piece (east of 170): the second is still tried.
    const CCylPolygon corner({Pt(10, 170), Pt(10, -170), Pt(-10, -170)});
    // The slanted edge from (-10, -170) to (10, 170) is at -175 on latitude -5 and at -178 on
    // latitude -2, so the strip meets the polygon only from -178 to -170. Against the first piece
    // the zone codes are 1, 5 and 6, which share no bit, so trimming has to find that piece empty.
    ASSERT_EQ(corner.ClipToRect(first, second, Rect(-2, -5, 179, -179)), 1);
    EXPECT_EQ(first.GetBounds(), Rect(-2, -5, -170, -178));

    // Clipped rings vertex by vertex.
    using V = CCylPolygon::SClipVertex;
    // In the first row the closing edge from (10, 0) to (0, 0) is cut first and gives (5, 0); the
    // edge from (0, 10) to (10, 10) gives (5, 10) last. In the second, the edge from (5, 10) to
    // (10, 5) is cut at (5, 10) itself, and the walk ends on that vertex again.
    const struct
    {
        const char* name;
        std::vector<V> ring;
        double reference;
        geo::SCylRect rect;
        std::vector<V> expected;
    } rows[] = {
        {"the walk starts at the last vertex",
         {{0, 10}, {10, 10}, {10, 0}, {0, 0}},
         5,
         Rect(5, -10, 20, -10),
         {{5, 0}, {0, 0}, {0, 10}, {5, 10}}},
        {"a closing vertex repeated by a crossing is dropped",
         {{0, 0}, {0, 10}, {5, 10}, {10, 5}},
         5,
         Rect(5, -10, 20, -10),
         {{5, 10}, {5, 2.5}, {0, 0}, {0, 10}}},
        {"crossing vertices take the previous vertex's flag",
         {{0, 0, false}, {10, 0, true}, {10, 10, false}, {0, 10, true}},
         5,
         Rect(5, -10, 20, -10),
         {{5, 10, false}, {0, 10, true}, {0, 0, false}, {5, 0, false}}},
        // Unwrapped by 360.00000001, the crossing of 170 W to 170 E lands at 180.000000005, taken back by
        // the same shift to -180.000000005: the position 179.999999995 (by 360 it would be 180).
        {"the unwrapping shift is a turn and 1e-8 degree",
         {{-10, -170}, {10, 170}, {0, 150}},
         170,
         Rect(0, -20, -160, 140),
         {{0, 150}, {-10, -170}, {0, 179.999999995}}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Built through FromClippedVertices because the constructor shows every edge and one row
        // needs hidden ones. No edge here is wider than 179 degrees, so no points are added.
        const CCylPolygon polygon = CCylPolygon::FromClippedVertices(row.ring, row.reference);
        ASSERT_EQ(polygon.GetVertices().size(), row.ring.size());
        ASSERT_EQ(polygon.ClipToRect(first, second, row.rect), 1);
        ASSERT_EQ(first.GetVertices().size(), row.expected.size());
        for (std::size_t i = 0; i < row.expected.size(); ++i)
        {
            const CCylPolygon::SVertex& v = first.GetVertices()[i];
            EXPECT_NEAR(Lat(v.position), row.expected[i].lat, 1e-12) << i;
            EXPECT_NEAR(Lon(v.position), row.expected[i].lon, 1e-12) << i;
            EXPECT_EQ(v.shown, row.expected[i].shown) << i;
        }
    }

    // A clipped edge wider than 179 degrees gets one point between, one wider than 359 two.
    const CCylPolygon wide({Pt(10, 0), Pt(10, 179.5), Pt(-10, 179.5), Pt(-10, 0)});
    ASSERT_EQ(wide.ClipToRect(first, second, Rect(5, -5, 180, 0)), 1);
    ASSERT_EQ(first.GetVertices().size(), 6u);
    // The edges along latitudes 5 and -5 both span 0 to 179.5, so each gets a point halfway at
    // 89.75; with the 4 corners that makes 6 vertices.
    int middles = 0;
    for (const auto& v : first.GetVertices())
        middles += std::abs(Lon(v.position) - 89.75) < 1e-9 ? 1 : 0;
    EXPECT_EQ(middles, 2);
    // About reference 0 the edges along latitudes 10 and -10 are 359.8 degrees wide, the long way
    // round, and get two points each: 4 + 4 = 8. The closing edge has no width and adds just
    // vertex 0, so index 1 is the first inserted point.
    std::vector<CCylPolygon::SClipVertex> band{{10, -179.9, true, 0}, {10, 179.9, false, 0}, {-10, 179.9, true, 0},
                                               {-10, -179.9, true, 0}};
    const CCylPolygon wrapped = CCylPolygon::FromClippedVertices(band, 0);
    ASSERT_EQ(wrapped.GetVertices().size(), 8u);
    EXPECT_TRUE(wrapped.GetVertices()[1].shown) << "inserted points take the flag of the edge's start";
    EXPECT_NEAR(Lon(wrapped.GetVertices()[1].position), -179.9 + 359.8 * 0.3333, 1e-9);
}

// Area in square degrees with longitudes taken to within half a turn of the reference.
double Area(const CCylPolygon& p, double reference)
{
    // A shoelace sum over the edges, the closing one included; its sign depends on the direction
    // of the ring and is dropped.
    const auto& v = p.GetVertices();
    double sum = 0;
    for (std::size_t i = 0; i < v.size(); ++i)
    {
        const auto& a = v[i == 0 ? v.size() - 1 : i - 1].position;
        const auto& b = v[i].position;
        double la = Lon(a), lb = Lon(b);
        // With reference 170, a longitude of -170 differs by -340 and becomes 190.
        la += la - reference > 180 ? -360 : la - reference < -180 ? 360 : 0;
        lb += lb - reference > 180 ? -360 : lb - reference < -180 ? 360 : 0;
        sum += la * Lat(b) - lb * Lat(a);
    }
    return std::abs(sum) / 2;
}

TEST(CylPolygon, ClippedAreaAgreesWithGeos)
{
    std::istringstream file(zvtest::ReadSourceFile("libs/geo/testdata/cylpolygon_clip_expectations.txt").toStdString());
    std::string line, tag, name;
    std::vector<pvc::CGeoPoint> points;
    geo::SCylRect rect;
    int cases = 0;
    // Points and rectangle stay set until replaced, and an area line clips what was read last, so
    // it has to follow its polygon and rect lines.
    while (std::getline(file, line))
    {
        std::istringstream in(line);
        in >> tag;
        if (tag == "case")
            std::getline(in, name);
        else if (tag == "polygon")
        {
            int n = 0;
            in >> n;
            points.clear();
            for (int i = 0; i < n; ++i)
            {
                double lat = 0, lon = 0;
                in >> lat >> lon;
                points.push_back(Pt(lat, lon));
            }
        }
        else if (tag == "rect")
        {
            std::int32_t n = 0, s = 0, e = 0, w = 0;
            in >> n >> s >> e >> w;
            rect.Set(n, s, e, w, 10000000);
        }
        else if (tag == "area")
        {
            double expected = 0;
            in >> expected;
            const CCylPolygon polygon(points);
            CCylPolygon first, second;
            const int pieces = polygon.ClipToRect(first, second, rect);
            // For a polygon built from points this is the number ClipToRect takes from the bounds,
            // so the pieces are measured on the scale they were cut on.
            const double x = polygon.GetCentreLongitude();
            double area = pieces >= 1 ? Area(first, x) : 0;
            if (pieces == 2)
                area += Area(second, x);
            // The 1e-8 degree of the unwrapping shift, times the polygon's height.
            EXPECT_NEAR(area, expected, 1e-6 + expected * 1e-9) << "case" << name;
            ++cases;
        }
    }
    // Without this, an empty data file would pass.
    EXPECT_GE(cases, 50);
}
} // namespace
