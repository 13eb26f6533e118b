// Arbitrary bytes through the text decoders and encoders: no crash; valid UTF-8 survives the trip to wide
// text and back, and valid wide text the trip to UTF-8 and back, every character kept (a leading U+FEFF
// too); any wide text survives the trip to UTF-7 and back.
#include "pmx/TextEncoding.h"

#include <QStringDecoder>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
int Base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// UTF-7 as the mail standard defines it, without checks: only what the encoder wrote comes here.
QString DecodeUtf7(const QByteArray& bytes)
{
    QString text;
    qsizetype i = 0;
    while (i < bytes.size())
    {
        const char c = bytes[i++];
        if (c != '+')
        {
            text += QChar(char16_t(static_cast<unsigned char>(c)));
            continue;
        }
        if (i < bytes.size() && bytes[i] == '-')
        {
            text += u'+';
            ++i;
            continue;
        }
        std::uint32_t bits = 0;
        int count = 0;
        while (i < bytes.size() && Base64Value(bytes[i]) >= 0)
        {
            bits = (bits << 6) | static_cast<std::uint32_t>(Base64Value(bytes[i++]));
            count += 6;
            if (count >= 16)
            {
                count -= 16;
                text += QChar(char16_t((bits >> count) & 0xFFFF));
            }
        }
        if (i < bytes.size() && bytes[i] == '-')
            ++i;
    }
    return text;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    const int count = static_cast<int>(size);
    pmx::DecodeText(bytes, static_cast<unsigned>(size));
    pmx::LooksLikeUtf8(bytes, count);
    if (size > 0)
    {
        const QString wide = pmx::Utf8ToWide(bytes, count);
        QStringDecoder strict(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        const QString checked = strict(QByteArrayView(bytes, count));
        if (!strict.hasError() && pmx::WideToUtf8(wide) != QByteArray(bytes, count))
            std::abort();
    }

    // The same bytes as UTF-16 units, unpaired surrogates and all.
    QString units(static_cast<qsizetype>(size / 2), Qt::Uninitialized);
    std::memcpy(units.data(), data, size / 2 * 2);
    const std::string utf7 = pmx::WideToUtf7String(units);
    for (const char c : utf7)
    {
        if (static_cast<unsigned char>(c) >= 0x80)
            std::abort();
    }
    if (DecodeUtf7(QByteArray::fromStdString(utf7)) != units)
        std::abort();
    const QByteArray utf8 = pmx::WideToUtf8(units);
    if (units.isValidUtf16() && pmx::Utf8ToWide(utf8.constData(), static_cast<int>(utf8.size())) != units)
        std::abort();
    return 0;
}
