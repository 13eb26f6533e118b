// Arbitrary bytes as a type library: no crash, and an accepted library writes back to the same bytes.
#include "com/TypeLibData.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (const auto library = com::ReadTypeLib(bytes))
    {
        if (com::WriteTypeLib(*library) != bytes)
            std::abort();
    }
    (void)com::FindTypeLib(bytes);
    return 0;
}
