/*
 * Reads an ELF image held in memory, of either word size and either byte order. Parse checks the
 * header, notes where the program and section tables are and has ReadDynamic collect the needed
 * libraries, the soname and the run paths; FindNote then searches the same tables for a note. The
 * object keeps a view of the caller's bytes and not a copy, so the buffer must outlive both the
 * object and the spans that FindNote returns. Offsets taken from the image are checked against its
 * size before they are read through.
 */
#include "winx/ElfImage.h"

#include <algorithm>

namespace winx
{
namespace
{
constexpr std::uint32_t kLoad = 1, kDynamic = 2, kNote = 4; // program header types
constexpr std::uint32_t kSectionNote = 7;                   // section header type
constexpr std::uint64_t kNeeded = 1, kStrTab = 5, kStrSz = 10, kSoname = 14, kRpath = 15, kRunpath = 29;
} // namespace

// Builds the value byte by byte, so neither alignment nor the host's byte order matters: bytes 12
// 34 (hex) give 0x1234 in a big-endian image and 0x3412 otherwise. There is no bounds check here;
// callers have to make sure that the range lies inside the image, and size may be at most 8.
std::uint64_t CElfImage::Read(std::size_t at, unsigned size) const
{
    std::uint64_t v = 0;
    for (unsigned i = 0; i < size; ++i)
    {
        const unsigned shift = m_bigEndian ? (size - 1 - i) * 8 : i * 8;
        v |= std::uint64_t(m_image[at + i]) << shift;
    }
    return v;
}

bool CElfImage::Inside(std::uint64_t offset, std::uint64_t size) const
{
    // Subtracting instead of adding keeps a huge offset or size from wrapping around. In an image
    // of 100 bytes, offset 90 with size 10 fits and with size 11 does not.
    return offset <= m_image.size() && size <= m_image.size() - offset;
}

bool CElfImage::Parse(std::span<const BYTE> image)
{
    *this = CElfImage();
    m_image = image;
    // 52 bytes is the whole 32-bit header, so the fixed offsets read below are inside; the 64-bit
    // header needs 64 and is tested again.
    if (image.size() < 52 || image[0] != 0x7F || image[1] != 'E' || image[2] != 'L' || image[3] != 'F')
        return false;
    if ((image[4] != 1 && image[4] != 2) || (image[5] != 1 && image[5] != 2))
        return false;
    // Byte 4 gives the word size and byte 5 the byte order. Both have to be known before the first
    // Read.
    m_is64 = image[4] == 2;
    m_bigEndian = image[5] == 2;
    if (m_is64)
    {
        if (image.size() < 64)
            return false;
        m_phoff = Read(32, 8);
        m_shoff = Read(40, 8);
        m_phentsize = unsigned(Read(54, 2));
        m_phnum = unsigned(Read(56, 2));
        m_shentsize = unsigned(Read(58, 2));
        m_shnum = unsigned(Read(60, 2));
    }
    else
    {
        m_phoff = Read(28, 4);
        m_shoff = Read(32, 4);
        m_phentsize = unsigned(Read(42, 2));
        m_phnum = unsigned(Read(44, 2));
        m_shentsize = unsigned(Read(46, 2));
        m_shnum = unsigned(Read(48, 2));
    }
    // Tables that do not fit are ignored rather than refusing the image: a stripped section table is common.
    if (m_phentsize < (m_is64 ? 56u : 32u) || !Inside(m_phoff, std::uint64_t(m_phentsize) * m_phnum))
        m_phnum = 0;
    if (m_shentsize < (m_is64 ? 64u : 40u) || !Inside(m_shoff, std::uint64_t(m_shentsize) * m_shnum))
        m_shnum = 0;
    m_valid = true;
    ReadDynamic();
    return true;
}

// Collects the names from the first dynamic segment that lies inside the image. It takes two
// passes over the entries, because a name is an offset into the string table and the entry that
// locates the table may come after those that use it.
void CElfImage::ReadDynamic()
{
    // Segment fields: type, file offset, virtual address, file size.
    const auto segment =
        [this](unsigned i, std::uint64_t& offset, std::uint64_t& address, std::uint64_t& size)
    {
        const std::size_t at = std::size_t(m_phoff + std::uint64_t(i) * m_phentsize);
        offset = m_is64 ? Read(at + 8, 8) : Read(at + 4, 4);
        address = m_is64 ? Read(at + 16, 8) : Read(at + 8, 4);
        size = m_is64 ? Read(at + 32, 8) : Read(at + 16, 4);
        return std::uint32_t(Read(at, 4));
    };
    // Turns a virtual address into a file offset through the loadable segments. With a segment at
    // file offset 0x1000 and address 0x401000, 0x401200 becomes 0x1200. The result is not yet
    // checked against the image.
    const auto toOffset = [&](std::uint64_t address, std::uint64_t& offset)
    {
        for (unsigned i = 0; i < m_phnum; ++i)
        {
            std::uint64_t o, a, s;
            if (segment(i, o, a, s) == kLoad && address >= a && address - a < s)
            {
                offset = o + (address - a);
                return true;
            }
        }
        return false;
    };
    for (unsigned i = 0; i < m_phnum; ++i)
    {
        std::uint64_t offset, address, size;
        if (segment(i, offset, address, size) != kDynamic || !Inside(offset, size))
            continue;
        const unsigned word = m_is64 ? 8 : 4;
        // An entry is a tag and a value of one word each, so 464 bytes hold 29 entries in a 64-bit
        // image. The cap bounds the work on an oversized segment.
        const std::uint64_t count = std::min<std::uint64_t>(size / (2 * word), kMaxEntries);
        std::uint64_t strtab = 0, strsz = 0;
        bool haveStrtab = false;
        for (std::uint64_t e = 0; e < count; ++e)
        {
            const std::size_t at = std::size_t(offset + e * 2 * word);
            const std::uint64_t tag = Read(at, word);
            if (tag == kStrTab)
                haveStrtab = toOffset(Read(at + word, word), strtab);
            else if (tag == kStrSz)
                strsz = Read(at + word, word);
            else if (tag == 0)
                break;
        }
        if (!haveStrtab || strtab >= m_image.size())
            return;
        // Cuts a stated size that runs past the image. Without a size entry it stays 0 and every
        // name comes out empty.
        strsz = std::min<std::uint64_t>(strsz, m_image.size() - strtab);
        const auto name = [&](std::uint64_t at) -> QString
        {
            if (at >= strsz)
                return {};
            const BYTE* begin = m_image.data() + strtab + at;
            const BYTE* end = m_image.data() + strtab + strsz;
            const BYTE* nul = std::find(begin, end, BYTE(0));
            if (nul == end)
                return {}; // a name must end inside the string table
            return QString::fromUtf8(reinterpret_cast<const char*>(begin), nul - begin);
        };
        for (std::uint64_t e = 0; e < count; ++e)
        {
            const std::size_t at = std::size_t(offset + e * 2 * word);
            const std::uint64_t tag = Read(at, word);
            const std::uint64_t value = Read(at + word, word);
            if (tag == 0)
                break;
            // Needed libraries are gathered in table order and empty names skipped; for the other
            // tags a later entry replaces an earlier one.
            if (tag == kNeeded)
            {
                const QString needed = name(value);
                if (!needed.isEmpty())
                    m_needed.append(needed);
            }
            else if (tag == kSoname)
                m_soname = name(value);
            else if (tag == kRpath)
                m_rpath = name(value);
            else if (tag == kRunpath)
                m_runpath = name(value);
        }
        return;
    }
}

// Walks the notes of one area. Each has three 4-byte words (name size, descriptor size, type),
// then the name and the descriptor, both padded. With an alignment of 4, a 4-byte name and a
// 20-byte descriptor take 12 + 4 + 20 = 36 bytes. A size that runs past the area ends the search
// with an empty span.
std::span<const BYTE> CElfImage::FindNoteIn(std::uint64_t offset, std::uint64_t size, std::uint64_t align,
                                            std::string_view owner, DWORD type) const
{
    if (!Inside(offset, size))
        return {};
    // The sizes come from 4-byte fields, so rounding up cannot overflow 64 bits; align must not be
    // 0.
    const auto pad = [align](std::uint64_t n) { return (n + align - 1) / align * align; };
    std::uint64_t at = offset;
    const std::uint64_t end = offset + size;
    for (std::size_t n = 0; n < kMaxEntries && end - at >= 12; ++n)
    {
        const std::uint64_t nameSize = Read(std::size_t(at), 4);
        const std::uint64_t descSize = Read(std::size_t(at) + 4, 4);
        const std::uint64_t noteType = Read(std::size_t(at) + 8, 4);
        const std::uint64_t nameAt = at + 12;
        if (pad(nameSize) > end - nameAt)
            return {};
        const std::uint64_t descAt = nameAt + pad(nameSize);
        if (descSize > end - descAt)
            return {};
        const std::string_view name(reinterpret_cast<const char*>(m_image.data() + nameAt),
                                    nameSize ? std::size_t(nameSize - 1) : 0);
        // The stored name counts its closing zero byte, hence the extra one. A match with an empty
        // descriptor looks like no match to FindNote, which then searches on.
        if (noteType == type && nameSize == owner.size() + 1 && name == owner)
            return m_image.subspan(std::size_t(descAt), std::size_t(descSize));
        // The last note may lack its padding. Stopping at the end keeps end - at from wrapping in
        // the loop condition.
        at = descAt + std::min(pad(descSize), end - descAt);
    }
    return {};
}

std::span<const BYTE> CElfImage::FindNote(std::string_view owner, DWORD type) const
{
    if (!m_valid)
        return {};
    // Sections first (the linker may merge note sections into one segment); segments when stripped.
    for (unsigned i = 0; i < m_shnum; ++i)
    {
        const std::size_t at = std::size_t(m_shoff + std::uint64_t(i) * m_shentsize);
        if (Read(at + 4, 4) != kSectionNote)
            continue;
        const std::uint64_t offset = m_is64 ? Read(at + 24, 8) : Read(at + 16, 4);
        const std::uint64_t size = m_is64 ? Read(at + 32, 8) : Read(at + 20, 4);
        const std::uint64_t align = m_is64 ? Read(at + 48, 8) : Read(at + 32, 4);
        // Every alignment but 8 is taken as 4, including 0, so the rounding cannot divide by zero.
        const auto found = FindNoteIn(offset, size, align == 8 ? 8 : 4, owner, type);
        if (!found.empty())
            return found;
    }
    // Also reached when there are sections but none of them held the note.
    for (unsigned i = 0; i < m_phnum; ++i)
    {
        const std::size_t at = std::size_t(m_phoff + std::uint64_t(i) * m_phentsize);
        if (Read(at, 4) != kNote)
            continue;
        const std::uint64_t offset = m_is64 ? Read(at + 8, 8) : Read(at + 4, 4);
        const std::uint64_t size = m_is64 ? Read(at + 32, 8) : Read(at + 16, 4);
        const std::uint64_t align = m_is64 ? Read(at + 48, 8) : Read(at + 28, 4);
        const auto found = FindNoteIn(offset, size, align == 8 ? 8 : 4, owner, type);
        if (!found.empty())
            return found;
    }
    return {};
}
} // namespace winx
