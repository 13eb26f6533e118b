#include "testing/preslib/PresLibTables.h"

#include "testing/preslib/PresLibWriter.h"

#include <array>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

namespace zvtest
{
namespace
{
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
    for (int number = 1; std::getline(in, line); ++number)
    {
        line = Trim(line);
        if (!line.empty() && line[0] != '#')
            lines.emplace_back(number, line);
    }
    return lines;
}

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
    if (!text.empty() && text.back() == separator)
        parts.emplace_back();
    return parts;
}

std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

struct CFault
{
    std::string table;
    int line;
    [[noreturn]] void operator()(const std::string& what) const
    {
        throw std::runtime_error(table + ":" + std::to_string(line) + ": " + what);
    }
};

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
        for (std::size_t i = 10; i < words.size(); ++i)
            colourName += (i > 10 ? " " : "") + words[i];
        for (std::size_t t = 0; t < 3; ++t)
            tables[t].push_back({words[0], Real(words[1 + 3 * t], fault), Real(words[2 + 3 * t], fault),
                                 Real(words[3 + 3 * t], fault), colourName});
    }
    return tables;
}

using Symbols = std::map<std::pair<char, std::string>, CPresLibWriter::SSymbol>;

Symbols ReadSymbols(const std::string& name, const std::string& text)
{
    Symbols symbols;
    CPresLibWriter::SSymbol* current = nullptr;
    bool ownVector = false; // whether the block's vector lines replaced a copied drawing yet
    for (const auto& [number, line] : Lines(text))
    {
        const CFault fault{name, number};
        const auto [key, value] = KeyValue(line);
        const std::vector<std::string> words = Words(value);
        if (key == "symbol" || key == "line" || key == "pattern")
        {
            const char kind = key == "symbol" ? 'S' : key == "line" ? 'L' : 'P';
            if (value.size() != 8)
                fault("a symbol name has eight characters: '" + value + "'");
            auto [it, added] = symbols.try_emplace({kind, value});
            if (!added)
                fault(key + " " + value + " is defined twice");
            current = &it->second;
            current->kind = kind;
            current->name = value;
            ownVector = false;
            continue;
        }
        if (!current)
            fault("'" + key + "' before the first symbol");
        if (key == "like")
        {
            const auto it = symbols.find({current->kind, value});
            if (it == symbols.end())
                fault("like names no earlier symbol of the kind: " + value);
            const std::string own = current->name;
            *current = it->second;
            current->name = own;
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
            current->colours.clear();
            for (const std::string& pair : words)
            {
                if (pair.size() != 7 || pair[1] != ':')
                    fault("a colour reference is a letter, ':' and a token: '" + pair + "'");
                current->colours += pair[0] + pair.substr(2);
            }
        }
        else if (key == "description")
            current->description = value;
        else if (key == "vector")
        {
            if (!ownVector)
                current->commands.clear();
            ownVector = true;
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
    return symbols;
}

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
            if (condition.size() < 6)
                fault("a condition starts with a six-letter acronym: '" + condition + "'");
            entry.conditions.emplace_back(condition.substr(0, 6), condition.substr(6));
        }
    entry.instruction = fields[7];
    entry.category = fields[8];
    entry.viewingGroup = fields[9];
    return entry;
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
    std::vector<CPresLibWriter::SLookUp> entries;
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
            symbols = ReadSymbols(value, read(value));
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
                used[kind == 'L' ? 0 : kind == 'P' ? 1 : 2].push_back(words[i]);
            }
        }
        else if (key == "entry")
            entries.push_back(ReadEntry(value, fault));
        else
            fault("unknown or malformed line: '" + line + "'");
    }
    const CFault fault{libraryTable, 0};
    if (title.empty() || edition.empty() || lineEnd.empty() || !haveColours)
        fault("title, edition, line-end and colours are needed");

    CPresLibWriter writer(lineEnd);
    writer.UnitInEmptyConditions(unitInEmptyConditions);
    writer.Identification(edition, dates.empty() ? title : dates + " " + title);
    for (std::size_t t = 0; t < 3; ++t)
        writer.ColourTable(kTables[t], colours[t]);
    for (const CPresLibWriter::SLookUp& entry : entries)
        writer.LookUp(entry);
    const char kinds[3] = {'L', 'P', 'S'};
    for (std::size_t k = 0; k < 3; ++k)
        for (const std::string& name : used[k])
            writer.Symbol(symbols.at({kinds[k], name}));
    return writer.Text();
}

TableReader ReadTablesFrom(const std::string& folder)
{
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
