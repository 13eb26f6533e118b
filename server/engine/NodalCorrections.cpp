/*
 * Keeps the nodal corrections of up to four blocks of days, so that times moving back and forth
 * between a few blocks need no new computation. Update turns the time into its argument day, looks
 * for an entry whose range and row count fit, and otherwise overwrites the one with the oldest
 * stamp. The getters read whichever entry is current, so they follow the latest Update.
 */
#include "engine/NodalCorrections.h"

#include "engine/AstronomicalArguments.h"

#include "pvc/DateTime.h"
#include "pvc/TimeZone.h"

namespace tide
{
bool CNodalCorrections::Holds(std::size_t entry, std::int32_t day, int n) const
{
    const SEntry& e = m_entries[entry];
    return day >= e.first && day <= e.last && e.corrections.size() == static_cast<std::size_t>(n);
}

void CNodalCorrections::UseRows(std::vector<std::int32_t> rows)
{
    m_rows = std::move(rows);
    m_entries = {};
    m_current = 0;
}

void CNodalCorrections::Update(const pvc::CDateTime& time, const pvc::CTimeZone& zone,
                               const CHarmonics& table, int n)
{
    const std::int32_t d = ArgumentDay(ArgumentDayCount(time, zone));
    // The current entry already carries the newest stamp, so this quick way out need not touch the
    // clock.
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
        // Unfilled entries have stamp 0 and real stamps start at 1, so empty entries are taken
        // first.
        if (m_entries[i].used < m_entries[oldest].used)
            oldest = i;
    }
    m_current = oldest;
    m_entries[oldest].used = ++m_clock;

    // e: the argument day before 1 January of the time's local year.
    const pvc::CDateTime yearStart = time.Truncate(pvc::CDateTime::Year, zone, pvc::CDateTime::AutomaticDst);
    const std::int32_t e = ArgumentDay(ArgumentDayCount(pvc::CDateTime(yearStart.GetValue() - 1.0), zone));
    // With e as day 0, 1 January is day 1. Day 15 gives k = 10 and the block e + 10 to e + 19;
    // days 1 to 9 give k = 0.
    const long long k = 10 * ((static_cast<long long>(d) - e) / 10);
    SEntry& entry = m_entries[oldest];
    if (k <= 0)
    {
        entry.first = e + 1;
        entry.last = e + 9;
    }
    else if (k < 360)
    {
        entry.first = static_cast<std::int32_t>(e + k);
        entry.last = static_cast<std::int32_t>(e + k + 9);
    }
    else
    {
        entry.first = static_cast<std::int32_t>(e + k);
        entry.last = e + time.GetDaysInYear(zone);
    }
    table.GetNodalCorrections(entry.corrections, entry.first, n, m_rows);
}
} // namespace tide
