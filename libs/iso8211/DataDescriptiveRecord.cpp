/*
 * Builds the descriptions of a file's fields from its first record and indexes them by tag.
 * CreateDataDescriptions walks the directory, parses each entry into the owning map m_fields, and
 * ends with FillKeys, which builds a hash table of plain pointers into that map. The table must be
 * refilled after a change to the map, or lookups would miss or outlive descriptions.
 */
#include "iso8211/DataDescriptiveRecord.h"

#include <algorithm>

namespace iso8211
{
CDataDescriptiveRecord::CDataDescriptiveRecord(Bytes data) : CRecord(data) {}

bool CDataDescriptiveRecord::CreateDataDescriptions()
{
    std::uint32_t length = 0;
    int count = 0;
    std::uint16_t controlLength = 0, level = 0, tagSize = 0;
    if (!GetRecordLength(length) || !GetDirectoryEntryCount(count) || !GetFieldControlLength(controlLength) ||
        !GetInterchangeLevel(level) || !GetSizeOfFieldTag(tagSize))
        return false;
    // Dropped first, because replacing a description below frees the object that the table or the
    // remembered answer may point to. If Parse throws, lookups then find nothing.
    m_lastKey = 0;
    m_byKey.clear();
    const char extension = GetInlineCodeExtensionIndicator();
    for (int i = 0; i < count; ++i)
    {
        std::string_view tag;
        std::uint32_t position = 0, fieldLength = 0;
        if (!GetDirectoryEntry(i, tag, position, fieldLength) || tag.empty())
            continue;
        const auto bytes = GetFieldData(position, fieldLength);
        if (!bytes)
            continue;
        // Tags 0000 to 0009: 0000 is the field control field, 0002 to 0008 are not described here.
        if (tag.find_first_not_of('0') >= tag.size() - 1)
        {
            // The test above also holds for "0000", where the search returns npos.
            const char last = tag.back();
            if (last == '0')
            {
                auto control = std::make_unique<CFieldControlField>();
                if (!control->Parse(*bytes, level, controlLength, tagSize))
                {
                    m_controlField.reset();
                    // Descriptions read before the malformed control field stay findable.
                    FillKeys();
                    return false;
                }
                m_controlField = std::move(control);
                continue;
            }
            if (last >= '2' && last <= '8')
                continue;
        }
        auto field = std::make_unique<CDataDescriptiveField>();
        // A tag that occurs again replaces its earlier description.
        if (field->Parse(*bytes, controlLength, extension))
            m_fields.insert_or_assign(std::string(tag), std::move(field));
    }
    FillKeys();
    return true;
}

void CDataDescriptiveRecord::FillKeys()
{
    std::size_t size = 1;
    m_keyShift = 64;
    // The shift falls by one per doubling, so Slot yields exactly the table's index range: 3
    // fields give size 8 and shift 61, which leaves three bits.
    while (size < 2 * m_fields.size())
    {
        size *= 2;
        --m_keyShift;
    }
    m_byKey.assign(size, {0, nullptr});
    for (const auto& [tag, field] : m_fields)
    {
        // Tags are 1 to 7 bytes, so a text PackText refuses names no description.
        const std::uint64_t key = PackText(tag);
        if (key == 0)
            continue;
        std::size_t slot = Slot(key, m_keyShift);
        // Collisions move on to the next slot and wrap at the end; at least half the slots stay
        // empty, so this ends.
        while (m_byKey[slot].first != 0)
            slot = (slot + 1) & (size - 1);
        m_byKey[slot] = {key, field.get()};
    }
    m_lastKey = 0;
}

} // namespace iso8211
