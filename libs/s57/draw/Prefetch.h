#pragma once
// Asking for a draw object's memory ahead of its use: nodes lie scattered, written long before.

#include <cstddef>

namespace s57
{
// Asks for every cache line of an object, wherever it starts: one not aligned to the cache spans a line
// more than its size needs, and a field past the first line would still wait for memory. Write when the
// object is about to be written.
template <bool Write = false, class T> inline void PrefetchObject(const T* object) noexcept
{
    const char* p = reinterpret_cast<const char*>(object);
    for (std::size_t offset = 0; offset < sizeof(T); offset += 64)
        __builtin_prefetch(p + offset, Write ? 1 : 0);
    __builtin_prefetch(p + sizeof(T) - 1, Write ? 1 : 0);
}
} // namespace s57
