/*
 * Generates a symbol library text of fixed size from a seeded number sequence and offers ways to
 * damage such a text. GenerateLibrary passes one CSequence through the colours and then the
 * drawings, so an added or removed draw changes everything after it. The functions that damage a
 * text take it by value and return the altered copy, and two of them locate their record with
 * FindRecord.
 */
#include "testing/preslib/GeneratedLibrary.h"

#include "testing/preslib/PresLibWriter.h"

#include <cstdint>
#include <cstdio>
#include <stdexcept>

namespace zvtest
{
namespace
{
// A small fixed generator, so that the text never depends on the standard library's engines.
class CSequence
{
public:
    int Next(int limit)
    {
        // Unsigned overflow wraps, which the generator relies on. The shift keeps the upper 31
        // bits, since the low bits of such a sequence repeat quickly. The limit must be positive;
        // results run from 0 to limit - 1.
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<int>((m_state >> 33) % static_cast<std::uint64_t>(limit));
    }

private:
    std::uint64_t m_state = 20261214;
};

std::string Name(const char* prefix, int number)
{
    char text[16];
    std::snprintf(text, sizeof text, "%s%06d", prefix, number);
    return text;
}

std::string Point(int x, int y)
{
    return std::to_string(x) + ',' + std::to_string(y);
}

// Pen, width, then strokes from a moving point and a circle or two; strokes long enough that a symbol
// takes about as many bytes as a published one.
std::string Drawing(CSequence& random, int strokes)
{
    std::string commands = "SPA;SW" + std::to_string(1 + random.Next(3)) + ';';
    int x = 300 + random.Next(400), y = 300 + random.Next(400);
    commands += "PU" + Point(x, y) + ';';
    for (int i = 0; i < strokes; ++i)
    {
        // Each step moves by -100 to 100 and is held within 0 to 1500.
        x = std::max(0, std::min(1500, x + random.Next(201) - 100));
        y = std::max(0, std::min(1500, y + random.Next(201) - 100));
        commands += (random.Next(8) == 0 ? "PU" : "PD") + Point(x, y) + ';';
    }
    for (int i = random.Next(3); i > 0; --i)
        commands += "PU" + Point(400 + random.Next(300), 450 + random.Next(300)) + ";CI" +
                    std::to_string(10 + random.Next(90)) + ';';
    return commands;
}

// Walks records of a 4-character tag, a 5-character length and that many bytes, then a line end
// the length excludes. With length 12 and CR LF the next record starts 9 + 12 + 2 = 23 bytes on.
// nth counts from 0 and drops only on a matching tag.
std::size_t FindRecord(const std::string& text, const std::string& tag, int nth)
{
    std::size_t p = 0;
    for (;;)
    {
        if (p + 9 > text.size())
            throw std::invalid_argument("no such record");
        const std::size_t length = std::stoul(text.substr(p + 4, 5));
        if (text.compare(p, 4, tag) == 0 && nth-- == 0)
            return p;
        p += 9 + length;
        p += text.compare(p, 2, "\r\n") == 0 ? 2 : 1;
    }
}
} // namespace

std::string GenerateLibrary(const std::string& lineEnd)
{
    CSequence random;
    CPresLibWriter writer(lineEnd);
    writer.Identification("03.4");
    const char* tables[SGeneratedLibrary::kTables] = {"DAY_BRIGHT", "DAY",   "DAY_BLACKBACK",
                                                      "DUSK",       "NIGHT", "NIGHT_UNFILTERED"};
    for (int t = 0; t < SGeneratedLibrary::kTables; ++t)
    {
        std::vector<CPresLibWriter::SColour> colours;
        for (int c = 0; c < SGeneratedLibrary::kColoursPerTable; ++c)
        {
            char token[8];
            std::snprintf(token, sizeof token, "GC%03d", c);
            // Dividing by t + 1 narrows the third value table by table: up to 79.99 in the first,
            // about 14.2 in the last.
            colours.push_back({token, 0.2 + random.Next(3000) / 10000.0, 0.2 + random.Next(3000) / 10000.0,
                               1.0 + random.Next(7900) / 100.0 / (t + 1)});
        }
        writer.ColourTable(tables[t], colours);
    }
    for (int i = 0; i < SGeneratedLibrary::kPointSymbols; ++i)
        writer.PointSymbol(Name("GS", i), Drawing(random, 150 + random.Next(60)));
    for (int i = 0; i < SGeneratedLibrary::kLineStyles; ++i)
        writer.LineStyle(Name("GL", i), Drawing(random, 20 + random.Next(20)));
    for (int i = 0; i < SGeneratedLibrary::kPatterns; ++i)
        writer.Pattern(Name("GP", i), Drawing(random, 20 + random.Next(20)));
    return writer.Text();
}

std::string BreakRecordLength(std::string text, const std::string& tag, int nth)
{
    const std::size_t p = FindRecord(text, tag, nth);
    char length[8];
    // Raises only the stated length, "   42" to "   43", and leaves the record's bytes alone.
    std::snprintf(length, sizeof length, "%5lu", std::stoul(text.substr(p + 4, 5)) + 1);
    text.replace(p + 4, 5, length);
    return text;
}

std::string DropLastModuleEnd(std::string text)
{
    // Cuts from the last match to the end of the text; without a match the text comes back
    // unchanged.
    const std::size_t p = text.rfind("****    0");
    if (p != std::string::npos)
        text.erase(p);
    return text;
}

std::string MakeLoneCarriageReturn(std::string text, const std::string& tag, int nth)
{
    const std::size_t p = FindRecord(text, tag, nth);
    const std::size_t end = p + 9 + std::stoul(text.substr(p + 4, 5));
    // CR LF loses its LF, while a one-byte line end is overwritten, so only the first case
    // shortens the text.
    if (text.compare(end, 2, "\r\n") == 0)
        text.erase(end + 1, 1);
    else
        text[end] = '\r';
    return text;
}
} // namespace zvtest
