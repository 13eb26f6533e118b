#pragma once
// The nodal corrections f and u of the constituent rows a predictor uses, for a block of about ten days of
// the station's year, kept for the four most recently used blocks.

#include "engine/Harmonics.h"

#include <array>
#include <cstdint>
#include <vector>

namespace pvc
{
class CDateTime;
class CTimeZone;
} // namespace pvc

namespace tide
{
class CNodalCorrections
{
public:
    static constexpr std::size_t kEntries = 4;

    // Makes the entry of the block that holds the time's standard-time day current, computing f and u of
    // rows 0 to n - 1 at the block's first day into the least recently used entry when none holds it. Blocks
    // start on 1 January (to the 9th) and then every ten days of the local year; the last runs from day 360
    // to the year's end.
    void Update(const pvc::CDateTime& time, const pvc::CTimeZone& zone, const CHarmonics& table, int n);
    // From now on only these rows are computed (the others get f = 1, u = 0); empty computes every row
    // below n.
    void UseRows(std::vector<std::int32_t> rows);

    const std::vector<SNodalCorrection>& GetCorrections() const { return m_entries[m_current].corrections; }
    // Argument days of the current block (an empty range before the first update).
    std::int32_t GetFirstDay() const { return m_entries[m_current].first; }
    std::int32_t GetLastDay() const { return m_entries[m_current].last; }

private:
    struct SEntry
    {
        std::int32_t first = 2147483647;
        std::int32_t last = -2147483647;
        std::uint64_t used = 0; // when it last became current
        std::vector<SNodalCorrection> corrections;
    };

    bool Holds(std::size_t entry, std::int32_t day, int n) const;

    std::size_t m_current = 0;
    std::uint64_t m_clock = 0;
    std::array<SEntry, kEntries> m_entries;
    std::vector<std::int32_t> m_rows;
};
} // namespace tide
