#include "doc/AreaArchive.h"

#include "archive/Archive.h"
#include "doc/Cell_AreaData.h"
#include "s57/HolderTally.h"
#include "win/FrameworkException.h"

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
        // Features and vectors may be shared between cells: their holders are counted over the whole map,
        // so a stored count other than them (a hostile archive) fails the load instead of freeing twice or
        // never.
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
        holders.Check();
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
