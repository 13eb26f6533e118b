#pragma once
// Numbers as the user reads them: the locale's decimal separator, digit grouping and negative form.
// Every number a formatter, report or status pane shows goes through these; numbers that are stored or
// exchanged never do.

#include "win/Types.h"

#include <QString>
#include <QStringView>

namespace pmx
{
// A locale's number format: the fields of the Windows number format record, plus the locale's
// negative sign.
class CLocaleNumberFormat
{
public:
    // 0 decimals, no leading zero, grouping 3, no separators, negative order 1, no negative sign.
    CLocaleNumberFormat() = default;
    explicit CLocaleNumberFormat(LCID locale) { LoadLocale(locale); }

    // Reads the locale's settings through the current locale provider.
    void LoadLocale(LCID locale);

    UINT NumDigits = 0;
    UINT LeadingZero = 0;
    // Group sizes as decimal digits, lowest group first: 3 groups in threes, 32 is 3 then 2s, 30 is one
    // group of 3 and no more, 0 no grouping.
    UINT Grouping = 3;
    QString DecimalSep;
    QString ThousandSep;
    // 0 "(1.1)", 1 "-1.1", 2 "- 1.1", 3 "1.1-", 4 "1.1 -".
    UINT NegativeOrder = 1;
    QString NegativeSign;
};

// Lays out a plain decimal number text ("-1234.5678": optional '-', digits, optional '.' and digits) in
// the format: rounded half away from zero to NumDigits decimals (or padded with zeros), grouped, signed.
// Empty when the text is not such a number or the format is out of range.
QString GetNumberFormat(QStringView value, const CLocaleNumberFormat& format);

// The value as a whole number with the locale's grouping: 12,345.
QString FormatNumberWhole(double value, LCID locale);

// The value with that many decimals; -1 means the locale's number of decimals.
QString FormatNumber(double value, int decimals, LCID locale);

// The value with at most that many decimals (-1: the locale's number), trailing zeros of the fraction
// dropped: 2.5 stays 2.5, 2.0 becomes 2.
QString FormatNumberTrimmed(double value, int maxDecimals, LCID locale);
} // namespace pmx
