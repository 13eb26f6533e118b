// A whole file into the ISO 8211 reader: the DDR is read, then every data record in turn, and every
// subfield of every repeat of every field is located. No read may leave the record, a located subfield
// must lie inside its record, each record must move the walk forward, and a cursor over each field must
// read what the per-subfield queries read.
#include "iso8211/DataDescriptiveRecord.h"
#include "win/FrameworkException.h"

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
bool Inside(iso8211::Bytes outer, const std::byte* first, std::size_t size)
{
    return first >= outer.data() && size <= outer.size() &&
           static_cast<std::size_t>(first - outer.data()) <= outer.size() - size;
}

// The cursor reads the same subfield as the query did, unless the query's label stands twice in the group.
void CheckCursor(iso8211::CSubfieldCursor& cursor, const iso8211::CDataRecord::SSubfield& queried, int status,
                 bool sameSubfield)
{
    iso8211::CDataRecord::SSubfield read;
    const int cursorStatus = cursor.Next(read);
    if (sameSubfield && (cursorStatus != status || read.address != queried.address ||
                         read.length != queried.length || read.type != queried.type ||
                         read.rest.data() != queried.rest.data() || read.rest.size() != queried.rest.size()))
        std::abort();
}

// A cursor made from a directory entry reads what the cursor made from its tag and occurrence reads.
void CheckEntryCursor(const iso8211::CDataRecord& record, int entry, std::string_view tag)
{
    int occurrence = 0;
    for (int before = 0; before < entry; ++before)
    {
        std::string_view other;
        std::uint32_t position = 0, length = 0;
        if (!record.GetDirectoryEntry(before, other, position, length))
            return; // its occurrence is unknown
        occurrence += other == tag;
    }
    iso8211::CSubfieldCursor byEntry(record, entry);
    iso8211::CSubfieldCursor byTag(record, tag, occurrence);
    int entryRepeats = -1, tagRepeats = -1;
    if (byEntry.GetField() != byTag.GetField() ||
        byEntry.GetRepeatCount(entryRepeats) != byTag.GetRepeatCount(tagRepeats) || entryRepeats != tagRepeats)
        std::abort();
    const std::size_t count = byTag.GetField() != nullptr ? byTag.GetField()->GetSubfieldCount() : 0;
    for (std::size_t read = 0; read < std::max<std::size_t>(1, count * std::size_t(std::min(tagRepeats + 1, 4096)));
         ++read)
    {
        iso8211::CDataRecord::SSubfield a, b;
        if (byEntry.Next(a) != byTag.Next(b) || a.address != b.address || a.length != b.length ||
            a.type != b.type || a.rest.data() != b.rest.data() || a.rest.size() != b.rest.size())
            std::abort();
    }
}

void WalkRecord(const iso8211::CDataRecord& record, const iso8211::CDataDescriptiveRecord& ddr)
{
    int entries = 0;
    if (!record.GetDirectoryEntryCount(entries))
        return;
    for (int i = 0; i < entries; ++i)
    {
        std::string_view tag;
        std::uint32_t position = 0, length = 0;
        if (!record.GetDirectoryEntry(i, tag, position, length))
            continue;
        if (const auto field = record.GetFieldData(position, length);
            field && !Inside(record.GetBytes(), field->data(), field->size()))
            std::abort();
        CheckEntryCursor(record, i, tag);
        const iso8211::CDataDescriptiveField* description = ddr.FindField(tag);
        int occurrences = 0;
        if (description == nullptr || !record.CountFieldOccurrences(tag, occurrences))
            continue;
        const std::string tagCopy(tag);
        for (int occurrence = 0; occurrence < occurrences; ++occurrence)
        {
            iso8211::CRepeatIterator repeats(record, tagCopy, occurrence);
            iso8211::CSubfieldCursor cursor(record, tagCopy, occurrence);
            // One past the last repeat too: it must be refused, not read.
            for (int repeat = 0; repeat <= repeats.GetRepeatCount() && repeat < 4096; ++repeat)
            {
                const std::vector<std::string>& labels = description->GetLabels();
                for (std::size_t index = 0; index < labels.size(); ++index)
                {
                    const std::string& label = labels[index];
                    iso8211::CDataRecord::SSubfield subfield;
                    const int status = record.LocateSubfield(subfield, tagCopy, occurrence, label, repeat);
                    if (index < description->GetSubfieldCount())
                        CheckCursor(cursor, subfield, status,
                                    description->FindSubfield(label)->GetIndex() == int(index));
                    if (status != iso8211::eDataValid && status != iso8211::eSubfieldEmpty)
                        continue;
                    const std::size_t unit = subfield.type == iso8211::eTwoByteText &&
                                                     description->GetWidths()[static_cast<std::size_t>(
                                                         description->FindSubfield(label)->GetIndex())] == 0
                                                 ? 2
                                                 : 1;
                    if (!Inside(record.GetBytes(), subfield.address, subfield.length * unit) ||
                        subfield.rest.data() != subfield.address ||
                        subfield.length * unit > subfield.rest.size())
                        std::abort();
                }
            }
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const iso8211::Bytes file(reinterpret_cast<const std::byte*>(data), size);
    if (!iso8211::CRecord::IsDDR(file))
        return 0;
    iso8211::CDataDescriptiveRecord ddr(file);
    try
    {
        if (!ddr.CreateDataDescriptions())
            return 0;
    }
    catch (const win::CInvalidArgException&)
    {
        return 0;
    }
    std::uint32_t offset = 0;
    if (!ddr.GetRecordLength(offset))
        std::abort(); // a DDR that described its fields has a length
    while (offset < size)
    {
        const iso8211::CDataRecord record(file.subspan(offset), &ddr);
        std::uint32_t length = 0;
        if (!record.GetRecordLength(length))
            break;
        if (length < 24 || length > size - offset)
            std::abort();
        WalkRecord(record, ddr);
        offset += length;
    }
    return 0;
}
