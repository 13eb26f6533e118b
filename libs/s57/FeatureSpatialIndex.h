#pragma once
// Which features of a cell may meet a rectangle, answered without walking the cell: a fixed tree of
// 1024 nodes over the cell's extent (two children per node, alternately halving longitude and
// latitude), each node's features one contiguous run of the cell's feature list. Node 0 holds what
// lies outside the extent or reaches out of it (lights whose beam or sectors cross the margin bands),
// so a request beside the cell still finds them. Requests go through three abstract iterators: usages,
// then cells, then features.

#include "geo/CylRect.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace arch
{
class CArchive;
}

namespace s57
{
class CCellDirectoryEntry;
class CFeature;
struct SUsage;

// What a feature request returns from a cell.
enum EFeatureKind : int
{
    eKindNone = 0,
    // Coverage features only.
    eKindCoverage = 1,
    // Group 1 features, coverage features and collection objects (C_AGGR, C_ASSO).
    eKindGroup1 = 2,
    // Every feature, directional lights reaching beyond the cell included.
    eKindDirectional = 3,
    // Every feature with every light reach.
    eKindAll = 4
};

class CSpatialIterator_Features
{
public:
    CSpatialIterator_Features() = default;
    virtual ~CSpatialIterator_Features() = default;
    CSpatialIterator_Features(const CSpatialIterator_Features&) = delete;
    CSpatialIterator_Features& operator=(const CSpatialIterator_Features&) = delete;
    // Called before the first access; false at the end.
    virtual bool Next() = 0;
    virtual CFeature* GetFeature() const = 0;
};

class CSpatialIterator_Cells
{
public:
    CSpatialIterator_Cells() = default;
    virtual ~CSpatialIterator_Cells() = default;
    CSpatialIterator_Cells(const CSpatialIterator_Cells&) = delete;
    CSpatialIterator_Cells& operator=(const CSpatialIterator_Cells&) = delete;
    // The next cell that meets the area.
    virtual bool Next() = 0;
    virtual const CCellDirectoryEntry& GetDirectoryEntry() const = 0;
    // Owned by this iterator; the cell is loaded on demand.
    virtual CSpatialIterator_Features* GetFeatures() = 0;
};

class CSpatialIterator_Usages
{
public:
    CSpatialIterator_Usages() = default;
    virtual ~CSpatialIterator_Usages() = default;
    CSpatialIterator_Usages(const CSpatialIterator_Usages&) = delete;
    CSpatialIterator_Usages& operator=(const CSpatialIterator_Usages&) = delete;
    virtual bool Next() = 0;
    virtual SUsage GetUsage() const = 0;
    // Owned by this iterator.
    virtual CSpatialIterator_Cells* GetCells() = 0;
    // True on the pass that returns only the cells wanted for Group 1 features.
    virtual bool IsGroup1Pass() const = 0;
};

class CFeatureSpatialIndex
{
public:
    static constexpr int NodeCount = 1024;
    static constexpr int Columns = 32;
    static constexpr int Rows = 16;
    // The most features whose positions the stored 16-bit node offsets can name.
    static constexpr std::size_t MaxStoredFeatures = 65535;

    CFeatureSpatialIndex() = default;
    virtual ~CFeatureSpatialIndex() = default;

    // Builds the tree over the features and reorders the list so that each node's features are one run;
    // the list must stay as it is while the index is used. previous, when given, gets for each position
    // of the list the position its feature had before.
    void Build(std::vector<CFeature*>& features, geo::SCylRect extent, std::vector<std::uint32_t>* previous = nullptr);
    // Kinds 1 and 2 test the extent, 3 the directional rectangle, 4 the outer rectangle.
    bool MayIntersect(const geo::SCylRect& rect, int kind) const;
    // The node's rectangle; returns its depth, -1 for node 0 (whose rectangle is the outer one).
    int GetNodeRect(geo::SCylRect& rect, int node) const;
    // Column 0..31 and row 0..15 of the deepest level holding the position.
    void GetGridCell(const geo::SCylPoint& p, int& column, int& row) const;
    // Schema byte, three rectangles and the node offsets; the feature list is the cell's, stored by it in
    // index order. Storing a list beyond MaxStoredFeatures, and loading offsets that do not fit the
    // list, throw win::CArchiveException with the index left as it was.
    void Serialize(arch::CArchive& ar, std::vector<CFeature*>& features);

    // Fills the bit-spreading tables; they are also filled on first use.
    static void BuildMortonTables();

    const geo::SCylRect& GetExtent() const noexcept { return m_extent; }
    const geo::SCylRect& GetOuterRect() const noexcept { return m_outer; }
    const geo::SCylRect& GetDirectionalRect() const noexcept { return m_directional; }
    // Features of node k are positions offsets[k] .. offsets[k + 1] - 1.
    const std::vector<std::uint32_t>& GetNodeOffsets() const noexcept { return m_offsets; }
    // The number of nodes in use (highest node + 1), 0 before a build.
    int GetNodesInUse() const noexcept { return m_offsets.empty() ? 0 : static_cast<int>(m_offsets.size()) - 1; }

    class CFeatureIterator : public CSpatialIterator_Features
    {
    public:
        CFeatureIterator(const CFeatureSpatialIndex& index, const geo::SCylRect& rect, int kind);
        bool Next() override;
        CFeature* GetFeature() const override { return m_current; }

    private:
        bool NextNode();
        bool Accepts(std::uint32_t position) const;
        void EnterNode(int node);

        geo::SCylRect m_rect;
        int m_kind;
        const CFeatureSpatialIndex* m_index;
        CFeature* m_current = nullptr;
        // 0 the start node, 1 its ancestors, 2 node 0, 3 the descendants, 4 done.
        int m_phase = 4;
        int m_start = 0;
        int m_node = 0;
        int m_levelFirst = 0;
        int m_levelEnd = 0;
        std::uint32_t m_position = 0;
        std::uint32_t m_end = 0;
    };

private:
    struct SFacts;

    void SetExtent(const geo::SCylRect& extent);
    // The bounds, traits and lights of the list's features, from the facts of each in list order.
    void ClearBounds(std::size_t count);
    void Keep(const SFacts& facts);
    void MakeBounds();
    int GetNodeOfRect(const geo::SCylRect& rect) const;

    geo::SCylRect m_extent;
    geo::SCylRect m_outer;
    geo::SCylRect m_directional;
    std::int32_t m_centreLon = 0;
    std::uint32_t m_width = 1;
    std::int32_t m_height = 1;
    // 32-bit in memory so that any list can be indexed; the stored form is 16-bit.
    std::vector<std::uint32_t> m_offsets;
    std::vector<CFeature*>* m_features = nullptr;
    // Per list position, everything the reach test can say yes to, so that most features are passed
    // over with one rectangle test, and what the kinds and the reach test read from the feature, so
    // that a query need not touch the feature itself; made at build and load, never stored.
    std::vector<geo::SCylRect> m_bounds;
    std::vector<std::uint8_t> m_traits;
    struct SLightReach
    {
        geo::SCylPoint position;
        geo::SCylRect range;
    };
    std::unordered_map<std::uint32_t, SLightReach> m_lights;
};

// An int32 count, then one object reference per feature. Loading refuses a count the remaining bytes
// cannot hold and takes references to objects of any class derived from CFeature.
void SerializeFeatureList(arch::CArchive& ar, std::vector<CFeature*>& features);
} // namespace s57
