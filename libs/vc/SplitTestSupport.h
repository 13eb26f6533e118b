#pragma once
// Helpers shared by the polygon cutting tests.
#include "pmx/Logger.h"
#include "vc/Polygon.h"
#include "vc/Predicates.h"

#include <QStringList>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace vc::testing
{
class CRecordingLogger : public pmx::CLogger
{
public:
    void OnLog(LevelSet levels, const QString& text) override
    {
        if (levels == LevelBit(2))
            texts << text;
    }
    QStringList texts;
};

// Rings given as (lat, lon) pairs; the first is the perimeter.
inline vc::CPolygon MakePolygon(const std::vector<std::vector<geo::SCylPoint>>& rings)
{
    vc::CPolygon polygon;
    int key = 1;
    for (const auto& ring : rings)
    {
        for (const geo::SCylPoint& p : ring)
            polygon.AddPoint(p, key++);
        polygon.FinishRing();
    }
    return polygon;
}

// An island a little out of round, as archipelago cells have them: `vertices` points about `centre` at
// radius x (1 + 0.3 sin(3 t + wave)).
inline std::vector<geo::SCylPoint> WavyIsland(geo::SCylPoint centre, double radius, int vertices, int wave)
{
    std::vector<geo::SCylPoint> ring;
    for (int v = 0; v < vertices; ++v)
    {
        const double t = 2 * std::numbers::pi * v / vertices;
        const double r = radius * (1 + 0.3 * std::sin(3 * t + wave));
        ring.push_back({centre.lat + static_cast<std::int32_t>(r * std::sin(t)),
                        centre.lon + static_cast<std::int32_t>(r * std::cos(t))});
    }
    return ring;
}

// Whether two edges of a part cross or touch other than at the vertex they share in the part
// (a vertex that repeats along a bridge is allowed to touch itself).
inline bool PartIsSimple(const vc::CPolygon& polygon, const std::vector<std::int32_t>& part)
{
    const auto at = [&](std::size_t k)
    { return polygon.GetVertices()[static_cast<std::size_t>(part[k % part.size()])].Unwrapped(); };
    const std::size_t n = part.size();
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j)
        {
            const geo::SCylPoint a = at(i), b = at(i + 1), c = at(j), d = at(j + 1);
            if (!vc::SegmentsIntersect(a, b, c, d, true))
                continue;
            return false;
        }
    return true;
}
} // namespace vc::testing
