/*
 * Builds small ISO 8211 files in memory and reads them back through the chart record classes,
 * comparing values, statuses and messages. The fixture's tests work on single records under one
 * DDR that describes a field for each storage form. The later tests walk whole files and compare
 * two routes to the same answer: the field iterator against the record's own queries, and checks
 * made in two steps against checks made whole. Those comparisons count differences, so zero is the
 * pass, and they run on damaged copies too. Records only view their bytes and their DDR, so both
 * are kept in named variables for as long as a record is used.
 */
#include "s57/DataRecord.h"

#include "env/Exception.h"
#include "iso8211/DataDescriptiveRecord.h"
#include "pmx/Logger.h"
#include "s57/CheckSettings.h"
#include "s57/FeatureRecord.h"
#include "s57/RecordTesting.h"
#include "s57/VectorRecord.h"
#include "testing/TestData.h"
#include "testing/iso8211/S57Writer.h"
#include "win/FrameworkException.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <random>
#include <string>
#include <variant>

using namespace Qt::StringLiterals;
using iso8211::AccessStatus;
using zvtest::AsBytes;
using zvtest::FieldBuilder;
using zvtest::RecordBuilder;
namespace w = zvtest::s57w;

namespace
{
// A DDR with one repeating field per storage form, each of a single subfield V.
std::string FormsDdr()
{
    // The forms are added to the ordinary cell descriptions, so one DDR serves both the invented
    // tags and real ones such as FRID and ATTF.
    zvtest::DdrBuilder ddr = w::CellDdr();
    // In a format, b1n is a binary number of n bytes with the least significant byte first, and
    // B1n the same with the most significant first. B(16) is a bit field of 16 bits, which the
    // integer readers refuse, and I(5) is a number in five characters of text.
    const std::pair<const char*, const char*> forms[] = {
        {"LSB1", "(b11)"}, {"LSB2", "(b12)"}, {"LSB4", "(b14)"},   {"MSB2", "(B12)"},
        {"MSB4", "(B14)"}, {"TEXT", "(A)"},   {"BITS", "(B(16))"}, {"FIX5", "(I(5))"},
    };
    for (const auto& [tag, format] : forms)
        ddr.Field(tag, "Values", "*V", format);
    // This field is given by its separate parts because it needs the escape sequence %/A, with
    // which ISO 8211 marks two-byte text; the Strings test depends on it.
    ddr.Field("WIDE", {"Two-byte values", "*V", "(A)", "", "%/A"});
    return ddr.Build();
}

class S57Record : public ::testing::Test
{
protected:
    // The descriptions must exist before a record can resolve a tag or label, so a failure here
    // stops the test before its body runs.
    void SetUp() override { ASSERT_TRUE(m_ddr.CreateDataDescriptions()); }

    // The record returned views the bytes, so the string passed must outlive it: pass a named
    // string, as the tests do, not a temporary.
    s57::CDataRecord Make(const std::string& bytes) { return s57::CDataRecord(AsBytes(bytes), &m_ddr); }

    // The description of the exception CheckValidity throws, or "valid".
    std::string Check(const std::string& bytes)
    {
        const s57::CDataRecord record = Make(bytes);
        pmx::CLogger log;
        try
        {
            record.CheckValidity(0, 3, log, s57::SCheckSettings());
        }
        catch (const env::CExceptionUser& e)
        {
            // The details are kept aside so that a test can look at them after comparing the
            // description. A check that passes leaves the details of the previous failure in
            // place.
            m_details = e.GetDetails();
            return e.GetDescription().toStdString();
        }
        return "valid";
    }

    // The details of the last check that threw.
    QString m_details;
    // Declared before m_ddr, because members are initialised in order of declaration and m_ddr
    // views these bytes.
    std::string m_ddrBytes = FormsDdr();
    iso8211::CDataDescriptiveRecord m_ddr{AsBytes(m_ddrBytes)};
};

TEST_F(S57Record, BaseValidityCheck)
{
    // A second DDR with other storage forms for three identifier fields. The bytes built further
    // down follow these formats, not those of the cell DDR.
    zvtest::DdrBuilder textNames = w::CellDdr();
    textNames.Field("FRID", "Feature record identifier", "RCNM!RCID!PRIM!GRUP!OBJL!RVER!RUIN",
                    "(A(2),I(10),2b11,2b12,b11)");
    // RCNM takes one byte and RCID two, so the field holds three bytes where a record name needs
    // five.
    textNames.Field("VRID", "Vector record identifier", "RCNM!RCID", "(b11,b12)");
    // One byte and four bytes make exactly the five of a record name, the shortest field that
    // passes.
    textNames.Field("DSID", "Short", "RCNM!RCID", "(b11,b14)");
    const std::string textDdr = textNames.Build();
    iso8211::CDataDescriptiveRecord otherDdr(AsBytes(textDdr));
    ASSERT_TRUE(otherDdr.CreateDataDescriptions());
    // Does what Check does, but under the second DDR, since the fixture's helper is tied to its
    // own.
    const auto checkWith = [&](const std::string& bytes)
    {
        pmx::CLogger log;
        try
        {
            s57::CDataRecord(AsBytes(bytes), &otherDdr).CheckValidity(0, 3, log, s57::SCheckSettings());
        }
        catch (const env::CExceptionUser& e)
        {
            return e.GetDescription().toStdString();
        }
        return std::string("valid");
    };
    // Failures to read the record name share this opening sentence; the text of the access status
    // follows it.
    const std::string foreignPointer = "Unable to correctly retrieve the foreign pointer. ";

    // Two different fields after the record identifier are fine. The next case fails because the
    // level one field itself, FRID, occurs twice.
    EXPECT_EQ(Check(w::Record(1).Field("FRID", w::Frid()).Field("ATTF", w::Attributes({{1, "a"}})).Build()),
              "valid");
    EXPECT_EQ(Check(w::Record(1).Field("FRID", w::Frid()).Field("FRID", w::Frid()).Build()),
              "Illegal repeating field tags found.");
    EXPECT_EQ(m_details, u"Field FRID occurs 2 times."_s);
    // With no field after the record identifier there is no level one field, so the search for the
    // record name fails before a subfield is looked up.
    EXPECT_EQ(Check(w::Record(1).Build()),
              foreignPointer + "The field tag could not be resolved in the DDR.");
    EXPECT_EQ(m_details, u"The record has no field after its record identifier field."_s);
    // Here the directory does give a level one tag, but the DDR doesn't describe it. The
    // description is the same as in the case before, and only the details tell the two apart.
    EXPECT_EQ(Check(w::Record(1).Field("XXXX", FieldBuilder().b1(1)).Build()),
              foreignPointer + "The field tag could not be resolved in the DDR.");
    EXPECT_EQ(m_details, u"Subfield RCNM of field XXXX"_s);
    // The first five characters of a leader are the record length. Replacing them with 99999
    // claims far more bytes than the string holds, while the rest of the record stays intact.
    EXPECT_EQ(Check("99999" + w::Record(1).Field("FRID", w::Frid()).Build().substr(5)),
              "Unable to correctly read the record length.");
    EXPECT_EQ(m_details, u"The record's leader gives no length that the data holds."_s);
    // RCNM stored as text: the storage form doesn't fit.
    EXPECT_EQ(
        checkWith(
            w::Record(1)
                .Field("FRID", FieldBuilder().Fixed("10", 2).Fixed("42", 10).b1(1).b1(1).b2(1).b2(1).b1(1))
                .Build()),
        foreignPointer + "The storage specifier and the size of the data field are incompatible.");
    // A level one field too short to hold a whole record name.
    EXPECT_EQ(checkWith(w::Record(1).Field("VRID", FieldBuilder().b1(110).b2(42)).Build()),
              foreignPointer + "The storage specifier and the size of the data field are incompatible.");
    EXPECT_EQ(checkWith(w::Record(1).Field("DSID", FieldBuilder().b1(10).b4(42)).Build()), "valid");
}

TEST_F(S57Record, RecordNames)
{
    const std::string bytes = w::Record(1).Field("VRID", w::Vrid(130, 4711)).Build();
    const s57::CDataRecord record = Make(bytes);
    s57::RecordName name;
    ASSERT_EQ(record.GetRecordName(name), iso8211::eDataValid);
    EXPECT_EQ(name.RCNM, 130);
    EXPECT_EQ(name.RCID, 4711u);
    EXPECT_EQ(s57::FormatRecordName(name), u"VE 0000004711"_s);

    // RCNM 30 belongs to no known kind and must come out as two question marks, so that the text
    // keeps its width.
    const std::pair<int, const char16_t*> kinds[] = {{10, u"DS"},  {20, u"DP"},  {100, u"FE"}, {110, u"VI"},
                                                     {120, u"VC"}, {130, u"VE"}, {140, u"VF"}, {30, u"??"}};
    for (const auto& [rcnm, abbreviation] : kinds)
    {
        SCOPED_TRACE(rcnm);
        EXPECT_EQ(s57::FormatRecordName({static_cast<std::uint8_t>(rcnm), 42}),
                  QString::fromUtf16(abbreviation) + u" 0000000042"_s);
    }
    // The largest RCID fills all ten digits, so no zero is put in front.
    EXPECT_EQ(s57::FormatRecordName({20, 4294967295u}), u"DP 4294967295"_s);
    EXPECT_EQ(s57::FormatLongForeignPointer({550, 1234, 1}), u"550 0000001234 00001"_s);
    // The largest value of each part gives the longest text, 5 + 1 + 10 + 1 + 5 = 22 characters.
    EXPECT_EQ(s57::FormatLongForeignPointer({65535, 4294967295u, 65535}), u"65535 4294967295 65535"_s);
    // Numbers of every length, against the general formatter.
    std::mt19937 random(5);
    // The seed is fixed, so a round that fails will fail again in the next run.
    for (int round = 0; round < 2000; ++round)
    {
        // Keeps the top n bits of a 32-bit random number, for n from 1 to 32: n = 1 gives 0 or 1,
        // and n = 32 leaves the number whole.
        const auto bits = [&](unsigned n) { return static_cast<std::uint32_t>(random() >> (32 - n)); };
        // The bit count runs through 1 to 32, so numbers of few digits come up as often as long
        // ones. Plain random 32-bit numbers would nearly all have nine or ten digits and would
        // hardly test the padding.
        const std::uint32_t id = bits(1 + static_cast<unsigned>(round % 32));
        const auto agen = static_cast<std::uint16_t>(bits(1 + static_cast<unsigned>(round % 16)));
        // The bit count falls from 16 to 1 while that of agen rises from 1 to 16, so short and
        // long parts meet in one name.
        const auto fids = static_cast<std::uint16_t>(bits(16 - static_cast<unsigned>(round % 16)));
        EXPECT_EQ(s57::FormatRecordName({110, id}), QString::asprintf("VI %010u", id));
        EXPECT_EQ(s57::FormatLongForeignPointer({agen, id, fids}),
                  QString::asprintf("%u %010u %05u", unsigned(agen), id, unsigned(fids)));
        // The text put in front must leave the three numbers exactly as they are without it.
        EXPECT_EQ(s57::FormatLongForeignPointer({agen, id, fids}, "Reading feature "),
                  QString::asprintf("Reading feature %u %010u %05u", unsigned(agen), id, unsigned(fids)));
    }
}

TEST_F(S57Record, TypedReadersInEachStorageForm)
{
    // LSB2 and MSB2 hold the same two bytes, 34 12, so only the described byte order makes the one
    // 0x1234 and the other 0x3412. The numbers beside the TEXT values are the repeat indexes used
    // in the table of cases.
    const std::string bytes = w::Record(1)
                                  .Field("LSB1", FieldBuilder().b1(200))
                                  .Field("LSB2", FieldBuilder().Raw("\x34\x12"))
                                  .Field("LSB4", FieldBuilder().b4(0xFFFFFFFFu).b4(123456789))
                                  .Field("MSB2", FieldBuilder().Raw("\x34\x12"))
                                  .Field("MSB4", FieldBuilder().Msb(0xFFFFFFFEu, 4))
                                  .Field("TEXT", FieldBuilder()
                                                     .A("  00123")     // 0
                                                     .A("65536")       // 1
                                                     .A("123456")      // 2
                                                     .A("0x1F")        // 3
                                                     .A("0x01F")       // 4
                                                     .A("0x1")         // 5
                                                     .A("-0")          // 6
                                                     .A("255")         // 7
                                                     .A("256")         // 8
                                                     .A("-1")          // 9
                                                     .A("")            // 10
                                                     .A("   ")         // 11
                                                     .A("12a")         // 12
                                                     .A("-2147483648") // 13
                                                     .A("0000")        // 14
                                                     .A("010")         // 15
                                                     .A("+00042")      // 16
                                                     .A("4294967296")) // 17
                                  .Field("BITS", FieldBuilder().Raw("\x01\x02"))
                                  .Field("FIX5", FieldBuilder().Fixed("42", 5).Fixed("  042", 5))
                                  .Build();
    const s57::CDataRecord record = Make(bytes);

    enum EReader
    {
        U8,
        U16,
        U32,
        S32
    };
    // One read and its expected result: the field, the repeat, the reader and the status. The
    // label is V and the occurrence 0 throughout.
    struct SCase
    {
        const char* tag;
        int repeat;
        EReader reader;
        int status;
        std::int64_t value; // when the status is 9
    };
    // For text, status 5 means a form too wide for the reader and 6 a value it can't accept. In 16
    // bits 65536 has five digits like the largest number and gets 6, while 123456 has six and gets
    // 5. In hexadecimal the digits written count, zeros included: 0x01F gets 5 in 16 bits but
    // reads as 31 in 32 bits. A text of -1 wraps to 4294967295 in the unsigned 32-bit reader,
    // while the 16-bit one gives 6. Status 7 is a repeat that isn't there.
    const SCase cases[] = {
        {"LSB1", 0, U8, 9, 200},
        {"LSB1", 0, U16, 5, 0},
        {"LSB1", 0, S32, 5, 0},
        {"LSB2", 0, U8, 5, 0},
        {"LSB4", 0, U16, 5, 0},
        {"LSB2", 0, U16, 9, 0x1234},
        {"MSB2", 0, U16, 9, 0x3412},
        {"LSB2", 0, U32, 5, 0},
        {"LSB4", 0, U32, 9, 4294967295},
        {"LSB4", 0, S32, 9, -1},
        {"LSB4", 1, U32, 9, 123456789},
        {"MSB4", 0, S32, 9, -2},
        {"MSB4", 0, U32, 9, 4294967294},
        {"BITS", 0, U16, 5, 0},
        {"LSB1", 1, U8, 7, 0},
        {"TEXT", 0, U16, 9, 123},
        {"TEXT", 1, U16, 6, 0},
        {"TEXT", 2, U16, 5, 0},
        {"TEXT", 3, U16, 9, 31},
        {"TEXT", 4, U16, 5, 0},
        {"TEXT", 4, U32, 9, 31},
        {"TEXT", 5, U8, 5, 0},
        {"TEXT", 5, U16, 9, 1},
        {"TEXT", 6, U8, 9, 0},
        {"TEXT", 7, U8, 9, 255},
        {"TEXT", 8, U8, 6, 0},
        {"TEXT", 9, U32, 9, 4294967295},
        {"TEXT", 9, S32, 9, -1},
        {"TEXT", 9, U16, 6, 0},
        {"TEXT", 10, U16, 8, 0},
        {"TEXT", 11, U16, 8, 0},
        {"TEXT", 12, U16, 6, 0},
        {"TEXT", 13, S32, 9, -2147483648},
        {"TEXT", 14, U8, 9, 0},
        {"TEXT", 15, U8, 9, 10},  // leading zeros never make octal
        {"TEXT", 16, S32, 9, 42}, // zeros after a sign are decimal too       {"TEXT",
                                  // 17, U32, 9, 4294967295}, // saturates, as the C library does
        {"FIX5", 0, U16, 6, 0},
        {"FIX5", 1, U16, 9, 42},
    };
    for (const SCase& c : cases)
    {
        // The reader is printed as its place in the enumeration, 0 for U8 up to 3 for S32.
        SCOPED_TRACE(std::string(c.tag) + " " + std::to_string(c.repeat) + " reader " +
                     std::to_string(c.reader));
        // Stands for an output left alone. Each branch turns its typed result into this one
        // number: the value read with status 9, -999 when the output still holds its starting
        // value, -1 when a failed read changed it.
        std::int64_t value = -999;
        int status = -1;
        switch (c.reader)
        {
        case U8:
        {
            // The starting value must fit the type, so it is 77 here and 7777 in the wider
            // readers. No case that reads successfully expects either number.
            std::uint8_t v = 77;
            status = record.GetU8(v, c.tag, 0, "V", c.repeat);
            // Text repeat 8, 256, shows the failing path: GetU8 gives status 6, v is still 77, and
            // value becomes -999 as expected below.
            value = status == 9 ? std::int64_t(v) : (v == 77 ? -999 : -1);
            break;
        }
        case U16:
        {
            std::uint16_t v = 7777;
            status = record.GetU16(v, c.tag, 0, "V", c.repeat);
            value = status == 9 ? std::int64_t(v) : (v == 7777 ? -999 : -1);
            break;
        }
        case U32:
        {
            std::uint32_t v = 7777;
            status = record.GetU32(v, c.tag, 0, "V", c.repeat);
            value = status == 9 ? std::int64_t(v) : (v == 7777 ? -999 : -1);
            break;
        }
        case S32:
        {
            std::int32_t v = 7777;
            status = record.GetS32(v, c.tag, 0, "V", c.repeat);
            value = status == 9 ? std::int64_t(v) : (v == 7777 ? -999 : -1);
            break;
        }
        }
        EXPECT_EQ(status, c.status);
        // With any status but 9 the output is left as it was.
        EXPECT_EQ(value, c.status == 9 ? c.value : -999);
    }
}

TEST_F(S57Record, Strings)
{
    // The byte E9 is an accented e in Latin-1, which tests one-byte text outside ASCII. The last
    // character of the two-byte text lies above U+FFFF and so takes two units.
    const std::string bytes =
        w::Record(1)
            .Field("TEXT", FieldBuilder().A("Caf\xE9").A(""))
            .Field("WIDE", FieldBuilder().Ucs2(u"\u00e9\u4e2d\U0001F600").Ucs2(u"").TwoByteTerminator())
            .Field("LSB2", FieldBuilder().b2(1))
            .Build();
    const s57::CDataRecord record = Make(bytes);
    QString value = u"unchanged"_s;
    EXPECT_EQ(record.GetString(value, "TEXT", 0, "V", 0), iso8211::eDataValid);
    EXPECT_EQ(value, u"Caf\u00e9"_s);
    // Set again so that the two failing reads that follow can be seen to leave the text alone; one
    // comparison after both covers them.
    value = u"unchanged"_s;
    // A subfield without characters is reported as empty with status 8, not as a successful read
    // of an empty text.
    EXPECT_EQ(record.GetString(value, "TEXT", 0, "V", 1), iso8211::eSubfieldEmpty);
    EXPECT_EQ(record.GetString(value, "LSB2", 0, "V", 0), iso8211::eStorageMismatch);
    EXPECT_EQ(value, u"unchanged"_s);
    // Two-byte text: the units as they are, a surrogate pair included.
    EXPECT_EQ(record.GetString(value, "WIDE", 0, "V", 0), iso8211::eDataValid);
    EXPECT_EQ(value, u"\u00e9\u4e2d\U0001F600"_s);
    EXPECT_EQ(record.GetString(value, "WIDE", 0, "V", 1), iso8211::eSubfieldEmpty);
}

TEST_F(S57Record, FieldIteratorVisitsEveryRepeatOfEveryOccurrence)
{
    // The middle ATTF has no repeats, so the iterator must go from the first occurrence straight
    // to the third within a single Next.
    const std::string bytes =
        w::Record(1)
            .Field("FRID", w::Frid())
            .Field("ATTF", w::Attributes({{1, "one"}, {2, "two"}}))
            .Field("ATTF", FieldBuilder()) // an occurrence without repeats is passed over
            .Field("ATTF", w::Attributes({{3, "three"}, {4, ""}, {5, "five"}}))
            .Field("SG2D", w::Sg2d({{10, -10}, {20, -20}}))
            .Build();
    const s57::CDataRecord record = Make(bytes);
    s57::CDataRecord::CFieldIterator attributes(record, "ATTF");
    // The total is 2 + 0 + 3 and is asked for before the first Next; asking must not move the
    // iterator, or the list gathered below would lack entries.
    EXPECT_EQ(attributes.GetTotalRepeatCount(), 5u);
    QStringList seen;
    while (attributes.Next())
    {
        std::uint16_t code = 0;
        QString value;
        const int status = attributes.GetAttribute(code, value);
        // The code is noted whatever the status, because GetAttribute writes it before it reads
        // the value: attribute 4 has an empty value and still shows its code beside status 8.
        seen.append(QString::number(code) + u'=' +
                    (status == 9 ? value : u"<"_s + QString::number(status) + u'>'));
    }
    EXPECT_EQ(seen, (QStringList{u"1=one"_s, u"2=two"_s, u"3=three"_s, u"4=<8>"_s, u"5=five"_s}));
    // Once at the end, the iterator stays there when asked again, and the total is still that of
    // the whole record.
    EXPECT_FALSE(attributes.Next());
    EXPECT_EQ(attributes.GetTotalRepeatCount(), 5u);

    // A group of two subfields is read by label, YCOO first, so the flat list holds y and x in
    // turn.
    s57::CDataRecord::CFieldIterator coordinates(record, "SG2D");
    std::vector<std::int32_t> values;
    while (coordinates.Next())
    {
        std::int32_t y = 0, x = 0;
        ASSERT_EQ(coordinates.GetS32(y, "YCOO"), iso8211::eDataValid);
        ASSERT_EQ(coordinates.GetS32(x, "XCOO"), iso8211::eDataValid);
        values.insert(values.end(), {y, x});
    }
    EXPECT_EQ(values, (std::vector<std::int32_t>{10, -10, 20, -20}));

    // A tag the record doesn't hold gives an iterator that ends at once. Reading from it without a
    // current repeat is allowed and gives a status.
    s57::CDataRecord::CFieldIterator none(record, "NATF");
    EXPECT_FALSE(none.Next());
    EXPECT_EQ(none.GetTotalRepeatCount(), 0u);
    std::int32_t unused = 0;
    EXPECT_EQ(none.GetS32(unused, "YCOO"), iso8211::eSubfieldNotFound);
}

TEST(S57Cell, EveryRecordOfTheWritersCellIsValid)
{
    const std::string cell = w::SampleFiles().front().second;
    iso8211::CDataDescriptiveRecord ddr(AsBytes(cell));
    ASSERT_TRUE(ddr.CreateDataDescriptions());
    // Becomes the length of the DDR, which is where the first data record starts; the loop then
    // moves on by the length of each record.
    std::uint32_t offset = 0;
    ASSERT_TRUE(ddr.GetRecordLength(offset));
    QStringList names;
    pmx::CLogger log;
    while (offset < cell.size())
    {
        const s57::CDataRecord record(AsBytes(cell).subspan(offset), &ddr);
        std::uint32_t length = 0;
        // An assertion rather than an expectation, because without a length the loop couldn't find
        // the next record.
        ASSERT_TRUE(record.GetRecordLength(length));
        // A refused record is reported and the walk goes on, so one run shows all the records that
        // fail.
        EXPECT_NO_THROW(record.CheckValidity(0, 3, log, s57::SCheckSettings()));
        s57::RecordName name;
        ASSERT_EQ(record.GetRecordName(name), iso8211::eDataValid);
        names.append(s57::FormatRecordName(name));
        offset += length;
    }
    // The names come in file order, which also shows that no record was skipped or read twice.
    EXPECT_EQ(names.join(u','), u"DS 0000000001,DP 0000000001,VC 0000000001,VC 0000000002,VE 0000000003,"
                                u"VI 0000000004,FE 0000000007,FE 0000000008"_s);
}

// Every field iterator read of every repeat of every field of every record, against the record's own
// query for the same occurrence, label and repeat; returns the reads that differ.
int CompareIteratorWithQueries(const std::string& bytes)
{
    // The function is called for the records of the file and its results are added up, so it
    // returns a count instead of using expectations of its own.
    return s57test::SumOverRecords(bytes, [](const s57::CDataRecord& record)
    {
        const iso8211::CDataDescriptiveRecord& ddr = *record.GetDDR();
        int differences = 0;
        int entries = 0;
        record.GetDirectoryEntryCount(entries);
        for (int entry = 0; entry < entries; ++entry)
        {
            std::string_view tagView;
            std::uint32_t position = 0, fieldLength = 0;
            if (!record.GetDirectoryEntry(entry, tagView, position, fieldLength))
                continue;
            const std::string tag(tagView);
            const iso8211::CDataDescriptiveField* field = ddr.FindField(tag);
            // A tag the DDR doesn't describe has no labels to offer; the iterator is then compared
            // on the added label alone.
            std::vector<std::string> labels =
                field != nullptr ? field->GetLabels() : std::vector<std::string>{};
            // A label that is meant to miss, so that the statuses for a subfield not found are
            // compared as well.
            labels.push_back("NONE");
            // A tag with several entries in the directory is walked once for each of them. A
            // difference there counts more than once, which doesn't matter as only zero passes.
            for (s57::CDataRecord::CFieldIterator it(record, tag); it.Next();)
            {
                const int occurrence = it.GetOccurrence();
                const int repeat = it.GetRepeatIndex();
                for (const std::string& label : labels)
                {
                    // Both sides start from the same address, length and type. If a failed read
                    // leaves its outputs alone on one side but writes them on the other, the
                    // comparison shows it.
                    const std::byte sentinel{0x5A};
                    const std::byte *address1 = &sentinel, *address2 = &sentinel;
                    std::uint32_t length1 = 77, length2 = 77;
                    iso8211::SubfieldType type1 = iso8211::eUnconverted, type2 = iso8211::eUnconverted;
                    // A comparison adds 1 when it is true. Both reads are made before the outputs
                    // are compared, because the left side of || is finished before the right side
                    // starts.
                    differences += it.GetSubfieldData(address1, length1, type1, label) !=
                                       record.GetSubfieldData(address2, length2, type2, tag, occurrence,
                                                              label, repeat) ||
                                   address1 != address2 || length1 != length2 || type1 != type2;
                    std::int32_t s1 = 5, s2 = 5;
                    differences +=
                        it.GetS32(s1, label) != record.GetS32(s2, tag, occurrence, label, repeat) || s1 != s2;
                    std::uint8_t u1 = 5, u2 = 5;
                    differences +=
                        it.GetU8(u1, label) != record.GetU8(u2, tag, occurrence, label, repeat) || u1 != u2;
                }
                std::uint16_t code1 = 5, code2 = 5;
                QString value1 = u"x"_s, value2 = u"x"_s;
                AccessStatus byQuery = record.GetU16(code2, tag, occurrence, "ATTL", repeat);
                // The value is asked for only after the code has been read, the same order as in
                // GetAttribute, so the first failure decides the status and value2 keeps its
                // starting text.
                if (byQuery == iso8211::eDataValid)
                    byQuery = record.GetString(value2, tag, occurrence, "ATVL", repeat);
                differences +=
                    it.GetAttribute(code1, value1) != byQuery || code1 != code2 || value1 != value2;
            }
        }
        return differences;
    });
}

// No differences in each file, nor in damaged copies of it: bytes set to terminators, digits or anything.
void ExpectNoDifferences(const std::vector<std::pair<std::string, std::string>>& files, unsigned seed,
                         int (*compare)(const std::string&))
{
    // The undamaged files come first, so a plain error is reported under the file's name alone.
    for (const auto& [name, bytes] : files)
        EXPECT_EQ(compare(bytes), 0) << name;
    // One generator serves all the files in turn. The seed makes a run repeatable, but adding or
    // moving a file changes the damage done to those after it.
    std::mt19937 random(seed);
    // Files shorter than 64 bytes are compared only as they are, without damaged copies.
    for (const auto& [name, original] : files)
        if (original.size() >= 64)
            s57test::ForEachDamagedCopy(original, random, 60, [&, &name = name](const std::string& bytes, int round)
                                        { EXPECT_EQ(compare(bytes), 0) << name << " mutant " << round; });
}

// What a check leaves: "valid" or the thrown description and details, then the logged lines.
template <class F>
QString CheckOutcome(F&& check)
{
    pmx::CLogger log;
    s57test::CLines lines;
    // The log lines belong to the outcome, since a check set to log leaves its findings there and
    // throws nothing for them.
    log.AddDestination(pmx::CLogger::eLevelProgress, &lines);
    QString outcome = u"valid"_s;
    try
    {
        // Only CExceptionUser counts as an outcome; an exception of another type passes through
        // and fails the test.
        check(log);
    }
    catch (const env::CExceptionUser& e)
    {
        outcome = e.GetDescription() + u'|' + e.GetDetails();
    }
    // The result of the check is the first line and the logged lines follow, an order the test of
    // the text forms uses to take the result alone.
    return outcome + u'\n' + lines.lines.join(u'\n');
}

// The loader checks a record as its kind once: the base checks, then the kind's own. Against a base record
// checked first and a kind record checked whole, for each kind and both ways of reporting; and the
// identity a feature record reads once against the record's own queries. Returns the records that differ.
int CompareKindChecksWithWholeChecks(const std::string& bytes)
{
    return s57test::SumOverRecords(bytes, [](const s57::CDataRecord& base)
    {
        const iso8211::Bytes data = base.GetBytes();
        const iso8211::CDataDescriptiveRecord* ddr = base.GetDDR();
        int differences = 0;
        // Findings are either thrown or logged. With Raise the first one ends the check, so the
        // order of the checks is compared; with Log later ones are compared too.
        for (const s57::ECheckAction action : {s57::ECheckAction::Raise, s57::ECheckAction::Log})
        {
            const s57::SCheckSettings settings = s57test::AllChecks(action);
            // The pointer only tells the compiler which record class R is. It is null and isn't
            // used, so no object has to exist.
            const auto compare = [&]<class R>(const R*)
            {
                for (const int purpose : {1, 2})
                {
                    // Two separate records over the same bytes, so nothing the first one has read
                    // and kept can help the second.
                    const QString whole = CheckOutcome([&](pmx::CLogger& log) {
                        s57::CDataRecord(data, ddr).CheckValidity(1, purpose, log, settings);
                        R(data, ddr).CheckValidity(1, purpose, log, settings);
                    });
                    // One record does both steps, so what the base checks read and kept is there
                    // for CheckKind, the state the loader relies on.
                    const QString split = CheckOutcome([&](pmx::CLogger& log) {
                        const R record(data, ddr);
                        // The qualified name calls the base version directly. A plain call would
                        // go to the override of R and run the kind's checks in this step already.
                        record.s57::CDataRecord::CheckValidity(1, purpose, log, settings);
                        record.CheckKind(1, purpose, log, settings);
                    });
                    differences += whole != split;
                }
            };
            // Both classes are tried on the record whatever its real kind, so the refusal of a
            // record of the wrong kind is compared as well.
            compare(static_cast<const s57::CVectorRecord*>(nullptr));
            compare(static_cast<const s57::CFeatureRecord*>(nullptr));
        }

        // Read once, asked for again, or after the checks read them: as the queries answer.
        const s57::CDataRecord queries(data, ddr);
        // The results of these three reads are ignored on purpose: zero stays where a read fails,
        // and the feature record must then answer as for zero.
        std::uint8_t prim = 0, grup = 0;
        std::uint16_t objl = 0;
        queries.GetU8(prim, "FRID", 0, "PRIM", 0);
        queries.GetU16(objl, "FRID", 0, "OBJL", 0);
        queries.GetU8(grup, "FRID", 0, "GRUP", 0);
        // The rule the feature record is held to: 255 becomes 0, and primitive 1 with object class
        // 129 becomes 4. So 1 with class 129 gives 4, 1 with class 42 stays 1, and 2 stays 2 with
        // either.
        const int primitive = prim == 255 ? 0 : prim == 1 && objl == 129 ? 4 : prim;
        std::uint64_t agen = 0, fidn = 0, fids = 0;
        // Reads one part of the long name without the typed readers, to have an independent
        // answer. The form must be binary, least significant byte first and of exactly the given
        // width; value must be 0 on entry.
        const auto lsb = [&](std::uint64_t& value, std::size_t width, const char* label)
        {
            const std::byte* address = nullptr;
            std::uint32_t length = 0;
            iso8211::SubfieldType type = iso8211::eUnsupported;
            AccessStatus status = queries.GetSubfieldData(address, length, type, "FOID", 0, label, 0);
            if (status == iso8211::eDataValid && (type != iso8211::eBinaryLsb || length != width))
                status = iso8211::eStorageMismatch;
            // Goes from the last byte to the first, so the most significant comes in first: 550 is
            // stored as 26 02, and value goes from 0x02 to 0x0226.
            if (status == iso8211::eDataValid)
                for (std::size_t i = width; i-- > 0;)
                    value = value << 8 | std::to_integer<std::uint64_t>(address[i]);
            return status;
        };
        // The parts are read in order, and the first failure is the status for the whole name;
        // later parts are then not read.
        AccessStatus foidStatus = lsb(agen, 2, "AGEN");
        if (foidStatus == iso8211::eDataValid)
            foidStatus = lsb(fidn, 4, "FIDN");
        if (foidStatus == iso8211::eDataValid)
            foidStatus = lsb(fids, 2, "FIDS");
        // The record name as the level one field's RCNM and the four bytes after it.
        s57::RecordName queriedName{7, 7};
        std::string_view levelOne;
        AccessStatus nameStatus = queries.GetLevelOneFieldTag(levelOne);
        iso8211::CDataRecord::SSubfield rcnm;
        if (nameStatus == iso8211::eDataValid)
            nameStatus = queries.LocateSubfield(rcnm, levelOne, 0, "RCNM", 0);
        // The rest of the field counted from RCNM must hold its one byte and the four of RCID.
        // Without this test the next step could read past the field.
        if (nameStatus == iso8211::eDataValid && (rcnm.type != iso8211::eBinaryLsb || rcnm.rest.size() < 5))
            nameStatus = iso8211::eStorageMismatch;
        if (nameStatus == iso8211::eDataValid)
            queriedName = s57::RecordNameFromBytes(rcnm.rest.data());
        // A feature record may first read its identity when asked or during its checks; both ways
        // must give the same answers. A fresh record for each pass keeps them apart.
        for (const bool checkedFirst : {false, true})
        {
            const s57::CFeatureRecord feature(data, ddr);
            if (checkedFirst)
                CheckOutcome([&](pmx::CLogger& log)
                             { feature.CheckValidity(1, 1, log, s57test::AllChecks(s57::ECheckAction::Log)); });
            // The first question may do the reading and the second may get what was kept. A
            // failure must be repeated with the same status too.
            for (int ask = 0; ask < 2; ++ask)
            {
                differences += feature.GetPrimitive() != primitive || feature.GetObjectClass() != objl ||
                               feature.IsGroup1() != (grup == 1);
                // Set to 3 for each question, so that a failed read, the second time as well, can
                // be seen to leave all three parts alone.
                s57::LongForeignPointer foid{3, 3, 3};
                const AccessStatus status = feature.GetObjectIdentifier(foid);
                differences += status != foidStatus;
                // The parts were gathered in 64 bits and are cut to their real widths here;
                // nothing is lost, as no more than 2, 4 and 2 bytes were read.
                if (foidStatus == iso8211::eDataValid)
                    differences += foid != s57::LongForeignPointer{static_cast<std::uint16_t>(agen),
                                                                   static_cast<std::uint32_t>(fidn),
                                                                   static_cast<std::uint16_t>(fids)};
                else
                    differences += foid != s57::LongForeignPointer{3, 3, 3};
                // Starts from the same sevens as the queried name, so after a failure on both
                // sides the two names still agree.
                s57::RecordName name{7, 7};
                differences += feature.GetRecordName(name) != nameStatus || name.RCNM != queriedName.RCNM ||
                               name.RCID != queriedName.RCID;
            }
        }
        return differences;
    });
}

TEST(S57Cell, KindChecksAndIdentityReadOnceAnswerAsBefore)
{
    std::vector<std::pair<std::string, std::string>> files = s57test::SampleAndCommittedCells();
    // Identities in text form with one value at a time that is no number, and long names of a width
    // that doesn't read, so that each check and each read fails alone.
    const auto textFrid = [](const char* prim, const char* grup, const char* objl, const char* ruin)
    { return zvtest::FieldBuilder().b1(100).b4(5).Fixed(prim, 3).Fixed(grup, 1).Fixed(objl, 5).Fixed("03", 2).Fixed(ruin, 1); };
    // One feature record layout with its values: the identifier field, the description of the long
    // name, and the refusal expected, which is empty when the check must pass.
    struct SForm
    {
        const char* name;
        zvtest::FieldBuilder frid;
        const char* foidLabels;
        const char* foidFormats;
        const char* refusal; // what the check refuses the record for, with a bad number
    };
    const char* labels = "AGEN!FIDN!FIDS";
    const char* formats = "(b12,b14,b12)";
    // Each bad value is an x in one subfield, with the others readable, so the message shows which
    // read failed. The last form splits the final two bytes into FIDS and FIDX of one byte each.
    // The eight bytes written still fit, but FIDS no longer has its width of two: the check
    // passes, and reading the long name must fail.
    const SForm forms[] = {
        {"readable", textFrid("  1", "1", "00129", "1"), labels, formats, ""},
        {"primitive", textFrid("  x", "1", "00129", "1"), labels, formats, "Unable to read the Geometric Primitive"},
        {"group", textFrid("  2", "x", "00042", "1"), labels, formats, "Unable to read the Group"},
        {"sounding", textFrid("  1", "x", "00129", "1"), labels, formats, "Unable to read the Group"},
        {"class", textFrid("255", "2", "0012x", "1"), labels, formats, "Unable to read the Object Class"},
        {"instruction", textFrid("  3", "1", "00042", "x"), labels, formats, "Unable to read the Update Instruction"},
        {"long name", textFrid("  2", "2", "00042", "1"), "AGEN!FIDN!FIDS!FIDX", "(b12,b14,2b11)", ""},
    };
    for (const SForm& form : forms)
    {
        zvtest::DdrBuilder ddr = w::CellDdr();
        // The text widths 3, 1, 5, 2 and 1 must match those written by textFrid, or the subfields
        // would be read from the wrong places.
        ddr.Field("FRID", "Feature record identifier field", "RCNM!RCID!PRIM!GRUP!OBJL!RVER!RUIN",
                  "(b11,b14,A(3),A(1),A(5),A(2),A(1))");
        ddr.Field("FOID", "Feature object identifier field", form.foidLabels, form.foidFormats);
        files.emplace_back(form.name, ddr.Build() + w::Record(1).Field("FRID", form.frid).Field("FOID", w::Foid(550, 9, 1)).Build());
        // Refers to the string inside the vector, where formDdr and record view it. It holds until
        // the next form is added, which may move the strings, so all three stay within this pass.
        const std::string& file = files.back().second;
        iso8211::CDataDescriptiveRecord formDdr(AsBytes(file));
        ASSERT_TRUE(formDdr.CreateDataDescriptions());
        std::uint32_t offset = 0;
        formDdr.GetRecordLength(offset);
        const s57::CFeatureRecord record(AsBytes(file).subspan(offset), &formDdr);
        // Even with findings set to be logged, a number that can't be read ends the check with an
        // exception.
        const QString outcome = CheckOutcome([&](pmx::CLogger& log)
                                             { record.CheckValidity(1, 1, log, s57test::AllChecks(s57::ECheckAction::Log)); });
        // Only the first line is compared, as logged lines may follow it. For a bad number it is
        // the refusal, a bar and the text of status 6.
        EXPECT_EQ(outcome.section(u'\n', 0, 0),
                  *form.refusal ? QString::fromLatin1(form.refusal) + u'|' +
                                      QString::fromLatin1(iso8211::GetStatusText(iso8211::eBadNumber))
                                : u"valid"_s)
            << form.name;
    }
    // The forms have joined the sample files by now, so they and their damaged copies go through
    // the comparison as well.
    ExpectNoDifferences(files, 8211, CompareKindChecksWithWholeChecks);
}

TEST(S57Cell, FieldIteratorReadsWhatTheQueriesRead)
{
    // Covers GetSubfieldData, GetS32, GetU8 and GetAttribute, which take the iterator's single
    // pass over a group where the queries look up one subfield at a time.
    ExpectNoDifferences(s57test::SampleAndCommittedCells(), 57, CompareIteratorWithQueries);
}
} // namespace
