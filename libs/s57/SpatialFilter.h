#pragma once
// The selection a spatial request carries: the area, the display scale and the rules that decide,
// from a cell's compilation scale and product, which kind of its features is wanted at all.

#include "geo/CylRect.h"
#include "s57/CellDirectory.h"
#include "s57/DataRecord.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace s57
{
class CSencAreaInterest;

class CSpatialFilter
{
public:
    // (code, kind): kind 0 plain, 2 opening, 1 closing.
    using LevelBracket = std::pair<std::uint16_t, std::int32_t>;
    using CellSet = std::set<SCellKey>;
    // Per cell, the long names of the features a request is about.
    using CellEntry = std::set<LongForeignPointer>;
    using CellEntries = std::map<SCellKey, CellEntry>;

    CSpatialFilter() = default;

    // The feature kind (0..4) wanted from a cell of the compilation scale and product; 0 means the cell
    // is not wanted. A scale of 0 or 1 stands for a cell without a usable scale.
    int Classify(std::uint32_t compilationScale, std::uint8_t product) const;
    // The same for a directory entry's scale and product; no entry stands for scale 1 and no product.
    int Classify(const CCellDirectoryEntry* entry) const;

    std::uint32_t GetFullThreshold(std::uint32_t compilationScale) const;
    std::uint32_t GetGroup1Threshold(std::uint32_t compilationScale) const;
    std::uint32_t GetCoverageThreshold(std::uint32_t compilationScale) const;

    // The detail level n gives the factor (n - 1)^2 / 9 + 1.
    void SetScaleFactor(unsigned level);
    void SetAllLights(bool allLights) { m_allLights = allLights; }
    // Codes with a level in the low byte and a marker in the high byte; marker 1 levels above a later,
    // lower marker-1 level open a bracket that closes once a lower level is reached.
    void SetLevelBrackets(const std::vector<std::uint16_t>& codes);
    // An empty or missing container is replaced by the shared empty one.
    void SetCellSet(std::shared_ptr<const CellSet> set, bool includes);
    void SetCellEntries(std::shared_ptr<const CellEntries> entries, std::uint8_t entriesMode);
    // With a set: the cell passes when its being in the set equals includes; with none, unless includes.
    bool PassesCellSet(const SCellKey& key) const;
    // The key's entry, or the shared empty one.
    const CellEntry& GetCellEntry(const SCellKey& key) const;
    bool GetCellSetIncludes() const { return m_cellSetIncludes; }
    std::uint8_t GetCellEntriesMode() const { return m_cellEntriesMode; }
    void SetZoomFactors(double group1, double coverage)
    {
        m_group1Zoom = group1;
        m_coverageZoom = coverage;
    }

    // The chart view asking, which the cell store's iterator holds cells for; null for none.
    CSencAreaInterest* callerValue = nullptr;
    // 0 everything, 1 by scale, 2 coverage only, 3 by scale with overlays, 4 coverage always.
    std::int32_t mode = 0;
    geo::SCylRect area = geo::SCylRect::World();
    std::uint32_t scale = 1;
    std::uint8_t option1 = 0;
    std::uint8_t option2 = 0;

    bool GetAllLights() const { return m_allLights; }
    double GetScaleFactor() const { return m_scaleFactor; }
    double GetGroup1ZoomFactor() const { return m_group1Zoom; }
    double GetCoverageZoomFactor() const { return m_coverageZoom; }
    const std::vector<LevelBracket>& GetLevelBrackets() const { return m_brackets; }

private:
    int Full() const { return m_allLights ? 4 : 3; }

    bool m_allLights = false;
    std::vector<LevelBracket> m_brackets;
    double m_scaleFactor = 1.0;
    std::shared_ptr<const CellSet> m_cellSet;
    bool m_cellSetIncludes = false;
    std::shared_ptr<const CellEntries> m_cellEntries;
    std::uint8_t m_cellEntriesMode = 0;
    double m_group1Zoom = 4.0;
    double m_coverageZoom = 400.0;
};

// "Group 1 Zoom Factor" (4.0) and "Coverage Zoom Factor" (400.0) of the machine-wide "S57 Chart
// Settings", each written with its default when missing.
void ReadChartZoomFactors(double& group1, double& coverage);
} // namespace s57
