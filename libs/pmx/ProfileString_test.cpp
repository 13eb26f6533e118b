/*
 * Pins down the text format of settings records by running CProfileString and CProfileRegistry
 * against stores kept in memory. Written tokens reach a store only through Flush, and the first
 * read pulls the whole text back through Load, so the checks look at the stored text, the values
 * read and the numbers of stores and loads. The later groups move from single tokens to streamed
 * records, then to flushing and failure, to named entries in a map, and last to a locale with a
 * decimal comma. Much of the expected text is the exact stored form, so a failure here means that
 * existing settings would read or write differently.
 */
#include "pmx/ProfileRegistry.h"
#include "pmx/ProfileString.h"

#include "testing/DecimalCommaLocale.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace pmx;
using namespace Qt::StringLiterals;
using Quoting = CProfileString::Quoting;

namespace
{
// A NaN compares unequal even to itself, so results that should be NaN are checked with std::isnan
// and not with EXPECT_EQ.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Lets the case tables hold plain literals. Without a length, fromUtf16 reads up to the
// terminating zero, so a table text cannot hold a zero character.
QString Q(const char16_t* text)
{
    return QString::fromUtf16(text);
}

// The brackets make empty texts and outer spaces visible in a failure message, and a std::string
// is printed by the test library as readable text.
std::string Show(const QString& text)
{
    return '[' + text.toStdString() + ']';
}

// One record kept in memory, as a store would keep one value.
class CMemoryRecord : public CProfileString
{
public:
    // Inside the initializer's parentheses "stored" names the parameter, not the member, so the
    // argument is what gets moved.
    explicit CMemoryRecord(Quoting quoting = Quoting::QuestionMark, QString stored = {})
        : stored(std::move(stored))
    {
        SetQuoting(quoting);
    }

    // Both the seed for Load and the target of Store, so one object can write a record, flush it
    // and read it back.
    QString stored;
    // Counts calls because the text alone cannot tell "never stored" from "stored the same or an
    // empty text".
    int stores = 0;
    int loads = 0;

protected:
    void Store(const QString& text) override
    {
        stored = text;
        ++stores;
    }
    QString Load() override
    {
        ++loads;
        return stored;
    }
};

// Named values kept in memory; flushes when destroyed, as the real stores do.
class CMemoryStore : public CProfileRegistry
{
public:
    // The map is held by reference and must outlive the store, whose destructor may still write to
    // it. Tests close the store's scope first and look at the map afterwards.
    explicit CMemoryStore(std::map<QString, QString>& values) : m_values(values) {}
    // Without this flush the last pending record would be lost. It cannot be left to the base
    // destructor, where a virtual call no longer reaches this class's Store.
    ~CMemoryStore() override { Flush(); }

protected:
    // The text goes under whichever name is current at the time of the flush, so a pending record
    // has to be flushed before the entry name changes.
    void Store(const QString& text) override { m_values[GetEntry()] = text; }
    QString Load() override
    {
        // Uses find because operator[] would add an empty value for each name merely read, and the
        // check that "absent" stays out of the map would fail. An unknown name gives an empty
        // record, hence defaults.
        const auto it = m_values.find(GetEntry());
        return it == m_values.end() ? QString() : it->second;
    }

private:
    std::map<QString, QString>& m_values;
};

// ---- Writing -------------------------------------------------------------------------------------

TEST(ProfileStringWrite, TokensAndQuotingInEachMode)
{
    struct Case
    {
        Quoting quoting;
        std::vector<const char16_t*> tokens;
        const char16_t* expected;
    };
    const Quoting M0 = Quoting::QuestionMark;
    const Quoting M1 = Quoting::Doubled;
    const Quoting M2 = Quoting::SeparatorOnly;
    // An empty token still counts as one: "" then x gives ",x", and a last empty token shows only
    // as a trailing comma. In the last row the comma forces quotes, but the inner quotes stay as
    // they are, so "a",b is stored as ""a",b".
    const Case cases[] = {
        {M0, {u"5", u"7", u""}, u"5,7,"},
        {M0, {u"5", u"", u"7"}, u"5,,7"},
        {M0, {u"", u"x"}, u",x"},
        {M0, {u" x ", u"a b"}, u" x ,a b"},
        {M0, {u"a,b"}, u"\"a,b\""},
        {M0, {u"say \"hi\""}, u"\"say ?\"hi?\"\""},
        {M0, {u"?"}, u"\"??\""},
        {M0, {u"a?b", u"c"}, u"\"a??b\",c"},
        {M0, {u"\""}, u"\"?\"\""},
        {M1, {u"say \"hi\""}, u"\"say \"\"hi\"\"\""},
        {M1, {u"a,b", u"c"}, u"\"a,b\",c"},
        {M1, {u"a?b"}, u"a?b"},
        {M2, {u"a,b"}, u"\"a,b\""},
        {M2, {u"say \"hi\"", u"?"}, u"say \"hi\",?"},
        {M2, {u"\"a\",b"}, u"\"\"a\",b\""},
    };
    for (const Case& c : cases)
    {
        CMemoryRecord record(c.quoting);
        for (const char16_t* token : c.tokens)
            record.WriteString(Q(token));
        // Nothing reaches "stored" before the flush.
        record.Flush();
        EXPECT_EQ(Show(record.stored), Show(Q(c.expected))) << "mode " << int(c.quoting);
    }
}

// Covers the fixed spellings: 0.1 shows its 18 significant digits, a negative NaN loses its sign,
// and the byte 0x1FF (511) keeps only its low 8 bits, 255.
TEST(ProfileStringWrite, TypedWriters)
{
    CMemoryRecord record;
    record.WriteInt(-12);
    record.WriteDouble(0.1);
    record.WriteDouble(kNaN);
    record.WriteDouble(-kNaN);
    record.WriteDouble(-2.5e-7);
    record.WriteBool(true);
    record.WriteBool(false);
    record.WriteByte(0x1FFu);
    record.Flush();
    EXPECT_EQ(Show(record.stored), "[-12,0.100000000000000006,NAN,NAN,-2.49999999999999989e-07,1,0,255]");
}

// What counts is whether a token was written, not whether the text has any length: the first flush
// leaves "old" alone, while a single empty token replaces it with the empty text.
TEST(ProfileStringWrite, EmptyRecordIsStoredOnlyWhenSomethingWasWritten)
{
    CMemoryRecord record(Quoting::QuestionMark, u"old"_s);
    record.Flush();
    EXPECT_EQ(record.stores, 0);
    record.WriteString({});
    record.Flush();
    EXPECT_EQ(record.stores, 1);
    EXPECT_EQ(Show(record.stored), "[]");
}

// ---- Reading tokens ------------------------------------------------------------------------------

TEST(ProfileStringRead, TokensInEachMode)
{
    struct Case
    {
        Quoting quoting;
        // The raw text as loaded, which may be something the writer would not produce.
        const char16_t* record;
        // Each read in turn; nullopt where the read fails (and gives the default).
        std::vector<std::optional<const char16_t*>> reads;
    };
    const Quoting M0 = Quoting::QuestionMark;
    const Quoting M1 = Quoting::Doubled;
    const Quoting M2 = Quoting::SeparatorOnly;
    const std::nullopt_t fail = std::nullopt;
    // A closing quote ends the token even without a separator: "ab"cd,ef reads as ab, cd, ef. In
    // the question mark mode a question mark makes the next character literal, so a?xb in quotes
    // gives axb. The modes differ on similar input: the doubled mode keeps spaces around the
    // quotes and reads an unterminated "abc as abc, where the other two fail.
    const Case cases[] = {
        // Plain tokens keep their spaces; empty tokens and the end of the record fail.
        {M0, u"5,,7", {u"5", fail, u"7", fail}},
        {M0, u"5,7,", {u"5", u"7", fail}},
        {M0, u"  7 ", {u"  7 ", fail}},
        {M0, u",", {fail, fail}},
        // Quoted: spaces before the opening quote and after the closing one are skipped.
        {M0, u"  \"x\" , y", {u"x", u" y"}},
        {M0, u"\"a,b\"", {u"a,b", fail}},
        {M0, u"\"say ?\"hi?\"\"", {u"say \"hi\""}},
        {M0, u"\"??\",\"a?xb\"", {u"?", u"axb"}},
        {M0, u"\"a?\"\",b", {u"a\"", u"b"}},
        {M0, u"\"x\"   ", {u"x", fail}},
        {M0, u"\"ab\"cd,ef", {u"ab", u"cd", u"ef"}},
        {M0, u"\"\",x", {fail, u"x"}},
        // A quote after other characters does not open a quoted token.
        {M0, u"x \"y\",z", {u"x \"y\"", u"z"}},
        // Unterminated: the read fails and takes the rest of the record with it.
        {M0, u"\"abc", {fail, fail}},
        {M0, u"\"abc,def", {fail, fail}},
        {M0, u"\"a?", {fail}},
        {M1, u"\"say \"\"hi\"\"\"", {u"say \"hi\"", fail}},
        {M1, u"\"a,b\",c", {u"a,b", u"c"}},
        {M1, u" \"x\" ,y", {u" x ", u"y"}},
        {M1, u"a,,b", {u"a", fail, u"b"}},
        {M1, u"\"abc", {u"abc", fail}},
        {M2, u"\"a,b\"", {u"a,b", fail}},
        {M2, u"\"a,b\"  ,c", {u"a,b", u"c"}},
        {M2, u"say \"hi\",x", {u"say \"hi\"", u"x"}},
        {M2, u"\"a\"b\"\",c", {u"a\"b\"", u"c"}},
        {M2, u"\"a\"b\",c", {fail, fail}},
        {M2, u"\"x\"  ", {fail}},
        {M2, u"\"\",x", {fail, u"x"}},
        {M2, u"\"abc", {fail, fail}},
    };
    // Matches no token in the table, so a failed read cannot pass for a successful one.
    const QString dflt = u"<default>"_s;
    for (const Case& c : cases)
    {
        CMemoryRecord record(c.quoting, Q(c.record));
        // The reads share one record, as each starts where the one before stopped; a token cut
        // wrongly therefore upsets the reads after it too.
        for (std::size_t i = 0; i < c.reads.size(); ++i)
        {
            const QString expected = c.reads[i] ? Q(*c.reads[i]) : dflt;
            EXPECT_EQ(Show(record.ReadString(dflt)), Show(expected))
                << "mode " << int(c.quoting) << " record " << Show(Q(c.record)) << " read " << i;
        }
    }
}

TEST(ProfileStringRead, WrittenTokensReadBackInEachMode)
{
    // No token here is empty, so a failed read, which gives the empty default, shows up as a
    // mismatch.
    const char16_t* tokens[] = {u"plain",    u"a,b", u"say \"hi\"", u"?",    u"??x?",
                                u" spaced ", u"x",   u",",          u"\"q\""};
    // SeparatorOnly is left out because "q" in quotes holds no separator, would be written bare
    // and would read back changed.
    for (const Quoting quoting : {Quoting::QuestionMark, Quoting::Doubled})
    {
        CMemoryRecord record(quoting);
        for (const char16_t* token : tokens)
            record.WriteString(Q(token));
        // Ends the writing and makes the record idle, so the next read loads the text just stored.
        record.Flush();
        for (const char16_t* token : tokens)
            EXPECT_EQ(Show(record.ReadString({})), Show(Q(token))) << "mode " << int(quoting);
    }
}

// ---- Typed readers -------------------------------------------------------------------------------

TEST(ProfileStringRead, IntAndDoubleTokens)
{
    struct Case
    {
        const char16_t* token;
        std::optional<int> asInt;
        std::optional<double> asDouble;
    };
    const std::nullopt_t dflt = std::nullopt;
    // Tokens are unquoted before they are trimmed, so a quoted " 5 " is still 5. Hexadecimal is
    // for doubles only: 0x1F gives 31.0, while the base-10 int reader refuses it. 2147483647 is
    // the largest 32-bit int and must still be accepted.
    const Case cases[] = {
        {u"  7 ", 7, 7.0},
        {u"\t-7\r\n", -7, -7.0},
        {u"+7", 7, 7.0},
        {u"\u00A07\u3000", 7, 7.0},
        {u"12abc", dflt, dflt},
        {u"7 7", dflt, dflt},
        {u"7.5", dflt, 7.5},
        {u"1e3", dflt, 1000.0},
        {u"-0.25e-2", dflt, -0.0025},
        {u"inf", dflt, std::numeric_limits<double>::infinity()},
        {u"2147483647", 2147483647, 2147483647.0},
        // Beyond int: refused rather than clamped.
        {u"99999999999", dflt, 99999999999.0},
        {u"0x1F", dflt, 31.0},
        {u"   ", dflt, dflt},
        {u"\"\"", dflt, dflt},
        {u"\" 5 \"", 5, 5.0},
        {u"true", dflt, dflt},
    };
    for (const Case& c : cases)
    {
        // Each reader gets its own record because a read uses up the token. The defaults -99 and
        // -99.5 are no row's value, so a refused token is recognisable.
        CMemoryRecord ints(Quoting::QuestionMark, Q(c.token));
        EXPECT_EQ(ints.ReadInt(-99), c.asInt.value_or(-99)) << Show(Q(c.token));
        CMemoryRecord doubles(Quoting::QuestionMark, Q(c.token));
        EXPECT_EQ(doubles.ReadDouble(-99.5), c.asDouble.value_or(-99.5)) << Show(Q(c.token));
    }
}

TEST(ProfileStringRead, NanTokens)
{
    CMemoryRecord record(Quoting::QuestionMark, u"nan,NaN,NAN, nAn ,NANx"_s);
    // The fourth token also has spaces around it. NANx must then be refused as a whole, giving the
    // default 1.0 and not a NaN.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(std::isnan(record.ReadDouble(1.0))) << i;
    EXPECT_EQ(record.ReadDouble(1.0), 1.0);
}

TEST(ProfileStringRead, BoolTokens)
{
    struct Case
    {
        const char16_t* token;
        std::optional<bool> expected;
    };
    const Case cases[] = {{u"0", false},          {u"1", true},          {u" 1 ", true},
                          {u"2", std::nullopt},   {u"-1", std::nullopt}, {u"true", std::nullopt},
                          {u"yes", std::nullopt}, {u"", std::nullopt}};
    for (const Case& c : cases)
    {
        // Both defaults are needed: if "2" were wrongly read as true, the run with the default
        // true would not notice.
        for (const bool dflt : {false, true})
        {
            CMemoryRecord record(Quoting::QuestionMark, Q(c.token));
            EXPECT_EQ(record.ReadBool(dflt), c.expected.value_or(dflt)) << Show(Q(c.token));
        }
    }
}

TEST(ProfileStringRead, MoreReadsThanTokensGiveDefaults)
{
    CMemoryRecord record(Quoting::QuestionMark, u"5"_s);
    EXPECT_EQ(record.ReadInt(0), 5);
    EXPECT_EQ(record.ReadInt(3), 3);
    EXPECT_EQ(record.ReadDouble(2.5), 2.5);
    EXPECT_EQ(record.ReadString(u"d"_s), u"d");
    // Running out of tokens must not load the record again, or the second read would start over
    // and give 5 once more.
    EXPECT_EQ(record.loads, 1);
}

// ---- Streaming operators -------------------------------------------------------------------------

TEST(ProfileStringStreaming, MixedRecordRoundTrip)
{
    CMemoryRecord record;
    // Eight values become twelve tokens, since a point writes two and a rectangle four. 4000000000
    // lies above the int range but fits an unsigned 32-bit number.
    record << 5 << 7u << 4000000000ul << 0.5 << u"a,b"_s << true << CPoint{1, -2} << CRect{10, 20, 110, 70};
    record.Flush();
    EXPECT_EQ(Show(record.stored), "[5,7,4000000000,0.5,\"a,b\",1,1,-2,10,20,110,70]");

    int i = 0;
    unsigned u = 0;
    unsigned long ul = 0;
    double d = 0;
    QString s;
    bool b = false;
    CPoint p;
    CRect r;
    // Tokens carry neither name nor type, so the targets must come in the order and with the types
    // used for writing.
    record >> i >> u >> ul >> d >> s >> b >> p >> r;
    EXPECT_EQ(i, 5);
    EXPECT_EQ(u, 7u);
    EXPECT_EQ(ul, 4000000000ul);
    EXPECT_EQ(d, 0.5);
    EXPECT_EQ(s, u"a,b");
    EXPECT_TRUE(b);
    EXPECT_EQ(p, (CPoint{1, -2}));
    EXPECT_EQ(r, (CRect{10, 20, 110, 70}));
}

TEST(ProfileStringStreaming, UnreadableTokensGiveZeroValues)
{
    // 4294967296 is 2 to the power 32, one more than a 32-bit unsigned int can hold. The targets
    // below start with non-zero values, so a zero proves that the operator assigned it.
    CMemoryRecord record(Quoting::QuestionMark, u"x,-1,4294967296, 7 ,abc,NAN,2,,3"_s);
    int i = -1;
    unsigned u1 = 9, u2 = 9, u3 = 9;
    double d1 = 9, d2 = 9;
    bool b = true;
    CRect r{9, 9, 9, 9};
    record >> i >> u1 >> u2 >> u3 >> d1 >> d2 >> b >> r;
    EXPECT_EQ(i, 0);
    EXPECT_EQ(u1, 0u); // no wrap-around of "-1"
    EXPECT_EQ(u2, 0u);
    EXPECT_EQ(u3, 7u);
    EXPECT_EQ(d1, 0.0);
    EXPECT_TRUE(std::isnan(d2));
    EXPECT_FALSE(b);
    // The token after 2 is empty, so left is 0; top takes the 3; right and bottom find no tokens
    // left and become 0. The old 9s do not survive.
    EXPECT_EQ(r, (CRect{0, 3, 0, 0}));
    QString s = u"old"_s;
    record >> s;
    EXPECT_EQ(s, u"");
}

TEST(ProfileStringStreaming, RectConversionsKeepRightAndBottomOutside)
{
    const QRect q(QPoint(10, 20), QSize(100, 50));
    // Right is 10 + 100 = 110 and bottom 20 + 50 = 70, whereas QRect::right() would give 109. The
    // way back subtracts again: 110 - 10 = 100 wide.
    const CRect r = CRect::FromQRect(q);
    EXPECT_EQ(r, (CRect{10, 20, 110, 70}));
    EXPECT_EQ(r.ToQRect(), q);
    EXPECT_EQ(CPoint::FromQPoint(QPoint(3, 4)).ToQPoint(), QPoint(3, 4));
}

// ---- Record lifecycle ----------------------------------------------------------------------------

TEST(ProfileStringLifecycle, PartialReadStoresNothing)
{
    CMemoryRecord record(Quoting::QuestionMark, u"1,2,3"_s);
    EXPECT_EQ(record.ReadInt(0), 1);
    // Drops the unread "2,3" and goes back to idle, so the next read loads the text afresh.
    record.Flush();
    EXPECT_EQ(record.stores, 0);
    EXPECT_EQ(record.ReadInt(0), 1); // a new record loads again from the start
    EXPECT_EQ(record.loads, 2);
}

TEST(ProfileStringLifecycle, WritingWhileReadingIsNeverStored)
{
    CMemoryRecord record(Quoting::QuestionMark, u"1,2"_s);
    EXPECT_EQ(record.ReadInt(0), 1);
    record.WriteInt(9);
    // After the first read "2" is left. The 9 is appended to it with no separator, because no
    // token had been written yet, and the two read back as one token. The record still counts as
    // being read, so the flush below stores nothing.
    EXPECT_EQ(record.ReadString({}), u"29");
    record.Flush();
    EXPECT_EQ(record.stores, 0);
    EXPECT_EQ(record.stored, u"1,2");
}

TEST(ProfileStringLifecycle, FlushStartsANewRecordAndKeepsTheQuoting)
{
    CMemoryRecord record(Quoting::Doubled);
    record << 1 << 2;
    record.Flush();
    // The token holds a quote so that the stored text shows the mode: it is doubled here, while
    // the default mode would write ?" instead.
    record << u"a\"b"_s;
    record.Flush();
    EXPECT_EQ(Show(record.stored), "[\"a\"\"b\"]"); // no separator: the count started again
    EXPECT_EQ(record.GetQuoting(), Quoting::Doubled);
}

TEST(ProfileStringLifecycle, AThrowingStoreLeavesTheRecordIdle)
{
    class CFailingRecord : public CProfileString
    {
    public:
        std::vector<QString> attempts;

    protected:
        void Store(const QString& text) override
        {
            // Noted before the throw, so each attempt is on record even though none succeeds.
            attempts.push_back(text);
            throw std::runtime_error("disk full");
        }
    };
    CFailingRecord record;
    record << 1;
    EXPECT_THROW(record.Flush(), std::runtime_error);
    // The record must be reset even when Store throws. If the old text stayed pending, this flush
    // would throw again and the next one would try to store "1,2" in place of "2".
    EXPECT_NO_THROW(record.Flush()) << "the failed record must not be stored twice";
    record << 2;
    EXPECT_THROW(record.Flush(), std::runtime_error);
    EXPECT_EQ(record.attempts, (std::vector<QString>{u"1"_s, u"2"_s}));
}

// ---- Named entries -------------------------------------------------------------------------------

TEST(ProfileRegistry, GetsWithAndWithoutWriteBack)
{
    std::map<QString, QString> values{{u"several"_s, u"5,6"_s}, {u"word"_s, u"yes"_s}, {u"zero"_s, u"0"_s}};
    {
        CMemoryStore store(values);
        // The last argument asks for the value to be written back, here the default, as the entry
        // does not exist.
        EXPECT_EQ(store.GetInt(u"missing"_s, 3, true), 3);
        EXPECT_EQ(values.count(u"missing"_s), 0u) << "pending until the next flush";
        // Moving on to another entry flushes the pending "missing". As this call does not write
        // back, "absent" never appears in the map.
        EXPECT_EQ(store.GetInt(u"absent"_s, 4, false), 4);
        EXPECT_EQ(values.count(u"missing"_s), 1u);
        EXPECT_EQ(values[u"missing"_s], u"3");
        // Write-back also applies to a value that was found, and it writes just the one token
        // read, so the 6 is lost.
        EXPECT_EQ(store.GetInt(u"several"_s, 0, true), 5);
        // "yes" is neither 0 nor 1, so the default is returned; without write-back the stored word
        // stays.
        EXPECT_TRUE(store.GetBool(u"word"_s, true, false));
        EXPECT_FALSE(store.GetBool(u"zero"_s, true, false));
        EXPECT_EQ(store.GetString(u"text"_s, u"a,b"_s, true), u"a,b");
        // An empty default is still written as a token, so the entry comes into being with an
        // empty text.
        EXPECT_EQ(store.GetString(u"empty"_s, QString(), true), u"");
        EXPECT_EQ(store.GetDouble(u"ratio"_s, 0.1, true), 0.1);
        // No later call changes the entry, so this value reaches the map only through the flush in
        // the store's destructor.
        EXPECT_TRUE(std::isnan(store.GetDouble(u"invalid"_s, kNaN, true)));
    }
    EXPECT_EQ(values.count(u"absent"_s), 0u);
    EXPECT_EQ(values[u"several"_s], u"5") << "cut down to its first token";
    EXPECT_EQ(values[u"word"_s], u"yes");
    EXPECT_EQ(Show(values[u"text"_s]), "[\"a,b\"]");
    EXPECT_EQ(values.count(u"empty"_s), 1u);
    EXPECT_EQ(values[u"empty"_s], u"");
    EXPECT_EQ(values[u"ratio"_s], u"0.100000000000000006");
    EXPECT_EQ(values[u"invalid"_s], u"NAN");
}

TEST(ProfileRegistry, SetsAndEntriesAreStoredAtTheNextFlush)
{
    std::map<QString, QString> values;
    CMemoryStore store(values);
    store.SetInt(u"count"_s, -4);
    // The value is still held in the record, since nothing has flushed it yet.
    EXPECT_TRUE(values.empty());
    store.SetDouble(u"scale"_s, 2.5);
    store.SetBool(u"on"_s, true);
    store.SetEntry(u"place"_s);
    store << CRect{1, 2, 3, 4} << u"name"_s;
    EXPECT_EQ(store.GetEntry(), u"place");
    // Changing the entry is what stores the five tokens of "place".
    store.SetEntry(u"other"_s);
    EXPECT_EQ(values[u"count"_s], u"-4");
    EXPECT_EQ(values[u"scale"_s], u"2.5");
    EXPECT_EQ(values[u"on"_s], u"1");
    EXPECT_EQ(values[u"place"_s], u"1,2,3,4,name");

    store.SetEntry(u"place"_s);
    CRect r;
    QString name;
    store >> r >> name;
    EXPECT_EQ(r, (CRect{1, 2, 3, 4}));
    EXPECT_EQ(name, u"name");
    // "other" was selected but never written, so leaving it stored nothing.
    EXPECT_EQ(values.count(u"other"_s), 0u);
}

// ---- Locale --------------------------------------------------------------------------------------

using zvtest::DecimalCommaLocale;

TEST_F(DecimalCommaLocale, RecordsKeepTheDecimalPoint)
{
    char printed[32];
    std::snprintf(printed, sizeof printed, "%g", 0.5);
    // ASSERT ends the test here if the locale is not in effect, because the checks below would
    // then pass without proving anything.
    ASSERT_STREQ(printed, "0,5") << "the C library does not follow the locale; this test shows nothing";
    // Checked separately because Qt keeps its own default locale apart from that of the C library.
    ASSERT_EQ(QLocale().toString(0.5), u"0,5");

    std::map<QString, QString> values;
    {
        // The inner scope makes the destructor flush "pair" before the map is examined.
        CMemoryStore store(values);
        store.SetDouble(u"half"_s, 0.5);
        store.SetDouble(u"tiny"_s, 1e-300);
        store.SetEntry(u"pair"_s);
        store << 1.25 << -3.75;
    }
    EXPECT_EQ(values[u"half"_s], u"0.5");
    EXPECT_EQ(values[u"tiny"_s], u"1.00000000000000003e-300");
    EXPECT_EQ(values[u"pair"_s], u"1.25,-3.75");

    values[u"comma"_s] = u"0,5"_s;
    CMemoryStore store(values);
    EXPECT_EQ(store.GetDouble(u"half"_s, 0.0, false), 0.5);
    EXPECT_EQ(store.GetDouble(u"tiny"_s, 0.0, false), 1e-300);
    store.SetEntry(u"pair"_s);
    double a = 0, b = 0;
    store >> a >> b;
    EXPECT_EQ(a, 1.25);
    EXPECT_EQ(b, -3.75);
    // A decimal comma is the separator, never a decimal mark.
    store.SetEntry(u"comma"_s);
    // "0,5" is two tokens, 0 and 5. The default 9.0 differs from both, which shows that each was
    // really read.
    EXPECT_EQ(store.ReadDouble(9.0), 0.0);
    EXPECT_EQ(store.ReadDouble(9.0), 5.0);
}
} // namespace
