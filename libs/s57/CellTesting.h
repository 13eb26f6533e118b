/*
 * Reads the whole file once and hands out views into it: the constructor steps from record to
 * record by their lengths, and Find later wraps the matching ones in a typed record that shares
 * the DDR.
 */
#pragma once
// A cell file of the committed test cells split into its DDR and records, with the records of one
// kind picked out by their first field.

#include "iso8211/DataDescriptiveRecord.h"
#include "testing/TestData.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <memory>
#include <string_view>
#include <vector>

namespace s57test
{
struct SCell
{
    // The records are views into this array, so it must not be changed while they are in use.
    QByteArray bytes;
    std::unique_ptr<iso8211::CDataDescriptiveRecord> ddr;
    std::vector<iso8211::Bytes> records;

    explicit SCell(const QString& path) : bytes(zvtest::ReadSourceFile(path))
    {
        const iso8211::Bytes file(reinterpret_cast<const std::byte*>(bytes.constData()),
                                  static_cast<std::size_t>(bytes.size()));
        ddr = std::make_unique<iso8211::CDataDescriptiveRecord>(file);
        EXPECT_TRUE(ddr->CreateDataDescriptions());
        std::uint32_t offset = 0;
        // The DDR comes first in the file, so its length is where the first record starts.
        ddr->GetRecordLength(offset);
        while (offset < file.size())
        {
            const iso8211::CRecord record(file.subspan(offset));
            std::uint32_t length = 0;
            // A zero length would never move the offset on and the loop would not end.
            if (!record.GetRecordLength(length) || length == 0)
                break;
            records.push_back(file.subspan(offset, length));
            offset += length;
        }
    }

    template <class R> std::vector<R> Find(std::string_view levelOneTag) const
    {
        std::vector<R> found;
        for (const iso8211::Bytes record : records)
        {
            // The typed record is given a plain pointer to the DDR, so use the results only while
            // this cell exists.
            R typed(record, ddr.get());
            std::string_view tag;
            if (typed.GetLevelOneFieldTag(tag) == iso8211::eDataValid && tag == levelOneTag)
                found.push_back(typed);
        }
        return found;
    }
};
} // namespace s57test
