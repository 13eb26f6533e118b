#pragma once
// A closed area bounded by rhumb lines and arcs of rhumb circles (the points at one rhumb distance from a
// centre). The projections clip it to their visible rectangle and turn it into points for fill and
// outline. All geometry is rhumb geometry: in (longitude, isometric latitude) a rhumb line is straight,
// which is what makes the clip a plain polygon clip in that plane.
//
// Areas are values without locks; one thread works on an area at a time.

#include "geo/CylRect.h"
#include "pvc/Brg.h"
#include "pvc/Distance.h"
#include "pvc/GeoPoint.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace geo
{
class CGeoArea_Rhumb
{
public:
    // A vertex and the edge that leaves it towards the next one (the last closes the ring).
    class CArcPoint
    {
    public:
        CArcPoint() = default;
        // A rhumb-line vertex; the second point is not used.
        CArcPoint(const pvc::CGeoPoint& vertex, const pvc::CGeoPoint& unused, std::uint8_t outlineFlag);

        // The stored radius, computed from point and centre the first time it is needed.
        pvc::CDistance GetRadius() const;
        // Bounding rectangle of the edge to the next vertex, arcs included.
        SCylRect GetEdgeRect(const CArcPoint& next) const;

        pvc::CGeoPoint point;
        bool isArc = false;
        // True when the bearing from the centre grows from the edge's start to its end.
        bool clockwise = true;
        // Non-zero: the edge is stroked as outline.
        std::uint8_t outline = 1;
        pvc::CGeoPoint centre;
        // The arc's point at the mean bearing of its ends; tells a full circle from an empty arc.
        pvc::CGeoPoint midPoint;
        // 0 until first needed.
        mutable pvc::CDistance radius;
    };

    // Derived once from a clip rectangle; longitudes in degrees, latitudes in degrees and as isometric
    // latitudes in degrees.
    struct SClipFrame
    {
        double west = 0;
        double east = 0;
        double westUnwrapped = 0;
        double eastUnwrapped = 0;
        double psiNorth = 0;
        double psiSouth = 0;
        double north = 0;
        double south = 0;
        double reference = 0;
    };

    CGeoArea_Rhumb() = default;
    // Fewer than three vertices without an arc leave the rectangle empty and the area unusable.
    explicit CGeoArea_Rhumb(std::vector<CArcPoint> vertices);

    const std::vector<CArcPoint>& GetVertices() const { return m_vertices; }
    const SCylRect& GetRect() const { return m_rect; }
    double GetRefLongitude() const { return m_refLongitude; }

    // The ring as points: inner points of the closing edge first, the last vertex last; closed
    // implicitly. The tolerance is a ground distance in metres; an absent, non-positive or NaN one
    // subdivides nothing, and one below 0.0001 m counts as 0.0001 m.
    void GetOutlinePoints(std::vector<pvc::CGeoPoint>& points, const double* tolerance) const;
    // Appends the edge leaving from without its start, ending with end.
    static void AppendEdgePoints(const CArcPoint& from, std::vector<pvc::CGeoPoint>& points,
                                 const pvc::CGeoPoint& end, const double* tolerance);
    static void AppendRhumbSegment(std::vector<pvc::CGeoPoint>& points, const pvc::CGeoPoint& a,
                                   const pvc::CGeoPoint& b, double tolerance);

    // Clips to a rectangle, which may cross 180 degrees: 0 nothing left, 1 out1 holds the result, 2 both
    // do. The area is not changed.
    int Clip(CGeoArea_Rhumb& out1, CGeoArea_Rhumb& out2, const SCylRect& clip) const;
    // One clip with longitudes unwrapped about the reference; false when nothing usable is left.
    bool ClipToRect(CGeoArea_Rhumb& out, const SCylRect& clip, double reference) const;

    // Longitudes across 180 degrees from the reference move by a turn (and a hair, so they never tie).
    static double UnwrapLongitude(double longitude, double reference) noexcept;
    // The inverse for longitudes interpolated on the unwrapped side.
    static double FoldLongitude(double longitude, double reference) noexcept;
    static double LongitudeSpan(const pvc::CGeoPoint& a, const pvc::CGeoPoint& b, double reference) noexcept;
    // 0 north-east, 1 south-east, 2 south-west, 3 north-west of the centre.
    static int Quadrant(const pvc::CGeoPoint& centre, const pvc::CGeoPoint& point) noexcept;
    // The circle's point at the clockwise end of the quadrant, pushed out east and west where the
    // rhumb circle bulges.
    static pvc::CGeoPoint QuadrantExtremePoint(const pvc::CGeoPoint& centre, const pvc::CDistance& radius,
                                               int quadrant);
    static pvc::CGeoPoint ArcMidPoint(const pvc::CGeoPoint& centre, const pvc::CGeoPoint& start,
                                      const pvc::CGeoPoint& end, bool clockwise);
    static bool IsOnArc(const pvc::CGeoPoint& centre, const pvc::CGeoPoint& start, const pvc::CGeoPoint& end,
                        bool clockwise, const pvc::CGeoPoint& point) noexcept;

    // Outcode bits: 0x1 north, 0x2 south, 0x4 east, 0x8 west reached; 0x100 << side wholly beyond.
    static std::uint32_t EdgeOutcode(const SClipFrame& frame, const CArcPoint& vertex,
                                     const pvc::CGeoPoint& next);
    static void ClipSides(std::vector<CArcPoint>& vertices, std::vector<std::uint32_t>& outcodes,
                          std::uint32_t orOfOutcodes, const SClipFrame& frame);
    // Joins the last output vertex to the point along the side; false when there is no output yet.
    static bool AppendBoundaryPoint(std::vector<CArcPoint>& vertices, std::vector<std::uint32_t>& outcodes,
                                    int side, const pvc::CGeoPoint& point, const SClipFrame& frame);
    // An area from clipped vertices; rhumb-line edges longer than 179 degrees of longitude are split.
    static CGeoArea_Rhumb BuildFromVertices(const std::vector<CArcPoint>& vertices, double reference);

    // Crossing solvers: a distance within a metre matches; at most ten distances are evaluated.
    static std::optional<double> SolveHalfWidth(double centreLatitude, double radius, double latitude,
                                                double isometricLatitude, double firstGuess);
    static std::optional<double> SolveLatitudeOnMeridian(const pvc::CGeoPoint& centre, double radius,
                                                         double longitude, double firstGuess);
    // Unwrapped longitudes where the arc meets the parallel, in the order the arc meets them.
    static int ArcParallelCrossings(const pvc::CGeoPoint& start, const pvc::CGeoPoint& end,
                                    const pvc::CGeoPoint& centre, double latitude, double isometricLatitude,
                                    double reference, bool clockwise, std::array<double, 2>& longitudes);
    // Isometric latitudes where the arc meets the meridian, in the order the arc meets them.
    static int ArcMeridianCrossings(const pvc::CGeoPoint& start, const pvc::CGeoPoint& end,
                                    const pvc::CGeoPoint& centre, double longitude, double unwrappedLongitude,
                                    double reference, bool clockwise, std::array<double, 2>& latitudes);

private:
    // GetEdgeRect with the edge's end points already converted (each vertex is the end of one edge and
    // the start of the next, so walks convert each once).
    static SCylRect EdgeRect(const CArcPoint& vertex, const CArcPoint& next, const SCylPoint& from,
                             const SCylPoint& to);
    static std::uint32_t RectOutcode(const SClipFrame& frame, const SCylRect& rect) noexcept;
    void Clear();
    static void BuildInto(std::vector<CArcPoint>& result, const std::vector<CArcPoint>& vertices, double reference);

    std::vector<CArcPoint> m_vertices;
    SCylRect m_rect;
    double m_refLongitude = 0;
};

namespace detail
{
// The factor applied to the "Rhumb circle smoothness" setting: half the value clamped to 0.1 .. 1, NaN
// counting as 1.
double RhumbCircleSmoothness(double setting) noexcept;
} // namespace detail
} // namespace geo
