/*
 * Decodes single bytes to UTF-16 by value, through a table for 0x80 to 0x9F.
 */
#include "win/CodePage.h"

namespace win
{
namespace
{
// 0x80-0x9F; the rest of the page is Latin-1.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
} // namespace

void AppendCp1252(QString& text, const char* bytes, std::size_t count)
{
    const qsizetype start = text.size();
    text.resize(start + static_cast<qsizetype>(count));
    char16_t* out = reinterpret_cast<char16_t*>(text.data()) + start;
    for (std::size_t i = 0; i < count; ++i)
    {
        // Without the unsigned cast, bytes from 0x80 up could be negative and miss the table. 0x80
        // takes entry 0, U+20AC; 0xE9 stays U+00E9.
        const auto b = static_cast<unsigned char>(bytes[i]);
        out[i] = b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : char16_t(b);
    }
}
} // namespace win
