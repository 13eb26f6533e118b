/*
 * Keeps members as bits and visits them through a table of bit numbers, so the order of visits
 * does not depend on the layout of the mask.
 */
#include "core/AreaSet.h"

#include <bit>

namespace hv
{
namespace
{
// Bit numbers in visiting order.
constexpr int kOrder[16] = {0, 2, 3, 4, 5, 6, 1, 7, 8, 9, 10, 11, 12, 13, 14, 15};

bool IsMemberNumber(int number)
{
    return number >= 1 && number <= 16;
}
} // namespace

bool CAreaSet::CIterator::Next() noexcept
{
    for (++m_position; m_position < 16; ++m_position)
        if (m_mask & (1u << kOrder[m_position]))
            return true;
    // A call made at the end steps to 17; putting 16 back keeps repeated calls there.
    m_position = 16;
    return false;
}

CAreaNumber CAreaSet::CIterator::GetArea() const noexcept
{
    // Position 1 holds bit 2, which is area 3.
    return m_position >= 0 && m_position < 16 ? CAreaNumber(kOrder[m_position] + 1) : CAreaNumber(0);
}

void CAreaSet::Add(CAreaNumber area) noexcept
{
    // Checked before the shift, since area 0 would shift by -1, which is undefined.
    if (IsMemberNumber(area.GetNumber()))
        m_mask = static_cast<std::uint16_t>(m_mask | (1u << (area.GetNumber() - 1)));
}

bool CAreaSet::Contains(CAreaNumber area) const noexcept
{
    return IsMemberNumber(area.GetNumber()) && (m_mask & (1u << (area.GetNumber() - 1))) != 0;
}

int CAreaSet::GetCount() const noexcept
{
    return std::popcount(m_mask);
}
} // namespace hv
