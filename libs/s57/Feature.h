#pragma once
// Chart features: one feature object of a cell with its class, long name, attributes, the features it
// refers to (its slaves) and its geometry, shared with other features through counted vectors. The
// base is abstract; five kinds carry the five primitives. The application derives its station
// features from CFeature_Point.

#include "archive/Object.h"
#include "geo/CylRect.h"
#include "s57/Catalogue.h"
#include "s57/DataRecord.h"
#include "s57/ListOfAttributes.h"
#include "s57/VectorAreas.h"
#include "vc/ReferenceCount.h"
#include "vc/Topology.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <memory_resource>
#include <set>
#include <span>
#include <unordered_map>
#include <vector>

class QTextStream;

namespace pmx
{
class CLogger;
}

namespace s57
{
class CCellCatalyst;
class CFeature;
class CFeatureRecord;
class CPrebuiltAreas;
class CVector_Edge;
class CVector_Point;
class CVector_Sounding;

// Edge flag byte: ORNT in bits 0-1, MASK in 2-3, USAG in 4-5.
inline std::uint8_t MakeEdgeFlags(std::uint8_t ornt, std::uint8_t mask, std::uint8_t usag) noexcept
{
    return static_cast<std::uint8_t>((ornt & 3) | (mask & 3) << 2 | (usag & 3) << 4);
}
inline int EdgeOrientation(std::uint8_t flags) noexcept
{
    return flags & 3;
}
inline int EdgeMask(std::uint8_t flags) noexcept
{
    return flags >> 2 & 3;
}
inline int EdgeUsage(std::uint8_t flags) noexcept
{
    return flags >> 4 & 3;
}

// What the record constructors read; the loader fills what each kind needs. The maps are not owned,
// and the sharing map holds no references of its own (the features that share a set do). They take a
// memory resource so that the loader can draw all their nodes from one arena.
struct SFeatureContext
{
    using FeatureMap = std::pmr::multimap<LongForeignPointer, CFeature*>;
    using PointMap = std::pmr::unordered_map<std::uint32_t, CVector_Point*>;
    using SoundingMap = std::pmr::unordered_map<std::uint32_t, CVector_Sounding*>;
    using AreasMap = std::pmr::map<AreasId, CVector_Areas*, SAreasIdLess>;

    const FeatureMap* features = nullptr;
    const CFeatureRecord* record = nullptr;
    pmx::CLogger* log = nullptr;
    // Points.
    const PointMap* isolatedNodes = nullptr;
    const PointMap* connectedNodes = nullptr;
    // Soundings; points also look here for an isolated node given by 3-D points.
    const SoundingMap* soundings = nullptr;
    // Lines and areas; the pointers are looked up in the table when it was filled from this map.
    const EdgesByRecordId* edges = nullptr;
    const CEdgeTable* edgeTable = nullptr;
    // Areas.
    const RecordIdsByEdge* edgeIds = nullptr;
    AreasMap* areas = nullptr;
    std::shared_ptr<const CCellCatalyst> catalyst;
    std::shared_ptr<const std::set<std::uint32_t>> changedEdges;
    std::shared_ptr<CCellCatalyst> recordCatalyst;
    bool retry = false;
    int lonSpacing = 0;
    int latSpacing = 0;
    const bool* cancel = nullptr;
    // Sets built ahead, looked up by the record's offset in the cell's bytes.
    CPrebuiltAreas* prebuiltAreas = nullptr;
    std::uint32_t recordOffset = 0;
};

enum : int
{
    ePrimitiveNone = 0,
    ePrimitivePoint = 1,
    ePrimitiveLine = 2,
    ePrimitiveArea = 3,
    ePrimitiveSounding = 4
};

// Dump flag of features: class and attributes (the vector flags add geometry and counts).
enum : unsigned
{
    eDumpClass = 0x01
};

class CFeature : public arch::CObject, public vc::CReferenceCount<CFeature>
{
    ARCH_DECLARE_DYNAMIC(CFeature)
public:
    ~CFeature() override;

    // Schema byte 1, reference count, class, long name, attributes, slave count and slaves. Loaded
    // counts are kept as stored; the working values return to 0.
    void Serialize(arch::CArchive& ar) override;
    void OnLoadAbandoned() noexcept override;
    virtual int GetPrimitive() const = 0;
    virtual bool IsGroup1() const { return false; }
    virtual bool IsCoverage() const { return false; }
    virtual bool IsNoCoverage() const { return false; }
    virtual bool IntersectsRect(const geo::SCylRect& rect) const;
    virtual void DumpText(QTextStream& out, int indent, unsigned flags) const;

    ObjectCode GetObjectClass() const noexcept { return m_objectClass; }
    const LongForeignPointer& GetLongName() const noexcept { return m_longName; }
    const CListOfAttributes& GetAttributes() const noexcept { return m_attributes; }
    // For the attributes derived after a load.
    CListOfAttributes& GetAttributes() noexcept { return m_attributes; }
    bool HasSlaveArray() const noexcept { return m_slaves != nullptr; }
    int GetSequenceNumber() const noexcept { return m_sequence; }
    void SetSequenceNumber(int number) noexcept { m_sequence = number; }
    int GetWorkingValue(int which) const noexcept { return m_working[which & 1]; }
    void SetWorkingValue(int which, int value) noexcept { m_working[which & 1] = value; }
    // The working value as a presentation library's look-up cache word, which the draw thread reads and
    // writes without a lock.
    std::atomic_ref<int> GetCacheWord(int which) noexcept { return std::atomic_ref<int>(m_working[which & 1]); }

    class CSlaveIterator
    {
    public:
        explicit CSlaveIterator(const CFeature& feature) : m_next(feature.m_slaves.get()) {}
        bool Next()
        {
            if (!m_next || !*m_next)
                return false;
            m_current = *m_next++;
            return true;
        }
        CFeature* GetSlave() const noexcept { return m_current; }

    private:
        CFeature* const* m_next;
        CFeature* m_current = nullptr;
    };

protected:
    CFeature() = default;
    // Class, long name, attributes and slaves from the record.
    explicit CFeature(const SFeatureContext& context);
    void SetLongName(const LongForeignPointer& name) noexcept { m_longName = name; }

private:
    void ReleaseSlaves() noexcept;

    ObjectCode m_objectClass = 0;
    std::unique_ptr<CFeature*[]> m_slaves;
    LongForeignPointer m_longName;
    CListOfAttributes m_attributes;
    int m_working[2] = {0, 0};
    int m_sequence = 0;
};

class CFeature_NoGeo : public CFeature
{
    ARCH_DECLARE_SERIAL(CFeature_NoGeo)
public:
    CFeature_NoGeo() = default;
    explicit CFeature_NoGeo(const SFeatureContext& context) : CFeature(context) {}
    int GetPrimitive() const override { return ePrimitiveNone; }
};

class CFeature_Point : public CFeature
{
    ARCH_DECLARE_SERIAL(CFeature_Point)
public:
    CFeature_Point();
    explicit CFeature_Point(const SFeatureContext& context);
    // Class 0 and the given name; a null vector stands for the shared null one.
    CFeature_Point(const LongForeignPointer& name, CVector_Point* point);
    ~CFeature_Point() override;

    CVector_Point& GetPoint() const noexcept { return *m_point; }
    int GetPrimitive() const override { return ePrimitivePoint; }
    bool IntersectsRect(const geo::SCylRect& rect) const override;
    void DumpText(QTextStream& out, int indent, unsigned flags) const override;
    void Serialize(arch::CArchive& ar) override;
    void OnLoadAbandoned() noexcept override;

private:
    CVector_Point* m_point;
};

class CFeature_Sounding : public CFeature
{
    ARCH_DECLARE_SERIAL(CFeature_Sounding)
public:
    CFeature_Sounding();
    explicit CFeature_Sounding(const SFeatureContext& context);
    ~CFeature_Sounding() override;

    CVector_Sounding& GetSounding() const noexcept { return *m_sounding; }
    const geo::SCylRect& GetBoundingCylRect() const;
    int GetPrimitive() const override { return ePrimitiveSounding; }
    bool IntersectsRect(const geo::SCylRect& rect) const override;
    void DumpText(QTextStream& out, int indent, unsigned flags) const override;
    void Serialize(arch::CArchive& ar) override;
    void OnLoadAbandoned() noexcept override;

private:
    CVector_Sounding* m_sounding;
};

// The edges of a line or area with one flag byte each.
class CFeatureEdges
{
public:
    const std::vector<CVector_Edge*>& GetEdges() const noexcept { return m_edges; }
    const std::vector<std::uint8_t>& GetEdgeFlags() const noexcept { return m_flags; }

protected:
    CFeatureEdges() = default;
    ~CFeatureEdges();
    CFeatureEdges(const CFeatureEdges&) = delete;
    CFeatureEdges& operator=(const CFeatureEdges&) = delete;
    // Stores or loads the two counts and lists. A count the bytes left cannot hold, or a flag count
    // other than the edge count, is refused.
    void SerializeEdges(arch::CArchive& ar);
    void DumpEdges(QTextStream& out, int indent, unsigned flags, bool area) const;
    // Appends the edges, each with a reference taken, and their flags; an edge with USAG 3 only when
    // `keepTruncated`.
    void TakeEdges(const std::vector<CVector_Edge*>& edges, const std::vector<std::uint8_t>& flags,
                   bool keepTruncated);

    std::vector<CVector_Edge*> m_edges;
    std::vector<std::uint8_t> m_flags;
};

class CFeature_Line : public CFeature, public CFeatureEdges
{
    ARCH_DECLARE_SERIAL(CFeature_Line)
public:
    CFeature_Line() = default;
    explicit CFeature_Line(const SFeatureContext& context);

    const geo::SCylRect& GetBoundingCylRect() const noexcept { return m_rect; }
    int GetPrimitive() const override { return ePrimitiveLine; }
    bool IntersectsRect(const geo::SCylRect& rect) const override;
    void DumpText(QTextStream& out, int indent, unsigned flags) const override;
    void Serialize(arch::CArchive& ar) override;
    void OnLoadAbandoned() noexcept override;

    class CEdgeIterator
    {
    public:
        CEdgeIterator(const CFeature_Line& line, bool forward, const geo::SCylRect& filter);
        bool Next();
        CVector_Edge* GetEdge() const;
        bool IsForward() const;
        int GetMask() const { return EdgeMask(Flags()); }
        int GetUsage() const { return EdgeUsage(Flags()); }

    private:
        std::uint8_t Flags() const { return m_line->m_flags[static_cast<std::size_t>(m_index)]; }
        const CFeature_Line* m_line;
        geo::SCylRect m_filter;
        int m_index;
        bool m_forward;
    };

    // The line's positions in order, each shared node once between edges that follow on.
    class CPositionIterator
    {
    public:
        CPositionIterator(const CFeature_Line& line, bool forward, const geo::SCylRect& filter);
        bool Next();
        geo::SCylPoint GetPosition() const { return m_vertices ? m_vertices->GetPoint() : geo::SCylPoint{}; }

    private:
        const CFeature_Line* m_line;
        geo::SCylRect m_filter;
        int m_index;
        bool m_forward;
        std::unique_ptr<vc::CEdgeVertexIterator> m_vertices;
    };

private:
    geo::SCylRect m_rect;
};

class CFeature_Area : public CFeature, public CFeatureEdges
{
    ARCH_DECLARE_SERIAL(CFeature_Area)
public:
    CFeature_Area();
    explicit CFeature_Area(const SFeatureContext& context);
    ~CFeature_Area() override;

    CVector_Areas& GetAreas() const noexcept { return *m_areas; }
    const geo::SCylRect& GetBoundingCylRect() const noexcept { return m_areas->GetBoundingCylRect(); }
    int GetPrimitive() const override { return ePrimitiveArea; }
    bool IsGroup1() const override { return m_group1; }
    bool IsCoverage() const override;
    bool IsNoCoverage() const override;
    bool IntersectsRect(const geo::SCylRect& rect) const override;
    void DumpText(QTextStream& out, int indent, unsigned flags) const override;
    void Serialize(arch::CArchive& ar) override;
    void OnLoadAbandoned() noexcept override;

    class CEdgeIterator
    {
    public:
        CEdgeIterator(const CFeature_Area& area, bool forward, const geo::SCylRect& filter);
        bool Next();
        CVector_Edge* GetEdge() const;
        bool IsForward() const;
        int GetMask() const { return EdgeMask(Flags()); }
        int GetUsage() const { return EdgeUsage(Flags()); }

    private:
        std::uint8_t Flags() const { return m_area->m_flags[static_cast<std::size_t>(m_index)]; }
        const CFeature_Area* m_area;
        geo::SCylRect m_filter;
        int m_index;
        int m_end;
        bool m_forward;
    };

private:
    CVector_Areas* m_areas;
    bool m_group1 = false;
};

// Whether an edge with USAG 3 (exterior truncated by the data limit) stays in an area of the class.
bool KeepsTruncatedEdges(ObjectCode objectClass);

// The edges named by the feature record's FSPT pointers, with their flag bytes (MakeEdgeFlags of ORNT,
// MASK and USAG; unreadable or 255 give 0); unknown ids are left out. Fields of fixed-width groups are
// read as bytes, others by the field walk, ReadSpatialPointersByField, which gives the same lists. With
// `ids`, each edge's record id too, as the pointer named it.
void ReadSpatialPointers(const SFeatureContext& context, std::vector<CVector_Edge*>& edges,
                         std::vector<std::uint8_t>& flags, std::vector<std::uint32_t>* ids = nullptr);
void ReadSpatialPointersByField(const SFeatureContext& context, std::vector<CVector_Edge*>& edges,
                                std::vector<std::uint8_t>& flags, std::vector<std::uint32_t>* ids = nullptr);
// The record ids of the pointers ReadSpatialPointers would look up, in order, with their flag bytes: what
// it reads of the record alone, before the edges are known. It throws where ReadSpatialPointers would.
void ReadSpatialPointerIds(const CFeatureRecord& record, std::vector<std::uint32_t>& ids,
                           std::vector<std::uint8_t>& flags);
// The lists ReadSpatialPointers gives for a record whose ReadSpatialPointerIds are these, with these edges.
void ResolveSpatialPointerIds(std::span<const std::uint32_t> ids, std::span<const std::uint8_t> idFlags,
                              const EdgesByRecordId& edgeMap, const CEdgeTable* table,
                              std::vector<CVector_Edge*>& edges, std::vector<std::uint8_t>& flags);
} // namespace s57
