#pragma once
// Coordinates are the bulk of a cell: a reader of signed 32-bit values of a few labels in every repeat of
// a field that takes fixed groups of four-byte binary numbers straight from the field's bytes, and any
// other field through the field iterator, with the same result.

#include "s57/DataRecord.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <utility>

namespace s57
{
namespace detail
{
// Where the labels lie in the fixed groups of one field occurrence, when the field's description makes
// every label a four-byte binary number (least significant byte first) of a repeating one-byte field whose
// groups have a fixed width, and its bytes are readable.
struct SFixedGroups
{
    const std::byte* data = nullptr;
    std::size_t groups = 0;
    std::size_t width = 0;
    std::array<std::size_t, 3> offsets{};
};
bool FindFixedS32Groups(SFixedGroups& found, const CDataRecord& record, std::string_view tag, int occurrence,
                        const std::string_view* labels, std::size_t count);

inline std::int32_t LoadS32(const std::byte* bytes)
{
    std::uint32_t value = 0;
    if constexpr (std::endian::native == std::endian::little)
        std::memcpy(&value, bytes, sizeof value);
    else
        for (int i = 3; i >= 0; --i)
            value = (value << 8) | std::to_integer<std::uint32_t>(bytes[i]);
    return static_cast<std::int32_t>(value);
}
} // namespace detail

// The S32 values of `labels` in every repeat of every occurrence of a field, exactly as a
// CDataRecord::CFieldIterator reading them with GetS32 gives them: a repeat where every label reads with
// status 9 goes to the callback, the others are skipped. The record and the tag's characters must outlive
// the reader.
template <std::size_t N>
class CS32Groups
{
public:
    static_assert(N >= 1 && N <= 3);
    CS32Groups(const CDataRecord& record, std::string_view tag, const std::array<std::string_view, N>& labels)
        : m_record(&record), m_tag(tag), m_labels(labels)
    {
        int occurrences = 0;
        if (record.GetFieldCount(occurrences, tag) != iso8211::eDataValid)
            occurrences = 0;
        if (occurrences > kMaxOccurrences)
            return;
        for (int o = 0; o < occurrences; ++o)
            if (!detail::FindFixedS32Groups(m_occurrences[static_cast<std::size_t>(o)], record, tag, o,
                                            m_labels.data(), N))
                return;
        m_occurrenceCount = occurrences;
        m_direct = true;
    }
    // The reader of runs a reader took straight from a record's bytes (GetRuns), while those bytes last.
    explicit CS32Groups(std::span<const detail::SFixedGroups> runs) : m_record(nullptr), m_direct(true)
    {
        m_occurrenceCount = static_cast<int>(std::min(runs.size(), m_occurrences.size()));
        std::copy_n(runs.begin(), m_occurrenceCount, m_occurrences.begin());
    }

    // The repeats of all occurrences, as CFieldIterator::GetTotalRepeatCount gives them.
    unsigned GetTotalRepeatCount() const
    {
        if (!m_direct)
            return CDataRecord::CFieldIterator(*m_record, m_tag).GetTotalRepeatCount();
        std::size_t total = 0;
        for (int o = 0; o < m_occurrenceCount; ++o)
            total += m_occurrences[static_cast<std::size_t>(o)].groups;
        return static_cast<unsigned>(total);
    }

    // Calls take(const std::array<std::int32_t, N>&) for each repeat read whole, in order.
    template <class F>
    void ForEach(F&& take) const
    {
        std::array<std::int32_t, N> values{};
        if (m_direct)
        {
            for (int o = 0; o < m_occurrenceCount; ++o)
            {
                const detail::SFixedGroups& at = m_occurrences[static_cast<std::size_t>(o)];
                const std::byte* group = at.data;
                for (std::size_t g = 0; g < at.groups; ++g, group += at.width)
                {
                    for (std::size_t i = 0; i < N; ++i)
                        values[i] = detail::LoadS32(group + at.offsets[i]);
                    take(std::as_const(values));
                }
            }
            return;
        }
        CDataRecord::CFieldIterator it(*m_record, m_tag);
        while (it.Next())
        {
            bool read = true;
            for (std::size_t i = 0; i < N && read; ++i)
                read = it.GetS32(values[i], m_labels[i]) == iso8211::eDataValid;
            if (read)
                take(std::as_const(values));
        }
    }

    // Whether the values come straight from the field's bytes.
    bool ReadsBytes() const { return m_direct; }
    // Where they lie, one run per occurrence; none unless ReadsBytes.
    std::span<const detail::SFixedGroups> GetRuns() const
    {
        return {m_occurrences.data(), static_cast<std::size_t>(m_occurrenceCount)};
    }

    // Whether every repeat is the labels' values back to back in label order, in this machine's byte
    // order: then CopyPacked gives the same values as ForEach in one copy per occurrence.
    bool IsPacked() const
    {
        if (!m_direct || std::endian::native != std::endian::little)
            return false;
        for (int o = 0; o < m_occurrenceCount; ++o)
        {
            const detail::SFixedGroups& at = m_occurrences[static_cast<std::size_t>(o)];
            if (at.width != 4 * N)
                return false;
            for (std::size_t i = 0; i < N; ++i)
                if (at.offsets[i] != 4 * i)
                    return false;
        }
        return true;
    }

    // Writes GetTotalRepeatCount() repeats of N int32 values to out (IsPacked only).
    void CopyPacked(void* out) const
    {
        auto* to = static_cast<std::byte*>(out);
        for (int o = 0; o < m_occurrenceCount; ++o)
        {
            const detail::SFixedGroups& at = m_occurrences[static_cast<std::size_t>(o)];
            if (at.groups == 0)
                continue;
            std::memcpy(to, at.data, at.groups * at.width);
            to += at.groups * at.width;
        }
    }

private:
    static constexpr int kMaxOccurrences = 4;
    const CDataRecord* m_record;
    std::string_view m_tag;
    std::array<std::string_view, N> m_labels;
    std::array<detail::SFixedGroups, kMaxOccurrences> m_occurrences{};
    int m_occurrenceCount = 0;
    bool m_direct = false;
};
} // namespace s57
