#pragma once
// What the harmonic port and stream predictors share about their constituent lists: the check of the rows
// a record names, and the terms of a list prepared for the day of the argument and nodal caches.

#include "engine/DayArguments.h"
#include "engine/HarmonicSum.h"
#include "engine/Harmonics.h"
#include "engine/NodalCorrections.h"
#include "engine/RecordReader.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace tide
{
// Every row of the lists must be one of the table's, since the caches are sized by the largest row named:
// a row outside the table, or no row at all, is "Invalid data". The number of rows the caches need.
std::int32_t CountConstituentRows(const CHarmonics& table,
                                  std::initializer_list<const std::vector<SConstituentTerm>*> lists);

// The rows the lists name, in ascending order, each once: all the caches need to compute.
std::vector<std::int32_t>
UsedConstituentRows(std::initializer_list<const std::vector<SConstituentTerm>*> lists);

// The terms of one list prepared for the days of the latest evaluations, as many days as the argument
// cache keeps.
class CPreparedTerms
{
public:
    struct SEntry
    {
        CHarmonicTerms terms;
        std::int32_t day = 2147483647;
        std::int32_t nodalFirst = 2147483647;
        std::int32_t nodalLast = -2147483647;
        std::uint64_t used = 0; // when it last became current
    };

    // Room for the terms of a list of count constituents in every entry.
    void Resize(std::size_t count);

    // The terms for the day the caches stand at; filled into the least recently used entry only when no
    // entry holds that day and nodal span.
    const CHarmonicTerms& Get(const std::vector<SConstituentTerm>& list, const CHarmonics& table,
                              const CDayArguments& arguments, const CNodalCorrections& nodal)
    {
        const SEntry& e = m_entries[m_current];
        if (e.day == arguments.GetDay() && e.nodalFirst == nodal.GetFirstDay() &&
            e.nodalLast == nodal.GetLastDay())
            return e.terms;
        return Find(list, table, arguments, nodal);
    }
    // The entry of the latest Get.
    const SEntry& Current() const { return m_entries[m_current]; }

private:
    const CHarmonicTerms& Find(const std::vector<SConstituentTerm>& list, const CHarmonics& table,
                               const CDayArguments& arguments, const CNodalCorrections& nodal);

    std::size_t m_current = 0;
    std::uint64_t m_clock = 0;
    std::array<SEntry, CDayArguments::kEntries> m_entries;
};
} // namespace tide
