#pragma once
// Facts that chart symbols need but a cell does not state, worked out once after a load and stored as
// the program's own attributes (codes 45102 to 45115) on features, point vectors and edges: floating
// aids, ranks and overlaps of lights at one point, depths under obstructions, the depths on both sides
// of an edge, line mid-points and the coverage's scale and name. Drawing then only reads attributes.

#include "geo/CylRect.h"
#include "pvc/Distance.h"

#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <utility>
#include <vector>

namespace s57
{
class CCell;
class CFeature;
class CFeature_Area;
class CFeature_Line;
class CFeature_Point;
class CVector_Edge;

// The program's attribute codes of the derived facts.
enum : std::uint16_t
{
    eAttrFloating = 45102,          // floatv
    eAttrMinGroup1Depth = 45103,    // mndepd
    eAttrMaxLeastDepth = 45105,     // mxldep
    eAttrExtendedArc = 45106,       // xarcrd
    eAttrMultipleLights = 45107,    // muuslt
    eAttrMidPoint = 45108,          // midpnt
    eAttrCompilationScale = 45109,  // cscale
    eAttrOfficial = 45110,          // officl
    eAttrCellName = 45111,          // celnam
    eAttrMinLeastDepth = 45113,     // mnldep
    eAttrEdgeDepths = 45114,        // depedg
    eAttrLightRangeRank = 45115     // musltr
};

// A depth that no feature has set.
inline const pvc::CDistance UnsetDepth(1000000.0, pvc::CDistance::Metres);

// What the features met so far say about one edge.
struct SEdgeDepthInfo
{
    pvc::CDistance contour = UnsetDepth;
    pvc::CDistance sideA = UnsetDepth;
    pvc::CDistance sideB = UnsetDepth;
    bool land = false;
    bool shorelineConstruction = false;
    bool waterBody = false;
    // A depth area or contour runs along it: it gets its mid-point unless it has one.
    bool midPoint = false;
    // Where the mid-point of a contour line with this edge alone waits in the caller's store (0: none).
    // The edge then takes that point rather than measuring itself, in the same block as its depths.
    std::uint32_t lineMidPoint = 0;
};
// The edges met so far with what is known about each, in the order they were first met. A cell has tens of
// thousands of edges: one flat array of entries and one of slots, instead of a node for each.
class CEdgeDepthTable
{
public:
    using Entry = std::pair<CVector_Edge*, SEdgeDepthInfo>;

    // The edge's entry, added with nothing known when it is new.
    SEdgeDepthInfo& operator[](CVector_Edge* edge);
    std::vector<Entry>::const_iterator begin() const noexcept { return m_entries.begin(); }
    std::vector<Entry>::const_iterator end() const noexcept { return m_entries.end(); }
    std::size_t size() const noexcept { return m_entries.size(); }

private:
    std::size_t Slot(const CVector_Edge* edge) const noexcept;
    void Grow();

    std::vector<Entry> m_entries;
    // Open addressing, a power of two long and at most half full: an entry's index + 1, or 0 for none.
    std::vector<std::uint32_t> m_slots;
};

using Group1Set = std::set<const CFeature*>;

// The part of the derivation that reads each feature and its geometry alone, never the features' order nor
// the cell's index: what the walk asks of each feature, the lines' mid-points (written), and the faces'
// bounds that the underlying depths read. A load runs it while the cell's lists are made and the index,
// which reorders the discrete features, is built: it keeps a list of its own.
class CDerivedAttributesAhead
{
public:
    // Of the cell's features as they stand: the dependent ones, then the discrete ones.
    explicit CDerivedAttributesAhead(const CCell& cell);
    // Of these features, in any order.
    explicit CDerivedAttributesAhead(std::vector<CFeature*> features);
    ~CDerivedAttributesAhead();
    CDerivedAttributesAhead(const CDerivedAttributesAhead&) = delete;
    CDerivedAttributesAhead& operator=(const CDerivedAttributesAhead&) = delete;

    // On the load's threads when the cell is big. Writes only the lists of line features other than
    // lights, and the faces' and edges' kept bounds; reads no light's list.
    void Run();

private:
    friend void AddDerivedAttributes(CCell&, const Group1Set&, const QString&, bool, CDerivedAttributesAhead&,
                                     std::span<const std::uint32_t>);
    struct SData;
    std::unique_ptr<SData> m_data;
};

// Runs every derivation over the loaded cell. group1 holds its discrete Group 1 features; the official
// flag is set for cells whose name does not begin with a digit.
void AddDerivedAttributes(CCell& cell, const Group1Set& group1, const QString& cellName, bool official);
// The same with the part worked out ahead (run now unless it has run). positions[k] is where the cell's
// feature k (counting the dependent ones, then the discrete ones) stands in ahead's list; empty when the
// lists are in the same order. A list of other features is refused (std::logic_error).
void AddDerivedAttributes(CCell& cell, const Group1Set& group1, const QString& cellName, bool official,
                          CDerivedAttributesAhead& ahead, std::span<const std::uint32_t> positions);
// mndepd, mnldep and mxldep of an obstruction, rock or wreck from the features under it.
void AddUnderlyingDepths(CCell& cell, CFeature& feature, const Group1Set& group1);
// midpnt: the point half way along, as latitude and longitude in 1e-7 degree; nothing for zero length.
void AddLineMidpoint(CFeature_Line& line);
void AddEdgeMidpoint(CCell& cell, CVector_Edge& edge);
// Marks the feature's edges (those not truncated by the data limit) as shoreline construction.
void MarkAreaEdges(CEdgeDepthTable& table, const CFeature_Area& area);
void MarkLineEdges(CEdgeDepthTable& table, const CFeature_Line& line);

geo::SCylRect GetFeatureExtent(const CFeature& feature);
bool PointMeetsLine(const CFeature_Point& point, const CFeature_Line& line);
bool PointMeetsArea(const CFeature_Point& point, const CFeature_Area& area);
bool LineMeetsArea(const CFeature_Line& line, const CFeature_Area& area);
// By primitive pair; false with a sounding or a feature without geometry.
bool GeometriesIntersect(const CFeature& a, const CFeature& b);
} // namespace s57
