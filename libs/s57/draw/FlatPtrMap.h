#pragma once
// A map keyed by pointer identity in one flat table: linear probing, backward-shift erase. Emptying it only moves a stamp, so the table keeps its size from cell to cell
// and a pass of hundreds of thousands of keys neither allocates per key nor regrows every cell. The stamp
// shares a word with the key, so a slot of a pointer value is 16 bytes: a pass's edge table is a third
// smaller than with a word of its own, and that many fewer lines and pages wait for memory.

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace s57
{
// Keys within one 64 KB stretch of memory keep their order within a 4096-slot window (cyclically), and the
// windows are scattered by a multiply over the higher bits. A pass visits edges and areas in about the
// order they were allocated, so its look-ups walk the table forwards in long runs, which the prefetcher
// follows, instead of missing the cache at every key; keys on a stride of 64 KB or more still spread over
// the whole table. The offset is added, not xored: an xor would reorder the keys inside the window.
inline std::size_t PtrSlotHash(const void* key) noexcept
{
    const std::uint64_t v = reinterpret_cast<std::uintptr_t>(key) >> 4;
    return static_cast<std::size_t>(v + (((v >> 12) * 0x9E3779B97F4A7C15ull) >> 24));
}

template <class V>
class CFlatPtrMap
{
public:
    // The value of a key, value-initialised when the key is new. The reference lasts until the next insert.
    V& operator[](const void* key)
    {
        if (IsWide(key)) [[unlikely]]
            return WideValue(key);
        std::uint64_t word = Word(key, m_stamp);
        // A pass often asks for the key it just asked for (an area's fill, then its pattern): the slot
        // of the last answer is checked first. Erases and clears only change what the slot holds.
        if (m_last && m_last->word == word)
            return m_last->value;
        if ((m_count + 1) * 4 > m_slots.size() * 3)
        {
            Grow();
            word = Word(key, m_stamp); // the new table starts its own stamps
        }
        std::size_t i = PtrSlotHash(key) & m_mask;
        while (IsLive(m_slots[i]))
        {
            if (m_slots[i].word == word)
            {
                m_last = &m_slots[i];
                return m_slots[i].value;
            }
            i = (i + 1) & m_mask;
        }
        SSlot& slot = m_slots[i];
        slot.word = word;
        Empty(slot.value);
        ++m_count;
        m_last = &slot;
        return slot.value;
    }

    // Asks for the memory of the key's home slot ahead of a look-up that will need it: in a table of
    // hundreds of thousands of keys almost every look-up otherwise waits for memory.
    void Prefetch(const void* key) const noexcept
    {
        if (!m_slots.empty())
            __builtin_prefetch(&m_slots[PtrSlotHash(key) & m_mask], 1);
    }

    V* Find(const void* key) noexcept
    {
        if (IsWide(key)) [[unlikely]]
        {
            const auto it = m_wide.find(key);
            return it == m_wide.end() ? nullptr : &it->second;
        }
        if (m_count == 0)
            return nullptr;
        const std::uint64_t word = Word(key, m_stamp);
        for (std::size_t i = PtrSlotHash(key) & m_mask; IsLive(m_slots[i]); i = (i + 1) & m_mask)
            if (m_slots[i].word == word)
                return &m_slots[i].value;
        return nullptr;
    }

    void erase(const void* key)
    {
        if (IsWide(key)) [[unlikely]]
        {
            m_wide.erase(key);
            return;
        }
        if (m_count == 0)
            return;
        const std::uint64_t word = Word(key, m_stamp);
        std::size_t hole = PtrSlotHash(key) & m_mask;
        while (IsLive(m_slots[hole]) && m_slots[hole].word != word)
            hole = (hole + 1) & m_mask;
        if (!IsLive(m_slots[hole]))
            return;
        // Pull later entries of the run back over the hole when their home lies at or before it.
        for (std::size_t j = (hole + 1) & m_mask; IsLive(m_slots[j]); j = (j + 1) & m_mask)
        {
            const std::size_t home = PtrSlotHash(KeyOf(m_slots[j])) & m_mask;
            if (((j - home) & m_mask) >= ((j - hole) & m_mask))
            {
                m_slots[hole].word = m_slots[j].word;
                m_slots[hole].value = std::move(m_slots[j].value);
                hole = j;
            }
        }
        m_slots[hole].word = 0;
        Empty(m_slots[hole].value);
        --m_count;
    }

    void clear() noexcept
    {
        m_count = 0;
        m_wide.clear();
        if (++m_stamp > kMaxStamp)
        {
            for (SSlot& slot : m_slots)
                slot.word = 0;
            m_stamp = 1;
        }
    }

    std::size_t size() const noexcept { return m_count + m_wide.size(); }
    bool empty() const noexcept { return size() == 0; }

private:
    // Addresses fit in the low 48 bits on the platforms this runs on; the top 16 hold the stamp of
    // the clear the slot was written after (0: never or erased).
    static constexpr int kKeyBits = 48;
    static constexpr std::uint32_t kMaxStamp = 0xFFFF;
    static constexpr std::uint64_t kKeyMask = (std::uint64_t{1} << kKeyBits) - 1;

    struct SSlot
    {
        std::uint64_t word = 0;
        V value{};
    };

    static bool IsWide(const void* key) noexcept { return (reinterpret_cast<std::uintptr_t>(key) & ~kKeyMask) != 0; }
    static std::uint64_t Word(const void* key, std::uint32_t stamp) noexcept
    {
        return reinterpret_cast<std::uintptr_t>(key) | (std::uint64_t{stamp} << kKeyBits);
    }
    static const void* KeyOf(const SSlot& slot) noexcept { return reinterpret_cast<const void*>(slot.word & kKeyMask); }
    bool IsLive(const SSlot& slot) const noexcept { return (slot.word >> kKeyBits) == m_stamp; }

    // A key with its top bits in use (a tagged pointer) cannot share its word with the stamp: such keys
    // live in a plain map beside the table.
    V& WideValue(const void* key)
    {
        return m_wide.try_emplace(key).first->second;
    }

    // A value that owns storage (a vector) is emptied in place: a slot that held one last pass hands
    // its capacity to this pass's key instead of freeing it for the next push to allocate again.
    static void Empty(V& value)
    {
        if constexpr (requires { value.clear(); })
            value.clear();
        else
            value = V{};
    }

    void Grow()
    {
        std::vector<SSlot> old(m_slots.empty() ? 64 : m_slots.size() * 2);
        old.swap(m_slots);
        m_last = nullptr;
        m_mask = m_slots.size() - 1;
        const std::uint32_t stamp = m_stamp;
        m_stamp = 1;
        for (SSlot& slot : old)
            if ((slot.word >> kKeyBits) == stamp)
            {
                std::size_t i = PtrSlotHash(KeyOf(slot)) & m_mask;
                while (IsLive(m_slots[i]))
                    i = (i + 1) & m_mask;
                m_slots[i].word = Word(KeyOf(slot), m_stamp);
                m_slots[i].value = std::move(slot.value);
            }
    }

    std::vector<SSlot> m_slots;
    SSlot* m_last = nullptr;
    std::size_t m_mask = 0;
    std::size_t m_count = 0;
    std::uint32_t m_stamp = 1;
    std::unordered_map<const void*, V> m_wide;
};
} // namespace s57
