#pragma once
// Numbers that are stored or exchanged (settings records, archives, station records, XML, clipboard CSV)
// written and read without the C library's locale: always a decimal point, never a digit grouping, so a
// file written under one locale reads the same under any other. Numbers shown to a person go through the
// locale-aware formatters instead.
//
// Formatting mirrors printf in the "C" locale:
//   FormatDouble(v, 18)                                       "%.18g"
//   FormatDouble(v, 18, DoubleStyle::General, NanText::Upper) "%.18g", a NaN as "NAN"
//   FormatDouble(v, 3, DoubleStyle::Fixed)                    "%.3f"
//   FormatDouble(v, 6, DoubleStyle::Scientific)               "%e"
//   FormatInt(v)                                              "%d", "%u", "%lld", "%llu" by the type of v
//   FormatInt(v, 4)                                           "%04d"
//   FormatHex(v, 8)                                           "%08x" (a negative value as its unsigned bits)
//   FormatHex(v, 0, HexCase::Upper)                           "%X"
//
// Parsing accepts what the C library's wcstol/wcstoul/wcstod accept, and only when the number fills the
// whole text (no leading or trailing characters, white space included; TrimSpace first when the text
// may be padded):
//   ParseInt<T>    optional '+' or '-' (signed types; '+' only for unsigned types, where wcstoul would wrap
//                  a '-' around), decimal digits; with base 16 an optional "0x"/"0X" and hex digits of
//                  either case. A value outside T's range is refused rather than clamped.
//   ParseDouble    optional sign, digits with an optional decimal point (".5" and "5." too), optional
//                  exponent ("e"/"E", optional sign, digits); hexadecimal "0x1.8p3"; "inf", "infinity",
//                  "nan", "nan(chars)" in any letter case. A decimal value too large for a double gives
//                  +-infinity and one too small gives +-0, as wcstod does.
// Each has a QStringView overload (UTF-16 text; any non-ASCII character refuses it) and a std::string_view
// overload (bytes, e.g. UTF-8 from a file).

#include <QString>
#include <QStringView>

#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>

namespace env
{
// printf's %g, %f and %e.
enum class DoubleStyle
{
    General,
    Fixed,
    Scientific
};

// How a NaN is written: as printf does ("nan", "-nan"), or as the single text "NAN" of stored records.
enum class NanText
{
    Printf,
    Upper
};

enum class HexCase
{
    Lower,
    Upper
};

template <class T>
concept Integer = std::integral<T> && !std::same_as<std::remove_cv_t<T>, bool>;

// The double as printf("%.<precision><g|f|e>") writes it in the "C" locale. A negative precision means
// printf's default, 6. Infinities are written "inf" and "-inf".
QString FormatDouble(double value, int precision, DoubleStyle style = DoubleStyle::General,
                     NanText nan = NanText::Printf);

std::optional<double> ParseDouble(std::string_view text);
std::optional<double> ParseDouble(QStringView text);

// The text without the white space at either end, white space as QChar::isSpace defines it: the C
// library's iswspace set (space, \t \n \v \f \r and the Unicode space separators) plus U+0085 and the
// no-break spaces.
QStringView TrimSpace(QStringView text);

namespace detail
{
QString FormatSigned(std::int64_t value, int width);
QString FormatUnsigned(std::uint64_t value, int width);
QString FormatHex(std::uint64_t value, int width, HexCase letters);
std::optional<std::int64_t> ParseSigned(std::string_view text, int base);
std::optional<std::int64_t> ParseSigned(QStringView text, int base);
std::optional<std::uint64_t> ParseUnsigned(std::string_view text, int base);
std::optional<std::uint64_t> ParseUnsigned(QStringView text, int base);

template <Integer T, class Text> std::optional<T> ParseInteger(Text text, int base)
{
    if constexpr (std::is_signed_v<T>)
    {
        const auto v = ParseSigned(text, base);
        if (!v || *v < std::numeric_limits<T>::min() || *v > std::numeric_limits<T>::max())
            return std::nullopt;
        return static_cast<T>(*v);
    }
    else
    {
        const auto v = ParseUnsigned(text, base);
        if (!v || *v > std::numeric_limits<T>::max())
            return std::nullopt;
        return static_cast<T>(*v);
    }
}
} // namespace detail

// The value in decimal, left-padded with zeros (after any '-') to at least width characters.
template <Integer T> QString FormatInt(T value, int width = 0)
{
    if constexpr (std::is_signed_v<T>)
        return detail::FormatSigned(value, width);
    else
        return detail::FormatUnsigned(value, width);
}

// The value in hexadecimal without prefix, left-padded with zeros to at least width digits. A negative
// value is written as its unsigned bit pattern of T's width, as printf's %x does.
template <Integer T> QString FormatHex(T value, int width = 0, HexCase letters = HexCase::Lower)
{
    return detail::FormatHex(static_cast<std::make_unsigned_t<T>>(value), width, letters);
}

// base is 10 or 16.
template <Integer T> std::optional<T> ParseInt(QStringView text, int base = 10)
{
    return detail::ParseInteger<T>(text, base);
}

template <Integer T> std::optional<T> ParseInt(std::string_view text, int base = 10)
{
    return detail::ParseInteger<T>(text, base);
}
} // namespace env
