#include "s57/S32Groups.h"

#include "iso8211/DataDescriptiveRecord.h"

namespace s57::detail
{
bool FindFixedS32Groups(SFixedGroups& found, const CDataRecord& record, std::string_view tag, int occurrence,
                        const std::string_view* labels, std::size_t count)
{
    // The iterator's cursor reads such a field in its plain steps: bytes / width whole groups (its repeat
    // count), each subfield of its fixed width at its fixed offset, so these are the values it reads.
    const iso8211::CDataDescriptiveRecord* ddr = record.GetDDR();
    const iso8211::CDataDescriptiveField* field = ddr != nullptr ? ddr->FindField(tag) : nullptr;
    if (field == nullptr || !field->IsRepeating() || field->IsTwoByte() || !field->AreAllSubfieldsSupported() ||
        field->GetSubfieldCount() == 0 || field->GetFixedGroupWidth() == 0 || count > found.offsets.size())
        return false;
    for (std::size_t i = 0; i < count; ++i)
    {
        const iso8211::CDataDescriptiveSubfield* subfield = field->FindSubfield(labels[i]);
        if (subfield == nullptr || subfield->GetType() != iso8211::eBinaryLsb || subfield->GetWidth() != 4)
            return false;
        found.offsets[i] = static_cast<std::size_t>(field->GetFixedOffset(static_cast<std::size_t>(subfield->GetIndex())));
    }
    std::uint32_t position = 0, length = 0;
    if (!record.FindFieldOccurrence(tag, occurrence, position, length))
        return false;
    const auto bytes = record.GetFieldData(position, length);
    if (!bytes)
        return false;
    found.width = static_cast<std::size_t>(field->GetFixedGroupWidth());
    found.data = bytes->data();
    found.groups = bytes->size() / found.width;
    return true;
}
} // namespace s57::detail
