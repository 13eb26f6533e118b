#pragma once
// A bounded reader of ELF images held in memory: the dynamic section's names (needed libraries, SONAME,
// RPATH, RUNPATH) and the notes. Both byte orders and both classes; every offset, count and name is
// checked against the bytes given.

#include "win/Types.h"

#include <QString>
#include <QStringList>

#include <span>
#include <string_view>

namespace winx
{
class CElfImage
{
public:
    // More dynamic entries or notes than this is a damaged image.
    static constexpr std::size_t kMaxEntries = 1 << 16;

    // False when the bytes are no ELF image or its headers lie outside them. The bytes must outlive this.
    bool Parse(std::span<const BYTE> image);
    bool IsValid() const { return m_valid; }
    bool Is64() const { return m_is64; }

    const QStringList& GetNeeded() const { return m_needed; }
    const QString& GetSoname() const { return m_soname; }
    const QString& GetRpath() const { return m_rpath; }
    const QString& GetRunpath() const { return m_runpath; }

    // The descriptor of the first note with this owner and type; empty when there is none.
    std::span<const BYTE> FindNote(std::string_view owner, DWORD type) const;

private:
    std::uint64_t Read(std::size_t at, unsigned size) const;
    bool Inside(std::uint64_t offset, std::uint64_t size) const;
    void ReadDynamic();
    std::span<const BYTE> FindNoteIn(std::uint64_t offset, std::uint64_t size, std::uint64_t align,
                                     std::string_view owner, DWORD type) const;

    std::span<const BYTE> m_image;
    bool m_valid = false;
    bool m_is64 = false;
    bool m_bigEndian = false;
    std::uint64_t m_phoff = 0, m_shoff = 0;
    unsigned m_phentsize = 0, m_phnum = 0, m_shentsize = 0, m_shnum = 0;
    QStringList m_needed;
    QString m_soname, m_rpath, m_runpath;
};
} // namespace winx
