#pragma once
// The presentation library texts the program carries inside itself, one per library kind family. Each
// is a text in the presentation library exchange format (records of a four-character tag, a five-digit
// length and the data). They are read-only and live for the whole program.
//
// For now each holds only its library identification (title, edition) in its line-end form; the colour
// tables, symbols and look-up entries are added with the presentation library itself.

#include <string_view>

namespace s57
{
// Kind 0: the program's own library for the world background and traffic routeing (LF).
std::string_view GetPresLibText_Routeing();
// Kind 1: lights (LF).
std::string_view GetPresLibText_Lights();
// Kinds 2-6: land and lakes (LF).
std::string_view GetPresLibText_Background();
// Kinds 7, 8, 9 and 13: the published edition 4.0 library (CR LF).
std::string_view GetPresLibText_Ed4();
// Kinds 10 and 11: the published library for additional military layers (CR LF).
std::string_view GetPresLibText_Aml();
// Kind 12: source data diagrams (CR LF).
std::string_view GetPresLibText_SourceDiagrams();
} // namespace s57
