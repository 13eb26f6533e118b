// Arbitrary bytes as a loader cache and as a modules.dep text: no crash, no read outside the bytes.
#include "winx/ModulePath.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)winx::LookUpLoaderCache(bytes, QStringLiteral("libc.so.6"));
    (void)winx::LookUpKernelModule(bytes, QStringLiteral("/m"), QStringLiteral("ext4"));
    return 0;
}
