/*
 * Checks that CS32Groups gives the same values, repeat counts and order as a plain CFieldIterator
 * loop. CompareGroups sets the two side by side for one tag of a record and also tries the packed
 * copy and the saved runs where the reader offers them. CompareGroupsInFile adds up the
 * differences over a whole file, so zero means full agreement. The test feeds it field
 * descriptions built for the purpose, the sample and committed cells, and damaged copies of them
 * all.
 */
#include "s57/S32Groups.h"

#include "s57/RecordTesting.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;
using zvtest::AsBytes;
namespace w = zvtest::s57w;

namespace
{
template <std::size_t N>
using Groups = std::vector<std::array<std::int32_t, N>>;

// The iterator's own reading of the labels, as the vector readers did it before the bulk reader.
template <std::size_t N>
Groups<N> GroupsByIterator(const s57::CDataRecord& record, const std::string& tag,
                           const std::array<std::string_view, N>& labels)
{
    Groups<N> groups;
    for (s57::CDataRecord::CFieldIterator it(record, tag); it.Next();)
    {
        std::array<std::int32_t, N> values{};
        bool read = true;
        // Reading stops at the first label that fails, and the repeat is then dropped whole. This
        // is the rule the bulk reader has to match.
        for (std::size_t i = 0; i < N && read; ++i)
            read = it.GetS32(values[i], labels[i]) == iso8211::eDataValid;
        if (read)
            groups.push_back(values);
    }
    return groups;
}

// The bulk reader against the iterator for one tag of one record; returns the differences.
template <std::size_t N>
int CompareGroups(const s57::CDataRecord& record, const std::string& tag, const std::array<std::string_view, N>& labels)
{
    const s57::CS32Groups<N> bulk(record, tag, labels);
    Groups<N> read;
    bulk.ForEach([&](const std::array<std::int32_t, N>& values) { read.push_back(values); });
    const Groups<N> expected = GroupsByIterator(record, tag, labels);
    // Each mismatch adds one, so the sum tells how many of the comparisons failed, not how many
    // values differ.
    int differences = (read != expected) +
                      (bulk.GetTotalRepeatCount() != s57::CDataRecord::CFieldIterator(record, tag).GetTotalRepeatCount());
    if (bulk.IsPacked())
    {
        // CopyPacked writes exactly GetTotalRepeatCount() groups, so the target must have that
        // size beforehand.
        Groups<N> copied(bulk.GetTotalRepeatCount());
        bulk.CopyPacked(copied.data());
        differences += copied != expected;
    }
    if (bulk.ReadsBytes())
    {
        // The same runs read again later, without the record.
        const s57::CS32Groups<N> again(bulk.GetRuns());
        Groups<N> reread;
        again.ForEach([&](const std::array<std::int32_t, N>& values) { reread.push_back(values); });
        differences += (reread != expected) + (again.GetTotalRepeatCount() != bulk.GetTotalRepeatCount()) +
                       (again.IsPacked() != bulk.IsPacked());
    }
    else
        differences += !bulk.GetRuns().empty();
    return differences;
}

// Every record of a file, for the coordinate fields and the extra two-label tags.
int CompareGroupsInFile(const std::string& bytes, const std::vector<std::string>& pairTags = {})
{
    return s57test::SumOverRecords(bytes,
                                   [&](const s57::CDataRecord& record)
                                   {
                                       int differences = CompareGroups<2>(record, "SG2D", {"YCOO", "XCOO"});
                                       differences += CompareGroups<3>(record, "SG3D", {"YCOO", "XCOO", "VE3D"});
                                       // A single label taken from a wider group tests offset and
                                       // stride: with three four-byte values to a group it is read
                                       // at offset 8 and then every 12 bytes.
                                       differences += CompareGroups<1>(record, "SG3D", {"VE3D"});
                                       for (const std::string& tag : pairTags)
                                           differences += CompareGroups<2>(record, tag, {"YCOO", "XCOO"});
                                       return differences;
                                   });
}

std::string Le32(std::int32_t value)
{
    std::string bytes(4, '\0');
    // The least significant byte goes first: 5000000 is 0x004C4B40 and becomes 40 4B 4C 00. The
    // cast to unsigned makes the shift of a negative value plain bit movement, so -12 becomes F4
    // FF FF FF.
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<char>(static_cast<std::uint32_t>(value) >> (8 * i));
    return bytes;
}
} // namespace

TEST(S32Groups, ReadWhatTheIteratorReads)
{
    // Descriptions the bulk path takes (any order and offset of the labels) and ones it must leave to the
    // iterator (other byte order, text, other widths, a field that doesn't repeat).
    struct SForm
    {
        const char* tag;
        const char* descriptor;
        const char* formats;
    };
    // FXPL is the packed case. FXSW has YCOO at offset 4, and FXMX has groups of 9 bytes with XCOO
    // at offset 5, so both are read directly but cannot be copied as a block.
    const SForm forms[] = {
        {"FXPL", "*YCOO!XCOO", "(2b24)"},         {"FXSW", "*XCOO!YCOO", "(2b24)"},
        {"FXMX", "*YCOO!QUAL!XCOO", "(b24,b11,b24)"}, {"FXMS", "*YCOO!XCOO", "(2B24)"},
        {"FXTX", "*YCOO!XCOO", "(A,A)"},          {"FXNR", "YCOO!XCOO", "(2b24)"},
        {"FXW2", "*YCOO!XCOO", "(b24,b22)"},      {"FXDL", "*YCOO!XCOO", "(b24,A)"},
    };
    zvtest::DdrBuilder ddr = w::CellDdr();
    std::vector<std::string> tags;
    for (const SForm& form : forms)
    {
        ddr.Field(form.tag, "Form", form.descriptor, form.formats);
        tags.emplace_back(form.tag);
    }
    // Field bodies: whole groups with and without a terminator, a cut group, a terminator inside, nothing.
    std::string groups;
    // Six values make 24 bytes, three pairs, with both ends of the 32-bit range among them. The
    // minimum is written as a subtraction because 0x80000000 would be unsigned and the list would
    // have no single type.
    for (const std::int32_t v : {5000000, -1000000, 0x7FFFFFFF, -0x7FFFFFFF - 1, 12, -12})
        groups += Le32(v);
    // Thirteen bytes hold one pair and five spare bytes; seven hold no pair. The inner terminator
    // shifts the later values by one byte. The last literal is split because \x1F56 would be read
    // as one escape.
    const std::string bodies[] = {groups + "\x1E", groups, groups.substr(0, 13) + "\x1E", groups.substr(0, 7),
                                  "\x1E", "", groups.substr(0, 8) + "\x1E" + groups.substr(8) + "\x1E",
                                  "12,34\x1F" "56\x1E"};
    std::string file = ddr.Build();
    std::uint16_t id = 1;
    for (const std::string& body : bodies)
    {
        zvtest::RecordBuilder record = w::Record(id);
        record.Field("VRID", w::Vrid(130, id++));
        // Each tag occurs twice, first with the body under test and then with a good one, so the
        // reader must also carry on correctly into a second occurrence.
        for (const std::string& tag : tags)
            record.RawField(tag, body).RawField(tag, groups + "\x1E");
        file += record.Build();
    }
    {
        iso8211::CDataDescriptiveRecord description(AsBytes(file));
        ASSERT_TRUE(description.CreateDataDescriptions());
        std::uint32_t offset = 0;
        ASSERT_TRUE(description.GetRecordLength(offset));
        // The first record has whole, terminated groups in every field, so whether the bytes are
        // read directly depends here on the description alone.
        const s57::CDataRecord first(AsBytes(file).subspan(offset), &description);
        for (const SForm& form : forms)
        {
            const bool direct = std::string_view(form.tag) == "FXPL" || std::string_view(form.tag) == "FXSW" ||
                                std::string_view(form.tag) == "FXMX";
            const s57::CS32Groups<2> bulk(first, form.tag, {"YCOO", "XCOO"});
            EXPECT_EQ(bulk.ReadsBytes(), direct) << form.tag;
            EXPECT_EQ(bulk.IsPacked(), std::string_view(form.tag) == "FXPL") << form.tag;
        }
    }

    std::vector<std::pair<std::string, std::string>> files = s57test::SampleAndCommittedCells();
    files.emplace_back("forms", file);
    for (const auto& [name, bytes] : files)
        EXPECT_EQ(CompareGroupsInFile(bytes, tags), 0) << name;

    // Damaged copies: bytes set to terminators, digits or anything.
    std::mt19937 random(2411);
    // The fixed seed makes each run damage the same bytes, so a file name and copy number are
    // enough to find a failing case again. A copy whose description no longer reads counts as no
    // difference.
    for (const auto& [name, original] : files)
        if (original.size() >= 64)
            s57test::ForEachDamagedCopy(original, random, 100, [&, &name = name](const std::string& bytes, int round)
                                        { EXPECT_EQ(CompareGroupsInFile(bytes, tags), 0) << name << " copy " << round; });
}
