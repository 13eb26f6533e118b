#pragma once
// The version record of a program file: the block a Windows version resource holds (a tree of nodes, each
// with a 16-bit length, value length and type, a UTF-16 key and a value; the root "VS_VERSION_INFO" holds
// the fixed file information, "StringFileInfo" the string tables, "VarFileInfo\Translation" the list of
// (language, code page) pairs). Our own binaries carry the same block in an ELF note (see VersionNote.h),
// PE files in their type-16 resource; both are read here, by one bounded parser.

#include "win/Types.h"

#include <QString>

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace winx
{
struct VS_FIXEDFILEINFO
{
    DWORD dwSignature; // 0xFEEF04BD
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
};
static_assert(sizeof(VS_FIXEDFILEINFO) == 52);

constexpr DWORD kFixedFileInfoSignature = 0xFEEF04BD;

// One value found by QueryVersionValue: its bytes inside the block, and whether it is text (UTF-16).
struct SVersionValue
{
    std::span<const BYTE> bytes;
    bool text = false;
};

// Looks up a value by path, as "\" (the fixed information), "\VarFileInfo\Translation" or
// "\StringFileInfo\080904b0\FileDescription"; keys compare without regard to case. False when the block
// is damaged along the way or the path names nothing. The value never reaches outside the block.
bool QueryVersionValue(std::span<const BYTE> block, const QString& path, SVersionValue& value);

// The fixed information of a block; false (and all zero) when it is missing, short or badly signed.
bool ReadFixedFileInfo(std::span<const BYTE> block, VS_FIXEDFILEINFO& info);

// The (language, code page) pairs of "\VarFileInfo\Translation", in their order.
std::vector<std::pair<WORD, WORD>> ReadTranslations(std::span<const BYTE> block);

// A text value up to its first NUL; empty when it is missing.
QString ReadVersionString(std::span<const BYTE> block, const QString& path);
} // namespace winx
