/*
 * Tests the line parser on short texts whose offsets can be counted by hand. ParseFails turns an
 * exception into a value, so that good and bad lines are checked in the same style, and Walk steps
 * through a whole text as the importers do. The cases cover line ends, blank lines, odd length
 * fields, and each kind of refusal with its exact details.
 */
#include "s57/PresLibLine.h"
#include "s57/PresLibRecord.h"

#include "env/Exception.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace
{
using s57::CPresLibBuffer;
using s57::CPresLibLine;

struct SFailure
{
    QString description;
    QString details;
};

// Returns the failure's texts, or nothing when the line was accepted; only then is parsed written.
// The buffer object is a temporary, but the line points into text itself, so the line stays usable
// as long as the caller keeps the text.
std::optional<SFailure> ParseFails(std::string_view text, std::uint32_t start, CPresLibLine* parsed = nullptr)
{
    CPresLibLine line;
    try
    {
        line.Parse(CPresLibBuffer(text), start);
    }
    catch (const env::CExceptionUser& e)
    {
        return SFailure{e.GetDescription(), e.GetDetails()};
    }
    if (parsed)
        *parsed = line;
    return std::nullopt;
}

// Every tag of a text in order, blank lines as "", as the scans walk it.
std::vector<QString> Walk(std::string_view text)
{
    const CPresLibBuffer buffer(text);
    std::vector<QString> tags;
    CPresLibLine line;
    // A successful Parse reads at least one byte, so the loop always moves on; a bad line leaves
    // it by exception.
    for (std::uint32_t offset = 0; offset < buffer.GetLength(); offset += line.bytesRead)
    {
        line.Parse(buffer, offset);
        tags.push_back(line.tag);
    }
    return tags;
}

TEST(PresLibLine, WalksFieldsBlankLinesAndAMissingLastEnd)
{
    // The literal is split after \x1F because a hex escape would take the following "cd" as more
    // digits. The lines begin at offsets 0, 15, 17, 18, 32 and 42.
    const std::string text = "LBID    5ab\x1F"
                             "cd\n\r\n\nCOLS    3x\ny\r\nSYMD    0\n****    0";
    EXPECT_EQ(Walk(text), (std::vector<QString>{"LBID", "", "", "COLS", "SYMD", "****"}));

    CPresLibLine line;
    ASSERT_FALSE(ParseFails(text, 0, &line));
    EXPECT_EQ(line.fieldLength, 5u);
    // Nine header bytes, five data bytes and the LF.
    EXPECT_EQ(line.bytesRead, 15u);
    EXPECT_EQ(std::string_view(line.GetData(), 5), "ab\x1F"
                                                   "cd");
    EXPECT_TRUE(line.HasTag("LBID"));
    EXPECT_FALSE(line.HasTag("LBIE"));

    // The data may hold line ends: the length decides where the field ends.
    ASSERT_FALSE(ParseFails(text, 18, &line));
    EXPECT_EQ(line.tag, "COLS");
    // 9 + 3 + 2: the LF between x and y is data, and the CR LF after y is the line end.
    EXPECT_EQ(line.bytesRead, 14u);

    // The last line ends exactly at the buffer's end.
    ASSERT_FALSE(ParseFails(text, std::uint32_t(text.size() - 9), &line));
    EXPECT_EQ(line.bytesRead, 9u);
}

TEST(PresLibLine, LengthDigitsAreReadFromTheFieldStart)
{
    // The length field is the five bytes after the tag, whatever they hold. In the last case it is
    // " 12ab": reading stops at the a with 12, and the twelve x are the data.
    const struct
    {
        std::string text;
        std::uint32_t length;
    } cases[] = {
        {"ABCD00003xyz\n", 3},
        {"ABCD  3  xyz\n", 3}, // digits end at the first blank after them
        {"ABCD     \n", 0},    // no digits
        {"ABCD-0003\n", 0},    // a sign is not a digit
        {"ABCD 12ab" + std::string(12, 'x') + "\n", 12},
    };
    for (const auto& c : cases)
    {
        CPresLibLine line;
        ASSERT_FALSE(ParseFails(c.text, 0, &line)) << c.text;
        EXPECT_EQ(line.fieldLength, c.length) << c.text;
    }
}

TEST(PresLibLine, BadLinesFailWithTheirPlaceAndSizes)
{
    // The first case starts just behind the last line, so a walk has to stop at the buffer's
    // length and not ask for one more line. A lone CR is no blank line and is refused as too short
    // for a header. The last case asks for 99999 + 9 = 100008 bytes of a text of 12.
    const struct
    {
        std::string_view text;
        std::uint32_t start;
        const char* description;
        const char* details;
    } cases[] = {
        {"ABCD    1x\n", 11, "Bad presentation library - start pos past end", "dwStartPos(11) length(11)"},
        {"", 0, "Bad presentation library - start pos past end", "dwStartPos(0) length(0)"},
        {"ABCD    0", 1, "Bad presentation library - start pos too near end", "dwStartPos(1) length(9)"},
        {"ABCD", 0, "Bad presentation library - start pos too near end", "dwStartPos(0) length(4)"},
        {"\r", 0, "Bad presentation library - start pos too near end", "dwStartPos(0) length(1)"},
        {"ABCD    1x\rEFGH    0", 0, "Unexpected presentation library line ending",
         "dwStartPos(0) _tag(ABCD)"},
        {"ABCD    1xyEFGH    0", 0, "Unexpected presentation library line ending",
         "dwStartPos(0) _tag(ABCD)"},
        {"ABCD   10xyz", 0, "Bad presentation library - data past end",
         "dwStartPos(0) _bytesRead(19) length(12)"},
        {"\nABCD99999x\n", 1, "Bad presentation library - data past end",
         "dwStartPos(1) _bytesRead(100008) length(12)"},
    };
    for (const auto& c : cases)
    {
        const auto failure = ParseFails(c.text, c.start);
        ASSERT_TRUE(failure) << c.text;
        EXPECT_EQ(failure->description, c.description) << c.text;
        EXPECT_EQ(failure->details, c.details) << c.text;
    }
}

TEST(PresLibLine, FailureNamesItsSource)
{
    CPresLibLine line;
    try
    {
        // The CR is the buffer's last byte, so no LF can follow it and the line end is refused.
        line.Parse(CPresLibBuffer("ABCD    1x\r"), 0);
        FAIL() << "a lone CR passed";
    }
    catch (const env::CExceptionUser& e)
    {
        // Only the end is compared, because the path before the file name depends on how the
        // compiler was called.
        EXPECT_TRUE(e.GetSourceFile().endsWith(u"PresLibLine.cpp")) << e.GetSourceFile().toStdString();
    }
}
} // namespace
