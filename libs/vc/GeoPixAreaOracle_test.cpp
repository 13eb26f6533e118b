// Coverage polygons and chart areas against an independent pipeline (PROJ for the pixels, Shapely's
// clip_by_rect for the clip; tools/make_area_clip_expectations.py): the integer rings' area agrees with
// the reference within half a pixel per unit of clipped perimeter.
#include "geo/CylPolygon.h"
#include "testing/TestData.h"
#include "vc/ChartLineFixture.h"
#include "vc/GeoPixCylindrical.h"
#include "vc/GeoPixTan.h"
#include "vc/PixelAreaBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Shoelace sum per ring. The modulo joins the last point back to the first, and taking the
// magnitude ring by ring makes the winding direction irrelevant. Coordinates go to double before
// multiplying, as 32-bit products could overflow.
double RingsArea(const vc::CPixelPolygons& areas)
{
    double total = 0;
    std::size_t first = 0;
    for (const std::int32_t count : areas.counts)
    {
        double twice = 0;
        for (std::int32_t k = 0; k < count; ++k)
        {
            const auto& a = areas.points[first + k];
            const auto& b = areas.points[first + (k + 1) % count];
            twice += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
        }
        total += std::abs(twice) / 2;
        first += static_cast<std::size_t>(count);
    }
    return total;
}

std::unique_ptr<geo::CGeoPix> MakeView(const std::string& family, double lat, double lon, std::int32_t scale)
{
    std::unique_ptr<geo::CGeoPix> view;
    if (family == "plain")
        view = std::make_unique<vc::CGeoPix_Cyl>();
    else if (family == "merc")
        view = std::make_unique<vc::CGeoPix_MercatorWGS84>();
    else
        view = std::make_unique<vc::CGeoPix_Tan>();
    // The scale is set before the centre because the cylindrical SetCentre ignores moves shorter
    // than half a pixel on the ground, and that threshold grows with the scale.
    view->SetScaleMode(1);
    view->SetScale(scale, geo::NoAnchor);
    pvc::CGeoPoint centre;
    centre.SetLatLon(lat, lon, pvc::CGeoPoint::Geodetic, pvc::CAngle::Degrees, true);
    view->SetCentre(centre, geo::NoAnchor);
    return view;
}

TEST(GeoPixAreaOracle, FilledAreasMatchProjAndShapely)
{
    std::istringstream in(zvtest::ReadSourceFile("libs/vc/testdata/area_clip_expectations.txt").toStdString());
    std::string family, kind;
    double lat = 0, lon = 0, area = 0, perimeter = 0;
    std::int32_t scale = 0;
    std::size_t n = 0;
    int cases = 0;
    // Shared by all cases, so the test relies on each projection call replacing the previous
    // rings.
    vc::CPixelPolygons out;
    while (in >> family >> kind >> lat >> lon >> scale >> n >> area >> perimeter)
    {
        std::vector<geo::SCylPoint> ring(n);
        for (auto& p : ring)
            in >> p.lat >> p.lon;
        const auto view = MakeView(family, lat, lon, scale);
        if (kind == "coverage")
        {
            std::vector<pvc::CGeoPoint> points;
            for (const auto& p : ring)
                points.push_back(geo::ToGeoPoint(p));
            view->ProjectCylPolygon(out, geo::CCylPolygon(points));
        }
        else
        {
            vctest::CListChartArea chart(ring, true);
            view->ProjectChartArea(out, chart);
        }
        // Rounding a vertex to whole pixels can shift an edge by about half a pixel along its
        // length: a perimeter of 4000 allows 2001 square pixels. The extra 1 covers tiny areas.
        EXPECT_NEAR(RingsArea(out), area, 0.5 * perimeter + 1)
            << family << " " << kind << " at " << lat << ", " << lon << ", case " << cases;
        ++cases;
    }
    // Without this count, a missing or truncated expectations file would end the loop early and
    // still pass.
    EXPECT_EQ(cases, 40);
}
} // namespace
