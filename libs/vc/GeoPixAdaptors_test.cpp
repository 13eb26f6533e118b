// The projections read the topology adaptors in one go and sweep a line or ring that lies wholly inside
// the clip zone without clipping it. Against the clip itself, fed the same adaptor one vertex at a time
// through a line or area the projections do not recognise: every pixel bit for bit, on random edges and
// faces in views across the antimeridian, near the poles and the Mercator table's limit, rotated, and
// cut by the window.
#include "vc/GeoPixAdaptors.h"
#include "vc/GeoPixCylindrical.h"
#include "vc/PixelAreaBuilder.h"
#include "vc/PixelPolylines.h"
#include "vc/Topology.h"
#include "vc/TopologyFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace
{
using geo::SCylPoint;

// Hands out the wrapped object's own enumerator, so the projection walks it vertex by vertex.
class CForwardedLine final : public geo::CVectorChartLine
{
public:
    explicit CForwardedLine(geo::CVectorChartLine& line) : m_line(line) {}
    const SResult* GetVertexEnumerator(const geo::SCylRect& clip) override { return m_line.GetVertexEnumerator(clip); }

private:
    geo::CVectorChartLine& m_line;
};

class CForwardedArea final : public geo::CVectorChartArea
{
public:
    explicit CForwardedArea(geo::CVectorChartArea& area) : m_area(area) {}
    const SResult* GetVertexEnumerator(const geo::SCylRect& window, const geo::SCylRect& visibility,
                                       const geo::SCylRect& clip) override
    {
        return m_area.GetVertexEnumerator(window, visibility, clip);
    }

private:
    geo::CVectorChartArea& m_area;
};

using vctest::STopology;

pvc::CGeoPoint Geo(double lat, double lon)
{
    pvc::CGeoPoint p;
    p.SetLatLon(lat, lon, pvc::CGeoPoint::Geodetic, pvc::CAngle::Degrees, false);
    return p;
}

struct SView
{
    const char* what;
    bool mercator;
    double lat, lon;
    std::int32_t scale;
    double rotation;
    geo::SIZE window;
    double pixelMetres = 0.0002;
};

std::unique_ptr<geo::CGeoPix> MakeView(const SView& v)
{
    std::unique_ptr<geo::CGeoPix> view;
    if (v.mercator)
        view = std::make_unique<vc::CGeoPix_MercatorWGS84>();
    else
        view = std::make_unique<vc::CGeoPix_Cyl>();
    view->SetWindowSize(v.window);
    view->SetPixelSize(pvc::CDistance(v.pixelMetres, pvc::CDistance::Metres));
    view->SetScale(v.scale, geo::NoAnchor);
    view->SetCentre(Geo(v.lat, v.lon), geo::NoAnchor);
    view->SetRotation(pvc::CBrg(v.rotation, pvc::CAngle::Degrees), geo::NoAnchor);
    return view;
}

// Bit for bit, so that -0 against 0 or a NaN's payload would show too.
::testing::AssertionResult SameLines(const vc::CPixelPolylines& a, const vc::CPixelPolylines& b)
{
    if (a.counts != b.counts)
        return ::testing::AssertionFailure() << "counts differ: " << a.counts.size() << " against " << b.counts.size();
    if (a.points.size() != b.points.size())
        return ::testing::AssertionFailure() << a.points.size() << " points against " << b.points.size();
    for (std::size_t i = 0; i < a.points.size(); ++i)
        if (std::bit_cast<std::uint64_t>(a.points[i]) != std::bit_cast<std::uint64_t>(b.points[i]))
            return ::testing::AssertionFailure() << "point " << i << ": (" << a.points[i].x << ", " << a.points[i].y
                                                 << ") against (" << b.points[i].x << ", " << b.points[i].y << ")";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult SameAreas(const vc::CPixelPolygons& a, const vc::CPixelPolygons& b)
{
    if (a.counts != b.counts)
        return ::testing::AssertionFailure() << "ring counts differ: " << a.counts.size() << " against " << b.counts.size();
    if (a.points != b.points)
        return ::testing::AssertionFailure() << "ring points differ";
    return ::testing::AssertionSuccess();
}

// Positions about the view: latitudes and unwrapped longitudes out to a few times the zone's half size
// from its centre, walks of short and long steps, and now and then a latitude at the table's limit, the
// pole, or beyond it.
struct SSampler
{
    std::mt19937& random;
    double lat0, lon0, halfLat, halfLon;

    SSampler(std::mt19937& r, const geo::CGeoPix& view) : random(r)
    {
        const geo::SCylRect c = view.GetCylRect();
        const double north = c.GetNorth(pvc::CAngle::Degrees), south = c.GetSouth(pvc::CAngle::Degrees);
        double east = c.GetEast(pvc::CAngle::Degrees);
        const double west = c.GetWest(pvc::CAngle::Degrees);
        if (east < west)
            east += 360;
        lat0 = (north + south) / 2;
        lon0 = (east + west) / 2;
        halfLat = std::max((north - south) / 2, 1e-4);
        halfLon = std::max((east - west) / 2, 1e-4);
    }
    double Uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(random); }
    SCylPoint Make(double lat, double lon, bool odd = true)
    {
        switch (odd ? random() % 40 : 3)
        {
        case 0:
            lat = lat < 0 ? -84 : 84;
            break;
        case 1:
            lat = lat < 0 ? -90 : 90;
            break;
        case 2:
            return {lat < 0 ? -geo::Lat90 - 5 : geo::Lat90 + 5, geo::LongitudeToCyl(lon, 0)};
        default:
            break;
        }
        lat = std::clamp(lat, -90.0, 90.0);
        lon = std::remainder(lon, 360.0);
        return {geo::LatitudeToCyl(lat, 0), geo::LongitudeToCyl(lon, 0)};
    }
    SCylPoint Around(double reach)
    {
        return Make(lat0 + Uniform(-reach, reach) * halfLat, lon0 + Uniform(-reach, reach) * halfLon);
    }
    // A walk from a random start, steps a small fraction of the zone, sometimes one far step; a short-
    // stepped walk, without the odd latitudes, mostly stays where it started even when it is long.
    std::vector<SCylPoint> Walk(std::size_t n, double reach, bool shortSteps = false)
    {
        std::vector<SCylPoint> out;
        double lat = lat0 + Uniform(-reach, reach) * halfLat, lon = lon0 + Uniform(-reach, reach) * halfLon;
        const double step = std::pow(10.0, shortSteps ? Uniform(-4, -2) : Uniform(-3, -0.5));
        for (std::size_t i = 0; i < n; ++i)
        {
            const double far = random() % 25 == 0 && !shortSteps ? 20 : 1;
            lat += Uniform(-step, step) * halfLat * far;
            lon += Uniform(-step, step) * halfLon * far;
            out.push_back(Make(lat, lon, !shortSteps));
        }
        return out;
    }
    // A star-shaped ring about a random centre, either way round.
    std::vector<SCylPoint> Ring(std::size_t n, double reach)
    {
        const double cLat = lat0 + Uniform(-reach, reach) * halfLat, cLon = lon0 + Uniform(-reach, reach) * halfLon;
        const double radius = std::pow(10.0, Uniform(-2.5, 0.5));
        std::vector<double> angles(n);
        for (double& a : angles)
            a = Uniform(0, 2 * std::numbers::pi);
        std::sort(angles.begin(), angles.end());
        if (random() % 2)
            std::reverse(angles.begin(), angles.end());
        std::vector<SCylPoint> out;
        for (const double a : angles)
        {
            const double r = radius * Uniform(0.3, 1);
            out.push_back(Make(cLat + r * halfLat * std::sin(a), cLon + r * halfLon * std::cos(a)));
        }
        return out;
    }
};

// Whether every vertex lies inside the zone, as the sweep needs (the steps between are not checked).
template <class Policy>
bool InsideZone(const vc::CGeoPix_Cylindrical<Policy>& view, const geo::CGeoPix& base, bool client,
                const std::vector<SCylPoint>& points, bool& known)
{
    if (&base != static_cast<const geo::CGeoPix*>(&view))
        return false;
    known = true;
    const auto& zone = client ? view.GetClientZone() : view.GetExtentZone();
    return std::all_of(points.begin(), points.end(), [&](const SCylPoint& p) {
        const std::int64_t lon = view.Unwrap(p.lon);
        return zone.covering.south <= p.lat && p.lat <= zone.covering.north && zone.west <= lon && lon <= zone.east;
    });
}

bool InsideZone(const geo::CGeoPix& view, bool client, const std::vector<SCylPoint>& points)
{
    bool known = false;
    bool inside = false;
    if (const auto* m = dynamic_cast<const vc::CGeoPix_MercatorWGS84*>(&view))
        inside = InsideZone(*m, view, client, points, known);
    else if (const auto* c = dynamic_cast<const vc::CGeoPix_Cyl*>(&view))
        inside = InsideZone(*c, view, client, points, known);
    EXPECT_TRUE(known);
    return inside;
}

const SView kViews[] = {
    {"the chart pass's view", true, 50, 0, 200000, 0, {1920, 1080}},
    {"across the antimeridian", true, -10, 179.5, 20000000, 0, {1000, 800}},
    {"across the antimeridian from the west", true, 30, -179.8, 5000000, 0, {1000, 800}},
    {"at the table's limit", true, 83.9, -120, 2000000, 0, {900, 700}},
    {"near the pole", true, 89.5, 30, 50000000, 0, {800, 800}},
    {"rotated", true, -40, 100, 1000000, 33, {1200, 900}},
    {"plain projection across the antimeridian", false, 5, -179.9, 10000000, 0, {1000, 700}},
    {"plain projection, rotated", false, 60, 10, 500000, 290, {700, 1000}},
    {"tiny window at a large scale", true, 0.001, 0.001, 5000, 0, {40, 30}},
    // Zones of all longitudes, where a step across the far meridian joins two vertices inside.
    {"the whole world", true, 20, 150, 150000000, 0, {1600, 1000}},
    {"the whole world, plain projection", false, -5, -60, 150000000, 0, {1600, 1000}},
    // Absurd states, whose coefficients overflow.
    {"1:1 with micrometre pixels on the pole", true, 90, 0, 1, 0, {1000, 1000}, 1e-6},
    {"the largest scale on the antimeridian", true, 0, -180, 2147483647, 0, {1000, 1000}},
    {"1:1 plain, just short of the antimeridian", false, 45, 179.9999999, 1, 0, {1000, 1000}, 1e-6},
};

TEST(GeoPixAdaptors, EdgeLinesProjectAsTheClipDoes)
{
    std::mt19937 random(2024);
    for (const SView& v : kViews)
    {
        const auto view = MakeView(v);
        SSampler sample(random, *view);
        STopology t;
        int inside = 0, longInside = 0;
        for (int round = 0; round < 600; ++round)
        {
            const double reach = std::array{0.5, 1.0, 3.0}[random() % 3];
            // Now and then an edge about as long as the projection takes straight from the edge, or longer.
            const bool isLong = round % 10 == 0;
            const std::size_t length = isLong ? std::array<std::size_t, 5>{62, 63, 64, 65, 200}[random() % 5] : 2 + random() % 9;
            std::vector<SCylPoint> walk = sample.Walk(length, reach, isLong);
            const std::vector<SCylPoint> middle(walk.begin() + 1, walk.end() - 1);
            vc::CEdge& edge = *t.Edge(new vc::CNode(walk.front()), middle, new vc::CNode(walk.back()));
            const bool wholly = InsideZone(*view, false, walk);
            inside += wholly;
            longInside += isLong && wholly;
            for (const bool forwards : {true, false})
            {
                vc::CGeoPix_Edge_Line line(edge, forwards);
                vc::CGeoPix_Edge_Line same(edge, forwards);
                CForwardedLine forwarded(same);
                vc::CPixelPolylines got, expected;
                got.AddSegment({1, 1}, {5, 5});
                const bool projected = view->ProjectChartLine(got, line);
                EXPECT_EQ(projected, view->ProjectChartLine(expected, forwarded)) << v.what << ", round " << round;
                EXPECT_TRUE(SameLines(got, expected)) << v.what << ", round " << round << (forwards ? " forwards" : " backwards");
            }
        }
        // Both ways are taken: lines wholly inside the zone and lines the clip cuts (the micrometre
        // views' zones are a unit or two across, too small for either count).
        if (v.pixelMetres != 0.0002)
            continue;
        EXPECT_GT(inside, 60) << v.what;
        EXPECT_LT(inside, 540) << v.what;
        // Long edges wholly inside, on either side of the projection's buffer limit.
        EXPECT_GT(longInside, 15) << v.what;
    }
}

// An edge as an archive restores it, its rectangle given rather than worked out: it may lack a node,
// whose vertex is then the unset pair.
class CRestoredEdge final : public vc::CEdge
{
public:
    CRestoredEdge(vc::CNode* start, std::vector<SCylPoint> middle, vc::CNode* end)
    {
        SetStartNode(start);
        SetEndNode(end);
        GetPositions() = std::move(middle);
        SetBoundingCylRect(geo::SCylRect::World());
    }
};

TEST(GeoPixAdaptors, EdgeLinesWithoutANodeProjectAsTheClipDoes)
{
    std::mt19937 random(8);
    // About the unset pair, so that it lies inside the zone.
    const auto view = MakeView({"about the origin", true, 0.01, 0.01, 100000, 0, {1920, 1080}});
    SSampler sample(random, *view);
    STopology t;
    int inside = 0;
    for (int round = 0; round < 300; ++round)
    {
        const std::vector<SCylPoint> walk = sample.Walk(2 + random() % 6, 0.3, true);
        const auto node = [&](const SCylPoint& p) { return random() % 3 == 0 ? nullptr : new vc::CNode(p); };
        auto* edge = new CRestoredEdge(node(walk.front()), {walk.begin() + 1, walk.end() - 1}, node(walk.back()));
        edge->AddRef();
        t.edges.push_back(edge);
        std::vector<SCylPoint> vertices;
        inside += vc::CGeoPix_Edge_Line(*edge, true).GetVertices(geo::SCylRect::World(), vertices) &&
                  InsideZone(*view, false, vertices);
        for (const bool forwards : {true, false})
        {
            vc::CGeoPix_Edge_Line line(*edge, forwards);
            vc::CGeoPix_Edge_Line same(*edge, forwards);
            CForwardedLine forwarded(same);
            vc::CPixelPolylines got, expected;
            EXPECT_EQ(view->ProjectChartLine(got, line), view->ProjectChartLine(expected, forwarded)) << "round " << round;
            EXPECT_TRUE(SameLines(got, expected)) << "round " << round << (forwards ? " forwards" : " backwards");
        }
    }
    EXPECT_GT(inside, 100);
}

TEST(GeoPixAdaptors, FaceAreasProjectAsTheClipDoes)
{
    std::mt19937 random(77);
    for (const SView& v : kViews)
    {
        const auto view = MakeView(v);
        SSampler sample(random, *view);
        STopology t;
        int rings = 0, inside = 0;
        for (int round = 0; round < 600; ++round)
        {
            const double reach = std::array{0.3, 1.0, 3.0}[random() % 3];
            const std::size_t n = 3 + random() % 12;
            // Now and then a ring round the whole view, which counts its crossings.
            const std::vector<SCylPoint> ring = random() % 15 == 0 ? sample.Ring(n, 0.01) : sample.Ring(n, reach);
            std::vector<std::size_t> cuts{0};
            for (std::size_t k = 1; k < n; ++k)
                if (random() % 3 == 0)
                    cuts.push_back(k);
            inside += InsideZone(*view, true, ring);
            vc::CGeoPix_Face_Area area(*t.CutFace(ring, cuts));
            vc::CGeoPix_Face_Area same(*t.faces.back());
            CForwardedArea forwarded(same);
            vc::CPixelPolygons got, expected;
            got.AddRect({0, 0, 1, 1});
            const bool projected = view->ProjectChartArea(got, area);
            EXPECT_EQ(projected, view->ProjectChartArea(expected, forwarded)) << v.what << ", round " << round;
            EXPECT_TRUE(SameAreas(got, expected)) << v.what << ", round " << round;
            rings += !got.IsEmpty();

            vc::CPixelPolylines outline, expectedOutline;
            EXPECT_EQ(view->ProjectChartAreaWithOutline(got, outline, area),
                      view->ProjectChartAreaWithOutline(expected, expectedOutline, forwarded))
                << v.what << ", round " << round;
            EXPECT_TRUE(SameAreas(got, expected)) << v.what << ", round " << round << " with outline";
            EXPECT_TRUE(SameLines(outline, expectedOutline)) << v.what << ", round " << round << " outline";
        }
        if (v.pixelMetres != 0.0002)
            continue;
        EXPECT_GT(rings, 60) << v.what;
        EXPECT_GT(inside, 60) << v.what;
        EXPECT_LT(inside, 540) << v.what;
    }
}

// Faces of odd uses about each view: counts of either sign, zero and beyond one round of the edge,
// starts past the edge, missing edges and nodes, and edges that come back to a vertex. The projections
// take such a face straight from its uses only where that gives what the clip gives.
TEST(GeoPixAdaptors, OddFacesProjectAsTheClipDoes)
{
    std::mt19937 random(303);
    for (const SView& v : kViews)
    {
        const auto view = MakeView(v);
        SSampler sample(random, *view);
        STopology t;
        std::vector<vc::CEdge*> pool;
        for (int k = 0; k < 40; ++k)
        {
            std::vector<SCylPoint> walk = sample.Walk(2 + random() % 5, std::array{0.2, 0.6, 2.0}[random() % 3]);
            // Now and then a vertex twice in a row.
            if (random() % 4 == 0)
            {
                const std::size_t at = random() % walk.size();
                walk.insert(walk.begin() + static_cast<std::ptrdiff_t>(at), walk[at]);
            }
            const auto node = [&](const SCylPoint& p) { return random() % 10 == 0 ? nullptr : new vc::CNode(p); };
            pool.push_back(t.Edge(node(walk.front()), std::vector<SCylPoint>(walk.begin() + 1, walk.end() - 1),
                                  node(walk.back())));
        }
        int rings = 0;
        for (int round = 0; round < 400; ++round)
        {
            vc::CFace* face = t.Face();
            vctest::AddOddUses(*face, pool, random);
            vc::CGeoPix_Face_Area area(*face);
            vc::CGeoPix_Face_Area same(*face);
            CForwardedArea forwarded(same);
            vc::CPixelPolygons got, expected;
            got.AddRect({0, 0, 1, 1});
            EXPECT_EQ(view->ProjectChartArea(got, area), view->ProjectChartArea(expected, forwarded))
                << v.what << ", round " << round;
            EXPECT_TRUE(SameAreas(got, expected)) << v.what << ", round " << round;
            rings += !got.IsEmpty();
        }
        if (v.pixelMetres == 0.0002)
        {
            EXPECT_GT(rings, 40) << v.what;
        }
    }
}

// The one-go reads against the enumerators, on uses of every shape: counts of either sign, zero and
// beyond one round of the edge, starts past the edge, missing nodes and edges, and clip rectangles that
// leave edges out (first and last vertex only).
TEST(GeoPixAdaptors, VerticesInOneGoAreTheEnumeratorsOwn)
{
    std::mt19937 random(5);
    STopology t;
    const auto coordinate = [&] { return vctest::OddCoordinate(random); };
    const auto clipRect = [&] {
        if (random() % 4 == 0)
            return geo::SCylRect::World();
        const std::int32_t n = coordinate(), w = coordinate();
        geo::SCylRect r;
        r.Set(n, n - 400000, w + 400000, w, 10000000);
        return r;
    };
    const std::vector<vc::CEdge*> pool = vctest::OddEdges(t, random, 60);
    std::vector<SCylPoint> got{{1, 2}};
    for (vc::CEdge* edge : pool)
        for (const bool forwards : {true, false})
        {
            const geo::SCylRect clip = clipRect();
            vc::CGeoPix_Edge_Line line(*edge, forwards);
            const auto* r = line.GetVertexEnumerator(clip);
            ASSERT_EQ(line.GetVertices(clip, got), r != nullptr);
            std::vector<SCylPoint> expected;
            for (SCylPoint p; r && r->enumerator->Next(p);)
                expected.push_back(p);
            EXPECT_EQ(got, expected);
        }
    for (int round = 0; round < 600; ++round)
    {
        vc::CFace* face = t.Face();
        vctest::AddOddUses(*face, pool, random);
        const geo::SCylRect clip = clipRect();
        const geo::SCylRect window = random() % 2 ? geo::SCylRect() : clipRect();
        vc::CGeoPix_Face_Area area(*face);
        const auto* r = area.GetVertexEnumerator(window, geo::SCylRect::World(), clip);
        bool covers = !r || !r->covers;
        ASSERT_EQ(area.GetVertices(window, geo::SCylRect::World(), clip, got, covers), r != nullptr) << "round " << round;
        std::vector<SCylPoint> expected;
        for (SCylPoint p; r && r->enumerator->Next(p);)
            expected.push_back(p);
        EXPECT_EQ(got, expected) << "round " << round;
        if (r)
        {
            EXPECT_EQ(covers, r->covers) << "round " << round;
        }
    }
}

// A ring whose first vertex lands exactly on the window's right or bottom side: the builder keeps that
// first point at the start of the ring as well as at its end, and nowhere else.
TEST(GeoPixAdaptors, RingsFromTheWindowBorder)
{
    std::mt19937 random(31);
    int found = 0;
    for (const SView& v : kViews)
    {
        const auto view = MakeView(v);
        const auto* mercator = dynamic_cast<const vc::CGeoPix_MercatorWGS84*>(view.get());
        const geo::RECT box = mercator ? mercator->GetClientZone().pixels
                                       : dynamic_cast<const vc::CGeoPix_Cyl&>(*view).GetClientZone().pixels;
        SSampler sample(random, *view);
        STopology t;
        for (int round = 0; round < 40; ++round)
        {
            // A point of the side, then the nearest positions along the other axis until one projects
            // onto it exactly.
            const bool right = round % 2 == 0;
            const float along = static_cast<float>(right ? box.top + (box.bottom - box.top) * sample.Uniform(0.2, 0.8)
                                                          : box.left + (box.right - box.left) * sample.Uniform(0.2, 0.8));
            const geo::SPixelF target = right ? geo::SPixelF{static_cast<float>(box.right), along}
                                              : geo::SPixelF{along, static_cast<float>(box.bottom)};
            SCylPoint start;
            view->PixelToGeo(start, target);
            bool onSide = false;
            for (std::int32_t d = 0; d < 400 && !onSide; ++d)
            {
                for (const std::int32_t step : {d, -d})
                {
                    SCylPoint p = start;
                    (right ? p.lon : p.lat) += step;
                    geo::SPixelF q;
                    view->GeoToPixel(q, p);
                    if ((right ? q.x : q.y) == (right ? target.x : target.y))
                    {
                        start = p;
                        onSide = true;
                        break;
                    }
                }
            }
            if (!onSide)
                continue;
            ++found;
            std::vector<SCylPoint> ring = sample.Ring(3 + random() % 6, 0.3);
            ring.insert(ring.begin() + static_cast<std::ptrdiff_t>(round % 3 == 0 ? 1 : 0), start);
            vc::CGeoPix_Face_Area area(*t.CutFace(ring, {0, ring.size() / 2}));
            vc::CGeoPix_Face_Area same(*t.faces.back());
            CForwardedArea forwarded(same);
            vc::CPixelPolygons got, expected;
            EXPECT_EQ(view->ProjectChartArea(got, area), view->ProjectChartArea(expected, forwarded)) << v.what;
            EXPECT_TRUE(SameAreas(got, expected)) << v.what << ", round " << round;
        }
    }
    EXPECT_GT(found, 100);
}
} // namespace
