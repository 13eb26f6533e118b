/*
 * Hands out the built-in presentation library texts as string views over character arrays that are
 * declared here and defined elsewhere in the build. The macro declares an array and its length for
 * one name, and a getter pairs the two, so a call copies nothing and the caller releases nothing.
 * A further text needs a macro line, a getter and a definition whose names agree.
 */
#include "s57/PresLibTexts.h"

#include <cstddef>

// Composed at build time from the tables in libs/s57/preslib (see testing/preslib/PresLibTables.h).
namespace s57::builtin
{
// The length is a symbol of its own because an array declared without a bound has no sizeof here.
#define ZV_PRESLIB_TEXT(name)                                                                                          \
    extern const char kPresLibText_##name[];                                                                           \
    extern const std::size_t kPresLibLength_##name;
ZV_PRESLIB_TEXT(routeing)
ZV_PRESLIB_TEXT(lights)
ZV_PRESLIB_TEXT(background)
ZV_PRESLIB_TEXT(ed4)
ZV_PRESLIB_TEXT(aml)
ZV_PRESLIB_TEXT(sourcediagrams)
#undef ZV_PRESLIB_TEXT
} // namespace s57::builtin

namespace s57
{
std::string_view GetPresLibText_Routeing()
{
    return {builtin::kPresLibText_routeing, builtin::kPresLibLength_routeing};
}

std::string_view GetPresLibText_Lights()
{
    return {builtin::kPresLibText_lights, builtin::kPresLibLength_lights};
}

std::string_view GetPresLibText_Background()
{
    return {builtin::kPresLibText_background, builtin::kPresLibLength_background};
}

std::string_view GetPresLibText_Ed4()
{
    return {builtin::kPresLibText_ed4, builtin::kPresLibLength_ed4};
}

std::string_view GetPresLibText_Aml()
{
    return {builtin::kPresLibText_aml, builtin::kPresLibLength_aml};
}

std::string_view GetPresLibText_SourceDiagrams()
{
    return {builtin::kPresLibText_sourcediagrams, builtin::kPresLibLength_sourcediagrams};
}
} // namespace s57
