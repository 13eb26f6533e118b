#pragma once
// What the harmonic port and stream predictors share about their constituent lists: the check of the rows
// a record names, and the terms of a list prepared for the day of the argument and nodal caches.

#include "engine/DayArguments.h"
#include "engine/HarmonicSum.h"
#include "engine/Harmonics.h"
#include "engine/NodalCorrections.h"
#include "engine/RecordReader.h"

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
std::vector<std::int32_t> UsedConstituentRows(std::initializer_list<const std::vector<SConstituentTerm>*> lists);

// The terms of one list prepared for the day of the latest evaluation.
struct SPreparedTerms
{
    CHarmonicTerms terms;
    std::int32_t day = 2147483647;
    std::int32_t nodalFirst = 2147483647;
    std::int32_t nodalLast = -2147483647;

    // The terms for the day the caches stand at; refilled only when that day or the nodal span moved.
    const CHarmonicTerms& Get(const std::vector<SConstituentTerm>& list, const CHarmonics& table,
                              const CDayArguments& arguments, const CNodalCorrections& nodal)
    {
        if (day != arguments.GetDay() || nodalFirst != nodal.GetFirstDay() || nodalLast != nodal.GetLastDay())
            Refill(list, table, arguments, nodal);
        return terms;
    }

private:
    void Refill(const std::vector<SConstituentTerm>& list, const CHarmonics& table,
                const CDayArguments& arguments, const CNodalCorrections& nodal);
};
} // namespace tide
