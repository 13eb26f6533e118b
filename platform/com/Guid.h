#pragma once
// The 16-byte class and interface identifier of the COM layer.

#include "win/Types.h"

#include <QString>
#include <compare>

namespace com
{
struct GUID
{
    DWORD Data1 = 0;
    WORD Data2 = 0;
    WORD Data3 = 0;
    BYTE Data4[8] = {};

    friend bool operator==(const GUID&, const GUID&) = default;
    friend auto operator<=>(const GUID&, const GUID&) = default;
};

// "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" in lower-case hexadecimal.
QString FormatGuid(const GUID& guid);
} // namespace com
