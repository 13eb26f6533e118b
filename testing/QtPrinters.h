#pragma once
// Readable failures: GoogleTest shows QString, QStringView and QByteArray values as quoted UTF-8 text
// instead of lists of character codes. The test build includes this header ahead of every test source,
// so no test includes it itself. Qt's classes live in the global namespace, where GoogleTest's
// argument-dependent lookup of PrintTo finds these overloads.

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstdio>
#include <ostream>

namespace zvtest
{
// Quotes, backslashes and control bytes escaped as a C string literal writes them. Bytes from 0x80 on
// are kept when the whole is UTF-8, so text stays readable, and escaped otherwise.
inline void PrintQuoted(const QByteArray& bytes, std::ostream* os)
{
    const bool utf8 = QString::fromUtf8(bytes).toUtf8() == bytes;
    *os << '"';
    for (const char c : bytes)
    {
        const auto byte = static_cast<unsigned char>(c);
        switch (c)
        {
        case '"':
            *os << "\\\"";
            break;
        case '\\':
            *os << "\\\\";
            break;
        case '\n':
            *os << "\\n";
            break;
        case '\r':
            *os << "\\r";
            break;
        case '\t':
            *os << "\\t";
            break;
        default:
            if (byte < 0x20 || byte == 0x7F || (byte >= 0x80 && !utf8))
            {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\x%02X", unsigned(byte));
                *os << escape;
            }
            else
            {
                *os << c;
            }
        }
    }
    *os << '"';
}
} // namespace zvtest

inline void PrintTo(QStringView text, std::ostream* os)
{
    zvtest::PrintQuoted(text.toUtf8(), os);
}

inline void PrintTo(const QString& text, std::ostream* os)
{
    zvtest::PrintQuoted(text.toUtf8(), os);
}

inline void PrintTo(const QByteArray& bytes, std::ostream* os)
{
    zvtest::PrintQuoted(bytes, os);
}
