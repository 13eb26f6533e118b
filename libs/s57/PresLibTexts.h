#pragma once
// The presentation library texts the program carries inside itself, one per library kind family. Each
// is a text in the presentation library exchange format (records of a four-character tag, a five-digit
// length and the data). They are read-only and live for the whole program.
//
// The texts are composed at build time from the tables in libs/s57/preslib: the project's own colour
// tables and symbol drawings with the look-up entries each library kind needs. The edition 4.0 and
// additional military layers libraries are published works that are not shipped: their texts hold
// only the identification, the colour tables and the fallback entries, and a library file given to the
// load takes their place.

#include <string_view>

namespace s57
{
// Kind 0: the program's own library for the world background and traffic routeing (LF).
std::string_view GetPresLibText_Routeing();
// Kind 1: lights (LF).
std::string_view GetPresLibText_Lights();
// Kinds 2-6: land and lakes (LF).
std::string_view GetPresLibText_Background();
// Kinds 7, 8, 9 and 13: stands in for the published edition 4.0 library (CR LF).
std::string_view GetPresLibText_Ed4();
// Kinds 10 and 11: stands in for the published library for additional military layers (CR LF).
std::string_view GetPresLibText_Aml();
// Kind 12: source data diagrams (CR LF).
std::string_view GetPresLibText_SourceDiagrams();
} // namespace s57
