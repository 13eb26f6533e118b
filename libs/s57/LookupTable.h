#pragma once
// One look-up table of the presentation library (SIMPLIFIED or PAPER_CHART points, LINES, PLAIN or
// SYMBOLIZED_BOUNDARIES areas): for each object class, in ascending code order, the 16-bit indices of
// its entries in the library's one vector of entries, the first being the class's fallback. The stamp,
// drawn once from a process-wide counter, marks the answers that features cache.

#include "s57/Symbology.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace s57
{
class CLookupTable
{
public:
    struct SEntry
    {
        int objectCode = 0;
        std::vector<std::uint16_t> indices;
    };
    using Symbologies = std::vector<std::shared_ptr<CSymbology>>;

    // The largest index a table can hold.
    static constexpr std::size_t kMaxIndex = 0xFFFF;

    // Appends entry to symbologies and files its index in the class's list at position (-1 the end,
    // others limited to the list). replace first removes the class's entries of the same key. False,
    // changing nothing, when symbologies is past what 16-bit indices reach.
    bool Insert(Symbologies& symbologies, int objectCode, std::shared_ptr<CSymbology> entry, bool replace,
                int position);
    // The index of the class's entry, or where it would be inserted.
    std::size_t FindEntry(int objectCode) const;
    // The class's indices; null when the class has none.
    const std::vector<std::uint16_t>* FindIndices(int objectCode) const;

    std::uint16_t GetStamp() const { return m_stamp; }
    std::uint16_t GetDefaultIndex() const { return m_default; }
    // Also stamps a table that has no class entries yet, so a fresh cache word never matches it.
    void SetDefaultIndex(std::uint16_t index);
    const std::vector<SEntry>& GetEntries() const { return m_entries; }

    // The next stamp of the process; never 0, which marks a fresh feature cache.
    static std::uint16_t DrawStamp();

private:
    std::uint16_t m_stamp = 0;
    std::vector<SEntry> m_entries;
    std::uint16_t m_default = 0;
};
} // namespace s57
