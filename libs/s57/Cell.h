#pragma once
// One S-57 data set in memory: the data-set values the program needs, its features in two lists (the
// discrete ones, which the spatial index covers, and the dependent ones, reached through their
// masters), the index and the extent. Cells are filled by the loader through the virtual factories, by
// their archive, or from a cell file of the cell store. The application's area-data cell derives from
// this class and relies on the factory order and the archive layout.

#include "archive/Object.h"
#include "geo/CylRect.h"
#include "pvc/DateTime.h"
#include "s57/Agency.h"
#include "s57/FeatureSpatialIndex.h"
#include "s57/ProductUsage.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class QTextStream;

namespace s57
{
class CCellCatalyst;
class CFeature;
class CFeature_Area;
class CFeature_Line;
class CFeature_NoGeo;
class CFeature_Point;
class CFeature_Sounding;
struct SFeatureContext;

class CCell : public arch::CObject
{
    ARCH_DECLARE_SERIAL(CCell)
public:
    CCell() = default;
    ~CCell() override;
    CCell(const CCell&) = delete;
    CCell& operator=(const CCell&) = delete;

    // Schema 6 when storing; 2 to 6 when loading, into an empty cell. Loaded features keep the reference
    // counts their archives hold, and are numbered afterwards; a count other than the holders the cell's
    // archive gives the object is refused (badIndex).
    void Serialize(arch::CArchive& ar) override;
    void OnLoadAbandoned() noexcept override;
    // Counts, the index's rectangles, then every discrete feature and its slaves with their labels.
    virtual void DumpText(QTextStream& out) const;

    // Each returns a new feature with reference count 0; a derived cell may return null.
    virtual CFeature* CreateFeature_NoGeo(const SFeatureContext& context);
    virtual CFeature* CreateFeature_Point(const SFeatureContext& context);
    virtual CFeature* CreateFeature_Line(const SFeatureContext& context);
    virtual CFeature* CreateFeature_Area(const SFeatureContext& context);
    virtual CFeature* CreateFeature_Sounding(const SFeatureContext& context);

    // A cell-store file: two 32-bit header words, then the archive of one cell. File and archive
    // exceptions reach the caller; a failed load leaves the cell empty.
    void LoadFromCellFile(const QString& path);
    // Numbers the discrete features from 1, then the dependent ones; returns the total.
    int NumberFeatures();

    // Takes one reference of the feature into the list.
    void AddDiscreteFeature(CFeature* feature);
    void AddDependentFeature(CFeature* feature);
    // Builds the spatial index over the discrete features and the extent, which it reorders; previous, when
    // given, gets for each discrete feature the position it had before.
    void BuildSpatialIndex(std::vector<std::uint32_t>* previous = nullptr);

    std::int32_t GetCompilationScale() const noexcept { return m_compilationScale; }
    void SetCompilationScale(std::int32_t scale) noexcept { m_compilationScale = scale; }
    SUsage GetUsage() const noexcept { return m_usage; }
    void SetUsage(SUsage usage) noexcept { m_usage = usage; }
    const pvc::CDateTime& GetIssueDate() const noexcept { return m_issueDate; }
    void SetIssueDate(const pvc::CDateTime& date) noexcept { m_issueDate = date; }
    const pvc::CDateTime& GetUpdateApplicationDate() const noexcept { return m_updateApplicationDate; }
    void SetUpdateApplicationDate(const pvc::CDateTime& date) noexcept { m_updateApplicationDate = date; }
    std::uint32_t GetEditionNumber() const noexcept { return m_edition; }
    void SetEditionNumber(std::uint32_t edition) noexcept { m_edition = edition; }
    std::int32_t GetUpdateNumber() const noexcept { return m_update; }
    void SetUpdateNumber(std::int32_t update) noexcept { m_update = update; }
    std::uint8_t GetVerticalDatum() const noexcept { return m_verticalDatum; }
    void SetVerticalDatum(std::uint8_t datum) noexcept { m_verticalDatum = datum; }
    std::uint8_t GetSoundingDatum() const noexcept { return m_soundingDatum; }
    void SetSoundingDatum(std::uint8_t datum) noexcept { m_soundingDatum = datum; }
    std::uint8_t GetPositioningUnits() const noexcept { return m_positioningUnits; }
    void SetPositioningUnits(std::uint8_t units) noexcept { m_positioningUnits = units; }
    std::uint8_t GetDepthUnits() const noexcept { return m_depthUnits; }
    void SetDepthUnits(std::uint8_t units) noexcept { m_depthUnits = units; }
    std::uint8_t GetHeightUnits() const noexcept { return m_heightUnits; }
    void SetHeightUnits(std::uint8_t units) noexcept { m_heightUnits = units; }
    const QString& GetComment() const noexcept { return m_comment; }
    void SetComment(const QString& comment) { m_comment = comment; }
    SAgency GetAgency() const noexcept { return m_agency; }
    void SetAgency(SAgency agency) noexcept { m_agency = agency; }
    const geo::SCylRect& GetExtent() const noexcept { return m_extent; }
    void SetExtent(const geo::SCylRect& extent) noexcept { m_extent = extent; }
    std::int32_t GetMemoryEstimate() const noexcept { return m_memoryEstimate; }
    void SetMemoryEstimate(std::int32_t bytes) noexcept { m_memoryEstimate = bytes; }
    const std::shared_ptr<CCellCatalyst>& GetCatalyst() const noexcept { return m_catalyst; }
    void SetCatalyst(std::shared_ptr<CCellCatalyst> catalyst) { m_catalyst = std::move(catalyst); }

    const std::vector<CFeature*>& GetDiscreteFeatures() const noexcept { return m_discrete; }
    const std::vector<CFeature*>& GetDependentFeatures() const noexcept { return m_dependent; }
    const CFeatureSpatialIndex& GetSpatialIndex() const noexcept { return m_index; }

    // Every dependent feature, then every discrete one; with discreteOnly the discrete ones only. The
    // cell must not change during an iteration.
    class CFeatureIterator
    {
    public:
        CFeatureIterator(const CCell& cell, bool discreteOnly) : m_cell(&cell), m_discreteOnly(discreteOnly) {}
        virtual ~CFeatureIterator() = default;
        bool Next();
        CFeature* GetFeature() const noexcept { return m_current; }

    private:
        const CCell* m_cell;
        CFeature* m_current = nullptr;
        std::ptrdiff_t m_index = -1;
        bool m_discreteOnly;
    };

    // The features of a kind whose reach meets a rectangle, through the cell's index.
    class CFeatureSpatialIterator : public CFeatureSpatialIndex::CFeatureIterator
    {
    public:
        CFeatureSpatialIterator(const CCell& cell, const geo::SCylRect& rect, int kind)
            : CFeatureSpatialIndex::CFeatureIterator(cell.m_index, rect, kind)
        {
        }
    };

private:
    void ReleaseFeatures() noexcept;

    std::int32_t m_compilationScale = 1;
    SUsage m_usage;
    pvc::CDateTime m_issueDate;
    pvc::CDateTime m_updateApplicationDate;
    std::uint32_t m_edition = 1;
    std::int32_t m_update = 0;
    std::uint8_t m_verticalDatum = 0;
    std::uint8_t m_soundingDatum = 0;
    std::uint8_t m_positioningUnits = 1;
    std::uint8_t m_depthUnits = 1;
    std::uint8_t m_heightUnits = 1;
    QString m_comment;
    SAgency m_agency;
    std::vector<CFeature*> m_discrete;
    std::vector<CFeature*> m_dependent;
    CFeatureSpatialIndex m_index;
    geo::SCylRect m_extent;
    std::int32_t m_memoryEstimate = 0;
    std::shared_ptr<CCellCatalyst> m_catalyst;
};
} // namespace s57
