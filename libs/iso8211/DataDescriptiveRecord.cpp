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
    m_lastValid = false;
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
            const char last = tag.back();
            if (last == '0')
            {
                auto control = std::make_unique<CFieldControlField>();
                if (!control->Parse(*bytes, level, controlLength, tagSize))
                {
                    m_controlField.reset();
                    return false;
                }
                m_controlField = std::move(control);
                continue;
            }
            if (last >= '2' && last <= '8')
                continue;
        }
        auto field = std::make_unique<CDataDescriptiveField>();
        if (field->Parse(*bytes, controlLength, extension))
            m_fields.insert_or_assign(std::string(tag), std::move(field));
    }
    return true;
}

const CDataDescriptiveField* CDataDescriptiveRecord::FindField(std::string_view tag) const
{
    if (m_lastValid &&
        SameText(m_lastField != nullptr ? m_lastFoundTag : std::string_view(m_lastTag, m_lastTagSize), tag))
        return m_lastField;
    const auto found = m_fields.find(tag);
    const CDataDescriptiveField* field = found != m_fields.end() ? found->second.get() : nullptr;
    if (field != nullptr)
    {
        // The map's key lives as long as the description.
        m_lastFoundTag = found->first;
        m_lastField = field;
        m_lastValid = true;
    }
    else if (tag.size() <= sizeof(m_lastTag))
    {
        std::copy(tag.begin(), tag.end(), m_lastTag);
        m_lastTagSize = tag.size();
        m_lastField = field;
        m_lastValid = true;
    }
    return field;
}
} // namespace iso8211
