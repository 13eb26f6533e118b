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
    return largest + 1;
}

std::vector<std::int32_t> UsedConstituentRows(std::initializer_list<const std::vector<SConstituentTerm>*> lists)
{
    std::vector<std::int32_t> rows;
    for (const auto* list : lists)
    {
        for (const SConstituentTerm& term : *list)
            rows.push_back(term.number);
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void SPreparedTerms::Refill(const std::vector<SConstituentTerm>& list, const CHarmonics& table,
                            const CDayArguments& arguments, const CNodalCorrections& nodal)
{
    const std::vector<double>& V = arguments.GetArguments();
    const std::vector<SNodalCorrection>& corrections = nodal.GetCorrections();
    for (std::size_t i = 0; i < list.size(); ++i)
    {
        const SConstituentTerm& term = list[i];
        const auto k = static_cast<std::size_t>(term.number);
        terms.Set(i, V[k] + corrections[k].u - term.phase, table.GetSpeed(term.number),
                  corrections[k].f * term.amplitude);
    }
    terms.Seal();
    day = arguments.GetDay();
    nodalFirst = nodal.GetFirstDay();
    nodalLast = nodal.GetLastDay();
}
} // namespace tide
