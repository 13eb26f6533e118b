// The fixture polygons and self-crossing rings of tools/make_split_expectations.py against GEOS's
// areas and piece counts (libs/vc/testdata/split_expectations.txt).
#include "testing/TestData.h"
#include "vc/Polygon.h"
#include "vc/SplitTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

namespace
{
using geo::SCylPoint;

struct SFixture
{
    std::string kind, name;
    int lonSpacing = 0, latSpacing = 0;
    std::vector<std::vector<SCylPoint>> rings;
    std::vector<double> areas; // polygon: its area; crossing: the pieces', largest first
};

std::vector<SFixture> ReadFixtures()
{
    std::istringstream file(zvtest::ReadSourceFile("libs/vc/testdata/split_expectations.txt").toStdString());
    std::vector<SFixture> out;
    std::string word;
    while (file >> word)
    {
        if (word == "polygon" || word == "crossing")
        {
            out.emplace_back();
            out.back().kind = word;
            file >> out.back().name;
            if (word == "polygon")
                file >> out.back().lonSpacing >> out.back().latSpacing;
        }
        else if (word == "ring")
        {
            int n = 0;
            file >> n;
            std::vector<SCylPoint> ring;
            for (int k = 0; k < n; ++k)
            {
                long long lat = 0, lon = 0;
                file >> lat >> lon;
                if (lon > 1800000000)
                    lon -= 3600000000LL; // the file's unwrapped longitudes, wrapped as charts give them
                ring.push_back({static_cast<std::int32_t>(lat), static_cast<std::int32_t>(lon)});
            }
            out.back().rings.push_back(ring);
        }
        else if (word == "area2" || word == "piece")
        {
            double a = 0;
            file >> a;
            out.back().areas.push_back(a);
        }
        else
        {
            std::string rest;
            std::getline(file, rest);
        }
    }
    return out;
}

TEST(SplitExpectations, PolygonsAgainstGeos)
{
    int polygons = 0;
    for (const SFixture& f : ReadFixtures())
    {
        if (f.kind != "polygon")
            continue;
        ++polygons;
        vc::CPolygon polygon = vc::testing::MakePolygon(f.rings);
        ASSERT_EQ(polygon.GetRings().size(), f.rings.size()) << f.name;
        std::vector<vc::CPolygon::SPart> parts;
        vc::testing::CRecordingLogger log;
        polygon.Split(parts, f.lonSpacing, f.latSpacing, &log, nullptr);
        EXPECT_TRUE(log.texts.isEmpty()) << f.name;
        EXPECT_GT(parts.size(), 1u) << f.name;
        double sum = 0;
        for (auto& part : parts)
        {
            EXPECT_GT(part.GetArea2(), 0) << f.name;
            EXPECT_TRUE(vc::testing::PartIsSimple(polygon, part.vertices)) << f.name;
            sum += part.GetArea2();
        }
        // Integer areas: GEOS's double sum and the exact one differ by rounding only.
        EXPECT_NEAR(sum, f.areas.at(0), f.areas.at(0) * 1e-12) << f.name;
    }
    EXPECT_EQ(polygons, 5);
}

TEST(SplitExpectations, SelfCrossingRingsAgainstGeos)
{
    int rings = 0;
    for (const SFixture& f : ReadFixtures())
    {
        if (f.kind != "crossing")
            continue;
        ++rings;
        vc::CPolygon polygon = vc::testing::MakePolygon(f.rings);
        std::vector<vc::CPolygon::SPart> parts;
        ASSERT_TRUE(polygon.SplitAtSelfIntersections(parts, nullptr, nullptr)) << f.name;
        std::vector<double> areas;
        for (auto& part : parts)
            areas.push_back(std::abs(part.GetArea2()));
        std::sort(areas.rbegin(), areas.rend());
        ASSERT_EQ(areas.size(), f.areas.size()) << f.name;
        std::vector<double> expected = f.areas;
        // The spiral's second turn lies inside its first: the cut gives the outer loop whole (the inner
        // one then serves as its hole), GEOS the face between them.
        if (f.name == "two_turns")
            expected[0] += expected[1];
        for (std::size_t k = 0; k < areas.size(); ++k)
            EXPECT_NEAR(areas[k], expected[k], expected[k] * 1e-12) << f.name << " " << k;
    }
    EXPECT_EQ(rings, 4);
}
} // namespace
