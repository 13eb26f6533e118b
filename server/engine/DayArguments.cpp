#include "engine/DayArguments.h"

#include "engine/AstronomicalArguments.h"
#include "engine/Harmonics.h"

namespace tide
{
bool CDayArguments::Holds(std::size_t entry, std::int32_t day, int n) const
{
    // A predictor asks with one row count for its whole life; another count recomputes rather than
    // handing out a vector of the wrong length.
    return m_entries[entry].day == day && m_entries[entry].arguments.size() == static_cast<std::size_t>(n);
}

void CDayArguments::UseRows(std::vector<std::int32_t> rows)
{
    m_rows = std::move(rows);
    m_entries = {};
    m_current = 0;
}

void CDayArguments::Update(const pvc::CDateTime& time, const pvc::CTimeZone& zone, const CHarmonics& table,
                           int n, double& fraction)
{
    const double x = ArgumentDayCount(time, zone);
    const std::int32_t d = ArgumentDay(x);
    fraction = x - d;
    if (Holds(m_current, d, n))
        return;
    std::size_t oldest = 0;
    for (std::size_t i = 0; i < kEntries; ++i)
    {
        if (Holds(i, d, n))
        {
            m_current = i;
            m_entries[i].used = ++m_clock;
            return;
        }
        if (m_entries[i].used < m_entries[oldest].used)
            oldest = i;
    }
    m_current = oldest;
    SEntry& entry = m_entries[oldest];
    entry.used = ++m_clock;
    entry.day = d;
    table.GetDayArguments(entry.arguments, d, n, m_rows);
}
} // namespace tide
