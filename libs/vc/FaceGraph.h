#pragma once
// The planar graph of a polygon's ring edges and cut edges whose faces are the parts of a split. Each
// vertex lists its neighbours counter-clockwise on the map; ring edges may be walked only in ring
// order, so the polygon's interior lies to the right of every walk.
#include "geo/CylRect.h"
#include "vc/Polygon.h"

#include <cstdint>
#include <span>
#include <climits>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace vc
{
class CFaceGraph;

// Leaves the elements a resize adds as they are, for storage whose every entry is written before it is
// read.
template <class T> struct SUninitialisedAllocator : std::allocator<T>
{
    template <class U> struct rebind
    {
        using other = SUninitialisedAllocator<U>;
    };
    SUninitialisedAllocator() = default;
    template <class U> SUninitialisedAllocator(const SUninitialisedAllocator<U>&) noexcept {}
    template <class U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <class U, class... Args> void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// Face numbers by directed edge key, open-addressed: a split traces thousands of edges, and a node of
// its own for each would cost more than the tracing.
class CEdgeFaceMap
{
public:
    static constexpr std::size_t None = SIZE_MAX;
    CEdgeFaceMap() = default;
    CEdgeFaceMap(const CEdgeFaceMap&) = delete;
    CEdgeFaceMap& operator=(const CEdgeFaceMap&) = delete;
    // The slots go back to the thread, whose next map starts in them: a fresh large table for each
    // split cost more in page faults than all its lookups.
    ~CEdgeFaceMap();
    // Room for count keys without growing; only while empty.
    void Reserve(std::size_t count);
    // The key UINT64_MAX (an edge from -1 to -1) is never set.
    std::size_t Find(std::uint64_t key) const noexcept;
    void Set(std::uint64_t key, std::size_t face);
    void Erase(std::uint64_t key) noexcept;
    std::size_t GetCount() const noexcept { return m_count; }

private:
    static constexpr std::uint64_t Free = UINT64_MAX;
    struct SSlot
    {
        std::uint64_t key = Free;
        std::size_t face = 0;
    };
    std::size_t Home(std::uint64_t key) const noexcept
    {
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15u) >> 32) & (m_slots.size() - 1);
    }
    void Grow();
    // Empty slots, n a power of two, in storage the thread kept where it has enough.
    static std::vector<SSlot> TakeSlots(std::size_t n);
    static void GiveBack(std::vector<SSlot>& storage) noexcept;
    static std::vector<SSlot>& SpareSlots() noexcept;

    std::vector<SSlot> m_slots;
    std::size_t m_count = 0;
};

// Faces traced while merging, by the directed edges that bound them.
class CFaceTable
{
public:
    struct SFace
    {
        double area = 0;
        geo::SCylRect bounds;
        bool traced = false;
    };
    using Edge = std::pair<std::int32_t, std::int32_t>;

    CFaceTable() = default;
    // passRuns false: every edge is walked and mapped one by one (the answers are the same).
    explicit CFaceTable(bool passRuns) : m_passRuns(passRuns) {}

    // Room for faces over this many directed edges, traced without growing the map.
    void Reserve(std::size_t edges) { m_edges.Reserve(edges); }
    // Traces the face walked from the directed edge; only edges touching a
    // cut point qualify. A failed trace is remembered so that its edges fail again at once.
    bool TraceFace(const CFaceGraph& graph, int from, int to);
    // TraceFace giving the face traced, CEdgeFaceMap::None when it fails.
    std::size_t TraceFaceNumber(const CFaceGraph& graph, int from, int to);
    double GetArea(const Edge& edge) const;
    geo::SCylRect GetBounds(const Edge& edge) const;
    void ForgetFace(const Edge& edge);
    // From now on a face passes each of the graph's runs (CFaceGraph::FindRuns) in one step, the run's
    // inner edges mapped as one; only while nothing is traced yet. Until a walk goes back along a ring,
    // no walk could ask for a run's edges otherwise; once one does, every run's edges are mapped one by
    // one as before.
    void UseRuns(const CFaceGraph& graph);
    bool UsesRuns() const noexcept { return m_graph != nullptr; }

    const std::vector<SFace>& GetFaces() const noexcept { return m_faces; }

private:
    static std::uint64_t Key(int from, int to) noexcept
    {
        return std::uint64_t{static_cast<std::uint32_t>(from)} << 32 | static_cast<std::uint32_t>(to);
    }
    // The face mapped to the directed edge, CEdgeFaceMap::None when none.
    std::size_t Find(int from, int to) const noexcept;
    void StopUsingRuns();

    bool m_passRuns = true;
    // While runs are used: the graph, and the face that walked each run last.
    const CFaceGraph* m_graph = nullptr;
    std::vector<std::size_t> m_runFaces;
    // The graph whose runs the walks passed, and each run's sums once a traced face passed it: the
    // bounds of its positions and the cross products of its steps.
    const CFaceGraph* m_runGraph = nullptr;
    struct SRunSum
    {
        bool known = false;
        std::int32_t north = INT32_MIN, south = INT32_MAX, east = INT32_MIN, west = INT32_MAX;
        __extension__ __int128 area2 = 0;
    };
    std::vector<SRunSum> m_runSums;

    std::vector<SFace> m_faces;
    CEdgeFaceMap m_edges; // face by directed edge (Key)
    // The edges each face mapped, for ForgetFace: face f's are m_mapped[m_faceEdges[f].first ..
    // m_faceEdges[f].second), one list for all faces since each is traced in one go. A run's inner
    // edges are one entry, {-1, run}.
    std::vector<Edge> m_mapped;
    std::vector<std::pair<std::size_t, std::size_t>> m_faceEdges;
    // Kept between traces: the vertices walked, a run's as -2 - run.
    std::vector<std::int32_t> m_walked;
};

class CFaceGraph
{
public:
    // Plain: the pool's entries are set only as lists take them, and ring entries go in as whole words.
    struct SNeighbour
    {
        std::int32_t vertex;
        bool leave;  // vertex -> neighbour may be walked
        bool arrive; // neighbour -> vertex may be walked
    };
    enum EKind
    {
        eRingForward = 0,
        eRingBackward = 1,
        eCut = 2
    };

    // The lists start in the storage of the thread's last graph, which the destructor gives back: a
    // split's graph is as large as its polygon, and fresh storage for each cost more in page faults than
    // filling it.
    explicit CFaceGraph(const CPolygon& polygon);
    ~CFaceGraph();
    CFaceGraph(const CFaceGraph&) = delete;
    CFaceGraph& operator=(const CFaceGraph&) = delete;

    void AddEdge(int from, int to, int kind);
    // Every ring's edges both ways, as AddEdge(v, next, eRingForward) and AddEdge(next, v,
    // eRingBackward) for each ring vertex v in turn would add them.
    void AddRingEdges();
    int GetFirstOpenNeighbour(int vertex) const
    {
        for (const SNeighbour& e : List(vertex))
            if (e.arrive)
                return e.vertex;
        return -1;
    }
    void PruneDeadEnds();
    void RemoveStraightCutVertices();
    // False when cancelled.
    bool MergeThinFaces(CFaceTable& table, const bool* cancel);
    void RemoveEdge(CFaceTable& table, int v, int w);
    // passRuns false: every edge is walked and cleared one by one (the faces are the same).
    void OutputFaces(std::vector<CPolygon::SPart>& parts, bool passRuns = true);

    // A run of plain ring vertices, whose lists hold just their ring's edges: first .. last in ring
    // order, entered from the vertex before first and left to end, which are not plain.
    struct SRun
    {
        std::int32_t first = 0;
        std::int32_t last = 0;
        std::int32_t count = 0;
        std::int32_t end = 0;
    };
    // Finds the runs as the lists are now. A walk that enters a run at its first vertex follows it to its
    // end, whatever the face; merging changes no run's lists until some walk goes back along a ring.
    // A run whose lists change afterwards is no longer passed in one step by OutputFaces.
    void FindRuns();
    const std::vector<SRun>& GetRuns() const noexcept { return m_runs; }
    // The run the vertex lies in, -1 for none.
    std::int32_t GetRun(int vertex) const noexcept
    {
        return vertex >= 0 && static_cast<std::size_t>(vertex) < m_runOf.size()
                   ? m_runOf[static_cast<std::size_t>(vertex)]
                   : -1;
    }
    // The vertex before and after the vertex in its ring.
    int GetPrevInRing(int vertex) const noexcept;
    int GetNextInRing(int vertex) const noexcept;

    // The vertices that still have neighbours, read as a set.
    class CVertexSet
    {
    public:
        explicit CVertexSet(const CFaceGraph& graph) noexcept : m_graph(graph) {}
        bool empty() const noexcept { return m_graph.m_vertexCount == 0; }
        std::size_t size() const noexcept { return m_graph.m_vertexCount; }
        std::size_t count(int vertex) const noexcept { return m_graph.List(vertex).empty() ? 0 : 1; }

    private:
        const CFaceGraph& m_graph;
    };

    const CPolygon& GetPolygon() const noexcept { return m_polygon; }
    CVertexSet GetVertices() const noexcept { return CVertexSet(*this); }
    // Neighbour entries in the graph (each a directed edge): the bound of every walk over it.
    std::size_t GetDirectedEdgeCount() const noexcept { return m_entries; }
    // The vertex after `from` in the list of `at`, cyclically; -1 when either is missing.
    int GetNextAfter(int at, int from) const
    {
        const std::span<const SNeighbour> list = List(at);
        for (std::size_t k = 0; k < list.size(); ++k)
            if (list[k].vertex == from)
                return list[k + 1 == list.size() ? 0 : k + 1].vertex;
        return -1;
    }

private:
    geo::SCylPoint At(int v) const
    {
        return m_polygon.GetVertices()[static_cast<std::size_t>(v)].Unwrapped();
    }
    // Removes w from v's list (and v from the graph when its list empties).
    void Unlink(int v, int w);
    // Whether the vertex has a single neighbour; gives it. A list holds each neighbour once, so only a
    // list of one leads back to the neighbour it came from.
    bool IsDeadEnd(int vertex, int& neighbour) const
    {
        const std::span<const SNeighbour> list = List(vertex);
        if (list.size() != 1 || !list[0].arrive || list[0].vertex == -1)
            return false;
        neighbour = list[0].vertex;
        return true;
    }

    // Each vertex's list is a run of the shared pool, moved to the pool's end when it outgrows its
    // room: the graph of a large polygon then costs no allocation per vertex.
    struct SList
    {
        std::int32_t offset = 0;
        std::int32_t size = 0;
        std::int32_t capacity = 0;
    };
    // Inline: the walks ask for a list at every step.
    std::span<SNeighbour> List(int vertex) noexcept
    {
        if (vertex < 0 || static_cast<std::size_t>(vertex) >= m_lists.size())
            return {};
        const SList& l = m_lists[static_cast<std::size_t>(vertex)];
        return {m_pool.data() + l.offset, static_cast<std::size_t>(l.size)};
    }
    std::span<const SNeighbour> List(int vertex) const noexcept
    {
        if (vertex < 0 || static_cast<std::size_t>(vertex) >= m_lists.size())
            return {};
        const SList& l = m_lists[static_cast<std::size_t>(vertex)];
        return {m_pool.data() + l.offset, static_cast<std::size_t>(l.size)};
    }
    // A run one of whose lists changes is no longer known to be as FindRuns found it; the vertex is
    // marked, as its list may no longer be its ring's plain two.
    void Touch(int vertex)
    {
        const auto v = static_cast<std::size_t>(vertex);
        if (v / 64 < m_marked.size())
            m_marked[v / 64] |= std::uint64_t{1} << (v % 64);
        else
            MarkBeyond(v);
        TouchRun(vertex);
    }
    // Once the faces are put out, nothing asks for the marks.
    void TouchRun(int vertex) noexcept
    {
        const std::int32_t run = GetRun(vertex);
        if (run >= 0)
            m_runIntact[static_cast<std::size_t>(run)] = 0;
    }
    void MarkBeyond(std::size_t vertex);
    // The first marked vertex from `from` on, below `end`; `end` when none.
    std::size_t NextMarked(std::size_t from, std::size_t end) const noexcept;
    // FindRuns looking at every ring vertex's list.
    void FindRunsOneByOne();
    void InsertAt(int vertex, std::size_t position, const SNeighbour& entry);
    // mark false: only for OutputFaces, after which the marks are not trusted.
    void EraseAt(int vertex, std::size_t position, bool mark = true);
    void ClearList(int vertex);
    // The first vertex from `from` on that has neighbours; -1 when none.
    int NextVertex(int from) const noexcept;
    struct SStorage
    {
        std::vector<SList> lists;
        std::vector<SNeighbour, SUninitialisedAllocator<SNeighbour>> pool;
        std::vector<std::int32_t> runOf;
    };
    static SStorage& Spare() noexcept;

    const CPolygon& m_polygon;
    std::vector<SList> m_lists; // by vertex number
    // Entries are read only within their list's size.
    std::vector<SNeighbour, SUninitialisedAllocator<SNeighbour>> m_pool;
    std::vector<std::int32_t> m_runOf; // by vertex number, once FindRuns ran
    std::vector<SRun> m_runs;
    std::vector<char> m_runIntact; // by run: no list of it changed since FindRuns
    // A bit by vertex, set when its list changed other than by AddRingEdges placing its ring's two
    // entries into an empty list: the scans for cut vertices look at the marked ones only.
    std::vector<std::uint64_t> m_marked;
    // Every unmarked vertex of a ring of three or more holds just its ring's edges (AddRingEdges ran and
    // no list was emptied behind the marks since).
    bool m_plainUnmarked = false;
    // The last FindRuns marked every vertex that is in no run and may have neighbours.
    bool m_looseMarked = false;
    std::size_t m_runVertices = 0; // in all runs
    std::size_t m_vertexCount = 0;
    std::size_t m_entries = 0;
};
} // namespace vc
