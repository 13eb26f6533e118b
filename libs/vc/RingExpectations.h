#pragma once
// The GEOS verdicts on random rings made once by tools/make_ring_expectations.py, for the ring and face
// tests.
#include "geo/CylPoint.h"
#include "testing/TestData.h"

#include <sstream>
#include <string>
#include <vector>

namespace vctest
{
struct SRingCase
{
    struct SShape
    {
        std::vector<geo::SCylPoint> points;
        int verdict = 0;
    };
    std::string name;
    std::vector<geo::SCylPoint> ring;
    std::vector<geo::SCylPoint> clean;
    double area2 = 0; // counter-clockwise positive, longitude as x
    bool ccw = false;
    std::vector<SShape> probes; // one point each; 0 outside, 1 boundary, 2 inside
    std::vector<SShape> holes;  // 1 when within the ring
    std::vector<SShape> lines;  // 1 when the open line meets the ring
    std::vector<SShape> others; // 1 when the other ring meets the ring
};

inline std::vector<geo::SCylPoint> ReadPoints(std::istringstream& in)
{
    int n = 0;
    in >> n;
    std::vector<geo::SCylPoint> points(static_cast<std::size_t>(n));
    for (auto& p : points)
        in >> p.lat >> p.lon;
    return points;
}

inline std::vector<SRingCase> ReadRingCases()
{
    std::vector<SRingCase> cases;
    std::istringstream file(zvtest::ReadSourceFile("libs/vc/testdata/ring_expectations.txt").toStdString());
    std::string line;
    while (std::getline(file, line))
    {
        std::istringstream in(line);
        std::string tag;
        in >> tag;
        if (tag == "case")
        {
            cases.emplace_back();
            std::getline(in, cases.back().name);
            continue;
        }
        if (cases.empty())
            continue;
        SRingCase& c = cases.back();
        if (tag == "ring")
            c.ring = ReadPoints(in);
        else if (tag == "clean")
            c.clean = ReadPoints(in);
        else if (tag == "area2")
            in >> c.area2;
        else if (tag == "ccw")
            in >> c.ccw;
        else if (tag == "probe")
        {
            SRingCase::SShape probe;
            probe.points.resize(1);
            in >> probe.points[0].lat >> probe.points[0].lon >> probe.verdict;
            c.probes.push_back(probe);
        }
        else
        {
            SRingCase::SShape shape;
            shape.points = ReadPoints(in);
            in >> shape.verdict;
            (tag == "hole" ? c.holes : tag == "line" ? c.lines : c.others).push_back(shape);
        }
    }
    return cases;
}
} // namespace vctest
