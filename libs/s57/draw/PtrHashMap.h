#pragma once
// A hash map keyed by pointer identity. The bucket of a key is one Park-Miller step of its low 32 bits,
// so the layout is the same on every run; entries compare by stored hash first. The table starts at the
// size asked for and doubles when entries outnumber buckets four to one, so a pass of tens of thousands
// of objects does not walk chains hundreds long. Entries sit in one vector, chained by index, so a map
// of a pass's hundreds of thousands of hits makes no allocation per entry.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace s57
{
inline std::uint32_t ParkMillerHash(const void* key) noexcept
{
    const auto k = static_cast<std::int32_t>(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(key)));
    std::int64_t h = static_cast<std::int64_t>(k % 127773) * 16807 - static_cast<std::int64_t>(k / 127773) * 2836;
    if (h < 0)
        h += 2147483647;
    return static_cast<std::uint32_t>(h);
}

template <class K, class V>
class CPtrHashMap
{
public:
    explicit CPtrHashMap(std::size_t buckets = 17) { InitHashTable(buckets); }

    // Empties the map and gives it a table of n buckets. The entries' storage stays, so a map emptied
    // every pass does not allocate per entry once it has held a pass's worth.
    void InitHashTable(std::size_t n)
    {
        m_heads.assign(n == 0 ? 1 : n, kNone);
        m_entries.clear();
    }
    void RemoveAll() { InitHashTable(m_heads.size()); }
    std::size_t GetCount() const noexcept { return m_entries.size(); }
    std::size_t GetHashTableSize() const noexcept { return m_heads.size(); }

    // The value lasts until the next insert.
    const V* Lookup(const K* key) const
    {
        const std::uint32_t h = ParkMillerHash(key);
        for (std::uint32_t i = m_heads[h % m_heads.size()]; i != kNone; i = m_entries[i].next)
        {
            const SEntry& e = m_entries[i];
            if (e.hash == h && e.key == key)
                return &e.value;
        }
        return nullptr;
    }
    V* Lookup(const K* key) { return const_cast<V*>(static_cast<const CPtrHashMap&>(*this).Lookup(key)); }

    // Inserts or overwrites.
    V& SetAt(const K* const& key, const V& value)
    {
        if (V* found = Lookup(key))
            return *found = value;
        if (m_entries.size() >= 4 * m_heads.size())
            Grow();
        const std::uint32_t h = ParkMillerHash(key);
        std::uint32_t& head = m_heads[h % m_heads.size()];
        m_entries.push_back(SEntry{key, h, head, value});
        head = static_cast<std::uint32_t>(m_entries.size() - 1);
        return m_entries.back().value;
    }

    // Bucket index of a key, for tests of collisions.
    std::size_t BucketOf(const K* key) const noexcept { return ParkMillerHash(key) % m_heads.size(); }

private:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    void Grow()
    {
        m_heads.assign(m_heads.size() * 2 + 1, kNone);
        for (std::uint32_t i = 0; i < m_entries.size(); ++i)
        {
            std::uint32_t& head = m_heads[m_entries[i].hash % m_heads.size()];
            m_entries[i].next = head;
            head = i;
        }
    }

    // Chains link entries by index; an entry's next is kNone at the end of its chain.
    struct SEntry
    {
        const K* key;
        std::uint32_t hash;
        std::uint32_t next;
        V value;
    };
    std::vector<std::uint32_t> m_heads;
    std::vector<SEntry> m_entries;
};
} // namespace s57
