/*
 * Checks the reader of comma-separated station records, first against short texts written by hand
 * and then against texts made by the record writer. A reader walks a text with NextRecord, which
 * moves to the next T field, and the caller then picks the Read method that fits the current tag.
 * The round trips write one sample station, pass its text plain or enciphered through the
 * decipherer, and compare the values read with those written. The last test sends random and
 * damaged texts down the same path, with the buffers placed against a page that cannot be touched.
 */
#include "engine/RecordCipher.h"
#include "engine/RecordReader.h"
#include "engine/TestUnits.h"
#include "recordwriter/RecordWriter.h"

#include "env/Numbers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>
#include <random>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

using namespace tide;
using recordwriter::CRecordWriter;

namespace
{
using tide::testunits::kKnot;

// Deciphers a stored text as a server object does; nullopt when the decipherer refuses it.
std::optional<std::string> Decipher(const QString& text, short dav, short area, const QString& station)
{
    // One character more than the text, with a null in the last place, so that the c_str() below
    // has an end to stop at even when the deciphered text fills the whole buffer.
    std::string out(static_cast<std::size_t>(text.size()) + 1, 'x');
    out.back() = '\0';
    const auto* wide = reinterpret_cast<const char16_t*>(text.utf16());
    const auto* number = reinterpret_cast<const char16_t*>(station.utf16());
    if (!DecipherRecord(out.data(), wide, static_cast<int>(text.size()), dav, area, number))
        return std::nullopt;
    // Built from c_str(), so the result stops at the first null in the buffer and can be shorter
    // than the stored text.
    return std::string(out.c_str());
}

// A reader positioned on the first record of a text made of one record "T<tag>,<fields>".
struct SOneRecord
{
    explicit SOneRecord(std::string record) : text("0100," + std::move(record)), reader(text.c_str())
    {
        // EXPECT and not ASSERT, because a fatal assertion returns from its function and cannot be
        // used in a constructor. A test goes on after this failure, with a reader that stands on
        // no record.
        EXPECT_TRUE(reader.NextRecord()) << text;
    }
    // Must stay declared before reader: members are initialised in the order of declaration, and
    // reader is built from this string's characters.
    std::string text;
    CRecordReader reader;
};

// --- Grammar ------------------------------------------------------------------------------------------

TEST(RecordReader, TypeFromTheHeader)
{
    // The second character gives the type as a digit or capital letter, with the letters following
    // on from 9: H is 10 + 7 = 17 and Z is 10 + 25 = 35. A first character other than 0, a small
    // letter or a text that is too short gives type 0.
    const std::pair<const char*, int> cases[] = {{"0100,", 1}, {"0800,", 8}, {"0H00,", 17}, {"0Z00,", 35},
                                                 {"1100,", 0}, {"0a00,", 0}, {"0", 0},      {"", 0}};
    for (const auto& [text, type] : cases)
    {
        CRecordReader r(text);
        EXPECT_EQ(r.GetType(), type) << text;
        EXPECT_EQ(r.GetTag(), 0);
    }
    // A reader of type 0 finds no records even in a well-formed body.
    CRecordReader r("1100,T7,1,");
    EXPECT_FALSE(r.NextRecord());
}

TEST(RecordReader, WalksRecords)
{
    // The walk starts after the first comma, so the longer header does no harm. Fields that nobody
    // read are skipped: T7 has two values and T99 has none, yet the next tag is found each time.
    // Unknown and negative tags are still reported, but with list number 0.
    const std::string text = "01000,T1,5,5,T50,1,2,3,T99,T7,12,34,T-4,T9,60,";
    CRecordReader r(text.c_str());
    std::vector<int> tags;
    std::vector<int> lists;
    while (r.NextRecord())
    {
        tags.push_back(r.GetTag());
        lists.push_back(r.GetListNumber());
    }
    EXPECT_EQ(tags, (std::vector<int>{1, 50, 99, 7, -4, 9}));
    EXPECT_EQ(lists, (std::vector<int>{1, 1, 0, 7, 0, 9}));
    // Once NextRecord has returned false the tag is 0 again, so a read after the end finds no tag
    // that matches.
    EXPECT_EQ(r.GetTag(), 0);

    // A malformed tag field ends the walk.
    for (const char* bad : {"0100,T,", "0100,Tx,T7,1,", "0100,T7", "0100,T7x,", "0100,T99999999999,"})
    {
        // The faults are a missing number, a letter, a missing comma, a letter after the number
        // and a number beyond 32 bits. In the second text a good T7 record follows the bad field,
        // and the walk must not reach it.
        CRecordReader b(bad);
        EXPECT_FALSE(b.NextRecord()) << bad;
        EXPECT_EQ(b.GetTag(), 0);
    }
}

TEST(RecordReader, ListNumbers)
{
    // Tags 1, 2 and 39 are their own list number, while 40 lies outside that range. The longer
    // forms share the number of the short list they stand for: 50 and 52 count as list 1, 51 and
    // 53 as list 2. The neighbours 54 and 0 give 0.
    const std::pair<const char*, int> cases[] = {{"T1,", 1},  {"T2,", 2},  {"T39,", 39}, {"T40,", 0},
                                                 {"T50,", 1}, {"T52,", 1}, {"T51,", 2},  {"T53,", 2},
                                                 {"T54,", 0}, {"T0,", 0}};
    for (const auto& [record, list] : cases)
    {
        SOneRecord one(record);
        EXPECT_EQ(one.reader.GetListNumber(), list) << record;
    }
}

TEST(RecordReader, ReadersCheckTheirTagAndRereadFromTheStart)
{
    SOneRecord one("T9,-60,");
    pvc::CDistance level;
    // The record has tag 9, so the level reader refuses it by its tag although -60 would be a good
    // number. The refusal must leave the record readable for the loop below.
    EXPECT_FALSE(one.reader.ReadLevel(level));
    pvc::CTimeZone zone;
    // The second pass gets the same value because a read begins at the first field of the record
    // and not where the last read stopped.
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_TRUE(one.reader.ReadTimeZone(zone));
        EXPECT_EQ(zone.Bias, -60);
        // The bias is held in minutes and also given out in days: -60 / 1440 is one twenty-fourth
        // of a day below zero.
        EXPECT_DOUBLE_EQ(zone.GetBias(pvc::CTimeZone::StandardPeriod).GetValue(), -60.0 / 1440.0);
    }
    // Before the first record nothing is read.
    CRecordReader fresh("0100,T9,60,");
    EXPECT_FALSE(fresh.ReadTimeZone(zone));
}

// A value not directly followed by its comma fails; the cursor then stands past that comma, so the walk
// goes on with the next record.
TEST(RecordReader, ValueMustFillItsField)
{
    // The number 12 is followed by x and not by a comma, so the level fails. The cursor goes on
    // past the comma after x, which is where T9 begins, and NextRecord finds it there.
    SOneRecord one("T7,12x,T9,60,");
    pvc::CDistance level;
    EXPECT_FALSE(one.reader.ReadLevel(level));
    ASSERT_TRUE(one.reader.NextRecord());
    EXPECT_EQ(one.reader.GetTag(), 9);

    // Blanks are accepted before a value but not after it, and a value at the end of the text
    // still needs its comma. A number too small for a double, such as 1e-999, is not an error,
    // unlike one that is too large.
    const std::pair<const char*, bool> cases[] = {
        {"T7, 12,", true},    {"T7,+12,", true},    {"T7,-1.5E2,", true}, {"T7,.5,", true},
        {"T7,1e-999,", true}, {"T7,12 ,", false},   {"T7,,", false},      {"T7,E,", false},
        {"T7,12", false},     {"T7,1.2.3,", false}, {"T7,", false},       {"T7,T,", false}};
    for (const auto& [record, ok] : cases)
    {
        SOneRecord r(record);
        EXPECT_EQ(r.reader.ReadLevel(level), ok) << record;
    }
}

// Real values: strtod would take these, but an infinite or undefined level would only loop the engines.
TEST(RecordReader, NonFiniteRealsFail)
{
    pvc::CDistance level;
    pvc::CBrg bearing;
    for (const char* value : {"1E999", "-1e999", "inf", "-INF", "infinity", "nan", "NAN", "nan(1)"})
    {
        // The same value is tried in a single level, a bearing and the amplitude field of a
        // real-valued list, so a change to one of these paths cannot let an infinity through
        // unseen. 1E999 is a well-formed number that overflows to infinity.
        SOneRecord level7(std::string("T7,") + value + ",");
        EXPECT_FALSE(level7.reader.ReadLevel(level)) << value;
        SOneRecord brg(std::string("T13,") + value + ",");
        EXPECT_FALSE(brg.reader.ReadBearing(bearing)) << value;
        SOneRecord constituents(std::string("T52,3,") + value + ",1,");
        std::vector<SConstituentTerm> terms;
        EXPECT_FALSE(constituents.reader.ReadConstituents(terms)) << value;
    }
}

TEST(RecordReader, IntegersBeyondTheirBitsFail)
{
    std::uint8_t byte = 0;
    // 4294967298 is 2^32 + 2. Cut to 32 bits it would pass as 2, so the reader has to notice the
    // overflow before it narrows the value.
    SOneRecord wide("T23,4294967298,");
    EXPECT_FALSE(wide.reader.ReadByte(byte));
    // A value that fits 32 bits is accepted and only its low eight bits are kept: 258 - 256 = 2,
    // and -1 becomes 255. The limit tested here is that of the integer, not of the byte.
    SOneRecord low("T23,258,");
    ASSERT_TRUE(low.reader.ReadByte(byte));
    EXPECT_EQ(byte, 2);
    SOneRecord negative("T23,-1,");
    ASSERT_TRUE(negative.reader.ReadByte(byte));
    EXPECT_EQ(byte, 255);

    std::vector<double> values;
    pvc::CDateTime base;
    // Hourly values are 16-bit thousandths, so both ends of that range must be accepted and 32768,
    // one above it, must fail.
    SOneRecord shortOk("T39,2025,1,1,0,0,32767,-32768,");
    EXPECT_TRUE(shortOk.reader.ReadHourlySeries(base, values));
    SOneRecord shortBad("T39,2025,1,1,0,0,1,32768,");
    EXPECT_FALSE(shortBad.reader.ReadHourlySeries(base, values));
    // The failed read had already replaced the two values of the read before it and stored its
    // first value, 1 / 1000 = 0.001. A caller has to go by the result and not by whether the
    // vector is empty.
    EXPECT_EQ(values, std::vector<double>{0.001});
}

// Whole numbers read as the library's ParseInt reads the field after its leading blanks: the short sign
// and digit fields the reader takes itself, and everything longer, odd or out of range.
TEST(RecordReader, IntegersReadAsParseIntReadsThem)
{
    // The lengths lie on both sides of nine digits, where a value can no longer be assumed to fit:
    // 999999999 always fits 32 bits, while ten digits may or may not, as 2147483647 and 2147483648
    // show. Leading zeros make a field long without making its value large.
    const char* const fields[] = {
        "0",           "7",           "-7",         "+7",          "007",
        "-0",          "+0",          "+",          "-",           "",
        " 12",         "   -3",       "12 ",        "1x",          "x1",
        "1 2",         "999999999",   "-999999999", "+999999999",  "1000000000",
        "-1000000000", "2147483647",  "2147483648", "-2147483648", "-2147483649",
        "0000000001",  "00000000001", "-000000000", "+-1",         "--1",
        "1-",          "1.0",         "1e3",        "0x10",        "99999999999999999999"};
    for (const char* field : fields)
    {
        // ParseInt gets the field without its leading blanks, since the reader skips them itself.
        // Blanks at the end are left in place, so that both sides must refuse "12 ".
        std::string_view blanked(field);
        while (!blanked.empty() && blanked.front() == ' ')
            blanked.remove_prefix(1);
        const std::optional<std::int32_t> expected = env::ParseInt<std::int32_t>(blanked);
        // The field under test is the number of a T50 entry. Its amplitude is 1000 thousandths,
        // well above the limit below which entries are dropped, so a good number has to show up as
        // one term.
        SOneRecord record(std::string("T50,") + field + ",1000,10,");
        std::vector<SConstituentTerm> terms;
        EXPECT_EQ(record.reader.ReadConstituents(terms), expected.has_value()) << field;
        if (expected)
        {
            ASSERT_EQ(terms.size(), 1u) << field;
            EXPECT_EQ(terms[0].number, *expected) << field;
        }
    }
}

// Reals read as the library's ParseDouble reads the field, to the bit: plain decimals the reader takes
// itself (random ones of every length around its fifteen digits too) and every other form.
TEST(RecordReader, RealsReadAsParseDoubleReadsThem)
{
    std::vector<std::string> fields = {"0",
                                       "-0",
                                       "0.0",
                                       "-0.0",
                                       "+0.5",
                                       ".5",
                                       "5.",
                                       "-.25",
                                       ".",
                                       "-",
                                       "+",
                                       "",
                                       "1.2.3",
                                       "1e3",
                                       "1E-3",
                                       "0x1p3",
                                       " 7.5",
                                       "7.5 ",
                                       "1,5",
                                       "--1",
                                       "0.1",
                                       "0.3",
                                       "2.675",
                                       "123456789012345",
                                       "1234567890123456",
                                       "0.000000000000001",
                                       "0.0000000000000001",
                                       "999999999999999.",
                                       "-99999999999999.9",
                                       "3.14159265358979",
                                       "1e400"};
    // The fixed seed gives the same texts in each run, so a failure can be repeated. The standard
    // lays down the sequence of this generator, and the plain remainders below keep
    // library-dependent distributions out of it.
    std::mt19937_64 random(20261216);
    for (int i = 0; i < 20000; ++i)
    {
        std::string digits;
        const int length = 1 + int(random() % 18);
        for (int d = 0; d < length; ++d)
            digits += char('0' + random() % 10);
        // The point can fall before the first digit, between two digits or after the last one, and
        // one further value means no point at all. With three digits the values run from 0 to 4: 0
        // gives .123, 3 gives 123. and 4 leaves 123.
        const std::size_t point = random() % (digits.size() + 2);
        if (point <= digits.size())
            digits.insert(point, ".");
        fields.push_back((random() % 3 == 0 ? "-" : "") + digits);
    }
    for (const std::string& field : fields)
    {
        std::string_view blanked(field);
        while (!blanked.empty() && blanked.front() == ' ')
            blanked.remove_prefix(1);
        const std::optional<double> parsed = env::ParseDouble(blanked);
        // A flag and a plain value, not an optional, which GCC wrongly warned of as read uninitialised.
        const bool valid = parsed && std::isfinite(*parsed);
        const double expected = valid ? *parsed : 0.0;
        // The field stands first as an amplitude and further down as a phase. The text "1,5"
        // splits into two fields, which leaves (3, 1, 5) followed by an entry with a lone number.
        // That fails, just as ParseDouble refuses the comma.
        SOneRecord record("T52,3," + field + ",1,");
        std::vector<SConstituentTerm> terms;
        ASSERT_EQ(record.reader.ReadConstituents(terms), valid) << field;
        // An amplitude below 0.00001, which includes zero and all negative values, reads well but
        // adds no term, so there is nothing to compare here. The phase has no such limit, and the
        // second record checks those values.
        if (valid && expected >= 0.00001)
        {
            ASSERT_EQ(terms.size(), 1u) << field;
            EXPECT_EQ(std::bit_cast<std::uint64_t>(terms[0].amplitude), std::bit_cast<std::uint64_t>(expected))
                << field;
        }
        SOneRecord phase("T52,3,1," + field + ",");
        ASSERT_EQ(phase.reader.ReadConstituents(terms), valid) << field;
        if (valid)
        {
            ASSERT_EQ(terms.size(), 1u) << field;
            // Comparing the bits tells -0.0 from 0.0, which == would call equal, and shows a
            // difference in the last binary place that a tolerance would hide.
            EXPECT_EQ(std::bit_cast<std::uint64_t>(terms[0].phase), std::bit_cast<std::uint64_t>(expected))
                << field;
        }
    }
}

// --- Constituent lists --------------------------------------------------------------------------------

TEST(RecordReader, ShortFormListByPosition)
{
    // The short form has no numbers: an entry's number is its place in the list, counted from 0.
    // The pairs are (1000, 900), (0, 0) and (500, 1800), in thousandths and tenths of a degree.
    // The middle pair is dropped but still counts, so the last keeps number 2.
    SOneRecord one("T1,1000,900,0,0,500,1800,");
    // Starts with an entry that is in no record, to show that the reader empties the list before
    // it fills it.
    std::vector<SConstituentTerm> terms{{7, 7, 7}};
    ASSERT_TRUE(one.reader.ReadConstituents(terms));
    ASSERT_EQ(terms.size(), 2u);
    EXPECT_EQ(terms[0].number, 0);
    EXPECT_DOUBLE_EQ(terms[0].amplitude, 1.0);
    EXPECT_DOUBLE_EQ(terms[0].phase, 90.0);
    EXPECT_EQ(terms[1].number, 2);
    EXPECT_DOUBLE_EQ(terms[1].amplitude, 0.5);
    EXPECT_DOUBLE_EQ(terms[1].phase, 180.0);
}

TEST(RecordReader, ListsSkipTinyAmplitudesAndKeepWhatWasRead)
{
    std::vector<SConstituentTerm> terms;
    // Three entries of number, amplitude and phase: 51 with 0, 19 with -5 and 60 with 1. Zero and
    // negative amplitudes are dropped, which leaves 1 / 1000 = 0.001 with the phase 30 / 10 = 3.0.
    SOneRecord numbered("T50,51,0,10,19,-5,20,60,1,30,");
    ASSERT_TRUE(numbered.reader.ReadConstituents(terms));
    EXPECT_EQ(terms, (std::vector<SConstituentTerm>{{60, 0.001, 3.0}}));

    // The limit itself is kept: 0.00001 stays and 0.0000099 goes. In this form the values are
    // plain reals and are not scaled.
    SOneRecord real("T53,3,0.00001,1,4,0.0000099,2,");
    ASSERT_TRUE(real.reader.ReadConstituents(terms));
    EXPECT_EQ(terms, (std::vector<SConstituentTerm>{{3, 0.00001, 1.0}}));

    // An entry cut short fails; the entries before it stay.
    SOneRecord cut("T51,51,1000,100,19,500,T7,1,");
    EXPECT_FALSE(cut.reader.ReadConstituents(terms));
    EXPECT_EQ(terms, (std::vector<SConstituentTerm>{{51, 1.0, 10.0}}));

    // A list without entries is a good record and gives an empty vector, unlike an entry that
    // breaks off.
    SOneRecord empty("T2,T7,1,");
    ASSERT_TRUE(empty.reader.ReadConstituents(terms));
    EXPECT_TRUE(terms.empty());
}

// --- Fixed-count readers ------------------------------------------------------------------------------

TEST(RecordReader, ExactCounts)
{
    const auto reals = [](int n)
    {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += std::to_string(i) + ",";
        return s;
    };
    std::array<pvc::CDistance, 12> months;
    // One value too few, the exact number and one too many. The last case shows that a reader also
    // checks that the record ends after its values.
    for (const auto& [n, ok] : {std::pair{11, false}, {12, true}, {13, false}})
    {
        SOneRecord r("T10," + reals(n));
        EXPECT_EQ(r.reader.ReadMonthlyLevels(months), ok) << n;
    }
    SOneRecord twelve("T10," + reals(12));
    std::array<pvc::CDistance, 11> eleven;
    EXPECT_FALSE(twelve.reader.ReadMonthlyLevels(eleven)); // the caller must ask for 12

    std::array<pvc::CBrg, 13> b13;
    std::array<pvc::CBrg, 25> b25;
    // The tag fixes the number of values: T15 holds 13 and T18 holds 25. The array must have that
    // size, so a T15 record is refused for an array of 25 even though its own fields are complete.
    SOneRecord t15("T15," + reals(13));
    EXPECT_TRUE(t15.reader.ReadBearings(b13));
    EXPECT_FALSE(t15.reader.ReadBearings(b25));
    SOneRecord t18("T18," + reals(25));
    EXPECT_TRUE(t18.reader.ReadBearings(b25));
    SOneRecord t18short("T18," + reals(24));
    EXPECT_FALSE(t18short.reader.ReadBearings(b25));

    std::array<pvc::CSpeed, 13> r13;
    std::array<pvc::CSpeed, 25> r25;
    SOneRecord t16("T16," + reals(14));
    EXPECT_FALSE(t16.reader.ReadRates(r13));
    SOneRecord t20("T20," + reals(25));
    EXPECT_TRUE(t20.reader.ReadRates(r25));
    EXPECT_FALSE(t20.reader.ReadRates(r13));

    std::array<std::int32_t, 4> hours{};
    // Minutes become whole hours by division that rounds towards zero: 59 gives 0, -61 gives -1
    // and 1439 gives 23.
    SOneRecord t12("T12,59,60,-61,1439,");
    ASSERT_TRUE(t12.reader.ReadReferenceHours(hours));
    EXPECT_EQ(hours, (std::array<std::int32_t, 4>{0, 1, -1, 23}));
    SOneRecord t12long("T12,1,2,3,4,5,");
    EXPECT_FALSE(t12long.reader.ReadReferenceHours(hours));
}

TEST(RecordReader, TimeDifferences)
{
    // Here count is how many values the caller asks for, ok the expected result, read the number
    // of values taken before the reader stopped, and onlyTwo whether the record ended after two.
    struct Case
    {
        const char* record;
        int count;
        bool ok;
        int read;
        bool onlyTwo;
    };
    // A caller that asks for four also accepts a record of exactly two and learns of it from
    // onlyTwo, but three values fail. A caller that asks for two refuses a longer record. A count
    // of three is refused before anything is read, hence the 0 in the last row.
    const Case cases[] = {
        {"T11,30,-15,20,10,", 4, true, 4, false},  {"T11,30,-15,", 4, true, 2, true},
        {"T11,30,-15,20,", 4, false, 3, false},    {"T11,30,-15,", 2, true, 2, true},
        {"T11,30,-15,20,10,", 2, false, 2, false}, {"T11,30,-15,20,10,5,", 4, false, 4, false},
        {"T11,30,", 4, false, 1, false},           {"T11,30,x,", 4, false, 1, false},
        {"T11,30,-15,", 3, false, 0, false},
    };
    for (const Case& c : cases)
    {
        SOneRecord r(c.record);
        STimeDifferences d;
        EXPECT_EQ(r.reader.ReadTimeDifferences(c.count, d), c.ok) << c.record << " " << c.count;
        EXPECT_EQ(d.count, c.read) << c.record;
        EXPECT_EQ(d.onlyTwo, c.onlyTwo) << c.record;
    }

    // Empty fields and values beyond 16 bits are read but marked.
    SOneRecord marks("T11,,40000,-32768,99999999999999999999999,");
    STimeDifferences d;
    ASSERT_TRUE(marks.reader.ReadTimeDifferences(4, d));
    EXPECT_EQ((std::array<bool, 4>{d.valid[0], d.valid[1], d.valid[2], d.valid[3]}),
              (std::array<bool, 4>{false, false, true, false}));
    EXPECT_EQ(d.values[2], -32768);
}

TEST(RecordReader, FlagsAndChoices)
{
    bool flag = false;
    std::int32_t choice = 0;
    for (const auto& [value, ok] : {std::pair{"0", true}, {"1", true}, {"2", false}, {"-1", false}})
    {
        SOneRecord f(std::string("T21,") + value + ",");
        EXPECT_EQ(f.reader.ReadFlag(flag), ok) << value;
        SOneRecord c(std::string("T33,") + value + ",");
        EXPECT_EQ(c.reader.ReadChoice(choice), ok) << value;
        if (ok)
        {
            // The flag is the stored digit as a truth value, and the choice is the digit plus one:
            // 0 gives 1 and 1 gives 2.
            EXPECT_EQ(flag, value[0] == '1');
            EXPECT_EQ(choice, value[0] == '1' ? 2 : 1);
        }
    }
}

TEST(RecordReader, CurveKinds)
{
    struct Case
    {
        const char* record;
        bool ok;
        SCurveSettings expected;
    };
    // The kind decides how many values follow: none for 0, 8 and 12, one for 1 and 5, two for 3
    // and six for 9. Times are stored in hours and read as fractions of a day, so 8 becomes 8 /
    // 24. For kind 9 the fourth and sixth values, 0.5 and 0.25, are not times and stay unscaled.
    const Case cases[] = {
        {"T34,0,", true, {0}},
        {"T34,12,", true, {12}},
        {"T34,8,", true, {8}},
        {"T34,1,8,", true, {1, 8.0 / 24}},
        {"T34,5,12,", true, {5, 0.5}},
        {"T34,3,24,6,", true, {3, 1.0, 0.25}},
        {"T34,9,1,2,3,0.5,4,0.25,", true, {9, 1.0 / 24, 2.0 / 24, 3.0 / 24, 0.5, 4.0 / 24, 0.25}},
        {"T34,11,1,2,3,0.5,4,", false, {}},
        {"T34,4,1,", false, {}},
        {"T34,", false, {}},
    };
    for (const Case& c : cases)
    {
        SOneRecord r(c.record);
        SCurveSettings s;
        ASSERT_EQ(r.reader.ReadCurve(s), c.ok) << c.record;
        // After a failed read the settings are not compared, so nothing is promised about what
        // they hold.
        if (!c.ok)
            continue;
        EXPECT_EQ(s.kind, c.expected.kind) << c.record;
        EXPECT_DOUBLE_EQ(s.time1, c.expected.time1) << c.record;
        EXPECT_DOUBLE_EQ(s.time2, c.expected.time2) << c.record;
        EXPECT_DOUBLE_EQ(s.time3, c.expected.time3) << c.record;
        EXPECT_DOUBLE_EQ(s.value3, c.expected.value3) << c.record;
        EXPECT_DOUBLE_EQ(s.time4, c.expected.time4) << c.record;
        EXPECT_DOUBLE_EQ(s.value4, c.expected.value4) << c.record;
    }
}

// --- Tables -------------------------------------------------------------------------------------------

TEST(RecordReader, EventTableDecoding)
{
    // High waters from 100 every 745 minutes at 300 cm, low waters from 480 every 740 at 50 cm.
    // Flags: bit 0 high, bit 1 height below the base, bit 2 time before the step, flags / 8 minutes.
    SOneRecord r("T35,2025,1,1,0,0,100,480,745,740,300,50,"
                 "1,0,"    // high 0: 100, 300
                 "0,0,"    // low 0: 480, 50
                 "43,12,"  // high 1: 5 min later, 12 cm lower: 850, 288
                 "16,7,"   // low 1: 2 min later, 7 cm higher: 1222, 57
                 "29,1,"); // high 2: 3 min earlier, 1 cm higher: 1587, 301
    pvc::CDateTime base;
    std::vector<SEventEntry> entries;
    // Each kind counts its own steps. Flags 43 are 5 * 8 + 3: high, below the base, 5 minutes
    // late, so 100 + 745 + 5 = 850 and 300 - 12 = 288. Flags 29 are 3 * 8 + 5: high and early, so
    // 100 + 2 * 745 - 3 = 1587 and 300 + 1 = 301.
    ASSERT_TRUE(r.reader.ReadEventTable(base, entries));
    EXPECT_EQ(base,
              pvc::CDateTime::FromLocalDateTime(2025, 1, 1, 0, 0, 0, 0, pvc::CTimeZone::GetDefault(), 2));
    // An entry's time is kept as the distance from its slot, which is its index times 372 minutes.
    // The last one has index 4, so its slot is 1488 and its offset 1587 - 1488 = 99.
    const std::vector<SEventEntry> expected{
        {1, 300, 100}, {0, 50, 480 - 372}, {1, 288, 850 - 744}, {0, 57, 1222 - 1116}, {1, 301, 1587 - 1488}};
    EXPECT_EQ(entries, expected);
    // The reader reserves room ahead of the entries. 1460 slots of 372 minutes span about 377
    // days.
    EXPECT_GE(entries.capacity(), 1460u);
}

// The stored entry keeps its time in 16 bits from its slot; an event that does not fit must not wrap to
// another time.
TEST(RecordReader, EventTableRefusesWhatDoesNotFit)
{
    pvc::CDateTime base;
    std::vector<SEventEntry> entries;
    // Second entry 32767 + 4095 minutes from the base, 36490 after its slot.
    SOneRecord far("T35,2025,1,1,0,0,0,32767,0,0,0,0,1,0,32760,0,");
    EXPECT_FALSE(far.reader.ReadEventTable(base, entries));
    EXPECT_EQ(entries.size(), 1u);
    // Just inside: 32767 minutes after the slot.
    SOneRecord edge("T35,2025,1,1,0,0,0,32767,0,0,0,0,0,0,");
    ASSERT_TRUE(edge.reader.ReadEventTable(base, entries));
    EXPECT_EQ(entries.back().offset, 32767);
    // Far before its slot, many entries in.
    std::string record = "T35,2025,1,1,0,0,0,0,0,0,0,0,";
    for (int i = 0; i < 100; ++i)
        record += "1,0,";
    SOneRecord behind(record);
    EXPECT_FALSE(behind.reader.ReadEventTable(base, entries));
    // 32768 / 372 is 88 in whole numbers, so entries 0 to 88 were stored before the failure, 89 in
    // all.
    EXPECT_EQ(entries.size(), static_cast<std::size_t>(32768 / 372 + 1));
    // A height beyond 16 bits.
    SOneRecord high("T35,2025,1,1,0,0,0,0,0,0,32000,0,1,1000,");
    EXPECT_FALSE(high.reader.ReadEventTable(base, entries));
    // The six header values are 16-bit.
    SOneRecord header("T35,2025,1,1,0,0,40000,0,0,0,0,0,");
    EXPECT_FALSE(header.reader.ReadEventTable(base, entries));
    // A pair cut short.
    SOneRecord cut("T35,2025,1,1,0,0,0,0,0,0,0,0,1,");
    EXPECT_FALSE(cut.reader.ReadEventTable(base, entries));
}

TEST(RecordReader, ImpossibleDatesAndOffsetsFail)
{
    pvc::CDateTime base;
    std::vector<double> values;
    std::vector<SEventEntry> entries;
    // The dates are all zeros, month 13, 29 February in a common year, hour 24 and minute 60. The
    // rest of each record is well formed, so only the date can make the read fail. The good record
    // below has 29 February of a leap year and the last minute of a day.
    for (const char* date :
         {"0,0,0,0,0,", "2025,13,1,0,0,", "2025,2,29,0,0,", "2025,1,1,24,0,", "2025,1,1,0,60,"})
    {
        SCOPED_TRACE(date);
        SOneRecord series(std::string("T39,") + date + "5,");
        EXPECT_FALSE(series.reader.ReadHourlySeries(base, values));
        SOneRecord table(std::string("T35,") + date + "0,0,0,0,0,0,");
        EXPECT_FALSE(table.reader.ReadEventTable(base, entries));
    }
    SOneRecord good("T39,2024,2,29,23,59,5,");
    ASSERT_TRUE(good.reader.ReadHourlySeries(base, values));
    EXPECT_FALSE(base.IsUninitialised());
    EXPECT_EQ(values, std::vector<double>{0.005});
    // The minute of the date is missing, so the read fails before it comes to any value.
    SOneRecord cut("T39,2025,1,1,0,");
    EXPECT_FALSE(cut.reader.ReadHourlySeries(base, values));

    // Zone biases and reference times within a day either way; beyond it they mean nothing.
    pvc::CTimeZone zone;
    for (const char* bias : {"1440,", "-1440,", "0,"})
    {
        SOneRecord t9(std::string("T9,") + bias);
        EXPECT_TRUE(t9.reader.ReadTimeZone(zone)) << bias;
    }
    for (const char* bias : {"1441,", "-1441,", "2147483647,", "-2147483648,"})
    {
        SOneRecord t9(std::string("T9,") + bias);
        EXPECT_FALSE(t9.reader.ReadTimeZone(zone)) << bias;
    }
    std::array<std::int32_t, 4> hours{};
    SOneRecord t12("T12,-1440,0,360,1440,");
    EXPECT_TRUE(t12.reader.ReadReferenceHours(hours));
    // One bad value is enough to refuse the record, whether it comes first or last. The lowest
    // 32-bit value is among them because its magnitude does not fit the same type, so a check that
    // negates it first would go wrong.
    for (const char* minutes : {"T12,-2147483648,0,0,0,", "T12,0,0,0,1441,"})
    {
        SOneRecord t12bad(minutes);
        EXPECT_FALSE(t12bad.reader.ReadReferenceHours(hours)) << minutes;
    }
}

// --- Round trips through the record writer ------------------------------------------------------------

// One value of every reader, written with the record writer.
struct SStation
{
    // The numbers leave gaps, so the short form has to fill the places between them. Amplitudes
    // and phases here are whole thousandths and tenths, which that form can hold.
    std::vector<SConstituentTerm> shortList{{0, 1.0, 90.0}, {3, 0.25, 359.9}, {51, 1.234, 120.5}};
    std::vector<SConstituentTerm> secondShort{{2, 0.5, 180.0}};
    // Deliberately not in rising order: a numbered list must come back as it was written, while a
    // short list comes back sorted by place.
    std::vector<SConstituentTerm> numbered{{51, 0.812, 33.3}, {19, 0.002, 0.0}};
    std::vector<SConstituentTerm> numbered2{{60, 0.1, 10.0}};
    std::vector<SConstituentTerm> real{{65, 1.23456789, 324.9}, {195, 0.0001, 0.5}};
    std::vector<SConstituentTerm> real2{{77, 0.5, -12.25}};
    double levels[6] = {4.5, -0.3, 3.9, 0.2, 5.3, -0.6}; // tags 3, 4, 5, 6, 37, 38
    double meanLevel = 2.345;                            // tag 7
    double rateKnots = 1.75;                             // tag 8
    int bias = -60;
    std::array<double, 12> months{0.1, 0.05, 0, -0.05, -0.1, -0.12, -0.1, -0.05, 0, 0.05, 0.1, 0.12};
    // The missing second value is written as an empty field, which the reader marks invalid and
    // gives as 0.
    std::array<std::optional<int>, 4> differences{30, std::nullopt, -15, 45};
    // Whole hours, because the reader divides by 60 and drops the rest.
    std::array<int, 4> referenceMinutes{0, 360, 120, 480};
    double bearing = 357.5;
    double bearing2 = -10.0;
    // The last bearing lies beyond a full turn, so the comparison has to go through CBrg::Wrap, as
    // it does for the negative bearing2.
    std::array<double, 13> bearings{0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 361};
    std::array<double, 13> springRates{0, 1, 2, 3, 4, 5, 6, 5, 4, 3, 2, 1, 0.5};
    std::array<double, 25> neapRates{};
    bool centred = true;
    int daysToSprings = 2;
    int choice = 2;
    recordwriter::SCurve curve{9, 1.5, 2.5, 3.5, 0.75, 4.5, 0.125};
    recordwriter::SDate base{2025, 1, 1, 0, 0};
    std::vector<recordwriter::SEvent> events{
        {100, 300, true}, {480, 50, false}, {850, 288, true}, {1222, 57, false}, {1587, 301, true}};
    double pairHigh = 0.3;
    double pairLow = -0.2;
    // 32.767 is 32767 thousandths, the largest value that an hourly field accepts.
    std::vector<double> hourly{0.001, -0.25, 0.0, 32.767};

    SStation()
    {
        for (std::size_t i = 0; i < neapRates.size(); ++i)
            neapRates[i] = 0.1 * static_cast<double>(i);
    }

    // The order of the calls is the order of the records in the text, and ExpectStation ends by
    // comparing it. A record added or moved here needs the same change there.
    CRecordWriter Write(int type) const
    {
        CRecordWriter w(type, "42");
        w.Constituents(1, shortList).Constituents(2, secondShort).Constituents(50, numbered);
        w.Constituents(51, numbered2).Constituents(52, real).Constituents(53, real2);
        const int levelTags[6] = {3, 4, 5, 6, 37, 38};
        for (int i = 0; i < 6; ++i)
            w.Level(levelTags[i], levels[i]);
        w.Level(7, meanLevel).Rate(8, rateKnots).TimeZone(bias).MonthlyLevels(months);
        w.TimeDifferences(differences).ReferenceTimes(referenceMinutes).Bearing(13, bearing);
        w.Bearing(14, bearing2).Bearings(15, bearings).Rates(16, springRates).Rates(20, neapRates);
        w.Flag(centred).Marker(22).DaysToSprings(daysToSprings).Choice(choice).Curve(curve);
        w.EventTable(base, events).LevelPair(pairHigh, pairLow).HourlySeries(base, hourly);
        return w;
    }
};

// Compares a list with what was written, after doing to the written one what the form does to it:
// tiny amplitudes are left out, and a short list is put in order of place. Values may differ by
// half a storage step, for example 0.0005 for thousandths; the 1e-12 covers rounding and is the
// whole tolerance when the step is 0.
void ExpectTerms(const std::vector<SConstituentTerm>& read, const std::vector<SConstituentTerm>& written,
                 bool byPosition, double amplitudeStep, double phaseStep, const std::string& what)
{
    std::vector<SConstituentTerm> expected;
    for (const auto& t : written)
    {
        if (t.amplitude >= 0.00001)
            expected.push_back(t);
    }
    if (byPosition)
        std::sort(expected.begin(), expected.end(),
                  [](const auto& a, const auto& b) { return a.number < b.number; });
    // The sizes must agree before the loop, which indexes both lists by the length of one. A
    // failure here leaves this helper but not its caller, so the walk goes on to the next record.
    ASSERT_EQ(read.size(), expected.size()) << what;
    for (std::size_t i = 0; i < read.size(); ++i)
    {
        EXPECT_EQ(read[i].number, expected[i].number) << what;
        EXPECT_NEAR(read[i].amplitude, expected[i].amplitude, amplitudeStep / 2 + 1e-12) << what;
        EXPECT_NEAR(read[i].phase, expected[i].phase, phaseStep / 2 + 1e-12) << what;
    }
}

// Reads every record of the station's text and compares it with what was written.
void ExpectStation(const std::string& text, int type, const SStation& s)
{
    CRecordReader r(text.c_str());
    ASSERT_EQ(r.GetType(), type);
    std::vector<int> tags;
    while (r.NextRecord())
    {
        const int tag = r.GetTag();
        tags.push_back(tag);
        const std::string what = "tag " + std::to_string(tag);
        std::vector<SConstituentTerm> terms;
        pvc::CDistance d1;
        pvc::CDistance d2;
        switch (tag)
        {
        case 1:
        case 2:
        case 50:
        case 51:
        case 52:
        case 53:
        {
            ASSERT_TRUE(r.ReadConstituents(terms)) << what;
            const std::vector<SConstituentTerm>* lists[] = {&s.shortList, &s.secondShort, &s.numbered,
                                                            &s.numbered2, &s.real,        &s.real2};
            // Tags 1 and 2 map to places 0 and 1, and tags 50 to 53 to places 2 to 5.
            const auto& written = *lists[tag <= 2 ? tag - 1 : tag - 48];
            ExpectTerms(terms, written, tag <= 2, tag >= 52 ? 0 : 0.001, tag >= 52 ? 0 : 0.1, what);
            break;
        }
        case 3:
        case 4:
        case 5:
        case 6:
        case 37:
        case 38:
        {
            // Follows the order of levelTags in Write: tags 3 to 6 are places 0 to 3, and 37 and
            // 38 are places 4 and 5.
            const int index = tag <= 6 ? tag - 3 : tag - 33;
            ASSERT_TRUE(r.ReadLevel(d1)) << what;
            EXPECT_NEAR(d1.GetValue(pvc::CDistance::Metres), s.levels[index], 1e-12) << what;
            break;
        }
        case 7:
        {
            ASSERT_TRUE(r.ReadLevel(d1));
            EXPECT_NEAR(d1.GetValue(pvc::CDistance::Metres), s.meanLevel, 1e-12);
            break;
        }
        case 8:
        {
            pvc::CSpeed rate;
            ASSERT_TRUE(r.ReadRate(rate));
            // Written in knots and read back in metres per second, so the expected value is scaled
            // by kKnot.
            EXPECT_NEAR(rate.GetValue(pvc::CSpeed::MetresPerSecond), s.rateKnots * kKnot, 1e-12);
            break;
        }
        case 9:
        {
            pvc::CTimeZone zone;
            ASSERT_TRUE(r.ReadTimeZone(zone));
            EXPECT_EQ(zone.Bias, s.bias);
            break;
        }
        case 10:
        {
            std::array<pvc::CDistance, 12> months;
            ASSERT_TRUE(r.ReadMonthlyLevels(months));
            for (std::size_t i = 0; i < 12; ++i)
                EXPECT_NEAR(months[i].GetValue(pvc::CDistance::Metres), s.months[i], 1e-12) << i;
            break;
        }
        case 11:
        {
            STimeDifferences d;
            ASSERT_TRUE(r.ReadTimeDifferences(4, d));
            EXPECT_FALSE(d.onlyTwo);
            for (std::size_t i = 0; i < 4; ++i)
            {
                EXPECT_EQ(d.valid[i], s.differences[i].has_value()) << i;
                EXPECT_EQ(d.values[i], s.differences[i].value_or(0)) << i;
            }
            break;
        }
        case 12:
        {
            std::array<std::int32_t, 4> hours{};
            ASSERT_TRUE(r.ReadReferenceHours(hours));
            for (std::size_t i = 0; i < 4; ++i)
                EXPECT_EQ(hours[i], s.referenceMinutes[i] / 60);
            break;
        }
        case 13:
        case 14:
        {
            pvc::CBrg b;
            ASSERT_TRUE(r.ReadBearing(b));
            EXPECT_NEAR(b.GetValue(pvc::CAngle::Degrees), pvc::CBrg::Wrap(tag == 13 ? s.bearing : s.bearing2),
                        1e-12);
            break;
        }
        case 15:
        {
            std::array<pvc::CBrg, 13> b;
            ASSERT_TRUE(r.ReadBearings(b));
            for (std::size_t i = 0; i < b.size(); ++i)
                EXPECT_NEAR(b[i].GetValue(pvc::CAngle::Degrees), pvc::CBrg::Wrap(s.bearings[i]), 1e-12);
            break;
        }
        case 16:
        {
            std::array<pvc::CSpeed, 13> v;
            ASSERT_TRUE(r.ReadRates(v));
            for (std::size_t i = 0; i < v.size(); ++i)
                EXPECT_NEAR(v[i].GetValue(pvc::CSpeed::MetresPerSecond), s.springRates[i] * kKnot, 1e-12);
            break;
        }
        case 20:
        {
            std::array<pvc::CSpeed, 25> v;
            ASSERT_TRUE(r.ReadRates(v));
            for (std::size_t i = 0; i < v.size(); ++i)
                EXPECT_NEAR(v[i].GetValue(pvc::CSpeed::MetresPerSecond), s.neapRates[i] * kKnot, 1e-12);
            break;
        }
        case 21:
        {
            bool flag = false;
            ASSERT_TRUE(r.ReadFlag(flag));
            EXPECT_EQ(flag, s.centred);
            break;
        }
        // The marker has no values. Its presence is checked by the list of tags at the end.
        case 22:
            break;
        case 23:
        {
            std::uint8_t days = 0;
            ASSERT_TRUE(r.ReadByte(days));
            EXPECT_EQ(days, s.daysToSprings);
            break;
        }
        case 33:
        {
            std::int32_t choice = 0;
            ASSERT_TRUE(r.ReadChoice(choice));
            EXPECT_EQ(choice, s.choice);
            break;
        }
        case 34:
        {
            SCurveSettings c;
            ASSERT_TRUE(r.ReadCurve(c));
            EXPECT_EQ(c.kind, s.curve.kind);
            // The reader gives days and the writer took hours, so the times are multiplied by 24
            // again. value3 and value4 are compared as they are.
            EXPECT_DOUBLE_EQ(c.time1 * 24, s.curve.time1Hours);
            EXPECT_DOUBLE_EQ(c.time2 * 24, s.curve.time2Hours);
            EXPECT_DOUBLE_EQ(c.time3 * 24, s.curve.time3Hours);
            EXPECT_DOUBLE_EQ(c.value3, s.curve.value3);
            EXPECT_DOUBLE_EQ(c.time4 * 24, s.curve.time4Hours);
            EXPECT_DOUBLE_EQ(c.value4, s.curve.value4);
            break;
        }
        case 35:
        {
            pvc::CDateTime base;
            std::vector<SEventEntry> entries;
            ASSERT_TRUE(r.ReadEventTable(base, entries));
            ASSERT_EQ(entries.size(), s.events.size());
            for (std::size_t i = 0; i < entries.size(); ++i)
            {
                EXPECT_EQ(entries[i].high, s.events[i].high ? 1 : 0) << i;
                EXPECT_EQ(entries[i].height, s.events[i].heightCm) << i;
                // Puts the time together again from slot and offset. For the last event that is 4
                // * 372 + 99 = 1587.
                EXPECT_EQ(static_cast<int>(i) * kEventGridMinutes + entries[i].offset, s.events[i].minutes)
                    << i;
            }
            break;
        }
        case 36:
        {
            ASSERT_TRUE(r.ReadLevelPair(d1, d2));
            EXPECT_DOUBLE_EQ(d1.GetValue(pvc::CDistance::Metres), s.pairHigh);
            EXPECT_DOUBLE_EQ(d2.GetValue(pvc::CDistance::Metres), s.pairLow);
            break;
        }
        case 39:
        {
            pvc::CDateTime base;
            std::vector<double> values;
            ASSERT_TRUE(r.ReadHourlySeries(base, values));
            EXPECT_FALSE(base.IsUninitialised());
            ASSERT_EQ(values.size(), s.hourly.size());
            for (std::size_t i = 0; i < values.size(); ++i)
                EXPECT_NEAR(values[i], s.hourly[i], 1e-12);
            break;
        }
        // A tag without a case fails here, so a record added to Write cannot pass unread.
        default:
            ADD_FAILURE() << "unexpected " << what;
        }
    }
    // The cases above run only for records that are found, so a lost record would go unnoticed
    // without this check. It also fixes the order, which is that of the calls in Write.
    EXPECT_EQ(tags, (std::vector<int>{1,  2,  50, 51, 52, 53, 3,  4,  5,  6,  37, 38, 7,  8,  9, 10,
                                      11, 12, 13, 14, 15, 16, 20, 21, 22, 23, 33, 34, 35, 36, 39}));
}

TEST(RecordWriterRoundTrip, PlainAndEncipheredForms)
{
    const SStation station;
    // Plain, read directly.
    ExpectStation(station.Write(1).PlainText(), 1, station);
    // Plain through the decipherer, for the types stored in clear.
    for (const int type : {8, 18, 22})
    {
        const auto text = Decipher(station.Write(type).Plain(), 3, 1, QStringLiteral("0001"));
        ASSERT_TRUE(text) << type;
        ExpectStation(*text, type, station);
    }
    // Enciphered, for every kind of type and a spread of keys.
    for (const int type : {1, 3, 4, 17, 35})
    {
        // The keys include a negative number, a station number with letters and an empty one,
        // because each part goes into the cipher on both sides and must be handled alike.
        for (const auto& [dav, area, number] :
             {std::tuple<short, short, const char*>{3, 1, "0001"}, {2, 15, "A1234B7"}, {-5, 7, ""}})
        {
            const QString stored = station.Write(type).Enciphered(dav, area, QString::fromLatin1(number));
            // An enciphered text starts with 1, where a plain one has the 0 that the reader
            // demands. The comparison with PlainText below shows that deciphering restores the 0
            // as well.
            EXPECT_TRUE(stored.startsWith(u'1'));
            const auto text = Decipher(stored, dav, area, QString::fromLatin1(number));
            ASSERT_TRUE(text);
            EXPECT_EQ(*text, station.Write(type).PlainText());
            ExpectStation(*text, type, station);
        }
    }
}

// What an engine does with a record: every record it asks for must read. A text deciphered with the wrong
// data version, area or station number must fail that, and must not crash doing so.
bool ReadsAsWritten(const std::string& text, const SStation& s)
{
    CRecordReader r(text.c_str());
    std::vector<SConstituentTerm> terms;
    pvc::CTimeZone zone;
    pvc::CDistance level;
    // The three results start as false, so a record that is missing counts the same as one that is
    // read wrongly.
    bool list = false;
    bool zoneOk = false;
    bool levelOk = false;
    while (r.NextRecord())
    {
        if (r.GetTag() == 1)
            list = r.ReadConstituents(terms) && terms.size() == s.shortList.size();
        else if (r.GetTag() == 9)
            zoneOk = r.ReadTimeZone(zone) && zone.Bias == s.bias;
        else if (r.GetTag() == 7)
            levelOk =
                r.ReadLevel(level) && std::fabs(level.GetValue(pvc::CDistance::Metres) - s.meanLevel) < 1e-9;
    }
    return list && zoneOk && levelOk;
}

TEST(RecordWriterRoundTrip, WrongKeyGivesATextTheReadersReject)
{
    const SStation station;
    const QString stored = station.Write(1).Enciphered(3, 1, QStringLiteral("0001"));
    // The right key must pass first. Otherwise the failures expected below could come from the
    // check itself and not from the wrong key.
    ASSERT_TRUE(ReadsAsWritten(*Decipher(stored, 3, 1, QStringLiteral("0001")), station));
    // Each row changes one part of the key 3, 1, "0001" and leaves the other two as they were, so
    // each part is shown to matter by itself.
    for (const auto& [dav, area, number] : {std::tuple<short, short, const char*>{4, 1, "0001"},
                                            {2, 1, "0001"},
                                            {3, 2, "0001"},
                                            {3, 1, "0002"},
                                            {3, 1, ""}})
    {
        const auto text = Decipher(stored, dav, area, QString::fromLatin1(number));
        ASSERT_TRUE(text); // no error from the decipherer itself
        EXPECT_FALSE(ReadsAsWritten(*text, station)) << dav << " " << area << " " << number;
    }
}

// --- Random input ---------------------------------------------------------------------------------------

// Memory whose end touches an inaccessible page: a text placed at the end of it has its terminating null
// as the last readable byte, so any read or write past it stops the test with a fault.
class CGuardedMemory
{
public:
    explicit CGuardedMemory(std::size_t bytes)
    {
        const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        // Rounds up to whole pages, as protection works on pages. With pages of 4096 bytes, 16
        // bytes become 4096, and 65536 stay as they are.
        m_size = (bytes + page - 1) / page * page;
        // Maps one page more than the usable size. The guard page is part of the same mapping, so
        // nothing else can be placed there, and one munmap of m_size + m_page frees both.
        void* p = mmap(nullptr, m_size + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        EXPECT_NE(p, MAP_FAILED);
        m_base = static_cast<char*>(p);
        // From here on any access to the last page faults. The page has to start exactly at m_base
        // + m_size, where End places the end of its objects.
        EXPECT_EQ(mprotect(m_base + m_size, page, PROT_NONE), 0);
        m_page = page;
    }
    ~CGuardedMemory() { munmap(m_base, m_size + m_page); }
    // Not copyable, since a copy would unmap the same memory a second time.
    CGuardedMemory(const CGuardedMemory&) = delete;
    CGuardedMemory& operator=(const CGuardedMemory&) = delete;

    // Room for count objects of T ending at the guard page.
    template <class T> T* End(std::size_t count)
    {
        // Counts back from the guard page, so the first byte after the objects is out of reach. No
        // constructor runs, which suits the plain character types used here. A second call gives
        // overlapping memory, so one block holds one text at a time.
        EXPECT_LE(count * sizeof(T), m_size);
        return reinterpret_cast<T*>(m_base + m_size) - count;
    }

private:
    char* m_base = nullptr;
    std::size_t m_size = 0;
    std::size_t m_page = 0;
};

// Every reader on every record, as the engines would call them.
void ReadEverything(const char* text, pvc::CTimeZone& zone)
{
    CRecordReader r(text);
    // Declared outside the loop, so the list readers also meet vectors that still hold the values
    // of an earlier record.
    std::vector<SConstituentTerm> terms;
    std::vector<SEventEntry> entries;
    std::vector<double> values;
    while (r.NextRecord())
    {
        pvc::CDistance d1;
        pvc::CDistance d2;
        pvc::CSpeed speed;
        pvc::CBrg bearing;
        pvc::CDateTime base;
        std::array<pvc::CDistance, 12> months;
        std::array<pvc::CBrg, 13> b13;
        std::array<pvc::CBrg, 25> b25;
        std::array<pvc::CSpeed, 13> r13;
        std::array<pvc::CSpeed, 25> r25;
        std::array<std::int32_t, 4> hours{};
        STimeDifferences differences;
        SCurveSettings curve;
        bool flag = false;
        std::uint8_t byte = 0;
        std::int32_t choice = 0;
        r.GetListNumber();
        r.ReadConstituents(terms);
        r.ReadLevel(d1);
        r.ReadRate(speed);
        r.ReadTimeZone(zone);
        r.ReadMonthlyLevels(months);
        // Both counts are tried, because a request for two and a request for four end a record by
        // different rules.
        r.ReadTimeDifferences(2, differences);
        r.ReadTimeDifferences(4, differences);
        r.ReadReferenceHours(hours);
        r.ReadBearing(bearing);
        r.ReadBearings(b13);
        r.ReadBearings(b25);
        r.ReadRates(r13);
        r.ReadRates(r25);
        r.ReadFlag(flag);
        r.ReadByte(byte);
        r.ReadChoice(choice);
        r.ReadCurve(curve);
        r.ReadEventTable(base, entries);
        r.ReadLevelPair(d1, d2);
        r.ReadHourlySeries(base, values);
    }
}

// Random and mutated record texts through the decipherer and every reader: no crash, no read or write past
// the text or the buffer. A few thousand inputs, well under a second.
TEST(RecordInput, RandomTextsNeverReadPastTheEnd)
{
    const SStation station;
    // The seeds are two complete stations of different types and two short texts, one with an
    // event table and one with a curve, time differences including an empty field, and a short
    // list.
    const std::vector<std::string> seeds = {station.Write(1).PlainText(), station.Write(8).PlainText(),
                                            "0100,T35,2025,1,1,0,0,0,0,745,745,0,0,1,0,0,0,",
                                            "0100,T34,9,1,2,3,4,5,6,T11,1,,T1,5,5,"};
    // The characters of numbers, tags and separators, so that random texts often come close to
    // good records. The extra ones add blanks, letters that occur in number forms, control
    // characters and the byte 0xff, which is negative where char is signed.
    const std::string alphabet = "0123456789.E-+,T";
    const std::string extra = " xe\t\x7f\xff";
    std::mt19937 random(20250101);
    // The argument must not be 0, as the remainder would then be undefined. The edit loop below
    // therefore stops as soon as the text is empty.
    const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };

    CGuardedMemory textMemory(1 << 16);
    // Twice the bytes of textMemory, because a char16_t takes two, so both have room for the same
    // number of characters.
    CGuardedMemory wideMemory(1 << 17);
    CGuardedMemory outMemory(1 << 16);
    CGuardedMemory numberMemory(16);
    pvc::CTimeZone zone;
    for (int round = 0; round < 10000; ++round)
    {
        std::string text;
        // One round in three builds a text from nothing, up to 119 characters after a start of 01
        // or 0H, the beginnings of headers for types 1 and 17. The other rounds damage a seed,
        // which gets further into the readers.
        if (round % 3 == 0)
        {
            const std::size_t n = pick(120);
            for (std::size_t i = 0; i < n; ++i)
                text += pick(10) == 0 ? extra[pick(extra.size())] : alphabet[pick(alphabet.size())];
            text.insert(0, round % 2 == 0 ? "01" : "0H");
        }
        else
        {
            text = seeds[pick(seeds.size())];
            // One to six edits: replace a character, erase up to four, insert one or cut the text
            // off. An insertion adds a single character, so a text grows by at most six and stays
            // far below the size of the buffers.
            for (std::size_t edits = 1 + pick(6); edits > 0 && !text.empty(); --edits)
            {
                const std::size_t at = pick(text.size());
                switch (pick(4))
                {
                case 0:
                    text[at] = alphabet[pick(alphabet.size())];
                    break;
                case 1:
                    text.erase(at, 1 + pick(4));
                    break;
                case 2:
                    text.insert(at, 1, alphabet[pick(alphabet.size())]);
                    break;
                default:
                    text.resize(at);
                    break;
                }
            }
        }

        // The plain text straight to the readers.
        char* plain = textMemory.End<char>(text.size() + 1);
        // Copies the terminating null too, which then lies on the last readable byte.
        std::memcpy(plain, text.c_str(), text.size() + 1);
        ReadEverything(plain, zone);

        // The same text stored plain and enciphered-looking, through the decipherer.
        for (const char16_t first : {u'0', u'1'})
        {
            const std::size_t length = text.size();
            char16_t* wide = wideMemory.End<char16_t>(length + 1);
            // Widened through unsigned char, so the byte 0xff becomes 0x00ff and is not extended
            // by its sign to 0xffff.
            for (std::size_t i = 0; i < length; ++i)
                wide[i] = static_cast<unsigned char>(text[i]);
            // An empty text has no first character to replace, and wide[0] must stay its
            // terminator.
            if (length > 0)
                wide[0] = first;
            wide[length] = 0;
            // Exactly the length of the text and its null, as in Decipher above, so a decipherer
            // that wrote one character more would fault.
            char* out = outMemory.End<char>(length + 1);
            out[length] = '\0';
            char16_t* number = numberMemory.End<char16_t>(3);
            // Three units: the two digits and the terminating null, which again ends at the guard
            // page.
            std::memcpy(number, u"12", 3 * sizeof(char16_t));
            // The round serves as part of the key, so the same seed is deciphered in many ways; it
            // stays below 10000 and fits a short. A refused text is not read, since its buffer
            // need not hold a result.
            if (DecipherRecord(out, wide, static_cast<int>(length), static_cast<short>(round), 3, number))
                ReadEverything(out, zone);
        }
    }
}
} // namespace
