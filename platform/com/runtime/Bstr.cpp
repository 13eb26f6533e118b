// Strings with a length prefix, which a client frees although a server library made them.
#include "com/runtime/RuntimeShared.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace com
{
namespace runtime
{
// Lays out a 4-byte length, the data and two zero bytes, and returns a pointer to the data. Four
// bytes of text make a 10-byte block. Null bytes give zeroed data.
BSTR AllocBytes(const void* bytes, std::size_t byteCount)
{
    if (byteCount > std::numeric_limits<std::uint32_t>::max() - 8)
        return nullptr;
    auto* block = static_cast<char*>(std::malloc(4 + byteCount + 2));
    if (!block)
        return nullptr;
    const auto prefix = static_cast<std::uint32_t>(byteCount);
    std::memcpy(block, &prefix, 4);
    if (bytes)
        std::memcpy(block + 4, bytes, byteCount);
    else
        std::memset(block + 4, 0, byteCount);
    block[4 + byteCount] = 0;
    block[4 + byteCount + 1] = 0;
    return reinterpret_cast<BSTR>(block + 4);
}

BSTR CopyBstr(BSTR text)
{
    if (!text)
        return nullptr;
    // Copying by byte length keeps embedded nulls and an odd last byte.
    return AllocBytes(text, SysStringByteLen(text));
}
} // namespace runtime

using namespace runtime;

BSTR SysAllocString(const OLECHAR* text)
{
    if (!text)
        return nullptr;
    return AllocBytes(text, std::char_traits<char16_t>::length(text) * 2);
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT len)
{
    // Checked before doubling, so the byte count fits the 32-bit prefix.
    if (len > (std::numeric_limits<std::uint32_t>::max() - 8) / 2)
        return nullptr;
    return AllocBytes(text, std::size_t(len) * 2);
}

BSTR SysAllocStringByteLen(const char* bytes, UINT len)
{
    return AllocBytes(bytes, len);
}

void SysFreeString(BSTR text)
{
    // malloc returned the address of the prefix, four bytes earlier, and free needs that one.
    if (text)
        std::free(reinterpret_cast<char*>(text) - 4);
}

UINT SysStringByteLen(BSTR text)
{
    if (!text)
        return 0;
    std::uint32_t prefix;
    std::memcpy(&prefix, reinterpret_cast<const char*>(text) - 4, 4);
    return prefix;
}

UINT SysStringLen(BSTR text)
{
    // An odd last byte is not counted: 5 bytes give length 2.
    return SysStringByteLen(text) / 2;
}
} // namespace com
