#pragma once
// The astronomical arguments V of the constituent rows a predictor uses, at 00:00 standard time of a day,
// kept for the four most recently used days, so that a scan through a range computes only cosines of
// stored arguments and a caller going round a few days in turn finds them all.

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
class CHarmonics;

class CDayArguments
{
public:
    static constexpr std::size_t kEntries = 4;

    // Makes the entry of the time's standard-time day current, computing V of rows 0 to n - 1 into the
    // least recently used entry when none holds that day; fraction receives the time of day as a fraction
    // of the day.
    void Update(const pvc::CDateTime& time, const pvc::CTimeZone& zone, const CHarmonics& table, int n,
                double& fraction);
    // From now on only these rows are computed (V of the others is 0); empty computes every row below n.
    void UseRows(std::vector<std::int32_t> rows);

    // V (degrees) of the current entry, one per row.
    const std::vector<double>& GetArguments() const { return m_entries[m_current].arguments; }
    // The argument day of the current entry (2147483647 before the first update).
    std::int32_t GetDay() const { return m_entries[m_current].day; }

private:
    struct SEntry
    {
        std::int32_t day = 2147483647;
        std::uint64_t used = 0; // when it last became current
        std::vector<double> arguments;
    };

    bool Holds(std::size_t entry, std::int32_t day, int n) const;

    std::size_t m_current = 0;
    std::uint64_t m_clock = 0;
    std::array<SEntry, kEntries> m_entries;
    std::vector<std::int32_t> m_rows;
};
} // namespace tide
