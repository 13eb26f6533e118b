#pragma once
// Line geometry of chart features: one edge record as a topology edge between two point vectors. Arcs
// are swept into points, repeated positions removed, a closed rectangle round the whole longitude range
// rebuilt as an eight-point ring, great-circle and rhumb edges re-spaced along their lines and the
// result simplified within the load's tolerance.

#include "archive/Object.h"
#include "geo/CylPoint.h"
#include "pvc/Distance.h"
#include "s57/ListOfAttributes.h"
#include "vc/Topology.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <unordered_map>
#include <vector>

class QTextStream;

namespace pmx
{
class CLogger;
}

namespace s57
{
class CVectorRecord;
class CVector_Point;
struct RecordName;
class CDeferredEdges;
struct SCheckSettings;
template <std::size_t N> class CS32Groups;

// What building a cell's edges did; the words of the load's statistics line.
struct SCellStats
{
    std::int32_t OriginalVertices = 0;
    std::int32_t DuplicateVerticesRemoved = 0;
    std::int32_t FinalVertices = 0;
    std::int32_t Edges = 0;
    std::int32_t nArcs = 0;
};

// Start, centre and end of one arc.
struct SArc
{
    geo::SCylPoint start;
    geo::SCylPoint centre;
    geo::SCylPoint end;
};

// Line kinds of the attribute linech.
enum : int
{
    eLineStraight = 0,
    eLineGreatCircle = 501,
    eLineRhumb = 502
};
inline constexpr std::uint16_t LinechCode = 20677;

// Appends the points of the arc swept clockwise from its start to its end direction round the centre,
// one every 2.86 degrees and at most 126, excluding both ends. L is geo::CGeoLine_Cylindrical,
// CGeoLine_GreatCircle or CGeoLine_Rhumb.
template <class L> void AddArcPoints(std::vector<geo::SCylPoint>& points, const SArc& arc);

// Replaces the points between begin and end by points along lines of kind L (great circle or rhumb):
// long segments get intermediate points, short ones within a narrow corridor are dropped. A segment gets
// at most a thousand intermediate points.
template <class L>
void DensifyEdge(const geo::SCylPoint& begin, std::vector<geo::SCylPoint>& points, const geo::SCylPoint& end,
                 const pvc::CDistance& tolerance);

// What an edge record gives without the other records, read on any thread by CVector_Edge::ReadAhead for
// the loader's thread to finish with FinishAhead: the nodes' record identifiers and where the coordinates
// lie.
struct SEdgeAhead
{
    std::uint32_t startId = 0;
    std::uint32_t endId = 0;
    bool hasStart = false;
    bool hasEnd = false;
    bool hasLinech = false;
    int linech = 0;
    // The coordinates: none, or one run of fixed groups of the record's bytes, as CS32Groups gives it.
    bool hasRun = false;
    const std::byte* data = nullptr;
    std::size_t groups = 0;
    std::size_t width = 0;
    std::size_t latOffset = 0;
    std::size_t lonOffset = 0;
};

class CVector_Edge : public arch::CObject, public vc::CEdge
{
    ARCH_DECLARE_SERIAL(CVector_Edge)
public:
    using NodeMap = std::pmr::unordered_map<std::uint32_t, CVector_Point*>;

    CVector_Edge() = default;
    // From a VE record; nodes come from the map of connected nodes by record identifier and each gets
    // a reference. The caller takes the first reference on the edge. With `deferred`, an edge to be
    // simplified is appended there for SimplifyDeferredEdges; the simplification check's log lines keep it
    // here, in their place among the other lines. A deferred edge's points are read then too, unless the
    // statistics log their duplicates here or they are not one run straight from the record's bytes. At
    // tolerance 0 such an edge is appended there only to be read, when the load has workers.
    CVector_Edge(const CVectorRecord& record, int defaultLineType, std::uint32_t comf,
                 const pvc::CDistance& tolerance, const NodeMap& nodes, pmx::CLogger& log, SCellStats& stats,
                 const SCheckSettings& settings, const QString& prefix, CDeferredEdges* deferred = nullptr);

    // The constructor's reading of the record alone, on any thread: the edge with its attributes, without
    // nodes or points. Null when the record takes the constructor's other roads (arcs, coordinates in more
    // than one field or not read straight from its bytes).
    static std::unique_ptr<CVector_Edge> ReadAhead(const CVectorRecord& record, SEdgeAhead& ahead);
    // The rest of the constructor for an edge read ahead, its record named `name`: what the constructor
    // with these arguments does.
    void FinishAhead(const SEdgeAhead& ahead, const RecordName& name, int defaultLineType, std::uint32_t comf,
                     const pvc::CDistance& tolerance, const NodeMap& nodes, pmx::CLogger& log,
                     SCellStats& stats, const SCheckSettings& settings, const QString& prefix,
                     CDeferredEdges* deferred);

    const CListOfAttributes& GetAttributes() const noexcept { return m_attributes; }
    // For the attributes derived after a load.
    CListOfAttributes& GetAttributes() noexcept { return m_attributes; }

    // Schema byte 1, reference count, attributes, both nodes as object references, the rectangle,
    // the point count and the points. A count the remaining bytes cannot hold is refused before
    // anything is allocated.
    void Serialize(arch::CArchive& ar) override;
    void OnLoadAbandoned() noexcept override;
    void DumpText(QTextStream& out, int indent, unsigned flags) const;

    // Thins the points within the tolerance. Reads the nodes' positions and writes nothing but the points,
    // so different edges may be thinned on different threads.
    void SimplifyPoints(const pvc::CDistance& tolerance);
    // What the constructor leaves of a deferred edge: its final vertices and edge count, its bounds.
    void FinishSimplified(SCellStats& stats);

private:
    friend class CDeferredEdges;

    std::int32_t CountVertices() const noexcept;
    // What the constructor does once it has the nodes, for an edge without arcs. Its log lines name the
    // record by `name`, else as `record` gives it.
    void ReadCoordinates(const CS32Groups<2>& coordinates, int lineType, std::uint32_t comf,
                         const pvc::CDistance& tolerance, pmx::CLogger& log, SCellStats& stats,
                         const SCheckSettings& settings, const QString& prefix, const CVectorRecord* record,
                         const RecordName* name, CDeferredEdges* deferred);
    // The coordinates as points, without repeated positions (each logged when there is a log), a rectangle
    // round the whole longitude range rebuilt; counts the duplicates.
    void ReadPoints(const CS32Groups<2>& coordinates, std::uint32_t comf, SCellStats& stats,
                    pmx::CLogger* log, const QString& prefix);
    void RemoveDuplicates(pmx::CLogger* log, SCellStats& stats, const QString& prefix);
    void RewriteWholeLongitudeRectangle();
    // Re-spaces a great-circle or rhumb edge between its two nodes.
    void Densify(int lineType, const pvc::CDistance& tolerance);

    CListOfAttributes m_attributes;
};

// The edges of one load whose simplification (at tolerance 0, with workers, only their reading) is put
// off, and for most of them the reading of their points too: where their coordinates lie in the load's
// data, which outlives the list. Once there are enough of them to be worth threads, they are handed to the
// workers in batches while the vector records are still being read; the rest wait for the end of the
// vectors.
class CDeferredEdges
{
public:
    CDeferredEdges();
    CDeferredEdges(const CDeferredEdges&) = delete;
    CDeferredEdges& operator=(const CDeferredEdges&) = delete;
    // Waits for the batches' jobs running, which write to edges the load's tables hold.
    ~CDeferredEdges();

private:
    friend class CVector_Edge;
    friend void SimplifyDeferredEdges(CDeferredEdges& edges, SCellStats& stats);

    // Kept small: a large cell defers tens of thousands of edges.
    struct SEdge
    {
        CVector_Edge* edge = nullptr;
        // Unread (width not 0): the coordinates are `groups` groups of `width` bytes from `data`, latitude
        // and longitude at their offsets.
        const std::byte* data = nullptr;
        std::uint32_t groups = 0;
        std::uint32_t comf = 0;
        std::int32_t lineType = 0;
        // What reading it later counted.
        std::int32_t originalVertices = 0;
        std::int32_t duplicates = 0;
        std::uint16_t width = 0;
        std::uint8_t latOffset = 0;
        std::uint8_t lonOffset = 0;
    };
    // Edges handed to the workers together, with the jobs that finish them.
    struct SBatch;

    // Whether the load has workers: without them an edge that needs no simplification is read at once.
    bool ReadsOnThreads() const noexcept { return m_readsOnThreads; }
    // With the load's tolerance, the same for every edge of the list.
    void AddRead(CVector_Edge& edge, const pvc::CDistance& tolerance);
    // False, adding nothing, when the coordinates are not one run of this list's form.
    bool AddUnread(CVector_Edge& edge, const CS32Groups<2>& coordinates, std::uint32_t comf, int lineType,
                   const pvc::CDistance& tolerance);
    // Hands on the edges waiting, when they are worth threads, before the next one is added: an edge is
    // handed on only once its constructor and the loader are done with it.
    void Add(const SEdge& entry, const pvc::CDistance& tolerance);
    // The edges waiting as one batch, in jobs for the workers.
    void Submit();
    // Reads, densifies and simplifies one edge and takes its bounds: touches only that edge and its entry.
    static void Finish(SEdge& entry, const pvc::CDistance& tolerance);
    static std::size_t Weight(const SEdge& entry) noexcept;

    // The load's, as the edges added gave it: everything that finishes them simplifies within it.
    pvc::CDistance m_tolerance;
    // Not handed on yet, and their weight (points).
    std::vector<SEdge> m_edges;
    std::size_t m_weight = 0;
    // Of every edge added.
    std::size_t m_total = 0;
    // Waiting weight from which a batch is handed on, and from which threads are asked for again.
    std::size_t m_batchWeight = 0;
    std::size_t m_nextAsk = 0;
    bool m_streaming = false;
    bool m_readsOnThreads = false;
    std::vector<std::unique_ptr<SBatch>> m_batches;
};

// Reads and simplifies (at tolerance 0 only reads) the edges a load deferred and not yet finished, within the
// tolerance they were added with, and takes their bounds (on several threads when they have many vertices
// between them); waits for the batches handed on before; then adds up their counts in list order on the
// calling thread.
void SimplifyDeferredEdges(CDeferredEdges& edges, SCellStats& stats);

// An edge reference of an archive (null, a back reference or a new edge).
arch::CArchive& operator>>(arch::CArchive& ar, CVector_Edge*& edge);
} // namespace s57
