#include "mfcx/NumberText.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace mfcx
{
namespace
{
constexpr int kMaxWidth = 19;

// Writes the text right-aligned into the end of buffer and returns where it starts.
char16_t* WriteDigits(char16_t* end, int value, int width)
{
    // The magnitude as unsigned, so that the most negative int has one too.
    unsigned magnitude = value < 0 ? 0u - unsigned(value) : unsigned(value);
    char16_t* p = end;
    do
    {
        *--p = char16_t(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    // A negative value is outside the callers' contract; it still reads as a number: the sign goes in
    // front of the zeros, as printf's "%0*d" writes it.
    const int limit = std::clamp(width, 0, kMaxWidth) - (value < 0 ? 1 : 0);
    while (end - p < limit)
        *--p = u'0';
    if (value < 0)
        *--p = u'-';
    return p;
}
} // namespace

int CountIntegerDigits(double x) noexcept
{
    const double magnitude = std::fabs(x);
    if (!(magnitude >= 1))
        return 0;
    const double digits = std::ceil(std::log10(magnitude));
    return digits >= double(INT_MAX) ? INT_MAX : int(digits);
}

QString& FormatIntZeroPadded(QString& out, int value, int width)
{
    char16_t buffer[kMaxWidth + 2];
    char16_t* const end = buffer + std::size(buffer);
    const char16_t* start = WriteDigits(end, value, width);
    out.setUnicode(reinterpret_cast<const QChar*>(start), end - start);
    return out;
}

void AppendIntZeroPadded(QString& out, int value, int width)
{
    char16_t buffer[kMaxWidth + 2];
    char16_t* const end = buffer + std::size(buffer);
    const char16_t* start = WriteDigits(end, value, width);
    out.append(reinterpret_cast<const QChar*>(start), end - start);
}
} // namespace mfcx
