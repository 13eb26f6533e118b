#pragma once
// Thins the vertex list of one edge within a distance tolerance: a chord replaces a run of vertices
// only when every vertex of the run lies within the tolerance of it, it crosses no segment of the edge
// and no chord kept before, and no vertex within 0.1 degree of a pole is dropped. Distances are
// measured in a plane of degrees with longitudes scaled by the cosine of the edge's middle latitude.

#include "geo/CylRect.h"
#include "geo/SpatialIndex.h"
#include "pvc/Distance.h"

#include <algorithm>
#include <cstdint>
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
    const std::vector<geo::SCylPoint>& GetVertices() const noexcept { return m_vertices; }

    // Index and squared distance (square degrees) of the vertex strictly between w and a farthest
    // from the chord; (w, -1) when there is none, 1e100 at once for a vertex near a pole.
    std::pair<std::int32_t, double> FindFarthestVertex(std::int32_t w, std::int32_t a) const;
    // The chord against the edge's segments, other than those with an end in [w, a].
    bool CrossesSegment(std::int32_t w, std::int32_t a);
    // The chord against the chords kept so far, other than those sharing an end with it.
    bool CrossesKept(std::int32_t w, std::int32_t a);
    // Whether the vertex scan may take four lanes at a time where the processor has them (the default);
    // tests turn it off to compare with the two-lane scan, whose results are the same to the bit.
    static void AllowWideLanes(bool allow) noexcept;

private:
    // Bounds of a run of vertices or segments, longitudes unwrapped along the edge.
    struct SBox
    {
        std::int64_t west = 0, east = -1;
        std::int32_t south = 0, north = -1;

        bool IsEmpty() const noexcept { return east < west; }
        // In line: the run trees call it for every item and run they gather.
        void Include(const SBox& other) noexcept
        {
            if (other.IsEmpty())
                return;
            if (IsEmpty())
            {
                *this = other;
                return;
            }
            west = std::min(west, other.west);
            east = std::max(east, other.east);
            south = std::min(south, other.south);
            north = std::max(north, other.north);
        }
    };
    // Bounds over runs of items in path order: level 0 holds runs of leafSize items, each higher level
    // pairs the runs below. Runs of an edge stay close together, which a grid cannot exploit. Items are
    // only ever appended; a leaf may still be filling, a higher run exists once both its halves are
    // complete, so the kept chords' bounds are never rebuilt.
    struct SBlockTree
    {
        std::vector<std::vector<SBox>> levels;
        std::size_t count = 0;
        std::int32_t leafSize = 32;

        void Reset(std::int32_t leaf);
        void Append(const SBox& box);
        // All at once from the bounds of items 0 to count - 1 (none empty), box(i).
        template <class F>
        void Build(std::size_t count, std::int32_t leaf, F&& box);
    };
    // A run of vertices waiting in the farthest-vertex search: its bound and where it lies.
    struct SPending
    {
        double bound;
        std::int32_t level; // -1: the vertices first to last, whatever the tree's runs
        std::int32_t first;
        std::int32_t last;
        std::int64_t run;
    };

    // A uniform grid over the edge's unwrapped bounds (used while the edge spans under half a turn):
    // each item is listed in every cell its bounds meet, those reaching many cells in one list of
    // their own. A spiral's neighbouring turns fall in separate cells, which path-ordered runs cannot
    // separate.
    struct SGrid
    {
        std::int64_t west = 0;
        std::int32_t south = 0;
        double columnScale = 0, rowScale = 0;
        std::int32_t columns = 0, rows = 0;

        // First and last column and row of the cells a box reaches.
        struct SCells
        {
            std::int32_t c0, c1, r0, r1;
            std::int64_t Count() const noexcept { return std::int64_t{c1 - c0 + 1} * (r1 - r0 + 1); }
        };
        SCells Cells(const SBox& box) const;
    };
    // A kept chord without its end points, which the vertex list holds: a long edge keeps many. Its
    // rectangle is made again for the few crossing tests that reach it.
    struct SKept
    {
        std::int32_t first;
        std::int32_t second;
    };
    // One listing of a kept chord in a grid cell: the cell's listings are chained from its head.
    struct SKeptNode
    {
        std::int32_t chord;
        std::int32_t next;
    };

    // Whether two unwrapped bounds can meet at some whole number of turns apart.
    static bool Meets(const SBox& box, const SBox& chord) noexcept;
    // Meets, or plain overlap for an edge spanning under half a turn.
    bool Reaches(const SBox& box, const SBox& chord) const noexcept;
    // Bounds of items from to to (box(i) for an item), from the fewest runs that cover them.
    template <class F>
    static SBox RangeBounds(const SBlockTree& tree, std::int64_t from, std::int64_t to, F&& box);
    SSegment Chord(std::int32_t w, std::int32_t a) const { return {w, a, m_vertices[w], m_vertices[a]}; }
    SSegment KeptChord(const SKept& k) const { return Chord(k.first, k.second); }
    SBox ChordBox(std::int32_t w, std::int32_t a) const;
    // Unwrapped longitudes, pole look-ups and the whole edge's bounds; the vertex runs' bounds only when
    // a search needs them (short edges never do).
    void BuildSearch() const
    {
        if (!m_searchBuilt)
            MakeSearch();
    }
    void MakeSearch() const;
    // The next vertex near a pole, when the edge's bounds come near one.
    void FindPoles() const;
    void BuildVertexTree() const;
    // Bounds of vertices 0 to i (m_vertexBefore[i]) and i to the last (m_vertexAfter[i]): the segments
    // before and after a chord are ruled out by one look-up each.
    void BuildVertexSides() const;
    // Wide: four lanes at a time (inlined only into code built for them).
    // Inline in Simplify (so declared here: a template's attributes are those of its first declaration).
    template <bool Wide>
    [[gnu::always_inline]] std::pair<std::int32_t, double> Farthest(std::int32_t w, std::int32_t a) const;
    // Best first over the vertex runs' bounds, for chords too long to scan.
    std::pair<std::int32_t, double> SearchFarthest(std::int32_t w, std::int32_t a, double ax, double ay,
                                                   double d2) const;
    template <bool Wide>
    [[gnu::always_inline]] void ScanRange(std::int32_t from, std::int32_t to, const geo::SCylPoint& pw, const geo::SCylPoint& pa,
                   double ax, double ay, double d2, std::int32_t& best, double& bestD2) const;
    // Calls items(leaf, first, last) for the parts of leaves and run(level, index) for the whole runs that
    // make up [from, to]; stops and returns true as soon as one does.
    template <class I, class R>
    static bool ForRange(const SBlockTree& tree, std::int64_t from, std::int64_t to, I&& items, R&& run);
    double BoxBound(const SBox& box, std::int32_t w, double ax, double ay, double d2) const;
    // Calls visit(i) for the items in [from, to] whose own bounds (bounds(i)) meet the chord's, in runs
    // whose bounds do; stops and returns true as soon as visit does.
    template <class B, class F>
    bool VisitMeeting(const SBlockTree& tree, const SBox& chord, std::int64_t from, std::int64_t to, B&& bounds,
                      F&& visit) const;
    SBox SegmentBox(std::size_t i) const;
    // The state checks are inline: every crossing query makes them.
    bool BuildGrid() { return m_gridState != 0 ? m_gridState > 0 : MakeGrid(); }
    bool MakeGrid();
    void AddKeptToGrid(std::int32_t k);
    void SyncKeptTree();
    bool TreeCrossesKept(const SSegment& chord, const SBox& box);
    // The grid's cells for a chord's box, when the grid serves it.
    bool GridCells(const SBox& box, SGrid::SCells& cells);
    bool CrossesKeptChord(const SSegment& chord, std::size_t k) const;
    // CrossesSegment and CrossesKept for a chord and its box made once.
    bool CrossesSegment(const SSegment& chord, const SBox& box);
    bool CrossesKept(const SSegment& chord, const SBox& box);
    // Runs of latitude, when this edge is short and has few of them.
    bool BuildRuns() { return m_runsState != 0 ? m_runsState > 0 : MakeRuns(); }
    bool MakeRuns();
    void AddKeptToRuns(std::int32_t k);
    // Whether the chord from w to a meets a segment of the edge (Segments) or a kept chord (Kept), as
    // CrossesSegment and CrossesKept; one pass over the runs for both.
    template <bool Segments, bool Kept>
    [[gnu::always_inline]] bool RunsCross(std::int32_t w, std::int32_t a, const SBox& box) const;
    template <bool Wide>
    [[gnu::always_inline]] void SimplifyWith(double t2);
    // The wide-lane entry points, built for the processors that have them.
    struct SWide;
    friend struct SWide;
    void Discard();
    // Buffers handed from one simplifier to the next on a thread: a load simplifies edge after edge.
    struct SScratch;
    static SScratch& Scratch();
    void SwapScratch(SScratch& scratch) noexcept;

    // Items made without a value: a list the set-up writes in full as soon as it has grown it.
    template <class T>
    struct SUnsetItems : std::allocator<T>
    {
        template <class U>
        struct rebind
        {
            using other = SUnsetItems<U>;
        };
        SUnsetItems() = default;
        template <class U>
        SUnsetItems(const SUnsetItems<U>&) noexcept
        {
        }
        template <class U>
        void construct(U* p) noexcept
        {
            ::new (static_cast<void*>(p)) U;
        }
        template <class U, class... A>
        void construct(U* p, A&&... a)
        {
            ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
        }
    };
    using CUnwrapped = std::vector<std::int64_t, SUnsetItems<std::int64_t>>;

    std::vector<geo::SCylPoint> m_vertices;
    double m_cos = 1;
    mutable bool m_searchBuilt = false;
    mutable CUnwrapped m_unwrapped;
    // Only when some vertex lies within 0.1 degree of a pole.
    mutable std::vector<std::int32_t> m_nextPole;
    mutable bool m_nearPole = false;
    mutable bool m_anyUnsetLon = false;
    // All longitudes lie within 179 degrees of each other, with no step wrapped.
    mutable bool m_plainLon = false;
    mutable SBlockTree m_vertexTree;
    mutable std::vector<SBox> m_vertexBefore;
    mutable std::vector<SBox> m_vertexAfter;
    // Whether the sides' bounds and the pole look-up hold the thread's buffers: taken only by the edges
    // that build them.
    mutable bool m_sidesTaken = false;
    mutable bool m_polesTaken = false;
    // Unwrapped bounds of all vertices.
    mutable SBox m_all;
    mutable std::vector<SPending> m_pending;
    SBlockTree m_segmentTree;
    // First and last segment of half a turn or more (one past the last segment when none).
    mutable std::int64_t m_firstLong = 0;
    mutable std::int64_t m_lastLong = -1;
    std::vector<SKept> m_kept;
    SBlockTree m_keptTree;
    // How many kept chords the tree holds: it is brought up to date only when a query needs it.
    std::size_t m_keptInTree = 0;
    // 0 not built yet, 1 in use, -1 not usable for this edge.
    int m_gridState = 0;
    SGrid m_grid;
    // Cell c lists the segments m_segmentItems[m_segmentStarts[c] .. m_segmentStarts[c + 1]).
    std::vector<std::int32_t> m_segmentStarts;
    std::vector<std::int32_t> m_segmentItems;
    std::vector<std::int32_t> m_longSegments;
    std::vector<std::int32_t> m_keptHeads;
    std::vector<SKeptNode> m_keptNodes;
    std::vector<std::int32_t> m_longKept;
    // Runs of segments whose latitudes never turn back (flat ones join either way): the segments of a run,
    // and the kept chords between two of its vertices, meet a latitude band in one stretch of each run.
    // 0 not built yet, 1 in use, -1 not usable for this edge.
    int m_runsState = 0;
    // A run of latitude: segments first to end - 1 (vertices first to end), the bounds of its vertices, and
    // its kept chords m_runKept[keptBegin, keptEnd). A run missing a chord's bounds holds no segment or kept
    // chord that can meet it (the edge spans under half a turn, so unwrapped bounds that miss never meet).
    struct SRun
    {
        SBox box;
        std::int32_t first;
        std::int32_t end;
        std::int32_t keptBegin;
        std::int32_t keptEnd;
        bool rising;
    };
    std::vector<SRun> m_runs;
    // The run of the kept chord added last.
    std::size_t m_runCursor = 0;
    // A kept chord within one run: its ends and their latitudes.
    struct SRunKept
    {
        std::int32_t first;
        std::int32_t second;
        std::int32_t firstLat;
        std::int32_t secondLat;
    };
    // Kept chords within one run, run by run in path order.
    std::vector<SRunKept> m_runKept;
    // Kept chords leaving their run, tried every time.
    std::vector<std::int32_t> m_otherKept;
};
} // namespace s57
