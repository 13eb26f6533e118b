/*
 * Checks how records split, convert and validate hand-built byte strings, including data that is
 * cut short, oversized or malformed. Make keeps a copy of each string for the life of the program
 * and returns a record pointing into it; the first test also builds records directly over a local
 * buffer to choose their length. Several tests run through a table of cases and print the input of
 * a failing one.
 */
#include "s57/PresLibRecord.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <list>
#include <string>

namespace
{
using namespace s57;

// Records point into their data: the test's data lives as long as the test program.
template <class Record> Record Make(const std::string& data)
{
    // A list never moves its elements as it grows. In a vector, reallocation could move short
    // strings whose characters lie inside the string object, leaving earlier records with dangling
    // pointers.
    static std::list<std::string> kept;
    const std::string& stored = kept.emplace_back(data);
    return Record(stored.data(), std::uint32_t(stored.size()));
}

// Kept apart from the literals because a hex escape takes in every hex digit after it: "\x1F"
// directly followed by 40 in one literal would be a single escape.
const std::string US = "\x1F";
const std::string FT = "\x1E";

TEST(PresLibRecord, SubfieldsStopAtTheFieldLength)
{
    // PATD: 8, 1, 3, 3, then eight five-byte numbers.
    const std::string data = "ACHARE02VSTGCON  400 1000  750  750 1500 1500  -12   34" + FT;
    const auto patd = Make<CPresLibRecord_PATD>(data);
    EXPECT_EQ(patd.GetName(), "ACHARE02");
    EXPECT_TRUE(patd.IsVector());
    EXPECT_TRUE(patd.IsValid());
    EXPECT_EQ(patd.GetSubfieldInt(4), 400);
    // Right is -12 + 1500 = 1488 and bottom is 34 + 1500 = 1534.
    EXPECT_EQ(patd.GetBoundingBox(), (SPresLibBox{-12, 34, 1488, 1534}));

    // The same record cut short: what lies beyond the field reads empty, never the bytes after it.
    const std::string buffer = data + "SYMD   39";
    // The twelve subfields take 55 bytes, so a length of 54 drops the last digit of "   34"
    // although the buffer still holds it.
    const CPresLibRecord_PATD cut(buffer.data(), 54);
    EXPECT_EQ(cut.GetSubfield(11), "   3");
    EXPECT_EQ(cut.GetSubfieldInt(11), 3);
    // The first four subfields use 15 of the 18 bytes, which leaves three of the five in "  400".
    const CPresLibRecord_PATD shorter(buffer.data(), 18);
    EXPECT_EQ(shorter.GetSubfield(4), "  4");
    EXPECT_EQ(shorter.GetSubfield(5), "");
    EXPECT_EQ(shorter.GetSubfieldInt(11), 0);
    // Numbers 12 and -1 lie outside the table of twelve widths, unlike 5 and 11, which exist but
    // have no bytes left.
    EXPECT_EQ(shorter.GetSubfield(12), "");
    EXPECT_EQ(shorter.GetSubfield(-1), "");
}

TEST(PresLibRecord, NumbersReadAsTheLibraryWritesThem)
{
    // Both readings of one text are listed because they stop at different places: the integer of
    // "0.2800" ends at the point and that of "1e999" at the letter.
    const struct
    {
        std::string field;
        int integer;
        double real;
    } cases[] = {
        {"  123", 123, 123},
        {"-0042", -42, -42},
        {"+7", 7, 7},
        {"", 0, 0},
        {"abc", 0, 0},
        {"  12x4", 12, 12},
        {"0.2800", 0, 0.28},
        {"  -1.5e2", -1, -150},
        {"99999999999999999999", INT_MAX, 1e20},
        {"-99999999999999", INT_MIN, -99999999999999},
        {"1e999", 1, std::numeric_limits<double>::infinity()},
        {"1e-999", 1, 0},
    };
    for (const auto& c : cases)
    {
        // CCIE: token, then four variable subfields.
        const auto ccie = Make<CPresLibRecord_CCIE>("CHBLK" + c.field + US + c.field + US);
        // Subfields 1 and 2 hold the same text, one read as an integer and the other as a double.
        EXPECT_EQ(ccie.GetSubfieldInt(1), c.integer) << c.field;
        EXPECT_EQ(ccie.GetSubfieldDouble(2), c.real) << c.field;
        EXPECT_EQ(ccie.GetSubfieldDouble(3), 0) << c.field; // missing
    }
    // With no terminator the subfield runs to the end of the data. The number has no exponent, so
    // its overflow gives infinity.
    const auto huge = Make<CPresLibRecord_CCIE>("CHBLK" + std::string(100000, '9'));
    EXPECT_EQ(huge.GetSubfieldInt(1), INT_MAX);
    EXPECT_EQ(huge.GetSubfieldDouble(1), std::numeric_limits<double>::infinity());
}

TEST(PresLibRecord, VariableSubfieldsEndAtEitherTerminator)
{
    // A unit terminator is stepped over, a field terminator is not: what follows it reads empty.
    const auto ccie = Make<CPresLibRecord_CCIE>("CHBLK0.28" + US + "0.31" + FT + "40" + US);
    EXPECT_EQ(ccie.GetName(), "CHBLK");
    EXPECT_EQ(ccie.GetSubfield(1), "0.28");
    EXPECT_EQ(ccie.GetSubfield(2), "0.31");
    // The walk stays on the field terminator, so subfields 3 and 4 both start and end there and
    // "40" is never reached.
    EXPECT_EQ(ccie.GetSubfield(3), "");
    EXPECT_EQ(ccie.GetSubfield(4), "");
}

TEST(PresLibRecord, TextsAndDisplayCategories)
{
    const auto text = Make<CPresLibRecord_Text>("caf\xE9" + US + US);
    EXPECT_EQ(text.GetText(), QString::fromUtf8("café\x1F")); // one terminator dropped, Windows-1252
    // Byte 0x80 tells Windows-1252, where it is the euro sign, from Latin-1, where it is a control
    // character.
    EXPECT_EQ(Make<CPresLibRecord_Text>("\x80").GetText(), QString(QChar(0x20AC)));
    EXPECT_EQ(Make<CPresLibRecord_LUCM>("27030" + US).GetNumber(), 27030u);
    EXPECT_EQ(Make<CPresLibRecord_LUCM>("").GetNumber(), 0u);
    // A thousand digits would wrap many times over if the value were not clamped at each step.
    EXPECT_EQ(Make<CPresLibRecord_LUCM>(std::string(1000, '9')).GetNumber(), 0xFFFFFFFFu);

    // A unit terminator at the end does not change the category, but lower case or a trailing
    // blank does.
    const struct
    {
        std::string text;
        int category;
    } cases[] = {
        {"DISPLAYBASE", 0},
        {"DISPLAYBASE" + US, 0},
        {"STANDARD", 1},
        {"OTHER", 2},
        {"", 3},
        {US, 3},
        {"MARINERS STANDARD", 4},
        {"MARINERS OTHER", 5},
        {"2DISPLAYBASE", 6},
        {"displaybase", 7},
        {"OTHER ", 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Make<CPresLibRecord_DISC>(c.text).GetDisplayCategory(), c.category) << c.text;
}

TEST(PresLibRecord, LookupEntries)
{
    // The first four rows are valid. The next four each break one rule, in order: primitive,
    // status, radar and table name. The getters still answer for invalid rows.
    const struct
    {
        std::string data;
        int primitive;
        bool plain;
        bool valid;
    } cases[] = {
        {"LU00001NILACHAREA00003OPLAIN_BOUNDARIES", 3, true, true},
        {"LU00001ADDBOYLATP00008SPAPER_CHART" + US, 1, false, true},
        {"LU00001MODDEPCNTL00005OSYMBOLIZED_BOUNDARIES", 2, false, true},
        {"LU00001DELM_QUALA00005OLINES", 3, true, true},
        {"LU00001NILM_QUALX00005OSIMPLIFIED", 5, true, false},
        {"LU00001XXXM_QUALA00005OLINES", 3, true, false},
        {"LU00001NILM_QUALA00005RLINES", 3, true, false},
        {"LU00001NILM_QUALA00005OOTHER", 3, true, false},
        {"LU00001NILM_QU", 5, true, false}, // cut short: the class is only two characters
    };
    for (const auto& c : cases)
    {
        const auto lupt = Make<CPresLibRecord_LUPT>(c.data);
        EXPECT_EQ(lupt.GetPrimitive(), c.primitive) << c.data;
        EXPECT_EQ(lupt.IsPlainTable(), c.plain) << c.data;
        EXPECT_EQ(lupt.IsValid(), c.valid) << c.data;
    }
    // Relies on the paper-chart entry staying second in the table above.
    const auto lupt = Make<CPresLibRecord_LUPT>(cases[1].data);
    EXPECT_EQ(lupt.GetSubfield(3), "BOYLAT");
    EXPECT_EQ(lupt.GetSubfieldInt(5), 8);
    EXPECT_EQ(lupt.GetSubfield(6), "S");
}

TEST(PresLibRecord, AttributeCombinationsCountUnitTerminators)
{
    // The widths become 6, 0, 6, 0, 6, 0, so the comma in "3,4" is ordinary text and only the unit
    // terminators separate pairs.
    const auto attc = Make<CPresLibRecord_ATTC>("BOYSHP1" + US + "COLOUR3,4" + US + "CATLAM" + US);
    ASSERT_EQ(attc.GetPairCount(), 3);
    QString acronym, value;
    ASSERT_TRUE(attc.GetAttribute(1, acronym, value));
    EXPECT_EQ(acronym, "COLOUR");
    EXPECT_EQ(value, "3,4");
    // An empty value still makes a pair, so the call succeeds.
    ASSERT_TRUE(attc.GetAttribute(2, acronym, value));
    EXPECT_EQ(acronym, "CATLAM");
    EXPECT_EQ(value, "");
    EXPECT_FALSE(attc.GetAttribute(3, acronym, value));
    EXPECT_FALSE(attc.GetAttribute(-1, acronym, value));

    // Six bytes or fewer: no pairs at all.
    const auto small = Make<CPresLibRecord_ATTC>("BOYS" + US);
    EXPECT_EQ(small.GetPairCount(), 0);
    EXPECT_FALSE(small.GetAttribute(0, acronym, value));

    // Terminators without the bytes of their pairs: the pairs past the data read empty.
    const auto sparse = Make<CPresLibRecord_ATTC>(std::string(8, '\x1F'));
    // The first acronym takes six terminators as its bytes, its value ends at the seventh, and the
    // second acronym takes the eighth. From the third pair on nothing is left.
    ASSERT_EQ(sparse.GetPairCount(), 8);
    ASSERT_TRUE(sparse.GetAttribute(7, acronym, value));
    EXPECT_EQ(acronym, "");
    EXPECT_EQ(value, "");

    // More terminators than a 16-bit count holds.
    const auto many = Make<CPresLibRecord_ATTC>(std::string(70000, '\x1F'));
    EXPECT_EQ(many.GetPairCount(), 65535);
}

TEST(PresLibRecord, ColourReferencesArePairsOfSixBytes)
{
    const auto crf = Make<CPresLibRecord_xCRF>("ACHBLKBCHMGDx");
    ASSERT_EQ(crf.GetPairCount(), 2); // the 13th byte is ignored
    EXPECT_EQ(crf.GetSubfield(0), "A");
    EXPECT_EQ(crf.GetSubfield(1), "CHBLK");
    EXPECT_EQ(crf.GetSubfield(3), "CHMGD");
    // Two pairs give four widths, so subfield 4 does not exist and the trailing "x" cannot be
    // read.
    EXPECT_EQ(crf.GetSubfield(4), "");
}

TEST(PresLibRecord, DefinitionBoxes)
{
    const auto symd = Make<CPresLibRecord_SYMD>("BOYCAN01V"
                                                "00150"
                                                "00250"
                                                "00000"
                                                "00400"
                                                "00010"
                                                "00020");
    EXPECT_TRUE(symd.IsValid());
    // Height 400 from top 20 gives bottom 420. Unlike a line style, a symbol has no minimum size,
    // so right equals left.
    EXPECT_EQ(symd.GetBoundingBox(), (SPresLibBox{10, 20, 10, 420})); // width 0: empty box
    // Validity of a symbol rests on the type byte alone, so data ending right after it is enough
    // here.
    EXPECT_FALSE(Make<CPresLibRecord_SYMD>("BOYCAN01X").IsValid());
    EXPECT_FALSE(Make<CPresLibRecord_SYMD>("BOYCAN01R").IsVector());

    const auto lind = Make<CPresLibRecord_LIND>("ACHARE51"
                                                "00000"
                                                "00000"
                                                "00000"
                                                "00001"
                                                "00005"
                                                "00007");
    // The box comes from the last four numbers: width 0 is raised to 1, giving right 5 + 1 = 6,
    // and bottom is 7 + 1 = 8.
    EXPECT_EQ(lind.GetBoundingBox(), (SPresLibBox{5, 7, 6, 8})); // width 0 and height 1 count as 1

    EXPECT_FALSE(Make<CPresLibRecord_PATD>("ACHARE02VXXX").IsValid());
    // Without a type byte the record is invalid; with type and fill present, the missing numbers
    // do not matter.
    EXPECT_FALSE(Make<CPresLibRecord_PATD>("ACHARE02").IsValid());
    EXPECT_TRUE(Make<CPresLibRecord_PATD>("ACHARE02RLIN").IsValid());
}

TEST(PresLibRecord, ColourTableNames)
{
    // "DAY" also begins two longer names, so these rows show that whole names are compared. A
    // wrong module or status makes the header invalid but leaves the index as found.
    const struct
    {
        std::string data;
        int index;
        bool valid;
    } cases[] = {
        {"CS00001NILDAY_BRIGHT", 0, true},    {"CS00001NILDAY" + US, 1, true},
        {"CS00001NILDAY_BLACKBACK", 2, true}, {"CS00001NILDUSK", 3, true},
        {"CS00001NILNIGHT", 4, true},         {"CS00001NILNIGHT_UNFILTERED", 5, true},
        {"CS00001NILday", 7, false},          {"CS00001ADDDAY", 1, false},
        {"XX00001NILDAY", 1, false},          {"CS0", 7, false},
    };
    for (const auto& c : cases)
    {
        const auto cols = Make<CPresLibRecord_COLS>(c.data);
        EXPECT_EQ(cols.GetTableIndex(), c.index) << c.data;
        EXPECT_EQ(cols.IsValid(), c.valid) << c.data;
    }
}
} // namespace
