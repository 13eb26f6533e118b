/*
 * Defines the identifier as a plain value that can be compared and ordered, with one reader for
 * each stage. MakeGuid turns a literal into a GUID during compilation, so a malformed one stops
 * the build; ParseGuid handles text that arrives at run time and reports bad input as an empty
 * optional. FormatGuid produces text that ParseGuid accepts.
 */
#pragma once
// The 16-byte class and interface identifier of the COM layer.

#include "win/Types.h"

#include <QString>
#include <compare>
#include <optional>

namespace com
{
struct GUID
{
    DWORD Data1 = 0;
    WORD Data2 = 0;
    WORD Data3 = 0;
    BYTE Data4[8] = {};

    friend bool operator==(const GUID&, const GUID&) = default;
    // Orders by Data1, then Data2, Data3 and the bytes of Data4, which lets GUIDs serve as keys of
    // sorted containers.
    friend auto operator<=>(const GUID&, const GUID&) = default;
};

using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

inline constexpr GUID GUID_NULL{};

namespace detail
{
consteval int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Reaching a throw during constant evaluation is a compile error, so nothing is thrown at run
    // time.
    throw "not a hexadecimal digit in a GUID";
}
consteval unsigned long long HexField(const char* text, int count)
{
    unsigned long long value = 0;
    for (int i = 0; i < count; ++i)
        value = value * 16 + static_cast<unsigned>(HexDigit(text[i]));
    return value;
}
} // namespace detail

// A GUID written as "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}", checked while compiling.
consteval GUID MakeGuid(const char (&text)[39])
{
    // The array bound 39 is the 38 characters plus the terminating null, so a literal of another
    // length does not compile.
    if (text[0] != '{' || text[9] != '-' || text[14] != '-' || text[19] != '-' || text[24] != '-' ||
        text[37] != '}')
        throw "a GUID is written {xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}";
    GUID g;
    g.Data1 = static_cast<DWORD>(detail::HexField(text + 1, 8));
    g.Data2 = static_cast<WORD>(detail::HexField(text + 10, 4));
    g.Data3 = static_cast<WORD>(detail::HexField(text + 15, 4));
    g.Data4[0] = static_cast<BYTE>(detail::HexField(text + 20, 2));
    g.Data4[1] = static_cast<BYTE>(detail::HexField(text + 22, 2));
    // The last group starts at 25; i = 5 reads positions 35 and 36, just before the closing brace.
    for (int i = 0; i < 6; ++i)
        g.Data4[2 + i] = static_cast<BYTE>(detail::HexField(text + 25 + 2 * i, 2));
    return g;
}

// "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" in lower-case hexadecimal.
QString FormatGuid(const GUID& guid);

// The braced form in either case; nothing for any other text.
std::optional<GUID> ParseGuid(QStringView text);

inline bool IsEqualGUID(REFGUID a, REFGUID b)
{
    return a == b;
}
} // namespace com
