/*
 * Checks the two integer readers and iso8211::ParseUnsigned against tables of texts and expected
 * results. The reader tests compare both the value and the number of characters consumed, since
 * callers use that count to find where a number ends. The ParseUnsigned test expects a value only
 * when the number takes up its whole field.
 */
#include "iso8211/ClibNumbers.h"
#include "iso8211/Iso8211.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using iso8211::Strtol32;
using iso8211::Strtoul32;

TEST(ClibNumbers, UnsignedReaderWrapsAndSaturatesAsA32BitLong)
{
    struct SCase
    {
        const char* text;
        int base;
        std::uint32_t value;
        std::size_t consumed;
    };
    const SCase cases[] = {
        {"123", 10, 123, 3},
        {"  42x", 10, 42, 4},
        {"+7", 10, 7, 2},
        {"-1", 10, 4294967295u, 2},
        {"-4294967295", 10, 1, 11},
        {"4294967295", 10, 4294967295u, 10},
        {"4294967296", 10, 4294967295u, 10},           // overflow saturates
        {"99999999999999999999", 10, 4294967295u, 20}, // and keeps taking digits
        {"-4294967296", 0, 4294967295u, 11},
        {"0x1F", 0, 31, 4},
        {"0X1f", 16, 31, 4},
        {"017", 0, 15, 3}, // base 0 reads a leading 0 as octal
        {"0x", 0, 0, 1},   // the 0 converts, the x is left over
        {"", 10, 0, 0},
        {" ", 10, 0, 0},
        {"-", 10, 0, 0},
        {"x1", 10, 0, 0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Starts at a count that no case expects, so a reader that leaves consumed unset fails,
        // even where 0 is expected.
        std::size_t consumed = 99;
        EXPECT_EQ(Strtoul32(c.text, c.base, consumed), c.value);
        EXPECT_EQ(consumed, c.consumed);
    }
}

TEST(ClibNumbers, SignedReaderClampsToTheRangeOfA32BitLong)
{
    struct SCase
    {
        const char* text;
        std::int32_t value;
        std::size_t consumed;
    };
    const SCase cases[] = {
        {"-123", -123, 4},
        {"2147483647", 2147483647, 10},
        {"2147483648", 2147483647, 10},
        {"-2147483648", -2147483647 - 1, 11},
        {"-2147483649", -2147483647 - 1, 11},
        {"0x7fffffff", 2147483647, 10},
        {"-0x10", -16, 5},
        {"12 ", 12, 2},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        std::size_t consumed = 99;
        // Base 0 applies to the whole table, which is why the 0x cases convert here without a base
        // of their own.
        EXPECT_EQ(Strtol32(c.text, 0, consumed), c.value);
        EXPECT_EQ(consumed, c.consumed);
    }
}

TEST(ClibNumbers, LeaderNumbersMustFillTheirWidth)
{
    struct SCase
    {
        // A std::string rather than a pointer, because one case holds a NUL byte that must count
        // towards the length.
        std::string text;
        std::optional<std::uint32_t> value;
    };
    const SCase cases[] = {
        {"00123", 123u},
        {"  123", 123u},
        {"+0123", 123u},
        {"-0001", 4294967295u},
        {"123 ", std::nullopt}, // a trailing blank is left over
        {"12a45", std::nullopt},
        {"     ", std::nullopt},
        {"", std::nullopt},
        {std::string("12\0", 3), std::nullopt},
        {"123456789012", std::nullopt}, // wider than any leader number
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        // The span takes its length from the string, so the NUL in "12\0" reaches the parser as a
        // third byte.
        const auto bytes = std::span(reinterpret_cast<const std::byte*>(c.text.data()), c.text.size());
        EXPECT_EQ(iso8211::ParseUnsigned(bytes), c.value);
    }
}
} // namespace
