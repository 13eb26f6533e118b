/*
 * Finds the headers, import names and version resource of an executable held in memory. Parse
 * calls ClassifyExe to locate the new header, checks that the headers and section table fit, and
 * stores offsets that the other methods then use without checking them again. Addresses inside the
 * image are turned into pointers by RvaToPointer, which also reports how far a reader may go. The
 * object keeps a span of the caller's bytes, not a copy, so the pointers it hands out depend on
 * that memory.
 */
#include "winx/PeImage.h"

#include <algorithm>

namespace winx
{
namespace
{
std::uint16_t Read16(const BYTE* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t Read32(const BYTE* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

constexpr std::size_t kFileHeaderSize = 20;
constexpr std::size_t kSectionHeaderSize = 40;
constexpr std::size_t kImportDescriptorSize = 20;
} // namespace

// Both outputs are set before the first check, so a refusal leaves the unknown kind and -1. A
// plain DOS program succeeds with headerOffset still -1.
bool ClassifyExe(std::span<const BYTE> image, int& kind, int& headerOffset)
{
    kind = kExeUnknownHeader;
    headerOffset = -1;
    if (image.size() < 64 || Read16(image.data()) != 0x5A4D)
        return false;
    // A relocation table starting below 64 marks a plain DOS program, whose bytes at 60 need not
    // be a header offset.
    if (Read16(image.data() + 24) < 64)
    {
        kind = kExeDos;
        return true;
    }
    const std::uint32_t offset = Read32(image.data() + 60);
    // The first comparison keeps the subtraction from wrapping. With 100 bytes, offset 96 passes
    // and 97 leaves 3 bytes, too few for a signature. The last one keeps the cast to int in range.
    if (offset > image.size() || image.size() - offset < 4 || offset > 0x7FFFFFFF)
        return false;
    headerOffset = static_cast<int>(offset);
    switch (Read16(image.data() + offset))
    {
    case 0x454C:
        kind = kExeLE;
        break;
    case 0x454E:
        kind = kExeNE;
        break;
    case 0x4558:
        kind = kExe4558;
        break;
    default:
        break;
    }
    if (Read32(image.data() + offset) == 0x00004550)
        kind = kExePE;
    return true;
}

bool CPeImage::Parse(std::span<const BYTE> image)
{
    *this = CPeImage();
    int kind = 0;
    int offset = -1;
    if (!ClassifyExe(image, kind, offset) || kind != kExePE)
        return false;
    const std::size_t nt = static_cast<std::size_t>(offset);
    // Signature and file header, then the optional header's magic.
    if (image.size() - nt < 4 + kFileHeaderSize + 2)
        return false;
    const BYTE* headers = image.data() + nt;
    const unsigned sections = Read16(headers + 6);
    const std::size_t optionalSize = Read16(headers + 20);
    const WORD magic = Read16(headers + 24);
    std::size_t directoryAt = 0;
    std::size_t countAt = 0;
    if (magic == kMagicPE32)
    {
        directoryAt = 120;
        countAt = 24 + 92;
    }
    else if (magic == kMagicPE32Plus)
    {
        directoryAt = 136;
        countAt = 24 + 108;
    }
    else
        return false;
    const std::size_t optionalEnd = 24 + optionalSize;
    const std::size_t tableEnd = optionalEnd + sections * kSectionHeaderSize;
    if (tableEnd > image.size() - nt)
        return false;
    // Only the directory entries that the optional header declares and holds count.
    unsigned count = 0;
    if (countAt + 4 <= optionalEnd)
    {
        // With a PE32 optional header of 224 bytes, optionalEnd is 248 and (248 - 120) / 8 = 16
        // entries fit, whatever larger number the file declares.
        const std::size_t held = optionalEnd > directoryAt ? (optionalEnd - directoryAt) / 8 : 0;
        count =
            static_cast<unsigned>(std::min<std::size_t>({Read32(headers + countAt), held, kDirectoryCount}));
    }
    // Members are set after the last check, so a failed Parse leaves the empty object assigned at
    // the start and IsValid is false.
    m_image = image;
    m_headers = headers;
    m_magic = magic;
    m_directoryOffset = nt + directoryAt;
    m_directoryCount = count;
    m_sectionOffset = nt + optionalEnd;
    m_sectionCount = sections;
    return true;
}

WORD CPeImage::GetFileCharacteristics() const
{
    return m_headers ? Read16(m_headers + 22) : 0;
}

DWORD CPeImage::GetDirectorySize(unsigned index) const
{
    if (index >= kDirectoryCount)
        return 0xFFFFFFFF;
    if (index >= m_directoryCount)
        return 0;
    return Read32(m_image.data() + m_directoryOffset + index * 8 + 4);
}

DWORD CPeImage::GetDirectoryAddress(unsigned index) const
{
    if (index >= m_directoryCount)
        return 0;
    return Read32(m_image.data() + m_directoryOffset + index * 8);
}

const BYTE* CPeImage::GetDirectoryData(unsigned index) const
{
    const DWORD address = GetDirectoryAddress(index);
    return address == 0 ? nullptr : RvaToPointer(address);
}

// A section has file bytes up to the smaller of its two sizes. With address 0x1000, virtual size
// 0x300, raw size 0x200 and raw offset 0x400, rva 0x1010 maps to offset 0x410 with 0x1F0 bytes
// available if the file reaches that far, while 0x1250 gives null. The sums use 64 bits because
// 32-bit ones could wrap.
const BYTE* CPeImage::RvaToPointer(DWORD rva, std::size_t* available) const
{
    if (available)
        *available = 0;
    for (unsigned i = 0; i < m_sectionCount; ++i)
    {
        const BYTE* section = m_image.data() + m_sectionOffset + i * kSectionHeaderSize;
        const std::uint64_t virtualSize = Read32(section + 8);
        const std::uint64_t virtualAddress = Read32(section + 12);
        const std::uint64_t rawSize = Read32(section + 16);
        const std::uint64_t rawOffset = Read32(section + 20);
        const std::uint64_t end = virtualAddress + std::min(virtualSize, rawSize);
        if (rva < virtualAddress || rva >= end)
            continue;
        const std::uint64_t at = rva - virtualAddress + rawOffset;
        if (at >= m_image.size())
            return nullptr; // the section claims bytes the file does not have
        if (available)
            *available = static_cast<std::size_t>(std::min<std::uint64_t>(end - rva, m_image.size() - at));
        return m_image.data() + at;
    }
    return nullptr;
}

// The directory's size is tested for zero but does not bound the walk; that is done by the bytes
// left in the section, an entry without a usable name, and kMaxImports.
QStringList CPeImage::GetImportNames() const
{
    QStringList names;
    if (GetDirectorySize(kImportDirectory) == 0)
        return names;
    std::size_t left = 0;
    const BYTE* descriptor = RvaToPointer(GetDirectoryAddress(kImportDirectory), &left);
    for (; descriptor && left >= kImportDescriptorSize && names.size() < qsizetype(kMaxImports);
         descriptor += kImportDescriptorSize, left -= kImportDescriptorSize)
    {
        const DWORD nameAddress = Read32(descriptor + 12);
        std::size_t room = 0;
        const BYTE* name = nameAddress ? RvaToPointer(nameAddress, &room) : nullptr;
        if (!name)
            break;
        const BYTE* end = std::find(name, name + room, BYTE(0));
        if (end == name + room)
            break; // the name runs off its section
        names.append(QString::fromLatin1(reinterpret_cast<const char*>(name), end - name));
    }
    return names;
}

std::span<const BYTE> CPeImage::FindVersionResource() const
{
    std::size_t size = 0;
    const BYTE* root = GetDirectorySize(kResourceDirectory) ? GetDirectoryData(kResourceDirectory) : nullptr;
    if (!root)
        return {};
    // Repeats the lookup for its length, which GetDirectoryData does not pass on. The tree is thus
    // bounded by the section, not by the declared directory size.
    RvaToPointer(GetDirectoryAddress(kResourceDirectory), &size);
    const std::span<const BYTE> tree(root, size);

    // Three levels: type, name, language; entries point at subdirectories by offsets from the tree's start.
    std::size_t table = 0;
    for (int level = 0; level < 3; ++level)
    {
        if (table > tree.size() || tree.size() - table < 16)
            return {};
        const std::size_t entries = std::size_t(Read16(&tree[table + 12])) + Read16(&tree[table + 14]);
        if (entries == 0 || (tree.size() - table - 16) / 8 < entries)
            return {};
        std::size_t chosen = 0;
        bool found = false;
        for (std::size_t e = 0; e < entries && !found; ++e)
        {
            const BYTE* entry = &tree[table + 16 + e * 8];
            const std::uint32_t id = Read32(entry);
            const std::uint32_t target = Read32(entry + 4);
            const bool wanted = level == 0 ? id == 16 : true;
            const bool isTable = (target & 0x80000000u) != 0;
            if (!wanted)
                continue;
            // Types and names must lead to another table, languages to a data entry; the high bit
            // of the target tells which.
            if (isTable != (level < 2))
                return {};
            chosen = target & 0x7FFFFFFFu;
            found = true;
        }
        if (!found)
            return {};
        table = chosen;
    }
    // The data entry: address and size of the block.
    if (table > tree.size() || tree.size() - table < 16)
        return {};
    // Unlike the offsets within the tree, this is a relative virtual address and may lie in
    // another section.
    const DWORD dataAddress = Read32(&tree[table]);
    const DWORD dataSize = Read32(&tree[table + 4]);
    std::size_t room = 0;
    const BYTE* data = RvaToPointer(dataAddress, &room);
    if (!data || room < dataSize)
        return {};
    return {data, dataSize};
}
} // namespace winx
