#include "pmx/NumberText.h"

#include "pmx/LocaleProvider.h"

#include <QList>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

using namespace Qt::StringLiterals;

namespace pmx
{
namespace
{
// The locale database writes the number of decimals with at most two digits; more is a caller's
// mistake and would only grow huge texts.
constexpr UINT kMaxDecimals = 99;

// A double has at most 1074 fraction digits that are not zero.
constexpr int kMaxPrintedDecimals = 1100;

// The leading decimal integer of a locale text, 0 when there is none ("3;0" gives 3).
UINT LeadingNumber(const QString& text)
{
    UINT value = 0;
    for (QChar c : text)
    {
        if (c < u'0' || c > u'9' || value > 100000)
            break;
        value = value * 10 + UINT(c.unicode() - u'0');
    }
    return value;
}

// The shortest plain decimal text that reads back as the value ("0.45", "12345"); "nan" or "inf" for
// values that are no number.
QString PlainDecimal(double value)
{
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return QString::fromLatin1(buffer, result.ec == std::errc() ? result.ptr - buffer : 0);
}

// As printf's "%.*f", without the C locale's decimal separator.
std::string PrintFixed(double value, int decimals)
{
    std::string buffer(size_t(decimals) + 330, '\0');
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::fixed, decimals);
    buffer.resize(result.ec == std::errc() ? size_t(result.ptr - buffer.data()) : 0);
    return buffer;
}

// The run time's texts for values that are no number.
QString NonFiniteText(double value)
{
    if (std::isnan(value))
    {
        const bool quiet = (std::bit_cast<std::uint64_t>(value) & (std::uint64_t(1) << 51)) != 0;
        return quiet ? u"-1.#IND"_s : u"1.#IND"_s;
    }
    return value < 0 ? u"-1.#INF"_s : u"1.#INF"_s;
}

// Inserts the thousands separator into a run of integer digits.
QString GroupDigits(const QString& digits, UINT grouping, const QString& separator)
{
    QList<int> sizes;
    for (UINT g = grouping; g != 0; g /= 10)
        sizes.prepend(int(g % 10));
    bool repeatLast = true;
    if (!sizes.isEmpty() && sizes.back() == 0)
    {
        sizes.pop_back();
        repeatLast = false;
    }
    if (sizes.isEmpty() || sizes.front() == 0)
        return digits;

    // Walk from the right, cutting groups off.
    QStringList groups;
    qsizetype end = digits.size();
    qsizetype next = 0;
    while (end > 0)
    {
        int size = 0;
        if (next < sizes.size())
            size = sizes[next++];
        else if (repeatLast)
            size = sizes.back();
        if (size <= 0 || size >= end)
        {
            groups.prepend(digits.left(end));
            break;
        }
        groups.prepend(digits.mid(end - size, size));
        end -= size;
    }
    return groups.join(separator);
}
} // namespace

void CLocaleNumberFormat::LoadLocale(LCID locale)
{
    const auto provider = GetLocaleProvider();
    NumDigits = LeadingNumber(provider->GetLocaleInfo(locale, LOCALE_IDIGITS));
    LeadingZero = provider->GetLocaleInfo(locale, LOCALE_ILZERO) == u"0" ? 0 : 1;
    Grouping = LeadingNumber(provider->GetLocaleInfo(locale, LOCALE_SGROUPING));
    DecimalSep = provider->GetLocaleInfo(locale, LOCALE_SDECIMAL);
    ThousandSep = provider->GetLocaleInfo(locale, LOCALE_STHOUSAND);
    NegativeOrder = LeadingNumber(provider->GetLocaleInfo(locale, LOCALE_INEGNUMBER));
    NegativeSign = provider->GetLocaleInfo(locale, LOCALE_SNEGATIVESIGN);
    if (NegativeSign.isEmpty())
        NegativeSign = u"-"_s;
}

QString GetNumberFormat(QStringView value, const CLocaleNumberFormat& format)
{
    if (format.NegativeOrder > 4 || format.NumDigits > kMaxDecimals)
        return {};

    // Parse: optional '-', digits, optional '.' and digits, at least one digit.
    qsizetype i = 0;
    const bool negative = !value.isEmpty() && value[0] == u'-';
    if (negative)
        ++i;
    QString digits; // integer and fraction digits together
    qsizetype integerDigits = 0;
    bool point = false;
    for (; i < value.size(); ++i)
    {
        const QChar c = value[i];
        if (c >= u'0' && c <= u'9')
        {
            digits += c;
            if (!point)
                ++integerDigits;
        }
        else if (c == u'.' && !point)
            point = true;
        else
            return {};
    }
    if (digits.isEmpty())
        return {};

    // Round half away from zero at the wanted number of decimals, or pad with zeros.
    const qsizetype keep = integerDigits + qsizetype(format.NumDigits);
    if (digits.size() > keep)
    {
        const bool up = digits[keep] >= u'5';
        digits.truncate(keep);
        if (up)
        {
            qsizetype k = keep - 1;
            for (; k >= 0 && digits[k] == u'9'; --k)
                digits[k] = u'0';
            if (k >= 0)
                digits[k] = QChar(digits[k].unicode() + 1);
            else
            {
                digits.prepend(u'1');
                ++integerDigits;
            }
        }
    }
    else
        digits += QString(keep - digits.size(), u'0');

    QString integer = digits.left(integerDigits);
    const QString fraction = digits.mid(integerDigits);
    while (integer.size() > 1 && integer[0] == u'0')
        integer.remove(0, 1);
    if (integer.isEmpty())
        integer = u"0"_s;
    if (integer == u"0" && !fraction.isEmpty() && format.LeadingZero == 0)
        integer.clear();

    QString text = GroupDigits(integer, format.Grouping, format.ThousandSep);
    if (!fraction.isEmpty())
        text += format.DecimalSep + fraction;

    // A value that rounds to zero shows no sign: "-0" would claim a direction that is not shown.
    const bool showsNonZero = std::any_of(digits.cbegin(), digits.cend(), [](QChar c) { return c != u'0'; });
    if (!negative || !showsNonZero)
        return text;
    const QString sign = format.NegativeSign.isEmpty() ? u"-"_s : format.NegativeSign;
    switch (format.NegativeOrder)
    {
    case 0:
        return u'(' + text + u')';
    case 1:
        return sign + text;
    case 2:
        return sign + u' ' + text;
    case 3:
        return text + sign;
    default:
        return text + u' ' + sign;
    }
}

QString FormatNumberWhole(double value, LCID locale)
{
    CLocaleNumberFormat format(locale);
    format.NumDigits = 0;
    // The value's exact shortest text, so that it is rounded once: through one printed decimal, 2.46
    // would become 2.5 and then 3.
    return GetNumberFormat(PlainDecimal(value), format);
}

QString FormatNumber(double value, int decimals, LCID locale)
{
    if (!std::isfinite(value))
        return NonFiniteText(value);
    CLocaleNumberFormat format(locale);
    if (decimals != -1)
        format.NumDigits = UINT(decimals);
    return GetNumberFormat(PlainDecimal(value), format);
}

QString FormatNumberTrimmed(double value, int maxDecimals, LCID locale)
{
    if (!std::isfinite(value))
        return NonFiniteText(value);
    CLocaleNumberFormat format(locale);
    const int maximum = maxDecimals == -1 ? int(std::min<UINT>(format.NumDigits, kMaxDecimals)) : maxDecimals;
    // A negative precision prints six decimals, as printf's does.
    const std::string printed = PrintFixed(value, maximum < 0 ? 6 : std::min(maximum, kMaxPrintedDecimals));
    const auto point = printed.find('.');
    int n = 0;
    if (point != std::string::npos)
    {
        n = std::clamp(int(printed.size() - point - 1), 0, std::max(maximum, 0));
        while (n > 0 && printed[point + size_t(n)] == '0')
            --n;
    }
    format.NumDigits = UINT(n);
    return GetNumberFormat(QString::fromLatin1(printed), format);
}
} // namespace pmx
