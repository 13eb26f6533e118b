/*
 * Turns chart attribute values into the text of TE and TX instructions. FormatTextTE walks the
 * format once: it copies plain text, cuts out a conversion, takes the next attribute code, and
 * lets the catalogue type decide how the stored text is read. Heights, ranges and bearings are
 * converted before the number goes to AppendFormattedInt or AppendFormattedDouble, which parse the
 * conversion again strictly and share AppendPadded for sign and fill. FormatTextTX writes one
 * attribute or a literal, with no unit conversion. Results are appended to the caller's string,
 * and the state kept between calls is a per-thread cache of attribute types and a table of unit
 * abbreviations.
 */
#include "s57/draw/TextFormat.h"

#include "pvc/CharacterSubstitutionTable.h"
#include "pvc/Distance.h"
#include "s57/Catalogue.h"
#include "s57/Feature.h"
#include "s57/ListOfAttributes.h"
#include "s57/ListValue.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace s57
{
namespace
{
// Attribute whose text holds latitude and longitude, separated by a comma, as GetMidPointOfContext
// reads it.
constexpr int kMidPoint = 45108;
// Conversion text after the "%" that is still read; one more character and the text is refused.
constexpr qsizetype kMaxConversionLength = 18;

// Codes whose values FormatTextTE takes as metres and converts to heightUnit. The list is
// consulted for attributes of type eFloat, so a code of another type would have no effect here.
constexpr std::array kHeightCodes{5, 87, 88, 90, 95, 98, 99, 100, 101, 127, 145, 146, 174, 179, 181, 182, 183, 184, 186};
// Values of these codes are taken as nautical miles, hence the factor 1852 before conversion to
// rangeUnit.
constexpr std::array kRangeCodes{91, 177, 178};
// For these codes the number stays as it is; the degree text and the count of decimals may change.
constexpr std::array kBearingCodes{117, 136, 137, 20487, 20552, 20572, 20592, 20682, 20683};

template <std::size_t N>
bool IsIn(const std::array<int, N>& codes, int code)
{
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// ASCII digits only: QChar::isDigit also accepts digits of other scripts, for which subtracting
// '0' would give a wrong value.
bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The blanks of isspace in the "C" locale: space, and tab through carriage return.
bool IsSpace(QChar c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

// One parsed conversion. A precision of 0 and no precision at all mean different things, so
// hasPrecision must be asked before precision is used.
struct SConversion
{
    bool zero = false;
    int width = 0;
    bool hasPrecision = false;
    int precision = 0;
    char16_t letter = 0;
};

// "%", zeros (the flag), width, "." and precision, any "l", the letter; nothing else in between.
bool ParseConversion(QStringView text, SConversion& c)
{
    if (text.size() < 2 || text[0] != u'%')
        return false;
    // Index of the letter. The loops below stop before it, so the last character is taken as the
    // letter whatever it is, and the callers check it.
    const qsizetype end = text.size() - 1;
    qsizetype i = 1;
    const auto number = [&](int& value) {
        while (i < end && IsDigit(text[i]))
        {
            // Capped at 640 after each digit, so the next step reaches at most 6409 and a long run
            // of digits can't overflow the int. The final cut to 64 follows the loop.
            value = std::min(value * 10 + (text[i].unicode() - u'0'), kMaxTextFieldWidth * 10);
            ++i;
        }
        value = std::min(value, kMaxTextFieldWidth);
    };
    // Zeros must go before the width is read: "%005d" gives the flag and width 5.
    while (i < end && text[i] == u'0')
    {
        c.zero = true;
        ++i;
    }
    number(c.width);
    if (i < end && text[i] == u'.')
    {
        // A point without digits leaves precision at 0, as in C, so "%.f" writes no decimals.
        ++i;
        c.hasPrecision = true;
        number(c.precision);
    }
    while (i < end && text[i] == u'l')
        ++i;
    c.letter = text[end].unicode();
    // Anything left between the parts refuses the conversion: "%1.2.3f" stops at the second point,
    // and "%l5d" stops at the 5 because the width has to come before the "l".
    return i == end;
}

void AppendPadded(QString& out, const SConversion& c, bool negative, std::string_view body, bool zeroAllowed)
{
    // The sign counts towards the width. Blanks go before the sign and zeros after it, so -5
    // becomes "   -5" with "%5d" and "-0005" with "%05d". A body longer than the width is written
    // whole.
    const qsizetype length = static_cast<qsizetype>(body.size()) + (negative ? 1 : 0);
    const qsizetype fill = std::max<qsizetype>(0, c.width - length);
    if (fill > 0 && !(c.zero && zeroAllowed))
        out.resize(out.size() + fill, u' ');
    if (negative)
        out.append(u'-');
    if (fill > 0 && c.zero && zeroAllowed)
        out.resize(out.size() + fill, u'0');
    out.append(QLatin1StringView(body.data(), static_cast<qsizetype>(body.size())));
}

// Moves past leading blanks and a sign; true for a minus.
bool SkipBlanksAndSign(QStringView text, qsizetype& i)
{
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    // The increment consumes a plus as well as a minus; the comparison sees the character before
    // the step.
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        return text[i++] == u'-';
    return false;
}

// strtol in base 10 with a 32-bit long: blanks, a sign, digits; saturated; 0 when nothing converts.
int LeadingInt(QStringView text)
{
    qsizetype i = 0;
    const bool negative = SkipBlanksAndSign(text, i);
    std::int64_t value = 0;
    // The magnitude saturates at 2147483648, one more than the largest int, because the smallest
    // int needs it. A positive value is then cut to 2147483647. The 64-bit type leaves room for
    // the multiplication by ten before the cut.
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<int>::max()} + 1;
    for (; i < text.size() && IsDigit(text[i]); ++i)
        value = std::min(value * 10 + (text[i].unicode() - u'0'), kLimit);
    value = negative ? -value : std::min(value, kLimit - 1);
    return static_cast<int>(value);
}

// strtod in the "C" locale: blanks, a sign, then the longest number (decimal, exponent, inf, nan).
double LeadingDouble(QStringView text)
{
    qsizetype i = 0;
    const bool negative = SkipBlanksAndSign(text, i);
    // A second sign is not part of a number.
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        return 0;
    // from_chars reads narrow characters, so the text is copied up to the first non-ASCII one.
    // Characters after the first 512 are not read.
    std::array<char, 512> ascii;
    std::size_t length = 0;
    for (; i < text.size() && text[i].unicode() < 128 && length < ascii.size(); ++i)
        ascii[length++] = static_cast<char>(text[i].unicode());
    double value = 0;
    // from_chars knows neither blanks nor a plus, which is why they were skipped above. It ignores
    // the locale and stops at the first character that doesn't fit, so "12.76abc" gives 12.76.
    const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + length, value);
    if (error == std::errc::result_out_of_range)
    {
        // Too small gives 0, too large infinity, as strtod does.
        const std::string_view read(ascii.data(), static_cast<std::size_t>(end - ascii.data()));
        // The error doesn't say which end of the range was passed. With an exponent its sign
        // decides: "1e-400" is tiny, "1e999" huge. Without one, a number with only zeros before
        // the point is tiny.
        const std::size_t e = read.find_first_of("eE");
        const bool tiny = e != std::string_view::npos
                              ? e + 1 < read.size() && read[e + 1] == '-'
                              : read.substr(0, read.find('.')).find_first_not_of('0') == std::string_view::npos;
        value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    }
    else if (error != std::errc())
        value = 0;
    // Negating 0 keeps the sign, so the text "-0" is later written with its minus, as C does.
    return negative ? -value : value;
}

// A double as C converts it to int, but saturated instead of undefined beyond the range.
int TruncateToInt(double value)
{
    // NaN fails both comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan(value))
        return 0;
    if (value <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    if (value >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return static_cast<int>(value);
}

// Single precision, as a float argument would have been; beyond the float range it is infinite.
double ToSingle(double value)
{
    // Tested before the cast, since converting a double beyond the float range is undefined
    // behaviour.
    if (std::isfinite(value) && std::fabs(value) > static_cast<double>(std::numeric_limits<float>::max()))
        return std::copysign(std::numeric_limits<double>::infinity(), value);
    return static_cast<double>(static_cast<float>(value));
}

// Trailing zeros and then a trailing point go, when the number has a point.
void TrimZeros(QString& out, qsizetype from)
{
    // Without this test a whole number would lose its zeros, 100 becoming 1. The search starts at
    // from, so a point in text written earlier doesn't count.
    if (out.indexOf(u'.', from) < 0)
        return;
    qsizetype end = out.size();
    while (end > from && out[end - 1] == u'0')
        --end;
    if (end > from && out[end - 1] == u'.')
        --end;
    out.truncate(end);
}

// What a conversion letter asks for. The single kinds round through float first; the trimmed ones,
// from F and G, drop trailing zeros after formatting.
enum EKind
{
    eInt = 0,
    eSingle = 1,
    eDouble = 2,
    eText = 3,
    eSingleTrimmed = 4,
    eDoubleTrimmed = 5,
    eLiteral = 6
};

// The "l" matters for f and F alone. Other letters, among them a second "%", become literals,
// which are copied and use up no attribute.
EKind KindOf(QChar letter, bool isLong)
{
    switch (letter.unicode())
    {
    case u'd':
    case u'i': return eInt;
    case u'f': return isLong ? eDouble : eSingle;
    case u'g': return eDouble;
    case u's': return eText;
    case u'F': return isLong ? eDoubleTrimmed : eSingleTrimmed;
    case u'G': return eDoubleTrimmed;
    default: return eLiteral;
    }
}

// Guards the index into Abbreviation and the units passed to CDistance; a unit out of range leaves
// the value unconverted.
bool IsUnit(int unit)
{
    return unit >= 0 && unit < pvc::CDistance::UnitCount;
}

// The catalogue's rows never change once it is built, and the texts of a pass repeat a few codes.
int CachedAttributeType(int code)
{
    struct SEntry
    {
        int code = -1;
        int type = eNoRow;
    };
    // The low four bits of the code choose the slot, so 71 and 87 share slot 7 and displace each
    // other. That costs a new lookup, not a wrong type, because the full code is compared. Being
    // per thread, the cache needs no lock.
    thread_local std::array<SEntry, 16> cache;
    SEntry& entry = cache[static_cast<unsigned>(code) & 15u];
    if (entry.code != code)
        entry = {code, GetAttributeType(code)};
    return entry.type;
}

const QString& Abbreviation(int unit)
{
    // Filled once on first use, which C++ makes thread-safe. The reference handed out stays valid
    // because the table is not changed afterwards. Callers must have checked the unit with IsUnit.
    static const std::array<QString, pvc::CDistance::UnitCount> abbreviations = [] {
        std::array<QString, pvc::CDistance::UnitCount> texts;
        for (int u = 0; u < pvc::CDistance::UnitCount; ++u)
            texts[static_cast<std::size_t>(u)] = pvc::CDistance::GetUnitAbbreviation(u);
        return texts;
    }();
    return abbreviations[static_cast<std::size_t>(unit)];
}
} // namespace

bool AppendFormattedInt(QString& out, QStringView conversion, int value)
{
    SConversion c;
    if (!ParseConversion(conversion, c) || (c.letter != u'd' && c.letter != u'i'))
        return false;
    const bool negative = value < 0;
    // Negated as unsigned 64-bit, so the smallest int gives 2147483648 instead of overflowing.
    const std::uint64_t magnitude = negative ? std::uint64_t{0} - static_cast<std::uint64_t>(static_cast<std::int64_t>(value))
                                             : static_cast<std::uint64_t>(value);
    std::array<char, 96> buffer;
    // Digits start 64 places into the buffer, leaving room in front for the zeros of the largest
    // precision; the 32 places behind hold the longest 64-bit number.
    char* digits = buffer.data() + kMaxTextFieldWidth;
    char* end = std::to_chars(digits, buffer.data() + buffer.size(), magnitude).ptr;
    // C writes no digit for 0 with precision 0; the width still applies, so "%3.0d" gives three
    // blanks.
    if (c.hasPrecision && c.precision == 0 && magnitude == 0)
        end = digits;
    // The precision is the least number of digits; with it the zero flag does not apply.
    while (c.hasPrecision && end - digits < c.precision)
        *--digits = '0';
    AppendPadded(out, c, negative, std::string_view(digits, static_cast<std::size_t>(end - digits)), !c.hasPrecision);
    return true;
}

bool AppendFormattedDouble(QString& out, QStringView conversion, double value)
{
    SConversion c;
    if (!ParseConversion(conversion, c) || (c.letter != u'f' && c.letter != u'g'))
        return false;
    // signbit also sees the minus of -0.0, which a comparison with 0 would miss. NaN is written
    // without a sign.
    const bool negative = std::signbit(value) && !std::isnan(value);
    if (!std::isfinite(value))
    {
        AppendPadded(out, c, negative, std::isnan(value) ? "nan" : "inf", false);
        return true;
    }
    // The largest double in fixed notation with the largest precision fits.
    std::array<char, 400> buffer;
    // Without a precision C uses 6.
    const int precision = c.hasPrecision ? c.precision : 6;
    const auto format = c.letter == u'f' ? std::chars_format::fixed : std::chars_format::general;
    // The absolute value is converted, so that AppendPadded can put zeros between the sign and the
    // digits. For g, a precision of 0 counts as 1, as in C.
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::fabs(value), format,
                                      c.letter == u'g' ? std::max(precision, 1) : precision);
    if (result.ec != std::errc())
        return false;
    AppendPadded(out, c, negative, std::string_view(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data())),
                 true);
    return true;
}

bool FormatTextTE(QString& out, QStringView format, std::span<const int> codes, const CListOfAttributes& attributes,
                  const STextUnits& units)
{
    // Returning false does not clear out; a caller that rejects the text must drop what was
    // appended.
    if (format.isEmpty())
        return false;
    std::size_t nextCode = 0;
    qsizetype d = 0;
    const qsizetype n = format.size();
    out.reserve(out.size() + n + 16);
    while (d < n)
    {
        const qsizetype percent = format.indexOf(u'%', d);
        if (percent < 0)
        {
            out.append(format.mid(d));
            break;
        }
        out.append(format.mid(d, percent - d));
        qsizetype e = percent + 1;
        bool isLong = false;
        // Collects digits, points and "l" in whatever order; whether they form a valid conversion
        // is decided later by ParseConversion. The length is checked after each character, so 17
        // before the letter pass and the 18th refuses the text.
        while (e < n && (IsDigit(format[e]) || format[e] == u'.' || format[e] == u'l'))
        {
            isLong = isLong || format[e] == u'l';
            ++e;
            if (e - percent - 1 >= kMaxConversionLength)
                return false;
        }
        // The format ended before a letter came, so "abc%" is written as it stands.
        if (e == n)
        {
            out.append(format.mid(percent));
            break;
        }
        const EKind kind = KindOf(format[e], isLong);
        // At most 18 characters and the letter; changed in place for bearings and F and G.
        std::array<char16_t, 24> buffer{};
        const qsizetype length = e - percent + 1;
        std::copy_n(format.utf16() + percent, length, buffer.begin());
        const QStringView conversion(buffer.data(), length);
        d = e + 1;
        // A "%%" also comes here and stays two characters. Once the codes run out, the remaining
        // conversions are copied too: "%s %s" with one code gives "Alpha %s".
        if (kind == eLiteral || nextCode >= codes.size())
        {
            out.append(conversion);
            continue;
        }
        // The code is used up here, even if the conversion turns out to be malformed, so later
        // conversions keep their own attributes.
        const int code = codes[nextCode++];
        const char16_t* stored = nullptr;
        if (!attributes.FindValue(static_cast<std::uint32_t>(code), stored))
            return false;
        // A view into the attribute list's own text, which must stay unchanged while the view is
        // used.
        const QStringView text(stored, static_cast<qsizetype>(std::char_traits<char16_t>::length(stored)));
        const int type = CachedAttributeType(code);
        // Tested before the kind of conversion, so "%d" on an empty free text is refused as well.
        // Empty enumerated, integer and float values go on and read as 0.
        if (text.isEmpty() && (type == eList || type == eCodedString || type == eFreeText))
            return false;

        // The number of the value, or the text that a text conversion writes.
        bool isText = false;
        QString written;
        double number = 0;
        QString unitText;
        switch (type)
        {
        case eEnumerated:
            number = LeadingInt(text);
            if (kind == eText)
            {
                isText = true;
                written = GetEnumValueText(code, LeadingInt(text));
            }
            break;
        case eList:
            if (kind == eText)
            {
                isText = true;
                written = GetListValueText(code, CListValue(text.toString()));
            }
            else
                number = kind == eInt ? LeadingInt(text) : LeadingDouble(text);
            break;
        case eFloat:
        {
            number = LeadingDouble(text);
            // The format after the conversion, where a unit to be replaced may follow directly.
            const QStringView after = format.mid(d);
            if (IsIn(kHeightCodes, code) && units.heightUnit != 12 && IsUnit(units.heightUnit))
            {
                // Feet are whole feet, so that a depth reads as the chart in feet shows it.
                number = units.heightUnit == pvc::CDistance::Feet
                             ? std::round(number / 0.3048)
                             : pvc::CDistance(number, pvc::CDistance::Metres).GetValue(units.heightUnit);
                const QString& abbreviation = Abbreviation(units.heightUnit);
                if (after.startsWith(u'm'))
                {
                    // The abbreviation is held back until the number is written, while d already
                    // skips the "m" of the format.
                    unitText = abbreviation;
                    d += 1;
                }
                else if (after.startsWith(u" m"))
                {
                    unitText = u' ' + abbreviation;
                    d += 2;
                }
            }
            else if (IsIn(kRangeCodes, code) && units.rangeUnit != 12 && IsUnit(units.rangeUnit))
            {
                const double metres = number * 1852.0;
                // Statute miles are rounded to a tenth: 10 nautical miles are 18520 m, or 11.508
                // miles, and become 11.5. The format after a range is not touched.
                number = units.rangeUnit == pvc::CDistance::StatuteMiles
                             ? std::round(metres / 1609.344 * 10.0) / 10.0
                             : pvc::CDistance(metres, pvc::CDistance::Metres).GetValue(units.rangeUnit);
            }
            else if (IsIn(kBearingCodes, code))
            {
                if (units.alternativeStyle && after.startsWith(u" deg"))
                {
                    unitText = QStringLiteral("\u00B0");
                    d += 4;
                }
                if (units.oneDecimalBearings && conversion.startsWith(u"%03.0"))
                {
                    // Changes "%03.0lf" to "%05.1lf" in the buffer that conversion views, so 45
                    // gives "045.0" instead of "045". The width grows by two for the point and the
                    // decimal.
                    buffer[2] = u'5';
                    buffer[4] = u'1';
                }
            }
            if (kind == eText)
            {
                // A text conversion of a float uses "%g", six significant digits; its own width
                // and precision are ignored.
                AppendFormattedDouble(out, u"%g", number);
                out.append(unitText);
                continue;
            }
            if (kind == eInt)
                number = TruncateToInt(number);
            break;
        }
        case eInteger:
            number = LeadingInt(text);
            if (kind == eText)
            {
                // Writes the number read rather than the stored text, so "007" becomes "7".
                AppendFormattedInt(out, u"%d", LeadingInt(text));
                continue;
            }
            break;
        case eCodedString:
            if (kind == eText)
            {
                isText = true;
                const QString value = text.toString();
                // Starts as the stored text, which stands if the catalogue function leaves it
                // alone.
                written = value;
                FormatCodedStringValue(code, value, written);
            }
            else
                number = kind == eInt ? LeadingInt(text) : LeadingDouble(text);
            break;
        case eFreeText:
            if (kind == eText)
            {
                isText = true;
                written = text.toString();
            }
            else
                number = kind == eInt ? LeadingInt(text) : LeadingDouble(text);
            break;
        default:
            // Without a catalogue row there is no way to read the value.
            isText = kind == eText;
            break;
        }
        if (isText)
        {
            out.append(written);
            continue;
        }
        // Marks where this number begins, so that trimming can't reach text before it.
        const qsizetype start = out.size();
        // AppendFormattedDouble takes the small letters only. The change is made in the copy; the
        // format keeps the original letter for the fallback below.
        if (buffer[length - 1] == u'F' || buffer[length - 1] == u'G')
            buffer[length - 1] = static_cast<char16_t>(buffer[length - 1] + (u'a' - u'A'));
        // A plain "%f" shows float rounding: 0.1 with "%.10f" gives 0.1000000015.
        const bool formatted = kind == eInt ? AppendFormattedInt(out, conversion, TruncateToInt(number))
                                            : AppendFormattedDouble(out, conversion,
                                                                    kind == eSingle || kind == eSingleTrimmed
                                                                        ? ToSingle(number)
                                                                        : number);
        if (!formatted)
        {
            // A conversion C would not take is written as it stands, as the C library writes it.
            out.append(format.mid(percent, e - percent + 1));
            // Goes back to just after the letter, so a unit text skipped above is copied from the
            // format after all.
            d = e + 1;
            continue;
        }
        // Must come before the unit text, since zeros are trimmed from the end of out. The padding
        // was counted with them: "%5.1F" of 40 gives " 40.0", then " 40".
        if (kind == eSingleTrimmed || kind == eDoubleTrimmed)
            TrimZeros(out, start);
        out.append(unitText);
    }
    // Looks at the whole string, so text already in out before the call counts too.
    return !out.isEmpty();
}

bool FormatTextTX(QString& out, bool fromAttribute, int attributeCode, bool hasLiteral, const QString& literal,
                  const CListOfAttributes& attributes)
{
    if (fromAttribute)
    {
        const int type = GetAttributeType(attributeCode);
        const char16_t* stored = nullptr;
        // A type after eFreeText is refused before the value is looked up. Neither case falls back
        // to the literal.
        if (type > eFreeText || !attributes.FindValue(static_cast<std::uint32_t>(attributeCode), stored))
            return false;
        const QString text = BlockText(stored);
        switch (type)
        {
        case eEnumerated: out.append(GetEnumValueText(attributeCode, LeadingInt(text))); break;
        case eList: out.append(GetListValueText(attributeCode, CListValue(text))); break;
        case eCodedString:
        {
            QString written = text;
            FormatCodedStringValue(attributeCode, text, written);
            out.append(written);
            break;
        }
        // Numbers are copied as stored, so "12.340" keeps its last zero.
        default: out.append(text); break;
        }
    }
    else if (hasLiteral)
        out.append(literal);
    else
        return false;
    return !out.isEmpty();
}

bool GetMidPoint(const CFeature& feature, int& lat, int& lon)
{
    return GetMidPointOfContext(feature.GetAttributes(), lat, lon);
}

// Callers should set lat and lon beforehand, since a text without a comma answers true and leaves
// both unset.
bool GetMidPointOfContext(const CListOfAttributes& attributes, int& lat, int& lon)
{
    const char16_t* stored = nullptr;
    if (!attributes.FindValue(kMidPoint, stored))
        return false;
    const QString text = BlockText(stored);
    const qsizetype comma = text.indexOf(u',');
    if (comma >= 0)
    {
        lat = pvc::ParseInteger(text.left(comma), 10);
        lon = pvc::ParseInteger(text.mid(comma + 1), 10);
    }
    return true;
}
} // namespace s57
