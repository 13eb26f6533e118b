/*
 * Checks the text helpers and the term texts against fixed expectations. SplitString and
 * Base64Decode run through tables of cases whose inputs are printed on failure, so a broken row
 * can be found without a debugger. The remaining tests call the functions directly.
 */
#include "pmx/StringUtil.h"
#include "pmx/Terms.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace
{
// Starts with an empty vector for each call; SplitString appends, so a shared one would carry
// parts over from case to case.
std::vector<QString> Split(const QString& text, const QString& separators, int mode)
{
    std::vector<QString> parts;
    pmx::SplitString(text, separators, mode, parts);
    return parts;
}

using Parts = std::vector<QString>;

TEST(SplitString, Modes)
{
    struct Case
    {
        QString text;
        QString separators;
        int mode;
        Parts expected;
    };
    // The first three rows give the same text to modes 0, 1 and 2, so they differ only in trimming
    // and in the empty part between the two commas. Modes 3 and -1 lie just outside the valid
    // range and must append nothing.
    const Case cases[] = {
        {u"a, b,,c"_s, u","_s, 0, {u"a"_s, u"b"_s, u""_s, u"c"_s}},
        {u"a, b,,c"_s, u","_s, 1, {u"a"_s, u"b"_s, u"c"_s}},
        {u"a, b,,c"_s, u","_s, 2, {u"a"_s, u" b"_s, u""_s, u"c"_s}},
        {u""_s, u","_s, 0, {u""_s}},
        {u""_s, u","_s, 1, {}},
        {u""_s, u","_s, 2, {u""_s}},
        {u",a;b,"_s, u",;"_s, 0, {u""_s, u"a"_s, u"b"_s, u""_s}}, // every character a separator
        {u" ,a;; ;b, "_s, u",;"_s, 1, {u"a"_s, u"b"_s}},          // blank tokens dropped
        {u"  a b  "_s, u""_s, 0, {u"a b"_s}},
        {u"  a b  "_s, u""_s, 1, {u"a b"_s}},
        {u"\ta\u00a0"_s, u","_s, 0, {u"a"_s}}, // white space beyond the blank
        {u"a,b"_s, u","_s, 3, {}},
        {u"a,b"_s, u","_s, -1, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Split(c.text, c.separators, c.mode), c.expected)
            << c.text.toStdString() << " mode " << c.mode;
}

// Guards the promise that existing parts stay in front; the table above cannot show it, since
// Split always begins empty.
TEST(SplitString, AppendsToWhatIsThere)
{
    Parts parts{u"kept"_s};
    pmx::SplitString(u"x;y"_s, u";"_s, 0, parts);
    EXPECT_EQ(parts, (Parts{u"kept"_s, u"x"_s, u"y"_s}));
}

TEST(FormatHexBytes, UngroupedAndGrouped)
{
    // Seven bytes let one array serve even and odd counts. With 6 the last pair must have no space
    // after it; with 7 the lone last byte follows one.
    const unsigned char bytes[] = {0x01, 0xAB, 0x00, 0xFF, 0x10, 0x9c, 0x7e};
    EXPECT_EQ(pmx::FormatHexBytes(bytes, 6, false), u"01AB00FF109C");
    EXPECT_EQ(pmx::FormatHexBytes(bytes, 6, true), u"01AB 00FF 109C");
    EXPECT_EQ(pmx::FormatHexBytes(bytes, 7, true), u"01AB 00FF 109C 7E");
    EXPECT_EQ(pmx::FormatHexBytes(bytes, 1, true), u"01");
    EXPECT_EQ(pmx::FormatHexBytes(bytes, 0, true), u"");
    // A null pointer must give an empty text even though the count claims four bytes.
    EXPECT_EQ(pmx::FormatHexBytes(nullptr, 4, false), u"");
    EXPECT_EQ(pmx::FormatHexBytes(QByteArrayView("\x12\x34\x56"), true), u"1234 56");
}

TEST(Base64Decode, Cases)
{
    // The row with white space also covers a short last group: "IA" is 8 and 0, whose top 8 bits
    // are 0x20, the blank after "Man". The row with a zero byte passes its length, because a plain
    // literal would end at that byte.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"TWFu", "Man"},
        {"TWE=", "Ma"},
        {"TWE", "Ma"}, // padding is optional
        {"TQ==", "M"},
        {"TQ", "M"},
        {"T", ""}, // a lone character gives no byte
        {"TW\r\nFu IA\t==", "Man "},
        {"TWFu=TWFu", "Man"},     // '=' ends the input
        {"TWFu*TWFu", "Man"},     // so does any other stranger
        {"/+/+", "\xff\xef\xfe"}, // the standard alphabet, not the URL one
        {"AAEC", std::string("\x00\x01\x02", 3)},
        {"SGVsbG8sIFdvcmxkIQ==", "Hello, World!"},
    };
    for (const auto& [text, bytes] : cases)
        EXPECT_EQ(pmx::Base64Decode(text), bytes) << text;
}

TEST(Terms, DatumNamesAndChartWord)
{
    EXPECT_EQ(pmx::GetTermText(0), u"WGE");
    EXPECT_EQ(pmx::GetTermText(1), u"WGS84");
    EXPECT_EQ(pmx::GetTermText(2), u"World Geodetic System 1984 (WGS84)");
    // 3 and -1 are the first numbers past either end of the known terms and give an empty text.
    EXPECT_EQ(pmx::GetTermText(3), u"");
    EXPECT_EQ(pmx::GetTermText(-1), u"");
    EXPECT_EQ(pmx::GetChartTerm(), u"chart");
}
} // namespace
