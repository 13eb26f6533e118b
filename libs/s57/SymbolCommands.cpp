/*
 * Turns the text of a symbol's vector instructions into points, called symbols and drawing
 * commands. BuildCommands walks the text and ParseVectorCommand handles one two-letter instruction
 * per call, while SCommandBuildState carries pen, brush and polygon data from one to the next. Pen
 * and fill changes reach the command list only when something is drawn with them. Shapes between
 * PM0 and PM2 are collected in the state until EP or FP draws them. After the walk the lists are
 * tidied in a fixed order, each step preparing the next, and a refused text ends in an exception.
 */
#include "s57/SymbolCommands.h"

#include "env/ContextScope.h"
#include "env/Exception.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace s57
{
namespace
{
using SPoint = CSymbol::SPoint;
using SCommand = CSymbol::SCommand;

const QString kSourceFile = QStringLiteral(__FILE__);

[[noreturn]] void Fail(const char* description, const QString& details, int line)
{
    throw env::CExceptionUser(QString::fromLatin1(description), details, kSourceFile, line);
}

[[noreturn]] void Fail(const char* description, const char* details, int line)
{
    Fail(description, QString::fromLatin1(details), line);
}

// Accepts Latin digits only: QChar::isDigit would also take digits of other scripts, for which
// subtracting u'0' gives a wrong value.
bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool AtEnd(const QString& text, qsizetype cursor)
{
    return cursor >= text.size();
}

bool IsSeparator(const QString& text, qsizetype cursor)
{
    return AtEnd(text, cursor) || text[cursor] == u',' || text[cursor] == u';';
}

// A signed number after blanks, saturating at limit + 1 so that any longer run of digits reads as too large.
bool ParseNumber(const QString& text, qsizetype& cursor, std::int64_t limit, std::int64_t& value)
{
    qsizetype i = cursor;
    while (!AtEnd(text, i) && text[i] == u' ')
        ++i;
    bool negative = false;
    if (!AtEnd(text, i) && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    const qsizetype digits = i;
    std::int64_t v = 0;
    // With limit 32768, the text 99999 stops at 32769 and stays there however many digits follow,
    // so v cannot overflow and the caller's range check refuses it.
    for (; !AtEnd(text, i) && IsDigit(text[i]); ++i)
        v = std::min(limit + 1, v * 10 + (text[i].unicode() - u'0'));
    if (i == digits)
        return false;
    cursor = i;
    value = negative ? -v : v;
    return true;
}

// A coordinate: a signed 32-bit number.
bool ParseCoordinate(const QString& text, qsizetype& cursor, int& value)
{
    std::int64_t v = 0;
    qsizetype i = cursor;
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    if (!ParseNumber(text, i, kMax + 1, v) || v > kMax || v < -kMax - 1)
        return false;
    cursor = i;
    value = int(v);
    return true;
}

int CurrentIndex(const std::vector<SPoint>& points)
{
    return int(points.size()) - 1;
}

// A pair equal to the last point adds nothing. ParseVectorCommand relies on this: a PD that leaves
// the current index unchanged is a dot.
void AddPoint(std::vector<SPoint>& points, int x, int y)
{
    const SPoint point{x, y};
    if (points.empty() || points.back() != point)
        points.push_back(point);
}

// x,y[,x,y ...]. With singleEnds (PU), a lone number before ';' or the end ends the list when there is
// a point already.
void ParsePairs(std::vector<SPoint>& points, const QString& text, qsizetype& cursor, bool singleEnds,
                const char* name)
{
    for (;;)
    {
        int x = 0, y = 0;
        if (!ParseCoordinate(text, cursor, x))
            Fail("Invalid x,y position in command", name, __LINE__);
        if (AtEnd(text, cursor) || text[cursor] != u',')
        {
            // PU100,200,300; keeps the point 100,200 and drops the 300. The existing point may
            // also come from an earlier command, so PU5; is accepted then.
            if (singleEnds && !points.empty() && IsSeparator(text, cursor))
                return;
            Fail("Invalid x,y position in command", name, __LINE__);
        }
        ++cursor;
        if (!ParseCoordinate(text, cursor, y))
            Fail("Invalid x,y position in command", name, __LINE__);
        AddPoint(points, x, y);
        if (AtEnd(text, cursor) || text[cursor] != u',')
            return;
        ++cursor;
    }
}

// Kind 14's half-words: the low half a first point or centre, the high half a count or minus a radius.
std::int32_t Pack(int low, int high)
{
    return std::int32_t((std::uint32_t(std::uint16_t(high)) << 16) | std::uint32_t(std::uint16_t(low)));
}

// Fills the collected shapes with one command: 6 for a single polygon, 7 for a single circle, 14
// for two or three shapes together. The brush takes the colour last chosen with SP. The shapes
// stay in the state, so EP can still draw their outlines afterwards.
void FillBuffer(std::vector<SCommand>& commands, SCommandBuildState& state)
{
    if (state.penColour == -1)
        Fail("Attempted to use a brush without a preceeding pen command", "SP", __LINE__);
    if (state.transparency != state.lastBrushTransparency || state.penColour != state.lastBrushColour)
    {
        state.lastBrushTransparency = state.transparency;
        state.lastBrushColour = state.penColour;
        commands.push_back({1, state.penColour, state.transparency, 0});
    }
    const auto& polygons = state.polygons;
    const auto& circles = state.circles;
    if (polygons.size() == 1 && circles.empty())
        commands.push_back({6, polygons[0].first, polygons[0].second - polygons[0].first + 1, 0});
    else if (circles.size() == 1 && polygons.empty())
        commands.push_back({7, circles[0].first, circles[0].second, 0});
    else if (polygons.size() + circles.size() >= 2)
    {
        const env::CContextScope scope(u"Multiple polygons and circles", u"", __FILE__, __LINE__);
        if (polygons.size() + circles.size() > 3)
            Fail("Too many polygons and circles", "FP", __LINE__);
        std::int32_t shapes[3] = {0, 0, 0};
        int n = 0;
        for (const auto& [first, last] : polygons)
        {
            if (first < 0 || first > 0xFFFF)
                Fail("Invalid index for first point of polygon", "FP", __LINE__);
            const int count = last - first + 1;
            // A larger count would set the sign bit of the high half-word and read back as a
            // circle.
            if (count > 32767)
                Fail("Invalid number of points for polygon", "FP", __LINE__);
            shapes[n++] = Pack(first, count);
        }
        for (const auto& [centre, radius] : circles)
        {
            if (centre < 0 || centre > 0xFFFF)
                Fail("Invalid index for centre of circle", "FP", __LINE__);
            // Radius 0 would be stored as count 0, which ends the list of parts. A polygon of
            // points 0 to 4 and a circle at point 5 with radius 50 become 0x00050000 and
            // 0xFFCE0005.
            if (radius < 1 || radius > 32767)
                Fail("Invalid radius for circle", "FP", __LINE__);
            shapes[n++] = Pack(centre, -radius);
        }
        commands.push_back({14, shapes[0], shapes[1], shapes[2]});
    }
}

void AddPolygon(SCommandBuildState& state, const std::vector<SPoint>& points)
{
    const int size = int(points.size());
    // A polygon needs at least four points, such as a triangle and its closing point. Started at
    // index 2, three more points make the size 6, which exceeds 5, and points 2 to 5 are recorded;
    // anything shorter is left out.
    if (size > state.polygonStart + 3)
        state.polygons.emplace_back(state.polygonStart, size - 1);
    // The next polygon starts with the next point to be added, unlike after PM0, where the current
    // point is the first corner.
    state.polygonStart = size;
}

// Drawing refers to the current point: there must be one.
void NeedPoint(const std::vector<SPoint>& points, const char* name)
{
    if (points.empty())
        Fail("Invalid x,y position in command", name, __LINE__);
}

// Removes a later change equal to this one, or this one when only kinds in `unused` come before the next.
template <class Unused> void Prune(std::vector<SCommand>& commands, std::int32_t kind, Unused unused)
{
    std::size_t i = 0;
    while (i + 1 < commands.size())
    {
        if (commands[i].type != kind)
        {
            ++i;
            continue;
        }
        // j is the next change of the same kind. The last change in the list has none and stays,
        // whatever follows it.
        std::size_t j = i + 1;
        while (j < commands.size() && commands[j].type != kind)
            ++j;
        if (j == commands.size())
        {
            ++i;
            continue;
        }
        if (commands[j].a == commands[i].a && commands[j].b == commands[i].b)
        {
            commands.erase(commands.begin() + std::ptrdiff_t(j));
            continue;
        }
        // After either erase i does not advance: the change at i is compared with its new
        // successor, or the command that moved into its place is examined.
        if (std::all_of(commands.begin() + std::ptrdiff_t(i) + 1, commands.begin() + std::ptrdiff_t(j),
                        [&](const SCommand& c) { return unused(c.type); }))
        {
            commands.erase(commands.begin() + std::ptrdiff_t(i));
            continue;
        }
        ++i;
    }
}
} // namespace

bool IsPenChanged(const SCommandBuildState& state)
{
    return state.lineWidth != state.lastPenWidth || state.penColour != state.lastPenColour;
}

// Called just before something is drawn with the pen, so a pen choice that draws nothing leaves no
// command behind. Both SW and SP must have come first. A line width of 2 becomes 60 in the
// command.
void ApplyPen(std::vector<SCommand>& commands, SCommandBuildState& state)
{
    if (state.lineWidth == -1)
        Fail("Attempted to use a pen without a preceeding line width command", "SW", __LINE__);
    if (state.penColour == -1)
        Fail("Attempted to use a pen without a preceeding pen command", "SP", __LINE__);
    if (!IsPenChanged(state))
        return;
    state.lastPenWidth = state.lineWidth;
    state.lastPenColour = state.penColour;
    commands.push_back({0, state.penColour, state.lineWidth * 30, 0});
}

// The number must be followed by ',' or ';' or the end, which is not consumed. Without such a
// number neither cursor nor value changes; one outside 16 bits moves the cursor past it and sets
// value to -1 before failing.
bool ParseShortValue(int& value, const QString& text, qsizetype& cursor)
{
    std::int64_t v = 0;
    qsizetype i = cursor;
    if (!ParseNumber(text, i, 32768, v) || !IsSeparator(text, i))
        return false;
    cursor = i;
    if (v < -32768 || v > 32767)
    {
        value = -1;
        return false;
    }
    value = int(v);
    return true;
}

namespace
{
// As ParseSymbolName; `separated` tells whether a ',' or ';' (not the end) ended the name.
bool ReadSymbolName(QString& name, const QString& text, qsizetype& cursor, bool& separated)
{
    // Names of up to 31 characters are accepted, an empty one included. The cursor goes past the
    // separator but not beyond the end of the text, and stays put when no separator is within
    // reach.
    for (qsizetype n = 0; n < 32; ++n)
    {
        if (IsSeparator(text, cursor + n))
        {
            name = text.mid(cursor, n);
            separated = !AtEnd(text, cursor + n);
            cursor = std::min(text.size(), cursor + n + 1);
            return true;
        }
    }
    return false;
}
} // namespace

bool ParseSymbolName(QString& name, const QString& text, qsizetype& cursor)
{
    bool separated = false;
    return ReadSymbolName(name, text, cursor, separated);
}

// Leaves cursor just after the operands, where BuildCommands expects ';' or the end. SP, ST and SW
// only change the state, which later drawing instructions read. A failure throws, and by then
// points, commands or state may already have changed, so callers should pass lists they can
// discard.
void ParseVectorCommand(std::vector<SPoint>& points, std::vector<SSymbolRef>& symbols,
                        std::vector<SCommand>& commands, SCommandBuildState& state, const QString& text,
                        qsizetype& cursor, const ColourMap& colours, const CPointSymbolFinder& library)
{
    const QString name = text.mid(cursor, 2);
    if (name.size() < 2 || name == u"AA")
    {
        if (name == u"AA")
            Fail("Arc command not implemented", "AA", __LINE__);
        Fail("Invalid command", text.mid(cursor), __LINE__);
    }
    const qsizetype start = cursor;
    cursor += 2;
    if (name == u"SP")
    {
        if (AtEnd(text, cursor))
            Fail("No colour found in colour command", "SP", __LINE__);
        const auto found = colours.find(text[cursor].unicode());
        if (found == colours.end())
            Fail("Invalid value in colour command", "SP", __LINE__);
        state.penColour = CSymbol::kPaletteColour | (found->second & 0xFFFF);
        ++cursor;
    }
    else if (name == u"ST")
    {
        int value = 0;
        if (!ParseShortValue(value, text, cursor) || value < 0 || value > 3)
            Fail("Invalid value in transparency command", "ST", __LINE__);
        state.transparency = value;
    }
    else if (name == u"SW")
    {
        int value = 0;
        if (!ParseShortValue(value, text, cursor) || value < 0 || value > 1000)
            Fail("Invalid value in line width command", "SW", __LINE__);
        state.lineWidth = value;
    }
    else if (name == u"PU")
        ParsePairs(points, text, cursor, true, "PU");
    else if (name == u"PD")
    {
        NeedPoint(points, "PD");
        if (!AtEnd(text, cursor) && text[cursor] == u';')
        {
            if (state.polygonMode)
                Fail("Point command not supported when filling buffer", "PD", __LINE__);
            ApplyPen(commands, state);
            commands.push_back({5, CurrentIndex(points), 0, 0});
            return;
        }
        const int s = CurrentIndex(points);
        ParsePairs(points, text, cursor, false, "PD");
        const int e = CurrentIndex(points);
        // Each pair repeated the current point, so nothing moved and the instruction draws a dot,
        // as PD without a position does.
        if (e == s)
        {
            if (state.polygonMode)
                Fail("Dot command not supported when filling buffer", "PD", __LINE__);
            ApplyPen(commands, state);
            commands.push_back({5, e, 0, 0});
        }
        else if (state.polygonMode)
        {
            // Edges of a polygon are kept as runs of points so that EP leaves out moves made with
            // PU. A run starts no earlier than polygonStart: after a PM1 with six points, a PD
            // from index 5 to 7 gives the run 6 to 7, without a line joining the two polygons.
            auto& runs = state.edgeRuns;
            if (!runs.empty() && runs.back().second == s && runs.back().first >= state.polygonStart)
                runs.back().second = e;
            else if (std::max(state.polygonStart, s) < e)
                runs.emplace_back(std::max(state.polygonStart, s), e);
        }
        else if (!IsPenChanged(state) && !commands.empty() && commands.back().type == 2 &&
                 commands.back().a + commands.back().b - 1 == s)
            commands.back().b += e - s;
        else
        {
            // A new polyline is needed because the pen changed or the last command is no polyline
            // ending at s. Otherwise the branch above lengthens the old one: PU0,0;PD100,0,100,100
            // gives start 0 and count 3, and a following PD0,100 raises the count to 4.
            ApplyPen(commands, state);
            commands.push_back({2, s, e - s + 1, 0});
        }
    }
    else if (name == u"CI")
    {
        int radius = 0;
        if (!ParseShortValue(radius, text, cursor) || radius < 0)
            Fail("No radius in circle command", "CI", __LINE__);
        NeedPoint(points, "CI");
        if (state.polygonMode)
            state.circles.emplace_back(CurrentIndex(points), radius);
        else
        {
            ApplyPen(commands, state);
            commands.push_back({4, CurrentIndex(points), radius, 0});
        }
    }
    else if (name == u"PM")
    {
        int value = 0;
        if (!ParseShortValue(value, text, cursor))
            Fail("No value for buffer command", "PM", __LINE__);
        if (value == 0)
        {
            if (points.empty())
                Fail("No start x,y position for buffer", "PM", __LINE__);
            state.polygonMode = true;
            state.circles.clear();
            state.edgeRuns.clear();
            state.polygons.clear();
            state.polygonStart = CurrentIndex(points);
        }
        else if (value == 1 || value == 2)
        {
            if (!state.polygonMode)
                Fail(value == 1 ? "PM1 without a preceeding PM0" : "PM2 without a preceeding PM0", "PM",
                     __LINE__);
            AddPolygon(state, points);
            if (value == 2)
                state.polygonMode = false;
        }
        else
            Fail("Invalid value for buffer command", "PM", __LINE__);
    }
    else if (name == u"EP")
    {
        ApplyPen(commands, state);
        for (const auto& [first, last] : state.edgeRuns)
            commands.push_back({2, first, last - first + 1, 0});
        for (const auto& [centre, radius] : state.circles)
            commands.push_back({4, centre, radius, 0});
    }
    else if (name == u"FP")
        FillBuffer(commands, state);
    else if (name == u"SC")
    {
        QString symbolName;
        bool separated = false;
        // The orientation has to follow, so a name ended by the end of the text is refused.
        if (!ReadSymbolName(symbolName, text, cursor, separated) || !separated)
            Fail("Error", "", __LINE__);
        SSymbolRef reference(symbolName);
        // Before the table is loaded only the name is kept and the number stays 0; once it is
        // loaded, an unknown name is refused.
        if (library.ArePointSymbolsLoaded())
        {
            reference.number = library.FindPointSymbol(symbolName);
            if (reference.number < 0)
                Fail("Error", "", __LINE__);
            reference.symbol = library.GetPointSymbolObject(reference.number);
        }
        int orientation = 0;
        if (!ParseShortValue(orientation, text, cursor) || orientation < 0 || orientation > 2)
            Fail("Error", "", __LINE__);
        if (points.empty())
            Fail(orientation == 0   ? "Insufficient points for an upright symbol"
                 : orientation == 1 ? "Insufficient points for a tangential symbol"
                                    : "Insufficient points for a perpendicular symbol",
                 "", __LINE__);
        symbols.push_back(reference);
        commands.push_back({8 + orientation, int(symbols.size()) - 1, CurrentIndex(points), 0});
    }
    else
        Fail("Invalid command", text.mid(start), __LINE__);
}

void BuildCommands(std::vector<SPoint>& pointsOut, std::vector<SSymbolRef>& symbolsOut,
                   std::vector<SCommand>& commandsOut, const std::vector<SColourReference>& colours,
                   const QString& text, const CPointSymbolFinder& library)
{
    // Built aside, so that a refused text leaves the caller's lists as they were.
    std::vector<SPoint> points;
    std::vector<SSymbolRef> symbols;
    std::vector<SCommand> commands;
    const env::CContextScope scope(u"BuildCommands for symbol", u"", __FILE__, __LINE__);
    ColourMap map;
    for (const SColourReference& colour : colours)
        map[colour.letter] = colour.number;
    SCommandBuildState state;
    qsizetype cursor = 0;
    while (!AtEnd(text, cursor))
    {
        ParseVectorCommand(points, symbols, commands, state, text, cursor, map, library);
        if (AtEnd(text, cursor))
            break;
        if (text[cursor] != u';')
            Fail("Missing semicolon", "", __LINE__);
        ++cursor;
        // Takes a run of ';', then of '#', then of ';' again, so empty instructions and '#' marks
        // between instructions are passed over.
        for (const char16_t skip : {u';', u'#', u';'})
            while (!AtEnd(text, cursor) && text[cursor] == skip)
                ++cursor;
    }

    for (SCommand& command : commands)
    {
        // A closing point that repeats the first is cut off. A polyline of 5 points around a
        // square becomes an outline of 4. More than 3 points are required so that a line drawn
        // there and back, which has three, stays a polyline.
        if (command.type == 2 && command.b > 3 && points[command.a + command.b - 1] == points[command.a])
        {
            command.type = 3;
            --command.b;
        }
        else if (command.type == 6 && command.b > 1 && points[command.a + command.b - 1] == points[command.a])
            --command.b;
    }
    // With the closing points gone, a filled polygon and its outline can have equal runs and share
    // one. This must come before CompactPoints, which then drops the copies no command uses.
    for (SCommand& command : commands)
        command.ShareRun(points);
    CSymbol::CompactPoints(points, commands);
    Prune(commands, 1, [](std::int32_t kind) { return kind == 0 || kind == 2 || kind == 3 || kind == 5; });
    Prune(commands, 0, [](std::int32_t kind) { return kind == 1; });

    if (state.polygonMode)
        Fail("PM0 and PM2 not balanced", "", __LINE__);
    pointsOut = std::move(points);
    symbolsOut = std::move(symbols);
    commandsOut = std::move(commands);
}
} // namespace s57
