/*
 * Checks area clipping against independent references. Rhumb-line polygons are compared with areas
 * and inside samples read from a file, and arcs with a densified outline clipped by a small
 * polygon clipper written here. The helpers turn results into rings in the plane of longitude and
 * isometric latitude, where rhumb lines are straight and simple plane geometry applies. Other
 * tests cover edge flags, runs too long for the short way round, random and broken input, and the
 * two crossing solvers on their own.
 */
#include "geo/GeoAreaRhumb.h"

#include "geo/GeoTestPoints.h"
#include "geo/RhumbAreaExpectations.h"
#include "geo/RhumbLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <vector>

using geo::CGeoArea_Rhumb;
using geo::SCylRect;
using pvc::CBrg;
using pvc::CDistance;
using pvc::CGeoPoint;
using RhumbArcPoint = CGeoArea_Rhumb::CArcPoint;

namespace
{
using geotest::Deg;
using geotest::Lat;
using geotest::LatLon;
using geotest::Lon;
using geotest::Psi;

// Goes from the centre along a constant bearing, so the point lies on the circle that the library
// measures with rhumb distances.
CGeoPoint OnRhumbCircle(const CGeoPoint& centre, double bearing, double metres)
{
    return geo::CGeoLine_Rhumb(centre, CBrg(bearing, Deg), CDistance(metres, CDistance::Metres)).GetEnd();
}

SCylRect DegreeRect(double north, double south, double east, double west)
{
    SCylRect r;
    r.SetFromDegrees(north, south, east, west, Deg);
    return r;
}

// Pairs are latitude first, then longitude. Each edge is a rhumb line with its outline flag set.
CGeoArea_Rhumb Polygon(const std::vector<std::pair<double, double>>& latLons)
{
    std::vector<RhumbArcPoint> vertices;
    for (const auto& [lat, lon] : latLons)
        vertices.emplace_back(LatLon(lat, lon), CGeoPoint(), 1);
    return CGeoArea_Rhumb(std::move(vertices));
}

// A ring in the (longitude, isometric latitude) plane, each edge the short way round in longitude.
using Plane = std::vector<std::pair<double, double>>;

Plane ToPlane(const std::vector<CGeoPoint>& points)
{
    Plane plane;
    for (const CGeoPoint& p : points)
    {
        double lon = Lon(p);
        if (!plane.empty())
        {
            // Shifts by whole turns until the step from the previous point is at most 180 degrees:
            // after 170, a longitude of -175 becomes 185. A ring across 180 degrees thus stays in
            // one piece and its plane area is right.
            while (lon - plane.back().first > 180)
                lon -= 360;
            while (lon - plane.back().first < -180)
                lon += 360;
        }
        plane.emplace_back(lon, Psi(p));
    }
    return plane;
}

std::vector<CGeoPoint> VertexPoints(const CGeoArea_Rhumb& area)
{
    std::vector<CGeoPoint> points;
    for (const RhumbArcPoint& v : area.GetVertices())
        points.push_back(v.point);
    return points;
}

// The shoelace sum. Taking the absolute value makes the result the same for clockwise and
// anticlockwise rings.
double PlaneArea(const Plane& ring)
{
    double twice = 0;
    for (std::size_t i = 0; i < ring.size(); ++i)
    {
        const auto& [x1, y1] = ring[i];
        const auto& [x2, y2] = ring[(i + 1) % ring.size()];
        twice += x1 * y2 - x2 * y1;
    }
    return std::abs(twice) / 2;
}

// Counts the edges crossed by a ray towards greater x; an odd number means inside.
bool PlaneContains(const Plane& ring, double x, double y)
{
    bool inside = false;
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
    {
        const auto& [xi, yi] = ring[i];
        const auto& [xj, yj] = ring[j];
        // Comparing one end with > and the other the same way counts a vertex at height y for just
        // one of its two edges when the ring passes through it. It also rules out level edges, so
        // the division never has a zero divisor.
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
            inside = !inside;
    }
    return inside;
}

// A straight-edged clip of a ring in the plane to x in [w, e], y in [s, n]: the reference for arcs,
// whose densified outline is clipped here.
Plane ClipPlane(Plane ring, double n, double s, double e, double w)
{
    // One pass cuts the ring against one line. Every inside vertex is kept, and a crossing is
    // added whenever an edge changes sides. An edge whose ends lie on the same side never reaches
    // cross, so its divisor is not zero.
    const auto pass = [&](auto inside, auto cross) {
        Plane out;
        for (std::size_t i = 0; i < ring.size(); ++i)
        {
            const auto& a = ring[i];
            const auto& b = ring[(i + 1) % ring.size()];
            if (inside(a))
            {
                out.push_back(a);
                if (!inside(b))
                    out.push_back(cross(a, b));
            }
            else if (inside(b))
                out.push_back(cross(a, b));
        }
        // The next pass works on this result. An empty ring passes through the remaining ones
        // unchanged.
        ring = out;
    };
    using P = std::pair<double, double>;
    // Builds the crossing function for a horizontal line. The given y is stored as it is and not
    // interpolated, so points on the cut are exactly level.
    const auto atY = [](double y) {
        return [y](const P& a, const P& b) { return P(a.first + (b.first - a.first) * (y - a.second) / (b.second - a.second), y); };
    };
    const auto atX = [](double x) {
        return [x](const P& a, const P& b) { return P(x, a.second + (b.second - a.second) * (x - a.first) / (b.first - a.first)); };
    };
    // The limits are in plane units: n and s are isometric latitudes, not degrees of latitude.
    pass([n](const P& p) { return p.second <= n; }, atY(n));
    pass([s](const P& p) { return p.second >= s; }, atY(s));
    pass([e](const P& p) { return p.first <= e; }, atX(e));
    pass([w](const P& p) { return p.first >= w; }, atX(w));
    return ring;
}

double PsiOf(double lat)
{
    return Psi(LatLon(lat, 0));
}

// Returns just the outputs that the count covers, relying on out1 being filled before out2. Every
// test that uses it also checks the range of the count.
std::vector<CGeoArea_Rhumb> ClipAll(const CGeoArea_Rhumb& area, const SCylRect& clip)
{
    CGeoArea_Rhumb out1, out2;
    const int count = area.Clip(out1, out2, clip);
    EXPECT_GE(count, 0);
    EXPECT_LE(count, 2);
    std::vector<CGeoArea_Rhumb> outputs;
    if (count >= 1)
        outputs.push_back(out1);
    if (count == 2)
        outputs.push_back(out2);
    return outputs;
}

// Rhumb-line rings clipped by GEOS in the Mercator plane: the same area and the same inside samples.
TEST(GeoAreaRhumbClip, RhumbPolygonsAgreeWithGeos)
{
    const char* file = "rhumb_clip_expectations.csv";
    std::map<int, std::vector<std::pair<double, double>>> rings;
    // V rows give a case number and one vertex as latitude and longitude. S rows give a case
    // number, a sample position and whether it is inside. A rows give the rectangle as north,
    // south, east, west and then the expected area.
    for (const auto& v : geotest::ReadRhumbRows(file, 'V'))
        rings[static_cast<int>(v[0])].emplace_back(v[1], v[2]);
    std::map<int, std::vector<std::vector<double>>> samples;
    for (const auto& s : geotest::ReadRhumbRows(file, 'S'))
        samples[static_cast<int>(s[0])].push_back(s);
    int twoPieces = 0;
    for (const auto& a : geotest::ReadRhumbRows(file, 'A'))
    {
        const int id = static_cast<int>(a[0]);
        SCOPED_TRACE(testing::Message() << "case " << id);
        const CGeoArea_Rhumb area = Polygon(rings[id]);
        const std::vector<CGeoArea_Rhumb> outputs = ClipAll(area, DegreeRect(a[1], a[2], a[3], a[4]));
        // Counts the cases that come back in two pieces, so the check at the end can show that
        // this path was really exercised.
        twoPieces += outputs.size() == 2 ? 1 : 0;
        std::vector<Plane> planes;
        double total = 0;
        for (const CGeoArea_Rhumb& out : outputs)
        {
            planes.push_back(ToPlane(VertexPoints(out)));
            // The pieces do not overlap, so their areas add up to the expected one.
            total += PlaneArea(planes.back());
        }
        // The relative part scales with the area; the small constant covers cases where nothing is
        // expected to be left.
        EXPECT_NEAR(total, a[5], 1e-6 * a[5] + 1e-9);
        for (const auto& s : samples[id])
        {
            const double psi = PsiOf(s[1]);
            bool inside = false;
            for (const Plane& plane : planes)
                for (const double shift : {-360.0, 0.0, 360.0})
                    inside = inside || PlaneContains(plane, s[2] + shift, psi);
            EXPECT_EQ(inside, s[3] != 0) << "sample " << s[1] << " " << s[2];
        }
    }
    EXPECT_GE(twoPieces, 1);
}

TEST(GeoAreaRhumbClip, WholeInsideOutsideAndCrossing)
{
    const CGeoArea_Rhumb square = Polygon({{0, 0}, {0, 10}, {10, 10}, {10, 0}});
    CGeoArea_Rhumb out1, out2;
    // Inside: a copy, vertex for vertex.
    ASSERT_EQ(square.Clip(out1, out2, DegreeRect(20, -20, 20, -20)), 1);
    ASSERT_EQ(out1.GetVertices().size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(out1.GetVertices()[i].point, square.GetVertices()[i].point);
    // The bounding rectangle must be copied along with the vertices.
    EXPECT_EQ(out1.GetRect(), square.GetRect());
    // Wholly beyond one side, and a clip of zero width beside it.
    for (const SCylRect& clip :
         {DegreeRect(30, 20, 10, 0), DegreeRect(-5, -15, 10, 0), DegreeRect(10, 0, 30, 20),
          DegreeRect(10, 0, -5, -20), DegreeRect(10, 0, 15, 15)})
    {
        // The outputs still hold the result of an earlier clip here, so the two checks below also
        // show that a clip without a result clears them.
        EXPECT_EQ(square.Clip(out1, out2, clip), 0) << clip.ToString().toStdString();
        EXPECT_TRUE(out1.GetVertices().empty());
        EXPECT_TRUE(out1.GetRect().IsEmpty());
    }
    // Vertices made on an edge carry that edge's outline flag: edges alternate 1, 0, 1, 0.
    std::vector<RhumbArcPoint> flagged;
    const double corners[4][2] = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};
    // The flag belongs to the edge that leaves the vertex: south 1, east 0, north 1, west 0.
    for (int i = 0; i < 4; ++i)
        flagged.emplace_back(LatLon(corners[i][0], corners[i][1]), CGeoPoint(), static_cast<std::uint8_t>(i % 2 == 0));
    // Only the north side cuts. The south edge is kept whole, the east edge is cut at 5 N, the
    // north edge is dropped and the west edge comes back in at 5 N, which leaves four vertices.
    ASSERT_EQ(CGeoArea_Rhumb(flagged).Clip(out1, out2, DegreeRect(5, -5, 20, -20)), 1);
    ASSERT_EQ(out1.GetVertices().size(), 4u);
    const std::uint8_t expectedFlags[] = {1, 0, 0, 0}; // the cut along 5 N keeps the flag of the east edge
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(out1.GetVertices()[i].outline, expectedFlags[i]) << i;
    // The last vertex is where the west edge comes back inside, at 5 N on longitude 0.
    EXPECT_NEAR(Lat(out1.GetVertices()[3].point), 5, 1e-9);
    EXPECT_NEAR(Lon(out1.GetVertices()[3].point), 0, 1e-9);

    // A clip across 180 degrees of an area on both sides of it.
    const CGeoArea_Rhumb band =
        Polygon({{0, -175}, {0, -60}, {0, 60}, {0, 175}, {10, 175}, {10, 60}, {10, -60}, {10, -175}});
    // The band runs from 175 W through 0 to 175 E, and the clip from 170 E across 180 to 170 W.
    // They share two strips, 170 to 175 E and 175 to 170 W, each 5 degrees wide.
    ASSERT_EQ(band.Clip(out1, out2, DegreeRect(5, -5, -170, 170)), 2);
    for (const CGeoArea_Rhumb* out : {&out1, &out2})
    {
        // Each strip stays on its own side of 180 degrees; a crossing rectangle would mean that an
        // edge went the wrong way round.
        EXPECT_FALSE(out->GetRect().Crosses());
        EXPECT_NEAR(out->GetRect().GetWidth(Deg), 5, 1e-6);
        EXPECT_NEAR(out->GetRect().GetNorth(Deg), 5, 1e-6);
    }
}

TEST(GeoAreaRhumbClip, LongRunsFollowTheClipSide)
{
    // Clipped at 10 degrees north, the run along the side from 100 E to 100 W must pass 0, not 180.
    const CGeoArea_Rhumb band = Polygon({{0, -100}, {0, 0}, {0, 100}, {20, 100}, {20, 0}, {20, -100}});
    CGeoArea_Rhumb out1, out2;
    // The ring leaves at 100 E and comes back at 100 W, 200 degrees apart. Without a middle point
    // at longitude 0 the closing line would take the 160 degrees across 180.
    ASSERT_EQ(band.Clip(out1, out2, DegreeRect(10, -10, 150, -150)), 1);
    EXPECT_FALSE(out1.GetRect().Crosses());
    EXPECT_NEAR(out1.GetRect().GetNorth(Deg), 10, 1e-6);
    EXPECT_NEAR(out1.GetRect().GetEast(Deg), 100, 1e-6);
    EXPECT_NEAR(out1.GetRect().GetWest(Deg), -100, 1e-6);
    // The result is a plane rectangle 200 degrees wide and as high as the isometric latitude of 10
    // N. A line that went the wrong way would change this area.
    EXPECT_NEAR(PlaneArea(ToPlane(VertexPoints(out1))), 200 * PsiOf(10), 1e-6);
    for (const RhumbArcPoint& v : out1.GetVertices())
        EXPECT_LE(Lat(v.point), 10 + 1e-9);

    // Built edges longer than 179 degrees of longitude are split into two, or three past 359.
    const CGeoArea_Rhumb two = CGeoArea_Rhumb::BuildFromVertices(
        {RhumbArcPoint(LatLon(0, -100), {}, 1), RhumbArcPoint(LatLon(0, 100), {}, 1),
         RhumbArcPoint(LatLon(10, 100), {}, 0), RhumbArcPoint(LatLon(10, -100), {}, 1)},
        0);
    // Two edges span 200 degrees and get one extra vertex each; the two along the meridians get
    // none.
    ASSERT_EQ(two.GetVertices().size(), 6u);
    EXPECT_NEAR(Lon(two.GetVertices()[1].point), 0, 1e-9);
    EXPECT_EQ(two.GetVertices()[1].outline, 1); // from the vertex whose edge it splits
    // Index 4 splits the northern edge, so it stays at 10 N and carries the flag 0 of the vertex
    // before it.
    EXPECT_NEAR(Lon(two.GetVertices()[4].point), 0, 1e-9);
    EXPECT_NEAR(Lat(two.GetVertices()[4].point), 10, 1e-9);
    EXPECT_EQ(two.GetVertices()[4].outline, 0);
    // Both edges between -179.9 and 179.9 run nearly a whole turn the long way.
    const CGeoArea_Rhumb three = CGeoArea_Rhumb::BuildFromVertices({RhumbArcPoint(LatLon(0, -179.9), {}, 1),
                                                                    RhumbArcPoint(LatLon(0, 179.9), {}, 1),
                                                                    RhumbArcPoint(LatLon(5, 179.9), {}, 1)},
                                                                   0);
    // The first edge and the closing edge each gain two points, so 3 vertices become 7. The
    // closing edge's points come first, which puts vertex 0 at index 2 and its own edge's points
    // at 3 and 4.
    ASSERT_EQ(three.GetVertices().size(), 7u);
    // The two points fall near 60 W and 60 E, since 0.3333 * 359.8 is about 119.9.
    EXPECT_NEAR(Lon(three.GetVertices()[3].point), -179.9 + 0.3333 * 359.8, 1e-9);
    EXPECT_NEAR(Lon(three.GetVertices()[4].point), -179.9 + 0.6667 * 359.8, 1e-9);
    EXPECT_EQ(three.GetVertices()[5].point, LatLon(0, 179.9));
}

// One circle and one rectangle. The radius is in metres and everything else in degrees; east below
// west means that the rectangle crosses 180 degrees.
struct SArcCase
{
    const char* name;
    double lat, lon, radius;
    double north, south, east, west;
};

// Arcs cut by the sides: the clipped area's outline, densified, matches the densified circle clipped
// as a polygon, and no outline point leaves the rectangle.
TEST(GeoAreaRhumbClip, ArcsAreCutWhereTheyMeetTheSides)
{
    // The cases cover a cut through the centre, one crossing pair on each of the four sides,
    // circles cut on two opposite or two adjacent sides, and a rectangle across 180 degrees.
    const SArcCase cases[] = {
        {"north through the centre", 0, 0, 200000, 0, -5, 5, -5},
        {"south side", 40, 20, 300000, 50, 39, 30, 10},
        {"east side", -30, 100, 150000, -25, -35, 100.5, 95},
        {"west side", 60, -40, 250000, 65, 55, -30, -41},
        {"band crossing east and west twice", 10, 50, 400000, 20, 0, 51, 49},
        {"band crossing north and south twice", 10, 50, 400000, 11, 9, 60, 40},
        {"corner", 55, 5, 500000, 56, 50, 6, 0},
        {"across 180 degrees", -20, 179.5, 300000, -18, -25, -179, 178},
    };
    for (const SArcCase& c : cases)
        for (const bool clockwise : {true, false})
        {
            SCOPED_TRACE(testing::Message() << c.name << (clockwise ? " cw" : " acw"));
            const CGeoPoint centre = LatLon(c.lat, c.lon);
            RhumbArcPoint arc;
            // A single arc vertex describes the full circle: it starts and ends at bearing 33, and
            // its midpoint lies opposite at 33 + 180 = 213.
            arc.point = OnRhumbCircle(centre, 33, c.radius);
            arc.isArc = true;
            arc.clockwise = clockwise;
            arc.centre = centre;
            arc.midPoint = OnRhumbCircle(centre, 213, c.radius);
            const CGeoArea_Rhumb circle({arc});
            const SCylRect clip = DegreeRect(c.north, c.south, c.east, c.west);
            const std::vector<CGeoArea_Rhumb> outputs = ClipAll(circle, clip);
            ASSERT_FALSE(outputs.empty());

            // Both outlines are densified with the same tolerance, so the error from replacing
            // arcs by chords is similar in the result and in the reference.
            const double tolerance = 0.05;
            std::vector<CGeoPoint> outline;
            circle.GetOutlinePoints(outline, &tolerance);
            const Plane ring = ToPlane(outline);
            double east = clip.GetEast(Deg);
            const double west = clip.GetWest(Deg);
            // The plane clipper needs west below east, so 178 to -179 becomes 178 to 181.
            if (east < west)
                east += 360;
            double expected = 0;
            // The ring is unwrapped from its own first point and may lie a turn away from the
            // rectangle. A ring near 179 W, for example, meets 178 to 181 only after the shift of
            // -360. Shifts that miss add nothing.
            for (const double shift : {-360.0, 0.0, 360.0})
                expected += PlaneArea(ClipPlane(ring, PsiOf(c.north), PsiOf(c.south), east + shift, west + shift));

            double total = 0;
            // A slightly grown rectangle, so that rounding on a side is not reported as a point
            // outside.
            const SCylRect grown = clip.Inflate(10, 10, 10000000);
            for (const CGeoArea_Rhumb& out : outputs)
            {
                std::vector<CGeoPoint> points;
                out.GetOutlinePoints(points, &tolerance);
                total += PlaneArea(ToPlane(points));
                for (const CGeoPoint& p : points)
                    EXPECT_TRUE(grown.Contains(p)) << Lat(p) << " " << Lon(p);
            }
            // The tolerance is relative and wider than for straight edges, because both areas come
            // from chords.
            EXPECT_NEAR(total, expected, 1e-5 * expected);
        }
}

// Random areas and rectangles, sound and broken: every result is 0, 1 or 2 complete areas, and for
// sound rhumb-line areas everything left lies in the rectangle.
TEST(GeoAreaRhumbClip, RandomAreasAndRectanglesGiveCompleteResults)
{
    // A fixed seed lets a failing round be repeated; the trace names the round.
    std::mt19937 rng(20261214);
    std::uniform_real_distribution<double> unit(0, 1);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int round = 0; round < 400; ++round)
    {
        SCOPED_TRACE(testing::Message() << "round " << round);
        const double lat0 = -80 + 160 * unit(rng);
        const double lon0 = -180 + 360 * unit(rng);
        const double size = 0.01 + 30 * unit(rng);
        // Kinds 0 and 1 have rhumb lines only, 2 and 3 add arcs about a sensible centre, and 4 to
        // 7 each break one thing, so the 400 rounds give 50 of each.
        const int kind = round % 8;
        std::vector<RhumbArcPoint> vertices;
        // Gives 1 to 9 vertices, so rings too small to enclose an area are tried as well.
        const int count = 1 + static_cast<int>(unit(rng) * 9);
        bool sound = kind < 4;
        for (int i = 0; i < count; ++i)
        {
            const double a = 2 * 3.14159265358979 * i / count;
            // Vertices go round the centre at equal steps, and the latitude is held within 89
            // degrees so that only kind 5 touches a pole.
            CGeoPoint p = LatLon(std::clamp(lat0 + size * std::sin(a), -89.0, 89.0), lon0 + size * std::cos(a));
            if (kind == 4 && i == 1)
                p = CGeoPoint(); // unset
            if (kind == 5 && i == 0)
                p = LatLon(i % 2 ? 90 : -90, lon0); // through a pole
            RhumbArcPoint v(p, {}, static_cast<std::uint8_t>(i % 2));
            // From kind 2 on, each vertex has a 40 percent chance of starting an arc.
            if (kind >= 2 && unit(rng) < 0.4)
            {
                v.isArc = true;
                v.clockwise = unit(rng) < 0.5;
                v.centre = LatLon(std::clamp(lat0, -85.0, 85.0), lon0);
                if (kind == 6)
                    v.centre = v.point; // zero radius
                if (kind == 7)
                    v.centre = LatLon(-lat0, lon0 + 180); // half the world away
                v.midPoint = CGeoArea_Rhumb::ArcMidPoint(v.centre, v.point, p, v.clockwise);
            }
            vertices.push_back(v);
        }
        // Only rings of three or more vertices without arcs go on to the position checks. The
        // centre given to an arc is not chosen to be equally far from both its ends, so no outline
        // can be promised for those.
        sound =
            sound && count >= 3 &&
            std::none_of(vertices.begin(), vertices.end(), [](const RhumbArcPoint& v) { return v.isArc; });
        const CGeoArea_Rhumb area(vertices);

        const double n = lat0 + size * (2 * unit(rng) - 1);
        // South lies below north by up to twice the size, so the rectangle may hold the area, cut
        // it or miss it.
        const double s = n - size * 2 * unit(rng);
        const double w = lon0 + size * (2 * unit(rng) - 1);
        const double e = round % 5 == 0 ? w : w + size * 2 * unit(rng); // some of zero width
        SCylRect clip = DegreeRect(std::min(n, 90.0), std::max(s, -90.0), e, w);
        // Every 17th round uses NaN as the north limit. The clip must still return with a count
        // from 0 to 2.
        if (round % 17 == 0)
            clip = DegreeRect(nan, 0, 10, 0);
        std::vector<CGeoArea_Rhumb> outputs = ClipAll(area, clip);
        for (const CGeoArea_Rhumb& out : outputs)
        {
            const auto& vs = out.GetVertices();
            const bool anyArc =
                std::any_of(vs.begin(), vs.end(), [](const RhumbArcPoint& v) { return v.isArc; });
            // Two vertices are enough only when an arc is among them, the same rule the clip
            // applies before it returns a result.
            EXPECT_TRUE(vs.size() >= 3 || anyArc);
            // A counted output must have a real rectangle, or drawing and later clips would treat
            // it as empty.
            EXPECT_FALSE(out.GetRect().IsEmpty());
            if (!sound)
                continue;
            const SCylRect grown = clip.Inflate(10, 10, 10000000);
            for (const RhumbArcPoint& v : vs)
                EXPECT_TRUE(grown.Contains(v.point)) << Lat(v.point) << " " << Lon(v.point);
            std::vector<CGeoPoint> points;
            const double tolerance = 1;
            out.GetOutlinePoints(points, &tolerance);
            EXPECT_FALSE(points.empty());
        }
    }
}

TEST(GeoAreaRhumbClip, CrossingSolversFindTheRadiusOrGiveUp)
{
    const CGeoPoint centre = LatLon(45, 10);
    const double r = 300000;
    // Half-width of the circle along the parallel 1 degree north of the centre.
    const double psi = PsiOf(46);
    // The parallel is about 111 km from the centre, so the half-width is a little over 3.5 degrees
    // and the guess starts just short of the answer.
    const std::optional<double> half = CGeoArea_Rhumb::SolveHalfWidth(45, r, 46, psi, 3.5);
    ASSERT_TRUE(half.has_value());
    // The solver puts its centre at longitude 0, so the distance is measured from there. The
    // tolerance of 1 m is the one at which the solver stops.
    EXPECT_NEAR(Metres(geo::CGeoLine_Rhumb_Impl::RhumbDistance(LatLon(45, 0), LatLon(46, *half))), r, 1);
    // The meridian 2 degrees east of the centre, northern crossing.
    const std::optional<double> onMeridian = CGeoArea_Rhumb::SolveLatitudeOnMeridian(centre, r, 12, Psi(centre) + 2);
    ASSERT_TRUE(onMeridian.has_value());
    CGeoPoint p;
    p.SetLatLon(*onMeridian, 12, CGeoPoint::Isometric, Deg, false);
    EXPECT_NEAR(Metres(geo::CGeoLine_Rhumb_Impl::RhumbDistance(centre, p)), r, 1);
    // The southern crossing has the same distance from the centre, so the side has to be checked
    // separately.
    EXPECT_GT(Lat(p), 45);
    // Out of reach, or no sensible guess: no answer, after a bounded number of steps.
    EXPECT_FALSE(CGeoArea_Rhumb::SolveHalfWidth(45, r, 46, psi, 0).has_value());
    // NaN fails the check for a positive guess, so no step is taken.
    EXPECT_FALSE(CGeoArea_Rhumb::SolveHalfWidth(45, r, 46, psi, std::numeric_limits<double>::quiet_NaN()));
    // The search may go no further than twice the guess, 0.002 degrees. There the distance stays
    // near 111 km and never comes close to 300 km, so the steps run out.
    EXPECT_FALSE(CGeoArea_Rhumb::SolveHalfWidth(45, r, 46, psi, 0.001).has_value());
    // An infinite guess would make the search bounds meaningless and is refused before the first
    // step.
    EXPECT_FALSE(CGeoArea_Rhumb::SolveLatitudeOnMeridian(centre, r, 12, std::numeric_limits<double>::infinity()));
}
} // namespace
