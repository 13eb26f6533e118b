// Long geodesics and rhumb lines against GeographicLib's waypoints (tools/make_line_waypoint_expectations.py):
// wherever a waypoint is in the window, the projected polyline passes within two pixels of it.
#include "geo/GreatCircleLine.h"
#include "geo/RhumbLine.h"
#include "testing/TestData.h"
#include "vc/GeoPixCylindrical.h"
#include "vc/GeoPixTan.h"
#include "vc/PixelPolylines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
pvc::CGeoPoint Geo(double lat, double lon)
{
    pvc::CGeoPoint p;
    p.SetLatLon(lat, lon, pvc::CGeoPoint::Geodetic, pvc::CAngle::Degrees, true);
    return p;
}

// The test builds a great circle for kind 'G' and a rhumb line for any other letter.
struct SLine
{
    char kind = 'G';
    pvc::CGeoPoint start;
    pvc::CGeoPoint end;
    std::vector<pvc::CGeoPoint> waypoints;
};

// Each record is a kind letter, the two ends in degrees and a count, followed by that many
// latitude and longitude pairs. Reading ends at the first header that does not parse, so the
// caller compares the number of lines with the expected seven.
std::vector<SLine> ReadLines()
{
    std::istringstream in(zvtest::ReadSourceFile("libs/vc/testdata/line_waypoints.txt").toStdString());
    std::vector<SLine> lines;
    SLine line;
    double lat1 = 0, lon1 = 0, lat2 = 0, lon2 = 0;
    int count = 0;
    while (in >> line.kind >> lat1 >> lon1 >> lat2 >> lon2 >> count)
    {
        line.start = Geo(lat1, lon1);
        line.end = Geo(lat2, lon2);
        // The same SLine is refilled for every record; without this the waypoints of earlier lines
        // would pile up in later ones.
        line.waypoints.clear();
        for (int k = 0; k < count; ++k)
        {
            double lat = 0, lon = 0;
            in >> lat >> lon;
            line.waypoints.push_back(Geo(lat, lon));
        }
        lines.push_back(line);
    }
    return lines;
}

// Takes the minimum over every segment of every polyline. With no segment at all the result stays
// 1e300, which fails the caller's two-pixel limit rather than passing quietly.
double DistanceToPolylines(const vc::CPixelPolylines& out, const geo::SPixelF& p)
{
    double best = 1e300;
    std::size_t first = 0;
    for (const std::int32_t count : out.counts)
    {
        for (std::int32_t k = 1; k < count; ++k)
        {
            const auto a = out.points[first + k - 1];
            const auto b = out.points[first + k];
            const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
            // Clamping keeps the nearest point on the segment rather than on its extension. For a
            // = (0, 0), b = (10, 0) and p = (13, 4) the ratio is 1.3, u becomes 1 and the distance
            // is 5. A zero-length segment would divide by zero, so it counts as the point a.
            const double u = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
            best = std::min(best, std::hypot(a.x + u * dx - p.x, a.y + u * dy - p.y));
        }
        // All polylines share one flat point array, so this must advance even past a polyline too
        // short to have a segment.
        first += static_cast<std::size_t>(count);
    }
    return best;
}

TEST(GeoPixLineOracle, WaypointsLieWithinTwoPixelsOfTheProjectedLine)
{
    const auto lines = ReadLines();
    ASSERT_EQ(lines.size(), 7u);
    int checked = 0;
    for (const auto& line : lines)
    {
        std::unique_ptr<geo::CGeoLine> geoLine;
        if (line.kind == 'G')
            geoLine = std::make_unique<geo::CGeoLine_GreatCircle>(line.start, line.end);
        else
            geoLine = std::make_unique<geo::CGeoLine_Rhumb>(line.start, line.end);
        ASSERT_TRUE(geoLine->IsValid());
        for (const int family : {0, 1, 2})
        {
            for (const std::int32_t scale : {30000000, 3000000, 300000})
            {
                // These index the waypoints unchecked, so each line in the data needs at least 216
                // of them.
                for (const std::size_t at : {std::size_t{40}, std::size_t{128}, std::size_t{215}})
                {
                    std::unique_ptr<geo::CGeoPix> view;
                    if (family == 0)
                        view = std::make_unique<vc::CGeoPix_Cyl>();
                    else if (family == 1)
                        view = std::make_unique<vc::CGeoPix_MercatorWGS84>();
                    else
                        view = std::make_unique<vc::CGeoPix_Tan>();
                    view->SetScale(scale, geo::NoAnchor);
                    view->SetCentre(line.waypoints[at], geo::NoAnchor);
                    vc::CPixelPolylines out;
                    ASSERT_TRUE(view->ProjectGeoLine(out, *geoLine));
                    for (const auto& w : line.waypoints)
                    {
                        geo::SPixelF p;
                        if (!view->GeoPointToPixel(p, w, 1))
                            continue;
                        EXPECT_LT(DistanceToPolylines(out, p), 2.0)
                            << line.kind << " line " << geo::ToCylPoint(line.start).lat << ", family " << family
                            << ", scale " << scale << ", centre waypoint " << at;
                        ++checked;
                    }
                }
            }
        }
    }
    // Skipped waypoints prove nothing, so this floor stops the test passing with nearly all of
    // them outside the window. Seven lines, three families, three scales and three centres make
    // 189 views, so it asks for just over five waypoints a view on average.
    EXPECT_GT(checked, 1000);
}
} // namespace
