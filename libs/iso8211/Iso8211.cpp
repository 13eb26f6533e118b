/*
 * Supplies the shared helpers that are not in line: a range-checked table of status texts, the
 * slower number reading that ParseUnsigned falls back on, and the scan for delimited texts.
 */
#include "iso8211/Iso8211.h"

#include "iso8211/ClibNumbers.h"
#include "win/CodePage.h"

namespace iso8211
{
const char* GetStatusText(int status)
{
    static const char* const kTexts[] = {
        "The field tag could not be resolved in the DDR.",
        "The subfield tag could not be resolved in the DDR.",
        "No data field corresponding to the field tag.",
        "Problem accessing field data - malformed file?.",
        "An array index > 1 was used for a non-repeating field.",
        "The storage specifier and the size of the data field are incompatible.",
        "A numeric value was badly formed (string) or out of bounds for the data type.",
        "Subfield was not found.",
        "Subfield was found but was empty.",
        "Data is valid.",
    };
    return status >= 0 && status <= 9 ? kTexts[status] : nullptr;
}

std::optional<std::uint32_t> ParseUnsignedInFull(Bytes bytes)
{
    if (bytes.empty() || bytes.size() > 11)
        return std::nullopt;
    std::size_t consumed = 0;
    const std::uint32_t value = Strtoul32(AsChars(bytes), 10, consumed);
    // Whatever the conversion leaves over makes the number invalid: in 12x it stops after 2 of 3
    // bytes, so the result is empty, not 12.
    if (consumed != bytes.size())
        return std::nullopt;
    return value;
}

std::size_t ReadDelimitedText(std::string& text, Bytes bytes)
{
    std::size_t n = 0;
    while (n < bytes.size() && bytes[n] != UnitTerminator && bytes[n] != FieldTerminator)
        ++n;
    text.assign(reinterpret_cast<const char*>(bytes.data()), n);
    // Name followed by 1F gives 5, the place where reading goes on; Name as the last four bytes
    // also gives 5, which is past their end.
    return n + 1;
}

QString DecodeText(std::string_view bytes)
{
    return win::DecodeCp1252(bytes.data(), bytes.size());
}
} // namespace iso8211
