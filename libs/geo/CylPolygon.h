#pragma once
// A small coverage polygon (one closed ring, first vertex not repeated) with edges straight in latitude
// and longitude. Each vertex says whether the edge leaving it is a true boundary to outline or only
// closes the area after a cut. The cell store keeps cell coverage in these and the projections clip
// and densify them for drawing.
#include "geo/CylRect.h"
#include "pvc/GeoPoint.h"

#include <vector>

namespace arch
{
class CArchive;
}

namespace geo
{
class CCylPolygon
{
public:
    struct SVertex
    {
        pvc::CGeoPoint position;
        bool shown = true;
    };
    // The clip rectangle in degrees, its west and east also unwrapped about the reference longitude.
    struct SClipBox
    {
        double west = 0;
        double east = 0;
        double unwrappedWest = 0;
        double unwrappedEast = 0;
        double north = 0;
        double south = 0;
        double reference = 0;
    };
    // A vertex while clipping, in degrees (longitude as given, not unwrapped).
    struct SClipVertex
    {
        double lat = 0;
        double lon = 0;
        bool shown = true;
        int code = 0;
    };

    CCylPolygon() = default;
    // Fewer than 3 positions leave the polygon empty; otherwise all edges are shown.
    explicit CCylPolygon(const std::vector<pvc::CGeoPoint>& positions);

    const std::vector<SVertex>& GetVertices() const noexcept { return m_vertices; }
    const SCylRect& GetBounds() const noexcept { return m_bounds; }
    double GetCentreLongitude() const noexcept { return m_centreLongitude; }
    bool AllShown() const noexcept;

    // The closed ring with edges longer than tolerance x 100000 m halved until they are not, starting
    // with the closing edge's points and ending with the last vertex.
    void Densify(std::vector<pvc::CGeoPoint>& out, double tolerance) const;
    // The parts inside rect: 0, 1 or 2 (two when the overlap lies on both sides of 180 degrees).
    int ClipToRect(CCylPolygon& first, CCylPolygon& second, const SCylRect& rect) const;
    // The part inside one piece of the clip rectangle, longitudes unwrapped about reference; false when
    // nothing is left.
    bool ClipToPiece(CCylPolygon& out, const SCylRect& piece, double reference) const;

    static double Unwrap(double lon, double reference) noexcept;
    // 1 north of the box, 2 south; plus 4 east, 8 west.
    static int ZoneCode(double lat, double lon, const SClipBox& box) noexcept;
    static void ClipAgainstSides(std::vector<SClipVertex>& list, int mask, const SClipBox& box);
    // A polygon from clipped vertices; edges wider than 179 degrees get points between.
    static CCylPolygon FromClippedVertices(const std::vector<SClipVertex>& list, double reference);

private:
    friend arch::CArchive& operator>>(arch::CArchive& ar, CCylPolygon& polygon);

    void ComputeBounds();

    std::vector<SVertex> m_vertices;
    SCylRect m_bounds;
    double m_centreLongitude = 0;
};

// Appends the points of the edge after p, q included, halving it while longer than tolerance x 100000 m.
// A tolerance that is not finite and positive appends q alone; the halving stops after 20 levels.
void DensifyCylEdge(std::vector<pvc::CGeoPoint>& out, const pvc::CGeoPoint& p, const pvc::CGeoPoint& q,
                    double tolerance);

// Short form when every vertex is shown: bounds, centre longitude, int32 count, two doubles a vertex.
// Otherwise the marker 1042.0 after the bounds, and per vertex a schema number, two doubles and flags.
arch::CArchive& operator<<(arch::CArchive& ar, const CCylPolygon& polygon);
// A count that is negative or larger than the bytes left can hold throws before anything is allocated;
// a failed read leaves the polygon as it was.
arch::CArchive& operator>>(arch::CArchive& ar, CCylPolygon& polygon);
// The two lists on their own: an int32 count, then the points (two doubles) or the long-form vertices.
void SerializeGeoPoints(arch::CArchive& ar, std::vector<pvc::CGeoPoint>& points);
void SerializeCylVertices(arch::CArchive& ar, std::vector<CCylPolygon::SVertex>& vertices);
} // namespace geo
