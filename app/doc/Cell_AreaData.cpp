/*
 * Turns the records of an S-57 cell into station features and keeps, beside them, which station
 * each secondary one is predicted from. Point records become features chosen by object class; link
 * records make no feature and only fill the reference map. A link finds its stations by long name
 * among the features in the context, so those must exist before the link is read. The archive
 * holds the base cell first, then the schema byte, data version, area and references, and loading
 * checks each reference against the cell's own feature lists.
 */
#include "doc/Cell_AreaData.h"

#include "archive/Archive.h"
#include "doc/Feature_Point.h"
#include "mfcx/ArchiveSchema.h"
#include "s57/Catalogue.h"
#include "s57/FeatureRecord.h"

#include <QScopeGuard>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

ARCH_IMPLEMENT_SERIAL(hv::CCell_AreaData, s57::CCell, 0)

namespace hv
{
namespace
{
constexpr std::uint16_t ClassStreamNonHarmonic = 137;
constexpr std::uint16_t ClassPortHarmonic = 140;
constexpr std::uint16_t ClassPortNonHarmonic = 141;
// Two object references of at least a WORD each.
constexpr std::uint64_t SmallestReferenceEntry = 4;

// Null without a feature index, for a name the index lacks, and for a feature that is not a
// station.
const CFeature_Point* FindStation(const s57::SFeatureContext& context, const s57::LongForeignPointer& name)
{
    if (!context.features)
        return nullptr;
    const auto found = context.features->find(name);
    return found == context.features->end() ? nullptr : dynamic_cast<const CFeature_Point*>(found->second);
}
} // namespace

void RegisterStationAttribute()
{
    s57::RegisterExtendedAttribute(45000, QStringLiteral("ostrhv"),
                                   QStringLiteral("Havrun port and stream data"));
}

// The result is the entries added to m_references; the return value is null on every path.
s57::CFeature* CCell_AreaData::CreateFeature_NoGeo(const s57::SFeatureContext& context)
{
    if (!context.record)
        return nullptr;
    const s57::CFeatureRecord& record = *context.record;
    const CFeature_Point* reference = nullptr;
    bool first = true;
    for (s57::CDataRecord::CFieldIterator it(record, "FFPT"); it.Next();)
    {
        s57::LongForeignPointer name;
        const bool valid =
            record.GetFeaturePointer(name, it.GetOccurrence(), it.GetRepeatIndex()) == iso8211::eDataValid;
        const CFeature_Point* station = valid ? FindStation(context, name) : nullptr;
        if (first)
        {
            // Without a usable reference the whole record is dropped: pointers {99, 2} with 99
            // unknown link nothing, while {1, 2, 3} map 2 to 1 and 3 to 1.
            if (!station)
                return nullptr;
            reference = station;
            first = false;
            continue;
        }
        // Assignment lets a later record replace an earlier link; a further pointer that finds no
        // station is skipped alone.
        if (station)
            m_references[station] = reference;
    }
    return nullptr;
}

s57::CFeature* CCell_AreaData::CreateFeature_Point(const s57::SFeatureContext& context)
{
    if (!context.record)
        return nullptr;
    switch (context.record->GetObjectClass())
    {
    case ClassPortHarmonic:
        return new CFeature_Port_Harmonic(context, this);
    case ClassPortNonHarmonic:
        return new CFeature_Port_NonHarmonic(context, this);
    case ClassStreamNonHarmonic:
        return new CFeature_Stream_NonHarmonic(context, this);
    default:
        return nullptr;
    }
}

const CFeature_Point* CCell_AreaData::GetReferenceFeature(const CFeature_Point* station) const
{
    const auto found = m_references.find(station);
    return found == m_references.end() ? nullptr : found->second;
}

void CCell_AreaData::Serialize(arch::CArchive& ar)
{
    // Set before the base class runs, because the features read there may ask IsLoading. The guard
    // puts the old value back on a throw too.
    const bool wasLoading = std::exchange(m_loading, ar.IsLoading());
    const auto restore = qScopeGuard([&] { m_loading = wasLoading; });
    s57::CCell::Serialize(ar);
    mfcx::SerializeSchemaVersion(ar, 1, 1);
    if (ar.IsStoring())
    {
        ar << m_dataVersion << static_cast<std::int32_t>(m_area.GetNumber());
        ar << static_cast<std::uint32_t>(m_references.size());
        // In the cell's feature order, not the map's address order, so that one cell always stores the
        // same bytes.
        std::unordered_map<const s57::CFeature*, std::size_t> order;
        for (const s57::CFeature* feature : GetDiscreteFeatures())
            order.emplace(feature, order.size());
        std::vector<std::pair<const CFeature_Point*, const CFeature_Point*>> entries(m_references.begin(),
                                                                                     m_references.end());
        // A station outside the discrete features gets the list's size as its position and so
        // sorts after the listed ones.
        const auto position = [&order](const CFeature_Point* station)
        {
            const auto found = order.find(station);
            return found != order.end() ? found->second : order.size();
        };
        std::stable_sort(entries.begin(), entries.end(),
                         [&](const auto& a, const auto& b) { return position(a.first) < position(b.first); });
        for (const auto& [station, reference] : entries)
        {
            ar.WriteObject(station);
            ar.WriteObject(reference);
        }
        return;
    }
    std::int32_t area = 0;
    ar >> m_dataVersion >> area;
    m_area = CAreaNumber(area);
    m_references.clear();
    std::uint32_t count = 0;
    ar >> count;
    // Checks the count before the loop trusts it: with 20 bytes left, at most 20 / 4 = 5 entries
    // can follow. The check is skipped when the archive can't tell how much is left.
    const std::optional<std::uint64_t> left = ar.GetBytesLeft();
    if (left && count > *left / SmallestReferenceEntry)
        throw win::CArchiveException(win::CArchiveException::endOfFile, ar.GetFileName());
    // Only stations this cell's lists hold: a new object would be owned by nobody, and another cell's
    // station would be left dangling when that cell goes.
    std::unordered_set<const s57::CFeature*> own;
    if (count > 0)
    {
        own.insert(GetDiscreteFeatures().begin(), GetDiscreteFeatures().end());
        own.insert(GetDependentFeatures().begin(), GetDependentFeatures().end());
    }
    for (std::uint32_t i = 0; i < count; ++i)
    {
        auto* station = static_cast<CFeature_Point*>(ar.ReadObject(ARCH_RUNTIME_CLASS(CFeature_Point)));
        auto* reference = static_cast<CFeature_Point*>(ar.ReadObject(ARCH_RUNTIME_CLASS(CFeature_Point)));
        // Both pointers are only compared by address here, before anything uses them as stations.
        if (!own.contains(station) || !own.contains(reference))
            throw win::CArchiveException(win::CArchiveException::badIndex, ar.GetFileName());
        // On a repeated station the first entry stays, unlike in link records, where the last one
        // wins.
        m_references.emplace(station, reference);
    }
}
} // namespace hv
