#pragma once
// A polygon with holes as one array of vertices, ring after ring (ring 0 the perimeter, the rest
// holes), followed by the ring still being built. Longitudes are unwrapped about the centre of the
// perimeter's bounds once a ring is finished. Parts cut from it refer to its vertices by number.
#include "geo/CylRect.h"

#include <cstdint>
#include <vector>

namespace vc
{
class CRing;

class CPolygon
{
public:
    static constexpr std::int32_t FirstAutomaticKey = 1000000000;

    struct SVertex
    {
        std::int32_t lat = geo::UnsetCoordinate;
        std::int32_t lon = geo::UnsetCoordinate;
        std::int32_t unwrappedLat = geo::UnsetCoordinate;
        std::int32_t unwrappedLon = geo::UnsetCoordinate;
        std::int32_t ring = 0;
        std::int32_t key = 0;
        geo::SCylPoint Position() const noexcept { return {lat, lon}; }
        geo::SCylPoint Unwrapped() const noexcept { return {unwrappedLat, unwrappedLon}; }
    };
    struct SRing
    {
        std::int32_t first = 0;
        std::int32_t count = 0;
        geo::SCylRect unwrappedBounds;
    };
    // One hole-free ring of a polygon by vertex numbers; the polygon must outlive it.
    struct SPart
    {
        SPart(const CPolygon* polygon, std::vector<std::int32_t> vertices)
            : polygon(polygon), vertices(std::move(vertices))
        {
        }
        // Cached once computed; 0 means not yet.
        double GetArea2();

        const CPolygon* polygon = nullptr;
        std::vector<std::int32_t> vertices;
        geo::SCylRect bounds;
        double area = 0;
    };

    CPolygon() = default;

    // Key 0 takes the next automatic key.
    void AddPoint(const geo::SCylPoint& position, int key);
    void AddRing(const CRing& ring);
    // Cleans the open ring of repeats, spikes and doubling back (collinear vertices between their
    // neighbours stay) and finishes it; fewer than 3 vertices left drop it.
    void FinishRing();
    void ComputeUnwrapped(int ring);
    // Finishes the open ring, then turns the perimeter clockwise and the holes counter-clockwise.
    void OrientRings();
    // Doubled signed area of a ring's unwrapped positions.
    double GetRingArea2(int ring) const noexcept;

    const std::vector<SVertex>& GetVertices() const noexcept { return m_vertices; }
    const std::vector<SRing>& GetRings() const noexcept { return m_rings; }
    const geo::SCylRect& GetBounds() const noexcept { return m_bounds; }
    const geo::SCylRect& GetUnwrappedBounds() const noexcept { return m_unwrappedBounds; }

private:
    std::int32_t m_lastKey = FirstAutomaticKey;
    std::vector<SVertex> m_vertices;
    std::vector<SRing> m_rings;
    geo::SCylRect m_bounds;
    geo::SCylRect m_unwrappedBounds;
};
} // namespace vc
