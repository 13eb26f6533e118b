// Arbitrary bytes into the executable-image readers: no read outside the bytes, and every answer points
// inside them.
#include "winx/PeImage.h"
#include "winx/VersionBlock.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// A broken promise ends in abort, which the fuzzer records as a crash; bytes that Parse refuses
// are a normal outcome.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const BYTE> bytes(data, size);
    // Testing n against size first keeps size - n from wrapping.
    const auto inside = [&](const BYTE* p, std::size_t n)
    { return p >= data && n <= size && p - data <= std::ptrdiff_t(size - n); };
    int kind = 0;
    int offset = -1;
    if (winx::ClassifyExe(bytes, kind, offset) && offset >= 0 && std::size_t(offset) + 4 > size)
        std::abort();
    winx::CPeImage pe;
    if (!pe.Parse(bytes))
        return 0;
    // Parse classifies the bytes itself, so its success must agree with the kind found above. The
    // 24 bytes are the signature and the file header.
    if (kind != winx::kExePE || !inside(pe.GetNtHeaders(), 24))
        std::abort();
    for (unsigned i = 0; i < winx::CPeImage::kDirectoryCount; ++i)
    {
        std::size_t available = 0;
        const BYTE* p = pe.RvaToPointer(pe.GetDirectoryAddress(i), &available);
        if (p && !inside(p, available))
            std::abort();
    }
    if (pe.GetImportNames().size() > qsizetype(winx::CPeImage::kMaxImports))
        std::abort();
    const std::span<const BYTE> version = pe.FindVersionResource();
    if (!version.empty() && !inside(version.data(), version.size()))
        std::abort();
    winx::VS_FIXEDFILEINFO fixed;
    // Only the reads matter here, so the result is dropped; an empty span is passed on as well.
    winx::ReadFixedFileInfo(version, fixed);
    return 0;
}
