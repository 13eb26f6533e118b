#pragma once
// A hash map keyed by pointer identity. The bucket of a key is one Park-Miller step of its low 32 bits,
// so the layout is the same on every run; entries compare by stored hash first. The table starts at the
// size asked for and doubles when entries outnumber buckets four to one, so a pass of tens of thousands
// of objects does not walk chains hundreds long.

#include <cstddef>
#include <cstdint>
#include <forward_list>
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

    // Empties the map and gives it a table of n buckets.
    void InitHashTable(std::size_t n)
    {
        m_buckets.assign(n == 0 ? 1 : n, {});
        m_count = 0;
    }
    void RemoveAll() { InitHashTable(m_buckets.size()); }
    std::size_t GetCount() const noexcept { return m_count; }
    std::size_t GetHashTableSize() const noexcept { return m_buckets.size(); }

    const V* Lookup(const K* key) const
    {
        const std::uint32_t h = ParkMillerHash(key);
        for (const SEntry& e : m_buckets[h % m_buckets.size()])
            if (e.hash == h && e.key == key)
                return &e.value;
        return nullptr;
    }
    V* Lookup(const K* key) { return const_cast<V*>(static_cast<const CPtrHashMap&>(*this).Lookup(key)); }

    // Inserts or overwrites.
    V& SetAt(const K* const& key, const V& value)
    {
        if (V* found = Lookup(key))
            return *found = value;
        if (m_count >= 4 * m_buckets.size())
            Grow();
        const std::uint32_t h = ParkMillerHash(key);
        auto& chain = m_buckets[h % m_buckets.size()];
        chain.push_front(SEntry{key, h, value});
        ++m_count;
        return chain.front().value;
    }

    // Bucket index of a key, for tests of collisions.
    std::size_t BucketOf(const K* key) const noexcept { return ParkMillerHash(key) % m_buckets.size(); }

private:
    void Grow()
    {
        std::vector<std::forward_list<SEntry>> larger(m_buckets.size() * 2 + 1);
        for (auto& chain : m_buckets)
            while (!chain.empty())
            {
                auto& to = larger[chain.front().hash % larger.size()];
                to.splice_after(to.before_begin(), chain, chain.before_begin());
            }
        m_buckets.swap(larger);
    }

    struct SEntry
    {
        const K* key;
        std::uint32_t hash;
        V value;
    };
    std::vector<std::forward_list<SEntry>> m_buckets;
    std::size_t m_count = 0;
};
} // namespace s57
