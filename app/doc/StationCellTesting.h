/*
 * Builds the bytes of small S-57 cells record by record as strings, which a test joins and loads
 * in one go. The cell header leads the bytes, since it holds the description the other records are
 * read with. Nodes and features are tied by number: a station names its node by the node's rcid,
 * and a link names stations by their fidn. After loading, a station is looked up by its port
 * number.
 */
#pragma once
// Test station cells written as S-57 bytes and loaded into an area data cell: point stations with their
// attributes and link records naming a reference station.

#include "doc/Cell_AreaData.h"
#include "doc/Feature_Point.h"
#include "pmx/ProgressMonitor.h"
#include "s57/LoadCell.h"
#include "testing/iso8211/S57Writer.h"

#include <cstdint>
#include <functional>
#include <string>

namespace zvtest::stations
{
namespace w = zvtest::s57w;

// The longitude is fixed, so nodes differ in latitude only.
inline std::string Node(std::uint16_t record, std::uint32_t rcid, std::int32_t lat)
{
    // Name 110 with the rcid is the key by which Station's FSPT field finds this node.
    return w::Record(record).Field("VRID", w::Vrid(110, rcid)).Field("SG2D", w::Sg2d({{lat, -10000000}})).Build();
}

inline std::string Feature(std::uint16_t record, std::uint8_t prim, std::uint16_t objl, std::uint32_t fidn,
                           const std::function<void(zvtest::RecordBuilder&)>& more)
{
    w::SFrid frid;
    frid.rcid = record;
    frid.prim = prim;
    frid.objl = objl;
    zvtest::RecordBuilder r = w::Record(record);
    r.Field("FRID", w::Frid(frid)).Field("FOID", w::Foid(550, fidn, 1));
    // The callback's fields land behind FRID and FOID, and before the record is built.
    more(r);
    return r.Build();
}

// OBJNAM, INFORM and, when data is not null, the station record 45000.
inline std::string Station(std::uint16_t record, std::uint16_t objl, std::uint32_t fidn, std::uint32_t node,
                           const std::string& objnam, const std::string& inform, const char* data)
{
    return Feature(record, 1, objl, fidn, [&](auto& r) {
        std::vector<std::pair<std::uint16_t, std::string>> attributes = {{116, objnam}, {102, inform}};
        if (data)
            attributes.emplace_back(45000, data);
        r.Field("ATTF", w::Attributes(attributes)).Field("FSPT", w::Fspt({{110, node, 255, 255, 0, 255}}));
    });
}

// A link record: the first station is the reference of every further one.
inline std::string Link(std::uint16_t record, std::uint32_t fidn, const std::vector<std::uint32_t>& stations)
{
    return Feature(record, 0, 400, fidn, [&](auto& r) {
        std::vector<w::SFeaturePointer> pointers;
        // Agency 550 and subdivision 1 repeat what Feature writes in FOID; with other values the
        // pointers would match no station. Order counts: {5, 6} makes 5 the reference of 6.
        for (std::uint32_t station : stations)
            pointers.push_back({550, station, 1, 2, ""});
        r.Field("FFPT", w::Ffpt(pointers));
    });
}

inline std::string CellHeader()
{
    return w::CellDdr().Build() + w::Record(1).Field("DSID", w::Dsid({})).Field("DSSI", w::Dssi()).Build() +
           w::Record(2).Field("DSPM", w::Dspm({})).Build();
}

inline void Load(s57::CCell& cell, const std::string& bytes)
{
    pmx::CProgressMonitor monitor;
    s57::LoadCellFromMemory(cell, reinterpret_cast<const std::byte*>(bytes.data()),
                            static_cast<std::uint32_t>(bytes.size()), nullptr, 0, {}, false, monitor, nullptr, {},
                            QStringLiteral("T"), false, QString(), 0.00003, true);
}

inline hv::CFeature_Point* ByNumber(const hv::CCell_AreaData& cell, const QString& number)
{
    for (s57::CFeature* feature : cell.GetDiscreteFeatures())
    {
        // Features of other classes give null here and are passed over; of two equal numbers the
        // first wins.
        auto* station = dynamic_cast<hv::CFeature_Point*>(feature);
        if (station && station->GetPortNumber() == number)
            return station;
    }
    return nullptr;
}
} // namespace zvtest::stations
