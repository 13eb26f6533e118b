#pragma once
// Builds a version record (see VersionBlock.h) at compile time, so that a binary can carry it in an ELF
// note: owner "Pellmark", type 16, the block as the note's descriptor. cmake/ZvVersion.cmake generates one
// source per binary that instantiates it; tests use it to make blocks of their own.

#include "win/Types.h"

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace winx
{
constexpr std::u16string_view kVersionNoteOwner = u"Pellmark";
constexpr DWORD kVersionNoteType = 16;

struct SVersionText
{
    std::u16string_view key;
    std::u16string_view value;
};

struct SVersionFields
{
    std::array<WORD, 4> fileVersion{};
    std::array<WORD, 4> productVersion{};
    DWORD fileFlags = 0;
    DWORD fileType = 1;                         // 1 program, 2 library
    std::u16string_view tableKey = u"080904b0"; // language and code page of the one string table
    std::span<const SVersionText> strings;
    std::span<const DWORD> translations; // language in the low word, code page in the high word
};

namespace version_note_detail
{
struct CSizeSink
{
    std::size_t n = 0;
    constexpr void Put(BYTE) { ++n; }
    constexpr void Set16(std::size_t, WORD) {}
    constexpr void Set32(std::size_t, DWORD) {}
};

template <std::size_t N> struct CArraySink
{
    std::array<BYTE, N> bytes{};
    std::size_t n = 0;
    constexpr void Put(BYTE b) { bytes[n++] = b; }
    constexpr void Set16(std::size_t at, WORD v)
    {
        bytes[at] = BYTE(v & 0xFF);
        bytes[at + 1] = BYTE(v >> 8);
    }
    constexpr void Set32(std::size_t at, DWORD v)
    {
        Set16(at, WORD(v & 0xFFFF));
        Set16(at + 2, WORD(v >> 16));
    }
};

template <class Sink> constexpr void Put16(Sink& s, WORD v)
{
    s.Put(BYTE(v & 0xFF));
    s.Put(BYTE(v >> 8));
}
template <class Sink> constexpr void Put32(Sink& s, DWORD v)
{
    Put16(s, WORD(v & 0xFFFF));
    Put16(s, WORD(v >> 16));
}
template <class Sink> constexpr void Pad4(Sink& s, std::size_t base)
{
    while ((s.n - base) % 4 != 0)
        s.Put(0);
}
template <class Sink> constexpr void PutText(Sink& s, std::u16string_view text)
{
    for (char16_t c : text)
        Put16(s, WORD(c));
    Put16(s, 0);
}
// Starts a node; its length is filled in by Close.
template <class Sink>
constexpr std::size_t Open(Sink& s, std::size_t base, std::u16string_view key, WORD valueLength, WORD type)
{
    Pad4(s, base);
    const std::size_t start = s.n;
    Put16(s, 0);
    Put16(s, valueLength);
    Put16(s, type);
    PutText(s, key);
    Pad4(s, base);
    return start;
}
template <class Sink> constexpr void Close(Sink& s, std::size_t start)
{
    s.Set16(start, WORD(s.n - start));
}

template <class Sink> constexpr void EmitBlock(Sink& s, const SVersionFields& f)
{
    const std::size_t base = s.n;
    const std::size_t root = Open(s, base, u"VS_VERSION_INFO", 52, 0);
    const DWORD words[13] = {0xFEEF04BD,
                             0x00010000,
                             DWORD(f.fileVersion[0]) << 16 | f.fileVersion[1],
                             DWORD(f.fileVersion[2]) << 16 | f.fileVersion[3],
                             DWORD(f.productVersion[0]) << 16 | f.productVersion[1],
                             DWORD(f.productVersion[2]) << 16 | f.productVersion[3],
                             0x3F,
                             f.fileFlags,
                             0,
                             f.fileType,
                             0,
                             0,
                             0};
    for (DWORD w : words)
        Put32(s, w);

    const std::size_t stringInfo = Open(s, base, u"StringFileInfo", 0, 1);
    const std::size_t table = Open(s, base, f.tableKey, 0, 1);
    for (const SVersionText& t : f.strings)
    {
        const std::size_t entry = Open(s, base, t.key, WORD(t.value.size() + 1), 1);
        PutText(s, t.value);
        Close(s, entry);
    }
    Close(s, table);
    Close(s, stringInfo);

    const std::size_t varInfo = Open(s, base, u"VarFileInfo", 0, 1);
    const std::size_t var = Open(s, base, u"Translation", WORD(f.translations.size() * 4), 0);
    for (DWORD t : f.translations)
        Put32(s, t);
    Close(s, var);
    Close(s, varInfo);
    Close(s, root);
}

template <class Sink> constexpr void EmitNote(Sink& s, const SVersionFields& f)
{
    Put32(s, DWORD(kVersionNoteOwner.size() + 1));
    const std::size_t descSize = s.n;
    Put32(s, 0);
    Put32(s, kVersionNoteType);
    for (char16_t c : kVersionNoteOwner)
        s.Put(BYTE(c));
    s.Put(0);
    Pad4(s, 0);
    const std::size_t desc = s.n;
    EmitBlock(s, f);
    s.Set32(descSize, DWORD(s.n - desc));
    Pad4(s, 0);
}
} // namespace version_note_detail

constexpr std::size_t VersionBlockSize(const SVersionFields& f)
{
    version_note_detail::CSizeSink s;
    version_note_detail::EmitBlock(s, f);
    return s.n;
}

// The bare block, as a PE resource holds it.
template <std::size_t N> constexpr std::array<BYTE, N> BuildVersionBlock(const SVersionFields& f)
{
    version_note_detail::CArraySink<N> s;
    version_note_detail::EmitBlock(s, f);
    return s.bytes;
}

constexpr std::size_t VersionNoteSize(const SVersionFields& f)
{
    version_note_detail::CSizeSink s;
    version_note_detail::EmitNote(s, f);
    return s.n;
}

// The whole note: header, owner name, block, padding.
template <std::size_t N> constexpr std::array<BYTE, N> BuildVersionNote(const SVersionFields& f)
{
    version_note_detail::CArraySink<N> s;
    version_note_detail::EmitNote(s, f);
    return s.bytes;
}
} // namespace winx
