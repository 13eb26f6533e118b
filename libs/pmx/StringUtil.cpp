/*
 * Independent helpers without shared state that cut text at separators, write bytes as hexadecimal
 * digits and decode Base64. Each works through its input once from front to back and appends to
 * its result.
 */
#include "pmx/StringUtil.h"

#include <array>

namespace pmx
{
void SplitString(const QString& text, const QString& separators, int mode, std::vector<QString>& parts)
{
    switch (mode)
    {
    case 0:
    case 2:
    {
        qsizetype start = 0;
        // i runs up to text.size() itself, so the end of the text closes the last part as a
        // separator would; an empty text therefore gives one empty part. The size test must come
        // first to keep text[i] in range.
        for (qsizetype i = 0; i <= text.size(); ++i)
        {
            if (i < text.size() && !separators.contains(text[i]))
                continue;
            const QString part = text.mid(start, i - start);
            parts.push_back(mode == 0 ? part.trimmed() : part);
            start = i + 1;
        }
        break;
    }
    case 1:
    {
        qsizetype i = 0;
        while (i < text.size())
        {
            while (i < text.size() && separators.contains(text[i]))
                ++i;
            const qsizetype start = i;
            while (i < text.size() && !separators.contains(text[i]))
                ++i;
            const QString token = text.mid(start, i - start).trimmed();
            // Trailing separators leave an empty token, and one of blanks only becomes empty by
            // trimming; both are dropped here.
            if (!token.isEmpty())
                parts.push_back(token);
        }
        break;
    }
    default:
        break;
    }
}

QString FormatHexBytes(const unsigned char* data, int count, bool group)
{
    // Checked before the view is built, which needs a size that is not negative and a pointer that
    // is not null when there are bytes.
    if (data == nullptr || count <= 0)
        return {};
    return FormatHexBytes(QByteArrayView(data, count), group);
}

QString FormatHexBytes(QByteArrayView data, bool group)
{
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    QString text;
    // Two digits per byte and at most one space per two bytes: 6 bytes reserve 15 characters and
    // use 14 when grouped.
    text.reserve(data.size() * 5 / 2);
    for (qsizetype i = 0; i < data.size(); ++i)
    {
        const auto byte = static_cast<unsigned char>(data[i]);
        text += QChar(kDigits[byte >> 4]);
        text += QChar(kDigits[byte & 0x0F]);
        if (group && i % 2 == 1 && i + 1 < data.size())
            text += u' ';
    }
    return text;
}

std::string Base64Decode(const std::string& text)
{
    // The table is computed at compile time; -1 marks characters outside the alphabet.
    static constexpr auto kValues = []
    {
        std::array<signed char, 256> values{};
        values.fill(-1);
        const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (int i = 0; i < 64; ++i)
            values[static_cast<unsigned char>(alphabet[i])] = static_cast<signed char>(i);
        return values;
    }();

    std::string bytes;
    bytes.reserve(text.size() / 4 * 3 + 2);
    unsigned bits = 0;
    int count = 0; // characters of the current group
    for (const char c : text)
    {
        // Must come before the lookup, where white space has the value -1 and would end the input.
        if (c == '\t' || c == '\n' || c == '\r' || c == ' ')
            continue;
        // The cast keeps the index within 0 to 255 where char is signed.
        const int value = kValues[static_cast<unsigned char>(c)];
        if (value < 0)
            break; // '=' and anything else outside the alphabet end the input
        // Each character adds 6 bits, so four make 24 bits or three bytes: "TWFu" gives 19, 22, 5,
        // 46, which is 0x4D616E, "Man".
        bits = (bits << 6) | unsigned(value);
        if (++count == 4)
        {
            bytes += char((bits >> 16) & 0xFF);
            bytes += char((bits >> 8) & 0xFF);
            bytes += char(bits & 0xFF);
            bits = 0;
            count = 0;
        }
    }
    // Two characters hold 12 bits, of which the low 4 are dropped: "TQ" gives 0x4D0 and so 0x4D,
    // "M". A single character has only 6 bits and yields nothing.
    if (count == 2)
        bytes += char((bits >> 4) & 0xFF);
    else if (count == 3)
    {
        // Three characters hold 18 bits; the low 2 are dropped.
        bytes += char((bits >> 10) & 0xFF);
        bytes += char((bits >> 2) & 0xFF);
    }
    return bytes;
}
} // namespace pmx
