#include "env/Numbers.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace env
{
namespace
{
QString FromAscii(const char* first, const char* last)
{
    return QString::fromLatin1(first, static_cast<qsizetype>(last - first));
}

// The ASCII form of a UTF-16 text, for the char-based converters; nothing when a character is not ASCII
// (no number form of the C library uses one). Short texts stay on the stack.
class AsciiText
{
public:
    AsciiText(const AsciiText&) = delete;
    AsciiText& operator=(const AsciiText&) = delete;

    explicit AsciiText(QStringView text)
    {
        char* out = m_small.data();
        if (static_cast<std::size_t>(text.size()) > m_small.size())
        {
            m_large.resize(static_cast<std::size_t>(text.size()));
            out = m_large.data();
        }
        for (qsizetype i = 0; i < text.size(); ++i)
        {
            const char16_t c = text[i].unicode();
            if (c >= 0x80)
                return;
            out[i] = static_cast<char>(c);
        }
        m_view = std::string_view(out, static_cast<std::size_t>(text.size()));
        m_ok = true;
    }

    bool Ok() const { return m_ok; }
    std::string_view View() const { return m_view; }

private:
    std::array<char, 64> m_small{};
    std::string m_large;
    std::string_view m_view;
    bool m_ok = false;
};

bool IsDigit(char c, int base)
{
    if (c >= '0' && c <= '9')
        return true;
    return base == 16 && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
}

bool HasHexPrefix(std::string_view text)
{
    return text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

// The digits of an unsigned number after any sign: from_chars alone would take a second sign or a
// "0x" prefix differently from wcstol.
std::optional<std::uint64_t> ParseMagnitude(std::string_view digits, int base)
{
    if (base != 10 && base != 16)
        return std::nullopt;
    if (base == 16 && HasHexPrefix(digits))
        digits.remove_prefix(2);
    if (digits.empty() || !IsDigit(digits.front(), base))
        return std::nullopt;
    std::uint64_t value = 0;
    const char* end = digits.data() + digits.size();
    const auto [ptr, ec] = std::from_chars(digits.data(), end, value, base);
    if (ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

// For a decimal or hexadecimal number that from_chars found out of range: whether it is too large (as
// opposed to too small). Such a number is far from 1, so the position of its first significant digit
// plus its exponent tells.
bool IsTooLarge(std::string_view number, bool hex)
{
    const char exponentMark = hex ? 'p' : 'e';
    std::int64_t magnitude = 0; // digits before the point, counted from the first significant one
    bool seenPoint = false;
    bool seenSignificant = false;
    std::size_t i = 0;
    for (; i < number.size(); ++i)
    {
        const char c = number[i];
        if (c == '.')
        {
            seenPoint = true;
            continue;
        }
        if ((c | 0x20) == exponentMark)
            break;
        const bool zero = c == '0';
        if (!seenSignificant && !zero)
            seenSignificant = true;
        if (!seenPoint && seenSignificant)
            ++magnitude;
        else if (seenPoint && !seenSignificant)
            --magnitude;
    }
    std::int64_t exponent = 0;
    if (i < number.size())
    {
        ++i;
        bool negative = false;
        if (i < number.size() && (number[i] == '+' || number[i] == '-'))
            negative = number[i++] == '-';
        for (; i < number.size(); ++i)
        {
            // Saturate: the answer only needs the sign of the sum.
            if (exponent < std::int64_t{1} << 40)
                exponent = exponent * 10 + (number[i] - '0');
        }
        if (negative)
            exponent = -exponent;
    }
    return (hex ? magnitude * 4 : magnitude) + exponent > 0;
}
} // namespace

QString FormatDouble(double value, int precision, DoubleStyle style, NanText nan)
{
    if (std::isnan(value) && nan == NanText::Upper)
        return QStringLiteral("NAN");
    if (precision < 0)
        precision = 6;
    const std::chars_format format = style == DoubleStyle::Fixed        ? std::chars_format::fixed
                                     : style == DoubleStyle::Scientific ? std::chars_format::scientific
                                                                        : std::chars_format::general;
    // The widest text is %f of the largest double: 309 digits, sign, point and the decimals.
    std::array<char, 400> small;
    std::vector<char> large;
    char* first = small.data();
    char* last = first + small.size();
    if (static_cast<std::size_t>(precision) + 340 > small.size())
    {
        large.resize(static_cast<std::size_t>(precision) + 340);
        first = large.data();
        last = first + large.size();
    }
    const auto result = std::to_chars(first, last, value, format, precision);
    return FromAscii(first, result.ptr);
}

std::optional<double> ParseDouble(std::string_view text)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-'))
    {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || text.front() == '+' || text.front() == '-')
        return std::nullopt;

    const bool hex = HasHexPrefix(text);
    if (hex)
    {
        text.remove_prefix(2);
        // Only digits or a point may follow the prefix: from_chars would also take "inf" and "nan" here.
        if (text.empty() || !(IsDigit(text.front(), 16) || text.front() == '.'))
            return std::nullopt;
    }
    double value = 0.0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] =
        std::from_chars(text.data(), end, value, hex ? std::chars_format::hex : std::chars_format::general);
    if (ptr != end)
        return std::nullopt;
    if (ec == std::errc::result_out_of_range)
        value = IsTooLarge(text, hex) ? HUGE_VAL : 0.0;
    else if (ec != std::errc())
        return std::nullopt;
    return negative ? -value : value;
}

std::optional<double> ParseDouble(QStringView text)
{
    const AsciiText ascii(text);
    if (!ascii.Ok())
        return std::nullopt;
    return ParseDouble(ascii.View());
}

QStringView TrimSpace(QStringView text)
{
    return text.trimmed();
}

namespace detail
{
QString FormatSigned(std::int64_t value, int width)
{
    if (value >= 0)
        return FormatUnsigned(static_cast<std::uint64_t>(value), width);
    // The magnitude of the most negative value does not fit the signed type.
    const std::uint64_t magnitude = 0 - static_cast<std::uint64_t>(value);
    return FormatUnsigned(magnitude, width - 1).prepend(u'-');
}

QString FormatUnsigned(std::uint64_t value, int width)
{
    std::array<char, 24> buffer;
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    const QString digits = FromAscii(buffer.data(), result.ptr);
    return digits.size() < width ? QString(width - digits.size(), u'0') + digits : digits;
}

QString FormatHex(std::uint64_t value, int width, HexCase letters)
{
    std::array<char, 24> buffer;
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, 16);
    QString digits = FromAscii(buffer.data(), result.ptr);
    if (letters == HexCase::Upper)
        digits = std::move(digits).toUpper();
    return digits.size() < width ? QString(width - digits.size(), u'0') + digits : digits;
}

std::optional<std::int64_t> ParseSigned(std::string_view text, int base)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-'))
    {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    const auto magnitude = ParseMagnitude(text, base);
    if (!magnitude)
        return std::nullopt;
    constexpr auto maxPositive = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (negative)
    {
        if (*magnitude > maxPositive + 1)
            return std::nullopt;
        return static_cast<std::int64_t>(0 - *magnitude);
    }
    if (*magnitude > maxPositive)
        return std::nullopt;
    return static_cast<std::int64_t>(*magnitude);
}

std::optional<std::int64_t> ParseSigned(QStringView text, int base)
{
    const AsciiText ascii(text);
    if (!ascii.Ok())
        return std::nullopt;
    return ParseSigned(ascii.View(), base);
}

std::optional<std::uint64_t> ParseUnsigned(std::string_view text, int base)
{
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    return ParseMagnitude(text, base);
}

std::optional<std::uint64_t> ParseUnsigned(QStringView text, int base)
{
    const AsciiText ascii(text);
    if (!ascii.Ok())
        return std::nullopt;
    return ParseUnsigned(ascii.View(), base);
}
} // namespace detail
} // namespace env
