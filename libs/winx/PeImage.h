#pragma once
// Bounded readers of executable images held in memory: the "MZ" classification and the PE headers,
// sections, import names and version resource. Every offset, address, table and name is checked against
// the bytes given; a damaged image gives a refusal or an empty answer, never a read outside them.

#include "win/Types.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <span>

namespace winx
{
// Kinds of executable, as CFileExe::GetKind reports them.
enum EExeKind : int
{
    kExeUnknownHeader = 0, // "MZ" with a new header whose signature is not recognised
    kExeDos = 1,
    kExeNE = 2,
    kExeLE = 3,
    kExe4558 = 4,
    kExePE = 5,
};

// Classifies "MZ" images; false for anything else (too short, no "MZ", new header beyond the end).
bool ClassifyExe(std::span<const BYTE> image, int& kind, int& headerOffset);

class CPeImage
{
public:
    static constexpr unsigned kDirectoryCount = 16;
    static constexpr unsigned kImportDirectory = 1;
    static constexpr unsigned kResourceDirectory = 2;
    static constexpr WORD kMagicPE32 = 0x10B;
    static constexpr WORD kMagicPE32Plus = 0x20B;
    // More import descriptors than this is a damaged table, not a program.
    static constexpr std::size_t kMaxImports = 4096;

    // True for a PE image whose headers and section table lie inside `image`; the bytes must outlive this.
    bool Parse(std::span<const BYTE> image);
    bool IsValid() const { return m_headers != nullptr; }

    // The signature "PE\0\0", followed by the file header and the optional header.
    const BYTE* GetNtHeaders() const { return m_headers; }
    WORD GetMagic() const { return m_magic; }
    WORD GetFileCharacteristics() const;

    // Size of a data directory; 0xFFFFFFFF for an index beyond 15, 0 for one the image does not hold.
    DWORD GetDirectorySize(unsigned index) const;
    DWORD GetDirectoryAddress(unsigned index) const;
    const BYTE* GetDirectoryData(unsigned index) const;

    // The byte at a relative virtual address, through the section table; null when no section holds it.
    // `available` tells how many bytes from there belong to the same section and the image.
    const BYTE* RvaToPointer(DWORD rva, std::size_t* available = nullptr) const;

    // The module names of the import descriptors, in table order (ANSI names, read as Latin-1).
    QStringList GetImportNames() const;

    // The first version resource (type 16); empty when there is none or it lies outside the image.
    std::span<const BYTE> FindVersionResource() const;

private:
    std::span<const BYTE> m_image;
    const BYTE* m_headers = nullptr;
    WORD m_magic = 0;
    std::size_t m_directoryOffset = 0; // from the image start
    unsigned m_directoryCount = 0;
    std::size_t m_sectionOffset = 0;
    unsigned m_sectionCount = 0;
};
} // namespace winx
