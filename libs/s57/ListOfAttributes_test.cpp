/*
 * Checks the attribute list against blocks, records and archive bytes whose right contents are
 * known beforehand. Some tests compare the units of a block directly, others build the same list
 * in several ways and require equal blocks, which also holds the offsets to one layout. The record
 * tests share a fixture that prepares a data descriptive record, then load features and vectors
 * through it and compare with pairs read singly or written out by hand. The failure tests fill the
 * list first, so that they can tell an emptied list from one left as it was.
 */
#include "s57/ListOfAttributes.h"

#include "archive/Archive.h"
#include "env/Exception.h"
#include "iso8211/DataDescriptiveRecord.h"
#include "s57/FeatureRecord.h"
#include "s57/ListValue.h"
#include "s57/VectorRecord.h"
#include "testing/iso8211/S57Writer.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QTextStream>

#include <string>

using namespace Qt::StringLiterals;
using namespace std::string_literals;
using s57::CListOfAttributes;
using zvtest::AsBytes;
namespace w = zvtest::s57w;

namespace
{
// Turns a missing code into a marker text, so that a comparison can tell it from a code that is
// present with an empty value.
QString Value(const CListOfAttributes& list, std::uint32_t code)
{
    const char16_t* value = nullptr;
    return list.FindValue(code, value) ? s57::BlockText(value) : u"<absent>"_s;
}

// Gives the exact bytes the store operator writes, closing the archive before they are returned.
QByteArray Store(const CListOfAttributes& list)
{
    QByteArray bytes;
    arch::CArchive ar(bytes, arch::CArchive::store);
    ar << list;
    ar.Close();
    return bytes;
}

// Works on a copy because the archive takes a byte array it may change. An exception from the load
// passes through to the caller, which the test of damaged blocks relies on.
void Load(const QByteArray& bytes, CListOfAttributes& list)
{
    QByteArray copy = bytes;
    arch::CArchive ar(copy, arch::CArchive::load);
    ar >> list;
}

// Little-endian 16-bit units as bytes.
QByteArray Units(std::initializer_list<unsigned> units)
{
    QByteArray bytes;
    for (unsigned unit : units)
    {
        // Low byte first: 301 is 0x012D and becomes 2D 01.
        bytes.append(static_cast<char>(unit & 0xFF));
        bytes.append(static_cast<char>(unit >> 8));
    }
    return bytes;
}

// Puts the archive header before a block without checking either, so damaged input can be built
// too. The size counts the block alone, not the form byte: a block of 12 units gives 18 00 00 00,
// then the form.
QByteArray Archived(const QByteArray& block, char form)
{
    const auto size = static_cast<std::uint32_t>(block.size());
    QByteArray bytes;
    for (int i = 0; i < 4; ++i)
        bytes.append(static_cast<char>(size >> (8 * i)));
    bytes.append(form);
    return bytes + block;
}

// Follows one list from empty through packing and appending, comparing whole blocks wherever the
// same pairs can be brought in by another route.
TEST(ListOfAttributes, BlockLayoutLookupsAndAppend)
{
    CListOfAttributes list;
    EXPECT_FALSE(list.Has(116));
    EXPECT_EQ(Value(list, 116), u"<absent>"_s);

    // Three entries make a table of 1 + 2 * 3 = 7 units, so the first text starts at 7. Its five
    // letters and terminator put the empty value at 13, whose lone terminator puts the last at 14;
    // the block ends after 14 + 7 = 21 units.
    list.Pack({{116, u"Hafen"_s}, {75, u""_s}, {116, u"second"_s}});
    // count, three (code, offset) pairs, then the texts with their terminators
    const std::u16string expected = u"\x0003\x0074\x0007\x004B\x000D\x0074\x000E"
                                    u"Hafen\0\0second\0"s;
    ASSERT_EQ(list.GetUnitCount(), expected.size());
    // The length is passed because the block holds 0 units; a string made from the pointer alone
    // would stop at the first.
    EXPECT_EQ(std::u16string(list.GetBlock(), list.GetUnitCount()), expected);
    EXPECT_EQ(Value(list, 116), u"Hafen"_s); // the first of a repeated code
    EXPECT_TRUE(list.Has(75));
    EXPECT_EQ(Value(list, 75), u""_s);
    EXPECT_FALSE(list.Has(76));
    EXPECT_FALSE(list.Has(116 + 65536)); // beyond the 16-bit codes, not wrapped onto 116

    // Two more entries lengthen the table by four units, so the old texts move too: the first goes
    // from offset 7 to 11. Offsets kept from before the append would point into the table.
    list.Append({{116, u"third"_s}, {300, u"\u00e9t\u00e9"_s}});
    EXPECT_EQ(list.GetCount(), 5);
    EXPECT_EQ(Value(list, 116), u"Hafen"_s);
    EXPECT_EQ(Value(list, 300), u"\u00e9t\u00e9"_s);
    const std::vector<CListOfAttributes::SPair> all = {
        {116, u"Hafen"_s}, {75, u""_s}, {116, u"second"_s}, {116, u"third"_s}, {300, u"\u00e9t\u00e9"_s}};
    EXPECT_EQ(list.GetPairs(), all);
    CListOfAttributes packed;
    packed.Pack(all);
    EXPECT_EQ(list, packed); // appending gives the block packing all of it would

    list.Append({});
    EXPECT_EQ(list, packed);
    // One pair at a time, onto nothing and then onto a block, gives the same block; a 0 unit ends the
    // value there too.
    CListOfAttributes single;
    // Each round adds a single entry, so the table grows and the offsets of the earlier values
    // shift every time.
    for (const auto& [code, value] : all)
        single.Append(code, value);
    EXPECT_EQ(single, packed);
    // So do runs of pairs.
    CListOfAttributes runs;
    const std::pair<std::uint16_t, QStringView> first[] = {{116, u"Hafen"}, {75, u""}, {116, u"second"}};
    const std::pair<std::uint16_t, QStringView> rest[] = {{116, u"third"}, {300, u"\u00e9t\u00e9"}};
    // The first run goes onto a list without a block, the second onto an existing one.
    runs.AppendViews(first);
    runs.AppendViews(rest);
    EXPECT_EQ(runs, packed);
    single.Append(1, u"ab\0cd"_s);
    EXPECT_EQ(single.GetPairs().back(), (CListOfAttributes::SPair{1, u"ab"_s}));

    // A value holding a 0 unit ends there, as every reader of the block sees it.
    list.Pack({{1, QString(u"ab\0cd"_s)}, {2, u"x"_s}});
    EXPECT_EQ(list.GetPairs(), (std::vector<CListOfAttributes::SPair>{{1, u"ab"_s}, {2, u"x"_s}}));
    // Count and two table pairs take 5 units, the shortened first value 3 and the second 2; the
    // units after the inner 0 take no room.
    EXPECT_EQ(list.GetUnitCount(), 5u + 3u + 2u);
    // A value that starts like a byte-order mark is a value like any other.
    list.Pack({{1, u"\uFEFFa"_s}, {2, u"\uFFFEb"_s}});
    EXPECT_EQ(Value(list, 1), u"\uFEFFa"_s);
    EXPECT_EQ(list.GetPairs(), (std::vector<CListOfAttributes::SPair>{{1, u"\uFEFFa"_s}, {2, u"\uFFFEb"_s}}));
    list.Pack({});
    EXPECT_EQ(list.GetBlock(), nullptr);

    // More pairs at once than the usual few, packed and then appended, give the block of one at a time.
    std::vector<CListOfAttributes::SPair> many;
    // The lengths run from 0 to 6 and start again, so empty values fall among the others and a
    // wrong offset shifts the texts after it.
    for (int i = 0; i < 40; ++i)
        many.emplace_back(static_cast<std::uint16_t>(i + 1), QString(i % 7, QChar(u'a' + i % 26)));
    CListOfAttributes manyAtOnce;
    manyAtOnce.Pack(many);
    manyAtOnce.Append(many);
    CListOfAttributes oneByOne;
    for (int round = 0; round < 2; ++round)
        for (const auto& [code, value] : many)
            oneByOne.Append(code, value);
    EXPECT_EQ(manyAtOnce, oneByOne);
    // The appended forty repeat the codes of the packed forty and are kept as entries of their
    // own.
    EXPECT_EQ(manyAtOnce.GetCount(), 80);
    // Code 40 is made at i = 39: 39 % 7 = 4 letters, and 39 % 26 = 13 steps from a is n.
    EXPECT_EQ(Value(manyAtOnce, 40), u"nnnn"_s);
}

// Separates two results of a conversion: what is stored, and whether the whole text was a number.
TEST(ListOfAttributes, NumberConversions)
{
    CListOfAttributes list;
    list.Pack({{1, u"12  "_s}, {2, u"12a"_s}, {3, u""_s}, {4, u" -7"_s}, {5, u"2.5"_s}, {6, u"4294967295"_s},
               {7, u" 1e3 "_s}, {8, u"x"_s}});
    struct SCase
    {
        std::uint32_t code;
        bool intOk;
        int intValue;
        bool doubleOk;
        double doubleValue;
    };
    // The integer reading of 2.5 stops at the point and that of 1e3 at the letter, so 2 and 1 are
    // stored with false, while the double reading takes both texts whole. 4294967295 is too large
    // for an int and is stored as the largest one, still with true.
    const SCase cases[] = {
        {1, true, 12, true, 12.0},  {2, false, 12, false, 12.0}, {3, false, 0, false, 0.0},
        {4, true, -7, true, -7.0},  {5, false, 2, true, 2.5},    {6, true, 2147483647, true, 4294967295.0},
        {7, false, 1, true, 1000.0}, {8, false, 0, false, 0.0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.code);
        // No case expects -99, so a conversion that stored nothing would show. The empty value
        // must store 0 even though it returns false.
        int i = -99;
        EXPECT_EQ(list.GetInt(i, c.code), c.intOk);
        EXPECT_EQ(i, c.intValue); // stored whether or not the whole text converted
        double d = -99;
        EXPECT_EQ(list.GetDouble(d, c.code), c.doubleOk);
        EXPECT_EQ(d, c.doubleValue);
    }
    std::uint32_t u = 0;
    // The sign wraps the value around 2^32, 4294967296 - 7 = 4294967289, and the call still
    // reports success.
    EXPECT_TRUE(list.GetUnsigned(u, 4));
    EXPECT_EQ(u, 4294967289u); // as the C library reads a sign
    // An absent code stores nothing, unlike an empty value, so a default set beforehand survives
    // only when the code is missing.
    int untouched = 5;
    EXPECT_FALSE(list.GetInt(untouched, 99));
    EXPECT_EQ(untouched, 5);

    list.Pack({{75, u"1,4,11"_s}});
    s57::CListValue colours;
    ASSERT_TRUE(list.GetList(colours, 75));
    EXPECT_EQ(colours.GetValues(), (std::vector<std::uint16_t>{1, 4, 11}));
    EXPECT_FALSE(list.GetList(colours, 76));
    // The failed lookup leaves the three values of the earlier call in place, so only the return
    // value tells that they aren't for code 76.
    EXPECT_EQ(colours.GetValues().size(), 3u);
}

// Offsets are 16-bit units, so the limit falls on where a value starts and not on where the block
// ends. The cases sit on both sides of that edge for packing and for both ways of appending.
TEST(ListOfAttributes, AttributesTooLarge)
{
    // True only for the expected exception with the expected text and no details. An action that
    // doesn't throw gives false, and an exception of another type leaves the lambda and fails the
    // test.
    const auto tooLarge = [](auto&& action)
    {
        try
        {
            action();
        }
        catch (const env::CExceptionUser& e)
        {
            return e.GetDescription() == u"Attributes too large"_s && e.GetDetails().isEmpty();
        }
        return false;
    };
    // The last value may start at unit 65,535 and run past it; one unit later is refused.
    const auto filler = [](qsizetype units) { return QString(units, u'x'); };
    CListOfAttributes list;
    // The table takes 5 units and the filler 65,529 with one more for its terminator, so the
    // second value starts at exactly 65,535. One more filler unit moves it to 65,536, which 16
    // bits can't hold.
    list.Pack({{1, filler(65535 - 5 - 1)}, {2, u"end"_s}});
    EXPECT_EQ(Value(list, 2), u"end"_s);
    EXPECT_TRUE(tooLarge([&] { list.Pack({{1, filler(65535 - 5)}, {2, u"end"_s}}); }));
    // A failed pack doesn't bring back the earlier pairs: the list held two entries before the
    // call and holds none after it.
    EXPECT_EQ(list.GetCount(), 0);

    list.Pack({{1, u"kept"_s}});
    const CListOfAttributes before = list;
    // With three entries the table takes 7 units and the kept value 5, so the long value starts at
    // 12 and is allowed; the empty one after it would start at 12 + 70,001 = 70,013 and is
    // refused.
    EXPECT_TRUE(tooLarge([&] { list.Append({{2, filler(70000)}, {3, u""_s}}); }));
    EXPECT_EQ(list, before);
    // A single pair is held to the same limit: its value may start at unit 65,535, not later.
    list.Pack({{1, filler(65535 - 6)}});
    // The filler was packed behind a table of 3 units, which grows to 5 here. The new value starts
    // at 5 + 65,529 + 1 = 65,535, so the check must count the grown table and not the old one.
    list.Append(2, u"end");
    EXPECT_EQ(Value(list, 2), u"end"_s);
    list.Pack({{1, filler(65535 - 5)}});
    const CListOfAttributes full = list;
    EXPECT_TRUE(tooLarge([&] { list.Append(2, u"end"); }));
    EXPECT_EQ(list, full);

    // Ten thousand values of 60,000 units are refused before anything is allocated for them.
    const std::vector<CListOfAttributes::SPair> hostile(10000, {1, filler(60000)});
    // The table alone takes 20,001 units, so the second value would already start at 20,001 +
    // 60,001 = 80,002.
    EXPECT_TRUE(tooLarge([&] { list.Pack(hostile); }));
    // So is a table that can't hold its offsets.
    EXPECT_TRUE(tooLarge([&] { list.Pack(std::vector<CListOfAttributes::SPair>(40000, {1, QString()})); }));
}

class ListFromRecords : public ::testing::Test
{
protected:
    // The records of the tests are read through these descriptions. A fatal failure here keeps the
    // test body from running.
    void SetUp() override { ASSERT_TRUE(m_ddr.CreateDataDescriptions()); }

    // Must stay declared before the record below, which is built from it: members are initialised
    // in the order of their declaration.
    std::string m_ddrBytes = w::CellDdr().Build();
    iso8211::CDataDescriptiveRecord m_ddr{AsBytes(m_ddrBytes)};
};

TEST_F(ListFromRecords, FeatureAndVectorRecords)
{
    // The national field stands between two ATTF fields on purpose, and code 116 occurs in both
    // kinds, so the result shows whether entries follow the tags or the record.
    const std::string feature =
        w::Record(1)
            .Field("FRID", w::Frid())
            .Field("ATTF", w::Attributes({{116, "Harbour"}, {82, ""}}))
            .Field("NATF", w::NationalAttributes({{301, u"\u00c9cluse"}, {116, u"national"}}))
            .Field("ATTF", w::Attributes({{75, "3"}}))
            .Build();
    CListOfAttributes list;
    list.LoadFromFeatureRecord(s57::CFeatureRecord(AsBytes(feature), &m_ddr));
    // Both ATTF fields come first although one follows NATF in the record. A lookup of 116
    // therefore finds the ATTF value and not the national one.
    const std::vector<CListOfAttributes::SPair> expected = {
        {116, u"Harbour"_s}, {82, u""_s}, {75, u"3"_s}, {301, u"\u00c9cluse"_s}, {116, u"national"_s}};
    EXPECT_EQ(list.GetPairs(), expected);
    int value = 0;
    EXPECT_FALSE(list.GetInt(value, 82)); // an empty value is kept and converts to nothing

    const std::string vector =
        w::Record(2).Field("VRID", w::Vrid(110, 2)).Field("ATTV", w::Attributes({{187, "1"}, {113, "2"}})).Build();
    // The list still holds the feature's pairs here; a load replaces them and doesn't add to them.
    list.LoadFromVectorRecord(s57::CVectorRecord(AsBytes(vector), &m_ddr));
    EXPECT_EQ(list.GetPairs(), (std::vector<CListOfAttributes::SPair>{{187, u"1"_s}, {113, u"2"_s}}));

    // Pairs whose code doesn't read are left out; a record without attributes gives no block.
    zvtest::DdrBuilder textCodes = w::CellDdr();
    textCodes.Field("ATTV", "Vector record attribute field", "*ATTL!ATVL", "(A(5),A)");
    const std::string textDdrBytes = textCodes.Build();
    iso8211::CDataDescriptiveRecord textDdr(AsBytes(textDdrBytes));
    ASSERT_TRUE(textDdr.CreateDataDescriptions());
    // 99999 doesn't fit a 16-bit code and is dropped together with its value, while leading blanks
    // are accepted and give 113. The pair after the dropped one must still be read from the right
    // place.
    const std::string textVector =
        w::Record(3)
            .Field("VRID", w::Vrid(110, 3))
            .Field("ATTV", zvtest::FieldBuilder().Fixed("00187", 5).A("1").Fixed("99999", 5).A("x").Fixed("  113", 5).A("2"))
            .Build();
    list.LoadFromVectorRecord(s57::CVectorRecord(AsBytes(textVector), &textDdr));
    EXPECT_EQ(list.GetPairs(), (std::vector<CListOfAttributes::SPair>{{187, u"1"_s}, {113, u"2"_s}}));
    // The record bytes are a temporary that lives to the end of this statement, which is long
    // enough because the list keeps its texts in its own block.
    list.LoadFromVectorRecord(s57::CVectorRecord(AsBytes(w::Record(4).Field("VRID", w::Vrid(110, 4)).Build()), &m_ddr));
    EXPECT_EQ(list.GetBlock(), nullptr);
}

// The load decodes every value into one text; the list must be the one the pairs read one by one make.
TEST_F(ListFromRecords, LoadingMatchesThePairsReadOneByOne)
{
    zvtest::DdrBuilder textCodes = w::CellDdr();
    textCodes.Field("ATTF", "Feature record attribute field", "*ATTL!ATVL", "(A(5),A)");
    const std::string textDdrBytes = textCodes.Build();
    iso8211::CDataDescriptiveRecord textDdr(AsBytes(textDdrBytes));
    ASSERT_TRUE(textDdr.CreateDataDescriptions());

    // Attribute fields described otherwise than the cell's: each is read by the field walk.
    struct SDdr
    {
        // The descriptive record is built from the member and not from the parameter, which has
        // been moved from by then. The bytes are declared first so that they exist when it is
        // built.
        explicit SDdr(std::string built) : bytes(std::move(built)), ddr(AsBytes(bytes)) {}
        std::string bytes;
        iso8211::CDataDescriptiveRecord ddr;
    };
    const auto describedAs = [](std::string tag, std::string labels, std::string formats, std::string escape = "   ")
    {
        zvtest::DdrBuilder builder = w::CellDdr();
        builder.Field(tag, {"Attribute field", labels, formats, "", escape});
        // Made on the heap and handed on by pointer, so the bytes the descriptive record was built
        // from keep their address.
        auto described = std::make_unique<SDdr>(builder.Build());
        EXPECT_TRUE(described->ddr.CreateDataDescriptions());
        return described;
    };
    const auto oneByteCodes = describedAs("ATTF", "*ATTL!ATVL", "(A(1),A)");
    const auto notRepeating = describedAs("ATTF", "ATTL!ATVL", "(b12,A)");
    const auto threeLabels = describedAs("ATTF", "*ATTL!ATVL!ATTL", "(b12,A,b12)");
    const auto swappedLabels = describedAs("ATTF", "*ATVL!ATTL", "(b12,A)");
    const auto fixedValues = describedAs("ATTF", "*ATTL!ATVL", "(b12,A(3))");
    // A code of one byte puts the two-byte text after it at an odd offset, so its terminators
    // don't fall on even positions of the field.
    const auto oddNationalCodes = describedAs("NATF", "*ATTL!ATVL", "(A(1),A)", "%/A");

    std::vector<std::pair<std::uint16_t, std::string>> many;
    for (std::uint16_t code = 1; code <= 40; ++code)
        many.emplace_back(code, std::string(code % 7, static_cast<char>('a' + code % 26)));
    struct SCase
    {
        const char* name;
        std::string bytes;
        const iso8211::CDataDescriptiveRecord* ddr;
    };
    const auto feature = [] { return w::Record(1).Field("FRID", w::Frid()); };
    // In the raw fields 74 00 is code 116 and 75 00 is 117; 1F ends a subfield and 1E a field.
    // Literals are split after some hex escapes because an escape takes in all hex digits that
    // follow, as the f and e of fen would be. The s suffix keeps 0 bytes inside a literal.
    const SCase cases[] = {
        {"none", feature().Build(), &m_ddr},
        {"code page", feature().Field("ATTF", w::Attributes({{116, "H\xE4" "fen \x80\x81\x9F\xFF"}, {82, ""}})).Build(), &m_ddr},
        {"forty", feature().Field("ATTF", w::Attributes(many)).Build(), &m_ddr},
        // Values read sixteen bytes at a time: code page bytes on either side of a block's edge and of a
        // terminator within a block.
        {"long values",
         feature()
             .Field("ATTF", w::Attributes({{116, "Harbour of Baltimore, inner basin \x80 and \x9F"},
                                           {118, "short"},
                                           {119, "\x81" "fifteen bytes."},
                                           {120, "sixteen bytes..\xA0"},
                                           {121, ""}}))
             .Build(),
         &m_ddr},
        {"both tags twice",
         feature()
             .Field("ATTF", w::Attributes({{116, "Harbour"}}))
             .Field("NATF", w::NationalAttributes({{301, u"\u00c9cluse \u4e2d"}, {302, u""}}))
             .Field("ATTF", w::Attributes({{75, "3"}, {76, ""}}))
             .Field("NATF", w::NationalAttributes({{300, u"x"}}))
             .Build(),
         &m_ddr},
        {"cut two-byte text",
         feature().Field("ATTF", w::Attributes({{0, "zero"}})).RawField("NATF", std::string("\x2D\x01" "a\x00b", 5)).Build(),
         &m_ddr},
        {"codes as text",
         feature()
             .Field("ATTF", zvtest::FieldBuilder().Fixed("00187", 5).A("1").Fixed("99999", 5).A("x").Fixed("     ", 5).A("y").Fixed("  113", 5).A("2"))
             .Build(),
         &textDdr},
        // The same bytes or their damage, in and out of the form most records have.
        {"no closing terminator", feature().RawField("ATTF", "\x74\x00" "abc\x1F"s).Build(), &m_ddr},
        {"field terminator in a value",
         feature().RawField("ATTF", "\x74\x00" "ab\x1E" "c\x1F\x75\x00" "d\x1F\x1E"s).Build(), &m_ddr},
        {"last value unended", feature().RawField("ATTF", "\x74\x00" "ab\x1F\x75\x00" "cd\x1E"s).Build(), &m_ddr},
        {"code cut by the end", feature().RawField("ATTF", "\x74\x00" "ab\x1F\x75\x1E"s).Build(), &m_ddr},
        {"terminators only", feature().RawField("ATTF", "\x1F\x1E"s).Build(), &m_ddr},
        {"empty field", feature().RawField("ATTF", "\x1E"s).Build(), &m_ddr},
        {"value bytes after the end",
         feature().RawField("ATTF", "\x74\x00" "ab\x1F\x1E\x75\x01" "cd\x1F\x1E"s).Build(), &m_ddr},
        {"second field damaged",
         feature()
             .Field("ATTF", w::Attributes({{116, "Harbour"}}))
             .RawField("ATTF", "\x75\x00" "ab"s)
             .Field("NATF", w::NationalAttributes({{300, u"x"}}))
             .Build(),
         &m_ddr},
        {"two-byte value cut at an odd byte",
         feature().RawField("NATF", "\x2D\x01" "a\x00\x1F\x00\x1E"s).Build(), &m_ddr},
        {"two-byte field terminator in a value",
         feature().RawField("NATF", "\x2D\x01" "a\x00\x1E\x00" "b\x00\x1F\x00\x1E\x00"s).Build(), &m_ddr},
        {"two-byte terminators out of step",
         feature().RawField("NATF", "7" "a\x00\x1F\x00\x1E\x00"s).Build(), &oddNationalCodes->ddr},
        {"one-byte codes", feature().RawField("ATTF", "7ab\x1F" "8\x1F" "9c\x1F\x1E"s).Build(), &oneByteCodes->ddr},
        {"field not repeating",
         feature().Field("ATTF", w::Attributes({{116, "Harbour"}, {117, "x"}})).Build(), &notRepeating->ddr},
        {"three labels", feature().Field("ATTF", w::Attributes({{116, "Harbour"}, {117, "x"}})).Build(), &threeLabels->ddr},
        {"labels swapped", feature().Field("ATTF", w::Attributes({{116, "Harbour"}, {117, "x"}})).Build(), &swappedLabels->ddr},
        {"values of fixed width", feature().RawField("ATTF", "\x74\x00" "abc\x75\x00" "de\x1F\x1E"s).Build(), &fixedValues->ddr},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const s57::CFeatureRecord record(AsBytes(c.bytes), c.ddr);
        std::vector<CListOfAttributes::SPair> pairs;
        // The tags are walked in the order the load uses, since equal blocks need equal order.
        for (const char* tag : {"ATTF", "NATF"})
            for (s57::CDataRecord::CFieldIterator it(record, tag); it.Next();)
            {
                CListOfAttributes::SPair pair;
                const iso8211::AccessStatus status = it.GetAttribute(pair.first, pair.second);
                // An empty subfield is a present attribute and is kept; other statuses drop the
                // pair.
                if (status == iso8211::eDataValid || status == iso8211::eSubfieldEmpty)
                    pairs.push_back(pair);
            }
        CListOfAttributes expected;
        expected.Pack(pairs);
        CListOfAttributes list;
        // The list starts with an entry no case contains, so pairs left over from before the load
        // would show, above all in the case without attributes.
        list.Pack({{9, u"before"_s}});
        list.LoadFromFeatureRecord(record);
        EXPECT_EQ(list, expected);
        // Packing shortens a value at a 0 unit, so comparing with the pairs themselves also shows
        // that none was cut on the way into the block.
        EXPECT_EQ(list.GetPairs(), pairs);
    }
}

// A 0 byte ends a value's text in the block, in a field read sixteen bytes at a time as in one read byte
// by byte, and in a national field: the list is the one its pairs pack to.
TEST_F(ListFromRecords, ZeroUnitsEndValues)
{
    // Made with a length, since a string built from the literal alone would be empty.
    const std::string nul("\0", 1);
    // The first value has 23 characters before its 0 byte, more than one step of sixteen. In the
    // national field 2D 01 is code 301, followed by the units a, 0 and b before the terminators.
    const std::string bytes =
        w::Record(1)
            .Field("FRID", w::Frid())
            .Field("ATTF", w::Attributes({{116, "a value of some length " + nul + " cut at its 0 byte"},
                                          {117, "short" + nul + "x"},
                                          {118, "kept"}}))
            .RawField("NATF", std::string("\x2D\x01" "a\x00\x00\x00" "b\x00\x1F\x00\x1E\x00", 12))
            .Build();
    const s57::CFeatureRecord record(AsBytes(bytes), &m_ddr);
    CListOfAttributes list;
    list.LoadFromFeatureRecord(record);
    CListOfAttributes expected;
    // The entry after each cut value must be whole: reading goes on behind the value's own
    // terminator, not behind the 0 byte.
    expected.Pack({{116, u"a value of some length "_s}, {117, u"short"_s}, {118, u"kept"_s}, {301, u"a"_s}});
    EXPECT_EQ(list, expected);
}

TEST_F(ListFromRecords, HostileAttributeData)
{
    // Returns the text of the user exception, or a marker when the load succeeds, so both outcomes
    // can be compared in the same way.
    const auto load = [this](const zvtest::RecordBuilder& builder, CListOfAttributes& list)
    {
        const std::string bytes = builder.Build();
        try
        {
            list.LoadFromFeatureRecord(s57::CFeatureRecord(AsBytes(bytes), &m_ddr));
        }
        catch (const env::CExceptionUser& e)
        {
            return e.GetDescription();
        }
        return u"loaded"_s;
    };
    CListOfAttributes list;
    // The table takes 20,001 units and each value 11, so the 4,141st value would start at 20,001 +
    // 4,140 * 11 = 65,541, past the limit although the values are short.
    std::vector<std::pair<std::uint16_t, std::string>> many(10000, {116, "0123456789"});
    EXPECT_EQ(load(w::Record(1).Field("FRID", w::Frid()).Field("ATTF", w::Attributes(many)), list),
              u"Attributes too large"_s);
    EXPECT_EQ(list.GetBlock(), nullptr);

    const std::string longText(60000, 'x');
    EXPECT_EQ(load(w::Record(1).Field("FRID", w::Frid()).Field("ATTF", w::Attributes({{116, longText}})), list),
              u"loaded"_s);
    EXPECT_EQ(Value(list, 116).size(), 60000);
    // The second long value starts at 7 + 60,001 = 60,008 and is allowed. The third would start at
    // 120,009, so one letter is enough to have the record refused.
    EXPECT_EQ(load(w::Record(1).Field("FRID", w::Frid()).Field("ATTF", w::Attributes({{116, longText}, {117, longText}, {118, "x"}})),
                   list),
              u"Attributes too large"_s);

    // Code 0 is kept as any code; an odd byte and a missing terminator in NATF cut the text, never read
    // past the field.
    EXPECT_EQ(load(w::Record(1)
                       .Field("FRID", w::Frid())
                       .Field("ATTF", w::Attributes({{0, "zero"}}))
                       .RawField("NATF", std::string("\x2D\x01" "a\x00b", 5)),
                   list),
              u"loaded"_s);
    EXPECT_EQ(Value(list, 0), u"zero"_s);
    // Three bytes follow the code, so two units are the most they can give, even with the odd byte
    // counted as one. Whether the entry is kept at all is left open.
    EXPECT_TRUE(!list.Has(301) || Value(list, 301).size() <= 2) << Value(list, 301).toStdString();
}

// Compares the stored bytes with ones put together by hand, so a change of the format shows even
// if storing and loading still agree with each other.
TEST(ListOfAttributesArchive, BothFormsAndRoundTrips)
{
    CListOfAttributes list;
    EXPECT_EQ(Store(list), QByteArray(4, '\0'));

    list.Pack({{116, u"Hafen"_s}, {82, u""_s}});
    // The table of two entries takes 5 units, so the first text starts at 5 and the empty one at 5
    // + 6 = 11.
    const QByteArray wideBlock = Units({2, 116, 5, 82, 11, 'H', 'a', 'f', 'e', 'n', 0, 0});
    const QByteArray stored = Store(list);
    EXPECT_EQ(stored, Archived(wideBlock, 1));
    CListOfAttributes loaded;
    Load(stored, loaded);
    EXPECT_EQ(loaded, list);
    // Any form byte but 0 is the wide form.
    CListOfAttributes formTwo;
    Load(Archived(wideBlock, 2), formTwo);
    EXPECT_EQ(formTwo, list);

    // The older narrow form: byte offsets and one-byte texts in the ANSI code page.
    QByteArray narrow = Units({2, 116, 10, 82, 16});
    // The table takes 10 bytes, so the first text starts at byte 10 and the empty one at 10 + 6 =
    // 16. The block has 17 bytes: an odd size is allowed in this form, but not in the wide one.
    narrow += QByteArray("H\xE4"
                         "fen\0\0",
                         7);
    CListOfAttributes fromNarrow;
    Load(Archived(narrow, 0), fromNarrow);
    EXPECT_EQ(fromNarrow.GetPairs(), (std::vector<CListOfAttributes::SPair>{{116, u"H\u00e4fen"_s}, {82, u""_s}}));

    // A size of 0 leaves the list as it was.
    Load(QByteArray(4, '\0'), loaded);
    // An empty list is stored as this size alone, so loading it doesn't clear a list that already
    // has entries. A caller that wants exactly what was stored starts from an empty list.
    EXPECT_EQ(loaded, list);
}

TEST(ListOfAttributesArchive, DamagedBlocksAreRefused)
{
    struct SCase
    {
        const char* name;
        QByteArray bytes;
    };
    // Most wide cases vary the sound block 1, 116, 3, a, 0, whose table ends at unit 3 where the
    // text begins. A count of 3 would need 7 units and only 5 are there; offset 1 lies in the
    // table and 9 past the end. In the narrow form a count of 2 needs 10 bytes and 7 are there.
    const SCase cases[] = {
        {"odd size", Archived(Units({1, 116, 3, 'a', 0}) + "x", 1)},
        {"count without entries", Archived(Units({0}), 1)},
        {"table beyond the block", Archived(Units({3, 116, 3, 'a', 0}), 1)},
        {"offset into the table", Archived(Units({1, 116, 1, 'a', 0}), 1)},
        {"offset past the end", Archived(Units({1, 116, 9, 'a', 0}), 1)},
        {"no terminator", Archived(Units({1, 116, 3, 'a', 'b'}), 1)},
        {"narrow offset past the end", Archived(Units({1, 116, 40}) + "ab", 0)},
        {"narrow without terminator", Archived(Units({1, 116, 6}) + "ab", 0)},
        {"narrow table beyond", Archived(Units({2, 116, 6}) + "a", 0)},
        {"truncated block", Archived(Units({1, 116, 3, 'a', 0}), 1).chopped(2)},
        // Four gigabytes announced, a few bytes present: refused without allocating the size.
        {"huge size", QByteArray("\xFF\xFF\xFF\xFF\x01\x01\x00", 7)},
        {"no form byte", QByteArray("\x02\x00\x00\x00", 4)},
    };
    CListOfAttributes before;
    before.Pack({{1, u"kept"_s}});
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new copy for each case, so that a list damaged by one can't affect the next.
        CListOfAttributes list = before;
        EXPECT_THROW(Load(c.bytes, list), win::CArchiveException);
        EXPECT_EQ(list, before);
    }
}

TEST(ListOfAttributes, DumpText)
{
    CListOfAttributes list;
    // Code 75 stands twice, the second time empty, to show that the dump walks the entries and
    // doesn't look codes up, which would print the first value twice.
    list.Pack({{116, u"Harbour"_s}, {75, u"3"_s}, {2, u"77"_s}, {65000, u"x"_s}, {75, u""_s}});
    QString plain;
    {
        // The stream's destructor writes out what it still buffers, so the block must end before
        // the text is compared.
        QTextStream out(&plain);
        list.DumpText(out, 2, 0);
    }
    // A code the catalogue doesn't know leaves acronym and name empty. Its line then starts with
    // three blanks, two of indent and the one before the bracket.
    EXPECT_EQ(plain, u"  OBJNAM (Object name) = Harbour\n"
                     u"  COLOUR (Colour) = 3\n"
                     u"  BCNSHP (Beacon shape) = 77\n"
                     u"   () = x\n"
                     u"  COLOUR (Colour) = \n"_s);
    // Either option bit expands the values.
    for (const unsigned options : {0x02u, 0x20u})
    {
        QString expanded;
        {
            QTextStream out(&expanded);
            list.DumpText(out, 0, options);
        }
        // The four outcomes of an expansion: a known value gets its meaning, a number without one
        // is marked as not found, an unknown code is marked as such, and an empty value as having
        // none. The object name is free text and gets nothing added.
        EXPECT_EQ(expanded, u"OBJNAM (Object name) = Harbour\n"
                            u"COLOUR (Colour) = 3 (red)\n"
                            u"BCNSHP (Beacon shape) = 77 <<Not found>>\n"
                            u" () = x <<Unknown Attribute Code>>\n"
                            u"COLOUR (Colour) =  <<No Value>>\n"_s)
            << options;
    }
}
} // namespace
