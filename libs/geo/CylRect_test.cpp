/*
 * Checks points and rectangles whose coordinates are 32-bit integers in ten-millionths of a
 * degree, where an east limit below the west one means that the rectangle crosses 180 degrees.
 * Most tests run a table of inputs against literal results, covering conversion, text, set
 * operations, growth and the three stored forms. The last large test instead draws random pairs of
 * rectangles and compares their operations with a simple model made of plain longitude intervals.
 * The tests share helpers and constants but no changing state, so they can run in any order.
 */
#include "geo/CylRect.h"

#include "archive/Archive.h"
#include "geo/GeoTestPoints.h"
#include "pvc/TestMemoryRecord.h"
#include "win/FrameworkException.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

using namespace Qt::StringLiterals;
using geo::SCylPoint;
using geo::SCylRect;
using pvc::CDistance;
using pvc::CGeoPoint;

namespace
{
constexpr std::int32_t D = 10000000; // one degree
// The archive forms below show it as the bytes 00000080, the lowest 32-bit integer, which lies far
// outside the range of real coordinates.
constexpr std::int32_t Unset = geo::UnsetCoordinate;

// The order is north, south, east, west. At a scale of 10000000 units per degree Set stores the
// numbers unchanged, without clamping or wrapping, so expected values built here do not depend on
// the code that is being tested.
SCylRect Rect(std::int32_t n, std::int32_t s, std::int32_t e, std::int32_t w)
{
    SCylRect r;
    r.Set(n, s, e, w, 10000000);
    return r;
}

using geotest::LatLon;

CDistance Metres(double m)
{
    return CDistance(m, CDistance::Metres);
}

CDistance Miles(double nm)
{
    return CDistance(nm, CDistance::NauticalMiles);
}

using pvctest::CMemoryRecord;

// The same value goes through both conversions. 1.00000005 degrees is 10000000.5 units and becomes
// 10000001, and its negative moves just as far from zero. Where latitude clamps, longitude wraps:
// -181 gives -90 as a latitude but -181 + 360 = 179 as a longitude. Both 180 and -180 stay as they
// are.
TEST(CylPoint, ConversionsRoundHalfAwayClampLatitudeAndWrapLongitudeOnce)
{
    struct
    {
        double value;
        geo::AngleUnit unit;
        std::int32_t lat, lon;
    } const cases[] = {
        {1.00000005, 0, 10000001, 10000001},
        {-1.00000005, 0, -10000001, -10000001},
        {95, 0, 900000000, 950000000},
        {-181, 0, -900000000, 1790000000},
        {181, 0, 900000000, -1790000000},
        {180, 0, 900000000, 1800000000},
        {-180, 0, -900000000, -1800000000},
        {30, 1, 5000000, 5000000},       // minutes
        {1600, 4, 900000000, 900000000}, // mils: a quarter turn
        // Beyond one turn the single wrap is not enough; the rest is reduced so nothing overflows.
        {600, 0, 900000000, -1200000000},
        // No coordinate at all: not finite, absurdly large, unknown unit.
        {std::nan(""), 0, Unset, Unset},
        {std::numeric_limits<double>::infinity(), 0, Unset, Unset},
        {-2e9, 0, Unset, Unset},
        {1, 9, Unset, Unset},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(geo::LatitudeToCyl(c.value, c.unit), c.lat);
        EXPECT_EQ(geo::LongitudeToCyl(c.value, c.unit), c.lon);
    }
}

TEST(CylPoint, GeographicPointsConvertBothWays)
{
    EXPECT_EQ(geo::ToCylPoint(LatLon(-33.8568, 151.2153)), (SCylPoint{-338568000, 1512153000}));
    EXPECT_TRUE(geo::ToCylPoint(CGeoPoint()).IsUnset());

    const CGeoPoint back = geo::ToGeoPoint(SCylPoint{-338568000, 1512153000});
    // Compared without tolerance: -338568000 divided by 10000000 in one step is the double nearest
    // to -33.8568, the same one the literal gives. Multiplying by an inexact 1e-7 could miss it in
    // the last bit.
    EXPECT_EQ(back.GetLatitude(CGeoPoint::Geodetic, 0), -33.8568);
    EXPECT_EQ(back.GetLongitude(0), 151.2153);
    EXPECT_TRUE(std::isnan(geo::ToGeoPoint(SCylPoint{}).GetLatitude(CGeoPoint::Geodetic, 0)));

    const SCylPoint p{123456789, -1234567891};
    // Minutes need a further multiplication by 60, which may round once more, so this comparison
    // allows a few last-bit steps.
    EXPECT_DOUBLE_EQ(p.GetLat(1), 12.3456789 * 60);
    EXPECT_EQ(p.GetLon(0), -123.4567891);
    EXPECT_TRUE(std::isnan(SCylPoint{}.GetLat(0)));
}

TEST(CylPoint, RoundToPointRoundsHalfAwayFromZero)
{
    // The negative half tells the rounding methods apart: adding 0.5 and truncating would turn
    // -2.5 into -2, and rounding half to even would give 2 and -2.
    EXPECT_EQ(geo::RoundToPoint(2.5f, -2.5f), QPoint(3, -3));
    EXPECT_EQ(geo::RoundToPoint(2.49f, -0.4f), QPoint(2, 0));
}

TEST(CylPoint, LongitudeTableSpansOneMileAtEachWholeDegree)
{
    // The index is the whole degree less one. An entry is one minute, 166666.67 units, divided by
    // the cosine of that degree and cut off: 81 degrees gives 1065408.87, kept as 1065408.
    const auto& table = geo::LongitudeUnitsPerNauticalMile();
    EXPECT_EQ(table[0], 166692);   // 1 degree: barely more than a minute of arc
    EXPECT_EQ(table[59], 333333);  // 60 degrees: twice a minute (cos 60 = 0.5, truncated)
    EXPECT_EQ(table[80], 1065408); // 81 degrees
}

TEST(CylPoint, TextShowsMagnitudesWithHemisphereLetters)
{
    // Latitude is padded to 10 characters and longitude to 11, so that points line up in columns.
    // An unset point keeps these widths and shows nan with the letters S and W.
    EXPECT_EQ((SCylPoint{-100000000, 1512153000}).ToString(), u"10.0000000 S 151.2153000 E"_s);
    EXPECT_EQ((SCylPoint{5, -5}).ToString(), u" 0.0000005 N   0.0000005 W"_s);
    EXPECT_EQ(SCylPoint{}.ToString(), u"       nan S         nan W"_s);
}

TEST(CylPoint, FartherThanComparesInMinutesOfArc)
{
    const SCylPoint origin{0, 0};
    struct
    {
        SCylPoint other;
        double nm;
        bool farther;
    } const cases[] = {
        {{D, 0}, 59.9, true}, // a degree of latitude is 60 miles
        {{D, 0}, 60.1, false},
        {{0, D}, 60.1, false},
        {{6 * (D / 10), 8 * (D / 10)}, 59.9, true}, // 0.6 and 0.8 degrees: one degree on the diagonal
        {{6 * (D / 10), 8 * (D / 10)}, 60.1, false},
        {{0, 3 * D}, 20001601.0 / 1852, false}, // beyond half the circumference: never farther
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.nm);
        EXPECT_EQ(origin.IsFartherThan(c.other, Miles(c.nm)), c.farther);
    }
    // At 60 degrees a degree of longitude is half as long.
    const SCylPoint north{60 * D, 0};
    // 1.9 degrees of longitude count as 1.9 * 60 * 0.5 = 57 miles here, and 2.1 degrees as 63, on
    // either side of the limit of 60.
    EXPECT_FALSE(north.IsFartherThan(SCylPoint{60 * D, 19 * (D / 10)}, Miles(60)));
    EXPECT_TRUE(north.IsFartherThan(SCylPoint{60 * D, 21 * (D / 10)}, Miles(60)));
    // The comparison is strict, so a distance equal to the limit is not farther.
    EXPECT_FALSE(origin.IsFartherThan(origin, Miles(0)));
    // No correction across the antimeridian: the cheap test then says "far".
    EXPECT_TRUE((SCylPoint{0, 179 * D}).IsFartherThan(SCylPoint{0, -179 * D}, Miles(600)));
}

TEST(CylPoint, ArchiveHoldsTwoLittleEndianInts)
{
    QByteArray bytes;
    {
        arch::CArchive ar(bytes, arch::CArchive::store);
        ar << SCylPoint{1, -2};
        ar.Close();
    }
    // Latitude comes first, then longitude, four bytes each; -2 is feffffff in two's complement
    // with the low byte first.
    EXPECT_EQ(bytes.toHex(), "01000000feffffff");
    SCylPoint p{7, 7};
    arch::CArchive in(bytes, arch::CArchive::load);
    in >> p;
    EXPECT_EQ(p, (SCylPoint{1, -2}));
    // The eight bytes are used up, so a second read throws, and the point must keep the values
    // from the first.
    EXPECT_THROW(in >> p, win::CArchiveException);
    EXPECT_EQ(p, (SCylPoint{1, -2}));
}

TEST(CylRect, RectangleAcrossTheAntimeridian)
{
    const SCylRect r = Rect(10 * D, -10 * D, -170 * D, 170 * D);
    // East minus west is -340 degrees, plus a full turn 20 degrees, or 200000000 units. One more
    // is added because both limits belong to the rectangle.
    EXPECT_EQ(r.GetWidth(), 200000001u);
    EXPECT_EQ(r.GetHeight(), 200000001u);
    // Ten degrees east of 170 is the 180 degree meridian, which is reported here as -180.
    EXPECT_EQ(r.GetCentre(), (SCylPoint{0, -1800000000}));
    EXPECT_TRUE(r.Contains(SCylPoint{0, 179 * D}));
    EXPECT_TRUE(r.Contains(SCylPoint{0, -179 * D}));
    EXPECT_TRUE(r.Contains(SCylPoint{10 * D, 170 * D})); // limits are inclusive
    EXPECT_FALSE(r.Contains(SCylPoint{0, 0}));
    EXPECT_FALSE(r.Contains(SCylPoint{10 * D + 1, 180 * D}));
    EXPECT_TRUE(r.Contains(LatLon(0, 179.5)));
    EXPECT_FALSE(r.Contains(CGeoPoint()));
    EXPECT_FALSE(SCylRect().Contains(SCylPoint{0, 0}));
    EXPECT_EQ(SCylRect().GetWidth(), 0u);
    EXPECT_TRUE(SCylRect().GetCentre().IsUnset());
    // A single point is one unit wide, which keeps width 0 for the empty rectangle.
    EXPECT_EQ(Rect(0, 0, 0, 0).GetWidth(), 1u);
    // The whole range is 3600000000 units plus one, which fits an unsigned 32-bit integer but not
    // a signed one.
    EXPECT_EQ(SCylRect::World().GetWidth(), 3600000001u);
}

// The two positions may come in either order. One unit less than the half turn case, from
// -899999999 to 900000000, is 1800000000 units counted inclusively and is still spanned directly.
// For -170 and 170 the 20 degrees across 180 win over the 340 through 0.
TEST(CylRect, TwoPositionsSpanTheShorterWayRound)
{
    struct
    {
        SCylPoint a, b;
        std::int32_t east, west;
    } const cases[] = {
        {{0, 10 * D}, {5 * D, 20 * D}, 20 * D, 10 * D},
        // From west -90 to east 90 is 1800000001 units: one too many, so the other way round.
        {{0, 90 * D}, {0, -90 * D}, -90 * D, 90 * D},
        {{0, 90 * D}, {0, -90 * D + 1}, 90 * D, -90 * D + 1},
        {{0, -170 * D}, {0, 170 * D}, -170 * D, 170 * D},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE((c.a.ToString() + " / " + c.b.ToString()).toStdString());
        const SCylRect r(c.a, c.b);
        EXPECT_EQ(r.east, c.east);
        EXPECT_EQ(r.west, c.west);
        EXPECT_EQ(r.north, std::max(c.a.lat, c.b.lat));
        EXPECT_EQ(r.south, std::min(c.a.lat, c.b.lat));
    }
    const SCylRect points(LatLon(1, 100), LatLon(-1, -100));
    EXPECT_EQ(points, Rect(D, -D, -100 * D, 100 * D));
    // An invalid position is passed over and the other one serves as both corners; with two
    // invalid ones the result is empty.
    EXPECT_EQ(SCylRect(CGeoPoint(), LatLon(1, 2)), Rect(D, D, 2 * D, 2 * D));
    EXPECT_TRUE(SCylRect(CGeoPoint(), CGeoPoint()).IsEmpty());
}

TEST(CylRect, LongitudeCoverTakesTheSmallerGap)
{
    struct
    {
        // West and east limits of the two spans and of the expected cover, in whole degrees. An e
        // below its w means that the span runs east through 180, so 10 to 0 covers all but the ten
        // degrees between 0 and 10.
        double w1, e1, w2, e2, west, east;
    } const cases[] = {
        {100, 100, -100, -100, 100, -100}, // 160 across 180 beats 200 through 0
        {-90, -90, 90, 90, 90, -90},       // a tie goes west from the second
        {90, 90, -90, -90, 90, -90},
        {0, 10, 5, 20, 0, 20},          // overlap
        {0, 30, 5, 20, 0, 30},          // inside
        {170, -170, -175, 10, 170, 10}, // overlap across 180
        {10, 0, -5, 12, -180, 180},     // together they cover every longitude
        {10, 0, -5, 5, 10, 5},          // all but 5..10
        {10, -10, -20, 5, 10, 5},       // a gap with the second wrapping past the first
    };
    // The pairs at -90 and 90 appear in both orders and must give the same cover, so a tie does
    // not make the result depend on which span comes first.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.w1 << ".." << c.e1 << " + " << c.w2 << ".." << c.e2);
        // The products are whole numbers of at most 1800000000 in size, so the casts lose nothing
        // and do not overflow.
        const auto [west, east] =
            geo::LongitudeCover(static_cast<std::int32_t>(c.w1 * D), static_cast<std::int32_t>(c.e1 * D),
                                static_cast<std::int32_t>(c.w2 * D), static_cast<std::int32_t>(c.e2 * D));
        EXPECT_EQ(west, static_cast<std::int32_t>(c.west * D));
        EXPECT_EQ(east, static_cast<std::int32_t>(c.east * D));
    }
}

TEST(CylRect, UnionAndInclude)
{
    const SCylRect a = Rect(10 * D, 0, 20 * D, 10 * D);
    // An empty rectangle is neutral on either side; its unset limits must not take part in the
    // minimum or maximum.
    EXPECT_EQ(a.Union(SCylRect()), a);
    EXPECT_EQ(SCylRect().Union(a), a);
    // Latitude is joined by plain minimum and maximum, longitude by the smaller cover: from 10
    // east to 175 is 165 degrees, while from 170 round to 20 would be 210.
    EXPECT_EQ(a.Union(Rect(-5 * D, -6 * D, 175 * D, 170 * D)), Rect(10 * D, -6 * D, 175 * D, 10 * D));
    // Here the cover crosses 180: from 10 east to -170 is 180 degrees, against 195 from -175 to
    // 20.
    EXPECT_EQ(a.Union(Rect(0, 0, -170 * D, -175 * D)), Rect(10 * D, 0, -170 * D, 10 * D));
    EXPECT_EQ(a.Union(SCylRect::World()), SCylRect::World());
    EXPECT_EQ(a.Union(LatLon(20, 15)), Rect(20 * D, 0, 20 * D, 10 * D));
    EXPECT_EQ(a.Union(CGeoPoint()), a);

    // Including a point in an empty rectangle gives a rectangle of just that point.
    EXPECT_EQ(SCylRect().Include(SCylPoint{D, 2 * D}), Rect(D, D, 2 * D, 2 * D));
    EXPECT_EQ(a.Include(SCylPoint{-D, 179 * D}), Rect(10 * D, -D, 179 * D, 10 * D));
    EXPECT_EQ(a.Include(SCylPoint{-D, -179 * D}), Rect(10 * D, -D, -179 * D, 10 * D)); // 161 degrees, not 199
    EXPECT_EQ(SCylRect::World().Include(SCylPoint{0, 5}), SCylRect::World());
}

TEST(CylRect, IntersectGivesUpToTwoPieces)
{
    const SCylRect crossing = Rect(10 * D, -10 * D, -170 * D, 170 * D);
    struct
    {
        SCylRect a, b;
        // The order is part of what is tested. Where a normal rectangle meets the crossing one
        // twice, the piece at the crossing one's west limit comes first, whichever of the two is
        // the caller. Spans from 10 round to 8 and from 5 round to 3 share 10 round to 3, and also
        // 5 to 8.
        std::vector<SCylRect> pieces;
    } const cases[] = {
        // The normal rectangle reaches both halves of the crossing one.
        {crossing,
         Rect(5 * D, -5 * D, 175 * D, -175 * D),
         {Rect(5 * D, -5 * D, 175 * D, 170 * D), Rect(5 * D, -5 * D, -170 * D, -175 * D)}},
        {Rect(5 * D, -5 * D, 175 * D, -175 * D),
         crossing,
         {Rect(5 * D, -5 * D, 175 * D, 170 * D), Rect(5 * D, -5 * D, -170 * D, -175 * D)}},
        {crossing, Rect(20 * D, 0, -160 * D, -175 * D), {Rect(10 * D, 0, -170 * D, -175 * D)}},
        {crossing, Rect(5 * D, -5 * D, 10 * D, 0), {}},
        {crossing, Rect(30 * D, 11 * D, 175 * D, 172 * D), {}},
        {Rect(D, 0, 20 * D, 10 * D), Rect(D, 0, 30 * D, 15 * D), {Rect(D, 0, 20 * D, 15 * D)}},
        {Rect(D, 0, 20 * D, 10 * D), Rect(D, 0, 30 * D, 21 * D), {}},
        // Both cross: one crossing piece, and a second where each reaches round to the other's start.
        {crossing, Rect(D, 0, -175 * D, 175 * D), {Rect(D, 0, -175 * D, 175 * D)}},
        {Rect(D, 0, 8 * D, 10 * D),
         Rect(D, 0, 3 * D, 5 * D),
         {Rect(D, 0, 3 * D, 10 * D), Rect(D, 0, 8 * D, 5 * D)}},
        {SCylRect::World(), crossing, {crossing}},
        {crossing, SCylRect::World(), {crossing}},
        {crossing, SCylRect(), {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE((c.a.ToString() + " x " + c.b.ToString()).toStdString());
        SCylRect first, second;
        const int count = c.a.Intersect(first, second, c.b);
        ASSERT_EQ(count, static_cast<int>(c.pieces.size()));
        // Intersects must agree with the number of pieces, touching limits included.
        EXPECT_EQ(c.a.Intersects(c.b), count > 0);
        // The outputs are looked at only as far as the count says they were filled.
        if (count > 0)
        {
            EXPECT_EQ(first, c.pieces[0]);
        }
        if (count > 1)
        {
            EXPECT_EQ(second, c.pieces[1]);
        }
    }
}

TEST(CylRect, ContainsRectangleMindsWhichOneCrosses)
{
    const SCylRect crossing = Rect(10 * D, -10 * D, -170 * D, 170 * D);
    // An ordinary rectangle fits when it lies wholly in one half of the crossing one, here between
    // 170 and 180.
    EXPECT_TRUE(crossing.Contains(Rect(5 * D, -5 * D, 175 * D, 171 * D)));
    EXPECT_TRUE(crossing.Contains(Rect(5 * D, -5 * D, -175 * D, 175 * D)));
    // Its west limit of 165 lies outside, although the east limit is within.
    EXPECT_FALSE(crossing.Contains(Rect(5 * D, -5 * D, -175 * D, 165 * D)));
    EXPECT_FALSE(crossing.Contains(Rect(11 * D, -5 * D, -175 * D, 175 * D)));
    // From -179 to 179 is nearly the whole range, yet it lacks the two degrees around 180 that the
    // crossing rectangle covers.
    EXPECT_FALSE(Rect(10 * D, -10 * D, 179 * D, -179 * D).Contains(crossing));
    EXPECT_TRUE(SCylRect::World().Contains(crossing));
}

TEST(CylRect, InflateGrowsToThePolesAndTheWholeRange)
{
    const SCylRect r = Rect(80 * D, 0, 50 * D, -50 * D); // 100 degrees wide
    struct
    {
        std::int32_t dLat, dLon;
        // Units per degree in which dLat and dLon are given. With 100, the amounts 1500 and 6000
        // are 15 and 60 degrees: the south limit moves from 0 to -15, north stops at 90, and
        // longitude grows from 50 to 110 on each side.
        unsigned scale;
        SCylRect expected;
    } const cases[] = {
        {0, 130 * D, 10000000, Rect(80 * D, 0, 180 * D, -180 * D)},
        {0, 40 * D, 10000000, Rect(80 * D, 0, 90 * D, -90 * D)},
        {0, 40, 1, Rect(80 * D, 0, 90 * D, -90 * D)},
        {20 * D, 0, 10000000, Rect(90 * D, -20 * D, 50 * D, -50 * D)},
        {1500, 6000, 100, Rect(90 * D, -15 * D, 110 * D, -110 * D)},
        {0, 140 * D, 10000000, Rect(80 * D, 0, 180 * D, -180 * D)}, // wraps round to meet: the whole range
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.dLat << " " << c.dLon << " /" << c.scale);
        EXPECT_EQ(r.Inflate(c.dLat, c.dLon, c.scale), c.expected);
    }
    // Growth is not turned round to the shorter way as with two positions: 180 degrees and one
    // unit is kept as it is.
    EXPECT_EQ(r.Inflate(0, 40 * D, 10000000).GetWidth(), 1800000001u);
    // Across 180 degrees each side wraps on its own.
    EXPECT_EQ(Rect(0, 0, 175 * D, 170 * D).Inflate(0, 10 * D, 10000000), Rect(0, 0, -175 * D, 160 * D));
    // The latitudes are set but the longitudes remain unset, which is enough to make it empty.
    // Inflate must hand it back unchanged, so north stays 5 instead of growing by a degree.
    SCylRect empty;
    empty.north = 5;
    empty.south = 1;
    const SCylRect grown = empty.Inflate(D, D, 10000000);
    EXPECT_TRUE(grown.IsEmpty());
    EXPECT_EQ(grown.north, 5);
    // Shrinking (never asked for by the program) meets in the middle instead of turning inside out.
    const SCylRect shrunk = Rect(10 * D, 0, 10 * D, 0).Inflate(-20 * D, -20 * D, 10000000);
    // Taking 20 degrees off each side of 0 to 10 would put south at 20 and north at -10, so both
    // limits settle at the middle, 5.
    EXPECT_EQ(shrunk, Rect(5 * D, 5 * D, 5 * D, 5 * D));
}

// Latitude gets one percent extra: 60 miles become 1.01 degrees, so around 89.5 the south limit is
// 88.49 and north stops at the pole, where longitude opens to the whole range. Longitude uses the
// table row of the next whole degree, wide enough for its position. Six miles from 179.9 add 6 *
// 166692 = 1000152 units, giving 1800000152, which wraps to -1799999848.
TEST(CylRect, RectangleAroundAPosition)
{
    struct
    {
        SCylPoint centre;
        CDistance radius;
        SCylRect expected;
    } const cases[] = {
        {{895 * (D / 10), 0}, Miles(60), Rect(90 * D, 885 * (D / 10) - D / 100, 180 * D, -180 * D)},
        {{-895 * (D / 10), 0}, Miles(60), Rect(-885 * (D / 10) + D / 100, -90 * D, 180 * D, -180 * D)},
        {{0, 0}, Metres(0.005), Rect(0, 0, 0, 0)},
        {{5, 6}, Metres(10000001), SCylRect::World()},
        // One mile: 1.01 minutes of latitude, one table row of longitude.
        {{0, 0}, Miles(1), Rect(168333, -168333, 166692, -166692)},
        {{0, 1799 * (D / 10)}, Miles(6), Rect(1010000, -1010000, -1799999848, 1799 * (D / 10) - 1000152)},
        // At 80.5 degrees the row of 81 degrees.
        {{805 * (D / 10), 0}, Miles(500), Rect(889166666, 720833333, 500 * 1065408, -500 * 1065408)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.centre.ToString().toStdString());
        EXPECT_EQ(SCylRect(c.centre, c.radius), c.expected);
    }
    // Without a valid centre there is no rectangle, whatever the radius.
    EXPECT_TRUE(SCylRect(CGeoPoint(), Miles(1)).IsEmpty());
    EXPECT_EQ(SCylRect(LatLon(0, 0), Miles(1)), Rect(168333, -168333, 166692, -166692));
}

TEST(CylRect, RadiusIsHalfTheDiagonalWithMargin)
{
    EXPECT_EQ(SCylRect().GetRadius().GetValue(CDistance::Metres), 0);
    // One degree between the limits is 10000001 units when both are counted, hence the extra 1e-7.
    const double degree = 1 + 1e-7; // the limits count inclusively
    // The factor 0.51 instead of 0.5 adds two percent: a square of one degree at the equator has a
    // half diagonal of about 42.43 miles and gets a radius of about 43.27.
    EXPECT_DOUBLE_EQ(Rect(D, 0, D, 0).GetRadius().GetValue(CDistance::NauticalMiles),
                     std::hypot(std::cos(0.0) * 60 * degree, 60 * degree) * 0.51);
    // Measured at the latitude nearest the equator.
    EXPECT_DOUBLE_EQ(Rect(-60 * D, -61 * D, D, 0).GetRadius().GetValue(CDistance::NauticalMiles),
                     std::hypot(0.5 * 60 * degree, 60 * degree) * 0.51);
}

TEST(CylRect, SetAndSetFromDegreesClampWrapAndRefuseNonFinite)
{
    SCylRect r;
    r.Set(1000000000, -5, 2000000000, -2000000000, 10000000);
    EXPECT_EQ(r, Rect(1000000000, -5, 2000000000, -2000000000)); // stored exactly as given
    // A scale other than 10000000 takes the path that clamps and wraps: 100 becomes 90, 190
    // becomes -170 and -200 becomes 160.
    r.Set(100, -100, 190, -200, 1);
    EXPECT_EQ(r, Rect(90 * D, -90 * D, -170 * D, 160 * D));
    // A scale of 0 cannot be divided by and gives an empty rectangle.
    r.Set(1, 1, 1, 1, 0);
    EXPECT_TRUE(r.IsEmpty());

    // Unit 1 is minutes, so -30 is half a degree south and 181 * 60 wraps to -179 degrees.
    r.SetFromDegrees(95 * 60, -30, 181 * 60, 10.5 * 60, 1);
    EXPECT_EQ(r, Rect(90 * D, -5000000, -179 * D, 105 * (D / 10)));
    // One bad limit empties the whole rectangle, including the good values beside it and whatever
    // it held before. 1.5e9 is finite but too large to be taken as an angle.
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(), 1.5e9})
    {
        SCOPED_TRACE(bad);
        r.SetFromDegrees(1, 0, bad, 0, 0);
        EXPECT_EQ(r, SCylRect());
    }
    r.SetFromDegrees(1, 0, 1, 0, 7);
    EXPECT_EQ(r, SCylRect());
}

TEST(CylRect, TextShowsLimitsWithHemisphereLetters)
{
    // Latitudes print as north..south and longitudes as east..west, so 179.5 W in the next check
    // is the east limit and comes before 170 E.
    EXPECT_EQ(SCylRect().ToString(), u"Empty"_s);
    EXPECT_EQ(Rect(-10 * D, -205 * (D / 10), -1795 * (D / 10), 170 * D).ToString(),
              u"10.0000000S..20.5000000S  179.5000000W..170.0000000E"_s);
}

TEST(CylRect, SixteenByteArchiveForm)
{
    const SCylRect r = Rect(1, -1, 1800000000, -1800000000);
    QByteArray bytes;
    {
        arch::CArchive ar(bytes, arch::CArchive::store);
        SCylRect copy = r;
        copy.Serialize(ar);
        ar << SCylRect();
        ar.Close();
    }
    // North, south, east and west follow in that order, four bytes each: 1800000000 is 6b49d200,
    // stored from the low byte as 00d2496b. The second half is the empty rectangle, the unset
    // value four times.
    EXPECT_EQ(bytes.toHex(), "01000000ffffffff00d2496b002eb69400000080000000800000008000000080");

    arch::CArchive in(bytes, arch::CArchive::load);
    SCylRect a, b;
    a.Serialize(in);
    in >> b;
    EXPECT_EQ(a, r);
    EXPECT_EQ(b, SCylRect());

    // A short archive throws and leaves the rectangle as it was.
    QByteArray shortBytes = bytes.left(12);
    arch::CArchive truncated(shortBytes, arch::CArchive::load);
    SCylRect kept = r;
    // Twelve bytes hold three of the four limits, so a read that assigned them one at a time would
    // leave a mixture behind.
    EXPECT_THROW(truncated >> kept, win::CArchiveException);
    EXPECT_EQ(kept, r);
    // The wrong direction is the archive's error.
    QByteArray sink;
    arch::CArchive storing(sink, arch::CArchive::store);
    EXPECT_THROW(storing >> kept, win::CArchiveException);
}

TEST(CylRect, DegreesArchiveForm)
{
    QByteArray bytes;
    {
        arch::CArchive ar(bytes, arch::CArchive::store);
        SCylRect r = Rect(15 * D, -D / 2, 180 * D, -90 * D);
        r.SerializeDegrees(ar);
        SCylRect().SerializeDegrees(ar);
        ar.Close();
    }
    // Four doubles in the order north, south, east, west, in degrees; 15 is 402e000000000000, low
    // byte first. An empty rectangle is 1024 four times, a number no real limit reaches.
    EXPECT_EQ(bytes.toHex(), "0000000000002e40000000000000e0bf000000000080664000000000008056c0"
                             "0000000000009040000000000000904000000000000090400000000000009040");

    arch::CArchive in(bytes, arch::CArchive::load);
    SCylRect a, b = Rect(1, 1, 1, 1);
    a.SerializeDegrees(in);
    b.SerializeDegrees(in);
    EXPECT_EQ(a, Rect(15 * D, -D / 2, 180 * D, -90 * D));
    EXPECT_EQ(b, SCylRect());

    // Only the fourth value marks an empty rectangle; the others go through the usual clamping.
    QByteArray marked;
    {
        arch::CArchive ar(marked, arch::CArchive::store);
        // Three rectangles of four values each. In the first, west is 1024 and makes it empty
        // despite the 2 and 3. In the second, 1024 is the east value and counts as an angle: 1024
        // - 3 * 360 = -56.
        ar << 1024.0 << 2.0 << 3.0 << 1024.0 << 100.0 << -100.0 << 1024.0 << 190.0 << std::nan("") << 0.0
           << 0.0 << 0.0;
        ar.Close();
    }
    arch::CArchive read(marked, arch::CArchive::load);
    SCylRect r = Rect(1, 1, 1, 1);
    r.SerializeDegrees(read);
    EXPECT_EQ(r, SCylRect());
    r.SerializeDegrees(read);
    EXPECT_EQ(r, Rect(90 * D, -90 * D, -(360 - 1024 + 720) * D, -170 * D));
    r.SerializeDegrees(read);
    EXPECT_EQ(r, SCylRect()); // NaN: no rectangle rather than an undefined conversion

    // One byte short, so the first three values are complete and the fourth is not; the rectangle
    // must still keep all its old limits.
    QByteArray shortBytes = bytes.left(31);
    arch::CArchive truncated(shortBytes, arch::CArchive::load);
    SCylRect kept = Rect(1, 2, 3, 4);
    EXPECT_THROW(kept.SerializeDegrees(truncated), win::CArchiveException);
    EXPECT_EQ(kept, Rect(1, 2, 3, 4));
}

TEST(CylRect, SettingsRecordFormPutsWestSecond)
{
    CMemoryRecord record;
    SCylRect r = Rect(15 * D, -D / 2, 180 * D, -90 * D);
    r.Serialize(record, true);
    SCylRect().Serialize(record, true);
    record.Flush();
    // The order here is north, west, south, east, unlike both archive forms. A second rectangle
    // adds four more tokens to the same record.
    EXPECT_EQ(record.Stored(), u"15,-90,-0.5,180,1024,1024,1024,1024"_s);

    struct
    {
        QString text;
        SCylRect expected;
    } const cases[] = {
        {u"15,-90,-0.5,180"_s, Rect(15 * D, -D / 2, 180 * D, -90 * D)},
        {u"1024,1024,1024,1024"_s, SCylRect()},
        {u"10,1024,5,6"_s, SCylRect()}, // the west token alone marks an empty rectangle
        {u"NAN,1,2,3"_s, SCylRect()},
        {u"1,2,inf,3"_s, SCylRect()},
        {u"95,x,-95,200"_s, Rect(90 * D, -90 * D, -160 * D, 0)}, // unreadable tokens read as 0
        {u""_s, Rect(0, 0, 0, 0)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text.toStdString());
        CMemoryRecord in(c.text);
        // Starting from other values shows that each case, the empty results too, really replaces
        // the limits.
        SCylRect read = Rect(1, 2, 3, 4);
        read.Serialize(in, false);
        EXPECT_EQ(read, c.expected);
    }
}

// Rectangles against a model that lists each one's longitudes as plain 64-bit intervals.
class CIntervalModel
{
public:
    // A crossing rectangle becomes two intervals, from west to 180 and from -180 to east, so the
    // model needs no wrapping of its own. An empty rectangle gets no interval and therefore
    // contains nothing.
    explicit CIntervalModel(const SCylRect& r) : m_north(r.north), m_south(r.south)
    {
        if (r.IsEmpty())
            return;
        if (r.east >= r.west)
            m_lons.push_back({r.west, r.east});
        else
        {
            m_lons.push_back({r.west, geo::Lon180});
            m_lons.push_back({-geo::Lon180, r.east});
        }
    }

    bool Contains(const SCylPoint& p) const
    {
        // Limits are inclusive in both directions, matching the rectangle's own test.
        if (p.lat < m_south || p.lat > m_north)
            return false;
        for (const auto& [w, e] : m_lons)
            if (w <= p.lon && p.lon <= e)
                return true;
        return false;
    }
    bool IsEmpty() const { return m_lons.empty() || m_north < m_south; }

    // Corners, limits and random points inside.
    std::vector<SCylPoint> Samples(std::mt19937_64& random) const
    {
        std::vector<SCylPoint> out;
        if (IsEmpty())
            return out;
        // A distribution needs its lower bound no greater than its upper one; the check for
        // emptiness above guarantees that for latitude, and the constructor's split does so for
        // longitude.
        std::uniform_int_distribution<std::int32_t> lat(m_south, m_north);
        for (const auto& [w, e] : m_lons)
        {
            std::uniform_int_distribution<std::int64_t> lon(w, e);
            // Three latitudes by four longitudes make 12 points for an interval, so 24 for a
            // crossing rectangle.
            for (std::int32_t la : {m_north, m_south, lat(random)})
                for (std::int64_t lo : {w, e, lon(random), lon(random)})
                    out.push_back({la, static_cast<std::int32_t>(lo)});
        }
        return out;
    }

private:
    std::int32_t m_north;
    std::int32_t m_south;
    std::vector<std::pair<std::int64_t, std::int64_t>> m_lons;
};

SCylRect RandomRect(std::mt19937_64& random, int i)
{
    // Now and then a band round the whole globe, a shape that random limits would practically
    // never give.
    if (i % 11 == 0)
        return Rect(50 * D, -50 * D, geo::Lon180, -geo::Lon180);
    std::uniform_int_distribution<std::int32_t> lat(-geo::Lat90, geo::Lat90);
    std::uniform_int_distribution<std::int32_t> lon(-geo::Lon180, geo::Lon180);
    std::int32_t n = lat(random), s = lat(random);
    std::int32_t w = lon(random), e = lon(random);
    if (i % 3 == 0)
    {
        // Small rectangles on a coarse grid meet each other, and each other's limits, often.
        std::uniform_int_distribution<std::int32_t> cell(-3, 3), size(0, 2);
        // North starts equal to south and grows by 0 to 2 degrees, so flat rectangles occur as
        // well.
        n = s = cell(random) * D;
        n += size(random) * D;
        // Folding at the upper end is enough: the west limit starts between 176 and 182 degrees
        // and the size is only added. 182 becomes -178, while a west of 179 with size 2 gives an
        // east of -179 and so a crossing rectangle.
        const auto wrap = [](std::int64_t lon)
        { return static_cast<std::int32_t>(lon > geo::Lon180 ? lon - geo::FullTurn : lon); };
        w = wrap(std::int64_t{179} * D + cell(random) * D);
        e = wrap(std::int64_t{w} + size(random) * D);
        return Rect(n, s, e, w);
    }
    if (n < s)
        std::swap(n, s);
    // Even numbers get east at or above west, odd ones the reverse.
    if (i % 2 == 0 ? e < w : e > w)
        std::swap(w, e); // half of them cross 180 degrees
    return Rect(n, s, e, w);
}

TEST(CylRect, OperationsAgreeWithAnIntervalModel)
{
    // The fixed seed makes a failure repeat on the same library. Distributions may differ between
    // standard libraries, so the totals after the loop are compared with lower bounds and not
    // exact counts.
    std::mt19937_64 random(20261214);
    int intersecting = 0, twoPieces = 0;
    for (int i = 0; i < 4000; ++i)
    {
        const SCylRect a = RandomRect(random, i);
        // Neighbouring numbers differ in parity, so two full-size random rectangles are paired as
        // one that crosses and one that does not.
        const SCylRect b = RandomRect(random, i + 1);
        SCOPED_TRACE((a.ToString() + " with " + b.ToString()).toStdString());
        const CIntervalModel ma(a), mb(b);

        const SCylRect u = a.Union(b);
        // The union must hold both operands as whole rectangles, and below also point by point, so
        // that an error in Contains for rectangles cannot hide one in Union.
        ASSERT_TRUE(u.Contains(a) && u.Contains(b)) << u.ToString().toStdString();
        for (const auto& p : ma.Samples(random))
            ASSERT_TRUE(u.Contains(p) && a.Contains(p)) << p.ToString().toStdString();
        for (const auto& p : mb.Samples(random))
            ASSERT_TRUE(u.Contains(p) && b.Contains(p)) << p.ToString().toStdString();

        SCylRect pieces[2];
        const int count = a.Intersect(pieces[0], pieces[1], b);
        // Three answers to one question must match: the piece count, Intersects, and Intersects
        // with the operands exchanged.
        ASSERT_EQ(count == 0, !a.Intersects(b));
        ASSERT_EQ(b.Intersects(a), a.Intersects(b));
        intersecting += count > 0;
        twoPieces += count == 2;
        for (int k = 0; k < count; ++k)
        {
            ASSERT_TRUE(a.Contains(pieces[k]) && b.Contains(pieces[k])) << pieces[k].ToString().toStdString();
            // This direction shows that a piece is not too large; the loop after it shows that the
            // pieces together are not too small.
            for (const auto& p : CIntervalModel(pieces[k]).Samples(random))
                ASSERT_TRUE(ma.Contains(p) && mb.Contains(p)) << k << " " << p.ToString().toStdString();
        }
        // Every point in both lies in a piece.
        for (const auto& p : ma.Samples(random))
        {
            if (mb.Contains(p))
            {
                ASSERT_TRUE((count > 0 && pieces[0].Contains(p)) || (count > 1 && pieces[1].Contains(p)))
                    << p.ToString().toStdString();
            }
        }

        std::uniform_int_distribution<std::int32_t> lat(-geo::Lat90, geo::Lat90);
        std::uniform_int_distribution<std::int32_t> lon(-geo::Lon180, geo::Lon180);
        // The samples above lie inside a rectangle; these points fall anywhere, so they also
        // exercise the answer that a point is outside.
        for (int k = 0; k < 8; ++k)
        {
            const SCylPoint p{lat(random), lon(random)};
            ASSERT_EQ(a.Contains(p), ma.Contains(p)) << p.ToString().toStdString();
        }
        ASSERT_TRUE(a.Contains(a.GetCentre())) << a.GetCentre().ToString().toStdString();
    }
    // Were overlaps rare, the checks on pieces would seldom run and the loop would pass having
    // shown little; these totals fail in that case.
    EXPECT_GT(intersecting, 400);
    EXPECT_GT(twoPieces, 20);
}

TEST(CylRect, CentreOfADegenerateRectangleIsItsPoint)
{
    // (north + south + 1) / 2 truncated toward zero would step off a point south of the equator.
    for (const std::int32_t lat : {-5, -1, 0, 1, 5, -geo::Lat90, geo::Lat90})
        for (const std::int32_t lon : {-geo::Lon180, -3, 0, 3, geo::Lon180})
            EXPECT_EQ(Rect(lat, lat, lon, lon).GetCentre(), (SCylPoint{lat, lon}));
    // With two units to choose from, the northern one is taken in both hemispheres: (-5 - 6 + 1) /
    // 2 = -5 and (6 + 5 + 1) / 2 = 6.
    EXPECT_EQ(Rect(-5, -6, 0, 0).GetCentre().lat, -5);
    EXPECT_EQ(Rect(6, 5, 0, 0).GetCentre().lat, 6);
}
} // namespace
