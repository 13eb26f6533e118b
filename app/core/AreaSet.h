#pragma once
// A set of data areas 1 to 16 as a 16-bit mask, bit n - 1 standing for area n. Iteration visits the areas
// in their published order (1-4, 5, 6, 7, 8, 9, 10, that is areas 1, 3, 4, 5, 6, 7, 2), then the rest by
// number.

#include "core/AreaNumber.h"

#include <cstdint>

namespace hv
{
class CAreaSet
{
public:
    class CIterator
    {
    public:
        explicit CIterator(const CAreaSet& set) noexcept : m_mask(set.GetMask()) {}
        // Moves to the next member; false when none is left.
        bool Next() noexcept;
        // The member at the current position; valid after Next returned true.
        CAreaNumber GetArea() const noexcept;

    private:
        std::uint32_t m_mask;
        int m_position = -1;
    };

    // The empty set.
    constexpr CAreaSet() noexcept = default;

    // The named areas 1 to 7, 14 and 15.
    static CAreaSet AllAreas() noexcept { return CAreaSet(0x607F); }
    // The home waters of this edition: area 15.
    static CAreaSet HomeAreas() noexcept { return CAreaSet(0x4000); }

    // Areas outside 1 to 16 are never members.
    void Add(CAreaNumber area) noexcept;
    bool Contains(CAreaNumber area) const noexcept;
    std::uint16_t GetMask() const noexcept { return m_mask; }
    int GetCount() const noexcept;

private:
    constexpr explicit CAreaSet(std::uint16_t mask) noexcept : m_mask(mask) {}

    std::uint16_t m_mask = 0;
};
} // namespace hv
