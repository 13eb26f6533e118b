#pragma once
// A hash map keyed by pointer identity. Keys and values sit in the slots themselves (open addressing,
// linear probing), so a look-up of a pass's hundreds of thousands of hits usually reads one slot where a
// chain of entries waited for memory at every link. The home slot keeps keys of one stretch of memory in
// order (PtrSlotHash): objects met in about the order they were made walk the table forwards. The table
// starts at the size asked for and grows (2n + 1) before it is half full. Emptying it only moves a stamp:
// a map emptied every pass neither allocates nor clears its table once it has held a pass's worth.

#include "s57/draw/FlatPtrMap.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace s57
{
inline std::uint32_t ParkMillerHash(const void* key) noexcept
{
    const auto k =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(key)));
    std::int64_t h =
        static_cast<std::int64_t>(k % 127773) * 16807 - static_cast<std::int64_t>(k / 127773) * 2836;
    if (h < 0)
        h += 2147483647;
    return static_cast<std::uint32_t>(h);
}

template <class K, class V> class CPtrHashMap
{
public:
    explicit CPtrHashMap(std::size_t buckets = 17) { InitHashTable(buckets); }

    // Empties the map and gives it a table of n slots. A table of the same size is kept as it is.
    void InitHashTable(std::size_t n)
    {
        n = n == 0 ? 1 : n;
        m_count = 0;
        if (n != m_slots.size())
        {
            m_slots.assign(n, SSlot{});
            m_stamp = 1;
        }
        else if (++m_stamp == 0)
        {
            for (SSlot& slot : m_slots)
                slot.stamp = 0;
            m_stamp = 1;
        }
    }
    void RemoveAll() { InitHashTable(m_slots.size()); }
    std::size_t GetCount() const noexcept { return m_count; }
    std::size_t GetHashTableSize() const noexcept { return m_slots.size(); }

    // The value lasts until the next insert.
    const V* Lookup(const K* key) const
    {
        if (m_count == 0)
            return nullptr;
        for (std::size_t i = BucketOf(key); m_slots[i].stamp == m_stamp; i = Next(i))
            if (m_slots[i].key == key)
                return &m_slots[i].value;
        return nullptr;
    }
    V* Lookup(const K* key) { return const_cast<V*>(static_cast<const CPtrHashMap&>(*this).Lookup(key)); }

    // Inserts or overwrites.
    V& SetAt(const K* const& key, const V& value)
    {
        if (2 * (m_count + 1) > m_slots.size())
            Grow();
        std::size_t i = BucketOf(key);
        for (; m_slots[i].stamp == m_stamp; i = Next(i))
            if (m_slots[i].key == key)
                return m_slots[i].value = value;
        SSlot& slot = m_slots[i];
        slot.key = key;
        slot.stamp = m_stamp;
        slot.value = value;
        ++m_count;
        return slot.value;
    }

    // Asks for the memory of a key's home slot ahead of a look-up that will need it.
    void Prefetch(const K* key) const noexcept { __builtin_prefetch(&m_slots[BucketOf(key)]); }

    // Home slot of a key, for tests of collisions.
    std::size_t BucketOf(const K* key) const noexcept { return PtrSlotHash(key) % m_slots.size(); }

private:
    std::size_t Next(std::size_t i) const noexcept { return i + 1 == m_slots.size() ? 0 : i + 1; }

    void Grow()
    {
        std::vector<SSlot> old(m_slots.size() * 2 + 1);
        old.swap(m_slots);
        const std::uint32_t stamp = m_stamp;
        m_stamp = 1;
        for (const SSlot& slot : old)
            if (slot.stamp == stamp)
            {
                std::size_t i = BucketOf(slot.key);
                while (m_slots[i].stamp == m_stamp)
                    i = Next(i);
                m_slots[i] = SSlot{slot.key, m_stamp, slot.value};
            }
    }

    // A slot is live when its stamp is the map's; 0 never is.
    struct SSlot
    {
        const K* key = nullptr;
        std::uint32_t stamp = 0;
        V value{};
    };
    std::vector<SSlot> m_slots;
    std::size_t m_count = 0;
    std::uint32_t m_stamp = 1;
};
} // namespace s57
