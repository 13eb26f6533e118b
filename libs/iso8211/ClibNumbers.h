#pragma once
// The C library's strtoul and strtol as they behave where long is 32 bits wide, which stored values and
// their checks were made against: "-1" gives 4294967295 from the unsigned reader, and a value beyond the
// range gives the range's end (4294967295, 2147483647 or -2147483648) instead of failing.
//
// Leading white space and a sign are taken; base 0 reads "0x"/"0X" as hexadecimal and a leading 0 as
// octal, as the C library does. `consumed` counts the characters taken, 0 when no digit converts.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace iso8211
{
std::uint32_t Strtoul32(std::string_view text, int base, std::size_t& consumed);
std::int32_t Strtol32(std::string_view text, int base, std::size_t& consumed);
// strtod in the C locale whatever the process locale is (the files' decimal point is '.'): leading
// white space, a sign, decimal or 0x hexadecimal digits, inf and nan; out of range gives +-HUGE_VAL.
double StrtodC(std::string_view text, std::size_t& consumed);
} // namespace iso8211
