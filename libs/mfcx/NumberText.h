#pragma once
// Digit counts and digit texts for the value formatters' numeric parts (hours, minutes, days, degrees)
// and for rounding to a number of significant digits.

#include <QString>

namespace mfcx
{
// 0 when |x| < 1, otherwise ceil(log10(|x|)): the digits before the decimal point, except that an exact
// power of ten counts one less (10 gives 1, 100 gives 2). A NaN gives 0, an infinity the int maximum.
int CountIntegerDigits(double x) noexcept;

// The decimal digits of value, left-padded with '0' to at least width characters (width at most 19);
// a value with more digits is never cut. Returns out.
QString& FormatIntZeroPadded(QString& out, int value, int width);

// The same text appended to out, for formatters that build a line part by part.
void AppendIntZeroPadded(QString& out, int value, int width);
} // namespace mfcx
