#pragma once
// Thins the vertex list of one edge within a distance tolerance: a chord replaces a run of vertices
// only when every vertex of the run lies within the tolerance of it, it crosses no segment of the edge
// and no chord kept before, and no vertex within 0.1 degree of a pole is dropped. Distances are
// measured in a plane of degrees with longitudes scaled by the cosine of the edge's middle latitude.

#include "geo/CylRect.h"
#include "geo/SpatialIndex.h"
#include "pvc/Distance.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

namespace s57
{
class CEdgeSimplifier
{
public:
    struct SSegment
    {
        std::int32_t first = -1;
        std::int32_t second = -1;
        geo::SCylPoint p0;
        geo::SCylPoint p1;
        geo::SCylRect rect;

        SSegment() = default;
        SSegment(std::int32_t i, std::int32_t j, const geo::SCylPoint& a, const geo::SCylPoint& b)
            : first(i), second(j), p0(a), p1(b), rect(a, b)
        {
        }
        const geo::SCylRect& GetCylRect() const noexcept { return rect; }
        // A proper or touching crossing; segments sharing an end point count as crossing, nearly
        // parallel ones as not.
        bool Crosses(const SSegment& other) const noexcept;
    };
    using CIndex = geo::CSpatialIndex<SSegment, 12, 8>;

    CEdgeSimplifier(const geo::SCylPoint& begin, const std::vector<geo::SCylPoint>& points,
                    const geo::SCylPoint& end);
    ~CEdgeSimplifier();

    void Simplify(const pvc::CDistance& tolerance);
    std::vector<geo::SCylPoint> GetInternalPoints() const;
    const std::vector<geo::SCylPoint>& GetVertices() const noexcept { return m_vertices; }

    // Index and squared distance (square degrees) of the vertex strictly between w and a farthest
    // from the chord; (w, -1) when there is none, 1e100 at once for a vertex near a pole.
    std::pair<std::int32_t, double> FindFarthestVertex(std::int32_t w, std::int32_t a) const;
    // The chord against the edge's segments, other than those with an end in [w, a].
    bool CrossesSegment(std::int32_t w, std::int32_t a);
    // The chord against the chords kept so far, other than those sharing an end with it.
    bool CrossesKept(std::int32_t w, std::int32_t a) const;

private:
    SSegment Chord(std::int32_t w, std::int32_t a) const { return {w, a, m_vertices[w], m_vertices[a]}; }
    void BuildSegments();
    void Discard();

    std::vector<geo::SCylPoint> m_vertices;
    geo::SCylRect m_rect;
    double m_cos = 1;
    std::vector<SSegment> m_segments;
    std::unique_ptr<CIndex> m_segmentIndex;
    std::deque<SSegment> m_kept;
    std::unique_ptr<CIndex> m_keptIndex;
};
} // namespace s57
