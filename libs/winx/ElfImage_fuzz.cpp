// Arbitrary bytes into the ELF reader: no read outside the bytes; a note found lies inside them.
#include "winx/ElfImage.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    winx::CElfImage elf;
    if (!elf.Parse({data, size}))
        return 0;
    const auto note = elf.FindNote("Pellmark", 16);
    if (!note.empty() && (note.data() < data || note.data() + note.size() > data + size))
        std::abort();
    if (std::size_t(elf.GetNeeded().size()) > winx::CElfImage::kMaxEntries)
        std::abort();
    return 0;
}
