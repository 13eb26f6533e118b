/*
 * Checks the constituent rows that a record's lists name, reduces them to the distinct rows in
 * use, and keeps one list's terms prepared per day. CountConstituentRows must accept the lists
 * first, because Find indexes the argument and nodal arrays by row number unchecked. An entry is
 * recognised by its day and nodal span alone, so one CPreparedTerms serves a single list and
 * table.
 */
#include "engine/PreparedTerms.h"

#include "engine/RecordError.h"

#include <QString>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tide
{
std::int32_t CountConstituentRows(const CHarmonics& table,
                                  std::initializer_list<const std::vector<SConstituentTerm>*> lists)
{
    // Stays -1 when every list is empty, which is refused below.
    std::int32_t largest = -1;
    for (const auto* list : lists)
    {
        for (const SConstituentTerm& term : *list)
        {
            if (term.number < 0 || term.number >= table.GetRowCount())
                ThrowRecordFault(RecordFault::InvalidData,
                                 u"constituent row "_s + QString::number(term.number), __FILE__, __LINE__);
            largest = std::max(largest, term.number);
        }
    }
    if (largest < 0)
        ThrowRecordFault(RecordFault::InvalidData, u"no constituents"_s, __FILE__, __LINE__);
    // Rows count from 0, so a largest row of 51 needs 52.
    return largest + 1;
}

std::vector<std::int32_t>
UsedConstituentRows(std::initializer_list<const std::vector<SConstituentTerm>*> lists)
{
    std::vector<std::int32_t> rows;
    for (const auto* list : lists)
    {
        for (const SConstituentTerm& term : *list)
            rows.push_back(term.number);
    }
    std::sort(rows.begin(), rows.end());
    // unique drops only neighbouring duplicates, hence the sort before it.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void CPreparedTerms::Resize(std::size_t count)
{
    // The day keys are left as they are, so this belongs before the first Get.
    for (SEntry& e : m_entries)
        e.terms.Resize(count);
}

const CHarmonicTerms& CPreparedTerms::Find(const std::vector<SConstituentTerm>& list, const CHarmonics& table,
                                           const CDayArguments& arguments, const CNodalCorrections& nodal)
{
    std::size_t oldest = 0;
    for (std::size_t i = 0; i < m_entries.size(); ++i)
    {
        SEntry& e = m_entries[i];
        if (e.day == arguments.GetDay() && e.nodalFirst == nodal.GetFirstDay() &&
            e.nodalLast == nodal.GetLastDay())
        {
            m_current = i;
            e.used = ++m_clock;
            return e.terms;
        }
        // Unfilled entries still have stamp 0 and are taken before any filled one.
        if (e.used < m_entries[oldest].used)
            oldest = i;
    }
    m_current = oldest;
    SEntry& e = m_entries[oldest];
    e.used = ++m_clock;
    const std::vector<double>& V = arguments.GetArguments();
    const std::vector<SNodalCorrection>& corrections = nodal.GetCorrections();
    for (std::size_t i = 0; i < list.size(); ++i)
    {
        const SConstituentTerm& term = list[i];
        const auto k = static_cast<std::size_t>(term.number);
        // With V + u = 324.9, phase 100, f = 0.98 and amplitude 1.5, the term starts at 224.9 with
        // amplitude 1.47.
        e.terms.Set(i, V[k] + corrections[k].u - term.phase, table.GetSpeed(term.number),
                    corrections[k].f * term.amplitude);
    }
    e.terms.Seal();
    e.day = arguments.GetDay();
    e.nodalFirst = nodal.GetFirstDay();
    e.nodalLast = nodal.GetLastDay();
    return e.terms;
}
} // namespace tide
