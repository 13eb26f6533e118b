#pragma once
// The translator of the library's vector symbol language (SPA;SW2;PU100,100;PD300,100;) into the lists a
// CSymbol draws from: points, called symbols and 16-byte commands that refer to both by index. Runs of
// equal points are shared, unused points dropped, and pen and brush changes that nothing uses pruned.

#include "s57/Symbol.h"

#include <QString>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace s57
{
// A colour letter of a symbol and the colour registry's number of its token (-1 when unknown).
struct SColourReference
{
    char16_t letter = 0;
    std::int32_t number = -1;
    bool operator==(const SColourReference&) const = default;
};

// What the translator asks of the presentation library about called point symbols.
class CPointSymbolFinder
{
public:
    virtual ~CPointSymbolFinder() = default;
    virtual bool ArePointSymbolsLoaded() const = 0;
    // The symbol's number, or QUESMRK1's when the name is unknown; negative when neither exists.
    virtual int FindPointSymbol(const QString& name) const = 0;
    // The loaded point symbol of a number, which line styles and patterns draw where they call it; null
    // when there is none.
    virtual const CSymbol* GetPointSymbolObject(int /*number*/) const { return nullptr; }
};

struct SCommandBuildState
{
    std::vector<std::pair<int, int>> circles;  // centre point, radius
    std::vector<std::pair<int, int>> edgeRuns; // first point, last point
    std::vector<std::pair<int, int>> polygons; // first point, last point
    int polygonStart = 0;
    bool polygonMode = false;
    int transparency = 0;
    int lineWidth = -1;
    std::int32_t penColour = -1;
    int lastBrushTransparency = -1;
    std::int32_t lastBrushColour = -1;
    int lastPenWidth = -1;
    std::int32_t lastPenColour = -1;
};

using ColourMap = std::map<char16_t, std::int32_t>;

// Translates one symbol's text into the lists given (replacing what they held); throws
// env::CExceptionUser on the first error and then leaves them unchanged.
void BuildCommands(std::vector<CSymbol::SPoint>& points, std::vector<SSymbolRef>& symbols,
                   std::vector<CSymbol::SCommand>& commands, const std::vector<SColourReference>& colours,
                   const QString& text, const CPointSymbolFinder& library);

// Executes the command at cursor and leaves the cursor behind its last argument.
void ParseVectorCommand(std::vector<CSymbol::SPoint>& points, std::vector<SSymbolRef>& symbols,
                        std::vector<CSymbol::SCommand>& commands, SCommandBuildState& state,
                        const QString& text, qsizetype& cursor, const ColourMap& colours,
                        const CPointSymbolFinder& library);

// Emits a pen command when width or colour differ from the last pen emitted.
void ApplyPen(std::vector<CSymbol::SCommand>& commands, SCommandBuildState& state);
bool IsPenChanged(const SCommandBuildState& state);

// A signed 16-bit number (leading blanks allowed) followed by the end, ',' or ';', where the cursor stops.
// False with the cursor unchanged when there are no digits or another character follows; false with
// value -1 (and the cursor moved) when the number is outside the 16-bit range.
bool ParseShortValue(int& value, const QString& text, qsizetype& cursor);
// Up to 31 characters before the end, ',' or ';'; the cursor moves past that separator.
bool ParseSymbolName(QString& name, const QString& text, qsizetype& cursor);
} // namespace s57
