#pragma once
// A closed area on the auxiliary sphere of parametric latitudes whose edges are parametric great circles
// or arcs of small circles. The projections keep their visible region as one of these, clip areas to it
// (Intersect) and draw areas through GetOutlinePoints. The interior lies on the side of each edge that
// holds its `centre` (for a great circle, its pole).
//
// Areas are values without locks; one thread works on an area at a time.

#include "geo/CylRect.h"
#include "pvc/Distance.h"
#include "pvc/GeoPoint.h"

#include <set>
#include <vector>

namespace geo
{
class CGeoArea_Parametric
{
public:
    // A vertex and the edge that leaves it towards the next one (the last closes the ring).
    class CArcPoint
    {
    public:
        CArcPoint() = default;
        CArcPoint(const CArcPoint&) = default;
        CArcPoint& operator=(const CArcPoint&) = default;
        // The same edge, started at another point: used where an edge is cut.
        CArcPoint(const CArcPoint& other, const pvc::CGeoPoint& newPoint) : CArcPoint(other) { point = newPoint; }

        pvc::CGeoPoint point;
        // A great circle's pole (the direction of next x this), or a small circle's centre.
        pvc::CGeoPoint centre;
        bool isSmallCircle = false;
        // Great circles carry true; a clockwise arc has the bearing from its centre growing.
        bool clockwise = true;
        bool outline = true;
        // The middle one of the three points that defined an arc; unset for great circles.
        pvc::CGeoPoint via;
    };

    CGeoArea_Parametric() = default;
    // Every edge a great circle on the outline.
    explicit CGeoArea_Parametric(const std::vector<pvc::CGeoPoint>& points);

    // arcMiddles: indices of points that are the middle of a three-point arc; outline: indices whose
    // edges are drawn. A last point repeating the first is dropped. An arc that cannot be made (too large,
    // or its points on one chord) becomes two great-circle edges.
    void Build(const std::vector<pvc::CGeoPoint>& points, const std::set<int>& arcMiddles,
               const std::set<int>& outline);

    bool IsEmpty() const noexcept { return m_vertices.empty(); }
    const std::vector<CArcPoint>& GetVertices() const noexcept { return m_vertices; }
    const SCylRect& GetRect() const noexcept { return m_rect; }
    pvc::CGeoPoint GetCentre() const { return m_rect.GetCentreGeoPoint(); }
    // The normalised sum of the vertices' unit vectors (the first vertex when it nearly cancels); unset
    // for an empty area.
    pvc::CGeoPoint GetCentroid() const;
    // The rectangle of the edge from vertex to next: the whole circle for an arc.
    static SCylRect GetEdgeRect(const CArcPoint& vertex, const CArcPoint& next);
    static SCylRect GetEdgeRect(const CArcPoint& vertex, const pvc::CGeoPoint& next);

    // A point just outside (outside) and just inside (inside) the boundary, one boundary crossing apart;
    // false with both at the north pole when no edge gives such a pair.
    bool FindTestPoints(pvc::CGeoPoint& outside, pvc::CGeoPoint& inside) const;
    // Boundary crossings of the great-circle segment from -> to.
    int CountCrossings(const pvc::CGeoPoint& from, const pvc::CGeoPoint& to) const;
    bool Contains(const pvc::CGeoPoint& point) const;

    // The crossings of edge A (from vertex a to point aEnd) and edge B, 0, 1 or 2 of them, written to
    // first, then second. A full-circle flag makes every point of that circle part of the edge.
    static int EdgeCrossings(pvc::CGeoPoint& first, pvc::CGeoPoint& second, const CArcPoint& a,
                             const pvc::CGeoPoint& aEnd, bool aFull, const CArcPoint& b,
                             const pvc::CGeoPoint& bEnd, bool bFull);
    // Reorders indices (into points) by position along the edge leaving start.
    static void SortCrossingsAlongEdge(const CArcPoint& start, const std::vector<pvc::CGeoPoint>& points,
                                       std::vector<int>& indices);
    // The centre of the small circle through three points, and whether a -> b -> c runs clockwise about
    // it; false when the points lie on one chord or the radius would exceed 83.333 degrees.
    static bool CircleThroughThreePoints(const pvc::CGeoPoint& a, const pvc::CGeoPoint& b,
                                         const pvc::CGeoPoint& c, pvc::CGeoPoint& centre, bool& clockwise);

    // The ring as points for drawing; tolerance is a ground distance in metres, reference the centre of
    // the visible region (or unset).
    void GetOutlinePoints(std::vector<pvc::CGeoPoint>& points, double tolerance,
                          const pvc::CGeoPoint& reference) const;
    // Appends the edge leaving from up to to's point. A great circle never appends its start; an arc
    // appends both ends.
    static void AppendEdgePoints(const CArcPoint& from, std::vector<pvc::CGeoPoint>& points, const CArcPoint& to,
                                 double tolerance, const pvc::CGeoPoint& reference);

    // The parts of this area inside clip, written to parts (emptied first); true when there is one.
    // pairStrategy 0 chooses the edge-pair search by size; others force one (for measuring).
    bool Intersect(std::vector<CGeoArea_Parametric>& parts, const CGeoArea_Parametric& clip,
                   int pairStrategy = 0) const;

private:
    // The edges' rectangles miss a pole the area holds; that pole's side then covers every longitude.
    SCylRect ReachPoles(SCylRect rect) const;

    std::vector<CArcPoint> m_vertices;
    SCylRect m_rect;
};

// The clip area of a cylindrical projection: the rectangle grown by the margin, its sides great circles.
// Empty (do not clip) for an empty rectangle or one that would grow to nearly all longitudes.
CGeoArea_Parametric MakeMarginArea(const SCylRect& rect, const pvc::CDistance& margin);

namespace detail
{
// The "Small circle smoothness" setting as the factor applied to the tolerance: 0.5 x the value clamped
// to 0.1 .. 1, NaN counting as 1.
double SmallCircleSmoothness(double setting) noexcept;
} // namespace detail
} // namespace geo
