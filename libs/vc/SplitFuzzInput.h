#pragma once
// Decodes bytes into a polygon (perimeter and holes) of the kinds chart rings degenerate into: lattice
// points with repeats, collinear runs, spikes and self-crossings, near 180 degrees, at a pole or at the
// coordinate limits. Shared by the fuzz target and the random property test.
#include "vc/Polygon.h"

#include <algorithm>
#include <cmath>
#include <vector>
#include <cstddef>
#include <cstdint>

namespace vc::testing
{
struct SSplitInput
{
    vc::CPolygon polygon;
    int lonSpacing = 0;
    int latSpacing = 0;
};

inline std::int64_t RelativeLon(std::int64_t lon, std::int64_t ref)
{
    std::int64_t d = lon - ref;
    while (d > 1800000000)
        d -= 3600000000LL;
    while (d < -1800000000)
        d += 3600000000LL;
    return d;
}

inline SSplitInput DecodeSplitInput(const std::uint8_t* data, std::size_t size)
{
    std::size_t at = 0;
    const auto next = [&]() -> std::uint8_t { return at < size ? data[at++] : 0; };
    SSplitInput input;
    const int holes = next() % 4;
    const std::uint8_t flags = next();
    const std::int64_t scale = std::int64_t{1} << (next() % 25);
    std::int64_t latOffset = 0, lonOffset = 0;
    if (flags & 1)
        lonOffset = 1800000000 - 64 * scale; // straddles 180 degrees
    if (flags & 2)
        latOffset = 900000000 - 100 * scale; // reaches the north pole
    if (flags & 4)
        latOffset = -900000000; // reaches the south pole
    const int spacings[] = {0, 10, 1000, 100000, 10000000, 0x7fffffff};
    input.lonSpacing = spacings[next() % 6];
    input.latSpacing = spacings[next() % 6];
    int key = 1;
    for (int ring = 0; ring <= holes && at < size; ++ring)
    {
        const int count = next() % 48;
        std::vector<geo::SCylPoint> points;
        for (int k = 0; k < count; ++k)
        {
            const auto lat = static_cast<std::int8_t>(next());
            const auto lon = static_cast<std::int8_t>(next());
            const std::int64_t y = std::clamp<std::int64_t>(latOffset + lat * scale, -900000000, 900000000);
            std::int64_t x = lonOffset + lon * scale;
            while (x > 1800000000)
                x -= 3600000000LL;
            while (x < -1800000000)
                x += 3600000000LL;
            points.push_back({static_cast<std::int32_t>(y), static_cast<std::int32_t>(x)});
        }
        if (flags & 8)
        {
            // Sorted by angle about the lattice origin: mostly simple star-shaped rings.
            std::sort(points.begin(), points.end(),
                      [&](const geo::SCylPoint& a, const geo::SCylPoint& b)
                      {
                          return std::atan2(double(a.lat) - double(latOffset),
                                            double(RelativeLon(a.lon, lonOffset))) <
                                 std::atan2(double(b.lat) - double(latOffset),
                                            double(RelativeLon(b.lon, lonOffset)));
                      });
        }
        for (const geo::SCylPoint& p : points)
            input.polygon.AddPoint(p, key++);
        input.polygon.FinishRing();
    }
    return input;
}
} // namespace vc::testing
