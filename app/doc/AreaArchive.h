#pragma once
// The archive of all area cells ("????_UK.tides"): a 32-bit count, then per entry the area number and
// the area's cell as an archived object.

#include <cstdint>
#include <map>
#include <memory>

namespace arch
{
class CArchive;
}

namespace hv
{
class CCell_AreaData;

// The loaded areas by area number; the map owns its cells.
using CAreaCellMap = std::map<std::int32_t, std::unique_ptr<CCell_AreaData>>;

// Storing writes the entries in ascending area order. Loading empties the map first; of two entries for
// one area the first wins. A damaged archive throws and leaves the map empty, with every cell read so
// far deleted.
void SerializeAreaCellMap(arch::CArchive& ar, CAreaCellMap& map);
} // namespace hv
