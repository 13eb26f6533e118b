// A whole file into the chart record reader: every data record is checked and every subfield of every
// field is read with each typed reader. Nothing may crash; a text that one reader accepts must give the
// same number to the wider readers.
#include "env/Exception.h"
#include "iso8211/DataDescriptiveRecord.h"
#include "pmx/Logger.h"
#include "s57/CheckSettings.h"
#include "s57/DataRecord.h"
#include "win/FrameworkException.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
void ReadEverySubfield(const s57::CDataRecord& record, std::string_view tag, int occurrence,
                       const iso8211::CDataDescriptiveField& field)
{
    // A field whose repeats can't be counted is passed over, as there is no repeat index to ask
    // for.
    int repeats = 0;
    if (record.GetRepeatCount(repeats, tag, occurrence) != iso8211::eDataValid)
        return;
    // The cap of 1024 bounds the time spent on a long field of very small groups.
    for (int repeat = 0; repeat < repeats && repeat < 1024; ++repeat)
    {
        for (const std::string& label : field.GetLabels())
        {
            std::uint8_t u8 = 0;
            std::uint16_t u16 = 0;
            std::uint32_t u32 = 0;
            std::int32_t s32 = 0;
            QString text;
            // Only text forms are compared across widths, because a binary form must have exactly
            // the reader's width: one binary byte gives GetU8 status 9 and GetU16 status 5.
            const bool isText = field.GetSubfieldType(label) == iso8211::eText;
            const int s8 = record.GetU8(u8, tag, occurrence, label, repeat);
            const int s16 = record.GetU16(u16, tag, occurrence, label, repeat);
            const int s32u = record.GetU32(u32, tag, occurrence, label, repeat);
            record.GetS32(s32, tag, occurrence, label, repeat);
            record.GetString(text, tag, occurrence, label, repeat);
            // A text such as 200 that fits eight bits must read as 200 in sixteen too; the next
            // check carries the same rule on from 16 to 32 bits.
            if (isText && s8 == iso8211::eDataValid && (s16 != iso8211::eDataValid || u16 != u8))
                std::abort();
            if (isText && s16 == iso8211::eDataValid && (s32u != iso8211::eDataValid || u32 != u16))
                std::abort();
        }
    }
}

void ReadRecord(const s57::CDataRecord& record)
{
    pmx::CLogger log;
    try
    {
        // Refusing a damaged record is a normal outcome here, so only CExceptionUser is caught; an
        // exception of another type leaves the function and ends the run.
        record.CheckValidity(0, 3, log, s57::SCheckSettings());
    }
    catch (const env::CExceptionUser& e)
    {
        if (e.GetDescription().isEmpty())
            std::abort();
    }
    s57::RecordName name;
    // Thirteen characters are two for the kind, one blank and ten digits of RCID; an unknown kind
    // keeps the length with its two question marks.
    if (record.GetRecordName(name) == iso8211::eDataValid && s57::FormatRecordName(name).size() != 13)
        std::abort();
    int entries = 0;
    if (!record.GetDirectoryEntryCount(entries))
        return;
    for (int i = 0; i < entries; ++i)
    {
        std::string_view entryTag;
        std::uint32_t position = 0, length = 0;
        if (!record.GetDirectoryEntry(i, entryTag, position, length))
            continue;
        const std::string tag(entryTag);
        const iso8211::CDataDescriptiveField* field = record.GetDDR()->FindField(tag);
        int occurrences = 0;
        if (field == nullptr || record.GetFieldCount(occurrences, tag) != iso8211::eDataValid)
            continue;
        // Each field once, at its first entry.
        std::uint32_t firstPosition = 0, firstLength = 0;
        // A tag that occurs n times has n directory entries, and the loops below already walk its
        // occurrences. Going on only where the entry lies at occurrence 0 keeps that from being
        // done n times.
        if (!record.FindFieldOccurrence(tag, 0, firstPosition, firstLength) || firstPosition != position)
            continue;
        for (int occurrence = 0; occurrence < occurrences; ++occurrence)
            ReadEverySubfield(record, tag, occurrence, *field);
        s57::CDataRecord::CFieldIterator repeats(record, tag);
        unsigned visited = 0;
        while (repeats.Next() && visited < 4096)
        {
            std::uint16_t code = 0;
            QString value;
            repeats.GetAttribute(code, value);
            ++visited;
        }
        // The total is compared only when the walk ended by itself; at the cap of 4096 repeats may
        // remain unvisited.
        if (visited < 4096 && visited != repeats.GetTotalRepeatCount())
            std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const iso8211::Bytes file(reinterpret_cast<const std::byte*>(data), size);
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
    // The first data record starts where the DDR ends, so the DDR's length is the first offset.
    ddr.GetRecordLength(offset);
    while (offset < size)
    {
        const s57::CDataRecord record(file.subspan(offset), &ddr);
        std::uint32_t length = 0;
        // Without a length the start of the next record is unknown, so the rest of the input is
        // left.
        if (!record.GetRecordLength(length))
            break;
        ReadRecord(record);
        offset += length;
    }
    return 0;
}
