#pragma once
// One closed ring of chart-area positions (the first vertex is not repeated), cleaned of repeats,
// spikes and doubling back by Finish, with longitudes unwrapped about the centre of its bounds so that
// a ring across 180 degrees is handled like any other. Each vertex carries the caller's key.
#include "geo/CylRect.h"
#include "vc/EdgeIndex.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace vc
{
// The doubled signed area of the positions (x = latitude, y = longitude), positive for a ring that
// runs clockwise with north up and east to the right; summed exactly, then rounded once.
double DoubledArea(const std::vector<geo::SCylPoint>& ring) noexcept;
// The same over n positions given by get(k), without gathering them first.
template <class Get> double DoubledArea(int n, Get get) noexcept
{
    if (n < 3)
        return 0;
    // The shoelace sum over the edges, the same integer as the fan of triangles about any vertex: each
    // product of two 32-bit coordinates is exact in 64 bits, so only the sum needs 128.
    __extension__ typedef __int128 Int128;
    Int128 sum = 0;
    geo::SCylPoint prev = get(n - 1);
    for (int k = 0; k < n; ++k)
    {
        const geo::SCylPoint pk = get(k);
        sum += std::int64_t{prev.lat} * pk.lon;
        sum -= std::int64_t{prev.lon} * pk.lat;
        prev = pk;
    }
    return static_cast<double>(sum);
}

class CRing
{
public:
    struct SVertex
    {
        std::int32_t lat = geo::UnsetCoordinate;
        std::int32_t lon = geo::UnsetCoordinate;
        std::int32_t unwrappedLat = geo::UnsetCoordinate;
        std::int32_t unwrappedLon = geo::UnsetCoordinate;
        std::int32_t key = 0;
        geo::SCylPoint Position() const noexcept { return {lat, lon}; }
        geo::SCylPoint Unwrapped() const noexcept { return {unwrappedLat, unwrappedLon}; }
    };

    CRing() = default;
    CRing(const CRing& other);
    CRing& operator=(const CRing& other);
    CRing(CRing&&) noexcept = default;
    CRing& operator=(CRing&&) noexcept = default;
    ~CRing();

    void Reserve(std::size_t count) { m_vertices.reserve(count); }
    void AddPoint(const geo::SCylPoint& position, int key);
    // The same as AddPoint for each of count positions in turn (from the last one back when backwards),
    // their keys counting up from firstKey.
    void AddPoints(const geo::SCylPoint* positions, std::size_t count, bool backwards, int firstKey);
    // The same, then AddPoint(then, firstKey + count): an edge's inner positions and its far end at once.
    void AddPoints(const geo::SCylPoint* positions, std::size_t count, bool backwards, int firstKey,
                   const geo::SCylPoint& then);
    // Removes repeats, spikes and vertices where the ring doubles back, widens moderately thin spikes,
    // then unwraps; a ring left with fewer than 3 vertices is emptied.
    void Finish();
    void ComputeUnwrapped();
    // Over the unwrapped positions of vertices first .. end - 1; 0 when they are fewer than 3.
    double GetArea2(int first, int end) const noexcept;
    bool IsClockwise() const noexcept { return GetArea2(0, GetCount()) >= 0; }
    bool HasNoArea() const noexcept { return GetArea2(0, GetCount()) == 0; }
    void Reverse();
    void Clear();
    // Whether other (a hole) lies inside this ring: its bounds within these bounds and every vertex
    // inside. Builds the meridian buckets on first use (the edge index only where they cannot be made).
    bool ContainsRing(const CRing& other);
    // ContainsRing for each of rings in one pass over this ring's edges, with no index built: inside[k]
    // answers for rings[k]. For many rings, or one, asked of a ring that is asked nothing else.
    void ContainsRings(std::span<const CRing* const> rings, std::vector<char>& inside) const;
    // Ray-crossing parity of an unwrapped position against the ring's edges in the index; a position on
    // a vertex is outside.
    bool ContainsPoint(const geo::SCylPoint& unwrapped, const CEdgeIndex& index) const;
    // The index over the unwrapped edges, built when missing; any change to the ring discards it.
    const CEdgeIndex& GetEdgeIndex();

    // The reference longitude of the last cleaning when nothing has changed the ring since: no vertex then
    // is a repeat, spike or turning back about it. Unset otherwise.
    const std::optional<std::int32_t>& GetCleanedAbout() const noexcept { return m_cleanedAbout; }
    // Whether the ring stands as a Finish that moved no vertex left it (or one that removed none at the
    // bounds' edges): the bounds are then the union of its segments' rectangles in order from an empty
    // rectangle, the closing one last, and the vertices are cleaned and unwrapped about the centre of
    // those bounds.
    bool IsAsFinished() const noexcept { return m_asFinished; }

    int GetCount() const noexcept { return static_cast<int>(m_vertices.size()); }
    const std::vector<SVertex>& GetVertices() const noexcept { return m_vertices; }
    const geo::SCylRect& GetBounds() const noexcept { return m_bounds; }
    const geo::SCylRect& GetUnwrappedBounds() const noexcept { return m_unwrappedBounds; }

    class CVertexIterator
    {
    public:
        explicit CVertexIterator(const CRing& ring) noexcept : m_ring(ring) {}
        bool Next() noexcept { return ++m_pos < m_ring.GetCount(); }
        geo::SCylPoint GetPoint() const noexcept { return m_ring.m_vertices[static_cast<std::size_t>(m_pos)].Position(); }
        int GetKey() const noexcept { return m_ring.m_vertices[static_cast<std::size_t>(m_pos)].key; }

    private:
        const CRing& m_ring;
        int m_pos = -1;
    };

private:
    struct SMeridianBuckets
    {
        std::int64_t west = 0;  // of bucket 0
        int shift = 0;          // every bucket is 2^shift units wide
        std::vector<std::int32_t> first; // bucket b's edges are edges[first[b] .. first[b + 1])
        std::vector<std::int32_t> edges; // each edge by the vertex it ends at
        std::vector<std::int32_t> wide;  // edges over more than 180 degrees, tested always
    };
    void DropIndexes() noexcept;
    // AddPoints of count positions and, when given, then after them.
    void AddRun(const geo::SCylPoint* positions, std::size_t count, bool backwards, int firstKey,
                const geo::SCylPoint* then);
    void ComputeUnwrappedBounds();
    void BuildMeridianBuckets();
    // ContainsPoint through the meridian buckets when index is null (they must exist), else the index.
    bool ContainsPointBy(const geo::SCylPoint& unwrapped, const CEdgeIndex* index) const;
    // The edges a meridian ray at lon may cross, when the buckets exist: true after calling visit on each
    // (an edge once), or false to leave the work to the edge index.
    template <class Visit>
    bool VisitEdgesAcross(std::int32_t lo, std::int32_t hi, const Visit& visit) const;

    std::vector<SVertex> m_vertices;
    geo::SCylRect m_unwrappedBounds;
    geo::SCylRect m_bounds;
    std::unique_ptr<CEdgeIndex> m_index;
    // Built with the edge index or alone by ContainsRing: the edges by narrow bands of longitude, since the
    // parity ray runs along a meridian and the grid cells of the edge index on a long coastline hold far too
    // many edges each.
    std::unique_ptr<SMeridianBuckets> m_buckets;
    std::optional<std::int32_t> m_cleanedAbout;
    // GetArea2 over all vertices, found by the cleaning that left them; unset once anything changes them.
    std::optional<double> m_area2;
    bool m_asFinished = false;
    // Whether every position added since the ring was last emptied or finished lies within the poles and
    // 180 degrees: Finish then need not look for misplaced ones before it judges the vertices.
    bool m_placed = true;
};
} // namespace vc
