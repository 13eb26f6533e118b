#pragma once
// What the feature and vector record dumps share: the names of small coded values and the attribute
// lines.

#include <QString>

#include <cstdint>
#include <initializer_list>

class QTextStream;

namespace s57::dump
{
// The name of a value in a table whose first entry names 0; 255 is shown as that entry, and a value
// the table doesn't name (beyond it, or at an empty entry) as its number.
QString Name(unsigned value, std::initializer_list<const char*> names);
// "Insert", "Delete", "Modify" for 1 to 3.
QString InstructionName(unsigned value);

// " TAG code (acronym) = value[ expansion]\n": the value as the catalogue's value type shows it, and
// with `expand` the catalogue's expansion or its failure.
void WriteAttributeLine(QTextStream& out, const char* tag, std::uint16_t code, const QString& value, bool expand);
} // namespace s57::dump
