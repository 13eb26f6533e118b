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

#include <cstdint>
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
struct SCheckSettings;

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

class CVector_Edge : public arch::CObject, public vc::CEdge
{
    ARCH_DECLARE_SERIAL(CVector_Edge)
public:
    using NodeMap = std::pmr::unordered_map<std::uint32_t, CVector_Point*>;

    CVector_Edge() = default;
    // From a VE record; nodes come from the map of connected nodes by record identifier and each gets
    // a reference. The caller takes the first reference on the edge. With `deferred`, an edge to be
    // simplified is appended there as read, only its original vertices counted, for SimplifyDeferredEdges;
    // the simplification check's log lines keep it here, in their place among the other lines.
    CVector_Edge(const CVectorRecord& record, int defaultLineType, std::uint32_t comf,
                 const pvc::CDistance& tolerance, const NodeMap& nodes, pmx::CLogger& log, SCellStats& stats,
                 const SCheckSettings& settings, const QString& prefix,
                 std::vector<CVector_Edge*>* deferred = nullptr);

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
    std::int32_t CountVertices() const noexcept;
    void RemoveDuplicates(pmx::CLogger& log, SCellStats& stats, bool logLines, const QString& prefix);
    void RewriteWholeLongitudeRectangle();

    CListOfAttributes m_attributes;
};

// Simplifies the edges a load deferred (on several threads when they have many vertices between them),
// then finishes them in list order on the calling thread.
void SimplifyDeferredEdges(const std::vector<CVector_Edge*>& edges, const pvc::CDistance& tolerance,
                           SCellStats& stats);

// An edge reference of an archive (null, a back reference or a new edge).
arch::CArchive& operator>>(arch::CArchive& ar, CVector_Edge*& edge);
} // namespace s57
