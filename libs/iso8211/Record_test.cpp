#include "iso8211/DataDescriptiveRecord.h"
#include "iso8211/Record.h"
#include "iso8211/SubfieldTesting.h"

#include "testing/TestData.h"
#include "testing/iso8211/Iso8211Writer.h"
#include "testing/iso8211/S57Writer.h"
#include "win/FrameworkException.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

using zvtest::AsBytes;
using zvtest::DdrBuilder;
using zvtest::FieldBuilder;
using zvtest::RecordBuilder;
using namespace iso8211;

namespace
{
std::string TestDdr()
{
    DdrBuilder ddr;
    ddr.ControlField("test file", "0001", {{"0001", "FRID"}, {"FRID", "ATTF"}});
    ddr.Field("0001", {"ISO 8211 Record Identifier", "", "(b12)", "0100;&   "});
    ddr.Field("FRID", "Feature record identifier", "RCNM!RCID!PRIM!GRUP!OBJL!RVER!RUIN",
              "(b11,b14,2b11,2b12,b11)");
    ddr.Field("ATTF", "Feature attributes", "*ATTL!ATVL", "(b12,A)");
    ddr.Field("NATF", {"National attributes", "*ATTL!ATVL", "(b12,A)", "", "%/A"});
    ddr.Field("SG2D", "2-D coordinates", "*YCOO!XCOO", "(b24,b24)");
    ddr.Field("TEXT", "Texts", "NAME!CODE", "(A,A(5))");
    ddr.Field("PAIR", "Text pairs", "*KEY!VALUE", "(A,A)");
    return ddr.Build();
}

// A feature record with two ATTF fields (2 and 3 attributes), a NATF, three coordinate pairs and a TEXT.
std::string TestRecord()
{
    RecordBuilder record;
    record.Field("0001", FieldBuilder().b2(7));
    record.Field("FRID", FieldBuilder().b1(100).b4(42).b1(1).b1(2).b2(75).b2(1).b1(1));
    record.Field("ATTF", FieldBuilder().b2(1).A("one").b2(2).A("two"));
    record.Field("NATF", FieldBuilder().b2(300).Ucs2(u"\u00e9t\u00e9").b2(301).Ucs2(u"").TwoByteTerminator());
    record.Field("ATTF", FieldBuilder().b2(3).A("").b2(4).A("four").b2(5).A("five"));
    record.Field("SG2D", FieldBuilder().s4(1).s4(-1).s4(2).s4(-2).s4(3).s4(-3));
    record.Field("TEXT", FieldBuilder().A("name").Fixed("AB", 5));
    // A field terminator inside the field: the walk must end there, not stand on it for ever.
    record.Field("PAIR", FieldBuilder()
                             .A("a")
                             .Raw("b\x1E"
                                  "c")
                             .UT()
                             .Raw("d"));
    return record.Build();
}

std::string Text(const std::byte* address, std::uint32_t length)
{
    return std::string(reinterpret_cast<const char*>(address), length);
}

class DataRecordTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_ddr.HoldsBytes());
        ASSERT_TRUE(m_ddr.CreateDataDescriptions());
        ASSERT_TRUE(m_record.HoldsBytes());
    }

    // The subfield's status, and its text when found.
    std::pair<int, std::string> Read(std::string_view tag, int occurrence, std::string_view label, int repeat)
    {
        const std::byte* address = nullptr;
        std::uint32_t length = 0;
        SubfieldType type = eUnsupported;
        const int status = m_record.GetSubfieldData(address, length, type, tag, occurrence, label, repeat);
        return {status, status == eDataValid ? Text(address, length) : std::string()};
    }

    std::string m_ddrBytes = TestDdr();
    std::string m_recordBytes = TestRecord();
    CDataDescriptiveRecord m_ddr{AsBytes(m_ddrBytes)};
    CDataRecord m_record{AsBytes(m_recordBytes), &m_ddr};
};

TEST(Record, LeaderIsAcceptedOrRefused)
{
    const std::string good = TestRecord();
    struct SCase
    {
        const char* name;
        std::size_t offset;
        std::string patch;
        bool accepted;
    };
    const SCase cases[] = {
        {"as written", 0, "", true},
        {"last length digit ^", 4, "^", false},
        {"last length digit B", 4, "B", false},
        {"last length digit b", 4, "b", false},
        {"leader identifier R", 6, "R", false},
        {"leader identifier L", 6, "L", true},
        {"non-digit in the length", 1, "x", false},
        {"length below the leader", 0, "00023", false},
        {"length beyond the bytes", 0, "99999", false},
        {"length with leading blanks", 0, "  " + good.substr(2, 3), true},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string bytes = good;
        bytes.replace(c.offset, c.patch.size(), c.patch);
        const CRecord record(AsBytes(bytes));
        EXPECT_EQ(record.HoldsBytes(), c.accepted);
        std::uint32_t length = 0;
        EXPECT_EQ(record.GetRecordLength(length), c.accepted);
        if (c.accepted)
        {
            EXPECT_EQ(length, good.size());
        }
    }
    EXPECT_FALSE(CRecord(AsBytes(good.substr(0, 23))).HoldsBytes());
    EXPECT_FALSE(CRecord(AsBytes(good.substr(0, good.size() - 1))).HoldsBytes());
}

// The entry map: one-digit sizes within their ranges, and a base address read as the C library reads it.
TEST(Record, EntryMapIsReadOrRefused)
{
    const std::string good = TestRecord();
    const std::string base = good.substr(12, 5);
    ASSERT_EQ(base[0], '0');
    struct SCase
    {
        const char* name;
        std::size_t offset;
        std::string patch;
        bool read;
    };
    const SCase cases[] = {
        {"as written", 0, "", true},
        {"base with leading blanks", 12, "  " + base.substr(2), true},
        {"base with a sign", 12, "+" + base.substr(1), true},
        {"base with a trailing blank", 12, base.substr(1) + " ", false},
        {"base not a number", 12, "x" + base.substr(1), false},
        {"base all blanks", 12, "     ", false},
        {"length size 0", 20, "0", false},
        {"length size not a digit", 20, ":", false},
        {"position size 0", 21, "0", false},
        {"position size not a digit", 21, "/", false},
        {"tag size 0", 23, "0", false},
        {"tag size 8", 23, "8", false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string bytes = good;
        bytes.replace(c.offset, c.patch.size(), c.patch);
        const CRecord record(AsBytes(bytes));
        ASSERT_TRUE(record.HoldsBytes());
        int count = -1;
        EXPECT_EQ(record.GetDirectoryEntryCount(count), c.read);
        std::uint32_t position = 0, length = 0;
        EXPECT_EQ(record.FindFieldOccurrence("FRID", 0, position, length), c.read);
        if (!c.read)
            continue;
        const auto field = record.GetFieldData(position, length);
        ASSERT_TRUE(field);
        EXPECT_EQ(Text(field->data(), length), Text(AsBytes(good).data() + std::stoi(base) + position, length));
    }
}

TEST(Record, LengthZeroIsTakenFromTheDirectory)
{
    RecordBuilder builder;
    builder.Leader().lengthFromDirectory = true;
    builder.Field("0001", FieldBuilder().b2(1)).Field("ATTF", FieldBuilder().b2(1).A("x"));
    const std::string bytes = builder.Build() + "trailing bytes of the next record";
    ASSERT_EQ(bytes.substr(0, 5), "00000");
    const CRecord record(AsBytes(bytes));
    std::uint32_t length = 0;
    ASSERT_TRUE(record.GetRecordLength(length));
    EXPECT_EQ(length, builder.Build().size());

    // Without a directory terminator, or with a directory whose last entry can't be read, there is no
    // length to take.
    builder.Leader().directoryTerminator = false;
    EXPECT_FALSE(CRecord(AsBytes(builder.Build())).HoldsBytes());
    RecordBuilder one;
    one.Leader().lengthFromDirectory = true;
    one.Field("0001", FieldBuilder().b2(1));
    std::string single = one.Build();
    single[24 + 4] = 'x';
    EXPECT_FALSE(CRecord(AsBytes(single)).HoldsBytes());
}

TEST(Record, DirectoryAnswersEntriesAndOccurrences)
{
    const std::string bytes = TestRecord();
    const CRecord record(AsBytes(bytes));
    int count = 0;
    ASSERT_TRUE(record.GetDirectoryEntryCount(count));
    EXPECT_EQ(count, 8);
    ASSERT_TRUE(record.CountFieldOccurrences("ATTF", count));
    EXPECT_EQ(count, 2);
    ASSERT_TRUE(record.CountFieldOccurrences("ATT", count)); // a tag of another size matches nothing
    EXPECT_EQ(count, 0);
    std::string_view tag;
    std::uint32_t position = 0, length = 0;
    ASSERT_TRUE(record.GetDirectoryEntry(1, tag, position, length));
    EXPECT_EQ(tag, "FRID");
    EXPECT_EQ(length, 13u);
    EXPECT_FALSE(record.GetDirectoryEntry(8, tag, position, length));
    EXPECT_FALSE(record.GetDirectoryEntry(-1, tag, position, length));
    ASSERT_TRUE(record.FindFieldOccurrence("ATTF", 1, position, length));
    const auto field = record.GetFieldData(position, length);
    ASSERT_TRUE(field);
    EXPECT_EQ(Text(field->data(), 2), std::string("\x03\x00", 2));
    EXPECT_FALSE(record.FindFieldOccurrence("ATTF", 2, position, length));
    EXPECT_FALSE(record.GetFieldData(position, static_cast<std::uint32_t>(bytes.size())));
}

TEST(Record, DirectoryWithoutTerminatorCannotBeRead)
{
    RecordBuilder builder;
    builder.Leader().directoryTerminator = false;
    builder.Field("0001", FieldBuilder().b2(1));
    // The field's first byte stands where the terminator should, and the next entry runs past the end.
    const std::string bytes = builder.Build();
    const CRecord record(AsBytes(bytes));
    ASSERT_TRUE(record.HoldsBytes());
    int count = -1;
    EXPECT_FALSE(record.GetDirectoryEntryCount(count));
    EXPECT_EQ(count, 0);
    std::uint32_t position = 0, length = 0;
    EXPECT_FALSE(record.FindFieldOccurrence("0001", 0, position, length));
}

// Tag lookups answered from the record's table, against the directory's bytes read plainly: random
// tags, some repeated, some entries with numbers that can't be read, and many tags asked for that the
// record lacks, so that tags sharing a lookup bit with a present one are met.
TEST(Record, TagLookupsAnswerAsTheDirectoryReads)
{
    std::mt19937 random(2026);
    const auto randomTag = [&random]
    {
        std::string tag(4, ' ');
        for (char& c : tag)
            c = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"[random() % 36];
        return tag;
    };
    std::size_t absent = 0;
    for (int r = 0; r < 3000; ++r)
    {
        std::vector<std::string> tags;
        const int entries = 1 + static_cast<int>(random() % (r % 10 == 0 ? 20 : 8));
        RecordBuilder builder;
        for (int k = 0; k < entries; ++k)
        {
            tags.push_back(!tags.empty() && random() % 4 == 0 ? tags[random() % tags.size()] : randomTag());
            builder.Field(tags.back(), FieldBuilder().A(std::string(random() % 5, 'v')));
        }
        std::string bytes = builder.Build();
        const auto digit = [&](std::size_t at) { return static_cast<std::size_t>(bytes[at] - '0'); };
        const std::size_t lengthSize = digit(20), positionSize = digit(21), tagSize = digit(23);
        const std::size_t entrySize = lengthSize + positionSize + tagSize;
        if (random() % 3 == 0) // an entry's number that can't be read
            bytes[24 + entrySize * (random() % tags.size()) + tagSize + random() % (lengthSize + positionSize)] = 'x';
        const CRecord record(AsBytes(bytes));
        ASSERT_TRUE(record.HoldsBytes());

        // The plain reading: every entry's tag and numbers from the bytes.
        const auto plainFind = [&](const std::string& tag, int occurrence, std::uint32_t& position,
                                   std::uint32_t& length)
        {
            for (std::size_t k = 0; k < tags.size(); ++k)
            {
                const std::size_t at = 24 + entrySize * k;
                if (bytes.compare(at, tagSize, tag) != 0 || occurrence-- > 0)
                    continue;
                const Bytes numbers = AsBytes(bytes).subspan(at + tagSize);
                const auto l = ParseUnsignedInFull(numbers.first(lengthSize));
                const auto p = ParseUnsignedInFull(numbers.subspan(lengthSize, positionSize));
                if (!l || !p)
                    return false;
                length = *l;
                position = *p;
                return true;
            }
            return false;
        };
        std::vector<std::string> asked = tags;
        for (int q = 0; q < 40; ++q)
            asked.push_back(randomTag());
        for (const std::string& tag : asked)
        {
            const auto plainCount = std::count(tags.begin(), tags.end(), tag);
            int count = -1;
            ASSERT_TRUE(record.CountFieldOccurrences(tag, count));
            ASSERT_EQ(count, plainCount) << "record " << r << " " << tag;
            for (int occurrence = -1; occurrence < 3; ++occurrence)
            {
                std::uint32_t position = 7, length = 7, plainPosition = 7, plainLength = 7;
                const bool found = record.FindFieldOccurrence(tag, occurrence, position, length);
                const bool plainFound = occurrence >= 0 && plainFind(tag, occurrence, plainPosition, plainLength);
                ASSERT_EQ(found, plainFound) << "record " << r << " " << tag << " occurrence " << occurrence;
                ASSERT_EQ(position, plainPosition) << "record " << r << " " << tag;
                ASSERT_EQ(length, plainLength) << "record " << r << " " << tag;
            }
            absent += plainCount == 0;
        }
    }
    EXPECT_GT(absent, 100000u);
}

TEST(Record, IsDdrNeedsAWholeLeaderMarkedL)
{
    const std::string ddr = TestDdr();
    EXPECT_TRUE(CRecord::IsDDR(AsBytes(ddr)));
    EXPECT_FALSE(CRecord::IsDDR(AsBytes(ddr.substr(0, 23))));
    EXPECT_FALSE(CRecord::IsDDR(AsBytes(TestRecord())));
}

TEST_F(DataRecordTest, SubfieldsOfEachStorageForm)
{
    EXPECT_EQ(Read("FRID", 0, "RCID", 0), std::make_pair(9, std::string("\x2A\0\0\0", 4)));
    EXPECT_EQ(Read("FRID", 0, "OBJL", 0), std::make_pair(9, std::string("\x4B\0", 2)));
    EXPECT_EQ(Read("ATTF", 0, "ATVL", 1), std::make_pair(9, std::string("two")));
    EXPECT_EQ(Read("ATTF", 1, "ATVL", 2), std::make_pair(9, std::string("five")));
    EXPECT_EQ(Read("ATTF", 1, "ATTL", 2), std::make_pair(9, std::string("\x05\0", 2)));
    EXPECT_EQ(Read("SG2D", 0, "XCOO", 2), std::make_pair(9, std::string("\xFD\xFF\xFF\xFF", 4)));
    EXPECT_EQ(Read("TEXT", 0, "NAME", 0), std::make_pair(9, std::string("name")));
    EXPECT_EQ(Read("TEXT", 0, "CODE", 0), std::make_pair(9, std::string("AB   ")));
}

TEST_F(DataRecordTest, TwoByteTextIsMeasuredInCharacters)
{
    const std::byte* address = nullptr;
    std::uint32_t length = 0;
    SubfieldType type = eUnsupported;
    ASSERT_EQ(m_record.GetSubfieldData(address, length, type, "NATF", 0, "ATVL", 0), eDataValid);
    EXPECT_EQ(type, eTwoByteText);
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(Text(address, 6), std::string("\xE9\0t\0\xE9\0", 6));
    // The walk steps over the two-byte unit terminator to the next group.
    ASSERT_EQ(m_record.GetSubfieldData(address, length, type, "NATF", 0, "ATTL", 1), eDataValid);
    EXPECT_EQ(Text(address, 2), std::string("\x2D\x01", 2));
    EXPECT_EQ(m_record.GetSubfieldData(address, length, type, "NATF", 0, "ATVL", 1), eSubfieldEmpty);
    int count = 0;
    ASSERT_EQ(m_record.GetRepeatCount(count, "NATF", 0), eDataValid);
    EXPECT_EQ(count, 2);
}

TEST_F(DataRecordTest, EachAccessStatus)
{
    struct SCase
    {
        const char* tag;
        int occurrence;
        const char* label;
        int repeat;
        int status;
    };
    const SCase cases[] = {
        {"XXXX", 0, "RCNM", 0, eFieldTagUnresolved},
        {"FRID", 0, "XXXX", 0, eSubfieldTagUnresolved},
        {"FRID", 1, "RCNM", 0, eNoDataField},
        {"FRID", 0, "RCNM", 1, eIndexOnNonRepeatingField},
        {"ATTF", 1, "ATVL", 0, eSubfieldEmpty},
        {"ATTF", 0, "ATTL", 2, eSubfieldNotFound}, // beyond the last group
        {"SG2D", 0, "YCOO", 3, eSubfieldNotFound},
        {"PAIR", 0, "VALUE", 0, eDataValid},
        {"PAIR", 0, "KEY", 1, eSubfieldEmpty}, // read on the inner field terminator, as at the field's end
        {"PAIR", 0, "KEY", 2, eSubfieldNotFound},
        {"PAIR", 0, "VALUE", 1000000000, eSubfieldNotFound},
        {"SG2D", 0, "YCOO", 2, eDataValid},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.tag) + " " + c.label + " " + std::to_string(c.repeat));
        EXPECT_EQ(Read(c.tag, c.occurrence, c.label, c.repeat).first, c.status);
    }
    // A repeat index on a non-repeating field points at the field's first byte.
    const std::byte* address = nullptr;
    std::uint32_t length = 0;
    SubfieldType type = eUnsupported;
    ASSERT_EQ(m_record.GetSubfieldData(address, length, type, "FRID", 0, "RCID", 1),
              eIndexOnNonRepeatingField);
    EXPECT_EQ(static_cast<int>(*address), 100);
    EXPECT_EQ(type, eBinaryLsb);
}

TEST_F(DataRecordTest, RepeatCounts)
{
    struct SCase
    {
        const char* tag;
        int occurrence;
        int status;
        int count;
    };
    const SCase cases[] = {
        {"ATTF", 0, eDataValid, 2},
        {"ATTF", 1, eDataValid, 3},
        {"SG2D", 0, eDataValid, 3},
        {"PAIR", 0, eDataValid, 1},
        {"FRID", 0, eDataValid, 1},
        {"FRID", 5, eDataValid, 1}, // a non-repeating field isn't looked up
        {"ATTF", 2, eFieldTagUnresolved, -1},
        {"XXXX", 0, eFieldTagUnresolved, -1},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.tag) + " " + std::to_string(c.occurrence));
        int count = -1;
        EXPECT_EQ(m_record.GetRepeatCount(count, c.tag, c.occurrence), c.status);
        EXPECT_EQ(count, c.count);
    }
    std::string_view tag;
    EXPECT_EQ(m_record.GetLevelOneFieldTag(tag), eDataValid);
    EXPECT_EQ(tag, "FRID");
    int count = -1;
    EXPECT_EQ(m_record.GetFieldCount(count, "ATTF"), eDataValid);
    EXPECT_EQ(count, 2);
}

TEST_F(DataRecordTest, RepeatIteratorVisitsEveryGroup)
{
    std::string seen;
    CRepeatIterator repeats(m_record, "ATTF", 1);
    while (repeats.Next())
    {
        const std::byte* address = nullptr;
        std::uint32_t length = 0;
        SubfieldType type = eUnsupported;
        const int status = repeats.GetSubfieldData(address, length, type, "ATVL");
        seen += status == eDataValid ? Text(address, length) : "<" + std::to_string(status) + ">";
        seen += ";";
    }
    EXPECT_EQ(seen, "<8>;four;five;");
    CRepeatIterator none(m_record, "ATTF", 2);
    EXPECT_FALSE(none.Next());
}

// Damaged fields: every read stays inside the field and says why it failed.
TEST(DataRecord, DamagedFieldsGiveAStatus)
{
    const std::string ddrBytes = TestDdr();
    CDataDescriptiveRecord ddr(AsBytes(ddrBytes));
    ASSERT_TRUE(ddr.CreateDataDescriptions());
    RecordBuilder builder;
    builder.Field("0001", FieldBuilder().b2(1));
    builder.Field("FRID", FieldBuilder().b1(100).b4(42).NoTerminator()); // cut after RCID
    builder.Field("ATTF", FieldBuilder().b2(1).Raw("no terminator").NoTerminator());
    builder.Field("SG2D", FieldBuilder().s4(1).s4(2).s4(3));               // a pair and a half
    builder.Field("NATF", FieldBuilder().b2(1).Raw("abc").NoTerminator()); // odd length, no unit terminator
    const std::string bytes = builder.Build();
    const CDataRecord record(AsBytes(bytes), &ddr);
    ASSERT_TRUE(record.HoldsBytes());

    const std::byte* address = nullptr;
    std::uint32_t length = 0;
    SubfieldType type = eUnsupported;
    EXPECT_EQ(record.GetSubfieldData(address, length, type, "FRID", 0, "RCID", 0), eDataValid);
    EXPECT_EQ(record.GetSubfieldData(address, length, type, "FRID", 0, "PRIM", 0), eFieldDataProblem);
    EXPECT_EQ(record.GetSubfieldData(address, length, type, "FRID", 0, "RUIN", 0), eFieldDataProblem);
    EXPECT_EQ(record.GetSubfieldData(address, length, type, "ATTF", 0, "ATTL", 0), eDataValid);
    EXPECT_EQ(record.GetSubfieldData(address, length, type, "ATTF", 0, "ATVL", 0), eFieldDataProblem);
    EXPECT_EQ(record.GetSubfieldData(address, length, type, "SG2D", 0, "XCOO", 1), eFieldDataProblem);
    EXPECT_EQ(record.GetSubfieldData(address, length, type, "NATF", 0, "ATVL", 0), eFieldDataProblem);
    int count = -1;
    EXPECT_EQ(record.GetRepeatCount(count, "ATTF", 0), eDataValid);
    EXPECT_EQ(count, 0); // only complete groups count
    EXPECT_EQ(record.GetRepeatCount(count, "SG2D", 0), eDataValid);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(record.GetRepeatCount(count, "NATF", 0), eDataValid);
    EXPECT_EQ(count, 0);

    // A field whose directory entry reaches past the record: status 3 for a subfield, 2 for a count.
    std::string cut = bytes;
    cut.replace(cut.find("ATTF") + 4, 2, "99");
    const CDataRecord beyond(AsBytes(cut), &ddr);
    EXPECT_EQ(beyond.GetSubfieldData(address, length, type, "ATTF", 0, "ATTL", 0), eFieldDataProblem);
    EXPECT_EQ(beyond.GetRepeatCount(count, "ATTF", 0), eNoDataField);
}

// Small directories are read once when the record is made, large ones on each query: both answer alike,
// also for an entry whose numbers can't be read, which hides that occurrence only.
TEST(DataRecord, DirectoriesOfAnySizeAnswerAlike)
{
    const std::string ddrBytes = TestDdr();
    CDataDescriptiveRecord ddr(AsBytes(ddrBytes));
    ASSERT_TRUE(ddr.CreateDataDescriptions());
    for (const int fields : {4, 15, 16, 40})
    {
        SCOPED_TRACE(fields);
        RecordBuilder builder;
        builder.Field("0001", FieldBuilder().b2(1));
        for (int k = 0; k < fields; ++k)
            builder.Field("ATTF",
                          FieldBuilder().b2(static_cast<std::uint16_t>(k)).A("v" + std::to_string(k)));
        std::string bytes = builder.Build();
        const auto digit = [&](std::size_t at) { return static_cast<std::size_t>(bytes[at] - '0'); };
        const std::size_t entrySize = digit(20) + digit(21) + digit(23);
        const int damaged = 2; // ATTF occurrence 2 is directory entry 3
        bytes[24 + 3 * entrySize + 4] = 'x';
        const CDataRecord record(AsBytes(bytes), &ddr);
        ASSERT_TRUE(record.HoldsBytes());

        int count = 0;
        ASSERT_TRUE(record.GetDirectoryEntryCount(count));
        EXPECT_EQ(count, fields + 1);
        ASSERT_TRUE(record.CountFieldOccurrences("ATTF", count));
        EXPECT_EQ(count, fields);
        std::string_view tag;
        std::uint32_t position = 0, length = 0;
        EXPECT_FALSE(record.GetDirectoryEntry(3, tag, position, length));
        EXPECT_FALSE(record.FindFieldOccurrence("ATTF", damaged, position, length));
        ASSERT_TRUE(record.GetDirectoryEntry(fields, tag, position, length));
        EXPECT_EQ(tag, "ATTF");
        // Occurrences out of order, so that no answer comes from the one before.
        for (const int k : {fields - 1, 0, damaged, 1, fields - 1})
        {
            SCOPED_TRACE(k);
            const std::byte* address = nullptr;
            std::uint32_t size = 0;
            SubfieldType type = eUnsupported;
            const AccessStatus status = record.GetSubfieldData(address, size, type, "ATTF", k, "ATVL", 0);
            if (k == damaged)
            {
                EXPECT_EQ(status, eNoDataField);
                EXPECT_EQ(record.GetRepeatCount(count, "ATTF", k), eFieldTagUnresolved);
                continue;
            }
            ASSERT_EQ(status, eDataValid);
            EXPECT_EQ(Text(address, size), "v" + std::to_string(k));
            EXPECT_EQ(record.GetRepeatCount(count, "ATTF", k), eDataValid);
            EXPECT_EQ(count, 1);
        }
        const std::byte* address = nullptr;
        std::uint32_t size = 0;
        SubfieldType type = eUnsupported;
        EXPECT_EQ(record.GetSubfieldData(address, size, type, "ATTF", fields, "ATVL", 0), eNoDataField);
    }
}

// Directory numbers read as the C library reads them, one byte changed at a time to something near a digit
// or no digit at all, in directories kept in the record's table and read on each query.
TEST(DataRecord, DirectoryNumbersAreReadAsTheCLibraryReadsThem)
{
    for (const int fields : {3, 20})
    {
        RecordBuilder builder;
        for (int k = 0; k < fields; ++k)
            builder.Field("ATTF",
                          FieldBuilder().b2(static_cast<std::uint16_t>(k)).A(std::string(k * 5, 'v')));
        const std::string original = builder.Build();
        const auto digit = [&](std::size_t at) { return static_cast<std::size_t>(original[at] - '0'); };
        const std::size_t lengthSize = digit(20), positionSize = digit(21), tagSize = digit(23);
        const std::size_t entrySize = lengthSize + positionSize + tagSize;
        for (std::size_t at = 24; at < 24 + 3 * entrySize; ++at)
        {
            if ((at - 24) % entrySize < tagSize)
                continue;
            for (const char c : {'/', ':', ' ', '+', '-', 'x', '\0', '0', '7'})
            {
                std::string bytes = original;
                bytes[at] = c;
                const CDataRecord record(AsBytes(bytes), nullptr);
                const int entry = static_cast<int>((at - 24) / entrySize);
                const Bytes numbers = AsBytes(bytes).subspan(24 + entrySize * std::size_t(entry) + tagSize);
                const auto length = ParseUnsignedInFull(numbers.first(lengthSize));
                const auto position = ParseUnsignedInFull(numbers.subspan(lengthSize, positionSize));
                std::string_view tag;
                std::uint32_t gotPosition = 0, gotLength = 0;
                const bool read = record.GetDirectoryEntry(entry, tag, gotPosition, gotLength);
                ASSERT_EQ(read, length && position) << fields << " fields, '" << c << "' at " << at;
                if (read)
                {
                    EXPECT_EQ(gotLength, *length) << fields << " fields, '" << c << "' at " << at;
                    EXPECT_EQ(gotPosition, *position) << fields << " fields, '" << c << "' at " << at;
                }
            }
        }
    }
}

// Directories of every entry map (lengths and positions of 1 to 9 digits, tags of 1 to 7 bytes), some kept
// in the record's table and some read on each query, with damaged numbers here and there: each entry is
// answered as its bytes read plainly.
TEST(DataRecord, DirectoriesOfEveryEntryMapReadAsTheirBytes)
{
    std::mt19937 random(8211);
    for (int lengthSize = 1; lengthSize <= 9; ++lengthSize)
        for (int positionSize = 1; positionSize <= 9; ++positionSize)
            for (int r = 0; r < 12; ++r)
            {
                const int tagSize = 1 + (lengthSize + positionSize + r) % 7;
                const int entries = 1 + static_cast<int>(random() % (r % 3 == 0 ? 20 : 8));
                RecordBuilder builder;
                builder.Leader().sizeOfFieldTag = tagSize;
                for (int k = 0; k < entries; ++k)
                {
                    const std::string tag(static_cast<std::size_t>(tagSize), static_cast<char>('A' + random() % 3));
                    builder.Field(tag, FieldBuilder().A(std::string(random() % 4, 'v')));
                }
                // At least the fewest digits that hold the numbers.
                const std::string fewest = builder.Build();
                builder.Leader().sizeOfFieldLength = std::max(lengthSize, fewest[20] - '0');
                builder.Leader().sizeOfFieldPosition = std::max(positionSize, fewest[21] - '0');
                std::string bytes = builder.Build();
                const auto digit = [&](std::size_t at) { return static_cast<std::size_t>(bytes[at] - '0'); };
                const std::size_t lengths = digit(20), positions = digit(21);
                const std::size_t entrySize = lengths + positions + static_cast<std::size_t>(tagSize);
                for (int d = static_cast<int>(random() % 3); d > 0; --d)
                    bytes[24 + entrySize * (random() % static_cast<std::size_t>(entries)) +
                          static_cast<std::size_t>(tagSize) + random() % (lengths + positions)] =
                        " +-x/:\0" "9"[random() % 8];
                const CRecord record(AsBytes(bytes));
                ASSERT_TRUE(record.HoldsBytes());
                int count = 0;
                ASSERT_TRUE(record.GetDirectoryEntryCount(count));
                ASSERT_EQ(count, entries);
                for (int k = -1; k <= entries; ++k)
                {
                    std::string_view tag;
                    std::uint32_t gotPosition = 7, gotLength = 7;
                    const bool read = record.GetDirectoryEntry(k, tag, gotPosition, gotLength);
                    if (k < 0 || k == entries)
                    {
                        EXPECT_FALSE(read);
                        continue;
                    }
                    const std::size_t at = 24 + entrySize * static_cast<std::size_t>(k);
                    const Bytes numbers = AsBytes(bytes).subspan(at + static_cast<std::size_t>(tagSize));
                    const auto length = ParseUnsignedInFull(numbers.first(lengths));
                    const auto plainPosition = ParseUnsignedInFull(numbers.subspan(lengths, positions));
                    ASSERT_EQ(read, length && plainPosition)
                        << lengths << "/" << positions << "/" << tagSize << " entry " << k << " of " << bytes;
                    if (!read)
                        continue;
                    EXPECT_EQ(tag, bytes.substr(at, static_cast<std::size_t>(tagSize)));
                    EXPECT_EQ(gotLength, *length) << lengths << "/" << positions << " entry " << k;
                    EXPECT_EQ(gotPosition, *plainPosition) << lengths << "/" << positions << " entry " << k;
                }
            }
}

TEST(DataRecord, RecordsOfAHundredThousandBytesAndMore)
{
    const std::string ddrBytes = TestDdr();
    CDataDescriptiveRecord ddr(AsBytes(ddrBytes));
    ASSERT_TRUE(ddr.CreateDataDescriptions());
    FieldBuilder coordinates;
    for (int i = 0; i < 15000; ++i)
        coordinates.s4(i).s4(-i);
    RecordBuilder builder;
    builder.Field("0001", FieldBuilder().b2(1)).Field("SG2D", coordinates);
    const std::string file = ddrBytes + builder.Build() + builder.Build();
    ASSERT_GT(file.size(), 200000u);

    std::uint32_t offset = 0;
    ASSERT_TRUE(ddr.GetRecordLength(offset));
    int records = 0;
    while (offset < file.size())
    {
        const CDataRecord record(AsBytes(file).subspan(offset), &ddr);
        std::uint32_t length = 0;
        ASSERT_TRUE(record.GetRecordLength(length));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.GetBytes().data()), 5), "00000");
        int count = 0;
        ASSERT_EQ(record.GetRepeatCount(count, "SG2D", 0), eDataValid);
        EXPECT_EQ(count, 15000);
        const std::byte* address = nullptr;
        std::uint32_t subfieldLength = 0;
        SubfieldType type = eUnsupported;
        ASSERT_EQ(record.GetSubfieldData(address, subfieldLength, type, "SG2D", 0, "YCOO", 14999),
                  eDataValid);
        EXPECT_EQ(Text(address, 4), std::string("\x97\x3A\0\0", 4));
        offset += length;
        ++records;
    }
    EXPECT_EQ(records, 2);
}

// Reads every subfield of every repeat, and of one repeat past the last, of every occurrence (and one past
// the last) of every field of every record with the cursor and with LocateSubfield, and counts the reads
// that differ in status or in anything written. Both start from the same non-default subfield, so a
// member written by one and not by the other shows. Returns the subfields compared.

// The cursor made from directory entry `entry` against the one made from its tag and occurrence: the same
// description, repeat count and reads, one repeat past the last included. Counts the differences.
template <class Fresh>
std::size_t CompareEntryCursor(const CDataRecord& record, int entry, const std::string& tag,
                               const Fresh& fresh)
{
    // Its occurrence among the entries of its tag; unknown when an entry before it can't be read.
    int occurrence = 0;
    for (int before = 0; before < entry; ++before)
    {
        std::string_view other;
        std::uint32_t position = 0, length = 0;
        if (!record.GetDirectoryEntry(before, other, position, length))
            return 0;
        occurrence += other == tag;
    }
    CSubfieldCursor byEntry(record, entry);
    CSubfieldCursor byTag(record, tag, occurrence);
    std::size_t differences = byEntry.GetField() != byTag.GetField();
    int entryRepeats = -1, tagRepeats = -1;
    differences += byEntry.GetRepeatCount(entryRepeats) != byTag.GetRepeatCount(tagRepeats);
    differences += entryRepeats != tagRepeats;
    const std::size_t count = byTag.GetField() != nullptr ? byTag.GetField()->GetSubfieldCount() : 1;
    for (int repeat = 0; repeat <= std::min(tagRepeats, 2000); ++repeat)
    {
        for (std::size_t index = 0; index < std::max<std::size_t>(count, 1); ++index)
        {
            CDataRecord::SSubfield a = fresh(), b = fresh();
            const AccessStatus statusA = byEntry.Next(a);
            const AccessStatus statusB = byTag.Next(b);
            differences += statusA != statusB || a.address != b.address || a.length != b.length ||
                           a.type != b.type || a.rest.data() != b.rest.data() ||
                           a.rest.size() != b.rest.size();
        }
    }
    if (differences != 0)
        ADD_FAILURE() << tag << " entry " << entry << ": the cursor made from the entry reads otherwise";
    return differences;
}

std::size_t CompareCursorWithQueries(const std::string& bytes, std::size_t& differences)
{
    const Bytes file = AsBytes(bytes);
    if (!CRecord::IsDDR(file))
        return 0;
    CDataDescriptiveRecord ddr(file);
    try
    {
        if (!ddr.CreateDataDescriptions())
            return 0;
    }
    catch (const win::CInvalidArgException&)
    {
        return 0;
    }
    const std::byte sentinel{0x5A};
    const auto fresh = [&sentinel] { return zvtest::MarkedSubfield(sentinel); };
    std::size_t compared = 0;
    std::uint32_t offset = 0;
    ddr.GetRecordLength(offset);
    while (offset < file.size())
    {
        const CDataRecord record(file.subspan(offset), &ddr);
        std::uint32_t length = 0;
        if (!record.GetRecordLength(length))
            break;
        int entries = 0;
        record.GetDirectoryEntryCount(entries);
        for (int entry = 0; entry < entries; ++entry)
        {
            std::string_view tagView;
            std::uint32_t position = 0, fieldLength = 0;
            if (!record.GetDirectoryEntry(entry, tagView, position, fieldLength))
                continue;
            const std::string tag(tagView);
            const CDataDescriptiveField* field = ddr.FindField(tag);
            int occurrences = 0;
            record.CountFieldOccurrences(tag, occurrences);
            differences += CompareEntryCursor(record, entry, tag, fresh);
            for (int occurrence = 0; occurrence <= occurrences; ++occurrence)
            {
                CSubfieldCursor cursor(record, tag, occurrence);
                if (cursor.GetField() != field)
                    ++differences;
                if (field == nullptr)
                {
                    CDataRecord::SSubfield subfield = fresh();
                    differences +=
                        cursor.Next(subfield) != eFieldTagUnresolved || subfield.address != &sentinel;
                    continue;
                }
                int repeats = 0;
                record.GetRepeatCount(repeats, tag, occurrence);
                for (int repeat = 0; repeat <= std::min(repeats, 2000); ++repeat)
                {
                    for (std::size_t index = 0; index < field->GetSubfieldCount(); ++index)
                    {
                        if (cursor.GetRepeat() != repeat || cursor.GetIndex() != index)
                            ++differences;
                        CDataRecord::SSubfield byCursor = fresh();
                        const AccessStatus cursorStatus = cursor.Next(byCursor);
                        // A label standing twice in a group names only its last place.
                        const std::string& label = field->GetLabels()[index];
                        if (field->FindSubfield(label)->GetIndex() != static_cast<int>(index))
                            continue;
                        CDataRecord::SSubfield byQuery = fresh();
                        const AccessStatus queryStatus =
                            record.LocateSubfield(byQuery, tag, occurrence, label, repeat);
                        ++compared;
                        if (cursorStatus != queryStatus || byCursor.address != byQuery.address ||
                            byCursor.length != byQuery.length || byCursor.type != byQuery.type ||
                            byCursor.rest.data() != byQuery.rest.data() ||
                            byCursor.rest.size() != byQuery.rest.size())
                        {
                            ++differences;
                            ADD_FAILURE()
                                << tag << " occurrence " << occurrence << " repeat " << repeat << " " << label
                                << ": cursor " << cursorStatus << ", query " << queryStatus;
                        }
                    }
                }
            }
        }
        for (const int outside : {-1, entries})
        {
            CSubfieldCursor beyond(record, outside);
            CDataRecord::SSubfield subfield = fresh();
            differences += beyond.GetField() != nullptr || beyond.Next(subfield) != eFieldTagUnresolved ||
                           subfield.address != &sentinel;
        }
        offset += length;
    }
    return compared;
}

TEST(SubfieldCursor, ReadsWhatTheQueriesRead)
{
    std::vector<std::pair<std::string, std::string>> files = zvtest::s57w::SampleFiles();
    files.emplace_back("test record", TestDdr() + TestRecord());
    for (const char* name : {"gdal-cell.000", "maker-cell.000", "edges-cell.000"})
    {
        const QByteArray bytes =
            zvtest::ReadSourceFile(QStringLiteral("testing/iso8211/cells/") + QLatin1String(name));
        files.emplace_back(name, bytes.toStdString());
    }
    std::size_t compared = 0;
    for (const auto& [name, bytes] : files)
    {
        std::size_t differences = 0;
        compared += CompareCursorWithQueries(bytes, differences);
        EXPECT_EQ(differences, 0u) << name;
    }
    EXPECT_GT(compared, 3000u);

    // Damaged forms: bytes set to terminators, digits or anything, and files cut short.
    std::mt19937 random(30);
    const std::size_t originals = files.size();
    std::size_t mutants = 0;
    for (std::size_t f = 0; f < originals; ++f)
    {
        const std::string& original = files[f].second;
        if (original.size() < 64)
            continue;
        for (int round = 0; round < 150; ++round)
        {
            std::string bytes = original;
            const int changes = 1 + static_cast<int>(random() % 4);
            for (int c = 0; c < changes; ++c)
            {
                const std::size_t at = random() % bytes.size();
                static constexpr char kChoices[] = {'\x1E', '\x1F', '0', '9', ' ', '\0'};
                bytes[at] = random() % 3 == 0 ? static_cast<char>(random())
                                              : kChoices[random() % std::size(kChoices)];
            }
            if (random() % 4 == 0)
                bytes.resize(bytes.size() / 2 + random() % (bytes.size() / 2));
            std::size_t differences = 0;
            CompareCursorWithQueries(bytes, differences);
            ASSERT_EQ(differences, 0u) << files[f].first << " mutant " << round;
            ++mutants;
        }
    }
    EXPECT_GT(mutants, 1000u);
}
} // namespace
