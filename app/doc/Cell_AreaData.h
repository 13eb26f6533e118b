#pragma once
// The station data of one area: an S-57 cell whose tide objects become station features, with the area
// number, the data version and, for each secondary port or stream, the station it is predicted from.

#include "core/AreaNumber.h"
#include "s57/Cell.h"

#include <QString>

#include <cstdint>
#include <map>

namespace hv
{
class CFeature_Point;

// Enters the station data attribute 45000 ("ostrhv") in the attribute catalogue; nothing when present.
void RegisterStationAttribute();

class CCell_AreaData : public s57::CCell
{
    ARCH_DECLARE_SERIAL(CCell_AreaData)
public:
    // Area -1 and version 0 until read from an archive.
    CCell_AreaData() : m_area(-1) {}
    CCell_AreaData(CAreaNumber area, std::int32_t dataVersion) : m_area(area), m_dataVersion(dataVersion) {}

    // The base cell, the schema byte 1, the data version, the area and the reference map with every
    // station stored as an object; loading accepts only station features in the map.
    void Serialize(arch::CArchive& ar) override;

    // Link records: the first FFPT station is the reference of every further one.
    s57::CFeature* CreateFeature_NoGeo(const s57::SFeatureContext& context) override;
    // T_HMON, T_NHMN and TS_PNH become stations; any other class nothing.
    s57::CFeature* CreateFeature_Point(const s57::SFeatureContext& context) override;
    s57::CFeature* CreateFeature_Line(const s57::SFeatureContext&) override { return nullptr; }
    s57::CFeature* CreateFeature_Area(const s57::SFeatureContext&) override { return nullptr; }
    s57::CFeature* CreateFeature_Sounding(const s57::SFeatureContext&) override { return nullptr; }

    const CAreaNumber& GetArea() const { return m_area; }
    std::int32_t GetDataVersion() const { return m_dataVersion; }
    QString GetAreaShortName() const { return m_area.GetShortName(); }
    QString GetAreaLongName() const { return m_area.GetLongName(); }
    // Null for a station that is predicted on its own.
    const CFeature_Point* GetReferenceFeature(const CFeature_Point* station) const;
    const std::map<const CFeature_Point*, const CFeature_Point*>& GetReferenceMap() const { return m_references; }
    // While the cell's own Serialize reads it: the only cell its features may name as theirs.
    bool IsLoading() const { return m_loading; }

private:
    CAreaNumber m_area;
    std::int32_t m_dataVersion = 0;
    std::map<const CFeature_Point*, const CFeature_Point*> m_references;
    bool m_loading = false;
};
} // namespace hv
