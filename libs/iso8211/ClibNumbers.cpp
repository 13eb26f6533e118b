/*
 * Converts text to 32-bit integers and to doubles, whatever the platform's width of long or the
 * process locale. Both integer readers go through Scan, which gathers sign, magnitude, an overflow
 * flag and the character count without knowing the target type; each reader then applies its own
 * range rule. StrtodC skips white space and takes the sign itself, leaves the digits to from_chars
 * and turns to the C library just for results out of range.
 */
#include "iso8211/ClibNumbers.h"

#include <charconv>
#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <string>
#include <cmath>
#include <limits>

namespace iso8211
{
namespace
{
bool IsSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

int DigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    // 99 lies above the largest base, 36, so the test against the base also stops the scan at a
    // character that is no digit.
    return 99;
}

struct SScan
{
    std::uint64_t magnitude = 0; // saturated just above 2^32
    bool negative = false;
    bool overflow = false;
    std::size_t consumed = 0;
};

SScan Scan(std::string_view text, int base)
{
    SScan scan;
    std::size_t i = 0;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        scan.negative = text[i++] == '-';
    // The prefix counts only with a hexadecimal digit behind it. In "0x" the 0 is therefore read
    // as a digit by itself and the scan stops at the x, with one character consumed.
    const bool hexPrefix = i + 2 < text.size() && text[i] == '0' &&
                           (text[i + 1] == 'x' || text[i + 1] == 'X') && DigitValue(text[i + 2]) < 16;
    if (base == 0)
        base = hexPrefix ? 16 : (i < text.size() && text[i] == '0' ? 8 : 10);
    if (base == 16 && hexPrefix)
        i += 2;
    if (base < 2 || base > 36)
        return scan;
    const std::size_t first = i;
    // Clamping at 2^33 keeps the next step, at most 2^33 * 36 + 35, within 64 bits, so digits can
    // be taken without end.
    constexpr std::uint64_t kLimit = std::uint64_t(1) << 33;
    while (i < text.size() && DigitValue(text[i]) < base)
    {
        scan.magnitude = scan.magnitude * static_cast<std::uint64_t>(base) +
                         static_cast<std::uint64_t>(DigitValue(text[i]));
        if (scan.magnitude > kLimit)
        {
            scan.magnitude = kLimit;
            scan.overflow = true;
        }
        ++i;
    }
    // With no digit, the white space and sign already passed don't count either.
    scan.consumed = i == first ? 0 : i;
    return scan;
}
} // namespace

std::uint32_t Strtoul32(std::string_view text, int base, std::size_t& consumed)
{
    const SScan scan = Scan(text, base);
    consumed = scan.consumed;
    if (consumed == 0)
        return 0;
    // The range is checked on the magnitude before the sign applies: "-4294967296" saturates to
    // 4294967295, while "-4294967295" fits and wraps to 1.
    if (scan.overflow || scan.magnitude > std::numeric_limits<std::uint32_t>::max())
        return std::numeric_limits<std::uint32_t>::max();
    const auto value = static_cast<std::uint32_t>(scan.magnitude);
    return scan.negative ? static_cast<std::uint32_t>(0u - value) : value;
}

std::int32_t Strtol32(std::string_view text, int base, std::size_t& consumed)
{
    const SScan scan = Scan(text, base);
    consumed = scan.consumed;
    if (consumed == 0)
        return 0;
    constexpr std::uint64_t kMax = std::numeric_limits<std::int32_t>::max();
    if (scan.negative)
    {
        if (scan.overflow || scan.magnitude > kMax + 1)
            return std::numeric_limits<std::int32_t>::min();
        // Negated in 64 bits, since the magnitude 2147483648 has no positive int32_t.
        return static_cast<std::int32_t>(-static_cast<std::int64_t>(scan.magnitude));
    }
    if (scan.overflow || scan.magnitude > kMax)
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(scan.magnitude);
}
double StrtodC(std::string_view text, std::size_t& consumed)
{
    consumed = 0;
    std::size_t i = 0;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    if (i < text.size() && text[i] == '-')
        return 0; // from_chars would take a second sign
    auto format = std::chars_format::general;
    std::size_t start = i;
    if (i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
        (DigitValue(text[i + 2]) < 16 || text[i + 2] == '.'))
    {
        // from_chars takes no "0x" in its hex format, so it starts behind the prefix.
        format = std::chars_format::hex;
        start = i + 2;
    }
    double value = 0;
    const auto [end, error] = std::from_chars(text.data() + start, text.data() + text.size(), value, format);
    if (end == text.data() + start)
    {
        if (format == std::chars_format::hex)
        {
            consumed = i + 1; // the 0 before the x
            return negative ? -0.0 : 0.0;
        }
        return 0;
    }
    consumed = static_cast<std::size_t>(end - text.data());
    if (error == std::errc::result_out_of_range)
    {
        // from_chars leaves the value alone; the C library's own reading says whether it over- or
        // underflowed.
        static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t{});
        // The copy gives strtod_l a terminated string of just the matched characters; the sign
        // stays outside and is applied below.
        const std::string copy(text.substr(i, consumed - i));
        value = std::fabs(strtod_l(copy.c_str(), nullptr, c));
    }
    return negative ? -value : value;
}
} // namespace iso8211
