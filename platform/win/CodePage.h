#pragma once
// The legacy 8-bit code page (Windows-1252) that single-byte texts of old files and unmarked byte
// texts are read in. Our own table, so no build depends on a converter that has it.

#include <QString>

#include <cstddef>

namespace win
{
// Appends the bytes decoded from the code page. Bytes the code page leaves undefined (81, 8D, 8F, 90, 9D)
// become the control characters of the same value, as the system's converter makes them.
void AppendCp1252(QString& text, const char* bytes, std::size_t count);

inline QString DecodeCp1252(const char* bytes, std::size_t count)
{
    QString text;
    AppendCp1252(text, bytes, count);
    return text;
}
} // namespace win
