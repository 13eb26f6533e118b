/*
 * Converts a GUID to its braced text and back. FormatGuid writes the numeric fields from the
 * highest digit down, and ParseGuid gathers sixteen bytes in text order and shifts them into the
 * fields, so neither depends on the host's byte order.
 */
#include "com/Guid.h"

namespace com
{
QString FormatGuid(const GUID& g)
{
    // By hand: a formatted print is many times dearer, and activation formats one for every look-up.
    static constexpr char16_t kDigits[] = u"0123456789abcdef";
    // 32 digits, 4 hyphens and 2 braces make 38; the text may start uninitialised because every
    // position is written below.
    QString text(38, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    const auto put = [&out](unsigned value, int digits)
    {
        // Starting at the top digit keeps leading zeros: 0x0020 with 4 digits uses shifts 12, 8,
        // 4, 0 and gives "0020".
        for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
            *out++ = kDigits[value >> shift & 0xF];
    };
    *out++ = u'{';
    put(g.Data1, 8);
    *out++ = u'-';
    put(g.Data2, 4);
    *out++ = u'-';
    put(g.Data3, 4);
    *out++ = u'-';
    put(g.Data4[0], 2);
    put(g.Data4[1], 2);
    *out++ = u'-';
    for (int i = 2; i < 8; ++i)
        put(g.Data4[i], 2);
    *out++ = u'}';
    return text;
}

std::optional<GUID> ParseGuid(QStringView text)
{
    if (text.size() != 38 || text[0] != u'{' || text[37] != u'}')
        return std::nullopt;
    std::uint8_t bytes[16];
    int n = 0;
    for (qsizetype i = 1; i < 37;)
    {
        // The groups between hyphens have even lengths (8, 4, 4, 4, 12), so a digit pair never
        // straddles a hyphen and exactly 16 bytes result.
        if (i == 9 || i == 14 || i == 19 || i == 24)
        {
            if (text[i] != u'-')
                return std::nullopt;
            ++i;
            continue;
        }
        int value = 0;
        for (int k = 0; k < 2; ++k, ++i)
        {
            const char16_t c = text[i].unicode();
            int d;
            if (c >= u'0' && c <= u'9')
                d = c - u'0';
            else if (c >= u'a' && c <= u'f')
                d = c - u'a' + 10;
            else if (c >= u'A' && c <= u'F')
                d = c - u'A' + 10;
            else
                return std::nullopt;
            value = value * 16 + d;
        }
        bytes[n++] = static_cast<std::uint8_t>(value);
    }
    GUID g;
    // Bytes 25 b0 98 8d become 0x25b0988d; widening to DWORD before the shift keeps a high first
    // byte out of the sign bit.
    g.Data1 = (DWORD(bytes[0]) << 24) | (DWORD(bytes[1]) << 16) | (DWORD(bytes[2]) << 8) | bytes[3];
    g.Data2 = static_cast<WORD>((bytes[4] << 8) | bytes[5]);
    g.Data3 = static_cast<WORD>((bytes[6] << 8) | bytes[7]);
    for (int i = 0; i < 8; ++i)
        g.Data4[i] = bytes[8 + i];
    return g;
}
} // namespace com
