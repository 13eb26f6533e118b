#pragma once
// Composes a presentation library text from readable tables: a library table (identification, line
// end, colour and symbol tables used, look-up entries), a colour table and a symbol table. The built-in
// texts are made this way at build time, and tests compose broken variants of the same tables.
//
// Library table, one "key value" line each ('#' starts a comment line):
//   title, edition, dates (optional, put before the title), line-end LF|CRLF, colours FILE,
//   colour TABLE TOKEN x y L (overrides one colour), symbols FILE (may repeat: the tables join),
//   empty-conditions unit,
//   use S|L|P NAME... (symbols, line styles, patterns written, in order),
//   entry RECORD|CLASS|A|L|P|PRIORITY|RADAR|TABLE|CONDITIONS|INSTRUCTION|CATEGORY|VIEWING GROUP
//   (conditions "DRVAL1?,TRAFIC1,COLOUR3,4": six-letter acronym then value; a list value keeps its commas).
// Colour table: TOKEN then x y L for DAY, DUSK and NIGHT, then the colour's name.
// Symbol table: blocks opened by "symbol NAME", "line NAME" or "pattern NAME", then "like NAME" (copies
//   an earlier block of the same kind), "pivot X Y", "box LEFT TOP WIDTH HEIGHT", "colours A:TOKEN ...",
//   "description TEXT", "vector TEXT" (lines join), "fill LIN|STG CON|SCL MIN MAX".

#include <functional>
#include <stdexcept>
#include <string>

namespace zvtest
{
// Reads a named table; throws when it cannot.
using TableReader = std::function<std::string(const std::string& name)>;

// Throws std::runtime_error naming the table and line of the first fault, also for a dangling name: a
// symbol, line style or pattern called but not written, a colour token missing from a colour table.
std::string ComposePresLib(const std::string& libraryTable, const TableReader& read);

// Reads tables from a folder.
TableReader ReadTablesFrom(const std::string& folder);
} // namespace zvtest
