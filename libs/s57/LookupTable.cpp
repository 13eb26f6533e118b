/*
 * Keeps a sorted vector of object classes, each with a list of indices into a vector of
 * symbologies that the caller owns and passes in. Insertion and lookup share one binary search, so
 * both rely on that order.
 */
#include "s57/LookupTable.h"

#include <algorithm>
#include <mutex>

namespace s57
{
std::uint16_t CLookupTable::DrawStamp()
{
    static std::mutex lock;
    static std::uint16_t counter = 0;
    // Tables share the counter, so the increment and the skip over 0 must happen under one lock.
    const std::lock_guard guard(lock);
    // After a wrap a stamp of 0 would match every fresh cache word.
    if (++counter == 0)
        ++counter;
    return counter;
}

bool CLookupTable::Insert(Symbologies& symbologies, int objectCode, std::shared_ptr<CSymbology> entry,
                          bool replace, int position)
{
    // A size of 65535 still passes and becomes the last index; 65536 would wrap to 0.
    if (symbologies.size() > kMaxIndex)
        return false;
    if (m_entries.empty() && m_stamp == 0)
        m_stamp = DrawStamp();
    const std::size_t at = FindEntry(objectCode);
    if (at == m_entries.size() || m_entries[at].objectCode != objectCode)
        m_entries.insert(m_entries.begin() + std::ptrdiff_t(at), SEntry{objectCode, {}});
    std::vector<std::uint16_t>& indices = m_entries[at].indices;
    // Only indices are dropped; the symbologies stay in place, so indices held elsewhere keep
    // their meaning.
    if (replace)
        std::erase_if(indices, [&](std::uint16_t index)
                      { return symbologies[index] && CSymbology::IsSameLookup(*symbologies[index], *entry); });
    const auto index = std::uint16_t(symbologies.size());
    // Measured after the removal, so position counts among the remaining indices.
    const std::size_t where = position < 0 ? indices.size() : std::min(std::size_t(position), indices.size());
    indices.insert(indices.begin() + std::ptrdiff_t(where), index);
    symbologies.push_back(std::move(entry));
    return true;
}

void CLookupTable::SetDefaultIndex(std::uint16_t index)
{
    if (m_stamp == 0)
        m_stamp = DrawStamp();
    m_default = index;
}

std::size_t CLookupTable::FindEntry(int objectCode) const
{
    // Lower bound: with codes 10, 20, 30, searching 25 returns 2.
    std::size_t low = 0, high = m_entries.size();
    while (low < high)
    {
        const std::size_t middle = (low + high) / 2;
        if (m_entries[middle].objectCode < objectCode)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

const std::vector<std::uint16_t>* CLookupTable::FindIndices(int objectCode) const
{
    const std::size_t at = FindEntry(objectCode);
    // The pointer goes stale once Insert adds a class.
    return at < m_entries.size() && m_entries[at].objectCode == objectCode ? &m_entries[at].indices : nullptr;
}
} // namespace s57
