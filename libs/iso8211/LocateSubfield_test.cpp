// LocateSubfield answers in line for fixed-width fields and resumes delimited walks where the last query
// left them. Here every answer is checked against a plain reading that looks everything up anew and walks
// from the field's first byte, over random DDRs and records, damaged ones included, with queries in
// order, backwards, repeated and jumping between fields.
#include "iso8211/DataDescriptiveRecord.h"
#include "iso8211/Record.h"
#include "iso8211/SubfieldTesting.h"

#include "testing/iso8211/Iso8211Writer.h"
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
// The reading without shortcuts: the description, the entry and the field found anew, then the place of
// a fixed group computed or the subfields walked one by one from the start.
AccessStatus PlainLocate(const CDataRecord& record, const CDataDescriptiveRecord& ddr,
                         CDataRecord::SSubfield& out, const std::string& tag, int occurrence,
                         const std::string& label, int repeat)
{
    // The checks run in the order in which their statuses win: tag, label, data field, field
    // bytes, repeat. A query with both an unknown tag and an unknown label therefore gives
    // eFieldTagUnresolved.
    const CDataDescriptiveField* field = ddr.FindField(tag);
    if (field == nullptr)
        return eFieldTagUnresolved;
    int index = -1;
    for (std::size_t i = 0; i < field->GetSubfieldCount(); ++i)
    {
        if (field->GetLabels()[i] == label)
            index = static_cast<int>(i); // a label standing twice names its last place
    }
    // Written before the record is searched, so a query for an absent data field still reports the
    // subfield's type. An unknown label and an unsupported format share one status.
    out.type = index >= 0 ? field->GetSubfield(static_cast<std::size_t>(index)).GetType() : eUnsupported;
    if (out.type == eUnsupported)
        return eSubfieldTagUnresolved;
    std::uint32_t position = 0, length = 0;
    if (!record.FindFieldOccurrence(tag, occurrence, position, length))
        return eNoDataField;
    const auto bytes = record.GetFieldData(position, length);
    if (!bytes)
        return eFieldDataProblem;
    // Only the address is set, to the field's first byte; length and rest keep the values the
    // caller put in, and the comparison relies on that.
    if (repeat > 0 && !field->IsRepeating())
    {
        out.address = bytes->data();
        return eIndexOnNonRepeatingField;
    }
    if (repeat < 0)
        return eSubfieldNotFound;
    const std::size_t unit = field->IsTwoByte() ? 2 : 1;
    // A two-byte field is read in whole units, so an odd last byte is left out: 7 bytes count as
    // 6. This also lets the terminator tests below read at + 1. out.rest is still cut from all the
    // bytes.
    const std::size_t size = unit == 2 ? bytes->size() & ~std::size_t(1) : bytes->size();
    const std::byte* data = bytes->data();
    const auto isField = [&](std::size_t at)
    { return data[at] == FieldTerminator && (unit == 1 || data[at + 1] == std::byte{0}); };
    const auto isUnit = [&](std::size_t at)
    { return data[at] == UnitTerminator && (unit == 1 || data[at + 1] == std::byte{0}); };
    const std::vector<std::uint32_t>& widths = field->GetWidths();
    const auto k = static_cast<std::size_t>(index);

    // group becomes the width of a whole group and offset the bytes in front of subfield k. For
    // widths 1, 4, 2 and k = 2 that is 7 and 5, so repeat 2 is read at 7 * 2 + 5 = 19. All bits
    // set in group marks a delimited subfield and sticks once it is set, as such a group has no
    // computable place.
    std::uint64_t group = 0, offset = 0;
    for (std::size_t i = 0; i < widths.size(); ++i)
    {
        offset += i < k ? widths[i] : 0;
        group = widths[i] == 0 || group == ~std::uint64_t(0) ? ~std::uint64_t(0) : group + widths[i];
    }
    // Repeat 0 is tried even when the field is shorter than a group, because its leading subfields
    // may still be whole. What cannot be placed here goes on to the walk, which picks the failing
    // status.
    if (group != ~std::uint64_t(0) && (repeat == 0 || group <= size))
    {
        const std::uint64_t start = group * static_cast<std::uint64_t>(repeat);
        // A group may not start on the closing terminator. Two groups of 8 bytes and a terminator
        // make 17: repeat 2 starts at 16, where one byte is left and it is 1E. With two-byte units
        // the <= also catches a start on the second byte of the terminator.
        const bool atEnd = repeat > 0 && (start >= size || (size - start <= unit && isField(size - unit)));
        if (!atEnd && start + offset + widths[k] <= size)
        {
            out.address = data + start + offset;
            out.length = widths[k];
            out.rest = bytes->subspan(start + offset);
            return eDataValid;
        }
    }

    std::size_t at = 0, groupStart = 0;
    for (int r = 0; r <= repeat; ++r)
    {
        // A further group needs bytes other than a lone closing terminator. The last condition
        // stops when the previous group took no bytes, as happens when its delimited subfields
        // stood on a field terminator; otherwise each higher repeat would find the same empty
        // place.
        if (r > 0 && (at >= size || (size - at == unit && isField(at)) || at == groupStart))
            return eSubfieldNotFound;
        groupStart = at;
        // Groups before the wanted one are walked whole, the wanted one only up to subfield k, so
        // damage behind k does not matter.
        for (std::size_t i = 0; i < widths.size() && (r < repeat || i <= k); ++i)
        {
            std::size_t units = widths[i], advance = widths[i];
            if (widths[i] > 0)
            {
                if (at > size || widths[i] > size - at)
                    return eFieldDataProblem;
            }
            else
            {
                if (at >= size)
                    return eFieldDataProblem;
                std::size_t end = at;
                while (end + unit <= size && !isUnit(end) && !isField(end))
                    end += unit;
                // Delimited text without a terminator counts as damaged, even if it is the field's
                // last subfield.
                if (end + unit > size)
                    return eFieldDataProblem;
                // The length is in units, the step in bytes. Three two-byte letters and a unit
                // terminator give 3 units and a step of 6 + 2 = 8. A field terminator is not
                // stepped over, so the next subfield or group meets it again.
                units = (end - at) / unit;
                advance = end - at + (isUnit(end) ? unit : 0);
            }
            if (r == repeat && i == k)
            {
                out.address = data + at;
                out.length = static_cast<std::uint32_t>(units);
                out.rest = bytes->subspan(at);
                return units > 0 ? eDataValid : eSubfieldEmpty;
            }
            at += advance;
        }
    }
    return eFieldDataProblem;
}

struct SFormat
{
    const char* format;
    int width; // bytes written for a value; 0: delimited text
};
// The order matters to RandomFields: 0 to 8 have a fixed width, 9 and 10 are delimited, 11 is
// unsupported. A new entry has to go into its part, and the limits 9, 11 and 12 there have to
// follow.
constexpr SFormat kFormats[] = {{"b11", 1},  {"b12", 2},  {"b14", 4}, {"b24", 4}, {"B(40)", 5}, {"A(3)", 3},
                                {"R(4)", 4}, {"X(2)", 2}, {"B12", 2}, {"A", 0},   {"I", 0},     {"Z", 0}};

struct SRandomField
{
    std::string tag;
    std::vector<std::string> labels;
    std::vector<int> formats; // into kFormats
    bool repeating = false;
    bool twoByte = false;
};

std::vector<SRandomField> RandomFields(std::mt19937& random)
{
    static const char* const kTags[] = {"AAAA", "BBBB", "CCCC", "DDDD", "EEEE"};
    // The lengths run from 0 to 9 bytes and so lie on both sides of what PackText can pack: four
    // bytes take its short way, while the empty label and those of 8 and 9 bytes give 0. Labels
    // are drawn with repetition, so one may stand twice in a field.
    static const char* const kLabels[] = {"ONE",     "TWO",      "THRE",      "FOUR", "X",
                                          "LONGLAB", "LABELOF8", "LABELOF9A", ""};
    std::vector<SRandomField> fields;
    for (const char* tag : kTags)
    {
        SRandomField field;
        field.tag = tag;
        const int count = 1 + static_cast<int>(random() % 4);
        // Mostly of fixed width, which takes the shortcut; some delimited, a few unsupported.
        const bool fixed = random() % 2 == 0;
        for (int i = 0; i < count; ++i)
        {
            field.labels.emplace_back(kLabels[random() % std::size(kLabels)]);
            const std::size_t pick = fixed ? random() % 9 : random() % (random() % 8 == 0 ? 12 : 11);
            field.formats.push_back(static_cast<int>(pick));
        }
        field.repeating = random() % 4 != 0;
        field.twoByte = random() % 5 == 0;
        fields.push_back(std::move(field));
    }
    return fields;
}

std::string RandomDdr(const std::vector<SRandomField>& fields)
{
    DdrBuilder ddr;
    ddr.ControlField("random", "0001", {});
    ddr.Field("0001", {"Record identifier", "", "(b12)", "0100;&   "});
    for (const SRandomField& field : fields)
    {
        std::string descriptor = field.repeating ? "*" : "";
        std::string formats = "(";
        for (std::size_t i = 0; i < field.labels.size(); ++i)
        {
            descriptor += (i > 0 ? "!" : "") + field.labels[i];
            formats += (i > 0 ? "," : "") + std::string(kFormats[field.formats[i]].format);
        }
        ddr.Field(field.tag, {"field", descriptor, formats + ")", "", field.twoByte ? "%/A" : "   "});
    }
    return ddr.Build();
}

// A field of some groups, now and then damaged: cut short, without its terminator, with a stray
// terminator or an odd byte.
std::string RandomFieldBytes(const SRandomField& field, std::mt19937& random)
{
    FieldBuilder bytes;
    const int groups = field.repeating ? static_cast<int>(random() % 5) : 1;
    for (int g = 0; g < groups; ++g)
    {
        for (const int f : field.formats)
        {
            // The random bytes of a fixed width may happen to be 1E or 1F, so a reader that
            // searched for terminators there would go wrong.
            if (kFormats[f].width > 0)
                bytes.Lsb(random(), kFormats[f].width);
            else if (field.twoByte)
                bytes.Ucs2(std::u16string(random() % 4, u'a'));
            else
                bytes.A(std::string(random() % 4, 'a'));
        }
    }
    // Half of the draws, 4 to 7, do no damage at this point, and neither does 3 in a one-byte
    // field.
    switch (random() % 8)
    {
    case 0:
        bytes.NoTerminator();
        break;
    case 1:
        bytes.Raw("\x1E");
        break;
    case 2:
        bytes.Raw("q");
        break;
    case 3:
        if (field.twoByte)
            bytes.TwoByteTerminator();
        break;
    default:
        break;
    }
    std::string built = bytes.Build();
    // The remainder is below the old size, so the cut takes at least one byte and may take all.
    if (random() % 8 == 0 && !built.empty())
        built.resize(random() % built.size());
    return built;
}

// Same(a, b): status and every member alike.
bool Same(AccessStatus statusA, const CDataRecord::SSubfield& a, AccessStatus statusB,
          const CDataRecord::SSubfield& b)
{
    // Spans have no comparison of their own. Comparing where rest begins and how long it is
    // suffices, since both readers point into the same record's bytes.
    return statusA == statusB && a.address == b.address && a.length == b.length && a.type == b.type &&
           a.rest.data() == b.rest.data() && a.rest.size() == b.rest.size();
}

// Reads every field of the record through with a cursor made from its directory entry and one made from
// its tag and occurrence, up to two repeats past the last, and checks each read against the plain reading
// (for the labels that name their place) and the cursors' repeat counts against the record's. Returns the
// reads compared with the plain reading.
std::size_t CheckCursors(const CDataRecord& record, const CDataDescriptiveRecord& ddr, std::mt19937& random,
                         std::size_t& fixedFields, std::size_t& fixedReads)
{
    // Both results of a comparison start from the same marking, so a member that a failing read
    // leaves alone compares equal, and one that only a single reader wrote stands out.
    const std::byte sentinel{0x5A};
    const auto fresh = [&sentinel] { return zvtest::MarkedSubfield(sentinel); };
    int entries = 0;
    if (!record.GetDirectoryEntryCount(entries))
        return 0;
    // The tags as the directory holds them, readable numbers or not.
    const Bytes bytes = record.GetBytes();
    // The leader holds these sizes as single digits: 20 and 21 for the two numbers of a directory
    // entry, 23 for the tag. Digits 3, 4 and 4 make entries of 11 bytes, the first at 24 and the
    // second at 35.
    const auto digit = [&bytes](std::size_t at) { return static_cast<std::size_t>(bytes[at]) - '0'; };
    const std::size_t tagSize = digit(23);
    const std::size_t entrySize = digit(20) + digit(21) + tagSize;
    std::size_t compared = 0;
    const auto tagAt = [&](int e) { return AsChars(bytes.subspan(24 + entrySize * std::size_t(e), tagSize)); };
    // Occurrence counts against the directory's tags, for the record's tags and ones it lacks (a letter
    // changed, or the tags of other fields).
    std::vector<std::string> asked;
    std::minstd_rand letters(static_cast<unsigned>(bytes.size()));
    for (int entry = 0; entry < entries; ++entry)
    {
        std::string tag(tagAt(entry));
        asked.push_back(tag);
        // The changed tag may still be one the record has, so its count is worked out below and
        // not taken to be 0.
        tag[letters() % tag.size()] = static_cast<char>('A' + letters() % 26);
        asked.push_back(tag);
    }
    for (const char* other : {"ZZZZ", "0001", "AAAA", "DDDD", "BBBB", "CCC", "ABCDE"})
        asked.emplace_back(other);
    for (const std::string& tag : asked)
    {
        int expected = 0, count = -1;
        for (int e = 0; e < entries; ++e)
            expected += tagAt(e) == tag;
        EXPECT_TRUE(record.CountFieldOccurrences(tag, count));
        EXPECT_EQ(count, expected) << tag;
    }
    for (int entry = 0; entry < entries; ++entry)
    {
        const std::string tag(tagAt(entry));
        // Entries with the tags AAAA, BBBB, AAAA have the occurrences 0, 0 and 1, which lets byTag
        // name the same entry as byEntry.
        int occurrence = 0;
        for (int before = 0; before < entry; ++before)
            occurrence += tagAt(before) == tag;
        CSubfieldCursor byEntry(record, entry);
        CSubfieldCursor byTag(record, tag, occurrence);
        const CDataDescriptiveField* field = ddr.FindField(tag);
        EXPECT_EQ(byEntry.GetField(), field);
        EXPECT_EQ(byTag.GetField(), field);
        // The count asked for first, last or not at all: reading must not depend on it.
        const int ask = static_cast<int>(random() % 3);
        int recordCount = -1, entryCount = -1, tagCount = -1;
        const AccessStatus recordStatus = record.GetRepeatCount(recordCount, tag, occurrence);
        AccessStatus entryStatus = ask == 0 ? byEntry.GetRepeatCount(entryCount) : recordStatus;
        const std::size_t count = field != nullptr ? std::max<std::size_t>(field->GetSubfieldCount(), 1) : 1;
        const int repeats = recordStatus == eDataValid ? recordCount : 0;
        // Where the record hands out the field's groups as bytes, every read within them must be there.
        CDataRecord::SFixedGroups groups;
        const bool fixed = record.GetFixedGroups(groups, tag, occurrence);
        if (fixed)
        {
            ++fixedFields;
            EXPECT_EQ(groups.field, field);
            EXPECT_EQ(recordStatus, eDataValid);
            EXPECT_EQ(groups.groups, recordCount);
        }
        for (int repeat = 0; repeat <= repeats + 1; ++repeat)
        {
            for (std::size_t index = 0; index < count; ++index)
            {
                // Without subfields to read the cursor stays put.
                const bool moves = field != nullptr && field->GetSubfieldCount() > 0;
                // The loops mirror the order in which Next moves: through the subfields of a
                // group, then on to the next repeat.
                EXPECT_EQ(byEntry.GetRepeat(), moves ? repeat : 0);
                EXPECT_EQ(byEntry.GetIndex(), moves ? index : 0u);
                CDataRecord::SSubfield a = fresh(), b = fresh();
                const AccessStatus statusA = byEntry.Next(a);
                const AccessStatus statusB = byTag.Next(b);
                EXPECT_TRUE(Same(statusA, a, statusB, b))
                    << tag << " entry " << entry << " repeat " << repeat;
                if (fixed && repeat < groups.groups)
                {
                    // The place comes from arithmetic alone: with a group width of 5 and an offset
                    // of 1, repeat 2 is read at 5 * 2 + 1 = 11.
                    const CDataDescriptiveField::SPlace& place = groups.field->GetPlace(index);
                    const std::size_t at = groups.groupWidth * std::size_t(repeat) + place.offset;
                    CDataRecord::SSubfield walked = fresh();
                    walked.address = groups.bytes.data() + at;
                    walked.length = place.width;
                    walked.type = place.type;
                    walked.rest = groups.bytes.subspan(at);
                    ++fixedReads;
                    EXPECT_TRUE(Same(statusA, a, eDataValid, walked))
                        << tag << " entry " << entry << " repeat " << repeat << " as bytes: cursor " << statusA;
                }
                // Skipped only after both cursors have read, or they would fall out of step with
                // the loops.
                if (field == nullptr || field->GetSubfieldCount() == 0)
                    continue;
                const std::string& label = field->GetLabels()[index];
                // A cursor goes by place, PlainLocate by label. With the labels ONE, X, ONE the
                // first place can't be asked for by name, so it is left out of this comparison.
                if (field->FindSubfield(label)->GetIndex() != static_cast<int>(index))
                    continue;
                CDataRecord::SSubfield plain = fresh();
                const AccessStatus plainStatus =
                    PlainLocate(record, ddr, plain, tag, occurrence, label, repeat);
                ++compared;
                EXPECT_TRUE(Same(statusA, a, plainStatus, plain))
                    << tag << " entry " << entry << " " << label << " repeat " << repeat << ": cursor "
                    << statusA << ", plainly " << plainStatus;
            }
        }
        if (ask == 1)
            entryStatus = byEntry.GetRepeatCount(entryCount);
        const AccessStatus tagStatus = byTag.GetRepeatCount(tagCount);
        if (ask == 2)
            entryStatus = byEntry.GetRepeatCount(entryCount);
        EXPECT_EQ(entryStatus, recordStatus) << tag << " entry " << entry;
        EXPECT_EQ(tagStatus, recordStatus) << tag << " entry " << entry;
        if (recordStatus == eDataValid)
        {
            EXPECT_EQ(entryCount, recordCount) << tag << " entry " << entry;
            EXPECT_EQ(tagCount, recordCount) << tag << " entry " << entry;
        }
    }
    return compared;
}

TEST(LocateSubfield, AnswersAsThePlainReadingDoes)
{
    // The seed is fixed, so the file and record number in a failure message can be met again in
    // the next run.
    std::mt19937 random(8211);
    const std::byte sentinel{0x5A};
    const auto fresh = [&sentinel] { return zvtest::MarkedSubfield(sentinel); };
    std::size_t compared = 0, shortcuts = 0, walks = 0, cursorReads = 0, fixedFields = 0, fixedReads = 0;
    for (int file = 0; file < 300; ++file)
    {
        const std::vector<SRandomField> fields = RandomFields(random);
        const std::string ddrBytes = RandomDdr(fields);
        CDataDescriptiveRecord ddr(AsBytes(ddrBytes));
        ASSERT_TRUE(ddr.CreateDataDescriptions());

        for (int r = 0; r < 4; ++r)
        {
            RecordBuilder builder;
            builder.Field("0001", FieldBuilder().b2(1));
            // Up to 20 fields, so that directories both in the table and read on each query are met.
            const int count = 1 + static_cast<int>(random() % (random() % 4 == 0 ? 20 : 6));
            for (int f = 0; f < count; ++f)
            {
                const SRandomField& field = fields[random() % fields.size()];
                builder.RawField(field.tag, RandomFieldBytes(field, random));
            }
            std::string bytes = builder.Build();
            // The first 24 bytes, the leader, stay whole, since CheckCursors reads its digits
            // unchecked. An x behind them may hit a tag or a number of the directory.
            if (random() % 6 == 0) // a damaged directory
                bytes[24 + random() % std::min<std::size_t>(30, bytes.size() - 24)] = 'x';
            const CDataRecord record(AsBytes(bytes), &ddr);
            cursorReads += CheckCursors(record, ddr, random, fixedFields, fixedReads);
            // CheckCursors returns a count, and ASSERT needs a void function, so it goes on after
            // a failure and the test stops here.
            if (::testing::Test::HasFailure())
                FAIL() << "file " << file << " record " << r << ": the cursors read otherwise";

            // Queries: each field read in order, one repeat past the last included, then backwards, then
            // at random among every field, label, occurrence and repeat.
            struct SQuery
            {
                std::string tag;
                int occurrence;
                std::string label;
                int repeat;
            };
            std::vector<SQuery> queries;
            for (const SRandomField& field : fields)
            {
                for (int occurrence = 0; occurrence < 3; ++occurrence)
                {
                    std::vector<SQuery> inOrder;
                    for (int repeat = 0; repeat < 6; ++repeat)
                    {
                        for (const std::string& label : field.labels)
                            inOrder.push_back({field.tag, occurrence, label, repeat});
                    }
                    queries.insert(queries.end(), inOrder.begin(), inOrder.end());
                    // Each query now wants a place before the last one, or the same, so a walk
                    // left by the previous query cannot simply be carried on.
                    queries.insert(queries.end(), inOrder.rbegin(), inOrder.rend());
                }
            }
            for (int q = 0; q < 300; ++q)
            {
                const SRandomField& field = fields[random() % fields.size()];
                // NONE and ZZZZ are names that no DDR here has, and the repeat runs from -1 to 6,
                // so unresolved names and bad repeats come between good reads.
                const std::string label =
                    random() % 10 == 0 ? std::string("NONE") : field.labels[random() % field.labels.size()];
                queries.push_back({random() % 20 == 0 ? std::string("ZZZZ") : field.tag,
                                   static_cast<int>(random() % 3), label,
                                   static_cast<int>(random() % 8) - 1});
            }

            for (const SQuery& query : queries)
            {
                // All queries go to one record object, so what it remembers of one query is put to
                // the test by the next.
                CDataRecord::SSubfield fast = fresh(), plain = fresh();
                const AccessStatus fastStatus =
                    record.LocateSubfield(fast, query.tag, query.occurrence, query.label, query.repeat);
                const AccessStatus plainStatus =
                    PlainLocate(record, ddr, plain, query.tag, query.occurrence, query.label, query.repeat);
                ++compared;
                if (fastStatus == eDataValid || fastStatus == eSubfieldEmpty)
                {
                    const CDataDescriptiveField* description = ddr.FindField(query.tag);
                    ++(description->GetFixedGroupWidth() > 0 ? shortcuts : walks);
                }
                ASSERT_TRUE(fastStatus == plainStatus && fast.address == plain.address &&
                            fast.length == plain.length && fast.type == plain.type &&
                            fast.rest.data() == plain.rest.data() && fast.rest.size() == plain.rest.size())
                    << "file " << file << " record " << r << ": " << query.tag << " occurrence "
                    << query.occurrence << " " << query.label << " repeat " << query.repeat << ": status "
                    << fastStatus << ", plainly " << plainStatus;
            }
        }
    }
    // The minimums catch a generator that stops producing cases. Each record gets 300 random
    // queries and at least 5 * 3 * 6 * 2 = 180 ordered ones, so 1200 records make at least 576000.
    EXPECT_GT(compared, 500000u);
    EXPECT_GT(shortcuts, 20000u);
    EXPECT_GT(walks, 5000u);
    EXPECT_GT(cursorReads, 20000u);
    EXPECT_GT(fixedFields, 1000u);
    EXPECT_GT(fixedReads, 5000u);
}
} // namespace

TEST(LocateSubfield, NoRepeatIsFoundInsideTheClosingTerminatorOfATwoByteField)
{
    // A one-byte group in a two-byte field is malformed: the third group would start on the terminator
    // and the fourth inside it; neither is found, by query or cursor, as the walk ends on the terminator.
    DdrBuilder ddrBuilder;
    ddrBuilder.ControlField("odd", "0001", {});
    ddrBuilder.Field("0001", {"Record identifier", "", "(b12)", "0100;&   "});
    ddrBuilder.Field("ODDW", {"field", "*ONE", "(b11)", "", "%/A"});
    const std::string ddrBytes = ddrBuilder.Build();
    CDataDescriptiveRecord ddr(AsBytes(ddrBytes));
    ASSERT_TRUE(ddr.CreateDataDescriptions());
    RecordBuilder builder;
    builder.Field("0001", FieldBuilder().b2(1));
    // The length is given because the 0 byte would end a C string: two values and the terminator
    // 1E 00.
    builder.RawField("ODDW", std::string("\x3b\xc7\x1e\x00", 4));
    const std::string bytes = builder.Build();
    const CDataRecord record(AsBytes(bytes), &ddr);
    CSubfieldCursor cursor(record, "ODDW", 0);
    // The repeats must run upwards from 0, as each Next moves the cursor on by one group of a
    // single subfield. Repeat 2 starts at byte 2, on the terminator, repeat 3 inside it and repeat
    // 4 at the end.
    for (const auto& [repeat, expected] : {std::pair{0, eDataValid}, {1, eDataValid}, {2, eSubfieldNotFound},
                                           {3, eSubfieldNotFound}, {4, eSubfieldNotFound}})
    {
        CDataRecord::SSubfield subfield;
        EXPECT_EQ(record.LocateSubfield(subfield, "ODDW", 0, "ONE", repeat), expected) << repeat;
        CDataRecord::SSubfield walked;
        EXPECT_EQ(cursor.Next(walked), expected) << repeat;
    }
}
