/*
 * Turns byte text into UTF-16 and back. Decoding first looks for a byte-order mark, and without
 * one a count of multi-byte sequences chooses between UTF-8 and Windows-1252. Encoding from a raw
 * pointer first settles the length and its upper limit in WideLength, then runs an encoder that
 * does no size check itself. The functions share no state, so their order does not matter.
 */
#include "win/CodePage.h"
#include "pmx/TextEncoding.h"

#include "win/FrameworkException.h"

#include <QStringDecoder>

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

namespace pmx
{
namespace
{
// units counts 16-bit units, so 2 * units bytes must be readable. Building each unit by shifts
// makes the result independent of the machine's byte order and of the alignment of bytes.
// Surrogates are copied without a pairing check.
QString DecodeUtf16(const unsigned char* bytes, qsizetype units, bool bigEndian)
{
    QString text(units, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (qsizetype i = 0; i < units; ++i)
    {
        const unsigned char a = bytes[2 * i];
        const unsigned char b = bytes[2 * i + 1];
        out[i] = bigEndian ? char16_t(a << 8 | b) : char16_t(b << 8 | a);
    }
    return text;
}

bool LooksLikeUtf8(const unsigned char* bytes, qsizetype count)
{
    // Continuation bytes still owed to the open sequence; a sequence counts as good only when this
    // comes back to 0.
    qsizetype pending = 0;
    qsizetype good = 0;
    qsizetype bad = 0;
    for (qsizetype i = 0; i < count; ++i)
    {
        const unsigned char b = bytes[i];
        if (pending > 0)
        {
            if (b >= 0x80 && b <= 0xBF)
            {
                if (--pending == 0)
                    ++good;
            }
            else
            {
                // The interrupting byte is used up here and not tried as a new lead: in C3 C3 A9
                // the second C3 is one error, and A9, now a stray, is another.
                pending = 0;
                ++bad;
            }
            continue;
        }
        // ASCII, C0, C1, FE and FF match no branch and so count neither for nor against.
        if (b >= 0xC2 && b <= 0xDF)
            pending = 1;
        else if (b >= 0xE0 && b <= 0xEF)
            pending = 2;
        else if (b >= 0xF0 && b <= 0xF7)
            pending = 3;
        else if (b >= 0xF8 && b <= 0xFB)
            pending = 4;
        else if (b >= 0xFC && b <= 0xFD)
            pending = 5;
        else if (b >= 0x80 && b <= 0xBF)
            ++bad;
    }
    // A sequence cut off by the end is an error, so a lone E9 scores 0 to 1 and is not taken for
    // UTF-8.
    if (pending > 0)
        ++bad;
    // Strictly greater: 11 good to 1 bad passes, 10 to 1 does not, and 0 to 0 fails, which is why
    // pure ASCII gives false.
    return good > 10 * bad;
}

// UTF-8 with every character kept: Qt's own conversion drops a leading U+FEFF, which is text here (a
// file's byte-order mark is its reader's to strip).
QString FromUtf8KeepingMarks(const char* bytes, qsizetype count)
{
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(bytes, count));
}

[[noreturn]] void ThrowInvalidCount()
{
    throw win::CInvalidArgException(QStringLiteral("The text is too long to convert."));
}

// The number of code units to convert: count, or up to the terminating zero when count is 0.
qsizetype WideLength(const char16_t* text, int count, int bytesPerUnit)
{
    if (count < 0)
        ThrowInvalidCount();
    qsizetype length = count;
    if (count == 0 && text != nullptr)
        length = std::char_traits<char16_t>::length(text);
    // Dividing the limit avoids overflow in a product. With 4 bytes per unit the largest accepted
    // length is 536870911.
    if (length > INT_MAX / bytesPerUnit)
        ThrowInvalidCount();
    // Null is answered last, so a null text with a negative or too large count still throws.
    return text == nullptr ? 0 : length;
}

QByteArray EncodeUtf8(const char16_t* text, qsizetype length)
{
    QByteArray bytes;
    // Enough for any text: a single unit takes at most 3 bytes, and a surrogate pair takes 4 for
    // its two units.
    bytes.reserve(length * 3);
    for (qsizetype i = 0; i < length; ++i)
    {
        char32_t c = text[i];
        // The test of i + 1 keeps a high surrogate in last place from reading past the end, and
        // ++i consumes the low half. D834 DD1E gives 0x10000 + 0xD000 + 0x11E = 0x1D11E.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        else if (c >= 0xD800 && c <= 0xDFFF)
            c = 0xFFFD;
        if (c < 0x80)
            bytes += char(c);
        else if (c < 0x800)
        {
            bytes += char(0xC0 | (c >> 6));
            bytes += char(0x80 | (c & 0x3F));
        }
        else if (c < 0x10000)
        {
            bytes += char(0xE0 | (c >> 12));
            bytes += char(0x80 | ((c >> 6) & 0x3F));
            bytes += char(0x80 | (c & 0x3F));
        }
        else
        {
            bytes += char(0xF0 | (c >> 18));
            bytes += char(0x80 | ((c >> 12) & 0x3F));
            bytes += char(0x80 | ((c >> 6) & 0x3F));
            bytes += char(0x80 | (c & 0x3F));
        }
    }
    return bytes;
}

bool IsUtf7Direct(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'\'' ||
           c == u'(' || c == u')' || c == u',' || c == u'-' || c == u'.' || c == u'/' || c == u':' ||
           c == u'?' || c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

bool IsBase64Character(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'+' ||
           c == u'/';
}

QByteArray EncodeUtf7(const char16_t* text, qsizetype length)
{
    static constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    QByteArray bytes;
    bytes.reserve(length * 3);
    bool shifted = false;
    std::uint32_t bits = 0;
    int bitCount = 0;
    const auto endShift = [&](bool dashNeeded)
    {
        // Fills the last Base64 digit with zero bits on the right; 2 or 4 bits can be left over
        // here.
        if (bitCount > 0)
            bytes += kBase64[(bits << (6 - bitCount)) & 0x3F];
        bits = 0;
        bitCount = 0;
        // The dash ends the run only where the next character could be read as part of it.
        if (dashNeeded)
            bytes += '-';
        shifted = false;
    };
    for (qsizetype i = 0; i < length; ++i)
    {
        const char16_t c = text[i];
        if (IsUtf7Direct(c))
        {
            // A literal dash needs the closing dash too, since a decoder swallows the first dash
            // after a run.
            if (shifted)
                endShift(IsBase64Character(c) || c == u'-');
            bytes += char(c);
        }
        else if (c == u'+' && !shifted)
            bytes += "+-";
        else
        {
            // Inside a run a plus also comes here and is encoded as Base64, so the run need not be
            // closed for it.
            if (!shifted)
            {
                bytes += '+';
                shifted = true;
            }
            // At most 4 bits wait from the unit before, so 20 bits are the most held here. U+00E9
            // gives the digits A and O and leaves 1001, which endShift pads to 100100, the digit
            // k.
            bits = (bits << 16) | c;
            bitCount += 16;
            while (bitCount >= 6)
            {
                bitCount -= 6;
                bytes += kBase64[(bits >> bitCount) & 0x3F];
            }
            // Drops the bits already written, which keeps the buffer from growing with the run.
            bits &= (1u << bitCount) - 1;
        }
    }
    if (shifted)
        endShift(true);
    return bytes;
}
} // namespace

bool LooksLikeUtf8(const char* bytes, int count)
{
    if (bytes == nullptr || count <= 0)
        return false;
    return LooksLikeUtf8(reinterpret_cast<const unsigned char*>(bytes), count);
}

QString DecodeText(const char* data, unsigned count)
{
    if (data == nullptr || count == 0)
        return {};
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    const qsizetype size = count;
    // Marks are tested before any guess. In the unit count, size / 2 drops an odd last byte and -
    // 1 takes off the mark: 5 bytes give 1 unit.
    if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE)
        return DecodeUtf16(bytes + 2, size / 2 - 1, false);
    if (size >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF)
        return DecodeUtf16(bytes + 2, size / 2 - 1, true);
    // The file's one mark goes; a second is a character of its text.
    if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        return FromUtf8KeepingMarks(data + 3, size - 3);
    if (!LooksLikeUtf8(bytes, size))
        return win::DecodeCp1252(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
    return FromUtf8KeepingMarks(data, size);
}

QString Utf8ToWide(const char* bytes, int count)
{
    if (count < 0)
        ThrowInvalidCount();
    if (bytes == nullptr)
        return {};
    return FromUtf8KeepingMarks(bytes, count == 0 ? qsizetype(std::strlen(bytes)) : count);
}

QByteArray WideToUtf8(const char16_t* text, int count)
{
    const qsizetype length = WideLength(text, count, 4);
    return EncodeUtf8(text, length);
}

QByteArray WideToUtf8(const QString& text)
{
    // The text knows its own length, so WideLength is not used: zero characters inside it are
    // encoded, and an empty text starts no search for a terminator.
    if (text.size() > INT_MAX / 4)
        ThrowInvalidCount();
    return EncodeUtf8(reinterpret_cast<const char16_t*>(text.utf16()), text.size());
}

std::string WideToUtf8String(const QString& text)
{
    return WideToUtf8(text).toStdString();
}

QByteArray WideToUtf7(const char16_t* text, int count)
{
    const qsizetype length = WideLength(text, count, 5);
    return EncodeUtf7(text, length);
}

std::string WideToUtf7String(const QString& text)
{
    if (text.size() > INT_MAX / 5)
        ThrowInvalidCount();
    return EncodeUtf7(reinterpret_cast<const char16_t*>(text.utf16()), text.size()).toStdString();
}
} // namespace pmx
