/*
 * Tallies form a stack through s_active and m_outer, so they must end in reverse order of their
 * start. Opening one on the archive already active leaves it idle, and its holders go to the outer
 * one.
 */
#include "s57/HolderTally.h"

#include "win/FrameworkException.h"

#include <algorithm>
#include <functional>

namespace s57
{
CHolderTally::CHolderTally(const arch::CArchive& ar) : m_archive(&ar)
{
    if (s_active && s_active->m_archive == &ar)
        return;
    m_outer = s_active;
    m_counting = true;
    s_active = this;
}

CHolderTally::~CHolderTally()
{
    if (m_counting)
        s_active = m_outer;
}

void CHolderTally::Check()
{
    if (!m_counting)
        return;
    // Sorting brings an object's holders together, so each run's length is its holder count.
    std::sort(m_held.begin(), m_held.end(),
              [](const SHeld& a, const SHeld& b) { return std::less<const void*>()(a.object, b.object); });
    for (auto run = m_held.begin(); run != m_held.end();)
    {
        const auto end =
            std::find_if(run, m_held.end(), [&](const SHeld& h) { return h.object != run->object; });
        if (run->count(run->object) != end - run)
            throw win::CArchiveException(win::CArchiveException::badIndex, m_archive->GetFileName());
        run = end;
    }
}
} // namespace s57
