/*
 * Decodes the first characters of a station's data string into a flag, a method code and a
 * quality. The quality parse builds on the prefix parse.
 */
#include "core/StationData.h"

namespace hv
{
namespace
{
// The value of a base-36 digit, or -1.
int Base36Digit(QChar c)
{
    const char16_t code = c.unicode();
    if (code >= u'0' && code <= u'9')
        return code - u'0';
    if (code >= u'A' && code <= u'Z')
        return code - u'A' + 10;
    return -1;
}
} // namespace

SStationDataPrefix ParseStationDataPrefix(const QString& data)
{
    if (data.size() < 2)
        return {};
    const int method = Base36Digit(data[1]);
    if (method < 0)
        return {};
    return {method, data[0] != u'0'};
}

SStationDataQuality ParseStationDataQuality(const QString& data)
{
    if (data.size() < 3)
        return {};
    const SStationDataPrefix prefix = ParseStationDataPrefix(data);
    const int quality = Base36Digit(data[2]);
    // Character 1 is tested again because the prefix's default method 0 looks the same as a valid
    // "0".
    if (quality < 0 || Base36Digit(data[1]) < 0)
        return {};
    // "Y" is 34, even, so secondary.
    return {prefix.methodCode, prefix.flag, quality % 2 == 0};
}
} // namespace hv
