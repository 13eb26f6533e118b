/*
 * Reads the library text one field at a time: Parse takes an offset, checks the line there against
 * the buffer and records its tag, data length and total size. A caller walks the text by adding
 * bytesRead to the offset until it reaches the buffer's length. Only the tag is decoded into a
 * string of its own. Refusals leave as env::CExceptionUser with the offset and further details.
 * Offsets are added in 64 bits, so a start near the 32-bit limit cannot wrap round.
 */
#include "s57/PresLibLine.h"

#include "env/Exception.h"
#include "win/CodePage.h"

#include <cstring>
#include <limits>

namespace s57
{
namespace
{
const QString kSourceFile = QStringLiteral(__FILE__);

[[noreturn]] void Fail(const char16_t* description, const QString& details, int line)
{
    throw env::CExceptionUser(QString::fromUtf16(description), details, kSourceFile, line);
}

// Item("length", 12) gives "length(12)", the form in which the failure details are put together.
QString Item(const char* name, std::uint64_t value)
{
    return QString::fromLatin1(name) + u'(' + QString::number(value) + u')';
}

// Blanks first, then digits up to the first other byte; no digits give 0. Five bytes hold at most 99999.
std::uint32_t ReadLength(const char* bytes)
{
    int i = 0;
    while (i < 5 && bytes[i] == ' ')
        ++i;
    std::uint32_t value = 0;
    for (; i < 5 && bytes[i] >= '0' && bytes[i] <= '9'; ++i)
        value = value * 10 + std::uint32_t(bytes[i] - '0');
    return value;
}
} // namespace

CPresLibBuffer::CPresLibBuffer(std::string_view text) : m_data(text.data())
{
    // Checked before the cast below, which would otherwise cut the length down silently.
    if (text.size() > std::numeric_limits<std::uint32_t>::max())
        throw env::CExceptionUser(QStringLiteral("Bad presentation library - too large"),
                                  Item("length", text.size()), kSourceFile, __LINE__);
    m_length = std::uint32_t(text.size());
}

bool CPresLibLine::HasTag(const char (&name)[5]) const
{
    // The empty test comes first: a blank line may have fewer than four bytes left in the buffer,
    // and data is null before the first Parse.
    return !tag.isEmpty() && std::memcmp(data, name, 4) == 0;
}

void CPresLibLine::Parse(const CPresLibBuffer& buffer, std::uint32_t start)
{
    tag.clear();
    fieldLength = 0;
    bytesRead = 0;
    const std::uint64_t n = buffer.GetLength();
    const std::uint64_t p = start;
    // Clamped to the buffer's end, so that a refused start leaves no pointer beyond it.
    data = buffer.GetData() + (p < n ? p : n);
    if (p >= n)
        Fail(u"Bad presentation library - start pos past end",
             Item("dwStartPos", p) + u' ' + Item("length", n), __LINE__);
    const char* bytes = buffer.GetData();
    // Blank lines are handled before the header check, which would refuse them among the last
    // eight bytes.
    if (bytes[p] == '\n')
    {
        bytesRead = 1;
        return;
    }
    if (p + 1 < n && bytes[p] == '\r' && bytes[p + 1] == '\n')
    {
        bytesRead = 2;
        return;
    }
    // p + 8 is the last header byte and must lie inside the buffer: "ABCD    0" passes at offset 0
    // and fails at 1.
    if (p + 8 >= n)
        Fail(u"Bad presentation library - start pos too near end",
             Item("dwStartPos", p) + u' ' + Item("length", n), __LINE__);
    tag = win::DecodeCp1252(bytes + p, 4);
    fieldLength = ReadLength(bytes + p + 4);
    std::uint64_t read = std::uint64_t(fieldLength) + kHeaderSize;
    // When the data stops exactly at the buffer's end there is no line end to check, which is how
    // an unfinished last line passes.
    if (p + read < n)
    {
        const std::uint64_t end = p + read;
        if (bytes[end] == '\r' && end + 1 < n && bytes[end + 1] == '\n')
            read += 2;
        else if (bytes[end] == '\n')
            read += 1;
        else
            Fail(u"Unexpected presentation library line ending",
                 Item("dwStartPos", p) + QStringLiteral(" _tag(") + tag + u')', __LINE__);
    }
    // At most 99999 + 9 + 2, so the cast loses nothing.
    bytesRead = std::uint32_t(read);
    if (p + read > n)
        Fail(u"Bad presentation library - data past end",
             Item("dwStartPos", p) + u' ' + Item("_bytesRead", read) + u' ' + Item("length", n), __LINE__);
}
int PresLibProgressShift(std::uint32_t length)
{
    // Gives 0 up to 2147483647 and 1 above it: 3000000000 becomes 1500000000.
    int shift = 0;
    while ((std::uint64_t(length) >> shift) > std::uint64_t(std::numeric_limits<int>::max()))
        ++shift;
    return shift;
}
} // namespace s57
