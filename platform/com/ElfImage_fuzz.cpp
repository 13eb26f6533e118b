// Arbitrary bytes as the start of a library file: no read outside them, whatever size the file claims.
#include "com/ElfImage.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView image(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    (void)com::IsLoadableElfImage(image, size);
    (void)com::IsLoadableElfImage(image, std::uint64_t(size) * 2);
    if (size > 0)
        (void)com::IsLoadableElfImage(image.first(static_cast<qsizetype>(size / 2)), size);
    return 0;
}
