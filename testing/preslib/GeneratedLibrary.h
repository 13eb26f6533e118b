#pragma once
// A presentation library text about the size of a published one (about 2 MB), the same every time: the
// six colour tables, 1,000 vector point symbols, 120 line styles and 40 patterns, each drawing strokes and
// circles of its own. Also the ways a damaged library text goes wrong.

#include <string>

namespace zvtest
{
struct SGeneratedLibrary
{
    static constexpr int kTables = 6;
    static constexpr int kColoursPerTable = 64;
    static constexpr int kPointSymbols = 1000;
    static constexpr int kLineStyles = 120;
    static constexpr int kPatterns = 40;
};

std::string GenerateLibrary(const std::string& lineEnd = "\n");

// The length of the nth record with tag (counted from 0) made one too long: its line no longer ends
// where the length says.
std::string BreakRecordLength(std::string text, const std::string& tag, int nth);
// The last "****" record taken away: the last module never ends.
std::string DropLastModuleEnd(std::string text);
// The line end after the nth record with tag made a lone carriage return.
std::string MakeLoneCarriageReturn(std::string text, const std::string& tag, int nth);
} // namespace zvtest
