/*
 * Exercises ParseHive and SerializeHive on registry export text held in memory, without touching a
 * hive file. Three small helpers build the byte arrays and CRLF text that results are compared
 * with, and a hand-written fixture feeds both the reading test and the round-trip test. The
 * remaining tests pin down the exact text written, the order and folding of names, UTF-16 and
 * empty input, and the line number reported for damaged text. Each test builds its own trees, so
 * they can run in any order.
 */
#include "registry/Hive.h"

#include "registry/Registry.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace
{
using reg::ParseHive;
using reg::SerializeHive;
using reg::SHiveKey;

// Takes ints so that values such as 0xff can be listed without a narrowing error; the cast keeps
// the low eight bits of each.
QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (int v : values)
        bytes.append(static_cast<char>(v));
    return bytes;
}

// Gives string data as the hive stores it: UTF-16 units, low byte first, then a two-byte
// terminator. For example "w" becomes 77 00 00 00, and € (U+20AC) starts with AC 20.
QByteArray Utf16z(QStringView text)
{
    QByteArray bytes;
    for (QChar c : text)
    {
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    bytes.append(2, '\0');
    return bytes;
}

// The text must have bare LF line ends, since an existing CRLF would become CR CR LF. The
// parameter is a copy, so the caller's array stays unchanged.
QByteArray Crlf(QByteArray text)
{
    return text.replace("\n", "\r\n");
}

// Hand-written in the export format: every value type, both escapes, a default value, a wrapped hex
// list, a comment, a key without values, LF line ends and non-ASCII text.
const QByteArray kFixture = R"(Windows Registry Editor Version 5.00

; written by hand
[HKEY_CURRENT_USER\Software\Pellmark\Zelvane\Options]
@="default text"
"Folder"="C:\\Data\\\"quoted\""
"Say \"hi\" \\ there"="x"
"Count"=dword:0000000a
"Blob"=hex:00,ff,10
"Expand"=hex(2):25,00,41,00,25,00,00,00
"List"=hex(7):61,00,00,00,62,00,63,00,00,00,00,00
"Big"=hex(b):01,02,03,04,05,06,07,08
"Nothing"=hex(0):
"Wrapped"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,\
  16,17
"Ünïcode"="Ţext €"

[HKEY_CURRENT_USER\Software\Pellmark\Zelvane\Empty]
)"_ba;

TEST(HiveText, ReadsEveryValueTypeAndEscape)
{
    SHiveKey root;
    QString error;
    ASSERT_TRUE(ParseHive(kFixture, u"HKEY_CURRENT_USER", root, &error)) << error.toStdString();

    // The path mixes cases on purpose: lookup must ignore case, while the stored name keeps the
    // spelling of the text. The pointer is dereferenced further down, hence the ASSERT after it.
    const SHiveKey* options = root.Find({u"software"_s, u"PELLMARK"_s, u"Zelvane"_s, u"Options"_s});
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(root.Subkey(u"SOFTWARE")->name, u"Software"_s) << "names keep their case";
    ASSERT_NE(root.Find({u"Software"_s, u"Pellmark"_s, u"Zelvane"_s, u"Empty"_s}), nullptr);

    struct SCase
    {
        QString name;
        DWORD type;
        QByteArray data;
    };
    // Some names differ in case from the fixture, including the non-ASCII "ÜNÏCODE", so folding is
    // checked beyond ASCII. "Wrapped" expects 24 bytes: 00 to 15 hex from the first line and 16,
    // 17 from the continuation.
    const SCase cases[] = {
        {u""_s, reg::REG_SZ, Utf16z(u"default text")},
        {u"Folder"_s, reg::REG_SZ, Utf16z(u"C:\\Data\\\"quoted\"")},
        {u"Say \"hi\" \\ there"_s, reg::REG_SZ, Utf16z(u"x")},
        {u"count"_s, reg::REG_DWORD, Bytes({10, 0, 0, 0})},
        {u"Blob"_s, reg::REG_BINARY, Bytes({0, 0xff, 0x10})},
        {u"Expand"_s, reg::REG_EXPAND_SZ, Utf16z(u"%A%")},
        {u"List"_s, reg::REG_MULTI_SZ, Bytes({'a', 0, 0, 0, 'b', 0, 'c', 0, 0, 0, 0, 0})},
        {u"Big"_s, reg::REG_QWORD, Bytes({1, 2, 3, 4, 5, 6, 7, 8})},
        {u"Nothing"_s, reg::REG_NONE, QByteArray()},
        {u"Wrapped"_s, reg::REG_BINARY,
         Bytes({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23})},
        {u"ÜNÏCODE"_s, reg::REG_SZ, Utf16z(u"Ţext €")},
    };
    // Catches values the parser made up or split in two, which looking up the expected names alone
    // would miss.
    EXPECT_EQ(options->values.size(), std::size(cases));
    for (const SCase& c : cases)
    {
        const reg::SHiveValue* value = options->Value(c.name);
        ASSERT_NE(value, nullptr) << c.name.toStdString();
        EXPECT_EQ(value->type, c.type) << c.name.toStdString();
        EXPECT_EQ(value->data, c.data) << c.name.toStdString();
    }
}

TEST(HiveText, WritesTheExportFormat)
{
    SHiveKey root;
    SHiveKey& key = root.AddSubkey(u"Software"_s).AddSubkey(u"Test"_s);
    key.SetValue(u""_s, reg::REG_SZ, Utf16z(u"a\\b\"c"));
    // A dword is stored low byte first but written as one number, so 0a 00 00 80 must come out as
    // dword:8000000a.
    key.SetValue(u"Number"_s, reg::REG_DWORD, Bytes({0x0a, 0, 0, 0x80}));
    key.SetValue(u"Bin"_s, reg::REG_BINARY, Bytes({1, 0xab}));
    key.SetValue(u"Empty"_s, reg::REG_NONE, QByteArray());
    key.SetValue(u"Expand"_s, reg::REG_EXPAND_SZ, Utf16z(u"%A%"));
    // Data the quoted form could not carry falls back to hex with the value's type.
    key.SetValue(u"Lines"_s, reg::REG_SZ, Utf16z(u"a\nb"));
    // One UTF-16 unit without a terminator. Quoted text gains a terminator when read back, so only
    // the hex form keeps these two bytes as they are.
    key.SetValue(u"Unterminated"_s, reg::REG_SZ, Bytes({'a', 0}));
    // The dword form always stands for four bytes; hex(4) preserves the length of two.
    key.SetValue(u"Short"_s, reg::REG_DWORD, Bytes({1, 2}));
    key.SetValue(u"Q\"uote"_s, reg::REG_QWORD, Bytes({1, 0, 0, 0, 0, 0, 0, 0}));
    // AddSubkey returns the existing key for a name already present, so this adds Child under the
    // same Test key and no second section appears.
    root.AddSubkey(u"Software"_s).AddSubkey(u"Test"_s).AddSubkey(u"Child"_s);

    // Values come out sorted by name, not in the order they were set: "Bin" precedes "Number"
    // although it was set later. Software gets a section despite having no values, while the
    // valueless root gets none.
    const QByteArray expected = Crlf(R"(Windows Registry Editor Version 5.00

[HKEY_CURRENT_USER\Software]

[HKEY_CURRENT_USER\Software\Test]
@="a\\b\"c"
"Bin"=hex:01,ab
"Empty"=hex(0):
"Expand"=hex(2):25,00,41,00,25,00,00,00
"Lines"=hex(1):61,00,0a,00,62,00,00,00
"Number"=dword:8000000a
"Q\"uote"=hex(b):01,00,00,00,00,00,00,00
"Short"=hex(4):01,02
"Unterminated"=hex(1):61,00

[HKEY_CURRENT_USER\Software\Test\Child]

)"_ba);
    EXPECT_EQ(SerializeHive(root, u"HKEY_CURRENT_USER"), expected);
}

TEST(HiveText, WrapsLongHexAndRoundTrips)
{
    SHiveKey root;
    ASSERT_TRUE(ParseHive(kFixture, u"HKEY_CURRENT_USER", root, nullptr));
    QByteArray big;
    // The cast wraps after 255, so the data covers every byte value. At three characters a byte,
    // the 300 bytes need many continuation lines.
    for (int i = 0; i < 300; ++i)
        big.append(static_cast<char>(i));
    root.AddSubkey(u"Big"_s).SetValue(u"Data"_s, reg::REG_BINARY, big);
    root.SetValue(u"AtRoot"_s, reg::REG_SZ, Utf16z(u"root value"));

    const QByteArray text = SerializeHive(root, u"HKEY_CURRENT_USER");
    for (const QByteArray& line : text.split('\n'))
        EXPECT_LE(line.size(), 81) << line.toStdString(); // 80 and the CR
    // Values of the root itself belong under a section naming the bare root, which is written only
    // when there are some.
    EXPECT_TRUE(text.contains("[HKEY_CURRENT_USER]\r\n\"AtRoot\"=\"root value\""));

    SHiveKey again;
    QString error;
    ASSERT_TRUE(ParseHive(text, u"HKEY_CURRENT_USER", again, &error)) << error.toStdString();
    EXPECT_EQ(again.Subkey(u"big")->Value(u"data")->data, big);
    // Comparing the whole text also covers names, types and order, which the single lookup above
    // does not.
    EXPECT_EQ(SerializeHive(again, u"HKEY_CURRENT_USER"), text);
}

TEST(HiveText, SortsNamesAsTheSystemDoes)
{
    // Upper-cased comparison: the underscore (0x5F) sorts after the letters.
    SHiveKey root;
    // Folding to lower case would put a_b first, because 0x5F is below 'a' (0x61); upper-cased, it
    // is above 'A' and 'B' and comes last.
    for (const QString& name : {u"a_b"_s, u"AB"_s, u"Ac"_s, u"aa"_s})
        root.AddSubkey(name);
    QStringList order;
    for (const auto& [folded, child] : root.subkeys)
        order.append(child->name);
    EXPECT_EQ(order, (QStringList{u"aa"_s, u"AB"_s, u"Ac"_s, u"a_b"_s}));

    // Starts as true so that the false checked below can only come from AddSubkey finding "aa"
    // under the folded name.
    bool created = true;
    root.AddSubkey(u"AA"_s, &created);
    EXPECT_FALSE(created);
    // Full upper-casing would turn ß into "SS" and change the length; folding must leave it alone.
    EXPECT_EQ(reg::FoldName(u"straße é"), u"STRAßE É"_s) << "one unit for one unit";
}

TEST(HiveText, ReadsUtf16WithByteOrderMarkAndCrLf)
{
    const QString text =
        u"Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\A]\r\n\"v\"=\"w\"\r\n"_s;
    // FF FE marks little-endian UTF-16. The loop below repeats the byte split of Utf16z because
    // that helper would append a terminator, putting a stray NUL at the end of the text.
    QByteArray bytes("\xFF\xFE");
    for (QChar c : text)
    {
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    SHiveKey root;
    ASSERT_TRUE(ParseHive(bytes, u"HKEY_LOCAL_MACHINE", root, nullptr));
    EXPECT_EQ(root.Subkey(u"a")->Value(u"V")->data, Utf16z(u"w"));
}

TEST(HiveText, EmptyFileIsAnEmptyHive)
{
    SHiveKey root;
    // A key left from earlier use shows that parsing replaces the tree even when the text holds
    // nothing. Empty input needs no header, unlike any other text.
    root.AddSubkey(u"Old"_s);
    EXPECT_TRUE(ParseHive(QByteArray(), u"HKEY_CURRENT_USER", root, nullptr));
    EXPECT_TRUE(root.subkeys.empty());
}

TEST(HiveText, RejectsDamagedText)
{
    const QByteArray header = "Windows Registry Editor Version 5.00\n\n";
    struct SCase
    {
        const char* what;
        QByteArray text;
        const char* line;
    };
    // The binary case repeats "00," kMaxValueBytes times and adds one more byte, so it is over by
    // exactly one; the accepted text at the end of this test has one repeat fewer and lands on the
    // bound. The text case counts two bytes a character, and the terminator takes it over.
    const SCase cases[] = {
        {"no header", "[HKEY_CURRENT_USER\\A]\n", "line 1"},
        {"older format", "REGEDIT4\n\n[HKEY_CURRENT_USER\\A]\n", "line 1"},
        {"value before a key", header + "\"a\"=\"b\"\n", "line 3"},
        {"other root", header + "[HKEY_LOCAL_MACHINE\\A]\n", "line 3"},
        {"key deletion", header + "[-HKEY_CURRENT_USER\\A]\n", "line 3"},
        {"empty key name", header + "[HKEY_CURRENT_USER\\A\\\\B]\n", "line 3"},
        {"unclosed bracket", header + "[HKEY_CURRENT_USER\\A\n", "line 3"},
        {"unclosed text", header + "[HKEY_CURRENT_USER\\A]\n\"a\"=\"b\n", "line 4"},
        {"unclosed name", header + "[HKEY_CURRENT_USER\\A]\n\"a=\"b\"\n", "line 4"},
        {"text then junk", header + "[HKEY_CURRENT_USER\\A]\n\"a\"=\"b\" c\n", "line 4"},
        {"long dword", header + "[HKEY_CURRENT_USER\\A]\n\"a\"=dword:123456789\n", "line 4"},
        {"bad hex byte", header + "[HKEY_CURRENT_USER\\A]\n\"a\"=hex:01,xy\n", "line 4"},
        {"long hex byte", header + "[HKEY_CURRENT_USER\\A]\n\"a\"=hex:123\n", "line 4"},
        {"bad hex type", header + "[HKEY_CURRENT_USER\\A]\n\"a\"=hex(z):01\n", "line 4"},
        {"value deletion", header + "[HKEY_CURRENT_USER\\A]\n\"a\"=-\n", "line 4"},
        {"continued past end", header + "[HKEY_CURRENT_USER\\A]\n\"a\"=hex:01,\\\n", "line 5"},
        {"continued at the very end", header + "[HKEY_CURRENT_USER\\A]\n\"a\"=hex:01,\\", "line 5"},
        {"cut after a comma", header + "[HKEY_CURRENT_USER\\A]\n\"a\"=hex:01,\n", "line 4"},
        {"stray line", header + "[HKEY_CURRENT_USER\\A]\nnonsense\n", "line 4"},
        // One value past the bound of a setting, as text and as bytes.
        {"huge text",
         header + "[HKEY_CURRENT_USER\\A]\n\"a\"=\"" + QByteArray(reg::kMaxValueBytes / 2, 'x') + "\"\n",
         "line 4"},
        {"huge binary",
         header + "[HKEY_CURRENT_USER\\A]\n\"a\"=hex:" + QByteArray("00,").repeated(reg::kMaxValueBytes) +
             "00\n",
         "line 4"},
    };
    for (const SCase& c : cases)
    {
        SHiveKey root;
        QString error;
        EXPECT_FALSE(ParseHive(c.text, u"HKEY_CURRENT_USER", root, &error)) << c.what;
        EXPECT_TRUE(error.startsWith(QLatin1String(c.line))) << c.what << ": " << error.toStdString();
        EXPECT_TRUE(root.subkeys.empty()) << c.what;
    }

    SHiveKey root;
    QString error;
    // C3 opens a two-byte UTF-8 sequence, but 28 is not a continuation byte. This stands outside
    // the table because it checks that the message names the encoding, not a line.
    EXPECT_FALSE(ParseHive(header + "[HKEY_CURRENT_USER\\\xC3\x28]\n", u"HKEY_CURRENT_USER", root, &error));
    EXPECT_TRUE(error.contains(u"UTF-8"_s)) << error.toStdString();

    // Just within the bound still reads.
    EXPECT_TRUE(ParseHive(header + "[HKEY_CURRENT_USER\\A]\n\"a\"=hex:" +
                              QByteArray("00,").repeated(reg::kMaxValueBytes - 1) + "00\n",
                          u"HKEY_CURRENT_USER", root, &error))
        << error.toStdString();
}
} // namespace
