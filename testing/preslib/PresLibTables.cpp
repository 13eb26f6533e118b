/*
 * Turns the table text into a library in three stages: parse, check, write. ComposePresLib walks
 * the library table line by line and pulls in colour and symbol tables through the reader it is
 * given, filling maps and lists that CheckNames then searches for dangling names. The writer
 * starts only after that check. Line numbers travel with the parsed data, because the late check
 * must still name the line where a colour, drawing or entry was written. Order in the library
 * table matters: colours come before their overrides, and symbols before their use.
 */
#include "testing/preslib/PresLibTables.h"

#include "testing/preslib/PresLibWriter.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <vector>

namespace zvtest
{
namespace
{
// Carriage returns count as blanks, so a table with CR LF line ends parses the same as one with
// LF. Without the early return, a text of blanks alone would call substr with npos, which throws.
std::string Trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The table's lines without comments and blanks, each with its line number.
std::vector<std::pair<int, std::string>> Lines(const std::string& text)
{
    std::vector<std::pair<int, std::string>> lines;
    std::istringstream in(text);
    std::string line;
    // Skipped lines are counted too, so a fault points at the real line of the table.
    for (int number = 1; std::getline(in, line); ++number)
    {
        line = Trim(line);
        // A '#' opens a comment only as the first character after blanks; later in a line it is
        // data.
        if (!line.empty() && line[0] != '#')
            lines.emplace_back(number, line);
    }
    return lines;
}

// Expects a trimmed line, so that it starts with the key. A key alone gives an empty value, which
// the callers judge by their own rules.
std::pair<std::string, std::string> KeyValue(const std::string& line)
{
    const auto space = line.find_first_of(" \t");
    if (space == std::string::npos)
        return {line, {}};
    return {line.substr(0, space), Trim(line.substr(space))};
}

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator))
        parts.push_back(Trim(part));
    // getline reports no part after a final separator, so the empty last one is added here: "a|b|"
    // has three parts, not two. Without this an entry with an empty viewing group would count nine
    // fields and be refused.
    if (!text.empty() && text.back() == separator)
        parts.emplace_back();
    return parts;
}

// A run of blanks counts as one separator, so columns in a table may be aligned freely.
std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// Ties a table name and line together so that the parsing helpers can report a fault without
// knowing where they are. The call never returns, so code after a failed check can rely on the
// check having held.
struct CFault
{
    std::string table;
    int line;
    [[noreturn]] void operator()(const std::string& what) const
    {
        throw std::runtime_error(table + ":" + std::to_string(line) + ": " + what);
    }
};

// The whole text must be the number: stoi reads "12x" as 12 and sets used to 2, which differs from
// the size 3 and is refused. A value too large for int throws and lands in the same fault.
int Integer(const std::string& text, const CFault& fault)
{
    std::size_t used = 0;
    int value = 0;
    try
    {
        value = std::stoi(text, &used);
    }
    catch (const std::exception&)
    {
        fault("not a number: '" + text + "'");
    }
    if (used != text.size())
        fault("not a number: '" + text + "'");
    return value;
}

// Works like Integer, with the same length check: "0.28," is refused, not read as 0.28.
double Real(const std::string& text, const CFault& fault)
{
    std::size_t used = 0;
    double value = 0;
    try
    {
        value = std::stod(text, &used);
    }
    catch (const std::exception&)
    {
        fault("not a number: '" + text + "'");
    }
    if (used != text.size())
        fault("not a number: '" + text + "'");
    return value;
}

// The position here is the table index used for ColourTables, for the number columns in
// ReadColours and for the order of writing.
constexpr std::array<const char*, 3> kTables{"DAY", "DUSK", "NIGHT"};

using ColourTables = std::array<std::vector<CPresLibWriter::SColour>, 3>;

ColourTables ReadColours(const std::string& name, const std::string& text)
{
    ColourTables tables;
    for (const auto& [number, line] : Lines(text))
    {
        const CFault fault{name, number};
        const std::vector<std::string> words = Words(line);
        if (words.size() < 11)
            fault("a colour needs a token, nine numbers and a name");
        if (words[0].size() != 5)
            fault("a colour token has five letters: '" + words[0] + "'");
        std::string colourName;
        // The name was split into words as well; it is joined again with single spaces, whatever
        // blanks stood between them.
        for (std::size_t i = 10; i < words.size(); ++i)
            colourName += (i > 10 ? " " : "") + words[i];
        // Each table takes three numbers in turn: DUSK (t = 1) reads words 4, 5 and 6, NIGHT (t =
        // 2) words 7, 8 and 9.
        for (std::size_t t = 0; t < 3; ++t)
            tables[t].push_back({words[0], Real(words[1 + 3 * t], fault), Real(words[2 + 3 * t], fault),
                                 Real(words[3 + 3 * t], fault), colourName});
    }
    return tables;
}

using Symbols = std::map<std::pair<char, std::string>, CPresLibWriter::SSymbol>;

// Where a symbol's colours and drawing were written, for the checker's messages.
struct SOrigin
{
    std::string table;
    // The line that last set the colours: the block's opening, its "like" or its "colours" line.
    int coloursLine = 0;
    // The vector lines one by one with their numbers, while the symbol's commands hold them
    // joined.
    std::vector<std::pair<int, std::string>> vectors;
};
using Origins = std::map<std::pair<char, std::string>, SOrigin>;

// Adds a symbol table's blocks to those read before; a name defined again is a fault.
void ReadSymbols(Symbols& symbols, Origins& origins, const std::string& name, const std::string& text)
{
    // Both pointers lead into std::map nodes, which stay in place when later symbols are inserted.
    // They are null until the first block opens.
    CPresLibWriter::SSymbol* current = nullptr;
    SOrigin* origin = nullptr;
    bool ownVector = false; // whether the block's vector lines replaced a copied drawing yet
    for (const auto& [number, line] : Lines(text))
    {
        const CFault fault{name, number};
        const auto [key, value] = KeyValue(line);
        const std::vector<std::string> words = Words(value);
        if (key == "symbol" || key == "line" || key == "pattern")
        {
            // The kind is part of the map key, so a point symbol and a line style may share a
            // name.
            const char kind = key == "symbol" ? 'S' : key == "line" ? 'L' : 'P';
            if (value.size() != 8)
                fault("a symbol name has eight characters: '" + value + "'");
            auto [it, added] = symbols.try_emplace({kind, value});
            if (!added)
                fault(key + " " + value + " is defined twice");
            current = &it->second;
            current->kind = kind;
            current->name = value;
            origin = &origins[{kind, value}];
            origin->table = name;
            origin->coloursLine = number;
            ownVector = false;
            continue;
        }
        if (!current)
            fault("'" + key + "' before the first symbol");
        // A key with the wrong number of words, or "fill" outside a pattern, matches no branch and
        // ends in the final fault.
        if (key == "like")
        {
            const auto it = symbols.find({current->kind, value});
            if (it == symbols.end())
                fault("like names no earlier symbol of the kind: " + value);
            // The copy brings the source's name along, so the block's own is put back afterwards.
            // It also overwrites whatever the block has set so far, so "like" belongs right after
            // the opening line.
            const std::string own = current->name;
            *current = it->second;
            current->name = own;
            origin->coloursLine = number;
            origin->vectors = origins.at({current->kind, value}).vectors;
        }
        else if (key == "pivot" && words.size() == 2)
        {
            current->pivotX = Integer(words[0], fault);
            current->pivotY = Integer(words[1], fault);
        }
        else if (key == "box" && words.size() == 4)
        {
            current->left = Integer(words[0], fault);
            current->top = Integer(words[1], fault);
            current->width = Integer(words[2], fault);
            current->height = Integer(words[3], fault);
        }
        else if (key == "colours" && !words.empty())
        {
            // Replaces the colours instead of adding to them, so a block can recolour a drawing it
            // copied.
            current->colours.clear();
            origin->coloursLine = number;
            for (const std::string& pair : words)
            {
                if (pair.size() != 7 || pair[1] != ':')
                    fault("a colour reference is a letter, ':' and a token: '" + pair + "'");
                // "A:CHBLK" is stored as "ACHBLK". Each reference is thus exactly six characters,
                // the step CheckNames walks by.
                current->colours += pair[0] + pair.substr(2);
            }
        }
        else if (key == "description")
            current->description = value;
        else if (key == "vector")
        {
            // The first vector line of a block drops the drawing copied by "like", and later lines
            // add to the new one. A block without vector lines keeps the copy.
            if (!ownVector)
            {
                current->commands.clear();
                origin->vectors.clear();
            }
            ownVector = true;
            origin->vectors.emplace_back(number, value);
            current->commands += value;
        }
        else if (key == "fill" && words.size() == 4 && current->kind == 'P')
        {
            current->fill = words[0];
            current->spacing = words[1];
            current->minimumDistance = Integer(words[2], fault);
            current->maximumDistance = Integer(words[3], fault);
        }
        else
            fault("unknown or malformed line: '" + line + "'");
    }
}

// The split ignores quotes, so no field, not even a quoted text in the instruction, can hold a
// '|'.
CPresLibWriter::SLookUp ReadEntry(const std::string& value, const CFault& fault)
{
    const std::vector<std::string> fields = Split(value, '|');
    if (fields.size() != 10)
        fault("an entry has ten fields");
    CPresLibWriter::SLookUp entry;
    entry.record = Integer(fields[0], fault);
    if (fields[1].size() != 6)
        fault("an object class has six characters: '" + fields[1] + "'");
    entry.objectClass = fields[1];
    if (fields[2] != "A" && fields[2] != "L" && fields[2] != "P")
        fault("the geometry is A, L or P");
    entry.primitive = fields[2][0];
    entry.displayPriority = Integer(fields[3], fault);
    if (fields[4] != "O" && fields[4] != "S")
        fault("the radar flag is O or S");
    entry.radar = fields[4][0];
    entry.table = fields[5];
    if (!fields[6].empty())
        for (const std::string& condition : Split(fields[6], ','))
        {
            // A list value goes on after its commas: "COLOUR3,4,3".
            if (!entry.conditions.empty() && !condition.empty() &&
                std::isdigit(static_cast<unsigned char>(condition[0])))
            {
                // "COLOUR3,4,3" arrives as three parts: the first makes the pair COLOUR and "3",
                // the others extend its value to "3,4" and then "3,4,3". A digit with no pair
                // before it goes on to the length check.
                entry.conditions.back().second += "," + condition;
                continue;
            }
            if (condition.size() < 6)
                fault("a condition starts with a six-letter acronym: '" + condition + "'");
            // The value may be empty: a bare "DRVAL1" is a condition too.
            entry.conditions.emplace_back(condition.substr(0, 6), condition.substr(6));
        }
    entry.instruction = fields[7];
    entry.category = fields[8];
    entry.viewingGroup = fields[9];
    return entry;
}

// An instruction's calls: each code with its arguments, split at commas outside single quotes.
std::vector<std::pair<std::string, std::vector<std::string>>> Calls(const std::string& instruction)
{
    std::vector<std::pair<std::string, std::vector<std::string>>> calls;
    std::string call;
    bool quoted = false;
    const auto flush = [&]
    {
        const auto open = call.find('(');
        // A piece without a bracketed argument list is dropped, so the empty piece after a closing
        // ';' makes no call.
        if (open != std::string::npos && !call.empty() && call.back() == ')')
        {
            // Starting with one empty argument means that even "XX()" has arguments[0], which
            // CheckNames reads without testing the size.
            std::vector<std::string> arguments(1);
            bool inQuote = false;
            // The bound stops before the closing bracket. Quote marks stay part of the argument.
            for (std::size_t i = open + 1; i + 1 < call.size(); ++i)
            {
                inQuote ^= call[i] == '\'';
                if (call[i] == ',' && !inQuote)
                    arguments.emplace_back();
                else
                    arguments.back() += call[i];
            }
            calls.emplace_back(call.substr(0, open), arguments);
        }
        call.clear();
    };
    for (const char c : instruction)
    {
        // The state flips at each quote mark, so a ';' inside quoted text does not end the call.
        quoted ^= c == '\'';
        if (c == ';' && !quoted)
            flush();
        else
            call += c;
    }
    // The last call needs no ';' after it.
    flush();
    return calls;
}

// Refuses a name that the composed text would leave dangling: a symbol, line style or pattern that an
// entry or a drawing calls but the library does not write, a colour token missing from a colour table,
// a pen letter the symbol's colours do not define.
void CheckNames(const std::vector<std::pair<int, CPresLibWriter::SLookUp>>& entries,
                const std::string& libraryTable, const std::array<std::vector<std::string>, 3>& used,
                const Symbols& symbols, const Origins& origins, const ColourTables& colours)
{
    // Index 0 holds line styles, 1 patterns and 2 point symbols, the same order as kinds below and
    // as the lists ComposePresLib fills.
    const auto written = [&](char kind, const std::string& name)
    {
        const auto& names = used[kind == 'L' ? 0 : kind == 'P' ? 1 : 2];
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    // Returns the message instead of throwing, since a symbol's fault adds the symbol name and an
    // entry's does not. An empty result means the token can be used in all three tables.
    const auto missingColour = [&](const std::string& token) -> std::string
    {
        // The program's palettes define these tokens themselves, in every table.
        static const std::set<std::string> own{"depvd", "depsd", "depss", "depus", "trblk", "trwht",
                                               "esyld", "catld", "nunld", "bryel", "tidia"};
        if (own.contains(token))
            return {};
        for (std::size_t t = 0; t < 3; ++t)
        {
            const auto& table = colours[t];
            if (std::none_of(table.begin(), table.end(), [&](const auto& c) { return c.token == token; }))
                return "no colour " + token + " in the " + kTables[t] + " table";
        }
        return {};
    };
    const char kinds[3] = {'L', 'P', 'S'};
    // Only symbols that will be written are checked; one that was read but not used may hold
    // dangling names. The lookups with at() succeed because "use" accepts only symbols already
    // read.
    for (std::size_t k = 0; k < 3; ++k)
        for (const std::string& name : used[k])
        {
            const CPresLibWriter::SSymbol& symbol = symbols.at({kinds[k], name});
            const SOrigin& origin = origins.at({kinds[k], name});
            std::string letters;
            // "ACHBLKBLANDA" gives letter A with CHBLK at 0 and letter B with LANDA at 6.
            for (std::size_t i = 0; i + 6 <= symbol.colours.size(); i += 6)
            {
                letters += symbol.colours[i];
                if (const std::string missing = missingColour(symbol.colours.substr(i + 1, 5));
                    !missing.empty())
                    CFault{origin.table, origin.coloursLine}(missing + " (" + name + ")");
            }
            for (const auto& [number, vector] : origin.vectors)
            {
                const CFault fault{origin.table, number};
                // "SP" counts only at the start of a command, that is at the start of the line or
                // after a ';', since the same two letters can occur inside a symbol name. The
                // character after it is the pen letter.
                for (std::size_t at = vector.find("SP"); at != std::string::npos;
                     at = vector.find("SP", at + 2))
                    if ((at == 0 || vector[at - 1] == ';') &&
                        (at + 2 >= vector.size() || letters.find(vector[at + 2]) == std::string::npos))
                        fault("pen colour letter not among the colours of " + name);
                for (std::size_t at = vector.find("SC"); at != std::string::npos;
                     at = vector.find("SC", at + 2))
                {
                    if (at != 0 && vector[at - 1] != ';')
                        continue;
                    // The called name lies between the command and the first comma: "SCABCDEF01,0"
                    // gives ABCDEF01.
                    const std::string called = vector.substr(at + 2, vector.find(',', at) - at - 2);
                    if (!written('S', called))
                        fault(name + " calls the symbol " + called + ", which the library does not write");
                }
            }
        }
    for (const auto& [number, entry] : entries)
    {
        const CFault fault{libraryTable, number};
        for (const auto& call : Calls(entry.instruction))
        {
            // Named, not bound: clang 14 cannot capture a structured binding in a lambda.
            const auto& code = call.first;
            const auto& arguments = call.second;
            const auto name = [&](char kind)
            {
                if (!arguments[0].empty() && !written(kind, arguments[0]))
                    fault(code + " names " + arguments[0] + ", which the library does not write");
            };
            const auto colour = [&](std::size_t index)
            {
                // A six-letter argument is an attribute that gives the colour when drawn.
                if (index < arguments.size() && arguments[index].size() != 6)
                    if (const std::string missing = missingColour(arguments[index]); !missing.empty())
                        fault(missing);
            };
            // The colour's place depends on the code: first argument for AC and WC, second for SL,
            // third for LS, last but one for TX and TE. With fewer than two arguments TX passes an
            // index equal to the count, which colour() ignores. Other codes are not checked.
            if (code == "SY")
                name('S');
            else if (code == "LC")
                name('L');
            else if (code == "AP")
                name('P');
            else if (code == "AC" || code == "WC")
                colour(0);
            else if (code == "LS")
                colour(2);
            else if (code == "SL")
                colour(1);
            else if (code == "TX" || code == "TE")
                colour(arguments.size() >= 2 ? arguments.size() - 2 : arguments.size());
        }
    }
}
} // namespace

std::string ComposePresLib(const std::string& libraryTable, const TableReader& read)
{
    std::string title, edition, dates, lineEnd;
    ColourTables colours;
    bool haveColours = false;
    Symbols symbols;
    bool unitInEmptyConditions = false;
    std::array<std::vector<std::string>, 3> used; // line styles, patterns, symbols
    Origins origins;
    std::vector<std::pair<int, CPresLibWriter::SLookUp>> entries;
    for (const auto& [number, line] : Lines(read(libraryTable)))
    {
        const CFault fault{libraryTable, number};
        const auto [key, value] = KeyValue(line);
        const std::vector<std::string> words = Words(value);
        if (key == "title")
            title = value;
        else if (key == "edition")
            edition = value;
        else if (key == "dates")
            dates = value;
        else if (key == "line-end" && (value == "LF" || value == "CRLF"))
            lineEnd = value == "LF" ? "\n" : "\r\n";
        else if (key == "colours")
        {
            // A second "colours" line replaces all three tables, and with them any overrides made
            // before it.
            colours = ReadColours(value, read(value));
            haveColours = true;
        }
        else if (key == "colour" && words.size() == 5)
        {
            std::size_t t = 0;
            while (t < 3 && words[0] != kTables[t])
                ++t;
            if (t == 3)
                fault("no colour table " + words[0]);
            bool found = false;
            // Before a "colours" line the tables are empty, so an override placed too early finds
            // nothing and is a fault.
            for (CPresLibWriter::SColour& colour : colours[t])
                if (colour.token == words[1])
                {
                    colour.x = Real(words[2], fault);
                    colour.y = Real(words[3], fault);
                    colour.luminance = Real(words[4], fault);
                    found = true;
                }
            if (!found)
                fault("no colour " + words[1] + " to change");
        }
        else if (key == "symbols")
            ReadSymbols(symbols, origins, value, read(value));
        else if (key == "empty-conditions" && value == "unit")
            unitInEmptyConditions = true;
        else if (key == "use" && words.size() >= 2 && words[0].size() == 1 &&
                 std::string("LPS").find(words[0][0]) != std::string::npos)
        {
            const char kind = words[0][0];
            for (std::size_t i = 1; i < words.size(); ++i)
            {
                if (!symbols.contains({kind, words[i]}))
                    fault("no symbol " + words[i] + " of kind " + words[0]);
                // Names are appended: several "use" lines of one kind add up, and a name listed
                // twice is written twice.
                used[kind == 'L' ? 0 : kind == 'P' ? 1 : 2].push_back(words[i]);
            }
        }
        else if (key == "entry")
            entries.emplace_back(number, ReadEntry(value, fault));
        else
            fault("unknown or malformed line: '" + line + "'");
    }
    const CFault fault{libraryTable, 0};
    if (title.empty() || edition.empty() || lineEnd.empty() || !haveColours)
        fault("title, edition, line-end and colours are needed");

    CheckNames(entries, libraryTable, used, symbols, origins, colours);

    // The order of the calls below sets the module numbers: identification 1, colour tables 2 to
    // 4, entries from 5, then line styles, patterns and point symbols. With three entries the
    // first line style is module 8.
    CPresLibWriter writer(lineEnd);
    writer.UnitInEmptyConditions(unitInEmptyConditions);
    writer.Identification(edition, dates.empty() ? title : dates + " " + title);
    for (std::size_t t = 0; t < 3; ++t)
        writer.ColourTable(kTables[t], colours[t]);
    for (const auto& [number, entry] : entries)
        writer.LookUp(entry);
    const char kinds[3] = {'L', 'P', 'S'};
    for (std::size_t k = 0; k < 3; ++k)
        for (const std::string& name : used[k])
            writer.Symbol(symbols.at({kinds[k], name}));
    return writer.Text();
}

TableReader ReadTablesFrom(const std::string& folder)
{
    // The folder is captured by copy, so the reader may outlive the string it was made from.
    return [folder](const std::string& name)
    {
        std::ifstream in(folder + "/" + name, std::ios::binary);
        if (!in)
            throw std::runtime_error("cannot read " + folder + "/" + name);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    };
}
} // namespace zvtest
