#pragma once
// A polygon with holes as one array of vertices, ring after ring (ring 0 the perimeter, the rest
// holes), followed by the ring still being built. Longitudes are unwrapped about the centre of the
// perimeter's bounds once a ring is finished. Parts cut from it refer to its vertices by number.
#include "geo/CylRect.h"

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

namespace pmx
{
class CLogger;
}

namespace vc
{
class CEdgeIndex;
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
        // GetRingArea2 when already known; a sum over hundreds of vertices is asked for again and again.
        std::optional<double> area2;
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
    // Makes this a new polygon again, but the vertex and ring lists keep their room: a polygon used for
    // one ring after another then allocates only for a larger one.
    void Clear() noexcept;

    // Key 0 takes the next automatic key.
    void AddPoint(const geo::SCylPoint& position, int key);
    // area2: the ring's GetArea2 over all its vertices when the caller has it; kept when the polygon
    // takes the ring's unwrapped positions unchanged, as its own ring area.
    void AddRing(const CRing& ring, std::optional<double> area2 = std::nullopt);
    // Cleans the open ring of repeats, spikes and doubling back (collinear vertices between their
    // neighbours stay) and finishes it; fewer than 3 vertices left drop it.
    void FinishRing();
    void ComputeUnwrapped(int ring);
    // Finishes the open ring, then turns the perimeter clockwise and the holes counter-clockwise.
    void OrientRings();
    // Doubled signed area of a ring's unwrapped positions.
    double GetRingArea2(int ring) const noexcept;

    // Cuts a self-crossing single ring at new crossing vertices into simple rings; false (ring kept)
    // when it does not cross itself, on a refusal or when cancelled.
    bool SplitAtSelfIntersections(std::vector<SPart>& parts, pmx::CLogger* log, const bool* cancel);
    // Crossing vertices per edge start, each list sorted by distance from the edge's start.
    using CCrossings = std::map<std::int32_t, std::vector<std::int32_t>>;
    void AddEdgeCrossing(CCrossings& crossings, int edgeStart, int vertex) const;

    // Cuts the polygon into hole-free parts along a grid of the spacings (1e-7 degree), appending the
    // cut vertices to the polygon. The parts replace what the list held, whose storage may be reused.
    void Split(std::vector<SPart>& parts, int lonSpacing, int latSpacing, pmx::CLogger* log, const bool* cancel);
    // Whether an unwrapped position lies strictly inside (the boundary counts as outside).
    bool IsInside(const geo::SCylPoint& p, const CEdgeIndex& index) const;
    // IsInside for each of the positions, from one pass over the ring edges while every edge lies plainly
    // in the index's extent (one by one otherwise): a split asks a few dozen positions of rings with
    // thousands of edges, and the index's cells on a long coastline hold far too many edges each.
    void AreInside(std::span<const geo::SCylPoint> points, std::vector<char>& inside, const CEdgeIndex& index) const;
    // Where a horizontal or vertical segment meets the rings.
    void CollectCrossings(std::vector<geo::SCylPoint>& out, const CEdgeIndex& index, const geo::SCylPoint& s,
                          const geo::SCylPoint& t) const;
    // A connected set of vertices and the rings they touch, grown by ExpandComponent.
    struct SComponent
    {
        std::vector<std::int32_t> vertices;
        std::vector<std::int32_t> rings;
        std::vector<char> hasVertex; // by vertex number
        std::vector<char> hasRing;   // by ring number
        std::size_t expanded = 0;    // vertices before this one have had their neighbours added
    };
    // One pass: the new edges' neighbours of the set's vertices join it, and with each new ring all
    // its vertices; returns whether the set grew.
    bool ExpandComponent(SComponent& component, const std::vector<std::vector<std::int32_t>>& adjacency) const;

    struct SCandidate
    {
        std::int32_t from = -1;
        std::int32_t to = -1;
        double distance2 = 1e100;
    };
    int GetPrevInRing(int i) const noexcept;
    int GetNextInRing(int i) const noexcept;
    // Whether vertex d lies inside the angle a-b-c at b, the polygon's interior being to the right of
    // a-b-c.
    bool IsInsideCone(int a, int b, int c, int d) const noexcept;
    bool CanConnect(int i, int j, const CEdgeIndex& index) const;
    // The edges that refused the last few pairs: tried first, before the index is asked.
    struct SWalls;
    bool CanConnect(int i, int j, const CEdgeIndex& index, SWalls* walls) const;
    // Tests the pending candidates nearest first; the first allowed one becomes best. Empties pending.
    SCandidate SelectVisible(std::vector<SCandidate>& pending, const SCandidate& best, const CEdgeIndex& index) const;
    // The single points (cut points) of the polygon, each also in the index, by unwrapped latitude then
    // longitude (byLat: line the latitude, along the longitude) and the other way round (byLon).
    struct SAlignedPoint
    {
        std::int32_t line, along, vertex;
        auto operator<=>(const SAlignedPoint&) const = default;
    };
    struct SAlignedPoints
    {
        std::vector<SAlignedPoint> byLat;
        std::vector<SAlignedPoint> byLon;
    };
    void GetAlignedPoints(SAlignedPoints& out) const;
    // The nearest target v may connect to. With the aligned points, those on v's parallel and meridian
    // within twice a search square's half-width are offered with it: they count a quarter of their
    // distance, and the search then stops at a square half the size.
    SCandidate FindConnection(int v, int n, const std::vector<std::int32_t>& runNumbers, const CEdgeIndex& index,
                              const SAlignedPoints* aligned = nullptr) const;
    // Every vertex by rows of unwrapped latitude, each row by longitude: what FindBridge's rounds read
    // instead of gathering and ordering the index's entry ends anew, round after round and hole after
    // hole. Stands while the index only gains entries between vertices it already holds.
    struct SBridgeTargets
    {
        struct SPoint
        {
            std::int32_t lon, lat, vertex, ring;
        };
        std::int64_t south = 0;
        int rowShift = 0;
        std::vector<std::uint32_t> rowStarts; // one past the last row too
        std::vector<SPoint> points;
    };
    // False (out untouched) where FindBridge must gather its targets itself: a vertex that ends no entry
    // of the index or lies outside its extent, or an extent of half a turn or more.
    bool GetBridgeTargets(SBridgeTargets& out, const CEdgeIndex& index) const;
    // What the bridge searches of one split share. rings: the component's rings in order, set before each
    // search (empty: the search looks for the label's rings itself). refused, by vertex: no pair from a
    // vertex shorter (squared) than its entry is offered, as an earlier search of the vertex's component
    // refused every such pair and they stay refused (the index only gains entries, components only
    // grow); a found bridge raises its sources' entries to its own length.
    struct SBridgeMemory
    {
        std::vector<std::int32_t> rings;
        std::vector<double> refused;
    };
    SCandidate FindBridge(int label, const std::vector<std::int32_t>& labels, const CEdgeIndex& index,
                          const SBridgeTargets* rows = nullptr, SBridgeMemory* memory = nullptr) const;
    double GetEdgeLength2(int i, int j) const noexcept;

    const std::vector<SVertex>& GetVertices() const noexcept { return m_vertices; }
    const std::vector<SRing>& GetRings() const noexcept { return m_rings; }
    const geo::SCylRect& GetBounds() const noexcept { return m_bounds; }
    const geo::SCylRect& GetUnwrappedBounds() const noexcept { return m_unwrappedBounds; }
    // The unwrapped bounds grown to hold every vertex: the extent an edge index of the polygon needs. Holes
    // should lie inside the perimeter, but one outside it must still be inside the index, whose searches
    // take their shortcuts only there.
    geo::SCylRect GetIndexExtent() const noexcept;

    // Appends a one-vertex ring at an unwrapped position (a cut point); returns its vertex number.
    std::int32_t AddSinglePoint(const geo::SCylPoint& unwrapped);

private:
    // copied: the ring whose vertices make the open ring, if any. Cleaned about the reference longitude
    // this cleaning would use, it has nothing left to remove.
    void FinishRing(const CRing* copied, std::optional<double> area2);
    void ComputeUnwrapped(int ring, const CRing* same, std::optional<double> area2);
    // AddRing of a finished ring as the first of an empty polygon.
    void AdoptFinishedRing(const CRing& ring, std::optional<double> area2);
    // The unwrapped bounds from the bounds.
    void SetUnwrappedBounds();

    std::int32_t m_lastKey = FirstAutomaticKey;
    std::vector<SVertex> m_vertices;
    std::vector<SRing> m_rings;
    geo::SCylRect m_bounds;
    geo::SCylRect m_unwrappedBounds;
};
} // namespace vc
