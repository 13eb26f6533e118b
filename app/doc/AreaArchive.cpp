#include "doc/AreaArchive.h"

#include "archive/Archive.h"
#include "doc/Cell_AreaData.h"
#include "s57/Feature.h"
#include "s57/HolderTally.h"
#include "win/FrameworkException.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace hv
{
namespace
{
// An area number and the smallest object reference.
constexpr std::uint64_t SmallestEntry = 4 + 2;

// The whole map is read as one archive unit, so that a failure anywhere deletes every cell read and
// everything they made, once, whatever references join them.
class CAreaCellMapReader : public arch::CObject
{
public:
    void Serialize(arch::CArchive& ar) override
    {
        // Vectors may be shared between cells: their holders are counted over the whole map.
        s57::CHolderTally holders(ar);
        std::uint32_t count = 0;
        ar >> count;
        const std::optional<std::uint64_t> left = ar.GetBytesLeft();
        if (left && count > *left / SmallestEntry)
            throw win::CArchiveException(win::CArchiveException::endOfFile, ar.GetFileName());
        std::unordered_set<const CCell_AreaData*> seen;
        for (std::uint32_t i = 0; i < count; ++i)
        {
            std::int32_t area = 0;
            ar >> area;
            CCell_AreaData* cell = nullptr;
            ar >> cell;
            // A cell named twice would be owned twice.
            if (!cell || !seen.insert(cell).second)
                throw win::CArchiveException(win::CArchiveException::badIndex, ar.GetFileName());
            if (!cells.emplace(area, cell).second)
                discarded.push_back(cell);
        }
        CheckFeatureCounts(ar);
        holders.Check();
    }
    // Every list and slave array holding a feature releases it once: a stored count below that (a
    // feature shared between cells, or listed twice) would free it while others still hold it.
    void CheckFeatureCounts(const arch::CArchive& ar) const
    {
        std::unordered_map<const s57::CFeature*, int> holders;
        std::vector<const s57::CFeature*> pending;
        const auto count = [&](const s57::CFeature* feature)
        {
            if (++holders[feature] == 1)
                pending.push_back(feature);
        };
        const auto countCell = [&](const CCell_AreaData* cell)
        {
            for (const s57::CFeature* feature : cell->GetDiscreteFeatures())
                count(feature);
            for (const s57::CFeature* feature : cell->GetDependentFeatures())
                count(feature);
        };
        for (const auto& [area, cell] : cells)
            countCell(cell);
        for (const CCell_AreaData* cell : discarded)
            countCell(cell);
        // Each feature's slaves once, however deep or looped.
        while (!pending.empty())
        {
            const s57::CFeature* feature = pending.back();
            pending.pop_back();
            for (s57::CFeature::CSlaveIterator slaves(*feature); slaves.Next();)
                count(slaves.GetSlave());
        }
        for (const auto& [feature, held] : holders)
            if (feature->GetReferenceCount() < held)
                throw win::CArchiveException(win::CArchiveException::badIndex, ar.GetFileName());
    }
    // The archive deletes what it made.
    void OnLoadAbandoned() noexcept override
    {
        cells.clear();
        discarded.clear();
    }

    std::map<std::int32_t, CCell_AreaData*> cells;
    // Later cells of an area already read: deleted once the whole archive has been read.
    std::vector<CCell_AreaData*> discarded;
};
} // namespace

void SerializeAreaCellMap(arch::CArchive& ar, CAreaCellMap& map)
{
    if (ar.IsStoring())
    {
        ar << static_cast<std::uint32_t>(map.size());
        for (const auto& [area, cell] : map)
        {
            ar << area;
            ar.WriteObject(cell.get());
        }
        return;
    }
    map.clear();
    CAreaCellMapReader reader;
    ar.SerializeRoot(reader);
    for (CCell_AreaData* cell : reader.discarded)
        delete cell;
    for (const auto& [area, cell] : reader.cells)
        map.emplace(area, std::unique_ptr<CCell_AreaData>(cell));
}
} // namespace hv
