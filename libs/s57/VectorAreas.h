#pragma once
// Area geometry of chart features: the boundary edges of an area assembled into hole-free simple faces,
// each face a list of runs of edge vertices. Holes are attached to their perimeter and self-crossing
// rings cut apart at build time, so drawing and feature queries only ever see simple rings. An
// assembly can be recorded as a catalyst entry and replayed without the geometric work.

#include "archive/Object.h"
#include "s57/DataRecord.h"
#include "env/Exception.h"
#include "geo/CylRect.h"
#include "vc/PlainBounds.h"
#include "vc/Topology.h"

#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <memory_resource>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

class QTextStream;

namespace pmx
{
class CLogger;
}

namespace s57
{
class CVector_Edge;

// Raised when a hole lies in no perimeter while the load asked for a retry with less filtering.
class CExceptionToleranceTooLarge : public env::CExceptionAt
{
public:
    CExceptionToleranceTooLarge(QString sourceFile, int line) : CExceptionAt(std::move(sourceFile), line) {}
    QString GetDescription() const override;
    QString GetDetails() const override;
};

// The text that begins a build's log lines and messages: a fixed text, or "<record name> " made only
// when a line is written, which most builds never do.
class CAreasLogPrefix
{
public:
    CAreasLogPrefix(QString text) : m_text(std::move(text)), m_made(true) {}
    explicit CAreasLogPrefix(const RecordName& name) : m_name(name) {}
    const QString& Get() const;

private:
    RecordName m_name;
    mutable QString m_text;
    mutable bool m_made = false;
};

// Record ids of an area's edges, normalised so that the start edge, direction and hole order do not
// matter; ordered by length first, then element by element.
using AreasId = std::vector<std::uint32_t>;
struct SAreasIdLess
{
    bool operator()(const AreasId& a, const AreasId& b) const noexcept
    {
        if (a.size() != b.size())
            return a.size() < b.size();
        return a < b;
    }
};

// The faces of one assembled set as (edge record id, first vertex, signed count) runs; record id 0 is
// the set's added-points edge, whose vertices (node first, no closing node) are the points.
struct SVector_AreasCatalyst
{
    struct SEntry
    {
        std::uint32_t id = 0;
        std::uint16_t first = 0;
        std::int16_t count = 0;
        friend bool operator==(const SEntry&, const SEntry&) = default;
    };
    std::vector<std::vector<SEntry>> faces;
    std::vector<geo::SCylPoint> points;
};

// With a memory resource, so that the loader can draw the nodes from its arena.
using EdgesByRecordId = std::pmr::map<std::uint32_t, CVector_Edge*>;
// Hashed: every area looks up each of its edges, and a tree of a cell's edges missed the cache at each level.
using RecordIdsByEdge = std::pmr::unordered_map<const CVector_Edge*, std::uint32_t>;

// The edges of an EdgesByRecordId laid out flat by rising record id, for the feature records' pointers:
// a search over one block of ids, where the tree's search missed the cache at every level.
class CEdgeTable
{
public:
    // The table holds the map's edges until the map changes, and knows it by its address.
    void Fill(const EdgesByRecordId& edges);
    void Clear() noexcept;
    bool IsOf(const EdgesByRecordId& edges) const noexcept { return m_source == &edges; }

    std::size_t GetCount() const noexcept { return m_ids.size(); }
    std::uint32_t GetId(std::size_t k) const noexcept { return m_ids[k]; }
    CVector_Edge* GetEdge(std::size_t k) const noexcept { return m_edges[k]; }
    // The place of the id, GetCount() when there is none.
    std::size_t Find(std::uint32_t id) const noexcept;

private:
    const EdgesByRecordId* m_source = nullptr;
    std::vector<std::uint32_t> m_ids;
    std::vector<CVector_Edge*> m_edges;
    // By id less the first id, the id's place or GetCount(); empty when the ids are too sparse for it.
    std::vector<std::uint32_t> m_places;
};

// One simple ring as runs of edge vertices.
class CVector_Area : public arch::CObject, public vc::CFace
{
    ARCH_DECLARE_SERIAL(CVector_Area)
public:
    CVector_Area() = default;

    // Schema byte 1, reference count, a zero word, the cached rectangle, the entry count and per entry
    // the edge object, first vertex and count. Edge counts are not raised on loading (the edges restore
    // their own); a count the remaining bytes cannot hold is refused before anything is allocated.
    void Serialize(arch::CArchive& ar) override;
    void OnLoadAbandoned() noexcept override;
    void DumpText(QTextStream& out, int indent, unsigned flags) const;

    // While the face is built: the first entry's vertex and count rewritten in place, when a run that
    // closes the ring joins it. The edge and its reference stay.
    void ReplaceFirstEdgeUse(std::uint16_t start, std::int16_t count);

    // The ring's cached rectangle, filled while the face is built.
    void IncludeInBounds(const geo::SCylPoint& p) { SetCachedBounds(vc::WithPoint(GetCachedBounds(), p)); }
    // The same for n positions at(k) in turn.
    template <class At> void IncludeInBounds(std::size_t n, const At& at)
    {
        if (n == 0)
            return;
        std::size_t k = 0;
        for (; k < n && GetCachedBounds().IsEmpty(); ++k)
            IncludeInBounds(at(k));
        if (const auto all = vc::WithPlainPoints(GetCachedBounds(), n - k, [&](std::size_t j) { return at(k + j); }))
        {
            SetCachedBounds(*all);
            return;
        }
        for (; k < n; ++k)
            IncludeInBounds(at(k));
    }
};

class CVector_Areas : public arch::CObject, public vc::CReferenceCount<CVector_Areas>
{
    ARCH_DECLARE_SERIAL(CVector_Areas)
public:
    CVector_Areas() = default;
    // Replays the entry, or simple construction for an empty entry; falls back to full assembly when
    // that gives no face. Throws "Invalid parameter" for bad sizes and "Failed to find edge" for an
    // entry naming an edge that the map lacks or holds as null.
    CVector_Areas(const std::vector<CVector_Edge*>& vVEs, const std::vector<std::uint8_t>& vVFs,
                  const EdgesByRecordId& edgesById, std::shared_ptr<const SVector_AreasCatalyst> catalyst,
                  bool retry, int lonSpacing, int latSpacing, pmx::CLogger& log,
                  const CAreasLogPrefix& prefix, const bool* cancel);
    // Full assembly.
    CVector_Areas(const std::vector<CVector_Edge*>& vVEs, const std::vector<std::uint8_t>& vVFs, bool retry,
                  int lonSpacing, int latSpacing, pmx::CLogger& log, const CAreasLogPrefix& prefix, const bool* cancel);
    ~CVector_Areas() override;

    // The set standing for absent area geometry; never counted or deleted.
    static CVector_Areas& Null();

    const geo::SCylRect& GetBoundingCylRect() const noexcept { return m_rect; }
    const std::vector<CVector_Area*>& GetAreas() const noexcept { return m_areas; }

    // The entry that replays this set, or empty when the set is one ring of whole edges (which simple
    // construction rebuilds exactly). Edges missing from the map are named 0 and their vertices copied.
    std::shared_ptr<SVector_AreasCatalyst> MakeCatalyst(const RecordIdsByEdge& ids) const;

    class CAreaIterator
    {
    public:
        explicit CAreaIterator(const CVector_Areas& areas)
            : m_areas(&areas), m_count(static_cast<int>(areas.m_areas.size()))
        {
        }
        bool Next() { return ++m_index < m_count; }
        CVector_Area* GetArea() const { return m_areas->m_areas[static_cast<std::size_t>(m_index)]; }

    private:
        const CVector_Areas* m_areas;
        int m_index = -1;
        int m_count;
    };

    // Schema byte 1, reference count, face count and faces, rectangle. The count comes back as stored.
    void Serialize(arch::CArchive& ar) override;
    void OnLoadAbandoned() noexcept override;
    void DumpText(QTextStream& out, int indent, unsigned flags) const;

private:
    struct SBuild;
    void CheckInputs(const std::vector<CVector_Edge*>& vVEs, const std::vector<std::uint8_t>& vVFs) const;
    void BuildSimple(const std::vector<CVector_Edge*>& vVEs, const std::vector<std::uint8_t>& vVFs,
                     pmx::CLogger& log, const CAreasLogPrefix& prefix);
    void BuildFromCatalyst(const SVector_AreasCatalyst& catalyst, const EdgesByRecordId& edgesById,
                           const CAreasLogPrefix& prefix);
    void BuildFull(const std::vector<CVector_Edge*>& vVEs, const std::vector<std::uint8_t>& vVFs, bool retry,
                   int lonSpacing, int latSpacing, pmx::CLogger& log, const CAreasLogPrefix& prefix,
                   const bool* cancel);
    void FinishBounds();
    void ReleaseAreas() noexcept;

    std::vector<CVector_Area*> m_areas;
    geo::SCylRect m_rect;
};

// Normalised record ids of the edges; throws "Failed to find edge in map" for an edge the map lacks.
AreasId MakeVector_AreasId(const std::vector<CVector_Edge*>& vVEs, const std::vector<std::uint8_t>& vVFs,
                           const RecordIdsByEdge& ids);
// The same from each edge's record id, given in the edges' order.
AreasId MakeVector_AreasId(const std::vector<CVector_Edge*>& vVEs, const std::vector<std::uint8_t>& vVFs,
                           std::span<const std::uint32_t> edgeIds);

// A set or face reference of an archive (null, a back reference or a new object).
arch::CArchive& operator>>(arch::CArchive& ar, CVector_Areas*& areas);
arch::CArchive& operator>>(arch::CArchive& ar, CVector_Area*& area);
} // namespace s57
