#pragma once
// What the record kinds share: how their checks refuse a record they cannot read, and binary numbers.

#include "iso8211/Iso8211.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace s57
{
class CDataRecord;
}

namespace s57::check
{
inline bool Ok(iso8211::AccessStatus status)
{
    return status == iso8211::eDataValid;
}

// `width` bytes, least significant first.
inline std::uint64_t LittleEndian(const std::byte* bytes, std::size_t width)
{
    std::uint64_t value = 0;
    for (std::size_t i = width; i-- > 0;)
        value = (value << 8) | std::to_integer<std::uint64_t>(bytes[i]);
    return value;
}

// env::CExceptionUser with the record kind's source name.
[[noreturn]] void Fail(const char* source, const QString& description, const QString& details, int line);
// The same with the status text as details.
[[noreturn]] void FailStatus(const char* source, const QString& description, iso8211::AccessStatus status,
                             int line);
// The level one field must be `expected`: "Unexpected Level One Tag", "Read: X Expected: Y".
void RequireLevelOneTag(const CDataRecord& record, const char* source, std::string_view expected);
} // namespace s57::check
