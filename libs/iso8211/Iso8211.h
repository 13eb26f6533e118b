#pragma once
// What every part of the ISO 8211 reader shares: the delimiters, the access statuses with their texts,
// the subfield types and the readers of leader, directory and descriptive texts.
//
// The reader works in place on bytes that somebody else owns (a file mapping or a buffer) and never
// reads outside the span it was given. Tags, labels and formats are kept as their bytes; they become
// text (Windows-1252) only when asked for.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace iso8211
{
using Bytes = std::span<const std::byte>;

inline constexpr std::byte UnitTerminator{0x1F};
inline constexpr std::byte FieldTerminator{0x1E};

// In a two-byte text field the terminators are the units 1F 00 and 1E 00 (low byte first); p must have
// two readable bytes then.
inline bool IsUnitTerminator(const std::byte* p)
{
    return *p == UnitTerminator;
}
inline bool IsFieldTerminator(const std::byte* p)
{
    return *p == FieldTerminator;
}
inline bool IsUnitTerminator(const std::byte* p, bool twoByte)
{
    return twoByte ? p[0] == UnitTerminator && p[1] == std::byte{0} : *p == UnitTerminator;
}
inline bool IsFieldTerminator(const std::byte* p, bool twoByte)
{
    return twoByte ? p[0] == FieldTerminator && p[1] == std::byte{0} : *p == FieldTerminator;
}

// The result of every field and subfield access; only eDataValid is success.
enum AccessStatus : int
{
    eFieldTagUnresolved = 0,
    eSubfieldTagUnresolved = 1,
    eNoDataField = 2,
    eFieldDataProblem = 3,
    eIndexOnNonRepeatingField = 4,
    eStorageMismatch = 5,
    eBadNumber = 6,
    eSubfieldNotFound = 7,
    eSubfieldEmpty = 8,
    eDataValid = 9
};

// The status's text for messages; null for a value outside 0 to 9.
const char* GetStatusText(int status);

// How a subfield's value is stored, decided from its format.
enum SubfieldType : int
{
    eBitString = 0,   // B, B(n)
    eBinaryLsb = 1,   // b followed by a type and a width digit
    eBinaryMsb = 2,   // B followed by a type and a width digit
    eText = 3,        // A in a one-byte field, C, I, R, S
    eTwoByteText = 4, // A in a field marked as two-byte text
    eUnconverted = 5, // X
    eUnsupported = 6
};

// ParseUnsigned the C library's way, for any bytes; ParseUnsigned itself reads plain digits in line.
std::optional<std::uint32_t> ParseUnsignedInFull(Bytes bytes);
// A decimal number of a fixed width (at most 11 bytes) of the leader or the directory, read as the C
// library's strtoul reads it with a 32-bit unsigned long: leading blanks and a sign pass, and every byte
// of the width must be taken. Empty when nothing converts or bytes are left over.
inline std::optional<std::uint32_t> ParseUnsigned(Bytes bytes)
{
    // Directory numbers are nearly always plain digits and are read for every record: in line.
    if (!bytes.empty() && bytes.size() <= 9)
    {
        std::uint32_t value = 0;
        for (const std::byte b : bytes)
        {
            const unsigned digit = std::to_integer<unsigned>(b) - '0';
            if (digit > 9)
                return ParseUnsignedInFull(bytes);
            value = value * 10 + digit;
        }
        return value;
    }
    return ParseUnsignedInFull(bytes);
}

// Equality of the short texts the reader compares all the time (tags, labels), without a library call.
inline bool SameText(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    if (a.size() == 4) // tags and labels of chart cells
    {
        std::uint32_t x = 0, y = 0;
        std::memcpy(&x, a.data(), 4);
        std::memcpy(&y, b.data(), 4);
        return x == y;
    }
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

// A tag or label of 1 to 7 bytes as one number (its bytes and its length), so that texts are equal exactly
// when their numbers are; 0 for an empty or longer text.
inline std::uint64_t PackText(std::string_view text)
{
    if (text.size() == 4) // tags and labels of chart cells
    {
        std::uint32_t x = 0;
        std::memcpy(&x, text.data(), 4);
        return (std::uint64_t(4) << 56) | x;
    }
    if (text.empty() || text.size() > 7)
        return 0;
    std::uint64_t key = std::uint64_t(text.size()) << 56;
    for (std::size_t i = 0; i < text.size(); ++i)
        key |= std::uint64_t(static_cast<unsigned char>(text[i])) << (8 * i);
    return key;
}

// True when the tag has exactly as many characters as the tag bytes and each equals its byte.
inline bool TagEquals(std::string_view tag, Bytes bytes)
{
    return SameText(tag, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Reads up to the first unit or field terminator, or all the bytes when none comes; returns the count
// read plus one for the terminator, so a caller comparing it with the bytes it had sees whether anything
// follows.
std::size_t ReadDelimitedText(std::string& text, Bytes bytes);

inline std::string_view AsChars(Bytes bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// One-byte texts of the file (tags, names, descriptors, formats) as text.
QString DecodeText(std::string_view bytes);
} // namespace iso8211
