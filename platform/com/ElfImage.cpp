/*
 * Checks the start of an ELF file against the running process and the file's size.
 * IsLoadableElfImage first compares the header with constants picked at compile time for the
 * machine, word size and byte order, then walks the program headers. Records are reached through
 * ReadAt, so an offset taken from the file gives false instead of a read outside the image.
 */
#include "com/ElfImage.h"

#include <elf.h>

#include <cstring>

namespace com
{
namespace
{
#if defined(__x86_64__)
constexpr std::uint16_t kOwnMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr std::uint16_t kOwnMachine = EM_AARCH64;
#elif defined(__i386__)
constexpr std::uint16_t kOwnMachine = EM_386;
#else
#error "the machine of ELF images this process loads is not known"
#endif

#if UINTPTR_MAX > 0xFFFFFFFFu
using ElfHeader = Elf64_Ehdr;
using ElfSegment = Elf64_Phdr;
constexpr unsigned char kOwnClass = ELFCLASS64;
#else
using ElfHeader = Elf32_Ehdr;
using ElfSegment = Elf32_Phdr;
constexpr unsigned char kOwnClass = ELFCLASS32;
#endif

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr unsigned char kOwnOrder = ELFDATA2LSB;
#else
constexpr unsigned char kOwnOrder = ELFDATA2MSB;
#endif

// The record at offset, copied out (the image need not be aligned); false when it does not fit.
template <class T> bool ReadAt(QByteArrayView image, std::uint64_t offset, T& out)
{
    const auto size = static_cast<std::uint64_t>(image.size());
    // Subtracting after the first test cannot wrap, as offset + sizeof(T) could. With 100 bytes
    // and offset 90, 10 remain, so a 64-byte record is refused.
    if (offset > size || size - offset < sizeof(T))
        return false;
    std::memcpy(&out, image.data() + offset, sizeof(T));
    return true;
}
} // namespace

bool IsLoadableElfImage(QByteArrayView image, std::uint64_t fileSize)
{
    ElfHeader header{};
    if (static_cast<std::uint64_t>(image.size()) > fileSize || !ReadAt(image, 0, header))
        return false;
    // The entry size must match because the loop below strides by sizeof(ElfSegment). PN_XNUM
    // means the real count is stored elsewhere, so it is refused.
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != kOwnClass ||
        header.e_ident[EI_DATA] != kOwnOrder || header.e_ident[EI_VERSION] != EV_CURRENT ||
        (header.e_type != ET_DYN && header.e_type != ET_EXEC) || header.e_machine != kOwnMachine ||
        header.e_phentsize != sizeof(ElfSegment) || header.e_phnum == 0 || header.e_phnum == PN_XNUM)
        return false;
    bool loads = false;
    for (std::uint64_t i = 0; i < header.e_phnum; ++i)
    {
        ElfSegment segment{};
        if (!ReadAt(image, std::uint64_t(header.e_phoff) + i * sizeof(ElfSegment), segment))
            return false;
        if (segment.p_type != PT_LOAD)
            continue;
        loads = true;
        const std::uint64_t offset = segment.p_offset, size = segment.p_filesz;
        // For a file of 4096 bytes, offset 4000 with size 100 fails, since 96 remain. Memory size
        // may exceed file size (zero-filled data) but not fall below it.
        if (offset > fileSize || size > fileSize - offset || segment.p_memsz < size)
            return false;
    }
    return loads;
}
} // namespace com
