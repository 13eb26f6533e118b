#pragma once
// How the cell fuzz targets read their input: the first byte chooses coverage-only (bit 0), tolerance
// 0 (bit 1) or the default, and the load's threaded roads however small the cell (bit 2); the rest is
// the cell file.
#include "env/Exception.h"
#include "pmx/ProgressMonitor.h"
#include "s57/Cell.h"
#include "s57/LoadCell.h"
#include "s57/ThreadTesting.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace s57
{
// False when the input is empty or the loader refused it (the cell is then to be discarded).
inline bool LoadFuzzCell(CCell& cell, const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return false;
    const bool coverageOnly = data[0] & 1;
    const double tolerance = data[0] & 2 ? 0.0 : 0.00003;
    // The threaded roads (the area prebuild's scan reads the records too) only start on big cells.
    std::optional<s57test::CThreadedLoads> threads;
    if (data[0] & 4)
        threads.emplace(2);
    pmx::CProgressMonitor monitor;
    try
    {
        LoadCellFromMemory(cell, reinterpret_cast<const std::byte*>(data + 1), static_cast<std::uint32_t>(size - 1),
                           nullptr, 0, {}, false, monitor, nullptr, SCheckSettings(), QStringLiteral("F"), coverageOnly,
                           QString(), tolerance, true);
    }
    catch (const env::CExceptionBase&)
    {
        return false;
    }
    return true;
}
} // namespace s57
