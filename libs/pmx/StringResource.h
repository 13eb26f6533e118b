#pragma once
// String tables compiled into the program, looked up by number as resources are.

#include "win/Types.h"

#include <QString>

#include <initializer_list>
#include <utility>

namespace pmx
{
// Adds entries to the process's string table; a later entry with the same number replaces the earlier.
void RegisterStringResources(std::initializer_list<std::pair<UINT, const char16_t*>> entries);
// False when the table has no such string.
bool LoadStringResource(UINT id, QString& text);

// Fill the placeholders of string resource stringId (see env::FormatStrings); out stays unchanged when the
// string cannot be loaded.
void FormatString(QString& out, UINT stringId, const char16_t* s1, const char16_t* s2 = nullptr,
                  const char16_t* s3 = nullptr);
void FormatString9(QString& out, UINT stringId, const char16_t* s1, const char16_t* s2, const char16_t* s3,
                   const char16_t* s4, const char16_t* s5, const char16_t* s6, const char16_t* s7,
                   const char16_t* s8, const char16_t* s9);
} // namespace pmx
